// Selection queries of the coordinate manager: composition, residues, B-values, centres, geometry
// and the atom-name tests.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/molecule/chainsmith_mmut_fixture.h"

namespace {

using moltest::Pdb;
using moltest::Read;
using moltest::SelectAll;
using moltest::SelectCid;

// Atomic weights from which the expected masses are built: five C, two N and two O give 60.055 +
// 28.014 + 31.998 = 120.067.
const double kC = 12.011, kN = 14.007, kO = 15.999, kH = 1.0079;
// Indices into two separate arrays, so hydrogen and ALA can both be 0. The first two index the 117
// element counts, where an element sits at its atomic number less one; the last three index the 26
// residue counts.
const int kCarbonEntry = 5, kHydrogenEntry = 0, kAlaEntry = 0, kGlyEntry = 8, kWatEntry = 22;

// GetSequence hands over a new[] array, which the unique_ptr frees after the returned string has
// copied the text. That text must end in a null character.
std::string Sequence(CMMUTManager& mgr, int sel) {
  std::unique_ptr<char[]> const seq(mgr.GetSequence(sel));
  return seq.get();
}

// Takes ownership of the array and copies it before it is freed. Exactly n values are read, so n
// must not exceed the array's real length: 117 for elements and 26 for residues.
std::vector<int> Counts(int* array, int n) {
  std::unique_ptr<int[]> const owned(array);
  return std::vector<int>(array, array + n);
}

// The file holds nine heavy atoms and no hydrogens. NumberOfHydrogens therefore works from the
// residue names, and MolWeight leaves hydrogens out while MolWeightWithH adds 8 * 1.0079 = 8.0632.
TEST(MmutComposition, DipeptideCountsResiduesHydrogensAndMass) {
  auto mgr = Read(Pdb().Dipeptide());
  int const sel = SelectAll(*mgr);
  EXPECT_EQ(mgr->NumberOfAtoms(sel), 9);
  EXPECT_EQ(mgr->TotalNumRes(sel), 2);
  EXPECT_EQ(mgr->NumberOfHydrogens(sel), 8);  // ALA 5 + GLY 3
  EXPECT_EQ(Sequence(*mgr, sel), "AG");
  EXPECT_NEAR(mgr->MolWeight(sel), 5 * kC + 2 * kN + 2 * kO, 1e-9);
  EXPECT_DOUBLE_EQ(mgr->Mass(sel), mgr->MolWeight(sel));
  EXPECT_NEAR(mgr->MolWeightWithH(sel) - mgr->MolWeight(sel), 8 * kH, 1e-9);

  std::vector<int> elements = Counts(mgr->AtomicComposition(sel), 117);
  EXPECT_EQ(elements[kCarbonEntry], 5);
  EXPECT_EQ(elements[6], 2);  // N
  EXPECT_EQ(elements[7], 2);  // O
  // Clearing the three checked entries lets one comparison with zeros prove that no other element
  // was counted.
  elements[kCarbonEntry] = elements[6] = elements[7] = 0;
  EXPECT_EQ(elements, std::vector<int>(117, 0));

  std::vector<int> residues = Counts(mgr->ResidueComposition(sel), 26);
  std::vector<int> expected(26, 0);
  expected[kAlaEntry] = 1;
  expected[kGlyEntry] = 1;
  EXPECT_EQ(residues, expected);
}

// Here the hydrogen is a real atom of the selection, so MolWeight includes it, unlike the
// hydrogens that NumberOfHydrogens derives from residue names.
TEST(MmutComposition, OneAtomWeighsItsElementAndCountsUnderIt) {
  struct Case {
    const char* name;
    const char* element;
    double weight;
    int entry;
  } const cases[] = {{" C  ", " C", kC, kCarbonEntry}, {" H  ", " H", kH, kHydrogenEntry}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.element);
    auto mgr = Read(Pdb().Atom(c.name, "ALA", 'A', "1", 1.0, 2.0, 3.0, c.element));
    int const sel = SelectAll(*mgr);
    EXPECT_DOUBLE_EQ(mgr->MolWeight(sel), c.weight);
    std::vector<int> expected(117, 0);
    expected[c.entry] = 1;
    EXPECT_EQ(Counts(mgr->AtomicComposition(sel), 117), expected);
  }
}

