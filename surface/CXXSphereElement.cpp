/*
 * Triangulates spheres and spherical patches and trims them with circles where other spheres cut
 * in. Curved triangles are bisected down to the wanted fineness and turned into flat facets, which
 * from then on are the surface; trimBy hides the facets a circle buries and appends cut
 * replacements. To match a neighbouring piece along a circle, flagCutTriangles first lists the
 * facets with an edge on it, and the circle nodes added afterwards split those facets. Hidden
 * facets stay in the list, so facet indices remain valid, and a list of live facets spares each
 * pass from walking the dead ones.
 */
#include "surface/CXXSphereElement.h"

#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>
#include <utility>

#include <mmdb2/mmdb_atom.h>
#include <mmdb2/mmdb_tables.h>

#include "surface/CXXCircle.h"
#include "surface/CXXNewHood.h"
#include "surface/CXXTorusElement.h"
#include "surface/surface_delta.h"

CXXSphereFlatTriangle::CXXSphereFlatTriangle() : theEdgeCircles{nullptr, nullptr, nullptr} {}

CXXSphereElement::CXXSphereElement()
    : theAtom(nullptr), theRadius(0.0), theDelta(0.0), theDrawnCount(0) {}

CXXSphereElement::CXXSphereElement(const CXXCoord& centre, double radius, double delta)
    : theAtom(nullptr), theCentre(centre), theRadius(radius),
      theDelta(hullforge::usableDelta(delta)), theDrawnCount(0) {
  calculate();
  // The edges of a bare sphere lie on no trimming circle. A null entry makes addCutVertex keep the
  // plain plane intersection instead of looking for a crossing of two circles.
  for (CXXSphereFlatTriangle& t : theFlatTriangles) {
    for (const CXXCircle*& c : t.theEdgeCircles) c = nullptr;
  }
}

// The atom is dereferenced for its position and element, so it must not be null.
CXXSphereElement::CXXSphereElement(CAtom* atom, double delta)
    : theAtom(atom), theCentre(atom->x, atom->y, atom->z, 0.0),
      theRadius(mmdb::getVdWaalsRadius(atom->element)), theDelta(hullforge::usableDelta(delta)),
      theDrawnCount(0) {
  calculate();
}

// The live and flagged lists are not copied: they are working state that refreshLive and
// flagCutTriangles build again. The facets' circle pointers are copied as they are, so both
// elements refer to the same circles, which must outlive them.
CXXSphereElement::CXXSphereElement(const CXXSphereElement& other)
    : theAtom(other.theAtom), theCentre(other.theCentre), theVertices(other.theVertices),
      theTriangles(other.theTriangles), theEdges(other.theEdges),
      theFlatTriangles(other.theFlatTriangles), theRadius(other.theRadius),
      theDelta(other.theDelta), theDrawnCount(other.theDrawnCount) {
  adoptParts();
}

CXXSphereElement& CXXSphereElement::operator=(const CXXSphereElement& other) {
  if (this == &other) return *this;
  theAtom = other.theAtom;
  theCentre = other.theCentre;
  theVertices = other.theVertices;
  theTriangles = other.theTriangles;
  theEdges = other.theEdges;
  theFlatTriangles = other.theFlatTriangles;
  // The live list holds indices into the facet list just replaced.
  forgetLive();
  clearFlagged();
  theRadius = other.theRadius;
  theDelta = other.theDelta;
  theDrawnCount = other.theDrawnCount;
  adoptParts();
  return *this;
}

CXXSphereElement::~CXXSphereElement() = default;

// Copied triangles and edges still point to the element they came from, so each is redirected to
// this one.
void CXXSphereElement::adoptParts() {
  for (CXXSphereTriangle& t : theTriangles) t.setSphereElement(this);
  for (CXXSphereTriangleEdge& e : theEdges) e.setSphereElement(this);
}

// The curved triangles serve as a stack. The last one is bisected until bisect answers 0, and then
// it is flattened and popped, so the list ends empty. Delta goes through usableDelta first because
// the loop ends only once the pieces are fine enough.
void CXXSphereElement::subdivide() {
  theDelta = hullforge::usableDelta(theDelta);
  while (!theTriangles.empty()) {
    if (theTriangles.back().bisect(theDelta) == 0) flattenLastTriangle();
  }
}

