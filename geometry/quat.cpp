/*
 * Represents rotations as four numbers, composes them, converts them to and from matrices and
 * interpolates between them. Axis-angle input goes through seta, and the products of two
 * quaternions all end in multAndSet, which fixes the order of composition. Log and Exp carry Power
 * and the Squad control points, while Squad itself blends nested Slerp calls. The interpolation
 * functions expect unit quaternions and do not normalise their arguments. Two matrix members that
 * depend on the conversions are defined at the end.
 */
#include "geometry/quat.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "geometry/matrix.h"
#include "geometry/streamnum.h"

namespace {

double const kPi = 3.14159265358979323846;

// acos of a cosine that rounding may have pushed just outside [-1, 1].
double SafeAcos(double c) { return std::acos(std::max(-1.0, std::min(1.0, c))); }

}  // namespace

Quat Quat::FromWxyz(double w, double x, double y, double z) {
  // Mode -1 skips both set and seta, so the zero axis passed here triggers no message; the
  // identity is then overwritten.
  Quat q(0.0, 0.0, 0.0, -1, 0.0);
  q.dval[0] = w;
  q.dval[1] = x;
  q.dval[2] = y;
  q.dval[3] = z;
  return q;
}

// The identity is stored first because seta leaves the value alone when the axis is too short.
Quat::Quat(double x, double y, double z, int mode, double angle) : dval{1.0, 0.0, 0.0, 0.0} {
  if (mode == 0) {
    set(x, y, z);
  } else if (mode == 1) {
    seta(angle, x, y, z);
  }
}

Quat::Quat(Cartesian const& v, int mode, double angle) : Quat(v.x, v.y, v.z, mode, angle) {}

// Works in two turns: the first brings p onto +z about their common perpendicular, the second
// spins about z and so leaves p in place. Both arguments must have unit length, since the arc
// cosines take the dot products as cosines.
Quat::Quat(Cartesian const& p, Cartesian const& q) : dval{1.0, 0.0, 0.0, 0.0} {
  Cartesian zaxis(0.0, 0.0, 1.0, 1.0);
  double alpha = SafeAcos(Cartesian::DotProduct(p, zaxis));
  if (std::fabs(alpha) > 1e-7) {
    Cartesian axis = Cartesian::CrossProduct(p, zaxis);
    // The cross product vanishes for p along +z as well as -z; the angle tells the two apart.
    if (axis.length() < 1e-9 && alpha > kPi / 2.0) {
      // p along -z: any axis perpendicular to z turns it onto +z by half a turn.
      seta(180.0, 1.0, 0.0, 0.0);
    } else {
      axis.normalize();
      seta(alpha * 180.0 / kPi, axis.x, axis.y, axis.z);
    }
  }

  // m is the direction the first rotation turns onto +y; swing about z to bring q there.
  Cartesian m = getInvMatrix() * Cartesian(0.0, 1.0, 0.0, 1.0);
  double beta = SafeAcos(Cartesian::DotProduct(q, m));
  if (std::fabs(beta) > 1e-7) {
    Cartesian c = Cartesian::CrossProduct(m, q);
    // The first rotation carries the axis c onto the z line, and the sign of e.z gives the sense
    // of the second turn. With p = +z and q = +x, m is +y, c is -z, and the turn is +90 degrees,
    // taking x to y.
    Cartesian e = getMatrix() * c;
    double degrees = beta * 180.0 / kPi;
    postMult(Quat(0.0, 0.0, 1.0, 1, e.z < 0.0 ? degrees : -degrees));
  }
}

