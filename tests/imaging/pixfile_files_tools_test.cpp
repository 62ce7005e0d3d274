// Variants of small pictures made with Debian's image programs (ImageMagick, netpbm, libtiff's
// tools, Pillow): files laid out as other programs lay them out, read by us and compared with
// the picture they came from; and our files read by those programs.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/pixfile/image_files.h"
#include "tests/imaging/pixfile_files_support.h"
#include "tests/imaging/pixfile_tools.h"

using pixtest::make_image;
using pixtest::pixels_of;
using pixtools::Bytes;
using pixtest::max_difference;

namespace {

// A std::string, so that the shell commands below can be joined with + from it and string
// literals.
std::string const kConvert = pixtools::kConvert;

// Our reading of a file in the directory; the messages go to `messages` when asked for.
image_info read_ours(qeltest::TempDir const& dir, std::string const& file, int& result,
                     qeltest::Captured* messages = nullptr) {
  image_info im;
  // The return code goes out through `result` instead of being asserted here: gtest's ASSERT_
  // macros leave the function without a value, so they compile only in functions returning void.
  // The caller has to check it before relying on the image.
  result = pixtest::read_quietly(im, dir.file(file), messages);
  return im;
}

void write_ours(image_info const& im, qeltest::TempDir const& dir, std::string const& file) {
  // A fatal failure ends only this helper, not the test that called it; the test goes on without
  // the file.
  ASSERT_EQ(pixtest::write_quietly(im, dir.file(file)), 1) << file;
}

// 13 x 7 RGBA with every kind of alpha: opaque, faint (1 to 9), half and fully transparent,
// each over colours that are not black, so that a premultiplied reading shows.
image_info alpha_picture() {
  // Both sides are smaller than a 16 x 16 tile, so a tiled file made from this picture holds
  // padding that the reader must cut off.
  int const w = 13, h = 7;
  Bytes px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The index (x + y) % 8 runs along diagonals, and a row of 13 pixels is long enough to meet
      // all eight values.
      int const alpha[] = {0, 1, 5, 9, 64, 128, 200, 255};
      // Red runs from 40 to 220 and green from 200 down to 80, so neither wraps nor reaches zero,
      // even where alpha is 0. At x = 2, y = 1 the pixel is 70, 180, 79 with alpha[3] = 9.
      px.insert(px.end(), {static_cast<unsigned char>(40 + x * 15), static_cast<unsigned char>(200 - y * 20),
                           static_cast<unsigned char>((x * 31 + y * 17) % 256),
                           static_cast<unsigned char>(alpha[(x + y) % 8])});
    }
  return make_image(w, h, IMAGEINFO_RGBA, px);
}

bool have_tiff_tools() { return pixtools::have_magick() && pixtools::have_program("tiffcp"); }

