/*
 * Finds the circle in which a neighbour's sphere cuts the parent sphere, and the arcs of it that
 * crossing circles leave exposed. Construction fixes plane, centre and radius; meetsCircle gives
 * the points where two circles of one parent sphere cross, and such points enter as nodes through
 * addNode. Trimming only flags buried nodes, sortNodes drops them and orders the rest by angle,
 * and newIdentifyArcs turns the sorted tags into start and stop indices, so the calls belong in
 * that order. Nodes hold bare pointers to circles, so a circle's address matters for as long as
 * nodes refer to it.
 */
#include "surface/CXXCircle.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>
#include <utility>

#include <mmdb2/mmdb_atom.h>

#include "surface/CXXNewHood.h"

namespace {

const double kTwoPi = 6.283185307179586;

// Written as one piece so that the numbers never take the process locale.
void Say(const std::ostringstream& text) { std::cout << text.str() << std::flush; }

// A new stream starts with the global locale, which may write a decimal comma or group digits, so
// the classic one is set before anything is written.
std::ostringstream Message() {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  return s;
}

}  // namespace

CXXCircle::CXXCircle()
    : atomJ(nullptr), nodeJ(nullptr), parent(nullptr), radiusOfSecondSphere(0.0),
      radiusOfSphere(0.0), theRadiusOfCircle(0.0), eaten(0) {}

CXXCircle::CXXCircle(CXXNewHood* parent_, CAtom* atomJ_, double radiusJ, double probeRadius)
    : CXXCircle() {
  remake(parent_, atomJ_, radiusJ, probeRadius);
}

// Resets every field, because the object may still hold the circle of an earlier neighbour;
// clear() empties the lists but keeps their capacity. The parent, both radii and the second centre
// must be in place before performPrecalculations reads them.
void CXXCircle::remake(CXXNewHood* parent_, CAtom* atomJ_, double radiusJ, double probeRadius) {
  atomJ = atomJ_;
  nodeJ = nullptr;
  parent = parent_;
  centreOfSecondSphere = CXXCoord(atomJ_->x, atomJ_->y, atomJ_->z, 0.0);
  radiusOfSecondSphere = radiusJ + probeRadius;
  radiusOfSphere = parent_->getRadius();
  theCentreOfCircle = CXXCoord();
  theCentreToCircle = CXXCoord();
  referenceUnitRadius = CXXCoord();
  theRadiusOfCircle = 0.0;
  nodes.clear();
  starts.clear();
  stops.clear();
  eaten = 0;
  theNormal = centreOfSecondSphere - parent->getCentre();
  performPrecalculations();
}

// Keeps the node's address, so the node has to stay in place for as long as getNodeJ is used. With
// equal radii the plane offset e * e / (2e) is half the distance between the centres.
CXXCircle::CXXCircle(CXXNewHood* parent_, const CXXCircleNode& nodeJ_, int)
    : atomJ(nullptr), nodeJ(&nodeJ_), parent(parent_), centreOfSecondSphere(nodeJ_.coord),
      radiusOfSecondSphere(parent_->getRadius()), radiusOfSphere(parent_->getRadius()),
      theRadiusOfCircle(0.0), eaten(0) {
  theNormal = centreOfSecondSphere - parent->getCentre();
  performPrecalculations();
}

CXXCircle::CXXCircle(const CXXCircle& other)
    : atomJ(other.atomJ), nodeJ(other.nodeJ), parent(other.parent),
      centreOfSecondSphere(other.centreOfSecondSphere), theNormal(other.theNormal),
      radiusOfSecondSphere(other.radiusOfSecondSphere), radiusOfSphere(other.radiusOfSphere),
      theCentreOfCircle(other.theCentreOfCircle), theCentreToCircle(other.theCentreToCircle),
      referenceUnitRadius(other.referenceUnitRadius), theRadiusOfCircle(other.theRadiusOfCircle),
      nodes(other.nodes), starts(other.starts), stops(other.stops), eaten(other.eaten) {
  // Until this runs the copied nodes still name the source as their circle.
  adoptNodes();
}

