/*
 * Checks how CMolColour turns a molecule, a selection and a mode number into one entry per
 * selected atom: a colour number in the table modes, a position on a ramp in the others. Small
 * structures are built in memory, so expected vectors can be written down by counting atoms. A
 * test gives its input through SetScheme or SetValueHandles, picks a mode with SetMode, then calls
 * GetAtomColourVector, which builds when redo is set and otherwise hands back the vector it has.
 * SetScheme itself switches to mode 14, so tests of another mode call SetMode after it.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appservices/hueworks/molcolour.h"
#include "tests/appservices/hueworks_fixture.h"

namespace {

using namespace huetest;
using Ints = std::vector<int>;
using Reals = std::vector<double>;

// Name and element keep the fixed-width PDB form, blanks included. The element is what the
// atomtype table is matched on, and its keys are written the same way, such as " C" with a leading
// blank.
struct AtomDef {
  const char* name;
  const char* element;
};

const std::vector<AtomDef> kAla = {
    {" N  ", " N"}, {" CA ", " C"}, {" C  ", " C"}, {" O  ", " O"}, {" CB ", " C"}};
// One atom fewer than ALA, for want of CB. A chain of ALA and GLY is therefore 5 + 4 = 9 atoms,
// the stride in the index sums below, and its GLY starts at offset 5.
const std::vector<AtomDef> kGly = {{" N  ", " N"}, {" CA ", " C"}, {" C  ", " C"}, {" O  ", " O"}};
const std::vector<AtomDef> kLys = {{" N  ", " N"}, {" CA ", " C"}, {" C  ", " C"},
                                    {" O  ", " O"}, {" CB ", " C"}, {" CG ", " C"},
                                    {" CD ", " C"}, {" CE ", " C"}, {" NZ ", " N"}};
const std::vector<AtomDef> kWater = {{" O  ", " O"}};

// Appends the atoms in the order given, which fixes the index each one has in the expected
// vectors. The atoms of a residue share the B value b, so in mode 9 they share a position too.
void Residue(moltest::Pdb& pdb, char chain, int seq, const char* name,
             std::vector<AtomDef> const& atoms, double b = 20.0) {
  // Counts atoms over the whole process, not per molecule, so coordinates depend on which tests
  // ran before. The grid of 20 by 20 points repeats after 400 atoms. No expectation may rest on a
  // coordinate.
  static int x = 0;
  std::string const s = std::to_string(seq);
  for (AtomDef const& a : atoms) {
    ++x;
    pdb.Atom(a.name, name, chain, s.c_str(), 1.5 * (x % 20), 1.5 * ((x / 20) % 20), 0.0, a.element,
             b);
  }
}

// ALA 1 and GLY 2 in each chain.
void Chains(moltest::Pdb& pdb, const char* chains) {
  for (const char* c = chains; *c; ++c) {
    Residue(pdb, *c, 1, "ALA", kAla);
    Residue(pdb, *c, 2, "GLY", kGly);
  }
}

// Four protein chains, then a chain of two waters, in one model: 38 atoms.
moltest::Pdb FourChains() {
  moltest::Pdb pdb;
  Chains(pdb, "ABCD");
  Residue(pdb, 'W', 1, "HOH", kWater);
  Residue(pdb, 'W', 2, "HOH", kWater);
  return pdb;
}

// Chains A and B in each of the models: 18 atoms a model.
moltest::Pdb Models(int n) {
  moltest::Pdb pdb;
  for (int m = 1; m <= n; ++m) {
    pdb.Model(m);
    Chains(pdb, "AB");
    pdb.EndModel();
  }
  return pdb;
}

// Twelve alanines of chain A.
moltest::Pdb Alanines(int n = 12) {
  moltest::Pdb pdb;
  // Residue r has B value 10 * r, so on the default B value ramp residues 1 and 2 stand at 10 / 50
  // = 0.2 and 20 / 50 = 0.4.
  for (int r = 1; r <= n; ++r) Residue(pdb, 'A', r, "ALA", kAla, 10.0 * r);
  return pdb;
}

std::vector<CAtom*> ListOf(CMolColour& mc) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mc.appBase.GetSelection(atoms, n);
  return std::vector<CAtom*>(atoms, atoms + n);
}

class MolColour : public ::testing::Test {
 protected:
  // The colour table has to be filled first: a scheme turns colour names into numbers when it is
  // set, and a name it cannot find becomes 0. The schemes are made anew for each test because some
  // tests rewrite their tables.
  void SetUp() override {
    LoadColours();
    schemes_ = std::make_unique<CColourSchemes>();
  }
  // The fixture keeps ownership. CMolColour objects work on these same schemes, so a table changed
  // here after construction shows in their next build.
  CColourSchemes* schemes() { return schemes_.get(); }
  // Colour numbers of the vector built in the given mode, with the overlay switch and list.
  Ints Colours(CMolColour& mc) {
    // A null vector is reported here and turned into an empty list, so the caller's comparison
    // fails as well instead of reading through null.
    AtomColourVector* v = mc.GetAtomColourVector();
    EXPECT_NE(v, nullptr);
    return v ? v->atom_colours : Ints{};
  }
  Reals Positions(CMolColour& mc) {
    AtomColourVector* v = mc.GetAtomColourVector();
    EXPECT_NE(v, nullptr);
    return v ? v->atom_positions : Reals{};
  }

 private:
  std::unique_ptr<CColourSchemes> schemes_;
};

// The size check comes first because the loop indexes got by want's length; a failed ASSERT leaves
// this helper only, and the calling test goes on.
void ExpectPositions(Reals const& got, Reals const& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "atom " << i;
}

// Each mode runs on a new object without list, value handles or scheme entries, so 3, 5 to 8, 16
// and 17 end with 1 for want of input; EveryModeOnAZincFinger supplies it and they succeed. Modes
// 11 and 18 fail there too. Mode 12 has a code of its own, -1, for a molecule with no charges
// registered.
TEST_F(MolColour, ResultCodes) {
  auto mol = ReadPdb(FourChains());
  struct {
    int mode;
    int result;
  } const cases[] = {{0, 0},  {1, 0},  {2, 0},  {3, 1},  {4, 0},  {5, 1},  {6, 1},
                     {7, 1},  {8, 1},  {9, 0},  {10, 0}, {11, 1}, {12, -1}, {13, 0},
                     {14, 0}, {15, 0}, {16, 1}, {17, 1}, {18, 1}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.mode);
    CMolColour mc(mol.get(), -1, schemes());
    // The arguments are, in order: force a rebuild, the mode, the element overlay switch, the
    // colour for mode 0, and the length and address of the colour list for modes 3 and 16.
    mc.SetMode(0, c.mode, 1, -1, 0, nullptr);
    EXPECT_EQ(mc.mode, c.mode);
    EXPECT_EQ(mc.ReColour(), c.result);
    EXPECT_EQ(mc.GetAtomColourVector() == nullptr, c.result != 0);
  }
  // An empty selection colours nothing in the ramp modes and still succeeds.
  int const none = mol->NewSelection();
  // Mode 12 is among these although the molecule has no charges: with no atom selected the missing
  // data is not reported, where the same mode gave -1 above.
  for (int mode : {9, 10, 12, 15}) {
    SCOPED_TRACE(mode);
    CMolColour mc(mol.get(), none, schemes());
    mc.SetMode(0, mode, 1, -1, 0, nullptr);
    AtomColourVector* v = mc.GetAtomColourVector();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->atom_positions.empty());
    EXPECT_EQ(v->colour_mode, ACV_COLOUR_MODE_UNSET);
  }
}

TEST_F(MolColour, ByElement) {
  moltest::Pdb pdb;
  pdb.Atom(" C1 ", "LIG", 'L', "1", 0, 0, 0, " C")
      .Atom(" O1 ", "LIG", 'L', "1", 1, 0, 0, " O")
      .Atom(" N1 ", "LIG", 'L', "1", 2, 0, 0, " N")
      .Atom(" S1 ", "LIG", 'L', "1", 3, 0, 0, " S")
      .Atom(" H1 ", "LIG", 'L', "1", 4, 0, 0, " H")
      .Atom(" P1 ", "LIG", 'L', "1", 5, 0, 0, " P")
      .Atom("FE1 ", "LIG", 'L', "1", 6, 0, 0, "FE");
  auto mol = ReadPdb(pdb);
  CMolColour mc(mol.get(), -1, schemes());
  EXPECT_EQ(mc.mode, 1);
  // Iron has no entry in the table and takes the scheme's default colour, 0, not the grey of the
  // "*" entry.
  EXPECT_EQ(Colours(mc), (Ints{kGreen, kRed, kBlue, kYellow, kGrey, kMagenta, 0}));

  // Without a carbon entry carbons keep the scheme's default colour; an entry at position 0
  // is never matched.
  schemes()->atomtype->SetSchemeString(std::vector<std::string>{" O", " N"},
                                       std::vector<std::string>{"red", "blue"});
  schemes()->atomtype->default_colour = kTan;
  // The first argument forces the rebuild. Mode and overlay are as before, so without it the
  // vector built from the old table would stay.
  mc.SetMode(1, 1, 1, -1, 0, nullptr);
  EXPECT_EQ(Colours(mc), (Ints{kTan, kTan, kBlue, kTan, kTan, kTan, kTan}));

  // Of two carbon entries the last one colours carbons.
  schemes()->atomtype->SetSchemeString(std::vector<std::string>{"*", " C", " O", " C"},
                                       std::vector<std::string>{"grey", "green", "red", "cyan"});
  mc.SetMode(1, 1, 1, -1, 0, nullptr);
  EXPECT_EQ(Colours(mc), (Ints{kCyan, kRed, kTan, kTan, kTan, kTan, kTan}));
}

TEST_F(MolColour, ByResidueTypeWithAndWithoutTheOverlay) {
  moltest::Pdb pdb;
  Residue(pdb, 'A', 1, "LYS", kLys);
  auto mol = ReadPdb(pdb);
  CMolColour mc(mol.get(), -1, schemes());
  mc.SetMode(0, 2, 1, -1, 0, nullptr);
  // Blue is the table's colour for LYS, and the overlay then colours the atoms other than carbon
  // by element. Both nitrogens are blue either way, so the oxygen at index 3 is the one atom that
  // tells the two runs apart.
  EXPECT_EQ(Colours(mc), (Ints{kBlue, kBlue, kBlue, kRed, kBlue, kBlue, kBlue, kBlue, kBlue}));
  mc.SetMode(0, 2, 0, -1, 0, nullptr);
  EXPECT_EQ(Colours(mc), Ints(9, kBlue));
}

TEST_F(MolColour, ByChainAndByModel) {
  auto four = ReadPdb(FourChains());
  CMolColour chains(four.get(), -1, schemes());
  int* list = new int[2]{kRed, kBlue};
  chains.SetMode(0, 3, 0, -1, 2, list);
  delete[] list;  // the object keeps its own copy
  Ints expected;
  // Colours are dealt out by chain index modulo the list's length: chains 0 to 4 over two colours
  // take entries 0, 1, 0, 1, 0.
  for (int c : {kRed, kBlue, kRed, kBlue}) expected.insert(expected.end(), 9, c);
  expected.insert(expected.end(), 2, kRed);  // the waters' chain is the fifth
  EXPECT_EQ(Colours(chains), expected);
  // The overlay recolours the non-carbons of chain B.
  chains.SetMode(0, 3, 1, -1, 0, nullptr);
  Ints const over = Colours(chains);
  // Chain B starts at index 9 and its ALA reads N, CA, C, O, CB. N turns blue, which is the
  // chain's colour anyway, and O turns red.
  EXPECT_EQ((Ints(over.begin() + 9, over.begin() + 14)), (Ints{kBlue, kBlue, kBlue, kRed, kBlue}));
  EXPECT_EQ(over[0], kBlue);  // N of chain A
  EXPECT_EQ(over[1], kRed);   // CA of chain A
  // An empty list colours nothing.
  int one[] = {kCyan};
  chains.SetMode(0, 3, 0, -1, 0, one);
  EXPECT_EQ(chains.ReColour(), 1);

  // Atoms outside model 1 take colour 0.
  auto two = ReadPdb(Models(2));
  CMolColour byChain(two.get(), -1, schemes());
  int pair[] = {kRed, kBlue};
  byChain.SetMode(0, 3, 0, -1, 2, pair);
  Ints got = Colours(byChain);
  ASSERT_EQ(got.size(), 36u);
  EXPECT_EQ(got[0], kRed);
  EXPECT_EQ(got[9], kBlue);
  EXPECT_EQ((Ints(got.begin() + 18, got.end())), Ints(18, 0));

  auto models = ReadPdb(Models(4));
  CMolColour byModel(models.get(), -1, schemes());
  int three[] = {kRed, kGreen, kBlue};
  byModel.SetMode(0, 16, 0, -1, 3, three);
  got = Colours(byModel);
  ASSERT_EQ(got.size(), 72u);
  // A model is 18 atoms, and with three colours the fourth model is back at entry 3 % 3 = 0, red.
  for (int m = 0; m < 4; ++m)
    EXPECT_EQ((Ints(got.begin() + 18 * m, got.begin() + 18 * (m + 1))),
              Ints(18, three[m % 3]))
        << "model " << m + 1;
}

TEST_F(MolColour, BySecondaryStructureMainSideAndUserScheme) {
  auto mol = ReadPdb(FourChains());
  std::vector<CResidue*> residues;
  for (int j = 0; j < 5; ++j)
    for (int r = 0; r < 2; ++r) residues.push_back(mol->GetModel(1)->GetChain(j)->GetResidue(r));
  // One code per residue in file order, two residues to a chain. Code 7 has no key in the secstr
  // table, so that residue shows the default 0. The waters are given 6 and are coloured by it like
  // any other residue.
  int const codes[] = {6, 1, 2, 3, 4, 5, 0, 7, 6, 6};
  for (int k = 0; k < 10; ++k) residues[k]->SSE = codes[k];
  CMolColour mc(mol.get(), -1, schemes());
  mc.SetMode(0, 4, 0, -1, 0, nullptr);
  Ints const ss = Colours(mc);
  int const want[] = {kPurple, kYellow, kGreen, kPink, kTan, kCoral, kGrey, 0};
  // Reads the first atom of residue k: chain k / 2 starts at 9 * (k / 2), and its GLY comes five
  // atoms later. For k = 3 that is 9 + 5 = 14.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(ss[9 * (k / 2) + (k % 2 ? 5 : 0)], want[k]) << k;
  EXPECT_EQ(ss[36], kPurple);

  mc.SetMode(0, 13, 0, -1, 0, nullptr);
  Ints const ms = Colours(mc);
  // CB at index 4 is the one side-chain atom of the nine; GLY's four atoms count as main chain.
  // Waters fall under OTHER, white.
  EXPECT_EQ((Ints(ms.begin(), ms.begin() + 9)),
            (Ints{kRed, kRed, kRed, kRed, kBlue, kRed, kRed, kRed, kRed}));
  EXPECT_EQ(ms[36], kWhite);

  // Two overlapping entries: the later one wins where both hold the atom.
  int const ab = moltest::SelectCid(*mol, "/1/A,B/*/*");
  int const bc = moltest::SelectCid(*mol, "/1/B,C/*/*");
  int sels[] = {ab, bc};
  int cols[] = {kRed, kBlue};
  // SetScheme selects mode 14 by itself, so no SetMode follows. Its second argument colours the
  // atoms no entry holds, here chain D and the waters. Chain B is in both selections and ends
  // blue.
  mc.SetScheme(2, kGrey, sels, cols, 0);
  EXPECT_EQ(mc.mode, 14);
  EXPECT_EQ(mc.GetSchemeCodes(), (Ints{kRed, kBlue}));
  Ints const user = Colours(mc);
  Ints expected;
  for (int c : {kRed, kBlue, kBlue, kGrey}) expected.insert(expected.end(), 9, c);
  expected.insert(expected.end(), 2, kGrey);
  EXPECT_EQ(user, expected);

  // Without entries every atom takes the user default colour, 0.
  CMolColour fresh(mol.get(), -1, schemes());
  // The overlay is on here, and N and O still stay at 0 like the carbons.
  fresh.SetMode(0, 14, 1, -1, 0, nullptr);
  EXPECT_EQ(Colours(fresh), Ints(38, 0));
}

