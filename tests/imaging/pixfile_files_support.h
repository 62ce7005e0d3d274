#ifndef QEL_TESTS_PIXFILE_FILES_SUPPORT_H
#define QEL_TESTS_PIXFILE_FILES_SUPPORT_H

// Byte-level builders for the image file tests: small files of every format assembled by hand,
// so that each header field and each broken variant is under the test's control. The image
// helpers (layout sizes, pixel bytes) serve the image class tests too.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/pixfile/image_info.h"
#include "tests/harness/capture.h"

namespace pixtest {

inline std::string le16(std::uint32_t v) {
  return std::string{char(v & 0xff), char((v >> 8) & 0xff)};
}
inline std::string le32(std::uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }
inline std::string be32(std::uint32_t v) {
  return std::string{char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
}
inline std::uint32_t get_le16(std::string const& s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8;
}
inline std::uint32_t get_le32(std::string const& s, std::size_t at) {
  return get_le16(s, at) | get_le16(s, at + 2) << 16;
}
inline std::string bytes(std::vector<int> const& v) {
  std::string s;
  for (int b : v) s += char(b);
  return s;
}

// Bytes per pixel of a layout code (4 for CMYK, ARGB and codes without a layout of their own).
inline int bytes_per_pixel(int type) {
  switch (type) {
    case IMAGEINFO_GREYSCALE: return 1;
    case IMAGEINFO_GREYSCALEA: return 2;
    case IMAGEINFO_RGB:
    case IMAGEINFO_YUV: return 3;
    default: return 4;
  }
}

inline std::vector<unsigned char> pixels_of(image_info const& im) {
  std::size_t const n = std::size_t(im.get_width()) * im.get_height() * im.get_colourspace();
  unsigned char const* p = im.get_pixels();
  return p ? std::vector<unsigned char>(p, p + n) : std::vector<unsigned char>();
}

// Largest difference between two byte sequences of one length (1000 when they differ in length).
inline int max_difference(std::vector<unsigned char> const& a, std::vector<unsigned char> const& b) {
  if (a.size() != b.size()) return 1000;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int const d = int(a[i]) - int(b[i]);
    worst = std::max(worst, d < 0 ? -d : d);
  }
  return worst;
}

// An image of the given type whose bytes are a simple pattern (or the given bytes).
inline image_info make_image(int w, int h, int type, std::vector<unsigned char> data = {}) {
  if (data.empty()) {
    data.resize(std::size_t(w) * h * bytes_per_pixel(type));
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 37 + 11);
  }
  return image_info(w, h, data.data(), type);
}

// Reads and writes through image_info::read and image_info::write, messages captured.
inline int read_quietly(image_info& im, std::string const& path,
                        qeltest::Captured* messages = nullptr) {
  int result = -1;
  qeltest::Captured const c = qeltest::Capture([&] { result = im.read(path.c_str()); });
  if (messages) *messages = c;
  return result;
}
inline int write_quietly(image_info const& im, std::string const& path, int quality = 100) {
  int result = -1;
  qeltest::Capture([&] { result = im.write(path.c_str(), quality); });
  return result;
}

// A file of the given bytes read into a fresh image.
struct ReadBack {
  int result;
  qeltest::Captured messages;
  image_info image;
};
inline ReadBack read_bytes(std::string const& path, std::string const& content) {
  qeltest::WriteFile(path, content);
  ReadBack r{0, {}, image_info()};
  r.result = read_quietly(r.image, path, &r.messages);
  return r;
}

// The image has this size, layout (type and bytes per pixel) and these bytes.
inline ::testing::AssertionResult HasPixels(image_info const& im, int w, int h, int type,
                                            std::vector<unsigned char> const& px) {
  int const bpp = bytes_per_pixel(type);
  if (im.get_width() != w || im.get_height() != h)
    return ::testing::AssertionFailure()
           << "size " << im.get_width() << " x " << im.get_height() << ", wanted " << w << " x " << h;
  if (im.get_colourspace_type() != type || im.get_colourspace() != bpp)
    return ::testing::AssertionFailure() << "type " << im.get_colourspace_type() << " with "
                                         << im.get_colourspace() << " bytes, wanted " << type;
  if (pixels_of(im) != px) return ::testing::AssertionFailure() << "other pixel bytes";
  return ::testing::AssertionSuccess();
}

// The file at path reads (result 1) into a fresh image of this size, layout and these bytes.
inline ::testing::AssertionResult ReadsBackAs(std::string const& path, int w, int h, int type,
                                              std::vector<unsigned char> const& px) {
  image_info back;
  int const result = read_quietly(back, path);
  if (result != 1) return ::testing::AssertionFailure() << "read gave " << result << ", wanted 1";
  return HasPixels(back, w, h, type, px);
}

// ---- PNG ----

