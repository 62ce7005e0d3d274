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

// 1e0 ... 1e22: every one exact in a double.
constexpr double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

char* Fallback(char* out, double v) {
  return std::to_chars(out, out + kFormattedDoubleMax, v, std::chars_format::general, 6).ptr;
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

bool WritesDefaultDoubles(std::ostream const& os) {
  auto const forced = std::ios_base::floatfield | std::ios_base::showpos |
                      std::ios_base::showpoint | std::ios_base::uppercase;
  return (os.flags() & forced) == 0 && os.precision() == 6 && os.width() == 0;
}

char* FormatDoubleC(char* out, double v) {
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
  // for kFormattedDoubleMax characters. Pieces are written whole and the end picked, rather than
  // branched on.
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
