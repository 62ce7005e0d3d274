/*
 * Runs the full lipid search and the quick test on small molecules with hand-laid bonds, and pins
 * which atoms end up in tails, heads and tail hydrogens. The lipid cases build a `Het`, let
 * `lipidtest::Read` load it and bond its atoms, then hand a selection to `Analyse`, which calls
 * both entry points and checks what holds for any result. Two numberings meet here: bonds, and the
 * numbers in the printed text, count atoms from 0 in file order, while the serial lists count from
 * 1. Tails are compared in order, from the leaf end towards the root; heads are mostly compared as
 * sets.
 */
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "molecule/lipids.h"
#include "molecule/mman_manager.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_lipid_fixture.h"

namespace {

using lipidtest::Het;
using Serials = std::vector<int>;

// Both entries on one selection, with what the analysis printed; every working selection must
// be gone afterwards.
struct Found {
  // Starts at -1, a value no test expects, so a count that was never filled in cannot pass for "no
  // lipid" (0).
  int quick = -1;
  std::vector<MMUTLipid> lipids;
  // Text printed by `MMUTLipidCalculate` alone; the quick test's output is checked in `Analyse`
  // and not kept.
  std::string out;
};

// Runs the full search first and the quick test second on the same selection, capturing each one's
// output apart. The checks inside are non-fatal, so a broken rule is reported but the caller still
// gets the result to examine.
Found Analyse(mmantest::Molecule& mol, int sel, int minLength) {
  Found f;
  // Taken after the caller has made its own selections, so that only those the two calls leave
  // behind would change the count.
  int const live = mol.Live();
  f.out = qeltest::Capture([&] { f.lipids = MMUTLipidCalculate(&mol, sel, minLength); }).out;
  std::string const quickOut =
      qeltest::Capture([&] { f.quick = MMUTLipidAnalyse(&mol, sel, minLength); }).out;
  // The quick test must stay silent even on molecules for which the full search prints its
  // root-side atoms.
  EXPECT_EQ(quickOut, "");
  EXPECT_EQ(mol.Live(), live);
  for (MMUTLipid const& l : f.lipids) {
    // Each record carries the handle the caller passed in, not that of a working selection, which
    // would be gone by now.
    EXPECT_EQ(l.selection_handle, sel);
    // Outer lists run in parallel: entry t of the positions, the serials and the hydrogens all
    // describe tail t. Hydrogens may be an empty list, but the entry itself must exist.
    EXPECT_EQ(l.tail_serials.size(), l.tails.size());
    EXPECT_EQ(l.tail_hydrogen_serials.size(), l.tails.size());
    EXPECT_EQ(l.head_serials.size(), l.heads.size());
    // A record has one head or none; several tails may share it.
    EXPECT_LE(l.heads.size(), 1u);
    // Within a tail, serial i belongs to position i, so the lengths must agree. The hydrogens are
    // left out because they have no such one-to-one match.
    for (size_t t = 0; t < l.tails.size(); ++t)
      EXPECT_EQ(l.tail_serials[t].size(), l.tails[t].size());
    for (size_t h = 0; h < l.heads.size(); ++h)
      EXPECT_EQ(l.head_serials[h].size(), l.heads[h].size());
  }
  return f;
}

// The atom is dereferenced at once, so `cid` must name one that exists in the molecule.
int SerialOf(CMMUTManager& mol, const char* cid) { return moltest::AtomAt(mol, cid)->serNum; }

// Both ends are included and the direction follows the arguments: `Range(18, 1)` gives 18, 17 ...
// 1, the leaf-first order of a tail, and equal ends give one number.
std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int s = from; from <= to ? s <= to : s >= to; from <= to ? ++s : --s) out.push_back(s);
  return out;
}

// Drops order and repeats, so a caller that cares about duplicates has to compare sizes as well.
std::set<int> AsSet(std::vector<int> const& v) { return std::set<int>(v.begin(), v.end()); }

