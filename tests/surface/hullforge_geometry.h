#ifndef QEL_TESTS_SURFACE_HULLFORGE_GEOMETRY_H
#define QEL_TESTS_SURFACE_HULLFORGE_GEOMETRY_H

#include <gtest/gtest.h>

#include "surface/CXXCoord.h"
#include "surface/CXXSurface.h"

namespace hullforgetest {

// x, y and z of a coordinate within tol of the expected values.
inline void ExpectCoord(const CXXCoord& c, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(c.x(), x, tol);
  EXPECT_NEAR(c.y(), y, tol);
  EXPECT_NEAR(c.z(), z, tol);
}

// A vertex's vector property, all four components.
inline CXXCoord ReadCoord(const CXXSurface& s, const char* name, int v) {
  double out[4] = {};
  EXPECT_EQ(s.getCoord(name, v, out), 0);
  return CXXCoord(out[0], out[1], out[2], out[3]);
}

}  // namespace hullforgetest

#endif
