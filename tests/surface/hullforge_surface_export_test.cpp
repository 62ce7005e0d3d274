// The drawable surface's exports: the POV-Ray mesh, PostScript through simple pieces, the pieces
// by style and range, raw dots and the free dot subdivision.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "primitives/cdisplayobject.h"
#include "primitives/lines.h"
#include "primitives/polygons.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"
#include "tests/surface/hullforge_surface_fixture.h"

namespace {

using glyphtest::ExportArgs;
using glyphtest::Near;
using glyphtest::P;
using surfacetest::Mesh;
using surfacetest::Strip;
using surfacetest::TestSurface;
using surfacetest::TwoTriangles;

// Owns a list of pieces.
struct Pieces {
  // Takes over the raw pointers returned by the surface's piece functions and deletes them on
  // destruction, so a failing assertion that returns early does not leak them. The same pointers
  // must not be handed to two of these.
  explicit Pieces(std::vector<Primitive*> p) : list(std::move(p)) {}
  ~Pieces() {
    for (Primitive* p : list) delete p;
  }
  // A copy would delete every piece a second time. The helper below can still return one by value,
  // because the object is built directly in the caller's variable.
  Pieces(Pieces const&) = delete;
  Pieces& operator=(Pieces const&) = delete;
  std::size_t size() const { return list.size(); }
  Primitive* operator[](std::size_t i) const { return list[i]; }
  std::vector<Primitive*> list;
};

// The default of -1 at either end asks for all triangles. The remaining arguments are whatever
// ExportArgs starts with, so clipping or moving needs a direct call.
Pieces SimplePieces(surface const& s, int first = -1, int last = -1) {
  ExportArgs a;
  return Pieces(s.GetSimplePrimitives(a.clip, a.object, a.origin, first, last));
}

// Lets a piece's colour, held as a bare array of doubles, be compared with the same tolerance
// helper as positions.
Cartesian C(double const* rgb) { return P(rgb[0], rgb[1], rgb[2]); }

// Two triangles whose second has its corner 0 (vertex 3) outside the box [-2, 2].
Mesh ClippedPair() {
  Mesh m;
  m.vertices = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, 2}};
  // The last normal has length 5, so the export must scale it to (0, 0.6, 0.8); the others are
  // unit length already and would not show a missing normalisation.
  m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 3, 4}};
  m.colours = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.25, 0.5, 1}};
  // Both triangles share vertices 1 and 2, which lie inside the box, so clipping the second rests
  // on its corner 0 alone.
  m.triangles = {{0, 1, 2}, {3, 1, 2}};
  return m;
}

// Begins with the bracket that closes the colour vector, so the expected strings stop right after
// their last colour number.
std::string const kFinish = ">}finish {diffuse 1.0 specular 1.0}}";

