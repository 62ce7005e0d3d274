#ifndef QEL_TESTS_GEOMCORE_EXPECT_H
#define QEL_TESTS_GEOMCORE_EXPECT_H

// Builders and comparisons shared by the geometry tests.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"

namespace geomtest {

const double kPi = 3.14159265358979323846;

// A matrix from its rows.
inline matrix Mat(std::initializer_list<std::initializer_list<double> > rows) {
  std::vector<double> values;
  unsigned int columns = 0;
  for (auto const& row : rows) {
    columns = static_cast<unsigned int>(row.size());
    values.insert(values.end(), row.begin(), row.end());
  }
  return matrix(static_cast<unsigned int>(rows.size()), columns, values);
}

// A matrix from a row-major list.
inline matrix M(unsigned r, unsigned c, std::vector<double> v) { return matrix(r, c, v); }

inline matrix Identity(unsigned int n) { return matrix(n, kdelta); }

inline std::string Show(matrix const& m) {
  std::ostringstream os;
  os << m;
  return os.str();
}

// Same shape and every element within tol.
inline ::testing::AssertionResult Near(matrix const& actual, matrix const& expected,
                                       double tol) {
  if (actual.get_rows() != expected.get_rows() ||
      actual.get_columns() != expected.get_columns()) {
    return ::testing::AssertionFailure()
           << "shape " << actual.get_rows() << "x" << actual.get_columns() << ", expected "
           << expected.get_rows() << "x" << expected.get_columns() << "\n"
           << Show(actual);
  }
  for (unsigned int i = 0; i < actual.get_rows(); ++i) {
    for (unsigned int j = 0; j < actual.get_columns(); ++j) {
      if (!(std::abs(actual(i, j) - expected(i, j)) <= tol)) {
        return ::testing::AssertionFailure() << "element (" << i << ", " << j << ")\n"
                                             << Show(actual) << "expected\n"
                                             << Show(expected);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Columns orthonormal: M^T M is the identity.
inline ::testing::AssertionResult Orthonormal(matrix const& M, double tol) {
  return Near(M.Transpose() * M, Identity(M.get_columns()), tol);
}

// m is r x c and element (i, j) lies within tol of v[i * c + j].
inline void ExpectNear(const matrix& m, unsigned r, unsigned c, const std::vector<double>& v,
                       double tol = 1e-14) {
  ASSERT_EQ(m.get_rows(), r);
  ASSERT_EQ(m.get_columns(), c);
  for (unsigned i = 0; i < r; ++i)
    for (unsigned j = 0; j < c; ++j)
      EXPECT_NEAR(m(i, j), v[i * c + j], tol) << "(" << i << "," << j << ")";
}

// m is r x c and element (i, j) equals v[i * c + j] up to the last few bits.
inline void ExpectMatrix(const matrix& m, unsigned r, unsigned c, const std::vector<double>& v) {
  ASSERT_EQ(m.get_rows(), r);
  ASSERT_EQ(m.get_columns(), c);
  for (unsigned i = 0; i < r; ++i)
    for (unsigned j = 0; j < c; ++j)
      EXPECT_DOUBLE_EQ(m(i, j), v[i * c + j]) << "(" << i << "," << j << ")";
}

// x, y and z of c within tol; a is not compared.
inline void ExpectVec(const Cartesian& c, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(c.x, x, tol);
  EXPECT_NEAR(c.y, y, tol);
  EXPECT_NEAR(c.z, z, tol);
}

}  // namespace geomtest

#endif
