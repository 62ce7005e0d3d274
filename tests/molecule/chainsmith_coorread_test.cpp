// The engine's coordinate reading: hostile records refused before mmdb2 sees them, valid files
// that mmdb2 alone refuses read, coordinates that are not numbers left out, failures explained.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "molecule/coorread.h"
#include "molecule/mmut_manager.h"
#include "tests/examples/entry_copies.h"
#include "tests/harness/capture.h"

namespace {

const std::string kAtom1 = "ATOM      1  N   ALA A   1      11.104   6.134  -6.504  1.00 20.00           N\n";
const std::string kAtom2 = "ATOM      2  CA  ALA A   1      11.639   6.071  -5.147  1.00 20.00           C\n";
const std::string kAnisou1 = "ANISOU    1  N   ALA A   1     2406   1892   1614    198    519   -328       N\n";
const std::string kHelix = "HELIX    1   1 ALA A    1  ALA A    1  1                                   1\n";
const std::string kWater3 = "HETATM    3  O   HOH A   2      13.000   6.000  -5.000  1.00 20.00           O\n";

// An mmCIF atom_site loop of two atoms with the given ids, model numbers and x coordinates.
std::string Cif(const char* id1, const char* id2, const char* model, const char* x1 = "1.0",
                const char* x2 = "2.4") {
  return std::string("data_test\n#\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
                     "_atom_site.label_atom_id\n_atom_site.label_alt_id\n_atom_site.label_comp_id\n"
                     "_atom_site.label_asym_id\n_atom_site.label_entity_id\n_atom_site.label_seq_id\n"
                     "_atom_site.pdbx_PDB_ins_code\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
                     "_atom_site.occupancy\n_atom_site.B_iso_or_equiv\n_atom_site.auth_seq_id\n"
                     "_atom_site.auth_asym_id\n_atom_site.pdbx_PDB_model_num\n") +
         "ATOM " + id1 + " N N . ALA A 1 1 ? " + x1 + " 0.5 0.25 1.0 10.0 1 A " + model + "\n" +
         "ATOM " + id2 + " C CA . ALA A 1 1 ? " + x2 + " 0.5 0.25 1.0 10.0 1 A " + model + "\n#\n";
}

class CoordinateReadingTest : public ::testing::Test {
 protected:
  std::string Store(const std::string& name, const std::string& text) {
    std::string const path = dir_.file(name);
    qeltest::WriteFile(path, text);
    return path;
  }
  // Reads the file and expects it refused with "cannot read PATH" and `message`, no model made.
  void ExpectRefused(const std::string& path, const std::string& message) {
    CMMUTManager mol;
    CoordinateReading const r = ReadCoordinateFile(mol, path);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.message, "cannot read " + path + message);
    EXPECT_EQ(mol.GetNumberOfModels(), 0);
  }
  int Atoms(CMMDBManager& mol) {
    int const sel = mol.NewSelection();
    mol.SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
    int const n = mol.GetSelLength(sel);
    mol.DeleteSelection(sel);
    return n;
  }
  qeltest::TempDir dir_;
};

TEST_F(CoordinateReadingTest, RecordsBeforeTheFirstAtomAreRefused) {
  struct Case {
    std::string text;
    const char* message;
  } const cases[] = {
      {kAnisou1 + kAtom1, ": line 1: ANISOU record without a preceding atom"},
      {"REMARK   1 ORPHAN\n" + std::string("SIGATM    1  N   ALA A   1       0.010   0.010   0.010  0.00  0.00           N\n") + kAtom1,
       ": line 2: SIGATM record without a preceding atom"},
      {"MODEL        1\nSIGUIJ    1  N   ALA A   1       10     10     10      0      0      0       N\n" + kAtom1 + "ENDMDL\n",
       ": line 2: SIGUIJ record without a preceding atom"},
      // mmdb2's PDB reading ends a line at a carriage return as well.
      {"\r\r" + kAnisou1 + kAtom1, ": line 3: ANISOU record without a preceding atom"},
      {"REMARK   1 ORPHAN\r" + kAnisou1 + kAtom1, ": line 2: ANISOU record without a preceding atom"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.message);
    ExpectRefused(Store("orphan.pdb", c.text), c.message);
  }
  // After its atom the same record is read.
  CMMUTManager mol;
  CoordinateReading const r = ReadCoordinateFile(mol, Store("placed.pdb", kAtom1 + kAnisou1));
  EXPECT_EQ(r.status, 0) << r.message;
  EXPECT_EQ(Atoms(mol), 1);
}

TEST_F(CoordinateReadingTest, HugeModelNumbersAreRefusedBeforeAnyModelIsMade) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  } const cases[] = {
      {"huge.pdb", "MODEL 2147483647\n" + kAtom1 + "ENDMDL\n", ": line 1: model number 2147483647 is above 100000"},
      {"past.pdb", "MODEL   100001\n" + kAtom1 + "ENDMDL\n", ": line 1: model number 100001 is above 100000"},
      {"long.pdb", "MODEL 99999999999999999999\n" + kAtom1 + "ENDMDL\n",
       ": line 1: model number 99999999999999999999 is above 100000"},
      {"huge.cif", Cif("1", "2", "2147483647"), ": line 22: model number 2147483647 is above 100000"},
      {"past.cif", Cif("1", "2", "100001"), ": line 22: model number 100001 is above 100000"},
      // mmdb2 takes a text for mmCIF by any line opening a data block, not by the first line.
      {"late.cif", "junk before the block\n" + Cif("1", "2", "2147483647"),
       ": line 23: model number 2147483647 is above 100000"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(Store(c.name, c.text), c.message);
  }
  // The bound itself is a model like any other (a PDB MODEL serial has four columns).
  CMMUTManager mol;
  EXPECT_EQ(ReadCoordinateFile(mol, Store("bound.cif", Cif("1", "2", "100000"))).status, 0);
  EXPECT_EQ(Atoms(mol), 2);
}

TEST_F(CoordinateReadingTest, RecordsTheLibraryCannotTakeAreRefusedOrCut) {
  // mmdb2 sizes an array by a SEQRES residue count it cannot read, and the process ends.
  struct Case {
    std::string line;
  } const refused[] = {{"SEQRES   1 A  abc  ALA GLY"}, {"SEQRES   1 A   -1  ALA GLY"}, {"SEQRES   1 A"},
                       {"SEQRES   1 A       ALA GLY"}, {"SEQRES   1 A +  5  ALA GLY"}};
  for (auto const& c : refused) {
    SCOPED_TRACE(c.line);
    ExpectRefused(Store("seqres.pdb", "HEADER    TEST\n" + c.line + "\n" + kAtom1),
                  ": line 2: SEQRES record without a residue count in columns 14-17");
  }
  // HETNAM, HETSYN and FORMUL text past column 80 overruns a buffer of mmdb2's; it is cut there,
  // and a count that is a number is read.
  std::string const tail(300, 'X');
  for (std::string const& line : {"HETNAM     HEM " + tail, "HETSYN     HEM " + tail, "FORMUL   2  HEM " + tail,
                                  "HETNAM     HEM PROTOPORPHYRIN IX CONTAINING FE " + tail,
                                  std::string("SEQRES   1 A    2  ALA GLY"),
                                  "SEQRES   1 A    2  ALA GLY                                                      " + tail}) {
    SCOPED_TRACE(line.substr(0, 20));
    CMMUTManager mol;
    CoordinateReading const r = ReadCoordinateFile(mol, Store("het.pdb", line + "\n" + kAtom1 + kAtom2));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(Atoms(mol), 2);
  }
}

TEST_F(CoordinateReadingTest, ATextReadAsPdbGetsThePdbChecksOnly) {
  // mmdb2 reads this as PDB, though a data block stands in it: mending its "dates" as mmCIF would
  // unmake the atom, leaving the SIGATM record without one.
  std::string const text = "LINK  \ndata_\nloop_\n_x.id\n_x.date\n1 2\n" + kAtom1 +
                           "SIGATM    1  N   ALA A   1       0.010   0.010   0.010  0.00  0.00           N\n";
  CMMUTManager mol;
  CoordinateReading const r = ReadCoordinateFile(mol, Store("both.pdb", text));
  EXPECT_EQ(r.status, 0) << r.message;
  EXPECT_EQ(Atoms(mol), 1);
}

