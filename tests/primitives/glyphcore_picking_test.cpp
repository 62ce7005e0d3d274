// Picking under an orthographic view of [-8, 8] square, near plane z = 10 and far plane z = -10,
// identity model-view: the pick line of a box runs along z through the box centre.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "geometry/plane.h"
#include "geometry/quat.h"
#include "imaging/glstage/frustum.h"
#include "primitives/picking.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::P;

class PickTest : public glyphtest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glyphtest::SetOrtho(kPixels, -8.0, 8.0, -8.0, 8.0, -10.0, 10.0);
  }
  void TearDown() override {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    GLTest::TearDown();
  }

  // The pick box of the window rectangle over model x in [xlo, xhi], y in [ylo, yhi] (multiples
  // of 1/8, a pixel): near and far points of its corners from the top left, clockwise on screen.
  static std::vector<Cartesian> PickBox(double xlo, double xhi, double ylo, double yhi) {
    auto wx = [](double x) { return (x + 8.0) * 8.0; };
    auto wy = [](double y) { return kPixels - 1 - (y + 8.0) * 8.0; };
    std::vector<Cartesian> box;
    for (auto [x, y] : {std::pair{xlo, yhi}, {xhi, yhi}, {xhi, ylo}, {xlo, ylo}})
      for (Cartesian const& c : getxyzc(wx(x), wy(y))) box.push_back(c);
    return box;
  }
  // The box of [-1, 1] square round the z axis.
  static std::vector<Cartesian> CentreBox() { return PickBox(-1.0, 1.0, -1.0, 1.0); }

  Displayobject obj;
};

matrix Translation(double x, double y, double z) {
  matrix m(4, kdelta);
  m(0, 3) = x;
  m(1, 3) = y;
  m(2, 3) = z;
  return m;
}

void ExpectPick(PickResult const& got, PickResult const& want) {
  EXPECT_EQ(got.first_index, want.first_index);
  EXPECT_EQ(got.second_index, want.second_index);
  EXPECT_NEAR(got.distance, want.distance, 1e-9);
  EXPECT_EQ(got.symmetry_index, want.symmetry_index);
}

TEST_F(PickTest, BoxFromWindowCornersSpansTheRectangle) {
  std::vector<Cartesian> const box = CentreBox();
  ASSERT_EQ(box.size(), 8u);
  EXPECT_TRUE(glyphtest::Near(box[0], P(-1, 1, 10), 1e-5)) << box[0];
  EXPECT_TRUE(glyphtest::Near(box[1], P(-1, 1, -10), 1e-5)) << box[1];
  EXPECT_TRUE(glyphtest::Near(box[4], P(1, -1, 10), 1e-5)) << box[4];
  EXPECT_TRUE(glyphtest::Near(box[7], P(-1, -1, -10), 1e-5)) << box[7];
}

TEST_F(PickTest, FindPointChoosesThePointNearestThePickLine) {
  std::vector<Cartesian> const points = {P(0.5, 0.5, 0), P(0.1, 0, 3), P(3, 0, 0), P(0, 0.1, 0)};
  ExpectPick(FindPoint(obj, points, CentreBox(), 0), {1, -1, -1.0, -1});
  ExpectPick(FindPoint(obj, {}, CentreBox(), 1), {-1, -1, -1.0, -1});
  ExpectPick(FindPoint(obj, {P(3, 0, 0)}, CentreBox(), 0), {-1, -1, -1.0, -1});
}

TEST_F(PickTest, FindPointTriesSymmetryOnlyWhenAskedAndOnlyAfterThePlainPoints) {
  obj.SetSymmetryMatrices({Translation(10, 0, 0), Translation(-5, 0.2, 0), Translation(-5, 0, 0)});
  std::vector<Cartesian> const outside = {P(5, 0, 0)};
  // Matrix 1 is the first to bring the point into the box, though matrix 2 would bring it closer.
  ExpectPick(FindPoint(obj, outside, CentreBox(), 1), {0, -1, -1.0, 1});
  ExpectPick(FindPoint(obj, outside, CentreBox(), 0), {-1, -1, -1.0, -1});
  // A plain point inside wins over a nearer symmetry copy.
  ExpectPick(FindPoint(obj, {P(0.5, 0, 0), P(5, 0, 0)}, CentreBox(), 1), {0, -1, -1.0, -1});
}

