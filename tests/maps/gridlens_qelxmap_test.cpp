/*
 * Checks the contouring of a crystallographic map against a cosine wave whose level positions can
 * be worked out by hand. A small P 1 file is written, loaded as an XMap and handed to a Display,
 * which opens the inherited result arrays to the tests. Level, radius, clip positions and plot
 * type are set first and show in the arrays after the next update_map_triangles, while ZoomIn and
 * a non-zero move_origin contour by themselves. The tests then put the x of the resulting points
 * through Wave and expect the level back, or compare array sizes with the shapes held by the
 * primitives.
 */
#include <gtest/gtest.h>

#include <clipper/clipper.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/plane.h"
#include "maps/QelXMap.h"
#include "maps/clip_map_points.h"
#include "tests/harness/capture.h"
#include "xtalfiles/cmaplib.h"
#include "xtalfiles/library_err.h"
#include "tests/xtalfiles/cmap_p1.h"

namespace {

const double kPi = 3.14159265358979323846;

// A P 1 map file of the whole cell, values by grid point.
void WriteMap(const std::string& path, const float cell[6], const int sampling[3],
              const std::function<float(int, int, int)>& value) {
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(xtaltest::SetP1MapHeader(map, cell, sampling), 1);
  // One buffer serves the whole file: the loops overwrite each element before the section is
  // written. Columns run fastest, so point (c, r) sits at r * sampling[0] + c.
  std::vector<float> section(sampling[0] * sampling[1]);
  for (int s = 0; s < sampling[2]; s++) {
    for (int r = 0; r < sampling[1]; r++)
      for (int c = 0; c < sampling[0]; c++) section[r * sampling[0] + c] = value(c, r, s);
    // The write takes no section number, so the order of the calls sets z and s has to run upwards
    // from 0.
    ASSERT_EQ(zerv_cmap_write_section(map, section.data()), 1);
  }
  zerv_cmap_close(map);
}

// The fields the display object fills, opened for the tests.
class Display : public QelXMap {
 public:
  using QelXMap::QelXMap;
  using QelMap::centre;
  using QelMap::indices;
  using QelMap::line_vertices;
  using QelMap::line_vertices_max;
  using QelMap::line_vertices_min;
  using QelMap::mask_vertices;
  using QelMap::normals;
  using QelMap::ntriangles;
  using QelMap::nvertices;
  using QelMap::vertices;
};

// A 10 x 12 x 14 A cell sampled every 0.5 A holding 2 cos(2 pi x / 10): the display centre
// (5, 6, 7) with radius 4 sees x from 1 to 9 A.
class QelXMapTest : public ::testing::Test {
 protected:
  // The verbosity is not tied to any object, so it is turned down here and TearDown puts it back
  // to 1 for whatever runs next.
  void SetUp() override {
    zerv_liberr_verbosity(0);
    const float cell[6] = {10, 12, 14, 90, 90, 90};
    const int sampling[3] = {20, 24, 28};
    path_ = dir_.file("wave.map");
    // Grid point u lies at x = u / 2 A, so u / 20 is the same phase as x / 10. The value ignores
    // the other two indices, which makes each level surface a pair of flat sheets at constant x
    // within the cell.
    WriteMap(path_, cell, sampling, [](int u, int, int) {
      return static_cast<float>(2.0 * std::cos(2.0 * kPi * u / 20.0));
    });
  }
  void TearDown() override { zerv_liberr_verbosity(1); }

