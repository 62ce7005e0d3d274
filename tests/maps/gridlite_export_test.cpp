// The map's stored geometry as POV-Ray text and as depth-tagged PostScript lines, clipped to
// the view volume of a real off-screen viewport.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "imaging/pixfile/image_info.h"
#include "maps/QelMap.h"
#include "platform/gl/glcontext.h"
#include "tests/harness/capture.h"
#include "tests/maps/gridlite_mapfixture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using gridlitetest::GeometryMap;

Quat Identity() { return Quat(0, 0, 0, -1, 0); }

// An identity projection and model-view: the view volume is the cube [-1, 1] on each axis.
void IdentityView() {
  glViewport(0, 0, glyphtest::GLTest::kPixels, glyphtest::GLTest::kPixels);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// A viewport of w x h pixels over the box [-x, x] x [-y, y] x [-10, 10].
void OrthoView(int w, int h, double x, double y) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-x, x, -y, y, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

class MapExport : public glyphtest::GLTest {
 protected:
  std::string Write(std::function<void(std::ofstream&)> const& write) {
    std::string const path = dir_.file("out.txt");
    {
      std::ofstream out(path);
      write(out);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Pov(GeometryMap const& map, Quat const& view = Identity(), double sx = 0,
                  double sy = 0, double sz = 0) {
    return Write([&](std::ofstream& out) { map.DrawPovRay(out, view, 99, sx, sy, sz); });
  }
  std::string Ps(GeometryMap const& map, Quat const& view = Identity()) {
    return Write([&](std::ofstream& out) { map.DrawPostscript(out, view, 99, 0, 0, 0); });
  }

  qeltest::TempDir dir_;
};

std::string const kTexture =
    "  texture {\n"
    "    pigment { color rgb <";
std::string Texture(std::string const& rgb) {
  return kTexture + rgb + "> }\n    finish {diffuse 1.0 specular 1.0}\n  }\n}\n";
}

std::vector<double> const kUp = {0, 0, 1, 0, 0, 1, 0, 0, 1};

TEST_F(MapExport, PovSurfaceOutsideTheView) {
  IdentityView();
  GeometryMap map;
  map.SetPlotType(QelMap::MARCHINGCUBES);
  map.SetSurface(GeometryMap::kLast, {2, 0, 0, 3, 0, 0, 2, 1.5, 0}, kUp, {0, 1, 2});
  EXPECT_EQ(Pov(map),
            "mesh2 {\n"
            "  vertex_vectors {\n"
            "  3,\n"
            "  < 2, 0, -0>,\n"
            "  < 3, 0, -0>,\n"
            "  < 2, 1.5, -0>\n"
            "  }\n"
            "  normal_vectors {\n"
            "  3,\n"
            "  < 0, 0, -1>,\n"
            "  < 0, 0, -1>,\n"
            "  < 0, 0, -1>\n"
            "  }\n"
            "  face_indices {\n"
            "  1,\n"
            "  < 0,0,0 >,\n"
            "  }\n" +
                Texture("-1, -1, -1"));
}

TEST_F(MapExport, PovFacesByTheirFirstVertex) {
  IdentityView();
  GeometryMap map;
  map.SetPlotType(QelMap::MARCHINGCUBES);
  map.SetColour(0.25, 0.5, 0.75);
  // Vertex 0 inside, 1 and 2 outside; vertex 3 names a vertex the set lacks.
  map.SetSurface(GeometryMap::kLast, {0.5, 0.5, 0.5, 5, 0, 0, 0, 5, 0},
                 {0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 2, 1, 2, 0, 2, 0, 1, 0, 1, 3});
  std::string const text = Pov(map);
  EXPECT_NE(text.find("  face_indices {\n  2,\n  < 0, 1, 2>,\n  < 0,0,0 >,\n  }\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  < 0.5, 0.5, -0.5>,\n"), std::string::npos);
  EXPECT_NE(text.find(Texture("0.25, 0.5, 0.75")), std::string::npos);

  // No triangles: the closing face alone. No vertices: nothing, since POV-Ray refuses a mesh
  // without vertices (and so the whole scene).
  map.SetSurface(GeometryMap::kLast, {0, 0, 0}, {0, 0, 1}, {});
  EXPECT_NE(Pov(map).find("  vertex_vectors {\n  1,\n  < 0, 0, -0>\n  }\n"), std::string::npos);
  EXPECT_NE(Pov(map).find("  face_indices {\n  1,\n  < 0,0,0 >,\n  }\n"), std::string::npos);
  map.SetSurface(GeometryMap::kLast, {}, {}, {});
  EXPECT_EQ(Pov(map), "");
  map.SetSurface(GeometryMap::kLast, {}, {}, {0, 1, 2});  // triangles naming absent vertices
  EXPECT_EQ(Pov(map), "");
  map.SetNumberOfContours(-1);
  map.SetSurface(GeometryMap::kMax, {0, 0, 0}, {0, 0, 1}, {});
  EXPECT_EQ(Pov(map).find("mesh2 {\n  vertex_vectors {\n  1,\n"), 0u);  // the max set alone
  EXPECT_NE(Pov(map).find(Texture("1, 0, 0")), std::string::npos);
}

TEST_F(MapExport, PovFrameAndTwoLevels) {
  IdentityView();
  GeometryMap map;
  map.SetPlotType(QelMap::MARCHINGCUBES);
  map.SetNumberOfContours(-1);
  map.quat = Quat(0, 0, 1, 1, 90);  // the object turned about z
  Quat const view(1, 0, 0, 1, 90);
  map.SetSurface(GeometryMap::kMin, {0.5, 0.25, 0}, {0, 1, 0}, {0, 0, 0});
  map.SetSurface(GeometryMap::kMax, {0, 0, 0.5}, {1, 0, 0}, {0, 0, 0});
  map.SetSurface(GeometryMap::kLast, {0, 0, 0.75}, {1, 0, 0}, {});
  std::string const text = Pov(map, view, 1, 2, 3);
  // Written: V (R p + S) and V (R n); the clip test on R p.
  matrix const R = map.get_rotation_matrix(), V = view.getMatrix();
  Cartesian const S(1, 2, 3, 1);
  Cartesian const q = V * (R * Cartesian(0.5, 0.25, 0, 1) + S);
  Cartesian const n = V * (R * Cartesian(0, 1, 0, 1));
  std::ostringstream want;
  want << "mesh2 {\n  vertex_vectors {\n  1,\n  < " << q.x << ", " << q.y << ", " << -q.z
       << ">\n  }\n  normal_vectors {\n  1,\n  < " << n.x << ", " << n.y << ", " << -n.z
       << ">\n  }\n  face_indices {\n  2,\n  < 0, 0, 0>,\n  < 0,0,0 >,\n  }\n"
       << Texture("0, 0, 1");
  ASSERT_EQ(text.substr(0, want.str().size()), want.str());
  std::string const rest = text.substr(want.str().size());
  EXPECT_EQ(rest.rfind("mesh2 {\n", 0), 0u);
  EXPECT_NE(rest.find(Texture("1, 0, 0")), std::string::npos);
  EXPECT_EQ(rest.find("mesh2", 1), std::string::npos);  // not the last-made set as well

  // Any other number of contours: the last-made set alone, in the colour.
  map.SetNumberOfContours(2);
  std::string const one = Pov(map);
  EXPECT_NE(one.find("  < 0, 0, -0.75>\n"), std::string::npos) << one;
  EXPECT_NE(one.find(Texture("-1, -1, -1")), std::string::npos);
  EXPECT_EQ(one.find("mesh2", 1), std::string::npos);
}

TEST_F(MapExport, PovClipTestOnTheObjectRotatedPoint) {
  IdentityView();
  GeometryMap map;
  map.SetPlotType(QelMap::MARCHINGCUBES);
  map.SetNumberOfContours(-1);
  map.quat = Quat(0, 0, 1, 1, 45);
  // (1.2, 0, 0) lies outside the view cube but inside once turned by 45 degrees about z;
  // (0.9, 0.9, 0) the other way round. The view rotation and the shift take no part.
  map.SetSurface(GeometryMap::kMin, {1.2, 0, 0}, {0, 0, 1}, {0, 0, 0});
  map.SetSurface(GeometryMap::kMax, {0.9, 0.9, 0}, {0, 0, 1}, {0, 0, 0});
  std::string const text = Pov(map, Quat(1, 0, 0, 1, 90), 5, 5, 5);
  std::size_t const first = text.find("  face_indices {\n");
  std::size_t const second = text.find("  face_indices {\n", first + 1);
  ASSERT_NE(second, std::string::npos);
  std::string const kept = "  face_indices {\n  2,\n  < 0, 0, 0>,\n  < 0,0,0 >,\n  }\n";
  std::string const dropped = "  face_indices {\n  1,\n  < 0,0,0 >,\n  }\n";
  EXPECT_EQ(text.substr(first, kept.size()), kept);
  EXPECT_EQ(text.substr(second, dropped.size()), dropped);
}

TEST_F(MapExport, PovContoursWriteNothing) {
  IdentityView();
  GeometryMap map;
  map.SetPlotType(QelMap::CONTOURS);
  map.line_vertices_min = {0, 0, 0, 0.5, 0, 0};
  map.line_vertices_max = {0, 0, 0, 0.5, 0, 0};
  map.line_vertices = {0, 0, 0, 0.5, 0, 0};
  EXPECT_EQ(Pov(map), "");
  map.SetPlotType(7);
  EXPECT_EQ(Pov(map), "");
}

TEST_F(MapExport, PovWire) {
  IdentityView();
  GeometryMap map;
  map.SetPlotType(QelMap::CHICKENWIRE);
  map.SetColour(0.5, 0.25, 1);
  map.line_vertices = {
      0.5, 0, 0, 0.5, 0.5, 0,        // written
      0, 0, 0, 0, 0, 0.0001,         // too short
      0, 0, 0, 0.00011, 0, 0,        // just long enough
      2, 0, 0, 0.5, 0, 0,            // first end outside
      0.5, 0, 0.25, 2, 0, 0.25,      // second end outside: written
      0, 0, 0};                      // incomplete
  std::string const text = Pov(map);
  std::string const first = "cylinder {\n  < 0.5, 0, -0>,\n  < 0.5, 0.5, -0>,\n  0.03\n" +
                            Texture("0.5, 0.25, 1") + "sphere {\n  < 0.5, 0, -0>,\n  0.03\n" +
                            Texture("0.5, 0.25, 1");
  ASSERT_EQ(text.substr(0, first.size()), first);
  std::size_t cylinders = 0;
  for (std::size_t at = text.find("cylinder {"); at != std::string::npos;
       at = text.find("cylinder {", at + 1))
    ++cylinders;
  EXPECT_EQ(cylinders, 3u);
  EXPECT_NE(text.find("  < 0.00011, 0, -0>,\n  0.03\n"), std::string::npos);
  EXPECT_EQ(text.find("  < 2, 0, -0>,\n  < 0.5"), std::string::npos);
  EXPECT_NE(text.find("  < 0.5, 0, -0.25>,\n  < 2, 0, -0.25>,\n"), std::string::npos);

  // Two levels: the min set green, then the max set red; the last-made set is not written.
  map.SetNumberOfContours(-1);
  map.line_vertices_min = {0, 0, 0, 0.5, 0, 0};
  map.line_vertices_max = {0, 0, 0.5, 0.5, 0, 0.5};
  std::string const two = Pov(map);
  std::size_t const green = two.find(Texture("0, 1, 0"));
  std::size_t const red = two.find(Texture("1, 0, 0"));
  ASSERT_NE(green, std::string::npos);
  ASSERT_NE(red, std::string::npos);
  EXPECT_LT(green, red);
  EXPECT_EQ(two.find("0.5, 0.25, 1"), std::string::npos);
  EXPECT_GT(two.find("cylinder {\n  < 0, 0, -0.5>,\n  < 0.5, 0, -0.5>,\n  0.03\n"), green);
}

TEST_F(MapExport, PovMaskTriangles) {
  IdentityView();
  struct Case {
    int outside;  // the corner moved out of the view, -1 for none
    std::vector<std::string> triangles;
  };
  std::string const t123 = "  < 0.5, 0, -0>,\n  < 0.5, 0.5, -0>,\n  < 0, 0.5, -0>\n";
  std::string const t013 = "  < 0, 0, -0>,\n  < 0.5, 0, -0>,\n  < 0, 0.5, -0>\n";
  Case const cases[] = {
      {-1, {t123, t013}}, {2, {t013}}, {0, {t123}}, {1, {}}, {3, {}}};
  for (Case const& c : cases) {
    GeometryMap map;
    map.SetPlotType(QelMap::MASK);
    map.SetColour(0.1, 0.75, 0.3);
    std::vector<double> quad = {0, 0, 0, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0.5, 0};
    if (c.outside >= 0) quad[3 * c.outside + 2] = 5.0;
    map.mask_vertices = {{}, quad};  // set 1 of 2: f = 0.5
    std::string want;
    for (std::string const& t : c.triangles)
      want += "triangle {\n " + t + Texture("0.5, 0.75, 0.5");
    EXPECT_EQ(Pov(map), want) << "corner " << c.outside << " outside";
  }
}

TEST_F(MapExport, PsItemsOnAPage) {
  // 200 x 100 pixels over 40 x 20: the half extent is the vertical one, 10.
  OrthoView(200, 100, 20, 10);
  GeometryMap map;
  map.SetPlotType(QelMap::MARCHINGCUBES);
  map.SetSurface(GeometryMap::kLast, {1, 2, 3, 2, 2, 3, 1, 3, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1},
                 {0, 1, 2});
  EXPECT_EQ(Ps(map),
            "gs -1 -1 -1 srgb s n 339.1 505.2 m 381.2 505.2 l 339.1 547.3 l  fill cp  gr "
            "%ZVALUE: 2\n");

  map.SetPlotType(QelMap::CHICKENWIRE);
  map.SetColour(0.5, 0.25, 1);
  map.line_vertices = {1, 2, 3, -1, -2, -4};
  EXPECT_EQ(Ps(map),
            "0.100 slw n 339.1 505.2 m 254.9 336.8 l  cp 0.5 0.25 1 srgb s %ZVALUE: -4\n");

  map.SetPlotType(QelMap::MASK);
  map.mask_vertices = {{}, {1, 2, 3, 2, 2, 3, 2, 3, 1, 1, 3, 1}};
  EXPECT_EQ(Ps(map),
            "gs 0.5 0 0.5 srgb s n 339.1 505.2 m 381.2 505.2 l 381.2 547.3 l 339.1 547.3 l  "
            "fill cp  gr %ZVALUE: 2\n");

  // The view rotation turns the eye points: 180 degrees about z mirrors x and y on the page.
  map.SetPlotType(QelMap::CHICKENWIRE);
  EXPECT_EQ(Ps(map, Quat(0, 0, 1, 1, 180)).substr(0, 30), "0.100 slw n 254.9 336.8 m 339.");
}

TEST_F(MapExport, PsHalfExtentIsTheSmallerOne) {
  // The same page whichever axis of the viewport is the shorter.
  struct View {
    int w, h;
    double x, y;
  };
  View const views[] = {{200, 100, 20, 10}, {200, 100, 40, 10}, {100, 200, 10, 40}};
  GeometryMap map;
  map.SetPlotType(QelMap::CONTOURS);
  map.line_vertices_min = {0, 0, 0, 1, 2, 1};
  for (View const& v : views) {
    OrthoView(v.w, v.h, v.x, v.y);
    EXPECT_EQ(Ps(map), "0.100 slw n 297 421 m 339.1 505.2 l  cp 0 0 1 srgb s %ZVALUE: 1\n")
        << v.w << " x " << v.h;
  }
}

TEST_F(MapExport, PsFrameOfObjectShiftAndView) {
  // 200 x 100 pixels over 40 x 20, as above. The eye point is V (R p + S); the clip test is
  // made on R p; the half extent is taken from the view-turned corner and centre.
  struct Case {
    double objectTurn, viewTurn;  // about z, degrees
    std::array<double, 3> shift;
    std::vector<double> segment;
    std::string line;  // "" for nothing written
  };
  Case const cases[] = {
      // R takes (1, 0, 0) to (0, -1, 0) and (0, 1, 0) to (1, 0, 0); then the shift.
      {90, 0, {1, 2, 3}, {1, 0, 0, 0, 1, 0},
       "0.100 slw n 339.1 463.1 m 381.2 505.2 l  cp 0 0 1 srgb s %ZVALUE: 3"},
      // Turned by 45 degrees, the corner-to-centre step (-20, 10) spans 10 / sqrt 2 in y.
      {0, 45, {0, 0, 0}, {1, 0, 0, 0, 0, 1},
       "0.100 slw n 339.1 463.1 m 297 421 l  cp 0 0 1 srgb s %ZVALUE: 1"},
      // Inside before the shift, outside after it: written.
      {0, 0, {25, 0, 0}, {0, 0, 0, 0, 0, 0},
       "0.100 slw n 1349.5 421 m 1349.5 421 l  cp 0 0 1 srgb s %ZVALUE: 0"},
      // Outside before the shift, inside after it: not written.
      {0, 0, {25, 0, 0}, {-30, 0, 0, -30, 0, 0}, ""},
      // Outside before the object rotation, inside after it: written.
      {90, 0, {0, 0, 0}, {0, 15, 0, 0, 15, 0},
       "0.100 slw n 928.5 421 m 928.5 421 l  cp 0 0 1 srgb s %ZVALUE: 0"},
  };
  for (Case const& c : cases) {
    OrthoView(200, 100, 20, 10);
    GeometryMap map;
    map.SetPlotType(QelMap::CONTOURS);
    map.quat = Quat(0, 0, 1, 1, c.objectTurn);
    map.line_vertices_min = c.segment;
    std::string const text = Write([&](std::ofstream& out) {
      map.DrawPostscript(out, Quat(0, 0, 1, 1, c.viewTurn), 99, c.shift[0], c.shift[1],
                         c.shift[2]);
    });
    EXPECT_EQ(text, c.line.empty() ? c.line : c.line + "\n")
        << "object " << c.objectTurn << " view " << c.viewTurn << " shift " << c.shift[0];
  }
}

TEST_F(MapExport, PsClipRulesAndOrder) {
  OrthoView(200, 100, 20, 10);
  auto lines = [](std::string const& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  GeometryMap map;
  map.SetNumberOfContours(-1);
  // Triangles by their first corner: the second has only its first corner outside.
  map.SetPlotType(QelMap::MARCHINGCUBES);
  std::vector<double> const v = {1, 1, 1, 50, 1, 1, 1, 50, 1, 2, 2, 2};
  std::vector<double> const n(12, 0.0);
  map.SetSurface(GeometryMap::kMin, v, n, {0, 1, 2, 1, 0, 3});
  map.SetSurface(GeometryMap::kMax, v, n, {0, 1, 3});
  map.SetSurface(GeometryMap::kLast, v, n, {3, 0, 1});
  std::vector<std::string> items = lines(Ps(map));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].rfind("gs 1 0 0 srgb s n 339.1 463.1 m ", 0), 0u) << items[0];  // max first
  EXPECT_EQ(items[1].rfind("gs 0 0 1 srgb s n 339.1 463.1 m 2402", 0), 0u) << items[1];

  // Segments by either end, zero length too.
  map.SetPlotType(QelMap::CONTOURS);
  map.SetNumberOfContours(5);  // not consulted
  map.line_vertices_min = {50, 0, 0, 1, 0, 0,  // second end inside: written
                           50, 0, 0, 0, 50, 0,  // both outside
                           1, 1, 1, 1, 1, 1};  // zero length
  map.line_vertices_max = {0, 0, 0, 0, 50, 0};
  items = lines(Ps(map));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].rfind("0.100 slw n 2402 421 m 339.1 421 l  cp 0 0 1 srgb s", 0), 0u);
  EXPECT_EQ(items[1], "0.100 slw n 339.1 463.1 m 339.1 463.1 l  cp 0 0 1 srgb s %ZVALUE: 1");
  EXPECT_EQ(items[2], "0.100 slw n 297 421 m 297 2526 l  cp 1 0 0 srgb s %ZVALUE: 0");

  // Two-level chicken wire: min then max, both in the colour.
  map.SetPlotType(QelMap::CHICKENWIRE);
  map.SetNumberOfContours(-1);
  map.line_vertices = {0, 0, 0, 1, 1, 1};
  map.line_vertices_min = {1, 0, 0, 0, 0, 0};
  map.line_vertices_max = {0, 1, 0, 0, 0, 0};
  items = lines(Ps(map));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], "0.100 slw n 339.1 421 m 297 421 l  cp -1 -1 -1 srgb s %ZVALUE: 0");
  EXPECT_EQ(items[1], "0.100 slw n 297 463.1 m 297 421 l  cp -1 -1 -1 srgb s %ZVALUE: 0");

  // Quads by c0 or c1.
  map.SetPlotType(QelMap::MASK);
  map.mask_vertices = {{50, 0, 0, 50, 1, 0, 1, 1, 0, 1, 0, 0,    // c0, c1 outside
                        50, 0, 0, 1, 1, 0, 50, 1, 0, 50, 0, 0}};  // c1 inside
  items = lines(Ps(map));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].rfind("gs 0 0 1 srgb s n 2402 421 m 339.1 463.1 l ", 0), 0u) << items[0];
}

