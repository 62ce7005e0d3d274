#include "surface/CXXNewHood.h"

#include <cmath>
#include <utility>

#include <mmdb2/mmdb_atom.h>

#include "surface/CXXSphereElement.h"
#include "surface/CXXSurface.h"
#include "surface/CXXTorusElement.h"

CXXNewHood::CXXNewHood() { init(); }

CXXNewHood::CXXNewHood(CAtom* atom, double atomRadius, double probeRadius)
    : theAtom(atom), theNode(nullptr), theRadius(atomRadius + probeRadius),
      theProbeRadius(probeRadius), theCentre(atom->x, atom->y, atom->z, 0.0), buried(false) {}

CXXNewHood::CXXNewHood(const CXXCircleNode& node, double radius) : buried(false) {
  initWith(node, radius);
}

CXXNewHood::~CXXNewHood() { theCircles.clear(); }

void CXXNewHood::remakeFor(CAtom* atom, double atomRadius, double probeRadius) {
  theAtom = atom;
  theNode = nullptr;
  theRadius = atomRadius + probeRadius;
  theProbeRadius = probeRadius;
  theCentre = CXXCoord(atom->x, atom->y, atom->z, 0.0);
  buried = false;
  for (CXXCircle& c : theCircles) theSpareCircles.push_back(std::move(c));
  theCircles.clear();
}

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
  if (theSpareCircles.empty()) {
    theCircles.emplace_back(this, atom, radius, theProbeRadius);
  } else {
    theCircles.push_back(std::move(theSpareCircles.back()));
    theSpareCircles.pop_back();
    theCircles.back().remake(this, atom, radius, theProbeRadius);
  }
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
  // Room for two nodes per other circle: no node list grows while the pairs are met.
  for (CXXCircle& c : theCircles) c.reserveNodes(2 * n);
  // Each circle's cap (the part of the sphere in front of it) as the cosine and sine of its
  // angle about the normal. Two circles cross only where the angle between their normals lies
  // between the difference and the sum of their caps' angles; well outside that range, with a
  // margin far above any rounding of meetsCircle, they cannot, and only its side tests remain.
  std::vector<double> caps(2 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const CXXCircle& c = theCircles[i];
    const CXXCoord& normal = c.theNormal;
    const CXXCoord& a = c.theCentreToCircle;
    double const R = c.radiusOfSphere;
    caps[2 * i] = (normal.x() * a.x() + normal.y() * a.y() + normal.z() * a.z()) / R;
    caps[2 * i + 1] = c.theRadiusOfCircle / R;
  }
  auto cannotCross = [&](int i, int j) {
    const CXXCoord& p = theCircles[i].theNormal;
    const CXXCoord& q = theCircles[j].theNormal;
    double const cosine = p.x() * q.x() + p.y() * q.y() + p.z() * q.z();
    double const cc = caps[2 * i] * caps[2 * j], ss = caps[2 * i + 1] * caps[2 * j + 1];
    return cosine < cc - ss - 1e-9 || cosine > cc + ss + 1e-9;
  };
  for (int i = 0; i < n; ++i) {
    CXXCircle& ci = theCircles[i];
    for (int j = i + 1; j < n && !ci.getEaten(); ++j) {
      CXXCircle& cj = theCircles[j];
      int meets;
      if (cannotCross(i, j)) {
        meets = ci.sidesOf(cj);
      } else {
        points.assign(2, CXXCoord());
        meets = ci.meetsCircle(cj, points);
      }
      switch (meets) {
        case 0:
          ci.nodes.emplace_back(&ci, &cj, points[0], 1);
          ci.nodes.emplace_back(&ci, &cj, points[1], 2);
          cj.nodes.emplace_back(&cj, &ci, points[0], 2);
          cj.nodes.emplace_back(&cj, &ci, points[1], 1);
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

void CXXNewHood::triangulateAsRegularHoodInto(CXXSurface* target, double delta,
                                              const CXXSphereElement* unitSphere) const {
  CXXSphereElement contact;
  triangulateAsRegularHoodInto(target, delta, unitSphere, contact);
}

void CXXNewHood::triangulateAsRegularHoodInto(CXXSurface* target, double delta,
                                              const CXXSphereElement* unitSphere,
                                              CXXSphereElement& contact) const {
  contact.placeTemplate(*unitSphere, theRadius, theCentre, theAtom);
  for (const CXXCircle& c : theCircles) {
    if (c.getEaten()) continue;
    contact.trimBy(c);
    if (contact.theDrawnCount == 0) break;
  }

  // The contact patch's border vertices, per circle, become vertices of the tori too. Every
  // vertex a cut made lies on one of this neighbourhood's circles; the lists, one per circle,
  // keep their storage from atom to atom.
  // Looked up once: uses of a thread_local itself may each ask the runtime for its address.
  std::vector<std::vector<CXXCircleNode>>& edgeNodes = *[]() __attribute__((noinline)) {
    static thread_local std::vector<std::vector<CXXCircleNode>> kept;
    return &kept;
  }();
  int const nCircles = static_cast<int>(theCircles.size());
  if (static_cast<int>(edgeNodes.size()) < nCircles) edgeNodes.resize(nCircles);
  for (int k = 0; k < nCircles; ++k) edgeNodes[k].clear();
  if (contact.nFlatTriangles() > 0) {
    for (int v = 0; v < contact.nVertices(); ++v) {
      const CXXSphereNode& vertex = contact.vertex(v);
      const CXXCircle* c = vertex.getIntersector();
      if (!vertex.doDraw() || !c) continue;
      CXXCircleNode node(c, nullptr, vertex.vertex(), v);
      node.setReference(c->getReferenceUnitRadius());
      edgeNodes[c - theCircles.data()].push_back(node);
    }
  }

  // One torus element, its storage kept from arc to arc and atom to atom.
  CXXTorusElement& torus = *[]() __attribute__((noinline)) {
    static thread_local CXXTorusElement kept;
    return &kept;
  }();
  for (const CXXCircle& c : theCircles) {
    if (c.getEaten() || c.getNNodes() == 0) continue;
    contact.flagCutTriangles(c);
    std::vector<CXXCircleNode>& border = edgeNodes[&c - theCircles.data()];
    for (int j = 0; j < c.nSegments(); ++j) {
      torus.rebuild(c, j, delta, theProbeRadius);
      for (CXXCircleNode& node : border) torus.addEdgeVertex(node);
      torus.upload(target);
      contact.addTorusVertices(torus);
    }
  }
  target->upLoadSphere(contact, theProbeRadius, 2);

  std::map<int, CXXNewHood> hoods;
  identifyNodeHoods(hoods);
  triangulateNodes(hoods, delta, theProbeRadius, target);
}

void CXXNewHood::identifyNodeHoods(std::map<int, CXXNewHood>& hoods) const {
  std::vector<const CXXCircleNode*> nodes;
  for (const CXXCircle& c : theCircles) {
    if (c.getEaten()) continue;
    for (int j = 0; j < c.nSegments(); ++j) {
      const CXXCircleNode* node = c.getNode(c.start(j));
      if (node->otherCircle) nodes.push_back(node);
    }
  }
  int const n = static_cast<int>(nodes.size());
  for (int k = 0; k < n; ++k) {
    CXXNewHood& hood = hoods[k];
    hood.init();
    hood.initWith(*nodes[k], theProbeRadius);
    for (int m = 0; m < n; ++m) {
      if (nodes[m] != nodes[k]) hood.addNodeAsAtom(*nodes[m], m);
    }
  }
}

namespace {

// Trims the patch by the probe spheres of the other probe positions (the circles with a node);
// true when one of them changed it.
bool TrimByProbeSpheres(CXXSphereElement& patch, const CXXNewHood& hood) {
  bool cut = false;
  for (int i = 0; i < hood.nCircles() && patch.theDrawnCount != 0; ++i) {
    const CXXCircle& c = *hood.getCircle(i);
    if (!c.getNodeJ()) continue;
    if (patch.trimBy(c) == 1) cut = true;
  }
  return cut;
}

}  // namespace

void CXXNewHood::triangulateNodes(std::map<int, CXXNewHood>& hoods, double delta,
                                  double probeRadius, CXXSurface* target) const {
  std::vector<CXXNewHood*> deferred;
  // One patch element, its storage kept from probe position to probe position.
  CXXSphereElement& patch = *[]() __attribute__((noinline)) {
    static thread_local CXXSphereElement kept;
    return &kept;
  }();
  for (auto& entry : hoods) {
    CXXNewHood& hood = entry.second;
    patch.reset();
    patch.initWith(*hood.theNode, delta, probeRadius, false, hood.theCircles, 0);
    if (TrimByProbeSpheres(patch, hood)) {
      deferred.push_back(&hood);
    } else {
      target->upLoadSphere(patch, probeRadius, 1);
    }
  }
  for (CXXNewHood* hood : deferred) {
    patch.reset();
    patch.initWith(*hood->theNode, delta, probeRadius, false, hood->theCircles, 1);
    TrimByProbeSpheres(patch, *hood);
    for (int i = 0; i < hood->nCircles() && patch.theDrawnCount != 0; ++i) {
      patch.flagCutTriangles(*hood->getCircle(i));
    }
    target->upLoadSphere(patch, probeRadius, 1);
  }
}