  // Contour planes across z, so that the sections hold the whole wave.
  Display* Make(int type, float level) {
    // The caller owns the object and deletes it. The radius of 4 about (5, 6, 7) gives a box of x
    // 1 to 9, y 2 to 10 and z 3 to 11 A, the limits the tests check against.
    Display* d = new Display(XMap(path_.c_str()), 0.6f, 0.6f, 4.0f, 5.0f, Cartesian(5, 6, 7, 1),
                             type, 1.0f, 2.0f, 0.2f, QelMap::WIREFRAME, QelMap::POLY, 0, 0.02f,
                             Plane(0, 0, 1, 0));
    // Setting the level contours nothing; the arrays stay as they are until update_map_triangles
    // or another contouring call.
    d->SetContourLevel(level);
    return d;
  }
  // The wave of the file in angstroms instead of grid points: u = 3 is x = 1.5, and both forms
  // give 2 cos(0.3 pi) = 1.176.
  static double Wave(double x) { return 2.0 * std::cos(2.0 * kPi * x / 10.0); }

  std::string path_;
  qeltest::TempDir dir_;
};

TEST_F(QelXMapTest, ConstructionCopiesTheMapAnchorsAndDoesNotContour) {
  XMap source(path_.c_str());
  Display d(source, 0.6f, 0.6f, 4.0f, 5.0f, Cartesian(5, 6, 7, 1), QelMap::MARCHINGCUBES, 1.0f,
            2.0f, 0.2f, QelMap::WIREFRAME, QelMap::POLY, 0, 0.3f);
  EXPECT_EQ(d.IsAnchored(), 1);
  // The 0.3 given as the last constructor argument is not kept: the step reads 0.8. A value set
  // afterwards with SetContourLevelStep does hold.
  EXPECT_FLOAT_EQ(d.GetContourLevelStep(), 0.8f);
  d.SetContourLevelStep(0.25f);
  EXPECT_FLOAT_EQ(d.GetContourLevelStep(), 0.25f);
  EXPECT_FLOAT_EQ(d.GetRadius(), 4.0f);
  EXPECT_EQ(d.vertices, nullptr);
  EXPECT_EQ(d.ntriangles, 0);
  EXPECT_TRUE(d.line_vertices.empty());
  EXPECT_TRUE(d.GetPrimitives().empty());
  // Its own copy: changing the source afterwards leaves it alone.
  const clipper::Coord_grid g(3, 0, 0);
  const float before = d.xmap.get_data(g);
  EXPECT_NEAR(before, Wave(1.5), 1e-5);
  source.xmap.set_data(g, 99.0f);
  EXPECT_EQ(d.xmap.get_data(g), before);

  // The default step is replaced too.
  Display plain{XMap(path_.c_str())};
  EXPECT_FLOAT_EQ(plain.GetContourLevelStep(), 0.8f);
}

TEST_F(QelXMapTest, UnitCellEdgesAreTheCellAxesInOrthogonalSpace) {
  // The oblique beta matters: with three right angles the dot products would all be zero and an
  // ignored angle would go unnoticed. The map values play no part here.
  const float cell[6] = {10, 12, 14, 90, 110, 90};
  const int sampling[3] = {4, 4, 4};
  const std::string path = dir_.file("mono.map");
  WriteMap(path, cell, sampling, [](int, int, int) { return 1.0f; });
  Display d{XMap(path.c_str())};
  const std::vector<Cartesian>& edges = d.GetUnitCell();
  ASSERT_EQ(edges.size(), 3u);
  const double beta = 110.0 * kPi / 180.0;
  auto dot = [](const Cartesian& p, const Cartesian& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
  EXPECT_NEAR(std::sqrt(dot(edges[0], edges[0])), 10.0, 1e-4);
  EXPECT_NEAR(std::sqrt(dot(edges[1], edges[1])), 12.0, 1e-4);
  EXPECT_NEAR(std::sqrt(dot(edges[2], edges[2])), 14.0, 1e-4);
  EXPECT_NEAR(dot(edges[0], edges[1]), 0.0, 1e-4);
  EXPECT_NEAR(dot(edges[1], edges[2]), 0.0, 1e-4);
  // For these axes that is 140 x cos(110 degrees) = -47.9.
  EXPECT_NEAR(dot(edges[0], edges[2]), 10.0 * 14.0 * std::cos(beta), 1e-3);
  // Each edge is the orthogonal image of a unit fractional axis.
  const clipper::Cell c = d.xmap.cell();
  // Lengths and angles would survive a rotation of the whole cell, so the components are also
  // compared, which fixes the orientation to the one clipper uses.
  const clipper::Coord_frac axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; i++) {
    const clipper::Coord_orth o = axes[i].coord_orth(c);
    EXPECT_NEAR(edges[i].x, o.x(), 1e-6) << i;
    EXPECT_NEAR(edges[i].y, o.y(), 1e-6) << i;
    EXPECT_NEAR(edges[i].z, o.z(), 1e-6) << i;
  }
}

TEST_F(QelXMapTest, SurfaceLiesOnTheLevelInOrthogonalA) {
  Display* d = Make(QelMap::MARCHINGCUBES, 1.2f);
  d->update_map_triangles();
  ASSERT_GT(d->ntriangles, 0);
  ASSERT_GT(d->nvertices, 0);
  ASSERT_NE(d->indices, nullptr);
  ASSERT_NE(d->normals, nullptr);
  // One flag for each sheet. Without them a surface lacking one side of the wave would still pass
  // the checks made per vertex.
  bool low = false, high = false;
  for (int i = 0; i < d->nvertices; i++) {
    const double x = d->vertices[3 * i], y = d->vertices[3 * i + 1], z = d->vertices[3 * i + 2];
    // Straight-line interpolation over a 0.5 A step misses this wave by at most 0.5 x 0.5 / 8 x
    // 0.79 = 0.025, so 0.05 leaves room without letting a wrong level through.
    EXPECT_NEAR(Wave(x), 1.2, 0.05) << x;
    EXPECT_GE(y, 2.0 - 1e-9);
    EXPECT_LE(y, 10.0 + 1e-9);
    EXPECT_GE(z, 3.0 - 1e-9);
    EXPECT_LE(z, 11.0 + 1e-9);
    // 2 cos(2 pi x / 10) = 1.2 at x = 1.476 and 8.524.
    if (std::fabs(x - 1.476) < 0.05) low = true;
    if (std::fabs(x - 8.524) < 0.05) high = true;
    // Normals along x only, of unit length.
    EXPECT_NEAR(std::fabs(d->normals[3 * i]), 1.0, 1e-3);
  }
  EXPECT_TRUE(low);
  EXPECT_TRUE(high);
  for (int t = 0; t < 3 * d->ntriangles; t++) EXPECT_LT(d->indices[t], unsigned(d->nvertices));
  delete d;
}

TEST_F(QelXMapTest, SurfaceClippedByOneNearCorner) {
  Display* full = Make(QelMap::MARCHINGCUBES, 1.2f);
  full->update_map_triangles();
  Display* d = Make(QelMap::MARCHINGCUBES, 1.2f);
  // The point sits beside the low sheet at x = 1.476. The high sheet at 8.524 is 7 A away, far
  // outside the 1.5 A radius, so it goes entirely and fewer than half of the triangles remain.
  const std::vector<Cartesian> near = {Cartesian(1.5, 6, 7, 1)};
  d->SetClipPositions(near);
  d->SetClipRadius(1.5);
  d->update_map_triangles();
  ASSERT_GT(d->ntriangles, 0);
  EXPECT_LT(d->ntriangles, full->ntriangles / 2);
  // Clipping drops triangles and leaves the vertex count alone, so the indices need no
  // renumbering.
  EXPECT_EQ(d->nvertices, full->nvertices);
  auto corner = [&](unsigned k) {
    return Cartesian(d->vertices[3 * k], d->vertices[3 * k + 1], d->vertices[3 * k + 2], 1);
  };
  int partly = 0;
  for (int t = 0; t < d->ntriangles; t++) {
    int in = 0;
    // test_clip_pos gives 1 for a position within the radius, so the sum is the number of near
    // corners, 0 to 3.
    for (int j = 0; j < 3; j++) in += test_clip_pos(corner(d->indices[3 * t + j]), near, 1.5);
    EXPECT_GE(in, 1) << t;
    if (in < 3) partly++;
  }
  // Triangles straddling the clip sphere are kept whole.
  EXPECT_GT(partly, 0);
  // Every full triangle with a near corner is among the kept ones.
  int expected = 0;
  for (int t = 0; t < full->ntriangles; t++) {
    int in = 0;
    // Indices of the full surface are looked up in the vertices of the clipped one. This relies on
    // both objects numbering their vertices alike, as they contour the same map, level and box.
    for (int j = 0; j < 3; j++) in += test_clip_pos(corner(full->indices[3 * t + j]), near, 1.5);
    if (in > 0) expected++;
  }
  EXPECT_EQ(d->ntriangles, expected);

  // Clip positions far from the surface keep nothing.
  d->SetClipPositions({Cartesian(5, 6, 7, 1)});
  // The nearest sheet is 5 - 1.476 = 3.5 A from the box centre, so a radius of 1 reaches no
  // corner.
  d->SetClipRadius(1.0);
  d->update_map_triangles();
  EXPECT_EQ(d->ntriangles, 0);
  delete d;
  delete full;
}

// The wire keeps off the box's outer cells: 2 cos(2 pi x / 10) = 1 at x = 1.667 and 8.333.
TEST_F(QelXMapTest, WireOnTheLevelAndClipped) {
  // Level 1.0 is used instead of the 1.2 of the surface tests because 1.476 falls in the outer
  // cell from 1.0 to 1.5 A, where no wire is drawn, while 1.667 falls in the next one.
  Display* d = Make(QelMap::CHICKENWIRE, 1.0f);
  d->update_map_triangles();
  // A copy, since the clipped update below replaces line_vertices.
  const std::vector<double> all = d->line_vertices;
  ASSERT_FALSE(all.empty());
  // A segment is six doubles, x y z of its start and then of its end.
  ASSERT_EQ(all.size() % 6, 0u);
  for (std::size_t i = 0; i < all.size(); i += 3) EXPECT_NEAR(Wave(all[i]), 1.0, 0.05) << all[i];
  EXPECT_FALSE(d->GetPrimitives().empty());

  const std::vector<Cartesian> near = {Cartesian(1.7, 6, 7, 1)};
  d->SetClipPositions(near);
  d->SetClipRadius(1.5);
  d->update_map_triangles();
  ASSERT_FALSE(d->line_vertices.empty());
  EXPECT_LT(d->line_vertices.size(), all.size() / 2);
  // Stepping by six tests the start of each segment; its end may lie outside the radius.
  for (std::size_t i = 0; i < d->line_vertices.size(); i += 6)
    EXPECT_EQ(test_clip_pos(Cartesian(d->line_vertices[i], d->line_vertices[i + 1],
                                      d->line_vertices[i + 2], 1),
                            near, 1.5),
              1);
  delete d;
}

TEST_F(QelXMapTest, PlaneContoursAtPlusThenMinusTheLevel) {
  // The level values each side should carry; none when the level is below the step.
  struct Case {
    // A level of 1.2 puts the zero line in the max array and -1.2 in the min array, and -1.2 swaps
    // the two. The size of the level counts against the 0.8 step, not its sign: -1.2 is contoured
    // and 0.5 is not.
    float level;
    std::vector<double> max_levels, min_levels;
  } const cases[] = {{1.2f, {0.0}, {-1.2}}, {-1.2f, {-1.2}, {0.0}}, {0.5f, {}, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Display* d = Make(QelMap::CONTOURS, c.level);
    // Contours are never clipped.
    d->SetClipPositions({Cartesian(100, 100, 100, 1)});
    d->update_map_triangles();
    // An empty list of levels demands an empty array. Otherwise there must be lines, and both ends
    // of each are held to the single listed level.
    auto check = [&](const std::vector<double>& v, const std::vector<double>& levels) {
      if (levels.empty()) {
        EXPECT_TRUE(v.empty());
        return;
      }
      ASSERT_FALSE(v.empty());
      for (std::size_t i = 0; i < v.size(); i += 3) {
        EXPECT_NEAR(Wave(v[i]), levels[0], 0.05) << v[i];
        // The box holds z 3 .. 11 A (17 points): the plane passes through point 8.5, z = 7.25.
        EXPECT_NEAR(v[i + 2], 7.25, 1e-5);
      }
    };
    check(d->line_vertices_max, c.max_levels);
    check(d->line_vertices_min, c.min_levels);
    delete d;
  }
}

TEST_F(QelXMapTest, MaskBandsAcrossPlusMinusTheLevel) {
  struct Case {
    // The range from -level to +level is cut into bands by the 0.8 step: 2.4 / 0.8 gives three
    // bands for 1.2. For 0.5 the width of 1.0 has room for one step, so one band spans it all, and
    // level 0 still leaves one band, with nothing in it.
    float level;
    std::vector<double> edges;  // band k holds values in (edges[k], edges[k + 1]]
  } const cases[] = {{1.2f, {-1.2, -0.4, 0.4, 1.2}}, {0.5f, {-0.5, 0.5}}, {0.0f, {0.0, 0.0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Display* d = Make(QelMap::MASK, c.level);
    d->update_map_triangles();
    ASSERT_EQ(d->mask_vertices.size(), c.edges.size() - 1);
    for (std::size_t k = 0; k < d->mask_vertices.size(); k++) {
      const std::vector<double>& band = d->mask_vertices[k];
      EXPECT_EQ(band.empty(), c.edges[k] == c.edges[k + 1]) << k;
      // Twelve doubles make one shape of the mask. Its first point stands for the whole, with x at
      // q and z at q + 2.
      for (std::size_t q = 0; q < band.size(); q += 12) {
        EXPECT_GT(Wave(band[q]), c.edges[k] - 0.05) << k;
        EXPECT_LE(Wave(band[q]), c.edges[k + 1] + 0.05) << k;
        EXPECT_NEAR(band[q + 2], 7.25, 1e-5);
      }
    }
    delete d;
  }
}

// The shapes in the display object's primitives.
std::size_t Shapes(const Display& d) {
  std::size_t n = 0;
  // A primitive can be a collection of many shapes, so the length of the list would not give their
  // number.
  for (const Primitive* p : d.GetPrimitives()) n += p->GetNumberOfSimplePrimitives();
  return n;
}

TEST_F(QelXMapTest, EachPlotTypeRebuildsThePrimitives) {
  struct Case {
    int type;
    float level;
  } const cases[] = {{QelMap::MARCHINGCUBES, 1.2f},
                     {QelMap::CHICKENWIRE, 1.0f},
                     {QelMap::CONTOURS, 1.2f},
                     {QelMap::MASK, 1.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Display* d = Make(c.type, c.level);
    d->set_transparent(1);  // surfaces are built as transparent triangles only
    d->update_map_triangles();
    // The expected count comes from the result arrays of the type under test. The band loop runs
    // for each type and adds nothing where the mask is empty.
    std::size_t expected = 0;
    if (c.type == QelMap::MARCHINGCUBES) expected = d->ntriangles;
    if (c.type == QelMap::CHICKENWIRE) expected = d->line_vertices.size() / 6;
    if (c.type == QelMap::CONTOURS) expected = (d->line_vertices_max.size() + d->line_vertices_min.size()) / 6;
    for (const std::vector<double>& band : d->mask_vertices) expected += band.size() / 12;
    // Guards the comparison below, which would also pass with nothing contoured and nothing built.
    EXPECT_GT(expected, 0u);
    EXPECT_EQ(Shapes(*d), expected);
    // With nothing to show the earlier shapes go.
    d->SetRadius(0.0);
    // A radius of zero leaves no box to contour, and the update still has to clear the shapes
    // built before.
    d->update_map_triangles();
    EXPECT_EQ(Shapes(*d), 0u);
    delete d;
  }
}

TEST_F(QelXMapTest, RadiusZeroGivesNothingForEveryPlotType) {
  for (int type : {QelMap::MARCHINGCUBES, QelMap::CHICKENWIRE, QelMap::CONTOURS, QelMap::MASK}) {
    SCOPED_TRACE(type);
    Display* d = Make(type, 1.2f);
    d->SetRadius(0.0);
    d->update_map_triangles();
    EXPECT_EQ(d->ntriangles, 0);
    EXPECT_EQ(d->nvertices, 0);
    EXPECT_TRUE(d->line_vertices.empty());
    EXPECT_TRUE(d->line_vertices_max.empty());
    EXPECT_TRUE(d->line_vertices_min.empty());
    // The list may keep its bands; what matters is that none of them holds a shape.
    for (const std::vector<double>& band : d->mask_vertices) EXPECT_TRUE(band.empty());
    delete d;
  }
}

TEST_F(QelXMapTest, OtherPlotTypesLeaveTheResultsAlone) {
  Display* d = Make(QelMap::CHICKENWIRE, 1.0f);
  d->update_map_triangles();
  const std::vector<double> wire = d->line_vertices;
  const std::size_t primitives = d->GetPrimitives().size();
  ASSERT_FALSE(wire.empty());
  // 7 acts as a type that the update does not handle. The wire is contoured first so that there is
  // something to lose: the coordinates must stay identical, while for the primitives just the
  // count is compared.
  d->SetPlotType(7);
  d->update_map_triangles();
  EXPECT_EQ(d->line_vertices, wire);
  EXPECT_EQ(d->GetPrimitives().size(), primitives);
  delete d;
}

TEST_F(QelXMapTest, QelMapsOwnRecontouringReachesTheBox) {
  Display* d = Make(QelMap::CHICKENWIRE, 0.0f);
  // A level raised by one, contoured on the map's box.
  d->ZoomIn();
  EXPECT_FLOAT_EQ(d->GetContourLevel(), 1.0f);
  ASSERT_FALSE(d->line_vertices.empty());
  for (std::size_t i = 0; i < d->line_vertices.size(); i += 3)
    EXPECT_NEAR(Wave(d->line_vertices[i]), 1.0, 0.05);

  // The new level is pending and the wire still lies at 1.0. Had the zero shift contoured again,
  // the points would be at x = 2.5 and 7.5, where the wave is 0, and the check would fail.
  d->SetContourLevel(0.0f);
  d->move_origin(0.0, 0.0, 0.0);  // no shift: no re-contouring
  for (std::size_t i = 0; i < d->line_vertices.size(); i += 3)
    EXPECT_NEAR(Wave(d->line_vertices[i]), 1.0, 0.05);

  // Moved 20 A along z: the wave is the same there, the box is not.
  d->move_origin(0.0, 0.0, 20.0);
  // This move contours with the level 0 set earlier. The centre goes from z = 7 to 27, so the box
  // covers 23 to 31 A, beyond the 14 A cell, and its values come from the repeats of the map.
  ASSERT_FALSE(d->line_vertices.empty());
  bool x_low = false, x_high = false;
  for (std::size_t i = 0; i < d->line_vertices.size(); i += 3) {
    EXPECT_NEAR(Wave(d->line_vertices[i]), 0.0, 0.05);
    EXPECT_GE(d->line_vertices[i + 2], 23.0 - 1e-9);
    EXPECT_LE(d->line_vertices[i + 2], 31.0 + 1e-9);
    if (std::fabs(d->line_vertices[i] - 2.5) < 0.05) x_low = true;
    if (std::fabs(d->line_vertices[i] - 7.5) < 0.05) x_high = true;
  }
  // Both zero crossings are needed, as a wire on one side alone would meet the level and z checks.
  EXPECT_TRUE(x_low && x_high);
  delete d;
}

}  // namespace
