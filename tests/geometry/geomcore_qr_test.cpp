// QR decomposition, Hessenberg form and orthonormalisation.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/matrix.h"
#include "tests/geometry/geomcore_expect.h"
#include "tests/harness/capture.h"

namespace {

using geomtest::ExpectNear;
using geomtest::M;
using geomtest::Near;
using geomtest::Orthonormal;

const matrix kA4 = matrix(4, 4, std::vector<double>{4, 1, -2, 2, 1, 2, 0, 1, -2, 0, 3, -2, 2, 1, -2, -1});
const matrix kG4 = matrix(4, 4, std::vector<double>{1, 2, 3, 4, -1, 0.5, 2, 7, 3, -2, 1, 0, 0.25, 6, -3, 2});

TEST(Reflections, BuildingBlocks) {
  const matrix x = M(2, 1, {3, 4});
  EXPECT_DOUBLE_EQ(GetAlpahQRFromX(x), 5.0);
  EXPECT_DOUBLE_EQ(GetNorm(x), 5.0);
  EXPECT_DOUBLE_EQ(GetAlpahQRFromX(M(2, 2, {3, 100, 4, 100})), 5.0);  // column 0 only
  EXPECT_DOUBLE_EQ(GetNorm(M(2, 2, {3, 100, 4, 100})), 5.0);
  ExpectNear(GetXQR(M(2, 3, {1, 2, 3, 4, 5, 6}), 1), 2, 1, {2, 5}, 0);
  ExpectNear(GetUQR(x, 5.0, 0), 2, 1, {-2, 4}, 0);
  ExpectNear(GetUQR(x, 5.0, 1), 2, 1, {3, -1}, 0);
  const matrix u = M(2, 1, {-2, 4}) * (1.0 / std::sqrt(20.0));
  ExpectNear(GetP(u, 2, 2), 2, 2, {0.6, 0.8, 0.8, -0.6}, 1e-15);
  // Sizes that do not match u: the addition's size message and the empty matrix.
  matrix bad(1, 1);
  const auto cap = qeltest::Capture([&] { bad = GetP(u, 3, 3); });
  EXPECT_EQ(cap.err, "Matrices are not same size in addition!\n");
  EXPECT_EQ(bad.get_rows(), 0u);
}

TEST(Reflections, HessenbergParameters) {
  const matrix a = M(2, 2, {1, 0, 2, 0});
  const std::vector<double> ar = GetAlpahRHess(a, 0);
  ASSERT_EQ(ar.size(), 2u);
  EXPECT_DOUBLE_EQ(ar[0], -2.0);
  EXPECT_DOUBLE_EQ(ar[1], 2.0);
  ExpectNear(GetV(a, 0, ar[0], ar[1]), 2, 1, {0, 1}, 0);
  // A negative subdiagonal element gives a positive alpha; v has unit length.
  const matrix b = M(3, 3, {1, 0, 0, -3, 0, 0, 4, 0, 0});
  const std::vector<double> br = GetAlpahRHess(b, 0);
  EXPECT_DOUBLE_EQ(br[0], 5.0);
  const matrix v = GetV(b, 0, br[0], br[1]);
  EXPECT_EQ(v(0, 0), 0.0);
  EXPECT_NEAR(GetNorm(v), 1.0, 1e-15);
  // a = 0: the sign factor is undefined and the formula yields not-a-number.
  EXPECT_TRUE(std::isnan(GetAlpahRHess(M(2, 2, {1, 0, 0, 1}), 0)[0]));
}

TEST(QRDecomposition, SmallMatrix) {
  const matrix a = M(2, 2, {3, 1, 4, 2});
  const std::vector<matrix> qr = a.QRDecomposition();
  ASSERT_EQ(qr.size(), 2u);
  ExpectNear(qr[0], 2, 2, {0.6, 0.8, 0.8, -0.6}, 1e-15);
  ExpectNear(qr[1], 2, 2, {5, 2.2, 0, -0.4}, 1e-14);
  EXPECT_TRUE(Orthonormal(qr[0], 1e-13));
  EXPECT_TRUE(Near(qr[0] * qr[1], a, 1e-14));
}

TEST(QRDecomposition, IdentityAndReflectedColumn) {
  std::vector<matrix> qr = matrix(2, kdelta).QRDecomposition();
  ExpectNear(qr[0], 2, 2, {1, 0, 0, 1}, 0);
  ExpectNear(qr[1], 2, 2, {1, 0, 0, 1}, 0);
  qr = M(2, 2, {-2, 1, 0, 3}).QRDecomposition();
  EXPECT_DOUBLE_EQ(qr[1](0, 0), 2.0);
  EXPECT_TRUE(Near(qr[0] * qr[1], M(2, 2, {-2, 1, 0, 3}), 1e-15));
}

TEST(QRDecomposition, LargerMatricesAreOrthogonalTimesTriangular) {
  for (const matrix& a : {kA4, kG4, M(3, 3, {0, 0, 1, 0, 1, 0, 1, 0, 0})}) {
    const std::vector<matrix> qr = a.QRDecomposition();
    ASSERT_EQ(qr.size(), 2u);
    EXPECT_TRUE(Orthonormal(qr[0], 1e-13));
    EXPECT_TRUE(Near(qr[0] * qr[1], a, 1e-13));
    for (unsigned i = 0; i < a.get_rows(); ++i) {
      for (unsigned j = 0; j < i; ++j) EXPECT_NEAR(qr[1](i, j), 0.0, 1e-13);
      if (i + 1 < a.get_rows()) {
        EXPECT_GT(qr[1](i, i), -1e-13);  // the sign convention
      }
    }
  }
}

TEST(QRDecomposition, OutsideTheContract) {
  // One column, or not square. Q is orthogonal and QR = A.
  std::vector<matrix> qr = M(1, 1, {-3}).QRDecomposition();
  ExpectNear(qr[0], 1, 1, {1}, 0);
  ExpectNear(qr[1], 1, 1, {-3}, 0);
  const matrix t = M(3, 2, {1, 2, 2, 0, 2, 1});
  qr = t.QRDecomposition();
  ASSERT_EQ(qr.size(), 2u);
  ASSERT_EQ(qr[0].get_rows(), 3u);
  EXPECT_TRUE(Orthonormal(qr[0], 1e-13));
  EXPECT_TRUE(Near(qr[0] * qr[1], t, 1e-14));
  EXPECT_NEAR(qr[1](0, 0), 3.0, 1e-14);
  EXPECT_NEAR(qr[1](1, 0), 0.0, 1e-14);
  EXPECT_NEAR(qr[1](2, 0), 0.0, 1e-14);
  EXPECT_NEAR(qr[1](2, 1), 0.0, 1e-14);
  qr = matrix().QRDecomposition();
  ASSERT_EQ(qr.size(), 2u);
  EXPECT_EQ(qr[0].get_rows(), 0u);
}

double FrobeniusSquared(const matrix& a) {
  double s = 0;
  for (unsigned i = 0; i < a.get_rows(); ++i)
    for (unsigned j = 0; j < a.get_columns(); ++j) s += a(i, j) * a(i, j);
  return s;
}

TEST(Hessenberg, TwoByTwoNegatesTheOffDiagonalPair) {
  ExpectNear(M(2, 2, {1, 2, 3, 4}).Hessenberg(), 2, 2, {1, -2, -3, 4}, 1e-15);
  ExpectNear(M(1, 1, {7}).Hessenberg(), 1, 1, {7}, 0);
}

TEST(Hessenberg, SimilarUpperHessenberg) {
  for (const matrix& a : {kA4, kG4}) {
    const matrix h = a.Hessenberg();
    ASSERT_EQ(h.get_rows(), 4u);
    for (unsigned i = 2; i < 4; ++i)
      for (unsigned j = 0; j + 1 < i; ++j) EXPECT_NEAR(h(i, j), 0.0, 1e-13);
    // Orthogonal similarity keeps the trace, the determinant and the Frobenius norm.
    EXPECT_NEAR(h.Trace(), a.Trace(), 1e-12);
    EXPECT_NEAR(h.Determinant(), a.Determinant(), 1e-10);
    EXPECT_NEAR(FrobeniusSquared(h), FrobeniusSquared(a), 1e-11);
    EXPECT_NEAR((h * h).Trace(), (a * a).Trace(), 1e-11);
  }
  // kA4 is symmetric, so its Hessenberg form is tridiagonal.
  const matrix h = kA4.Hessenberg();
  EXPECT_NEAR(h(0, 2), 0.0, 1e-13);
  EXPECT_NEAR(h(0, 3), 0.0, 1e-13);
  EXPECT_NEAR(h(1, 3), 0.0, 1e-13);
}

TEST(Hessenberg, ZeroSubdiagonalStaysFinite) {
  // a = 0, and columns already reduced.
  const matrix d = M(3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 3});
  EXPECT_TRUE(Near(d.Hessenberg(), d, 0));
  const matrix z = M(3, 3, {1, 2, 3, 0, 4, 5, 6, 7, 8});  // a = 0, a non-zero entry below
  const matrix h = z.Hessenberg();
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(h(i, j)));
  EXPECT_NEAR(h(2, 0), 0.0, 1e-13);
  EXPECT_NEAR(h.Trace(), z.Trace(), 1e-12);
  EXPECT_NEAR(h.Determinant(), z.Determinant(), 1e-11);
}