// One picture, written by us as PNG, is turned into TIFFs by ImageMagick and rearranged by tiffcp
// into tiles, planes and LZW strips; each file has to come back as RGBA within one level of the
// source. After that only tags are changed, to check how orientation and the kind of alpha are
// handled.
TEST(ToolMadeFile, StraightAlphaTiffsOfEveryLayoutMatchThePng) {
  if (!have_tiff_tools()) GTEST_SKIP() << "imagemagick and libtiff-tools are needed";
  qeltest::TempDir dir;
  image_info const picture = alpha_picture();
  write_ours(picture, dir, "src.png");
  std::string const straight = "-define tiff:alpha=unassociated";
  // strips.tif has to exist first, because the tiffcp commands in the table and the tag changes
  // further down start from it. deep.tif has 16 bits per sample, which the reader must bring down
  // to 8.
  ASSERT_TRUE(pixtools::run_in(dir, kConvert + " src.png " + straight + " strips.tif && " +
                                        kConvert + " src.png -depth 16 " + straight + " deep.tif"))
      << pixtools::tool_log(dir);
  struct Case {
    char const* file;
    // An empty command means that the file was made above; otherwise the loop runs the command
    // just before reading.
    char const* made_by;
  } const cases[] = {
      {"strips.tif", ""},
      {"tiles.tif", "tiffcp -t -w 16 -l 16 strips.tif tiles.tif"},
      {"planes.tif", "tiffcp -p separate strips.tif planes.tif"},
      {"tiled-planes.tif", "tiffcp -t -w 16 -l 16 -p separate strips.tif tiled-planes.tif"},
      {"lzw-strips.tif", "tiffcp -c lzw:2 -r 2 strips.tif lzw-strips.tif"},
      {"deep.tif", ""},
      {"deep-tiled-planes.tif", "/usr/bin/convert src.png -depth 16 -define tiff:alpha=unassociated -interlace "
                                "plane -define tiff:tile-geometry=16x16 deep-tiled-planes.tif"},
  };
  for (Case const& c : cases) {
    if (*c.made_by) {
      ASSERT_TRUE(pixtools::run_in(dir, c.made_by)) << pixtools::tool_log(dir);
    }
    int result = 0;
    image_info const im = read_ours(dir, c.file, result);
    ASSERT_EQ(result, 1) << c.file;
    ASSERT_EQ(im.get_colourspace_type(), IMAGEINFO_RGBA) << c.file;
    EXPECT_LE(max_difference(pixels_of(im), pixels_of(picture)), 1) << c.file;
  }

  // Stored bottom row first, or right to left as well: turned the right way up.
  struct Turned {
    // The value of TIFF tag 274, Orientation: 4 puts the first stored row at the bottom, 3 does
    // that and also starts rows at the right, 2 only starts them at the right.
    int orientation;
    // The directions in which the stored samples have to be mirrored to stand upright.
    bool rows, columns;
  } const turns[] = {{4, true, false}, {3, true, true}, {2, false, true}};
  for (Turned const& t : turns) {
    std::string const file = "turned" + std::to_string(t.orientation) + ".tif";
    // tiffset rewrites the tag and leaves the samples, so the file holds the pixels of strips.tif
    // in the same order with another meaning. Working on a copy keeps strips.tif upright for the
    // next turn.
    ASSERT_TRUE(pixtools::run_in(dir, "cp strips.tif " + file + " && tiffset -s 274 " +
                                          std::to_string(t.orientation) + " " + file))
        << pixtools::tool_log(dir);
    int result = 0;
    image_info const im = read_ours(dir, file, result);
    ASSERT_EQ(result, 1) << file;
    Bytes const src = pixels_of(picture);
    Bytes expected(src.size());
    int const w = picture.get_width(), h = picture.get_height();
    // Each upright pixel is fetched from its mirrored place. For orientation 3, pixel (0, 0) comes
    // from column 12 of row 6, at byte (6 * 13 + 12) * 4 = 360, which is the last pixel of the
    // source.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c)
          expected[(std::size_t(y) * w + x) * 4 + c] =
              src[(std::size_t(t.rows ? h - 1 - y : y) * w + (t.columns ? w - 1 - x : x)) * 4 + c];
    EXPECT_EQ(pixels_of(im), expected) << file;
  }

  // Marked as associated, the same samples are taken as stored, already multiplied.
  ASSERT_TRUE(pixtools::run_in(dir, "cp strips.tif assoc.tif && tiffset -s 338 1 1 assoc.tif"))
      << pixtools::tool_log(dir);
  int result = 0;
  image_info const assoc = read_ours(dir, "assoc.tif", result);
  ASSERT_EQ(result, 1);
  // Tag 338 is ExtraSamples, here one entry of value 1, associated alpha. The reader must not
  // divide by alpha, so the bytes still equal the source exactly.
  EXPECT_EQ(pixels_of(assoc), pixels_of(picture));
}

