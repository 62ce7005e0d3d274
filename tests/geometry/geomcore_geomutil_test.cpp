// Geometric utilities: internal coordinates, torsions, point and line distances, screw axes and
// the standard view rotations.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/cartesian.h"
#include "geometry/geomutil.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "tests/geometry/geomcore_expect.h"
#include "tests/harness/capture.h"

namespace {

using geomtest::ExpectVec;
using geomtest::kPi;

// Tests geometric helpers by building an input whose answer is known and measuring the result by
// other means: a placed point is measured back with LineLength, Angle and DihedralAngle, a screw
// axis is recovered from a matrix assembled by ScrewTransform, and closest points are checked by
// the right angles they must make. Angles are listed in degrees and turned into radians with kDeg,
// except for Quat, which is given degrees. Failing calls run inside a capture, so the reported
// text and the fallback value are both seen.
const double kDeg = kPi / 180.0;
const std::string kCollinear = "Int2Cart(): Collinearity detected. Coordinates not computed.\n";

void ExpectOrigin(const Cartesian& c) {
  EXPECT_EQ(c.x, 0.0);
  EXPECT_EQ(c.y, 0.0);
  EXPECT_EQ(c.z, 0.0);
  EXPECT_EQ(c.a, 1.0);
}

// The difference of two angles brought into (-pi, pi].
double AngleDiff(double a, double b) {
  // fmod keeps the sign of its first argument and leaves |d| below 2 pi, so one correction is
  // enough. For a = -179 and b = 180 degrees, d = -359 becomes 1.
  double d = std::fmod(a - b, 2 * kPi);
  if (d > kPi) d -= 2 * kPi;
  if (d <= -kPi) d += 2 * kPi;
  return d;
}

// Reference points used by the internal-coordinate checks, at the origin and shifted.
struct Frame {
  Cartesian A, B, C;
};
// The second frame is the first moved by (3, -2, 5), so a result that depends on the origin shows
// up; the third has no edge along an axis.
const Frame kFrames[] = {
    {{0, 0, 0, 1}, {1.5, 0, 0, 1}, {2, 1.4, 0.3, 1}},
    {{3, -2, 5, 1}, {4.5, -2, 5, 1}, {5, -0.6, 5.3, 1}},
    {{0.2, 0.1, -0.3, 1}, {-1.1, 0.9, 0.4, 1}, {-1.6, 2.2, -0.5, 1}},
};

TEST(CartFrom3Carts, TorsionFormReproducesLengthAngleAndTorsion) {
  const double dist = 1.3;
  const double angle = 110 * kDeg;
  for (const Frame& f : kFrames) {
    for (double t : {-180.0, -179.0, -120.0, -60.0, -1.0, 0.0, 45.0, 90.0, 150.0, 180.0}) {
      SCOPED_TRACE(::testing::Message() << "torsion " << t << " frame " << f.A.x);
      // The last argument 0 selects the torsion form: dist is the length X-A, angle is X-A-B and
      // the sixth argument is the torsion X-A-B-C.
      Cartesian X = GetCartFrom3Carts(f.A, dist, f.B, angle, f.C, t * kDeg, 0);
      EXPECT_EQ(X.a, 1.0);
      EXPECT_NEAR(LineLength(X, f.A), dist, 1e-12);
      EXPECT_NEAR(Angle(X, f.A, f.B), angle, 1e-12);
      EXPECT_NEAR(AngleDiff(DihedralAngle(X, f.A, f.B, f.C), t * kDeg), 0.0, 1e-12);
    }
  }
}

TEST(CartFrom3Carts, TwoAngleFormOnTheChosenSide) {
  const double dist = 1.3;
  struct Case {
    double angle, angle2;
  } cases[] = {{110, 100}, {109.5, 109.5}, {90, 90}, {100, 80}};
  for (const Frame& f : kFrames) {
    // The normal of the plane A, B, C tells the two solutions apart: chiral 1 lies on its positive
    // side and -1 on the negative one.
    Cartesian normal = Cartesian::CrossProduct(f.B - f.A, f.C - f.A);
    for (const Case& k : cases) {
      double sides[2];
      for (int chiral : {1, -1}) {
        SCOPED_TRACE(::testing::Message() << k.angle << " " << k.angle2 << " chiral " << chiral
                                          << " frame " << f.A.x);
        Cartesian X =
            GetCartFrom3Carts(f.A, dist, f.B, k.angle * kDeg, f.C, k.angle2 * kDeg, chiral);
        EXPECT_EQ(X.a, 1.0);
        EXPECT_NEAR(LineLength(X, f.A), dist, 1e-12);
        EXPECT_NEAR(Angle(X, f.A, f.B), k.angle * kDeg, 1e-9);
        EXPECT_NEAR(Angle(X, f.A, f.C), k.angle2 * kDeg, 1e-9);
        sides[chiral > 0 ? 0 : 1] = Cartesian::DotProduct(X - f.A, normal);
      }
      EXPECT_GT(sides[0], 0.0);
      EXPECT_LT(sides[1], 0.0);
      EXPECT_NEAR(sides[0], -sides[1], 1e-12);
    }
    // Angles no point can satisfy still give a finite point.
    Cartesian X = GetCartFrom3Carts(f.A, dist, f.B, 170 * kDeg, f.C, 10 * kDeg, 1);
    // A point 170 degrees from B and 10 from C needs B and C at least 160 degrees apart as seen
    // from A; in these frames they are less than 36 apart. Only finiteness is asked for, not the
    // angles.
    EXPECT_TRUE(std::isfinite(X.x) && std::isfinite(X.y) && std::isfinite(X.z));
  }
}

TEST(CartFrom3Carts, CollinearReferencesReportAndGiveOrigin) {
  const Cartesian A(1, 1, 1, 1);
  struct Case {
    const char* what;
    Cartesian B, C;
  } cases[] = {
      {"same side", {2, 1, 1, 1}, {4, 1, 1, 1}},
      {"opposite sides", {2, 1, 1, 1}, {-3, 1, 1, 1}},
      {"nearly collinear", {1, 3, 1, 1}, {1, 5, 1 + 1e-9, 1}},
  };
  // What counts is the direction from A, so B and C on opposite sides are collinear too. The last
  // case is off by 1e-9 over a length of 4, which shows that the test has a tolerance.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Cartesian X(9, 9, 9, 9);
    auto cap = qeltest::Capture([&] { X = GetCartFrom3Carts(A, 1.5, k.B, 1.9, k.C, 0.7, 0); });
    EXPECT_EQ(cap.out, kCollinear);
    ExpectOrigin(X);
    for (int chiral : {1, -1}) {
      X = Cartesian(9, 9, 9, 9);
      cap = qeltest::Capture([&] { X = GetCartFrom3Carts(A, 1.5, k.B, 1.9, k.C, 0.7, chiral); });
      // The normal of the reference plane is normalised first and may report its own length.
      ASSERT_GE(cap.out.size(), kCollinear.size());
      // Only the tail of the output is compared; without the size check above, the unsigned
      // subtraction could wrap and substr would throw.
      EXPECT_EQ(cap.out.substr(cap.out.size() - kCollinear.size()), kCollinear) << cap.out;
      ExpectOrigin(X);
    }
  }
}

