#ifndef QEL_SURFACE_CXXSPHEREELEMENT_H
#define QEL_SURFACE_CXXSPHEREELEMENT_H

#include <list>
#include <vector>

#include "qel_export.h"
#include "surface/CXXCircleNode.h"
#include "surface/CXXCoord.h"
#include "surface/CXXSphereNode.h"
#include "surface/CXXSphereTriangle.h"
#include "surface/CXXSphereTriangleEdge.h"
#include "surface/CXXTriangle.h"
#include "surface/mmdb_names.h"

class CXXCircle;
class CXXTorusElement;

// A planar facet of a triangulated sphere. Slot k of the edge circles is the circle the edge
// from vertex k to vertex (k + 1) mod 3 lies on, or null; the edge nodes mark where a flagged
// edge's ends lie on its circle.
class QEL_EXPORT CXXSphereFlatTriangle : public CXXTriangle {
 public:
  // Corners 0, index 0, no atom, drawn, no circles, default nodes.
  CXXSphereFlatTriangle();

  const CXXCircle* theEdgeCircles[3];  // not owned
  CXXCircleNode theEdgeNodes[3];
};

// A facet edge that lies on a circle: the facet's index and the edge's slot.
struct QEL_EXPORT TriangleEdgePair {
  int flatTriangleIndex;
  int edgeIndex;
};

// A sphere held as a triangulation: vertices, a work list of spherical triangles bisected until
// no edge subtends more than delta, and the planar facets that result. A whole sphere starts
// from the positive octant and its complement over the same three vertices. Triangles and edges
// point back at their element; copies re-point them. The circles that edges and facets point
// to are not owned and must stay where they are while the element refers to them.
class QEL_EXPORT CXXSphereElement {
 public:
  // No atom, centre at the origin, nothing built, radius and delta 0.
  CXXSphereElement();
  // A whole sphere, its facets' edge circles cleared: the template the surfaces copy per atom.
  CXXSphereElement(const CXXCoord& centre, double radius, double delta);
  // A whole sphere about the atom, of the van der Waals radius of its element.
  CXXSphereElement(CAtom* atom, double delta);
  // The copy's flagged-edge list starts empty.
  CXXSphereElement(const CXXSphereElement& other);
  CXXSphereElement& operator=(const CXXSphereElement& other);
  ~CXXSphereElement();

  // Rebuilds the whole sphere. The edge list keeps what it held. Returns 0.
  int calculate();
  // Turns the last triangle of the work list into a facet; the drawn count stays.
  void flattenLastTriangle();
  // Only zeroes the drawn count.
  void init();

  CAtom* getAtom() const { return theAtom; }
  int setAtom(const CAtom* atom);
  const CXXCoord& centre() const { return theCentre; }
  double radius() const { return theRadius; }
  double delta() const { return theDelta; }
  const std::vector<CXXSphereNode>& getVertices() const { return theVertices; }
  const std::vector<CXXSphereTriangle>& getTriangles() const { return theTriangles; }
  const std::vector<CXXSphereTriangleEdge>& getEdges() const { return theEdges; }
  const std::vector<CXXSphereFlatTriangle>& getFlatTriangles() const { return theFlatTriangles; }
  // Unchecked indices; references last until the vector they point into grows.
  const CXXSphereNode& vertex(int i) const { return theVertices[i]; }
  int nVertices() const { return static_cast<int>(theVertices.size()); }
  const CXXSphereTriangle& triangle(int i) const { return theTriangles[i]; }
  int nTriangles() const { return static_cast<int>(theTriangles.size()); }
  const CXXSphereTriangleEdge& edge(int i) const { return theEdges[i]; }
  int nEdges() const { return static_cast<int>(theEdges.size()); }
  const CXXSphereFlatTriangle& flatTriangle(int i) const { return theFlatTriangles[i]; }
  int nFlatTriangles() const { return static_cast<int>(theFlatTriangles.size()); }
  // Counted afresh from the draw flags.
  int countDrawnTriangles() const;
  // Hides facet i; the drawn count drops only when it was drawn.
  void hideFlatTriangle(int i);
  // Returns 0.
  int moveVertex(int i, const CXXCoord& position);
  // Each returns the new entry's index.
  int addVertex(const CXXSphereNode& vertex);
  int addTriangle(const CXXSphereTriangle& triangle);
  int addEdge(const CXXSphereTriangleEdge& edge);
  // Returns 0; the drawn count stays.
  int addFlatTriangle(const CXXSphereFlatTriangle& triangle);
  // Moves the vertices to the new radius along their lines from the centre; triangles and
  // edges keep theirs. Returns 0.
  int scaleBy(double factor);
  // Moves the centre, the vertices and every triangle and edge centre. Returns 0.
  int translateBy(const CXXCoord& offset);
  // Cuts the drawn facets that existed on entry back to the side of the circle's plane away
  // from its second sphere (strictly behind it); facets straddling the plane are replaced by
  // facets ending on new vertices on the circle, placed on the corner where an edge's own circle
  // crosses it. Returns 1 when a facet was hidden or replaced, else 0.
  int trimBy(const CXXCircle& circle);
  // Records, for every drawn facet with an edge on the circle, the lowest such edge, with nodes
  // at its two ends. Returns the number recorded.
  int flagCutTriangles(const CXXCircle& circle);
  // Splits the first recorded facet whose edge brackets the node, at the node. Returns 0 when it
  // was inserted, 1 when no recorded edge takes it.
  int addVertex(const CXXCircleNode& node);
  // Offers every probe position of the torus's theta I edge to addVertex, so that the contact
  // patch meets the torus vertex for vertex.
  void addTorusVertices(const CXXTorusElement& torus);
  // Offers points along the circle's segment, spaced by no more than half of delta.
  void addCircleVertices(const CXXCircle& circle, int segment, double delta);
  // Triangulates the spherical triangle between the directions A, B and C from the centre and
  // gives its three sides great circles: appended to the list in mode 0, else the last three
  // overwritten. The list must keep its circles in place while the element refers to them.
  // Returns 0.
  int addTriangularPatch(const CXXCoord& A, const CXXCoord& B, const CXXCoord& C, CAtom* atom,
                         std::vector<CXXCircle>& circles, int circleMode);
  // The re-entrant patch of a probe at the node: two sub-triangles per atom, atom I's alone
  // unless allAtoms, or those of the atoms in the selection.
  void initWith(const CXXCircleNode& node, double delta, double radius, bool allAtoms,
                std::vector<CXXCircle>& circles, int circleMode);
  void initWith(const CXXCircleNode& node, double delta, double radius, int selHnd,
                std::vector<CXXCircle>& circles, int circleMode);
  const std::list<TriangleEdgePair>& getFlaggedEdges() const { return theFlaggedEdges; }

