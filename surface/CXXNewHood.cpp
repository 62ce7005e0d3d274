#include "surface/CXXNewHood.h"

#include <cmath>

#include <mmdb2/mmdb_atom.h>

CXXNewHood::CXXNewHood() { init(); }

CXXNewHood::CXXNewHood(CAtom* atom, double atomRadius, double probeRadius)
    : theAtom(atom), theNode(nullptr), theRadius(atomRadius + probeRadius),
      theProbeRadius(probeRadius), theCentre(atom->x, atom->y, atom->z, 0.0), buried(false) {}

CXXNewHood::CXXNewHood(const CXXCircleNode& node, double radius) : buried(false) {
  initWith(node, radius);
}

CXXNewHood::~CXXNewHood() { theCircles.clear(); }

void CXXNewHood::initWith(const CXXCircleNode& node, double radius) {
  theAtom = nullptr;
  theNode = &node;
  theRadius = radius;
  theProbeRadius = 0.0;
  theCentre = node.coord;
}

void CXXNewHood::init() {
  theAtom = nullptr;
  theNode = nullptr;
  theRadius = 0.0;
  theProbeRadius = 0.0;
  theCentre = CXXCoord();
  theCircles.clear();
  buried = false;
}

int CXXNewHood::addAtom(CAtom* atom, double radius) {
  // The same atom, not the same serial number: distinct atoms may share one.
  if (atom == theAtom) return 0;
  CXXCoord const centre(atom->x, atom->y, atom->z, 0.0);
  if (centre.x() == theCentre.x() && centre.y() == theCentre.y() && centre.z() == theCentre.z()) {
    return 0;
  }
  double const inflated = radius + theProbeRadius;
  double const dSq = (centre - theCentre).get3DLengthSq();
  if (!(dSq < (inflated + theRadius) * (inflated + theRadius) && dSq > 0.000001)) return 0;
  // Spheres that do not cross have no circle: one inside this sphere cuts nothing, one that
  // holds this sphere buries it whole.
  double const d = std::sqrt(dSq);
  if (d + inflated <= theRadius) return 0;
  if (d + theRadius <= inflated) {
    buried = true;
    return 0;
  }
  theCircles.emplace_back(this, atom, radius, theProbeRadius);
  return 1;
}

int CXXNewHood::addNodeAsAtom(const CXXCircleNode& node, int index) {
  CXXCoord const delta = node.coord - theCentre;
  double const limit = 2.0 * theRadius;
  if (!(std::fabs(delta.x()) < limit && std::fabs(delta.y()) < limit &&
        std::fabs(delta.z()) < limit)) {
    return 0;
  }
  double const dSq = delta.x() * delta.x() + delta.y() * delta.y() + delta.z() * delta.z();
  if (!(dSq < limit * limit && dSq > 0.00001)) return 0;
  theCircles.emplace_back(this, node, index);
  return 1;
}

void CXXNewHood::eatAllCircles() {
  for (CXXCircle& c : theCircles) c.setEaten(1);
}

int CXXNewHood::findSegments() {
  if (buried) {
    eatAllCircles();
    return 0;
  }
  int const n = nCircles();
  std::vector<CXXCoord> points(2);
  for (int i = 0; i < n; ++i) {
    CXXCircle& ci = theCircles[i];
    for (int j = i + 1; j < n && !ci.getEaten(); ++j) {
      CXXCircle& cj = theCircles[j];
      points.assign(2, CXXCoord());
      switch (ci.meetsCircle(cj, points)) {
        case 0:
          ci.addNode(CXXCircleNode(&ci, &cj, points[0], 1));
          ci.addNode(CXXCircleNode(&ci, &cj, points[1], 2));
          cj.addNode(CXXCircleNode(&cj, &ci, points[0], 2));
          cj.addNode(CXXCircleNode(&cj, &ci, points[1], 1));
          break;
        case 1:
          cj.setEaten(1);
          break;
        case 2:
          // Each circle strictly inside the other's cap: the two caps leave nothing exposed.
          if (cj.getNormal() * (ci.theCentreOfCircle - cj.theCentreOfCircle) > 0.0 &&
              ci.getNormal() * (cj.theCentreOfCircle - ci.theCentreOfCircle) > 0.0) {
            buried = true;
            eatAllCircles();
            return 0;
          }
          ci.setEaten(1);
          break;
        default:
          break;
      }
    }
  }
  for (CXXCircle& c : theCircles) {
    if (c.getEaten()) continue;
    if (c.getNNodes() == 0) c.setArbitraryReference();
    c.trimOwnNodes();
    c.sortNodes();
    c.newIdentifyArcs();
  }
  return 0;
}

bool CXXNewHood::doesNotContainDrawable(const CXXNewHood& hood) {
  if (hood.buried) return true;
  if (hood.theCircles.empty()) return false;
  for (const CXXCircle& c : hood.theCircles) {
    if (c.nSegments() > 0) return false;
  }
  return true;
}
