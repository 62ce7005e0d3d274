/*
 * Checks sphere primitives along the routes they take to output: display lists, immediate-mode
 * subdivision of an icosahedron, decomposition into triangle primitives, dots, and POV-Ray text.
 * List-drawn spheres are compared as coverage images with GLU's own sphere, while immediate-mode
 * pieces are counted and measured from feedback. The global arrays sphere_have_dl and
 * sphere_listid hold the recorded lists between draws, so tests compare them with earlier values.
 * RenderQuality::render_quality is shared too and changes which sphere a draw picks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "primitives/polygons.h"
#include "primitives/sphere.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::DifferentPixels;
using glyphtest::FbItem;
using glyphtest::Near;
using glyphtest::P;

class SphereGL : public glyphtest::QualityGLTest {};

double const kColour[3] = {0.25, 0.5, 1.0};

std::size_t Polygons(std::vector<FbItem> const& items) {
  return glyphtest::OfToken(items, GL_POLYGON_TOKEN).size();
}

// Returns 0 when nothing was captured, so callers check the number of pieces as well.
double WorstRadiusError(std::vector<FbItem> const& items, Cartesian const& centre, double r) {
  double worst = 0.0;
  for (FbItem const& item : items)
    for (auto const& v : item.v) worst = std::max(worst, std::fabs((v.point() - centre).length() - r));
  return worst;
}

// Takes ownership of the raw pointers that GetSimplePrimitives hands back, so the pieces are freed
// when the vector goes, even when an ASSERT leaves the test early.
std::vector<std::unique_ptr<Primitive>> Own(std::vector<Primitive*> pieces) {
  std::vector<std::unique_ptr<Primitive>> out;
  for (Primitive* p : pieces) out.emplace_back(p);
  return out;
}

// A GLU sphere of n slices and stacks drawn directly under the same placement, for comparison.
std::vector<float> GluSphereImage(int n, Cartesian const& centre, double radius) {
  return glyphtest::Coverage([&] {
    // Translate comes before scale in the code, so a vertex is scaled first and moved afterwards;
    // swapped, the centre would be multiplied by the radius too.
    glTranslatef(static_cast<float>(centre.x), static_cast<float>(centre.y),
                 static_cast<float>(centre.z));
    glScalef(static_cast<float>(radius), static_cast<float>(radius), static_cast<float>(radius));
    GLUquadricObj* q = gluNewQuadric();
    gluSphere(q, 1.0, n, n);
    gluDeleteQuadric(q);
  });
}

float Brightest(std::vector<float> const& image) {
  return *std::max_element(image.begin(), image.end());
}

// The recorded lists cannot be replayed in feedback mode here, so what they draw is compared
// pixel by pixel with GLU's own sphere; each fragment adds 0.25, so a sphere drawn once reads
// 0.5 where its front and back cover a pixel.
TEST_F(SphereGL, EachQualityIsRecordedOnceAndReplayedAtAnyRadiusAndCentre) {
  int const slices[5] = {4, 10, 16, 32, 64};
  for (int q = 0; q < 5; ++q) {
    SphereElement first(P(1, 0, 0), kColour, Cartesian(), 5.0, 1.0, q, 0);
    SphereElement second(P(-2, 1, 0.5), kColour, Cartesian(), 2.5, 1.0, q, 0);
    auto drawn = glyphtest::Coverage([&] { first.draw(nullptr, 0); });
    EXPECT_TRUE(sphere_have_dl[q]);
    unsigned int name = sphere_listid[q];
    EXPECT_TRUE(glIsList(name));
    EXPECT_EQ(DifferentPixels(drawn, GluSphereImage(slices[q], P(1, 0, 0), 5.0)), 0) << q;
    EXPECT_NEAR(Brightest(drawn), 0.5f, 0.01f) << q;  // the recording call draws it once

    auto again = glyphtest::Coverage([&] { second.draw(nullptr, 0); });
    EXPECT_EQ(sphere_listid[q], name);
    EXPECT_EQ(DifferentPixels(again, GluSphereImage(slices[q], P(-2, 1, 0.5), 2.5)), 0) << q;

    // The true argument asks for the list to be recorded again. It must go into the same list
    // name, and the recording call must still draw the sphere just once: 0.5, where a second pass
    // would read 1.0.
    auto rebuilt = glyphtest::Coverage([&] { sphere(q, 6.0f, true); });
    EXPECT_EQ(sphere_listid[q], name);
    EXPECT_TRUE(glIsList(name));
    EXPECT_EQ(DifferentPixels(rebuilt, GluSphereImage(slices[q], P(0, 0, 0), 6.0)), 0) << q;
    EXPECT_NEAR(Brightest(rebuilt), 0.5f, 0.01f) << q;
  }
  // Quality 1 is 10 slices and stacks, not 8.
  SphereElement one(P(0, 0, 0), kColour, Cartesian(), 7.0, 1.0, 1, 0);
  auto drawn = glyphtest::Coverage([&] { one.draw(nullptr, 0); });
  EXPECT_GT(DifferentPixels(drawn, GluSphereImage(8, P(0, 0, 0), 7.0)), 0);
}

// Each refinement step splits a triangle into four, so quality q gives 20 * 4^q: 20480 at 5 and
// 81920 at 6, where it stops, as 9 gives the same. Negative values leave the plain 20 faces.
// Feedback reports one polygon per triangle, which makes the count direct.
TEST_F(SphereGL, OtherQualitiesRefineTheIcosahedronInImmediateMode) {
  bool lists_before[5];
  // Remembers the flags because earlier tests may already have recorded lists; what matters is
  // that these draws leave them unchanged.
  for (int q = 0; q < 5; ++q) lists_before[q] = sphere_have_dl[q];
  struct Case {
    int quality;
    std::size_t triangles;
  } cases[] = {{-1, 20}, {-7, 20}, {5, 20480}, {6, 81920}, {9, 81920}};
  for (auto const& c : cases) {
    auto drawn = Capture([&] { draw_sphere(0.5, 0, 0, c.quality, 3.0); });
    EXPECT_EQ(Polygons(drawn), c.triangles) << c.quality;
    EXPECT_LT(WorstRadiusError(drawn, P(0.5, 0, 0), 3.0), 1e-3) << c.quality;
  }
  for (int q = 0; q < 5; ++q) EXPECT_EQ(sphere_have_dl[q], lists_before[q]);
}

TEST_F(SphereGL, IcosahedronTrianglesFaceOutwards) {
  auto drawn = glyphtest::OfToken(Capture([] { sphere(-1, 2.0f, false); }), GL_POLYGON_TOKEN);
  ASSERT_EQ(drawn.size(), 20u);
  for (FbItem const& t : drawn) {
    Cartesian n = Cartesian::CrossProduct(t.v[1].point() - t.v[0].point(),
                                          t.v[2].point() - t.v[0].point());
    EXPECT_GT(Cartesian::DotProduct(n, t.v[0].point()), 0.0);  // counter-clockwise from outside
  }
}

// With render_quality at 1 the element's own quality is ignored when drawing, even 6, which
// otherwise takes the immediate path, and the 64-slice sphere appears. Decomposition does not
// follow the setting: quality 0 still gives its 20 triangles.
TEST_F(SphereGL, RenderQualityForcesTheFinestListInDrawingOnly) {
  auto finest = GluSphereImage(64, P(0, 0, 0), 6.0);
  auto finest_off = GluSphereImage(64, P(1, 1, 1), 6.0);
  RenderQuality::render_quality = 1;
  for (int q : {0, 2, 6}) {
    SphereElement element(P(0, 0, 0), kColour, Cartesian(), 6.0, 1.0, q, 0);
    EXPECT_EQ(DifferentPixels(glyphtest::Coverage([&] { element.draw(nullptr, 0); }), finest), 0)
        << q;
    EXPECT_EQ(DifferentPixels(glyphtest::Coverage([&] { draw_sphere(1, 1, 1, q, 6.0); }),
                              finest_off),
              0)
        << q;
  }
  SphereElement coarse(P(0, 0, 0), kColour, Cartesian(), 1.0, 1.0, 0, 0);
  EXPECT_EQ(Own(coarse.GetSimplePrimitives(Volume(), matrix(4, kdelta), Cartesian())).size(), 20u);
}

TEST_F(SphereGL, StandAloneSphereSwitchesLightingOn) {
  Sphere s(P(0, 0, 0), kColour, Cartesian(), 1.0, 1.0, 1, 0);
  glDisable(GL_LIGHTING);
  s.draw(nullptr, 0);
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
  SphereElement e(P(0, 0, 0), kColour, Cartesian(), 1.0, 1.0, 1, 0);
  glDisable(GL_LIGHTING);
  e.draw(nullptr, 0);
  EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
}

// Here quality 0 is already the bare icosahedron and the count is 20 * 4^q up to 6: 1 gives 80, 2
// gives 320, 4 gives 5120. The case below 0 acts as 0 and the case above 6 as 6.
TEST(SphereTest, DecompositionCountsAndGeometry) {
  Cartesian centre = P(1, -2, 3);
  struct Case {
    int quality;
    std::size_t pieces;
  } cases[] = {{-3, 20}, {0, 20}, {1, 80}, {2, 320}, {4, 5120}, {6, 81920}, {10, 81920}};
  for (auto const& c : cases) {
    SphereElement s(centre, kColour, Cartesian(), 1.5, 0.4, c.quality, 1);
    auto pieces = Own(s.GetSimplePrimitives(Volume(), matrix(4, kdelta), Cartesian()));
    ASSERT_EQ(pieces.size(), c.pieces) << c.quality;
    if (c.pieces > 320) continue;
    for (auto const& p : pieces) {
      auto v = p->GetVertices();
      auto n = p->GetNormals();
      ASSERT_EQ(v.size(), 3u);
      ASSERT_EQ(n.size(), 3u);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR((v[k] - centre).length(), 1.5, 1e-6);
        EXPECT_TRUE(Near(n[k], v[k] - centre, 1e-6));  // radial, the radius long
      }
      EXPECT_TRUE(Near(p->get_origin(), (v[0] + v[1] + v[2]) / 3.0, 1e-12));
      EXPECT_EQ(p->GetAlpha(), 0.4);
      EXPECT_EQ(p->GetColour()[2], 1.0);
      EXPECT_NE(dynamic_cast<TriangleElement*>(p.get()), nullptr);
      // Vertex order a, c, b: the face normal points outwards.
      Cartesian face = Cartesian::CrossProduct(v[1] - v[0], v[2] - v[0]);
      EXPECT_GT(Cartesian::DotProduct(face, v[0] - centre), 0.0);
    }
  }
}

// The box must hold the entire sphere, not just its centre: with a lower bound of -0.5 the centre
// at 0 is inside but the sphere reaches to -1, and nothing is returned.
TEST(SphereTest, ClipVolumeTakesTheSphereWholeOrDropsIt) {
  SphereElement s(P(0, 0, 0), kColour, Cartesian(), 1.0, 1.0, 1, 0);
  matrix identity(4, kdelta);
  EXPECT_EQ(Own(s.GetSimplePrimitives(glyphtest::Box(-2, 2), identity, Cartesian())).size(), 80u);
  EXPECT_TRUE(Own(s.GetSimplePrimitives(glyphtest::Box(-0.5, 2), identity, Cartesian())).empty());
  // The object origin moves the sphere into the box before the test.
  EXPECT_EQ(Own(s.GetSimplePrimitives(glyphtest::Box(8, 12), identity, P(10, 10, 10))).size(),
            80u);
  EXPECT_TRUE(Own(s.GetSimplePrimitives(glyphtest::Box(8, 12), identity, Cartesian())).empty());
  // The origin is added before the rotation: turned x into y, (10, -10, 10) lands at
  // (10, 10, 10).
  matrix turn = Quat(0.0, 0.0, 1.0, 1, 90.0).getMatrix();
  EXPECT_EQ(Own(s.GetSimplePrimitives(glyphtest::Box(8, 12), turn, P(10, -10, 10))).size(), 80u);
  // The same turn takes (10, 10, 10) to (-10, 10, 10), outside the box. An origin added after the
  // rotation would land inside and give the opposite result.
  EXPECT_TRUE(Own(s.GetSimplePrimitives(glyphtest::Box(8, 12), turn, P(10, 10, 10))).empty());
}

std::vector<Cartesian> Dots(double* a, double* b, double* c, double threshold) {
  std::vector<Cartesian> points;
  for (auto const& item : glyphtest::OfToken(Capture([&] {
                                               glBegin(GL_POINTS);
                                               SubdivideDots(a, b, c, threshold, true);
                                               glEnd();
                                             }),
                                             GL_POINT_TOKEN))
    points.push_back(item.v[0].point());
  return points;
}

std::vector<Cartesian> DistinctPoints(std::vector<Cartesian> const& points) {
  std::vector<Cartesian> out;
  for (auto const& p : points) {
    bool seen = false;
    for (auto const& q : out) seen |= Near(p, q, 1e-4);
    if (!seen) out.push_back(p);
  }
  return out;
}

// The threshold applies to squared edge lengths: 1, then 0.25, both above 0.09, then 0.0625, which
// stops it. Two halvings leave four segments on a side and 5 + 4 + 3 + 2 + 1 = 15 distinct points.
TEST_F(SphereGL, DotsFillAnEquilateralTriangleFourSegmentsToASide) {
  double h = std::sqrt(3.0) / 2.0;
  double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0.5, h, 0};
  auto points = Dots(a, b, c, 0.09);
  auto distinct = DistinctPoints(points);
  EXPECT_EQ(distinct.size(), 15u);
  EXPECT_GT(points.size(), distinct.size());  // shared points come once per sub-triangle
  // Every point is a lattice point i/4 along b - a plus j/4 along c - a.
  for (auto const& p : distinct) {
    // Inverts p = i/4 (1, 0) + j/4 (0.5, h): y / h gives j / 4, and taking half of that from x
    // leaves i / 4.
    double j = p.y / h * 4.0, i = (p.x - p.y / h * 0.5) * 4.0;
    EXPECT_NEAR(i, std::round(i), 1e-3);
    EXPECT_NEAR(j, std::round(j), 1e-3);
  }
  EXPECT_TRUE(Near(points[0], P(0, 0, 0), 1e-4));
  EXPECT_TRUE(Near(points[1], P(1, 0, 0), 1e-4));
  EXPECT_TRUE(Near(points[2], P(0.5, h, 0), 1e-4));
}

// A triangle is split only when all three squared edges exceed the threshold. The thin one has
// 0.25, 4 and 4 against 1, so its short edge alone stops the split.
TEST_F(SphereGL, DotsOfLongThinAndAtThresholdTrianglesAreTheCorners) {
  double thin_a[3] = {0, 0, 0}, thin_b[3] = {0.5, 0, 0},
         thin_c[3] = {0.25, std::sqrt(4.0 - 0.0625), 0};
  EXPECT_EQ(Dots(thin_a, thin_b, thin_c, 1.0).size(), 3u);
  // Squared edges 1, 1 and 2: the two unit edges equal the threshold and are not split.
  double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  EXPECT_EQ(Dots(a, b, c, 1.0).size(), 3u);
  // Just below the unit edge all three edges qualify, and halving leaves squares of 0.25, 0.25 and
  // 0.5, so it stops after one level.
  auto finer = DistinctPoints(Dots(a, b, c, 0.99));
  EXPECT_EQ(finer.size(), 6u);  // corners and the three midpoints
  // One edge exactly at the threshold and two above it, in each place of the argument list:
  // that edge is not split, so no midpoint is sent.
  double p[3] = {0, 0, 0}, q[3] = {1, 0, 0}, r[3] = {0.5, 2, 0};
  double* const orders[3][3] = {{p, q, r}, {q, r, p}, {r, p, q}};
  for (auto const& o : orders) EXPECT_EQ(Dots(o[0], o[1], o[2], 1.0).size(), 3u);
}

// (3, 4, 0) has length 5, so scaling to 10 doubles it to (6, 8, 0). A zero vector has no
// direction: it is reported on the output and left at zero instead of being divided by 0.
TEST(SphereTest, NormalizeScalesAndReportsZeroVectors) {
  float v[3] = {3.0f, 4.0f, 0.0f};
  normalize(v, 10.0f);
  EXPECT_NEAR(v[0], 6.0f, 1e-6);
  EXPECT_NEAR(v[1], 8.0f, 1e-6);
  EXPECT_EQ(v[2], 0.0f);
  float zero[3] = {0.0f, 0.0f, 0.0f};
  auto captured = qeltest::Capture([&] { normalize(zero, 2.0f); });
  EXPECT_EQ(captured.out, "zero length vector\n");
  EXPECT_EQ(zero[0], 0.0f);
  EXPECT_EQ(zero[1], 0.0f);
  EXPECT_EQ(zero[2], 0.0f);
  float from[3] = {1, 2, 3}, to[3] = {0, 0, 0};
  vcopy(from, to);
  EXPECT_EQ(to[2], 3.0f);
}

TEST(SphereTest, ColourConstants) {
  float* constants[7] = {white, cyan, magenta, yellow, blue, green, red};
  float expected[7][4] = {{1, 1, 1, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}, {1, 1, 0, 0},
                          {0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}};
  for (int i = 0; i < 7; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(constants[i][k], expected[i][k]) << i;
}

// Triangles the strip and fan utilities send, and their distance from the origin.
TEST_F(SphereGL, UtilityFamilyDrawsPiecesOfTheSphere) {
  // X and Z satisfy X*X + Z*Z = 1, so the vertices lie on the unit sphere and ico's factor 2 puts
  // them on the radius 2 that every case is measured against.
  float const X = 0.525731112119133606f, Z = 0.850650808352039932f;
  float const icosahedron[12][3] = {{-X, 0, Z}, {X, 0, Z},  {-X, 0, -Z}, {X, 0, -Z},
                                    {0, Z, X},  {0, Z, -X}, {0, -Z, X},  {0, -Z, -X},
                                    {Z, X, 0},  {-Z, X, 0}, {Z, -X, 0},  {-Z, -X, 0}};
  auto ico = [&icosahedron](int i, float* out) {
    for (int k = 0; k < 3; ++k) out[k] = icosahedron[i][k] * 2.0f;
  };
  // The subdividing utilities go one level here, four triangles for each input one: the fan's 5
  // faces give 20, and 5 strip vertices make 3 triangles and so 12.
  struct Case {
    char const* name;
    std::function<void()> draw;
    std::size_t triangles;
  } cases[] = {
      {"drawicosa2", [] { drawicosa2(2.0f); }, 20},
      {"drawicosa", [] { drawicosa(2.0f); }, 20},
      {"subdivide_triangle",
       [&] {
         float a[3], b[3], c[3];
         ico(0, a), ico(4, b), ico(1, c);
         subdivide_triangle(a, b, c, 2.0);
       },
       4},
      {"subdivide_closed_5fan",
       [&] {
         // The five faces round vertex 0: its neighbours 1, 4, 9, 11, 6 in ring order.
         float c[3], p[5][3];
         ico(0, c);
         int ring[5] = {1, 4, 9, 11, 6};
         for (int i = 0; i < 5; ++i) ico(ring[i], p[i]);
         subdivide_closed_5fan(c, p[0], p[1], p[2], p[3], p[4], 2.0);
       },
       20},
      {"subdivide_triangle_strip",
       [&] {
         float strip[15];
         int order[5] = {0, 4, 1, 8, 10};
         for (int i = 0; i < 5; ++i) ico(order[i], strip + 3 * i);
         subdivide_triangle_strip(strip, 5, 2.0);
       },
       12},
  };
  for (auto const& c : cases) {
    auto drawn = Capture(c.draw);
    EXPECT_EQ(Polygons(drawn), c.triangles) << c.name;
    EXPECT_LT(WorstRadiusError(drawn, P(0, 0, 0), 2.0), 1e-3) << c.name;
  }
  // The cases leave both client arrays enabled, which is checked and then undone here, so that
  // later array draws in the same context do not read pointers set by these calls.
  EXPECT_TRUE(glyphtest::Enabled(GL_VERTEX_ARRAY));
  EXPECT_TRUE(glyphtest::Enabled(GL_NORMAL_ARRAY));
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

// z is written negated, matching POV-Ray's left-handed axes. The alpha 0.25 stays out of the text
// until the transparent flag is set, then appears as transmittance 1 - 0.25 = 0.75. A sphere
// outside the clip box yields an empty string.
TEST(SpherePovrayTest, SphereBlockAndClipTest) {
  SphereElement s(P(1, 2, 3), kColour, Cartesian(), 1.5, 0.25, 2, 0);
  EXPECT_EQ(glyphtest::PovrayText(s),
            "sphere {\n"
            "  < 1, 2, -3>,\n"
            "  1.5\n"
            "  texture {\n"
            "    pigment { color rgb <0.25, 0.5, 1> }\n"
            "    finish {diffuse 1.0 specular 1.0}\n"
            "  }\n"
            "}\n");
  s.set_transparent(1);
  EXPECT_NE(glyphtest::PovrayText(s).find("rgbt <0.25, 0.5, 1, 0.75>"), std::string::npos);
  glyphtest::ExportArgs args;
  args.clip = glyphtest::Box(-1, 1);
  EXPECT_EQ(glyphtest::PovrayText(s, args), "");
}

}  // namespace
