// Trees from Cartesian coordinates and a connectivity, and the dummy frame of each root.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "geometry/geomutil.h"
#include "geometry/tree.h"

namespace {

const double kHalfPi = 1.5707963267948966;
const double kPi = 3.141592653589793;

// Below this sine two directions from a centre count as one line: the angle or dihedral measured
// against such a reference point is undefined or too ill-conditioned to regenerate the input.
const double kCollinearSine = 1e-6;

// Sine of the angle between u and v; 0 when either is zero.
double SineBetween(Cartesian const& u, Cartesian const& v) {
  // The sine comes from |u x v| / (|u||v|), which stays accurate near 0 and 180 degrees, where the
  // cosine hardly changes. The zero-length test comes first to keep the division defined, so a
  // child sitting on its centre counts as collinear for the callers.
  const double lu = u.length();
  const double lv = v.length();
  if (lu == 0.0 || lv == 0.0) return 0.0;
  return Cartesian::CrossProduct(u, v).length() / (lu * lv);
}

// The parent's id is copied here, so it has to be assigned before the parent gains children.
// CalculateTree numbers the vertices first for that reason.
void Attach(TreeVertex* child, TreeVertex* parent) {
  child->parent = parent;
  child->parentId = parent->id;
  parent->children.push_back(child);
}

// Every occurrence goes, so a neighbour listed twice is left with no entry until the caller puts
// one back.
void RemoveValue(std::vector<int>& list, int value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// A unit vector perpendicular to u, turned by `turn` radians about u from a fixed start (u
// crossed with the coordinate axis least parallel to it).
Cartesian Perpendicular(Cartesian u, double turn) {
  // u is a copy, so normalizing it leaves the caller's vector alone. It must not be zero, or there
  // is no direction to be perpendicular to.
  u.normalize();
  Cartesian const axes[3] = {Cartesian(1, 0, 0, 1), Cartesian(0, 1, 0, 1), Cartesian(0, 0, 1, 1)};
  int best = 0;
  // The smallest absolute dot product of a unit vector with the three axes is at most 1/sqrt(3),
  // so the cross product with that axis cannot vanish. For u = (1,0,0) the products are 1, 0, 0;
  // the strict comparison keeps the first of the equal ones, y, and e0 lies along z.
  for (int k = 1; k < 3; ++k) {
    if (std::fabs(Cartesian::DotProduct(u, axes[k])) <
        std::fabs(Cartesian::DotProduct(u, axes[best]))) {
      best = k;
    }
  }
  Cartesian e0 = Cartesian::CrossProduct(u, axes[best]);
  e0.normalize();
  const Cartesian e1 = Cartesian::CrossProduct(u, e0);
  return std::cos(turn) * e0 + std::sin(turn) * e1;
}

}  // namespace

void Tree::SetCoords(std::vector<Cartesian> const& coords, int start,
                     std::vector<std::vector<int> > const& conn,
                     std::vector<std::vector<Cartesian> > const& dummyPoints,
                     std::vector<std::vector<int> > const& forced) {
  // Working copies, because a non-zero start reorders the atoms below and the caller's arrays must
  // keep their order.
  std::vector<Cartesian> positions = coords;
  std::vector<std::vector<Cartesian> > dummies = dummyPoints;
  connectivity = conn;
  const int n = static_cast<int>(positions.size());

  // Makes the bond list symmetric: a bond given from one end only is added at the other. With
  // lists {1} and {}, the second becomes {0}. Neighbour values index connectivity directly, so
  // they must lie within it.
  for (size_t i = 0; i < connectivity.size(); ++i) {
    for (size_t k = 0; k < connectivity[i].size(); ++k) {
      const int c = connectivity[i][k];
      if (c == static_cast<int>(i)) continue;
      std::vector<int>& back = connectivity[c];
      if (std::find(back.begin(), back.end(), static_cast<int>(i)) == back.end()) {
        back.push_back(static_cast<int>(i));
      }
    }
  }

  startAtom = start;
  if (start != 0) {
    permutation.assign(n, 0);
    // Maps an input index to its stored index: the start atom becomes 0, those before it move up
    // by one and those after it stay. With start 2 of four atoms, 0, 1, 2, 3 become 1, 2, 0, 3.
    for (int i = 0; i < n; ++i) permutation[i] = i == start ? 0 : (i < start ? i + 1 : i);
    std::vector<Cartesian> movedPositions(n);
    std::vector<std::vector<Cartesian> > movedDummies(n);
    std::vector<std::vector<int> > movedConnectivity(n);
    for (int i = 0; i < n; ++i) {
      const int s = permutation[i];
      movedPositions[s] = positions[i];
      movedDummies[s] = dummies[i];
      // Both the row and the values in it are renumbered. The order within a row is kept, as it
      // decides the shape of the tree.
      for (int c : connectivity[i]) movedConnectivity[s].push_back(permutation[c]);
    }
    positions.swap(movedPositions);
    dummies.swap(movedDummies);
    connectivity.swap(movedConnectivity);
  }

  ClearCoords();
  ringClosures.clear();
  if (n == 0) return;

  for (int i = 0; i < n; ++i) vertices.push_back(new TreeVertex());

  // Each list is a chain whose consecutive pairs are to become early bonds. One entry out of range
  // drops the whole list, and this test must precede the lookup in permutation. It has to be done
  // before CalculateTree, which reads the neighbour order.
  for (std::vector<int> const& list : forced) {
    if (list.size() < 2) continue;
    bool inRange = true;
    for (int entry : list) {
      std::cout << std::to_string(entry) << "\n";
      if (entry < 0 || entry >= n) inRange = false;
    }
    if (!inRange) continue;
    std::cout << "We have a possibly good forced conn\n";
    std::cout << "----" << std::to_string(list[0]) << "----\n";
    for (size_t k = 0; k + 1 < list.size(); ++k) {
      std::cout << std::to_string(list[k]) << " " << std::to_string(list[k + 1]) << "\n";
      // The entries use the input numbering, while connectivity has already been renumbered. Later
      // pairs end up ahead of earlier ones: for the chain a, b, c the list of b finishes with c
      // first and a second.
      ForceEarlyConnection(start != 0 ? permutation[list[k]] : list[k],
                           start != 0 ? permutation[list[k + 1]] : list[k + 1]);
    }
  }

  for (int i = 0; i < n; ++i) {
    vertices[i]->coord = positions[i];
    vertices[i]->dummyPoints.insert(vertices[i]->dummyPoints.end(), dummies[i].begin(),
                                    dummies[i].end());
  }

  CalculateTree();

  // Separate fragments give several roots, and each gets its own dummy frame. This waits for the
  // finished tree because SetDummy reads the children and grandchildren.
  for (TreeVertex* v : vertices) {
    if (v->parentId == -1) SetDummy(v);
  }
}

void Tree::SetCoords(std::vector<Cartesian> const& coords, int start,
                     std::vector<std::vector<int> > const& conn,
                     std::vector<std::vector<int> > const& forced) {
  // One empty dummy list per atom is passed, since the full overload indexes the dummy lists by
  // atom.
  SetCoords(coords, start, conn, std::vector<std::vector<Cartesian> >(coords.size()), forced);
}

void Tree::SetCoords(std::vector<Cartesian> const& coords, int start,
                     std::vector<std::vector<int> > const& conn) {
  SetCoords(coords, start, conn, std::vector<std::vector<int> >());
}

void Tree::CalculateTree() {
  const int n = static_cast<int>(vertices.size());
  // Only the presence of the variable counts, so setting it to 0 also selects this branch. It
  // attaches neighbours in index order, without descending, where the other branch goes depth
  // first.
  if (std::getenv("USE_OLD_TREE")) {
    for (int j = 0; j < n; ++j) {
      TreeVertex* v = vertices[j];
      v->id = j;
      for (int w : connectivity[j]) {
        TreeVertex* u = vertices[w];
        if (w == v->parentId || u->parent || u == v) continue;
        Attach(u, v);
        u->SetAngles();
      }
    }
  } else {
    // All ids are set before any growth, because Grow uses them to index visited and connectivity,
    // and Attach copies them into parentId.
    for (int j = 0; j < n; ++j) vertices[j]->id = j;
    visited.assign(n, 0);
    if (n > 0) RecurseCalculateTree(vertices[0]);
    // Atoms not reached from vertex 0 belong to other fragments; the first one met in each becomes
    // a further root.
    for (int j = 0; j < n; ++j) {
      if (visited[j] == 0) RecurseCalculateTree(vertices[j]);
    }
  }

  for (TreeVertex* v : vertices) {
    if (v->FindDepth() != 1) v->SetAngles();
  }

  CollectRingClosures();
}

void Tree::CollectRingClosures() {
  const int n = static_cast<int>(vertices.size());
  std::vector<std::pair<int, int> > closures;
  for (int j = 0; j < n; ++j) {
    vertices[j]->id = j;
    for (int w : connectivity[j]) {
      // A bond that is a parent link in either direction belongs to the tree; what remains closes
      // a ring. In a triangle grown as 0-1-2, only 0-2 is left.
      if (w == vertices[j]->parentId || vertices[w]->parentId == j) continue;
      closures.push_back(std::make_pair(std::min(j, w), std::max(j, w)));
    }
  }
  // Each closure is met from both of its ends, and the min/max order makes the two records equal.
  // Sorting brings them together, which std::unique needs, as it removes adjacent duplicates only.
  std::sort(closures.begin(), closures.end(), bond_pair_cmp());
  closures.erase(std::unique(closures.begin(), closures.end()), closures.end());
  ringClosures.insert(ringClosures.end(), closures.begin(), closures.end());
}

void Tree::Grow(TreeVertex* v, bool withAngles) {
  if (visited[v->id] == 1) return;
  // Marked before descending, so a ring cannot lead the walk back into this vertex.
  visited[v->id] = 1;
  std::vector<int> const& neighbours = connectivity[v->id];
  for (size_t k = 0; k < neighbours.size(); ++k) {
    const int w = neighbours[k];
    if (w == v->parentId) continue;
    TreeVertex* u = vertices[w];
    // Because each neighbour is followed to its end before the next is tried, list order decides
    // the tree. If 0 lists 1 and 2 and those two are bonded, 2 is attached under 1, and by the
    // time 0 reaches it, it is visited.
    if (u->parentId == -1 && visited[w] != 1) {
      Attach(u, v);
      if (withAngles) u->SetAngles();
      Grow(u, withAngles);
    } else if (v->parentId == -1 && visited[w] != 1) {
      Attach(v, u);
      if (withAngles) v->SetAngles();
    }
  }
}

void Tree::RecurseCalculateTree(TreeVertex* v) { Grow(v, true); }

// The same walk without the SetAngles calls, so values already held by the vertices are not
// recomputed. The ids and visited must be prepared beforehand, as in CalculateTree.
void Tree::RecurseCalculateTreeWithLengthsAndAngles(TreeVertex* v) { Grow(v, false); }

// Moves an existing bond to the front of both neighbour lists, so that Grow tries it first. It
// takes stored indices and never creates a bond: a pair listed at neither end is ignored.
void Tree::ForceEarlyConnection(int a, int b) {
  std::vector<int>& la = connectivity[a];
  std::vector<int>& lb = connectivity[b];
  const bool bonded = std::find(la.begin(), la.end(), b) != la.end() ||
                      std::find(lb.begin(), lb.end(), a) != lb.end();
  if (!bonded) return;
  RemoveValue(la, b);
  la.insert(la.begin(), b);
  RemoveValue(lb, a);
  lb.insert(lb.begin(), a);
}

void Tree::SetDummy(TreeVertex* root) {
  const Cartesian r = root->coord;
  std::vector<TreeVertex*> const& kids = root->children;
  // Counts all atoms below the root, so N of 1 means a lone pair of atoms, and a single child with
  // N above 1 must have children of its own.
  int N = static_cast<int>(kids.size());
  for (TreeVertex const* c : kids) N += c->GetNumberOfDescendants();

  // A candidate X1 is usable when no child of the root lies on the line through the root and
  // X1: the children's torsions and the grandchildren's are measured against that line.
  auto usable = [&](Cartesian const& x1) {
    const Cartesian dir = x1 - r;
    if (dir.length() == 0.0) return false;
    for (TreeVertex const* c : kids) {
      if (SineBetween(c->coord - r, dir) < kCollinearSine) return false;
    }
    return true;
  };
  // Otherwise X1 moves to the root plus a unit perpendicular to the first bond, turned about
  // that bond until no child lies on its line.
  auto perpendicular = [&]() {
    // The candidates are evenly spread over half a turn, since opposite directions share a line.
    // Two children give 0, 60 and 120 degrees. The first child is perpendicular to them all and
    // each other child can rule out at most one, so one more try than there are children is
    // enough.
    const int tries = static_cast<int>(kids.size()) + 1;
    Cartesian x1 = r + Perpendicular(kids[0]->coord - r, 0.0);
    for (int k = 1; k < tries && !usable(x1); ++k) {
      x1 = r + Perpendicular(kids[0]->coord - r, k * kPi / tries);
    }
    return x1;
  };

  Cartesian X1;
  Cartesian X2;
  if (N == 0) {
    X1 = r + Cartesian(1, 0, 0, 1);
    X2 = r + Cartesian(1, 1, 0, 1);
  } else {
    const Cartesian c0 = kids[0]->coord;
    double x2Torsion = kHalfPi;
    if (N == 1) {
      Cartesian d = r - c0;
      d.normalize(1.0);
      Cartesian const axes[3] = {Cartesian(1, 0, 0, 1), Cartesian(0, 1, 0, 1),
                                 Cartesian(0, 0, 1, 1)};
      double lengths[3];
      for (int k = 0; k < 3; ++k) lengths[k] = Cartesian::CrossProduct(d, axes[k]).length();
      // The axis most nearly parallel to the bond, unless it lies on the bond's line.
      int best = -1;
      // A smaller sine means closer to parallel. For a bond along (0.8, 0.6, 0) the sines are 0.6,
      // 0.8 and 1, so x is chosen; for a bond along x itself, x is skipped and y wins.
      for (int k = 0; k < 3; ++k) {
        if (lengths[k] < kCollinearSine) continue;
        if (best < 0 || lengths[k] < lengths[best]) best = k;
      }
      if (best < 0) best = 0;  // only when the two atoms coincide
      X1 = r + axes[best];
    } else if (!kids[0]->children.empty()) {
      const Cartesian g0 = kids[0]->children[0]->coord;
      // With the grandchild, child and root in one line, the torsion that would place X1 is
      // undefined. Otherwise X1 stands at a right angle to the first bond, and usable still has to
      // check the other children.
      if (SineBetween(g0 - c0, c0 - r) < kCollinearSine) {
        X1 = perpendicular();
      } else {
        X1 = GetCartFrom3Carts(r, 1.0, c0, kHalfPi, g0, -kHalfPi, 0);
        if (!usable(X1)) X1 = perpendicular();
      }
    } else if (kids.size() == 2) {
      const Cartesian c1 = kids[1]->coord;
      if (SineBetween(c1 - r, c0 - r) < kCollinearSine) {
        X1 = perpendicular();
      } else {
        // X1 goes in the plane of the two bonds, on the outer side and equally far from both. For
        // theta of 100 degrees it makes 130 with each, and the three angles add up to 360.
        const double theta = Angle(c1, r, c0);
        X1 = GetCartFrom3Carts(r, 1.0, c0, kPi - theta / 2.0, c1, kPi, 0);
        if (!usable(X1)) X1 = perpendicular();
      }
      x2Torsion = kPi;
    } else {
      // At least three children exist here, as smaller cases were taken above. X1 lies along the
      // normal of the plane through the first three; if they are in one line the product is zero
      // and usable rejects it. Its distance from the root is not fixed at 1, so the length is
      // measured below.
      const Cartesian c1 = kids[1]->coord;
      const Cartesian c2 = kids[2]->coord;
      X1 = r + Cartesian::CrossProduct(c1 - c0, c2 - c0);
      if (!usable(X1)) X1 = perpendicular();
      x2Torsion = 0.0;
    }
    X2 = GetCartFrom3Carts(X1, 1.0, r, kHalfPi, c0, x2Torsion, 0);
  }
  X1.a = 1.0;
  X2.a = 1.0;
  root->dummyX1 = X1;
  root->dummyX2 = X2;
  root->length = LineLength(X1, r);
  root->angle = Angle(X2, X1, r);

  // These are the only levels whose references reach the dummy atoms: a child uses X1 and X2, a
  // grandchild uses X1 for its torsion. They must be measured after both points are final.
  for (TreeVertex* c : kids) {
    c->angle = Angle(c->coord, r, X1);
    c->torsion = DihedralAngle(c->coord, r, X1, X2);
    for (TreeVertex* g : c->children) g->torsion = DihedralAngle(g->coord, c->coord, r, X1);
  }
}
