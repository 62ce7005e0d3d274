// Points and vectors.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <locale>
#include <limits>
#include <random>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/cartesian.h"
#include "geometry/streamnum.h"
#include "tests/harness/capture.h"

namespace {

// EXPECT_DOUBLE_EQ allows four units in the last place, so a rounded result such as 3 * 2 / 5
// still matches 1.2. The checks are not fatal: a wrong x does not hide a wrong a. A NaN component
// fails whatever is expected, so NaN results need checks of their own.
void ExpectCart(const Cartesian& c, double x, double y, double z, double a) {
  EXPECT_DOUBLE_EQ(c.x, x);
  EXPECT_DOUBLE_EQ(c.y, y);
  EXPECT_DOUBLE_EQ(c.z, z);
  EXPECT_DOUBLE_EQ(c.a, a);
}

// A new stream for each call matters, because operator<< leaves its flags and precision on the
// stream it writes to.
std::string Fmt(const Cartesian& c) {
  std::ostringstream s;
  s << c;
  return s.str();
}

TEST(CartesianConstruct, DefaultAndFromValues) {
  ExpectCart(Cartesian(), 0, 0, 0, 1);
  ExpectCart(Cartesian(1, 2, 3, 4), 1, 2, 3, 4);
  const double arr[4] = {1, 2, 3, 9};
  ExpectCart(Cartesian(arr), 1, 2, 3, 1);  // the fourth element is not read
  Cartesian s;
  s.setxyza(arr);
  ExpectCart(s, 1, 2, 3, 9);  // while setxyza copies it
  ExpectCart(Cartesian(std::vector<double>{1, 2, 3}), 1, 2, 3, 1);
  ExpectCart(Cartesian(std::vector<double>{1, 2, 3, 0}), 1, 2, 3, 0);
  Cartesian v;
  v.setxyza_vec({5, 6, 7, 8});
  ExpectCart(v, 5, 6, 7, 8);
  EXPECT_EQ(v.get_x(), 5);
  EXPECT_EQ(v.get_y(), 6);
  EXPECT_EQ(v.get_z(), 7);
}

TEST(CartesianConstruct, ArraysBelongToTheCaller) {
  const Cartesian c(1, 2, 3, 4);
  // Each call returns its own new[] array, even from a const object, and the caller must release
  // it with delete[]. The pointers have to differ, or the two deletes below would free one block
  // twice.
  double* p = c.to_dp();
  double* q = c.getxyza();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p[i], i + 1.0);
    EXPECT_EQ(q[i], i + 1.0);
  }
  EXPECT_NE(p, q);
  delete[] p;
  delete[] q;
  // Read after both arrays are gone, so the point cannot be relying on storage it handed out.
  EXPECT_EQ(c.getxyza_vec(), (std::vector<double>{1, 2, 3, 4}));
}

// The fourth-value rule across every operator: one table.
struct FourthCase {
  const char* name;
  // The lambdas hold p and q by reference, so a case may run only while the test's locals are
  // alive.
  std::function<Cartesian()> op;
  double x, y, z, a;
};

