// Plane contours: a grid resampled on the section of its box by a plane, contoured at evenly
// spaced levels or cut into one value band, and carried back to world coordinates.
#include <cmath>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>

#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "maps/CIsoSurface.h"

namespace {

// Passed as the level count n, this switches GenerateContours from drawing n line levels to
// filling the single band (min, max]. CXMapIsoSurface.cpp defines the same number for its mask
// plot, so the two constants must stay equal.
int const kBandMode = -999999;
double const kPi = 3.14159265358979323846;

// The section of the grid box by the plane and the plane grid laid over it, in grid-local
// coordinates (the grid's first point at (0, 0, 0)).
struct Section {
  Plane world;        // normalised
  Plane local;        // normalised, D moved to grid-local coordinates
  Cartesian p[4];     // the quadrilateral in polygon order, p[1] rectified
  Cartesian centre;   // world centroid before rectification
  double width = 0;   // W
  double height = 0;  // H
  Cartesian u, c;     // the frame's unit axes
  int n1 = 0, n2 = 0;
};

// A direction of unit length, formed as the geometry library forms it (a zero vector stays
// zero, with its notice).
Cartesian Direction(Cartesian p) {
  p.normalize(1.0);
  return p;
}

// Steps 1 to 11 of the section geometry; false when the operation ends there.
bool FindSection(Plane const& plane, unsigned int cellsX, unsigned int cellsY,
                 unsigned int cellsZ, float lengthX, float lengthY, float lengthZ, double originX,
                 double originY, double originZ, Section& s) {
  // Both planes share one normal and differ only in D. With x = x' + origin put into Ax + By + Cz
  // + D = 0, the constant grows by A, B, C times the origin: the plane z = 5 (C = 1, D = -5) over
  // a grid starting at z = 2 gets D = -3, which is z = 3 in local coordinates. BackMap needs the
  // unshifted one.
  s.world = plane;
  s.world.Normalize();
  s.local = plane;
  s.local.Normalize();
  s.local.set_D(s.local.get_D() + s.local.get_A() * originX + s.local.get_B() * originY +
                s.local.get_C() * originZ);

  double const Lx = double(static_cast<long double>(cellsX) * lengthX);
  double const Ly = double(static_cast<long double>(cellsY) * lengthY);
  double const Lz = double(static_cast<long double>(cellsZ) * lengthZ);
  // Four edges along x, then four along z, then four along y. The order matters: points are
  // collected in it, and so it settles which corner may become p[0] and where the frame starts.
  Cartesian const edges[12][2] = {
      {Cartesian(0, 0, 0, 1), Cartesian(Lx, 0, 0, 1)},
      {Cartesian(0, Ly, 0, 1), Cartesian(Lx, Ly, 0, 1)},
      {Cartesian(0, Ly, Lz, 1), Cartesian(Lx, Ly, Lz, 1)},
      {Cartesian(0, 0, Lz, 1), Cartesian(Lx, 0, Lz, 1)},
      {Cartesian(0, 0, 0, 1), Cartesian(0, 0, Lz, 1)},
      {Cartesian(0, Ly, 0, 1), Cartesian(0, Ly, Lz, 1)},
      {Cartesian(Lx, Ly, 0, 1), Cartesian(Lx, Ly, Lz, 1)},
      {Cartesian(Lx, 0, 0, 1), Cartesian(Lx, 0, Lz, 1)},
      {Cartesian(0, 0, 0, 1), Cartesian(0, Ly, 0, 1)},
      {Cartesian(0, 0, Lz, 1), Cartesian(0, Ly, Lz, 1)},
      {Cartesian(Lx, 0, Lz, 1), Cartesian(Lx, Ly, Lz, 1)},
      {Cartesian(Lx, 0, 0, 1), Cartesian(Lx, Ly, 0, 1)},
  };

  std::vector<Cartesian> points, directions;
  for (auto const& edge : edges) {
    // The intersection is with the endless line through the edge, so the test below drops points
    // that lie beyond the box. NaN fails every "<", so it counts as not finite and is dropped too.
    Cartesian const q = s.local.line_plane_intersection(edge[0], edge[1]);
    bool const finite = std::fabs(q.x) < 1e7 && std::fabs(q.y) < 1e7 && std::fabs(q.z) < 1e7 &&
                        std::fabs(q.a) < 1e7;
    if (!finite || q.x < 0 || q.x > Lx || q.y < 0 || q.y > Ly || q.z < 0 || q.z > Lz) continue;
    // Points are compared by their direction from the grid's first point, not by distance: a
    // cosine above 0.9 means within about 26 degrees. The longer of two such points is kept. The
    // plane z = 5 in a 10 x 10 x 10 box gives (0, 0, 5), (0, 10, 5), (10, 10, 5) and (10, 0, 5),
    // whose largest cosine is about 0.75, so all four stay.
    Cartesian const d = Direction(q);
    bool duplicate = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (std::fabs(Cartesian::DotProduct(d, directions[i])) > 0.9) {
        duplicate = true;
        if (q.length() > points[i].length()) {
          points[i] = q;
          directions[i] = d;
        }
      }
    }
    if (!duplicate) {
      points.push_back(q);
      directions.push_back(d);
    }
  }

