/*
 * Places a node on its circle, measures its angle there, and reaches the three atoms around it
 * through the two circles it points to.
 */
#include "surface/CXXCircleNode.h"

#include "surface/CXXCircle.h"
#include "surface/CXXNewHood.h"

CXXCircleNode::CXXCircleNode()
    : circle(nullptr), otherCircle(nullptr), angle(0.0), tag(-1), deleted(0) {}

CXXCircleNode::CXXCircleNode(const CXXCircle* circle_, const CXXCircle* otherCircle_,
                             const CXXCoord& coord_, int tag_)
    : circle(circle_), otherCircle(otherCircle_), coord(coord_), angle(0.0), tag(tag_),
      deleted(0) {
  // The circle's centre and radius must be computed before the node is built; changing them later
  // leaves unitRadius as it was.
  if (circle) unitRadius = (coord - circle->theCentreOfCircle) * (1.0 / circle->theRadiusOfCircle);
}

int CXXCircleNode::setReference(const CXXCoord& referenceUnitRadius) {
  angle = circle->getNormal().angleBetween(unitRadius, referenceUnitRadius);
  return 0;
}

CAtom* CXXCircleNode::getAtomI() const {
  return (circle && circle->getParent()) ? circle->getParent()->getAtomI() : nullptr;
}

CAtom* CXXCircleNode::getAtomJ() const { return circle ? circle->getAtomJ() : nullptr; }

CAtom* CXXCircleNode::getAtomK() const { return otherCircle ? otherCircle->getAtomJ() : nullptr; }
