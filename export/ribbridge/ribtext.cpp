// Number formatting and text gathering for the RIB writers.

#include <charconv>
#include <cmath>
#include <cstring>

#include "export/ribbridge/ribwrite.h"
#include "primitives/exportframe.h"

namespace {

// 1e0 ... 1e22: every one exact in a double.
constexpr double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

char* Fallback(char* out, double v) {
  return std::to_chars(out, out + 32, v, std::chars_format::general, 6).ptr;
}

// "00" to "99".
struct Pairs {
  char text[200];
  constexpr Pairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr Pairs kPairs;

// The six digits of n (100000 <= n <= 999999) into d, two at a time.
void Digits(long n, char* d) {
  auto const m = static_cast<unsigned>(n);
  unsigned const pairs[3] = {m / 10000, m / 100 % 100, m % 100};
  for (int i = 0; i < 3; ++i) {
    d[2 * i] = kPairs.text[2 * pairs[i]];
    d[2 * i + 1] = kPairs.text[2 * pairs[i] + 1];
  }
}

}  // namespace

char* FormatRIBNumber(char* out, double v) {
  double const a = std::fabs(v);
  // Zeros, non-finite values and magnitudes whose scaling would not be exact take the library's
  // own formatting; so do values next to a rounding tie.
  if (!(a >= 1e-16 && a < 1e22)) return Fallback(out, v);
  int e = 0;  // the decimal exponent: 10^e <= a < 10^(e+1)
  if (a >= 1.0) {
    while (e < 22 && a >= kPowers[e + 1]) ++e;
  } else {
    e = -1;
    while (a * kPowers[-e] < 1.0) --e;
  }
  int const shift = 5 - e;
  double const scaled = shift >= 0 ? a * kPowers[shift] : a / kPowers[-shift];
  long n = static_cast<long>(scaled);  // scaled is below 1e7: the whole part, exactly
  double const fraction = scaled - static_cast<double>(n);
  // The scaling is one rounded operation: off by far less than this from the exact product.
  if (std::fabs(fraction - 0.5) < 1e-6) return Fallback(out, v);
  if (fraction > 0.5) ++n;
  if (n == 1000000) {  // 999999.5 and above round up into the next decade
    n = 100000;
    ++e;
  }
  if (n < 100000 || n > 999999) return Fallback(out, v);

  // The digits are copied eight (or six) bytes at a time and the end set after: d has room for
  // every such copy, out for 32 characters.
  char d[16] = {};
  Digits(n, d);
  int last = 5;  // the last digit kept: trailing zeros go
  while (last > 0 && d[last] == '0') --last;
  char* p = out;
  if (v < 0) *p++ = '-';
  if (e >= -4 && e < 6) {
    if (e >= 0) {
      std::memcpy(p, d, 8);
      p += e + 1;
      if (last > e) {
        *p++ = '.';
        std::memcpy(p, d + e + 1, 6);
        p += last - e;
      }
    } else {
      std::memcpy(p, "0.000000", 8);
      p += 1 - e;
      std::memcpy(p, d, 8);
      p += last + 1;
    }
    return p;
  }
  *p++ = d[0];
  if (last > 0) {
    *p++ = '.';
    std::memcpy(p, d + 1, 6);
    p += last;
  }
  *p++ = 'e';
  *p++ = e < 0 ? '-' : '+';
  int const x = e < 0 ? -e : e;
  if (x >= 100) *p++ = static_cast<char>('0' + x / 100);
  *p++ = static_cast<char>('0' + x / 10 % 10);
  *p++ = static_cast<char>('0' + x % 10);
  return p;
}

bool RIBDefaultFormatting(std::ostream const& os) {
  // The form WriteNumber writes straight from the digits.
  auto const forced = std::ios_base::floatfield | std::ios_base::showpos |
                      std::ios_base::showpoint | std::ios_base::uppercase;
  return (os.flags() & forced) == 0 && os.precision() == 6 && os.width() == 0;
}

void WriteRIBNumberSlow(std::ostream& os, double v) { WriteNumber(os, v); }