// Starts from the octant between the three positive axes. With centre (1, 0, 0) and radius 2 its
// corners are (3, 0, 0), (1, 2, 0) and (1, 0, 2). That octant and the remaining seven eighths are
// each one curved triangle, subdivided in turn.
int CXXSphereElement::calculate() {
  theDelta = hullforge::usableDelta(theDelta);
  theVertices.clear();
  theTriangles.clear();
  theFlatTriangles.clear();
  forgetLive();
  double const R = theRadius;
  const CXXCoord& c = theCentre;
  int const v[3] = {addVertex(CXXSphereNode(c + CXXCoord(R, 0, 0, 0))),
                    addVertex(CXXSphereNode(c + CXXCoord(0, R, 0, 0))),
                    addVertex(CXXSphereNode(c + CXXCoord(0, 0, R, 0)))};
  // Both centres passed are the sphere's own, since these arcs are great circles.
  auto edge = [&](double nx, double ny, double nz, int from, int to) {
    return addEdge(CXXSphereTriangleEdge(CXXCoord(nx, ny, nz, 0), from, to, c, c, R, this));
  };
  int const octantEdges[3] = {edge(0, 0, 1, v[0], v[1]), edge(1, 0, 0, v[1], v[2]),
                              edge(0, 1, 0, v[2], v[0])};
  addTriangle(CXXSphereTriangle(this, v, octantEdges, R, c));
  subdivide();
  // The same three arcs seen from the other side bound the other seven eighths.
  int const e3 = edge(0, 0, -1, v[1], v[0]);
  int const e4 = edge(-1, 0, 0, v[2], v[1]);
  int const e5 = edge(0, -1, 0, v[0], v[2]);
  int const restVertices[3] = {v[0], v[2], v[1]};
  // Edge k has to run from corner k to corner k + 1. With the corners in the order 0, 2, 1 that is
  // 0 to 2 (e5), 2 to 1 (e4) and 1 to 0 (e3).
  int const restEdges[3] = {e5, e4, e3};
  addTriangle(CXXSphereTriangle(this, restVertices, restEdges, R, c));
  subdivide();
  theDrawnCount = countDrawnTriangles();
  return 0;
}

void CXXSphereElement::flattenLastTriangle() {
  const CXXSphereTriangle& t = theTriangles.back();
  CXXSphereFlatTriangle flat;
  // Reversed, so that a whole sphere's facets face its centre.
  flat.setIjk(t.vertex(0), t.vertex(2), t.vertex(1));
  flat.setIndex(nFlatTriangles());
  flat.setAtom(t.getAtom());
  flat.setDoDraw(1);
  // Reversing the corners to 0, 2, 1 reverses the edges too: facet edge 0 joins corners 0 and 2,
  // which is curved edge 2, edge 1 stays, and facet edge 2 is curved edge 0. Hence 2 - k.
  for (int k = 0; k < 3; ++k) flat.theEdgeCircles[k] = theEdges[t.edge(2 - k)].theCircle;
  theFlatTriangles.push_back(flat);
  theTriangles.pop_back();
}

void CXXSphereElement::init() { theDrawnCount = 0; }

int CXXSphereElement::setAtom(const CAtom* atom) {
  theAtom = const_cast<CAtom*>(atom);
  return 0;
}

// A full recount, for use after a build; trimming and splitting keep theDrawnCount in step as they
// go.
int CXXSphereElement::countDrawnTriangles() const {
  int n = 0;
  for (const CXXSphereFlatTriangle& t : theFlatTriangles) {
    if (t.getDoDraw() != 0) ++n;
  }
  return n;
}

// The count drops only if the facet was still drawn, so hiding it twice is harmless. The live list
// may still name the facet, and clearing theLiveExact makes trimBy look at the draw flag again.
void CXXSphereElement::hideFlatTriangle(int i) {
  CXXSphereFlatTriangle& t = theFlatTriangles[i];
  if (t.getDoDraw() != 0) --theDrawnCount;
  t.setDoDraw(0);
  theLiveExact = false;
}

int CXXSphereElement::moveVertex(int i, const CXXCoord& position) {
  return theVertices[i].setVertex(position);
}

// The add methods for vertices, curved triangles and edges return indices, since a pointer would
// not survive the next append that moves the list.
int CXXSphereElement::addVertex(const CXXSphereNode& vertex) {
  theVertices.push_back(vertex);
  return nVertices() - 1;
}

int CXXSphereElement::addTriangle(const CXXSphereTriangle& triangle) {
  theTriangles.push_back(triangle);
  return nTriangles() - 1;
}

int CXXSphereElement::addEdge(const CXXSphereTriangleEdge& edge) {
  theEdges.push_back(edge);
  return nEdges() - 1;
}

// Returns 0 and not an index. refreshLive finds the new facet later, as it lies past theLiveUpTo.
int CXXSphereElement::addFlatTriangle(const CXXSphereFlatTriangle& triangle) {
  theFlatTriangles.push_back(triangle);
  return 0;
}

