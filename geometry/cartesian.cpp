// Points and vectors.
#include "geometry/cartesian.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>

#include "geometry/streamnum.h"

namespace {

constexpr std::uint64_t kPowersOfTen[] = {1,         10,         100,         1000,       10000,
                                           100000,    1000000,    10000000,    100000000,  1000000000,
                                           10000000000ull};

// 10^(k - 4) for k = 0 .. 20, the first four the doubles nearest.
constexpr double kTenths[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5, 1e6,
                              1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The six digits of 100000 <= n < 1000000 as the first six bytes of a word in memory order,
// two at a time; the last two bytes are '0'.
std::uint64_t SixDigits(std::uint32_t n) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  auto pair = [](std::uint32_t k) {
    std::uint16_t two;
    std::memcpy(&two, kPairs + 2 * k, 2);
    return static_cast<std::uint64_t>(two);
  };
  std::uint64_t const zeros = 0x3030;
  std::uint64_t const high = pair(n / 10000), middle = pair(n / 100 % 100), low = pair(n % 100);
  if (kLittleEndian) return high | middle << 16 | low << 32 | zeros << 48;
  return high << 48 | middle << 32 | low << 16 | zeros;
}

// "0.000000" as a word in memory order.
constexpr std::uint64_t kZeroPoint = kLittleEndian ? 0x3030303030302e30ull : 0x302e303030303030ull;

// The word's bytes from the k-th on, moved to its front.
std::uint64_t ShiftedDigits(std::uint64_t word, int k) {
  return kLittleEndian ? word >> (8 * k) : word << (8 * k);
}

// floor(|v| * 10^(5 - e)) for the decimal exponent e of v's leading digit, with what is left
// over as a fraction of one: below, at or above a half. |v| = m * 2^-shift exactly.
struct Scaled {
  std::uint64_t whole;
  int half;  // -1, 0, 1: the rest below, at, above one half
};

Scaled ScaledDigits(std::uint64_t m, int shift, int e) {
  int const s = 5 - e;
  if (s >= 0) {
    // m * 10^s / 2^shift; m < 2^53, 10^s <= 10^9, shift <= 70.
    unsigned __int128 const n = static_cast<unsigned __int128>(m) * kPowersOfTen[s];
    unsigned __int128 const rest = n & ((static_cast<unsigned __int128>(1) << shift) - 1);
    unsigned __int128 const half = static_cast<unsigned __int128>(1) << (shift - 1);
    return {static_cast<std::uint64_t>(n >> shift), rest < half ? -1 : rest == half ? 0 : 1};
  }
  // m / (10^-s * 2^shift); 10^-s <= 10^9, shift <= 33.
  std::uint64_t const d = kPowersOfTen[-s] << shift;
  std::uint64_t const rest = m % d;
  return {m / d, 2 * rest < d ? -1 : 2 * rest == d ? 0 : 1};
}

}  // namespace

bool WritesDefaultDoubles(std::ostream const& os) {
  auto const forced = std::ios_base::floatfield | std::ios_base::showpos |
                      std::ios_base::showpoint | std::ios_base::uppercase;
  return (os.flags() & forced) == 0 && os.precision() == 6 && os.width() == 0;
}

