/*
 * Checks the number formatters and the upper-casing helper against literal strings. The formatters
 * take a printf format chosen by the caller, so the cases vary width, base and precision as well
 * as the value. One test repeats the formatting under a comma-decimal locale to show that the
 * result does not follow it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/tinyutil/tinyutil.h"
#include "tests/harness/capture.h"

namespace {

TEST(IntToString, FormatsWithTheGivenFormat) {
  struct Case {
    int value;
    char const* format;
    std::string expected;
  } const cases[] = {
      {-12, "%d", "-12"},
      {0, "%d", "0"},
      {INT_MIN, "%d", "-2147483648"},
      {255, "%x", "ff"},
      {7, "%03d", "007"},
      // Wider than the 19 characters of the usual buffer: returned whole, not cut or overrun.
      {5, "%30d", std::string(29, ' ') + "5"},
      {42, "atom count is now exactly %d in total", "atom count is now exactly 42 in total"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(IntToString(c.value, c.format), c.expected) << c.format;
  }
}

TEST(FloatToString, FormatsTheWidenedFloat) {
  // The value -0.04 rounds to zero but keeps its sign.
  struct Case {
    float value;
    char const* format;
    std::string expected;
  } const cases[] = {
      {3.14159f, "%.1f", "3.1"},
      {2.5f, "%.2f", "2.50"},
      {-0.04f, "%.1f", "-0.0"},
      // The float is widened, not re-read as a decimal: 0.1f is 0.100000001490116...
      {0.1f, "%.10f", "0.1000000015"},
      {1e30f, "%.1f", "1000000015047466219876688855040.0"},
      {1e8f, "%g", "1e+08"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(FloatToString(c.value, c.format), c.expected) << c.format;
  }
}

TEST(FloatToString, IgnoresTheProcessLocale) {
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  // Both strings are made while the locale is active and compared only after Restore. The quote
  // flag in %'d asks for the locale's thousands grouping, and the C locale has none, hence plain
  // 1234567.
  std::string const distance = FloatToString(2.5f, "%.2f");
  std::string const grouped = IntToString(1234567, "%'d");
  comma.Restore();
  EXPECT_EQ(distance, "2.50");
  EXPECT_EQ(grouped, "1234567");
}

TEST(ToUpper, ChangesOnlyLetters) {
  struct Case {
    std::string in;
    std::string expected;
  } const cases[] = {
      {"", ""},
      {"ca", "CA"},
      {"Hoh-1,2.3 _x9", "HOH-1,2.3 _X9"},
      // Bytes above 127 (here UTF-8 for a-umlaut) pass untouched in the C locale.
      {"\xc3\xa4z", "\xc3\xa4Z"},
  };
  for (auto const& c : cases) {
    // A copy to compare with afterwards, showing that the argument is left unchanged.
    std::string const original = c.in;
    EXPECT_EQ(ToUpper(c.in), c.expected);
    EXPECT_EQ(c.in, original);
  }
}

}  // namespace