TEST(Dihedral, SignConventionCisTransAndMirror) {
  const Cartesian a(1, 0, 0, 1), b(0, 0, 0, 1), c(0, 0, 1.5, 1);
  for (double phi : {0.0, 30.0, 90.0, 150.0, -45.0, -90.0, -170.0, 180.0}) {
    SCOPED_TRACE(phi);
    // The bond b-c runs along z and a lies on the x axis, so the azimuth of d is the torsion
    // itself.
    Cartesian d(2 * std::cos(phi * kDeg), 2 * std::sin(phi * kDeg), 1.5, 1);
    double t = DihedralAngle(a, b, c, d);
    EXPECT_GE(t, -kPi);
    EXPECT_LE(t, kPi);
    EXPECT_NEAR(AngleDiff(t, phi * kDeg), 0.0, 1e-12);
    // Mirroring d through the plane a, b, c negates the torsion.
    Cartesian mirrored(d.x, -d.y, d.z, 1);
    EXPECT_NEAR(AngleDiff(DihedralAngle(a, b, c, mirrored), -t), 0.0, 1e-12);
  }
  EXPECT_EQ(DihedralAngle(a, b, c, Cartesian(3, 0, 1.5, 1)), 0.0);
  EXPECT_DOUBLE_EQ(DihedralAngle(a, b, c, Cartesian(-3, 0, 1.5, 1)), kPi);
}

