// Trees built from bond, angle, torsion and chirality restraints: the start frame, the deeper
// placement rules (known torsions, sibling groups and chiral centres, ring closure), the checks
// and their messages, and restraint lists that name atoms the tree does not have.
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

namespace {

using namespace treetest;

const double kDegrees = 57.29577951308232;

struct Restraints {
  int n = 0;
  Bonds bonds;
  std::vector<double> lengths;
  Bonds angles;
  std::vector<double> angleValues;
  Bonds torsions;
  std::vector<double> torsionValues;
  Bonds chirals;

  Restraints& Bond(int i, int j, double l) {
    bonds.push_back({i, j});
    lengths.push_back(l);
    return *this;
  }
  Restraints& Ang(int a, int b, int c, double v) {
    angles.push_back({a, b, c});
    angleValues.push_back(v);
    return *this;
  }
  Restraints& Tor(int a, int b, int c, int d, double v) {
    torsions.push_back({a, b, c, d});
    torsionValues.push_back(v);
    return *this;
  }
};

// Builds the tree and returns what it printed.
std::string Build(Tree& t, Restraints const& r) {
  return qeltest::Capture([&] {
           t.SetBondsAnglesTorsions(r.n, r.bonds, r.lengths, r.angles, r.angleValues, r.torsions,
                                    r.torsionValues, r.chirals);
           std::cout.flush();
         })
      .out;
}

Cartesian Coord(Tree const& t, int i) { return t.vertices[i]->coord; }

double Dihedral(Tree const& t, int a, int b, int c, int d) {
  return DihedralAngle(Coord(t, a), Coord(t, b), Coord(t, c), Coord(t, d)) * kDegrees;
}

double AngleAt(Tree const& t, int a, int b, int c) {
  return Angle(Coord(t, a), Coord(t, b), Coord(t, c)) * kDegrees;
}

// Sign of (a - p) . ((b - p) x (c - p)): the side of c for the two-angle placement from a and b.
int Side(Tree const& t, int p, int a, int b, int c) {
  const Cartesian P = Coord(t, p);
  const double v = Cartesian::DotProduct(
      Coord(t, a) - P, Cartesian::CrossProduct(Coord(t, b) - P, Coord(t, c) - P));
  return v > 0 ? 1 : -1;
}

// Wherever the checks are silent, the internal coordinates regenerate the built positions.
void ExpectRegeneratesBuilt(Tree const& t) {
  std::vector<Cartesian> const all = t.GetAllCartesians(false);
  ASSERT_EQ(all.size(), t.vertices.size());
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "vertex " << i);
    EXPECT_LT(Distance(all[i], t.vertices[i]->coord), 0.01);
    EXPECT_TRUE(std::isfinite(all[i].x) && std::isfinite(all[i].y) && std::isfinite(all[i].z));
  }
}

// Restraints measured on a model: every bond, every angle between two bonds at an atom, and the
// torsions named.
Restraints Measure(Coords const& xyz, std::vector<std::pair<int, int> > const& bonds,
                   Bonds const& torsions) {
  Restraints r;
  r.n = static_cast<int>(xyz.size());
  std::vector<std::vector<int> > nb(xyz.size());
  for (auto const& b : bonds) {
    r.Bond(b.first, b.second, LineLength(xyz[b.first], xyz[b.second]));
    nb[b.first].push_back(b.second);
    nb[b.second].push_back(b.first);
  }
  for (size_t m = 0; m < xyz.size(); ++m) {
    for (size_t i = 0; i < nb[m].size(); ++i) {
      for (size_t j = i + 1; j < nb[m].size(); ++j) {
        r.Ang(nb[m][i], int(m), nb[m][j], Angle(xyz[nb[m][i]], xyz[m], xyz[nb[m][j]]) * kDegrees);
      }
    }
  }
  for (auto const& t : torsions) {
    r.Tor(t[0], t[1], t[2], t[3],
          DihedralAngle(xyz[t[0]], xyz[t[1]], xyz[t[2]], xyz[t[3]]) * kDegrees);
  }
  return r;
}

