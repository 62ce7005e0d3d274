// Tree edits and text: rotations about bonds, dihedral targets, z-matrix text and dumps, added
// vertices and long branches.
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/geomutil.h"
#include "geometry/tree.h"
#include "tests/geometry/geomcore_tree_fixture.h"
#include "tests/harness/capture.h"
#include "tests/harness/textmatch.h"

namespace {

using namespace treetest;

const char kNotRelated[] = "These are not related\n";
const char kSet2[] = "SetDihedralAngle 2\n\n";
const char kSet1[] = "SetDihedralAngle 1\n\n";

// The difference of two angles brought into (-pi, pi].
double AngleDiff(double a, double b) {
  double d = std::fmod(a - b, 2 * kPi);
  if (d > kPi) d -= 2 * kPi;
  if (d <= -kPi) d += 2 * kPi;
  return d;
}

std::vector<double> Torsions(Tree const& t) {
  std::vector<double> out;
  for (TreeVertex const* v : t.vertices) out.push_back(v->torsion);
  return out;
}

// Regenerated dihedral of four atoms in caller order.
double Dihedral(Tree const& t, int a, int b, int c, int d) {
  std::vector<Cartesian> const p = t.GetAllCartesians(false);
  return DihedralAngle(p[a], p[b], p[c], p[d]);
}

// A seven-atom chain 0-...-6 with a branch 7 on atom 3, bent out of plane.
Fragment LongChain() {
  return {{P(0.1, 0.2, -0.3), P(1.5, 0.3, 0.1), P(2.1, 1.6, 0.4), P(3.5, 1.8, 1.1),
           P(4.0, 3.1, 0.6), P(5.4, 3.3, 1.0), P(6.0, 4.4, 0.2), P(4.2, 0.9, 1.9)},
          {{1}, {0, 2}, {1, 3}, {2, 4, 7}, {3, 5}, {4, 6}, {5}, {3}}};
}

using TreeRotateTest = TreeTest;

TEST_F(TreeRotateTest, BranchBeyondTheBondTurnsAboutIt) {
  Fragment const f = LongChain();
  Tree t;
  Build(t, f);
  for (bool childFirst : {false, true}) {
    SCOPED_TRACE(childFirst ? "child end first" : "parent end first");
    Tree u = t;
    std::string out = qeltest::Capture([&] {
      if (childFirst) {
        u.RotateAboutBond(3, 2, 0.7, false);
      } else {
        u.RotateAboutBond(2, 3, 0.7, false);
      }
    }).out;
    EXPECT_EQ(out, "");
    std::vector<Cartesian> const p = u.GetAllCartesians(false);
    for (int i = 0; i <= 3; ++i) EXPECT_NEAR(Distance(p[i], f.coords[i]), 0.0, 1e-9) << i;
    for (int i : {4, 5, 6, 7}) {
      // Same distance from both bond atoms, the dihedral about the bond turned by 0.7.
      EXPECT_NEAR(Distance(p[i], p[3]), Distance(f.coords[i], f.coords[3]), 1e-9) << i;
      EXPECT_NEAR(Distance(p[i], p[2]), Distance(f.coords[i], f.coords[2]), 1e-9) << i;
      EXPECT_NEAR(AngleDiff(DihedralAngle(p[i], p[3], p[2], p[1]),
                            DihedralAngle(f.coords[i], f.coords[3], f.coords[2], f.coords[1])),
                  0.7, 1e-9)
          << i;
    }
    for (size_t i = 0; i < f.coords.size(); ++i) {
      EXPECT_EQ(u.vertices[i]->coord.x, f.coords[i].x);  // the input positions stay
    }
  }
}

TEST_F(TreeRotateTest, RotationsThatChangeNothing) {
  Fragment const f = LongChain();
  Tree t;
  Build(t, f);
  std::vector<double> const before = Torsions(t);

  std::string out = qeltest::Capture([&] { t.RotateAboutBond(5, 6, 1.0, false); }).out;
  EXPECT_EQ(out, "");  // the child end is a leaf
  EXPECT_EQ(Torsions(t), before);

  t.RotateAboutBond(3, 4, 0.9, false);
  t.RotateAboutBond(4, 3, -0.9, false);
  std::vector<double> const after = Torsions(t);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-15);

  t.RotateAboutBond(0, 1, 2 * kPi, false);
  ExpectRegenerates(t, f.coords);

  out = qeltest::Capture([&] { t.RotateAboutBond(1, 3, 1.0, false); }).out;
  EXPECT_EQ(out, kNotRelated);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(AngleDiff(t.vertices[i]->torsion, before[i]), 0.0, 1e-12);
  }
}

