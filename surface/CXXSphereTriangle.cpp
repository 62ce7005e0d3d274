/*
 * Holds a spherical triangle as indices into its element's vertex and edge lists, and halves it on
 * demand. Edge k runs from vertex k to vertex (k + 1) mod 3, and bisect keeps that order in both
 * halves. Bisecting needs the element pointer set first: edge lengths are read from the element,
 * and the new vertex, edges and second half are appended to it.
 */
#include "surface/CXXSphereTriangle.h"

#include "surface/CXXSphereElement.h"

CXXSphereTriangle::CXXSphereTriangle()
    : theVertices{0, 0, 0}, theEdges{0, 0, 0}, theRadius(0.0), theSphereElement(nullptr),
      theAtom(nullptr) {}

CXXSphereTriangle::CXXSphereTriangle(CXXSphereElement* element, const int* vertices,
                                     const int* edges, double radius, const CXXCoord& centre)
    : CXXSphereTriangle(element, vertices, edges, radius, centre, nullptr) {}

CXXSphereTriangle::CXXSphereTriangle(CXXSphereElement* element, const int* vertices,
                                     const int* edges, double radius, const CXXCoord& centre,
                                     CAtom* atom)
    : theVertices{vertices[0], vertices[1], vertices[2]}, theEdges{edges[0], edges[1], edges[2]},
      theRadius(radius), theCentre(centre), theSphereElement(element), theAtom(atom) {}

int CXXSphereTriangle::setVertex(int i, int v) {
  theVertices[i] = v;
  return 0;
}

int CXXSphereTriangle::setEdge(int i, int e) {
  theEdges[i] = e;
  return 0;
}

int CXXSphereTriangle::setRadius(double radius) {
  theRadius = radius;
  return 0;
}

int CXXSphereTriangle::setCentre(const CXXCoord& centre) {
  theCentre = centre;
  return 0;
}

int CXXSphereTriangle::setSphereElement(CXXSphereElement* element) {
  theSphereElement = element;
  return 0;
}

int CXXSphereTriangle::setAtom(CAtom* atom) {
  theAtom = atom;
  return 0;
}

int CXXSphereTriangle::bisect(double delta) {
  CXXSphereElement* element = theSphereElement;
  double longest = -1e30;
  int index = 0;
  for (int k = 0; k < 3; ++k) {
    double const length = element->edge(theEdges[k]).theLength;
    // The strict comparison lets the first of equal edges win: lengths 0.5, 0.5 and 0.4 give index
    // 0.
    if (length > longest) {
      longest = length;
      index = k;
    }
  }
  if (!(longest > delta)) return 0;

  // Everything read before anything is appended: appending may move the element's vectors,
  // this triangle included.
  int const next = (index + 1) % 3;
  // With index 2, corners (a, b, c) are split on the edge from c to a: next is 0, prev is 1, and
  // the halves become (m, b, c) and (a, b, m).
  int const prev = (index + 2) % 3;
  CXXSphereTriangle second = *this;
  CXXSphereTriangleEdge const split = element->edge(theEdges[index]);
  int const s = theVertices[index];
  int const o = theVertices[prev];
  CXXSphereNode middle(split.midpoint());
  middle.theAtom = element->vertex(split.theVertices[0]).theAtom;
  int const m = element->addVertex(middle);

  CXXSphereTriangleEdge firstHalf = split;
  firstHalf.theVertices[1] = m;
  firstHalf.theLength = split.theLength * 0.5;
  int const f = element->addEdge(firstHalf);
  CXXSphereTriangleEdge secondHalf = split;
  secondHalf.theVertices[0] = m;
  secondHalf.theLength = split.theLength * 0.5;
  int const h = element->addEdge(secondHalf);

  CXXCoord const P = element->vertex(m).vertex() - theCentre;
  CXXCoord const O = element->vertex(o).vertex() - theCentre;
  CXXCoord inner = P ^ O;
  inner.normalise();
  // The cross product's sign depends on the corner order, so the normal is turned towards s, the
  // corner this half keeps. The second half lies across the cut and takes the opposite normal.
  if ((element->vertex(s).vertex() - theCentre) * inner < 0.0) inner = inner * -1.0;
  int const A = element->addEdge(
      CXXSphereTriangleEdge(inner, m, o, theCentre, theCentre, theRadius, element));
  inner = CXXCoord(-inner.x(), -inner.y(), -inner.z(), inner.r());
  int const C = element->addEdge(
      CXXSphereTriangleEdge(inner, o, m, theCentre, theCentre, theRadius, element));

  second.theVertices[index] = m;
  second.theEdges[index] = h;
  second.theEdges[prev] = C;

  // These writes must precede addTriangle, which may reallocate the list holding this triangle and
  // leave the this pointer dangling.
  theEdges[index] = f;
  theVertices[next] = m;
  theEdges[next] = A;

  element->addTriangle(second);
  return 1;
}
