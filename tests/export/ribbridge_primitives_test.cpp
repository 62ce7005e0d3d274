// The render primitives: copies of display elements, the two collections and the surface's
// triangles as one collection.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/ribbridge/renderprimitive.h"
#include "surface/CXXSurface.h"
#include "surface/surface.h"
#include "tests/export/ribbridge_scenes.h"
#include "tests/export/ribbridge_support.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using ribtest::P;
using ribtest::Read;
using ribtest::SolidSurface;
using ribtest::Text;

// Compares all four components with exact equality and no tolerance, because the tests expect
// copied values and not recomputed ones. The size test comes first so that b[i] stays in range;
// two empty lists count as equal, which the copies of lists left empty rely on.
bool Same(std::vector<Cartesian> const& a, std::vector<Cartesian> const& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z || a[i].a != b[i].a) return false;
  return true;
}

// Gives a display primitive values unlike any default.
void Fill(Primitive& p) {
  // The copy test repeats some of these values as literals: 0.1 for the first colour component,
  // 0.45 for the alpha and 1 for both the override and the transparent flag. A change here needs
  // the same change there.
  double const colour[3] = {0.1, 0.2, 0.3};
  p.SetColour(colour);
  p.SetColours({Cartesian(0.4, 0.5, 0.6, 1.0), Cartesian(0.7, 0.8, 0.9, 1.0)});
  // Four vertices matter: the copy test later gives the copy two others and then expects the
  // source still to hold 4.
  p.SetVertices({P(1, 2, 3), P(4, 5, 6), P(7, 8, 10), P(-1, 0, 2)});
  p.SetNormals({P(0, 0, 1), P(0, 1, 0)});
  p.SetSize(0.35);
  p.SetAlpha(0.45);
  p.SetOrigin(Cartesian(9, 8, 7, 1));
  p.SetColourOverride(1);
  p.set_transparent(1);
}

