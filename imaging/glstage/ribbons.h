#ifndef QEL_GLSTAGE_RIBBONS_H
#define QEL_GLSTAGE_RIBBONS_H

// Immediate-mode drawers that turn a sampled guide curve into a lit tube or ribbon: an
// elliptical tube, a flat box, a fancy slab with a bead along each edge, and a flat slab with
// rounded edges. Call with a current context, outside glBegin/glEnd.
//
// Arguments of every drawer: the guide points P_i, the half-width vectors A_i, the
// half-thickness vectors B_i (|B_0| is the bead radius of the fancy and rounded styles), the
// accuracy (angular bands round the cross-section, step 360 / accuracy whole degrees), the
// texture switch (nonzero: texture coordinates before every vertex), the colour flag (nonzero:
// per-point RGBA colours from the colour list), the colours, and the two-tone flag (the half on
// the inner side of the guide's bend is grey).
//
// Nothing is drawn when a list is shorter than the guide points (the colours only count with the
// colour flag), when an accuracy that is used lies outside 1 to 360, when a flat ribbon has
// fewer than two points, or when a beaded style has no thickness vector.

#include <vector>

#include "geometry/cartesian.h"
#include "qel_export.h"

QEL_EXPORT void draw_elliptical_ribbon(std::vector<Cartesian> const& points,
                                       std::vector<Cartesian> const& width_vectors,
                                       std::vector<Cartesian> const& thickness_vectors,
                                       int accuracy, int texture, int use_colours,
                                       std::vector<Cartesian> const& colours, bool two_tone);
// The accuracy is not used (callers pass a style code).
QEL_EXPORT void draw_flat_ribbon(std::vector<Cartesian> const& points,
                                 std::vector<Cartesian> const& width_vectors,
                                 std::vector<Cartesian> const& thickness_vectors, int accuracy,
                                 int texture, int use_colours,
                                 std::vector<Cartesian> const& colours, bool two_tone);
QEL_EXPORT void draw_fancy_ribbon(std::vector<Cartesian> const& points,
                                  std::vector<Cartesian> const& width_vectors,
                                  std::vector<Cartesian> const& thickness_vectors, int accuracy,
                                  int texture, int use_colours,
                                  std::vector<Cartesian> const& colours, bool two_tone);
QEL_EXPORT void draw_flat_rounded_ribbon(std::vector<Cartesian> const& points,
                                         std::vector<Cartesian> const& width_vectors,
                                         std::vector<Cartesian> const& thickness_vectors,
                                         int accuracy, int texture, int use_colours,
                                         std::vector<Cartesian> const& colours, bool two_tone);
// The elliptical tube with its bands sent through client arrays; the caller has enabled
// GL_VERTEX_ARRAY and GL_NORMAL_ARRAY.
QEL_EXPORT void draw_elliptical_ribbon_vertex_arrays(std::vector<Cartesian> const& points,
                                                     std::vector<Cartesian> const& width_vectors,
                                                     std::vector<Cartesian> const& thickness_vectors,
                                                     int accuracy, int texture, int use_colours,
                                                     std::vector<Cartesian> const& colours,
                                                     bool two_tone);

// One normal and vertex of the ellipse centre + cos(angle) a + sin(angle) b (angle in radians);
// the normal is the outward one, not unit length.
QEL_EXPORT void draw_ellipse_point(double angle, Cartesian const& a, Cartesian const& b,
                                   Cartesian const& centre);
// The same vertex and normal stored as three floats each; issues nothing.
QEL_EXPORT void set_ellipse_point(double angle, Cartesian const& a, Cartesian const& b,
                                  Cartesian const& centre, float* vertex, float* normal);

// Whether the vector at the guide's middle point points into the bend there; true for three
// points or fewer, or where the guide is straight.
QEL_EXPORT bool GetFaceOne(std::vector<Cartesian> const& points,
                           std::vector<Cartesian> const& vectors);

// Two unit vectors perpendicular to the segment from b to a, the second also perpendicular to c.
QEL_EXPORT std::vector<Cartesian> get_v_and_vpr(Cartesian const& a, Cartesian const& b,
                                                Cartesian const& c);

#endif
