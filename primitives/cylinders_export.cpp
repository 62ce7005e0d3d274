// POV-Ray writers of the cylinders and cones (their PostScript goes through their pieces).

#include "primitives/cylinders.h"
#include "primitives/dashes.h"
#include "primitives/exportframe.h"

namespace {

void WriteCylinderItem(std::ofstream& fp, ExportFrame const& frame, Cartesian const& a,
                       Cartesian const& b, Primitive const& p) {
  fp << "cylinder {\n";
  WritePovPoint(fp, frame.ViewPoint(a), ">,\n");
  WritePovPoint(fp, frame.ViewPoint(b), ">,\n");
  WritePovRadius(fp, p.GetSize());
  WritePovTextureAndClose(fp, p);
}

}  // namespace

void CylinderElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 2 || !frame.AnyInside(vertices, 2, v)) return;
  WriteCylinderItem(fp, frame, vertices[0], vertices[1], *this);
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
                                 WriteCylinderItem(fp, frame, a, b, *this);
                               });
}

void DashCylinderElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  Primitive::DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                            xscale, yscale, xscaleps, v);
}

// The sphere-sweep writer of its own is not here yet: until it is, this writes nothing.
void PolyCylinder::DrawPovray(QEL_POVRAY_ARGS) {}
