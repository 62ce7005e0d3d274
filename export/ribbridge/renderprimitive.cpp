/*
 * Builds the export copies of display primitives and writes collections of them as RIB text. An
 * element's constructor takes the shared attributes through CopyCommon; a class with more state
 * then hands a lambda to CopyFurther, which runs it only if the source's dynamic type fits. The
 * finished copy is what its WriteRIB later reads through the display base's getters. The
 * collections instead keep pointers to primitives that live elsewhere and read them while writing,
 * so those primitives must still exist at that point. RenderSurfaceTriangles makes such a
 * collection from a surface.
 */
#include "export/ribbridge/renderprimitive.h"

#include <iostream>

#include "export/ribbridge/ribshapes.h"
#include "primitives/exportframe.h"
#include "surface/surface.h"

// Being virtual, it lets code that holds only a RenderPrimitive pointer delete the whole element,
// display base included.
RenderPrimitive::~RenderPrimitive() = default;

namespace {

// The attributes every render element takes from its source, in this order.
void CopyCommon(Primitive& to, Primitive const& from) {
  // Both sides are seen as plain Primitive, so a source of any display class will do and no cast
  // is needed. State that a derived class adds has to go through CopyFurther.
  to.SetColour(from.GetColour());
  to.SetColours(from.GetColours());
  to.SetVertices(from.GetVertices());
  to.SetNormals(from.GetNormals());
  to.SetSize(from.GetSize());
  to.SetAlpha(from.GetAlpha());
  to.SetOrigin(from.get_origin());
  to.SetColourOverride(from.GetColourOverride());
  to.set_transparent(from.get_transparent());
}

// The further attributes of a class come only from a source of its display class; any other
// source leaves them at the display class's defaults.
template <typename Display, typename Copy>
void CopyFurther(Primitive const& source, Copy const& copy) {
  // The pointer form of dynamic_cast yields null on a mismatch, where the reference form would
  // throw, so an unrelated source is passed over quietly. Classes derived from Display match too:
  // a render element passed as a Primitive hands on its further attributes as its display class
  // would.
  if (auto const* s = dynamic_cast<Display const*>(&source)) copy(*s);
}

// Reports on standard output and returns normally, so the caller gets no other sign that nothing
// was rendered.
void NotImplemented(char const* name) { std::cout << name << "::RIRender not implemented\n"; }

}  // namespace

// The element destructors and the stubs of direct rendering. The writers are in ribelements.cpp
// (element shapes), ribcircular.cpp (circular shapes) and ribarrows.cpp (arrows).
#define QEL_RENDER_ELEMENT_DESTRUCTOR(Name) Name::~Name() = default;
// Suits a class with nothing to copy beyond the common attributes. If such a class gains one that
// its writer needs, it wants a written-out constructor like those below, or the copy keeps the
// default.
#define QEL_RENDER_ELEMENT_PLAIN(Name)                                                        \
  Name::Name(Primitive const& source) { CopyCommon(*this, source); }                          \
  QEL_RENDER_ELEMENT_DESTRUCTOR(Name)                                                         \
  void Name::RIRender(Volume const&, matrix const&, Cartesian const&, double) {}

// The source's class is not checked here: the class named in the macro decides which shape is
// written, and the source only supplies vertices, size, colour and the like.
QEL_RENDER_ELEMENT_PLAIN(RenderSphereElement)
QEL_RENDER_ELEMENT_PLAIN(RenderTriangleElement)
QEL_RENDER_ELEMENT_PLAIN(RenderQuadElement)
QEL_RENDER_ELEMENT_PLAIN(RenderCylinderElement)
QEL_RENDER_ELEMENT_PLAIN(RenderPolygonElement)
QEL_RENDER_ELEMENT_PLAIN(RenderTriangleFanElement)
QEL_RENDER_ELEMENT_PLAIN(RenderTriangleStripElement)
QEL_RENDER_ELEMENT_PLAIN(RenderQuadStripElement)
QEL_RENDER_ELEMENT_PLAIN(RenderLineElement)
QEL_RENDER_ELEMENT_PLAIN(RenderPointElement)
QEL_RENDER_ELEMENT_PLAIN(RenderConeElement)

