// Planes, convex volumes and labelled segments.
#include <cmath>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/plane.h"
#include "geometry/simpleconnection.h"
#include "geometry/volume.h"
#include "tests/harness/capture.h"

namespace {

// Tests planes written as Ax + By + Cz + D = 0 and volumes made of them. Plane tests fix how
// coefficients come out of three points and how a plane is turned back into points; volume tests
// depend on that orientation, since a point is outside once it lies on the side a normal points
// away from. InsideEveryPlane repeats that test from scratch and serves as the reference for
// PointInVolume. Impossible cases are recognised by the value 1e7 or by the text that
// Cartesian::normalize prints.
void ExpectCart(const Cartesian& c, double x, double y, double z, double a) {
  EXPECT_NEAR(c.x, x, 1e-12);
  EXPECT_NEAR(c.y, y, 1e-12);
  EXPECT_NEAR(c.z, z, 1e-12);
  EXPECT_DOUBLE_EQ(c.a, a);
}

void ExpectPlane(const Plane& p, double a, double b, double c, double d) {
  EXPECT_NEAR(p.get_A(), a, 1e-12);
  EXPECT_NEAR(p.get_B(), b, 1e-12);
  EXPECT_NEAR(p.get_C(), c, 1e-12);
  EXPECT_NEAR(p.get_D(), d, 1e-12);
}

double Eval(const Plane& p, const Cartesian& x) {
  // Zero on the plane and positive on the side the normal points to; it is a distance only when
  // the normal has unit length.
  return p.get_A() * x.x + p.get_B() * x.y + p.get_C() * x.z + p.get_D();
}

bool IsSentinel(const Cartesian& c) {
  return c.x == 1e7 && c.y == 1e7 && c.z == 1e7 && c.a == 1e7;
}

TEST(PlaneConstruct, DefaultIsZeroPlaneAndValueForms) {
  ExpectPlane(Plane(), 0, 0, 0, 0);
  ExpectPlane(Plane(1, 2, 3, 4), 1, 2, 3, 4);
  ExpectPlane(Plane(Cartesian(5, 6, 7, 9)), 5, 6, 7, 0);
  Plane p;
  p.SetABCD(-1, -2, -3, -4);
  ExpectPlane(p, -1, -2, -3, -4);
  p.set_A(10);
  p.set_B(20);
  p.set_C(30);
  p.set_D(40);
  ExpectPlane(p, 10, 20, 30, 40);
  ExpectCart(p.get_normal(), 10, 20, 30, 1);
}

TEST(PlaneConstruct, ThroughThreePointsFacesCounterClockwiseSide) {
  struct Case {
    Cartesian p1, p2, p3;
    double a, b, c, d;
  } cases[] = {
      {{0, 0, 2, 1}, {0, 1, 2, 1}, {-1, 0, 2, 1}, 0, 0, 1, -2},
      {{0, 0, 2, 1}, {-1, 0, 2, 1}, {0, 1, 2, 1}, 0, 0, -1, 2},
      // Fourth values are ignored.
      {{0, 0, 2, 7}, {0, 1, 2, -3}, {-1, 0, 2, 0}, 0, 0, 1, -2},
      // Unnormalised: (p2 - p1) x (p3 - p1) = (0, 0, 6).
      {{1, 1, 0, 1}, {4, 1, 0, 1}, {1, 3, 0, 1}, 0, 0, 6, 0},
      {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, 1, 1, 1, -1},
      // Collinear points give a zero normal.
      {{0, 0, 0, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.a << " " << k.b << " " << k.c << " " << k.d);
    // The normal is (p2 - p1) x (p3 - p1) and D is minus its dot product with p1. In the first
    // case (0, 1, 0) x (-1, 0, 0) = (0, 0, 1), so D = -2; swapping p2 and p3 in the second
    // reverses both signs.
    Plane p(k.p1, k.p2, k.p3);
    ExpectPlane(p, k.a, k.b, k.c, k.d);
    for (const Cartesian* q : {&k.p1, &k.p2, &k.p3}) EXPECT_NEAR(Eval(p, *q), 0.0, 1e-12);

    double a1[3] = {k.p1.x, k.p1.y, k.p1.z};
    double a2[3] = {k.p2.x, k.p2.y, k.p2.z};
    double a3[3] = {k.p3.x, k.p3.y, k.p3.z};
    ExpectPlane(Plane(a1, a2, a3), k.a, k.b, k.c, k.d);
    Plane r(9, 9, 9, 9);
    r.CalculateFromVertices(a1, a2, a3);
    ExpectPlane(r, k.a, k.b, k.c, k.d);
  }
}

TEST(PlaneNormalize, UnitNormalAndScaledConstant) {
  Plane p(0, 0, 2, -4);
  p.Normalize();
  ExpectPlane(p, 0, 0, 1, -2);
  Plane q(3, 0, 4, 10);
  // D is divided by the length as well, or the plane would move: |(3, 0, 4)| = 5 turns 10 into 2.
  q.Normalize();
  ExpectPlane(q, 0.6, 0, 0.8, 2);
}

TEST(PlaneNormalize, ZeroNormalReportsAndKeepsCoefficients) {
  Plane p(0, 0, 0, 0);
  auto cap = qeltest::Capture([&] { p.Normalize(); });
  EXPECT_NE(cap.out.find("zero length vector in Cartesian::normalize"), std::string::npos)
      << cap.out;
  EXPECT_EQ(p.get_A(), 0.0);
  EXPECT_EQ(p.get_B(), 0.0);
  EXPECT_EQ(p.get_C(), 0.0);
}

TEST(PlaneLineIntersection, HitsAndParallelSentinel) {
  const Plane z2(0, 0, 1, -2);
  ExpectCart(z2.line_plane_intersection({0, 0, 0, 1}, {0, 0, 1, 1}), 0, 0, 2, 1);
  // The line is infinite: a hit outside the segment, and the points' fourth values don't leak.
  ExpectCart(z2.line_plane_intersection({1, 1, 5, 3}, {1, 1, 4, 3}), 1, 1, 2, 1);
  // The normal need not have unit length: z reaches 2 half way along (1, 0, 4), which gives x =
  // 0.5.
  ExpectCart(Plane(0, 0, 2, -4).line_plane_intersection({0, 0, 0, 1}, {1, 0, 4, 1}), 0.5, 0, 2,
             1);
  // Parallel line, coincident points, and a normal too short for the absolute tolerance.
  EXPECT_TRUE(IsSentinel(z2.line_plane_intersection({0, 0, 0, 1}, {1, 0, 0, 1})));
  EXPECT_TRUE(IsSentinel(z2.line_plane_intersection({3, 3, 3, 1}, {3, 3, 3, 1})));
  // The same plane with a unit normal would be hit at the origin; here the product of normal and
  // direction, 1e-9, counts as parallel.
  EXPECT_TRUE(IsSentinel(Plane(0, 0, 1e-9, 0).line_plane_intersection({0, 0, 0, 1}, {0, 0, 1, 1})));
}

TEST(PlaneProjection, UpperBlockRemovesNormalComponent) {
  matrix m = Plane(0, 0, 1, 5).GetProjectionMatrix();
  ASSERT_EQ(m.get_rows(), 4u);
  ASSERT_EQ(m.get_columns(), 4u);
  // The matrix is I - n n^T, so n = (0, 0, 1) clears the z entry alone; D = 5 leaves no trace,
  // because only the direction is projected.
  const double diag[4] = {1, 1, 0, 1};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m(i, j), i == j ? diag[i] : 0.0) << i << "," << j;

  Plane p(1, 2, 2, 7);
  // Normalised first, since n n^T removes exactly the normal component only for a unit n. Here
  // |(1, 2, 2)| = 3.
  p.Normalize();
  matrix P = p.GetProjectionMatrix();
  Cartesian n = P * p.get_normal();
  ExpectCart(n, 0, 0, 0, 1);
  Cartesian in_plane(2, -1, 0, 1);  // perpendicular to (1, 2, 2)
  ExpectCart(P * in_plane, 2, -1, 0, 1);
}

TEST(PlanePoints, FootOfPerpendicularFirstAndSameOrientation) {
  std::vector<Cartesian> pts = Plane(0, 0, 2, -4).find_points_on_plane();
  ASSERT_EQ(pts.size(), 3u);
  // The foot is -D n / |n|^2 = 4 * (0, 0, 2) / 4. The other two points follow counter-clockwise as
  // seen from the side the normal points to.
  ExpectCart(pts[0], 0, 0, 2, 1);
  ExpectCart(pts[1], 0, 1, 2, 1);
  ExpectCart(pts[2], -1, 0, 2, 1);

  const Plane planes[] = {{0, 0, 2, -4}, {1, 0, 0, 3}, {0, -5, 0, 1}, {1, 2, 3, 4},
                          {-3, 1, 1, 0}, {1, 1, 0, -2}, {2, 2, 2, 2}};
  for (const Plane& p : planes) {
    SCOPED_TRACE(::testing::Message() << p);
    std::vector<Cartesian> q = p.find_points_on_plane();
    ASSERT_EQ(q.size(), 3u);
    for (const Cartesian& c : q) {
      EXPECT_NEAR(Eval(p, c), 0.0, 1e-12);
      EXPECT_EQ(c.a, 1.0);
    }
    // P0 is the foot of the perpendicular from the origin: parallel to the normal.
    Cartesian cr = Cartesian::CrossProduct(q[0], p.get_normal());
    EXPECT_NEAR(cr.length(), 0.0, 1e-12);
    // The plane through the three points faces the same way, with distinct points.
    Plane back(q[0], q[1], q[2]);
    EXPECT_GT(Cartesian::DotProduct(back.get_normal(), p.get_normal()), 0.0);
  }
}

TEST(PlanePoints, ZeroNormalGivesSentinelFoot) {
  std::vector<Cartesian> pts;
  auto cap = qeltest::Capture([&] { pts = Plane(0, 0, 0, 1).find_points_on_plane(); });
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].x, 1e7);
  EXPECT_EQ(pts[0].y, 1e7);
  EXPECT_EQ(pts[0].z, 1e7);
  EXPECT_NE(cap.out.find("zero length vector in Cartesian::normalize"), std::string::npos);
}

