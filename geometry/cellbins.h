#ifndef QEL_GEOMETRY_CELLBINS_H
#define QEL_GEOMETRY_CELLBINS_H

// Points binned in cubic cells, for searches that look only at the cells about a point.

#include <cmath>
#include <vector>

#include "qel_export.h"

// The points' positions lie side by side in cell order (x slowest, z fastest), so that the
// cells of one row along z are one run of members.
struct QEL_EXPORT CellBins {
  struct Member {
    double x, y, z;
    int index;  // the point's position in the list that was binned
  };
  // Bins the points in cells of the given size, coarser (doubled until it fits) when the points
  // are spread so thin that cells would outnumber them; a cell keeps its points in list order.
  // False, binning nothing, when there are no points, a coordinate is not finite, the spread is
  // beyond a double or the size is not a positive finite number.
  bool bin(std::vector<Member> points, double size);
  // Cell on axis k of a coordinate, clamped to the bins (a NaN gives 0).
  int cellIndex(double x, int k) const;
  // The cells on axis k next to the coordinate's own and that cell itself, clamped to the bins:
  // false when none of them is a bin (the coordinate lies more than a cell beyond them, or is
  // not a number).
  bool around(double x, int k, int& from, int& to) const {
    double const f = std::floor((x - origin[k]) / cell);
    if (!(f >= -1.0 && f <= dims[k])) return false;
    int const c = static_cast<int>(f);
    from = c > 0 ? c - 1 : 0;
    to = c + 1 < dims[k] ? c + 1 : dims[k] - 1;
    return from <= to;
  }
  int flat(int i, int j, int k) const { return (i * dims[1] + j) * dims[2] + k; }

  double cell = 0.0;
  double origin[3] = {0.0, 0.0, 0.0};
  int dims[3] = {0, 0, 0};
  std::vector<int> start;  // cell c's members are start[c] .. start[c + 1] - 1
  std::vector<Member> members;
};

#endif
