#ifndef QEL_MAPS_QELXMAP_H
#define QEL_MAPS_QELXMAP_H

// Crystallographic density maps: XMap, read from a map file or computed by FFT from the
// amplitude and phase columns of an MTZ file, with its summary statistics.
// Every failure, clipper's and ours, is clipper's fatal message (printed on clipper's message
// stream, then thrown as clipper::Message_fatal); construction then fails.

#include <clipper/clipper.h>

#include <string>

#include "geometry/cartesian.h"
#include "geometry/plane.h"
#include "maps/QelMap.h"
#include "qel_export.h"

class QEL_EXPORT XMap {
 public:
  // The map of a map file: cell, space group, grid and values from the file.
  explicit XMap(const char* map_file);
  // A map read already, its statistics computed as the constructors compute them.
  explicit XMap(clipper::Xmap<float> map);
  // The map by FFT of the columns F and PHI, or of F times the weight W with use_weights
  // non-zero (W is not read otherwise), on a grid chosen at the given rate from the file's
  // resolution. A label holding "/" is a full column path "/crystal/dataset/label"; a column
  // type after a blank is dropped. The sixth argument has no effect; a rate that is not a
  // finite positive number is refused, and so is one whose grid clipper could not index or
  // store (past 2^30 points), before anything is sized by it. The amplitude column must be of
  // MTZ type F, G or D, the phase column P and the weight column W.
  XMap(const char* mtz_file, const char* f_label, const char* phi_label,
       const char* w_label = nullptr, int use_weights = 0, int unused = 0, float rate = 1.5f);

  float GetMin() const { return min; }
  float GetMax() const { return max; }
  float GetMean() const { return mean; }
  float GetStdDev() const { return std_dev; }
  // a, b, c (A) and alpha, beta, gamma (radians) of xmap's cell, in a new array (delete[]).
  double* GetCell() const;
  // The Hermann-Mauguin symbol of xmap's space group. The text is held by this object: valid
  // until xmap's space group changes or the object ends; copy it, never free it.
  const char* GetSpaceGroup();

  // Computed once, by the constructors: mean and deviation over the asymmetric unit by
  // clipper's statistics; min and max of value / multiplicity, NaNs skipped (1e8 and -1e8
  // when every value is NaN).
  float mean;
  float std_dev;
  float min;
  float max;
  // Read and replaced by callers; the statistics are not recomputed.
  clipper::Xmap<float> xmap;

 private:
  void ComputeStatistics();
  std::string spacegroup_symbol_;
};

// The display object of a crystallographic map. The map is periodic and covers the crystal, so
// each re-contouring cuts a box radius A to each side of the centre out of its own copy of the
// map, contours it by plot type and hands the results, in orthogonal A, to QelMap's builders.
// Anchored; shows the map's unit cell. Construction does not contour: set the contour level
// first, then update_map_triangles.
class QEL_EXPORT QelXMap : public QelMap {
 public:
  // The display arguments are QelMap's, except that the level step starts at 0.8 whatever the
  // thirteenth says.
  explicit QelXMap(XMap map, float minLevel = 0.6f, float maxLevel = 0.6f, float radius = 10.0f,
                   float clipRadius = 5.0f, Cartesian const& centre = Cartesian(0, 0, 0, 1),
                   int plotType = 1, float lineWidth = 1.0f, float dotSize = 2.0f,
                   float dotSpacing = 0.2f, int lineStyle = 0, int lightStyle = 0,
                   int numberOfContours = 0, float levelStep = 0.02f,
                   Plane const& plane = Plane(1, 0, 0, 0));
  ~QelXMap() override;

  // MARCHINGCUBES and CHICKENWIRE at the contour level, clipped when there are clip positions;
  // CONTOURS from 0 to +level into line_vertices_max, then to -level into line_vertices_min,
  // unclipped; MASK the bands over [-|level|, |level|]. Any other plot type stores nothing.
  void update_map_triangles() override;

  clipper::Xmap<float> xmap;
};

#endif
