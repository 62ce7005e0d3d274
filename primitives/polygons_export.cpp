// PostScript and POV-Ray writers of the filled shapes.

#include <iostream>

#include "primitives/exportframe.h"
#include "primitives/polygons.h"

namespace {

// The fill line and, 0.015 nearer, the outline of a polygon of the first k vertices, both tagged
// with the mean depth of the corners; nothing unless one of them, tested in order, is inside.
void WritePsPolygon(std::ofstream& fp, ExportFrame const& frame, Primitive const& shape,
                    std::vector<Cartesian> const& vertices, int k, Volume const& v) {
  if (static_cast<int>(vertices.size()) < k || !frame.AnyInside(vertices, k, v)) return;
  double const* rgb = shape.GetColour();
  char const* outline = OutlineColour(rgb);
  std::vector<Cartesian> page;
  Cartesian sum(0.0, 0.0, 0.0, 1.0);
  for (int i = 0; i < k; ++i) {
    Cartesian const q = frame.ViewPoint(vertices[i]);
    sum = sum + q;
    page.push_back(frame.PagePoint(q));
  }
  double const depth = (sum / static_cast<double>(k)).z;
  auto path = [&] {
    fp << "n ";
    WritePsPagePoint(fp, page[0]);
    fp << " m ";
    for (int i = 1; i < k; ++i) {
      WritePsPagePoint(fp, page[i]);
      fp << " l ";
    }
  };
  fp << "gs ";
  WriteNumber(fp, rgb[0]);
  fp << " ";
  WriteNumber(fp, rgb[1]);
  fp << " ";
  WriteNumber(fp, rgb[2]);
  fp << " srgb s ";
  path();
  fp << " fill cp gr";
  WriteDepthTag(fp, depth);
  fp << " 0.10 slw ";
  path();
  fp << " cp " << outline << " srgb s";
  WriteDepthTag(fp, depth + 0.015);
}

}  // namespace

void TriangleElement::DrawPovray(QEL_POVRAY_ARGS) {}

void TriangleElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  WritePsPolygon(fp, frame, *this, vertices, 3, v);
}

void QuadElement::DrawPovray(QEL_POVRAY_ARGS) {}

void QuadElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  WritePsPolygon(fp, frame, *this, vertices, 4, v);
}

// The POV-Ray writers of the remaining filled shapes are not here yet: until they are, these
// write nothing.
void QuadStripElement::DrawPovray(QEL_POVRAY_ARGS) {}
void TriangleStripElement::DrawPovray(QEL_POVRAY_ARGS) {}
void TriangleFanElement::DrawPovray(QEL_POVRAY_ARGS) {}
void PolygonElement::DrawPovray(QEL_POVRAY_ARGS) {}

void PolygonElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  std::cout << "PolygonElement::DrawPostscript not yet implemented\n";
}
