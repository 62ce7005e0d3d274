/*
 * Tests the scene text that ribbons, worms and arrows write for POV-Ray. Pov runs a primitive's
 * writer into a string, and Lines, Count and Triangles take it apart, so the checks depend on
 * exact spacing and layout: declarations first, then meshes in which a triangle fills two lines.
 * Small gives a single segment with short round numbers, Make the longer, bent or tapered shapes.
 * The written z is the negative of the model's, which is why 0.25 appears as -0.25 and zero as -0.
 * Quality is read from the global RenderQuality while the text is written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "primitives/ribbons.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_ribbon_fixture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using ribbontest::Make;
using ribbontest::Open;
using ribbontest::P;
using ribbontest::Quality;
using ribbontest::Shape;

int const kFlat = -(1 << 16 | 24);
int const kRounded = -(2 << 16 | 24);
int const kFancy = -(3 << 16 | 24);
// Goes into a code before the sign is changed, as in -(3 << 16 | kTwoTone | 24); it can't be or-ed
// into kFancy, which is already negative.
int const kTwoTone = 1 << 20;

// Two points one apart along x, A = 0.5 y, B = 0.25 z, colours red and green, alpha 0.25.
template <typename Kind = Ribbon>
Open<Kind> Small(int style, bool colours = true, int transparent = 0) {
  std::vector<Cartesian> points = {P(0, 0, 0), P(1, 0, 0)};
  // The guides are of unit length; the widths 0.5 and 0.5 and the thickness 0.25 passed below
  // scale them. Equal widths and taper 0 keep both points alike.
  std::vector<Cartesian> A(2, P(0, 1, 0)), B(2, P(0, 0, 1));
  std::vector<Cartesian> c = {Cartesian(1, 0, 0, 1), Cartesian(0, 1, 0, 1)};
  if (!colours) c.clear();
  auto make = [&]() {
    // An arrow without a head has the ribbon's frames.
    if constexpr (std::is_same_v<Kind, ArrowHeadRibbon>)
      return Open<Kind>(points, A, B, ribbontest::kColour, Cartesian(), c, 0.5, 0.5, 0.25, -1.0,
                        1.0, 0.25, style, 0, 0);
    else
      return Open<Kind>(points, A, B, ribbontest::kColour, Cartesian(), c, 0.5, 0.5, 0.25, 0.25,
                        style, 0, 0);
  };
  Open<Kind> r = make();
  // Chooses between rgb and rgbt in the text. Alpha alone does not, as it is 0.25 for the opaque
  // ribbons too.
  r.set_transparent(transparent);
  return r;
}

std::string Pov(Primitive& p, glyphtest::ExportArgs const& args = glyphtest::ExportArgs()) {
  return glyphtest::PovrayText(p, args);
}

std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

int Count(std::string const& text, std::string const& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// The vector lines of the triangles, in order.
std::vector<std::string> Triangles(std::string const& text) {
  std::vector<std::string> out;
  std::vector<std::string> lines = Lines(text);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "smooth_triangle {") out.push_back(lines[i + 1]);
  return out;
}

std::string const kRed =
    "#declare texture_0 = texture { pigment { color rgb <1, 0, 0> }  finish {diffuse 1.0 "
    "specular 1.0} }\n";
std::string const kGreen =
    "#declare texture_1 = texture { pigment { color rgb <0, 1, 0> }  finish {diffuse 1.0 "
    "specular 1.0} }\n";
// The uneven spaces are part of the expected text. Counts of "#declare texture_" include this line
// along with the numbered colours.
std::string const kGreyDeclaration =
    "#declare texture_grey = texture { pigment { color rgb <0.6, 0.6 , 0.6 > }  finish {diffuse "
    "1.0 specular 1.0} }\n";
// Follows the last normal on the same line and closes the triangle. One texture is named three
// times, once per corner, so the triangle has a single colour.
std::string const kList0 = "   texture_list { texture_0 texture_0 texture_0 } }";
std::string const kList1 = "   texture_list { texture_1 texture_1 texture_1 } }";
std::string const kGreyList = "   texture_list { texture_grey texture_grey texture_grey } }";

TEST(RibbonPovrayTest, FlatRibbonText) {
  // One segment gives four faces of two triangles, in the order -A, +A, +B, -B. Their texture_0 is
  // the colour of the segment's first point, whereas GetSimplePrimitives gives a piece the colour
  // of its end point.
  auto ribbon = Small(kFlat);
  EXPECT_EQ(
      Pov(ribbon),
      kRed + kGreen +
          "mesh {\n"
          "smooth_triangle {\n"
          "  < 0, -0.5, -0.25>,  < 0, 1, -0>,  < 0, -0.5, 0.25>,  < 0, 1, -0>,  < 1, -0.5, 0.25>,  < 0, 1, -0>   texture_list { texture_0 texture_0 texture_0 } }\n"
          "smooth_triangle {\n"
          "  < 0, -0.5, -0.25>,  < 0, 1, -0>,  < 1, -0.5, 0.25>,  < 0, 1, -0>,  < 1, -0.5, -0.25>,  < 0, 1, -0>   texture_list { texture_0 texture_0 texture_0 } }\n"
          "smooth_triangle {\n"
          "  < 0, 0.5, -0.25>,  < 0, 1, -0>,  < 0, 0.5, 0.25>,  < 0, 1, -0>,  < 1, 0.5, 0.25>,  < 0, 1, -0>   texture_list { texture_0 texture_0 texture_0 } }\n"
          "smooth_triangle {\n"
          "  < 0, 0.5, -0.25>,  < 0, 1, -0>,  < 1, 0.5, 0.25>,  < 0, 1, -0>,  < 1, 0.5, -0.25>,  < 0, 1, -0>   texture_list { texture_0 texture_0 texture_0 } }\n"
          "smooth_triangle {\n"
          "  < 0, 0.5, -0.25>,  < 0, 0, -1>,  < 0, -0.5, -0.25>,  < 0, 0, -1>,  < 1, -0.5, -0.25>,  < 0, 0, -1>   texture_list { texture_0 texture_0 texture_0 } }\n"
          "smooth_triangle {\n"
          "  < 0, 0.5, -0.25>,  < 0, 0, -1>,  < 1, 0.5, -0.25>,  < 0, 0, -1>,  < 1, -0.5, -0.25>,  < 0, 0, -1>   texture_list { texture_0 texture_0 texture_0 } }\n"
          "smooth_triangle {\n"
          "  < 0, 0.5, 0.25>,  < 0, 0, -1>,  < 0, -0.5, 0.25>,  < 0, 0, -1>,  < 1, -0.5, 0.25>,  < 0, 0, -1>   texture_list { texture_0 texture_0 texture_0 } }\n"
          "smooth_triangle {\n"
          "  < 0, 0.5, 0.25>,  < 0, 0, -1>,  < 1, 0.5, 0.25>,  < 0, 0, -1>,  < 1, -0.5, 0.25>,  < 0, 0, -1>   texture_list { texture_0 texture_0 texture_0 } }\n"
          "}\n");
}

TEST(RibbonPovrayTest, EllipticalRibbonInTwoDegreeSlicesAtRenderQuality) {
  for (int style : {8, -24, 4}) {
    auto ribbon = Small(style);
    Quality q(1, 0);  // the finest accuracy, whatever the code says
    std::string text = Pov(ribbon);
    EXPECT_EQ(text.substr(0, kRed.size() + kGreen.size() + 7), kRed + kGreen + "mesh {\n");
    auto lines = Lines(text);
    // Two declarations, the mesh line, 180 slices of two triangles with two lines each, and the
    // closing brace.
    ASSERT_EQ(lines.size(), 2u + 1 + 360 * 2 + 1) << style;
    EXPECT_EQ(lines.back(), "}");
    // Slice 0 runs from -2 to 0 degrees: point 0 at 0, point 1 at 0, point 1 at -2 degrees.
    EXPECT_EQ(lines[4],
              "  < 0, 0.5, -0>,  < 0, 2, -0>,  < 1, 0.5, -0>,  < 0, 2, -0>,  < 1, 0.499695, "
              "0.00872487>,  < 0, 1.99878, 0.139598>" +
                  kList0);
    EXPECT_EQ(lines[6],
              "  < 0, 0.5, -0>,  < 0, 2, -0>,  < 1, 0.499695, 0.00872487>,  < 0, 1.99878, "
              "0.139598>,  < 0, 0.499695, 0.00872487>,  < 0, 1.99878, 0.139598>" +
                  kList1);
    EXPECT_EQ(Count(text, kList0), 180);
    EXPECT_EQ(Count(text, kList1), 180);
  }
}

// The round parts take the slices per turn that the primitive's own draw takes, within 4 to 180.
TEST(RibbonPovrayTest, SlicesFollowTheAccuracyTheDrawDecodes) {
  struct Case {
    char const* name;
    int style;
    int ribbon, worm, arrow;  // slices per turn
  };
  // A positive code means the same to the three kinds. A packed one gives a worm 8 slices whatever
  // its accuracy, so -12 means 12 slices for the ribbon and the arrow but 8 for the worm.
  // Accuracies out of range are clamped: 400 becomes 180, and a packed 2 becomes 4.
  Case const cases[] = {
      {"elliptical 8", 8, 8, 8, 8},
      {"elliptical 24", 24, 24, 24, 24},
      {"packed elliptical 12", -12, 12, 8, 12},
      {"rounded 24", kRounded, 24, 8, 24},
      {"finer than 2 degrees", 400, 180, 180, 180},
      {"coarser than 4 slices", -(2 << 16 | 2), 4, 8, 4},
  };
  for (Case const& c : cases) {
    auto ribbon = Small(c.style);
    auto worm = Small<Worm>(c.style);
    auto arrow = Small<ArrowHeadRibbon>(c.style);
    struct Written {
      Ribbon* primitive;
      int slices;
      bool round;  // a worm is drawn elliptically whatever its code
    };
    bool const rounded = c.style == kRounded || c.style == -(2 << 16 | 2);
    for (Written w : {Written{&ribbon, c.ribbon, !rounded}, Written{&worm, c.worm, !rounded},
                      Written{&arrow, c.arrow, !rounded}}) {
      std::string const text = Pov(*w.primitive);
      // One segment: two triangles per slice, per tube for the rounded slab.
      int const triangles = w.round ? 2 * w.slices : 4 + 4 * w.slices;
      EXPECT_EQ(Count(text, "smooth_triangle {"), triangles) << c.name;
      if (!w.round) continue;
      // The first slice starts one slice below 0 degrees: point 1 at minus 360 / slices.
      double const t0 = -(360 / w.slices) / 360.0 * 6.283185307179586;
      std::ostringstream corner;
      corner << "  < 1, " << 0.5 * std::cos(t0) << ", " << -(0.25 * std::sin(t0)) << ">,";
      auto const lines = Lines(text);
      EXPECT_NE(lines[4].find(corner.str()), std::string::npos) << c.name << "\n" << lines[4];
    }
  }
}

TEST(RibbonPovrayTest, TransparentRibbonsUseRgbt) {
  auto ribbon = Small(kFancy, true, 1);
  std::string text = Pov(ribbon);
  // The fourth number is 1 - alpha = 0.75. Grey is declared for this code even without the
  // two-tone flag, and as plain rgb, so just the two point colours count as rgbt.
  EXPECT_EQ(Lines(text)[0],
            "#declare texture_0 = texture { pigment { color rgbt <1, 0, 0, 0.75> }  finish "
            "{diffuse 1.0 specular 1.0} }");
  EXPECT_EQ(Lines(text)[2], kGreyDeclaration.substr(0, kGreyDeclaration.size() - 1));
  EXPECT_EQ(Count(text, "rgbt"), 2);
}

TEST(RibbonPovrayTest, WithoutPointColoursEachMeshTakesThePrimitiveColour) {
  std::string const block =
      "  texture {\n"
      "    pigment { color rgbt <0.25, 0.5, 1, 0.75> }\n"
      "    finish {diffuse 1.0 specular 1.0}\n"
      "  }\n"
      "}\n";
  struct Case {
    int style;
    int meshes;
    bool grey;
  };
  for (Case c : {Case{8, 1, false}, Case{kFlat, 1, false}, Case{kRounded, 3, true},
                 Case{-(3 << 16 | kTwoTone | 24), 3, true}}) {
    auto ribbon = Small(c.style, false, 1);
    std::string text = Pov(ribbon);
    EXPECT_EQ(Count(text, "#declare texture_"), c.grey ? 1 : 0) << c.style;
    EXPECT_EQ(Count(text, block), c.meshes) << c.style;
    EXPECT_EQ(Count(text, "mesh {\n"), c.meshes);
    EXPECT_EQ(Count(text, "texture_list { texture_0"), 0);
    // Grey faces keep their list, the others end the triangle bare (as the pigment lines end).
    int bare = Count(text, "> }\n");
    int grey = Count(text, kGreyList);
    EXPECT_EQ(bare + grey, Count(text, "smooth_triangle {") + c.meshes);
    EXPECT_EQ(grey, c.style == -(3 << 16 | kTwoTone | 24) ? 2 : 0);
  }
  auto opaque = Small(8, false, 0);
  EXPECT_NE(Pov(opaque).find("    pigment { color rgb <0.25, 0.5, 1> }\n"), std::string::npos);
}

TEST(RibbonPovrayTest, FancySlabAndGreyFaces) {
  // The slab ends at the tube centres, 0.5 - 0.25 = 0.25, and its faces lie 0.7 * 0.25 = 0.175
  // from the middle. They come in the order +B, -B, and +B is the one with negative z in the text.
  auto ribbon = Small(-(3 << 16 | kTwoTone | 24));
  std::string text = Pov(ribbon);
  // Two points have no middle bend: the -B face (triangles 3 and 4) is the grey one.
  std::string const mesh1 =
      "mesh {\n"
      "smooth_triangle {\n"
      "  < 0, 0.25, -0.175>,  < 0, 0, -1>,  < 0, -0.25, -0.175>,  < 0, 0, -1>,  < 1, -0.25, -0.175>,  < 0, 0, -1>   texture_list { texture_0 texture_0 texture_0 } }\n"
      "smooth_triangle {\n"
      "  < 0, 0.25, -0.175>,  < 0, 0, -1>,  < 1, 0.25, -0.175>,  < 0, 0, -1>,  < 1, -0.25, -0.175>,  < 0, 0, -1>   texture_list { texture_0 texture_0 texture_0 } }\n"
      "smooth_triangle {\n"
      "  < 0, 0.25, 0.175>,  < 0, 0, -1>,  < 0, -0.25, 0.175>,  < 0, 0, -1>,  < 1, -0.25, 0.175>,  < 0, 0, -1>   texture_list { texture_grey texture_grey texture_grey } }\n"
      "smooth_triangle {\n"
      "  < 0, 0.25, 0.175>,  < 0, 0, -1>,  < 1, 0.25, 0.175>,  < 0, 0, -1>,  < 1, -0.25, 0.175>,  < 0, 0, -1>   texture_list { texture_grey texture_grey texture_grey } }\n"
      "}\n";
  ASSERT_EQ(text.substr(0, kRed.size() + kGreen.size() + kGreyDeclaration.size() + mesh1.size()),
            kRed + kGreen + kGreyDeclaration + mesh1);
  EXPECT_EQ(Count(text, "mesh {\n"), 3);
  EXPECT_EQ(Count(text, "smooth_triangle {"), 4 + 48 + 48);
  // The +W tube: radius |B| round S + W = (0, 0.25, 0); at 0 degrees its point is (0, 0.5, 0)
  // with normal unit(A) / |B|.
  auto triangles = Triangles(text);
  EXPECT_EQ(triangles[4].substr(0, 32), "  < 0, 0.5, -0>,  < 0, 4, -0>,  ");
  // The -W tube is centred on (0, -0.25, 0), so its point at 0 degrees has y = 0; the normal is
  // again 1 / 0.25 = 4 long.
  EXPECT_EQ(triangles[4 + 48].substr(0, 32), "  < 0, 0, -0>,  < 0, 4, -0>,  < ");

  // The rounded slab is as thick as its tubes.
  auto rounded = Small(kRounded);
  EXPECT_EQ(Triangles(Pov(rounded))[0].substr(0, 18), "  < 0, 0.25, -0.25");
}

// Ribbons of the fixture: bending towards +B, towards -B, or straight.
struct FaceCase {
  char const* name;
  int style;
  double bend;
  bool upper_grey, lower_grey;
};

TEST(RibbonPovrayTest, TwoToneGreysTheFaceTheRibbonBendsTowards) {
  int const fancy = -(3 << 16 | kTwoTone | 24), rounded = -(2 << 16 | kTwoTone | 24);
  std::vector<FaceCase> const cases = {
      {"fancy bending to +B", fancy, 0.05, true, false},
      {"fancy bending to -B", fancy, -0.05, false, true},
      {"fancy straight", fancy, 0.0, false, true},
      {"rounded bending to +B", rounded, 0.05, true, false},
      {"fancy without the flag", kFancy, -0.05, false, false},
  };
  for (FaceCase const& c : cases) {
    Shape s;
    s.n = 4;
    s.style = c.style;
    s.bend = c.bend;
    auto ribbon = Make(s);
    std::string text;
    qeltest::Capture([&] { text = Pov(ribbon); });
    auto lines = Lines(text);
    // Skips the four point colours and, where there is one, the grey declaration. The search
    // relies on the text having a mesh line.
    std::size_t first = 0;
    while (lines[first] != "mesh {") ++first;
    for (int k = 0; k < 3; ++k)
      for (int t = 0; t < 4; ++t) {
        // Two lines per triangle and four triangles per segment: triangle 2 of segment 1 is the
        // seventh of the mesh, so its vectors are at first + 2 + 12.
        std::string const& line = lines[first + 2 + 2 * (4 * k + t)];
        bool grey = t < 2 ? c.upper_grey : c.lower_grey;
        std::string own = "   texture_list { texture_" + std::to_string(k) + " texture_" +
                          std::to_string(k) + " texture_" + std::to_string(k) + " } }";
        EXPECT_EQ(line.substr(line.size() - (grey ? kGreyList : own).size()),
                  grey ? kGreyList : own)
            << c.name << " segment " << k << " triangle " << t;
      }
    EXPECT_EQ(Count(text, kGreyList), (c.upper_grey || c.lower_grey) ? 6 : 0) << c.name;
  }
}

TEST(RibbonPovrayTest, WritersFollowTheStyleCodeAsRibbonsAndWormsAlike) {
  struct Case {
    int style;
    int triangles;       // of the ribbon and the arrow, whose accuracy is 24
    int worm_triangles;  // a worm's round parts take 8 slices for these codes
    bool grey_declared;
  };
  // Type 9 is written as a flat box of 8 triangles, like type 1. With a worm's 8 slices a slab
  // comes to 4 + 4 * 8 = 36 triangles.
  for (Case c : {Case{8, 16, 16, false}, Case{-(1 << 16 | 24), 8, 8, false},
                 Case{-(9 << 16 | 24), 8, 8, false}, Case{kRounded, 100, 36, true},
                 Case{-(3 << 16 | kTwoTone | 24), 100, 36, true}}) {
    auto ribbon = Small(c.style);
    auto worm = Small<Worm>(c.style);
    auto arrow = Small<ArrowHeadRibbon>(c.style);
    for (Ribbon* r : std::vector<Ribbon*>{&ribbon, &worm, &arrow}) {
      std::string text = Pov(*r);
      EXPECT_EQ(Count(text, "smooth_triangle {"), r == &worm ? c.worm_triangles : c.triangles)
          << c.style;
      EXPECT_EQ(Count(text, "texture_grey = "), c.grey_declared ? 1 : 0) << c.style;
    }
  }
  // An arrow keeps fancy and two-tone here.
  auto arrow = Small<ArrowHeadRibbon>(-(3 << 16 | kTwoTone | 24));
  // Two grey triangles for the one segment, although the pieces of such an arrow are flat and
  // without grey.
  EXPECT_EQ(Count(Pov(arrow), kGreyList), 2);
}

TEST(RibbonPovrayTest, ArrowHeadWritesTheShoulderPointAndColour) {
  Shape s;
  s.bend = 0.0;
  s.style = -(1 << 16 | 24);
  s.head_length = 1.2;
  auto arrow = Make<ArrowHeadRibbon>(s);
  std::string text = Pov(arrow);
  EXPECT_EQ(Count(text, "#declare texture_"), 11);
  // The shoulder is number 7 and repeats colour 6, which moves the later colours up by one: point
  // 7 becomes texture_8.
  EXPECT_NE(text.find("#declare texture_7 = texture { pigment { color rgb <1, 0.6, 0> }"),
            std::string::npos);
  EXPECT_NE(text.find("#declare texture_8 = texture { pigment { color rgb <1, 0.7, 0> }"),
            std::string::npos);
  EXPECT_EQ(Count(text, "smooth_triangle {"), 8 * 10);
  // Segment 6 ends at the shoulder, x = 0.9 * 0.75 + 0.1 * 1.25 = 0.8, full head width.
  auto triangles = Triangles(text);
  // Eight triangles per segment put the start of segment 6 at 48. The comma after 0.8 rules out
  // longer numbers such as 0.85.
  EXPECT_EQ(triangles[8 * 6].substr(triangles[8 * 6].find(">,  < 0.8"), 10), ">,  < 0.8,");
}

TEST(RibbonPovrayTest, PlacementAndRefinement) {
  auto ribbon = Small(kFlat);
  glyphtest::ExportArgs args;
  args.origin = P(1, 0, 0);
  args.shift[2] = 5.0;
  args.clip = glyphtest::Box(100, 101);  // never clipped
  auto triangles = Triangles(Pov(ribbon, args));
  ASSERT_EQ(triangles.size(), 8u);
  // The first corner (0, -0.5, 0.25) moves by the origin to x = 1 and by the shift to z = 5.25,
  // whose sign is then turned. The normal is a direction and stays as it was.
  EXPECT_EQ(triangles[0].substr(0, 34), "  < 1, -0.5, -5.25>,  < 0, 1, -0>,");

  // Refined, the points and colours are refined with the frames: 4 x 2 - 4 = 4 points.
  Quality q(0, 1);
  std::string text = Pov(ribbon);
  // Both colours are declared four times, although the four points make three segments, so
  // texture_3 to texture_7 are named by no triangle.
  EXPECT_EQ(Count(text, "#declare texture_"), 8);
  EXPECT_EQ(Count(text, "smooth_triangle {"), 8 * 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(Count(text, "texture_list { texture_" + std::to_string(k) + " "), 8);

  Shape s;
  s.style = 8;
  auto long_ribbon = Make(s);
  text = Pov(long_ribbon);
  EXPECT_EQ(Count(text, "smooth_triangle {"), 16 * 35);
  EXPECT_EQ(Count(text, "#declare texture_"), 40);
  int head = 0;
  auto ab = long_ribbon.GetAB(head);
  auto refined = ribbontest::Refined(ribbontest::Points(s));
  Cartesian first = refined[0] + ab[0][0];
  std::ostringstream want;
  want << "  < " << first.x << ", " << first.y << ", " << -first.z << ">,";
  EXPECT_EQ(Triangles(text)[0].substr(0, want.str().size()), want.str());
}

TEST(RibbonPovrayTest, DegenerateRibbonsWriteNoNumbersThatAreNot) {
  Shape s;
  s.n = 1;
  auto one = Make(s);
  // Without a segment nothing is written, not even declarations or an empty mesh.
  EXPECT_EQ(Pov(one), "");
  Ribbon empty;
  EXPECT_EQ(Pov(empty), "");

  auto points = ribbontest::Points(Shape());
  std::vector<Cartesian> A(10, P(0, 0, 1)), B(10, P(0, 1, 0));
  A[3] = P(0, 0, 0);
  B[5] = P(0, 0, 0);
  for (int style : {8, kFlat, kRounded, -(3 << 16 | kTwoTone | 24)}) {
    Ribbon zero(points, A, B, ribbontest::kColour, Cartesian(), ribbontest::Colours(10), 0.2, 0.6,
                0.15, 1.0, style, 2, 0);
    std::string text;
    qeltest::Capture([&] { text = Pov(zero); });
    // Neither word occurs inside the keywords of the text, finish included, so a hit means a bad
    // number.
    EXPECT_EQ(text.find("nan"), std::string::npos) << style;
    EXPECT_EQ(text.find("inf"), std::string::npos) << style;
  }
  // Short guide lists: the covered points only; a short colour list is not declared.
  std::vector<Cartesian> short_b(4, P(0, 1, 0));
  Ribbon short_guides(points, A, short_b, ribbontest::kColour, Cartesian(), ribbontest::Colours(3),
                      0.2, 0.6, 0.15, 1.0, kFlat, 2, 0);
  std::string text;
  qeltest::Capture([&] { text = Pov(short_guides); });
  // Four B guides cover points 0 to 3: three segments of 8 triangles. Three colours for ten points
  // are dropped as a whole, and one mesh texture takes their place.
  EXPECT_EQ(Count(text, "smooth_triangle {"), 8 * 3);
  EXPECT_EQ(Count(text, "#declare"), 0);
  EXPECT_EQ(Count(text, "  texture {\n"), 1);
}

// The round parts write each corner once for all the triangles that share it; the text is that
// of the triangles written one by one, which a stream with capital exponents still gets (its
// numbers here have no exponent, so their text is the same), for worms, round-edged and fancy
// ribbons at several accuracies, straight and bent, coloured and not.
TEST(RibbonPovrayTest, SharedCornersWriteWhatEachTriangleWritesAlone) {
  for (int style : {8, 12, 60, kRounded, -(2 << 16 | 90), kFancy, -(3 << 16 | kTwoTone | 24)})
    for (double bend : {0.0, 0.05, -0.3})
      for (bool colours : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "style " << style << ", bend " << bend);
        Shape s;
        s.style = style;
        s.bend = bend;
        s.colours = colours;
        auto ribbon = Make(s);
        glyphtest::ExportArgs a;
        auto write = [&](bool capitals) {
          return glyphtest::StreamText([&](std::ofstream& out) {
            if (capitals) out << std::uppercase;
            // A turned view and uneven shifts give the corners numbers with many digits, where a
            // difference between the two ways of writing would show.
            ribbon.DrawPovray(out, Quat(1.0, 2.0, 0.5, 1, 35.0), 0.0, 0.5, -1.25, 3.0, a.object,
                              Cartesian(-2.0, 1.0, 0.25, 1.0), a.clip);
          });
        };
        std::string const shared = write(false);
        // Makes sure there is something to compare: the smallest case, 8 slices on 9 segments, has
        // 144 triangles.
        EXPECT_GT(Count(shared, "smooth_triangle {"), 100);
        // Together with the comparison below this shows that neither text has an exponent: one
        // would be written e in the first and E in the second.
        EXPECT_EQ(shared.find('E'), std::string::npos);
        EXPECT_EQ(shared, write(true));
      }
}

// Digit groups of one and a decimal comma.
struct Grouping : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '\''; }
  // The string holds group sizes as byte values, so \1 is the number one and not the digit.
  std::string do_grouping() const override { return "\1"; }
};

TEST(RibbonPovrayTest, NumbersIgnoreTheStreamLocale) {
  Shape s;
  s.n = 12;
  auto points = ribbontest::Points(s);
  std::vector<Cartesian> A(12, P(0, 0, 0.5)), B(12, P(0, 0.25, 0));
  glyphtest::ExportArgs a;
  std::string text = glyphtest::StreamText([&](std::ofstream& out) {
    // The locale takes over the facet and deletes it with its last copy, so the new needs no
    // delete.
    out.imbue(std::locale(out.getloc(), new Grouping));
    draw_flat_ribbon_pov(out, a.view, 0.0, 0.0, 0.0, 0.0, a.object, a.origin, points, A, B,
                         ribbontest::kColour, ribbontest::Colours(12), 1, 0.25);
  });
  // In the stream's own locale 11 would come out as 1'1 and 1.1 as 1,1; twelve points are enough
  // for both to appear. The green is 0.1 * 11 and the fourth number 1 - 0.25.
  EXPECT_NE(text.find("#declare texture_11 = texture { pigment { color rgbt <1, 1.1, 0, 0.75> }"),
            std::string::npos);
  EXPECT_NE(text.find("texture_list { texture_10 texture_10 texture_10 } }"), std::string::npos);
  EXPECT_EQ(text.find(','), text.find(", "));
  EXPECT_EQ(text.find('\''), std::string::npos);
}

}  // namespace
