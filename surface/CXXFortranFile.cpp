/*
 * Reads and writes length-framed records, keeping the numbers big-endian on disk. The constructor
 * runs the byte-order probe before it opens a stream, because that probe decides whether the
 * length words and 32-bit items are reversed afterwards. Writing frames, swaps and pads one
 * record; reading takes what was asked for, skips the rest and leaves the stream at the next
 * record. Both leave their outcome in the shared status.
 */
#include "surface/CXXFortranFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <locale>
#include <sstream>
#include <utility>

namespace {

// Reversal is its own inverse, so the same call serves host to file and file to host.
void Reverse(char* p, int n) { std::reverse(p, p + n); }

}  // namespace

CXXFortranFile::CXXFortranFile() { init(); }

CXXFortranFile::CXXFortranFile(std::string fileName, const char* modeText) {
  init();
  std::strncpy(mode, modeText, sizeof mode - 1);
  // strncpy leaves no terminator when the text fills the space, so the last byte is set by hand.
  // Any mode other than "r" or "w" opens nothing and leaves status at 1.
  mode[sizeof mode - 1] = '\0';
  if (std::strcmp(mode, "r") == 0) {
    input.open(fileName, std::ios::in | std::ios::binary);
    status = input.is_open() ? 0 : 1;
  } else if (std::strcmp(mode, "w") == 0) {
    output.open(fileName, std::ios::out | std::ios::binary | std::ios::trunc);
    status = output.is_open() ? 0 : 1;
  }
}

CXXFortranFile::~CXXFortranFile() {
  if (input.is_open()) input.close();
  if (output.is_open()) output.close();
}

void CXXFortranFile::init() {
  unsigned char const bytes[4] = {0, 1, 2, 3};
  std::uint32_t test = 0;
  std::memcpy(&test, bytes, 4);
  // A little-endian host takes the first byte as the lowest, so bytes 0, 1, 2, 3 read as
  // 0x03020100.
  if (test == 0x03020100u) {
    isSGI = 0;
    isLinux = 1;
    std::cout << "This processors native number representations are Linux-like (hence will be "
                 "modified)"
              << std::endl;
  } else {
    isSGI = 1;
    isLinux = 0;
    float asFloat = 0.0f;
    std::memcpy(&asFloat, bytes, 4);
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << "This processors native number representations are of unknown type (will pretend to "
         "be SGI, but not portable)\n"
      << "int " << static_cast<std::int32_t>(test) << "\nfloat " << asFloat << "\n";
    std::cout << s.str() << std::flush;
  }
}

void CXXFortranFile::prepareSGIInt(int& value) const {
  if (swaps()) Reverse(reinterpret_cast<char*>(&value), 4);
}

void CXXFortranFile::prepareSGIFloat(float& value) const {
  if (swaps()) Reverse(reinterpret_cast<char*>(&value), 4);
}

void CXXFortranFile::prepareSGIShort(short& value) const {
  if (swaps()) Reverse(reinterpret_cast<char*>(&value), 2);
}

void CXXFortranFile::convert(char* buffer, int bytes, int count, int type) const {
  if (type == 0) {
    buffer[bytes] = '\0';
  } else if ((type == 3 || type == 4) && swaps()) {
    // Never past the buffer, even when itemSize is below 4.
    int const items = std::min(count, bytes / 4);
    for (int i = 0; i < items; ++i) Reverse(buffer + 4 * i, 4);
  }
}

int CXXFortranFile::putFortranData(char* buffer, int itemSize, int count, int type) {
  int const n = count * itemSize;
  int length = std::max(n, 80);
  // For example, 10 bytes give a length of 80, and 82 bytes give 84.
  if (length % 4 != 0) length += 4 - length % 4;
  int word = length;
  // The swap is done on a copy, since the padding loop still needs length in host order.
  prepareSGIInt(word);
  output.write(reinterpret_cast<const char*>(&word), 4);
  convert(buffer, n, count, type);
  output.write(buffer, n);
  static char const zeros[4] = {0, 0, 0, 0};
  // With 10 data bytes the pad is 70: seventeen writes of 4, then one of 2.
  for (int pad = length - n; pad > 0; pad -= 4) output.write(zeros, std::min(pad, 4));
  output.write(reinterpret_cast<const char*>(&word), 4);
  status = output.bad() ? 1 : 0;
  return 0;
}

int CXXFortranFile::getFortranData(char* buffer, int itemSize, int count, int type) {
  int const r = count * itemSize;
  int length = 0;
  // A length word that cannot be read, or a negative one, is no record: nothing to trust.
  if (!input.read(reinterpret_cast<char*>(&length), 4)) {
    status = 1;
    return 0;
  }
  prepareSGIInt(length);
  if (length < 0) {
    status = 1;
    return 0;
  }
  bool const isShort = length < r;
  int const want = isShort ? length : r;
  input.read(buffer, want);
  int const got = static_cast<int>(input.gcount());
  // Asking for 10 bytes of an 80-byte record skips 70, which puts the stream at the closing length
  // word.
  if (!isShort && got == want) input.ignore(static_cast<std::streamsize>(length) - r);
  std::cout << std::to_string(length) << " " << std::to_string(r) << std::endl;
  int trailing = 0;
  input.read(reinterpret_cast<char*>(&trailing), 4);
  convert(buffer, r, count, type);
  if (isShort || got < want) {
    status = 3;
  } else {
    status = input.bad() ? 1 : 0;
  }
  return got;
}
