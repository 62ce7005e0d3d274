// Gaussian elimination, determinants, triangular solves, linear systems, Cholesky.
#include <cmath>
#include <iostream>
#include <vector>

#include "geometry/matrix.h"

namespace {

// Row-echelon reduction with partial pivoting; counts the exchanges of two different rows.
matrix Eliminate(matrix const& A, bool normalise, int* exchanges) {
  matrix R(A);
  const unsigned int nr = R.get_rows(), nc = R.get_columns();
  unsigned int r = 0, c = 0;
  int swaps = 0;
  // A column whose largest remaining entry is at most 1e-12 advances c alone, so later pivots lie
  // right of the diagonal. Its entries stay as they are and are not set to zero.
  while (r < nr && c < nc) {
    unsigned int p = r;
    for (unsigned int i = r + 1; i < nr; ++i)
      if (std::fabs(R(i, c)) > std::fabs(R(p, c))) p = i;
    if (std::fabs(R(p, c)) <= 1e-12) {
      ++c;
      continue;
    }
    if (p != r) ++swaps;
    R.SwitchRows(r, p);
    const double d = R(r, c);
    for (unsigned int j = 0; j < nc; ++j) R(r, j) = R(r, j) / d;
    for (unsigned int i = r + 1; i < nr; ++i) {
      // Copied first, because the loop below overwrites R(i, c).
      const double f = R(i, c);
      for (unsigned int j = 0; j < nc; ++j) R(i, j) = R(i, j) - R(r, j) * f;
    }
    // Scaling back must wait until the rows below are done. Pivot row (6, 8) becomes (1, 4/3),
    // turns (2, 4) into (0, 4/3), then returns to (6, 8), so Determinant finds the real pivots.
    if (!normalise)
      for (unsigned int j = 0; j < nc; ++j) R(r, j) = R(r, j) * d;
    ++r;
    ++c;
  }
  if (exchanges) *exchanges = swaps;
  return R;
}

}  // namespace

matrix matrix::GaussianElimination(bool normalise) const { return Eliminate(*this, normalise, nullptr); }

matrix matrix::GaussJordanElimination() const {
  matrix R = GaussianElimination(true);
  const unsigned int n = R.get_rows(), nc = R.get_columns();
  // The rows below are still in echelon form, so x is read afresh for each j. With rows (1 2 3),
  // (0 1 4), (0 0 1), the first becomes (1 0 -5), then (1 0 0). This relies on row j having its 1
  // in column j, which Inverse checks afterwards.
  for (unsigned int i = 0; i + 1 < n; ++i) {
    // j is kept inside the matrix when it has fewer columns than rows (outside the contract).
    for (unsigned int j = i + 1; j < n && j < nc; ++j) {
      const double x = R(i, j);
      for (unsigned int k = i + 1; k < nc; ++k) R(i, k) = R(i, k) - x * R(j, k);
    }
  }
  return R;
}

double matrix::Determinant() const {
  const unsigned int n = get_rows();
  if (n == 0 || get_columns() == 0 || n != get_columns()) {
    std::cout << "Cannot calculate determinant of non-square matrix\n";
    return 0.0;
  }
  int swaps = 0;
  const matrix E = Eliminate(*this, false, &swaps);
  double det = E(0, 0);
  for (unsigned int i = 1; i < n; ++i) det = det * E(i, i);
  // Each exchange flips the sign: (0 1; 1 0) reduces to the identity with one exchange, giving -1.
  for (int s = 0; s < swaps; ++s) det = -det;
  return det;
}

double matrix::Minor(matrix const& A, unsigned int const& i, unsigned int const& j) {
  return MinorMatrix(A, i, j).Determinant();
}

