// The coordinate reading of PDB headers as programs and hand editing leave them: records mmdb2
// ends its header reading at, an END or a cell record out of place, a first line that is no
// record, and record names with tabs or in lower case. Each text reads as its twin in the order
// mmdb2 reads whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "molecule/coorread.h"
#include "molecule/mmut_manager.h"
#include "tests/harness/capture.h"

namespace {

char const kEntry[] = "/usr/share/doc/mustang-testdata/examples/pdbs/1sp1.pdb";

std::string Line(std::string text) {
  text.resize(80, ' ');
  return text + "\n";
}

const std::string kHeader = Line("HEADER    TRANSCRIPTION REGULATION                01-JAN-94   1SP1");
const std::string kTitle = Line("TITLE     ZINC FINGER") + Line("COMPND    MOL_ID: 1;");
const std::string kRemark = Line("REMARK   2 RESOLUTION. NOT APPLICABLE.");
const std::string kSequence = Line("SEQRES   1 L   29  LYS LYS PHE ALA CYS PRO GLU CYS PRO LYS ARG PHE MET");
const std::string kHelices = Line("HELIX    1   1 SER L   15  LYS L   28  1                                  14") +
                             Line("HELIX    2   2 LYS L    1  ALA L    4  1                                   4");
const std::string kSheets = Line("SHEET    1   A 2 LYS L   1  ALA L   4  0") +
                            Line("SHEET    2   A 2 PRO L   9  PHE L  12 -1");
const std::string kLink = Line("LINK         SG  CYS L   5                 N   PRO L   6     1555   1555  2.30");
const std::string kCryst = Line("CRYST1  105.700  105.700  171.600  90.00  90.00 120.00 P 61 2 2     12");
const std::string kScale = Line("SCALE1      0.009461  0.005462  0.000000        0.00000") +
                           Line("SCALE2      0.000000  0.010925  0.000000        0.00000") +
                           Line("SCALE3      0.000000  0.000000  0.005828        0.00000");
const std::string kOrigin = Line("ORIGX1      1.000000  0.000000  0.000000        0.00000") +
                            Line("ORIGX2      0.000000  1.000000  0.000000        0.00000") +
                            Line("ORIGX3      0.000000  0.000000  1.000000        0.00000");
// What the protonation tool most often run before a viewer writes first.
const std::string kUser = "USER  MOD reduce.3.24.130724 H: found=0, std=0, add=0, rem=0, adj=0\n"
                          "USER  MOD -----------------------------------------------------------------\n"
                          "USER  MOD scores for adjustable sidechains, with 'set' totals for H,N and Q\n";
const std::string kDbref = Line("DBREF1 1SP1 L    1    29  GB                   NR_000000") +
                           Line("DBREF2 1SP1 L     NR_000000.1                1          29");
const std::string kConect = Line("CONECT    1    2");
const std::string kMaster = Line("MASTER        0    0    0    0    0    0    0    0  245    1    0    0");

// The entry's atom records; with `caOnly`, its alpha carbons only.
std::vector<std::string> Atoms(bool caOnly = false) {
  std::string const text = qeltest::ReadFile(kEntry);
  std::vector<std::string> atoms;
  for (size_t at = 0; at < text.size();) {
    size_t const end = text.find('\n', at);
    std::string const line = text.substr(at, end - at + 1);
    if (line.rfind("ATOM  ", 0) == 0 && (!caOnly || line.compare(12, 4, " CA ") == 0)) atoms.push_back(line);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return atoms;
}

std::string Joined(std::vector<std::string> const& lines) {
  std::string text;
  for (std::string const& l : lines) text += l;
  return text;
}

class HeaderReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    atoms_ = Atoms();
    ASSERT_GT(atoms_.size(), 200u) << "needs mustang-testdata";
    all_ = Joined(atoms_);
  }
  std::string Store(std::string const& name, std::string const& text) {
    std::string const path = dir_.file(name);
    qeltest::WriteFile(path, text);
    return path;
  }
  static int AtomCount(CMMDBManager& mol) {
    int const sel = mol.NewSelection();
    mol.SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
    int const n = mol.GetSelLength(sel);
    mol.DeleteSelection(sel);
    return n;
  }
  // What mmdb2 writes of the title, the sequence, the atoms, the secondary structure, the links
  // and the cell it holds
  // (it writes the lines it stopped its header at, wherever they stood, as well).
  std::string Written(CMMDBManager& mol, std::string const& name) {
    mol.WritePDBASCII(dir_.file(name).c_str());
    std::string const text = qeltest::ReadFile(dir_.file(name));
    std::string held;
    for (size_t at = 0; at < text.size();) {
      size_t const end = std::min(text.find('\n', at), text.size());
      std::string const line = text.substr(at, end - at + 1);
      for (char const* record : {"HEADER", "TITLE ", "COMPND", "REMARK", "SEQRES", "ATOM  ", "HETATM", "TER", "MODEL ",
                                 "ENDMDL", "HELIX ", "SHEET ", "LINK  ", "CRYST1", "ORIGX", "SCALE", "MTRIX"})
        if (line.rfind(record, 0) == 0) held += line;
      at = end + 1;
    }
    return held;
  }
  // Which of the cell, its scale and origin matrices mmdb2 holds from the text.
  static int CellRecordsHeld(CMMDBManager& mol) { return mol.GetCrystData()->WhatIsSet; }
  static double CellA(CMMDBManager& mol) {
    double a = 0, b, c, alpha, beta, gamma, volume;
    int orthogonalisation;
    mol.GetCell(a, b, c, alpha, beta, gamma, volume, orthogonalisation);
    return a;
  }

