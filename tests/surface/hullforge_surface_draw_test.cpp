// The drawable surface in OpenGL: arrays, styles, the state it leaves, the extension probe.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"
#include "tests/surface/hullforge_surface_fixture.h"

namespace {

using glyphtest::Capture;
using glyphtest::FbItem;
using glyphtest::OfToken;
using surfacetest::Mesh;
using surfacetest::TestSurface;
using surfacetest::TwoTriangles;

// Tests that draw need a current GL context, so they use this fixture, while the plain TEST cases
// below get by without one. Each drawing case sets GL state, draws a surface, then checks the
// captured feedback items, the surface's own arrays or the state left behind. GL state outlives
// the surface object, so cases whose draw changes the polygon mode or lighting put them back by
// hand at the end.
class SurfaceDraw : public glyphtest::GLTest {};

// The tolerance of 0.01 covers more than one step of an eight-bit colour channel (1/255, about
// 0.004), while it still tells apart every pair of colours used here.
void ExpectRgba(std::array<float, 4> const& got, float r, float g, float b, float a,
                std::string const& what) {
  EXPECT_NEAR(got[0], r, 0.01) << what;
  EXPECT_NEAR(got[1], g, 0.01) << what;
  EXPECT_NEAR(got[2], b, 0.01) << what;
  EXPECT_NEAR(got[3], a, 0.01) << what;
}

TEST_F(SurfaceDraw, EmptyMeshDrawsNothingInAnyStyle) {
  // Style 5 is none of the drawn styles 0, 1 and 2; it shows that the empty case holds for an
  // unknown style too.
  for (int style : {0, 1, 2, 5}) {
    TestSurface s;
    s.style = style;
    std::vector<FbItem> items = Capture([&] { s.draw(nullptr, 0); });
    EXPECT_TRUE(items.empty()) << "style " << style;
  }
  // The loop went through style 2, which works with the polygon mode, so filling is put back for
  // whatever draws next.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

TEST_F(SurfaceDraw, SolidDrawsEveryTriangleFromTheArrays) {
  TestSurface s(TwoTriangles());
  s.SetAlpha(0.75);
  std::vector<FbItem> items;
  items = Capture([&] {
    glyphtest::LightByNormalZ(1.0f);
    // The tracked material is chosen before the enable on the next line. Enabling first would let
    // the current colour overwrite whichever parameters were tracked until then.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    s.draw(nullptr, 0);
    glDisable(GL_COLOR_MATERIAL);
  });
  std::vector<FbItem> polygons = OfToken(items, GL_POLYGON_TOKEN);
  // Stops here on a wrong count, since the lines below index polygon 1 and its corners.
  ASSERT_EQ(polygons.size(), 2u);
  ASSERT_EQ(polygons[1].v.size(), 3u);
  // Triangle 1 is vertices 1, 3, 2: yellow, its own colours through the array, alpha 0.75.
  EXPECT_TRUE(glyphtest::Near(polygons[1].v[0].point(), glyphtest::P(1, 0, 0)));
  EXPECT_TRUE(glyphtest::Near(polygons[1].v[1].point(), glyphtest::P(1, 1, 0)));
  ExpectRgba(polygons[1].v[0].rgba, 0, 1, 0, 0.75, "vertex 1");
  // Corner 1 of the triangle is mesh vertex 3, so this also shows that colours are fetched by
  // vertex index and not by corner number.
  ExpectRgba(polygons[1].v[1].rgba, 1, 1, 0, 0.75, "vertex 3");

  // Material as the drawing sets it: the specular factor on white, no emission, shininess 128.
  GLfloat specular[4], emission[4], shine = 0;
  glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  // Specular is read from the front face and emission from the back, so a material set on one face
  // alone would not pass both checks.
  glGetMaterialfv(GL_BACK, GL_EMISSION, emission);
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shine);
  EXPECT_FLOAT_EQ(specular[0], 1.0f);
  EXPECT_FLOAT_EQ(specular[3], 1.0f);
  EXPECT_FLOAT_EQ(emission[0], 0.0f);
  EXPECT_FLOAT_EQ(emission[3], 1.0f);
  EXPECT_FLOAT_EQ(shine, 128.0f);
  // A solid draw leaves lighting switched on, hence the disable that follows here and in the other
  // cases that draw solids.
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
  glDisable(GL_LIGHTING);
}

TEST_F(SurfaceDraw, MeshWithoutColourIsGreyWithTheSurfaceAlpha) {
  Mesh m = TwoTriangles();
  // With no colours in the mesh, the drawing has to supply 0.5 for red, green and blue itself; the
  // alpha still comes from the surface.
  m.colours.clear();
  for (int style : {0, 2}) {
    TestSurface s(m);
    s.style = style;
    s.SetAlpha(0.4);
    std::vector<FbItem> items = Capture([&] {
      glyphtest::LightByNormalZ(1.0f);
      glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
      glEnable(GL_COLOR_MATERIAL);
      s.draw(nullptr, 0);
      glDisable(GL_COLOR_MATERIAL);
    });
    std::string const what = "style " + std::to_string(style);
    // An empty capture would let the loop below pass without checking a single vertex.
    ASSERT_FALSE(items.empty()) << what;
    for (FbItem const& item : items)
      for (auto const& v : item.v) ExpectRgba(v.rgba, 0.5, 0.5, 0.5, 0.4, what);
    // The arrays hold the same: grey, the alpha in the fourth slot.
    for (int k = 0; k < 4 * 4; ++k)
      EXPECT_FLOAT_EQ(s.colourArray[k], k % 4 == 3 ? 0.4f : 0.5f) << what << " slot " << k;
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_LIGHTING);
}

TEST_F(SurfaceDraw, ArraysAreRebuiltFromTheMeshOnEveryDraw) {
  TestSurface s(TwoTriangles());
  // Construction allocates nothing: the arrays first appear when something is drawn or
  // generateArrays is called.
  EXPECT_EQ(s.vertexArray, nullptr);
  EXPECT_EQ(s.arraysGenerated, 0);
  s.draw(nullptr, 0);
  EXPECT_EQ(s.arraysGenerated, 1);
  EXPECT_EQ(s.arraysBound, 1);
  // Three floats per vertex in mesh order, so vertex 3 at (1, 1, 0) fills slots 9 to 11. Shared
  // vertices are stored once and repeated through the indices.
  float const vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  int const indices[] = {0, 1, 2, 1, 3, 2};
  for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(s.vertexArray[k], vertices[k]) << k;
  // Slots 2, 5, 8 and 11 are the z components, so each of the four normals is (0, 0, 1).
  for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(s.normalArray[k], k % 3 == 2 ? 1.0f : 0.0f) << k;
  for (int k = 0; k < 6; ++k) EXPECT_EQ(s.indexArray[k], indices[k]) << k;
  // Four floats per colour: vertex 3 starts at slot 12, and slot 13 is its green.
  EXPECT_FLOAT_EQ(s.colourArray[4 * 3 + 1], 1.0f);  // vertex 3 yellow

  // A colour and alpha changed in the mesh show at the next draw.
  s.mesh().setCoord("colour", 3, CXXCoord(0.25, 0.5, 0.75, 0.0));
  s.SetAlpha(0.3);
  s.draw(nullptr, 0);
  // The mesh colour was given a fourth component of 0.0, yet 0.3 is expected: the array takes its
  // alpha from the surface and not from the mesh.
  float const expected[] = {0.25f, 0.5f, 0.75f, 0.3f};
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(s.colourArray[4 * 3 + c], expected[c]);
  glDisable(GL_LIGHTING);

  // generateArrays alone leaves the arrays unbound.
  s.generateArrays();
  // The draws before this had set the flag to 1, so generateArrays must clear it: freshly built
  // arrays are not yet the bound ones.
  EXPECT_EQ(s.arraysBound, 0);
  s.freeResources();
  EXPECT_EQ(s.vertexArray, nullptr);
  EXPECT_EQ(s.indexArray, nullptr);
  // Freeing nulls the pointers but keeps this flag at 1, so test the pointers, not the flag, to
  // learn whether arrays exist.
  EXPECT_EQ(s.arraysGenerated, 1);
}

// The blend function is set only below alpha 1 outside the mesh style; blending itself is the
// caller's.
TEST_F(SurfaceDraw, BlendFunctionOnlyForTranslucentSolidsAndDots) {
  // Each row gives a style, an alpha and whether the blend function should change. Style 7 stands
  // for any style other than 2: the rule is "not mesh", with no list of known styles behind it.
  struct Case {
    int style;
    double alpha;
    bool blends;
  } const cases[] = {{0, 1.0, false}, {0, 0.5, true}, {2, 0.5, false}, {2, 1.0, false},
                     {7, 0.5, true}};
  for (Case const& c : cases) {
    // A known starting pair that differs from the one a translucent draw sets, so an untouched
    // blend function can be told from a changed one. It is set again for each row because the
    // previous row may have altered it.
    glBlendFunc(GL_ONE, GL_ZERO);
    TestSurface s(TwoTriangles());
    s.style = c.style;
    s.SetAlpha(c.alpha);
    s.draw(nullptr, 0);
    std::string const what = "style " + std::to_string(c.style) + " alpha " + std::to_string(c.alpha);
    EXPECT_EQ(glyphtest::IntegerState(GL_BLEND_SRC), c.blends ? GL_SRC_ALPHA : GL_ONE) << what;
    EXPECT_EQ(glyphtest::IntegerState(GL_BLEND_DST), c.blends ? GL_ONE_MINUS_SRC_ALPHA : GL_ZERO)
        << what;
    // Setting the blend function does not switch blending on, even in the rows that expect a
    // change. A caller who wants translucency has to enable GL_BLEND.
    EXPECT_FALSE(glyphtest::Enabled(GL_BLEND)) << what;
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_LIGHTING);
}

TEST_F(SurfaceDraw, MeshStyleDrawsLinesAndLeavesBothFacesFilled) {
  TestSurface s(TwoTriangles());
  s.style = 2;
  s.lineWidth = 3.0;
  // The front face starts in a mode that is neither line nor fill. The draw must therefore set
  // both faces to fill afterwards; putting back the earlier mode would fail the checks below.
  glPolygonMode(GL_FRONT, GL_POINT);
  std::vector<FbItem> items = Capture([&] { s.draw(nullptr, 0); });
  EXPECT_FALSE(items.empty());
  for (FbItem const& item : items) EXPECT_EQ(item.token, static_cast<GLenum>(GL_LINE_TOKEN));
  GLint modes[2] = {0, 0};
  // This query writes two values, front then back, so the array needs both slots.
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
  EXPECT_EQ(modes[1], GL_FILL);
  // Lighting and the line width stay as the mesh style set them.
  EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
  EXPECT_FLOAT_EQ(glyphtest::CurrentLineWidth(), 3.0f);
}

TEST_F(SurfaceDraw, ClientArrayStateIsTheCallersAfterDraw) {
  GLfloat mine[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // One array enabled and two disabled: a draw that simply disabled everything afterwards would
  // fail on the vertex array, so the earlier state has to be remembered and put back.
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, mine);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  for (int style : {0, 2}) {
    TestSurface s(TwoTriangles());
    s.style = style;
    s.draw(nullptr, 0);
    std::string const what = "style " + std::to_string(style);
    EXPECT_TRUE(glyphtest::Enabled(GL_VERTEX_ARRAY)) << what;
    EXPECT_FALSE(glyphtest::Enabled(GL_NORMAL_ARRAY)) << what;
    EXPECT_FALSE(glyphtest::Enabled(GL_COLOR_ARRAY)) << what;
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    // The enable bit alone is not enough. If the pointer still led to the surface's array, the
    // caller's next draw would read the surface's vertices, or freed memory once the surface is
    // gone.
    EXPECT_EQ(pointer, static_cast<GLvoid*>(mine)) << what;
  }
  // GL keeps the address of mine and not a copy, so the array is disabled before mine goes out of
  // scope.
  glDisableClientState(GL_VERTEX_ARRAY);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_LIGHTING);
}