// The size assertion keeps the loop from reading past the shorter list, but it only leaves this
// helper; the calling test carries on. The tolerance matches the three decimals of PDB
// coordinates.
void ExpectPositions(std::vector<Cartesian> const& actual, std::vector<Cartesian> const& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3) << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3) << i;
    EXPECT_NEAR(actual[i].z, expected[i].z, 1e-3) << i;
  }
}

TEST(Lipids, RecordDefaultsAndCopies) {
  MMUTLipid empty;
  EXPECT_EQ(empty.selection_handle, -1);
  EXPECT_TRUE(empty.tails.empty() && empty.heads.empty() && empty.head_serials.empty() &&
              empty.tail_serials.empty() && empty.tail_hydrogen_serials.empty());
  MMUTLipid original;
  original.selection_handle = 3;
  original.tails = {{Cartesian(1, 2, 3, 1)}};
  original.tail_serials = {{7}};
  original.tail_hydrogen_serials = {{8}};
  original.heads = {{Cartesian(4, 5, 6, 1)}};
  original.head_serials = {{9}};
  MMUTLipid copy(original);
  // Changing the original after the copy shows that the nested vectors were copied in depth rather
  // than shared.
  original.tails[0][0].x = 0;
  original.tail_serials[0][0] = 0;
  EXPECT_EQ(copy.selection_handle, 3);
  EXPECT_EQ(copy.tails[0][0].x, 1);
  EXPECT_EQ(copy.tail_serials, (std::vector<Serials>{{7}}));
  EXPECT_EQ(copy.tail_hydrogen_serials, (std::vector<Serials>{{8}}));
  EXPECT_EQ(copy.head_serials, (std::vector<Serials>{{9}}));
}

TEST(Lipids, AlkaneIsOneHeadlessTailFromTheFarEnd) {
  Het het;
  lipidtest::Octadecane(het);
  auto mol = lipidtest::Read(het);
  int const all = moltest::SelectAll(*mol);
  // The chain has 18 carbons: a minimum of 17 accepts it and 18 does not, so the tail must be
  // longer than the minimum. Zero and negative minimums are accepted and still give one tail, not
  // an error.
  const struct {
    int minLength;
    bool found;
  } cases[] = {{10, true}, {17, true}, {18, false}, {0, true}, {-3, true}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.minLength);
    Found const f = Analyse(*mol, all, c.minLength);
    EXPECT_EQ(f.out, "");
    EXPECT_EQ(f.quick, c.found ? 1 : 0);
    if (!c.found) {
      EXPECT_TRUE(f.lipids.empty());
      continue;
    }
    ASSERT_EQ(f.lipids.size(), 1u);
    MMUTLipid const& l = f.lipids[0];
    EXPECT_TRUE(l.heads.empty());
    ASSERT_EQ(l.tails.size(), 1u);
    std::vector<Cartesian> expected;
    // Chain positions count from 0, so 17 is C18 and 0 is C1; the serials 18 ... 1 below name the
    // same atoms.
    for (int k = 17; k >= 0; --k) expected.push_back(lipidtest::ChainPoint(k));
    ExpectPositions(l.tails[0], expected);
    EXPECT_EQ(l.tail_serials[0], Range(18, 1));
    EXPECT_TRUE(l.tail_hydrogen_serials[0].empty());
  }
}

TEST(Lipids, StandardResiduesAndEmptySelectionsHoldNone) {
  auto mol = mmantest::ReadAs(mmantest::PeptideText());
  // Bonding N, CA and C gives the peptide a connected piece, so with a minimum of 1 the empty
  // result cannot be put down to a lack of bonds.
  handbonds::Bond(moltest::AtomAt(*mol, "/1/A/1/N"), moltest::AtomAt(*mol, "/1/A/1/CA"));
  handbonds::Bond(moltest::AtomAt(*mol, "/1/A/1/CA"), moltest::AtomAt(*mol, "/1/A/1/C"));
  int const all = moltest::SelectAll(*mol);
  int const waters = moltest::SelectCid(*mol, "/1/W/*/*");
  // A valid handle that was never filled, as opposed to `waters`, which comes from a selection
  // call.
  int const none = mol->NewSelection();
  for (int sel : {all, waters, none}) {
    Found const f = Analyse(*mol, sel, 1);
    EXPECT_EQ(f.quick, 0) << sel;
    EXPECT_TRUE(f.lipids.empty()) << sel;
  }
  // A null molecule gives an empty answer from both entries, whatever the handle.
  EXPECT_EQ(MMUTLipidAnalyse(nullptr, all, 1), 0);
  EXPECT_TRUE(MMUTLipidCalculate(nullptr, all, 1).empty());
}