// Moving the vector leaves its node objects as they were, still pointing at other, so they need
// re-pointing here too. Being noexcept lets std::vector move circles instead of copying them when
// it grows.
CXXCircle::CXXCircle(CXXCircle&& other) noexcept
    : atomJ(other.atomJ), nodeJ(other.nodeJ), parent(other.parent),
      centreOfSecondSphere(other.centreOfSecondSphere), theNormal(other.theNormal),
      radiusOfSecondSphere(other.radiusOfSecondSphere), radiusOfSphere(other.radiusOfSphere),
      theCentreOfCircle(other.theCentreOfCircle), theCentreToCircle(other.theCentreToCircle),
      referenceUnitRadius(other.referenceUnitRadius), theRadiusOfCircle(other.theRadiusOfCircle),
      nodes(std::move(other.nodes)), starts(std::move(other.starts)),
      stops(std::move(other.stops)), eaten(other.eaten) {
  adoptNodes();
}

CXXCircle& CXXCircle::operator=(const CXXCircle& other) {
  if (this != &other) {
    // The copy is made first, so an allocation that throws leaves this circle unchanged; the move
    // that follows cannot throw.
    CXXCircle copy(other);
    *this = std::move(copy);
  }
  return *this;
}

CXXCircle& CXXCircle::operator=(CXXCircle&& other) noexcept {
  if (this == &other) return *this;
  atomJ = other.atomJ;
  nodeJ = other.nodeJ;
  parent = other.parent;
  centreOfSecondSphere = other.centreOfSecondSphere;
  theNormal = other.theNormal;
  radiusOfSecondSphere = other.radiusOfSecondSphere;
  radiusOfSphere = other.radiusOfSphere;
  theCentreOfCircle = other.theCentreOfCircle;
  theCentreToCircle = other.theCentreToCircle;
  referenceUnitRadius = other.referenceUnitRadius;
  theRadiusOfCircle = other.theRadiusOfCircle;
  nodes = std::move(other.nodes);
  starts = std::move(other.starts);
  stops = std::move(other.stops);
  eaten = other.eaten;
  adoptNodes();
  return *this;
}

void CXXCircle::adoptNodes() {
  for (CXXCircleNode& node : nodes) node.circle = this;
}

// With e the distance between the centres, the plane lies (e * e + R * R - R2 * R2) / (2e) from
// the parent's centre towards the second one. For R = 5, R2 = 5 and e = 8 that is 64 / 16 = 4, and
// the radius is sqrt(25 - 16) = 3. A large R2 makes the offset negative, and theCentreToCircle
// then points against the normal. The centres must differ and the spheres must intersect, or the
// results are NaN.
void CXXCircle::performPrecalculations() {
  theNormal.normalise();
  double const R = radiusOfSphere;
  double const R2 = radiusOfSecondSphere;
  CXXCoord const d = centreOfSecondSphere - getCentreOfSphere();
  double const e = d.get3DLength();
  theCentreToCircle = d * (1.0 / e) * ((e * e + R * R - R2 * R2) / (2.0 * e));
  theRadiusOfCircle = std::sqrt(R * R - theCentreToCircle.get3DLengthSq());
  theCentreOfCircle = getCentreOfSphere() + theCentreToCircle;
}

const CXXCoord& CXXCircle::getCentreOfSphere() const {
  // Static, so the reference returned for a circle without parent stays valid after the call.
  static const CXXCoord origin;
  return parent ? parent->getCentre() : origin;
}

int CXXCircle::countDrawnNodes() const {
  return static_cast<int>(std::count_if(nodes.begin(), nodes.end(),
                                        [](const CXXCircleNode& n) { return n.deleted == 0; }));
}

