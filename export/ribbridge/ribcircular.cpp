// RIB writers of the shapes laid out round a circle: disks, sectors, arcs with cone heads, tori
// and helices, whole or dashed.

#include <algorithm>
#include <cmath>
#include <limits>

#include "export/ribbridge/renderprimitive.h"
#include "export/ribbridge/ribshapes.h"
#include "export/ribbridge/ribwrite.h"
#include "geometry/quat.h"
#include "primitives/exportframe.h"

namespace {

// Guards the element access in WriteRIBMatrix and the product in the arc writer; a matrix of
// another size counts as no turn at all.
bool Is4x4(matrix const& m) { return m.get_rows() == 4 && m.get_columns() == 4; }

// The long constant is two pi, so 90 degrees gives about 1.5708.
double Radians(double degrees) { return degrees / 360.0 * 6.283185307179586; }

// Rotate acts on the current transformation, so successive calls within one block add up: 10 and
// then 20 leave the frame turned by 30.
void RotateZ(std::ostream& os, double angle) {
  os << "\t\t\tRotate ";
  WriteNumber(os, angle);
  os << " 0 0 1\n";
}

// "\t\t\tTorus " R r 0 360 sweep.
void TorusStatement(std::ostream& os, double major, double minor, double sweep) {
  // The 0 and 360 ask for the full round of the tube; sweep is how far the tube runs about z,
  // starting from the x axis.
  os << "\t\t\tTorus ";
  WriteNumber(os, major);
  os << " ";
  WriteNumber(os, minor);
  os << " 0 360 ";
  WriteNumber(os, sweep);
  os << "\n";
}

// The centre is the first vertex; an element without vertices is placed at the origin.
Cartesian Centre(Primitive const& p) {
  std::vector<Cartesian> const v = p.GetVertices();
  return v.empty() ? Cartesian(0.0, 0.0, 0.0, 1.0) : v[0];
}

// A flat cap across the tube at angle a and height h: a disk facing along the centre circle.
void Cap(std::ostream& os, Primitive const& p, matrix const& element, double major, double minor,
         double a, double h) {
  // A block of its own keeps this placing away from the next statement. The element's matrix comes
  // first, so the cap's position below is in the element's frame: major 5, a = 90 and h = 2 give a
  // translation of 0, 5, -2.
  WriteRIBOpening(os, p, Centre(p), &element);
  os << "\t\t\tTranslate ";
  WriteRIBThree(os, major * std::cos(Radians(a)), major * std::sin(Radians(a)), -h);
  // A RIB disk faces along z. The quarter turn about y lays that axis along x, and the turn by a -
  // 90 brings it to the tangent: at a = 90 the tangent is x itself and the second turn is zero.
  Quat turn(0.0, 1.0, 0.0, 1, 90.0);
  turn.postMult(Quat(0.0, 0.0, 1.0, 1, a - 90.0));
  WriteRIBMatrix(os, turn.getInvMatrix());
  os << "\t\t\tDisk 0 ";
  WriteNumber(os, minor);
  os << " 360\n";
  WriteRIBClosing(os);
}

}  // namespace

void WriteRIBMatrix(std::ostream& os, matrix const& m, char const* indent) {
  if (!Is4x4(m)) return;
  os << indent << "ConcatTransform [ ";
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Mirrors z on both sides of the matrix: an entry with exactly one index equal to 2 changes
      // sign, and (2, 2) changes twice and so stays. An m(0, 2) of 0.5 is written as -0.5.
      bool const mirrored = (i == 2) != (j == 2);
      WriteNumber(os, mirrored ? -m(i, j) : m(i, j));
      os << " ";
    }
  }
  os << "  ]\n";
}

// Leaves the attribute block open, so a call must be paired with WriteRIBClosing.
void WriteRIBOpening(std::ostream& os, Primitive const& p, Cartesian const& centre,
                     matrix const* element) {
  double const* c = p.GetColour();
  double const alpha = p.GetAlpha();
  os << "\t\tAttributeBegin\n";
  os << "\t\t\tColor ";
  WriteRIBThree(os, c[0], c[1], c[2]);
  os << "\t\t\tOpacity ";
  WriteRIBThree(os, alpha, alpha, alpha);
  os << "\t\t\tTranslate ";
  WriteRIBThree(os, centre.x, centre.y, -centre.z);
  // Written after Translate, the matrix acts on points first, so the shape turns about its own
  // centre. A null element leaves the turning to the caller.
  if (element != nullptr) WriteRIBMatrix(os, *element);
}

