/*
 * Draws straight arrows, solid or dashed, as line segments between the first two vertices. The two
 * element classes emit bare vertex pairs, so they need an open GL_LINES block; Arrow and DashArrow
 * set the line width, open that block and delegate to their element. Both kinds share DrawHeads
 * for the spokes and HeadLength for the default head size. Colour is not set here, so the current
 * GL colour applies.
 */
#include "primitives/arrows.h"

#include "primitives/dashes.h"
#include "primitives/glheaders.h"
#include "primitives/perpendicular.h"

namespace {

void Vertexf(Cartesian const& p) {
  glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// GL_LINES joins vertices two by two, so emitting them only in pairs keeps every later segment
// aligned.
void Pair(Cartesian const& a, Cartesian const& b) {
  Vertexf(a);
  Vertexf(b);
}

// The heads of an arrow from a to b: four spokes from the head base to the end it serves, in
// two perpendicular planes through the shaft. False (and nothing drawn) when a and b coincide.
bool DrawHeads(Cartesian const& a, Cartesian const& b, int arrow_head, double arrow_length,
               double arrow_width) {
  Cartesian d = b - a;
  double length = d.length();
  // Also catches a NaN length, and must come before the division by length below.
  if (!(length > 0.0)) return false;
  Cartesian r = qelframe::Perpendicular(d);
  // Perpendicular to both the shaft and r, which gives the second plane of spokes.
  Cartesian s = Cartesian::CrossProduct(d, r);
  // The head length as a fraction of the shaft. For a shaft of 10 and a head of 1, f is 0.1:
  // tip_base lies one unit before b and tail_base one unit after a.
  double f = arrow_length / length;
  Cartesian tip_base = f * a + (1.0 - f) * b;
  Cartesian tail_base = (1.0 - f) * a + f * b;
  s.normalize(arrow_width);
  r.normalize(arrow_width);
  auto head = [&s, &r](Cartesian const& base, Cartesian const& end) {
    Pair(base + s, end);
    Pair(base - s, end);
    Pair(base + r, end);
    Pair(base - r, end);
  };
  // The two tests overlap on purpose: 0 passes only the first, 1 only the second, and a value such
  // as 2 passes both.
  if (arrow_head != 1) head(tip_base, b);
  if (arrow_head != 0) head(tail_base, a);
  return true;
}

// A head a tenth as long as the arrow; none for an arrow without both ends.
double HeadLength(std::vector<Cartesian> const& vertices) {
  // Two vertices 10 apart give a head length of 1, from which the constructors derive a width of
  // 0.5.
  return vertices.size() >= 2 ? 0.1 * (vertices[1] - vertices[0]).length() : 0.0;
}

constexpr double kDefaultArrowDash = 0.2;

}  // namespace

// ArrowElement and Arrow

ArrowElement::ArrowElement() : arrow_head(0), arrow_width(0.0), arrow_length(0.0) {}

ArrowElement::ArrowElement(std::vector<Cartesian> const& vertices_, double const* colour_,
                           Cartesian const& origin_, double size_, double alpha_,
                           int arrow_head_)
    : LineElement(vertices_, colour_, origin_, size_, alpha_), arrow_head(arrow_head_) {
  // Reads the vertices member, which the LineElement constructor has to fill first; hence the
  // assignment in the body.
  arrow_length = HeadLength(vertices);
  arrow_width = 0.5 * arrow_length;
}

ArrowElement::~ArrowElement() = default;

void ArrowElement::draw(double const*, int) {
  if (vertices.size() < 2) return;
  Cartesian const& a = vertices[0];
  Cartesian const& b = vertices[1];
  // Checked here because the shaft is emitted before DrawHeads runs, and the result of DrawHeads
  // is not used below.
  if (!((b - a).length() > 0.0)) return;
  Pair(a, b);
  DrawHeads(a, b, arrow_head, arrow_length, arrow_width);
}

bool ArrowElement::isLine() const { return true; }

// Callers that ask for simpler pieces get an empty list, so an arrow adds nothing to such a
// breakdown.
std::vector<Primitive*> ArrowElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                          Cartesian const&, int, int) const {
  return {};
}

