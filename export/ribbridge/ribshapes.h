#ifndef QEL_EXPORT_RIBBRIDGE_RIBSHAPES_H
#define QEL_EXPORT_RIBBRIDGE_RIBSHAPES_H

// RIB text of the shapes several render primitives share: cones, cylinders with and without end
// disks, and the dots that fill triangles at a spacing.
//
// Every writer mirrors the scene in z (a z of 0 is written "-0"), writes numbers with the
// stream's own formatting but never the process locale, sets nothing on the stream, and uses the
// primitive's own coordinates: no clip test, object matrix or origin.

#include <ostream>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/volume.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

// The rotation that turns RIB's z axis onto the direction from vertex 0 to vertex 1: the axis
// d x (0, 0, 1), (0, 1, 0) when that is shorter than 1e-7, and the angle in degrees
// acos(d . (0, 0, -1)) x -57.29577951308232 for the unit direction d. Coincident vertices give
// the zero-length message of the normalisation and -90 degrees about (0, 1, 0).
struct QEL_EXPORT RIBOrientation {
  RIBOrientation(Cartesian const& from, Cartesian const& to);
  double angle;
  Cartesian axis;
  // Whether the "Rotate" statement is written: both the angle and the axis exceed 1e-7.
  bool rotates() const;
};

// A cone from vertex 0 (the base centre) to vertex 1 (the apex) with a disk closing its base.
// The six arguments after the stream are those of WriteRIB and are not read.
QEL_EXPORT void WriteRIBCone(std::ostream& os, Volume const& volume, matrix const& objectMatrix,
                             Cartesian const& origin, double lineScale, bool oneSided,
                             bool backFace, std::vector<Cartesian> const& vertices, double radius,
                             double const* colour, double alpha);

// A cylinder from vertex 0 to vertex 1, turned by the angle (degrees) about the axis. An unlit
// one carries its own ambient light and an unshaded surface.
QEL_EXPORT void WriteRIBUnCappedCylinder(std::ostream& os, double const* colour, double alpha,
                                         std::vector<Cartesian> const& vertices, double radius,
                                         double angle, Cartesian const& axis, bool unlit);
// The same with a disk at each end; the disks are shaded like the rest of the scene.
QEL_EXPORT void WriteRIBCappedCylinder(std::ostream& os, double const* colour, double alpha,
                                       std::vector<Cartesian> const& vertices, double radius,
                                       double angle, Cartesian const& axis, bool unlit);

// One "Points" block over the complete triples of primitives: every triangle's corners and the
// points of its edge halving at the spacing, "constantwidth" dotSize x 0.03. Multi-coloured
// blocks carry one colour per point ("Cs", each triangle's mean corner colour), the others the
// first primitive's colour. A triple with a primitive that has no vertex is left out of both
// arrays; a spacing of zero or less writes the corners only. lineScale is not read.
QEL_EXPORT void WriteRIBDots(std::ostream& os, std::vector<Primitive*> const& primitives,
                             double alpha, double dotSpacing, double dotSize, bool multiColoured,
                             double lineScale);
// The recursive halving of one triangle, writing a line of three points (or of three colours)
// for the corners when asked and for every centre triangle.
QEL_EXPORT void WriteRIBSubdivideRenderDots(std::ostream& os, Cartesian const& a,
                                            Cartesian const& b, Cartesian const& c,
                                            double const& dotSpacing, bool writeCorners);
QEL_EXPORT void WriteRIBSubdivideRenderDotColours(std::ostream& os, Cartesian const& a,
                                                  Cartesian const& b, Cartesian const& c,
                                                  double const& dotSpacing, double const* colour,
                                                  bool writeCorners);

// The direct-rendering counterparts; there is no renderer behind them and they do nothing.
QEL_EXPORT void RIRenderDots(std::vector<Primitive*> const& primitives, double alpha,
                             double dotSpacing, double dotSize, bool multiColoured,
                             double lineScale);
QEL_EXPORT void RIRenderSubdivideRenderDots(Cartesian const& a, Cartesian const& b,
                                            Cartesian const& c, double const& dotSpacing,
                                            bool writeCorners);
QEL_EXPORT void RIRenderSubdivideRenderDotColours(Cartesian const& a, Cartesian const& b,
                                                  Cartesian const& c, double const& dotSpacing,
                                                  double const* colour, bool writeCorners);
QEL_EXPORT void RIRenderCappedCylinder(double const* colour, double alpha,
                                       std::vector<Cartesian> const& vertices, double radius,
                                       double angle, Cartesian const& axis, bool unlit);
QEL_EXPORT void RIRenderUnCappedCylinder(double const* colour, double alpha,
                                         std::vector<Cartesian> const& vertices, double radius,
                                         double angle, Cartesian const& axis, bool unlit);

#endif