TEST_F(MapExport, PsViewWithoutExtentWritesNothing) {
  GeometryMap map;
  map.SetPlotType(QelMap::CHICKENWIRE);
  map.line_vertices = {0, 0, 0, 1, 1, 1};
  OrthoView(0, 0, 20, 10);
  qeltest::Captured out = qeltest::Capture([&] { EXPECT_EQ(Ps(map), ""); });
  EXPECT_EQ(out.out, "DrawPostscript: the view has no extent, nothing written\n");
  OrthoView(200, 0, 20, 10);
  qeltest::Capture([&] { EXPECT_EQ(Ps(map), ""); });
  OrthoView(200, 100, 20, 10);
  EXPECT_NE(Ps(map), "");
}

// With no context current there is no view: POV-Ray gets everything unclipped (as the scene's
// own writer does), PostScript nothing, having no page scale.
TEST_F(MapExport, WithoutAContext) {
  GeometryMap map;
  map.SetPlotType(QelMap::CHICKENWIRE);
  map.line_vertices = {50, 0, 0, 51, 0, 0};
  qelgl::CurrentContext const mine = qelgl::CurrentContext::Record();
  ASSERT_NE(mine.kind(), qelgl::CurrentContext::kNone);
  qelgl::CurrentContext().MakeCurrent();  // releases it
  std::string pov, ps;
  qeltest::Captured const out = qeltest::Capture([&] {
    pov = Pov(map);
    ps = Ps(map);
  });
  ASSERT_TRUE(mine.MakeCurrent());
  EXPECT_EQ(pov.rfind("cylinder {\n  < 50, 0, -0>,\n  < 51, 0, -0>,\n", 0), 0u) << pov;
  EXPECT_EQ(ps, "");
  EXPECT_EQ(out.out, "DrawPostscript: the view has no extent, nothing written\n");
  // Back in the view of a current context, the segment lies outside it.
  IdentityView();
  EXPECT_EQ(Pov(map), "");
}

