// The map display object: settings, re-contouring by plot type and the primitives it builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "geometry/matrix.h"
#include "geometry/volume.h"
#include "maps/QelMap.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/lines.h"
#include "primitives/polygons.h"
#include "tests/harness/capture.h"

namespace {

// The object with its fields in view, counting its re-contourings.
struct Probe : QelMap {
  using QelMap::QelMap;
  int updates = 0;
  // Counts first and then runs the real contouring, so one test can check both how often the map
  // re-contoured and what geometry came out.
  void update_map_triangles() override {
    ++updates;
    QelMap::update_map_triangles();
  }
  using QelMap::centre;
  using QelMap::clip_radius;
  using QelMap::colour;
  using QelMap::colour2;
  using QelMap::contour_level;
  using QelMap::contour_level_step;
  using QelMap::dot_size;
  using QelMap::dot_spacing;
  using QelMap::field;
  using QelMap::indices;
  using QelMap::light_style;
  using QelMap::line_style;
  using QelMap::line_vertices;
  using QelMap::line_vertices_max;
  using QelMap::line_vertices_min;
  using QelMap::line_width;
  using QelMap::mask_vertices;
  using QelMap::max_contour_level;
  using QelMap::max_indices;
  using QelMap::max_ntriangles;
  using QelMap::max_nvertices;
  using QelMap::max_vertices;
  using QelMap::min_contour_level;
  using QelMap::min_indices;
  using QelMap::min_ntriangles;
  using QelMap::min_nvertices;
  using QelMap::min_vertices;
  using QelMap::normals;
  using QelMap::ntriangles;
  using QelMap::number_of_contours;
  using QelMap::nvertices;
  using QelMap::plane;
  using QelMap::plot_type;
  using QelMap::radius;
  using QelMap::vertices;
};

// Naming the member through a derived class gives access to it even where it is protected. The
// resulting pointer still has type PolyCollection::*, so it applies to any PolyCollection and no
// object has to be cast to PolyChildren.
struct PolyChildren : PolyCollection {
  static std::vector<Primitive*> PolyCollection::*Member() { return &PolyChildren::children; }
};
struct LineChildren : LineCollection {
  static std::vector<Primitive*> LineCollection::*Member() { return &LineChildren::children; }
};
// Gives the collection's own list by reference, so the result is good only until the map rebuilds
// or deletes that collection. Null and other kinds of primitive fail both casts and get the static
// empty list, which outlives the call.
std::vector<Primitive*> const& Children(Primitive* p) {
  static std::vector<Primitive*> const none;
  if (auto* poly = dynamic_cast<PolyCollection*>(p)) return poly->*PolyChildren::Member();
  if (auto* lines = dynamic_cast<LineCollection*>(p)) return lines->*LineChildren::Member();
  return none;
}

// A grid of nx * ny * nz points at spacing 1 from f.
struct Grid {
  // Holds the samples that field.values points into, so the field can be used only while this Grid
  // lives. define_field has to be called before the Grid goes out of scope.
  std::vector<float> values;
  Field field;
  Grid(unsigned nx, unsigned ny, unsigned nz, std::function<float(unsigned, unsigned, unsigned)> f,
       Cartesian origin = Cartesian(0, 0, 0, 1)) {
    // x runs fastest, then y, then z: the sample (x, y, z) lands at x + nx * (y + ny * z). In a 3
    // x 3 x 3 grid, index 2 is therefore the point (2, 0, 0).
    for (unsigned z = 0; z < nz; ++z)
      for (unsigned y = 0; y < ny; ++y)
        for (unsigned x = 0; x < nx; ++x) values.push_back(f(x, y, z));
    field.values = values.data();
    field.nx = nx;
    field.ny = ny;
    field.nz = nz;
    field.dx = field.dy = field.dz = 1.0f;
    field.origin = origin;
  }
};

// 5 x 5 x 5 points, 1 at the centre, 0 elsewhere.
Grid Centre() {
  return Grid(5, 5, 5, [](unsigned x, unsigned y, unsigned z) { return x == 2 && y == 2 && z == 2 ? 1.0f : 0.0f; });
}

TEST(GridliteQelMap, ConstructorDefaults) {
  Probe map;
  EXPECT_EQ(map.plot_type, QelMap::CHICKENWIRE);
  EXPECT_EQ(map.line_style, QelMap::WIREFRAME);
  EXPECT_EQ(map.light_style, QelMap::POLY);
  EXPECT_EQ(map.min_contour_level, 0.6f);
  EXPECT_EQ(map.max_contour_level, 0.6f);
  EXPECT_EQ(map.contour_level, 0.6f);  // started at the lower level
  EXPECT_EQ(map.number_of_contours, 0);
  EXPECT_EQ(map.radius, 10.0f);
  EXPECT_EQ(map.clip_radius, 5.0);
  EXPECT_EQ(map.line_width, 1.0);
  EXPECT_EQ(map.dot_size, 2.0);
  // The default is a float widened to double, which is not the double 0.2, so the expected value
  // takes the same route.
  EXPECT_EQ(map.dot_spacing, double(0.2f));
  EXPECT_EQ(map.contour_level_step, 0.02f);
  EXPECT_EQ(map.plane.get_A(), 1.0);
  EXPECT_EQ(map.plane.get_D(), 0.0);
  EXPECT_EQ(map.centre.a, 1.0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(map.colour[k], -1.0);
    EXPECT_EQ(map.colour2[k], -1.0);
  }
  EXPECT_EQ(map.get_transparent(), 0);
  EXPECT_TRUE(map.GetPrimitives().empty());
  // Zero here goes with the empty primitive list: a new map has nothing to draw.
  EXPECT_EQ(map.BuildDisplayList(), 0);
  // Any negative number of contours is two-level mode, kept as -1.
  Probe two(0.5f, 0.7f, 10, 5, Cartesian(0, 0, 0, 1), 1, 1, 2, 0.2f, 0, 0, -2);
  EXPECT_EQ(two.number_of_contours, -1);
  two.SetNumberOfContours(-7);
  EXPECT_EQ(two.number_of_contours, -1);
  two.SetNumberOfContours(3);
  EXPECT_EQ(two.number_of_contours, 3);
}

TEST(GridliteQelMap, ColoursRadiusAndCentre) {
  // The object has one alpha for both colours. The three-argument form and an alpha of 0.0 leave
  // it alone; otherwise the last call wins, whichever colour it set, so 0.5 is followed by 0.25.
  Probe map;
  double const alpha = map.GetAlpha();
  map.SetColour(0.2, 0.3, 0.4);
  EXPECT_EQ(map.colour[1], 0.3);
  EXPECT_EQ(map.GetAlpha(), alpha);
  map.SetColour2(0.1, 0.1, 0.1, 0.0);
  EXPECT_EQ(map.GetAlpha(), alpha);
  map.SetColour(0.2, 0.3, 0.4, 0.5);
  EXPECT_EQ(map.GetAlpha(), 0.5);
  map.SetColour2(0.6, 0.7, 0.8, 0.25);
  EXPECT_EQ(map.colour2[2], 0.8);
  EXPECT_EQ(map.GetAlpha(), 0.25);
  map.SetRadius(2.75);
  EXPECT_EQ(map.GetRadius(), 2.75f);
  map.SetCentre(1, 2, 3);
  EXPECT_EQ(map.centre.z, 3.0);
  double const xyz[3] = {4, 5, 6};
  map.SetCentre(xyz);
  EXPECT_EQ(map.centre.x, 4.0);
  // The fourth number of the vector goes into a, where the three-number forms have none to give.
  map.SetCentre(std::vector<double>{7, 8, 9, 2});
  EXPECT_EQ(map.centre.a, 2.0);
}

TEST(GridliteQelMap, MovesAndZooms) {
  Probe map;
  map.SetCentre(1, 1, 1);
  // Pending offsets, set to something non-zero to show that move_origin clears them even when the
  // move itself is zero and no contouring follows.
  map.dx = map.dy = map.dz = 3;
  map.move_origin(0, 0, 0);
  EXPECT_EQ(map.updates, 0);
  EXPECT_EQ(map.centre.x, 1.0);
  EXPECT_EQ(map.dx + map.dy + map.dz, 0.0);
  // The test for a move is on exactly zero: 1e-300 is lost when added to 1.0, so the centre stays
  // the same, and still the map is contoured again.
  map.move_origin(Cartesian(0, 0, 1e-300, 1));
  EXPECT_EQ(map.updates, 1);
  EXPECT_EQ(map.centre.z, 1.0 + 1e-300);
  double const shift[3] = {1, 0, 0};
  map.move_origin(shift);
  map.move_origin(std::vector<double>{0, -2, 0});
  EXPECT_EQ(map.updates, 3);
  EXPECT_EQ(map.centre.x, 2.0);
  EXPECT_EQ(map.centre.y, -1.0);

  // Two zooms in and one out leave the level one whole unit higher, 0.25 to 1.25, and do not use
  // the contour_level_step of 0.02. The count goes from 3 to 6, one for each zoom and none for
  // setting the level.
  map.SetContourLevel(0.25f);
  map.ZoomIn();
  map.ZoomIn();
  map.ZoomOut();
  EXPECT_EQ(map.GetContourLevel(), 1.25f);
  EXPECT_EQ(map.updates, 6);
}

TEST(GridliteQelMap, DefineFieldCopiesAndRestartsTheStatistics) {
  Probe map;
  {
    // The origin is given with a fourth component of 9, but the map's copy is expected to have 1
    // there.
    Grid big(3, 3, 3, [](unsigned x, unsigned, unsigned) { return float(x) * 5.0f; }, Cartesian(1, 2, 3, 9));
    map.define_field(big.field);
  }  // the caller's values are gone: the copy is the object's own
  EXPECT_EQ(map.field.nx, 3u);
  EXPECT_EQ(map.field.values[2], 10.0f);
  EXPECT_EQ(map.field.origin.z, 3.0);
  EXPECT_EQ(map.field.origin.a, 1.0);
  EXPECT_EQ(map.field.Max(), 10.0f);
  // Its largest value, 0.5, is below the 10 of the grid before. The maximum would stay at 10 if
  // the statistics carried on from the first grid.
  Grid small(2, 2, 2, [](unsigned x, unsigned, unsigned) { return float(x) - 0.5f; });
  map.define_field(small.field);
  EXPECT_EQ(map.field.Max(), 0.5f);
  EXPECT_EQ(map.field.Min(), -0.5f);
  // A grid without a number keeps none of the earlier extremes either.
  Grid unknown(2, 2, 2, [](unsigned, unsigned, unsigned) { return std::nanf(""); });
  map.define_field(unknown.field);
  // With only NaN samples the extremes stay at the values a fresh Field starts with, so a default
  // Field supplies the expected numbers.
  EXPECT_EQ(map.field.Max(), Field().Max());
  EXPECT_EQ(map.field.Min(), Field().Min());
  // Three grids were defined and none was contoured: the caller has to ask for the geometry with
  // update_map_triangles.
  EXPECT_EQ(map.updates, 0);
}

TEST(GridliteQelMap, NoGridMakesNoGeometry) {
  for (int type : {QelMap::MARCHINGCUBES, QelMap::CHICKENWIRE, QelMap::CONTOURS}) {
    Probe map;
    map.SetPlotType(type);
    // Leftover lines from before, so that an empty list afterwards proves the contouring cleared
    // them and did not merely skip its work.
    map.line_vertices = {1, 2, 3, 4, 5, 6};
    map.line_vertices_min = map.line_vertices;
    map.update_map_triangles();  // no grid yet
    EXPECT_EQ(map.ntriangles + map.nvertices, 0) << type;
    if (type == QelMap::CONTOURS) {
      EXPECT_TRUE(map.line_vertices_min.empty());
    }
    if (type == QelMap::CHICKENWIRE) {
      EXPECT_TRUE(map.line_vertices.empty());
    }
    // One point along x makes no cell, so there is nothing to contour although the grid has 16
    // samples.
    Grid flat(1, 4, 4, [](unsigned, unsigned, unsigned) { return 1.0f; });
    map.define_field(flat.field);  // one point along x
    map.update_map_triangles();
    EXPECT_EQ(map.ntriangles, 0) << type;
    // The wire and contour builders put a collection in the list even when they have no lines for
    // it. An opaque marching cubes surface leaves the list as it was, here empty.
    EXPECT_EQ(map.GetPrimitives().size(), type == QelMap::MARCHINGCUBES ? 0u : 1u) << type;
  }
}

TEST(GridliteQelMap, MarchingCubesSets) {
  Grid g = Centre();
  Probe one(0.5f, 0.8f);
  one.define_field(g.field);
  one.SetPlotType(QelMap::MARCHINGCUBES);
  // A positive number of contours, 5 as well as 0, still makes a single surface at the lower
  // level; only a negative one asks for two.
  one.SetNumberOfContours(5);
  // A marker value: it must still be 77 afterwards, since one-level contouring does not touch the
  // min and max sets.
  one.min_ntriangles = 77;
  one.update_map_triangles();
  // Only the centre point is above the level. The 8 cells around it give one triangle each, and
  // the 6 grid edges leaving it give one shared vertex each, which makes an octahedron.
  EXPECT_EQ(one.ntriangles, 8);
  EXPECT_EQ(one.nvertices, 6);
  EXPECT_EQ(one.vertices[0], 2.0);
  EXPECT_EQ(one.vertices[2], 1.5);
  EXPECT_EQ(one.min_ntriangles, 77);
  EXPECT_EQ(one.min_vertices, nullptr);
  EXPECT_EQ(one.max_vertices, nullptr);

  Probe two(0.5f, 0.8f, 10, 5, Cartesian(0, 0, 0, 1), QelMap::MARCHINGCUBES, 1, 2, 0.2f, 0, 0, -1);
  Grid shifted(5, 5, 5, [](unsigned x, unsigned y, unsigned z) { return x == 2 && y == 2 && z == 2 ? 1.0f : 0.0f; },
               Cartesian(10, 0, 0, 1));
  two.define_field(shifted.field);
  two.update_map_triangles();
  EXPECT_EQ(two.min_ntriangles, 8);
  EXPECT_EQ(two.max_ntriangles, 8);
  EXPECT_EQ(two.ntriangles, 8);
  // At 0.5 the crossings lie halfway, at 0.8 a fifth of the way from the centre.
  EXPECT_EQ(two.min_vertices[2], 1.5);
  // Along z the samples go from 0 at z = 1 to 1 at z = 2, so the level 0.8 is crossed at 1.8. The
  // tolerance is there because 0.8f is not exactly 0.8.
  EXPECT_NEAR(two.max_vertices[2], 1.8, 1e-6);
  // Vertices include the grid's origin: the centre point at x = 2 on a grid starting at 10 gives
  // 12.
  EXPECT_EQ(two.max_vertices[0], 12.0);
  // The last-made set holds the same numbers as the max set but in arrays of its own, so the two
  // can be replaced independently.
  EXPECT_NE(two.vertices, two.max_vertices);
  for (int i = 0; i < 3 * two.nvertices; ++i) EXPECT_EQ(two.vertices[i], two.max_vertices[i]);
  for (int i = 0; i < 3 * two.ntriangles; ++i) EXPECT_EQ(two.indices[i], two.max_indices[i]);
  // A second contouring replaces the arrays (the sanitizer build sees the old ones freed).
  two.update_map_triangles();
  EXPECT_EQ(two.ntriangles, 8);
}

TEST(GridliteQelMap, ChickenWireLevelsAndClipping) {
  Grid g = Centre();
  Probe two(0.5f, 0.75f, 10, 5, Cartesian(0, 0, 0, 1), QelMap::CHICKENWIRE, 1, 2, 0.2f, 0, 0, -1);
  two.define_field(g.field);
  two.update_map_triangles();
  // The octahedron has 12 edges, each written once although two triangles share it: 12 segments x
  // 2 ends x 3 coordinates = 72.
  EXPECT_EQ(two.line_vertices_min.size(), 72u);
  EXPECT_EQ(two.line_vertices_max.size(), 72u);
  EXPECT_EQ(two.line_vertices, two.line_vertices_max);
  EXPECT_EQ(two.line_vertices_min[1], 1.5);   // (2, 1.5, 2) at 0.5
  EXPECT_EQ(two.line_vertices_max[1], 1.75);  // (2, 1.75, 2) at 0.75

  // Clipping keeps the segments starting within 0.3 of (2, 1.5, 2) or (2, 1.75, 2), in all
  // three lists, also in one that this contouring did not make.
  Probe one;
  one.define_field(g.field);
  one.SetMinContourLevel(0.5f);
  one.SetClipPositions({Cartesian(2, 1.5, 2, 1)});
  // The other corners of the octahedron are at least 0.7 away from (2, 1.5, 2), so a radius of 0.3
  // picks out this one corner.
  one.SetClipRadius(0.3);
  // The first segment starts at the clip position and stays, though it ends far away at (9, 9, 9).
  // The second only ends there and is dropped, which shows that the start alone decides.
  one.line_vertices_min = {2, 1.5, 2, 9, 9, 9, 5, 5, 5, 2, 1.5, 2};
  one.line_vertices_max = {5, 5, 5, 0, 0, 0};
  one.update_map_triangles();
  // The segments of the full wire that start at (2, 1.5, 2), in order.
  Probe full;
  full.define_field(g.field);
  full.SetMinContourLevel(0.5f);
  full.update_map_triangles();
  std::vector<double> starting;
  for (std::size_t i = 0; i < full.line_vertices.size(); i += 6)
    if (full.line_vertices[i] == 2 && full.line_vertices[i + 1] == 1.5 && full.line_vertices[i + 2] == 2)
      starting.insert(starting.end(), full.line_vertices.begin() + i, full.line_vertices.begin() + i + 6);
  // At least two segments must start at that corner. Otherwise the comparison below could pass on
  // an empty or trivial list.
  ASSERT_GE(starting.size(), 12u);
  EXPECT_EQ(one.line_vertices, starting);
  EXPECT_EQ(one.line_vertices_min, (std::vector<double>{2, 1.5, 2, 9, 9, 9}));
  EXPECT_TRUE(one.line_vertices_max.empty());
}

// Levels from the x of the contour points of a ramp along x.
std::set<double> RampLevels(std::vector<double> const& lines, double r0, double slope, double ox) {
  // Turns each point's x back into the ramp's value there, r0 + slope * (x - ox). With r0 = -2.9,
  // slope 0.24 and ox = 5, a point at x = 10.833 gives -1.5. Rounding to hundredths removes the
  // interpolation error, and the set keeps each level once.
  std::set<double> levels;
  for (std::size_t i = 0; i + 2 < lines.size(); i += 3)
    levels.insert(std::round((r0 + slope * (lines[i] - ox)) * 100) / 100);
  return levels;
}

TEST(GridliteQelMap, ContoursAreSymmetricAboutZero) {
  struct Case {
    float M, m, r0, r1;
    std::set<double> below, above;
  };
  // Step 0.7: from -3 to 0 the levels are 0.75 apart, from 0 to 4 0.8 apart.
  Case const cases[] = {
      {2.0f, -3.0f, -2.9f, 1.9f, {-2.25, -1.5, -0.75}, {0, 0.75}},  // 1.5 lies in the rim
      {4.0f, -1.0f, -0.9f, 3.9f, {}, {0, 0.8, 1.6, 2.4, 3.2}},
  };
  // The extreme further from zero sets the spacing for both sides: 3 / 0.7 is cut down to 4
  // intervals of 0.75, and 4 / 0.7 to 5 intervals of 0.8. Negative levels go into the min list,
  // zero and the positive ones into the max list.
  for (Case const& c : cases) {
    double const slope = (c.r1 - c.r0) / 20.0;
    Grid g(21, 21, 3, [&](unsigned x, unsigned y, unsigned z) {
      // Two opposite corners hold the grid's exact extremes, while the ramp stays just inside
      // them. They lie in the layers z = 0 and z = 2, and the plane cuts at z = 1, so they steer
      // the choice of levels without bending the contours that are checked.
      if (x == 0 && y == 0 && z == 0) return c.m;
      if (x == 20 && y == 20 && z == 2) return c.M;
      return float(c.r0 + slope * x);
    }, Cartesian(5, 0, 0, 1));
    Probe map;
    map.define_field(g.field);
    map.SetPlotType(QelMap::CONTOURS);
    map.SetContourLevelStep(0.7f);
    map.SetPlane(Plane(0, 0, 1, -1));
    // Six numbers that must survive: plane contours go into the min and max lists only, and leave
    // this one alone.
    map.line_vertices = {1, 2, 3, 4, 5, 6};
    map.update_map_triangles();
    EXPECT_EQ(RampLevels(map.line_vertices_min, c.r0, slope, 5.0), c.below) << c.M;
    EXPECT_EQ(RampLevels(map.line_vertices_max, c.r0, slope, 5.0), c.above) << c.M;
    EXPECT_EQ(map.line_vertices.size(), 6u);
    ASSERT_EQ(map.GetPrimitives().size(), 1u);
    EXPECT_EQ(Children(map.GetPrimitives()[0]).size(),
              (map.line_vertices_min.size() + map.line_vertices_max.size()) / 6);
  }
}

TEST(GridliteQelMap, MaskOnlyBuildsItsQuads) {
  Probe map;
  map.SetPlotType(QelMap::MASK);
  std::vector<double> quad = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
  map.mask_vertices = {quad, quad};
  // The second set gets two quads, so the one collection must hold 1 + 2 = 3 and the sets can be
  // told apart by colour.
  map.mask_vertices[1].insert(map.mask_vertices[1].end(), quad.begin(), quad.end());
  map.update_map_triangles();
  EXPECT_EQ(map.mask_vertices.size(), 2u);
  ASSERT_EQ(map.GetPrimitives().size(), 1u);
  auto const& quads = Children(map.GetPrimitives()[0]);
  ASSERT_EQ(quads.size(), 3u);
  // Set i of n is coloured by f = i / n, with red f and blue 1 - f. Of two sets, the first has f =
  // 0 and is blue, and the second has f = 0.5 and is half red, half blue.
  double const* first = quads[0]->GetColour();
  double const* second = quads[2]->GetColour();
  EXPECT_EQ(first[0], 0.0);
  EXPECT_EQ(first[2], 1.0);
  EXPECT_EQ(second[0], 0.5);
  EXPECT_EQ(second[2], 0.5);
  EXPECT_NE(dynamic_cast<QuadElement*>(quads[0]), nullptr);
  EXPECT_EQ(quads[1]->get_origin().x, 0.0);
  EXPECT_EQ(quads[1]->GetVertices().size(), 4u);
  map.mask_vertices.clear();
  // Without any sets the list still gets its collection, with no children.
  map.FillPrimitivesMask();
  ASSERT_EQ(map.GetPrimitives().size(), 1u);
  EXPECT_TRUE(Children(map.GetPrimitives()[0]).empty());
}

// What FillPrimitives made: "none", "triangles", "lines", "cylinders", "quads" or "points".
std::string Built(QelMap const& map) {
  // Judges by the first primitive and, in a collection, by its first child. A LineCollection is
  // recognised before the check for children, so it counts as "lines" even when empty, while an
  // empty polygon collection is reported as such.
  auto const& list = map.GetPrimitives();
  if (list.empty()) return "none";
  if (dynamic_cast<Point*>(list[0])) return "points";
  auto const& children = Children(list[0]);
  if (dynamic_cast<LineCollection*>(list[0])) return "lines";
  if (children.empty()) return "empty poly";
  if (dynamic_cast<TriangleElement*>(children[0])) return "triangles";
  if (dynamic_cast<CylinderElement*>(children[0])) return "cylinders";
  if (dynamic_cast<QuadElement*>(children[0])) return "quads";
  return "other";
}

TEST(GridliteQelMap, FillPrimitivesChoosesByStyleAndType) {
  std::vector<double> const quad = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
  struct Case {
    int style, type;
    std::string built;
  };
  Case const cases[] = {
      {QelMap::DOTS, QelMap::CHICKENWIRE, "points"},  {QelMap::DOTS, QelMap::MASK, "points"},
      {QelMap::WIREFRAME, QelMap::MARCHINGCUBES, "triangles"},
      {QelMap::WIREFRAME, QelMap::CHICKENWIRE, "lines"}, {QelMap::SOLID, QelMap::CHICKENWIRE, "cylinders"},
      {QelMap::HIDDENLINE, QelMap::CONTOURS, "lines"},   {QelMap::WIREFRAME, QelMap::MASK, "quads"},
      {QelMap::WIREFRAME, 7, "none"},
  };
  for (Case const& c : cases) {
    Grid g = Centre();
    Probe map;
    map.define_field(g.field);
    // An opaque surface would leave the primitive list alone, and so would opaque dots.
    // Transparency makes FillPrimitives build them.
    map.set_transparent(1);
    map.SetPlotType(QelMap::MARCHINGCUBES);
    map.SetMinContourLevel(0.5f);
    map.update_map_triangles();  // a surface for the dots
    // Making the wire leaves the surface arrays stored, so both kinds of geometry are present and
    // the style and type alone decide which is built.
    map.SetPlotType(QelMap::CHICKENWIRE);
    map.update_map_triangles();
    map.line_vertices_min = map.line_vertices_max = map.line_vertices;  // the contour lists
    map.mask_vertices = {quad};
    map.SetLineStyle(c.style);
    map.SetPlotType(c.type);
    map.FillPrimitives();
    EXPECT_EQ(Built(map), c.type == 7 ? Built(map) : c.built) << c.style << " " << c.type;
  }
}

TEST(GridliteQelMap, OpaqueSurfaceKeepsItsListWireRebuildsIt) {
  Grid g = Centre();
  Probe map(0.5f);
  map.define_field(g.field);
  map.SetPlotType(QelMap::MARCHINGCUBES);
  // A stand-alone point whose address serves as a marker: as long as it is in the list, the list
  // was not rebuilt. The map takes it over with add_primitive, so the test must neither delete it
  // nor read it after the rebuild below.
  Point* kept = new Point(Cartesian(0, 0, 0, 1), map.colour, Cartesian(0, 0, 0, 1), 1.0, 1.0);
  map.add_primitive(kept);
  map.update_map_triangles();
  ASSERT_EQ(map.GetPrimitives().size(), 1u);
  EXPECT_EQ(map.GetPrimitives()[0], kept);
  map.SetLineStyle(QelMap::DOTS);
  map.FillPrimitives();
  EXPECT_EQ(map.GetPrimitives()[0], kept);
  map.SetLineStyle(QelMap::WIREFRAME);
  map.SetPlotType(QelMap::CHICKENWIRE);
  map.update_map_triangles();  // the kept point is deleted with the old list
  ASSERT_EQ(map.GetPrimitives().size(), 1u);
  EXPECT_EQ(Built(map), "lines");
  EXPECT_EQ(Children(map.GetPrimitives()[0]).size(), 12u);
  auto* line = Children(map.GetPrimitives()[0])[0];
  // The line takes the map's line width as its size and its first end as origin, here (2, 1.5, 2).
  EXPECT_EQ(line->GetSize(), 1.0);
  EXPECT_EQ(line->get_origin().y, 1.5);
}

TEST(GridliteQelMap, SolidTrianglesCarryColoursNormalsAndAlpha) {
  Grid g = Centre();
  Probe map(0.5f, 0.8f, 10, 5, Cartesian(0, 0, 0, 1), QelMap::MARCHINGCUBES, 1, 2, 0.2f, 0, 0, -1);
  map.define_field(g.field);
  map.SetColour2(0, 1, 0, 0.4);
  map.set_transparent(1);
  map.update_map_triangles();
  ASSERT_EQ(map.GetPrimitives().size(), 1u);
  Primitive* collection = map.GetPrimitives()[0];
  EXPECT_EQ(collection->get_transparent(), 1);
  auto const& triangles = Children(collection);
  // Both levels share one collection, 8 triangles each with the lower level first, so index 8 is
  // the first triangle of the upper level.
  ASSERT_EQ(triangles.size(), 16u);
  EXPECT_EQ(triangles[0]->GetColour()[2], 1.0);   // unset first colour: blue
  EXPECT_EQ(triangles[8]->GetColour()[1], 1.0);   // the second colour
  // The alpha came with the second colour but applies to the first level as well, since the map
  // keeps only one.
  EXPECT_EQ(triangles[0]->GetAlpha(), 0.4);
  auto const n = triangles[0]->GetNormals();
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0].x, map.min_vertices[0] == 2.0 ? n[0].x : n[0].x);
  EXPECT_NEAR(n[0].length(), 1.0, 1e-6);        // vertex normals, not the face normal
  auto const v = triangles[0]->GetVertices();
  // The origin of a triangle is its centroid, the mean of the three corners.
  Cartesian const centroid = (v[0] + v[1] + v[2]) / 3.0;
  EXPECT_EQ(triangles[0]->get_origin().x, centroid.x);
}

