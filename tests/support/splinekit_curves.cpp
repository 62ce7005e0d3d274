/*
 * Checks three curve functions against points worked out by hand and against geometric laws that
 * hold whatever the control points are. BezierCurve is compared with de Casteljau's construction,
 * while SplineCurve and DialASpline are tested in two forms chosen by their last argument: 1
 * passes through the control points, 0 only approximates them. Most spline tests share one
 * six-point guide, from which their sample counts, knot counts and degree bounds follow.
 * Degenerate input has a defined result too, either an empty curve or a repeated point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/splinekit/splines.h"

namespace {

using Points = std::vector<Cartesian>;

// Compares position only; the fourth component, a, is checked separately where it matters. A
// tolerance of 0 demands equal coordinates.
void ExpectNear(Cartesian const& p, Cartesian const& q, double tolerance = 1e-9) {
  EXPECT_NEAR(p.x, q.x, tolerance);
  EXPECT_NEAR(p.y, q.y, tolerance);
  EXPECT_NEAR(p.z, q.z, tolerance);
}

Cartesian P(double x, double y, double z) { return Cartesian(x, y, z, 1); }

// A zig-zag in space: no three points on a line.
Points const kGuide{P(0, 0, 0), P(1.5, 2, -1), P(3, 0.5, 0.5), P(4, 3, 2), P(6, 1, 1), P(7, 4, 0)};

TEST(BezierCurve, SegmentIsSampledEvenly) {
  // The fourth components 5 and 7 differ from 1 on purpose: each sample must carry 1, not a blend
  // of them. One span at density 4 gives 4 * 1 + 1 = 5 samples, so sample i lies at t = i/4, which
  // is (i, 2i, -i).
  Points const segment{Cartesian(0, 0, 0, 5), Cartesian(4, 8, -4, 7)};
  Points const curve = BezierCurve(segment, 4);
  ASSERT_EQ(curve.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    ExpectNear(curve[i], P(double(i), 2.0 * i, -double(i)), 1e-12);
    EXPECT_EQ(curve[i].a, 1.0);
  }
  EXPECT_EQ(curve.front().x, 0.0);
  EXPECT_EQ(curve.back().x, 4.0);
}

TEST(BezierCurve, ParameterAdvancesByAddition) {
  // On a segment from 0 to 1 along x, the x of a sample is the parameter itself. That lets the
  // exact comparison below expose how the parameter was accumulated; computing it as i / 10 would
  // end on 1 and fail.
  Points const curve = BezierCurve({P(0, 0, 0), P(1, 0, 0)}, 10);
  ASSERT_EQ(curve.size(), 11u);
  double t = 0.0;
  for (int i = 0; i < 10; ++i) t += 0.1;
  EXPECT_EQ(curve.back().x, t);  // 0.9999999999999999, not 1
}

TEST(BezierCurve, QuadraticAndDegenerateCases) {
  Points const three{P(0, 0, 0), P(2, 4, 0), P(4, 0, 2)};
  Points const curve = BezierCurve(three, 2);
  // Density counts steps per control point after the first: 2 * 2 + 1 = 5. Sample 2 is therefore t
  // = 0.5.
  ASSERT_EQ(curve.size(), 5u);
  ExpectNear(curve[2], P(2, 2, 0.5));  // 0.25 P0 + 0.5 P1 + 0.25 P2
  ExpectNear(curve[4], three[2]);

  // Density 0 still yields the starting point, and a single point yields one sample at any
  // density, as 8 * 0 + 1 = 1.
  Points const none = BezierCurve(three, 0);
  ASSERT_EQ(none.size(), 1u);
  ExpectNear(none[0], three[0]);
  Points const single = BezierCurve({P(1, 2, 3)}, 8);
  ASSERT_EQ(single.size(), 1u);
  ExpectNear(single[0], P(1, 2, 3));
  EXPECT_TRUE(BezierCurve({}, 4).empty());
}

TEST(SplineCurve, InterpolatingCurvePassesThroughControlPoints) {
  // The number of spans, 5 for the guide. With 4 n + 1 = 21 samples there are four steps to a
  // span, so sample 4 i lands on control point i.
  size_t const n = kGuide.size() - 1;
  for (int degree : {2, 3}) {
    SCOPED_TRACE(degree);
    Points const curve = SplineCurve(kGuide, int(4 * n + 1), degree, 1);
    ASSERT_EQ(curve.size(), 4 * n + 1);
    for (size_t i = 0; i <= n; ++i) ExpectNear(curve[4 * i], kGuide[i], 1e-9);
    for (auto const& p : curve) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));

    // The drawing code's 4 n samples meet only the end points.
    Points const drawn = SplineCurve(kGuide, int(4 * n), degree, 1);
    ASSERT_EQ(drawn.size(), 4 * n);
    ExpectNear(drawn.front(), kGuide.front());
    ExpectNear(drawn.back(), kGuide.back());
    // Twenty samples make 19 steps over 5 spans, so sample 4 falls at 4 * 5 / 19, about 1.05
    // spans, just past the second control point.
    double const miss = (drawn[4] - kGuide[1]).length();
    EXPECT_GT(miss, 1e-3);
  }
}

TEST(SplineCurve, FollowsTheControlPointsUnderScaling) {
  // The line passes through the origin, so a point on it has a zero cross product with the
  // direction.
  Points const line{P(0, 0, 0), P(1, 2, 0.5), P(2, 4, 1), P(3, 6, 1.5)};
  Cartesian const direction = P(1, 2, 0.5);
  for (auto const& p : SplineCurve(line, 17, 3, 1)) {
    EXPECT_NEAR(Cartesian::CrossProduct(p, direction).length(), 0.0, 1e-9);
  }
  Points scaled;
  // Scaling and shifting the control points must scale and shift the curve in the same way.
  for (auto const& p : kGuide) scaled.push_back(2.5 * p + P(1, -2, 3));
  Points const original = SplineCurve(kGuide, 23, 3, 1);
  Points const moved = SplineCurve(scaled, 23, 3, 1);
  ASSERT_EQ(moved.size(), original.size());
  for (size_t i = 0; i < moved.size(); ++i) ExpectNear(moved[i], 2.5 * original[i] + P(1, -2, 3));
}

TEST(SplineCurve, InputOutsideItsLimits) {
  EXPECT_TRUE(SplineCurve({}, 5, 3, 1).empty());
  EXPECT_TRUE(SplineCurve(kGuide, 0, 3, 1).empty());
  // A lone point, a single sample and coincident points all collapse to the first control point,
  // repeated for the number of samples asked for.
  struct Case {
    Points points;
    int samples;
  } const cases[] = {
      {{P(1, 2, 3)}, 4},
      {kGuide, 1},
      {{P(2, 2, 2), P(2, 2, 2), P(2, 2, 2)}, 3},
  };
  for (auto const& c : cases) {
    Points const curve = SplineCurve(c.points, c.samples, 3, 1);
    ASSERT_EQ(curve.size(), size_t(c.samples));
    for (auto const& p : curve) ExpectNear(p, c.points[0]);
  }
  // The approximating form over the short knot list stays finite.
  for (auto const& p : SplineCurve(kGuide, 21, 3, 0)) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
}

TEST(SplineCurve, ApproximatingCurveStaysAmongItsControlPoints) {
  // Its points are convex combinations of the control points, so none leaves their box.
  Cartesian low = kGuide[0], high = kGuide[0];
  for (auto const& p : kGuide) {
    low = P(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
    high = P(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
  }
  // Degree 9 is more than six points can support and must still give a curve inside the box.
  for (int degree : {1, 2, 3, 9}) {
    for (int samples : {2, 21, 40}) {
      SCOPED_TRACE(::testing::Message() << "degree " << degree << ", " << samples << " samples");
      Points const curve = SplineCurve(kGuide, samples, degree, 0);
      ASSERT_EQ(curve.size(), size_t(samples));
      // Only the start is required to meet its control point in this form.
      ExpectNear(curve.front(), kGuide.front());
      for (auto const& p : curve) {
        EXPECT_GE(p.x, low.x - 1e-9);
        EXPECT_GE(p.y, low.y - 1e-9);
        EXPECT_GE(p.z, low.z - 1e-9);
        EXPECT_LE(p.x, high.x + 1e-9);
        EXPECT_LE(p.y, high.y + 1e-9);
        EXPECT_LE(p.z, high.z + 1e-9);
      }
    }
  }
}

std::vector<double> UniformKnots(size_t count) {
  std::vector<double> knots;
  for (size_t i = 0; i < count; ++i) knots.push_back(double(i));
  return knots;
}

TEST(DialASpline, InnerKnotGivesItsControlPoint) {
  // Six knots, 0 to 5, pair up with the six control points; the seventh value, 0.25, stands
  // outside their ascending order.
  std::vector<double> knots = UniformKnots(kGuide.size());
  knots.push_back(0.25);
  for (int degree : {1, 2, 3, 4})
    for (size_t i = 1; i + 1 < kGuide.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "degree " << degree << " knot " << i);
      ExpectNear(DialASpline(knots[i], knots, kGuide, degree, 1), kGuide[i]);
    }
}

TEST(DialASpline, DegreeIsBoundedByThePoints) {
  std::vector<double> knots = UniformKnots(kGuide.size());
  knots.push_back(0.25);
  // Six points bound the degree at 4, so degrees 5 and 10 must give exactly the degree 4 result,
  // in both forms.
  int const bound = int(kGuide.size()) - 2;
  for (double t : {0.0, 0.3, 1.7, 2.5, 4.2, 5.0}) {
    for (int interpolate : {0, 1}) {
      Cartesian const at_bound = DialASpline(t, knots, kGuide, bound, interpolate);
      for (int degree : {bound + 1, 10}) {
        ExpectNear(DialASpline(t, knots, kGuide, degree, interpolate), at_bound, 0);
      }
    }
  }
}

TEST(DialASpline, ApproximatingFormIsAffineCombination) {
  // Weights sum to one: equal control points give that point, collinear ones stay on the line.
  int const degree = 3;
  // This form is given one knot per point plus one per degree: 6 + 3 = 9, from 0 to 8.
  std::vector<double> const knots = UniformKnots(kGuide.size() + degree);
  Points const same(kGuide.size(), P(1.5, -2, 4));
  Points line;
  // The squares 0, 1, 4, 9, 16, 25 space the points unevenly, so staying on the line does not
  // depend on even spacing.
  for (size_t i = 0; i < kGuide.size(); ++i) line.push_back(P(1, 2, 3) + double(i * i) * P(1, -1, 2));
  for (double t = 0.0; t <= 5.0; t += 0.25) {
    SCOPED_TRACE(t);
    ExpectNear(DialASpline(t, knots, same, degree, 0), P(1.5, -2, 4));
    Cartesian const p = DialASpline(t, knots, line, degree, 0) - P(1, 2, 3);
    EXPECT_NEAR(Cartesian::CrossProduct(p, P(1, -1, 2)).length(), 0.0, 1e-9);
  }
  // With no knots, no points give a default Cartesian and one point gives itself.
  ExpectNear(DialASpline(1.0, {}, {}, 3, 0), Cartesian());
  ExpectNear(DialASpline(1.0, {}, {P(4, 5, 6)}, 3, 1), P(4, 5, 6));
}

// de Casteljau's construction, the curve's definition.
Cartesian Casteljau(Points w, double t) {
  // Each pass blends neighbours and leaves one point fewer: 0, 2, 4 at t = 0.5 become 1, 3 and
  // then 2. Overwriting in place works because w[k + 1] is read before its own turn comes. w must
  // not be empty, or size() - 1 wraps around.
  for (size_t r = w.size() - 1; r >= 1; --r)
    for (size_t k = 0; k < r; ++k) w[k] = (1.0 - t) * w[k] + t * w[k + 1];
  return w[0];
}

TEST(BezierCurve, LongCurvesFollowTheConstruction) {
  // The degree is m, with m + 1 control points. At 300 the middle binomial coefficient is near
  // 1e89, far beyond integer types.
  for (size_t m : {31, 32, 45, 300}) {
    SCOPED_TRACE(m);
    Points points;
    for (size_t k = 0; k <= m; ++k)  // a coil-like path far from the origin
      points.push_back(P(120.0 + 3.3 * k, -80.0 + 1.9 * double(k % 2) + std::sin(0.3 * k) * 4.0,
                         60.0 + 5.0 * std::cos(0.2 * k)));
    // The construction takes about m * m / 2 blends per sample, so the longest curve is sampled
    // more thinly.
    unsigned int const density = m == 300 ? 2 : 8;
    Points const curve = BezierCurve(points, density);
    ASSERT_EQ(curve.size(), density * m + 1);
    double t = 0.0;
    for (size_t i = 0; i < curve.size(); ++i) {
      ExpectNear(curve[i], Casteljau(points, t), 1e-9);
      EXPECT_EQ(curve[i].a, 1.0);
      // Added up step by step like the curve's own parameter, so both sides are evaluated at the
      // same t.
      t += 1.0 / (density * m);
    }
    EXPECT_EQ(curve.front().x, points.front().x);
  }
}

}  // namespace
