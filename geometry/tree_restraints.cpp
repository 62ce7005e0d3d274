// Trees from bond, angle and torsion restraints: growth over the bonds, internal coordinates from
// the restraints, the start frame of the first two levels, and the checks of the result.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <string>

#include "geometry/geomutil.h"
#include "geometry/streamnum.h"
#include "geometry/tree.h"
#include "geometry/tree_restraints.h"

namespace qeltree {

// The origin doubles as the mark for "no position yet", because vertices are created at (0, 0, 0).
// The root of the first tree stays there in the start frame, so it never passes this test although
// its position is final.
bool IsPlaced(TreeVertex const* v) {
  return v->coord.length() > 1e-5;
}

bool TorsionUnset(TreeVertex const* v) { return std::fabs(v->torsion - kUnsetTorsion) <= 1e-5; }

double RestraintBuild::BondLength(int a, int b) const {
  double length = 0.0;
  for (size_t k = 0; k < bonds.size(); ++k) {
    if ((bonds[k][0] == a && bonds[k][1] == b) || (bonds[k][0] == b && bonds[k][1] == a)) {
      // The loop goes on after a match, so the last of several entries for one bond wins, just as
      // it does when the lengths are copied to the vertices.
      length = bondLengths[k];
    }
  }
  return length;
}

namespace {

// Message numbers in the stream's current format but always in the C form, whatever locale
// std::cout carries.
void Double(double v) { WriteDoubleC(std::cout, v); }

// "<what>(<atoms>): <restraint> <actual>" and a line end.
void ReportMiss(const char* what, std::initializer_list<int> atoms, double restraint,
                double actual) {
  std::cout << what << "(";
  const char* sep = "";
  for (int atom : atoms) {
    std::cout << sep << std::to_string(atom);
    sep = " ";
  }
  std::cout << "): ";
  Double(restraint);
  std::cout << " ";
  Double(actual);
  std::cout << "\n";
}

}  // namespace

// Reads the finished coordinates and prints what misses its tolerance: 0.01 for positions and bond
// lengths, 1 degree for bond angles. Nothing is corrected and no failure is returned to the
// caller. The indices need no test here, as KeepWellFormed has dropped entries that name atoms
// outside the tree.
void RestraintBuild::Check() const {
  std::vector<TreeVertex*> const& vs = tree.vertices;
  for (size_t i = 0; i < vs.size(); ++i) {
    const Cartesian regenerated = tree.GetCartesian(vs[i]);
    const double d = LineLength(regenerated, vs[i]->coord);
    if (d > 0.01) {
      std::cout << "Potential problem in Tree calculation[" << std::to_string(i)
                << "]: " << regenerated << ", " << vs[i]->coord << " (";
      Double(d);
      std::cout << ")\n";
    }
  }
  for (size_t k = 0; k < bonds.size(); ++k) {
    const int i = bonds[k][0];
    const int j = bonds[k][1];
    const double d = LineLength(vs[i]->coord, vs[j]->coord);
    if (std::fabs(bondLengths[k] - d) > 0.01) {
      ReportMiss("Bad bond length", {i, j}, bondLengths[k], d);
    }
  }
  for (size_t k = 0; k < angles.size(); ++k) {
    const int a = angles[k][0], b = angles[k][1], c = angles[k][2];
    const double actual = Angle(vs[a]->coord, vs[b]->coord, vs[c]->coord) * kDegrees;
    if (std::fabs(angleValues[k] - actual) > 1.0) {
      ReportMiss("Bad bond angle", {a, b, c}, angleValues[k], actual);
    }
  }
  for (size_t k = 0; k < torsions.size(); ++k) {
    const int a = torsions[k][0], b = torsions[k][1], c = torsions[k][2], d = torsions[k][3];
    const double actual =
        DihedralAngle(vs[a]->coord, vs[b]->coord, vs[c]->coord, vs[d]->coord) * kDegrees;
    const double v = torsionValues[k];
    if (std::fabs(v - actual) > 1e-5 && std::fabs(v - 180.0) > 1.0) {
      ReportMiss("Bad torsion angle", {a, b, c, d}, v, actual);
    }
  }
}

}  // namespace qeltree

using namespace qeltree;

