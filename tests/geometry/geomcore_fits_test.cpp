// Covariance, principal axes and least-squares fits.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <locale>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/fits.h"
#include "tests/harness/capture.h"

namespace {

// Printed once for each covariance that has too few values, so a caller computing several repeats
// it. The spelling has to match the output exactly.
const char kShortMessage[] = "Error in calculating covarience, size of problem < 2\n";

// The fourth member, a, takes no part in the product.
double Dot(Cartesian const& u, Cartesian const& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }

// Points spread along centre + t * direction with a small, fixed wobble.
std::vector<Cartesian> PointsAlong(Cartesian const& centre, Cartesian const& direction) {
  std::vector<Cartesian> points;
  // Thirteen points with t from -4.8 to 4.8, while the wobble stays within 0.02 on each axis.
  // Their a is 5.0, which lets a test see that results carry their own a and not that of the
  // points.
  for (int i = -6; i <= 6; ++i) {
    const double t = 0.8 * i;
    points.emplace_back(centre.x + t * direction.x + 0.02 * std::sin(1.3 * i),
                        centre.y + t * direction.y + 0.02 * std::cos(2.1 * i),
                        centre.z + t * direction.z + 0.02 * std::sin(0.7 * i + 1.0), 5.0);
  }
  return points;
}

TEST(Covariance, SampleCovarianceAboutTheGivenMeans) {
  const std::vector<double> x{1, 2, 3, 4}, y{2, 4, 5, 9};
  // The deviations multiply to 4.5, 0.5, 0 and 6; their sum 11 is divided by n - 1 = 3, not by n.
  EXPECT_NEAR(Covariance(x, y, 2.5, 5.0), 11.0 / 3.0, 1e-15);
  EXPECT_NEAR(Covariance(x, x, 2.5, 2.5), 5.0 / 3.0, 1e-15);
  // The means are taken as given, not recomputed.
  EXPECT_NEAR(Covariance(x, y, 0.0, 0.0), (2 + 8 + 15 + 36) / 3.0, 1e-13);
}

TEST(Covariance, ListsOfDifferentLengthGiveNaN) {
  double c = 0.0;
  // The message names both lengths, the first list before the second.
  auto out = qeltest::Capture([&] { c = Covariance({1, 2, 3}, {4, 5}, 2.0, 4.5); });
  EXPECT_EQ(out.err, "Error in calculating covarience 3 != 2\n");
  EXPECT_EQ(out.out, "");
  EXPECT_TRUE(std::isnan(c));
}

TEST(Covariance, FewerThanTwoValuesReportAndGiveZero) {
  // With no value or one value the divisor n - 1 is of no use, so the result is 0 and not NaN, in
  // contrast to lists of unequal length.
  const std::vector<std::vector<double> > lists{{}, {4.5}};
  for (auto const& v : lists) {
    double c = -1.0;
    auto out = qeltest::Capture([&] { c = Covariance(v, v, 1.0, 1.0); });
    EXPECT_EQ(out.err, kShortMessage);
    EXPECT_EQ(c, 0.0) << v.size() << " values";
  }
}

TEST(PrincipalAxes, LineOfPointsAndTheOrthogonalFit) {
  // The direction has length 1, since 1/9 + 4/9 + 4/9 = 1, so its dot product with a unit axis is
  // the cosine of the angle between them.
  const Cartesian d(1.0 / 3, 2.0 / 3, 2.0 / 3, 1.0);
  const std::vector<Cartesian> points = PointsAlong(Cartesian(1, -2, 3, 1), d);
  double cx = 0, cy = 0, cz = 0;
  for (Cartesian const& p : points) {
    cx += p.x;
    cy += p.y;
    cz += p.z;
  }
  const Cartesian centroid(cx / points.size(), cy / points.size(), cz / points.size(), 1.0);

  std::vector<Cartesian> pca = Cartesian::PrincipalComponentAnalysis(points);
  // The five entries are the three axes by falling variance, then the centroid, then the three
  // eigenvalues packed into x, y and z.
  ASSERT_EQ(pca.size(), 5u);
  // An axis may point either way along the line, hence the absolute value. The wobble tilts the
  // fitted axis slightly, hence the loose tolerance.
  EXPECT_NEAR(std::fabs(Dot(pca[0], d)), 1.0, 1e-4);
  // The three axes are an orthonormal set.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(Dot(pca[i], pca[j]), i == j ? 1.0 : 0.0, 1e-10);
  }
  EXPECT_NEAR(pca[3].x, centroid.x, 1e-12);
  EXPECT_NEAR(pca[3].y, centroid.y, 1e-12);
  EXPECT_NEAR(pca[3].z, centroid.z, 1e-12);
  // The variance along the line is about 0.64 * 182 / 12 = 9.7, while the wobble contributes at
  // most a few ten-thousandths.
  EXPECT_GT(pca[4].x, 1000 * pca[4].y);
  EXPECT_GE(pca[4].y, pca[4].z);
  for (Cartesian const& c : pca) EXPECT_EQ(c.a, 1.0);