TEST_F(TreeRotateTest, CallerIndicesTranslated) {
  Fragment const f = LongChain();
  Tree t;
  Build(t, f, 5);
  t.RotateAboutBond(3, 2, 0.5, false);  // caller atoms; with start 5 the child end is atom 2
  std::vector<Cartesian> const p = t.GetAllCartesians(false);
  for (int i : {2, 3, 4, 5, 6, 7}) EXPECT_NEAR(Distance(p[i], f.coords[i]), 0.0, 1e-9) << i;
  EXPECT_NEAR(AngleDiff(Dihedral(t, 0, 2, 3, 4),
                        DihedralAngle(f.coords[0], f.coords[2], f.coords[3], f.coords[4])),
              0.5, 1e-9);
}

using TreeDihedralTest = TreeTest;

TEST_F(TreeDihedralTest, TargetReachedAndKeptOnRepeat) {
  Fragment const f = LongChain();
  struct Case {
    const char* what;
    int start;
    bool raw;
    int q, r;  // the reference atoms on the child and on the parent side of 2-3
  } const cases[] = {{"start 0", 0, false, 4, 1},
                     {"start 6, caller order", 6, false, 1, 4},
                     {"start 6, stored order", 6, true, 1, 4}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    Build(t, f, c.start);
    // Atoms of the dihedral 1-2-3-4 about the bond 2-3 in the numbering the call uses.
    auto idx = [&](int caller) {
      return c.raw ? t.permutation[caller] : caller;
    };
    t.RotateAboutBond(idx(2), idx(3), 1.1, c.raw);  // an earlier edit the input never sees
    for (double target : {0.4, -2.5}) {
      for (int repeat = 0; repeat < 2; ++repeat) {
        std::string out = qeltest::Capture([&] {
          t.SetDihedralAngle(idx(2), idx(3), target, c.raw, idx(c.q), idx(c.r));
        }).out;
        EXPECT_EQ(out, kSet2);
        EXPECT_NEAR(AngleDiff(Dihedral(t, 4, 3, 2, 1), target), 0.0, 1e-9)
            << "target " << target << " call " << repeat;
      }
    }
  }
}

TEST_F(TreeDihedralTest, WithoutSecondReferenceSetsTheChildTorsion) {
  Fragment const f = LongChain();
  Tree t;
  Build(t, f);
  for (int repeat = 0; repeat < 2; ++repeat) {
    std::string out = qeltest::Capture([&] { t.SetDihedralAngle(2, 3, 0.3, false, 4, -1); }).out;
    EXPECT_EQ(out, kSet2);
    EXPECT_NEAR(t.vertices[4]->torsion, 0.3, 1e-15);
  }
  // The other child of atom 3 turned with it.
  EXPECT_NEAR(AngleDiff(Dihedral(t, 7, 3, 2, 1) - Dihedral(t, 4, 3, 2, 1),
                        DihedralAngle(f.coords[7], f.coords[3], f.coords[2], f.coords[1]) -
                            DihedralAngle(f.coords[4], f.coords[3], f.coords[2], f.coords[1])),
              0.0, 1e-9);
}

TEST_F(TreeDihedralTest, CallsThatChangeNothing) {
  Fragment const f = LongChain();
  Tree t;
  Build(t, f);
  std::vector<double> const before = Torsions(t);
  struct Case {
    const char* what;
    int a, b, c, d;
    std::string out;
  } const cases[] = {
      {"no reference atom", 2, 3, -1, -1, kSet2},
      {"leaf child end", 5, 6, 4, 5, kSet2},
      {"unrelated atoms", 1, 3, 0, 4, std::string(kSet2) + kNotRelated},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.what);
    std::string out =
        qeltest::Capture([&] { t.SetDihedralAngle(k.a, k.b, 1.0, false, k.c, k.d); }).out;
    EXPECT_EQ(out, k.out);
    EXPECT_EQ(Torsions(t), before);
  }
}

