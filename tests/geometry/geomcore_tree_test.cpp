// Internal-coordinate trees: vertices, the two numberings, copies, structure queries and the
// regeneration of positions.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/geomutil.h"
#include "geometry/tree.h"
#include "tests/geometry/geomcore_tree_fixture.h"
#include "tests/harness/capture.h"

namespace {

using namespace treetest;

// Builds internal-coordinate trees from small fragments and checks that lengths, angles and
// torsions lead back to the input positions. A tree stores its vertices with the start atom first,
// while callers keep their own order; the permutation links the two, and a raw flag on the
// accessors chooses between them. Copies and subtree walks are then tested on such trees. Walk
// results are pointers, turned into ids here so that a comparison covers both membership and
// order. The shared fixture unsets USE_OLD_TREE and restores the format of standard output around
// each test.
std::vector<int> Ids(std::vector<TreeVertex*> const& list) {
  std::vector<int> ids;
  for (TreeVertex const* v : list) ids.push_back(v->id);
  return ids;
}

// 0 -> {1, 6}, 1 -> {2, 4}, 2 -> {3}, 4 -> {5}.
Fragment Branched() {
  // Each bond appears in the lists of both its atoms. The order within a list matters: built from
  // atom 0, the children of a vertex follow it, and the walks tested below visit them in that
  // order.
  return {{P(0, 0, 0), P(1.5, 0, 0), P(2.1, 1.4, 0), P(3.5, 1.5, 0.6), P(2.0, -0.8, 1.2),
           P(3.3, -1.2, 1.7), P(-0.5, 1.2, 0.7)},
          {{1, 6}, {0, 2, 4}, {1, 3}, {2}, {1, 5}, {4}, {0}}};
}

using TreeVertexTest = TreeTest;

TEST_F(TreeVertexTest, NewVertexDefaults) {
  TreeVertex v;
  EXPECT_EQ(v.parentId, -1);
  EXPECT_EQ(v.length, 0.0);
  EXPECT_EQ(v.angle, 0.0);
  EXPECT_EQ(v.torsion, 0.0);
  EXPECT_EQ(v.parent, nullptr);
  EXPECT_TRUE(v.children.empty());
  EXPECT_TRUE(v.dummyPoints.empty());
  for (Cartesian const& c : {v.coord, v.dummyX1, v.dummyX2}) {
    EXPECT_EQ(c.x, 0.0);
    EXPECT_EQ(c.y, 0.0);
    EXPECT_EQ(c.z, 0.0);
    EXPECT_EQ(c.a, 1.0);
  }
  // Depth counts the links up to the root and descendants exclude the vertex itself, so an
  // unlinked vertex gives 0 for both.
  EXPECT_EQ(v.FindDepth(), 0);
  EXPECT_EQ(v.GetNumberOfDescendants(), 0);
}

// Hand-linked vertices: each depth sets its own fields, the first levels provisionally.
TEST_F(TreeVertexTest, SetAnglesByDepth) {
  TreeVertex root, c0, c1, c2, g, gg, ggg;
  Cartesian const pos[] = {P(0, 0, 0),     P(1.5, 0, 0),  P(-0.5, 1.4, 0),
                           P(-0.4, -0.7, 1.2), P(2.0, 1.4, 0), P(3.4, 1.5, 0.5),
                           P(4.0, 2.8, 0.2)};
  // The position in this array serves as the id and as the index into pos, so pos[4] below belongs
  // to g and pos[1] to c0.
  TreeVertex* all[] = {&root, &c0, &c1, &c2, &g, &gg, &ggg};
  for (int i = 0; i < 7; ++i) {
    all[i]->id = i;
    all[i]->coord = pos[i];
    // A marker value: a torsion that still reads 9.0 after SetAngles was not written.
    all[i]->torsion = 9.0;
  }
  // Sets the link in both directions. It copies the parent's id, so the ids must be assigned
  // before the first call.
  auto link = [](TreeVertex& child, TreeVertex& parent) {
    child.parent = &parent;
    child.parentId = parent.id;
    parent.children.push_back(&child);
  };
  link(c0, root);
  link(c1, root);
  link(c2, root);
  link(g, c0);
  link(gg, g);
  link(ggg, gg);

  // The root has no parent to measure against, so its length stays 0 and its torsion keeps the
  // marker.
  root.SetAngles();
  EXPECT_EQ(root.length, 0.0);
  EXPECT_EQ(root.torsion, 9.0);

  c2.SetAngles();  // depth 1, root with three children: against the first two children
  EXPECT_DOUBLE_EQ(c2.length, LineLength(pos[3], pos[0]));
  EXPECT_EQ(c2.angle, 0.0);
  EXPECT_DOUBLE_EQ(c2.torsion, DihedralAngle(pos[3], pos[0], pos[1], pos[2]));

  g.SetAngles();  // depth 2, parent with one child: no torsion yet
  EXPECT_DOUBLE_EQ(g.angle, Angle(pos[4], pos[1], pos[0]));
  EXPECT_EQ(g.torsion, 9.0);

  // At depth 4 there are three ancestors to measure against, so the torsion runs through gg, g and
  // c0, which are positions 5, 4 and 1.
  ggg.SetAngles();
  EXPECT_DOUBLE_EQ(ggg.length, LineLength(pos[6], pos[5]));
  EXPECT_DOUBLE_EQ(ggg.angle, Angle(pos[6], pos[5], pos[4]));
  EXPECT_DOUBLE_EQ(ggg.torsion, DihedralAngle(pos[6], pos[5], pos[4], pos[1]));

  // Depth 2 under a parent with two children: against the parent's first child.
  TreeVertex g2;
  g2.coord = P(1.9, -1.0, 0.8);
  // Linked only now, because the check of g above needs c0 to have a single child. From here on g
  // is the first child of c0 and serves as the reference for g2.
  link(g2, c0);
  g2.SetAngles();
  EXPECT_DOUBLE_EQ(g2.torsion, DihedralAngle(g2.coord, pos[1], pos[4], pos[0]));
}

using TreeNumberingTest = TreeTest;

TEST_F(TreeNumberingTest, EmptyAndOneAtomTrees) {
  Tree empty;
  EXPECT_EQ(empty.startAtom, 0);
  EXPECT_TRUE(empty.GetAllCartesians(false).empty());
  EXPECT_TRUE(empty.GetCoords(false).empty());
  EXPECT_EQ(empty.FindMaxDepth(), 0);

  // Setting an empty fragment must print nothing and leave the tree without vertices.
  std::string out = qeltest::Capture([&] {
    empty.SetCoords(Coords(), 0, Bonds());
  }).out;
  EXPECT_EQ(out, "");
  EXPECT_TRUE(empty.vertices.empty());

  Tree one;
  one.SetCoords({Cartesian(2, 3, 4, 5)}, 0, {{}});
  EXPECT_EQ(one.vertices[0]->coord.a, 5.0);  // stored whole
  // Three ways to the same position: the whole list, a lookup by number and a lookup by vertex.
  for (Cartesian const& c : {one.GetAllCartesians(false)[0], one.GetCartesian(0, false),
                             one.GetCartesian(one.vertices[0])}) {
    EXPECT_EQ(c.x, 2.0);
    EXPECT_EQ(c.y, 3.0);
    EXPECT_EQ(c.z, 4.0);
    // The stored vertex keeps 5 in this field, but a regenerated position carries 1.
    EXPECT_EQ(c.a, 1.0);
  }
}

TEST_F(TreeNumberingTest, StartAtomTwoOfFive) {
  Fragment const f = Chain5();
  Tree t;
  Build(t, f, 2);
  EXPECT_EQ(t.startAtom, 2);
  // Indexed by caller number, giving the stored number. The start atom 2 moves to 0, the atoms
  // before it shift up by one (0 to 1, 1 to 2), and those after it keep their numbers.
  EXPECT_EQ(t.permutation, (std::vector<int>{1, 2, 0, 3, 4}));
  // Stored order is caller atoms 2, 0, 1, 3, 4.
  int const callerAt[] = {2, 0, 1, 3, 4};
  // callerAt is the inverse of the permutation: caller atom 0 is stored at 1, and callerAt[1] is
  // 0.
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(t.vertices[s]->id, s);
    EXPECT_EQ(t.vertices[s]->coord.x, f.coords[callerAt[s]].x) << "stored " << s;
  }
  // With false the number is a caller number and goes through the permutation, so 0 finds stored
  // vertex 1; with true it indexes the stored order directly and finds the root.
  EXPECT_EQ(t.GetCoord(0, false), t.vertices[1]);
  EXPECT_EQ(t.GetCoord(0, true), t.vertices[0]);
  EXPECT_EQ(t.GetCoords(true), t.vertices);
  std::vector<TreeVertex*> const caller = t.GetCoords(false);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(caller[i], t.vertices[t.permutation[i]]);
  EXPECT_EQ(t.vertices[0]->parentId, -1);

