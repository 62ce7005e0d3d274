// Singular value decomposition, inverse, LU decomposition and bidiagonalisation.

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
using geomtest::Orthonormal;

namespace {

// Multiplies the factors returned by the matrix decompositions back together and checks the shape,
// ordering and orthogonality that make them valid, because singular vectors are fixed only up to
// sign. A loop over a table of inputs does this where one rule covers several matrices, with
// SCOPED_TRACE naming the failing entry; small cases with factors known by hand pin down the order
// of results and the pivoting. Calls that may print run inside a capture, so that messages, or
// their absence, are part of the expected behaviour.
struct NamedMatrix {
  const char* name;
  matrix A;
};

// The shapes cover m = n, m > n and m < n. In the rank-deficient entries A v is zero for some
// right singular vectors v, so the matching columns of U cannot come from A v divided by the
// singular value and must be completed some other way. The zero matrix takes this to the limit,
// with no column of U determined by A.
std::vector<NamedMatrix> SvdInputs() {
  return {
      {"general 3x3", Mat({{2, -1, 0.5}, {1, 3, -2}, {0.25, 4, 1}})},
      {"non-symmetric 2x2", Mat({{1, 2}, {3, 4}})},
      {"tall 4x2", Mat({{1, 2}, {3, -1}, {0, 5}, {2, 2}})},
      {"wide 2x4", Mat({{1, 0, 2, -1}, {3, 1, 0, 4}})},
      {"column 3x1", Mat({{1}, {2}, {2}})},
      {"row 1x3", Mat({{3, 0, 4}})},
      {"rank 2 of 3x3", Mat({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}})},
      {"rank 1 tall 4x3", Mat({{1, 2, 3}, {-2, -4, -6}, {0.5, 1, 1.5}, {3, 6, 9}})},
      {"zero 2x2", Mat({{0, 0}, {0, 0}})},
  };
}

TEST(SingularValueDecomposition, ReconstructsSquareAndRectangularMatrices) {
  for (NamedMatrix const& input : SvdInputs()) {
    SCOPED_TRACE(input.name);
    matrix const& A = input.A;
    const unsigned int m = A.get_rows(), n = A.get_columns();
    std::vector<matrix> svd = A.SVD();
    ASSERT_EQ(svd.size(), 3u);
    // The result order is U, S, V transposed. The third factor is already transposed, so the
    // product below uses it as it stands.
    matrix const& U = svd[0];
    matrix const& S = svd[1];
    matrix const& Vt = svd[2];
    ASSERT_EQ(U.get_rows(), m);
    ASSERT_EQ(U.get_columns(), m);
    ASSERT_EQ(S.get_rows(), m);
    ASSERT_EQ(S.get_columns(), n);
    ASSERT_EQ(Vt.get_rows(), n);
    ASSERT_EQ(Vt.get_columns(), n);
    EXPECT_TRUE(Near((U * S) * Vt, A, 1e-9));
    EXPECT_TRUE(Orthonormal(U, 1e-9));
    // The right singular vectors are the rows of Vt, and transposing turns them into columns as in
    // U.
    EXPECT_TRUE(Orthonormal(Vt.Transpose(), 1e-9));
    for (unsigned int i = 0; i < m; ++i) {
      for (unsigned int j = 0; j < n; ++j) {
        if (i != j) {
          // Compared exactly, not within a tolerance: S may hold no rounding residue off its
          // diagonal.
          EXPECT_EQ(S(i, j), 0.0) << i << "," << j;
        }
      }
    }
    // A 2x4 or 4x2 input has min(m, n) = 2 diagonal entries; going further would read outside S.
    // The i > 0 test keeps the unsigned i - 1 from wrapping around.
    for (unsigned int i = 0; i < std::min(m, n); ++i) {
      EXPECT_GE(S(i, i), 0.0);
      if (i > 0) {
        EXPECT_LE(S(i, i), S(i - 1, i - 1));
      }
    }
  }
}

