#ifndef QEL_SURFACE_SURFACE_CONTACTS_H
#define QEL_SURFACE_SURFACE_CONTACTS_H

#include <vector>

#include "surface/mmdb_names.h"

namespace hullforge {

// The coordinate library's contact search of the atoms of a against those of b, from 0 to
// reach: for each atom of a, the positions in b of its contacts, in the order the search reports
// them. found is the number of contacts reported.
std::vector<std::vector<int>> neighbourLists(CMMDBManager* manager, CAtom** a, int n,
                                             CAtom** b, int m, double reach, int& found);

}  // namespace hullforge

#endif
