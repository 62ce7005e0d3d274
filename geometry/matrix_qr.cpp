// QR decomposition, Hessenberg form and orthonormalisation.
#include <cmath>
#include <vector>

#include "geometry/matrix.h"

namespace {

double ColumnSumSquares(matrix const& x) {
  double s = 0.0;
  for (unsigned int i = 0; i < x.get_rows(); ++i) s += x(i, 0) * x(i, 0);
  return s;
}

// x^T y of two columns, through the matrix product.
double ColumnDot(matrix const& x, matrix const& y) { return (x.Transpose() * y)(0, 0); }

// alpha and r of the reflection that takes column k of A below the diagonal onto
// alpha e_(k+1); sign is the sign to give A(k + 1, k).
std::vector<double> HessenbergAlphaR(matrix const& A, int k, double sign) {
  double q = 0.0;
  for (unsigned int i = static_cast<unsigned int>(k) + 1; i < A.get_rows(); ++i)
    q += A(i, k) * A(i, k);
  const double a = A(k + 1, k);
  const double alpha = -sign * std::sqrt(q);
  const double r = std::sqrt(0.5 * (alpha * alpha - alpha * a));
  return {alpha, r};
}

}  // namespace

double GetAlpahQRFromX(matrix const& x) { return std::sqrt(ColumnSumSquares(x)); }

double GetNorm(matrix const& x) { return std::sqrt(ColumnSumSquares(x)); }

matrix GetXQR(matrix const& A, int j) { return A.GetColumn(j); }

matrix GetUQR(matrix const& x, double alpha, int k) {
  matrix u(x);
  u(k, 0) = u(k, 0) - alpha;
  return u;
}

matrix GetP(matrix const& u, unsigned int n, unsigned int m) {
  matrix I(n, m);
  for (unsigned int i = 0; i < n && i < m; ++i) I(i, i) = 1.0;
  return I - 2.0 * (u * u.Transpose());
}

std::vector<double> GetAlpahRHess(matrix const& A, int k) {
  const double a = A(k + 1, k);
  return HessenbergAlphaR(A, k, std::fabs(a) / a);
}

matrix GetV(matrix const& A, unsigned int k, double alpha, double r) {
  const unsigned int n = A.get_rows();
  matrix v(n, 1);
  if (k + 1 < n) v(k + 1, 0) = (A(k + 1, k) - alpha) / (2.0 * r);
  for (unsigned int i = k + 2; i < n; ++i) v(i, 0) = A(i, k) / (2.0 * r);
  return v;
}

std::vector<matrix> matrix::QRDecomposition() const {
  // The method is meant for square matrices of order 2 or more. The same reflections also serve
  // other shapes: Q is then rows x rows, R rows x columns; with no reflection Q is the identity.
  const unsigned int n = get_rows(), nc = get_columns();
  const unsigned int steps = (n == 0 ? 0 : (n - 1 < nc ? n - 1 : nc));
  matrix D(*this), C(*this);
  std::vector<matrix> reflections;
  for (unsigned int i = 0; i < steps; ++i) {
    const matrix x = GetXQR(D, 0);
    const double alpha = GetAlpahQRFromX(x);
    const matrix u = GetUQR(x, alpha, 0);
    const double nu = GetNorm(u);
    const matrix s = nu > 1e-12 ? u * (1.0 / nu) : u;
    const matrix P = GetP(s, D.get_rows(), D.get_rows());
    const matrix H = i == 0 ? P : DirSum(matrix(i, kdelta), P);
    reflections.push_back(H.Transpose());
    C = H * C;
    D = C;
    for (unsigned int t = 0; t <= i; ++t) D = MinorMatrix(D, 0, 0);
  }
  matrix Q = reflections.empty() ? matrix(n, kdelta) : reflections[0];
  for (size_t t = 1; t < reflections.size(); ++t) Q = Q * reflections[t];
  const matrix R = Q.Transpose() * *this;
  return {Q, R};
}

matrix matrix::Hessenberg() const {
  matrix H(*this);
  const unsigned int n = get_rows();
  for (unsigned int k = 0; k + 1 < n; ++k) {
    const double a = H(k + 1, k);
    // At a = 0 the sign |a|/a is undefined; +1 still maps the column onto -sqrt(q) e_(k+1).
    const std::vector<double> ar =
        HessenbergAlphaR(H, static_cast<int>(k), a == 0.0 ? 1.0 : std::fabs(a) / a);
    // A column already zero below the diagonal (r = 0) needs no
    // reflection; the step is skipped rather than dividing by zero.
    if (!(ar[1] > 0.0)) continue;
    const matrix v = GetV(H, k, ar[0], ar[1]);
    const matrix P = GetP(v, H.get_rows(), H.get_columns());
    H = (P * H) * P;
  }
  return H;
}

matrix matrix::Orthonormalize() const {
  matrix Q(*this);
  const unsigned int n = get_rows(), m = get_columns();
  for (unsigned int r = 0; r < m; ++r) {
    matrix x = GetColumn(static_cast<int>(r));
    if (x.isNull()) {
      bool accepted = false;
      for (unsigned int pos = 0; pos < n && !accepted; ++pos) {
        if (pos > 0) x.Zero();
        x(pos, 0) = 1.0;
        accepted = true;
        for (unsigned int s = 0; s < r && accepted; ++s)
          if (std::fabs(ColumnDot(Q.GetColumn(static_cast<int>(s)), x)) > 1e-12) accepted = false;
      }
      if (!accepted) x.Zero();
    }
    matrix g(x);
    for (unsigned int s = 0; s < r; ++s) {
      const matrix Qs = Q.GetColumn(static_cast<int>(s));
      const double d = ColumnDot(Qs, Qs);
      if (std::fabs(d) > 1e-12) g = g - (ColumnDot(x, Qs) / d) * Qs;
    }
    const double ng = std::sqrt(ColumnSumSquares(g));
    if (ng > 1e-12) g = g * (1.0 / ng);
    Q.SetColumn(static_cast<int>(r), g);
  }
  return Q;
}
