#ifndef QEL_TESTS_PRIMITIVES_GLYPHCORE_COLLECTION_VIEW_H
#define QEL_TESTS_PRIMITIVES_GLYPHCORE_COLLECTION_VIEW_H

// What the builders put into a display object: the elements of its collections as plain
// records, read through pointers to the protected members.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "primitives/cdisplayobject.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/polygons.h"

namespace glyphtest {

struct ChildAccess : PolyCollection {
  static std::vector<Primitive*> PolyCollection::*Children() { return &ChildAccess::children; }
};
struct SlicesAccess : CylinderElement {
  static int CylinderElement::*Slices() { return &SlicesAccess::accuracy; }
};

// One element: its kind ("cylinder", "fan", "quad" or "other"), vertices, colour, origin, size,
// alpha and (cylinders) slices.
struct Element {
  std::string kind;
  std::vector<Cartesian> vertices;
  Cartesian colour;
  Cartesian origin;
  double size;
  double alpha;
  int slices = 0;
};

inline std::vector<Element> Elements(PolyCollection const& collection) {
  std::vector<Element> out;
  for (Primitive* p : collection.*ChildAccess::Children()) {
    Element e;
    auto const* cylinder = dynamic_cast<CylinderElement const*>(p);
    e.kind = cylinder                                         ? "cylinder"
             : dynamic_cast<TriangleFanElement const*>(p) ? "fan"
             : dynamic_cast<QuadElement const*>(p)        ? "quad"
                                                          : "other";
    if (cylinder) e.slices = cylinder->*SlicesAccess::Slices();
    e.vertices = p->GetVertices();
    e.colour = Cartesian(p->GetColour());
    e.origin = p->get_origin();
    e.size = p->GetSize();
    e.alpha = p->GetAlpha();
    out.push_back(e);
  }
  return out;
}

// The collections a builder added to the object, taken off it and owned here.
class Added {
 public:
  explicit Added(Displayobject& obj) {
    for (Primitive* p : obj.GetPrimitives()) {
      auto* c = dynamic_cast<PolyCollection*>(p);
      EXPECT_NE(c, nullptr);
      owned_.emplace_back(p);
      if (c) collections.push_back(c);
    }
    obj.clear_prims();
  }
  std::vector<PolyCollection*> collections;

 private:
  std::vector<std::unique_ptr<Primitive>> owned_;
};

}  // namespace glyphtest

#endif
