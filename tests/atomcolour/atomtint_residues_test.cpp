// Residue colours: one representative atom per residue of a selection.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "tests/atomcolour/atomtint_fixture.h"
#include "tests/harness/capture.h"

namespace {

using namespace tinttest;

// Both an empty selection and a handle that was never created are expected to print this text, so
// output alone does not tell them apart.
const char kNoAtoms[] = "No atoms in SetupResidueColourVector\n";

// Three residues of CA atoms only.
std::string CaOnly() {
  // Expected lists hold zero-based atom indices in file order, so serials 1, 2 and 3 here are
  // entries 0, 1 and 2.
  return AtomLine(1, " CA ", ' ', "ALA", 1, 0, 0, 0, "C") +
         AtomLine(2, " CA ", ' ', "GLY", 2, 3.8, 0, 0, "C") +
         AtomLine(3, " CA ", ' ', "SER", 3, 7.6, 0, 0, "C");
}

// N, CA, C; then N, CA in two alternate locations, C; then a water; then a chloride and a
// calcium ion named CA in one residue.
std::string Mixed() {
  // By index, residue 0 holds atoms 0 to 2, residue 1 atoms 3 to 6, the water atom 7 and the ion
  // residue atoms 8 and 9. The name columns matter: " CA " is an alpha carbon and "CA  " a
  // calcium, so moving a blank changes which atom represents a residue.
  return AtomLine(1, " N  ", ' ', "ALA", 1, 0, 0, 0, "N") +
         AtomLine(2, " CA ", ' ', "ALA", 1, 1.5, 0, 0, "C") +
         AtomLine(3, " C  ", ' ', "ALA", 1, 2.0, 1.4, 0, "C") +
         AtomLine(4, " N  ", ' ', "GLY", 2, 3.3, 1.6, 0, "N") +
         AtomLine(5, " CA ", 'A', "GLY", 2, 3.9, 2.9, 0, "C") +
         AtomLine(6, " CA ", 'B', "GLY", 2, 4.0, 2.8, 0.2, "C") +
         AtomLine(7, " C  ", ' ', "GLY", 2, 5.4, 3.1, 0, "C") +
         AtomLine(8, " O  ", ' ', "HOH", 3, 9, 9, 9, "O") +
         AtomLine(9, "CL  ", ' ', "ION", 4, 14, 0, 0, "CL") +
         AtomLine(10, "CA  ", ' ', "ION", 4, 12, 0, 0, "CA");
}

class ResidueColourTest : public ColourTableTest {
 protected:
  // A colour-number vector of n atoms, atom i coloured by number i % 8.
  static AtomColourVector Numbered(int n) {
    // Eight is the number of rows the fixture loads, so each number names a real colour. With ten
    // atoms, the last two wrap round to 0 and 1.
    std::vector<int> numbers;
    for (int i = 0; i < n; ++i) numbers.push_back(i % 8);
    AtomColourVector v;
    v.SetAtomColours(n, numbers.data());
    return v;
  }
};

// The expected lists have one entry per residue, in residue order. Mixed gives 1 for the only CA,
// 5 for location B, 7 for the water oxygen and 8 for the chloride, which comes first in a residue
// whose calcium does not count as a CA carbon.
TEST_F(ResidueColourTest, RepresentativeAtoms) {
  struct Case {
    const char* what;
    std::string pdb;
    int atoms;
    std::vector<int> expected;
  } const cases[] = {
      {"CA-only chain: each residue's own CA", CaOnly(), 3, {0, 1, 2}},
      {"the middle CA, the later of two alternates, the first atom without a CA carbon (twice)",
       Mixed(), 10, {1, 5, 7, 8}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = ReadPdb(dir_, c.pdb);
    const int all = SelectAll(m.get());
    AtomColourVector v = Numbered(c.atoms);
    int result = 0;
    std::string out =
        qeltest::Capture([&] { result = v.SetupResidueColourVector(m.get(), all); }).out;
    EXPECT_EQ(out, "");
    // A successful call returns the number of atoms in the selection, not of residues: 10 for
    // Mixed, although its list has four entries.
    EXPECT_EQ(result, c.atoms);
    EXPECT_EQ(v.residue_atoms, c.expected);
    EXPECT_EQ(m->SelectionCount(), 1);  // only the caller's own selection is left
  }
}

// Each vector starts with the list of one successful call, so a failing call that clears or partly
// rewrites it is noticed.
TEST_F(ResidueColourTest, FailuresKeepTheOldList) {
  auto m = ReadPdb(dir_, Mixed());
  const int all = SelectAll(m.get());
  const int none = m->NewSelection();
  // No atom is named ZZ, so this handle is valid but selects nothing, unlike the handle 99 used
  // below.
  m->Select(none, mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "ZZ", "*",
            "*", mmdb::SKEY_NEW);
  // Counted once both handles exist, so it is 2. A failing call that left a working selection
  // behind would raise it.
  const int selections = m->SelectionCount();

  AtomColourVector numbered = Numbered(10);
  ASSERT_EQ(numbered.SetupResidueColourVector(m.get(), all), 10);
  std::vector<int> const kept = numbered.residue_atoms;

  double const positions[] = {0.5, 1.5};
  AtomColourVector tooFew = Numbered(10);
  tooFew.residue_atoms = kept;
  // This vector already has ten colour numbers, which would fit the selection. The expected
  // message says 2, so once positions are given in this mode it is their count that is compared.
  tooFew.SetAtomColours(1, 2, positions, {kBlack, kRed, kGreen}, COLOUR_WHEEL_CLOCK);
  AtomColourVector wrongNumbers = Numbered(7);
  wrongNumbers.residue_atoms = kept;
  AtomColourVector unset;
  unset.residue_atoms = kept;

  struct Case {
    const char* what;
    AtomColourVector* v;
    int selection;
    int result;
    std::string out;
  } const cases[] = {
      {"empty selection", &numbered, none, -1, kNoAtoms},
      {"an invalid handle", &numbered, 99, -1, kNoAtoms},
      {"positions of the wrong length in mode both", &tooFew, all, -2,
       "Number of atoms mismatch in SetupResidueColourVector, expect 2 but got 10\n"},
      {"colour numbers of the wrong length", &wrongNumbers, all, -2,
       "Number of atoms mismatch in SetupResidueColourVector, expect 7 but got 10\n"},
      {"nothing set", &unset, all, -2,
       "Number of atoms mismatch in SetupResidueColourVector, expect 0 but got 10\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    int result = 0;
    std::string out =
        qeltest::Capture([&] { result = c.v->SetupResidueColourVector(m.get(), c.selection); }).out;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(c.v->residue_atoms, kept);
    EXPECT_EQ(m->SelectionCount(), selections);
  }
}

// No colour numbers are set here, so the three positions alone have to satisfy the length check.
TEST_F(ResidueColourTest, StepModePropertyVectorAccepted) {
  auto m = ReadPdb(dir_, CaOnly());
  const int all = SelectAll(m.get());
  double const positions[] = {0, 1, 2};
  AtomColourVector v;
  v.SetAtomColours(0, 3, positions, {kBlack, kRed, kGreen, kBlue, kWhite}, COLOUR_WHEEL_CLOCK);
  EXPECT_EQ(v.SetupResidueColourVector(m.get(), all), 3);
  EXPECT_EQ(v.residue_atoms, (std::vector<int>{0, 1, 2}));
  // Atom 2 lies at position 2 and gets pure blue, entry 3 of the five colours, with no mixing of
  // its neighbours.
  ExpectColour(Take(v.GetResRGB(2)), {0, 0, 1, 1});
}

TEST_F(ResidueColourTest, ResidueColours) {
  auto m = ReadPdb(dir_, Mixed());
  const int all = SelectAll(m.get());
  AtomColourVector v = Numbered(10);
  ASSERT_EQ(v.SetupResidueColourVector(m.get(), all), 10);
  // Residue 1 is represented by atom 5, colour number 5 (green); residue 2 by atom 7 (glass).
  ExpectColour(Take(v.GetResRGB(1)), {0, 1, 0, 1});
  // Glass is the one table row with an alpha below 1, so this also shows that the fourth component
  // comes through.
  ExpectColour(Take(v.GetResRGB(2)), {0.2, 0.4, 0.6, 0.5});
  // Mixed has residues 0 to 3, so 4 is the first index past the end. An index outside the list
  // gives opaque white instead of failing.
  for (int outside : {-1, 4, 100}) {
    SCOPED_TRACE(outside);
    ExpectColour(Take(v.GetResRGB(outside)), {1, 1, 1, 1});
  }
  // Residue 0 was atom 1, coloured magenta, so the white expected below can only come from the
  // emptied list.
  v.UnSetResidueColourVector();
  EXPECT_TRUE(v.residue_atoms.empty());
  ExpectColour(Take(v.GetResRGB(0)), {1, 1, 1, 1});
}

}  // namespace
