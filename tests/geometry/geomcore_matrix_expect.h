#ifndef QEL_TESTS_GEOMCORE_MATRIX_EXPECT_H
#define QEL_TESTS_GEOMCORE_MATRIX_EXPECT_H

// A matrix from a row-major list, and an element-wise comparison against one.

#include <gtest/gtest.h>

#include <vector>

#include "geometry/matrix.h"

namespace geomtest {

inline matrix M(unsigned r, unsigned c, std::vector<double> v) { return matrix(r, c, v); }

// m is r x c and element (i, j) lies within tol of v[i * c + j].
inline void ExpectNear(const matrix& m, unsigned r, unsigned c, const std::vector<double>& v,
                       double tol = 1e-14) {
  ASSERT_EQ(m.get_rows(), r);
  ASSERT_EQ(m.get_columns(), c);
  for (unsigned i = 0; i < r; ++i)
    for (unsigned j = 0; j < c; ++j)
      EXPECT_NEAR(m(i, j), v[i * c + j], tol) << "(" << i << "," << j << ")";
}

}  // namespace geomtest

#endif
