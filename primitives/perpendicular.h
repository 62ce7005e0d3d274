#ifndef QEL_PRIMITIVES_PERPENDICULAR_H
#define QEL_PRIMITIVES_PERPENDICULAR_H

// The side vector the cylinders and arrow heads build their frames from (inside glyphcore).

#include "geometry/cartesian.h"

namespace qelframe {

// A vector perpendicular to d: d x z, else d x y, else d x x, each taken when the one before is
// shorter than 1e-9; zero for a zero d.
inline Cartesian Perpendicular(Cartesian const& d) {
  Cartesian a = Cartesian::CrossProduct(d, Cartesian(0, 0, 1, 1));
  if (a.length() < 1e-9) a = Cartesian::CrossProduct(d, Cartesian(0, 1, 0, 1));
  if (a.length() < 1e-9) a = Cartesian::CrossProduct(d, Cartesian(1, 0, 0, 1));
  return a;
}

}  // namespace qelframe

#endif
