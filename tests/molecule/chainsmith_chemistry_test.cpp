/*
 * Checks how a molecule manager classifies residues, gives atoms their radii, hydrogen-bond
 * classes and charges, and finds the ends of chains and of secondary-structure runs. Small
 * molecules are written as PDB text and read into a manager. The chemistry tests then type them by
 * hand, storing compound ids, energy types or atom ordinals under the manager's user-data handles
 * and querying the result. PrepareTyping has to come before those writes. The dipeptide tests
 * start from a fixture that is rebuilt for each test, so charges and types changed in one do not
 * reach the next.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mmdb2/mmdb_tables.h>

#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace {

using mmantest::Carbon;
using mmantest::Compound;
using mmantest::Molecule;

// Reaches the residue through one of its atoms; a null atom gives a null residue instead of a
// dereference.
CResidue* ResidueAt(CMMANManager& mol, const char* cid) {
  CAtom* atom = moltest::AtomAt(mol, cid);
  return atom ? atom->GetResidue() : nullptr;
}

// Compounds for the classifications: groups as the monomer library writes them.
std::vector<std::pair<std::string, std::string>> ClassCompounds() {
  // Each path is the lower-case first letter of the compound id, then the id itself. CD is
  // deliberately not the residue name it serves: the table below gives it to a residue called DC,
  // so a class of 3 there has to come by way of the compound.
  return {{"c/CD.cif", Carbon("CD", "DNA")},         {"g/GLC.cif", Carbon("GLC", "saccharide")},
          {"d/DSC.cif", Carbon("DSC", "D-saccharide")}, {"d/DSD.cif", Carbon("DSD", "D-saccharid")},
          {"l/LIG.cif", Carbon("LIG", "non-polymer")}, {"n/NOG.cif", Carbon("NOG", ".")},
          {"p/PYR.cif", Carbon("PYR", "pyranose")}};
}

// One row of the classification table. The compound has three distinct states: null leaves the
// residue's user data unset, an empty string stores an id that names nothing, and other text is
// stored as the compound id. The expected class code and the amino-acid answer are separate
// columns because the two queries can disagree, as for ALX with code 0 and false.
struct ResidueCase {
  const char* name;
  const char* compound;  // null: never typed
  std::vector<const char*> atoms;
  int code;
  bool amino;
};

// One residue per chain letter, atoms 1 A apart.
moltest::Pdb ResiduesText(std::vector<ResidueCase> const& cases) {
  // The case index sets both the chain letter and the x position: case 2 becomes chain C at x =
  // 10, with its atoms at y = 0, 1, 2. Every residue has number 1, so the chain letter alone tells
  // them apart, and more than 26 cases would run past Z.
  moltest::Pdb pdb;
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t k = 0; k < cases[i].atoms.size(); ++k) {
      std::string const name = cases[i].atoms[k];
      // The element is read from the second character of the padded atom name, so " CA " gives "
      // C" and " P  " gives " P". Letters other than P, N and O fall through to carbon.
      std::string const element = name.substr(1, 1) == "P" ? " P" : name.substr(1, 1) == "N" ? " N"
                                  : name.substr(1, 1) == "O" ? " O" : " C";
      pdb.Atom(name.c_str(), cases[i].name, char('A' + i), "1", double(i) * 5, double(k), 0.0,
               element.c_str());
    }
  return pdb;
}

// Runs both classifiers over one table of residues. In the rows, code 0 goes with peptides, 3 with
// nucleotides, 6 with sugars, 9 with water and 11 with whatever matched no class.
TEST(ResidueClasses, BothClassifications) {
  mmantest::Dictionary dict(ClassCompounds());
  const std::vector<ResidueCase> cases = {
      {"ALA", "ALA", {" CA "}, 0, true},  // L-peptide
      {"GLY", "GLY", {" CA "}, 0, true},  // peptide
      {"DC", "CD", {" C1 "}, 3, false},   // DNA
      {"HOH", "HOH", {" O  "}, 9, false},
      {"GLC", "GLC", {" C1 "}, 6, false},
      {"PYR", "PYR", {" C1 "}, 6, false},
      {"DSD", "DSD", {" C1 "}, 6, false},  // the library's short spelling
      {"DSC", "DSC", {" C1 "}, 11, false},  // "D-saccharide" is no group name
      {"LIG", "LIG", {" C1 "}, 11, false},
      {"NOG", "NOG", {" C1 "}, 11, false},  // no group text
      // A compound id of no compound: the residue name's dictionary synonym (WAT is HOH) for
      // the class, nothing for the amino-acid test.
      {"WAT", "ZZZ", {" O  "}, 9, false},
      {"ALX", "ZZZ", {" CA "}, 0, false},
      // Never typed: mmdb's tests, then the atom names.
      {"ALA", nullptr, {" CA "}, 0, false},
      {"DA", nullptr, {" C1 "}, 3, false},
      {"HOH", nullptr, {" O  "}, 9, false},
      {"XXX", nullptr, {" N  ", " CA ", " C  "}, 0, false},
      {"YYY", nullptr, {" C3*", " C5'", " P  "}, 3, false},
      {"YYZ", nullptr, {" C3'", " C5*", " P  "}, 3, false},
      {"YYW", nullptr, {" C3'", " C5*"}, 11, false},
      {"ZZZ", nullptr, {" O  "}, 11, false},
      {"LIG", "", {" C1 "}, 11, false},  // typed, no compound
  };
  auto mol = mmantest::ReadAs(ResiduesText(cases), dict.get(), nullptr);
  // Ids are stored by hand after this call, so the table decides which compound a residue has.
  mmantest::PrepareTyping(*mol);
  std::vector<CResidue*> residues = mmantest::AllResidues(*mol);
  // Residues and cases are paired by index from here on, so a differing count has to stop the test
  // before the loops index past an end.
  ASSERT_EQ(residues.size(), cases.size());
  // Rows with a null compound are skipped, not given an empty id, to keep "never typed" apart from
  // "typed, no compound".
  for (size_t i = 0; i < cases.size(); ++i)
    if (cases[i].compound) residues[i]->PutUDData(mol->compoundIdHandle, cases[i].compound);
  // ALA, HOH and LIG each occur in more than one row, so the failure text joins the residue name
  // and the compound, with "-" for null.
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string const what = std::string(cases[i].name) + " " + (cases[i].compound ? cases[i].compound : "-");
    EXPECT_EQ(mol->GetRestypeCode(residues[i]), cases[i].code) << what;
    EXPECT_EQ(mol->isAminoacid(residues[i]), cases[i].amino) << what;
  }

  // A custom class wins over the dictionary and mmdb; 0-2 are amino acids for the test.
  EXPECT_EQ(mol->SetCustomRestype("LIG", 2, false), 1);
  EXPECT_EQ(mol->SetCustomRestype("HOH", 12, false), 2);
  // The return value is the number of custom entries. LIG is already present, so setting it again
  // leaves the count at 2.
  EXPECT_EQ(mol->SetCustomRestype("LIG", 2, false), 2);
  // Index 8 is the typed LIG row, which had class 11 before the custom entry; index 3 is the typed
  // HOH row, which had 9.
  EXPECT_EQ(mol->GetRestypeCode(residues[8]), 2);
  EXPECT_TRUE(mol->isAminoacid(residues[8]));
  EXPECT_EQ(mol->GetRestypeCode(residues[3]), 12);
  // With true as the last argument the earlier entries are dropped first, so the count is 1 again
  // and LIG falls back to 11 below.
  EXPECT_EQ(mol->SetCustomRestype("ALA", 3, true), 1);
  EXPECT_EQ(mol->GetRestypeCode(residues[0]), 3);
  // Class 3 lies outside 0-2, so the custom class overrides even the peptide compound stored on
  // this residue.
  EXPECT_FALSE(mol->isAminoacid(residues[0]));
  EXPECT_EQ(mol->GetRestypeCode(residues[8]), 11);
  EXPECT_EQ(mol->SetCustomResSynonym("XAL", "ALA", false), 1);
  EXPECT_EQ(mol->SetCustomResSynonym("XGL", "GLY", false), 2);
  // A repeated key replaces its value and adds no entry: XAL now stands for GLY and the count
  // stays 2. The last call clears first, which leaves one.
  EXPECT_EQ(mol->SetCustomResSynonym("XAL", "GLY", false), 2);
  EXPECT_EQ(mol->customResSynonyms["XAL"], "GLY");
  EXPECT_EQ(mol->SetCustomResSynonym("XAL", "ALA", true), 1);
}

// Shows that the two classifiers look in different places: the amino-acid test goes to the
// matching residue of model 1, the class code to the residue it was given.
TEST(ResidueClasses, LaterModelsAndShortDirectories) {
  mmantest::Dictionary dict;
  moltest::Pdb pdb;
  pdb.Model(1)
      .Atom(" C1 ", "LIG", 'A', "1", 0, 0, 0, " C")
      .EndModel()
      .Model(2)
      .Atom(" C1 ", "LIG", 'A', "1", 0, 0, 0, " C")
      .Atom(" CA ", "ALA", 'A', "2", 3, 0, 0, " C")  // no counterpart in model 1
      .EndModel();
  auto mol = mmantest::ReadAs(pdb, dict.get(), nullptr);
  mmantest::PrepareTyping(*mol);
  // The id goes on model 1's residue only. Its twin in model 2 stays untyped, so a true answer for
  // the twin can come only through model 1.
  ResidueAt(*mol, "/1/A/1")->PutUDData(mol->compoundIdHandle, "ALA");
  CResidue* later = ResidueAt(*mol, "/2/A/1");
  EXPECT_TRUE(mol->isAminoacid(later));          // read through model 1
  EXPECT_EQ(mol->GetRestypeCode(later), 11);     // read where it is
  EXPECT_TRUE(mol->isAminoacid(ResidueAt(*mol, "/2/A/2")));  // mmdb's test

  // A one-character monomer directory: the amino-acid test reads the compound, the class
  // does not.
  mmantest::Dictionary shortDir({}, "m");
  auto other = mmantest::ReadAs(pdb, shortDir.get(), nullptr);
  mmantest::PrepareTyping(*other);
  qeltest::Capture([&] {
    shortDir.get()->LoadMonomerLibrary(dictfix::Put(shortDir.dir(), "ala.cif", dictfix::kAla),
                                       other->userMonomers);
  });
  // Confirms that the compound was loaded; without it the amino-acid answer below would say
  // nothing about reading the compound.
  ASSERT_EQ(other->userMonomers.count("ALA"), 1u);
  CResidue* lig = ResidueAt(*other, "/1/A/1");
  lig->PutUDData(other->compoundIdHandle, "ALA");
  EXPECT_TRUE(other->isAminoacid(lig));
  EXPECT_EQ(other->GetRestypeCode(lig), 11);

  // Without a dictionary only mmdb answers.
  auto bare = mmantest::ReadAs(pdb);
  EXPECT_FALSE(bare->isAminoacid(ResidueAt(*bare, "/1/A/1")));
  EXPECT_TRUE(bare->isAminoacid(ResidueAt(*bare, "/2/A/2")));
  EXPECT_EQ(bare->GetRestypeCode(ResidueAt(*bare, "/2/A/2")), 0);
}

// The dipeptide typed by hand: ALA N NH1, CA CH1, O O, CB untyped (-1), GLY N FE.
class Chemistry : public ::testing::Test {
 protected:
  // The type numbers index the energy library's records. GLY's CA gets no type here, and the
  // radius table below expects it to read as type 0.
  void SetUp() override {
    moltest::Pdb pdb;
    mol = mmantest::ReadAs(pdb.Dipeptide(), dict.get(), nullptr);
    mmantest::PrepareTyping(*mol);
    Set("/1/A/1/N", 3);
    Set("/1/A/1/CA", 1);
    Set("/1/A/1/O", 5);
    Set("/1/A/1/CB", -1);
    Set("/1/A/2/N", 7);
  }
  void Set(const char* cid, int type) { At(cid)->PutUDData(mol->energyTypeHandle, type); }
  CAtom* At(const char* cid) { return moltest::AtomAt(*mol, cid); }
  // Declared before mol, so it is destroyed after it: members go in reverse order, and mol was
  // read with a pointer taken from this dictionary.
  mmantest::Dictionary dict;
  std::unique_ptr<Molecule> mol;
};

TEST_F(Chemistry, RadiiAndHydrogenBondClasses) {
  // The letter and the number are two forms of one class: D is 3, N is 1, A is 5 and U is 0.
  const struct {
    const char* cid;
    double vdw, vdwh, ion;
    const char* hb;
    int hbCode;
  } cases[] = {
      {"/1/A/1/N", 1.55, 1.75, 1.45, "D", 3},
      {"/1/A/1/CA", 1.85, 2.10, 1.60, "N", 1},
      {"/1/A/1/O", 1.52, 1.52, 1.35, "A", 5},
      {"/1/A/2/N", 1.95, 1.95, 0.74, "U", 0},
      {"/1/A/2/CA", 1.75, 2.10, 1.60, "N", 1},  // energy type 0 is the library's first record
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(mol->GetAtomVDWRadius(At(c.cid)), c.vdw) << c.cid;
    EXPECT_EQ(mol->GetAtomHBondType(At(c.cid)), c.hb) << c.cid;
    EXPECT_EQ(mol->GetAtomHBondType1(At(c.cid)), c.hbCode) << c.cid;
  }
  // Untyped: the element's radius of every kind, class U.
  CAtom* cb = At("/1/A/1/CB");
  double const carbon = mmdb::getVdWaalsRadius(" C");
  EXPECT_DOUBLE_EQ(mol->GetAtomVDWRadius(cb), carbon);
  EXPECT_EQ(mol->GetAtomHBondType(cb), "U");
  EXPECT_EQ(mol->GetAtomHBondType1(cb), 0);
  Set("/1/A/1/CB", 8);  // past the library's end
  EXPECT_DOUBLE_EQ(mol->GetAtomVDWRadius(cb), carbon);
  EXPECT_EQ(mol->GetAtomHBondType(cb), "U");

  int const sel = moltest::SelectCid(*mol, "/1/A/1/N,CA,CB");
  // The second argument picks the kind of radius: 1 van der Waals, 2 the larger value with
  // hydrogens, 3 ionic. The third scales it, so ALA N gives 1.5 * 1.55 = 2.325.
  std::vector<double> r = mol->GetAtomRadii(sel, 1, 1.5);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_DOUBLE_EQ(r[0], 1.5 * 1.55);
  EXPECT_DOUBLE_EQ(r[1], 1.5 * 1.85);
  EXPECT_DOUBLE_EQ(r[2], 1.5 * carbon);
  EXPECT_DOUBLE_EQ(mol->GetAtomRadii(sel, 3, 1.0)[0], 1.45);
  // A kind outside 1-3 still gives one entry per selected atom, all zero.
  EXPECT_EQ(mol->GetAtomRadii(sel, 4, 2.0), std::vector<double>(3, 0.0));
  // Selection -1 stands for the whole atom table: five atoms of ALA and four of GLY.
  std::vector<double> all = mol->GetAtomRadii(-1, 2, 1.0);
  ASSERT_EQ(all.size(), 9u);
  EXPECT_DOUBLE_EQ(all[0], 1.75);  // table order: ALA N first

  double* values = nullptr;
  int n = 0;
  // The array starts with two slots while the selection needs three, so the call must replace it
  // through the reference. The caller owns the result and frees it with the same shift of 0.
  mmdb::GetVectorMemory(values, 2, 0);  // released and replaced
  EXPECT_EQ(mol->GetAtomTypeData(sel, 2, values, n), 0);
  ASSERT_EQ(n, 3);
  EXPECT_DOUBLE_EQ(values[0], 1.75);
  EXPECT_DOUBLE_EQ(values[1], 2.10);
  // Selection 0 covers all nine atoms here, and an unknown kind fills zeros instead of returning
  // an error.
  EXPECT_EQ(mol->GetAtomTypeData(0, 7, values, n), 0);
  ASSERT_EQ(n, 9);
  for (int i = 0; i < n; ++i) EXPECT_EQ(values[i], 0.0);
  mmdb::FreeVectorMemory(values, 0);
  int* codes = nullptr;
  EXPECT_EQ(mol->GetAtomTypeData(sel, 0, codes, n), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(codes[0], 3);
  EXPECT_EQ(codes[1], 1);
  // CB tells what the integer form returns. N and CA have 3 and 1 both as energy type and as
  // hydrogen-bond code, but CB has type 8 by now and code 0.
  EXPECT_EQ(codes[2], 0);
  EXPECT_EQ(mol->GetAtomTypeData(sel, 1, codes, n), 0);
  EXPECT_EQ(codes[0], 0);
  mmdb::FreeVectorMemory(codes, 0);
}

TEST_F(Chemistry, BondRelations) {
  // N1 - CA1 - C1 - N2 - CA2: a path of four bonds; N1 donor, O1 acceptor.
  auto bond = [&](const char* a, const char* b) {
    // AddBond records the neighbour on one atom only, so a bond that can be walked from either end
    // needs both calls.
    At(a)->AddBond(At(b), 1);
    At(b)->AddBond(At(a), 1);
  };
  bond("/1/A/1/N", "/1/A/1/CA");
  bond("/1/A/1/CA", "/1/A/1/C");
  bond("/1/A/1/C", "/1/A/2/N");
  bond("/1/A/2/N", "/1/A/2/CA");
  // The result counts the atoms on the shortest path, both ends included: N to C runs over CA and
  // gives 3. It is 0 when that exceeds the depth, so the same pair at depth 2 fails. At depth 5 a
  // pair with no such path gives 5 if one atom can donate and the other accept. N to GLY's CA is a
  // path of five atoms, yet gives 0 because CA accepts nothing.
  const struct {
    const char* a;
    const char* b;
    int depth, expected;
  } cases[] = {
      {"/1/A/1/N", "/1/A/1/CA", 2, 2}, {"/1/A/1/N", "/1/A/1/CA", 5, 2},
      {"/1/A/1/N", "/1/A/1/C", 2, 0},  {"/1/A/1/N", "/1/A/1/C", 3, 3},
      {"/1/A/1/N", "/1/A/2/N", 3, 0},  {"/1/A/1/N", "/1/A/2/N", 4, 4},
      {"/1/A/1/N", "/1/A/2/CA", 4, 0}, {"/1/A/1/N", "/1/A/2/CA", 5, 0},  // no acceptor
      {"/1/A/1/N", "/1/A/1/O", 4, 0},  {"/1/A/1/N", "/1/A/1/O", 5, 5},   // D with A
      {"/1/A/1/O", "/1/A/1/N", 5, 5},  {"/1/A/1/O", "/1/A/1/O", 5, 0},   // A with A
      {"/1/A/1/CB", "/1/A/1/O", 5, 0},                                   // untyped
  };
  for (const auto& c : cases)
    EXPECT_EQ(mol->TestBonding(At(c.a), At(c.b), c.depth), c.expected)
        << c.a << " " << c.b << " " << c.depth;
  Set("/1/A/1/O", 2);  // N, class B: both sides
  // The same call gave 0 while O was a pure acceptor, so the classes decide here and not the fact
  // that both arguments are one atom.
  EXPECT_EQ(mol->TestBonding(At("/1/A/1/O"), At("/1/A/1/O"), 5), 5);
}

TEST_F(Chemistry, ChargeSets) {
  CResidue* ala = ResidueAt(*mol, "/1/A/1/CA");
  ala->PutUDData(mol->compoundIdHandle, "ALA");
  // Ordinals are positions in the compound's atom list, through which the partial charges are
  // looked up.
  At("/1/A/1/N")->PutUDData(mol->atomOrdinalHandle, 0);    // -0.204
  At("/1/A/1/CA")->PutUDData(mol->atomOrdinalHandle, 2);   // 0.058
  At("/1/A/1/C")->PutUDData(mol->atomOrdinalHandle, 40);   // outside the compound
  At("/1/A/1/CB")->PutUDData(mol->atomOrdinalHandle, 4);   // -0.120
  At("/1/A/1/O")->charge = 2.5;
  At("/1/A/2/N")->charge = 0.7;

  // The return value is 0 for unknown and known names alike, so chargeSet is what tells them
  // apart. An unknown name leaves the charges untouched.
  EXPECT_EQ(mol->LoadCharge("nonsense"), 0);
  EXPECT_EQ(mol->chargeSet, "None");
  EXPECT_EQ(At("/1/A/2/N")->charge, 0.7);
  // Loading overwrites every charge: the 2.5 on O and the 0.7 on GLY N become 0 because neither
  // can be traced to a compound atom.
  EXPECT_EQ(mol->LoadCharge("partial_charge"), 0);
  EXPECT_EQ(mol->chargeSet, "partial_charge");
  EXPECT_DOUBLE_EQ(At("/1/A/1/N")->charge, -0.204);
  EXPECT_DOUBLE_EQ(At("/1/A/1/CA")->charge, 0.058);
  EXPECT_EQ(At("/1/A/1/C")->charge, 0.0);
  EXPECT_EQ(At("/1/A/1/O")->charge, 0.0);  // no ordinal
  EXPECT_EQ(At("/1/A/2/N")->charge, 0.0);  // no compound
  // A marker value no charge set would give; it survives only if the second load does no work.
  At("/1/A/1/CA")->charge = 99.0;
  EXPECT_EQ(mol->LoadCharge("partial_charge"), 0);  // loaded already: nothing changes
  EXPECT_EQ(At("/1/A/1/CA")->charge, 99.0);

  // Prepares one atom for each branch of the surface set: 0.0009 is small enough to count as
  // uncharged and is replaced, while -0.5 counts as charged and is kept.
  At("/1/A/1/C")->charge = 0.0009;
  At("/1/A/2/CA")->charge = -0.5;
  // Without this the atom would read as type 0 and its tiny charge would be replaced, as happens
  // to ALA's C.
  Set("/1/A/2/O", -1);
  At("/1/A/2/O")->charge = 0.0005;
  EXPECT_EQ(mol->LoadCharge("surface_potential_charge"), 0);
  EXPECT_EQ(mol->chargeSet, "surface_potential_charge");
  EXPECT_DOUBLE_EQ(At("/1/A/1/N")->charge, -0.204);  // charged already
  EXPECT_EQ(At("/1/A/1/CA")->charge, 0.0);           // above 98
  EXPECT_DOUBLE_EQ(At("/1/A/1/O")->charge, -0.5);    // O's surface charge
  EXPECT_DOUBLE_EQ(At("/1/A/2/N")->charge, 2.0);     // FE's
  EXPECT_DOUBLE_EQ(At("/1/A/2/CA")->charge, -0.5);   // kept
  EXPECT_DOUBLE_EQ(At("/1/A/1/CB")->charge, -0.12);
  EXPECT_EQ(At("/1/A/1/C")->charge, 0.0);            // C's surface charge
  EXPECT_EQ(At("/1/A/2/O")->charge, 0.0005);         // untyped: left as it is
  // Had the set been worked out again, O would return to -0.5. Staying at 0 shows that a repeated
  // name is skipped, whereas the change of name that follows recomputes CA from the compound.
  At("/1/A/1/O")->charge = 0.0;
  EXPECT_EQ(mol->LoadCharge("surface_potential_charge"), 0);
  EXPECT_EQ(At("/1/A/1/O")->charge, 0.0);
  EXPECT_EQ(mol->LoadCharge("partial_charge"), 0);
  EXPECT_DOUBLE_EQ(At("/1/A/1/O")->charge, 0.0);
  EXPECT_DOUBLE_EQ(At("/1/A/1/CA")->charge, 0.058);
}

// ALA 10-25 of chain A with the given secondary-structure codes (residue 10 first).
std::unique_ptr<Molecule> Chain16(std::string const& codes) {
  moltest::Pdb pdb;
  for (int r = 10; r <= 25; ++r) {
    std::string const seq = std::to_string(r);
    // Residues step 3.8 A along x, so neighbouring CA atoms are 3.8 A apart: residue 12 has its CA
    // at 7.6 + 1.2 = 8.8.
    double const x = 3.8 * (r - 10);
    pdb.Atom(" N  ", "ALA", 'A', seq.c_str(), x, 0, 0, " N")
        .Atom(" CA ", "ALA", 'A', seq.c_str(), x + 1.2, 0.8, 0, " C")
        .Atom(" C  ", "ALA", 'A', seq.c_str(), x + 2.4, 0, 0, " C");
  }
  auto mol = mmantest::ReadAs(pdb);
  std::vector<CResidue*> residues = mmantest::AllResidues(*mol);
  // Codes are single digits turned into numbers, '6' into 6. A string shorter than the chain
  // leaves the remaining residues as they were read.
  for (size_t i = 0; i < residues.size() && i < codes.size(); ++i)
    residues[i]->SSE = mmdb::byte(codes[i] - '0');
  return mol;
}

// Returns residue numbers in selection order and checks on the way that each selected atom is a
// CA. Chain and model are dropped, which is enough for the one-chain molecules used here.
std::vector<int> SelectedResidues(CMMANManager& mol, int sel) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetSelIndex(sel, atoms, n);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) {
    EXPECT_STREQ(atoms[i]->name, " CA ");
    out.push_back(atoms[i]->GetSeqNum());
  }
  return out;
}

// A run is a stretch of one structure kind, with codes 1 and 2 counted together. In the first row
// residues 10-20 are helix and 21-25 strand, so four ends result. A run of one residue gives its
// number once, as for 25.
TEST(RunEnds, SecondaryStructure) {
  const struct {
    const char* codes;  // residues 10-25
    std::vector<int> ends;
  } cases[] = {
      {"6666666666611111", {10, 20, 21, 25}},
      {"0011212112100000", {12, 20}},  // bulges inside a strand
      {"2111000000000000", {10, 13}},  // a run may start on a bulge
      {"0000000000000006", {25}},      // a run on the last residue
      {"0000000000000000", {}},
      {"0000000000066000", {21, 22}},
  };
  for (const auto& c : cases) {
    auto mol = Chain16(c.codes);
    int const sel = mol->SelectSSETermini(-1);
    EXPECT_EQ(SelectedResidues(*mol, sel), c.ends) << c.codes;
  }
  // Within a selection: the helix ends that lie in it.
  auto mol = Chain16("6666666666611111");
  // The selection cuts the runs: helix 10-20 becomes 12-20 and strand 21-25 becomes 21-22, so 12
  // and 22 count as ends although neither ends a run in the full chain.
  int const part = moltest::SelectCid(*mol, "/1/A/12-22");
  EXPECT_EQ(SelectedResidues(*mol, mol->SelectSSETermini(part)), (std::vector<int>{12, 20, 21, 22}));
}

TEST(RunEnds, ChainEnds) {
  moltest::Pdb pdb;
  // Serial 0 and a shared serial are there so that picking the end atoms by serial number would
  // miss ALA 1 or draw in a water.
  pdb.Model(1)
      .Serial(0)
      .Atom(" CA ", "ALA", 'A', "1", 0, 0, 0, " C")  // serial 0
      .Atom(" O  ", "HOH", 'A', "2", 3, 0, 0, " O")
      .Serial(5)
      .Atom(" N  ", "GLY", 'B', "1", 6, 0, 0, " N")
      .Atom(" CA ", "GLY", 'B', "1", 7, 0, 0, " C")
      .Atom(" CA ", "GLY", 'B', "2", 8, 0, 0, " C")
      .Atom(" CA ", "GLY", 'B', "3", 9, 0, 0, " C")
      .Serial(6)
      .Atom(" O  ", "HOH", 'B', "4", 12, 0, 0, " O")  // shares the serial of GLY 1's CA
      .EndModel()
      .Model(2)
      .Serial(1)
      .Atom(" CA ", "ALA", 'A', "1", 0, 0, 0, " C")
      .EndModel();
  auto mol = mmantest::ReadAs(pdb);
  // Waters do not count as chain ends: chain B stops at GLY 3, not at water 4. Chain A has a
  // single amino acid, which is both ends and appears once.
  int const sel = mol->SelectChainTermini();
  PPCAtom atoms = nullptr;
  int n = 0;
  mol->GetSelIndex(sel, atoms, n);
  std::vector<std::string> got;
  // Joins model, chain, residue number and padded name, so "1B3 CA " is the CA of residue 3 in
  // chain B of model 1.
  for (int i = 0; i < n; ++i)
    got.push_back(std::to_string(atoms[i]->GetModelNum()) + atoms[i]->GetChainID() +
                  std::to_string(atoms[i]->GetSeqNum()) + atoms[i]->name);
  EXPECT_EQ(got, (std::vector<std::string>{"1A1 CA ", "1B1 CA ", "1B3 CA ", "2A1 CA "}));
}

}  // namespace
