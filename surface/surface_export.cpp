// The surface handed to everything other than OpenGL: one POV-Ray mesh2 written straight from
// the mesh, PostScript through simple pieces, the pieces themselves and the raw corner dots.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "primitives/exportframe.h"
#include "primitives/lines.h"
#include "primitives/polygons.h"
#include "surface/CXXSurface.h"
#include "surface/surface.h"

namespace {

// A corner's position, normal and colour; what the mesh does not carry reads as (0, 0, 0) for
// the first two and grey 0.5 for the colour.
struct Corner {
  Cartesian position;
  Cartesian normal;
  double colour[3];
};

// The mesh's property handles, looked up once per walk rather than by name at every corner.
struct CornerHandles {
  // A handle is negative when the mesh has no property of that name. The handles are taken from
  // one mesh and are meant for reading that same mesh.
  explicit CornerHandles(CXXSurface const& mesh)
      : vertices(mesh.getReadVectorHandle("vertices")),
        normals(mesh.getReadVectorHandle("normals")),
        colour(mesh.getReadVectorHandle("colour")) {}
  int vertices, normals, colour;
};

Cartesian ReadVector(CXXSurface const& mesh, int handle, int vertex) {
  // The array starts at the fallback value, which is what remains when the property is missing.
  // The fourth component read is dropped and replaced by 1.0.
  double v[4] = {0.0, 0.0, 0.0, 0.0};
  mesh.getCoord(handle, vertex, v);
  return Cartesian(v[0], v[1], v[2], 1.0);
}

void ReadColour(CXXSurface const& mesh, int handle, int vertex, double* rgb) {
  double v[4] = {0.5, 0.5, 0.5, 0.5};
  mesh.getCoord(handle, vertex, v);
  for (int c = 0; c < 3; ++c) rgb[c] = v[c];
}

// A triangle corner is first turned into a vertex number, and all three properties are read at
// that number, so triangles sharing a vertex get identical data for it.
Corner ReadCorner(CXXSurface const& mesh, CornerHandles const& h, int triangle, int corner) {
  int const vertex = mesh.vertex(triangle, corner);
  Corner k;
  k.position = ReadVector(mesh, h.vertices, vertex);
  k.normal = ReadVector(mesh, h.normals, vertex);
  ReadColour(mesh, h.colour, vertex, k.colour);
  return k;
}

bool HasPositions(CXXSurface const& mesh) { return mesh.getReadVectorHandle("vertices") >= 0; }

// A spacing that is not positive would halve the edges for ever.
bool Subdivides(double spacing) { return spacing > 0.0; }

void AppendCorners(Cartesian const& p1, Cartesian const& p2, Cartesian const& p3,
                   double* colour, double size, std::vector<Primitive*>& out) {
  // Each dot is a new object that passes to whoever owns the list. The position is given twice, as
  // the point and as the element's origin.
  for (Cartesian const* p : {&p1, &p2, &p3}) out.push_back(new PointElement(*p, colour, *p, size, 1.0));
}

// Both free forms: `longer(p, q)` says whether an edge is to be halved.
template <typename Longer>
void SubdividedDots(Cartesian const& p1, Cartesian const& p2, Cartesian const& p3,
                    double* colour, double size, std::vector<Primitive*>& out, bool corners,
                    Longer const& longer) {
  if (corners) AppendCorners(p1, p2, p3, colour, size, out);
  // All three tests are made on the undivided edges, before any recursion. Every smaller triangle
  // has edges half as long as this one's, so with a positive spacing the recursion ends.
  bool const long12 = longer(p1, p2);
  bool const long13 = longer(p1, p3);
  bool const long23 = longer(p2, p3);
  Cartesian const m12 = (p1 + p2) * 0.5;
  Cartesian const m13 = (p1 + p3) * 0.5;
  Cartesian const m23 = (p2 + p3) * 0.5;
  if (long12 && long13) SubdividedDots(p1, m12, m13, colour, size, out, false, longer);
  if (long12 && long23) SubdividedDots(p2, m23, m12, colour, size, out, false, longer);
  if (long13 && long23) SubdividedDots(p3, m13, m23, colour, size, out, false, longer);
  // Only the middle triangle is asked for its corners, which are the three midpoints; the outer
  // ones would repeat them. Midpoints therefore become dots only where all three edges are long.
  // An equilateral triangle of side 1 with spacing 0.4 gives 3 corners, 3 midpoints, then 3 from
  // each of the 4 triangles of side 0.5, 18 in all; sides of 0.25 stop it.
  if (long12 && long13 && long23) SubdividedDots(m12, m23, m13, colour, size, out, true, longer);
}

double SquaredDistance(Cartesian const& p, Cartesian const& q) {
  double const dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return dx * dx + dy * dy + dz * dz;
}

void WriteTexture(PovText& fp, double const* rgb, int transparent, double alpha, bool last) {
  fp << (transparent ? "  texture{pigment{rgbt< " : "  texture{pigment{rgb< ");
  fp.Number(rgb[0]);
  fp << ", ";
  fp.Number(rgb[1]);
  fp << ", ";
  fp.Number(rgb[2]);
  if (transparent) {
    fp << ", ";
    // POV-Ray's fourth component is transmittance, the opposite of opacity: alpha 0.25 is written
    // as 0.75.
    fp.Number(1.0 - alpha);
  }
  fp << (last ? ">}finish {diffuse 1.0 specular 1.0}}\n" : ">}finish {diffuse 1.0 specular 1.0}},\n");
}

}  // namespace