// An array draw of the caller's after a surface was drawn twice and destroyed takes nothing from
// the surface's freed arrays: its colour is the current one, not a per-vertex array's.
TEST_F(SurfaceDraw, ArrayDrawAfterTheSurfaceIsGoneReadsOnlyItsOwnArrays) {
  {
    TestSurface s(TwoTriangles());
    s.draw(nullptr, 0);
    // The second draw starts from what the first left. An array left enabled by the first would be
    // taken for the caller's setting and preserved by the second, which a single draw might not
    // show.
    s.draw(nullptr, 0);
  }
  glDisable(GL_LIGHTING);
  GLfloat mine[9] = {0, 0, 0, 2, 0, 0, 0, 2, 0};
  std::vector<FbItem> items = Capture([&] {
    // An enabled colour array would override this current colour, so getting it back in the
    // feedback shows that no such array is active.
    glColor4f(0.2f, 0.4f, 0.6f, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mine);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableClientState(GL_VERTEX_ARRAY);
  });
  ASSERT_EQ(items.size(), 1u);
  for (auto const& v : items[0].v) ExpectRgba(v.rgba, 0.2f, 0.4f, 0.6f, 1.0f, "own colour");
  EXPECT_TRUE(glyphtest::Near(items[0].v[1].point(), glyphtest::P(2, 0, 0)));
}