void WriteRIBClosing(std::ostream& os) { os << "\n\t\tAttributeEnd\n\n"; }

int RIBPieceCount(double radius, double dashLength) {
  // Dashes per full circle. A dash length of zero gives infinity, or NaN if the radius is zero as
  // well, and both take 360 pieces.
  double const c = 6.283185307179586 * radius / dashLength;
  if (!std::isfinite(c)) return 360;
  // A centre circle shorter than one dash still gets one piece per turn.
  int n = c >= 360.0 ? 360 : std::max(1, static_cast<int>(c));
  while (360 % n != 0) ++n;
  // By now n divides 360, which keeps the walk's whole-degree step exact. Radius 10 and dash 2
  // give 31.4, cut to 31 and raised to 36. The search ends at 360 at the latest.
  return n;
}

void RIBPieceWalk(double start, double sweep, int n, double limit, bool dashed,
                  std::function<void(double, double, bool)> const& visit) {
  // The walk goes upwards whatever the sign of the sweep: start 90 with sweep -60 runs from 30 to
  // 90. A zero sweep visits nothing.
  float const from = static_cast<float>(sweep > 0.0 ? start : start + sweep);
  float const to = static_cast<float>(sweep > 0.0 ? start + sweep : start);
  double const upper = sweep > 0.0 ? start + sweep : start;
  // Integer division, so n must be a positive divisor of 360: 36 pieces give steps of 10 degrees.
  int const step = 360 / n;
  float u = from;
  for (int k = 0; u < to && u < limit; ++k) {
    double const a0 = u;
    double a1 = u + 360.0 / n;
    // The last piece is cut at the end of the range: from 0 to 95 in steps of 10, it covers 90 to
    // 95.
    if (a1 > upper) a1 = upper;
    // A dashed walk begins with a gap and draws the pieces with odd k; the visitor hears of the
    // gaps too, because the arc has to turn past them.
    visit(a0, a1, !dashed || k % 2 == 1);
    u = u + step;
  }
}

// Disk

void RenderCircleElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                   Cartesian const&, double, bool, bool) {
  matrix const m = getMatrix();
  WriteRIBOpening(os, *this, Centre(*this), &m);
  os << "\t\t\tDisk 0 ";
  WriteNumber(os, GetSize());
  os << " 360\n";
  WriteRIBClosing(os);
}

void RenderPartialCircleElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                          Cartesian const&, double, bool, bool) {
  matrix const m = getMatrix();
  WriteRIBOpening(os, *this, Centre(*this), &m);
  // Disk sweeps from the x axis, so the frame is turned to the start angle first.
  RotateZ(os, getStartAngle());
  os << "\t\t\tDisk 0 ";
  WriteNumber(os, GetSize());
  os << " ";
  WriteNumber(os, getSweepAngle());
  os << "\n";
  WriteRIBClosing(os);
}

// Arc

