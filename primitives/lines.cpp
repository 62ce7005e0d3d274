/*
 * Builds line, dash and dot primitives, draws them in immediate-mode OpenGL and breaks some of
 * them into simpler ones. The stand-alone classes wrap their vertices in glBegin and glEnd, while
 * the element classes emit them bare and so must be drawn inside a block the caller has opened.
 * The constructors fill fields inherited from Primitive, which draw, GetSimplePrimitives and the
 * export writers read later.
 */
#include "primitives/lines.h"

#include "primitives/dashes.h"
#include "primitives/drawcolour.h"
#include "primitives/glheaders.h"

namespace {

void Vertex(Cartesian const& p) {
  glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// The two ends of a segment; a line without both draws nothing.
void SegmentVertices(std::vector<Cartesian> const& vertices) {
  if (vertices.size() < 2) return;
  Vertex(vertices[0]);
  Vertex(vertices[1]);
}

// Each dash becomes one independent GL_LINES pair, so the gaps need no vertices of their own; the
// helper has to run inside an open GL_LINES block.
void DashVertices(std::vector<Cartesian> const& vertices, double dash_length) {
  if (vertices.size() < 2) return;
  qeldash::ForEachDash(vertices[0], vertices[1], dash_length,
                       [](Cartesian const& start, Cartesian const& end) {
                         Vertex(start);
                         Vertex(end);
                       });
}

constexpr double kDefaultDashLength = 0.2;

}  // namespace

// Line

Line::Line() = default;

Line::Line(std::vector<Cartesian> const& vertices_, double const* colour_, Cartesian const& origin_,
           double size_, double alpha_) {
  vertices = vertices_;
  SetColour(colour_);
  origin = origin_;
  size = size_;
  alpha = alpha_;
}

Line::~Line() = default;

void Line::draw(double const*, int) {
  glBegin(GL_LINES);
  SegmentVertices(vertices);
  glEnd();
}

void Line::set_draw_colour(float const* c) { qelcolour::Line(*this, c); }
bool Line::isLine() const { return true; }

std::vector<Primitive*> Line::GetSimplePrimitives(Volume const&, matrix const&, Cartesian const&,
                                                  int, int) const {
  // The caller receives a raw pointer to a new object that nothing here keeps or deletes.
  // LineElement inherits this method, so its simple form is a Line that opens its own block and
  // can be drawn outside a collection.
  return {new Line(vertices, colour, origin, size, alpha)};
}

// LineElement

LineElement::LineElement() = default;

// DashLineElement passes its alpha through this constructor, so a new dash element starts opaque
// too.
LineElement::LineElement(std::vector<Cartesian> const& vertices_, double const* colour_,
                         Cartesian const& origin_, double size_, double)
    : Line(vertices_, colour_, origin_, size_, 1.0) {}

LineElement::~LineElement() = default;
// No glBegin here: a nested one is an error in OpenGL, and one shared block lets a collection send
// many segments together.
void LineElement::draw(double const*, int) { SegmentVertices(vertices); }
bool LineElement::isLine() const { return true; }

// DashLineElement

DashLineElement::DashLineElement() : dash_length(kDefaultDashLength) {}

DashLineElement::DashLineElement(std::vector<Cartesian> const& vertices_, double const* colour_,
                                 Cartesian const& origin_, double size_, double alpha_)
    : LineElement(vertices_, colour_, origin_, size_, alpha_), dash_length(kDefaultDashLength) {}

DashLineElement::~DashLineElement() = default;

void DashLineElement::draw(double const*, int) { DashVertices(vertices, dash_length); }
bool DashLineElement::isLine() const { return true; }

void DashLineElement::SetDashLength(double length) {
  // Both constructors start at 0.2 and this is the only other assignment here, so the length
  // handed to ForEachDash stays above zero.
  if (length > 0.0) dash_length = length;
}

std::vector<Primitive*> DashLineElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                             Cartesian const&, int, int) const {
  std::vector<Primitive*> pieces;
  if (vertices.size() < 2) return pieces;
  qeldash::ForEachDash(vertices[0], vertices[1], dash_length,
                       [&](Cartesian const& start, Cartesian const& end) {
                         pieces.push_back(new Line({start, end}, colour, start, size, alpha));
                       });
  return pieces;
}