// The 0.5 has no equal across the diagonal, so a copy that transposed the matrix would fail
// SameMatrix. The lone 2 on the diagonal does the same for one that dropped or reset the scale.
matrix Skew() {
  double m[16] = {1, 0.5, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  return matrix(4, 4, m);
}

// Reads indices 0 to 3 both ways without asking for the dimensions, so both arguments must be at
// least 4 by 4. The comparison is exact, as in Same.
bool SameMatrix(matrix const& a, matrix const& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (a(i, j) != b(i, j)) return false;
  return true;
}

// One row of the table that CopiesOfEveryDisplayElement runs through. The functions hide the
// concrete classes, so one loop body can serve all the rows.
struct ElementCase {
  char const* name;
  std::function<std::unique_ptr<Primitive>()> source;  // a display primitive, filled
  // Returns a raw pointer from new; the caller owns it and has to delete it.
  std::function<Primitive*(Primitive const&)> copy;     // the render class from it
  // The class's further attributes kept (null: none to check).
  std::function<void(Primitive const& source, Primitive const& copy)> further;
};

// Builds a factory and not an object: a call of the result makes a fresh Display. Fill runs before
// set, so that a value the class sets for itself wins over the common one. The lambda holds set by
// value because it outlives this function's parameter.
template <typename Display>
std::function<std::unique_ptr<Primitive>()> Source(std::function<void(Display&)> set = {}) {
  return [set] {
    auto p = std::make_unique<Display>();
    Fill(*p);
    // Calling an empty std::function throws, and the rows without attributes of their own pass
    // none.
    if (set) set(*p);
    return std::unique_ptr<Primitive>(std::move(p));
  };
}

// The source goes to the constructor as a plain Primitive reference, so its concrete class is not
// known at compile time. A render class has to find the further attributes from the object itself.
template <typename Render>
std::function<Primitive*(Primitive const&)> Copy() {
  return [](Primitive const& s) -> Primitive* { return new Render(s); };
}

// Adapts a check written for one display class to the untyped signature in ElementCase. Display
// may be a base of what was built: the spheroid row fills a Spheroid but checks it as a
// SpheroidElement. Both casts must succeed, so a render class that does not derive from Display
// fails here.
template <typename Display>
std::function<void(Primitive const&, Primitive const&)> Further(
    std::function<void(Display const&, Display const&)> check) {
  return [check](Primitive const& s, Primitive const& c) {
    auto const* ds = dynamic_cast<Display const*>(&s);
    auto const* dc = dynamic_cast<Display const*>(&c);
    // A failed ASSERT returns from this lambda alone, which keeps the null pointer from being
    // dereferenced below; the test that called it carries on with its next step.
    ASSERT_NE(ds, nullptr);
    ASSERT_NE(dc, nullptr);
    check(*ds, *dc);
  };
}

// Builds the table afresh. The first eleven rows have nothing beyond the common set to check and
// pass a null function; the other ten pair a setter with a check of the same literals. A new row
// also needs the count in the test raised.
std::vector<ElementCase> Cases() {
  std::vector<ElementCase> cases = {
      {"sphere", Source<SphereElement>(), Copy<RenderSphereElement>(), nullptr},
      {"triangle", Source<TriangleElement>(), Copy<RenderTriangleElement>(), nullptr},
      {"quad", Source<QuadElement>(), Copy<RenderQuadElement>(), nullptr},
      {"cylinder", Source<CylinderElement>(), Copy<RenderCylinderElement>(), nullptr},
      {"polygon", Source<PolygonElement>(), Copy<RenderPolygonElement>(), nullptr},
      {"triangle fan", Source<TriangleFanElement>(), Copy<RenderTriangleFanElement>(), nullptr},
      {"triangle strip", Source<TriangleStripElement>(), Copy<RenderTriangleStripElement>(), nullptr},
      {"quad strip", Source<QuadStripElement>(), Copy<RenderQuadStripElement>(), nullptr},
      {"line", Source<LineElement>(), Copy<RenderLineElement>(), nullptr},
      {"point", Source<PointElement>(), Copy<RenderPointElement>(), nullptr},
      {"cone", Source<ConeElement>(), Copy<RenderConeElement>(), nullptr},
      {"spheroid",
       Source<Spheroid>([](Spheroid& s) {
         s.SetA(1.5);
         s.SetB(0.5);
         s.SetC(0.25);
         // The three axes are unit vectors in different directions, so a copy that mixed up two of
         // them would fail the comparison below.
         s.SetXAxis(P(0, 1, 0));
         s.SetYAxis(P(0, 0, 1));
         s.SetZAxis(P(1, 0, 0));
         s.SetMatrix(Skew());
         s.HideSolid();
         s.ShowAxes();
       }),
       Copy<RenderSpheroidElement>(),
       Further<SpheroidElement>([](SpheroidElement const& s, SpheroidElement const& c) {
         EXPECT_EQ(c.GetA(), 1.5);
         EXPECT_EQ(c.GetB(), 0.5);
         EXPECT_EQ(c.GetC(), 0.25);
         // Packs the axes into two lists of three so that one call of Same covers them, in the
         // order X, Y, Z.
         EXPECT_TRUE(Same({c.GetXAxis(), c.GetYAxis(), c.GetZAxis()},
                          {s.GetXAxis(), s.GetYAxis(), s.GetZAxis()}));
         EXPECT_TRUE(SameMatrix(c.GetMatrix(), Skew()));
         EXPECT_EQ(c.GetDrawSolid(), 0);
         EXPECT_NE(c.GetDrawAxes(), 0);
       })},
      {"arc",
       Source<QelArc>([](QelArc& a) {
         a.setMatrix(Skew());
         // Sweep and start angle differ, here and in the other curved shapes, so that a copy that
         // exchanged them is caught.
         a.setSweepAngle(120);
         a.setStartAngle(15);
         a.setWidth(3);
         a.SetArrowHead(3);
         a.setIsDashed(1);
         a.setArrowWidth(0.7);
         a.setArrowLength(1.9);
         a.SetDashLength(0.6);
       }),
       Copy<RenderArcElement>(),
       Further<ArcElement>([](ArcElement const&, ArcElement const& c) {
         EXPECT_TRUE(SameMatrix(c.getMatrix(), Skew()));
         EXPECT_EQ(c.getSweepAngle(), 120);
         EXPECT_EQ(c.getStartAngle(), 15);
         EXPECT_EQ(c.getWidth(), 3);
         EXPECT_EQ(c.GetArrowHead(), 3);
         EXPECT_TRUE(c.getIsDashed());
         EXPECT_EQ(c.getArrowWidth(), 0.7);
         EXPECT_EQ(c.getArrowLength(), 1.9);
         EXPECT_EQ(c.GetDashLength(), 0.6);
       })},
      {"torus",
       Source<Torus>([](Torus& t) {
         t.setMatrix(Skew());
         t.setSweepAngle(200);
         t.setStartAngle(5);
         t.setMinorRadius(0.3);
         t.setMajorRadius(2.5);
         t.setIsDashed(1);
         t.SetDashLength(0.45);
       }),
       Copy<RenderTorusElement>(),
       Further<TorusElement>([](TorusElement const&, TorusElement const& c) {
         EXPECT_TRUE(SameMatrix(c.getMatrix(), Skew()));
         EXPECT_EQ(c.getSweepAngle(), 200);
         EXPECT_EQ(c.getStartAngle(), 5);
         EXPECT_EQ(c.getMinorRadius(), 0.3);
         EXPECT_EQ(c.getMajorRadius(), 2.5);
         EXPECT_TRUE(c.getIsDashed());
         EXPECT_EQ(c.GetDashLength(), 0.45);
       })},
      {"helix",
       Source<HelixElement>([](HelixElement& h) {
         h.setMatrix(Skew());
         // Two full turns: a copy that wrapped or limited the sweep to 360 would not give 720
         // back.
         h.setSweepAngle(720);
         h.setStartAngle(10);
         h.setMinorRadius(0.15);
         h.setMajorRadius(1.75);
         h.setPitch(3.5);
         h.setIsDashed(1);
         h.SetDashLength(0.9);
       }),
       Copy<RenderHelixElement>(),
       Further<HelixElement>([](HelixElement const&, HelixElement const& c) {
         EXPECT_TRUE(SameMatrix(c.getMatrix(), Skew()));
         EXPECT_EQ(c.getSweepAngle(), 720);
         EXPECT_EQ(c.getStartAngle(), 10);
         EXPECT_EQ(c.getMinorRadius(), 0.15);
         EXPECT_EQ(c.getMajorRadius(), 1.75);
         EXPECT_EQ(c.getPitch(), 3.5);
         EXPECT_TRUE(c.getIsDashed());
         EXPECT_EQ(c.GetDashLength(), 0.9);
       })},
      {"circle", Source<Circle>([](Circle& c) { c.setMatrix(Skew()); }),
       Copy<RenderCircleElement>(),
       Further<CircleElement>([](CircleElement const&, CircleElement const& c) {
         EXPECT_TRUE(SameMatrix(c.getMatrix(), Skew()));
       })},
      {"partial circle",
       Source<PartialCircleElement>([](PartialCircleElement& c) {
         c.setMatrix(Skew());
         c.setSweepAngle(90);
         c.setStartAngle(45);
       }),
       Copy<RenderPartialCircleElement>(),
       Further<PartialCircleElement>([](PartialCircleElement const&, PartialCircleElement const& c) {
         EXPECT_TRUE(SameMatrix(c.getMatrix(), Skew()));
         EXPECT_EQ(c.getSweepAngle(), 90);
         EXPECT_EQ(c.getStartAngle(), 45);
       })},
      {"dashed arrow",
       Source<DashArrow>([](DashArrow& a) {
         a.SetDashLength(0.35);
         a.SetArrowHead(2);
         a.setArrowWidth(0.25);
         a.setArrowLength(0.75);
       }),
       Copy<RenderDashArrowElement>(),
       Further<DashArrowElement>([](DashArrowElement const&, DashArrowElement const& c) {
         EXPECT_EQ(c.GetDashLength(), 0.35);
         EXPECT_EQ(c.GetArrowHead(), 2);
         EXPECT_EQ(c.getArrowWidth(), 0.25);
         EXPECT_EQ(c.getArrowLength(), 0.75);
       })},
      {"arrow",
       Source<ArrowElement>([](ArrowElement& a) {
         a.SetArrowHead(1);
         a.setArrowWidth(0.125);
         a.setArrowLength(0.625);
       }),
       Copy<RenderArrowElement>(),
       Further<ArrowElement>([](ArrowElement const&, ArrowElement const& c) {
         EXPECT_EQ(c.GetArrowHead(), 1);
         EXPECT_EQ(c.getArrowWidth(), 0.125);
         EXPECT_EQ(c.getArrowLength(), 0.625);
       })},
      {"dashed line", Source<DashLineElement>([](DashLineElement& l) { l.SetDashLength(0.55); }),
       Copy<RenderDashLineElement>(),
       Further<DashLineElement>([](DashLineElement const&, DashLineElement const& c) {
         EXPECT_EQ(c.GetDashLength(), 0.55);
       })},
      {"dashed cylinder",
       Source<DashCylinder>([](DashCylinder& c) { c.SetDashLength(0.65); }),
       Copy<RenderDashCylinderElement>(),
       Further<DashCylinderElement>([](DashCylinderElement const&, DashCylinderElement const& c) {
         EXPECT_EQ(c.GetDashLength(), 0.65);
       })},
  };
  return cases;
}

TEST(RenderElements, CopiesOfEveryDisplayElement) {
  std::vector<ElementCase> const cases = Cases();
  // Catches a row lost from the table, which would otherwise just go untested. It is an ASSERT
  // since the rest means little with the wrong table.
  ASSERT_EQ(cases.size(), 21u);
  for (ElementCase const& c : cases) {
    // The same lines run for 21 classes, so a failure message needs the row's name to tell which
    // one broke.
    SCOPED_TRACE(c.name);
    std::unique_ptr<Primitive> source = c.source();
    // Takes ownership at once, so that an ASSERT that returns early from the test still frees the
    // copy.
    std::unique_ptr<Primitive> copy(c.copy(*source));
    // render and copy are two views of one object. That is why values set through render further
    // down can be read back through copy.
    auto* render = dynamic_cast<RenderPrimitive*>(copy.get());
    ASSERT_NE(render, nullptr);

    // The common set, as the source has it.
    EXPECT_TRUE(Same(copy->GetVertices(), source->GetVertices()));
    EXPECT_TRUE(Same(copy->GetNormals(), source->GetNormals()));
    EXPECT_TRUE(Same(copy->GetColours(), source->GetColours()));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(copy->GetColour()[k], source->GetColour()[k]);
    EXPECT_EQ(copy->GetSize(), source->GetSize());
    EXPECT_EQ(copy->GetAlpha(), 0.45);
    EXPECT_TRUE(Same({copy->get_origin()}, {source->get_origin()}));
    EXPECT_EQ(copy->GetColourOverride(), 1);
    EXPECT_EQ(copy->get_transparent(), 1);
    if (c.further) c.further(*source, *copy);

    // The R accessors are the Primitive data.
    EXPECT_TRUE(Same(render->GetVerticesR(), copy->GetVertices()));
    EXPECT_EQ(render->GetColourR(), copy->GetColour());
    EXPECT_EQ(render->GetColourOverrideR(), 1);
    std::vector<Cartesian> const moved = {P(0, 0, 1), P(1, 1, 1)};
    // Two vertices replace the four that came from the source. Reading them back through copy
    // shows that the R setters write the Primitive's own data and not a second store.
    render->SetVerticesR(moved);
    render->SetNormalsR({P(1, 0, 0)});
    render->SetColourOverrideR(0);
    EXPECT_TRUE(Same(copy->GetVertices(), moved));
    EXPECT_TRUE(Same(render->GetNormalsR(), {P(1, 0, 0)}));
    EXPECT_EQ(copy->GetColourOverride(), 0);

    // A new colour reaches the copy alone.
    double const blue[3] = {0.0, 0.0, 1.0};
    render->SetColourR(blue);
    EXPECT_EQ(render->GetColourR()[2], 1.0);
    // The first component has gone from 0.1 to 0 in the copy while the source still has 0.1, so
    // the two do not share colour storage. The vertex count and the override flag below show the
    // same for the other changes.
    EXPECT_EQ(copy->GetColour()[0], 0.0);
    EXPECT_EQ(source->GetColour()[0], 0.1);
    EXPECT_EQ(source->GetVertices().size(), 4u);
    EXPECT_EQ(source->GetColourOverride(), 1);

    // What the copy writes is whole RIB in its new colour (the straight and flat shapes, whose
    // writers are still to come, write nothing yet).
    std::string const text = Text([&](std::ostream& os) {
      render->WriteRIB(os, Volume(), matrix(4, kdelta), Cartesian(), 1.0, false, false);
    });
    // Empty output passes. Otherwise at least one Color statement has to be there before element 0
    // is read, and the first one must carry the blue set above.
    if (!text.empty()) {
      ribtest::RibFile const rib = Read(text);
      ASSERT_FALSE(rib.Named("Color").empty());
      EXPECT_EQ(rib.Named("Color")[0].Numbers(), (std::vector<double>{0, 0, 1}));
    }
    // Deleting through the render view destroys the whole object.
    copy.release();
    delete render;
  }
}

// Uses a line without vertices as the source for two other kinds. The sphere shows that empty
// lists are not filled with anything, and the arc that a missing attribute is not an error.
TEST(RenderElements, EmptySourceListsStayEmptyAndOtherKindsKeepDefaults) {
  LineElement bare;
  bare.SetVertices({});
  RenderSphereElement sphere(bare);
  EXPECT_TRUE(sphere.GetVertices().empty());
  EXPECT_TRUE(sphere.GetNormals().empty());
  EXPECT_TRUE(sphere.GetColours().empty());

  // A source of another kind leaves the further attributes at the display defaults.
  ArcElement const defaults;
  RenderArcElement arc(bare);
  EXPECT_EQ(arc.getSweepAngle(), defaults.getSweepAngle());
  EXPECT_EQ(arc.GetDashLength(), defaults.GetDashLength());
}

// Pairs a constructor with the exact text that RIRender should print; an empty message means that
// it prints nothing. The lambdas hold source by reference, so it has to be declared before the
// table and outlive the loop.
TEST(RenderElements, DirectRenderingMessages) {
  Circle source;
  struct Case {
    std::function<RenderPrimitive*()> make;
    std::string message;
  } const cases[] = {
      {[&] { return new RenderArcElement(source); }, "RenderArcElement::RIRender not implemented\n"},
      {[&] { return new RenderTorusElement(source); },
       "RenderTorusElement::RIRender not implemented\n"},
      {[&] { return new RenderCircleElement(source); },
       "RenderCircleElement::RIRender not implemented\n"},
      {[&] { return new RenderPartialCircleElement(source); },
       "RenderPartialCircleElement::RIRender not implemented\n"},
      {[&] { return new RenderHelixElement(source); }, ""},
      {[&] { return new RenderSphereElement(source); }, ""},
      {[&] { return new RenderArrowElement(source); }, ""},
      {[&] { return new RenderDotCollection({}, 1.0, 0.5, 1.0, false); }, ""},
      {[&] { return new RenderTriangleCollection({}, 1.0); },
       "RenderTriangleCollection::RIRender\n"},
  };
  for (Case const& c : cases) {
    std::unique_ptr<RenderPrimitive> p(c.make());
    // The object is made before the capture starts, so output from its constructor is not
    // compared.
    qeltest::Captured out =
        qeltest::Capture([&] { p->RIRender(Volume(), matrix(4, kdelta), Cartesian(), 1.0); });
    EXPECT_EQ(out.out, c.message);
  }
}

// Triangles with three vertices, normals and per-vertex colours.
std::unique_ptr<Primitive> Triangle3(double z, int normals = 3) {
  double const c[3] = {1, 0, 0};
  auto t = std::make_unique<TriangleElement>(
      std::vector<Cartesian>{P(0, 0, z), P(1, 0, z), P(0, 1, z)}, c, P(0, 0, 0), 1.0, 0);
  // A count below three gives a list shorter than the vertices, which the skipping test uses to
  // build an incomplete triangle.
  std::vector<Cartesian> n(static_cast<std::size_t>(normals), P(0, 0, 1));
  t->SetNormals(n);
  t->SetColours({P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)});
  return t;
}

