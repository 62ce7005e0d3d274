/*
 * Checks the scene text that primitives write for POV-Ray and the Python script text that
 * billboards write instead. Small builders spell out the expected blocks, PovrayText turns a
 * primitive into text, and the two are mainly compared character by character, so block order and
 * number format matter as much as geometry. Table-driven tests allocate their shapes with new and
 * delete them row by row. Some tests pass ExportArgs holding a clip box or a changed view. Two
 * tests also run the output, one through python3 and one through POV-Ray, whose picture is then
 * read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/pixfile/image_info.h"
#include "primitives/arrows.h"
#include "primitives/billboard.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/lines.h"
#include "primitives/polygons.h"
#include "primitives/sphere.h"
#include "primitives/spheroid.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::ExportArgs;
using glyphtest::P;
using glyphtest::PovrayText;

// The same three values appear as text in kTexture, so a change here has to be made there too.
double const kColour[3] = {0.25, 0.5, 1.0};

// The block builders below open a shape and never close it, so this text has to end with the
// shape's closing brace as well as the texture's own.
std::string const kTexture = glyphtest::PovTexture("rgb <0.25, 0.5, 1>");

// Blocks with the test colour; points are given as their "x, y, -z" text.
std::string Cylinder(std::string const& a, std::string const& b, std::string const& r) {
  // Points and radius arrive as text, not numbers, so an expectation states exactly how a value is
  // printed, for instance "-0" for a z of zero after its sign is flipped.
  return "cylinder {\n  < " + a + ">,\n  < " + b + ">,\n  " + r + "\n" + kTexture;
}
std::string Sphere(std::string const& c, std::string const& r) {
  return "sphere {\n  < " + c + ">,\n  " + r + "\n" + kTexture;
}
std::string Triangle3(std::string const& a, std::string const& b, std::string const& c) {
  return "triangle {\n  < " + a + ">,\n  < " + b + ">,\n  < " + c + ">\n" + kTexture;
}
// Vertex i of a numbered row, (i, 0, 0).
std::string V(int i) { return std::to_string(i) + ", 0, -0"; }
// Row(n)[i] is the point that V(i) spells, which lets an expected block name vertices by index.
// All the points lie on the x axis, so the triangles made from them have no area; that does not
// matter where only text is compared.
std::vector<Cartesian> Row(int n) {
  std::vector<Cartesian> row;
  for (int i = 0; i < n; ++i) row.push_back(P(i, 0, 0));
  return row;
}

// The search resumes one character after the last hit, so overlapping matches would be counted
// separately.
int Count(std::string const& text, std::string const& word) {
  int n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The radius is the line size over 50, so size 5 gives 0.1. A plain line uses its first two points
// and ignores a third. Dashes are centred on even steps, so the first is cut in half by the start
// of the line: at length 1 the pieces are 0 to 0.1, 0.3 to 0.5 and 0.7 to 0.9. The element caps
// the two line ends after all its dashes, while the stand-alone line caps each full dash and
// leaves the opening half bare. A strip puts a sphere at the start of each segment and none at its
// last vertex.
TEST(LinePovrayTest, LinesBecomeThinCylindersAndSpheres) {
  std::string const r = "0.02";  // size 1 over 50
  struct Case {
    char const* name;
    Primitive* shape;
    std::string text;
  } const cases[] = {
      {"line", new Line({P(0, 0, 0), P(1, 0, 0), P(9, 9, 9)}, kColour, Cartesian(), 1.0, 1.0),
       Cylinder(V(0), V(1), r) + Sphere(V(0), r) + Sphere(V(1), r)},
      {"element", new LineElement({P(0, 2, 1), P(0, 2, 0)}, kColour, Cartesian(), 5.0, 1.0),
       Cylinder("0, 2, -1", "0, 2, -0", "0.1") + Sphere("0, 2, -1", "0.1") +
           Sphere("0, 2, -0", "0.1")},
      {"dashed, shorter than a dash",
       new DashLineElement({P(0, 0, 0), P(0.15, 0, 0)}, kColour, Cartesian(), 1.0, 1.0),
       Cylinder("0, 0, -0", "0.075, 0, -0", r) + Sphere(V(0), r) + Sphere("0.15, 0, -0", r)},
      {"dashed, length 1",
       new DashLineElement({P(0, 0, 0), P(1, 0, 0)}, kColour, Cartesian(), 1.0, 1.0),
       Cylinder("0, 0, -0", "0.1, 0, -0", r) + Cylinder("0.3, 0, -0", "0.5, 0, -0", r) +
           Cylinder("0.7, 0, -0", "0.9, 0, -0", r) + Sphere(V(0), r) + Sphere(V(1), r)},
      {"stand-alone dashed, length 1",
       new DashLine({P(0, 0, 0), P(1, 0, 0)}, kColour, Cartesian(), 1.0, 1.0),
       Cylinder("0, 0, -0", "0.1, 0, -0", r) + Cylinder("0.3, 0, -0", "0.5, 0, -0", r) +
           Sphere("0.3, 0, -0", r) + Sphere("0.5, 0, -0", r) +
           Cylinder("0.7, 0, -0", "0.9, 0, -0", r) + Sphere("0.7, 0, -0", r) +
           Sphere("0.9, 0, -0", r)},
      {"strip of three", new LineStrip({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)}, kColour, Cartesian(), 1.0, 1.0),
       Cylinder(V(0), V(1), r) + Sphere(V(0), r) + Cylinder(V(1), "1, 1, -0", r) +
           Sphere(V(1), r)},
      {"strip of one", new LineStrip({P(0, 0, 0)}, kColour, Cartesian(), 1.0, 1.0), ""},
      {"line of one", new Line({P(0, 0, 0)}, kColour, Cartesian(), 1.0, 1.0), ""},
      {"dashed line of one", new DashLine({P(0, 0, 0)}, kColour, Cartesian(), 1.0, 1.0), ""},
  };
  // The table holds raw pointers, so each shape is deleted here. EXPECT_EQ lets the loop go on
  // after a mismatch; an ASSERT would return early and leak the remaining shapes.
  for (Case const& c : cases) {
    EXPECT_EQ(PovrayText(*c.shape), c.text) << c.name;
    delete c.shape;
  }
}

// A line four dash lengths long is cut into five.
TEST(LinePovrayTest, EvenQuotientIsRaisedToTheNextOddCount) {
  // 1 over 0.25 is 4, which becomes 5 pieces of 0.2 each. The result is therefore the same text as
  // for the dashed element of length 1 in the table above.
  DashLineElement line({P(0, 0, 0), P(1, 0, 0)}, kColour, Cartesian(), 1.0, 1.0);
  line.SetDashLength(0.25);
  std::string const r = "0.02";
  EXPECT_EQ(PovrayText(line), Cylinder("0, 0, -0", "0.1, 0, -0", r) +
                                  Cylinder("0.3, 0, -0", "0.5, 0, -0", r) +
                                  Cylinder("0.7, 0, -0", "0.9, 0, -0", r) + Sphere(V(0), r) +
                                  Sphere(V(1), r));
}

// With this box a point at 1 on each axis is inside, while points at 0 and at 3 are outside. One
// end inside is enough for the line to be written whole, uncut.
TEST(LinePovrayTest, ClipTestOnTheTwoEnds) {
  ExportArgs args;
  args.clip = glyphtest::Box(0.5, 2.0);
  Line second({P(0, 0, 0), P(1, 1, 1)}, kColour, Cartesian(), 1.0, 1.0);
  EXPECT_EQ(Count(PovrayText(second, args), "cylinder {"), 1);
  // The third point is inside the box but is not an end of the line, so it does not save it.
  Line neither({P(0, 0, 0), P(3, 3, 3), P(1, 1, 1)}, kColour, Cartesian(), 1.0, 1.0);
  EXPECT_EQ(PovrayText(neither, args), "");
  DashArrow arrow({P(0, 0, 0), P(3, 3, 3)}, kColour, Cartesian(), 1.0, 1.0, 0);
  EXPECT_EQ(PovrayText(arrow, args), "");
  // Line strips and sweeps have no clip test.
  LineStrip strip({P(0, 0, 0), P(3, 3, 3)}, kColour, Cartesian(), 1.0, 1.0);
  // Both vertices are outside, the same two that make the dashed arrow above vanish, yet the
  // segment is still written.
  EXPECT_EQ(Count(PovrayText(strip, args), "cylinder {"), 1);
  PolyCylinder sweep({P(0, 0, 0), P(3, 3, 3)}, kColour, Cartesian(), {}, 1.0, 1.0, 8, 0);
  EXPECT_EQ(Count(PovrayText(sweep, args), "sphere_sweep {"), 1);
}

// A sweep has a single texture, so of the per-point colours only the first is used: the green
// second one leaves no trace. Its alpha of 0.5 is dropped as well, giving plain rgb even though
// the sweep is marked transparent. Without point colours the primitive's own colour and alpha
// apply and the text becomes rgbt. A sweep of one point writes nothing.
TEST(PolyCylinderPovrayTest, OneSweepColouredByTheFirstPointColour) {
  PolyCylinder sweep({P(0, 0, 1), P(1, 0, 0), P(1, 2, 0)}, kColour, Cartesian(),
                     {Cartesian(1, 0, 0, 0.5), Cartesian(0, 1, 0, 1)}, 0.3, 0.5, 8, 0);
  sweep.set_transparent(1);
  std::string const points =
      "sphere_sweep {\nlinear_spline\n3,\n"
      "  < 0, 0, -1>,  0.3\n"
      "  < 1, 0, -0>,  0.3\n"
      "  < 1, 2, -0>,  0.3\n";
  EXPECT_EQ(PovrayText(sweep), points + glyphtest::PovTexture("rgb <1, 0, 0>"));
  PolyCylinder plain({P(0, 0, 1), P(1, 0, 0), P(1, 2, 0)}, kColour, Cartesian(), {}, 0.3, 0.5,
                     8, 0);
  plain.set_transparent(1);
  EXPECT_EQ(PovrayText(plain), points + glyphtest::PovTexture("rgbt <0.25, 0.5, 1, 0.5>"));
  PolyCylinder single({P(0, 0, 1)}, kColour, Cartesian(), {}, 0.3, 1.0, 8, 0);
  EXPECT_EQ(PovrayText(single), "");
}

// Has to stay below kTexture: strings at namespace scope are built in order of definition within a
// source file, and this one copies that text. The cone starts at 0.8 with radius 0.2 and narrows
// to radius 0 at the tip.
std::string const kArrowCone =
    "cone {\n"
    "  < 0.8, 0, -0>,0.2\n"
    "  < 1, 0, -0>,\n"
    "  0\n" +
    kTexture;

// The head takes the last fifth of the arrow, so a length of 1 gives a shaft from 0 to 0.8. The
// mode argument does not change the text, and the element and the stand-alone arrow write the
// same. The final brace closes the union, since each inner block is already closed by its texture
// text.
TEST(ArrowPovrayTest, ShaftAndOneHeadAtTheTipInAUnion) {
  std::string const solid = "union {\n" + Cylinder("0, 0, -0", "0.8, 0, -0", "0.1") +
                            kArrowCone + "}\n";
  for (int mode : {0, 1, 2}) {
    ArrowElement element({P(0, 0, 0), P(1, 0, 0)}, kColour, Cartesian(), 1.0, 1.0, mode);
    EXPECT_EQ(PovrayText(element), solid) << mode;
    Arrow arrow({P(0, 0, 0), P(1, 0, 0)}, kColour, Cartesian(), 1.0, 1.0, mode);
    EXPECT_EQ(PovrayText(arrow), solid) << mode;
  }
  ArrowElement one_vertex({P(0, 0, 0)}, kColour, Cartesian(), 1.0, 1.0, 0);
  EXPECT_EQ(PovrayText(one_vertex), "");
}

// The head is again a fifth of the length, 0.25 of 1.25, while its radius stays 0.2. Dashes are
// written from the head back towards the tail, so each cylinder begins at its larger x. Unlike a
// solid arrow, the blocks are not wrapped in a union.
TEST(ArrowPovrayTest, DashedShaftBetweenHeadBaseAndTailWithGapsAtBothEnds) {
  // Head base at 1; the shaft 0 to 1 holds five dash lengths: dashes 0.8-0.6 and 0.4-0.2.
  DashArrowElement arrow({P(0, 0, 0), P(1.25, 0, 0)}, kColour, Cartesian(), 1.0, 1.0, 1);
  std::string const cone = "cone {\n  < 1, 0, -0>,0.2\n  < 1.25, 0, -0>,\n  0\n" + kTexture;
  EXPECT_EQ(PovrayText(arrow), Cylinder("0.8, 0, -0", "0.6, 0, -0", "0.1") +
                                   Cylinder("0.4, 0, -0", "0.2, 0, -0", "0.1") + cone);
  // Too short for a dash: the cone alone.
  DashArrow shorter({P(0, 0, 0), P(0.2, 0, 0)}, kColour, Cartesian(), 1.0, 1.0, 0);
  std::string text = PovrayText(shorter);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("cone {\n", 0), 0u) << text;
  EXPECT_EQ(Count(text, "{\n"), 2);  // the cone and its texture
}

// Pins how each shape is split. A quad is cut along the diagonal 1-3, but a polygon of four along
// 0-2. Polygons of three to five match a fan around vertex 0; six corners give 0-1-2, 0-2-3, 0-3-5
// and 3-4-5 instead. Strip triangles keep their vertices in rising order, with no swap on every
// second one. Fans and strips of two points write nothing.
TEST(FilledPovrayTest, TrianglesOfEachShape) {
  std::string const quad = Triangle3(V(0), V(1), V(3)) + Triangle3(V(1), V(2), V(3));
  std::string const fan5 =
      Triangle3(V(0), V(1), V(2)) + Triangle3(V(0), V(2), V(3)) + Triangle3(V(0), V(3), V(4));
  struct Case {
    char const* name;
    Primitive* shape;
    std::string text;
  } const cases[] = {
      {"triangle", new Triangle(Row(3), kColour, Cartesian(), 1.0, 0),
       Triangle3(V(0), V(1), V(2))},
      {"quad", new QuadElement(Row(4), kColour, Cartesian(), 1.0, 0), quad},
      {"polygon of 3", new PolygonElement(Row(3), kColour, Cartesian(), 1.0, 0),
       Triangle3(V(0), V(1), V(2))},
      {"polygon of 4", new QelPolygon(Row(4), kColour, Cartesian(), 1.0, 0),
       Triangle3(V(0), V(1), V(2)) + Triangle3(V(0), V(2), V(3))},
      {"polygon of 5", new PolygonElement(Row(5), kColour, Cartesian(), 1.0, 0), fan5},
      {"polygon of 6", new PolygonElement(Row(6), kColour, Cartesian(), 1.0, 0),
       Triangle3(V(0), V(1), V(2)) + Triangle3(V(0), V(2), V(3)) +
           Triangle3(V(0), V(3), V(5)) + Triangle3(V(3), V(4), V(5))},
      {"fan of 5", new TriangleFan(Row(5), kColour, Cartesian(), 1.0, 0), fan5},
      {"fan of 2", new TriangleFanElement(Row(2), kColour, Cartesian(), 1.0, 0), ""},
      {"strip of 5", new TriangleStrip(Row(5), kColour, Cartesian(), 1.0, 0),
       Triangle3(V(0), V(1), V(2)) + Triangle3(V(1), V(2), V(3)) + Triangle3(V(2), V(3), V(4))},
      {"strip of 2", new TriangleStripElement(Row(2), kColour, Cartesian(), 1.0, 0), ""},
  };
  // Same ownership as in the line table: each row's shape is freed once it has been checked.
  for (Case const& c : cases) {
    EXPECT_EQ(PovrayText(*c.shape), c.text) << c.name;
    delete c.shape;
  }
}

// Each polygon goes round its quad, not across it.
TEST(FilledPovrayTest, QuadStripsAsFourPointPolygons) {
  // Strip vertices alternate between the two sides, so the outline is k, k+1, k+3, k+2; for k = 0
  // that is 0, 1, 3, 2. Taking them in plain order would make the sides cross.
  auto polygon = [](int k) {
    return "polygon {\n4,\n  < " + V(k) + ">,\n  < " + V(k + 1) + ">,\n  < " + V(k + 3) +
           ">,\n  < " + V(k + 2) + ">\n" + kTexture;
  };
  // Each further quad needs two more vertices: 6 give quads at 0 and 2, the odd fifth vertex is
  // ignored, and 3 are too few for any.
  struct Case {
    int n;
    std::string text;
  } const cases[] = {{4, polygon(0)}, {5, polygon(0)}, {6, polygon(0) + polygon(2)}, {3, ""}};
  for (Case const& c : cases) {
    QuadStrip strip(Row(c.n), kColour, Cartesian(), 1.0, 0);
    EXPECT_EQ(PovrayText(strip), c.text) << c.n;
  }
}

TEST(FilledPovrayTest, TooFewOrTooManyCornersAndTheClipTest) {
  // Each shape is built with enough corners and then shortened through SetVertices, so it is the
  // writer that meets the short list.
  Triangle triangle(Row(3), kColour, Cartesian(), 1.0, 0);
  triangle.SetVertices(Row(2));
  QuadElement quad(Row(4), kColour, Cartesian(), 1.0, 0);
  quad.SetVertices(Row(3));
  PolygonElement two(Row(3), kColour, Cartesian(), 1.0, 0);
  two.SetVertices(Row(2));
  PolygonElement seven(Row(7), kColour, Cartesian(), 1.0, 0);
  std::string text;
  // Text and console output are collected separately. The exact comparison below shows that only
  // the seven-cornered polygon prints a message; shapes with too few corners are skipped silently.
  qeltest::Captured said = qeltest::Capture([&] {
    for (Primitive* p : std::vector<Primitive*>{&triangle, &quad, &two, &seven})
      text += PovrayText(*p);
  });
  EXPECT_EQ(text, "");
  EXPECT_EQ(said.out, "Polygon::DrawPovray for more than 6 sides not yet implemented\n");

  // Only vertices 0 and 1 are tested.
  ExportArgs args;
  args.clip = glyphtest::Box(0.5, 2.0);
  // Vertex 2 is the only one inside the box, and the triangle is still dropped. In the next one
  // vertex 1 is inside, which is enough to keep it although vertex 2 is outside.
  Triangle third({P(0, 0, 0), P(3, 3, 3), P(1, 1, 1)}, kColour, Cartesian(), 1.0, 0);
  EXPECT_EQ(PovrayText(third, args), "");
  Triangle second({P(0, 0, 0), P(1, 1, 1), P(3, 3, 3)}, kColour, Cartesian(), 1.0, 0);
  EXPECT_EQ(Count(PovrayText(second, args), "triangle {"), 1);
  TriangleFan fan({P(0, 0, 0), P(3, 3, 3), P(3, 0, 3)}, kColour, Cartesian(), 1.0, 0);
  EXPECT_EQ(Count(PovrayText(fan, args), "triangle {"), 1);  // fans have none
}

// A billboard made from a picture file; the file name as the billboard was given it.
std::string WritePicture(std::string const& path) {
  // Four wide, three high and four bytes per RGBA pixel, all set to the same value, as only the
  // file's presence and name matter to these tests.
  std::vector<unsigned char> pixels(4 * 3 * 4, 90);
  image_info(4, 3, pixels.data(), IMAGEINFO_RGBA).write(path.c_str(), 100);
  return path;
}

// The position is the x and y of the vertex, without z, and both scales start at 1. The path is
// put into the expected text unescaped, which fits a name with no quotes, backslashes or control
// characters; the test after next covers those.
TEST(BillBoardPovrayTest, SixScriptLinesAtTheStoredWindowPosition) {
  qeltest::TempDir dir;
  std::string const logo = WritePicture(dir.file("logo.png"));
  BillBoard board({P(10, 20, 0)}, Cartesian(5, 5, 5, 1), logo.c_str(), 0);
  std::string const lines =
      "image={}\n"
      "image[\"position\"]=[10,20]\n"
      "image[\"scale_w\"]=1\n"
      "image[\"scale_h\"]=1\n"
      "image[\"filename\"]=\"" + logo + "\"\n"
      "image_labels.append(image)\n";
  EXPECT_EQ(PovrayText(board), lines);
  // Neither the frame nor the clip volume applies.
  ExportArgs args;
  args.view = Quat(0, 0, 1, 1, 90.0);
  args.shift[0] = 3.0;
  args.origin = P(1, 2, 3);
  args.clip = glyphtest::Box(100, 200);
  EXPECT_EQ(PovrayText(board, args), lines);
  board.SetScale(0.5, 2.0);
  EXPECT_NE(PovrayText(board).find("image[\"scale_w\"]=0.5\nimage[\"scale_h\"]=2\n"),
            std::string::npos);

  // Nothing was written under this name, so the picture cannot be loaded and the billboard
  // produces no script at all.
  BillBoard unreadable({P(10, 20, 0)}, Cartesian(), dir.file("none.png").c_str(), 0);
  EXPECT_EQ(PovrayText(unreadable), "");
}

// Runs the script with Debian's python3; what it wrote, and its status when not 0.
std::string RunPython(std::string const& script_path) {
  // The path is wrapped in single quotes for the shell, so it must not contain one itself. Error
  // output is merged in, so a Python traceback shows up in the comparison that fails.
  qeltest::CommandRun run = qeltest::RunCommand("/usr/bin/python3 '" + script_path + "' 2>&1");
  // Adding the status keeps a script that printed the right name but then failed from passing as a
  // match.
  if (run.status != 0) run.out += "(exit status " + std::to_string(run.status) + ")";
  return run.out;
}

TEST(BillBoardPovrayTest, FileNamesRunAsExactStringLiterals) {
  qeltest::TempDir dir;
  // Covers quotes, backslashes, line breaks, a tab, a control byte and UTF-8 text. A hex escape in
  // C++ swallows every hex digit after it, so when editing these names do not put one directly
  // behind an escape.
  char const* const names[] = {"logo.png", "say \"cheese\".png", "back\\slash.png",
                               "two\nlines\r\tand \x01.png", "caf\xc3\xa9 \xe2\x80\x94.png",
                               "\\\".png"};
  for (char const* name : names) {
    std::string const path = WritePicture(dir.file(name));
    // 0.25 and 0.75 are exact in binary, so the script can compare them with == after their trip
    // through text.
    BillBoard board({P(0.25, 0.75, 0)}, Cartesian(), path.c_str(), 0);
    std::string const script = dir.file("script.py");
    // The name is written as UTF-8 bytes through the buffer, with no newline added, so the output
    // can equal the path byte for byte whatever the locale.
    qeltest::WriteFile(script, "image_labels = []\n" + PovrayText(board) +
                                   "import sys\n"
                                   "assert len(image_labels) == 1\n"
                                   "assert image_labels[0][\"position\"] == [0.25, 0.75]\n"
                                   "sys.stdout.buffer.write("
                                   "image_labels[0][\"filename\"].encode(\"utf-8\"))\n");
    EXPECT_EQ(RunPython(script), path) << qeltest::ReadFile(script);
    // Six lines whatever the name holds.
    EXPECT_EQ(Count(PovrayText(board), "\n"), 6) << name;
  }
}

// A scene a caller would write: camera and light around every writer's blocks.
TEST(PovraySceneTest, BlocksOfEveryWriterRenderInPovray) {
  double const red[3] = {0.9, 0.1, 0.1}, green[3] = {0.1, 0.8, 0.2}, blue[3] = {0.2, 0.3, 0.9};
  // One collection holds all the shapes, so a single PovrayText call yields every block for the
  // scene.
  PolyCollection scene;
  scene.add_primitive(new SphereElement(P(-4, 3, 0), red, Cartesian(), 0.8, 1.0, 1, 0));
  scene.add_primitive(new PointElement(P(-4, 1.5, 0), blue, Cartesian(), 10.0, 1.0));
  scene.add_primitive(new SpheroidElement(P(-2, 3, 0), green, Cartesian(), 0.8, 0.4, 0.3,
                                          P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), 1.0, 1, 0, 1, 0));
  scene.add_primitive(new CylinderElement({P(0, 2.5, 0), P(1, 3.5, 0)}, blue, Cartesian(), 0.3, 1.0, 8, 0));
  scene.add_primitive(new ConeElement({P(2, 2.5, 0), P(2.5, 3.5, 0)}, red, Cartesian(), 0.4, 1.0, 8, 0));
  scene.add_primitive(new DashCylinderElement({P(3, 2.5, 0), P(4.5, 3.5, 0)}, green, Cartesian(), 0.1, 1.0, 8, 0));
  scene.add_primitive(new Line({P(-5, 0, 0), P(-3, 1, 0)}, red, Cartesian(), 5.0, 1.0));
  scene.add_primitive(new DashLineElement({P(-3, 0, 0), P(-1, 1, 0)}, green, Cartesian(), 5.0, 1.0));
  scene.add_primitive(new DashLine({P(-1, 0, 0), P(1, 1, 0)}, blue, Cartesian(), 5.0, 1.0));
  scene.add_primitive(new LineStrip({P(1, 0, 0), P(2, 1, 0), P(3, 0, 0)}, red, Cartesian(), 5.0, 1.0));
  auto* sweep = new PolyCylinder({P(3, 0, 0), P(4, 1, 0), P(5, 0, 1)}, red, Cartesian(),
                                 {Cartesian(0.9, 0.9, 0.1, 1)}, 0.15, 1.0, 8, 0);
  scene.add_primitive(sweep);
  scene.add_primitive(new Arrow({P(-5, -1.5, 0), P(-3, -1, 0)}, green, Cartesian(), 1.0, 1.0, 0));
  scene.add_primitive(new DashArrow({P(-3, -1.5, 0), P(-1, -1, 0)}, blue, Cartesian(), 1.0, 1.0, 2));
  scene.add_primitive(new Triangle({P(0, -2, 0), P(1.5, -2, 0), P(0.5, -0.8, 0)}, red, Cartesian(), 1.0, 0));
  scene.add_primitive(new Quad({P(2, -2, 0), P(3, -2, 0), P(3, -1, 0), P(2, -1, 0)}, blue, Cartesian(), 0.5, 0));
  // Sits at z 0.5 over the blue quad. As z is written negated, it lands at -0.5, nearer the camera
  // and in front of that quad.
  auto* glass = new QuadElement({P(2, -2, 0.5), P(3, -2, 0.5), P(3, -1, 0.5), P(2, -1, 0.5)},
                                green, Cartesian(), 0.5, 0);
  // Gives the rgbt colour that the check on the blocks looks for.
  glass->set_transparent(1);
  scene.add_primitive(glass);
  std::vector<Cartesian> hexagon;
  // 1.0472 is about a third of pi, so the six corners are 60 degrees apart on a circle of radius
  // 0.7 around (4, -1.5). Six is also the largest corner count the polygon writer accepts.
  for (int i = 0; i < 6; ++i)
    hexagon.push_back(P(4 + 0.7 * std::cos(i * 1.0472), -1.5 + 0.7 * std::sin(i * 1.0472), 0));
  scene.add_primitive(new QelPolygon(hexagon, green, Cartesian(), 1.0, 0));
  scene.add_primitive(new TriangleFan({P(-4, -3.5, 0), P(-3, -3.5, 0), P(-3.3, -2.8, 0), P(-4, -2.5, 0)},
                                      blue, Cartesian(), 1.0, 0));
  scene.add_primitive(new TriangleStrip({P(-2, -3.5, 0), P(-2, -2.5, 0), P(-1, -3.5, 0), P(-1, -2.5, 0)},
                                        red, Cartesian(), 1.0, 0));
  scene.add_primitive(new QuadStrip({P(0, -3.5, 0), P(0, -2.5, 0), P(1, -3.5, 0), P(1, -2.5, 0),
                                     P(2, -3.5, 0), P(2, -2.5, 0)},
                                    green, Cartesian(), 1.0, 0));
  std::string const blocks = PovrayText(scene);
  // Looks for each kind of block before rendering, so a writer that went silent is named here
  // rather than hidden in a picture that still looks full.
  for (char const* shape : {"sphere {", "cylinder {", "cone {", "union {", "sphere_sweep {",
                            "triangle {", "polygon {", "scale <", "rgbt <"})
    EXPECT_NE(blocks.find(shape), std::string::npos) << shape;

  qeltest::TempDir dir;
  // The camera stands on the negative z side because the writers flip z: what has a larger z in
  // the program ends up closer to it.
  qeltest::WriteFile(dir.file("scene.pov"),
                     "camera { location <0, 0, -14> look_at <0, 0, 0> angle 50 }\n"
                     "light_source { <-10, 10, -20> color rgb <1, 1, 1> }\n"
                     "background { color rgb <0, 0, 0> }\n" +
                         blocks);
  // Changing directory first lets the scene and picture be given as bare file names. QEL_POVRAY
  // must expand to a string literal, since it is joined to its neighbours at compile time.
  qeltest::CommandRun povray = qeltest::RunCommand(
      "cd '" + dir.path() + "' && '" QEL_POVRAY "' +Iscene.pov +Oscene.png +FN +W96 +H72 -D -V +A0.3 2>&1");
  // Stops here on failure, as there would be no rendered picture to examine.
  ASSERT_EQ(povray.status, 0) << povray.out;
  EXPECT_EQ(povray.out.find("Parse Error"), std::string::npos) << povray.out;
  image_info picture(dir.file("scene.png").c_str());
  // The size has to be certain before the pixel loop, which steps through exactly 96 * 72 pixels.
  ASSERT_EQ(picture.get_width(), 96) << povray.out;
  ASSERT_EQ(picture.get_height(), 72);
  // The loop moves three bytes per pixel, so the conversion comes first, and the pixel pointer is
  // fetched only after it.
  picture.convert_rgb();
  unsigned char const* p = picture.get_pixels();
  int lit = 0;
  // Adds 1 for each pixel whose three channels sum to more than 60; the black background sums to
  // 0. The test then needs more than 345 such pixels, a twentieth of 6912.
  for (int i = 0; i < 96 * 72; ++i, p += 3) lit += p[0] + p[1] + p[2] > 60;
  EXPECT_GT(lit, 96 * 72 / 20);  // the shapes cover a good part of the black background
}

}  // namespace
