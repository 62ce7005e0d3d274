#ifndef QEL_TESTS_SURFACE_HULLFORGE_ELECTROSTATICS_H
#define QEL_TESTS_SURFACE_HULLFORGE_ELECTROSTATICS_H

#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "surface/CXXException.h"
#include "tests/harness/capture.h"

namespace hullforgetest {

// What a CXXException thrown by f reports (its message and Report's newline), or "nothing
// thrown".
inline std::string Thrown(const std::function<void()>& f) {
  std::string text = "nothing thrown";
  qeltest::Capture([&] {
    try {
      f();
    } catch (CXXException& e) {
      text = qeltest::Capture([&] { e.Report(); }).out;
    }
  });
  return text;
}

// Runs the test in a fresh temporary working directory, for the dump files written there.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    saved_ = here;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(saved_.c_str()), 0); }
  std::string Dumped(const std::string& name) const { return qeltest::ReadFile(dir_.file(name)); }

 private:
  qeltest::TempDir dir_;
  std::string saved_;
};

}  // namespace hullforgetest

#endif
