// Gaussian elimination, determinants, triangular solves, linear systems, Cholesky.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/matrix.h"
#include "tests/geometry/geomcore_expect.h"
#include "tests/harness/capture.h"

namespace {

using geomtest::ExpectMatrix;
using geomtest::ExpectNear;
using geomtest::M;

TEST(Elimination, RowEchelonWithAndWithoutScaling) {
  const matrix a = M(2, 2, {2, 4, 1, 3});
  // Row 1 loses half of row 0: 1 - 0.5 * 2 = 0 and 3 - 0.5 * 4 = 1. Scaling then divides row 0 by
  // its pivot 2.
  ExpectMatrix(a.GaussianElimination(false), 2, 2, {2, 4, 0, 1});
  ExpectMatrix(a.GaussianElimination(true), 2, 2, {1, 2, 0, 1});
  // The pivot is the largest magnitude; rows are exchanged.
  ExpectMatrix(M(2, 2, {1, 2, 3, 4}).GaussianElimination(true), 2, 2, {1, 4.0 / 3.0, 0, 1});
  // Entries under each pivot become exactly zero.
  const matrix e = M(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10}).GaussianElimination(false);
  EXPECT_EQ(e(1, 0), 0.0);
  EXPECT_EQ(e(2, 0), 0.0);
  EXPECT_EQ(e(2, 1), 0.0);
  // Of equal candidates the upper row wins: no exchange, no sign change.
  ExpectMatrix(M(2, 2, {-3, 1, 3, 2}).GaussianElimination(false), 2, 2, {-3, 1, 0, 3});
}

TEST(Elimination, ColumnsWithoutPivotAreSkipped) {
  // A largest candidate of 1e-13 is too small to be a pivot, and the element is left as it was
  // rather than cleared.
  ExpectMatrix(M(2, 2, {0, 0, 0, 1e-13}).GaussianElimination(false), 2, 2, {0, 0, 0, 1e-13});
  // Column 0 has no pivot; column 1 pivots on row 1 (exchanged up), column 2 on the rest.
  ExpectMatrix(M(2, 3, {0, 1, 2, 0, 2, 6}).GaussianElimination(true), 2, 3, {0, 1, 3, 0, 0, 1});
  // Column 1 offers 1 and 2, so the rows are exchanged; the lower one becomes 2 - 0.5 * 6 = -1 in
  // column 2. With scaling, the same steps end in 3 and 1.
  ExpectMatrix(M(2, 3, {0, 1, 2, 0, 2, 6}).GaussianElimination(false), 2, 3, {0, 2, 6, 0, 0, -1});
  ExpectMatrix(matrix().GaussianElimination(true), 0, 0, {});
}

TEST(Elimination, GaussJordan) {
  // After the forward pass the rows are 1, 2, 0.5, 0 and 0, 1, -0.5, 1. Taking twice the second
  // from the first clears the 2 above the pivot and leaves 1.5 and -2.
  ExpectMatrix(M(2, 4, {2, 4, 1, 0, 1, 3, 0, 1}).GaussJordanElimination(), 2, 4,
               {1, 0, 1.5, -2, 0, 1, -0.5, 1});
  // [A | I] gives the inverse on the right.
  const matrix r = M(3, 6, {2, 0, 0, 1, 0, 0, 0, 4, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1})
                       .GaussJordanElimination();
  ExpectNear(r, 3, 6, {1, 0, 0, 0.5, 0, 0, 0, 1, 0, 0, 0.25, 0, 0, 0, 1, -0.5, 0, 1}, 1e-15);
}

struct DetCase {
  const char* name;
  matrix a;
  double det;
};

