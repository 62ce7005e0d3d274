/*
 * Turns cones, cylinders and triangle dots into RIB text on the caller's stream. A solid is a run
 * of separate attribute blocks: BlockHead opens one with colour, opacity and a local frame at
 * vertex 0, a shape statement follows along local z, and the block is closed. RIBOrientation
 * supplies the angle and axis of that frame. Dots take another path: WriteRIBDots walks the
 * triples and Subdivide halves each triangle, once for positions and again for colours, and both
 * walks must visit the same triangles in the same order.
 */
#include "export/ribbridge/ribshapes.h"

#include <algorithm>
#include <cmath>

#include "export/ribbridge/ribwrite.h"
#include "geometry/streamnum.h"
#include "primitives/exportframe.h"

namespace {

// " x y -z": one point mirrored in z.
void MirroredPoint(std::ostream& os, Cartesian const& p) {
  double const v[3] = {p.x, p.y, -p.z};
  os << " ";
  WriteDoublesC(os, v, 3);
}


// The magnitude is tested because RIBOrientation gives angles from -180 to 0. A line along -z has
// angle 0 and gets no Rotate, being already on RIB's z axis after the mirror.
bool Rotates(double angle, Cartesian const& axis) {
  return std::fabs(angle) > 1e-7 && axis.length() > 1e-7;
}

// AttributeBegin, Color, Opacity, Translate to vertex 0 and the optional Rotate: the head every
// cone, cylinder and disk block shares. Unlit cylinders put their light and surface after the
// first line.
void BlockHead(std::ostream& os, double const* colour, double alpha, Cartesian const& base,
               double angle, Cartesian const& axis, bool unlit) {
  // The block is left open here; whoever calls must write the shape and the AttributeEnd.
  os << "\t\tAttributeBegin\n";
  if (unlit) {
    // Light and surface sit inside the attribute block, so they end with it. With Kd and Ks at 0
    // only the ambient term is left, which gives a flat colour.
    os << "\t\tLightSource \"ambientlight\" 3 \"lightcolor\" [1.0 1.0 1.0] \"intensity\" [1.0]\n";
    os << "\t\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 0.0 \"Ks\" 0.0 \n";
  }
  os << "\t\t\tColor ";
  WriteRIBThree(os, colour[0], colour[1], colour[2]);
  os << "\t\t\tOpacity ";
  WriteRIBThree(os, alpha, alpha, alpha);
  os << "\t\t\tTranslate ";
  // Translate precedes Rotate because RIB applies the later transform to the shape first: the
  // shape turns about its own base and is then moved to vertex 0.
  WriteRIBThree(os, base.x, base.y, -base.z);
  if (Rotates(angle, axis)) {
    os << "\t\t\tRotate ";
    WriteNumber(os, angle);
    os << " ";
    // The z of the axis is not negated. An axis made by RIBOrientation lies in the xy plane, so
    // the mirror would not alter it.
    WriteRIBThree(os, axis.x, axis.y, axis.z);
  }
}

// Closes the block that BlockHead opened, so the two are called as a pair. The height is measured
// along the turned z axis from vertex 0.
void Disk(std::ostream& os, double height, double radius) {
  os << "\t\t\tDisk ";
  WriteNumber(os, height);
  os << " ";
  WriteNumber(os, radius);
  os << " 360\n";
  os << "\n\t\tAttributeEnd\n\n";
}

// Reads two vertices unchecked; the writers return early on fewer before they call this.
double Height(std::vector<Cartesian> const& vertices) {
  return (vertices[1] - vertices[0]).length();
}

// Vertex 0 of a dot primitive, when it has one.
bool Corner(Primitive const* p, Cartesian& out) {
  std::vector<Cartesian> const v = p->GetVertices();
  if (v.empty()) return false;
  out = v[0];
  return true;
}

// A spacing that is not positive would halve the edges for ever.
bool Halves(double spacing) { return spacing > 0.0; }

// Only the centre triangle reports its corners, which are the three midpoints of its parent; the
// corner triangles pass false because their points are already covered. An edge equal to the
// spacing is not split. An equilateral triangle of edge 4 at spacing 1.5 gives one line for
// itself, one for its centre of edge 2, and one for the centre of each of the four edge-2
// triangles: six lines, 18 points.
template <typename Line>
void Subdivide(Cartesian const& a, Cartesian const& b, Cartesian const& c, double spacing,
               bool corners, Line const& line) {
  if (corners) line(a, b, c);
  if (!Halves(spacing)) return;
  bool const ab = (a - b).length() > spacing;
  bool const ac = (a - c).length() > spacing;
  bool const bc = (b - c).length() > spacing;
  Cartesian const mab = 0.5 * (a + b);
  Cartesian const mac = 0.5 * (a + c);
  Cartesian const mbc = 0.5 * (b + c);
  if (ab && ac) Subdivide(a, mab, mac, spacing, false, line);
  if (ab && bc) Subdivide(b, mab, mbc, spacing, false, line);
  if (ac && bc) Subdivide(c, mac, mbc, spacing, false, line);
  if (ab && ac && bc) Subdivide(mab, mbc, mac, spacing, true, line);
}

}  // namespace