TEST_F(SurfaceDraw, DotsTakeCornerColourOpaqueAndTheDotSize) {
  Mesh m = TwoTriangles();
  // A single triangle whose corner 0 is vertex 1, so the green of vertex 1 differs from the
  // colours of the other two corners.
  m.triangles = {{1, 3, 2}};
  TestSurface s(m);
  s.style = 1;
  s.dotSize = 5.0;
  s.SetAlpha(0.3);
  // Switched on beforehand so that the check at the end shows the dot style turning it off.
  glEnable(GL_LIGHTING);
  std::vector<FbItem> items = Capture([&] { s.draw(nullptr, 0); });
  // Edges of 1 and 1.41 over the default spacing 0.2: corners plus the subdivision's dots,
  // every one in corner 0's colour (vertex 1, green), alpha 1.
  ASSERT_GT(items.size(), 3u);
  for (FbItem const& item : items) {
    EXPECT_EQ(item.token, static_cast<GLenum>(GL_POINT_TOKEN));
    // The alpha of 0.3 set above does not reach drawn dots; they come out with alpha 1.
    ExpectRgba(item.v[0].rgba, 0, 1, 0, 1, "dot");
  }
  EXPECT_TRUE(glyphtest::Near(items[0].v[0].point(), glyphtest::P(1, 0, 0)));
  EXPECT_TRUE(glyphtest::Near(items[1].v[0].point(), glyphtest::P(1, 1, 0)));
  EXPECT_TRUE(glyphtest::Near(items[2].v[0].point(), glyphtest::P(0, 1, 0)));
  EXPECT_FLOAT_EQ(glyphtest::CurrentPointSize(), 5.0f);
  EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));

  // Spacing over every edge: the three corners alone. Spacing 0 would halve for ever: corners.
  for (double spacing : {2.0, 0.0}) {
    s.dotSpacing = spacing;
    // The time limit turns an endless subdivision into a failure instead of a hung run. Spacing
    // 2.0 exceeds the longest edge, 1.41, so nothing is halved there either.
    glyphtest::WithinSeconds(20, [&] {
      EXPECT_EQ(Capture([&] { s.draw(nullptr, 0); }).size(), 3u) << "spacing " << spacing;
    });
  }
}

