// Plane contours: sections of the grid box, the plane grid, levels, bands and the way back to
// world coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/capture.h"
#include "tests/maps/gridlite_support.h"

namespace {

using gridlitetest::Engine;
using gridlitetest::Grid;

// A grid of (cells + 1)^3 points, spacing 1, with value f(x, y, z) of the local coordinates.
struct Box {
  Grid grid;
  Field field;
  Box(unsigned cx, unsigned cy, unsigned cz, std::function<float(double, double, double)> f,
      Cartesian origin = Cartesian(0, 0, 0, 1))
      : grid(cx + 1, cy + 1, cz + 1, 0.0f) {
    for (unsigned z = 0; z <= cz; ++z)
      for (unsigned y = 0; y <= cy; ++y)
        for (unsigned x = 0; x <= cx; ++x) grid.at(x, y, z) = f(x, y, z);
    field.values = grid.v.data();
    field.nx = cx + 1;
    field.ny = cy + 1;
    field.nz = cz + 1;
    field.dx = field.dy = field.dz = 1.0f;
    field.origin = origin;
  }
};

std::vector<std::array<double, 3>> Points(std::vector<double> const& v) {
  return gridlitetest::Triples(v.data(), v.size());
}

TEST(GridliteContours, FlatPlaneKeepsPlaneGridPositions) {
  // Values are the world x; the plane z = 20 lies 15 above the grid's first point.
  Box b(20, 20, 20, [](double x, double, double) { return float(x + 3); }, Cartesian(3, 4, 5, 1));
  Engine iso;
  iso.GenerateContours(b.field, 8.5f, 9.0f, 0.5, Plane(0, 0, 1, -20));
  EXPECT_EQ(iso.m_cellsX, 19u);  // N1 = N2 = 20
  EXPECT_EQ(iso.m_cellsY, 19u);
  EXPECT_EQ(iso.m_cellsZ, 1u);
  EXPECT_EQ(iso.m_level, 8.5f);
  auto points = Points(iso.GetChickenVertices());
  ASSERT_GT(points.size(), 20u);
  std::set<double> ys;
  for (auto const& p : points) {
    EXPECT_NEAR(p[0], 8.5, 1e-5);
    EXPECT_EQ(p[2], 20.0);
    ys.insert(p[1]);
  }
  // Contour lines start only inside the outer ring of plane-grid cells, and the last row is
  // never sampled: y runs from 4 + 1 to 4 + 18 at most.
  EXPECT_GE(*ys.begin(), 5.0);
  EXPECT_LE(*ys.rbegin(), 4.0 + 18.0);
}

// Every point of the plane contours of a tilted plane through the middle of a cube of cells
// lands where the plane-grid point it was traced at lies in the world.
TEST(GridliteContours, AxisPlanesMapPlaneGridPointsToTheirWorldPositions) {
  struct Case {
    char const* what;
    Plane plane;
    int fixedAxis;
  };
  Case const cases[] = {{"x = 10", Plane(1, 0, 0, -11), 0},
                        {"x = 10, negated", Plane(-1, 0, 0, 11), 0},
                        {"y = 10", Plane(0, 1, 0, -12), 1},
                        {"y = 10, negated", Plane(0, -1, 0, 12), 1}};
  Cartesian const origin(1, 2, 3, 1);
  // A linear field: its plane contours are straight lines in the world, value = level.
  auto f = [](double x, double y, double z) { return float(0.3 * x + 0.5 * y + 0.25 * z); };
  std::vector<double> firstOf[2];
  for (Case const& c : cases) {
    std::vector<double>& first = firstOf[c.fixedAxis];
    Box b(20, 20, 20, f, origin);
    Engine iso;
    iso.GenerateContours(b.field, 6.1f, 7.1f, 0.5, c.plane);
    EXPECT_EQ(iso.m_cellsX, 19u) << c.what;
    EXPECT_EQ(iso.m_cellsY, 19u) << c.what;
    std::vector<double> const lines = iso.GetChickenVertices();
    ASSERT_GT(lines.size(), 60u) << c.what;
    for (auto const& p : Points(lines)) {
      double const fixed = c.fixedAxis == 0 ? 11 : 12;
      EXPECT_NEAR(p[c.fixedAxis], fixed, 1e-9) << c.what;
      double const value = f(p[0] - 1, p[1] - 2, p[2] - 3);
      EXPECT_TRUE(std::fabs(value - 6.1) < 1e-4 || std::fabs(value - 6.6) < 1e-4) << c.what << " " << value;
    }
    if (first.empty()) {
      first = lines;
    } else {
      ASSERT_EQ(lines.size(), first.size()) << c.what;
      for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_NEAR(lines[i], first[i], 1e-9) << c.what;
    }
  }
}

TEST(GridliteContours, DiagonalPlaneOrdersTheSectionAndSamplesAlongIt) {
  // x + y = 18: the section is taken as ((0,18,20), (18,0,20), (18,0,0), (0,18,0)), so i runs
  // down z from the top face and j along the diagonal from (0, 18) to (18, 0).
  Box byZ(20, 20, 20, [](double, double, double z) { return float(z); });
  Engine iso;
  iso.GenerateContours(byZ.field, 100.0f, 101.0f, 1.0, Plane(1, 1, 0, -18));
  ASSERT_EQ(iso.m_cellsX, 24u);  // N1 = 25 along W = 25.456
  ASSERT_EQ(iso.m_cellsY, 19u);  // N2 = 20 along H = 20
  float const* g = iso.m_pGrid;
  // Column i = 0 lies on the top face, where the cells above are missing: skipped, NaN.
  for (int j = 0; j < 20; ++j) EXPECT_TRUE(std::isnan(g[j * 25])) << j;
  for (int i = 1; i < 25; ++i) EXPECT_NEAR(g[i], 20.0 - 0.8 * i, 1e-4) << i;

  Box byX(20, 20, 20, [](double x, double, double) { return float(x); });
  iso.GenerateContours(byX.field, 100.0f, 101.0f, 1.0, Plane(1, 1, 0, -18));
  g = iso.m_pGrid;
  for (int j = 0; j < 20; ++j) EXPECT_NEAR(g[j * 25 + 3], 0.9 * j, 1e-4) << j;
}

// The band quadrilaterals of one cell, chosen by its value, carried to world coordinates.
std::vector<std::array<double, 3>> BandCorners(Engine& iso, Box const& b, unsigned const cells[3],
                                               float min, float max, Plane const& plane) {
  iso.m_maskVertices.assign(1, {});
  iso.GenerateContours(b.grid.data(), min, max, -999999, cells[0], cells[1], cells[2], 1, 1, 1, 0, 0, 0,
                       plane);
  return Points(iso.m_maskVertices.back());
}

void ExpectCorners(std::vector<std::array<double, 3>> const& got, std::vector<std::array<double, 3>> const& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k)
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[k][a], want[k][a], 1e-9) << "corner " << k << " axis " << a;
}