TEST(MmutComposition, UnknownElementWeighsNothingAndCountsNowhere) {
  auto mgr = Read(Pdb().Atom(" X  ", "UNK", 'A', "1", 4.0, 5.0, 6.0, "XX"));
  int const sel = SelectAll(*mgr);
  EXPECT_EQ(mgr->MolWeight(sel), 0.0);
  EXPECT_EQ(Counts(mgr->AtomicComposition(sel), 117), std::vector<int>(117, 0));
  // The weights sum to 0, so a plain weighted mean would be 0/0; the expected answer is the origin
  // instead of NaN.
  std::unique_ptr<double[]> const com(mgr->CentreOfMass(sel));
  EXPECT_EQ(com[0], 0.0);
  EXPECT_EQ(com[1], 0.0);
  EXPECT_EQ(com[2], 0.0);
  // The coordinate centre ignores weights, so the unknown atom still counts and its own z of 6.0
  // comes back.
  std::unique_ptr<double[]> const coc(mgr->CentreOfCoordinates(sel));
  EXPECT_DOUBLE_EQ(coc[2], 6.0);
}

// Five atoms form three residues, and the sequence has one letter for each: O for a water and ?
// for a name it does not know. The hydrogen count is three residues times the fallback of 5.
TEST(MmutComposition, WatersAndUnknownLigand) {
  auto mgr = Read(Pdb()
                      .Atom(" O  ", "HOH", 'W', "1", 0.0, 0.0, 0.0, " O")
                      .Atom(" O  ", "HOH", 'W', "2", 3.0, 0.0, 0.0, " O")
                      .Atom(" PG ", "ATP", 'L', "1", 6.0, 0.0, 0.0, " P")
                      .Atom(" O1G", "ATP", 'L', "1", 7.5, 0.0, 0.0, " O")
                      .Atom(" C1'", "ATP", 'L', "1", 9.0, 0.0, 0.0, " C"));
  int const sel = SelectAll(*mgr);
  EXPECT_EQ(Sequence(*mgr, sel), "OO?");
  // Names outside the table, HOH included, count as ALA's 5.
  EXPECT_EQ(mgr->NumberOfHydrogens(sel), 15);
  // ATP raises no entry, so the counts sum to 2 for three residues. The fallback to ALA seen in
  // the hydrogen count does not apply to this array.
  std::vector<int> expected(26, 0);
  expected[kWatEntry] = 2;
  EXPECT_EQ(Counts(mgr->ResidueComposition(sel), 26), expected);
}

// An unknown name gives 0, which is also ALA's index, so a caller cannot tell the two apart from
// the result. Case and length matter, and HOH gives 0 here although ResidueComposition counts it
// under WAT. No coordinates need to be loaded.
TEST(MmutComposition, ResNoLookupFindsExactNamesOnly) {
  CMMUTManager mgr;
  struct Case {
    const char* name;
    int index;
  } const cases[] = {{"ALA", 0}, {"GLY", 8}, {"WAT", 22}, {"DUM", 25},
                     {"HOH", 0}, {"ala", 0}, {"AL", 0},   {"", 0}};
  for (Case const& c : cases) EXPECT_EQ(mgr.ResNoLookup(c.name), c.index) << c.name;
}