TEST(VolumeContains, SinglePlaneSides) {
  Volume v;
  v.AddPlane(Plane(0, 0, 1, -2));
  struct Case {
    Cartesian p;
    bool inside;
  } cases[] = {
      {{0, 0, 3, 1}, true},     {{0, 0, 1, 1}, false},      {{5, 5, 2, 1}, true},
      {{-7, 3, 2.5, 1}, true},  {{100, -100, 1.999, 1}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.p.x << " " << k.p.y << " " << k.p.z);
    // The normal points up, so larger z is inside. A point on the plane, like (5, 5, 2), counts as
    // inside.
    EXPECT_EQ(v.PointInVolume(k.p), k.inside);
    double xyz[3] = {k.p.x, k.p.y, k.p.z};
    EXPECT_EQ(v.PointInVolume(xyz), k.inside);
  }
}

TEST(VolumeContains, PointOnPlaneFootCountsInsideWithMessage) {
  Volume v;
  v.AddPlane(Plane(0, 0, 1, -2));
  bool inside = false;
  // The point is the foot itself, so the direction between them has no length. normalize reports
  // that, and the dot product does not come out above zero, which keeps the point inside.
  auto cap = qeltest::Capture([&] { inside = v.PointInVolume(Cartesian(0, 0, 2, 1)); });
  EXPECT_TRUE(inside);
  EXPECT_NE(cap.out.find("zero length vector in Cartesian::normalize"), std::string::npos);
}