RenderSpheroidElement::RenderSpheroidElement(Primitive const& source) {
  // The display base is complete before this body runs, so the setters replace its defaults and
  // are not overwritten by them.
  CopyCommon(*this, source);
  CopyFurther<SpheroidElement>(source, [this](SpheroidElement const& s) {
    SetA(s.GetA());
    SetB(s.GetB());
    SetC(s.GetC());
    SetXAxis(s.GetXAxis());
    SetYAxis(s.GetYAxis());
    SetZAxis(s.GetZAxis());
    SetMatrix(s.GetMatrix());
    // Both outcomes are spelled out so that the copy follows the source whatever the display class
    // starts with. With ShowSolid alone, a hidden source would leave that default in force.
    if (s.GetDrawSolid()) {
      ShowSolid();
    } else {
      HideSolid();
    }
    if (s.GetDrawAxes()) {
      ShowAxes();
    } else {
      HideAxes();
    }
  });
}
QEL_RENDER_ELEMENT_DESTRUCTOR(RenderSpheroidElement)
void RenderSpheroidElement::RIRender(Volume const&, matrix const&, Cartesian const&, double) {}

RenderArcElement::RenderArcElement(Primitive const& source) {
  CopyCommon(*this, source);
  // RenderArcElement::WriteRIB reads back all of these, so one left out would export as the
  // display default. The radius is not among them: it is the size, which CopyCommon brings.
  CopyFurther<ArcElement>(source, [this](ArcElement const& s) {
    setMatrix(s.getMatrix());
    setSweepAngle(s.getSweepAngle());
    setStartAngle(s.getStartAngle());
    setWidth(s.getWidth());
    SetArrowHead(s.GetArrowHead());
    setIsDashed(s.getIsDashed());
    setArrowWidth(s.getArrowWidth());
    setArrowLength(s.getArrowLength());
    SetDashLength(s.GetDashLength());
  });
}
QEL_RENDER_ELEMENT_DESTRUCTOR(RenderArcElement)
void RenderArcElement::RIRender(Volume const&, matrix const&, Cartesian const&, double) {
  NotImplemented("RenderArcElement");
}

RenderTorusElement::RenderTorusElement(Primitive const& source) {
  CopyCommon(*this, source);
  // The torus writer takes its radii from these two attributes and not from the size, unlike the
  // arc.
  CopyFurther<TorusElement>(source, [this](TorusElement const& s) {
    setMatrix(s.getMatrix());
    setSweepAngle(s.getSweepAngle());
    setStartAngle(s.getStartAngle());
    setMinorRadius(s.getMinorRadius());
    setMajorRadius(s.getMajorRadius());
    setIsDashed(s.getIsDashed());
    SetDashLength(s.GetDashLength());
  });
}
QEL_RENDER_ELEMENT_DESTRUCTOR(RenderTorusElement)
void RenderTorusElement::RIRender(Volume const&, matrix const&, Cartesian const&, double) {
  NotImplemented("RenderTorusElement");
}

RenderHelixElement::RenderHelixElement(Primitive const& source) {
  CopyCommon(*this, source);
  // The sweep keeps its sign: the writer treats a negative one as a range that ends at the start
  // angle. The pitch is the rise per 360 degrees.
  CopyFurther<HelixElement>(source, [this](HelixElement const& s) {
    setMatrix(s.getMatrix());
    setSweepAngle(s.getSweepAngle());
    setStartAngle(s.getStartAngle());
    setMinorRadius(s.getMinorRadius());
    setMajorRadius(s.getMajorRadius());
    setPitch(s.getPitch());
    setIsDashed(s.getIsDashed());
    SetDashLength(s.GetDashLength());
  });
}
QEL_RENDER_ELEMENT_DESTRUCTOR(RenderHelixElement)
void RenderHelixElement::RIRender(Volume const&, matrix const&, Cartesian const&, double) {}

RenderCircleElement::RenderCircleElement(Primitive const& source) {
  CopyCommon(*this, source);
  // The disk's radius is its size and its centre the first vertex, both copied already, so only
  // the matrix is left to take.
  CopyFurther<CircleElement>(source,
                             [this](CircleElement const& s) { setMatrix(s.getMatrix()); });
}
QEL_RENDER_ELEMENT_DESTRUCTOR(RenderCircleElement)
void RenderCircleElement::RIRender(Volume const&, matrix const&, Cartesian const&, double) {
  NotImplemented("RenderCircleElement");
}