TEST_F(SurfaceDraw, DotsWithoutPositionsOrColoursKeepTheCurrentColourAndDrawNothing) {
  Mesh m = TwoTriangles();
  m.colours.clear();
  TestSurface s(m);
  s.style = 1;
  // Longer than every edge, so no dots are added and the count is exactly 2 triangles times 3
  // corners.
  s.dotSpacing = 5.0;
  std::vector<FbItem> items = Capture([&] {
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    s.draw(nullptr, 0);
  });
  ASSERT_EQ(items.size(), 6u);
  // The last dot is checked because a colour set anywhere along the way would still show in it.
  ExpectRgba(items[5].v[0].rgba, 0.1f, 0.2f, 0.3f, 0.4f, "current colour");

  Mesh bare;
  // Colours and indices are present but there are no positions: the indices point past the end of
  // an empty vertex list, so the draw has to emit nothing.
  bare.colours = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
  bare.triangles = {{0, 1, 2}};
  TestSurface none(bare);
  none.style = 1;
  EXPECT_TRUE(Capture([&] { none.draw(nullptr, 0); }).empty());
}

TEST_F(SurfaceDraw, ElementDrawsOneLitTriangleUnderPushedState) {
  TestSurface s(TwoTriangles());
  s.SetAlpha(0.6);
  // Off before the call, so that normalisation left on by drawElement would be noticed below.
  glDisable(GL_NORMALIZE);
  std::vector<FbItem> items = Capture([&] {
    glyphtest::LightByNormalZ(1.0f);
    // The light stays set up but lighting itself is off, so drawElement has to enable it for its
    // own triangle and undo that afterwards.
    glDisable(GL_LIGHTING);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    // This surface has not been drawn before, so drawing one element cannot depend on an earlier
    // draw call.
    s.drawElement(1);
    glDisable(GL_COLOR_MATERIAL);
  });
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].v.size(), 3u);
  // Feedback may start the polygon at another corner: find vertex 3 by its position.
  int found = 0;
  for (auto const& v : items[0].v) {
    if (!glyphtest::Near(v.point(), glyphtest::P(1, 1, 0))) continue;
    ++found;
    ExpectRgba(v.rgba, 1, 1, 0, 0.6f, "vertex 3");
  }
  EXPECT_EQ(found, 1);
  // The pushed enables come back: lighting and normalisation off again.
  EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
  EXPECT_FALSE(glyphtest::Enabled(GL_NORMALIZE));
  // Unlike the enables, the blend function stays as drawElement set it.
  EXPECT_EQ(glyphtest::IntegerState(GL_BLEND_SRC), GL_SRC_ALPHA);
}

