/*
 * Copies, moves, frees and fills a vertex's three value arrays, passing each array's length byte
 * along with it because the array cannot tell by itself whether its values lie inline or on the
 * heap. Copying and taking need a length of 0, so assignment releases first.
 */
#include "surface/CXXSurfaceVertex.h"

const CXXCoord CXXSurfaceVertex::unsetCoord;

CXXSurfaceVertex::CXXSurfaceVertex(const CXXSurfaceVertex& other) {
  pointers.copyFrom(nPointers_, other.pointers, other.nPointers_);
  vectors.copyFrom(nVectors_, other.vectors, other.nVectors_);
  scalars.copyFrom(nScalars_, other.scalars, other.nScalars_);
}

// Being noexcept lets std::vector move records when it grows instead of deep-copying them.
CXXSurfaceVertex::CXXSurfaceVertex(CXXSurfaceVertex&& other) noexcept {
  pointers.takeFrom(nPointers_, other.pointers, other.nPointers_);
  vectors.takeFrom(nVectors_, other.vectors, other.nVectors_);
  scalars.takeFrom(nScalars_, other.scalars, other.nScalars_);
}

CXXSurfaceVertex& CXXSurfaceVertex::operator=(const CXXSurfaceVertex& other) {
  // Without this test, self-assignment would release the values it is about to copy.
  if (this != &other) {
    release();
    pointers.copyFrom(nPointers_, other.pointers, other.nPointers_);
    vectors.copyFrom(nVectors_, other.vectors, other.nVectors_);
    scalars.copyFrom(nScalars_, other.scalars, other.nScalars_);
  }
  return *this;
}

CXXSurfaceVertex& CXXSurfaceVertex::operator=(CXXSurfaceVertex&& other) noexcept {
  if (this != &other) {
    release();
    pointers.takeFrom(nPointers_, other.pointers, other.nPointers_);
    vectors.takeFrom(nVectors_, other.vectors, other.nVectors_);
    scalars.takeFrom(nScalars_, other.scalars, other.nScalars_);
  }
  return *this;
}

CXXSurfaceVertex::~CXXSurfaceVertex() { release(); }

void CXXSurfaceVertex::release() {
  pointers.release(nPointers_);
  vectors.release(nVectors_);
  scalars.release(nScalars_);
}

int CXXSurfaceVertex::init() { return 0; }

int CXXSurfaceVertex::setCoord(unsigned int h, const CXXCoord& c) {
  // Handle 0 stores nothing yet still returns 0; h - 1 would wrap around.
  if (h >= 1) {
    vectors.growTo(nVectors_, h);
    vectors.data(nVectors_)[h - 1] = c;
  }
  return 0;
}

int CXXSurfaceVertex::setXyzr(unsigned int h, const double* v) {
  return setCoord(h, CXXCoord(v[0], v[1], v[2], v[3]));
}

int CXXSurfaceVertex::setXyz(unsigned int h, const double* v) {
  // The fourth component becomes 0 even if one was stored under h before.
  return setCoord(h, CXXCoord(v[0], v[1], v[2], 0.0));
}

int CXXSurfaceVertex::setScalar(unsigned int h, double value) {
  if (h >= 1) {
    // With one scalar stored, h = 3 exceeds the inline room of 2: a block of capacity 4 is made,
    // entry 2 reads 0.0 and the value lands at index 2.
    scalars.growTo(nScalars_, h);
    scalars.data(nScalars_)[h - 1] = value;
  }
  return 0;
}

int CXXSurfaceVertex::setPointer(unsigned int h, void* p) {
  if (h >= 1) {
    pointers.growTo(nPointers_, h);
    pointers.data(nPointers_)[h - 1] = p;
  }
  return 0;
}