// A residue starts where the atom's residue changes, also at an insertion code or a new chain
// with the same number.
TEST(MmutResidues, InsertionCodesAndChainBoundariesStartResidues) {
  struct Case {
    const char* what;
    Pdb pdb;
  } const cases[] = {
      {"52 and 52A", Pdb()
                         .Atom(" N  ", "ALA", 'A', "52", 0.0, 0.0, 0.0, " N")
                         .Atom(" CA ", "ALA", 'A', "52", 1.5, 0.0, 0.0, " C")
                         .Atom(" N  ", "GLY", 'A', "52A", 3.0, 0.0, 0.0, " N")
                         .Atom(" CA ", "GLY", 'A', "52A", 4.5, 0.0, 0.0, " C")},
      {"A 10 then B 10", Pdb()
                             .Atom(" N  ", "ALA", 'A', "10", 0.0, 0.0, 0.0, " N")
                             .Atom(" CA ", "ALA", 'A', "10", 1.5, 0.0, 0.0, " C")
                             .Atom(" N  ", "GLY", 'B', "10", 3.0, 0.0, 0.0, " N")
                             .Atom(" CA ", "GLY", 'B', "10", 4.5, 0.0, 0.0, " C")},
  };
  // Both files repeat a residue number, so comparing numbers alone would merge the two residues
  // and give one letter and too few hydrogens. The right split gives 5 + 3 = 8.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    auto mgr = Read(c.pdb);
    int const sel = SelectAll(*mgr);
    EXPECT_EQ(mgr->TotalNumRes(sel), 2);
    EXPECT_EQ(Sequence(*mgr, sel), "AG");
    EXPECT_EQ(mgr->NumberOfHydrogens(sel), 8);
    std::vector<int> const residues = Counts(mgr->ResidueComposition(sel), 26);
    EXPECT_EQ(residues[kAlaEntry], 1);
    EXPECT_EQ(residues[kGlyEntry], 1);
  }
}

// The file has no chain Z, so the selection is valid but holds no atoms. TotalNumRes still gives
// 1, so it cannot serve as a test for an empty selection; NumberOfAtoms can.
TEST(MmutResidues, EmptySelectionGivesZerosButOneResidue) {
  auto mgr = Read(Pdb().Dipeptide());
  int const sel = SelectCid(*mgr, "/1/Z/*/*");
  EXPECT_EQ(mgr->NumberOfAtoms(sel), 0);
  EXPECT_EQ(mgr->NumberOfHydrogens(sel), 0);
  EXPECT_EQ(mgr->TotalNumRes(sel), 1);
  EXPECT_EQ(Sequence(*mgr, sel), "");
  EXPECT_EQ(mgr->MolWeight(sel), 0.0);
  EXPECT_EQ(Counts(mgr->ResidueComposition(sel), 26), std::vector<int>(26, 0));
  EXPECT_EQ(Counts(mgr->AtomicComposition(sel), 117), std::vector<int>(117, 0));
}

// Without a CRYST1 record the result is a null pointer, which callers must check before they index
// it.
TEST(MmutBValues, NullWithoutCrystalData) {
  auto mgr = Read(Pdb().Dipeptide());
  EXPECT_EQ(mgr->GetBValues(SelectAll(*mgr)), nullptr);
}