TEST(SurfacePovray, MeshWithAClippedTriangleInRgbAndRgbt) {
  ExportArgs args;
  args.clip = glyphtest::Box(-2, 2);
  // Clipping removes faces but not vertices: all four are listed, vertex 3 at (5, 5, 2) included,
  // so the indices in the faces stay valid. Each z is written negated, for positions and normals
  // alike.
  std::string const head =
      "mesh2 {\n"
      "  vertex_vectors {\n"
      "  4,\n"
      "  < 0, 0, -1>,\n"
      "  < 1, 0, -1>,\n"
      "  < 0, 1, -1>,\n"
      "  < 5, 5, -2>\n"
      "  }\n"
      "  normal_vectors {\n"
      "  4,\n"
      "  < 0, 0, -1>,\n"
      "  < 0, 0, -1>,\n"
      "  < 0, 0, -1>,\n"
      "  < 0, 0.6, -0.8>\n"
      "  }\n"
      "  texture_list {\n"
      "  4,\n";
  // The count of 2 is the surviving triangle 0, 1, 2 plus the closing < 0,0,0 > entry. The
  // triangle that starts at vertex 3 is gone, and the dummy takes part in the count.
  std::string const faces =
      "  }\n"
      "  face_indices {\n"
      "  2,\n"
      "  < 0, 1, 2>,0,1,2,\n"
      "  < 0,0,0 >,\n"
      "  }\n"
      "}\n";

  TestSurface s(ClippedPair());
  EXPECT_EQ(glyphtest::PovrayText(s, args),
            head + "  texture{pigment{rgb< 1, 0, 0" + kFinish + ",\n" +
                "  texture{pigment{rgb< 0, 1, 0" + kFinish + ",\n" +
                "  texture{pigment{rgb< 0, 0, 1" + kFinish + ",\n" +
                "  texture{pigment{rgb< 0.25, 0.5, 1" + kFinish + "\n" + faces);

  s.set_transparent(1);
  // POV-Ray's fourth number is transmittance, the opposite of alpha: 1 - 0.25 gives the 0.75
  // expected below.
  s.SetAlpha(0.25);
  EXPECT_EQ(glyphtest::PovrayText(s, args),
            head + "  texture{pigment{rgbt< 1, 0, 0, 0.75" + kFinish + ",\n" +
                "  texture{pigment{rgbt< 0, 1, 0, 0.75" + kFinish + ",\n" +
                "  texture{pigment{rgbt< 0, 0, 1, 0.75" + kFinish + ",\n" +
                "  texture{pigment{rgbt< 0.25, 0.5, 1, 0.75" + kFinish + "\n" + faces);

  // Alpha alone does not make the textures transparent.
  s.set_transparent(0);
  // The alpha is still 0.25 here, so it is the transparent flag that chooses between rgb and rgbt.
  EXPECT_NE(glyphtest::PovrayText(s, args).find("rgb< 1, 0, 0>"), std::string::npos);

  // Every triangle outside: only the closing dummy face, counted.
  args.clip = glyphtest::Box(10, 20);
  std::string const text = glyphtest::PovrayText(s, args);
  // With both triangles clipped, the dummy keeps the list from being empty, and the count is 1.
  EXPECT_NE(text.find("  face_indices {\n  1,\n  < 0,0,0 >,\n  }\n}\n"), std::string::npos) << text;
}

TEST(SurfacePovray, MeshesWithoutTrianglesOrWithoutVertices) {
  Mesh m = ClippedPair();
  // With no triangles at all there is no dummy face either, and the count is 0; compare the mesh
  // above whose triangles were all clipped.
  m.triangles.clear();
  m.vertices.resize(1);
  m.normals.resize(1);
  m.colours.resize(1);
  TestSurface lone(m);
  // A single entry has no comma after it, since commas separate entries and do not end them.
  EXPECT_EQ(glyphtest::PovrayText(lone),
            "mesh2 {\n"
            "  vertex_vectors {\n  1,\n  < 0, 0, -1>\n  }\n"
            "  normal_vectors {\n  1,\n  < 0, 0, -1>\n  }\n"
            "  texture_list {\n  1,\n  texture{pigment{rgb< 1, 0, 0" + kFinish + "\n  }\n"
            "  face_indices {\n  0,\n  }\n"
            "}\n");

  TestSurface empty;
  // Every block is written with a count of 0 even when there is nothing to list, so the structure
  // of the text does not depend on the mesh.
  EXPECT_EQ(glyphtest::PovrayText(empty),
            "mesh2 {\n"
            "  vertex_vectors {\n  0,\n  }\n"
            "  normal_vectors {\n  0,\n  }\n"
            "  texture_list {\n  0,\n  }\n"
            "  face_indices {\n  0,\n  }\n"
            "}\n");
}

// The three numbers of a "  < x, y, z>" line.
Cartesian PovPoint(std::string const& line) {
  std::string s = line;
  // Brackets and commas become blanks, so "  < 1, 2, -2>" reads as three plain numbers.
  for (char& c : s)
    if (c == '<' || c == '>' || c == ',') c = ' ';
  std::istringstream in(s);
  // Reads with a decimal point whatever the global locale is, which matches how the export writes
  // numbers.
  in.imbue(std::locale::classic());
  // When a line runs out of numbers, the missing ones stay NaN instead of looking like a genuine
  // zero.
  double x = NAN, y = NAN, z = NAN;
  in >> x >> y >> z;
  return P(x, y, z);
}

