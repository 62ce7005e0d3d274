/*
 * Draws the pieces of a curved tube with immediate-mode OpenGL: a side strip between two circle
 * angles and flat disks for its ends. Strip and Cap work in one local frame, with the circle in
 * the xy plane round the origin; EnterFrame puts that frame on the matrix stack beforehand.
 */
#include "primitives/tube.h"

#include <cmath>

#include "primitives/glheaders.h"
#include "primitives/sweep.h"

namespace qeltube {

namespace {

constexpr double kDegree = qelsweep::kPi / 180.0;
constexpr int kCapSlices = 36;
constexpr int kCapLoops = 16;

}  // namespace

void EnterFrame(std::vector<Cartesian> const& vertices, matrix const& orientation) {
  Cartesian centre = vertices.empty() ? Cartesian() : vertices[0];
  glPushMatrix();
  glTranslated(centre.x, centre.y, centre.z);
  if (qelsweep::IsOrientation(orientation)) {
    double* elements = orientation.to_dp();
    glMultMatrixd(elements);
    delete[] elements;
  }
}

void Strip(double R, double r, int n, double theta1, double theta2, double z1, double z2) {
  double const step = 360.0 / n;
  double const c1 = std::cos(theta1 * kDegree), s1 = std::sin(theta1 * kDegree);
  double const c2 = std::cos(theta2 * kDegree), s2 = std::sin(theta2 * kDegree);
  glBegin(GL_QUAD_STRIP);
  // The last step repeats the first cross-section point to close the strip: n = 4 gives five
  // pairs, at 0, 90, 180, 270 and 360 degrees. n must not be 0.
  for (int k = 0; k <= n; ++k) {
    double const phi = k * step * kDegree;
    double const cp = std::cos(phi), sp = std::sin(phi);
    double const ring = R + r * cp;
    glNormal3d(c1 * cp, s1 * cp, sp);
    glVertex3d(ring * c1, ring * s1, r * sp + z1);
    glNormal3d(c2 * cp, s2 * cp, sp);
    glVertex3d(ring * c2, ring * s2, r * sp + z2);
  }
  glEnd();
}

void Cap(double R, double r, double theta, double z, bool start) {
  GLUquadric* quadric = gluNewQuadric();
  glPushMatrix();
  glTranslated(R * std::cos(theta * kDegree), R * std::sin(theta * kDegree), z);
  // Right-handed turns: the disk is turned about y first, then about z.
  glRotated(theta - 90.0, 0.0, 0.0, 1.0);
  // At theta = 0 the start turn takes the disk's +z normal to +x, and the turn about z then takes
  // it to -y, against the sweep.
  glRotated(start ? 90.0 : -90.0, 0.0, 1.0, 0.0);
  gluDisk(quadric, 0.0, r, kCapSlices, kCapLoops);
  glPopMatrix();
  gluDeleteQuadric(quadric);
}

}  // namespace qeltube
