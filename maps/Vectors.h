#ifndef QEL_MAPS_VECTORS_H
#define QEL_MAPS_VECTORS_H

// The small value types of the contouring engine.

#include <cstdint>

#include "qel_export.h"

// A point or vector of three floats.
struct POINT3DXYZ {
  float x;
  float y;
  float z;
};

QEL_EXPORT POINT3DXYZ operator+(POINT3DXYZ const& a, POINT3DXYZ const& b);
QEL_EXPORT POINT3DXYZ operator-(POINT3DXYZ const& a, POINT3DXYZ const& b);
QEL_EXPORT POINT3DXYZ operator*(POINT3DXYZ const& a, float s);
QEL_EXPORT POINT3DXYZ operator*(float s, POINT3DXYZ const& a);
QEL_EXPORT POINT3DXYZ operator/(POINT3DXYZ const& a, float s);
QEL_EXPORT POINT3DXYZ& operator*=(POINT3DXYZ& a, float s);
QEL_EXPORT POINT3DXYZ& operator/=(POINT3DXYZ& a, float s);
QEL_EXPORT POINT3DXYZ& operator+=(POINT3DXYZ& a, POINT3DXYZ const& b);
QEL_EXPORT POINT3DXYZ& operator-=(POINT3DXYZ& a, POINT3DXYZ const& b);

// The crossing point on one grid edge; vertexIndex is set only when vertices are numbered.
struct POINT3DID {
  std::uint32_t vertexIndex;
  float x;
  float y;
  float z;
};

#endif
