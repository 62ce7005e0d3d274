// Trees built from coordinates: the spanning trees, ring closures, forced connections, the
// index-order scheme and the dummy frame of every root, degenerate frames included.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/geomutil.h"
#include "geometry/tree.h"
#include "tests/geometry/geomcore_tree_fixture.h"
#include "tests/harness/capture.h"

namespace {

using namespace treetest;

std::vector<int> ChildIds(TreeVertex const* v) {
  std::vector<int> ids;
  for (TreeVertex const* c : v->children) ids.push_back(c->id);
  return ids;
}

void ExpectPoint(Cartesian const& c, Cartesian const& e, double tol = 1e-12) {
  EXPECT_NEAR(c.x, e.x, tol);
  EXPECT_NEAR(c.y, e.y, tol);
  EXPECT_NEAR(c.z, e.z, tol);
  EXPECT_EQ(c.a, 1.0);
}

using TreeBuildTest = TreeTest;

TEST_F(TreeBuildTest, ChainIsOneTreeWithInputTorsions) {
  Fragment const f = Chain5();
  Tree t;
  Build(t, f);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t.vertices[i]->FindDepth(), i);
    EXPECT_EQ(t.vertices[i]->parentId, i - 1);
  }
  EXPECT_TRUE(t.ringClosures.empty());
  EXPECT_DOUBLE_EQ(t.vertices[3]->torsion,
                   DihedralAngle(f.coords[3], f.coords[2], f.coords[1], f.coords[0]));
  EXPECT_DOUBLE_EQ(t.vertices[4]->length, LineLength(f.coords[4], f.coords[3]));
  ExpectRegenerates(t, f.coords);
  EXPECT_EQ(t.visited, (std::vector<int>(5, 1)));
}

TEST_F(TreeBuildTest, RingClosureListedOnce) {
  Fragment const f = Ring6();
  Tree t;
  Build(t, f);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(t.vertices[i]->parentId, i - 1);
  EXPECT_EQ(t.ringClosures, (std::vector<std::pair<int, int> >{{0, 5}}));
  ExpectRegenerates(t, f.coords);

  // Two fused rings: closures sorted by first and then second index.
  Fragment fused = f;
  fused.coords.push_back(P(2.9, 0.2, 0.3));
  fused.coords.push_back(P(3.1, -1.3, 0.1));
  fused.bonds[0].push_back(6);
  fused.bonds.push_back({0, 7});
  fused.bonds.push_back({6, 1});
  fused.bonds[1].push_back(7);
  Tree t2;
  Build(t2, fused);
  EXPECT_EQ(t2.ringClosures, (std::vector<std::pair<int, int> >{{0, 5}, {0, 6}}));
  ExpectRegenerates(t2, fused.coords);
}

TEST_F(TreeBuildTest, ConnectivityMadeSymmetric) {
  Fragment f = Chain5();
  f.bonds = {{1}, {2}, {3}, {4}, {}};  // every bond named from one end only
  f.bonds[3] = {4, 3};                 // a self-reference stays where it is
  Tree t;
  Build(t, f);
  EXPECT_EQ(t.connectivity,
            (std::vector<std::vector<int> >{{1}, {2, 0}, {3, 1}, {4, 3, 2}, {3}}));
  ExpectRegenerates(t, f.coords);
}

TEST_F(TreeBuildTest, StarAndStartAtomsRegenerate) {
  struct Case {
    const char* what;
    Fragment f;
    int start;
  } const cases[] = {
      {"chain from its middle", Chain5(), 3}, {"chain from its end", Chain5(), 4},
      {"ring", Ring6(), 0},                  {"ring from atom 4", Ring6(), 4},
      {"star", Star(), 0},                   {"star from a leaf", Star(), 2},
      {"star from the far end", Star(), 5},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    Build(t, c.f, c.start);
    EXPECT_EQ(t.vertices[0]->coord.x, c.f.coords[c.start].x);
    EXPECT_EQ(t.vertices[0]->parentId, -1);
    for (size_t i = 1; i < t.vertices.size(); ++i) EXPECT_NE(t.vertices[i]->parentId, -1);
    ExpectRegenerates(t, c.f.coords);
  }
}

