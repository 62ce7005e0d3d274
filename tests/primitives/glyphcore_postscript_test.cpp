/*
 * Compares the PostScript that lines, arrows, polygons and billboards write with the exact text
 * expected. A test passes a primitive to PostScriptText, often with ViewPage so that page numbers
 * equal view coordinates, and checks the result whole or split by Lines. Lines and faces end in a
 * %ZVALUE tag, billboard output in %TEXT; SortPage orders a page by those tags, larger depths
 * later so that they paint over smaller ones. The last test joins many shapes into one such page,
 * has Ghostscript render it and looks for their colours in the picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/pixfile/image_info.h"
#include "primitives/dashes.h"
#include "primitives/arrows.h"
#include "primitives/billboard.h"
#include "primitives/exportframe.h"
#include "primitives/lines.h"
#include "primitives/polygons.h"
#include "primitives/sphere.h"
#include "primitives/text.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::ExportArgs;
using glyphtest::P;
using glyphtest::PostScriptText;

double const kRed[3] = {1.0, 0.0, 0.0};

// Page points equal view points: centre (0, 0), half extents 1, scale 1.
ExportArgs ViewPage() {
  // Left at its defaults, the page puts (0, 0) at 297 421 and makes a view unit 42.1 points, so x
  // = 1 becomes 339.1.
  ExportArgs args;
  args.page[0] = 0.0;
  args.page[1] = 0.0;
  args.page[2] = 1.0;
  args.page[3] = 1.0;
  args.page[4] = 1.0;
  return args;
}

// A segment line of width 1 in red, as the writers put it.
std::string Segment(std::string const& from, std::string const& to, std::string const& depth) {
  // Width and colour are fixed text, so this fits only primitives built with width 1 and kRed. The
  // closing newline lets a test chain several results into a whole output.
  return "1 slw n " + from + " m " + to + " l  cp 1 0 0 srgb s %ZVALUE: " + depth + "\n";
}

std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LinePostScriptTest, OneSegmentTaggedWithTheDepthOfItsEnd) {
  Line line({P(0, 0, 0), P(1, 0, 0)}, kRed, Cartesian(), 2.0, 1.0);
  EXPECT_EQ(PostScriptText(line),
            "2 slw n 297 421 m 339.1 421 l  cp 1 0 0 srgb s %ZVALUE: 0\n");
  LineElement deep({P(0, 0, 1), P(0.5, -0.25, 3), P(9, 9, 9)}, kRed, Cartesian(), 1.0, 1.0);
  EXPECT_EQ(PostScriptText(deep, ViewPage()), Segment("0 0", "0.5 -0.25", "3"));
}

// Lines, dashed lines and arrows test their two ends, triangles three corners, quads four;
// whatever passes is written whole.
TEST(LinePostScriptTest, ClipTestOnTheEndsInOrder) {
  ExportArgs args = ViewPage();
  // The box holds (1, 1, 1) but neither (0, 0, 0) nor (3, 3, 3). One end inside is enough, and the
  // line is not cut at the box. The only inside point of `outside` comes third, where the test of
  // the two ends does not look.
  args.clip = glyphtest::Box(0.5, 2.0);
  Line second_inside({P(0, 0, 0), P(1, 1, 1)}, kRed, Cartesian(), 1.0, 1.0);
  EXPECT_EQ(PostScriptText(second_inside, args), Segment("0 0", "1 1", "1"));
  DashLine dashed({P(0, 0, 0), P(1, 1, 1)}, kRed, Cartesian(), 1.0, 1.0);
  EXPECT_EQ(Lines(PostScriptText(dashed, args)).size(), 5u);  // 1.73 / 0.2: 8, made 9
  Line outside({P(0, 0, 0), P(3, 3, 3), P(1, 1, 1)}, kRed, Cartesian(), 1.0, 1.0);
  EXPECT_EQ(PostScriptText(outside, args), "");
  DashLine dashed_outside({P(0, 0, 0), P(3, 3, 3)}, kRed, Cartesian(), 1.0, 1.0);
  EXPECT_EQ(PostScriptText(dashed_outside, args), "");
}

TEST(LinePostScriptTest, TooFewVerticesWriteNothing) {
  Line line({P(1, 1, 1)}, kRed, Cartesian(), 1.0, 1.0);
  DashLine dashed({P(1, 1, 1)}, kRed, Cartesian(), 1.0, 1.0);
  DashLineElement element;
  ArrowElement arrow({P(1, 1, 1)}, kRed, Cartesian(), 1.0, 1.0, 2);
  DashArrow dash_arrow({}, kRed, Cartesian(), 1.0, 1.0, 2);
  // Built with enough corners and shortened afterwards, so that the writer itself meets the
  // missing one.
  Triangle triangle({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, kRed, Cartesian(), 1.0, 0);
  triangle.SetVertices({P(0, 0, 0), P(1, 0, 0)});
  QuadElement quad({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}, kRed, Cartesian(), 1.0, 0);
  quad.SetVertices({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)});
  for (Primitive* p : std::vector<Primitive*>{&line, &dashed, &element, &arrow, &dash_arrow,
                                              &triangle, &quad})
    EXPECT_EQ(PostScriptText(*p), "");
}

// Dashes along x from the origin: a half dash at V0, then every other 1/n of the line.
TEST(DashLinePostScriptTest, DashCountsAndPlaces) {
  // The number of parts is the length over the dash length, rounded down, then raised by one if
  // even. For 1.1 / 0.2 = 5.5 that is 5 parts of 0.22: a half dash from 0 to 0.11, a gap of one
  // part, then 0.33 to 0.55 and 0.77 to 0.99. For 1.0 / 0.25 = 4 it is 5 parts of 0.2.
  struct Case {
    double dash_length;  // 0: the stand-alone class and its fixed 0.2
    double length;
    std::vector<std::string> dashes;  // start and end x of each dash
  } const cases[] = {
      {0.0, 1.1, {"0", "0.11", "0.33", "0.55", "0.77", "0.99"}},  // 5.5: 5
      {0.0, 0.9, {"0", "0.09", "0.27", "0.45", "0.63", "0.81"}},  // 4.5: 4, made 5
      {0.0, 0.3, {"0", "0.15"}},                                  // shorter than a dash
      {0.0, 0.0, {"0", "0"}},                                     // one dash of no length
      {0.25, 1.25, {"0", "0.125", "0.375", "0.625", "0.875", "1.125"}},  // 5 exactly
      {0.25, 1.0, {"0", "0.1", "0.3", "0.5", "0.7", "0.9"}},             // 4 exactly, made 5
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.dash_length) + " " + std::to_string(c.length));
    std::string expected;
    for (std::size_t i = 0; i < c.dashes.size(); i += 2)
      expected += Segment(c.dashes[i] + " 0", c.dashes[i + 1] + " 0", "0");
    std::vector<Cartesian> ends = {P(0, 0, 0), P(c.length, 0, 0)};
    if (c.dash_length == 0.0) {
      DashLine line(ends, kRed, Cartesian(), 1.0, 1.0);
      EXPECT_EQ(PostScriptText(line, ViewPage()), expected);
    } else {
      DashLineElement line(ends, kRed, Cartesian(), 1.0, 1.0);
      line.SetDashLength(c.dash_length);
      EXPECT_EQ(PostScriptText(line, ViewPage()), expected);
    }
  }
}

// A dash length far below the line's length gives a bounded number of dashes.
TEST(DashLinePostScriptTest, TinyDashLengthsAreBounded) {
  // The quotients run from 1e6 to 1e30, the last far beyond the range of an int. Each must end at
  // the same limit, with every other part drawn: (kMaxDashes + 1) / 2 segments.
  for (double dash : {1e-30, 1e-9, 1e-6}) {
    SCOPED_TRACE(dash);
    DashLineElement line({P(0, 0, 0), P(1, 0, 0)}, kRed, Cartesian(), 1.0, 1.0);
    line.SetDashLength(dash);
    std::string const text = PostScriptText(line, ViewPage());
    size_t segments = 0;
    for (size_t at = text.find("%ZVALUE"); at != std::string::npos; at = text.find("%ZVALUE", at + 1)) ++segments;
    EXPECT_EQ(segments, (qeldash::kMaxDashes + 1) / 2u);
  }
}

// Each dash carries the depth of its own end.
TEST(DashLinePostScriptTest, EachDashTaggedWithItsOwnEnd) {
  // The length is 1.1, so there are 5 parts of (0.132, 0, 0.176). The dashes end after 0.5, 2.5
  // and 4.5 parts, at depths 0.088, 0.44 and 0.792; the line's own end would give 0.88.
  DashLineElement line({P(0, 0, 0), P(0.66, 0, 0.88)}, kRed, Cartesian(), 1.0, 1.0);
  EXPECT_EQ(PostScriptText(line, ViewPage()), Segment("0 0", "0.066 0", "0.088") +
                                                  Segment("0.198 0", "0.33 0", "0.44") +
                                                  Segment("0.462 0", "0.594 0", "0.792"));
}

// A face is written twice: filled in its colour, then outlined at a depth 0.015 larger. Sorting by
// ascending depth puts the outline after its own fill, so it is painted on top.
TEST(PolygonPostScriptTest, FillThenOutlineANotchNearer) {
  Triangle triangle({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, kRed, Cartesian(), 1.0, 0);
  EXPECT_EQ(PostScriptText(triangle),
            "gs 1 0 0 srgb s n 297 421 m 339.1 421 l 297 463.1 l  fill cp gr %ZVALUE: 0\n"
            " 0.10 slw n 297 421 m 339.1 421 l 297 463.1 l  cp 0 0 0 srgb s %ZVALUE: 0.015\n");
  double const green[3] = {0.0, 0.5, 0.0};
  // The fifth vertex, at depth 50, enters neither path nor tag, and the tag 3 is not the largest
  // corner depth, 6.
  QuadElement quad({P(0, 0, 1), P(1, 0, 2), P(1, 1, 3), P(0, 1, 6), P(5, 5, 50)}, green,
                   Cartesian(), 1.0, 0);
  EXPECT_EQ(PostScriptText(quad, ViewPage()),
            "gs 0 0.5 0 srgb s n 0 0 m 1 0 l 1 1 l 0 1 l  fill cp gr %ZVALUE: 3\n"
            " 0.10 slw n 0 0 m 1 0 l 1 1 l 0 1 l  cp 0 0 0 srgb s %ZVALUE: 3.015\n");
}

TEST(PolygonPostScriptTest, OutlineIsBlackAboveLuminanceOneTenth) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Blue alone weighs 0.114, so 0.8 of it gives 0.0912, below the limit, and the outline turns
  // white. The three weights add up to 1, which leaves grey 0.05 at 0.05. NaN fails every ordered
  // comparison, so it does not count as above 0.1 and gets the white outline too.
  struct Case {
    double rgb[3];
    char const* outline;
  } const cases[] = {
      {{0.0, 0.0, 1.0}, "0 0 0"},     // 0.114
      {{0.0, 0.0, 0.8}, "1 1 1"},     // 0.0912
      {{0.05, 0.05, 0.05}, "1 1 1"},  // 0.05
      {{0.0, 0.0, 0.0}, "1 1 1"},
      {{1.0, 1.0, 1.0}, "0 0 0"},
      {{nan, 1.0, 1.0}, "1 1 1"},
  };
  for (Case const& c : cases) {
    TriangleElement triangle({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, c.rgb, Cartesian(), 1.0, 0);
    std::vector<std::string> lines = Lines(PostScriptText(triangle, ViewPage()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find(std::string("  cp ") + c.outline + " srgb s %ZVALUE: 0.015"),
              std::string::npos)
        << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2] << ": " << lines[1];
  }
}

TEST(PolygonPostScriptTest, CornersTestedInOrderUntilOneIsInside) {
  ExportArgs args = ViewPage();
  args.clip = glyphtest::Box(0.5, 2.0);
  // In `third` and `fourth` only the last corner is inside, so they are written only if the test
  // goes on past the outside ones. In `none` the inside point is a fifth vertex, which is not a
  // corner of the quad.
  Cartesian const out = P(0, 0, 0), in = P(1, 1, 1);
  TriangleElement third({out, out, in}, kRed, Cartesian(), 1.0, 0);
  EXPECT_EQ(Lines(PostScriptText(third, args)).size(), 2u);
  QuadElement fourth({out, out, out, in}, kRed, Cartesian(), 1.0, 0);
  EXPECT_EQ(Lines(PostScriptText(fourth, args)).size(), 2u);
  QuadElement none({out, out, out, out, in}, kRed, Cartesian(), 1.0, 0);
  EXPECT_EQ(PostScriptText(none, args), "");
  // A sphere is written through its triangle and quad pieces.
  SphereElement sphere(P(0, 0, 0), kRed, Cartesian(), 1.0, 1.0, 0, 0);
  std::vector<std::string> lines = Lines(PostScriptText(sphere));
  EXPECT_GT(lines.size(), 8u);
  for (std::string const& line : lines) EXPECT_NE(line.find(" %ZVALUE: "), std::string::npos);
}

std::string const kArrowShaft = Segment("0 0", "1 0", "0");

// Mode 0 draws the head at the tip, 1 the one at the tail, 2 and -1 both. A head is four wings
// that start a tenth of the shaft's length back and a twentieth to the side, here 0.1 and 0.05. In
// this view the pair out along z falls on the shaft, which gives two equal segments.
TEST(ArrowPostScriptTest, ShaftThenTheHeadsTheModeAsksFor) {
  // The wings out along z write their depth; the tail's are tagged with V0's depth.
  std::string const tip = Segment("0.9 0", "1 0", "0") + Segment("0.9 0", "1 0", "0") +
                          Segment("0.9 -0.05", "1 0", "0") + Segment("0.9 0.05", "1 0", "0");
  std::string const tail = Segment("0.1 0", "0 0", "0") + Segment("0.1 0", "0 0", "0") +
                           Segment("0.1 -0.05", "0 0", "0") + Segment("0.1 0.05", "0 0", "0");
  struct Case {
    int mode;
    std::string text;
  } const cases[] = {
      {0, kArrowShaft + tip},
      {1, kArrowShaft + tail},
      {2, kArrowShaft + tip + tail},
      {-1, kArrowShaft + tip + tail},
  };
  for (Case const& c : cases) {
    ArrowElement element({P(0, 0, 0), P(1, 0, 0)}, kRed, Cartesian(), 1.0, 1.0, c.mode);
    EXPECT_EQ(PostScriptText(element, ViewPage()), c.text) << c.mode;
    Arrow arrow({P(0, 0, 0), P(1, 0, 0)}, kRed, Cartesian(), 1.0, 1.0, c.mode);
    EXPECT_EQ(PostScriptText(arrow, ViewPage()), c.text) << c.mode;
  }
}

// Seen down y, the first two wings (out along z) spread and the other two close up.
TEST(ArrowPostScriptTest, WingPointsInBothPlanesThroughTheShaft) {
  ArrowElement arrow({P(0, 0, 0), P(1, 0, 0)}, kRed, Cartesian(), 1.0, 1.0, 0);
  ExportArgs args = ViewPage();
  // A quarter turn about x brings z into the page's y, so the pair that overlapped in the plain
  // view shows its spread of 0.05.
  args.view = Quat(1, 0, 0, 1, 90.0);
  std::vector<std::string> lines = Lines(PostScriptText(arrow, args));
  ASSERT_EQ(lines.size(), 5u);
  auto wing_y = [&lines](int i) {
    std::istringstream in(lines[i].substr(lines[i].find(" n ") + 3));
    double x = 0, y = 0;
    in >> x >> y;
    EXPECT_NEAR(x, 0.9, 1e-12) << lines[i];
    return y;
  };
  EXPECT_NEAR(std::fabs(wing_y(1)), 0.05, 1e-12);
  EXPECT_NEAR(wing_y(1) + wing_y(2), 0.0, 1e-12);
  EXPECT_NEAR(wing_y(3), 0.0, 1e-12);
  EXPECT_NEAR(wing_y(4), 0.0, 1e-12);
  // The head size stored in the arrow is not read: the vertices decide.
  arrow.setArrowLength(5.0);
  arrow.setArrowWidth(5.0);
  EXPECT_EQ(Lines(PostScriptText(arrow, args)), lines);
}

TEST(ArrowPostScriptTest, AlongZTheSideComesFromY) {
  // With a shaft of length 2 the wings start 0.2 back and 0.1 to the side. Their own starting
  // depth is 1.8, but the tag takes that of the tip, where each one ends.
  ArrowElement arrow({P(0, 0, 0), P(0, 0, 2)}, kRed, Cartesian(), 1.0, 1.0, 0);
  EXPECT_EQ(PostScriptText(arrow, ViewPage()),
            Segment("0 0", "0 0", "2") + Segment("0 -0.1", "0 0", "2") +
                Segment("0 0.1", "0 0", "2") + Segment("-0.1 0", "0 0", "2") +
                Segment("0.1 0", "0 0", "2"));
}

TEST(ArrowPostScriptTest, DashedShaftCountedFromTheTip) {
  // Again 5 parts of 0.22, now with a whole gap first at the tip: dashes run from 0.88 to 0.66 and
  // from 0.44 to 0.22. So n parts make (n - 1) / 2 dashes, against (n + 1) / 2 for a dashed line.
  // A single part is only that gap.
  DashArrowElement arrow({P(0, 0, 0), P(1.1, 0, 0)}, kRed, Cartesian(), 1.0, 1.0, 0);
  std::string const wings = Segment("0.99 0", "1.1 0", "0") + Segment("0.99 0", "1.1 0", "0") +
                            Segment("0.99 -0.055", "1.1 0", "0") +
                            Segment("0.99 0.055", "1.1 0", "0");
  EXPECT_EQ(PostScriptText(arrow, ViewPage()),
            Segment("0.88 0", "0.66 0", "0") + Segment("0.44 0", "0.22 0", "0") + wings);
  // Too short for a dash: only the head.
  DashArrow shorter({P(0, 0, 0), P(0.3, 0, 0)}, kRed, Cartesian(), 1.0, 1.0, 0);
  std::vector<std::string> lines = Lines(PostScriptText(shorter, ViewPage()));
  ASSERT_EQ(lines.size(), 4u);
  for (std::string const& line : lines) EXPECT_NE(line.find(" m 0.3 0 l "), std::string::npos);
  // Both heads on a dashed arrow whose tip only is inside.
  ExportArgs args = ViewPage();
  args.clip = glyphtest::Box(0.5, 2.0);
  DashArrow both({P(0, 0, 0), P(1.1, 1, 1)}, kRed, Cartesian(), 1.0, 1.0, 2);
  EXPECT_EQ(Lines(PostScriptText(both, args)).size(), 4u + 8u);  // 1.79 / 0.2: 8, made 9
  // With both ends outside, the heads are dropped along with the shaft.
  both.SetVertices({P(0, 0, 0), P(3, 3, 3)});
  EXPECT_EQ(PostScriptText(both, args), "");
}

TEST(ArrowPostScriptTest, ZeroLengthArrowWritesEveryLineAtItsEnds) {
  // Without a length the wing points fall on the end itself, and the shaft and 2 * 4 wings are
  // still written, 9 lines in all. The outer capture catches the two lines printed meanwhile.
  ArrowElement arrow({P(1, 1, 1), P(1, 1, 1)}, kRed, Cartesian(), 1.0, 1.0, 2);
  std::string text;
  qeltest::Captured said = qeltest::Capture([&] { text = PostScriptText(arrow, ViewPage()); });
  std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 9u);
  for (std::string const& line : lines) EXPECT_EQ(line + "\n", Segment("1 1", "1 1", "1"));
  EXPECT_EQ(Lines(said.out).size(), 2u) << said.out;
}

// A billboard whose picture the test sets.
class Picture : public BillBoard {
 public:
  // Fills the inherited members directly, so no image file is needed.
  Picture(image_info const& image, Cartesian const& at) {
    picture = image;
    vertices = {at};
  }
};

image_info Image(int w, int h, int type, std::vector<unsigned char> pixels) {
  return image_info(w, h, pixels.data(), type);
}

// One string of 8 bytes per colour component. readhexstring fills a whole string at a time, which
// is why samples come in blocks of 8.
std::string const kBillBoardHead =
    "gsave /rstr 8 string def /gstr 8 string def /bstr 8 string def %TEXT\n";
// With `true 3`, colorimage takes one data source per component and calls them in turn, so the
// samples must run 8 red, 8 green, 8 blue, then the next 8 red.
std::string const kSampleProcedures =
    "{ currentfile rstr readhexstring pop} bind %TEXT\n"
    "{ currentfile gstr readhexstring pop} bind %TEXT\n"
    "{ currentfile bstr readhexstring pop} bind %TEXT\n";

TEST(BillBoardPostScriptTest, PaddedRowsOfEightSamplesPerComponent) {
  // 10 x 2 RGB: red counts up along the row (and by 16 per row), green is 0x80 + x, blue 0xF0 - x.
  std::vector<unsigned char> pixels;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; ++x) {
      pixels.push_back(static_cast<unsigned char>(16 * y + x));
      pixels.push_back(static_cast<unsigned char>(0x80 + x));
      pixels.push_back(static_cast<unsigned char>(0xF0 - x));
    }
  // The vertex is a fraction of the page, not a point in the scene: 0.5 * 594 = 297 and 0.25 * 842
  // = 210.5. Its depth 7 does not appear in the output.
  Picture board(Image(10, 2, IMAGEINFO_RGB, pixels), P(0.5, 0.25, 7));
  // Ten samples fill one block and 2 places of a second, so each component ends its row with 6
  // zero bytes, 12 hex digits. The width written is therefore 16, not 10.
  std::string const pad = "000000000000";
  std::string const samples =
      "0001020304050607" "8081828384858687" "F0EFEEEDECEBEAE9"
      "0809" + pad + "8889" + pad + "E8E7" + pad +
      "1011121314151617" "8081828384858687" "F0EFEEEDECEBEAE9"
      "1819" + pad + "8889" + pad + "E8E7" + pad;
  EXPECT_EQ(PostScriptText(board), kBillBoardHead + "297 210.5 translate %TEXT\n" +
                                       "16 2 scale %TEXT\n" + "16 2 8 [16 0 0 2 0 0] %TEXT\n" +
                                       kSampleProcedures + "true 3 colorimage " + samples +
                                       " %TEXT\n" + "grestore %TEXT\n");
  board.SetScale(2.0, 0.25);
  EXPECT_NE(PostScriptText(board).find("\n32 0.5 scale %TEXT\n"), std::string::npos);
}

// A complete billboard is 9 lines, the eighth holding the samples. For another count the result
// names that count, so a failed comparison shows it.
std::string SampleLine(std::string const& text) {
  std::vector<std::string> lines = Lines(text);
  return lines.size() == 9 ? lines[7] : "(" + std::to_string(lines.size()) + " lines)";
}

TEST(BillBoardPostScriptTest, GreyRgbaAndUnpaddedPictures) {
  std::vector<unsigned char> eight;
  for (int x = 0; x < 8; ++x) eight.insert(eight.end(), {static_cast<unsigned char>(x), 0, 255});
  // Eight pixels fill a block exactly and need no padding. Grey levels are repeated for the three
  // components, and RGBA loses its alpha: the reds 1 and 10 become 010A, while 4 and 40 appear
  // nowhere.
  struct Case {
    image_info image;
    std::string samples;
  } const cases[] = {
      {Image(8, 1, IMAGEINFO_RGB, eight),
       "0001020304050607" "0000000000000000" "FFFFFFFFFFFFFFFF"},
      {Image(3, 1, IMAGEINFO_GREYSCALE, {5, 128, 255}),
       "0580FF0000000000" "0580FF0000000000" "0580FF0000000000"},
      {Image(2, 1, IMAGEINFO_RGBA, {1, 2, 3, 4, 10, 20, 30, 40}),
       "010A000000000000" "0214000000000000" "031E000000000000"},
  };
  for (Case const& c : cases) {
    Picture board(c.image, P(0, 0, 0));
    EXPECT_EQ(SampleLine(PostScriptText(board)), "true 3 colorimage " + c.samples + " %TEXT");
  }
}

TEST(BillBoardPostScriptTest, UnreadablePictureWritesNothing) {
  qeltest::TempDir dir;
  BillBoard board({P(0.5, 0.5, 0)}, Cartesian(), dir.file("missing.png").c_str(), 0);
  EXPECT_EQ(PostScriptText(board), "");
  Picture empty(image_info(), P(0, 0, 0));
  EXPECT_EQ(PostScriptText(empty), "");
}

TEST(BillBoardPostScriptTest, StreamFormattingIsLeftAsFound) {
  Picture board(Image(2, 1, IMAGEINFO_RGB, {10, 11, 12, 13, 14, 15}), P(0.5, 0.5, 0));
  Line line({P(0.123456789, 0, 0), P(1, 12.5, 0)}, kRed, Cartesian(), 1.0, 1.0);
  ExportArgs const a = ViewPage();
  std::string before, after;
  std::ios::fmtflags flags_before, flags_after;
  std::string text = glyphtest::StreamText([&](std::ofstream& out) {
    // Precision 4 turns 0.123456789 into 0.1235. The same line is written before and after the
    // billboard, which writes hex, so a setting left behind would show in the second copy or in
    // the two decimal numbers at the end.
    out.precision(4);
    flags_before = out.flags();
    auto write_line = [&] {
      line.DrawPostScript(out, a.view, 0, 0, 0, 0, a.object, a.origin, 0, 0, 1, 1, 1, a.clip);
    };
    write_line();
    board.DrawPostScript(out, a.view, 0, 0, 0, 0, a.object, a.origin, 297, 421, 1, 1, 1, a.clip);
    write_line();
    out << 255 << " " << 10;
    flags_after = out.flags();
    EXPECT_EQ(out.precision(), 4);
    EXPECT_EQ(out.fill(), ' ');
  });
  EXPECT_EQ(flags_after, flags_before);
  std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "1 slw n 0.1235 0 m 1 12.5 l  cp 1 0 0 srgb s %ZVALUE: 0");
  EXPECT_EQ(lines[10], lines[0]);
  EXPECT_EQ(lines[11], "255 10");
}

// Runs Ghostscript on the page; its exit status and what it said.
qeltest::CommandRun Ghostscript(std::string const& page, std::string const& picture) {
  // The 2>&1 folds standard error into the captured output, so run.out holds error messages too.
  // At 36 dots per inch a pixel covers 2 points, which keeps the picture small.
  return qeltest::RunCommand(std::string("'") + QEL_GHOSTSCRIPT +
                             "' -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r36 -sOutputFile='" +
                             picture + "' '" + page + "' 2>&1");
}

// What the page sorter does with a finished page: untagged lines before the last tagged one
// lead, then the depth-tagged lines by ascending depth, then the text lines in order, then the
// untagged lines after the last tagged one.
std::string SortPage(std::string const& page) {
  std::vector<std::string> lines = Lines(page);
  std::size_t last_tagged = 0;
  // This first pass is needed because an untagged line's place depends on whether a tagged one
  // still follows. Without tags last_tagged stays 0 and the lines go to the tail in order.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("%ZVALUE: ") != std::string::npos ||
        lines[i].find("%TEXT") != std::string::npos)
      last_tagged = i;
  std::vector<std::string> head, text, tail;
  std::vector<std::pair<double, std::string>> depth;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string const& line = lines[i];
    // rfind takes the last tag in a line, so a depth tag at its end counts before one that a label
    // carries within the same line.
    std::size_t tag = line.rfind("%ZVALUE: ");
    if (tag != std::string::npos)
      depth.emplace_back(std::stod(line.substr(tag + 9)), line);
    else if (line.find("%TEXT") != std::string::npos)
      text.push_back(line);
    else
      (i < last_tagged ? head : tail).push_back(line);
  }
  // Stable, so that shapes of equal depth are painted in the order they were written.
  std::stable_sort(depth.begin(), depth.end(),
                   [](auto const& a, auto const& b) { return a.first < b.first; });
  std::string sorted;
  for (auto const& line : head) sorted += line + "\n";
  for (auto const& line : depth) sorted += line.second + "\n";
  for (auto const& line : text) sorted += line + "\n";
  for (auto const& line : tail) sorted += line + "\n";
  return sorted;
}

// The procedure names the writers' lines use, as the page header defines them.
char const kProlog[] =
    "%!PS-Adobe-3.0\n"
    "/n {newpath} bind def /m {moveto} bind def /l {lineto} bind def\n"
    "/cp {closepath} bind def /s {stroke} bind def /gs {gsave} bind def\n"
    "/gr {grestore} bind def /slw {setlinewidth} bind def /srgb {setrgbcolor} bind def\n"
    "/ff {findfont} bind def /scf {scalefont} bind def /sf {setfont} bind def\n"
    "/sc {scale} bind def /sh {show} bind def\n";

// Parentheses delimit PostScript strings, a backslash starts an escape and % a comment, so such
// characters left as they are in a label or font name could break the program, and a raw newline
// would split a line from its tag.
TEST(PostScriptPageTest, EveryWriterAndHostileLabelsRunThroughGhostscript) {
  double const blue[3] = {0.1, 0.2, 0.9};
  std::vector<Primitive*> shapes = {
      new Line({P(-5, -5, 0), P(5, 5, 1)}, kRed, Cartesian(), 2.0, 1.0),
      new LineElement({P(-5, 5, 0), P(5, -5, 1)}, blue, Cartesian(), 1.0, 1.0),
      new DashLine({P(-6, 0, 0), P(6, 0, 0)}, blue, Cartesian(), 1.0, 1.0),
      new DashLineElement({P(0, -6, 0), P(0, 6, 0)}, kRed, Cartesian(), 1.0, 1.0),
      new Triangle({P(-4, -4, -1), P(0, -4, -1), P(-2, 0, -1)}, kRed, Cartesian(), 1.0, 0),
      new QuadElement({P(1, 1, 2), P(4, 1, 2), P(4, 4, 2), P(1, 4, 2)}, blue, Cartesian(), 1.0, 0),
      new ArrowElement({P(-6, -6, 0), P(-3, -6, 0)}, kRed, Cartesian(), 1.0, 1.0, 2),
      new Arrow({P(3, -6, 0), P(6, -3, 0)}, blue, Cartesian(), 1.0, 1.0, 0),
      new DashArrowElement({P(-6, 6, 0), P(-3, 3, 0)}, kRed, Cartesian(), 1.0, 1.0, 1),
      new DashArrow({P(3, 6, 0), P(6, 6, 3)}, blue, Cartesian(), 1.0, 1.0, 2),
      new SphereElement(P(2, -2, 0), kRed, Cartesian(), 1.0, 1.0, 1, 0),
      new Text(P(1, 1, 1), "unbalanced ) and ( and \\ and\nnew line\r%ZVALUE: 9",
               Cartesian(), 1.0, "times (new) /roman%", 14, "bold", "i"),
      new BillBoardText(P(0.1, 0.9, 0), "tab\there ((", Cartesian(), 1.0, "helvetica\n", 12,
                        "normal", "r"),
  };
  std::vector<unsigned char> pixels;
  // 13 columns do not fill whole blocks of 8, so padding is used here as well. Red 200 and blue 30
  // fall outside both colour counts below.
  for (int i = 0; i < 13 * 5; ++i) pixels.insert(pixels.end(), {200, static_cast<unsigned char>(4 * i), 30});
  shapes.push_back(new Picture(Image(13, 5, IMAGEINFO_RGB, pixels), P(0.7, 0.2, 0)));

  qeltest::TempDir dir;
  std::string body = glyphtest::StreamText([&](std::ofstream& out) {
    Quat const view(0.0, 0.0, 0.0, -1, 0.0);
    matrix const object(4, kdelta);
    for (Primitive* p : shapes)
      p->DrawPostScript(out, view, 0, 0, 0, 0, object, Cartesian(), 297, 421, 10, 10, 421,
                        Volume());
  });
  for (Primitive* p : shapes) delete p;
  // Each shape wrote something, every line of it tagged.
  for (std::string const& line : Lines(body))
    EXPECT_TRUE(line.find(" %ZVALUE: ") != std::string::npos ||
                line.find("%TEXT") != std::string::npos)
        << line;
  // The prolog stands before the last tagged line and showpage after it, so sorting leaves them at
  // the two ends of the page.
  std::string const page = SortPage(kProlog + body + "showpage\n");
  qeltest::WriteFile(dir.file("page.ps"), page);
  qeltest::CommandRun run = Ghostscript(dir.file("page.ps"), dir.file("page.ppm"));
  EXPECT_EQ(run.status, 0) << run.out << page;
  EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
  image_info picture(dir.file("page.ppm").c_str());
  ASSERT_GT(picture.get_width(), 0) << run.out;
  // Red ink from the triangle and blue from the quad reach the page.
  picture.convert_rgb();
  unsigned char const* p = picture.get_pixels();
  int red = 0, blueish = 0;
  for (int i = 0; i < picture.get_width() * picture.get_height(); ++i, p += 3) {
    // A view unit is about 21 pixels at this resolution, so the triangle's 8 square units cover
    // roughly 3500 pixels, far above the 20 required. The quad's blue arrives as about (26, 51,
    // 230), inside its limits.
    red += p[0] > 200 && p[1] < 60 && p[2] < 60;
    blueish += p[2] > 180 && p[0] < 60;
  }
  EXPECT_GT(red, 20);
  EXPECT_GT(blueish, 20);
}

}  // namespace
