/*
 * Reads the current OpenGL matrices to get the planes of the view volume, turns window positions
 * into points in space and picks the listed point nearest the centre line of a selection box.
 * ReadViewPlanes feeds both plane functions, and findprimc_main uses the planes to drop points in
 * front of or behind the view before it tests the box. The findprimc overloads only arrange the
 * corners for it. Functions that read matrices need the right ones loaded in a current context
 * when they are called.
 */
#include "imaging/glstage/frustum.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstddef>
#include <utility>

#include "geometry/geomutil.h"
#include "geometry/plane.h"

namespace {

// ReadViewPlanes fills this by position, so the member order and its return list must change
// together.
struct ViewPlanes {
  Plane right, left, bottom, top, far, near;
};

// The transpose of the clip matrix (projection x modelview): column j holds its row j.
ViewPlanes ReadViewPlanes() {
  double modelview[16];
  double projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  matrix M = matrix(4, 4, modelview) * matrix(4, 4, projection);
  // Clip space keeps points with -w <= x, y, z <= w. Row 3 plus row j gives the lower bound and
  // row 3 minus row j the upper one, so the normals point into the volume.
  auto combine = [&M](int j, double sign) {
    Plane p(M(0, 3) + sign * M(0, j), M(1, 3) + sign * M(1, j), M(2, 3) + sign * M(2, j),
            M(3, 3) + sign * M(3, j));
    p.Normalize();
    return p;
  };
  return {combine(0, -1.0), combine(0, 1.0), combine(1, 1.0),
          combine(1, -1.0), combine(2, -1.0), combine(2, 1.0)};
}

Cartesian UnitNormal(Plane const& p) {
  Cartesian n = p.get_normal();
  n.normalize(1.0);
  return n;
}

}  // namespace

Volume GetClippingPlanes() {
  ViewPlanes v = ReadViewPlanes();
  GLint clip0 = 0;
  GLint clip1 = 0;
  glGetIntegerv(GL_CLIP_PLANE0, &clip0);
  glGetIntegerv(GL_CLIP_PLANE1, &clip1);
  if (clip0 && clip1) {
    double eq0[4];
    double eq1[4];
    glGetClipPlane(GL_CLIP_PLANE0, eq0);
    glGetClipPlane(GL_CLIP_PLANE1, eq1);
    // Only the offsets of far and near are replaced; their normals stay. As h cancels in the sum,
    // the new offsets add up to s: near -10, far 110 and s 40 give r 0.4, h -60, near -64 and far
    // 104.
    double s = eq0[3] + eq1[3];
    double r = s / (v.near.get_D() + v.far.get_D());
    double h = (v.near.get_D() - v.far.get_D()) * 0.5;
    v.far.set_D(v.far.get_D() * r - h);
    v.near.set_D(v.near.get_D() * r + h);
  }
  Volume volume;
  // The order is relied on elsewhere: findprimc_main fetches near as plane 5 and far as plane 4.
  for (Plane const& p : {v.right, v.left, v.bottom, v.top, v.far, v.near}) volume.AddPlane(p);
  return volume;
}

// Far is plane 0 and near plane 1 here, unlike in GetClippingPlanes, and user clip planes are not
// consulted.
Volume GetFrontAndBackClippingPlanes() {
  ViewPlanes v = ReadViewPlanes();
  Volume volume;
  volume.AddPlane(v.far);
  volume.AddPlane(v.near);
  return volume;
}

int isPointInClippingVolume(Cartesian const& p, Volume const& v) {
  return v.PointInVolume(p) ? 1 : 0;
}

std::vector<Cartesian> getxyzc(double x, double y) {
  // Left as they are when no context is current.
  GLint viewport[4] = {0, 0, 0, 0};
  double projection[16] = {};
  double modelview[16] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  // Window rows count from the top, OpenGL rows from the bottom: in a viewport 600 high, y 0
  // becomes 599 and y 599 becomes 0.
  double window_y = viewport[3] - 1 - static_cast<int>(y);
  std::vector<Cartesian> ends;
  // Depth 0 lies on the near plane and 1 on the far plane, so the result is the near end of the
  // line of sight, then the far end.
  for (double depth : {0.0, 1.0}) {
    double px = 0.0;
    double py = 0.0;
    double pz = 0.0;
    gluUnProject(x, window_y, depth, modelview, projection, viewport, &px, &py, &pz);
    ends.push_back(Cartesian(px, py, pz, 1.0));
  }
  return ends;
}