RenderPartialCircleElement::RenderPartialCircleElement(Primitive const& source) {
  CopyCommon(*this, source);
  CopyFurther<PartialCircleElement>(source, [this](PartialCircleElement const& s) {
    setMatrix(s.getMatrix());
    setSweepAngle(s.getSweepAngle());
    setStartAngle(s.getStartAngle());
  });
}
QEL_RENDER_ELEMENT_DESTRUCTOR(RenderPartialCircleElement)
void RenderPartialCircleElement::RIRender(Volume const&, matrix const&, Cartesian const&,
                                          double) {
  NotImplemented("RenderPartialCircleElement");
}

RenderDashArrowElement::RenderDashArrowElement(Primitive const& source) {
  CopyCommon(*this, source);
  // The arrow length matters to the dashes as well: the writer shortens the shaft by it at an end
  // that has a head, then counts dashes over what remains.
  CopyFurther<DashArrowElement>(source, [this](DashArrowElement const& s) {
    SetDashLength(s.GetDashLength());
    SetArrowHead(s.GetArrowHead());
    setArrowWidth(s.getArrowWidth());
    setArrowLength(s.getArrowLength());
  });
}
QEL_RENDER_ELEMENT_DESTRUCTOR(RenderDashArrowElement)
void RenderDashArrowElement::RIRender(Volume const&, matrix const&, Cartesian const&, double) {}

RenderArrowElement::RenderArrowElement(Primitive const& source) {
  CopyCommon(*this, source);
  // The arrow width sets the radius of the cone's base only; the shaft's thickness comes from the
  // size.
  CopyFurther<ArrowElement>(source, [this](ArrowElement const& s) {
    SetArrowHead(s.GetArrowHead());
    setArrowWidth(s.getArrowWidth());
    setArrowLength(s.getArrowLength());
  });
}
QEL_RENDER_ELEMENT_DESTRUCTOR(RenderArrowElement)
void RenderArrowElement::RIRender(Volume const&, matrix const&, Cartesian const&, double) {}

RenderDashLineElement::RenderDashLineElement(Primitive const& source) {
  CopyCommon(*this, source);
  CopyFurther<DashLineElement>(
      source, [this](DashLineElement const& s) { SetDashLength(s.GetDashLength()); });
}
QEL_RENDER_ELEMENT_DESTRUCTOR(RenderDashLineElement)
void RenderDashLineElement::RIRender(Volume const&, matrix const&, Cartesian const&, double) {}

RenderDashCylinderElement::RenderDashCylinderElement(Primitive const& source) {
  CopyCommon(*this, source);
  CopyFurther<DashCylinderElement>(
      source, [this](DashCylinderElement const& s) { SetDashLength(s.GetDashLength()); });
}
QEL_RENDER_ELEMENT_DESTRUCTOR(RenderDashCylinderElement)
void RenderDashCylinderElement::RIRender(Volume const&, matrix const&, Cartesian const&,
                                         double) {}

#undef QEL_RENDER_ELEMENT_PLAIN
#undef QEL_RENDER_ELEMENT_DESTRUCTOR

// Dot collection

RenderDotCollection::RenderDotCollection(std::vector<Primitive*> const& primitives_,
                                         double alpha_, double dotSpacing_, double dotSize_,
                                         bool multiColoured_) {
  // This copies the list of pointers, not the primitives: the caller may drop its vector but must
  // keep the primitives alive while the collection is in use. Alpha is stored in the Primitive
  // base, the other values in the collection itself.
  SetPrimitives(primitives_);
  SetDotSpacing(dotSpacing_);
  SetDotSize(dotSize_);
  SetAlpha(alpha_);
  SetMultiColoured(multiColoured_);
}

RenderDotCollection::~RenderDotCollection() = default;
void RenderDotCollection::draw(double const*, int) {}
void RenderDotCollection::set_draw_colour(float const*) {}
// Dots count as lines too, so a caller that must tell the two apart has to ask isDots.
bool RenderDotCollection::isLine() const { return true; }
bool RenderDotCollection::isDots() const { return true; }

