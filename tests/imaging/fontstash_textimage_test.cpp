// Text images: exact layouts and colours on hand-built fonts, and a written PNG of real text.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "imaging/fontstash/textimage.h"
#include "tests/harness/capture.h"
#include "tests/imaging/fontstash_fixture.h"

namespace {

using fontstash_test::FontTables;
using TextImageTest = FontTables;

// The defaults describe a blank 8-pixel glyph whose advance equals its width, so a test spells out
// only what differs.
struct Glyph {
  unsigned width = 8;
  float lbearing = 0, descent = 0, advance = 8;
  // When given, it must hold width x 4 bytes, because TestFont reads one for every pixel.
  std::vector<unsigned char> rows;  // bottom row first; empty: all `fill`
  unsigned char fill = 0;
};

// Codes 32 .. 254, 4 rows each; glyphs not listed are 8 wide and blank.
QelFontInfo TestFont(const std::map<wchar_t, Glyph>& glyphs, const std::string& family = "Test") {
  const unsigned height = 4;
  std::vector<unsigned char*> bitmaps;
  std::vector<unsigned int> widths, heights;
  std::vector<float> lbearings, descents, advx, advy;
  for (wchar_t c = 32; c <= 254; ++c) {
    auto it = glyphs.find(c);
    // A code that is not listed gets the default Glyph, which keeps the table complete: entry i
    // belongs to code 32 + i.
    Glyph g = it == glyphs.end() ? Glyph() : it->second;
    unsigned char* buffer = fontstash_test::KeptGlyph(g.width * height);
    for (unsigned i = 0; i < g.width * height; ++i) buffer[i] = g.rows.empty() ? g.fill : g.rows[i];
    bitmaps.push_back(buffer);
    widths.push_back(g.width);
    heights.push_back(height);
    lbearings.push_back(g.lbearing);
    descents.push_back(g.descent);
    advx.push_back(g.advance);
    advy.push_back(0);
  }
  // The closing 2 goes with these one-byte-per-pixel buffers; the test of 1-bit glyphs passes 0
  // there.
  return QelFontInfo({"default-foundry", family, "medium", "r", "4", "iso8859"}, bitmaps, widths,
                     heights, lbearings, descents, advx, advy, 32, 254, 2);
}

// A glyph with the same coverage in every pixel, so an expected colour can be worked out once for
// its whole area.
Glyph Filled(unsigned char value, unsigned width = 8, float advance = 8) {
  Glyph g;
  g.fill = value;
  g.width = width;
  g.advance = advance;
  return g;
}

using Pixel = std::array<int, 4>;

// Gives alpha 255 for images without a fourth channel, so RGB and RGBA pixels compare directly. y
// counts rows as stored, which is bottom row first for MakeStringImage, and nothing checks that x
// and y are in range.
Pixel At(const image_info& image, int x, int y) {
  const unsigned char* p = image.get_pixels() + (y * image.get_width() + x) * image.get_colourspace();
  Pixel px = {p[0], p[1], p[2], image.get_colourspace() == 4 ? p[3] : 255};
  return px;
}

// Transparent images carry colour already multiplied by coverage: for #FF8000 at coverage 128, red
// is 255 x 128 / 255 = 128 and green 128 x 128 / 255 = 64, with alpha 128. Opaque images have
// alpha 255 throughout, and their full channels are expected as 254, not 255.
TEST_F(TextImageTest, OneLetterOpaqueAndTransparent) {
  QelFontInfo font = TestFont({{'A', Filled(255)}, {'h', Filled(128)}});
  struct Case {
    const char* text;
    const char *fg, *bg;
    bool opaque;
    Pixel ink, background;
  } cases[] = {
      {"A", "#FFFFFF", "#000000", true, {254, 254, 254, 255}, {0, 0, 0, 255}},
      {"A", "#FF8000", "#000000", false, {255, 128, 0, 255}, {0, 0, 0, 0}},
      {"h", "#FF8000", "#FFFFFF", false, {128, 64, 0, 128}, {0, 0, 0, 0}},
      {"h", "#ff8000", "#0000FF", true, {127, 64, 126, 255}, {0, 0, 254, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + c.fg + c.bg);
    image_info image = MakeStringImage(font, c.text, c.fg, c.bg, c.opaque);
    // 2 x 0 bearing + the larger of width and advance (8) + 2 x the width of W (8).
    ASSERT_EQ(image.get_width(), 24);
    ASSERT_EQ(image.get_height(), 4);
    EXPECT_EQ(image.get_colourspace_type(), IMAGEINFO_RGBA);
    for (int y = 0; y < 4; ++y) {
      // Columns 0 and 7 are the edges of the 8-wide glyph, 8 is the first column after it and 23
      // the last of the image.
      EXPECT_EQ(At(image, 0, y), c.ink);
      EXPECT_EQ(At(image, 7, y), c.ink);
      EXPECT_EQ(At(image, 8, y), c.background);
      EXPECT_EQ(At(image, 23, y), c.background);
    }
  }
}

TEST_F(TextImageTest, BearingsDescentsAndWidthRounding) {
  Glyph g = Filled(255, 8, 8);
  g.lbearing = 0.5f;  // taken as 1
  g.descent = 2;
  // W is blank but 10 wide, because its width sets the room after the text. That brings the sum to
  // 37, which is not a multiple of 8, so the rounding is exercised.
  QelFontInfo font = TestFont({{'A', Filled(255)}, {'g', g}, {'W', Filled(0, 10, 10)}});
  image_info image = MakeStringImage(font, "Ag", "#FFFFFF", "#000000", false);
  // 1 + 0 + 8 + 8 = 17 plus 2 x 10, rounded up to 40; 4 rows plus 2 below the baseline.
  ASSERT_EQ(image.get_width(), 40);
  ASSERT_EQ(image.get_height(), 6);
  std::string rows;
  for (int y = 0; y < 6; ++y) {
    // Twenty columns are enough: A covers 0 to 7, the bearing leaves 8 empty, and g covers 9 to
    // 16.
    for (int x = 0; x < 20; ++x) rows += At(image, x, y)[3] ? '#' : '.';
    rows += '\n';
  }
  // Bottom row first: g hangs below the baseline, shifted right by its bearing.
  EXPECT_EQ(rows,
            ".........########...\n"
            ".........########...\n"
            "########.########...\n"
            "########.########...\n"
            "########............\n"
            "########............\n");
}

// Coverage adds up and is capped: two layers of 200 would make 400 and must give 255, not a
// wrapped value. The first glyph covers columns 0 to 7 and the second 4 to 11, so column 2 sees
// only the first, 5 sees both and 10 only the second.
TEST_F(TextImageTest, OverlappingInkSaturates) {
  // Glyphs 8 wide with an advance of 4: neighbours share four columns.
  QelFontInfo font = TestFont({{'o', Filled(255, 8, 4)}, {'c', Filled(200, 8, 4)}});
  for (const char* text : {"oo", "cc"}) {
    SCOPED_TRACE(text);
    image_info image = MakeStringImage(font, text, "#FFFFFF", "#000000", false);
    ASSERT_EQ(image.get_width(), 32);
    const int single = text[0] == 'o' ? 255 : 200;
    // White text repeats the coverage in all four channels, since 200 x 255 / 255 is 200.
    EXPECT_EQ(At(image, 2, 1), Pixel({single, single, single, single}));
    EXPECT_EQ(At(image, 5, 1), Pixel({255, 255, 255, 255}));
    EXPECT_EQ(At(image, 10, 1), Pixel({single, single, single, single}));
  }
}

TEST_F(TextImageTest, InkOutsideTheImageIsReportedAndNotWritten) {
  // A glyph raised one row above the baseline: its top row falls past the end of the image.
  Glyph raised = Filled(255);
  raised.descent = -1;
  QelFontInfo font = TestFont({{'A', raised}});
  image_info image;
  qeltest::Captured out =
      qeltest::Capture([&] { image = MakeStringImage(font, "A", "#FFFFFF", "#000000", false); });
  ASSERT_EQ(image.get_width(), 24);
  ASSERT_EQ(image.get_height(), 4);
  std::string expected;
  // The image has 24 x 4 = 96 positions, 0 to 95, so the glyph's top row would fall on 96 to 103.
  // The message doubles both position and size, which makes the first one report 192 against a
  // limit of 192.
  for (int pos = 96; pos < 104; ++pos)
    expected += "Programming error in MakeStringImage " + std::to_string(2 * pos) +
                " is bigger than 192\n";
  EXPECT_EQ(out.out, expected);
  // Raising the glyph leaves row 0 empty; its three lower rows fill rows 1 to 3.
  for (int y = 0; y < 4; ++y) EXPECT_EQ(At(image, 3, y)[3], y == 0 ? 0 : 255) << y;
}

TEST_F(TextImageTest, CodesWithoutGlyphsUseQuestionMark) {
  Glyph q = Filled(0, 16, 16);
  q.rows.assign(64, 0);
  // A single inked pixel, at column 5 of the bottom row. Together with the unusual width it
  // identifies the question mark: 16 + 2 x 8 gives 32, where any other glyph of this font would
  // give 24.
  q.rows[5] = 255;
  QelFontInfo font = TestFont({{'?', q}});
  image_info expected = MakeStringImage(font, "?", "#FFFFFF", "#000000", true);
  ASSERT_EQ(expected.get_width(), 32);
  // Codes 9, 255 and 1 lie on both sides of the font's range of 32 to 254.
  for (const char* text : {"\t", "\xff", "\x01"}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(text[0])));
    image_info image = MakeStringImage(font, text, "#FFFFFF", "#000000", true);
    ASSERT_EQ(image.get_width(), expected.get_width());
    ASSERT_EQ(image.get_height(), expected.get_height());
    // 32 columns x 4 rows x 4 channels.
    EXPECT_TRUE(std::equal(image.get_pixels(), image.get_pixels() + 32 * 4 * 4,
                           expected.get_pixels()));
    EXPECT_EQ(At(image, 5, 0), Pixel({254, 254, 254, 255}));
  }
}

