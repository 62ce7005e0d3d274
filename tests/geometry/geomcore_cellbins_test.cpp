// The cell grid of points: its bins, their order, coarsening, the cells about a coordinate and
// the edges of its range.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/cellbins.h"

namespace {

using Member = CellBins::Member;
double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();

std::vector<Member> Numbered(std::vector<std::vector<double>> const& xyz) {
  std::vector<Member> out;
  for (std::size_t i = 0; i < xyz.size(); ++i) out.push_back({xyz[i][0], xyz[i][1], xyz[i][2], int(i)});
  return out;
}

// Per case: the points, the size asked for, then the cell, origin and counts the bins take, and
// the points' indices in member order (cell by cell, x slowest, z fastest; a cell in list order).
TEST(CellBins, BinsTheirOrderAndCoarsening) {
  struct Case {
    char const* what;
    std::vector<std::vector<double>> points;
    double size;
    double cell;
    double origin[3];
    int dims[3];
    std::vector<int> order;
  };
  Case const cases[] = {
      {"one point", {{1.5, -2.0, 3.0}}, 2.0, 2.0, {1.5, -2.0, 3.0}, {1, 1, 1}, {0}},
      {"z runs fastest",
       {{0, 0, 2.5}, {0, 2.5, 0}, {2.5, 0, 0}, {0, 0, 0}},
       2.0,
       2.0,
       {0, 0, 0},
       {2, 2, 2},
       {3, 0, 1, 2}},
      {"a cell keeps list order", {{0.5, 0, 0}, {0.1, 0, 0}, {1.9, 0, 0}, {0.3, 0, 0}}, 2.0, 2.0, {0.1, 0, 0}, {1, 1, 1},
       {0, 1, 2, 3}},
      // The far point lies exactly on the last cell's lower edge.
      {"edges of cells", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {1.999, 0, 0}}, 2.0, 2.0, {0, 0, 0}, {3, 1, 1}, {0, 3, 1, 2}},
      // 1001 cells for 2 points: doubled to 16 (63 cells, within 8 n + 64).
      {"thin spread coarsens", {{0, 0, 0}, {1000, 0, 0}}, 1.0, 16.0, {0, 0, 0}, {63, 1, 1}, {0, 1}},
      {"negative coordinates", {{-5, -5, -5}, {-1, -1, -1}}, 3.0, 3.0, {-5, -5, -5}, {2, 2, 2}, {0, 1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    CellBins bins;
    ASSERT_TRUE(bins.bin(Numbered(c.points), c.size));
    EXPECT_EQ(bins.cell, c.cell);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(bins.origin[k], c.origin[k]) << k;
      EXPECT_EQ(bins.dims[k], c.dims[k]) << k;
    }
    ASSERT_EQ(bins.start.size(), std::size_t(c.dims[0]) * c.dims[1] * c.dims[2] + 1);
    EXPECT_EQ(bins.start.front(), 0);
    EXPECT_EQ(bins.start.back(), int(c.points.size()));
    std::vector<int> order;
    for (Member const& m : bins.members) order.push_back(m.index);
    EXPECT_EQ(order, c.order);
    // Each member lies in the cell whose run holds it, and keeps its coordinates.
    for (int i = 0; i < c.dims[0]; ++i)
      for (int j = 0; j < c.dims[1]; ++j)
        for (int k = 0; k < c.dims[2]; ++k) {
          int const f = bins.flat(i, j, k);
          for (int m = bins.start[f]; m < bins.start[f + 1]; ++m) {
            Member const& p = bins.members[m];
            EXPECT_EQ(bins.cellIndex(p.x, 0), i);
            EXPECT_EQ(bins.cellIndex(p.y, 1), j);
            EXPECT_EQ(bins.cellIndex(p.z, 2), k);
            EXPECT_EQ(p.x, c.points[p.index][0]);
          }
        }
  }
}

TEST(CellBins, RefusedInputsBinNothing) {
  struct Case {
    char const* what;
    std::vector<std::vector<double>> points;
    double size;
  };
  Case const cases[] = {{"no points", {}, 1.0},
                        {"a NaN coordinate", {{0, 0, 0}, {kNaN, 0, 0}}, 1.0},
                        {"an infinite coordinate", {{0, 0, kInf}}, 1.0},
                        {"a spread beyond a double", {{-1e308, 0, 0}, {1e308, 0, 0}}, 1.0},
                        {"size 0", {{0, 0, 0}}, 0.0},
                        {"a negative size", {{0, 0, 0}}, -1.0},
                        {"a NaN size", {{0, 0, 0}}, kNaN},
                        {"an infinite size", {{0, 0, 0}}, kInf}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    CellBins bins;
    ASSERT_TRUE(bins.bin(Numbered({{0, 0, 0}, {5, 5, 5}}), 1.0));
    EXPECT_FALSE(bins.bin(Numbered(c.points), c.size));
    EXPECT_TRUE(bins.members.empty());
    EXPECT_TRUE(bins.start.empty());
  }
}

// Bins of cell 2 from 0 along each axis, three cells (0 to 6): the coordinate's cell, and the
// cells next to it and itself, clamped to the bins; nothing a cell or more beyond them.
TEST(CellBins, CellsAboutACoordinateAndTheEdgesOfTheRange) {
  CellBins bins;
  ASSERT_TRUE(bins.bin(Numbered({{0, 0, 0}, {5, 5, 5}}), 2.0));
  ASSERT_EQ(bins.dims[0], 3);
  struct Case {
    double x;
    int cell;    // cellIndex
    bool any;    // around
    int from, to;
  };
  Case const cases[] = {
      {1.0, 0, true, 0, 1},       {2.0, 1, true, 0, 2},      {3.9, 1, true, 0, 2},  {4.0, 2, true, 1, 2},
      {5.9, 2, true, 1, 2},       {6.0, 2, true, 2, 2},      {7.9, 2, true, 2, 2},  {8.0, 2, false, 0, 0},
      {-0.1, 0, true, 0, 0},      {-2.0, 0, true, 0, 0},     {-2.1, 0, false, 0, 0}, {0.0, 0, true, 0, 1},
      {1e300, 2, false, 0, 0},    {-1e300, 0, false, 0, 0},  {kNaN, 0, false, 0, 0}, {kInf, 2, false, 0, 0},
      {-kInf, 0, false, 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.x));
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(bins.cellIndex(c.x, k), c.cell) << k;
      int from = -7, to = -7;
      EXPECT_EQ(bins.around(c.x, k, from, to), c.any) << k;
      if (c.any) {
        EXPECT_EQ(from, c.from) << k;
        EXPECT_EQ(to, c.to) << k;
      }
    }
  }
  // One bin: its neighbours are itself alone.
  CellBins one;
  ASSERT_TRUE(one.bin(Numbered({{3, 3, 3}}), 1.0));
  int from = -7, to = -7;
  EXPECT_TRUE(one.around(3.5, 0, from, to));
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 0);
  EXPECT_EQ(one.flat(0, 0, 0), 0);
}

}  // namespace
