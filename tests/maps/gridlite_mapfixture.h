/*
 * Lets a test fill a map's stored surfaces, line lists and mask quads by hand, so that drawing and
 * export run on known geometry. SetSurface replaces one set's three arrays and its two counts
 * together, and the overridden update_map_triangles only counts its calls, so a re-contouring
 * cannot overwrite what the test stored.
 */
#ifndef QEL_TESTS_MAPS_GRIDLITE_MAPFIXTURE_H
#define QEL_TESTS_MAPS_GRIDLITE_MAPFIXTURE_H

// A map object whose stored geometry a test sets by hand, for drawing and export.

#include <algorithm>
#include <vector>

#include "maps/QelMap.h"

namespace gridlitetest {

class GeometryMap : public QelMap {
 public:
  using QelMap::QelMap;
  int updates = 0;
  void update_map_triangles() override { ++updates; }

  // The three surface sets: vertices and normals 3 per vertex, indices 3 per triangle.
  enum Set { kLast, kMin, kMax };
  void SetSurface(Set set, std::vector<double> const& v, std::vector<double> const& n,
                  std::vector<unsigned int> const& t) {
    // References to the member pointers, so the set picked here is the one replaced below.
    double*& vs = set == kLast ? vertices : set == kMin ? min_vertices : max_vertices;
    double*& ns = set == kLast ? normals : set == kMin ? min_normals : max_normals;
    unsigned int*& ts = set == kLast ? indices : set == kMin ? min_indices : max_indices;
    Replace(vs, Copy(v));
    Replace(ns, Copy(n));
    Replace(ts, Copy(t));
    (set == kLast ? nvertices : set == kMin ? min_nvertices : max_nvertices) = int(v.size() / 3);
    (set == kLast ? ntriangles : set == kMin ? min_ntriangles : max_ntriangles) = int(t.size() / 3);
  }

  using QelMap::centre;
  using QelMap::colour;
  using QelMap::colour2;
  using QelMap::line_vertices;
  using QelMap::line_vertices_max;
  using QelMap::line_vertices_min;
  using QelMap::mask_vertices;
  using QelMap::number_of_contours;
  using QelMap::plot_type;

 private:
  template <class T>
  static T* Copy(std::vector<T> const& values) {
    // An empty list becomes a null array, which goes with the zero count set by SetSurface.
    if (values.empty()) return nullptr;
    T* out = new T[values.size()];
    std::copy(values.begin(), values.end(), out);
    return out;
  }
};

}  // namespace gridlitetest

#endif