std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Newlines are dropped, and a newline at the very end of the text adds no empty last line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SurfacePovray, PositionsAndNormalsGoThroughObjectAndView) {
  Mesh m;
  m.vertices = {{1, 0, 1}};
  // Length 2, so the unit result below shows the normal being scaled after it is turned. The
  // origin and shift set further down must not move it, as it is a direction.
  m.normals = {{0, 0, 2}};
  m.colours = {{1, 1, 1}};
  TestSurface s(m);
  ExportArgs args;
  args.view = Quat(0.0, 0.0, 1.0, 1, 90.0);   // x goes to y
  double const rx[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};  // y to z, z to -y
  // The matrix constructor takes a pointer to non-const doubles, hence the cast on the constant
  // table.
  args.object = matrix(4, 4, const_cast<double*>(rx));
  args.origin = P(1, 0, 0);
  args.shift[2] = 2.0;
  std::vector<std::string> lines = Lines(glyphtest::PovrayText(s, args));
  ASSERT_GE(lines.size(), 9u);
  // (1, 0, 1) + origin = (2, 0, 1); object: (2, -1, 0); shift: (2, -1, 2); view: (1, 2, 2).
  EXPECT_TRUE(Near(PovPoint(lines[3]), P(1, 2, -2), 1e-9)) << lines[3];
  // (0, 0, 2): object (0, -2, 0); view (2, 0, 0); unit length.
  EXPECT_TRUE(Near(PovPoint(lines[7]), P(1, 0, 0), 1e-9)) << lines[7];
}

TEST(SurfacePovray, SameTextUnderACommaLocale) {
  TestSurface s(ClippedPair());
  s.set_transparent(1);
  s.SetAlpha(0.5);
  // Taken before any locale changes, as the text to compare against.
  std::string const c_text = glyphtest::PovrayText(s);
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active());
  // The C locale and the C++ global locale are separate settings that formatting code may consult,
  // so both are switched to one with a decimal comma.
  std::locale const saved = std::locale::global(std::locale("de_DE.UTF-8"));
  std::string const text = glyphtest::PovrayText(s);
  // Put back before the checks, so that they and later tests run under the earlier global locale.
  std::locale::global(saved);
  EXPECT_EQ(text, c_text);
  // Guards against two equal but wrong texts: the last texture must hold decimal points, with 1 -
  // 0.5 as its fourth number.
  EXPECT_NE(c_text.find("0.25, 0.5, 1, 0.5>"), std::string::npos);
}

TEST(SurfacePostScript, LinesPerStyleThroughTheSimplePieces) {
  ExportArgs args;
  for (int style : {0, 1, 2}) {
    TestSurface s(TwoTriangles());
    s.style = style;
    std::string expected;
    {
      // The expected text is put together from separately made pieces, in their order, so the
      // surface's own output must be nothing more than theirs joined.
      Pieces pieces = SimplePieces(s);
      for (Primitive* p : pieces.list) expected += glyphtest::PostScriptText(*p, args);
    }
    std::string text;
    qeltest::Captured out = qeltest::Capture([&] { text = glyphtest::PostScriptText(s, args); });
    // Counted outside the capture above, so this second request for pieces cannot add to the
    // checked output.
    std::size_t const count = SimplePieces(s).size();
    EXPECT_EQ(out.out, "Got " + std::to_string(count) + " simple surface primitives\n");
    EXPECT_EQ(text, expected) << "style " << style;
    if (style == 1) {
      EXPECT_EQ(text, "");  // dots take no part in PostScript
    } else {
      EXPECT_NE(text.find("%ZVALUE: "), std::string::npos) << "style " << style;
    }
  }
  // Solid: filled triangles; mesh: stroked segments, twelve half-edges.
  TestSurface mesh(TwoTriangles());
  mesh.style = 2;
  std::string text;
  // The capture's result is dropped; it just keeps the printed piece count out of the test log.
  qeltest::Capture([&] { text = glyphtest::PostScriptText(mesh, args); });
  std::size_t strokes = 0;
  // Each true comparison adds 1, so this counts the lines that set a line width, one per stroked
  // segment: 2 triangles, 3 edges each, 2 halves per edge.
  for (std::string const& line : Lines(text)) strokes += line.find(" slw ") != std::string::npos;
  EXPECT_EQ(strokes, 12u);

  TestSurface odd(TwoTriangles());
  odd.style = 4;
  qeltest::Captured out = qeltest::Capture([&] { text = glyphtest::PostScriptText(odd, args); });
  // The unknown style is reported while the pieces are gathered, and the count of 0 follows it, so
  // the order of the two lines is part of the check.
  EXPECT_EQ(out.out,
            "Unknown surface style in surface::GetSimplePrimitives\n"
            "Got 0 simple surface primitives\n");
  EXPECT_EQ(text, "");
}