TEST(ToolMadeFile, PaletteTiffsWithAlphaTakeTheirColoursFromTheMap) {
  if (!have_tiff_tools()) GTEST_SKIP() << "imagemagick and libtiff-tools are needed";
  qeltest::TempDir dir;
  // Three colours give a 2-bit palette; forty an 8-bit one.
  image_info const few = make_image(3, 1, IMAGEINFO_RGBA, {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255});
  Bytes many;
  // Red alone (0, 6, ... 234) keeps the forty colours apart, one for each pixel of the 8 x 5
  // picture. Alpha is 255 for the first twenty and then climbs from 120 to 234, so opaque and
  // semi-transparent entries both occur.
  for (int i = 0; i < 40; ++i)
    many.insert(many.end(), {static_cast<unsigned char>(i * 6), static_cast<unsigned char>(250 - i),
                             static_cast<unsigned char>(i % 5 * 50), static_cast<unsigned char>(i < 20 ? 255 : i * 6)});
  image_info const more = make_image(8, 5, IMAGEINFO_RGBA, many);
  write_ours(few, dir, "few.png");
  write_ours(more, dir, "more.png");
  // The pipeline ends in grep, whose status decides the whole command: should the file have been
  // stored as plain RGBA, the test stops here instead of passing without ever reading a palette.
  ASSERT_TRUE(pixtools::run_in(dir, kConvert + " few.png -type PaletteAlpha few.tif && " + kConvert +
                                        " more.png -type PaletteAlpha more.tif && "
                                        "tiffcp -p separate more.tif more-planes.tif && "
                                        "tiffinfo more-planes.tif | grep -q 'palette color'"))
      << pixtools::tool_log(dir);
  // The alpha samples have the palette's bits: two bits keep four levels of it. ImageMagick's
  // own reading of semi-transparent pixels may miss by a level.
  struct Case {
    char const* file;
    // Used for the width only; the pixels are compared with ImageMagick's reading. Two-bit alpha
    // can hold just 0, 85, 170 and 255, so the 128 in `few` cannot survive and the source is no
    // yardstick for few.tif.
    image_info const* picture;
  } const cases[] = {{"few.tif", &few}, {"more.tif", &more}};
  for (Case const& c : cases) {
    int result = 0;
    image_info const im = read_ours(dir, c.file, result);
    ASSERT_EQ(result, 1) << c.file;
    Bytes theirs;
    ASSERT_TRUE(pixtools::magick_pixels(dir, c.file, "rgba", theirs)) << c.file;
    EXPECT_EQ(im.get_width(), c.picture->get_width()) << c.file;
    EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_RGBA) << c.file;
    EXPECT_LE(max_difference(pixels_of(im), theirs), 1) << c.file;
  }
  // Eight bits keep the picture; in separate planes it is the same.
  for (char const* file : {"more.tif", "more-planes.tif"}) {
    int result = 0;
    // more-planes.tif stores the indices and the alpha in separate planes, so the reader has to
    // pair them again before looking up colours.
    image_info const im = read_ours(dir, file, result);
    ASSERT_EQ(result, 1) << file;
    EXPECT_EQ(pixels_of(im), pixels_of(more)) << file;
  }
}

// Checks our TIFF from both sides: tiffinfo must accept it without complaint and name its alpha as
// unassociated, and our own reader must return the same bytes without a message.
TEST(ToolMadeFile, OurRgbaTiffOpensWithoutWarningsAndKeepsItsAlpha) {
  if (!pixtools::have_program("tiffinfo")) GTEST_SKIP() << "libtiff-tools is not installed";
  qeltest::TempDir dir;
  image_info const picture = alpha_picture();
  write_ours(picture, dir, "ours.tif");
  // Only the report is sent to info.txt, so that a warning from tiffinfo ends up in the tool log,
  // which the next line expects to be empty.
  ASSERT_TRUE(pixtools::run_in(dir, "tiffinfo ours.tif > info.txt"));
  EXPECT_EQ(pixtools::tool_log(dir), "");
  EXPECT_NE(qeltest::ReadFile(dir.file("info.txt")).find("unassoc-alpha"), std::string::npos);
  int result = 0;
  qeltest::Captured m;
  image_info const back = read_ours(dir, "ours.tif", result, &m);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(m.err, "");
  EXPECT_EQ(pixels_of(back), pixels_of(picture));
}

TEST(ToolMadeFile, PixmapsOfFewerLevelsAreScaled) {
  if (!pixtools::have_program("pnmdepth")) GTEST_SKIP() << "netpbm is not installed";
  qeltest::TempDir dir;
  Bytes grey;
  // 48 samples from 10 to 47 * 5 + 10 = 245, so none overflows a byte.
  for (int i = 0; i < 16 * 3; ++i) grey.push_back(static_cast<unsigned char>(i * 5 + 10));
  image_info const picture = make_image(16, 3, IMAGEINFO_GREYSCALE, grey);
  write_ours(picture, dir, "grey.ppm");  // P6 with three equal samples
  ASSERT_TRUE(pixtools::run_in(dir, "ppmtopgm grey.ppm > grey.pgm && pnmdepth 15 grey.ppm > p6.ppm && "
                                    "pnmdepth 15 grey.pgm > p5.pgm"))
      << pixtools::tool_log(dir);
  // Makes sure that the colour format is being read, since a grey picture could also be stored as
  // P5.
  ASSERT_EQ(qeltest::ReadFile(dir.file("p6.ppm")).substr(0, 2), "P6");
  int r6 = 0, r5 = 0;
  image_info const p6 = read_ours(dir, "p6.ppm", r6);
  image_info const p5 = read_ours(dir, "p5.pgm", r5);
  ASSERT_EQ(r6, 1);
  ASSERT_EQ(r5, 1);
  // convert_rgb works in place, and p5 is still needed as grey for the last comparison, so a copy
  // is converted.
  image_info p5_rgb(p5);
  p5_rgb.convert_rgb();
  EXPECT_EQ(pixels_of(p6), pixels_of(p5_rgb));
  // Sixteen levels: each sample within half a level (255 / 30) of the picture's.
  EXPECT_LE(max_difference(pixels_of(p5), grey), 9);
}