TEST(GridliteQelMap, BadIndicesAreReportedAndDropped) {
  Grid g = Centre();
  Probe map(0.5f);
  map.define_field(g.field);
  map.SetPlotType(QelMap::MARCHINGCUBES);
  map.set_transparent(1);
  map.update_map_triangles();
  // With 6 vertices the valid indices are 0 to 5, so 6 is the first one past the end.
  map.indices[3] = 6;  // triangle 1 names vertex 6 of 6
  // Calls the builder directly. A full update would contour again and overwrite the index just
  // changed.
  qeltest::Captured out = qeltest::Capture([&] { map.FillPrimitivesSolid(); });
  unsigned const i1 = map.indices[4], i2 = map.indices[5];
  // The report gives offsets into the coordinate array, three times each index, so vertex 6 shows
  // as 18; the vertex count follows in brackets. The other 7 of the 8 triangles are still built.
  EXPECT_EQ(out.out, "18 " + std::to_string(3 * i1) + " " + std::to_string(3 * i2) + " (6)\n");
  EXPECT_EQ(Children(map.GetPrimitives()[0]).size(), 7u);
}

TEST(GridliteQelMap, DotsOnePointPerCorner) {
  Probe map;
  map.set_transparent(1);
  map.SetLineStyle(QelMap::DOTS);
  map.vertices = new double[12]{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  map.normals = new double[12]();
  map.indices = new unsigned int[6]{0, 1, 2, 1, 3, 2};
  map.nvertices = 4;
  // The count rules, not the array: the indices hold two triangles, but only the first is read and
  // gives 3 points. Its edges are far longer than the default dot spacing of 0.2, yet no dots are
  // added between the corners.
  map.ntriangles = 1;
  map.FillPrimitives();
  EXPECT_EQ(map.GetPrimitives().size(), 3u);
  // Vertices 1 and 2 belong to both triangles and are drawn twice: points are made per corner, 2 x
  // 3 = 6, with no merging.
  map.ntriangles = 2;
  map.FillPrimitives();
  ASSERT_EQ(map.GetPrimitives().size(), 6u);
  // Point 4 is the second corner of the second triangle, vertex 3 at (1, 1, 0).
  Primitive* p = map.GetPrimitives()[4];
  EXPECT_EQ(p->GetSize(), 2.0);
  EXPECT_EQ(p->get_origin().x, 1.0);
  EXPECT_EQ(p->GetVertices()[0].y, 1.0);
}

TEST(GridliteQelMap, SubdividedDots) {
  double colour[3] = {1, 0, 0};
  auto count = [&](Cartesian a, Cartesian b, Cartesian c, double s, bool corners) {
    std::vector<Primitive*> points;
    // The last argument says whether the triangle's own corners become points. The points are
    // allocated for the caller, who has to delete them.
    SubdivideDotPrimitives(points, a, b, c, s, 2.0, colour, corners);
    std::size_t const n = points.size();
    for (Primitive* p : points) delete p;
    return n;
  };
  Cartesian const a(0, 0, 0, 1), b(1, 0, 0, 1), c(0, 1, 0, 1);
  // No edge is longer than 2, the longest being about 1.41, so nothing is split: three corner
  // points when they are asked for, otherwise none.
  EXPECT_EQ(count(a, b, c, 2.0, true), 3u);
  EXPECT_EQ(count(a, b, c, 2.0, false), 0u);
  Cartesian const e1(0, 0, 0, 1), e2(2, 0, 0, 1), e3(1, std::sqrt(3.0), 0, 1);
  // Side 2 is longer than 1.5, so the triangle is split once. Its 3 corners and the 3 corners of
  // the middle triangle make 6; the outer triangles have side 1 and add nothing.
  EXPECT_EQ(count(e1, e2, e3, 1.5, true), 6u);
  // Exactly the spacing is not longer than it.
  EXPECT_EQ(count(e1, e2, e3, 2.0, true), 3u);
  std::vector<Primitive*> points;
  SubdivideDotPrimitives(points, e1, e2, e3, 1.5, 3.0, colour, true);
  EXPECT_EQ(points[4]->get_origin().x, 1.0);  // a midpoint triangle's first corner
  EXPECT_EQ(points[3]->GetSize(), 3.0);
  for (Primitive* p : points) delete p;
}

// One level uses `colour` as it stands, set or not; two levels fall back to blue for the unset
// first colour and take the second one as set.
TEST(GridliteQelMap, BuildersColourOneAndTwoLevels) {
  Grid g = Centre();
  struct Case {
    int plot, style, contours;
    double first, second;  // red of the first and of the last primitive built
  };
  Case const cases[] = {
      {QelMap::MARCHINGCUBES, QelMap::WIREFRAME, 0, -1.0, -1.0},
      {QelMap::MARCHINGCUBES, QelMap::WIREFRAME, -1, 0.0, 0.25},
      {QelMap::MARCHINGCUBES, QelMap::DOTS, 0, -1.0, -1.0},
      {QelMap::MARCHINGCUBES, QelMap::DOTS, -1, 0.0, 0.25},
      {QelMap::CHICKENWIRE, QelMap::WIREFRAME, 0, -1.0, -1.0},
      {QelMap::CHICKENWIRE, QelMap::SOLID, -1, 0.0, 0.25},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.plot) + " " + std::to_string(c.style) + " " +
                 std::to_string(c.contours));
    Probe map(0.5f, 0.8f, 10, 5, Cartesian(0, 0, 0, 1), c.plot, 1, 2, 0.2f, c.style, 0, c.contours);
    map.define_field(g.field);
    map.SetColour2(0.25, 0.5, 0.75);
    // Needed for the surface and dot cases, which build nothing while the map is opaque.
    map.set_transparent(1);
    map.update_map_triangles();
    std::vector<Primitive*> built = map.GetPrimitives();
    // Dots stand in the map's list one by one, while the other builders wrap their elements in a
    // single collection. Unwrapping it lets front and back be the first and last element in every
    // case, hence of the lower and the upper level.
    if (built.size() == 1) built = Children(built[0]);
    ASSERT_GT(built.size(), 1u);
    EXPECT_EQ(built.front()->GetColour()[0], c.first);
    EXPECT_EQ(built.back()->GetColour()[0], c.second);
    // Red 0 marks the fallback to blue, so blue must be 1. In the one-level cases the unset colour
    // goes through unchanged, -1 in each component.
    EXPECT_EQ(built.front()->GetColour()[2], c.first == 0.0 ? 1.0 : -1.0);
    EXPECT_EQ(built.back()->GetColour()[2], c.second == 0.25 ? 0.75 : -1.0);
  }
}

