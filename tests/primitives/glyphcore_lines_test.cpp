/*
 * These tests check the line, dashed line, line strip and point primitives in two ways. Drawing
 * tests capture what draw emits and compare the segments or points, together with the GL state
 * left behind, against expected values. Piece tests ask an element for its simple primitives and
 * look at the vertices, origin, size, alpha and class of what comes back. One table of dash cases
 * serves both ways, so the drawn dashes and the dash pieces are held to the same pattern.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "primitives/lines.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::Near;
using glyphtest::P;
using glyphtest::Segments;

// Tests that issue GL calls use this fixture; those that only inspect pieces, properties or text
// use the plain LinesTest suite.
class LinesGL : public glyphtest::GLTest {};

double const kColour[3] = {0.2, 0.4, 0.6};

std::vector<Cartesian> AlongX(double length) {
  return {Cartesian(0, 0, 0, 1), Cartesian(length, 0, 0, 1)};
}

// Takes over the raw pointers, so the pieces are deleted when the returned vector goes.
std::vector<std::unique_ptr<Primitive>> Own(std::vector<Primitive*> pieces) {
  std::vector<std::unique_ptr<Primitive>> out;
  for (Primitive* p : pieces) out.emplace_back(p);
  return out;
}

// Runs with an identity matrix and a zero origin, so the pieces can be compared directly with the
// element's own coordinates.
std::vector<std::unique_ptr<Primitive>> Pieces(Primitive const& p, Volume const& clip = Volume()) {
  return Own(p.GetSimplePrimitives(clip, matrix(4, kdelta), Cartesian(), -1, -1));
}

// Dashes as parameter intervals of a segment from 0 to `length` along x.
struct DashCase {
  char const* name;
  double length;
  double dash;
  std::vector<std::array<double, 2>> intervals;
};

// Intervals are fractions of the length. They fit n steps of 1/n, where n is the number of whole
// dash lengths that go in, raised to the next odd number, and the first dash is half a step long.
// For 0.9 and 0.2, 4 whole dashes go in and n becomes 5: dash 0 to 0.1, gap to 0.3, dash to 0.5,
// and so on, ending in a half gap. For 0.15 and 0.2, n goes from 0 to 1, leaving one dash over the
// first half.
std::vector<DashCase> const kDashCases = {
    {"divides into an odd count", 1.1, 0.2, {{0, 0.1}, {0.3, 0.5}, {0.7, 0.9}}},
    {"even count made odd", 0.9, 0.2, {{0, 0.1}, {0.3, 0.5}, {0.7, 0.9}}},
    {"does not divide evenly", 0.5, 0.2, {{0, 1.0 / 6}, {0.5, 5.0 / 6}}},
    {"shorter than one dash", 0.15, 0.2, {{0, 0.5}}},
    {"longer dashes", 2.0, 0.5, {{0, 0.1}, {0.3, 0.5}, {0.7, 0.9}}},
};

void ExpectDashes(std::vector<std::array<Cartesian, 2>> const& got, DashCase const& c) {
  // Ends the helper on a wrong count, before the loop indexes both lists in step; the calling test
  // goes on to its next case.
  ASSERT_EQ(got.size(), c.intervals.size()) << c.name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(Near(got[i][0], Cartesian(c.intervals[i][0] * c.length, 0, 0, 1), 1e-3))
        << c.name << " dash " << i << " start " << got[i][0].x;
    EXPECT_TRUE(Near(got[i][1], Cartesian(c.intervals[i][1] * c.length, 0, 0, 1), 1e-3))
        << c.name << " dash " << i << " end " << got[i][1].x;
  }
}

TEST_F(LinesGL, DashPatternInDrawing) {
  for (DashCase const& c : kDashCases) {
    DashLineElement element(AlongX(c.length), kColour, Cartesian(), 1.0, 1.0);
    element.SetDashLength(c.dash);
    ExpectDashes(Segments(Capture([&] {
                   // An element emits bare vertices, so the caller has to open and close the
                   // GL_LINES batch. The whole DashLine below is drawn without one.
                   glBegin(GL_LINES);
                   element.draw(nullptr, 0);
                   glEnd();
                 })),
                 c);
    // The DashLine is given no dash length here, so only the rows worked out for the default of
    // 0.2 fit it.
    if (c.dash == 0.2) {
      DashLine line(AlongX(c.length), kColour, Cartesian(), 4.0, 1.0);
      // Turned on first so that the check below can tell that draw switched it off.
      glEnable(GL_LIGHTING);
      ExpectDashes(Segments(Capture([&] { line.draw(nullptr, 0); })), c);
      EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
      EXPECT_FLOAT_EQ(glyphtest::CurrentLineWidth(), 4.0f);
    }
  }
}

TEST(LinesTest, DashPatternInPieces) {
  for (DashCase const& c : kDashCases) {
    // The origin and alpha given here differ from the values expected of the pieces, so a piece
    // that simply copied them would fail.
    DashLineElement element(AlongX(c.length), kColour, Cartesian(9, 9, 9, 1), 2.5, 0.7);
    element.SetDashLength(c.dash);
    // The volume passed in must not drop or shorten a dash: the full pattern is still expected.
    auto pieces = Pieces(element, glyphtest::Box(5, 6));
    std::vector<std::array<Cartesian, 2>> got;
    for (auto const& p : pieces) {
      auto v = p->GetVertices();
      ASSERT_EQ(v.size(), 2u);
      got.push_back({v[0], v[1]});
      // Each piece has its origin at the start of its own dash, not at the element's origin.
      EXPECT_TRUE(Near(p->get_origin(), v[0])) << c.name;
      EXPECT_EQ(p->GetSize(), 2.5);
      EXPECT_EQ(p->GetAlpha(), 1.0);  // an element's alpha
      EXPECT_EQ(p->GetColour()[2], 0.6);
      // Pieces have to be whole Lines, which can be drawn on their own, and not elements that
      // depend on a caller's glBegin.
      EXPECT_NE(dynamic_cast<Line*>(p.get()), nullptr);
      EXPECT_EQ(dynamic_cast<LineElement*>(p.get()), nullptr);
    }
    ExpectDashes(got, c);
  }
}

TEST(LinesTest, DashLengthStaysPositive) {
  DashLineElement fresh;
  EXPECT_EQ(fresh.GetDashLength(), 0.2);
  DashLineElement element(AlongX(1.0), kColour, Cartesian(), 1.0, 1.0);
  EXPECT_EQ(element.GetDashLength(), 0.2);
  // A value other than the default, so that keeping the old length can be told from falling back
  // to 0.2.
  element.SetDashLength(0.3);
  // NaN is listed because every ordered comparison with it is false, so a test for "zero or less"
  // alone would let it through.
  for (double bad : {0.0, -0.5, std::nan("")}) {
    element.SetDashLength(bad);
    EXPECT_EQ(element.GetDashLength(), 0.3) << bad;
  }
}

TEST_F(LinesGL, DefaultConstructedDashedLinesDashWithTheDefaultLength) {
  DashLineElement element;
  element.SetVertices(AlongX(1.1));
  DashLine line;
  line.SetVertices(AlongX(1.1));
  // The first row is for length 1.1 and dash 0.2, the default length that neither object has been
  // told about.
  DashCase const& c = kDashCases[0];
  ExpectDashes(Segments(Capture([&] {
                 glBegin(GL_LINES);
                 element.draw(nullptr, 0);
                 glEnd();
               })),
               c);
  ExpectDashes(Segments(Capture([&] { line.draw(nullptr, 0); })), c);
}

TEST_F(LinesGL, SegmentsDrawTheirFirstTwoVertices) {
  // The third point is a decoy: it must not show up in either drawing.
  std::vector<Cartesian> three = {Cartesian(1, 2, 3, 1), Cartesian(-1, 0, 2, 1),
                                  Cartesian(5, 5, 5, 1)};
  Line line(three, kColour, Cartesian(), 7.0, 0.5);
  // The element is given alpha 0.4 but reports 1.0, whereas the Line keeps the 0.5 it was given.
  LineElement element(three, kColour, P(7, 8, 9), 7.0, 0.4);
  EXPECT_EQ(line.GetAlpha(), 0.5);
  EXPECT_EQ(element.GetAlpha(), 1.0);
  // Differs from the line's size of 7, so the width check further down shows whether draw touched
  // it.
  glLineWidth(3.0f);
  auto drawn = Segments(Capture([&] { line.draw(nullptr, 0); }));
  auto bare = Segments(Capture([&] {
    glBegin(GL_LINES);
    element.draw(nullptr, 0);
    glEnd();
  }));
  for (auto const& got : {drawn, bare}) {
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(Near(got[0][0], three[0], 1e-3));
    EXPECT_TRUE(Near(got[0][1], three[1], 1e-3));
  }
  EXPECT_FLOAT_EQ(glyphtest::CurrentLineWidth(), 3.0f);  // a Line leaves the width alone

  auto pieces = Pieces(element, glyphtest::Box(100, 101));
  ASSERT_EQ(pieces.size(), 1u);
  // The piece carries all three vertices along, although a Line draws just the first two.
  EXPECT_EQ(pieces[0]->GetVertices().size(), 3u);
  EXPECT_TRUE(Near(pieces[0]->get_origin(), P(7, 8, 9)));  // not moved onto the segment
  EXPECT_EQ(pieces[0]->GetSize(), 7.0);
  EXPECT_EQ(dynamic_cast<LineElement*>(pieces[0].get()), nullptr);
  EXPECT_TRUE(pieces[0]->isLine());
}

// Vertices are joined as separate pairs, 0-1 and 2-3, with no segment from 1 to 2. Three vertices
// therefore give one segment, the unpaired last one being dropped, and four give two.
TEST_F(LinesGL, LineStripDrawsPairsAndLeavesBlendingOn) {
  std::vector<Cartesian> v = {Cartesian(0, 0, 0, 1), Cartesian(1, 0, 0, 1), Cartesian(1, 1, 0, 1),
                              Cartesian(0, 1, 0, 1)};
  for (int n : {3, 4}) {
    LineStrip strip(std::vector<Cartesian>(v.begin(), v.begin() + n), kColour, Cartesian(), 2.0,
                    1.0);
    // Reset on each pass, since the previous draw leaves blending on and would hide a draw that
    // failed to enable it.
    glDisable(GL_BLEND);
    auto got = Segments(Capture([&] { strip.draw(nullptr, 0); }));
    ASSERT_EQ(got.size(), n == 3 ? 1u : 2u);
    EXPECT_TRUE(Near(got[0][1], v[1], 1e-3));
    if (n == 4) {
      EXPECT_TRUE(Near(got[1][0], v[2], 1e-3));
      EXPECT_TRUE(Near(got[1][1], v[3], 1e-3));
    }
    EXPECT_TRUE(glyphtest::Enabled(GL_BLEND));
    EXPECT_EQ(glyphtest::IntegerState(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(glyphtest::IntegerState(GL_BLEND_DST), GL_ZERO);
    EXPECT_FLOAT_EQ(glyphtest::CurrentLineWidth(), 2.0f);
    EXPECT_TRUE(Pieces(strip).empty());
  }
}

TEST(LinesTest, LineStripPostScriptSaysItIsNotImplementedOnEveryCall) {
  LineStrip strip(AlongX(1.0), kColour, Cartesian(), 1.0, 1.0);
  // The second call catches a message that is printed only once per object or per run.
  for (int call = 0; call < 2; ++call) {
    std::string text;
    auto captured = qeltest::Capture([&] { text = glyphtest::PostScriptText(strip); });
    // The message goes to standard output and must not leak into the PostScript text.
    EXPECT_EQ(text, "");
    EXPECT_EQ(captured.out, "LineStrip::DrawPostScript not yet implemented\n");
  }
}

// Unlike DashLineElement, which breaks up into one Line per dash, the whole DashLine returns an
// empty list.
TEST(LinesTest, DashLineHasNoPieces) {
  DashLine line(AlongX(1.0), kColour, Cartesian(), 1.0, 1.0);
  EXPECT_TRUE(Pieces(line).empty());
}

TEST_F(LinesGL, PointsDrawTheirPosition) {
  Point fresh;
  ASSERT_EQ(fresh.GetVertices().size(), 1u);
  Point point(Cartesian(1, 2, 3, 1), kColour, Cartesian(), 6.0, 0.4);
  PointElement element(Cartesian(-1, -2, -3, 1), kColour, Cartesian(), 6.0, 0.4);
  // A PointElement keeps the alpha it is given, while a LineElement reports 1.0.
  EXPECT_EQ(element.GetAlpha(), 0.4);

  glEnable(GL_LIGHTING);
  // Tokens come back in drawing order, so the indices below follow fresh, point, element.
  auto dots = glyphtest::OfToken(Capture([&] {
                                   fresh.draw(nullptr, 0);
                                   point.draw(nullptr, 0);
                                   glBegin(GL_POINTS);
                                   element.draw(nullptr, 0);
                                   glEnd();
                                 }),
                                 GL_POINT_TOKEN);
  ASSERT_EQ(dots.size(), 3u);
  EXPECT_TRUE(Near(dots[0].v[0].point(), Cartesian(0, 0, 0, 1), 1e-3));
  EXPECT_TRUE(Near(dots[1].v[0].point(), Cartesian(1, 2, 3, 1), 1e-3));
  EXPECT_TRUE(Near(dots[2].v[0].point(), Cartesian(-1, -2, -3, 1), 1e-3));
  // This is the size set by the whole Point; glPointSize is not allowed between glBegin and glEnd,
  // where the element is drawn.
  EXPECT_FLOAT_EQ(glyphtest::CurrentPointSize(), 6.0f);
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));  // a Point leaves lighting alone
}

TEST(LinesTest, PointPieceIsOpaqueAtThePosition) {
  // Origin and alpha are again unlike the expected ones: the piece is placed at the point's
  // position and made opaque.
  PointElement element(Cartesian(1, 2, 3, 1), kColour, Cartesian(7, 7, 7, 1), 6.0, 0.4);
  auto pieces = Pieces(element, glyphtest::Box(100, 101));
  ASSERT_EQ(pieces.size(), 1u);
  Primitive const& piece = *pieces[0];
  EXPECT_NE(dynamic_cast<Point const*>(&piece), nullptr);
  EXPECT_EQ(dynamic_cast<PointElement const*>(&piece), nullptr);
  EXPECT_TRUE(Near(piece.get_origin(), Cartesian(1, 2, 3, 1)));
  EXPECT_TRUE(Near(piece.GetVertices()[0], Cartesian(1, 2, 3, 1)));
  EXPECT_EQ(piece.GetAlpha(), 1.0);
  EXPECT_EQ(piece.GetSize(), 6.0);
  EXPECT_TRUE(piece.isDots());
}

// With no override a shape uses its own colour at full opacity, ignoring its alpha of 0.3. With an
// override it takes red, green and blue from there but the alpha from itself, so the 0.1 is
// ignored.
TEST_F(LinesGL, LinesAndPointsTakeTheLineColourRule) {
  std::unique_ptr<Primitive> shapes[] = {
      std::make_unique<Line>(AlongX(1), kColour, Cartesian(), 1.0, 0.3),
      std::make_unique<DashLine>(AlongX(1), kColour, Cartesian(), 1.0, 0.3),
      std::make_unique<LineStrip>(AlongX(1), kColour, Cartesian(), 1.0, 0.3),
      std::make_unique<Point>(Cartesian(), kColour, Cartesian(), 1.0, 0.3),
      std::make_unique<PointElement>(Cartesian(), kColour, Cartesian(), 1.0, 0.3),
  };
  float over[4] = {0.9f, 0.8f, 0.7f, 0.1f};
  for (auto const& shape : shapes) {
    EXPECT_TRUE(shape->isLine());
    shape->set_draw_colour(nullptr);
    EXPECT_EQ(glyphtest::CurrentColour(), (std::array<float, 4>{0.2f, 0.4f, 0.6f, 1.0f}));
    shape->set_draw_colour(over);
    EXPECT_EQ(glyphtest::CurrentColour(), (std::array<float, 4>{0.9f, 0.8f, 0.7f, 0.3f}));
  }
}

}  // namespace
