#ifndef QEL_SURFACE_CXXCIRCLENODE_H
#define QEL_SURFACE_CXXCIRCLENODE_H

#include "qel_export.h"
#include "surface/CXXCoord.h"
#include "surface/mmdb_names.h"

class CXXCircle;

// A point on an intersection circle: where another circle crosses it (a probe centre touching
// three atoms), a reference point of a circle without crossings, or a point other surface code
// places on the circle. Nodes order by angle alone. The members are read and set directly by
// the patch builders.
class QEL_EXPORT CXXCircleNode {
 public:
  // No circles, coordinate, unit radius and angle 0, tag -1, live.
  CXXCircleNode();
  // The unit radius is taken from the circle's centre and radius as they are now.
  CXXCircleNode(const CXXCircle* circle, const CXXCircle* otherCircle, const CXXCoord& coord,
                int tag);

  // The predicate by which sorting drops trimmed nodes.
  static bool shouldDelete(const CXXCircleNode& node) { return node.deleted == 1; }

  // Angle = the turn, anticlockwise about the circle's normal, that takes the unit radius onto
  // the reference: the clockwise angle from the reference to this node. Returns 0.
  int setReference(const CXXCoord& referenceUnitRadius);

  // Atom of the circle's neighbourhood (null without one), the circle's neighbour atom, and the
  // crossing circle's neighbour atom (null without a crossing circle).
  CAtom* getAtomI() const;
  CAtom* getAtomJ() const;
  CAtom* getAtomK() const;

  bool operator<(const CXXCircleNode& other) const { return angle < other.angle; }

  const CXXCircle* circle;       // the circle whose node list holds this node; not owned
  const CXXCircle* otherCircle;  // the circle crossing it here, or null; not owned
  CXXCoord coord;
  CXXCoord unitRadius;           // (coord - centre of circle) / radius of circle
  double angle;
  int tag;                       // 2 opens a segment, 1 closes one, -1 reference point
  int deleted;                   // 1 once trimmed away
};

#endif
