#ifndef QEL_GEOMETRY_QUAT_H
#define QEL_GEOMETRY_QUAT_H

#include <iosfwd>
#include <vector>

#include "geometry/cartesian.h"
#include "qel_export.h"

class matrix;

// A quaternion (w, x, y, z) holding a rotation: by angle t about the unit axis (ax, ay, az) it is
// (cos t/2, ax sin t/2, ay sin t/2, az sin t/2).
//
// The product p * q means "rotate by p first, then by q" (Hamilton's q p), so the matrix of
// p * q is the matrix of q times the matrix of p. Angles given to the constructors, seta, set and
// rotate_about_axes are in degrees; Exp, Log and Slerp work in radians. Only normalize changes
// the length; getMatrix and getInvMatrix normalise a copy.
class QEL_EXPORT Quat {
 public:
  // mode 0: Euler angles x, y, z in degrees (set); mode 1: angle degrees about the axis (x, y, z)
  // (seta); any other mode (-1 by habit): the identity.
  Quat(double x, double y, double z, int mode, double angle);
  Quat(Cartesian const& v, int mode, double angle);
  // The rotation turning the unit direction p onto +z and then the unit direction q, which
  // should be perpendicular to p, onto +y.
  Quat(Cartesian const& p, Cartesian const& q);
  // From a rotation in the layout of getMatrix; needs at least 4 x 4 (element (3, 3) enters the
  // trace). The result is not normalised.
  Quat(matrix const& m);
  Quat(Quat const& q);
  Quat& operator=(Quat const& q) {
    dval = q.dval;
    return *this;
  }
  ~Quat();

  std::vector<double> const& dvals() const { return dval; }
  // A new double[4] {w, x, y, z}; the caller frees it with delete[].
  double* Getdval() const;
  void Setdval(double const* wxyz);
  void Setdval(std::vector<double> const& wxyz);
  void reset();

  // The rotation by angle degrees about (x, y, z).
  void seta(double angle, double x, double y, double z);
  // Euler angles in degrees: a about x first, then b about y, then c about z.
  void set(double a, double b, double c);
  void normalize();
  // this = p * q; p and q may be this object.
  void multAndSet(Quat const& p, Quat const& q);
  // this = this * q: the current rotation first, then q.
  void postMult(Quat const& q);
  // Post-multiplies by angles[0] degrees about a1, angles[1] about a2, angles[2] about a3.
  void rotate_about_axes(Cartesian const& a1, Cartesian const& a2, Cartesian const& a3,
                         double* angles);

  // 4 x 4 rotation of column vectors, of a normalised copy.
  matrix getMatrix() const;
  // The inverse rotation: the transpose of getMatrix.
  matrix getInvMatrix() const;
  // (x, y, z) / sin(acos w), a = 1: the unit axis for a unit quaternion.
  Cartesian GetRotationAxis() const;

  double Norm() const;
  static double DotProduct(Quat const& p, Quat const& q);
  Quat Conjugate() const;
  Quat Inverse() const;
  Quat operator*(Quat const& q) const;
  Quat& operator*=(Quat const& q);
  Quat operator/(Quat const& q) const;
  Quat& operator/=(Quat const& q);
  Quat operator+(Quat const& q) const;
  Quat& operator+=(Quat const& q);
  Quat operator-(Quat const& q) const;
  Quat& operator-=(Quat const& q);
  Quat operator-() const;
  Quat& operator*=(double s);
  Quat& operator/=(double s);

  Quat Exp() const;
  Quat Log() const;
  Quat Power(double t) const;

  // Spherical interpolation from p (t = 0) to q (t = 1). The sign of q is kept, so for a
  // negative dot product the longer arc is taken.
  static Quat Slerp(Quat const& p, Quat const& q, double t);
  // Squad control point of key q between its neighbours a and b.
  static Quat getSi(Quat const& q, Quat const& a, Quat const& b);
  // n orientations per segment between successive keys, each segment from its t = 0; the last
  // key itself is not included.
  static std::vector<Quat> Squad(std::vector<Quat> const& keys, unsigned int n);
  static Quat OuterProduct(Quat const& p, Quat const& q);
  static double Distance(Quat const& p, Quat const& q);

 private:
  static Quat FromWxyz(double w, double x, double y, double z);

  std::vector<double> dval;  // w, x, y, z
};

QEL_EXPORT Quat operator*(double s, Quat const& q);
QEL_EXPORT Quat operator*(Quat const& q, double s);
QEL_EXPORT Quat operator/(Quat const& q, double s);
QEL_EXPORT Quat operator/(double s, Quat const& q);
// w, x, y, z separated by single blanks with the stream's current settings, no newline.
QEL_EXPORT std::ostream& operator<<(std::ostream& os, Quat q);

#endif