// On a section whose sides are not the grid's x and y extents, the offsets from the centre are
// scaled by the box extents over the section's and by the sample counts over the cell counts,
// each count taken from the other axis: x + (cellsX / W) (N2 / cellsY), y + (cellsY / H)
// (N1 / cellsX).
TEST(GridliteContours, NonSquareSectionsScaleByTheOtherAxisCounts) {
  // x = 5 on 10 x 20 x 30 cells: the section is 20 (W, along y) by 30 (H, along z), N1 = 20,
  // N2 = 30, centred at (5, 10, 15); plane-grid x runs along the world z, plane-grid y along the
  // world y. Sample (i, j) lies at (5, 2j/3, 1.5i), where 100z + y is 150i + 2j/3: the band
  // (603.9, 604.1] holds the one cell (4, 6).
  unsigned const cells[3] = {10, 20, 30};
  Box b(cells[0], cells[1], cells[2], [](double, double y, double z) { return float(100 * z + y); });
  Engine iso;
  auto const corners = BandCorners(iso, b, cells, 603.9f, 604.1f, Plane(1, 0, 0, -5));
  EXPECT_EQ(iso.m_cellsX, 19u);
  EXPECT_EQ(iso.m_cellsY, 29u);
  // z = 15 + (x - 10)(10/20)(30/20) = 15 + 0.75 (x - 10); y = 10 + (y - 15)(20/30)(20/10).
  ExpectCorners(corners, {{5, -2, 10.5}, {5, -2.0 / 3, 10.5}, {5, -2.0 / 3, 11.25}, {5, -2, 11.25}});
}

