#ifndef QEL_TESTS_HUEMATH_FIXTURE_H
#define QEL_TESTS_HUEMATH_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/huemath/rgbreps.h"
#include "tests/harness/capture.h"

// The colour table is process-wide: every test starts from the empty table of a fresh load.
class ColourTableTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }

  static void Clear() {
    RGBReps::colours.clear();
    RGBReps::hsv.clear();
    RGBReps::string_colours.clear();
    RGBReps::colours_name_map.clear();
    RGBReps::complement_colour.clear();
  }

  // Loads the given file contents; returns what was written to standard error.
  std::string Load(std::string const& contents, bool* ok = nullptr) {
    std::string const path = dir_.file("colours.txt");
    qeltest::WriteFile(path, contents);
    bool loaded = false;
    std::string const err = qeltest::Capture([&] { loaded = RGBReps::SetFile(path.c_str()); }).err;
    if (ok) *ok = loaded;
    return err;
  }

  qeltest::TempDir dir_;
};

using Colour = std::vector<double>;
inline Colour const kWhite{1, 1, 1, 1};

inline void ExpectColour(std::vector<double> const& actual, std::vector<double> const& expected,
                         double tolerance = 1e-9) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
  }
}

#endif
