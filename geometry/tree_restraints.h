#ifndef QEL_GEOMETRY_TREE_RESTRAINTS_H
#define QEL_GEOMETRY_TREE_RESTRAINTS_H

// Working state of one restraint build (Tree::SetBondsAnglesTorsions), shared by the start
// frame and the placement of the deeper levels. Internal to geomcore.

#include <vector>

#include "geometry/tree.h"

namespace qeltree {

// Degrees to radians, as the restraint lists give them.
const double kDegrees = 57.29577951308232;
const double kPi = 3.141592653589793;
const double kHalfPi = 1.5707963267948966;
// A vertex torsion equal to this (within 1e-5) is not known yet.
const double kUnsetTorsion = -99999.0;

bool IsPlaced(TreeVertex const* v);
bool TorsionUnset(TreeVertex const* v);

struct RestraintBuild {
  Tree& tree;
  // The restraint lists with malformed entries left out; values parallel to their entries.
  std::vector<std::vector<int> > bonds;
  std::vector<double> bondLengths;
  std::vector<std::vector<int> > angles;
  std::vector<double> angleValues;
  std::vector<std::vector<int> > torsions;
  std::vector<double> torsionValues;
  std::vector<std::vector<int> > chirals;
  std::vector<int> torsionUsed;

  explicit RestraintBuild(Tree& t) : tree(t) {}

  TreeVertex* V(int i) const { return tree.vertices[i]; }
  double FindAngleOf(TreeVertex const* a, TreeVertex const* b, TreeVertex const* c) const {
    return FindAngle(a, b, c, angles, angleValues);
  }
  void PlaceKnown() { SetKnownTorsionPositions(tree.vertices, torsions); }

  // Every level below the second, one parent's children at a time.
  void PlaceDeeperLevels();
  void PlaceGroup(TreeVertex* P);
  // The anchor F = first child when no child has a known torsion; each returns whether it
  // placed F.
  bool PlaceByNeighbourAngle(TreeVertex* F, TreeVertex* P, TreeVertex* GP, TreeVertex* GGP);
  bool PlaceByRingClosure(TreeVertex* F, TreeVertex* P, TreeVertex* GP, TreeVertex* GGP);
  bool PlaceByUncleTorsion(TreeVertex* F, TreeVertex* P, TreeVertex* GP, TreeVertex* GGP);
  // The sign of the two-angle placement of J around the chiral centre of `chiral`.
  static int ChiralSign(std::vector<int> const& chiral, int gp, int k, int j);
  // Length of the last bond between the two atoms, in either order; 0 when none.
  double BondLength(int a, int b) const;

  // Diagnostics of the finished build on standard output.
  void Check() const;
};

}  // namespace qeltree

#endif
