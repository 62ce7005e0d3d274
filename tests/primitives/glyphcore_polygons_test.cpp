/*
 * Checks which normals, colours and lighting state the filled primitives draw with, and how they
 * split into simple pieces. Geometry tests call a primitive directly; tests that touch GL run on
 * FilledGL and either read its state back or pass draw through Capture. Pieces collects the
 * split-off shapes and ExpectVertices compares their corners. For lit drawing, LightByNormalZ has
 * to be called before the capture, so that LitAt can read a vertex's red value as its normal's z
 * times a chosen factor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "primitives/polygons.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::FbItem;
using glyphtest::Near;
using glyphtest::P;

class FilledGL : public glyphtest::GLTest {};

double const kColour[3] = {0.2, 0.4, 0.6};

// GetSimplePrimitives hands out raw pointers; wrapping them makes the returned vector their owner,
// so references to a piece are good only while it lives.
std::vector<std::unique_ptr<Primitive>> Pieces(Primitive const& p) {
  std::vector<std::unique_ptr<Primitive>> out;
  // A volume that excludes every shape here: nothing is clipped.
  for (Primitive* piece :
       p.GetSimplePrimitives(glyphtest::Box(100, 101), matrix(4, kdelta), Cartesian(9, 9, 9, 1)))
    out.emplace_back(piece);
  return out;
}

// On a size mismatch ASSERT_EQ leaves only this helper, before the loop can index past the end;
// the calling test goes on with its next statement.
void ExpectVertices(Primitive const& p, std::vector<Cartesian> const& expected,
                    std::string const& what) {
  auto v = p.GetVertices();
  ASSERT_EQ(v.size(), expected.size()) << what;
  for (std::size_t i = 0; i < v.size(); ++i)
    EXPECT_TRUE(Near(v[i], expected[i], 1e-12)) << what << " vertex " << i;
}

// The lit value (red) of the drawn vertex nearest to p.
float LitAt(std::vector<FbItem> const& items, Cartesian const& p) {
  // Lies below the 0 of an unlit vertex. With nothing captured, distance stays at 1e9 and the
  // check after the loop fails.
  float best = -1.0f;
  double distance = 1e9;
  for (FbItem const& item : items)
    for (auto const& v : item.v) {
      double d = (v.point() - p).length();
      if (d < distance) {
        distance = d;
        best = v.rgba[0];
      }
    }
  EXPECT_LT(distance, 1e-3) << "no vertex drawn at " << p.x << " " << p.y << " " << p.z;
  return best;
}

// The normal is the plain cross product, not brought to unit length: for ccw the edges (2, 0, 0)
// and (0, 3, 0) give (0, 0, 6). Swapping the last two corners flips the sign. Each shape reports
// the same normal once per vertex.
TEST(FilledTest, FaceNormalFollowsTheWinding) {
  TriangleElement ccw({P(0, 0, 0), P(2, 0, 0), P(0, 3, 0)}, kColour, Cartesian(), 1.0, 0);
  TriangleElement cw({P(0, 0, 0), P(0, 3, 0), P(2, 0, 0)}, kColour, Cartesian(), 1.0, 0);
  // The fourth vertex is far out of the plane and does not enter the normal.
  QuadElement quad({P(0, 0, 0), P(2, 0, 0), P(2, 3, 0), P(0, 3, 9)}, kColour, Cartesian(), 1.0,
                   0);
  QuadElement quad_cw({P(0, 0, 0), P(0, 3, 0), P(2, 3, 0), P(2, 0, -9)}, kColour, Cartesian(),
                      1.0, 0);
  struct Case {
    Primitive const* shape;
    std::size_t count;
    Cartesian normal;
  } cases[] = {{&ccw, 3, P(0, 0, 6)}, {&cw, 3, P(0, 0, -6)}, {&quad, 4, P(0, 0, 6)},
               {&quad_cw, 4, P(0, 0, -6)}};
  for (auto const& c : cases) {
    auto normals = c.shape->GetNormals();
    ASSERT_EQ(normals.size(), c.count);
    for (auto const& n : normals) EXPECT_TRUE(Near(n, c.normal, 1e-12));
  }
}

TEST_F(FilledGL, TriangleTakesPerVertexColoursWithItsAlpha) {
  TriangleElement t({P(0, 0, 0), P(2, 0, 0), P(0, 2, 0)}, kColour, Cartesian(), 0.4, 0);
  // A current colour unlike kColour shows that draw leaves GL's colour alone while no per-vertex
  // colours are set: the corners come back as 0.9 with alpha 1.
  glColor4f(0.9f, 0.9f, 0.9f, 1.0f);
  auto plain = Capture([&] { t.draw(nullptr, 0); });
  ASSERT_EQ(plain.size(), 1u);
  for (auto const& v : plain[0].v) EXPECT_EQ(v.rgba, (std::array<float, 4>{0.9f, 0.9f, 0.9f, 1}));

  t.SetColours({Cartesian(1, 0, 0, 0.1), Cartesian(0, 1, 0, 0.1), Cartesian(0, 0, 1, 0.1)});
  auto coloured = Capture([&] { t.draw(nullptr, 0); });
  ASSERT_EQ(coloured.size(), 1u);
  std::array<float, 4> expected[3] = {{1, 0, 0, 0.4f}, {0, 1, 0, 0.4f}, {0, 0, 1, 0.4f}};
  Cartesian at[3] = {P(0, 0, 0), P(2, 0, 0), P(0, 2, 0)};
  for (int i = 0; i < 3; ++i) {
    for (auto const& v : coloured[0].v) {
      if (Near(v.point(), at[i], 1e-3)) {
        EXPECT_EQ(v.rgba, expected[i]) << i;
      }
    }
  }
}

TEST_F(FilledGL, StandAloneShapesSwitchLightingOnAndElementsDoNot) {
  std::vector<Cartesian> square = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
  std::unique_ptr<Primitive> standalone[] = {
      std::make_unique<Triangle>(square, kColour, Cartesian(), 1.0, 0),
      std::make_unique<Quad>(square, kColour, Cartesian(), 1.0, 0),
      std::make_unique<QuadStrip>(square, kColour, Cartesian(), 1.0, 0),
      std::make_unique<TriangleStrip>(square, kColour, Cartesian(), 1.0, 0),
      std::make_unique<TriangleFan>(square, kColour, Cartesian(), 1.0, 0),
      std::make_unique<QelPolygon>(square, kColour, Cartesian(), 1.0, 0)};
  for (auto const& shape : standalone) {
    // Reset on each pass, because the previous shape left lighting on and would hide one that does
    // not enable it.
    glDisable(GL_LIGHTING);
    shape->draw(nullptr, 0);
    EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
    EXPECT_FALSE(shape->isLine());
  }
  std::unique_ptr<Primitive> elements[] = {
      std::make_unique<TriangleElement>(square, kColour, Cartesian(), 1.0, 0),
      std::make_unique<QuadElement>(square, kColour, Cartesian(), 1.0, 0),
      std::make_unique<TriangleStripElement>(square, kColour, Cartesian(), 1.0, 0),
      std::make_unique<TriangleFanElement>(square, kColour, Cartesian(), 1.0, 0),
      std::make_unique<PolygonElement>(square, kColour, Cartesian(), 1.0, 0)};
  for (auto const& shape : elements) {
    glDisable(GL_LIGHTING);
    shape->draw(nullptr, 0);
    EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
  }
  QuadStripElement strip(square, kColour, Cartesian(), 1.0, 0);
  glDisable(GL_LIGHTING);
  strip.draw(nullptr, 0);
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));  // the quad strip element enables it itself
}

TEST_F(FilledGL, SolidColourRuleTakesTheObjectsAlpha) {
  QuadElement q({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}, kColour, Cartesian(), 0.3, 0);
  // The alpha 0.1 is not used: the result keeps the array's red, green and blue but the quad's own
  // 0.3. A null pointer falls back to kColour, again with 0.3.
  float over[4] = {0.9f, 0.8f, 0.7f, 0.1f};
  q.set_draw_colour(over);
  EXPECT_EQ(glyphtest::CurrentColour(), (std::array<float, 4>{0.9f, 0.8f, 0.7f, 0.3f}));
  q.set_draw_colour(nullptr);
  EXPECT_EQ(glyphtest::CurrentColour(), (std::array<float, 4>{0.2f, 0.4f, 0.6f, 0.3f}));
}

// The copy changes class: TriangleElement gives a Triangle, PolygonElement a QelPolygon and
// QuadElement a Quad, the classes that switch lighting on themselves when drawn.
TEST(FilledTest, SingleShapesBreakIntoOneStandAloneCopy) {
  std::vector<Cartesian> tri = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
  TriangleElement t(tri, kColour, P(5, 5, 5), 0.5, 1);
  // Index 1 is the one compared below: (0, 1, 0) lies in the triangle's plane, so it cannot have
  // been recomputed from the corners.
  t.SetNormals({P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)});
  auto pieces = Pieces(t);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_NE(dynamic_cast<Triangle*>(pieces[0].get()), nullptr);
  ExpectVertices(*pieces[0], tri, "triangle");
  EXPECT_TRUE(Near(pieces[0]->get_origin(), P(5, 5, 5)));
  EXPECT_TRUE(Near(pieces[0]->GetNormals()[1], P(0, 1, 0)));
  EXPECT_EQ(pieces[0]->GetAlpha(), 0.5);

  std::vector<Cartesian> pentagon = {P(0, 0, 0), P(1, 0, 0), P(1.5, 1, 0), P(0.5, 2, 0),
                                     P(-0.5, 1, 0)};
  PolygonElement poly(pentagon, kColour, P(1, 1, 1), 0.5, 0);
  auto poly_pieces = Pieces(poly);
  ASSERT_EQ(poly_pieces.size(), 1u);
  EXPECT_NE(dynamic_cast<QelPolygon*>(poly_pieces[0].get()), nullptr);
  ExpectVertices(*poly_pieces[0], pentagon, "polygon");

  QuadElement quad({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}, kColour, P(2, 2, 2), 0.5, 0);
  auto quad_pieces = Pieces(quad);
  ASSERT_EQ(quad_pieces.size(), 1u);
  EXPECT_NE(dynamic_cast<Quad*>(quad_pieces[0].get()), nullptr);
}

// Unlike the single shapes, strips split into elements, hence the failed casts to Quad and
// Triangle. Each piece takes its first corner as origin, not the strip's own.
TEST(FilledTest, StripsBreakIntoPiecesInStoredOrder) {
  std::vector<Cartesian> v = {P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(1, 1, 0),
                              P(2, 0, 0), P(2, 1, 0), P(3, 0, 0)};
  // Quad strip of four vertices: one quad P0, P1, P3, P2 with origin P0.
  QuadStripElement quads({v[0], v[1], v[2], v[3]}, kColour, Cartesian(), 0.5, 1);
  auto q = Pieces(quads);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NE(dynamic_cast<QuadElement*>(q[0].get()), nullptr);
  EXPECT_EQ(dynamic_cast<Quad*>(q[0].get()), nullptr);
  // Swapping the last two strip vertices turns the zigzag into an outline: (0, 0), (0, 1), (1, 1),
  // (1, 0). In stored order the edges would cross.
  ExpectVertices(*q[0], {v[0], v[1], v[3], v[2]}, "quad");
  EXPECT_TRUE(Near(q[0]->get_origin(), v[0]));
  EXPECT_EQ(q[0]->GetAlpha(), 0.5);

  // Five-vertex triangle strip: (P0, P1, P2), (P1, P2, P3), (P2, P3, P4), the middle one facing
  // the other way.
  TriangleStripElement strip({v[0], v[1], v[2], v[3], v[4]}, kColour, Cartesian(), 0.5, 0);
  auto t = Pieces(strip);
  ASSERT_EQ(t.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    ExpectVertices(*t[k], {v[k], v[k + 1], v[k + 2]}, "strip piece " + std::to_string(k));
    EXPECT_TRUE(Near(t[k]->get_origin(), v[k]));
    EXPECT_EQ(dynamic_cast<Triangle*>(t[k].get()), nullptr);
  }
  // The corners stay in stored order, so the facing alternates: piece 0 has edges (0, 1) and (1,
  // 0), whose cross product has z = -1, while piece 1 has (1, -1) and (1, 0), giving +1.
  EXPECT_LT(t[0]->GetNormals()[0].z, 0.0);
  EXPECT_GT(t[1]->GetNormals()[0].z, 0.0);
  EXPECT_LT(t[2]->GetNormals()[0].z, 0.0);
}

// Each vertex of a triangle strip but the last two takes the plane normal of the triangle it
// starts, the sign unchanged for odd vertices: on a flat zigzag they alternate between facing
// away (lit 0) and towards the light; the last two keep the last normal set.
TEST_F(FilledGL, TriangleStripNormalsKeepTheirSignAtOddVertices) {
  std::vector<Cartesian> v = {P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(1, 1, 0), P(2, 0, 0)};
  TriangleStripElement strip(v, kColour, Cartesian(), 1.0, 0);
  glyphtest::LightByNormalZ(0.5f);
  auto items = Capture([&] { strip.draw(nullptr, 0); });
  glDisable(GL_LIGHTING);
  // Vertex 1 starts the only triangle facing the light. Vertex 2 starts the last triangle, which
  // faces away, and its normal is still set for vertices 3 and 4.
  float const lit[5] = {0.0f, 0.5f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(LitAt(items, v[i]), lit[i], 1e-3) << "vertex " << i;
}

TEST(FilledTest, StripCountsAreThePiecesMade) {
  std::vector<Cartesian> v;
  for (int i = 0; i < 9; ++i) v.push_back(P(i / 2, i % 2, 0));
  // Covers lengths too short for a piece and odd lengths, where a quad strip has a vertex left
  // over. Count and split have to agree for each.
  for (int n = 0; n <= 9; ++n) {
    std::vector<Cartesian> some(v.begin(), v.begin() + n);
    QuadStripElement quads(some, kColour, Cartesian(), 1.0, 0);
    TriangleStripElement triangles(some, kColour, Cartesian(), 1.0, 0);
    EXPECT_EQ(quads.GetNumberOfSimplePrimitives(), static_cast<int>(Pieces(quads).size())) << n;
    EXPECT_EQ(triangles.GetNumberOfSimplePrimitives(),
              static_cast<int>(Pieces(triangles).size()))
        << n;
  }
  // The loop only compares count and split with each other; this pins the count itself for the
  // shortest strip that holds a triangle.
  TriangleStripElement three({v[0], v[1], v[2]}, kColour, Cartesian(), 1.0, 0);
  EXPECT_EQ(three.GetNumberOfSimplePrimitives(), 1);
}

TEST(FilledTest, FanPiecesSortAtTheCentreWithTheFirstNormal) {
  // Only the first triangle lies flat. P0, P2, P3 has the cross product (1, 0, 1), yet its piece
  // must report (0, 0, 1) too. Pieces list their corners as centre, k, k - 1, a winding that would
  // give (0, 0, -1) for the first one, so the normals come from the fan and not from the piece.
  std::vector<Cartesian> v = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(-1, 0, 1), P(0, -1, 0)};
  TriangleFanElement fan(v, kColour, P(7, 7, 7), 0.5, 0);
  auto pieces = Pieces(fan);
  ASSERT_EQ(pieces.size(), 3u);
  for (int k = 2; k <= 4; ++k) {
    Primitive const& piece = *pieces[k - 2];
    ExpectVertices(piece, {v[0], v[k], v[k - 1]}, "fan piece " + std::to_string(k));
    EXPECT_TRUE(Near(piece.get_origin(), v[0]));
    ASSERT_EQ(piece.GetNormals().size(), 3u);
    for (auto const& n : piece.GetNormals()) EXPECT_TRUE(Near(n, P(0, 0, 1), 1e-12));
  }
  TriangleFanElement small({v[0], v[1]}, kColour, Cartesian(), 1.0, 0);
  EXPECT_TRUE(Pieces(small).empty());
}

// A non-planar fan: the last vertex takes the first triangle's normal (n_z 1) when it closes on
// P1, otherwise the normal of its own triangle (n_z 1/sqrt 2).
TEST_F(FilledGL, FanClosingOnItsSecondVertexTakesTheFirstNormal) {
  // The first `last` is 0.00005 from P1, near enough to count as closing. Its own triangle with P3
  // has n_z of about -0.00005 and would leave it dark, so 0.5 can only come from the first
  // triangle. In the second case (-1, 0, 1) x (0, -1, 0) = (1, 0, 1), hence 1/sqrt 2.
  struct Case {
    Cartesian last;
    float lit;
  } cases[] = {{P(1, 0.00005, 0), 0.5f}, {P(0, -1, 0), 0.5f * 0.70710678f}};
  for (auto const& c : cases) {
    TriangleFanElement fan({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(-1, 0, 1), c.last}, kColour,
                           Cartesian(), 1.0, 0);
    glyphtest::LightByNormalZ(0.5f);
    auto items = Capture([&] { fan.draw(nullptr, 0); });
    EXPECT_NEAR(LitAt(items, P(0, 1, 0)), 0.5f, 1e-3);
    EXPECT_NEAR(LitAt(items, P(-1, 0, 1)), 0.5f * 0.70710678f, 1e-3);
    EXPECT_NEAR(LitAt(items, c.last), c.lit, 1e-3);
  }
  TriangleFanElement two({P(0, 0, 0), P(1, 0, 0)}, kColour, Cartesian(), 1.0, 0);
  EXPECT_TRUE(Capture([&] { two.draw(nullptr, 0); }).empty());
}

// The polygon's face normal (P0 - P1) x (P1 - P2) is not normalised; one normal per vertex
// replaces it, any other count does not.
TEST_F(FilledGL, PolygonNormalRule) {
  std::vector<Cartesian> square = {P(0, 0, 0), P(0, 0.5, 0), P(0.5, 0.5, 0), P(0.5, 0, 0)};
  // For `square` (P0 - P1) x (P1 - P2) = (0, 0, -0.25), facing away (unlit); for `flipped`
  // (0, 0, 0.25), lit at 0.25 of the light.
  std::vector<Cartesian> flipped = {P(0.5, 0, 0), P(0.5, 0.5, 0), P(0, 0.5, 0), P(0, 0, 0)};
  // The factor 0.1 puts even n_z = 5 at 0.5, below the 1 where GL clamps colours, so different
  // normals stay distinguishable. The face normal gives 0.025.
  float const face = 0.1f * 0.25f;
  struct Case {
    char const* name;
    std::vector<Cartesian> vertices;
    std::vector<Cartesian> normals;
    std::vector<float> lit;
  } cases[] = {
      {"face normal", flipped, {}, {face, face, face, face}},
      {"one per vertex", flipped, {P(0, 0, 1), P(0, 0, 2), P(0, 0, 3), P(0, 0, 4)},
       {0.1f, 0.2f, 0.3f, 0.4f}},
      {"too few normals", flipped, {P(0, 0, 5)}, {face, face, face, face}},
      {"too many normals", flipped, std::vector<Cartesian>(5, P(0, 0, 5)),
       {face, face, face, face}},
      {"facing away", square, {}, {0, 0, 0, 0}},
  };
  for (auto& c : cases) {
    QelPolygon poly(c.vertices, kColour, Cartesian(), 1.0, 0);
    // Empty lists pass through here too: zero is one of the counts that leave the face normal in
    // force.
    poly.SetNormals(c.normals);
    glyphtest::LightByNormalZ(0.1f);
    auto items = Capture([&] { poly.draw(nullptr, 0); });
    for (std::size_t i = 0; i < c.vertices.size(); ++i)
      EXPECT_NEAR(LitAt(items, c.vertices[i]), c.lit[i], 1e-4) << c.name << " " << i;
  }
}

TEST(FilledTest, PolygonPostScriptSaysItIsNotImplemented) {
  PolygonElement poly({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, kColour, Cartesian(), 1.0, 0);
  std::string text;
  // Two captures nest: the outer one collects printed output, PostScriptText what goes to the
  // stream. The notice must not reach the page.
  auto captured = qeltest::Capture([&] { text = glyphtest::PostScriptText(poly); });
  EXPECT_EQ(text, "");
  EXPECT_EQ(captured.out, "PolygonElement::DrawPostscript not yet implemented\n");
}

}  // namespace
