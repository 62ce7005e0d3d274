#ifndef QEL_TESTS_XTALFILES_CMAP_SUPPORT_H
#define QEL_TESTS_XTALFILES_CMAP_SUPPORT_H

// Map files assembled byte by byte, in either byte order, and the fixture of the map tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/capture.h"
#include "xtalfiles/cmaplib.h"
#include "tests/xtalfiles/xtalfiles_fixture.h"
#include "xtalfiles/library_err.h"

namespace cmaptest {

inline int Code(int system, int level, int index) { return ZERV_ERRCODE(system, level, index); }
inline int MapCode(int level, int index) { return Code(ZERV_ERRSYS_MAP, level, index); }

inline uint32_t Bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}

// A map file image: the 1024-byte header with blank labels, then whatever is appended.
struct Image {
  explicit Image(bool big_endian = false) : big(big_endian), bytes(1024, '\0') {
    Chars(208, "MAP ");
    bytes[212] = static_cast<char>(big ? 0x11 : 0x44);
    bytes[213] = static_cast<char>(big ? 0x11 : 0x41);
    bytes.replace(224, 800, 800, ' ');
  }

  void Put(size_t at, uint64_t v, int width) {
    if (bytes.size() < at + width) bytes.resize(at + width, '\0');
    for (int k = 0; k < width; k++) {
      int shift = 8 * (big ? width - 1 - k : k);
      bytes[at + k] = static_cast<char>((v >> shift) & 0xFF);
    }
  }
  void Int(int word, int32_t v) { Put(4 * (word - 1), static_cast<uint32_t>(v), 4); }
  void Real(int word, float v) { Put(4 * (word - 1), Bits(v), 4); }
  void Chars(size_t at, const std::string& s) {
    if (bytes.size() < at + s.size()) bytes.resize(at + s.size(), '\0');
    bytes.replace(at, s.size(), s);
  }
  void Label(int index, const std::string& s) { Chars(224 + 80 * index, s); }

  // Appends one item of the data mode, its integer parts taken from v.
  void Append(int mode, double v) {
    size_t at = bytes.size();
    switch (mode) {
      case 0: bytes.push_back(static_cast<char>(static_cast<int>(v))); break;
      case 1: Put(at, static_cast<uint16_t>(static_cast<int16_t>(v)), 2); break;
      case 2: Put(at, Bits(static_cast<float>(v)), 4); break;
      case 3:
        Put(at, static_cast<uint16_t>(static_cast<int16_t>(v)), 2);
        Put(at + 2, static_cast<uint16_t>(static_cast<int16_t>(-v)), 2);
        break;
      case 4:
        Put(at, Bits(static_cast<float>(v)), 4);
        Put(at + 4, Bits(static_cast<float>(-v)), 4);
        break;
      case 6: Put(at, static_cast<uint32_t>(static_cast<int32_t>(v)), 4); break;
    }
  }
  void AppendBytes(const std::string& s) { bytes += s; }

  bool big;
  std::string bytes;
};

// The header of an NC x NR x NS map in the given mode with no symmetry records.
inline Image Header(int nc, int nr, int ns, int mode, bool big = false) {
  Image image(big);
  image.Int(1, nc);
  image.Int(2, nr);
  image.Int(3, ns);
  image.Int(4, mode);
  return image;
}

inline int ItemSize(int mode) {
  static const int sizes[] = {1, 2, 4, 4, 8, 0, 4};
  return sizes[mode];
}

// Words of a file in its own byte order.
inline uint32_t Word(const std::string& bytes, int word, bool big = false) {
  uint32_t v = 0;
  for (int k = 0; k < 4; k++) {
    uint32_t b = static_cast<unsigned char>(bytes[4 * (word - 1) + k]);
    v |= b << (8 * (big ? 3 - k : k));
  }
  return v;
}
inline int32_t IntWord(const std::string& bytes, int word) {
  return static_cast<int32_t>(Word(bytes, word));
}
inline float RealWord(const std::string& bytes, int word) {
  uint32_t u = Word(bytes, word);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

inline std::string Padded(const std::string& s, size_t width = 80) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// The file fixture, with the last error cleared and map images stored in its directory.
class MapTest : public xtaltest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    zerv_errno = 0;
  }

  std::string Store(const Image& image, const char* name = "assembled.map") const {
    std::string path = Path(name);
    qeltest::WriteFile(path, image.bytes);
    return path;
  }
  MapFile* OpenImage(const Image& image) { return zerv_cmap_open(Store(image).c_str(), 0); }
};

}  // namespace cmaptest

#endif
