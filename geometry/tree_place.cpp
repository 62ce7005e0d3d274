// Placement of the levels below the second in a restraint build: one parent's children at a
// time, an anchor child first (known torsion, angle to a placed neighbour, ring closure, torsion
// to an uncle, or anti), then its siblings around the parent, on the side a chiral centre asks.
#include <cmath>

#include "geometry/geomutil.h"
#include "geometry/tree.h"
#include "geometry/tree_restraints.h"

namespace qeltree {

namespace {

// The null test matters because a root's parent is null too and would otherwise match a missing
// parent.
bool IsChildOf(TreeVertex const* v, TreeVertex const* parent) {
  return v->parent == parent && parent != nullptr;
}

}  // namespace

void RestraintBuild::PlaceDeeperLevels() {
  const int maxDepth = tree.FindMaxDepth();
  // Shallow levels go first, because PlaceGroup builds on the coordinates of the parent,
  // grandparent and great-grandparent. One call handles all children of a parent, and the torsion
  // test is repeated per vertex so that those already filled in do not start another.
  for (int d = 3; d <= maxDepth; ++d) {
    for (TreeVertex* v : tree.vertices) {
      if (v->FindDepth() == d && TorsionUnset(v)) PlaceGroup(v->parent);
    }
  }
}

int RestraintBuild::ChiralSign(std::vector<int> const& chiral, int gp, int k, int j) {
  const int n1 = chiral[1], n2 = chiral[2], n3 = chiral[3];
  int s = 1;
  // The first test matches the grandparent, anchor and new atom to a cyclic order of the three
  // listed neighbours. The second covers a new atom that is not the remaining listed one. For
  // neighbours 1, 2, 3 and grandparent 1: anchor 2 with atom 3 gives -1, anchor 3 with atom 2
  // gives 1, and anchor 3 with atom 7 gives -1. An entry of -1 in chiral[4] then flips the result.
  if ((gp == n1 && k == n2 && j == n3) || (gp == n2 && k == n3 && j == n1) ||
      (gp == n3 && k == n1 && j == n2)) {
    s = -1;
  } else if ((gp == n1 && k == n3 && j != n2) || (gp == n2 && k == n1 && j != n3) ||
             (gp == n3 && k == n2 && j != n1)) {
    s = -1;
  }
  if (chiral[4] == -1) s = -s;
  return s;
}

bool RestraintBuild::PlaceByNeighbourAngle(TreeVertex* F, TreeVertex* P, TreeVertex* GP,
                                           TreeVertex* GGP) {
  for (size_t k = 0; k < angles.size(); ++k) {
    std::vector<int> const& a = angles[k];
    if (a[1] != P->id) continue;
    int x = -1;
    // The restraint may be written from either end; x is the atom across P from F.
    if (a[2] == F->id) {
      x = a[0];
    } else if (a[0] == F->id) {
      x = a[2];
    } else {
      continue;
    }
    TreeVertex* X = V(x);
    // The reference must have a position, with index 0 accepted without the test. The angle to P's
    // parent is excluded because F->angle already expresses it.
    if (!(IsPlaced(X) || x == 0) || IsChildOf(X, F) || X == P->parent) continue;
    if (x != 0 && GP->parent) {
      bool found = false;
      for (size_t m = 0; m < torsions.size() && !found; ++m) {
        if (torsionUsed[m] != 0) continue;
        std::vector<int> const& t = torsions[m];
        if ((t[0] == x && t[1] == P->id && t[2] == GP->id && t[3] == GGP->id) ||
            (t[0] == GGP->id && t[1] == GP->id && t[2] == P->id && t[3] == x)) {
          torsionUsed[m] = 1;
          found = true;
        }
      }
      // The angle alone is not enough here: a torsion fixing x about the P-GP bond must be present
      // and unused. Without one, the search ends and PlaceGroup turns to its other methods.
      if (!found) return false;
    }
    F->coord = GetCartFrom3Carts(P->coord, F->length, GP->coord, F->angle, X->coord,
                                 angleValues[k] / kDegrees, -1);
    F->torsion = DihedralAngle(F->coord, P->coord, GP->coord, GGP->coord);
    return true;
  }
  return false;
}

bool RestraintBuild::PlaceByRingClosure(TreeVertex* F, TreeVertex* P, TreeVertex* GP,
                                        TreeVertex* GGP) {
  for (size_t m = 0; m < torsions.size(); ++m) {
    if (torsionUsed[m] != 0) continue;
    std::vector<int> const& t = torsions[m];
    TreeVertex* t0 = V(t[0]);
    TreeVertex* t1 = V(t[1]);
    TreeVertex* t2 = V(t[2]);
    // The torsion must run from two placed atoms across the ring bond t1-t2 to F, where t2 is F's
    // own child and still unplaced. The ring can then be built backwards, t2 from t1 and F from
    // t2.
    if (t[3] != F->id || !IsPlaced(t0) || !IsPlaced(t1) || !IsChildOf(t2, F) || IsPlaced(t2) ||
        t1->children.empty() || !t1->parent) {
      continue;
    }
    const double phi = torsionValues[m] / kDegrees;
    TreeVertex* t1Parent = t1->parent;
    TreeVertex* t1First = t1->children[0];
    const double l12 = BondLength(t1->id, t2->id);
    const double lF = BondLength(F->id, t2->id);
    const double a1 = FindAngleOf(t2, t1, t1Parent);
    const double a2 = FindAngleOf(t2, t1, t1First);
    const double a3 = FindAngleOf(F, t2, t1);
    auto close = [&](int side) {
      t2->coord = GetCartFrom3Carts(t1->coord, l12, t1Parent->coord, a1, t1First->coord, a2, side);
      F->coord = GetCartFrom3Carts(t2->coord, lF, t1->coord, a3, t0->coord, phi, 0);
      torsionUsed[m] = 1;
      F->torsion = DihedralAngle(F->coord, P->coord, GP->coord, GGP->coord);
    };
    close(1);
    // F's torsion was just measured from its new position, so a regenerated position more than 0.1
    // away shows that F's length or angle to P does not fit. The ring atom is then placed on the
    // other side of t1.
    if (LineLength(tree.GetCartesian(F), F->coord) > 0.1) close(-1);

    // A child of the root has the root's first dummy point for its grandparent.
    const Cartesian t1Grandparent =
        t1Parent->parent ? t1Parent->parent->coord : t1Parent->dummyX1;
    // t2 is now a new neighbour of t1, so children of t1 whose angle to it is off by more than
    // 0.001 radians are moved. They keep their length and angle to t1's parent, and their torsion
    // is measured again to match.
    for (TreeVertex* c : t1->children) {
      const double wanted = FindAngleOf(t2, t1, c);
      if (std::fabs(Angle(t2->coord, t1->coord, c->coord) - wanted) <= 0.001) continue;
      c->coord = GetCartFrom3Carts(t1->coord, c->length, t1Parent->coord, c->angle, t2->coord,
                                   wanted, -1);
      c->torsion = DihedralAngle(c->coord, t1->coord, t1Parent->coord, t1Grandparent);
    }
    t2->torsion = DihedralAngle(t2->coord, F->coord, P->coord, GP->coord);
    return true;
  }
  return false;
}

bool RestraintBuild::PlaceByUncleTorsion(TreeVertex* F, TreeVertex* P, TreeVertex* GP,
                                         TreeVertex* GGP) {
  for (size_t m = 0; m < torsions.size(); ++m) {
    if (torsionUsed[m] != 0) continue;
    std::vector<int> const& t = torsions[m];
    // The torsion shares F's central bond but is measured from a sibling of P. F is placed from
    // that sibling, then its torsion is converted to the great-grandparent reference the tree
    // uses.
    if (t[1] != GP->id || t[2] != P->id || t[3] != F->id || !IsChildOf(V(t[0]), GP)) continue;
    F->coord = GetCartFrom3Carts(P->coord, F->length, GP->coord, F->angle, V(t[0])->coord,
                                 torsionValues[m] / kDegrees, 0);
    F->torsion = DihedralAngle(F->coord, P->coord, GP->coord, GGP->coord);
    return true;
  }
  return false;
}

void RestraintBuild::PlaceGroup(TreeVertex* P) {
  TreeVertex* GP = P->parent;
  TreeVertex* GGP = GP->parent;
  std::vector<TreeVertex*> const& c = P->children;
  const int n = static_cast<int>(c.size());

  int k = -1;
  // The first child with a known torsion becomes the anchor for its siblings; if there is none,
  // the first child is placed by the methods below.
  for (int i = 0; i < n && k < 0; ++i) {
    if (!TorsionUnset(c[i])) k = i;
  }
  if (k >= 0) {
    TreeVertex* K = c[k];
    K->coord = GetCartFrom3Carts(P->coord, K->length, GP->coord, K->angle, GGP->coord,
                                 K->torsion, 0);
    PlaceKnown();
  } else {
    k = 0;
    TreeVertex* F = c[0];
    if (!PlaceByNeighbourAngle(F, P, GP, GGP)) {
      bool placed = PlaceByRingClosure(F, P, GP, GGP);
      // The call stands before the || so that it also runs after a ring closure, and a matching
      // uncle torsion then replaces F's position. The earlier success is kept if it finds nothing.
      placed = PlaceByUncleTorsion(F, P, GP, GGP) || placed;
      if (!placed) {
        // With no restraint to go by, F is put anti to the great-grandparent, at 180 degrees.
        F->torsion = kPi;
        F->coord = GetCartFrom3Carts(P->coord, F->length, GP->coord, F->angle, GGP->coord, kPi, 0);
      }
    }
  }
  TreeVertex* K = c[k];

  // Two angles, to the reference R and to the grandparent, leave two mirror positions around P,
  // and side selects one of them.
  auto placeFrom = [&](TreeVertex* J, TreeVertex const* R, int side) {
    J->coord = GetCartFrom3Carts(P->coord, J->length, R->coord, FindAngleOf(J, P, R), GP->coord,
                                 FindAngleOf(J, P, GP), side);
  };
  auto torsionOf = [&](TreeVertex* J) {
    J->torsion = DihedralAngle(J->coord, P->coord, GP->coord, GGP->coord);
  };

  std::vector<int> const* chiral = nullptr;
  for (std::vector<int> const& entry : chirals) {
    if (entry[0] == P->id) {
      chiral = &entry;
      break;
    }
  }
  if (chiral) {
    for (int j = 0; j < n; ++j) {
      if (j == k) continue;
      TreeVertex* J = c[j];
      placeFrom(J, K, ChiralSign(*chiral, GP->id, K->id, J->id));
      torsionOf(J);
      PlaceKnown();
    }
  } else {
    // Each child is placed from the one before it, always on the same side, so they go round the
    // parent in list order. With anchor 1 of three children, child 2 is placed here from child 1.
    for (int j = k + 1; j < n; ++j) {
      placeFrom(c[j], c[j - 1], 1);
      torsionOf(c[j]);
    }
  }
  PlaceKnown();
  // Children listed before the anchor are placed from their successor with the side reversed,
  // working back from the anchor; with anchor 1, child 0 is placed from child 1.
  for (int j = k - 1; j >= 0; --j) {
    placeFrom(c[j], c[j + 1], -1);
    PlaceKnown();
    torsionOf(c[j]);
  }
  PlaceKnown();
}

}  // namespace qeltree
