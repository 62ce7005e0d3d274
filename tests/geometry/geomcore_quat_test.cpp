// Quaternions: construction, product order, matrices, algebra and interpolation.
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "tests/geometry/geomcore_expect.h"
#include "tests/harness/capture.h"

namespace {

using geomtest::ExpectVec;
using geomtest::kPi;

const double kHalfRoot = std::sqrt(0.5);

void ExpectQuat(const Quat& q, double w, double x, double y, double z, double tol = 1e-12) {
  const std::vector<double>& v = q.dvals();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[0], w, tol);
  EXPECT_NEAR(v[1], x, tol);
  EXPECT_NEAR(v[2], y, tol);
  EXPECT_NEAR(v[3], z, tol);
}

Cartesian Rotate(const Quat& q, const Cartesian& v) { return q.getMatrix() * v; }

Quat AxisAngle(double x, double y, double z, double degrees) {
  return Quat(x, y, z, 1, degrees);
}

// The 3 x 3 right-handed rotation by `degrees` about `axis`, from Rodrigues' formula: a reference
// that owes nothing to quaternions.
matrix AxisRotation(Cartesian axis, double degrees) {
  axis.normalize();
  const double t = degrees * kPi / 180, c = std::cos(t), s = std::sin(t), k = 1 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  return geomtest::Mat({{c + x * x * k, x * y * k - z * s, x * z * k + y * s},
                        {y * x * k + z * s, c + y * y * k, y * z * k - x * s},
                        {z * x * k - y * s, z * y * k + x * s, c + z * z * k}});
}

// The rotation block of a 4 x 4 transform.
matrix Upper3(const matrix& m) { return matrix::MinorMatrix(m, 3, 3); }

bool AllFinite(const Quat& q) {
  for (double v : q.dvals())
    if (!std::isfinite(v)) return false;
  return true;
}

TEST(QuatConstruct, ModesAndTheIdentity) {
  // Any mode but 0 and 1 leaves the identity whatever the other arguments.
  for (int mode : {-1, 2, 7, -100}) {
    SCOPED_TRACE(mode);
    ExpectQuat(Quat(3, 4, 5, mode, 77), 1, 0, 0, 0);
    ExpectQuat(Quat(Cartesian(3, 4, 5, 1), mode, 77), 1, 0, 0, 0);
  }
  Quat q(0, 0, 1, 1, 90);
  ExpectQuat(q, kHalfRoot, 0, 0, kHalfRoot);
  ExpectVec(Rotate(q, Cartesian(1, 0, 0, 1)), 0, 1, 0);
  // The axis need not be unit; the Cartesian form takes x, y, z from the point.
  ExpectQuat(Quat(Cartesian(0, 0, 5, 9), 1, 90), kHalfRoot, 0, 0, kHalfRoot);
}

TEST(QuatConstruct, ZeroAxisReportsAndKeepsIdentity) {
  auto cap = qeltest::Capture([] { ExpectQuat(Quat(0, 0, 0, 1, 45), 1, 0, 0, 0); });
  EXPECT_EQ(cap.out, "zero length in Quat::seta\n");
  Quat q(0, 0, 1, 1, 90);
  cap = qeltest::Capture([&] { q.seta(30, 0, 0, 1e-10); });
  EXPECT_EQ(cap.out, "zero length in Quat::seta\n");
  ExpectQuat(q, kHalfRoot, 0, 0, kHalfRoot);  // unchanged
}

TEST(QuatOrder, LeftOperandRotatesFirst) {
  const Quat p = AxisAngle(0, 0, 1, 90);  // 90 degrees about z
  const Quat q = AxisAngle(1, 0, 0, 90);  // 90 degrees about x
  const Cartesian x(1, 0, 0, 1);
  ExpectVec(Rotate(p * q, x), 0, 0, 1);
  ExpectVec(Rotate(q * p, x), 0, 1, 0);

  // postMult, multAndSet and *= form the same product, even with this object as an argument.
  Quat a = p;
  a.postMult(q);
  Quat b = p;
  b.multAndSet(b, q);
  Quat c = p;
  c *= q;
  Quat d = q;
  d.multAndSet(p, d);
  const Quat pq = p * q;
  const std::vector<double>& e = pq.dvals();
  for (const Quat* r : {&a, &b, &c, &d}) {
    ExpectQuat(*r, e[0], e[1], e[2], e[3]);
  }

  // The matrix of p * q is the matrix of q times that of p.
  matrix lhs = (p * q).getMatrix();
  matrix rhs = q.getMatrix() * p.getMatrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(lhs(i, j), rhs(i, j), 1e-12);
}

