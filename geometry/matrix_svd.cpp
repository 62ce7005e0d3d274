// Bidiagonalisation, singular value decomposition, inverse and LU decomposition.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "geometry/matrix.h"

namespace {

// Below this an eigenvalue of A^T A, a singular value or a Lanczos norm counts as zero.
const double kSmall = 1e-12;
// A pivot of the LU decomposition smaller than this is exchanged for a row below.
const double kTinyPivot = 1e-7;

matrix Identity(unsigned int n) { return matrix(n, kdelta); }

// Transpose of (U * S) * Vt where S holds the reciprocals of the non-zero singular values:
// V * S^+ * U^T, the Moore-Penrose pseudo-inverse.
matrix PseudoInverse(matrix const& A) {
  std::vector<matrix> svd = A.SVD();
  if (svd.size() != 3) return matrix();
  matrix S = svd[1];
  unsigned int k = std::min(S.get_rows(), S.get_columns());
  for (unsigned int i = 0; i < k; ++i) {
    if (std::fabs(S(i, i)) > kSmall) S(i, i) = 1.0 / S(i, i);
  }
  return ((svd[0] * S) * svd[2]).Transpose();
}

// Fills columns from `first` on with unit vectors, each chosen to stand as far as possible from
// the span of the columns before it, so that Orthonormalize turns them into an orthonormal
// completion. Its own rule for a zero column only accepts a unit vector already orthogonal to
// every earlier column, which a dense basis never offers.
void FillMissingColumns(matrix& U, unsigned int first) {
  const unsigned int m = U.get_rows();
  matrix W = U.Orthonormalize();  // orthonormal working copy of the columns chosen so far
  for (unsigned int j = first; j < m; ++j) {
    unsigned int best = 0;
    double bestResidual = -1.0;
    for (unsigned int p = 0; p < m; ++p) {
      double residual = 1.0;
      for (unsigned int s = 0; s < j; ++s) residual -= W(p, s) * W(p, s);
      if (residual > bestResidual + 1e-12) {
        bestResidual = residual;
        best = p;
      }
    }
    matrix g(m, 1);
    g(best, 0) = 1.0;
    for (unsigned int s = 0; s < j; ++s) {
      const double d = W(best, s);
      for (unsigned int i = 0; i < m; ++i) g(i, 0) -= d * W(i, s);
    }
    const double len = GetNorm(g);
    if (len > kSmall) g = (1.0 / len) * g;
    W.SetColumn(j, g);
    for (unsigned int i = 0; i < m; ++i) U(i, j) = i == best ? 1.0 : 0.0;
  }
}

}  // namespace

std::vector<matrix> matrix::SVD() const {
  const unsigned int m = get_rows();
  const unsigned int n = get_columns();
  if (m == 0 || n == 0) return {matrix(), matrix(), matrix()};

  std::vector<matrix> eigen = (Transpose() * *this).Eigen();
  if (eigen.size() != 3) return {};
  eigen = SortEigenvalues(eigen, true);

  matrix Vt = eigen[0].Transpose();
  matrix S(m, n);
  matrix Sinv(n, n);
  const unsigned int k = std::min(m, n);
  // The eigenvalues descend, so the non-zero singular values come first: rank of them.
  unsigned int rank = 0;
  for (unsigned int i = 0; i < k; ++i) {
    double lambda = eigen[1](i, 0);
    // Rounding can leave the eigenvalues of a rank-deficient A^T A slightly negative; they
    // belong to zero singular values, not to NaN ones.
    if (lambda > kSmall) {
      S(i, i) = std::sqrt(lambda);
      Sinv(i, i) = 1.0 / S(i, i);
      ++rank;
    }
  }

  matrix U0 = (*this * Vt.Transpose()) * Sinv;  // m x n
  matrix U(m, m);
  for (unsigned int i = 0; i < m; ++i) {
    for (unsigned int j = 0; j < k; ++j) U(i, j) = U0(i, j);
  }
  // Columns that A * v / sigma cannot give: zero singular values, and from n on when m > n.
  if (rank < m) {
    FillMissingColumns(U, rank);
    U = U.Orthonormalize();
  }
  return {U, S, Vt};
}