  ExpectRegenerates(t, f.coords);
  std::vector<Cartesian> const raw = t.GetAllCartesians(true);
  for (int s = 0; s < 5; ++s) EXPECT_NEAR(raw[s].x, f.coords[callerAt[s]].x, 1e-9);
  // Stored vertex 0 is the root, which is caller atom 2.
  EXPECT_NEAR(t.GetCartesian(0, true).x, f.coords[2].x, 1e-12);
}

TEST_F(TreeNumberingTest, StartAtomZeroIgnoresRaw) {
  Fragment const f = Chain5();
  Tree t;
  t.permutation = {4, 3, 2, 1, 0};  // kept, never consulted
  Build(t, f, 0);
  EXPECT_EQ(t.permutation, (std::vector<int>{4, 3, 2, 1, 0}));
  // With start atom 0 the two numberings coincide. Had the reversed permutation been used, caller
  // number 0 would have found stored vertex 4 and these comparisons would fail.
  EXPECT_EQ(t.GetCoords(false), t.GetCoords(true));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t.GetCoord(i, false), t.GetCoord(i, true));
  std::vector<Cartesian> const a = t.GetAllCartesians(false), b = t.GetAllCartesians(true);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i].x, b[i].x);
}

TEST_F(TreeNumberingTest, GetCartesianFollowsTheBranch) {
  Fragment const f = Star();
  Tree t;
  // Starting from substituent 3 makes the tree deeper: atom 5 is reached through 3, 0 and 4, so
  // its position depends on a branch of three links.
  Build(t, f, 3);
  for (TreeVertex* v : t.vertices) {
    Cartesian const one = t.GetCartesian(v);
    // A vertex id is a stored number, so the list must be requested in stored order to be indexed
    // by it.
    Cartesian const all = t.GetAllCartesians(true)[v->id];
    EXPECT_NEAR(one.x, all.x, 1e-12);
    EXPECT_NEAR(one.y, all.y, 1e-12);
    EXPECT_NEAR(one.z, all.z, 1e-12);
  }
}

