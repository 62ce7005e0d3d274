#include "geometry/volume.h"

#include <cmath>
#include <ostream>

namespace {

// Outside the plane through p0 with unit normal m: the direction from the point to p0 has a
// positive part along m. The direction is normalised, in Cartesian::normalize's own steps,
// written out here since the test runs for every point of a scene (a point at p0 is left to
// normalize, which says so on the console).
bool Outside(Cartesian const& p0, Cartesian const& m, Cartesian const& p) {
  double const x = p0.x - p.x, y = p0.y - p.y, z = p0.z - p.z;
  double const l = std::sqrt(x * x + y * y + z * z);
  if (l < 1e-12) {
    Cartesian v(x, y, z, 1.0);
    v.normalize();
    return Cartesian::DotProduct(m, v) > 0.0;
  }
  double const f = 1.0 / l;
  return m.x * (x * f) + m.y * (y * f) + m.z * (z * f) > 0.0;
}

Cartesian UnitNormal(Plane const& plane) {
  Cartesian m = plane.get_normal();
  m.normalize();
  return m;
}

}  // namespace

Volume::Volume() {}

Volume::~Volume() {}

void Volume::AddPlane(Plane p) {
  planes.push_back(p);
  // As Cartesian::normalize decides whether it can.
  bool const ready = !(p.get_normal().length() < 1e-12);
  faces.push_back(ready ? Face{p.find_points_on_plane()[0], UnitNormal(p), true}
                        : Face{Cartesian(), Cartesian(), false});
}

int Volume::GetNumberOfPlanes() const { return static_cast<int>(planes.size()); }

Plane Volume::GetPlane(int i) const {
  if (i < 0 || i >= GetNumberOfPlanes()) return Plane();
  return planes[i];
}

bool Volume::PointInVolume(Cartesian const& p) const {
  bool inside = true;
  // Every plane is visited, even after the answer is known.
  for (std::size_t i = 0; i < planes.size(); ++i) {
    Face const& f = faces[i];
    bool const out = f.ready ? Outside(f.point, f.normal, p)
                             : Outside(planes[i].find_points_on_plane()[0], UnitNormal(planes[i]), p);
    if (out) inside = false;
  }
  return inside;
}

bool Volume::PointInVolume(double* xyz) const { return PointInVolume(Cartesian(xyz)); }

std::ostream& operator<<(std::ostream& os, Volume v) {
  for (int i = 0; i < v.GetNumberOfPlanes(); ++i) {
    os << "Plane(" << i << "): " << v.GetPlane(i);
  }
  return os;
}