TEST_F(MolColour, ValueRamps) {
  auto mol = ReadPdb(Alanines(2));
  int const resH = mol->RegisterUDReal(mmdb::UDR_RESIDUE, "res_value");
  int const atomH = mol->RegisterUDReal(mmdb::UDR_ATOM, "atom_value");
  CResidue* r1 = mol->GetModel(1)->GetChain(0)->GetResidue(0);
  r1->PutUDData(resH, 25.0);  // the second residue has none
  PPCAtom atoms = nullptr;
  int n = 0;
  mol->GetAtomTable(atoms, n);
  for (int i = 0; i < 9; ++i) atoms[i]->PutUDData(atomH, 15.0);  // the last atom has none

  CMolColour mc(mol.get(), -1, schemes());
  // A position is the number of the inner key at or below the value plus the fraction of the way
  // to the next. 25 between 0 and 50 gives 0.5; 15 between 10 and 20 gives 1 + 5 / 10; 25 is
  // itself key 1 of the third ramp; 15 between 10 and 50 gives 1 + 5 / 40 = 1.125.
  struct {
    int mode;
    CColourScheme* scheme;
    double position;  // of the atoms with data
  } const cases[] = {
      {5, schemes()->res_sas, 0.5},        // 0, 50, 200
      {6, schemes()->atom_sas, 1.5},       // 0, 10, 20
      {7, schemes()->res_contact, 1.0},    // 0, 25, 100
      {8, schemes()->atom_contact, 1.125}, // 0, 10, 50
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.mode);
    // Set again on each pass, because the end of the pass before took one of the handles away.
    mc.SetValueHandles(resH, atomH);
    mc.SetMode(0, c.mode, 1, -1, 0, nullptr);
    EXPECT_EQ(mc.property, 1);
    AtomColourVector* v = mc.GetAtomColourVector();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->ramp_colours, c.scheme->GetSchemeCodes());
    EXPECT_EQ(v->blend_type, 2);
    Reals want(10, c.position);
    // Modes 5 and 7 read the residue value, which the five atoms of residue 2 lack; 6 and 8 read
    // the atom value, which the last atom lacks. An atom without data gets -1, the same position
    // as a value below the ramp.
    bool const residue = c.mode == 5 || c.mode == 7;
    if (residue)
      for (int i = 5; i < 10; ++i) want[i] = -1;
    else
      want[9] = -1;
    ExpectPositions(v->atom_positions, want);
    // Both handles are needed whichever one the mode reads.
    mc.SetValueHandles(residue ? resH : -1, residue ? -1 : atomH);
    EXPECT_EQ(mc.GetAtomColourVector(), nullptr);
  }

  // B values 10 and 20 and occupancies 1.
  mc.SetMode(0, 9, 1, -1, 0, nullptr);
  Reals want(10, 0.2);
  for (int i = 5; i < 10; ++i) want[i] = 0.4;
  ExpectPositions(Positions(mc), want);
  mc.SetMode(0, 10, 1, -1, 0, nullptr);
  // The scheme keeps its keys in single precision, so the limits are widened from float here too.
  // An occupancy of 1 lands just short of the ramp's end, at about 0.9999.
  double const lo = -0.0001f, hi = 1.0001f;
  ExpectPositions(Positions(mc), Reals(10, (1.0 - lo) / (hi - lo)));

  // Charges: none registered, then registered with no SetMode between.
  mc.SetMode(0, 12, 1, -1, 0, nullptr);
  EXPECT_EQ(mc.ReColour(), -1);
  EXPECT_EQ(mc.GetAtomColourVector(), nullptr);
  EXPECT_EQ(mc.Print(), -1);
  // The handle is not passed to mc: the build finds the charges itself, and after a failure the
  // next request tries again. A charge of 0.5 lies half way between keys 0 and 1, which are
  // entries 1 and 2 of the ramp, hence 1.5.
  int const charge = mol->RegisterUDReal(mmdb::UDR_ATOM, "atom_charge");
  for (int i = 1; i < 10; ++i) atoms[i]->PutUDData(charge, 0.5);
  AtomColourVector* v = mc.GetAtomColourVector();
  ASSERT_NE(v, nullptr);
  want.assign(10, 1.5);
  want[0] = -1;
  ExpectPositions(v->atom_positions, want);
  EXPECT_EQ(v->ramp_colours, schemes()->charge->GetSchemeCodes());
}

