// RIB writers of the element shapes: straight (lines, cylinders, their dashed forms, cones), flat
// (polygons, triangles, quads, and the fans and strips through their pieces) and round (spheres,
// points, spheroids).

#include <algorithm>
#include <cmath>
#include <vector>

#include "export/ribbridge/renderprimitive.h"
#include "export/ribbridge/ribfactory.h"
#include "export/ribbridge/ribshapes.h"
#include "export/ribbridge/ribwrite.h"
#include "geometry/quat.h"
#include "primitives/dashes.h"
#include "primitives/exportframe.h"

namespace {

// Lines, cylinders and their dashed forms: one cylinder from p0 to p1, or one capped cylinder per
// dash, all turned by the orientation of the whole line. Fewer than two vertices: nothing.
void Straight(std::ostream& os, Primitive const& p, std::vector<Cartesian> const& v, double radius,
              bool unlit, bool capped) {
  if (v.size() < 2) return;
  RIBOrientation const o(v[0], v[1]);
  std::vector<Cartesian> const ends = {v[0], v[1]};
  if (capped) {
    WriteRIBCappedCylinder(os, p.GetColour(), p.GetAlpha(), ends, radius, o.angle, o.axis, unlit);
  } else {
    WriteRIBUnCappedCylinder(os, p.GetColour(), p.GetAlpha(), ends, radius, o.angle, o.axis,
                             unlit);
  }
}

// The on-screen dash pattern: a half dash at p0, then dashes and gaps of 1/n of the line, n the
// length over the dash length made odd; a quotient that is not finite is one dash.
void Dashed(std::ostream& os, Primitive const& p, std::vector<Cartesian> const& v,
            double dashLength, double radius, bool unlit) {
  if (v.size() < 2) return;
  RIBOrientation const o(v[0], v[1]);
  qeldash::ForEachDash(v[0], v[1], dashLength, [&](Cartesian const& a, Cartesian const& b) {
    WriteRIBCappedCylinder(os, p.GetColour(), p.GetAlpha(), {a, b}, radius, o.angle, o.axis,
                           unlit);
  });
}

void SphereStatement(std::ostream& os, double radius) {
  os << "\t\t\tSphere ";
  WriteNumber(os, radius);
  os << " ";
  WriteNumber(os, -100000000.0);
  os << " ";
  WriteNumber(os, 100000000.0);
  os << " 360\n";
}

// Sphere and point: a sphere of the radius round vertex 0; nothing without a vertex.
void Round(std::ostream& os, Primitive const& p, std::vector<Cartesian> const& v, double radius) {
  if (v.empty()) return;
  WriteRIBOpening(os, p, v[0], nullptr);
  SphereStatement(os, radius);
  WriteRIBClosing(os);
}

// A fan or strip: its pieces, each through the writer of its render copy with the arguments
// received. The pieces and the copies are this call's to delete.
void Pieces(std::ostream& os, Primitive const& p, Volume const& volume, matrix const& objectMatrix,
            Cartesian const& origin, double lineScale, bool oneSided, bool backFace) {
  std::vector<Primitive*> const pieces = p.GetSimplePrimitives(volume, objectMatrix, origin, -1, -1);
  for (Primitive* piece : pieces) {
    RenderPrimitive* const render = Factory(piece);
    if (render != nullptr) {
      render->WriteRIB(os, volume, objectMatrix, origin, lineScale, oneSided, backFace);
      delete render;
    }
    delete piece;
  }
}

double SafeAcos(double cosine) { return std::acos(std::clamp(cosine, -1.0, 1.0)); }

constexpr double kDegrees = 180.0 / 3.141592653589793;

}  // namespace

// Straight shapes

void RenderLineElement::WriteRIB(std::ostream& os, Volume const&, matrix const&, Cartesian const&,
                                 double lineScale, bool, bool) {
  Straight(os, *this, vertices, GetSize() * lineScale / 40.0, true, true);
}

void RenderDashLineElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                     Cartesian const&, double lineScale, bool, bool) {
  Dashed(os, *this, vertices, GetDashLength(), GetSize() * lineScale / 40.0, true);
}

void RenderCylinderElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                     Cartesian const&, double, bool, bool) {
  Straight(os, *this, vertices, GetSize(), false, false);
}

void RenderDashCylinderElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                         Cartesian const&, double, bool, bool) {
  Dashed(os, *this, vertices, GetDashLength(), GetSize(), false);
}

