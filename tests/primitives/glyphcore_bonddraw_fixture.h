#ifndef QEL_TESTS_PRIMITIVES_GLYPHCORE_BONDDRAW_FIXTURE_H
#define QEL_TESTS_PRIMITIVES_GLYPHCORE_BONDDRAW_FIXTURE_H

// Reading what the builders handed a display object: each element of a collection as one line
// of text, and the colour table and parameter stores the builders read.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "primitives/cdisplayobject.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/lines.h"
#include "primitives/sphere.h"
#include "support/huemath/rgbreps.h"
#include "support/settingsbag/paramsmanager.h"
#include "tests/harness/capture.h"

namespace bonddrawtest {

// The children a collection owns.
template <class C>
std::vector<Primitive*> const& Children(Primitive* p) {
  struct Peek : C {
    static std::vector<Primitive*> C::*Member() { return &Peek::children; }
  };
  return static_cast<C*>(p)->*Peek::Member();
}

inline int Slices(CylinderElement const* c) {
  struct Peek : CylinderElement {
    static int CylinderElement::*Member() { return &Peek::accuracy; }
  };
  return c->*Peek::Member();
}

inline int Quality(SphereElement const* s) {
  struct Peek : SphereElement {
    static int SphereElement::*Member() { return &Peek::accuracy; }
  };
  return s->*Peek::Member();
}

inline std::string Point(Cartesian const& p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.4g,%.4g,%.4g)", p.x + 0.0, p.y + 0.0, p.z + 0.0);
  return text;
}

// "Line (a)-(b) o(..) w2 c(1,0,0) ov1", "Dash ... d0.3", "Cyl ... r0.2 s16", "Sphere (c) r0.5 q1".
inline std::string Describe(Primitive* p) {
  std::vector<Cartesian> const v = p->GetVertices();
  double const* c = p->GetColour();
  char colour[64];
  std::snprintf(colour, sizeof colour, " c(%.4g,%.4g,%.4g) ov%d a%.4g", c[0], c[1], c[2],
                p->GetColourOverride(), p->GetAlpha());
  char size[48];
  std::snprintf(size, sizeof size, "%.4g", p->GetSize());
  std::string const ends = v.size() >= 2 ? Point(v[0]) + "-" + Point(v[1]) : "";
  std::string const origin = " o" + Point(p->get_origin());
  if (auto* dash = dynamic_cast<DashLineElement*>(p)) {
    char d[32];
    std::snprintf(d, sizeof d, " d%.4g", dash->GetDashLength());
    return "Dash " + ends + origin + " w" + size + colour + d;
  }
  if (dynamic_cast<LineElement*>(p)) return "Line " + ends + origin + " w" + size + colour;
  if (auto* cyl = dynamic_cast<CylinderElement*>(p))
    return "Cyl " + ends + origin + " r" + size + " s" + std::to_string(Slices(cyl)) + colour;
  if (auto* sphere = dynamic_cast<SphereElement*>(p))
    return "Sphere " + Point(v.at(0)) + origin + " r" + size + " q" +
           std::to_string(Quality(sphere)) + colour;
  return "other";
}

// What one drawing added: the line collection's width and children, the poly collection's.
struct Drawn {
  double lineWidth = -1;
  std::vector<std::string> lines;
  std::vector<std::string> polys;
};

// The collections obj holds from position `first` on, in pairs (line collection, poly
// collection), described and then deleted; the display object is emptied.
inline std::vector<Drawn> TakeDrawn(Displayobject& obj) {
  std::vector<Drawn> out;
  std::vector<Primitive*> const prims = obj.GetPrimitives();
  for (size_t i = 0; i + 1 < prims.size(); i += 2) {
    Drawn d;
    EXPECT_NE(dynamic_cast<LineCollection*>(prims[i]), nullptr);
    EXPECT_NE(dynamic_cast<PolyCollection*>(prims[i + 1]), nullptr);
    d.lineWidth = prims[i]->GetSize();
    for (Primitive* p : Children<LineCollection>(prims[i])) d.lines.push_back(Describe(p));
    for (Primitive* p : Children<PolyCollection>(prims[i + 1])) d.polys.push_back(Describe(p));
    out.push_back(d);
  }
  EXPECT_EQ(prims.size() % 2, 0u);
  for (Primitive* p : prims) delete p;
  obj.clear_prims();
  return out;
}

// Colour numbers 0 red, 1 green, 2 blue, 3 yellow.
class ColourTable {
 public:
  ColourTable() {
    std::string const path = dir_.file("colours.txt");
    qeltest::WriteFile(path, "red,1,0,0,1\ngreen,0,1,0,1\nblue,0,0,1,1\nyellow,1,1,0,1\n");
    EXPECT_TRUE(RGBReps::SetFile(path.c_str()));
  }
  ~ColourTable() {
    RGBReps::colours.clear();
    RGBReps::hsv.clear();
    RGBReps::string_colours.clear();
    RGBReps::colours_name_map.clear();
  }

 private:
  qeltest::TempDir dir_;
};

// Every key the bond drawing reads.
inline CParamsManager BondParams(int dashed = 0) {
  CParamsManager p;
  p.SetInt("bond_width", 2);
  p.SetInt("fat_bond_width", 5);
  p.SetInt("thin_bond_width", 1);
  p.SetFloat("cylinder_width", 0.2f);
  p.SetFloat("ballstick_stick", 0.15f);
  p.SetInt("dashed_bonds", dashed);
  p.SetFloat("dashed_bond_length", 0.3f);
  p.SetFloat("pyramid_size", 0.25f);
  return p;
}

inline CParamsManager GlobalParams(int quality = 1) {
  CParamsManager p;
  p.SetInt("solid_quality", quality);
  return p;
}

}  // namespace bonddrawtest

#endif
