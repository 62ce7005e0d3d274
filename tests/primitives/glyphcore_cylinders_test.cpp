/*
 * Checks cylinders, cones, tubes and dashed cylinders by what they draw, which simple primitives
 * they break into and the POV-Ray text they write. Drawn shapes pass through Capture and
 * AllVertices, after which Place and Distinct measure the points against the axis. Broken-up
 * shapes pass through Pieces and are compared with rings built from the frames of
 * GetPolyCylinderAB. The draw_cylinder tests share global flags and display list names for 4, 8,
 * 16 and 32 slices, which an earlier test may have set, so they compare with values read
 * beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "primitives/cylinders.h"
#include "primitives/polygons.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::FbItem;
using glyphtest::Near;
using glyphtest::P;

class CylinderGL : public glyphtest::QualityGLTest {};

// The two texture strings further down spell out the same three numbers and must change with
// these. All three are exact in binary, so the tests can compare colours with plain equality.
double const kColour[3] = {0.25, 0.5, 1.0};
constexpr double kPi = 3.141592653589793;

// GetSimplePrimitives hands over raw pointers and each is wrapped at once, so the caller's vector
// owns the pieces. The shapes tested here lie nowhere near the box from 100 to 101, so the
// expected counts also rely on the volume not dropping pieces.
std::vector<std::unique_ptr<Primitive>> Pieces(Primitive const& p) {
  std::vector<std::unique_ptr<Primitive>> out;
  for (Primitive* piece :
       p.GetSimplePrimitives(glyphtest::Box(100, 101), matrix(4, kdelta), Cartesian()))
    out.emplace_back(piece);
  return out;
}

// Position of a point along the axis a -> b (0 at a, 1 at b) and its distance from the axis.
struct AxisPlace {
  // A t below 0 or above 1 means the point projects beyond an end of the segment.
  double t, distance;
};
// Projects p onto the axis and measures what is left over. For a = (0, 0, 0), b = (0, 0, 2) and p
// = (0.5, 0, 2), t is 4 / 4 = 1 and the distance 0.5. The ends must differ, since coincident ones
// make the division 0 / 0.
AxisPlace Place(Cartesian const& p, Cartesian const& a, Cartesian const& b) {
  Cartesian d = b - a;
  double t = Cartesian::DotProduct(p - a, d) / Cartesian::DotProduct(d, d);
  return {t, (p - (a + t * d)).length()};
}

// A vertex shared by neighbouring facets comes back once for each of them, so the raw size says
// nothing about the slice count until Distinct has merged the repeats.
std::vector<Cartesian> AllVertices(std::vector<FbItem> const& items) {
  std::vector<Cartesian> out;
  for (FbItem const& item : items)
    for (auto const& v : item.v) out.push_back(v.point());
  return out;
}

// Distinct points, to a tolerance.
std::size_t Distinct(std::vector<Cartesian> const& points) {
  // Keeps the first point of each cluster and drops later ones within the tolerance. Quadratic,
  // but the sets are small. The tolerance has to stay well below the spacing of ring points, which
  // is about 0.13 for 24 slices at radius 0.5.
  std::vector<Cartesian> seen;
  for (Cartesian const& p : points)
    if (std::none_of(seen.begin(), seen.end(), [&p](Cartesian const& q) { return Near(p, q, 1e-3); }))
      seen.push_back(p);
  return seen.size();
}

// Normals are checked as well as vertices, because normalising a zero length vector can spoil a
// normal while the positions still look right.
bool Finite(Primitive const& p) {
  for (Cartesian const& v : p.GetVertices())
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
  for (Cartesian const& n : p.GetNormals())
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return false;
  return true;
}

struct EndPair {
  char const* name;
  Cartesian a, b;
};
// Covers both directions along z, a segment lying in the xy plane and general slopes of either
// sign, so that an axis rotation which works for just one orientation shows up. CapsCloseBothEnds
// picks an entry by its index, so the order matters.
std::vector<EndPair> const kEndPairs = {
    {"along +z from the origin", P(0, 0, 0), P(0, 0, 2)},
    {"along -z towards the origin", P(0, 0, 2), P(0, 0, 0)},
    {"along -z below the origin", P(0, 0, -1), P(0, 0, -3)},
    {"in the xy plane", P(1, 2, 0), P(3, -1, 0)},
    {"in the xy plane, reversed", P(3, -1, 0), P(1, 2, 0)},
    {"general, negative z", P(1, 1, 1), P(2, -1, -3)},
    {"general, positive z", P(-2, 1, -1), P(1, 2, 1.5)},
    {"general, far end first", P(3, 3, -3), P(0.5, -0.5, -1)},
};

TEST_F(CylinderGL, BodySpansTheEndsAtTheRadius) {
  // 8 has a cached display list and 24 does not, so both drawing paths are measured.
  for (int slices : {8, 24}) {
    for (EndPair const& e : kEndPairs) {
      auto items = Capture([&] { draw_cylinder({e.a, e.b}, 0.5, slices, 0, false, false); });
      auto points = AllVertices(items);
      ASSERT_FALSE(points.empty()) << e.name;
      double lo = 1e9, hi = -1e9;
      for (Cartesian const& p : points) {
        AxisPlace place = Place(p, e.a, e.b);
        EXPECT_NEAR(place.distance, 0.5, 1e-3) << e.name;
        lo = std::min(lo, place.t);
        hi = std::max(hi, place.t);
      }
      EXPECT_NEAR(lo, 0.0, 1e-4) << e.name;
      EXPECT_NEAR(hi, 1.0, 1e-4) << e.name;
      // An open body is two rings of slices points each: 16 for 8 slices, 48 for 24. A seam that
      // failed to close would add points.
      EXPECT_EQ(Distinct(points), 2u * slices) << e.name;
    }
  }
}

TEST_F(CylinderGL, CapsCloseBothEnds) {
  // 16 is drawn from a cached list, 10 without one.
  for (int slices : {16, 10}) {
    EndPair const& e = kEndPairs[5];
    // The open body of the same segment serves as the baseline: caps have to add vertices to it.
    auto body = AllVertices(Capture([&] { draw_cylinder({e.a, e.b}, 0.5, slices, 0, false, false); }));
    auto items = Capture([&] { draw_capped_cylinder({e.a, e.b}, 0.5, slices, 0, false); });
    int at_a = 0, at_b = 0;
    for (Cartesian const& p : AllVertices(items)) {
      AxisPlace place = Place(p, e.a, e.b);
      EXPECT_LE(place.distance, 0.5 + 1e-3);
      // Body and rim vertices stand 0.5 from the axis, so a point on the axis can only be a disc
      // centre. The conditional yields the counter itself, and the increment applies to whichever
      // end was chosen.
      if (place.distance < 1e-3) (std::fabs(place.t) < 1e-4 ? at_a : at_b)++;
    }
    EXPECT_GT(at_a, 0) << slices;  // the centre of each disc
    EXPECT_GT(at_b, 0) << slices;
    EXPECT_GT(AllVertices(items).size(), body.size());
  }
}

// Pairs each cached slice count with the address of its global flag, so every read sees the
// current value. The order must match the arrays of list names in the test below.
std::vector<std::pair<int, bool*>> Flags() {
  return {{4, &have_dl_4}, {8, &have_dl_8}, {16, &have_dl_16}, {32, &have_dl_32}};
}

// Each count's lists are built at its first draw and only then; other counts build none.
TEST_F(CylinderGL, ListsAreBuiltPerCachedCountAtFirstUse) {
  // Pointers again, because the names are only filled in when the lists are built during the loop.
  unsigned int* bodies[] = {&listid_4, &listid_8, &listid_16, &listid_32};
  unsigned int* caps[] = {&listid_cap_4, &listid_cap_8, &listid_cap_16, &listid_cap_32};
  std::vector<Cartesian> ends = {P(0, 0, 0), P(1, 1, 1)};
  for (std::size_t k = 0; k < 4; ++k) {
    std::vector<bool> before;
    // Read afresh in each round: a flag may be set already, by an earlier round or another test,
    // and the draw must leave the three others as they were.
    for (auto const& f : Flags()) before.push_back(*f.second);
    draw_cylinder(ends, 0.3, Flags()[k].first, 0, false, true);
    for (std::size_t j = 0; j < 4; ++j)
      EXPECT_EQ(*Flags()[j].second, j == k ? true : static_cast<bool>(before[j])) << k << j;
    EXPECT_TRUE(glIsList(*bodies[k]));
    EXPECT_TRUE(glIsList(*caps[k]));
    EXPECT_NE(*bodies[k], *caps[k]);
  }
  // Another context of the share group sees the same lists.
  OffScreenBuffer other(16, 16);
  // By now the loop has drawn all four counts, so any of the list names could be asked for here.
  ASSERT_EQ(other.MakeCurrent(), 1);
  EXPECT_TRUE(glIsList(listid_8));
  EXPECT_TRUE(glIsList(listid_cap_32));
}

TEST_F(CylinderGL, UncommonCountsBuildNoList) {
  std::vector<bool> before;
  for (auto const& f : Flags()) before.push_back(*f.second);
  // One count below the smallest cached one and one between 16 and 32, to show that neither is
  // rounded to a cached neighbour: 3 slices give 6 points, 24 give 48.
  for (int slices : {3, 24}) {
    auto items = Capture([&] { draw_cylinder({P(0, 0, 0), P(0, 1, 0)}, 5.0, slices, 0, false, false); });
    EXPECT_EQ(Distinct(AllVertices(items)), 2u * slices) << slices;
  }
  // Above 360 slices draw_cylinder still draws, unlike draw_cone, which
  // DegenerateShapesDrawAndBreakIntoNothing expects to draw nothing at 361.
  EXPECT_FALSE(Capture([] { draw_cylinder({P(0, 0, 0), P(0, 1, 0)}, 5.0, 361, 0, false, false); })
                   .empty());
  for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(*Flags()[j].second, before[j]);
}

TEST_F(CylinderGL, RenderQualityDrawsThirtyTwoSlices) {
  // The lists for 8 may exist from an earlier test, so the check is that the flag does not change,
  // not that it is false.
  bool had_8 = have_dl_8;
  RenderQuality::render_quality = 1;
  auto items = Capture([&] { draw_cylinder({P(0, 0, 0), P(1, 0, 1)}, 0.3, 8, 0, false, false); });
  // 8 slices are asked for, but two rings of 32 points come out, drawn through the list for 32.
  EXPECT_EQ(Distinct(AllVertices(items)), 64u);
  EXPECT_TRUE(have_dl_32);
  EXPECT_EQ(have_dl_8, had_8);
}

TEST_F(CylinderGL, RebuildKeepsTheListNames) {
  std::vector<Cartesian> ends = {P(0, 0, 0), P(1, 0, 1)};
  // Makes sure that the lists for 16 exist before their names are noted. The captured draw below
  // differs only in its fifth argument, which is true.
  draw_cylinder(ends, 0.3, 16, 0, false, true);
  unsigned int body = listid_16, cap = listid_cap_16;
  auto items = Capture([&] { draw_cylinder(ends, 0.3, 16, 0, true, true); });
  EXPECT_EQ(listid_16, body);
  EXPECT_EQ(listid_cap_16, cap);
  EXPECT_TRUE(glIsList(body));
  // The list must still hold a whole body after the rebuild, two rings of 16, and not merely keep
  // a valid name.
  EXPECT_EQ(Distinct(AllVertices(Capture([&] { draw_cylinder(ends, 0.3, 16, 0, false, false); }))),
            32u);
  EXPECT_FALSE(items.empty());
}

TEST(CylinderTest, FramesOfAxisAlignedAndGeneralSegments) {
  // The result is four lists with one vector per point. The first two, A and B, span the
  // cross-section at that point, scaled to the radius; the last two repeat them here.
  auto z = GetPolyCylinderAB({P(0, 0, 0), P(0, 0, 1)}, 0.3);
  ASSERT_EQ(z.size(), 4u);
  ASSERT_EQ(z[0].size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Near(z[0][i], P(-0.3, 0, 0), 1e-12));
    EXPECT_TRUE(Near(z[1][i], P(0, -0.3, 0), 1e-12));
    EXPECT_TRUE(Near(z[2][i], z[0][i], 1e-12));
    EXPECT_TRUE(Near(z[3][i], z[1][i], 1e-12));
  }
  auto x = GetPolyCylinderAB({P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)}, 0.5);
  ASSERT_EQ(x[0].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // As in the z case, A x B points along the segment: (0, -0.5, 0) x (0, 0, -0.5) = (0.25, 0,
    // 0). The winding of the facets depends on this handedness.
    EXPECT_TRUE(Near(x[0][i], P(0, -0.5, 0), 1e-12));
    EXPECT_TRUE(Near(x[1][i], P(0, 0, -0.5), 1e-12));
  }
  std::vector<Cartesian> bent = {P(0, 0, 0), P(1, 2, 3), P(2, 2, 1)};
  auto g = GetPolyCylinderAB(bent, 0.7);
  ASSERT_EQ(g[0].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // A point takes the frame of the segment that starts at it. The last point starts none, so the
    // index stops at 1: points 0, 1 and 2 are checked against segments 0, 1 and 1.
    Cartesian d = bent[std::min(i, 1) + 1] - bent[std::min(i, 1)];
    EXPECT_NEAR(g[0][i].length(), 0.7, 1e-12);
    EXPECT_NEAR(g[1][i].length(), 0.7, 1e-12);
    EXPECT_NEAR(g[0][i].z, 0.0, 1e-12);  // A is horizontal
    EXPECT_NEAR(Cartesian::DotProduct(g[0][i], d), 0.0, 1e-12);
    EXPECT_NEAR(Cartesian::DotProduct(g[1][i], d), 0.0, 1e-12);
    EXPECT_NEAR(Cartesian::DotProduct(g[0][i], g[1][i]), 0.0, 1e-12);
  }
  EXPECT_TRUE(Near(g[0][2], g[0][1], 1e-12));  // the last point keeps the last segment's frame
}

TEST(CylinderTest, ZeroLengthSegmentsTakeANeighboursFrame) {
  Cartesian a = P(0, 0, 0), b = P(1, 0, 0), c = P(1, 0, 1);
  struct Case {
    std::vector<Cartesian> points;
    // A point whose own segment has no length takes the real segment before it, or the next real
    // one when none comes before. In a, b, b, c the first b keeps the frame of a-b; in a, a, b the
    // first a borrows it from the segment ahead.
    std::vector<int> frame_of;  // which real segment each point's frame comes from (0: a-b, 1: b-c)
  } cases[] = {
      {{a, a, b}, {0, 0, 0}},
      {{a, b, b, c}, {0, 0, 1, 1}},
      {{a, b, c, c}, {0, 1, 1, 1}},
      {{a, a, a, b, c}, {0, 0, 0, 1, 1}},
  };
  // Reference frames from clean two-point segments; both points of a single segment share one
  // frame, so index 0 is enough below.
  auto ab = GetPolyCylinderAB({a, b}, 0.5);
  auto bc = GetPolyCylinderAB({b, c}, 0.5);
  for (auto const& k : cases) {
    auto f = GetPolyCylinderAB(k.points, 0.5);
    ASSERT_EQ(f[0].size(), k.points.size());
    ASSERT_EQ(f[1].size(), k.points.size());
    for (std::size_t i = 0; i < k.points.size(); ++i) {
      auto const& real = k.frame_of[i] == 0 ? ab : bc;
      EXPECT_TRUE(Near(f[0][i], real[0][0], 1e-12)) << k.points.size() << " " << i;
      EXPECT_TRUE(Near(f[1][i], real[1][0], 1e-12)) << k.points.size() << " " << i;
    }
  }
  // With no real segment there is no frame to borrow. The four lists are still there but empty, so
  // a caller may index them and must check their size before reading a point.
  for (auto const& none : {std::vector<Cartesian>{}, std::vector<Cartesian>{a},
                           std::vector<Cartesian>{a, a, a}}) {
    auto f = GetPolyCylinderAB(none, 0.5);
    ASSERT_EQ(f.size(), 4u);
    for (auto const& list : f) EXPECT_TRUE(list.empty());
  }
}

TEST(CylinderTest, ConePointAndNormal) {
  // The point is cos A + sin B + centre. At 90 degrees the A term vanishes, leaving (0, 1, 0) +
  // (1, 1, 1) = (1, 2, 1).
  auto pn = GetConePointAndNormal(kPi / 2, P(2, 0, 0), P(0, 1, 0), P(1, 1, 1));
  EXPECT_TRUE(Near(pn[0], P(1, 2, 1), 1e-12));
  EXPECT_TRUE(Near(pn[1], P(0, 1, 0), 1e-12));
  // At 45 degrees on the ellipse of semi-axes (2, 0, 0) and (0, 1, 0) the normal runs along
  // cos/4 A + sin B = (0.35, 0.71, 0): y/x = 2.
  auto diag = GetConePointAndNormal(kPi / 4, P(2, 0, 0), P(0, 1, 0), P(0, 0, 0));
  // The normal comes back at unit length, so only the ratio of its components shows the lean. On a
  // circle it would be 1 at this angle.
  EXPECT_NEAR(diag[1].length(), 1.0, 1e-12);
  EXPECT_NEAR(diag[1].y / diag[1].x, 2.0, 1e-12);
}

// A tube with per-point colours exposed for the test.
struct Tube : PolyCylinder {
  using PolyCylinder::PolyCylinder;
  // Returns a reference into the tube, so a caller sees what draw has written there, and must not
  // outlive the tube.
  std::vector<Cartesian> const& PointColours() const { return point_colours; }
};

TEST(CylinderTest, TubePiecesInOrderWithPerPointColours) {
  std::vector<Cartesian> points = {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)};
  std::vector<Cartesian> colours = {Cartesian(1, 0, 0, 1), Cartesian(0, 1, 0, 1),
                                    Cartesian(0, 0, 1, 1)};
  Tube tube(points, kColour, Cartesian(), colours, 0.5, 0.6, 8, 1);
  EXPECT_EQ(tube.GetNumberOfSimplePrimitives(), 24);
  auto pieces = Pieces(tube);
  // Eight triangles for the start disc, eight for the end disc, then a quad for each of 8 angles
  // along each of 2 segments.
  ASSERT_EQ(pieces.size(), 8u + 8u + 16u);
  auto frames = GetPolyCylinderAB(points, 0.5);
  // Rebuilds a ring point from the frame at point i, which already carries the radius. Here
  // ring(0, 0) is (0, -0.5, 0) and ring(0, 90) is (0, 0, -0.5).
  auto ring = [&](int i, double degrees) {
    double t = degrees / 180.0 * kPi;
    return points[i] + std::cos(t) * frames[0][i] + std::sin(t) * frames[1][i];
  };
  auto rgb = [](Primitive const& p) {
    return std::vector<double>{p.GetColour()[0], p.GetColour()[1], p.GetColour()[2]};
  };
  for (int k = 0; k < 8; ++k) {
    Primitive const& start = *pieces[k];
    EXPECT_NE(dynamic_cast<TriangleElement const*>(&start), nullptr);
    auto v = start.GetVertices();
    EXPECT_TRUE(Near(v[0], points[0], 1e-12));
    EXPECT_TRUE(Near(v[1], ring(0, 45.0 * k), 1e-12)) << k;
    // Facet k spans the angles from 45 (k - 1) to 45 k, so the first one starts at -45 degrees,
    // the same place as 315.
    EXPECT_TRUE(Near(v[2], ring(0, 45.0 * (k - 1)), 1e-12)) << k;
    EXPECT_TRUE(Near(start.get_origin(), (v[0] + v[1] + v[2]) / 3.0, 1e-12));
    EXPECT_EQ(rgb(start), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(start.GetAlpha(), 0.6);

    Primitive const& end = *pieces[8 + k];
    auto e = end.GetVertices();
    EXPECT_TRUE(Near(e[0], points[2], 1e-12));
    // The end disc puts the lower angle first, where the start disc puts the higher one, because
    // the two discs face opposite ways.
    EXPECT_TRUE(Near(e[1], ring(2, 45.0 * (k - 1)), 1e-12)) << k;
    EXPECT_EQ(rgb(end), (std::vector<double>{0, 0, 1}));
  }
  for (int angle = 0; angle < 8; ++angle) {
    for (int segment = 0; segment < 2; ++segment) {
      // The angle is the outer loop and the segment the inner one: angle 3 on segment 1 is piece
      // 16 + 6 + 1 = 23.
      Primitive const& quad = *pieces[16 + 2 * angle + segment];
      EXPECT_NE(dynamic_cast<QuadElement const*>(&quad), nullptr);
      auto v = quad.GetVertices();
      double t1 = 45.0 * angle, t0 = t1 - 45.0;
      EXPECT_TRUE(Near(v[0], ring(segment, t0), 1e-12)) << angle << segment;
      EXPECT_TRUE(Near(v[1], ring(segment, t1), 1e-12));
      EXPECT_TRUE(Near(v[2], ring(segment + 1, t1), 1e-12));
      EXPECT_TRUE(Near(v[3], ring(segment + 1, t0), 1e-12));
      EXPECT_TRUE(Near(quad.get_origin(), (v[0] + v[1] + v[2] + v[3]) / 4.0, 1e-12));
      // A side quad has one flat colour, that of the point where its segment ends. The first
      // point's red therefore appears on the start disc alone.
      EXPECT_EQ(rgb(quad), segment == 0 ? (std::vector<double>{0, 1, 0})
                                        : (std::vector<double>{0, 0, 1}));
      // Each corner's normal points out from the axis at that corner, 1 / radius long.
      auto n = quad.GetNormals();
      ASSERT_EQ(n.size(), 4u);
      for (int k = 0; k < 4; ++k) {
        Cartesian axis_point = points[k < 2 ? segment : segment + 1];
        // The offset from the axis is 0.5 long and the normal 1 / 0.5 = 2, hence the factor 4, or
        // 1 / radius squared. It has to change with the radius.
        EXPECT_TRUE(Near(n[k], (v[k] - axis_point) * 4.0, 1e-12)) << angle << segment << k;
      }
    }
  }
  // Without point colours every piece takes the tube's colour.
  Tube plain(points, kColour, Cartesian(), {}, 0.5, 0.6, 8, 1);
  for (auto const& p : Pieces(plain)) EXPECT_EQ(rgb(*p), (std::vector<double>{0.25, 0.5, 1.0}));
}

TEST_F(CylinderGL, TubeDrawingWritesItsAlphaIntoThePointColours) {
  Tube tube({P(0, 0, 0), P(1, 0, 0), P(2, 1, 0)}, kColour, Cartesian(),
            {Cartesian(1, 0, 0, 1), Cartesian(0, 1, 0, 1), Cartesian(0, 0, 1, 0.2)}, 0.5, 0.3,
            8, 0);
  // Switched off first so that the check after drawing shows that draw itself turned lighting on.
  glDisable(GL_LIGHTING);
  auto items = Capture([&] { tube.draw(nullptr, 0); });
  EXPECT_FALSE(items.empty());
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
  // Both alphas given, 1 and 0.2, are replaced by the tube's 0.3, so drawing changes the stored
  // colours and not only what reaches GL.
  for (Cartesian const& c : tube.PointColours()) EXPECT_EQ(c.a, 0.3);
}

TEST(CylinderTest, CylinderBreaksIntoACappedTube) {
  Cylinder cylinder({P(0, 0, 0), P(0, 0, 2)}, kColour, P(1, 1, 1), 0.5, 0.4, 8, 0);
  auto pieces = Pieces(cylinder);
  ASSERT_EQ(pieces.size(), 8u + 8u + 8u);
  // The first vertex of a disc triangle is its centre. The origin passed in, (1, 1, 1), does not
  // move the vertices.
  for (int k = 0; k < 16; ++k) {
    Cartesian centre = pieces[k]->GetVertices()[0];
    EXPECT_TRUE(Near(centre, k < 8 ? P(0, 0, 0) : P(0, 0, 2), 1e-12)) << k;
  }
  for (auto const& p : pieces) {
    EXPECT_EQ(p->GetColour()[1], 0.5);
    EXPECT_EQ(p->GetAlpha(), 0.4);
  }
}

TEST_F(CylinderGL, ConeDrawsSideAndBaseTrianglesAndBreaksIntoQuads) {
  Cone cone({P(0, 0, 0), P(0, 0, 3)}, kColour, Cartesian(), 1.0, 1.0, 8, 0);
  // Lighting is turned off again before the capture because Cone's draw leaves it on.
  glDisable(GL_LIGHTING);
  cone.draw(nullptr, 0);
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
  glDisable(GL_LIGHTING);
  auto items = Capture([&] {
    ConeElement element({P(0, 0, 0), P(0, 0, 3)}, kColour, Cartesian(), 1.0, 1.0, 8, 0);
    element.draw(nullptr, 0);
  });
  // The first point is the centre of the base and the second the apex, so the eight slices give
  // eight side and eight base triangles.
  ASSERT_EQ(items.size(), 16u);
  int side = 0, base = 0;
  for (FbItem const& item : items) {
    ASSERT_EQ(item.v.size(), 3u);
    // A side triangle has a corner at the apex, z = 3, and a base triangle lies wholly at z = 0.
    // That is the only thing that tells them apart in the captured items.
    bool touches_apex = false;
    for (auto const& v : item.v) {
      EXPECT_TRUE(std::fabs(v.z) < 1e-3 || std::fabs(v.z - 3.0) < 1e-3);
      if (std::fabs(v.z) < 1e-3) {
        EXPECT_TRUE(std::hypot(v.x, v.y) < 1e-3 || std::fabs(std::hypot(v.x, v.y) - 1.0) < 1e-3);
      }
      touches_apex |= std::fabs(v.z - 3.0) < 1e-3;
    }
    (touches_apex ? side : base)++;
  }
  EXPECT_EQ(side, 8);
  EXPECT_EQ(base, 8);

  // The side normals lean by atan(height) from the base plane, not by atan(height / radius):
  // lit by their z alone, every side vertex of a cone of height 3 reads cos(atan(3)), also at
  // a radius other than 1.
  ConeElement narrow({P(0, 0, 0), P(0, 0, 3)}, kColour, Cartesian(), 0.5, 1.0, 8, 0);
  glyphtest::LightByNormalZ(1.0f);
  auto lit = Capture([&] { narrow.draw(nullptr, 0); });
  glDisable(GL_LIGHTING);
  int side_vertices = 0;
  for (FbItem const& item : lit) {
    bool on_side = false;
    for (auto const& v : item.v) on_side |= std::fabs(v.z - 3.0) < 1e-3;
    if (!on_side) continue;
    // 1 / sqrt(1 + 3 * 3) is 0.316. A slope of height / radius = 6 would read 1 / sqrt(37) =
    // 0.164, far outside the tolerance.
    for (auto const& v : item.v) EXPECT_NEAR(v.rgba[0], 1.0 / std::sqrt(10.0), 1e-3);
    side_vertices += static_cast<int>(item.v.size());
  }
  EXPECT_EQ(side_vertices, 8 * 3);

  auto quads = Pieces(cone);
  // One piece per slice, all of them reaching the apex; no piece stands for the base.
  ASSERT_EQ(quads.size(), 8u);
  auto frames = GetPolyCylinderAB({P(0, 0, 0), P(0, 0, 3)}, 1.0);
  for (int k = 0; k < 8; ++k) {
    auto v = quads[k]->GetVertices();
    double t1 = k * kPi / 4, t0 = (k - 1) * kPi / 4;
    EXPECT_TRUE(Near(v[0], std::cos(t1) * frames[0][0] + std::sin(t1) * frames[1][0], 1e-12));
    EXPECT_TRUE(Near(v[1], std::cos(t0) * frames[0][0] + std::sin(t0) * frames[1][0], 1e-12));
    // The last two corners coincide at the apex, so each piece is a quad in type but a triangle in
    // shape.
    EXPECT_TRUE(Near(v[2], P(0, 0, 3), 1e-12));
    EXPECT_TRUE(Near(v[3], P(0, 0, 3), 1e-12));
    // The origin of a cone piece is its first corner, whereas a tube piece has the mean of its
    // corners.
    EXPECT_TRUE(Near(quads[k]->get_origin(), v[0], 1e-12));
    EXPECT_NE(dynamic_cast<QuadElement*>(quads[k].get()), nullptr);
  }
}

// A dashed cylinder with its parity reachable.
struct Dashed : DashCylinderElement {
  using DashCylinderElement::DashCylinderElement;
  // Parity picks which alternate intervals are drawn: 1 takes the second, fourth and so on, 0 the
  // first, third and so on.
  void SetParity(int p) { dash_parity = p; }
};

// Axis ranges in x that the drawn dashes of a cylinder from x = 0 to x = 2.5 cover.
struct DashRangeCase {
  int parity;
  std::vector<std::array<double, 2>> ranges;
};
// Length 2.5 at the default dash length 0.5 makes five intervals. The ranges run from the far end
// to the near one, the order in which the pieces come out, and the pieces test indexes them that
// way.
std::vector<DashRangeCase> const kDashRanges = {
    {1, {{1.5, 2.0}, {0.5, 1.0}}},
    {0, {{2.0, 2.5}, {1.0, 1.5}, {0.0, 0.5}}},
};

TEST_F(CylinderGL, DashedCylinderDrawsTheIntervalsOfItsParity) {
  for (auto const& c : kDashRanges) {
    Dashed dashed({P(0, 0, 0), P(2.5, 0, 0)}, kColour, Cartesian(), 0.2, 1.0, 8, 0);
    dashed.SetParity(c.parity);
    glDisable(GL_LIGHTING);
    auto points = AllVertices(Capture([&] { dashed.draw(nullptr, 0); }));
    // The element leaves lighting as it found it, while the standalone DashCylinder below turns it
    // on.
    EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
    std::set<long> ends;
    for (Cartesian const& p : points) {
      bool inside = false;
      for (auto const& r : c.ranges) inside |= p.x > r[0] - 1e-4 && p.x < r[1] + 1e-4;
      EXPECT_TRUE(inside) << p.x;
      // Tenths rounded to whole numbers merge float noise, so 1.5 becomes 15 and the set can be
      // compared exactly.
      ends.insert(std::lround(p.x * 10));
    }
    std::set<long> expected;
    for (auto const& r : c.ranges) {
      expected.insert(std::lround(r[0] * 10));
      expected.insert(std::lround(r[1] * 10));
    }
    EXPECT_EQ(ends, expected) << c.parity;  // capped: every vertex sits at a dash's end
  }
  DashCylinder standalone({P(0, 0, 0), P(2.5, 0, 0)}, kColour, Cartesian(), 0.2, 1.0, 8, 0);
  glDisable(GL_LIGHTING);
  standalone.draw(nullptr, 0);
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
}

TEST(CylinderTest, DashedCylinderPiecesFollowTheDashes) {
  for (auto const& c : kDashRanges) {
    Dashed dashed({P(0, 0, 0), P(2.5, 0, 0)}, kColour, Cartesian(), 0.2, 0.7, 8, 0);
    dashed.SetParity(c.parity);
    auto pieces = Pieces(dashed);
    // Each dash is a closed cylinder of its own with 8 + 8 + 8 pieces, stored one dash after
    // another.
    ASSERT_EQ(pieces.size(), 24u * c.ranges.size());
    for (std::size_t d = 0; d < c.ranges.size(); ++d) {
      for (std::size_t k = 0; k < 24; ++k) {
        Primitive const& piece = *pieces[24 * d + k];
        for (Cartesian const& v : piece.GetVertices()) {
          EXPECT_GT(v.x, c.ranges[d][0] - 1e-9);
          EXPECT_LT(v.x, c.ranges[d][1] + 1e-9);
        }
        EXPECT_EQ(piece.GetAlpha(), 0.7);
      }
    }
  }
  // Length 2 gives five intervals as well; length 0.4 one, which parity 1 never draws.
  DashCylinderElement two({P(0, 0, 0), P(0, 2, 0)}, kColour, Cartesian(), 0.2, 1.0, 4, 0);
  // The 2 / 0.5 = 4 intervals are raised to the odd number 5, each 0.4 long. Parity 1 draws two of
  // them, and a dash of 4 slices has 4 + 4 + 4 pieces.
  EXPECT_EQ(Pieces(two).size(), 2u * 12u);
  DashCylinderElement short_one({P(0, 0, 0), P(0, 0.4, 0)}, kColour, Cartesian(), 0.2, 1.0, 4, 0);
  EXPECT_TRUE(Pieces(short_one).empty());
}

TEST(CylinderTest, DashedCylinderDashLengthStaysPositive) {
  DashCylinderElement fresh;
  EXPECT_EQ(fresh.GetDashLength(), 0.5);
  // Parity 1 as built from geometry: of the five intervals of 2.5, the second and fourth.
  fresh.SetVertices({P(0, 0, 0), P(2.5, 0, 0)});
  EXPECT_EQ(Pieces(fresh).size(), 2u * Pieces(Cylinder({P(0, 0, 0), P(0.5, 0, 0)}, kColour,
                                                        Cartesian(), 1.0, 1.0, 8, 0))
                                            .size());
  DashCylinder dashed({P(0, 0, 0), P(2.5, 0, 0)}, kColour, Cartesian(), 0.2, 1.0, 8, 0);
  EXPECT_EQ(dashed.GetDashLength(), 0.5);
  dashed.SetDashLength(0.25);
  // Refused values leave the last good length in place. NaN needs its own case because it fails
  // every ordered comparison, so a test for x <= 0 would let it through.
  for (double bad : {0.0, -1.0, std::nan("")}) {
    dashed.SetDashLength(bad);
    EXPECT_EQ(dashed.GetDashLength(), 0.25);
  }
  // 2.5 / 0.25 = 10 made 11: five odd intervals.
  EXPECT_EQ(Pieces(dashed).size(), 5u * 24u);
}

std::string const kTexture = glyphtest::PovTexture("rgb <0.25, 0.5, 1>");
// The fourth number is 1 - alpha: the shapes below have alpha 0.25, which gives 0.75.
std::string const kTransparentTexture = glyphtest::PovTexture("rgbt <0.25, 0.5, 1, 0.75>");

TEST(CylinderPovrayTest, CylinderAndConeBlocks) {
  Cylinder cylinder({P(1, 2, 3), P(-1, 0.5, 0)}, kColour, Cartesian(), 0.3, 0.25, 8, 0);
  // Z is written negated, which is why an end at z = 0 prints as -0. The alpha of 0.25 has no
  // effect on the text until set_transparent(1) is called.
  EXPECT_EQ(glyphtest::PovrayText(cylinder),
            "cylinder {\n  < 1, 2, -3>,\n  < -1, 0.5, -0>,\n  0.3\n" + kTexture);
  cylinder.set_transparent(1);
  EXPECT_EQ(glyphtest::PovrayText(cylinder),
            "cylinder {\n  < 1, 2, -3>,\n  < -1, 0.5, -0>,\n  0.3\n" + kTransparentTexture);

  // The first point gets the base radius and the second, the apex, gets radius 0.
  ConeElement cone({P(0, 0, 1), P(0, 2, 1)}, kColour, Cartesian(), 0.5, 0.25, 8, 0);
  EXPECT_EQ(glyphtest::PovrayText(cone),
            "cone {\n  < 0, 0, -1>,\n  0.5\n  < 0, 2, -1>,\n  0\n" + kTexture);
  cone.set_transparent(1);
  EXPECT_EQ(glyphtest::PovrayText(cone),
            "cone {\n  < 0, 0, -1>,\n  0.5\n  < 0, 2, -1>,\n  0\n" + kTransparentTexture);
}

TEST(CylinderPovrayTest, WrittenWholeWhenEitherEndIsInside) {
  glyphtest::ExportArgs args;
  args.clip = glyphtest::Box(0, 1);
  args.shift[0] = 10.0;  // the shift comes after the clip test
  // Only the second end, at 0.5, lies in the box from 0 to 1, yet both ends are written. Had the
  // shift of 10 come first, that end would stand at x = 10.5 and nothing would be written.
  Cylinder second_inside({P(5, 5, 5), P(0.5, 0.5, 0.5)}, kColour, Cartesian(), 0.3, 1.0, 8, 0);
  EXPECT_EQ(glyphtest::PovrayText(second_inside, args),
            "cylinder {\n  < 15, 5, -5>,\n  < 10.5, 0.5, -0.5>,\n  0.3\n" + kTexture);
  Cone outside({P(5, 5, 5), P(2, 2, 2)}, kColour, Cartesian(), 0.3, 1.0, 8, 0);
  EXPECT_EQ(glyphtest::PovrayText(outside, args), "");
  DashCylinder dashed_outside({P(5, 5, 5), P(2, 2, 2)}, kColour, Cartesian(), 0.3, 1.0, 8, 0);
  EXPECT_EQ(glyphtest::PovrayText(dashed_outside, args), "");
}

TEST(CylinderPovrayTest, DashedCylinderWritesEveryOddIntervalWhateverItsParity) {
  // Unlike drawing, where parity 0 gives three dashes, the export gives the same two either way.
  // The far dash comes first, and each runs from its far end to its near one.
  for (int parity : {1, 0}) {
    Dashed dashed({P(0, 0, 0), P(2.5, 0, 0)}, kColour, Cartesian(), 0.2, 1.0, 8, 0);
    dashed.SetParity(parity);
    EXPECT_EQ(glyphtest::PovrayText(dashed),
              "cylinder {\n  < 2, 0, -0>,\n  < 1.5, 0, -0>,\n  0.2\n" + kTexture +
                  "cylinder {\n  < 1, 0, -0>,\n  < 0.5, 0, -0>,\n  0.2\n" + kTexture)
        << parity;
  }
}

// Shapes whose points coincide, and slice counts outside 1 to 360: nothing drawn or made, no
// endless loop, no NaN.
TEST_F(CylinderGL, DegenerateShapesDrawAndBreakIntoNothing) {
  Cartesian a = P(1, 1, 1);
  // The time limit turns an endless loop into a failure instead of a hung run.
  glyphtest::WithinSeconds(5, [&] {
    std::string out;
    // Two captures are nested: the outer one takes printed text, since coincident points print a
    // message, and the inner one the drawn items.
    auto captured = qeltest::Capture([&] {
      auto items = Capture([&] {
        draw_cylinder({a, a}, 0.5, 8, 0, false, true);
        draw_cylinder({a, a}, 0.5, 24, 0, false, true);
        draw_cone(a, a, 0.5, 8, 0);
        PolyCylinder({a, a, a}, kColour, Cartesian(), {}, 0.5, 1.0, 8, 0).draw(nullptr, 0);
        Cone({a, a}, kColour, Cartesian(), 0.5, 1.0, 8, 0).draw(nullptr, 0);
        for (int slices : {0, -4, 361, 1000}) {
          draw_cone(P(0, 0, 0), P(0, 0, 1), 0.5, slices, 0);
          Cone({P(0, 0, 0), P(0, 0, 1)}, kColour, Cartesian(), 0.5, 1.0, slices, 0)
              .draw(nullptr, 0);
        }
        // 361 and 1000 are left out here because draw_cylinder does draw above 360 slices.
        for (int slices : {0, -4}) draw_cylinder({P(0, 0, 0), P(0, 0, 1)}, 0.5, slices, 0, false, true);
      });
      EXPECT_TRUE(items.empty());
    });
    EXPECT_EQ(captured.out.find("nan"), std::string::npos);

    std::vector<std::unique_ptr<Primitive>> shapes;
    shapes.push_back(std::make_unique<PolyCylinder>(std::vector<Cartesian>{a, a, a}, kColour,
                                                    Cartesian(), std::vector<Cartesian>{}, 0.5,
                                                    1.0, 8, 0));
    shapes.push_back(std::make_unique<Cylinder>(std::vector<Cartesian>{a, a}, kColour,
                                                Cartesian(), 0.5, 1.0, 8, 0));
    shapes.push_back(std::make_unique<Cone>(std::vector<Cartesian>{a, a}, kColour, Cartesian(),
                                            0.5, 1.0, 8, 0));
    shapes.push_back(std::make_unique<DashCylinder>(std::vector<Cartesian>{a, a}, kColour,
                                                    Cartesian(), 0.5, 1.0, 8, 0));
    // For the shape classes, too many slices count the same as too few: nothing is made at all.
    for (int slices : {0, -4, 361, 1000}) {
      std::vector<Cartesian> ends = {P(0, 0, 0), P(0, 0, 1)};
      shapes.push_back(std::make_unique<PolyCylinder>(ends, kColour, Cartesian(),
                                                      std::vector<Cartesian>{}, 0.5, 1.0, slices,
                                                      0));
      shapes.push_back(std::make_unique<Cylinder>(ends, kColour, Cartesian(), 0.5, 1.0, slices, 0));
      shapes.push_back(std::make_unique<Cone>(ends, kColour, Cartesian(), 0.5, 1.0, slices, 0));
    }
    for (auto const& shape : shapes) EXPECT_TRUE(Pieces(*shape).empty());
  });
}

TEST(CylinderTest, TubeWithAZeroLengthSegmentBreaksIntoFinitePieces) {
  std::vector<Cartesian> points = {P(0, 0, 0), P(1, 0, 0), P(1, 0, 0), P(1, 1, 0)};
  PolyCylinder tube(points, kColour, Cartesian(), {}, 0.5, 1.0, 8, 0);
  auto pieces = Pieces(tube);
  // The zero length segment keeps its own row of eight quads, so the count follows the number of
  // points: 16 disc triangles and 3 * 8 quads.
  EXPECT_EQ(pieces.size(), 8u + 8u + 8u * 3u);
  for (auto const& p : pieces) EXPECT_TRUE(Finite(*p));
}

TEST(CylinderTest, ConeWithCoincidentPointsSaysSo) {
  // The comparison is exact, so the message has to appear once and with nothing else around it.
  auto captured = qeltest::Capture([] { draw_cone(P(1, 1, 1), P(1, 1, 1), 0.5, 8, 0); });
  EXPECT_EQ(captured.out, "Error cannot find suitable axis. Coincident points?\n");
}

}  // namespace
