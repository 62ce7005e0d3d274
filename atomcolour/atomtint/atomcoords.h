#ifndef QEL_ATOMCOLOUR_ATOMTINT_ATOMCOORDS_H
#define QEL_ATOMCOLOUR_ATOMTINT_ATOMCOORDS_H

// Atom positions between mmdb atoms, point lists and internal-coordinate trees.

#include <utility>
#include <vector>

#include "atomcolour/atomtint/mmdb_spellings.h"
#include "geometry/cartesian.h"
#include "geometry/tree.h"
#include "qel_export.h"

// (x, y, z, 1) of each of the n atoms, in array order; empty for n <= 0.
QEL_EXPORT std::vector<Cartesian> CartesiansFromAtoms(CAtom** atoms, int n);

// Writes the tree's regenerated positions, in the order of the atoms it was built from, into
// the x, y and z of the first n atoms (never more than the tree holds). Returns 0.
QEL_EXPORT int TreeCartesiansToAtoms(Tree* tree, CAtom** atoms, int n);

// A new array of the two atoms of pair i, freed by the caller with delete[]; null when i is not
// a pair of the list.
QEL_EXPORT CAtom** GetAtomPair(std::vector<std::pair<CAtom*, CAtom*> > const& pairs, int i);

#endif