// The built shape equals the model's up to a rigid motion or a reflection.
void ExpectSameShape(Tree const& t, Coords const& xyz) {
  for (size_t i = 0; i < xyz.size(); ++i) {
    for (size_t j = i + 1; j < xyz.size(); ++j) {
      SCOPED_TRACE(::testing::Message() << "pair " << i << " " << j);
      EXPECT_NEAR(Distance(Coord(t, int(i)), Coord(t, int(j))), Distance(xyz[i], xyz[j]), 1e-6);
    }
  }
}

Coords Mirror(Coords xyz) {
  for (Cartesian& c : xyz) c.z = -c.z;
  return xyz;
}

// The checks print in the stream's current format: start each test from the default one.
class TreeRestraintTest : public TreeTest {
 protected:
  void SetUp() override {
    std::cout.flags(std::ios::dec | std::ios::skipws);
    std::cout.precision(6);
  }
};

TEST_F(TreeRestraintTest, NoAtomsLeavesAFilledTreeAlone) {
  Fragment const f = Chain5();
  Tree t;
  Build(t, f, 2);
  std::vector<TreeVertex*> const before = t.vertices;
  std::vector<int> const permutation = t.permutation;
  Restraints r;
  r.Bond(0, 1, 1.5);
  EXPECT_EQ(Build(t, r), "");
  EXPECT_EQ(t.vertices, before);
  EXPECT_EQ(t.permutation, permutation);
  EXPECT_EQ(t.startAtom, 0);
}

TEST_F(TreeRestraintTest, OneAtomIsARootAtTheOrigin) {
  Tree t;
  Restraints r;
  r.n = 1;
  EXPECT_EQ(Build(t, r), "");
  ASSERT_EQ(t.vertices.size(), 1u);
  TreeVertex const* v = t.vertices[0];
  EXPECT_EQ(v->parentId, -1);
  EXPECT_EQ(v->coord.length(), 0.0);
  EXPECT_EQ(v->dummyX1.length(), 0.0);
  EXPECT_EQ(v->dummyX2.length(), 0.0);
  EXPECT_TRUE(v->dummyPoints.empty());
  EXPECT_TRUE(t.ringClosures.empty());
}

TEST_F(TreeRestraintTest, TwoAtomsGetTheStartFrame) {
  Tree t;
  Restraints r;
  r.n = 2;
  r.Bond(0, 1, 1.5);
  EXPECT_EQ(Build(t, r), "");
  TreeVertex const* r0 = t.vertices[0];
  TreeVertex const* v1 = t.vertices[1];
  EXPECT_EQ(r0->dummyX1.x, 0.0);
  EXPECT_EQ(r0->dummyX1.y, -1.0);
  EXPECT_EQ(r0->dummyX2.x, -1.0);
  EXPECT_EQ(r0->dummyX2.y, -2.0);
  EXPECT_EQ(r0->length, 1.0);
  EXPECT_NEAR(r0->angle * kDegrees, 135.0, 1e-12);
  EXPECT_EQ(v1->coord.x, -1.5);
  EXPECT_EQ(v1->coord.y, 0.0);
  EXPECT_NEAR(v1->angle * kDegrees, 90.0, 1e-12);
  EXPECT_EQ(v1->torsion, 0.0);
  EXPECT_EQ(v1->length, 1.5);
  std::vector<Cartesian> const all = t.GetAllCartesians(false);
  EXPECT_NEAR(Distance(all[0], P(0, 0, 0)), 0.0, 1e-12);
  EXPECT_NEAR(Distance(all[1], P(-1.5, 0, 0)), 0.0, 1e-12);
}

