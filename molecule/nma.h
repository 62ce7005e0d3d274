#ifndef QEL_MOLECULE_NMA_H
#define QEL_MOLECULE_NMA_H

#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "qel_export.h"

// Low-frequency motions of a set of points from an elastic network: points closer than a
// cut-off are joined by unit springs, as a Gaussian network (one isotropic degree of freedom per
// point, N x N Kirchhoff matrix) or an anisotropic one (three per point, 3N x 3N Hessian). The
// network is diagonalised once; the results are read from its modes. Modes below the skip count
// (1 for the Gaussian model, the uniform translation; 6 for the anisotropic one, the rigid
// motions) and modes whose eigenvalue is within 1e-7 of zero are left out.
class QEL_EXPORT NormalModeAnalysis {
 public:
  matrix hessian;              // the network matrix
  std::vector<matrix> eigen;   // eigenvectors, eigenvalues (ascending), final matrix; or empty
  int gnm;                     // 1 Gaussian, 0 anisotropic
  matrix inverseHessian;       // stored pseudo-inverse, empty until stored

  // A non-zero model is Gaussian; a negative cut-off takes the model's default (7 or 13).
  NormalModeAnalysis(const std::vector<Cartesian>& points, int model, double cutoff);

  // Each replaces the network and its modes with its own model's, drops a stored inverse and
  // sets the model flag.
  void NMA_GNM(const std::vector<Cartesian>& points, double cutoff);
  void NMA_ANM(const std::vector<Cartesian>& points, double cutoff);

  // The pseudo-inverse of the network matrix (the stored one when it fits); 0 x 0 without modes.
  matrix GetInverseHessian() const;
  void StoreInverseHessian();
  // The pseudo-inverse's diagonal, zero elsewhere; the whole stored inverse when it fits.
  matrix GetDiagonalInverseHessian() const;
  // One B-value per point (Gaussian model only; the anisotropic one warns and gives none).
  std::vector<double> GetBValues() const;
  // One list per mode from the skip count up: each row's share, scaled, of its B-value.
  std::vector<std::vector<double> > GetModeShapes(double scale) const;
  // One list per anisotropic mode from 6 up holding its frames one after another, frame k the
  // eigenvector times sin(2 pi k / frames) (Gaussian model: a message and none).
  std::vector<std::vector<Cartesian> > GetDisplacements(int frames) const;

 private:
  int SkipCount() const { return gnm ? 1 : 6; }
  // Whether mode i enters the pseudo-inverse.
  bool TakesPart(int i) const;
  bool StoredInverseFits() const;
};

#endif
