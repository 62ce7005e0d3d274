// The marching-cubes tables against the cube they describe.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tests/maps/gridlite_support.h"

namespace {

using Iso = CIsoSurface<float>;

// Checks the edge and triangle tables of CIsoSurface<float> for all 256 corner patterns against a
// cube rebuilt here from its corner coordinates and edge ends. Bit k of a case number says that
// corner k lies below the level. CutEdges derives from these arrays the edges the surface must
// cross, and Row reads a case's triangles up to the closing -1. The tests compare the two, then
// check the geometry of the triangles.
int const kCorner[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                           {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
// Edges 0-3 ring the face z = 0, 4-7 the face z = 1, and 8-11 join them. An edge's position here
// is its bit in the edge masks and its number in the triangle rows.
int const kEdge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// An edge is cut when the bits of its two ends differ. In case 1 only corner 0 is set, so its
// edges 0, 3 and 8 give 1 + 8 + 256 = 0x109.
int CutEdges(int cube) {
  int mask = 0;
  for (int e = 0; e < 12; ++e)
    if (((cube >> kEdge[e][0]) & 1) != ((cube >> kEdge[e][1]) & 1)) mask |= 1 << e;
  return mask;
}

// A row without a closing -1 comes back with 16 entries, which the multiple-of-three check below
// rejects.
std::vector<int> Row(int cube) {
  std::vector<int> row;
  for (int i = 0; i < 16 && Iso::m_triTable[cube][i] != -1; ++i) row.push_back(Iso::m_triTable[cube][i]);
  return row;
}

TEST(GridliteTables, EdgeTableMarksTheEdgesBetweenBelowAndNotBelow) {
  int const first[10] = {0x0, 0x109, 0x203, 0x30a, 0x406, 0x50f, 0x605, 0x70c, 0x80c, 0x905};
  for (int c = 0; c < 10; ++c) EXPECT_EQ(Iso::m_edgeTable[c], first[c]) << c;
  for (int c = 0; c < 256; ++c) EXPECT_EQ(Iso::m_edgeTable[c], CutEdges(c)) << c;
}

TEST(GridliteTables, EveryRowUsesExactlyItsCutEdgesAndEndsInMinusOnes) {
  std::map<int, int> casesWithTriangles;
  int total = 0;
  for (int c = 0; c < 256; ++c) {
    std::vector<int> row = Row(c);
    ASSERT_EQ(row.size() % 3, 0u) << c;
    for (std::size_t i = row.size(); i < 16; ++i) EXPECT_EQ(Iso::m_triTable[c][i], -1) << c;
    int used = 0;
    for (int e : row) {
      ASSERT_GE(e, 0);
      ASSERT_LT(e, 12);
      used |= 1 << e;
    }
    EXPECT_EQ(used, Iso::m_edgeTable[c]) << "case " << c;
    ++casesWithTriangles[int(row.size() / 3)];
    total += int(row.size() / 3);
  }
  EXPECT_EQ(total, 820);
  // The cases add up to 256 and the triangles to 16 + 100 + 240 + 304 + 160 = 820.
  std::map<int, int> const spread = {{0, 2}, {1, 16}, {2, 50}, {3, 80}, {4, 76}, {5, 32}};
  EXPECT_EQ(casesWithTriangles, spread);
}

TEST(GridliteTables, PublishedRows) {
  std::vector<std::pair<int, std::vector<int>>> const rows = {
      {1, {0, 8, 3}},
      {7, {2, 8, 3, 2, 10, 8, 10, 9, 8}},
      {13, {0, 10, 1, 0, 8, 10, 8, 11, 10}},
      {252, {1, 3, 8, 9, 1, 8}},
      {253, {0, 9, 1}},
      {254, {0, 3, 8}},
  };
  for (auto const& r : rows) EXPECT_EQ(Row(r.first), r.second) << "case " << r.first;
  EXPECT_TRUE(Row(0).empty());
  EXPECT_TRUE(Row(255).empty());
}

// Each case's triangles form one consistent patch: no edge is used twice in one direction,
// the inner edges are shared by two triangles in opposite directions, the rim runs on the cube
// faces, and every triangle faces the corners below the level (against the gradient of the
// trilinear field that is 0 at the corners below and 1 at the others).
TEST(GridliteTables, EachCaseIsAPatchFacingTheCornersBelow) {
  auto mid = [](int e) {
    std::array<double, 3> p;
    for (int k = 0; k < 3; ++k) p[k] = 0.5 * (kCorner[kEdge[e][0]][k] + kCorner[kEdge[e][1]][k]);
    return p;
  };
  auto onFace = [](int e, int axis, int side) {
    return kCorner[kEdge[e][0]][axis] == side && kCorner[kEdge[e][1]][axis] == side;
  };
  for (int c = 1; c < 255; ++c) {
    std::vector<int> row = Row(c);
    std::map<std::pair<int, int>, int> directed;
    for (std::size_t t = 0; t < row.size(); t += 3)
      for (int i = 0; i < 3; ++i) ++directed[{row[t + i], row[t + (i + 1) % 3]}];
    for (auto const& d : directed) {
      EXPECT_EQ(d.second, 1) << "case " << c;
      // An edge present in both directions, each counted once, joins exactly two triangles. One
      // without its opposite is rim, and both its cut points must lie on one cube face, or the
      // patch would have a hole inside the cube.
      if (directed.count({d.first.second, d.first.first})) continue;
      bool sharedFace = false;
      for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
          sharedFace |= onFace(d.first.first, axis, side) && onFace(d.first.second, axis, side);
      EXPECT_TRUE(sharedFace) << "case " << c << " rim " << d.first.first << "-" << d.first.second;
    }
    double value[8];
    for (int k = 0; k < 8; ++k) value[k] = ((c >> k) & 1) ? 0.0 : 1.0;
    for (std::size_t t = 0; t < row.size(); t += 3) {
      auto p0 = mid(row[t]), p1 = mid(row[t + 1]), p2 = mid(row[t + 2]);
      double a[3], b[3], g[3] = {0, 0, 0}, q[3];
      for (int k = 0; k < 3; ++k) {
        a[k] = p2[k] - p0[k];
        b[k] = p1[k] - p0[k];
        q[k] = (p0[k] + p1[k] + p2[k]) / 3.0;
      }
      // This is (p2 - p0) x (p1 - p0), so the sign depends on the winding. For case 1 it gives
      // (-0.25, -0.25, -0.25), towards corner 0, while the gradient there is about 0.69 on each
      // axis: the dot product is about -0.52.
      double const n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                           a[0] * b[1] - a[1] * b[0]};
      // Differentiates the trilinear weights at the centroid q: along the chosen axis a corner's
      // factor becomes +1 or -1, and the other two axes keep their interpolation factor.
      for (int k = 0; k < 8; ++k)
        for (int axis = 0; axis < 3; ++axis) {
          double w = value[k];
          for (int o = 0; o < 3; ++o) {
            double const f = kCorner[k][o] ? q[o] : 1.0 - q[o];
            if (o == axis) w *= kCorner[k][o] ? 1.0 : -1.0;
            else w *= f;
          }
          g[axis] += w;
        }
      EXPECT_LT(n[0] * g[0] + n[1] * g[1] + n[2] * g[2], 0.0) << "case " << c << " triangle " << t / 3;
    }
  }
}

}  // namespace
