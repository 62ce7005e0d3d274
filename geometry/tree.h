#ifndef QEL_GEOMETRY_TREE_H
#define QEL_GEOMETRY_TREE_H

// Internal-coordinate trees: a fragment's atoms as rooted spanning trees over its bonds, each
// vertex a z-matrix row (length, angle, torsion, in radians) relative to its ancestors.
//
// Convention: a vertex v with parent p, grandparent g and great-grandparent h sits at
// GetCartFrom3Carts(p, length, g, angle, h, torsion, 0). Where an ancestor is missing the root's
// dummy points stand in: for a child of root r, g = r.dummyX1 and h = r.dummyX2; for a
// grandchild, h = r.dummyX1. A root sits at its own coord.
//
// Two numberings: caller order (the order of the coordinates given to SetCoords) and stored order
// (the start atom first, the atoms before it shifted up by one). Accessors with a `raw` flag read
// indices and give lists in caller order when startAtom > 0 and raw is false, and in stored order
// otherwise. Every index held inside the tree is a stored index.

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "geometry/cartesian.h"
#include "qel_export.h"

class QEL_EXPORT TreeVertex {
 public:
  int id;  // position in the tree's vertex list; -1 until the vertex joins a tree
  int parentId;
  double length;
  double angle;
  double torsion;
  TreeVertex* parent;                 // not owned
  std::vector<TreeVertex*> children;  // not owned, in the order attached
  std::vector<Cartesian> dummyPoints;
  Cartesian coord;  // the input position; edits never change it
  Cartesian dummyX1;
  Cartesian dummyX2;

  TreeVertex();

  // Number of ancestors; 0 for a root.
  int FindDepth() const;
  int GetNumberOfDescendants() const;
  // Root first, this vertex last.
  std::vector<TreeVertex*> GetBranch();
  // Internal coordinates from the coord fields of the ancestors; the first levels get
  // provisional values that the dummy frame replaces.
  void SetAngles();
  // Descendants in pre-order, leaving out the subtree(s) of the excluded vertex or vertices.
  void GetDescendants(std::vector<TreeVertex*>& out, const TreeVertex* excluded) const;
  void GetDescendants(std::vector<TreeVertex*>& out, std::vector<TreeVertex*> excluded) const;
  // The vertices of the tree outside this subtree, without the root.
  void GetNonDescendants(std::vector<TreeVertex*>& out) const;
  // The root and the vertices outside this subtree and the excluded subtrees; nothing when an
  // ancestor of this vertex is excluded.
  void GetNonDescendants(std::vector<TreeVertex*>& out, std::vector<TreeVertex*> excluded) const;
};

// Orders ring-closure pairs by first and then second index.
struct QEL_EXPORT bond_pair_cmp {
  bool operator()(std::pair<int, int> const& p, std::pair<int, int> const& q) const;
};

class QEL_EXPORT Tree {
 public:
  std::vector<TreeVertex*> vertices;  // owned; vertex i has id i
  std::vector<int> visited;
  std::vector<std::vector<int> > connectivity;  // stored indices, symmetric
  int startAtom;
  std::vector<int> permutation;  // caller index -> stored position, when startAtom > 0
  std::vector<std::pair<int, int> > ringClosures;  // (smaller, larger) stored indices

  Tree();
  Tree(std::vector<Cartesian> const& coords, int start, std::vector<std::vector<int> > const& conn,
       std::vector<std::vector<Cartesian> > const& dummyPoints,
       std::vector<std::vector<int> > const& forced);
  Tree(std::vector<Cartesian> const& coords, int start, std::vector<std::vector<int> > const& conn,
       std::vector<std::vector<Cartesian> > const& dummyPoints);
  // A tree built from restraints (SetBondsAnglesTorsions); releases what it built if that throws.
  Tree(int const& nAtoms, std::vector<std::vector<int> > const& bonds,
       std::vector<double> const& bondLengths, std::vector<std::vector<int> > const& angles,
       std::vector<double> const& angleValues, std::vector<std::vector<int> > const& torsions,
       std::vector<double> const& torsionValues, std::vector<std::vector<int> > const& chirals);
  // Deep copies; ringClosures is not copied (a copy starts without, assignment keeps its own).
  Tree(Tree const& other);
  Tree& operator=(Tree const& other);
  ~Tree();

  void ClearCoords();

  TreeVertex* GetCoord(int i, bool raw) const;
  std::vector<TreeVertex*> GetCoords(bool raw) const;
  // Positions regenerated from the internal coordinates.
  Cartesian GetCartesian(TreeVertex* v) const;
  Cartesian GetCartesian(int i, bool raw) const;
  std::vector<Cartesian> GetAllCartesians(bool raw) const;
  // Places v (given its great-grandparent h, grandparent g and parent p) and its subtree into
  // out, indexed by id.
  void ExtendBranchCartesians(Cartesian const& h, Cartesian const& g, Cartesian const& p,
                              TreeVertex* v, std::vector<Cartesian>& out) const;
  int FindMaxDepth();

