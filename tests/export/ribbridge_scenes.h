#ifndef QEL_TESTS_EXPORT_RIBBRIDGE_SCENES_H
#define QEL_TESTS_EXPORT_RIBBRIDGE_SCENES_H

// Shared by the RIB export tests of whole files: a writer's file read back, and a solid surface.

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "surface/CXXSurface.h"
#include "surface/surface.h"
#include "tests/harness/capture.h"

namespace ribtest {

// What a writer puts into a freshly opened file stream.
inline std::string Rib(std::function<void(std::ofstream&)> const& write) {
  qeltest::TempDir dir;
  std::string const path = dir.file("scene.rib");
  {
    std::ofstream rib(path);
    write(rib);
  }
  return qeltest::ReadFile(path);
}

// A drawable surface of n triangles in the solid style, along x.
class SolidSurface : public surface {
 public:
  explicit SolidSurface(int n) {
    for (int t = 0; t < n; ++t) {
      for (int c = 0; c < 3; ++c) {
        int const v = 3 * t + c;
        theSurface->setCoord("vertices", v, CXXCoord(t + (c == 1), c == 2, 0.5, 0));
        theSurface->setCoord("normals", v, CXXCoord(0, 0, 1, 0));
        theSurface->setCoord("colour", v, CXXCoord(0.25 * c, 0.5, 1, 0));
      }
    }
    std::vector<int> ijk;
    for (int v = 0; v < 3 * n; ++v) ijk.push_back(v);
    if (n > 0) theSurface->extendTriangles(ijk.data(), n);
  }
};

}  // namespace ribtest

#endif