TEST(SurfaceSimplePieces, RangesInEveryStyle) {
  // The range is half open and limited to the 4 triangles: (2, 5) gives triangles 2 and 3. A -1 at
  // either end selects all of them, even beside a valid number as in (3, -1). Equal, reversed or
  // out of range ends give nothing, as (3, 1) and (5, 8) show.
  struct Case {
    int first, last;
    int from, to;  // the triangles expected
  } const cases[] = {{2, 5, 2, 4}, {-1, 3, 0, 4}, {3, -1, 0, 4}, {5, 8, 4, 4},
                     {0, 4, 0, 4}, {1, 1, 1, 1},  {3, 1, 3, 3}, {0, 2, 0, 2}};
  for (Case const& c : cases) {
    std::string const what = "range " + std::to_string(c.first) + ", " + std::to_string(c.last);
    TestSurface s(Strip(4));
    s.textured = 3;
    s.SetAlpha(0.5);

    Pieces solid = SimplePieces(s, c.first, c.last);
    ASSERT_EQ(solid.size(), static_cast<std::size_t>(c.to - c.from)) << what;
    for (std::size_t i = 0; i < solid.size(); ++i) {
      // Triangles in the strip are 2 apart in x. For the range (2, 5), piece 0 is triangle 2 and
      // starts at x = 4, so a range that began at the wrong triangle would show here.
      double const x = 2.0 * (c.from + static_cast<int>(i));
      auto* t = dynamic_cast<TriangleElement*>(solid[i]);
      ASSERT_NE(t, nullptr) << what;
      std::vector<Cartesian> const v = t->GetVertices();
      ASSERT_EQ(v.size(), 3u);
      EXPECT_TRUE(Near(v[0], P(x, 0, 0)) && Near(v[1], P(x + 1, 0, 0)) && Near(v[2], P(x, 1, 0)))
          << what;
      // A solid piece's origin is the mean of its corners: (x + x + 1 + x) / 3 is x + 1/3.
      EXPECT_TRUE(Near(t->get_origin(), P(x + 1.0 / 3.0, 1.0 / 3.0, 0), 1e-12)) << what;
      EXPECT_TRUE(Near(C(t->GetColour()), P(0.1 * (c.from + static_cast<int>(i)), 0.2, 0.3), 1e-12));
      EXPECT_DOUBLE_EQ(t->GetAlpha(), 0.5);
    }

    s.style = 1;
    s.dotSpacing = 5.0;  // no edge is halved: own corners, then the corners again
    // The range selects triangles and not pieces, so the count grows by 6 dots for each triangle:
    // its three corners, twice.
    EXPECT_EQ(SimplePieces(s, c.first, c.last).size(), 6u * (c.to - c.from)) << what;
    s.style = 2;
    // Again 6 per triangle, this time two half-edges for each of its three edges.
    EXPECT_EQ(SimplePieces(s, c.first, c.last).size(), 6u * (c.to - c.from)) << what;
  }
}

