// The ribbon and worm builder: hand-made guide data in, the display object's list read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "imaging/pixfile/image_info.h"
#include "molecule/mman_manager.h"
#include "molecule/splineinfo.h"
#include "primitives/buildspline.h"
#include "primitives/cdisplayobject.h"
#include "primitives/ribbons.h"
#include "support/huemath/rgbreps.h"
#include "support/settingsbag/paramsmanager.h"
#include "support/splinekit/splines.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using Points = std::vector<Cartesian>;
using glyphtest::P;

// Reads what a built ribbon keeps.
struct Peek : ArrowHeadRibbon {
  // Deriving from the ribbon class gives access to its protected fields. A pointer to an inherited
  // member has the type of the class that declares it, which is why these can be applied to a
  // plain Ribbon that is not a Peek.
  static Points Guide1(Ribbon const& r) { return r.*(&Peek::guide_a); }
  static Points Guide2(Ribbon const& r) { return r.*(&Peek::guide_b); }
  static Points Colours(Ribbon const& r) { return r.*(&Peek::point_colours); }
  static double End(Ribbon const& r) { return r.*(&Peek::min_width); }
  static double Middle(Ribbon const& r) { return r.*(&Peek::max_width); }
  static double Thickness(Ribbon const& r) { return r.*(&Peek::thickness); }
  static int Style(Ribbon const& r) { return r.*(&Peek::style_code); }
  static int Taper(Ribbon const& r) { return r.*(&Peek::taper_points); }
  static int Textured(Ribbon const& r) { return r.*(&Peek::textured); }
  static double HeadLength(ArrowHeadRibbon const& r) { return r.*(&Peek::head_length); }
  static double HeadWidth(ArrowHeadRibbon const& r) { return r.*(&Peek::head_width); }
};

// Colour number k is (k / 10, 0, 0), so a primitive's red tells its colour number.
void TenthColours() {
  // The directory is removed on return, so the table has to be read in full by SetFile before
  // then. Closing the stream first makes sure that the ten rows are on disk when it reads them.
  qeltest::TempDir dir;
  std::ofstream out(dir.file("colours.txt"));
  for (int k = 0; k < 10; ++k) out << "c" << k << "," << k / 10.0 << ",0,0,1\n";
  out.close();
  std::string path = dir.file("colours.txt");
  ASSERT_TRUE(RGBReps::SetFile(path));
}

// The widths all differ (0.2, 1.5, 1.8, 1.2, 0.9), so a size read back from a primitive tells
// which key it came from. The quality goes into the separate global store.
struct Params {
  CParamsManager rep, global;
  explicit Params(int quality = 0) {
    rep.SetFloat("worm_width", 0.2f);
    rep.SetFloat("ribbon_width", 1.5f);
    rep.SetInt("ribbon_style", 2);
    rep.SetInt("helix_style", 3);
    rep.SetInt("two_colour_ribbon", 1);
    rep.SetFloat("arrow_width", 1.8f);
    rep.SetFloat("alpha_helix_width", 1.2f);
    rep.SetFloat("helix_tube_diameter", 0.9f);
    global.SetInt("solid_quality", quality);
  }
};

// n points along x, 0.5 apart; guide vectors along z and y; residue colours (0, 0.01 k, 0).
Points Line(int n, double step = 0.5) {
  Points p;
  for (int i = 0; i < n; ++i) p.push_back(P(step * i, 0, 0));
  return p;
}
// Residue colours vary in green and piece colours in red, so the two cannot be confused when read
// back.
Cartesian ResidueColour(int k) { return Cartesian(0.0, 0.01 * k, 0.0, 1.0); }

// One protein guide chain; guide lists and colours of the given lengths (-1: one per point,
// or for colours one per residue at accuracy a).
SplineInfo Chain(Points const& points, std::vector<std::vector<int>> const& segments,
                 int residues = -1) {
  // Each segment is a pair of first residue and code. With residues left at -1 the loop does not
  // run and the chain gets an empty colour list, which tests use for pieces without point colours.
  SplineInfo info;
  info.protein_points.push_back(points);
  info.protein_guide1.push_back(Points(points.size(), P(0, 0, 1)));
  info.protein_guide2.push_back(Points(points.size(), P(0, 1, 0)));
  info.protein_segments.push_back(segments);
  Points colours;
  for (int k = 0; k < residues; ++k) colours.push_back(ResidueColour(k));
  info.protein_colours.push_back(colours);
  return info;
}

// The result is the display object's entire list, so a fresh object is needed to see one build
// alone. The primitives are not freed with the object: whoever passed it must delete them.
std::vector<Primitive*> Build(SplineInfo const& info, int mode, Params const& params,
                              Displayobject& obj, std::string const& texture = "") {
  build_spline(info, obj, mode, params.rep, params.global, "", texture);
  return obj.GetPrimitives();
}