void GetSimpleSubdividedDots(double* p1, double* p2, double* p3, double* colour, double size,
                             double squaredSpacing, std::vector<Primitive*>& out, bool corners) {
  Cartesian const a(p1[0], p1[1], p1[2], 1.0);
  Cartesian const b(p2[0], p2[1], p2[2], 1.0);
  Cartesian const c(p3[0], p3[1], p3[2], 1.0);
  if (!Subdivides(squaredSpacing)) {
    if (corners) AppendCorners(a, b, c, colour, size, out);
    return;
  }
  SubdividedDots(a, b, c, colour, size, out, corners,
                 [squaredSpacing](Cartesian const& p, Cartesian const& q) {
                   // Comparing squares avoids a square root per edge; a spacing of 0.2 arrives
                   // here as 0.04. An edge exactly as long as the spacing is not halved.
                   return SquaredDistance(p, q) > squaredSpacing;
                 });
}

void GetSimpleSubdividedDots(Cartesian const& p1, Cartesian const& p2, Cartesian const& p3,
                             double* colour, double size, double spacing,
                             std::vector<Primitive*>& out, bool corners) {
  if (!Subdivides(spacing)) {
    if (corners) AppendCorners(p1, p2, p3, colour, size, out);
    return;
  }
  SubdividedDots(p1, p2, p3, colour, size, out, corners,
                 [spacing](Cartesian const& p, Cartesian const& q) {
                   return (p - q).length() > spacing;
                 });
}

