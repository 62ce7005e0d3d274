#include "maps/clip_map_points.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

int test_clip_pos(Cartesian const& point, std::vector<Cartesian> const& positions, double radius) {
  double const r2 = radius * radius;
  for (Cartesian const& q : positions) {
    double const dx = point.x - q.x;
    double const dy = point.y - q.y;
    double const dz = point.z - q.z;
    if (dx * dx + dy * dy + dz * dz < r2) return 1;
  }
  return 0;
}

std::vector<double> ClipMapPoints(std::vector<double>& segments,
                                  std::vector<Cartesian> const& positions, double radius) {
  std::vector<double> kept;
  std::size_t const n = segments.size();
  if (n < 6 || positions.empty()) return kept;
  ClipRegion region(positions, radius);
  // The kept segments are marked first, so that the result is made at its size at once.
  std::size_t const count = n / 6;
  std::vector<unsigned char> keep(count);
  std::size_t kept_count = 0;
  for (std::size_t s = 0; s < count; ++s) {
    double const* first = segments.data() + 6 * s;
    keep[s] = region.Passes(first[0], first[1], first[2]);
    kept_count += keep[s];
  }
  kept.resize(6 * kept_count);
  // Runs of kept segments are copied whole.
  double* out = kept.data();
  for (std::size_t s = 0; s < count;) {
    if (!keep[s]) {
      ++s;
      continue;
    }
    std::size_t end = s + 1;
    while (end < count && keep[end]) ++end;
    out = std::copy(segments.data() + 6 * s, segments.data() + 6 * end, out);
    s = end;
  }
  return kept;
}

namespace {

// Cells a millionth wider than the radius: a position strictly within the radius then lies,
// after every rounding of the distance and of the cell arithmetic, in the point's cell or a
// neighbour of it.
constexpr double kCellSlack = 1e-6;
// Beyond this many cells from the coordinate origin the cell arithmetic's rounding could reach
// that slack; such far-flung positions are scanned instead.
constexpr double kMaxCellsOut = 1e7;

}  // namespace

ClipRegion::ClipRegion(std::vector<Cartesian> const& positions, double radius)
    : positions_(positions), radius_(radius), r2_(radius * radius) {
  // No squared distance is below a zero (or NaN) bound.
  if (positions.empty() || !(r2_ > 0.0)) return;
  // An overflowing or subnormal bound is no longer the radius squared to a rounding: scanned.
  if (!std::isfinite(r2_) || r2_ < DBL_MIN) {
    mode_ = kScan;
    return;
  }
  // A position with a coordinate that is not finite lies at no finite squared distance.
  std::vector<CellBins::Member> finite;
  finite.reserve(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    Cartesian const& q = positions[i];
    if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))
      finite.push_back({q.x, q.y, q.z, static_cast<int>(i)});
  }
  if (finite.empty()) return;
  if (!bins_.bin(std::move(finite), std::fabs(radius) * (1.0 + kCellSlack))) {
    mode_ = kScan;
    return;
  }
  double reach = 0.0;
  for (int k = 0; k < 3; ++k) {
    double const hi = bins_.origin[k] + bins_.cell * bins_.dims[k];
    reach = std::fmax(reach, std::fmax(std::fabs(bins_.origin[k]), std::fabs(hi)));
  }
  mode_ = reach / bins_.cell <= kMaxCellsOut ? kCells : kScan;
}

bool ClipRegion::Passes(double x, double y, double z) {
  if (mode_ == kNothing) return false;
  if (mode_ == kScan) return test_clip_pos(Cartesian(x, y, z, 1.0), positions_, radius_) == 1;
  auto near = [&](CellBins::Member const& q) {
    double const dx = x - q.x;
    double const dy = y - q.y;
    double const dz = z - q.z;
    return dx * dx + dy * dy + dz * dz < r2_;
  };
  if (last_ >= 0 && near(bins_.members[last_])) return true;
  int from[3], to[3];
  if (!bins_.around(x, 0, from[0], to[0]) || !bins_.around(y, 1, from[1], to[1]) ||
      !bins_.around(z, 2, from[2], to[2]))
    return false;
  for (int i = from[0]; i <= to[0]; ++i)
    for (int j = from[1]; j <= to[1]; ++j) {
      int const row = bins_.flat(i, j, 0);
      int const end = bins_.start[row + to[2] + 1];
      for (int m = bins_.start[row + from[2]]; m < end; ++m)
        if (near(bins_.members[m])) {
          last_ = m;
          return true;
        }
    }
  return false;
}
