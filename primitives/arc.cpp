/*
 * Draws circular arcs as pairs of line vertices, with optional arrow heads and dashes.
 * ArcElement::draw computes points in the x-y plane, turns them by the orientation, shifts them to
 * the centre and emits them without opening a GL block. QelArc::draw supplies that block and the
 * line state around the same code. Angles are held in degrees and converted only where a point is
 * computed.
 */
#include "primitives/arc.h"

#include <algorithm>
#include <cmath>

#include "primitives/drawcolour.h"
#include "primitives/glheaders.h"
#include "primitives/sweep.h"

namespace {

constexpr double kDegree = qelsweep::kPi / 180.0;
constexpr int kMostSegments = 360;

void Vertex(Cartesian const& p) { glVertex3d(p.x, p.y, p.z); }

// The first of u x z, u x y, u x x that is not (nearly) zero.
Cartesian Perpendicular(Cartesian const& u) {
  Cartesian const axes[] = {Cartesian(0, 0, 1, 1), Cartesian(0, 1, 0, 1), Cartesian(1, 0, 0, 1)};
  Cartesian r;
  for (Cartesian const& axis : axes) {
    r = Cartesian::CrossProduct(u, axis);
    // For u along z the first product vanishes and the loop moves on to u x y, which has length 1
    // for a unit u.
    if (r.length() >= 1e-9) break;
  }
  return r;
}

// Four lines from the base corners to the tip, taken in model space.
void Head(Cartesian const& tip, Cartesian const& base, double arrow_width) {
  // u points from the base to the tip; r and s span the plane across it, so the four corners sit
  // in opposite pairs around the base.
  Cartesian u = tip - base;
  u.normalize(1.0);
  Cartesian r = Perpendicular(u);
  Cartesian s = Cartesian::CrossProduct(u, r);
  s.normalize(arrow_width);
  r.normalize(arrow_width);
  for (Cartesian const& corner : {base + s, base - s, base + r, base - r}) {
    Vertex(corner);
    Vertex(tip);
  }
}

// A tenth of the circumference, about 0.628 for radius 1. Used as a chord in draw, it spans about
// 36.6 degrees whatever the radius.
double DefaultArrowLength(double radius) { return 0.1 * 2.0 * qelsweep::kPi * radius; }

}  // namespace

// ArcElement

ArcElement::ArcElement()
    : start_angle(0.0),
      sweep_angle(360.0),
      width(1.0),
      arrow_length(DefaultArrowLength(size)),
      arrow_width(0.5 * arrow_length),
      arrow_head(0),
      dash_length(qelsweep::kDefaultDashLength),
      is_dashed(false) {
  // The single vertex is the centre that draw reads.
  vertices.push_back(Cartesian());
}

ArcElement::ArcElement(Cartesian const& centre, double const* colour_, Cartesian const& origin_,
                       double radius, double width_, double alpha_, int textured_)
    : start_angle(0.0),
      sweep_angle(360.0),
      width(width_),
      arrow_length(DefaultArrowLength(radius)),
      arrow_width(0.5 * arrow_length),
      arrow_head(0),
      dash_length(qelsweep::kDefaultDashLength),
      is_dashed(false) {
  // These members belong to the base class, so they are assigned here rather than in the
  // initialiser list. The arrow length above is therefore taken from the radius argument, as size
  // is not yet set at that point.
  vertices.assign(1, centre);
  SetColour(colour_);
  origin = origin_;
  size = radius;
  alpha = alpha_;
  textured = textured_;
}

ArcElement::~ArcElement() = default;

void ArcElement::draw(double const*, int) {
  double const radius = size;
  // Written as a negation so that a NaN radius is rejected too; the head angle below divides by
  // the radius squared.
  if (!(radius > 0.0)) return;
  Cartesian const centre = vertices.empty() ? Cartesian() : vertices[0];
  // M^T (x, y, 0, 1) + centre for a 4 x 4 orientation M, else (x, y, 0) + centre; the
  // transpose is taken once per draw, not once per vertex.
  bool const oriented = qelsweep::IsOrientation(orientation);
  matrix const frame = oriented ? orientation.Transpose() : matrix();
  auto at = [&](double theta) {
    Cartesian p(radius * std::cos(theta * kDegree), radius * std::sin(theta * kDegree), 0.0, 1.0);
    if (oriented) p = frame * p;
    return p + centre;
  };

  // The angle under which a chord of arrow_length is seen from the centre; a head longer than
  // the diameter spans half the circle.
  double cosine = 1.0 - arrow_length * arrow_length / (2.0 * radius * radius);
  // The clamp keeps acos in its domain: radius 1 with an arrow length of 3 gives a cosine of -3.5,
  // which becomes -1 and hence 180 degrees.
  double head = std::acos(std::clamp(cosine, -1.0, 1.0)) / kDegree;
  // A head's base must lie on the arc side of its tip, so a clockwise sweep flips the offset.
  if (sweep_angle < 0.0) head = -head;
  double const end = start_angle + sweep_angle;
  if (arrow_head == 2 || arrow_head == 3) Head(at(start_angle), at(start_angle + head), arrow_width);
  // For start 0, sweep 90 and a head of 36.6 degrees, the tip is at 90 and the base at 53.4.
  if (arrow_head == 1 || arrow_head == 3) Head(at(end), at(end - head), arrow_width);

  int n = qelsweep::SegmentCount(is_dashed, radius, dash_length, kMostSegments);
  qelsweep::ForEachSegment(start_angle, sweep_angle, n, is_dashed, qelsweep::kNoLimit,
                           [&](double theta1, double theta2) {
                             Vertex(at(theta1));
                             Vertex(at(theta2));
                           });
}

void ArcElement::DrawPovray(QEL_POVRAY_ARGS) {}
void ArcElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}

void ArcElement::set_draw_colour(float const* c) { qelcolour::Line(*this, c); }

bool ArcElement::isLine() const { return false; }

std::vector<Primitive*> ArcElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                        Cartesian const&, int, int) const {
  return {};
}

// QelArc

QelArc::QelArc() = default;

QelArc::QelArc(Cartesian const& centre, double const* colour_, Cartesian const& origin_, double,
               double, double radius, int k)
    : ArcElement(centre, colour_, origin_, radius, static_cast<double>(k), 1.0, 0) {}

QelArc::~QelArc() = default;

// Lighting and line width are set before glBegin because GL does not accept those changes inside a
// block. Both settings stay in force after the call, and the arc takes the current GL colour,
// since neither draw method sets one.
void QelArc::draw(double const* override_colour, int selective_override) {
  glDisable(GL_LIGHTING);
  glLineWidth(static_cast<float>(width));
  glBegin(GL_LINES);
  ArcElement::draw(override_colour, selective_override);
  glEnd();
}

bool QelArc::isLine() const { return true; }