void RenderDotCollection::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                   Cartesian const&, double lineScale, bool, bool) {
  // Of the view arguments only lineScale has an effect; volume, matrix, origin and the two side
  // flags are ignored.
  WriteRIBDots(os, primitives, alpha, dotSpacing, dotSize, multiColoured, lineScale);
}

void RenderDotCollection::RIRender(Volume const&, matrix const&, Cartesian const&, double) {}

// Triangle collection

RenderTriangleCollection::RenderTriangleCollection(std::vector<Primitive*> const& primitives_,
                                                   double alpha_) {
  // The same pointer copy as in the dot collection, with the same duty to keep the pieces alive.
  SetPrimitives(primitives_);
  SetAlpha(alpha_);
}

// Frees the pointer list but not the pieces. Whoever frees those should take them from
// GetPrimitives before deleting the collection.
RenderTriangleCollection::~RenderTriangleCollection() = default;
void RenderTriangleCollection::draw(double const*, int) {}
void RenderTriangleCollection::set_draw_colour(float const*) {}
bool RenderTriangleCollection::isLine() const { return false; }
bool RenderTriangleCollection::isDots() const { return false; }

namespace {

// Entries 0, 1 and 2 as "x y -z " (mirrored) or "r g b " (colours), then "\t]\n".
void Triple(std::ostream& os, std::vector<Cartesian> const& list, bool mirrored) {
  // There is no size check, so the list must hold at least three entries; WriteRIB tests that
  // first. Further entries are ignored.
  for (int k = 0; k < 3; ++k) {
    Cartesian const& p = list[static_cast<std::size_t>(k)];
    WriteNumber(os, p.x);
    os << " ";
    WriteNumber(os, p.y);
    os << " ";
    // RIB's default coordinates are left-handed, hence the change of sign: the point (1, 2, 3)
    // goes out as 1, 2, -3. In a colour this slot holds blue, which must keep its sign.
    WriteNumber(os, mirrored ? -p.z : p.z);
    os << " ";
  }
  os << "\t]\n";
}

}  // namespace

void RenderTriangleCollection::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                        Cartesian const&, double, bool, bool) {
  // The attribute block keeps the opacity from reaching later statements. An empty collection
  // still writes the block, with no polygons in it.
  os << "\t\tAttributeBegin\n";
  os << "\t\t\tOpacity ";
  // RIB takes opacity per colour channel, so the single alpha is written three times.
  WriteNumber(os, alpha);
  os << " ";
  WriteNumber(os, alpha);
  os << " ";
  WriteNumber(os, alpha);
  os << "\n";
  for (Primitive const* p : primitives) {
    std::vector<Cartesian> const vertices = p->GetVertices();
    std::vector<Cartesian> const normals = p->GetNormals();
    std::vector<Cartesian> const colours = p->GetColours();
    // A piece short of a full corner set cannot be written whole.
    if (vertices.size() < 3 || normals.size() < 3 || colours.size() < 3) continue;
    // Triple closes this bracket and the two opened below. A piece that was skipped has written
    // nothing by now, so no statement is left half done.
    os << "\t\t\tPolygon \"P\" [\n";
    Triple(os, vertices, true);
    os << "\"Cs\" [";
    Triple(os, colours, false);
    os << "\"N\" [";
    // Normals are mirrored along with the points; flipping only one of the two would tilt the
    // shading against the surface.
    Triple(os, normals, true);
  }
  os << "\t\tAttributeEnd\n";
}

void RenderTriangleCollection::RIRender(Volume const&, matrix const&, Cartesian const&, double) {
  std::cout << "RenderTriangleCollection::RIRender\n" << std::flush;
}

RenderTriangleCollection* RenderSurfaceTriangles(surface const* s, Volume const& volume,
                                                 matrix const& objectMatrix,
                                                 Cartesian const& origin) {
  // The surface pointer is used without a test, so it must not be null.
  std::vector<Primitive*> pieces = s->GetSimplePrimitives(volume, objectMatrix, origin, -1, -1);
  // Three pieces make a collection, two do not. The collection copies the pointers, so the local
  // vector may go out of scope.
  if (pieces.size() > 2) return new RenderTriangleCollection(pieces, s->GetAlpha());
  // A null result gives the caller no way to reach these pieces, so they have to be freed here.
  for (Primitive* p : pieces) delete p;
  return nullptr;
}