TEST_F(TreeBuildTest, TwoFragmentsTwoRoots) {
  Fragment const a = Chain5();
  Fragment const b = Star();
  // A two-atom fragment, then the chain moved aside: the second root is atom 2.
  Coords coords{b.coords[1], b.coords[0]};
  Bonds bonds{{1}, {0}};
  for (int i = 0; i < 5; ++i) {
    coords.push_back(a.coords[i] + P(5, 0, 0));
    std::vector<int> list;
    for (int n : a.bonds[i]) list.push_back(n + 2);
    bonds.push_back(list);
  }
  Tree t;
  t.SetCoords(coords, 0, bonds);
  std::vector<int> roots;
  for (TreeVertex const* v : t.vertices) {
    if (v->parentId == -1) roots.push_back(v->id);
  }
  EXPECT_EQ(roots, (std::vector<int>{0, 2}));
  EXPECT_NE(t.vertices[0]->dummyX1.x, t.vertices[2]->dummyX1.x);
  EXPECT_EQ(t.vertices[3]->dummyX1.x, 0.0);  // only roots hold dummy points
  ExpectRegenerates(t, coords);

  // Rebuilding the same tree replaces everything.
  t.SetCoords(a.coords, 0, a.bonds);
  EXPECT_EQ(t.vertices.size(), 5u);
  ExpectRegenerates(t, a.coords);
}

TEST_F(TreeBuildTest, DummyPointListsKeptPerAtom) {
  Fragment const f = Chain5();
  std::vector<std::vector<Cartesian> > dummies(5);
  dummies[0] = {P(1, 1, 1), P(2, 2, 2)};
  dummies[3] = {P(3, 3, 3)};
  Tree t(f.coords, 3, f.bonds, dummies, Bonds());
  ASSERT_EQ(t.vertices[0]->dummyPoints.size(), 1u);  // caller atom 3 is stored first
  EXPECT_EQ(t.vertices[0]->dummyPoints[0].x, 3.0);
  ASSERT_EQ(t.vertices[1]->dummyPoints.size(), 2u);
  EXPECT_EQ(t.vertices[1]->dummyPoints[1].x, 2.0);
  ExpectRegenerates(t, f.coords);

  Tree noDummies(f.coords, 1, f.bonds, std::vector<std::vector<Cartesian> >());
  ExpectRegenerates(noDummies, f.coords);
}

