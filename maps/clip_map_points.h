#ifndef QEL_MAPS_CLIP_MAP_POINTS_H
#define QEL_MAPS_CLIP_MAP_POINTS_H

// Keeping map geometry near a set of positions (typically a selection's atoms).

#include <vector>

#include "geometry/cartesian.h"
#include "geometry/cellbins.h"
#include "qel_export.h"

// 1 when the point lies strictly closer than radius to some position (x, y, z only), else 0.
QEL_EXPORT int test_clip_pos(Cartesian const& point, std::vector<Cartesian> const& positions,
                             double radius);

// The segments (six doubles each: x0, y0, z0, x1, y1, z1) whose first end passes test_clip_pos,
// in order; the second end may lie anywhere. Trailing values short of a segment are dropped.
QEL_EXPORT std::vector<double> ClipMapPoints(std::vector<double>& segments,
                                             std::vector<Cartesian> const& positions,
                                             double radius);

// The positions binned once for many points: Passes gives test_clip_pos's answer while looking
// only at the positions in the cells about the point. The list must outlive the region.
class ClipRegion {
 public:
  ClipRegion(std::vector<Cartesian> const& positions, double radius);
  bool Passes(double x, double y, double z);

 private:
  enum Mode { kNothing, kScan, kCells };
  std::vector<Cartesian> const& positions_;
  double radius_, r2_;
  Mode mode_ = kNothing;
  CellBins bins_;
  int last_ = -1;  // the member that passed last: neighbouring points mostly share it
};

#endif
