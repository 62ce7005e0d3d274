/*
 * Places points from internal coordinates, measures torsions and line distances, and finds the
 * screw axis of a rigid transform, largely through dot and cross products of difference vectors.
 * The functions share no mutable state; the line-to-line distance hands parallel lines to the
 * point-to-line one. Collinear reference points and zero-length lines are answered with fixed
 * values, not exceptions. The axis class solves a linear system in its constructor, and its check
 * puts the result back into the transform.
 */
#include "geometry/geomutil.h"

#include <cmath>
#include <iostream>

#include "geometry/streamnum.h"

namespace {

// Failure value of GetCartFrom3Carts. A computed point can also lie at the origin, so only the
// message tells the two apart.
Cartesian const kOrigin(0.0, 0.0, 0.0, 1.0);

void ReportCollinear() {
  std::cout << "Int2Cart(): Collinearity detected. Coordinates not computed." << std::endl;
}

}  // namespace

Cartesian GetCartFrom3Carts(Cartesian const& A, double dist, Cartesian const& B, double angle,
                            Cartesian const& C, double angle2, int chiral) {
  if (chiral == 0) {
    Cartesian u1 = B - A;
    u1.normalize();
    Cartesian cb = C - B;
    // Removing the part along u1 leaves the offset of C from the line A-B, so the limit on l2 is a
    // distance, not an angle.
    Cartesian u2 = cb - Cartesian::DotProduct(cb, u1) * u1;
    double l2 = u2.length();
    if (l2 < 1e-6) {
      ReportCollinear();
      return kOrigin;
    }
    u2 = u2 / l2;
    Cartesian u3 = Cartesian::CrossProduct(u1, u2);
    u3 = u3 / u3.length();
    // u2 points to the side of C, so torsion 0 puts X there. The minus sign on u3 agrees with
    // DihedralAngle: A = (0, 0, 0), B = (1, 0, 0), C = (1, 1, 0), dist 1 and both angles pi/2 give
    // X = (0, 0, -1), torsion +pi/2.
    Cartesian d = std::cos(angle) * u1 + std::sin(angle) * std::cos(angle2) * u2 -
                  std::sin(angle) * std::sin(angle2) * u3;
    return A + dist * d;
  }

  Cartesian u1 = B - A;
  u1.normalize();
  Cartesian u2 = C - A;
  u2.normalize();
  Cartesian u3 = Cartesian::CrossProduct(u1, u2);
  u3.normalize();
  double c = Cartesian::DotProduct(u1, u2);
  // Same and opposite directions are both degenerate.
  if (std::fabs(std::fabs(c) - 1.0) < 1e-6) {
    ReportCollinear();
    return kOrigin;
  }
  // g and h solve g + h c = cos(angle) and g c + h = cos(angle2). The collinear case must have
  // left before this division by c * c - 1. With c = 0 and both angles pi/3, g = h = 0.5 and l is
  // about 0.707 * chiral.
  double h = (std::cos(angle) * c - std::cos(angle2)) / (c * c - 1.0);
  double g = std::cos(angle) - h * c;
  // The absolute value lets inconsistent angles still give a point.
  double l = chiral * std::sqrt(std::fabs(1.0 - g * g - h * h - 2.0 * g * h * c));
  return A + dist * (g * u1 + h * u2 + l * u3);
}

double LineLength(Cartesian const& p, Cartesian const& q) { return (p - q).length(); }

double DihedralAngle(Cartesian const& a, Cartesian const& b, Cartesian const& c,
                     Cartesian const& d) {
  Cartesian b1 = b - a;
  Cartesian b2 = c - b;
  Cartesian b3 = d - c;
  Cartesian e1 = Cartesian::CrossProduct(b1, b2);
  Cartesian e2 = Cartesian::CrossProduct(b2, b3);
  Cartesian w = Cartesian::CrossProduct(e1, e2);
  // e1 and e2 are perpendicular to b2, so w lies along it. Both atan2 arguments carry the factor
  // |e1| |e2|, so no normalising is needed. A length yields only 0 to pi; the direction of w
  // against b2 gives the sign.
  double angle = std::atan2(w.length(), Cartesian::DotProduct(e1, e2));
  if (Cartesian::DotProduct(b2, w) < 0.0) angle = -angle;
  return angle;
}

Cartesian Mean(std::vector<Cartesian> const& points) { return Cartesian::MidPoint(points); }

Cartesian PointAtWhichTangentToOneLineIntersectsAnotherLine(Cartesian const& P,
                                                            Cartesian const& A1,
                                                            Cartesian const& A2,
                                                            Cartesian const& B1,
                                                            Cartesian const& B2) {
  Cartesian da = A2 - A1;
  double k = Cartesian::DotProduct(B2 - B1, da);
  double e = Cartesian::DotProduct(P - B1, da);
  // As 1 / (k / e), so that P already in the plane through B1 (e = 0) gives t = 0.
  double t = 1.0 / (k / e);
  return B1 * (1.0 - t) + B2 * t;
}

std::vector<double> DistanceBetweenPointAndLine(Cartesian const& A, Cartesian const& B,
                                                Cartesian const& P) {
  std::vector<double> result(3, -1.0);
  Cartesian d = B - A;
  double L = d.length();
  if (L < 1e-6) {
    std::cout << "Zero length line in DistanceBetweenPointAndLine" << std::endl;
    return result;
  }
  // t is not clamped, so the foot may lie beyond either point: A = (0, 0, 0), B = (2, 0, 0), P =
  // (3, 1, 0) give t = 6 / 4 = 1.5 and distance 1.
  double t = Cartesian::DotProduct(P - A, d) / (L * L);
  Cartesian foot = A + t * d;
  result[0] = (foot - P).length();
  result[1] = t;
  return result;
}

