#ifndef QEL_GEOMETRY_PLANE_H
#define QEL_GEOMETRY_PLANE_H

#include <iosfwd>
#include <vector>

#include "geometry/cartesian.h"
#include "qel_export.h"

class matrix;

// The plane A*x + B*y + C*z + D = 0. (A, B, C) is its normal, kept at the length it was given
// unless Normalize is called; the normal points to the side where A*x + B*y + C*z + D > 0.
class QEL_EXPORT Plane {
 public:
  // The zero plane (0, 0, 0, 0); callers rely on a default plane holding defined values.
  Plane();
  Plane(double a, double b, double c, double d);
  // Through the origin with normal (n.x, n.y, n.z).
  Plane(Cartesian const& n);
  // Through three points, normal (p2 - p1) x (p3 - p1); fourth values are ignored.
  Plane(Cartesian const& p1, Cartesian const& p2, Cartesian const& p3);
  // The same from three arrays of three doubles (x, y, z).
  Plane(double* p1, double* p2, double* p3);

  void SetABCD(double a, double b, double c, double d);
  void CalculateFromVertices(double* p1, double* p2, double* p3);

  double get_A() const { return A; }
  double get_B() const { return B; }
  double get_C() const { return C; }
  double get_D() const { return D; }
  void set_A(double v) { A = v; }
  void set_B(double v) { B = v; }
  void set_C(double v) { C = v; }
  void set_D(double v) { D = v; }

  // (A, B, C) with a = 1, not normalised.
  Cartesian get_normal() const;
  // Scales the plane so that (A, B, C) has length 1.
  void Normalize();
  // Where the infinite line through p1 and p2 meets the plane; (1e7, 1e7, 1e7, 1e7) when the
  // line is parallel to it (or p1 and p2 coincide) on the scale of the unnormalised normal.
  Cartesian line_plane_intersection(Cartesian const& p1, Cartesian const& p2) const;
  // 4 x 4: |n|^2 I - n n^T in the upper 3 x 3 block, 1 at (3, 3).
  matrix GetProjectionMatrix() const;
  // The foot of the perpendicular from the origin and two further points of the plane, running
  // counter-clockwise seen from the side the normal points to.
  std::vector<Cartesian> find_points_on_plane() const;

 private:
  double A;
  double B;
  double C;
  double D;
};

// Writes A, B, C, D separated by single blanks with the stream's current settings, no newline.
QEL_EXPORT std::ostream& operator<<(std::ostream& os, Plane p);

#endif