namespace {

// Looks at the first `count` numbers and accepts longer entries. Chiral entries depend on this:
// four atoms are tested, and the fifth number is not held to the atom range.
bool InRange(std::vector<int> const& entry, size_t count, int nAtoms) {
  if (entry.size() < count) return false;
  for (size_t k = 0; k < count; ++k) {
    if (entry[k] < 0 || entry[k] >= nAtoms) return false;
  }
  return true;
}

// Keeps the entries that name `count` atoms below nAtoms and have a value.
void KeepWellFormed(std::vector<std::vector<int> > const& entries, std::vector<double> const& values,
                    size_t count, int nAtoms, std::vector<std::vector<int> >& keptEntries,
                    std::vector<double>& keptValues) {
  // Stopping at the shorter list drops entries without a value. Entry and value are pushed
  // together, so index k means the same restraint in both kept lists.
  for (size_t k = 0; k < entries.size() && k < values.size(); ++k) {
    if (!InRange(entries[k], count, nAtoms)) continue;
    keptEntries.push_back(entries[k]);
    keptValues.push_back(values[k]);
  }
}

// Whether v's parent, grandparent and great-grandparent are the three named vertices.
bool Descends(TreeVertex const* v, int parent, int grandparent, int greatGrandparent) {
  // Each link is tested because the chain may end early: a root has no parent, and vertices of the
  // first two levels below it have no great-grandparent.
  TreeVertex const* p = v->parent;
  if (!p || p->id != parent) return false;
  TreeVertex const* g = p->parent;
  if (!g || g->id != grandparent) return false;
  TreeVertex const* h = g->parent;
  return h && h->id == greatGrandparent;
}

}  // namespace

// Gives the restraint in radians, or 0 when no entry names the three atoms. The order of atoms in
// the entry does not matter, not even which one stands in the middle, and the first matching entry
// wins.
double FindAngle(const TreeVertex* a, const TreeVertex* b, const TreeVertex* c,
                 std::vector<std::vector<int> > const& angles,
                 std::vector<double> const& angleValues) {
  const int ids[3] = {a->id, b->id, c->id};
  for (size_t k = 0; k < angles.size() && k < angleValues.size(); ++k) {
    if (angles[k].size() < 3) continue;
    int entry[3] = {angles[k][0], angles[k][1], angles[k][2]};
    // next_permutation reaches all orders only from the ascending one. Entry (7, 2, 5) becomes (2,
    // 5, 7) and then runs through up to six orders until one equals the ids asked for.
    std::sort(entry, entry + 3);
    do {
      if (entry[0] == ids[0] && entry[1] == ids[1] && entry[2] == ids[2]) {
        return angleValues[k] / kDegrees;
      }
    } while (std::next_permutation(entry, entry + 3));
  }
  return 0.0;
}

// Makes one pass in list order. A torsion whose parent atom is placed later in the same pass is
// skipped and needs another call. The vertices must already hold their length, angle and torsion,
// as the position is worked out from those and not from the restraint lists.
void SetKnownTorsionPositions(std::vector<TreeVertex*>& vertices,
                              std::vector<std::vector<int> > const& torsions) {
  const int n = static_cast<int>(vertices.size());
  for (std::vector<int> const& t : torsions) {
    if (!InRange(t, 4, n)) continue;
    TreeVertex* x = nullptr;
    if (Descends(vertices[t[0]], t[1], t[2], t[3])) {
      x = vertices[t[0]];
    } else if (Descends(vertices[t[3]], t[2], t[1], t[0])) {
      x = vertices[t[3]];
    } else {
      continue;
    }
    TreeVertex const* p = x->parent;
    TreeVertex const* g = p->parent;
    // A placed vertex keeps its position, so repeated calls add atoms without moving earlier ones.
    // The great-grandparent is not tested, since it may be the root, which sits at the origin and
    // would count as unplaced.
    if (IsPlaced(x) || !IsPlaced(p) || !IsPlaced(g)) continue;
    x->coord = GetCartFrom3Carts(p->coord, x->length, g->coord, x->angle, g->parent->coord,
                                 x->torsion, 0);
  }
}

Tree::Tree(int const& nAtoms, std::vector<std::vector<int> > const& bonds,
           std::vector<double> const& bondLengths, std::vector<std::vector<int> > const& angles,
           std::vector<double> const& angleValues, std::vector<std::vector<int> > const& torsions,
           std::vector<double> const& torsionValues, std::vector<std::vector<int> > const& chirals)
    : startAtom(0) {
  try {
    SetBondsAnglesTorsions(nAtoms, bonds, bondLengths, angles, angleValues, torsions,
                           torsionValues, chirals);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the clean-up has to
    // be called here before the exception goes on.
    ClearCoords();
    throw;
  }
}