TEST_F(MapExport, SameTextUnderACommaLocale) {
  OrthoView(200, 100, 20, 10);
  GeometryMap map;
  map.SetPlotType(QelMap::MARCHINGCUBES);
  map.SetColour(0.25, 0.5, 0.75);
  std::vector<double> v, n;
  std::vector<unsigned int> t;
  for (unsigned int k = 0; k < 1200; ++k) {
    v.insert(v.end(), {0.5 + k * 0.001, 0.25, -1.5});
    n.insert(n.end(), {0, 0.6, 0.8});
    t.insert(t.end(), {k, (k + 1) % 1200, (k + 2) % 1200});
  }
  map.SetSurface(GeometryMap::kLast, v, n, t);
  std::string const pov = Pov(map, Quat(1, 1, 0, 1, 30), 0.5, 0, 0);
  std::string const ps = Ps(map, Quat(1, 1, 0, 1, 30));
  ASSERT_NE(pov.find("  1201,\n"), std::string::npos);
  ASSERT_NE(pov.find("  < 1199, 0, 1>,\n"), std::string::npos);

  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active());
  std::locale const saved = std::locale::global(std::locale("de_DE.UTF-8"));
  std::string const commaPov = Pov(map, Quat(1, 1, 0, 1, 30), 0.5, 0, 0);
  std::string const commaPs = Ps(map, Quat(1, 1, 0, 1, 30));
  std::locale::global(saved);
  EXPECT_EQ(commaPov, pov);
  EXPECT_EQ(commaPs, ps);
}

