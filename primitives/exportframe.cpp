#include "primitives/exportframe.h"

#include <cmath>

#include "geometry/streamnum.h"
#include "primitives/cprimitive.h"

ExportFrame::ExportFrame(Quat const& view, double shift_x, double shift_y, double shift_z,
                         matrix const& object_matrix, Cartesian const& object_origin)
    : view_(view.getMatrix()),
      object_(object_matrix),
      origin_(object_origin),
      shift_(shift_x, shift_y, shift_z, 1.0) {}

ExportFrame::ExportFrame(Quat const& view, double shift_x, double shift_y, double shift_z,
                         matrix const& object_matrix, Cartesian const& object_origin,
                         double page_centre_x, double page_centre_y, double half_width,
                         double half_height, double page_scale)
    : ExportFrame(view, shift_x, shift_y, shift_z, object_matrix, object_origin) {
  centre_x_ = page_centre_x;
  centre_y_ = page_centre_y;
  half_width_ = half_width;
  half_height_ = half_height;
  scale_ = page_scale;
}

Cartesian ExportFrame::ObjectPoint(Cartesian const& v) const { return object_ * (v + origin_); }

Cartesian ExportFrame::ViewPoint(Cartesian const& v) const {
  return view_ * (ObjectPoint(v) + shift_);
}

bool ExportFrame::Inside(Cartesian const& v, Volume const& clip) const {
  return clip.PointInVolume(ObjectPoint(v));
}

bool ExportFrame::AnyInside(std::vector<Cartesian> const& vertices, int count,
                            Volume const& clip) const {
  for (int i = 0; i < count && i < static_cast<int>(vertices.size()); ++i)
    if (Inside(vertices[i], clip)) return true;
  return false;
}

Cartesian ExportFrame::PagePoint(Cartesian const& q) const {
  return Cartesian(centre_x_ + scale_ * (q.x / half_width_),
                   centre_y_ + scale_ * (q.y / half_height_), q.z, 1.0);
}

void WriteNumber(std::ostream& out, double value) { WriteDoubleC(out, value); }

void WriteDepthTag(std::ostream& out, double depth) {
  out << " %ZVALUE: ";
  WriteDoubleC(out, depth);
  out << "\n";
}

char const* OutlineColour(double const* rgb) {
  double luminance = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
  return luminance > 0.1 ? "0 0 0" : "1 1 1";
}

void WritePsPagePoint(std::ostream& out, Cartesian const& page_point) {
  WriteDoubleC(out, page_point.x);
  out << " ";
  WriteDoubleC(out, page_point.y);
}

void WritePsSegment(std::ostream& out, ExportFrame const& frame, Cartesian const& a,
                    Cartesian const& b, double width, double const* rgb) {
  Cartesian const pa = frame.PagePoint(frame.ViewPoint(a));
  Cartesian const pb = frame.PagePoint(frame.ViewPoint(b));
  WriteDoubleC(out, width);
  out << " slw n ";
  WritePsPagePoint(out, pa);
  out << " m ";
  WritePsPagePoint(out, pb);
  out << " l  cp ";
  WriteDoublesC(out, rgb, 3);
  out << " srgb s";
  WriteDepthTag(out, pb.z);
}

void WritePovPoint(std::ostream& out, Cartesian const& view_point, char const* terminator) {
  out << "  < ";
  WriteDoubleC(out, view_point.x);
  out << ", ";
  WriteDoubleC(out, view_point.y);
  out << ", ";
  WriteDoubleC(out, -view_point.z);
  out << terminator;
}

void WritePovRadius(std::ostream& out, double radius) {
  out << "  ";
  WriteDoubleC(out, radius);
  out << "\n";
}

namespace {

template <typename Pigment>
void WritePovTexture(std::ofstream& out, Pigment pigment) {
  out << "  texture {\n";
  pigment();
  out << "    finish {diffuse 1.0 specular 1.0}\n";
  out << "  }\n";
  out << "}\n";
}

}  // namespace

void WritePovTextureAndClose(std::ofstream& out, Primitive const& primitive) {
  WritePovTexture(out, [&] { primitive.OutputPovrayPigment(out); });
}

void WritePovTextureAndClose(std::ofstream& out, double r, double g, double b) {
  WritePovTexture(out, [&] {
    out << "    pigment { color rgb <";
    WriteDoubleC(out, r);
    out << ", ";
    WriteDoubleC(out, g);
    out << ", ";
    WriteDoubleC(out, b);
    out << "> }\n";
  });
}

void WritePovSphere(std::ofstream& out, Cartesian const& view_point, double radius,
                    Primitive const& primitive) {
  out << "sphere {\n";
  WritePovPoint(out, view_point, ">,\n");
  WritePovRadius(out, radius);
  WritePovTextureAndClose(out, primitive);
}

void WritePovCylinder(std::ofstream& out, Cartesian const& view_a, Cartesian const& view_b,
                      double radius, Primitive const& primitive) {
  out << "cylinder {\n";
  WritePovPoint(out, view_a, ">,\n");
  WritePovPoint(out, view_b, ">,\n");
  WritePovRadius(out, radius);
  WritePovTextureAndClose(out, primitive);
}

namespace {

matrix Identity4() { return matrix(4, kdelta); }

}  // namespace

void Primitive::DrawPostScript(std::ofstream& fp, Quat const& quat, double radius, double ox,
                               double oy, double oz, matrix const& objrotmatrix,
                               Cartesian const& objorigin, double xoff, double yoff,
                               double xscale, double yscale, double xscaleps, Volume const& v) {
  std::vector<Primitive*> pieces =
      GetSimplePrimitives(Volume(), Identity4(), Cartesian(0.0, 0.0, 0.0, 1.0), -1, -1);
  for (Primitive* piece : pieces) {
    piece->DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                          xscale, yscale, xscaleps, v);
    delete piece;
  }
}

void Primitive::DrawPovray(std::ofstream& fp, Quat const& quat, double radius, double ox,
                           double oy, double oz, matrix const& objrotmatrix,
                           Cartesian const& objorigin, Volume const& v) {
  std::vector<Primitive*> pieces =
      GetSimplePrimitives(Volume(), Identity4(), Cartesian(0.0, 0.0, 0.0, 1.0), -1, -1);
  for (Primitive* piece : pieces) {
    piece->DrawPovray(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, v);
    delete piece;
  }
}