TEST(Determinant, ValuesAndSign) {
  const std::vector<DetCase> cases = {
      {"[[1,2],[3,4]] (one exchange)", M(2, 2, {1, 2, 3, 4}), -2.0},
      {"[[0,1],[1,0]]", M(2, 2, {0, 1, 1, 0}), -1.0},
      {"identity 3", matrix(3, kdelta), 1.0},
      {"[[2,4],[1,3]] (no exchange)", M(2, 2, {2, 4, 1, 3}), 2.0},
      {"3x3 cyclic (two exchanges)", M(3, 3, {0, 1, 0, 0, 0, 1, 1, 0, 0}), 1.0},
      {"3x3 one exchange", M(3, 3, {0, 1, 0, 1, 0, 0, 0, 0, 1}), -1.0},
      {"no pivot", M(2, 2, {0, 0, 0, 1e-13}), 0.0},
      {"1x1", M(1, 1, {-7}), -7.0},
      {"3x3 general", M(3, 3, {2, -3, 1, 2, 0, -1, 1, 4, 5}), 49.0},
  };
  // Every row exchange flips the sign of the determinant, so the table mixes even and odd numbers
  // of exchanges. The capture shows that square input prints nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double d = 0;
    const auto cap = qeltest::Capture([&] { d = c.a.Determinant(); });
    EXPECT_NEAR(d, c.det, 1e-12);
    EXPECT_EQ(cap.out, "");
    EXPECT_EQ(cap.err, "");
  }
}

TEST(Determinant, NonSquareMessageOnStandardOutput) {
  // The 0 x 0 matrix is reported like the non-square ones, although its row and column counts
  // agree. Starting d at -1 shows that the 0 is really returned.
  for (const matrix& a : {matrix(2, 3), matrix(), matrix(3u, 0u)}) {
    double d = -1;
    const auto cap = qeltest::Capture([&] { d = a.Determinant(); });
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(cap.out, "Cannot calculate determinant of non-square matrix\n");
    EXPECT_EQ(cap.err, "");
  }
}

TEST(Determinant, Minor) {
  const matrix a = M(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10});
  EXPECT_NEAR(matrix::Minor(a, 0, 0), 5 * 10 - 6 * 8, 1e-12);
  // Removing row 1 and column 2 leaves 1, 2, 7, 8 with determinant -6. The result is the plain
  // minor: a cofactor would carry the sign of (-1)^(1 + 2) and be +6.
  EXPECT_NEAR(matrix::Minor(a, 1, 2), 1 * 8 - 2 * 7, 1e-12);
  // Invalid indices: the 1 x 1 zero minor, determinant 0 without message.
  double d = -1;
  // Indices count from 0, so row 3 is the first one past the end.
  auto cap = qeltest::Capture([&] { d = matrix::Minor(a, 3, 0); });
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(cap.out, "");
  // A 1 x 1 matrix: the empty minor, whose determinant prints the message.
  cap = qeltest::Capture([&] { d = matrix::Minor(M(1, 1, {5}), 0, 0); });
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(cap.out, "Cannot calculate determinant of non-square matrix\n");
}

// Back substitution and its null-space search: one table.
struct BackCase {
  const char* name;
  matrix U, b;
  // The number of solutions asked for; the returned list has this length even when fewer
  // independent ones exist.
  unsigned K;
  std::vector<std::vector<double>> solutions;
  bool null_vectors;  // every solution satisfies U x = 0
};