TEST_F(CoordinateReadingTest, FilesOtherReadersTakeAreRead) {
  struct Case {
    const char* name;
    std::string text;
    int models, atoms;
  } const cases[] = {
      {"blank-model.pdb", "MODEL\n" + kAtom1 + kAtom2 + "ENDMDL\n", 1, 2},
      {"blank-models.pdb", "MODEL     \n" + kAtom1 + "ENDMDL\nMODEL\r\n" + kAtom1 + "ENDMDL\n", 2, 2},
      {"words.cif", Cif("a1", "'a 2'", "1"), 1, 2},
      {"returns.pdb", kAtom1.substr(0, kAtom1.size() - 1) + "\r" + kAtom2.substr(0, kAtom2.size() - 1) + "\r", 1, 2},
      {"duplicate.pdb",
       kAtom1 + "ATOM      2  N   GLY A   1      12.000   6.000  -5.000  1.00 20.00           N\n"
                "ATOM      3  N   ALA A   2      13.000   6.000  -5.000  1.00 20.00           N\n"
                "ATOM      4  N   SER A   1      14.000   6.000  -5.000  1.00 20.00           N\n",
       1, 4},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    CMMUTManager mol;
    CoordinateReading const r = ReadCoordinateFile(mol, Store(c.name, c.text));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(mol.GetNumberOfModels(), c.models);
    EXPECT_EQ(Atoms(mol), c.atoms);
  }
  // Ids that are not numbers become the atoms' row numbers.
  CMMUTManager mol;
  ASSERT_EQ(ReadCoordinateFile(mol, Store("words.cif", Cif("a1", "b2", "1"))).status, 0);
  ASSERT_EQ(Atoms(mol), 2);
  EXPECT_EQ(mol.GetAtom(1, "A", 1, "", 0)->serNum, 1);
  EXPECT_EQ(mol.GetAtom(1, "A", 1, "", 1)->serNum, 2);
}

TEST_F(CoordinateReadingTest, CoordinatesThatAreNotNumbersAreLeftOut) {
  struct Case {
    const char* name;
    std::string text;
    int unplaced, left;
  } const cases[] = {
      {"nan.pdb",
       "ATOM      1  N   ALA A   1         nan     nan     nan  1.00 20.00           N\n"
       "ATOM      2  CA  ALA A   1         nan     nan     nan  1.00 20.00           C\n",
       2, 0},
      {"inf.pdb", "ATOM      1  N   ALA A   1         inf   1.000   1.000  1.00 20.00           N\n" + kAtom2, 1, 1},
      {"far.cif", Cif("1", "2", "1", "1e30", "-1e30"), 2, 0},
      {"beyond.cif", Cif("1", "2", "1", "1000000.5", "999999.5"), 1, 1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const path = Store(c.name, c.text);
    CMMUTManager mol;
    CoordinateReading const r = ReadCoordinateFile(mol, path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.unplaced, c.unplaced);
    EXPECT_EQ(r.message, path + ": " + std::to_string(c.unplaced) + (c.unplaced == 1 ? " atom" : " atoms") +
                             " with coordinates that are not numbers or lie beyond 1000000 A left out");
    EXPECT_EQ(Atoms(mol), c.left);
    int const sel = mol.NewSelection();
    mol.SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
    PPCAtom atoms = nullptr;
    int n = 0;
    mol.GetSelIndex(sel, atoms, n);
    for (int i = 0; i < n; ++i) EXPECT_LT(std::abs(atoms[i]->x), 1.0e6);
  }
}

TEST_F(CoordinateReadingTest, RefusalsCarryTheLibrarysReasonAndLine) {
  struct Case {
    std::string path;
    std::string message;
  } const cases[] = {
      {dir_.file("absent.pdb"), "cannot read " + dir_.file("absent.pdb") + ": No such file or directory"},
      {Store("model.pdb", kAtom1 + "MODEL      abc\n" + kAtom2),
       "cannot read " + dir_.file("model.pdb") + ": line 2: Wrong ASCII format of an integer. (MODEL      abc)"},
      {Store("packed.pdb.gz", std::string("\x1f\x8b\x08\x00", 4) + "rest"),
       "cannot read " + dir_.file("packed.pdb.gz") + ": the file is compressed"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.path);
    CMMUTManager mol;
    CoordinateReading const r = ReadCoordinateFile(mol, c.path);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.message, c.message);
    // The manager's own reading says the same on standard error.
    CMMUTManager other;
    int status = 0;
    qeltest::Captured const got = qeltest::Capture([&] { status = other.ReadCoorFile(c.path.c_str()); });
    EXPECT_EQ(status, r.status);
    EXPECT_EQ(got.err, c.message + "\n");
  }
}

// An mmCIF file of one atom whose atom_site loop holds every item mmdb2 keeps in a fixed array;
// the item `tag` holds `value`. The atom's row is line 24.
std::string OneAtomCif(const std::string& tag = "", const std::string& value = "") {
  struct Item {
    const char* tag;
    const char* value;
  } const items[] = {
      {"group_PDB", "ATOM"},   {"id", "1"},           {"type_symbol", "C"},       {"label_atom_id", "CA"},
      {"label_alt_id", "."},   {"label_comp_id", "ALA"}, {"label_asym_id", "A"}, {"label_entity_id", "1"},
      {"label_seq_id", "1"},   {"pdbx_PDB_ins_code", "?"}, {"segment_id", "?"},  {"Cartn_x", "1.0"},
      {"Cartn_y", "0.5"},      {"Cartn_z", "0.25"},   {"occupancy", "1.0"},       {"B_iso_or_equiv", "10.0"},
      {"auth_seq_id", "1"},    {"auth_comp_id", "ALA"}, {"auth_asym_id", "A"},    {"auth_atom_id", "CA"},
      {"pdbx_PDB_model_num", "1"},
  };
  std::string head = "data_test\nloop_\n", row;
  for (Item const& item : items) {
    head += std::string("_atom_site.") + item.tag + "\n";
    row += (tag == item.tag ? value : std::string(item.value)) + " ";
  }
  return head + row + "\n#\n";
}

TEST_F(CoordinateReadingTest, AtomSiteValuesLongerThanTheLibraryHoldsAreRefused) {
  struct Case {
    const char* tag;
    size_t longest;
  } const cases[] = {
      {"label_comp_id", 18}, {"auth_comp_id", 18}, {"label_asym_id", 8},  {"auth_asym_id", 8},
      {"pdbx_PDB_ins_code", 8}, {"label_atom_id", 18}, {"auth_atom_id", 18}, {"label_alt_id", 18},
      {"segment_id", 18},    {"type_symbol", 8},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.tag);
    for (size_t length : {c.longest + 1, c.longest + 2, size_t(40)}) {
      ExpectRefused(Store("long.cif", OneAtomCif(c.tag, std::string(length, 'X'))),
                    ": line 24: _atom_site." + std::string(c.tag) + " is " + std::to_string(length) +
                        " characters long, more than " + std::to_string(c.longest));
    }
    // The longest value the library holds is read; quotes are not part of it.
    CMMUTManager mol;
    CoordinateReading const r =
        ReadCoordinateFile(mol, Store("longest.cif", OneAtomCif(c.tag, "'" + std::string(c.longest, 'X') + "'")));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(Atoms(mol), 1);
  }
  // The residue and chain mmdb2 makes carry such names whole.
  CMMUTManager mol;
  ASSERT_EQ(ReadCoordinateFile(mol, Store("names.cif", OneAtomCif("auth_comp_id", std::string(18, 'R')))).status, 0);
  ASSERT_EQ(Atoms(mol), 1);
  CMMUTManager chains;
  ASSERT_EQ(ReadCoordinateFile(chains, Store("chain.cif", OneAtomCif("auth_asym_id", "ABCDEFGH"))).status, 0);
  ASSERT_NE(chains.GetChain(1, "ABCDEFGH"), nullptr);
  int const sel = mol.NewSelection();
  mol.SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetSelIndex(sel, atoms, n);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(atoms[0]->GetResName(), std::string(18, 'R').c_str());
}

