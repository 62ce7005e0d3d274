// The conversion of simple display primitives into render primitives by exact type.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "export/ribbridge/ribfactory.h"
#include "primitives/billboard.h"
#include "primitives/collections.h"
#include "primitives/ribbons.h"
#include "primitives/text.h"
#include "surface/surface.h"
#include "tests/export/ribbridge_support.h"

namespace {

using ribtest::P;

// One row of the conversion table: a label for failure messages, a maker that builds a fresh
// default object, and the exact class Factory must return for it. The class is held as a
// std::type_index because a std::type_info cannot be copied into a vector.
struct FactoryRow {
  char const* display;
  std::function<Primitive*()> make;
  std::type_index render;
};

// Each call of the returned function allocates a new object that the caller owns; the tests hand
// it at once to a unique_ptr<Primitive>.
template <typename Display>
std::function<Primitive*()> Make() {
  return [] { return new Display(); };
}

// A macro rather than a function because the type name is needed both as text and as a type.
#define ROW(Display, Render) \
  { #Display, Make<Display>(), std::type_index(typeid(Render)) }

// An element and its stand-alone twin map to the same render class, so each render class is listed
// twice. RenderConeElement is the exception: Cone belongs to the types that give null below.
std::vector<FactoryRow> Rows() {
  return {
      ROW(TriangleElement, RenderTriangleElement),
      ROW(Triangle, RenderTriangleElement),
      ROW(TriangleFanElement, RenderTriangleFanElement),
      ROW(TriangleFan, RenderTriangleFanElement),
      ROW(QuadStripElement, RenderQuadStripElement),
      ROW(QuadStrip, RenderQuadStripElement),
      ROW(TriangleStripElement, RenderTriangleStripElement),
      ROW(TriangleStrip, RenderTriangleStripElement),
      ROW(SphereElement, RenderSphereElement),
      ROW(Sphere, RenderSphereElement),
      ROW(QuadElement, RenderQuadElement),
      ROW(Quad, RenderQuadElement),
      ROW(CylinderElement, RenderCylinderElement),
      ROW(Cylinder, RenderCylinderElement),
      ROW(PolygonElement, RenderPolygonElement),
      ROW(QelPolygon, RenderPolygonElement),
      ROW(DashLineElement, RenderDashLineElement),
      ROW(DashLine, RenderDashLineElement),
      ROW(DashCylinderElement, RenderDashCylinderElement),
      ROW(DashCylinder, RenderDashCylinderElement),
      ROW(SpheroidElement, RenderSpheroidElement),
      ROW(Spheroid, RenderSpheroidElement),
      ROW(LineElement, RenderLineElement),
      ROW(Line, RenderLineElement),
      ROW(DashArrowElement, RenderDashArrowElement),
      ROW(DashArrow, RenderDashArrowElement),
      ROW(ArrowElement, RenderArrowElement),
      ROW(Arrow, RenderArrowElement),
      ROW(PointElement, RenderPointElement),
      ROW(Point, RenderPointElement),
      ROW(ConeElement, RenderConeElement),
      ROW(Circle, RenderCircleElement),
      ROW(CircleElement, RenderCircleElement),
      ROW(PartialCircle, RenderPartialCircleElement),
      ROW(PartialCircleElement, RenderPartialCircleElement),
      ROW(QelArc, RenderArcElement),
      ROW(ArcElement, RenderArcElement),
      ROW(Torus, RenderTorusElement),
      ROW(TorusElement, RenderTorusElement),
      ROW(Helix, RenderHelixElement),
      ROW(HelixElement, RenderHelixElement),
  };
}

#undef ROW

TEST(RibFactory, EachKnownTypeGivesItsRenderClassCopiedFromThePrimitive) {
  double const colour[3] = {0.25, 0.5, 0.75};
  // These values and the colours are exact in binary, so plain equality works whether they are
  // stored as float or double.
  std::vector<Cartesian> const vertices = {P(1, 2, 3), P(-4, 5, 0.5)};
  for (FactoryRow const& row : Rows()) {
    SCOPED_TRACE(row.display);
    std::unique_ptr<Primitive> source(row.make());
    source->SetVertices(vertices);
    source->SetColour(colour);
    source->SetColourOverride(1);
    std::unique_ptr<RenderPrimitive> render(Factory(source.get()));
    // Must be an ASSERT: the next line dereferences the pointer. A failure here also ends the
    // loop, so later rows are not tried.
    ASSERT_NE(render, nullptr);
    // typeid of the dereferenced pointer gives the dynamic type, so a class derived from the
    // expected one would fail too.
    EXPECT_EQ(std::type_index(typeid(*render)), row.render);
    std::vector<Cartesian> const got = render->GetVerticesR();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].x, -4);
    EXPECT_EQ(got[1].z, 0.5);
    EXPECT_EQ(render->GetColourR()[2], 0.75);
    EXPECT_EQ(render->GetColourOverrideR(), 1);
    // A copy: the source may go and change without touching it.
    source->SetVertices({});
    EXPECT_EQ(render->GetVerticesR().size(), 2u);
  }
}

