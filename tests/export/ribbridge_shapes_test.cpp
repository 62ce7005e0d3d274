// The shared RIB writers: cones, cylinders, the dots block and its subdivision.

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include "export/ribbridge/ribshapes.h"
#include "primitives/lines.h"
#include "tests/export/ribbridge_support.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using ribtest::P;
using ribtest::Read;
using ribtest::Text;

// Compares the text of the shared RIB writers for cones, cylinders and dots with expected strings,
// and parses many of the results with the test reader. Small helpers each run a writer on a string
// stream and fix the arguments a test does not vary. Positions come out with z negated, so P(1, 2,
// 3) reads 1 2 -3, and the expected translations and rotations follow from that. For dots, every
// three primitives in a row form one triangle, which is subdivided until its edges are short
// enough for the spacing.
double const kRed[3] = {1.0, 0.0, 0.0};
double const kGreen[3] = {0.0, 1.0, 0.0};

// The placement arguments move nothing, so the Translate line shows the first vertex itself, with
// only its z negated.
std::string Cone(std::vector<Cartesian> const& v, double radius = 0.5,
                 double const* colour = kRed, double alpha = 1.0) {
  return Text([&](std::ostream& os) {
    WriteRIBCone(os, Volume(), matrix(4, kdelta), Cartesian(), 1.0, false, false, v, radius,
                 colour, alpha);
  });
}

// A cone is written as two of these blocks, its side and then its base disk. Attributes end with
// their block, so the head with colour, opacity and placement has to be repeated in the second
// one.
std::string ConeBlock(std::string const& head, std::string const& shape) {
  return "\t\tAttributeBegin\n" + head + shape + "\n\t\tAttributeEnd\n\n";
}

// The axis from z 0 to z 2 points along -z once z is negated, while a RIB Cone rises along +z, so
// it needs half a turn. The height 2 is the distance between the vertices, and the base sits at
// the first one.
TEST(RibCone, AlongPlusZTurnsHalfRoundTheYAxis) {
  std::string const head =
      "\t\t\tColor 1 0 0\n\t\t\tOpacity 1 1 1\n\t\t\tTranslate 0 0 -0\n\t\t\tRotate -180 0 1 0\n";
  std::string const text = Cone({P(0, 0, 0), P(0, 0, 2)});
  EXPECT_EQ(text, ConeBlock(head, "\t\t\tCone 2 0.5 360\n") +
                      ConeBlock(head, "\t\t\tDisk 0 0.5 360\n"));
  ribtest::RibFile const rib = Read(text);
  EXPECT_EQ(rib.Count("AttributeBegin"), 2u);
  EXPECT_EQ(rib.Count("Cone"), 1u);
}

// From z 2 down to 0 the written axis runs from -2 up to 0, which is already the Cone's own
// direction. A Rotate line here would be needless, so none is expected. The alpha 0.25 is repeated
// for the three channels of Opacity.
TEST(RibCone, AlongMinusZHasNoRotate) {
  std::string const head = "\t\t\tColor 0 1 0\n\t\t\tOpacity 0.25 0.25 0.25\n\t\t\tTranslate 0 0 -2\n";
  std::string const text = Cone({P(0, 0, 2), P(0, 0, 0)}, 0.5, kGreen, 0.25);
  EXPECT_EQ(text, ConeBlock(head, "\t\t\tCone 2 0.5 360\n") +
                      ConeBlock(head, "\t\t\tDisk 0 0.5 360\n"));
  Read(text);
}

TEST(RibCone, CoincidentVerticesGiveMinusNinetyAndHeightZero) {
  std::string text;
  // Normalizing the zero axis prints a message. Capturing it keeps it out of the test's output and
  // lets the next check look for it.
  qeltest::Captured out = qeltest::Capture([&] { text = Cone({P(1, 2, 3), P(1, 2, 3)}); });
  EXPECT_NE(out.out.find("zero length vector in Cartesian::normalize"), std::string::npos)
      << out.out;
  // A direction of length zero has a cosine of 0 with any axis, which corresponds to 90 degrees.
  // The height is the distance between the vertices, here 0, and the block must still be readable.
  std::string const head =
      "\t\t\tColor 1 0 0\n\t\t\tOpacity 1 1 1\n\t\t\tTranslate 1 2 -3\n\t\t\tRotate -90 0 1 0\n";
  EXPECT_EQ(text, ConeBlock(head, "\t\t\tCone 0 0.5 360\n") +
                      ConeBlock(head, "\t\t\tDisk 0 0.5 360\n"));
  Read(text);
}