// A frame whose first axis the tilt turns onto the world's y (and its second onto x) is turned
// about z by acos(ru . y) - 90 degrees after the tilt.
TEST(GridliteContours, TurnedFramesMapThePlaneGridAlongTheirAxes) {
  // x + z = 10 on 20^3 cells: crossings (10,0,0), (10,20,0), (0,0,10), (0,20,10), crossed in
  // list order, so P0..P3 = (0,20,10), (10,20,0), (10,0,0), (0,0,10); u = (0,-1,0),
  // c = (1,0,-1)/sqrt2, W = 10 sqrt2 (N1 = 14), H = 20 (N2 = 20), centre (5, 10, 5). The tilt
  // by 45 degrees about -y takes u to -y and c to x: turned by 180 - 90 = 90 degrees, so the
  // plane grid's x runs along u and its y along c. Sample (i, j) lies at
  // (j/2, 20 - 10i/7, 10 - j/2), where 100y + x is 2000 - 1000i/7 + j/2: the band
  // (1573.2, 1573.7] holds the one cell (3, 4).
  unsigned const cells[3] = {20, 20, 20};
  Box b(cells[0], cells[1], cells[2], [](double x, double y, double) { return float(100 * y + x); });
  Engine iso;
  auto const corners = BandCorners(iso, b, cells, 1573.2f, 1573.7f, Plane(1, 0, 1, -10));
  EXPECT_EQ(iso.m_cellsX, 13u);
  EXPECT_EQ(iso.m_cellsY, 19u);
  // Offsets X' = (x - 5 sqrt2)(20 / 10 sqrt2) = sqrt2 x - 10 and Y' = 0.7 (y - 10); the world
  // point is the centre + X' u + Y' c = (5 + Y'/sqrt2, 10 - X', 5 - Y'/sqrt2).
  double const r = std::sqrt(0.5), s2 = std::sqrt(2.0);
  ExpectCorners(corners, {{5 - 4.2 * r, 20 - 3 * s2, 5 + 4.2 * r},
                          {5 - 3.5 * r, 20 - 3 * s2, 5 + 3.5 * r},
                          {5 - 3.5 * r, 20 - 4 * s2, 5 + 3.5 * r},
                          {5 - 4.2 * r, 20 - 4 * s2, 5 + 4.2 * r}});
}

// Ties in the choice of the section's corners: a duplicate as far out as the point it
// duplicates leaves that point in place, and of the closest pair the later point goes.
TEST(GridliteContours, TiesKeepTheEarlierCorner) {
  unsigned const cells[3] = {20, 20, 20};
  Engine iso;
  {
    // 2x - y - z = 1: crossings (0.5,0,0), (10.5,20,0), (10.5,0,20), (20,20,19) and, last,
    // (20,19,20), a duplicate of (20,20,19) at the same distance. Kept: the section
    // (20,20,19), (10.5,20,0), (0.5,0,0), (10.5,0,20), whose sides P0P1 = sqrt 451.25 and
    // P3P0 = sqrt 491.25 give N1 = 21 and N2 = 22 (replaced, the two would change places).
    Box b(cells[0], cells[1], cells[2], [](double x, double, double) { return float(x); });
    qeltest::Capture([&] { iso.GenerateContours(b.field, 0.5f, 1.5f, 1.0, Plane(2, -1, -1, -1)); });
    EXPECT_EQ(iso.m_cellsX, 20u);
    EXPECT_EQ(iso.m_cellsY, 21u);
  }
  {
    // x + y + z = 30: a hexagon, (10,20,0), (10,0,20), (0,20,10), (20,0,10), (0,10,20),
    // (20,10,0), whose six sides all have the cosine 0.8 seen from the first point. The first
    // pair at 0.8, (10,20,0) and (0,20,10), loses (0,20,10); then (10,20,0) and (20,10,0) lose
    // (20,10,0). The section is (0,10,20), (10,0,20), (20,0,10), (10,20,0), with N1 = N2 = 14;
    // 14 samples of x + 2y + 4z (100, 90, 60, 50 at the corners) run from 100 at sample (0, 0)
    // down by 50/14 per i along P0P3.
    Box b(cells[0], cells[1], cells[2], [](double x, double y, double z) { return float(x + 2 * y + 4 * z); });
    iso.GenerateContours(b.field, 0.5f, 1.5f, 1.0, Plane(1, 1, 1, -30));
    ASSERT_EQ(iso.m_cellsX, 13u);
    ASSERT_EQ(iso.m_cellsY, 13u);
    EXPECT_NEAR(iso.m_pGrid[1], 100 - 50.0 / 14, 1e-3);
    // Sample (7, 7): (95 + 80) / 2 - (50 + 30) / 4 = 75, at (10, 7.5, 12.5).
    EXPECT_NEAR(iso.m_pGrid[7 * 14 + 7], 75, 1e-3);
  }
}