// The factor applied is the quotient of the stored radii, the same form placeTemplate uses, so
// that both round alike. The old radius must not be 0. With centre (1, 0, 0), radius 2 and factor
// 1.5, a vertex at (3, 0, 0) moves to (4, 0, 0).
int CXXSphereElement::scaleBy(double factor) {
  double const old = theRadius;
  theRadius = old * factor;
  double const f = theRadius / old;
  for (CXXSphereNode& v : theVertices) {
    CXXCoord d = v.vertex() - theCentre;
    d.setX(d.x() * f);
    d.setY(d.y() * f);
    d.setZ(d.z() * f);
    v.setVertex(theCentre + d);
  }
  return 0;
}

// Turns this element into a scaled, shifted copy of a finished sphere without subdividing again.
// Only vertices and facets are taken, as the template's curved triangles are already used up, and
// assigning into the existing lists can reuse their storage. The template's radius must not be 0.
void CXXSphereElement::placeTemplate(const CXXSphereElement& unit, double factor,
                                     const CXXCoord& offset, CAtom* atom) {
  theAtom = atom;
  theRadius = unit.theRadius * factor;
  theDelta = unit.theDelta;
  theDrawnCount = unit.theDrawnCount;
  theTriangles.clear();
  theEdges.clear();
  clearFlagged();
  theFlatTriangles = unit.theFlatTriangles;
  forgetLive();
  // scaleBy's and translateBy's arithmetic, one vertex at a time.
  const CXXCoord& c = unit.theCentre;
  double const f = theRadius / unit.theRadius;
  theVertices = unit.theVertices;
  for (CXXSphereNode& v : theVertices) {
    CXXCoord d = v.vertex() - c;
    d.setX(d.x() * f);
    d.setY(d.y() * f);
    d.setZ(d.z() * f);
    // Adding the centre before the offset repeats the rounding of a scaling followed by a
    // translation.
    v.setVertex((c + d) + offset);
  }
  theCentre = c + offset;
}

// Curved triangles and edges carry centres of their own and have to move along. Circles that the
// facets point to are not touched.
int CXXSphereElement::translateBy(const CXXCoord& offset) {
  theCentre = theCentre + offset;
  for (CXXSphereNode& v : theVertices) v.setVertex(v.vertex() + offset);
  for (CXXSphereTriangle& t : theTriangles) t.setCentre(t.centre() + offset);
  for (CXXSphereTriangleEdge& e : theEdges) {
    e.setEdgeCentre(e.edgeCentre() + offset);
    e.setSphereCentre(e.sphereCentre() + offset);
  }
  return 0;
}

// Intersects the perpendicular bisectors of sides p1-p2 and p1-p3, falling back to the centroid.
// For (0, 0, 0), (0.5, 0, 0) and (0.25, 0.5, 0), den is 0.25 and t is -0.25, which gives (0.25,
// 0.1875, 0), equally far from all three corners.
CXXCoord CXXSphereElement::voronoiPoint(const CXXCoord& p1, const CXXCoord& p2,
                                        const CXXCoord& p3) const {
  CXXCoord const a = p2 - p1;
  CXXCoord const b = p3 - p1;
  CXXCoord n = a ^ b;
  CXXCoord const centroid = (p1 + p2 + p3) * 0.3333333333333333;
  if (n.get3DLengthSq() < 1e-8) return centroid;
  n.normalise();
  CXXCoord const u = n ^ a;
  CXXCoord const w = n ^ b;
  CXXCoord const m1 = p1 + a * 0.5;
  CXXCoord const m2 = p1 + b * 0.5;
  // The two perpendicular bisectors, met in x and y alone.
  double const den = u.x() * w.y() - u.y() * w.x();
  // den is 0 when the triangle's plane contains the z direction, where x and y alone cannot tell
  // the two lines apart.
  if (den == 0.0) return centroid;
  double const t = ((m2.x() - m1.x()) * u.y() - (m2.y() - m1.y()) * u.x()) / den;
  CXXCoord const q = m2 + w * t;
  CXXCoord const v = q - p1;
  double const s1 = v * a;
  double const s2 = v * b;
  if (s1 <= 0.0 || s1 >= 1.0 || s2 <= 0.0 || s2 >= 1.0 || s1 + s2 >= 1.0) return centroid;
  return q;
}

namespace {

const double kTwoPi = 6.283185307179586;

// Whether the point lies in front of a live circle of the first circle's neighbourhood other
// than the two given, past rounding: inside a third sphere. A probe patch's sides are circles of
// its neighbourhood too, but of no sphere: a point inside the patch lies in front of them.
bool BuriedByAnother(const CXXCircle& a, const CXXCircle& b, const CXXCoord& q) {
  const CXXNewHood* hood = a.getParent();
  // A circle without a neighbourhood has no third sphere to ask about.
  if (!hood) return false;
  for (int i = 0; i < hood->nCircles(); ++i) {
    const CXXCircle* c = hood->getCircle(i);
    if (c == &a || c == &b || c->getEaten()) continue;
    if (!c->getAtomJ() && !c->getNodeJ()) continue;
    if ((q - c->theCentreOfCircle) * c->getNormal() > 1e-9) return true;
  }
  return false;
}

}  // namespace