TEST(VolumeContains, BoxOfSeveralPlanes) {
  Volume v;
  const Cartesian o(0, 0, 0, 1), x(1, 0, 0, 1), y(0, 1, 0, 1), z(0, 0, 1, 1);
  // The order of the vertices turns the normal inward: x cross y is +z. With two vertices swapped
  // the plane would keep the opposite side.
  v.AddPlane(Plane(o, x, y));       // z >= 0
  v.AddPlane(Plane(o, z, x));       // y >= 0
  v.AddPlane(Plane(o, y, z));       // x >= 0
  v.AddPlane(Plane(0, 0, -1, 1));   // z <= 1
  v.AddPlane(Plane(0, -1, 0, 1));   // y <= 1
  v.AddPlane(Plane(-1, 0, 0, 1));   // x <= 1
  EXPECT_EQ(v.GetNumberOfPlanes(), 6);
  struct Case {
    Cartesian p;
    bool inside;
  } cases[] = {
      {{0.5, 0.5, 0.5, 1}, true},  {{0.1, 0.9, 0.2, 1}, true},  {{1.5, 0.5, 0.5, 1}, false},
      {{0.5, -0.1, 0.5, 1}, false}, {{0.5, 0.5, 1.01, 1}, false}, {{0.5, 0.5, 1.0, 1}, true},
      // Outside two planes at once: all planes are visited, the answer stays false.
      {{-1, -1, 0.5, 1}, false},   {{2, 2, 2, 1}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.p.x << " " << k.p.y << " " << k.p.z);
    EXPECT_EQ(v.PointInVolume(k.p), k.inside);
  }
}

