#ifndef QEL_SURFACE_SURFACE_DELTA_H
#define QEL_SURFACE_SURFACE_DELTA_H

#include <cmath>

namespace hullforge {

// The angular resolution the triangulations actually use. Finer steps than 0.05 rad (about
// 30,000 facets on a whole sphere) cost memory without showing, and a step of 0 or below, or
// not a number, would never end the subdivision.
inline double usableDelta(double delta) {
  return (std::isfinite(delta) && delta >= 0.05) ? delta : 0.05;
}

}  // namespace hullforge

#endif
