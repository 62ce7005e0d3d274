#ifndef QEL_SURFACE_SURFACE_CONTACTS_H
#define QEL_SURFACE_SURFACE_CONTACTS_H

#include <vector>

#include "surface/mmdb_names.h"

namespace hullforge {

// Atoms binned in cubic cells, their positions side by side in cell order, for searches that
// look at the cells about a point.
struct AtomBins {
  struct Member {
    double x, y, z;
    int atom;  // position in the binned array
  };
  // Bins the atoms in cells of the given size, coarser when the atoms are spread so thin that
  // cells would outnumber them. False, binning nothing, when there are no atoms or a coordinate
  // is not finite.
  bool bin(CAtom* const* atoms, int n, double size);
  // Cell on axis k of a coordinate, clamped to the bins.
  int cellIndex(double x, int k) const;
  int flat(int i, int j, int k) const { return (i * dims[1] + j) * dims[2] + k; }

  double cell = 0.0;
  double origin[3] = {0.0, 0.0, 0.0};
  int dims[3] = {0, 0, 0};
  std::vector<int> start;  // cell c's members are start[c] .. start[c + 1] - 1
  std::vector<Member> members;
};

// The coordinate library's contact search of the atoms of a against those of b, from 0 to
// reach: for each atom of a, the positions in b of its contacts, in the order the search reports
// them. found is the number of contacts reported.
std::vector<std::vector<int>> neighbourLists(CMMDBManager* manager, CAtom** a, int n,
                                             CAtom** b, int m, double reach, int& found);

}  // namespace hullforge

#endif
