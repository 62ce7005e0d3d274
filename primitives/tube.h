#ifndef QEL_PRIMITIVES_TUBE_H
#define QEL_PRIMITIVES_TUBE_H

// The round tube the torus and the helix sweep along their circle (inside glyphcore).

#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"

namespace qeltube {

// Pushes the model-view matrix, translates to the centre and multiplies in a 4 x 4 orientation
// given row by row, which OpenGL reads as its transpose. The caller pops.
void EnterFrame(std::vector<Cartesian> const& vertices, matrix const& orientation);

// One GL_QUAD_STRIP between the circle angles theta1 and theta2 (degrees) of a tube of radius
// r round a circle of radius R, n + 1 cross-section steps from 0 to 360 degrees; the sides
// are raised along z by z1 and z2. Normals are those of the torus.
void Strip(double R, double r, int n, double theta1, double theta2, double z1, double z2);

// A GLU disk of radius r closing the tube at circle angle theta and height z, facing backwards
// along the circle for the start (`start` true), forwards for the end.
void Cap(double R, double r, double theta, double z, bool start);

}  // namespace qeltube

#endif
