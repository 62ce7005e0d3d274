// PostScript and POV-Ray writers of the lines and points.

#include <iostream>

#include "primitives/exportframe.h"
#include "primitives/lines.h"

// The line, dashed-line and line-strip writers of their own are not here yet: until they are,
// these write nothing (the default writer would decompose a line into a line again).
void Line::DrawPovray(QEL_POVRAY_ARGS) {}
void Line::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}
void DashLineElement::DrawPovray(QEL_POVRAY_ARGS) {}
void DashLineElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}
void DashLine::DrawPovray(QEL_POVRAY_ARGS) {}
void DashLine::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}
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