  struct Twins {
    char const* name;
    std::string text, twin;
    int helices, sheets;  // what the twin holds (strands of one sheet count once), so neither reads short
    bool cell;
  };
  // The text reads with no message to what its twin reads: the same atoms, helices, sheets and
  // cell, and what mmdb2 writes of them.
  void ExpectReadAsTwin(Twins const& c) {
    SCOPED_TRACE(c.name);
    CMMUTManager mol, twin;
    CoordinateReading const r = ReadCoordinateFile(mol, Store("text.pdb", c.text));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.message, "");
    CoordinateReading const t = ReadCoordinateFile(twin, Store("twin.pdb", c.twin));
    ASSERT_EQ(t.status, 0) << t.message;
    ASSERT_TRUE(twin.GetModel(1));
    EXPECT_EQ(twin.GetModel(1)->GetNumberOfHelices(), c.helices);
    EXPECT_EQ(twin.GetModel(1)->GetNumberOfSheets(), c.sheets);
    EXPECT_DOUBLE_EQ(CellA(twin), c.cell ? 105.7 : 0.0);
    ASSERT_TRUE(mol.GetModel(1));
    EXPECT_EQ(AtomCount(mol), AtomCount(twin));
    EXPECT_EQ(mol.GetNumberOfModels(), twin.GetNumberOfModels());
    EXPECT_EQ(mol.GetModel(1)->GetNumberOfHelices(), c.helices);
    EXPECT_EQ(mol.GetModel(1)->GetNumberOfSheets(), c.sheets);
    EXPECT_DOUBLE_EQ(CellA(mol), CellA(twin));
    EXPECT_EQ(CellRecordsHeld(mol), CellRecordsHeld(twin));
    EXPECT_EQ(Written(mol, "text-out.pdb"), Written(twin, "twin-out.pdb"));
  }

  std::vector<std::string> atoms_;
  std::string all_;
  qeltest::TempDir dir_;
};