Arrow::Arrow() = default;

Arrow::Arrow(std::vector<Cartesian> const& vertices_, double const* colour_,
             Cartesian const& origin_, double size_, double alpha_, int arrow_head_)
    : ArrowElement(vertices_, colour_, origin_, size_, alpha_, 0) {
  // The base was given 0, but the head sizes do not depend on this value, so setting it afterwards
  // gives the same arrow.
  arrow_head = arrow_head_;
}

Arrow::~Arrow() = default;

// The width is set before glBegin, since GL does not accept that change inside a block, and it
// stays in force afterwards. With fewer than two vertices the block is simply empty.
void Arrow::draw(double const* override_colour, int selective_override) {
  glLineWidth(static_cast<float>(size));
  glBegin(GL_LINES);
  ArrowElement::draw(override_colour, selective_override);
  glEnd();
}

bool Arrow::isLine() const { return true; }

std::vector<Primitive*> Arrow::GetSimplePrimitives(Volume const&, matrix const&,
                                                   Cartesian const&, int, int) const {
  return {};
}

// DashArrowElement and DashArrow

DashArrowElement::DashArrowElement()
    : arrow_width(0.0), arrow_length(0.0), arrow_head(0), dash_length(kDefaultArrowDash) {}

DashArrowElement::DashArrowElement(std::vector<Cartesian> const& vertices_,
                                   double const* colour_, Cartesian const& origin_, double size_,
                                   double alpha_, int arrow_head_)
    : LineElement(vertices_, colour_, origin_, size_, alpha_),
      arrow_head(arrow_head_),
      dash_length(kDefaultArrowDash) {
  arrow_length = HeadLength(vertices);
  arrow_width = 0.5 * arrow_length;
}

DashArrowElement::~DashArrowElement() = default;

void DashArrowElement::SetDashLength(double length) {
  if (length > 0.0) dash_length = length;
}

void DashArrowElement::draw(double const*, int) {
  if (vertices.size() < 2) return;
  Cartesian const& a = vertices[0];
  Cartesian const& b = vertices[1];
  // Draws the heads and doubles as the check for coinciding ends, so DashCount is not reached with
  // a length of zero.
  if (!DrawHeads(a, b, arrow_head, arrow_length, arrow_width)) return;
  int c = qeldash::DashCount((b - a).length(), dash_length);
  // Pieces counted from the tip: Q(t) = t a + (1 - t) b.
  auto q = [&a, &b](double t) { return t * a + (1.0 - t) * b; };
  // With c = 5 the dashes cover t from 0.2 to 0.4 and from 0.6 to 0.8, leaving gaps at the tip, in
  // the middle and at the tail. With c = 1 there is no dash at all. The casts avoid integer
  // division, which would turn i / c into 0.
  for (int i = 1; i < c; i += 2)
    Pair(q(static_cast<double>(i) / c), q(static_cast<double>(i + 1) / c));
}

bool DashArrowElement::isLine() const { return true; }

std::vector<Primitive*> DashArrowElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                              Cartesian const&, int,
                                                              int) const {
  return {};
}

DashArrow::DashArrow() = default;

DashArrow::DashArrow(std::vector<Cartesian> const& vertices_, double const* colour_,
                     Cartesian const& origin_, double size_, double alpha_, int arrow_head_)
    : DashArrowElement(vertices_, colour_, origin_, size_, alpha_, 0) {
  // Replaces the 0 handed to the base constructor; the head sizes computed there are unaffected.
  arrow_head = arrow_head_;
}

DashArrow::~DashArrow() = default;

// Same frame as Arrow::draw: the width goes before glBegin, and the element's heads and dashes all
// fall into one block.
void DashArrow::draw(double const* override_colour, int selective_override) {
  glLineWidth(static_cast<float>(size));
  glBegin(GL_LINES);
  DashArrowElement::draw(override_colour, selective_override);
  glEnd();
}

std::vector<Primitive*> DashArrow::GetSimplePrimitives(Volume const&, matrix const&,
                                                       Cartesian const&, int, int) const {
  return {};
}