// Taking the probe off the sphere's radius scales the circle in proportion: sphere radius 4, probe
// 1 and circle radius 2 give 2 * 3 / 4 = 1.5. getCentreOfVdWCircle scales the centre's offset by
// the same factor.
double CXXCircle::getRadiusOfVdWCircle() const {
  double const probe = parent ? parent->getProbeRadius() : 0.0;
  return theRadiusOfCircle * (radiusOfSphere - probe) / radiusOfSphere;
}

CXXCoord CXXCircle::getCentreOfVdWCircle() const {
  double const probe = parent ? parent->getProbeRadius() : 0.0;
  return getCentreOfSphere() + theCentreToCircle * ((radiusOfSphere - probe) / radiusOfSphere);
}

// Both circles must lie on the same parent sphere, since this circle's centre and radius serve for
// both, and points must already hold two elements.
int CXXCircle::meetsCircle(const CXXCircle& other, std::vector<CXXCoord>& points) const {
  const CXXCoord& a = theCentreToCircle;
  const CXXCoord& b = other.theCentreToCircle;
  const CXXCoord& C = getCentreOfSphere();
  double const R = radiusOfSphere;
  double const A = a * a;
  double const B = b * b;
  double const D = a * b;
  double const den = A * B - D * D;
  // p is the point of both planes nearest the sphere's centre, measured from that centre: p . a =
  // A and p . b = B. With a = (1, 0, 0) and b = (0, 2, 0), A = 1, B = 4, D = 0 and den = 4 give p
  // = (1, 2, 0). On a sphere of radius 3 the crossings lie h = sqrt(9 - 5) = 2 to either side, at
  // (1, 2, 2) and (1, 2, -2).
  CXXCoord const p = a * ((A - D) * B / den) + b * ((B - D) * A / den);
  // den is |a x b|^2. Planes that are parallel up to rounding leave a residue of it, and p is
  // then a quotient of rounding errors rather than a point of both planes.
  bool const parallel = !(den > 1e-12 * A * B);
  bool const finite = std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
  double const pSq = p.get3DLengthSq();
  // The comparison is negated so that NaN ends up here as well. Circles that merely touch, with R
  // * R equal to pSq, count as not crossing.
  if (parallel || !finite || !(R * R > pSq)) return sidesOf(other);
  CXXCoord u = a ^ b;
  u.normalise();
  double const h = std::sqrt(R * R - pSq);
  CXXCoord const v(u.x() * h, u.y() * h, u.z() * h, u.r());
  CXXCoord aUnit = a;
  aUnit.normalise();
  CXXCoord bUnit = b;
  bUnit.normalise();
  // a or b points against its normal when the plane lies behind the sphere's centre. Each such
  // flip reverses a ^ b, so the points are swapped when exactly one is flipped, which keeps point
  // 0 on the same side of the normals' cross product.
  double const s1 = (theNormal * aUnit > 0.0) ? 1.0 : -1.0;
  double const s2 = (other.theNormal * bUnit > 0.0) ? 1.0 : -1.0;
  if (s1 * s2 > 0.0) {
    points[0] = C + p + v;
    points[1] = C + p - v;
  } else {
    points[0] = C + p - v;
    points[1] = C + p + v;
  }
  return 0;
}

// The order of the tests matters: two circles that bury each other, or coincide, answer 2
// whichever of them is asked.
int CXXCircle::sidesOf(const CXXCircle& other) const {
  if (other.theNormal * (theCentreOfCircle - other.theCentreOfCircle) >= 0.0) return 2;
  if (theNormal * (other.theCentreOfCircle - theCentreOfCircle) >= 0.0) return 1;
  return 3;
}

// A later value of 0 does not bring the nodes back, and the segment lists stay until
// newIdentifyArcs empties them.
void CXXCircle::setEaten(int value) {
  eaten = value;
  if (value) nodes.clear();
}

// The node is stored with its circle pointer as given. Growth can move the whole list, so pointers
// from getNode may not survive this call unless reserveNodes made room.
int CXXCircle::addNode(const CXXCircleNode& node) {
  nodes.push_back(node);
  return 0;
}