TEST(LengthsAndMeans, LineLengthAndMean) {
  EXPECT_DOUBLE_EQ(LineLength(Cartesian(1, 2, 3, 7), Cartesian(4, 6, 3, -1)), 5.0);
  ExpectOrigin(Mean({}));
  Cartesian one = Mean({Cartesian(1, -2, 3, 5)});
  ExpectVec(one, 1, -2, 3);
  EXPECT_EQ(one.a, 1.0);
  // The coordinates sum to (3, 3, -6) and are divided by 3; the fourth value of the result is 1,
  // not the average of 1, 1 and 3.
  Cartesian m = Mean({Cartesian(0, 0, 0, 1), Cartesian(2, 4, -6, 1), Cartesian(1, -1, 0, 3)});
  ExpectVec(m, 1, 1, -2);
  EXPECT_EQ(m.a, 1.0);
}

TEST(LengthsAndMeans, PointWhereNormalPlaneCutsLine) {
  // The plane x = 0.5 (through P, perpendicular to A2 - A1) cuts B1-B2 half way.
  Cartesian p = PointAtWhichTangentToOneLineIntersectsAnotherLine(
      Cartesian(0.5, 7, 3, 1), Cartesian(0, 0, 0, 1), Cartesian(2, 0, 0, 1),
      Cartesian(0, 1, 1, 1), Cartesian(1, 2, 3, 1));
  // The x coordinate on B1-B2 runs from 0 to 1, so x = 0.5 is reached at parameter 0.5: (0.5, 1 +
  // 0.5, 1 + 1).
  ExpectVec(p, 0.5, 1.5, 2);
  EXPECT_EQ(p.a, 1.0);
  // Beyond the segment, and with P already in the plane through B1.
  ExpectVec(PointAtWhichTangentToOneLineIntersectsAnotherLine(
                Cartesian(0, 0, 3, 1), Cartesian(0, 0, 0, 1), Cartesian(0, 0, 1, 1),
                Cartesian(1, 1, 0, 1), Cartesian(1, 1, 1, 1)),
            1, 1, 3);
  ExpectVec(PointAtWhichTangentToOneLineIntersectsAnotherLine(
                Cartesian(5, 5, 1, 1), Cartesian(0, 0, 0, 1), Cartesian(0, 0, 1, 1),
                Cartesian(1, 1, 1, 1), Cartesian(2, 1, 4, 1)),
            1, 1, 1);
}

TEST(PointLineDistance, DistanceAndFootParameter) {
  struct Case {
    Cartesian A, B, P;
    // dist is the perpendicular distance, and t places the foot in units of B - A counted from A:
    // with B - A = (2, 0, 0) and P at x = -1, t is -0.5.
    double dist, t;
  } cases[] = {
      {{0, 0, 0, 1}, {1, 0, 0, 1}, {0.25, 2, 0, 1}, 2, 0.25},
      {{0, 0, 0, 1}, {1, 0, 0, 1}, {3, 4, 0, 1}, 4, 3},        // beyond B: the infinite line
      {{0, 0, 0, 1}, {2, 0, 0, 1}, {-1, 0, 3, 1}, 3, -0.5},    // before A
      {{1, 1, 1, 1}, {2, 2, 2, 1}, {5, 5, 5, 1}, 0, 4},        // on the line
      {{1, 2, 3, 1}, {1, 2, 5, 1}, {4, 6, 4, 1}, 5, 0.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.dist << " " << k.t);
    std::vector<double> r = DistanceBetweenPointAndLine(k.A, k.B, k.P);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[0], k.dist, 1e-12);
    EXPECT_NEAR(r[1], k.t, 1e-12);
    EXPECT_EQ(r[2], -1.0);
  }
}

TEST(PointLineDistance, ZeroLengthLineReports) {
  std::vector<double> r;
  auto cap = qeltest::Capture([&] {
    // A length of 1e-7 already counts as zero; all three values then come back as -1.
    r = DistanceBetweenPointAndLine(Cartesian(1, 1, 1, 1), Cartesian(1, 1, 1 + 1e-7, 1),
                                    Cartesian(0, 0, 0, 1));
  });
  EXPECT_EQ(cap.out, "Zero length line in DistanceBetweenPointAndLine\n");
  EXPECT_EQ(r, std::vector<double>({-1, -1, -1}));
}