TEST(SurfaceSimplePieces, SolidTrianglesTakeCornerNormalsAndColours) {
  Mesh m = TwoTriangles();
  // Four different directions, so normals taken in the wrong corner order cannot pass.
  m.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
  TestSurface s(m);
  s.textured = 1;
  Pieces pieces = SimplePieces(s);
  ASSERT_EQ(pieces.size(), 2u);
  Primitive* t = pieces[1];  // vertices 1, 3, 2
  std::vector<Cartesian> const normals = t->GetNormals();
  std::vector<Cartesian> const colours = t->GetColours();
  ASSERT_EQ(normals.size(), 3u);
  ASSERT_EQ(colours.size(), 3u);
  // Triangle 1 lists its vertices as 1, 3, 2, so normals and colours must follow that order and
  // not the mesh's.
  EXPECT_TRUE(Near(normals[0], P(0, 1, 0)) && Near(normals[1], P(0, 0, -1)) &&
              Near(normals[2], P(1, 0, 0)));
  EXPECT_TRUE(Near(colours[0], P(0, 1, 0)) && Near(colours[1], P(1, 1, 0)) &&
              Near(colours[2], P(0, 0, 1)));
  for (Cartesian const& c : colours) EXPECT_EQ(c.a, 1.0);
  EXPECT_TRUE(Near(C(t->GetColour()), P(0, 0, 1)));  // corner 2's
  EXPECT_DOUBLE_EQ(t->GetAlpha(), 1.0);

  // A mesh without colours gives grey pieces.
  Mesh bare = TwoTriangles();
  // No colours in the mesh, so both the single piece colour and the per-corner colours have to
  // fall back to 0.5.
  bare.colours.clear();
  TestSurface grey(bare);
  Pieces g = SimplePieces(grey);
  EXPECT_TRUE(Near(C(g[0]->GetColour()), P(0.5, 0.5, 0.5)));
  EXPECT_TRUE(Near(g[0]->GetColours()[1], P(0.5, 0.5, 0.5)));
}

TEST(SurfaceSimplePieces, MeshHalfEdgesWithTheLineWidth) {
  Mesh m = TwoTriangles();
  m.triangles = {{1, 3, 2}, {0, 0, 1}};  // the second has a zero-length edge
  TestSurface s(m);
  s.style = 2;
  s.lineWidth = 2.5;
  s.SetAlpha(0.4);
  Pieces pieces = SimplePieces(s);
  // Six half-edges of the first triangle, four of the degenerate one (A-B has none).
  ASSERT_EQ(pieces.size(), 10u);
  Cartesian const A = P(1, 0, 0), B = P(1, 1, 0), Cc = P(0, 1, 0);
  // Midpoints of the three edges. Each edge is cut there so that its two halves can carry the
  // colours of their own ends.
  Cartesian const ab = P(1, 0.5, 0), bc = P(0.5, 1, 0), ac = P(0.5, 0.5, 0);
  // One half-edge: it starts at a corner, ends at the edge's midpoint and has the corner's colour.
  // The order is edge A-B, then B-C, then A-C.
  struct Want {
    Cartesian from, to, colour;
  } const want[6] = {{A, ab, P(0, 1, 0)},  {B, ab, P(1, 1, 0)},  {B, bc, P(1, 1, 0)},
                     {Cc, bc, P(0, 0, 1)}, {Cc, ac, P(0, 0, 1)}, {A, ac, P(0, 1, 0)}};
  for (int i = 0; i < 6; ++i) {
    auto* line = dynamic_cast<LineElement*>(pieces[static_cast<std::size_t>(i)]);
    ASSERT_NE(line, nullptr);
    std::vector<Cartesian> const v = line->GetVertices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(Near(v[0], want[i].from) && Near(v[1], want[i].to)) << "half-edge " << i;
    EXPECT_TRUE(Near(C(line->GetColour()), want[i].colour)) << "half-edge " << i;
    // The origin is the corner end of the half-edge and not its middle.
    EXPECT_TRUE(Near(line->get_origin(), want[i].from)) << "half-edge " << i;
    EXPECT_DOUBLE_EQ(line->GetSize(), 2.5);
    // The surface alpha was set to 0.4, but mesh lines stay opaque.
    EXPECT_DOUBLE_EQ(line->GetAlpha(), 1.0);
  }
}