// The library reports crystal data only once it resolves CRYST1's space group from the table.
TEST(MmutBValues, MeanPerResidueWithCrystalData) {
  auto mgr = Read(Pdb().Cryst1().Dipeptide());
  // Stops the test here if the crystal data was not accepted, because GetBValues would then give
  // null and the reads below would dereference it.
  ASSERT_TRUE(mgr->isCrystInfo());
  // One mean per residue, in selection order: 100 / 5 = 20 for ALA and 200 / 4 = 50 for GLY.
  std::unique_ptr<double[]> const b(mgr->GetBValues(SelectAll(*mgr)));
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b[0], 20.0);  // ALA: 10, 20, 30, 20, 20
  EXPECT_DOUBLE_EQ(b[1], 50.0);  // GLY: 40, 60, 50, 50

  // One value per residue of the selection: ALA's N alone, then GLY's CA alone.
  int const part = SelectCid(*mgr, "/1/A/1/N");
  // SKEY_OR adds GLY's CA to the atoms already selected under the same handle, so the selection
  // spans two residues with one atom in each.
  mgr->Select(part, mmdb::STYPE_ATOM, "/1/A/2/CA", mmdb::SKEY_OR);
  std::unique_ptr<double[]> const two(mgr->GetBValues(part));
  // The mean runs over the selected atoms, not the whole residue: 10 instead of ALA's 20, and 60
  // instead of GLY's 50.
  EXPECT_DOUBLE_EQ(two[0], 10.0);
  EXPECT_DOUBLE_EQ(two[1], 60.0);

  // With crystal data present, an empty selection still yields an array. Null is the answer for
  // absent crystal data, not for absent atoms.
  std::unique_ptr<double[]> const none(mgr->GetBValues(SelectCid(*mgr, "/1/Z/*/*")));
  EXPECT_NE(none, nullptr);

  // Both residues have number 52 and differ by insertion code; merged, they would give a single
  // mean of 20.
  auto inserted = Read(Pdb()
                           .Cryst1()
                           .Atom(" CA ", "ALA", 'A', "52", 0.0, 0.0, 0.0, " C", 10.0)
                           .Atom(" CA ", "GLY", 'A', "52A", 3.8, 0.0, 0.0, " C", 30.0));
  std::unique_ptr<double[]> const ins(inserted->GetBValues(SelectAll(*inserted)));
  EXPECT_DOUBLE_EQ(ins[0], 10.0);
  EXPECT_DOUBLE_EQ(ins[1], 30.0);
}

TEST(MmutGeometry, CentresWeighAtomsAndEmptySelectionsGiveOrigin) {
  // C at x = 0 and H at x = 13.019, about the sum of their weights: the mass centre lies near 1.0079.
  auto mgr = Read(Pdb()
                      .Atom(" C  ", "ALA", 'A', "1", 0.0, 2.0, -4.0, " C")
                      .Atom(" H  ", "ALA", 'A', "1", 13.019, 2.0, 4.0, " H"));
  // Expected mass centre: x = 1.0079 * 13.019 / 13.0189, about 1.0079, and z = -4 + 8 * 1.0079 /
  // 13.0189, about -3.381. The equal y values must stay at 2 whatever the weights.
  int const sel = SelectAll(*mgr);
  std::unique_ptr<double[]> const com(mgr->CentreOfMass(sel));
  EXPECT_NEAR(com[0], kH * 13.019 / (kC + kH), 1e-9);
  EXPECT_NEAR(com[1], 2.0, 1e-9);
  EXPECT_NEAR(com[2], -4.0 + 8.0 * kH / (kC + kH), 1e-9);
  // Without weights the centre is the midpoint, x = 6.5095 and z = 0, which shows that the two
  // queries do not share one formula.
  std::unique_ptr<double[]> const coc(mgr->CentreOfCoordinates(sel));
  EXPECT_NEAR(coc[0], 13.019 / 2, 1e-9);
  EXPECT_NEAR(coc[1], 2.0, 1e-9);
  EXPECT_NEAR(coc[2], 0.0, 1e-9);

  // Neither atoms nor weight are there to divide by, and both queries must still return three
  // zeros.
  int const empty = SelectCid(*mgr, "/1/Z/*/*");
  std::unique_ptr<double[]> const com0(mgr->CentreOfMass(empty));
  std::unique_ptr<double[]> const coc0(mgr->CentreOfCoordinates(empty));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(com0[k], 0.0);
    EXPECT_EQ(coc0[k], 0.0);
  }
}

