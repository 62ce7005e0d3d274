#include "primitives/polygons.h"

#include <iostream>
#include <utility>

#include "primitives/drawcolour.h"
#include "primitives/glheaders.h"

Cartesian PlaneNormal(Cartesian const& a, Cartesian const& b, Cartesian const& c) {
  Cartesian n = Cartesian::CrossProduct(b - a, c - a);
  n.normalize();
  return n;
}

namespace {

void Vertexf(Cartesian const& p) {
  glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

void Normalf(Cartesian const& n) {
  glNormal3f(static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z));
}

// Face normal (P1 - P0) x (P2 - P0) for each of `copies` vertices.
std::vector<Cartesian> FaceNormals(std::vector<Cartesian> const& v, int copies) {
  if (v.size() < 3) return {};
  Cartesian n = Cartesian::CrossProduct(v[1] - v[0], v[2] - v[0]);
  return std::vector<Cartesian>(copies, n);
}

}  // namespace

#define QEL_FILLED_COMMON(Element)                                                          \
  Element::Element() = default;                                                             \
  Element::~Element() = default;                                                            \
  void Element::set_draw_colour(float const* c) { qelcolour::Poly(*this, c); }                   \
  bool Element::isLine() const { return false; }

#define QEL_FILLED_CONSTRUCTOR(Element)                                                    \
  Element::Element(std::vector<Cartesian> vertices_, double const* colour_,                \
                   Cartesian const& origin_, double alpha_, int textured_) {               \
    alpha = alpha_;                                                                        \
    SetColour(colour_);                                                                    \
    origin = origin_;                                                                      \
    vertices = std::move(vertices_);                                                       \
    textured = textured_;

QEL_FILLED_COMMON(TriangleElement)
QEL_FILLED_COMMON(QuadElement)
QEL_FILLED_COMMON(QuadStripElement)
QEL_FILLED_COMMON(TriangleStripElement)
QEL_FILLED_COMMON(TriangleFanElement)
QEL_FILLED_COMMON(PolygonElement)

QEL_FILLED_CONSTRUCTOR(TriangleElement)
  normals = FaceNormals(vertices, 3);
}
QEL_FILLED_CONSTRUCTOR(QuadElement)
  normals = FaceNormals(vertices, 4);
}
QEL_FILLED_CONSTRUCTOR(QuadStripElement)
}
QEL_FILLED_CONSTRUCTOR(TriangleStripElement)
}
QEL_FILLED_CONSTRUCTOR(TriangleFanElement)
}
QEL_FILLED_CONSTRUCTOR(PolygonElement)
}

#undef QEL_FILLED_COMMON
#undef QEL_FILLED_CONSTRUCTOR

// Drawing

void TriangleElement::draw(double const*, int) {
  glBegin(GL_TRIANGLES);
  for (std::size_t i = 0; i < vertices.size() && i < 3; ++i) {
    if (i < normals.size()) glNormal3d(normals[i].x, normals[i].y, normals[i].z);
    if (i < colours.size()) glColor4d(colours[i].x, colours[i].y, colours[i].z, alpha);
    glVertex3d(vertices[i].x, vertices[i].y, vertices[i].z);
  }
  glEnd();
}

void QuadElement::draw(double const*, int) {
  glBegin(GL_QUADS);
  for (std::size_t i = 0; i < vertices.size() && i < 4; ++i) {
    if (i < normals.size()) Normalf(normals[i]);
    Vertexf(vertices[i]);
  }
  glEnd();
}

void QuadStripElement::draw(double const*, int) {
  glEnable(GL_LIGHTING);
  std::size_t n = vertices.size();
  glBegin(GL_QUAD_STRIP);
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 2 == 0 && i + 2 < n) Normalf(PlaneNormal(vertices[i], vertices[i + 1], vertices[i + 2]));
    Vertexf(vertices[i]);
  }
  glEnd();
}

void TriangleStripElement::draw(double const*, int) {
  std::size_t n = vertices.size();
  glBegin(GL_TRIANGLE_STRIP);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 2 < n) Normalf(PlaneNormal(vertices[i], vertices[i + 1], vertices[i + 2]));
    Vertexf(vertices[i]);
  }
  glEnd();
}

void TriangleFanElement::draw(double const*, int) {
  std::size_t n = vertices.size();
  if (n < 3) return;
  std::vector<Cartesian> const& v = vertices;
  Cartesian first = PlaneNormal(v[0], v[1], v[2]);
  glBegin(GL_TRIANGLE_FAN);
  Normalf(first);
  Vertexf(v[0]);
  Vertexf(v[1]);
  Vertexf(v[2]);
  for (std::size_t i = 3; i + 1 < n; ++i) {
    Normalf(PlaneNormal(v[0], v[i - 1], v[i]));
    Vertexf(v[i]);
  }
  if (n > 3) {
    bool closes = (v[n - 1] - v[1]).length() < 0.0001;
    Normalf(closes ? first : PlaneNormal(v[0], v[n - 2], v[n - 1]));
    Vertexf(v[n - 1]);
  }
  glEnd();
}