TEST(SurfacePrimitive, DefaultsAndSlots) {
  qeltest::TempDir dir;
  std::string const path = dir.file("two.grasp");
  {
    TestSurface source(TwoTriangles());
    ASSERT_EQ(source.writeGraspFile(path), 0);
  }
  TestSurface empty;
  surface read(path);
  // A default-constructed surface and one built from a file must start with the same drawing
  // settings. The cast gives both list entries the same pointer type, which the braced list needs.
  for (surface* s : {static_cast<surface*>(&empty), &read}) {
    EXPECT_EQ(s->GetStyle(), 0);
    EXPECT_DOUBLE_EQ(s->specular, 1.0);
    EXPECT_DOUBLE_EQ(s->GetDotSpacing(), 0.2);
    EXPECT_DOUBLE_EQ(s->GetDotSize(), 2.0);
    EXPECT_DOUBLE_EQ(s->lineWidth, 1.0);
    EXPECT_DOUBLE_EQ(s->GetAlpha(), 1.0);
    EXPECT_EQ(s->get_transparent(), 0);
    EXPECT_FALSE(s->isDots());
  }
  EXPECT_DOUBLE_EQ(empty.shininess, 128.0);
  EXPECT_DOUBLE_EQ(empty.spareMaterial, 1.0);
  EXPECT_EQ(empty.useBuffers, 0);
  EXPECT_EQ(read.GetNumberOfSimplePrimitives(), 2);

  // isLine for dots and mesh only; the triangle count whatever the style.
  for (int style : {0, 1, 2, 3, -1}) {
    read.style = style;
    EXPECT_EQ(read.isLine(), style == 1 || style == 2) << style;
    // isDots stays false even for style 1, so it cannot be used to find out whether a surface is
    // drawn as dots.
    EXPECT_FALSE(read.isDots()) << style;
    EXPECT_EQ(read.GetNumberOfSimplePrimitives(), 2) << style;
  }
}

TEST(SurfacePrimitive, FileHandOffAndDoNothingMembers) {
  qeltest::TempDir dir;
  surface s;
  std::string const missing = dir.file("missing.grasp");
  // The message goes to standard output with the path in brackets, and comes from both
  // readGraspFile and the constructor that takes a path.
  std::string const message = "Failed to open grasp file [" + missing + "]\n";
  qeltest::Captured out = qeltest::Capture([&] { EXPECT_EQ(s.readGraspFile(missing), 1); });
  EXPECT_NE(out.out.find(message), std::string::npos) << out.out;
  EXPECT_EQ(s.writeGraspFile(dir.file("no/such/dir.grasp")), 1);
  // Returns 0 without a map to write, so a zero result here does not mean that a file exists.
  EXPECT_EQ(s.writePhiMap(dir.file("phi.map")), 0);

  {
    TestSurface source(TwoTriangles());
    ASSERT_EQ(source.writeGraspFile(dir.file("two.grasp")), 0);
  }
  // Reading into an existing surface, and constructing from the file.
  EXPECT_EQ(s.readGraspFile(dir.file("two.grasp")), 0);
  EXPECT_EQ(s.GetNumberOfSimplePrimitives(), 2);
  out = qeltest::Capture([&] {
    surface fromMissing(missing);
    // A constructor has no return code, so a failed load shows as a surface with zero triangles
    // plus the printed message.
    EXPECT_EQ(fromMissing.GetNumberOfSimplePrimitives(), 0);
  });
  EXPECT_NE(out.out.find(message), std::string::npos) << out.out;

  // set_draw_colour and blatBuffer change nothing; initArrays resets the material and alpha.
  TestSurface t(TwoTriangles());
  float const c[4] = {1, 0, 0, 1};
  t.set_draw_colour(c);
  // Passed by variable and compared afterwards: a call that created a buffer would store a new
  // name here.
  unsigned int name = 7;
  t.blatBuffer(0, name, 3, nullptr, 0);
  EXPECT_EQ(name, 7u);
  t.specular = 0.2;
  t.SetAlpha(0.5);
  // Both values were moved off their defaults first, so the reset is visible. No arrays are
  // allocated despite the name, as the null pointer below confirms.
  t.initArrays();
  EXPECT_DOUBLE_EQ(t.specular, 1.0);
  EXPECT_DOUBLE_EQ(t.GetAlpha(), 1.0);
  EXPECT_EQ(t.vertexArray, nullptr);
}

