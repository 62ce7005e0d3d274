#include "surface/CXXSurfaceVertex.h"

namespace {

// Lengthens v to exactly h entries when it is shorter; entries keep their unset values.
template <typename T>
T& slot(std::vector<T>& v, unsigned int h) {
  if (v.size() < h) v.resize(h);
  return v[h - 1];
}

}  // namespace

const CXXCoord CXXSurfaceVertex::unsetCoord;

CXXSurfaceVertex::CXXSurfaceVertex() { init(); }

int CXXSurfaceVertex::init() {
  pointers.reserve(1);
  vectors.reserve(4);
  scalars.reserve(2);
  return 0;
}

int CXXSurfaceVertex::setCoord(unsigned int h, const CXXCoord& c) {
  if (h >= 1) slot(vectors, h) = c;
  return 0;
}

int CXXSurfaceVertex::setXyzr(unsigned int h, const double* v) {
  return setCoord(h, CXXCoord(v[0], v[1], v[2], v[3]));
}

int CXXSurfaceVertex::setXyz(unsigned int h, const double* v) {
  return setCoord(h, CXXCoord(v[0], v[1], v[2], 0.0));
}

int CXXSurfaceVertex::setScalar(unsigned int h, double value) {
  if (h >= 1) slot(scalars, h) = value;
  return 0;
}

int CXXSurfaceVertex::setPointer(unsigned int h, void* p) {
  if (h >= 1) slot(pointers, h) = p;
  return 0;
}
