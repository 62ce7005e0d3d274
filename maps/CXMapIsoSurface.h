#ifndef QEL_MAPS_CXMAPISOSURFACE_H
#define QEL_MAPS_CXMAPISOSURFACE_H

// The contouring engine on a crystallographic map: each generation cuts a box of grid points
// around a centre out of the periodic map, contours it in box grid units, and hands the results
// out in orthogonal A.

#include <clipper/clipper.h>

#include <utility>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/plane.h"
#include "maps/CIsoSurface.h"
#include "qel_export.h"

template <class T>
class QEL_EXPORT CXMapIsoSurface : public CIsoSurface<T> {
 public:
  CXMapIsoSurface();
  ~CXMapIsoSurface();

  // Cuts the box radius A to each side of the centre (a radius below 0 or not finite counts as
  // 0; corners rounded half to even) and runs the generator of the plot type: MARCHINGCUBES 0,
  // CHICKENWIRE 1, CONTOURS 2 (the levels from 0 to level in steps of step), MASK 3 (2k + 1
  // bands over [-|level|, |level|], k = |level / step|), on the section of the box by a plane
  // of the plane's normal through the box's middle. Earlier results are dropped first. A box
  // past 2^26 points, and for CONTOURS and MASK a step not above 0 or more than 10,000 levels,
  // contour nothing, with one line on standard output.
  void GenerateSurface_from_Xmap(clipper::Xmap<T>& map, T level, T radius, Cartesian centre,
                                 int plot_type, Plane& plane, double step);

  // The chicken wire GenerateSurface_from_Xmap gives for CHICKENWIRE on the box of that radius
  // round the centre, of only the lines a clip to the positions at that reach may keep: the
  // same segments in the same order, wherever they start within reach of a position and an
  // edge's length inside the held box (inclusive corners in the cell's grid, cut to the radius
  // form's box). Made from a copy of the held box and the few values beyond it that such lines
  // reach. box is the radius form's; xmap is left as it was: only the map's cell and grid are
  // kept for the conversion. Nothing is contoured, with one line, when the held box within the
  // radius form's box, or one plane of that box, is past 2^26 points.
  void GenerateChickenWire_from_Xmap(clipper::Xmap<T>& map, T level, T radius, Cartesian centre,
                                     clipper::Grid_range const& held,
                                     std::vector<Cartesian> const& positions, double reach);

  // The points the held-box wire makes for a box from first to last (grid points, inclusive):
  // the held points within the box, copied with a mark each, or the values of one plane of the
  // box, which its tracing keeps per plane over the box's whole extent, whichever is more.
  static double HeldPoints(double const first[3], double const last[3], clipper::Grid_range const& held);

  // New arrays (delete[]), in orthogonal A.
  double* returnVertices();
  // Unit normals in orthogonal space, turned to agree with returnIndices.
  double* returnNormals_new();
  unsigned int* returnIndices() const;
  // The triangles with at least one corner within radius of some position, as (first, third,
  // second); GetNumberOfClippedTriangles tells how many. Five vertices or fewer: all of them.
  unsigned int* returnClippedIndices(std::vector<Cartesian>& positions, double radius);
  // Per triangle (A, B, C): (A, B), (A, C), (C, B).
  std::vector<std::pair<Cartesian, Cartesian> > returnTriangles() const;
  std::vector<double> GetChickenVertices();
  // The same list taken out of the engine, converted in place: no copy of a list that runs to
  // millions of points. The engine holds no lines afterwards.
  std::vector<double> TakeChickenVertices();
  std::vector<std::vector<double> > GetMaskVertices();

  unsigned int GetNumberOfVertices() const { return this->m_nVertices; }
  unsigned int GetNumberOfTriangles() const { return this->m_nTriangles; }

  // The map last contoured and the box cut from it (inclusive corners in the cell's grid).
  clipper::Xmap<T> xmap;
  clipper::Grid_range box;

 private:
  // The box radius A to each side of the centre; false, with one line on standard output, when
  // it is too large or beyond the grid's reach. With a held box, too large counts the points the
  // held-box wire makes, not the whole box's.
  bool RadiusBox(clipper::Xmap<T> const& map, T radius, Cartesian const& centre,
                 clipper::Grid_range& range, clipper::Grid_range const* held = nullptr);
  // Box grid units to orthogonal A, in place, on the cell and grid last contoured.
  void ToOrthogonal(double* xyz) const;
  // Every complete point of the list, in place.
  void ToOrthogonal(std::vector<double>& points) const;
  void ClearResults();
  clipper::Cell cell_;
  clipper::Grid_sampling sampling_;
};

extern template class CXMapIsoSurface<float>;

#endif