void CXXCircle::setArbitraryReference() {
  CXXCoord const zAxis(0.0, 0.0, 1.0, 0.0);
  // Close to the z axis the cross product with it nearly vanishes and its direction is mostly
  // rounding, so the x axis takes over.
  CXXCoord v = (std::fabs(theNormal * zAxis) >= 0.9999) ? (theNormal ^ CXXCoord(1.0, 0.0, 0.0, 0.0))
                                                          : (theNormal ^ zAxis);
  v.normalise();
  referenceUnitRadius = v;
  CXXCoord const point = theCentreOfCircle + v * theRadiusOfCircle;
  addNode(CXXCircleNode(this, nullptr, point, -1));
  addNode(CXXCircleNode(this, nullptr, point, -1));
}

namespace {

// Whether a node lies in front of a circle's plane, the side its second sphere buries.
bool InFront(const CXXCircle& c, const CXXCircleNode& node) {
  return c.getNormal() * (node.coord - c.theCentreOfCircle) >= 0.0;
}

}  // namespace

void CXXCircle::trimOwnNodes() {
  // Nodes come in pairs, one pair per crossing circle; a node goes when it lies in front of
  // any crossing circle but its own. Stopping once every node is gone changes nothing, so each
  // node is judged alone, its scan ending once a circle buries it. The plane test is InFront's
  // four-term sum.
  struct Plane {
    const CXXCircle* circle;
    double n[4], c[4];
  };
  int const count = getNNodes();
  // On the stack for the usual few crossings; kept from call to call beyond that.
  Plane local[32];
  Plane* planes = local;
  // One plane is stored per even index, and count / 2 + 1 has room for that with an odd count too:
  // 5 nodes visit indices 0, 2 and 4 and get 3 places.
  if (count / 2 + 1 > 32) {
    static thread_local std::vector<Plane> many;
    many.resize(count / 2 + 1);
    planes = many.data();
  }
  int nPlanes = 0;
  for (int k = 0; k < count; k += 2) {
    const CXXCircle* c = nodes[k].otherCircle;
    if (!c) continue;
    Plane& p = planes[nPlanes++];
    p.circle = c;
    for (int i = 0; i < 4; ++i) {
      p.n[i] = c->theNormal[i];
      p.c[i] = c->theCentreOfCircle[i];
    }
  }
  auto buries = [](const Plane& p, const double* x, const CXXCircle* own) {
    double const front = p.n[0] * (x[0] - p.c[0]) + p.n[1] * (x[1] - p.c[1]) +
                         p.n[2] * (x[2] - p.c[2]) + p.n[3] * (x[3] - p.c[3]);
    // A node lies on the plane of its own crossing circle, where rounding alone would decide the
    // sign, so that circle is left out.
    return (front >= 0.0) & (p.circle != own);
  };
  for (CXXCircleNode& node : nodes) {
    if (node.deleted != 0) continue;
    double const x[4] = {node.coord[0], node.coord[1], node.coord[2], node.coord[3]};
    const CXXCircle* const own = node.otherCircle;
    // Four planes at a time without a branch between them: most nodes go within the first few.
    bool gone = false;
    int q = 0;
    for (; q + 4 <= nPlanes && !gone; q += 4) {
      gone = buries(planes[q], x, own) | buries(planes[q + 1], x, own) |
             buries(planes[q + 2], x, own) | buries(planes[q + 3], x, own);
    }
    // Takes the up to three planes left over: of 10, the loop above handles 8.
    for (; q < nPlanes && !gone; ++q) gone = buries(planes[q], x, own);
    if (gone) node.deleted = 1;
  }
}

// Nodes already flagged are passed over, so the result counts new flags alone. Flagged nodes stay
// in the list until sortNodes.
int CXXCircle::trimNodesBy(const CXXCircle& other) {
  int flagged = 0;
  for (CXXCircleNode& node : nodes) {
    if (node.deleted != 0 || node.tag == -1 || node.otherCircle == &other) continue;
    if (InFront(other, node)) {
      node.deleted = 1;
      ++flagged;
    }
  }
  return flagged;
}

