#ifndef QEL_SURFACE_SURFACE_CONTACTS_H
#define QEL_SURFACE_SURFACE_CONTACTS_H

#include <vector>

#include "geometry/cellbins.h"
#include "surface/mmdb_names.h"

namespace hullforge {

// Atoms binned in cubic cells (a member's index is its position in the binned array), for
// searches that look at the cells about a point.
struct AtomBins : CellBins {
  // Bins the atoms in cells of the given size, coarser when the atoms are spread so thin that
  // cells would outnumber them. False, binning nothing, when there are no atoms or a coordinate
  // is not finite.
  bool bin(CAtom* const* atoms, int n, double size);
};

// The coordinate library's contact search of the atoms of a against those of b, from 0 to
// reach: for each atom of a, the positions in b of its contacts, in the order the search reports
// them. found is the number of contacts reported.
std::vector<std::vector<int>> neighbourLists(CMMDBManager* manager, CAtom** a, int n,
                                             CAtom** b, int m, double reach, int& found);

}  // namespace hullforge

#endif