TEST_F(TreeBuildTest, ForcedConnectionsWrittenAndFollowedFirst) {
  // Atom 0 bonded to 1 and 2; the forced pair (2, 0) makes 2 the root's first child.
  Fragment f{{P(0, 0, 0), P(1.4, 0.2, 0), P(-0.5, 1.3, 0.2), P(2.0, 1.4, 0.5)},
             {{1, 2}, {0, 3}, {0}, {1}}};
  Tree t;
  std::string out = qeltest::Capture([&] { Build(t, f, 0, {{2, 0}}); }).out;
  EXPECT_EQ(out, "2\n0\nWe have a possibly good forced conn\n----2----\n2 0\n");
  EXPECT_EQ(ChildIds(t.vertices[0]), (std::vector<int>{2, 1}));
  EXPECT_EQ(t.connectivity[0], (std::vector<int>{2, 1}));
  EXPECT_EQ(t.connectivity[2], (std::vector<int>{0}));
  ExpectRegenerates(t, f.coords);

  struct Case {
    const char* what;
    Bonds forced;
    std::string out;
  } const cases[] = {
      {"one entry: neither written nor used", {{1}}, ""},
      {"an entry equal to n: written and ignored", {{2, 4}}, "2\n4\n"},
      {"a negative entry", {{-1, 0, 2}}, "-1\n0\n2\n"},
      {"an empty list", {{}}, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Tree u;
    std::string written = qeltest::Capture([&] { Build(u, f, 0, c.forced); }).out;
    EXPECT_EQ(written, c.out);
    EXPECT_EQ(ChildIds(u.vertices[0]), (std::vector<int>{1, 2}));
  }

  // A chain of pairs, and a pair that is not bonded: both used, the latter changes nothing.
  Tree chain;
  out = qeltest::Capture([&] { Build(chain, f, 0, {{3, 1, 0}, {2, 3}}); }).out;
  EXPECT_EQ(out,
            "3\n1\n0\nWe have a possibly good forced conn\n----3----\n3 1\n1 0\n"
            "2\n3\nWe have a possibly good forced conn\n----2----\n2 3\n");
  EXPECT_EQ(chain.connectivity[1], (std::vector<int>{0, 3}));
  EXPECT_EQ(chain.connectivity[2], (std::vector<int>{0}));
}

TEST_F(TreeBuildTest, ForcedConnectionsInCallerIndicesWithAStartAtom) {
  // Start atom 1: caller atoms 1, 0, 2, 3 in stored order.
  Fragment f{{P(0, 0, 0), P(1.4, 0.2, 0), P(-0.5, 1.3, 0.2), P(2.0, 1.4, 0.5)},
             {{1, 2}, {0, 3}, {0}, {1}}};
  Tree t;
  std::string out = qeltest::Capture([&] { Build(t, f, 1, {{3, 1}}); }).out;
  EXPECT_EQ(out, "3\n1\nWe have a possibly good forced conn\n----3----\n3 1\n");
  EXPECT_EQ(ChildIds(t.vertices[0]), (std::vector<int>{3, 1}));  // stored 3 = caller 3
  ExpectRegenerates(t, f.coords);
}

TEST_F(TreeBuildTest, IndexOrderSchemeWhenUseOldTreeIsSet) {
  // A triangle 0-1-2 with a tail 0-3: depth first descends 0 -> 1 -> 2.
  Fragment f{{P(0, 0, 0), P(1.4, 0.1, 0), P(0.8, 1.2, 0.3), P(-0.9, -0.6, 0.8)},
             {{1, 2, 3}, {0, 2}, {1, 0}, {0}}};
  Tree depthFirst;
  Build(depthFirst, f);
  EXPECT_EQ(ChildIds(depthFirst.vertices[0]), (std::vector<int>{1, 3}));
  EXPECT_EQ(depthFirst.vertices[2]->parentId, 1);

  EnvGuard old("USE_OLD_TREE", "");
  Tree indexOrder;
  Build(indexOrder, f);
  EXPECT_EQ(ChildIds(indexOrder.vertices[0]), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(indexOrder.ringClosures, (std::vector<std::pair<int, int> >{{1, 2}}));
  ExpectRegenerates(indexOrder, f.coords);

  Fragment const star = Star();
  Tree t;
  Build(t, star);
  EXPECT_EQ(ChildIds(t.vertices[0]), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(t.vertices[5]->parentId, 4);
  ExpectRegenerates(t, star.coords);
}

// The frame cases as they stand, where they are not degenerate.
TEST_F(TreeBuildTest, DummyFrameCases) {
  Tree lone;
  lone.SetCoords({P(2, 3, 4)}, 0, {{}});
  ExpectPoint(lone.vertices[0]->dummyX1, P(3, 3, 4));
  ExpectPoint(lone.vertices[0]->dummyX2, P(3, 4, 4));
  EXPECT_DOUBLE_EQ(lone.vertices[0]->length, 1.0);
  EXPECT_DOUBLE_EQ(lone.vertices[0]->angle, kPi / 2);

  struct Pair {
    Cartesian child;
    Cartesian x1;
  } const pairs[] = {
      {P(0.6, 0.8, 0), P(0, 1, 0)},  // products 0.8, 0.6, 1: the most parallel axis
      {P(1, 1, 0), P(1, 0, 0)},      // a tie goes to the earlier axis
      {P(0.3, -0.2, -1.1), P(0, 0, 1)},
  };
  for (Pair const& p : pairs) {
    Tree t;
    t.SetCoords({P(0, 0, 0), p.child}, 0, {{1}, {0}});
    ExpectPoint(t.vertices[0]->dummyX1, p.x1);
    ExpectRegenerates(t, {P(0, 0, 0), p.child});
  }

  // Chain: X1 perpendicular to the first bond, the second atom at right angles to it.
  Fragment const chain = Chain5();
  Tree c;
  Build(c, chain);
  TreeVertex const* root = c.vertices[0];
  EXPECT_NEAR(Distance(root->dummyX1, chain.coords[0]), 1.0, 1e-12);
  EXPECT_NEAR(c.vertices[1]->angle, kPi / 2, 1e-12);
  EXPECT_NEAR(DihedralAngle(root->dummyX1, chain.coords[0], chain.coords[1], chain.coords[2]),
              -kPi / 2, 1e-12);
  EXPECT_NEAR(Angle(root->dummyX2, root->dummyX1, chain.coords[0]), kPi / 2, 1e-12);

  // Three leaf children: X1 on the normal of their plane, not normalised.
  Fragment const leaves{{P(0, 0, 0), P(1, 0.1, 0), P(-0.4, 0.9, 0.1), P(-0.3, -0.8, 0.5)},
                        {{1, 2, 3}, {0}, {0}, {0}}};
  Tree s;
  Build(s, leaves);
  ExpectPoint(s.vertices[0]->dummyX1,
              leaves.coords[0] + Cartesian::CrossProduct(leaves.coords[2] - leaves.coords[1],
                                                         leaves.coords[3] - leaves.coords[1]));
  ExpectRegenerates(s, leaves.coords);

  // Two children, only the second with descendants: X1 opposite the bisector, in-plane.
  Fragment const two{{P(0, 0, 0), P(1.2, 0.3, 0), P(-0.2, 1.3, 0.2), P(0.4, 2.5, -0.3)},
                     {{1, 2}, {0}, {0, 3}, {2}}};
  Tree w;
  Build(w, two);
  Cartesian const x1 = w.vertices[0]->dummyX1;
  const double theta = Angle(two.coords[2], two.coords[0], two.coords[1]);
  EXPECT_NEAR(Distance(x1, two.coords[0]), 1.0, 1e-12);
  EXPECT_NEAR(Angle(x1, two.coords[0], two.coords[1]), kPi - theta / 2, 1e-12);
  EXPECT_NEAR(Angle(x1, two.coords[0], two.coords[2]), kPi - theta / 2, 1e-12);
  EXPECT_NEAR(std::fabs(DihedralAngle(x1, two.coords[0], two.coords[1], two.coords[2])), kPi,
              1e-9);
  ExpectRegenerates(w, two.coords);
}

// The place where the chain-case X1 falls for root r, first child c and its child g.
Cartesian ChainX1(Cartesian const& r, Cartesian const& c, Cartesian const& g) {
  return GetCartFrom3Carts(r, 1.0, c, kPi / 2, g, -kPi / 2, 0);
}

// Reference points on a line with the atoms they are measured against: another point is taken,
// and the fragment still regenerates.
TEST_F(TreeBuildTest, DegenerateDummyFramesStillRegenerate) {
  const double s3 = 1.0 / std::sqrt(3.0);
  Cartesian const r = P(0.3, -0.2, 0.5);
  Cartesian const chainX1 = ChainX1(P(0, 0, 0), P(1.5, 0, 0), P(2.1, 1.4, 0));
  struct Case {
    const char* what;
    Fragment f;
  } const cases[] = {
      {"lone bond along x", {{P(1, 2, 3), P(2.5, 2, 3)}, {{1}, {0}}}},
      {"lone bond along -y", {{P(1, 2, 3), P(1, 0.7, 3)}, {{1}, {0}}}},
      {"lone bond along z", {{P(1, 2, 3), P(1, 2, 4.1)}, {{1}, {0}}}},
      {"straight chain start",
       {{P(0, 0, 0), P(1.5, 0, 0), P(3, 0, 0), P(1.9, 1.3, 0.4), P(2.8, 1.9, 1.2)},
        {{1}, {0, 2, 3}, {1}, {1, 4}, {3}}}},
      {"straight pair of bonds",
       {{P(0, 0, 0), P(1.1, 0, 0), P(-1.3, 0, 0), P(-2.0, 1.1, 0.3), P(-3.4, 1.2, 0.8)},
        {{1, 2}, {0}, {0, 3}, {2, 4}, {3}}}},
      {"first three children on a line",
       {{P(0, 0, 0), P(1, -1, 0), P(1, 0, 0), P(1, 1, 0), P(-0.6, 0.2, 1.0),
         P(-0.7, 1.4, 1.7)},
        {{1, 2, 3, 4}, {0}, {0}, {0}, {0, 5}, {4}}}},
      {"first child on the normal of the children's plane",
       {{P(0, 0, 0), P(0, 0, 1), P(1, 0, 1), P(0, 1, 1), P(-0.7, -0.6, -0.3),
         P(-1.9, -0.4, -1.0)},
        {{1, 2, 3, 4}, {0}, {0}, {0}, {0, 5}, {4}}}},
      // The normal of the first three substituents of a regular tetrahedron runs through the
      // fourth, which carries a branch of its own.
      {"tetrahedral centre",
       {{r, r + 1.1 * P(s3, s3, s3), r + 1.1 * P(s3, -s3, -s3), r + 1.1 * P(-s3, s3, -s3),
         r + 1.5 * P(-s3, -s3, s3), r + 1.5 * P(-s3, -s3, s3) + P(0.2, -1.3, 0.6),
         r + 1.5 * P(-s3, -s3, s3) + P(0.2, -1.3, 0.6) + P(1.1, -0.3, 0.9)},
        {{1, 2, 3, 4}, {0}, {0}, {0}, {0, 5}, {4, 6}, {5}}}},
      {"second child on the line through the root and X1",
       {{P(0, 0, 0), P(1.5, 0, 0), P(2.1, 1.4, 0), 1.4 * chainX1, 1.4 * chainX1 + P(0.9, 1.0, 0.2)},
        {{1, 3}, {0, 2}, {1}, {0, 4}, {3}}}},
      {"second child opposite X1",
       {{P(0, 0, 0), P(1.5, 0, 0), P(2.1, 1.4, 0), -1.4 * chainX1,
         -1.4 * chainX1 + P(0.9, 1.0, 0.2)},
        {{1, 3}, {0, 2}, {1}, {0, 4}, {3}}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    std::string out = qeltest::Capture([&] { Build(t, c.f); }).out;
    EXPECT_EQ(out, "");
    TreeVertex const* root = t.vertices[0];
    Cartesian const dir = root->dummyX1 - root->coord;
    for (TreeVertex const* child : root->children) {
      const double sine = Cartesian::CrossProduct(child->coord - root->coord, dir).length() /
                          ((child->coord - root->coord).length() * dir.length());
      EXPECT_GT(sine, 1e-3) << "child " << child->id << " on the line through X1";
    }
    ExpectRegenerates(t, c.f.coords);
  }
}

// A bond along an axis takes the next axis; a bond off the axes keeps the nearest one.
TEST_F(TreeBuildTest, LoneBondAlongAnAxisTakesTheNextAxis) {
  struct Case {
    Cartesian child;
    Cartesian x1;
  } const cases[] = {
      {P(1.5, 0, 0), P(0, 1, 0)},
      {P(0, -1.2, 0), P(1, 0, 0)},
      {P(0, 0, 2), P(1, 0, 0)},
      {P(1.5, 1e-3, 0), P(1, 0, 0)},
  };
  for (Case const& c : cases) {
    Tree t;
    t.SetCoords({P(0, 0, 0), c.child}, 0, {{1}, {0}});
    ExpectPoint(t.vertices[0]->dummyX1, c.x1);
  }
}

}  // namespace