enum class Kind { kRibbon, kWorm, kArrow, kOther };
// The exact type is compared because worms and arrow heads are ribbons too, and a dynamic_cast to
// Ribbon would accept them. Anything else, such as the texture switches, comes out as kOther.
Kind KindOf(Primitive const* p) {
  if (typeid(*p) == typeid(ArrowHeadRibbon)) return Kind::kArrow;
  if (typeid(*p) == typeid(Worm)) return Kind::kWorm;
  if (typeid(*p) == typeid(Ribbon)) return Kind::kRibbon;
  return Kind::kOther;
}

// Inverts TenthColours: a red of 0.7 gives 7. Rounding matters, since a product just under 7 would
// otherwise be cut to 6.
int ColourNumber(Primitive const* p) { return static_cast<int>(std::lround(p->GetColour()[0] * 10)); }

class BuildSpline : public ::testing::Test {
 protected:
  void SetUp() override { TenthColours(); }
  Displayobject obj;
  // Frees what was built into obj. Tests that build into a local display object have to delete
  // those primitives themselves.
  ~BuildSpline() override {
    for (Primitive* p : obj.GetPrimitives()) delete p;
  }
};

TEST_F(BuildSpline, QualityGivesAccuracyAndSteps) {
  // Quality is held to 0 through 5: -3 gives the values of 0, and 9 those of 5. The first number
  // is the points per residue step, read back as the taper length; the second is the step count,
  // which a worm stores unpacked as its style.
  struct Case { int quality, a, q; };
  for (Case c : {Case{0, 4, 8}, Case{2, 12, 24}, Case{5, 24, 72}, Case{-3, 4, 8}, Case{9, 24, 72}}) {
    Displayobject d;
    auto prims = Build(Chain(Line(10), {{0, 0}}), 0, Params(c.quality), d);
    ASSERT_EQ(prims.size(), 1u) << c.quality;
    auto const& worm = static_cast<Ribbon const&>(*prims[0]);
    EXPECT_EQ(Peek::Taper(worm), c.a) << c.quality;
    EXPECT_EQ(Peek::Style(worm), c.q) << c.quality;
    delete prims[0];
  }
}

// Every row of the primitive table at a = 4, q = 8, on one segment of 30 points.
TEST_F(BuildSpline, PrimitiveTable) {
  // A flat piece stores its style as a negative packed number: the style from bit 16 up, the
  // two-colour flag at bit 20 and the step count in the low bits. The helix gives -(196608 +
  // 1048576 + 8) = -1245192 and the arrow -(131072 + 8) = -131080. A positive 8 is the step count
  // alone.
  int const flat_helix = -((3 << 16) | (1 << 20) | 8), flat_arrow = -((2 << 16) | 8);
  struct Row { int code, mode; Kind kind; int colour; double end, middle; int style; };
  // The colour number is the segment code plus one, so code 6 gives 7 and code 0 gives 1. Mode
  // changes the shape but not the colour: code 1 is an arrow in modes 4 and 6, and a plain ribbon
  // of even width 0.2 in modes 5 and 0.
  Row const rows[] = {
      {6, 4, Kind::kRibbon, 7, 0.2, 1.2, flat_helix}, {6, 5, Kind::kRibbon, 7, 0.2, 0.2, 8},
      {1, 4, Kind::kArrow, 2, 0.2, 1.2, flat_arrow},  {1, 6, Kind::kArrow, 2, 0.2, 1.2, flat_arrow},
      {1, 5, Kind::kRibbon, 2, 0.2, 0.2, 8},          {1, 0, Kind::kRibbon, 2, 0.2, 0.2, 8},
      {0, 4, Kind::kWorm, 1, 0.2, 0.2, 8},            {3, 6, Kind::kWorm, 4, 0.2, 0.2, 8},
      {0, 0, Kind::kWorm, 1, 0.2, 0.2, 8},            {7, 5, Kind::kWorm, 8, 0.2, 0.2, 8},
  };
  Points const points = Line(30);
  for (Row const& r : rows) {
    Displayobject d;
    auto prims = Build(Chain(points, {{0, r.code}}, 8), r.mode, Params(), d);
    ASSERT_EQ(prims.size(), 1u) << r.code << " " << r.mode;
    auto const& p = static_cast<Ribbon const&>(*prims[0]);
    EXPECT_EQ(KindOf(&p), r.kind) << r.code << " " << r.mode;
    EXPECT_EQ(ColourNumber(&p), r.colour) << r.code << " " << r.mode;
    EXPECT_NEAR(Peek::End(p), r.end, 1e-6);
    EXPECT_NEAR(Peek::Middle(p), r.middle, 1e-6) << r.code << " " << r.mode;
    EXPECT_NEAR(Peek::Thickness(p), 0.2, 1e-6);
    EXPECT_EQ(Peek::Style(p), r.style) << r.code << " " << r.mode;
    EXPECT_EQ(Peek::Taper(p), 4);
    EXPECT_EQ(Peek::Textured(p), 0);
    EXPECT_DOUBLE_EQ(p.GetAlpha(), 1.0);
    // The origin is the piece's first point, and points, guides and colours come out at equal
    // length, 30 here.
    EXPECT_TRUE(glyphtest::Near(p.get_origin(), points[0]));
    EXPECT_EQ(p.GetVertices().size(), 30u);
    EXPECT_EQ(Peek::Guide1(p).size(), 30u);
    EXPECT_EQ(Peek::Colours(p).size(), 30u);
    if (r.kind == Kind::kArrow) {
      auto const& arrow = static_cast<ArrowHeadRibbon const&>(p);
      EXPECT_NEAR(Peek::HeadLength(arrow), 1.8, 1e-6);
      EXPECT_NEAR(Peek::HeadWidth(arrow), 1.8, 1e-6);
    }
    delete prims[0];
  }
}