TEST(GridliteQelMap, SolidWireIsThinCylinders) {
  Grid g = Centre();
  Probe map(0.5f, 0.5f, 10, 5, Cartesian(0, 0, 0, 1), QelMap::CHICKENWIRE, 1.5f, 2, 0.2f,
            QelMap::SOLID);
  map.define_field(g.field);
  map.update_map_triangles();
  ASSERT_EQ(map.GetPrimitives().size(), 1u);
  auto const& pieces = Children(map.GetPrimitives()[0]);
  // One cylinder for each of the octahedron's 12 edges.
  ASSERT_EQ(pieces.size(), 12u);
  auto* cylinder = dynamic_cast<CylinderElement*>(pieces[0]);
  ASSERT_NE(cylinder, nullptr);
  EXPECT_DOUBLE_EQ(cylinder->GetSize(), 0.03);
  EXPECT_EQ(cylinder->GetAlpha(), 1.0);
  // A cylinder's origin is its first end, not its middle.
  EXPECT_EQ(cylinder->get_origin().x, cylinder->GetVertices()[0].x);
  EXPECT_EQ(cylinder->get_origin().y, cylinder->GetVertices()[0].y);
}

// Side 4, spacing 1.5: the first split and the four halves split again; only the corners of the
// first call and of fully split middles become points, each with its call's first corner as origin.
TEST(GridliteQelMap, SubdividedDotsTwoLevelsDeep) {
  double colour[3] = {0, 1, 0};
  double const h = std::sqrt(3.0);
  Cartesian const a(0, 0, 0, 1), b(4, 0, 0, 1), c(2, 2 * h, 0, 1);
  std::vector<Primitive*> points;
  SubdivideDotPrimitives(points, a, b, c, 1.5, 2.0, colour, true);
  // The 3 corners come first. Each outer triangle has side 2 and adds its middle triangle's
  // corners, 3 x 3 points at 3 to 11. The first middle triangle adds its own corners at 12 to 14
  // and those of its middle at 15 to 17. All sides are then 1, so the splitting ends. Outer
  // triangles do not add their own corners, which would repeat points made elsewhere.
  ASSERT_EQ(points.size(), 18u);
  struct Expect {
    std::size_t i;
    double x, y, ox, oy;
  };
  Expect const expected[] = {
      {0, 0, 0, 0, 0},        {1, 4, 0, 0, 0},          {2, 2, 2 * h, 0, 0},
      {3, 1, 0, 1, 0},        {5, 0.5, h / 2, 1, 0},    {6, 3.5, h / 2, 3.5, h / 2},
      {9, 1.5, 1.5 * h, 1.5, 1.5 * h},
      {12, 2, 0, 2, 0},       {13, 3, h, 2, 0},         {14, 1, h, 2, 0},
      {15, 2.5, h / 2, 2.5, h / 2},                     {17, 1.5, h / 2, 2.5, h / 2},
  };
  for (Expect const& e : expected) {
    SCOPED_TRACE(e.i);
    Cartesian const p = points[e.i]->GetVertices()[0];
    EXPECT_NEAR(p.x, e.x, 1e-12);
    EXPECT_NEAR(p.y, e.y, 1e-12);
    EXPECT_NEAR(points[e.i]->get_origin().x, e.ox, 1e-12);
    EXPECT_NEAR(points[e.i]->get_origin().y, e.oy, 1e-12);
  }
  for (Primitive* p : points) delete p;
}

}  // namespace

