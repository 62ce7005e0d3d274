#ifndef QEL_PRIMITIVES_PICKING_INTERNAL_H
#define QEL_PRIMITIVES_PICKING_INTERNAL_H

// The plane tests shared by the display object's own picking and the picking functions.

#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/plane.h"
#include "geometry/volume.h"

// The plane's unit normal dotted with the unit vector from p to on_plane; 0 when p is on_plane
// itself (the normalisation says so).
double FacingPlane(Plane const& plane, Cartesian const& on_plane, Cartesian const& p);

// Indices of the points whose place rotation * p + shift faces no plane of the volume from
// behind: FacingPlane with the plane's first foot point is 0 or more for every plane.
std::vector<int> PointsInVolume(std::vector<Cartesian> const& points, matrix const& rotation,
                                Cartesian const& shift, Volume const& volume);

#endif
