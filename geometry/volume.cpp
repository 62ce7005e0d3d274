#include "geometry/volume.h"

#include <ostream>

Volume::Volume() {}

Volume::~Volume() {}

void Volume::AddPlane(Plane p) { planes.push_back(p); }

int Volume::GetNumberOfPlanes() const { return static_cast<int>(planes.size()); }

Plane Volume::GetPlane(int i) const {
  if (i < 0 || i >= GetNumberOfPlanes()) return Plane();
  return planes[i];
}

namespace {

// Outside the plane through p0 with unit normal m: the direction from the point to p0 has a
// positive part along m. The direction is normalised (a point at p0 says so on the console).
bool Outside(Cartesian const& p0, Cartesian const& m, Cartesian const& p) {
  Cartesian v = p0 - p;
  v.normalize();
  return Cartesian::DotProduct(m, v) > 0.0;
}

Cartesian UnitNormal(Plane const& plane) {
  Cartesian m = plane.get_normal();
  m.normalize();
  return m;
}

}  // namespace

bool Volume::PointInVolume(Cartesian const& p) const {
  bool inside = true;
  // Every plane is visited, even after the answer is known.
  for (Plane const& plane : planes)
    if (Outside(plane.find_points_on_plane()[0], UnitNormal(plane), p)) inside = false;
  return inside;
}

bool Volume::PointInVolume(double* xyz) const { return PointInVolume(Cartesian(xyz)); }

VolumeTest::VolumeTest(Volume const& volume) {
  for (int i = 0; i < volume.GetNumberOfPlanes(); ++i) {
    Plane const plane = volume.GetPlane(i);
    faces_.push_back({plane.find_points_on_plane()[0], UnitNormal(plane)});
  }
}

bool VolumeTest::Contains(Cartesian const& p) const {
  bool inside = true;
  for (Face const& f : faces_)
    if (Outside(f.point, f.normal, p)) inside = false;
  return inside;
}

std::ostream& operator<<(std::ostream& os, Volume v) {
  for (int i = 0; i < v.GetNumberOfPlanes(); ++i) {
    os << "Plane(" << i << "): " << v.GetPlane(i);
  }
  return os;
}