// A map with a surface, chicken wire and mask quads in the three writers' forms.
struct Scene {
  GeometryMap surface, wire, mask, empty;
  Scene() {
    surface.SetPlotType(QelMap::MARCHINGCUBES);
    surface.SetColour(1, 0, 0);
    // A square of two triangles facing the viewer, and one vertex never named.
    surface.SetSurface(GeometryMap::kLast, {-4, -4, 0, 0, -4, 0, 0, 0, 0, -4, 0, 0, 9, 9, 9},
                       {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}, {0, 1, 2, 0, 2, 3});
    wire.SetPlotType(QelMap::CHICKENWIRE);
    wire.SetNumberOfContours(-1);
    for (int k = 0; k < 8; ++k) {
      wire.line_vertices_min.insert(wire.line_vertices_min.end(), {1.0 + 0.5 * k, -4, 0, 1.0 + 0.5 * k, 0, 0});
      wire.line_vertices_max.insert(wire.line_vertices_max.end(), {1, -4.0 + 0.5 * k, 0, 5, -4.0 + 0.5 * k, 0});
    }
    empty.SetPlotType(QelMap::MARCHINGCUBES);
    empty.SetNumberOfContours(-1);
    mask.SetPlotType(QelMap::MASK);
    mask.mask_vertices = {{1, 1, 0, 5, 1, 0, 5, 5, 0, 1, 5, 0}, {-4, 1, 0, 0, 1, 0, 0, 5, 0, -4, 5, 0}};
  }
};