TEST(SurfaceSimplePieces, DotsTakeTheDotSizeAndTheSurfaceAlpha) {
  Mesh m = TwoTriangles();
  m.triangles = {{1, 3, 2}};
  TestSurface s(m);
  s.style = 1;
  s.dotSize = 4.0;
  s.SetAlpha(0.3);
  s.dotSpacing = 0.8;  // edges 1, 1 and 1.41 are halved once
  Pieces pieces = SimplePieces(s);
  // Own corners, the corners again in corner 2's colour, the middle triangle's three dots.
  ASSERT_EQ(pieces.size(), 9u);
  Cartesian const corners[3] = {P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
  Cartesian const own[3] = {P(0, 1, 0), P(1, 1, 0), P(0, 0, 1)};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    auto* dot = dynamic_cast<PointElement*>(pieces[i]);
    ASSERT_NE(dot, nullptr);
    EXPECT_DOUBLE_EQ(dot->GetSize(), 4.0) << i;
    // Dots exported as pieces take the surface alpha, whereas the same style drawn in OpenGL gives
    // alpha 1.
    EXPECT_DOUBLE_EQ(dot->GetAlpha(), 0.3) << i;
    EXPECT_TRUE(Near(dot->get_origin(), dot->GetVertices()[0])) << i;
    // The first three dots keep their own corner colours and the rest take corner 2's blue.
    // Drawing in OpenGL differs here: all its dots take corner 0's colour.
    Cartesian const colour = i < 3 ? own[i] : P(0, 0, 1);
    EXPECT_TRUE(Near(C(dot->GetColour()), colour)) << i;
    if (i < 6) {
      EXPECT_TRUE(Near(dot->GetVertices()[0], corners[i % 3])) << i;
    }
  }
  // Dots 6 to 8 are the midpoints of edges 1-2, 2-3 and 1-3 in that order. The halved edges
  // measure 0.5, 0.5 and about 0.71, all under 0.8, so subdivision ends after one level.
  EXPECT_TRUE(Near(pieces[6]->GetVertices()[0], P(1, 0.5, 0)));
  EXPECT_TRUE(Near(pieces[7]->GetVertices()[0], P(0.5, 1, 0)));
  EXPECT_TRUE(Near(pieces[8]->GetVertices()[0], P(0.5, 0.5, 0)));

  // Without positions a triangle's corners still come, once.
  Mesh bare;
  bare.colours = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
  bare.triangles = {{0, 1, 2}};
  TestSurface none(bare);
  none.style = 1;
  // The count is 3 and not 6, because the second set of corners comes from the subdivision, which
  // needs positions. The OpenGL drawing emits nothing at all for such a mesh.
  EXPECT_EQ(SimplePieces(none).size(), 3u);

  // A spacing of zero halves nothing.
  s.dotSpacing = 0.0;
  // The corners come twice, as with any spacing, and no midpoints are added; the time limit
  // catches a subdivision that does not end.
  glyphtest::WithinSeconds(20, [&] { EXPECT_EQ(SimplePieces(s).size(), 6u); });
}

TEST(SurfaceSimplePieces, UnknownStyleGivesNothing) {
  TestSurface s(TwoTriangles());
  s.style = 3;
  // Starts at a value no result here could have, so the check cannot pass unless the call really
  // stored its count.
  std::size_t count = 99;
  qeltest::Captured out = qeltest::Capture([&] { count = SimplePieces(s).size(); });
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(out.out, "Unknown surface style in surface::GetSimplePrimitives\n");
  // This count is the number of triangles and ignores the style, so it can differ from the number
  // of pieces really produced, here 2 against 0.
  EXPECT_EQ(s.GetNumberOfSimplePrimitives(), 2);
}