  // Building from coordinates. Each consecutive pair of a forced list names a bond that the
  // depth-first growth follows first.
  void SetCoords(std::vector<Cartesian> const& coords, int start,
                 std::vector<std::vector<int> > const& conn,
                 std::vector<std::vector<Cartesian> > const& dummyPoints,
                 std::vector<std::vector<int> > const& forced);
  void SetCoords(std::vector<Cartesian> const& coords, int start,
                 std::vector<std::vector<int> > const& conn,
                 std::vector<std::vector<int> > const& forced);
  void SetCoords(std::vector<Cartesian> const& coords, int start,
                 std::vector<std::vector<int> > const& conn);
  // Grows the spanning trees over the vertices present; the environment variable USE_OLD_TREE
  // selects the index-order scheme instead of the depth-first one.
  void CalculateTree();
  void RecurseCalculateTree(TreeVertex* v);
  // The same growth, keeping the internal coordinates the vertices already hold.
  void RecurseCalculateTreeWithLengthsAndAngles(TreeVertex* v);
  void ForceEarlyConnection(int a, int b);
  // The two dummy reference points of a root, and the internal coordinates that refer to them.
  void SetDummy(TreeVertex* root);

  // Building from restraints: atom i becomes vertex i, positions grow from a fixed start frame
  // (vertex 0 at the origin) outwards, and the restraints the result misses are reported on
  // standard output. Bonds name two atoms, angles three (the middle at the vertex), torsions
  // four; chiral entries are centre, three neighbours and the volume sign (-1 negative).
  // Angles and torsions in degrees. Entries naming atoms outside 0 to nAtoms - 1, entries too
  // short and entries without a value are left out. nAtoms < 1 leaves the tree as it is.
  void SetBondsAnglesTorsions(int const& nAtoms, std::vector<std::vector<int> > const& bonds,
                              std::vector<double> const& bondLengths,
                              std::vector<std::vector<int> > const& angles,
                              std::vector<double> const& angleValues,
                              std::vector<std::vector<int> > const& torsions,
                              std::vector<double> const& torsionValues,
                              std::vector<std::vector<int> > const& chirals);

  // Torsion edits: only torsion values change.
  void RotateAboutBond(int a, int b, double angle, bool raw);
  // Turns about the bond a-b until the dihedral c-(child end)-(parent end)-d, or without d the
  // torsion of c, equals target. c and d are -1 for none.
  void SetDihedralAngle(int a, int b, double target, bool raw, int c, int d);
  // The dihedral a-b-c-d about the bond b-c, caller indices.
  void SetDihedralAngle(int a, int b, int c, int d, double target);

  // z-matrix text; names are indexed by id.
  std::ostream& PrintZMatrix(std::ostream& out, std::vector<std::string> const& names,
                             std::string const& sep);
  std::ostream& PrintZMatrix(std::vector<std::string> const& names, std::string const& sep);
  std::ostream& RecurseZMatrix(std::ostream& out, const TreeVertex* v,
                               std::vector<std::string> const& names, std::string const& sep);

  // Appends a vertex as the last child of the vertex at parentIndex (stored order), placed by a
  // torsion (angleAtom -1) or by two angles at the parent (chirality +1 or -1). Degrees.
  void AddVertex(int parentIndex, double bondLength, int angleAtom, double angleDegrees,
                 int torsionAtom, double torsionDegrees, int chirality);
  // Root-to-leaf paths, as stored indices, of every leaf at depth minDepth or more.
  std::vector<std::vector<int> > FindLongBranches(int minDepth);

 private:
  int StoredIndex(int i, bool raw) const;
  // Refills ringClosures with the connectivity pairs that are no tree edges.
  void CollectRingClosures();
  void Grow(TreeVertex* v, bool withAngles);
  // The points that stand in for v's grandparent and great-grandparent when placing a child of
  // v: the real ancestors' coords, else the root's dummy points.
  void ChildReferences(TreeVertex const* v, Cartesian& g, Cartesian& h) const;
};

// The value, in radians, of the first angle restraint over the three vertices in any order; 0
// when none names them.
QEL_EXPORT double FindAngle(const TreeVertex* a, const TreeVertex* b, const TreeVertex* c,
                            std::vector<std::vector<int> > const& angles,
                            std::vector<double> const& angleValues);
// Places every unplaced vertex that a torsion restraint runs along its own ancestor chain to,
// once its parent and grandparent are placed, from its own internal coordinates. Placed means
// farther than 1e-5 from the origin; placed vertices never move.
QEL_EXPORT void SetKnownTorsionPositions(std::vector<TreeVertex*>& vertices,
                                         std::vector<std::vector<int> > const& torsions);

// Diagnostic dumps: the vertex and its subtree, the whole tree. Child addresses are printed.
QEL_EXPORT std::ostream& operator<<(std::ostream& os, TreeVertex v);
QEL_EXPORT std::ostream& operator<<(std::ostream& os, Tree t);

#endif