TEST(GridliteContours, SectionsThatEndTheOperation) {
  struct Case {
    char const* what;
    unsigned cells[3];
    Plane plane;
    std::string ending;
  };
  Case const cases[] = {
      {"thin section", {20, 20, 2}, Plane(1, 1, 0, -1), "New grid too small: 2\n"},
      {"three points after duplicates", {30, 20, 10}, Plane(1, 0, 0, -15),
       "Doesn't intersect four lines, returning\n"},
      {"far corner only", {20, 20, 20}, Plane(1, 1, 1, -60), "Doesn't intersect four lines, returning\n"},
      {"plane missing the box", {20, 20, 20}, Plane(1, 0, 0, 5), "Doesn't intersect four lines, returning\n"},
  };
  for (Case const& c : cases) {
    Box b(c.cells[0], c.cells[1], c.cells[2], [](double x, double, double) { return float(x); });
    Engine iso;
    iso.m_lineVertices = {1, 2, 3, 4, 5, 6};
    qeltest::Captured out = qeltest::Capture([&] { iso.GenerateContours(b.field, 0.5f, 10.5f, 1.0, c.plane); });
    EXPECT_EQ(out.out, c.ending) << c.what;
    EXPECT_TRUE(iso.GetChickenVertices().empty()) << c.what;
    EXPECT_EQ(iso.m_pGrid, nullptr) << c.what;
  }
}

TEST(GridliteContours, ZeroDirectionsAreNoticedAndNeverDuplicates) {
  Box b(20, 20, 20, [](double x, double, double) { return float(x); });
  Engine iso;
  // Through the first point only: edges 1, 5 and 9 each give (0, 0, 0), all three retained.
  qeltest::Captured corner = qeltest::Capture([&] { iso.GenerateContours(b.field, 0.5f, 1.5f, 1.0, Plane(1, 1, 1, 0)); });
  std::string const notice = "zero length vector in Cartesian::normalize";
  std::size_t count = 0;
  for (std::size_t at = corner.out.find(notice); at != std::string::npos; at = corner.out.find(notice, at + 1)) ++count;
  EXPECT_EQ(count, 3u);
  std::string const ending = "Doesn't intersect four lines, returning\n";
  ASSERT_GE(corner.out.size(), ending.size());
  EXPECT_EQ(corner.out.substr(corner.out.size() - ending.size()), ending);

  // Through the first point and across the box: the notices leave std::cout fixed, the size
  // message still reads "2".
  qeltest::Captured diagonal = qeltest::Capture([&] { iso.GenerateContours(b.field, 0.5f, 1.5f, 1.0, Plane(1, -1, 0, 0)); });
  std::cout << std::defaultfloat;
  EXPECT_NE(diagonal.out.find(notice), std::string::npos);
  std::string const small = "New grid too small: 2\n";
  ASSERT_GE(diagonal.out.size(), small.size());
  EXPECT_EQ(diagonal.out.substr(diagonal.out.size() - small.size()), small);
}

