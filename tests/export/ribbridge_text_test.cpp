// The RIB writers' own number formatting and text gathering.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "export/ribbridge/ribwrite.h"
#include "primitives/exportframe.h"
#include "tests/harness/capture.h"

namespace {

std::string Formatted(double v) {
  char text[32];
  return std::string(text, FormatRIBNumber(text, v));
}

std::string Expected(double v) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6).ptr);
}

TEST(RibNumber, TheStreamsDefaultFormatting) {
  struct Case {
    double v;
    char const* text;
  } const cases[] = {
      {0.0, "0"},          {-0.0, "-0"},           {0.5, "0.5"},         {12.345678, "12.3457"},
      {90.0, "90"},        {-1e8, "-1e+08"},       {1e8, "1e+08"},       {123456.0, "123456"},
      {1234567.0, "1.23457e+06"}, {999999.5, "1e+06"}, {0.0001, "0.0001"}, {0.00001234, "1.234e-05"},
      {9.9999996, "10"},   {-0.000099999996, "-0.0001"}, {1e-300, "1e-300"}, {2.5e22, "2.5e+22"},
  };
  for (Case const& c : cases) EXPECT_EQ(Formatted(c.v), c.text) << c.v;
  EXPECT_EQ(Formatted(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(Formatted(std::nan("")), Expected(std::nan("")));
}

// Against the library over every decade the writers see, round figures, their neighbours and the
// values next to each rounding boundary.
TEST(RibNumber, AgreesWithTheLibraryEverywhere) {
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::vector<double> values;
  for (int e = -20; e <= 25; ++e) {
    double const decade = std::pow(10.0, e);
    for (int i = 0; i < 20000; ++i) values.push_back(mantissa(random) * decade);
    for (int k = 1; k <= 2000; ++k) {
      double const round = k * decade / 100.0;
      values.push_back(round);
      values.push_back(std::nextafter(round, 0.0));
      values.push_back(std::nextafter(round, 1e300));
      // Halfway between two six-digit figures, even and odd (ties round to the even one).
      for (double tie : {0.5, 1.5}) {
        double const half = (k * 1000 + tie) * decade / 100000.0;
        values.push_back(half);
        values.push_back(std::nextafter(half, 0.0));
        values.push_back(std::nextafter(half, 1e300));
      }
    }
  }
  int wrong = 0;
  for (double v : values) {
    for (double s : {v, -v}) {
      if (Formatted(s) != Expected(s) && ++wrong < 10) ADD_FAILURE() << Formatted(s) << " for " << Expected(s);
    }
  }
  EXPECT_EQ(wrong, 0);
}

std::string Gathered(std::ostream& os, std::ostringstream& out) {
  {
    RIBText t(os);
    t << "Translate ";
    t.Mirrored(Cartesian(1.0 / 3.0, 2.0, 0.0, 1.0)) << "\n";
    t << "Cs ";
    t.Plain(Cartesian(0.25, 1.0 / 7.0, 1.0, 1.0)) << "\n";
  }
  return out.str();
}

TEST(RibText, GathersAsTheStreamWouldWrite) {
  std::ostringstream plain;
  EXPECT_EQ(Gathered(plain, plain), "Translate 0.333333 2 -0\nCs 0.25 0.142857 1\n");

  // A stream set to another formatting gets it, as through WriteNumber.
  std::ostringstream set;
  set.precision(3);
  std::ostringstream expected;
  expected.precision(3);
  expected << "Translate ";
  WriteNumber(expected, 1.0 / 3.0);
  expected << " 2 -0\nCs 0.25 ";
  WriteNumber(expected, 1.0 / 7.0);
  expected << " 1\n";
  EXPECT_EQ(Gathered(set, set), expected.str());
  EXPECT_EQ(set.str(), "Translate 0.333 2 -0\nCs 0.25 0.143 1\n");

  // More than the buffer holds arrives whole and in order.
  std::ostringstream big;
  std::string want;
  {
    RIBText t(big);
    for (int i = 0; i < 5000; ++i) {
      t.Number(i + 0.5) << " ";
      want += Expected(i + 0.5) + " ";
    }
    std::string const literal(5000, 'x');
    t.Append(literal.data(), literal.size());
    want += literal;
  }
  EXPECT_EQ(big.str(), want);
}

// The locale's decimal comma never reaches the text, whatever the stream is imbued with.
TEST(RibText, SameTextUnderACommaLocale) {
  auto all = [] {
    std::ostringstream os;
    std::ostringstream set;
    set.precision(3);
    return Gathered(os, os) + Gathered(set, set);
  };
  std::string const c_text = all();
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active());
  std::locale const saved = std::locale::global(std::locale("de_DE.UTF-8"));
  std::string const text = all();
  std::locale::global(saved);
  EXPECT_EQ(text, c_text);
  EXPECT_NE(c_text.find("0.333333"), std::string::npos);
}

}  // namespace