void surface::DrawPovray(std::ofstream& stream, Quat const& quat, double, double ox, double oy,
                         double oz, matrix const& objrotmatrix, Cartesian const& objorigin,
                         Volume const& v) {
  CXXSurface const& mesh = *theSurface;
  CornerHandles const h(mesh);
  ExportFrame const frame(quat, ox, oy, oz, objrotmatrix, objorigin);
  // Normals are directions, so they take only the two rotations, the object's first and then the
  // view's, without the shifts that positions get from the frame.
  ExportFrame::Turn const view(quat.getMatrix()), object(objrotmatrix);
  int const n = mesh.numberOfVertices();
  PovText fp(stream);
  auto count = [&] {
    fp << "  ";
    fp.Integer(n);
    fp << ",\n";
  };

  fp << "mesh2 {\n";
  fp << "  vertex_vectors {\n";
  count();
  // Every vertex is written, even those outside the clipping volume, because faces refer to
  // vertices by their place in this list. Leaving one out would shift all later numbers.
  for (int i = 0; i < n; ++i)
    fp.Point(frame.ViewPoint(ReadVector(mesh, h.vertices, i)), i + 1 < n ? ">,\n" : ">\n");
  fp << "  }\n";

  fp << "  normal_vectors {\n";
  count();
  for (int i = 0; i < n; ++i) {
    Cartesian q = view * (object * ReadVector(mesh, h.normals, i));
    q.normalize(1.0);
    fp.Point(q, i + 1 < n ? ">,\n" : ">\n");
  }
  fp << "  }\n";

  // There is one texture per vertex in vertex order, so a vertex number also serves as its texture
  // number in the face list.
  fp << "  texture_list {\n";
  count();
  for (int i = 0; i < n; ++i) {
    double rgb[3];
    ReadColour(mesh, h.colour, i, rgb);
    WriteTexture(fp, rgb, transparent, alpha, i + 1 == n);
  }
  fp << "  }\n";

  // Only faces are clipped, by corner 0 of each. A mesh without vertices has no faces to write.
  int const t = n > 0 ? mesh.numberOfTriangles() : 0;
  std::vector<int> kept;
  for (int i = 0; i < t; ++i)
    if (frame.Inside(ReadVector(mesh, h.vertices, mesh.vertex(i, 0)), v)) kept.push_back(i);
  fp << "  face_indices {\n";
  if (t > 0) {
    fp << "  ";
    // The count includes the closing < 0,0,0 > face, so 3 kept triangles are announced as 4. When
    // clipping removes them all, the count is 1 and the list still holds that one face.
    fp.Integer(static_cast<long long>(kept.size() + 1));
    fp << ",\n";
  } else {
    fp << "  0,\n";
  }
  for (int i : kept) {
    // Each corner's number once, for both lists.
    std::string const a = std::to_string(mesh.vertex(i, 0));
    std::string const b = std::to_string(mesh.vertex(i, 1));
    std::string const c = std::to_string(mesh.vertex(i, 2));
    // The triple in brackets picks the vertices and the three numbers after it pick the texture of
    // each corner, as in < 4, 7, 9>,4,7,9. The trailing comma is always right because the closing
    // face follows.
    fp << "  < " << a << ", " << b << ", " << c << ">," << a << "," << b << "," << c << ",\n";
  }
  if (t > 0) fp << "  < 0,0,0 >,\n";
  fp << "  }\n";
  fp << "}\n";
}

void surface::DrawPostScript(std::ofstream& fp, Quat const& quat, double radius, double ox,
                             double oy, double oz, matrix const& objrotmatrix,
                             Cartesian const& objorigin, double xoff, double yoff, double xscale,
                             double yscale, double xscaleps, Volume const& v) {
  // The two negative bounds ask for all triangles. The pieces belong to this method, which deletes
  // each one once it is drawn; a style without pieces writes nothing.
  std::vector<Primitive*> const pieces = GetSimplePrimitives(v, objrotmatrix, objorigin, -1, -1);
  std::cout << "Got " << pieces.size() << " simple surface primitives\n";
  for (Primitive* piece : pieces) {
    piece->DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                          xscale, yscale, xscaleps, v);
    delete piece;
  }
}