// Ends the line, so it suits only the last three operands of a statement.
void WriteRIBThree(std::ostream& os, double a, double b, double c) {
  WriteNumber(os, a);
  os << " ";
  WriteNumber(os, b);
  os << " ";
  WriteNumber(os, c);
  os << "\n";
}

RIBOrientation::RIBOrientation(Cartesian const& from, Cartesian const& to) {
  Cartesian d = to - from;
  d.normalize(1.0);
  // For d = (1, 0, 0) the axis is (0, -1, 0) and the angle -90, which is +90 about y and carries z
  // onto x.
  axis = Cartesian::CrossProduct(d, Cartesian(0.0, 0.0, 1.0, 1.0));
  // A unit direction along z can give a cosine a rounding past 1, and acos of that is NaN.
  double const cosine =
      std::clamp(Cartesian::DotProduct(d, Cartesian(0.0, 0.0, -1.0, 1.0)), -1.0, 1.0);
  angle = std::acos(cosine) * -57.29577951308232;
  // Along z the cross product vanishes and leaves no direction to turn about. For +z the angle is
  // -180, and a half turn about y carries z onto -z, where the mirrored line points.
  if (axis.length() < 1e-7) axis = Cartesian(0.0, 1.0, 0.0, 1.0);
}

bool RIBOrientation::rotates() const { return Rotates(angle, axis); }

void WriteRIBCone(std::ostream& os, Volume const&, matrix const&, Cartesian const&, double, bool,
                  bool, std::vector<Cartesian> const& vertices, double radius,
                  double const* colour, double alpha) {
  if (vertices.size() < 2) return;
  RIBOrientation const o(vertices[0], vertices[1]);
  double const h = Height(vertices);
  BlockHead(os, colour, alpha, vertices[0], o.angle, o.axis, false);
  os << "\t\t\tCone ";
  WriteNumber(os, h);
  os << " ";
  WriteNumber(os, radius);
  os << " 360\n";
  os << "\n\t\tAttributeEnd\n\n";
  // The base disk gets a second block with the same frame, so height 0 puts it exactly at vertex
  // 0.
  BlockHead(os, colour, alpha, vertices[0], o.angle, o.axis, false);
  Disk(os, 0.0, radius);
}

void WriteRIBUnCappedCylinder(std::ostream& os, double const* colour, double alpha,
                              std::vector<Cartesian> const& vertices, double radius, double angle,
                              Cartesian const& axis, bool unlit) {
  if (vertices.size() < 2) return;
  BlockHead(os, colour, alpha, vertices[0], angle, axis, unlit);
  os << "\t\t\tCylinder ";
  WriteNumber(os, radius);
  os << " 0 ";
  WriteNumber(os, Height(vertices));
  os << " 360\n";
  os << "\n\t\tAttributeEnd\n";
}

void WriteRIBCappedCylinder(std::ostream& os, double const* colour, double alpha,
                            std::vector<Cartesian> const& vertices, double radius, double angle,
                            Cartesian const& axis, bool unlit) {
  if (vertices.size() < 2) return;
  WriteRIBUnCappedCylinder(os, colour, alpha, vertices, radius, angle, axis, unlit);
  // The uncapped writer ends without a blank line, so this one separates it from the first disk
  // block.
  os << "\n";
  BlockHead(os, colour, alpha, vertices[0], angle, axis, false);
  Disk(os, 0.0, radius);
  // Both disks need the angle and axis of the tube; only the height differs, 0 for vertex 0 and
  // the full length for vertex 1.
  BlockHead(os, colour, alpha, vertices[0], angle, axis, false);
  Disk(os, Height(vertices), radius);
}