void RenderArcElement::WriteRIB(std::ostream& os, Volume const& volume,
                                matrix const& objectMatrix, Cartesian const& origin,
                                double lineScale, bool oneSided, bool backFace) {
  matrix const m = getMatrix();
  double const radius = GetSize();
  double start = getStartAngle();
  double sweep = getSweepAngle();
  // The matrix is held back because the cones' end points are already turned by it in the lambda
  // below; writing it now would turn them twice.
  WriteRIBOpening(os, *this, Centre(*this), nullptr);

  // The angle whose chord is the head length; a head longer than the diameter takes the half
  // turn rather than no angle at all.
  auto head_angle = [&] {
    // From chord² = 2r²(1 - cos θ): radius 10 and head length 10 give a cosine of 0.5 and 60
    // degrees. Length 30 gives -3.5, clamped to -1 and 180 degrees.
    double const l = getArrowLength();
    double const cosine = std::clamp(1.0 - l * l / (2.0 * radius * radius), -1.0, 1.0);
    double const theta = std::acos(cosine) * 180.0 / 3.141592653589793;
    return sweep < 0.0 ? -theta : theta;
  };
  auto at = [&](double a) {
    double const r = a * 3.141592653589793 / 180.0;
    Cartesian p(radius * std::cos(r), radius * std::sin(r), 0.0, 1.0);
    // RIB multiplies row vectors by its matrices, so the transpose applied to a column vector
    // gives the same turn as the ConcatTransform written for the tube.
    return Is4x4(m) ? m.Transpose() * p : p;
  };
  auto cone = [&](double base, double apex) {
    WriteRIBCone(os, volume, objectMatrix, origin, lineScale, oneSided, backFace,
                 {at(base), at(apex)}, getArrowWidth(), GetColour(), GetAlpha());
  };
  int const heads = GetArrowHead();
  // Codes 2 and 3 put a head at the start, 1 and 3 at the end, unlike the straight arrows, where 0
  // means a tip head. With start 0, sweep 90, θ 10 and code 3, the cones take 0 to 10 and 80 to
  // 90, leaving the tube start 10 and sweep 70.
  if (heads == 2 || heads == 3) {
    double const theta = head_angle();
    cone(start + theta, start);
    start += theta;
    sweep -= theta;
  }
  if (heads == 1 || heads == 3) {
    double const theta = head_angle();
    cone(start + sweep - theta, start + sweep);
    sweep -= theta;
  }

  // From here on the tube is laid out in the element's own frame, so this must follow the cones.
  WriteRIBMatrix(os, m);
  double const tube = getWidth() * lineScale / 40.0;
  if (!getIsDashed()) {
    RotateZ(os, start);
    TorusStatement(os, radius, tube, sweep);
  } else {
    // Begins at the lower end of the range, where the walk begins too.
    RotateZ(os, static_cast<float>(sweep > 0.0 ? start : start + sweep));
    RIBPieceWalk(start, sweep, RIBPieceCount(radius, GetDashLength()),
                 std::numeric_limits<double>::infinity(), true,
                 [&](double a0, double a1, bool drawn) {
                   if (drawn) TorusStatement(os, radius, tube, a1 - a0);
                   // Turns past gaps as well as dashes, since the next piece starts wherever the
                   // frame stands.
                   RotateZ(os, a1 - a0);
                 });
  }
  WriteRIBClosing(os);
}

// Torus

void RenderTorusElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                  Cartesian const&, double, bool, bool) {
  matrix const m = getMatrix();
  double const major = getMajorRadius(), minor = getMinorRadius();
  double const start = getStartAngle(), sweep = getSweepAngle();
  bool const dashed = getIsDashed();
  int const n = dashed ? RIBPieceCount(major, GetDashLength()) : 360;
  // The walk ends with the range only: one that passes 360 degrees keeps its dashes there.
  double const limit = std::numeric_limits<double>::infinity();

  WriteRIBOpening(os, *this, Centre(*this), &m);
  if (!dashed) {
    RotateZ(os, start);
    TorusStatement(os, major, minor, sweep);
  } else {
    RIBPieceWalk(start, sweep, n, limit, true, [&](double a0, double a1, bool drawn) {
      if (!drawn) return;
      // The inner block undoes the turn after each dash, so a0 can be used as an absolute angle.
      os << "\t\tAttributeBegin\n";
      RotateZ(os, a0);
      TorusStatement(os, major, minor, a1 - a0);
      os << "\t\tAttributeEnd\n";
    });
  }
  WriteRIBClosing(os);
  if (dashed) {
    // Repeats the walk with the same arguments, so the caps land on the ends of the dashes just
    // drawn. It runs after the closing because Cap opens its own block.
    RIBPieceWalk(start, sweep, n, limit, true, [&](double a0, double a1, bool drawn) {
      if (!drawn) return;
      Cap(os, *this, m, major, minor, a0, 0.0);
      Cap(os, *this, m, major, minor, a1, 0.0);
    });
  }
  Cap(os, *this, m, major, minor, start, 0.0);
  Cap(os, *this, m, major, minor, start + sweep, 0.0);
}

