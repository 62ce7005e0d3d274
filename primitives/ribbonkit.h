#ifndef QEL_PRIMITIVES_RIBBONKIT_H
#define QEL_PRIMITIVES_RIBBONKIT_H

// What the ribbon pieces and the ribbon POV-Ray meshes share (inside glyphcore).

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/cartesian.h"

namespace qelribbon {

constexpr double kTwoPi = 6.283185307179586;
// Below this length Cartesian::normalize leaves a vector alone.
constexpr double kShortest = 1e-12;

// v rescaled to `length` (a negative length reverses it); a zero vector stays zero.
inline Cartesian Scaled(Cartesian v, double length) {
  v.normalize(length);
  return v;
}

inline Cartesian Unit(Cartesian const& v) { return Scaled(v, 1.0); }

// The radians of a whole-degree angle.
inline double Radians(int degrees) { return degrees / 360.0 * kTwoPi; }

// The outward gradient u cos a / |u|^2 + v sin a / |v|^2 of the ellipse with semi-axes u and v;
// zero where either axis has no length.
inline Cartesian EllipseNormal(Cartesian const& u, Cartesian const& v, double a) {
  double uu = Cartesian::DotProduct(u, u);
  double vv = Cartesian::DotProduct(v, v);
  if (!(std::sqrt(uu) >= kShortest && std::sqrt(vv) >= kShortest)) return Cartesian();
  return u * (std::cos(a) / uu) + v * (std::sin(a) / vv);
}

// Whether the guide bends towards +B at its middle point: the second difference there against
// B. False where it is straight, and for fewer than three points, which have no middle.
inline bool BendsTowardsB(std::vector<Cartesian> const& points, std::vector<Cartesian> const& B,
                          std::size_t n) {
  if (n < 3 || points.size() < n || B.size() < n) return false;
  std::size_t m = n / 2;
  Cartesian d = Unit(points[m + 1] + points[m - 1] - 2.0 * points[m]);
  return Cartesian::DotProduct(d, Unit(B[m])) > 0.0;
}

// The entries of three lists walked in step.
inline std::size_t Walked(std::vector<Cartesian> const& points, std::vector<Cartesian> const& A,
                          std::vector<Cartesian> const& B) {
  return std::min({points.size(), A.size(), B.size()});
}

}  // namespace qelribbon

#endif
