// Eigenvalues and eigenvectors.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/matrix.h"

namespace {

// Ascending; not-a-number values last (a strict weak order).
bool ValueLess(double l, double r) {
  const bool ln = std::isnan(l), rn = std::isnan(r);
  if (ln != rn) return rn;
  return !ln && l < r;
}

// By value as ValueLess, equal values by index.
bool ValueIndexLess(const std::pair<double, unsigned int>& l,
                    const std::pair<double, unsigned int>& r) {
  if (ValueLess(l.first, r.first)) return true;
  if (ValueLess(r.first, l.first)) return false;
  return l.second < r.second;
}

// The general path for a matrix that is not symmetric: eigenvalues from the QR iteration,
// eigenvectors from the null space of the shifted matrix.
std::vector<matrix> GeneralEigen(matrix const& A) {
  const unsigned int n = A.get_rows();
  matrix R = A.QREigen();
  // QREigen failed (its message is written): no decomposition.
  if (R.get_rows() != n || R.get_columns() != n) return {};

  std::vector<double> diag(n);
  for (unsigned int i = 0; i < n; ++i) diag[i] = R(i, i);
  std::sort(diag.begin(), diag.end(), ValueLess);
  for (unsigned int i = 0; i < n; ++i) R(i, i) = diag[i];

  matrix e(R.get_rows(), 1);
  for (unsigned int i = 0; i < R.get_rows(); ++i) e(i, 0) = R(i, i);

  std::vector<std::vector<unsigned int> > groups;
  for (unsigned int i = 0; i < n; ++i) {
    if (i == 0 || !(std::fabs(R(i, i) - R(i - 1, i - 1)) <= 1e-8))
      groups.push_back(std::vector<unsigned int>());
    groups.back().push_back(i);
  }

  matrix V(n, n);
  unsigned int counter = 0;
  const matrix I(n, kdelta);
  for (const auto& g : groups) {
    const double lambda = R(g[0], g[0]);
    const matrix shifted = A + (-(lambda * I));
    const matrix G = shifted.GaussianElimination(false);
    const std::vector<matrix> sols =
        matrix::TriangularSolveBack(G, matrix(n, 1), static_cast<unsigned int>(g.size()));
    for (const matrix& s : sols) {
      const matrix o = s.Orthonormalize();
      // More solution vectors than columns cannot be stored.
      if (counter < n) {
        for (unsigned int i = 0; i < n; ++i) V(i, counter) = o(i, 0);
      }
      ++counter;
    }
  }
  return {V, e, R};
}

}  // namespace

namespace {

// The largest magnitude of each row of the strict lower triangle and its first column, kept
// across Jacobi rotations so that the pivot search costs O(n) per rotation. The pivot, first row
// holding the largest magnitude and its first column, is the one a full row-by-row scan keeps.
class PivotSearch {
 public:
  explicit PivotSearch(unsigned int n) : largest_(n, 0.0), column_(n, 0) {}

  void ScanRow(matrix const& A, unsigned int i) {
    double largest = 0.0;
    unsigned int column = 0;
    double const* row = &A(i, 0);
    for (unsigned int j = 0; j < i; ++j) {
      if (std::fabs(row[j]) > largest) {
        largest = std::fabs(row[j]);
        column = j;
      }
    }
    largest_[i] = largest;
    column_[i] = column;
  }

  // Row k > q after a rotation in (p, q), q < p, other than p: changed at column q and, when
  // k > p, at column p.
  void RowRotated(matrix const& A, unsigned int k, unsigned int p, unsigned int q) {
    if (column_[k] == p || column_[k] == q) {
      ScanRow(A, k);
      return;
    }
    double const* row = &A(k, 0);
    Offer(k, q, std::fabs(row[q]));
    if (k > p) Offer(k, p, std::fabs(row[p]));
  }

  // The largest magnitude and where it lies; 0 when every magnitude is 0 (or not a number).
  double Pivot(unsigned int* p, unsigned int* q) const {
    double largest = 0.0;
    for (unsigned int i = 1; i < largest_.size(); ++i) {
      if (largest_[i] > largest) {
        largest = largest_[i];
        *p = i;
        *q = column_[i];
      }
    }
    return largest;
  }

 private:
  void Offer(unsigned int k, unsigned int j, double v) {
    if (v > largest_[k] || (v == largest_[k] && v > 0.0 && j < column_[k])) {
      largest_[k] = v;
      column_[k] = j;
    }
  }

  std::vector<double> largest_;
  std::vector<unsigned int> column_;
};

}  // namespace

