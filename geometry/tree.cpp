/*
 * Navigates rooted trees of atoms, copies them, and turns their internal coordinates back into
 * Cartesian positions. Vertices refer to each other by plain pointers while the Tree owns them in
 * one list; copying and position output use ids as indices into that list, so id and position must
 * agree. Positions flow outwards from a root, whose coord and two dummy points form the first
 * reference frame. SetAngles goes the other way and measures internal coordinates from the stored
 * coord fields.
 */
#include "geometry/tree.h"

#include <algorithm>

#include "geometry/geomutil.h"

namespace {

// Takes its argument by value, so the vertex's own coord keeps its fourth value.
Cartesian AsPoint(Cartesian c) {
  c.a = 1.0;
  return c;
}

TreeVertex const* RootOf(TreeVertex const* v) {
  while (v->parent) v = v->parent;
  return v;
}

bool Contains(std::vector<TreeVertex*> const& list, TreeVertex const* v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

TreeVertex::TreeVertex()
    : id(-1),
      parentId(-1),
      length(0.0),
      angle(0.0),
      torsion(0.0),
      parent(nullptr),
      coord(0, 0, 0, 1),
      dummyX1(0, 0, 0, 1),
      dummyX2(0, 0, 0, 1) {}

int TreeVertex::FindDepth() const {
  int depth = 0;
  TreeVertex const* v = this;
  // Either a parentId of -1 or a null parent ends the climb, so a vertex counts as a root if one
  // of them says so.
  while (v->parentId != -1 && v->parent) {
    v = v->parent;
    ++depth;
  }
  return depth;
}

int TreeVertex::GetNumberOfDescendants() const {
  // Direct children are counted here and deeper ones by the recursion: two children, one with a
  // child of its own, give 2 + 1 + 0 = 3.
  int n = static_cast<int>(children.size());
  for (TreeVertex const* c : children) n += c->GetNumberOfDescendants();
  return n;
}

std::vector<TreeVertex*> TreeVertex::GetBranch() {
  std::vector<TreeVertex*> branch;
  for (TreeVertex* v = this; v; v = v->parent) branch.push_back(v);
  std::reverse(branch.begin(), branch.end());
  return branch;
}

void TreeVertex::SetAngles() {
  const int depth = FindDepth();
  if (depth == 0) return;
  TreeVertex const* p = parent;
  length = LineLength(coord, p->coord);
  // The depth tests guard the pointer chain: depth 2 ensures a grandparent, depth 3 a
  // great-grandparent.
  if (depth >= 2) angle = Angle(coord, p->coord, p->parent->coord);
  if (depth >= 3) {
    torsion = DihedralAngle(coord, p->coord, p->parent->coord, p->parent->parent->coord);
  }
  // At depths 1 and 2 there are too few ancestors for a dihedral, so the parent's first children
  // serve as reference points. Without enough children the torsion keeps its old value.
  if (depth == 1 && p->children.size() >= 3) {
    torsion = DihedralAngle(coord, p->coord, p->children[0]->coord, p->children[1]->coord);
  }
  if (depth == 2 && p->children.size() >= 2) {
    torsion = DihedralAngle(coord, p->coord, p->children[0]->coord, p->parent->coord);
  }
}

void TreeVertex::GetDescendants(std::vector<TreeVertex*>& out, const TreeVertex* excluded) const {
  if (this == excluded) return;
  for (TreeVertex* c : children) {
    // Skipping the child before it is stored drops its whole subtree. If root 0 has children 1 and
    // 2, and 1 has child 3, excluding 1 leaves only 2. A null pointer excludes nothing.
    if (c == excluded) continue;
    out.push_back(c);
    c->GetDescendants(out, excluded);
  }
}

void TreeVertex::GetDescendants(std::vector<TreeVertex*>& out,
                                std::vector<TreeVertex*> excluded) const {
  if (Contains(excluded, this)) return;
  for (TreeVertex* c : children) {
    if (Contains(excluded, c)) continue;
    out.push_back(c);
    c->GetDescendants(out, excluded);
  }
}

void TreeVertex::GetNonDescendants(std::vector<TreeVertex*>& out) const {
  TreeVertex const* root = RootOf(this);
  if (root == this) return;
  for (TreeVertex* c : root->children) {
    if (c == this) continue;
    out.push_back(c);
    // Passing this vertex as the exclusion cuts out its subtree wherever it hangs below the root's
    // children.
    c->GetDescendants(out, this);
  }
}

void TreeVertex::GetNonDescendants(std::vector<TreeVertex*>& out,
                                   std::vector<TreeVertex*> excluded) const {
  for (TreeVertex const* a = parent; a; a = a->parent) {
    for (TreeVertex const* e : excluded) {
      // Ancestors are matched by id, whereas the descent below compares pointers; null entries are
      // skipped. An excluded root is caught here too, being an ancestor of every other vertex in
      // its tree.
      if (e && e->id == a->id) return;
    }
  }
  TreeVertex const* root = RootOf(this);
  if (root == this) return;
  // The list is this call's own copy, so adding this vertex does not reach the caller.
  excluded.push_back(const_cast<TreeVertex*>(this));
  out.push_back(const_cast<TreeVertex*>(root));
  root->GetDescendants(out, excluded);
}

bool bond_pair_cmp::operator()(std::pair<int, int> const& p, std::pair<int, int> const& q) const {
  // Lexicographic order, as an ordered container needs: (1, 5) comes before (2, 3), which comes
  // before (2, 4).
  if (p.first != q.first) return p.first < q.first;
  return p.second < q.second;
}

Tree::Tree() : startAtom(0) {}

Tree::Tree(std::vector<Cartesian> const& coords, int start,
           std::vector<std::vector<int> > const& conn,
           std::vector<std::vector<Cartesian> > const& dummyPoints,
           std::vector<std::vector<int> > const& forced)
    : startAtom(0) {
  if (dummyPoints.empty()) {
    SetCoords(coords, start, conn, forced);
  } else {
    SetCoords(coords, start, conn, dummyPoints, forced);
  }
}

Tree::Tree(std::vector<Cartesian> const& coords, int start,
           std::vector<std::vector<int> > const& conn,
           std::vector<std::vector<Cartesian> > const& dummyPoints)
    : Tree(coords, start, conn, dummyPoints, std::vector<std::vector<int> >()) {}

// The vertex list is still empty here, so the assignment has nothing to delete.
Tree::Tree(Tree const& other) : startAtom(0) { *this = other; }

Tree& Tree::operator=(Tree const& other) {
  // Without this test ClearCoords would delete the very vertices about to be copied.
  if (this == &other) return *this;
  startAtom = other.startAtom;
  permutation = other.permutation;
  visited = other.visited;
  connectivity = other.connectivity;
  ClearCoords();
  for (TreeVertex const* s : other.vertices) {
    TreeVertex* v = new TreeVertex();
    v->id = s->id;
    v->parentId = s->parentId;
    v->length = s->length;
    v->angle = s->angle;
    v->torsion = s->torsion;
    v->coord = s->coord;
    v->dummyX1 = s->dummyX1;
    v->dummyX2 = s->dummyX2;
    vertices.push_back(v);
  }
  // Links need a second pass because a parent or child may stand later in the list than the vertex
  // naming it. Looking them up by id in the new list makes them point to this tree's vertices, not
  // to those of other.
  for (size_t i = 0; i < other.vertices.size(); ++i) {
    TreeVertex const* s = other.vertices[i];
    TreeVertex* v = vertices[i];
    v->parent = s->parentId >= 0 ? vertices[s->parentId] : nullptr;
    for (TreeVertex const* c : s->children) v->children.push_back(vertices[c->id]);
    v->dummyPoints = s->dummyPoints;
  }
  return *this;
}

Tree::~Tree() { ClearCoords(); }

void Tree::ClearCoords() {
  // Only the vertices go; startAtom, permutation and connectivity stay as they are.
  for (TreeVertex* v : vertices) delete v;
  vertices.clear();
}

int Tree::StoredIndex(int i, bool raw) const {
  // With atom 2 of four as the start, caller indices 0, 1, 2, 3 map to stored positions 1, 2, 0,
  // 3. A start atom of 0 needs no mapping.
  if (startAtom > 0 && !raw) return permutation[i];
  return i;
}

TreeVertex* Tree::GetCoord(int i, bool raw) const { return vertices[StoredIndex(i, raw)]; }

// The returned list is a copy, but its pointers still belong to the tree and must not be deleted.
std::vector<TreeVertex*> Tree::GetCoords(bool raw) const {
  if (startAtom > 0 && !raw) {
    std::vector<TreeVertex*> out;
    out.reserve(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) out.push_back(vertices[permutation[i]]);
    return out;
  }
  return vertices;
}

Cartesian Tree::GetCartesian(TreeVertex* v) const {
  std::vector<TreeVertex*> const branch = v->GetBranch();
  TreeVertex const* root = branch.front();
  if (branch.size() == 1) return AsPoint(root->coord);
  Cartesian A = root->dummyX2;
  Cartesian B = root->dummyX1;
  Cartesian C = root->coord;
  Cartesian P;
  for (size_t i = 1; i < branch.size(); ++i) {
    TreeVertex const* w = branch[i];
    P = GetCartFrom3Carts(C, w->length, B, w->angle, A, w->torsion, 0);
    // The frame slides one vertex along the branch. After the first step it holds dummyX1, the
    // root and the new point, which is what a grandchild of the root is measured against.
    A = B;
    B = C;
    C = P;
  }
  return P;
}

Cartesian Tree::GetCartesian(int i, bool raw) const { return GetCartesian(GetCoord(i, raw)); }

void Tree::ExtendBranchCartesians(Cartesian const& h, Cartesian const& g, Cartesian const& p,
                                  TreeVertex* v, std::vector<Cartesian>& out) const {
  const Cartesian P = GetCartFrom3Carts(p, v->length, g, v->angle, h, v->torsion, 0);
  // out must already have room for every id in the subtree. Handing the placed point down means
  // each vertex is computed once, rather than again for each descendant.
  out[v->id] = P;
  for (TreeVertex* c : v->children) ExtendBranchCartesians(g, p, P, c, out);
}

std::vector<Cartesian> Tree::GetAllCartesians(bool raw) const {
  std::vector<Cartesian> out(vertices.size(), Cartesian(0, 0, 0, 1));
  for (TreeVertex* r : vertices) {
    // Every vertex without a parent starts a tree of its own, so separate fragments are all
    // placed.
    if (r->parentId != -1) continue;
    out[r->id] = AsPoint(r->coord);
    for (TreeVertex* c : r->children) {
      ExtendBranchCartesians(r->dummyX2, r->dummyX1, r->coord, c, out);
    }
  }
  if (startAtom > 0 && !raw) {
    std::vector<Cartesian> callerOrder;
    callerOrder.reserve(out.size());
    // out is in stored order; reading it through the permutation puts the start atom back at its
    // caller index.
    for (size_t i = 0; i < out.size(); ++i) callerOrder.push_back(out[permutation[i]]);
    return callerOrder;
  }
  return out;
}

int Tree::FindMaxDepth() {
  int maxDepth = 0;
  for (TreeVertex const* v : vertices) maxDepth = std::max(maxDepth, v->FindDepth());
  return maxDepth;
}

void Tree::ChildReferences(TreeVertex const* v, Cartesian& g, Cartesian& h) const {
  if (!v->parent) {
    g = v->dummyX1;
    h = v->dummyX2;
    return;
  }
  g = v->parent->coord;
  // When v's parent is the root, v has no grandparent and the root's dummyX1 stands in. These are
  // stored coords, so torsion edits do not show here.
  h = v->parent->parent ? v->parent->parent->coord : v->parent->dummyX1;
}