TEST(VolumeContains, EmptyVolumeHoldsEverything) {
  Volume v;
  EXPECT_EQ(v.GetNumberOfPlanes(), 0);
  // A point is excluded only by a plane, and there is none.
  EXPECT_TRUE(v.PointInVolume(Cartesian(1e9, -1e9, 3, 1)));
  double xyz[3] = {0, 0, 0};
  EXPECT_TRUE(v.PointInVolume(xyz));
}

// Whether p lies inside, each plane's point and normal worked out afresh at the point.
bool InsideEveryPlane(Volume const& v, Cartesian const& p) {
  bool inside = true;
  for (int i = 0; i < v.GetNumberOfPlanes(); ++i) {
    Cartesian m = v.GetPlane(i).get_normal();
    m.normalize();
    // For the plane z = 2 facing up and p straight above its foot at z = 3, d points down and its
    // product with the normal is -1, so p is inside; at z = 1 it is +1 and p is out. Normalising d
    // can change the rounding of a product near zero, so that step is part of the answer.
    Cartesian d = v.GetPlane(i).find_points_on_plane()[0] - p;
    d.normalize();
    if (Cartesian::DotProduct(m, d) > 0.0) inside = false;
  }
  return inside;
}

// The planes are worked out as they are added; the answers stay those of planes worked out at
// every point: a view-like volume of six tilted planes, random points and points on each plane
// and a rounding either side of it, the copy of a volume, and a plane without a normal (reported
// at every test, as before, and not when added).
TEST(VolumeContains, PlanesWorkedOutOnceAnswerAsAtEveryPoint) {
  Volume frustum;
  frustum.AddPlane(Plane(0.3, 0.1, 0.95, 40.0));
  frustum.AddPlane(Plane(-0.2, 0.05, -0.97, 60.0));
  frustum.AddPlane(Plane(0.87, 0.0, 0.49, 12.5));
  frustum.AddPlane(Plane(-0.87, 0.02, 0.49, 12.5));
  frustum.AddPlane(Plane(0.01, 0.9, 0.43, 9.25));
  frustum.AddPlane(Plane(0.0, -0.9, 0.43, 9.25));
  std::mt19937 random(4242);
  std::uniform_real_distribution<double> at(-80.0, 80.0);
  std::vector<Cartesian> points;
  for (int i = 0; i < 20000; ++i) points.emplace_back(at(random), at(random), at(random), 1.0);
  for (int i = 0; i < frustum.GetNumberOfPlanes(); ++i) {
    std::vector<Cartesian> const on = frustum.GetPlane(i).find_points_on_plane();
    // on[0] is left out: it is the foot, where the direction has no length and normalize prints a
    // message. nextafter moves x and z by one representable step in opposite senses; with step 0
    // the point stays as it is.
    for (Cartesian const& p : {on[1], on[2]})
      for (double step : {-1.0, 0.0, 1.0})
        points.emplace_back(std::nextafter(p.x, p.x + step), p.y, std::nextafter(p.z, p.z - step), 1.0);
  }
  // Copied before a point is tested, so the copy cannot profit from anything left by an earlier
  // test.
  Volume const copy = frustum;
  int inside = 0;
  for (Cartesian const& p : points) {
    SCOPED_TRACE(::testing::Message() << p.x << " " << p.y << " " << p.z);
    // Stops at the first mismatch rather than listing one for each of the 20036 points.
    ASSERT_EQ(frustum.PointInVolume(p), InsideEveryPlane(frustum, p));
    ASSERT_EQ(copy.PointInVolume(p), frustum.PointInVolume(p));
    inside += frustum.PointInVolume(p);
  }
  // Agreement means little if the points nearly all fall on one side, so more than 100 have to be
  // inside and more than 100 outside.
  EXPECT_GT(inside, 100);
  EXPECT_LT(inside, static_cast<int>(points.size()) - 100);

  // Points in the plane, where the sign of the dot product with the direction unnormalised is
  // not that of the normalised direction's.
  struct OnPlane {
    // Written with many digits, since the last bits decide the sign here.
    double plane[4];
    double point[3];
  } const on_planes[] = {
      {{0.84377382226130537, 0.84165954451188907, -0.57959499402578474, 28.831724965606924},
       {-34.85086929481195, 7.2348664061846044, 9.5148650220789275}},
      {{-0.26712559673940206, 0.53682721017750712, -0.37900517960397195, -20.940667979157226},
       {-11.116774916912741, 14.347089673517544, -27.095103905410397}},
      {{-0.89501596815321394, -0.0430086199041253, -0.91820921794955668, 44.525468836364595},
       {62.193145893656848, 1.1634055861023009, -12.185051182313913}},
      {{0.92317232451425713, 0.3736221527098369, -0.96254387755291804, 8.5631265530925447},
       {-37.504634216291606, -1.6677899484911483, -27.721579960675026}},
  };
  for (OnPlane const& c : on_planes) {
    Volume one;
    one.AddPlane(Plane(c.plane[0], c.plane[1], c.plane[2], c.plane[3]));
    Cartesian const p(c.point[0], c.point[1], c.point[2], 1.0);
    EXPECT_EQ(one.PointInVolume(p), InsideEveryPlane(one, p)) << c.point[0];
  }

  // Planes added after points were tested, and a volume assigned over another, answer as theirs.
  Volume growing;
  Volume assigned;
  // This plane must vanish when the volume is assigned over.
  assigned.AddPlane(Plane(0, 0, 1, 100));
  for (int i = 0; i < frustum.GetNumberOfPlanes(); ++i) {
    growing.AddPlane(frustum.GetPlane(i));
    // From here assigned keeps four planes while growing goes on to six, so a shared list would
    // show.
    if (i == 3) assigned = growing;
    // Points are tested between additions, so anything kept from an earlier test must not hide the
    // new plane. Taking one point in 97 keeps this short: 207 of 20036.
    for (std::size_t k = 0; k < points.size(); k += 97) {
      ASSERT_EQ(growing.PointInVolume(points[k]), InsideEveryPlane(growing, points[k])) << i;
      ASSERT_EQ(assigned.PointInVolume(points[k]), InsideEveryPlane(assigned, points[k])) << i;
    }
  }

  Volume flat;
  auto added = qeltest::Capture([&] {
    flat.AddPlane(Plane(0, 0, 0, 1));
    flat.AddPlane(Plane(0, 0, 1, -2));
  });
  EXPECT_EQ(added.out, "");
  bool in = false;
  auto tested = qeltest::Capture([&] { in = flat.PointInVolume(Cartesian(0, 0, 3, 1)); });
  EXPECT_EQ(in, InsideEveryPlane(flat, Cartesian(0, 0, 3, 1)));
  EXPECT_NE(tested.out.find("zero length vector in Cartesian::normalize"), std::string::npos);
}