// DashLine

DashLine::DashLine() : dash_length(kDefaultDashLength) {}

DashLine::DashLine(std::vector<Cartesian> const& vertices_, double const* colour_,
                   Cartesian const& origin_, double size_, double alpha_)
    : dash_length(kDefaultDashLength) {
  vertices = vertices_;
  SetColour(colour_);
  origin = origin_;
  size = size_;
  alpha = alpha_;
}

DashLine::~DashLine() = default;

void DashLine::draw(double const*, int) {
  // Lighting and width have to be set before glBegin, because OpenGL rejects these calls inside a
  // block. Neither is put back afterwards, so later drawing inherits them.
  glDisable(GL_LIGHTING);
  glLineWidth(static_cast<float>(size));
  glBegin(GL_LINES);
  DashVertices(vertices, dash_length);
  glEnd();
}

void DashLine::set_draw_colour(float const* c) { qelcolour::Line(*this, c); }
bool DashLine::isLine() const { return true; }

std::vector<Primitive*> DashLine::GetSimplePrimitives(Volume const&, matrix const&,
                                                      Cartesian const&, int, int) const {
  return {};
}

// LineStrip

LineStrip::LineStrip() = default;

LineStrip::LineStrip(std::vector<Cartesian> const& vertices_, double const* colour_,
                     Cartesian const& origin_, double size_, double alpha_) {
  vertices = vertices_;
  SetColour(colour_);
  origin = origin_;
  size = size_;
  alpha = alpha_;
}

LineStrip::~LineStrip() = default;

void LineStrip::draw(double const*, int) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLineWidth(static_cast<float>(size));
  glBegin(GL_LINES);
  // OpenGL takes the vertices two at a time: five vertices give the segments 0-1 and 2-3, and the
  // fifth is ignored.
  for (Cartesian const& p : vertices) Vertex(p);
  glEnd();
  glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
}

void LineStrip::set_draw_colour(float const* c) { qelcolour::Line(*this, c); }
bool LineStrip::isLine() const { return true; }

std::vector<Primitive*> LineStrip::GetSimplePrimitives(Volume const&, matrix const&,
                                                       Cartesian const&, int, int) const {
  return {};
}

// Point

Point::Point() { vertices.push_back(Cartesian()); }

Point::Point(Cartesian const& position, double const* colour_, Cartesian const& origin_,
             double size_, double alpha_) {
  vertices.push_back(position);
  SetColour(colour_);
  origin = origin_;
  size = size_;
  alpha = alpha_;
}

Point::~Point() = default;

void Point::draw(double const*, int) {
  glPointSize(static_cast<float>(size));
  glBegin(GL_POINTS);
  if (!vertices.empty()) Vertex(vertices[0]);
  glEnd();
}

void Point::set_draw_colour(float const* c) { qelcolour::Line(*this, c); }
// Dots answer true here as well, so isLine alone does not separate them from segments; isDots is
// the test for that, and PointElement inherits it.
bool Point::isLine() const { return true; }
bool Point::isDots() const { return true; }

std::vector<Primitive*> Point::GetSimplePrimitives(Volume const&, matrix const&,
                                                   Cartesian const&, int, int) const {
  if (vertices.empty()) return {};
  // Alpha is fixed at 1, unlike in Line, whose piece keeps its own. A PointElement gets the same
  // stand-alone Point, which opens its own block.
  return {new Point(vertices[0], colour, vertices[0], size, 1.0)};
}

// PointElement

PointElement::PointElement() = default;

PointElement::PointElement(Cartesian const& position, double const* colour_,
                           Cartesian const& origin_, double size_, double alpha_)
    : Point(position, colour_, origin_, size_, alpha_) {}

PointElement::~PointElement() = default;

void PointElement::draw(double const*, int) {
  // The point size cannot change inside an open block, so size is not applied here.
  if (!vertices.empty()) Vertex(vertices[0]);
}

bool PointElement::isLine() const { return true; }
