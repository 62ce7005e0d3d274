// RIB writers of straight arrows: a shaft of capped cylinders, whole or dashed, and open cone
// heads at one or both ends.

#include "export/ribbridge/renderprimitive.h"
#include "export/ribbridge/ribshapes.h"
#include "export/ribbridge/ribwrite.h"
#include "primitives/dashes.h"
#include "primitives/exportframe.h"

namespace {

// What both arrow writers share of one arrow.
struct ArrowFrame {
  Cartesian p0, p1, s0, s1;
  double t = 0.0;
  double radius = 0.0;
};

// False for an arrow without two distinct vertices: it has no direction to write.
bool Frame(Primitive const& p, int heads, double length, double lineScale, ArrowFrame& f) {
  std::vector<Cartesian> const v = p.GetVertices();
  if (v.size() < 2) return false;
  f.p0 = v[0];
  f.p1 = v[1];
  double const span = (f.p1 - f.p0).length();
  if (!(span > 0.0)) return false;
  f.t = length / span;
  f.s0 = heads == 0 ? f.p0 : (1.0 - f.t) * f.p0 + f.t * f.p1;
  f.s1 = heads == 1 ? f.p1 : f.t * f.p0 + (1.0 - f.t) * f.p1;
  f.radius = p.GetSize() * lineScale / 40.0;
  return true;
}

void Head(std::ostream& os, Primitive const& p, Cartesian const& base, RIBOrientation const& o,
          double length, double width) {
  double const* c = p.GetColour();
  os << "\t\tAttributeBegin\n";
  os << "\t\t\tColor ";
  WriteRIBThree(os, c[0], c[1], c[2]);
  os << "\t\t\tOpacity ";
  WriteRIBThree(os, p.GetAlpha(), p.GetAlpha(), p.GetAlpha());
  os << "\t\t\tTranslate ";
  WriteRIBThree(os, base.x, base.y, -base.z);
  if (o.rotates()) {
    os << "\t\t\tRotate ";
    WriteNumber(os, o.angle);
    os << " ";
    WriteRIBThree(os, o.axis.x, o.axis.y, o.axis.z);
  }
  os << "\t\t\tCone ";
  WriteNumber(os, length);
  os << " ";
  WriteNumber(os, width);
  os << " 360\n";
  os << "\n\t\tAttributeEnd\n\n";
}

// The tip head unless the heads are at the tail only, then the tail head unless they are at the
// tip only; the tail head turns from the reversed direction.
void Heads(std::ostream& os, Primitive const& p, ArrowFrame const& f, RIBOrientation const& o,
           int heads, double length, double width) {
  if (heads != 1) Head(os, p, f.t * f.p0 + (1.0 - f.t) * f.p1, o, length, width);
  if (heads != 0) {
    Head(os, p, (1.0 - f.t) * f.p0 + f.t * f.p1, RIBOrientation(f.p1, f.p0), length, width);
  }
}

}  // namespace

void RenderArrowElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                  Cartesian const&, double lineScale, bool, bool) {
  ArrowFrame f;
  int const heads = GetArrowHead();
  if (!Frame(*this, heads, getArrowLength(), lineScale, f)) return;
  RIBOrientation const o(f.p0, f.p1);
  WriteRIBCappedCylinder(os, GetColour(), GetAlpha(), {f.s0, f.s1}, f.radius, o.angle, o.axis,
                         false);
  Heads(os, *this, f, o, heads, getArrowLength(), getArrowWidth());
}

void RenderDashArrowElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                      Cartesian const&, double lineScale, bool, bool) {
  ArrowFrame f;
  int const heads = GetArrowHead();
  if (!Frame(*this, heads, getArrowLength(), lineScale, f)) return;
  RIBOrientation const o(f.p0, f.p1);
  double const shaft = (f.s1 - f.s0).length();
  // The on-screen count: made odd, and one dash for a quotient that is not finite.
  int const n = qeldash::DashCount(shaft, GetDashLength());
  auto at = [&f](double x) { return (1.0 - x) * f.s0 + x * f.s1; };
  auto dash = [&](double from, double to) {
    WriteRIBCappedCylinder(os, GetColour(), GetAlpha(), {at(from), at(to)}, f.radius, o.angle,
                           o.axis, false);
  };
  dash(0.0, 0.5 / n);
  for (int i = 1; i <= n - 2; i += 2) dash((i + 0.5) / n, (i + 1.5) / n);
  Heads(os, *this, f, o, heads, getArrowLength(), getArrowWidth());
}