TEST_F(TreeRestraintTest, ThreeAtomsKeepTheirAngleAntiToTheDummy) {
  Tree t;
  Restraints r;
  r.n = 3;
  r.Bond(0, 1, 1.5).Bond(1, 2, 1.4).Ang(0, 1, 2, 110.0);
  EXPECT_EQ(Build(t, r), "");
  EXPECT_NEAR(Distance(Coord(t, 2), Coord(t, 1)), 1.4, 1e-12);
  EXPECT_NEAR(AngleAt(t, 2, 1, 0), 110.0, 1e-9);
  const double d = DihedralAngle(Coord(t, 2), Coord(t, 1), Coord(t, 0), t.vertices[0]->dummyX1);
  EXPECT_NEAR(std::fabs(d * kDegrees), 180.0, 1e-9);
  ExpectRegeneratesBuilt(t);
}

TEST_F(TreeRestraintTest, FindAngleMatchesAnyOrder) {
  Tree t;
  Restraints r;
  r.n = 3;
  r.Bond(0, 1, 1.5).Bond(1, 2, 1.4);
  Build(t, r);
  TreeVertex const* a = t.vertices[0];
  TreeVertex const* b = t.vertices[1];
  TreeVertex const* c = t.vertices[2];
  for (Bonds const& order : {Bonds{{2, 1, 0}}, Bonds{{1, 2, 0}}, Bonds{{0, 1, 2}}}) {
    Bonds angles = order;
    angles.push_back({0, 2, 1});  // a later entry for the same atoms loses
    std::vector<double> const values = {100.0, 50.0};
    EXPECT_NEAR(FindAngle(a, b, c, angles, values), 100.0 / kDegrees, 1e-15);
    EXPECT_NEAR(FindAngle(c, a, b, angles, values), 100.0 / kDegrees, 1e-15);
  }
  EXPECT_EQ(FindAngle(a, b, c, Bonds{{0, 1, 3}}, {100.0}), 0.0);
  EXPECT_EQ(FindAngle(a, b, c, Bonds(), {}), 0.0);
}

TEST_F(TreeRestraintTest, RingClosureBondSetsNoLength) {
  Tree t;
  Restraints r;
  r.n = 3;
  r.Bond(0, 1, 1.5).Bond(1, 2, 1.4).Bond(2, 0, 9.9).Ang(0, 1, 2, 90.0);
  const std::string out = Build(t, r);
  for (TreeVertex const* v : t.vertices) EXPECT_NE(v->length, 9.9);
  EXPECT_EQ(t.vertices[1]->length, 1.5);
  EXPECT_EQ(t.vertices[2]->length, 1.4);
  ASSERT_EQ(t.ringClosures.size(), 1u);
  EXPECT_EQ(t.ringClosures[0], std::make_pair(0, 2));
  EXPECT_EQ(out, "Bad bond length(2 0): 9.9 2.05183\n");
}

TEST_F(TreeRestraintTest, KnownTorsionPositionsFollowEitherDirectionAndNeverMoveAPlacedVertex) {
  Fragment const f = Chain5();
  for (Bonds const& torsions : {Bonds{{4, 3, 2, 1}}, Bonds{{1, 2, 3, 4}}}) {
    Tree t;
    Build(t, f);
    t.vertices[4]->coord = P(0, 0, 0);
    SetKnownTorsionPositions(t.vertices, torsions);
    EXPECT_LT(Distance(t.vertices[4]->coord, f.coords[4]), 1e-9);

    t.vertices[4]->coord = P(7, 7, 7);
    SetKnownTorsionPositions(t.vertices, torsions);
    EXPECT_EQ(t.vertices[4]->coord.x, 7.0);
  }
  // An unplaced grandparent, or a chain that does not run along the torsion, places nothing.
  Tree t;
  Build(t, f);
  t.vertices[4]->coord = P(0, 0, 0);
  t.vertices[2]->coord = P(0, 0, 0);
  SetKnownTorsionPositions(t.vertices, Bonds{{4, 3, 2, 1}});
  EXPECT_EQ(t.vertices[4]->coord.length(), 0.0);
  t.vertices[2]->coord = f.coords[2];
  SetKnownTorsionPositions(t.vertices, Bonds{{4, 3, 1, 2}, {4, 3, 2}});
  EXPECT_EQ(t.vertices[4]->coord.length(), 0.0);
}