// Many facets along one edge circle meet the trimming circle near the same corner; the
// crossing and whether a third sphere buries each of its points are worked out once.
struct CXXSphereElement::CutCorners {
  struct Entry {
    const CXXCircle* edge;
    bool meets;
    CXXCoord corner[2];
    signed char buried[2];  // -1 until asked
  };
  static constexpr int kRoom = 8;
  Entry entries[kRoom];
  int used = 0;
  int next = 0;  // the slot filled next: past the room, the oldest entry's

  // Looks up the crossing with one edge circle, or works it out and keeps it. The trimming circle
  // is not part of the key, so one cache serves one trimming circle only; trimBy makes a new one
  // per call. The reference stays good until its slot is refilled, eight new circles later.
  Entry& of(const CXXCircle& circle, const CXXCircle* edge) {
    for (int e = 0; e < used; ++e) {
      if (entries[e].edge == edge) return entries[e];
    }
    Entry& entry = entries[next];
    next = (next + 1) % kRoom;
    if (used < kRoom) ++used;
    static thread_local std::vector<CXXCoord> points(2);
    entry.edge = edge;
    // meetsCircle answers 0 when the circles cross. The scratch points are kept between calls, so
    // the corners mean something only when meets is true.
    entry.meets = circle.meetsCircle(*edge, points) == 0;
    entry.corner[0] = points[0];
    entry.corner[1] = points[1];
    entry.buried[0] = entry.buried[1] = -1;
    return entry;
  }
};

// Adds the point where the facet edge from a to b crosses the circle. If that edge lies on an
// earlier circle, the point snaps to the crossing of the two circles, so that facets cut near the
// same corner share its exact position. Callers pass the exposed corner as a and the buried one as
// b.
int CXXSphereElement::addCutVertex(const CXXCircle& circle, int a, int b,
                                   const CXXCircle* edgeCircle, CAtom* atom,
                                   CutCorners& corners) {
  CXXCoord p = circle.accPlaneIntersect(theVertices[a].vertex(), theVertices[b].vertex());
  if (edgeCircle) {
    CutCorners::Entry& entry = corners.of(circle, edgeCircle);
    if (entry.meets) {
      // The crossing nearer to p (the second on a tie).
      int const k = (entry.corner[0] - p).get3DLengthSq() < (entry.corner[1] - p).get3DLengthSq()
                        ? 0
                        : 1;
      // The crossing is the patch's corner only when no other sphere of the neighbourhood
      // buries it: the circles trim one at a time, and one that trimmed earlier never judges
      // this vertex, so a buried corner would stay or go with the order of the neighbours.
      if (entry.buried[k] < 0) {
        entry.buried[k] = BuriedByAnother(circle, *edgeCircle, entry.corner[k]) ? 1 : 0;
      }
      if (entry.buried[k] == 0) p = entry.corner[k];
    }
  }
  CXXSphereNode node(p);
  node.theAtom = atom;
  node.setIntersector(&circle);
  return addVertex(node);
}

// The list nodes move to the spare list instead of being freed, and pushFlagged takes them from
// there, so repeated passes need few allocations.
void CXXSphereElement::clearFlagged() {
  theSpareFlagged.splice(theSpareFlagged.end(), theFlaggedEdges);
}

void CXXSphereElement::pushFlagged(const TriangleEdgePair& entry) {
  if (theSpareFlagged.empty()) {
    theFlaggedEdges.push_back(entry);
    return;
  }
  theFlaggedEdges.splice(theFlaggedEdges.end(), theSpareFlagged, theSpareFlagged.begin());
  theFlaggedEdges.back() = entry;
}

// Clearing leaves the vectors their capacity and the spare nodes stay, so an element can be reused
// cheaply.
void CXXSphereElement::reset() {
  theAtom = nullptr;
  theCentre = CXXCoord();
  theVertices.clear();
  theTriangles.clear();
  theEdges.clear();
  theFlatTriangles.clear();
  clearFlagged();
  forgetLive();
  theRadius = 0.0;
  theDelta = 0.0;
  theDrawnCount = 0;
}

// Looks only at facets appended since the last call: with theLiveUpTo at 8 and 11 facets, at 8, 9
// and 10. The corner indices are copied into the entry so that trimBy can judge a facet without
// loading it.
void CXXSphereElement::refreshLive() {
  int const n = nFlatTriangles();
  for (int i = theLiveUpTo; i < n; ++i) {
    const CXXSphereFlatTriangle& t = theFlatTriangles[i];
    if (t.getDoDraw() != 0) theLive.push_back(LiveFacet{i, {t.element(0), t.element(1), t.element(2)}});
  }
  theLiveUpTo = n;
}