TEST(SurfaceRawDots, OnePointPerCornerWithSizeAndAlpha) {
  TestSurface s(TwoTriangles());
  s.dotSize = 3.0;
  s.SetAlpha(0.6);
  s.style = 2;  // the style does not matter
  Pieces dots(s.GetRawDots());
  ASSERT_EQ(dots.size(), 6u);
  // The corners of both triangles in order. Vertices 1 and 2 belong to both and appear twice: raw
  // dots are made per corner and shared vertices are not merged.
  int const order[6] = {0, 1, 2, 1, 3, 2};
  Mesh const m = TwoTriangles();
  for (std::size_t i = 0; i < 6; ++i) {
    auto* dot = dynamic_cast<PointElement*>(dots[i]);
    ASSERT_NE(dot, nullptr);
    auto const& p = m.vertices[static_cast<std::size_t>(order[i])];
    auto const& c = m.colours[static_cast<std::size_t>(order[i])];
    EXPECT_TRUE(Near(dot->GetVertices()[0], P(p[0], p[1], p[2]))) << i;
    EXPECT_TRUE(Near(dot->get_origin(), P(p[0], p[1], p[2]))) << i;
    EXPECT_TRUE(Near(C(dot->GetColour()), P(c[0], c[1], c[2]))) << i;
    EXPECT_DOUBLE_EQ(dot->GetSize(), 3.0);
    EXPECT_DOUBLE_EQ(dot->GetAlpha(), 0.6);
  }
  TestSurface empty;
  EXPECT_EQ(Pieces(empty.GetRawDots()).size(), 0u);
}