TEST(VolumePlanes, ReadByIndexInOrderAndCopied) {
  Volume v;
  Plane p(1, 2, 3, 4);
  v.AddPlane(p);
  v.AddPlane(Plane(5, 6, 7, 8));
  p.set_A(100);  // the volume holds a copy
  ASSERT_EQ(v.GetNumberOfPlanes(), 2);
  ExpectPlane(v.GetPlane(0), 1, 2, 3, 4);
  ExpectPlane(v.GetPlane(1), 5, 6, 7, 8);
  // Outside the list: the zero plane, not a read past the end.
  ExpectPlane(v.GetPlane(2), 0, 0, 0, 0);
  ExpectPlane(v.GetPlane(-1), 0, 0, 0, 0);
  Volume copy = v;
  ExpectPlane(copy.GetPlane(1), 5, 6, 7, 8);
}

TEST(PlaneVolumeOutput, CurrentStreamSettingsNoNewline) {
  std::ostringstream s;
  s << Plane(1, -2.5, 0, 4);
  EXPECT_EQ(s.str(), "1 -2.5 0 4");

  std::ostringstream f;
  f.setf(std::ios::fixed, std::ios::floatfield);
  f.precision(2);
  f << Plane(1, -2.5, 0, 4);
  // Matrix output forces six fixed decimals on the stream; plane output takes the two decimals it
  // finds.
  EXPECT_EQ(f.str(), "1.00 -2.50 0.00 4.00");
  EXPECT_EQ(f.precision(), 2);  // settings are used, not changed

  Volume v;
  v.AddPlane(Plane(0, 0, 1, -2));
  v.AddPlane(Plane(1, 0, 0, 0.5));
  std::ostringstream vs;
  vs << v;
  // Nothing separates the planes: Plane(1) follows directly on the -2 of the first.
  EXPECT_EQ(vs.str(), "Plane(0): 0 0 1 -2Plane(1): 1 0 0 0.5");
  std::ostringstream es;
  es << Volume();
  EXPECT_EQ(es.str(), "");
}

