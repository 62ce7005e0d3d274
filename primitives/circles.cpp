/*
 * Draws filled disks and sectors by placing a GLU quadric in a local frame. Both element draws run
 * the same sequence: EnterFrame pushes the matrix and moves to the first vertex, GLU emits the
 * shape around the local origin, and the draw itself pops the matrix. The stand-alone classes
 * switch lighting on and hand over to their element base. No draw here sets a colour, so the right
 * one must be current beforehand.
 */
#include "primitives/circles.h"

#include <iostream>

#include "primitives/drawcolour.h"
#include "primitives/glheaders.h"
#include "primitives/sweep.h"

namespace {

constexpr int kSlices = 16;
constexpr int kLoops = 16;

// Pushes the model-view matrix, moves to the centre and applies the orientation's transpose.
void EnterFrame(std::vector<Cartesian> const& vertices, matrix const& orientation) {
  // An empty vertex list falls back to a default-constructed centre, so element 0 is read only
  // when it exists.
  Cartesian centre = vertices.empty() ? Cartesian() : vertices[0];
  // The caller must match this with glPopMatrix, or the frame would leak into later drawing.
  glPushMatrix();
  // Translating before multiplying in the orientation makes OpenGL turn the disk first and move it
  // second, so it turns about its own centre.
  glTranslatef(static_cast<float>(centre.x), static_cast<float>(centre.y),
               static_cast<float>(centre.z));
  if (qelsweep::IsOrientation(orientation)) {
    // The array from to_dp belongs to this function, which frees it once OpenGL has copied the
    // elements.
    double* elements = orientation.to_dp();
    glMultMatrixd(elements);
    delete[] elements;
  }
}

}  // namespace

// CircleElement

CircleElement::CircleElement() { vertices.push_back(Cartesian()); }

CircleElement::CircleElement(Cartesian const& centre, double const* colour_,
                             Cartesian const& origin_, double radius, double alpha_,
                             int textured_) {
  size = radius;
  alpha = alpha_;
  // EnterFrame reads the centre from element 0, so the list holds just that point.
  vertices.assign(1, centre);
  SetColour(colour_);
  // Assigned directly: Primitive::set_origin would also overwrite vertices[0], the centre stored
  // above.
  origin = origin_;
  textured = textured_;
}

CircleElement::~CircleElement() = default;

void CircleElement::draw(double const*, int) {
  EnterFrame(vertices, orientation);
  GLUquadric* quadric = gluNewQuadric();
  gluDisk(quadric, 0.0, size, kSlices, kLoops);
  gluDeleteQuadric(quadric);
  glPopMatrix();
}

void CircleElement::DrawPovray(QEL_POVRAY_ARGS) {
  std::cout << "Circle::DrawPovray not yet implemented\n";
}

void CircleElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  std::cout << "Circle::DrawPostscript not yet implemented\n";
}

// PolyCollection calls this before each child's draw, with null when the child keeps its own
// colour.
void CircleElement::set_draw_colour(float const* c) { qelcolour::Poly(*this, c); }

bool CircleElement::isLine() const { return false; }

std::vector<Primitive*> CircleElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                           Cartesian const&, int, int) const {
  return {};
}

// PartialCircleElement

PartialCircleElement::PartialCircleElement() : start_angle(0.0), sweep_angle(360.0) {}

PartialCircleElement::PartialCircleElement(Cartesian const& centre, double const* colour_,
                                           Cartesian const& origin_, double radius,
                                           double alpha_, int textured_, double start_angle_,
                                           double sweep_angle_)
    : CircleElement(centre, colour_, origin_, radius, alpha_, textured_),
      start_angle(start_angle_),
      sweep_angle(sweep_angle_) {}

PartialCircleElement::~PartialCircleElement() = default;

// Turns counter-clockwise angles from +x into GLU's convention. A start of 30 and a sweep of 60
// become 60 and -60: GLU begins 60 degrees clockwise from +y, which is 30 from +x, and runs back
// to +y, which is 90 from +x, the wanted 30 + 60.
void PartialCircleElement::draw(double const*, int) {
  EnterFrame(vertices, orientation);
  GLUquadric* quadric = gluNewQuadric();
  // GLU measures clockwise from +y.
  gluPartialDisk(quadric, 0.0, size, kSlices, kLoops, 90.0 - start_angle, -sweep_angle);
  gluDeleteQuadric(quadric);
  glPopMatrix();
}

bool PartialCircleElement::isLine() const { return false; }

std::vector<Primitive*> PartialCircleElement::GetSimplePrimitives(Volume const&, matrix const&,
                                                                  Cartesian const&, int,
                                                                  int) const {
  return {};
}

// Circle

Circle::Circle() = default;

Circle::Circle(Cartesian const& centre, double const* colour_, Cartesian const& origin_,
               double radius, double alpha_, int textured_)
    : CircleElement(centre, colour_, origin_, radius, alpha_, textured_) {}

Circle::~Circle() = default;

void Circle::draw(double const* override_colour, int selective_override) {
  glEnable(GL_LIGHTING);
  CircleElement::draw(override_colour, selective_override);
}

bool Circle::isLine() const { return false; }

// PartialCircle

PartialCircle::PartialCircle() = default;

PartialCircle::PartialCircle(Cartesian const& centre, double const* colour_,
                             Cartesian const& origin_, double radius, double alpha_,
                             int textured_, double start_angle_, double sweep_angle_)
    : PartialCircleElement(centre, colour_, origin_, radius, alpha_, textured_, start_angle_,
                           sweep_angle_) {}

PartialCircle::~PartialCircle() = default;

void PartialCircle::draw(double const* override_colour, int selective_override) {
  glEnable(GL_LIGHTING);
  PartialCircleElement::draw(override_colour, selective_override);
}

bool PartialCircle::isLine() const { return false; }