using TreeCopyTest = TreeTest;

// Compares two trees field by field, matching links by id because the pointers must differ. Ring
// closures are left out, since copying and assigning treat them differently and each test checks
// them itself. The size assertion comes first because the loop indexes both vertex lists.
void ExpectSameTree(Tree& copy, Tree& source) {
  ASSERT_EQ(copy.vertices.size(), source.vertices.size());
  EXPECT_EQ(copy.startAtom, source.startAtom);
  EXPECT_EQ(copy.permutation, source.permutation);
  EXPECT_EQ(copy.connectivity, source.connectivity);
  EXPECT_EQ(copy.visited, source.visited);
  EXPECT_EQ(copy.FindMaxDepth(), source.FindMaxDepth());
  for (size_t i = 0; i < source.vertices.size(); ++i) {
    TreeVertex* s = source.vertices[i];
    TreeVertex* c = copy.vertices[i];
    EXPECT_NE(c, s);
    EXPECT_EQ(c->id, s->id);
    EXPECT_EQ(c->parentId, s->parentId);
    EXPECT_EQ(c->parent ? c->parent->id : -1, s->parent ? s->parent->id : -1);
    if (c->parent) {
      // Matching ids alone would also hold for a parent pointer that still led into the source;
      // this requires it to lead to the copy's own vertex. The root has no parent and is skipped.
      EXPECT_EQ(c->parent, copy.vertices[c->parentId]);
    }
    EXPECT_EQ(Ids(c->children), Ids(s->children));
    EXPECT_EQ(c->length, s->length);
    EXPECT_EQ(c->angle, s->angle);
    EXPECT_EQ(c->torsion, s->torsion);
    EXPECT_EQ(c->dummyPoints.size(), s->dummyPoints.size());
    EXPECT_EQ(c->dummyX1.x, s->dummyX1.x);
    EXPECT_EQ(c->dummyX2.z, s->dummyX2.z);
    EXPECT_EQ(c->FindDepth(), s->FindDepth());
    EXPECT_EQ(c->GetNumberOfDescendants(), s->GetNumberOfDescendants());
    EXPECT_EQ(copy.GetCoord(static_cast<int>(i), false)->id,
              source.GetCoord(static_cast<int>(i), false)->id);
  }
  std::vector<Cartesian> const a = copy.GetAllCartesians(false), b = source.GetAllCartesians(false);
  // Exact equality is expected, as both trees regenerate from identical internal values.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].y, b[i].y);
}