  // The same from three lists.
  std::vector<double> xs, ys, zs;
  for (Cartesian const& p : points) {
    xs.push_back(p.x);
    ys.push_back(p.y);
    zs.push_back(p.z);
  }
  std::vector<Cartesian> fromLists = Cartesian::PrincipalComponentAnalysis(xs, ys, zs);
  ASSERT_EQ(fromLists.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // Exact equality: both forms of the call must do the same arithmetic in the same order.
    EXPECT_EQ(fromLists[i].x, pca[i].x);
    EXPECT_EQ(fromLists[i].y, pca[i].y);
    EXPECT_EQ(fromLists[i].z, pca[i].z);
  }

  std::vector<Cartesian> line = LeastSquaresOrtho3D(points);
  // The fit returns a point on the line, which is the centroid, and then the direction.
  ASSERT_EQ(line.size(), 2u);
  EXPECT_NEAR(line[0].x, centroid.x, 1e-12);
  EXPECT_NEAR(line[0].y, centroid.y, 1e-12);
  EXPECT_NEAR(line[0].z, centroid.z, 1e-12);
  EXPECT_NEAR(std::fabs(Dot(line[1], d)), 1.0, 1e-4);
  // Tighter than the comparison with d, because both directions come from the same points and
  // share the effect of the wobble.
  EXPECT_NEAR(std::fabs(Dot(line[1], pca[0])), 1.0, 1e-10);
  EXPECT_EQ(line[0].a, 1.0);
  EXPECT_EQ(line[1].a, 1.0);
}

// y and z correlated (the largest variance), x spread less and its mean far from the y mean,
// z scattered a little about 0.5 y (the smallest variance).
std::vector<Cartesian> CorrelatedYZPoints() {
  std::vector<Cartesian> points;
  for (int i = 0; i < 9; ++i) {
    const double t = i - 4.0;
    // The x values swing by 0.3 and z leaves its line by at most 0.1, so the three variances are
    // well apart and the order of the axes is unambiguous.
    points.emplace_back(20.0 + 0.3 * std::sin(2.0 * i), 1.0 + t, -2.0 + 0.5 * t + 0.1 * std::cos(i),
                        1.0);
  }
  return points;
}

TEST(PrincipalAxes, ShiftOfThePointsChangesOnlyTheCentroid) {
  const std::vector<Cartesian> points = CorrelatedYZPoints();
  const Cartesian shifts[] = {Cartesian(7.5, 0, 0, 1), Cartesian(-3, 11, 0.25, 1)};
  std::vector<Cartesian> base = Cartesian::PrincipalComponentAnalysis(points);
  ASSERT_EQ(base.size(), 5u);
  for (Cartesian const& s : shifts) {
    std::vector<Cartesian> moved = points;
    for (Cartesian& p : moved) p += s;
    std::vector<Cartesian> pca = Cartesian::PrincipalComponentAnalysis(moved);
    ASSERT_EQ(pca.size(), 5u);
    // Index 3 is left out because the centroid has to move with the points. The axes are compared
    // without absolute values, so a shift must not flip their signs either.
    for (int i : {0, 1, 2, 4}) {
      EXPECT_NEAR(pca[i].x, base[i].x, 1e-9) << i;
      EXPECT_NEAR(pca[i].y, base[i].y, 1e-9) << i;
      EXPECT_NEAR(pca[i].z, base[i].z, 1e-9) << i;
    }
    EXPECT_NEAR(pca[3].x, base[3].x + s.x, 1e-12);
    EXPECT_NEAR(pca[3].y, base[3].y + s.y, 1e-12);
    EXPECT_NEAR(pca[3].z, base[3].z + s.z, 1e-12);
  }
}