TEST_F(MapExport, PovrayRendersTheScene) {
  OrthoView(200, 200, 6, 6);
  Scene scene;
  std::string blocks;
  // A map without geometry takes no part.
  for (GeometryMap const* map : {&scene.surface, &scene.wire, &scene.mask, &scene.empty})
    blocks += Pov(*map);
  std::string const path = dir_.file("scene.pov");
  qeltest::WriteFile(path,
                     "camera { orthographic location <0, 0, -20> look_at <0, 0, 0> right <12, 0, 0> up <0, 12, 0> }\n"
                     "light_source { <60, 60, -40> color rgb <1, 1, 1> }\n"
                     "background { color rgb <0, 0, 0> }\n" +
                         blocks);
  qeltest::CommandRun povray = qeltest::RunCommand(
      "cd '" + dir_.path() + "' && '" QEL_POVRAY "' +Iscene.pov +Oscene.png +FN +W60 +H60 -D -V 2>&1");
  ASSERT_EQ(povray.status, 0) << povray.out << blocks;
  EXPECT_EQ(povray.out.find("Parse Error"), std::string::npos) << povray.out;
  image_info picture(dir_.file("scene.png").c_str());
  ASSERT_EQ(picture.get_width(), 60) << povray.out;
  picture.convert_rgb();
  unsigned char const* p = picture.get_pixels();
  // Red surface lower left (row 0 is the top), blue mask upper right, purple mask upper left.
  auto at = [&](int x, int y) { return p + 3 * (y * 60 + x); };
  EXPECT_GT(at(15, 45)[0], 100);
  EXPECT_LT(at(15, 45)[2], 60);
  EXPECT_GT(at(45, 15)[2], 100);
  EXPECT_LT(at(45, 15)[0], 60);
  EXPECT_GT(at(15, 15)[0], 60);
  EXPECT_GT(at(15, 15)[2], 60);
}