char* FormatDoubleC(char* out, double v) {
  double const a = std::fabs(v);
  if (!(a >= 1e-4 && a < 1e15)) {
    // Zero, the far ranges, infinities and NaN: the library's own exact conversion.
    return std::to_chars(out, out + kFormattedDoubleMax, v, std::chars_format::general, 6).ptr;
  }
  // The decimal exponent of the leading digit is g = floor(binary exponent * log10(2)) or the
  // next; |v| * 10^(5 - e) is worked out for both at once, in one rounding each, within 2^-33
  // of the exact value below 10^6: its rounding to a whole number is the exact value's unless it
  // lies that close to a half.
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  int const biased = static_cast<int>(bits >> 52);
  int const g = ((biased - 1023) * 78913) >> 18;
  auto scaled = [a](int k) { return k <= 5 ? a * kTenths[9 - k] : a / kTenths[k - 1]; };
  double const at_g = scaled(g), at_next = scaled(g + 1);
  bool const next = at_g >= 1e6;
  int e = g + next;
  double const y = next ? at_next : at_g;
  std::uint64_t n = static_cast<std::uint64_t>(y);
  double const rest = y - static_cast<double>(n);
  if (std::fabs(rest - 0.5) > 0x1p-30) {
    n += rest > 0.5;
  } else {
    // Near a half: the exact digits of |v| = m * 2^-shift, m's leading bit at 2^52.
    std::uint64_t const m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    int const shift = 1075 - biased;
    Scaled d = ScaledDigits(m, shift, e);
    if (d.whole >= 1000000) {
      d = ScaledDigits(m, shift, ++e);
    } else if (d.whole < 100000) {
      d = ScaledDigits(m, shift, --e);
    }
    // Rounded to nearest, ties to even, as printf rounds.
    n = d.whole;
    if (d.half > 0 || (d.half == 0 && (n & 1))) ++n;
  }
  if (n == 1000000) {
    n = 100000;
    ++e;
  }
  // Trailing zeros go.
  int kept = 6;
  if (n % 10 == 0) {
    std::uint64_t rest = n / 10;
    for (--kept; kept > 1 && rest % 10 == 0; --kept) rest /= 10;
  }
  // The digits are put together in a register and stored in whole words, the length cut after,
  // rather than a digit at a time or read back from memory; and the fixed forms above and below
  // 1 share one path: scene text mixes them at random, and the branches cost more than the
  // digits.
  std::uint64_t const word = SixDigits(static_cast<std::uint32_t>(n));
  char* p = out;
  *p = '-';
  p += v < 0;
  if (e >= -4 && e < 6) {
    // From 1 on: the first e + 1 digits, the point, the rest (a word shifted by e + 1 digits).
    // Below 1: "0.000000", the digits over it after -e - 1 zeros.
    bool const below = e < 0;
    int const whole = below ? 1 : e + 1;
    int const fraction = below ? kept - e - 1 : (kept > e + 1 ? kept - e - 1 : 0);
    std::uint64_t const first = below ? kZeroPoint : word;
    std::uint64_t const second = below ? word : ShiftedDigits(word, e + 1);
    std::memcpy(p, &first, 8);
    p[whole] = '.';
    std::memcpy(p + (below ? 1 - e : e + 2), &second, 8);
    return p + whole + (fraction > 0 ? fraction + 1 : 0);
  }
  char digits[8];
  std::memcpy(digits, &word, 8);
  // 6 <= e <= 15: d.ddddde+XX.
  *p++ = digits[0];
  if (kept > 1) {
    *p++ = '.';
    for (int i = 1; i < kept; ++i) *p++ = digits[i];
  }
  *p++ = 'e';
  *p++ = '+';
  *p++ = static_cast<char>('0' + e / 10);
  *p++ = static_cast<char>('0' + e % 10);
  return p;
}

void WriteDoubleC(std::ostream& os, double v) {
  if (WritesDefaultDoubles(os)) {
    // What the stream writes in that form, straight from the digits.
    char text[kFormattedDoubleMax];
    os.write(text, FormatDoubleC(text, v) - text);
    return;
  }
  // One classic-locale stream per thread: making a stream (and its locale) for every number
  // dominated the time of large exports.
  thread_local std::ostringstream tmp = [] {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    return s;
  }();
  tmp.str(std::string());
  tmp.clear();
  tmp.flags(os.flags());
  tmp.precision(os.precision());
  tmp.width(os.width());
  tmp.fill(os.fill());
  tmp << v;
  os.width(0);
  const std::string s = tmp.str();
  os.write(s.data(), static_cast<std::streamsize>(s.size()));
}

void WriteDoublesC(std::ostream& os, double const* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (i > 0) os << " ";
    WriteDoubleC(os, v[i]);
  }
}

Cartesian::Cartesian() : x(0.0), y(0.0), z(0.0), a(1.0) {}

Cartesian::Cartesian(double x_, double y_, double z_, double a_) : x(x_), y(y_), z(z_), a(a_) {}

Cartesian::Cartesian(double const* xyz) : x(xyz[0]), y(xyz[1]), z(xyz[2]), a(1.0) {}

Cartesian::Cartesian(std::vector<double> const& v)
    : x(v[0]), y(v[1]), z(v[2]), a(v.size() >= 4 ? v[3] : 1.0) {}

double* Cartesian::to_dp() const {
  double* r = new double[4];
  r[0] = x;
  r[1] = y;
  r[2] = z;
  r[3] = a;
  return r;
}

