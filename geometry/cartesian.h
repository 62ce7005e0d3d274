#ifndef QEL_GEOMETRY_CARTESIAN_H
#define QEL_GEOMETRY_CARTESIAN_H

// Points and vectors with a fourth, homogeneous value.

#include <iosfwd>
#include <vector>

#include "qel_export.h"

// A point or direction in 3-D space with a fourth value `a` (1 unless a constructor or setter
// gives another). Operations that build a new value set `a` of the result to 1; `+=`, `-=`,
// `Scale` and `normalize` keep it; `*=` and `/=` set it to 1.
class QEL_EXPORT Cartesian {
 public:
  double x;
  double y;
  double z;
  double a;

  Cartesian();
  Cartesian(double x, double y, double z, double a);
  // x, y, z from the first three elements; a = 1 (a fourth element is not read).
  Cartesian(double const* xyz);
  // x, y, z from elements 0..2; a from element 3 when present, else 1.
  Cartesian(std::vector<double> const& v);

  double get_x() const { return x; }
  double get_y() const { return y; }
  double get_z() const { return z; }

  // A new double[4] {x, y, z, a}; the caller frees it with delete[].
  double* to_dp() const;
  double* getxyza() const;
  std::vector<double> getxyza_vec() const;
  void setxyza(double const* xyza);
  void setxyza_vec(std::vector<double> const& v);

  Cartesian operator+(Cartesian const& o) const;
  Cartesian operator-(Cartesian const& o) const;
  Cartesian operator-() const;
  Cartesian& operator+=(Cartesian const& o);
  Cartesian& operator-=(Cartesian const& o);
  Cartesian& operator*=(double s);
  Cartesian& operator/=(double s);
  void Scale(double sx, double sy, double sz);

  static double DotProduct(Cartesian const& u, Cartesian const& v);
  static Cartesian CrossProduct(Cartesian const& u, Cartesian const& v);
  double length() const;
  // Rescales x, y, z to length len; below 1e-12 writes a message to standard output instead.
  void normalize(double len = 1.0);
  static Cartesian MidPoint(Cartesian const& p, Cartesian const& q);
  static Cartesian MidPoint(std::vector<Cartesian> const& points);

  // fits.cpp: principal axes of a point set, a list of five values.
  static std::vector<Cartesian> PrincipalComponentAnalysis(std::vector<double> const& xs,
                                                           std::vector<double> const& ys,
                                                           std::vector<double> const& zs);
  static std::vector<Cartesian> PrincipalComponentAnalysis(std::vector<Cartesian> const& points);
  static std::vector<Cartesian> PrincipalComponentAnalysis(
      std::vector<Cartesian>::const_iterator first, std::vector<Cartesian>::const_iterator last);
};

QEL_EXPORT Cartesian operator*(double s, Cartesian const& p);
QEL_EXPORT Cartesian operator*(Cartesian const& p, double s);
QEL_EXPORT Cartesian operator/(Cartesian const& p, double s);
QEL_EXPORT double DotCart(Cartesian const& u, Cartesian const& v);
// The angle p-q-r at q, in radians, in [0, pi].
QEL_EXPORT double Angle(Cartesian const& p, Cartesian const& q, Cartesian const& r);

// Sets the stream to exactly fixed|right, precision 6 (and leaves it so), then writes the four
// values in fields of width 10 joined by single blanks; numbers in the C locale form.
QEL_EXPORT std::ostream& operator<<(std::ostream& os, Cartesian const& p);
// Reads x, y, z; a is not touched.
QEL_EXPORT std::istream& operator>>(std::istream& is, Cartesian& p);

#endif
