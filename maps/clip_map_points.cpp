#include "maps/clip_map_points.h"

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
  for (std::size_t i = 0; i + 6 <= n; i += 6) {
    Cartesian const first(segments[i], segments[i + 1], segments[i + 2], 1.0);
    if (test_clip_pos(first, positions, radius))
      kept.insert(kept.end(), segments.begin() + i, segments.begin() + i + 6);
  }
  return kept;
}
