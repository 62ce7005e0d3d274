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

bool Volume::PointInVolume(Cartesian const& p) const {
  bool inside = true;
  // Every plane is visited, even after the answer is known.
  for (Plane const& plane : planes) {
    Cartesian p0 = plane.find_points_on_plane()[0];
    Cartesian m = plane.get_normal();
    m.normalize();
    Cartesian v = p0 - p;
    v.normalize();
    if (Cartesian::DotProduct(m, v) > 0.0) inside = false;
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