// A helix of 30 points at a = 4 as three worms of 4, 20 and 8 points: T in the middle in mode
// 6, W in every mode that does not size the tube.
TEST_F(BuildSpline, HelixTubeIsThreeWorms) {
  Points const points = Line(30);
  for (int mode : {6, 0}) {
    Displayobject d;
    SplineInfo info = Chain(points, {{0, 6}}, 8);
    // Shortening one guide list shows that the cuts are counted from each list's own end. With 30
    // points the last worm starts at 30 - 8 = 22 and the middle covers 3 to 22, which is 20. With
    // 25 guides it starts at 17, so the middle gets 3 to 17, which is 15.
    info.protein_guide1[0].resize(25);  // each list is cut by its own length
    auto prims = Build(info, mode, Params(), d);
    ASSERT_EQ(prims.size(), 3u);
    double const middle = mode == 6 ? 0.9 : 0.2;
    struct Expect { std::size_t from, count, guides; double size; };
    // Neighbouring worms share a point, so the counts add up to 32 for 30 points. The middle's
    // size of 0 is a filler that the loop replaces with the size for the mode.
    Expect const parts[] = {{0, 4, 4, 0.2}, {3, 20, 15, 0}, {22, 8, 8, 0.2}};
    for (int i = 0; i < 3; ++i) {
      auto const& w = static_cast<Ribbon const&>(*prims[i]);
      double const size = i == 1 ? middle : parts[i].size;
      EXPECT_EQ(KindOf(&w), Kind::kWorm);
      EXPECT_EQ(ColourNumber(&w), 7);
      ASSERT_EQ(w.GetVertices().size(), parts[i].count) << mode << " " << i;
      EXPECT_TRUE(glyphtest::Near(w.GetVertices()[0], points[parts[i].from]));
      EXPECT_EQ(Peek::Guide1(w).size(), parts[i].guides) << i;
      EXPECT_EQ(Peek::Colours(w).size(), parts[i].count);
      for (double v : {Peek::End(w), Peek::Middle(w), Peek::Thickness(w)}) EXPECT_NEAR(v, size, 1e-6);
      // All three worms keep the first point of the whole helix as their origin, not their own
      // first point.
      EXPECT_TRUE(glyphtest::Near(w.get_origin(), points[0]));
      delete prims[i];
    }
  }
}

// Helices of 4 points are worms; of 5 the mode's form, except a tube too short for its middle.
TEST_F(BuildSpline, ShortHelices) {
  struct Case { int n, mode; std::size_t count; Kind kind; };
  // At a = 4 the end worms take 4 and 8 points. With 12 points the middle covers 3 to 4 and can be
  // drawn; with 11 it would be the single point 3, so the helix stays one worm. Two points are too
  // few for any piece.
  for (Case c : {Case{4, 4, 1, Kind::kWorm}, Case{5, 4, 1, Kind::kRibbon}, Case{5, 6, 1, Kind::kWorm},
                 Case{11, 0, 1, Kind::kWorm}, Case{12, 0, 3, Kind::kWorm}, Case{2, 4, 0, Kind::kWorm}}) {
    Displayobject d;
    auto prims = Build(Chain(Line(c.n), {{0, 6}}), c.mode, Params(), d);
    ASSERT_EQ(prims.size(), c.count) << c.n << " " << c.mode;
    for (Primitive* p : prims) {
      EXPECT_EQ(KindOf(p), c.kind) << c.n << " " << c.mode;
      EXPECT_EQ(ColourNumber(p), 7);
      if (c.count == 1) {
        EXPECT_EQ(p->GetVertices().size(), std::size_t(c.n));
        // The chain was made without residue colours, so the piece carries none and is drawn in
        // its single colour.
        EXPECT_TRUE(Peek::Colours(static_cast<Ribbon const&>(*p)).empty());
      }
      delete p;
    }
  }
}