// Jacobi rotations on the largest off-diagonal element. A rotation in (p, q) writes every pair
// (k, p) and (k, q) symmetrically, so once an index has taken part in a rotation its row and
// column agree; the rotations therefore keep only the lower triangle (each pair's element with
// the larger row), read an upper element there once either of its indices has rotated, and
// mirror those pairs at the end. Pairs never rotated keep both their input values. Eigenvectors
// are kept as rows while rotating and transposed once.
std::vector<matrix> matrix::Eigen() const {
  const unsigned int n = get_rows();
  if (n != get_columns()) {
    std::cerr << "Cannot calculate eigenvalues of non-square matrix!\n";
    return {};
  }
  matrix A(*this);
  matrix Vt(n, kdelta);
  unsigned long count = 0;
  const unsigned long limit = 100ul * n * n;
  PivotSearch search(n);
  std::vector<char> rotated(n, 0);
  // Rotations write their pairs symmetrically, so only the input can fail the symmetry test.
  for (unsigned int i = 1; i < n; ++i) {
    for (unsigned int j = 0; j < i; ++j) {
      if (std::fabs(A(i, j) - A(j, i)) > 1e-12) return GeneralEigen(*this);
    }
    search.ScanRow(A, i);
  }
  for (;;) {
    if (count >= limit) {
      std::cout << "Diagonalization was probably unsuccessful!\n";
      // The count is plain decimal whatever locale or base the stream carries.
      std::cout << "Diagonalization used " << std::to_string(count) << " iterations\n";
      return {};
    }
    unsigned int p = 0, q = 0;
    const double largest = search.Pivot(&p, &q);
    if (largest < 1e-16) {
      for (unsigned int i = 0; i < n; ++i) {
        for (unsigned int j = 0; j < i; ++j) {
          if (rotated[i] || rotated[j]) A(j, i) = A(i, j);
        }
      }
      matrix e(n, 1);
      for (unsigned int k = 0; k < n; ++k) e(k, 0) = A(k, k);
      return {Vt.Transpose(), e, A};
    }
    // q < p: (p, q) is the lower element.
    const double app = A(p, p), aqq = A(q, q), apq = A(p, q);
    double theta;
    if (std::fabs(app - aqq) > 1e-16)
      theta = 0.5 * std::atan(2.0 * apq / (app - aqq));
    else
      theta = (apq / std::fabs(apq)) * M_PI / 4.0;
    const double c = std::cos(theta), s = std::sin(theta);
    double* vpRow = &Vt(p, 0);
    double* vqRow = &Vt(q, 0);
    for (unsigned int k = 0; k < n; ++k) {
      const double vp = vpRow[k], vq = vqRow[k];
      vpRow[k] = c * vp + s * vq;
      vqRow[k] = -s * vp + c * vq;
    }
    double* apRow = &A(p, 0);
    double* aqRow = &A(q, 0);
    for (unsigned int k = 0; k < n; ++k) {
      if (k == p || k == q) continue;
      double* akRow = &A(k, 0);
      // Element (k, p) and (k, q) as the full matrix holds them, and where their pairs live.
      double& kp = k > p ? akRow[p] : apRow[k];
      double& kq = k > q ? akRow[q] : aqRow[k];
      const double akp = k > p || rotated[k] || rotated[p] ? kp : akRow[p];
      const double akq = k > q || rotated[k] || rotated[q] ? kq : akRow[q];
      kp = c * akp + s * akq;
      kq = -s * akp + c * akq;
      if (k > q) search.RowRotated(A, k, p, q);
    }
    A(p, p) = c * c * app + 2.0 * c * s * apq + s * s * aqq;
    A(q, q) = s * s * app - 2.0 * c * s * apq + c * c * aqq;
    A(p, q) = c * s * (aqq - app) + (c * c - s * s) * apq;
    rotated[p] = rotated[q] = 1;
    search.ScanRow(A, p);
    search.ScanRow(A, q);
    ++count;
  }
}

