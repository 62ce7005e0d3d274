#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "molecule/secstr.h"
#include "tests/molecule/chainsmith_mman_fixture.h"
#include "tests/molecule/chainsmith_secstr_fixture.h"

namespace {

using Bonds = std::vector<std::pair<int, int>>;
using Codes = std::vector<int>;
using mmantest::Molecule;
using sstest::Res;

std::unique_ptr<Molecule> Read(std::vector<Res> const& residues) {
  return mmantest::ReadAs(sstest::Text(residues));
}

// The codes of the whole molecule, empty when there is no result.
Codes CodesOf(CSecStructure& ss, int model = 1) {
  int n = 0;
  int* codes = nullptr;
  int** offsets = nullptr;
  ss.GetSecondaryStructure(n, codes, offsets, model);
  if (!codes) return {};
  return Codes(codes, codes + n);
}

Codes Assign(std::vector<Res> const& residues, int bulge = 1) {
  auto mol = Read(residues);
  CSecStructure ss(mol.get());
  ss.SetFlagBulge(bulge);
  return CodesOf(ss);
}

std::vector<int> Row(CSecStructure& ss, int i) {
  int** rows = ss.GetHBonds(1);
  return {rows[i][0], rows[i][1], rows[i][2]};
}

TEST(SecStructure, DefaultsAndTooFewResidues) {
  auto mol = Read(sstest::Schematic(3, {}));
  CSecStructure ss(mol.get());
  EXPECT_FLOAT_EQ(ss.maxHBondDist, 3.5f);
  EXPECT_EQ(ss.maxHBondDist2, 12.25f);
  EXPECT_EQ(ss.minHBondAngle, 1.5707964f);
  EXPECT_EQ(ss.flagBulge, 1);
  EXPECT_EQ(ss.nRes, -1);
  EXPECT_EQ(ss.CalculateSecondaryStructure(1), 1);
  EXPECT_EQ(ss.GetSecStr(1), nullptr);
  EXPECT_EQ(ss.GetHBonds(1), nullptr);
  EXPECT_EQ(ss.GetHBondAtoms(1), nullptr);
  int n = 7;
  int* codes = reinterpret_cast<int*>(&n);
  int** offsets = &codes;
  EXPECT_EQ(ss.GetSecondaryStructure(n, codes, offsets, 1), 1);
  EXPECT_EQ(codes, nullptr);
  EXPECT_EQ(offsets, nullptr);
}

TEST(SecStructure, TetrapeptideThreeTurnAndItsAtoms) {
  auto mol = Read(sstest::Schematic(4, {{3, 0}}));
  CSecStructure ss(mol.get());
  ASSERT_EQ(ss.CalculateSecondaryStructure(1), 0);
  EXPECT_EQ(CodesOf(ss), (Codes{0, 3, 3, 0}));
  EXPECT_EQ(Row(ss, 3), (std::vector<int>{-3, 0, 0}));
  EXPECT_EQ(Row(ss, 0), (std::vector<int>{0, 0, 0}));
  PPCAtom* atoms = ss.GetHBondAtoms(1);
  EXPECT_STREQ(atoms[3][0]->name, " N  ");
  EXPECT_EQ(atoms[3][0]->GetSeqNum(), 4);
  EXPECT_STREQ(atoms[3][3]->name, " O  ");
  EXPECT_EQ(atoms[3][3]->GetSeqNum(), 1);
  for (int k : {1, 2, 4, 5}) EXPECT_EQ(atoms[3][k], nullptr);
  EXPECT_EQ(ss.nRes, 4);
}

TEST(SecStructure, FailuresKeepTheHeldResult) {
  auto mol = Read(sstest::Schematic(4, {{3, 0}}));
  // Four residues far apart from one another: no CA pair within 10 Å.
  auto spread = sstest::Schematic(4, {{3, 0}});
  for (int i = 0; i < 4; ++i) spread[i].ca = Cartesian(15.0 * i, 0.0, 0.0, 1.0);
  auto far = Read(spread);
  struct {
    const char* what;
    CMMUTManager* mol;
    int sel;  // 0: an empty selection
    int model;
  } const cases[] = {
      {"missing model", mol.get(), -1, 2},
      {"empty selection", mol.get(), 0, 1},
      {"no CA pair within 10 Å", far.get(), -1, 1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    CSecStructure ss(mol.get());
    ASSERT_EQ(ss.CalculateSecondaryStructure(1), 0);
    int* held = ss.GetSecStr(1);
    int sel = c.sel;
    if (sel == 0) sel = c.mol->NewSelection();
    ss.SetMolHnd(0, c.mol);
    ss.SetSelHandle(sel);
    EXPECT_EQ(ss.CalculateSecondaryStructure(c.model), 1);
    EXPECT_EQ(ss.GetSecStr(c.model), held);
    EXPECT_EQ(CodesOf(ss), (Codes{0, 3, 3, 0}));
    ss.SetSelHandle(-1);
    if (c.sel == 0) c.mol->DeleteSelection(sel);
  }
}

// Donor residue 1 with N at the origin; acceptor residue 2 with O and C where the case puts them.
struct BondCase {
  const char* what;
  Cartesian o, c;
  bool hbond;
};

std::vector<Res> Pair(Cartesian const& o, Cartesian const& c) {
  std::vector<Res> r(2);
  r[0].seq = 1;
  r[0].n = Cartesian(0, 0, 0, 1);
  r[0].ca = Cartesian(0, -1.5, 0, 1);
  r[0].c = Cartesian(-1, -2, 0, 1);
  r[0].o = Cartesian(-2, -2, 0, 1);
  r[1].seq = 2;
  r[1].o = o;
  r[1].c = c;
  r[1].n = Cartesian(9, 9, 9, 1);
  r[1].ca = Cartesian(8, 8, 8, 1);
  return r;
}

CResidue* ResidueAt(CMMUTManager& mol, int i) { return mol.GetModel(1)->GetChain(0)->GetResidue(i); }

TEST(SecStructure, BondTest) {
  auto C = [](double x, double y, double z) { return Cartesian(x, y, z, 1.0); };
  BondCase const cases[] = {
      {"straight at 3 Å", C(3, 0, 0), C(4.23, 0, 0), true},
      {"x difference at the limit", C(3.5, 0, 0), C(4.7, 0, 0), false},
      {"x difference just inside", C(3.499, 0, 0), C(4.7, 0, 0), true},
      {"y difference at the limit", C(0, -3.5, 0), C(0, -4.7, 0), false},
      {"z difference at the limit", C(0, 0, 3.5), C(0, 0, 4.7), false},
      // 3² + 1.5² + 1² is 12.25 exactly.
      {"distance squared at the limit", C(3, 1.5, 1), C(6, 3, 2), true},
      {"distance squared just over", C(3, 1.5, 1.001), C(6, 3, 2.002), false},
      {"angle of 90 degrees", C(3, 0, 0), C(3, 1.5, 0), false},
      {"angle of 90.1 degrees", C(3, 0, 0), C(3.017, 10, 0), true},
      {"angle below 90 degrees", C(3, 0, 0), C(2.5, 1.0, 0), false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto mol = Read(Pair(c.o, c.c));
    CSecStructure ss(mol.get());
    EXPECT_EQ(ss.IsHBond(ResidueAt(*mol, 0), ResidueAt(*mol, 1)), c.hbond ? 1 : 0);
    // Donor and acceptor are not interchangeable.
    EXPECT_EQ(ss.IsHBond(ResidueAt(*mol, 1), ResidueAt(*mol, 0)), 0);
  }
}

TEST(SecStructure, BondTestMissingAtoms) {
  for (const char* drop : {" N  ", " O  ", " C  "}) {
    SCOPED_TRACE(drop);
    auto r = Pair(Cartesian(3, 0, 0, 1), Cartesian(4.23, 0, 0, 1));
    moltest::Pdb pdb;
    sstest::Put(pdb, r);
    // Drop the atom from the residue that needs it: N of the donor, O or C of the acceptor.
    std::string text = pdb.Text();
    std::string const res = std::string(drop) == " N  " ? "ALA A   1" : "ALA A   2";
    size_t const at = text.find(std::string(drop) + " " + res);
    ASSERT_NE(at, std::string::npos);
    size_t const start = text.rfind('\n', at) + 1;
    text.erase(start, text.find('\n', at) + 1 - start);
    qeltest::TempDir dir;
    std::string const path = dir.file("in.pdb");
    qeltest::WriteFile(path, text);
    CMMUTManager mol;
    ASSERT_EQ(mol.ReadCoorFile(path.c_str()), 0);
    CSecStructure ss(&mol);
    EXPECT_EQ(ss.IsHBond(ResidueAt(mol, 0), ResidueAt(mol, 1)), 0);
  }
}

TEST(SecStructure, SetParamsInDegreesDiscardsTheResult) {
  auto mol = Read(sstest::Schematic(4, {{3, 0}}));
  CSecStructure ss(mol.get());
  ASSERT_NE(ss.GetSecStr(1), nullptr);
  double reals[] = {2.5, 100.0};
  int ints[] = {7};
  ss.SetParams(2, reals, 1, ints);
  EXPECT_EQ(ss.maxHBondDist, 2.5f);
  EXPECT_EQ(ss.maxHBondDist2, 6.25f);
  EXPECT_EQ(ss.minHBondAngle, static_cast<float>(100.0 * 3.14159265358979323846 / 180.0));
  EXPECT_EQ(ss.flagBulge, 7);
  EXPECT_EQ(ss.nRes, -1);
  // The bond at 3 Å is now too long.
  EXPECT_EQ(CodesOf(ss), (Codes{0, 0, 0, 0}));

  // A 95 degree angle at 2 Å passes by default and fails at 100 degrees.
  constexpr double kDeg = 3.14159265358979323846 / 180.0;
  Cartesian const o(2, 0, 0, 1);
  Cartesian const c(2 + 1.5 * std::cos(85 * kDeg), 1.5 * std::sin(85 * kDeg), 0, 1);
  auto pair = Read(Pair(o, c));
  CSecStructure dflt(pair.get());
  CSecStructure strict(pair.get());
  strict.SetParams(2, reals, 1, ints);
  EXPECT_EQ(dflt.IsHBond(ResidueAt(*pair, 0), ResidueAt(*pair, 1)), 1);
  EXPECT_EQ(strict.IsHBond(ResidueAt(*pair, 0), ResidueAt(*pair, 1)), 0);
}

TEST(SecStructure, SlotsOfADonorOfFourAcceptors) {
  // N(9) bonds to O(0), O(2), O(4) and O(6); the contacts come in list order.
  auto mol = Read(sstest::Schematic(10, {{9, 0}, {9, 2}, {9, 4}, {9, 6}}));
  CSecStructure ss(mol.get());
  ASSERT_EQ(ss.CalculateSecondaryStructure(1), 0);
  EXPECT_EQ(Row(ss, 9), (std::vector<int>{-9, -7, -3}));
  PPCAtom* atoms = ss.GetHBondAtoms(1);
  EXPECT_EQ(atoms[9][5]->GetSeqNum(), 7);
  EXPECT_EQ(atoms[9][2]->GetSeqNum(), 10);
}

TEST(SecStructure, CloseNeighboursAreNeverTested) {
  // N(2)->O(0) and N(0)->O(2) are real bonds by geometry, two places apart.
  auto mol = Read(sstest::Schematic(5, {{2, 0}, {0, 2}, {4, 1}}));
  CSecStructure ss(mol.get());
  EXPECT_EQ(ss.IsHBond(ResidueAt(*mol, 2), ResidueAt(*mol, 0)), 1);
  ASSERT_EQ(ss.CalculateSecondaryStructure(1), 0);
  EXPECT_EQ(Row(ss, 2), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Row(ss, 0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Row(ss, 4), (std::vector<int>{-3, 0, 0}));
}

TEST(SecStructure, TurnMarksAndTheirOrder) {
  struct {
    const char* what;
    int n;
    Bonds bonds;
    Codes codes;
  } const cases[] = {
      {"3-turn", 6, {{4, 1}}, {0, 0, 3, 3, 0, 0}},
      {"4-turn", 6, {{4, 0}}, {0, 4, 4, 4, 0, 0}},
      {"5-turn", 7, {{5, 0}}, {0, 5, 5, 5, 5, 0, 0}},
      // A later row's 3-turn overwrites an earlier row's 5-turn in the same pass.
      {"5 then 3", 8, {{5, 0}, {6, 3}}, {0, 5, 5, 5, 3, 3, 0, 0}},
      // ... and a later 5-turn an earlier 3-turn; 4-turns come after both.
      {"4 over 3 and 5", 8, {{7, 2}, {6, 3}, {5, 1}}, {0, 0, 4, 4, 4, 5, 5, 0}},
      // Within one row the 5-turn is tested first.
      {"one row, 3 over 5", 7, {{5, 0}, {5, 2}}, {0, 5, 5, 3, 3, 0, 0}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Assign(sstest::Schematic(c.n, c.bonds)), c.codes);
  }
}

TEST(SecStructure, RunsOfFourTurnsBecomeHelix) {
  // Rows 4 and 5 mark 1-3 and 2-4: four residues coded 4 become helix.
  EXPECT_EQ(Assign(sstest::Schematic(7, {{4, 0}, {5, 1}})), (Codes{0, 6, 6, 6, 6, 0, 0}));
  // Three alone stay 4-turn.
  EXPECT_EQ(Assign(sstest::Schematic(6, {{4, 0}})), (Codes{0, 4, 4, 4, 0, 0}));
  // Positions 5-7 are 4-turns next to 1-4: they join the helix only because the 6s set at
  // position 1 count for the later positions.
  EXPECT_EQ(Assign(sstest::Schematic(9, {{4, 0}, {5, 1}, {8, 4}})),
            (Codes{0, 6, 6, 6, 6, 6, 6, 6, 0}));
}

TEST(SecStructure, IdealHelix) {
  int const n = 14;
  auto mol = Read(sstest::Helix(n));
  CSecStructure ss(mol.get());
  Codes const codes = CodesOf(ss);
  ASSERT_EQ(codes.size(), static_cast<size_t>(n));
  for (int i = 1; i < n - 1; ++i) EXPECT_EQ(codes[i], 6) << i;
  // The i -> i+4 bonds: N(k) to O(k-4) in slot 0 from the fifth residue on.
  for (int k = 4; k < n; ++k) EXPECT_EQ(Row(ss, k)[0], -4) << k;
  EXPECT_EQ(Row(ss, 0), (std::vector<int>{0, 0, 0}));
}

TEST(SecStructure, Hairpin) {
  // Strands 0-4 and 7-11 around a two-residue turn: the 4-7, 2-9 and 0-11 pairs are bonded
  // both ways.
  auto mol = Read(sstest::Hairpin(5));
  CSecStructure ss(mol.get());
  EXPECT_EQ(CodesOf(ss), (Codes{1, 1, 1, 1, 1, 3, 3, 1, 1, 1, 1, 1}));
  for (auto [i, j] : {std::pair{4, 7}, {2, 9}, {0, 11}}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Row(ss, i), (std::vector<int>{j - i, 0, 0}));
    EXPECT_EQ(Row(ss, j), (std::vector<int>{i - j, 0, 0}));
  }
}

// Ladder marks on schematic bonds N(i)->O(j) with a second bond of each pattern.
TEST(SecStructure, LadderPatterns) {
  struct {
    const char* what;
    int n;
    Bonds bonds;
    std::vector<int> marked;  // the positions that get the mark
    int mark;
  } const cases[] = {
      {"N(j)->O(i)", 12, {{2, 9}, {9, 2}}, {2, 9}, 1},
      {"N(j)->O(i-2)", 12, {{4, 9}, {9, 2}}, {3, 9}, 1},
      {"N(j)->O(i-3)", 12, {{5, 10}, {10, 2}}, {3, 4, 10}, 2},
      {"N(j+2)->O(i-2)", 12, {{4, 8}, {10, 2}}, {3, 9}, 1},
      {"N(j+2)->O(i)", 12, {{3, 8}, {10, 3}}, {3, 9}, 1},
      {"N(j-1)->O(i)", 12, {{2, 9}, {8, 2}}, {2, 8, 9}, 2},
      {"N(j+3)->O(i-2)", 14, {{4, 9}, {12, 2}}, {3, 10, 11}, 2},
      {"N(j+3)->O(i)", 14, {{4, 9}, {12, 4}}, {4, 10, 11}, 2},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    Codes expected(c.n, 0);
    for (int p : c.marked) expected[p] = c.mark;
    auto residues = sstest::Schematic(c.n, c.bonds);
    EXPECT_EQ(Assign(residues, 1), expected);
    // With the bulge flag off, bulges read as strand.
    for (int p : c.marked) expected[p] = 1;
    EXPECT_EQ(Assign(residues, 0), expected);
  }
}

TEST(SecStructure, StrandMarksOverwriteBulgeMarksDoNot) {
  // A helix over 2-5 and the pair 3-10: strand marks replace the helix code.
  EXPECT_EQ(Assign(sstest::Schematic(12, {{5, 1}, {6, 2}, {3, 10}, {10, 3}})),
            (Codes{0, 0, 6, 1, 6, 6, 0, 0, 0, 0, 1, 0}));
  // The bulge over 3, 4 and 10 with a 3-turn on 4 and 5: the turn stays.
  EXPECT_EQ(Assign(sstest::Schematic(12, {{5, 10}, {10, 2}, {6, 3}})),
            (Codes{0, 0, 0, 2, 3, 3, 0, 0, 0, 0, 2, 0}));
}

TEST(SecStructure, PositionsRunOverChainsAndOtherResidues) {
  // Chain A holds positions 0-2 and chain B 3-5: N(3)->O(0) is a 3-turn across the boundary.
  auto chains = sstest::Schematic(6, {{3, 0}});
  for (int i = 3; i < 6; ++i) {
    chains[i].chain = 'B';
    chains[i].seq = i - 2;
  }
  EXPECT_EQ(Assign(chains), (Codes{0, 3, 3, 0, 0, 0}));

  // A water at position 3 holds its place and takes a mark.
  auto withWater = sstest::Schematic(7, {{4, 1}});
  withWater[3].water = true;
  withWater[3].name = "HOH";
  EXPECT_EQ(Assign(withWater), (Codes{0, 0, 3, 3, 0, 0, 0}));
}

TEST(SecStructure, BackboneWithAlternateLocationsMakesNoBonds) {
  // The backbone atoms are found by the empty alternate-location code only.
  auto residues = sstest::Schematic(4, {{3, 0}});
  for (Res& r : residues) r.alt = 'A';
  auto mol = Read(residues);
  CSecStructure ss(mol.get());
  EXPECT_EQ(ss.CalculateSecondaryStructure(1), 0);
  EXPECT_EQ(CodesOf(ss), (Codes{0, 0, 0, 0}));
  EXPECT_EQ(ss.IsHBond(ResidueAt(*mol, 3), ResidueAt(*mol, 0)), 0);
}

moltest::Pdb TwoModels(std::vector<Res> const& first, std::vector<Res> const& second) {
  moltest::Pdb pdb;
  pdb.Model(1);
  sstest::Put(pdb, first);
  pdb.EndModel().Model(2);
  sstest::Put(pdb, second);
  return pdb.EndModel();
}

TEST(SecStructure, HeldResults) {
  auto mol = mmantest::ReadAs(
      TwoModels(sstest::Schematic(6, {{4, 1}}), sstest::Schematic(6, {{4, 0}})));
  CSecStructure ss(mol.get());
  Codes const one{0, 0, 3, 3, 0, 0};
  Codes const two{0, 4, 4, 4, 0, 0};
  int* first = ss.GetSecStr(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Codes(first, first + 6), one);
  // A held result answers for any model.
  EXPECT_EQ(ss.GetSecStr(2), first);
  EXPECT_EQ(CodesOf(ss, 2), one);
  int n = 0;
  int* codes = nullptr;
  int** offsets = nullptr;
  EXPECT_EQ(ss.GetSecondaryStructure(n, codes, offsets, 2), 0);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(offsets[4][0], -3);

  ss.ClearMemory();
  EXPECT_EQ(ss.nRes, -1);
  EXPECT_EQ(CodesOf(ss, 2), two);

  // The bulge flag: 2 is refused, an unchanged value keeps the result, a change makes it stale.
  auto bulge = Read(sstest::Schematic(12, {{5, 10}, {10, 2}}));
  CSecStructure b(bulge.get());
  EXPECT_EQ(b.GetSecStr(1)[3], 2);
  EXPECT_EQ(b.SetFlagBulge(2), 1);
  EXPECT_EQ(b.flagBulge, 1);
  EXPECT_EQ(b.SetFlagBulge(1), 0);
  EXPECT_EQ(b.nRes, 12);
  EXPECT_EQ(b.SetFlagBulge(0), 0);
  EXPECT_EQ(b.nRes, -1);
  EXPECT_EQ(b.GetSecStr(1)[3], 1);
  EXPECT_EQ(b.SetFlagBulge(1), 0);
  EXPECT_EQ(b.GetSecStr(1)[3], 2);

  // A stale result is never handed out: when recomputing fails the tables are null.
  int const none = bulge->NewSelection();
  b.SetSelHandle(none);
  b.SetFlagBulge(0);
  EXPECT_EQ(b.GetSecStr(1), nullptr);
  EXPECT_EQ(b.GetHBonds(1), nullptr);
  EXPECT_EQ(b.GetSecondaryStructure(n, codes, offsets, 1), 1);
  EXPECT_EQ(codes, nullptr);
  b.SetSelHandle(-1);
  bulge->DeleteSelection(none);

  // InitMemory holds zeros, which the getters return without computing.
  EXPECT_EQ(b.InitMemory(5), 0);
  EXPECT_EQ(b.nRes, 5);
  EXPECT_EQ(CodesOf(b), (Codes{0, 0, 0, 0, 0}));
  EXPECT_EQ(Row(b, 4), (std::vector<int>{0, 0, 0}));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(b.GetHBondAtoms(1)[4][k], nullptr);
}

const char* const kHeader =
    "Secondary Structure Assignment based on Kabsch & Sanders\n"
    "Residue        SecStruct   Hydrogen bonded to..\n";

TEST(SecStructure, PrintOneModel) {
  auto mol = Read(sstest::Schematic(4, {{3, 0}}));
  CSecStructure ss(mol.get());
  std::string const expected = std::string(kHeader) +
                               "\nA/1(ALA)                   "
                               "\nA/2(ALA)       3-turn      "
                               "\nA/3(ALA)       3-turn      "
                               "\nA/4(ALA)                   A/1(ALA)       "
                               "\n";
  EXPECT_EQ(ss.Print(0), expected);
  EXPECT_EQ(ss.Print(1), expected);
  // Printing a model the molecule lacks prints the header only and keeps the result.
  EXPECT_EQ(ss.Print(3), kHeader);
  EXPECT_EQ(CodesOf(ss), (Codes{0, 3, 3, 0}));
}

TEST(SecStructure, PrintEveryModel) {
  // Model 2 has three residues only: its calculation fails and it lists nothing.
  auto three = sstest::Schematic(3, {});
  auto mol = mmantest::ReadAs(TwoModels(sstest::Schematic(4, {{3, 0}}), three));
  CSecStructure ss(mol.get());
  std::string const expected = std::string(kHeader) +
                               "\n/1/A/1(ALA)                "
                               "\n/1/A/2(ALA)    3-turn      "
                               "\n/1/A/3(ALA)    3-turn      "
                               "\n/1/A/4(ALA)                /1/A/1(ALA)    "
                               "\n"
                               "\nFor model number 2\n"
                               "\n";
  EXPECT_EQ(ss.Print(0), expected);
  // The model-1 result is what stays held.
  EXPECT_EQ(CodesOf(ss, 2), (Codes{0, 3, 3, 0}));
  EXPECT_EQ(ss.Print(2), std::string(kHeader) + "\nFor model number 2\n\n");

  // Two good models: the last one printed is held.
  auto good = mmantest::ReadAs(
      TwoModels(sstest::Schematic(6, {{4, 1}}), sstest::Schematic(6, {{4, 0}})));
  CSecStructure both(good.get());
  std::string const all = both.Print(0);
  EXPECT_NE(all.find("\nFor model number 2\n\n/2/A/1(ALA)                \n/2/A/2(ALA)    4-turn      \n"), std::string::npos)
      << all;
  EXPECT_EQ(CodesOf(both, 1), (Codes{0, 4, 4, 4, 0, 0}));
}

// Zinc fingers from mustang-testdata: a hairpin and a helix.
TEST(SecStructure, ZincFinger) {
  const char* const dir = "/usr/share/doc/mustang-testdata/examples/pdbs/";
  struct {
    const char* file;
    const char* codes;
  } const cases[] = {
      {"1ard.pdb", "00011444511000066666666660000"},
      {"1zaa1.pdb", "0211000330001100366666636666000"},
      {"1znm.pdb", "0000000000006666666666660"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.file);
    CMMUTManager mol;
    ASSERT_EQ(mol.ReadCoorFile((std::string(dir) + c.file).c_str()), 0);
    CSecStructure ss(&mol);
    std::string got;
    for (int code : CodesOf(ss)) got += static_cast<char>('0' + code);
    EXPECT_EQ(got, c.codes);
  }
  // 1ard: the hairpin's C106-R111 pair is bonded both ways; the helix's i+4 bonds run
  // from Q116 to S125.
  CMMUTManager mol;
  ASSERT_EQ(mol.ReadCoorFile((std::string(dir) + "1ard.pdb").c_str()), 0);
  CSecStructure ss(&mol);
  std::string const text = ss.Print(1);
  EXPECT_NE(text.find("\nD/106(CYS)     beta strand D/111(ARG)     \n"), std::string::npos);
  EXPECT_NE(text.find("\nD/111(ARG)     beta strand D/106(CYS)     \n"), std::string::npos);
  EXPECT_NE(text.find("\nD/120(LYS)     alpha helix D/116(GLN)     D/117(GLU)     \n"),
            std::string::npos);
}

}  // namespace
