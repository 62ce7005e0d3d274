// The map drawn with OpenGL from its stored geometry, and the screen drag, in a real off-screen
// viewport: state read back by queries, geometry by feedback.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "maps/QelMap.h"
#include "primitives/cylinders.h"
#include "tests/harness/capture.h"
#include "tests/maps/gridlite_mapfixture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::FbItem;
using glyphtest::OfToken;
using gridlitetest::GeometryMap;

// Printed on standard output once for each surface pass drawn in lines, so a HIDDENLINE draw,
// which goes over the surface twice, prints it twice. Tests that draw such surfaces for another
// purpose wrap the draw in qeltest::Capture to take the text off the output.
char const kMessage[] = "There seems to be some odd lighting inconsistency\n";

// Fixture for the drawing tests. They share one pattern: fill a GeometryMap by hand, draw it
// inside glyphtest::Capture, then check the primitives fed back and the state left in OpenGL. Many
// of them end by switching lighting off, since most draws here leave it on, and state changed by
// hand is put back for the same reason.
class MapDraw : public glyphtest::GLTest {
 protected:
  // The base SetUp has to run first: the gl calls after it need a current drawing context, and
  // none is current outside these fixtures.
  void SetUp() override {
    glyphtest::GLTest::SetUp();
    // The scene enables the client arrays the surfaces are drawn from.
    glEnableClientState(GL_VERTEX_ARRAY);
    // SetSurface supplies one normal for each vertex; with this array off, the lit surfaces would
    // all be shaded with the single current normal.
    glEnableClientState(GL_NORMAL_ARRAY);
    // The clear colour is an input to the drawing, not just a background: an unset line colour is
    // its inverse and the hidden-line fill is the colour itself. Black makes unset lines white
    // unless a test chooses another.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  }
};

// One triangle facing +z, normals +z.
void OneTriangle(GeometryMap& map, GeometryMap::Set set, double z = 0.0) {
  // The corners (0,0), (2,0), (0,2) run counter-clockwise seen from +z, which makes that the front
  // face. Tests give each set its own z, so the z of a captured vertex tells which set it came
  // from.
  map.SetSurface(set, {0, 0, z, 2, 0, z, 0, 2, z}, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 2});
}

// The tolerance of 1e-3 absorbs float rounding of colours that pass from double to float and
// through the pipeline. Alpha is the fourth component and is checked like the others.
void ExpectRgba(std::array<float, 4> const& got, std::array<float, 4> const& want,
                std::string const& what) {
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-3) << what << " component " << k;
}