// What Triangle3(1.0) becomes. The z of vertices and normals changes sign, so (1, 0, 1) is written
// as 1 0 -1 and the normal (0, 0, 1) as 0 0 -1, while x, y, the colours and the vertex order stay.
// The tabs and the blanks before the brackets count, since the tests compare whole strings.
std::string const kOneTriangle =
    "\t\t\tPolygon \"P\" [\n"
    "0 0 -1 1 0 -1 0 1 -1 \t]\n"
    "\"Cs\" [1 0 0 0 1 0 0 0 1 \t]\n"
    "\"N\" [0 0 -1 0 0 -1 0 0 -1 \t]\n";

TEST(RenderCollections, OneTriangleExactly) {
  std::unique_ptr<Primitive> t = Triangle3(1.0);
  // The unique_ptr keeps ownership of the triangle, so the collection must not delete what it is
  // given. Its alpha of 0.5 comes out as the three equal Opacity values.
  RenderTriangleCollection one({t.get()}, 0.5);
  std::string const text = Text([&](std::ostream& os) {
    one.WriteRIB(os, Volume(), matrix(4, kdelta), Cartesian(), 1.0, false, false);
  });
  EXPECT_EQ(text, "\t\tAttributeBegin\n\t\t\tOpacity 0.5 0.5 0.5\n" + kOneTriangle +
                      "\t\tAttributeEnd\n");
  ribtest::RibFile const rib = Read(text);
  EXPECT_EQ(rib.Count("Polygon"), 1u);
  // No Color statement is expected: the colours travel per vertex in the "Cs" array.
  EXPECT_EQ(rib.Count("Color"), 0u);

  EXPECT_FALSE(one.isDots());
  EXPECT_FALSE(one.isLine());
  float const red[4] = {1, 0, 0, 1};
  one.set_draw_colour(red);  // does nothing, needs no context
}