// With equal singular values the vectors could come in either order, so this fixes the one that
// the sort yields: both outer factors are the exchange matrix, and swap * I * swap is again the
// identity.
TEST(SingularValueDecomposition, IdentityAndDiagonalFollowTheDescendingSort) {
  std::vector<matrix> id = Identity(2).SVD();
  ASSERT_EQ(id.size(), 3u);
  matrix swap = Mat({{0, 1}, {1, 0}});
  EXPECT_TRUE(Near(id[0], swap, 1e-15));
  EXPECT_TRUE(Near(id[1], Identity(2), 1e-15));
  EXPECT_TRUE(Near(id[2], swap, 1e-15));

  // The singular values 3 and 4 come out as 4, 3, so the vectors must be reordered along with
  // them.
  std::vector<matrix> d = Mat({{3, 0}, {0, 4}}).SVD();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_TRUE(Near(d[1], Mat({{4, 0}, {0, 3}}), 1e-12));
  // First right and left singular vectors along the second axis.
  EXPECT_NEAR(std::fabs(d[2](0, 1)), 1.0, 1e-12);
  // U holds its vectors in columns and Vt in rows, hence (1, 0) here against (0, 1) above. The
  // absolute value is taken because flipping the sign of both vectors of a pair leaves the product
  // unchanged.
  EXPECT_NEAR(std::fabs(d[0](1, 0)), 1.0, 1e-12);
}

TEST(SingularValueDecomposition, RoundingBelowZeroGivesZeroNotNaN) {
  // A^T A of these rank-one matrices with large entries has an eigenvalue that rounding
  // pushes below zero; its singular value is zero.
  const matrix inputs[] = {
      Mat({{1e6, 1e6 + 1, 3e6}, {2e6, 2e6 + 2, 6e6}, {-1e6, -1e6 - 1, -3e6}}),
      Mat({{123456.7, 234567.8}, {246913.4, 469135.6}}),
  };
  for (matrix const& A : inputs) {
    std::vector<matrix> svd = A.SVD();
    ASSERT_EQ(svd.size(), 3u);
    matrix const& S = svd[1];
    for (unsigned int i = 0; i < S.get_rows(); ++i) {
      // The square root of a negative number is NaN, which this catches in whichever diagonal
      // place it lands.
      EXPECT_TRUE(std::isfinite(S(i, i))) << geomtest::Show(S);
    }
    // Both inputs are square, so the last row index is also the last diagonal place, where the
    // descending order puts the smallest value. It must be exactly zero, not merely small.
    EXPECT_EQ(S(S.get_rows() - 1, S.get_rows() - 1), 0.0);
    EXPECT_TRUE(Orthonormal(svd[0], 1e-9));
    // The tolerance grows with the entries, which reach 6e6: 1e-9 * 1e7 allows an absolute error
    // of 0.01.
    EXPECT_TRUE(Near((svd[0] * S) * svd[2], A, 1e-9 * 1e7));
  }
}

TEST(SingularValueDecomposition, EmptyMatrixGivesEmptyFactors) {
  // Starts with no elements, so a size of 3 afterwards shows that the empty input still yields
  // three factors.
  std::vector<matrix> svd;
  auto out = qeltest::Capture([&] { svd = matrix().SVD(); });
  ASSERT_EQ(svd.size(), 3u);
  for (matrix const& f : svd) EXPECT_EQ(f.get_rows(), 0u);
  EXPECT_EQ(out.out + out.err, "");
}

TEST(Inverse, SquareMatrices) {
  // A tolerance of zero is possible because 1/2 and 1/4 are exact in binary.
  EXPECT_TRUE(Near(Mat({{2, 0}, {0, 4}}).Inverse(), Mat({{0.5, 0}, {0, 0.25}}), 0.0));
  matrix A = Mat({{4, -2, 1}, {3, 6, -4}, {2, 1, 8}});
  matrix inv = A.Inverse();
  EXPECT_TRUE(Near(A * inv, Identity(3), 1e-14));
  EXPECT_TRUE(Near(inv * A, Identity(3), 1e-14));
  // A zero in the first pivot place needs a row exchange.
  EXPECT_TRUE(Near(Mat({{0, 2}, {4, 0}}).Inverse(), Mat({{0, 0.25}, {0.5, 0}}), 1e-16));
}

TEST(Inverse, NonSquareGivesThePseudoInverse) {
  // For a single row a the pseudo-inverse is a^T / |a|^2, here 3/25 = 0.12 and 4/25 = 0.16.
  EXPECT_TRUE(Near(Mat({{3, 4}}).Inverse(), Mat({{0.12}, {0.16}}), 1e-14));
  // Full column rank: the pseudo-inverse is a left inverse.
  matrix tall = Mat({{1, 2}, {3, -1}, {0, 5}});
  matrix pinv = tall.Inverse();
  ASSERT_EQ(pinv.get_rows(), 2u);
  ASSERT_EQ(pinv.get_columns(), 3u);
  EXPECT_TRUE(Near(pinv * tall, Identity(2), 1e-12));
  // The transpose has full row rank, so its pseudo-inverse is a right inverse and the product is
  // taken in the other order.
  matrix wide = tall.Transpose();
  EXPECT_TRUE(Near(wide * wide.Inverse(), Identity(2), 1e-12));
}

