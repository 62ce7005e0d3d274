#ifndef QEL_GEOMETRY_FITS_H
#define QEL_GEOMETRY_FITS_H

// Sample covariance and least-squares fits of lines, surfaces and polynomials to points.
// The fits read x, y and z of each point and ignore a; every point they return has a = 1.
// The principal axes of a point set are Cartesian::PrincipalComponentAnalysis (cartesian.h).

#include <vector>

#include "geometry/cartesian.h"
#include "qel_export.h"

// Sample covariance of x and y about the means mx and my (divided by n - 1).
// Lists of different lengths: a message on standard error and NaN. Fewer than two values: a
// message on standard error and 0.
QEL_EXPORT double Covariance(std::vector<double> const& x, std::vector<double> const& y,
                             double mx, double my);

// {slope, intercept} of y = slope * x + intercept.
QEL_EXPORT std::vector<double> LeastSquares2D(std::vector<Cartesian> const& points);

// {centroid, direction} of the straight line in space closest to the points.
QEL_EXPORT std::vector<Cartesian> LeastSquaresOrtho3D(std::vector<Cartesian> const& points);

// Coefficients of x^2, y^2, xy, x, y, 1 of z = f(x, y).
QEL_EXPORT std::vector<double> LeastSquaresQuadraticFit3D(std::vector<Cartesian> const& points);

// Coefficients of x^2, y^2, xy, x, y, 1, x^3, y^3, x^2 y, x y^2 of z = f(x, y).
QEL_EXPORT std::vector<double> LeastSquaresCubicFit3D(std::vector<Cartesian> const& points);

// Coefficients of 1, x, x^2, ... x^degree; empty for a degree below 1. Degree 1 also writes
// "y = <slope> * x + <intercept>" to standard output and fits slope 1e8 to a vertical line.
// y is only read.
QEL_EXPORT std::vector<double> LeastSquaresPolyFit(std::vector<double> const& x,
                                                   std::vector<double>& y, int degree);

#endif
