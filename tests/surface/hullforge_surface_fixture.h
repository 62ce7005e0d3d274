#ifndef QEL_TESTS_SURFACE_HULLFORGE_SURFACE_FIXTURE_H
#define QEL_TESTS_SURFACE_HULLFORGE_SURFACE_FIXTURE_H

// Drawable surfaces over small hand-made meshes.

#include <array>
#include <string>
#include <vector>

#include "surface/CXXSurface.h"
#include "surface/surface.h"

namespace surfacetest {

using Triple = std::array<double, 3>;

// A mesh by its per-vertex lists; an empty list leaves that property unregistered.
struct Mesh {
  std::vector<Triple> vertices;
  std::vector<Triple> normals;
  std::vector<Triple> colours;
  std::vector<std::array<int, 3>> triangles;
};

// A surface whose mesh and OpenGL arrays the tests can reach.
class TestSurface : public surface {
 public:
  TestSurface() = default;
  explicit TestSurface(Mesh const& m) { Fill(m); }

  void Fill(Mesh const& m) {
    auto put = [this](char const* name, std::vector<Triple> const& list) {
      for (std::size_t i = 0; i < list.size(); ++i)
        theSurface->setCoord(name, static_cast<int>(i),
                             CXXCoord(list[i][0], list[i][1], list[i][2], 0.0));
    };
    put("vertices", m.vertices);
    put("normals", m.normals);
    put("colour", m.colours);
    std::vector<int> ijk;
    for (auto const& t : m.triangles) ijk.insert(ijk.end(), t.begin(), t.end());
    if (!ijk.empty()) theSurface->extendTriangles(ijk.data(), static_cast<int>(m.triangles.size()));
  }
  CXXSurface& mesh() { return *theSurface; }

  using Primitive::alpha;
  using Primitive::textured;
  using Primitive::transparent;
  using surface::arraysBound;
  using surface::arraysGenerated;
  using surface::colourArray;
  using surface::indexArray;
  using surface::normalArray;
  using surface::shininess;
  using surface::spareMaterial;
  using surface::useBuffers;
  using surface::vertexArray;
};

// Two triangles in the z = 0 plane sharing the edge 1-2, normals +z, each vertex its own colour.
inline Mesh TwoTriangles() {
  Mesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  m.colours = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  m.triangles = {{0, 1, 2}, {1, 3, 2}};
  return m;
}

// n triangles side by side along x (triangle t spans x = 2t .. 2t + 1), one colour per vertex.
inline Mesh Strip(int n) {
  Mesh m;
  for (int t = 0; t < n; ++t) {
    double const x = 2.0 * t;
    for (Triple const& p : {Triple{x, 0, 0}, Triple{x + 1, 0, 0}, Triple{x, 1, 0}}) {
      m.vertices.push_back(p);
      m.normals.push_back({0, 0, 1});
      m.colours.push_back({0.1 * t, 0.2, 0.3});
    }
    m.triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
  }
  return m;
}

}  // namespace surfacetest

#endif
