// PostScript and POV-Ray writers of the arrows.

#include <array>

#include "primitives/arrows.h"
#include "primitives/dashes.h"
#include "primitives/exportframe.h"

namespace {

// The four wing points of the tip head, taken from the vertices: round the base 0.9 of the way
// from a to b, in two planes through the shaft, 0.05 of its length out.
std::array<Cartesian, 4> WingPoints(Cartesian const& a, Cartesian const& b) {
  Cartesian const d = b - a;
  Cartesian s = Cartesian::CrossProduct(d, Cartesian(0.0, 0.0, 1.0, 1.0));
  if (s.length() < 1e-9) s = Cartesian::CrossProduct(d, Cartesian(0.0, 1.0, 0.0, 1.0));
  if (s.length() < 1e-9) s = Cartesian::CrossProduct(d, Cartesian(1.0, 0.0, 0.0, 1.0));
  Cartesian u = Cartesian::CrossProduct(d, s);
  Cartesian const base = a + 0.9 * d;
  double const half_width = 0.5 * (b - base).length();
  u.normalize(half_width);
  s.normalize(half_width);
  return {base + u, base - u, base + s, base - s};
}

// The wing lines of the heads the mode asks for: to the tip unless it is 1, to the tail (the
// wings moved back by 0.8 of the shaft) unless it is 0.
void WritePsHeads(std::ofstream& fp, ExportFrame const& frame, Primitive const& arrow,
                  Cartesian const& a, Cartesian const& b, int head_mode) {
  std::array<Cartesian, 4> const wings = WingPoints(a, b);
  Cartesian const back = 0.8 * (b - a);
  if (head_mode != 1)
    for (Cartesian const& w : wings)
      WritePsSegment(fp, frame, w, b, arrow.GetSize(), arrow.GetColour());
  if (head_mode != 0)
    for (Cartesian const& w : wings)
      WritePsSegment(fp, frame, w - back, a, arrow.GetSize(), arrow.GetColour());
}

// POV-Ray arrows have one head, whatever their mode: the last fifth of the arrow.
Cartesian HeadBase(Cartesian const& a, Cartesian const& b) { return 0.8 * b + 0.2 * a; }

// The head cone from its base (radius size / 5) to the tip.
void WritePovHead(std::ofstream& fp, ExportFrame const& frame, Primitive const& arrow,
                  Cartesian const& base, Cartesian const& tip) {
  fp << "cone {\n";
  WritePovPoint(fp, frame.ViewPoint(base), ">,");
  WriteNumber(fp, arrow.GetSize() / 5.0);
  fp << "\n";
  WritePovPoint(fp, frame.ViewPoint(tip), ">,\n");
  WritePovRadius(fp, 0.0);
  WritePovTextureAndClose(fp, arrow);
}

}  // namespace

// The shaft and the head in one union.
void ArrowElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  Cartesian const base = HeadBase(vertices[0], vertices[1]);
  fp << "union {\n";
  WritePovCylinder(fp, frame.ViewPoint(vertices[0]), frame.ViewPoint(base), size / 10.0, *this);
  WritePovHead(fp, frame, *this, base, vertices[1]);
  fp << "}\n";
}

void ArrowElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  WritePsSegment(fp, frame, vertices[0], vertices[1], size, colour);
  WritePsHeads(fp, frame, *this, vertices[0], vertices[1], arrow_head);
}

// The odd of n equal pieces of the shaft from the head base back to the tail, then the head.
void DashArrowElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  Cartesian const& a = vertices[0];
  Cartesian const base = HeadBase(a, vertices[1]);
  int const n = qeldash::DashCount((a - base).length(), dash_length);
  for (int i = 1; i < n; i += 2)
    WritePovCylinder(fp, frame.ViewPoint(qeldash::Along(base, a, static_cast<double>(i) / n)),
                     frame.ViewPoint(qeldash::Along(base, a, static_cast<double>(i + 1) / n)),
                     size / 10.0, *this);
  WritePovHead(fp, frame, *this, base, vertices[1]);
}

// The dashes are the odd pieces of the shaft counted from the tip.
void DashArrowElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  Cartesian const& a = vertices[0];
  Cartesian const& b = vertices[1];
  int const n = qeldash::DashCount((b - a).length(), dash_length);
  for (int i = 1; i < n; i += 2)
    WritePsSegment(fp, frame, qeldash::Along(b, a, static_cast<double>(i) / n),
                   qeldash::Along(b, a, static_cast<double>(i + 1) / n), size, colour);
  WritePsHeads(fp, frame, *this, a, b, arrow_head);
}

void Arrow::DrawPovray(QEL_POVRAY_ARGS) {
  ArrowElement::DrawPovray(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, v);
}

void Arrow::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ArrowElement::DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                               xscale, yscale, xscaleps, v);
}

void DashArrow::DrawPovray(QEL_POVRAY_ARGS) {
  DashArrowElement::DrawPovray(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, v);
}

void DashArrow::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  DashArrowElement::DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff,
                                   yoff, xscale, yscale, xscaleps, v);
}
