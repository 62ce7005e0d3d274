// JPEG, PNG, TIFF and GIF through their libraries.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/pixfile/image_files.h"
#include "tests/imaging/pixfile_files_support.h"

using namespace pixtest;

namespace {

using Bytes = std::vector<unsigned char>;

// A smooth picture, kind to lossy coding.
image_info gradient(int w, int h, int type) {
  // Channels rise by 4 per column, 2 per row and 40 from one channel to the next. In a 32 x 24 RGB
  // picture the largest value is 124 + 46 + 80 = 250, so nothing wraps there. Larger pictures, or
  // a fourth ink, pass 255 and start again at 0. Alpha runs from 128 upwards with x and so differs
  // from column to column.
  int const bpp = bytes_per_pixel(type);
  Bytes px(std::size_t(w) * h * bpp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bpp; ++c)
        px[(std::size_t(y) * w + x) * bpp + c] = static_cast<unsigned char>(
            (c == bpp - 1 && (type == IMAGEINFO_RGBA || type == IMAGEINFO_GREYSCALEA))
                ? 128 + x
                : (x * 4 + y * 2 + c * 40) % 256);
  return image_info(w, h, px.data(), type);
}

// ---- JPEG ----

TEST(JpegFile, RoundTripsByLayout) {
  qeltest::TempDir dir;
  std::string const path = dir.file("a.jpg");
  struct Case {
    int type;
    // JPEG has no alpha channel, so the layouts with alpha come back as their plain colour or grey
    // counterpart.
    int read_type;
  } const cases[] = {
      {IMAGEINFO_RGB, IMAGEINFO_RGB},
      {IMAGEINFO_GREYSCALE, IMAGEINFO_GREYSCALE},
      {IMAGEINFO_RGBA, IMAGEINFO_RGB},             // written from an RGB copy
      {IMAGEINFO_GREYSCALEA, IMAGEINFO_GREYSCALE},  // written from a grey copy
      {IMAGEINFO_CMYK, IMAGEINFO_CMYK},             // inks stored inverted and turned back
  };
  for (Case const& c : cases) {
    image_info const im = gradient(32, 24, c.type);
    // All cases share one path, and each write replaces the previous file. The checks are fatal
    // because the steps after them have no use for a failed write or read.
    ASSERT_EQ(write_quietly(im, path, 95), 1) << c.type;
    EXPECT_EQ(im.get_colourspace_type(), c.type);  // the image keeps its alpha
    image_info back;
    ASSERT_EQ(read_quietly(back, path), 1) << c.type;
    EXPECT_EQ(back.get_width(), 32);
    EXPECT_EQ(back.get_height(), 24);
    EXPECT_EQ(back.get_colourspace_type(), c.read_type);
    // The expected pixels go through the class's own conversion, so the comparison measures only
    // what the coding loses. CMYK is read back as CMYK and needs no conversion.
    image_info expected(im);
    if (c.read_type == IMAGEINFO_RGB) expected.convert_rgb();
    if (c.read_type == IMAGEINFO_GREYSCALE) expected.convert_greyscale();
    // A tolerance replaces equality because JPEG is lossy. max_difference gives 1000 for sequences
    // of different lengths, so a wrong pixel count fails here too.
    EXPECT_LE(max_difference(pixels_of(back), pixels_of(expected)), 12) << c.type;
  }
  // ARGB is written from its RGB copy: the same file.
  image_info const argb = make_image(9, 5, IMAGEINFO_ARGB);
  // Both files are made at quality 90 from the same colours, so even lossy output can be compared
  // byte for byte.
  image_info rgb(argb);
  rgb.convert_rgb();
  ASSERT_EQ(write_quietly(argb, path, 90), 1);
  // The bytes must be fetched now, since the next write goes to the same path.
  std::string const from_argb = qeltest::ReadFile(path);
  ASSERT_EQ(write_quietly(rgb, path, 90), 1);
  EXPECT_EQ(from_argb, qeltest::ReadFile(path));
  EXPECT_EQ(argb.get_colourspace_type(), IMAGEINFO_ARGB);

  // Higher quality, larger file.
  image_info const im = gradient(64, 64, IMAGEINFO_RGB);
  // Only the order of the two sizes is checked, not the sizes themselves, so the test does not
  // depend on one encoder's exact output.
  ASSERT_EQ(write_quietly(im, path, 20), 1);
  std::size_t const low = qeltest::ReadFile(path).size();
  ASSERT_EQ(write_quietly(im, path, 100), 1);
  EXPECT_GT(qeltest::ReadFile(path).size(), low);
}

// Most broken files are derived from one good file by cutting it or patching its frame header, so
// each differs from a readable picture in a known way.
TEST(JpegFile, BrokenFilesFail) {
  qeltest::TempDir dir;
  std::string const path = dir.file("good.jpg");
  ASSERT_EQ(write_quietly(gradient(64, 64, IMAGEINFO_RGB), path, 90), 1);
  std::string const good = qeltest::ReadFile(path);
  // FF C0 is the marker of the baseline frame header. After it come two bytes of length and one of
  // precision, then the height at +5 and +6 and the width at +7 and +8, high byte first.
  std::size_t const sof = good.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  std::string huge = good;
  // Each size becomes 0xFFDC, which is 65500. The entropy-coded data stays that of a 64 x 64
  // picture.
  huge[sof + 5] = huge[sof + 7] = char(0xff);  // 65000-odd square
  huge[sof + 6] = huge[sof + 8] = char(0xdc);
  // The cut at sof + 10 falls right after the component count, inside the frame header. The
  // half-length cuts come once bare and once with FF D9 appended, so a reader that runs out of
  // data is tested both at the end of the file and at a formal end of image.
  struct Case {
    char const* what;
    std::string file;
  } const cases[] = {
      {"empty", ""},
      {"not a JPEG", "GIF89a and more"},
      {"header only", good.substr(0, sof + 10)},
      {"truncated data", good.substr(0, good.size() / 2)},
      {"truncated data with an end marker", good.substr(0, good.size() / 2) + "\xff\xd9"},
      {"huge sizes", huge.substr(0, good.size() / 2)},
      {"huge sizes with an end marker", huge.substr(0, good.size() / 2) + "\xff\xd9"},
  };
  // This size and layout differ from those of the good file, so a partial overwrite by a failed
  // read would show.
  image_info const before = gradient(5, 3, IMAGEINFO_GREYSCALE);
  for (Case const& c : cases) {
    // read_bytes also leaves the file on disk, and the second read below uses it again.
    ReadBack const r = read_bytes(dir.file("bad.jpg"), c.file);
    EXPECT_EQ(r.result, 0) << c.what;
    // The whole output is compared, so an extra line on this stream fails the test as well.
    EXPECT_EQ(r.messages.out, "Error reading JPG file\n") << c.what;
    EXPECT_EQ(r.image.get_pixels(), nullptr) << c.what;
    // A picture read before stays as it was.
    image_info im(before);
    EXPECT_EQ(read_quietly(im, dir.file("bad.jpg")), 0) << c.what;
    EXPECT_TRUE(HasPixels(im, 5, 3, IMAGEINFO_GREYSCALE, pixels_of(before))) << c.what;
  }
  // Called directly, the JPEG reader throws, while the general read used above turns failure into
  // a result of 0. EXPECT_THROW sits inside the lambda, so the exception is dealt with before
  // Capture returns.
  image_info im;
  auto m = qeltest::Capture(
      [&] { EXPECT_THROW(im.readjpg(dir.file("absent.jpg").c_str()), ImageInfoReadJPGExc); });
  EXPECT_EQ(m.err, "can't open " + dir.file("absent.jpg") + " in read_jpeg\n");
}

// ---- PNG ----

TEST(PngFile, RoundTripsIdenticalWithTheirColourTypes) {
  qeltest::TempDir dir;
  std::string const path = dir.file("a.png");
  struct Case {
    int type;
    // The PNG colour type: 0 is grey, 2 RGB, 4 grey with alpha and 6 RGBA.
    int colour_type;
    int read_type;
  } const cases[] = {
      {IMAGEINFO_GREYSCALE, 0, IMAGEINFO_GREYSCALE},
      {IMAGEINFO_GREYSCALEA, 4, IMAGEINFO_GREYSCALEA},
      {IMAGEINFO_RGB, 2, IMAGEINFO_RGB},
      {IMAGEINFO_RGBA, 6, IMAGEINFO_RGBA},
      {IMAGEINFO_ARGB, 6, IMAGEINFO_RGBA},  // written from an RGBA copy
      {IMAGEINFO_CMYK, 2, IMAGEINFO_RGB},   // written from RGB copies
      {IMAGEINFO_YUV, 2, IMAGEINFO_RGB},
  };
  for (Case const& c : cases) {
    image_info const im = make_image(7, 5, c.type);
    ASSERT_EQ(write_quietly(im, path), 1);
    std::string const f = qeltest::ReadFile(path);
    // The signature takes 8 bytes, the IHDR length and type 8 more, and width and height another
    // 8. That puts the bit depth at offset 24 and the colour type at 25.
    EXPECT_EQ(int(f[25]), c.colour_type);
    EXPECT_EQ(int(f[24]), 8);  // bit depth
    // One end chunk, at the end.
    EXPECT_EQ(f.find("IEND"), f.size() - 8);
    image_info back;
    ASSERT_EQ(read_quietly(back, path), 1);
    EXPECT_EQ(back.get_colourspace_type(), c.read_type);
    EXPECT_EQ(back.get_width(), 7);
    // PNG loses nothing, so the file must match the class's own conversion exactly, also for the
    // layouts the writer has to convert first.
    image_info expected(im);
    expected.convert_colourspace(c.read_type);
    EXPECT_EQ(pixels_of(back), pixels_of(expected)) << c.type;
    // The conversion must happen on a copy and leave the caller's image in its own layout.
    EXPECT_EQ(im.get_colourspace_type(), c.type);
  }
  // A layout code without a layout is refused, and the file it opened is removed again.
  std::remove(path.c_str());
  // The image is built with a real four-byte layout and only then given the other code, so its
  // pixel buffer is complete and the code alone is at fault.
  image_info odd = make_image(2, 2, IMAGEINFO_RGBA);
  odd.set_colourspace_type(5);
  qeltest::Captured m;
  int result = -1;
  // Capture is used directly here because write_quietly drops the messages. The result starts at
  // -1, so a 0 afterwards can only come from write.
  m = qeltest::Capture([&] { result = odd.write(path.c_str(), 100); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(m.out, "Error writing PNG file\n");
  EXPECT_TRUE(qeltest::ReadFile(path).empty());
  // An empty file left behind would satisfy the check above, so this one asks whether the path
  // exists at all.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// These files are assembled by hand and use depths and chunks that the writer test above does not
// produce. Each is one row high, and its scanline starts with filter byte 0, meaning unfiltered.
TEST(PngFile, FilesOfOtherPrograms) {
  std::string const plte = png_chunk("PLTE", bytes({10, 20, 30, 40, 50, 60, 70, 80, 90}));
  // The alpha bytes belong to palette entries 0 and 1. Entry 2 has none and must count as opaque,
  // 255.
  std::string const trns = png_chunk("tRNS", bytes({0, 128}));
  // Packed samples start at the high bits: 0x18 is 00 01 10 and two bits of padding, so indices 0,
  // 1, 2; 0xa0 starts with 1, 0, 1; 0x1b is 0, 1, 2, 3, which scales by 85 to 0-255. For grey and
  // RGB, tRNS holds two bytes per sample, high byte first. The keyed 16-bit samples 0x1234 and
  // 0x1235 both strip to 0x12, so only a comparison made before stripping can tell them apart.
  struct Case {
    char const* what;
    std::string file;
    int w, type;
    Bytes pixels;
  } const cases[] = {
      {"palette with two transparency entries",
       make_png(3, 1, 8, 3, bytes({0, 0, 1, 2}), plte + trns), 3, IMAGEINFO_RGBA,
       {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255}},
      {"2-bit palette", make_png(3, 1, 2, 3, bytes({0, 0x18}), plte), 3, IMAGEINFO_RGBA,
       {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}},
      {"16-bit RGB strips to 8", make_png(1, 1, 16, 2, bytes({0, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}), ""),
       1, IMAGEINFO_RGB, {0x12, 0x56, 0x9a}},
      {"1-bit grey scales to 0-255", make_png(3, 1, 1, 0, bytes({0, 0xa0}), ""), 3,
       IMAGEINFO_GREYSCALE, {255, 0, 255}},
      {"2-bit grey", make_png(4, 1, 2, 0, bytes({0, 0x1b}), ""), 4, IMAGEINFO_GREYSCALE,
       {0, 85, 170, 255}},
      {"grey with alpha", make_png(1, 1, 8, 4, bytes({0, 7, 9}), ""), 1, IMAGEINFO_GREYSCALEA, {7, 9}},
      // A transparent colour gives an alpha channel, the key compared at the file's depth.
      {"grey with a transparent value", make_png(3, 1, 8, 0, bytes({0, 5, 7, 5}), png_chunk("tRNS", bytes({0, 5}))),
       3, IMAGEINFO_GREYSCALEA, {5, 0, 7, 255, 5, 0}},
      {"1-bit grey with a transparent value", make_png(3, 1, 1, 0, bytes({0, 0xa0}), png_chunk("tRNS", bytes({0, 1}))),
       3, IMAGEINFO_GREYSCALEA, {255, 0, 0, 255, 255, 0}},
      {"16-bit grey keyed before stripping",
       make_png(2, 1, 16, 0, bytes({0, 0x12, 0x34, 0x12, 0x35}), png_chunk("tRNS", bytes({0x12, 0x34}))),
       2, IMAGEINFO_GREYSCALEA, {0x12, 0, 0x12, 255}},
      {"RGB with a transparent colour",
       make_png(2, 1, 8, 2, bytes({0, 1, 2, 3, 4, 5, 6}), png_chunk("tRNS", bytes({0, 4, 0, 5, 0, 6}))),
       2, IMAGEINFO_RGBA, {1, 2, 3, 255, 4, 5, 6, 0}},
  };
  qeltest::TempDir dir;
  for (Case const& c : cases) {
    ReadBack const r = read_bytes(dir.file("other.png"), c.file);
    // The captured messages are printed on failure, since the library's own complaint tells more
    // than the result code.
    ASSERT_EQ(r.result, 1) << c.what << r.messages.out << r.messages.err;
    EXPECT_TRUE(HasPixels(r.image, c.w, 1, c.type, c.pixels)) << c.what;
  }
}

TEST(PngFile, BrokenFilesFail) {
  // Two colours only, so index 2 in the case below lies past the end.
  std::string const plte = png_chunk("PLTE", bytes({1, 2, 3, 4, 5, 6}));
  // Two rows of one filter byte and six colour bytes make the 14 zeros, a black 2 x 2 picture.
  std::string const good = make_png(2, 2, 8, 2, std::string(14, '\0'));
  std::string bad_crc = good;
  // Signature (8), IHDR chunk (25) and IDAT length (4) put the chunk's type at offsets 37 to 40.
  // This flips a bit in its last letter, which the checksum covers, so the stored checksum no
  // longer matches.
  bad_crc[40] ^= 1;
  // Cutting 20 bytes from the good file takes the IEND chunk (12), the IDAT checksum (4) and the
  // zlib checksum (4). All scanline bytes are still there, yet the read must fail. The huge case
  // claims 100000 x 100000 x 4 bytes, a product far beyond 32 bits.
  struct Case {
    char const* what;
    std::string file;
    char const* err;
  } const cases[] = {
      {"shorter than the signature", "\x89PNG", ""},
      {"wrong signature", "\x89PNX\r\n\x1a\nxxxxxxxxxxxxxxxx", " is not a PNG in readpng\n"},
      {"index past the palette", make_png(2, 1, 8, 3, bytes({0, 1, 2}), plte), "setjmp error in readpng\n"},
      {"palette image without a palette", make_png(1, 1, 8, 3, bytes({0, 0}), ""), "setjmp error in readpng\n"},
      {"truncated data", good.substr(0, good.size() - 20), "setjmp error in readpng\n"},
      {"damaged checksum", bad_crc, "setjmp error in readpng\n"},
      {"huge sizes, tiny data", make_png(100000, 100000, 8, 6, std::string(10, '\0')), ""},
      {"zero width", make_png(0, 1, 8, 0, std::string(2, '\0')), "setjmp error in readpng\n"},
  };
  qeltest::TempDir dir;
  for (Case const& c : cases) {
    ReadBack const r = read_bytes(dir.file("bad.png"), c.file);
    EXPECT_EQ(r.result, 0) << c.what;
    EXPECT_NE(r.messages.out.find("Error reading PNG file\n"), std::string::npos) << c.what;
    // The text is searched for rather than compared whole, so a file name or a library message
    // around it does no harm.
    EXPECT_NE(r.messages.err.find(c.err), std::string::npos) << c.what << ": " << r.messages.err;
    EXPECT_EQ(r.image.get_pixels(), nullptr) << c.what;
  }
  image_info im;
  auto m = qeltest::Capture(
      [&] { EXPECT_THROW(im.readpng(dir.file("absent.png").c_str()), ImageInfoReadPNGExc); });
  EXPECT_EQ(m.err, "can't open " + dir.file("absent.png") + " in readpng\n");
}

// ---- TIFF ----

// The tags of a little-endian TIFF's first directory: SHORT and LONG values, and RATIONALs
// as numerator, denominator.
std::map<int, std::vector<std::uint32_t>> tiff_tags(std::string const& f) {
  // Anything that does not start as a little-endian TIFF gives an empty map, and the callers'
  // comparisons then fail instead of reading at wild offsets.
  std::map<int, std::vector<std::uint32_t>> tags;
  if (f.substr(0, 4) != std::string("II*\0", 4)) return tags;
  // Offset 4 of the header holds the position of the directory, which starts with a 16-bit entry
  // count.
  std::uint32_t const ifd = get_le32(f, 4);
  std::uint32_t const n = get_le16(f, ifd);
  for (std::uint32_t i = 0; i < n; ++i) {
    // An entry is 12 bytes: tag (2), type (2), count (4), then the value or its offset (4).
    std::size_t const e = ifd + 2 + 12 * i;
    int const tag = int(get_le16(f, e)), type = int(get_le16(f, e + 2));
    std::uint32_t const count = get_le32(f, e + 4);
    // Types other than SHORT and RATIONAL are taken as 4-byte values, so the result is meaningful
    // only for tags of the types named above.
    std::size_t const size = type == 3 ? 2 : type == 5 ? 8 : 4;
    // Values of up to four bytes sit in the entry itself, larger ones elsewhere in the file. One
    // SHORT is found at e + 8, while four SHORTs take 8 bytes and are reached through the offset.
    std::size_t at = size * count <= 4 ? e + 8 : get_le32(f, e + 8);
    // A RATIONAL adds two elements to the vector, so a count of 1 gives a size of 2.
    for (std::uint32_t k = 0; k < count * (type == 5 ? 2 : 1); ++k)
      tags[tag].push_back(type == 3 ? get_le16(f, at + 2 * k) : get_le32(f, at + 4 * k));
  }
  return tags;
}

TEST(TiffFile, QualityChoosesRgbOrSeparated) {
  qeltest::TempDir dir;
  std::string const path = dir.file("shot.tif");
  image_info const im = make_image(700, 2, IMAGEINFO_RGB);
  ASSERT_EQ(write_quietly(im, path, 100), 1);
  auto tags = tiff_tags(qeltest::ReadFile(path));
  // Indexing a missing tag yields an empty vector, so an absent tag fails the comparison without a
  // crash. Tags 256 and 257 are width and height, 258 the bits of each sample, 259 the compression
  // (1 is none), 262 the colour model (2 is RGB), 277 the samples per pixel and 284 the planar
  // layout (1 is interleaved).
  EXPECT_EQ(tags[256], std::vector<std::uint32_t>{700});
  EXPECT_EQ(tags[257], std::vector<std::uint32_t>{2});
  EXPECT_EQ(tags[258], (std::vector<std::uint32_t>{8, 8, 8, 8}));
  EXPECT_EQ(tags[259], std::vector<std::uint32_t>{1});
  EXPECT_EQ(tags[262], std::vector<std::uint32_t>{2});
  EXPECT_EQ(tags[277], std::vector<std::uint32_t>{4});
  EXPECT_EQ(tags[284], std::vector<std::uint32_t>{1});
  ASSERT_EQ(tags[282].size(), 2u);
  // The resolution is compared as a quotient, so 100/1 and 1000/10 would both do.
  EXPECT_EQ(double(tags[282][0]) / tags[282][1], 100.0);
  EXPECT_EQ(double(tags[283][0]) / tags[283][1], 100.0);
  EXPECT_EQ(tags[338], std::vector<std::uint32_t>{2});  // the fourth sample is straight alpha
  image_info back;
  ASSERT_EQ(read_quietly(back, path), 1);
  // The source was RGB, but the file carries four samples, so it comes back with an alpha channel.
  EXPECT_EQ(back.get_colourspace_type(), IMAGEINFO_RGBA);
  image_info expected(im);
  expected.convert_rgba();
  EXPECT_EQ(pixels_of(back), pixels_of(expected));

  ASSERT_EQ(write_quietly(im, path, 50), 1);
  tags = tiff_tags(qeltest::ReadFile(path));
  // Colour model 5 is separated, and ink set 1 in tag 332 says that the inks are CMYK.
  EXPECT_EQ(tags[262], std::vector<std::uint32_t>{5});
  EXPECT_EQ(tags[332], std::vector<std::uint32_t>{1});
  EXPECT_EQ(tags[277], std::vector<std::uint32_t>{4});
  // count does not insert, whereas indexing the map would create the very entry whose absence is
  // tested.
  EXPECT_EQ(tags.count(338), 0u);  // four inks, no extra sample
}

// One 3 x 2 picture is stored in four ways, and each must read back as the same interleaved grey
// and alpha bytes.
TEST(TiffFile, GreyAndAlphaFromStripsAndTiles) {
  std::uint32_t const w = 3, h = 2;
  std::string const contiguous = bytes({1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16});
  // The six grey values come first, then the six alpha values.
  std::string const planes = bytes({1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16});
  Bytes const expected = {1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16};
  // The shared tags end at 262 and each case adds only higher ones in rising order, so appending
  // keeps the ascending order make_tiff asks for.
  auto base = [&](std::vector<TiffEntry> more) {
    std::vector<TiffEntry> e = {{256, 4, {w}}, {257, 4, {h}}, {258, 3, {8, 8}}, {259, 3, {1}},
                                {262, 3, {1}}};
    e.insert(e.end(), more.begin(), more.end());
    return e;
  };
  // A 16 x 16 tile holds the 3 x 2 picture, the rest is dropped.
  std::string tile(16 * 16 * 2, '\0');
  // A tile row is 16 pixels of two bytes, 32 in all, while a picture row is only 6 bytes long.
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w * 2; ++x) tile[y * 32 + x] = contiguous[y * w * 2 + x];
  // The same picture as two 16 x 16 tiles, one for each plane.
  std::string plane_tiles(2 * 16 * 16, '\0');
  // Each plane's tile takes 256 bytes with rows of 16. The alpha of pixel (1, 1) goes from
  // contiguous[9], which is 15, to offset 256 + 16 + 1 = 273.
  for (std::uint32_t s = 0; s < 2; ++s)
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        plane_tiles[s * 256 + y * 16 + x] = contiguous[(y * w + x) * 2 + s];
  // make_tiff places the data at offset 8, so the second plane starts at 8 + 6 = 14 in strips and
  // at 8 + 256 in tiles. Byte counts follow the same sums: 3 x 2 x 2 = 12 for the single strip, 16
  // x 16 x 2 = 512 for the single tile.
  struct Case {
    char const* what;
    std::string file;
  } const cases[] = {
      {"contiguous strip",
       make_tiff(base({{273, 4, {8}}, {277, 3, {2}}, {278, 4, {h}}, {279, 4, {12}}, {284, 3, {1}},
                       {338, 3, {2}}}),
                 contiguous)},
      {"separate planes",
       make_tiff(base({{273, 4, {8, 14}}, {277, 3, {2}}, {278, 4, {h}}, {279, 4, {6, 6}}, {284, 3, {2}},
                       {338, 3, {2}}}),
                 planes)},
      {"one tile",
       make_tiff(base({{277, 3, {2}}, {284, 3, {1}}, {322, 4, {16}}, {323, 4, {16}}, {324, 4, {8}},
                       {325, 4, {512}}, {338, 3, {2}}}),
                 tile)},
      {"tiles in separate planes",
       make_tiff(base({{277, 3, {2}}, {284, 3, {2}}, {322, 4, {16}}, {323, 4, {16}},
                       {324, 4, {8, 8 + 256}}, {325, 4, {256, 256}}, {338, 3, {2}}}),
                 plane_tiles)},
  };
  qeltest::TempDir dir;
  for (Case const& c : cases) {
    ReadBack const r = read_bytes(dir.file("ga.tif"), c.file);
    ASSERT_EQ(r.result, 1) << c.what << r.messages.out << r.messages.err;
    EXPECT_TRUE(HasPixels(r.image, 3, 2, IMAGEINFO_GREYSCALEA, expected)) << c.what;
  }
}

TEST(TiffFile, BrokenFilesFail) {
  // count is the strip length the file claims and is independent of the length of data, which lets
  // a case promise more than it holds. Rows per strip equals the height, so there is a single
  // strip.
  auto rgb = [](std::uint32_t w, std::uint32_t h, std::uint32_t count, std::string const& data,
                std::uint32_t samples = 3) {
    std::vector<std::uint32_t> bits(samples, 8);
    return make_tiff({{256, 4, {w}}, {257, 4, {h}}, {258, 3, bits}, {259, 3, {1}}, {262, 3, {2}},
                      {273, 4, {8}}, {277, 3, {samples}}, {278, 4, {h}}, {279, 4, {count}}},
                     data);
  };
  // A 40 x 40 RGB picture needs 4800 bytes, as its strip claims, but only 20 follow. The 60000 x
  // 60000 one would need 10.8 billion bytes while its strip honestly claims 48.
  struct Case {
    char const* what;
    std::string file;
    char const* out;
  } const cases[] = {
      {"not a TIFF", "II*", "Error reading TIF file\n"},
      {"strip shorter than claimed", rgb(40, 40, 4800, std::string(20, 'x')), "Error reading tif image\n"},
      {"huge sizes", rgb(60000, 60000, 48, std::string(48, 'x')), "Error reading tif image\n"},
      {"five samples", rgb(1, 1, 5, std::string(5, 'x'), 5),
       "Unsupported samples per pixel in readtiff: 5\n"},
  };
  qeltest::TempDir dir;
  for (Case const& c : cases) {
    ReadBack const r = read_bytes(dir.file("bad.tif"), c.file);
    EXPECT_EQ(r.result, 0) << c.what;
    // Only the start of the output is fixed; the dispatcher's closing line may come anywhere, as
    // the next check shows.
    EXPECT_EQ(r.messages.out.substr(0, std::string(c.out).size()), c.out) << c.what << r.messages.out;
    EXPECT_NE(r.messages.out.find("Error reading TIF file\n"), std::string::npos) << c.what;
    EXPECT_EQ(r.image.get_pixels(), nullptr) << c.what;
  }
  image_info im;
  qeltest::Capture(
      [&] { EXPECT_THROW(im.readtif(dir.file("absent.tif").c_str()), ImageInfoReadTIFExc); });
}

// ---- GIF ----

TEST(GifFile, FewColoursKeepTheirPixelsAndMap) {
  qeltest::TempDir dir;
  std::string const path = dir.file("few.gif");
  Bytes px;
  // Ten colours repeat over the 40 pixels. Their reds, 0 to 180 in steps of 20, all differ, so red
  // alone identifies a colour.
  for (int i = 0; i < 40; ++i) {
    int const k = i % 10;
    px.insert(px.end(), {static_cast<unsigned char>(k * 20), static_cast<unsigned char>(255 - k),
                         static_cast<unsigned char>(k * 7)});
  }
  image_info const im = make_image(8, 5, IMAGEINFO_RGB, px);
  ASSERT_EQ(write_quietly(im, path), 1);
  image_info back;
  ASSERT_EQ(read_quietly(back, path), 1);
  EXPECT_EQ(back.get_colourspace_type(), IMAGEINFO_RGB);
  EXPECT_EQ(pixels_of(back), px);
  // The map reports 256 entries although only ten colours are used.
  ASSERT_EQ(back.get_ncolours(), 256);
  // Sets are compared because the order of the colours within the palette is left to the writer.
  std::set<std::vector<int>> first10, wanted;
  for (int k = 0; k < 10; ++k) wanted.insert({k * 20, 255 - k, k * 7});
  unsigned char const* map = back.get_cmap();
  for (int i = 0; i < 10; ++i) first10.insert({map[3 * i], map[3 * i + 1], map[3 * i + 2]});
  EXPECT_EQ(first10, wanted);
  for (int i = 10 * 3; i < 256 * 3; ++i) ASSERT_EQ(map[i], 0) << "entry past the palette " << i / 3;
  // The indices must point into the ten used entries and lead back to the original pixel.
  // Comparing red is enough, as no two colours share it.
  unsigned char const* idx = back.get_cmapped_pixels();
  for (int i = 0; i < 40; ++i) {
    ASSERT_LT(idx[i], 10);
    EXPECT_EQ(map[3 * idx[i]], px[3 * i]);
  }
}

TEST(GifFile, ManyColoursGiveAFullMap) {
  qeltest::TempDir dir;
  std::string const path = dir.file("many.gif");
  // Pixel p starts with the byte 111p + 11 modulo 256. As 111 is odd, the colours repeat only
  // after 256 pixels, so the picture has exactly 256 of them and needs the whole map.
  image_info const im = make_image(64, 64, IMAGEINFO_RGB);
  ASSERT_EQ(write_quietly(im, path), 1);
  std::string const f = qeltest::ReadFile(path);
  // Byte 10 follows the 6-byte signature and the two 16-bit screen sizes. Bit 0x80 announces a
  // global map, and the low three bits give its size as 2 to the power 7 + 1. The mask leaves the
  // remaining bits free.
  EXPECT_EQ(std::uint8_t(f[10]) & 0x87, 0x87);  // global map of 256 entries
  image_info back;
  ASSERT_EQ(read_quietly(back, path), 1);
  EXPECT_EQ(back.get_ncolours(), 256);
  EXPECT_EQ(back.get_width(), 64);
}

// Four colours fill a table exactly and fit the 2-bit default code size of gif_image.
std::vector<std::vector<int>> const kMap = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

TEST(GifFile, FilesOfOtherPrograms) {
  std::vector<int> const rows = {0, 1, 2, 3, 1, 1, 2, 2, 3, 3, 0, 0, 2, 1, 0, 3, 1, 2, 3, 0};  // 4 x 5
  // The same rows in the order of the four interlace passes: 0, 4 | - | 2 | 1, 3.
  std::vector<int> interlaced;
  // The passes start at rows 0, 4, 2 and 1 with steps of 8, 8, 4 and 2. With five rows that gives
  // 0, then 4, then 2, then 1 and 3.
  for (int r : {0, 4, 2, 1, 3}) interlaced.insert(interlaced.end(), rows.begin() + 4 * r, rows.begin() + 4 * r + 4);
  auto rgb = [&](std::vector<int> const& idx, std::vector<std::vector<int>> const& map) {
    Bytes out;
    for (int i : idx) out.insert(out.end(), map[i].begin(), map[i].end());
    return out;
  };
  // None of these greys occurs in kMap, so using the wrong map changes every pixel.
  std::vector<std::vector<int>> const local = {{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}};
  std::string const screen = gif_screen(4, 5, kMap);
  Bytes rgba;
  // A transparent pixel keeps its colour from the map, and only its alpha becomes 0.
  for (int i : rows) {
    rgba.insert(rgba.end(), kMap[i].begin(), kMap[i].end());
    rgba.push_back(i == 2 ? 0 : 255);
  }
  // A 2 x 1 image at (1, 3) on a 4 x 5 screen; the rest stays 0.
  Bytes small(4 * 5 * 3, 0);
  // Index 1 is red at (1, 3), byte 39, and index 3 is blue at (2, 3), byte 44.
  small[(3 * 4 + 1) * 3] = 255;
  small[(3 * 4 + 2) * 3 + 2] = 255;
  struct Case {
    char const* what;
    std::string file;
    int type;
    Bytes pixels;
  } const cases[] = {
      {"plain", screen + gif_image(0, 0, 4, 5, false, {}, rows) + ";", IMAGEINFO_RGB, rgb(rows, kMap)},
      {"interlaced twin", screen + gif_image(0, 0, 4, 5, true, {}, interlaced) + ";", IMAGEINFO_RGB,
       rgb(rows, kMap)},
      {"control block without transparency",
       screen + gif_control(false, 2) + gif_image(0, 0, 4, 5, false, {}, rows) + ";", IMAGEINFO_RGB,
       rgb(rows, kMap)},
      {"transparent index 2", screen + gif_control(true, 2) + gif_image(0, 0, 4, 5, false, {}, rows) + ";",
       IMAGEINFO_RGBA, rgba},
      {"local map", screen + gif_image(0, 0, 4, 5, false, local, rows) + ";", IMAGEINFO_RGB,
       rgb(rows, local)},
      {"local map and no global one", gif_screen(4, 5, {}) + gif_image(0, 0, 4, 5, false, local, rows) + ";",
       IMAGEINFO_RGB, rgb(rows, local)},
      {"last of two images",
       screen + gif_image(0, 0, 4, 5, false, {}, std::vector<int>(20, 3)) +
           gif_image(0, 0, 4, 5, false, {}, rows) + ";",
       IMAGEINFO_RGB, rgb(rows, kMap)},
      {"image smaller than the screen", screen + gif_image(1, 3, 2, 1, false, {}, {1, 3}) + ";",
       IMAGEINFO_RGB, small},
      {"image running off the screen", screen + gif_image(3, 3, 2, 1, false, {}, {1, 3}) + ";",
       IMAGEINFO_RGB, [] {
         // The image is two pixels wide but starts in the last column, so only its red pixel at
         // (3, 3) lands on the screen and the blue one is dropped.
         Bytes b(4 * 5 * 3, 0);
         b[(3 * 4 + 3) * 3] = 255;
         return b;
       }()},
  };
  qeltest::TempDir dir;
  for (Case const& c : cases) {
    ReadBack const r = read_bytes(dir.file("other.gif"), c.file);
    ASSERT_EQ(r.result, 1) << c.what << r.messages.out;
    EXPECT_TRUE(HasPixels(r.image, 4, 5, c.type, c.pixels)) << c.what;
  }
}

TEST(GifFile, BrokenFilesFail) {
  std::vector<int> const rows(20, 1);
  std::string const screen = gif_screen(4, 5, kMap);
  std::string const good = screen + gif_image(0, 0, 4, 5, false, {}, rows) + ";";
  // This case is written with a minimum code size of 3. With 2, the value 5 would be the end code
  // (clear is 4, end is 5) and the data would stop early instead of holding a bad index.
  std::vector<int> bad_index = rows;
  bad_index[7] = 5;  // 3-bit codes hold the literal 5, the map 4 entries
  // All indices are 1, so the rows need no reordering for the interlaced form.
  std::string const interlaced = screen + gif_image(0, 0, 4, 5, true, {}, rows) + ";";
  // The 20 indices take 31 codes of 3 bits, 12 bytes in one sub-block. Cutting 8 bytes off the
  // file removes the trailer, the closing zero block and the last six of those bytes, while the
  // length byte still says 12.
  struct Case {
    char const* what;
    std::string file;
    char const* out;  // printed before the dispatcher's line
  } const cases[] = {
      {"not a GIF", "GIF12a", ""},
      {"no colour map at all", gif_screen(4, 5, {}) + gif_image(0, 0, 4, 5, false, {}, rows) + ";",
       "GIF image without a colour map\n"},
      {"index past the map", screen + gif_image(0, 0, 4, 5, false, {}, bad_index, 3) + ";",
       "GIF colour index out of range\n"},
      {"truncated image data", good.substr(0, good.size() - 8), "0 DGifGetLine error\n"},
      {"truncated interlaced data", interlaced.substr(0, interlaced.size() - 8),
       "0 0 DGifGetLine error\n"},
      {"no image", screen + ";", "GIF file without an image\n"},
      {"no trailer", good.substr(0, good.size() - 1), "DGifGetRecordType error\n"},
      {"zero-sized image", screen + gif_image(0, 0, 0, 5, false, {}, {}) + ";",
       "DGifGetImageDesc error\n"},
      {"huge screen", gif_screen(65535, 65535, kMap) + gif_image(0, 0, 1, 1, false, {}, {1}) + ";",
       "Bad GIF screen size\n"},
      {"zero-sized screen", gif_screen(0, 5, kMap) + gif_image(0, 0, 4, 5, false, {}, rows) + ";",
       "Bad GIF screen size\n"},
  };
  qeltest::TempDir dir;
  for (Case const& c : cases) {
    ReadBack const r = read_bytes(dir.file("bad.gif"), c.file);
    EXPECT_EQ(r.result, 0) << c.what;
    // The output must be exactly the reader's own line followed by the dispatcher's, so each
    // failure is tied to the check meant to catch it.
    EXPECT_EQ(r.messages.out, std::string(c.out) + "Error reading GIF file\n") << c.what;
    EXPECT_EQ(r.image.get_pixels(), nullptr) << c.what;
    // A failed read must not leave a colour map behind either, even when the file had a valid one.
    EXPECT_EQ(r.image.get_cmap(), nullptr) << c.what;
  }
  image_info im;
  qeltest::Capture(
      [&] { EXPECT_THROW(im.readgif(dir.file("absent.gif").c_str()), ImageInfoReadGIFExc); });
}

TEST(GifFile, WriterFailuresAreReported) {
  // Wider than a GIF can say.
  image_info const wide = make_image(70000, 1, IMAGEINFO_GREYSCALE);
  qeltest::TempDir dir;
  qeltest::Captured m;
  int result = -1;
  // GIF sizes are 16-bit, at most 65535. Cut to 16 bits, 70000 would become 4464, so the writer
  // has to report failure rather than store a wrong width.
  m = qeltest::Capture([&] { result = wide.write(dir.file("wide.gif").c_str(), 100); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(m.out, "Error writing GIF file\n");
}

}  // namespace
