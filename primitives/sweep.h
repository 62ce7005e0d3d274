#ifndef QEL_PRIMITIVES_SWEEP_H
#define QEL_PRIMITIVES_SWEEP_H

// What the arc, the torus and the helix share (inside glyphcore): the test for their own
// frame, the segment count and the sweep loop that walks their circle.

#include <climits>
#include <cmath>
#include <limits>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"

namespace qelsweep {

constexpr int kSegments = 36;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDefaultDashLength = 0.2;
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

inline bool IsOrientation(matrix const& m) { return m.get_rows() == 4 && m.get_columns() == 4; }

// 36, or when dashed the number of dashes round the full circle, truncated, between 1 and
// `most`.
inline int SegmentCount(bool dashed, double radius, double dash_length, int most = INT_MAX) {
  if (!dashed) return kSegments;
  double dashes = 2.0 * kPi * radius / dash_length;
  if (!(dashes >= 1.0)) return 1;
  if (dashes >= most) return most;
  return static_cast<int>(dashes);
}

// Calls segment(theta1, theta2) in degrees for each drawn step of the sweep, in increasing
// angle. The running angle and the end are single precision as ever; the loop stops at `limit`
// and as soon as the running angle no longer advances, so a huge sweep still ends. A dashed
// sweep starts with a gap. The caller keeps n at least 1.
template <typename Segment>
void ForEachSegment(double start, double sweep, int n, bool dashed, double limit,
                    Segment segment) {
  double const step = 360.0 / n;
  float a, e;
  if (sweep > 0.0) {
    a = static_cast<float>(start);
    e = static_cast<float>(start + sweep);
  } else {
    a = static_cast<float>(start + sweep);
    e = static_cast<float>(start);
  }
  for (bool odd = false; a < e && a < limit; odd = !odd) {
    double theta2 = a + step;
    if (theta2 > e) theta2 = e;
    if (!dashed || odd) segment(static_cast<double>(a), theta2);
    float next = static_cast<float>(a + step);
    if (!(next > a)) break;
    a = next;
  }
}

}  // namespace qelsweep

#endif