TEST_F(CoordinateReadingTest, TagsAndReportedValuesLongerThanTheLibraryHoldsAreRefused) {
  std::string const item100(100, 'x');
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  } const cases[] = {
      // mmdb2 copies a tag's item name into a buffer of 100 characters.
      {"item.cif", "data_test\n_struct_keywords." + item100 + " ?\n" + OneAtomCif().substr(10),
       ": line 2: the item name of tag _struct_keywords.xxxxxxxxxxxxxxxxxxxxxxx... is 100 characters long, more than 99"},
      {"no-category.cif", "data_test\n_." + item100 + " ?\n" + OneAtomCif().substr(10),
       ": line 2: the item name of tag _." + std::string(38, 'x') + "... is 100 characters long, more than 99"},
      {"loop-item.cif", "data_test\nloop__atom_site." + item100 + "\n_atom_site.id\n1 2\n",
       ": line 2: the item name of tag __atom_site.xxxxxxxxxxxxxxxxxxxxxxxxxxxx... is 100 characters long, more than 99"},
      {"text-field.cif", "data_test\n;\n_atom_site." + item100 + "\n;\n",
       ": line 3: the item name of tag _atom_site.xxxxxxxxxxxxxxxxxxxxxxxxxxxxx... is 100 characters long, more than 99"},
      // A value mmdb2 cannot read as a number it reports, tag and all, in a fixed array of 200.
      {"number.cif", OneAtomCif("Cartn_x", std::string(155, 'n')),
       ": line 24: _atom_site.Cartn_x is 155 characters long, more than 154"},
      {"cell.cif", "data_test\n_cell.length_a '" + std::string(160, ' ') + "'\n" + OneAtomCif().substr(10),
       ": line 2: _cell.length_a is 160 characters long, more than 158"},
      {"field.cif",
       OneAtomCif().substr(0, OneAtomCif().size() - 2) + "loop_\n_struct_conf.id\n_struct_conf.beg_auth_seq_id\nH1\n;" +
           std::string(200, 'q') + "\n;\n",
       ": line 29: _struct_conf.beg_auth_seq_id is 200 characters long, more than 144"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(Store(c.name, c.text), c.message);
  }
  // What the library holds is read: an item name of 99 characters, long text where mmdb2 reads
  // no number.
  std::string const fits[] = {
      "data_test\n_struct_keywords." + std::string(99, 'x') + " ?\n" + OneAtomCif().substr(10),
      "data_test\n_struct.title '" + std::string(300, 't') + " and more'\n" + OneAtomCif().substr(10),
      "data_test\n_citation.title '" + std::string(300, 't') + "'\n" + OneAtomCif().substr(10),
      OneAtomCif("Cartn_x", "1." + std::string(152, '0')),
  };
  for (auto const& text : fits) {
    CMMUTManager mol;
    CoordinateReading const r = ReadCoordinateFile(mol, Store("fits.cif", text));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(Atoms(mol), 1);
  }
}

TEST_F(CoordinateReadingTest, ValuesAreBoundedAsTheLibraryReadsThem) {
  // mmdb2 ends a line at a NUL byte: what follows it on the line is not there for it, so the next
  // row's values fall into the columns a plain reading of the text would give them.
  std::string const cif = OneAtomCif();
  std::string const row1 = cif.substr(cif.find("ATOM"), cif.find('\n', cif.find("ATOM")) - cif.find("ATOM"));
  std::string row2 = row1;
  row2.replace(row2.find(" A CA "), 6, " ABCDEFGHIJ CA ");
  std::string const text = cif.substr(0, cif.find("ATOM")) + row1 + std::string(1, '\0') + " extra\n" + row2 + "\n";
  ExpectRefused(Store("nul.cif", text), ": line 25: _atom_site.auth_asym_id is 10 characters long, more than 8");
}

TEST_F(CoordinateReadingTest, MoreChainsThanTheBoundAreRefusedBeforeTheLibraryReads) {
  std::string text = "data_test\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
                     "_atom_site.label_atom_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
                     "_atom_site.label_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n";
  for (int i = 1; i <= kMaxChains + 1; ++i)
    text += "ATOM " + std::to_string(i) + " C CA ALA C" + std::to_string(i) + " 1 0 0 0\n";
  ExpectRefused(Store("chains.cif", text), ": line " + std::to_string(12 + kMaxChains + 1) +
                           ": more than 100000 chains in model 1");

  // Each model's chains are counted, the first of a model too when it goes on with the chain of
  // the model before.
  std::string models = text.substr(0, text.find("ATOM ")) + "_atom_site.pdbx_PDB_model_num\n";
  models += "ATOM 1 C CA ALA C1 1 0 0 0 1\n";
  for (int i = 1; i <= kMaxChains + 1; ++i)
    models += "ATOM " + std::to_string(i + 1) + " C CA ALA C" + std::to_string(i) + " 1 0 0 0 2\n";
  ExpectRefused(Store("models.cif", models), ": line " + std::to_string(14 + kMaxChains + 1) +
                                                   ": more than 100000 chains in model 2");

  // The line is that of the row, though the chain's id stands as an atom's id before it.
  std::string numbered = text.substr(0, text.find("ATOM "));
  for (int i = 1; i <= kMaxChains + 1; ++i)
    numbered += "ATOM " + std::to_string(i + 10) + " C CA ALA " + std::to_string(i) + " 1 0 0 0\n";
  std::string const numberedPath = Store("numbered.cif", numbered);
  CMMUTManager numberedMol;
  EXPECT_EQ(ReadCoordinateFile(numberedMol, numberedPath).message,
            "cannot read " + numberedPath + ": line " + std::to_string(12 + kMaxChains + 1) +
                ": more than 100000 chains in model 1");

  // mmdb2 names a chain by the author's id where there is one: as many label ids in one
  // author's chain make one chain. The atoms stand apart, as a pile of them is refused.
  std::string one = text.substr(0, text.find("ATOM ")) + "_atom_site.auth_asym_id\n";
  for (int i = 1; i <= kMaxChains + 1; ++i)
    one += "ATOM " + std::to_string(i) + " C CA ALA C" + std::to_string(i) + " 1 " + std::to_string(i) + " 0 0 A\n";
  CMMUTManager single;
  CoordinateReading const read = ReadCoordinateFile(single, Store("one-chain.cif", one));
  EXPECT_EQ(read.status, 0) << read.message;
  ASSERT_EQ(single.GetNumberOfModels(), 1);
  EXPECT_EQ(single.GetModel(1)->GetNumberOfChains(), 1);
}

