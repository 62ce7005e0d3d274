// Our files against an independent decoder and encoder: Debian's Pillow and ImageMagick.
// Each side writes the raw pixels it sees next to the picture, and the two are compared.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/pixfile/image_files.h"
#include "tests/imaging/pixfile_files_support.h"
#include "tests/imaging/pixfile_tools.h"

using pixtest::bytes_per_pixel;
using pixtest::make_image;
using pixtest::pixels_of;

namespace {

using pixtools::Bytes;
using pixtools::have_magick;
using pixtools::have_pillow;
using pixtools::magick_pixels;
using pixtools::raw;
using pixtools::run_python;

// A picture with many colours, an alpha ramp and a width that needs BMP padding.
image_info pattern(int type) {
  // At 13 pixels an RGB row has 39 bytes and a grey row 13, which BMP pads to 40 and 16. A reader
  // or writer that forgets the padding shifts every row after the first.
  int const w = 13, h = 7;
  int const bpp = bytes_per_pixel(type);
  Bytes px;
  // The last channel of a two or four byte pixel is a ramp from 0 to 12 * 19 + 6 = 234, so it fits
  // a byte without wrapping. For CMYK that channel is the black ink. The others differ by 77 per
  // channel, so swapped channels show up: the pixel at x = 12, y = 6 has 628 % 256 = 116 in
  // channel 2.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bpp; ++c)
        px.push_back(static_cast<unsigned char>((c == bpp - 1 && (bpp == 2 || bpp == 4))
                                                    ? x * 19 + y
                                                    : (x * 31 + y * 17 + c * 77) % 256));
  return image_info(w, h, px.data(), type);
}

// One row of the Pillow comparison. The mode can differ from the layout written: "grey.ppm" is
// compared as RGB and "rgb.tif" as RGBA, so the expected pixels may need converting first.
struct Written {
  char const* file;
  int type;          // layout we write from
  char const* mode;  // Pillow mode the file is compared in
};

// Works in three passes: write all the pictures, let Pillow decode them in one call, then compare
// each ".raw" file with the pattern. The pattern is computed again in the last pass, so nothing
// has to be kept between them.
TEST(IndependentDecoder, OurFilesOpenInPillow) {
  if (!have_pillow()) GTEST_SKIP() << "python3-pil is not installed";
  qeltest::TempDir dir;
  Written const cases[] = {
      {"rgb.ppm", IMAGEINFO_RGB, "RGB"},   {"grey.ppm", IMAGEINFO_GREYSCALE, "RGB"},
      {"rgb.bmp", IMAGEINFO_RGB, "RGB"},   {"grey.bmp", IMAGEINFO_GREYSCALE, "L"},
      {"rgba.bmp", IMAGEINFO_RGBA, "RGB"}, {"rgb.png", IMAGEINFO_RGB, "RGB"},
      {"grey.png", IMAGEINFO_GREYSCALE, "L"}, {"ga.png", IMAGEINFO_GREYSCALEA, "LA"},
      {"rgba.png", IMAGEINFO_RGBA, "RGBA"}, {"rgb.tif", IMAGEINFO_RGB, "RGBA"},
      {"rgba.tif", IMAGEINFO_RGBA, "RGBA"}, {"cmyk.jpg", IMAGEINFO_CMYK, "CMYK"},
  };
  std::vector<std::pair<std::string, std::string>> files;
  for (Written const& c : cases) {
    image_info const im = pattern(c.type);
    int result = -1;
    qeltest::Capture([&] { result = im.write(dir.file(c.file).c_str(), 100); });
    ASSERT_EQ(result, 1) << c.file;
    files.emplace_back(c.file, c.mode);
  }
  // Has to come before the comparison, which reads the ".raw" files made here. On failure the
  // script's log is the useful part, so it goes into the message.
  ASSERT_EQ(pixtools::pillow_pixels(dir, files), 0) << qeltest::ReadFile(dir.file("script.log"));
  for (Written const& c : cases) {
    // Brings the source pixels into the layout Pillow was asked for. The modes L, LA and CMYK need
    // no step, because their rows already start from that layout.
    image_info expected = pattern(c.type);
    std::string const mode = c.mode;
    if (mode == "RGB") expected.convert_rgb();
    if (mode == "RGBA") expected.convert_rgba();
    Bytes const seen = raw(dir, std::string(c.file) + ".raw");
    Bytes const want = pixels_of(expected);
    // JPEG is lossy: the inks have to come out near, not identical.
    int const tolerance = mode == "CMYK" ? 24 : 0;
    // Must stop the test on a mismatch, since the loop below indexes both buffers by the size of
    // one.
    ASSERT_EQ(seen.size(), want.size()) << c.file;
    for (std::size_t i = 0; i < seen.size(); ++i)
      ASSERT_LE(std::abs(int(seen[i]) - int(want[i])), tolerance) << c.file << " byte " << i;
  }
}

// These formats cannot hold the general pattern unchanged, as GIF is limited to 256 colours and
// the other two to black and white. Each gets a picture it can store exactly, so the comparison
// needs no tolerance.
TEST(IndependentDecoder, OurGifWbmpAndXbmOpenElsewhere) {
  if (!have_pillow()) GTEST_SKIP() << "python3-pil is not installed";
  qeltest::TempDir dir;
  // Few colours: the GIF keeps them exactly.
  Bytes px;
  // Six colours in runs of three pixels. Pixel 4, for example, has k = 1 and the colour 40, 199,
  // 1. The largest product is 5 * 40 = 200, so every value fits a byte.
  for (int i = 0; i < 13 * 7; ++i) {
    int const k = (i / 3) % 6;
    px.insert(px.end(), {static_cast<unsigned char>(k * 40), static_cast<unsigned char>(200 - k),
                         static_cast<unsigned char>(k * k)});
  }
  image_info const im = make_image(13, 7, IMAGEINFO_RGB, px);
  qeltest::Capture([&] { ASSERT_EQ(im.write(dir.file("few.gif").c_str(), 100), 1); });
  ASSERT_EQ(pixtools::pillow_pixels(dir, {{"few.gif", "RGB"}}), 0)
      << qeltest::ReadFile(dir.file("script.log"));
  EXPECT_EQ(raw(dir, "few.gif.raw"), px);

  // Placed here and not at the top so that the GIF part, which needs only Pillow, has already run
  // when ImageMagick is missing.
  if (!have_magick()) GTEST_SKIP() << "ImageMagick is not installed";
  // Black and white, so neither the threshold nor the dither changes a pixel; the XBM is
  // 13 wide, so its rows end in partial bytes, and single hex digits ("0x9") occur.
  Bytes halves(64 * 64), dots(13 * 7);
  // Each row has 24 white pixels and then 40 black ones, which at one bit per pixel is three full
  // bytes followed by five empty ones.
  for (int i = 0; i < 64 * 64; ++i) halves[i] = (i % 64) < 24 ? 255 : 0;
  // Every third pixel is black. As 13 is not a multiple of 3, the dots move one column to the left
  // from row to row: columns 0, 3, 6 in the first, 2, 5, 8 in the second. A row read from the
  // wrong place is therefore noticed.
  for (int i = 0; i < 13 * 7; ++i) dots[i] = (i % 3) ? 255 : 0;
  struct Case {
    char const* file;
    Bytes pixels;
    int w;
  } const cases[] = {{"bw.wbmp", halves, 64}, {"bw.xbm", dots, 13}};
  for (Case const& c : cases) {
    // The height follows from the pixel count, 4096 / 64 = 64 and 91 / 13 = 7, so each table row
    // needs only the width.
    image_info const bw = make_image(c.w, int(c.pixels.size()) / c.w, IMAGEINFO_GREYSCALE, c.pixels);
    qeltest::Capture([&] { ASSERT_EQ(bw.write(dir.file(c.file).c_str(), 100), 1); });
    Bytes seen;
    ASSERT_TRUE(magick_pixels(dir, c.file, "gray", seen)) << qeltest::ReadFile(dir.file("convert.log"));
    EXPECT_EQ(seen, c.pixels) << c.file;
  }
}

// One row for a file made by Pillow. The type is a check in its own right, as a reader might
// deliver the right colours in another layout. The tolerance is the largest difference allowed for
// a single byte: 2 for JPEG, where decoders may round differently, and 0 for the rest.
struct Made {
  char const* file;
  int type;  // what our reader gives
  int tolerance;
};

// Pillow writes each file and the pixels it holds, converted to the layout our reader gives.
TEST(IndependentEncoder, PillowFilesOpenInOurs) {
  if (!have_pillow()) GTEST_SKIP() << "python3-pil is not installed";
  qeltest::TempDir dir;
  // The script gets the directory as its argument, and each save() leaves a picture together with
  // a ".raw" file of the pixels to expect. The mode given there has to agree with the type in the
  // table below, and the size of 13 by 7 with the checks in the loop.
  std::string const script = R"(import sys
from PIL import Image
d = sys.argv[1]
w, h = 13, 7
rgb = Image.new('RGB', (w, h))
rgb.putdata([((x * 31 + y * 17) % 256, (x * 5 + 90) % 256, (y * 40 + x) % 256)
             for y in range(h) for x in range(w)])
rgba = rgb.copy()
rgba.putalpha(Image.linear_gradient('L').resize((w, h)))
grey = rgb.convert('L')
la = grey.copy()
la.putalpha(Image.linear_gradient('L').resize((w, h)))
bw = grey.point(lambda v: 255 if v > 100 else 0).convert('1')
pal = rgb.quantize(6)
pal_t = pal.copy()
pal_t.info['transparency'] = 2
# The pixels to expect are the source's, except for lossy JPEG: Pillow's own decoding.
def save(im, name, mode, **kw):
    im.save(d + '/' + name, **kw)
    seen = Image.open(d + '/' + name) if name.endswith(('jpg', 'jpeg')) else im
    open(d + '/' + name + '.raw', 'wb').write(seen.convert(mode).tobytes())
save(rgb, 'p6.ppm', 'RGB')
save(grey, 'p5.pgm', 'L')
save(bw, 'p4.pbm', 'L')
save(rgb, 'rgb.bmp', 'RGB')
save(grey, 'grey.bmp', 'L')
save(pal, 'pal.bmp', 'RGBA')
save(rgba, 'rgba.bmp', 'RGBA')
save(rgb, 'rgb.png', 'RGB')
save(rgba, 'rgba.png', 'RGBA')
save(grey, 'grey.png', 'L')
save(la, 'la.png', 'LA')
save(bw, 'bw.png', 'L')
save(pal, 'pal.png', 'RGBA')
save(pal_t, 'palt.png', 'RGBA', transparency=2)
save(pal, 'pal.gif', 'RGB')
save(pal, 'flat.gif', 'RGB', interlace=False)
save(pal_t, 'palt.gif', 'RGBA', transparency=2)
save(rgb, 'rgb.tif', 'RGBA')
save(rgb, 'lzw.tif', 'RGBA', compression='tiff_lzw')
save(rgba, 'rgba.tif', 'RGBA', compression='tiff_deflate')
save(grey, 'grey.tiff', 'RGBA')
save(la, 'la.tif', 'LA')
save(rgb, 'rgb.jpg', 'RGB', quality=90)
save(grey, 'grey.jpeg', 'L', quality=90)
save(rgb.convert('CMYK'), 'cmyk.jpg', 'CMYK', quality=90)
)";
  ASSERT_EQ(run_python(dir, script), 0) << qeltest::ReadFile(dir.file("script.log"));
  // The types show what the readers make of each source. Palette pictures are expanded, to RGBA
  // for BMP and PNG, and for GIF to RGB or, with a transparent entry, RGBA. Colour and plain grey
  // TIFFs come out as RGBA, while grey with alpha keeps its two channels.
  Made const cases[] = {
      {"p6.ppm", IMAGEINFO_RGB, 0},      {"p5.pgm", IMAGEINFO_GREYSCALE, 0},
      {"p4.pbm", IMAGEINFO_GREYSCALE, 0}, {"rgb.bmp", IMAGEINFO_RGB, 0},
      {"grey.bmp", IMAGEINFO_GREYSCALE, 0}, {"pal.bmp", IMAGEINFO_RGBA, 0},
      {"rgba.bmp", IMAGEINFO_RGBA, 0},   {"rgb.png", IMAGEINFO_RGB, 0},
      {"rgba.png", IMAGEINFO_RGBA, 0},   {"grey.png", IMAGEINFO_GREYSCALE, 0},
      {"la.png", IMAGEINFO_GREYSCALEA, 0}, {"bw.png", IMAGEINFO_GREYSCALE, 0},
      {"pal.png", IMAGEINFO_RGBA, 0},    {"palt.png", IMAGEINFO_RGBA, 0},
      {"pal.gif", IMAGEINFO_RGB, 0},     {"flat.gif", IMAGEINFO_RGB, 0},
      {"palt.gif", IMAGEINFO_RGBA, 0},   {"rgb.tif", IMAGEINFO_RGBA, 0},
      {"lzw.tif", IMAGEINFO_RGBA, 0},    {"rgba.tif", IMAGEINFO_RGBA, 0},
      {"grey.tiff", IMAGEINFO_RGBA, 0},  {"la.tif", IMAGEINFO_GREYSCALEA, 0},
      {"rgb.jpg", IMAGEINFO_RGB, 2},     {"grey.jpeg", IMAGEINFO_GREYSCALE, 2},
      {"cmyk.jpg", IMAGEINFO_CMYK, 2},
  };
  for (Made const& c : cases) {
    image_info im;
    qeltest::Captured m;
    int result = -1;
    m = qeltest::Capture([&] { result = im.read(dir.file(c.file).c_str()); });
    // Prints whatever the reader wrote to either stream, since that was captured and would
    // otherwise be lost.
    ASSERT_EQ(result, 1) << c.file << m.out << m.err;
    EXPECT_EQ(im.get_width(), 13) << c.file;
    EXPECT_EQ(im.get_height(), 7) << c.file;
    EXPECT_EQ(im.get_colourspace_type(), c.type) << c.file;
    Bytes const theirs = raw(dir, std::string(c.file) + ".raw");
    Bytes const ours = pixels_of(im);
    ASSERT_EQ(ours.size(), theirs.size()) << c.file;
    // Keeps the largest difference, so a bad file gives one failure with a telling number instead
    // of one for each byte.
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
      worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
    EXPECT_LE(worst, c.tolerance) << c.file;
  }
}