std::vector<Primitive*> surface::GetSimplePrimitives(Volume const&, matrix const&,
                                                     Cartesian const&, int first,
                                                     int last) const {
  std::vector<Primitive*> pieces;
  CXXSurface const& mesh = *theSurface;
  int const triangles = mesh.numberOfTriangles();
  int lo = 0, hi = triangles;
  // Bounds are cut to the mesh: of 10 triangles, 8 to 50 gives triangles 8 and 9. A first bound at
  // or past the last gives an empty list.
  if (first >= 0 && last >= 0) {
    lo = std::min(first, triangles);
    hi = std::min(last, triangles);
  }
  if (style != 0 && style != 1 && style != 2) {
    std::cout << "Unknown surface style in surface::GetSimplePrimitives\n";
    return pieces;
  }
  bool const positions = HasPositions(mesh);
  CornerHandles const h(mesh);
  double const threshold = dotSpacing * dotSpacing;
  // Surfaces come by the million: each triangle's lists are built once and moved into it.
  if (style == 0 && hi > lo) pieces.reserve(static_cast<std::size_t>(hi - lo));
  auto colourOf = [](Corner const& c) {
    return Cartesian(c.colour[0], c.colour[1], c.colour[2], 1.0);
  };
  for (int t = lo; t < hi; ++t) {
    Corner k[3] = {ReadCorner(mesh, h, t, 0), ReadCorner(mesh, h, t, 1), ReadCorner(mesh, h, t, 2)};
    if (style == 0) {
      Cartesian const centre = (k[0].position + k[1].position + k[2].position) / 3.0;
      // The third corner's colour is the element's single colour, while SetColours below supplies
      // one for each corner. The centre of the triangle serves as the piece's origin.
      auto* piece = new TriangleElement({k[0].position, k[1].position, k[2].position},
                                        k[2].colour, centre, alpha, textured);
      piece->SetNormals({k[0].normal, k[1].normal, k[2].normal});
      piece->SetColours({colourOf(k[0]), colourOf(k[1]), colourOf(k[2])});
      pieces.push_back(piece);
    } else if (style == 1) {
      // The corners are added here for any mesh, and again by the subdivision when there are
      // positions. A triangle with no edge over the spacing thus yields six dots with positions
      // and three without.
      for (Corner& c : k)
        pieces.push_back(new PointElement(c.position, c.colour, c.position, dotSize, alpha));
      if (positions) {
        double p[3][3];
        for (int c = 0; c < 3; ++c) {
          p[c][0] = k[c].position.x;
          p[c][1] = k[c].position.y;
          p[c][2] = k[c].position.z;
        }
        // The subdivision makes its dots with alpha 1, so this marks where they start and the loop
        // below gives just those the surface's alpha.
        std::size_t const from = pieces.size();
        GetSimpleSubdividedDots(p[0], p[1], p[2], k[2].colour, dotSize, threshold, pieces, true);
        for (std::size_t i = from; i < pieces.size(); ++i) pieces[i]->SetAlpha(alpha);
      }
    } else {
      // Each edge is split at its middle so that either half can take the colour of its own
      // corner. An edge between a red and a blue vertex is drawn half red, half blue.
      Cartesian const ab = (k[0].position + k[1].position) * 0.5;
      Cartesian const ac = (k[0].position + k[2].position) * 0.5;
      Cartesian const bc = (k[1].position + k[2].position) * 0.5;
      struct HalfEdge {
        Corner const& corner;
        Cartesian const& middle;
      };
      // The entries refer to the corners and midpoints of this pass of the loop and must not
      // outlive it.
      HalfEdge const edges[6] = {{k[0], ab}, {k[1], ab}, {k[1], bc},
                                 {k[2], bc}, {k[2], ac}, {k[0], ac}};
      for (HalfEdge const& e : edges) {
        // Halves of practically no length, as in a collapsed triangle, are left out, so a triangle
        // can give fewer than six lines.
        if ((e.middle - e.corner.position).length() <= 0.00001) continue;
        pieces.push_back(new LineElement({e.corner.position, e.middle}, e.corner.colour,
                                         e.corner.position, lineWidth,
                                         static_cast<double>(textured)));
      }
    }
  }
  return pieces;
}

// The style is not consulted, and a vertex is repeated for each triangle that uses it: a closed
// tetrahedron has 4 vertices but gives 12 dots.
std::vector<Primitive*> surface::GetRawDots() const {
  std::vector<Primitive*> dots;
  CXXSurface const& mesh = *theSurface;
  CornerHandles const h(mesh);
  for (int t = 0; t < mesh.numberOfTriangles(); ++t) {
    for (int c = 0; c < 3; ++c) {
      Corner k = ReadCorner(mesh, h, t, c);
      dots.push_back(new PointElement(k.position, k.colour, k.position, dotSize, alpha));
    }
  }
  return dots;
}
