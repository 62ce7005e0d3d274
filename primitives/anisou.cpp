#include "primitives/anisou.h"

#include <algorithm>
#include <cmath>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "geometry/matrix.h"
#include "primitives/cdisplayobject.h"
#include "primitives/collections.h"
#include "primitives/spheroid.h"
#include "support/settingsbag/paramsmanager.h"

namespace {

constexpr double kEightPiSquared = 78.95683520871486;

// The block of an isotropic atom: rms displacement sqrt(B / 8 pi^2) on the diagonal, the same
// length the Cholesky factor gives an anisotropic atom. A negative B reads as 0.
void Isotropic(matrix& shape, double scale, double b) {
  double const d = scale * std::sqrt(std::max(b, 0.0) / kEightPiSquared);
  for (int k = 0; k < 3; ++k) shape(k, k) = d;
}

// The lower triangle of scale x the Cholesky factor of U; false when a pivot is not a positive
// finite number (a tensor that is not positive definite, an all-zero record).
bool Anisotropic(matrix& shape, double scale, CAtom const& atom) {
  matrix U(3, 3);
  U(0, 0) = atom.u11;
  U(1, 1) = atom.u22;
  U(2, 2) = atom.u33;
  U(0, 1) = U(1, 0) = atom.u12;
  U(0, 2) = U(2, 0) = atom.u13;
  U(1, 2) = U(2, 1) = atom.u23;
  matrix const L = U.Cholesky();
  for (int i = 0; i < 3; ++i) {
    if (!(L(i, i) > 0.0) || !std::isfinite(L(i, i))) return false;
    for (int j = 0; j < i; ++j)
      if (!std::isfinite(L(i, j))) return false;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) shape(i, j) = scale * L(i, j);
  return true;
}

}  // namespace

void DrawAnisoU(Displayobject& obj, int /*unused*/, CAtom** atoms, int nAtoms,
                AtomColourVector* colours, std::vector<double> const& scales, int mode,
                double factor, CParamsManager const& params) {
  int const quality = params.GetInt("solid_quality");
  int const axes = mode == 0 || mode == 2 ? 1 : 0;
  int const solid = mode == 1 || mode == 2 ? 1 : 0;
  auto* collection = new PolyCollection();
  for (int i = 0; i < nAtoms && atoms; ++i) {
    CAtom* atom = atoms[i];
    Cartesian const centre(atom->x, atom->y, atom->z, 1.0);
    double* colour = colours ? colours->GetRGB(i) : new double[4]{1.0, 1.0, 1.0, 1.0};
    double const scale = factor * (size_t(i) < scales.size() ? scales[size_t(i)] : 1.0);
    matrix shape(4, 4);
    shape(3, 3) = 1.0;
    bool const anisotropic = (atom->WhatIsSet & mmdb::ASET_Anis_tFac) != 0;
    if (!anisotropic || !Anisotropic(shape, scale, *atom)) Isotropic(shape, scale, atom->tempFactor);
    collection->add_primitive(new Spheroid(centre, colour, centre, shape, 1.0, quality, axes, solid, 0));
    delete[] colour;
  }
  obj.add_primitive(collection);
}