TEST_F(CoordinateReadingTest, ChemCompRowsTheLibraryCannotTellApartAreRefused) {
  // mmdb2 crashes on a second chem_comp row whose id it already holds.
  struct Case {
    const char* loop;
    const char* message;  // empty: read
  };
  const Case cases[] = {
      {"_chem_comp.id\nSER\nSER\n", "line 5: _chem_comp.id SER stands in more than one row"},
      {"_chem_comp.id\n_chem_comp.name\nGLY glycine\nSER serine\nGLY other\n",
       "line 7: _chem_comp.id GLY stands in more than one row"},
      {"_chem_comp.name\nfoo\nbar\n", "line 5: more than one _chem_comp row without an id"},
      {"_chem_comp.id\n.\n?\n", "line 5: more than one _chem_comp row without an id"},
      {"_chem_comp.id\n_chem_comp.name\nSER serine\nser other\n. none\n", ""},
      {"_chem_comp.name\nfoo\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    std::string const text = "data_test\nloop_\n" + std::string(c.loop) + OneAtomCif().substr(10);
    std::string const path = Store("comp.cif", text);
    CMMUTManager mol;
    CoordinateReading const r = ReadCoordinateFile(mol, path);
    if (*c.message) {
      EXPECT_EQ(r.status, -1);
      EXPECT_EQ(r.message, "cannot read " + path + ": " + c.message);
      EXPECT_EQ(mol.GetNumberOfModels(), 0);
    } else {
      EXPECT_EQ(r.status, 0) << r.message;
      EXPECT_EQ(Atoms(mol), 1);
    }
  }
}

TEST_F(CoordinateReadingTest, AuthTwinsAreBoundedAsTheLibraryReadsThem) {
  // Label items only, with a NUL byte that ends the line for mmdb2 but not for the twins' copy:
  // the rows split apart and a long value lands in the chain column mmdb2 builds chains from.
  static const char kText[] =
      "\n"
      "data_\n"
      "\n"
      "_dat.l ?\n"
      "\n"
      "loop_\n"
      "_atom_site.group_PDB\n"
      "_atom_site.id\n"
      "_atom_site.typeymbl\n"
      "_atom_site.latom\n"
      "_atom_site.laid\n"
      "_atom_site.label_comp_id\n"
      "_atom_site.labeL_asym_id\n"
      "_atom_site.abid\n"
      "_atom_site._id\n"
      "_atom_site.pdb ATO 1   N N   . ARG \xdf\xce" "ato_s02 ARG\n"
      "02 . . -11.545 0.506 .\x00 C CA A D CA  1\n"
      "M 10\n"
      "#\n"
      "0 C CLA D C   1";
  std::string const path = Store("twins.cif", std::string(kText, sizeof kText - 1));
  CMMUTManager mol;
  CoordinateReading const r = ReadCoordinateFile(mol, path);
  EXPECT_EQ(r.status, -1);
  // The line of the text as mmdb2 reads it, the twins' tags counted.
  EXPECT_EQ(r.message, "cannot read " + path + ": line 18: _atom_site.labeL_asym_id is 9 characters long, more than 8");
  EXPECT_EQ(mol.GetNumberOfModels(), 0);
}

TEST_F(CoordinateReadingTest, DatesTooShortForTheLibraryAreReadAsAbsent) {
  // mmdb2 reads a date at fixed places of YYYY-MM-DD, past the end of a shorter one.
  for (const char* date : {"1", "'2001-1'", "2001-12-0", "'2001-12-0'"}) {
    SCOPED_TRACE(date);
    std::string const text = "data_test\n_database.date_original " + std::string(date) + "\n" +
                             "loop_\n_database_pdb_rev.num\n_database_pdb_rev.date\n1 " + date + "\n" +
                             OneAtomCif().substr(10);
    CMMUTManager mol;
    CoordinateReading const r = ReadCoordinateFile(mol, Store("date.cif", text));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(Atoms(mol), 1);
  }
  // A whole date is read as it stands.
  {
    CMMUTManager mol;
    std::string const text = "data_test\n_database.date_original 2001-12-01\n" + OneAtomCif().substr(10);
    ASSERT_EQ(ReadCoordinateFile(mol, Store("whole-date.cif", text)).status, 0);
    ASSERT_EQ(mol.WriteCIFASCII(dir_.file("whole-date-written.cif").c_str()), 0);
    EXPECT_NE(qeltest::ReadFile(dir_.file("whole-date-written.cif")).find("_database.date_original 2001-12-01"),
              std::string::npos);
  }
  // An id that is a text field is written anew as a number, which joins the value after its
  // closing ';': the dates are those of the text that mend leaves.
  std::string text = "data_test\nloop_\n";
  for (const char* tag : {"group_PDB", "id", "date", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
                          "label_asym_id", "label_entity_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y",
                          "Cartn_z", "occupancy", "B_iso_or_equiv", "auth_seq_id", "auth_comp_id", "auth_asym_id",
                          "auth_atom_id", "pdbx_PDB_model_num"})
    text += std::string("_atom_site.") + tag + "\n";
  text += "ATOM\n;\nA\n;95\nC CA . ALA A 1 1 ? 1.0 0.5 0.25 1.0 10.0 1 ALA A CA 1 x\n";
  for (const char* atom : {"2 2001-01-01 C CB", "3 2001-01-01 C C"})
    text += std::string("ATOM ") + atom + " . ALA A 1 1 ? 2.0 0.5 0.25 1.0 10.0 1 ALA A CB 1\n";
  CMMUTManager mol;
  CoordinateReading const r = ReadCoordinateFile(mol, Store("joined.cif", text));
  EXPECT_EQ(r.status, 0) << r.message;
  EXPECT_EQ(Atoms(mol), 3);
}

TEST_F(CoordinateReadingTest, TheLineTheLibraryStoppedAtIsQuotedWhole) {
  std::string const junk(3000, 'j');
  std::string const path = Store("long-line.pdb", kAtom1 + "MODEL      abc" + junk + "\n" + kAtom2);
  CMMUTManager mol;
  CoordinateReading const r = ReadCoordinateFile(mol, path);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.message, "cannot read " + path + ": line 2: Wrong ASCII format of an integer. (MODEL      abc" + junk + ")");
}

TEST_F(CoordinateReadingTest, NumbersDoNotFollowTheLocale) {
  std::string const path = Store("plain.pdb", kAtom1 + kAtom2);
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active());
  CMMUTManager mol;
  ASSERT_EQ(mol.ReadCoorFile(path.c_str()), 0);
  CAtom* atom = mol.GetAtom(1, "A", 1, "", 1);
  ASSERT_NE(atom, nullptr);
  EXPECT_DOUBLE_EQ(atom->x, 11.639);
  EXPECT_DOUBLE_EQ(atom->z, -5.147);
}

// What mmdb2 holds of a molecule, as its own PDB writing gives it.
std::string Written(CMMDBManager& mol, const std::string& path) {
  mol.WritePDBASCII(path.c_str());
  return qeltest::ReadFile(path);
}

TEST_F(CoordinateReadingTest, RecordsAmongTheAtomsMoveOutOfThemAndEveryAtomIsRead) {
  const std::string& kAtom3 = kWater3;
  struct Case {
    std::string record;
    bool header;  // read before the atoms, as mmdb2 reads it; the others go after them
  } const cases[] = {
      {"REMARK   1 AMONG THE ATOMS\n", false},
      {"CONECT    1    2\n", false},
      {"USER  MOD reduce\n", false},
      {"XYZZY unknown record\n", false},
      {"HELIX    1   1 ALA A    1  ALA A    1  1                                   1\n", true},
      {"SHEET    1   A 2 ALA A   1  ALA A   1  0\n", true},
      {"SEQRES   1 A    1  ALA\n", true},
      {"TITLE     AMONG THE ATOMS\n", true},
      {"EXPDTA    X-RAY DIFFRACTION\n", true},
      {"CRYST1   40.000   50.000   60.000  90.00  90.00  90.00 P 1           1\n", true},
      {"SCALE1      0.025000  0.000000  0.000000        0.00000\n", true},
      {"SSBOND   1 CYS A    1    CYS A    2\n", true},
      {"LINK         N   ALA A   1                 O   HOH A   2     1555   1555  2.80\n", true},
      {"CISPEP   1 ALA A    1    HOH A    2          0        -2.13\n", true},
      {"MODRES 1ABC ALA A    1  ALA  MODIFIED\n", true},
      {"HET    HOH  A   2       1\n", true},
      {"HETNAM     HOH WATER\n", true},
      {"FORMUL   2  HOH    *1(H2 O)\n", true},
      {"DBREF  1ABC A    1     2  UNP    P00000   TEST_HUMAN       1      2\n", true},
      {"SITE     1 AC1  1 ALA A   1\n", true},
      {"COMPND    MOL_ID: 1;\n", true},
      {"ORIGX1      1.000000  0.000000  0.000000        0.00000\n", true},
      {"MTRIX1   1  1.000000  0.000000  0.000000        0.00000    1\n", true},
      {"MASTER        0    0    0    0    0    0    0    0    3    0    0    0\n", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.record);
    std::string const among = kAtom1 + c.record + kAtom2 + kAtom3 + "END\n";
    std::string const ordered = c.header ? c.record + kAtom1 + kAtom2 + kAtom3 + "END\n"
                                         : kAtom1 + kAtom2 + kAtom3 + c.record + "END\n";
    CMMUTManager mixed, twin;
    CoordinateReading const r = ReadCoordinateFile(mixed, Store("among.pdb", among));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(Atoms(mixed), 3);
    ASSERT_EQ(ReadCoordinateFile(twin, Store("ordered.pdb", ordered)).status, 0);
    EXPECT_EQ(Written(mixed, dir_.file("among-out.pdb")), Written(twin, dir_.file("ordered-out.pdb")));
  }
  // A chain's TER and an atom's ANISOU stay where they stand among the atoms.
  {
    const std::string chainB = "ATOM      4  N   ALA B   1      15.000   6.000  -5.000  1.00 20.00           N\n";
    const std::string anisou = "ANISOU    1  N   ALA A   1     2406   1892   1614    198    519   -328       N\n";
    const std::string atoms = kAtom1 + anisou + kAtom2 + "TER\n";
    CMMUTManager mixed, twin;
    ASSERT_EQ(ReadCoordinateFile(mixed, Store("ter.pdb", atoms + "REMARK   1 X\n" + chainB)).status, 0);
    ASSERT_EQ(ReadCoordinateFile(twin, Store("ter-ordered.pdb", atoms + chainB + "REMARK   1 X\n")).status, 0);
    // mmdb2 gives an ANISOU to the atom before it.
    EXPECT_NE(Written(mixed, dir_.file("mixed-out.pdb")).find("ANISOU    1  N   ALA A   1"), std::string::npos);
    EXPECT_EQ(Written(mixed, dir_.file("ter-out.pdb")), Written(twin, dir_.file("ter-ordered-out.pdb")));
    // mmdb2 keeps a TER as an atom after the last one it ends.
    CResidue* const endA = mixed.GetResidue(1, "A", 0);
    ASSERT_NE(endA, nullptr);
    ASSERT_EQ(endA->GetNumberOfAtoms(), 3);
    EXPECT_TRUE(endA->GetAtom(2)->isTer());
  }
  // Between models, and in a text whose last line has no line end.
  std::string const models = "MODEL        1\n" + kAtom1 + "REMARK   1 X\n" + kAtom2 + "ENDMDL\nREMARK   2 Y\n" +
                             "MODEL        2\n" + kAtom1 + kAtom2 + "ENDMDL";
  CMMUTManager mol;
  CoordinateReading const r = ReadCoordinateFile(mol, Store("models.pdb", models));
  EXPECT_EQ(r.status, 0) << r.message;
  EXPECT_EQ(mol.GetNumberOfModels(), 2);
  EXPECT_EQ(Atoms(mol), 4);
}

