#ifndef QEL_SURFACE_CXXTORUSELEMENT_H
#define QEL_SURFACE_CXXTORUSELEMENT_H

#include <list>
#include <vector>

#include "qel_export.h"
#include "surface/CXXCircle.h"
#include "surface/CXXCircleNode.h"
#include "surface/CXXCoord.h"
#include "surface/CXXTorusNode.h"
#include "surface/CXXTriangle.h"

class CXXSurface;

// The half of the saddle next to atom I that a probe sweeps rolling along one segment of an
// intersection circle, triangulated on a grid of omega (along the circle, from the segment's
// start node, clockwise about the circle's normal N) and theta (on the probe sphere, from N):
//   P(omega) = c + Rc (cos omega A + sin omega B), B = A x N, A the start node's unit radius;
//   X(theta, omega) = P + rp (cos theta N + sin theta u), u = (c - P) normalised.
// Rows run from theta I, where the probe touches atom I, towards theta J; the edge at theta I
// meets atom I's contact patch. The members are read directly by the sphere patches.
class QEL_EXPORT CXXTorusElement {
 public:
  // The circle of a default-made element.
  static const CXXCircle nullCircle;

  // No circle, nothing built, angles, counts and radii 0.
  CXXTorusElement();
  // The patch of segment s of the circle; delta is the largest angle of one interval.
  CXXTorusElement(const CXXCircle& circle, int segment, double delta, double probeRadius);
  ~CXXTorusElement();

  // Empties nodes and triangles, keeping room for 1000 of each.
  void init();

  CXXCoord probeAtOmega(double omega) const;
  CXXCoord normalToProbeAtTheta(CXXCoord& probe, double theta) const;
  CXXCoord coordFromThetaOmega(double theta, double omega) const;
  int numberOfTorusNodes() const { return static_cast<int>(theNodes.size()); }
  // Unchecked index.
  const CXXTorusNode& getNode(int i) const { return theNodes[i]; }
  // Splits the theta I edge at the point's omega, so that the contact patch's boundary points
  // become vertices here too. Points at or beyond the segment's end change nothing.
  void addEdgeVertex(CXXCircleNode& point);
  // Appends a copy of the node placed at its own angles; returns its index.
  int addNode(CXXTorusNode& node);
  // Appends the vertices ("vertices", "accessibles", "normals", "atom") and the visible
  // triangles to the surface. Returns 0.
  int upload(CXXSurface* surface);

  const CXXCircle* theCircle;  // not owned
  std::vector<CXXTorusNode> theNodes;
  std::vector<CXXTriangle> theTriangles;
  double startOmega;
  double stopOmega;
  int omegaSteps;
  double omegaStep;
  int thetaSteps;
  double thetaStep;
  double startAngle;
  double thetaJ;
  double thetaI;
  // Triangles with an edge on the theta I line, in the order made or split.
  std::list<int> edgeTriangles;
  CXXCoord omegaAxis;
  CXXCoord secondAxis;
  CXXCoord axis;
  CXXCoord centre;
  double probeRadius;
  double circleRadius;

 private:
  friend class CXXNewHood;

  // The patch of segment s of the circle, built into lists that keep their storage: an element
  // rebuilt arc after arc allocates nothing once its lists are large enough.
  void rebuild(const CXXCircle& circle, int segment, double delta, double probeRadius);
  void build(const CXXCircle& circle, int segment, double delta, double probeRadius);
  // Appends to the edge triangles, and takes an entry out of them, through a list of spare
  // entries rather than the heap.
  void pushEdgeTriangle(int triangle);
  // X(theta, omega) from theta's cosine and sine, with P(omega) and the probe's inward
  // direction u made once for all the thetas of one omega.
  CXXCoord fromProbe(const CXXCoord& probe, const CXXCoord& inward, double cosTheta,
                     double sinTheta, CXXCoord* normal) const;
  CAtom* atomI() const;

  std::list<int> spareEdgeTriangles;
  // The grid as built: its omegas by row, thetas by column with their cosines and sines, each
  // row's probe centre and each grid node's D(theta, P); upload takes them for the nodes whose
  // angles they still are.
  int gridColumns = 0;
  int gridNodes = 0;
  std::vector<double> gridOmegas, gridThetas, gridCos, gridSin;
  std::vector<CXXCoord> gridProbes, gridNormals;
  // The same for the nodes addEdgeVertex appends after the grid, by their place after it.
  std::vector<double> edgeOmegas;
  std::vector<CXXCoord> edgeProbes, edgeNormals;
};

#endif
