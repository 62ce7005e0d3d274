#ifndef QEL_PRIMITIVES_PICKING_H
#define QEL_PRIMITIVES_PICKING_H

// Picking among what a display object shows: the point or the line under the mouse, the points
// inside a volume such as a rubber-band box, and the point of a nucleic-acid guide curve nearest
// a point or a line. Nothing here changes any state.
//
// A pick box is eight points built from the picked window rectangle: for each corner in turn its
// point on the near plane, then its point on the far plane. The pick line runs from the midpoint
// of box points 2 and 6 to that of points 3 and 7, both turned by the inverse of the object's
// rotation (the object's origin is not taken off). A box of fewer than eight points picks
// nothing.

#include <vector>

#include "geometry/cartesian.h"
#include "geometry/simpleconnection.h"
#include "geometry/volume.h"
#include "molecule/splineinfo.h"
#include "primitives/cdisplayobject.h"
#include "qel_export.h"

struct PickResult {
  int first_index = -1;   // the point, or the picked line's first end; -1 for none
  int second_index = -1;  // the picked line's second end; -1 for none
  double distance = 1e8;  // from the pick line; -1.0 from FindPoint
  int symmetry_index = -1;  // -1 for the untransformed item or when nothing was picked
};

// The point, drawn at R p + origin, inside the pick box and the clipping planes nearest the box's
// centre line: {index, -1, -1.0, -1}. When the points themselves give nothing and use_symmetry is
// non-zero, each symmetry matrix j in turn transforms them until one gives a point: {index, -1,
// -1.0, j}. Nothing found: first_index -1.
QEL_EXPORT PickResult FindPoint(Displayobject& obj, std::vector<Cartesian> const& points,
                                std::vector<Cartesian> const& box, int use_symmetry);

// Segments, each tried untransformed and (use_symmetry non-zero) under every symmetry matrix,
// both ends inside the near and far planes. Closer than 0.5 to the pick line and closer than any
// earlier pick, its closest point picks the first end {i, -1} (t in (-0.25, 0.25)), the whole line
// {i, i} (t in [0.25, 0.75]) or the second end {-1, i} (t in (0.75, 1.25)). Segments parallel to
// the pick line or of zero length are never picked. Nothing: {-1, -1, 1e8, -1}.
QEL_EXPORT PickResult FindLine(Displayobject& obj, std::vector<SimpleConnection> const& lines,
                               std::vector<Cartesian> const& box, int use_symmetry);
// The same over bonds: entry i lists the points bonded to point i, and the indices picked are
// point indices ({i, -1}, {i, k} or {-1, k}); an end is picked only when it lies inside the near
// and far planes, the whole bond only when both do, and a bond is tried when at least one does.
// Points without bonds are picked through FindPoint as {p, -1}, with their distance from the
// pick line, when that is closer than every bond. Entries past the point list and bonded indices
// outside it are skipped.
QEL_EXPORT PickResult FindLine(Displayobject& obj, std::vector<Cartesian> const& points,
                               std::vector<Cartesian> const& box,
                               std::vector<std::vector<int>> const& bonds, int use_symmetry);

// Indices, increasing, of the points whose place R p + origin no plane of the volume rejects; a
// plane rejects a point when the unit vector from it to the plane's foot point faces against the
// plane's normal. A point on a plane is kept (the normalisation says so); no planes keep all.
QEL_EXPORT std::vector<int> GetPointsInVolume(Displayobject& obj,
                                              std::vector<Cartesian> const& points,
                                              Volume const& volume);

// The nearest point of the nucleic guide curves at a distance above 0 (the first of equals).
// When none qualifies: the first point of the first nucleic guide chain, or the given point when
// that chain is empty or there is none.
QEL_EXPORT Cartesian GetClosestSplinePoint(Cartesian const& point, SplineInfo const& splines);
// A point on the line through line[0] and line[1] next to the nucleic guide point nearest to the
// line ahead of line[0]: every fourth point searched, then the neighbourhood of the best, and the
// parameter corrected along the guide's first vector. When the corrected parameter is not above
// 0 (or is not a number, as for a line of zero length), when there is no nucleic guide chain or
// the search stays on an empty first chain: line[1] (the last point of a shorter list, (0, 0, 0)
// for none).
QEL_EXPORT Cartesian GetClosestSplinePoint(std::vector<Cartesian> const& line,
                                           SplineInfo const& splines);

#endif