TEST(PrincipalAxes, EachAxisPairsWithItsEigenvalue) {
  const std::vector<Cartesian> points = CorrelatedYZPoints();
  const double n = static_cast<double>(points.size());
  double m[3] = {0, 0, 0};
  for (Cartesian const& p : points) {
    m[0] += p.x / n;
    m[1] += p.y / n;
    m[2] += p.z / n;
  }
  // The covariance matrix is built here independently, with the divisor n - 1, to give the
  // eigenvector check something to test against.
  double C[3][3] = {};
  for (Cartesian const& p : points) {
    const double d[3] = {p.x - m[0], p.y - m[1], p.z - m[2]};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) C[r][c] += d[r] * d[c] / (n - 1);
  }
  std::vector<Cartesian> pca = Cartesian::PrincipalComponentAnalysis(points);
  ASSERT_EQ(pca.size(), 5u);
  const double lambda[3] = {pca[4].x, pca[4].y, pca[4].z};
  // Clear gaps between the eigenvalues make a swapped pair visible; with nearly equal ones the
  // check below could pass for the wrong axis.
  EXPECT_GT(lambda[0], 10 * lambda[1]);
  EXPECT_GT(lambda[1], 2 * lambda[2]);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const double v[3] = {pca[i].x, pca[i].y, pca[i].z};
    EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0, 1e-10);
    for (int r = 0; r < 3; ++r) {
      const double Cv = C[r][0] * v[0] + C[r][1] * v[1] + C[r][2] * v[2];
      // C v = lambda v holds for v and -v alike, so no sign has to be fixed here.
      EXPECT_NEAR(Cv, lambda[i] * v[r], 1e-10) << "row " << r;
    }
  }
}

TEST(PrincipalAxes, RangeIncludesItsLastPoint) {
  const std::vector<Cartesian> points =
      PointsAlong(Cartesian(0, 0, 0, 1), Cartesian(0.6, 0.8, 0, 1));
  // Points 2 to 9, both ends included.
  std::vector<Cartesian> inner(points.begin() + 2, points.begin() + 10);
  std::vector<Cartesian> range =
      Cartesian::PrincipalComponentAnalysis(points.cbegin() + 2, points.cbegin() + 9);
  std::vector<Cartesian> list = Cartesian::PrincipalComponentAnalysis(inner);
  ASSERT_EQ(range.size(), 5u);
  ASSERT_EQ(list.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(range[i].x, list[i].x);
    EXPECT_EQ(range[i].y, list[i].y);
    EXPECT_EQ(range[i].z, list[i].z);
  }

  // A single point: each of the six covariances reports, the centroid is the point.
  std::vector<Cartesian> one;
  auto out = qeltest::Capture([&] {
    one = Cartesian::PrincipalComponentAnalysis(points.cbegin() + 4, points.cbegin() + 4);
  });
  std::string six;
  // A symmetric 3 x 3 matrix has six distinct elements, and each covariance prints its own
  // message.
  for (int i = 0; i < 6; ++i) six += kShortMessage;
  EXPECT_EQ(out.err, six);
  ASSERT_EQ(one.size(), 5u);
  EXPECT_EQ(one[3].x, points[4].x);
  EXPECT_EQ(one[3].y, points[4].y);
  EXPECT_EQ(one[3].z, points[4].z);
  EXPECT_EQ(one[4].x, 0.0);
}

TEST(LeastSquares2D, SlopeThenIntercept) {
  std::vector<double> fit = LeastSquares2D({Cartesian(0, 1, 0, 1), Cartesian(1, 3, 0, 1),
                                            Cartesian(2, 5, 0, 1)});
  ASSERT_EQ(fit.size(), 2u);
  // Slope comes first here, whereas LeastSquaresPolyFit returns the intercept first.
  EXPECT_NEAR(fit[0], 2.0, 1e-12);
  EXPECT_NEAR(fit[1], 1.0, 1e-12);

  // Symmetric residuals about y = -0.5 x + 3 leave the line unchanged.
  std::vector<Cartesian> points;
  for (int i = -3; i <= 4; ++i) {
    const double wobble = (i % 2 == 0) ? 0.1 : -0.1;
    // Each x occurs twice, once above and once below the line by the same amount, so the mean at
    // every x lies on it. The z values of 9 and -9 must have no influence.
    points.emplace_back(i, -0.5 * i + 3 + wobble, 9.0, 1.0);
    points.emplace_back(i, -0.5 * i + 3 - wobble, -9.0, 1.0);
  }
  fit = LeastSquares2D(points);
  EXPECT_NEAR(fit[0], -0.5, 1e-12);
  EXPECT_NEAR(fit[1], 3.0, 1e-12);
}

