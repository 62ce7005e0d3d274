/*
 * Copies positions out of atoms into a point list, from a tree back into atoms, and hands out atom
 * pairs by index.
 */
#include "atomcolour/atomtint/atomcoords.h"

#include <algorithm>

std::vector<Cartesian> CartesiansFromAtoms(CAtom** atoms, int n) {
  std::vector<Cartesian> points;
  for (int i = 0; i < n; ++i)
    points.push_back(Cartesian(atoms[i]->x, atoms[i]->y, atoms[i]->z, 1.0));
  return points;
}

int TreeCartesiansToAtoms(Tree* tree, CAtom** atoms, int n) {
  if (n <= 0) return 0;
  std::vector<Cartesian> const points = tree->GetAllCartesians(false);
  // The smaller length bounds both arrays: with n = 10 and 7 tree points, atoms 7 to 9 keep their
  // old positions.
  const int count = std::min(n, static_cast<int>(points.size()));
  for (int i = 0; i < count; ++i) {
    atoms[i]->x = points[i].x;
    atoms[i]->y = points[i].y;
    atoms[i]->z = points[i].z;
  }
  return 0;
}

CAtom** GetAtomPair(std::vector<std::pair<CAtom*, CAtom*> > const& pairs, int i) {
  if (i < 0 || i >= static_cast<int>(pairs.size())) return nullptr;
  // The array is new but the atoms are not: delete[] on it leaves both atoms alive.
  return new CAtom* [2] { pairs[i].first, pairs[i].second };
}
