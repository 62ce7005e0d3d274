// PostScript and POV-Ray writers of the lines and points.

#include <iostream>

#include "primitives/dashes.h"
#include "primitives/exportframe.h"
#include "primitives/lines.h"

namespace {

// One segment line per dash; the clip test is made once, on the two vertices.
void WritePsDashes(std::ofstream& fp, ExportFrame const& frame, Primitive const& line,
                   std::vector<Cartesian> const& vertices, double dash_length, Volume const& v) {
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  qeldash::ForEachDash(vertices[0], vertices[1], dash_length,
                       [&](Cartesian const& a, Cartesian const& b) {
                         WritePsSegment(fp, frame, a, b, line.GetSize(), line.GetColour());
                       });
}

}  // namespace

// The line, dashed-line and line-strip POV-Ray writers of their own are not here yet: until they
// are, these write nothing.
void Line::DrawPovray(QEL_POVRAY_ARGS) {}

void Line::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  WritePsSegment(fp, frame, vertices[0], vertices[1], size, colour);
}

void DashLineElement::DrawPovray(QEL_POVRAY_ARGS) {}

void DashLineElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  WritePsDashes(fp, frame, *this, vertices, dash_length, v);
}

void DashLine::DrawPovray(QEL_POVRAY_ARGS) {}

void DashLine::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  WritePsDashes(fp, frame, *this, vertices, dash_length, v);
}

void LineStrip::DrawPovray(QEL_POVRAY_ARGS) {}

void LineStrip::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  std::cout << "LineStrip::DrawPostScript not yet implemented\n";
}

void Point::DrawPovray(QEL_POVRAY_ARGS) {
  if (vertices.empty()) return;
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (!frame.Inside(vertices[0], v)) return;
  WritePovSphere(fp, frame.ViewPoint(vertices[0]), size / 50.0, *this);
}

void Point::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}