  // The rest of the geometry needs a quadrilateral, so a section that leaves three points or
  // fewer, such as a cut-off corner, ends here without contours.
  if (points.size() <= 3) {
    std::cout << "Doesn't intersect four lines, returning" << "\n" << std::flush;
    return false;
  }
  // Sections with more corners are cut down to four. Each pass finds the pair closest in direction
  // and drops the later point of the two, so the earlier points keep their places. A point at (0,
  // 0, 0) has no direction and scores 0, which never beats best.
  while (points.size() > 4) {
    double best = 0;
    std::size_t remove = points.size();
    for (std::size_t i = 0; i < points.size(); ++i)
      for (std::size_t j = 0; j < points.size(); ++j) {
        if (i == j) continue;
        double const cosine = std::fabs(Cartesian::DotProduct(Direction(points[i]), Direction(points[j])));
        if (cosine > best) {
          best = cosine;
          remove = j;
        }
      }
    // Only points at (0, 0, 0) left to choose from: no closest pair, no section.
    if (remove == points.size()) return false;
    points.erase(points.begin() + remove);
  }

  Cartesian const* P = points.data();
  // Four points can be joined into a ring in just three ways, apart from start and sense, and
  // these are the three: P[0] faces P[2], then P[3], then P[1]. The interior angles of a convex
  // quadrilateral sum to 2 pi, while a ring that crosses itself sums to less; a crossed square
  // gives only pi.
  Cartesian const orders[3][4] = {{P[0], P[1], P[2], P[3]},
                                  {P[3], P[1], P[0], P[2]},
                                  {P[3], P[1], P[2], P[0]}};
  bool accepted = false;
  for (auto const& q : orders) {
    double const sum = Angle(q[0], q[1], q[2]) + Angle(q[1], q[2], q[3]) +
                       Angle(q[2], q[3], q[0]) + Angle(q[3], q[0], q[1]);
    // A NaN sum is accepted as well, and the order being tried is then taken as it is.
    if (std::isnan(sum) || std::fabs(2 * kPi - sum) <= 1e-4) {
      for (int k = 0; k < 4; ++k) s.p[k] = q[k];
      accepted = true;
      break;
    }
  }
  if (!accepted) return false;

  // Taken before p[1] is moved below, and with the origin added, because BackMap places the middle
  // of the plane grid on this world point.
  s.centre = Cartesian::MidPoint(std::vector<Cartesian>(s.p, s.p + 4)) +
             Cartesian(originX, originY, originZ, 1);
  double const l01 = (s.p[0] - s.p[1]).length(), l12 = (s.p[1] - s.p[2]).length();
  double const l23 = (s.p[2] - s.p[3]).length(), l30 = (s.p[3] - s.p[0]).length();
  // A section with any side shorter than a tenth of the box's x length is refused: with Lx = 50,
  // one side of 4.9 is enough.
  double const tooSmall = Lx / 10;
  if (tooSmall > l01 || tooSmall > l12 || tooSmall > l23 || tooSmall > l30) {
    // In default notation whatever std::cout was left at (a Cartesian printed before leaves it
    // fixed), and in the classic locale.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "New grid too small: " << tooSmall << "\n";
    std::cout << text.str();
    return false;
  }
  // Opposite sides may differ in length, and the shorter of each pair sets the size, and through
  // it the sample count.
  s.width = std::min(l01, l23);
  s.height = std::min(l12, l30);

  // u runs from p[0] to p[3], and c is perpendicular to it within the plane. The cross product may
  // point either way, so c is flipped to the side of p[1]. Then p[1] is moved onto c at its old
  // distance, which makes the corner at p[0] a right angle; p[2] and p[3] stay where they were.
  s.u = Direction(s.p[3] - s.p[0]);
  Cartesian const v = s.p[1] - s.p[0];
  Cartesian const normal = Direction(s.local.get_normal());
  s.c = Cartesian::CrossProduct(s.u, normal);
  if (Cartesian::DotProduct(s.c, v) < 0) s.c = -s.c;
  s.p[1] = s.p[0] + v.length() * s.c;

