/*
 * Builds sphere vertices that start out drawn, with no cutting circle and no atom; moving one
 * later replaces its position alone and keeps those other settings.
 */
#include "surface/CXXSphereNode.h"

CXXSphereNode::CXXSphereNode() : theIntersector(nullptr), theDrawFlag(1), theAtom(nullptr) {}

CXXSphereNode::CXXSphereNode(CXXCoord& position)
    : theVertex(position), theIntersector(nullptr), theDrawFlag(1), theAtom(nullptr) {}

CXXSphereNode::CXXSphereNode(const CXXCoord& position)
    : theVertex(position), theIntersector(nullptr), theDrawFlag(1), theAtom(nullptr) {}

CXXSphereNode::~CXXSphereNode() = default;

int CXXSphereNode::setVertex(const CXXCoord& position) {
  theVertex = position;
  return 0;
}
