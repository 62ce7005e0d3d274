#ifndef QEL_SURFACE_CXXSPHERETRIANGLEEDGE_H
#define QEL_SURFACE_CXXSPHERETRIANGLEEDGE_H

#include "qel_export.h"
#include "surface/CXXCoord.h"

class CXXCircle;
class CXXSphereElement;

// A directed arc of a circle about its edge centre, from its first vertex to its second (indices
// into its element's vertices). Its length is the angle swept about the normal, in [0, 2 pi);
// the triangle the edge bounds lies on the side the normal points to.
class QEL_EXPORT CXXSphereTriangleEdge {
 public:
  CXXSphereTriangleEdge();
  // The element must already hold both vertices; the length is computed, the circle is null.
  CXXSphereTriangleEdge(const CXXCoord& normal, int first, int second, const CXXCoord& edgeCentre,
                        const CXXCoord& sphereCentre, double radius, CXXSphereElement* element);
  ~CXXSphereTriangleEdge();

  // Computes, stores and returns the length.
  double calculateLength();
  // The point half-way along the arc, at the edge's radius from its centre.
  CXXCoord midpoint() const;

  const CXXCoord& normal() const { return theNormal; }
  const CXXCoord& edgeCentre() const { return theEdgeCentre; }
  const CXXCoord& sphereCentre() const { return theSphereCentre; }
  int vertex(int i) const { return theVertices[i]; }
  double radius() const { return theRadius; }
  CXXSphereElement* sphereElement() const { return theSphereElement; }
  // Each returns 0.
  int setSphereElement(CXXSphereElement* element);
  int setSphereCentre(const CXXCoord& centre);
  int setEdgeCentre(const CXXCoord& centre);

  // Read and set directly by the element and by bisection.
  double theLength;

 private:
  friend class CXXSphereTriangle;

  CXXCoord theNormal;
  int theVertices[2];
  CXXCoord theEdgeCentre;
  CXXCoord theSphereCentre;
  double theRadius;
  CXXSphereElement* theSphereElement;  // not owned

 public:
  // The circle the arc lies on when it bounds a patch; null otherwise. Not owned.
  const CXXCircle* theCircle;
};

#endif
