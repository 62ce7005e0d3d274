/*
 * Sorts points into a flat grid of cubic cells with a counting sort. The bounds of the points fix
 * the origin and the number of cells per axis, then each point is counted into its cell, the
 * counts are summed into offsets, and the points are copied to those offsets. Lookups read start
 * and members, so they need a bin call that returned true.
 */
#include "geometry/cellbins.h"

#include <algorithm>
#include <climits>
#include <cmath>

bool CellBins::bin(std::vector<Member> points, double size) {
  start.clear();
  members.clear();
  if (points.empty() || points.size() > static_cast<std::size_t>(INT_MAX / 8)) return false;
  if (!(size > 0.0) || !std::isfinite(size)) return false;
  int const n = static_cast<int>(points.size());
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (Member const& p : points) {
    double const x[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(x[k])) return false;
      lo[k] = std::min(lo[k], x[k]);
      hi[k] = std::max(hi[k], x[k]);
    }
  }
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(hi[k] - lo[k])) return false;
  auto cells = [&](double s) {
    double c = 1.0;
    for (int k = 0; k < 3; ++k) c *= std::floor((hi[k] - lo[k]) / s) + 1.0;
    return c;
  };
  // The count stays in doubles because a wide spread over a small size can exceed an int. One
  // point allows 72 cells, 100 points 864.
  cell = size;
  while (cells(cell) > 8.0 * n + 64.0) cell *= 2.0;
  for (int k = 0; k < 3; ++k) {
    origin[k] = lo[k];
    dims[k] = static_cast<int>(std::floor((hi[k] - lo[k]) / cell)) + 1;
  }
  start.assign(static_cast<size_t>(dims[0]) * dims[1] * dims[2] + 1, 0);
  std::vector<int> cellOf(n);
  for (int a = 0; a < n; ++a) {
    Member const& p = points[a];
    cellOf[a] = flat(cellIndex(p.x, 0), cellIndex(p.y, 1), cellIndex(p.z, 2));
    // Counting one slot ahead makes the running sum below leave each cell's first offset in
    // start[c]: counts 2, 0, 3 give 0, 2, 2, 5.
    ++start[cellOf[a] + 1];
  }
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  members.resize(n);
  std::vector<int> fill(start.begin(), start.end() - 1);
  for (int a = 0; a < n; ++a) members[fill[cellOf[a]]++] = points[a];
  return true;
}

int CellBins::cellIndex(double x, int k) const {
  // Clamped before the conversion: a coordinate far beyond the bins fits no int.
  double const f = std::floor((x - origin[k]) / cell);
  if (!(f > 0.0)) return 0;
  if (f >= dims[k] - 1) return dims[k] - 1;
  return static_cast<int>(f);
}