// mmdb2 tells a PDB text by its first record and takes some header records it reads for none;
// SPLIT it does not read at all.
TEST_F(CoordinateReadingTest, RecordsMovedBeforeTheFirstAtomKeepTheTextAPdbText) {
  const std::string& kAtom3 = kWater3;
  const std::string linkr = "LINKR        C   ALA A   1                N   ALA A   2                gap\n";
  const std::string mdltyp = "MDLTYP    MINIMIZED AVERAGE\n";
  const std::string split = "SPLIT      1VOQ 1VOR\n";
  const std::string& helix = kHelix;
  struct Case {
    std::string among, ordered;
  } const cases[] = {
      {kAtom1 + linkr + kAtom2 + kAtom3, kAtom1 + kAtom2 + kAtom3 + linkr},
      {kAtom1 + mdltyp + helix + kAtom2 + kAtom3, helix + mdltyp + kAtom1 + kAtom2 + kAtom3},
      {kAtom1 + split + kAtom2 + kAtom3, kAtom1 + kAtom2 + kAtom3 + split},
      {"HEADER    TEST\n" + kAtom1 + mdltyp + kAtom2 + kAtom3, "HEADER    TEST\n" + mdltyp + kAtom1 + kAtom2 + kAtom3},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.among);
    CMMUTManager mixed, twin;
    CoordinateReading const r = ReadCoordinateFile(mixed, Store("among.pdb", c.among + "END\n"));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(Atoms(mixed), 3);
    CoordinateReading const t = ReadCoordinateFile(twin, Store("ordered.pdb", c.ordered + "END\n"));
    ASSERT_EQ(t.status, 0) << t.message;
    EXPECT_EQ(Written(mixed, dir_.file("among-out.pdb")), Written(twin, dir_.file("ordered-out.pdb")));
  }
}

TEST_F(CoordinateReadingTest, ASerialRunIntoTheRecordNameIsReadAsThatRecord) {
  auto at = [](const std::string& start, const char* name) {
    return start + std::string(name) + " ALA A   1      11.639   6.071  -5.147  1.00 20.00           C\n";
  };
  std::string const text = kAtom1 + at("ATOM 100000 ", " CA ") + at("ATOM1234567 ", " CB ") +
                           at("HETAT100001 ", " C  ") +
                           at("ATOM  99999 ", " O  ");
  CMMUTManager mol;
  CoordinateReading const r = ReadCoordinateFile(mol, Store("overflow.pdb", text));
  EXPECT_EQ(r.status, 0) << r.message;
  ASSERT_EQ(Atoms(mol), 5);
  int const serials[] = {1, 100000, 1234567, 100001, 99999};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(mol.GetAtom(1, "A", 1, "", i)->serNum, serials[i]) << i;
  EXPECT_TRUE(mol.GetAtom(1, "A", 1, "", 3)->Het);
}

TEST_F(CoordinateReadingTest, ATextTheLibraryStillStopsInIsRefusedAtTheAtomItLeft) {
  // mmdb2 takes the atom after an ENDMDL of no model as the text's end when END does not follow.
  std::string const path = Store("stops.pdb", kAtom1 + "ENDMDL\n" + kAtom2);
  ExpectRefused(path, ": line 3: reading stopped at this atom record, 1 of 2 atom records read (" +
                          kAtom2.substr(0, kAtom2.size() - 1) + ")");
  // Lines moved out of the atoms leave the line named the file's own: the fifth, the fourth of
  // the text mmdb2 reads.
  std::string const moved = Store("moved.pdb", "REMARK   1 FIRST\n" + kAtom1 + "REMARK   2 AMONG\nENDMDL\n" + kAtom2);
  CMMUTManager refused;
  EXPECT_EQ(ReadCoordinateFile(refused, moved).message,
            "cannot read " + moved + ": line 5: No model defined. (" + kAtom2.substr(0, kAtom2.size() - 1) + ")");
  // With END after it mmdb2 refuses the text itself, as it always has.
  CMMUTManager mol;
  std::string const ended = Store("ended.pdb", kAtom1 + "ENDMDL\n" + kAtom2 + "END\n");
  CoordinateReading const r = ReadCoordinateFile(mol, ended);
  EXPECT_EQ(r.message,
            "cannot read " + ended + ": line 3: No model defined. (" + kAtom2.substr(0, kAtom2.size() - 1) + ")");
  // Atoms past END are not the text's.
  CMMUTManager past;
  CoordinateReading const p = ReadCoordinateFile(past, Store("past-end.pdb", kAtom1 + "END\n" + kAtom2));
  EXPECT_EQ(p.status, 0) << p.message;
  EXPECT_EQ(Atoms(past), 1);
}

// `n` atoms, each a residue of its own, within 0.3 A of (10, 10, 10); with `alternates`, the
// atoms stand 3 A apart instead and each has a second place 0.2 A away, as alternate location B
// to its first, A.
std::string Pile(int n, bool alternates = false) {
  std::string text;
  char line[96];
  for (int i = 0; i < n; ++i) {
    double const d = alternates ? 3.0 * (i % 30) : 0.1 * (i % 3);
    double const y = alternates ? 3.0 * (i / 30 % 30) : 0.0, z = alternates ? 3.0 * (i / 900) : -d;
    for (int copy = 0; copy < (alternates ? 2 : 1); ++copy) {
      char const alt = alternates ? "AB"[copy] : ' ';
      std::snprintf(line, sizeof line, "HETATM%5d  C1 %cLIG A%4d    %8.3f%8.3f%8.3f  1.00 20.00           C\n",
                    (i % 99999) + 1, alt, (i % 9999) + 1, 10.0 + d + 0.2 * copy, 10.0 + y, 10.0 + z);
      text += line;
    }
  }
  return text;
}