TEST(QuatOrder, EulerAnglesXThenYThenZ) {
  ExpectVec(Rotate(Quat(90, 90, 0, 0, 0), Cartesian(0, 1, 0, 1)), 1, 0, 0);
  struct Case {
    double a, b, c;
  } cases[] = {{10, 20, 30}, {-45, 120, 5}, {0, 0, 270}, {90, 0, 90}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.a << " " << k.b << " " << k.c);
    Quat e(k.a, k.b, k.c, 0, 12345);
    Quat expect = AxisAngle(1, 0, 0, k.a) * AxisAngle(0, 1, 0, k.b) * AxisAngle(0, 0, 1, k.c);
    const std::vector<double>& v = expect.dvals();
    ExpectQuat(e, v[0], v[1], v[2], v[3]);
    Quat s(0, 0, 0, -1, 0);
    s.set(k.a, k.b, k.c);
    ExpectQuat(s, v[0], v[1], v[2], v[3]);
    // Turned about x first, then y, then z.
    const matrix xyz = AxisRotation(Cartesian(0, 0, 1, 1), k.c) *
                       AxisRotation(Cartesian(0, 1, 0, 1), k.b) *
                       AxisRotation(Cartesian(1, 0, 0, 1), k.a);
    EXPECT_TRUE(geomtest::Near(Upper3(e.getMatrix()), xyz, 1e-12));
    EXPECT_TRUE(geomtest::Near(Upper3(s.getMatrix()), xyz, 1e-12));
  }
}

TEST(QuatOrder, RotateAboutAxesPostMultipliesInTurn) {
  Quat q = AxisAngle(0, 1, 0, 30);
  double angles[3] = {90, 45, -60};
  Cartesian a1(1, 0, 0, 1), a2(0, 0, 2, 1), a3(1, 1, 0, 1);
  q.rotate_about_axes(a1, a2, a3, angles);
  Quat expect = AxisAngle(0, 1, 0, 30) * Quat(a1, 1, 90) * Quat(a2, 1, 45) * Quat(a3, 1, -60);
  const std::vector<double>& v = expect.dvals();
  ExpectQuat(q, v[0], v[1], v[2], v[3]);
  // The earlier rotation acts first: 30 about y, then 90 about a1, 45 about a2, -60 about a3.
  const matrix turns = AxisRotation(a3, -60) * AxisRotation(a2, 45) * AxisRotation(a1, 90) *
                       AxisRotation(Cartesian(0, 1, 0, 1), 30);
  EXPECT_TRUE(geomtest::Near(Upper3(q.getMatrix()), turns, 1e-12));
}

TEST(QuatMatrix, InverseIsTransposeAndMatrixConstructorAgrees) {
  Quat q(0.3, -0.2, 0.9, 0.1, 0);  // not a unit quaternion: the matrices normalise a copy
  q.Setdval(std::vector<double>{0.3, -0.2, 0.9, 0.1});
  matrix R = q.getMatrix();
  matrix Ri = q.getInvMatrix();
  matrix M(q);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(Ri(i, j), R(j, i), 1e-12);
      EXPECT_EQ(M(i, j), R(i, j));
    }
  // Orthonormal with determinant +1 in the upper block, (0, 0, 0, 1) row and column.
  matrix RtR = R.Transpose() * R;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(RtR(i, j), i == j ? 1.0 : 0.0, 1e-12);
  EXPECT_EQ(R(3, 3), 1.0);
  EXPECT_EQ(R(0, 3), 0.0);
  EXPECT_EQ(R(3, 0), 0.0);
  ExpectQuat(q, 0.3, -0.2, 0.9, 0.1);  // the quaternion itself stays unnormalised
}