TEST(Inverse, SingularSquareMatrixReportsAndFallsBackToThePseudoInverse) {
  struct Case {
    const char* name;
    matrix A;
  };
  const Case cases[] = {
      {"dependent rows", Mat({{1, 2}, {2, 4}})},
      {"zero column", Mat({{0, 1, 2}, {0, 3, 1}, {0, 5, -1}})},
      {"zero matrix", Mat({{0, 0}, {0, 0}})},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    matrix inv;
    auto out = qeltest::Capture([&] { inv = c.A.Inverse(); });
    // The text is matched whole, so the message must appear exactly once per call and on standard
    // error.
    EXPECT_EQ(out.err, "Singular matrix in Inverse: using the pseudo-inverse\n");
    EXPECT_EQ(out.out, "");
    // The Penrose conditions A X A = A and X A X = X, with A X and X A symmetric.
    EXPECT_TRUE(Near((c.A * inv) * c.A, c.A, 1e-12));
    // For the zero matrix this is the condition with force: A X A = A holds for whatever X, but X
    // A X = X then requires X = 0.
    EXPECT_TRUE(Near((inv * c.A) * inv, inv, 1e-12));
    EXPECT_TRUE(Near(c.A * inv, (c.A * inv).Transpose(), 1e-12));
    EXPECT_TRUE(Near(inv * c.A, (inv * c.A).Transpose(), 1e-12));
  }
  // [[1,2],[2,4]] = 5 u u^T with |u| = 1, whose pseudo-inverse is u u^T / 5.
  matrix inv;
  // Captured only to keep the message out of the test's own output. With u = (1, 2) / sqrt(5), u
  // u^T / 5 is the input divided by 25, so 1, 2 and 4 become 0.04, 0.08 and 0.16.
  qeltest::Capture([&] { inv = Mat({{1, 2}, {2, 4}}).Inverse(); });
  EXPECT_TRUE(Near(inv, Mat({{0.04, 0.08}, {0.08, 0.16}}), 1e-14));
}

TEST(Inverse, EmptyMatrixGivesEmptyMatrix) {
  // Begins as a 3x3 matrix, so zero rows afterwards prove that the empty result replaced it.
  matrix inv = Identity(3);
  auto out = qeltest::Capture([&] { inv = matrix().Inverse(); });
  EXPECT_EQ(inv.get_rows(), 0u);
  EXPECT_EQ(out.out + out.err, "");
}

// Requires entries of exactly 0 or 1 and a single 1 in each row and column. The inner loop sums
// row i and column i together, so P must be square; an empty P counts as a permutation.
bool IsPermutation(matrix const& P) {
  const unsigned int n = P.get_rows();
  for (unsigned int i = 0; i < n; ++i) {
    double rowSum = 0, colSum = 0;
    for (unsigned int j = 0; j < n; ++j) {
      if (P(i, j) != 0.0 && P(i, j) != 1.0) return false;
      rowSum += P(i, j);
      colSum += P(j, i);
    }
    if (rowSum != 1.0 || colSum != 1.0) return false;
  }
  return true;
}

