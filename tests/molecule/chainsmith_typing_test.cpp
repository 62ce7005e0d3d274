/*
 * Checks how residues read from PDB text are matched to dictionary compounds, so that each atom
 * gets a compound id, an ordinal within that compound and an energy type. A test builds a small
 * model, and the fixture reads it against a dictionary extended with the compounds below, prepares
 * the typing keys and types residue by residue. The collected log is compared along with the
 * per-atom results, because it shows which route was taken: direct names, synonyms, graph matching
 * or the element alone. Preparation has to come before typing, and synonyms or flags are set on
 * the molecule before either.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace {

using mmantest::Carbon;
using mmantest::Compound;
using mmantest::Molecule;

// Nucleotides with and without a ribose oxygen, and compounds known by alternative names.
std::vector<std::pair<std::string, std::string>> TypingCompounds() {
  // The inner double quotes belong to the CIF text: they delimit a value that itself contains an
  // apostrophe.
  std::string const ribose = "\"O2'\"";
  // Row order fixes the ordinals expected later: C1 is 0 and O2' is 1.
  auto nucleotide = [&](const char* id) {
    return Compound(id, "RNA", {{"C1", ".", "C", "CH1", 0.0}, {ribose.c_str(), ".", "O", "O", 0.0}},
                    {{"C1", ribose}});
  };
  return {
      {"g/GR.cif", nucleotide("GR")},
      {"c/CR.cif", nucleotide("CR")},
      {"t/TD.cif", Carbon("TD", "DNA")},
      {"a/A.cif", Carbon("A", "non-polymer")},
      {"a/AD.cif", Carbon("AD", "DNA")},
      {"c/CD.cif", Carbon("CD", "DNA")},
      // Names CX1, CX2, OX1 known by their alternatives.
      {"a/ALT.cif", Compound("ALT", "non-polymer",
                             {{"C1", "CX1", "C", "CH1", 0}, {"C2", "CX2", "C", "C", 0},
                              {"O1", "OX1", "O", "O", 0}},
                             {{"C1", "C2"}, {"C2", "O1"}})},
      // The same, but the first atom has no alternative name: no swap.
      {"a/ALU.cif", Compound("ALU", "non-polymer",
                             {{"C1", ".", "C", "CH1", 0}, {"C2", "CX2", "C", "C", 0},
                              {"O1", "OX1", "O", "O", 0}},
                             {{"C1", "C2"}, {"C2", "O1"}})},
  };
}

// Holds one dictionary and the molecule last read. The lookup helpers work on that molecule, so
// they need a successful read first and a cid that exists in it.
class Typing : public ::testing::Test {
 protected:
  Typing() : dict(TypingCompounds()) {}

  // Reads the text, prepares the keys and types every residue; the joined log.
  std::string TypeAll(moltest::Pdb const& pdb) {
    // Replaces the previous molecule, so atom and residue pointers taken before this call must not
    // be used after it.
    mol = mmantest::ReadAs(pdb, dict.get(), nullptr);
    for (const auto& s : synonyms) mol->SetCustomResSynonym(s.first, s.second, false);
    mmantest::PrepareTyping(*mol);
    std::string log;
    // Messages are joined in residue order, which lets tests compare the whole log as one string.
    for (CResidue* r : mmantest::AllResidues(*mol)) log += mmantest::Type(*mol, r);
    return log;
  }
  CAtom* At(const char* cid) { return moltest::AtomAt(*mol, cid); }
  int Ordinal(const char* cid) { return mol->GetSbaseAtomOrdinal(At(cid)); }
  int EnergyType(const char* cid) { return mol->GetAtomEnergyType(At(cid)); }
  // The returned id is an array the caller must free. A null id becomes "(none)", so the tests can
  // tell it from an empty id. Inside the fixture and its tests this name hides the
  // dictionary-building function of the same name.
  std::string Compound(const char* cid) {
    char* id = mol->GetSbaseCompoundID(At(cid));
    std::string out = id ? id : "(none)";
    delete[] id;
    return out;
  }

  mmantest::Dictionary dict;
  std::vector<std::pair<std::string, std::string>> synonyms;
  // Declared after dict, hence destroyed before it; the molecule was read with a pointer to that
  // dictionary.
  std::unique_ptr<Molecule> mol;
};

// Ordinals are zero-based positions in the compound's atom list, hydrogens included: ALA runs N,
// H, CA, HA, CB, three HB, C, O, so CB is 4 and C is 8. Types count the energy library's rows from
// zero: C 0, CH1 1, N 2, NH1 3, NC2 4, O 5, OC 6, FE 7.
TEST_F(Typing, ByNamesWithChainEnds) {
  moltest::Pdb pdb;
  std::string const log = TypeAll(pdb.Dipeptide());
  EXPECT_EQ(log, "");
  const struct {
    const char* cid;
    int ordinal, type;
  } cases[] = {
      {"/1/A/1/N", 0, 4},   // NH1, then the chain start's NC2
      {"/1/A/1/CA", 2, 1},  {"/1/A/1/C", 8, 0}, {"/1/A/1/O", 9, 5},
      {"/1/A/1/CB", 4, 1},  // CH3 is not in the library: carbon's type
      {"/1/A/2/N", 0, 3},   {"/1/A/2/CA", 1, 1}, {"/1/A/2/C", 2, 0},
      {"/1/A/2/O", 3, 6},   // the chain end's OC
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ordinal(c.cid), c.ordinal) << c.cid;
    EXPECT_EQ(EnergyType(c.cid), c.type) << c.cid;
  }
  EXPECT_EQ(Compound("/1/A/1/CA"), "ALA");
  EXPECT_EQ(Compound("/1/A/2/CA"), "GLY");

  CResidue* ala = At("/1/A/1/CA")->GetResidue();
  std::string const list = dict.get()->ListAtomType(mol.get(), ala, mol->compoundIdHandle,
                                                    mol->atomOrdinalHandle, mol->energyTypeHandle);
  // Each row gives atom name, element, ordinal and energy type. The ordinals skip values because
  // the model has no hydrogens, though the dictionary counts them.
  std::string const expected = mol->AtomLabel_residue1(ala) + "    ALA\n" +
                               "     N       N  0 4\n" + "     CA      C  2 1\n" +
                               "     C       C  8 0\n" + "     O       O  9 5\n" +
                               "     CB      C  4 1\n";
  EXPECT_EQ(list, expected);
}

TEST_F(Typing, SynonymsAndNucleotideNames) {
  // One synonym leads to a compound in the dictionary, the other to a missing one, which covers
  // both outcomes.
  synonyms = {{"XAL", "ALA"}, {"XGL", "QQQ"}};
  moltest::Pdb pdb;
  pdb.Atom(" CA ", "XAL", 'A', "1", 0, 0, 0, " C")
      .Atom(" CA ", "XGL", 'B', "1", 5, 0, 0, " C")
      .Atom(" O  ", "WAT", 'C', "1", 10, 0, 0, " O")
      .Atom(" C1 ", "GUA", 'D', "1", 15, 0, 0, " C")
      .Atom(" O2'", "GUA", 'D', "1", 16.4, 0, 0, " O")
      .Atom(" C1 ", "THY", 'E', "1", 20, 0, 0, " C")
      .Atom(" C1 ", "+C", 'F', "1", 25, 0, 0, " C")
      .Atom(" C1 ", "dC", 'G', "1", 30, 0, 0, " C")
      .Atom(" O2'", "dC", 'G', "1", 31.4, 0, 0, " O")
      .Atom(" O  ", "O", 'H', "1", 35, 0, 0, " O");
  std::string const log = TypeAll(pdb);
  EXPECT_NE(log.find("/1/A/1(XAL)using user specified synonymous monomer from database: ALA\n"),
            std::string::npos)
      << log;
  // A synonym that fails gives two messages: the second reports the residue's own name, not the
  // synonym, as missing.
  EXPECT_NE(log.find("/1/B/1(XGL)attempting to use synonymous monomer from database: QQQ, but "
                     "monomer not found in database\n/1/B/1(XGL) No monomer in database: XGL\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("/1/C/1(WAT)using synonymous monomer from database: HOH\n"), std::string::npos)
      << log;
  // The O2' atom outweighs the name's prefix: dC with O2' becomes CR, while +C without it becomes
  // CD. XGL matches nothing, so its id is empty and its ordinal -1, yet carbon still gives type 1.
  const struct {
    const char* cid;
    const char* compound;
    int ordinal, type;
  } cases[] = {
      {"/1/A/1/CA", "ALA", 2, 1}, {"/1/B/1/CA", "", -1, 1},  {"/1/C/1/O", "HOH", 0, 5},
      {"/1/D/1/O2'", "GR", 1, 5}, {"/1/D/1/C1", "GR", 0, 1}, {"/1/E/1/C1", "TD", 0, 1},
      {"/1/F/1/C1", "CD", 0, 1},  {"/1/G/1/C1", "CR", 0, 1}, {"/1/H/1/O", "HOH", 0, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compound(c.cid), c.compound) << c.cid;
    EXPECT_EQ(Ordinal(c.cid), c.ordinal) << c.cid;
    EXPECT_EQ(EnergyType(c.cid), c.type) << c.cid;
  }
}

TEST_F(Typing, OneLetterNucleotides) {
  moltest::Pdb pdb;
  pdb.Atom(" C1 ", "A", 'A', "1", 0, 0, 0, " C");
  for (bool flag : {false, true}) {
    // Reading afresh on each pass keeps the first pass's typing from affecting the second.
    mol = mmantest::ReadAs(pdb, dict.get(), nullptr);
    mol->oneLetterNucleotides = flag;
    mmantest::PrepareTyping(*mol);
    mmantest::Type(*mol, At("/1/A/1/C1")->GetResidue());
    EXPECT_EQ(Compound("/1/A/1/C1"), flag ? "AD" : "A");
  }
}

TEST_F(Typing, UnknownResiduesByElement) {
  moltest::Pdb pdb;
  pdb.Atom("FE  ", "FE", 'A', "1", 0, 0, 0, "FE")
      .Atom(" C1 ", "CNO", 'B', "1", 5, 0, 0, " C")
      .Atom(" N1 ", "CNO", 'B', "1", 6.3, 0, 0, " N")
      .Atom(" O1 ", "CNO", 'B', "1", 7.5, 0, 0, " O")
      .Atom(" C1 ", "../", 'C', "1", 10, 0, 0, " C");
  std::string const log = TypeAll(pdb);
  EXPECT_EQ(log,
            "/1/A/1(FE) No monomer in database: FE\n/1/B/1(CNO) No monomer in database: CNO\n"
            "/1/C/1(../) No monomer in database: ../\n");
  // Types come from the element rows: N leads to library type N, index 2, rather than the NH1 a
  // peptide nitrogen would get.
  const struct {
    const char* cid;
    int type;
  } cases[] = {{"/1/A/1/FE", 7}, {"/1/B/1/C1", 1}, {"/1/B/1/N1", 2}, {"/1/B/1/O1", 5}, {"/1/C/1/C1", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(EnergyType(c.cid), c.type) << c.cid;
    EXPECT_EQ(Ordinal(c.cid), -1) << c.cid;
    // The id is an empty string, not null, which the helper would have shown as "(none)".
    EXPECT_EQ(Compound(c.cid), "") << c.cid;
  }
}

TEST_F(Typing, AlternativeNames) {
  moltest::Pdb pdb;
  pdb.Atom(" CX1", "ALT", 'A', "1", 0, 0, 0, " C")
      .Atom(" CX2", "ALT", 'A', "1", 1.5, 0, 0, " C")
      .Atom(" OX1", "ALT", 'A', "1", 2.2, 1.1, 0, " O")
      .Atom(" CX2", "ALU", 'B', "1", 11.5, 0, 0, " C")
      .Atom(" OX1", "ALU", 'B', "1", 12.2, 1.1, 0, " O");
  std::string const log = TypeAll(pdb);
  EXPECT_EQ(Ordinal("/1/A/1/CX1"), 0);
  EXPECT_EQ(Ordinal("/1/A/1/CX2"), 1);
  EXPECT_EQ(Ordinal("/1/A/1/OX1"), 2);
  EXPECT_EQ(EnergyType("/1/A/1/OX1"), 5);
  // ALU's first atom has no alternative name: the names stay unmatched and the graph decides.
  EXPECT_EQ(log,
            "/1/B/1(ALU)   0 of 2 atom names match database ALU Unmatched atoms:  CX2   OX1  \n"
            "...graph matching matched 2 atoms in  residue \n");
  // The graph has one C-O pair about 1.30 apart, which fits only the bonded C2 and O1. Their
  // ordinals stay 1 and 2 although C1, ordinal 0, is absent from the model.
  EXPECT_EQ(Ordinal("/1/B/1/CX2"), 1);
  EXPECT_EQ(Ordinal("/1/B/1/OX1"), 2);
}

TEST_F(Typing, GraphMatchingOfRenamedAtoms) {
  moltest::Pdb pdb;
  pdb.Atom(" N1 ", "GLY", 'A', "1", 3.332, 1.536, 0.0, " N")
      .Atom(" C1 ", "GLY", 'A', "1", 3.970, 2.846, 0.0, " C")
      .Atom(" C2 ", "GLY", 'A', "1", 5.486, 2.705, 0.0, " C")
      .Atom(" O1 ", "GLY", 'A', "1", 6.009, 1.593, 0.0, " O", 20.0, 'A')
      .Atom(" O1 ", "GLY", 'A', "1", 6.009, 2.105, 0.9, " O", 20.0, 'B');
  std::string const log = TypeAll(pdb);
  // Alternate locations count separately, giving five atoms against the four in GLY.
  EXPECT_EQ(log,
            "/1/A/1(GLY)   0 of 5 atom names match database GLY Unmatched atoms:  N1    C1    C2 "
            "   O1    O1   \n...graph matching matched 5 atoms in  residue \n");
  // Both locations of O1 map to the same dictionary oxygen, ordinal 3. The types are the plain NH1
  // and O, 3 and 5, not the chain-end 4 and 6.
  const struct {
    const char* cid;
    int ordinal, type;
  } cases[] = {{"/1/A/1/N1", 0, 3},   {"/1/A/1/C1", 1, 1},  {"/1/A/1/C2", 2, 0},
               {"/1/A/1/O1:A", 3, 5}, {"/1/A/1/O1:B", 3, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(Ordinal(c.cid), c.ordinal) << c.cid;
    EXPECT_EQ(EnergyType(c.cid), c.type) << c.cid;
  }
  EXPECT_EQ(Compound("/1/A/1/N1"), "GLY");
  std::string const list =
      dict.get()->ListAtomType(mol.get(), At("/1/A/1/N1")->GetResidue(), mol->compoundIdHandle,
                               mol->atomOrdinalHandle, mol->energyTypeHandle);
  EXPECT_NE(list.find("\n     O1 ,A  O  3 5\n     O1 ,B  O  3 5\n"), std::string::npos) << list;
}

TEST_F(Typing, TenMisnamedAtomsAndBlankElements) {
  moltest::Pdb pdb;
  for (int i = 1; i <= 10; ++i) {
    // Pads to the four-column PDB atom name: " X1 " but " X10".
    std::string const name = " X" + std::to_string(i) + (i < 10 ? " " : "");
    pdb.Atom(name.c_str(), "ALA", 'A', "1", 1.5 * i, 0, 0, i == 10 ? " N" : " C");
  }
  pdb.Atom(" CA ", "ALA", 'B', "1", 30, 0, 0, " C").Atom(" N  ", "ALA", 'B', "1", 31.45, 0, 0, " N");
  // The steps of TypeAll are written out here because the element has to be blanked between
  // preparation and typing.
  mol = mmantest::ReadAs(pdb, dict.get(), nullptr);
  mmantest::PrepareTyping(*mol);
  At("/1/B/1/CA")->SetElementName("  ");
  std::string log;
  for (CResidue* r : mmantest::AllResidues(*mol)) log += mmantest::Type(*mol, r);
  // Only the first log line is compared, as chain B is typed into the same log.
  EXPECT_EQ(log.substr(0, log.find('\n') + 1),
            "/1/A/1(ALA)   0 of 10 atom names match database ALA Unmatched atoms:  X1    X2    X3 "
            "   X4    X5    X6    X7    X8    X9    X10  \n");
  EXPECT_EQ(log.find("graph"), std::string::npos) << log;  // too many atoms to match graphs
  EXPECT_EQ(EnergyType("/1/A/1/X1"), 1);
  EXPECT_EQ(EnergyType("/1/A/1/X10"), 2);
  EXPECT_EQ(Ordinal("/1/A/1/X1"), -1);
  // The compound was found even though no atom matched, so the id is set while the ordinal stays
  // -1. An unknown residue has an empty id instead.
  EXPECT_EQ(Compound("/1/A/1/X1"), "ALA");
  // A blank element takes the dictionary's before the energy type is looked up.
  EXPECT_STREQ(At("/1/B/1/CA")->element, " C");
  EXPECT_EQ(EnergyType("/1/B/1/CA"), 1);
  EXPECT_EQ(Ordinal("/1/B/1/CA"), 2);
}

}  // namespace
