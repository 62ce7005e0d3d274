#include "surface/surface_contacts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <mmdb2/mmdb_manager.h>

namespace hullforge {

namespace {

// At least as many pairs (a, b) within reach of each other as the contact search reports, from
// the atoms of b binned in cells no smaller than the reach; 0 when there are none, -1 when a
// coordinate is not finite.
long ContactBound(CAtom* const* a, int n, CAtom* const* b, int m, double reach) {
  if (!(reach >= 0.0) || !std::isfinite(reach)) return -1;
  // Slack well beyond any rounding of the search's own distance test.
  double const limit = reach * (1.0 + 1e-6) + 1e-6;
  AtomBins bins;
  if (!bins.bin(b, m, limit)) return -1;
  double const limitSq = limit * limit;
  long count = 0;
  for (int i = 0; i < n; ++i) {
    double const p[3] = {a[i]->x, a[i]->y, a[i]->z};
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return -1;
    int from[3], to[3];
    for (int k = 0; k < 3; ++k) {
      from[k] = bins.cellIndex(p[k] - limit, k);
      to[k] = bins.cellIndex(p[k] + limit, k);
    }
    for (int cx = from[0]; cx <= to[0]; ++cx) {
      for (int cy = from[1]; cy <= to[1]; ++cy) {
        int const row = bins.flat(cx, cy, 0);
        for (int s = bins.start[row + from[2]]; s < bins.start[row + to[2] + 1]; ++s) {
          const AtomBins::Member& q = bins.members[s];
          double const dx = q.x - p[0], dy = q.y - p[1], dz = q.z - p[2];
          if (dx * dx + dy * dy + dz * dz <= limitSq) ++count;
        }
      }
    }
  }
  return count;
}

}  // namespace

bool AtomBins::bin(CAtom* const* atoms, int n, double size) {
  std::vector<Member> points(n > 0 ? n : 0);
  for (int a = 0; a < n; ++a) points[a] = {atoms[a]->x, atoms[a]->y, atoms[a]->z, a};
  return CellBins::bin(std::move(points), size);
}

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
