#ifndef QEL_GEOMETRY_VOLUME_H
#define QEL_GEOMETRY_VOLUME_H

#include <iosfwd>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/plane.h"
#include "qel_export.h"

// A convex region: the points on the non-negative side of every plane, so the planes' normals
// point inwards. A volume without planes contains every point.
class QEL_EXPORT Volume {
 public:
  Volume();
  ~Volume();

  void AddPlane(Plane p);
  int GetNumberOfPlanes() const;
  // Plane i in the order added; the zero plane for an index outside the list.
  Plane GetPlane(int i) const;

  // A point on a plane counts as inside.
  bool PointInVolume(Cartesian const& p) const;
  // The point (xyz[0], xyz[1], xyz[2]).
  bool PointInVolume(double* xyz) const;

 private:
  // Each plane's point nearest the origin and unit normal, worked out as it is added rather than
  // at every point; a plane without a normal is worked out (and reported) at every test instead.
  struct Face {
    Cartesian point;
    Cartesian normal;
    bool ready;
  };
  std::vector<Plane> planes;
  std::vector<Face> faces;
};

// "Plane(i): " and the plane for each plane in turn, with nothing between them and no newline.
QEL_EXPORT std::ostream& operator<<(std::ostream& os, Volume v);

#endif