// Sorts each live facet by its exposed corners: three keep it, none hides it, one leaves a smaller
// triangle, and two leave a four-sided piece made into two triangles. Returns 1 when at least one
// facet was hidden or cut, else 0.
int CXXSphereElement::trimBy(const CXXCircle& circle) {
  int result = 0;
  int const n = nFlatTriangles();
  refreshLive();
  // Every vertex is judged up front, without branches; vertices appended below are never
  // corners of old facets.
  size_t const nV = theVertices.size();
  theExposure.resize(nV);
  {
    // Exposed: behind the circle's plane, strictly, on the side away from its second sphere.
    // The dot product term by term with the circle in locals, as the byte stores may alias it.
    const CXXCoord& c = circle.theCentreOfCircle;
    const CXXCoord& m = circle.getNormal();
    double const c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
    double const m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3];
    const CXXSphereNode* const vs = theVertices.data();
    signed char* const ex = theExposure.data();
    for (size_t v = 0; v < nV; ++v) {
      const CXXCoord& p = vs[v].vertex();
      ex[v] = (p[0] - c0) * m0 + (p[1] - c1) * m1 + (p[2] - c2) * m2 + (p[3] - c3) * m3 < 0.0;
    }
  }
  auto exposedAt = [&](int v) { return theExposure[v] != 0; };
  CutCorners corners;
  size_t stillLive = 0;
  for (size_t l = 0; l < theLive.size(); ++l) {
    LiveFacet const live = theLive[l];
    int const i = live.facet;
    // The draw flag needs reading only if facets were hidden since the list was last put in order.
    if (!theLiveExact && theFlatTriangles[i].getDoDraw() == 0) continue;
    const int* const v = live.corners;
    bool const exposed[3] = {exposedAt(v[0]), exposedAt(v[1]), exposedAt(v[2])};
    int const nExposed = int(exposed[0]) + int(exposed[1]) + int(exposed[2]);
    // A facet is cut only at a buried corner.
    if (nExposed == 3) {
      // Survivors are packed to the front in place. stillLive never passes l, so no entry is
      // overwritten before it is read.
      theLive[stillLive++] = live;
      continue;
    }
    const CXXSphereFlatTriangle& facet = theFlatTriangles[i];
    result = 1;
    theFlatTriangles[i].setDoDraw(0);
    --theDrawnCount;
    // Copies: appending below may move the list.
    CAtom* const facetAtom = facet.getAtom();
    const CXXCircle* const edgeCircles[3] = {facet.theEdgeCircles[0], facet.theEdgeCircles[1],
                                             facet.theEdgeCircles[2]};
    if (nExposed == 0) {
      // A corner buried by this circle is buried for every facet that shares it, so hiding the
      // vertex itself suits them all.
      for (int k = 0; k < 3; ++k) theVertices[v[k]].setDoDraw(0);
    } else if (nExposed == 1) {
      // Counting on from the exposed corner keeps the facet's winding. If only the second corner
      // of (4, 7, 9) is exposed, k is 1, a1 lies between 7 and 9, a2 between 7 and 4, and the new
      // facet is (7, a1, a2).
      int const k = exposed[0] ? 0 : (exposed[1] ? 1 : 2);
      int const k1 = (k + 1) % 3, k2 = (k + 2) % 3;
      theVertices[v[k1]].setDoDraw(0);
      theVertices[v[k2]].setDoDraw(0);
      CAtom* const atom = theVertices[v[k]].theAtom;
      int const a1 = addCutVertex(circle, v[k], v[k1], edgeCircles[k], atom, corners);
      int const a2 = addCutVertex(circle, v[k], v[k2], edgeCircles[k2], atom, corners);
      CXXSphereFlatTriangle& cut = theFlatTriangles.emplace_back();
      cut.setIjk(v[k], a1, a2);
      cut.setAtom(facetAtom);
      // Edges 0 and 2 are shortened pieces of old edges and keep their circles; the edge from a1
      // to a2 is new and lies on the trimming circle, which is how flagCutTriangles finds it
      // later.
      cut.theEdgeCircles[0] = edgeCircles[k];
      cut.theEdgeCircles[1] = &circle;
      cut.theEdgeCircles[2] = edgeCircles[k2];
      ++theDrawnCount;
    } else {
      // r is the buried corner. What remains has the corners a1, r1, r2 and a2 and is split along
      // the line from a1 to r2. That diagonal is edge 2 of the first triangle and edge 1 of the
      // second, and neither is given a circle.
      int const r = !exposed[0] ? 0 : (!exposed[1] ? 1 : 2);
      int const r1 = (r + 1) % 3, r2 = (r + 2) % 3;
      theVertices[v[r]].setDoDraw(0);
      CAtom* const atom = theVertices[v[r]].theAtom;
      int const a1 = addCutVertex(circle, v[r1], v[r], edgeCircles[r], atom, corners);
      {
        // The reference lives only inside these braces, because the next emplace_back may move the
        // facet list.
        CXXSphereFlatTriangle& first = theFlatTriangles.emplace_back();
        first.setIjk(a1, v[r1], v[r2]);
        first.setAtom(facetAtom);
        first.theEdgeCircles[0] = edgeCircles[r];
        first.theEdgeCircles[1] = edgeCircles[r1];
        ++theDrawnCount;
      }
      int const a2 = addCutVertex(circle, v[r2], v[r], edgeCircles[r2], atom, corners);
      CXXSphereFlatTriangle& second = theFlatTriangles.emplace_back();
      second.setIjk(a2, a1, v[r2]);
      second.setAtom(facetAtom);
      second.theEdgeCircles[0] = &circle;
      second.theEdgeCircles[2] = edgeCircles[r2];
      ++theDrawnCount;
    }
  }
  theLive.resize(stillLive);
  // Everything from n on was appended by this pass, so the refresh below adds just the cut facets
  // to the survivors.
  theLiveUpTo = n;
  theLiveExact = true;
  refreshLive();
  return result;
}

