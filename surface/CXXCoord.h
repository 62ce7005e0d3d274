#ifndef QEL_SURFACE_CXXCOORD_H
#define QEL_SURFACE_CXXCOORD_H

#include <cmath>
#include <iosfwd>

#include "qel_export.h"

// Point, vector or colour of the surface code: x, y, z and a fourth component r (0 unless set).
// Sums, differences and scaling carry r; the dot product includes it, the cross product sets it
// to 0, and lengths ignore it.
class QEL_EXPORT CXXCoord {
 public:
  static const double RADTODEG;
  static const double DEGTORAD;

  CXXCoord() : xyzr{0.0, 0.0, 0.0, 0.0} {}
  CXXCoord(double x, double y, double z, double r = 0.0) : xyzr{x, y, z, r} {}

  double x() const { return xyzr[0]; }
  double y() const { return xyzr[1]; }
  double z() const { return xyzr[2]; }
  double r() const { return xyzr[3]; }
  void setX(double v) { xyzr[0] = v; }
  void setY(double v) { xyzr[1] = v; }
  void setZ(double v) { xyzr[2] = v; }
  void setR(double v) { xyzr[3] = v; }
  // Component i: 0 x, 1 y, 2 z, 3 r.
  double& operator[](int i) { return xyzr[i]; }
  double operator[](int i) const { return xyzr[i]; }

  CXXCoord operator+(const CXXCoord& o) const {
    return CXXCoord(xyzr[0] + o.xyzr[0], xyzr[1] + o.xyzr[1], xyzr[2] + o.xyzr[2],
                    xyzr[3] + o.xyzr[3]);
  }
  CXXCoord operator-(const CXXCoord& o) const {
    return CXXCoord(xyzr[0] - o.xyzr[0], xyzr[1] - o.xyzr[1], xyzr[2] - o.xyzr[2],
                    xyzr[3] - o.xyzr[3]);
  }
  CXXCoord operator*(double f) const { return scalarMultiply(f); }
  CXXCoord operator/(double d) const { return scalarMultiply(1.0 / d); }
  // Dot product over all four components.
  double operator*(const CXXCoord& o) const {
    return xyzr[0] * o.xyzr[0] + xyzr[1] * o.xyzr[1] + xyzr[2] * o.xyzr[2] + xyzr[3] * o.xyzr[3];
  }
  // Cross product of the x, y, z parts; r of the result is 0.
  CXXCoord operator^(const CXXCoord& b) const {
    return CXXCoord(xyzr[1] * b.xyzr[2] - xyzr[2] * b.xyzr[1],
                    xyzr[2] * b.xyzr[0] - xyzr[0] * b.xyzr[2],
                    xyzr[0] * b.xyzr[1] - xyzr[1] * b.xyzr[0], 0.0);
  }

  // x, y, z from three values, r = 0. Returns 0.
  int setXyz(const double* v);
  // All four components from four values. Returns 0.
  int setXyzr(const double* v);
  // Writes x, y, z, r into four values. Returns 0.
  int getXyzr(double* v) const;

  CXXCoord scalarMultiply(double f) const {
    return CXXCoord(xyzr[0] * f, xyzr[1] * f, xyzr[2] * f, xyzr[3] * f);
  }
  double get3DLengthSq() const {
    return xyzr[0] * xyzr[0] + xyzr[1] * xyzr[1] + xyzr[2] * xyzr[2];
  }
  double get3DLength() const { return std::sqrt(get3DLengthSq()); }
  // Scales x, y, z to unit length; r stays. A vector with x, y and z all 0 has no direction
  // and is left as it is rather than filled with NaN. Inline: the patch builders call it in
  // their inner loops.
  void normalise() {
    if (xyzr[0] == 0.0 && xyzr[1] == 0.0 && xyzr[2] == 0.0) return;
    double const f = 1.0 / get3DLength();
    xyzr[0] *= f;
    xyzr[1] *= f;
    xyzr[2] *= f;
  }
  // Angle in [0, 2pi) turning a into b about this coordinate as axis, anticlockwise seen with
  // the axis towards the viewer. The cosine term is the four-component dot product.
  double angleBetween(const CXXCoord& a, const CXXCoord& b) const;
  // 1 when x, y and z are all 0 (r does not count), else 0.
  int isZero() const;

 private:
  double xyzr[4];
};

inline CXXCoord operator*(double f, const CXXCoord& c) { return c.scalarMultiply(f); }

// "[ x y z r ]" in the stream's current number format, no line end.
QEL_EXPORT std::ostream& operator<<(std::ostream& s, const CXXCoord& c);

#endif
