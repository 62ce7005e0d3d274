#include "surface/surface_contacts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <mmdb2/mmdb_manager.h>

namespace hullforge {

namespace {

// At least as many pairs (a, b) within reach of each other as the contact search reports, from
// the atoms of b binned in cells no smaller than the reach; 0 when there are none, -1 when a
// coordinate is not finite.
long ContactBound(mmdb::PPAtom a, int n, mmdb::PPAtom b, int m, double reach) {
  if (!(reach >= 0.0) || !std::isfinite(reach)) return -1;
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int j = 0; j < m; ++j) {
    double const x[3] = {b[j]->x, b[j]->y, b[j]->z};
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(x[k])) return -1;
      lo[k] = std::min(lo[k], x[k]);
      hi[k] = std::max(hi[k], x[k]);
    }
  }
  // Slack well beyond any rounding of the search's own distance test.
  double const limit = reach * (1.0 + 1e-6) + 1e-6;
  double cell = limit;
  auto cells = [&](double size) {
    double c = 1.0;
    for (int k = 0; k < 3; ++k) c *= std::floor((hi[k] - lo[k]) / size) + 1.0;
    return c;
  };
  while (cells(cell) > 8.0 * m + 64.0) cell *= 2.0;
  int dims[3];
  for (int k = 0; k < 3; ++k) dims[k] = static_cast<int>(std::floor((hi[k] - lo[k]) / cell)) + 1;
  auto index = [&](double x, int k) {
    return std::max(0, std::min(dims[k] - 1, static_cast<int>(std::floor((x - lo[k]) / cell))));
  };
  std::vector<int> start(static_cast<size_t>(dims[0]) * dims[1] * dims[2] + 1, 0);
  std::vector<int> cellOf(m);
  for (int j = 0; j < m; ++j) {
    cellOf[j] = (index(b[j]->x, 0) * dims[1] + index(b[j]->y, 1)) * dims[2] + index(b[j]->z, 2);
    ++start[cellOf[j] + 1];
  }
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<double> xyz(3 * static_cast<size_t>(m));
  std::vector<int> fill(start.begin(), start.end() - 1);
  for (int j = 0; j < m; ++j) {
    int const at = fill[cellOf[j]]++;
    xyz[3 * at] = b[j]->x;
    xyz[3 * at + 1] = b[j]->y;
    xyz[3 * at + 2] = b[j]->z;
  }
  double const limitSq = limit * limit;
  long count = 0;
  for (int i = 0; i < n; ++i) {
    double const p[3] = {a[i]->x, a[i]->y, a[i]->z};
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return -1;
    int from[3], to[3];
    for (int k = 0; k < 3; ++k) {
      from[k] = index(p[k] - limit, k);
      to[k] = index(p[k] + limit, k);
    }
    for (int cx = from[0]; cx <= to[0]; ++cx) {
      for (int cy = from[1]; cy <= to[1]; ++cy) {
        int const row = (cx * dims[1] + cy) * dims[2];
        for (int s = start[row + from[2]]; s < start[row + to[2] + 1]; ++s) {
          double const dx = xyz[3 * s] - p[0], dy = xyz[3 * s + 1] - p[1],
                       dz = xyz[3 * s + 2] - p[2];
          if (dx * dx + dy * dy + dz * dz <= limitSq) ++count;
        }
      }
    }
  }
  return count;
}

}  // namespace

std::vector<std::vector<int>> neighbourLists(CMMDBManager* manager, CAtom** a, int n,
                                             CAtom** b, int m, double reach, int& found) {
  std::vector<std::vector<int>> lists(n);
  found = 0;
  if (n <= 0 || m <= 0) return lists;
  mmdb::PContact contacts = nullptr;
  // Left to grow its own array, the search copies every contact found so far each time the
  // array fills; given room for all of them it copies none.
  long const bound = ContactBound(a, n, b, m, reach);
  if (bound > 0 && bound < std::numeric_limits<int>::max()) {
    int const room = static_cast<int>(bound);
    contacts = new mmdb::Contact[room];
    manager->SeekContacts(a, n, b, m, 0.0, reach, 0, contacts, found, room);
    if (found >= room) {
      // Full: perhaps cut short, so the search runs again with an array of its own.
      delete[] contacts;
      contacts = nullptr;
      found = 0;
    }
  }
  if (bound != 0 && !contacts) manager->SeekContacts(a, n, b, m, 0.0, reach, 0, contacts, found);
  // Each list made at its length at once.
  std::vector<int> counts(n, 0);
  for (int c = 0; c < found; ++c) ++counts[contacts[c].id1];
  for (int i = 0; i < n; ++i) lists[i].reserve(counts[i]);
  for (int c = 0; c < found; ++c) lists[contacts[c].id1].push_back(contacts[c].id2);
  delete[] contacts;
  return lists;
}

}  // namespace hullforge
