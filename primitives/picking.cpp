/*
 * Finds what lies under a pick: points or bonds near a pick line, points within a volume, and the
 * place on a view line closest to a nucleic spline. FindPoint leaves the search to findprimc,
 * while both FindLine forms build a PickFrame and keep the closest candidate, trying the unmoved
 * object as index -1 before its symmetry copies. The bond form also calls FindPoint, for the
 * points without bonds.
 */
#include "primitives/picking.h"

#include <cmath>
#include <cstddef>

#include "geometry/geomutil.h"
#include "geometry/plane.h"
#include "imaging/glstage/frustum.h"
#include "primitives/picking_internal.h"

// The result is the cosine of the angle between the normal and the direction from p to the plane's
// point, not a distance. With normal +z and the plane's point at the origin, p at z = -2 gives 1
// and p at z = 2 gives -1.
double FacingPlane(Plane const& plane, Cartesian const& on_plane, Cartesian const& p) {
  Cartesian n = plane.get_normal();
  n.normalize(1.0);
  Cartesian towards = on_plane - p;
  towards.normalize(1.0);
  return Cartesian::DotProduct(n, towards);
}

std::vector<int> PointsInVolume(std::vector<Cartesian> const& points, matrix const& rotation,
                                Cartesian const& shift, Volume const& volume) {
  std::vector<Cartesian> feet;
  for (int k = 0; k < volume.GetNumberOfPlanes(); ++k)
    feet.push_back(volume.GetPlane(k).find_points_on_plane()[0]);
  std::vector<int> inside;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The points are turned and shifted first because the volume's planes are used as given; a
    // kept point lies on each plane or on the side away from its normal.
    Cartesian const p = rotation * points[i] + shift;
    bool rejected = false;
    for (int k = 0; k < volume.GetNumberOfPlanes() && !rejected; ++k)
      rejected = FacingPlane(volume.GetPlane(k), feet[static_cast<std::size_t>(k)], p) < 0.0;
    if (!rejected) inside.push_back(static_cast<int>(i));
  }
  return inside;
}

namespace {

constexpr std::size_t kBoxPoints = 8;

// The pick line and the view's near and far planes, each with a point on it, in the frame the
// line tests work in.
struct PickFrame {
  Cartesian A, B;
  Plane planes[2];  // near, far
  Cartesian on_plane[2];
  double threshold;

  // The sense is the reverse of PointsInVolume: a point passes on the side the normals point to,
  // with the threshold as slack on the cosine. Only near and far are tested, as the distance to
  // the pick line limits the other directions.
  bool Inside(Cartesian const& p) const {
    for (int k = 0; k < 2; ++k)
      if (FacingPlane(planes[k], on_plane[k], p) > threshold) return false;
    return true;
  }
};

// The segment form takes the planes' points from the turned box points 0 and 1, the bond form
// from the planes themselves.
PickFrame MakeFrame(Displayobject const& obj, std::vector<Cartesian> const& box,
                    bool points_from_box, double threshold) {
  // Turning the box once by the inverse rotation spares rotating every candidate point.
  matrix const inverse = obj.quat.getInvMatrix();
  PickFrame f;
  f.A = Cartesian::MidPoint(inverse * box[2], inverse * box[6]);
  f.B = Cartesian::MidPoint(inverse * box[3], inverse * box[7]);
  Volume const view = GetClippingPlanes();
  f.planes[0] = view.GetPlane(5);
  f.planes[1] = view.GetPlane(4);
  for (int k = 0; k < 2; ++k)
    f.on_plane[k] = points_from_box ? inverse * box[static_cast<std::size_t>(k)]
                                    : f.planes[k].find_points_on_plane()[0];
  f.threshold = threshold;
  return f;
}

int SymmetryCount(Displayobject const& obj, int use_symmetry) {
  return use_symmetry ? obj.GetNumSymmetryMatrices() : 0;
}

// Point p, under symmetry matrix j when j is not -1.
Cartesian Placed(Displayobject const& obj, Cartesian const& p, int j) {
  return j < 0 ? p : obj.GetSymmetryMatrix(j) * p;
}

// Which part of a segment its closest point to the pick line picks, by its parameter t.
enum class Part { kNone, kFirst, kWhole, kSecond };

Part PartAt(double t) {
  // The end zones reach a quarter of the length inside and beyond each end: 0.1 picks the first
  // end, 0.5 the whole, 1.1 the second, and 1.3 or exactly -0.25 nothing.
  if (t > -0.25 && t < 0.25) return Part::kFirst;
  if (t > 0.75 && t < 1.25) return Part::kSecond;
  if (t >= 0.25 && t <= 0.75) return Part::kWhole;
  return Part::kNone;
}

}  // namespace