std::vector<double> DistanceBetweenTwoLines(Cartesian const& A, Cartesian const& B,
                                            Cartesian const& C, Cartesian const& D) {
  std::vector<double> result(3, -1.0);
  Cartesian d1 = B - A;
  Cartesian d2 = D - C;
  // Only AB needs a direction: coincident C and D make n zero and are measured as the point C in
  // the parallel branch.
  if (d1.length() == 0.0) return result;
  Cartesian n = Cartesian::CrossProduct(d1, d2);
  if (n.length() < 1e-6) return DistanceBetweenPointAndLine(A, B, C);
  n.normalize();
  double k = Cartesian::DotProduct(d1, d2);
  double L1 = Cartesian::DotProduct(d1, d1);
  double L2 = Cartesian::DotProduct(d2, d2);
  // The parameters make the connecting vector perpendicular to d1 and d2. The denominator is minus
  // the squared length of d1 x d2, so parallel lines must be handled first.
  double tCD = ((Cartesian::DotProduct(d2, C) - Cartesian::DotProduct(d2, A)) * L1 +
                (Cartesian::DotProduct(d1, A) - Cartesian::DotProduct(d1, C)) * k) /
               (k * k - L1 * L2);
  double tAB = (k * tCD + Cartesian::DotProduct(d1, C) - Cartesian::DotProduct(d1, A)) / L1;
  // Every vector from one line to the other has the same projection on n, so D - A serves as well
  // as the closest pair.
  result[0] = std::fabs(Cartesian::DotProduct(D - A, n));
  result[1] = tAB;
  result[2] = tCD;
  return result;
}

GetAxisAndPointFromMatrix::GetAxisAndPointFromMatrix(matrix const& m)
    : axis(m.GetRotationAxis()), point(), transform(m), translation(0.0) {
  Cartesian t(m(0, 3), m(1, 3), m(2, 3), 1.0);
  double d = Cartesian::DotProduct(t, axis);
  if (std::fabs(d) > 1e-7) {
    // A screw motion. 1.0000001 rather than 1 keeps the system regular along the axis.
    matrix S(4, 4);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) S(i, j) = m(i, j);
    S(0, 0) -= 1.0000001;
    S(1, 1) -= 1.0000001;
    S(2, 2) -= 1.0000001;
    S /= d;
    // The first three rows now read ((R - I) p + w t) / d = axis, and this row fixes w to axis.a.
    // It is set after the division, which would scale it too.
    S(3, 3) = 1.0;
    matrix rhs(4, 1);
    rhs(0, 0) = axis.x;
    rhs(1, 0) = axis.y;
    rhs(2, 0) = axis.z;
    rhs(3, 0) = axis.a;
    matrix x = matrix::SolveLinearEquations(S, rhs);
    point = Cartesian(x(0, 0), x(1, 0), x(2, 0), 1.0);
  } else {
    // A pure rotation: (R - I) p = -t is singular along the axis, and for an axis along a
    // coordinate direction the elimination leaves a pivot off the diagonal and the substitution
    // returns a point off the axis. Adding axis axis^T makes the system regular and picks the
    // point of the axis nearest the origin.
    double const u[3] = {axis.x, axis.y, axis.z};
    matrix S(3, 3);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) S(i, j) = m(i, j) - (i == j ? 1.0 : 0.0) + u[i] * u[j];
    matrix rhs(3, 1);
    // For a quarter turn about z with t = (2, 0, 0) the rows are -x - y = -2, x - y = 0 and z = 0,
    // so the point is (1, 1, 0).
    rhs(0, 0) = -t.x;
    rhs(1, 0) = -t.y;
    rhs(2, 0) = -t.z;
    matrix p = matrix::SolveLinearEquations(S, rhs);
    point = Cartesian(p(0, 0), p(1, 0), p(2, 0), 1.0);
  }
  translation = d;
}

bool GetAxisAndPointFromMatrix::CheckIsValid() const {
  Cartesian moved = transform * point - point;
  double r = (translation * axis - moved).length();
  // A NaN residual fails this comparison and is reported as invalid.
  if (r <= 1e-5) return true;
  std::cerr << "Problem in obtaining axis/point from matrix\n" << transform << "\n\n"
            << axis << "\n\n" << point << "\n\n";
  WriteDoubleC(std::cerr, translation);
  std::cerr << "\n\n";
  WriteDoubleC(std::cerr, r);
  std::cerr << "\n\n";
  return false;
}

Quat GetStandardRotation(std::string const& name) {
  Quat q(0.0, 0.0, 0.0, -1, 0.0);
  if (name == "XY") return q;
  if (name == "XZ") {
    q = Quat(0.0, 1.0, 0.0, 1, 90.0);
    q.postMult(Quat(1.0, 0.0, 0.0, 1, 90.0));
    return q;
  }
  if (name == "YZ") {
    q = Quat(1.0, 0.0, 0.0, 1, -90.0);
    q.postMult(Quat(0.0, 1.0, 0.0, 1, -90.0));
    return q;
  }
  std::cout << "Unknown plane specifier: " << name << "\n";
  return q;
}