struct SurfaceCase {
  const char* name;
  // A pointer to the fit under test, so that both surfaces go through the same loop.
  std::vector<double> (*fit)(std::vector<Cartesian> const&);
  std::vector<double> coefficients;
};

// z at (x, y) from coefficients of x^2, y^2, xy, x, y, 1 [, x^3, y^3, x^2 y, x y^2].
double Surface(std::vector<double> const& c, double x, double y) {
  const double terms[] = {x * x, y * y, x * y, x, y, 1, x * x * x, y * y * y, x * x * y, x * y * y};
  double z = 0;
  // The length of c selects the terms: six coefficients stop at the constant, ten go on to the
  // cubic terms. The order must match that of the fitted coefficients.
  for (size_t i = 0; i < c.size(); ++i) z += c[i] * terms[i];
  return z;
}

TEST(SurfaceFits, RecoverTheGeneratingCoefficients) {
  const SurfaceCase cases[] = {
      {"quadratic", LeastSquaresQuadraticFit3D, {0.5, -1.5, 2, 3, -4, 7}},
      {"cubic", LeastSquaresCubicFit3D, {0.5, -1.5, 2, 3, -4, 7, 0.25, -0.75, 1.25, -0.5}},
  };
  for (SurfaceCase const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Cartesian> points;
    // Five x values by six y values give 30 points, enough to determine the ten cubic
    // coefficients. The offsets 0.1 and -0.2 keep the grid from being symmetric about the origin.
    for (int i = -2; i <= 2; ++i) {
      for (int j = -2; j <= 3; ++j) {
        const double x = 0.7 * i + 0.1, y = 0.6 * j - 0.2;
        points.emplace_back(x, y, Surface(c.coefficients, x, y), 0.0);
      }
    }
    std::vector<double> fit = c.fit(points);
    ASSERT_EQ(fit.size(), c.coefficients.size());
    for (size_t k = 0; k < fit.size(); ++k) EXPECT_NEAR(fit[k], c.coefficients[k], 1e-8) << k;
  }
}

TEST(SurfaceFits, PointsOnALineGiveTheMinimumNormFit) {
  // All y = 0: the y terms are undetermined, the normal equations singular. The fit falls back
  // to the pseudo-inverse, which leaves the undetermined coefficients 0.
  std::vector<Cartesian> points;
  // Here z = 2 x^2 - x + 3, so only the coefficients of x^2, x and 1 are determined; they are
  // entries 0, 3 and 5 of the expected list.
  for (int i = -3; i <= 3; ++i) points.emplace_back(i, 0.0, 2.0 * i * i - i + 3.0, 1.0);
  std::vector<double> fit;
  auto out = qeltest::Capture([&] { fit = LeastSquaresQuadraticFit3D(points); });
  EXPECT_EQ(out.err, "Singular matrix in Inverse: using the pseudo-inverse\n");
  const double expected[] = {2, 0, 0, -1, 0, 3};
  ASSERT_EQ(fit.size(), 6u);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(fit[k], expected[k], 1e-9) << k;
}

// The line goes out in whatever number format standard output has; the tests start from the
// default one and put back what earlier output left.
class PolyFit : public ::testing::Test {
 protected:
  void SetUp() override {
    // copyfmt takes flags, precision and locale together, so one call in TearDown puts all of them
    // back, even after a failed assertion has left the test early.
    saved_.copyfmt(std::cout);
    std::cout.flags(std::ios_base::dec | std::ios_base::skipws);
    std::cout.precision(6);
  }
  void TearDown() override { std::cout.copyfmt(saved_); }

 private:
  // It has no buffer and is not written to; it only holds the format.
  std::ios saved_{nullptr};
};