int CXXCircle::sortNodes() {
  if (nodes.empty()) return 1;
  if (nodes.size() == 2 && nodes[0].tag == -1 && nodes[1].tag == -1) {
    referenceUnitRadius = nodes[0].unitRadius;
    nodes[0].tag = 2;
    // The two share one point, so their angles are set by hand; measured ones would be equal and
    // the arc empty.
    nodes[0].angle = 0.0;
    nodes[1].tag = 1;
    nodes[1].angle = kTwoPi;
    return 0;
  }
  // Has to precede the search for the start, as a trimmed node must not become the reference for
  // the angles.
  nodes.erase(std::remove_if(nodes.begin(), nodes.end(), CXXCircleNode::shouldDelete),
              nodes.end());
  if (nodes.size() % 2 != 0) {
    std::cout << "Seem to have non-even number of nodes (after trimming)\n" << std::flush;
  }
  int startNode = -1;
  for (int i = 0; i < getNNodes(); ++i) {
    if (nodes[i].tag == 2) startNode = i;
  }
  if (startNode < 0) {
    if (!nodes.empty()) {
      std::ostringstream s = Message();
      s << nodes.size() << "nodes but no startpoint\n";
      Say(s);
    }
    nodes.clear();
    return 0;
  }
  referenceUnitRadius = nodes[startNode].unitRadius;
  for (int i = 0; i < getNNodes(); ++i) {
    if (i == startNode) {
      nodes[i].angle = 0.0;
    } else {
      nodes[i].setReference(referenceUnitRadius);
    }
  }
  // Angles run clockwise: about the z axis with the start at (1, 0, 0), a node at (0, -1, 0) has
  // pi/2 and sorts before one at (0, 1, 0) with 3pi/2.
  std::sort(nodes.begin(), nodes.end());
  return 0;
}

int CXXCircle::newIdentifyArcs() {
  if (eaten || nodes.empty()) {
    starts.clear();
    stops.clear();
    return 1;
  }
  if (nodes[0].getAtomK() == nullptr && nodes.size() >= 2) {
    starts.push_back(0);
    stops.push_back(1);
    return 0;
  }
  // Sorted tags 2, 1, 2, 1 give starts 0, 2 and stops 1, 3, paired by position. Both lists are
  // appended to, so they must be empty on entry, as remake leaves them.
  for (int i = 0; i < getNNodes(); ++i) {
    if (nodes[i].deleted != 0) continue;
    if (nodes[i].tag == 2) {
      starts.push_back(i);
    } else {
      stops.push_back(i);
    }
  }
  if (starts.size() != stops.size()) {
    std::cout << "uneven count of starts and stops\n" << std::flush;
    // nSegments counts the starts, so emptying that list is enough to leave no segments.
    starts.clear();
  }
  return 0;
}

namespace {

// Turn of x's unit radius towards y's about the normal: positive anticlockwise.
double Turn(const CXXCoord& normal, const CXXCircleNode& x, const CXXCircleNode& y) {
  return normal * (x.unitRadius ^ y.unitRadius);
}

bool Coincide(const CXXCoord& p, const CXXCoord& q) {
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(static_cast<float>(p[i] - q[i])) > 1e-12) return false;
  }
  return true;
}

}  // namespace

bool CXXCircle::smallabBracketsC(const CXXCircleNode& a, const CXXCircleNode& b,
                                 const CXXCircleNode& c) const {
  // With a at 0 and b at 270 degrees the turn from a to b is negative, so the shorter arc runs
  // clockwise; c at 300 is clockwise of a and anticlockwise of b, hence inside.
  if (Turn(theNormal, a, b) <= 0.0) return Turn(theNormal, a, c) < 0.0 && Turn(theNormal, b, c) > 0.0;
  return Turn(theNormal, a, c) > 0.0 && Turn(theNormal, b, c) < 0.0;
}