  // Rounded to the nearest whole step: a width of 40.6 at a step of 1 gives 41 samples.
  s.n1 = int(std::floor(s.width / lengthX + 0.5));
  s.n2 = int(std::floor(s.height / lengthY + 0.5));
  return true;
}

// Step 13: a plane-grid point carried to world coordinates.
class BackMap {
 public:
  BackMap(Section const& s, unsigned int cellsX, unsigned int cellsY, float lengthX, float lengthY,
          double originX, double originY, double originZ)
      : origin_{originX, originY, originZ}, centre_(s.centre), inverse_(4, 4) {
    A_ = s.world.get_A();
    B_ = s.world.get_B();
    C_ = s.world.get_C();
    D_ = s.world.get_D();
    // For a unit normal this holds within about 0.06 degrees of the z axis. The rotation axis (B,
    // -A, 0) would shrink to nothing there, so such planes are only shifted and the rotation
    // members keep their defaults.
    flat_ = A_ * A_ + B_ * B_ <= 1e-6;
    if (flat_) return;
    // The fabs folds the angle between normal and z axis into 0 to 90 degrees, and the sign of C
    // then picks the sense of the turn. C = 0.8 gives 36.87 and C = -0.8 gives -36.87.
    double const tilt = std::acos(std::fabs(C_)) * 180.0 / kPi;
    Quat rotation(B_, -A_, 0.0, 1, C_ > 0 ? tilt : -tilt);
    matrix const r1 = rotation.getMatrix();
    Cartesian const ru = r1 * s.u;
    Cartesian const rc = r1 * s.c;
    // Here the first rotation has left c, not u, lying along x, so a further turn about z is
    // added: ru.y = 1 gives -90 degrees and ru.y = -1 gives 90. ru and rc are not recomputed, so
    // the signs below come from the first rotation alone.
    if (std::fabs(ru.x) < 0.8 && std::fabs(rc.x) > 0.8) {
      double const turn = std::acos(ru.y) * 180.0 / kPi - 90.0;
      rotation.postMult(Quat(0.0, 0.0, 1.0, 1, turn));
    }
    inverse_ = rotation.getInvMatrix();
    double const signX = ru.x < 0 ? -1.0 : 1.0;
    double const signY = rc.y < 0 ? -1.0 : 1.0;
    halfW_ = s.width / 2;
    halfH_ = s.height / 2;
    scaleX_ = (cellsX * double(lengthX) / s.width) * signX * (double(s.n2) / cellsY);
    scaleY_ = (cellsY * double(lengthY) / s.height) * signY * (double(s.n1) / cellsX);
  }

  void operator()(double* p) const {
    // C is 1 or -1 to within the flat tolerance, so the plane's height -D / C equals -C * D. The
    // plane z = 5 gives 5 whether it is stored as C = 1, D = -5 or as C = -1, D = 5.
    if (flat_) {
      p[0] += origin_[0];
      p[1] += origin_[1];
      p[2] -= C_ * D_;
      return;
    }
    // Coordinates are measured from the middle of the width by height rectangle before scaling and
    // rotating, so that middle maps exactly to centre_.
    Cartesian const local((p[0] - halfW_) * scaleX_, (p[1] - halfH_) * scaleY_, p[2], 1.0);
    Cartesian const world = inverse_ * local + centre_;
    p[0] = world.x;
    p[1] = world.y;
    p[2] = world.z;
  }

 private:
  double origin_[3];
  Cartesian centre_;
  matrix inverse_;
  double A_ = 0, B_ = 0, C_ = 0, D_ = 0;
  bool flat_ = true;
  double halfW_ = 0, halfH_ = 0, scaleX_ = 1, scaleY_ = 1;
};

}  // namespace

