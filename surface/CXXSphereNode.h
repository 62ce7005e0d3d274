#ifndef QEL_SURFACE_CXXSPHERENODE_H
#define QEL_SURFACE_CXXSPHERENODE_H

#include "qel_export.h"
#include "surface/CXXCoord.h"
#include "surface/mmdb_names.h"

class CXXCircle;

// One vertex of a triangulated sphere: its position, the circle whose cut made it (null for
// vertices of the subdivision), whether it is still drawn, and the atom it is attributed to.
class QEL_EXPORT CXXSphereNode {
 public:
  // At the origin, no intersector, drawn, no atom.
  CXXSphereNode();
  explicit CXXSphereNode(CXXCoord& position);
  explicit CXXSphereNode(const CXXCoord& position);
  ~CXXSphereNode();

  const CXXCoord& vertex() const { return theVertex; }
  // Returns 0.
  int setVertex(const CXXCoord& position);
  int doDraw() const { return theDrawFlag; }
  void setDoDraw(int flag) { theDrawFlag = flag; }
  const CXXCircle* getIntersector() const { return theIntersector; }
  void setIntersector(const CXXCircle* circle) { theIntersector = circle; }

 private:
  CXXCoord theVertex;
  const CXXCircle* theIntersector;  // not owned
  int theDrawFlag;

 public:
  // Read and set directly; null means the element's atom stands for it. Not owned.
  CAtom* theAtom;
};

#endif