matrix matrix::QREigen() const {
  const unsigned int n = get_rows();
  // R * Q of a non-square matrix has no iterate to compare: fail instead of reading past it.
  if (get_columns() != n) return matrix(1, 1);
  matrix A(*this);
  bool converged = false;
  for (int step = 0; step < 500 && !converged; ++step) {
    const std::vector<matrix> qr = A.QRDecomposition();
    const matrix next = qr[1] * qr[0];
    converged = true;
    for (unsigned int j = 0; j < n && converged; ++j)
      for (unsigned int k = 0; k < get_columns(); ++k)
        if (!(std::fabs(std::fabs(next(j, k)) - std::fabs(A(j, k))) <= 1e-7)) {
          converged = false;
          break;
        }
    A = next;
  }

  if (converged) {
    // Magnitudes alone can settle on a 2 x 2 diagonal block with a complex pair, such as the
    // rotation [[0, -1], [1, 0]]: its diagonal holds no eigenvalues. Detect it with
    // the discriminant of SearchForDegenerateEigenValues and fail.
    for (unsigned int i = 0; i + 1 < n && i + 1 < A.get_columns(); ++i) {
      const double a = A(i, i), b = A(i, i + 1), c = A(i + 1, i), d = A(i + 1, i + 1);
      const double tr = a + d, det = a * d - b * c;
      if (tr * tr - 4.0 * det < -1e-7) {
        std::cerr << "QR eigenproblem converged to a complex pair of eigenvalues\n";
        std::cerr << "There is no real solution to this eigenproblem\n";
        return matrix(1, 1);
      }
    }
    return A;
  }

  matrix R(A);
  const std::vector<matrix> blocks = GetTheBlocks(*this);
  unsigned int o = 0;
  for (const matrix& block : blocks) {
    const unsigned int br = block.get_rows();
    const std::vector<double> vals = SearchForDegenerateEigenValues(block);
    if (!vals.empty()) {
      // Values or offsets beyond the matrix are dropped: nothing is written outside it.
      for (size_t k = 0; k < vals.size() && o + k < n; ++k)
        R(o + static_cast<unsigned int>(k), o + static_cast<unsigned int>(k)) = vals[k];
    } else if (br == 1) {
      if (o < n) R(o, o) = block(0, 0);
    } else if (blocks.size() <= 1) {
      std::cerr << "QR eigenproblem failed to converge\n";
      std::cerr << "There may be no real solution to this eigenproblem\n";
      return matrix(1, 1);
    } else {
      const matrix sub = block.QREigen();
      // A failed sub-problem (1 x 1 zero for a larger block) fails the whole problem.
      if (sub.get_rows() != br) return matrix(1, 1);
      for (unsigned int k = 0; k < sub.get_rows() && o + k < n; ++k) R(o + k, o + k) = sub(k, k);
    }
    o += br;
  }
  return R;
}

std::vector<matrix> GetTheBlocks(matrix const& M) {
  std::vector<matrix> result;
  const matrix Q = M.QRDecomposition()[0];
  const unsigned int n = Q.get_rows();
  std::vector<unsigned int> taken;
  for (unsigned int pos = 0; pos < n; ++pos) {
    if (std::find(taken.begin(), taken.end(), pos) != taken.end()) continue;
    std::vector<unsigned int> idx(1, pos);
    for (unsigned int i = pos + 1; i < Q.get_columns(); ++i) {
      if (std::fabs(Q(pos, i)) > 1e-7) {
        idx.push_back(i);
        taken.push_back(i);
      }
    }
    // The principal submatrix of M on pos and its members, whatever their number.
    const unsigned int k = static_cast<unsigned int>(idx.size());
    matrix block(k, k);
    for (unsigned int r = 0; r < k; ++r)
      for (unsigned int c = 0; c < k; ++c) block(r, c) = M(idx[r], idx[c]);
    result.push_back(block);
  }
  return result;
}

std::vector<double> SearchForDegenerateEigenValues(matrix const& B) {
  std::vector<double> result;
  // Pairs are taken from the leading square part, so a non-square block reads nothing outside.
  const unsigned int n = std::min(B.get_rows(), B.get_columns());
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int j = i + 1; j < n; ++j) {
      matrix P(2, 2);
      P(0, 0) = B(i, i);
      P(0, 1) = B(i, j);
      P(1, 0) = B(j, i);
      P(1, 1) = B(j, j);
      const double b = -P.Trace();
      const double d = P.Determinant();
      const double disc = b * b - 4.0 * d;
      if (disc < -1e-7) continue;
      if (std::fabs(b) < 1e-7) {
        result.push_back(std::sqrt(-d));
        result.push_back(-std::sqrt(-d));
      } else if (std::fabs(disc) < 1e-7) {
        result.push_back(-b / 2.0);
        result.push_back(-b / 2.0);
      }
    }
  }
  return result;
}

std::vector<matrix> matrix::SortEigenvalues(std::vector<matrix> const& eigen, bool descending) {
  // Anything but a three-matrix decomposition comes back unchanged.
  if (eigen.size() < 3) return eigen;
  const matrix& V = eigen[0];
  const matrix& e = eigen[1];
  const matrix& F = eigen[2];
  std::vector<std::pair<double, unsigned int> > pairs;
  for (unsigned int i = 0; i < e.get_rows(); ++i) pairs.push_back(std::make_pair(e(i, 0), i));
  std::sort(pairs.begin(), pairs.end(), ValueIndexLess);
  if (descending) std::reverse(pairs.begin(), pairs.end());

  matrix nV(V), ne(e), nF(F);
  const unsigned int m = static_cast<unsigned int>(pairs.size());
  for (unsigned int k = 0; k < V.get_rows(); ++k) {
    if (k < m) {
      const unsigned int pk = pairs[k].second;
      ne(k, 0) = e(pk, 0);
      if (k < F.get_rows() && k < F.get_columns() && pk < F.get_rows() && pk < F.get_columns())
        nF(k, k) = F(pk, pk);
    }
    for (unsigned int c = 0; c < V.get_columns() && c < m; ++c) nV(k, c) = V(k, pairs[c].second);
  }
  return {nV, ne, nF};
}