TEST_F(MolColour, ThroughEachChain) {
  auto mol = ReadPdb(FourChains());
  CMolColour mc(mol.get(), -1, schemes());
  mc.SetMode(0, 15, 1, -1, 0, nullptr);
  AtomColourVector* v = mc.GetAtomColourVector();
  ASSERT_NE(v, nullptr);
  Reals want;
  // A residue stands at its chain's index plus its place in the chain over the number of residues.
  // With two residues, chain C has 2 and 2.5.
  for (int j = 0; j < 4; ++j) {
    want.insert(want.end(), 5, j);
    want.insert(want.end(), 4, j + 0.5);
  }
  want.insert(want.end(), 2, -1.0);
  ExpectPositions(v->atom_positions, want);
  EXPECT_EQ(v->ramp_colours, schemes()->thru_chain->GetSchemeCodes());
  // Chain A runs from red towards yellow; the waters are white.
  double* first = v->GetRGB(0);
  EXPECT_DOUBLE_EQ(first[0], 1.0);
  EXPECT_DOUBLE_EQ(first[1], 0.0);
  delete[] first;
  double* water = v->GetRGB(37);
  EXPECT_DOUBLE_EQ(water[0] + water[1] + water[2], 3.0);
  delete[] water;

  // A chain's waters count among its residues: its polymer runs short of the next colour.
  moltest::Pdb wet;
  for (int r = 1; r <= 3; ++r) Residue(wet, 'A', r, "GLY", kGly);
  Residue(wet, 'A', 4, "HOH", kWater);
  auto wetMol = ReadPdb(wet);
  CMolColour wetColour(wetMol.get(), -1, schemes());
  wetColour.SetMode(0, 15, 1, -1, 0, nullptr);
  Reals wetWant;
  // With the water the chain has four residues, so the step is 1 / 4 and the last glycine stands
  // at 2 / 4 instead of 2 / 3.
  for (double p : {0.0, 0.25, 0.5}) wetWant.insert(wetWant.end(), 4, p);
  wetWant.push_back(-1.0);
  ExpectPositions(Positions(wetColour), wetWant);

  // Chain starts from the given one: earlier chains run negative.
  mc.GetAtomColourVector();
  mc.ReColour();
  // The first argument is taken off the chain index. Chain A goes to 0 - 2 = -2. Atom 32 is five
  // atoms into chain D, which starts at 27, so it is in the GLY and goes to 3 - 2 + 0.5 = 1.5.
  ASSERT_EQ(mc.ByThruChain(2, 0, nullptr), 0);
  EXPECT_NEAR(mc.atomColourVector->atom_positions[0], -2.0, 1e-12);
  EXPECT_NEAR(mc.atomColourVector->atom_positions[32], 1.5, 1e-12);

  // Every model: atoms outside model 1 get -1; a selection in another order keeps each
  // atom's own entry.
  auto two = ReadPdb(Models(2));
  CMolColour both(two.get(), -1, schemes());
  both.SetMode(0, 15, 1, -1, 0, nullptr);
  Reals w(5, 0.0);
  w.insert(w.end(), 4, 0.5);
  w.insert(w.end(), 5, 1.0);
  w.insert(w.end(), 4, 1.5);
  w.insert(w.end(), 18, -1.0);
  ExpectPositions(Positions(both), w);
  int const chainB = moltest::SelectCid(*two, "/1/B/*/*");
  CMolColour onlyB(two.get(), chainB, schemes());
  onlyB.SetMode(0, 15, 1, -1, 0, nullptr);
  // Chains are numbered within the model, not within the selection: B keeps 1 and 1.5 although A
  // is not selected.
  Reals wb(5, 1.0);
  wb.insert(wb.end(), 4, 1.5);
  ExpectPositions(Positions(onlyB), wb);
}