// Samples the grid on the plane's section, then either traces n line levels into m_lineVertices
// or, with n equal to kBandMode, adds filled quads to the last list of m_maskVertices. The line
// list is emptied first in both modes, so a call that ends early leaves no lines. The caller's
// grid is read only while the plane grid is being filled.
template <class T>
void CIsoSurface<T>::GenerateContours(T const* grid, T min, T max, int n, unsigned int cellsX,
                                      unsigned int cellsY, unsigned int cellsZ, float lengthX,
                                      float lengthY, float lengthZ, double originX,
                                      double originY, double originZ, Plane const& plane) {
  m_lineVertices.clear();
  Section s;
  if (!FindSection(plane, cellsX, cellsY, cellsZ, lengthX, lengthY, lengthZ, originX, originY,
                   originZ, s))
    return;
  // Fewer than two samples along a side leave no cell to contour or fill.
  if (s.n1 < 2 || s.n2 < 2) return;

  // The plane grid, N1 x N2 samples with i fastest. A sample whose cell corners fall outside
  // the input grid holds NaN, which crosses no level and lies in no band.
  std::size_t const n1 = std::size_t(s.n1), n2 = std::size_t(s.n2);
  m_planeGrid.assign(n1 * n2, std::numeric_limits<T>::quiet_NaN());
  std::uint64_t const nx = std::uint64_t(cellsX) + 1, ny = std::uint64_t(cellsY) + 1;
  std::uint64_t const total = nx * ny * (std::uint64_t(cellsZ) + 1);
  for (std::size_t j = 0; j < n2; ++j) {
    // Both fractions stop one step short of 1: with n2 = 4, t takes 0, 0.25, 0.5 and 0.75. a and b
    // are the points at t on the sides p[0]-p[1] and p[3]-p[2], and i walks from a towards b.
    double const t = double(j) / s.n2;
    Cartesian const a = (1 - t) * s.p[0] + t * s.p[1];
    Cartesian const b = (1 - t) * s.p[3] + t * s.p[2];
    for (std::size_t i = 0; i < n1; ++i) {
      double const sx = double(i) / s.n1;
      Cartesian const X = a + sx * (b - a);
      double const qx = X.x / lengthX, qy = X.y / lengthY, qz = X.z / lengthZ;
      std::int64_t const gx = std::int64_t(qx), gy = std::int64_t(qy), gz = std::int64_t(qz);
      float const fx = float(qx - double(gx)), fy = float(qy - double(gy)),
                  fz = float(qz - double(gz));
      std::uint64_t corner[8];
      bool inside = true;
      // The bits of k choose the corner: bit 0 steps in x, bit 1 in y, bit 2 in z. So k = 5 is the
      // corner one step up in x and z, read below as f101.
      for (int k = 0; k < 8; ++k) {
        std::int64_t const index = (gx + (k & 1)) + std::int64_t(nx) * (gy + ((k >> 1) & 1)) +
                                   std::int64_t(nx * ny) * (gz + ((k >> 2) & 1));
        // A negative index wraps to a huge unsigned number, so the single comparison with total
        // rejects corners before the grid as well as past its end.
        corner[k] = std::uint64_t(index);
        if (corner[k] >= total) inside = false;
      }
      if (!inside) continue;
      T const f000 = grid[corner[0]], f100 = grid[corner[1]], f010 = grid[corner[2]],
              f110 = grid[corner[3]], f001 = grid[corner[4]], f101 = grid[corner[5]],
              f011 = grid[corner[6]], f111 = grid[corner[7]];
      // Trilinear interpolation: four blends along x, two along y, one along z. One NaN corner
      // makes the whole sample NaN.
      float const e00 = f000 + fx * (f100 - f000);
      float const e10 = f010 + fx * (f110 - f010);
      float const e01 = f001 + fx * (f101 - f001);
      float const e11 = f011 + fx * (f111 - f011);
      float const d0 = e00 + fy * (e10 - e00);
      float const d1 = e01 + fy * (e11 - e01);
      m_planeGrid[j * n1 + i] = d0 + fz * (d1 - d0);
    }
  }

  // From here the members describe the plane grid, not the caller's. SetGrid takes cells, one
  // fewer than samples per side, so rows are still n1 values apart in g although cx is n1 - 1.
  SetGrid(m_planeGrid.data(), s.n1 - 1, s.n2 - 1, 1, lengthX, lengthY, lengthZ);

  BackMap const toWorld(s, cellsX, cellsY, lengthX, lengthY, originX, originY, originZ);
  T const* g = m_pGrid;
  std::size_t const cx = m_cellsX, cy = m_cellsY;

  if (n == kBandMode) {
    // Quads go to the last list, so a caller that wants one list per band must open a new one
    // before each call.
    if (m_maskVertices.empty()) m_maskVertices.emplace_back();
    std::vector<double>& quads = m_maskVertices.back();
    std::size_t const first = quads.size();
    for (std::size_t y = 0; y < cy; ++y)
      for (std::size_t x = 0; x < cx; ++x) {
        T const v = g[y * n1 + x];
        // The band is open below and closed above, so bands that share a bound never claim the
        // same sample. The sample at a cell's low corner decides for the whole cell; the other
        // three corners are not looked at.
        if (!(min < v && v <= max)) continue;
        float const x0 = float(x) * lengthX, x1 = float(x + 1) * lengthX;
        float const y0 = float(y) * lengthY, y1 = float(y + 1) * lengthY;
        quads.insert(quads.end(), {x0, y0, 0.0, x0, y1, 0.0, x1, y1, 0.0, x1, y0, 0.0});
      }
    // Only this call's quads: the list may hold points carried before.
    for (std::size_t i = first; i + 2 < quads.size(); i += 3) toWorld(&quads[i]);
    return;
  }

  // One mark per cell: a row step is a crossing between (x, y) and (x, y + 1), a column step one
  // between (x, y) and (x + 1, y). m_markColumns is the row length of both arrays.
  m_rowStepMarks.assign(cy * cx, 0);
  m_columnStepMarks.assign(cy * cx, 0);
  m_markColumns = cx;
  double const step = (double(max) - double(min)) / n;
  m_level = min;
  for (int k = 0; k < n; ++k) {
    // Each level is computed from k, so rounding does not build up. The levels begin at min and
    // stop one step before max: 0 to 1 with n = 4 gives 0, 0.25, 0.5 and 0.75. With n at zero or
    // below the loop does not run.
    m_level = T(min + k * step);
    T const level = m_level;
    for (std::size_t y = 0; y < cy; ++y)
      for (std::size_t x = 0; x < cx; ++x) {
        T const v = g[y * n1 + x];
        T const vy = g[(y + 1) * n1 + x];
        T const vx = g[y * n1 + x + 1];
        // v must lie strictly off the level, while its neighbour may sit on it. At level 1 the
        // pair 1.2, 1.0 is marked but 1.0, 0.8 is not, so a sample exactly on the level is counted
        // from one side only.
        m_rowStepMarks[y * cx + x] = ((v > level && level >= vy) || (v < level && level <= vy)) ? 1 : 0;
        m_columnStepMarks[y * cx + x] = ((v > level && level >= vx) || (v < level && level <= vx)) ? 1 : 0;
      }
    // The start mark is cleared only after its trace, so a line's first segments can come twice.
    for (unsigned int y = 0; y < cy; ++y)
      for (unsigned int x = 0; x < cx; ++x) {
        std::size_t const at = y * cx + x;
        if (m_columnStepMarks[at] == 1) {
          ScanAdjacencies(x, y, 0, 1);
          m_columnStepMarks[at] = 0;
        }
        if (m_rowStepMarks[at] == 1) {
          ScanAdjacencies(x, y, 0, 0);
          m_rowStepMarks[at] = 0;
        }
      }
  }
  // Swapping with an empty vector gives the memory back, which clear() would not.
  std::vector<int>().swap(m_rowStepMarks);
  std::vector<int>().swap(m_columnStepMarks);
  std::vector<TraceFrame>().swap(m_traceStack);
  m_markColumns = 0;
  // Done once, after all levels. The list was emptied at the start of the call, so no point is
  // carried to world coordinates twice.
  for (std::size_t i = 0; i + 2 < m_lineVertices.size(); i += 3) toWorld(&m_lineVertices[i]);
}

