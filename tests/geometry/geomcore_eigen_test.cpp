// Eigenvalues and eigenvectors.
#include <cmath>
#include <iostream>
#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/matrix.h"
#include "tests/geometry/geomcore_expect.h"
#include "tests/harness/capture.h"

namespace {

using geomtest::ExpectNear;
using geomtest::M;

// Runs Eigen with both streams captured.
std::vector<matrix> EigenOf(const matrix& a, qeltest::Captured* cap = nullptr) {
  std::vector<matrix> e;
  const qeltest::Captured c = qeltest::Capture([&] { e = a.Eigen(); });
  if (cap) {
    *cap = c;
  } else {
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "");
  }
  return e;
}

// Column j of V is an eigenvector of a for eigenvalue e(j): |a v - lambda v| <= tol, |v| = 1.
void ExpectEigenpairs(const matrix& a, const std::vector<matrix>& e, double tol) {
  ASSERT_EQ(e.size(), 3u);
  const unsigned n = a.get_rows();
  ASSERT_EQ(e[0].get_rows(), n);
  ASSERT_EQ(e[0].get_columns(), n);
  ASSERT_EQ(e[1].get_rows(), n);
  ASSERT_EQ(e[1].get_columns(), 1u);
  for (unsigned j = 0; j < n; ++j) {
    const matrix v = e[0].GetColumn(j);
    const matrix r = a * v - e[1](j, 0) * v;
    double rs = 0, vs = 0;
    for (unsigned i = 0; i < n; ++i) {
      rs += r(i, 0) * r(i, 0);
      vs += v(i, 0) * v(i, 0);
    }
    EXPECT_LE(std::sqrt(rs), tol) << "column " << j;
    EXPECT_NEAR(vs, 1.0, 1e-12) << "column " << j;
  }
}

// ---- Jacobi (symmetric) ----

TEST(EigenJacobi, EmptyMatrixHitsTheZeroIterationLimit) {
  qeltest::Captured cap;
  const std::vector<matrix> e = EigenOf(matrix(), &cap);
  EXPECT_TRUE(e.empty());
  EXPECT_EQ(cap.out,
            "Diagonalization was probably unsuccessful!\nDiagonalization used 0 iterations\n");
  EXPECT_EQ(cap.err, "");
}

TEST(EigenJacobi, OneByOneAndDiagonal) {
  std::vector<matrix> e = EigenOf(M(1, 1, {-2.5}));
  ASSERT_EQ(e.size(), 3u);
  ExpectNear(e[0], 1, 1, {1}, 0);
  ExpectNear(e[1], 1, 1, {-2.5}, 0);
  ExpectNear(e[2], 1, 1, {-2.5}, 0);
  const matrix d = M(3, 3, {3, 0, 0, 0, -1, 0, 0, 0, 2});
  e = EigenOf(d);
  ASSERT_EQ(e.size(), 3u);
  ExpectNear(e[0], 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0);
  ExpectNear(e[1], 3, 1, {3, -1, 2}, 0);  // same order, unsorted
  ExpectNear(e[2], 3, 3, {3, 0, 0, 0, -1, 0, 0, 0, 2}, 0);
}

TEST(EigenJacobi, TwoByTwoAndSorting) {
  const matrix a = M(2, 2, {2, 1, 1, 2});
  const std::vector<matrix> e = EigenOf(a);
  ASSERT_EQ(e.size(), 3u);
  const double h = std::sqrt(0.5);
  ExpectNear(e[1], 2, 1, {1, 3});
  ExpectNear(e[0], 2, 2, {h, h, -h, h});  // column 0 along (1, -1), column 1 along (1, 1)
  ExpectNear(e[2], 2, 2, {1, 0, 0, 3});
  ExpectEigenpairs(a, e, 1e-14);

  const std::vector<matrix> up = matrix::SortEigenvalues(e, false);
  ASSERT_EQ(up.size(), 3u);
  ExpectNear(up[1], 2, 1, {1, 3});
  ExpectNear(up[0], 2, 2, {h, h, -h, h});
  const std::vector<matrix> down = matrix::SortEigenvalues(e, true);
  ASSERT_EQ(down.size(), 3u);
  ExpectNear(down[1], 2, 1, {3, 1});
  ExpectNear(down[0], 2, 2, {h, h, h, -h});  // columns swapped
  ExpectNear(down[2], 2, 2, {3, 0, 0, 1});
}