TEST_F(MolColour, BlendAlongStretches) {
  auto mol = ReadPdb(Alanines());
  int const ten = moltest::SelectCid(*mol, "/1/A/1-10/*");
  CMolColour mc(mol.get(), -1, schemes());
  // An entry with a selection handle opens a stretch, and the -1 entries after it carry it on.
  // Entry 0 colours what no stretch holds, and the last entry belongs to no stretch. The ten
  // residues therefore run over a single step, from red at position 0 to blue at 1.
  int sels[] = {0, ten, -1, -1};
  int cols[] = {kWhite, kRed, kBlue, kWhite};
  mc.SetScheme(4, kWhite, sels, cols, 0);
  mc.SetColourWheelDirection({COLOUR_WHEEL_ANTICLOCK});
  mc.SetMode(0, 17, 1, -1, 0, nullptr);
  AtomColourVector* v = mc.GetAtomColourVector();
  ASSERT_NE(v, nullptr);
  Reals want;
  for (int r = 0; r < 12; ++r) {
    // Ten residues have nine gaps, so residue r stands at r / 9. The last one is held 0.0001 below
    // 1, short of the next whole position. Residues 11 and 12 are outside the selection and get
    // -1.
    double p = r < 9 ? r / 9.0 : (r == 9 ? 1.0 - 0.0001 : -1.0);
    want.insert(want.end(), 5, p);
  }
  ExpectPositions(v->atom_positions, want);
  EXPECT_EQ(v->ramp_colours, (Ints{kWhite, kRed, kBlue, kWhite}));
  // Missing directions are clockwise.
  EXPECT_EQ(mc.colour_wheel_directions, (Ints{1, 0, 0, 0}));
  EXPECT_EQ(v->wheel_directions, (Ints{1, 0, 0, 0}));
  // The blend leaves a residue data slot of this name registered in the molecule; a handle of 1 or
  // more means that it exists.
  EXPECT_GE(mol->GetUDDHandle(mmdb::UDR_RESIDUE, "tmp_res_real"), 1);

  // A lone residue shows its entry's colour; an empty stretch keeps its place on the ramp.
  int const first = moltest::SelectCid(*mol, "/1/A/1/*");
  int const empty = moltest::SelectCid(*mol, "/1/B/*/*");
  int const three = moltest::SelectCid(*mol, "/1/A/7-9/*");
  // Stretches open at entries 1, 3 and 5, and positions count from entry 1, so they start at 0, 2
  // and 4. Residues 7 to 9 take 4, 4.5 and 5 - 0.0001, and no atom falls between 2 and 3.
  int sels2[] = {0, first, -1, empty, -1, three, -1, 0};
  int cols2[] = {kWhite, kRed, kBlue, kGreen, kYellow, kCyan, kMagenta, kWhite};
  mc.SetScheme(8, kWhite, sels2, cols2, 0);
  mc.SetMode(0, 17, 1, -1, 0, nullptr);
  Reals w(60, -1.0);
  for (int a = 0; a < 5; ++a) {
    w[a] = 0.0;
    w[30 + a] = 4.0;
    w[35 + a] = 4.5;
    w[40 + a] = 5.0 - 0.0001;
  }
  ExpectPositions(Positions(mc), w);
}

