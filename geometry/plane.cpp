/*
 * Builds planes from coefficients, a normal or three points, and answers geometric questions about
 * them. The three-point constructors and CalculateFromVertices share one cross-product helper. The
 * methods use the coefficients at their current scale, so calling Normalize first affects the
 * parallel test and the projection matrix, though the plane stays the same.
 */
#include "geometry/plane.h"

#include <cmath>
#include <ostream>

#include "geometry/matrix.h"
#include "geometry/streamnum.h"

namespace {

// Coefficients of the plane through three points; (A, B, C) = (p2 - p1) x (p3 - p1).
void PlaneThrough(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                  double y3, double z3, double& A, double& B, double& C, double& D) {
  A = y1 * (z2 - z3) + y2 * (z3 - z1) + y3 * (z1 - z2);
  B = z1 * (x2 - x3) + z2 * (x3 - x1) + z3 * (x1 - x2);
  C = x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2);
  // Minus the determinant of the three points, which equals -(A, B, C) . p1. The points (0, 0, 1),
  // (1, 0, 1), (0, 1, 1) give (0, 0, 1, -1), the plane z = 1.
  D = -(x1 * (y2 * z3 - y3 * z2) + x2 * (y3 * z1 - y1 * z3) + x3 * (y1 * z2 - y2 * z1));
}

}  // namespace

Plane::Plane() : A(0.0), B(0.0), C(0.0), D(0.0) {}

Plane::Plane(double a, double b, double c, double d) : A(a), B(b), C(c), D(d) {}

Plane::Plane(Cartesian const& n) : A(n.x), B(n.y), C(n.z), D(0.0) {}

Plane::Plane(Cartesian const& p1, Cartesian const& p2, Cartesian const& p3) {
  PlaneThrough(p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z, A, B, C, D);
}

Plane::Plane(double* p1, double* p2, double* p3) { CalculateFromVertices(p1, p2, p3); }

void Plane::SetABCD(double a, double b, double c, double d) {
  A = a;
  B = b;
  C = c;
  D = d;
}

void Plane::CalculateFromVertices(double* p1, double* p2, double* p3) {
  PlaneThrough(p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0], p3[1], p3[2], A, B, C, D);
}

Cartesian Plane::get_normal() const { return Cartesian(A, B, C, 1.0); }

void Plane::Normalize() {
  Cartesian n = get_normal();
  // Taken before n.normalize(), because D must shrink by the same factor: (0, 0, 2, -4) becomes
  // (0, 0, 1, -2).
  double len = n.length();
  n.normalize();
  A = n.x;
  B = n.y;
  C = n.z;
  D = D / len;
}

Cartesian Plane::line_plane_intersection(Cartesian const& p1, Cartesian const& p2) const {
  double dx = p2.x - p1.x;
  double dy = p2.y - p1.y;
  double dz = p2.z - p1.z;
  double h = A * dx + B * dy + C * dz;
  if (std::fabs(h) < 1e-8) return Cartesian(1e7, 1e7, 1e7, 1e7);
  // t may lie outside 0 to 1. For z = 1, p1 = (0, 0, 0) and p2 = (0, 0, 2), h is 2 and t is 0.5.
  double t = -(A * p1.x + B * p1.y + C * p1.z + D) / h;
  return Cartesian(p1.x + t * dx, p1.y + t * dy, p1.z + t * dz, 1.0);
}

// D plays no part, and the block scales with the squared normal: (0, 0, 2) puts 4, 4, 0 on its
// diagonal.
matrix Plane::GetProjectionMatrix() const {
  matrix m(4, 4);
  m(0, 0) = B * B + C * C;
  m(0, 1) = -A * B;
  m(0, 2) = -A * C;
  m(1, 0) = -A * B;
  m(1, 1) = A * A + C * C;
  m(1, 2) = -B * C;
  m(2, 0) = -A * C;
  m(2, 1) = -B * C;
  m(2, 2) = A * A + B * B;
  m(3, 3) = 1.0;
  return m;
}

std::vector<Cartesian> Plane::find_points_on_plane() const {
  Cartesian n = get_normal();
  Cartesian p0 = line_plane_intersection(Cartesian(0.0, 0.0, 0.0, 1.0), n);
  Cartesian m = n;
  m.normalize();

  // The coordinate axis most nearly in the plane; ties keep the earlier axis.
  Cartesian e(1.0, 0.0, 0.0, 1.0);
  double best = std::fabs(m.x);
  if (std::fabs(m.y) < best) {
    best = std::fabs(m.y);
    e = Cartesian(0.0, 1.0, 0.0, 1.0);
  }
  if (std::fabs(m.z) < best) e = Cartesian(0.0, 0.0, 1.0, 1.0);

  // Crossing with the least aligned axis keeps t and u well away from zero length. For z = 1, t is
  // (0, 1, 0) and u is (-1, 0, 0).
  Cartesian t = Cartesian::CrossProduct(m, e);
  Cartesian u = Cartesian::CrossProduct(m, t);
  std::vector<Cartesian> points;
  points.push_back(Cartesian(p0.x, p0.y, p0.z, 1.0));
  points.push_back(Cartesian(p0.x + t.x, p0.y + t.y, p0.z + t.z, 1.0));
  points.push_back(Cartesian(p0.x + u.x, p0.y + u.y, p0.z + u.z, 1.0));
  return points;
}

std::ostream& operator<<(std::ostream& os, Plane p) {
  const double v[4] = {p.get_A(), p.get_B(), p.get_C(), p.get_D()};
  WriteDoublesC(os, v, 4);
  return os;
}
