#ifndef QEL_GLSTAGE_FRUSTUM_H
#define QEL_GLSTAGE_FRUSTUM_H

// The current OpenGL transformation state as geometry: the planes of the view volume, the line
// of sight under a window position, and the pick of the point nearest the centre of a pick
// rectangle. Everything reads the modelview and projection matrices and the viewport of the
// current context.

#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/volume.h"
#include "qel_export.h"

// Six unit-normal planes facing into the view volume: right, left, bottom, top, far, near. With
// user clip planes 0 and 1 both enabled, far and near are moved to the clip planes' slab.
QEL_EXPORT Volume GetClippingPlanes();
// Far and near alone, without the clip-plane slab.
QEL_EXPORT Volume GetFrontAndBackClippingPlanes();
QEL_EXPORT int isPointInClippingVolume(Cartesian const& p, Volume const& v);

// The points under window position (x, y) (origin top left, y down, y truncated to a whole
// pixel) on the near plane and on the far plane.
QEL_EXPORT std::vector<Cartesian> getxyzc(double x, double y);

// The index of the candidate nearest the pick line among those inside the pick volume, the first
// among equals; -1 when none is inside. The corners come as near and far points of the four
// corners of the pick rectangle in turn round it; candidates are tested against the view's near
// and far planes as given, then rotated by `rotation` and moved by `shift` for the side tests
// and the distance to the pick line.
QEL_EXPORT int findprimc_main(Cartesian const& c1, Cartesian const& c2, Cartesian const& c3,
                              Cartesian const& c4, Cartesian const& c5, Cartesian const& c6,
                              Cartesian const& c7, Cartesian const& c8,
                              std::vector<Cartesian> const& points, Cartesian const& shift,
                              matrix const& rotation);
// The eight corners in a list; -1 when it holds fewer than eight.
QEL_EXPORT int findprimc(std::vector<Cartesian> const& corners,
                         std::vector<Cartesian> const& points, Cartesian const& shift,
                         matrix const& rotation);
// Four corners of six doubles each: the near point (x, y, z), then the far point.
QEL_EXPORT int findprimc(double* corner1, double* corner2, double* corner3, double* corner4,
                         std::vector<Cartesian> points, Cartesian shift, matrix rotation);

// New arrays of 16 floats for OpenGL, released by the caller with delete[]: the arguments in
// order, or the elements of a 4 x 4 matrix row by row (missing elements 0).
QEL_EXPORT float* buildrotmatrix(float m0, float m1, float m2, float m3, float m4, float m5,
                                 float m6, float m7, float m8, float m9, float m10, float m11,
                                 float m12, float m13, float m14, float m15);
QEL_EXPORT float* buildrotmatrix_from_c(matrix m);

#endif
