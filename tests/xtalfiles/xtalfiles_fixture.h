#ifndef QEL_TESTS_XTALFILES_FIXTURE_H
#define QEL_TESTS_XTALFILES_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/harness/capture.h"
#include "xtalfiles/library_err.h"

namespace xtaltest {

// Files in a fresh directory, in the host's formats (neither format variable set), with the
// library's signal lines silenced; the code of the last signal still lands in zerv_errno.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("NATIVEMTZ");
    unsetenv("CONVERT_FROM");
    zerv_liberr_verbosity(0);
  }
  void TearDown() override {
    unsetenv("NATIVEMTZ");
    unsetenv("CONVERT_FROM");
    zerv_liberr_verbosity(1);
  }
  std::string Path(const char* name) const { return dir_.file(name); }
  qeltest::TempDir dir_;
};

}  // namespace xtaltest

#endif