// Stretches whose entry selects nothing (a selection never filled, or filled by a query that
// matched nothing) lay no stretch and leave the others' positions and colours alone, wherever
// they stand in the list.
TEST_F(MolColour, BlendSkipsEntriesThatSelectNothing) {
  auto mol = ReadPdb(Alanines());
  // Used by style 1, which steps by secondary structure element. Residues 1-3 hold two elements (6
  // 6, then 1), at 0 and 0.5 from the start of their stretch. Residues 7-9 hold 1 and 6 with a 0
  // between them, and that middle residue gets -1.
  int const codes[] = {6, 6, 1, 0, 0, 0, 1, 0, 6, 0, 0, 0};
  for (int r = 0; r < 12; ++r) mol->GetModel(1)->GetChain(0)->GetResidue(r)->SSE = codes[r];
  int const red = moltest::SelectCid(*mol, "/1/A/1-3/*");
  int const cyan = moltest::SelectCid(*mol, "/1/A/7-9/*");
  int const matchedNothing = moltest::SelectCid(*mol, "/1/B/*/*");
  int const neverFilled = mol->NewSelection();
  int const kEmpty = -100;  // stands for the empty entry in the layouts below
  // Added to the end of a stretch, as in 1 + kLast. It is a hundred times the tolerance of
  // ExpectPositions, so a result without the offset is noticed.
  double const kLast = -0.0001;
  // Positions follow an entry's place in the list, not the number of filled stretches. In
  // "between" cyan is entry 5 and starts at 4 although the stretch before it is empty; in "last"
  // it is entry 3 and starts at 2.
  struct Layout {
    const char* name;
    int sels[8];
    // Per residue, by blend style; -1 outside every stretch.
    double style0[12];
    double style1[12];
  } const layouts[] = {
      {"between", {0, red, -1, kEmpty, -1, cyan, -1, 0},
       {0, 0.5, 1 + kLast, -1, -1, -1, 4, 4.5, 5 + kLast, -1, -1, -1},
       {0, 0, 0.5, -1, -1, -1, 4, -1, 4.5, -1, -1, -1}},
      {"first", {0, kEmpty, -1, red, -1, cyan, -1, 0},
       {2, 2.5, 3 + kLast, -1, -1, -1, 4, 4.5, 5 + kLast, -1, -1, -1},
       {2, 2, 2.5, -1, -1, -1, 4, -1, 4.5, -1, -1, -1}},
      {"last", {0, red, -1, cyan, -1, kEmpty, -1, 0},
       {0, 0.5, 1 + kLast, -1, -1, -1, 2, 2.5, 3 + kLast, -1, -1, -1},
       {0, 0, 0.5, -1, -1, -1, 2, -1, 2.5, -1, -1, -1}},
  };
  int cols[] = {kWhite, kRed, kBlue, kGreen, kYellow, kCyan, kMagenta, kPurple};
  // Builds one layout on a new object with the given handle in the empty place. Positions and
  // colours are copied out because mc ends with the call. GetRGBVector gives one new array of four
  // doubles per atom, and each has to be released here.
  auto build = [&](Layout const& layout, int empty, int style, Reals& positions, std::vector<Reals>& rgb) {
    int sels[8];
    for (int k = 0; k < 8; ++k) sels[k] = layout.sels[k] == kEmpty ? empty : layout.sels[k];
    CMolColour mc(mol.get(), -1, schemes());
    mc.SetScheme(8, kWhite, sels, cols, style);
    mc.SetMode(0, 17, 1, -1, 0, nullptr);
    AtomColourVector* v = mc.GetAtomColourVector();
    ASSERT_NE(v, nullptr);
    positions = v->atom_positions;
    rgb.clear();
    for (double* c : v->GetRGBVector()) {
      rgb.push_back(Reals(c, c + 4));
      delete[] c;
    }
  };
  for (Layout const& layout : layouts) {
    for (int style : {0, 1}) {
      Reals reference;
      std::vector<Reals> referenceRgb;
      // The query that matched nothing provides the reference colours, which the handle that was
      // never filled must reproduce. Positions are checked against the layout's own numbers for
      // both handles.
      build(layout, matchedNothing, style, reference, referenceRgb);
      Reals want;
      for (int r = 0; r < 12; ++r) want.insert(want.end(), 5, style == 0 ? layout.style0[r] : layout.style1[r]);
      for (int empty : {matchedNothing, neverFilled}) {
        SCOPED_TRACE(std::string(layout.name) + " style " + std::to_string(style) + " handle " +
                     std::to_string(empty));
        Reals got;
        std::vector<Reals> rgb;
        build(layout, empty, style, got, rgb);
        ExpectPositions(got, want);
        ASSERT_EQ(rgb.size(), referenceRgb.size());
        for (size_t a = 0; a < rgb.size(); ++a) {
          for (int k = 0; k < 4; ++k) EXPECT_NEAR(rgb[a][k], referenceRgb[a][k], 1e-9) << "atom " << a;
          // Outside the stretches: entry 0's white.
          if (want[a] < 0)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[a][k], 1.0, 1e-9) << "atom " << a;
        }
      }
    }
  }
}