TEST(PlaneVolumeOutput, DecimalPointUnderCommaLocale) {
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  std::ostringstream s;
  s.imbue(std::locale("de_DE.UTF-8"));
  Volume v;
  // 1000.5 would show a thousands separator and the fractions a decimal comma if the stream's
  // locale were followed.
  v.AddPlane(Plane(0.5, 1.25, -2.75, 1000.5));
  s << v;
  comma.Restore();
  EXPECT_EQ(s.str(), "Plane(0): 0.5 1.25 -2.75 1000.5");
}

TEST(SimpleConnection, DefaultAndCopiedValues) {
  SimpleConnection d;
  ExpectCart(d.first, 0, 0, 0, 1);
  ExpectCart(d.second, 0, 0, 0, 1);
  EXPECT_EQ(d.label, "");

  SimpleConnection c(Cartesian(1, 2, 3, 0.5), Cartesian(4, 5, 6, 7), "2.85");
  // Fourth values are taken over as given, here 0.5 and 7, not reset to 1.
  ExpectCart(c.first, 1, 2, 3, 0.5);
  ExpectCart(c.second, 4, 5, 6, 7);
  EXPECT_EQ(c.label, "2.85");
  SimpleConnection e = c;
  e.label = "x";
  EXPECT_EQ(c.label, "2.85");
}

}  // namespace