// Circles are compared by address, so this must be the same object that trimBy received, still in
// its place. Both ends of a matching edge get a node, which addVertex needs to decide where a new
// node falls. A facet is listed once, by its first matching edge, and the number listed is
// returned.
int CXXSphereElement::flagCutTriangles(const CXXCircle& circle) {
  clearFlagged();
  refreshLive();
  size_t stillLive = 0;
  for (size_t l = 0; l < theLive.size(); ++l) {
    int const i = theLive[l].facet;
    CXXSphereFlatTriangle& t = theFlatTriangles[i];
    if (t.getDoDraw() == 0) continue;
    theLive[stillLive++] = theLive[l];
    for (int k = 0; k < 3; ++k) {
      if (t.theEdgeCircles[k] != &circle) continue;
      pushFlagged(TriangleEdgePair{i, k});
      int const k1 = (k + 1) % 3;
      t.theEdgeNodes[k] = CXXCircleNode(&circle, nullptr, theVertices[t.element(k)].vertex(), 0);
      t.theEdgeNodes[k1] = CXXCircleNode(&circle, nullptr, theVertices[t.element(k1)].vertex(), 0);
      break;
    }
  }
  theLive.resize(stillLive);
  theLiveExact = true;
  return static_cast<int>(theFlaggedEdges.size());
}

// Splits the flagged facet whose edge on the node's circle brackets the node. Returns 0 after a
// split and 1 when no flagged edge takes the node, in which case nothing changes.
int CXXSphereElement::addVertex(const CXXCircleNode& node) {
  const CXXCircle* circle = node.circle;
  for (auto entry = theFlaggedEdges.begin(); entry != theFlaggedEdges.end(); ++entry) {
    int const i = entry->flatTriangleIndex;
    int const a = entry->edgeIndex;
    int const a1 = (a + 1) % 3, a2 = (a + 2) % 3;
    // A copy, because appending the children may move the facet list.
    CXXSphereFlatTriangle const t = theFlatTriangles[i];
    if (t.getDoDraw() == 0 || t.theEdgeCircles[a] != circle) continue;
    if (!circle->smallabBracketsC(t.theEdgeNodes[a], t.theEdgeNodes[a1], node)) continue;

    CXXSphereNode vertex(node.coord);
    vertex.theAtom = theVertices[t.element(a)].theAtom;
    int const e = addVertex(vertex);
    // Both children keep the split edge's circle, so that later nodes on it split them again;
    // the new inner line from e to the opposite vertex lies on no circle.
    // Each child has corner `moved` at e, the node on edge `noded` and no circle on `cleared`.
    auto addChild = [&](int moved, int noded, int cleared) {
      CXXSphereFlatTriangle child = t;
      int corners[3] = {t.element(0), t.element(1), t.element(2)};
      corners[moved] = e;
      child.setIjk(corners);
      child.theEdgeNodes[noded] = node;
      child.theEdgeCircles[cleared] = nullptr;
      theFlatTriangles.push_back(child);
      ++theDrawnCount;
      pushFlagged(TriangleEdgePair{nFlatTriangles() - 1, a});
    };
    // For corners (5, 6, 8), edge 0 flagged and the new vertex 20, this child is (5, 20, 8) and
    // the next (20, 6, 8). Their common line is edge a1 of the first and edge a2 of the second,
    // which is why those two lose their circle.
    addChild(a1, a1, a1);
    addChild(a, a, a2);

    theFlatTriangles[i].setDoDraw(0);
    --theDrawnCount;
    theLiveExact = false;
    // The entry leaves the list the loop is walking, so the return has to follow at once.
    theSpareFlagged.splice(theSpareFlagged.end(), theFlaggedEdges, entry);
    return 0;
  }
  return 1;
}

