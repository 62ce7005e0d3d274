#include "surface/CXXSurfaceVertex.h"

const CXXCoord CXXSurfaceVertex::unsetCoord;

CXXSurfaceVertex::CXXSurfaceVertex() = default;

int CXXSurfaceVertex::init() { return 0; }

int CXXSurfaceVertex::setCoord(unsigned int h, const CXXCoord& c) {
  if (h >= 1) {
    vectors.growTo(h);
    vectors[h - 1] = c;
  }
  return 0;
}

int CXXSurfaceVertex::setXyzr(unsigned int h, const double* v) {
  return setCoord(h, CXXCoord(v[0], v[1], v[2], v[3]));
}

int CXXSurfaceVertex::setXyz(unsigned int h, const double* v) {
  return setCoord(h, CXXCoord(v[0], v[1], v[2], 0.0));
}

int CXXSurfaceVertex::setScalar(unsigned int h, double value) {
  if (h >= 1) {
    scalars.growTo(h);
    scalars[h - 1] = value;
  }
  return 0;
}

int CXXSurfaceVertex::setPointer(unsigned int h, void* p) {
  if (h >= 1) {
    pointers.growTo(h);
    pointers[h - 1] = p;
  }
  return 0;
}