TEST(EigenJacobi, EqualDiagonalRotatesByQuarterTurnWithTheSignOfTheElement) {
  const double h = std::sqrt(0.5);
  // A(p,q) = +1: theta = +pi/4; A(p,q) = -1: theta = -pi/4 (V(0,1) = sin theta).
  std::vector<matrix> e = EigenOf(M(2, 2, {2, 1, 1, 2}));
  EXPECT_NEAR(e[0](0, 1), h, 1e-15);
  e = EigenOf(M(2, 2, {2, -1, -1, 2}));
  ASSERT_EQ(e.size(), 3u);
  ExpectNear(e[0], 2, 2, {h, -h, h, h}, 1e-15);
  ExpectNear(e[1], 2, 1, {1, 3});
}

TEST(EigenJacobi, LargerSymmetricMatrix) {
  const matrix a = M(4, 4, {4, 1, -2, 2, 1, 2, 0, 1, -2, 0, 3, -2, 2, 1, -2, -1});
  const std::vector<matrix> e = EigenOf(a);
  ExpectEigenpairs(a, e, 1e-13);
  ExpectNear(e[0].Transpose() * e[0], 4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-14);
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j)
      if (i != j) {
        EXPECT_LT(std::fabs(e[2](i, j)), 1e-16);
      }
}