// The values 5 and 7 differ from each other and from 1, so the result shows where a came from: 1
// means reset, 5 means kept from the left operand, 7 or 12 would mean taken from q or summed. Note
// the split among the in-place forms: *= and /= reset a, while +=, -=, Scale and normalize keep
// it.
TEST(CartesianFourthValue, RuleAcrossAllOperators) {
  const Cartesian p(1, 2, 3, 5);
  const Cartesian q(1, 1, 1, 7);
  // Worked rows: the cross product is (2*1 - 3*1, 3*1 - 1*1, 1*1 - 2*1) = (-1, 2, -1);
  // normalize(2) on (3, 4, 0), of length 5, gives (3*2/5, 4*2/5, 0) = (1.2, 1.6, 0). An empty list
  // has the origin as its midpoint instead of a division by zero.
  const std::vector<FourthCase> cases = {
      {"p + q", [&] { return p + q; }, 2, 3, 4, 1},
      {"p - q", [&] { return p - q; }, 0, 1, 2, 1},
      {"-p", [&] { return -p; }, -1, -2, -3, 1},
      {"2 * p", [&] { return 2.0 * p; }, 2, 4, 6, 1},
      {"p * 2", [&] { return p * 2.0; }, 2, 4, 6, 1},
      {"p / 2", [&] { return p / 2.0; }, 0.5, 1, 1.5, 1},
      {"CrossProduct", [&] { return Cartesian::CrossProduct(p, q); }, -1, 2, -1, 1},
      {"MidPoint(p, q)", [&] { return Cartesian::MidPoint(p, q); }, 1, 1.5, 2, 1},
      {"MidPoint(list)", [&] { return Cartesian::MidPoint(std::vector<Cartesian>{p, q}); }, 1, 1.5,
       2, 1},
      {"MidPoint(one)", [&] { return Cartesian::MidPoint(std::vector<Cartesian>{p}); }, 1, 2, 3, 1},
      {"MidPoint(empty)", [&] { return Cartesian::MidPoint(std::vector<Cartesian>{}); }, 0, 0, 0, 1},
      {"p += q", [&] { Cartesian r = p; r += q; return r; }, 2, 3, 4, 5},
      {"p -= q", [&] { Cartesian r = p; r -= q; return r; }, 0, 1, 2, 5},
      {"p *= 2", [&] { Cartesian r = p; r *= 2.0; return r; }, 2, 4, 6, 1},
      {"p /= 2", [&] { Cartesian r = p; r /= 2.0; return r; }, 0.5, 1, 1.5, 1},
      {"Scale", [&] { Cartesian r = p; r.Scale(2, 3, 4); return r; }, 2, 6, 12, 5},
      {"normalize", [&] { Cartesian r(3, 4, 0, 5); r.normalize(2.0); return r; }, 1.2, 1.6, 0, 5},
      {"copy", [&] { Cartesian r = p; return r; }, 1, 2, 3, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The in-place cases change a local copy r, so p and q reach each later row unchanged.
    ExpectCart(c.op(), c.x, c.y, c.z, c.a);
  }
}

TEST(CartesianFourthValue, CompoundOperatorsReturnThis) {
  Cartesian p(1, 2, 3, 5);
  // Addresses are compared, not values: a returned copy would make chained assignments act on a
  // temporary. Here the operand is also the target.
  EXPECT_EQ(&(p += p), &p);
  EXPECT_EQ(&(p -= Cartesian()), &p);
  EXPECT_EQ(&(p *= 1.0), &p);
  EXPECT_EQ(&(p /= 1.0), &p);
}

TEST(CartesianProducts, DotCrossLength) {
  // The large fourth values make a leak obvious: including them would add -10000 to the dot
  // product of 12.
  const Cartesian u(1, 2, 3, 100), v(4, -5, 6, -100);
  EXPECT_EQ(Cartesian::DotProduct(u, v), 4 - 10 + 18);  // a ignored
  EXPECT_EQ(DotCart(u, v), Cartesian::DotProduct(u, v));
  // Fixes the handedness: x cross y is +z, and swapped operands would give -z.
  ExpectCart(Cartesian::CrossProduct(Cartesian(1, 0, 0, 3), Cartesian(0, 1, 0, 3)), 0, 0, 1, 1);
  // sqrt(9 + 16 + 144) = 13; counting a = 9 as well would give sqrt(250).
  EXPECT_DOUBLE_EQ(Cartesian(3, 4, 12, 9).length(), 13.0);
}

TEST(CartesianProducts, DivisionByZeroFollowsIeee) {
  // Covers the three outcomes 1/0, -1/0 and 0/0. isinf accepts either sign, hence the extra
  // comparisons with 0.
  const Cartesian r = Cartesian(1, -1, 0, 1) / 0.0;
  EXPECT_TRUE(std::isinf(r.x) && r.x > 0);
  EXPECT_TRUE(std::isinf(r.y) && r.y < 0);
  EXPECT_TRUE(std::isnan(r.z));
}

TEST(CartesianNormalize, ZeroLengthMessage) {
  Cartesian z;
  const auto cap = qeltest::Capture([&] { z.normalize(1.0); });
  EXPECT_EQ(cap.out,
            "zero length vector in Cartesian::normalize  0.000000   0.000000   0.000000   "
            "1.000000\n");
  EXPECT_EQ(cap.err, "");
  ExpectCart(z, 0, 0, 0, 1);
  // The length is not zero but falls under the cutoff, so the vector is reported and left
  // unscaled, just like a true zero.
  Cartesian tiny(1e-13, 0, 0, 2);
  const auto cap2 = qeltest::Capture([&] { tiny.normalize(1.0); });
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(cap2.out.rfind("zero length vector in Cartesian::normalize", 0), 0u);
  ExpectCart(tiny, 1e-13, 0, 0, 2);
  Cartesian ok(0, 0, 5, 1);
  // A negative length is legal and reverses the direction: 5 * (-1 / 5) = -1, with no message.
  const auto cap3 = qeltest::Capture([&] { ok.normalize(-1.0); });
  EXPECT_EQ(cap3.out, "");
  ExpectCart(ok, 0, 0, -1, 1);
}

TEST(CartesianAngle, RightAndSimpleCases) {
  EXPECT_DOUBLE_EQ(Angle(Cartesian(1, 0, 0, 1), Cartesian(), Cartesian(0, 1, 0, 1)), M_PI / 2);
  EXPECT_EQ(Angle(Cartesian(1, 0, 0, 1), Cartesian(), Cartesian(2, 0, 0, 1)), 0.0);
  EXPECT_EQ(Angle(Cartesian(1, 0, 0, 1), Cartesian(), Cartesian(-1, 0, 0, 1)), M_PI);
  // The first two points coincide, so one arm has no length and the cosine is 0/0. The NaN must
  // come through, not be clamped into a plausible angle.
  EXPECT_TRUE(std::isnan(Angle(Cartesian(), Cartesian(), Cartesian(1, 0, 0, 1))));
}

// Straight and zero angles whose law-of-cosines value rounds past +-1: an unclamped acos gives
// NaN for every one of these; clamped they are exactly pi and 0.
TEST(CartesianAngle, StraightAndZeroAnglesAreExact) {
  int straight_overshoots = 0, zero_overshoots = 0;
  for (int i = 1; i < 60; ++i) {
    const Cartesian p(0.1 * i, 0.2 * i, 0.3, 1), q(0.4, 0.5 * i, 0.6, 1);
    const Cartesian d = q - p;
    for (int kind = 0; kind < 2; ++kind) {
      // The angle is taken at q. Kind 0 goes on past q, so p and r lie on opposite sides (pi);
      // kind 1 steps back towards p, so both lie on the same side (0). With |d| = 1 the exact
      // cosines are (1 + 0.49 - 2.89) / 1.4 = -1 and (1 + 0.09 - 0.49) / 0.6 = 1.
      const Cartesian r = kind == 0 ? q + 0.7 * d : q - 0.3 * d;
      const double d1 = (q - p).length(), d2 = (r - q).length(), d3 = (r - p).length();
      // The cosine is worked out again here without a clamp, to learn which inputs round past the
      // limit.
      const double c = (d1 * d1 + d2 * d2 - d3 * d3) / (2.0 * d1 * d2);
      const double ang = Angle(p, q, r);
      SCOPED_TRACE(testing::Message() << "i=" << i << " kind=" << kind << " cos=" << c);
      EXPECT_FALSE(std::isnan(ang));
      if (kind == 0) {
        // acos is steep near +-1: a cosine off by 1e-16 moves the angle by about 1e-8, so exact
        // equality is asked only where the clamp applies.
        EXPECT_NEAR(ang, M_PI, 1e-6);
        if (c < -1.0) {
          ++straight_overshoots;
          EXPECT_EQ(ang, M_PI);
        }
      } else {
        EXPECT_NEAR(ang, 0.0, 1e-6);
        if (c > 1.0) {
          ++zero_overshoots;
          EXPECT_EQ(ang, 0.0);
        }
      }
    }
  }
  // The table really exercises the fault.
  EXPECT_GT(straight_overshoots, 3);
  EXPECT_GT(zero_overshoots, 3);
}

TEST(CartesianStream, ExactTextAndStreamState) {
  std::ostringstream s;
  // Sets flags that would each spoil the text if the operator merely added its own to them.
  s.setf(std::ios::scientific | std::ios::showpos | std::ios::hex | std::ios::left);
  s.unsetf(std::ios::skipws);
  s.precision(2);
  s << Cartesian(1, 2, 3, 1);
  EXPECT_EQ(s.str(), "  1.000000   2.000000   3.000000   1.000000");
  // The operator replaces the whole flag set and does not restore it, so later output on the same
  // stream is affected, as the 0.5 below shows.
  EXPECT_EQ(s.flags(), std::ios::fixed | std::ios::right);
  EXPECT_EQ(s.precision(), 6);
  s << 0.5;
  EXPECT_EQ(s.str(), "  1.000000   2.000000   3.000000   1.000000" "0.500000");
}

TEST(CartesianStream, WideAndNegativeValues) {
  // Ten is a minimum width: -1.500000 is padded by one blank, while the longer numbers run over
  // uncut and the separating blank keeps them apart.
  EXPECT_EQ(Fmt(Cartesian(-1.5, 12345.25, 1e7, 0)),
            " -1.500000 12345.250000 10000000.000000   0.000000");
}

TEST(CartesianStream, ReadsThreeValuesAndKeepsA) {
  // The fourth number must stay in the stream for the next read, since extraction takes x, y and z
  // alone.
  std::istringstream in("1.5 -2 3e1 7");
  Cartesian c(0, 0, 0, 4);
  in >> c;
  ExpectCart(c, 1.5, -2, 30, 4);
  double rest = 0;
  in >> rest;
  EXPECT_EQ(rest, 7);
}

// Numbers are written in the C locale form whatever the process or stream locale.
class CommaLocale : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a missing locale shows up as a
  // failure and not as a pass that proved nothing.
  void SetUp() override {
    ASSERT_TRUE(comma_.active()) << "de_DE.UTF-8 is not installed";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 0.5);
    ASSERT_STREQ(buf, "0,5");  // printf-style formatting would write commas here
  }
  qeltest::ScopedCLocale comma_;
};

