/*
 * Interpolates between two conformation trees by splitting the difference of each internal
 * coordinate into equal steps. The increments are worked out once from vertices paired by list
 * position, then applied to one working tree that is copied after each step. Vertices beyond the
 * shorter list keep the first tree's values.
 */
#include "molecule/mmut_morph.h"

#include <algorithm>
#include <cmath>

namespace {

const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;

}  // namespace

std::vector<Tree> CMMUTMorph::MorphTrees(const Tree& first, const Tree& second, int steps) {
  // A step count below 1 has no increments to divide out: the start conformation alone.
  if (steps < 1) return std::vector<Tree>(1, first);
  const std::vector<TreeVertex*> v1 = first.GetCoords(false);
  const std::vector<TreeVertex*> v2 = second.GetCoords(false);
  const size_t n = std::min(v1.size(), v2.size());
  const double S = steps;

  std::vector<double> dLength(n), dAngle(n), dTorsion(n);
  for (size_t j = 0; j < n; ++j) {
    dLength[j] = (v2[j]->length - v1[j]->length) / S;
    dAngle[j] = (v2[j]->angle - v1[j]->angle) / S;
    // A difference above pi is taken across the seam. From 3.0 to -3.0 the raw change is -6.0, but
    // -3.0 + 6.283 - 3.0 gives 0.283 in total. Frames may therefore pass pi: the last holds 3.283,
    // the same angle as -3.0.
    const double t1 = v1[j]->torsion, t2 = v2[j]->torsion;
    if (std::fabs(t2 - t1) > kPi) {
      dTorsion[j] = t2 < 0 ? (t2 + kTwoPi - t1) / S : (t2 - kTwoPi - t1) / S;
    } else {
      dTorsion[j] = (t2 - t1) / S;
    }
  }
  std::vector<Cartesian> dCoord;
  for (size_t j = 0; j < n && j < 3; ++j) dCoord.push_back((v2[j]->coord - v1[j]->coord) / S);
  Cartesian dX1, dX2;
  if (n > 0) {
    dX1 = (v2[0]->dummyX1 - v1[0]->dummyX1) / S;
    dX2 = (v2[0]->dummyX2 - v1[0]->dummyX2) / S;
  }

  Tree w(first);
  std::vector<Tree> frames;
  frames.reserve(static_cast<size_t>(steps) + 1);
  // Every value is start plus k increments, not the previous frame plus one, so rounding errors do
  // not build up.
  for (int k = 0; k <= steps; ++k) {
    for (size_t j = 0; j < n; ++j) {
      TreeVertex* x = w.GetCoord(static_cast<int>(j), false);
      x->length = v1[j]->length + k * dLength[j];
      x->angle = v1[j]->angle + k * dAngle[j];
      x->torsion = v1[j]->torsion + k * dTorsion[j];
      if (j < 3) x->coord = v1[j]->coord + k * dCoord[j];
      if (j == 0) {
        x->dummyX1 = v1[0]->dummyX1 + k * dX1;
        x->dummyX2 = v1[0]->dummyX2 + k * dX2;
      }
    }
    frames.push_back(w);
  }
  return frames;
}

std::vector<std::vector<Cartesian> > CMMUTMorph::MorphCartesians(
    const std::vector<Cartesian>& first, const std::vector<Cartesian>& second, int steps) {
  return std::vector<std::vector<Cartesian> >();
}
