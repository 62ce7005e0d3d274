// Hydrogen bonds on hand-typed molecules: hydroxyl pairs judged on heavy atoms, amide donors
// judged on their hydrogens, the limits, two sets, models and ensembles, the listing, and the
// backbone of a real zinc finger.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "molecule/hbond.h"
#include "tests/molecule/chainsmith_hbond_fixture.h"

namespace {

using hbtest::Bond;
using moltest::AtomAt;

struct Pos {
  double x, y, z;
};

// "first-second label" of every connection, atom names only.
std::vector<std::string> Listed(CHBond const& hb) {
  std::vector<std::string> out;
  for (size_t i = 0; i < hb.connections.atoms1.size(); ++i) {
    std::string s = std::string(hb.connections.atoms1[i]->name) + "-" +
                    hb.connections.atoms2[i]->name + " " + hb.connections.drawables[i].label;
    out.push_back(s);
  }
  return out;
}

// Two serines of chain A whose hydroxyls (CB-OG, OG type OH1) point at each other along x,
// `gap` apart; serials from `serial`; in every model of `models`.
moltest::Pdb Hydroxyls(double gap, int serial = 1, int models = 1) {
  moltest::Pdb pdb;
  pdb.Serial(serial);
  for (int m = 1; m <= models; ++m) {
    if (models > 1) pdb.Model(m).Serial(serial);
    pdb.Atom(" CB ", "SER", 'A', "1", 0.0, 0.0, 0.0, " C")
        .Atom(" OG ", "SER", 'A', "1", 1.43, 0.0, 0.0, " O")
        .Atom(" OG ", "SER", 'A', "2", 1.43 + gap, 0.0, 0.0, " O")
        .Atom(" CB ", "SER", 'A', "2", 2.86 + gap, 0.0, 0.0, " C");
    if (models > 1) pdb.EndModel();
  }
  return pdb;
}

void TypeHydroxyls(hbtest::Typing& typing, CMMANManager& mol) {
  for (int m = 1; m <= mol.GetNumberOfModels(); ++m) {
    std::string const p = "/" + std::to_string(m) + "/A/";
    CAtom* cb1 = AtomAt(mol, (p + "1/CB").c_str());
    CAtom* og1 = AtomAt(mol, (p + "1/OG").c_str());
    CAtom* og2 = AtomAt(mol, (p + "2/OG").c_str());
    CAtom* cb2 = AtomAt(mol, (p + "2/CB").c_str());
    for (CAtom* c : {cb1, cb2}) typing.Type(mol, c, "C");
    for (CAtom* o : {og1, og2}) typing.Type(mol, o, "OH1");
    Bond(cb1, og1);
    Bond(cb2, og2);
  }
}

TEST(HBond, HydroxylPairListedOnceLowerSerialFirst) {
  hbtest::Typing typing;
  auto mol = typing.Read(Hydroxyls(2.8));
  TypeHydroxyls(typing, *mol);
  CHBond hb(mol.get());
  EXPECT_EQ(hb.Calculate(false), 0);
  ASSERT_EQ(hb.connections.atoms1.size(), 1u);
  EXPECT_EQ(hb.connections.atoms1[0]->serNum, 2);
  EXPECT_EQ(hb.connections.atoms2[0]->serNum, 3);
  EXPECT_EQ(hb.connections.drawables[0].label, "2.8");
  // A selection of residue 1 alone holds no acceptor partner.
  CHBond one(mol.get(), moltest::SelectCid(*mol, "/1/A/1/*"));
  EXPECT_EQ(one.Calculate(false), 0);
  EXPECT_TRUE(one.connections.atoms1.empty());
  // Called twice, the list holds every bond twice.
  EXPECT_EQ(hb.Calculate(true), 0);
  EXPECT_EQ(hb.connections.atoms1.size(), 2u);
}

// An amide donor N (with CA behind it on -x) and hydrogens, an acceptor O at (2.9, 0, 0) and
// the acceptor's carbon, bonded to it or not.
struct AmideCase {
  const char* what;
  std::vector<Pos> hydrogens;
  Pos carbon;
  bool bonded;
  std::vector<std::pair<std::string, std::string>> expected;  // (first end, label)
};

TEST(HBond, AmideDonorJudgedOnHydrogensOrHeavyAtoms) {
  AmideCase const cases[] = {
      {"one qualifying hydrogen", {{1.0, 0.0, 0.0}}, {4.13, 0, 0}, true, {{"H", "1.9"}}},
      {"two qualifying hydrogens",
       {{0.9, 0.43, 0.0}, {0.9, -0.43, 0.0}},
       {4.13, 0, 0},
       true,
       {{"H", "2.0"}, {"H2", "2.0"}}},
      {"hydrogen failing the angle and distance", {{0.0, 1.0, 0.0}}, {4.13, 0, 0}, true, {}},
      {"no hydrogen: heavy atoms", {}, {4.13, 0, 0}, true, {{"N", "2.9"}}},
      {"acceptor carbon pointing back", {}, {2.0, 0.5, 0.0}, true, {}},
      {"hydrogen with the acceptor carbon pointing back", {{1.0, 0.0, 0.0}}, {2.0, 0.5, 0.0},
       true, {}},
      {"the same acceptor without bonds", {}, {2.0, 0.5, 0.0}, false, {{"N", "2.9"}}},
      {"hydrogen with an unbonded acceptor", {{0.95, 0.3, 0.0}}, {2.0, 0.5, 0.0}, false,
       {{"H", "2.0"}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    hbtest::Typing typing;
    moltest::Pdb pdb;
    pdb.Atom(" CA ", "GLY", 'A', "1", -1.45, 0.0, 0.0, " C")
        .Atom(" N  ", "GLY", 'A', "1", 0.0, 0.0, 0.0, " N");
    const char* names[] = {" H  ", " H2 "};
    for (size_t h = 0; h < c.hydrogens.size(); ++h)
      pdb.Atom(names[h], "GLY", 'A', "1", c.hydrogens[h].x, c.hydrogens[h].y, c.hydrogens[h].z,
               " H");
    pdb.Atom(" O  ", "GLY", 'A', "2", 2.9, 0.0, 0.0, " O")
        .Atom(" C  ", "GLY", 'A', "2", c.carbon.x, c.carbon.y, c.carbon.z, " C");
    auto mol = typing.Read(pdb);
    CAtom* ca = AtomAt(*mol, "/1/A/1/CA");
    CAtom* n = AtomAt(*mol, "/1/A/1/N");
    CAtom* o = AtomAt(*mol, "/1/A/2/O");
    CAtom* cc = AtomAt(*mol, "/1/A/2/C");
    typing.Type(*mol, ca, "C");
    typing.Type(*mol, n, "NH1");
    typing.Type(*mol, o, "O");
    typing.Type(*mol, cc, "C");
    Bond(ca, n);
    if (c.bonded) Bond(o, cc);
    for (size_t h = 0; h < c.hydrogens.size(); ++h) {
      CAtom* hy = AtomAt(*mol, (std::string("/1/A/1/") + (h ? "H2" : "H")).c_str());
      typing.Type(*mol, hy, "HNH1");
      Bond(n, hy);
    }
    CHBond hb(mol.get());
    EXPECT_EQ(hb.Calculate0(0), 0);
    std::vector<std::pair<std::string, std::string>> got;
    for (size_t i = 0; i < hb.connections.atoms1.size(); ++i) {
      got.push_back({moltest::Trimmed(hb.connections.atoms1[i]->name),
                     hb.connections.drawables[i].label});
      EXPECT_EQ(hb.connections.atoms2[i], o);
    }
    EXPECT_EQ(got, c.expected);
  }
}

// Heavy-atom donor N with CA on -x and an acceptor O at distance d along a direction `deg`
// degrees off x, with the hydrogen-to-acceptor limit tested through a hydrogen at (1, 0, 0).
TEST(HBond, Limits) {
  struct {
    const char* what;
    double d;
    double deg;  // angle CA-N...O is 180 - deg
    bool hydrogen;
    bool listed;
  } const cases[] = {
      {"D-A below 2.0", 1.99, 0.0, false, false},   {"D-A just above 2.0", 2.01, 0.0, false, true},
      {"D-A just below 3.9", 3.89, 0.0, false, true}, {"D-A past 3.9", 3.91, 0.0, false, false},
      {"H-A 2.49", 3.49, 0.0, true, true},            {"H-A 2.5 is too far", 3.5, 0.0, true, false},
      {"X-D...A 91 degrees", 2.9, 89.0, false, true}, {"X-D...A 89 degrees", 2.9, 91.0, false, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    hbtest::Typing typing;
    double const r = c.deg * M_PI / 180.0;
    moltest::Pdb pdb;
    pdb.Atom(" CA ", "GLY", 'A', "1", -1.45, 0.0, 0.0, " C")
        .Atom(" N  ", "GLY", 'A', "1", 0.0, 0.0, 0.0, " N");
    if (c.hydrogen) pdb.Atom(" H  ", "GLY", 'A', "1", 1.0, 0.0, 0.0, " H");
    pdb.Atom(" O  ", "GLY", 'A', "2", c.d * std::cos(r), c.d * std::sin(r), 0.0, " O");
    auto mol = typing.Read(pdb);
    typing.Type(*mol, AtomAt(*mol, "/1/A/1/CA"), "C");
    typing.Type(*mol, AtomAt(*mol, "/1/A/1/N"), "NH1");
    typing.Type(*mol, AtomAt(*mol, "/1/A/2/O"), "O");
    Bond(AtomAt(*mol, "/1/A/1/CA"), AtomAt(*mol, "/1/A/1/N"));
    if (c.hydrogen) {
      typing.Type(*mol, AtomAt(*mol, "/1/A/1/H"), "HNH1");
      Bond(AtomAt(*mol, "/1/A/1/N"), AtomAt(*mol, "/1/A/1/H"));
    }
    CHBond hb(mol.get());
    hb.Calculate(false);
    EXPECT_EQ(hb.connections.atoms1.size(), c.listed ? 1u : 0u);
  }
  // Angles are given in degrees: a 170-degree minimum at the donor refuses a 175-degree bond
  // only when it is raised above it.
  hbtest::Typing typing;
  moltest::Pdb pdb;
  double const r = 5.0 * M_PI / 180.0;
  pdb.Atom(" CA ", "GLY", 'A', "1", -1.45, 0.0, 0.0, " C")
      .Atom(" N  ", "GLY", 'A', "1", 0.0, 0.0, 0.0, " N")
      .Atom(" O  ", "GLY", 'A', "2", 2.9 * std::cos(r), 2.9 * std::sin(r), 0.0, " O");
  auto mol = typing.Read(pdb);
  typing.Type(*mol, AtomAt(*mol, "/1/A/1/CA"), "C");
  typing.Type(*mol, AtomAt(*mol, "/1/A/1/N"), "NH1");
  typing.Type(*mol, AtomAt(*mol, "/1/A/2/O"), "O");
  Bond(AtomAt(*mol, "/1/A/1/CA"), AtomAt(*mol, "/1/A/1/N"));
  for (double minimum : {170.0, 176.0}) {
    double params[7] = {2.0, 3.9, 2.5, minimum, 90.0, 90.0, 90.0};
    CHBond hb(mol.get());
    hb.SetParams(7, params);
    hb.Calculate(false);
    EXPECT_EQ(hb.connections.atoms1.size(), minimum < 175.0 ? 1u : 0u) << minimum;
  }
}

// Each angle exactly at its right-angle default: the donor angle is kept (at least), the
// acceptor and hydrogen angles refused (strictly above). Side lengths of 3-4-5 triangles keep
// the cosines exactly 0.
TEST(HBond, AnglesAtTheirLimits) {
  struct {
    const char* what;
    Pos ca, h, o;
    bool hydrogen, acceptorCarbon;
    Pos c;
    bool listed;
  } const cases[] = {
      {"X-D...A at 90", {-1.5, 0, 0}, {}, {0, 2, 0}, false, false, {}, true},
      {"X-D...A at 180", {-1.5, 0, 0}, {}, {2, 0, 0}, false, false, {}, true},
      {"D...A-AA at 90", {-1.5, 0, 0}, {}, {3, 0, 0}, false, true, {3, 1.25, 0}, false},
      {"D...A-AA past 90", {-1.5, 0, 0}, {}, {3, 0, 0}, false, true, {3.25, 1.25, 0}, true},
      {"D-H...A at 90", {-1.5, 0, 0}, {1.5, 0, 0}, {1.5, 2, 0}, true, false, {}, false},
      {"H...A-AA at 90", {-1.5, 0, 0}, {1, 0, 0}, {3, 0, 0}, true, true, {3, 1.5, 0}, false},
      {"H...A-AA past 90", {-1.5, 0, 0}, {1, 0, 0}, {3, 0, 0}, true, true, {3.25, 1.5, 0}, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    hbtest::Typing typing;
    moltest::Pdb pdb;
    pdb.Atom(" CA ", "GLY", 'A', "1", c.ca.x, c.ca.y, c.ca.z, " C")
        .Atom(" N  ", "GLY", 'A', "1", 0.0, 0.0, 0.0, " N");
    if (c.hydrogen) pdb.Atom(" H  ", "GLY", 'A', "1", c.h.x, c.h.y, c.h.z, " H");
    pdb.Atom(" O  ", "GLY", 'A', "2", c.o.x, c.o.y, c.o.z, " O");
    if (c.acceptorCarbon) pdb.Atom(" C  ", "GLY", 'A', "2", c.c.x, c.c.y, c.c.z, " C");
    auto mol = typing.Read(pdb);
    typing.Type(*mol, AtomAt(*mol, "/1/A/1/CA"), "C");
    typing.Type(*mol, AtomAt(*mol, "/1/A/1/N"), "NH1");
    typing.Type(*mol, AtomAt(*mol, "/1/A/2/O"), "O");
    Bond(AtomAt(*mol, "/1/A/1/CA"), AtomAt(*mol, "/1/A/1/N"));
    if (c.hydrogen) {
      typing.Type(*mol, AtomAt(*mol, "/1/A/1/H"), "HNH1");
      Bond(AtomAt(*mol, "/1/A/1/N"), AtomAt(*mol, "/1/A/1/H"));
    }
    if (c.acceptorCarbon) {
      typing.Type(*mol, AtomAt(*mol, "/1/A/2/C"), "C");
      Bond(AtomAt(*mol, "/1/A/2/O"), AtomAt(*mol, "/1/A/2/C"));
    }
    CHBond hb(mol.get());
    EXPECT_EQ(hb.Calculate(false), 0);
    EXPECT_EQ(hb.connections.atoms1.size(), c.listed ? 1u : 0u);
  }
}

// The hydroxyl pair plus an amide donor whose hydrogen reaches the second hydroxyl.
std::unique_ptr<hbtest::Molecule> Mixed(hbtest::Typing& typing) {
  moltest::Pdb pdb = Hydroxyls(2.8);
  pdb.Atom(" CA ", "GLY", 'A', "3", 4.23, 4.35, 0.0, " C")
      .Atom(" N  ", "GLY", 'A', "3", 4.23, 2.9, 0.0, " N")
      .Atom(" H  ", "GLY", 'A', "3", 4.23, 1.9, 0.0, " H");
  auto mol = typing.Read(pdb);
  TypeHydroxyls(typing, *mol);
  typing.Type(*mol, AtomAt(*mol, "/1/A/3/CA"), "C");
  typing.Type(*mol, AtomAt(*mol, "/1/A/3/N"), "NH1");
  typing.Type(*mol, AtomAt(*mol, "/1/A/3/H"), "HNH1");
  Bond(AtomAt(*mol, "/1/A/3/CA"), AtomAt(*mol, "/1/A/3/N"));
  Bond(AtomAt(*mol, "/1/A/3/N"), AtomAt(*mol, "/1/A/3/H"));
  return mol;
}

TEST(HBond, TwoSetsOfOneMolecule) {
  hbtest::Typing typing;
  auto mol = Mixed(typing);
  // The single set: the hydroxyl pair once, the amide hydrogen to the second hydroxyl once.
  CHBond single(mol.get());
  single.Calculate(false);
  EXPECT_EQ(Listed(single), (std::vector<std::string>{" OG - OG  2.8", " H  - OG  1.9"}));
  // Both sets the whole molecule: the heavy-atom bond in the overlap once, the hydrogen bond
  // once per pass, its ends swapped the second time.
  int const all1 = moltest::SelectAll(*mol);
  int const all2 = moltest::SelectAll(*mol);
  CHBond both(mol.get(), all1, nullptr, all2);
  EXPECT_EQ(both.Calculate(false), 0);
  EXPECT_EQ(Listed(both), (std::vector<std::string>{" OG - OG  2.8", " H  - OG  1.9",
                                                    " OG - H   1.9"}));
  // Disjoint sets: residue 3 against residue 2. The first end always comes from the first set.
  CHBond apart(mol.get(), moltest::SelectCid(*mol, "/1/A/3/*"), nullptr,
               moltest::SelectCid(*mol, "/1/A/2/*"));
  apart.Calculate(false);
  EXPECT_EQ(Listed(apart), (std::vector<std::string>{" H  - OG  1.9"}));
  CHBond reversed(mol.get(), moltest::SelectCid(*mol, "/1/A/2/*"), nullptr,
                  moltest::SelectCid(*mol, "/1/A/3/*"));
  reversed.Calculate(false);
  EXPECT_EQ(Listed(reversed), (std::vector<std::string>{" OG - H   1.9"}));
}

// A set whose selection holds nothing finds nothing, whether the selection matched no atom or
// was never filled.
TEST(HBond, ASetThatSelectsNothing) {
  hbtest::Typing typing;
  auto mol = Mixed(typing);
  int const all = moltest::SelectAll(*mol);
  int const matchedNothing = moltest::SelectCid(*mol, "/1/Q/*/*");
  int const neverFilled = mol->NewSelection();
  for (int empty : {matchedNothing, neverFilled}) {
    SCOPED_TRACE(empty);
    CHBond single(mol.get(), empty);
    EXPECT_EQ(single.Calculate(false), 0);
    EXPECT_EQ(Listed(single), std::vector<std::string>{});
    CHBond second(mol.get(), all, nullptr, empty);
    EXPECT_EQ(second.Calculate(false), 0);
    EXPECT_EQ(Listed(second), std::vector<std::string>{});
    CHBond first(mol.get(), empty, nullptr, all);
    EXPECT_EQ(first.Calculate(false), 0);
    EXPECT_EQ(Listed(first), std::vector<std::string>{});
  }
}

TEST(HBond, TwoMolecules) {
  hbtest::Typing typing;
  // Each molecule holds one serine; the second numbered from 10.
  moltest::Pdb a, b;
  a.Atom(" CB ", "SER", 'A', "1", 0.0, 0.0, 0.0, " C").Atom(" OG ", "SER", 'A', "1", 1.43, 0, 0, " O");
  b.Serial(10)
      .Atom(" OG ", "SER", 'B', "5", 4.23, 0.0, 0.0, " O")
      .Atom(" CB ", "SER", 'B', "5", 5.66, 0.0, 0.0, " C");
  auto m1 = typing.Read(a);
  auto m2 = typing.Read(b);
  for (auto* m : {m1.get(), m2.get()}) {
    std::string const chain = m == m1.get() ? "/1/A/1/" : "/1/B/5/";
    typing.Type(*m, AtomAt(*m, (chain + "CB").c_str()), "C");
    typing.Type(*m, AtomAt(*m, (chain + "OG").c_str()), "OH1");
    Bond(AtomAt(*m, (chain + "CB").c_str()), AtomAt(*m, (chain + "OG").c_str()));
  }
  CHBond hb(m1.get(), -1, m2.get(), -1);
  EXPECT_EQ(hb.Calculate(false), 0);
  ASSERT_EQ(hb.connections.atoms1.size(), 1u);
  EXPECT_EQ(hb.connections.atoms1[0]->GetCoordHierarchy(), m1.get());
  EXPECT_EQ(hb.connections.atoms2[0]->GetCoordHierarchy(), m2.get());
  EXPECT_EQ(hb.Print(false), std::string(
      "Neighb set1 (N1)    Hbond atom set1(B1) Hbond atom set2 (B2)Neighb set2 (N2)    \n"
      "         N1-B1-B2 angle      B1-B2 distance      B1-B2-N2 angle\n\n") +
      "B/5(SER)/OG         A/1(SER)/OG\n");
}

// A ligand file and a protein file both numbered from 1: the two hydroxyl oxygens carry one
// serial number, and the pair met from both sides is still listed once, set 1 first.
TEST(HBond, TwoMoleculesNumberedAlike) {
  hbtest::Typing typing;
  moltest::Pdb a, b;
  a.Atom(" CB ", "SER", 'A', "1", 0.0, 0.0, 0.0, " C").Atom(" OG ", "SER", 'A', "1", 1.43, 0, 0, " O");
  b.Atom(" CB ", "SER", 'B', "5", 5.66, 0.0, 0.0, " C")
      .Atom(" OG ", "SER", 'B', "5", 4.23, 0.0, 0.0, " O");
  auto m1 = typing.Read(a);
  auto m2 = typing.Read(b);
  for (auto* m : {m1.get(), m2.get()}) {
    std::string const res = m == m1.get() ? "/1/A/1/" : "/1/B/5/";
    typing.Type(*m, AtomAt(*m, (res + "CB").c_str()), "C");
    typing.Type(*m, AtomAt(*m, (res + "OG").c_str()), "OH1");
    Bond(AtomAt(*m, (res + "CB").c_str()), AtomAt(*m, (res + "OG").c_str()));
  }
  ASSERT_EQ(AtomAt(*m1, "/1/A/1/OG")->serNum, AtomAt(*m2, "/1/B/5/OG")->serNum);
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "ligand first" : "protein first");
    CHBond hb(swapped ? m2.get() : m1.get(), -1, swapped ? m1.get() : m2.get(), -1);
    EXPECT_EQ(hb.Calculate(false), 0);
    ASSERT_EQ(hb.connections.atoms1.size(), 1u);
    EXPECT_EQ(hb.connections.atoms1[0]->GetCoordHierarchy(), swapped ? m2.get() : m1.get());
    EXPECT_EQ(hb.connections.atoms2[0]->GetCoordHierarchy(), swapped ? m1.get() : m2.get());
    EXPECT_EQ(hb.connections.drawables[0].label, "2.8");
  }
}

TEST(HBond, ModelsAndEnsembles) {
  hbtest::Typing typing;
  auto mol = typing.Read(Hydroxyls(2.8, 1, 2));
  TypeHydroxyls(typing, *mol);
  struct {
    int model;
    size_t listed;
  } const cases[] = {{0, 2}, {1, 1}, {2, 1}, {3, 2}};
  for (auto const& c : cases) {
    CHBond hb(mol.get());
    EXPECT_EQ(hb.Calculate0(c.model), 0);
    ASSERT_EQ(hb.connections.atoms1.size(), c.listed) << c.model;
    // Never a bond between the conformers of two models.
    for (size_t i = 0; i < c.listed; ++i)
      EXPECT_EQ(hb.connections.atoms1[i]->GetModelNum(), hb.connections.atoms2[i]->GetModelNum());
  }
  CHBond byModel(mol.get());
  EXPECT_EQ(byModel.Calculate(true), 0);
  EXPECT_EQ(byModel.connections.atoms1.size(), 2u);
}

TEST(HBond, StatusesWithoutTyping) {
  hbtest::Typing typing;
  auto engine = typing.Read(Hydroxyls(2.8));
  TypeHydroxyls(typing, *engine);
  auto plain = moltest::Read(Hydroxyls(2.8));
  struct {
    const char* what;
    CMMUTManager* first;
    CMMUTManager* second;
  } const cases[] = {
      {"plain first molecule", plain.get(), nullptr},
      {"plain second molecule", engine.get(), plain.get()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    CHBond hb(c.first, -1, c.second, -1);
    EXPECT_EQ(hb.Calculate0(0), 2);
    EXPECT_EQ(hb.Calculate(true), 2);
    EXPECT_EQ(hb.Calculate(false), 2);
    EXPECT_TRUE(hb.connections.atoms1.empty());
  }
}

TEST(HBond, PrintFullAndBrief) {
  hbtest::Typing typing;
  auto mol = Mixed(typing);
  CHBond hb(mol.get());
  hb.Calculate(false);
  std::string const head =
      "Neighb set1 (N1)    Hbond atom set1(B1) Hbond atom set2 (B2)Neighb set2 (N2)    \n"
      "         N1-B1-B2 angle      B1-B2 distance      B1-B2-N2 angle\n\n";
  EXPECT_EQ(hb.Print(true),
            head +
                "A/1(SER)/CB         A/1(SER)/OG         A/2(SER)/OG         A/2(SER)/CB\n"
                "         180.00              2.80                180.00              \n"
                "A/3(GLY)/N          A/3(GLY)/H          A/2(SER)/OG         A/2(SER)/CB\n"
                "         180.00              1.90                90.00               \n");
  EXPECT_EQ(hb.Print(false), head +
                                 "A/2(SER)/OG         A/1(SER)/OG\n"
                                 "A/2(SER)/OG         A/3(GLY)/H\n");
  // The listing keeps its decimal points under a comma-decimal global locale.
  {
    std::string const classic = hb.Print(true);
    std::locale const saved = std::locale::global(std::locale("de_DE.UTF-8"));
    std::string const comma = hb.Print(true);
    std::locale::global(saved);
    EXPECT_EQ(comma, classic);
  }
  // Ends without bonds: empty neighbour labels and angles of 0.
  moltest::Pdb waters;
  waters.Atom(" O  ", "HOH", 'W', "1", 0.0, 0.0, 0.0, " O")
      .Atom(" O  ", "HOH", 'W', "2", 2.8, 0.0, 0.0, " O");
  auto lone = typing.Read(waters);
  typing.Type(*lone, AtomAt(*lone, "/1/W/1/O"), "OH1");
  typing.Type(*lone, AtomAt(*lone, "/1/W/2/O"), "OH1");
  CHBond water(lone.get());
  water.Calculate(false);
  EXPECT_EQ(water.Print(true), head +
                                   "                    W/1(HOH)/O          W/2(HOH)/O          \n"
                                   "         0.00                2.80                0.00                \n");
}

}  // namespace

namespace {

// Zinc finger 1ard from mustang-testdata, its backbone typed by hand (N a donor except in
// proline, O an acceptor, every other atom neither) and its heavy atoms bonded by distance:
// the hairpin's N of C106 to the O of R111, and the helix's i to i + 4 bonds from R115.
TEST(HBond, ZincFingerBackbone) {
  hbtest::Typing typing;
  auto mol = std::make_unique<hbtest::Molecule>(typing.dict(), nullptr);
  ASSERT_EQ(mol->ReadCoorFile("/usr/share/doc/mustang-testdata/examples/pdbs/1ard.pdb"), 0);
  mol->energyTypeHandle = mol->RegisterUDInteger(mmdb::UDR_ATOM, "atomEnergyType");
  PPCAtom atoms = nullptr;
  int n = 0;
  mol->GetAtomTable(atoms, n);
  std::vector<CAtom*> heavy;
  for (int i = 0; i < n; ++i) {
    CAtom* a = atoms[i];
    if (!a || std::string(a->element) == " H") continue;
    std::string const name = a->name;
    bool const proline = std::string(a->GetResName()) == "PRO";
    typing.Type(*mol, a, name == " N  " && !proline ? "NH1" : name == " O  " ? "O" : "C");
    heavy.push_back(a);
  }
  for (size_t i = 0; i < heavy.size(); ++i)
    for (size_t j = i + 1; j < heavy.size(); ++j)
      if (mol->BondLength(heavy[i], heavy[j]) < 1.9) Bond(heavy[i], heavy[j]);
  CHBond hb(mol.get());
  EXPECT_EQ(hb.Calculate(false), 0);
  std::vector<std::string> pairs;
  for (size_t i = 0; i < hb.connections.atoms1.size(); ++i)
    pairs.push_back(mol->AtomLabel_atom(hb.connections.atoms1[i]) + " " +
                    mol->AtomLabel_atom(hb.connections.atoms2[i]));
  auto has = [&](const std::string& pair) {
    return std::find(pairs.begin(), pairs.end(), pair) != pairs.end();
  };
  EXPECT_TRUE(has("D/106(CYS)/N D/111(ARG)/O"));
  const char* const helix[] = {"115(ARG)", "116(GLN)", "117(GLU)", "118(HIS)", "119(LEU)",
                               "120(LYS)", "121(ARG)", "122(HIS)", "123(TYR)", "124(ARG)"};
  for (int k = 4; k < 10; ++k) {
    std::string const pair = std::string("D/") + helix[k] + "/N D/" + helix[k - 4] + "/O";
    EXPECT_TRUE(has(pair)) << pair;
  }
  // Backbone N to backbone O only, never within a residue or to a neighbour.
  for (size_t i = 0; i < hb.connections.atoms1.size(); ++i) {
    CAtom* d = hb.connections.atoms1[i];
    CAtom* a = hb.connections.atoms2[i];
    EXPECT_STREQ(d->name, " N  ");
    EXPECT_STREQ(a->name, " O  ");
    EXPECT_GE(std::abs(d->GetSeqNum() - a->GetSeqNum()), 2) << pairs[i];
  }
  EXPECT_GT(pairs.size(), 15u);
}

}  // namespace
