/*
 * Draws a round tube bent along a circle and climbing as it turns. HelixElement::draw enters the
 * centre's frame, closes the ends where they do not meet, then has ForEachSegment choose the angle
 * ranges and passes each to Strip with its two heights. Angles are in degrees. The draw methods do
 * not use the override colour, which goes through set_draw_colour instead.
 */
#include "primitives/helix.h"

#include <cmath>

#include "primitives/drawcolour.h"
#include "primitives/glheaders.h"
#include "primitives/sweep.h"
#include "primitives/tube.h"

namespace {

// Also the largest count for which DivisorOf360 can find a divisor.
constexpr int kMostSegments = 360;
// 183 turns.
constexpr double kHighestAngle = 65880.0;

// The segment count raised to the smallest divisor of 360 not below it, so that the tube's
// cross-section and the sweep steps match.
int DivisorOf360(int n) {
  while (360 % n != 0) ++n;
  // Needs n from 1 to 360, where the search ends at 360 at the latest: 37 becomes 40 and 181
  // becomes 360.
  return n;
}

}  // namespace

// HelixElement

HelixElement::HelixElement()
    : major_radius(1.0),
      minor_radius(0.2),
      start_angle(0.0),
      sweep_angle(360.0),
      pitch(0.0),
      dash_length(qelsweep::kDefaultDashLength),
      is_dashed(false) {
  vertices.push_back(Cartesian());
}

HelixElement::HelixElement(Cartesian const& centre, double const* colour_,
                           Cartesian const& origin_, double major_radius_, double minor_radius_,
                           double pitch_, double alpha_, int textured_)
    : major_radius(major_radius_),
      minor_radius(minor_radius_),
      start_angle(0.0),
      sweep_angle(360.0),
      pitch(pitch_),
      dash_length(qelsweep::kDefaultDashLength),
      is_dashed(false) {
  vertices.assign(1, centre);
  SetColour(colour_);
  origin = origin_;
  alpha = alpha_;
  textured = textured_;
}

HelixElement::~HelixElement() = default;

void HelixElement::draw(double const*, int) {
  double const R = major_radius, r = minor_radius;
  // Written this way round to stop a NaN too, and placed before EnterFrame so that the glPopMatrix
  // below stays matched.
  if (!(R > 0.0)) return;
  double const a0 = start_angle;
  // Height gained per degree: a pitch of 36 gives 0.1, so a sweep of 720 ends at height 72.
  double const rise = pitch / 360.0;
  qeltube::EnterFrame(vertices, orientation);
  // A flat sweep of 360 or more runs into itself and has no open ends to close.
  if (360.0 - sweep_angle > 1e-6 || std::fabs(pitch) > 1e-6) {
    qeltube::Cap(R, r, a0, 0.0, true);
    qeltube::Cap(R, r, a0 + sweep_angle, sweep_angle * rise, false);
  }
  int n = DivisorOf360(qelsweep::SegmentCount(is_dashed, R, dash_length, kMostSegments));
  qelsweep::ForEachSegment(a0, sweep_angle, n, is_dashed, kHighestAngle,
                           [&](double theta1, double theta2) {
                             // Heights count from a0, so a start angle turns the helix without
                             // lifting it.
                             qeltube::Strip(R, r, n, theta1, theta2, (theta1 - a0) * rise,
                                            (theta2 - a0) * rise);
                           });
  glPopMatrix();
}

void HelixElement::DrawPovray(QEL_POVRAY_ARGS) {}
void HelixElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}

void HelixElement::set_draw_colour(float const* c) { qelcolour::Poly(*this, c); }

bool HelixElement::isLine() const { return false; }

std::vector<Primitive*> HelixElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                          Cartesian const&, int, int) const {
  return {};
}

// Helix

Helix::Helix() = default;

Helix::Helix(Cartesian const& centre, double const* colour_, Cartesian const& origin_, double,
             double, double major_radius_, double minor_radius_, int k)
    : HelixElement(centre, colour_, origin_, major_radius_, minor_radius_,
                   static_cast<double>(k), 1.0, 0) {}

Helix::~Helix() = default;

void Helix::draw(double const* override_colour, int selective_override) {
  // Lighting is not switched off again afterwards.
  glEnable(GL_LIGHTING);
  HelixElement::draw(override_colour, selective_override);
}

bool Helix::isLine() const { return false; }
