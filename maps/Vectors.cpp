/*
 * Plain componentwise arithmetic on POINT3DXYZ: the binary operators return a new value and leave
 * both operands unchanged, while the compound ones write into the left operand and return a
 * reference to it, so they can be chained.
 */
#include "maps/Vectors.h"

POINT3DXYZ operator+(POINT3DXYZ const& a, POINT3DXYZ const& b) {
  return POINT3DXYZ{a.x + b.x, a.y + b.y, a.z + b.z};
}

POINT3DXYZ operator-(POINT3DXYZ const& a, POINT3DXYZ const& b) {
  return POINT3DXYZ{a.x - b.x, a.y - b.y, a.z - b.z};
}

POINT3DXYZ operator*(POINT3DXYZ const& a, float s) { return POINT3DXYZ{a.x * s, a.y * s, a.z * s}; }

POINT3DXYZ operator*(float s, POINT3DXYZ const& a) { return POINT3DXYZ{a.x * s, a.y * s, a.z * s}; }

// The divisor is not tested: zero gives infinities, or NaN for a zero component.
POINT3DXYZ operator/(POINT3DXYZ const& a, float s) { return POINT3DXYZ{a.x / s, a.y / s, a.z / s}; }

POINT3DXYZ& operator*=(POINT3DXYZ& a, float s) {
  a.x *= s;
  a.y *= s;
  a.z *= s;
  return a;
}

POINT3DXYZ& operator/=(POINT3DXYZ& a, float s) {
  a.x /= s;
  a.y /= s;
  a.z /= s;
  return a;
}

POINT3DXYZ& operator+=(POINT3DXYZ& a, POINT3DXYZ const& b) {
  a.x += b.x;
  a.y += b.y;
  a.z += b.z;
  return a;
}

POINT3DXYZ& operator-=(POINT3DXYZ& a, POINT3DXYZ const& b) {
  a.x -= b.x;
  a.y -= b.y;
  a.z -= b.z;
  return a;
}