// Places the torus's own points along its circle on this element, so that both pieces have the
// same vertices at the seam. omegaSteps steps make omegaSteps + 1 points, ends included.
// flagCutTriangles must have run for the torus's circle, or no point finds an edge.
void CXXSphereElement::addTorusVertices(const CXXTorusElement& torus) {
  double const omega0 = torus.startAngle;
  for (int i = 0; i <= torus.omegaSteps; ++i) {
    double w = omega0 + i * torus.omegaStep;
    while (w < 0.0) w += kTwoPi;
    while (w > kTwoPi) w -= kTwoPi;
    // The node's angle is wrapped while the torus counts from its start. From 6.0 with a step of
    // 0.5, the second point wraps to about 0.217 and asks the torus for -5.783, one full turn
    // below 0.5.
    CXXCircleNode node(torus.theCircle, nullptr, torus.probeAtOmega(w - omega0), 0);
    node.angle = w;
    addVertex(node);
  }
}

// Divides a segment of the circle evenly, doubling the number of steps until one is at most half
// of delta. An arc of 1.0 with a limit of 0.25 gets 4 steps and 5 points. Like the torus version,
// it relies on the edges flagged beforehand.
void CXXSphereElement::addCircleVertices(const CXXCircle& circle, int segment, double delta) {
  double const a0 = circle.getNode(circle.start(segment))->angle;
  double const a1 = circle.getNode(circle.stop(segment))->angle;
  double const limit = hullforge::usableDelta(delta) * 0.5;
  int n = 1;
  double step = a1 - a0;
  while (step > limit) {
    n *= 2;
    step *= 0.5;
  }
  const CXXCoord& ref = circle.getReferenceUnitRadius();
  // Together with the reference direction this spans the circle's plane, so that theta runs round
  // the circle.
  CXXCoord const perp = ref ^ circle.getNormal();
  int placed = 0;
  for (int k = 0; k <= n; ++k) {
    double const theta = a0 + k * step;
    CXXCoord const p = circle.theCentreOfCircle +
                       (ref * std::cos(theta) + perp * std::sin(theta)) * circle.theRadiusOfCircle;
    CXXCircleNode node(&circle, nullptr, p, 0);
    node.angle = theta;
    if (addVertex(node) == 0) ++placed;
  }
  if (placed != n) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << "Placed " << placed << " of " << n + 1 << "\n";
    std::cout << s.str() << std::flush;
  }
}

// Adds the spherical triangle between three unit directions from theCentre, bounded by great
// circles. With circleMode 0 three side circles are appended; otherwise the last three in the list
// are overwritten, and facets already pointing to them see the new values.
int CXXSphereElement::addTriangularPatch(const CXXCoord& A_, const CXXCoord& B_,
                                         const CXXCoord& C, CAtom* atom,
                                         std::vector<CXXCircle>& circles, int circleMode) {
  theAtom = atom;
  int const firstFacet = nFlatTriangles();
  CXXCoord A = A_, B = B_;
  CXXCoord nAB = A ^ B;
  // Directions on one great circle (a probe centre in the plane of its three atoms) span no
  // area; their sides' normals are noise, and arcs measured about them could come out near a
  // full turn, which bisection would never bring below delta.
  if (!(std::fabs(C * nAB) > 1e-10)) {
    // Even a patch without area appends its three circles in this mode, so each call adds the same
    // number.
    if (circleMode == 0) {
      for (int k = 0; k < 3; ++k) circles.emplace_back();
    }
    clearFlagged();
    theDrawnCount = countDrawnTriangles();
    return 0;
  }
  nAB.normalise();
  // C has to lie on the positive side of the plane through A and B, which fixes the winding. For A
  // = (0, 1, 0), B = (1, 0, 0) and C = (0, 0, 1) the normal is (0, 0, -1), so A and B change
  // places.
  if (C * nAB < 0.0) {
    std::swap(A, B);
    nAB = nAB * -1.0;
  }
  CXXCoord nBC = B ^ C;
  nBC.normalise();
  CXXCoord nCA = C ^ A;
  nCA.normalise();

  double const R = theRadius;
  const CXXCoord c = theCentre;
  auto corner = [&](const CXXCoord& direction) {
    CXXSphereNode node(c + direction * R);
    node.theAtom = atom;
    return addVertex(node);
  };
  int const v[3] = {corner(A), corner(B), corner(C)};

  if (circleMode == 0) {
    for (int k = 0; k < 3; ++k) circles.emplace_back();
  }
  // Overwriting needs three circles to overwrite.
  while (circles.size() < 3) circles.emplace_back();
  // Edges and facets keep pointers into this list, so it must not grow past its capacity while
  // they are in use.
  CXXCircle* sides = &circles[circles.size() - 3];
  CXXCoord const normals[3] = {nAB, nBC, nCA};
  int edges[3];
  for (int k = 0; k < 3; ++k) {
    sides[k].theNormal = normals[k];
    sides[k].theCentreToCircle = CXXCoord(0.0, 0.0, 0.0, 0.0);
    sides[k].theCentreOfCircle = c;
    sides[k].theRadiusOfCircle = R;
    edges[k] = addEdge(CXXSphereTriangleEdge(normals[k], v[k], v[(k + 1) % 3], c, c, R, this));
    theEdges[edges[k]].theCircle = &sides[k];
  }
  addTriangle(CXXSphereTriangle(this, v, edges, R, c, atom));
  subdivide();

  // Bisection adds vertices of its own, so the atom is set through the facets. Starting at
  // firstFacet leaves the earlier patches' vertices with their atoms.
  for (int t = firstFacet; t < nFlatTriangles(); ++t) {
    for (int k = 0; k < 3; ++k) theVertices[theFlatTriangles[t].element(k)].theAtom = atom;
  }
  clearFlagged();
  theDrawnCount = countDrawnTriangles();
  return 0;
}