// A chain 0-1-2-3-4 with every length and angle.
Restraints Chain() {
  Restraints r;
  r.n = 5;
  r.Bond(0, 1, 1.5).Bond(1, 2, 1.5).Bond(2, 3, 1.5).Bond(3, 4, 1.5);
  r.Ang(0, 1, 2, 110).Ang(1, 2, 3, 110).Ang(2, 3, 4, 110);
  return r;
}

TEST_F(TreeRestraintTest, ChainTakesItsTorsionOrGoesAnti) {
  {
    Tree t;
    Restraints r = Chain();
    r.Tor(4, 3, 2, 1, 60.0);
    EXPECT_EQ(Build(t, r), "");
    EXPECT_NEAR(Dihedral(t, 4, 3, 2, 1), 60.0, 1e-9);
    ExpectRegeneratesBuilt(t);
  }
  {
    Tree t;
    EXPECT_EQ(Build(t, Chain()), "");
    EXPECT_NEAR(std::fabs(Dihedral(t, 4, 3, 2, 1)), 180.0, 1e-9);
    EXPECT_NEAR(t.vertices[4]->torsion, 3.141592653589793, 1e-12);
    ExpectRegeneratesBuilt(t);
  }
}

// Vertex 2 (the parent P, under 1 and 0) with three children 3, 4 and 5.
Restraints Branch() {
  Restraints r;
  r.n = 6;
  r.Bond(0, 1, 1.5).Bond(1, 2, 1.5).Bond(2, 3, 1.2).Bond(2, 4, 1.3).Bond(2, 5, 1.4);
  r.Ang(0, 1, 2, 110).Ang(1, 2, 3, 109.5).Ang(1, 2, 4, 109.5).Ang(1, 2, 5, 109.5);
  r.Ang(3, 2, 4, 109.5).Ang(4, 2, 5, 109.5).Ang(3, 2, 5, 109.5);
  return r;
}

TEST_F(TreeRestraintTest, SiblingsFollowTheAnchorOnFixedSides) {
  {
    Tree t;
    EXPECT_EQ(Build(t, Branch()), "");
    EXPECT_NEAR(std::fabs(Dihedral(t, 3, 2, 1, 0)), 180.0, 1e-9);
    EXPECT_EQ(Side(t, 2, 3, 1, 4), 1);
    EXPECT_EQ(Side(t, 2, 4, 1, 5), 1);
    ExpectRegeneratesBuilt(t);
  }
  {
    Tree t;
    Restraints r = Branch();
    r.Tor(4, 2, 1, 0, 60.0);
    EXPECT_EQ(Build(t, r), "");
    EXPECT_NEAR(Dihedral(t, 4, 2, 1, 0), 60.0, 1e-9);
    EXPECT_EQ(Side(t, 2, 4, 1, 5), 1);
    EXPECT_EQ(Side(t, 2, 4, 1, 3), -1);
    for (int j : {3, 5}) EXPECT_NEAR(AngleAt(t, j, 2, 4), 109.5, 1e-9);
    ExpectRegeneratesBuilt(t);
  }
}

TEST_F(TreeRestraintTest, ChiralCentrePicksTheSideOfEachSibling) {
  // Centre 2, grandparent 1, anchor 3; the sides of children 4 and 5 from 3 and 1.
  struct Case {
    std::vector<int> chiral;
    int side4;
    int side5;
    bool fromAnchor = true;  // both placed from the anchor at their angles to it
  };
  Case const cases[] = {
      {{2, 1, 3, 4, 1}, -1, 1},   // listed order
      {{2, 1, 3, 4, -1}, 1, -1},  // negative volume flips
      {{2, 1, 3, 4, 0}, -1, 1},   // any sign but -1 keeps the listed order
      {{2, 3, 4, 1, 1}, -1, 1},   // rotated
      {{2, 4, 1, 3, 1}, -1, 1},   // rotated twice
      {{2, 1, 4, 3, 1}, 1, -1},   // reversed: 5 is the fourth substituent
      {{2, 3, 5, 4, 1}, 1, 1},    // grandparent not listed
      {{3, 1, 3, 4, 1}, 1, -1, false},  // another centre: each child from the one before
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.chiral[0] << " " << c.chiral[1] << " " << c.chiral[2]
                                      << " " << c.chiral[3] << " " << c.chiral[4]);
    Tree t;
    Restraints r = Branch();
    r.chirals = {c.chiral};
    Build(t, r);
    EXPECT_EQ(Side(t, 2, 3, 1, 4), c.side4);
    EXPECT_EQ(Side(t, 2, 3, 1, 5), c.side5);
    if (c.fromAnchor) {
      for (int j : {4, 5}) EXPECT_NEAR(AngleAt(t, j, 2, 3), 109.5, 1e-9);
    }
  }
}