Quat::Quat(matrix const& m) : dval{1.0, 0.0, 0.0, 0.0} {
  // For a rotation with 1 at (3, 3) this is 4w^2. When it is close to zero, dividing by w would be
  // unstable, so the branches below start from the largest diagonal element instead. A half turn
  // about x has T = 0, d = 4 and x = 1.
  double T = m(0, 0) + m(1, 1) + m(2, 2) + m(3, 3);
  double& w = dval[0];
  double& x = dval[1];
  double& y = dval[2];
  double& z = dval[3];
  if (T > 1e-7) {
    double S = 0.5 / std::sqrt(T);
    w = 0.25 / S;
    x = S * (m(2, 1) - m(1, 2));
    y = S * (m(0, 2) - m(2, 0));
    z = S * (m(1, 0) - m(0, 1));
  } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
    double d = 2.0 * std::sqrt(1.0 + m(0, 0) - m(1, 1) - m(2, 2));
    x = d / 4.0;
    y = (m(0, 1) + m(1, 0)) / d;
    z = (m(0, 2) + m(2, 0)) / d;
    w = (m(2, 1) - m(1, 2)) / d;
  } else if (m(1, 1) > m(2, 2)) {
    double d = 2.0 * std::sqrt(1.0 + m(1, 1) - m(0, 0) - m(2, 2));
    x = (m(0, 1) + m(1, 0)) / d;
    y = d / 4.0;
    z = (m(1, 2) + m(2, 1)) / d;
    w = (m(0, 2) - m(2, 0)) / d;
  } else {
    double d = 2.0 * std::sqrt(1.0 + m(2, 2) - m(0, 0) - m(1, 1));
    x = (m(0, 2) + m(2, 0)) / d;
    y = (m(1, 2) + m(2, 1)) / d;
    z = d / 4.0;
    w = (m(1, 0) - m(0, 1)) / d;
  }
}

Quat::Quat(Quat const& q) : dval(q.dval) {}

Quat::~Quat() {}

double* Quat::Getdval() const {
  double* out = new double[4];
  std::copy(dval.begin(), dval.end(), out);
  return out;
}

void Quat::Setdval(double const* wxyz) { dval.assign(wxyz, wxyz + 4); }

// The other methods index elements 0 to 3, so the vector must hold four values.
void Quat::Setdval(std::vector<double> const& wxyz) { dval = wxyz; }

void Quat::reset() { dval = {1.0, 0.0, 0.0, 0.0}; }

void Quat::seta(double angle, double x, double y, double z) {
  double g = std::sqrt(x * x + y * y + z * z);
  // A shorter axis has no usable direction; the quaternion keeps its previous value.
  if (g < 1e-9) {
    std::cout << "zero length in Quat::seta\n";
    return;
  }
  // Degrees become half the angle in radians: 90 about (0, 0, 2) gives h = pi/4 and the value
  // (0.707, 0, 0, 0.707).
  double h = angle * kPi / 180.0 * 0.5;
  double s = std::sin(h);
  dval[0] = std::cos(h);
  dval[1] = s * (x / g);
  dval[2] = s * (y / g);
  dval[3] = s * (z / g);
}

void Quat::set(double a, double b, double c) {
  // Mode 1 leads to seta; mode 0 would call set again without end.
  Quat qa(1.0, 0.0, 0.0, 1, a);
  Quat qb(0.0, 1.0, 0.0, 1, b);
  Quat qc(0.0, 0.0, 1.0, 1, c);
  *this = (qa * qb) * qc;
}

void Quat::normalize() {
  double n = Norm();
  if (std::fabs(n) < 1e-12) {
    std::cout << "zero length vector in Quat::normalize\n";
    return;
  }
  for (double& v : dval) v /= n;
}

void Quat::multAndSet(Quat const& p, Quat const& q) {
  // Copies are needed because p or q may be this object, whose elements are overwritten while
  // later lines still read the factors. The cross terms have the signs of Hamilton's q p, so i * j
  // gives -k here.
  Quat pc(p);
  Quat qc(q);
  double pw = pc.dval[0], px = pc.dval[1], py = pc.dval[2], pz = pc.dval[3];
  double qw = qc.dval[0], qx = qc.dval[1], qy = qc.dval[2], qz = qc.dval[3];
  dval[0] = pw * qw - px * qx - py * qy - pz * qz;
  dval[1] = pw * qx + px * qw - py * qz + pz * qy;
  dval[2] = pw * qy + px * qz + py * qw - pz * qx;
  dval[3] = pw * qz - px * qy + py * qx + pz * qw;
}

void Quat::postMult(Quat const& q) { multAndSet(*this, q); }

// Each axis is taken in the fixed frame, not carried along by the turns before it, because
// post-multiplying applies the new rotation last.
void Quat::rotate_about_axes(Cartesian const& a1, Cartesian const& a2, Cartesian const& a3,
                             double* angles) {
  postMult(Quat(a1, 1, angles[0]));
  postMult(Quat(a2, 1, angles[1]));
  postMult(Quat(a3, 1, angles[2]));
}

