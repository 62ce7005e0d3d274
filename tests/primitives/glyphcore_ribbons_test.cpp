/*
 * Checks ribbon, worm and arrow-head primitives at three levels: the width and thickness frames
 * that GetAB returns, the decoding of packed style codes, and the geometry that draw sends to
 * OpenGL. The drawing tests read vertices back through feedback capture. CheckDraw captures a
 * primitive's draw, rebuilds the expected points and colours by hand, passes them with the frames
 * straight to the expected drawer and requires equal feedback. Those frames come from GetAB
 * itself, so the comparison relies on the frame tests, which pin the numbers down.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/geomutil.h"
#include "imaging/glstage/ribbons.h"
#include "primitives/ribbons.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_ribbon_fixture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::FbItem;
using ribbontest::Make;
using ribbontest::Open;
using ribbontest::P;
using ribbontest::Quality;
using ribbontest::Shape;

std::vector<double> Lengths(std::vector<Cartesian> const& v) {
  std::vector<double> out;
  for (Cartesian const& c : v) out.push_back(c.length());
  return out;
}

void ExpectLengths(std::vector<Cartesian> const& v, std::vector<double> const& want,
                   std::string const& what) {
  ASSERT_EQ(v.size(), want.size()) << what;
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i].length(), want[i], 1e-9) << what << " " << i;
}

std::vector<double> Repeat(double value, int count) { return std::vector<double>(count, value); }

std::vector<double> Join(std::vector<std::vector<double> > const& parts) {
  std::vector<double> out;
  for (auto const& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Widths 0.2 to 1.0 in steps of 0.2 over four taper points, thickness 0.3.
struct TaperCase {
  char const* name;
  int n, taper;
  std::vector<double> widths;
};

// The start ramp has taper values rising from the minimum, while the end ramp has taper + 1
// because it begins at the full width. With six points and taper 4 the end ramp fills indices 1 to
// 5, so index 1 reads 1.0 instead of the start's 0.4. With three points the five end values do not
// fit, and only the start ramp 0.2, 0.4, 0.6 appears.
TEST(RibbonFramesTest, WidthsTaperAtBothEndsAndNeverFallBelowTheMinimum) {
  std::vector<TaperCase> const cases = {
      {"long", 20, 4,
       Join({{0.2, 0.4, 0.6, 0.8}, Repeat(1.0, 11), {1.0, 0.8, 0.6, 0.4, 0.2}})},
      {"short: the end overwrites the start", 6, 4, {0.2, 1.0, 0.8, 0.6, 0.4, 0.2}},
      {"three points: only the start", 3, 4, {0.2, 0.4, 0.6}},
      {"untapered", 5, 0, Repeat(1.0, 5)},
      {"negative taper counts as none", 5, -3, Repeat(1.0, 5)},
      {"two points", 2, 1, {1.0, 0.2}},
  };
  for (TaperCase const& c : cases) {
    Shape s;
    s.n = c.n;
    s.taper = c.taper;
    s.min_width = 0.2;
    s.max_width = 1.0;
    s.thickness = 0.3;
    auto ribbon = Make(s);
    int head = 42;
    auto ab = ribbon.GetAB(head);
    ASSERT_EQ(ab.size(), 2u);
    EXPECT_EQ(head, 42) << c.name;
    ExpectLengths(ab[0], c.widths, c.name);
    ExpectLengths(ab[1], Repeat(0.3, c.n), c.name);
    for (std::size_t i = 0; i < ab[0].size(); ++i) {
      EXPECT_NEAR(ab[0][i].z, ab[0][i].length(), 1e-12) << "the direction is kept";
      EXPECT_NEAR(ab[1][i].y, 0.3, 1e-12);
    }
  }
}

TEST(RibbonFramesTest, MinimumWidthWinsOverAWiderMinimumThanMaximum) {
  Shape s;
  s.n = 6;
  s.taper = 2;
  s.min_width = 0.5;
  s.max_width = 0.3;
  int head = 0;
  for (double w : Lengths(Make(s).GetAB(head)[0])) EXPECT_GE(w, 0.5 - 1e-12);
}

// Ten points give 36 refined frames, 4 * (10 - 1), and the taper of 2 points becomes 8. The step
// is then (1.0 - 0.2) / 8 = 0.1: index 0 has width 0.2, index 7 has 0.9 and index 8 reaches 1.0.
TEST(RibbonFramesTest, RefinementGivesFourFoldFramesAndTaper) {
  Shape s;
  s.taper = 2;
  s.min_width = 0.2;
  s.max_width = 1.0;
  auto ribbon = Make(s);
  Quality q(0, 1);
  int head = 0;
  auto ab = ribbon.GetAB(head);
  ASSERT_EQ(ab[0].size(), 36u);
  ASSERT_EQ(ab[1].size(), 36u);
  double step = 0.8 / 8;
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(ab[0][i].length(), 0.2 + step * i, 1e-9) << i;
  for (int i = 8; i < 27; ++i) EXPECT_NEAR(ab[0][i].length(), 1.0, 1e-9) << i;
  EXPECT_NEAR(ab[0][35].length(), 0.2, 1e-9);
}

// Six guides for ten points: the walk stops at the shorter list and returns six frames. A zero
// guide has no direction to scale, so frame 2 keeps length 0 and a message is printed.
TEST(RibbonFramesTest, ZeroGuideVectorsStayZeroAndShortListsLimitTheWalk) {
  Shape s;
  std::vector<Cartesian> A(6, P(0, 0, 1)), B(6, P(0, 1, 0));
  A[2] = P(0, 0, 0);
  Ribbon short_guides(ribbontest::Points(s), A, B, ribbontest::kColour, Cartesian(), {}, 0.2, 0.6,
                      0.15, 1.0, 8, 2, 0);
  int head = 0;
  std::vector<std::vector<Cartesian> > ab;
  auto out = qeltest::Capture([&] { ab = short_guides.GetAB(head); });
  ASSERT_EQ(ab[0].size(), 6u);
  ASSERT_EQ(ab[1].size(), 6u);
  EXPECT_EQ(ab[0][2].length(), 0.0);
  EXPECT_NE(out.out.find("zero length vector"), std::string::npos);
}

Open<ArrowHeadRibbon> Strand(double head_length) {
  Shape s;
  s.bend = 0.0;
  s.min_width = 0.2;
  s.max_width = 0.6;
  s.head_width = 1.5;
  s.head_length = head_length;
  return Make<ArrowHeadRibbon>(s);
}

// Ten points give eleven frames, because a shoulder frame is inserted at index head = 7. From
// there the width falls by s = 1.3 / 3, about 0.433: 1.5, 1.067, 0.633 and 0.2 at the tip. The
// body itself does not narrow before the head.
TEST(RibbonFramesTest, ArrowHeadStartsAtTheShoulderAndNarrowsToTheTip) {
  // Points 0.5 apart: 7, 8 and 9 lie within 1.2 of the last one.
  auto strand = Strand(1.2);
  int head = 0;
  auto ab = strand.GetAB(head);
  EXPECT_EQ(head, 7);
  double s = (1.5 - 0.2) / 3;
  ExpectLengths(ab[0], Join({{0.2}, Repeat(0.6, 6), {1.5, 1.5 - s, 1.5 - 2 * s, 0.2}}), "head");
  ExpectLengths(ab[1], Repeat(0.15, 11), "head");

  // A negative head length means no head: the index comes back as -1, no frame is inserted, and
  // the far end keeps the full 0.6.
  auto headless = Strand(-1.0);
  ab = headless.GetAB(head);
  EXPECT_EQ(head, -1);
  ExpectLengths(ab[0], Join({{0.2}, Repeat(0.6, 9)}), "no head");

  // Every point but the first within the head: the shoulder follows the first point.
  auto all_head = Strand(100.0);
  ab = all_head.GetAB(head);
  // The index stops at 1 rather than 0, since the shoulder lies between points head - 1 and head
  // and so needs a point before it.
  EXPECT_EQ(head, 1);
  ASSERT_EQ(ab[0].size(), 11u);
  EXPECT_NEAR(ab[0][1].length(), 1.5, 1e-12);
  EXPECT_NEAR(ab[0][10].length(), 0.2, 1e-12);
}

TEST(RibbonFramesTest, ArrowHeadSurvivesRefinement) {
  auto strand = Strand(1.2);
  Quality q(0, 1);
  int head = 0;
  auto ab = strand.GetAB(head);
  ASSERT_EQ(ab[0].size(), 37u);
  ASSERT_GT(head, 0);
  // The refined points do not contain the inserted shoulder, so refined[head] is the first point
  // within 1.2 of the tip and refined[head - 1] the last one outside. In ab the same index is the
  // shoulder itself, hence 37 frames against 36 points.
  auto refined = ribbontest::Refined(strand.vertices);
  EXPECT_LE(LineLength(refined[head], refined.back()), 1.2);
  EXPECT_GT(LineLength(refined[head - 1], refined.back()), 1.2);
  EXPECT_NEAR(ab[0][head - 1].length(), 0.6, 1e-12);
  EXPECT_NEAR(ab[0][head].length(), 1.5, 1e-12);
  EXPECT_NEAR(ab[0].back().length(), 0.2, 1e-12);
}

struct DecodeCase {
  char const* name;
  int code;
  RibbonDecoding ribbon, arrow, povray;
};

constexpr RibbonStyle E = RibbonStyle::kElliptical, F = RibbonStyle::kFlat,
                      R = RibbonStyle::kFlatRounded, X = RibbonStyle::kFancy;

// A negative code is negated and read as fields: accuracy in the low 16 bits, type from bit 16,
// and two-tone from a higher bit, here 20, 26 or 31. Fancy two-tone is thus type 3 with the flag
// set and accuracy 24. Type 9 falls back to flat, and the arrow decoder turns fancy and two-tone
// codes into plain flat.
TEST(RibbonStyleTest, DecodersAsTables) {
  // Codes 8 and 4 are the accuracy itself, but 3 goes through the fields: the low 16 bits of -3
  // are 65533, its type field is 15 and its upper bits are set, hence flat and two-tone. INT_MIN
  // has bit 31 alone, so accuracy and type are 0.
  std::vector<DecodeCase> const cases = {
      {"accuracy 8", 8, {E, 8, false}, {E, 8, false}, {E, 8, false}},
      {"accuracy 4", 4, {E, 4, false}, {E, 4, false}, {E, 4, false}},
      {"elliptical 24", -24, {E, 24, false}, {E, 24, false}, {E, 24, false}},
      {"flat", -(1 << 16 | 24), {F, 24, false}, {F, 24, false}, {F, 24, false}},
      {"rounded", -(2 << 16 | 24), {R, 24, false}, {R, 24, false}, {R, 24, false}},
      {"fancy", -(3 << 16 | 24), {X, 24, false}, {F, 24, false}, {X, 24, false}},
      {"fancy two-tone", -(3 << 16 | 1 << 20 | 24), {X, 24, true}, {F, 24, false}, {X, 24, true}},
      {"rounded two-tone, high bit", -(2 << 16 | 1 << 26 | 6), {R, 6, true}, {F, 6, false},
       {R, 6, true}},
      {"elliptical two-tone", -(1 << 20 | 12), {E, 12, true}, {F, 12, false}, {E, 12, true}},
      {"type 9", -(9 << 16 | 30), {F, 30, false}, {F, 30, false}, {F, 30, false}},
      {"3", 3, {F, 65533, true}, {F, 65533, false}, {F, 65533, true}},
      {"1", 1, {F, 65535, true}, {F, 65535, false}, {F, 65535, true}},
      {"0", 0, {E, 0, false}, {E, 0, false}, {E, 0, false}},
      {"most negative", INT_MIN, {E, 0, true}, {F, 0, false}, {E, 0, true}},
  };
  auto same = [](RibbonDecoding a, RibbonDecoding b) {
    return a.style == b.style && a.accuracy == b.accuracy && a.two_tone == b.two_tone;
  };
  for (DecodeCase const& c : cases) {
    EXPECT_TRUE(same(DecodeRibbonStyle(c.code), c.ribbon)) << c.name;
    EXPECT_TRUE(same(DecodeArrowStyle(c.code), c.arrow)) << c.name;
    RibbonDecoding pov = DecodePovrayStyle(c.code);
    EXPECT_EQ(pov.style, c.povray.style) << c.name;
    EXPECT_EQ(pov.two_tone, c.povray.two_tone) << c.name;
  }
}

TEST(RibbonTest, SetAlphaWritesThePointColoursAlpha) {
  auto ribbon = Make(Shape());
  ribbon.set_transparent(1);
  ribbon.SetAlpha(0.3);
  EXPECT_EQ(ribbon.GetAlpha(), 0.3);
  EXPECT_EQ(ribbon.get_transparent(), 1);
  for (Cartesian const& c : ribbon.point_colours) EXPECT_EQ(c.a, 0.3);
  EXPECT_FALSE(ribbon.isLine());
}

// Drawing

class RibbonGL : public glyphtest::GLTest {
 protected:
  // Colours come through the lighting scaled by the normal, so both reach the feedback.
  void SetUp() override {
    glyphtest::GLTest::SetUp();
    glyphtest::LightByNormalZ(0.5f);
    GLfloat half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, half);
    // The tracked material is chosen before GL_COLOR_MATERIAL is enabled, because enabling it
    // copies the current colour into the material at once.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glColor4f(0.2f, 0.4f, 0.8f, 1.0f);
  }
};

using Drawer = void (*)(std::vector<Cartesian> const&, std::vector<Cartesian> const&,
                        std::vector<Cartesian> const&, int, int, int,
                        std::vector<Cartesian> const&, bool);

// Compares item by item in drawing order. An empty reference is refused first, otherwise two
// captures that drew nothing would count as equal.
void ExpectSameFeedback(std::vector<FbItem> const& got, std::vector<FbItem> const& want,
                        std::string const& what) {
  ASSERT_FALSE(want.empty()) << what;
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k) {
    ASSERT_EQ(got[k].v.size(), want[k].v.size()) << what << " item " << k;
    for (std::size_t j = 0; j < got[k].v.size(); ++j) {
      ASSERT_TRUE(glyphtest::Near(got[k].v[j].point(), want[k].v[j].point(), 1e-5))
          << what << " item " << k;
      for (int c = 0; c < 4; ++c)
        ASSERT_NEAR(got[k].v[j].rgba[c], want[k].v[j].rgba[c], 1e-5) << what << " item " << k;
    }
  }
}

enum class Kind { kRibbon, kWorm, kArrow };

// style is the code given to the primitive; drawer, accuracy and two_tone are what draw must
// resolve it to. The two can differ: a worm with the rounded code ends in the elliptical drawer at
// accuracy 8.
struct DrawCase {
  char const* name;
  Kind kind;
  int style;
  int render_quality;
  Drawer drawer;
  int accuracy;
  bool two_tone;
};

// Runs the primitive's draw with lighting off and checks it switched lighting on and drew what
// the drawer draws from the frames.
void CheckDraw(DrawCase const& c, Shape s, bool refined) {
  s.style = c.style;
  std::unique_ptr<Ribbon> ribbon;
  if (c.kind == Kind::kRibbon) ribbon = std::make_unique<Open<Ribbon> >(Make(s));
  if (c.kind == Kind::kWorm) ribbon = std::make_unique<Open<Worm> >(Make<Worm>(s));
  if (c.kind == Kind::kArrow)
    ribbon = std::make_unique<Open<ArrowHeadRibbon> >(Make<ArrowHeadRibbon>(s));
  Quality q(c.render_quality, refined ? 1 : 0);

  glDisable(GL_LIGHTING);
  auto got = Capture([&] { ribbon->draw(nullptr, 0); });
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING)) << c.name;

  std::vector<Cartesian> points = ribbontest::Points(s);
  std::vector<Cartesian> colours = s.colours ? ribbontest::Colours(s.n) : std::vector<Cartesian>();
  if (refined) {
    points = ribbontest::Refined(points);
    colours = ribbontest::FourFold(colours);
  }
  int head = -1;
  auto ab = ribbon->GetAB(head);
  // An arrow head has one frame more than points, so a point is added for the shoulder, one tenth
  // of the way from head - 1 to head. The colour of head - 1 is repeated to keep the lists the
  // same length. Plain ribbons leave head at -1 and skip this.
  if (head > 0) {
    points.insert(points.begin() + head, 0.9 * points[head - 1] + 0.1 * points[head]);
    if (!colours.empty()) colours.insert(colours.begin() + head, colours[head - 1]);
  }
  ASSERT_EQ(points.size(), ab[0].size()) << c.name;
  // Puts back the SetUp colour, because the first draw may have changed it and a drawer without
  // point colours uses whatever is current.
  glColor4f(0.2f, 0.4f, 0.8f, 1.0f);
  auto want = Capture([&] {
    c.drawer(points, ab[0], ab[1], c.accuracy, 0, !colours.empty(), colours, c.two_tone);
  });
  ExpectSameFeedback(got, want, c.name);
}

// Tests below pick rows by position: 0, 2 and 4 stand for elliptical, flat and fancy two-tone, so
// inserting a row before them changes what those tests cover.
std::vector<DrawCase> const kDrawCases = {
    {"elliptical 8", Kind::kRibbon, 8, 0, draw_elliptical_ribbon, 8, false},
    {"render quality", Kind::kRibbon, 8, 1, draw_elliptical_ribbon, 180, false},
    {"flat", Kind::kRibbon, -(1 << 16 | 24), 0, draw_flat_ribbon, 24, false},
    {"rounded", Kind::kRibbon, -(2 << 16 | 24), 0, draw_flat_rounded_ribbon, 24, false},
    {"fancy two-tone", Kind::kRibbon, -(3 << 16 | 1 << 20 | 24), 0, draw_fancy_ribbon, 24, true},
    {"elliptical two-tone", Kind::kRibbon, -(1 << 20 | 12), 0, draw_elliptical_ribbon, 12, true},
    {"worm: rounded code", Kind::kWorm, -(2 << 16 | 24), 0, draw_elliptical_ribbon, 8, false},
    {"worm: accuracy code", Kind::kWorm, 12, 0, draw_elliptical_ribbon, 12, false},
    {"worm: render quality", Kind::kWorm, -(2 << 16 | 24), 1, draw_elliptical_ribbon, 180, false},
    {"arrow: fancy is flat", Kind::kArrow, -(3 << 16 | 1 << 20 | 24), 0, draw_flat_ribbon, 24,
     false},
    {"arrow: type 0", Kind::kArrow, -24, 0, draw_elliptical_ribbon, 24, false},
    {"arrow: rounded", Kind::kArrow, -(2 << 16 | 12), 0, draw_flat_rounded_ribbon, 12, false},
};

TEST_F(RibbonGL, EachStyleReachesItsDrawer) {
  for (DrawCase const& c : kDrawCases) CheckDraw(c, Shape(), false);
}

TEST_F(RibbonGL, RefinementDrawsRefinedPointsFramesAndColours) {
  for (DrawCase const& c : kDrawCases) CheckDraw(c, Shape(), true);
}

TEST_F(RibbonGL, WithoutPointColoursTheDrawerTakesTheCurrentColour) {
  Shape s;
  s.colours = false;
  for (int k : {0, 2, 4}) CheckDraw(kDrawCases[k], s, false);
}

TEST_F(RibbonGL, TwoToneShowsGreyBesideThePointColours) {
  Shape s;
  s.style = kDrawCases[4].style;
  auto ribbon = Make(s);
  int grey = 0, coloured = 0;
  for (FbItem const& item : Capture([&] { ribbon.draw(nullptr, 0); }))
    for (auto const& v : item.v) {
      // Skips vertices with no red; black ones have three equal channels and would otherwise be
      // counted as grey.
      if (v.rgba[0] <= 0.0f) continue;
      if (std::fabs(v.rgba[0] - v.rgba[1]) < 1e-4 && std::fabs(v.rgba[0] - v.rgba[2]) < 1e-4)
        ++grey;
      else if (v.rgba[2] == 0.0f)
        ++coloured;
    }
  EXPECT_GT(grey, 0);
  EXPECT_GT(coloured, 0);
}

TEST_F(RibbonGL, PointColoursReachTheDrawer) {
  Shape s;
  s.style = -(1 << 16 | 24);
  auto ribbon = Make(s);
  bool saw_green = false;
  for (FbItem const& item : Capture([&] { ribbon.draw(nullptr, 0); }))
    for (auto const& v : item.v) {
      EXPECT_NEAR(v.rgba[2], 0.0f, 1e-6);  // every point colour has no blue
      saw_green = saw_green || v.rgba[1] > 0.0f;
    }
  EXPECT_TRUE(saw_green);
}

// A single point spans no segment, so draw must return before it switches lighting on. Lighting is
// disabled again for every kind so that each check stands alone.
TEST_F(RibbonGL, TooFewPointsDrawNothingAndLeaveTheState) {
  Shape s;
  s.n = 1;
  for (Kind kind : {Kind::kRibbon, Kind::kWorm, Kind::kArrow}) {
    std::unique_ptr<Ribbon> r;
    if (kind == Kind::kRibbon) r = std::make_unique<Open<Ribbon> >(Make(s));
    if (kind == Kind::kWorm) r = std::make_unique<Open<Worm> >(Make<Worm>(s));
    if (kind == Kind::kArrow) r = std::make_unique<Open<ArrowHeadRibbon> >(Make<ArrowHeadRibbon>(s));
    glDisable(GL_LIGHTING);
    EXPECT_TRUE(Capture([&] { r->draw(nullptr, 0); }).empty());
    EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
  }
  Ribbon empty;
  EXPECT_TRUE(Capture([&] { empty.draw(nullptr, 0); }).empty());
}

// Guide A has six entries for ten points, so drawing has to stop at points[5]. The guides run
// along z and y, so neither width nor thickness pushes a vertex further in x.
TEST_F(RibbonGL, ShortGuideOrColourListsAreNotReadPast) {
  Shape s;
  std::vector<Cartesian> points = ribbontest::Points(s);
  std::vector<Cartesian> A(6, P(0, 0, 1)), B(10, P(0, 1, 0));
  Ribbon short_guides(points, A, B, ribbontest::kColour, Cartesian(), ribbontest::Colours(10), 0.2,
                      0.6, 0.15, 1.0, 8, 2, 0);
  auto items = Capture([&] { short_guides.draw(nullptr, 0); });
  ASSERT_FALSE(items.empty());
  for (FbItem const& item : items)
    for (auto const& v : item.v) EXPECT_LE(v.x, points[5].x + 1e-5);

  // A colour list short of the points is not used: the current colour shows.
  std::vector<Cartesian> full(10, P(0, 0, 1));
  Ribbon short_colours(points, full, B, ribbontest::kColour, Cartesian(), ribbontest::Colours(4),
                       0.2, 0.6, 0.15, 1.0, 8, 2, 0);
  glColor4f(0.2f, 0.4f, 0.8f, 1.0f);
  items = Capture([&] { short_colours.draw(nullptr, 0); });
  ASSERT_FALSE(items.empty());
  // The current colour has blue to red 0.8 / 0.2 = 4, and shading scales both alike, so the ratio
  // identifies it at any brightness. Vertices with no red cannot be divided, and blue near 1 may
  // have been clamped, which would break the ratio.
  for (FbItem const& item : items)
    for (auto const& v : item.v)
      if (v.rgba[0] > 0.0f && v.rgba[2] < 0.99f) EXPECT_NEAR(v.rgba[2] / v.rgba[0], 4.0f, 1e-3);
}

// The override supplies red, green and blue, but its alpha 0.9 is dropped for the ribbon's 0.8.
// With a null override the ribbon's own colour returns, told apart by blue 1.0.
TEST_F(RibbonGL, SetDrawColourUsesTheOverrideWithTheRibbonsAlpha) {
  auto ribbon = Make(Shape());
  float const override_colour[4] = {0.1f, 0.2f, 0.3f, 0.9f};
  ribbon.set_draw_colour(override_colour);
  auto c = glyphtest::CurrentColour();
  EXPECT_NEAR(c[0], 0.1f, 1e-6);
  EXPECT_NEAR(c[3], 0.8f, 1e-6);
  ribbon.set_draw_colour(nullptr);
  c = glyphtest::CurrentColour();
  EXPECT_NEAR(c[2], 1.0f, 1e-6);
  EXPECT_NEAR(c[3], 0.8f, 1e-6);
}

}  // namespace
