/*
 * Checks image_info in memory: construction, copying, conversion between pixel layouts, inversion,
 * bitmaps and masks. Small images are built from literal bytes, changed in place by one method,
 * and compared byte for byte through pixels_of. An image carries a layout code, the byte count per
 * pixel, its size and its buffers, and the tests pin how these move together, including what is
 * left after a refused call. Messages are caught with qeltest::Capture, so their wording and
 * stream are part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/pixfile/image_info.h"
#include "tests/harness/capture.h"
#include "tests/imaging/pixfile_files_support.h"

using pixtest::bytes_per_pixel;
using pixtest::pixels_of;

namespace {

using Bytes = std::vector<unsigned char>;

// The vector is taken by value and dies on return, which works because the constructor copies the
// pixels (see BufferConstructorCopiesTheCallersPixels). `bytes` must hold at least w * h pixels of
// the given layout.
image_info Make(int w, int h, Bytes bytes, int type) {
  return image_info(w, h, bytes.data(), type);
}

// Calls the conversion method that belongs to a layout code, so that tables can name their target
// as data. ARGB has no case, as it is used only as a source here; it would end in FAIL, which
// needs this function to return void.
void ToType(image_info& im, int type) {
  switch (type) {
    case IMAGEINFO_GREYSCALE: im.convert_greyscale(); break;
    case IMAGEINFO_GREYSCALEA: im.convert_greyscalea(); break;
    case IMAGEINFO_RGB: im.convert_rgb(); break;
    case IMAGEINFO_RGBA: im.convert_rgba(); break;
    case IMAGEINFO_YUV: im.convert_yuv(); break;
    case IMAGEINFO_CMYK: im.convert_cmyk(); break;
    default: FAIL() << "no conversion to " << type;
  }
}

TEST(ImageInfo, DefaultImageIsEmptyAndConvertsToAnEmptyRgba) {
  image_info im;
  EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_NONE);
  EXPECT_EQ(im.get_width(), 0);
  EXPECT_EQ(im.get_height(), 0);
  EXPECT_EQ(im.get_colourspace(), 0);
  EXPECT_EQ(im.get_pixels(), nullptr);
  EXPECT_EQ(im.get_cmapped_pixels(), nullptr);
  EXPECT_EQ(im.get_cmap(), nullptr);
  EXPECT_EQ(im.get_ncolours(), 0);
  // Converting without a buffer still sets the layout and its four bytes per pixel, while the size
  // stays 0 x 0.
  im.convert_rgba();
  EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_RGBA);
  EXPECT_EQ(im.get_colourspace(), 4);
  EXPECT_EQ(im.get_width(), 0);
  EXPECT_EQ(im.get_height(), 0);
}

// A grey pixel must keep its level through every conversion that computes the luminance.
TEST(ImageInfo, GreyLevelsSurviveLuminanceForAll256Values) {
  // The RGBA pixels carry the constant alpha 9, which shows whether alpha is passed on beside the
  // computed grey.
  Bytes rgb, rgba;
  for (int v = 0; v < 256; ++v) {
    rgb.insert(rgb.end(), {Bytes::value_type(v), Bytes::value_type(v), Bytes::value_type(v)});
    rgba.insert(rgba.end(), {Bytes::value_type(v), Bytes::value_type(v), Bytes::value_type(v), 9});
  }
  image_info grey = Make(256, 1, rgb, IMAGEINFO_RGB);
  grey.convert_greyscale();
  image_info greya = Make(256, 1, rgba, IMAGEINFO_RGBA);
  greya.convert_greyscalea();
  image_info yuv = Make(256, 1, rgb, IMAGEINFO_RGB);
  yuv.convert_yuv();
  for (int v = 0; v < 256; ++v) {
    // A weighted sum of three equal channels can land just below v and be cut to v - 1, so every
    // level is checked. The strides are 1, 2 and 3 bytes for grey, grey+alpha and YUV.
    EXPECT_EQ(grey.get_pixels()[v], v) << "grey level " << v;
    EXPECT_EQ(greya.get_pixels()[2 * v], v) << "grey+alpha level " << v;
    EXPECT_EQ(greya.get_pixels()[2 * v + 1], 9);
    EXPECT_EQ(yuv.get_pixels()[3 * v], v) << "Y of level " << v;
  }
}

// One row of a table: the bytes `in` of layout `from` must become `out` of layout `to`. The colour
// inversion test uses it too, with `from` and `to` the same.
struct Conversion {
  const char* name;
  int from;
  Bytes in;
  int to;
  Bytes out;
};

TEST(ImageInfo, ConversionsGiveExactBytes) {
  // Luminance uses the weights 0.299, 0.587 and 0.114 and is truncated: 10, 20, 30 gives 2.99 +
  // 11.74 + 3.42 = 18.15, stored as 18, and pure red gives 76. In CMYK black goes wholly into K,
  // so 0, 0, 0 becomes 0, 0, 0, 255, and K = 155 alone comes back as grey 255 - 155 = 100. ARGB
  // has its alpha first, so 10, 20, 30, 40 becomes 20, 30, 40, 10 as RGBA.
  const Conversion cases[] = {
      {"rgb to grey", IMAGEINFO_RGB, {10, 20, 30, 255, 255, 255}, IMAGEINFO_GREYSCALE, {18, 255}},
      {"rgb to yuv", IMAGEINFO_RGB, {255, 0, 0, 0, 0, 0, 100, 100, 100}, IMAGEINFO_YUV,
       {76, 84, 255, 0, 128, 128, 100, 127, 127}},
      {"rgb to cmyk", IMAGEINFO_RGB, {255, 0, 0, 0, 0, 0, 255, 255, 255}, IMAGEINFO_CMYK,
       {0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0}},
      {"argb to rgba", IMAGEINFO_ARGB, {10, 20, 30, 40}, IMAGEINFO_RGBA, {20, 30, 40, 10}},
      {"argb to rgb", IMAGEINFO_ARGB, {10, 20, 30, 40}, IMAGEINFO_RGB, {20, 30, 40}},
      {"grey to rgb", IMAGEINFO_GREYSCALE, {7, 200}, IMAGEINFO_RGB, {7, 7, 7, 200, 200, 200}},
      {"grey to rgba", IMAGEINFO_GREYSCALE, {7}, IMAGEINFO_RGBA, {7, 7, 7, 255}},
      {"grey to grey+alpha", IMAGEINFO_GREYSCALE, {7}, IMAGEINFO_GREYSCALEA, {7, 255}},
      {"grey+alpha to rgb", IMAGEINFO_GREYSCALEA, {7, 3}, IMAGEINFO_RGB, {7, 7, 7}},
      {"grey+alpha to rgba", IMAGEINFO_GREYSCALEA, {7, 3}, IMAGEINFO_RGBA, {7, 7, 7, 3}},
      {"grey+alpha to grey", IMAGEINFO_GREYSCALEA, {7, 3}, IMAGEINFO_GREYSCALE, {7}},
      {"rgb to rgba", IMAGEINFO_RGB, {1, 2, 3}, IMAGEINFO_RGBA, {1, 2, 3, 255}},
      {"rgb to grey+alpha", IMAGEINFO_RGB, {10, 20, 30}, IMAGEINFO_GREYSCALEA, {18, 255}},
      {"rgba to rgb", IMAGEINFO_RGBA, {1, 2, 3, 4}, IMAGEINFO_RGB, {1, 2, 3}},
      {"rgba to grey+alpha", IMAGEINFO_RGBA, {10, 20, 30, 4}, IMAGEINFO_GREYSCALEA, {18, 4}},
      {"rgba to grey", IMAGEINFO_RGBA, {10, 20, 30, 4}, IMAGEINFO_GREYSCALE, {18}},
      {"rgba to yuv", IMAGEINFO_RGBA, {255, 0, 0, 4}, IMAGEINFO_YUV, {76, 84, 255}},
      {"argb to grey+alpha", IMAGEINFO_ARGB, {4, 10, 20, 30}, IMAGEINFO_GREYSCALEA, {18, 255}},
      // Inverse transforms back to RGB.
      {"yuv to rgb", IMAGEINFO_YUV, {76, 84, 255, 100, 127, 127, 255, 127, 127}, IMAGEINFO_RGB,
       {255, 0, 0, 100, 101, 100, 255, 255, 255}},
      {"yuv to rgba", IMAGEINFO_YUV, {76, 84, 255}, IMAGEINFO_RGBA, {255, 0, 0, 255}},
      {"cmyk to rgb", IMAGEINFO_CMYK, {0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0},
       IMAGEINFO_RGB, {255, 0, 0, 0, 0, 0, 255, 255, 255}},
      {"cmyk to grey", IMAGEINFO_CMYK, {0, 0, 0, 155}, IMAGEINFO_GREYSCALE, {100}},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    // The pixel count follows from the input, so a row may hold several pixels: nine RGB bytes
    // make an image 3 wide and 1 high.
    const int npix = int(c.in.size()) / bytes_per_pixel(c.from);
    image_info im = Make(npix, 1, c.in, c.from);
    ASSERT_EQ(im.get_colourspace(), bytes_per_pixel(c.from));
    ToType(im, c.to);
    EXPECT_EQ(im.get_colourspace_type(), c.to);
    // Layout code and byte count are separate fields, and a conversion has to update both.
    EXPECT_EQ(im.get_colourspace(), bytes_per_pixel(c.to));
    EXPECT_EQ(im.get_width(), npix);
    EXPECT_EQ(im.get_height(), 1);
    EXPECT_EQ(pixels_of(im), c.out);
  }
}

// The stored YUV and CMYK values are truncated, so the way back may miss by one level, never more.
TEST(ImageInfo, YuvAndCmykRoundTripsStayWithinOneLevel) {
  // Steps of 15 from 0 to 255 give 18 values per channel, both ends included, and so 18 * 18 * 18
  // = 5832 colours.
  Bytes rgb;
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15)
        rgb.insert(rgb.end(), {Bytes::value_type(r), Bytes::value_type(g), Bytes::value_type(b)});
  const int n = int(rgb.size() / 3);
  for (int type : {int(IMAGEINFO_YUV), int(IMAGEINFO_CMYK)}) {
    image_info im = Make(n, 1, rgb, IMAGEINFO_RGB);
    ToType(im, type);
    im.convert_rgb();
    const Bytes back = pixels_of(im);
    ASSERT_EQ(back.size(), rgb.size());
    // The largest error over all channels is kept and checked once, so a failure gives one line
    // per layout instead of thousands.
    int worst = 0;
    for (size_t i = 0; i < rgb.size(); ++i) worst = std::max(worst, std::abs(int(back[i]) - int(rgb[i])));
    EXPECT_LE(worst, 1) << "type " << type;
  }
}

TEST(ImageInfo, ConvertingToTheOwnTypeKeepsBufferAndBytes) {
  // ARGB is left out because ToType has no conversion to it.
  const int types[] = {IMAGEINFO_GREYSCALE, IMAGEINFO_GREYSCALEA, IMAGEINFO_RGB,
                       IMAGEINFO_RGBA,      IMAGEINFO_YUV,        IMAGEINFO_CMYK};
  for (int type : types) {
    Bytes in(size_t(bytes_per_pixel(type)) * 2);
    // Gives each byte its own value; for four-byte layouts the last one, 37 * 7 + 5 = 264, wraps
    // to 8.
    for (size_t i = 0; i < in.size(); ++i) in[i] = Bytes::value_type(37 * i + 5);
    image_info im = Make(2, 1, in, type);
    // An unchanged address shows that the conversion returned early, without building a new
    // buffer. Callers holding the pointer can go on using it in this case only; a real conversion
    // may replace it.
    unsigned char* before = im.get_pixels();
    ToType(im, type);
    EXPECT_EQ(im.get_pixels(), before) << "type " << type;
    EXPECT_EQ(pixels_of(im), in) << "type " << type;
    // The general entry point must take the same shortcut as the named methods.
    im.convert_colourspace(type);
    EXPECT_EQ(im.get_pixels(), before) << "type " << type;
  }
}

TEST(ImageInfo, ConvertColourspaceConvertsToItsArgument) {
  image_info im = Make(1, 1, {10, 20, 30}, IMAGEINFO_RGB);
  im.convert_colourspace(IMAGEINFO_GREYSCALE);
  EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_GREYSCALE);
  EXPECT_EQ(pixels_of(im), Bytes({18}));
  // Starts from the grey result, not from the first colours: these are gone, so all three channels
  // come back as 18 and alpha is filled in as 255.
  im.convert_colourspace(IMAGEINFO_RGBA);
  EXPECT_EQ(pixels_of(im), Bytes({18, 18, 18, 255}));
}

TEST(ImageInfo, InvertColourmapNegatesColoursAndKeepsAlpha) {
  // Negating is 255 - v, so 100 becomes 155, while the alpha of 7 stays. YUV and CMYK bytes are
  // not plain RGB or grey levels and pass through untouched.
  const Conversion cases[] = {
      {"rgba", IMAGEINFO_RGBA, {0, 100, 255, 7}, IMAGEINFO_RGBA, {255, 155, 0, 7}},
      {"grey+alpha", IMAGEINFO_GREYSCALEA, {100, 7}, IMAGEINFO_GREYSCALEA, {155, 7}},
      {"grey", IMAGEINFO_GREYSCALE, {0, 100}, IMAGEINFO_GREYSCALE, {255, 155}},
      {"rgb", IMAGEINFO_RGB, {0, 1, 254}, IMAGEINFO_RGB, {255, 254, 1}},
      {"yuv unchanged", IMAGEINFO_YUV, {1, 2, 3}, IMAGEINFO_YUV, {1, 2, 3}},
      {"cmyk unchanged", IMAGEINFO_CMYK, {1, 2, 3, 4}, IMAGEINFO_CMYK, {1, 2, 3, 4}},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    image_info im = Make(int(c.in.size()) / bytes_per_pixel(c.from), 1, c.in, c.from);
    im.invert_colourmap();
    EXPECT_EQ(pixels_of(im), c.out);
  }
  // Code 5 has no layout of its own: every byte is negated.
  image_info five = Make(1, 1, {0, 10, 20}, IMAGEINFO_RGB);
  // The image is built as RGB and relabelled afterwards, because copying pixels in with code 5 is
  // refused. The setter changes the label and leaves the bytes, so 10 becomes 245 and 20 becomes
  // 235.
  five.set_colourspace_type(5);
  five.invert_colourmap();
  EXPECT_EQ(pixels_of(five), Bytes({255, 245, 235}));
}

TEST(ImageInfo, InvertReversesRowOrder) {
  // One, three and four rows cover the cases of swapping from both ends: nothing to swap, a middle
  // row that stays, and an even number without a middle.
  image_info one = Make(3, 1, {1, 2, 3}, IMAGEINFO_GREYSCALE);
  one.invert();
  EXPECT_EQ(pixels_of(one), Bytes({1, 2, 3}));
  // Rows A, B, C of two grey+alpha pixels each.
  image_info three = Make(2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, IMAGEINFO_GREYSCALEA);
  three.invert();
  // Whole rows of four bytes change places; the order of pixels inside a row is kept, so this is a
  // flip and not a half turn.
  EXPECT_EQ(pixels_of(three), Bytes({9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}));
  image_info four = Make(1, 4, {1, 2, 3, 4}, IMAGEINFO_GREYSCALE);
  four.invert();
  EXPECT_EQ(pixels_of(four), Bytes({4, 3, 2, 1}));
}

TEST(ImageInfo, BitmapDataGrowsToWholeBytesMostSignificantBitFirst) {
  // Width 10: two bytes per row; the second byte's low six bits are padding that still shows.
  Bytes bits = {0x80, 0x41, 0xff, 0x00};
  // Starts as a 1 x 1 grey image, so that size, layout and byte count all have to be replaced by
  // set_bitmap_data.
  image_info im = Make(1, 1, {9}, IMAGEINFO_GREYSCALE);
  im.set_bitmap_data(10, 2, bits.data());
  ASSERT_EQ(im.get_width(), 16);
  ASSERT_EQ(im.get_height(), 2);
  EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_RGB);
  EXPECT_EQ(im.get_colourspace(), 3);
  const unsigned char* p = im.get_pixels();
  std::string row0, row1;
  // Row 1 begins 16 pixels on, not 10, since the image has taken the padded width. Comparing the
  // three channels makes sure that set bits are white and not coloured.
  for (int x = 0; x < 16; ++x) {
    row0 += p[3 * x] == 255 ? '1' : '0';
    row1 += p[3 * (16 + x)] == 255 ? '1' : '0';
    EXPECT_EQ(p[3 * x], p[3 * x + 1]);
    EXPECT_EQ(p[3 * x], p[3 * x + 2]);
  }
  // 0x80 is 10000000 and 0x41 is 01000001. The last 1 comes from padding, at x = 15, beyond the
  // width of 10 that was asked for.
  EXPECT_EQ(row0, "1000000001000001");
  EXPECT_EQ(row1, "1111111100000000");
}

// Rows of the bits are whole bytes: ceil(width / 8) of them, however the width falls.
TEST(ImageInfo, BitmapRowsTakeWholeBytes) {
  const struct {
    int width, row_bytes;
  } cases[] = {{1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // Row 0 all clear, row 1 with only its first bit set.
    Bytes bits(size_t(2 * c.row_bytes), 0);
    // This bit finds a wrong row length. For width 9 it is in byte 2; with rows of 9 / 8 = 1 byte,
    // row 1 would be read from byte 1 and come out black.
    bits[size_t(c.row_bytes)] = 0x80;
    image_info im;
    im.set_bitmap_data(c.width, 2, bits.data());
    ASSERT_EQ(im.get_width(), 8 * c.row_bytes);
    ASSERT_EQ(im.get_height(), 2);
    Bytes want(size_t(im.get_width()) * 2 * 3, 0);
    // The first pixel of row 1 is the only white one. For width 9 the image is 16 wide, so its
    // bytes are 48, 49 and 50.
    want[size_t(im.get_width()) * 3] = want[size_t(im.get_width()) * 3 + 1] = want[size_t(im.get_width()) * 3 + 2] = 255;
    EXPECT_EQ(pixels_of(im), want);
  }
}

// Code 5 and unknown codes name no colours: converting them gives black, never stale memory.
TEST(ImageInfo, LayoutsWithoutColoursConvertToBlack) {
  for (int type : {5, 42}) {
    SCOPED_TRACE(type);
    // The bytes are all nonzero, so old pixels showing through would be noticed. The code is set
    // afterwards because the constructor's copy accepts known layouts only.
    image_info im = Make(2, 1, {10, 20, 30, 40, 50, 60}, IMAGEINFO_RGB);
    im.set_colourspace_type(type);
    im.convert_rgba();
    EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_RGBA);
    EXPECT_EQ(pixels_of(im), Bytes({0, 0, 0, 255, 0, 0, 0, 255}));
  }
}

// In contrast to copy(), which empties the image when it refuses, a refused bitmap keeps the old
// size, layout and pixels.
TEST(ImageInfo, OversizedBitmapLeavesTheImageAlone) {
  Bytes bits(1, 0xff);
  image_info im = Make(1, 1, {9}, IMAGEINFO_GREYSCALE);
  // `bits` has a single byte, so the size must be rejected before any bit is read. The product of
  // the sides is 2 to the power 60, far beyond an int, so the check itself must not multiply in
  // int.
  const auto got = qeltest::Capture([&] { im.set_bitmap_data(1 << 30, 1 << 30, bits.data()); });
  EXPECT_EQ(got.out, "Bitmap of 1073741824 x 1073741824 pixels is too large in image_info::set_bitmap_data\n");
  EXPECT_EQ(im.get_width(), 1);
  EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_GREYSCALE);
  EXPECT_EQ(pixels_of(im), Bytes({9}));
}

TEST(ImageInfo, SetColourspaceTypeSetsBytesOnlyForTheFirstFourCodes) {
  image_info im;
  const int expected[] = {1, 2, 3, 4};
  // Relies on codes 0 to 3 being the layouts with 1, 2, 3 and 4 bytes, in this order.
  for (int t = 0; t < 4; ++t) {
    im.set_colourspace_type(t);
    EXPECT_EQ(im.get_colourspace(), expected[t]);
  }
  // The 4 seen here is left over from the last turn of the loop above: for these codes the setter
  // changes the type and not the byte count. That is why even YUV, with three bytes per pixel,
  // reports 4. Code that needs the true count has to go through copy() or a conversion.
  for (int t : {int(IMAGEINFO_YUV), 5, int(IMAGEINFO_CMYK), int(IMAGEINFO_ARGB)}) {
    im.set_colourspace_type(t);
    EXPECT_EQ(im.get_colourspace_type(), t);
    EXPECT_EQ(im.get_colourspace(), 4);
  }
}

TEST(ImageInfo, BufferConstructorCopiesTheCallersPixels) {
  Bytes in = {1, 2, 3, 4, 5, 6};
  image_info im(2, 1, in.data(), IMAGEINFO_RGB);
  EXPECT_NE(im.get_pixels(), in.data());
  // Changing the caller's buffer after construction catches sharing that differing addresses alone
  // might not.
  in[0] = 99;
  EXPECT_EQ(pixels_of(im), Bytes({1, 2, 3, 4, 5, 6}));
}

// YUV, CMYK and ARGB images copy with the byte count of their own layout.
TEST(ImageInfo, CopyUsesTheLayoutsOwnBytesPerPixel) {
  const struct {
    int type;
    int bytes;
  } cases[] = {{IMAGEINFO_YUV, 3}, {IMAGEINFO_CMYK, 4}, {IMAGEINFO_ARGB, 4}, {IMAGEINFO_GREYSCALE, 1}};
  for (const auto& c : cases) {
    Bytes in(size_t(c.bytes) * 6);
    // Six pixels of up to four bytes give values up to 23 * 11 + 1 = 254, so no value repeats and
    // a copy that is short or shifted shows.
    for (size_t i = 0; i < in.size(); ++i) in[i] = Bytes::value_type(i * 11 + 1);
    image_info im = Make(3, 2, in, c.type);
    EXPECT_EQ(im.get_colourspace(), c.bytes) << c.type;
    EXPECT_EQ(pixels_of(im), in) << c.type;
    // The copy constructor is checked separately from the buffer constructor, as it has to take
    // the byte count from the source's layout.
    image_info copy(im);
    EXPECT_EQ(copy.get_colourspace(), c.bytes) << c.type;
    EXPECT_EQ(pixels_of(copy), in) << c.type;
  }
}

TEST(ImageInfo, CopyRefusesUnknownCodesAndOversizedImages) {
  // Twelve bytes are enough for 2 x 2 RGB pixels, though each case must be refused before the
  // pixels matter.
  Bytes in(12, 7);
  const struct {
    int w, h, type;
    const char* message;
  } cases[] = {
      {2, 2, 5, "Unknown colourspace type 5 in image_info::copy\n"},
      {2, 2, 42, "Unknown colourspace type 42 in image_info::copy\n"},
      {1 << 30, 1 << 30, IMAGEINFO_RGB, "Image of 1073741824 x 1073741824 pixels is too large in image_info::copy\n"},
      {-2, 2, IMAGEINFO_RGB, "Image of -2 x 2 pixels is too large in image_info::copy\n"},
  };
  for (const auto& c : cases) {
    // The image begins with content, so the checks below show that a refused copy clears it to the
    // state of a default image instead of keeping the old pixels.
    image_info im = Make(1, 1, {1, 2, 3}, IMAGEINFO_RGB);
    const auto got = qeltest::Capture([&] { im.copy(c.w, c.h, in.data(), c.type, nullptr, nullptr, 0); });
    EXPECT_EQ(got.out, c.message);
    EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_NONE);
    EXPECT_EQ(im.get_width(), 0);
    EXPECT_EQ(im.get_height(), 0);
    EXPECT_EQ(im.get_colourspace(), 0);
    EXPECT_EQ(im.get_pixels(), nullptr);
  }
}

// A 2 x 1 RGB image with colour-mapped pixels and a two-entry colour map.
class ColourMapped : public ::testing::Test {
 protected:
  // The last four arguments are the indices, the map and its number of entries after the layout
  // code. The vectors outlive `im`'s use of them, and tests compare against them afterwards.
  void SetUp() override { im.copy(2, 1, px.data(), IMAGEINFO_RGB, idx.data(), map.data(), 2); }
  Bytes px = {1, 2, 3, 4, 5, 6};
  // One index per pixel, each pointing at a three-byte entry of `map`. The map's colours differ
  // from those in `px`, so a mix-up of the two buffers is noticed.
  Bytes idx = {0, 1};
  Bytes map = {10, 20, 30, 40, 50, 60};
  image_info im;
};

TEST_F(ColourMapped, CopyTakesColourMapOnlyWhenAllThreePartsAreGiven) {
  ASSERT_EQ(im.get_ncolours(), 2);
  EXPECT_EQ(Bytes(im.get_cmapped_pixels(), im.get_cmapped_pixels() + 2), idx);
  EXPECT_EQ(Bytes(im.get_cmap(), im.get_cmap() + 6), map);

  image_info copied(im);
  ASSERT_EQ(copied.get_ncolours(), 2);
  // The copy needs a map of its own, since each image releases its buffers separately.
  EXPECT_NE(copied.get_cmap(), im.get_cmap());
  EXPECT_EQ(Bytes(copied.get_cmap(), copied.get_cmap() + 6), map);

  // Each row leaves out one of the three parts: the indices, the map or the count.
  const struct {
    unsigned char* idx;
    unsigned char* map;
    int n;
  } partial[] = {{nullptr, map.data(), 2}, {idx.data(), nullptr, 2}, {idx.data(), map.data(), 0}};
  for (const auto& c : partial) {
    // `again` starts with a full colour map taken from `im`, so the null pointers below prove that
    // the old map was dropped and not just never set.
    image_info again(im);
    again.copy(2, 1, px.data(), IMAGEINFO_RGB, c.idx, c.map, c.n);
    EXPECT_EQ(again.get_cmapped_pixels(), nullptr);
    EXPECT_EQ(again.get_cmap(), nullptr);
    EXPECT_EQ(again.get_ncolours(), 0);
    EXPECT_EQ(pixels_of(again), px);
  }
}

TEST_F(ColourMapped, CopyFromTheImagesOwnBuffersIsSafe) {
  // The sources are the buffers that this call replaces. copy() has to finish reading them before
  // it releases them, or pixels and map would come from freed memory.
  im.copy(im.get_width(), im.get_height(), im.get_pixels(), im.get_colourspace_type(),
          im.get_cmapped_pixels(), im.get_cmap(), im.get_ncolours());
  EXPECT_EQ(pixels_of(im), px);
  EXPECT_EQ(Bytes(im.get_cmap(), im.get_cmap() + 6), map);
}

TEST(ImageInfo, AssignmentIsDeepAndSelfAssignmentChangesNothing) {
  image_info a = Make(2, 1, {1, 2, 3, 4}, IMAGEINFO_GREYSCALEA);
  unsigned char* before = a.get_pixels();
  // Assigning through a reference keeps the self-assignment from being plain to the compiler,
  // which may warn about a = a.
  image_info& self = a;
  a = self;
  // The same address shows that nothing was released and rebuilt.
  EXPECT_EQ(a.get_pixels(), before);
  EXPECT_EQ(pixels_of(a), Bytes({1, 2, 3, 4}));

  // The target has another size and layout, so the assignment must replace its byte count along
  // with its pixels.
  image_info b = Make(1, 1, {9, 9, 9}, IMAGEINFO_RGB);
  b = a;
  EXPECT_NE(b.get_pixels(), a.get_pixels());
  EXPECT_EQ(b.get_colourspace_type(), IMAGEINFO_GREYSCALEA);
  EXPECT_EQ(b.get_colourspace(), 2);
  EXPECT_EQ(pixels_of(b), Bytes({1, 2, 3, 4}));

  // Assigning an empty image has to drop the old buffer as well, not only reset the type.
  b = image_info();
  EXPECT_EQ(b.get_colourspace_type(), IMAGEINFO_NONE);
  EXPECT_EQ(b.get_pixels(), nullptr);
}

TEST(ImageInfo, ColourMaskMarksMatchingPixelsWhite) {
  // The first two pixels match 1, 2, 3 and differ only in alpha, which the colour comparison
  // ignores; the third misses by one in blue. Matching is exact, with no tolerance.
  image_info im = Make(3, 1, {1, 2, 3, 200, 1, 2, 3, 0, 1, 2, 4, 200}, IMAGEINFO_RGBA);
  image_info mask = im.GenerateMask(1, 2, 3);
  EXPECT_EQ(mask.get_colourspace_type(), IMAGEINFO_RGB);
  EXPECT_EQ(pixels_of(mask), Bytes({255, 255, 255, 255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_RGBA);  // the source is left alone
}

TEST(ImageInfo, AlphaMaskMarksTransparentPixelsWhite) {
  // Only alpha 0 counts as transparent: alpha 1 is already black in the mask, and the opaque black
  // pixel shows that colour plays no part.
  image_info im = Make(3, 1, {1, 2, 3, 0, 1, 2, 3, 1, 0, 0, 0, 255}, IMAGEINFO_RGBA);
  image_info mask = im.GenerateMask();
  EXPECT_EQ(mask.get_colourspace_type(), IMAGEINFO_RGB);
  EXPECT_EQ(pixels_of(mask), Bytes({255, 255, 255, 0, 0, 0, 0, 0, 0}));

  // Without arguments, anything but RGBA comes back in its own layout. This holds even for
  // grey+alpha with alpha 0, so callers cannot take the result for an RGB mask unless the source
  // was RGBA.
  image_info rgb = Make(1, 1, {1, 2, 3}, IMAGEINFO_RGB);
  image_info same = rgb.GenerateMask();
  EXPECT_EQ(same.get_colourspace_type(), IMAGEINFO_RGB);
  EXPECT_EQ(pixels_of(same), Bytes({1, 2, 3}));
  image_info ga = Make(1, 1, {0, 0}, IMAGEINFO_GREYSCALEA);
  EXPECT_EQ(ga.GenerateMask().get_colourspace_type(), IMAGEINFO_GREYSCALEA);
}

TEST(ImageInfo, FileConstructorOnAMissingFileLeavesTheImageEmpty) {
  qeltest::TempDir dir;
  const std::string name = dir.file("missing.png");
  // The pointer lives outside the lambda so that the image can be examined once the capture has
  // ended.
  image_info* im = nullptr;
  const auto got = qeltest::Capture([&] { im = new image_info(name.c_str()); });
  EXPECT_NE(got.err.find("missing.png"), std::string::npos);
  // The constructor has no return code, so an image of type IMAGEINFO_NONE without pixels is how a
  // caller recognises that loading failed.
  EXPECT_EQ(im->get_colourspace_type(), IMAGEINFO_NONE);
  EXPECT_EQ(im->get_pixels(), nullptr);
  delete im;
}

}  // namespace