double* Cartesian::getxyza() const { return to_dp(); }

std::vector<double> Cartesian::getxyza_vec() const { return {x, y, z, a}; }

void Cartesian::setxyza(double const* v) {
  x = v[0];
  y = v[1];
  z = v[2];
  a = v[3];
}

void Cartesian::setxyza_vec(std::vector<double> const& v) { setxyza(v.data()); }

Cartesian Cartesian::operator+(Cartesian const& o) const {
  return Cartesian(x + o.x, y + o.y, z + o.z, 1.0);
}

Cartesian Cartesian::operator-(Cartesian const& o) const {
  return Cartesian(x - o.x, y - o.y, z - o.z, 1.0);
}

Cartesian Cartesian::operator-() const { return Cartesian(-x, -y, -z, 1.0); }

Cartesian& Cartesian::operator+=(Cartesian const& o) {
  x += o.x;
  y += o.y;
  z += o.z;
  return *this;
}

Cartesian& Cartesian::operator-=(Cartesian const& o) {
  x -= o.x;
  y -= o.y;
  z -= o.z;
  return *this;
}

Cartesian& Cartesian::operator*=(double s) {
  x *= s;
  y *= s;
  z *= s;
  a = 1.0;
  return *this;
}

Cartesian& Cartesian::operator/=(double s) {
  x /= s;
  y /= s;
  z /= s;
  a = 1.0;
  return *this;
}

void Cartesian::Scale(double sx, double sy, double sz) {
  x *= sx;
  y *= sy;
  z *= sz;
}

double Cartesian::DotProduct(Cartesian const& u, Cartesian const& v) {
  return u.x * v.x + u.y * v.y + u.z * v.z;
}

Cartesian Cartesian::CrossProduct(Cartesian const& u, Cartesian const& v) {
  return Cartesian(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x, 1.0);
}

double Cartesian::length() const { return std::sqrt(x * x + y * y + z * z); }

void Cartesian::normalize(double len) {
  const double l = length();
  if (l < 1e-12) {
    std::cout << "zero length vector in Cartesian::normalize" << *this << "\n";
    return;
  }
  const double f = len / l;
  x *= f;
  y *= f;
  z *= f;
}

Cartesian Cartesian::MidPoint(Cartesian const& p, Cartesian const& q) {
  return Cartesian(p.x + (q.x - p.x) * 0.5, p.y + (q.y - p.y) * 0.5, p.z + (q.z - p.z) * 0.5, 1.0);
}

Cartesian Cartesian::MidPoint(std::vector<Cartesian> const& points) {
  if (points.empty()) return Cartesian();
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (const Cartesian& p : points) {
    sx += p.x;
    sy += p.y;
    sz += p.z;
  }
  const double n = static_cast<double>(points.size());
  return Cartesian(sx / n, sy / n, sz / n, 1.0);
}

Cartesian operator*(double s, Cartesian const& p) { return Cartesian(s * p.x, s * p.y, s * p.z, 1.0); }

Cartesian operator*(Cartesian const& p, double s) { return Cartesian(p.x * s, p.y * s, p.z * s, 1.0); }

Cartesian operator/(Cartesian const& p, double s) { return Cartesian(p.x / s, p.y / s, p.z / s, 1.0); }

double DotCart(Cartesian const& u, Cartesian const& v) { return Cartesian::DotProduct(u, v); }

double Angle(Cartesian const& p, Cartesian const& q, Cartesian const& r) {
  const double d1 = (q - p).length();
  const double d2 = (r - q).length();
  const double d3 = (r - p).length();
  double c = (d1 * d1 + d2 * d2 - d3 * d3) / (2.0 * d1 * d2);
  // Rounding can carry the cosine of a straight or zero angle just past +-1.
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return std::acos(c);
}

std::ostream& operator<<(std::ostream& os, Cartesian const& p) {
  os.flags(std::ios::fixed | std::ios::right);
  os.precision(6);
  const double v[4] = {p.x, p.y, p.z, p.a};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) os << " ";
    os.width(10);
    WriteDoubleC(os, v[i]);
  }
  return os;
}

std::istream& operator>>(std::istream& is, Cartesian& p) {
  is >> p.x >> p.y >> p.z;
  return is;
}
