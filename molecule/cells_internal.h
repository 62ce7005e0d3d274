#ifndef QEL_MOLECULE_CELLS_INTERNAL_H
#define QEL_MOLECULE_CELLS_INTERNAL_H

// Shared by the bond finder's pair search and the coordinate reading's pile check.

namespace cells_detail {

// An atom's cubic cell. Sorted, the cells of one row along z stand together, each cell's atoms
// in atom order, so that a lower_bound finds a cell (or a row's first cell) and only occupied
// cells are kept.
struct Cell {
  long long x, y, z;
  int atom;
  bool operator<(Cell const& o) const {
    if (x != o.x) return x < o.x;
    if (y != o.y) return y < o.y;
    if (z != o.z) return z < o.z;
    return atom < o.atom;
  }
};

}  // namespace cells_detail

#endif