void RenderConeElement::WriteRIB(std::ostream& os, Volume const& volume,
                                 matrix const& objectMatrix, Cartesian const& origin,
                                 double lineScale, bool oneSided, bool backFace) {
  WriteRIBCone(os, volume, objectMatrix, origin, lineScale, oneSided, backFace, vertices,
               GetSize(), GetColour(), GetAlpha());
}

// Flat shapes: surfaces bring them by the million, so their text is gathered before it is written.

namespace {

void FlatOpening(RIBText& t, Primitive const& p, bool colour) {
  double const* c = p.GetColour();
  double const alpha = p.GetAlpha();
  if (colour) {
    t << "\t\t\tColor ";
    t.Number(c[0]) << " ";
    t.Number(c[1]) << " ";
    t.Number(c[2]) << "\n";
  }
  t << "\t\t\tOpacity ";
  t.Number(alpha) << " ";
  t.Number(alpha) << " ";
  t.Number(alpha) << "\n";
}

}  // namespace

void RenderPolygonElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                    Cartesian const&, double, bool, bool) {
  std::vector<Cartesian> const& v = vertices;
  if (v.size() <= 2) return;
  Cartesian face = Cartesian::CrossProduct(v[0] - v[1], v[1] - v[2]);
  face.normalize(1.0);
  bool const perVertex = normals.size() == v.size();

  RIBText t(os);
  t << "\t\tAttributeBegin\n";
  FlatOpening(t, *this, true);
  t << "\t\t\tPolygon \"P\" [";
  for (std::size_t i = 0; i + 1 < v.size(); ++i) t.Mirrored(v[i]) << " ";
  t.Mirrored(v.back()) << "] ";
  t << "\"N\" [";
  for (std::size_t i = 0; i < v.size(); ++i) {
    t.Mirrored(perVertex ? normals[i] : face);
    if (i + 1 < v.size()) t << " ";
  }
  t << "]";
  t << "\n\t\tAttributeEnd\n\n";
}

void RenderTriangleElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                     Cartesian const&, double, bool oneSided, bool backFace) {
  // A triangle short of its corners or their normals has nothing whole to write.
  if (vertices.size() < 3 || normals.size() < 3) return;
  bool const back = backFace && !oneSided;
  bool const perVertexColours = colours.size() > 2;

  RIBText t(os);
  t << "\t\tAttributeBegin\n";
  if (back) t << "Sides 1\n";
  FlatOpening(t, *this, !perVertexColours);
  // Vertices 0, 2, 1: the mirror in z would otherwise turn the winding round.
  t << "\t\t\tPolygon \"P\" [";
  for (int i : {0, 2, 1}) t.Mirrored(vertices[i]) << " ";
  t << "] ";
  if (perVertexColours) {
    t << "\"Cs\" [";
    for (int i : {0, 2, 1}) t.Plain(colours[i]) << " ";
    t << "] ";
  }
  t << "\"N\" [";
  for (int i : {0, 2, 1}) t.Mirrored(normals[i]) << " ";
  t << "] \n\t\tAttributeEnd\n\n";

  if (!back) return;
  // The dark back face: the other winding and the normals reversed.
  t << "\t\tAttributeBegin\n"
       "Sides 1\n"
       "\t\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" 0.0 \n"
       "\t\t\tColor 0.2 0.2 0.2\n";
  FlatOpening(t, *this, false);
  t << "\t\t\tPolygon \"P\" [";
  for (int i : {0, 1, 2}) t.Mirrored(vertices[i]) << " ";
  t << "] \"N\" [";
  for (int i : {0, 1, 2}) {
    Cartesian const& n = normals[i];
    t.Mirrored(Cartesian(-n.x, -n.y, -n.z, 1.0)) << " ";
  }
  t << "] \n\t\tAttributeEnd\n\n";
}

void RenderQuadElement::WriteRIB(std::ostream& os, Volume const&, matrix const&, Cartesian const&,
                                 double, bool, bool) {
  if (vertices.size() < 4 || normals.size() < 4) return;
  RIBText t(os);
  t << "\t\tAttributeBegin\n";
  FlatOpening(t, *this, true);
  t << "\t\t\tPolygon \"P\" [";
  for (int i : {0, 1, 2, 3}) t.Mirrored(vertices[i]) << " ";
  t << "] \"N\" [";
  for (int i : {0, 1, 2, 3}) t.Mirrored(normals[i]) << " ";
  t << "] \n\t\tAttributeEnd\n\n";
}