TEST(GridliteContours, PlanesOnAFaceOfTheBox) {
  Box b(20, 20, 20, [](double x, double, double) { return float(x); });
  Engine iso;
  iso.GenerateContours(b.field, 5.5f, 6.5f, 1.0, Plane(0, 0, 1, 0));
  EXPECT_EQ(iso.m_cellsX, 19u);
  EXPECT_FALSE(iso.GetChickenVertices().empty());
  for (auto const& p : Points(iso.GetChickenVertices())) EXPECT_EQ(p[2], 0.0);
  // On the far face every sample lacks its upper corners: the plane grid is all NaN.
  iso.GenerateContours(b.field, 5.5f, 6.5f, 1.0, Plane(0, 0, 1, -20));
  EXPECT_EQ(iso.m_cellsX, 19u);
  EXPECT_TRUE(iso.GetChickenVertices().empty());
  for (int i = 0; i < 400; ++i) EXPECT_TRUE(std::isnan(iso.m_pGrid[i])) << i;
}

std::set<double> Xs(std::vector<double> const& lines) {
  std::set<double> xs;
  for (auto const& p : Points(lines)) xs.insert(std::round(p[0] * 1e4) / 1e4);
  return xs;
}

TEST(GridliteContours, LevelsAreEvenlySpacedBelowTheMaximum) {
  Box b(20, 20, 20, [](double x, double, double) { return float(x - 5.5); });
  Plane const plane(0, 0, 1, -15);
  Engine iso;
  iso.GenerateContours(b.grid.data(), 0.0f, 3.0f, 3, 20, 20, 20, 1, 1, 1, 0, 0, 0, plane);
  EXPECT_EQ(Xs(iso.GetChickenVertices()), (std::set<double>{5.5, 6.5, 7.5}));
  EXPECT_EQ(iso.m_level, 2.0f);

  // (max - min) / step = 2.9999: two levels, (max - min) / 2 apart.
  iso.GenerateContours(b.field, 0.0f, 2.9999f, 1.0, plane);
  EXPECT_EQ(Xs(iso.GetChickenVertices()).size(), 2u);
  EXPECT_EQ(iso.m_level, float(2.9999f / 2.0));

  struct NoLevel {
    char const* what;
    std::function<void(Engine&)> call;
  };
  NoLevel const none[] = {
      {"n = 0", [&](Engine& e) { e.GenerateContours(b.grid.data(), 0.5f, 3.0f, 0, 20, 20, 20, 1, 1, 1, 0, 0, 0, plane); }},
      {"n < 0", [&](Engine& e) { e.GenerateContours(b.grid.data(), 0.5f, 3.0f, -2, 20, 20, 20, 1, 1, 1, 0, 0, 0, plane); }},
      {"zero step", [&](Engine& e) { e.GenerateContours(b.field, 0.5f, 3.0f, 0.0, plane); }},
      {"huge quotient", [&](Engine& e) { e.GenerateContours(b.field, 0.5f, 3.0f, 1e-300, plane); }},
  };
  for (NoLevel const& c : none) {
    Engine e;
    c.call(e);
    EXPECT_TRUE(e.GetChickenVertices().empty()) << c.what;
    EXPECT_EQ(e.m_level, 0.5f) << c.what;
    EXPECT_EQ(e.m_cellsX, 19u) << c.what;
  }
}

// The lines of one level on the plane z = 15 of a 20^3 grid of field f.
std::vector<double> LinesOnZ15(std::function<float(double, double, double)> const& f, float level) {
  Box b(20, 20, 20, f);
  Engine iso;
  iso.GenerateContours(b.grid.data(), level, level + 1, 1, 20, 20, 20, 1, 1, 1, 0, 0, 0, Plane(0, 0, 1, -15));
  return iso.GetChickenVertices();
}