// Turns a level step into a level count and calls the overload above. The step fixes only the
// count, not the spacing: 0 to 1 at step 0.3 gives 3.33, cut to n = 3, and the levels then lie 1/3
// apart.
template <class T>
void CIsoSurface<T>::GenerateContours(Field const& field, T min, T max, double step,
                                      Plane const& plane) {
  // A field without values or points has no box to cut.
  if (field.values == nullptr || field.nx == 0 || field.ny == 0 || field.nz == 0) {
    m_lineVertices.clear();
    return;
  }
  long double const quotient =
      (static_cast<long double>(max) - static_cast<long double>(min)) / static_cast<long double>(step);
  // Kept when the quotient is NaN, infinite or beyond int, as with a step of 0. Being negative it
  // draws no level, and it differs from kBandMode.
  int n = std::numeric_limits<int>::min();
  if (std::isfinite(quotient) && quotient > static_cast<long double>(std::numeric_limits<int>::min()) - 1 &&
      quotient < static_cast<long double>(std::numeric_limits<int>::max()) + 1)
    n = int(quotient);
  GenerateContours(field.values, min, max, n, field.nx - 1, field.ny - 1, field.nz - 1, field.dx,
                   field.dy, field.dz, field.origin.x, field.origin.y, field.origin.z, plane);
}

// The template bodies live in this source file, so other files can link only to the types
// instantiated here.
template void CIsoSurface<float>::GenerateContours(float const*, float, float, int, unsigned int,
                                                   unsigned int, unsigned int, float, float, float,
                                                   double, double, double, Plane const&);
template void CIsoSurface<float>::GenerateContours(Field const&, float, float, double, Plane const&);