TEST_F(PickTest, FindPointPlacesPointsByRotationAndOriginButTestsDepthUnrotated) {
  // A quarter turn about y: (x, y, z) is drawn at (z, y, -x) + origin.
  obj.quat = Quat(0.0, 1.0, 0.0, 1, 90.0);
  obj.origin = P(-9.5, 0, 0);
  std::vector<Cartesian> const points = {
      P(0, 0, 0),       // drawn at (-9.5, 0, 0): outside the box
      P(0, 0, 10.2),    // drawn at (0.7, 0, 0), but z 10.2 lies before the near plane
      P(0, 0.8, 9.7)};  // drawn at (0.2, 0.8, 0)
  ExpectPick(FindPoint(obj, points, CentreBox(), 0), {2, -1, -1.0, -1});
}

TEST_F(PickTest, ShortBoxPicksNothing) {
  std::vector<Cartesian> box = CentreBox();
  box.pop_back();
  std::vector<Cartesian> const points = {P(0, 0, 0), P(0.1, 0, 0)};
  ExpectPick(FindPoint(obj, points, box, 1), {-1, -1, -1.0, -1});
  ExpectPick(FindLine(obj, {SimpleConnection(P(-1, 0.1, 0), P(1, 0.1, 0), "")}, box, 1),
             {-1, -1, 1e8, -1});
  ExpectPick(FindLine(obj, points, box, {{1}, {0}}, 1), {-1, -1, 1e8, -1});
  ExpectPick(FindLine(obj, points, {}, {{}, {}}, 1), {-1, -1, 1e8, -1});
}

// A segment along x at height y, whose closest point to the z axis lies at parameter t.
SimpleConnection Across(double t, double y, double z = 0.0) {
  return SimpleConnection(P(-2 * t, y, z), P(2 - 2 * t, y, z), "");
}