// `n` atoms in clumps of `clump`, each clump's atoms within 0.3 A of its point and the points
// 3 A apart: superposed copies of a structure. A clump's atoms stand on all sides of the point,
// a corner of cells of 1 A, as evenly as they go. With `alternates`, they take the alternate
// locations A and B in turn.
std::string Clumps(int n, int clump, bool alternates = false) {
  std::string text;
  char line[96];
  for (int i = 0; i < n; ++i) {
    int const point = i / clump, side = i % clump % 8;
    auto off = [&](int bit) { return (side >> bit & 1) ? 0.05 : -0.05; };
    double const x = 3.0 * (point % 30) + off(0) + 0.01 * (i % clump / 8), y = 3.0 * (point / 30 % 30) + off(1),
                 z = 3.0 * (point / 900) + off(2);
    std::snprintf(line, sizeof line, "HETATM%5d  C1 %cLIG A%4d    %8.3f%8.3f%8.3f  1.00 20.00           C\n",
                  (i % 99999) + 1, alternates ? "AB"[i % 2] : ' ', (i % 9999) + 1, x, y, z);
    text += line;
  }
  return text;
}

TEST_F(CoordinateReadingTest, AtomsPiledOnOnePointPastTheBoundAreRefused) {
  std::string const piled = Store("piled.pdb", Pile(kMaxPiledAtoms + 1));
  ExpectRefused(piled, ": model 1 has 5001 atoms within 0.5 A of more than 32 others, more than 5000");
  std::string const many = Store("many.pdb", Pile(20000));
  ExpectRefused(many, ": model 1 has 20000 atoms within 0.5 A of more than 32 others, more than 5000");
  // A caller's own bound.
  CMMUTManager bounded;
  CoordinateReading const b = ReadCoordinateFile(bounded, Store("bounded.pdb", Pile(101)), 100);
  EXPECT_EQ(b.status, -1);
  EXPECT_NE(b.message.find(": model 1 has 101 atoms within 0.5 A of more than 32 others, more than 100"),
            std::string::npos)
      << b.message;
  std::string const crowded = Store("crowded.pdb", Clumps(34 * 148, kPileNeighbours + 2));
  ExpectRefused(crowded, ": model 1 has 5032 atoms within 0.5 A of more than 32 others, more than 5000");
  // At the bound, alternate locations of one atom (of which a pile of either code stays below
  // the neighbours counted), and superposed copies, each atom near as many others as there are
  // copies but one, which stand close by nature, are read.
  // A model of more atoms, of which as many as the bound are piled, is read too.
  std::string const far = "HETATM    1  O   HOH B   1      90.000  90.000  90.000  1.00 20.00           O\n";
  for (auto const& text :
       {Pile(kMaxPiledAtoms), Pile(kMaxPiledAtoms) + far, Pile(kMaxPiledAtoms + 1, true),
        Clumps(kMaxPiledAtoms + 33, kPileNeighbours + 1), Clumps(2 * kMaxPiledAtoms, 2),
        Clumps(60 * 100, 60, true)}) {
    CMMUTManager mol;
    CoordinateReading const r = ReadCoordinateFile(mol, Store("read.pdb", text));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_GE(Atoms(mol), kMaxPiledAtoms);
  }
}

TEST_F(CoordinateReadingTest, ACifWithoutAnAtomSiteTableIsRefusedAsHoldingNone) {
  struct Case {
    const char* name;
    std::string text;
  } const cases[] = {
      {"small.cif", "data_small\n_cell_length_a 5.0\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                    "_atom_site_fract_z\nC1 0.1 0.2 0.3\nO1 0.2 0.3 0.4\n"},
      {"dictionary.cif", "data_dictionary\nsave__atom_site.id\n_item.name '_atom_site.id'\nsave_\n"},
      {"repeated.cif", "data_cell\n_cell.length_a 5\n_cell.length_a 6\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    CMMUTManager mol;
    std::string const path = Store(c.name, c.text);
    CoordinateReading const r = ReadCoordinateFile(mol, path);
    EXPECT_GT(r.status, 0);  // mmdb2's own code
    EXPECT_EQ(r.message, "cannot read " + path + ": the file holds no _atom_site table");
  }
  // mmdb2 reads a structure-factor file or a dictionary entry, making no atom of it: the same
  // refusal, of the reading itself.
  Case const read[] = {
      {"sf.cif", "data_r1abcsf\n_cell.length_a 40\n_cell.length_b 50\n_cell.length_c 60\n"
                 "_symmetry.space_group_name_H-M 'P 1'\nloop_\n_refln.index_h\n_refln.index_k\n_refln.index_l\n"
                 "_refln.F_meas_au\n1 0 0 100.0\n0 1 0 90.0\n"},
      {"ala.cif", "data_ALA\n_chem_comp.id ALA\n_chem_comp.name ALANINE\nloop_\n_chem_comp_atom.comp_id\n"
                  "_chem_comp_atom.atom_id\n_chem_comp_atom.type_symbol\n_chem_comp_atom.model_Cartn_x\n"
                  "_chem_comp_atom.model_Cartn_y\n_chem_comp_atom.model_Cartn_z\nALA N N 2.281 26.213 12.804\n"
                  "ALA CA C 1.169 26.942 13.411\n"},
  };
  for (auto const& c : read) {
    SCOPED_TRACE(c.name);
    ExpectRefused(Store(c.name, c.text), ": the file holds no _atom_site table");
  }
  // With the table, mmdb2's own reason stands.
  CMMUTManager mol;
  std::string const path =
      Store("repeated-atoms.cif", "data_cell\n_cell.length_a 5\n_cell.length_a 6\n" + Cif("1", "2", "1").substr(10));
  CoordinateReading const r = ReadCoordinateFile(mol, path);
  EXPECT_NE(r.message.find("cannot read " + path + ": "), std::string::npos);
  EXPECT_EQ(r.message.find("_atom_site table"), std::string::npos) << r.message;
}

TEST_F(CoordinateReadingTest, AByteOrderMarkBeforeTheFirstRecordIsPassedOver) {
  std::string const bom = "\xEF\xBB\xBF";
  for (std::string const& text : {kAtom1 + kAtom2 + "END\n", Cif("1", "2", "1")}) {
    SCOPED_TRACE(text.substr(0, 10));
    CMMUTManager marked, plain;
    CoordinateReading const r = ReadCoordinateFile(marked, Store("marked", bom + text));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.message, "");
    ASSERT_EQ(ReadCoordinateFile(plain, Store("plain", text)).status, 0);
    EXPECT_EQ(Atoms(marked), 2);
    EXPECT_EQ(Written(marked, dir_.file("marked-out.pdb")), Written(plain, dir_.file("plain-out.pdb")));
  }
}

// mmdb2's own reading of a coordinate file from memory, with the reading's settings: its code
// and message.
CoordinateReading LibraryReading(CMMDBManager& mol, std::string const& path) {
  mol.SetFlag(mmdb::MMDBF_IgnoreDuplSeqNum | mmdb::MMDBF_IgnoreBlankLines | mmdb::MMDBF_IgnoreNonCoorPDBErrors |
              mmdb::MMDBF_IgnoreUnmatch | mmdb::MMDBF_IgnoreHash);
  CoordinateReading r;
  std::string text = qeltest::ReadFile(path);
  mmdb::io::File file;
  file.assign(static_cast<mmdb::word>(text.size()), 0, text.data());
  EXPECT_TRUE(file.reset(true));
  r.status = mol.ReadCoorFile(file);
  file.shut();
  if (r.status == 0) return r;
  char line[8192] = {0};
  int lineNo = 0;
  mol.GetInputBuffer(line, lineNo);
  std::string where = line;
  while (!where.empty() && (where.back() == ' ' || where.back() == '\r')) where.pop_back();
  r.message = "cannot read " + path + ": " + (lineNo > 0 ? "line " + std::to_string(lineNo) + ": " : "") +
              mmdb::GetErrorDescription(static_cast<mmdb::ERROR_CODE>(r.status)) +
              (where.empty() ? "" : " (" + where + ")");
  return r;
}

// The reading hands mmdb2 the parse it checked, in place of mmdb2 parsing the text again: what it
// makes of that parse, model and faults, is what mmdb2's own reading of the text makes.
TEST_F(CoordinateReadingTest, MmcifReadsAsTheLibrarysOwnReadingOfIt) {
  std::vector<std::pair<std::string, std::string>> files;  // name, text
  std::error_code missing;
  for (auto const& e : std::filesystem::directory_iterator("/usr/share/doc/mustang-testdata/examples/pdbs", missing)) {
    // mmdb2's own mmCIF of each entry, and the entry's atoms laid out as the archive writes them.
    mmdb::Manager entry;
    ASSERT_EQ(entry.ReadCoorFile(e.path().c_str()), 0) << e.path();
    std::string const cif = dir_.file(e.path().stem().string() + ".cif");
    ASSERT_EQ(entry.WriteCIFASCII(cif.c_str()), 0);
    files.push_back({e.path().stem().string() + "-written.cif", qeltest::ReadFile(cif)});
    files.push_back({e.path().stem().string() + "-archive.cif", qeltest::CifTwin(qeltest::ReadFile(e.path()))});
  }
  // Damaged texts, which mmdb2 refuses at the line it stopped at; a text with every item the
  // reading mends none of, so that mmdb2's own reading sees it as it stands.
  std::string const cif = OneAtomCif(), head = cif.substr(0, cif.find("ATOM ")), row = cif.substr(head.size(), cif.find('\n', head.size()) + 1 - head.size());
  files.insert(files.end(), {
      {"one.cif", cif},
      {"stray.cif", head + row + ";\n" + row + "#\n"},
      {"opened.cif", head + row + ";\nsome text\n" + row},
      {"cut.cif", head + row + row.substr(0, 30) + "\n"},
      {"not-a-loop.cif", head + row + "_atom_site.extra 1\n"},
      {"empty-loop.cif", head},
      // global_ ends the loop's values: none after it is mended.
      {"global.cif", head + row + "global_\nA B C\n" + row},
      {"no-value.cif", cif + "_pdbx_note.text\n"},
  });
  for (auto const& [name, text] : files) {
    SCOPED_TRACE(name);
    std::string const path = Store(name, text);
    CMMUTManager mol;
    mmdb::Manager library;
    CoordinateReading const r = ReadCoordinateFile(mol, path), own = LibraryReading(library, path);
    EXPECT_EQ(r.status, own.status);
    EXPECT_EQ(r.message, own.message);
    if (r.status != 0) continue;
    EXPECT_GT(Atoms(mol), 0);
    EXPECT_EQ(Written(mol, dir_.file("read.pdb")), Written(library, dir_.file("library.pdb")));
    mol.WriteCIFASCII(dir_.file("read.cif").c_str());
    library.WriteCIFASCII(dir_.file("library.cif").c_str());
    EXPECT_EQ(qeltest::ReadFile(dir_.file("read.cif")), qeltest::ReadFile(dir_.file("library.cif")));
  }
  // A manager that holds a model already has it replaced, as mmdb2's reading replaces it.
  CMMUTManager mol;
  ASSERT_EQ(ReadCoordinateFile(mol, Store("first.pdb", kAtom1 + kAtom2)).status, 0);
  ASSERT_EQ(ReadCoordinateFile(mol, Store("then.cif", OneAtomCif())).status, 0);
  mmdb::Manager library;
  ASSERT_EQ(LibraryReading(library, dir_.file("then.cif")).status, 0);
  EXPECT_EQ(Written(mol, dir_.file("read.pdb")), Written(library, dir_.file("library.pdb")));
}

// `lines` lines of free text.
std::string FreeText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + " of a free text about the model\n";
  return text;
}