matrix matrix::Inverse() const {
  const unsigned int n = get_rows();
  if (n == 0 || get_columns() == 0) return matrix();
  if (n != get_columns()) return PseudoInverse(*this);

  matrix augmented(n, 2 * n);
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int j = 0; j < n; ++j) augmented(i, j) = (*this)(i, j);
    augmented(i, n + i) = 1.0;
  }
  matrix reduced = augmented.GaussJordanElimination();
  // Every pivot found is normalised to exactly 1 and stands on the diagonal; a column without
  // pivot leaves a small value there instead and the right half is not the inverse.
  for (unsigned int i = 0; i < n; ++i) {
    if (!(std::fabs(reduced(i, i) - 1.0) < 1e-9)) {
      std::cerr << "Singular matrix in Inverse: using the pseudo-inverse\n";
      return PseudoInverse(*this);
    }
  }
  matrix inverse(n, n);
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int j = 0; j < n; ++j) inverse(i, j) = reduced(i, n + j);
  }
  return inverse;
}

std::vector<matrix> matrix::LUDecomposition() const {
  const unsigned int n = get_rows();
  if (n != get_columns()) {
    std::cerr << "Cannot do LU decomposition of non-square matrix\n";
    return {};
  }
  matrix U = *this;
  std::vector<matrix> inverseL;
  std::vector<matrix> perms;
  for (unsigned int k = 0; k + 1 < n; ++k) {
    matrix P = Identity(n);
    matrix L = Identity(n);
    // Rows are exchanged only for a tiny pivot, not for a larger element below.
    if (std::fabs(U(k, k)) < kTinyPivot) {
      unsigned int w = k + 1;
      while (w < n && !(std::fabs(U(w, k)) > kTinyPivot)) ++w;
      if (w == n) break;
      U.SwitchRows(w, k);
      P.SwitchRows(w, k);
    }
    for (unsigned int j = k + 1; j < n; ++j) L(j, k) = -U(j, k) / U(k, k);
    U = L * U;
    // The inverse of an elimination matrix negates its multipliers; forming it directly keeps
    // it exact even for multipliers a general inversion could not pivot.
    matrix Linv = L;
    for (unsigned int j = k + 1; j < n; ++j) Linv(j, k) = -L(j, k);
    inverseL.push_back(Linv);
    perms.push_back(P);
  }

  if (inverseL.empty()) return {Identity(n), U, Identity(n)};
  matrix P = perms[0];
  matrix F = perms[0] * inverseL[0];
  for (size_t i = 1; i < inverseL.size(); ++i) {
    F = (F * perms[i]) * inverseL[i];
    P = perms[i] * P;
  }
  return {P * F, U, P};
}

std::vector<matrix> matrix::Bidiagonalize() const {
  const unsigned int m = get_rows();
  const unsigned int n = get_columns();
  matrix U(m, m);
  matrix B(m, n);
  matrix V(n, n);
  if (n == 0) return {U, B, V};
  matrix v(n, 1);
  matrix u(m, 1);
  v(0, 0) = 1.0;
  V(0, 0) = 1.0;
  double beta = 0.0;
  const matrix At = Transpose();
  for (unsigned int k = 0; k + 1 < n; ++k) {
    u = *this * v - beta * u;
    double alpha = GetNorm(u);
    if (std::fabs(alpha) > kSmall) u = (1.0 / alpha) * u;
    v = At * u - alpha * v;
    beta = GetNorm(v);
    if (std::fabs(beta) > kSmall) v = (1.0 / beta) * v;
    // A matrix wider than tall has more steps than rows of U and B.
    if (k < m) {
      U.SetColumn(k, u);
      B(k, k) = alpha;
      B(k, k + 1) = beta;
    }
    V.SetColumn(k + 1, v);
  }
  return {U, B, V};
}