// Helix

void RenderHelixElement::WriteRIB(std::ostream& os, Volume const&, matrix const&,
                                  Cartesian const&, double, bool, bool) {
  matrix const m = getMatrix();
  double const major = getMajorRadius(), minor = getMinorRadius();
  double const start = getStartAngle(), sweep = getSweepAngle(), pitch = getPitch();
  bool const dashed = getIsDashed();
  int const n = dashed ? RIBPieceCount(major, GetDashLength()) : 360;
  // Bounds the angle reached, not the number of pieces: 65880 degrees is 183 full turns.
  double const limit = 65880.0;
  // Zero at the start angle: with start 30 and pitch 5.4, angle 210 gives 2.7.
  auto height = [&](double a) { return (a - start) * pitch / 360.0; };

  WriteRIBOpening(os, *this, Centre(*this), &m);
  // Here n sets both the length of a piece and the number of facets round the tube; undashed, that
  // is one degree per piece and 360 facets.
  RIBPieceWalk(start, sweep, n, limit, dashed, [&](double a0, double a1, bool drawn) {
    if (!drawn) return;
    os << "\t\t\tPointsPolygons \n";
    os << "\t\t\t[ \n";
    for (int j = 0; j < n; ++j) os << "\t\t\t4 \n";
    os << "\t\t\t] \n";
    os << "\t\t\t[ \n";
    for (int j = 0; j < n; ++j) {
      os << "\t\t\t" << std::to_string(2 * j) << " " << std::to_string(2 * j + 1) << "\n";
      // The last two indices are swapped so that the quad runs round its edge: 0, 1, 3, 2 for j =
      // 0. In plain order its sides would cross.
      os << "\t\t\t" << std::to_string(2 * j + 3) << " " << std::to_string(2 * j + 2) << "\n";
    }
    os << "\t\t\t] \n";
    double const c0 = std::cos(Radians(a0)), s0 = std::sin(Radians(a0));
    double const c1 = std::cos(Radians(a1)), s1 = std::sin(Radians(a1));
    double const h0 = height(a0), h1 = height(a1);
    auto point = [&os](double x, double y, double z) {
      os << "\t\t";
      WriteNumber(os, x);
      os << " ";
      WriteNumber(os, y);
      os << " ";
      WriteNumber(os, -z);
      os << " \n";
    };
    os << "\t\t\t\"P\" [";
    // Runs to n inclusive, repeating the first pair of points, because the last quad refers to
    // indices 2n and 2n + 1. Even indices lie at a0, odd ones at a1.
    for (int i = 0; i <= n; ++i) {
      double const w = Radians(i * (360.0 / n));
      // Distance from the axis and rise above the tube's centre: major 5 and minor 1 give 6 and 0
      // at w = 0, then 5 and 1 at 90 degrees.
      double const ring = major + minor * std::cos(w), lift = minor * std::sin(w);
      point(c0 * ring, s0 * ring, h0 + lift);
      point(c1 * ring, s1 * ring, h1 + lift);
    }
    os << "\t\t\t]\n";
    os << "\t\t\t\"N\" [";
    for (int i = 0; i <= n; ++i) {
      double const w = Radians(i * (360.0 / n));
      // Same order and count as the points, so normals and points pair up. The radii and the
      // height are left out, which makes these unit directions away from the tube's centre.
      point(c0 * std::cos(w), s0 * std::cos(w), std::sin(w));
      point(c1 * std::cos(w), s1 * std::cos(w), std::sin(w));
    }
    os << "\t\t\t]\n";
  });
  WriteRIBClosing(os);
  Cap(os, *this, m, major, minor, start, 0.0);
  // The end cap is raised by the climb over the whole sweep, while the start cap sits at height 0.
  Cap(os, *this, m, major, minor, start + sweep, height(start + sweep));
  if (dashed) {
    RIBPieceWalk(start, sweep, n, limit, true, [&](double a0, double a1, bool drawn) {
      if (!drawn) return;
      Cap(os, *this, m, major, minor, a0, height(a0));
      Cap(os, *this, m, major, minor, a1, height(a1));
    });
  }
}
