#ifndef QEL_SURFACE_CXXCIRCLE_H
#define QEL_SURFACE_CXXCIRCLE_H

#include <vector>

#include "qel_export.h"
#include "surface/CXXCircleNode.h"
#include "surface/CXXCoord.h"
#include "surface/mmdb_names.h"

class CXXNewHood;

// The circle along which a neighbour's sphere (an inflated atom or a probe sphere) cuts the
// sphere of a neighbourhood, with the nodes where other circles cross it and the exposed arcs
// (segments, start node to stop node, clockwise about the normal) between them. Dot products
// are four-component, lengths three-dimensional. The part of the parent sphere in front of the
// circle (normal . (x - centre of circle) >= 0) lies inside the second sphere.
//
// Nodes point back at their circle, so copies and assignments re-point the copied nodes to the
// new circle; their crossing circles stay those of the source.
class QEL_EXPORT CXXCircle {
 public:
  // No parent, atom or node; zero coordinates and radii; no nodes; not eaten.
  CXXCircle();
  // The circle cut by an atom of radius r with the probe radius p: second sphere radius r + p.
  CXXCircle(CXXNewHood* parent, CAtom* atomJ, double radiusJ, double probeRadius);
  // The circle cut by the probe sphere at a node; both spheres have the parent's radius. The
  // index is not used.
  CXXCircle(CXXNewHood* parent, const CXXCircleNode& nodeJ, int index);
  CXXCircle(const CXXCircle& other);
  CXXCircle(CXXCircle&& other) noexcept;
  CXXCircle& operator=(const CXXCircle& other);
  CXXCircle& operator=(CXXCircle&& other) noexcept;

  // Normalises the normal and derives the circle's plane offset, radius and centre.
  void performPrecalculations();

  CAtom* getAtomJ() const { return atomJ; }
  const CXXCircleNode* getNodeJ() const { return nodeJ; }
  CXXNewHood* getParent() const { return parent; }
  // The parent's centre; the origin for a circle without parent.
  const CXXCoord& getCentreOfSphere() const;
  const CXXCoord& getCentreOfSecondSphere() const { return centreOfSecondSphere; }
  const CXXCoord& getNormal() const { return theNormal; }
  const CXXCoord& getCentreToCircle() const { return theCentreToCircle; }
  const CXXCoord& getReferenceUnitRadius() const { return referenceUnitRadius; }
  double getRadiusOfSphere() const { return radiusOfSphere; }
  double getRadiusOfSecondSphere() const { return radiusOfSecondSphere; }
  int getEaten() const { return eaten; }
  int getNNodes() const { return static_cast<int>(nodes.size()); }
  int countDrawnNodes() const;
  // Unchecked indices.
  const CXXCircleNode* getNode(int i) const { return &nodes[i]; }
  CXXCircleNode* getNode(int i) { return &nodes[i]; }
  int nSegments() const { return static_cast<int>(starts.size()); }
  int start(int i) const { return starts[i]; }
  int stop(int i) const { return stops[i]; }
  // The circle moved onto atom I's own sphere, where the probe touches it.
  double getRadiusOfVdWCircle() const;
  CXXCoord getCentreOfVdWCircle() const;

  // 0 when the circles cross, the points written to points[0] and points[1] (point 0 on the
  // side this normal x other normal points to); 1 when the other circle lies in front of this
  // one; 2 when this one lies in front of the other; 3 otherwise.
  int meetsCircle(const CXXCircle& other, std::vector<CXXCoord>& points) const;
  // A nonzero value also removes every node.
  void setEaten(int value);
  int addNode(const CXXCircleNode& node);
  void reserveNodes(int n) { nodes.reserve(n); }
  // Two reference nodes at one point, so that the whole circle is one segment.
  void setArbitraryReference();
  // Flags as deleted the nodes in front of another of the circles that cross this one.
  void trimOwnNodes();
  // Flags as deleted the crossing nodes in front of the circle; returns how many.
  int trimNodesBy(const CXXCircle& other);
  // Drops deleted nodes, takes the last start node as angle 0 and sorts by angle. Returns 1
  // when there were no nodes, else 0.
  int sortNodes();
  // Fills the segments from the sorted nodes. Returns 1 when eaten or without nodes, else 0.
  int newIdentifyArcs();

  // c strictly inside the shorter arc between a and b.
  bool smallabBracketsC(const CXXCircleNode& a, const CXXCircleNode& b,
                        const CXXCircleNode& c) const;
  // c strictly inside the arc running anticlockwise about the normal from a to b.
  bool abBracketsC(const CXXCircleNode& a, const CXXCircleNode& b, const CXXCircleNode& c) const;
  // The point of the circle nearest to where the line through a and b meets its plane.
  CXXCoord accPlaneIntersect(const CXXCoord& a, const CXXCoord& b) const;
  // Where the line through a and b meets the van der Waals circle's plane.
  CXXCoord vdwPlaneIntersect(const CXXCoord& a, const CXXCoord& b) const;
  bool vdwIsBehind(const CXXCoord& point) const;
  // 1 when one fixed point of the circle lies strictly inside the sphere, else 0.
  int isSomewhereInsideSphere(const CXXCoord& centre, double radius) const;
  // The van der Waals circle as twelve "add triangle" lines on standard output.
  void dumpVdw() const;

 private:
  friend class CXXNewHood;

  void adoptNodes();
  // meetsCircle's answer for circles that do not cross: 2, 1 or 3.
  int sidesOf(const CXXCircle& other) const;
  // This circle made anew as the constructor from an atom makes it, its lists keeping their
  // storage.
  void remake(CXXNewHood* parent, CAtom* atomJ, double radiusJ, double probeRadius);

  CAtom* atomJ;                // not owned
  const CXXCircleNode* nodeJ;  // not owned
  CXXNewHood* parent;          // not owned
  CXXCoord centreOfSecondSphere;

 public:
  // Set directly by builders of circles that no neighbour made.
  CXXCoord theNormal;

 private:
  double radiusOfSecondSphere;
  double radiusOfSphere;

 public:
  CXXCoord theCentreOfCircle;
  CXXCoord theCentreToCircle;

 private:
  CXXCoord referenceUnitRadius;

 public:
  double theRadiusOfCircle;

 private:
  std::vector<CXXCircleNode> nodes;
  std::vector<int> starts;
  std::vector<int> stops;
  int eaten;
};

#endif