TEST_F(PolyFit, StraightLineReportsAndReturnsInterceptFirst) {
  std::vector<double> x{0, 1, 2}, y{1, 3, 5};
  std::vector<double> fit;
  auto out = qeltest::Capture([&] { fit = LeastSquaresPolyFit(x, y, 1); });
  EXPECT_EQ(out.out, "y = 2 * x + 1\n");
  ASSERT_EQ(fit.size(), 2u);
  EXPECT_EQ(fit[0], 1.0);
  EXPECT_EQ(fit[1], 2.0);

  // All x equal: a vertical line.
  std::vector<double> same{2, 2, 2};
  out = qeltest::Capture([&] { fit = LeastSquaresPolyFit(same, y, 1); });
  ASSERT_EQ(fit.size(), 2u);
  // A vertical line has no finite slope, so 1e8 stands in for it. The intercept follows from the
  // means: 3 - 2 * 1e8 = -199999997, which six digits print as -2e+08.
  EXPECT_EQ(fit[1], 1e8);
  EXPECT_EQ(fit[0], 3.0 - 2.0 * 1e8);
  EXPECT_EQ(out.out, "y = 1e+08 * x + -2e+08\n");

  // The stream's own format is kept.
  std::cout.setf(std::ios_base::fixed, std::ios_base::floatfield);
  std::cout.precision(2);
  out = qeltest::Capture([&] { LeastSquaresPolyFit(x, y, 1); });
  EXPECT_EQ(out.out, "y = 2.00 * x + 1.00\n");
}

TEST_F(PolyFit, LineIsWrittenWithAPointWhateverTheLocale) {
  qeltest::ScopedCLocale comma;
  // Checked before the named std::locale is built, because its constructor throws when the locale
  // is not installed.
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  const std::locale oldCout = std::cout.imbue(std::locale("de_DE.UTF-8"));
  // The points lie on y = 0.5 x + 1.25. Both numbers have decimals, so a decimal comma would show
  // in the output.
  std::vector<double> x{0, 1, 2, 3000}, y{1.25, 1.75, 2.25, 1501.25};
  std::vector<double> fit;
  auto out = qeltest::Capture([&] { fit = LeastSquaresPolyFit(x, y, 1); });
  // The stream gets its old locale back before the comparison, so that a failure is not reported
  // in the changed format.
  std::cout.imbue(oldCout);
  comma.Restore();
  EXPECT_EQ(out.out, "y = 0.5 * x + 1.25\n");
}

TEST_F(PolyFit, HigherDegreesSolveTheNormalEquations) {
  std::vector<double> x{0, 1, 2}, y{1, 3, 5};
  std::vector<double> fit;
  // Only degree 1 prints a line; degree 2 on the same points stays silent and finds a coefficient
  // of about 0 for x^2.
  auto out = qeltest::Capture([&] { fit = LeastSquaresPolyFit(x, y, 2); });
  EXPECT_EQ(out.out, "");
  ASSERT_EQ(fit.size(), 3u);
  EXPECT_NEAR(fit[0], 1.0, 1e-9);
  EXPECT_NEAR(fit[1], 2.0, 1e-9);
  EXPECT_NEAR(fit[2], 0.0, 1e-9);

  const double c[] = {1.0, -2.0, 0.5, 0.25};
  std::vector<double> xs, ys;
  // Nine samples from -2 to 2 for four coefficients, which are returned from the constant upwards.
  for (int i = -4; i <= 4; ++i) {
    const double v = 0.5 * i;
    xs.push_back(v);
    ys.push_back(c[0] + c[1] * v + c[2] * v * v + c[3] * v * v * v);
  }
  fit = LeastSquaresPolyFit(xs, ys, 3);
  ASSERT_EQ(fit.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(fit[k], c[k], 1e-9) << k;
}

TEST_F(PolyFit, ShorterYListFitsTheCommonPairs) {
  std::vector<double> x{0, 1, 2, 3, 4}, y{1, 3, 5};
  // Both degrees are needed, since the straight line and the higher degrees behave differently.
  // The x values 3 and 4 have no partner and must be ignored.
  for (int degree : {1, 2}) {
    std::vector<double> fit;
    qeltest::Capture([&] { fit = LeastSquaresPolyFit(x, y, degree); });
    ASSERT_EQ(fit.size(), static_cast<size_t>(degree) + 1);
    EXPECT_NEAR(fit[0], 1.0, 1e-9) << degree;
    EXPECT_NEAR(fit[1], 2.0, 1e-9) << degree;
  }
}

TEST_F(PolyFit, DegreeBelowOneIsEmptyAndSilent) {
  std::vector<double> x{0, 1, 2}, y{1, 3, 5};
  for (int degree : {0, -1}) {
    // The start value makes sure that the list is emptied by the call and was not empty before it.
    std::vector<double> fit{42.0};
    auto out = qeltest::Capture([&] { fit = LeastSquaresPolyFit(x, y, degree); });
    EXPECT_TRUE(fit.empty()) << degree;
    EXPECT_EQ(out.out + out.err, "");
  }
}

}  // namespace