// Directions whose cosine with -z rounds past one must not write "nan".
TEST(RibCone, NearlyAxialDirectionsStayFinite) {
  // The second vertex lies 0.7 further from z 0 on the same side, so 3 goes to 3.7 and -7 to -7.7,
  // and both axial directions are covered. The sideways offset t shrinks to exactly 0.
  for (double z : {1e-9, -1e-9, 3.0, -7.0}) {
    for (double t : {1e-12, 1e-17, 0.0}) {
      std::string const text = Cone({P(0.1, 0.2, z), P(0.1 + t, 0.2 - t, z + 0.7 * (z > 0 ? 1 : -1))});
      EXPECT_EQ(text.find("nan"), std::string::npos) << text;
      Read(text);
    }
  }
  // An axis along x is square to z, the case furthest from the axial ones. Turning by -90 about -y
  // is the same as turning by +90 about y, which takes +z to +x.
  RIBOrientation const side(P(0, 0, 0), P(1, 0, 0));
  EXPECT_NEAR(side.angle, -90.0, 1e-12);
  EXPECT_NEAR(side.axis.y, -1.0, 1e-12);
  EXPECT_TRUE(side.rotates());
}

// Both writers take the same arguments, so one helper can switch between them. Angle and axis are
// handed in by the caller, not worked out from the vertices, which lets a test choose a rotation
// unrelated to the cylinder's direction.
std::string Cylinder(bool capped, bool unlit, std::vector<Cartesian> const& v, double angle,
                     Cartesian const& axis) {
  return Text([&](std::ostream& os) {
    if (capped) {
      WriteRIBCappedCylinder(os, kGreen, 0.5, v, 0.25, angle, axis, unlit);
    } else {
      WriteRIBUnCappedCylinder(os, kGreen, 0.5, v, 0.25, angle, axis, unlit);
    }
  });
}

// With Ka 1, Kd and Ks 0 and an ambient light of intensity 1, the surface shows its plain colour
// without shading. The lines stand inside the cylinder's AttributeBegin, so they end with that
// block.
std::string const kUnlit =
    "\t\tLightSource \"ambientlight\" 3 \"lightcolor\" [1.0 1.0 1.0] \"intensity\" [1.0]\n"
    "\t\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 0.0 \"Ks\" 0.0 \n";

TEST(RibCylinder, UncappedCappedAndUnlit) {
  std::vector<Cartesian> const v = {P(1, 0, 0), P(1, 0, -3)};
  std::string const head =
      "\t\t\tColor 0 1 0\n\t\t\tOpacity 0.5 0.5 0.5\n\t\t\tTranslate 1 0 -0\n"
      "\t\t\tRotate 30 0 1 0\n";
  // The height 3 is the distance from z 0 to z -3, and the cylinder runs from 0 to it along its
  // own axis.
  std::string const body = "\t\t\tCylinder 0.25 0 3 360\n\n\t\tAttributeEnd\n";
  // The caps sit at 0 and 3 along the cylinder's axis. Each is a block of its own and so repeats
  // the head, to get the same placement and colour as the side.
  std::string const disks = "\t\tAttributeBegin\n" + head + "\t\t\tDisk 0 0.25 360\n\n\t\tAttributeEnd\n\n" +
                            "\t\tAttributeBegin\n" + head + "\t\t\tDisk 3 0.25 360\n\n\t\tAttributeEnd\n\n";
  Cartesian const axis = P(0, 1, 0);
  struct Case {
    bool capped, unlit;
    std::string text;
  } const cases[] = {
      {false, false, "\t\tAttributeBegin\n" + head + body},
      {false, true, "\t\tAttributeBegin\n" + kUnlit + head + body},
      {true, false, "\t\tAttributeBegin\n" + head + body + "\n" + disks},
      {true, true, "\t\tAttributeBegin\n" + kUnlit + head + body + "\n" + disks},
  };
  // The capped text is the uncapped one followed by a blank line and the two disks. LightSource is
  // counted once even when capped, since only the cylinder's own block carries the unlit lines.
  for (Case const& c : cases) {
    std::string const text = Cylinder(c.capped, c.unlit, v, 30.0, axis);
    EXPECT_EQ(text, c.text) << "capped " << c.capped << " unlit " << c.unlit;
    ribtest::RibFile const rib = Read(text);
    EXPECT_EQ(rib.Count("LightSource"), c.unlit ? 1u : 0u);
    EXPECT_EQ(rib.Count("Disk"), c.capped ? 2u : 0u);
  }
  // No rotation below the thresholds, and coincident ends give height 0.
  std::string const flat = Cylinder(false, false, {P(0, 0, 0), P(0, 0, 0)}, 1e-8, axis);
  EXPECT_EQ(flat.find("Rotate"), std::string::npos);
  EXPECT_NE(flat.find("\t\t\tCylinder 0.25 0 0 360\n"), std::string::npos);
  // Here the angle is large but the axis has no length, whereas the case before had a good axis
  // and a tiny angle. Either one alone drops the Rotate line.
  EXPECT_EQ(Cylinder(false, false, v, 45.0, P(0, 0, 0)).find("Rotate"), std::string::npos);
}