// mmdb2 ends its reading of the header records at one of no kind it reads there (USER, CONECT,
// MASTER, NUMMDL, DBREF1 and DBREF2, SSBOND, a name it does not know) and keeps none of the
// helices and sheets after it; such records move after the atoms, where it reads past them.
TEST_F(HeaderReadingTest, RecordsTheLibraryStopsTheHeaderAtMoveAfterTheAtoms) {
  std::string const secondary = kHelices + kSheets;
  std::string const cell = kCryst + kScale;
  std::string const textbook = kHeader + kTitle + kRemark + secondary + cell + all_;
  std::string const ca = Joined(Atoms(true));
  std::string const caBook = kHeader + kTitle + secondary + kCryst;
  Twins const cases[] = {
      {"USER at the top", kUser + textbook + "END\n", textbook + kUser + "END\n", 2, 1, true},
      {"USER after HEADER", kHeader + kUser + kTitle + kRemark + secondary + cell + all_ + "END\n",
       textbook + kUser + "END\n", 2, 1, true},
      {"USER among the helices", kHeader + kTitle + kRemark + kHelices + kUser + kSheets + cell + all_ + "END\n",
       textbook + kUser + "END\n", 2, 1, true},
      {"one USER line just before the last helix",
       kHeader + kSheets + kHelices.substr(0, 81) + kUser.substr(0, kUser.find('\n') + 1) + kHelices.substr(81) +
           kCryst + all_ + "END\n",
       kHeader + kSheets + kHelices + kCryst + all_ + kUser.substr(0, kUser.find('\n') + 1) + "END\n", 2, 1, true},
      {"USER at the top of a CA-only chain", kUser.substr(0, kUser.find('\n') + 1) + caBook + ca + "END\n",
       caBook + ca + kUser.substr(0, kUser.find('\n') + 1) + "END\n", 2, 1, true},
      {"USER after HEADER of a CA-only chain", kHeader + kUser + kTitle + secondary + kCryst + ca + "END\n",
       caBook + ca + kUser + "END\n", 2, 1, true},
      {"a DBREF1 and DBREF2 pair", kHeader + kTitle + kDbref + kSequence + secondary + cell + all_ + "END\n",
       kHeader + kTitle + kSequence + secondary + cell + all_ + kDbref + "END\n", 2, 1, true},
      {"CONECT before the title", kHeader + kConect + kTitle + kRemark + secondary + cell + all_ + "END\n",
       textbook + kConect + "END\n", 2, 1, true},
      {"MASTER before the title", kHeader + kMaster + kTitle + kRemark + secondary + cell + all_ + "END\n",
       textbook + kMaster + "END\n", 2, 1, true},
      {"CONECT and MASTER before the title, and after the atoms",
       kHeader + kConect + kMaster + kTitle + kRemark + secondary + cell + all_ + kConect + kMaster + "END\n",
       textbook + kConect + kMaster + kConect + kMaster + "END\n", 2, 1, true},
      {"NUMMDL", kHeader + kTitle + Line("NUMMDL    1") + kRemark + secondary + cell + all_ + "END\n",
       textbook + Line("NUMMDL    1") + "END\n", 2, 1, true},
      {"SSBOND between the helices and the sheets",
       kHeader + kTitle + kHelices + Line("SSBOND   1 CYS L    5    CYS L    8") + kSheets + kLink + kCryst + all_ +
           "END\n",
       kHeader + kTitle + secondary + kLink + kCryst + all_ + Line("SSBOND   1 CYS L    5    CYS L    8") + "END\n",
       2, 1, true},
      {"USER before a LINK, which is read past it", kHeader + secondary + kUser + kLink + kCryst + all_ + "END\n",
       kHeader + secondary + kLink + kCryst + all_ + kUser + "END\n", 2, 1, true},
      {"an unknown record, the last line without its end",
       kHeader + "XYZZY 1\n" + secondary + kCryst + all_.substr(0, all_.size() - 1),
       kHeader + secondary + kCryst + all_ + "XYZZY 1\n", 2, 1, true},
  };
  for (auto const& c : cases) ExpectReadAsTwin(c);
}

// A refusal names the file's own line when header lines moved.
TEST_F(HeaderReadingTest, RefusalsNameTheFilesLineWhenHeaderRecordsMove) {
  std::string const text = kUser + kHeader + kHelices + atoms_[0] + "ENDMDL\n" + atoms_[1];
  CMMUTManager mol;
  std::string const path = Store("stops.pdb", text);
  CoordinateReading const r = ReadCoordinateFile(mol, path);
  EXPECT_EQ(r.status, mmdb::Error_NoModel);
  EXPECT_EQ(r.message.substr(0, r.message.find('(')), "cannot read " + path + ": line 9: No model defined. ");
  EXPECT_NE(r.message.find(atoms_[1].substr(0, 54)), std::string::npos) << r.message;
}

