/*
 * Models a set of points as an elastic network and reads its motions from the eigenvectors and
 * eigenvalues. The constructor runs one of the two builders, which fill the network matrix, its
 * modes and the model flag together. The const methods then derive the pseudo-inverse, B-values,
 * mode shapes and animation frames from those modes, and yield empty results when there are none.
 * StoreInverseHessian keeps the pseudo-inverse so that later calls need not sum it again.
 */
#include "molecule/nma.h"

#include <cmath>
#include <iostream>

#include "geometry/geomutil.h"

namespace {

const double kBValueFactor = 32.50240673457668;
const double kFullTurn = 6.283185307179586;
// An absolute threshold, not scaled to the size of the eigenvalues; it keeps reciprocals of
// near-zero values out of the sums.
const double kTolerance = 1e-7;

// Contact matrix: -1 for every pair strictly closer than the cut-off, contact counts on the
// diagonal.
matrix Kirchhoff(const std::vector<Cartesian>& points, double cutoff) {
  const unsigned int n = static_cast<unsigned int>(points.size());
  // Pairs out of contact are never written, so this relies on a new matrix starting at zero.
  matrix K(n, n);
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int k = 0; k < i; ++k) {
      if (LineLength(points[i], points[k]) < cutoff) K(i, k) = K(k, i) = -1.0;
    }
  }
  for (unsigned int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (unsigned int k = 0; k < n; ++k) {
      if (k != i) sum += K(i, k);
    }
    // Each row then sums to zero, which makes the uniform vector a mode of eigenvalue 0. Three
    // points in a line, 5 apart with a cut-off of 7, get the diagonal 1, 2, 1.
    K(i, i) = -sum;
  }
  return K;
}

// The modes of a network matrix in ascending order; none without a point or when the solver
// gives up.
std::vector<matrix> Modes(const matrix& network) {
  if (network.get_rows() == 0) return {};
  const std::vector<matrix> eigen = network.Eigen();
  if (eigen.size() < 2) return {};
  return matrix::SortEigenvalues(eigen, false);
}

}  // namespace

NormalModeAnalysis::NormalModeAnalysis(const std::vector<Cartesian>& points, int model,
                                       double cutoff)
    : gnm(0) {
  // A cut-off of exactly 0 is kept as given and joins nothing, since no distance is below it.
  if (model) {
    NMA_GNM(points, cutoff < 0 ? 7.0 : cutoff);
  } else {
    NMA_ANM(points, cutoff < 0 ? 13.0 : cutoff);
  }
}

void NormalModeAnalysis::NMA_GNM(const std::vector<Cartesian>& points, double cutoff) {
  hessian = Kirchhoff(points, cutoff);
  eigen = Modes(hessian);
  gnm = 1;
  // A stored inverse is recognised by its row count alone, so one left from an earlier network of
  // equal size would be returned as if it belonged to this one.
  inverseHessian = matrix();
}

void NormalModeAnalysis::NMA_ANM(const std::vector<Cartesian>& points, double cutoff) {
  const matrix K = Kirchhoff(points, cutoff);
  const unsigned int n = static_cast<unsigned int>(points.size());
  matrix H(3 * n, 3 * n);
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int j = 0; j < n; ++j) {
      if (i == j || K(i, j) == 0.0) continue;
      const double d[3] = {points[i].x - points[j].x, points[i].y - points[j].y,
                           points[i].z - points[j].z};
      const double g = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      // Coincident points in contact have no direction: their block stays zero.
      if (g == 0.0) continue;
      for (unsigned int a = 0; a < 3; ++a) {
        // The block is the contact's -1 times the outer product of the unit direction, so the
        // distance cancels out. For d = (3, 4, 0), g is 25 and the xx, xy and yy entries are
        // -0.36, -0.48 and -0.64.
        for (unsigned int b = 0; b < 3; ++b) H(3 * i + a, 3 * j + b) = K(i, j) * d[a] * d[b] / g;
      }
    }
  }
  // Diagonal blocks need a second pass because they sum the finished off-diagonal ones. They
  // balance each row, so shifting all points together costs no energy.
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int a = 0; a < 3; ++a) {
      for (unsigned int b = 0; b < 3; ++b) {
        double sum = 0.0;
        for (unsigned int j = 0; j < n; ++j) {
          if (j != i) sum += H(3 * i + a, 3 * j + b);
        }
        H(3 * i + a, 3 * i + b) = -sum;
      }
    }
  }
  hessian = H;
  eigen = Modes(hessian);
  gnm = 0;
  inverseHessian = matrix();
}

bool NormalModeAnalysis::TakesPart(int i) const {
  // The index test works because the modes are sorted in ascending order. Callers must first make
  // sure that eigen is not empty.
  return i >= SkipCount() && std::fabs(eigen[1](i, 0)) > kTolerance;
}

