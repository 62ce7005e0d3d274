/*
 * Measures a directed arc between two vertices of a sphere element and finds its halfway point.
 * Both look the ends up by index in the element on each call, so it must be set and hold them. The
 * midpoint chooses its case from the stored length, which must therefore be current.
 */
#include "surface/CXXSphereTriangleEdge.h"

#include <cmath>

#include "surface/CXXSphereElement.h"

CXXSphereTriangleEdge::CXXSphereTriangleEdge()
    : theLength(0.0), theVertices{0, 0}, theRadius(0.0), theSphereElement(nullptr),
      theCircle(nullptr) {}

CXXSphereTriangleEdge::CXXSphereTriangleEdge(const CXXCoord& normal, int first, int second,
                                             const CXXCoord& edgeCentre,
                                             const CXXCoord& sphereCentre, double radius,
                                             CXXSphereElement* element)
    : theLength(0.0), theNormal(normal), theVertices{first, second}, theEdgeCentre(edgeCentre),
      theSphereCentre(sphereCentre), theRadius(radius), theSphereElement(element),
      theCircle(nullptr) {
  calculateLength();
}

CXXSphereTriangleEdge::~CXXSphereTriangleEdge() = default;

double CXXSphereTriangleEdge::calculateLength() {
  CXXCoord a = theSphereElement->vertex(theVertices[0]).vertex() - theEdgeCentre;
  CXXCoord b = theSphereElement->vertex(theVertices[1]).vertex() - theEdgeCentre;
  a.normalise();
  b.normalise();
  theLength = theNormal.angleBetween(a, b);
  return theLength;
}

CXXCoord CXXSphereTriangleEdge::midpoint() const {
  double const pi = 3.141592653589793;
  CXXCoord const& first = theSphereElement->vertex(theVertices[0]).vertex();
  CXXCoord const a = first - theEdgeCentre;
  CXXCoord const b = theSphereElement->vertex(theVertices[1]).vertex() - theEdgeCentre;
  // Near pi the two arms cancel, leaving their sum without a usable direction.
  if (std::fabs(theLength) > 1e-8 && std::fabs(theLength - pi) > 1e-8) {
    CXXCoord s = a + b;
    s.normalise();
    // The sum points into the shorter arc, so a sweep beyond pi takes the opposite point: ends at
    // 0 and 270 degrees sum towards 315, flipped to 135.
    double const f = (theLength > pi) ? -theRadius : theRadius;
    s.setX(s.x() * f);
    s.setY(s.y() * f);
    s.setZ(s.z() * f);
    return theEdgeCentre + s;
  }
  if (std::fabs(theLength) <= 1e-8) return first;
  // Opposite ends: a quarter turn about the normal, the way lengths are measured.
  return theEdgeCentre + (theNormal ^ a);
}

// The vertex indices stay and now refer to the new element's vertices.
int CXXSphereTriangleEdge::setSphereElement(CXXSphereElement* element) {
  theSphereElement = element;
  return 0;
}

int CXXSphereTriangleEdge::setSphereCentre(const CXXCoord& centre) {
  theSphereCentre = centre;
  return 0;
}

// The stored length is not recomputed; calculateLength does that.
int CXXSphereTriangleEdge::setEdgeCentre(const CXXCoord& centre) {
  theEdgeCentre = centre;
  return 0;
}
