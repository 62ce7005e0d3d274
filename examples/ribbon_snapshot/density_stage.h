#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_DENSITY_STAGE_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_DENSITY_STAGE_H

// The main job's density stage, Snapshot's IsMtz, ColumnsTrouble, LoadMap and WireSegments: an
// MTZ file's columns chosen, the map read from it or from a map file, its statistics, and the
// wire contoured round the model.

#include <cstddef>
#include <vector>

#include <clipper/clipper.h>

#include "maps/QelXMap.h"

// The map display object with its wire readable, for the summary line. Its wire is that of the
// box of its radius clipped to the atoms, traced from the box held round the atoms alone: the
// lines that keep clear of that box are clipped away in any case.
class WireMap : public QelXMap {
 public:
  using QelXMap::QelXMap;
  std::size_t Segments() const { return line_vertices.size() / 6; }
  std::vector<double> const& Wire() const { return line_vertices; }
  void SetHeldBox(clipper::Grid_range const& held) { held_ = held; }
  void update_map_triangles() override;

 private:
  clipper::Grid_range held_;
};

#endif