TEST_F(TreeRestraintTest, ChiralSiblingsBeforeTheAnchorTakeTheBackwardPass) {
  // Anchor 4 (known torsion). The centre puts 3 on the positive side of (4, 1) and 5 on the
  // negative; the backward pass then places 3 again, on the negative side, onto 5.
  Tree t;
  Restraints r = Branch();
  r.Tor(4, 2, 1, 0, 60.0);
  r.chirals = {{2, 1, 4, 5, 1}};
  const std::string out = Build(t, r);
  EXPECT_EQ(Side(t, 2, 4, 1, 5), -1);
  EXPECT_LT(AngleAt(t, 3, 2, 5), 1e-6);
  EXPECT_NE(out.find("Bad bond angle(3 2 5): 109.5 "), std::string::npos);

  // Listed the other way round, the centre agrees with the backward pass.
  Tree u;
  r.chirals = {{2, 1, 4, 3, 1}};
  EXPECT_EQ(Build(u, r), "");
  EXPECT_EQ(Side(u, 2, 4, 1, 5), 1);
  EXPECT_EQ(Side(u, 2, 4, 1, 3), -1);
  ExpectRegeneratesBuilt(u);
}

// A chair ring on atom `t1`: atoms 0 and 1 lead to it unless it is atom 1 itself, and atom
// `t1` carries one more substituent.
Coords RingModel(bool onRootChild) {
  Coords ring;
  for (int k = 0; k < 6; ++k) {
    const double a = k * kPi / 3.0;
    ring.push_back(P(1.45 * std::cos(a), 1.45 * std::sin(a), k % 2 ? 0.25 : -0.25));
  }
  Coords xyz;
  if (onRootChild) {
    xyz.push_back(P(2.9, 0.3, -0.7));
  } else {
    xyz.push_back(P(3.4, 1.4, -0.5));
    xyz.push_back(P(2.9, 0.1, -0.7));
  }
  xyz.insert(xyz.end(), ring.begin(), ring.end());
  xyz.push_back(P(1.6, -0.4, -1.7));
  return xyz;
}

struct RingCase {
  bool onRootChild;
  bool mirrored;
};

TEST_F(TreeRestraintTest, SixRingsCloseOnEitherSide) {
  for (RingCase const c : {RingCase{false, false}, RingCase{false, true}, RingCase{true, false},
                           RingCase{true, true}}) {
    SCOPED_TRACE(::testing::Message() << "root child " << c.onRootChild << " mirrored "
                                      << c.mirrored);
    Coords xyz = RingModel(c.onRootChild);
    if (c.mirrored) xyz = Mirror(xyz);
    // t1 is the first ring atom; the closing bond joins it to the last, t2, child of F.
    const int t1 = c.onRootChild ? 1 : 2;
    const int F = t1 + 4, t2 = t1 + 5, sub = t1 + 6;
    std::vector<std::pair<int, int> > bonds;
    for (int i = 0; i < t1; ++i) bonds.push_back({i, i + 1});
    for (int i = t1; i < t2; ++i) bonds.push_back({i, i + 1});
    bonds.push_back({t2, t1});
    bonds.push_back({t1, sub});
    Bonds torsions;
    for (int v = 3; v < F; ++v) torsions.push_back({v, v - 1, v - 2, v - 3});
    torsions.push_back({t1 + 1, t1, t2, F});
    Restraints const r = Measure(xyz, bonds, torsions);
    Tree t;
    EXPECT_EQ(Build(t, r), "");
    ExpectSameShape(t, xyz);
    ExpectRegeneratesBuilt(t);
    EXPECT_EQ(t.ringClosures.size(), 1u);
  }
}