// A point at the level marks neither of its own edges, but the edge reaching it from a
// neighbour on either side of the level is marked, rising or falling, along rows and columns.
TEST(GridliteContours, PointsAtTheLevelAreReachedFromTheirNeighbours) {
  struct Case {
    char const* what;
    std::function<float(double, double, double)> f;
    float level;
    int axis;  // the contour is the line where this coordinate is 6
  };
  Case const cases[] = {
      {"rising in x", [](double x, double, double) { return float(x); }, 6.0f, 0},
      {"falling in x", [](double x, double, double) { return float(20 - x); }, 14.0f, 0},
      {"rising in y", [](double, double y, double) { return float(y); }, 6.0f, 1},
      {"falling in y", [](double, double y, double) { return float(20 - y); }, 14.0f, 1},
  };
  for (Case const& c : cases) {
    std::vector<double> const lines = LinesOnZ15(c.f, c.level);
    ASSERT_GE(lines.size(), 6u * 10) << c.what;
    for (auto const& p : Points(lines)) {
      EXPECT_EQ(p[c.axis], 6.0) << c.what;
      EXPECT_EQ(p[2], 15.0) << c.what;
    }
  }
}

// Which edge a point at the level lends its crossing to shows at the outer ring, where no line
// starts. On the z = 15 plane of 20^3 cells (plane grid 20 x 20, lines start from edges of
// columns and rows 1 to 17), a point of column (or row) 1 at the level marks only the edge from
// column 0, so nothing is traced; one of column 18 marks the edge from column 17, which starts
// the line through column 18, rows 1 to 18.
TEST(GridliteContours, PointsAtTheLevelNextToTheOuterRing) {
  struct Case {
    char const* what;
    std::function<float(double, double, double)> f;
    float level;
    int axis;
    bool traced;
  };
  Case const cases[] = {
      {"rising in x, column 1", [](double x, double, double) { return float(x); }, 1.0f, 0, false},
      {"rising in x, column 18", [](double x, double, double) { return float(x); }, 18.0f, 0, true},
      {"falling in x, column 1", [](double x, double, double) { return float(20 - x); }, 19.0f, 0, false},
      {"falling in x, column 18", [](double x, double, double) { return float(20 - x); }, 2.0f, 0, true},
      {"rising in y, row 1", [](double, double y, double) { return float(y); }, 1.0f, 1, false},
      {"rising in y, row 18", [](double, double y, double) { return float(y); }, 18.0f, 1, true},
      {"falling in y, row 1", [](double, double y, double) { return float(20 - y); }, 19.0f, 1, false},
      {"falling in y, row 18", [](double, double y, double) { return float(20 - y); }, 2.0f, 1, true},
  };
  for (Case const& c : cases) {
    std::vector<double> const lines = LinesOnZ15(c.f, c.level);
    if (!c.traced) {
      EXPECT_TRUE(lines.empty()) << c.what;
      continue;
    }
    ASSERT_FALSE(lines.empty()) << c.what;
    int const along = 1 - c.axis;
    double low = 1e9, high = -1e9;
    for (auto const& p : Points(lines)) {
      EXPECT_EQ(p[c.axis], 18.0) << c.what;
      EXPECT_EQ(p[2], 15.0) << c.what;
      low = std::min(low, p[along]);
      high = std::max(high, p[along]);
    }
    EXPECT_EQ(low, 1.0) << c.what;
    EXPECT_EQ(high, 18.0) << c.what;
  }
}

TEST(GridliteContours, SegmentsNextToALineStartComeTwice) {
  Box b(20, 20, 20, [](double x, double, double) { return float(x); });
  Engine iso;
  iso.GenerateContours(b.field, 5.5f, 6.0f, 0.5, Plane(0, 0, 1, -15));
  auto lines = iso.GetChickenVertices();
  std::multiset<std::array<double, 6>> segments;
  for (std::size_t i = 0; i + 5 < lines.size(); i += 6)
    segments.insert({lines[i], lines[i + 1], lines[i + 2], lines[i + 3], lines[i + 4], lines[i + 5]});
  bool swappedTwin = false;
  for (auto const& s : segments)
    swappedTwin |= segments.count({s[3], s[4], s[5], s[0], s[1], s[2]}) > 0 && (s[0] != s[3] || s[1] != s[4]);
  EXPECT_TRUE(swappedTwin);
}

