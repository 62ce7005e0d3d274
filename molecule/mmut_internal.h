#ifndef QEL_MOLECULE_MMUT_INTERNAL_H
#define QEL_MOLECULE_MMUT_INTERNAL_H

// Selection walking shared by the coordinate manager's queries and reports (not exported).

#include <vector>

#include "molecule/mmdb_compat.h"

namespace mmut_detail {

// The atoms of a selection, in the selection manager's order; the index belongs to the manager.
struct SelectedAtoms {
  PPCAtom atoms = nullptr;
  int n = 0;
};

SelectedAtoms Selected(CMMDBManager& mgr, int selHnd);

// Positions of the atoms that start a residue: the first atom and every atom whose residue object
// differs from the previous atom's (so insertion codes and chain changes start residues too).
std::vector<int> ResidueStarts(SelectedAtoms const& sel);

// Position of the atom's element in the library's element table, -1 when the library does not know it.
int ElementIndex(CAtom* atom);

// The atom's atomic weight, 0 for an unknown element.
double AtomWeight(CAtom* atom);

}  // namespace mmut_detail

#endif