TEST_F(MolColour, BlendBySecondaryStructureElements) {
  auto mol = ReadPdb(Alanines());
  // Code 0 separates elements, which leaves residues 2-4, 6-7 and 9-10. Codes 2 and 1 side by side
  // make one element, so there are three and not four.
  int const codes[] = {0, 6, 6, 6, 0, 1, 1, 0, 2, 1, 0, 0};
  for (int r = 0; r < 12; ++r) mol->GetModel(1)->GetChain(0)->GetResidue(r)->SSE = codes[r];
  int const all = moltest::SelectCid(*mol, "/1/A/*/*");
  CMolColour mc(mol.get(), -1, schemes());
  int sels[] = {0, all, -1, -1, 0};
  int cols[] = {kWhite, kRed, kYellow, kBlue, kWhite};
  mc.SetScheme(5, kWhite, sels, cols, 1);
  mc.SetMode(0, 17, 1, -1, 0, nullptr);
  // Three elements over entries 1 to 3: helix, strand, and strand again after the coil.
  double const g = static_cast<double>(2.0f / 3.0f);
  // Entries 1 to 3 span two steps, shared among three elements: they start at 0, 2 / 3 and 4 / 3,
  // and all residues of an element have the same position.
  double const perResidue[] = {-1, 0, 0, 0, -1, g, g, -1, 2 * g, 2 * g, -1, -1};
  Reals want;
  for (double p : perResidue) want.insert(want.end(), 5, p);
  ExpectPositions(Positions(mc), want);
  // Before any entries there is nothing to blend.
  CMolColour fresh(mol.get(), -1, schemes());
  fresh.SetMode(0, 17, 1, -1, 0, nullptr);
  EXPECT_EQ(fresh.GetAtomColourVector(), nullptr);
}

