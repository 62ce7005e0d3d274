// The molecule's texts: 20-switch atom labels, bond and secondary-structure listings, charges,
// the transform text and symmetry operator names.

#include <locale>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"
#include "tests/molecule/chainsmith_model_fixture.h"

namespace {

using moltest::AtomAt;

// Makes the global C++ locale and the C locale comma-decimal for a scope.
class CommaLocale {
 public:
  // Keeps the locale that was global before the switch. saved_ is declared after c_, so the
  // destructor body puts the C++ locale back first and c_ is destroyed last. That order matters
  // because std::locale::global also sets the C locale when the new locale has a name.
  CommaLocale() : saved_(std::locale()) {
    // The std::locale constructor throws when de_DE.UTF-8 is not installed. The global C++ locale
    // then stays as it was and the test goes on with whatever c_ has set.
    try {
      std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (std::exception const&) {
    }
  }
  ~CommaLocale() { std::locale::global(saved_); }

 private:
  qeltest::ScopedCLocale c_;
  std::locale saved_;
};

// Chain A: ALA 1-8 with codes 0 1 2 1 0 6 6 6; chain B: ALA 9, 10, 11, 12A with codes 6 6 0 3;
// a water in chain W. CRYST1 in P 21 21 21.
std::unique_ptr<modeltest::Molecule> Peptide() {
  moltest::Pdb pdb;
  for (int i = 1; i <= 8; ++i)
    pdb.Atom(" CA ", "ALA", 'A', std::to_string(i).c_str(), 3.8 * i, 0.0, 0.0, " C");
  // atoi stops at the insertion letter, so "12A" gives 12 and a y of 45.6, next in line after
  // residue 11 at 41.8.
  for (const char* seq : {"9", "10", "11", "12A"})
    pdb.Atom(" CA ", "ALA", 'B', seq, 0.0, 3.8 * std::atoi(seq), 0.0, " C");
  pdb.Atom(" O  ", "HOH", 'W', "13", 0.0, 0.0, 9.0, " O");
  auto mol = modeltest::Read(modeltest::Cryst1("P 21 21 21"), pdb);
  // One code per residue in file order: eight for chain A, four for chain B, one for the water.
  // Residues 6 to 10 share code 6 across the A/B boundary, which lets the listing tests see
  // whether a run stops at a chain end. Adding a residue above needs an entry here, as the loop
  // below indexes by residue count.
  int const codes[] = {0, 1, 2, 1, 0, 6, 6, 6, 6, 6, 0, 3, 0};
  std::vector<CResidue*> residues = mmantest::AllResidues(*mol);
  EXPECT_EQ(residues.size(), 13u);
  // The codes are written straight into SSE, so the listings are tested against known runs and not
  // against an assignment made from coordinates. These CA-only chains have no backbone N or O to
  // derive one from.
  for (size_t i = 0; i < residues.size(); ++i) residues[i]->SSE = codes[i];
  return mol;
}

// Each case pairs one mask with the exact label. Values are chosen at the edges of the formatting:
// 0.9995 prints as occupancy 1.0, a charge of 0.0005 prints as 0.0, and an energy type of -1 adds
// nothing.
TEST(MoleculeLabels, Masks) {
  mmantest::Dictionary dict;
  moltest::Pdb pdb;
  pdb.Atom(" CA ", "ALA", 'A', "45", 1.5, 2.25, -3.0, " C", 20.0)
      .Atom(" CB ", "ALA", 'A', "45", 1.0, 1.0, 1.0, " C", 12.5, 'B')
      .Atom(" CA ", "ALA", ' ', "45", 0.0, 0.0, 0.0, " C")
      .Atom(" CA ", "GLY", 'A', "52B", 0.0, 0.0, 0.0, " C");
  // A second manager with two models is needed because the model number is asked for through mask
  // entry 1, and its case expects the "/2/" prefix from an atom outside model 1.
  moltest::Pdb two;
  two.Model(1).Atom(" CA ", "ALA", 'A', "45", 0, 0, 0, " C").EndModel();
  two.Model(2).Atom(" CA ", "ALA", 'A', "45", 0, 0, 0, " C").EndModel();
  auto mol = mmantest::ReadAs(pdb, dict.get(), nullptr);
  auto models = mmantest::ReadAs(two);
  // The handle has to be registered before the PutUDData calls below, which store the energy types
  // under it.
  mol->energyTypeHandle = mol->RegisterUDInteger(mmdb::UDR_ATOM, "atomEnergyType");
  CAtom* ca = AtomAt(*mol, "/1/A/45/CA");
  CAtom* cb = AtomAt(*mol, "/1/A/45/CB:B");
  ca->PutUDData(mol->energyTypeHandle, 1);
  cb->PutUDData(mol->energyTypeHandle, -1);
  ca->GetResidue()->SSE = 6;
  ca->charge = -0.25;
  cb->charge = 0.0005;
  cb->occupancy = 0.9995;
  CAtom* blank = nullptr;
  // The atom with a blank chain ID is found by walking the residues and comparing the ID with the
  // empty string, so no selection path with an empty chain field is needed.
  for (CResidue* r : mmantest::AllResidues(*mol))
    if (r->GetChainID()[0] == '\0') blank = r->GetAtom(0);
  ASSERT_NE(blank, nullptr);
  blank->occupancy = 0.5;
  // The expected type name is read from the loaded library at index 1, the energy type given to
  // ca, so the test follows the dictionary and not a fixed name.
  std::string const type = std::string(" ") + dict.get()->libAtoms[1].type;

  using M = std::vector<int>;
  M const def = {0, 0, 1, 1, 1, 1, 1, 1};
  auto with = [&](std::vector<int> on) {
    M m = def;
    m.resize(20, 0);
    for (int i : on) m[i] = 1;
    return m;
  };
  M only11(20, 0);
  only11[11] = 1;
  // With entries 0 to 9 cleared, the expected label shows the order of the remaining fields: type,
  // coordinates, B factor, occupancy, charge, structure.
  M hierarchyOff = with({10, 11, 13, 15, 17, 18});
  for (int i = 0; i <= 9; ++i) hierarchyOff[i] = 0;
  M nine(20, 0);
  nine[9] = 1;
  nine[6] = -1;  // non-zero only: the hierarchy is written, the atom name is not
  struct Case {
    const char* what;
    CMMANManager* mol;
    CAtom* atom;
    M mask;
    std::string label;
  } const cases[] = {
      {"default", mol.get(), ca, def, "A/45(ALA)/CA"},
      {"alternate location", mol.get(), cb, def, "A/45(ALA)/CB:B"},
      {"empty chain", mol.get(), blank, def, "//45(ALA)/CA"},
      {"insertion code", mol.get(), AtomAt(*mol, "/1/A/52.B/CA"), def, "A/52.B(GLY)/CA"},
      {"model 2", models.get(), AtomAt(*models, "/2/A/45/CA"), with({1}), "/2/A/45(ALA)/CA"},
      {"element", mol.get(), ca, with({8}), "A/45(ALA)/CA[C]"},
      {"energy type", mol.get(), ca, with({10}), "A/45(ALA)/CA" + type},
      {"no energy type", mol.get(), cb, with({10}), "A/45(ALA)/CB:B"},
      {"coordinates", mol.get(), ca, with({11}), "A/45(ALA)/CA 1.5 2.25 -3"},
      {"B factor", mol.get(), cb, with({13}), "A/45(ALA)/CB:B 12.5"},
      {"occupancy 1", mol.get(), ca, with({15}), "A/45(ALA)/CA 1.0"},
      {"occupancy 0.9995", mol.get(), cb, with({15}), "A/45(ALA)/CB:B 1.0"},
      {"occupancy 0.5", mol.get(), blank, with({15}), "//45(ALA)/CA 0.5"},
      {"charge", mol.get(), ca, with({17}), "A/45(ALA)/CA -0.25"},
      {"charge 0.0005", mol.get(), cb, with({17}), "A/45(ALA)/CB:B 0.0"},
      {"helix", mol.get(), ca, with({18}), "A/45(ALA)/CA alpha helix"},
      {"no structure", mol.get(), blank, with({18}), "//45(ALA)/CA  "},
      {"only coordinates", mol.get(), ca, only11, " 1.5 2.25 -3"},
      {"no hierarchy", mol.get(), ca, hierarchyOff, type + " 1.5 2.25 -3 20 1.0 -0.25 alpha helix"},
      {"entry 9 alone", mol.get(), ca, nine, ""},
  };
  // Set after the files are read and the expected labels built. From here a number formatted
  // through the locale would come out as "1,5", so the cases show that labels keep the decimal
  // point.
  CommaLocale comma;
  for (const Case& c : cases) {
    // The case is const and AtomLabel takes a plain pointer, so a copy is made. def holds eight
    // entries; the resize fills the mask with zeros up to the 20 switches.
    M mask = c.mask;
    mask.resize(20, 0);
    EXPECT_EQ(c.mol->AtomLabel(c.atom, mask.data()), c.label) << c.what;
  }
  EXPECT_EQ(mol->AtomLabel(ca), "A/45(ALA)/CA");
  mol->SetLabelMask(11, 1);
  // Indices 20 and -1 lie just outside the 20 switches and must change nothing; the loop over
  // labelMask below confirms that entry 11 is the one difference from the default.
  mol->SetLabelMask(20, 1);
  mol->SetLabelMask(-1, 1);
  EXPECT_EQ(mol->AtomLabel(ca), "A/45(ALA)/CA 1.5 2.25 -3");
  const int kept[20] = {0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(mol->labelMask[i], kept[i]) << i;
}

// Each direction of a bond is added by its own call. The bond from a1 to b9 must be missing from
// the text because b9 is outside the chain A selection.
TEST(MoleculeListings, Bonds) {
  auto mol = Peptide();
  CAtom* a1 = AtomAt(*mol, "/1/A/1/CA");
  CAtom* a2 = AtomAt(*mol, "/1/A/2/CA");
  CAtom* b9 = AtomAt(*mol, "/1/B/9/CA");
  a1->AddBond(a2, 1);
  a1->AddBond(b9, 1);
  a2->AddBond(a1, 1);
  mol->SetLabelMask(11, 1);  // not the listing's mask
  int const chainA = moltest::SelectCid(*mol, "/1/A/*/*");
  CAtom* atoms[] = {a1, a2};
  qeltest::Captured out = qeltest::Capture([&] { mol->ListBonds(chainA, 2, atoms); });
  EXPECT_EQ(out.out,
            "A/1(ALA)/CA bonded to \n           A/2(ALA)/CA\n"
            "A/2(ALA)/CA bonded to \n           A/1(ALA)/CA\n");
}

TEST(MoleculeListings, SecondaryStructureRuns) {
  auto mol = Peptide();
  using S = std::vector<int>;
  struct Case {
    const char* what;
    S on;
    const char* text;
  } const cases[] = {
      {"every code", {0, 1, 2, 3, 4, 5, 6},
       "L A/1-1\nS A/2-2\nU A/3-3\nS A/4-4\nL A/5-5\nH A/6-8\nH B/9-10\nL B/11-11\n3 B/12.A-12.A\nL W/13-13\n"},
      {"helices end with their chain", {6}, "H A/6-8\nH B/9-10\n"},
      {"bulges in strands", {1}, "S A/2-4\n"},
      {"bulges apart", {1, 2}, "S A/2-2\nU A/3-3\nS A/4-4\n"},
      {"bulges alone", {2}, "U A/3-3\n"},
      {"nothing", {}, ""},
  };
  // codes is a table of seven flags indexed by SSE code. With flag 1 alone, residues 2 to 4 (codes
  // 1, 2, 1) join into one strand; once flag 2 is on as well, the bulge at 3 splits them into
  // three runs.
  for (const Case& c : cases) {
    int codes[7] = {0};
    for (int j : c.on) codes[j] = 1;
    EXPECT_EQ(mol->ListSecStructure(codes, nullptr), c.text) << c.what;
  }

  struct AtomCase {
    const char* cid;
    S on;
    const char* text;
  } const atomCases[] = {
      {"/1/A/3/CA", {1}, "S A/2-4\n"},     {"/1/A/3/CA", {1, 2}, "U A/3-3\n"},
      {"/1/A/7/CA", {6}, "H A/6-8\n"},     {"/1/B/9/CA", {6}, "H B/9-10\n"},
      {"/1/A/5/CA", {6}, ""},              {"/1/W/13/O", {0}, ""},
      {"/1/A/5/CA", {0}, "L A/5-5\n"},
  };
  // With an atom given, the result is the one run that holds it, if its code is switched on. The
  // water yields nothing here, although the listing of the whole molecule has an "L W/13-13" line.
  for (const AtomCase& c : atomCases) {
    int codes[7] = {0};
    for (int j : c.on) codes[j] = 1;
    EXPECT_EQ(mol->ListSecStructure(codes, AtomAt(*mol, c.cid)), c.text) << c.cid;
  }

  // Models end runs too; an empty manager lists nothing.
  moltest::Pdb two;
  for (int m = 1; m <= 2; ++m)
    two.Model(m).Atom(" CA ", "ALA", 'A', "1", 0, 0, 0, " C").Atom(" CA ", "ALA", 'A', "2", 3.8, 0, 0, " C").EndModel();
  auto models = mmantest::ReadAs(two);
  for (CResidue* r : mmantest::AllResidues(*models)) r->SSE = 6;
  int helix[7] = {0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(models->ListSecStructure(helix, nullptr), "H A/1-2\nH A/1-2\n");
  modeltest::Molecule empty;
  EXPECT_EQ(empty.ListSecStructure(helix, nullptr), "");
}

TEST(MoleculeListings, SecondaryStructureTable) {
  auto mol = Peptide();
  std::string const head =
      "Secondary Structure Assignment based on Kabsch & Sanders\nResidue        SecStruct   \n";
  std::string const text = mol->PrintSecStructure();
  // 56 characters are the first two rows: a newline, a label padded to 15 and a structure name
  // padded to 12 make 28 each.
  EXPECT_EQ(text.substr(0, head.size() + 56), head +
                                                  "\nA/1(ALA)                   "
                                                  "\nA/2(ALA)       beta strand ");
  EXPECT_NE(text.find("\nA/3(ALA)       beta bulge  \n"), std::string::npos);
  EXPECT_NE(text.find("\nB/12.A(ALA)    3-turn      \n"), std::string::npos);
  EXPECT_EQ(text.find("HOH"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  // The last row ends in the padding of "3-turn", so a blank before the final newline shows that a
  // single newline closes the table.
  EXPECT_EQ(text.substr(text.size() - 2), " \n");

  // A label of 15 characters or more keeps one blank.
  moltest::Pdb long_;
  // "/1/A/9999.X(ALA)" has 16 characters, one more than the label column; two models bring the
  // model number into the label.
  for (int m = 1; m <= 2; ++m) long_.Model(m).Atom(" CA ", "ALA", 'A', "9999X", 0, 0, 0, " C").EndModel();
  auto wide = mmantest::ReadAs(long_);
  for (CResidue* r : mmantest::AllResidues(*wide)) r->SSE = 6;
  EXPECT_EQ(wide->PrintSecStructure(),
            head + "\n/1/A/9999.X(ALA) alpha helix \n/2/A/9999.X(ALA) alpha helix \n");

  moltest::Pdb waters;
  waters.Atom(" O  ", "HOH", 'W', "1", 0, 0, 0, " O");
  EXPECT_EQ(mmantest::ReadAs(waters)->PrintSecStructure(), head + "\n");
}

TEST(MoleculeListings, Charges) {
  auto mol = Peptide();
  // The listing goes by magnitude: 0.005 is left out while -0.02 is kept, and atoms without a
  // charge do not appear.
  AtomAt(*mol, "/1/A/1/CA")->charge = 0.005;
  AtomAt(*mol, "/1/A/2/CA")->charge = -0.02;
  AtomAt(*mol, "/1/B/9/CA")->charge = 1.5;
  CommaLocale comma;
  EXPECT_EQ(mol->PrintCharges(), "Loaded charge for None\nA/2(ALA)/CA -0.02\nB/9(ALA)/CA 1.5\n\n");
}

TEST(MoleculeListings, TransformText) {
  auto mol = Peptide();
  std::string const blanks(12, ' ');
  std::string const one = "1.000" + blanks, zero = "0.000" + blanks;
  std::string const identity = one + zero + zero + zero + "\n" + zero + one + zero + zero + "\n" +
                               zero + zero + one + zero + "\n" + zero + zero + zero + one + "\n\n";
  CommaLocale comma;
  EXPECT_EQ(mol->GetTransformString(), identity);
  double t[4][4] = {{-1, 0, 0, 12.3456}, {0, 1, 0, -1234.5}, {0, 0, -1, 0.0004}, {0, 0, 0, 1}};
  mol->SetTransform(t, false);
  std::string const text = mol->GetTransformString();
  // Fields are left-aligned in 17 characters, so a row is 4 x 17 plus the newline, 69 in all.
  // 12.3456 is rounded to 12.346.
  EXPECT_EQ(text.substr(0, 69), "-1.000           0.000            0.000            12.346           \n");
  EXPECT_NE(text.find("-1234.500        \n"), std::string::npos);
  // Row 3 is the one row ending in a value that prints as 0.000, so this match shows 0.0004
  // rounded down without an exponent.
  EXPECT_NE(text.find("0.000            \n0.000"), std::string::npos);
}

TEST(MoleculeListings, SymmetryOperatorTitles) {
  auto mol = Peptide();
  ASSERT_EQ(mol->GetNumberOfSymOps(), 4);
  // The cell shifts 1, 2, 3 do not enter the title, which stays the plain operator text.
  for (int op = 0; op < 4; ++op) EXPECT_EQ(mol->GetSymOpTitle(op, 1, 2, 3), mol->GetSymOp(op)) << op;
  EXPECT_NE(modeltest::OpNumber(*mol, mol->GetSymOpTitle(1, 0, 0, 0)), -1);
  // P 21 21 21 has operators 0 to 3, so 4 and -1 are the nearest indices outside and give an empty
  // title, as does a molecule without a crystal.
  EXPECT_EQ(mol->GetSymOpTitle(4, 0, 0, 0), "");
  EXPECT_EQ(mol->GetSymOpTitle(-1, 0, 0, 0), "");
  auto plain = mmantest::ReadAs(mmantest::PeptideText());
  EXPECT_EQ(plain->GetSymOpTitle(0, 0, 0, 0), "");
}

}  // namespace
