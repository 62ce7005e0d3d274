/*
 * Checks text labels from the pixels of their rendered image through to the PostScript record, the
 * GL textures and the raster position they leave behind. A label is drawn into its image when it
 * is built and again by SetFontName, while initialize uploads that image, so the tests read
 * results between these calls and their order matters. The LabelTest cases look at images, getters
 * and written text; the LabelGL cases read back GL state, which carries over from one step to the
 * next within a test. Bitmap font drawing is checked with a small hand-made font, whose round
 * metrics let the expected positions be added up by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imaging/fontstash/fontinfo.h"
#include "primitives/psescape.h"
#include "primitives/text.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::FbItem;
using glyphtest::OfToken;

class LabelGL : public glyphtest::GLTest {};

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 96 & 95 is
// 64. The bound of 2 also turns away 1, zero and negative sizes.
bool PowerOfTwo(int n) { return n >= 2 && (n & (n - 1)) == 0; }

Text Label(std::string const& text, std::string const& family = "DejaVu Sans",
           std::string const& weight = "normal", std::string const& slant = "r") {
  return Text(Cartesian(1, 2, 3, 1), text, Cartesian(), 1.0, family, 24, weight, slant);
}

// Both flags start true and are only ever ANDed, so they also hold for an image without such
// pixels. A test that relies on them should check the counts as well.
struct Ink {
  int opaque = 0, clear = 0, other = 0;
  bool opaque_in_colour = true, clear_is_zero = true;
};

// What the label image holds: fully opaque pixels, fully transparent ones, and the rest.
Ink Read(SimpleText const& label, unsigned char r, unsigned char g, unsigned char b) {
  Ink ink;
  // Walks four bytes per pixel with alpha last. The label must own pixels: the given-texture form
  // reports a size of 64 by 32 but a null pixel pointer, which this loop would read through.
  image_info const& image = label.GetImage();
  unsigned char const* p = image.get_pixels();
  for (int i = 0; i < image.get_width() * image.get_height(); ++i, p += 4) {
    if (p[3] == 255) {
      ++ink.opaque;
      ink.opaque_in_colour = ink.opaque_in_colour && p[0] == r && p[1] == g && p[2] == b;
    } else if (p[3] == 0) {
      ++ink.clear;
      ink.clear_is_zero = ink.clear_is_zero && p[0] == 0 && p[1] == 0 && p[2] == 0;
    } else {
      ++ink.other;
    }
  }
  return ink;
}

TEST(LabelTest, RenderedOnceInBlackThenInItsColourOnTheNextRendering) {
  Text label = Label("Hello, wide label");
  image_info const& image = label.GetImage();
  EXPECT_TRUE(PowerOfTwo(image.get_width())) << image.get_width();
  EXPECT_TRUE(PowerOfTwo(image.get_height())) << image.get_height();
  EXPECT_GE(image.get_width(), label.GetPixelWidth());
  // Together with the check before it, this pins the width to the smallest power of two that holds
  // the text: 200 pixels would need 256, and 512 would fail because it is not below 400.
  EXPECT_LT(image.get_width(), 2 * label.GetPixelWidth());
  EXPECT_GE(image.get_height(), label.GetPixelHeight());
  EXPECT_GT(label.GetPixelHeight(), 10);
  EXPECT_GT(label.GetFontDescent(), 0u);
  EXPECT_EQ(image.get_colourspace_type(), IMAGEINFO_RGBA);
  Ink black = Read(label, 0, 0, 0);
  EXPECT_GT(black.opaque, 50);
  EXPECT_TRUE(black.opaque_in_colour);
  EXPECT_GT(black.clear, black.opaque);
  EXPECT_TRUE(black.clear_is_zero);

  label.SetColour(1.0f, 0.5f, 0.0f, 0.2f);
  EXPECT_TRUE(Read(label, 0, 0, 0).opaque_in_colour);  // no rendering yet
  EXPECT_EQ(label.GetColour()[1], 0.5);
  // The same font again, only to force a new rendering; this is the step that brings the stored
  // colour into the pixels.
  label.SetFontName("DejaVu Sans", 24, "normal", "r");
  // The green of 0.5 becomes 127, since 127.5 is cut off rather than rounded up. The colour's
  // fourth component, 0.2, does not thin the glyphs: as many pixels are fully opaque as in black.
  Ink orange = Read(label, 255, 127, 0);
  EXPECT_EQ(orange.opaque, black.opaque);
  EXPECT_TRUE(orange.opaque_in_colour);
  EXPECT_TRUE(orange.clear_is_zero);
}

TEST(LabelTest, TheTextSitsOnTheBottomRowsFirstGlyphAtColumnZero) {
  Text label = Label("H");
  image_info const& image = label.GetImage();
  int const w = image.get_width(), h = image.get_height();
  // Both start one past the last valid index, so an image without any ink fails the checks below
  // instead of passing by accident.
  int lowest = h, leftmost = w;
  unsigned char const* p = image.get_pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (p[(y * w + x) * 4 + 3] > 0) {
        lowest = std::min(lowest, y);
        leftmost = std::min(leftmost, x);
      }
  // Bottom row first: the base of the H stands `descent` rows above row 0.
  EXPECT_NEAR(lowest, static_cast<int>(label.GetFontDescent()), 1);
  EXPECT_LE(leftmost, 1);
}

TEST(LabelTest, FontChoicesReachTheRendering) {
  Text plain = Label("Sample"), bold = Label("Sample", "DejaVu Sans", "bold");
  // The weight is matched with its case: "Bold" is not "bold" and gives the same ink as the normal
  // weight. Slants "i" and "o" both give the slanted face.
  Text capital = Label("Sample", "DejaVu Sans", "Bold");
  Text italic = Label("Sample", "DejaVu Sans", "normal", "i");
  Text oblique = Label("Sample", "DejaVu Sans", "normal", "o");
  int const ink = Read(plain, 0, 0, 0).opaque;
  EXPECT_GT(Read(bold, 0, 0, 0).opaque, ink);
  EXPECT_EQ(Read(capital, 0, 0, 0).opaque, ink);
  EXPECT_NE(Read(italic, 0, 0, 0).opaque, ink);
  EXPECT_EQ(Read(oblique, 0, 0, 0).opaque, Read(italic, 0, 0, 0).opaque);
  // UTF-8 text renders as its characters.
  Text accented = Label("\xc3\x85ngstr\xc3\xb6m");
  EXPECT_GT(Read(accented, 0, 0, 0).opaque, 0);
}

TEST(LabelTest, IdentifiersAreConsecutiveAndTheGivenTextureFormRendersNothing) {
  Text first = Label("a");
  BillBoardText second(Cartesian(0.5, 0.5, 0, 1), "b", Cartesian(), 1.0, "DejaVu Sans", 12,
                       "normal", "r");
  Text given(Cartesian(), 11, 12, 64, 32, Cartesian(), "given", 18, 0.3);
  Text none;
  EXPECT_EQ(second.GetID(), first.GetID() + 1);
  EXPECT_EQ(given.GetID(), first.GetID() + 2);
  // The default-constructed label made in between takes no number, so this one follows directly on
  // the given-texture label, at first + 3.
  EXPECT_EQ(Label("c").GetID(), first.GetID() + 3);
  EXPECT_FALSE(first.IsBillBoard());
  EXPECT_TRUE(second.IsBillBoard());

  EXPECT_TRUE(given.HasGivenTextures());
  EXPECT_EQ(given.GetDarkTexture(), 11u);
  EXPECT_EQ(given.GetLightTexture(), 12u);
  EXPECT_EQ(given.GetImage().get_width(), 64);
  EXPECT_EQ(given.GetImage().get_height(), 32);
  EXPECT_EQ(given.GetImage().get_pixels(), nullptr);
  // The 0.3 passed as the constructor's last argument is not what GetAlpha returns; this form
  // reports 1, and white as its colour.
  EXPECT_EQ(given.GetAlpha(), 1.0);
  EXPECT_EQ(given.GetColour()[0], 1.0);
  EXPECT_EQ(given.GetFontWeight(), "normal");
  EXPECT_EQ(given.GetFontFamily(), "");
  EXPECT_EQ(given.GetFontSize(), 18u);
  EXPECT_EQ(first.GetColour()[0], 0.0);
  EXPECT_FALSE(first.IsCentred());
  EXPECT_EQ(none.GetImage().get_width(), 0);
  EXPECT_TRUE(none.GetText().empty());
  EXPECT_EQ(first.StripTags(), "a");
  Text markup = Label("<b>x</b>");
  EXPECT_EQ(markup.StripTags(), "<b>x</b>");
  EXPECT_TRUE(first.GetSimplePrimitives(Volume(), matrix(4, kdelta), Cartesian()).empty());
  EXPECT_TRUE(first.isLine());
}

TEST_F(LabelGL, EachUploadReplacesTheLabelsPreviousTextures) {
  Text label = Label("upload");
  EXPECT_EQ(label.GetDarkTexture(), 0u);
  label.initialize();
  GLuint const dark = label.GetDarkTexture(), light = label.GetLightTexture();
  // A name counts as a texture for GL only once it has been bound, so this shows more than a
  // non-zero number would.
  ASSERT_TRUE(glIsTexture(dark));
  ASSERT_TRUE(glIsTexture(light));
  EXPECT_NE(dark, light);
  GLint width = 0;
  glBindTexture(GL_TEXTURE_2D, dark);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, label.GetImage().get_width());

  // A copy uses the same textures but never deletes them.
  Text copy = label;
  copy.initialize();
  EXPECT_TRUE(glIsTexture(dark));
  EXPECT_NE(copy.GetDarkTexture(), dark);

  label.SetFontName("DejaVu Sans", 30, "bold", "r");
  // A new rendering makes the label report no textures at once, but the old ones are only checked
  // as gone after the next initialize.
  EXPECT_EQ(label.GetDarkTexture(), 0u);
  label.initialize();
  // GL may hand out a deleted name again, so these two checks hold only while the new textures get
  // names other than the old ones.
  EXPECT_FALSE(glIsTexture(dark));
  EXPECT_FALSE(glIsTexture(light));
  EXPECT_TRUE(glIsTexture(label.GetDarkTexture()));
  EXPECT_TRUE(glIsTexture(label.GetLightTexture()));
}


std::string PostScriptLine(Primitive& label) { return glyphtest::PostScriptText(label); }

TEST(LabelTest, PostScriptLineOfAnchoredAndWindowFixedLabels) {
  // Anchored labels go through the frame: x is 297 + 1 * 421 / 10 = 339.1 and y is 421 + 2 * 421 /
  // 10 = 505.2.
  Text anchored(Cartesian(1, 2, 3, 1), "a(b", Cartesian(), 1.0, "times new roman", 14, "bold",
                "i");
  anchored.SetColour(1.0f, 0.0f, 0.0f, 1.0f);  // PostScript text is always black
  // The neutral frame: page centre (297, 421), half extents 10, scale 421.
  EXPECT_EQ(PostScriptLine(anchored),
            "/TimesNewRomanBoldItalic ff 14 scf sf 339.1 505.2 m gs 1 1 sc (a\\(b) 0 0 0 srgb sh "
            "gr %TEXT \n");

  // The anchor is a fraction of the page, not a model point: 0.25 of the width 2 * 297 is 148.5,
  // and 0.5 of the height 2 * 421 is 421.
  BillBoardText fixed(Cartesian(0.25, 0.5, 0, 1), "x", Cartesian(), 1.0, "courier", 10, "normal",
                      "r");
  EXPECT_EQ(PostScriptLine(fixed),
            "/Courier ff 10 scf sf 148.5 421 m gs 1 1 sc (x) 0 0 0 srgb sh gr %TEXT \n");
  {
    qeltest::ScopedCLocale comma;  // the numbers never follow the process locale
    EXPECT_EQ(PostScriptLine(fixed),
              "/Courier ff 10 scf sf 148.5 421 m gs 1 1 sc (x) 0 0 0 srgb sh gr %TEXT \n");
  }

  // Texts and families that would break the record or the name token.
  struct Case {
    char const* text;
    char const* family;
    char const* line;
  };
  // In the string, control characters turn into three octal digits, so newline (10) is \012 and
  // the record stays on one line. In the name, delimiters are dropped instead, because a name
  // token has no escapes.
  Case const cases[] = {
      {"back\\slash) and (", "sans",
       "/Sans ff 10 scf sf 148.5 421 m gs 1 1 sc (back\\\\slash\\) and \\() 0 0 0 srgb sh gr "
       "%TEXT \n"},
      {"two\nlines\r\t", "sans",
       "/Sans ff 10 scf sf 148.5 421 m gs 1 1 sc (two\\012lines\\015\\011) 0 0 0 srgb sh gr "
       "%TEXT \n"},
      {"x", "my (font)/x [1]%", "/Myfontx1 ff 10 scf sf 148.5 421 m gs 1 1 sc (x) 0 0 0 srgb sh gr %TEXT \n"},
      {"x", "a  b", "/Ab ff 10 scf sf 148.5 421 m gs 1 1 sc (x) 0 0 0 srgb sh gr %TEXT \n"},
  };
  for (Case const& c : cases) {
    BillBoardText label(Cartesian(0.25, 0.5, 0, 1), c.text, Cartesian(), 1.0, c.family, 10, "", "");
    EXPECT_EQ(PostScriptLine(label), c.line) << c.text;
  }
  EXPECT_EQ(glyphtest::PovrayText(anchored) + glyphtest::PovrayText(fixed), "");
}

TEST(LabelTest, PostScriptEscapingOfStringsAndNames) {
  EXPECT_EQ(PostScriptString("plain text 1.5"), "plain text 1.5");
  EXPECT_EQ(PostScriptString("(a)\\b"), "\\(a\\)\\\\b");
  // The octal digits are the byte values: 0x1f is 31, or 037, and 0x7f is 127, or 177. The
  // explicit lengths matter for the zero byte below, which would otherwise end the string and
  // leave it empty.
  EXPECT_EQ(PostScriptString(std::string("\x01\x1f\x7f", 3)), "\\001\\037\\177");
  EXPECT_EQ(PostScriptString(std::string("\0", 1)), "\\000");
  EXPECT_EQ(PostScriptString("\xc3\xa9"), "\xc3\xa9");  // UTF-8 bytes stay as they are
  EXPECT_EQ(PostScriptName("TimesNewRomanBold"), "TimesNewRomanBold");
  EXPECT_EQ(PostScriptName("a b\tc\n(d)<e>[f]{g}/h%i"), "abcdefghi");
  EXPECT_EQ(PostScriptName(""), "");
}

TEST(LabelTest, PostScriptFontNames) {
  struct Case {
    char const *family, *weight, *slant, *name;
  };
  // A single blank is dropped and the next letter raised. Of two blanks one stays and the b after
  // it remains lower case; PostScriptName then drops that blank, which is how a label's "a  b"
  // becomes /Ab. Weight and slant are matched with their case, so "Bold" and "I" add nothing.
  Case const cases[] = {
      {"times new roman", "bold", "i", "TimesNewRomanBoldItalic"},
      {"times new roman", "Bold", "r", "TimesNewRoman"},
      {"helvetica", "normal", "o", "HelveticaOblique"},
      {"a  b", "", "", "A b"},
      {"", "bold", "i", "BoldItalic"},
      {"Courier", "bold", "I", "CourierBold"},
  };
  for (Case const& c : cases) EXPECT_EQ(X112PSFontName(c.family, c.weight, c.slant), c.name);
}

TEST(LabelTest, SmallFreeFunctions) {
  struct Case {
    char const* text;
    int value;
  };
  // Reading stops at the first character that is no hex digit: "10g" gives 1 * 16 + 0 = 16, and
  // "zz" gives 0, just as empty text does.
  for (Case c : {Case{"ff", 255}, Case{"0x1A", 26}, Case{"10g", 16}, Case{" 7", 7}, Case{"zz", 0},
                 Case{"", 0}})
    EXPECT_EQ(hex2dec(c.text), c.value) << c.text;
  EXPECT_EQ(PSBlank(' '), ' ');
  EXPECT_EQ(PSBackspace('q'), 'q');
}

TEST_F(LabelGL, DefaultColourFollowsTheClearColourAtItsThreshold) {
  Text label = Label("c");
  struct Case {
    float clear;
    double colour;
  };
  for (Case c : {Case{1.0f, 0.0}, Case{0.5f, 1.0}, Case{0.51f, 0.0}, Case{0.0f, 1.0}}) {
    glClearColor(c.clear, c.clear, c.clear, 1.0f);
    label.SetDefaultColour();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(label.GetColour()[i], c.colour) << c.clear;
  }
  // Grey 0.5 weighs in just below 0.5 in doubles; this colour weighs exactly 0.5, which is not
  // above the threshold and so gives white.
  glClearColor(0.265625f, 0.640625f, 0.390625f, 1.0f);
  // With the weights 0.299, 0.587 and 0.114 the sum is 0.079421875 + 0.376046875 + 0.04453125 =
  // 0.5. The components are 17/64, 41/64 and 25/64, which floats hold exactly.
  label.SetDefaultColour();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(label.GetColour()[i], 1.0);
  // The clear colour belongs to the context and not to the label, so it is set back to black after
  // the cases.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// GL clears this flag when glRasterPos is given a point that is clipped, and then ignores bitmap
// and pixel drawing until a valid position is set.
GLboolean RasterValid() {
  GLboolean valid = GL_FALSE;
  glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  return valid;
}

// GL reports this in window coordinates, so the tests compare pixels, not model units.
std::array<float, 4> RasterPosition() {
  std::array<float, 4> p{};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, p.data());
  return p;
}

TEST_F(LabelGL, RasterPositionOutsideTheViewport) {
  glyphtest::SetOrtho(64, -1, 1, -1, 1, -1, 1);
  Text label = Label("r");
  // On 64 pixels spanning -1 to 1, x = 0.5 lands at (0.5 + 1) / 2 * 64 = 48.
  label.SetRasterPosition(0.5, 0.5, 0);  // inside
  ASSERT_TRUE(RasterValid());
  EXPECT_NEAR(RasterPosition()[0], 48, 1e-3);
  // A plain glRasterPos here would be clipped and leave the position invalid. The label must keep
  // it valid at (128, -32), so that a text starting outside the window can still show the part
  // that reaches in.
  label.SetRasterPosition(3, -2, 0);  // left of nothing, right of the window
  ASSERT_TRUE(RasterValid());
  EXPECT_NEAR(RasterPosition()[0], 32 + 3 * 32, 1e-3);
  EXPECT_NEAR(RasterPosition()[1], 32 - 2 * 32, 1e-3);
  label.SetRasterPosition(0, 0, 5);  // beyond the depth range
  EXPECT_FALSE(RasterValid());

  // Window-fixed: the anchor's window fractions in front of the captured view.
  SimpleBillBoard::SetMatrices();
  BillBoardText fixed(Cartesian(0.75, 0.25, 0, 1), "w", Cartesian(), 1.0, "DejaVu Sans", 12,
                      "normal", "r");
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  // The anchor's fractions of the 64-pixel window give 0.75 * 64 = 48 and 0.25 * 64 = 16.
  fixed.draw(nullptr, 0);
  ASSERT_TRUE(RasterValid());
  EXPECT_NEAR(RasterPosition()[0], 48, 1e-3);
  EXPECT_NEAR(RasterPosition()[1], 16, 1e-3);
}

// A grey-level font of two characters, 'A' and 'B', drawn by hand.
QelFontInfo HandFont(int kind) {
  QelFontInfo font;
  // Static because the font keeps bare pointers to these arrays and is returned by value. All
  // fonts made here therefore share the same pixels; glyph_b stays all zero.
  static unsigned char glyph_a[10 * 70];
  static unsigned char glyph_b[4 * 3];
  for (unsigned char& c : glyph_a) c = 255;
  font.family = "hand";
  font.weight = "medium";
  font.slant = "r";
  font.size = 12;
  font.first = 'A';
  font.last = 'B';
  font.bitmap_kind = kind;
  // The per-glyph lists run in parallel from `first`: entry 0 is 'A' and entry 1 is 'B', so they
  // must keep the same length.
  font.bitmaps = {glyph_a, glyph_b};
  font.widths = {10, 4};
  font.heights = {70, 3};
  font.lbearings = {1.5f, 0.0f};
  font.descents = {2.0f, 0.0f};
  font.advance_x = {12.5f, 6.0f};
  font.advance_y = {0.0f, 0.0f};
  return font;
}

TEST_F(LabelGL, BitmapFontOperationsMoveTheRasterByTheAdvances) {
  glyphtest::SetOrtho(64, 0, 64, 0, 64, -1, 1);
  Text label = Label("b");
  for (int kind : {0, 1}) {
    QelFontInfo font = HandFont(kind);
    ASSERT_TRUE(font.isValid());
    glRasterPos2d(10, 20);
    // One model unit is one pixel here, so the advances add up directly: 10 + 12.5 = 22.5, then 6
    // more for the blank B is 28.5, and backing up over A gives 16.
    label.BitMapFont('A', 0, font, true, true);
    EXPECT_NEAR(RasterPosition()[0], 22.5, 1e-3) << kind;
    EXPECT_NEAR(RasterPosition()[1], 20, 1e-3) << kind;
    label.BlankBitMapFont('B', 0, font);
    EXPECT_NEAR(RasterPosition()[0], 28.5, 1e-3) << kind;
    label.BackspaceBitMapFont('A', 0, font);
    EXPECT_NEAR(RasterPosition()[0], 16, 1e-3) << kind;
    // Grey glyphs leave blending on and kind 0 does not, so kind 0 runs first, before blending has
    // been switched on.
    EXPECT_EQ(glyphtest::Enabled(GL_BLEND), kind != 0);
  }
  // Grey glyphs go down by their descent, the bars below the raster position.
  QelFontInfo font = HandFont(1);
  auto items = Capture([&] {
    glRasterPos3d(0, 0, 0);
    // With the last flag false only the underline joins the glyph, hence two pixel records and not
    // three.
    label.BitMapFont('A', 0, font, true, false);
  });
  std::vector<double> pixel_rows;
  for (FbItem const& item : OfToken(items, GL_DRAW_PIXEL_TOKEN)) pixel_rows.push_back(item.v[0].y);
  ASSERT_EQ(pixel_rows.size(), 2u);  // the underline, then the glyph
  double const pixel = 16.0 / 512;   // model units of one window pixel in the capture
  EXPECT_NEAR(pixel_rows[0], -font.UnderLinePosition() * pixel, 1e-4);
  EXPECT_NEAR(pixel_rows[1], -2.0 * pixel, 1e-4);

  // A default-constructed font is not usable: drawing with it must leave the raster position
  // alone, and its strings measure 0.
  QelFontInfo invalid;
  glRasterPos2d(1, 2);
  float const before = RasterPosition()[0];
  label.BlankBitMapFont('A', 0, invalid);
  label.BitMapFont('A', 0, invalid, true, true);
  EXPECT_EQ(RasterPosition()[0], before);
  EXPECT_EQ(CalculateStringSize(invalid, "AB"), 0);
  // The first glyph's left bearing of 1.5 counts as -2, its advance of 12.5 as 13, and B adds 6,
  // for a total of 17.
  EXPECT_EQ(CalculateStringSize(font, "AB"), -2 + 13 + 6);
  EXPECT_EQ(CalculateStringSize(font, ""), 0);
}

TEST_F(LabelGL, GlyphTexturesHaveTheRoundedSides) {
  QelFontInfo font = HandFont(1);
  auto out = qeltest::Capture([&] { BuildTextTextures(font); });
  EXPECT_EQ(out.out, "Building Textures for hand\n");
  ASSERT_EQ(font.texture_ids.size(), 2u);
  struct Case {
    int width, height;
  };
  // Each side goes up to a power of two and is at least 64: 10 by 70 becomes 64 by 128, and 4 by 3
  // becomes 64 by 64.
  Case const sides[] = {{64, 128}, {64, 64}};
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, font.texture_ids[i]);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, sides[i].width) << i;
    EXPECT_EQ(h, sides[i].height) << i;
  }
  // A missing bitmap is reported but does not shorten the list. Building again on the same font
  // also replaces the earlier names instead of adding to them, so there are still two.
  font.bitmaps[1] = nullptr;
  out = qeltest::Capture([&] { BuildTextTextures(font); });
  EXPECT_NE(out.out.find("Bitmap error!\n"), std::string::npos);
  EXPECT_EQ(font.texture_ids.size(), 2u);
  glDisable(GL_TEXTURE_2D);
}

}  // namespace