TEST(LUDecomposition, FactorsWithPivotsExchangedOnlyWhenTiny) {
  struct Case {
    const char* name;
    matrix A;
    matrix P;  // expected permutation
    // Used by the entries that give no fourth value; the huge multiplier entry widens it to 1e-9.
    double tol = 1e-12;
  };
  const matrix swap = Mat({{0, 1}, {1, 0}});
  const Case cases[] = {
      {"zero pivot", swap, swap},
      {"pivot below 1e-7", Mat({{1e-8, 1}, {1, 1}}), swap},
      {"pivot above 1e-7", Mat({{1e-6, 1}, {1, 1}}), Identity(2)},
      // A larger element below a usable pivot stays where it is.
      {"no partial pivoting", Mat({{1, 2, 3}, {8, 1, 0}, {5, 7, 2}}), Identity(3)},
      {"tiny second pivot",
       Mat({{1, 2, 3}, {2, 4 + 1e-9, 1}, {3, 1, 4}}),
       Mat({{1, 0, 0}, {0, 0, 1}, {0, 1, 0}})},
      {"first row zero in a 3x3",
       Mat({{0, 0, 1}, {0, 2, 0}, {3, 0, 0}}),
       Mat({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}})},
      // A pivot just above 1e-7 over a large entry gives a multiplier of 5e12; Gauss-Jordan
      // elimination would take its elimination matrix for singular.
      {"huge multiplier", Mat({{2e-7, 1}, {1e6, 1}}), Identity(2), 1e-9},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<matrix> lu;
    auto out = qeltest::Capture([&] { lu = c.A.LUDecomposition(); });
    EXPECT_EQ(out.out + out.err, "");
    ASSERT_EQ(lu.size(), 3u);
    matrix const& L = lu[0];
    matrix const& U = lu[1];
    matrix const& P = lu[2];
    // Exact comparison, since this is what shows which rows were exchanged. In the tiny second
    // pivot entry, removing the first column leaves 4 + 1e-9 - 2 * 2 = 1e-9, below 1e-7, so the
    // last two rows change places. Their multipliers 2 and 3 must change places in L as well, or
    // the product check that follows would fail.
    EXPECT_TRUE(Near(P, c.P, 0.0));
    EXPECT_TRUE(Near(P * c.A, L * U, c.tol));
    const unsigned int n = c.A.get_rows();
    for (unsigned int i = 0; i < n; ++i) {
      EXPECT_NEAR(L(i, i), 1.0, 1e-12);
      // One loop covers both triangles: (i, j) runs above the diagonal for L, and the swapped (j,
      // i) below it for U.
      for (unsigned int j = i + 1; j < n; ++j) {
        EXPECT_NEAR(L(i, j), 0.0, 1e-12) << "L above the diagonal";
        EXPECT_NEAR(U(j, i), 0.0, 1e-12) << "U below the diagonal";
      }
    }
  }
}

TEST(LUDecomposition, KnownFactors) {
  std::vector<matrix> lu = Mat({{0, 1}, {1, 0}}).LUDecomposition();
  ASSERT_EQ(lu.size(), 3u);
  // Once the rows are exchanged, P A is the identity and nothing is left to eliminate.
  EXPECT_TRUE(Near(lu[0], Identity(2), 0.0));
  EXPECT_TRUE(Near(lu[1], Identity(2), 0.0));

  lu = Mat({{1e-6, 1}, {1, 1}}).LUDecomposition();
  ASSERT_EQ(lu.size(), 3u);
  // The multiplier is 1 / 1e-6 = 1e6, and the second row of U becomes 1 - 1e6 * 1 = -999999.
  EXPECT_TRUE(Near(lu[0], Mat({{1, 0}, {1e6, 1}}), 1e-6));
  EXPECT_TRUE(Near(lu[1], Mat({{1e-6, 1}, {0, 1 - 1e6}}), 1e-6));
}

TEST(LUDecomposition, UnpivotableColumnStopsEarlyAndStillFactors) {
  struct Case {
    const char* name;
    matrix A;
  };
  const Case cases[] = {
      {"second column below the pivot vanishes",
       Mat({{1, 2, 3}, {2, 4, 1}, {3, 6, 5}})},
      {"first column zero", Mat({{0, 1}, {0, 2}})},
      {"1x1", Mat({{5}})},
      {"0x0", matrix()},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<matrix> lu = c.A.LUDecomposition();
    ASSERT_EQ(lu.size(), 3u);
    // Which permutation comes back is left open here; it has to be a valid one that satisfies the
    // product. In the first entry, elimination gives 4 - 2 * 2 = 0 and 6 - 3 * 2 = 0, so the
    // second column offers no pivot in either remaining row.
    EXPECT_TRUE(IsPermutation(lu[2]));
    EXPECT_TRUE(Near(lu[2] * c.A, lu[0] * lu[1], 1e-12));
  }
  std::vector<matrix> one = Mat({{5}}).LUDecomposition();
  EXPECT_TRUE(Near(one[0], Identity(1), 0.0));
  EXPECT_TRUE(Near(one[1], Mat({{5}}), 0.0));
}

