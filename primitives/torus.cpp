/*
 * Draws a full or partial torus as strips of tube, with a disk at each open end. The element sets
 * up the frame, closes the ends, then walks the segments that the sweep helpers hand out. The
 * stand-alone class adds only lighting and its own argument order.
 */
#include "primitives/torus.h"

#include <cmath>

#include "primitives/drawcolour.h"
#include "primitives/glheaders.h"
#include "primitives/sweep.h"
#include "primitives/tube.h"

// TorusElement

TorusElement::TorusElement()
    : major_radius(1.0),
      minor_radius(0.2),
      start_angle(0.0),
      sweep_angle(360.0),
      dash_length(qelsweep::kDefaultDashLength),
      is_dashed(false) {
  // The frame is built from the vertex list, so even a default torus holds one centre.
  vertices.push_back(Cartesian());
}

TorusElement::TorusElement(Cartesian const& centre, double const* colour_,
                           Cartesian const& origin_, double major_radius_, double minor_radius_,
                           double alpha_, int textured_)
    : major_radius(major_radius_),
      minor_radius(minor_radius_),
      start_angle(0.0),
      sweep_angle(360.0),
      dash_length(qelsweep::kDefaultDashLength),
      is_dashed(false) {
  vertices.assign(1, centre);
  SetColour(colour_);
  origin = origin_;
  alpha = alpha_;
  textured = textured_;
}

TorusElement::~TorusElement() = default;

// Neither override argument is read, so the colour has to be in place before the call.
void TorusElement::draw(double const*, int) {
  double const R = major_radius, r = minor_radius;
  // Written as a negation so that a NaN radius also returns. It must precede EnterFrame, whose
  // pushed matrix is popped only at the end.
  if (!(R > 0.0)) return;
  qeltube::EnterFrame(vertices, orientation);
  // Start 30 with sweep 90 puts disks at 30 and 120 degrees. A sweep within 1e-6 of 360, or above
  // it, gets none.
  if (360.0 - sweep_angle > 1e-6) {
    qeltube::Cap(R, r, start_angle, 0.0, true);
    qeltube::Cap(R, r, start_angle + sweep_angle, 0.0, false);
  }
  // The count is for a whole turn, not for the sweep, so a partial torus keeps the same segment
  // size.
  int n = qelsweep::SegmentCount(is_dashed, R, dash_length);
  qelsweep::ForEachSegment(start_angle, sweep_angle, n, is_dashed, qelsweep::kNoLimit,
                           [&](double theta1, double theta2) {
                             qeltube::Strip(R, r, n, theta1, theta2, 0.0, 0.0);
                           });
  glPopMatrix();
}

void TorusElement::DrawPovray(QEL_POVRAY_ARGS) {}
void TorusElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}

void TorusElement::set_draw_colour(float const* c) { qelcolour::Poly(*this, c); }

bool TorusElement::isLine() const { return false; }

std::vector<Primitive*> TorusElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                          Cartesian const&, int, int) const {
  return {};
}

// Torus

Torus::Torus() = default;

// The integer k becomes the tube radius: major radius 5 with k = 2 spans distances 3 to 7 from the
// centre.
Torus::Torus(Cartesian const& centre, double const* colour_, Cartesian const& origin_, double,
             double, double major_radius_, int k)
    : TorusElement(centre, colour_, origin_, major_radius_, static_cast<double>(k), 1.0, 0) {}

Torus::~Torus() = default;

void Torus::draw(double const* override_colour, int selective_override) {
  glEnable(GL_LIGHTING);
  TorusElement::draw(override_colour, selective_override);
}

bool Torus::isLine() const { return false; }