TEST(LineLineDistance, SkewLinesClosestPoints) {
  struct Case {
    Cartesian A, B, C, D;
  } cases[] = {
      {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 2, 1}, {0, 2, 2, 1}},
      {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, -2, 1}, {0, 2, -2, 1}},  // other side: still positive
      {{1, 2, 3, 1}, {2, 5, 3, 1}, {-1, 0, 7, 1}, {0, 1, 5, 1}},
      {{0.3, -1, 2, 1}, {0.1, 4, 1, 1}, {5, 5, 5, 1}, {6, 4, 8, 1}},
  };
  for (const Case& k : cases) {
    std::vector<double> r = DistanceBetweenTwoLines(k.A, k.B, k.C, k.D);
    ASSERT_EQ(r.size(), 3u);
    // r[1] and r[2] are parameters along B - A and D - C. Rebuilding the two points from them and
    // asking that their join is perpendicular to both lines proves that they are the closest ones.
    Cartesian pa = k.A + r[1] * (k.B - k.A);
    Cartesian pc = k.C + r[2] * (k.D - k.C);
    Cartesian w = pc - pa;
    EXPECT_GE(r[0], 0.0);
    EXPECT_NEAR(r[0], w.length(), 1e-9);
    EXPECT_NEAR(Cartesian::DotProduct(w, k.B - k.A), 0.0, 1e-9);
    EXPECT_NEAR(Cartesian::DotProduct(w, k.D - k.C), 0.0, 1e-9);
    // Swapping the lines gives the same distance with the parameters exchanged.
    std::vector<double> s = DistanceBetweenTwoLines(k.C, k.D, k.A, k.B);
    EXPECT_NEAR(s[0], r[0], 1e-9);
    EXPECT_NEAR(s[1], r[2], 1e-9);
    EXPECT_NEAR(s[2], r[1], 1e-9);
  }
  std::vector<double> r = DistanceBetweenTwoLines(Cartesian(0, 0, 0, 1), Cartesian(1, 0, 0, 1),
                                                  Cartesian(0, 1, 2, 1), Cartesian(0, 2, 2, 1));
  // The closest points are the origin and (0, 0, 2); the latter is one step back from C along D -
  // C, hence the -1.
  EXPECT_NEAR(r[0], 2, 1e-12);
  EXPECT_NEAR(r[1], 0, 1e-12);
  EXPECT_NEAR(r[2], -1, 1e-12);
}

TEST(LineLineDistance, ParallelAndDegenerateLines) {
  const Cartesian A(0, 0, 0, 1), B(1, 0, 0, 1);
  // Parallel, or a second line of zero length: the point-and-line result of C.
  for (const Cartesian& D : {Cartesian(5, 3, 0, 1), Cartesian(-4, 3, 0, 1), Cartesian(2, 3, 0, 1)}) {
    // The last D equals C. In each case C = (2, 3, 0) lies 3 from the x axis with its foot at 2,
    // and the third value stays at -1.
    std::vector<double> r = DistanceBetweenTwoLines(A, B, Cartesian(2, 3, 0, 1), D);
    EXPECT_NEAR(r[0], 3, 1e-12);
    EXPECT_NEAR(r[1], 2, 1e-12);
    EXPECT_EQ(r[2], -1.0);
  }
  // A first line of zero length: nothing computed and nothing written.
  std::vector<double> r;
  auto cap = qeltest::Capture(
      [&] { r = DistanceBetweenTwoLines(A, A, Cartesian(2, 3, 0, 1), Cartesian(2, 4, 1, 1)); });
  // Unlike DistanceBetweenPointAndLine, this path gives the three -1 values without a message.
  EXPECT_EQ(cap.out, "");
  EXPECT_EQ(r, std::vector<double>({-1, -1, -1}));
}

// A rotation by `degrees` about the line through `through` along `dir`, then a shift of `shift`
// along that line.
matrix ScrewTransform(const Cartesian& dir, const Cartesian& through, double degrees,
                      double shift) {
  Cartesian u = dir;
  u.normalize();
  matrix M = Quat(u, 1, degrees).getMatrix();
  // The fourth column is chosen so that M maps through to through + shift * u, and the rotated
  // point has to be taken before that column is filled. For 180 degrees about z through (1, 2, 3)
  // and shift 0.5, rc is (-1, -2, 3), the column is (2, 4, 0.5), and (1, 2, 3) goes to (1, 2,
  // 3.5).
  Cartesian rc = M * through;
  M(0, 3) = through.x - rc.x + shift * u.x;
  M(1, 3) = through.y - rc.y + shift * u.y;
  M(2, 3) = through.z - rc.z + shift * u.z;
  return M;
}