TEST_F(BuildSpline, ArrowHeads) {
  struct Case { float width; int style; double A1, A2; int code; };
  // An arrow_width within 0.005 of zero gives a head length of 1.0 instead of the tiny value. The
  // head width is never under 1.2 in these cases, equal to alpha_helix_width here: 0.5 gives 1.2
  // but 1.8 stays 1.8. Ribbon style 0 leaves the step count unpacked.
  for (Case c : {Case{0.005f, 0, 1.0, 1.2, 8}, Case{0.5f, 2, 0.5, 1.2, -((2 << 16) | 8)},
                 Case{-0.005f, 0, 1.0, 1.2, 8}, Case{1.8f, 5, 1.8, 1.8, -((5 << 16) | 8)}}) {
    Params params;
    params.rep.SetFloat("arrow_width", c.width);
    params.rep.SetInt("ribbon_style", c.style);
    Displayobject d;
    auto prims = Build(Chain(Line(12), {{0, 1}}), 4, params, d);
    ASSERT_EQ(prims.size(), 1u);
    auto const& arrow = static_cast<ArrowHeadRibbon const&>(*prims[0]);
    ASSERT_EQ(KindOf(&arrow), Kind::kArrow);
    EXPECT_NEAR(Peek::HeadLength(arrow), c.A1, 1e-6) << c.width;
    EXPECT_NEAR(Peek::HeadWidth(arrow), c.A2, 1e-6) << c.width;
    EXPECT_EQ(Peek::Style(arrow), c.code) << c.style;
    delete prims[0];
  }
}

// Residues 0, 3, 5 and 9 start a coil, a helix, a strand and a coil; 12 residues at a = 4 give
// 45 points. Consecutive pieces share their end points.
TEST_F(BuildSpline, CutsChainAtSegments) {
  Points const points = Line(45);
  auto prims = Build(Chain(points, {{0, 0}, {3, 6}, {5, 1}, {9, 0}}, 12), 4, Params(), obj);
  ASSERT_EQ(prims.size(), 4u);
  struct Expect { Kind kind; std::size_t from, count; };
  // Each start is the previous one plus four points per residue: 3 residues give 12, 2 more give
  // 20, 4 more give 36. A piece includes its end point, hence 12 + 1 = 13, 9 and 17 points, and
  // the last takes what is left, 36 to 44.
  Expect const pieces[] = {{Kind::kWorm, 0, 13}, {Kind::kRibbon, 12, 9}, {Kind::kArrow, 20, 17},
                           {Kind::kWorm, 36, 9}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(KindOf(prims[i]), pieces[i].kind) << i;
    Points const v = prims[i]->GetVertices();
    ASSERT_EQ(v.size(), pieces[i].count) << i;
    EXPECT_TRUE(glyphtest::Near(v.front(), points[pieces[i].from])) << i;
    EXPECT_TRUE(glyphtest::Near(prims[i]->get_origin(), points[pieces[i].from])) << i;
  }
}

// The first piece starts on the chain's first point whatever its first residue's number; only
// the differences between segment starts count.
TEST_F(BuildSpline, FirstSegmentStartsAtTheFirstPoint) {
  Points const points = Line(30);
  // The starts 7 and 10 differ by 3 residues, so the cut is at point 12. Counting from residue 0
  // would put it at 40, past the end of the 30 points.
  auto prims = Build(Chain(points, {{7, 0}, {10, 6}}), 4, Params(), obj);
  ASSERT_EQ(prims.size(), 2u);
  EXPECT_EQ(prims[0]->GetVertices().size(), 13u);
  EXPECT_TRUE(glyphtest::Near(prims[0]->GetVertices().front(), points[0]));
  EXPECT_TRUE(glyphtest::Near(prims[1]->GetVertices().front(), points[12]));
  EXPECT_EQ(prims[1]->GetVertices().size(), 18u);
}

