// Matrix division, functions of a matrix and the norm from the singular values.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/matrix.h"

namespace {

// V * diag(f(e)) * V^-1 from the eigen decomposition of M. The inverse of V, not its
// transpose: the eigenvectors of a matrix that is not symmetric are not orthogonal.
// The empty matrix when M has no eigen decomposition (Eigen has said why).
template <typename F>
matrix ThroughEigenvalues(matrix const& M, F f) {
  std::vector<matrix> eigen = M.Eigen();
  if (eigen.size() != 3) return matrix();
  matrix const& V = eigen[0];
  matrix const& e = eigen[1];
  const unsigned int n = V.get_rows();
  matrix W(n, n);
  for (unsigned int i = 0; i < n && i < e.get_rows(); ++i) W(i, i) = f(e(i, 0));
  return (V * W) * V.Inverse();
}

struct NamedFunction {
  const char* name;
  double (*f)(double);
};

// Compared in this order, exactly and with case.
const NamedFunction kFunctions[] = {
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

}  // namespace

matrix matrix::operator/(matrix const& B) const { return *this * B.Inverse(); }

void matrix::operator/=(matrix const& B) { *this = *this * B.Inverse(); }

matrix operator/(double s, matrix const& B) { return s * B.Inverse(); }

double matrix::FrobeniusNorm() const {
  std::vector<matrix> svd = SVD();
  if (svd.size() != 3) {
    // The same norm straight from the elements.
    double sum = 0.0;
    for (unsigned int i = 0; i < get_rows(); ++i) {
      for (unsigned int j = 0; j < get_columns(); ++j) sum += (*this)(i, j) * (*this)(i, j);
    }
    return std::sqrt(sum);
  }
  matrix const& S = svd[1];
  const unsigned int k = std::min(S.get_rows(), S.get_columns());
  double sum = 0.0;
  for (unsigned int i = 0; i < k; ++i) sum += S(i, i) * S(i, i);
  return std::sqrt(sum);
}

matrix matrix::fun(matrix const& M, double (*f)(double)) const {
  return ThroughEigenvalues(M, f);
}

matrix matrix::fun(matrix const& M, std::string const& name) const {
  for (NamedFunction const& nf : kFunctions) {
    if (name == nf.name) return ThroughEigenvalues(M, nf.f);
  }
  return M;
}

matrix pow(matrix const& M, double p) {
  return ThroughEigenvalues(M, [p](double x) { return std::pow(x, p); });
}