TEST(ScrewAxis, RecoveredFromOffOriginRotationWithShift) {
  const Cartesian through(1, 2, 3, 1);
  struct Case {
    Cartesian dir;
    double degrees, shift;
  } cases[] = {
      {{1, 1, 1, 1}, 70, 0.5},  {{1, 1, 1, 1}, -70, 0.5}, {{0, 0, 1, 1}, 120, -0.5},
      {{2, -1, 0.5, 1}, 35, 0.5}, {{0, 0, 1, 1}, 45, 2.0},
      // Pure rotations, about a general axis and about axes along x, y and z.
      {{1, -2, 2, 1}, 150, 0.0}, {{1, 0, 0, 1}, 60, 0.0}, {{0, 1, 0, 1}, 90, 0.0},
      {{0, 0, 1, 1}, 180, 0.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.degrees << " " << k.shift);
    Cartesian u = k.dir;
    u.normalize();
    matrix M = ScrewTransform(k.dir, through, k.degrees, k.shift);
    GetAxisAndPointFromMatrix s(M);
    // Axis parallel to the line, unit length.
    EXPECT_NEAR(s.axis.length(), 1.0, 1e-9);
    EXPECT_NEAR(Cartesian::CrossProduct(s.axis, u).length(), 0.0, 1e-9);
    // The displacement along the axis carries the sign that matches the axis.
    EXPECT_NEAR(std::fabs(s.translation), std::fabs(k.shift), 1e-9);
    // The axis may come back as u or as -u: a rotation by -70 about u is one by 70 about -u, and a
    // shift of 0.5 is then -0.5 along the axis.
    EXPECT_NEAR(s.translation * Cartesian::DotProduct(s.axis, u), k.shift, 1e-9);
    // The point lies on the axis.
    EXPECT_NEAR(Cartesian::CrossProduct(s.point - through, u).length(), 0.0, 1e-5);
    EXPECT_EQ(s.point.a, 1.0);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(s.transform(i, j), M(i, j));
    bool ok = false;
    auto cap = qeltest::Capture([&] { ok = s.CheckIsValid(); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(cap.err, "");
  }
}

TEST(ScrewAxis, CheckIsValidReportsAPointOffTheAxis) {
  GetAxisAndPointFromMatrix s(ScrewTransform(Cartesian(0, 0, 1, 1), Cartesian(1, 2, 3, 1), 90, 0.5));
  ASSERT_TRUE(s.CheckIsValid());
  // The z coordinate is free, since sliding along the axis does not change how far the rotation
  // moves the point; only the step from y = 2 to 3 matters.
  s.point = Cartesian(1, 3, 0, 1);  // one unit off the axis
  bool ok = true;
  auto cap = qeltest::Capture([&] { ok = s.CheckIsValid(); });
  EXPECT_FALSE(ok);
  std::ostringstream expect;
  expect << "Problem in obtaining axis/point from matrix\n" << s.transform << "\n\n"
         << s.axis << "\n\n" << s.point << "\n\n"
         << "0.500000\n\n"
         << "1.414214\n\n";  // |(0, 0, 0.5) - (M p - p)| for p one unit off a 90-degree axis
  EXPECT_EQ(cap.err, expect.str());
  EXPECT_EQ(cap.out, "");
}

TEST(StandardRotation, NamedViews) {
  struct Case {
    const char* name;
    Cartesian x, y, z;  // images of the three axes
  } cases[] = {
      {"XY", {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}},
      // 90 degrees about y, then 90 about x.
      {"XZ", {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}},
      // -90 degrees about x, then -90 about y.
      {"YZ", {0, 0, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Quat q(0, 0, 0, -1, 0);
    auto cap = qeltest::Capture([&] { q = GetStandardRotation(k.name); });
    EXPECT_EQ(cap.out, "");
    matrix R = q.getMatrix();
    const Cartesian* img[3] = {&k.x, &k.y, &k.z};
    for (int i = 0; i < 3; ++i) {
      Cartesian e(i == 0, i == 1, i == 2, 1);
      // R * e is the image of axis i. For XZ, x goes to -z under the turn about y and then to y
      // under the turn about x, as listed.
      ExpectVec(R * e, img[i]->x, img[i]->y, img[i]->z);
    }
  }
  Quat xz = Quat(0, 1, 0, 1, 90) * Quat(1, 0, 0, 1, 90);
  EXPECT_EQ(GetStandardRotation("XZ").dvals(), xz.dvals());
}

TEST(StandardRotation, UnknownNamesReportAndGiveIdentity) {
  for (const char* name : {"xy", "", "XYZ", "ZX", " XY"}) {
    SCOPED_TRACE(name);
    Quat q = Quat(0, 0, 1, 1, 30);
    auto cap = qeltest::Capture([&] { q = GetStandardRotation(name); });
    EXPECT_EQ(cap.out, std::string("Unknown plane specifier: ") + name + "\n");
    EXPECT_EQ(q.dvals(), std::vector<double>({1, 0, 0, 0}));
  }
}

}  // namespace