PickResult FindPoint(Displayobject& obj, std::vector<Cartesian> const& points,
                     std::vector<Cartesian> const& box, int use_symmetry) {
  PickResult result;
  result.distance = -1.0;
  if (box.size() < kBoxPoints) return result;
  matrix const rotation = obj.quat.getMatrix();
  result.first_index = findprimc(box, points, obj.origin, rotation);
  // The unmoved points win over any symmetry copy, and the first copy with a hit ends the search
  // even if a later one is nearer.
  if (result.first_index >= 0) return result;
  int const s = SymmetryCount(obj, use_symmetry);
  for (int j = 0; j < s; ++j) {
    std::vector<Cartesian> moved;
    moved.reserve(points.size());
    for (Cartesian const& p : points) moved.push_back(Placed(obj, p, j));
    result.first_index = findprimc(box, moved, obj.origin, rotation);
    if (result.first_index >= 0) {
      result.symmetry_index = j;
      break;
    }
  }
  return result;
}

PickResult FindLine(Displayobject& obj, std::vector<SimpleConnection> const& lines,
                    std::vector<Cartesian> const& box, int use_symmetry) {
  PickResult result;
  if (box.size() < kBoxPoints) return result;
  PickFrame const frame = MakeFrame(obj, box, true, 0.0);
  int const s = SymmetryCount(obj, use_symmetry);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int const index = static_cast<int>(i);
    for (int j = -1; j < s; ++j) {
      Cartesian const first = Placed(obj, lines[i].first, j);
      Cartesian const second = Placed(obj, lines[i].second, j);
      // A segment counts only with both ends between the planes, whereas the bond form below goes
      // on with one.
      if (!frame.Inside(first) || !frame.Inside(second)) continue;
      std::vector<double> const dt = DistanceBetweenTwoLines(frame.A, frame.B, first, second);
      double const d = std::fabs(dt[0]);
      // The strict test keeps the earlier candidate on a tie, and its negated form also drops a
      // distance that is not a number.
      if (d >= 0.5 || !(d < result.distance)) continue;
      switch (PartAt(dt[2])) {
        // Here the indices number the segment, on the side of the end picked; the bond form stores
        // point numbers instead.
        case Part::kFirst: result = {index, -1, d, j}; break;
        case Part::kSecond: result = {-1, index, d, j}; break;
        case Part::kWhole: result = {index, index, d, j}; break;
        case Part::kNone: break;
      }
    }
  }
  return result;
}

PickResult FindLine(Displayobject& obj, std::vector<Cartesian> const& points,
                    std::vector<Cartesian> const& box,
                    std::vector<std::vector<int>> const& bonds, int use_symmetry) {
  PickResult result;
  if (box.size() < kBoxPoints) return result;
  PickFrame const frame = MakeFrame(obj, box, false, 0.001);
  int const s = SymmetryCount(obj, use_symmetry);
  int const n = static_cast<int>(points.size());
  // Leads from a place in lone back to the index in points.
  std::vector<int> isolated;
  for (std::size_t e = 0; e < bonds.size() && e < points.size(); ++e) {
    int const i = static_cast<int>(e);
    if (bonds[e].empty()) {
      isolated.push_back(i);
      continue;
    }
    for (int k : bonds[e]) {
      if (k < 0 || k >= n) continue;
      for (int j = -1; j < s; ++j) {
        Cartesian const pi = Placed(obj, points[e], j);
        Cartesian const pk = Placed(obj, points[static_cast<std::size_t>(k)], j);
        bool const in_i = frame.Inside(pi);
        bool const in_k = frame.Inside(pk);
        if (!in_i && !in_k) continue;
        std::vector<double> const dt = DistanceBetweenTwoLines(frame.A, frame.B, pi, pk);
        double const d = std::fabs(dt[0]);
        if (d >= 0.5 || !(d < result.distance)) continue;
        switch (PartAt(dt[2])) {
          case Part::kFirst:
            // A picked end outside the planes leaves the best so far untouched, so a clipped atom
            // is not reported.
            if (in_i) result = {i, -1, d, j};
            break;
          case Part::kSecond:
            if (in_k) result = {-1, k, d, j};
            break;
          case Part::kWhole:
            if (in_i && in_k) result = {i, k, d, j};
            break;
          case Part::kNone: break;
        }
      }
    }
  }

  std::vector<Cartesian> lone;
  for (int p : isolated) lone.push_back(points[static_cast<std::size_t>(p)]);
  PickResult const found = FindPoint(obj, lone, box, use_symmetry);
  if (found.first_index >= 0) {
    int const p = isolated[static_cast<std::size_t>(found.first_index)];
    Cartesian const at = Placed(obj, points[static_cast<std::size_t>(p)], found.symmetry_index);
    // FindPoint reports -1 as its distance, so the point is passed as both ends of a line to
    // measure it like a bond; the nearer of the two then wins, and a tie stays with the bond.
    double const d = std::fabs(DistanceBetweenTwoLines(frame.A, frame.B, at, at)[0]);
    if (d < result.distance) result = {p, -1, d, found.symmetry_index};
  }
  return result;
}

