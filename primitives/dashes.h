#ifndef QEL_PRIMITIVES_DASHES_H
#define QEL_PRIMITIVES_DASHES_H

// The dash patterns shared by the dashed shapes' drawing, pieces and writers (inside glyphcore).

#include <cmath>
#include <vector>

#include "geometry/cartesian.h"

namespace qeldash {

// More dashes than this on one shape are beyond any picture, and would only cost time and memory.
constexpr int kMaxDashes = 10001;

// The length over the dash length, truncated and made odd (at least 1), at most kMaxDashes. A
// quotient that is not a finite number (a vertex that is not finite, a dash length of 0) counts
// as one dash.
inline int DashCount(double length, double dash_length) {
  double const quotient = length / dash_length;
  if (!(quotient >= 0.0) || std::isinf(quotient)) return 1;
  if (quotient >= kMaxDashes) return kMaxDashes;
  int c = static_cast<int>(quotient);
  if (c % 2 == 0) ++c;
  return c;
}

// (1 - t) a + t b, coordinate by coordinate.
inline Cartesian Along(Cartesian const& a, Cartesian const& b, double t) {
  return Cartesian((1.0 - t) * a.x + t * b.x, (1.0 - t) * a.y + t * b.y,
                   (1.0 - t) * a.z + t * b.z, 1.0);
}

// Calls dash(start, end) for each dash from a to b in increasing t: a half dash at a, then the
// full dashes on [(i + 0.5) / c, (i + 1.5) / c] for odd i below c. The caller keeps
// dash_length above zero.
template <typename Dash>
void ForEachDash(Cartesian const& a, Cartesian const& b, double dash_length, Dash dash) {
  int c = DashCount((b - a).length(), dash_length);
  dash(Along(a, b, 0.0), Along(a, b, 0.5 / c));
  for (int i = 1; i < c; i += 2) dash(Along(a, b, (i + 0.5) / c), Along(a, b, (i + 1.5) / c));
}

// The dashed cylinders' intervals: the axis cut into c equal intervals (c as DashCount), interval
// i running from (1 - i/c) v1 + (i/c) v0 to the next such point, so interval 0 touches vertex 1.
// Calls interval(start, end) for each i of the parity (i % 2 == parity).
template <typename Interval>
void ForEachCylinderDash(std::vector<Cartesian> const& v, double dash_length, int parity,
                         Interval interval) {
  if (v.size() < 2) return;
  int c = DashCount((v[1] - v[0]).length(), dash_length);
  auto at = [&v](double t) { return (1.0 - t) * v[1] + t * v[0]; };
  for (int i = 0; i < c; ++i)
    if (i % 2 == parity) interval(at(static_cast<double>(i) / c), at(static_cast<double>(i + 1) / c));
}

}  // namespace qeldash

#endif