TEST_F(CommaLocale, ProcessLocaleKeepsDots) {
  const auto cap = qeltest::Capture([] { Cartesian().normalize(1.0); });
  EXPECT_EQ(cap.out,
            "zero length vector in Cartesian::normalize  0.000000   0.000000   0.000000   "
            "1.000000\n");
  EXPECT_EQ(Fmt(Cartesian(0.25, -1.5, 2, 1)), "  0.250000  -1.500000   2.000000   1.000000");
}

TEST_F(CommaLocale, ImbuedStreamKeepsDotsAndNoGrouping) {
  std::ostringstream s;
  s.imbue(std::locale("de_DE.UTF-8"));
  {
    std::ostringstream probe;
    probe.imbue(std::locale("de_DE.UTF-8"));
    // The value exceeds 1000 so that grouping shows as well as the decimal comma.
    probe << std::fixed << 1234.5;
    ASSERT_EQ(probe.str(), "1.234,500000");  // what a plain `os << double` would write
  }
  s << Cartesian(1234.5, 0.5, -2, 1);
  EXPECT_EQ(s.str(), "1234.500000   0.500000  -2.000000   1.000000");
  EXPECT_EQ(s.getloc().name(), std::locale("de_DE.UTF-8").name());  // caller's locale kept
}

// The default general form is written straight from the digits: byte for byte what the classic
// stream writes, in the comma locale too; other forms and fields go through the stream.
TEST_F(CommaLocale, NumbersWrittenAsTheClassicStreamWouldInEveryForm) {
  double const values[] = {0.0,      -0.0,         1.0,       -1.5,      0.1 + 0.2, 123456.0,
                           1234567.0, 1e-5,         1.23456e-5, 9.999995, 1e300,     5e-324,
                           -2.5e-310, 123.4567890, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN()};
  struct Form {
    const char* name;
    std::function<void(std::ostream&)> set;
  };
  Form const forms[] = {
      {"default", [](std::ostream&) {}},
      {"fixed", [](std::ostream& o) { o << std::fixed; }},
      {"scientific", [](std::ostream& o) { o << std::scientific << std::setprecision(3); }},
      {"precision 9", [](std::ostream& o) { o << std::setprecision(9); }},
      {"showpos", [](std::ostream& o) { o << std::showpos; }},
      {"uppercase", [](std::ostream& o) { o << std::uppercase; }},
      {"width", [](std::ostream& o) { o << std::setw(12); }},
  };
  for (Form const& form : forms)
    for (double v : values) {
      std::ostringstream want, got;
      want.imbue(std::locale::classic());
      got.imbue(std::locale("de_DE.UTF-8"));
      form.set(want);
      form.set(got);
      // Two numbers are written because setw holds for one field: the first is padded to 12 and
      // the second is not, so WriteDoubleC has to use up the width as operator<< does.
      want << v << "|" << v;
      WriteDoubleC(got, v);
      got << "|";
      WriteDoubleC(got, v);
      EXPECT_EQ(got.str(), want.str()) << form.name << " " << v;
    }
}