TEST(QuatMatrix, ZeroQuaternionReportsOnNormalize) {
  Quat z(0, 0, 0, -1, 0);
  z.Setdval(std::vector<double>{0, 0, 0, 0});
  auto cap = qeltest::Capture([&] { z.normalize(); });
  EXPECT_EQ(cap.out, "zero length vector in Quat::normalize\n");
  ExpectQuat(z, 0, 0, 0, 0);
  cap = qeltest::Capture([&] { z.getMatrix(); });
  EXPECT_EQ(cap.out, "zero length vector in Quat::normalize\n");
}

// Through the trace branch (w > 0 or < 0) and the diagonal branches near half a turn.
TEST(QuatMatrix, RoundTripThroughMatrix) {
  struct Case {
    double x, y, z, degrees;
  } cases[] = {
      {0, 0, 1, 90},     {1, 2, 3, 37},     {1, -1, 0.5, 300},  // w < 0: comes back as -q
      {1, 0, 0, 180},    {0, 1, 0, 180},    {0, 0, 1, 180},
      {1, 0, 0, 179.99}, {0, 0, 1, 179.995}, {0, 1, 0, -179.99},
      {1, 1, 1, 180},    {-2, 1, 0.5, 180},  {0, 0, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x << " " << k.y << " " << k.z << " " << k.degrees);
    Quat q = AxisAngle(k.x, k.y, k.z, k.degrees);
    Quat back(q.getMatrix());
    const std::vector<double>& v = q.dvals();
    double w = v[0];
    double sign;
    if (4 * w * w > 1e-7) {
      sign = w > 0 ? 1.0 : -1.0;
    } else {
      // The sign that makes the vector component of largest magnitude positive.
      int big = 1;
      for (int i = 2; i < 4; ++i)
        if (std::fabs(v[i]) > std::fabs(v[big]) + 1e-12) big = i;
      sign = v[big] > 0 ? 1.0 : -1.0;
    }
    ExpectQuat(back, sign * v[0], sign * v[1], sign * v[2], sign * v[3], 1e-9);
  }
  // The half turn about x has a zero trace and comes back unchanged.
  Quat half(0, 0, 0, -1, 0);
  half.Setdval(std::vector<double>{0, 1, 0, 0});
  ExpectQuat(Quat(half.getMatrix()), 0, 1, 0, 0);
}

TEST(QuatMatrix, RotationAxis) {
  Quat q = AxisAngle(1, 2, 2, 70);
  ExpectVec(q.GetRotationAxis(), 1.0 / 3, 2.0 / 3, 2.0 / 3);
  EXPECT_EQ(q.GetRotationAxis().a, 1.0);
  ExpectVec(q.getMatrix().GetRotationAxis(), 1.0 / 3, 2.0 / 3, 2.0 / 3, 1e-12);
  // A negative angle about an axis is the positive angle about the opposite axis.
  ExpectVec(AxisAngle(0, 0, 1, -40).getMatrix().GetRotationAxis(), 0, 0, -1);
  // A half turn, and a turn too small for w to differ from 1.
  ExpectVec(AxisAngle(0, 1, 0, 180).getMatrix().GetRotationAxis(), 0, 1, 0, 1e-12);
  ExpectVec(AxisAngle(0, 1, 0, 1e-8).GetRotationAxis(), 0, 1, 0, 1e-6);
  // The identity has no axis; the answer is at least finite.
  Cartesian id = Quat(0, 0, 0, -1, 0).GetRotationAxis();
  EXPECT_TRUE(std::isfinite(id.x) && std::isfinite(id.y) && std::isfinite(id.z));
}