// GL_POLYGON_MODE gives two values, front face then back face. The zeros are not valid modes, so a
// query that filled nothing cannot match an expected mode.
std::array<GLint, 2> PolygonModes() {
  GLint modes[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  return {modes[0], modes[1]};
}

// The second argument of draw names the pass, and the map draws only when it equals its own
// transparency flag. Here the flag is 0 and the pass 1, so draw has to return before it touches
// any state, in each of the four line styles.
TEST_F(MapDraw, WrongPassChangesNothing) {
  GeometryMap map;  // opaque: transparency flag 0
  map.line_vertices = {0, 0, 0, 1, 1, 0};
  glEnable(GL_LIGHTING);
  glLineWidth(3.0f);
  glPointSize(4.0f);
  // Front and back get different modes, neither of them the default fill, so that setting either
  // face or both would show up. The widths, the point size and the colour are odd values for the
  // same reason.
  glPolygonMode(GL_FRONT, GL_POINT);
  glPolygonMode(GL_BACK, GL_LINE);
  glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
  for (int style : {QelMap::WIREFRAME, QelMap::HIDDENLINE, QelMap::DOTS, QelMap::SOLID}) {
    map.SetLineStyle(style);
    std::vector<FbItem> items = glyphtest::Capture([&] { map.draw(nullptr, 1, 0); });
    EXPECT_TRUE(items.empty()) << "style " << style;
    EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING)) << "style " << style;
    EXPECT_EQ(glyphtest::CurrentLineWidth(), 3.0f);
    EXPECT_EQ(glyphtest::CurrentPointSize(), 4.0f);
    EXPECT_EQ(PolygonModes(), (std::array<GLint, 2>{GL_POINT, GL_LINE})) << "style " << style;
    ExpectRgba(glyphtest::CurrentColour(), {0.1f, 0.2f, 0.3f, 0.4f}, "current colour");
  }
  // Nothing in the test undid the point and line modes, as the draws changed nothing, so they are
  // put back by hand.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, UnsetLineColourIsTheInverseOfTheClearColour) {
  struct Case {
    std::array<double, 3> colour;
    std::array<float, 3> clear;
    std::array<float, 3> drawn;
  };
  Case const cases[] = {
      {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}},
      {{-1, -1, -1}, {0.25f, 0.5f, 1.0f}, {0.75f, 0.5f, 0.0f}},
      // One component exactly -1 is enough to count as unset here.
      {{0.5, -1, 0.5}, {0, 0, 0}, {1, 1, 1}},
      {{0.2, 0.4, 0.6}, {0, 0, 0}, {0.2f, 0.4f, 0.6f}},
      {{0.5, -0.999, 0.5}, {0, 0, 0}, {0.5f, 0.0f, 0.5f}},  // drawn clamped
  };
  for (Case const& c : cases) {
    GeometryMap map;
    // The map's alpha goes with the inverse colour as well as with a set one, so 0.5 is expected
    // in each row. The default colours of the two-level branches behave differently and are drawn
    // with alpha 1.
    map.SetAlpha(0.5);
    map.line_vertices = {0, 0, 0, 1, 1, 0};
    map.SetColour(c.colour[0], c.colour[1], c.colour[2]);
    glClearColor(c.clear[0], c.clear[1], c.clear[2], 1.0f);
    std::string const what = "colour " + std::to_string(c.colour[0]) + " " +
                             std::to_string(c.colour[1]) + " clear " + std::to_string(c.clear[0]);
    // The plot type and line style are left at their defaults, which draw line_vertices as plain
    // lines. The six numbers make one segment, hence one item.
    std::vector<FbItem> lines =
        OfToken(glyphtest::Capture([&] { map.draw(nullptr, 0, 0); }), GL_LINE_TOKEN);
    ASSERT_EQ(lines.size(), 1u) << what;
    ExpectRgba(lines[0].v[0].rgba, {c.drawn[0], c.drawn[1], c.drawn[2], 0.5f}, what);
    EXPECT_TRUE(glyphtest::Near(lines[0].v[1].point(), glyphtest::P(1, 1, 0))) << what;
  }
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, TwoLevelColoursTestRedOnly) {
  // In the two-level branches a colour is set when its red is above -1e-7: (0.5, -1, 0.5)
  // counts as set there, though draw counts it as unset.
  struct Case {
    int plot;
    std::array<double, 3> colour, colour2;
    std::array<float, 3> low, high;
  };
  // Low is the colour of the min set and high that of the max set; unset, they are blue and red. A
  // second colour of (-1e-8, 1, 1) is set, since -1e-8 is above -1e-7, and its red is clamped to 0
  // when drawn. A second colour of (-1, 0, 0) is unset although its green and blue are valid, so
  // red is drawn.
  Case const cases[] = {
      {QelMap::MARCHINGCUBES, {-1, -1, -1}, {-1, -1, -1}, {0, 0, 1}, {1, 0, 0}},
      {QelMap::MARCHINGCUBES, {0, 1, 0}, {-1, -1, -1}, {0, 1, 0}, {1, 0, 0}},
      {QelMap::MARCHINGCUBES, {0.5, -1, 0.5}, {0, 0.5, 1}, {0.5f, 0, 0.5f}, {0, 0.5f, 1}},
      {QelMap::CHICKENWIRE, {-1, -1, -1}, {-1, -1, -1}, {0, 0, 1}, {1, 0, 0}},
      {QelMap::CHICKENWIRE, {0.5, -1, 0.5}, {-1e-8, 1, 1}, {0.5f, 0, 0.5f}, {0, 1, 1}},
      {QelMap::CONTOURS, {-1, -1, -1}, {-1, -1, -1}, {0, 0, 1}, {1, 0, 0}},
      {QelMap::CONTOURS, {0, 1, 0}, {-1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
  };
  for (Case const& c : cases) {
    GeometryMap map;
    map.SetPlotType(c.plot);
    // A contour number of -1 chooses the two-level branches, which draw the min and max sets in
    // place of the last-made one.
    map.SetNumberOfContours(-1);
    map.SetAlpha(0.75);
    map.SetColour(c.colour[0], c.colour[1], c.colour[2]);
    map.SetColour2(c.colour2[0], c.colour2[1], c.colour2[2]);
    // The three sets lie at z = 0, 1 and 2, for triangles and segments alike. A vertex at z = 2
    // would mean that the last-made set was drawn.
    OneTriangle(map, GeometryMap::kMin, 0.0);
    OneTriangle(map, GeometryMap::kMax, 1.0);
    OneTriangle(map, GeometryMap::kLast, 2.0);
    map.line_vertices_min = {0, 0, 0, 1, 0, 0};
    map.line_vertices_max = {0, 0, 1, 1, 0, 1};
    map.line_vertices = {0, 0, 2, 1, 0, 2};
    std::vector<FbItem> lines;
    // Two captures are nested: the inner one collects the OpenGL feedback, the outer one the text
    // printed by surfaces drawn in lines.
    qeltest::Captured out = qeltest::Capture([&] {
      lines = OfToken(glyphtest::Capture([&] { map.draw(nullptr, 0, 0); }), GL_LINE_TOKEN);
    });
    std::string const what = "plot " + std::to_string(c.plot) + " colour " +
                             std::to_string(c.colour[0]) + " " + std::to_string(c.colour[1]);
    // A triangle in line mode is three lines; the last-made set is never drawn.
    std::size_t const per = c.plot == QelMap::MARCHINGCUBES ? 3 : 1;
    ASSERT_EQ(lines.size(), 2 * per) << what;
    float const fixedAlpha = 1.0f;
    // The same threshold as in the drawing code, repeated here to choose the expected alpha: the
    // map's 0.75 goes with a set colour, while the default blue and red are drawn with alpha 1.
    bool const lowSet = c.colour[0] > -1e-7, highSet = c.colour2[0] > -1e-7;
    for (std::size_t k = 0; k < 2 * per; ++k) {
      // The min set is drawn completely before the max set, so the first half of the items is low
      // and the second half high.
      bool const high = k >= per;
      EXPECT_NEAR(lines[k].v[0].z, high ? 1.0 : 0.0, 1e-3) << what;
      std::array<float, 3> const& rgb = high ? c.high : c.low;
      float const a = (high ? highSet : lowSet) ? 0.75f : fixedAlpha;
      ExpectRgba(lines[k].v[0].rgba, {rgb[0], rgb[1], rgb[2], a}, what);
    }
  }
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, OneLevelUsesTheColourOfDraw) {
  // MARCHINGCUBES and CHICKENWIRE at one level set no colour of their own.
  for (int plot : {QelMap::MARCHINGCUBES, QelMap::CHICKENWIRE}) {
    GeometryMap map;
    map.SetPlotType(plot);
    // With 3 contours, as with 0 in other tests, there is one level: the last-made set in the
    // first colour. The second colour and the min set at z = 0 are filled in just to show that
    // they are not used.
    map.SetNumberOfContours(3);
    map.SetColour(0.2, 0.6, 0.4);
    map.SetColour2(1, 1, 0);
    OneTriangle(map, GeometryMap::kLast, 2.0);
    OneTriangle(map, GeometryMap::kMin, 0.0);
    map.line_vertices = {0, 0, 2, 1, 0, 2};
    map.line_vertices_min = {0, 0, 0, 1, 0, 0};
    std::vector<FbItem> lines;
    qeltest::Capture([&] {
      lines = OfToken(glyphtest::Capture([&] { map.draw(nullptr, 0, 0); }), GL_LINE_TOKEN);
    });
    ASSERT_EQ(lines.size(), plot == QelMap::MARCHINGCUBES ? 3u : 1u) << plot;
    for (FbItem const& line : lines) {
      EXPECT_NEAR(line.v[0].z, 2.0, 1e-3) << plot;
      ExpectRgba(line.v[0].rgba, {0.2f, 0.6f, 0.4f, 1.0f}, "one level");
    }
  }
  glDisable(GL_LIGHTING);
}

// A wire of millions of segments goes to OpenGL in blocks: across the blocks' ends every
// segment is drawn, once and in order (two full blocks and one segment more).
TEST_F(MapDraw, EverySegmentOfALongWireIsDrawnOnceInOrder) {
  // 2 * 65536 + 1 = 131073 segments. The odd one at the end checks that a last, partly filled
  // block is drawn too.
  std::size_t const n = 2 * 65536 + 1;
  // Lays the segments on a grid of 280 columns, so that no two start at the same point and a
  // swapped, lost or repeated one is noticed. Segment 279 starts at x = 6.95 and segment 280
  // begins the next row at (-7, -6.97). The last, 131072 = 468 * 280 + 32, starts at (-5.4, 7.04).
  auto start = [](std::size_t i) { return glyphtest::P(-7.0 + 0.05 * double(i % 280), -7.0 + 0.03 * double(i / 280), 0); };
  GeometryMap map;
  map.line_vertices.reserve(6 * n);
  for (std::size_t i = 0; i < n; ++i) {
    Cartesian const s = start(i);
    // Each segment is 0.02 long, less than the column step of 0.05, so neighbours do not touch.
    map.line_vertices.insert(map.line_vertices.end(), {s.x, s.y, 0.0, s.x + 0.02, s.y, 0.0});
  }
  std::vector<FbItem> const lines = OfToken(glyphtest::Capture([&] { map.draw(nullptr, 0, 0); }), GL_LINE_TOKEN);
  // This has to stop the test on a wrong count, because the loop below indexes lines up to n.
  ASSERT_EQ(lines.size(), n);
  // Misplaced segments are counted and reported once. An expectation for each segment could print
  // over a hundred thousand failures after a single slip. The start value n of first means that
  // none was found.
  std::size_t misplaced = 0, first = n;
  for (std::size_t i = 0; i < n; ++i)
    if (!glyphtest::Near(lines[i].v[0].point(), start(i))) {
      ++misplaced;
      first = std::min(first, i);
    }
  EXPECT_EQ(misplaced, 0u) << "first at " << first;
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, LineStylesOutlineBothFaces) {
  // A triangle facing the viewer and the same one facing away: outlines both, fills neither.
  for (int style : {QelMap::WIREFRAME, QelMap::HIDDENLINE}) {
    GeometryMap map;
    map.SetPlotType(QelMap::MARCHINGCUBES);
    map.SetLineStyle(style);
    // The second triple names the same corners in reverse order and so faces away. If the line
    // mode were set for the front face alone, or back faces were culled, its three edges would be
    // missing from the six lines.
    map.SetSurface(GeometryMap::kLast, {0, 0, 0, 2, 0, 0, 0, 2, 0},
                   {0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 2, 0, 2, 1});
    std::vector<FbItem> items;
    qeltest::Capture([&] { items = glyphtest::Capture([&] { map.draw(nullptr, 0, 0); }); });
    // HIDDENLINE then fills both in its background pass.
    std::size_t const fills = style == QelMap::HIDDENLINE ? 2 : 0;
    // The total is checked before the items are indexed. The loop after it also fixes the order:
    // the six outlines come first and the hidden-line fills follow.
    ASSERT_EQ(items.size(), 6 + fills) << style;
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(items[k].token, GLenum(GL_LINE_TOKEN)) << style;
    EXPECT_EQ(OfToken(items, GL_POLYGON_TOKEN).size(), fills) << style;
  }
  glDisable(GL_LIGHTING);
}

// Before each draw the state is set to something other than what the draw should leave, so a match
// shows that the draw set it. Where a value should stay as it was, the starting value is the one
// expected.
TEST_F(MapDraw, StateLeftByEachStyle) {
  struct Case {
    int plot, style;
    bool lit;
  };
  // The lit column is the lighting after the draw, not before it. Dots leave lighting off for the
  // three plot types tried with them. Contours depend on the style: lit after WIREFRAME, unlit
  // after SOLID.
  Case const cases[] = {
      {QelMap::MARCHINGCUBES, QelMap::WIREFRAME, true},
      {QelMap::MARCHINGCUBES, QelMap::HIDDENLINE, true},
      {QelMap::MARCHINGCUBES, QelMap::DOTS, false},
      {QelMap::MARCHINGCUBES, QelMap::SOLID, true},
      {QelMap::CHICKENWIRE, QelMap::WIREFRAME, true},
      {QelMap::CHICKENWIRE, QelMap::DOTS, false},
      {QelMap::CHICKENWIRE, QelMap::SOLID, true},
      {QelMap::CONTOURS, QelMap::WIREFRAME, true},
      {QelMap::CONTOURS, QelMap::SOLID, false},
      {QelMap::MASK, QelMap::SOLID, true},
      {QelMap::MASK, QelMap::DOTS, false},
  };
  for (Case const& c : cases) {
    GeometryMap map;
    map.SetPlotType(c.plot);
    map.SetLineStyle(c.style);
    map.SetLineWidth(2.5);
    map.SetDotSize(3.5);
    map.SetColour(0.2, 0.4, 0.6);
    OneTriangle(map, GeometryMap::kLast);
    glLineWidth(1.0f);
    glPointSize(1.0f);
    // Two-sided lighting and a diffuse material on both faces are the opposite of what SOLID sets:
    // one-sided lighting, with ambient and diffuse taken from the colour on the front face.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnableClientState(GL_COLOR_ARRAY);
    // Point mode is neither the line mode used for outlines nor the fill mode expected at the end,
    // so draw must itself go back to fill.
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    // Lighting starts at the opposite of the expected result, so draw has to switch it in each
    // row.
    if (c.lit)
      glDisable(GL_LIGHTING);
    else
      glEnable(GL_LIGHTING);
    qeltest::Capture([&] { map.draw(nullptr, 0, 0); });
    std::string const what = "plot " + std::to_string(c.plot) + " style " + std::to_string(c.style);
    EXPECT_EQ(glyphtest::Enabled(GL_LIGHTING), c.lit) << what;
    EXPECT_EQ(PolygonModes(), (std::array<GLint, 2>{GL_FILL, GL_FILL})) << what;
    // The hidden-line pass needs the offset while it fills. Left on, it would shift the depth of
    // polygons drawn later by other objects.
    EXPECT_FALSE(glyphtest::Enabled(GL_POLYGON_OFFSET_FILL)) << what;
    // The three line styles set the line width, DOTS included, but the point size changes for DOTS
    // alone. SOLID leaves both at the 1.0 set above.
    bool const lines = c.style != QelMap::SOLID;
    EXPECT_EQ(glyphtest::CurrentLineWidth(), lines ? 2.5f : 1.0f) << what;
    EXPECT_EQ(glyphtest::CurrentPointSize(), c.style == QelMap::DOTS ? 3.5f : 1.0f) << what;
    if (c.style == QelMap::SOLID) {
      EXPECT_EQ(glyphtest::IntegerState(GL_LIGHT_MODEL_TWO_SIDE), 0) << what;
      EXPECT_EQ(glyphtest::IntegerState(GL_COLOR_MATERIAL_FACE), GL_FRONT) << what;
      EXPECT_EQ(glyphtest::IntegerState(GL_COLOR_MATERIAL_PARAMETER), GL_AMBIENT_AND_DIFFUSE)
          << what;
    } else {
      EXPECT_EQ(glyphtest::IntegerState(GL_LIGHT_MODEL_TWO_SIDE), 1) << what;
    }
    // Only surfaces disable the colour array.
    EXPECT_EQ(glyphtest::Enabled(GL_COLOR_ARRAY), c.plot != QelMap::MARCHINGCUBES ||
                                                      c.style == QelMap::DOTS)
        << what;
  }
  // No colour pointer was ever given, so the array must not stay enabled for a later draw to read
  // from.
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, SolidSurfaceIsLitWithItsColourAndWhiteSpecular) {
  GeometryMap map;
  map.SetPlotType(QelMap::MARCHINGCUBES);
  map.SetLineStyle(QelMap::SOLID);
  map.SetNumberOfContours(-1);
  map.SetAlpha(0.5);
  map.SetColour(0.0, 1.0, 0.0);
  OneTriangle(map, GeometryMap::kMin, 0.0);
  OneTriangle(map, GeometryMap::kMax, 1.0);
  std::vector<FbItem> polygons;
  qeltest::Captured out = qeltest::Capture([&] {
    polygons = OfToken(glyphtest::Capture([&] {
                         // With this light, normals along +z and colour material on, a vertex's
                         // lit colour comes out as its current colour. That is what lets the
                         // expected values below be the plain level colours.
                         glyphtest::LightByNormalZ(1.0f);
                         glEnable(GL_LIGHT0);
                         glEnable(GL_COLOR_MATERIAL);
                         map.draw(nullptr, 0, 0);
                         glDisable(GL_COLOR_MATERIAL);
                       }),
                       GL_POLYGON_TOKEN);
  });
  EXPECT_EQ(out.out, "");  // SOLID: no message
  ASSERT_EQ(polygons.size(), 2u);
  // The first colour is set, so it carries the map's alpha of 0.5; the second is unset, so the max
  // level gets the default red with alpha 1.
  ExpectRgba(polygons[0].v[0].rgba, {0, 1, 0, 0.5f}, "min level, lit");
  ExpectRgba(polygons[1].v[0].rgba, {1, 0, 0, 1}, "max level, lit");
  EXPECT_NEAR(polygons[1].v[2].y, 2.0, 1e-3);
  // Material state outlasts the draw, so the white specular colour can be read back afterwards.
  GLfloat specular[4];
  glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  for (float s : specular) EXPECT_EQ(s, 1.0f);
  glDisable(GL_LIGHT0);
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, LightingMessagePerSurfaceDraw) {
  struct Case {
    int plot, style;
    std::string expected;
  };
  // A std::string, because two character arrays could not be joined with + in the table below.
  std::string const once = kMessage;
  // HIDDENLINE draws the surface a second time for its background fill and so prints twice.
  // CHICKENWIRE has no surface to draw and prints nothing even then.
  Case const cases[] = {
      {QelMap::MARCHINGCUBES, QelMap::WIREFRAME, once},
      {QelMap::MARCHINGCUBES, QelMap::HIDDENLINE, once + once},
      {QelMap::MARCHINGCUBES, QelMap::SOLID, ""},
      {QelMap::MARCHINGCUBES, QelMap::DOTS, ""},
      {QelMap::CHICKENWIRE, QelMap::HIDDENLINE, ""},
  };
  for (Case const& c : cases) {
    GeometryMap map;
    map.SetPlotType(c.plot);
    map.SetLineStyle(c.style);
    OneTriangle(map, GeometryMap::kLast);
    qeltest::Captured out = qeltest::Capture([&] { map.draw(nullptr, 0, 0); });
    EXPECT_EQ(out.out, c.expected) << "plot " << c.plot << " style " << c.style;
  }
  GeometryMap map;
  map.SetPlotType(QelMap::MARCHINGCUBES);
  map.SetLineStyle(QelMap::WIREFRAME);
  // This map has no triangles, so the message does not depend on there being anything to draw. It
  // also comes from draw_surface itself, not from the draw around it.
  EXPECT_EQ(qeltest::Capture([&] { map.draw_surface(0); }).out, once);
  // draw ends by restoring the fill mode, but draw_surface was called here without it.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, HiddenLinePassFillsSurfacesOnly) {
  GeometryMap map;
  map.SetPlotType(QelMap::MARCHINGCUBES);
  map.SetLineStyle(QelMap::HIDDENLINE);
  map.SetColour(1.0, 1.0, 0.0);
  map.SetAlpha(0.5);
  OneTriangle(map, GeometryMap::kLast);
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  std::vector<FbItem> items;
  qeltest::Capture([&] { items = glyphtest::Capture([&] { map.draw(nullptr, 0, 0); }); });
  // The lines first, then the triangle filled in the clear colour.
  ASSERT_EQ(items.size(), 4u);
  // The outline is in the map's own yellow with its alpha of 0.5; a background fill drawn first
  // would put a polygon among these three items.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(items[k].token, GLenum(GL_LINE_TOKEN));
    ExpectRgba(items[k].v[0].rgba, {1, 1, 0, 0.5f}, "line");
  }
  ASSERT_EQ(items[3].token, GLenum(GL_POLYGON_TOKEN));
  ASSERT_EQ(items[3].v.size(), 3u);
  EXPECT_TRUE(glyphtest::Near(items[3].v[1].point(), glyphtest::P(2, 0, 0)));
  // The fill colour is read from the current colour, which the background pass sets last: the
  // clear colour with the map's alpha. HiddenLineFillOfTwoLevelsIsTheClearColour reads it from the
  // polygons themselves, with a light.
  ExpectRgba(glyphtest::CurrentColour(), {0.25f, 0.5f, 0.75f, 0.5f}, "background pass");
  GLfloat factor = 0, units = 0;
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
  // A positive offset pushes the fill slightly away from the viewer, so that it hides lines behind
  // the surface but not the outline lying on it. Factor and units keep their values after the
  // offset has been disabled.
  EXPECT_EQ(factor, 1.0f);
  EXPECT_EQ(units, 1.0f);

  // Line geometry is not drawn again in the background colour.
  struct Wire {
    int plot;
    std::array<float, 4> rgba;
  };
  // Chickenwire is drawn in the inverse of the clear colour: 1 - (0.25, 0.5, 0.75) = (0.75, 0.5,
  // 0.25). Contours draw their min set in fixed blue.
  Wire const wires[] = {{QelMap::CHICKENWIRE, {0.75f, 0.5f, 0.25f, 1}},
                        {QelMap::CONTOURS, {0, 0, 1, 1}}};
  for (Wire const& w : wires) {
    GeometryMap wire;
    wire.SetPlotType(w.plot);
    wire.SetLineStyle(QelMap::HIDDENLINE);
    // Both vectors are filled because the two plot types read different ones: chickenwire the
    // last-made lines, contours the min set. Either way exactly one line is expected, and a second
    // would be a background pass over the wire.
    wire.line_vertices = {0, 0, 0, 1, 0, 0};
    wire.line_vertices_min = {0, 0, 0, 1, 0, 0};
    std::vector<FbItem> drawn = glyphtest::Capture([&] { wire.draw(nullptr, 0, 0); });
    ASSERT_EQ(drawn.size(), 1u) << w.plot;
    EXPECT_EQ(drawn[0].token, GLenum(GL_LINE_TOKEN));
    ExpectRgba(drawn[0].v[0].rgba, w.rgba, "wire " + std::to_string(w.plot));
  }
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, HiddenLineFillOfTwoLevelsIsTheClearColour) {
  // Lit so that a polygon's colour is its current colour: the filled surfaces must take the
  // clear colour, not the level colours of their lines.
  for (bool coloursSet : {false, true}) {
    GeometryMap map;
    map.SetPlotType(QelMap::MARCHINGCUBES);
    map.SetLineStyle(QelMap::HIDDENLINE);
    map.SetNumberOfContours(-1);
    map.SetAlpha(0.5);
    if (coloursSet) {
      map.SetColour(0, 1, 0);
      map.SetColour2(1, 1, 0);
    }
    OneTriangle(map, GeometryMap::kMin, 0.0);
    OneTriangle(map, GeometryMap::kMax, 1.0);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    std::vector<FbItem> items;
    qeltest::Capture([&] {
      items = glyphtest::Capture([&] {
        glyphtest::LightByNormalZ(1.0f);
        glEnable(GL_COLOR_MATERIAL);
        map.draw(nullptr, 0, 0);
        glDisable(GL_COLOR_MATERIAL);
      });
    });
    std::string const what = coloursSet ? "colours set" : "colours unset";
    std::vector<FbItem> const lines = OfToken(items, GL_LINE_TOKEN);
    std::vector<FbItem> const fills = OfToken(items, GL_POLYGON_TOKEN);
    // Two triangles of three edges each: lines[0] belongs to the min set and lines[5] to the max
    // set.
    ASSERT_EQ(lines.size(), 6u) << what;
    ExpectRgba(lines[0].v[0].rgba, coloursSet ? std::array<float, 4>{0, 1, 0, 0.5f}
                                              : std::array<float, 4>{0, 0, 1, 1}, what);
    ExpectRgba(lines[5].v[0].rgba, coloursSet ? std::array<float, 4>{1, 1, 0, 0.5f}
                                              : std::array<float, 4>{1, 0, 0, 1}, what);
    // Both fills carry the map's alpha of 0.5, even when the colours are unset and the lines over
    // them are drawn with alpha 1.
    ASSERT_EQ(fills.size(), 2u) << what;
    for (FbItem const& fill : fills)
      ExpectRgba(fill.v[0].rgba, {0.25f, 0.5f, 0.75f, 0.5f}, what + ", fill");
    EXPECT_NEAR(fills[1].v[0].z, 1.0, 1e-3) << what;
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
  }
  // The level colours come back in the next draw of the lines.
  GeometryMap map;
  map.SetNumberOfContours(-1);
  map.SetPlotType(QelMap::MARCHINGCUBES);
  map.SetLineStyle(QelMap::WIREFRAME);
  // Only the min set is given, so the three lines are its edges. They must be the default blue,
  // not the clear colour that the last hidden-line draw left current.
  OneTriangle(map, GeometryMap::kMin, 0.0);
  std::vector<FbItem> lines;
  qeltest::Capture([&] {
    lines = OfToken(glyphtest::Capture([&] { map.draw(nullptr, 0, 0); }), GL_LINE_TOKEN);
  });
  ASSERT_EQ(lines.size(), 3u);
  ExpectRgba(lines[0].v[0].rgba, {0, 0, 1, 1}, "after the hidden-line draw");
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, SolidStyleTakesTheColourAsItIs) {
  // One level: the colour draw sets is the one drawn, with the object's alpha, unset or not.
  struct Case {
    int plot;
    std::array<double, 3> colour;
  };
  // An unset colour is not replaced by the inverse of the clear colour in this style. The current
  // colour is read back unclamped, so -1 is expected as -1.
  Case const cases[] = {{QelMap::MARCHINGCUBES, {0.2, 0.4, 0.6}},
                        {QelMap::MARCHINGCUBES, {-1, -1, -1}},
                        {QelMap::CHICKENWIRE, {0.2, 0.4, 0.6}},
                        {QelMap::CHICKENWIRE, {-1, -1, -1}}};
  for (Case const& c : cases) {
    GeometryMap map;
    map.SetPlotType(c.plot);
    map.SetLineStyle(QelMap::SOLID);
    map.SetAlpha(0.5);
    map.SetColour(c.colour[0], c.colour[1], c.colour[2]);
    OneTriangle(map, GeometryMap::kLast);
    map.line_vertices = {0, 0, 0, 1, 0, 0};
    // A grey that matches no row, so the colour read back afterwards must have been set by draw.
    glColor4f(0.9f, 0.9f, 0.9f, 0.9f);
    std::vector<FbItem> polygons =
        OfToken(glyphtest::Capture([&] { map.draw(nullptr, 0, 0); }), GL_POLYGON_TOKEN);
    std::string const what = "plot " + std::to_string(c.plot) + " red " +
                             std::to_string(c.colour[0]);
    ExpectRgba(glyphtest::CurrentColour(),
               {float(c.colour[0]), float(c.colour[1]), float(c.colour[2]), 0.5f}, what);
    // The solid chickenwire is made of cylinders from display lists, which do not show up in the
    // feedback, so the polygon count is checked for the surface alone.
    if (c.plot == QelMap::MARCHINGCUBES) {
      EXPECT_EQ(polygons.size(), 1u) << what;
    }
  }
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, DrawSurfaceAloneSetsItsOwnState) {
  // draw_surface called on its own, from lines and an enabled colour array: what it switches
  // itself, and what it leaves as it found it.
  struct Case {
    int plot, style, contours;
    bool litBefore, litAfter;
    GLint mode;  // of both faces afterwards
    bool colourArray;
  };
  // Starting from GL_LINE shows which rows set the fill mode themselves: the SOLID surfaces and
  // wires, and the mask. A wireframe surface leaves lighting as it was, off in one row and on in
  // the next. Contours switch lighting off and keep the polygon mode. The colour array is disabled
  // by MARCHINGCUBES alone.
  Case const cases[] = {
      {QelMap::MARCHINGCUBES, QelMap::SOLID, 0, false, true, GL_FILL, false},
      {QelMap::MARCHINGCUBES, QelMap::SOLID, -1, false, true, GL_FILL, false},
      {QelMap::MARCHINGCUBES, QelMap::WIREFRAME, -1, false, false, GL_LINE, false},
      {QelMap::MARCHINGCUBES, QelMap::WIREFRAME, 0, true, true, GL_LINE, false},
      {QelMap::CHICKENWIRE, QelMap::SOLID, 0, false, true, GL_FILL, true},
      {QelMap::CHICKENWIRE, QelMap::SOLID, -1, false, true, GL_FILL, true},
      {QelMap::CHICKENWIRE, QelMap::WIREFRAME, -1, false, false, GL_LINE, true},
      {QelMap::CONTOURS, QelMap::SOLID, 0, true, false, GL_LINE, true},
      {QelMap::MASK, QelMap::WIREFRAME, 0, false, true, GL_FILL, true},
  };
  for (Case const& c : cases) {
    GeometryMap map;
    map.SetPlotType(c.plot);
    map.SetLineStyle(c.style);
    map.SetNumberOfContours(c.contours);
    OneTriangle(map, GeometryMap::kLast);
    OneTriangle(map, GeometryMap::kMin);
    OneTriangle(map, GeometryMap::kMax);
    // The chained assignment gives each of the three vectors the same single segment, so that
    // wires and contours have something to draw at either contour number.
    map.line_vertices = map.line_vertices_min = map.line_vertices_max = {0, 0, 0, 1, 0, 0};
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnableClientState(GL_COLOR_ARRAY);
    if (c.litBefore)
      glEnable(GL_LIGHTING);
    else
      glDisable(GL_LIGHTING);
    qeltest::Capture([&] { map.draw_surface(7); });
    std::string const what = "plot " + std::to_string(c.plot) + " style " +
                             std::to_string(c.style) + " contours " + std::to_string(c.contours);
    EXPECT_EQ(glyphtest::Enabled(GL_LIGHTING), c.litAfter) << what;
    EXPECT_EQ(PolygonModes(), (std::array<GLint, 2>{c.mode, c.mode})) << what;
    EXPECT_EQ(glyphtest::Enabled(GL_COLOR_ARRAY), c.colourArray) << what;
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, MaskQuadsBothWindingsInSetColours) {
  GeometryMap map;
  map.SetPlotType(QelMap::MASK);
  map.SetLineStyle(QelMap::WIREFRAME);
  map.SetColour(0, 1, 0);  // not used by the mask
  for (int set = 0; set < 3; ++set) {
    double const z = set;
    // Each set is one unit square, four corners of three coordinates, at a height equal to the
    // set's number.
    map.mask_vertices.push_back({0, 0, z, 1, 0, z, 1, 1, z, 0, 1, z});
  }
  map.mask_vertices[2].push_back(5);  // an incomplete quad is left out
  std::vector<FbItem> polygons =
      OfToken(glyphtest::Capture([&] { map.draw(nullptr, 0, 0); }), GL_POLYGON_TOKEN);
  // Each quad reaches feedback as two triangles, once per winding: four per set.
  ASSERT_EQ(polygons.size(), 12u);
  float const third = 1.0f / 3.0f;
  // Set k of 3 gets red k/3 and blue 1 - k/3, so the colours run from pure blue towards red
  // without reaching it: set 1 is (1/3, 0, 2/3).
  std::array<float, 4> const colours[3] = {
      {0, 0, 1, 1}, {third, 0, 2 * third, 1}, {2 * third, 0, third, 1}};
  for (int k = 0; k < 12; ++k) {
    int const set = k / 4;
    ASSERT_EQ(polygons[k].v.size(), 3u);
    ExpectRgba(polygons[k].v[0].rgba, colours[set], "mask set " + std::to_string(set));
    Cartesian const a = polygons[k].v[0].point(), b = polygons[k].v[1].point(),
                    c = polygons[k].v[2].point();
    EXPECT_NEAR(a.z, set, 1e-3);
    // c0, c1, c2, c3 face +z; c0, c3, c2, c1 face -z.
    double const turn = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // The turn is twice the signed area of the triangle. Half a unit square has area 0.5, so it is
    // 1 when counter-clockwise seen from +z and -1 when clockwise. In each group of four, the
    // first two triangles come from the front winding and the last two from the back one.
    EXPECT_NEAR(turn, k % 4 < 2 ? 1.0 : -1.0, 1e-3) << "triangle " << k;
  }
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, DotsOverTheTriangles) {
  struct Case {
    int contours;
    double spacing;
    std::size_t lastPoints, minPoints, maxPoints;
  };
  // An equilateral triangle of side 2: spacing 3 keeps its corners, 1.5 adds the three edge
  // midpoints; 0 would split without end and keeps the corners.
  Case const cases[] = {
      {0, 3.0, 3, 0, 0}, {0, 1.5, 6, 0, 0}, {0, 0.0, 3, 0, 0}, {-1, 1.5, 0, 6, 6}};
  // The height of an equilateral triangle of side 2, which makes all three edges split alike: with
  // spacing 1.5 the sides of 2 are halved to 1 and no further, giving 3 corners and 3 midpoints.
  double const h = std::sqrt(3.0);
  for (Case const& c : cases) {
    GeometryMap map;
    map.SetLineStyle(QelMap::DOTS);
    map.SetPlotType(QelMap::CHICKENWIRE);  // dots draw the surfaces whatever the plot type
    map.SetNumberOfContours(c.contours);
    map.SetDotSpacing(c.spacing);
    map.SetColour(0, 1, 0);
    std::vector<double> const n = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    map.SetSurface(GeometryMap::kLast, {0, 0, 0, 2, 0, 0, 1, h, 0}, n, {0, 1, 2});
    map.SetSurface(GeometryMap::kMin, {0, 0, 1, 2, 0, 1, 1, h, 1}, n, {0, 1, 2});
    map.SetSurface(GeometryMap::kMax, {0, 0, 2, 2, 0, 2, 1, h, 2}, n, {0, 1, 2});
    // The points of the min set come before those of the max set, which is how the loop below
    // tells the two apart by index.
    std::vector<FbItem> points =
        OfToken(glyphtest::Capture([&] { map.draw(nullptr, 0, 0); }), GL_POINT_TOKEN);
    std::string const what = "contours " + std::to_string(c.contours) + " spacing " +
                             std::to_string(c.spacing);
    ASSERT_EQ(points.size(), c.lastPoints + c.minPoints + c.maxPoints) << what;
    for (std::size_t k = 0; k < points.size(); ++k) {
      FbItem const& p = points[k];
      if (c.contours == -1) {
        bool const high = k >= c.minPoints;
        EXPECT_NEAR(p.v[0].z, high ? 2.0 : 1.0, 1e-3) << what;
        // Fixed blue and red whatever the colours.
        ExpectRgba(p.v[0].rgba, high ? std::array<float, 4>{1, 0, 0, 1}
                                     : std::array<float, 4>{0, 0, 1, 1}, what);
      } else {
        EXPECT_NEAR(p.v[0].z, 0.0, 1e-3) << what;
        ExpectRgba(p.v[0].rgba, {0, 1, 0, 1}, what);
      }
    }
    // The corners come out first, so points[3] is the first midpoint, between (0,0,0) and (2,0,0).
    if (c.spacing == 1.5 && c.contours == 0) {
      EXPECT_TRUE(glyphtest::Near(points[3].v[0].point(), glyphtest::P(1, 0, 0))) << what;
    }
  }
  // No triangles, or a triangle naming a vertex the set does not hold: nothing.
  GeometryMap empty;
  empty.SetLineStyle(QelMap::DOTS);
  EXPECT_TRUE(glyphtest::Capture([&] { empty.draw(nullptr, 0, 0); }).empty());
  // Three vertices have the numbers 0 to 2, so index 3 lies past the end. The triangle has to be
  // dropped as a whole, without dots even at its two valid corners.
  empty.SetSurface(GeometryMap::kLast, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1},
                   {0, 1, 3});
  EXPECT_TRUE(glyphtest::Capture([&] { empty.draw_dots(); }).empty());
}

TEST_F(MapDraw, ContoursBelowZeroBlueFromZeroRed) {
  GeometryMap map;
  map.SetPlotType(QelMap::CONTOURS);
  map.SetLineStyle(QelMap::SOLID);
  map.SetNumberOfContours(4);  // not consulted
  // Two segments below zero, at y = 0 and 1, and one from zero at y = 2. The last-made segment at
  // y = 3 must not appear, which the count of three confirms.
  map.line_vertices_min = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  map.line_vertices_max = {0, 2, 0, 1, 2, 0};
  map.line_vertices = {0, 3, 0, 1, 3, 0};
  std::vector<FbItem> lines =
      OfToken(glyphtest::Capture([&] { map.draw(nullptr, 0, 0); }), GL_LINE_TOKEN);
  ASSERT_EQ(lines.size(), 3u);
  ExpectRgba(lines[0].v[1].rgba, {0, 0, 1, 1}, "below 0");
  EXPECT_NEAR(lines[1].v[0].y, 1.0, 1e-3);
  ExpectRgba(lines[2].v[0].rgba, {1, 0, 0, 1}, "from 0");
  EXPECT_NEAR(lines[2].v[0].y, 2.0, 1e-3);
  EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
}

TEST_F(MapDraw, SolidWireIsThinCylinders) {
  // Cylinders come from display lists, which feedback cannot replay: compare coverage with
  // the same cylinders drawn directly.
  std::vector<double> const segments = {-0.5, 0, 0, 0.5, 0, 0, 0, -0.5, 0.1, 0, 0.5, 0.1};
  GLfloat const grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
  GLfloat const white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // An ambient light of 0.25 on a white ambient material gives lit surfaces a grey that depends on
  // neither a light source nor the normals, so the cylinders stand out from the black background.
  auto lit = [&] {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
  };
  // Draws the reference image with the same segments and cylinder settings, leaving the radius
  // open so that a wrong thickness can be compared as well.
  auto direct = [&](double radius) {
    return glyphtest::Coverage(
        [&] {
          lit();
          glEnable(GL_LIGHTING);
          for (std::size_t i = 0; i < segments.size(); i += 6)
            draw_cylinder({glyphtest::P(segments[i], segments[i + 1], segments[i + 2]),
                           glyphtest::P(segments[i + 3], segments[i + 4], segments[i + 5])},
                          radius, 8, 0, false, false);
        },
        1.0);
  };
  for (int contours : {0, -1}) {
    GeometryMap map;
    map.SetLineStyle(QelMap::SOLID);
    map.SetNumberOfContours(contours);
    if (contours == 0) {
      map.line_vertices = segments;
    } else {
      // The first six numbers are one segment and the rest the other. Split over the two levels
      // they must cover the same pixels as when both are in line_vertices.
      map.line_vertices_min.assign(segments.begin(), segments.begin() + 6);
      map.line_vertices_max.assign(segments.begin() + 6, segments.end());
    }
    std::vector<float> const drawn = glyphtest::Coverage(
        [&] {
          lit();
          map.draw(nullptr, 0, 0);
        },
        1.0);
    if (contours == -1) ExpectRgba(glyphtest::CurrentColour(), {1, 0, 0, 1}, "max level red");
    // The comparison with radius 0.03 is exact. The two after it show that it means something: a
    // radius of 0.06 gives a different image, and the drawn one is not simply empty.
    EXPECT_EQ(glyphtest::DifferentPixels(drawn, direct(0.03)), 0) << contours;
    EXPECT_GT(glyphtest::DifferentPixels(drawn, direct(0.06)), 0) << contours;
    EXPECT_GT(glyphtest::DifferentPixels(drawn, glyphtest::Coverage([] {}, 1.0)), 20) << contours;
  }
  // 0.2 is OpenGL's initial ambient light, put back after the brighter one used here.
  GLfloat const dark[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dark);
  glDisable(GL_LIGHTING);
}

// Checks that the two entry points share the work of draw: for each style exactly one of
// draw_solids and draw_lines produces output, so calling both draws the map once.
TEST_F(MapDraw, SolidsAndLinesPasses) {
  for (int style : {QelMap::WIREFRAME, QelMap::HIDDENLINE, QelMap::DOTS, QelMap::SOLID}) {
    GeometryMap map;
    map.SetPlotType(QelMap::MARCHINGCUBES);
    map.SetLineStyle(style);
    OneTriangle(map, GeometryMap::kLast);
    bool solids = false, lines = false, transparentPass = false;
    qeltest::Capture([&] {
      solids = !glyphtest::Capture([&] { map.draw_solids(nullptr, 0, 0); }).empty();
      lines = !glyphtest::Capture([&] { map.draw_lines(nullptr, 0, 0); }).empty();
      // Each pass still tests the transparency flag.
      transparentPass = !glyphtest::Capture([&] {
                           map.draw_solids(nullptr, 1, 0);
                           map.draw_lines(nullptr, 1, 0);
                         }).empty();
    });
    EXPECT_EQ(solids, style == QelMap::SOLID) << style;
    EXPECT_EQ(lines, style != QelMap::SOLID) << style;
    EXPECT_FALSE(transparentPass) << style;
  }
  glDisable(GL_LIGHTING);
}

TEST_F(MapDraw, TestTetrahedron) {
  std::vector<FbItem> faces = OfToken(
      glyphtest::Capture([] { draw_triangles(tetra_indices); }, 16.0), GL_POLYGON_TOKEN);
  ASSERT_EQ(faces.size(), 4u);
  // The colour is chosen by the triple of vertex numbers, not by the position of the face in the
  // list, as the second half of the test shows.
  std::array<float, 4> const colours[4] = {
      {1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}, {1, 1, 1, 0.5f}};
  for (int f = 0; f < 4; ++f) {
    ExpectRgba(faces[f].v[0].rgba, colours[f], "face " + std::to_string(f));
    for (int c = 0; c < 3; ++c) {
      // Looks the corner up through the same tables that are drawn from, so the corners must also
      // arrive in index order.
      double const* p = tetra_vertices[tetra_indices[3 * f + c]];
      EXPECT_TRUE(glyphtest::Near(faces[f].v[c].point(), glyphtest::P(p[0], p[1], p[2])));
    }
  }
  EXPECT_EQ(tetra_vertices[1][2], 10.0 * tetra_normals[1][2]);
  // Other triples draw in the colour current before; numbers past the tables are left out.
  unsigned int other[12] = {2, 1, 0, 0, 1, 7, 3, 2, 1, 0, 1, 2};
  // Of the four triples, (2,1,0) and (3,2,1) are not listed faces, (0,1,7) names a vertex that
  // does not exist, and (0,1,2) is face 0. Three faces remain, the first in this grey and the last
  // in red.
  glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
  faces = OfToken(glyphtest::Capture([&] { draw_triangles(other); }, 16.0), GL_POLYGON_TOKEN);
  ASSERT_EQ(faces.size(), 3u);
  ExpectRgba(faces[0].v[0].rgba, {0.5f, 0.5f, 0.5f, 1}, "unlisted triple");
  ExpectRgba(faces[2].v[0].rgba, {1, 0, 0, 0.5f}, "face 0 again");
}

// The screen drag under a real viewport: dx along the screen's right, dy down, dz towards the
// viewer (window depth 0).
class MapDrag : public MapDraw {};

TEST_F(MapDrag, PendingDragMovesTheCentre) {
  struct Case {
    double rotation;  // of the model-view about z, degrees
    std::array<double, 3> drag;
    std::array<double, 3> shift;
  };
  // Without rotation and with identity matrices, screen and world axes line up: dy down the screen
  // is -y, and dz towards window depth 0 is -z, so (1, 2, 3) moves the centre by (1, -2, -3).
  // Turned by 90 degrees, down the screen is the world's -x.
  Case const cases[] = {
      {0, {1, 2, 3}, {1, -2, -3}},
      {0, {0, 0.5, 0}, {0, -0.5, 0}},
      // The screen's right is the world's -y when the view is turned 90 degrees.
      {90, {1, 0, 0}, {0, -1, 0}},
      {90, {0, 1, 0}, {-1, 0, 0}},
  };
  for (Case const& c : cases) {
    // move_origin reads the viewport and both matrices from OpenGL, so they have to be in place
    // before the drag is applied.
    glViewport(0, 0, glyphtest::GLTest::kPixels, glyphtest::GLTest::kPixels);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(c.rotation, 0, 0, 1);
    GeometryMap map(0.6f, 0.6f, 10.0f, 5.0f, Cartesian(1, 2, 3, 1));
    map.dx = c.drag[0];
    map.dy = c.drag[1];
    map.dz = c.drag[2];
    map.move_origin();
    std::string const what = "rotation " + std::to_string(c.rotation) + " drag " +
                             std::to_string(c.drag[0]) + " " + std::to_string(c.drag[1]);
    // One drag leads to one contouring, even when it has components along all three axes.
    EXPECT_EQ(map.updates, 1) << what;
    EXPECT_TRUE(glyphtest::Near(map.centre, glyphtest::P(1 + c.shift[0], 2 + c.shift[1],
                                                         3 + c.shift[2])))
        << what << ": " << map.centre;
    EXPECT_EQ(map.centre.a, 1.0);
    // The drag is used up by the move. If it stayed, the next move_origin would shift the centre
    // by it again.
    EXPECT_EQ(map.dx, 0.0);
    EXPECT_EQ(map.dy, 0.0);
    EXPECT_EQ(map.dz, 0.0);
  }
  // The model-view matrix is still the selected one, so this removes the rotation of the last
  // case.
  glLoadIdentity();
}

TEST_F(MapDrag, NoDragNoContouring) {
  GeometryMap map(0.6f, 0.6f, 10.0f, 5.0f, Cartesian(1, 2, 3, 1));
  map.move_origin();
  EXPECT_EQ(map.updates, 0);
  EXPECT_TRUE(glyphtest::Near(map.centre, glyphtest::P(1, 2, 3)));
  // The object's own placement is not what moves.
  std::vector<double> const origin = map.get_origin();
  // A pending drag on one axis alone is enough to trigger the move and the contouring.
  map.dx = 1.0;
  map.move_origin();
  EXPECT_EQ(map.updates, 1);
  EXPECT_EQ(map.get_origin(), origin);
}

// A drag with no viewport to read it on (none set, or no drawing context at all, as in a
// script): the centre stays where it is, nothing is contoured, and the drag is cleared.
void ExpectDragIgnored(char const* what) {
  // Each axis is tried alone, once with a negative value, and then all together, so a check that
  // looked at one component would be noticed.
  for (std::array<double, 3> const drag : {std::array<double, 3>{1, 0, 0}, {0, -2, 0}, {0, 0, 3}, {1, 2, 3}}) {
    SCOPED_TRACE(std::string(what) + ": drag " + std::to_string(drag[0]) + " " + std::to_string(drag[1]) + " " +
                 std::to_string(drag[2]));
    GeometryMap map(0.6f, 0.6f, 10.0f, 5.0f, Cartesian(1, 2, 3, 1));
    map.dx = drag[0];
    map.dy = drag[1];
    map.dz = drag[2];
    map.move_origin();
    EXPECT_EQ(map.updates, 0);
    // Exact comparison, because the centre must not be recomputed at all. A NaN from an undefined
    // projection would fail here as well.
    EXPECT_EQ(map.centre.x, 1.0);
    EXPECT_EQ(map.centre.y, 2.0);
    EXPECT_EQ(map.centre.z, 3.0);
    EXPECT_EQ(map.centre.a, 1.0);
    // A drag that was ignored but kept would take effect later, at the first move with a usable
    // viewport.
    EXPECT_EQ(map.dx, 0.0);
    EXPECT_EQ(map.dy, 0.0);
    EXPECT_EQ(map.dz, 0.0);
  }
}

TEST_F(MapDrag, EmptyViewportLeavesTheCentre) {
  // Identity matrices can be inverted, which leaves the empty viewport as the one reason for
  // ignoring the drag.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, 0, 0);
  ExpectDragIgnored("viewport 0 x 0");
  glViewport(0, 0, glyphtest::GLTest::kPixels, glyphtest::GLTest::kPixels);
}

// No context is current outside the GL fixtures (valgrind shows any read of the unfilled
// viewport and matrices).
TEST(MapDragWithoutContext, LeavesTheCentre) { ExpectDragIgnored("no context"); }

}  // namespace