std::vector<int> GetPointsInVolume(Displayobject& obj, std::vector<Cartesian> const& points,
                                   Volume const& volume) {
  return PointsInVolume(points, obj.quat.getMatrix(), obj.origin, volume);
}

Cartesian GetClosestSplinePoint(Cartesian const& point, SplineInfo const& splines) {
  Cartesian const* best = nullptr;
  double best_distance = 0.0;
  for (std::vector<Cartesian> const& chain : splines.nucleic_points)
    for (Cartesian const& p : chain) {
      double const d = LineLength(p, point);
      // A point at distance zero is passed over, so asking from a spline point yields another
      // point nearby. The fallbacks below serve when no point qualifies.
      if (d > 0.0 && (!best || d < best_distance)) {
        best = &p;
        best_distance = d;
      }
    }
  if (best) return *best;
  if (!splines.nucleic_points.empty() && !splines.nucleic_points[0].empty())
    return splines.nucleic_points[0][0];
  return point;
}

Cartesian GetClosestSplinePoint(std::vector<Cartesian> const& line, SplineInfo const& splines) {
  if (line.size() < 2) return line.empty() ? Cartesian() : line.back();
  Cartesian const& s = line[0];
  Cartesian const& r = line[1];
  std::vector<std::vector<Cartesian>> const& chains = splines.nucleic_points;

  // Every fourth point, ahead of s.
  double d = 1e8;
  double t = -1.0;
  std::size_t chain = 0;
  int index = 0;
  for (std::size_t c = 0; c < chains.size(); ++c)
    for (std::size_t i = 0; i < chains[c].size(); i += 4) {
      std::vector<double> const dt = DistanceBetweenPointAndLine(s, r, chains[c][i]);
      // dt[1] is the position along the line in units of r - s, so only points ahead of s count in
      // this coarse pass.
      if (dt[1] > 0.0 && dt[0] < d) {
        d = dt[0];
        t = dt[1];
        chain = c;
        index = static_cast<int>(i);
      }
    }
  if (chain >= chains.size() || chains[chain].empty()) return r;
  std::vector<Cartesian> const& points = chains[chain];
  int const length = static_cast<int>(points.size());

  // The neighbourhood of the best, kept inside the guide chain also when it is short.
  if (index < 4) index = 4;
  if (index > length - 5) index = length - 5;
  if (index < 0) index = 0;
  // After the clamps the window from centre - 4 to centre + 3 fits a chain of nine or more: with
  // 20 points, index 16 becomes 15 and the scan covers 11 to 18. With 6 points the centre is at
  // most 1 and the loop skips the negative places.
  int const centre = index;
  for (int i = centre - 4; i <= centre + 3; ++i) {
    if (i < 0 || i >= length) continue;
    std::vector<double> const dt =
        DistanceBetweenPointAndLine(s, r, points[static_cast<std::size_t>(i)]);
    // Points behind s are allowed here, so t may be zero or negative; the test on corrected at the
    // end deals with that.
    if (dt[0] < d) {
      d = dt[0];
      t = dt[1];
      index = i;
    }
  }

  Cartesian const& chosen = points[static_cast<std::size_t>(index)];
  Cartesian u = r - s;
  // Read before u is normalised, since c needs the true length to become a fraction of the line.
  double const L = u.length();
  u.normalize(1.0);
  // A guide chain without its first guide vectors corrects nothing.
  Cartesian g(0.0, 0.0, 0.0, 1.0);
  double c = 0.0;
  if (chain < splines.nucleic_guide1.size() &&
      static_cast<std::size_t>(index) < splines.nucleic_guide1[chain].size()) {
    g = splines.nucleic_guide1[chain][static_cast<std::size_t>(index)];
    g.normalize(1.0);
    // With d = 2, L = 10 and g at a cosine of 0.5 to u, c is 0.1 and shifts t = 0.4 to 0.5 or 0.3.
    c = Cartesian::DotProduct(g, u) * d / L;
  }

  Cartesian const q = s + t * (r - s);
  Cartesian const w = q - chosen;
  bool const near_end = index < 4 || index > length - 5;
  double const corrected = (Cartesian::DotProduct(w, g) > 0.0 && near_end) ? t + c : t - c;
  // The result lies on the line, not on the spline; a position at or behind s gives r instead.
  if (corrected > 0.0) return s + corrected * (r - s);
  return r;
}