TEST(LUDecomposition, NonSquareIsRefused) {
  // Holds one matrix beforehand, so an empty vector shows that the refusal returned no factors.
  std::vector<matrix> lu{Identity(1)};
  auto out = qeltest::Capture([&] { lu = Mat({{1, 2, 3}, {4, 5, 6}}).LUDecomposition(); });
  EXPECT_TRUE(lu.empty());
  EXPECT_EQ(out.err, "Cannot do LU decomposition of non-square matrix\n");
}

TEST(Bidiagonalize, LanczosRecurrenceHolds) {
  const matrix inputs[] = {
      Mat({{1, 2, 0}, {3, -1, 4}, {0, 5, 2}, {2, 2, 1}}),
      Mat({{4, 1, -2, 2}, {1, 2, 0, 1}, {-2, 0, 3, -2}, {2, 1, -2, -1}}),
  };
  for (matrix const& A : inputs) {
    const unsigned int m = A.get_rows(), n = A.get_columns();
    std::vector<matrix> ubv = A.Bidiagonalize();
    ASSERT_EQ(ubv.size(), 3u);
    matrix const& U = ubv[0];
    matrix const& B = ubv[1];
    matrix const& V = ubv[2];
    ASSERT_EQ(U.get_rows(), m);
    ASSERT_EQ(B.get_rows(), m);
    ASSERT_EQ(B.get_columns(), n);
    ASSERT_EQ(V.get_rows(), n);
    // The recurrence starts from the first unit vector, which must be stored unchanged.
    EXPECT_TRUE(Near(V.GetColumn(0), Identity(n).GetColumn(0), 0.0));
    EXPECT_TRUE(Orthonormal(V, 1e-10));
    // A V = U B on the columns the n - 1 steps complete; B is upper bidiagonal.
    matrix AV = A * V, UB = U * B;
    // As B is upper bidiagonal, column j states A v_j = B(j-1, j) u_(j-1) + B(j, j) u_j. Writing j
    // + 1 < n instead of j < n - 1 avoids unsigned wrap-around.
    for (unsigned int j = 0; j + 1 < n; ++j) {
      EXPECT_TRUE(Near(AV.GetColumn(j), UB.GetColumn(j), 1e-10)) << "column " << j;
      // Column j of U has unit length; the product of a row and a column is a 1x1 matrix, read at
      // (0, 0).
      EXPECT_NEAR((U.GetColumn(j).Transpose() * U.GetColumn(j))(0, 0), 1.0, 1e-10);
    }
    for (unsigned int i = 0; i < m; ++i) {
      for (unsigned int j = 0; j < n; ++j) {
        if (j != i && j != i + 1) {
          EXPECT_EQ(B(i, j), 0.0);
        }
      }
    }
    // The last diagonal entry would belong to a further step, so it stays exactly zero after n - 1
    // steps.
    EXPECT_EQ(B(n - 1, n - 1), 0.0);
  }
}

TEST(Bidiagonalize, ColumnTakesNoStep) {
  // With n = 1 there are n - 1 = 0 steps, so U and B stay as constructed and V holds just its
  // start vector.
  std::vector<matrix> ubv = Mat({{1}, {2}, {3}}).Bidiagonalize();
  ASSERT_EQ(ubv.size(), 3u);
  EXPECT_TRUE(Near(ubv[0], matrix(3, 3), 0.0));
  EXPECT_TRUE(Near(ubv[1], matrix(3, 1), 0.0));
  EXPECT_TRUE(Near(ubv[2], Mat({{1}}), 0.0));
}

TEST(Bidiagonalize, WideMatrixStaysInsideItsRows) {
  // More steps than rows: the steps past the last row only extend V.
  std::vector<matrix> ubv = Mat({{1, 2, 3, 4}, {0, 1, -1, 2}}).Bidiagonalize();
  ASSERT_EQ(ubv.size(), 3u);
  EXPECT_EQ(ubv[1].get_rows(), 2u);
  EXPECT_EQ(ubv[1].get_columns(), 4u);
  EXPECT_EQ(ubv[2].get_rows(), 4u);
  matrix AV = Mat({{1, 2, 3, 4}, {0, 1, -1, 2}}) * ubv[2];
  // Four columns mean three steps over two rows. The first column is compared, which with the unit
  // start vector is the first column of A, (1, 0).
  EXPECT_TRUE(Near(AV.GetColumn(0), (ubv[0] * ubv[1]).GetColumn(0), 1e-12));
}

}  // namespace
