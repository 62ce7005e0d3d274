/*
 * Checks the common base of the primitives and the free drawing helpers beside it. A
 * RecordingPrimitive gives the tests an object on which to read defaults, set the origin and
 * colour, and write the POV-Ray pigment. The tests on PrimitiveGL need a GL context: they draw
 * inside Capture and compare the positions, colours and texture coordinates that come back, then
 * look at the GL state left behind. The texture switch, the render qualities and the GL state are
 * shared by the whole process and not held in an object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "primitives/cprimitive.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::CurrentColour;
using glyphtest::RecordingPrimitive;

class PrimitiveGL : public glyphtest::GLTest {};

TEST(PrimitiveTest, FreshPrimitiveHasTheDefaults) {
  glyphtest::CallLog log;
  RecordingPrimitive p("p", &log);
  double const* c = p.GetColour();
  EXPECT_EQ((std::vector<double>{c[0], c[1], c[2]}), (std::vector<double>{1.0, 1.0, 1.0}));
  EXPECT_EQ(p.GetAlpha(), 1.0);
  EXPECT_EQ(p.GetSize(), 1.0);
  Cartesian o = p.get_origin();
  // The fourth component of the default origin is 1, not 0.
  EXPECT_EQ((std::vector<double>{o.x, o.y, o.z, o.a}), (std::vector<double>{0, 0, 0, 1}));
  EXPECT_EQ(p.get_transparent(), 0);
  EXPECT_EQ(p.GetColourOverride(), 0);
  EXPECT_TRUE(p.GetVertices().empty());
  EXPECT_TRUE(p.GetColours().empty());
  EXPECT_TRUE(p.GetNormals().empty());
  EXPECT_FALSE(p.isLine());
  EXPECT_FALSE(p.isDots());
  EXPECT_EQ(p.GetNumberOfSimplePrimitives(), 1);
  // The qualities are static members, so these two lines hold as long as no earlier test in the
  // process leaves them changed.
  EXPECT_EQ(RenderQuality::render_quality, 0);
  EXPECT_EQ(RenderQuality::ribbon_quality, 0);
}

// The switch is a global: the test relies on finding it off and leaves it off for those that
// follow.
TEST(PrimitiveTest, TextureSwitchFollowsTheCalls) {
  EXPECT_FALSE(force_load_textures);
  ForceLoadTextures();
  EXPECT_TRUE(force_load_textures);
  UnForceLoadTextures();
  EXPECT_FALSE(force_load_textures);
}

TEST(PrimitiveTest, SetOriginMovesTheFirstVertexTooAndSetOriginAloneDoesNot) {
  glyphtest::CallLog log;
  RecordingPrimitive p("p", &log);
  p.SetVertices({Cartesian(1, 1, 1, 1), Cartesian(2, 2, 2, 1)});
  // Two setters differ in more than spelling. SetOrigin changes the origin alone, while set_origin
  // also overwrites the first vertex and leaves the later ones as they are.
  p.SetOrigin(Cartesian(5, 6, 7, 1));
  EXPECT_TRUE(glyphtest::Near(p.get_origin(), Cartesian(5, 6, 7, 1)));
  EXPECT_TRUE(glyphtest::Near(p.GetVertices()[0], Cartesian(1, 1, 1, 1)));

  // Three plain numbers have no fourth component, so it becomes 1; the Cartesian form further down
  // carries its own 0.5 into both the origin and the first vertex.
  double xyz[3] = {-1.0, -2.0, -3.0};
  p.set_origin(xyz);
  EXPECT_TRUE(glyphtest::Near(p.get_origin(), Cartesian(-1, -2, -3, 1)));
  EXPECT_EQ(p.get_origin().a, 1.0);
  ASSERT_EQ(p.GetVertices().size(), 2u);
  EXPECT_TRUE(glyphtest::Near(p.GetVertices()[0], Cartesian(-1, -2, -3, 1)));
  EXPECT_TRUE(glyphtest::Near(p.GetVertices()[1], Cartesian(2, 2, 2, 1)));

  p.set_origin(Cartesian(3, 3, 3, 0.5));
  EXPECT_EQ(p.get_origin().a, 0.5);
  EXPECT_EQ(p.GetVertices()[0].a, 0.5);
}

TEST(PrimitiveTest, PovrayPigmentInItsTwoForms) {
  glyphtest::CallLog log;
  RecordingPrimitive p("p", &log);
  double orange[3] = {1.0, 0.5, 0.0};
  p.SetColour(orange);
  p.SetAlpha(0.25);
  // Captures p by reference, so each call writes the state p has at that moment.
  auto pigment = [&p] {
    return glyphtest::StreamText([&p](std::ofstream& out) { p.OutputPovrayPigment(out); });
  };
  EXPECT_EQ(pigment(), "    pigment { color rgb <1, 0.5, 0> }\n");
  // The flag chooses the form, not the alpha: 0.25 was already set for the rgb line above. The
  // fourth number is 1 - alpha, here 0.75, and it is written even when it is 0.
  p.set_transparent(1);
  EXPECT_EQ(pigment(), "    pigment { color rgbt <1, 0.5, 0, 0.75> }\n");
  p.SetAlpha(1.0);
  EXPECT_EQ(pigment(), "    pigment { color rgbt <1, 0.5, 0, 0> }\n");

  // The numbers must keep their decimal point while this object has the locale changed. A third
  // comes out with the six significant digits of a stream's default precision.
  qeltest::ScopedCLocale comma;
  double third[3] = {1.0 / 3.0, 0.5, 0.25};
  p.SetColour(third);
  p.set_transparent(0);
  EXPECT_EQ(pigment(), "    pigment { color rgb <0.333333, 0.5, 0.25> }\n");
}

// The line and polygon colour rules, on a primitive of alpha 0.3 and colour (0.2, 0.4, 0.6).
TEST_F(PrimitiveGL, ColourVariantsWithAndWithoutOverride) {
  glyphtest::CallLog log;
  RecordingPrimitive p("p", &log);
  double own[3] = {0.2, 0.4, 0.6};
  p.SetColour(own);
  p.SetAlpha(0.3);
  // The fourth value, 0.1, turns up in none of the expected colours: both override setters take
  // the primitive's own alpha of 0.3. A line in its own colour ignores even that and is opaque.
  float override_colour[4] = {0.9f, 0.8f, 0.7f, 0.1f};

  struct Case {
    char const* name;
    // Lambdas without captures convert to this plain function pointer, which is why the primitive
    // and the colour are passed in.
    void (*set)(RecordingPrimitive&, float const*);
    std::array<float, 4> expected;
  } cases[] = {
      {"line own", [](RecordingPrimitive& q, float const*) { q.set_draw_colour_line(); },
       {0.2f, 0.4f, 0.6f, 1.0f}},
      {"line override",
       [](RecordingPrimitive& q, float const* c) { q.set_draw_colour_line_override(c); },
       {0.9f, 0.8f, 0.7f, 0.3f}},
      {"poly own", [](RecordingPrimitive& q, float const*) { q.set_draw_colour_poly(); },
       {0.2f, 0.4f, 0.6f, 0.3f}},
      {"poly override",
       [](RecordingPrimitive& q, float const* c) { q.set_draw_colour_poly_override(c); },
       {0.9f, 0.8f, 0.7f, 0.3f}},
  };
  for (Case const& c : cases) {
    // Clears the colour left by the previous case, so that a setter that does nothing cannot pass.
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
    c.set(p, override_colour);
    std::array<float, 4> got = CurrentColour();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-6) << c.name << " " << i;
  }
}

TEST_F(PrimitiveGL, TexturedStripRunsSAlongAndTAcross) {
  // Six vertices alternating between y = 0 and y = 1, x = 0, 0, 1, 1, 2, 2.
  double v[18] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0};
  auto items = Capture([&v] { draw_quadstrip_textured(v, 6, 0); });
  // Keyed by rounded position, because a vertex shared by neighbouring polygons is reported more
  // than once. The three pairs get s = 0, 0.5 and 1 along the strip, and t is 0 for the first and
  // 1 for the second vertex of a pair.
  std::map<std::pair<int, int>, std::pair<float, float>> st;
  for (auto const& item : glyphtest::OfToken(items, GL_POLYGON_TOKEN))
    for (auto const& fv : item.v)
      st[{static_cast<int>(std::lround(fv.x)), static_cast<int>(std::lround(fv.y))}] = {
          fv.str[0], fv.str[1]};
  std::map<std::pair<int, int>, std::pair<float, float>> expected = {
      {{0, 0}, {0.0f, 0.0f}}, {{0, 1}, {0.0f, 1.0f}}, {{1, 0}, {0.5f, 0.0f}},
      {{1, 1}, {0.5f, 1.0f}}, {{2, 0}, {1.0f, 0.0f}}, {{2, 1}, {1.0f, 1.0f}}};
  EXPECT_EQ(st, expected);
  EXPECT_FALSE(glyphtest::Enabled(GL_TEXTURE_2D));
}

TEST_F(PrimitiveGL, TexturedStripOfFewerThanFourVerticesDrawsNothing) {
  double v[9] = {0, 0, 0, 0, 1, 0, 1, 0, 0};
  // Four vertices make the first full quad. Two are a single pair, over which s would have no
  // length to be spread.
  for (int n : {0, 2, 3}) {
    auto items = Capture([&v, n] { draw_quadstrip_textured(v, n, 0); });
    EXPECT_TRUE(items.empty()) << n;
  }
}

TEST_F(PrimitiveGL, OutlineJoinsTheEvenVerticesInBlack) {
  // The odd vertices lie far off at (9, 9), so an outline that touched them would show. Vertices
  // 0, 2 and 4 give two joined segments.
  double v[15] = {0, 0, 0, 9, 9, 0, 1, 0, 0, 9, 9, 0, 2, 1, 0};
  // Starts from white, so the black found below must have been set by the function.
  glColor3f(1.0f, 1.0f, 1.0f);
  auto items = Capture([&v] { draw_quadstrip_outline(v, 5); });
  auto segments = glyphtest::Segments(items);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_TRUE(glyphtest::Near(segments[0][0], Cartesian(0, 0, 0, 1), 1e-3));
  EXPECT_TRUE(glyphtest::Near(segments[0][1], Cartesian(1, 0, 0, 1), 1e-3));
  EXPECT_TRUE(glyphtest::Near(segments[1][1], Cartesian(2, 1, 0, 1), 1e-3));
  for (auto const& item : items)
    for (auto const& fv : item.v) EXPECT_EQ(fv.rgba, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_FLOAT_EQ(glyphtest::CurrentLineWidth(), 1.5f);
  // This query fills two values, for front and back faces, so it needs an array of two. GL_FILL
  // shows that outline mode does not leak into later drawing.
  GLint modes[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
}

TEST_F(PrimitiveGL, LineAndColourHelpers) {
  // These values are exact in binary, so the colour can be compared for equality after the
  // conversion to float.
  set_line_colour(0.25, 0.5, 0.75, 0.125);
  EXPECT_EQ(CurrentColour(), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 0.125f}));
  auto items = Capture([] { draw_line(-1, -2, -3, 4, 5, 6, 3.0); });
  auto segments = glyphtest::Segments(items);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_TRUE(glyphtest::Near(segments[0][0], Cartesian(-1, -2, -3, 1), 1e-3));
  EXPECT_TRUE(glyphtest::Near(segments[0][1], Cartesian(4, 5, 6, 1), 1e-3));
  EXPECT_FLOAT_EQ(glyphtest::CurrentLineWidth(), 3.0f);
}

TEST_F(PrimitiveGL, BillboardRectangleIsScaledByTheProjection) {
  // With a projection y scale of 1/8 a fraction f lands at (2f - 1) * 8.
  std::vector<glyphtest::FbItem> items = Capture([] {
    glMatrixMode(GL_MODELVIEW);
    draw_billboard(0.25, 0.5, 0.75, 0.875);
  });
  auto polygons = glyphtest::OfToken(items, GL_POLYGON_TOKEN);
  // Without a polygon the bounds below would keep their starting values of 1e9 and say nothing
  // useful.
  ASSERT_FALSE(polygons.empty());
  // The bounds are taken over all polygons, so it does not matter whether the rectangle comes back
  // whole or in parts.
  double lo_x = 1e9, hi_x = -1e9, lo_y = 1e9, hi_y = -1e9;
  for (auto const& item : polygons)
    for (auto const& fv : item.v) {
      lo_x = std::min(lo_x, fv.x);
      hi_x = std::max(hi_x, fv.x);
      lo_y = std::min(lo_y, fv.y);
      hi_y = std::max(hi_y, fv.y);
    }
  // The projection maps [-8, 8]; the rectangle spans (2f - 1) / (1/8) in model units.
  EXPECT_NEAR(lo_x, -4.0, 1e-3);
  // By the formula 0.25 and 0.75 give -4 and 4 in x, and 0.5 and 0.875 give 0 and 6 in y.
  EXPECT_NEAR(hi_x, 4.0, 1e-3);
  EXPECT_NEAR(lo_y, 0.0, 1e-3);
  EXPECT_NEAR(hi_y, 6.0, 1e-3);
  EXPECT_FALSE(glyphtest::Enabled(GL_TEXTURE_2D));
}

}  // namespace