TEST(ToolMadeFile, PngColourKeysAgreeWithPillow) {
  if (!pixtools::have_pillow()) GTEST_SKIP() << "python3-pil is not installed";
  qeltest::TempDir dir;
  // The `transparency` option stores a colour key in the PNG and no alpha channel. The grey key 60
  // needs (i * 3) % 7 == 2, which holds for pixels 3 and 10; the RGB key matches wherever i % 3 ==
  // 1, five pixels of fifteen.
  ASSERT_EQ(pixtools::run_python(dir, R"(import sys
from PIL import Image
d = sys.argv[1]
grey = Image.new('L', (5, 3))
grey.putdata([(i * 3) % 7 * 30 for i in range(15)])
grey.save(d + '/grey.png', transparency=60)
rgb = Image.new('RGB', (5, 3))
rgb.putdata([((i % 3) * 50, 7, 9) for i in range(15)])
rgb.save(d + '/rgb.png', transparency=(50, 7, 9))
)"),
            0)
      << qeltest::ReadFile(dir.file("script.log"));
  ASSERT_EQ(pixtools::pillow_pixels(dir, {{"grey.png", "LA"}, {"rgb.png", "RGBA"}}), 0)
      << qeltest::ReadFile(dir.file("script.log"));
  struct Case {
    char const* file;
    // A key adds an alpha channel to what the file stores: grey is read as grey+alpha and RGB as
    // RGBA.
    int type;
  } const cases[] = {{"grey.png", IMAGEINFO_GREYSCALEA}, {"rgb.png", IMAGEINFO_RGBA}};
  for (Case const& c : cases) {
    int result = 0;
    image_info const im = read_ours(dir, c.file, result);
    ASSERT_EQ(result, 1) << c.file;
    EXPECT_EQ(im.get_colourspace_type(), c.type) << c.file;
    Bytes const theirs = pixtools::raw(dir, std::string(c.file) + ".raw");
    EXPECT_EQ(pixels_of(im), theirs) << c.file;
    // Both kinds of pixel are there: the key and the rest.
    Bytes alpha;
    // Alpha is the last byte of a pixel in both layouts, so the walk visits bytes 1, 3, 5 for
    // grey+alpha and 3, 7, 11 for RGBA.
    for (std::size_t i = pixtest::bytes_per_pixel(c.type) - 1; i < theirs.size(); i += pixtest::bytes_per_pixel(c.type))
      alpha.push_back(theirs[i]);
    EXPECT_NE(std::count(alpha.begin(), alpha.end(), 0), 0) << c.file;
    EXPECT_NE(std::count(alpha.begin(), alpha.end(), 255), 0) << c.file;
  }
}

TEST(ToolMadeFile, CmykJpegWrittenAsPngOpensInPillow) {
  if (!pixtools::have_magick() || !pixtools::have_pillow()) GTEST_SKIP() << "imagemagick and python3-pil are needed";
  qeltest::TempDir dir;
  // The losses of JPEG do not matter below: both sides of the final comparison start from the CMYK
  // image that was read, not from src.png.
  write_ours(make_image(9, 6, IMAGEINFO_RGB), dir, "src.png");
  ASSERT_TRUE(pixtools::run_in(dir, kConvert + " src.png -colorspace CMYK cmyk.jpg")) << pixtools::tool_log(dir);
  int result = 0;
  image_info const cmyk = read_ours(dir, "cmyk.jpg", result);
  ASSERT_EQ(result, 1);
  ASSERT_EQ(cmyk.get_colourspace_type(), IMAGEINFO_CMYK);
  write_ours(cmyk, dir, "out.png");
  ASSERT_EQ(pixtools::pillow_pixels(dir, {{"out.png", "RGB"}}), 0) << qeltest::ReadFile(dir.file("script.log"));
  // PNG has no CMYK, so the file holds RGB, and it must agree with what convert_rgb makes of the
  // same image. A copy is converted because cmyk itself is checked afterwards.
  image_info rgb(cmyk);
  rgb.convert_rgb();
  EXPECT_EQ(pixtools::raw(dir, "out.png.raw"), pixels_of(rgb));
  // Writing to a format without CMYK must not convert the caller's image.
  EXPECT_EQ(cmyk.get_colourspace_type(), IMAGEINFO_CMYK);
}