// The steps depend on each other: growth fixes who is whose parent, the restraints then fill in
// length, angle and torsion along those links, and the positions follow level by level from the
// root. The check comes after the last placement.
void Tree::SetBondsAnglesTorsions(int const& nAtoms, std::vector<std::vector<int> > const& bonds,
                                  std::vector<double> const& bondLengths,
                                  std::vector<std::vector<int> > const& angles,
                                  std::vector<double> const& angleValues,
                                  std::vector<std::vector<int> > const& torsions,
                                  std::vector<double> const& torsionValues,
                                  std::vector<std::vector<int> > const& chirals) {
  RestraintBuild b(*this);
  startAtom = 0;
  if (nAtoms < 1) return;
  const int n = nAtoms;
  KeepWellFormed(bonds, bondLengths, 2, n, b.bonds, b.bondLengths);
  KeepWellFormed(angles, angleValues, 3, n, b.angles, b.angleValues);
  KeepWellFormed(torsions, torsionValues, 4, n, b.torsions, b.torsionValues);
  for (std::vector<int> const& c : chirals) {
    if (c.size() >= 5 && InRange(c, 4, n)) b.chirals.push_back(c);
  }
  // One flag per kept torsion, so it is sized after the filtering. A flag becomes 1 when its
  // torsion has been given to a vertex.
  b.torsionUsed.assign(b.torsions.size(), 0);

  ClearCoords();
  ringClosures.clear();

  std::vector<std::vector<int> > neighbours(n);
  for (std::vector<int> const& bond : b.bonds) {
    neighbours[bond[0]].push_back(bond[1]);
    neighbours[bond[1]].push_back(bond[0]);
  }
  // The growth walks from c to d first when a torsion a-b-c-d is known.
  for (std::vector<int> const& t : b.torsions) {
    // Moves d to the front of c's neighbours and keeps the others in order. With neighbours {4, 7,
    // 9}, a torsion ending in 9 gives {9, 4, 7}, and a later one ending in 7 gives {7, 9, 4}, so
    // the last torsion has the first say.
    std::vector<int>& list = neighbours[t[2]];
    if (list.size() > 1) {
      std::stable_partition(list.begin(), list.end(), [&](int w) { return w == t[3]; });
    }
  }
  connectivity = neighbours;
  for (int i = 0; i < n; ++i) {
    for (size_t k = 0; k < connectivity[i].size(); ++k) {
      const int j = connectivity[i][k];
      std::vector<int>& back = connectivity[j];
      if (j != i && std::find(back.begin(), back.end(), i) == back.end()) back.push_back(i);
    }
  }

  for (int i = 0; i < n; ++i) {
    TreeVertex* v = new TreeVertex();
    // The id must equal the index, because the restraints name atoms by index and are compared
    // with ids and parent ids below.
    v->id = i;
    v->coord = Cartesian(0, 0, 0, 1);
    vertices.push_back(v);
  }
  visited.assign(n, 0);
  RecurseCalculateTree(vertices[0]);
  // Atoms that no chain of bonds links to atom 0 are still unvisited. The lowest such index starts
  // the next tree, and the flag is read afresh for each atom.
  for (int i = 0; i < n; ++i) {
    if (visited[i] == 0) RecurseCalculateTreeWithLengthsAndAngles(vertices[i]);
  }
  // The growth measured the first tree at the origin, where its angles are 0/0; an angle that
  // no restraint gives counts as 0, as FindAngle has it and the further trees keep it.
  for (TreeVertex* v : vertices) v->angle = 0.0;

  for (size_t k = 0; k < b.bonds.size(); ++k) {
    TreeVertex* vi = vertices[b.bonds[k][0]];
    TreeVertex* vj = vertices[b.bonds[k][1]];
    // The length belongs to the child end of the bond. A bond whose atoms are not parent and
    // child, such as one that closes a ring, sets no length here.
    if (vi->parentId == vj->id) {
      vi->length = b.bondLengths[k];
    } else if (vj->parentId == vi->id) {
      vj->length = b.bondLengths[k];
    }
  }

  for (size_t k = 0; k < b.angles.size(); ++k) {
    const int a = b.angles[k][0], m = b.angles[k][1], c = b.angles[k][2];
    // (vertex, parent, grandparent) in the order they are tried.
    const int orders[6][3] = {{c, m, a}, {a, m, c}, {m, a, c}, {c, a, m}, {a, c, m}, {m, c, a}};
    for (auto const& o : orders) {
      TreeVertex* x = vertices[o[0]];
      if (x->parent && x->parent->id == o[1] && x->parent->parent &&
          x->parent->parent->id == o[2]) {
        x->angle = b.angleValues[k] / kDegrees;
        break;
      }
    }
  }

  // Clears whatever the growth left, so that afterwards a vertex without a known torsion can be
  // told by TorsionUnset. This has to come before the torsion restraints are applied.
  for (TreeVertex* v : vertices) v->torsion = kUnsetTorsion;

  TreeVertex* r = vertices[0];
  std::vector<TreeVertex*> const& kids = r->children;
  if (!kids.empty()) {
    // Two dummy points stand in for the ancestors the root lacks. Seen from X1 at (0, -1, 0), the
    // root lies along (0, 1, 0) and X2 along (-1, -1, 0), which makes the root's length 1 and its
    // angle 135 degrees.
    r->dummyX1 = Cartesian(0, -1, 0, 1);
    r->dummyX2 = Cartesian(-1, -2, 0, 1);
    r->length = 1.0;
    r->angle = 135 / kDegrees;
    TreeVertex* c0 = kids[0];
    // The first child lies on the negative x axis, at a right angle to X1 and on the same side as
    // X2, hence angle 90 degrees and torsion 0.
    c0->coord = Cartesian(-c0->length, 0, 0, 1);
    c0->angle = kHalfPi;
    c0->torsion = 0.0;
    for (size_t k = 1; k < kids.size(); ++k) {
      TreeVertex* ck = kids[k];
      // The second child has one sibling to take an angle from, so its other angle is 90 degrees
      // to X1, which keeps it in the plane y = 0. Later children use the angles to the previous
      // and to the first sibling.
      if (k == 1) {
        ck->coord = GetCartFrom3Carts(r->coord, ck->length, c0->coord, b.FindAngleOf(ck, r, c0),
                                      r->dummyX1, kHalfPi, 1);
      } else {
        ck->coord = GetCartFrom3Carts(r->coord, ck->length, kids[k - 1]->coord,
                                      b.FindAngleOf(ck, r, kids[k - 1]), c0->coord,
                                      b.FindAngleOf(ck, r, c0), 1);
      }
      // These children were placed by two angles, so their angle and torsion against the dummy
      // points are measured back from the position.
      ck->angle = Angle(ck->coord, r->coord, Cartesian(0, -1, 0, 1));
      ck->torsion = DihedralAngle(ck->coord, r->coord, r->dummyX1, r->dummyX2);
    }
  }

  for (size_t k = 0; k < b.torsions.size(); ++k) {
    std::vector<int> const& t = b.torsions[k];
    TreeVertex* x = nullptr;
    // A torsion reads the same from either end, so the value is used unchanged whichever end is
    // the deeper atom.
    if (Descends(vertices[t[0]], t[1], t[2], t[3])) {
      x = vertices[t[0]];
    } else if (Descends(vertices[t[3]], t[2], t[1], t[0])) {
      x = vertices[t[3]];
    }
    if (!x) continue;
    x->torsion = b.torsionValues[k] / kDegrees;
    b.torsionUsed[k] = 1;
  }

  r->torsion = 0.0;
  for (TreeVertex* C : kids) {
    std::vector<TreeVertex*> const& g = C->children;
    if (g.empty()) continue;
    for (size_t k = 0; k < g.size(); ++k) {
      // A grandchild of the root has no great-grandparent, so no torsion restraint can reach it.
      // The first is set at 180 degrees from X1, and its siblings follow by their angles to the
      // previous one and to the root.
      if (k == 0) {
        g[0]->torsion = kPi;
        g[0]->coord =
            GetCartFrom3Carts(C->coord, g[0]->length, r->coord, g[0]->angle, r->dummyX1, kPi, 0);
      } else {
        g[k]->coord = GetCartFrom3Carts(C->coord, g[k]->length, g[k - 1]->coord,
                                        b.FindAngleOf(g[k], C, g[k - 1]), r->coord,
                                        b.FindAngleOf(g[k], C, r), 1);
        g[k]->torsion = DihedralAngle(g[k]->coord, C->coord, r->coord, r->dummyX1);
      }
    }
    // With this group placed, deeper atoms with known torsions may have both parent and
    // grandparent in position.
    b.PlaceKnown();
  }

  b.PlaceDeeperLevels();
  b.Check();

  for (int i = 0; i < n; ++i) vertices[i]->id = i;
  CollectRingClosures();
}