// The rotation that turns p onto +z and then q onto +y.
TEST(QuatFromTwoDirections, TurnsPOntoZAndQOntoY) {
  const double r = 1.0 / std::sqrt(3.0);
  const double s = 1.0 / std::sqrt(2.0);
  struct Case {
    Cartesian p, q;
  } cases[] = {
      {{0, 0, 1, 1}, {0, 1, 0, 1}},   {{0, 0, 1, 1}, {1, 0, 0, 1}},
      {{0, 0, 1, 1}, {0, -1, 0, 1}},  {{0, 0, -1, 1}, {0, 1, 0, 1}},
      {{0, 0, -1, 1}, {1, 0, 0, 1}},  {{0, 0, -1, 1}, {0, -1, 0, 1}},
      {{1, 0, 0, 1}, {0, 1, 0, 1}},   {{0, 1, 0, 1}, {0, 0, 1, 1}},
      {{r, r, r, 1}, {s, -s, 0, 1}},  {{-r, r, -r, 1}, {0, s, s, 1}},
      // Just off -z, on either side of the cut-over to the half turn.
      {{1e-10, 0, -1, 1}, {0, 1, 0, 1}}, {{0, 1e-8, -1, 1}, {1, 0, 0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "p " << k.p.x << " " << k.p.y << " " << k.p.z
                                      << " q " << k.q.x << " " << k.q.y << " " << k.q.z);
    Quat* made = nullptr;
    auto cap = qeltest::Capture([&] { made = new Quat(k.p, k.q); });
    EXPECT_EQ(cap.out, "");
    // acos near -1 resolves the first angle only to about 1e-8.
    ExpectVec(Rotate(*made, k.p), 0, 0, 1, 1e-7);
    ExpectVec(Rotate(*made, k.q), 0, 1, 0, 1e-7);
    delete made;
  }
  ExpectQuat(Quat(Cartesian(0, 0, 1, 1), Cartesian(0, 1, 0, 1)), 1, 0, 0, 0);
}

TEST(QuatAlgebra, InverseConjugateAndDivision) {
  Quat q(0, 0, 0, -1, 0);
  q.Setdval(std::vector<double>{1, 2, -1, 0.5});
  ExpectQuat(q.Conjugate(), 1, -2, 1, -0.5);
  EXPECT_DOUBLE_EQ(q.Norm(), std::sqrt(6.25));
  ExpectQuat(q * q.Inverse(), 1, 0, 0, 0);
  ExpectQuat(q.Inverse() * q, 1, 0, 0, 0);
  ExpectQuat(q / q, 1, 0, 0, 0);
  Quat p = AxisAngle(1, 1, 0, 50);
  Quat r = (p * q) / q;
  ExpectQuat(r, p.dvals()[0], p.dvals()[1], p.dvals()[2], p.dvals()[3]);
  Quat t = p * q;
  t /= q;
  ExpectQuat(t, p.dvals()[0], p.dvals()[1], p.dvals()[2], p.dvals()[3]);
  ExpectQuat(2.0 / q, 2 * q.Inverse().dvals()[0], 2 * q.Inverse().dvals()[1],
             2 * q.Inverse().dvals()[2], 2 * q.Inverse().dvals()[3]);
  EXPECT_DOUBLE_EQ(Quat::DotProduct(q, q), 6.25);
}

TEST(QuatAlgebra, ComponentwiseAndScalarOperators) {
  Quat a(0, 0, 0, -1, 0), b(0, 0, 0, -1, 0);
  a.Setdval(std::vector<double>{1, 2, 3, 4});
  double bv[4] = {0.5, -1, 2, 8};
  b.Setdval(bv);
  ExpectQuat(a + b, 1.5, 1, 5, 12);
  ExpectQuat(a - b, 0.5, 3, 1, -4);
  ExpectQuat(-a, -1, -2, -3, -4);
  ExpectQuat(2.0 * a, 2, 4, 6, 8);
  ExpectQuat(a * 2.0, 2, 4, 6, 8);
  ExpectQuat(a / 4.0, 0.25, 0.5, 0.75, 1);
  Quat c = a;
  c += b;
  ExpectQuat(c, 1.5, 1, 5, 12);
  c -= b;
  ExpectQuat(c, 1, 2, 3, 4);
  c *= 3.0;
  ExpectQuat(c, 3, 6, 9, 12);
  c /= 3.0;
  ExpectQuat(c, 1, 2, 3, 4);
  EXPECT_DOUBLE_EQ(Quat::Distance(a, -a), 2 * a.Norm());
  EXPECT_DOUBLE_EQ(Quat::Distance(a, b), std::sqrt(0.25 + 9 + 1 + 16));
  // p* q - q* p has a zero scalar part: the outer product is a pure vector.
  ExpectQuat(Quat::OuterProduct(a, a), 0, 0, 0, 0);
  // With this product order the outer product of i and j is +k (Hamilton's order gives -k).
  Quat i(0, 0, 0, -1, 0), j(0, 0, 0, -1, 0);
  i.Setdval(std::vector<double>{0, 1, 0, 0});
  j.Setdval(std::vector<double>{0, 0, 1, 0});
  ExpectQuat(Quat::OuterProduct(i, j), 0, 0, 0, 1);
  EXPECT_NEAR(Quat::OuterProduct(a, b).dvals()[0], 0.0, 1e-12);
  c.reset();
  ExpectQuat(c, 1, 0, 0, 0);
}

TEST(QuatAlgebra, ExpLogPower) {
  Quat q = AxisAngle(0, 0, 1, 90);
  ExpectQuat(q.Log(), 0, 0, 0, kPi / 4);
  ExpectQuat(q.Log().Exp(), kHalfRoot, 0, 0, kHalfRoot);
  ExpectQuat(q.Power(0.5), std::cos(kPi / 8), 0, 0, std::sin(kPi / 8));
  ExpectQuat(q.Power(2), 0, 0, 0, 1);
  // Vanishing vector parts: Exp keeps the scaled vector part, Log of the identity is zero.
  Quat s(0, 0, 0, -1, 0);
  s.Setdval(std::vector<double>{1, 1e-9, 0, 0});
  ExpectQuat(s.Exp(), std::exp(1.0), std::exp(1.0) * 1e-9, 0, 0);
  ExpectQuat(Quat(0, 0, 0, -1, 0).Log(), 0, 0, 0, 0);
  ExpectQuat(Quat(0, 0, 0, -1, 0).Power(3), 1, 0, 0, 0);
}

TEST(QuatInterpolation, SlerpValues) {
  const Quat id(0, 0, 0, -1, 0);
  const Quat z90 = AxisAngle(0, 0, 1, 90);
  ExpectQuat(Quat::Slerp(id, z90, 0.5), std::cos(kPi / 8), 0, 0, std::sin(kPi / 8));
  ExpectQuat(Quat::Slerp(id, z90, 0), 1, 0, 0, 0);
  ExpectQuat(Quat::Slerp(id, z90, 1), kHalfRoot, 0, 0, kHalfRoot);
  // The same rotation with the opposite sign: the longer arc.
  ExpectQuat(Quat::Slerp(id, -z90, 0.5), 0.38268343236508978, 0, 0, -0.92387953251128674,
             1e-12);
}

TEST(QuatInterpolation, SlerpOfEqualOrOppositeArgumentsIsFinite) {
  const Quat q = AxisAngle(1, 2, 3, 40);
  for (double t : {0.0, 0.25, 0.5, 1.0}) {
    SCOPED_TRACE(t);
    Quat e = Quat::Slerp(q, q, t);
    EXPECT_EQ(e.dvals(), q.dvals());
    // Nearly equal: close to both.
    Quat n = q;
    std::vector<double> v = n.dvals();
    v[1] += 1e-12;
    n.Setdval(v);
    Quat ne = Quat::Slerp(q, n, t);
    ASSERT_TRUE(AllFinite(ne));
    EXPECT_LT(Quat::Distance(ne, q), 1e-10);
    // Opposite: a unit quaternion from q (t = 0) to -q (t = 1).
    Quat o = Quat::Slerp(q, -q, t);
    ASSERT_TRUE(AllFinite(o));
    EXPECT_NEAR(o.Norm(), 1.0, 1e-12);
  }
  EXPECT_LT(Quat::Distance(Quat::Slerp(q, -q, 1.0), -q), 1e-12);
}

TEST(QuatInterpolation, SquadControlPoint) {
  // getSi(q, a, b) = q * Exp(-(Log(q^-1 * a) + Log(q^-1 * b)) / 4), in this product order:
  // with q = 90 degrees about x and a = q * r, q^-1 * a is r only when q^-1 is applied first.
  const Quat x90 = AxisAngle(1, 0, 0, 90);
  const Quat z60 = AxisAngle(0, 0, 1, 60);
  struct Case {
    const char* name;
    Quat q, a, b, expect;
  } cases[] = {
      {"neighbours on both sides", Quat(0, 0, 0, -1, 0), z60, AxisAngle(0, 0, 1, -60),
       Quat(0, 0, 0, -1, 0)},
      {"both neighbours one turn on", x90, x90 * z60, x90 * z60, x90 * AxisAngle(0, 0, 1, -30)},
      {"neighbours equal to the key", x90, x90, x90, x90},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Quat s = Quat::getSi(k.q, k.a, k.b);
    const std::vector<double>& v = k.expect.dvals();
    ExpectQuat(s, v[0], v[1], v[2], v[3], 1e-12);
  }
}

TEST(QuatInterpolation, SquadCountsAndValues) {
  std::vector<Quat> keys = {Quat(0, 0, 0, -1, 0), AxisAngle(0, 0, 1, 60), AxisAngle(1, 0, 0, 45)};
  std::vector<Quat> out = Quat::Squad(keys, 4);
  ASSERT_EQ(out.size(), 8u);
  for (const Quat& q : out) {
    ASSERT_TRUE(AllFinite(q));
    EXPECT_NEAR(q.Norm(), 1.0, 1e-9);
  }
  // Each segment starts on its key.
  EXPECT_LT(Quat::Distance(out[0], keys[0]), 1e-12);
  EXPECT_LT(Quat::Distance(out[4], keys[1]), 1e-12);

  EXPECT_TRUE(Quat::Squad(std::vector<Quat>{keys[0]}, 4).empty());
  EXPECT_TRUE(Quat::Squad(std::vector<Quat>{}, 4).empty());
  EXPECT_TRUE(Quat::Squad(keys, 0).empty());

  // Two keys without inner control points: a plain slerp between them.
  std::vector<Quat> two = Quat::Squad(std::vector<Quat>{keys[0], keys[1]}, 2);
  ASSERT_EQ(two.size(), 2u);
  ExpectQuat(two[1], std::cos(kPi / 12), 0, 0, std::sin(kPi / 12));

  // Keys that don't move stay put.
  std::vector<Quat> same = Quat::Squad(std::vector<Quat>(3, keys[1]), 3);
  ASSERT_EQ(same.size(), 6u);
  for (const Quat& q : same) EXPECT_LT(Quat::Distance(q, keys[1]), 1e-12);
}

TEST(QuatValues, GetdvalOwnedByCallerAndSetdval) {
  double* arr = nullptr;
  {
    Quat q = AxisAngle(0, 1, 0, 90);
    arr = q.Getdval();
  }
  EXPECT_DOUBLE_EQ(arr[0], kHalfRoot);
  EXPECT_DOUBLE_EQ(arr[2], kHalfRoot);
  EXPECT_EQ(arr[1], 0.0);
  EXPECT_EQ(arr[3], 0.0);
  Quat r(0, 0, 0, -1, 0);
  r.Setdval(arr);
  delete[] arr;
  ExpectQuat(r, kHalfRoot, 0, kHalfRoot, 0);
  Quat copy(r);
  r.reset();
  ExpectQuat(copy, kHalfRoot, 0, kHalfRoot, 0);
}

TEST(QuatValues, StreamUsesCurrentSettingsInCLocaleForm) {
  Quat q(0, 0, 0, -1, 0);
  q.Setdval(std::vector<double>{1, -0.5, 0.25, 2});
  std::ostringstream s;
  s << q;
  EXPECT_EQ(s.str(), "1 -0.5 0.25 2");
  std::ostringstream f;
  f.setf(std::ios::fixed, std::ios::floatfield);
  f.precision(3);
  f << q;
  EXPECT_EQ(f.str(), "1.000 -0.500 0.250 2.000");

  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  std::ostringstream d;
  d.imbue(std::locale("de_DE.UTF-8"));
  d << q;
  comma.Restore();
  EXPECT_EQ(d.str(), "1 -0.5 0.25 2");
}

}  // namespace