// Dot primitives at the corners, each with its own colour.
struct Dots {
  // Keeps the primitives alive for as long as the raw pointers in list are used. They live on the
  // heap, so the pointers stay good when a Dots is moved, as on return from Equilateral, or when
  // this vector grows.
  std::vector<std::unique_ptr<Primitive>> owned;
  // What the writer is given, read in threes. It may also hold pointers that another Dots owns,
  // and that one must then outlive it.
  std::vector<Primitive*> list;
  void Add(Cartesian const& p, double r, double g, double b) {
    double const c[3] = {r, g, b};
    owned.push_back(std::make_unique<PointElement>(p, c, p, 1.0, 1.0));
    list.push_back(owned.back().get());
  }
  // Puts a primitive without vertices into the list, where it still takes up one place of a
  // triple.
  void AddEmpty() {
    Add(P(0, 0, 0), 0, 0, 0);
    owned.back()->SetVertices({});
  }
};

// The point width in the text is 0.03 times size, so the default 2 gives 0.06 and a size of 1
// gives 0.03.
std::string DotsText(Dots const& d, double spacing, bool multi, double size = 2.0,
                     double alpha = 0.8) {
  return Text([&](std::ostream& os) { WriteRIBDots(os, d.list, alpha, spacing, size, multi, 5.0); });
}

// Height of an equilateral triangle of side 1, written as 0.866025 at six digits.
double const kH = std::sqrt(3.0) / 2.0;

Dots Equilateral() {
  Dots d;
  d.Add(P(0, 0, 0), 1, 0, 0);
  d.Add(P(1, 0, 0), 0, 1, 0);
  d.Add(P(0.5, kH, 0), 0, 0, 1);
  return d;
}

// All edges are 1. A spacing of 2 leaves just the corners; at 0.6 the triangle is split once and
// its edge midpoints are added, after which the halves of 0.5 are short enough. That makes six
// points, or 18 numbers. The single Color is the first primitive's, red, although the corners
// differ.
TEST(RibDots, BlockOfOneTriangleAtTwoSpacings) {
  std::string const head =
      "\t\tAttributeBegin\n"
      "\t\t\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" 0.0\n"
      "\t\t\tColor 1 0 0\n"
      "\t\t\tOpacity 0.8 0.8 0.8\n"
      "\t\t\tPoints \"constantwidth\" 0.06\"P\" [\n"
      " 0 0 -0 1 0 -0 0.5 0.866025 -0\n";
  std::string const tail = "\t\t\t]\n\t\tAttributeEnd\n";
  Dots const d = Equilateral();
  EXPECT_EQ(DotsText(d, 2.0, false), head + tail);
  EXPECT_EQ(DotsText(d, 0.6, false), head + " 0.5 0 -0 0.75 0.433013 -0 0.25 0.433013 -0\n" + tail);
  ribtest::RibFile const rib = Read(DotsText(d, 0.6, false));
  ASSERT_EQ(rib.Count("Points"), 1u);
  EXPECT_EQ(rib.Named("Points")[0].Parameter("P")->size(), 18u);
  EXPECT_EQ(rib.Named("Points")[0].Parameter("Cs"), nullptr);

  // Multi-coloured: no Color line, one mean colour per point.
  std::string const multi = DotsText(d, 0.6, true);
  // Red, green and blue average to a third in each channel. That one colour is repeated for all
  // six points, corners and midpoints alike, so Cs has 18 numbers like P.
  EXPECT_EQ(multi,
            "\t\tAttributeBegin\n"
            "\t\t\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" 0.0\n"
            "\t\t\tOpacity 0.8 0.8 0.8\n"
            "\t\t\tPoints \"constantwidth\" 0.06\"P\" [\n"
            " 0 0 -0 1 0 -0 0.5 0.866025 -0\n"
            " 0.5 0 -0 0.75 0.433013 -0 0.25 0.433013 -0\n"
            "\t\t\t]\n"
            "\t\t\t\"Cs\" [\n"
            " 0.333333 0.333333 0.333333 0.333333 0.333333 0.333333 0.333333 0.333333 0.333333\n"
            " 0.333333 0.333333 0.333333 0.333333 0.333333 0.333333 0.333333 0.333333 0.333333\n"
            "\t\t\t]\n"
            "\t\tAttributeEnd\n");
  Read(multi);
}

