/*
 * Checks the lines that solid and dashed arrows send to OpenGL, by capturing them and comparing
 * end points. The element classes issue bare vertices and are drawn through DrawnBare, which
 * supplies glBegin and glEnd; the stand-alone classes are drawn directly and are also checked for
 * their line width. The order of the lines matters to the tests: a solid arrow gives its shaft and
 * then the heads, a dashed one the heads and then the dashes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "primitives/arrows.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::Near;
using glyphtest::P;
using Segment = std::array<Cartesian, 2>;

// Tests that draw use this fixture; those that merely look at an object's values are plain
// ArrowTest cases.
class ArrowGL : public glyphtest::GLTest {};

double const kColour[3] = {1.0, 0.5, 0.0};

// Wraps the draw call in a GL_LINES block, which an element does not open itself. The extent sets
// the size of the captured view and has to grow with the arrow: the one of length 20 uses 32.
std::vector<Segment> DrawnBare(Primitive& p, double extent = 16.0) {
  return glyphtest::Segments(Capture(
      [&] {
        glBegin(GL_LINES);
        p.draw(nullptr, 0);
        glEnd();
      },
      extent));
}

void ExpectSegments(std::vector<Segment> const& got, std::vector<Segment> const& expected,
                    std::string const& what) {
  // Stops here on a different count, so the loop cannot index past the expected list. Order and
  // direction of the lines are compared too, not just their positions.
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(Near(got[i][0], expected[i][0], 2e-3))
        << what << " line " << i << " starts at " << got[i][0].x << " " << got[i][0].y << " "
        << got[i][0].z;
    EXPECT_TRUE(Near(got[i][1], expected[i][1], 2e-3)) << what << " line " << i;
  }
}

// The head of the arrow from (0, 0, 0) to (10, 0, 0): corners 1 from its end, 0.5 off the axis
// (s = D x r along -z first, then r = D x z along -y).
std::vector<Segment> TipHead() {
  Cartesian tip = P(10, 0, 0);
  return {{P(9, 0, -0.5), tip}, {P(9, 0, 0.5), tip}, {P(9, -0.5, 0), tip}, {P(9, 0.5, 0), tip}};
}
// The mirror image of TipHead: the corners lie at x = 1 in the same order and run to the tail.
std::vector<Segment> TailHead() {
  Cartesian tail = P(0, 0, 0);
  return {{P(1, 0, -0.5), tail}, {P(1, 0, 0.5), tail}, {P(1, -0.5, 0), tail}, {P(1, 0.5, 0), tail}};
}

std::vector<Segment> Join(std::vector<std::vector<Segment>> parts) {
  std::vector<Segment> out;
  for (auto const& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(ArrowGL, HeadsInOrderForEachSelection) {
  std::vector<Segment> shaft = {{P(0, 0, 0), P(10, 0, 0)}};
  // Head 0 is at the tip, 1 at the tail; 2 and -1 both give two heads, the tip's first.
  struct Case {
    int head;
    std::vector<Segment> expected;
  } cases[] = {
      {0, Join({shaft, TipHead()})},
      {1, Join({shaft, TailHead()})},
      {2, Join({shaft, TipHead(), TailHead()})},
      {-1, Join({shaft, TipHead(), TailHead()})},
  };
  for (auto const& c : cases) {
    ArrowElement arrow({P(0, 0, 0), P(10, 0, 0)}, kColour, Cartesian(), 2.0, 0.5, c.head);
    EXPECT_EQ(arrow.GetAlpha(), 1.0);
    // The head of this arrow of length 10 is a tenth of it long and a twentieth wide from the
    // axis: 1.0 and 0.5.
    EXPECT_DOUBLE_EQ(arrow.getArrowLength(), 1.0);
    EXPECT_DOUBLE_EQ(arrow.getArrowWidth(), 0.5);
    ExpectSegments(DrawnBare(arrow), c.expected, "head " + std::to_string(c.head));

    Arrow standalone({P(0, 0, 0), P(10, 0, 0)}, kColour, Cartesian(), 3.0, 0.5, c.head);
    EXPECT_EQ(standalone.GetArrowHead(), c.head);
    // Turned on beforehand, so that the check below shows lighting is still on after the drawing.
    glEnable(GL_LIGHTING);
    ExpectSegments(glyphtest::Segments(Capture([&] { standalone.draw(nullptr, 0); }, 16.0)),
                   c.expected, "stand-alone head " + std::to_string(c.head));
    EXPECT_FLOAT_EQ(glyphtest::CurrentLineWidth(), 3.0f);
    EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
  }
}

TEST_F(ArrowGL, HeadOfAnArrowAlongZ) {
  // Along z the cross product with the z axis vanishes, so the sides of the head need another
  // direction. Which one is left open: the checks look at the distance from the axis only. Length
  // 4 gives corners at 4 - 0.4 = 3.6 and 0.2 off the axis.
  ArrowElement arrow({P(0, 0, 0), P(0, 0, 4)}, kColour, Cartesian(), 1.0, 1.0, 0);
  auto got = DrawnBare(arrow);
  ASSERT_EQ(got.size(), 5u);
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_NEAR(got[i][0].z, 3.6, 1e-3);
    EXPECT_NEAR(std::hypot(got[i][0].x, got[i][0].y), 0.2, 1e-3);
    EXPECT_TRUE(Near(got[i][1], P(0, 0, 4), 1e-3));
  }
}

TEST_F(ArrowGL, HeadKeepsItsSizeAfterSetVertices) {
  ArrowElement arrow({P(0, 0, 0), P(10, 0, 0)}, kColour, Cartesian(), 1.0, 1.0, 0);
  // The head keeps the size it got from the first length of 10. Its corners are at 20 - 1 = 19; a
  // head resized to the new length would begin at 18.
  arrow.SetVertices({P(0, 0, 0), P(20, 0, 0)});
  auto got = DrawnBare(arrow, 32.0);
  ASSERT_EQ(got.size(), 5u);
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_NEAR(got[i][0].x, 19.0, 5e-3);
    EXPECT_NEAR(std::hypot(got[i][0].y, got[i][0].z), 0.5, 5e-3);
  }
}

TEST_F(ArrowGL, DashedShaftLeavesAGapAtEachEnd) {
  struct Case {
    double length;
    std::vector<std::array<double, 2>> dashes;  // parameter ranges from the tail
  } cases[] = {
      {1.1, {{0.6, 0.8}, {0.2, 0.4}}},
      {0.5, {{1.0 / 3, 2.0 / 3}}},
      {0.15, {}},
  };
  for (auto const& c : cases) {
    DashArrowElement arrow({P(0, 0, 0), P(c.length, 0, 0)}, kColour, Cartesian(), 1.0, 0.3, 1);
    EXPECT_EQ(arrow.GetAlpha(), 1.0);
    auto got = DrawnBare(arrow);
    ASSERT_EQ(got.size(), 4u + c.dashes.size()) << c.length;
    // Head 1 puts four lines at the tail, ahead of the dashes, which therefore start at index 4.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(Near(got[i][1], P(0, 0, 0), 1e-3));
    for (std::size_t d = 0; d < c.dashes.size(); ++d) {
      Segment const& dash = got[4 + d];
      // Tip-side end first.
      EXPECT_NEAR(dash[0].x, c.dashes[d][1] * c.length, 1e-3) << c.length << " dash " << d;
      EXPECT_NEAR(dash[1].x, c.dashes[d][0] * c.length, 1e-3) << c.length << " dash " << d;
    }
  }
  DashArrow standalone({P(0, 0, 0), P(1.1, 0, 0)}, kColour, Cartesian(), 4.0, 1.0, 2);
  auto lines = glyphtest::Segments(Capture([&] { standalone.draw(nullptr, 0); }, 16.0));
  // Two heads of four lines and the two dashes that a length of 1.1 gives.
  EXPECT_EQ(lines.size(), 4u + 4u + 2u);
  EXPECT_FLOAT_EQ(glyphtest::CurrentLineWidth(), 4.0f);
}

TEST(ArrowTest, DashLengthStaysPositive) {
  DashArrowElement fresh;
  EXPECT_EQ(fresh.GetDashLength(), 0.2);
  DashArrow arrow({P(0, 0, 0), P(1, 0, 0)}, kColour, Cartesian(), 1.0, 1.0, 0);
  EXPECT_EQ(arrow.GetDashLength(), 0.2);
  arrow.SetDashLength(0.1);
  // Zero, negative and NaN lengths are ignored and the last good value stays. NaN fails every
  // ordered comparison, so a test for "not above zero" catches it where "zero or less" would not.
  for (double bad : {0.0, -0.2, std::nan("")}) {
    arrow.SetDashLength(bad);
    EXPECT_EQ(arrow.GetDashLength(), 0.1);
  }
}

TEST_F(ArrowGL, ArrowsWithCoincidentEndsDrawNothing) {
  // The time limit turns an endless loop over an arrow of no length into a failed test.
  glyphtest::WithinSeconds(5, [] {
    Cartesian a = P(1, 2, 3);
    ArrowElement arrow({a, a}, kColour, Cartesian(), 1.0, 1.0, 2);
    DashArrowElement dashed({a, a}, kColour, Cartesian(), 1.0, 1.0, 2);
    // Gives the heads a real size, so that the lack of a direction is the one reason left to draw
    // nothing.
    arrow.setArrowLength(0.5);
    dashed.setArrowLength(0.5);
    std::vector<Segment> got;
    // This outer capture takes the printed text, while the one inside DrawnBare takes the lines;
    // both must come back empty.
    auto captured = qeltest::Capture([&] {
      got = DrawnBare(arrow);
      auto more = DrawnBare(dashed);
      got.insert(got.end(), more.begin(), more.end());
    });
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(captured.out, "");
  });
}

TEST(ArrowTest, ArrowsHaveNoPiecesAndAreLines) {
  std::vector<Cartesian> ends = {P(0, 0, 0), P(1, 0, 0)};
  // Held through the base class, so the calls below go the way a caller with a mixed list of
  // primitives would make them.
  std::unique_ptr<Primitive> arrows[] = {
      std::make_unique<ArrowElement>(ends, kColour, Cartesian(), 1.0, 1.0, 0),
      std::make_unique<Arrow>(ends, kColour, Cartesian(), 1.0, 1.0, 0),
      std::make_unique<DashArrowElement>(ends, kColour, Cartesian(), 1.0, 1.0, 0),
      std::make_unique<DashArrow>(ends, kColour, Cartesian(), 1.0, 1.0, 0)};
  for (auto const& a : arrows) {
    EXPECT_TRUE(a->GetSimplePrimitives(Volume(), matrix(4, kdelta), Cartesian()).empty());
    EXPECT_TRUE(a->isLine());
    EXPECT_FALSE(a->isDots());
  }
}

}  // namespace