inline std::uint32_t crc32(std::string const& s) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
  }
  return c ^ 0xffffffffu;
}
inline std::string png_chunk(char const* type, std::string const& data) {
  std::string body = std::string(type, 4) + data;
  return be32(std::uint32_t(data.size())) + body + be32(crc32(body));
}
// A zlib stream of stored blocks: no compression library needed.
inline std::string zlib_stored(std::string const& raw) {
  std::string out = "\x78\x01";
  std::size_t pos = 0;
  do {
    std::size_t const n = std::min<std::size_t>(65535, raw.size() - pos);
    bool const last = pos + n == raw.size();
    out += char(last ? 1 : 0);
    out += le16(std::uint32_t(n)) + le16(std::uint32_t(~n & 0xffff));
    out += raw.substr(pos, n);
    pos += n;
  } while (pos < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return out + be32(b << 16 | a);
}
// A PNG of the given header whose IDAT holds `scanlines` (filter bytes included) uncompressed.
inline std::string make_png(std::uint32_t w, std::uint32_t h, int depth, int colour_type,
                            std::string const& scanlines, std::string const& before_idat = "") {
  std::string ihdr = be32(w) + be32(h);
  ihdr += char(depth);
  ihdr += char(colour_type);
  ihdr += std::string(3, '\0');
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + before_idat +
         png_chunk("IDAT", zlib_stored(scanlines)) + png_chunk("IEND", "");
}

// ---- GIF ----

struct GifBits {
  std::string data;
  std::uint32_t acc = 0;
  int nbits = 0;
  void put(int code, int size) {
    acc |= std::uint32_t(code) << nbits;
    nbits += size;
    while (nbits >= 8) {
      data += char(acc & 0xff);
      acc >>= 8;
      nbits -= 8;
    }
  }
  std::string finish() {
    if (nbits > 0) data += char(acc & 0xff);
    return data;
  }
};
// LZW data that a decoder reads as the given indices: a clear code before every pair of
// literals keeps the code size fixed. Packed into sub-blocks and ended by a zero block.
inline std::string gif_lzw(std::vector<int> const& indices, int min_code_size) {
  int const clear = 1 << min_code_size, size = min_code_size + 1;
  GifBits bits;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) bits.put(clear, size);
    bits.put(indices[i], size);
  }
  bits.put(clear + 1, size);
  std::string const raw = bits.finish();
  std::string out(1, char(min_code_size));
  for (std::size_t pos = 0; pos < raw.size(); pos += 255) {
    std::string const part = raw.substr(pos, 255);
    out += char(part.size());
    out += part;
  }
  return out + '\0';
}
// A colour table padded to a power of two; returns its size field (0-7) through bits.
inline std::string gif_table(std::vector<std::vector<int>> const& colours, int& size_field) {
  size_field = 0;
  while ((2u << size_field) < colours.size()) ++size_field;
  std::string out;
  for (std::size_t i = 0; i < (2u << size_field); ++i)
    for (int c = 0; c < 3; ++c) out += char(i < colours.size() ? colours[i][c] : 0);
  return out;
}
inline std::string gif_screen(int w, int h, std::vector<std::vector<int>> const& global) {
  std::string out = "GIF89a" + le16(w) + le16(h);
  int field = 0;
  std::string table = global.empty() ? "" : gif_table(global, field);
  out += char(global.empty() ? 0 : (0x80 | 0x70 | field));
  out += std::string("\0\0", 2);
  return out + table;
}
inline std::string gif_control(bool transparent, int index) {
  return std::string("\x21\xf9\x04", 3) + char(transparent ? 1 : 0) + std::string("\0\0", 2) +
         char(index) + '\0';
}
// An image descriptor and its data; the indices are given in file order.
inline std::string gif_image(int left, int top, int w, int h, bool interlace,
                             std::vector<std::vector<int>> const& local,
                             std::vector<int> const& indices, int min_code_size = 2) {
  std::string out = "," + le16(left) + le16(top) + le16(w) + le16(h);
  int field = 0;
  std::string table = local.empty() ? "" : gif_table(local, field);
  out += char((local.empty() ? 0 : (0x80 | field)) | (interlace ? 0x40 : 0));
  return out + table + gif_lzw(indices, min_code_size);
}

// ---- TIFF (little-endian, one directory) ----

struct TiffEntry {
  std::uint16_t tag;
  std::uint16_t type;  // 3 SHORT, 4 LONG, 5 RATIONAL
  std::vector<std::uint32_t> values;
};
// The file holds the header, then `data` at offset 8, then the directory. Entries must come
// in ascending tag order.
inline std::string make_tiff(std::vector<TiffEntry> const& entries, std::string const& data) {
  std::string out = std::string("II*\0", 4);
  std::string extra;
  std::size_t const ifd = 8 + data.size() + (data.size() & 1);
  std::size_t const extra_at = ifd + 2 + entries.size() * 12 + 4;
  std::string dir = le16(std::uint32_t(entries.size()));
  for (TiffEntry const& e : entries) {
    std::string value;
    for (std::uint32_t v : e.values) value += e.type == 3 ? le16(v) : le32(v);
    std::uint32_t const count =
        e.type == 5 ? std::uint32_t(e.values.size() / 2) : std::uint32_t(e.values.size());
    dir += le16(e.tag) + le16(e.type) + le32(count);
    if (value.size() <= 4) {
      dir += value + std::string(4 - value.size(), '\0');
    } else {
      dir += le32(std::uint32_t(extra_at + extra.size()));
      extra += value;
    }
  }
  dir += le32(0);
  out += le32(std::uint32_t(ifd)) + data + std::string(data.size() & 1, '\0');
  return out + dir + extra;
}

}  // namespace pixtest

#endif