TEST(ToolMadeFile, OurXbmReadsTheSameInNetpbmAndPillow) {
  if (!pixtools::have_program("xbmtopbm") || !pixtools::have_pillow())
    GTEST_SKIP() << "netpbm and python3-pil are needed";
  qeltest::TempDir dir;
  // 13 wide: rows end in partial bytes, and bytes below 16 occur.
  Bytes dots(13 * 7);
  // A dot is black where i is a multiple of 3 or of 11. As 13 is a multiple of neither, the
  // pattern shifts from row to row and a wrong row length would show.
  for (std::size_t i = 0; i < dots.size(); ++i) dots[i] = (i % 3 && i % 11) ? 255 : 0;
  image_info const picture = make_image(13, 7, IMAGEINFO_GREYSCALE, dots);
  write_ours(picture, dir, "dots.xbm");
  // Proves that a byte below 16, written with its leading zero, is in the file and so is met by
  // both programs.
  ASSERT_NE(qeltest::ReadFile(dir.file("dots.xbm")).find("0x0"), std::string::npos);
  ASSERT_TRUE(pixtools::run_in(dir, "xbmtopbm dots.xbm > dots.pbm")) << pixtools::tool_log(dir);
  ASSERT_EQ(pixtools::pillow_pixels(dir, {{"dots.xbm", "L"}}), 0) << qeltest::ReadFile(dir.file("script.log"));
  // Pillow shows a set bit (a black pixel) as 1, that is white.
  Bytes inverted(dots);
  for (unsigned char& v : inverted) v = static_cast<unsigned char>(255 - v);
  EXPECT_EQ(pixtools::raw(dir, "dots.xbm.raw"), inverted);
  EXPECT_TRUE(pixtest::ReadsBackAs(dir.file("dots.pbm"), 13, 7, IMAGEINFO_GREYSCALE, dots));
}

TEST(ToolMadeFile, AnAnimatedGifGivesItsLastImage) {
  if (!pixtools::have_program("gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
  qeltest::TempDir dir;
  // Two frames of few colours each, so that both keep their pixels exactly.
  Bytes first, second;
  for (int i = 0; i < 6 * 4; ++i) {
    // The frames share no colour (blue is 20 in one and 40 in the other), so returning the first
    // frame cannot pass for the second.
    first.insert(first.end(), {static_cast<unsigned char>(i % 2 * 200), 10, 20});
    second.insert(second.end(), {30, static_cast<unsigned char>(i % 3 * 100), 40});
  }
  write_ours(make_image(6, 4, IMAGEINFO_RGB, first), dir, "first.gif");
  write_ours(make_image(6, 4, IMAGEINFO_RGB, second), dir, "second.gif");
  // The grep guards the setup: unless gifsicle reports two images, the file would not show which
  // frame is chosen.
  ASSERT_TRUE(pixtools::run_in(dir, "gifsicle --no-warnings first.gif second.gif > both.gif && "
                                    "gifsicle --info both.gif | grep -q '2 images'"))
      << pixtools::tool_log(dir);
  EXPECT_TRUE(pixtest::ReadsBackAs(dir.file("both.gif"), 6, 4, IMAGEINFO_RGB, second));
  // Without its trailer the animation is refused.
  std::string const both = qeltest::ReadFile(dir.file("both.gif"));
  // A GIF ends in the trailer byte 0x3B, which is ';'. Checking it first ensures that the cut
  // below removes exactly the trailer and leaves both frames whole.
  ASSERT_EQ(both.back(), ';');
  qeltest::WriteFile(dir.file("cut.gif"), both.substr(0, both.size() - 1));
  image_info cut;
  EXPECT_EQ(pixtest::read_quietly(cut, dir.file("cut.gif")), 0);
  // Although both frames could be decoded before the end is missed, a refused file must leave no
  // pixels behind.
  EXPECT_EQ(cut.get_pixels(), nullptr);
}

}  // namespace