// The attributes are read back through the display element class, which works because the render
// class derives from it.
TEST(RibFactory, StandAloneTwinsKeepTheirClassAttributes) {
  DashArrow arrow;
  arrow.SetArrowHead(3);
  arrow.setArrowLength(1.75);
  arrow.SetDashLength(0.4);
  std::unique_ptr<RenderPrimitive> r(Factory(&arrow));
  auto const* a = dynamic_cast<DashArrowElement const*>(r.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetArrowHead(), 3);
  EXPECT_EQ(a->getArrowLength(), 1.75);
  // 0.4 has no exact binary form, so this equality also needs the value to stay a double all the
  // way through.
  EXPECT_EQ(a->GetDashLength(), 0.4);

  Helix helix;
  helix.setPitch(2.5);
  helix.setMajorRadius(1.25);
  std::unique_ptr<RenderPrimitive> h(Factory(&helix));
  auto const* e = dynamic_cast<HelixElement const*>(h.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->getPitch(), 2.5);
  EXPECT_EQ(e->getMajorRadius(), 1.25);
}

// A class derived from a known one is not taken for it.
class TaggedSphere : public SphereElement {};

// Factory matches the exact type, so neither a subclass of a known type nor its own output is
// converted.
TEST(RibFactory, OtherTypesAndNullGiveNull) {
  EXPECT_EQ(Factory(nullptr), nullptr);
  std::vector<std::pair<char const*, std::function<Primitive*()>>> const others = {
      {"Cone", Make<Cone>()},
      {"PolyCylinder", Make<PolyCylinder>()},
      {"LineStrip", Make<LineStrip>()},
      {"Text", Make<Text>()},
      {"BillBoardText", Make<BillBoardText>()},
      {"BillBoard", Make<BillBoard>()},
      {"PolyCollection", Make<PolyCollection>()},
      {"LineCollection", Make<LineCollection>()},
      {"PointCollection", Make<PointCollection>()},
      {"Ribbon", Make<Ribbon>()},
      {"Worm", Make<Worm>()},
      {"ArrowHeadRibbon", Make<ArrowHeadRibbon>()},
      {"surface", Make<surface>()},
      {"derived sphere", Make<TaggedSphere>()},
      // A render element is itself derived from its display class.
      {"render sphere", [] { return new RenderSphereElement(SphereElement()); }},
  };
  for (auto const& other : others) {
    SCOPED_TRACE(other.first);
    std::unique_ptr<Primitive> p(other.second());
    // Vertices are set so that a null result comes from the type and not from an empty vertex
    // list.
    p->SetVertices({P(0, 0, 0), P(1, 1, 1)});
    // Factory leaves ownership with the caller, so p still deletes the primitive.
    EXPECT_EQ(Factory(p.get()), nullptr);
  }
}

}  // namespace
