#ifndef QEL_SURFACE_CXXNEWHOOD_H
#define QEL_SURFACE_CXXNEWHOOD_H

#include <map>
#include <vector>

#include "qel_export.h"
#include "surface/CXXCircle.h"
#include "surface/CXXCircleNode.h"
#include "surface/CXXCoord.h"
#include "surface/mmdb_names.h"

class CXXSphereElement;
class CXXSurface;

// One sphere of the analytic surface with the circles its neighbours cut into it: an atom
// inflated by the probe radius (an atom neighbourhood) or a probe sphere at a node where three
// inflated spheres meet (a probe-position neighbourhood). Circles are appended in the order
// neighbours are added and never removed; nodes made by findSegments point at them, so no
// circle may be added after it.
class QEL_EXPORT CXXNewHood {
 public:
  CXXNewHood();
  // Radius = atom radius + probe radius, centre the atom's (x, y, z, 0).
  CXXNewHood(CAtom* atom, double atomRadius, double probeRadius);
  CXXNewHood(const CXXCircleNode& node, double radius);
  ~CXXNewHood();

  // A probe-position neighbourhood around the node; the circles stay.
  void initWith(const CXXCircleNode& node, double radius);
  // Back to the empty state; the circles go.
  void init();

  const CXXCoord& getCentre() const { return theCentre; }
  double getRadius() const { return theRadius; }
  double getProbeRadius() const { return theProbeRadius; }
  CAtom* getAtomI() const { return theAtom; }
  const CXXCircleNode* getCircleNode() const { return theNode; }
  int nCircles() const { return static_cast<int>(theCircles.size()); }
  // Unchecked index.
  CXXCircle* getCircle(int i) { return &theCircles[i]; }
  const CXXCircle* getCircle(int i) const { return &theCircles[i]; }

  // The circle of a neighbour atom of the given (not inflated) radius. Returns 1 when one was
  // added, else 0.
  int addAtom(CAtom* atom, double radius);
  // The circle of the probe sphere at a node. Returns 1 when one was added, else 0.
  int addNodeAsAtom(const CXXCircleNode& node, int index);
  // Crossing nodes, eaten circles and each live circle's segments. Returns 0.
  int findSegments();
  // True when nothing of the sphere is exposed: it has circles and none of them has a segment,
  // or a neighbour buries it whole.
  static bool doesNotContainDrawable(const CXXNewHood& hood);

  // Appends this atom neighbourhood's patches to the target: the tori by circle and arc, the
  // contact patch trimmed from a copy of the unit sphere, then the re-entrant patches.
  void triangulateAsRegularHoodInto(CXXSurface* target, double delta,
                                    const CXXSphereElement* unitSphere) const;
  // The same with the contact patch built in `contact`, whose storage a caller working atom by
  // atom keeps from one atom to the next. It holds the template's vertices and facets, trimmed,
  // but none of its edges.
  void triangulateAsRegularHoodInto(CXXSurface* target, double delta,
                                    const CXXSphereElement* unitSphere,
                                    CXXSphereElement& contact) const;
  // Entries 0 .. n - 1: a probe-position neighbourhood around each node that starts an arc and
  // has a crossing circle, cut by the probe spheres of the others.
  void identifyNodeHoods(std::map<int, CXXNewHood>& hoods) const;
  // Atom I's share of each probe position's patch, trimmed by the overlapping probe spheres;
  // patches that one of them cut are rebuilt on the circles the first pass appended.
  void triangulateNodes(std::map<int, CXXNewHood>& hoods, double delta, double probeRadius,
                        CXXSurface* target) const;

 private:
  friend class CXXSurface;

  void eatAllCircles();
  // This neighbourhood made anew as the constructor from an atom makes it; its circles keep
  // their storage for the circles added next.
  void remakeFor(CAtom* atom, double atomRadius, double probeRadius);

  CAtom* theAtom;               // not owned
  const CXXCircleNode* theNode;  // not owned
  double theRadius;
  double theProbeRadius;
  CXXCoord theCentre;
  std::vector<CXXCircle> theCircles;
  // Set when a neighbour's sphere holds this whole sphere, or two circles' caps cover it.
  bool buried;
  // Circles of an earlier atom, kept for their storage.
  std::vector<CXXCircle> theSpareCircles;
};

#endif
