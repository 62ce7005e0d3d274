// Pair lists from comparing structures: residue ranges, residues of the same number, close
// residues chosen by distance and orientation, selections in order and contacts by relation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "molecule/connectivity2.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_hbond_fixture.h"
#include "tests/molecule/chainsmith_secstr_fixture.h"

namespace {

using moltest::AtomAt;
using mmantest::Molecule;
using Names = std::vector<std::string>;

// "seq/name-seq/name" of each connection, with the second end's chain and insertion code.
std::vector<std::string> Ends(Connectivity2 const& list) {
  std::vector<std::string> out;
  auto id = [](CAtom* a) {
    return std::string(a->GetChainID()) + std::to_string(a->GetSeqNum()) + a->GetInsCode() +
           "/" + moltest::Trimmed(a->name) + (a->altLoc[0] ? std::string(":") + a->altLoc : "");
  };
  for (size_t i = 0; i < list.atoms1.size(); ++i)
    out.push_back(id(list.atoms1[i]) + "-" + id(list.atoms2[i]));
  return out;
}

// Chain A of 12 and chain B of 22 helix residues, B moved away; chain A's residue 9 has a CB in
// location A, chain B's residue 21 one in location B.
std::unique_ptr<Molecule> Chains() {
  moltest::Pdb pdb;
  auto a = sstest::Helix(12, 'A', 1);
  auto b = sstest::Helix(22, 'B', 1);
  sstest::Move(b, Cartesian(30.0, 0.0, 0.0, 1.0));
  sstest::Put(pdb, a);
  pdb.Atom(" CB ", "ALA", 'A', "9", a[8].ca.get_x(), a[8].ca.get_y(), a[8].ca.get_z() + 1.53, " C",
           20.0, 'A');
  sstest::Put(pdb, b);
  pdb.Atom(" CB ", "ALA", 'B', "21", b[20].ca.get_x(), b[20].ca.get_y(), b[20].ca.get_z() + 1.53,
           " C", 20.0, 'B');
  return mmantest::ReadAs(pdb);
}

CResidue* At(CMMUTManager& mol, char chain, int position) {
  return mol.GetModel(1)->GetChain(std::string(1, chain).c_str())->GetResidue(position);
}

TEST(PairsFromRanges, ResidueRanges) {
  auto mol = Chains();
  int const live = mol->Live();
  Connectivity2 list(3, 0, 1);
  // Positions 9 down to 6 of chain A against 19 down to 16 of B: residues 10-20 ... 7-17.
  EXPECT_EQ(list.AddRangeConnections(At(*mol, 'A', 9), At(*mol, 'A', 6), At(*mol, 'B', 19),
                                     nullptr, {"CA"}, 7),
            4);
  EXPECT_EQ(Ends(list), (std::vector<std::string>{"A10/CA-B20/CA", "A9/CA-B19/CA",
                                                   "A8/CA-B18/CA", "A7/CA-B17/CA"}));
  EXPECT_EQ(list.GetTag(3), 7);
  EXPECT_EQ(list.drawables[0].label, "");
  // Every atom with a namesake of equal element and location: residue 9's CB (location A) has
  // none in residue 21 (location B). The range runs off B's chain after residue 22.
  Connectivity2 all(3, 0, 0);
  EXPECT_EQ(all.AddRangeConnections(At(*mol, 'A', 8), At(*mol, 'A', 11), At(*mol, 'B', 20),
                                    nullptr, {}, -1),
            8);
  EXPECT_EQ(Ends(all), (std::vector<std::string>{"A9/N-B21/N", "A9/CA-B21/CA", "A9/C-B21/C",
                                                  "A9/O-B21/O", "A10/N-B22/N", "A10/CA-B22/CA",
                                                  "A10/C-B22/C", "A10/O-B22/O"}));
  // Names that one residue lacks pair nothing.
  Connectivity2 named(3, 0, 0);
  EXPECT_EQ(named.AddRangeConnections(At(*mol, 'A', 0), At(*mol, 'A', 0), At(*mol, 'B', 0),
                                      nullptr, {"N", "CB", "O"}, -1),
            2);
  EXPECT_EQ(Ends(named), (std::vector<std::string>{"A1/N-B1/N", "A1/O-B1/O"}));
  // Names are looked up in no alternate location: the CBs of locations A and B pair nothing.
  Connectivity2 located(3, 0, 0);
  EXPECT_EQ(located.AddRangeConnections(At(*mol, 'A', 8), At(*mol, 'A', 8), At(*mol, 'B', 20),
                                        nullptr, {"CB", "CA"}, -1),
            1);
  EXPECT_EQ(Ends(located), (std::vector<std::string>{"A9/CA-B21/CA"}));
  // Refusals.
  EXPECT_EQ(list.AddRangeConnections(At(*mol, 'A', 1), At(*mol, 'B', 3), At(*mol, 'B', 0),
                                     nullptr, {}, -1),
            -1);
  EXPECT_EQ(list.AddRangeConnections(nullptr, At(*mol, 'A', 3), At(*mol, 'B', 0), nullptr, {}, -1),
            -1);
  // A list of another kind adds nothing but counts.
  Connectivity2 other(1, 0, 0);
  EXPECT_EQ(other.AddRangeConnections(At(*mol, 'A', 9), At(*mol, 'A', 6), At(*mol, 'B', 19),
                                      nullptr, {"CA"}, 7),
            4);
  EXPECT_TRUE(other.drawables.empty());
  EXPECT_EQ(mol->Live(), live);
}

TEST(PairsFromRanges, SameIdentifiers) {
  // A: residues 1, 2, 2A and 3; B: residues 2A and 2 in model 1, 3 only in model 2.
  moltest::Pdb a, b;
  for (const char* seq : {"1", "2", "2A", "3"}) a.Atom(" CA ", "GLY", 'A', seq, 0, 0, 0, " C");
  b.Model(1)
      .Atom(" CA ", "GLY", 'X', "2A", 1, 0, 0, " C")
      .Atom(" CA ", "GLY", 'X', "2", 2, 0, 0, " C")
      .EndModel()
      .Model(2)
      .Atom(" CA ", "GLY", 'X', "2", 3, 0, 0, " C")
      .Atom(" CA ", "GLY", 'Y', "3", 4, 0, 0, " C")
      .EndModel();
  auto ma = mmantest::ReadAs(a);
  auto mb = mmantest::ReadAs(b);
  int const sa = moltest::SelectAll(*ma);
  int const sb = moltest::SelectAll(*mb);
  int const live = ma->Live() + mb->Live();
  Connectivity2 list(3, 0, 0);
  EXPECT_EQ(list.AddRangeWithSameIdConnections(ma.get(), sa, mb.get(), sb, {}, -1), 3);
  std::vector<std::string> const ends = Ends(list);
  EXPECT_EQ(ends, (std::vector<std::string>{"A2/CA-X2/CA", "A2A/CA-X2A/CA", "A3/CA-Y3/CA"}));
  EXPECT_EQ(list.atoms2[0]->GetModelNum(), 1);
  EXPECT_EQ(list.atoms2[2]->GetModelNum(), 2);
  EXPECT_EQ(ma->Live() + mb->Live(), live);
}

// A residue (N, CA, C, CB about its CA) at the origin of chain A and partner residues of chain B,
// each turned by a permutation of the axes (orientation score 0) or not (score 3), their CAs
// at the given distances along x, y or z.
struct Partner {
  double distance;
  bool turned;
};

const double kResidue[4][3] = {{-0.5, 1.36, 0.0}, {0.0, 0.0, 0.0}, {1.52, 0.0, 0.0},
                               {-0.5, -0.75, -1.2}};
const char* const kResidueNames[4] = {" N  ", " CA ", " C  ", " CB "};
const char* const kElements[4] = {" N", " C", " C", " C"};

moltest::Pdb& PutResidue(moltest::Pdb& pdb, char chain, int seq, const double at[3], bool turned) {
  for (int k = 0; k < 4; ++k) {
    const double* p = kResidue[k];
    double const q[3] = {turned ? p[1] : p[0], turned ? p[2] : p[1], turned ? p[0] : p[2]};
    pdb.Atom(kResidueNames[k], "ALA", chain, std::to_string(seq).c_str(), at[0] + q[0],
             at[1] + q[1], at[2] + q[2], kElements[k]);
  }
  return pdb;
}

moltest::Pdb CloseText(std::vector<Partner> const& partners) {
  moltest::Pdb pdb;
  double const origin[3] = {0, 0, 0};
  PutResidue(pdb, 'A', 1, origin, false);
  double const dirs[3][3] = {{0, 0, 1}, {0, 0, -1}, {1, 1, 1}};
  for (size_t i = 0; i < partners.size(); ++i) {
    double const s = i == 2 ? partners[i].distance / std::sqrt(3.0) : partners[i].distance;
    double const at[3] = {dirs[i][0] * s, dirs[i][1] * s, dirs[i][2] * s};
    PutResidue(pdb, 'B', int(i) + 1, at, partners[i].turned);
  }
  return pdb;
}

TEST(PairsFromRanges, CloseResiduesByDistanceAndOrientation) {
  struct {
    const char* what;
    std::vector<Partner> partners;
    int chosen;  // partner residue number, 0 for none
    const char* out;
  } const cases[] = {
      {"one contact scoring 3.5 is taken unscored", {{3.5, true}}, 1, ""},
      {"scores 2.4 and 2.6: the first", {{2.6, true}, {2.4, true}}, 2, "1ncontacts 2\n"},
      {"scores 2.6 and 3.0: none below 2.5", {{2.6, true}, {3.0, true}}, 0, "1ncontacts 2\n"},
      {"orientation lowers the score", {{2.0, true}, {3.9, false}}, 2, "1ncontacts 2\n"},
      {"no contact within the radius", {{4.5, true}}, 0, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto mol = mmantest::ReadAs(CloseText(c.partners));
    int const live = mol->Live();
    CResidue* r = At(*mol, 'A', 0);
    for (int direction : {1, 0}) {
      Connectivity2 list(3, 0, 1);
      int n = 0;
      auto got = qeltest::Capture([&] {
        n = list.AddCloseRangeConnections(direction, r, r, mol.get(), 4.0, 100.0, {}, "CA", 5);
      });
      EXPECT_EQ(got.out, c.out);
      EXPECT_EQ(n, c.chosen ? 4 : 0);
      if (!c.chosen) continue;
      std::string const p = "B" + std::to_string(c.chosen);
      std::string const first = direction == 1 ? "A1/N" : p + "/N";
      std::string const second = direction == 1 ? p + "/N" : "A1/N";
      EXPECT_EQ(Ends(list)[0], first + "-" + second);
      EXPECT_EQ(list.GetTag(0), 5);
    }
    EXPECT_EQ(mol->Live(), live);
  }
  // The maximum pair distance: only atoms at most 3.6 Å from their namesake.
  auto mol = mmantest::ReadAs(CloseText({{3.5, false}}));
  CResidue* r = At(*mol, 'A', 0);
  Connectivity2 list(3, 0, 0);
  EXPECT_EQ(list.AddCloseRangeConnections(1, r, r, mol.get(), 4.0, 3.6, {}, "CA", -1), 4);
  EXPECT_EQ(list.AddCloseRangeConnections(1, r, r, mol.get(), 4.0, 3.4, {}, "CA", -1), 0);
  EXPECT_EQ(list.AddCloseRangeConnections(1, r, r, mol.get(), 4.0, 3.6, {"CB"}, "CA", -1), 1);
  EXPECT_EQ(list.AddCloseRangeConnections(1, r, At(*mol, 'B', 0), mol.get(), 4.0, 3.6, {}, "CA",
                                          -1),
            -1);
}

TEST(PairsFromRanges, CloseAtomsAndSelectionsInOrder) {
  auto a = mmantest::ReadAs(CloseText({}));
  auto b = mmantest::ReadAs(CloseText({{3.5, false}}));
  int const live = a->Live() + b->Live();
  int const chainB = moltest::SelectCid(*b, "/1/B/*/*");
  Connectivity2 list(3, 0, 1);
  EXPECT_EQ(list.AddCloseAtoms(a.get(), 0, b.get(), chainB, 4.0, 4.0, nullptr, 3), 4);
  EXPECT_EQ(Ends(list), (std::vector<std::string>{"A1/N-B1/N", "A1/CA-B1/CA", "A1/C-B1/C",
                                                   "A1/CB-B1/CB"}));
  EXPECT_EQ(list.drawables[0].label, "3.5");
  EXPECT_EQ(list.GetTag(0), 3);
  // Only the selected atoms of A are paired.
  Connectivity2 some(3, 0, 0);
  EXPECT_EQ(some.AddCloseAtoms(a.get(), moltest::SelectCid(*a, "/1/A/1/CB"), b.get(), chainB,
                               4.0, 4.0, nullptr, 3),
            1);
  EXPECT_EQ(list.AddCloseAtoms(a.get(), moltest::SelectCid(*a, "/1/Q/*/*"), b.get(), chainB, 4.0,
                               4.0, nullptr, 3),
            -1);
  EXPECT_EQ(a->Live() + b->Live(), live + 3);  // the three selections made here

  // Selections of 5 and 3 atoms: three pairs in order, labelled with their distance.
  auto five = mmantest::ReadAs(CloseText({{3.5, false}}));
  Connectivity2 ordered(3, 0, 1);
  EXPECT_EQ(ordered.AddContactFromSelHandle(five.get(), moltest::SelectCid(*five, "/1/A/1/*"),
                                            five.get(), moltest::SelectCid(*five, "/1/B/1/N,CA,C"),
                                            2),
            3);
  EXPECT_EQ(Ends(ordered), (std::vector<std::string>{"A1/N-B1/N", "A1/CA-B1/CA", "A1/C-B1/C"}));
  EXPECT_EQ(ordered.drawables[1].label, "3.5");
  Connectivity2 other(0, 0, 0);
  EXPECT_EQ(other.AddContactFromSelHandle(five.get(), moltest::SelectCid(*five, "/1/A/1/*"),
                                          five.get(), moltest::SelectCid(*five, "/1/B/1/*"), 2),
            4);
  EXPECT_TRUE(other.drawables.empty());
}

TEST(PairsFromRanges, CloseAtomsToASelectionOfNothing) {
  auto a = mmantest::ReadAs(CloseText({}));
  auto b = mmantest::ReadAs(CloseText({{3.5, false}}));
  int const matchedNothing = moltest::SelectCid(*b, "/1/Q/*/*");
  int const neverFilled = b->NewSelection();
  for (int empty : {matchedNothing, neverFilled}) {
    SCOPED_TRACE(empty);
    Connectivity2 list(3, 0, 1);
    EXPECT_EQ(list.AddCloseAtoms(a.get(), 0, b.get(), empty, 4.0, 4.0, nullptr, 3), 0);
    EXPECT_TRUE(list.drawables.empty());
  }
}

// C1-C2-C3-C4 bonded along a zigzag, X unrelated near C1, and P (location A) and Q (location B)
// near C1 and 2.5 Å apart; the same atoms again in model 2.
std::unique_ptr<hbtest::Molecule> Related(hbtest::Typing& typing) {
  moltest::Pdb pdb;
  for (int m = 1; m <= 2; ++m) {
    pdb.Model(m)
        .Atom(" C1 ", "LIG", 'A', "1", 0.0, 0.0, 0.0, " C")
        .Atom(" C2 ", "LIG", 'A', "1", 1.26, 0.89, 0.0, " C")
        .Atom(" C3 ", "LIG", 'A', "1", 2.52, 0.0, 0.0, " C")
        .Atom(" C4 ", "LIG", 'A', "1", 3.78, 0.89, 0.0, " C")
        .Atom(" X  ", "LIG", 'A', "2", 0.0, 0.0, 3.0, " C")
        .Atom(" P  ", "LIG", 'A', "3", 0.0, -3.0, 0.0, " C", 20.0, 'A')
        .Atom(" Q  ", "LIG", 'A', "3", 0.0, -3.0, 2.5, " C", 20.0, 'B')
        .EndModel();
  }
  auto mol = typing.Read(pdb);
  for (int m = 1; m <= 2; ++m) {
    std::string const p = "/" + std::to_string(m) + "/A/1/";
    for (int i = 1; i < 4; ++i)
      hbtest::Bond(AtomAt(*mol, (p + "C" + std::to_string(i)).c_str()),
                   AtomAt(*mol, (p + "C" + std::to_string(i + 1)).c_str()));
  }
  return mol;
}

TEST(PairsFromRanges, ContactsByRelation) {
  hbtest::Typing typing;
  auto mol = Related(typing);
  int const c1 = moltest::SelectCid(*mol, "/1/A/1/C1");
  int const pSel = moltest::SelectCid(*mol, "/1/A/3/P[C]:A");
  int const live = mol->Live();
  auto run = [&](int first, int second, int modelSwitch, int lowest, Connectivity2& list) {
    return list.AddContacts(mol.get(), first, mol.get(), second, 0.0, 4.0, 0, modelSwitch, lowest,
                            0);
  };
  // Relation 4 and above, or none: C1 with C4 (1-4), X and both located atoms.
  Connectivity2 list(3, 0, 0);
  EXPECT_EQ(run(c1, 0, 0, 4, list), 4);
  std::vector<std::string> kept = Ends(list);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"A1/C1-A1/C4", "A1/C1-A2/X", "A1/C1-A3/P:A",
                                            "A1/C1-A3/Q:B"}));
  // A repeat is counted again but not listed again.
  EXPECT_EQ(run(c1, 0, 0, 4, list), 4);
  EXPECT_EQ(list.atoms1.size(), 4u);
  // Lowest 2 keeps every relation.
  Connectivity2 every(3, 0, 0);
  EXPECT_EQ(run(c1, 0, 0, 2, every), 6);
  // P (location A) against Q (location B): skipped; against C1: added.
  Connectivity2 located(3, 0, 0);
  EXPECT_EQ(run(pSel, moltest::SelectCid(*mol, "/1/A/3/Q[C]:B"), 0, 4, located), 0);
  EXPECT_EQ(run(pSel, c1, 0, 4, located), 1);
  // Every model when the switch is on: model 2's atoms are searched too.
  Connectivity2 models(3, 0, 0);
  EXPECT_GT(run(c1, 0, 1, 4, models), 4);
  bool model2 = false;
  for (CAtom* b : models.atoms2) model2 = model2 || b->GetModelNum() == 2;
  EXPECT_TRUE(model2);
  // Empty first selection; another kind of list.
  EXPECT_EQ(run(moltest::SelectCid(*mol, "/1/Q/*/*"), 0, 0, 4, list), 0);
  Connectivity2 other(2, 0, 0);
  EXPECT_EQ(run(c1, 0, 0, 4, other), 4);
  EXPECT_TRUE(other.drawables.empty());
  EXPECT_EQ(mol->Live(), live + 2);  // the two selections made here
}

}  // namespace