void PolygonElement::draw(double const*, int) {
  std::size_t n = vertices.size();
  if (n < 3) return;
  glBegin(GL_POLYGON);
  Normalf(Cartesian::CrossProduct(vertices[0] - vertices[1], vertices[1] - vertices[2]));
  bool per_vertex = normals.size() == n;
  for (std::size_t i = 0; i < n; ++i) {
    if (per_vertex) Normalf(normals[i]);
    Vertexf(vertices[i]);
  }
  glEnd();
}

// Decomposition: every piece, whatever the volume, rotation and range.

std::vector<Primitive*> TriangleElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                             Cartesian const&, int, int) const {
  auto* piece = new Triangle(vertices, colour, origin, alpha, textured);
  piece->SetNormals(normals);
  return {piece};
}

std::vector<Primitive*> QuadElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                         Cartesian const&, int, int) const {
  auto* piece = new Quad(vertices, colour, origin, alpha, textured);
  piece->SetNormals(normals);
  return {piece};
}

std::vector<Primitive*> PolygonElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                            Cartesian const&, int, int) const {
  auto* piece = new QelPolygon(vertices, colour, origin, alpha, textured);
  piece->SetNormals(normals);
  return {piece};
}

std::vector<Primitive*> QuadStripElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                              Cartesian const&, int,
                                                              int) const {
  std::vector<Primitive*> pieces;
  std::vector<Cartesian> const& v = vertices;
  for (std::size_t k = 0; 2 * k + 3 < v.size(); ++k)
    pieces.push_back(new QuadElement({v[2 * k], v[2 * k + 1], v[2 * k + 3], v[2 * k + 2]}, colour,
                                     v[2 * k], alpha, textured));
  return pieces;
}

int QuadStripElement::GetNumberOfSimplePrimitives() const {
  int n = static_cast<int>(vertices.size());
  return n >= 4 ? n / 2 - 1 : 0;
}

std::vector<Primitive*> TriangleStripElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                                  Cartesian const&, int,
                                                                  int) const {
  std::vector<Primitive*> pieces;
  std::vector<Cartesian> const& v = vertices;
  for (std::size_t k = 0; k + 2 < v.size(); ++k)
    pieces.push_back(
        new TriangleElement({v[k], v[k + 1], v[k + 2]}, colour, v[k], alpha, textured));
  return pieces;
}

int TriangleStripElement::GetNumberOfSimplePrimitives() const {
  int n = static_cast<int>(vertices.size());
  return n >= 3 ? n - 2 : 0;
}

std::vector<Primitive*> TriangleFanElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                                Cartesian const&, int,
                                                                int) const {
  std::vector<Primitive*> pieces;
  std::vector<Cartesian> const& v = vertices;
  if (v.size() < 3) return pieces;
  std::vector<Cartesian> fan_normals(3, PlaneNormal(v[0], v[1], v[2]));
  for (std::size_t k = 2; k < v.size(); ++k) {
    auto* piece = new TriangleElement({v[0], v[k], v[k - 1]}, colour, v[0], alpha, textured);
    piece->SetNormals(fan_normals);
    pieces.push_back(piece);
  }
  return pieces;
}

// Stand-alone twins

#define QEL_STANDALONE_FILLED(Name, Element)                                                \
  Name::Name() = default;                                                                   \
  Name::Name(std::vector<Cartesian> const& vertices_, double const* colour_,                \
             Cartesian const& origin_, double alpha_, int textured_)                        \
      : Element(vertices_, colour_, origin_, alpha_, textured_) {}                          \
  Name::~Name() = default;                                                                  \
  void Name::draw(double const* override_colour, int selective_override) {                  \
    glEnable(GL_LIGHTING);                                                                  \
    Element::draw(override_colour, selective_override);                                     \
  }                                                                                         \
  bool Name::isLine() const { return false; }

QEL_STANDALONE_FILLED(Triangle, TriangleElement)
QEL_STANDALONE_FILLED(Quad, QuadElement)
QEL_STANDALONE_FILLED(QuadStrip, QuadStripElement)
QEL_STANDALONE_FILLED(TriangleStrip, TriangleStripElement)
QEL_STANDALONE_FILLED(TriangleFan, TriangleFanElement)
QEL_STANDALONE_FILLED(QelPolygon, PolygonElement)

#undef QEL_STANDALONE_FILLED