TEST(Lipids, FattyAcidHeadsAndEnds) {
  // Listed carboxyl first, the acid's root-side rest (C1 O1 O2) is examined and printed up to
  // the first oxygen; listed methyl first, the carboxyl hangs below the leaf end instead, and
  // with hydrogens only the leaf carbon's own hydrogens stay out of the head.
  const struct {
    bool carboxylFirst, hydrogens, acidHydrogen;
    // Atom name, then its number from 0. C1, O1 and O2 lead the file, so the text stops at O1,
    // number 1. With HO2 the root-side rest has four atoms and nothing is printed.
    const char* printed;
    // Hydrogens of the tail's leaf carbon: C18 with three when the root is C1, C2 with two when
    // the root is C18.
    std::vector<const char*> endHydrogens;
  } cases[] = {
      {true, false, false, " C1  0\n O1  1\n", {}},
      {true, true, false, " C1  0\n O1  1\n", {"H18A", "H18B", "H18C"}},
      {true, false, true, "", {}},
      {false, false, false, "", {}},
      {false, true, false, "", {"H2A", "H2B"}},
      {false, true, true, "", {"H2A", "H2B"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.carboxylFirst ? "carboxyl" : "methyl") +
                 (c.hydrogens ? " first, with H" : " first") + (c.acidHydrogen ? ", acid H" : ""));
    Het het;
    lipidtest::FattyAcid(het, {c.carboxylFirst, c.hydrogens, 0.0, c.acidHydrogen});
    auto mol = lipidtest::Read(het);
    int const all = moltest::SelectAll(*mol);
    Found const f = Analyse(*mol, all, 10);
    EXPECT_EQ(f.quick, 1);
    EXPECT_EQ(f.out, c.printed);
    ASSERT_EQ(f.lipids.size(), 1u);
    MMUTLipid const& l = f.lipids[0];
    ASSERT_EQ(l.heads.size(), 1u);
    Serials head = {SerialOf(*mol, "/1/A/1/C1"), SerialOf(*mol, "/1/A/1/O1"),
                    SerialOf(*mol, "/1/A/1/O2")};
    if (c.acidHydrogen) head.push_back(SerialOf(*mol, "/1/A/1/HO2"));
    // Compared as sets because the order within the head is not fixed here; only its first atom
    // is, and only with the carboxyl listed first.
    EXPECT_EQ(AsSet(l.head_serials[0]), AsSet(head));
    if (c.carboxylFirst) {
      EXPECT_EQ(l.head_serials[0][0], SerialOf(*mol, "/1/A/1/C1"));
    }
    ASSERT_EQ(l.tails.size(), 1u);
    // Leaf end first: C18 ... C2 when the root was C1, C2 ... C18 when it was C18.
    Serials tail;
    std::vector<Cartesian> positions;
    // The tail is C2 to C18, 17 carbons, as C1 belongs to the head. For i = 0 and 16, k is 18 and
    // 2 with the carboxyl first, 2 and 18 otherwise.
    for (int i = 0; i < 17; ++i) {
      int const k = c.carboxylFirst ? 18 - i : 2 + i;
      std::string const cid = "/1/A/1/C" + std::to_string(k);
      tail.push_back(SerialOf(*mol, cid.c_str()));
      positions.push_back(lipidtest::ChainPoint(k - 1));
    }
    EXPECT_EQ(l.tail_serials[0], tail);
    ExpectPositions(l.tails[0], positions);
    Serials hydrogens;
    for (const char* name : c.endHydrogens)
      hydrogens.push_back(SerialOf(*mol, ("/1/A/1/" + std::string(name)).c_str()));
    EXPECT_EQ(AsSet(l.tail_hydrogen_serials[0]), AsSet(hydrogens));
    // The set comparison would hide a hydrogen listed twice; the size does not.
    EXPECT_EQ(l.tail_hydrogen_serials[0].size(), hydrogens.size());
  }
}