TEST(MmutGeometry, ExtentSpansTheAtomsAndKeepsStartValuesWhenEmpty) {
  auto mgr = Read(Pdb()
                      .Atom(" N  ", "ALA", 'A', "1", -1.5, 7.0, 0.25, " N")
                      .Atom(" CA ", "ALA", 'A', "1", 3.0, -2.0, 0.5, " C")
                      .Atom(" C  ", "ALA", 'A', "1", 0.0, 1.0, -9.0, " C"));
  // The six values are the minima of x, y and z followed by the maxima. The extremes come from
  // different atoms, so each axis has to be tracked on its own.
  std::unique_ptr<double[]> const e(mgr->Extent(SelectAll(*mgr)));
  double const expected[6] = {-1.5, -2.0, -9.0, 3.0, 7.0, 0.5};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(e[k], expected[k]) << k;

  // With no atom to narrow them, the start values remain and each minimum lies above its maximum.
  // A caller that subtracts them gets a negative size, so it should test for an empty selection
  // first.
  std::unique_ptr<double[]> const e0(mgr->Extent(SelectCid(*mgr, "/1/Z/*/*")));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(e0[k], 9999999.9);
    EXPECT_EQ(e0[k + 3], -9999999.9);
  }
}

// Makes a free-standing atom that belongs to no residue or manager, with occupancy 1 and
// temperature factor 20, which is enough for the geometry functions.
mmdb::Atom At(double x, double y, double z) {
  mmdb::Atom a;
  a.SetCoordinates(x, y, z, 1.0, 20.0);
  return a;
}

TEST(MmutGeometry, BondLengthAndAngle) {
  CMMUTManager mgr;
  // A 3-4-5 triangle with its right angle at q. The middle argument of BondAngle is the apex, so
  // the order o, q, p gives pi / 2.
  mmdb::Atom o = At(0, 0, 0), p = At(3, 4, 0), q = At(3, 0, 0);
  EXPECT_DOUBLE_EQ(mgr.BondLength(&o, &p), 5.0);
  EXPECT_NEAR(mgr.BondAngle(&o, &q, &p), M_PI / 2, 1e-12);

  // Collinear triples in order give pi (to the rounding of the cosine near -1); for the last two
  // the law of cosines rounds below -1.
  double const steps[][3] = {{1.5, 0, 0}, {1, 1, 1}, {0.1, 0.7, 0.7}, {0.6, 0.9, 0.7}};
  for (auto const& s : steps) {
    // With b a quarter of the way to c, the sides are d, 3d and 4d, and the cosine is (1 + 9 - 16)
    // / 6 = -1. An arccosine of anything below that is NaN, so the function has to bound its
    // argument. Near -1 a cosine error of 1e-16 already moves the angle by about 1e-8, hence the
    // wide tolerance.
    mmdb::Atom a = At(0, 0, 0), b = At(s[0], s[1], s[2]), c = At(4 * s[0], 4 * s[1], 4 * s[2]);
    EXPECT_NEAR(mgr.BondAngle(&a, &b, &c), M_PI, 1e-7) << s[0] << " " << s[1] << " " << s[2];
  }
}

TEST(MmutGeometry, TorsionCisTransAndSign) {
  CMMUTManager mgr;
  mmdb::Atom a = At(0, 1, 0), b = At(0, 0, 0), c = At(1, 0, 0);
  struct Case {
    double d[3];
    double angle;
  } const cases[] = {
      {{1, 1, 0}, 0.0},           // cis
      {{1, -1, 0}, M_PI},         // trans
      {{1, 0, 1}, M_PI / 2},      // seen along b->c, a turns clockwise onto d
      {{1, 0, -1}, -M_PI / 2},
  };
  for (Case const& k : cases) {
    // The axis b-c lies along x and a points to +y, so d's y and z alone set the angle. For trans
    // the result must be +pi, since -pi would miss the expected value by a full turn.
    mmdb::Atom d = At(k.d[0], k.d[1], k.d[2]);
    EXPECT_NEAR(mgr.TorsionAngle(&a, &b, &c, &d), k.angle, 1e-12) << k.d[1] << " " << k.d[2];
    // The same for the four atoms in reverse order.
    EXPECT_NEAR(mgr.TorsionAngle(&d, &c, &b, &a), k.angle, 1e-12);
  }
}

