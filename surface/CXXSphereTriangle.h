#ifndef QEL_SURFACE_CXXSPHERETRIANGLE_H
#define QEL_SURFACE_CXXSPHERETRIANGLE_H

#include "qel_export.h"
#include "surface/CXXCoord.h"
#include "surface/mmdb_names.h"

class CXXSphereElement;

// A spherical triangle of an element's work list: three vertices and three edges (indices into
// the element), edge k running from vertex k to vertex (k + 1) mod 3.
class QEL_EXPORT CXXSphereTriangle {
 public:
  CXXSphereTriangle();
  CXXSphereTriangle(CXXSphereElement* element, const int* vertices, const int* edges,
                    double radius, const CXXCoord& centre);
  CXXSphereTriangle(CXXSphereElement* element, const int* vertices, const int* edges,
                    double radius, const CXXCoord& centre, CAtom* atom);

  int vertex(int i) const { return theVertices[i]; }
  int edge(int i) const { return theEdges[i]; }
  // Setters return 0.
  int setVertex(int i, int v);
  int setEdge(int i, int e);
  double radius() const { return theRadius; }
  const CXXCoord& centre() const { return theCentre; }
  CXXSphereElement* sphereElement() const { return theSphereElement; }
  CAtom* getAtom() const { return theAtom; }
  int setRadius(double radius);
  int setCentre(const CXXCoord& centre);
  int setSphereElement(CXXSphereElement* element);
  int setAtom(CAtom* atom);

  // Splits the longest edge (ties to the lowest slot) at its midpoint when it is longer than
  // delta: this triangle keeps the half at the edge's start, the other half is appended to the
  // element's work list. Must be the element's last triangle. Returns 1 when split, else 0.
  int bisect(double delta);

 private:
  int theVertices[3];
  int theEdges[3];
  double theRadius;
  CXXCoord theCentre;
  CXXSphereElement* theSphereElement;  // not owned
  CAtom* theAtom;                      // not owned
};

#endif