// Builds the probe's concave patch from up to six small triangles that meet at g, the mean
// direction to the three atoms. Each atom the filter accepts gets the two triangles beside its
// contact direction; the others are left out.
template <typename Include>
void CXXSphereElement::buildProbePatch(const CXXCircleNode& node, double delta, double radius,
                                       Include include, std::vector<CXXCircle>& circles,
                                       int circleMode) {
  theCentre = node.coord;
  theRadius = radius;
  theDelta = hullforge::usableDelta(delta);
  theDrawnCount = 0;
  CAtom* const atoms[3] = {node.getAtomI(), node.getAtomJ(), node.getAtomK()};
  // Only a probe position where three spheres meet has a patch.
  if (!atoms[0] || !atoms[1] || !atoms[2]) return;
  bool made[3];
  int groups = 0;
  for (int k = 0; k < 3; ++k) {
    made[k] = include(k, atoms[k]);
    groups += made[k] ? 1 : 0;
  }
  // The edges and facets of one sub-triangle point into the list while the next appends to it.
  if (circleMode == 0) circles.reserve(circles.size() + 6 * groups);

  CXXCoord u[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = CXXCoord(atoms[k]->x, atoms[k]->y, atoms[k]->z, 0.0) - theCentre;
    u[k].normalise();
  }
  auto unit = [](CXXCoord v) {
    v.normalise();
    return v;
  };
  CXXCoord const mIJ = unit(u[0] + u[1]), mJK = unit(u[1] + u[2]), mKI = unit(u[2] + u[0]);
  CXXCoord const g = unit(u[0] + u[1] + u[2]);
  // Each atom's quarter: from its contact direction to the two side midpoints next to it.
  CXXCoord const before[3] = {mIJ, mJK, mKI};
  CXXCoord const after[3] = {mKI, mIJ, mJK};
  // For atom 1 the pair is (g, u[1], mJK) and (g, mIJ, u[1]). The side from g to a midpoint is
  // shared with the next atom's triangle, so the pieces join without a gap.
  for (int k = 0; k < 3; ++k) {
    if (!made[k]) continue;
    addTriangularPatch(g, u[k], before[k], atoms[k], circles, circleMode);
    addTriangularPatch(g, after[k], u[k], atoms[k], circles, circleMode);
  }
}

// The first atom's part is built in either case, the other two only with allAtoms.
void CXXSphereElement::initWith(const CXXCircleNode& node, double delta, double radius,
                                bool allAtoms, std::vector<CXXCircle>& circles, int circleMode) {
  buildProbePatch(
      node, delta, radius, [allAtoms](int k, CAtom*) { return k == 0 || allAtoms; }, circles,
      circleMode);
}

// Builds only the parts whose atoms are in the selection, which may be none of them.
void CXXSphereElement::initWith(const CXXCircleNode& node, double delta, double radius,
                                int selHnd, std::vector<CXXCircle>& circles, int circleMode) {
  buildProbePatch(
      node, delta, radius, [selHnd](int, CAtom* atom) { return atom->isInSelection(selHnd); },
      circles, circleMode);
}