TEST_F(TreeDihedralTest, FourAtomFormMeasuresABCD) {
  Fragment const f = LongChain();
  struct Case {
    const char* what;
    int start;
    int a, b, c, d;
  } const cases[] = {
      {"b is the child end", 6, 1, 2, 3, 4},
      {"c is the child end", 0, 1, 2, 3, 4},
      {"c is the child end, reversed atoms", 6, 4, 3, 2, 1},
      {"a branch atom", 0, 7, 3, 2, 1},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.what);
    Tree t;
    Build(t, f, k.start);
    t.RotateAboutBond(k.b, k.c, -0.8, false);
    for (int repeat = 0; repeat < 2; ++repeat) {
      std::string out =
          qeltest::Capture([&] { t.SetDihedralAngle(k.a, k.b, k.c, k.d, 2.2); }).out;
      EXPECT_EQ(out, std::string(kSet1) + kSet2);
      EXPECT_NEAR(AngleDiff(Dihedral(t, k.a, k.b, k.c, k.d), 2.2), 0.0, 1e-9);
    }
  }
}

using TreeZMatrixTest = TreeTest;

TEST_F(TreeZMatrixTest, TwoAtomExample) {
  Tree t;
  t.SetCoords({P(0, 0, 0), P(0.9, 1.2, 0)}, 0, {{1}, {0}});
  std::ostringstream os;
  os.precision(3);
  os.setf(std::ios::scientific | std::ios::boolalpha);
  t.PrintZMatrix(os, {"A", "C"}, " ");
  EXPECT_EQ(os.str(),
            "X2\n"
            "X1 X2 1.000000\n"
            "A X1 1.000000 X2 -90.000000\n"
            "C A 1.500000 X1 36.869898 X2 90.000000\n");
  // Notation cleared afterwards, the precision stays and other flags are kept.
  EXPECT_EQ(os.flags() & std::ios::floatfield, std::ios::fmtflags());
  EXPECT_EQ(os.precision(), 6);
  EXPECT_TRUE(os.flags() & std::ios::boolalpha);

  std::string out = qeltest::Capture([&] { t.PrintZMatrix({"A", "C"}, ","); }).out;
  EXPECT_EQ(out, "X2\nX1,X2,1.000000\nA,X1,1.000000,X2,-90.000000\nC,A,1.500000,X1,36.869898,X2,"
                 "90.000000\n");
}

