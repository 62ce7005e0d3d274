#ifndef QEL_SURFACE_CXXSURFACEVERTEX_H
#define QEL_SURFACE_CXXSURFACEVERTEX_H

#include <vector>

#include "qel_export.h"
#include "surface/CXXCoord.h"

// One vertex's property values, by 1-based handle: the value of handle h sits at position h - 1
// of the array of its kind. Storing under h lengthens a shorter array to exactly h entries, the
// new ones unset; reading handle 0 or one past the array gives the unset value (a null pointer,
// (0, 0, 0, 0), 0.0). Copies are deep; the vertex owns nothing the pointers point to.
class QEL_EXPORT CXXSurfaceVertex {
 public:
  CXXSurfaceVertex();

  // Reserves the usual room again (1 pointer, 4 vectors, 2 scalars); values stay. Returns 0.
  int init();

  int nVectors() const { return static_cast<int>(vectors.size()); }
  int nScalars() const { return static_cast<int>(scalars.size()); }
  int nPointers() const { return static_cast<int>(pointers.size()); }

  // Every setter returns 0.
  int setCoord(unsigned int h, const CXXCoord& c);
  int setXyzr(unsigned int h, const double* v);
  // (v[0], v[1], v[2], 0).
  int setXyz(unsigned int h, const double* v);
  int setScalar(unsigned int h, double value);
  int setPointer(unsigned int h, void* p);

  double x(unsigned int h) const { return coordRef(h).x(); }
  double y(unsigned int h) const { return coordRef(h).y(); }
  double z(unsigned int h) const { return coordRef(h).z(); }
  double r(unsigned int h) const { return coordRef(h).r(); }
  double scalar(unsigned int h) const { return has(h, scalars.size()) ? scalars[h - 1] : 0.0; }
  void* pointer(unsigned int h) const { return has(h, pointers.size()) ? pointers[h - 1] : nullptr; }
  // The stored vector, or null when this vertex has none under h.
  const CXXCoord* coordPntr(unsigned int h) const {
    return has(h, vectors.size()) ? &vectors[h - 1] : nullptr;
  }
  // The stored vector's four doubles, writable, or null when this vertex has none under h.
  double* xyzPntr(unsigned int h) { return has(h, vectors.size()) ? &vectors[h - 1][0] : nullptr; }
  // The stored vector; a vertex without one under h gives one shared (0, 0, 0, 0).
  const CXXCoord& coordRef(unsigned int h) const {
    return has(h, vectors.size()) ? vectors[h - 1] : unsetCoord;
  }

 private:
  static bool has(unsigned int h, size_t n) { return h >= 1 && h <= n; }
  static const CXXCoord unsetCoord;

  std::vector<void*> pointers;
  std::vector<CXXCoord> vectors;
  std::vector<double> scalars;
};

#endif