// Lines of points the subdivision writes for one triangle.
int PointLines(std::vector<Cartesian> const& t, double spacing, bool corners = true) {
  std::string const text = Text([&](std::ostream& os) {
    WriteRIBSubdivideRenderDots(os, t[0], t[1], t[2], spacing, corners);
  });
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// A triangle is split only when all three edges are longer than the spacing, so one or two long
// edges, or an edge exactly at the spacing, leave just the corner line. For two levels at 0.3,
// edges of 1 and then 0.5 are split and 0.25 is not: one corner line, one split and four more make
// 6.
TEST(RibDots, SubdivisionCases) {
  struct Case {
    char const* what;
    std::vector<Cartesian> triangle;
    double spacing;
    int lines;
  } const cases[] = {
      {"every edge short", {P(0, 0, 0), P(0.5, 0, 0), P(0, 0.5, 0)}, 1.0, 1},
      {"an edge exactly the spacing", {P(0, 0, 0), P(1, 0, 0), P(0.5, 0.5, 0)}, 1.0, 1},
      {"equilateral between s and 2s", {P(0, 0, 0), P(1, 0, 0), P(0.5, kH, 0)}, 0.6, 2},
      {"two levels", {P(0, 0, 0), P(1, 0, 0), P(0.5, kH, 0)}, 0.3, 6},
      {"one long edge", {P(0, 0, 0), P(3, 0, 0), P(1.5, 0.1, 0)}, 2.0, 1},
      {"two long edges", {P(0, 0, 0), P(3, 0, 0), P(3, 0.5, 0)}, 2.0, 1},
      {"spacing zero", {P(0, 0, 0), P(1, 0, 0), P(0.5, kH, 0)}, 0.0, 1},
      {"spacing negative", {P(0, 0, 0), P(1, 0, 0), P(0.5, kH, 0)}, -1.0, 1},
  };
  // Spacings of zero and below would halve for ever.
  glyphtest::WithinSeconds(20, [&] {
    for (Case const& c : cases) EXPECT_EQ(PointLines(c.triangle, c.spacing), c.lines) << c.what;
    EXPECT_EQ(PointLines(cases[2].triangle, 0.6, false), 1);
    EXPECT_EQ(PointLines(cases[6].triangle, 0.0, false), 0);
  });
}

// Two levels of subdivision, point by point: the corner triangles' centres in the order a, b, c,
// then the centre triangle and its own centre.
TEST(RibDots, SubdivisionOrderOverTwoLevels) {
  // The edges are 8 and about 7.2, then 4 and 3.6, still above 3, then 2 and 1.8, where it stops.
  // The whole triangle's own midpoints come fifth, after the splits of its three corner triangles
  // and before that of the centre one.
  std::string const text = Text([&](std::ostream& os) {
    WriteRIBSubdivideRenderDots(os, P(0, 0, 0), P(8, 0, 0), P(4, 6, 0), 3.0, true);
  });
  EXPECT_EQ(text,
            " 0 0 -0 8 0 -0 4 6 -0\n"
            " 2 0 -0 3 1.5 -0 1 1.5 -0\n"
            " 6 0 -0 5 1.5 -0 7 1.5 -0\n"
            " 3 4.5 -0 4 3 -0 5 4.5 -0\n"
            " 4 0 -0 6 3 -0 2 3 -0\n"
            " 5 1.5 -0 4 3 -0 3 1.5 -0\n");
}

// Over a table of triangles the colour array has as many entries as the point array.
TEST(RibDots, ColoursMatchPointsOverManyTriangles) {
  Dots d;
  // The widest spacing is longer than every edge of the table and leaves only corners; the
  // narrowest splits each triangle at least once.
  double const spacings[] = {0.15, 0.45, 1.0, 3.0};
  for (int t = 0; t < 6; ++t) {
    double const s = 0.4 + 0.37 * t;
    d.Add(P(t, 0, 0.1 * t), 1, 0, 0);
    d.Add(P(t + s, 0.2, 0), 0, 1, 0.5);
    d.Add(P(t + 0.3, s * 0.9, -0.2), 0.2, 0.4, 0.6);
  }
  for (double spacing : spacings) {
    ribtest::RibFile const rib = Read(DotsText(d, spacing, true));
    ASSERT_EQ(rib.Count("Points"), 1u);
    ribtest::RibStatement const points = rib.Named("Points")[0];
    auto const* p = points.Parameter("P");
    auto const* cs = points.Parameter("Cs");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->size(), p->size()) << "spacing " << spacing;
    // Six triangles with three corners of three numbers each are written whatever the spacing.
    EXPECT_GE(p->size(), 6u * 9u);
  }
}