// A piece takes one point more where the chain breaks two points after its end (points more
// than 15 / a apart) and where its end point comes just before the chain's last.
TEST_F(BuildSpline, ExtraPointAtBreaksAndChainEnd) {
  Points gap = Line(25);
  // The cut is at point 12, so the break between 14 and 15 is two points past it. The limit at a =
  // 4 is 3.75, and the step there grows from 0.5 to 4.3.
  for (std::size_t i = 15; i < gap.size(); ++i) gap[i].x += 3.8;  // 4.3 > 15 / 4 from 14 to 15
  auto prims = Build(Chain(gap, {{0, 0}, {3, 0}}), 0, Params(), obj);
  ASSERT_EQ(prims.size(), 2u);
  // Points 0 to 13 instead of 0 to 12. The next piece still starts at 12, so the two overlap by
  // two points.
  EXPECT_EQ(prims[0]->GetVertices().size(), 14u);
  EXPECT_TRUE(glyphtest::Near(prims[0]->GetVertices().back(), gap[13]));
  EXPECT_TRUE(glyphtest::Near(prims[1]->GetVertices().front(), gap[12]));

  Points const end = Line(14);
  Displayobject d;
  // Here the cut at 12 is one short of the last point, 13, so the first piece takes that point as
  // well.
  auto ends = Build(Chain(end, {{0, 0}, {3, 0}}), 0, Params(), d);
  ASSERT_EQ(ends.size(), 1u);  // the last piece, P[12] and P[13], is too short
  EXPECT_EQ(ends[0]->GetVertices().size(), 14u);
  delete ends[0];

  Points const plain = Line(25);
  Displayobject e;
  // The control case: the same cut with no break and with points to spare gives the normal 13.
  auto straight = Build(Chain(plain, {{0, 0}, {3, 0}}), 0, Params(), e);
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_EQ(straight[0]->GetVertices().size(), 13u);
  for (Primitive* p : straight) delete p;
}

// Each step takes its first residue's colour; the last residue's colour is nowhere, and the
// piece's last colour repeats the one before it.
TEST_F(BuildSpline, ColourExpansion) {
  auto prims = Build(Chain(Line(13), {{0, 0}}, 4), 0, Params(), obj);
  ASSERT_EQ(prims.size(), 1u);
  Points expected;
  // Four residues at a = 4: points 0 to 3 take residue 0, 4 to 7 residue 1 and 8 to 11 residue 2.
  // Point 12 repeats residue 2 and does not move on to residue 3.
  for (int k : {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2}) expected.push_back(ResidueColour(k));
  Points const got = Peek::Colours(static_cast<Ribbon const&>(*prims[0]));
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(glyphtest::Near(got[i], expected[i])) << i;

  // A piece that runs into the last residue step: that step repeats the second-to-last
  // residue's colour, so the last residue's colour is nowhere.
  Displayobject whole;
  auto full = Build(Chain(Line(16), {{0, 0}}, 4), 0, Params(), whole);
  ASSERT_EQ(full.size(), 1u);
  Points const all = Peek::Colours(static_cast<Ribbon const&>(*full[0]));
  ASSERT_EQ(all.size(), 16u);
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_TRUE(glyphtest::Near(all[i], ResidueColour(std::min<int>(int(i) / 4, 2)))) << i;
  delete full[0];

  Displayobject one;
  // With a single residue there is no second-to-last one to repeat, so its own colour fills the
  // piece.
  auto single = Build(Chain(Line(3), {{0, 0}}, 1), 0, Params(), one);
  ASSERT_EQ(single.size(), 1u);
  Points const c = Peek::Colours(static_cast<Ribbon const&>(*single[0]));
  ASSERT_EQ(c.size(), 3u);
  for (Cartesian const& x : c) EXPECT_TRUE(glyphtest::Near(x, ResidueColour(0)));
  delete single[0];
}

TEST_F(BuildSpline, DropsCoincidentLastPoint) {
  Points points = Line(9);
  // The tenth point is 0.00005 from the ninth, close enough to count as the same place. The point
  // and both guide vectors at that position go, while the colour list keeps its ten entries, so
  // its length may exceed the number of points.
  points.push_back(points.back() + P(0.00005, 0, 0));
  auto prims = Build(Chain(points, {{0, 6}}, 3), 4, Params(), obj);
  ASSERT_EQ(prims.size(), 1u);
  auto const& r = static_cast<Ribbon const&>(*prims[0]);
  EXPECT_EQ(r.GetVertices().size(), 9u);
  EXPECT_EQ(Peek::Guide1(r).size(), 9u);
  EXPECT_EQ(Peek::Guide2(r).size(), 9u);
  EXPECT_EQ(Peek::Colours(r).size(), 10u);
}