// mmdb2 counts no blank line and no line opening with '#': a refusal still names the file's line
// past them, and past an END in the header read as blank.
TEST_F(HeaderReadingTest, RefusalsNameTheFilesLinePastLinesTheLibraryDoesNotCount) {
  struct Case {
    char const* name;
    std::string before;
    int line;  // of the atom mmdb2 cannot read
  } const cases[] = {
      {"an END in the header", kHeader + "END\n", 6},
      {"an END as the first line", "END\n" + kHeader, 6},
      {"an empty line", kHeader + "\n", 6},
      {"a line of blanks and tabs", kHeader + " \t \n", 6},
      {"a line opening with #", kHeader + "# written by hand\n", 6},
      {"CR LF and an empty line", "HEADER    HAND\r\n\r\n", 6},
      {"USER lines moved, then an empty line", kUser + kHeader + "\n", 9},
  };
  std::string const unreadable = atoms_[1].substr(0, 32) + "abcdefgh" + atoms_[1].substr(40);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    CMMUTManager mol;
    std::string const path = Store("uncounted.pdb", c.before + kHelices + atoms_[0] + unreadable + atoms_[2]);
    CoordinateReading const r = ReadCoordinateFile(mol, path);
    EXPECT_EQ(r.status, mmdb::Error_ATOM_Unrecognized);
    EXPECT_EQ(r.message.substr(0, r.message.find(" (")), "cannot read " + path + ": line " + std::to_string(c.line) +
                                                             ": Numerical information in ATOM record is not recognized.");
  }
}

// mmdb2 passes over an END before the atoms, but reads no header record after it.
TEST_F(HeaderReadingTest, AnEndInTheHeaderReadsAsABlankLine) {
  std::string const book = kHeader + kTitle + kHelices + kSheets + kCryst;
  Twins const cases[] = {
      {"after HEADER", kHeader + "END\n" + kTitle + kHelices + kSheets + kCryst + all_ + "END\n", book + all_ + "END\n",
       2, 1, true},
      {"as the first line", "END\n" + book + all_ + "END\n", book + all_ + "END\n", 2, 1, true},
      {"with a tab, as the first line", "END\t\n" + book + all_ + "END\n", book + all_ + "END\n", 2, 1, true},
      {"CR LF, among the helices", kHeader + kHelices + "END\r\n" + kSheets + kCryst + all_ + "END\n",
       kHeader + kHelices + kSheets + kCryst + all_ + "END\n", 2, 1, true},
  };
  for (auto const& c : cases) ExpectReadAsTwin(c);
  // The first END after an atom still ends the text.
  CMMUTManager mol;
  std::string const ended = Store("ended.pdb", "END\n" + atoms_[0] + "END\n" + kHelices + atoms_[1]);
  ASSERT_EQ(ReadCoordinateFile(mol, ended).status, 0);
  EXPECT_EQ(AtomCount(mol), 1);
  EXPECT_EQ(mol.GetModel(1)->GetNumberOfHelices(), 0);
}

// mmdb2 reads the cell's records only together: a SCALEn or ORIGXn record, then another, then
// CRYST1 loses the cell.
TEST_F(HeaderReadingTest, TheCellsRecordsReadTogetherCrystFirst) {
  std::string const secondary = kHelices + kSheets;
  Twins const cases[] = {
      {"SCALE, REMARK, CRYST1", kHeader + kScale + kRemark + kCryst + all_ + "END\n",
       kHeader + kRemark + kCryst + kScale + all_ + "END\n", 0, 0, true},
      {"ORIGX, REMARK, CRYST1", kHeader + kOrigin + kRemark + kCryst + all_ + "END\n",
       kHeader + kRemark + kCryst + kOrigin + all_ + "END\n", 0, 0, true},
      {"SCALE, helices and sheets, CRYST1", kHeader + kScale + secondary + kCryst + all_ + "END\n",
       kHeader + secondary + kCryst + kScale + all_ + "END\n", 2, 1, true},
      {"SCALE before CRYST1", kHeader + secondary + kScale + kCryst + all_ + "END\n",
       kHeader + secondary + kCryst + kScale + all_ + "END\n", 2, 1, true},
      {"CRYST1, REMARK, SCALE", kHeader + kCryst + kRemark + kScale + all_ + "END\n",
       kHeader + kRemark + kCryst + kScale + all_ + "END\n", 0, 0, true},
      {"CRYST1 among the atoms after SCALE",
       kHeader + kScale + atoms_[0] + kCryst + Joined({atoms_.begin() + 1, atoms_.end()}),
       kHeader + kCryst + kScale + all_, 0, 0, true},
  };
  for (auto const& c : cases) ExpectReadAsTwin(c);
}