// Only a b of about zero can give differing solutions; otherwise substitution alone runs and the K
// columns are equal. A pass that finds no further null vector still adds a zero column.
std::vector<matrix> matrix::TriangularSolveBack(matrix const& U, matrix const& b, unsigned int K) {
  std::vector<matrix> result;
  const unsigned int n = U.get_rows();
  if (b.get_rows() == 0 || n == 0 || n != b.get_rows()) return result;
  // Columns beyond the row count have no unknown of their own: the scans stay below n.
  const unsigned int nc = U.get_columns() < n ? U.get_columns() : n;
  // Kept across passes, so that a later solution does not pick the same column for the same row.
  matrix marks(n, n);
  bool homogeneous = true;
  for (unsigned int i = 0; i < n; ++i)
    if (std::fabs(b(i, 0)) > 1e-6) homogeneous = false;

  for (unsigned int sol = 0; sol < K; ++sol) {
    matrix x(n, 1);
    bool assigned = false;
    for (int i = static_cast<int>(n) - 1; i >= 0; --i) {
      const unsigned int ui = static_cast<unsigned int>(i);
      // Pair rule.
      if (homogeneous && !assigned && ui + 1 < n) {
        if (std::fabs(U(i, i)) > 1e-6 && std::fabs(U(i + 1, i + 1)) < 1e-6) {
          for (unsigned int F = ui + 1; F < nc; ++F) {
            if (std::fabs(U(i, F)) > 1e-6 && marks(i, F) == 0.0 && std::fabs(x(F, 0)) < 1e-6) {
              // Row F has had its turn, so substitution will not overwrite this 1. For U = (1 2; 0
              // 0), x(1) = 1 gives x(0) = 2 / -1 = -2.
              x(F, 0) = 1.0;
              marks(i, F) = 1.0;
              assigned = true;
              break;
            }
          }
        }
      }
      // Two-variable rule.
      if (homogeneous && !assigned && ui + 1 < n) {
        double row = 0.0;
        for (unsigned int k = 0; k < U.get_columns(); ++k) row += U(i, k) * U(i, k);
        if (row >= 1e-10) {
          int F1 = -1, F2 = -1;
          for (unsigned int F = ui + 1; F < nc; ++F) {
            if (std::fabs(U(i, F)) > 1e-6 && marks(i, F) == 0.0) {
              if (F1 < 0) {
                F1 = static_cast<int>(F);
              } else {
                F2 = static_cast<int>(F);
                break;
              }
            }
          }
          // The two terms cancel in row i: (0 2 4) gives x = (0, -2, 1). Only F2 is marked, so F1
          // stays available to later passes.
          if (F1 >= 0 && F2 >= 0) {
            x(F2, 0) = 1.0;
            x(F1, 0) = -U(i, F2) / U(i, F1);
            marks(i, F2) = 1.0;
            assigned = true;
          }
        }
      }
      // Substitution.
      double s = -b(i, 0);
      for (unsigned int E = ui + 1; E < n; ++E) s = s + x(E, 0) * U(i, E);
      if (std::fabs(U(i, i)) > 1e-12)
        x(i, 0) = s / (-U(i, i));
      else
        x(i, 0) = s;
    }
    // Fallback: a unit vector e_r that U maps to zero.
    if (homogeneous && !assigned && x.isNull()) {
      bool found = false;
      // U * e_r is column r of U, so that column must be null. A zero 2 x 2 U yields e_0, then e_1
      // on the next pass.
      for (unsigned int r = 0; r < n && !found; ++r) {
        bool taken = false;
        for (unsigned int j = r; j < n; ++j)
          if (marks(r, j) > 0.0) taken = true;
        if (taken) continue;
        x(r, 0) = 1.0;
        if ((U * x).isNull()) {
          marks(r, r) = 1.0;
          x.Zero();
          x(r, 0) = 1.0;
          found = true;
        } else {
          x.Zero();
        }
      }
    }
    result.push_back(x);
  }
  return result;
}

// The requested count is ignored: the result holds one solution.
std::vector<matrix> matrix::TriangularSolveForward(matrix const& L, matrix const& b, unsigned int) {
  const unsigned int n = b.get_rows();
  matrix x(n, 1);
  for (unsigned int i = 0; i < n; ++i) {
    double s = -b(i, 0);
    for (unsigned int k = 0; k < i; ++k) s = s + x(k, 0) * L(i, k);
    if (std::fabs(L(i, i)) > 1e-12)
      x(i, 0) = s / (-L(i, i));
    else
      x(i, 0) = s;
  }
  return std::vector<matrix>(1, x);
}

matrix matrix::SolveLinearEquations(matrix const& A, matrix const& b) {
  const unsigned int n = A.get_rows();
  if (A.get_columns() != n || b.get_rows() != n || b.get_columns() != 1) {
    std::cerr << "Impossible linear equations\n";
    return matrix();  // the empty matrix, not a copy of A that looks like a result
  }
  // Carrying b as column n applies the same row operations to it. A = (0 2; 1 1) with b = (4, 3)
  // reduces to (1 1 | 3), (0 2 | 4), so x = (1, 2).
  matrix aug(n, n + 1);
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int j = 0; j < n; ++j) aug(i, j) = A(i, j);
    aug(i, n) = b(i, 0);
  }
  const matrix E = aug.GaussianElimination(false);
  matrix U(n, n), c(n, 1);
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int j = 0; j < n; ++j) U(i, j) = E(i, j);
    c(i, 0) = E(i, n);
  }
  const std::vector<matrix> sols = TriangularSolveBack(U, c, 1);
  if (sols.empty()) return matrix();  // n = 0 cannot reach here (b would have no column)
  return sols[0];
}

// Reads only the lower triangle, so symmetry is assumed, not checked. The matrix must be positive
// definite, or the root and the division by L(k, k) break down. (4 2; 2 5) gives L = (2 0; 1 2).
matrix matrix::Cholesky() const {
  const unsigned int n = get_rows();
  matrix L(n, get_columns());
  if (n != get_columns()) {
    std::cerr << "Cannot do Cholesky decomposition of non-square matrix\n";
    return L;
  }
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int k = 0; k < i; ++k) {
      double d = (*this)(i, k);
      // Terms from l = k on use entries of row i not yet written, so they rely on L starting as
      // zeros.
      for (unsigned int l = 0; l < i; ++l) d = d - L(k, l) * L(i, l);
      L(i, k) = d / L(k, k);
    }
    double d = (*this)(i, i);
    for (unsigned int l = 0; l < i; ++l) d = d - L(i, l) * L(i, l);
    L(i, i) = std::sqrt(d);
  }
  return L;
}