TEST_F(PickTest, FindLineSegmentsPickAnEndOrTheWholeLine) {
  struct Case {
    char const* name;
    std::vector<SimpleConnection> lines;
    PickResult want;
  };
  Case const cases[] = {
      {"first end", {Across(0.05, 0.2)}, {0, -1, 0.2, -1}},
      {"second end", {Across(0.95, 0.2)}, {-1, 0, 0.2, -1}},
      {"whole line", {Across(0.5, 0.2)}, {0, 0, 0.2, -1}},
      {"lower boundary of the middle", {Across(0.25, 0.2)}, {0, 0, 0.2, -1}},
      {"upper boundary of the middle", {Across(0.75, 0.2)}, {0, 0, 0.2, -1}},
      {"beyond the second end", {Across(1.25, 0.2)}, {-1, -1, 1e8, -1}},
      {"before the first end", {Across(-0.25, 0.2)}, {-1, -1, 1e8, -1}},
      {"just under 0.5 away", {Across(0.5, 0.49)}, {0, 0, 0.49, -1}},
      {"0.5 away", {Across(0.5, 0.5)}, {-1, -1, 1e8, -1}},
      {"ties go to the earlier", {Across(0.5, 3), Across(0.05, 0.2), Across(0.5, -0.2)},
       {1, -1, 0.2, -1}},
      {"a later closer one wins", {Across(0.5, 0.3), Across(0.95, -0.1)}, {-1, 1, 0.1, -1}},
      {"parallel to the pick line", {SimpleConnection(P(0.1, 0, -1), P(0.1, 0, 1), "")},
       {-1, -1, 1e8, -1}},
      {"zero length", {SimpleConnection(P(0.1, 0, 0), P(0.1, 0, 0), "")}, {-1, -1, 1e8, -1}},
      {"an end before the near plane",
       {SimpleConnection(P(-1, 0.2, 0), P(1, 0.2, 10.5), "")}, {-1, -1, 1e8, -1}},
      {"an end beyond the far plane",
       {SimpleConnection(P(-1, 0.2, -10.5), P(1, 0.2, 0), "")}, {-1, -1, 1e8, -1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPick(FindLine(obj, c.lines, CentreBox(), 1), c.want);
  }
}

TEST_F(PickTest, FindLineSegmentUnderSymmetry) {
  obj.SetSymmetryMatrices({Translation(20, 0, 0), Translation(0, -4.7, 0)});
  std::vector<SimpleConnection> const lines = {Across(0.5, 5)};
  ExpectPick(FindLine(obj, lines, CentreBox(), 1), {0, 0, 0.3, 1});
  ExpectPick(FindLine(obj, lines, CentreBox(), 0), {-1, -1, 1e8, -1});
  // The untransformed segment is tried first, and a copy wins only when closer.
  ExpectPick(FindLine(obj, {Across(0.05, 0.1)}, CentreBox(), 1), {0, -1, 0.1, -1});
}

TEST_F(PickTest, FindLinePickLineIsTurnedBackButNotShifted) {
  // A quarter turn about z; the box round (2, 0) turned back lies round (0, -2). The origin is
  // not taken off.
  obj.quat = Quat(0.0, 0.0, 1.0, 1, 90.0);
  obj.origin = P(5, 5, 0);
  std::vector<SimpleConnection> const lines = {
      SimpleConnection(P(1, 0.1, 0), P(3, 0.1, 0), ""),     // through the box as drawn
      SimpleConnection(P(-1, -1.9, 0), P(1, -1.9, 0), "")};  // across the turned pick line
  ExpectPick(FindLine(obj, lines, PickBox(1, 3, -1, 1), 0), {1, 1, 0.1, -1});
}

TEST_F(PickTest, FindLineBondsPickEndsInsideTheDepthPlanes) {
  struct Case {
    char const* name;
    std::vector<Cartesian> points;
    std::vector<std::vector<int>> bonds;
    PickResult want;
  };
  Case const cases[] = {
      {"whole bond", {P(-1, 0.2, 0), P(1, 0.2, 0)}, {{1}, {0}}, {0, 1, 0.2, -1}},
      {"first end inside, the other before the near plane",
       {P(-0.1, 0.2, 0), P(1.9, 0.2, 12)}, {{1}, {0}}, {0, -1, 0.2, -1}},
      {"the bonded end inside, seen from the outer one",
       {P(-0.1, 0.2, 0), P(1.9, 0.2, 12)}, {{}, {0}}, {-1, 0, 0.2, -1}},
      {"the end nearest the line outside", {P(-0.1, 0.2, 12), P(1.9, 0.2, 0)}, {{1}, {}},
       {-1, -1, 1e8, -1}},
      {"the bonded end nearest the line outside", {P(1.9, 0.2, 0), P(-0.1, 0.2, 12)},
       {{1}, {}}, {-1, -1, 1e8, -1}},
      {"the middle with one end outside", {P(-1, 0.2, 0), P(1, 0.2, 12)}, {{1}, {0}},
       {-1, -1, 1e8, -1}},
      {"both ends outside", {P(-1, 0.2, 12), P(1, 0.2, 12)}, {{1}, {0}}, {-1, -1, 1e8, -1}},
      {"0.5 away", {P(-1, 0.5, 0), P(1, 0.5, 0)}, {{1}, {0}}, {-1, -1, 1e8, -1}},
      {"isolated atom", {P(-1, 3, 0), P(1, 3, 0), P(0.1, 0, 0)}, {{1}, {0}, {}},
       {2, -1, 0.1, -1}},
      {"isolated atom farther than a bond", {P(-1, 0.05, 0), P(1, 0.05, 0), P(0.1, 0, 0)},
       {{1}, {0}, {}}, {0, 1, 0.05, -1}},
      {"an atom with bonds is no isolated atom", {P(0.1, 0, 0), P(0.1, 0, -9)}, {{1}, {0}},
       {-1, -1, 1e8, -1}},
      {"bonded indices outside the list", {P(-1, 0.2, 0), P(1, 0.2, 0)}, {{5, -1, 1}, {2}},
       {0, 1, 0.2, -1}},
      {"more entries than points", {P(-1, 0.2, 0), P(1, 0.2, 0)}, {{1}, {0}, {}, {0}},
       {0, 1, 0.2, -1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPick(FindLine(obj, c.points, CentreBox(), c.bonds, 1), c.want);
  }
}

TEST_F(PickTest, FindLineBondsUnderSymmetry) {
  obj.SetSymmetryMatrices({Translation(0, -4.6, 0)});
  std::vector<Cartesian> const points = {P(-1, 5, 0), P(1, 5, 0), P(6, 0.3, 0)};
  std::vector<std::vector<int>> const bonds = {{1}, {0}, {}};
  // The bond moves to 0.4 from the line; the isolated atom, moved to (6, -4.3), stays out.
  ExpectPick(FindLine(obj, points, CentreBox(), bonds, 1), {0, 1, 0.4, 0});
  ExpectPick(FindLine(obj, points, CentreBox(), bonds, 0), {-1, -1, 1e8, -1});
  // An isolated atom found under symmetry carries the matrix and its moved distance.
  obj.SetSymmetryMatrices({Translation(-6, -0.1, 0)});
  ExpectPick(FindLine(obj, points, CentreBox(), bonds, 1), {2, -1, 0.2, 0});
}

TEST_F(PickTest, PointsInVolumeAfterRotationAndOrigin) {
  Volume none;
  std::vector<Cartesian> const points = {P(0, 0, 0), P(2, 0, 0), P(0, 2, 0), P(1, 0.5, 0),
                                         P(-7, -7, 3)};
  EXPECT_EQ(GetPointsInVolume(obj, points, none), (std::vector<int>{0, 1, 2, 3, 4}));

  // Two planes whose normals face away from what they keep: x <= 1 and y <= 1.
  Volume two;
  two.AddPlane(Plane(1, 0, 0, -1));
  two.AddPlane(Plane(0, 2, 0, -2));
  EXPECT_EQ(GetPointsInVolume(obj, points, two), (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(GetPointsInVolume(obj, {}, two), std::vector<int>{});

  // Turned a quarter about z ((x, y) drawn at (-y, x)) and moved by (0.5, 0, 0).
  obj.quat = Quat(0.0, 0.0, 1.0, 1, 90.0);
  obj.origin = P(0.5, 0, 0);
  EXPECT_EQ(GetPointsInVolume(obj, {P(0, 0, 0), P(0.8, 0, 0), P(2, 0, 0), P(0, -0.6, 0)}, two),
            (std::vector<int>{0, 1}));

  // A point drawn on the plane's foot point is kept, with the normalisation's message.
  std::vector<int> inside;
  std::string const out =
      qeltest::Capture([&] { inside = GetPointsInVolume(obj, {P(0, -0.5, 0)}, two); }).out;
  EXPECT_EQ(inside, std::vector<int>{0});
  EXPECT_NE(out.find("zero length vector in Cartesian::normalize"), std::string::npos) << out;
}

// Nucleic guide data from chains of points; guide1 entries given per chain (or none).
SplineInfo Guides(std::vector<std::vector<Cartesian>> const& points,
                  std::vector<std::vector<Cartesian>> const& guide1 = {}) {
  SplineInfo s;
  s.nucleic_points = points;
  s.nucleic_guide1 = guide1;
  return s;
}

// n points (i, 0, z).
std::vector<Cartesian> Row(int n, double z = 0.0) {
  std::vector<Cartesian> out;
  for (int i = 0; i < n; ++i) out.push_back(P(i, 0, z));
  return out;
}

// The row with point i moved to y = 6, beyond the start of the lines that cross it below.
std::vector<Cartesian> Behind(std::vector<Cartesian> row, std::size_t i) {
  row[i].y = 6.0;
  return row;
}

TEST(ClosestSplinePoint, NearestPointAboveZeroDistance) {
  Cartesian const stored(5, 5, 5, 7);  // its fourth value tells the copy from the given point
  struct Case {
    char const* name;
    std::vector<std::vector<Cartesian>> chains;
    Cartesian point;
    Cartesian want;
    double want_a;
  };
  Case const cases[] = {
      {"coincident point never chosen", {{P(0, 0, 0), P(1, 0, 0), P(3, 0, 0)}}, P(0, 0, 0),
       P(1, 0, 0), 1},
      {"first of equals", {{P(1, 0, 0), P(3, 0, 0)}}, P(2, 0, 0), P(1, 0, 0), 1},
      {"across guide chains", {{P(9, 0, 0)}, {}, {P(1, 1, 0), P(0, 0.5, 0)}}, P(0, 0, 0),
       P(0, 0.5, 0), 1},
      {"nothing qualifies: the first point", {{stored}, {P(5, 5, 5)}}, P(5, 5, 5), stored, 7},
      {"nothing qualifies, empty first chain", {{}, {P(5, 5, 5)}}, Cartesian(5, 5, 5, 3),
       P(5, 5, 5), 3},
      {"no guide chain", {}, Cartesian(1, 2, 3, 3), P(1, 2, 3), 3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Cartesian const got = GetClosestSplinePoint(c.point, Guides(c.chains));
    EXPECT_TRUE(glyphtest::Near(got, c.want, 1e-12)) << got;
    EXPECT_EQ(got.a, c.want_a);
  }
}

TEST(ClosestSplinePoint, LineFormSearchesRefinesAndCorrects) {
  // Lines cross over the row at height z = 1 going down y from y = 5 to y = -5 (t 0.5 at every
  // point, L 10, u = -y): c = (g.u) d / 10 with d the chosen point's distance, and w = (0, 0, 1).
  auto down = [](double x) { return std::vector<Cartesian>{P(x, 5, 1), P(x, -5, 1)}; };
  std::vector<Cartesian> const up(20, P(0, 1, 0));     // g.u = -1, w.g = 0
  std::vector<Cartesian> const tilted(20, P(0, 3, 4));  // g.u = -0.6, w.g = 0.8
  std::vector<Cartesian> const away(20, P(0, 3, -4));   // g.u = -0.6, w.g = -0.8
  struct Case {
    char const* name;
    SplineInfo splines;
    std::vector<Cartesian> line;
    Cartesian want;
  };
  Case const cases[] = {
      // Point 8 in the coarse search, d 1: t' = 0.5 + 0.1.
      {"interior point, correction subtracted", Guides({Row(20)}, {up}), down(8), P(8, -1, 1)},
      // Points 4 and 8 tie at d sqrt(5); the refinement finds point 6 at d 1.
      {"refined between every fourth point", Guides({Row(20)}, {tilted}), down(6),
       P(6, -0.6, 1)},
      // Point 0 wins the coarse search, clamped to 4; refined to 2, within 4 of the start.
      {"near the start, guide towards the line: added", Guides({Row(20)}, {tilted}), down(2),
       P(2, 0.6, 1)},
      {"near the start, guide away from the line: subtracted", Guides({Row(20)}, {away}),
       down(2), P(2, -0.6, 1)},
      // Point 16 clamped to 15, refined to 18, above length - 5.
      {"near the end, guide towards the line: added", Guides({Row(20)}, {tilted}), down(18),
       P(18, 0.6, 1)},
      // Points 4 and 15 are the last ones outside either end's four: subtracted.
      {"point 4, guide towards the line: subtracted", Guides({Row(20)}, {tilted}), down(4),
       P(4, -0.6, 1)},
      {"point 3, guide towards the line: added", Guides({Row(20)}, {tilted}), down(3),
       P(3, 0.6, 1)},
      // Point 16 clamped to 15, refined to 15.
      {"point 15, guide towards the line: subtracted", Guides({Row(20)}, {tilted}), down(15),
       P(15, -0.6, 1)},
      // Point 0 clamped to 4 and not bettered: point 0's d and t at point 4, subtracted.
      {"the clamped index kept when the refinement finds nothing nearer",
       Guides({Row(20)}, {tilted}), down(0), P(0, -0.6, 1)},
      // Point 16 clamped to 15: the refinement stops at 18 (d sqrt 2, added), short of 19.
      {"the refinement ends three past the clamped index", Guides({Row(20)}, {tilted}),
       down(19), P(19, 5 - 10 * (0.5 - 0.06 * std::sqrt(2.0)), 1)},
      // Point 8 lies before s (t -0.1) at d 1: the coarse search takes 4, refined to 7.
      {"the coarse search only ahead of s", Guides({Behind(Row(20), 8)}, {tilted}), down(8),
       P(8, 5 - 10 * (0.5 + 0.06 * std::sqrt(2.0)), 1)},
      {"the nearer guide chain", Guides({Row(20, -1), Row(20)}, {tilted, up}), down(8),
       P(8, -1, 1)},
      // Six points: point 4 clamped to 1, the refinement from -3 kept inside the chain.
      {"six-point chain", Guides({Row(6)}, {std::vector<Cartesian>(6, P(0, 1, 0))}), down(3),
       P(3, -1, 1)},
      // Three points: the clamps give -2, kept at 0.
      {"three-point chain", Guides({Row(3)}, {std::vector<Cartesian>(3, P(0, 3, 4))}), down(1),
       P(1, 0.6, 1)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Cartesian const got = GetClosestSplinePoint(c.line, c.splines);
    EXPECT_TRUE(glyphtest::Near(got, c.want, 1e-9)) << got;
  }
}

TEST(ClosestSplinePoint, LineFormFallsBackToTheSecondPoint) {
  std::vector<Cartesian> row = Row(12);
  row[0] = P(0, 0, 0.5);  // t = 0: skipped by the search ahead of s, taken by the refinement
  std::vector<Cartesian> const along = {P(0, 0, 1), P(10, 0, 1)};
  std::vector<Cartesian> const guide(12, P(0, 1, 0));  // across the line: c = 0, so t' = 0
  EXPECT_TRUE(glyphtest::Near(GetClosestSplinePoint(along, Guides({row}, {guide})), P(10, 0, 1)));

  Cartesian const r(10, 0, 1, 1);
  struct Case {
    char const* name;
    SplineInfo splines;
  };
  Case const cases[] = {
      {"no nucleic chain", Guides({})},
      {"nothing ahead, empty first chain", Guides({{}, {P(-3, 0, 0), P(-2, 0, 0)}})},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(glyphtest::Near(GetClosestSplinePoint({P(0, 0, 1), r}, c.splines), r));
  }

  // A line of zero length: every distance fails, and t' is not a number.
  Cartesian got;
  std::string const out = qeltest::Capture([&] {
    got = GetClosestSplinePoint({P(3, 3, 3), P(3, 3, 3)}, Guides({Row(12)}, {guide}));
  }).out;
  EXPECT_TRUE(glyphtest::Near(got, P(3, 3, 3)));
  EXPECT_NE(out.find("Zero length line in DistanceBetweenPointAndLine"), std::string::npos);
  // Short lists have no second point.
  EXPECT_TRUE(glyphtest::Near(
      GetClosestSplinePoint(std::vector<Cartesian>{P(1, 2, 3)}, Guides({Row(12)})), P(1, 2, 3)));
  EXPECT_TRUE(glyphtest::Near(GetClosestSplinePoint(std::vector<Cartesian>{}, Guides({Row(12)})),
                              P(0, 0, 0)));
}

}  // namespace