TEST_F(TreeZMatrixTest, DeepAtomsAndTwoFragments) {
  Fragment const f = LongChain();
  Coords coords = f.coords;
  Bonds bonds = f.bonds;
  coords.push_back(P(9, 9, 9));  // a lone atom: a second block
  bonds.push_back({});
  Tree t;
  t.SetCoords(coords, 0, bonds);
  std::vector<std::string> const names{"N0", "C1", "C2", "C3", "C4", "C5", "C6", "O7", "W8"};
  std::ostringstream os;
  t.PrintZMatrix(os, names, " ");
  std::vector<std::string> lines;
  std::istringstream is(os.str());
  for (std::string line; std::getline(is, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 13u);
  // Pre-order: N0 C1 C2 C3 C4 C5 C6 O7, then the lone atom's block.
  EXPECT_EQ(lines[0], "X2");
  EXPECT_EQ(lines[1], "X1 X2 1.000000");
  EXPECT_EQ(lines[2].rfind("N0 X1 ", 0), 0u);
  EXPECT_EQ(lines[3].rfind("C1 N0 ", 0), 0u);
  EXPECT_NE(lines[3].find(" X1 90.000000 X2 "), std::string::npos);
  EXPECT_TRUE(qeltest::RegexMatch(lines[4], "C2 C1 [0-9.]+ N0 [0-9.]+ X1 -?[0-9.]+"));
  EXPECT_TRUE(
      qeltest::RegexMatch(lines[5], "C3 C2 [0-9.]+ C1 [0-9.]+ N0 -?[0-9.]+"));
  EXPECT_TRUE(
      qeltest::RegexMatch(lines[7], "C5 C4 [0-9.]+ C3 [0-9.]+ C2 -?[0-9.]+"));
  EXPECT_TRUE(
      qeltest::RegexMatch(lines[8], "C6 C5 [0-9.]+ C4 [0-9.]+ C3 -?[0-9.]+"));
  EXPECT_TRUE(qeltest::RegexMatch(lines[9], "O7 C3 [0-9.]+ C2 [0-9.]+ C1 -?[0-9.]+"));
  std::ostringstream torsion;
  torsion.setf(std::ios::fixed);
  torsion.precision(6);
  torsion << " " << t.vertices[6]->torsion * 180.0 / kPi;
  EXPECT_NE(lines[8].find(torsion.str()), std::string::npos);
  EXPECT_EQ(lines[10], "X2");
  EXPECT_EQ(lines[11], "X1 X2 1.000000");  // the lone atom's own frame
  EXPECT_EQ(lines[12], "W8 X1 1.000000 X2 -90.000000");

  // Caller order decides the order of the blocks.
  Tree s;
  s.SetCoords(coords, 8, bonds);
  std::vector<std::string> stored(9);
  for (int i = 0; i < 9; ++i) stored[s.permutation[i]] = names[i];
  std::ostringstream os2;
  s.PrintZMatrix(os2, stored, " ");
  EXPECT_EQ(os2.str().rfind("X2\nX1 X2 1.000000\nN0 X1 ", 0), 0u);
  EXPECT_NE(os2.str().find("X2\nX1 X2 1.000000\nW8 X1 1.000000 X2 -90.000000\n"),
            std::string::npos);
}

TEST_F(TreeZMatrixTest, NumbersIgnoreTheStreamLocale) {
  std::locale comma;
  try {
    comma = std::locale("de_DE.UTF-8");
  } catch (std::runtime_error const&) {
    FAIL() << "de_DE.UTF-8 is not installed (scripts/setup generates it)";
  }
  Tree t;
  t.SetCoords({P(0, 0, 0), P(0.9, 1.2, 0)}, 0, {{1}, {0}});
  std::ostringstream os;
  os.imbue(comma);
  t.PrintZMatrix(os, {"A", "C"}, " ");
  EXPECT_NE(os.str().find("C A 1.500000 X1 36.869898"), std::string::npos) << os.str();
  os.str("");
  os << t;
  EXPECT_EQ(os.str().find(','), std::string::npos) << os.str();
}

TEST_F(TreeZMatrixTest, DumpsOfVerticesAndTrees) {
  Fragment const f = Star();
  Tree t;
  Build(t, f);
  std::ostringstream os;
  os.setf(std::ios::scientific);
  os << *t.vertices[0];
  EXPECT_EQ(os.flags() & std::ios::floatfield, std::ios::fmtflags());
  std::vector<std::string> lines;
  std::istringstream is(os.str());
  for (std::string line; std::getline(is, line);) lines.push_back(line);
  // Per vertex: its children's addresses, then depth-indented id, parent and coordinates.
  ASSERT_EQ(lines.size(), 12u);
  std::string const address = "(0x[0-9a-f]+)*";
  std::string const entry = " *[ 0-9]{2}[0-9]: \\[Parent -?[0-9]+\\] Length:-?[0-9]+\\.[0-9]{6} "
                            "Angle:-?[0-9]+\\.[0-9]{6} Torsion:-?[0-9]+\\.[0-9]{6}";
  for (size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_TRUE(qeltest::RegexMatch(lines[i], address)) << lines[i];
    EXPECT_TRUE(qeltest::RegexMatch(lines[i + 1], entry)) << lines[i + 1];
  }
  EXPECT_TRUE(qeltest::RegexMatch(lines[0], "(0x[0-9a-f]+){4}"));
  EXPECT_EQ(lines[1].rfind("  0: [Parent -1] Length:", 0), 0u);
  EXPECT_EQ(lines[3].rfind("   1: [Parent 0]", 0), 0u);
  EXPECT_TRUE(qeltest::RegexMatch(lines[8], "0x[0-9a-f]+"));  // vertex 4's one child
  EXPECT_EQ(lines[10], "");                                            // vertex 5 has none
  EXPECT_EQ(lines[11].rfind("    5: [Parent 4]", 0), 0u);
  std::ostringstream angle;
  angle.setf(std::ios::fixed);
  angle.precision(6);
  angle << "Length:" << t.vertices[5]->length
        << " Angle:" << t.vertices[5]->angle * 57.29577951308232;
  EXPECT_NE(lines[11].find(angle.str()), std::string::npos);

  std::ostringstream dump;
  dump << t;
  std::string const text = dump.str();
  std::ostringstream head;
  head << "Atom[0]: " << f.coords[0] << " has no parent\n"
       << "Atom[1]: " << f.coords[1] << " has parent atom[0]: " << f.coords[0] << "\n";
  EXPECT_EQ(text.rfind(head.str(), 0), 0u);
  std::ostringstream five;
  five << "Atom[5]: " << f.coords[5] << " has parent atom[4]: " << f.coords[4]
       << "\n\nTrees ....\n";
  EXPECT_NE(text.find(five.str()), std::string::npos);
  EXPECT_NE(text.find("  0: [Parent -1]"), std::string::npos);
  EXPECT_EQ(dump.flags() & std::ios::floatfield, std::ios::fmtflags());
}

using TreeAddVertexTest = TreeTest;

TEST_F(TreeAddVertexTest, BothFormsRegenerateThePlacedPosition) {
  Fragment const f = LongChain();
  struct Case {
    const char* what;
    int parent;
    int angleAtom, torsionAtom, chirality;
  } const cases[] = {
      {"torsion form under the root", 0, -1, -1, 0},
      {"torsion form at depth 1", 1, -1, -1, 0},
      {"torsion form at depth 2", 2, -1, -1, 0},
      {"torsion form deeper", 5, -1, -1, 0},
      {"two angles under the root", 0, 1, 2, 1},
      {"two angles at depth 1", 1, 0, 2, -1},
      {"two angles at depth 2", 2, 1, 3, 1},
      {"two angles deeper", 4, 3, 5, -1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    Build(t, f);
    std::vector<std::vector<int> > const conn = t.connectivity;
    t.AddVertex(c.parent, 1.1, c.angleAtom, 109.5, c.torsionAtom, c.chirality ? 105 : -65,
                c.chirality);
    TreeVertex const* v = t.vertices.back();
    EXPECT_EQ(v->id, static_cast<int>(t.vertices.size()) - 1);
    EXPECT_EQ(v->parentId, c.parent);
    EXPECT_EQ(t.vertices[c.parent]->children.back(), v);
    EXPECT_EQ(t.connectivity, conn);
    EXPECT_NEAR(Distance(v->coord, t.vertices[c.parent]->coord), 1.1, 1e-12);
    if (c.chirality == 0) {
      EXPECT_NEAR(v->angle, 109.5 * kDeg, 1e-15);
      EXPECT_NEAR(v->torsion, -65 * kDeg, 1e-15);
    } else {
      Cartesian const& p = t.vertices[c.parent]->coord;
      EXPECT_NEAR(Angle(v->coord, p, t.vertices[c.angleAtom]->coord), 109.5 * kDeg, 1e-9);
      EXPECT_NEAR(Angle(v->coord, p, t.vertices[c.torsionAtom]->coord), 105 * kDeg, 1e-9);
    }
    Cartesian const regenerated = t.GetAllCartesians(true).back();
    EXPECT_NEAR(Distance(regenerated, v->coord), 0.0, 1e-9);
    EXPECT_NEAR(Distance(t.GetCartesian(t.vertices.back()), v->coord), 0.0, 1e-9);
  }
}

TEST_F(TreeAddVertexTest, AngleAtomWithoutChiralityOnlyLinks) {
  Tree t;
  Build(t, Chain5());
  t.AddVertex(2, 1.3, 1, 110, 0, 120, 0);
  TreeVertex const* v = t.vertices.back();
  EXPECT_EQ(v->id, 5);
  EXPECT_EQ(v->parent, t.vertices[2]);
  EXPECT_EQ(v->length, 1.3);
  EXPECT_EQ(v->angle, 0.0);
  EXPECT_EQ(v->torsion, 0.0);
  EXPECT_EQ(v->coord.x, 0.0);
  EXPECT_EQ(v->coord.y, 0.0);
  EXPECT_EQ(v->coord.z, 0.0);
}

using TreeBranchesTest = TreeTest;

TEST_F(TreeBranchesTest, LongBranches) {
  using Paths = std::vector<std::vector<int> >;
  Fragment const chain{{P(0, 0, 0), P(1.5, 0, 0), P(2.1, 1.4, 0), P(3.5, 1.5, 0.6)},
                       {{1}, {0, 2}, {1, 3}, {2}}};
  Fragment const branched{{P(0, 0, 0), P(1.5, 0, 0), P(2.1, 1.4, 0), P(2.0, -0.8, 1.2)},
                          {{1}, {0, 2, 3}, {1}, {1}}};
  Fragment const lone{{P(1, 1, 1)}, {{}}};
  struct Case {
    const char* what;
    Fragment f;
    int minDepth;
    Paths expected;
  } const cases[] = {
      {"chain, any depth", chain, 0, {{0, 1, 2, 3}}},
      {"chain, exactly deep enough", chain, 3, {{0, 1, 2, 3}}},
      {"chain, too shallow", chain, 4, {}},
      {"branch", branched, 2, {{0, 1, 2}, {0, 1, 3}}},
      {"lone root", lone, 0, {{0}}},
      {"lone root, depth 1", lone, 1, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    Build(t, c.f);
    EXPECT_EQ(t.FindLongBranches(c.minDepth), c.expected);
  }
  // Paths are stored indices: with start atom 2 the tree is 0 -> 2 -> 1 and 0 -> 3.
  Tree t;
  Build(t, chain, 2);
  EXPECT_EQ(t.FindLongBranches(1), (Paths{{0, 2, 1}, {0, 3}}));
}

}  // namespace
