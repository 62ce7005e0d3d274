// Number formatting and text gathering for the RIB writers.

#include <charconv>
#include <cstdint>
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

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the digit words below are laid out little-endian"
#endif

// The six digits of n (100000 <= n <= 999999) as the bytes of a word, first digit lowest, so that
// a copy of the word writes them in order; the two top bytes are zero.
std::uint64_t Digits(long n) {
  auto const m = static_cast<unsigned>(n);
  auto pair = [](unsigned i) {
    std::uint16_t two;
    std::memcpy(&two, kPairs.text + 2 * i, 2);
    return static_cast<std::uint64_t>(two);
  };
  return pair(m / 10000) | pair(m / 100 % 100) << 16 | pair(m % 100) << 32;
}

// The word's bytes from the first digit on, as one eight-byte store.
char* Put(char* p, std::uint64_t word, int first) {
  std::uint64_t const rest = word >> (8 * first);
  std::memcpy(p, &rest, 8);
  return p;
}

}  // namespace

char* FormatRIBNumber(char* out, double v) {
  double const a = std::fabs(v);
  // Non-finite values and magnitudes whose scaling would not be exact take the library's own
  // formatting; so do values next to a rounding tie.
  if (!(a >= 1e-16 && a < 1e22)) {
    if (a == 0.0) {  // surfaces are full of zeros: "0" and "-0" need no library call
      char* p = out;
      if (std::signbit(v)) *p++ = '-';
      *p++ = '0';
      return p;
    }
    return Fallback(out, v);
  }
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

  // The digits go out as eight-byte stores of one word and the end is set after; out has room
  // for 32 characters. Pieces are written whole and the end picked, rather than branched on.
  std::uint64_t const digits = Digits(n);
  // The last digit kept, trailing zeros dropped: the highest byte whose digit is not 0 (the
  // first digit never is).
  std::uint64_t const values = digits ^ 0x303030303030u;
  int const last = (63 - __builtin_clzll(values)) >> 3;
  char* p = out;
  *p = '-';
  p += v < 0 ? 1 : 0;
  if (e >= -4 && e < 6) {
    if (e >= 0) {
      // The first e + 1 digits, the point, the rest; the point only with digits after it.
      Put(p, digits, 0);
      p[e + 1] = '.';
      Put(p + e + 2, digits, e + 1);
      return p + (last > e ? last + 2 : e + 1);
    }
    std::memcpy(p, "0.000000", 8);
    Put(p + 1 - e, digits, 0);
    return p + 2 - e + last;
  }
  *p++ = static_cast<char>(digits);
  if (last > 0) {
    *p++ = '.';
    Put(p, digits, 1);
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

void WriteRIBNumberSlow(std::ostream& os, double v) { WriteNumber(os, v); }