TEST_F(BuildSpline, ChainsThatDrawNothingOrNoColours) {
  // Three chains with lists matched by position: the first has a single point, the second has no
  // segments, and the third has points and segments but lies past the end of the guide and colour
  // lists.
  SplineInfo info = Chain(Line(1), {{0, 0}}, 1);
  SplineInfo const bare = Chain(Line(20), {});
  info.protein_points.push_back(bare.protein_points[0]);
  info.protein_guide1.push_back(bare.protein_guide1[0]);
  info.protein_guide2.push_back(bare.protein_guide2[0]);
  info.protein_segments.push_back({});
  SplineInfo const plain = Chain(Line(20), {{0, 1}});
  info.protein_points.push_back(plain.protein_points[0]);
  info.protein_segments.push_back(plain.protein_segments[0]);
  // No guide vectors or colours for the third chain at all.
  auto prims = Build(info, 4, Params(), obj);
  // The third chain alone is drawn. Its missing lists are taken as empty, so the builder must
  // check each list's length before it reads a chain's entry.
  ASSERT_EQ(prims.size(), 1u);
  auto const& arrow = static_cast<Ribbon const&>(*prims[0]);
  EXPECT_EQ(KindOf(&arrow), Kind::kArrow);
  EXPECT_EQ(arrow.GetVertices().size(), 20u);
  EXPECT_TRUE(Peek::Colours(arrow).empty());
  EXPECT_TRUE(Peek::Guide1(arrow).empty());
}

// Nucleic chains come first: bands in modes 4 and 6, tubes otherwise, every colour kept.
TEST_F(BuildSpline, NucleicPieces) {
  SplineInfo info = Chain(Line(10), {{0, 0}});
  // The chain of two points is too short and draws nothing, so the three-point one yields the
  // single nucleic piece. Both get three residue colours.
  for (int n : {2, 3}) {
    info.nucleic_points.push_back(Line(n));
    info.nucleic_guide1.push_back(Points(n, P(0, 0, 1)));
    info.nucleic_guide2.push_back(Points(n, P(0, 1, 0)));
    info.nucleic_colours.push_back({ResidueColour(1), ResidueColour(2), ResidueColour(3)});
  }
  struct Case { int mode; double middle; int style; };
  // In mode 0 the nucleic piece is still a Ribbon by type, but with an even width of 0.2 and the
  // unpacked step count it is drawn as a tube.
  for (Case c : {Case{4, 1.5, -((2 << 16) | 8)}, Case{6, 1.5, -((2 << 16) | 8)}, Case{0, 0.2, 8}}) {
    Displayobject d;
    auto prims = Build(info, c.mode, Params(), d);
    ASSERT_EQ(prims.size(), 2u);
    auto const& band = static_cast<Ribbon const&>(*prims[0]);
    EXPECT_EQ(KindOf(&band), Kind::kRibbon);
    EXPECT_EQ(ColourNumber(&band), 1);
    EXPECT_EQ(band.GetVertices().size(), 3u);
    EXPECT_NEAR(Peek::End(band), 0.2, 1e-6);
    EXPECT_NEAR(Peek::Middle(band), c.middle, 1e-6) << c.mode;
    EXPECT_NEAR(Peek::Thickness(band), 0.2, 1e-6);
    EXPECT_EQ(Peek::Style(band), c.style) << c.mode;
    // Three residues times four points each give 12 colours although the piece has just 3 points.
    // Unlike in protein pieces, the last residue's colour is used.
    EXPECT_EQ(Peek::Colours(band).size(), 12u);
    EXPECT_TRUE(glyphtest::Near(Peek::Colours(band).back(), ResidueColour(3)));
    EXPECT_EQ(KindOf(prims[1]), Kind::kWorm);
    for (Primitive* p : prims) delete p;
  }
}