// mmdb2's parse of a text field grows as the square of its lines: a long field of a category the
// reading takes nothing from is parsed short, and what is read, or refused and where, is as the
// whole field gives it.
TEST_F(CoordinateReadingTest, LongTextFieldsReadAsTheyStand) {
  std::string const cif = OneAtomCif(), head = cif.substr(0, cif.find("loop_"));
  std::string const atoms = cif.substr(head.size()), field = ";\n" + FreeText(2000) + ";\n";
  std::string const other = "loop_\n_pdbx_audit.id\n_pdbx_audit.details\n_pdbx_audit.kind\n";
  struct Case {
    const char* name;
    std::string text;
  } const cases[] = {
      {"item.cif", cif + "_pdbx_struct_details.text\n" + field},
      {"before.cif", head + "_pdbx_struct_details.text\n" + field + atoms},
      {"loop.cif", head + other + "1\n" + field + "x\n2 short y\n" + atoms},
      {"two.cif", cif + other + "1\n" + field + "x\n2\n" + field + "y\n"},
      {"text-only.cif", cif + "_pdbx_struct_details.text\n;first line\n" + FreeText(2000) + ";rest\n"},
      // Read by mmdb2, or by the bounds: the field as it stands.
      {"read.cif", cif + "loop_\n_struct_conf.id\n_struct_conf.details\nH1\n" + field},
      {"date.cif", cif + "_pdbx_database_status.date\n" + field},
      // A value opening with ';' off a line's start opens a field for mmdb2 that the long one's
      // first line closes.
      {"doubt.cif", cif + "_pdbx_note.text ;opened\n_pdbx_struct_details.text\n" + field},
      // ... and so reads the field's lines as values: the short text is read, mmdb2 sees the
      // field elsewhere, the whole text's loop is inconsistent.
      {"shifted.cif", cif + "loop_\n_pdbx_audit.id\n_pdbx_audit.details\n1 ;x\n" + field + ";\ny\n;\n;\n"},
      {"returns.cif", cif + "_pdbx_struct_details.text\n;\r\n" + FreeText(2000) + ";\n"},
      // Before its block mmdb2 takes a line opening with data_ for the block's heading, inside a
      // field too; within the block, a field's such line is the field's.
      {"block.cif", cif + "_pdbx_struct_details.text\n;\n" + FreeText(300) + "data_inner\n" + FreeText(300) + ";\n"},
      {"heading.cif", "_pdbx_struct_details.text\n;\n" + FreeText(300) + "data_early 1\n" + FreeText(300) + ";\n" + cif},
      {"headless.cif", cif.substr(cif.find('\n') + 1) + "_pdbx_struct_details.text\n;\n" + FreeText(300) +
                           "data_early 1\n" + FreeText(300) + ";\n"},
      // A text holding what the short text's markers are made of is read whole.
      {"marker.cif", cif + other + "1\n" + field + "x\n2\n;\n" + FreeText(300) + "\x01" "0\n" + FreeText(300) + ";\ny\n"},
      // Damaged: a field that runs to the text's end, and one that leaves its row short.
      {"open.cif", cif + "_pdbx_struct_details.text\n;\n" + FreeText(2000)},
      {"open-row.cif", cif + other + "1\n;\n" + FreeText(2000)},
      {"short-row.cif", cif + other + "1\n" + field + "_pdbx_other.id 1\n"},
      {"doubt-row.cif", cif + "_pdbx_note.text ;opened\n" + other + "1\n;\n" + FreeText(2000)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const path = Store(c.name, c.text);
    CMMUTManager mol;
    mmdb::Manager library;
    CoordinateReading const r = ReadCoordinateFile(mol, path), own = LibraryReading(library, path);
    EXPECT_EQ(r.status, own.status);
    EXPECT_EQ(r.message, own.message);
    if (r.status == 0) {
      EXPECT_EQ(Written(mol, dir_.file("read.pdb")), Written(library, dir_.file("library.pdb")));
    }
  }
  // A field of 200,000 lines: the model is read as without it.
  CMMUTManager mol, plain;
  CoordinateReading const r =
      ReadCoordinateFile(mol, Store("long.cif", cif + "_pdbx_struct_details.text\n;\n" + FreeText(200000) + ";\n"));
  EXPECT_EQ(r.status, 0) << r.message;
  ASSERT_EQ(ReadCoordinateFile(plain, Store("plain.cif", cif)).status, 0);
  EXPECT_EQ(Written(mol, dir_.file("long.pdb")), Written(plain, dir_.file("plain.pdb")));
}

// Each text against its twin in the order mmdb2 reads: the same atoms, chains, elements, helices
// and strands, and the text read whole, with no message.
class TwinReadingTest : public CoordinateReadingTest {
 protected:
  struct Twins {
    const char* name;
    std::string text, twin;
  };
  void ExpectReadAsTwins(Twins const& c) {
    SCOPED_TRACE(c.name);
    CMMUTManager mol, twin;
    CoordinateReading const r = ReadCoordinateFile(mol, Store("text.pdb", c.text));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.message, "");
    CoordinateReading const t = ReadCoordinateFile(twin, Store("twin.pdb", c.twin));
    ASSERT_EQ(t.status, 0) << t.message;
    EXPECT_EQ(Atoms(mol), Atoms(twin));
    EXPECT_EQ(Written(mol, dir_.file("text-out.pdb")), Written(twin, dir_.file("twin-out.pdb")));
    ASSERT_TRUE(mol.GetModel(1) && twin.GetModel(1));
    EXPECT_EQ(mol.GetModel(1)->GetNumberOfHelices(), twin.GetModel(1)->GetNumberOfHelices());
    EXPECT_EQ(mol.GetModel(1)->GetNumberOfSheets(), twin.GetModel(1)->GetNumberOfSheets());
  }
};