TEST(Orthonormalize, IndependentZeroAndDependentColumns) {
  ExpectNear(M(2, 2, {1, 1, 0, 1}).Orthonormalize(), 2, 2, {1, 0, 0, 1}, 1e-15);
  // Dependent column with an exactly zero residual: stored unscaled, so zero.
  ExpectNear(M(2, 2, {1, 2, 0, 0}).Orthonormalize(), 2, 2, {1, 0, 0, 0}, 0);
  // Zero first column becomes e_0; the second loses its projection on it and becomes zero.
  ExpectNear(M(2, 2, {0, 1, 0, 0}).Orthonormalize(), 2, 2, {1, 0, 0, 0}, 0);
  // Zero columns are completed with the first unit vectors orthogonal to the earlier ones.
  ExpectNear(M(3, 3, {1, 0, 0, 0, 0, 0, 0, 0, 0}).Orthonormalize(), 3, 3,
             {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0);
  ExpectNear(M(3, 2, {0, 0, 1, 0, 0, 0}).Orthonormalize(), 3, 2, {0, 1, 1, 0, 0, 0}, 0);
  // Classical Gram-Schmidt on independent columns gives an orthonormal set spanning them.
  const matrix q = kG4.Orthonormalize();
  EXPECT_TRUE(Orthonormal(q, 1e-12));
  const matrix r = q.Transpose() * kG4;  // upper triangular with positive diagonal
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_GT(r(i, i), 0.0);
    for (unsigned j = 0; j < i; ++j) EXPECT_NEAR(r(i, j), 0.0, 1e-12);
  }
}

TEST(Orthonormalize, NoAcceptedCandidateLeavesZero) {
  // Two rows, three columns: the third (zero) column finds no unit vector orthogonal to e0, e1.
  ExpectNear(M(2, 3, {2, 0, 0, 0, 3, 0}).Orthonormalize(), 2, 3, {1, 0, 0, 0, 1, 0}, 0);
  const auto cap = qeltest::Capture([] { matrix().Orthonormalize(); });
  EXPECT_EQ(cap.out + cap.err, "");
}

}  // namespace
