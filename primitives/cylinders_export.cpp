// POV-Ray writers of the cylinders and cones (their PostScript goes through their pieces).

#include <string>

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

// One linear sphere sweep of radius size through the points, no clip test; coloured by the
// first point colour when there are point colours (opaque even when transparent). POV-Ray needs
// two spheres for such a sweep, so a single point writes nothing.
void PolyCylinder::DrawPovray(QEL_POVRAY_ARGS) {
  if (vertices.size() < 2) return;
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  fp << "sphere_sweep {\nlinear_spline\n" << std::to_string(vertices.size()) << ",\n";
  for (Cartesian const& p : vertices) {
    WritePovPoint(fp, frame.ViewPoint(p), ">,");
    WritePovRadius(fp, size);
  }
  if (point_colours.empty()) {
    WritePovTextureAndClose(fp, *this);
  } else {
    Cartesian const& c = point_colours[0];
    WritePovTextureAndClose(fp, c.x, c.y, c.z);
  }
}