const std::string kAtom3 = "ATOM      3  C   ALA A   1      12.639   6.071  -5.147  1.00 20.00           C\n";
const std::string kRemark = "REMARK   1 AMONG THE ATOMS\n";

// mmdb2 passes over an END before the first coordinate record and reads on; the first after one
// ends the text, and atoms past it are not read.
TEST_F(TwinReadingTest, AnEndBeforeTheFirstAtomIsPassedOver) {
  const std::string atoms = kAtom1 + kAtom2 + kAtom3;
  Twins const cases[] = {
      {"first line", "END\n" + kAtom1 + kAtom2 + kRemark + kAtom3 + "END\n", "END\n" + atoms + kRemark + "END\n"},
      {"after the header", "HEADER    TEST\nEND\n" + kAtom1 + kRemark + kAtom2 + kAtom3,
       "HEADER    TEST\nEND\n" + atoms + kRemark},
      {"twice", "END\nEND\n" + kAtom1 + kRemark + kAtom2 + kAtom3 + "END\n" + kAtom1,
       "END\nEND\n" + atoms + kRemark + "END\n" + kAtom1},
  };
  for (auto const& c : cases) ExpectReadAsTwins(c);
  // Past such an END, a text mmdb2 still stops in is refused at the atom it left.
  ExpectRefused(Store("stops.pdb", "END\n" + kAtom1 + "ENDMDL\n" + kAtom2),
                ": line 4: reading stopped at this atom record, 1 of 2 atom records read (" +
                    kAtom2.substr(0, kAtom2.size() - 1) + ")");
  // Atom records past the END that ends the text are not counted as unread.
  CMMUTManager mol;
  CoordinateReading const r = ReadCoordinateFile(mol, Store("past.pdb", "END\n" + kAtom1 + "END\n" + kAtom2));
  EXPECT_EQ(r.status, 0) << r.message;
  EXPECT_EQ(Atoms(mol), 1);
}

// Atoms without an element column, the lines ended by lone carriage returns, by CR LF and by
// line feeds: the element written in is each atom's own, in its own record.
TEST_F(TwinReadingTest, ALoneCarriageReturnEndsALineInEveryPass) {
  auto bare = [](std::string line) { return line.substr(0, 66) + "\n"; };
  const std::string thr = "ATOM      4 HG21 THR A   2      13.000   7.000  -5.000  1.00 20.00\n";
  std::string const lf = bare(kAtom1) + bare(kAtom2) +
                         "ATOM      3  CA  ALA B   9      14.000   6.071  -5.147  1.00 20.00\n" + thr + "END\n";
  auto ended = [&](std::string const& end) {
    std::string text;
    for (char ch : lf) text += ch == '\n' ? end : std::string(1, ch);
    return text;
  };
  Twins const cases[] = {
      {"lone CR", ended("\r"), lf},
      {"CR LF", ended("\r\n"), lf},
      {"lone CR, last line without an end", ended("\r").substr(0, ended("\r").size() - 1), lf},
  };
  for (auto const& c : cases) ExpectReadAsTwins(c);
  CMMUTManager mol;
  ASSERT_EQ(ReadCoordinateFile(mol, Store("cr.pdb", ended("\r"))).status, 0);
  ASSERT_EQ(Atoms(mol), 4);
  CAtom* const hg21 = mol.GetAtom(1, "A", 2, "", 0);
  ASSERT_NE(hg21, nullptr);
  EXPECT_STREQ(hg21->element, " H");
  CAtom* const ca = mol.GetAtom(1, "B", 9, "", 0);
  ASSERT_NE(ca, nullptr);
  EXPECT_STREQ(ca->altLoc, "");
}

// A line of spaces and tabs, or of tabs alone, among the atoms reads as a blank line does.
TEST_F(TwinReadingTest, ABlankLineHoldingTabsReadsAsBlank) {
  Twins const cases[] = {
      {"spaces and a tab", kAtom1 + "  \t  \n" + kAtom2 + kAtom3 + "END\n", kAtom1 + "\n" + kAtom2 + kAtom3 + "END\n"},
      {"tabs, CR LF", kAtom1 + "\t\t\r\n" + kAtom2 + kAtom3 + "END\n", kAtom1 + "\n" + kAtom2 + kAtom3 + "END\n"},
      {"in the header", "HEADER    TEST\n\t\n" + kAtom1 + kAtom2 + kAtom3,
       "HEADER    TEST\n\n" + kAtom1 + kAtom2 + kAtom3},
  };
  for (auto const& c : cases) ExpectReadAsTwins(c);
}

// Helix and sheet records, and the other header records, read only where mmdb2 reads them: those
// of the sections before the cell before CRYST1, ORIGXn, SCALEn and MTRIXn, the cell's before the
// atoms. Found among the atoms, after them or after the cell, they move there in section order.
TEST_F(TwinReadingTest, HeaderRecordsMoveWhereTheLibraryReadsThem) {
  const std::string& helix = kHelix;
  const std::string sheet = "SHEET    1   A 2 ALA A   1  ALA A   1  0\n";
  const std::string helix2 = "HELIX    2   2 ALA A    1  ALA A    1  1                                   1\n";
  const std::string cryst = "CRYST1   40.000   50.000   60.000  90.00  90.00  90.00 P 1           1\n";
  const std::string scale = "SCALE1      0.025000  0.000000  0.000000        0.00000\n";
  const std::string header = "HEADER    TEST\n";
  const std::string atoms = kAtom1 + kAtom2 + kAtom3;
  const std::string ordered = header + helix + sheet + cryst + scale + atoms + "END\n";
  Twins const cases[] = {
      {"among the atoms", header + cryst + scale + kAtom1 + helix + kAtom2 + sheet + kAtom3 + "END\n", ordered},
      {"after the last atom", header + cryst + scale + atoms + helix + sheet + "END\n", ordered},
      {"just after the cell", header + cryst + helix + sheet + scale + atoms + "END\n", ordered},
      {"after the scale", header + cryst + scale + sheet + atoms + helix + "END\n",
       header + helix + sheet + cryst + scale + atoms + "END\n"},
      {"the cell among the atoms", header + helix + kAtom1 + cryst + kAtom2 + sheet + kAtom3 + "END\n",
       header + helix + sheet + cryst + atoms + "END\n"},
      {"no header", kAtom1 + sheet + kAtom2 + cryst + kAtom3 + helix + "END\n",
       helix + sheet + cryst + atoms + "END\n"},
      {"with remarks after the atoms", header + cryst + atoms + kRemark + helix + "CONECT    1    2\nEND\n",
       header + helix + cryst + atoms + kRemark + "CONECT    1    2\nEND\n"},
      {"after the header's own of its section", header + helix + cryst + kAtom1 + helix2 + kAtom2 + kAtom3 + "END\n",
       header + helix + helix2 + cryst + atoms + "END\n"},
  };
  for (auto const& c : cases) ExpectReadAsTwins(c);
  // Past the END that ends the text, nothing moves.
  CMMUTManager mol;
  ASSERT_EQ(ReadCoordinateFile(mol, Store("past.pdb", cryst + atoms + "END\n" + helix)).status, 0);
  EXPECT_EQ(mol.GetModel(1)->GetNumberOfHelices(), 0);
}

}  // namespace
