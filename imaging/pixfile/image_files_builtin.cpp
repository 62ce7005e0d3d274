// The formats coded here without a library: the PPM family, raw RGBA, planar YUV, Windows BMP,
// WBMP and X11 bitmaps.

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "imaging/pixfile/image_files.h"
#include "imaging/pixfile/image_files_internal.h"

using namespace pixfile_io;

namespace {

// The writers refuse an image whose buffer does not hold what its sizes promise.
template <class E>
void require_pixels(image_info const& image) {
  if (!image.get_pixels() ||
      image_bytes(image.get_width(), image.get_height(), image.get_colourspace()) == 0)
    throw E();
}

// ---- PPM family ----

bool is_ppm_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Used where the file ends too early. Content that is present but malformed throws the same
// exception without this message.
[[noreturn]] void ppm_failure() {
  std::printf("Error reading ppm\n");
  throw ImageInfoReadPPMExc();
}

void skip_ppm_comment(FILE* fp) {
  // The newline that ends the comment is consumed as well.
  for (int c = std::getc(fp); c != '\n'; c = std::getc(fp))
    if (c == EOF) ppm_failure();
}

// First character after white space and comments (EOF at the end of the file).
int skip_ppm_space(FILE* fp) {
  for (;;) {
    int const c = std::getc(fp);
    if (c == '#')
      skip_ppm_comment(fp);
    else if (!is_ppm_space(c))
      return c;
  }
}

// A decimal number of a PPM header or plain raster; found tells whether there were digits.
// Values too large for an int saturate, so absurd sizes are refused rather than wrapped.
int read_ppm_number(FILE* fp, bool& found) {
  int c = skip_ppm_space(fp);
  long long value = 0;
  found = false;
  while (c >= '0' && c <= '9') {
    found = true;
    // Growth stops once the value has passed INT_MAX, so it stays below about ten times that and
    // cannot overflow a long long; the remaining digits are still consumed.
    if (value <= INT_MAX) value = value * 10 + (c - '0');
    c = std::getc(fp);
  }
  // A comment may touch the number. For "255#note" the comment is dropped and a newline takes its
  // place, so a raw header still shows the white space that must follow it.
  if (found && c == '#') {
    skip_ppm_comment(fp);
    c = '\n';
  }
  // The character after the digits goes back into the stream, because readppm has to check the one
  // that ends a raw header.
  if (c != EOF) std::ungetc(c, fp);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// maxval must be at least 1, which readppm ensures. With maxval 15 a sample of 7 gives 7 * 255 /
// 15 = 119. The largest product, 65535 * 255, fits in an int.
unsigned char scale_sample(int v, int maxval) {
  if (v > maxval) v = maxval;
  return static_cast<unsigned char>(v * 255 / maxval);
}

// ---- XBM ----

bool starts_with_word(char const*& p, char const* word) {
  while (*p == ' ' || *p == '\t') ++p;
  std::size_t const n = std::strlen(word);
  // The word must be followed by a blank, so "staticx" does not match "static". On a mismatch p
  // has still moved past the leading blanks, which is harmless to a further try.
  if (std::strncmp(p, word, n) != 0 || !(p[n] == ' ' || p[n] == '\t')) return false;
  p += n;
  return true;
}

// Bytes of an XBM body are separated by white space, commas or both.
bool is_xbm_separator(int c) { return c == ',' || std::isspace(c); }

// Next word of an XBM body, at most cap - 1 characters kept.
bool read_xbm_token(FILE* fp, char* token, std::size_t cap) {
  int c = std::getc(fp);
  while (c != EOF && is_xbm_separator(c)) c = std::getc(fp);
  if (c == EOF) return false;
  std::size_t n = 0;
  while (c != EOF && !is_xbm_separator(c)) {
    // Characters beyond the capacity are dropped but still read, so the next call starts at the
    // next word and not in the middle of this one.
    if (n + 1 < cap) token[n++] = static_cast<char>(c);
    c = std::getc(fp);
  }
  token[n] = '\0';
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A missing number comes back as 0, which the checks on size and maxval in readppm refuse.
int image_info::get_next_ppm_token(FILE* fp) {
  bool found;
  return read_ppm_number(fp, found);
}

// Reads the six forms P1 to P6: up to 3 the samples are text, from 4 on they are bytes. The object
// is touched only by install_pixels at the end, so a failure leaves the former image in place.
void image_info::readppm(char const* filename) {
  InFile file = open_for_reading<ImageInfoReadPPMExc>(filename, "readppm");
  FILE* fp = file.get();
  int const magic = std::getc(fp);
  int const digit = std::getc(fp);
  if (magic == EOF || digit == EOF) ppm_failure();
  if (magic != 'P' || digit < '1' || digit > '6') throw ImageInfoReadPPMExc();
  int const form = digit - '0';
  bool const raw = form >= 4;

  int const w = get_next_ppm_token(fp);
  int const h = get_next_ppm_token(fp);
  // Bitmaps have no maxval in their header; asking for one would eat the start of the raster.
  int const maxval = (form == 1 || form == 4) ? 1 : get_next_ppm_token(fp);
  // Two-byte raw samples are not supported; plain samples may go up to 65535.
  if (maxval < 1 || maxval > (raw ? 255 : 65535)) throw ImageInfoReadPPMExc();

  if (raw) {
    // Exactly one white-space byte is taken, since the next byte is already a sample and may
    // itself have the value of a space or newline.
    int const c = std::getc(fp);
    if (c == EOF) ppm_failure();
    if (!is_ppm_space(c)) throw ImageInfoReadPPMExc();
  } else {
    int const c = skip_ppm_space(fp);
    if (c == EOF) ppm_failure();
    std::ungetc(c, fp);
  }

  int const bpp = (form == 3 || form == 6) ? 3 : 1;
  std::size_t const bytes = image_bytes(w, h, bpp);
  if (bytes == 0) throw ImageInfoReadPPMExc();
  // A raw bitmap packs eight pixels to a byte with whole bytes per row, so a width of 10 needs 2
  // bytes a row. For the text forms the number of samples is a lower bound, as each takes at least
  // one character. An unknown remainder skips the check.
  std::int64_t const remaining = stream_remaining(fp);
  // The raster has to be in the file before anything is allocated for it.
  std::uint64_t const needed =
      form == 4 ? std::uint64_t((w + 7) / 8) * std::uint64_t(h) : std::uint64_t(bytes);
  if (remaining >= 0 && needed > std::uint64_t(remaining)) {
    if (raw) std::printf("fread error\n");
    throw ImageInfoReadPPMExc();
  }

  Pixels buf(new unsigned char[bytes]);
  unsigned char* out = buf.get();
  switch (form) {
    case 1:
      for (std::size_t i = 0; i < bytes; ++i) {
        // Single characters are read, not numbers, because the digits of a plain bitmap may stand
        // without spaces, as in "0110". A 1 is black and becomes 0.
        int const c = skip_ppm_space(fp);
        if (c != '0' && c != '1') throw ImageInfoReadPPMExc();
        out[i] = c == '1' ? 0 : 255;
      }
      break;
    case 2:
    case 3:
      for (std::size_t i = 0; i < bytes; ++i) {
        bool found;
        int const v = read_ppm_number(fp, found);
        if (!found) throw ImageInfoReadPPMExc();
        out[i] = scale_sample(v, maxval);
      }
      break;
    case 4: {
      // The leftmost pixel is the highest bit: pixel 10 is bit 0x20 of byte 1. Unused bits at the
      // end of a row are ignored.
      std::size_t const row_bytes = (std::size_t(w) + 7) / 8;
      std::unique_ptr<unsigned char[]> row(new unsigned char[row_bytes]);
      for (int y = 0; y < h; ++y) {
        read_or_throw<ImageInfoReadPPMExc>(row.get(), 1, row_bytes, fp);
        for (int x = 0; x < w; ++x)
          out[std::size_t(y) * w + x] = (row[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
      }
      break;
    }
    default:
      // Raw grey and colour samples alike are scaled to 0-255 by their maxval.
      read_or_throw<ImageInfoReadPPMExc>(out, 1, bytes, fp);
      if (maxval != 255)
        for (std::size_t i = 0; i < bytes; ++i) out[i] = scale_sample(out[i], maxval);
      break;
  }
  install_pixels(*this, w, h, bpp, bpp == 3 ? IMAGEINFO_RGB : IMAGEINFO_GREYSCALE, buf.release());
}

void image_info::writeppm(FILE* fp) const {
  StreamGuard guard(fp);
  if (get_colourspace_type() != IMAGEINFO_RGB) {
    // The object is const, so a copy is converted. The nested call closes the stream, hence the
    // release from this guard; without it the stream would be closed twice. The recursion ends
    // because the copy is then of type RGB.
    image_info rgb(*this);
    rgb.convert_rgb();
    rgb.writeppm(guard.release());
    return;
  }
  require_pixels<ImageInfoWritePPMExc>(*this);
  std::fprintf(fp, "P6\n# CREATOR: Zerv's Write PPM util\n%d %d\n%d\n", width, height, 255);
  std::size_t const row = std::size_t(width) * 3;
  for (int y = 0; y < height; ++y)
    write_or_throw<ImageInfoWritePPMExc>(pixels + row * y, 1, row, fp);
  finish_stream<ImageInfoWritePPMExc>(guard);
}

// The file has no header, so the largest square that fits is taken. 1,000,000 bytes are 250,000
// pixels, read as 500 x 500; 40 bytes give 3 x 3 and the last 4 bytes are ignored. A source
// without a known size, such as a pipe, is refused.
void image_info::readrgba(char const* filename) {
  InFile file = open_for_reading<ImageInfoReadRGBExc>(filename, "readrgba");
  std::int64_t const size = stream_size(file.get());
  if (size < 0) throw ImageInfoReadRGBExc();
  std::uint64_t const n = std::uint64_t(size) / 4;
  std::uint64_t side = 0;
  while ((side + 1) * (side + 1) <= n && side < (1u << 20)) ++side;
  std::size_t const bytes = image_bytes(std::int64_t(side), std::int64_t(side), 4);
  if (bytes == 0) throw ImageInfoReadRGBExc();
  Pixels buf(new unsigned char[bytes]);
  read_or_throw<ImageInfoReadRGBExc>(buf.get(), 1, bytes, file.get());
  install_pixels(*this, int(side), int(side), 4, IMAGEINFO_RGBA, buf.release());
}

// Writes the three planes one after another without a header, so a reader has to know the size by
// other means.
void image_info::writeyuv(FILE* fp) const {
  StreamGuard guard(fp);
  require_pixels<ImageInfoWriteYUVExc>(*this);
  yuv_data const yuv = getyuv(true);
  // The planes are owned here at once, so that a failed write releases them.
  std::unique_ptr<unsigned char[]> y(yuv.y), u(yuv.u), v(yuv.v);
  // The sizes come from the converted data and not from the image. For 4 x 4 the planes take 16 +
  // 4 + 4 = 24 bytes.
  std::size_t const w = std::size_t(yuv.width), h = std::size_t(yuv.height);
  auto plane = [&](unsigned char const* p, std::size_t pw, std::size_t ph) {
    for (std::size_t r = 0; r < ph; ++r) {
      write_or_throw<ImageInfoWriteYUVExc>(p + r * pw, 1, pw, fp);
      std::fflush(fp);
    }
  };
  plane(y.get(), w, h);
  plane(u.get(), w / 2, h / 2);
  plane(v.get(), w / 2, h / 2);
  finish_stream<ImageInfoWriteYUVExc>(guard);
}

// Writes a 54-byte header, a palette for grey images only, and then the rows from the bottom up.
// Other layouts are converted in a copy first, and the nested call takes over the stream.
void image_info::writebmp(FILE* fp) const {
  StreamGuard guard(fp);
  int const type = get_colourspace_type();
  if (type != IMAGEINFO_GREYSCALE && type != IMAGEINFO_RGB && type != IMAGEINFO_RGBA) {
    // Layouts with alpha keep it as 32-bit RGBA; every other layout goes out as RGB.
    image_info copy(*this);
    if (type == IMAGEINFO_GREYSCALEA || type == IMAGEINFO_ARGB)
      copy.convert_rgba();
    else
      copy.convert_rgb();
    copy.writebmp(guard.release());
    return;
  }
  require_pixels<ImageInfoWriteBMPExc>(*this);
  std::uint32_t const bpp = std::uint32_t(colourspace);
  std::uint32_t const row_bytes = std::uint32_t(width) * bpp;
  // Rows are filled up to a multiple of four: 15 bytes get 1 more, and the outer remainder turns
  // the 4 that 16 bytes would get into 0.
  std::uint32_t const padding = (4 - row_bytes % 4) % 4;
  std::uint32_t const palette_bytes = type == IMAGEINFO_GREYSCALE ? 1024 : 0;
  std::uint32_t const data_offset = 54 + palette_bytes;
  // Computed in 64 bits so that the comparison below sees the true size before it is narrowed to
  // the header's 32-bit fields.
  std::uint64_t const image_size = std::uint64_t(row_bytes + padding) * std::uint64_t(height);
  if (data_offset + image_size > UINT32_MAX) throw ImageInfoWriteBMPExc();

  // The fields not set below, such as the one for compression, rely on this initialiser to be
  // zero.
  unsigned char header[54] = {'B', 'M'};
  put_le32(header + 2, std::uint32_t(data_offset + image_size));  // the whole file
  put_le32(header + 10, data_offset);
  put_le32(header + 14, 40);
  put_le32(header + 18, std::uint32_t(width));
  put_le32(header + 22, std::uint32_t(height));
  put_le16(header + 26, 1);
  put_le16(header + 28, bpp * 8);
  put_le32(header + 34, std::uint32_t(image_size));
  put_le32(header + 38, 600);
  put_le32(header + 42, 600);
  write_or_throw<ImageInfoWriteBMPExc>(header, 1, sizeof header, fp);
  if (palette_bytes) {
    unsigned char palette[1024];
    for (int i = 0; i < 256; ++i) {
      // Entry i is grey level i. readbmp looks for precisely this ramp to return a one-channel
      // image instead of RGBA.
      palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<unsigned char>(i);
      palette[4 * i + 3] = 1;
    }
    write_or_throw<ImageInfoWriteBMPExc>(palette, 1, sizeof palette, fp);
  }

  // Blue and red change places once for the whole image.
  std::size_t const bytes = std::size_t(row_bytes) * std::size_t(height);
  // The exchange is done in a copy because the image is const. Grey has one byte per pixel and
  // nothing to exchange; with four bytes the alpha stays in place.
  std::unique_ptr<unsigned char[]> swapped(new unsigned char[bytes]);
  std::memcpy(swapped.get(), pixels, bytes);
  if (bpp >= 3)
    for (std::size_t i = 0; i < bytes; i += bpp) std::swap(swapped[i], swapped[i + 2]);
  unsigned char const zeros[4] = {0, 0, 0, 0};
  // A positive height in the header means that the bottom row comes first.
  for (int y = height - 1; y >= 0; --y) {
    write_or_throw<ImageInfoWriteBMPExc>(swapped.get() + std::size_t(y) * row_bytes, 1,
                                         row_bytes, fp);
    if (padding) write_or_throw<ImageInfoWriteBMPExc>(zeros, 1, padding, fp);
  }
  finish_stream<ImageInfoWriteBMPExc>(guard);
}

// Reads the header fields strictly in file order, each into the same scratch bytes b, so a value
// must be taken out before the next call. Checks follow once the header is complete, and the pixel
// data is then reached by seeking. Indexed images come out as grey or RGBA, others as RGB or RGBA.
void image_info::readbmp(char const* filename) {
  InFile file = open_for_reading<ImageInfoReadBMPExc>(filename, "readbmp");
  FILE* fp = file.get();
  // A short read of a header field prints "fread error" and then the field's own line.
  auto field = [fp](void* p, std::size_t n, char const* message, bool fatal) {
    // A field marked as not fatal returns false when it is short, and reading goes on with what b
    // holds.
    if (std::fread(p, 1, n, fp) == n) return true;
    std::printf("fread error\n");
    if (message) std::fprintf(stderr, "%s", message);
    if (fatal) throw ImageInfoReadBMPExc();
    return false;
  };
  unsigned char b[4] = {0, 0, 0, 0};
  if (std::fread(b, 1, 2, fp) != 2 || b[0] != 'B' || b[1] != 'M') {
    std::fprintf(stderr, "Error: not a BMP file\n");
    throw ImageInfoReadBMPExc();
  }
  field(b, 4, nullptr, true);  // file size
  field(b, 4, nullptr, true);  // reserved
  field(b, 4, "Error getting offset\n", true);
  std::uint32_t const data_offset = get_le32(b);
  field(b, 4, nullptr, true);
  std::uint32_t const info_size = get_le32(b);
  field(b, 4, "Error getting width\n", true);
  std::int32_t const w = std::int32_t(get_le32(b));
  field(b, 4, "Error getting height\n", true);
  std::int32_t const h = std::int32_t(get_le32(b));
  field(b, 2, "Error getting nplanes\n", true);
  int const planes = int(get_le16(b));
  if (planes != 1) {
    std::printf("Error: number of Planes not 1!, %d\n", planes);
    throw ImageInfoReadBMPExc();
  }
  // Cleared so that a missing bit count reads as 0, which is refused further down.
  b[0] = b[1] = 0;
  field(b, 2, nullptr, false);
  int bits = std::int16_t(get_le16(b));
  // Cleared so that a missing compression field counts as 0, uncompressed.
  b[0] = b[1] = b[2] = b[3] = 0;
  field(b, 4, "Error getting comp\n", false);
  std::uint32_t const compression = get_le32(b);
  field(b, 4, "Error getting bitmap_size\n", false);
  field(b, 4, "Error getting horiz_res\n", false);
  field(b, 4, "Error getting vert_res\n", false);
  field(b, 4, "Error getting colours_used\n", false);

  // The palette follows the info header, whatever its length.
  std::uint64_t const palette_offset = 14 + std::uint64_t(info_size);
  if (info_size < 40 || data_offset < palette_offset) throw ImageInfoReadBMPExc();
  // The palette is what lies between the info header and the pixels: with data at 1078 and a
  // 40-byte header, (1078 - 54) / 4 = 256 entries. The cap keeps the read within the palette
  // array.
  std::uint64_t entries = (data_offset - palette_offset) / 4;
  if (entries > 256) entries = 256;
  // The count was read as a signed 16-bit number; a negative one is taken as 8-bit grey without a
  // palette.
  if (bits < 0) {
    bits = 8;
    entries = 0;
  }
  if (data_offset >= 8 && std::fseek(fp, long(data_offset) - 8, SEEK_SET) == 0)
    field(b, 4, "Error getting ncolheader\n", false);

  if (bits != 8 && bits != 24 && bits != 32) {
    std::printf("Bits per Pixel not supported: (%d)\n", bits);
    throw ImageInfoReadBMPExc();
  }
  // Run-length coded rows would be read as garbage. Bit fields are taken when they
  // describe the usual blue, green, red, alpha order of 32-bit pixels.
  bool fields_ok = compression == 0;
  if (compression == 3 && bits == 32) {
    unsigned char masks[12];
    // The masks start right after the first 54 bytes. Red in 0x00ff0000 is the third byte of a
    // little-endian pixel, which is the order the final exchange of bytes expects.
    fields_ok = std::fseek(fp, 54, SEEK_SET) == 0 && std::fread(masks, 1, 12, fp) == 12 &&
                get_le32(masks) == 0x00ff0000u && get_le32(masks + 4) == 0x0000ff00u &&
                get_le32(masks + 8) == 0x000000ffu;
  }
  if (!fields_ok) {
    std::printf("Compression not supported: (%u)\n", unsigned(compression));
    throw ImageInfoReadBMPExc();
  }
  int const bpp = bits / 8;
  std::size_t const bytes = image_bytes(w, h, bpp);
  if (bytes == 0) throw ImageInfoReadBMPExc();
  std::size_t const row_bytes = std::size_t(w) * bpp;
  std::size_t const padding = (4 - row_bytes % 4) % 4;

  unsigned char palette[256 * 4];
  if (bits == 8 && entries > 0) {
    if (std::fseek(fp, long(palette_offset), SEEK_SET) != 0) throw ImageInfoReadBMPExc();
    read_or_throw<ImageInfoReadBMPExc>(palette, 4, entries, fp);
  }
  if (std::fseek(fp, long(data_offset), SEEK_SET) != 0) throw ImageInfoReadBMPExc();
  // Rows that are not in the file are reported before anything is allocated for them.
  std::int64_t const remaining = stream_remaining(fp);
  if (remaining >= 0 && std::uint64_t(remaining) < (row_bytes + padding) * std::uint64_t(h)) {
    // Tells which message fits. With rows of 15 + 1 bytes, 47 remaining bytes make 2 full rows and
    // 15 over, so only padding is missing; with 40 remaining, 8 are over and the pixels of row 2
    // are incomplete.
    std::uint64_t const complete = std::uint64_t(remaining) / (row_bytes + padding);
    std::printf("fread error\n");
    if (std::uint64_t(remaining) - complete * (row_bytes + padding) >= row_bytes)
      std::fprintf(stderr, "Error reading scanpadding\n");
    else
      std::fprintf(stderr, "Error reading pixels, %d of %d\n", int(complete), int(h));
    throw ImageInfoReadBMPExc();
  }
  Pixels buf(new unsigned char[bytes]);
  for (std::int32_t r = 0; r < h; ++r) {
    // File row r goes to image row h - 1 - r, turning the bottom-up order round. The result is
    // still checked here because the amount remaining may have been unknown.
    if (std::fread(buf.get() + std::size_t(h - 1 - r) * row_bytes, 1, row_bytes, fp) !=
        row_bytes) {
      std::printf("fread error\n");
      std::fprintf(stderr, "Error reading pixels, %d of %d\n", int(r), int(h));
      throw ImageInfoReadBMPExc();
    }
    if (padding && std::fread(b, 1, padding, fp) != padding) {
      std::printf("fread error\n");
      std::fprintf(stderr, "Error reading scanpadding\n");
      throw ImageInfoReadBMPExc();
    }
  }

  // Without a palette the bytes themselves are the grey levels.
  if (bits == 8 && entries == 0) {
    install_pixels(*this, w, h, 1, IMAGEINFO_GREYSCALE, buf.release());
    return;
  }
  if (bits == 8) {
    std::size_t const n = std::size_t(w) * std::size_t(h);
    // Our own grey files carry the grey ramp as palette: they read back grey.
    bool grey_ramp = true;
    for (unsigned i = 0; i < entries && grey_ramp; ++i)
      grey_ramp = palette[4 * i] == i && palette[4 * i + 1] == i && palette[4 * i + 2] == i;
    if (grey_ramp) {
      // A ramp may be shorter than 256. With 16 entries an index of 20 has no colour and the file
      // is refused, just as for a coloured palette.
      for (std::size_t i = 0; i < n; ++i)
        if (buf[i] >= entries) throw ImageInfoReadBMPExc();
      install_pixels(*this, w, h, 1, IMAGEINFO_GREYSCALE, buf.release());
      return;
    }
    // The size is checked again because four bytes per pixel replace one.
    std::size_t const out_bytes = image_bytes(w, h, 4);
    if (out_bytes == 0) throw ImageInfoReadBMPExc();
    Pixels rgba(new unsigned char[out_bytes]);
    for (std::size_t i = 0; i < n; ++i) {
      unsigned const index = buf[i];
      if (index >= entries) throw ImageInfoReadBMPExc();
      // Palette entries are stored blue, green, red; the fourth byte is not used and the result is
      // fully opaque.
      unsigned char const* e = palette + 4 * index;
      rgba[4 * i] = e[2];
      rgba[4 * i + 1] = e[1];
      rgba[4 * i + 2] = e[0];
      rgba[4 * i + 3] = 255;
    }
    install_pixels(*this, w, h, 4, IMAGEINFO_RGBA, rgba.release());
    return;
  }
  // Blue, green, red becomes red, green, blue; in 32-bit pixels the alpha at offset 3 stays.
  for (std::size_t i = 0; i < bytes; i += bpp) std::swap(buf[i], buf[i + 2]);
  install_pixels(*this, w, h, bpp, bits == 24 ? IMAGEINFO_RGB : IMAGEINFO_RGBA, buf.release());
}

// The output always measures 64 x 64 whatever the size or proportions of the image: a 4-byte
// header and 512 bytes of pixels. Scaling and conversion work on a copy.
void image_info::writewbmp(FILE* fp) const {
  StreamGuard guard(fp);
  require_pixels<ImageInfoWriteWBMPExc>(*this);
  image_info copy(*this);
  copy.ScaleImage(64, 64);
  copy.convert_greyscale();
  unsigned char const header[4] = {0, 0, 64, 64};
  std::size_t const written = std::fwrite(header, 1, 4, fp);
  if (written != 4) {
    std::printf("Couldn't write WBMP-Header %ld %lu in image_info::writewbmp\n", long(written),
                4ul);
    throw ImageInfoWriteWBMPExc();
  }
  // One bit per pixel makes 8 bytes a row. Levels above 128 set their bit, the leftmost pixel in
  // the highest one, so pixel 10 is 0x20 of byte 1; a level of exactly 128 stays clear.
  unsigned char bits[64 * 8] = {};
  unsigned char const* grey = copy.get_pixels();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (grey[y * 64 + x] > 128) bits[y * 8 + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
  if (std::fwrite(bits, 1, sizeof bits, fp) != sizeof bits) {
    std::printf("Couldn't write WBMP pixels in image_info::writewbmp.\n");
    throw ImageInfoWriteWBMPExc();
  }
  finish_stream<ImageInfoWriteWBMPExc>(guard);
}

// Works in three steps: the two size defines, the line that declares the array, and then the
// bytes. The order matters, as lines passed over in one step are not seen again by the next.
void image_info::readxbm(char const* filename) {
  InFile file = open_for_reading<ImageInfoReadXBMExc>(filename, "readxbm");
  FILE* fp = file.get();
  char line[1025];
  long long w = -1, h = -1;
  auto ends_with = [](std::string const& s, char const* tail) {
    std::size_t const n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
  };
  // Stops as soon as both sizes are known, so that the declaration is left for the next loop.
  while ((w < 0 || h < 0) && std::fgets(line, sizeof line, fp)) {
    char const* p = line;
    if (std::strncmp(p, "#define", 7) != 0 || !(p[7] == ' ' || p[7] == '\t')) continue;
    p += 7;
    while (*p == ' ' || *p == '\t') ++p;
    char const* name_start = p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    std::string const name(name_start, p);
    while (*p == ' ' || *p == '\t') ++p;
    // Defines without a number are passed over; those with other names, such as a hot spot, are
    // parsed but change nothing.
    if (name.empty() || !(*p == '-' || (*p >= '0' && *p <= '9'))) continue;
    bool const negative = *p == '-';
    if (negative) ++p;
    long long value = 0;
    // Saturates as read_ppm_number does, so a long run of digits cannot overflow.
    for (; *p >= '0' && *p <= '9'; ++p)
      if (value <= INT_MAX) value = value * 10 + (*p - '0');
    if (negative) value = 0;  // a size of its own kind: refused below
    if (ends_with(name, "_width"))
      w = value;
    else if (ends_with(name, "_height"))
      h = value;
  }
  if (w <= 0 || h <= 0) throw ImageInfoReadXBMExc();

  bool found = false;
  char const* rest = nullptr;
  while (!found && std::fgets(line, sizeof line, fp)) {
    char const* p = line;
    if (!starts_with_word(p, "static")) continue;
    // Tries are made on a copy because starts_with_word moves its pointer when it matches.
    char const* q = p;
    bool const is_short = starts_with_word(q, "short");
    if (!is_short) {
      q = p;
      // The result is ignored on purpose: "static char" and "static unsigned char" are both
      // accepted.
      starts_with_word(q, "unsigned");
      if (!starts_with_word(q, "char")) continue;
    }
    while (*q == ' ' || *q == '\t') ++q;
    if (!*q || std::isspace(static_cast<unsigned char>(*q))) continue;
    // Sixteen-bit X10 bitmaps are recognised but not unpacked.
    if (is_short) throw ImageInfoReadXBMExc();
    found = true;
    rest = std::strchr(q, '{');
  }
  if (!found) throw ImageInfoReadXBMExc();

  // Data that follow the "{" on its own line are part of the array.
  std::string const pending = rest ? std::string(rest + 1) : std::string();
  // Rows start on a new byte, so a width of 10 takes 2 values per row.
  std::size_t const row_tokens = (std::size_t(w) + 7) / 8;
  // Every byte takes at least three characters of the file.
  std::int64_t const remaining = stream_remaining(fp);
  std::size_t const bytes = image_bytes(w, h, 1);
  if (bytes == 0 || (remaining >= 0 && row_tokens * std::uint64_t(h) * 3 >
                                           std::uint64_t(remaining) + pending.size()))
    throw ImageInfoReadXBMExc();

  std::size_t pending_pos = 0;
  // Serves the words left on the declaration line first and goes to the file once they are used
  // up. Overlong words are cut as in read_xbm_token.
  auto next_token = [&](char* token, std::size_t cap) {
    while (pending_pos < pending.size() &&
           is_xbm_separator(static_cast<unsigned char>(pending[pending_pos])))
      ++pending_pos;
    if (pending_pos < pending.size()) {
      std::size_t n = 0;
      while (pending_pos < pending.size() &&
             !is_xbm_separator(static_cast<unsigned char>(pending[pending_pos]))) {
        if (n + 1 < cap) token[n++] = pending[pending_pos];
        ++pending_pos;
      }
      token[n] = '\0';
      return true;
    }
    return read_xbm_token(fp, token, cap);
  };

  Pixels buf(new unsigned char[bytes]);
  char token[64];
  for (long long y = 0; y < h; ++y) {
    for (std::size_t j = 0; j < row_tokens; ++j) {
      if (!next_token(token, sizeof token)) throw ImageInfoReadXBMExc();
      // The two characters after the leading "0x".
      int const hi = std::strlen(token) > 2 ? hex_digit(token[2]) : -1;
      if (hi < 0) throw ImageInfoReadXBMExc();
      // The length test above guarantees that token[3] is at least the terminator, which is no hex
      // digit. So "0x5" gives 5 and "0x3c" gives 60.
      int const lo = hex_digit(token[3]);
      int const value = lo < 0 ? hi : hi * 16 + lo;
      // Here the lowest bit is the leftmost pixel, the reverse of a raw PBM: 0x01 blackens the
      // first of eight. Bits beyond the width are skipped.
      for (int k = 0; k < 8; ++k) {
        std::size_t const x = j * 8 + k;
        if (x >= std::size_t(w)) break;
        buf[std::size_t(y) * std::size_t(w) + x] = (value >> k) & 1 ? 0 : 255;
      }
    }
  }
  install_pixels(*this, int(w), int(h), 1, IMAGEINFO_GREYSCALE, buf.release());
}

// The name goes into the text as it is and should be a valid C identifier; the file name form
// prepares one, and null becomes "image". The image is turned to grey and dithered in a copy
// before its pixels are reduced to bits.
void image_info::writexbm(FILE* fp, char const* name) const {
  StreamGuard guard(fp);
  require_pixels<ImageInfoWriteXBMExc>(*this);
  if (!name) name = "image";
  image_info grey(*this);
  grey.convert_greyscale();
  grey.Dither(0);
  unsigned char const* p = grey.get_pixels();
  int const w = grey.get_width(), h = grey.get_height();
  std::fprintf(fp, "#define %s_width %d\n", name, w);
  std::fprintf(fp, "#define %s_height %d\n", name, h);
  std::fprintf(fp, "static char %s_bits[] ={\n", name);
  int const row_bytes = (w + 7) / 8;
  for (int y = 0; y < h; ++y) {
    for (int j = 0; j < row_bytes; ++j) {
      unsigned value = 0;
      // The reverse of the unpacking in readxbm: dark pixels set their bit, lowest bit first, and
      // places beyond the width stay 0.
      for (int k = 0; k < 8 && j * 8 + k < w; ++k)
        if (p[std::size_t(y) * w + j * 8 + k] < 128) value |= 1u << k;
      std::fprintf(fp, "0x%02x, ", value);
      // Breaks the line after values 0, 12, 24 and so on, counted over the whole image: the first
      // line holds one value and the following ones twelve.
      if ((std::size_t(y) * row_bytes + j) % 12 == 0) std::fprintf(fp, "\n");
    }
  }
  std::fprintf(fp, "};\n");
  finish_stream<ImageInfoWriteXBMExc>(guard);
}
