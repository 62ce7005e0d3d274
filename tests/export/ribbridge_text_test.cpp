// The RIB writers' own number formatting and text gathering.

#include <gtest/gtest.h>
#include <locale.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
  char text[kFormattedDoubleMax];
  return std::string(text, FormatDoubleC(text, v));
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

double FromBits(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// printf's "%.6g" in the C locale, whatever the process locale is.
class CPrintf {
 public:
  CPrintf() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))) {}
  ~CPrintf() { freelocale(c_); }
  CPrintf(CPrintf const&) = delete;
  CPrintf& operator=(CPrintf const&) = delete;
  std::string operator()(double v) const {
    locale_t const before = uselocale(c_);
    char text[64];
    int const n = std::snprintf(text, sizeof text, "%.6g", v);
    uselocale(before);
    return std::string(text, static_cast<std::size_t>(n));
  }

 private:
  locale_t c_;
};

// Every kind of double against printf under a comma locale: random bit patterns (subnormals,
// huge values, infinities and NaNs of either sign among them), random values across the decades
// the digits are built for, values at and next to six-digit rounding ties, and the edges of the
// zeros, the subnormals, the largest values, the digit path's range and the switch between the
// plain and exponent forms.
TEST(RibNumber, IsPrintfsSixDigitGeneralForEveryDouble) {
  CPrintf const printf_c;
  ASSERT_EQ(printf_c(0.5), "0.5");
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active());

  std::vector<double> values = {
      0.0, -0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::signaling_NaN(), FromBits(0x7ff0000000000001ull),
      FromBits(0xfff8dead0000beefull), FromBits(0x000fffffffffffffull), 1e-16, 1e22, 1e-300,
      1e300, 9.999995e-5, 0.0001, 1e-5, 999999.5, 999999.4999999999, 999999.5000000001, 1e6,
      0.5, 1.5, 2.5, 123456.5, 123457.5, 0.1, 0.3, 100000000.0, 4.35, 2.675, 1.0000005,
  };
  for (double edge : std::vector<double>(values)) {
    for (int steps = 1; steps <= 3; ++steps) {
      double down = edge, up = edge;
      for (int i = 0; i < steps; ++i) {
        down = std::nextafter(down, -std::numeric_limits<double>::infinity());
        up = std::nextafter(up, std::numeric_limits<double>::infinity());
      }
      values.push_back(down);
      values.push_back(up);
    }
  }
  std::mt19937_64 random(0x51b0c7);
  for (int i = 0; i < 1000000; ++i) values.push_back(FromBits(random()));
  // Exponents 2^-60 to 2^80 (about 1e-18 to 1e24), random mantissas and signs.
  std::uniform_int_distribution<std::uint64_t> exponent(1023 - 60, 1023 + 80);
  for (int i = 0; i < 1000000; ++i) {
    std::uint64_t const bits =
        (random() & 0x800fffffffffffffull) | exponent(random) << 52;
    values.push_back(FromBits(bits));
  }
  // Decimal six-digit figures and the halfway points between them, with their neighbours.
  std::uniform_int_distribution<long> figure(100000, 999999);
  std::uniform_int_distribution<int> decade(-22, 27);
  for (int i = 0; i < 200000; ++i) {
    double const scale = std::pow(10.0, decade(random));
    double const m = static_cast<double>(figure(random));
    for (double at : {m * scale, (m + 0.5) * scale}) {
      values.push_back(at);
      values.push_back(std::nextafter(at, 0.0));
      values.push_back(std::nextafter(at, 1e308));
    }
  }

  long wrong = 0;
  for (double v : values) {
    for (double s : {v, -v}) {
      std::string const want = printf_c(s);
      std::string const got = Formatted(s);
      if (got != want && ++wrong <= 10) {
        std::uint64_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        ADD_FAILURE() << got << " where printf gives " << want << " (bits " << std::hex << bits
                      << ")";
      }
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