TEST(Lipids, PhospholipidIsOneRecordWithTwoTails) {
  Het het;
  lipidtest::Phospholipid(het);
  auto mol = lipidtest::Read(het);
  int const all = moltest::SelectAll(*mol);
  // Each acyl chain has ten carbons, but its carbonyl carbon goes to the head, leaving nine for
  // the tail, just enough to pass a minimum of 8.
  Found const f = Analyse(*mol, all, 8);
  EXPECT_EQ(f.quick, 1);
  EXPECT_EQ(f.out, "");
  ASSERT_EQ(f.lipids.size(), 1u);
  MMUTLipid const& l = f.lipids[0];
  ASSERT_EQ(l.heads.size(), 1u);
  ASSERT_EQ(l.tails.size(), 2u);
  std::set<int> chainCarbons;
  // The first tail carbons are C22 and C32, next to the carbonyls C21 and C31. Each tail is
  // expected from the leaf, C30 ... C22 and C40 ... C32, in the order of the chains in the file.
  for (int first : {22, 32}) {
    Serials tail;
    for (int k = first + 8; k >= first; --k) {
      tail.push_back(SerialOf(*mol, ("/1/A/1/C" + std::to_string(k)).c_str()));
      chainCarbons.insert(tail.back());
    }
    EXPECT_EQ(l.tail_serials[first == 22 ? 0 : 1], tail);
    EXPECT_TRUE(l.tail_hydrogen_serials[first == 22 ? 0 : 1].empty());
  }
  // The head is everything else, from the choline nitrogen on; the acyl carbonyls belong to it.
  std::set<int> rest;
  // Serials run from 1 to the atom count, here 38; taking away the 18 tail carbons leaves a head
  // of 20 atoms.
  for (int s = 1; s <= het.Count(); ++s)
    if (!chainCarbons.count(s)) rest.insert(s);
  EXPECT_EQ(AsSet(l.head_serials[0]), rest);
  EXPECT_EQ(l.head_serials[0][0], SerialOf(*mol, "/1/A/1/N"));
}

TEST(Lipids, SeparateMoleculesKeepTheirOwnHeads) {
  // Two stearic acids, the second in chain B: heads of the same size that start at different
  // atoms stay two records.
  Het first;
  lipidtest::FattyAcid(first);
  Het second;
  lipidtest::FattyAcid(second, {true, false, 30.0, false});
  std::string records = second.Records();
  // The chain letter is column 22 of a PDB record, offset 21 from its start. Only the text
  // changes, so the bond list is unaffected.
  for (size_t at = 0; (at = records.find("HETATM", at)) != std::string::npos; at += 6)
    records[at + 21] = 'B';
  std::vector<std::pair<int, int>> bonds = first.Bonds();
  // Each acid has 20 atoms, so the second one's bonds, numbered from 0 in its own `Het`, move up
  // by 20 in the joined table. The same shift shows in the printed 20 and 21.
  for (auto const& b : second.Bonds()) bonds.emplace_back(b.first + 20, b.second + 20);
  auto mol = lipidtest::Read(first.Records() + records, bonds);
  int const all = moltest::SelectAll(*mol);
  Found const f = Analyse(*mol, all, 10);
  EXPECT_EQ(f.out, " C1  0\n O1  1\n C1  20\n O1  21\n");
  ASSERT_EQ(f.lipids.size(), 2u);
  char const* const chains[] = {"A", "B"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(chains[k]);
    MMUTLipid const& l = f.lipids[size_t(k)];
    std::string const at = std::string("/1/") + chains[k] + "/1/";
    ASSERT_EQ(l.heads.size(), 1u);
    ASSERT_EQ(l.tails.size(), 1u);
    auto x = [&](const char* name) { return moltest::AtomAt(*mol, (at + name).c_str())->x; };
    // Both blocks of records number their atoms from 1, so serials cannot tell the acids apart.
    // Positions can: C1 lies at x = 0 in chain A and at 30 in chain B.
    EXPECT_DOUBLE_EQ(l.heads[0][0].x, x("C1"));
    EXPECT_DOUBLE_EQ(l.tails[0].back().x, x("C2"));
  }
}