TEST_F(MapExport, GhostscriptDrawsThePage) {
  OrthoView(200, 200, 6, 6);
  Scene scene;
  std::string body;
  for (GeometryMap const* map : {&scene.surface, &scene.wire, &scene.mask}) body += Ps(*map);
  std::string const page =
      "%!PS-Adobe-3.0\n"
      "/n {newpath} bind def /m {moveto} bind def /l {lineto} bind def\n"
      "/cp {closepath} bind def /s {stroke} bind def /gs {gsave} bind def\n"
      "/gr {grestore} bind def /slw {setlinewidth} bind def /srgb {setrgbcolor} bind def\n" +
      body + "showpage\n";
  qeltest::WriteFile(dir_.file("page.ps"), page);
  qeltest::CommandRun run = qeltest::RunCommand(
      std::string("'") + QEL_GHOSTSCRIPT +
      "' -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r36 -g298x421 -sOutputFile='" +
      dir_.file("page.ppm") + "' '" + dir_.file("page.ps") + "' 2>&1");
  ASSERT_EQ(run.status, 0) << run.out << page;
  EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
  image_info picture(dir_.file("page.ppm").c_str());
  ASSERT_EQ(picture.get_width(), 298) << run.out;
  picture.convert_rgb();
  unsigned char const* p = picture.get_pixels();
  int red = 0, blue = 0, purple = 0;
  for (int i = 0; i < picture.get_width() * picture.get_height(); ++i, p += 3) {
    red += p[0] > 200 && p[1] < 60 && p[2] < 60;
    blue += p[2] > 200 && p[0] < 60 && p[1] < 60;
    purple += p[0] > 100 && p[2] > 100 && p[1] < 60;
  }
  // At 36 dpi a page point is half a pixel: each 4 x 4 square covers about 35 x 35 pixels.
  EXPECT_GT(red, 600);
  EXPECT_GT(blue, 600);
  EXPECT_GT(purple, 600);
}

}  // namespace
