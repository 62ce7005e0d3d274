/*
 * Checks how a flat triangle is split at its side midpoints until half its P0-P2 side is within
 * the given length, and how the pieces are sorted into corner, edge and normal lists by their
 * contact with the starting boundary. One split gives A, B and C at the corners and D in the
 * middle, and results are appended to the caller's lists. Vertex order is tested as strictly as
 * position, because it tells which sides lie on the boundary.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "primitives/subdivide.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Near;

Cartesian P(double x, double y, double z) { return Cartesian(x, y, z, 1.0); }

// Runs clockwise in the xy plane: its winding is 1 * 0 - 1 * 2 = -2, so tests compare signs with
// it instead of expecting a positive value.
FlatTriangle const kStart = {P(0, 0, 0), P(1, 1, 0), P(2, 0, 0)};

// The z of (P1 - P0) x (P2 - P0): the winding in the xy plane.
double Winding(FlatTriangle const& t) {
  return Cartesian::CrossProduct(t[1] - t[0], t[2] - t[0]).z;
}

void ExpectTriangle(FlatTriangle const& got, FlatTriangle const& want, std::string const& what) {
  // Corners are matched by index, so the right triangle started from another corner fails.
  ASSERT_EQ(got.size(), 3u) << what;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Near(got[i], want[i], 1e-12)) << what << " corner " << i;
}

// Distance of a point from the segment a-b's line, and whether it lies on the boundary.
bool OnSegment(Cartesian const& p, Cartesian const& a, Cartesian const& b) {
  Cartesian d = b - a;
  // Gives the position of p's projection along a-b, 0 at a and 1 at b; a and b must differ. For p
  // = (1, 0, 0) between (0, 0, 0) and (2, 0, 0) it is 2 / 4 = 0.5.
  double t = Cartesian::DotProduct(p - a, d) / Cartesian::DotProduct(d, d);
  return t >= -1e-12 && t <= 1 + 1e-12 && (p - (a + t * d)).length() < 1e-12;
}
bool OnBoundary(Cartesian const& p) {
  return OnSegment(p, kStart[0], kStart[1]) || OnSegment(p, kStart[1], kStart[2]) ||
         OnSegment(p, kStart[2], kStart[0]);
}
bool IsCorner(Cartesian const& p) {
  for (Cartesian const& c : kStart)
    if (Near(p, c, 1e-12)) return true;
  return false;
}

TEST(FlatSubdivideTest, OneLevelPutsTheCornersApartFromTheMiddle) {
  FlatTriangles normal, edge, corner;
  // A half side equal to the limit counts as short enough, so splitting ends after one level.
  FlatSubdivideCarts(kStart, normal, edge, corner, 1.0);  // half of P0-P2 is exactly 1
  Cartesian m01 = P(0.5, 0.5, 0), m12 = P(1.5, 0.5, 0), m20 = P(1, 0, 0);
  ASSERT_EQ(corner.size(), 3u);
  ExpectTriangle(corner[0], {kStart[0], m01, m20}, "A");
  ExpectTriangle(corner[1], {kStart[1], m12, m01}, "B");
  ExpectTriangle(corner[2], {kStart[2], m20, m12}, "C");
  ASSERT_EQ(normal.size(), 1u);
  ExpectTriangle(normal[0], {m01, m12, m20}, "D");
  EXPECT_TRUE(edge.empty());

  FlatTriangles plain;
  FlatSubdivideCartsNormal(kStart, plain, 1.0);
  ASSERT_EQ(plain.size(), 4u);
  ExpectTriangle(plain[1], {kStart[1], m12, m01}, "B");
  ExpectTriangle(plain[3], {m01, m12, m20}, "D");
}

TEST(FlatSubdivideTest, TwoLevelsSortByTheBoundaryAndKeepTheWinding) {
  FlatTriangles normal = {kStart}, edge = {kStart, kStart}, corner;
  FlatSubdivideCarts(kStart, normal, edge, corner, 0.5);
  ASSERT_EQ(corner.size(), 3u);
  // Two levels make 16 pieces. Each side is cut into four, its end quarters belonging to corner
  // pieces and its two inner ones to edge pieces, so there are 3 corner, 3 * 2 = 6 edge and 7
  // normal pieces. The lists start with 2 edge entries and 1 normal entry.
  ASSERT_EQ(edge.size(), 2u + 6u);
  ASSERT_EQ(normal.size(), 1u + 7u);
  // What was there stays first.
  ExpectTriangle(normal[0], kStart, "kept");
  ExpectTriangle(edge[1], kStart, "kept");
  double w = Winding(kStart);
  for (auto const* list : {&normal, &edge, &corner})
    for (FlatTriangle const& t : *list) EXPECT_GT(Winding(t) * w, 0.0);
  // Each corner piece sits on a starting corner with both its edges from P0 on the boundary;
  // each edge piece has P0-P1 on it.
  for (FlatTriangle const& t : corner) {
    EXPECT_TRUE(IsCorner(t[0]));
    EXPECT_TRUE(OnBoundary(t[1]) && OnBoundary(t[2]));
    EXPECT_NEAR(std::fabs(Winding(t)), std::fabs(w) / 16, 1e-12);
  }
  for (std::size_t k = 2; k < edge.size(); ++k) {
    EXPECT_TRUE(OnBoundary(edge[k][0]) && OnBoundary(edge[k][1])) << k;
    EXPECT_FALSE(IsCorner(edge[k][0]) && IsCorner(edge[k][1]));
  }
  // Depth first: the first corner piece comes from piece A, the corner at P0.
  EXPECT_TRUE(Near(corner[0][0], kStart[0], 1e-12));
  EXPECT_TRUE(Near(corner[1][0], kStart[1], 1e-12));
  EXPECT_TRUE(Near(corner[2][0], kStart[2], 1e-12));
}

TEST(FlatSubdivideTest, BranchesStopAtTheirOwnDepth) {
  // Long P0-P1, short P0-P2: piece A stops after one more level, piece B goes on.
  FlatTriangle thin = {P(0, 0, 0), P(8, 0.25, 0), P(0, 0.5, 0)};
  FlatTriangles normal, edge, corner;
  // In piece A the P0-P2 side is 0.25, whose half, 0.125, is within 0.2. In piece B that side is
  // half of the long one, about 4, so it needs more levels.
  FlatSubdivideCarts(thin, normal, edge, corner, 0.2);
  EXPECT_EQ(corner.size(), 3u);
  double whole = std::fabs(Winding(thin));
  EXPECT_NEAR(std::fabs(Winding(corner[0])), whole / 16, 1e-12);
  EXPECT_LT(std::fabs(Winding(corner[1])), whole / 64);
  // The areas must add up to the starting one, so a piece lost or stored twice where branches stop
  // at different depths would show.
  double total = 0.0;
  for (auto const* list : {&normal, &edge, &corner})
    for (FlatTriangle const& t : *list) total += std::fabs(Winding(t));
  EXPECT_NEAR(total, whole, 1e-9);
}

TEST(FlatSubdivideTest, OtherShapesAndLengthsProduceNothing) {
  using Fn = void (*)(FlatTriangle const&, FlatTriangles&, FlatTriangles&, FlatTriangles&, double);
  Fn const sorted[] = {FlatSubdivideCarts, FlatSubdivideCartsCorner, FlatSubdivideCartsEdge};
  std::vector<FlatTriangle> const shapes = {
      {}, {P(0, 0, 0), P(1, 0, 0)}, {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}};
  // Halving cannot bring a side down to zero or below, and comparisons with NaN are false, so such
  // limits must be turned away before splitting; the time limit below catches endless recursion.
  double const lengths[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()};
  for (Fn f : sorted) {
    FlatTriangles normal = {kStart}, edge, corner;
    for (FlatTriangle const& t : shapes) f(t, normal, edge, corner, 0.5);
    glyphtest::WithinSeconds(5, [&] {
      for (double length : lengths) f(kStart, normal, edge, corner, length);
    });
    EXPECT_EQ(normal.size(), 1u);
    EXPECT_TRUE(edge.empty());
    EXPECT_TRUE(corner.empty());
  }
  FlatTriangles plain;
  for (FlatTriangle const& t : shapes) FlatSubdivideCartsNormal(t, plain, 0.5);
  for (double length : lengths) FlatSubdivideCartsNormal(kStart, plain, length);
  EXPECT_TRUE(plain.empty());
}

TEST(FlatSubdivideTest, CornerAndEdgePiecesContinueWithTheBoundaryFirst) {
  FlatTriangles normal, edge, corner;
  // Here P0-P1 and P0-P2 count as boundary and P1-P2 as interior. B is therefore stored as m01,
  // P1, m12, the same winding as before but with its boundary side first.
  FlatSubdivideCartsCorner(kStart, normal, edge, corner, 1.0);
  Cartesian m01 = P(0.5, 0.5, 0), m12 = P(1.5, 0.5, 0), m20 = P(1, 0, 0);
  ASSERT_EQ(corner.size(), 1u);
  ASSERT_EQ(edge.size(), 2u);
  ASSERT_EQ(normal.size(), 1u);
  ExpectTriangle(edge[0], {m01, kStart[1], m12}, "B");
  ExpectTriangle(edge[1], {kStart[2], m20, m12}, "C");

  FlatTriangles n2, e2, c2;
  // With P0-P1 as the one boundary side, A and B stay edge pieces while C and D become normal
  // ones.
  FlatSubdivideCartsEdge(kStart, n2, e2, c2, 1.0);
  EXPECT_TRUE(c2.empty());
  ASSERT_EQ(e2.size(), 2u);
  ExpectTriangle(e2[0], {kStart[0], m01, m20}, "A");
  ExpectTriangle(e2[1], {m01, kStart[1], m12}, "B");
  ASSERT_EQ(n2.size(), 2u);
  ExpectTriangle(n2[1], {m01, m12, m20}, "D");
}

}  // namespace