// The stream's own text of v in the classic locale, and printf's "%.6g" (they agree).
std::string StreamText(double v) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << v;
  return s.str();
}

std::string Formatted(double v) {
  char text[kFormattedDoubleMax + 1];
  char* const end = FormatDoubleC(text, v);
  EXPECT_LE(end - text, kFormattedDoubleMax) << StreamText(v);
  // The string is built from the returned end pointer, so no terminating zero is needed in the
  // buffer.
  return std::string(text, end);
}

// The formatter's own digits against the stream at the edges that matter: the ends of its range
// (1e-4, 1e15 and either side), each power of ten between and the values that round up to one,
// the switch to the exponent form (999999.5 and its neighbours), rounding that carries into a
// new digit, exact ties (even and odd last digits, by the binary value, not the decimal one),
// signed zeros, the largest, smallest and subnormal values.
TEST(FormatDoubleC, WritesWhatTheClassicStreamWritesAtTheHardValues) {
  double const inf = std::numeric_limits<double>::infinity();
  // Ties go to the even digit: 100001.5 and 100002.5 both give 100002. 999999.4 stays 999999, but
  // 999999.5 rounds up to a seventh digit and becomes 1e+06.
  std::vector<double> values = {
      0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.3, 0.1 + 0.2, 1e-4, 1e-5, 9.99999e-5, 9.999995e-5,
      0.000123456, 0.00012345650000000001, 1.0000005, 1.0000015, 1.0000025, 9.999995, 9.9999949999,
      99999.95, 100000.5, 100001.5, 100002.5, 999999.4, 999999.5, 999999.6, 1e6, 1000000.5,
      1234565.0, 1234575.0, 1e14, 9.999995e14, 9.9999949e14, 999999999999999.0, 1e15,
      1.0000000000000002e15, 1e16, 1e21, 1e22, 1e23, 1e300, 1.7976931348623157e308,
      2.2250738585072014e-308, 4.9406564584124654e-324, 123.4567890, 0.5, 0.25, 0.125,
      0.0625, 0.03125, 1.5, 2.5, 3.5, 0.00025, 0.000125, 64.0, 0.03, 0.7, 1.05, -0.60000000000000009,
      0.001, 0.01, 10.0, 100.0, 1000.0, 10000.0, 1e5, 9.9999995e-3, 9.9999995e-2, 9.9999995,
      99.999995, 999.99995, 9999.9995, 99999.995, 9.9999995e6, 1.953125e-3, 0.0009765625,
      inf, -inf, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
  // The neighbours of each, a unit in the last place either side.
  for (std::size_t i = 0, n = values.size(); i < n; ++i) {
    if (!std::isfinite(values[i])) continue;
    // The loop bound n was read before anything was appended; testing the growing size would make
    // neighbours of neighbours without end.
    values.push_back(std::nextafter(values[i], inf));
    values.push_back(std::nextafter(values[i], -inf));
  }
  // Loops over a copy, because push_back may reallocate and invalidate the iterators of the vector
  // being walked.
  for (double v : std::vector<double>(values)) values.push_back(-v);
  for (double v : values) {
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.6g", v);
    // Checks the reference itself. snprintf follows the process locale, so this test must not use
    // the CommaLocale fixture.
    EXPECT_EQ(StreamText(v), printed);
    EXPECT_EQ(Formatted(v), StreamText(v)) << std::hexfloat << v;
  }
}

// Millions of values: any bit pattern, scene-sized coordinates and colours, and the exact binary
// ties of six digits (n + 1/2 and n / 2^k with five or six digits to round).
TEST(FormatDoubleC, WritesWhatTheClassicStreamWritesOverALargeSample) {
  // The constant seed repeats the same sequence, so a failure can be reproduced.
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> coordinate(-300.0, 300.0), unit(0.0, 1.0), power(-6.0, 17.0);
  std::uniform_int_distribution<int> digits(100000, 999999), shift(1, 40);
  int wrong = 0;
  auto check = [&](double v) {
    // Stops comparing after eleven mismatches, so a broken formatter does not flood the log with
    // millions of lines.
    if (wrong > 10) return;
    if (Formatted(v) != StreamText(v)) {
      ++wrong;
      ADD_FAILURE() << std::hexfloat << v << std::defaultfloat << ": " << Formatted(v) << " not "
                    << StreamText(v);
    }
  };
  for (int i = 0; i < 400000; ++i) {
    std::uint64_t bits = random();
    double any;
    // Copying raw bits reaches NaNs, infinities and subnormals, which the numeric distributions
    // below do not produce.
    std::memcpy(&any, &bits, sizeof any);
    check(any);
    check(coordinate(random));
    check(unit(random));
    // The exponents from -6 to 17 straddle both ends of the formatter's own range, 1e-4 and 1e15,
    // with either sign.
    check((unit(random) - 0.5) * std::pow(10.0, power(random)));
    check(digits(random) + 0.5);
    // ldexp only changes the exponent, so the odd numerator is kept exactly. A shift of 1 gives n
    // + 1/2 again; larger shifts move the same digits down to small fractions.
    check(std::ldexp(double(digits(random)) * 2 + 1, -shift(random)));
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