int findprimc_main(Cartesian const& c1, Cartesian const& c2, Cartesian const& c3,
                   Cartesian const& c4, Cartesian const& c5, Cartesian const& c6,
                   Cartesian const& c7, Cartesian const& c8,
                   std::vector<Cartesian> const& points, Cartesian const& shift,
                   matrix const& rotation) {
  Cartesian line_start = Cartesian::MidPoint(rotation * c3, rotation * c7);
  Cartesian line_end = Cartesian::MidPoint(rotation * c4, rotation * c8);

  // Each side is a plane through three corners, paired with one of them as a known point on it.
  // Corner order decides which way the normals face, and the test below needs them to face
  // inwards.
  std::pair<Plane, Cartesian> const sides[4] = {
      {Plane(c1, c2, c3), c1}, {Plane(c3, c4, c5), c3}, {Plane(c5, c6, c7), c5},
      {Plane(c7, c8, c1), c7}};
  Volume view = GetClippingPlanes();
  std::pair<Plane, Cartesian> depth[2];
  for (int k = 0; k < 2; ++k) {
    Plane p = view.GetPlane(5 - k);  // near, then far
    depth[k] = {p, p.find_points_on_plane()[0]};
  }

  double best = 1e8;
  int result = -1;
  for (std::size_t k = 0; k < points.size(); ++k) {
    Cartesian const& p = points[k];
    bool inside = true;
    for (auto const& [plane, on_plane] : depth) {
      // With inward normals a positive product means the point is outside. Points exactly on the
      // plane are kept.
      if (Cartesian::DotProduct(UnitNormal(plane), on_plane - p) > 0.0) {
        inside = false;
        break;
      }
    }
    if (!inside) continue;
    Cartesian moved = rotation * p;
    moved += shift;
    for (auto const& [plane, on_plane] : sides) {
      Cartesian towards = on_plane - moved;
      towards.normalize(1.0);
      // Both vectors have unit length, so this is a cosine and the tolerance grows with distance:
      // 1000 units from the corner, a point may lie about 1 unit outside.
      if (Cartesian::DotProduct(UnitNormal(plane), towards) > 0.001) {
        inside = false;
        break;
      }
    }
    if (!inside) continue;
    double d = std::fabs(DistanceBetweenPointAndLine(line_start, line_end, moved)[0]);
    // The strict comparison keeps the earliest of equally near points. If none passes, the result
    // stays -1.
    if (d < best) {
      best = d;
      result = static_cast<int>(k);
    }
  }
  return result;
}

int findprimc(std::vector<Cartesian> const& corners, std::vector<Cartesian> const& points,
              Cartesian const& shift, matrix const& rotation) {
  // Too few corners give -1, the same answer as no point found; corners after the eighth are
  // ignored.
  if (corners.size() < 8) return -1;
  return findprimc_main(corners[0], corners[1], corners[2], corners[3], corners[4], corners[5],
                        corners[6], corners[7], points, shift, rotation);
}

int findprimc(double* corner1, double* corner2, double* corner3, double* corner4,
              std::vector<Cartesian> points, Cartesian shift, matrix rotation) {
  double* arrays[4] = {corner1, corner2, corner3, corner4};
  std::vector<Cartesian> corners;
  // Each array must hold six doubles, the two ends of one box edge, which become neighbouring
  // corners: corner2 supplies c3 and c4.
  for (double* a : arrays) {
    corners.push_back(Cartesian(a[0], a[1], a[2], 1.0));
    corners.push_back(Cartesian(a[3], a[4], a[5], 1.0));
  }
  return findprimc(corners, points, shift, rotation);
}

// Keeps the argument order; the caller releases the array with delete[].
float* buildrotmatrix(float m0, float m1, float m2, float m3, float m4, float m5, float m6,
                      float m7, float m8, float m9, float m10, float m11, float m12, float m13,
                      float m14, float m15) {
  return new float[16]{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15};
}

// Stored row by row, so element (1, 2) lands at index 6. Places a smaller matrix does not cover
// stay 0, the last diagonal one included. The caller releases the array with delete[].
float* buildrotmatrix_from_c(matrix m) {
  float* out = new float[16]();
  unsigned int rows = m.get_rows() < 4 ? m.get_rows() : 4;
  unsigned int columns = m.get_columns() < 4 ? m.get_columns() : 4;
  for (unsigned int r = 0; r < rows; ++r)
    for (unsigned int c = 0; c < columns; ++c) out[4 * r + c] = static_cast<float>(m(r, c));
  return out;
}