TEST(EigenJacobi, SymmetryToleranceIsOneTimesTenToTheMinusTwelve) {
  // [[3, 1 + d], [1, 1]]: Jacobi leaves the eigenvalues in rotation order (2 + sqrt 2 first),
  // the general path sorts them ascending.
  const double within = 1.0 + std::ldexp(1.0, -40);  // difference 9.1e-13
  const double beyond = 1.0 + std::ldexp(1.0, -39);  // difference 1.8e-12
  std::vector<matrix> e = EigenOf(M(2, 2, {3, within, 1, 1}));
  ASSERT_EQ(e.size(), 3u);
  EXPECT_NEAR(e[1](0, 0), 2 + std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(e[1](1, 0), 2 - std::sqrt(2.0), 1e-12);
  e = EigenOf(M(2, 2, {3, beyond, 1, 1}));
  ASSERT_EQ(e.size(), 3u);
  EXPECT_NEAR(e[1](0, 0), 2 - std::sqrt(2.0), 1e-7);
  EXPECT_NEAR(e[1](1, 0), 2 + std::sqrt(2.0), 1e-7);
}

// ---- General path (not symmetric) ----

TEST(EigenGeneral, RealEigenvaluesOfANonSymmetricMatrix) {
  const matrix a = M(2, 2, {1, 2, 3, 4});
  const std::vector<matrix> e = EigenOf(a);
  ASSERT_EQ(e.size(), 3u);
  // Ascending; the QR stopping rule leaves an error of the order of 1e-9 to 1e-8.
  EXPECT_NEAR(e[1](0, 0), (5 - std::sqrt(33.0)) / 2, 5e-8);
  EXPECT_NEAR(e[1](1, 0), (5 + std::sqrt(33.0)) / 2, 5e-8);
  EXPECT_EQ(e[2](0, 0), e[1](0, 0));  // the final matrix carries the sorted diagonal
  EXPECT_EQ(e[2](1, 1), e[1](1, 0));
  ExpectEigenpairs(a, e, 1e-7);

  const matrix t = M(3, 3, {2, 1, 0, 0, 3, 1, 0, 0, 5});
  const std::vector<matrix> et = EigenOf(t);
  ASSERT_EQ(et.size(), 3u);
  ExpectNear(et[1], 3, 1, {2, 3, 5}, 1e-12);
  ExpectEigenpairs(t, et, 1e-10);

  const matrix g = M(3, 3, {4, 1, 2, 0.5, 3, 1, 1, 2, 6});
  const std::vector<matrix> eg = EigenOf(g);
  ASSERT_EQ(eg.size(), 3u);
  EXPECT_LT(eg[1](0, 0), eg[1](1, 0));
  EXPECT_LT(eg[1](1, 0), eg[1](2, 0));
  EXPECT_NEAR(eg[1](0, 0) + eg[1](1, 0) + eg[1](2, 0), g.Trace(), 1e-9);
  EXPECT_NEAR(eg[1](0, 0) * eg[1](1, 0) * eg[1](2, 0), g.Determinant(), 1e-6);
  ExpectEigenpairs(g, eg, 1e-6);
}

TEST(EigenGeneral, CloseEigenvaluesShareOneShift) {
  // Eigenvalues 1 and 1 + 5e-9 form one group: both columns come from the shift by 1.
  const matrix a = M(3, 3, {1, 0, 1, 0, 1 + 5e-9, 0, 0, 0, 3});
  const std::vector<matrix> e = EigenOf(a);
  ASSERT_EQ(e.size(), 3u);
  ExpectNear(e[1], 3, 1, {1, 1 + 5e-9, 3}, 1e-15);
  EXPECT_NEAR(e[0](0, 0), 1.0, 0);
  EXPECT_NEAR(e[0](1, 0), 0.0, 0);
  EXPECT_NEAR(e[0](0, 1), 0.0, 0);
  EXPECT_NEAR(e[0](1, 1), 1.0, 0);  // e1 is a null vector of A - 1 I within 1e-10
}

TEST(EigenGeneral, DegeneratePairFallback) {
  const matrix a = M(2, 2, {0, 2, 0.5, 0});
  qeltest::Captured cap;
  matrix r;
  cap = qeltest::Capture([&] { r = a.QREigen(); });
  EXPECT_EQ(cap.out + cap.err, "");
  ASSERT_EQ(r.get_rows(), 2u);
  EXPECT_EQ(r(0, 0), 1.0);  // 500 steps without convergence; the pair sets (1, -1)
  EXPECT_EQ(r(1, 1), -1.0);
  const std::vector<matrix> e = EigenOf(a);
  ASSERT_EQ(e.size(), 3u);
  ExpectNear(e[1], 2, 1, {-1, 1}, 0);
  ExpectEigenpairs(a, e, 1e-14);
}

TEST(EigenGeneral, FallbackWalksTheBlocksByOffset) {
  // Indices 0 and 2 are coupled, 1 stands alone: blocks [[0, 2], [0.5, 0]] and [5].
  const matrix a = M(3, 3, {0, 0, 2, 0, 5, 0, 0.5, 0, 0});
  const std::vector<matrix> blocks = GetTheBlocks(a);
  ASSERT_EQ(blocks.size(), 2u);
  ExpectNear(blocks[0], 2, 2, {0, 2, 0.5, 0}, 0);
  ExpectNear(blocks[1], 1, 1, {5}, 0);
  matrix r;
  const auto cap = qeltest::Capture([&] { r = a.QREigen(); });
  EXPECT_EQ(cap.out + cap.err, "");
  ASSERT_EQ(r.get_rows(), 3u);
  EXPECT_EQ(r(0, 0), 1.0);
  EXPECT_EQ(r(1, 1), -1.0);
  EXPECT_EQ(r(2, 2), 5.0);
  const std::vector<matrix> e = EigenOf(a);
  ASSERT_EQ(e.size(), 3u);
  ExpectNear(e[1], 3, 1, {-1, 1, 5}, 0);
}

TEST(EigenGeneral, GetTheBlocksOfUncoupledMatrix) {
  const std::vector<matrix> blocks = GetTheBlocks(M(3, 3, {1, 2, 3, 0, 4, 5, 0, 0, 6}));
  ASSERT_EQ(blocks.size(), 3u);
  ExpectNear(blocks[0], 1, 1, {1}, 0);
  ExpectNear(blocks[1], 1, 1, {4}, 0);
  ExpectNear(blocks[2], 1, 1, {6}, 0);
}

// ---- Failures ----

TEST(EigenFailure, NonSquare) {
  qeltest::Captured cap;
  EXPECT_TRUE(EigenOf(matrix(2, 3), &cap).empty());
  EXPECT_EQ(cap.err, "Cannot calculate eigenvalues of non-square matrix!\n");
  EXPECT_EQ(cap.out, "");
}

TEST(EigenFailure, IterationLimitCountIsPlainDecimal) {
  // Against 1e308 the rotation angle for 2e-16 rounds to zero: no rotation makes progress and
  // the 4 x 4 runs into its limit of 1600 rotations.
  matrix a(4, 4);
  a(0, 0) = 1e308;
  a(0, 1) = a(1, 0) = 2e-16;
  a(2, 2) = 1;
  a(3, 3) = 2;
  const std::locale saved = std::cout.getloc();
  const std::ios::fmtflags flags = std::cout.flags();
  std::cout.imbue(std::locale("de_DE.UTF-8"));  // groups thousands as "1.600"
  std::cout << std::hex;
  qeltest::Captured cap;
  const std::vector<matrix> e = EigenOf(a, &cap);
  std::cout.imbue(saved);
  std::cout.flags(flags);
  EXPECT_TRUE(e.empty());
  EXPECT_EQ(cap.out,
            "Diagonalization was probably unsuccessful!\nDiagonalization used 1600 iterations\n");
  EXPECT_EQ(cap.err, "");
}

TEST(EigenFailure, NonSquareQREigenFailsWithoutReadingOutside) {
  matrix r;
  const auto cap = qeltest::Capture([&] { r = M(2, 3, {1, 0, 3, 0, 2, 0}).QREigen(); });
  ExpectNear(r, 1, 1, {0}, 0);
  EXPECT_EQ(cap.out + cap.err, "");
  // Only the leading square part of a non-square block is paired.
  EXPECT_EQ(SearchForDegenerateEigenValues(M(3, 2, {2, 0, 0, -2, 5, 5})),
            (std::vector<double>{2, -2}));
}

TEST(EigenFailure, RotationHasNoRealEigenvalues) {
  // Magnitudes settle after one step, but the block is a complex pair.
  const char* msg =
      "QR eigenproblem converged to a complex pair of eigenvalues\n"
      "There is no real solution to this eigenproblem\n";
  for (const matrix& a : {M(2, 2, {0, -1, 1, 0}), M(3, 3, {0, -1, 0, 1, 0, 0, 0, 0, 2}),
                          M(2, 2, {1, -2, 2, 1})}) {
    qeltest::Captured cap;
    matrix r;
    cap = qeltest::Capture([&] { r = a.QREigen(); });
    EXPECT_EQ(cap.err, msg);
    EXPECT_EQ(cap.out, "");
    ExpectNear(r, 1, 1, {0}, 0);  // the failure value of QREigen
    EXPECT_TRUE(EigenOf(a, &cap).empty());
    EXPECT_EQ(cap.err, msg);
    EXPECT_EQ(cap.out, "");
    EXPECT_TRUE(matrix::SortEigenvalues({}, true).empty());
  }
}

TEST(EigenFailure, NoDegeneratePairInASingleBlock) {
  // A complex pair with a non-zero real part keeps turning: no convergence in 500 steps, one
  // block of both indices, no degenerate pair in it.
  const matrix a = M(2, 2, {0, -2, 0.5, 0.3});  // eigenvalues 0.15 +- 0.99i
  const char* msg =
      "QR eigenproblem failed to converge\n"
      "There may be no real solution to this eigenproblem\n";
  qeltest::Captured cap;
  matrix r;
  cap = qeltest::Capture([&] { r = a.QREigen(); });
  ExpectNear(r, 1, 1, {0}, 0);
  EXPECT_EQ(cap.out, "");
  EXPECT_EQ(cap.err, msg);
  EXPECT_TRUE(EigenOf(a, &cap).empty());
  EXPECT_EQ(cap.err, msg);
  EXPECT_EQ(cap.out, "");
}

// ---- Degenerate values and sorting ----

TEST(SearchForDegenerateEigenValues, Pairs) {
  struct Case {
    matrix b;
    std::vector<double> values;
  };
  const std::vector<Case> cases = {
      {M(2, 2, {2, 0, 0, -2}), {2, -2}},
      {M(2, 2, {3, 0, 0, 3}), {3, 3}},
      {M(2, 2, {1, 0, 0, 2}), {}},
      {M(2, 2, {0, -1, 1, 0}), {}},  // complex pair: discriminant -4
      {M(2, 2, {0, 2, 0.5, 0}), {1, -1}},
      {M(1, 1, {4}), {}},
      // Every pair i < j in turn: (0,1) and (0,2) opposite, (1,2) double; six values for a
      // block of three rows.
      {M(3, 3, {1, 0, 0, 0, -1, 0, 0, 0, -1}), {1, -1, 1, -1, -1, -1}},
      {M(3, 3, {1, 0, 0, 0, -1, 0, 0, 0, 2}), {1, -1}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    const std::vector<double> v = SearchForDegenerateEigenValues(cases[c].b);
    ASSERT_EQ(v.size(), cases[c].values.size());
    for (size_t k = 0; k < v.size(); ++k) EXPECT_DOUBLE_EQ(v[k], cases[c].values[k]);
  }
}

TEST(SortEigenvalues, EqualValuesKeepInputOrderAscendingAndReverseDescending) {
  const matrix V = M(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  const matrix e = M(3, 1, {2, 1, 2});
  const matrix F = M(3, 3, {2, 10, 11, 12, 1, 13, 14, 15, 2.5});
  const std::vector<matrix> up = matrix::SortEigenvalues({V, e, F}, false);
  ASSERT_EQ(up.size(), 3u);
  ExpectNear(up[1], 3, 1, {1, 2, 2}, 0);                       // rows 1, 0, 2
  ExpectNear(up[0], 3, 3, {2, 1, 3, 5, 4, 6, 8, 7, 9}, 0);     // columns follow
  ExpectNear(up[2], 3, 3, {1, 10, 11, 12, 2, 13, 14, 15, 2.5}, 0);  // diagonal only
  const std::vector<matrix> down = matrix::SortEigenvalues({V, e, F}, true);
  ASSERT_EQ(down.size(), 3u);
  ExpectNear(down[1], 3, 1, {2, 2, 1}, 0);                     // rows 2, 0, 1
  ExpectNear(down[0], 3, 3, {3, 1, 2, 6, 4, 5, 9, 7, 8}, 0);
  ExpectNear(down[2], 3, 3, {2.5, 10, 11, 12, 2, 13, 14, 15, 1}, 0);
}

}  // namespace
