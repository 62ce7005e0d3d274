// POV-Ray writers of the cylinders and cones (their PostScript goes through their pieces).

#include "primitives/cylinders.h"
#include "primitives/dashes.h"
#include "primitives/exportframe.h"

void CylinderElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  WritePovCylinder(fp, frame.ViewPoint(vertices[0]), frame.ViewPoint(vertices[1]), size, *this);
}

void ConeElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  fp << "cone {\n";
  WritePovPoint(fp, frame.ViewPoint(vertices[0]), ">,\n");
  WritePovRadius(fp, size);
  WritePovPoint(fp, frame.ViewPoint(vertices[1]), ">,\n");
  WritePovRadius(fp, 0.0);
  WritePovTextureAndClose(fp, *this);
}

// Every odd interval, whatever the parity of the drawing.
void DashCylinderElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  qeldash::ForEachCylinderDash(vertices, dash_length, 1,
                               [&](Cartesian const& a, Cartesian const& b) {
                                 WritePovCylinder(fp, frame.ViewPoint(a), frame.ViewPoint(b),
                                                  size, *this);
                               });
}

void DashCylinderElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  Primitive::DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                            xscale, yscale, xscaleps, v);
}

// The sphere-sweep writer of its own is not here yet: until it is, this writes nothing.
void PolyCylinder::DrawPovray(QEL_POVRAY_ARGS) {}
