/*
 * Holds the array access, signed angle about an axis and stream output of the four-component
 * coordinate.
 */
#include "surface/CXXCoord.h"

#include <ostream>

const double CXXCoord::RADTODEG = 57.29577951308232;
const double CXXCoord::DEGTORAD = 0.017453292519943295;

int CXXCoord::setXyz(const double* v) {
  xyzr[0] = v[0];
  xyzr[1] = v[1];
  xyzr[2] = v[2];
  xyzr[3] = 0.0;
  return 0;
}

int CXXCoord::setXyzr(const double* v) {
  for (int i = 0; i < 4; ++i) xyzr[i] = v[i];
  return 0;
}

int CXXCoord::getXyzr(double* v) const {
  for (int i = 0; i < 4; ++i) v[i] = xyzr[i];
  return 0;
}

double CXXCoord::angleBetween(const CXXCoord& a, const CXXCoord& b) const {
  CXXCoord const c = a ^ b;
  // The cross product's length is never negative, so atan2 yields 0 to pi and the axis decides the
  // sign: y turned into x about z gives -pi/2, returned as 3pi/2.
  double angle = std::atan2(c.get3DLength(), a * b);
  if (c * (*this) < 0.0) angle = -angle;
  while (angle < 0.0) angle += 6.283185307179586;
  return angle;
}

int CXXCoord::isZero() const {
  return (xyzr[0] == 0.0 && xyzr[1] == 0.0 && xyzr[2] == 0.0) ? 1 : 0;
}

std::ostream& operator<<(std::ostream& s, const CXXCoord& c) {
  s << "[ ";
  for (int i = 0; i < 4; ++i) s << c[i] << " ";
  s << "]";
  return s;
}