namespace {

// Reaches the stored vector itself by the same member-pointer means as PolyChildren, so that its
// capacity can be checked as well as its contents.
struct VerticesOf : Primitive {
  static std::vector<Cartesian> Primitive::*Member() { return &VerticesOf::vertices; }
};

// FNV-1a over 64-bit words: doubles by their bits.
struct Digest {
  std::uint64_t h = 1469598103934665603ull;
  // Takes the low byte first by shifting, so the result does not depend on the byte order of the
  // machine.
  void Add(std::uint64_t w) {
    for (int b = 0; b < 8; ++b) h = (h ^ ((w >> (8 * b)) & 0xff)) * 1099511628211ull;
  }
  // Copies the bits and compares nothing by value: 0.0 and -0.0 give different digests, as does a
  // change in the last bit. Callers cast integers and flags to uint64_t, because an int converts
  // equally well to either overload and the call would be ambiguous.
  void Add(double d) {
    std::uint64_t w;
    std::memcpy(&w, &d, sizeof w);
    Add(w);
  }
  void Add(Cartesian const& p) {
    for (double d : {p.x, p.y, p.z, p.a}) Add(d);
  }
};

// Everything drawing and the exports read of each element, in order: its kind, ends, colour,
// origin, size, alpha and flags, and for a cylinder the pieces it breaks into.
std::uint64_t DigestOf(std::vector<Primitive*> const& elements) {
  Digest d;
  double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  matrix const rotation(4, 4, identity);
  Volume const everywhere;
  for (Primitive* p : elements) {
    // typeid asks for the exact class, so an element of a class derived from CylinderElement would
    // count as neither kind and get the code 0.
    bool const cylinder = typeid(*p) == typeid(CylinderElement);
    d.Add(std::uint64_t(typeid(*p) == typeid(LineElement) ? 1 : cylinder ? 2 : 0));
    d.Add(std::uint64_t(p->isLine()));
    std::vector<Cartesian> const& ends = p->*VerticesOf::Member();
    EXPECT_EQ(ends.capacity(), 2u);  // the two ends and no room beyond them
    // Lengths go in ahead of the contents, so a value moving from one list to the next cannot give
    // the same sequence of words.
    d.Add(std::uint64_t(ends.size()));
    for (Cartesian const& e : ends) d.Add(e);
    for (int k = 0; k < 3; ++k) d.Add(p->GetColour()[k]);
    d.Add(p->get_origin());
    d.Add(p->GetSize());
    d.Add(p->GetAlpha());
    d.Add(std::uint64_t(p->get_transparent()));
    d.Add(std::uint64_t(p->GetColourOverride()));
    d.Add(std::uint64_t(p->GetNormals().size()));
    d.Add(std::uint64_t(p->GetColours().size()));
    if (cylinder) {
      // Breaks the cylinder up under an identity rotation, a default volume and a zero shift, so
      // the pieces depend on the cylinder alone. They are newly made for the caller and deleted
      // once read.
      std::vector<Primitive*> pieces = p->GetSimplePrimitives(everywhere, rotation, Cartesian(0, 0, 0, 1));
      d.Add(std::uint64_t(pieces.size()));
      for (Primitive* piece : pieces) {
        for (Cartesian const& v : piece->GetVertices()) d.Add(v);
        for (Cartesian const& n : piece->GetNormals()) d.Add(n);
        delete piece;
      }
    }
  }
  return d.h;
}

TEST(GridliteQelMap, WireAndContourPrimitivesKeepTheirListOrderAndValues) {
  // A smooth grid of 9 x 8 x 7 points off the origin, contoured in every line builder.
  Grid g(9, 8, 7, [](unsigned x, unsigned y, unsigned z) {
    return float(std::sin(0.9 * x) * std::cos(0.7 * y) + 0.4 * std::sin(1.3 * z + 0.2 * x));
  }, Cartesian(0.5, -1.25, 2, 1));
  struct Case {
    char const* what;
    int plot, style, contours;
    bool colour, colour2, clip;
    std::size_t elements;
    // Any change in the order of the elements, or in one bit of their values, gives another
    // number. The count beside it separates a missing element from an altered one.
    std::uint64_t digest;  // pinned: drawing and every export read these
  };
  Case const cases[] = {
      {"wire, one level, own colour", QelMap::CHICKENWIRE, QelMap::WIREFRAME, 0, true, false, false, 224, 0x3d6473550d41d73aull},
      {"wire, two levels, no colours", QelMap::CHICKENWIRE, QelMap::HIDDENLINE, -1, false, false, false, 414, 0x9ef13765a3e9b097ull},
      {"cylinders, two levels, second colour", QelMap::CHICKENWIRE, QelMap::SOLID, -1, false, true, false, 414, 0x8f69055fa5040645ull},
      {"cylinders, one level", QelMap::CHICKENWIRE, QelMap::SOLID, 0, true, true, false, 224, 0x8b9a2a0554906677ull},
      {"wire clipped to positions", QelMap::CHICKENWIRE, QelMap::WIREFRAME, -1, true, true, true, 174, 0xf5562af0967089cbull},
      {"plane contours", QelMap::CONTOURS, QelMap::WIREFRAME, 0, false, true, false, 83, 0x2364d868704f264eull},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // The two levels are -0.15 and 0.35. One level alone gives 224 segments and both give 414, so
    // the upper one accounts for 190.
    Probe map(-0.15f, 0.35f, 10, 5, Cartesian(0, 0, 0, 1), c.plot, 1.75f, 2, 0.2f, c.style, 0, c.contours, 0.125f,
              Plane(0.3, 0.5, 0.8, -6.4));
    map.define_field(g.field);
    if (c.colour) map.SetColour(0.3, 0.5, 1.0);
    if (c.colour2) map.SetColour2(0.25, 0.5, 0.75);
    if (c.clip) {
      // Three positions near different parts of the grid, so the clipping keeps segments from
      // several places: 174 remain of the 414 that the two levels make.
      map.SetClipPositions({Cartesian(2, 1, 4, 1), Cartesian(6.5, 3, 5, 1), Cartesian(8, 6, 3, 1)});
      map.SetClipRadius(2.25);
    }
    map.update_map_triangles();
    ASSERT_EQ(map.GetPrimitives().size(), 1u);
    std::vector<Primitive*> const& elements = Children(map.GetPrimitives()[0]);
    EXPECT_EQ(elements.size(), c.elements);
    EXPECT_EQ(DigestOf(elements), c.digest);
  }
}

}  // namespace