// The three faulty triangles lack a normal, two colours and a vertex in turn. Their heights differ
// from the good one's, so a piece written by mistake would change the text.
TEST(RenderCollections, TrianglesShortOfCornersAreSkipped) {
  std::unique_ptr<Primitive> good = Triangle3(1.0);
  std::unique_ptr<Primitive> short_normals = Triangle3(2.0, 2);
  std::unique_ptr<Primitive> short_colours = Triangle3(3.0);
  short_colours->SetColours({P(1, 1, 1)});
  std::unique_ptr<Primitive> short_vertices = Triangle3(4.0);
  short_vertices->SetVertices({P(0, 0, 0), P(1, 1, 1)});
  // The good triangle stands second, which shows that a skipped piece ends neither the loop before
  // it nor the block after it.
  RenderTriangleCollection c(
      {short_normals.get(), good.get(), short_colours.get(), short_vertices.get()}, 1.0);
  std::string const text = Text([&](std::ostream& os) {
    c.WriteRIB(os, Volume(), matrix(4, kdelta), Cartesian(), 1.0, false, false);
  });
  EXPECT_EQ(text, "\t\tAttributeBegin\n\t\t\tOpacity 1 1 1\n" + kOneTriangle + "\t\tAttributeEnd\n");
  Read(text);
}

