#include "surface/CXXSphereElement.h"

#include <mmdb2/mmdb_atom.h>
#include <mmdb2/mmdb_tables.h>

#include "surface/surface_delta.h"

CXXSphereFlatTriangle::CXXSphereFlatTriangle() : theEdgeCircles{nullptr, nullptr, nullptr} {}

CXXSphereElement::CXXSphereElement()
    : theAtom(nullptr), theRadius(0.0), theDelta(0.0), theDrawnCount(0) {}

CXXSphereElement::CXXSphereElement(const CXXCoord& centre, double radius, double delta)
    : theAtom(nullptr), theCentre(centre), theRadius(radius),
      theDelta(hullforge::usableDelta(delta)), theDrawnCount(0) {
  calculate();
  for (CXXSphereFlatTriangle& t : theFlatTriangles) {
    for (const CXXCircle*& c : t.theEdgeCircles) c = nullptr;
  }
}

CXXSphereElement::CXXSphereElement(CAtom* atom, double delta)
    : theAtom(atom), theCentre(atom->x, atom->y, atom->z, 0.0),
      theRadius(mmdb::getVdWaalsRadius(atom->element)), theDelta(hullforge::usableDelta(delta)),
      theDrawnCount(0) {
  calculate();
}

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
  theFlaggedEdges.clear();
  theRadius = other.theRadius;
  theDelta = other.theDelta;
  theDrawnCount = other.theDrawnCount;
  adoptParts();
  return *this;
}

CXXSphereElement::~CXXSphereElement() = default;

void CXXSphereElement::adoptParts() {
  for (CXXSphereTriangle& t : theTriangles) t.setSphereElement(this);
  for (CXXSphereTriangleEdge& e : theEdges) e.setSphereElement(this);
}

void CXXSphereElement::subdivide() {
  while (!theTriangles.empty()) {
    if (theTriangles.back().bisect(theDelta) == 0) flattenLastTriangle();
  }
}

int CXXSphereElement::calculate() {
  theDelta = hullforge::usableDelta(theDelta);
  theVertices.clear();
  theTriangles.clear();
  theFlatTriangles.clear();
  double const R = theRadius;
  const CXXCoord& c = theCentre;
  int const v[3] = {addVertex(CXXSphereNode(c + CXXCoord(R, 0, 0, 0))),
                    addVertex(CXXSphereNode(c + CXXCoord(0, R, 0, 0))),
                    addVertex(CXXSphereNode(c + CXXCoord(0, 0, R, 0)))};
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
  for (int k = 0; k < 3; ++k) flat.theEdgeCircles[k] = theEdges[t.edge(2 - k)].theCircle;
  theFlatTriangles.push_back(flat);
  theTriangles.pop_back();
}

void CXXSphereElement::init() { theDrawnCount = 0; }

int CXXSphereElement::setAtom(const CAtom* atom) {
  theAtom = const_cast<CAtom*>(atom);
  return 0;
}

int CXXSphereElement::countDrawnTriangles() const {
  int n = 0;
  for (const CXXSphereFlatTriangle& t : theFlatTriangles) {
    if (t.getDoDraw() != 0) ++n;
  }
  return n;
}

void CXXSphereElement::hideFlatTriangle(int i) {
  CXXSphereFlatTriangle& t = theFlatTriangles[i];
  if (t.getDoDraw() != 0) --theDrawnCount;
  t.setDoDraw(0);
}

int CXXSphereElement::moveVertex(int i, const CXXCoord& position) {
  return theVertices[i].setVertex(position);
}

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

int CXXSphereElement::addFlatTriangle(const CXXSphereFlatTriangle& triangle) {
  theFlatTriangles.push_back(triangle);
  return 0;
}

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
  if (den == 0.0) return centroid;
  double const t = ((m2.x() - m1.x()) * u.y() - (m2.y() - m1.y()) * u.x()) / den;
  CXXCoord const q = m2 + w * t;
  CXXCoord const v = q - p1;
  double const s1 = v * a;
  double const s2 = v * b;
  if (s1 <= 0.0 || s1 >= 1.0 || s2 <= 0.0 || s2 >= 1.0 || s1 + s2 >= 1.0) return centroid;
  return q;
}
