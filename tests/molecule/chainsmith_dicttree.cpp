// Monomer-library compounds as trees and as placed atoms.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/geomutil.h"
#include "molecule/qelsbase.h"
#include "tests/harness/capture.h"
#include "tests/molecule/dictfixtures.h"

namespace {

// L-peptide alanine with its whole geometry (the reader adds OXT with its bond, angles and
// torsion); tetrahedral centres, so every restraint can be met.
const char* const kFullAla = R"(data_comp_list
loop_
_chem_comp.id
_chem_comp.three_letter_code
_chem_comp.group
ALA ALA L-peptide
data_comp_ALA
loop_
_chem_comp_atom.comp_id
_chem_comp_atom.atom_id
_chem_comp_atom.type_symbol
_chem_comp_atom.type_energy
ALA N   N NH1
ALA H   H HNH1
ALA CA  C CH1
ALA HA  H HCH1
ALA CB  C CH3
ALA HB1 H HCH3
ALA HB2 H HCH3
ALA HB3 H HCH3
ALA C   C C
ALA O   O O
loop_
_chem_comp_bond.comp_id
_chem_comp_bond.atom_id_1
_chem_comp_bond.atom_id_2
_chem_comp_bond.value_dist
ALA N   H   0.860
ALA N   CA  1.458
ALA CA  HA  0.980
ALA CA  CB  1.521
ALA CB  HB1 0.960
ALA CB  HB2 0.960
ALA CB  HB3 0.960
ALA CA  C   1.525
ALA C   O   1.231
loop_
_chem_comp_angle.comp_id
_chem_comp_angle.atom_id_1
_chem_comp_angle.atom_id_2
_chem_comp_angle.atom_id_3
_chem_comp_angle.value_angle
ALA H   N   CA  114.0
ALA N   CA  HA  109.47122
ALA N   CA  CB  109.47122
ALA N   CA  C   109.47122
ALA HA  CA  CB  109.47122
ALA HA  CA  C   109.47122
ALA CB  CA  C   109.47122
ALA CA  CB  HB1 109.47122
ALA CA  CB  HB2 109.47122
ALA CA  CB  HB3 109.47122
ALA HB1 CB  HB2 109.47122
ALA HB2 CB  HB3 109.47122
ALA HB1 CB  HB3 109.47122
ALA CA  C   O   120.5
loop_
_chem_comp_tor.comp_id
_chem_comp_tor.id
_chem_comp_tor.atom_id_1
_chem_comp_tor.atom_id_2
_chem_comp_tor.atom_id_3
_chem_comp_tor.atom_id_4
_chem_comp_tor.value_angle
ALA psi_1 N CA C O 160.0
ALA hh_1 N CA CB HB1 180.0
loop_
_chem_comp_chir.comp_id
_chem_comp_chir.id
_chem_comp_chir.atom_id_centre
_chem_comp_chir.atom_id_1
_chem_comp_chir.atom_id_2
_chem_comp_chir.atom_id_3
_chem_comp_chir.volume_sign
ALA chir_01 CA N C CB negativ
)";

// Glycine has no chirality loop, so its tree is built without a centre, unlike alanine's; its file
// also lists no hydrogens and no energy types.
const char* const kFullGly = R"(data_comp_list
loop_
_chem_comp.id
_chem_comp.three_letter_code
_chem_comp.group
GLY GLY peptide
data_comp_GLY
loop_
_chem_comp_atom.comp_id
_chem_comp_atom.atom_id
_chem_comp_atom.type_symbol
GLY N  N
GLY CA C
GLY C  C
GLY O  O
loop_
_chem_comp_bond.comp_id
_chem_comp_bond.atom_id_1
_chem_comp_bond.atom_id_2
_chem_comp_bond.value_dist
GLY N  CA 1.451
GLY CA C  1.516
GLY C  O  1.231
loop_
_chem_comp_angle.comp_id
_chem_comp_angle.atom_id_1
_chem_comp_angle.atom_id_2
_chem_comp_angle.atom_id_3
_chem_comp_angle.value_angle
GLY N  CA C 111.0
GLY CA C  O 120.5
loop_
_chem_comp_tor.comp_id
_chem_comp_tor.id
_chem_comp_tor.atom_id_1
_chem_comp_tor.atom_id_2
_chem_comp_tor.atom_id_3
_chem_comp_tor.atom_id_4
_chem_comp_tor.value_angle
GLY psi_1 N CA C O 180.0
)";