void RenderTriangleFanElement::WriteRIB(std::ostream& os, Volume const& volume,
                                        matrix const& objectMatrix, Cartesian const& origin,
                                        double lineScale, bool oneSided, bool backFace) {
  if (vertices.size() <= 2) return;
  Pieces(os, *this, volume, objectMatrix, origin, lineScale, oneSided, backFace);
}

void RenderTriangleStripElement::WriteRIB(std::ostream& os, Volume const& volume,
                                          matrix const& objectMatrix, Cartesian const& origin,
                                          double lineScale, bool oneSided, bool backFace) {
  if (vertices.size() <= 2) return;
  Pieces(os, *this, volume, objectMatrix, origin, lineScale, oneSided, backFace);
}

void RenderQuadStripElement::WriteRIB(std::ostream& os, Volume const& volume,
                                      matrix const& objectMatrix, Cartesian const& origin,
                                      double lineScale, bool oneSided, bool backFace) {
  if (vertices.size() <= 3) return;
  Pieces(os, *this, volume, objectMatrix, origin, lineScale, oneSided, backFace);
}

// Round shapes

void RenderSphereElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                   Cartesian const&, double, bool, bool) {
  Round(os, *this, vertices, GetSize());
}

void RenderPointElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                  Cartesian const&, double lineScale, bool, bool) {
  Round(os, *this, vertices, GetSize() * lineScale / 40.0);
}

void RenderSpheroidElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                     Cartesian const&, double lineScale, bool, bool) {
  if (vertices.empty()) return;
  matrix const m = GetMatrix();
  if (m.get_rows() == 4 && m.get_columns() == 4) {
    WriteRIBOpening(os, *this, vertices[0], &m);
  } else {
    // The turn that carries the first axis onto x and then the second onto y, as drawn on screen.
    Cartesian const ex(1.0, 0.0, 0.0, 1.0), ey(0.0, 1.0, 0.0, 1.0);
    Cartesian const X = GetXAxis(), Y = GetYAxis();
    Quat q(0.0, 0.0, 0.0, -1, 0.0);
    double const a1 = SafeAcos(Cartesian::DotProduct(ex, X)) * kDegrees;
    if (std::fabs(a1) > 1e-5) q = Quat(Cartesian::CrossProduct(ex, X), 1, -a1);
    Cartesian const turned = q.getInvMatrix() * ey;
    double const a2 = SafeAcos(Cartesian::DotProduct(turned, Y)) * kDegrees;
    if (std::fabs(a2) > 1e-7) q.postMult(Quat(ex, 1, -a2));

    std::vector<double> const& wxyz = q.dvals();
    double const theta = 2.0 * SafeAcos(wxyz[0]);
    double const s = std::sin(theta / 2.0);
    double const axis[3] = {wxyz[1] / s, wxyz[2] / s, wxyz[3] / s};

    WriteRIBOpening(os, *this, vertices[0], nullptr);
    bool const hasAxis = std::fabs(axis[0]) > 1e-7 || std::fabs(axis[1]) > 1e-7 ||
                         std::fabs(axis[2]) > 1e-7;
    if (std::fabs(theta) > 1e-7 && hasAxis) {
      os << "\t\t\tRotate ";
      WriteNumber(os, theta * kDegrees);
      os << " ";
      WriteRIBThree(os, axis[0], axis[1], -axis[2]);
    }
    os << "\t\t\tScale ";
    WriteRIBThree(os, GetA(), GetB(), GetC());
  }

  if (GetDrawSolid()) SphereStatement(os, GetSize());
  if (GetDrawAxes()) {
    // Black rings on a solid, else rings of the element's colour.
    if (GetDrawSolid()) os << "\t\t\tColor 0 0 0\n";
    double const tube = lineScale * 4.0 / 40.0;
    auto ring = [&] {
      os << "\t\t\tTorus ";
      WriteNumber(os, GetSize());
      os << " ";
      WriteNumber(os, tube);
      os << " 0 360 360\n";
    };
    ring();
    os << "\t\t\tRotate -90 1 0 0\n";
    ring();
    os << "\t\t\tRotate 90 0 1 0\n";
    ring();
  }
  WriteRIBClosing(os);
}