TEST_F(TreeRestraintTest, ChecksReportWhatTheTreeMisses) {
  {
    // Bond, angle and torsion restraints the chain cannot meet; the stream's default format.
    Tree t;
    Restraints r;
    r.n = 4;
    r.Bond(0, 1, 1.0).Bond(1, 2, 1.0).Bond(2, 3, 1.0).Bond(0, 2, 5.0);
    r.Ang(0, 1, 2, 90.0).Ang(1, 2, 3, 90.0).Ang(0, 2, 3, 30.0);
    r.Tor(3, 2, 1, 0, 60.0).Tor(0, 1, 2, 3, 100.0);
    const std::string out = Build(t, r);
    std::ostringstream angle;
    angle << AngleAt(t, 0, 2, 3);
    EXPECT_EQ(out, "Bad bond length(0 2): 5 1.41421\n"
                   "Bad bond angle(0 2 3): 30 " + angle.str() + "\n"
                   "Bad torsion angle(3 2 1 0): 60 100\n");
    EXPECT_GT(std::fabs(AngleAt(t, 0, 2, 3) - 30.0), 1.0);
  }
  {
    // The later of two values for one angle is the vertex's own; the earlier placed it.
    Tree t;
    Restraints r;
    r.n = 4;
    r.Bond(0, 1, 1.0).Bond(1, 2, 1.0).Bond(1, 3, 1.0);
    r.Ang(0, 1, 2, 110).Ang(2, 1, 3, 110).Ang(0, 1, 3, 100).Ang(3, 1, 0, 120);
    const std::string out = Build(t, r);
    std::ostringstream expected;
    TreeVertex* v = t.vertices[3];
    const Cartesian regenerated = t.GetCartesian(v);
    expected << "Potential problem in Tree calculation[3]: " << regenerated << ", " << v->coord
             << " (" << Distance(regenerated, v->coord) << ")\n"
             << "Bad bond angle(3 1 0): 120.000000 100.000000\n";
    EXPECT_EQ(out, expected.str());
    EXPECT_NEAR(Distance(regenerated, v->coord), 2 * std::sin(10 / kDegrees), 1e-9);
  }
}

TEST_F(TreeRestraintTest, ChecksWriteNumbersInTheCFormWhateverTheStreamLocale) {
  // A comma-decimal locale that groups thousands; the messages keep the C form.
  Tree t;
  Restraints r;
  r.n = 3;
  r.Bond(0, 1, 1.5).Bond(1, 2, 1.4).Bond(2, 0, 1234.5).Ang(0, 1, 2, 90.0);
  const std::locale saved = std::cout.imbue(std::locale("de_DE.UTF-8"));
  const std::string out = Build(t, r);
  std::cout.imbue(saved);
  EXPECT_EQ(out, "Bad bond length(2 0): 1234.5 2.05183\n");
}