TEST(RenderCollections, DotCollectionWritesTheDotsBlock) {
  double const red[3] = {1, 0, 0};
  PointElement a(P(0, 0, 0), red, P(0, 0, 0), 1, 1), b(P(1, 0, 0), red, P(0, 0, 0), 1, 1),
      c(P(0, 1, 0), red, P(0, 0, 0), 1, 1);
  RenderDotCollection dots({&a, &b, &c}, 0.7, 5.0, 4.0, false);
  EXPECT_TRUE(dots.isDots());
  EXPECT_TRUE(dots.isLine());
  std::string const text = Text([&](std::ostream& os) {
    // Volume, matrix, origin and the remaining arguments are unusual here and plain in the second
    // call below, yet the text must be identical: the dots block depends on none of them.
    dots.WriteRIB(os, glyphtest::Box(10, 20), Skew(), P(5, 5, 5), 3.0, true, true);
  });
  // The width follows the dot size at 0.03 a unit: 4.0 gives 0.12 here, and 1.0 gives 0.03 further
  // down. A z of 0 is written as -0 because its sign is turned, and the Color is the dots' own
  // red.
  EXPECT_EQ(text,
            "\t\tAttributeBegin\n"
            "\t\t\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" 0.0\n"
            "\t\t\tColor 1 0 0\n"
            "\t\t\tOpacity 0.7 0.7 0.7\n"
            "\t\t\tPoints \"constantwidth\" 0.12\"P\" [\n"
            " 0 0 -0 1 0 -0 0 1 -0\n"
            "\t\t\t]\n"
            "\t\tAttributeEnd\n");
  Read(text);
  // The collection's own colour and vertices play no part.
  double const green[3] = {0, 1, 0};
  dots.SetColourR(green);
  dots.SetVerticesR({P(9, 9, 9)});
  EXPECT_EQ(Text([&](std::ostream& os) {
              dots.WriteRIB(os, Volume(), matrix(4, kdelta), Cartesian(), 1.0, false, false);
            }),
            text);
  // Setters replace the members.
  dots.SetMultiColoured(true);
  dots.SetDotSize(1.0);
  std::string const multi = Text([&](std::ostream& os) {
    dots.WriteRIB(os, Volume(), matrix(4, kdelta), Cartesian(), 1.0, false, false);
  });
  // With several colours allowed, the single Color statement gives way to a "Cs" array with one
  // triple for a dot, hence 1 0 0 three times.
  EXPECT_EQ(multi.find("Color"), std::string::npos);
  EXPECT_NE(multi.find("\"constantwidth\" 0.03\"P\""), std::string::npos);
  EXPECT_NE(multi.find("\"Cs\" [\n 1 0 0 1 0 0 1 0 0\n"), std::string::npos) << multi;
  Read(multi);
}

