#ifndef QEL_TESTS_GEOMCORE_LINALG_HELPERS_H
#define QEL_TESTS_GEOMCORE_LINALG_HELPERS_H

// Small builders and comparisons for the decomposition, function and fit tests.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/matrix.h"

namespace linalgtest {

inline matrix Mat(std::initializer_list<std::initializer_list<double> > rows) {
  std::vector<double> values;
  unsigned int columns = 0;
  for (auto const& row : rows) {
    columns = static_cast<unsigned int>(row.size());
    values.insert(values.end(), row.begin(), row.end());
  }
  return matrix(static_cast<unsigned int>(rows.size()), columns, values);
}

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

}  // namespace linalgtest

#endif
