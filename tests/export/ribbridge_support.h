#ifndef QEL_TESTS_EXPORT_RIBBRIDGE_SUPPORT_H
#define QEL_TESTS_EXPORT_RIBBRIDGE_SUPPORT_H

// Shared by the RIB export tests: the text a writer appends, read back by the RIB reader.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "geometry/cartesian.h"
#include "tests/export/ribbridge_ribreader.h"

namespace ribtest {

// What `write` appends to a fresh string stream.
inline std::string Text(std::function<void(std::ostream&)> const& write) {
  std::ostringstream os;
  write(os);
  return os.str();
}

// The text read back; the test fails when the reader refuses it.
inline RibFile Read(std::string const& text) {
  RibFile file = ReadRib(text);
  EXPECT_TRUE(file.ok()) << file.error << "\n" << text;
  return file;
}

inline Cartesian P(double x, double y, double z) { return Cartesian(x, y, z, 1.0); }

}  // namespace ribtest

#endif
