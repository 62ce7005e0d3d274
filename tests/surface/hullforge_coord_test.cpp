/*
 * Pins down the arithmetic of a four-component coordinate, above all where the fourth value r
 * takes part and where it is ignored. Sums, scaling and the dot product include r; lengths,
 * normalising and the zero test use x, y and z alone. Most checks compare all four components
 * through ExpectCoord.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "surface/CXXCoord.h"

namespace {

// Has enough digits to give the double nearest pi, which the exact comparisons in AngleConstants
// need.
const double kPi = 3.141592653589793;

void ExpectCoord(const CXXCoord& c, double x, double y, double z, double r) {
  EXPECT_DOUBLE_EQ(c.x(), x);
  EXPECT_DOUBLE_EQ(c.y(), y);
  EXPECT_DOUBLE_EQ(c.z(), z);
  EXPECT_DOUBLE_EQ(c.r(), r);
}

TEST(CXXCoord, ConstructionAndComponents) {
  ExpectCoord(CXXCoord(), 0, 0, 0, 0);
  ExpectCoord(CXXCoord(1, 2, 3), 1, 2, 3, 0);
  CXXCoord c(1, 2, 3, 4);
  c[0] = 7;
  c.setR(9);
  ExpectCoord(c, 7, 2, 3, 9);
  EXPECT_EQ(c[3], 9);

  double const xyz[3] = {4, 5, 6};
  EXPECT_EQ(c.setXyz(xyz), 0);
  ExpectCoord(c, 4, 5, 6, 0);  // r cleared
  double const in[4] = {1.5, -2, 3, 5};
  double out[4] = {};
  EXPECT_EQ(c.setXyzr(in), 0);
  EXPECT_EQ(c.getXyzr(out), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], in[i]);
}

TEST(CXXCoord, ArithmeticCarriesTheFourthComponent) {
  CXXCoord const a(1, 2, 3, 4);
  CXXCoord const b(1, 1, 1, 1);
  ExpectCoord(a + b, 2, 3, 4, 5);
  ExpectCoord(a - b, 0, 1, 2, 3);
  ExpectCoord(a * 2.0, 2, 4, 6, 8);
  ExpectCoord(2.0 * a, 2, 4, 6, 8);
  ExpectCoord(a / 4.0, 0.25, 0.5, 0.75, 1);
  ExpectCoord(a.scalarMultiply(2), 2, 4, 6, 8);
  ExpectCoord(a, 1, 2, 3, 4);  // operands unchanged
  EXPECT_DOUBLE_EQ(a * b, 10.0);  // dot product with r
  // The cross product drops r: both operands carry 4, yet the result holds 0.
  ExpectCoord(CXXCoord(1, 0, 0, 4) ^ CXXCoord(0, 1, 0, 4), 0, 0, 1, 0);
  ExpectCoord(CXXCoord(0, 0, 1, 2) ^ CXXCoord(1, 0, 0, 3), 0, 1, 0, 0);
}

TEST(CXXCoord, LengthsIgnoreTheFourthComponent) {
  CXXCoord const c(3, 4, 0, 7);
  EXPECT_DOUBLE_EQ(c.get3DLength(), 5.0);
  EXPECT_DOUBLE_EQ(c.get3DLengthSq(), 25.0);
}

TEST(CXXCoord, NormaliseKeepsRAndLeavesTheZeroVector) {
  CXXCoord c(0, 3, 4, 9);
  c.normalise();
  ExpectCoord(c, 0, 0.6, 0.8, 9);

  // Dividing by the zero length would give NaN, so normalise has to leave this vector alone.
  CXXCoord zero(0, 0, 0, 2);
  zero.normalise();
  ExpectCoord(zero, 0, 0, 0, 2);
  EXPECT_TRUE(std::isfinite(zero.x()));
}

TEST(CXXCoord, IsZeroLooksAtXYZOnly) {
  EXPECT_EQ(CXXCoord().isZero(), 1);
  EXPECT_EQ(CXXCoord(0, 0, 0, 5).isZero(), 1);
  // Squaring 1e-300 underflows to 0, so a test on the squared length would wrongly report zero
  // here.
  EXPECT_EQ(CXXCoord(0, 1e-300, 0).isZero(), 0);
  EXPECT_EQ(CXXCoord(-1, 0, 0).isZero(), 0);
}

// Angles run from a to b about the axis, so swapping the vectors or flipping the axis turns a
// quarter turn into three quarters. In the case with r, the cross product along z and the dot
// product are both 1, which gives pi / 4. Just past a half turn the cosine differs from -1 by
// about 5e-19, too little for a double, so the sine has to contribute.
TEST(CXXCoord, AngleBetweenAboutAnAxis) {
  CXXCoord const zAxis(0, 0, 1, 0);
  struct Case {
    CXXCoord axis, a, b;
    double angle;
  } const cases[] = {
      {zAxis, {1, 0, 0}, {0, 1, 0}, kPi / 2},
      {zAxis, {0, 1, 0}, {1, 0, 0}, 3 * kPi / 2},
      {zAxis, {1, 0, 0}, {1, 0, 0}, 0},
      {zAxis, {1, 0, 0}, {-1, 0, 0}, kPi},
      {zAxis, {1, 0, 0}, {-1, -1e-9, 0}, kPi + 1e-9},            // just past a half turn
      {CXXCoord(0, 0, -1), {1, 0, 0}, {0, 1, 0}, 3 * kPi / 2},  // seen from the other side
      {zAxis, {1, 0, 0, 1}, {0, 1, 0, 1}, kPi / 4},             // r enters the cosine
      {zAxis, {2, 0, 0}, {0, 0.5, 0}, kPi / 2},                 // lengths do not matter
  };
  for (const Case& c : cases) {
    double const got = c.axis.angleBetween(c.a, c.b);
    EXPECT_NEAR(got, c.angle, 1e-12) << c.a << " to " << c.b << " about " << c.axis;
    EXPECT_GE(got, 0.0);
    // The upper bound is strict: equal directions give 0, not a full turn.
    EXPECT_LT(got, 2 * kPi);
  }
}

TEST(CXXCoord, StreamText) {
  std::ostringstream s;
  s << CXXCoord(1, 2, 3, 0);
  EXPECT_EQ(s.str(), "[ 1 2 3 0 ]");
  std::ostringstream fixed;
  // The stream's own format settings must reach all four components, not just the first.
  fixed.setf(std::ios::fixed);
  fixed.precision(2);
  fixed << CXXCoord(0.5, -1, 2.25, 7);
  EXPECT_EQ(fixed.str(), "[ 0.50 -1.00 2.25 7.00 ]");
}

TEST(CXXCoord, AngleConstants) {
  EXPECT_EQ(CXXCoord::RADTODEG, 180.0 / kPi);
  EXPECT_EQ(CXXCoord::DEGTORAD, kPi / 180.0);
}

}  // namespace