TEST(RibDots, IncompleteAndShortTriplesAreLeftOut) {
  Dots d = Equilateral();
  d.Add(P(5, 5, 5), 1, 1, 1);  // a fourth primitive: an incomplete triple
  std::string const text = DotsText(d, 2.0, true);
  ribtest::RibFile const rib = Read(text);
  EXPECT_EQ(rib.Named("Points")[0].Parameter("P")->size(), 9u);
  EXPECT_EQ(text.find(" 5 5 -5"), std::string::npos);

  // A triple with a primitive without a vertex is skipped in both arrays.
  Dots gap;
  // The empty primitive spoils the first triple only. Triples are counted by position, so the
  // reader of the list must step over all three places, or the complete triangle behind it would
  // be grouped wrongly.
  gap.Add(P(0, 0, 0), 1, 0, 0);
  gap.AddEmpty();
  gap.Add(P(0, 1, 0), 1, 0, 0);
  Dots const whole = Equilateral();
  for (Primitive* p : whole.list) gap.list.push_back(p);
  ribtest::RibFile const skipped = Read(DotsText(gap, 2.0, true));
  EXPECT_EQ(skipped.Named("Points")[0].Parameter("P")->size(), 9u);
  EXPECT_EQ(skipped.Named("Points")[0].Parameter("Cs")->size(), 9u);

  // Spacings of zero and below write the corners.
  glyphtest::WithinSeconds(20, [] {
    for (double spacing : {0.0, -1.0}) {
      ribtest::RibFile const corners = Read(DotsText(Equilateral(), spacing, true));
      EXPECT_EQ(corners.Named("Points")[0].Parameter("P")->size(), 9u) << spacing;
    }
  });

  // No primitives at all: an empty block without a colour.
  Dots none;
  // With no first primitive there is no colour to take, so the Color line is missing even in
  // single-colour mode.
  EXPECT_EQ(DotsText(none, 0.5, false, 1.0, 1.0),
            "\t\tAttributeBegin\n\t\t\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" "
            "0.0\n\t\t\tOpacity 1 1 1\n\t\t\tPoints \"constantwidth\" 0.03\"P\" [\n\t\t\t]\n"
            "\t\tAttributeEnd\n");
}

// The numbers never take the locale's decimal comma.
TEST(RibShapes, SameTextUnderACommaLocale) {
  // Runs each kind of writer on fractional input, once before and once after the locales are
  // switched.
  auto all = [] {
    Dots const d = Equilateral();
    return Cone({P(0.5, 0, 0), P(0.5, 1.5, 0.25)}, 0.125) +
           Cylinder(true, true, {P(0.5, 0, 0), P(0.5, 1.5, 0.25)}, 12.5, P(0, 1, 0)) +
           DotsText(d, 0.6, true, 2.5, 0.75);
  };
  std::string const c_text = all();
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active());
  // A stream picks up the global C++ locale when it is constructed, so the second text has to be
  // made after this switch. The old locale is put back before the comparison.
  std::locale const saved = std::locale::global(std::locale("de_DE.UTF-8"));
  std::string const text = all();
  std::locale::global(saved);
  EXPECT_EQ(text, c_text);
  // Makes sure the text has a decimal point at all, since whole numbers would look the same under
  // both locales. 0.125 is the cone's radius.
  EXPECT_NE(c_text.find("0.125"), std::string::npos);
  Read(c_text);
}

TEST(RibShapes, DirectRenderingStubsDoNothing) {
  Dots const d = Equilateral();
  // Every call gets a proper triangle or cylinder, so the silence does not come from empty input.
  qeltest::Captured out = qeltest::Capture([&] {
    RIRenderDots(d.list, 1.0, 0.5, 1.0, true, 1.0);
    RIRenderSubdivideRenderDots(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), 0.5, true);
    RIRenderSubdivideRenderDotColours(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), 0.5, kRed, true);
    RIRenderCappedCylinder(kRed, 1.0, {P(0, 0, 0), P(0, 0, 1)}, 0.5, 0.0, P(0, 1, 0), false);
    RIRenderUnCappedCylinder(kRed, 1.0, {P(0, 0, 0), P(0, 0, 1)}, 0.5, 0.0, P(0, 1, 0), true);
  });
  EXPECT_EQ(out.out, "");
}

}  // namespace