TEST(MmutGeometry, AtomsToCartesians) {
  mmdb::Atom a = At(1.5, -2, 3), b = At(4, 5, -6.25);
  CAtom* atoms[] = {&a, &b};
  std::vector<Cartesian> const points = PPCAtomsToCartesians(2, atoms);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 1.5);
  EXPECT_EQ(points[0].y, -2.0);
  EXPECT_EQ(points[1].z, -6.25);
  EXPECT_EQ(points[1].a, 1.0);
  // A count of 0 must return before the array is touched, because the pointer is null.
  EXPECT_TRUE(PPCAtomsToCartesians(0, nullptr).empty());
}

// One leading blank is skipped and the name ends at the next blank. So "C A" reads as C and
// counts, while "  CA" reads as an empty word and does not. HA belongs to the main chain here, OXT
// does not.
TEST(MmutNames, MainChainByFirstWord) {
  CMMUTManager mgr;
  struct Case {
    const char* name;
    int main;
  } const cases[] = {{"CA", 1},     {" CA ", 1}, {" HA ", 1}, {" N  ", 1}, {" C  ", 1},
                     {" O  ", 1},   {" CB ", 0}, {"  CA", 0}, {" CA1", 0}, {" OXT", 0},
                     {"C A", 1}};
  for (Case const& c : cases) {
    mmdb::Atom atom;
    atom.SetAtomName(c.name);
    EXPECT_EQ(mgr.isMainChain(&atom), c.main) << "'" << c.name << "'";
  }
}

// Names are read up to the first blank after an optional leading one, so "C A" matches C at index
// 2. CA stands in the list twice, and the lower index, 1, must win over 3.
TEST(MmutNames, NameComparisonGivesFirstMatchingCandidate) {
  CMMUTManager mgr;
  const char* const candidates[] = {"N", "CA", "C", "CA"};
  struct Case {
    const char* name;
    int index;
  } const cases[] = {{" CA ", 1}, {"CA", 1}, {" C  ", 2}, {"N", 0},
                     {" CB ", -1}, {"", -1}, {" ", -1}, {"C A", 2}};
  for (Case const& c : cases) {
    EXPECT_EQ(mgr.NameComparison(c.name, 4, candidates), c.index) << "'" << c.name << "'";
  }
  // A count of 0 means that no candidate is looked at, even though the list holds a match.
  EXPECT_EQ(mgr.NameComparison("CA", 0, candidates), -1);
}

// The answer is a flag, not the digit's value: "0" gives 1. An ID must be one character long, so
// "10" fails although both of its characters are digits.
TEST(MmutNames, ChainIdIsDigit) {
  CMMUTManager mgr;
  struct Case {
    const char* id;
    int digit;
  } const cases[] = {{"1", 1}, {"0", 1}, {"9", 1}, {"A", 0}, {"10", 0}, {"", 0}};
  for (Case const& c : cases) {
    mmdb::Chain chain;
    chain.SetChainID(c.id);
    EXPECT_EQ(mgr.ChainIDisDigit(&chain), c.digit) << "'" << c.id << "'";
  }
}

// An empty code matches any other, which makes the relation non-transitive: A matches empty and
// empty matches B, but A does not match B. Atoms therefore cannot be grouped by chaining matches.
TEST(MmutNames, AltLocMatch) {
  CMMUTManager mgr;
  struct Case {
    const char* first;
    const char* second;
    int match;
  } const cases[] = {{"", "", 1}, {"A", "", 1}, {"", "B", 1}, {"A", "A", 1}, {"A", "B", 0}};
  for (Case const& c : cases) {
    mmdb::Atom a, b;
    // altLoc is a fixed-size array inside the atom, so the codes copied into it must stay short;
    // these have at most one character.
    std::strcpy(a.altLoc, c.first);
    std::strcpy(b.altLoc, c.second);
    EXPECT_EQ(mgr.doAltLocMatch(&a, &b), c.match) << c.first << "/" << c.second;
  }
}

}  // namespace