// Runs the surface export for 0 to 3. Up to 2 there must be no collection at all, and at 3 there
// must be one with three polygons.
TEST(RenderCollections, SurfaceTrianglesAsOneCollection) {
  for (int n = 0; n <= 3; ++n) {
    SolidSurface s(n);
    s.SetAlpha(0.6);
    glyphtest::ExportArgs args;
    std::unique_ptr<RenderTriangleCollection> c(
        RenderSurfaceTriangles(&s, args.clip, args.object, args.origin));
    if (n <= 2) {
      EXPECT_EQ(c, nullptr) << n;  // the pieces are deleted there (clean under LSan)
      continue;
    }
    ASSERT_NE(c, nullptr);
    // The surface's alpha has to reach the collection, and from there the Opacity line checked
    // below.
    EXPECT_EQ(c->GetAlpha(), 0.6);
    std::string const text = Text([&](std::ostream& os) {
      c->WriteRIB(os, Volume(), matrix(4, kdelta), Cartesian(), 1.0, false, false);
    });
    ribtest::RibFile const rib = Read(text);
    EXPECT_EQ(rib.Count("Polygon"), 3u);
    EXPECT_NE(text.find("\t\t\tOpacity 0.6 0.6 0.6\n"), std::string::npos);
    EXPECT_NE(text.find("\"Cs\" [0 0.5 1 0.25 0.5 1 0.5 0.5 1 \t]\n"), std::string::npos) << text;
    // The caller owns the pieces as well as the collection.
    ASSERT_EQ(c->GetPrimitives().size(), 3u);
    // The collection is still alive here and is destroyed at the end of the iteration, so its
    // destructor must not touch the pieces.
    for (Primitive* p : c->GetPrimitives()) delete p;
  }
}

}  // namespace