// The field's editors leave ATOM and HETATM in lower case or with tabs; mmdb2 ends the atoms
// there. Each such record reads, or the file is refused naming it: never read short in silence.
TEST_F(HeaderReadingTest, AtomRecordNamesWithTabsOrInLowerCaseRead) {
  auto renamed = [&](size_t index, std::string const& name) {
    std::vector<std::string> lines = atoms_;
    lines[index] = name + lines[index].substr(6);
    return Joined(lines);
  };
  Twins const cases[] = {
      {"a tab after ATOM", renamed(10, "ATOM\t ") + "END\n", all_ + "END\n", 0, 0, false},
      {"a tab in column 6", renamed(10, "ATOM \t") + "END\n", all_ + "END\n", 0, 0, false},
      {"lower case", renamed(10, "atom  ") + "END\n", all_ + "END\n", 0, 0, false},
      {"capitalised, first of all", renamed(0, "Atom  ") + "END\n", all_ + "END\n", 0, 0, false},
      {"every record with a tab", [&] {
         std::string text;
         for (std::string const& l : atoms_) text += "ATOM\t " + l.substr(6);
         return text;
       }(), all_, 0, 0, false},
      {"a HETATM in lower case", renamed(20, "hetatm"), renamed(20, "HETATM"), 0, 0, false},
  };
  for (auto const& c : cases) ExpectReadAsTwin(c);
  // A record mmdb2 cannot read so is refused at its line: by mmdb2, or as an atom record not read.
  struct Unread {
    std::string line, why;
  } const unread[] = {
      {"atom     11  CA  LYS L   2      abcdefgh  -1.542   3.866  1.00  1.60           C\n",
       "Numerical information in ATOM record is not recognized."},
      {"ATOM\t11  CA  LYS L   2      -8.738  -1.542   3.866  1.00  1.60           C\n",
       "reading stopped at this atom record, 244 of 245 atom records read"},
      {"atom\t11  CA  LYS L   2      -8.738  -1.542   3.866  1.00  1.60           C\n",
       "reading stopped at this atom record, 244 of 245 atom records read"},
      {"Atom 11  CA  LYS L   2      -8.738  -1.542   3.866  1.00  1.60           C\n",
       "reading stopped at this atom record, 244 of 245 atom records read"},
      {" ATOM     11  CA  LYS L   2      -8.738  -1.542   3.866  1.00  1.60           C\n",
       "reading stopped at this atom record, 244 of 245 atom records read"},
      {"\tATOM     11  CA  LYS L   2      -8.738  -1.542   3.866  1.00  1.60           C\n",
       "reading stopped at this atom record, 244 of 245 atom records read"},
  };
  for (auto const& u : unread) {
    SCOPED_TRACE(u.line);
    std::vector<std::string> lines = atoms_;
    lines[10] = u.line;
    CMMUTManager mol;
    std::string const path = Store("unread.pdb", Joined(lines) + "END\n");
    CoordinateReading const r = ReadCoordinateFile(mol, path);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.message.substr(0, r.message.find(" (")), "cannot read " + path + ": line 11: " + u.why);
  }
}

// Tabs in the name columns of TER, END, ENDMDL and MODEL read as blanks.
TEST_F(HeaderReadingTest, TabsInTheNamesOfTerEndAndModelRecordsReadAsBlanks) {
  std::string const first = Joined({atoms_.begin(), atoms_.begin() + 10});
  std::string const rest = Joined({atoms_.begin() + 10, atoms_.end()});
  auto models = [&](std::string const& model2, std::string const& endmdl) {
    return "MODEL        1\n" + all_ + endmdl + model2 + all_ + endmdl + "END\n";
  };
  Twins const cases[] = {
      {"TER with a tab", first + "TER\t\n" + rest + "END\n", first + "TER\n" + rest + "END\n", 0, 0, false},
      {"TER with a tab and blanks", first + "TER  \t\n" + rest + "END\n", first + "TER\n" + rest + "END\n", 0, 0,
       false},
      {"ENDMDL with a tab", models("MODEL        2\n", "ENDMDL\t\n"), models("MODEL        2\n", "ENDMDL\n"), 0, 0,
       false},
      {"MODEL with a tab", models("MODEL\t2\n", "ENDMDL\n"), models("MODEL        2\n", "ENDMDL\n"), 0, 0, false},
      {"MODEL with a tab and blanks, CR LF", models("MODEL \t      2\r\n", "ENDMDL\n"),
       models("MODEL        2\r\n", "ENDMDL\n"), 0, 0, false},
      {"END with a tab", all_ + "END\t\n" + atoms_[0], all_ + "END\n" + atoms_[0], 0, 0, false},
  };
  for (auto const& c : cases) ExpectReadAsTwin(c);
}

