/*
 * Escapes text for PostScript strings and filters names, one byte at a time. Bytes from 0x80 up
 * pass through both functions, and neither adds the enclosing parentheses or the leading slash.
 */
#include "primitives/psescape.h"

#include <cstring>

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string PostScriptString(std::string const& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char const c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '(' || c == ')') {
      out += '\\';
      out += ch;
    } else if (IsControl(c)) {
      // Three digits even for small values, so a digit that follows in the text cannot join the
      // escape: a newline, 0x0A, becomes \012.
      char const octal[] = {'\\', static_cast<char>('0' + (c >> 6)),
                            static_cast<char>('0' + ((c >> 3) & 7)),
                            static_cast<char>('0' + (c & 7))};
      out.append(octal, sizeof octal);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string PostScriptName(std::string const& name) {
  static char const delimiters[] = "()<>[]{}/%";
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    unsigned char const c = static_cast<unsigned char>(ch);
    if (c == ' ' || IsControl(c) || std::strchr(delimiters, ch) != nullptr) continue;
    out += ch;
  }
  return out;
}
