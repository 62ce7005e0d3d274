/*
 * Stores a patch vertex as plain values: changing an angle does not move the coordinate, so
 * whoever sets theta or omega must also set the matching position.
 */
#include "surface/CXXTorusNode.h"

CXXTorusNode::CXXTorusNode() { init(); }

CXXTorusNode::CXXTorusNode(double theta_, double omega_) {
  init();
  theta = theta_;
  omega = omega_;
}

void CXXTorusNode::init() {
  atom = nullptr;
  theta = 0.0;
  omega = 0.0;
  coordinate = CXXCoord();
  theIndex = 0;
}

int CXXTorusNode::setTheta(double value) {
  theta = value;
  return 0;
}

int CXXTorusNode::setOmega(double value) {
  omega = value;
  return 0;
}

int CXXTorusNode::setCoord(const CXXCoord& value) {
  coordinate = value;
  return 0;
}

int CXXTorusNode::setAtom(CAtom* value) {
  atom = value;
  return 0;
}

int CXXTorusNode::setIndex(int value) {
  theIndex = value;
  return 0;
}
