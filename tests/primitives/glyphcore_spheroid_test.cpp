/*
 * Checks a spheroid element through what it produces: the ellipses and solid it draws, the GL
 * state it leaves, its POV-Ray and PostScript text, and the pieces it breaks into. Drawing is
 * captured as feedback items whose points are compared with a map from the unit sphere, given
 * either by semi-axes with directions or by a matrix whose transpose is applied. After the shape,
 * the constructors take alpha, quality, axes flag and solid flag in that order. Qualities 0, 1 and
 * 5 give solids of 20, 80 and 20480 triangles, four times as many per step.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "primitives/collections.h"
#include "primitives/exportframe.h"
#include "primitives/polygons.h"
#include "primitives/sphere.h"
#include "primitives/spheroid.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::FbItem;
using glyphtest::Near;
using glyphtest::P;

// Tests that call draw use this fixture; the plain TEST cases below construct, copy or export
// elements without drawing them.
class SpheroidGL : public glyphtest::QualityGLTest {};

// Each component is an exact binary fraction, so the colour survives conversion to float and can
// be compared with EXPECT_EQ.
double const kColour[3] = {0.25, 0.5, 1.0};
constexpr double kPi = 3.141592653589793;

// A spheroid with its solid's triangles reachable.
struct Blob : SpheroidElement {
  using SpheroidElement::SpheroidElement;
  using SpheroidElement::SolidTriangles;
};

// Takes the upper-left 3 x 3 block row by row, so upper[1] becomes m(0, 1), and leaves the fourth
// row and column as in the identity. The result has the 4 rows that make the element treat it as a
// matrix shape.
matrix Shape(std::array<double, 9> const& upper) {
  matrix m(4, kdelta);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = upper[3 * i + j];
  return m;
}

using Map = std::function<Cartesian(Cartesian const&)>;

// The three ellipses as drawn: 36 segments each, in the order of the three planes.
void ExpectEllipses(std::vector<FbItem> const& items, Cartesian const& centre, Map const& g,
                    std::string const& what) {
  // A wrong count leaves this helper before the indexing below, but the calling test carries on,
  // since a fatal assertion returns from its own function and no further.
  auto segments = glyphtest::Segments(items);
  ASSERT_EQ(segments.size(), 108u) << what;
  for (int e = 0; e < 3; ++e) {
    for (int k = 0; k < 36; ++k) {
      // Segments start 10 degrees apart, and the start point of each one is compared. In the third
      // ellipse k = 9 is 90 degrees, which gives the unit point (0, 0, 1).
      double t = k * 10.0 / 180.0 * kPi;
      double u = std::cos(t), v = std::sin(t);
      Cartesian unit = e == 0 ? P(u, v, 0) : e == 1 ? P(0, u, v) : P(u, 0, v);
      EXPECT_TRUE(Near(segments[36 * e + k][0], centre + g(unit), 2e-3))
          << what << " ellipse " << e << " point " << k;
    }
  }
}

// Each case's map g says where a unit-sphere point must land relative to the centre. For the
// quarter turn, (1, 0, 0) goes to (0, 3, 0), so a = 3 lies along y, and (0, 1, 0) goes to (-2, 0,
// 0), so b = 2 lies along -x. The unnormalised case expects the same map, which shows that the
// lengths 5 and 0.5 of the directions do not scale the shape.
TEST_F(SpheroidGL, AxisShapeDrawsThreeEllipsesOfTheSemiAxes) {
  struct Case {
    char const* name;
    Cartesian xaxis, yaxis;
    Map g;
  } cases[] = {
      {"coordinate axes", P(1, 0, 0), P(0, 1, 0),
       [](Cartesian const& u) { return P(3 * u.x, 2 * u.y, u.z); }},
      {"a quarter turn about z", P(0, 1, 0), P(-1, 0, 0),
       [](Cartesian const& u) { return P(-2 * u.y, 3 * u.x, u.z); }},
      {"axes given unnormalised", P(0, 5, 0), P(-0.5, 0, 0),
       [](Cartesian const& u) { return P(-2 * u.y, 3 * u.x, u.z); }},
      // The second turn, about x by the angle between the turned y and the y axis, takes b
      // onto +z; its sense is not compared with the y axis, so (0, 0, -1) gives the same.
      {"a second turn about x", P(1, 0, 0), P(0, 0, 1),
       [](Cartesian const& u) { return P(3 * u.x, -u.z, 2 * u.y); }},
      {"a second turn whatever its sense", P(1, 0, 0), P(0, 0, -1),
       [](Cartesian const& u) { return P(3 * u.x, -u.z, 2 * u.y); }},
  };
  for (auto const& c : cases) {
    SpheroidElement s(P(1, 0, 0), kColour, Cartesian(), 3, 2, 1, c.xaxis, c.yaxis, P(0, 0, 1), 0.6,
                      1, 1, 0, 0);
    ExpectEllipses(Capture([&] { s.draw(nullptr, 0); }), P(1, 0, 0), c.g, c.name);
  }
  // A shape matrix of another size is no matrix shape.
  SpheroidElement three(P(0, 0, 0), kColour, Cartesian(), 3, 2, 1, P(1, 0, 0), P(0, 1, 0),
                        P(0, 0, 1), 1.0, 1, 1, 0, 0);
  // With 3 rows instead of 4 the matrix is ignored and the semi-axes 3, 2, 1 still decide the
  // drawing.
  three.SetMatrix(matrix(3, kdelta));
  ExpectEllipses(Capture([&] { three.draw(nullptr, 0); }), P(0, 0, 0),
                 [](Cartesian const& u) { return P(3 * u.x, 2 * u.y, u.z); }, "3 x 3 matrix");
}

TEST_F(SpheroidGL, MatrixShapeAppliesTheTransposeAndIgnoresTheSemiAxes) {
  // The off-diagonal entries differ from their mirror images, so the matrix and its transpose give
  // different ellipses. The unit point (1, 0, 0) must land on the first row, (1, 0.5, 0); without
  // the transpose it would land on the first column, (1, 0, 0.3).
  matrix m = Shape({1, 0.5, 0, 0, 2, 0, 0.3, 0, 1});
  SpheroidElement s(P(0, 1, 0), kColour, Cartesian(), m, 1.0, 1, 1, 0, 0);
  // Changing a semi-axis and an axis direction after construction must leave the drawing as it
  // was, because the matrix alone gives the shape.
  s.SetA(5.0);
  s.SetXAxis(P(0, 0, 1));
  Map transpose = [&m](Cartesian const& u) {
    return P(m(0, 0) * u.x + m(1, 0) * u.y + m(2, 0) * u.z,
             m(0, 1) * u.x + m(1, 1) * u.y + m(2, 1) * u.z,
             m(0, 2) * u.x + m(1, 2) * u.y + m(2, 2) * u.z);
  };
  ExpectEllipses(Capture([&] { s.draw(nullptr, 0); }), P(0, 1, 0), transpose, "matrix");

  // The solid: the icosahedron (immediate mode) under half the identity, a sphere of radius 0.5.
  SpheroidElement half(P(1, 1, 1), kColour, Cartesian(), Shape({0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5}),
                       1.0, -1, 0, 1, 0);
  // Quality -1 draws the bare 20 faces, and each corner must lie 0.5 from the centre (1, 1, 1).
  auto solid = glyphtest::OfToken(Capture([&] { half.draw(nullptr, 0); }), GL_POLYGON_TOKEN);
  ASSERT_EQ(solid.size(), 20u);
  for (FbItem const& t : solid)
    for (auto const& v : t.v) EXPECT_NEAR((v.point() - P(1, 1, 1)).length(), 0.5, 2e-3);
}

TEST_F(SpheroidGL, ScaledSolidLiesOnTheEllipsoid) {
  SpheroidElement s(P(0.5, 0, 0), kColour, Cartesian(), 3, 2, 1, P(0, 1, 0), P(-1, 0, 0),
                    P(0, 0, 1), 1.0, 5, 0, 1, 0);
  auto solid = glyphtest::OfToken(Capture([&] { s.draw(nullptr, 0); }), GL_POLYGON_TOKEN);
  // Quality 5 splits each of the 20 faces five times into four: 20 * 4^5 = 20480.
  ASSERT_EQ(solid.size(), 20480u);
  // Looks at 212 of the triangles, spread over the whole solid, rather than at all 20480.
  for (std::size_t i = 0; i < solid.size(); i += 97) {
    for (auto const& v : solid[i].v) {
      // a = 3 along y, b = 2 along -x, c = 1 along z.
      double x = v.x - 0.5, y = v.y, z = v.z;
      EXPECT_NEAR(y * y / 9 + x * x / 4 + z * z, 1.0, 5e-3);
    }
  }
}

// Callers that draw other things afterwards depend on this state. The modelview matrix and
// GL_NORMALIZE must come back as they were, while lighting and polygon offset are left changed:
// lighting ends on if a solid was drawn and off after axes alone, and drawing axes leaves the
// offset factor and units at 1.
TEST_F(SpheroidGL, StateLeftBehind) {
  struct Case {
    int axes, solid;
    bool lighting_after;
  } cases[] = {{1, 0, false}, {1, 1, true}, {0, 1, true}};
  for (auto const& c : cases) {
    // Both starting values are needed: with one alone, code that simply forced GL_NORMALIZE to
    // that value would pass without restoring anything.
    for (bool normalize_before : {false, true}) {
      SpheroidElement s(P(0, 0, 0), kColour, Cartesian(), 1, 1, 1, P(1, 0, 0), P(0, 1, 0),
                        P(0, 0, 1), 0.6, -1, c.axes, c.solid, 0);
      if (normalize_before)
        glEnable(GL_NORMALIZE);
      else
        glDisable(GL_NORMALIZE);
      glPolygonOffset(0.0f, 0.0f);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      // A translation makes the matrix differ from the identity, so resetting it instead of
      // restoring it would be noticed.
      glTranslatef(0.25f, 0.0f, 0.0f);
      GLdouble before[16], after[16];
      glGetDoublev(GL_MODELVIEW_MATRIX, before);
      s.draw(nullptr, 0);
      glGetDoublev(GL_MODELVIEW_MATRIX, after);
      EXPECT_EQ(std::vector<double>(before, before + 16), std::vector<double>(after, after + 16));
      EXPECT_EQ(glyphtest::Enabled(GL_NORMALIZE), normalize_before);
      EXPECT_EQ(glyphtest::Enabled(GL_LIGHTING), c.lighting_after) << c.axes << c.solid;
      GLfloat factor = 0.0f, units = 0.0f;
      glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
      glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
      EXPECT_EQ(factor, c.axes ? 1.0f : 0.0f);
      EXPECT_EQ(units, c.axes ? 1.0f : 0.0f);
      if (c.axes) {
        // The object's own colour and alpha are current again after the axes.
        EXPECT_EQ(glyphtest::CurrentColour(), (std::array<float, 4>{0.25f, 0.5f, 1.0f, 0.6f}));
      }
    }
  }
  Spheroid standalone(P(0, 0, 0), kColour, Cartesian(), 1, 1, 1, P(1, 0, 0), P(0, 1, 0),
                      P(0, 0, 1), 1.0, -1, 1, 0, 0);
  glDisable(GL_LIGHTING);
  standalone.draw(nullptr, 0);
  EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));  // on, then off again for the axes
  EXPECT_FALSE(standalone.isLine());
}

// Without a solid the axes take the object's colour but are opaque, although the object's alpha is
// 0.6. With a solid they take the inverse of the clear colour, so a clear colour of (0.25, 0.5,
// 0.75) gives (0.75, 0.5, 0.25) and black gives white.
TEST_F(SpheroidGL, AxesColour) {
  struct Case {
    int solid;
    std::array<float, 4> clear;
    std::array<float, 4> axes;
  } cases[] = {
      {0, {0, 0, 0, 1}, {0.25f, 0.5f, 1.0f, 1.0f}},
      {1, {0, 0, 0, 1}, {1, 1, 1, 1}},
      {1, {0.25f, 0.5f, 0.75f, 1}, {0.75f, 0.5f, 0.25f, 1}},
  };
  for (auto const& c : cases) {
    SpheroidElement s(P(0, 0, 0), kColour, Cartesian(), 1, 1, 1, P(1, 0, 0), P(0, 1, 0),
                      P(0, 0, 1), 0.6, -1, 1, c.solid, 0);
    glClearColor(c.clear[0], c.clear[1], c.clear[2], c.clear[3]);
    auto lines = glyphtest::OfToken(Capture([&] { s.draw(nullptr, 0); }), GL_LINE_TOKEN);
    ASSERT_EQ(lines.size(), 108u);
    for (auto const& l : lines) {
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(l.v[0].rgba[k], c.axes[k], 1e-6);
    }
  }
}

TEST_F(SpheroidGL, RenderQualityDrawsTheSolidAtTheFinestQuality) {
  // Lights the solid by the ambient term alone: 0.25 from the light model times a material ambient
  // of 1, with diffuse, specular and emission at zero. No normal enters that term, so shading
  // cannot differ from facet to facet.
  auto flat_ambient = [] {
    GLfloat quarter[4] = {0.25f, 0.25f, 0.25f, 1.0f}, one[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, quarter);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, one);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    glDisable(GL_LIGHT0);
  };
  // The expected outline is a unit sphere of 64 slices and 64 stacks, scaled by the semi-axes 6,
  // 4, 2 used below.
  auto reference = glyphtest::Coverage([] {
    glScalef(6.0f, 4.0f, 2.0f);
    GLUquadricObj* q = gluNewQuadric();
    gluSphere(q, 1.0, 64, 64);
    gluDeleteQuadric(q);
  });
  RenderQuality::render_quality = 1;
  // The element's own quality is 0, which stands for 20 triangles, so matching the reference in
  // every pixel shows that render_quality overrides it.
  SpheroidElement s(P(0, 0, 0), kColour, Cartesian(), 6, 4, 2, P(1, 0, 0), P(0, 1, 0),
                    P(0, 0, 1), 1.0, 0, 0, 1, 0);
  auto drawn = glyphtest::Coverage([&] {
    flat_ambient();
    s.draw(nullptr, 0);
  });
  EXPECT_EQ(glyphtest::DifferentPixels(drawn, reference), 0);
}

// The directions are stored normalised, so (2, 0, 0) reads back as (1, 0, 0). A matrix with 0 rows
// marks a shape given by semi-axes; in the other direction, a matrix shape reports semi-axes of 1
// and the coordinate axes. The centre is the one vertex and is kept apart from the origin.
TEST(SpheroidTest, Constructors) {
  SpheroidElement axes(P(1, 2, 3), kColour, P(4, 5, 6), 3, 2, 1, P(2, 0, 0), P(0, 0.5, 0),
                       P(0, 0, 7), 0.4, 2, 1, 0, 1);
  EXPECT_TRUE(Near(axes.GetXAxis(), P(1, 0, 0), 1e-12));
  EXPECT_TRUE(Near(axes.GetYAxis(), P(0, 1, 0), 1e-12));
  EXPECT_TRUE(Near(axes.GetZAxis(), P(0, 0, 1), 1e-12));
  EXPECT_EQ(axes.GetA(), 3.0);
  EXPECT_EQ(axes.GetMatrix().get_rows(), 0u);
  EXPECT_EQ(axes.GetDrawAxes(), 1);
  EXPECT_EQ(axes.GetDrawSolid(), 0);
  EXPECT_EQ(axes.GetAlpha(), 0.4);
  ASSERT_EQ(axes.GetVertices().size(), 1u);
  EXPECT_TRUE(Near(axes.get_origin(), P(4, 5, 6)));

  SpheroidElement shaped(P(1, 2, 3), kColour, Cartesian(), Shape({2, 0, 0, 0, 2, 0, 0, 0, 2}),
                         0.4, 2, 0, 1, 0);
  EXPECT_EQ(shaped.GetA(), 1.0);
  EXPECT_EQ(shaped.GetB(), 1.0);
  EXPECT_EQ(shaped.GetC(), 1.0);
  EXPECT_TRUE(Near(shaped.GetXAxis(), P(1, 0, 0)));
  EXPECT_TRUE(Near(shaped.GetYAxis(), P(0, 1, 0)));
  EXPECT_TRUE(Near(shaped.GetZAxis(), P(0, 0, 1)));
  EXPECT_EQ(shaped.GetMatrix().get_rows(), 4u);
  EXPECT_EQ(shaped.GetMatrix()(1, 1), 2.0);

  Spheroid fresh;
  EXPECT_TRUE(fresh.GetVertices().empty());
  EXPECT_EQ(fresh.GetA(), 1.0);
  EXPECT_EQ(fresh.GetDrawAxes(), 0);
  EXPECT_EQ(fresh.GetDrawSolid(), 1);
  fresh.ShowAxes();
  fresh.HideSolid();
  EXPECT_EQ(fresh.GetDrawAxes(), 1);
  EXPECT_EQ(fresh.GetDrawSolid(), 0);
}

TEST(SpheroidTest, BreaksIntoOneIndependentCopy) {
  auto* s = new Spheroid(P(1, 2, 3), kColour, P(1, 2, 3), Shape({1, 2, 0, 0, 1, 0, 0, 0, 1}),
                         0.3, 3, 1, 1, 1);
  // The box is built from 100 and 101, away from the centre (1, 2, 3), and a piece is still
  // expected.
  auto pieces = s->GetSimplePrimitives(glyphtest::Box(100, 101), matrix(4, kdelta), Cartesian());
  // The original goes first, so the checks below read values the copy must hold for itself.
  delete s;
  ASSERT_EQ(pieces.size(), 1u);
  auto* copy = dynamic_cast<SpheroidElement*>(pieces[0]);
  ASSERT_NE(copy, nullptr);
  // The piece is a plain SpheroidElement, not another Spheroid, and the caller has to delete it.
  EXPECT_EQ(dynamic_cast<Spheroid*>(pieces[0]), nullptr);
  EXPECT_EQ(copy->GetMatrix()(0, 1), 2.0);
  EXPECT_EQ(copy->GetDrawAxes(), 1);
  EXPECT_EQ(copy->GetDrawSolid(), 1);
  EXPECT_EQ(copy->GetAlpha(), 0.3);
  EXPECT_TRUE(Near(copy->GetVertices()[0], P(1, 2, 3)));
  delete copy;
}

// Holds the same numbers as kColour, so the two have to be changed together.
std::string const kTexture = glyphtest::PovTexture("rgb <0.25, 0.5, 1>");

// The scale follows the sphere and is applied about the origin, so it moves the centre as well.
// The centre is therefore written divided by the semi-axes, 4 / 2 = 2 in x, and its z is negated,
// -3 becoming 3.
TEST(SpheroidPovrayTest, AxisShapeIsAScaledSphere) {
  SpheroidElement s(P(4, 2, -3), kColour, Cartesian(), 2, 1, 1, P(1, 0, 0), P(0, 1, 0),
                    P(0, 0, 1), 1.0, 1, 0, 1, 0);
  EXPECT_EQ(glyphtest::PovrayText(s),
            "sphere {\n  < 2, 2, 3>,\n  1\n  scale <2,1,1>\n" + kTexture);
  // A semi-axis of zero or below, whichever it is, writes nothing.
  for (int axis = 0; axis < 3; ++axis) {
    for (double bad : {0.0, -1.0}) {
      double abc[3] = {2, 1, 1};
      abc[axis] = bad;
      SpheroidElement flat(P(4, 2, -3), kColour, Cartesian(), abc[0], abc[1], abc[2], P(1, 0, 0),
                           P(0, 1, 0), P(0, 0, 1), 1.0, 1, 0, 1, 0);
      EXPECT_EQ(glyphtest::PovrayText(flat), "") << "axis " << axis << " " << bad;
    }
  }
  glyphtest::ExportArgs args;
  // The spheroid spans x from 2 to 6, outside a box from -1 to 1, so nothing is written.
  args.clip = glyphtest::Box(-1, 1);
  EXPECT_EQ(glyphtest::PovrayText(s, args), "");
}

// The numbers of the "matrix <...>" line.
std::vector<double> MatrixNumbers(std::string const& text) {
  // The searched text is 10 characters long, hence the offset of 10 to the first number. If it is
  // absent an empty vector is returned, and the caller's check for 12 numbers stops the test
  // before any indexing.
  std::size_t at = text.find("  matrix <");
  EXPECT_NE(at, std::string::npos) << text;
  std::vector<double> numbers;
  if (at == std::string::npos) return numbers;
  std::istringstream in(text.substr(at + 10, text.find('>', at) - at - 10));
  std::string item;
  while (std::getline(in, item, ',')) numbers.push_back(std::stod(item));
  return numbers;
}

// Where POV-Ray puts the unit-sphere point u: u times the matrix's rows, plus its last row.
Cartesian PovPoint(std::vector<double> const& m, Cartesian const& u) {
  // The first three numbers are where the x direction goes and the last three are the translation,
  // so u = (0, 0, 0) yields the centre.
  return P(u.x * m[0] + u.y * m[3] + u.z * m[6] + m[9], u.x * m[1] + u.y * m[4] + u.z * m[7] + m[10],
           u.x * m[2] + u.y * m[5] + u.z * m[8] + m[11]);
}

TEST_F(SpheroidGL, MatrixShapeWritesOneTransformAgreeingWithTheDrawing) {
  Cartesian centre = P(0.5, -1, 1);
  matrix m = Shape({1, 0.5, 0, 0, 2, 0, 0.3, 0, 1});
  SpheroidElement s(centre, kColour, Cartesian(), m, 1.0, 1, 1, 0, 0);
  glyphtest::ExportArgs args;
  args.view = Quat(1, 1, 0, 1, 30.0);
  args.object = Quat(0, 0, 1, 1, 50.0).getMatrix();
  args.origin = P(0.2, 0.3, -0.4);
  args.shift[0] = 1.0;
  args.shift[2] = -2.0;
  std::string text = glyphtest::PovrayText(s, args);
  // A matrix shape is written as a unit sphere at the origin; the centre is carried by the last
  // row of the matrix instead.
  EXPECT_EQ(text.substr(0, 27), "sphere {\n  < 0, 0, 0>,\n  1\n");
  EXPECT_NE(text.find(kTexture), std::string::npos);
  auto numbers = MatrixNumbers(text);
  ASSERT_EQ(numbers.size(), 12u);

  // The drawn axes: ellipse 1 at 0 degrees is u = x, ellipse 2 at 0 is y, ellipse 3 at 90 is z.
  auto segments = glyphtest::Segments(Capture([&] { s.draw(nullptr, 0); }));
  ASSERT_EQ(segments.size(), 108u);
  Cartesian drawn[3] = {segments[0][0], segments[36][0], segments[72 + 9][0]};
  Cartesian units[3] = {P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)};
  // Built from the same view, shift, object turn and origin as the export, so a drawn point sent
  // through it must meet the exported one once z is negated.
  ExportFrame frame(args.view, args.shift[0], args.shift[1], args.shift[2], args.object,
                    args.origin);
  for (int i = 0; i < 3; ++i) {
    Cartesian q = frame.ViewPoint(drawn[i]);
    EXPECT_TRUE(Near(PovPoint(numbers, units[i]), P(q.x, q.y, -q.z), 5e-3)) << i;
  }
  Cartesian c = frame.ViewPoint(centre);
  EXPECT_TRUE(Near(PovPoint(numbers, P(0, 0, 0)), P(c.x, c.y, -c.z), 1e-5));  // six digits
}

TEST_F(SpheroidGL, PostScriptExportEndsAndBreaksTheSolidIntoTriangles) {
  PolyCollection scene;
  scene.add_primitive(new SpheroidElement(P(0, 0, 0), kColour, Cartesian(),
                                          Shape({1, 0, 0, 0, 2, 0, 0, 0, 1}), 1.0, 2, 1, 1, 0));
  scene.add_primitive(new SpheroidElement(P(1, 0, 0), kColour, Cartesian(), 3, 2, 1, P(1, 0, 0),
                                          P(0, 1, 0), P(0, 0, 1), 1.0, 1, 1, 0, 0));
  std::string text;
  // The time limit turns an export that does not end into a failure.
  glyphtest::WithinSeconds(5, [&] { text = glyphtest::PostScriptText(scene); });
  // Written as triangles, each a fill line and then its outline.
  std::istringstream lines(text);
  int fills = 0, outlines = 0, others = 0;
  for (std::string line; std::getline(lines, line);) {
    // An outline counts only while fewer outlines than fills have been seen. A second outline
    // after a single fill falls through to others, which must stay 0.
    if (line.rfind("gs ", 0) == 0 && line.find(" fill cp gr %ZVALUE: ") != std::string::npos)
      ++fills;
    else if (line.rfind(" 0.10 slw n ", 0) == 0 && outlines < fills)
      ++outlines;
    else
      ++others;
  }
  EXPECT_GT(fills, 0);
  EXPECT_EQ(outlines, fills);
  EXPECT_EQ(others, 0);

  Blob axis(P(1, 0, 0), kColour, Cartesian(), 3, 2, 1, P(0, 1, 0), P(-1, 0, 0), P(0, 0, 1), 0.5,
            1, 0, 1, 0);
  auto pieces = axis.SolidTriangles();
  // Quality 1 splits the 20 faces once, giving 80 triangles. The caller owns them, and the checks
  // in the loop are non-fatal, so each delete is reached.
  ASSERT_EQ(pieces.size(), 80u);
  for (Primitive* p : pieces) {
    EXPECT_NE(dynamic_cast<TriangleElement*>(p), nullptr);
    for (Cartesian const& v : p->GetVertices()) {
      double x = v.x - 1.0, y = v.y, z = v.z;
      EXPECT_NEAR(y * y / 9 + x * x / 4 + z * z, 1.0, 1e-6);
    }
    EXPECT_EQ(p->GetAlpha(), 0.5);
    delete p;
  }
  Blob shaped(P(0, 0, 0), kColour, Cartesian(), Shape({1, 0.5, 0, 0, 2, 0, 0, 0, 1}), 1.0, 0, 0,
              1, 0);
  auto solid = shaped.SolidTriangles();
  ASSERT_EQ(solid.size(), 20u);
  // The first icosahedron vertex (-X, 0, Z) carried by the transpose of the matrix.
  double const X = 0.525731112119133606, Z = 0.850650808352039932;
  // The y value shows the transpose: 0.5 * -X + 2 * 0 = -0.5 X, whereas the matrix itself would
  // leave y at 0.
  EXPECT_TRUE(Near(solid[0]->GetVertices()[0], P(-X, -0.5 * X, Z), 1e-6));
  for (Primitive* p : solid) delete p;
}

}  // namespace