TEST_F(MolColour, RecolourRules) {
  auto mol = ReadPdb(Alanines(2));
  CMolColour mc(mol.get(), -1, schemes());
  EXPECT_EQ(mc.redo, 1);
  EXPECT_EQ(mc.property, 0);
  EXPECT_EQ(mc.element_overlay, 1);
  EXPECT_EQ(mc.one_colour, 1);
  ASSERT_NE(mc.GetAtomColourVector(), nullptr);
  EXPECT_EQ(mc.redo, 0);

  mc.SetMode(0, 9, 1, -1, 0, nullptr);  // a new mode
  EXPECT_EQ(mc.redo, 1);
  EXPECT_EQ(mc.property, 1);
  EXPECT_NEAR(Positions(mc)[0], 0.2, 1e-12);
  // Nothing changed: the vector stays although the data moved.
  PPCAtom atoms = nullptr;
  int n = 0;
  mol->GetAtomTable(atoms, n);
  // Moves atom 0 from 10 / 50 = 0.2 to 25 / 50 = 0.5 without telling mc. From here on the position
  // shows which vector is in use: 0.2 is the old one, 0.5 a rebuilt one.
  atoms[0]->tempFactor = 25.0;
  // redo has to be looked at first: Positions calls GetAtomColourVector, which would rebuild and
  // clear the flag.
  auto stays = [&](const char* step) {
    EXPECT_EQ(mc.redo, 0) << step;
    EXPECT_NEAR(Positions(mc)[0], 0.2, 1e-12) << step;
  };
  mc.SetMode(0, 9, 1, -1, 0, nullptr);
  stays("same mode");
  mc.SetMode(0, 9, 0, -1, 0, nullptr);
  stays("overlay in a ramp mode");
  mc.SetColourWheelDirection({1, 1});
  stays("wheel directions");
  mc.EditColour(1, 2);
  stays("edit");
  mc.SetMode(0, 25, 0, -1, 0, nullptr);
  EXPECT_EQ(mc.mode, 9);
  stays("mode out of range");
  mc.SetMode(0, -1, 0, -1, 0, nullptr);
  stays("negative mode");
  mc.SetMode(0, 9, 0, kRed, 0, nullptr);
  stays("one colour outside mode 0");
  int list[] = {kRed};
  mc.SetMode(0, 9, 0, -1, 1, list);
  stays("list outside modes 3 and 16");
  mc.SetOneColour(kRed);
  EXPECT_EQ(mc.property, 0);
  stays("SetOneColour outside mode 0");
  mc.SetMode(1, 9, 0, -1, 0, nullptr);
  EXPECT_EQ(mc.redo, 1);
  EXPECT_NEAR(Positions(mc)[0], 0.5, 1e-12);

  // Steps that must raise redo. They run on one object in this order, each starting from the state
  // the one before left. The lambdas capture nothing, which lets them convert to plain function
  // pointers.
  struct {
    const char* what;
    void (*step)(CMolColour&);
  } const flagging[] = {
      {"SetSelHandle", [](CMolColour& m) { m.SetSelHandle(-1); }},
      {"SetValueHandles", [](CMolColour& m) { m.SetValueHandles(1, 1); }},
      {"overlay in a table mode", [](CMolColour& m) {
         // The first SetMode and the request only bring the object to a built state in a table
         // mode; the second SetMode is the step under test. The entries below follow the same
         // pattern.
         m.SetMode(0, 2, 1, -1, 0, nullptr);
         m.GetAtomColourVector();
         m.SetMode(0, 2, 0, -1, 0, nullptr);
       }},
      {"one colour in mode 0", [](CMolColour& m) {
         m.SetMode(0, 0, 0, -1, 0, nullptr);
         m.GetAtomColourVector();
         m.SetMode(0, 0, 0, 5, 0, nullptr);
       }},
      {"SetOneColour in mode 0", [](CMolColour& m) {
         m.SetMode(0, 0, 0, -1, 0, nullptr);
         m.GetAtomColourVector();
         m.SetOneColour(6);
       }},
      {"list in mode 3", [](CMolColour& m) {
         int l[] = {kRed};
         m.SetMode(0, 3, 0, -1, 1, l);
         m.GetAtomColourVector();
         // The list is the same as before, and redo still goes up: passing a list in mode 3 is
         // enough.
         m.SetMode(0, 3, 0, -1, 1, l);
       }},
      {"SetScheme", [](CMolColour& m) { m.SetScheme(0, 0, nullptr, nullptr, 0); }},
  };
  for (auto const& f : flagging) {
    // Clears redo, so that a 1 afterwards can only come from the step.
    mc.GetAtomColourVector();
    f.step(mc);
    EXPECT_EQ(mc.redo, 1) << f.what;
  }
  EXPECT_EQ(mc.mode, 14);

  // A failure is built again on every request, not handed out as an empty success.
  mc.SetMode(0, 18, 0, -1, 0, nullptr);
  EXPECT_EQ(mc.GetAtomColourVector(), nullptr);
  EXPECT_EQ(mc.redo, 1);
  EXPECT_EQ(mc.GetAtomColourVector(), nullptr);
  // Print hands back the code of the failed build, as it did with -1 for the missing charges.
  EXPECT_EQ(mc.Print(), 1);
}