// A compound whose chiral centre is atom 4 (ALA's CB) with neighbours 2, 5 and 6 (CA, HB1,
// HB2), and a second centre naming atoms ALA does not have.
const char* const kCentres = R"(data_comp_list
loop_
_chem_comp.id
_chem_comp.group
XCH non-polymer
data_comp_XCH
loop_
_chem_comp_atom.atom_id
_chem_comp_atom.type_symbol
C0 C
C1 C
C2 C
C3 C
C4 C
C5 C
C6 C
C7 C
C8 C
C9 C
C10 C
C11 C
C12 C
loop_
_chem_comp_bond.atom_id_1
_chem_comp_bond.atom_id_2
_chem_comp_bond.value_dist
C0 C1 1.5
loop_
_chem_comp_chir.id
_chem_comp_chir.atom_id_centre
_chem_comp_chir.atom_id_1
_chem_comp_chir.atom_id_2
_chem_comp_chir.atom_id_3
_chem_comp_chir.volume_sign
chir_01 C4 C2 C5 C6 positiv
chir_02 C8 C10 C11 C12 positiv
)";

// Gives each test its own monomer folder with ALA, GLY and XCH. Members are constructed before
// SetUp runs, so the environment setting already holds when Make builds a dictionary.
class DictTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // SBase is static, so a database left open by an earlier test would carry over, and with one
    // open the tree calls return nothing. The fatal assertion keeps the test body from running in
    // that state.
    ASSERT_EQ(CQelSBase::SBase, nullptr);
    monomers = dir.path() + "/mon/";
    dictfix::Put(monomers, "a/ALA.cif", kFullAla);
    dictfix::Put(monomers, "g/GLY.cif", kFullGly);
    dictfix::Put(monomers, "x/XCH.cif", kCentres);
  }
  // The default leaves SBase null; a database path given here sets it for the whole process.
  std::unique_ptr<CQelSBase> Make(const std::string& sbase = "") {
    std::unique_ptr<CQelSBase> dict;
    qeltest::Capture([&] { dict = std::make_unique<CQelSBase>(monomers, "", sbase, "", "", ""); });
    return dict;
  }
  // The tree, with what building it printed.
  Tree TreeOf(CQelSBase& dict, const std::string& id, std::string* out = nullptr) {
    Tree t;
    qeltest::Captured c = qeltest::Capture([&] { t = dict.GetMonomerLibraryTree(id); });
    // Standard output and error are joined, so a caller can check for complete silence with one
    // comparison.
    if (out) *out = c.out + c.err;
    return t;
  }

  qeltest::TempDir dir;
  std::string monomers;
  dictfix::ScopedEnv env{"ZERV_SBASE", nullptr};
};

// Entry i belongs to vertex i, and the tests also rely on that order matching the compound's
// atoms.
std::vector<Cartesian> Positions(Tree const& t) {
  std::vector<Cartesian> p;
  qeltest::Capture([&] { p = t.GetAllCartesians(false); });
  return p;
}

// Checks two things for each compound: the bond lengths between the stored coordinates, and the
// agreement of those coordinates with what GetAllCartesians returns.
TEST_F(DictTree, CompoundsGrowTreesThatMeetTheirRestraints) {
  auto dict = Make();
  for (const char* id : {"ALA", "GLY"}) {
    SCOPED_TRACE(id);
    std::string out;
    Tree t = TreeOf(*dict, id, &out);
    EXPECT_EQ(out, "");
    CSBStructure* s = dict->GetStructure(id, {});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(t.vertices.size(), s->Atom.size());
    // Bond ends count atoms from one, vertices from zero: N-H in ALA joins atoms 1 and 2, so
    // vertices 0 and 1 must lie 0.860 apart. The size check above has to precede this indexing.
    for (const CSBBond* b : s->Bond) {
      EXPECT_NEAR(LineLength(t.vertices[b->atom1 - 1]->coord, t.vertices[b->atom2 - 1]->coord),
                  b->length, 1e-9);
    }
    const std::vector<Cartesian> regenerated = Positions(t);
    for (size_t i = 0; i < regenerated.size(); ++i) {
      EXPECT_LT(LineLength(regenerated[i], t.vertices[i]->coord), 1e-6);
    }
  }
}