TEST(Lipids, SmallRootSideGroupsExtendTheTail) {
  // A hydrogen listed before the alkane roots the molecule's tree and goes to the tail's
  // hydrogens; a first carbon left out of the selection comes back as an extra tail carbon.
  for (bool leadingHydrogen : {true, false}) {
    SCOPED_TRACE(leadingHydrogen);
    Het het;
    // Added before the alkane, the hydrogen takes number 0 and serial 1 and moves C1 to number 1,
    // which is why the extra bond below is 0-1.
    if (leadingHydrogen) het.Atom(" H1 ", "ODE", 'A', -0.9, 0.0, 0.5, " H");
    lipidtest::Octadecane(het);
    if (leadingHydrogen) het.Bond(0, 1);
    auto mol = lipidtest::Read(het);
    int const sel = moltest::SelectAll(*mol);
    // XOR on an atom already selected takes it out, leaving C2 ... C18 in the selection while C1
    // keeps its bond to C2.
    if (!leadingHydrogen)
      mol->SelectAtom(sel, moltest::AtomAt(*mol, "/1/A/1/C1"), mmdb::SKEY_XOR, true);
    Found const f = Analyse(*mol, sel, 10);
    EXPECT_EQ(f.out, leadingHydrogen ? " H1  0\n" : " C1  0\n");
    ASSERT_EQ(f.lipids.size(), 1u);
    MMUTLipid const& l = f.lipids[0];
    EXPECT_TRUE(l.heads.empty());
    ASSERT_EQ(l.tails.size(), 1u);
    Serials tail;
    for (int k = 18; k >= 1; --k)
      tail.push_back(SerialOf(*mol, ("/1/A/1/C" + std::to_string(k)).c_str()));
    EXPECT_EQ(l.tail_serials[0], tail);
    // Only the root end is checked by position, since C1 is the atom that had to be added to the
    // tail.
    ExpectPositions({l.tails[0].back()}, {lipidtest::ChainPoint(0)});
    EXPECT_EQ(l.tail_hydrogen_serials[0], leadingHydrogen ? Serials{1} : Serials{});
  }
}

TEST(Lipids, ATailJoinsTheHeadItHangsFrom) {
  // Two dodecyl chains joined by an ether oxygen: the first chain's last carbon and the oxygen
  // are its leaf-side head, and the second chain, whose root hangs from that oxygen, shares it.
  Het het;
  int previous = -1;
  for (int k = 0; k < 12; ++k) {
    Cartesian const p = lipidtest::ChainPoint(k);
    int const a = het.Atom(lipidtest::CarbonName(k + 1).c_str(), "ETH", 'A', p.x, p.y, p.z, " C");
    if (previous >= 0) het.Bond(previous, a);
    previous = a;
  }
  Cartesian const o = lipidtest::ChainPoint(12);
  int const oxygen = het.Atom(" O1 ", "ETH", 'A', o.x, o.y, o.z, " O");
  het.Bond(previous, oxygen);
  previous = oxygen;
  for (int k = 0; k < 12; ++k) {
    Cartesian const p = lipidtest::ChainPoint(13 + k);
    // Pads the name to the four characters of a PDB atom name: " D1 " but " D10".
    std::string const name = " D" + std::to_string(k + 1) + (k < 9 ? " " : "");
    int const a = het.Atom(name.c_str(), "ETH", 'A', p.x, p.y, p.z, " C");
    het.Bond(previous, a);
    previous = a;
  }
  auto mol = lipidtest::Read(het);
  Found const f = Analyse(*mol, moltest::SelectAll(*mol), 10);
  EXPECT_EQ(f.out, "");
  ASSERT_EQ(f.lipids.size(), 1u);
  MMUTLipid const& l = f.lipids[0];
  // Serials 1-12 are the first chain, 13 the oxygen and 14-25 the second chain. C12 goes to the
  // head with the oxygen, so the first tail keeps 11 carbons, still above the minimum of 10, while
  // the second keeps all 12.
  EXPECT_EQ(l.head_serials, (std::vector<Serials>{{12, 13}}));
  EXPECT_EQ(l.tail_serials, (std::vector<Serials>{Range(11, 1), Range(25, 14)}));
}

