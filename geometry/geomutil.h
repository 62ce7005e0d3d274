#ifndef QEL_GEOMETRY_GEOMUTIL_H
#define QEL_GEOMETRY_GEOMUTIL_H

// Point geometry on Cartesian values: internal coordinates, torsions, distances between points
// and lines, the screw axis of a rigid transform and the standard view rotations. Angles are in
// radians; every Cartesian returned has a = 1.

#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "qel_export.h"

// The point X at distance dist from A with the angle X-A-B equal to angle and
// - chiral 0: the torsion X-A-B-C equal to angle2;
// - chiral +1 or -1: the angle X-A-C equal to angle2, on the side of (B - A) x (C - A) for +1 and
//   on the other side for -1.
// Collinear reference points give a message on standard output and (0, 0, 0, 1).
QEL_EXPORT Cartesian GetCartFrom3Carts(Cartesian const& A, double dist, Cartesian const& B,
                                       double angle, Cartesian const& C, double angle2,
                                       int chiral);
QEL_EXPORT double LineLength(Cartesian const& p, Cartesian const& q);
// The torsion a-b-c-d in [-pi, pi]; positive when, looking from b towards c, the bond to a turns
// clockwise onto the bond to d.
QEL_EXPORT double DihedralAngle(Cartesian const& a, Cartesian const& b, Cartesian const& c,
                                Cartesian const& d);
// (0, 0, 0, 1) for an empty list.
QEL_EXPORT Cartesian Mean(std::vector<Cartesian> const& points);
// The point of the line B1-B2 in the plane through P perpendicular to A2 - A1.
QEL_EXPORT Cartesian PointAtWhichTangentToOneLineIntersectsAnotherLine(
    Cartesian const& P, Cartesian const& A1, Cartesian const& A2, Cartesian const& B1,
    Cartesian const& B2);

// Line parameters count from the line's first point in units of its direction vector (0 at the
// first point, 1 at the second); -1 in every entry marks a result not computed.
// {distance of P from the line AB, parameter of the foot of the perpendicular, -1}.
QEL_EXPORT std::vector<double> DistanceBetweenPointAndLine(Cartesian const& A,
                                                           Cartesian const& B,
                                                           Cartesian const& P);
// {distance (never negative) between the lines AB and CD, parameter on AB, parameter on CD} of
// the closest points; parallel lines give the point-and-line result of C.
QEL_EXPORT std::vector<double> DistanceBetweenTwoLines(Cartesian const& A, Cartesian const& B,
                                                       Cartesian const& C, Cartesian const& D);

// The screw axis of a 4 x 4 rigid transform: transform * point - point = translation * axis.
class QEL_EXPORT GetAxisAndPointFromMatrix {
 public:
  Cartesian axis;
  Cartesian point;
  matrix transform;
  double translation;

  GetAxisAndPointFromMatrix(matrix const& m);
  // False, with a dump on standard error, when the axis does not reproduce the transform
  // within 1e-5.
  bool CheckIsValid() const;
};

// The view rotation for "XY", "XZ" or "YZ"; the identity (with a message) for any other name.
QEL_EXPORT Quat GetStandardRotation(std::string const& name);

#endif