bool CXXCircle::abBracketsC(const CXXCircleNode& a, const CXXCircleNode& b,
                            const CXXCircleNode& c) const {
  if (Coincide(c.unitRadius, a.unitRadius) || Coincide(c.unitRadius, b.unitRadius)) return false;
  double const ab = Turn(theNormal, a, b);
  double const ac = Turn(theNormal, a, c);
  if (ab > 0.0 && ac <= 0.0) return false;
  // Here the arc covers half a turn or more, so a c in the first half turn after a is inside
  // without looking at b. With a at 0 and b at 270 degrees, c at 100 returns here, while c at 200
  // is settled by the last test.
  if (ab <= 0.0 && ac > 0.0) return true;
  return Turn(theNormal, b, c) < 0.0;
}

CXXCoord CXXCircle::accPlaneIntersect(const CXXCoord& a, const CXXCoord& b) const {
  // The line must not run parallel to the plane, which would make the divisor 0.
  double const s = ((theCentreOfCircle - a) * theNormal) / ((b - a) * theNormal);
  CXXCoord const q = a + (b - a) * s;
  CXXCoord const radial = q - theCentreOfCircle;
  return theCentreOfCircle + radial * (theRadiusOfCircle / radial.get3DLength());
}

CXXCoord CXXCircle::vdwPlaneIntersect(const CXXCoord& a, const CXXCoord& b) const {
  CXXCoord const V = getCentreOfVdWCircle();
  return a + (b - a) * (((V - a) * theNormal) / ((b - a) * theNormal));
}

bool CXXCircle::vdwIsBehind(const CXXCoord& point) const {
  return theNormal * (point - getCentreOfVdWCircle()) < 0.0;
}

// A single point can speak for the whole circle only where the circle does not cross the sphere's
// surface.
int CXXCircle::isSomewhereInsideSphere(const CXXCoord& centre, double radius) const {
  CXXCoord const xAxis(1.0, 0.0, 0.0, 0.0);
  CXXCoord w = (std::fabs(theNormal * xAxis) < 0.9999999) ? (xAxis ^ theNormal)
                                                           : (CXXCoord(0.0, 1.0, 0.0, 0.0) ^ theNormal);
  w.normalise();
  CXXCoord const point = theCentreOfCircle + w * theRadiusOfCircle;
  return ((point - centre).get3DLengthSq() < radius * radius) ? 1 : 0;
}

void CXXCircle::dumpVdw() const {
  CXXCoord w1 = (theNormal * CXXCoord(1.0, 0.0, 0.0, 0.0) >= 0.9999999)
                    ? (theNormal ^ CXXCoord(0.0, 1.0, 0.0, 0.0))
                    : (theNormal ^ CXXCoord(1.0, 0.0, 0.0, 0.0));
  w1.normalise();
  CXXCoord w2 = theNormal ^ w1;
  double const probe = parent ? parent->getProbeRadius() : 0.0;
  double const rho = (radiusOfSphere - probe) * theRadiusOfCircle / radiusOfSphere;
  w1 = w1 * rho;
  w2 = w2 * rho;
  // Every corner is placed relative to M, so the whole fan sits 0.001 in front of the circle's
  // plane.
  CXXCoord const M = getCentreOfVdWCircle() + theNormal * 0.001;
  double const step = 0.5235987755982988;
  std::ostringstream s = Message();
  auto put = [&s](const CXXCoord& p) { s << p.x() << " " << p.y() << " " << p.z() << " "; };
  for (int i = 0; i < 12; ++i) {
    s << "add triangle ";
    put(M);
    put(M + w1 * std::cos((i + 1) * step) + w2 * std::sin((i + 1) * step));
    put(M + w1 * std::cos(i * step) + w2 * std::sin(i * step));
    s << "\n";
  }
  Say(s);
}