TEST(Lipids, QuickTestReadsTheFirstAtomsChainOnly) {
  moltest::Pdb peptide;
  mmantest::Peptide(peptide);
  std::string text = peptide.Text();
  // Cuts the closing "END" line so that the lipid's records can follow in the same file.
  text.erase(text.size() - 4);
  Het lipid;
  lipidtest::Octadecane(lipid, 'B', 20.0);
  // The peptide's 13 atoms come first in the file.
  std::vector<std::pair<int, int>> bonds;
  for (auto const& b : lipid.Bonds()) bonds.emplace_back(b.first + 13, b.second + 13);
  auto mol = lipidtest::Read(text + lipid.Records(), bonds);
  int const all = moltest::SelectAll(*mol);
  int const chainB = moltest::SelectCid(*mol, "/1/B/*/*");
  Found const everything = Analyse(*mol, all, 10);
  // The full search still finds the alkane in chain B, but the quick test answers 0 because the
  // selection's first atom lies in the peptide's chain. Selecting chain B alone turns the answer
  // to 1.
  EXPECT_EQ(everything.quick, 0);
  ASSERT_EQ(everything.lipids.size(), 1u);
  ASSERT_EQ(everything.lipids[0].tails.size(), 1u);
  EXPECT_EQ(everything.lipids[0].tails[0].size(), 18u);
  // Index 17 is the root end, C1, which the shift puts at x = 20.
  EXPECT_NEAR(everything.lipids[0].tails[0][17].x, 20.0, 1e-3);
  EXPECT_EQ(Analyse(*mol, chainB, 10).quick, 1);
}

TEST(Lipids, OnlyModelOneIsAnalysed) {
  Het het;
  het.Model(1);
  lipidtest::FattyAcid(het);
  het.EndModel().Model(2);
  // Atom numbers run on across models, so this copy's bonds refer to atoms 20-39 of the whole
  // table.
  lipidtest::FattyAcid(het, {true, false, 40.0});
  het.EndModel();
  auto mol = lipidtest::Read(het);
  ASSERT_EQ(mol->GetNumberOfModels(), 2);
  int const all = moltest::SelectAll(*mol);
  int const model2 = moltest::SelectCid(*mol, "/2/*/*/*");
  Found const f = Analyse(*mol, all, 10);
  EXPECT_EQ(f.quick, 1);
  EXPECT_EQ(f.out, " C1  0\n O1  1\n");
  ASSERT_EQ(f.lipids.size(), 1u);
  ASSERT_EQ(f.lipids[0].tails.size(), 1u);
  ASSERT_EQ(f.lipids[0].tails[0].size(), 17u);
  // Model 1's chain ends at x = 21.42 and model 2's begins at 40, so a limit of 30 separates them.
  for (Cartesian const& p : f.lipids[0].tails[0]) EXPECT_LT(p.x, 30.0);
  EXPECT_EQ(f.lipids[0].head_serials, (std::vector<Serials>{{1, 2, 3}}));
  // A selection lying wholly in model 2 gives nothing from either entry, although it holds a
  // complete fatty acid.
  Found const second = Analyse(*mol, model2, 10);
  EXPECT_EQ(second.quick, 0);
  EXPECT_TRUE(second.lipids.empty());
}

}  // namespace
