#include "support/tinyutil/tinyutil.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "support/tinyutil/cnumeric.h"

namespace {

// Callers use short formats ("%d", "%.1f"), which fit the first buffer; longer output gets a
// buffer of its exact size instead of overrunning or being cut.
template <typename T>
std::string Format(char const* format, T value) {
  qelsupport::CLocaleScope c_locale;
  char buffer[20];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int const n = std::snprintf(buffer, sizeof buffer, format, value);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::vector<char> large(static_cast<size_t>(n) + 1);
  std::snprintf(large.data(), large.size(), format, value);
#pragma GCC diagnostic pop
  return std::string(large.data(), static_cast<size_t>(n));
}

}  // namespace

std::string IntToString(int value, char const* format) { return Format(format, value); }

std::string FloatToString(float value, char const* format) {
  return Format(format, static_cast<double>(value));
}

std::string ToUpper(std::string const& text) {
  std::string upper(text);
  // toupper takes an unsigned char value; plain char is signed here.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}