// mmdb2 takes a text's kind from its first record: a line of free text, or an indented HEADER,
// names none. A text holding atom records is read as PDB, through the same mends and count.
TEST_F(HeaderReadingTest, AFirstLineThatIsNoRecordReadsAsPdb) {
  std::string const free = "Coordinates written by hand for the figure\n";
  std::string const indented = " " + kHeader;
  std::string const book = kHeader + kHelices + kSheets + kCryst;
  std::string hetatms;
  for (size_t i = 0; i < 20; ++i) hetatms += "HETATM" + atoms_[i].substr(6);
  Twins const cases[] = {
      {"free text, then atoms", free + all_ + "END\n", all_ + free + "END\n", 0, 0, false},
      {"free text, then HETATM records only", free + hetatms + "END\n", hetatms + free + "END\n", 0, 0, false},
      {"free text opening with a word that names a record", "Atom positions of the figure\n" + all_,
       all_ + "Atom positions of the figure\n", 0, 0, false},
      {"free text, then the header", free + book + all_ + "END\n", book + all_ + free + "END\n", 2, 1, true},
      {"two lines of free text, then a cell", free + free + kCryst + all_, kCryst + all_ + free + free, 0, 0, true},
      {"an indented HEADER", indented + all_ + "END\n", all_ + indented + "END\n", 0, 0, false},
      {"an indented HEADER before the helices", indented + kHelices + kSheets + all_ + "END\n",
       kHelices + kSheets + all_ + indented + "END\n", 2, 1, false},
  };
  for (auto const& c : cases) ExpectReadAsTwin(c);
  // Read so, a text mmdb2 stops in is refused at the atom it left.
  CMMUTManager mol;
  std::string const path = Store("stops.pdb", free + atoms_[0] + "ENDMDL\n" + atoms_[1]);
  std::string const message = ReadCoordinateFile(mol, path).message;
  EXPECT_EQ(message.substr(0, message.find('(')),
            "cannot read " + path + ": line 4: reading stopped at this atom record, 1 of 2 atom records read ");
  // An indented atom record is none: first of all, it is refused as one not read.
  CMMUTManager indentedAtom;
  std::string const first = Store("indented-atom.pdb", " " + all_);
  std::string const why = ReadCoordinateFile(indentedAtom, first).message;
  EXPECT_EQ(why.substr(0, why.find(" (")),
            "cannot read " + first + ": line 1: reading stopped at this atom record, 244 of 245 atom records read");
  // A text without atom records in their columns is refused as before: free text (words that
  // read as atom record names too), atom records all indented, and an mmCIF text without its
  // data_ heading, whose atom_site rows open with ATOM.
  std::string indentedAll;
  for (std::string const& l : atoms_) indentedAll += " " + l;
  std::string const cif = "loop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
                          "_atom_site.label_atom_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
                          "_atom_site.label_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
                          "ATOM   1    N N   LYS A 1  -7.011  -3.466   6.442\n"
                          "ATOM   2    C CA  LYS A 1  -6.190  -2.260   6.289\n";
  struct Foreign {
    char const* name;
    std::string text;
  } const foreign[] = {
      {"free text", free + "more text\n"},
      {"free text on atoms", free + "Atom 5 is bonded to atom 6\natom 7 lies in the plane\n"},
      {"indented atom records", indentedAll},
      {"an mmCIF text without its heading", cif},
  };
  for (auto const& f : foreign) {
    SCOPED_TRACE(f.name);
    CMMUTManager none;
    std::string const text = Store("text.pdb", f.text);
    CoordinateReading const r = ReadCoordinateFile(none, text);
    EXPECT_EQ(r.status, mmdb::Error_ForeignFile);
    EXPECT_EQ(r.message, "cannot read " + text + ": Attempt to read unknown-type file.");
  }
}

}  // namespace