  // The point of the three points' plane equally far from all three, when it lies inside the
  // triangle they span (judged by unnormalised dot products); else their centroid.
  CXXCoord voronoiPoint(const CXXCoord& p1, const CXXCoord& p2, const CXXCoord& p3) const;

 private:
  friend class CXXNewHood;

  // This element becomes the template scaled to the radius, moved by the offset and given the
  // atom, as a copy followed by scaleBy, translateBy and setAtom makes it, but holding only
  // what trimming, seams and upload read: the vertices and facets, no edges or work list. The
  // lists keep their storage, so an element reused atom after atom allocates nothing.
  void placeTemplate(const CXXSphereElement& unit, double factor, const CXXCoord& offset,
                     CAtom* atom);
  // Bisects or flattens the last triangle of the work list until the list is empty.
  void subdivide();
  void adoptParts();
  // What one trimBy has found of the circle's crossings with the circles facet edges lie on.
  struct CutCorners;
  // The vertex where the circle cuts the edge from a to b; on the corner with the edge's own
  // circle when the two meet.
  int addCutVertex(const CXXCircle& circle, int a, int b, const CXXCircle* edgeCircle,
                   CAtom* atom, CutCorners& corners);
  // initWith's patch; include says whether the sub-triangles of atom I, J or K are made.
  template <typename Include>
  void buildProbePatch(const CXXCircleNode& node, double delta, double radius, Include include,
                       std::vector<CXXCircle>& circles, int circleMode);

  CAtom* theAtom;  // not owned
  CXXCoord theCentre;
  std::vector<CXXSphereNode> theVertices;
  std::vector<CXXSphereTriangle> theTriangles;
  std::vector<CXXSphereTriangleEdge> theEdges;
  std::vector<CXXSphereFlatTriangle> theFlatTriangles;
  std::list<TriangleEdgePair> theFlaggedEdges;
  double theRadius;
  double theDelta;
  // trimBy's verdict per vertex, kept for its room only; copies start without it.
  std::vector<signed char> theExposure;
  // In increasing order, the facets below theLiveUpTo that may still be drawn, with their
  // corners: every drawn one and, unless theLiveExact, some hidden since. Facets are appended
  // and hidden but never shown again or changed, so trimming and flagging walk this list instead
  // of every facet ever made, and bring it up to date with the facets appended since; trimming
  // reads a facet itself only when it cuts it. Whatever replaces the facets empties it.
  struct LiveFacet {
    int facet;
    int corners[3];
  };
  std::vector<LiveFacet> theLive;
  int theLiveUpTo = 0;
  bool theLiveExact = true;
  void refreshLive();
  void forgetLive() {
    theLive.clear();
    theLiveUpTo = 0;
    theLiveExact = true;
  }
  // Entries taken out of the flagged-edge list, kept for the next ones put in.
  std::list<TriangleEdgePair> theSpareFlagged;
  void clearFlagged();
  void pushFlagged(const TriangleEdgePair& entry);
  // Back to what the default constructor makes, the lists keeping their storage.
  void reset();

 public:
  // Facets whose draw flag is set; read directly to stop trimming once nothing is drawn.
  int theDrawnCount;
};

#endif