matrix Quat::getMatrix() const {
  Quat q(*this);
  // A zero quaternion passes through normalize unchanged, and the formulas below then yield the
  // identity matrix.
  q.normalize();
  double w = q.dval[0], x = q.dval[1], y = q.dval[2], z = q.dval[3];
  matrix R(4, 4);
  R(0, 0) = 1.0 - 2.0 * (y * y + z * z);
  R(0, 1) = 2.0 * (x * y - w * z);
  R(0, 2) = 2.0 * (x * z + w * y);
  R(1, 0) = 2.0 * (x * y + w * z);
  R(1, 1) = 1.0 - 2.0 * (x * x + z * z);
  R(1, 2) = 2.0 * (y * z - w * x);
  R(2, 0) = 2.0 * (x * z - w * y);
  R(2, 1) = 2.0 * (y * z + w * x);
  R(2, 2) = 1.0 - 2.0 * (x * x + y * y);
  R(3, 3) = 1.0;
  return R;
}

matrix Quat::getInvMatrix() const { return Conjugate().getMatrix(); }

Cartesian Quat::GetRotationAxis() const {
  // For a unit quaternion this equals the length of the vector part: (0.5, 0, 0, 0.866) has s =
  // 0.866 and the axis (0, 0, 1).
  double s = std::sin(SafeAcos(dval[0]));
  if (s == 0.0) {
    // w rounds to +-1 for angles below about 1e-8: take the direction of the vector part, or
    // nothing at all for the identity.
    s = std::sqrt(dval[1] * dval[1] + dval[2] * dval[2] + dval[3] * dval[3]);
    if (s == 0.0) return Cartesian(0.0, 0.0, 0.0, 1.0);
  }
  return Cartesian(dval[1] / s, dval[2] / s, dval[3] / s, 1.0);
}

double Quat::Norm() const { return std::sqrt(DotProduct(*this, *this)); }

double Quat::DotProduct(Quat const& p, Quat const& q) {
  return p.dval[0] * q.dval[0] + p.dval[1] * q.dval[1] + p.dval[2] * q.dval[2] +
         p.dval[3] * q.dval[3];
}

Quat Quat::Conjugate() const { return FromWxyz(dval[0], -dval[1], -dval[2], -dval[3]); }

// Dividing by the squared length makes q * q.Inverse() the identity for non-unit values too: (2,
// 0, 0, 0) gives (0.5, 0, 0, 0). The quaternion must not be zero.
Quat Quat::Inverse() const { return Conjugate() * (1.0 / DotProduct(*this, *this)); }

Quat Quat::operator*(Quat const& q) const {
  Quat r(*this);
  r.multAndSet(*this, q);
  return r;
}

Quat& Quat::operator*=(Quat const& q) {
  multAndSet(*this, q);
  return *this;
}

// Applies this rotation, then undoes q, so (p * q) / q gives p back.
Quat Quat::operator/(Quat const& q) const { return *this * q.Inverse(); }

Quat& Quat::operator/=(Quat const& q) {
  multAndSet(*this, q.Inverse());
  return *this;
}

Quat Quat::operator+(Quat const& q) const {
  Quat r(*this);
  r += q;
  return r;
}

Quat& Quat::operator+=(Quat const& q) {
  for (int i = 0; i < 4; ++i) dval[i] += q.dval[i];
  return *this;
}

Quat Quat::operator-(Quat const& q) const { return *this + (-1.0) * q; }

Quat& Quat::operator-=(Quat const& q) { return *this += (-1.0) * q; }

// The negative describes the same rotation, since getMatrix uses only products of two components,
// but Slerp and Distance tell the two apart.
Quat Quat::operator-() const { return (-1.0) * *this; }

Quat& Quat::operator*=(double s) {
  for (double& v : dval) v *= s;
  return *this;
}

Quat& Quat::operator/=(double s) { return *this *= 1.0 / s; }

Quat operator*(double s, Quat const& q) {
  Quat r(q);
  r *= s;
  return r;
}

Quat operator*(Quat const& q, double s) { return s * q; }

Quat operator/(Quat const& q, double s) { return (1.0 / s) * q; }

Quat operator/(double s, Quat const& q) { return s * q.Inverse(); }

Quat Quat::Exp() const {
  double w = dval[0], x = dval[1], y = dval[2], z = dval[3];
  double L = std::sqrt(x * x + y * y + z * z);
  double ew = std::exp(w);
  // For a vanishing vector part sin(L)/L tends to 1.
  if (std::fabs(L) < 1e-7) return FromWxyz(ew, ew * x, ew * y, ew * z);
  // The vector part becomes an angle in radians: (0, 0, 0, pi/2) maps to (0, 0, 0, 1), a half turn
  // about z.
  double f = ew * std::sin(L) / L;
  return FromWxyz(ew * std::cos(L), f * x, f * y, f * z);
}

