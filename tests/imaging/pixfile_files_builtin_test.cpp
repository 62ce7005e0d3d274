// The built-in formats: PPM family, raw RGBA, YUV, BMP, WBMP and XBM, their exact layouts and
// round trips.

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/pixfile/image_files.h"
#include "tests/imaging/pixfile_files_support.h"
#include "tests/harness/capture.h"

using pixtest::bytes;
using pixtest::get_le16;
using pixtest::get_le32;
using pixtest::le16;
using pixtest::le32;
using pixtest::HasPixels;
using pixtest::make_image;
using pixtest::pixels_of;
using pixtest::read_bytes;
using pixtest::read_quietly;
using pixtest::ReadBack;
using pixtest::ReadsBackAs;
using pixtest::write_quietly;

namespace {

using Bytes = std::vector<unsigned char>;

// ---- PPM ----

TEST(PpmFile, WrittenAsP6AndReadBackIdentical) {
  qeltest::TempDir dir;
  std::string const path = dir.file("a.ppm");
  // A first red byte of 32 or 10 must not be taken for header white space.
  for (unsigned char first : {32, 10, 0, 255}) {
    // Two RGB pixels, so the raster is exactly six bytes and directly follows the newline that
    // ends the header.
    Bytes data = {first, 1, 2, 3, 4, 5};
    image_info const im = make_image(2, 1, IMAGEINFO_RGB, data);
    ASSERT_EQ(write_quietly(im, path), 1);
    std::string const file = qeltest::ReadFile(path);
    // The whole file is compared, comment line included. Building the raster from iterators keeps
    // a first byte of 0, which a C string would end at.
    EXPECT_EQ(file, std::string("P6\n# CREATOR: Zerv's Write PPM util\n2 1\n255\n") +
                        std::string(data.begin(), data.end()));
    EXPECT_TRUE(ReadsBackAs(path, 2, 1, IMAGEINFO_RGB, data));
  }
}

TEST(PpmFile, OtherLayoutsAreWrittenFromAnRgbCopy) {
  qeltest::TempDir dir;
  std::string const path = dir.file("grey.ppm");
  image_info const grey = make_image(3, 1, IMAGEINFO_GREYSCALE, {0, 100, 255});
  ASSERT_EQ(write_quietly(grey, path), 1);
  std::string const file = qeltest::ReadFile(path);
  // The last 9 bytes are the raster, three pixels of three bytes, with each grey value repeated
  // for red, green and blue. The check after it shows that the caller's image keeps its own
  // layout.
  EXPECT_EQ(file.substr(file.size() - 9), bytes({0, 0, 0, 100, 100, 100, 255, 255, 255}));
  EXPECT_EQ(grey.get_colourspace_type(), IMAGEINFO_GREYSCALE);
}

TEST(PpmFile, AllSixFormsWithCommentsAndScaling) {
  // The type follows from the form: P1, P2, P4 and P5 give one grey byte per pixel, P3 and P6 give
  // RGB. In the bitmap forms a 1 is black and becomes 0. Samples are scaled to 255 and rounded
  // down: 50 of 100 is 127.5 and gives 127, 7 of 15 gives 119. P4 rows start on a new byte, so
  // with a width of 3 both 0xa0 and 0xbf yield the bits 101, and the five bits after them are
  // ignored.
  struct Case {
    char const* what;
    std::string file;
    int w, h, type;
    Bytes pixels;
  } const cases[] = {
      {"P1 with a comment", "P1\n# plain bitmap\n2 1\n1 0\n", 2, 1, IMAGEINFO_GREYSCALE, {0, 255}},
      {"P1 without separators", "P1 3 1\n101", 3, 1, IMAGEINFO_GREYSCALE, {0, 255, 0}},
      {"P2 scaled by maxval", "P2\n2 1\n100\n100 50\n", 2, 1, IMAGEINFO_GREYSCALE, {255, 127}},
      {"P2 above maxval clamps", "P2 1 1 10 20\n", 1, 1, IMAGEINFO_GREYSCALE, {255}},
      {"P2 two-byte maxval", "P2 1 1 65535 65535", 1, 1, IMAGEINFO_GREYSCALE, {255}},
      {"P3", "P3\n# c\n1 2\n255\n10 20 30\n# mid\n40 50 60\n", 1, 2, IMAGEINFO_RGB,
       {10, 20, 30, 40, 50, 60}},
      {"P4 uses the leading bits", "P4\n3 2\n" + bytes({0xa0, 0xbf}), 3, 2, IMAGEINFO_GREYSCALE,
       {0, 255, 0, 0, 255, 0}},
      {"P5 scaled by maxval", "P5\n2 1\n100\n" + bytes({100, 50}), 2, 1, IMAGEINFO_GREYSCALE,
       {255, 127}},
      {"P6 scaled by maxval", "P6\n1 1\n100\n" + bytes({100, 50, 10}), 1, 1, IMAGEINFO_RGB,
       {255, 127, 25}},
      {"P6 maxval 15", "P6\n2 1\n15\n" + bytes({15, 0, 7, 1, 14, 8}), 2, 1, IMAGEINFO_RGB,
       {255, 0, 119, 17, 238, 136}},
      {"raw raster after one white space", "P5\n2 1\n255\n" + bytes({10, 32}), 2, 1,
       IMAGEINFO_GREYSCALE, {10, 32}},
      {"comment ends the last number", "P6\n#a\n1 #b\n1\n255#c\n" + bytes({1, 2, 3}), 1, 1,
       IMAGEINFO_RGB, {1, 2, 3}},
  };
  qeltest::TempDir dir;
  for (Case const& c : cases) {
    // One .pgm name serves all six forms, so the reader has to go by the magic number and not by
    // the extension.
    ReadBack const r = read_bytes(dir.file("case.pgm"), c.file);
    ASSERT_EQ(r.result, 1) << c.what << "\n" << r.messages.out;
    EXPECT_TRUE(HasPixels(r.image, c.w, c.h, c.type, c.pixels)) << c.what;
  }
}

TEST(PpmFile, BrokenFilesFail) {
  // The raster cases come down to byte counts. The truncated P6 needs 2 x 2 x 3 = 12 bytes and has
  // 9; the truncated P4 needs two bytes for each 9-pixel row, 4 in all, and has 3. At 100000 x
  // 100000 the raster would be 30,000,000,000 bytes, more than 32 bits can count, and the file is
  // refused without a read error being printed.
  struct Case {
    char const* what;
    std::string file;
    char const* message;  // printed before the dispatcher's line
  } const cases[] = {
      {"empty", "", "Error reading ppm\n"},
      {"wrong magic", "X6\n1 1\n255\nabc", ""},
      {"form 7", "P7\n1 1\n255\nabc", ""},
      {"maxval 0", "P5\n1 1\n0\na", ""},
      {"two-byte raw samples", "P6\n1 1\n65535\nabcdef", ""},
      {"zero width", "P6\n0 1\n255\n", ""},
      {"zero height", "P5\n4 0\n255\n", ""},
      {"missing height", "P5\n4", ""},
      {"thousand-digit width", "P5\n" + std::string(1000, '9') + " 1\n255\nabc", ""},
      {"huge sizes, tiny file", "P6\n100000 100000\n255\nabc", ""},
      {"sizes beyond the file", "P6\n1000 1000\n255\nabc", "fread error\n"},
      {"truncated raw raster", "P6\n2 2\n255\nabcdefghi", "fread error\n"},
      {"truncated P4", "P4\n9 2\n" + bytes({0, 0, 0}), "fread error\n"},
      {"no white space before raster", "P5\n1 1\n255", "Error reading ppm\n"},
      {"end of file in a comment", "P6\n1 1\n# no newline", "Error reading ppm\n"},
      {"missing plain sample", "P2\n2 1\n255\n7 ", ""},
      {"letter for a plain sample", "P3\n1 1\n255\n1 x 3", ""},
      {"bitmap sample 2", "P1\n2 1\n1 2", ""},
  };
  qeltest::TempDir dir;
  for (Case const& c : cases) {
    std::string const path = dir.file("bad.ppm");
    ReadBack r = read_bytes(path, c.file);
    // A plain reference, because the same image is used again below to call the reader directly.
    image_info& im = r.image;
    EXPECT_EQ(r.result, 0) << c.what;
    EXPECT_EQ(r.messages.out, std::string(c.message) + "Error reading PPM file\n") << c.what;
    // A failed read must leave an empty image, without pixels and with zero width, whatever sizes
    // the header announced.
    EXPECT_EQ(im.get_pixels(), nullptr) << c.what;
    EXPECT_EQ(im.get_width(), 0) << c.what;
    // Called directly the reader throws its own class.
    qeltest::Capture([&] { EXPECT_THROW(im.readppm(path.c_str()), ImageInfoReadPPMExc) << c.what; });
  }
}

TEST(PpmFile, HeaderNumbersSkipWhiteSpaceAndComments) {
  qeltest::TempDir dir;
  std::string const path = dir.file("tokens");
  // The 12 is ended by a comment with no space between them. Before 345 come the rest of that
  // comment, every other kind of white space and a comment on its own line.
  qeltest::WriteFile(path, " \t12#x\n\r\v\f# whole line\n345 x");
  FILE* fp = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(fp);
  image_info im;
  EXPECT_EQ(im.get_next_ppm_token(fp), 12);
  EXPECT_EQ(im.get_next_ppm_token(fp), 345);
  EXPECT_EQ(im.get_next_ppm_token(fp), 0);  // no digits: the letter stays
  EXPECT_EQ(std::getc(fp), 'x');
  std::fclose(fp);
}

// ---- raw RGBA ----

TEST(RgbaFile, SquareFromTheFileSize) {
  qeltest::TempDir dir;
  std::string const path = dir.file("raw.rgba");
  std::string data;
  // 67 bytes hold 16 whole pixels, which make a 4 x 4 square of 64 bytes; the 3 bytes left over
  // are ignored.
  for (int i = 0; i < 4 * 4 * 4 + 3; ++i) data += char(i * 3);
  qeltest::WriteFile(path, data);
  image_info im;
  ASSERT_EQ(read_quietly(im, path), 1);
  EXPECT_TRUE(HasPixels(im, 4, 4, IMAGEINFO_RGBA, Bytes(data.begin(), data.begin() + 64)));

  // Neither file holds one whole 4-byte pixel, so there is no square to build and the read fails.
  for (std::string const& small : {std::string(), std::string("abc")}) {
    qeltest::WriteFile(path, small);
    image_info none;
    EXPECT_EQ(read_quietly(none, path), 0);
  }
}

// ---- YUV ----

TEST(YuvFile, PlanarWithHalvedChroma) {
  qeltest::TempDir dir;
  std::string const path = dir.file("a.yuv");
  Bytes red;
  for (int i = 0; i < 4; ++i) red.insert(red.end(), {255, 0, 0});
  ASSERT_EQ(write_quietly(make_image(2, 2, IMAGEINFO_RGB, red), path), 1);
  // Four Y bytes come first, then a single U and a single V for the whole 2 x 2 block. The 76
  // agrees with the usual luma weight of red, 0.299 x 255 = 76.2.
  EXPECT_EQ(qeltest::ReadFile(path), bytes({76, 76, 76, 76, 84, 255}));

  // Odd sides grow to even ones: 3 x 3 gives 16 bytes of Y and 4 each of U and V.
  ASSERT_EQ(write_quietly(make_image(3, 3, IMAGEINFO_RGB), path), 1);
  EXPECT_EQ(qeltest::ReadFile(path).size(), 24u);
  // Even sides are kept: 12 bytes of Y, and 3 x 1 samples in each chroma plane.
  ASSERT_EQ(write_quietly(make_image(6, 2, IMAGEINFO_GREYSCALE), path), 1);
  EXPECT_EQ(qeltest::ReadFile(path).size(), 12u + 3 + 3);
}

// ---- BMP ----

TEST(BmpFile, RgbLayoutWithPaddingAndTheTrueFileSize) {
  qeltest::TempDir dir;
  std::string const path = dir.file("a.bmp");
  image_info const im = make_image(10, 10, IMAGEINFO_RGB);
  ASSERT_EQ(write_quietly(im, path), 1);
  std::string const f = qeltest::ReadFile(path);
  // Ten RGB pixels take 30 bytes and each row is padded to a multiple of 4, so a row is 32 bytes
  // and the file 54 + 320 = 374.
  ASSERT_EQ(f.size(), 54u + 10 * 32);
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(get_le32(f, 2), f.size());  // the real length, palette and padding included
  EXPECT_EQ(get_le32(f, 6), 0u);
  // The pixels start right after the 14-byte file header and the 40-byte info header, as a 24-bit
  // file has no palette.
  EXPECT_EQ(get_le32(f, 10), 54u);
  EXPECT_EQ(get_le32(f, 14), 40u);
  EXPECT_EQ(get_le32(f, 18), 10u);
  EXPECT_EQ(get_le32(f, 22), 10u);
  EXPECT_EQ(get_le16(f, 26), 1u);
  EXPECT_EQ(get_le16(f, 28), 24u);
  EXPECT_EQ(get_le32(f, 30), 0u);
  // The image size field counts the row padding, 10 x 32, and leaves out the headers.
  EXPECT_EQ(get_le32(f, 34), 320u);
  EXPECT_EQ(get_le32(f, 38), 600u);
  EXPECT_EQ(get_le32(f, 42), 600u);
  EXPECT_EQ(get_le32(f, 46), 0u);
  EXPECT_EQ(get_le32(f, 50), 0u);
  // The first row of the file is the image's bottom row, blue first, then 2 zero bytes.
  Bytes const px = pixels_of(im);
  for (int x = 0; x < 10; ++x) {
    // Row 9 is the last one of the image, so its first pixel has index 90 and starts at byte 270.
    std::size_t const src = (9 * 10 + x) * 3;
    // The cast is needed because char may be signed: a byte of 200 would otherwise compare as -56.
    EXPECT_EQ(std::uint8_t(f[54 + 3 * x]), px[src + 2]);
    EXPECT_EQ(std::uint8_t(f[54 + 3 * x + 1]), px[src + 1]);
    EXPECT_EQ(std::uint8_t(f[54 + 3 * x + 2]), px[src]);
  }
  // The 30 pixel bytes of the first row end at 54 + 30 = 84, where the padding begins.
  EXPECT_EQ(f.substr(84, 2), std::string(2, '\0'));

  EXPECT_TRUE(ReadsBackAs(path, 10, 10, IMAGEINFO_RGB, px));
}

TEST(BmpFile, GreyHasItsPaletteAndReadsBackGrey) {
  qeltest::TempDir dir;
  std::string const path = dir.file("g.bmp");
  image_info const im = make_image(3, 2, IMAGEINFO_GREYSCALE);
  ASSERT_EQ(write_quietly(im, path), 1);
  std::string const f = qeltest::ReadFile(path);
  // 54 header bytes and 256 palette entries of 4 bytes make 1078. Each row of 3 grey bytes is
  // padded to 4.
  ASSERT_EQ(f.size(), 1078u + 2 * 4);
  EXPECT_EQ(get_le32(f, 2), f.size());
  EXPECT_EQ(get_le32(f, 10), 1078u);
  EXPECT_EQ(get_le16(f, 28), 8u);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(f.substr(54 + 4 * i, 4), bytes({i, i, i, 1})) << i;
  EXPECT_TRUE(ReadsBackAs(path, 3, 2, IMAGEINFO_GREYSCALE, pixels_of(im)));
}

TEST(BmpFile, AlphaLayoutsRoundTrip) {
  qeltest::TempDir dir;
  std::string const path = dir.file("a.bmp");
  image_info const rgba = make_image(3, 3, IMAGEINFO_RGBA);
  ASSERT_EQ(write_quietly(rgba, path), 1);
  std::string const f = qeltest::ReadFile(path);
  EXPECT_EQ(get_le16(f, 28), 32u);
  // Three 4-byte pixels fill 12 bytes, already a multiple of 4, so the 3 rows take 36 bytes with
  // no padding.
  EXPECT_EQ(f.size(), 54u + 36);
  EXPECT_TRUE(ReadsBackAs(path, 3, 3, IMAGEINFO_RGBA, pixels_of(rgba)));

  // Layouts with alpha keep it as 32-bit pixels, the others are written as 24-bit RGB.
  struct Case {
    int type;
    Bytes pixels;
    // The depth expected in the file's header, followed by the layout the file is read back as.
    int bits;
    int read_type;
  } const cases[] = {
      {IMAGEINFO_GREYSCALEA, {9, 200}, 32, IMAGEINFO_RGBA},
      {IMAGEINFO_ARGB, {200, 1, 2, 3}, 32, IMAGEINFO_RGBA},
      {IMAGEINFO_CMYK, {0, 255, 255, 0}, 24, IMAGEINFO_RGB},
  };
  for (Case const& c : cases) {
    // The cast drops const from the table's pixels to fit the constructor's pointer parameter.
    image_info const im(1, 1, const_cast<unsigned char*>(c.pixels.data()), c.type);
    ASSERT_EQ(write_quietly(im, path), 1) << c.type;
    EXPECT_EQ(get_le16(qeltest::ReadFile(path), 28), std::uint32_t(c.bits)) << c.type;
    EXPECT_EQ(im.get_colourspace_type(), c.type);  // written from a copy
    // The expected pixels come from convert_colourspace on a copy. The check is therefore that
    // writing and reading agree with that conversion, not that the conversion itself is right.
    image_info expected(im);
    expected.convert_colourspace(c.read_type);
    EXPECT_TRUE(ReadsBackAs(path, 1, 1, c.read_type, pixels_of(expected))) << c.type;
  }
}

// A BMP assembled field by field.
std::string bmp_file(std::int32_t w, std::int32_t h, int bits, std::uint32_t info_size,
                     std::string const& palette, std::string const& rows, int planes = 1) {
  // The offset is where the rows start: 14 + 40 + 64 = 118 for a 40-byte header and 16 palette
  // entries. The rows are appended as given, so the caller supplies them bottom row first and
  // already padded.
  std::uint32_t const offset = 14 + info_size + std::uint32_t(palette.size());
  // These fields add up to 40 bytes. Negative sides pass through the casts as two's complement, so
  // -2 is stored as 0xfffffffe. The colour count is left at 0, so the palette's length shows only
  // in the gap between header and rows, here (118 - 54) / 4 = 16 entries.
  std::string info = le32(info_size) + le32(std::uint32_t(w)) + le32(std::uint32_t(h)) +
                     le16(planes) + le16(bits) + le32(0) + le32(std::uint32_t(rows.size())) +
                     le32(2835) + le32(2835) + le32(0) + le32(0);
  // Longer headers, such as those of 108 and 124 bytes, get zeros after the common 40. A size
  // below 40 would cut fields off.
  info.resize(info_size, '\0');
  return "BM" + le32(offset + std::uint32_t(rows.size())) + le32(0) + le32(offset) + info + palette +
         rows;
}

TEST(BmpFile, FilesOfOtherProgramsRead) {
  std::string palette16;
  for (int i = 0; i < 16; ++i) palette16 += bytes({i, 2 * i, 10 * i, 0});  // blue, green, red
  // Palette entries are stored blue first: index 3 picks the bytes 3, 6, 30, 0 and must come out
  // as 30, 6, 3 with alpha 255, the fourth byte not being taken as alpha. In 32-bit pixels the
  // fourth byte is the alpha and is kept. The first row in the file becomes the last of the image,
  // so 5, 6, 7, 8 ends up on top as 7, 6, 5, 8.
  struct Case {
    char const* what;
    std::string file;
    int w, h, type;
    Bytes pixels;
  } const cases[] = {
      {"8-bit, 16-entry palette at 118", bmp_file(2, 1, 8, 40, palette16, bytes({3, 15, 0, 0})), 2,
       1, IMAGEINFO_RGBA, {30, 6, 3, 255, 150, 30, 15, 255}},
      {"8-bit palette after a 108-byte header", bmp_file(1, 1, 8, 108, palette16, bytes({2, 0, 0, 0})),
       1, 1, IMAGEINFO_RGBA, {20, 4, 2, 255}},
      {"32-bit after a 124-byte header", bmp_file(1, 2, 32, 124, "", bytes({1, 2, 3, 4, 5, 6, 7, 8})),
       1, 2, IMAGEINFO_RGBA, {7, 6, 5, 8, 3, 2, 1, 4}},
      {"24-bit rows bottom up with padding", bmp_file(1, 2, 24, 40, "", bytes({1, 2, 3, 0, 4, 5, 6, 0})),
       1, 2, IMAGEINFO_RGB, {6, 5, 4, 3, 2, 1}},
  };
  qeltest::TempDir dir;
  for (Case const& c : cases) {
    ReadBack const r = read_bytes(dir.file("other.bmp"), c.file);
    ASSERT_EQ(r.result, 1) << c.what << r.messages.out << r.messages.err;
    EXPECT_TRUE(HasPixels(r.image, c.w, c.h, c.type, c.pixels)) << c.what;
  }
}

TEST(BmpFile, BrokenFilesFail) {
  std::string palette2 = bytes({0, 0, 0, 0, 255, 255, 255, 0});
  // Two RGB pixels are 6 bytes padded to 8, so the two rows take 16 bytes and the file 70. Several
  // cases below are made by cutting this file or replacing one field of it.
  std::string const good = bmp_file(2, 2, 24, 40, "", std::string(16, 'x'));
  // The patched fields are the data offset at byte 10 and the compression at byte 30. Cutting at
  // 20 leaves two of the width's four bytes. Dropping 5 bytes at the end leaves row 1 with 3 of
  // its 6 pixel bytes, hence "1 of 2"; dropping a single byte leaves the pixels whole and breaks
  // only the padding. With two palette entries the valid indices are 0 and 1, so index 2 fails.
  struct Case {
    char const* what;
    std::string file;
    char const* out;
    char const* err;
  } const cases[] = {
      {"not BM", "XM" + good.substr(2), "", "Error: not a BMP file\n"},
      {"header cut short", good.substr(0, 20), "fread error\n", "Error getting width\n"},
      {"two planes", bmp_file(2, 2, 24, 40, "", std::string(16, 'x'), 2), "Error: number of Planes not 1!, 2\n", ""},
      {"run-length coded", good.substr(0, 30) + le32(1) + good.substr(34),
       "Compression not supported: (1)\n", ""},
      {"16 bits", bmp_file(2, 2, 16, 40, "", std::string(16, 'x')), "Bits per Pixel not supported: (16)\n", ""},
      {"index past the palette", bmp_file(2, 1, 8, 40, palette2, bytes({1, 2, 0, 0})), "", ""},
      {"negative width", bmp_file(-2, 2, 24, 40, "", std::string(16, 'x')), "", ""},
      {"zero height", bmp_file(2, 0, 24, 40, "", ""), "", ""},
      {"top-down rows", bmp_file(2, -2, 24, 40, "", std::string(16, 'x')), "", ""},
      {"huge sizes, tiny file", bmp_file(60000, 60000, 32, 40, "", "xxxx"), "", ""},
      {"rows cut short", good.substr(0, good.size() - 5), "fread error\n", "Error reading pixels, 1 of 2\n"},
      {"padding cut short", good.substr(0, good.size() - 1), "fread error\n", "Error reading scanpadding\n"},
      {"data offset inside the header", good.substr(0, 10) + le32(20) + good.substr(14), "", ""},
      {"data offset past the end", good.substr(0, 10) + le32(4000) + good.substr(14),
       "fread error\nfread error\n", "Error getting ncolheader\nError reading pixels, 0 of 2\n"},
  };
  qeltest::TempDir dir;
  for (Case const& c : cases) {
    ReadBack const r = read_bytes(dir.file("bad.bmp"), c.file);
    EXPECT_EQ(r.result, 0) << c.what;
    // Details go to standard output or standard error depending on the case, so both are compared
    // in full; the closing line is on standard output for every case.
    EXPECT_EQ(r.messages.out, std::string(c.out) + "Error reading BMP file\n") << c.what;
    EXPECT_EQ(r.messages.err, c.err) << c.what;
    EXPECT_EQ(r.image.get_pixels(), nullptr) << c.what;
  }
}

// ---- WBMP ----

TEST(WbmpFile, AlwaysSixtyFourSquare) {
  qeltest::TempDir dir;
  std::string const path = dir.file("a.wbmp");
  // Left half white, right half black, at any size.
  image_info const im = make_image(2, 1, IMAGEINFO_RGB, {255, 255, 255, 0, 0, 0});
  ASSERT_EQ(write_quietly(im, path), 1);
  std::string const f = qeltest::ReadFile(path);
  // 4 header bytes and 64 rows of 64 / 8 = 8 bytes make 516. Both sides are stretched to 64, so
  // each of the two source pixels covers 32 columns, or 4 bytes of every row, with white stored as
  // set bits.
  ASSERT_EQ(f.size(), 516u);
  EXPECT_EQ(f.substr(0, 4), bytes({0, 0, 64, 64}));
  for (int y = 0; y < 64; ++y)
    ASSERT_EQ(f.substr(4 + 8 * y, 8), bytes({255, 255, 255, 255, 0, 0, 0, 0})) << y;

  // The threshold is above 128: 129 is white, 128 black; column 8j is bit 7 of byte j.
  Bytes grey(64 * 64, 128);
  grey[0] = 129;
  grey[7] = 129;
  ASSERT_EQ(write_quietly(make_image(64, 64, IMAGEINFO_GREYSCALE, grey), path), 1);
  std::string const g = qeltest::ReadFile(path);
  ASSERT_EQ(g.size(), 516u);
  // Columns 0 and 7 are the highest and lowest bit of the first byte, 0x80 + 0x01. The other
  // pixels are exactly 128 and must leave the remaining 511 bytes zero.
  EXPECT_EQ(std::uint8_t(g[4]), 0x81);
  EXPECT_EQ(g.substr(5, 511), std::string(511, '\0'));
}

// ---- XBM ----

TEST(XbmFile, ExactText) {
  qeltest::TempDir dir;
  std::string const path = dir.file("xbm_out");
  Bytes px(16, 0);  // row 0 black; row 1 black on even columns
  // Black is a set bit and column 0 is the lowest one, so black in columns 0, 2, 4 and 6 gives 1 +
  // 4 + 16 + 64 = 0x55.
  for (int x = 0; x < 8; ++x) px[8 + x] = x % 2 ? 255 : 0;
  FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(fp);
  // The test does not close fp itself: it relies on the text being in the file once writexbm
  // returns.
  make_image(8, 2, IMAGEINFO_GREYSCALE, px).writexbm(fp, "icon");
  EXPECT_EQ(qeltest::ReadFile(path),
            "#define icon_width 8\n#define icon_height 2\nstatic char icon_bits[] ={\n"
            "0xff, \n0x55, };\n");

  // Twelve bytes a line after the first; the bits past the width stay clear.
  fp = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(fp);
  make_image(100, 2, IMAGEINFO_GREYSCALE, Bytes(200, 0)).writexbm(fp, "w");
  std::string const text = qeltest::ReadFile(path);
  std::string const body = text.substr(text.find("={\n") + 3);
  // Byte 0 stands outside the loop because it gets a line break of its own.
  std::string expected = "0xff, \n";
  for (int n = 1; n < 26; ++n) {
    // 100 columns need 13 bytes a row, 26 in all. The last byte of a row, n = 12 and n = 25, holds
    // only 4 columns and is 0x0f. Line breaks follow the running count and not the rows, so they
    // come after n = 12 and n = 24.
    expected += (n % 13 == 12) ? "0x0f, " : "0xff, ";
    if (n % 12 == 0) expected += "\n";
  }
  EXPECT_EQ(body, expected + "};\n");
}

TEST(XbmFile, NameFormUsesAnIdentifierFromTheBaseName) {
  qeltest::TempDir dir;
  // Only the last extension is dropped; a dash or dot left in the name becomes an underscore, and
  // a leading digit gets one put before it. The upper-case extension must select the same writer.
  struct Case {
    char const* file;
    char const* identifier;
  } const cases[] = {
      {"plain.xbm", "plain"},
      {"my-pic.v2.xbm", "my_pic_v2"},
      {"3d.xbm", "_3d"},
      {"x.XBM", "x"},
  };
  for (Case const& c : cases) {
    std::string const path = dir.file(c.file);
    ASSERT_EQ(write_quietly(make_image(1, 1, IMAGEINFO_GREYSCALE), path), 1);
    std::string const text = qeltest::ReadFile(path);
    EXPECT_EQ(text.substr(0, text.find('\n')), std::string("#define ") + c.identifier + "_width 1")
        << c.file;
  }
}

TEST(XbmFile, RoundTripOfAnOddWidth) {
  qeltest::TempDir dir;
  std::string const path = dir.file("odd.xbm");
  Bytes px(13 * 3);
  // The pattern is black where i % 5 is 0 or 3. As 13 is no multiple of 5, each row starts at
  // another point of it, so rows that are mixed up or read with a wrong stride do not match.
  // Values are just 0 and 255, since one bit per pixel can hold no more.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = (i * 7 % 5) < 2 ? 0 : 255;
  ASSERT_EQ(write_quietly(make_image(13, 3, IMAGEINFO_GREYSCALE, px), path), 1);
  EXPECT_TRUE(ReadsBackAs(path, 13, 3, IMAGEINFO_GREYSCALE, px));
}

TEST(XbmFile, FilesOfOtherPrograms) {
  qeltest::TempDir dir;
  std::string const path = dir.file("other.xbm");
  // Data on the line of the brace, other defines, upper-case hex, unsigned char and bytes
  // separated by commas alone.
  qeltest::WriteFile(path,
                     "/* made elsewhere */\n#define im_x_hot 1\n#define im_width 10\n"
                     "#define im_height 2\nstatic unsigned char im_bits[] = { 0x01, 0X02,\n"
                     "   0xF0,0x3};\n");
  image_info im;
  ASSERT_EQ(read_quietly(im, path), 1);
  EXPECT_EQ(im.get_width(), 10);
  // Start from all white, then clear the set bits. Ten columns take two bytes a row, so the first
  // two bytes are row 0 and the other two are row 1, whose pixels start at index 10. In a row's
  // second byte, bit 0 is column 8.
  Bytes expected(20, 255);
  expected[0] = 0;   // 0x01: column 0
  expected[9] = 0;   // 0x02: column 9
  for (int x = 4; x < 8; ++x) expected[10 + x] = 0;  // 0xF0
  expected[18] = 0;  // 0x3: columns 8 and 9
  expected[19] = 0;
  EXPECT_EQ(pixels_of(im), expected);
}

TEST(XbmFile, BrokenFilesFail) {
  std::string const head = "#define a_width 8\n#define a_height 2\n";
  // The good header asks for 8 x 2 pixels, which is two bytes, so a file giving one valid byte is
  // still short. Each of the huge sides fits a 32-bit int but their product does not. In the last
  // case substr(18) skips the 18 characters of the width line and keeps the height line, so that
  // the overlong name replaces the width definition.
  struct Case {
    char const* what;
    std::string file;
  } const cases[] = {
      {"empty", ""},
      {"missing height", "#define a_width 8\nstatic char a_bits[] = {\n0x00, 0x00 };\n"},
      {"zero width", "#define a_width 0\n#define a_height 2\nstatic char a_bits[] = {\n};\n"},
      {"no array", head},
      {"data end early", head + "static char a_bits[] = {\n0x00,\n"},
      {"token too short", head + "static char a_bits[] = {\n0x00, 0\n"},
      {"token without digits", head + "static char a_bits[] = {\n0x00, 0xzz\n"},
      {"X10 short words", head + "static short a_bits[] = {\n0x0000, 0x0000 };\n"},
      {"huge sizes, tiny body", "#define a_width 2000000000\n#define a_height 2000000000\n"
                                "static char a_bits[] = {\n0x00 };\n"},
      {"very long name", "#define " + std::string(5000, 'n') + "_width 8\n" + head.substr(18) +
                             "static char " + std::string(5000, 'n') + "[] = {\n0x00 };\n"},
  };
  qeltest::TempDir dir;
  for (Case const& c : cases) {
    ReadBack const r = read_bytes(dir.file("bad.xbm"), c.file);
    EXPECT_EQ(r.result, 0) << c.what;
    // No case prints a detail of its own, so the output is this single line whatever the cause.
    EXPECT_EQ(r.messages.out, "Error reading X11 bitmap file\n") << c.what;
    EXPECT_EQ(r.image.get_pixels(), nullptr) << c.what;
  }
  image_info im;
  // Calling the reader directly on a file that does not exist throws the reader's own exception
  // class instead of returning 0.
  qeltest::Capture([&] {
    EXPECT_THROW(im.readxbm(dir.file("absent.xbm").c_str()), ImageInfoReadXBMExc);
  });
}

// ---- numbers in files do not follow the process locale ----

TEST(ImageFileLocale, HeadersAreTheSameUnderAGermanLocale) {
  qeltest::TempDir dir;
  // A width of 1234 has enough digits for a thousands separator, so a number formatted by the
  // German locale would change the text headers.
  image_info const im = make_image(1234, 3, IMAGEINFO_RGB);
  std::vector<std::string> names = {"a.ppm", "a.xbm", "a.bmp"};
  std::vector<std::string> plain;
  for (std::string const& n : names) {
    ASSERT_EQ(write_quietly(im, dir.file("c_" + n)), 1);
    plain.push_back(qeltest::ReadFile(dir.file("c_" + n)));
  }
  qeltest::ScopedCLocale comma;
  // A missing locale fails the test instead of skipping it, so the comparison cannot drop out
  // unnoticed.
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The same paths are written again on purpose: the XBM text contains an identifier made from
    // the file name, so another name would change the file for a reason unrelated to the locale.
    std::string const path = dir.file("c_" + names[i]);
    ASSERT_EQ(write_quietly(im, path), 1);
    EXPECT_EQ(qeltest::ReadFile(path), plain[i]) << names[i];
  }
  image_info back;
  // This read still happens under the German locale, on the file just written under it. The result
  // is kept so that the locale can be restored before the checks.
  int const result = read_quietly(back, dir.file("c_a.ppm"));
  comma.Restore();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(back.get_width(), 1234);
  EXPECT_EQ(pixels_of(back), pixels_of(im));
}

}  // namespace