TEST(GridliteContours, BandsFillTheirOwnListsOnce) {
  Box b(20, 20, 20, [](double x, double, double) { return float(x); });
  Plane const plane(0, 0, 1, -15);
  Engine iso;
  // Without a list one is made.
  iso.GenerateContours(b.grid.data(), 3.0f, 5.0f, -999999, 20, 20, 20, 1, 1, 1, 0, 0, 0, plane);
  ASSERT_EQ(iso.m_maskVertices.size(), 1u);
  EXPECT_TRUE(iso.GetChickenVertices().empty());
  std::vector<double> const& first = iso.m_maskVertices[0];
  ASSERT_EQ(first.size(), 2u * 19u * 12u);  // cells whose first value is 4 or 5, 19 rows
  std::set<double> x0;
  for (std::size_t q = 0; q < first.size(); q += 12) {
    x0.insert(first[q]);
    EXPECT_EQ(first[q + 3], first[q]);
    EXPECT_EQ(first[q + 4], first[q + 1] + 1);
    EXPECT_EQ(first[q + 6], first[q] + 1);
    EXPECT_EQ(first[q + 10], first[q + 1]);
    for (int k = 2; k < 12; k += 3) EXPECT_EQ(first[q + k], 15.0);
  }
  EXPECT_EQ(x0, (std::set<double>{4, 5}));
  std::vector<double> const kept = first;

  iso.m_maskVertices.emplace_back();
  iso.GenerateContours(b.grid.data(), 7.0f, 8.0f, -999999, 20, 20, 20, 1, 1, 1, 0, 0, 0, plane);
  ASSERT_EQ(iso.m_maskVertices.size(), 2u);
  EXPECT_EQ(iso.m_maskVertices[0], kept);
  std::set<double> x1;
  for (std::size_t q = 0; q < iso.m_maskVertices[1].size(); q += 12) {
    x1.insert(iso.m_maskVertices[1][q]);
    EXPECT_EQ(iso.m_maskVertices[1][q + 2], 15.0);
  }
  EXPECT_EQ(x1, (std::set<double>{8}));
  EXPECT_EQ(iso.GetMaskVertices(), iso.m_maskVertices);

  // On a field, a quotient of -999999 selects the bands too.
  iso.m_maskVertices.emplace_back();
  iso.GenerateContours(b.field, 0.0f, 999999.0f, -1.0, plane);
  ASSERT_EQ(iso.m_maskVertices.size(), 3u);
  EXPECT_EQ(iso.m_maskVertices[2].size(), 18u * 19u * 12u);  // first values 1 to 18
}

TEST(GridliteContours, ThePlaneGridStaysUntilTheNextCall) {
  Box b(20, 20, 20, [](double x, double, double) { return float(x); });
  Engine iso;
  iso.GenerateContours(b.field, 5.5f, 6.5f, 1.0, Plane(0, 0, 1, -15));
  float const* before = iso.m_pGrid;
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before[7], 7.0f);
  iso.GenerateContours(b.field, 5.5f, 6.5f, 1.0, Plane(1, 1, 0, -18));
  // The engine's grid is the new plane grid (the old one may be gone).
  float sum = 0;
  for (int i = 1; i < 25 * 20; ++i)
    if (!std::isnan(iso.m_pGrid[i])) sum += iso.m_pGrid[i];
  EXPECT_GT(sum, 0.0f);
  // A failing call leaves it alone.
  float const* kept = iso.m_pGrid;
  qeltest::Capture([&] { iso.GenerateContours(b.field, 5.5f, 6.5f, 1.0, Plane(1, 0, 0, 5)); });
  EXPECT_EQ(iso.m_pGrid, kept);
  EXPECT_EQ(iso.m_cellsX, 24u);
}

TEST(GridliteContours, EmptyFieldHasNoSection) {
  Field empty;
  Engine iso;
  iso.m_lineVertices = {1, 2, 3};
  qeltest::Captured out = qeltest::Capture([&] { iso.GenerateContours(empty, 0.0f, 1.0f, 0.5, Plane(0, 0, 1, 0)); });
  EXPECT_TRUE(iso.GetChickenVertices().empty());
  EXPECT_EQ(out.out, "");
}

}  // namespace
