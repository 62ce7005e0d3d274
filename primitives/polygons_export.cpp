// PostScript and POV-Ray writers of the filled shapes.

#include <iostream>

#include "primitives/polygons.h"

// The triangle, quad, polygon, strip and fan writers of their own are not here yet: until they
// are, these write nothing. The strips and fans write through their triangle and quad pieces.
void TriangleElement::DrawPovray(QEL_POVRAY_ARGS) {}
void TriangleElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}
void QuadElement::DrawPovray(QEL_POVRAY_ARGS) {}
void QuadElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}
void QuadStripElement::DrawPovray(QEL_POVRAY_ARGS) {}
void TriangleStripElement::DrawPovray(QEL_POVRAY_ARGS) {}
void TriangleFanElement::DrawPovray(QEL_POVRAY_ARGS) {}
void PolygonElement::DrawPovray(QEL_POVRAY_ARGS) {}

void PolygonElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  std::cout << "PolygonElement::DrawPostscript not yet implemented\n";
}