TEST(TriangularSolveBack, SolutionsAndNullSpace) {
  // In the regular case x(1) = 8 / 4 = 2 and x(0) = (4 - 2) / 2 = 1. For the row 1, 2, 3 with zero
  // right-hand side, setting x(1) = 1 gives x(0) = -2, setting x(2) = 1 gives x(0) = -3, and a
  // third request gets the zero vector. A diagonal of 1e-13 is not divided by: x(0) is left as 1 *
  // 2 - 3 = -1.
  const std::vector<BackCase> cases = {
      {"regular system, K copies", M(2, 2, {2, 1, 0, 4}), M(2, 1, {4, 8}), 2, {{1, 2}, {1, 2}}, false},
      {"all-zero system: fallback e0, e1, then zero", matrix(2, 2), matrix(2, 1), 3,
       {{1, 0}, {0, 1}, {0, 0}}, true},
      {"pair rule, free variables in turn", M(3, 3, {1, 2, 3, 0, 0, 0, 0, 0, 0}), matrix(3, 1), 3,
       {{-2, 1, 0}, {-3, 0, 1}, {0, 0, 0}}, true},
      {"pair rule below the top row", M(3, 3, {1, 1, 1, 0, 1, 1, 0, 0, 0}), matrix(3, 1), 1,
       {{0, -1, 1}}, true},
      {"two-variable rule", M(3, 3, {0, 1, 1, 0, 0, 0, 0, 0, 0}), matrix(3, 1), 1, {{0, -1, 1}}, true},
      {"fallback accepts only null vectors", M(2, 2, {0, 1, 0, 0}), matrix(2, 1), 2,
       {{1, 0}, {0, 0}}, true},
      {"tiny right-hand side counts as zero", M(2, 2, {1, 1, 0, 0}), M(2, 1, {1e-7, 0}), 1,
       {{1e-7 - 1, 1}}, false},
      {"no division by a diagonal of 1e-12 or less", M(2, 2, {1e-13, 1, 0, 1}), M(2, 1, {3, 2}), 1,
       {{-1, 2}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<matrix> sols = matrix::TriangularSolveBack(c.U, c.b, c.K);
    ASSERT_EQ(sols.size(), c.solutions.size());
    for (size_t s = 0; s < sols.size(); ++s) {
      SCOPED_TRACE(s);
      ExpectNear(sols[s], c.U.get_rows(), 1, c.solutions[s], 1e-15);
      if (c.null_vectors) {
        // Multiplying back checks the null-space property independently of the listed numbers. The
        // case with 1e-7 on the right is excluded, because that value still enters its solution.
        EXPECT_TRUE((c.U * sols[s]).isNull());
      }
    }
  }
}

TEST(TriangularSolveBack, InvalidShapesGiveEmptyList) {
  const auto cap = qeltest::Capture([] {
    // Rejected in turn: a right-hand side without rows, an empty system, a row count that does not
    // match, and a request for zero solutions. None of them prints a message.
    EXPECT_TRUE(matrix::TriangularSolveBack(matrix(2, 2), matrix(), 1).empty());
    EXPECT_TRUE(matrix::TriangularSolveBack(matrix(), matrix(), 1).empty());
    EXPECT_TRUE(matrix::TriangularSolveBack(matrix(2, 2), matrix(3, 1), 1).empty());
    EXPECT_TRUE(matrix::TriangularSolveBack(matrix(2, 2), matrix(2, 1), 0).empty());
  });
  EXPECT_EQ(cap.out + cap.err, "");
}

TEST(TriangularSolveForward, SolvesLowerSystem) {
  // Five solutions are requested but one comes back, unlike back substitution, which repeats the
  // solution. Here x(0) = 2 / 2 = 1 and x(1) = (9 - 1) / 4 = 2.
  const std::vector<matrix> s = matrix::TriangularSolveForward(M(2, 2, {2, 0, 1, 4}), M(2, 1, {2, 9}), 5);
  ASSERT_EQ(s.size(), 1u);
  ExpectMatrix(s[0], 2, 1, {1, 2});
  const std::vector<matrix> z =
      matrix::TriangularSolveForward(M(2, 2, {0, 0, 1, 2}), M(2, 1, {3, 7}), 1);
  ExpectMatrix(z[0], 2, 1, {-3, 5});  // zero diagonal: x(0) = s = -b(0); x(1) = (7 + 3) / 2
}

TEST(SolveLinearEquations, SquareSystems) {
  ExpectNear(matrix::SolveLinearEquations(M(2, 2, {2, 1, 1, 3}), M(2, 1, {3, 5})), 2, 1,
             {0.8, 1.4}, 1e-15);
  // Pair rule on the eliminated zero right-hand side.
  ExpectMatrix(matrix::SolveLinearEquations(M(2, 2, {1, 1, 1, 1}), M(2, 1, {0, 0})), 2, 1, {-1, 1});
  // The zero in the top left corner forces a row exchange, so the right-hand side has to move
  // together with its row.
  ExpectNear(matrix::SolveLinearEquations(M(3, 3, {0, 2, 1, 1, 0, 0, 3, 1, 1}), M(3, 1, {3, 1, 5})),
             3, 1, {1, 1, 1}, 1e-14);
}

TEST(SolveLinearEquations, ImpossibleShapesGiveTheEmptyMatrix) {
  const std::vector<std::pair<matrix, matrix>> cases = {
      {M(2, 2, {2, 1, 1, 3}), matrix(2, 2)},  // b of two columns
      {M(2, 2, {2, 1, 1, 3}), matrix(3, 1)},  // b of another row count
      {matrix(2, 3), matrix(2, 1)},           // A not square
      {matrix(), matrix()},
  };
  for (const auto& c : cases) {
    // The 4 x 4 start value makes the shape checks below meaningful: the result must have been
    // replaced by a 0 x 0 matrix.
    matrix r(4, 4);
    const auto cap = qeltest::Capture([&] { r = matrix::SolveLinearEquations(c.first, c.second); });
    EXPECT_EQ(cap.err, "Impossible linear equations\n");
    EXPECT_EQ(cap.out, "");
    EXPECT_EQ(r.get_rows(), 0u);  // not a copy of A
    EXPECT_EQ(r.get_columns(), 0u);
  }
}

TEST(Cholesky, PositiveNegativeAndNonSquare) {
  // The first column is 4 and 2 divided by sqrt(4), giving 2 and 1; the last diagonal is sqrt(3 -
  // 1 * 1).
  const matrix L = M(2, 2, {4, 2, 2, 3}).Cholesky();
  ExpectMatrix(L, 2, 2, {2, 0, 1, std::sqrt(2.0)});
  const matrix a = M(3, 3, {4, 12, -16, 12, 37, -43, -16, -43, 98});
  const matrix L3 = a.Cholesky();
  ExpectNear(L3, 3, 3, {2, 0, 0, 6, 1, 0, -8, 5, 3}, 1e-12);
  ExpectNear(L3 * L3.Transpose(), 3, 3, {4, 12, -16, 12, 37, -43, -16, -43, 98}, 1e-12);
  // Only the lower triangle is read.
  ExpectMatrix(M(2, 2, {4, 999, 2, 3}).Cholesky(), 2, 2, {2, 0, 1, std::sqrt(2.0)});
  // A negative matrix: not-a-number, no message.
  matrix n;
  auto cap = qeltest::Capture([&] { n = M(1, 1, {-1}).Cholesky(); });
  ASSERT_EQ(n.get_rows(), 1u);
  EXPECT_TRUE(std::isnan(n(0, 0)));
  EXPECT_EQ(cap.out + cap.err, "");
  // The square root of -4 is not a number, and dividing by it carries that into the element below.
  // The element above the diagonal is not computed and stays 0.
  cap = qeltest::Capture([&] { n = M(2, 2, {-4, 1, 1, -2}).Cholesky(); });
  EXPECT_TRUE(std::isnan(n(0, 0)));
  EXPECT_TRUE(std::isnan(n(1, 0)));
  EXPECT_EQ(n(0, 1), 0.0);
  EXPECT_EQ(cap.out + cap.err, "");
  cap = qeltest::Capture([&] { n = M(2, 3, {1, 2, 3, 4, 5, 6}).Cholesky(); });
  EXPECT_EQ(cap.err, "Cannot do Cholesky decomposition of non-square matrix\n");
  EXPECT_EQ(cap.out, "");
  // The refused input still yields a matrix of its own shape, filled with zeros, not an empty one.
  ExpectMatrix(n, 2, 3, {0, 0, 0, 0, 0, 0});
}

}  // namespace