TEST_F(TreeCopyTest, CopyIsDeepAndStartsWithoutRingClosures) {
  Fragment const f = Ring6();
  std::vector<std::vector<Cartesian> > dummies(6);
  // Atom 4 comes after start atom 3, so its number is the same in caller and stored order.
  dummies[4] = {P(7, 8, 9)};
  Tree source(f.coords, 3, f.bonds, dummies);
  // Without a closure in the source, the empty list checked in the copy would show nothing.
  ASSERT_FALSE(source.ringClosures.empty());
  Tree copy(source);
  ExpectSameTree(copy, source);
  EXPECT_TRUE(copy.ringClosures.empty());
  ASSERT_EQ(copy.vertices[4]->dummyPoints.size(), 1u);
  EXPECT_EQ(copy.vertices[4]->dummyPoints[0].y, 8.0);

  // If the copy shared vertices with the source, turning its bond would change the source too, and
  // the source would no longer regenerate its input.
  copy.RotateAboutBond(0, 3, 1.0, true);  // independent of the source
  ExpectRegenerates(source, f.coords);
}

TEST_F(TreeCopyTest, AssignmentKeepsItsOwnRingClosures) {
  Fragment const ring = Ring6();
  Fragment const chain = Chain5();
  Tree source;
  Build(source, chain, 1);
  Tree target;
  Build(target, ring);
  // Saved before the assignment, which replaces the ring's six vertices by the chain's five but
  // must leave this list alone.
  std::vector<std::pair<int, int> > const own = target.ringClosures;
  target = source;
  ExpectSameTree(target, source);
  EXPECT_EQ(target.ringClosures, own);
  ExpectRegenerates(target, chain.coords);

  Tree& alias = target;
  // Assigning a tree to itself must keep it intact; an assignment that cleared its vertices before
  // reading the other side would lose them here.
  target = alias;
  ExpectSameTree(target, source);
  ExpectRegenerates(target, chain.coords);
}

using TreeQueryTest = TreeTest;

