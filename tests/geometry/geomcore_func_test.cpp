// Division by a matrix, the Frobenius norm and functions of a matrix.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/matrix.h"
#include "tests/geometry/geomcore_expect.h"
#include "tests/harness/capture.h"

using geomtest::Identity;
using geomtest::Mat;
using geomtest::Near;

namespace {

// Checks matrix algebra against values worked out by hand or through an independent identity.
// Quotients are multiplied back by the divisor, the norm is compared with the root of the summed
// squares of the entries, and a function of a matrix is compared with the same function applied to
// its eigenvalues. Calls that fail are run inside a capture, so that both the text they write and
// the empty matrix they return can be tested.
TEST(MatrixDivision, RightDivisionThroughTheInverse) {
  const matrix A = Mat({{1, 2}, {3, 4}});
  const matrix B = Mat({{2, 0}, {0, 4}});
  EXPECT_TRUE(Near(A / B, Mat({{0.5, 0.5}, {1.5, 1}}), 1e-15));
  EXPECT_TRUE(Near(2.0 / Mat({{4}}), Mat({{0.5}}), 0.0));

  matrix C = A;
  C /= B;
  // Zero tolerance: the compound form must give the same values as A / B, not merely close ones.
  EXPECT_TRUE(Near(C, A / B, 0.0));
  // Dividing a matrix by itself in place.
  matrix D = Mat({{2, 1}, {1, 3}});
  // The divisor is the object being overwritten, so its inverse has to be taken before the first
  // element is stored.
  D /= D;
  EXPECT_TRUE(Near(D, Identity(2), 1e-15));

  // A non-symmetric divisor: (A / N) N = A.
  const matrix N = Mat({{1, 2}, {0, 3}});
  // Multiplying back on the right fixes the side of the inverse: A / N is [[1, 0], [3, -2/3]], and
  // its second row times N gives 3 and 6 - 2 = 4.
  EXPECT_TRUE(Near((A / N) * N, A, 1e-14));
  EXPECT_TRUE(Near((3.0 / N) * N, 3.0 * Identity(2), 1e-14));
}

TEST(MatrixDivision, MismatchedSizesGiveTheProductMessage) {
  matrix r = Identity(2);
  auto out = qeltest::Capture([&] { r = Mat({{1, 2, 3}}) / Identity(2); });
  EXPECT_EQ(out.err, "Matrices cannot be multiplied\n");
  EXPECT_EQ(r.get_rows(), 0u);
}

TEST(FrobeniusNorm, SquareRootOfTheSumOfSquaredSingularValues) {
  struct Case {
    const char* name;
    matrix A;
    double norm;
  };
  // The sum of squared singular values equals the sum of squared entries, so the 2x3 case is 1 + 4
  // + 9 + 16 + 25 + 36 = 91 under the root.
  const Case cases[] = {
      {"diag(3, 4)", Mat({{3, 0}, {0, 4}}), 5.0},
      {"identity", Identity(2), std::sqrt(2.0)},
      {"2x3", Mat({{1, 2, 3}, {4, 5, 6}}), std::sqrt(91.0)},
      {"rank 1", Mat({{1, 2}, {2, 4}}), 5.0},
      {"non-symmetric", Mat({{1, 2}, {3, 4}}), std::sqrt(30.0)},
      {"zero", matrix(2, 2), 0.0},
  };
  for (Case const& c : cases) {
    EXPECT_NEAR(c.A.FrobeniusNorm(), c.norm, 1e-12) << c.name;
  }
}

// Reference for M = [[a, b], [b, a]], whose eigenvectors are (1, 1) and (1, -1):
// f(M) = [[(f(a+b) + f(a-b)) / 2, (f(a+b) - f(a-b)) / 2], [same, swapped]].
matrix SymmetricReference(double a, double b, double (*f)(double)) {
  // With f(x) = x, a = 0.4 and b = 0.2 this gives p = 0.6 and q = 0.2, hence 0.4 on the diagonal
  // and 0.2 off it, which is M again.
  const double p = f(a + b), q = f(a - b);
  return Mat({{(p + q) / 2, (p - q) / 2}, {(p - q) / 2, (p + q) / 2}});
}

TEST(MatrixFunction, EveryNamedFunctionOnASymmetricMatrix) {
  struct Named {
    const char* name;
    double (*f)(double);
  };
  const Named functions[] = {
      {"acos", [](double x) { return std::acos(x); }},
      {"atan", [](double x) { return std::atan(x); }},
      {"asin", [](double x) { return std::asin(x); }},
      {"cos", [](double x) { return std::cos(x); }},
      {"tan", [](double x) { return std::tan(x); }},
      {"sin", [](double x) { return std::sin(x); }},
      {"cosh", [](double x) { return std::cosh(x); }},
      {"tanh", [](double x) { return std::tanh(x); }},
      {"sinh", [](double x) { return std::sinh(x); }},
      {"exp", [](double x) { return std::exp(x); }},
      {"log", [](double x) { return std::log(x); }},
      {"sqrt", [](double x) { return std::sqrt(x); }},
  };
  // Eigenvalues 0.6 and 0.2 lie inside every function's domain.
  const matrix M = Mat({{0.4, 0.2}, {0.2, 0.4}});
  const matrix unrelated = Mat({{7, 1}, {2, 9}});
  for (Named const& fn : functions) {
    SCOPED_TRACE(fn.name);
    const matrix expected = SymmetricReference(0.4, 0.2, fn.f);
    // The matrix the member is called on plays no part.
    EXPECT_TRUE(Near(unrelated.fun(M, std::string(fn.name)), expected, 1e-12));
    EXPECT_TRUE(Near(unrelated.fun(M, fn.f), expected, 1e-12));
  }
}

TEST(MatrixFunction, UnknownNamesReturnTheArgument) {
  const matrix zero(2, 2);
  EXPECT_TRUE(Near(zero.fun(zero, std::string("exp")), Identity(2), 1e-15));
  // Matching takes the whole name with its case: a trailing space or a longer name that begins
  // with log is not accepted, and nothing is printed.
  for (const char* name : {"Exp", "", "EXP", "exp ", "log10"}) {
    auto out = qeltest::Capture([&] {
      EXPECT_TRUE(Near(zero.fun(Mat({{1, 2}, {3, 4}}), std::string(name)),
                       Mat({{1, 2}, {3, 4}}), 0.0))
          << "name '" << name << "'";
    });
    EXPECT_EQ(out.out + out.err, "");
  }
}

TEST(MatrixFunction, NonSymmetricMatrixUsesTheInverseOfTheEigenvectors) {
  // Eigenvalues 2 and 3 with eigenvectors (1, 0) and (1, 1), not orthogonal.
  const matrix M = Mat({{2, 1}, {0, 3}});
  const double e2 = std::exp(2.0), e3 = std::exp(3.0);
  // With V = [[1, 1], [0, 1]] the product V diag(e2, e3) V^-1 has e3 - e2 in its upper right
  // corner; the transpose of this V in place of its inverse would give e3 there.
  EXPECT_TRUE(Near(M.fun(M, std::string("exp")), Mat({{e2, e3 - e2}, {0, e3}}), 1e-9));

  // Powers agree with products and the inverse; the second matrix has no orthogonal
  // eigenvectors either, and eigenvalues of both signs.
  for (matrix const& A : {M, Mat({{1, 2}, {3, 4}})}) {
    SCOPED_TRACE(geomtest::Show(A));
    EXPECT_TRUE(Near(pow(A, 2.0), A * A, 1e-6));
    EXPECT_TRUE(Near(pow(A, 3.0), (A * A) * A, 1e-5));
    EXPECT_TRUE(Near(pow(A, -1.0), A.Inverse(), 1e-6));
  }
  // Only M gets a square root: the other matrix has the eigenvalue (5 - sqrt(33)) / 2, about
  // -0.37, whose root is not real.
  const matrix root = pow(M, 0.5);
  EXPECT_TRUE(Near(root * root, M, 1e-9));
}

TEST(MatrixPower, SymmetricMatrices) {
  EXPECT_TRUE(Near(pow(Mat({{4, 0}, {0, 9}}), 0.5), Mat({{2, 0}, {0, 3}}), 1e-15));
  EXPECT_TRUE(Near(pow(Mat({{2, 1}, {1, 2}}), 2.0), Mat({{5, 4}, {4, 5}}), 1e-12));
  EXPECT_TRUE(Near(pow(Mat({{2, 1}, {1, 2}}), 0.0), Identity(2), 1e-12));
}

TEST(MatrixFunction, DomainErrorsCarryNaN) {
  // An eigenvalue of -1 under sqrt and a non-integer power.
  const matrix M = Mat({{-1, 0}, {0, 4}});
  EXPECT_TRUE(std::isnan(M.fun(M, std::string("sqrt"))(0, 0)));
  EXPECT_TRUE(std::isnan(pow(M, 0.5)(0, 0)));
  EXPECT_TRUE(std::isinf(M.fun(Mat({{0, 0}, {0, 1}}), std::string("log"))(0, 0)));
}

TEST(MatrixFunction, NonSquareArgumentGivesEmptyResult) {
  const matrix wide = Mat({{1, 2, 3}, {4, 5, 6}});
  matrix r = Identity(2);
  matrix p = Identity(2);
  auto out = qeltest::Capture([&] {
    r = wide.fun(wide, std::string("exp"));
    p = pow(wide, 2.0);
  });
  EXPECT_EQ(r.get_rows(), 0u);
  EXPECT_EQ(p.get_rows(), 0u);
  EXPECT_EQ(out.err,
            "Cannot calculate eigenvalues of non-square matrix!\n"
            "Cannot calculate eigenvalues of non-square matrix!\n");
}

}  // namespace