// Both free forms over the same triangles: (spacing, corners flag, triangle) to dot count.
TEST(SurfaceDotSubdivision, CountsAndPositions) {
  // The height of an equilateral triangle with side 1, so all three edges compare with the spacing
  // in the same way.
  double const h = std::sqrt(3.0) / 2.0;
  // In these rows a triangle is split just when the spacing is positive and all three edges are
  // longer than it; an edge equal to it stops the split. Two levels with spacing 0.3: edges of 1
  // give 3 midpoints, the four halved triangles with edges of 0.5 give 12 more, edges of 0.25 end
  // it, and 3 corners make 18.
  struct Case {
    char const* what;
    Cartesian a, b, c;
    double spacing;
    bool corners;
    std::size_t dots;
  } const cases[] = {
      {"every edge short", P(0, 0, 0), P(0.5, 0, 0), P(0, 0.5, 0), 1.0, true, 3},
      {"an edge exactly the spacing", P(0, 0, 0), P(1, 0, 0), P(0.5, 0.5, 0), 1.0, true, 3},
      {"two legs exactly the spacing", P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), 1.0, true, 3},
      {"equilateral between s and 2s", P(0, 0, 0), P(1, 0, 0), P(0.5, h, 0), 0.6, true, 6},
      {"equilateral, no corners", P(0, 0, 0), P(1, 0, 0), P(0.5, h, 0), 0.6, false, 3},
      {"two levels", P(0, 0, 0), P(1, 0, 0), P(0.5, h, 0), 0.3, true, 18},
      {"one long edge", P(0, 0, 0), P(3, 0, 0), P(1.5, 0.1, 0), 2.0, true, 3},
      {"two long edges", P(0, 0, 0), P(3, 0, 0), P(3, 0.5, 0), 2.0, true, 3},
      {"spacing zero", P(0, 0, 0), P(1, 0, 0), P(0.5, h, 0), 0.0, true, 3},
      {"spacing negative", P(0, 0, 0), P(1, 0, 0), P(0.5, h, 0), -1.0, true, 3},
      {"spacing negative, no corners", P(0, 0, 0), P(1, 0, 0), P(0.5, h, 0), -1.0, false, 0},
  };
  double colour[3] = {0.1, 0.2, 0.3};
  for (Case const& c : cases) {
    glyphtest::WithinSeconds(20, [&] {
      // The function appends to a vector, so the lambda is run on the spot to fill one and hand it
      // straight to its owner.
      Pieces plain([&] {
        std::vector<Primitive*> out;
        GetSimpleSubdividedDots(c.a, c.b, c.c, colour, 2.5, c.spacing, out, c.corners);
        return out;
      }());
      double pa[3] = {c.a.x, c.a.y, c.a.z}, pb[3] = {c.b.x, c.b.y, c.b.z},
             pc[3] = {c.c.x, c.c.y, c.c.z};
      // The array form takes the square of the spacing. A negative spacing is passed on unchanged,
      // because squaring would turn -1 into a valid 1 and lose the sign that means no subdivision.
      double const squared = c.spacing < 0 ? c.spacing : c.spacing * c.spacing;
      Pieces squares([&] {
        std::vector<Primitive*> out;
        GetSimpleSubdividedDots(pa, pb, pc, colour, 2.5, squared, out, c.corners);
        return out;
      }());
      EXPECT_EQ(plain.size(), c.dots) << c.what;
      // Ends this row's lambda on a mismatch, since the loop indexes both lists with one counter.
      ASSERT_EQ(squares.size(), plain.size()) << c.what;
      for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_TRUE(Near(plain[i]->GetVertices()[0], squares[i]->GetVertices()[0], 1e-12));
        EXPECT_TRUE(Near(C(plain[i]->GetColour()), P(0.1, 0.2, 0.3)));
        EXPECT_DOUBLE_EQ(plain[i]->GetSize(), 2.5);
        // The free functions have no alpha argument and make opaque dots; the 0.3 seen on a
        // surface's dot pieces is set separately from them.
        EXPECT_DOUBLE_EQ(plain[i]->GetAlpha(), 1.0);
        EXPECT_DOUBLE_EQ(squares[i]->GetAlpha(), 1.0);
        EXPECT_NE(dynamic_cast<PointElement*>(plain[i]), nullptr);
      }
    });
  }
  // The middle triangle's dots in order m12, m23, m13 after the corners.
  std::vector<Primitive*> out;
  GetSimpleSubdividedDots(P(0, 0, 0), P(1, 0, 0), P(0.5, h, 0), colour, 1.0, 0.6, out, true);
  // The vector is copied, but the pieces it points to are now owned here; out must not be used to
  // delete them.
  Pieces dots(out);
  ASSERT_EQ(dots.size(), 6u);
  EXPECT_TRUE(Near(dots[1]->GetVertices()[0], P(1, 0, 0)));
  EXPECT_TRUE(Near(dots[3]->GetVertices()[0], P(0.5, 0, 0)));
  EXPECT_TRUE(Near(dots[4]->GetVertices()[0], P(0.75, h / 2, 0)));
  EXPECT_TRUE(Near(dots[5]->GetVertices()[0], P(0.25, h / 2, 0)));
  EXPECT_TRUE(Near(dots[5]->get_origin(), P(0.25, h / 2, 0)));
}

TEST(SurfaceDisplay, AddSurfaceOwnsNothing) {
  TestSurface s(TwoTriangles());
  {
    Displayobject obj;
    add_surface(&s, obj);
    ASSERT_EQ(obj.GetSurfacePrimitives().size(), 1u);
    // The display object holds the very same pointer and not a copy, so the surface has to outlive
    // its use there.
    EXPECT_EQ(obj.GetSurfacePrimitives()[0], &s);
    // Surfaces go into a list of their own, so code that walks the ordinary primitives will not
    // come across them.
    EXPECT_TRUE(obj.GetPrimitives().empty());
    // Clearing must forget the pointer without deleting it: the surface is a local variable here,
    // and deleting it would be an error.
    obj.clear_prims();
    EXPECT_TRUE(obj.GetSurfacePrimitives().empty());
    // Added again so that the display object still holds the surface when it is destroyed at the
    // end of this block, which covers its destructor as well as clear_prims.
    add_surface(&s, obj);
  }
  // Still whole after the display object is gone.
  EXPECT_EQ(s.GetNumberOfSimplePrimitives(), 2);
  EXPECT_EQ(SimplePieces(s).size(), 2u);
}

}  // namespace