TEST_F(TreeQueryTest, DepthBranchAndDescendants) {
  Tree t;
  // Built from atom 0, so the stored ids equal the numbers in the fragment.
  Build(t, Branched());
  std::vector<TreeVertex*> const& v = t.vertices;
  EXPECT_EQ(Ids(v[0]->children), (std::vector<int>{1, 6}));
  EXPECT_EQ(Ids(v[1]->children), (std::vector<int>{2, 4}));
  // The descendant count leaves the vertex out, while the branch runs from the root down to and
  // including it: vertex 5 has none below it and the branch 0, 1, 4, 5.
  struct Case {
    int vertex, depth, descendants;
    std::vector<int> branch;
  } const cases[] = {{0, 0, 6, {0}},       {1, 1, 4, {0, 1}},    {3, 3, 0, {0, 1, 2, 3}},
                     {5, 3, 0, {0, 1, 4, 5}}, {6, 1, 0, {0, 6}}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.vertex);
    EXPECT_EQ(v[c.vertex]->FindDepth(), c.depth);
    EXPECT_EQ(v[c.vertex]->GetNumberOfDescendants(), c.descendants);
    EXPECT_EQ(Ids(v[c.vertex]->GetBranch()), c.branch);
  }
  EXPECT_EQ(t.FindMaxDepth(), 3);

  std::vector<TreeVertex*> out{v[6]};  // appended to, not replaced
  // Excluding vertex 4 also drops 5 beneath it. The walk appends 1, 2, 3, 6 after the 6 already
  // present, so that id appears twice.
  v[0]->GetDescendants(out, v[4]);
  EXPECT_EQ(Ids(out), (std::vector<int>{6, 1, 2, 3, 6}));
  out.clear();
  // A null exclusion leaves nothing out, and the order is depth first: 3 follows its parent 2
  // before the sibling 4.
  v[1]->GetDescendants(out, nullptr);
  EXPECT_EQ(Ids(out), (std::vector<int>{2, 3, 4, 5}));
  out.clear();
  // Excluding the vertex that the walk starts from gives an empty result.
  v[1]->GetDescendants(out, v[1]);
  EXPECT_TRUE(out.empty());
  out.clear();
  // Several subtrees can be cut at once: 2 takes 3 with it and 6 is a leaf, which leaves 1, 4 and
  // 5.
  v[0]->GetDescendants(out, std::vector<TreeVertex*>{v[2], v[6]});
  EXPECT_EQ(Ids(out), (std::vector<int>{1, 4, 5}));
  out.clear();
  v[0]->GetDescendants(out, std::vector<TreeVertex*>{v[0]});
  EXPECT_TRUE(out.empty());
}

TEST_F(TreeQueryTest, NonDescendantsInBothForms) {
  Tree t;
  Build(t, Branched());
  std::vector<TreeVertex*> const& v = t.vertices;
  // For vertex 4 the subtree 4, 5 is left out, and excluding 2 removes 3 as well, leaving 0, 1, 6.
  // Excluding an ancestor empties the result altogether: with 1 excluded, even 0 and 6 are missing
  // although they do not lie below 1.
  struct Case {
    const char* what;
    int vertex;
    bool listForm;
    std::vector<int> excluded;
    std::vector<int> expected;
  } const cases[] = {
      {"one argument: never the root", 4, false, {}, {1, 2, 3, 6}},
      {"list form: the root first", 4, true, {}, {0, 1, 2, 3, 6}},
      {"list form with an excluded subtree", 4, true, {2}, {0, 1, 6}},
      {"an excluded ancestor gives nothing", 4, true, {1}, {}},
      {"an excluded root gives nothing", 5, true, {0}, {}},
      {"one argument on the root", 0, false, {}, {}},
      {"list form on the root", 0, true, {}, {}},
      {"a child of the root", 6, false, {}, {1, 2, 3, 4, 5}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TreeVertex*> out;
    if (c.listForm) {
      std::vector<TreeVertex*> excluded;
      // The table holds ids, turned into the tree's own vertex pointers because the list form
      // takes pointers.
      for (int e : c.excluded) excluded.push_back(v[e]);
      v[c.vertex]->GetNonDescendants(out, excluded);
    } else {
      v[c.vertex]->GetNonDescendants(out);
    }
    EXPECT_EQ(Ids(out), c.expected);
  }
}

TEST_F(TreeQueryTest, ClearCoordsKeepsTheOtherFields) {
  Tree t;
  Build(t, Ring6(), 2);
  // Copied by value before the call, so the comparison does not look at the tree's own lists
  // twice.
  std::vector<std::vector<int> > const conn = t.connectivity;
  std::vector<std::pair<int, int> > const rings = t.ringClosures;
  t.ClearCoords();
  EXPECT_TRUE(t.vertices.empty());
  EXPECT_EQ(t.connectivity, conn);
  EXPECT_EQ(t.ringClosures, rings);
  EXPECT_EQ(t.startAtom, 2);
  // Clearing removes the vertices but not the numbering, so the permutation still has six entries
  // while no vertex is left; the vertex count has to be read from vertices.
  EXPECT_EQ(t.permutation.size(), 6u);
  EXPECT_EQ(t.visited.size(), 6u);
}

}  // namespace