bool NormalModeAnalysis::StoredInverseFits() const {
  return !eigen.empty() && inverseHessian.get_rows() == eigen[0].get_rows();
}

// Sums v v^T / lambda over the modes that take part. Two points in contact have eigenvalues 0 and
// 2; the second mode alone gives 0.25 on the diagonal and -0.25 beside it.
matrix NormalModeAnalysis::GetInverseHessian() const {
  if (eigen.empty()) return matrix();
  if (StoredInverseFits()) return inverseHessian;
  const matrix& V = eigen[0];
  const int n = static_cast<int>(V.get_rows());
  matrix inverse(n, n);
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) {
    if (!TakesPart(i)) continue;
    const double f = 1.0 / eigen[1](i, 0);
    for (int r = 0; r < n; ++r) v[r] = V(r, i);
    // Symmetric: the upper triangle in place, mirrored at the end.
    for (int r = 0; r < n; ++r) {
      const double w = f * v[r];
      // Walking a row by pointer relies on the matrix storing the entries of a row next to each
      // other.
      double* row = &inverse(r, 0);
      for (int c = r; c < n; ++c) row[c] += w * v[c];
    }
  }
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < r; ++c) inverse(r, c) = inverse(c, r);
  }
  return inverse;
}

void NormalModeAnalysis::StoreInverseHessian() { inverseHessian = GetInverseHessian(); }

matrix NormalModeAnalysis::GetDiagonalInverseHessian() const {
  if (eigen.empty()) return matrix();
  // The stored matrix has off-diagonal entries too, so callers should read only the diagonal, as
  // GetBValues does.
  if (StoredInverseFits()) return inverseHessian;
  const matrix& V = eigen[0];
  const int n = static_cast<int>(V.get_rows());
  matrix diagonal(n, n);
  for (int k = 0; k < n; ++k) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      if (TakesPart(i)) sum += V(k, i) * V(k, i) / eigen[1](i, 0);
    }
    diagonal(k, k) = sum;
  }
  return diagonal;
}

std::vector<double> NormalModeAnalysis::GetBValues() const {
  std::vector<double> b;
  if (!gnm) {
    std::cerr << "Warning, B-value calculation for anisotropic method not yet implemented!\n";
    return b;
  }
  const matrix D = GetDiagonalInverseHessian();
  // For two points in contact the diagonal is 0.25, so each gets about 8.13.
  for (unsigned int k = 0; k < D.get_rows(); ++k) b.push_back(kBValueFactor * D(k, k));
  return b;
}

std::vector<std::vector<double> > NormalModeAnalysis::GetModeShapes(double scale) const {
  std::vector<std::vector<double> > shapes;
  if (eigen.empty()) return shapes;
  const matrix& V = eigen[0];
  const int n = static_cast<int>(V.get_rows());
  for (int i = SkipCount(); i < n; ++i) {
    std::vector<double> shape(n, 0.0);
    const double lambda = eigen[1](i, 0);
    // A near-zero mode still adds a list of zeros, so list m always belongs to mode m +
    // SkipCount().
    if (std::fabs(lambda) > kTolerance) {
      for (int k = 0; k < n; ++k) shape[k] = scale * kBValueFactor * V(k, i) * V(k, i) / lambda;
    }
    shapes.push_back(shape);
  }
  return shapes;
}

std::vector<std::vector<Cartesian> > NormalModeAnalysis::GetDisplacements(int frames) const {
  std::vector<std::vector<Cartesian> > modes;
  if (gnm) {
    std::cerr << "Cannot compute displacements for Gaussian Network Model, try Anisotropic "
                 "method\n";
    return modes;
  }
  if (eigen.empty()) return modes;
  const matrix& V = eigen[0];
  const int n = static_cast<int>(V.get_rows());
  const int points = n / 3;
  // The phase k / frames stands for omega * t: no square root or reciprocal of an eigenvalue
  // that may be zero or negative.
  for (int i = SkipCount(); i < n; ++i) {
    std::vector<Cartesian> list;
    for (int k = 0; k < frames; ++k) {
      // The phase stops one step short of a full turn, so the frames loop without a repeat: four
      // frames give factors 0, 1, 0 and -1.
      const double s = std::sin(kFullTurn * (static_cast<double>(k) / frames));
      for (int a = 0; a < points; ++a) {
        // Point a of frame k ends up at index k * points + a.
        list.push_back(Cartesian(s * V(3 * a, i), s * V(3 * a + 1, i), s * V(3 * a + 2, i), 1.0));
      }
    }
    modes.push_back(list);
  }
  return modes;
}
