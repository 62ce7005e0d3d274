#ifndef QEL_SUPPORT_SPLINES_H
#define QEL_SUPPORT_SPLINES_H

#include <vector>

#include "geometry/cartesian.h"
#include "qel_export.h"

// Dense samples of the Bezier curve of the control points: density * (points - 1) + 1 points,
// the parameter advancing by repeated addition of its step. Empty for no points.
QEL_EXPORT std::vector<Cartesian> BezierCurve(std::vector<Cartesian> const& points,
                                              unsigned int density);

// One point at parameter t of the knot-vector spline of the given degree (at most points - 2).
// With interpolate non-zero the curve passes through the control points and reads knots[0] to
// knots[points - 1]; otherwise it approximates them and reads knots up to points - 1 + degree.
// Knots missing from a shorter list read as its last knot; a zero-width knot span adds nothing.
QEL_EXPORT Cartesian DialASpline(double t, std::vector<double> const& knots,
                                 std::vector<Cartesian> const& points, int degree,
                                 int interpolate);

// samples points of the spline over uniform knots spanning the coordinate range of the points
// (for the approximating form continued beyond it as far as the degree reads).
// Needs two points and two samples; a single point, a single sample or points that all coincide
// give the first point repeated.
QEL_EXPORT std::vector<Cartesian> SplineCurve(std::vector<Cartesian> const& points, int samples,
                                              int degree, int interpolate);

#endif