// The extension list walk, over strings rather than a driver.
TEST(RangeExtension, TokenWalk) {
  // A match must be a whole token, bounded by a space or an end of the string on each side. The
  // forms with an X before or after contain the full name and still do not count, which a plain
  // substring search would get wrong.
  struct Case {
    char const* list;
    bool found;
  } const cases[] = {
      {"GL_EXT_draw_range_elements", true},
      {"GL_EXT_draw_range_elementsX", false},
      {"GL_EXT_draw_range_element", false},
      {"XGL_EXT_draw_range_elements", false},
      {"GL_EXT_draw_range_elements GL_ARB_multitexture", true},
      {"GL_ARB_multitexture GL_EXT_texture GL_EXT_draw_range_elements", true},
      {"GL_ARB_multitexture GL_EXT_draw_range_elements GL_EXT_texture", true},
      {"GL_ARB_multitexture GL_EXT_draw_range_elementsX ", false},
      {"GL_EXT_draw_range_elements ", true},
      {"  GL_EXT_draw_range_elements", true},
      {"", false},
      {" ", false},
      {nullptr, false},
  };
  for (Case const& c : cases) {
    // A std::string cannot be built from a null pointer, so the null row gets its own label.
    std::string const what = c.list ? std::string("\"") + c.list + "\"" : "null";
    EXPECT_EQ(ExtensionListed(c.list, "GL_EXT_draw_range_elements"), c.found) << what;
    // Both outputs start empty, so a row without the extension must leave them that way, and a row
    // with it must set both.
    bool found = false;
    PFNGLDRAWRANGEELEMENTSEXTPROC entry = nullptr;
    qeltest::Captured out = qeltest::Capture([&] { ProbeRangeExtension(c.list, found, entry); });
    EXPECT_EQ(found, c.found) << what;
    EXPECT_EQ(entry != nullptr, c.found) << what;
    EXPECT_EQ(out.out, c.found ? "Have extension: GL_EXT_draw_range_elements\n" : "") << what;
  }
  // The walk ends at the end of the string, not at whatever lies behind it.
  char const behind[] = "GL_ARB_multitexture\0GL_EXT_draw_range_elements";
  // The array goes on past its first terminator, so reading too far would find the name instead of
  // running into unrelated memory.
  EXPECT_FALSE(ExtensionListed(behind, "GL_EXT_draw_range_elements"));
  char const trailing[] = "GL_ARB_multitexture \0GL_EXT_draw_range_elements";
  // The space before the terminator matters: stepping over a separator and then over the
  // terminator as well would land right on the name.
  EXPECT_FALSE(ExtensionListed(trailing, "GL_EXT_draw_range_elements"));
}

TEST_F(SurfaceDraw, ProbeOfTheCurrentContextLatches) {
  // A core profile context returns null for this query, in which case the assertion below ends the
  // case.
  char const* list = reinterpret_cast<char const*>(glGetString(GL_EXTENSIONS));
  ASSERT_NE(list, nullptr);
  bool const listed = ExtensionListed(list, "GL_EXT_draw_range_elements");
  // Earlier cases in the same process may already have drawn and so probed, which is why the first
  // output can be empty even when the extension is listed.
  qeltest::Captured first = qeltest::Capture([] { init_range_ext(); });
  qeltest::Captured again = qeltest::Capture([] {
    TestSurface s(TwoTriangles());
    s.draw(nullptr, 0);
  });
  glDisable(GL_LIGHTING);
  if (listed) {
    // Found at most once per process: whichever probe found it first said so; a draw after the
    // latch probes no more.
    EXPECT_TRUE(first.out.empty() || first.out == "Have extension: GL_EXT_draw_range_elements\n");
    EXPECT_EQ(again.out, "");
  } else {
    EXPECT_EQ(first.out, "");
    // Without the extension nothing is latched, yet repeated probes must stay silent.
    EXPECT_EQ(again.out, "");
  }
}

}  // namespace