TEST_F(MolColour, EntriesFollowASelectAllOnAFileWithTer) {
  auto mol = ReadFixture("ter_models.pdb");
  CMolColour mc(mol.get(), -1, schemes());
  mc.SetMode(0, 9, 1, -1, 0, nullptr);
  Reals const got = Positions(mc);
  std::vector<CAtom*> const all = SelectAllAtoms(*mol);
  ASSERT_EQ(got.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i)
    EXPECT_DOUBLE_EQ(got[i], schemes()->bvalue->GetFColour(all[i]->tempFactor)) << i;

  std::string const out = qeltest::Capture([&] { EXPECT_EQ(mc.Print(), 0); }).out;
  EXPECT_EQ(out.substr(0, out.find('\n', out.find("colour 1 ")) + 1),
            "Print nat 22\ncolour 0 ALA  N   1\ncolour 1 ALA  CA  2\n");
  // Entry 6 carries number 8, where entries 0 and 1 carry 1 and 2: a number is passed over on the
  // way without taking up an entry in the vector.
  EXPECT_NE(out.find("colour 6 SER  N   8\n"), std::string::npos);
}

TEST_F(MolColour, EveryModeOnAZincFinger) {
  auto mol = std::make_unique<CMMANManager>();
  ASSERT_EQ(mol->ReadCoorFile("/usr/share/doc/mustang-testdata/examples/pdbs/1ard.pdb"), 0);
  int const resH = mol->RegisterUDReal(mmdb::UDR_RESIDUE, "res_value");
  int const atomH = mol->RegisterUDReal(mmdb::UDR_ATOM, "atom_value");
  int const charge = mol->RegisterUDReal(mmdb::UDR_ATOM, "atom_charge");
  PPCAtom atoms = nullptr;
  int n = 0;
  mol->GetAtomTable(atoms, n);
  // Slots of the atom table can be null. The charges run from -1 to 0.99, inside the ramp's -1 to
  // 1. The residue value is written again by each of its atoms, so the last atom's stays.
  for (int i = 0; i < n; ++i)
    if (atoms[i]) {
      atoms[i]->PutUDData(atomH, 0.1 * i);
      atoms[i]->PutUDData(charge, 0.01 * (i % 200) - 1.0);
      atoms[i]->GetResidue()->PutUDData(resH, static_cast<double>(i % 150));
    }
  int const helix = moltest::SelectCid(*mol, "/1/D/117-126/*");
  int const sel = mol->NewSelection();
  // The serial range 0 to 0 selects every atom, which gives the length the vectors of an object
  // without a selection must have.
  mol->SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
  int const selected = mol->GetSelLength(sel);
  for (int mode = 0; mode <= 18; ++mode) {
    SCOPED_TRACE(mode);
    CMolColour mc(mol.get(), -1, schemes());
    int list[] = {kRed, kBlue, kGreen};
    int sels[] = {0, helix, -1, 0};
    int cols[] = {kWhite, kRed, kBlue, kWhite};
    mc.SetScheme(4, kGrey, sels, cols, 0);
    mc.SetValueHandles(resH, atomH);
    // Has to come after SetScheme, which would leave mode 14 in force. List, handles, charges and
    // entries are all present, so the modes that failed for want of input in ResultCodes succeed
    // here.
    mc.SetMode(1, mode, 1, kCyan, 3, list);
    AtomColourVector* v = mc.GetAtomColourVector();
    if (mode == 11 || mode == 18) {
      EXPECT_EQ(v, nullptr);
      continue;
    }
    ASSERT_NE(v, nullptr);
    // property tells which of the two lists holds the entries: positions when it is set, colour
    // numbers otherwise.
    size_t const size = mc.property ? v->atom_positions.size() : v->atom_colours.size();
    EXPECT_EQ(size, static_cast<size_t>(selected));
  }
}

}  // namespace