// ImageMagick writes the plain PPM forms and BMPs with the long info headers.
TEST(IndependentEncoder, ImageMagickFilesOpenInOurs) {
  if (!have_magick()) GTEST_SKIP() << "ImageMagick is not installed";
  qeltest::TempDir dir;
  image_info const rgba = pattern(IMAGEINFO_RGBA);
  // The source picture goes through our own PNG writer. A fault there would show here as well, so
  // look first at the "rgba.png" row of OurFilesOpenInPillow.
  qeltest::Capture([&] { ASSERT_EQ(rgba.write(dir.file("src.png").c_str(), 100), 1); });
  struct Case {
    char const* args;
    char const* file;
    char const* kind;  // how ImageMagick shows its pixels
    int type;          // what our reader gives
  } const cases[] = {
      {"-alpha off -compress none", "plain.ppm", "rgb", IMAGEINFO_RGB},
      {"-alpha off -colorspace gray -compress none", "plain.pgm", "gray", IMAGEINFO_GREYSCALE},
      {"-alpha off -threshold 50% -compress none", "plain.pbm", "gray", IMAGEINFO_GREYSCALE},
      {"", "v5.bmp", "rgba", IMAGEINFO_RGBA},
      {"-alpha off", "rgb3.bmp", "rgb", IMAGEINFO_RGB},
      {"-alpha off -colors 64 -type palette -compress none", "pal.bmp", "rgba", IMAGEINFO_RGBA},
      {"-alpha off -threshold 50%", "im.xbm", "gray", IMAGEINFO_GREYSCALE},
  };
  for (Case const& c : cases) {
    // The "BMP3:" prefix asks ImageMagick for the older, shorter header. Without it the header
    // version is left to the program, which is how the other BMP rows get the long form.
    std::string const out = std::string(c.file) == "rgb3.bmp" ? "BMP3:" + dir.file(c.file)
                                                              : dir.file(c.file);
    // The options reach the shell unquoted, which splits them into separate arguments between the
    // input and the output. Error text goes to the log that the check below prints.
    std::string const cmd = std::string(pixtools::kConvert) + " " + dir.file("src.png") + " " + c.args +
                            " " + out + " 2>" + dir.file("convert.log");
    ASSERT_EQ(std::system(cmd.c_str()), 0) << qeltest::ReadFile(dir.file("convert.log"));
    image_info im;
    qeltest::Captured m;
    int result = -1;
    m = qeltest::Capture([&] { result = im.read(dir.file(c.file).c_str()); });
    ASSERT_EQ(result, 1) << c.file << m.out << m.err;
    EXPECT_EQ(im.get_colourspace_type(), c.type) << c.file;
    Bytes seen;
    // The expected pixels come from ImageMagick's own reading of the same file and not from the
    // pattern, because options such as the threshold or the 64 colours have changed them.
    ASSERT_TRUE(magick_pixels(dir, c.file, c.kind, seen)) << qeltest::ReadFile(dir.file("convert.log"));
    // Exact equality is right here, as every format in the table is lossless once the file has
    // been written.
    EXPECT_EQ(pixels_of(im), seen) << c.file;
  }
}

}  // namespace