void WriteRIBSubdivideRenderDots(std::ostream& os, Cartesian const& a, Cartesian const& b,
                                 Cartesian const& c, double const& dotSpacing, bool writeCorners) {
  Subdivide(a, b, c, dotSpacing, writeCorners,
            [&os](Cartesian const& p, Cartesian const& q, Cartesian const& r) {
              MirroredPoint(os, p);
              MirroredPoint(os, q);
              MirroredPoint(os, r);
              os << "\n";
            });
}

// Walks the triangle exactly as the position writer does and ignores the points. Given the same
// corners, spacing and flag, it writes one colour for each point, so the same three numbers appear
// three times per line.
void WriteRIBSubdivideRenderDotColours(std::ostream& os, Cartesian const& a, Cartesian const& b,
                                       Cartesian const& c, double const& dotSpacing,
                                       double const* colour, bool writeCorners) {
  Subdivide(a, b, c, dotSpacing, writeCorners,
            [&os, colour](Cartesian const&, Cartesian const&, Cartesian const&) {
              for (int k = 0; k < 3; ++k) {
                for (int i = 0; i < 3; ++i) {
                  os << " ";
                  WriteNumber(os, colour[i]);
                }
              }
              os << "\n";
            });
}

void WriteRIBDots(std::ostream& os, std::vector<Primitive*> const& primitives, double alpha,
                  double dotSpacing, double dotSize, bool multiColoured, double) {
  os << "\t\tAttributeBegin\n";
  os << "\t\t\tSurface \"paintedplastic\" \"Ka\" 1.0 \"Kd\" 1.0 \"Ks\" 0.0\n";
  // With no primitives there is no colour to read, and the Color statement is left out.
  if (!multiColoured && !primitives.empty()) {
    double const* c = primitives[0]->GetColour();
    os << "\t\t\tColor ";
    WriteRIBThree(os, c[0], c[1], c[2]);
  }
  os << "\t\t\tOpacity ";
  WriteRIBThree(os, alpha, alpha, alpha);
  os << "\t\t\tPoints \"constantwidth\" ";
  WriteNumber(os, dotSize * 0.03);
  os << "\"P\" [\n";

  // Each complete triple whose three primitives have a vertex, in both arrays alike.
  auto triples = [&primitives](auto const& visit) {
    // Adding to i rather than subtracting from size() avoids unsigned wrap-around on lists shorter
    // than two. Five primitives give one triple, and the last two are ignored.
    for (std::size_t i = 0; i + 2 < primitives.size(); i += 3) {
      Cartesian a, b, c;
      if (!Corner(primitives[i], a) || !Corner(primitives[i + 1], b) ||
          !Corner(primitives[i + 2], c))
        continue;
      visit(i, a, b, c);
    }
  };
  triples([&](std::size_t, Cartesian const& a, Cartesian const& b, Cartesian const& c) {
    WriteRIBSubdivideRenderDots(os, a, b, c, dotSpacing, true);
  });
  os << "\t\t\t]\n";
  // RIB expects as many "Cs" colours as "P" points. Using the same triples, spacing and corner
  // flag for both keeps the counts equal, so a change to one pass must be made to the other.
  if (multiColoured) {
    os << "\t\t\t\"Cs\" [\n";
    triples([&](std::size_t i, Cartesian const& a, Cartesian const& b, Cartesian const& c) {
      double mean[3];
      for (int k = 0; k < 3; ++k) {
        // Averaged per channel: reds of 1, 0.5 and 0 give 0.5 for every point of the triangle.
        mean[k] = (primitives[i]->GetColour()[k] + primitives[i + 1]->GetColour()[k] +
                   primitives[i + 2]->GetColour()[k]) /
                  3.0;
      }
      WriteRIBSubdivideRenderDotColours(os, a, b, c, dotSpacing, mean, true);
    });
    os << "\t\t\t]\n";
  }
  os << "\t\tAttributeEnd\n";
}

// The empty bodies are still needed, because the header exports these functions and callers must
// be able to link to them.
void RIRenderDots(std::vector<Primitive*> const&, double, double, double, bool, double) {}
void RIRenderSubdivideRenderDots(Cartesian const&, Cartesian const&, Cartesian const&,
                                 double const&, bool) {}
void RIRenderSubdivideRenderDotColours(Cartesian const&, Cartesian const&, Cartesian const&,
                                       double const&, double const*, bool) {}
void RIRenderCappedCylinder(double const*, double, std::vector<Cartesian> const&, double, double,
                            Cartesian const&, bool) {}
void RIRenderUnCappedCylinder(double const*, double, std::vector<Cartesian> const&, double,
                              double, Cartesian const&, bool) {}
