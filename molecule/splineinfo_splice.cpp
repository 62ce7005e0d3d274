// Splicing replacement stretches into curves, hard or with a smooth blend at both ends.

#include <algorithm>
#include <cmath>

#include "molecule/splineinfo.h"

void Replace(std::vector<Cartesian>& curve, std::vector<Cartesian> const& piece, int from, int to) {
  int const n = int(curve.size());
  to = std::min(to, n);
  from = std::max(from, 0);
  if (from >= to) return;
  int const keep = std::min(to - from, int(piece.size()));
  // Overwritten in place; only a shorter piece moves the tail.
  std::copy(piece.begin(), piece.begin() + keep, curve.begin() + from);
  // With from 2, to 6 and a piece of 3, entries 2 to 4 are overwritten and entry 5 is erased, so
  // the curve becomes one shorter.
  curve.erase(curve.begin() + from + keep, curve.begin() + to);
}

void ReplaceSmoothly(std::vector<Cartesian>& curve, std::vector<Cartesian> const& piece, int from,
                     int to) {
  from = std::max(from, 0);
  if (to - from <= 20) return;
  int const end = std::min({to, int(curve.size()), from + int(piece.size())});
  auto blend = [&](int i, double w) {
    curve[i] = (1.0 - w) * curve[i] + w * piece[size_t(i - from)];
  };
  int i = from;
  // The piece's weight rises from 0 at from through 0.71 at from + 5 to 1 at from + 10, so the
  // curve has no jump where the piece begins.
  for (; i < from + 11 && i < end; ++i) blend(i, std::sin((i - from) / 10.0 * M_PI / 2.0));
  for (; i < to - 11 && i < end; ++i) curve[i] = piece[size_t(i - from)];
  // r is counted from to, not from end, so the weight falls to 0 exactly at to - 1.
  for (int r = to - i - 1; i < end; ++i, --r) blend(i, std::sin(r / 10.0 * M_PI / 2.0));
}

Cartesian AtToCart(CAtom* atom) { return Cartesian(atom->x, atom->y, atom->z, 1.0); }

int IsInBetaIndex(int const&, std::vector<std::vector<int>> const&) { return 1; }