Quat Quat::Log() const {
  double theta = SafeAcos(dval[0]);
  double s = std::sin(theta);
  // w = +-1: the limit, a zero vector part.
  if (s == 0.0) return FromWxyz(0.0, 0.0, 0.0, 0.0);
  // theta is half the rotation angle, and w of the result is 0 because a unit length has logarithm
  // 0. A 90 degree turn about z gives z = pi/4.
  double f = theta / s;
  return FromWxyz(0.0, f * dval[1], f * dval[2], f * dval[3]);
}

// Scales the angle and keeps the axis: t = 0.5 turns 90 degrees about z into 45.
Quat Quat::Power(double t) const { return (t * Log()).Exp(); }

Quat Quat::Slerp(Quat const& p, Quat const& q, double t) {
  double d = std::max(-1.0, std::min(1.0, DotProduct(p, q)));
  double theta = std::acos(d);
  // Equal arguments return p whatever their length; with length 0.5 the dot product of 0.25 would
  // otherwise look like a wide angle.
  if (p.dval == q.dval) return p;
  if (theta < 1e-7) {
    // Nearly equal arguments: sin(k theta) / sin(theta) tends to k.
    return (1.0 - t) * p + t * q;
  }
  if (kPi - theta < 1e-7) {
    // Opposite arguments: every great circle through p reaches q; take the one through the
    // quaternion perpendicular to p in the (w, x) and (y, z) pairs.
    Quat r = FromWxyz(-p.dval[1], p.dval[0], -p.dval[3], p.dval[2]);
    return std::cos(t * kPi) * p + std::sin(t * kPi) * r;
  }
  // From the identity to 90 degrees about z, theta is pi/4; at t = 0.5 both weights are 0.541,
  // giving w = 0.924, a 45 degree turn.
  return (std::sin((1.0 - t) * theta) * p + std::sin(t * theta) * q) * (1.0 / std::sin(theta));
}

Quat Quat::getSi(Quat const& q, Quat const& a, Quat const& b) {
  Quat qi = q.Inverse();
  // The logarithms are the steps from q to each neighbour. Keys evenly spaced about one axis have
  // opposite steps that cancel, leaving q itself.
  return q * (-0.25 * ((qi * a).Log() + (qi * b).Log())).Exp();
}

std::vector<Quat> Quat::Squad(std::vector<Quat> const& keys, unsigned int n) {
  std::vector<Quat> out;
  // Also keeps size() - 1 from wrapping around for an empty list.
  if (keys.size() < 2) return out;
  size_t last = keys.size() - 1;
  for (size_t k = 0; k < last; ++k) {
    // The first and last keys lack a neighbour on one side and serve as their own control points.
    Quat sk = k == 0 ? keys[k] : getSi(keys[k], keys[k + 1], keys[k - 1]);
    Quat sk1 = k + 1 == last ? keys[k + 1] : getSi(keys[k + 1], keys[k + 2], keys[k]);
    for (unsigned int i = 0; i < n; ++i) {
      double t = static_cast<double>(i) / static_cast<double>(n);
      // The blend weight is 0 at t = 0, so each segment starts on its key, and peaks at 0.5
      // halfway. Three keys with n = 4 give 8 orientations.
      out.push_back(Slerp(Slerp(keys[k], keys[k + 1], t), Slerp(sk, sk1, t), 2.0 * t * (1.0 - t)));
    }
  }
  return out;
}

Quat Quat::OuterProduct(Quat const& p, Quat const& q) {
  // The second product is the conjugate of the first, so w cancels and the vector part of the
  // first remains.
  return 0.5 * (p.Conjugate() * q - q.Conjugate() * p);
}

// Measured between the four components, so a unit q and -q are 2 apart although they rotate alike.
double Quat::Distance(Quat const& p, Quat const& q) {
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    double d = p.dval[i] - q.dval[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

std::ostream& operator<<(std::ostream& os, Quat q) {
  WriteDoublesC(os, q.dvals().data(), 4);
  return os;
}

matrix::matrix(Quat const& q) : matrix(q.getMatrix()) {}

// Inherits the needs of the conversion, a rotation of at least 4 x 4; the identity gives (0, 0,
// 0).
Cartesian matrix::GetRotationAxis() const { return Quat(*this).GetRotationAxis(); }