TEST_F(TextImageTest, OneBitFontsDrawTheirExpandedGlyphs) {
  // A 1-bit font: every glyph 8 wide, 2 rows, left half inked.
  std::vector<unsigned char*> bitmaps;
  for (int i = 0; i < 223; ++i) {
    unsigned char* glyph = fontstash_test::KeptGlyph(2);
    // One byte per row: the four high bits are set and must come out as the four left pixels.
    glyph[0] = glyph[1] = 0xF0;
    bitmaps.push_back(glyph);
  }
  std::vector<unsigned int> w(223, 8), h(223, 2);
  std::vector<float> zero(223, 0.0f), adv(223, 8.0f);
  QelFontInfo font({"f", "Bits", "medium", "r", "2", "e"}, bitmaps, w, h, zero, zero, adv, zero,
                   32, 254, 0);
  image_info image = MakeStringImage(font, "ab", "#FFFFFF", "#000000", false);
  ASSERT_EQ(image.get_width(), 32);
  ASSERT_EQ(image.get_height(), 2);
  // Sixteen columns cover both letters, so the pattern has to repeat at column 8 for the second
  // one.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(At(image, x, 1)[3], (x % 8) < 4 ? 255 : 0) << x;
}

// Each refusal gives an image without pixels, and empty text does so silently. The colours fail in
// different ways: "#FFF" is too short, "#GG0000" has letters that are not hex digits, and "#00
// 000" has the right length but a space inside. That last one is a background, so its case is
// opaque, where the background matters.
TEST_F(TextImageTest, RefusedInputsGiveEmptyImages) {
  QelFontInfo font = TestFont({{'A', Filled(255)}});
  struct Case {
    QelFontInfo font;
    const char *text, *fg, *bg;
    bool opaque;
    const char* message;
  } cases[] = {
      {QelFontInfo(), "A", "#FFFFFF", "#000000", true,
       "Font not valid when attempting to MakeStringImage\n"},
      {font, "", "#FFFFFF", "#000000", true, ""},
      {font, "A", "#FFF", "#000000", true, "Colour \"#FFF\" is not of the form #RRGGBB\n"},
      {font, "A", "", "#000000", false, "Colour \"\" is not of the form #RRGGBB\n"},
      {font, "A", "#GG0000", "#000000", false, "Colour \"#GG0000\" is not of the form #RRGGBB\n"},
      {font, "A", "#FFFFFF", "#00 000", true, "Colour \"#00 000\" is not of the form #RRGGBB\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + "|" + c.fg + "|" + c.bg);
    image_info image;
    qeltest::Captured out = qeltest::Capture(
        [&] { image = MakeStringImage(c.font, c.text, c.fg, c.bg, c.opaque); });
    // The full output is compared, so a second message, or any message for empty text, would fail.
    EXPECT_EQ(out.out, c.message);
    EXPECT_EQ(image.get_width(), 0);
    EXPECT_EQ(image.get_pixels(), nullptr);
  }
  // A background that a transparent image does not use is not looked at.
  image_info image = MakeStringImage(font, "A", "#FFFFFF", "", false);
  EXPECT_EQ(image.get_width(), 24);
}

TEST_F(TextImageTest, ExampleShowsTheFamilyName) {
  // Two letters of the family name have their own coverage or advance, so the result depends on
  // which letters are drawn and where.
  QelFontInfo font = TestFont({{'A', Filled(255, 8, 9)}, {'r', Filled(100)}}, "Arial");
  image_info example = MakeExampleStringImage(font, "#FFFFFF", "#000000", true);
  image_info direct = MakeStringImage(font, "Arial", "#FFFFFF", "#000000", true);
  ASSERT_EQ(example.get_width(), direct.get_width());
  ASSERT_EQ(example.get_height(), direct.get_height());
  EXPECT_TRUE(std::equal(example.get_pixels(),
                         example.get_pixels() + example.get_width() * example.get_height() * 4,
                         direct.get_pixels()));
}

TEST_F(TextImageTest, OverlayUndoesPremultiplicationAndPlacesTheTopRowAtY) {
  Glyph t;
  t.rows.assign(32, 0);
  // Rows are stored bottom first, so index 3 is the top row. Overlaid at y = 3, it must land on
  // image row 3 and the half-ink row 0 on image row 6.
  for (int j = 0; j < 8; ++j) t.rows[3 * 8 + j] = 255;  // stored top row: full ink
  for (int j = 0; j < 8; ++j) t.rows[0 * 8 + j] = 128;  // stored bottom row: half ink
  QelFontInfo font = TestFont({{'T', t}});

  std::vector<unsigned char> blue(40 * 10 * 3, 0);
  // Starting at byte 2 and stepping by 3 sets only the blue channel of each RGB pixel.
  for (std::size_t i = 2; i < blue.size(); i += 3) blue[i] = 255;
  image_info target(40, 10, blue.data(), IMAGEINFO_RGB);
  // An opaque black background is requested, yet the pixels without ink are expected to stay blue:
  // only the ink is blended onto the target.
  image_info result = OverlayTextOnImage(target, font, 2, 3, "T", "#FF8000", "#000000", true);
  ASSERT_EQ(result.get_width(), 40);
  ASSERT_EQ(result.get_height(), 10);
  EXPECT_EQ(At(result, 2, 3), Pixel({255, 128, 0, 255}));   // full ink is the text colour
  EXPECT_EQ(At(result, 9, 3), Pixel({255, 128, 0, 255}));
  EXPECT_EQ(At(result, 2, 4), Pixel({0, 0, 255, 255}));     // no ink: untouched
  // The glyph covers columns 2 to 9, so this pixel and the next one checked lie just outside it on
  // either side.
  EXPECT_EQ(At(result, 10, 3), Pixel({0, 0, 255, 255}));
  EXPECT_EQ(At(result, 1, 3), Pixel({0, 0, 255, 255}));
  // Half ink: (255, 127, 0) at alpha 128 over blue.
  Pixel half = At(result, 5, 6);
  // Alpha 128 weighs the text by 128 / 255, so red is 255 x 128 / 255 = 128 and the blue beneath
  // keeps 127. Green was stored as 64 in the text image; dividing the alpha out gives 64 x 255 /
  // 128 = 127.5, cut to 127.
  EXPECT_NEAR(half[0], 128, 1);
  // Green comes back as 127, truncated: blended it gives 63, where 128 would give 64.
  EXPECT_EQ(half[1], 63);
  EXPECT_NEAR(half[2], 127, 1);
  // The target itself is left alone.
  EXPECT_EQ(target.get_colourspace_type(), IMAGEINFO_RGB);

  qeltest::Captured out = qeltest::Capture([&] {
    image_info same = OverlayTextOnImage(target, QelFontInfo(), 2, 3, "T", "#FF8000", "#000000", true);
    EXPECT_EQ(same.get_width(), 40);
    // With an invalid font the target's bytes must come back unchanged, still three to a pixel.
    EXPECT_TRUE(std::equal(blue.begin(), blue.end(), same.get_pixels()));
  });
  EXPECT_EQ(out.out, "Font not valid when attempting to overlay text on image\n");
}

TEST_F(TextImageTest, OneLetterOfARasterisedFontSpansItsCell) {
  QelFontInfo font = LoadWinFont("", "DejaVu Sans", "medium", "r", "", 24);
  ASSERT_TRUE(font.isValid());
  const int room = 2 * static_cast<int>(font.Width('W'));
  bool some_bearing = false;
  for (char letter : {'A', 'j', 'f', 'i', 'W', ' '}) {
    SCOPED_TRACE(letter);
    // Bearings and advances are rounded up to whole pixels, in the same way as the bearing of 0.5
    // taken as 1 in the hand-built case.
    const int lb = static_cast<int>(std::ceil(font.LBearing(letter)));
    const int adv = static_cast<int>(std::ceil(font.AdvanceX(letter)));
    // Checked after the loop: if all these letters had a zero bearing, the bearing term of the
    // width would go untested.
    some_bearing = some_bearing || lb != 0;
    const int n = 2 * lb + std::max(static_cast<int>(font.Width(letter)), adv) + room;
    image_info image;
    qeltest::Captured out = qeltest::Capture(
        [&] { image = MakeStringImage(font, std::string(1, letter), "#FFFFFF", "#000000", false); });
    // Rounds up to a multiple of 8: 37 becomes 44 / 8 = 5, times 8 = 40, while 40 stays 40.
    EXPECT_EQ(image.get_width(), (n + 7) / 8 * 8);
    EXPECT_EQ(image.get_height(), static_cast<int>(font.Height('A')));  // the cell: no descents
    // The whole cell lands at the left edge, its coverage as alpha; nothing falls outside.
    EXPECT_EQ(out.out, "");
    const int cell = static_cast<int>(font.Width(letter));
    ASSERT_LE(cell, image.get_width());
    const unsigned char* glyph = font.BitMap(letter);
    for (int y = 0; y < image.get_height(); ++y)
      for (int x = 0; x < image.get_width(); ++x)
        ASSERT_EQ(At(image, x, y)[3], x < cell ? glyph[y * cell + x] : 0) << x << "," << y;
  }
  EXPECT_TRUE(some_bearing);
}

TEST_F(TextImageTest, WrittenPngShowsTheTextTopRowFirst) {
  QelFontInfo font = LoadWinFont("", "DejaVu Sans", "medium", "r", "", 24);
  ASSERT_TRUE(font.isValid());
  image_info image = MakeStringImage(font, "Hg_", "#000000", "#FFFFFF", true);
  ASSERT_GT(image.get_width(), 0);
  qeltest::TempDir dir;
  const std::string file = dir.file("text.png");
  EXPECT_EQ(WriteStringImage(font, "Hg_", file, "#000000", "#FFFFFF", true), 1);
  // A PNG signature has the letters PNG in its second to fourth bytes, so the first is skipped.
  EXPECT_EQ(qeltest::ReadFile(file).substr(1, 3), "PNG");

  image_info back(file.c_str());
  ASSERT_EQ(back.get_width(), image.get_width());
  ASSERT_EQ(back.get_height(), image.get_height());
  const int w = image.get_width(), h = image.get_height();
  // The file is read back top row first while the image in memory starts at the bottom, so row y
  // pairs with h - 1 - y. The image is opaque, so the comparison also holds if the file comes back
  // without an alpha channel, where At supplies 255.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(At(back, x, y), At(image, x, h - 1 - y)) << x << "," << y;

  // Dark text on white: the H reaches the upper rows of the file, the underscore the lowest.
  auto dark_in_rows = [&](int from, int to) {
    // Counts pixels in rows from `from` up to, but not including, `to`. Red alone decides, because
    // black text on white has equal channels apart from rounding.
    int n = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < w; ++x) n += At(back, x, y)[0] < 128;
    return n;
  };
  EXPECT_GT(dark_in_rows(0, h / 3), 0);
  EXPECT_GT(dark_in_rows(h - h / 4, h), 0);

  // Without a valid font, WriteStringImage must return 0. The message is searched for, not
  // compared whole, so other output around it is allowed.
  qeltest::Captured out = qeltest::Capture(
      [&] { EXPECT_EQ(WriteStringImage(QelFontInfo(), "x", dir.file("none.png"), "#000000", "#FFFFFF", true), 0); });
  EXPECT_NE(out.out.find("Font not valid when attempting to MakeStringImage\n"), std::string::npos);
}

}  // namespace
