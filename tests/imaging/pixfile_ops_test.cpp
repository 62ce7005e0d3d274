/*
 * GoogleTest cases that feed hand-built images to image_info and compare the outcome byte for byte
 * with values worked out in advance. In-place operations follow one path: Make wraps a byte vector
 * as an image, the operation changes it, and the bytes are read back along with checks of sides or
 * layout. Stitching, colour maps and YUV planes produce a new object instead. Where an operation
 * prints, the call runs inside qeltest::Capture so that the exact text can be compared. Each test
 * builds its own images, so none depends on another having run first.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "imaging/pixfile/image_info.h"
#include "tests/harness/capture.h"
#include "tests/imaging/pixfile_files_support.h"

using pixtest::pixels_of;

namespace {

using Bytes = std::vector<unsigned char>;

// The vector is a parameter that dies on return, so this relies on the constructor taking its own
// copy of the pixels. Nothing compares the length with the sides: the caller must pass w x h x
// channels bytes to suit the type.
image_info Make(int w, int h, Bytes bytes, int type) { return image_info(w, h, bytes.data(), type); }

// Grey image whose pixel (x, y) is 10 y + x.
image_info Numbered(int w, int h) {
  // Values stay distinct while w is at most 10 and the largest is at most 255; beyond that two
  // pixels could look alike. A 4 x 3 image runs from 0 to 23.
  Bytes b;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.push_back(Bytes::value_type(10 * y + x));
  return Make(w, h, b, IMAGEINFO_GREYSCALE);
}

TEST(ScaleImage, NegativeSideKeepsTheAspectRatio) {
  // A side of -1 is derived from the other at the source's 200 : 100 ratio: height 33 gives 33 x
  // 200 / 100 = 66. The last row gives both sides, and then the ratio is not kept.
  const struct {
    int w, h, want_w, want_h;
  } cases[] = {{-1, 50, 100, 50}, {100, -1, 100, 50}, {-1, 33, 66, 33}, {30, 7, 30, 7}};
  for (const auto& c : cases) {
    image_info im = Make(200, 100, Bytes(200 * 100 * 3, 5), IMAGEINFO_RGB);
    im.ScaleImage(c.w, c.h);
    EXPECT_EQ(im.get_width(), c.want_w) << c.w << " " << c.h;
    EXPECT_EQ(im.get_height(), c.want_h) << c.w << " " << c.h;
    EXPECT_EQ(im.get_colourspace_type(), IMAGEINFO_RGB);
    // With one value throughout, this checks the buffer's size and that no byte was left
    // unwritten, but not which source pixel was taken; the next test covers that.
    EXPECT_EQ(pixels_of(im), Bytes(size_t(c.want_w) * size_t(c.want_h) * 3, 5));
  }
}

TEST(ScaleImage, NearestNeighbourRepeatsAndPicksPixels) {
  // Two-byte pixels, each with its own alpha, so a scaler that moved single bytes instead of whole
  // pixels would tear the pairs apart.
  image_info up = Make(2, 2, {1, 11, 2, 12, 3, 13, 4, 14}, IMAGEINFO_GREYSCALEA);
  up.ScaleImage(4, 4);
  EXPECT_EQ(pixels_of(up), Bytes({1, 11, 1, 11, 2, 12, 2, 12,  //
                                 1, 11, 1, 11, 2, 12, 2, 12,  //
                                 3, 13, 3, 13, 4, 14, 4, 14,  //
                                 3, 13, 3, 13, 4, 14, 4, 14}));
  image_info down = Numbered(4, 3);
  down.ScaleImage(2, 2);
  // Columns 0 and 2, rows 0 and 1 (1 x 3 / 2 truncates to 1).
  EXPECT_EQ(pixels_of(down), Bytes({0, 2, 10, 12}));
}

TEST(ScaleImage, SameSizeBothNegativeAndOversizedLeaveTheImage) {
  image_info im = Numbered(3, 2);
  // The address is compared as well as the size: a call that has nothing to do, or that refuses,
  // must keep the same buffer, so that pointers obtained earlier stay valid.
  unsigned char* before = im.get_pixels();
  im.ScaleImage(3, 2);
  EXPECT_EQ(im.get_pixels(), before);
  im.ScaleImage(-1, -1);
  EXPECT_EQ(im.get_pixels(), before);
  EXPECT_EQ(im.get_width(), 3);
  // Each side fits an int on its own; it is the product, 2^60 pixels, that has to be refused.
  const auto got = qeltest::Capture([&] { im.ScaleImage(1 << 30, 1 << 30); });
  EXPECT_EQ(got.out, "Image of 1073741824 x 1073741824 pixels is too large in image_info::ScaleImage\n");
  EXPECT_EQ(im.get_pixels(), before);
  EXPECT_EQ(im.get_height(), 2);
  // A derived side beyond int range: 3 / 2 x (2^31 - 1).
  const auto derived = qeltest::Capture([&] { im.ScaleImage(-1, 0x7fffffff); });
  // The message repeats the sides as requested, -1 included, and not the derived width of about
  // 3221225470.
  EXPECT_EQ(derived.out, "Image of -1 x 2147483647 pixels is too large in image_info::ScaleImage\n");
  EXPECT_EQ(im.get_width(), 3);
}

TEST(Rotate, QuarterTurnClockwise) {
  // Rows (a b c) and (d e f) as RGB pixels whose red byte names them.
  image_info im = Make(3, 2, {'a', 0, 1, 'b', 0, 2, 'c', 0, 3, 'd', 0, 4, 'e', 0, 5, 'f', 0, 6},
                       IMAGEINFO_RGB);
  // Source pixel (x, y) lands in column h - 1 - y of row x, so 'a' at (0, 0) moves to column 1 of
  // row 0 and 'd' at (0, 1) takes the corner. The sides swap, so they are asserted before the
  // bytes are compared.
  im.Rotate();
  ASSERT_EQ(im.get_width(), 2);
  ASSERT_EQ(im.get_height(), 3);
  EXPECT_EQ(pixels_of(im), Bytes({'d', 0, 4, 'a', 0, 1, 'e', 0, 5, 'b', 0, 2, 'f', 0, 6, 'c', 0, 3}));
  // Three more turns make four, which must restore both the sides and the bytes exactly.
  im.Rotate();
  im.Rotate();
  im.Rotate();
  EXPECT_EQ(im.get_width(), 3);
  EXPECT_EQ(pixels_of(im), Bytes({'a', 0, 1, 'b', 0, 2, 'c', 0, 3, 'd', 0, 4, 'e', 0, 5, 'f', 0, 6}));
}

TEST(Overlay, RgbaOverRgbMakesTheTargetRgba) {
  image_info target = Make(1, 1, {0, 0, 255}, IMAGEINFO_RGB);
  // An RGB target counts as opaque, so it gains an alpha of 255 once the overlay brings an alpha
  // channel.
  EXPECT_EQ(target.Overlay(Make(1, 1, {255, 0, 0, 255}, IMAGEINFO_RGBA), 0, 0), 0);
  EXPECT_EQ(target.get_colourspace_type(), IMAGEINFO_RGBA);
  EXPECT_EQ(pixels_of(target), Bytes({255, 0, 0, 255}));

  // At overlay alpha 0 the blue shows through unchanged, yet the target still turns RGBA: the
  // layout follows from the two types and not from the alpha values.
  image_info clear = Make(1, 1, {0, 0, 255}, IMAGEINFO_RGB);
  clear.Overlay(Make(1, 1, {255, 0, 0, 0}, IMAGEINFO_RGBA), 0, 0);
  EXPECT_EQ(pixels_of(clear), Bytes({0, 0, 255, 255}));
}

// Every pairing of overlay and target layouts: the target's layout afterwards and its pixel.
TEST(Overlay, LayoutTable) {
  // The index into both arrays is also passed to Make as the layout constant, so the entries must
  // stay in the order of the constants 0 to 3. The alphas differ, 255 in the overlay and 77 in the
  // target, to show which one survives.
  const Bytes overlay_px[4] = {{200}, {200, 255}, {10, 20, 30}, {10, 20, 30, 255}};
  const Bytes target_px[4] = {{50}, {50, 77}, {1, 2, 3}, {1, 2, 3, 77}};
  // The result has colour if either side has it and alpha if either side has it: grey+alpha (1) on
  // RGB (2) gives RGBA (3). The alpha byte is the target's 77 where the target had one, otherwise
  // 255. Grey spreads to three equal channels when the result is in colour.
  const struct {
    int overlay, target, result;
    Bytes pixel;
  } cases[] = {
      {0, 0, 0, {200}},         {0, 1, 1, {200, 77}},           {0, 2, 2, {200, 200, 200}},
      {0, 3, 3, {200, 200, 200, 77}},
      {1, 0, 1, {200, 255}},    {1, 1, 1, {200, 77}},           {1, 2, 3, {200, 200, 200, 255}},
      {1, 3, 3, {200, 200, 200, 77}},
      {2, 0, 2, {10, 20, 30}},  {2, 1, 3, {10, 20, 30, 77}},    {2, 2, 2, {10, 20, 30}},
      {2, 3, 3, {10, 20, 30, 77}},
      {3, 0, 3, {10, 20, 30, 255}}, {3, 1, 3, {10, 20, 30, 77}}, {3, 2, 3, {10, 20, 30, 255}},
      {3, 3, 3, {10, 20, 30, 77}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("overlay " + std::to_string(c.overlay) + " on " + std::to_string(c.target));
    image_info target = Make(1, 1, target_px[c.target], c.target);
    image_info overlay = Make(1, 1, overlay_px[c.overlay], c.overlay);
    target.Overlay(overlay, 0, 0);
    EXPECT_EQ(target.get_colourspace_type(), c.result);
    EXPECT_EQ(pixels_of(target), c.pixel);
    EXPECT_EQ(overlay.get_colourspace_type(), c.overlay);  // the overlay itself is untouched
  }
}

TEST(Overlay, BlendsByOverlayAlphaAndKeepsTargetAlpha) {
  // The second pixel works out as (128 x 255 + 127 x 250) / 255 = 252.5, cut to 252. The alphas 77
  // and 9 differ from the overlay's 128, so a blend that touched them would show.
  image_info target = Make(2, 1, {50, 77, 250, 9}, IMAGEINFO_GREYSCALEA);
  target.Overlay(Make(2, 1, {200, 128, 255, 128}, IMAGEINFO_GREYSCALEA), 0, 0);
  // 128/255 of 200 plus 127/255 of 50; 255 over 250 stays within range.
  EXPECT_EQ(pixels_of(target), Bytes({125, 77, 252, 9}));
}

TEST(Overlay, OtherLayoutsGoThroughRgb) {
  image_info target = Make(1, 1, {0, 0, 0}, IMAGEINFO_RGB);
  // The ARGB overlay loses its alpha on the way through RGB, so the target stays RGB, whereas an
  // RGBA overlay would have turned it into RGBA.
  target.Overlay(Make(1, 1, {255, 10, 20, 30}, IMAGEINFO_ARGB), 0, 0);
  EXPECT_EQ(target.get_colourspace_type(), IMAGEINFO_RGB);
  EXPECT_EQ(pixels_of(target), Bytes({10, 20, 30}));
  // A target of another layout is brought to the overlay's.
  image_info yuv = Make(1, 1, {0, 128, 128}, IMAGEINFO_YUV);
  yuv.Overlay(Make(1, 1, {9}, IMAGEINFO_GREYSCALE), 0, 0);
  EXPECT_EQ(yuv.get_colourspace_type(), IMAGEINFO_GREYSCALE);
  EXPECT_EQ(pixels_of(yuv), Bytes({9}));
}

TEST(Overlay, ClipsAtAllFourEdges) {
  // At (-1, -1) the overlay's first row and column fall outside, so target pixel (0, 0) receives
  // overlay pixel (1, 1) = 111. The offsets (4, 0) and (0, -3) lie exactly one step past the last
  // overlap, where a bound that is off by one would write a row or column.
  const struct {
    int x, y;
    Bytes want;
  } cases[] = {
      // 3 x 3 overlay (10 y + x + 100) on a 4 x 3 target of zeros.
      {-1, -1, {111, 112, 0, 0, 121, 122, 0, 0, 0, 0, 0, 0}},
      {2, 1, {0, 0, 0, 0, 0, 0, 100, 101, 0, 0, 110, 111}},
      {4, 0, Bytes(12, 0)},
      {0, -3, Bytes(12, 0)},
      {1, 0, {0, 100, 101, 102, 0, 110, 111, 112, 0, 120, 121, 122}},
  };
  // Starting at 100 keeps the overlay's values apart from the zeros of the target, so a copied
  // pixel cannot be mistaken for an untouched one.
  Bytes ov;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) ov.push_back(Bytes::value_type(100 + 10 * y + x));
  for (const auto& c : cases) {
    image_info target = Make(4, 3, Bytes(12, 0), IMAGEINFO_GREYSCALE);
    target.Overlay(Make(3, 3, ov, IMAGEINFO_GREYSCALE), c.x, c.y);
    EXPECT_EQ(pixels_of(target), c.want) << c.x << "," << c.y;
  }
}

TEST(Dither, ErrorDiffusionExamples) {
  // Values from 128 up turn white. In the first row 128 becomes 255, an error of -127, and 7/16 of
  // that is -55 for the right neighbour. In the second row 50 - 55 would be negative, so 50 stays;
  // it turns black and passes on 7/16 of 50, about 21, which makes 131 of the 110. The last row is
  // already black and white, so there is no error to spread.
  const struct {
    int w, h;
    Bytes in, want;
  } cases[] = {
      // The second 128 is lowered by 55 to 73 and ends black.
      {2, 1, {128, 128}, {255, 0}},
      // A share that would leave 0..255 is dropped, not clamped: 50 keeps its own error, which
      // lifts 110 past the threshold.
      {3, 1, {128, 50, 110}, {255, 0, 255}},
      // The last column hands 3/16 of its error to the lower left: 110 + 18 reaches 128.
      {2, 2, {0, 100, 110, 0}, {0, 0, 255, 0}},
      {3, 2, {255, 0, 255, 0, 255, 0}, {255, 0, 255, 0, 255, 0}},
  };
  for (const auto& c : cases) {
    image_info im = Make(c.w, c.h, c.in, IMAGEINFO_GREYSCALE);
    im.Dither(0);
    EXPECT_EQ(pixels_of(im), c.want);
  }
}

TEST(Kuwahara, UniformImageStaysUniformUpToTheBorders) {
  // Near the borders part of the window lies outside the image. The average has to be divided by
  // the pixels that were really summed, or the edges of a uniform image would darken.
  image_info grey = Make(6, 5, Bytes(30, 100), IMAGEINFO_GREYSCALE);
  grey.Kuwahara();
  EXPECT_EQ(pixels_of(grey), Bytes(30, 100));

  Bytes rgba;
  for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), {40, 80, 120, Bytes::value_type(i)});
  image_info colour = Make(4, 4, rgba, IMAGEINFO_RGBA);
  colour.Kuwahara();
  EXPECT_EQ(pixels_of(colour), rgba);  // alpha copied per pixel

  // Grey+alpha filters the grey byte alone, RGB all three channels.
  Bytes ga, rgb;
  // The alpha differs from pixel to pixel while the grey does not, so an alpha that was averaged
  // along with the grey would no longer match its input.
  for (int i = 0; i < 20; ++i) {
    ga.insert(ga.end(), {90, Bytes::value_type(3 * i)});
    rgb.insert(rgb.end(), {10, 20, 30});
  }
  image_info grey_alpha = Make(5, 4, ga, IMAGEINFO_GREYSCALEA);
  grey_alpha.Kuwahara();
  EXPECT_EQ(pixels_of(grey_alpha), ga);
  image_info plain = Make(4, 5, rgb, IMAGEINFO_RGB);
  plain.Kuwahara();
  EXPECT_EQ(pixels_of(plain), rgb);

  // These sides are smaller than the filter's reach of two pixels, so some regions hold no pixels
  // at all; the filter must neither divide by zero nor pick such a region.
  for (int side : {1, 2}) {
    image_info tiny = Make(side, side, Bytes(size_t(side * side), 77), IMAGEINFO_GREYSCALE);
    tiny.Kuwahara();
    EXPECT_EQ(pixels_of(tiny), Bytes(size_t(side * side), 77)) << side;
  }
}

TEST(Kuwahara, KeepsEdgesAndRemovesSpecks) {
  // Left half 0, right half 200: every pixel finds a flat region on its own side.
  Bytes step;
  // The border runs between columns 2 and 3. Near it some regions mix 0 and 200 and have a large
  // spread; choosing one of them would give an in-between grey.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) step.push_back(x < 3 ? 0 : 200);
  image_info edge = Make(6, 6, step, IMAGEINFO_GREYSCALE);
  edge.Kuwahara();
  EXPECT_EQ(pixels_of(edge), step);

  Bytes speck(49, 60);
  // The speck sits at (3, 3). A pixel is not part of its own four regions, so the speck cannot
  // vote for itself, and for its neighbours it spoils one region and leaves flat ones to choose
  // from.
  speck[3 * 7 + 3] = 250;
  image_info im = Make(7, 7, speck, IMAGEINFO_GREYSCALE);
  im.Kuwahara();
  EXPECT_EQ(pixels_of(im), Bytes(49, 60));
}

// The four regions around the centre (2, 2) of a 5 x 5 image, as column and row ranges.
struct Block {
  // Both ends are included: {0, 2, 0, 1} means columns 0 to 2 of rows 0 and 1, six pixels.
  int x0, x1, y0, y1;
};
// The blocks turn around the centre like a pinwheel. They do not overlap, and together they cover
// 24 of the 25 pixels, all but the centre itself. The order sets the region numbers, which decide
// ties.
const Block kRegionBlocks[4] = {{0, 2, 0, 1}, {3, 4, 0, 2}, {2, 4, 3, 4}, {0, 1, 2, 4}};

TEST(Kuwahara, ChoosesTheRegionOfLeastSpreadAndAveragesIt) {
  const struct {
    const char* name;
    int flat[4];  // grey value of each flat region, -1 for a checkerboard of 0 and 90
    // A flat region has no spread, so it beats the checkerboards. The last two cases have two flat
    // regions each, and the lower number must win: 1 over 3 gives 40, 0 over 2 gives 10.
    int want;
  } cases[] = {
      {"region 0", {12, -1, -1, -1}, 12},
      {"region 1", {-1, 20, -1, -1}, 20},
      {"region 2", {-1, -1, 30, -1}, 30},
      {"region 3", {-1, -1, -1, 70}, 70},
      {"equal spreads take the lower region", {-1, 40, -1, 70}, 40},
      {"equal spreads take region 0", {10, -1, 50, -1}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes px(25);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) px[size_t(5 * y + x)] = (x + y) % 2 ? 90 : 0;
    // Index 12 is the centre (2, 2). Its value 5 is not among the wanted results, so a filter that
    // kept the centre would fail.
    px[12] = 5;
    // Flat regions are painted over the checkerboard; regions marked -1 keep the pattern and with
    // it their large spread.
    for (int r = 0; r < 4; ++r) {
      if (c.flat[r] < 0) continue;
      const Block& b = kRegionBlocks[r];
      for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) px[size_t(5 * y + x)] = Bytes::value_type(c.flat[r]);
    }
    image_info im = Make(5, 5, px, IMAGEINFO_GREYSCALE);
    im.Kuwahara();
    EXPECT_EQ(im.get_pixels()[12], c.want);
  }
}

// Colour pixels compete on their luminance-weighted value: a wide swing in blue spreads less
// than a narrower one in green. The chosen region's channels are averaged, the alpha kept.
TEST(Kuwahara, ColourRegionsCompeteOnWeightedValue) {
  Bytes px(25 * 4);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool odd = (x + y) % 2 != 0;
      unsigned char* p = &px[size_t(5 * y + x) * 4];
      const unsigned char big = odd ? 200 : 0;
      p[0] = p[1] = p[2] = big;  // regions 1 and 3: grey swings of 200
      p[3] = 255;
      for (int r : {0, 2}) {
        const Block& b = kRegionBlocks[r];
        if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1) continue;
        p[0] = p[1] = p[2] = 0;
        // With the usual luminance weights, about 0.11 for blue and 0.59 for green, the blue swing
        // counts as 22 and the green one as 35, so region 0 wins. Compared without weights, region
        // 2 would win with 60 against 200.
        p[r == 0 ? 2 : 1] = odd ? (r == 0 ? 200 : 60) : 0;  // blue by 200 or green by 60
      }
    }
  px[12 * 4 + 3] = 33;
  image_info im = Make(5, 5, px, IMAGEINFO_RGBA);
  im.Kuwahara();
  const unsigned char* centre = im.get_pixels() + 12 * 4;
  // Three of region 0's six pixels have blue 200, so the mean is 600 / 6 = 100. The alpha 33
  // belongs to the centre alone and shows that it was not averaged with the 255 around it.
  EXPECT_EQ(Bytes(centre, centre + 4), Bytes({0, 0, 100, 33}));
}

TEST(GetColourMap, TilesOfA512SquareGive256Means) {
  const int n = 512;
  Bytes px(size_t(n) * n * 3);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      unsigned char* p = &px[(size_t(y) * n + size_t(x)) * 3];
      // Red and green are constant within a 32 x 32 tile and name its column and row. Blue
      // alternates between 0 and 10, so its mean of 5 shows that the whole tile is averaged and
      // not sampled at one point.
      p[0] = Bytes::value_type(x / 32 * 8);
      p[1] = Bytes::value_type(y / 32 * 8);
      p[2] = Bytes::value_type((x + y) % 2 ? 10 : 0);
    }
  image_info im = Make(n, n, px, IMAGEINFO_RGB);
  std::vector<std::vector<unsigned char> > map;
  const auto got = qeltest::Capture([&] { map = im.GetColourMap(256); });
  EXPECT_EQ(got.out, "xdiv:4, xlength:32, ydiv:4, ylength:32\nColourmap size 256\n");
  ASSERT_EQ(map.size(), 256u);
  // The map runs column by column: i is the tile's column and j its row. The div values are
  // numbers of halvings, so 4 and 4 give 16 x 16 tiles of 512 / 16 = 32 pixels.
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      EXPECT_EQ(map[size_t(i * 16 + j)], Bytes({Bytes::value_type(i * 8), Bytes::value_type(j * 8), 5}));

  std::vector<std::vector<unsigned char> > one;
  // One colour needs no split, so the whole image is averaged and truncated: (0 + 3) / 2 gives 1,
  // (10 + 11) / 2 gives 10.
  const auto single = qeltest::Capture([&] { one = Make(2, 1, {0, 10, 20, 3, 11, 21}, IMAGEINFO_RGB).GetColourMap(1); });
  EXPECT_EQ(single.out, "xdiv:0, xlength:2, ydiv:0, ylength:1\nColourmap size 1\n");
  EXPECT_EQ(one, std::vector<std::vector<unsigned char> >({{1, 10, 20}}));
}

TEST(GetColourMap, LastTilesReachTheEdgesAndSplittingStopsOnSmallImages) {
  // 5 x 4 grey image, value = column: tiles of columns 0-1 and 2-4, rows 0-1 and 2-3.
  Bytes grey;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) grey.push_back(Bytes::value_type(x * 10));
  std::vector<std::vector<unsigned char> > map;
  // Tiles are 5 / 2 = 2 columns wide and the last one takes the leftover column, so its mean is
  // (20 + 30 + 40) / 3 = 30.
  const auto got = qeltest::Capture([&] { map = Make(5, 4, grey, IMAGEINFO_GREYSCALE).GetColourMap(4); });
  EXPECT_EQ(got.out, "xdiv:1, xlength:2, ydiv:1, ylength:2\nColourmap size 4\n");
  EXPECT_EQ(map, std::vector<std::vector<unsigned char> >({{5, 5, 5}, {5, 5, 5}, {30, 30, 30}, {30, 30, 30}}));

  // Sixteen colours are asked for, but the map ends with 4 x 2 = 8 entries, so callers must go by
  // the size of the map and not by their request.
  const auto small = qeltest::Capture([&] { map = Make(8, 2, Bytes(16, 1), IMAGEINFO_GREYSCALE).GetColourMap(16); });
  EXPECT_EQ(small.out, "xdiv:2, xlength:2, ydiv:1, ylength:1\nColourmap size 8\n");
  // Rows split until their tiles are 0 rows high: those tiles hold no pixels and give black.
  Bytes cols;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) cols.push_back(Bytes::value_type(10 + 10 * x));
  // Two halvings make rows of 3 / 4 = 0 pixels. Only the last tile of each column of tiles, which
  // runs to the edge, holds anything: entry 3 averages column 0 to 10, entry 7 averages columns 1
  // and 2 to 25.
  const auto thin = qeltest::Capture([&] { map = Make(3, 3, cols, IMAGEINFO_GREYSCALE).GetColourMap(8); });
  EXPECT_EQ(thin.out, "xdiv:1, xlength:1, ydiv:2, ylength:0\nColourmap size 8\n");
  const Bytes black = {0, 0, 0};
  EXPECT_EQ(map, std::vector<std::vector<unsigned char> >(
                     {black, black, black, {10, 10, 10}, black, black, black, {25, 25, 25}}));
  // An image without pixels still prints both lines and gives a map of one entry.
  const auto empty = qeltest::Capture([&] { map = image_info().GetColourMap(4); });
  EXPECT_EQ(empty.out, "xdiv:0, xlength:0, ydiv:0, ylength:0\nColourmap size 1\n");
}

TEST(GetColourMap, PrintedLinesDoNotFollowTheLocale) {
  qeltest::ScopedCLocale comma;
  // Without the locale the test could not show anything, so it fails instead of passing for
  // nothing.
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  std::vector<std::vector<unsigned char> > map;
  // A width of 2000 halves to 1000, the one printed number long enough for a thousands separator;
  // digit grouping from the locale would break it up.
  const auto got = qeltest::Capture([&] { map = Make(2000, 2, Bytes(4000, 3), IMAGEINFO_GREYSCALE).GetColourMap(2); });
  comma.Restore();
  EXPECT_EQ(got.out, "xdiv:1, xlength:1000, ydiv:0, ylength:2\nColourmap size 2\n");
}

TEST(MaxColourMapOverlap, NearestEntryByAbsoluteDifference) {
  const std::vector<std::vector<unsigned char> > list = {{10, 10, 10}, {20, 0, 0}, {0, 20, 0}, {5, 5, 5}};
  // Distance is the sum of the three channel differences. For (7, 7, 7) entry 3 is 6 away and
  // entry 0 is 9 away; for (200, 200, 200) entry 0 wins with 570 against 580, 580 and 585.
  const struct {
    unsigned char r, g, b;
    int want;
  } cases[] = {{5, 5, 5, 3}, {10, 10, 10, 0}, {10, 10, 0, 0}, {7, 7, 7, 3}, {200, 200, 200, 0}};
  for (const auto& c : cases) EXPECT_EQ(MaxColourMapOverlap(c.r, c.g, c.b, list), c.want);
  // The first of two equally near entries wins.
  EXPECT_EQ(MaxColourMapOverlap(0, 5, 5, {{100, 100, 100}, {0, 0, 10}, {0, 10, 0}}), 1);
  // An empty list also gives 0, so the result is a valid index only if the list has entries.
  EXPECT_EQ(MaxColourMapOverlap(1, 2, 3, {}), 0);
  // Distance 765 is never closer than the starting best.
  EXPECT_EQ(MaxColourMapOverlap(0, 0, 0, {{1, 1, 1}, {255, 255, 255}}), 0);
  // Entry 0 is 765 away and entry 1 is 764, the largest distance that can still be chosen.
  EXPECT_EQ(MaxColourMapOverlap(0, 0, 0, {{255, 255, 255}, {255, 255, 254}}), 1);
}

std::vector<image_info> Tiles(int n, int w, int h, int type = IMAGEINFO_GREYSCALE) {
  std::vector<image_info> v;
  const int bytes = type == IMAGEINFO_GREYSCALE ? 1 : 3;
  // Picture i is filled with i + 1 so that 0 is left to mean a gap. Types other than grey are
  // taken to have three bytes per pixel.
  for (int i = 0; i < n; ++i) v.push_back(Make(w, h, Bytes(size_t(w * h * bytes), Bytes::value_type(i + 1)), type));
  return v;
}

TEST(Stitching, SquareGridWithoutLayout) {
  image_info* im = nullptr;
  const auto got = qeltest::Capture([&] { im = new image_info(Tiles(4, 10, 10), {}); });
  EXPECT_EQ(got.out, "Assuming square of size 2\n");
  ASSERT_EQ(im->get_width(), 20);
  ASSERT_EQ(im->get_height(), 20);
  EXPECT_EQ(im->get_colourspace_type(), IMAGEINFO_GREYSCALE);
  // Pictures are placed row by row: the probes hit the top left, the end of the first pixel row,
  // the first pixel row of the lower half and the very last pixel, one in each picture.
  const unsigned char* p = im->get_pixels();
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[19], 2);
  EXPECT_EQ(p[10 * 20], 3);
  EXPECT_EQ(p[20 * 20 - 1], 4);
  delete im;
}

TEST(Stitching, ExplicitLayoutPlacesImagesAndLeavesGapsBlack) {
  std::vector<image_info> images = {Make(2, 1, {1, 2}, IMAGEINFO_GREYSCALE),
                                    Make(1, 1, {3}, IMAGEINFO_GREYSCALE),
                                    Make(1, 1, {4}, IMAGEINFO_GREYSCALE)};
  // The first row sets the width, 2 + 1 = 3. Later rows may be narrower and are filled with 0 on
  // the right, and a picture may appear more than once.
  image_info im(images, {{0, 1}, {2}, {1, 2}});
  ASSERT_EQ(im.get_width(), 3);
  ASSERT_EQ(im.get_height(), 3);
  EXPECT_EQ(pixels_of(im), Bytes({1, 2, 3, 4, 0, 0, 3, 4, 0}));
}

TEST(Stitching, IrregularLayoutsPrintWhyAndLeaveTheImageEmpty) {
  // Pictures 0 and 1 are 2 x 2 grey, picture 2 is 2 x 3 grey and picture 3 is 2 x 2 RGB. Each
  // differs from picture 0 in at most one respect, so a layout can break one rule at a time.
  std::vector<image_info> mixed = Tiles(2, 2, 2);
  mixed.push_back(Make(2, 3, Bytes(6, 9), IMAGEINFO_GREYSCALE));
  mixed.push_back(Make(2, 2, Bytes(12, 9), IMAGEINFO_RGB));
  const struct {
    std::vector<image_info> images;
    std::vector<std::vector<int> > layout;
    const char* message;
  } cases[] = {
      {Tiles(3, 10, 10), {}, "No stitching pattern given and non-square number of input pictures:\nQuitting\n"},
      {{}, {{0}}, "No input pictures to stitch:\nQuitting\n"},
      {mixed, {{0, 4}}, "Stitching pattern refers to a missing picture:\nQuitting\n"},
      {mixed, {{0, -1}}, "Stitching pattern refers to a missing picture:\nQuitting\n"},
      {mixed, {{0, 3}}, "Input pictures differ in bytes per pixel:\nQuitting\n"},
      {mixed, {{0, 2}}, "Input pictures of one row differ in height:\nQuitting\n"},
      {mixed, {{0}, {2}}, "Rows of the stitching pattern differ in height:\nQuitting\n"},
      {mixed, {{0}, {0, 1}}, "Row of the stitching pattern wider than the first:\nQuitting\n"},
      {mixed, {{0}, {}}, "Empty row in stitching pattern:\nQuitting\n"},
  };
  for (const auto& c : cases) {
    image_info* im = nullptr;
    // A refused layout does not throw. The constructor completes and leaves an empty image, so
    // callers have to check the type or the pixel pointer.
    const auto got = qeltest::Capture([&] { im = new image_info(c.images, c.layout); });
    EXPECT_EQ(got.out, c.message);
    EXPECT_EQ(im->get_colourspace_type(), IMAGEINFO_NONE);
    EXPECT_EQ(im->get_width(), 0);
    EXPECT_EQ(im->get_height(), 0);
    EXPECT_EQ(im->get_pixels(), nullptr);
    delete im;
  }
}

TEST(Stitching, OversizedResultIsRefused) {
  // Width 2^16 x 2^15 rows of 2^15 x ... : sizes are only read, so the tiles stay small.
  image_info wide = Make(1, 1, {1}, IMAGEINFO_GREYSCALE);
  std::vector<image_info> images(1, wide);
  // The sides claim far more than the one byte behind them. Three such pictures in a row are 3 x
  // 2^30 wide, beyond an int, and the constructor must refuse before it reads any pixels.
  images[0].set_width(1 << 30);
  images[0].set_height(1 << 30);
  image_info* im = nullptr;
  const auto got = qeltest::Capture([&] { im = new image_info(images, {{0, 0, 0}}); });
  // The sides go back to 1 so that they describe the one-byte buffer again for the rest of the
  // picture's life.
  images[0].set_width(1);
  images[0].set_height(1);
  EXPECT_EQ(got.out, "Stitched picture too large:\nQuitting\n");
  EXPECT_EQ(im->get_pixels(), nullptr);
  delete im;
}

TEST(GetYuv, PlanesOfEvenSizeWithOptionalSubsampling) {
  image_info odd = Make(3, 3, Bytes(27, 0), IMAGEINFO_RGB);
  // Both sides are rounded up to even, 3 to 4, and without subsampling the chroma planes are as
  // large as the luma plane. Black gives luma 0 and the neutral chroma value 128.
  yuv_data full = odd.getyuv(false);
  EXPECT_EQ(full.width, 4);
  EXPECT_EQ(full.height, 4);
  EXPECT_EQ(full.reserved, 0);
  EXPECT_EQ(Bytes(full.y, full.y + 16), Bytes(16, 0));
  EXPECT_EQ(Bytes(full.u, full.u + 16), Bytes(16, 128));
  // The three planes are separate arrays that belong to the caller, and each must be released with
  // delete[].
  delete[] full.y;
  delete[] full.u;
  delete[] full.v;

  // Red, black / black, black: U and V averaged over the block and truncated.
  image_info im = Make(2, 2, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, IMAGEINFO_RGB);
  yuv_data sub = im.getyuv(true);
  EXPECT_EQ(sub.width, 2);
  EXPECT_EQ(sub.height, 2);
  // Subsampling leaves the luma plane at full size: one value per pixel, with pure red at 0.299 x
  // 255, cut to 76.
  EXPECT_EQ(Bytes(sub.y, sub.y + 4), Bytes({76, 0, 0, 0}));
  EXPECT_EQ(sub.u[0], 117);  // (84 + 3 x 128) / 4
  EXPECT_EQ(sub.v[0], 159);  // (255 + 3 x 128) / 4 = 159.75
  delete[] sub.y;
  delete[] sub.u;
  delete[] sub.v;

  // An odd side grows by repeating the nearest pixels; 4 x 4 gives 2 x 2 chroma planes.
  image_info col = Numbered(3, 1);
  // Column x of the grown image takes source column x * 3 / 4, which gives 0, 0, 1, 2, and the
  // single row is repeated.
  yuv_data grown = col.getyuv(true);
  EXPECT_EQ(grown.width, 4);
  EXPECT_EQ(grown.height, 2);
  EXPECT_EQ(Bytes(grown.y, grown.y + 8), Bytes({0, 0, 1, 2, 0, 0, 1, 2}));
  EXPECT_EQ(Bytes(grown.u, grown.u + 2), Bytes({128, 127}));
  delete[] grown.y;
  delete[] grown.u;
  delete[] grown.v;

  image_info square = Make(3, 3, Bytes(27, 0), IMAGEINFO_RGB);
  yuv_data four = square.getyuv(true);
  // The reported sides remain those of the luma plane, so a reader of u and v must halve both.
  EXPECT_EQ(four.width / 2 * (four.height / 2), 4);
  delete[] four.y;
  delete[] four.u;
  delete[] four.v;
}

}  // namespace