TEST(FitToPolynomial, ReplacesInnerPointsBySplineSamples) {
  Points points;
  for (int i = 0; i < 10; ++i) points.push_back(P(i, std::sin(i), 0.1 * i * i));
  // Ten points have 9 intervals, and 36 samples put 4 on each, so sample 4i stands against point
  // i. For example, point 7 is compared with sample 28.
  Points const curve = SplineCurve(points, 36, 2, 0);
  Points fitted = points;
  FitToPolynomial(fitted, 0);
  for (int i = 1; i <= 7; ++i) EXPECT_TRUE(glyphtest::Near(fitted[i], curve[4 * i], 1e-9)) << i;
  // The first point and the last two keep their values, so a caller cannot count on the tail being
  // smoothed.
  for (int i : {0, 8, 9}) EXPECT_TRUE(glyphtest::Near(fitted[i], points[i], 1e-12)) << i;

  // Three points are too few to fit, and the list must come back unchanged.
  Points three = {P(0, 0, 0), P(1, 2, 0), P(2, 0, 1)};
  Points const before = three;
  FitToPolynomial(three, 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(glyphtest::Near(three[i], before[i], 1e-12));
}

TEST_F(BuildSpline, BetaSurfaceListsRunsAndDrawsNothing) {
  std::string const path = "/usr/share/doc/mustang-testdata/examples/pdbs/1znf.pdb";
  if (!std::ifstream(path)) GTEST_SKIP() << "mustang-testdata is not installed";
  CMMANManager mol;
  ASSERT_EQ(mol.ReadCoorFile(path.c_str()), 0);
  // The secondary structure has to be computed before it can be listed, since both the expected
  // runs and the builder's output depend on it.
  ASSERT_EQ(mol.GetModel(1)->CalcSecStructure(true), 0);
  int codes[8] = {1, 1, 1, 0, 0, 0, 0, 0};
  std::string const runs = mol.ListSecStructure(codes, nullptr);
  ASSERT_FALSE(runs.empty());
  CParamsManager params;
  auto const out = qeltest::Capture([&] { build_beta_surface(&mol, -1, obj, params, nullptr); });
  // The expected text comes from the molecule's own listing, so this checks the framing lines and
  // the codes used, not what the runs contain. The assertion that runs is not empty keeps the
  // comparison from being about nothing.
  EXPECT_EQ(out.out, "build_beta_surface\n" + runs + "\nDone build_beta_surface\n");
  EXPECT_TRUE(obj.GetPrimitives().empty());
}

// A zinc finger in mode 4: one piece per segment, its helix a flat ribbon, consecutive pieces
// joined.
TEST_F(BuildSpline, ZincFingerRibbon) {
  std::string const path = "/usr/share/doc/mustang-testdata/examples/pdbs/1znf.pdb";
  if (!std::ifstream(path)) GTEST_SKIP() << "mustang-testdata is not installed";
  CMMANManager mol;
  ASSERT_EQ(mol.ReadCoorFile(path.c_str()), 0);
  ASSERT_EQ(mol.GetModel(1)->CalcSecStructure(true), 0);
  int const all = mol.NewSelection();
  mol.SelectAtoms(all, 0, 0, mmdb::SKEY_NEW);
  // Quality 2 means 12 points per residue, so the guide data is sampled at 12 too. With any other
  // sampling, the cuts computed from residue numbers would fall at the wrong points.
  Params params(2);
  SplineInfo const info = GetSplineInfo(&mol, all, nullptr, 12, 0, 0, 1, 0, 0);
  ASSERT_EQ(info.protein_points.size(), 1u);
  auto prims = Build(info, 4, params, obj);
  std::size_t const segments = info.protein_segments[0].size();
  ASSERT_GE(segments, 2u);
  ASSERT_EQ(prims.size(), segments);
  int helices = 0;
  for (std::size_t k = 0; k < segments; ++k) {
    int const code = info.protein_segments[0][k][1];
    if (code == 6) {
      ++helices;
      EXPECT_EQ(KindOf(prims[k]), Kind::kRibbon);
      // The same packing as in the primitive table, with 24 steps for quality 2 in place of 8.
      EXPECT_EQ(Peek::Style(static_cast<Ribbon const&>(*prims[k])), -((3 << 16) | (1 << 20) | 24));
    }
    if (k > 0) {
      Points const prev = prims[k - 1]->GetVertices(), v = prims[k]->GetVertices();
      // A piece normally starts on the last point of the one before. If that one took an extra
      // point at a break or near the chain's end, the shared point is its second to last.
      EXPECT_TRUE(glyphtest::Near(v.front(), prev.back()) ||
                  glyphtest::Near(v.front(), prev[prev.size() - 2])) << k;
    }
  }
  EXPECT_EQ(helices, 1);
  EXPECT_TRUE(glyphtest::Near(prims.front()->GetVertices().front(), info.protein_points[0].front()));
  EXPECT_TRUE(glyphtest::Near(prims.back()->GetVertices().back(), info.protein_points[0].back()));
}

// The texture: drawables before and after the pieces switch it on and off; the call itself
// leaves the texture state as it found it.
class BuildSplineTexture : public glyphtest::GLTest {
 protected:
  // The base class sets up GL first. The image is 4 by 4 with three bytes per pixel, 48 in all,
  // and the largest value, 47 * 5 = 235, still fits in a byte.
  void SetUp() override {
    glyphtest::GLTest::SetUp();
    TenthColours();
    unsigned char pixels[4 * 4 * 3];
    for (int i = 0; i < 48; ++i) pixels[i] = static_cast<unsigned char>(i * 5);
    image_info image(4, 4, pixels, IMAGEINFO_RGB);
    image.write(image_path.c_str(), 100);
  }
  // The primitives are deleted before the base class takes down the GL setup they were drawn with.
  void TearDown() override {
    for (Displayobject* d : {&first, &second})
      for (Primitive* p : d->GetPrimitives()) delete p;
    glyphtest::GLTest::TearDown();
  }
  GLuint Bound() { return static_cast<GLuint>(glyphtest::IntegerState(GL_TEXTURE_BINDING_2D)); }
  bool AnyTexturing() {
    return glyphtest::Enabled(GL_TEXTURE_2D) || glyphtest::Enabled(GL_TEXTURE_GEN_S) ||
           glyphtest::Enabled(GL_TEXTURE_GEN_T);
  }
  // The path below is made from this directory when the members are initialised, so it has to be
  // declared first.
  qeltest::TempDir dir;
  std::string image_path = dir.file("texture.png");
  Displayobject first, second;
  // A helix and a coil, so in mode 4 a build gives two pieces, or four drawables with the two
  // texture switches.
  SplineInfo info = Chain(Line(30), {{0, 6}, {4, 0}}, 8);
};

TEST_F(BuildSplineTexture, SwitchesAroundThePieces) {
  GLuint mine = 0;
  glGenTextures(1, &mine);
  // A texture of the test's own is bound beforehand, so that a build which leaves a different one
  // bound is noticed.
  glBindTexture(GL_TEXTURE_2D, mine);
  auto prims = Build(info, 4, Params(), first, image_path);
  EXPECT_EQ(Bound(), mine);
  EXPECT_FALSE(AnyTexturing());
  ASSERT_EQ(prims.size(), 4u);
  EXPECT_EQ(KindOf(prims[0]), Kind::kOther);
  EXPECT_EQ(KindOf(prims[1]), Kind::kRibbon);
  EXPECT_EQ(KindOf(prims[3]), Kind::kOther);
  // The switches have no geometry of their own: they count no simple primitives, write no text for
  // POV-Ray and stay opaque even when told to be transparent.
  for (Primitive* p : {prims[0], prims[3]}) {
    EXPECT_EQ(p->GetNumberOfSimplePrimitives(), 0);
    p->set_transparent(1);
    EXPECT_EQ(p->get_transparent(), 0);
    EXPECT_EQ(glyphtest::PovrayText(*p), "");
  }

  // Drawing the first switch is what binds the texture and turns on texturing with sphere-mapped
  // coordinates; the build alone changed nothing visible in the GL state.
  prims[0]->draw(nullptr, 0);
  GLuint const texture = Bound();
  EXPECT_NE(texture, 0u);
  EXPECT_NE(texture, mine);
  EXPECT_TRUE(glIsTexture(texture));
  EXPECT_TRUE(glyphtest::Enabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glyphtest::Enabled(GL_TEXTURE_GEN_S));
  EXPECT_TRUE(glyphtest::Enabled(GL_TEXTURE_GEN_T));
  GLint env = 0, gen = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &gen);
  EXPECT_EQ(env, GL_MODULATE);
  EXPECT_EQ(gen, GL_SPHERE_MAP);
  // The closing switch must undo the opening one, or primitives drawn later would be textured as
  // well.
  prims[3]->draw(nullptr, 0);
  EXPECT_FALSE(AnyTexturing());

  first.draw(nullptr, 0, 2);  // the whole pass
  EXPECT_FALSE(AnyTexturing());

  // A second build reuses the texture.
  auto again = Build(info, 6, Params(), second, image_path);
  ASSERT_GE(again.size(), 2u);
  again[0]->draw(nullptr, 0);
  EXPECT_EQ(Bound(), texture);
  again.back()->draw(nullptr, 0);
  glDeleteTextures(1, &mine);
}

// Without a usable texture, or in modes 0, 7 and 8, no texture is made and nothing is added.
TEST_F(BuildSplineTexture, NoTextureNoDrawables) {
  struct Case { int mode; std::string file; };
  for (Case c : {Case{4, ""}, Case{0, image_path}, Case{7, image_path}, Case{8, image_path},
                 Case{4, dir.file("missing.png")}}) {
    GLuint before = 0, after = 0;
    // Names are generated before and after the build, and a difference of one means that none was
    // taken in between. This relies on the GL handing out texture names in sequence.
    glGenTextures(1, &before);
    Displayobject d;
    std::vector<Primitive*> prims;
    // Capture keeps messages, such as one about the missing image, out of the test output.
    qeltest::Capture([&] { prims = Build(info, c.mode, Params(), d, c.file); });
    glGenTextures(1, &after);
    EXPECT_EQ(after, before + 1) << c.mode << " " << c.file;
    EXPECT_FALSE(AnyTexturing());
    for (Primitive* p : prims) {
      // The pieces themselves may be drawn in these cases; what must not appear is a texture
      // switch.
      EXPECT_NE(KindOf(p), Kind::kOther) << c.mode;
      delete p;
    }
  }
}

}  // namespace
