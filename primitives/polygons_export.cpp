// PostScript and POV-Ray writers of the filled shapes.

#include <iostream>

#include "geometry/streamnum.h"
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
  WriteDoublesC(fp, rgb, 3);
  fp << " srgb s ";
  path();
  fp << " fill cp gr";
  WriteDepthTag(fp, depth);
  fp << " 0.10 slw ";
  path();
  fp << " cp " << outline << " srgb s";
  WriteDepthTag(fp, depth + 0.015);
}

void WritePovTriangle(std::ofstream& fp, ExportFrame const& frame, Primitive const& shape,
                      Cartesian const& a, Cartesian const& b, Cartesian const& c) {
  fp << "triangle {\n";
  WritePovPoint(fp, frame.ViewPoint(a), ">,\n");
  WritePovPoint(fp, frame.ViewPoint(b), ">,\n");
  WritePovPoint(fp, frame.ViewPoint(c), ">\n");
  WritePovTextureAndClose(fp, shape);
}

// The triangles (V0, Vk, Vk+1) round vertex 0.
void WritePovFan(std::ofstream& fp, ExportFrame const& frame, Primitive const& shape,
                 std::vector<Cartesian> const& v) {
  for (std::size_t k = 1; k + 1 < v.size(); ++k) WritePovTriangle(fp, frame, shape, v[0], v[k], v[k + 1]);
}

}  // namespace

void TriangleElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 3 || !frame.AnyInside(vertices, 2, v)) return;
  WritePovTriangle(fp, frame, *this, vertices[0], vertices[1], vertices[2]);
}

void TriangleElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  WritePsPolygon(fp, frame, *this, vertices, 3, v);
}

// Two triangles sharing the edge V1-V3.
void QuadElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 4 || !frame.AnyInside(vertices, 2, v)) return;
  WritePovTriangle(fp, frame, *this, vertices[0], vertices[1], vertices[3]);
  WritePovTriangle(fp, frame, *this, vertices[1], vertices[2], vertices[3]);
}

void QuadElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                    xscaleps);
  WritePsPolygon(fp, frame, *this, vertices, 4, v);
}

// One four-point polygon per pair of steps along the strip; no clip test. The points go round
// the quad (Vk, Vk+1, Vk+3, Vk+2): in stored order they would cross into a bow tie.
void QuadStripElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  for (std::size_t k = 0; k + 3 < vertices.size(); k += 2) {
    fp << "polygon {\n4,\n";
    WritePovPoint(fp, frame.ViewPoint(vertices[k]), ">,\n");
    WritePovPoint(fp, frame.ViewPoint(vertices[k + 1]), ">,\n");
    WritePovPoint(fp, frame.ViewPoint(vertices[k + 3]), ">,\n");
    WritePovPoint(fp, frame.ViewPoint(vertices[k + 2]), ">\n");
    WritePovTextureAndClose(fp, *this);
  }
}

// (Vk, Vk+1, Vk+2) for every k, the winding not alternated; no clip test.
void TriangleStripElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  for (std::size_t k = 0; k + 2 < vertices.size(); ++k)
    WritePovTriangle(fp, frame, *this, vertices[k], vertices[k + 1], vertices[k + 2]);
}

// No clip test.
void TriangleFanElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  WritePovFan(fp, frame, *this, vertices);
}

// Up to five corners as a fan round V0; a hexagon as three triangles round V0 and one across
// V3-V5; more corners are not written.
void PolygonElement::DrawPovray(QEL_POVRAY_ARGS) {
  ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  if (vertices.size() < 3 || !frame.AnyInside(vertices, 2, v)) return;
  std::vector<Cartesian> const& p = vertices;
  if (p.size() <= 5) {
    WritePovFan(fp, frame, *this, p);
  } else if (p.size() == 6) {
    WritePovTriangle(fp, frame, *this, p[0], p[1], p[2]);
    WritePovTriangle(fp, frame, *this, p[0], p[2], p[3]);
    WritePovTriangle(fp, frame, *this, p[0], p[3], p[5]);
    WritePovTriangle(fp, frame, *this, p[3], p[4], p[5]);
  } else {
    std::cout << "Polygon::DrawPovray for more than 6 sides not yet implemented\n";
  }
}

void PolygonElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  std::cout << "PolygonElement::DrawPostscript not yet implemented\n";
}