TEST_F(DictTree, CachedCompoundKeepsItsOwnCentres) {
  auto dict = Make();
  Tree first = TreeOf(*dict, "ALA");
  // Ten atoms come from the file, and the reader adds OXT.
  ASSERT_EQ(first.vertices.size(), 11u);
  // Another compound's centres replace the dictionary's list; ALA comes from the cache.
  qeltest::Capture([&] { ASSERT_NE(dict->GetStructure("XCH", {}), nullptr); });
  // The list now describes XCH, so a tree for ALA has to take its centres from the cached
  // structure's own chirals instead.
  ASSERT_EQ(dict->monomerChirals.size(), 2u);
  std::string out;
  Tree again = TreeOf(*dict, "ALA", &out);
  EXPECT_EQ(out, "");
  ASSERT_EQ(again.vertices.size(), first.vertices.size());
  for (size_t i = 0; i < first.vertices.size(); ++i) {
    // Exact equality is expected, because the same structure and centres repeat the same
    // arithmetic.
    EXPECT_EQ(LineLength(again.vertices[i]->coord, first.vertices[i]->coord), 0.0) << i;
  }
  // The other compound's centre at CB would have put HB2 on the other side: the cached ALA
  // given those centres for one build.
  CSBStructure* s = dict->GetStructure("ALA", {});
  ASSERT_NE(s, nullptr);
  const std::vector<std::vector<int>> own = s->chirals;
  // XCH's first centre has indices 4, 2, 5 and 6, which in ALA are CB, CA, HB1 and HB2. Its second
  // names 11 and 12, past ALA's last index of 10. Since s is the cached structure itself, TreeOf
  // sees the change, and own has to be put back afterwards.
  s->chirals = dict->monomerChirals;
  Tree foreign = TreeOf(*dict, "ALA");
  s->chirals = own;
  ASSERT_EQ(foreign.vertices.size(), first.vertices.size());
  // Vertex 6 is HB2, counting N as 0.
  EXPECT_GT(LineLength(foreign.vertices[6]->coord, first.vertices[6]->coord), 0.1);
}

TEST_F(DictTree, AtomsCarryTheCompoundsNamesAtTheTreePositions) {
  auto dict = Make();
  CSBStructure* s = nullptr;
  qeltest::Capture([&] { s = dict->GetStructure("ALA", {}); });
  ASSERT_NE(s, nullptr);
  // A separate tree build gives the reference positions, which are compared exactly with the atoms
  // below.
  const std::vector<Cartesian> p = Positions(TreeOf(*dict, "ALA"));
  PPCAtom atoms = nullptr;
  qeltest::Capture([&] { atoms = dict->GetMonomerLibraryStructure("ALA"); });
  ASSERT_NE(atoms, nullptr);
  // The returned array carries no length, so the count comes from the compound.
  const int n = int(s->Atom.size());
  ASSERT_EQ(n, 11);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(atoms[i], nullptr);
    EXPECT_STREQ(atoms[i]->name, s->Atom[i]->name);
    EXPECT_STREQ(atoms[i]->element, s->Atom[i]->element);
    EXPECT_EQ(atoms[i]->serNum, i + 1);
    EXPECT_EQ(atoms[i]->occupancy, 1.0);
    EXPECT_EQ(atoms[i]->tempFactor, 0.0);
    EXPECT_EQ(atoms[i]->x, p[i].x);
    EXPECT_EQ(atoms[i]->y, p[i].y);
    EXPECT_EQ(atoms[i]->z, p[i].z);
  }
  EXPECT_STREQ(atoms[10]->name, "OXT");
  // The caller owns both the atoms and the array that holds them, and frees them separately.
  for (int i = 0; i < n; ++i) delete atoms[i];
  delete[] atoms;
}

TEST_F(DictTree, LongNamesAreCutToTheAtomFields) {
  std::string cif = dictfix::OneAtom("XLN");
  const std::string longName = "ABCDEFGHIJKLMNOPQRST";  // 20 characters
  // rfind picks the last "O O" in the text; the three characters replaced are the atom's name and
  // its element.
  cif.replace(cif.rfind("O O"), 3, longName + " ABCDEFGHIJKL");
  dictfix::Put(monomers, "x/XLN.cif", cif);
  auto dict = Make();
  PPCAtom atoms = nullptr;
  qeltest::Capture([&] { atoms = dict->GetMonomerLibraryStructure("XLN"); });
  ASSERT_NE(atoms, nullptr);
  // Nineteen characters and the terminating zero fill a field of 20; the 12-letter element is cut
  // to nine in the same way.
  EXPECT_EQ(std::string(atoms[0]->name), longName.substr(0, 19));
  EXPECT_EQ(std::strlen(atoms[0]->element), 9u);
  delete atoms[0];
  delete[] atoms;
}

TEST_F(DictTree, UnknownCompoundOrADatabaseGiveNothing) {
  {
    // The inner scope destroys this dictionary before the next one is made with a database.
    auto dict = Make();
    EXPECT_TRUE(TreeOf(*dict, "ZZZ").vertices.empty());
    PPCAtom atoms = nullptr;
    qeltest::Capture([&] { atoms = dict->GetMonomerLibraryStructure("ZZZ"); });
    EXPECT_EQ(atoms, nullptr);
  }
  std::string sbase = dir.path() + "/sbase";
  dictfix::Put(sbase, "a/ALA.cif", kFullAla);
  auto dict = Make(sbase);
  ASSERT_NE(CQelSBase::SBase, nullptr);
  // ALA has a file in the monomer folder and another below the database directory, yet with SBase
  // set both calls come back empty.
  EXPECT_TRUE(TreeOf(*dict, "ALA").vertices.empty());
  EXPECT_EQ(dict->GetMonomerLibraryStructure("ALA"), nullptr);
}

}  // namespace