TEST_F(TreeRestraintTest, TorsionsNearTheSeam) {
  // The later entry sets the vertex; the check compares each entry with the dihedral.
  struct Case {
    double first;
    double second;
    std::string out;
  };
  Case const cases[] = {
      {179.5, -179.5, ""},
      {-179.5, 179.5, "Bad torsion angle(3 2 1 0): -179.5 179.5\n"},
      {180.0, 180.0, ""},
      {-180.0, 179.5, "Bad torsion angle(3 2 1 0): -180 179.5\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.first);
    Tree t;
    Restraints r;
    r.n = 4;
    r.Bond(0, 1, 1.0).Bond(1, 2, 1.0).Bond(2, 3, 1.0).Ang(0, 1, 2, 100).Ang(1, 2, 3, 100);
    r.Tor(3, 2, 1, 0, c.first).Tor(0, 1, 2, 3, c.second);
    EXPECT_EQ(Build(t, r), c.out);
  }
}

TEST_F(TreeRestraintTest, MissingAngleGivesFinitePositions) {
  Tree t;
  Restraints r;
  r.n = 5;
  r.Bond(0, 1, 1.5).Bond(1, 2, 1.2).Bond(2, 3, 1.4).Bond(3, 4, 1.1).Ang(2, 3, 4, 110);
  Build(t, r);
  EXPECT_EQ(t.vertices[2]->angle, 0.0);
  std::vector<Cartesian> all;
  qeltest::Capture([&] { all = t.GetAllCartesians(false); });
  for (Cartesian const& c : all) {
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
  }
  for (TreeVertex const* v : t.vertices) {
    EXPECT_TRUE(std::isfinite(v->coord.x) && std::isfinite(v->coord.y) &&
                std::isfinite(v->coord.z));
  }
}

TEST_F(TreeRestraintTest, MalformedEntriesAreLeftOut) {
  Restraints good = Branch();
  good.Tor(4, 2, 1, 0, 60.0);
  good.chirals = {{2, 1, 4, 5, 1}};
  Restraints bad = good;
  bad.bonds.push_back({2, 6});
  bad.lengths.push_back(1.0);
  bad.bonds.push_back({-1, 2});
  bad.lengths.push_back(1.0);
  bad.bonds.push_back({3});
  bad.lengths.push_back(1.0);
  bad.bonds.push_back({3, 4});  // no length
  bad.angles.insert(bad.angles.begin(), {1, 2, 60});
  bad.angleValues.insert(bad.angleValues.begin(), 10.0);
  bad.angles.push_back({1, 2});
  bad.angleValues.push_back(10.0);
  bad.torsions.insert(bad.torsions.begin(), {5, 2, 1, 6});
  bad.torsionValues.insert(bad.torsionValues.begin(), 10.0);
  bad.torsions.push_back({5, 2, 1});
  bad.torsionValues.push_back(10.0);
  bad.torsions.push_back({3, 2, 1, 0});  // no value
  bad.chirals.insert(bad.chirals.begin(), {2, 1, 4, 5});
  bad.chirals.insert(bad.chirals.begin(), {2, 1, 4, 6, 1});  // would flip the side
  Tree expected;
  const std::string out = Build(expected, good);
  Tree t;
  EXPECT_EQ(Build(t, bad), out);
  ASSERT_EQ(t.vertices.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_LT(Distance(Coord(t, i), Coord(expected, i)), 1e-12);
  EXPECT_EQ(t.connectivity, expected.connectivity);
}

TEST_F(TreeRestraintTest, RestraintConstructorBuildsTheSameTree) {
  Restraints const r = Branch();
  Tree a;
  Build(a, r);
  std::string out = qeltest::Capture([&] {
                      Tree b(r.n, r.bonds, r.lengths, r.angles, r.angleValues, r.torsions,
                             r.torsionValues, r.chirals);
                      ASSERT_EQ(b.vertices.size(), a.vertices.size());
                      for (size_t i = 0; i < a.vertices.size(); ++i) {
                        EXPECT_EQ(Distance(b.vertices[i]->coord, a.vertices[i]->coord), 0.0);
                      }
                    }).out;
  EXPECT_EQ(out, "");
}

TEST_F(TreeRestraintTest, FurtherTreesStayAtTheOrigin) {
  Tree t;
  Restraints r;
  r.n = 4;
  r.Bond(0, 1, 1.5).Bond(2, 3, 1.5);
  const std::string out = Build(t, r);
  EXPECT_EQ(t.vertices[2]->parentId, -1);
  EXPECT_EQ(t.vertices[3]->parentId, 2);
  EXPECT_EQ(Coord(t, 2).length(), 0.0);
  EXPECT_EQ(Coord(t, 3).length(), 0.0);
  EXPECT_NE(out.find("Bad bond length(2 3): "), std::string::npos);
}

}  // namespace
