/*
 * Picks the render class for a display primitive by comparing its run-time type with a constant
 * table and calling the maker stored beside the match. A display type and its element twin share
 * one maker, so both end up in the same render class. The lookup keeps no state between calls, and
 * each successful call makes a fresh heap object. A new display type needs a row of its own here,
 * since nothing falls back to a base class.
 */
#include "export/ribbridge/ribfactory.h"

#include <typeinfo>

namespace {

// Instantiating this per render class gives every constructor the same function signature, which
// is what lets one table column hold them all.
template <typename Render>
RenderPrimitive* Make(Primitive const& p) {
  return new Render(p);
}

// The type is held by reference because std::type_info cannot be copied; the objects that typeid
// yields live until the program ends.
struct Row {
  std::type_info const& display;
  RenderPrimitive* (*make)(Primitive const&);
};

// Exact types only: a class derived from one of these is not taken for it.
Row const kRows[] = {
    {typeid(TriangleElement), Make<RenderTriangleElement>},
    {typeid(Triangle), Make<RenderTriangleElement>},
    {typeid(TriangleFanElement), Make<RenderTriangleFanElement>},
    {typeid(TriangleFan), Make<RenderTriangleFanElement>},
    {typeid(QuadStripElement), Make<RenderQuadStripElement>},
    {typeid(QuadStrip), Make<RenderQuadStripElement>},
    {typeid(TriangleStripElement), Make<RenderTriangleStripElement>},
    {typeid(TriangleStrip), Make<RenderTriangleStripElement>},
    {typeid(SphereElement), Make<RenderSphereElement>},
    {typeid(Sphere), Make<RenderSphereElement>},
    {typeid(QuadElement), Make<RenderQuadElement>},
    {typeid(Quad), Make<RenderQuadElement>},
    {typeid(CylinderElement), Make<RenderCylinderElement>},
    {typeid(Cylinder), Make<RenderCylinderElement>},
    {typeid(PolygonElement), Make<RenderPolygonElement>},
    {typeid(QelPolygon), Make<RenderPolygonElement>},
    {typeid(DashLineElement), Make<RenderDashLineElement>},
    {typeid(DashLine), Make<RenderDashLineElement>},
    {typeid(DashCylinderElement), Make<RenderDashCylinderElement>},
    {typeid(DashCylinder), Make<RenderDashCylinderElement>},
    {typeid(SpheroidElement), Make<RenderSpheroidElement>},
    {typeid(Spheroid), Make<RenderSpheroidElement>},
    {typeid(LineElement), Make<RenderLineElement>},
    {typeid(Line), Make<RenderLineElement>},
    {typeid(DashArrowElement), Make<RenderDashArrowElement>},
    {typeid(DashArrow), Make<RenderDashArrowElement>},
    {typeid(ArrowElement), Make<RenderArrowElement>},
    {typeid(Arrow), Make<RenderArrowElement>},
    {typeid(PointElement), Make<RenderPointElement>},
    {typeid(Point), Make<RenderPointElement>},
    {typeid(ConeElement), Make<RenderConeElement>},
    {typeid(Circle), Make<RenderCircleElement>},
    {typeid(CircleElement), Make<RenderCircleElement>},
    {typeid(PartialCircle), Make<RenderPartialCircleElement>},
    {typeid(PartialCircleElement), Make<RenderPartialCircleElement>},
    {typeid(QelArc), Make<RenderArcElement>},
    {typeid(ArcElement), Make<RenderArcElement>},
    {typeid(Torus), Make<RenderTorusElement>},
    {typeid(TorusElement), Make<RenderTorusElement>},
    {typeid(Helix), Make<RenderHelixElement>},
    {typeid(HelixElement), Make<RenderHelixElement>},
};

}  // namespace

RenderPrimitive* Factory(Primitive const* primitive) {
  if (!primitive) return nullptr;
  // The null test has to come first, since typeid on a dereferenced null polymorphic pointer
  // throws std::bad_typeid.
  std::type_info const& type = typeid(*primitive);
  for (Row const& row : kRows) {
    if (row.display == type) return row.make(*primitive);
  }
  return nullptr;
}
