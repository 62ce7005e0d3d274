#ifndef QEL_TESTS_SURFACE_HULLFORGE_ELECTROSTATICS_H
#define QEL_TESTS_SURFACE_HULLFORGE_ELECTROSTATICS_H

#include <unistd.h>

#include <functional>
#include <optional>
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

// What f printed and what CXXException it threw (its message and Report's newline, or
// "nothing thrown"), the message not part of the output.
struct Outcome {
  std::string out;
  std::string thrown;
};
inline Outcome Attempt(const std::function<void()>& f) {
  std::optional<CXXException> caught;
  Outcome o;
  o.out = qeltest::Capture([&] {
            try {
              f();
            } catch (CXXException& e) {
              caught.emplace(e);
            }
          }).out;
  o.thrown = caught ? qeltest::Capture([&] { caught->Report(); }).out : "nothing thrown";
  return o;
}

inline bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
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
