// The mmCIF reading where mmdb2 alone reads a text wrong: models numbered below 1, rows it
// passes over, lines longer than it reads, reserved words in upper case, values it bounds or
// reports, and long text fields. Each text against its textbook twin, read as it reads, or
// against its refusal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "molecule/coorread.h"
#include "molecule/mmut_manager.h"
#include "tests/examples/entry_copies.h"
#include "tests/harness/capture.h"

namespace {

std::string const kEntry = "/usr/share/doc/mustang-testdata/examples/pdbs/1sp1.pdb";

// An mmCIF text split in its head (up to the first atom_site row), its rows (one a line, without
// line ends, as CifTwin writes them) and what follows them.
struct Table {
  std::string head;
  std::vector<std::string> rows;
  std::string tail;

  std::string Text() const {
    std::string text = head;
    for (std::string const& row : rows) text += row + "\n";
    return text + tail;
  }
};

Table Split(std::string const& cif) {
  Table t;
  std::istringstream in(cif);
  bool rows = false;
  for (std::string line; std::getline(in, line);) {
    bool const row = line.rfind("ATOM ", 0) == 0 || line.rfind("HETATM ", 0) == 0;
    if (row && t.tail.empty()) {
      rows = true;
      t.rows.push_back(line);
    } else if (!rows) {
      t.head += line + "\n";
    } else {
      t.tail += line + "\n";
    }
  }
  return t;
}

std::vector<std::string> Columns(std::string const& row) {
  std::vector<std::string> columns;
  std::istringstream in(row);
  for (std::string c; in >> c;) columns.push_back(c);
  return columns;
}

std::string Joined(std::vector<std::string> const& columns) {
  std::string row;
  for (std::string const& c : columns) row += (row.empty() ? "" : " ") + c;
  return row;
}

// The columns of CifTwin's rows.
constexpr size_t kX = 10, kModel = 20;

// The entry's atoms as the archive writes them, with a helix and a sheet of two strands over its
// first residues, in the items mmdb2 reads them from, so that each reading shows what it makes
// of them too.
Table Entry() {
  Table t = Split(qeltest::CifTwin(qeltest::ReadFile(kEntry)));
  std::vector<std::string> const first = Columns(t.rows.front());
  std::string const chain = first[6], residue = first[5];
  int const seq = std::atoi(first[8].c_str());
  auto end = [&](int offset) { return residue + " " + chain + " " + std::to_string(seq + offset) + " . "; };
  t.tail +=
      "loop_\n_struct_conf.conf_type_id\n_struct_conf.id\n_struct_conf.pdb_id\n_struct_conf.beg_label_comp_id\n"
      "_struct_conf.beg_label_asym_id\n_struct_conf.beg_label_seq_id\n_struct_conf.ndb_beg_label_ins_code_pdb\n"
      "_struct_conf.end_label_comp_id\n_struct_conf.end_label_asym_id\n_struct_conf.end_label_seq_id\n"
      "_struct_conf.ndb_end_label_ins_code_pdb\n_struct_conf.ndb_helix_class_pdb\n_struct_conf.details\n"
      "_struct_conf.ndb_length\n"
      "HELX_P 1 1 " + end(0) + end(4) + "1 . 5\n#\n"
      "loop_\n_struct_sheet.sheet_id\n_struct_sheet.number_strands\nA 2\n#\n"
      "loop_\n_struct_sheet_range.sheet_id\n_struct_sheet_range.id\n_struct_sheet_range.beg_label_comp_id\n"
      "_struct_sheet_range.beg_label_asym_id\n_struct_sheet_range.beg_label_seq_id\n"
      "_struct_sheet_range.ndb_beg_label_ins_code_pdb\n_struct_sheet_range.end_label_comp_id\n"
      "_struct_sheet_range.end_label_asym_id\n_struct_sheet_range.end_label_seq_id\n"
      "_struct_sheet_range.ndb_end_label_ins_code_pdb\n"
      "A 1 " + end(0) + end(1) + "\nA 2 " + end(3) + end(4) + "\n#\n";
  return t;
}

// The entry's rows once per model number, each copy 3 A along x from the one before.
Table Models(std::vector<std::string> const& numbers) {
  Table const entry = Entry();
  Table t{entry.head, {}, entry.tail};
  char x[32];
  for (size_t m = 0; m < numbers.size(); ++m)
    for (std::string const& row : entry.rows) {
      std::vector<std::string> c = Columns(row);
      std::snprintf(x, sizeof x, "%.3f", std::atof(c[kX].c_str()) + 3.0 * double(m));
      c[kX] = x;
      c[kModel] = numbers[m];
      t.rows.push_back(Joined(c));
    }
  return t;
}

// The text with CR LF line ends.
std::string Crlf(std::string const& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The table with an item mmdb2 does not read, zz_note, before pdbx_PDB_model_num: `note` in
// every row.
Table Noted(Table t, std::string const& note) {
  t.head.insert(t.head.find("_atom_site.pdbx_PDB_model_num"), "_atom_site.zz_note\n");
  for (std::string& r : t.rows) r.insert(r.rfind(' '), " " + note);
  return t;
}

class CifReadingTest : public ::testing::Test {
 protected:
  std::string Store(const std::string& name, const std::string& text) {
    std::string const path = dir_.file(name);
    qeltest::WriteFile(path, text);
    return path;
  }
  static int Atoms(CMMDBManager& mol) {
    int const sel = mol.NewSelection();
    mol.SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
    int const n = mol.GetSelLength(sel);
    mol.DeleteSelection(sel);
    return n;
  }
  // What mmdb2 holds of a molecule, as its own PDB and mmCIF writing give it.
  std::string Written(CMMDBManager& mol, char const* name) {
    std::string const pdb = dir_.file(std::string(name) + ".pdb"), cif = dir_.file(std::string(name) + ".cif");
    mol.WritePDBASCII(pdb.c_str());
    mol.WriteCIFASCII(cif.c_str());
    return qeltest::ReadFile(pdb) + qeltest::ReadFile(cif);
  }
  // The text read whole, without a word, to what its twin reads to: the same models, atoms,
  // helices and sheets, and everything else mmdb2 keeps.
  void ExpectReadAsTwin(std::string const& text, std::string const& twin) {
    CMMUTManager mol, other;
    CoordinateReading const r = ReadCoordinateFile(mol, Store("text.cif", text));
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.message, "");
    CoordinateReading const t = ReadCoordinateFile(other, Store("twin.cif", twin));
    ASSERT_EQ(t.status, 0) << t.message;
    ASSERT_GT(Atoms(other), 0);
    EXPECT_EQ(mol.GetNumberOfModels(), other.GetNumberOfModels());
    EXPECT_EQ(Atoms(mol), Atoms(other));
    for (int m = 1; m <= other.GetNumberOfModels() && m <= mol.GetNumberOfModels(); ++m) {
      SCOPED_TRACE(m);
      ASSERT_TRUE(mol.GetModel(m) && other.GetModel(m));
      EXPECT_EQ(mol.GetModel(m)->GetNumberOfAtoms(true), other.GetModel(m)->GetNumberOfAtoms(true));
      EXPECT_EQ(mol.GetModel(m)->GetNumberOfHelices(), other.GetModel(m)->GetNumberOfHelices());
      EXPECT_EQ(mol.GetModel(m)->GetNumberOfSheets(), other.GetModel(m)->GetNumberOfSheets());
    }
    EXPECT_EQ(Written(mol, "text-out"), Written(other, "twin-out"));
  }
  // The text refused with "cannot read PATH" and `message`; no model made by a refusal of the
  // reading's own (status -1).
  void ExpectRefused(std::string const& text, std::string const& message, int status = -1) {
    std::string const path = Store("refused.cif", text);
    CMMUTManager mol;
    CoordinateReading const r = ReadCoordinateFile(mol, path);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.message, "cannot read " + path + message);
    if (status == -1) {
      EXPECT_EQ(mol.GetNumberOfModels(), 0);
    }
  }
  qeltest::TempDir dir_;
};

// mmdb2 takes a pdbx_PDB_model_num below 1 for 1 and lays such a model on model 1; the models
// are numbered in the order they first stand in instead.
TEST_F(CifReadingTest, ModelsNumberedBelowOneStayApart) {
  struct Case {
    char const* name;
    std::vector<std::string> numbers, twin;
  } const cases[] = {
      {"0 and 1", {"0", "1"}, {"1", "2"}},
      {"-1 and 1", {"-1", "1"}, {"1", "2"}},
      {"1 and 0", {"1", "0"}, {"1", "2"}},
      {"2 and 0", {"2", "0"}, {"1", "2"}},
      {"0, 5 and -3", {"0", "5", "-3"}, {"1", "2", "3"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectReadAsTwin(Models(c.numbers).Text(), Models(c.twin).Text());
  }
  // The helix and the sheet are read with the models.
  CMMUTManager helices;
  ASSERT_EQ(ReadCoordinateFile(helices, Store("helices.cif", Models({"0", "1"}).Text())).status, 0);
  ASSERT_EQ(helices.GetNumberOfModels(), 2);
  EXPECT_EQ(helices.GetModel(1)->GetNumberOfHelices(), 1);
  EXPECT_EQ(helices.GetModel(1)->GetNumberOfSheets(), 1);
  // Models numbered from 1, in any order, stand as they are numbered.
  CMMUTManager mol;
  ASSERT_EQ(ReadCoordinateFile(mol, Store("ordered.cif", Models({"2", "1"}).Text())).status, 0);
  ASSERT_EQ(mol.GetNumberOfModels(), 2);
  double const first = std::atof(Columns(Entry().rows.front())[kX].c_str());
  EXPECT_NEAR(mol.GetModel(2)->GetChain(0)->GetResidue(0)->GetAtom(0)->x, first, 1e-6);
  EXPECT_NEAR(mol.GetModel(1)->GetChain(0)->GetResidue(0)->GetAtom(0)->x, first + 3.0, 1e-6);
}

// A label-only atom_site table as some writers give it: no auth items, with or without
// group_PDB, and waters and other groups outside the polymers with "." for their label_seq_id;
// its rows once per model.
std::string LabelOnly(bool auth, bool group = false, int models = 1) {
  Table const entry = Entry();
  std::string text = "data_LABELS\nloop_\n";
  if (group) text += "_atom_site.group_PDB\n";
  for (char const* tag :
       {"id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id", "label_asym_id", "label_entity_id",
        "label_seq_id", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv", "pdbx_PDB_model_num"})
    text += std::string("_atom_site.") + tag + "\n";
  if (auth)
    for (char const* tag : {"auth_seq_id", "auth_comp_id", "auth_asym_id", "auth_atom_id"})
      text += std::string("_atom_site.") + tag + "\n";
  int id = 0, model = 1;
  auto row = [&](std::string const& element, std::string const& name, std::string const& compound,
                 std::string const& chain, std::string const& seq, std::string const& x, std::string const& number) {
    if (group) text += compound == "HOH" || compound == "SO4" ? "HETATM " : "ATOM ";
    text += std::to_string(++id) + " " + element + " " + name + " . " + compound + " " + chain + " 1 " + seq + " " + x +
            " 5.000 5.000 1.00 20.00 " + std::to_string(model);
    if (auth) text += " " + number + " " + compound + " " + chain + " " + name;
    text += "\n";
  };
  for (; model <= models; ++model) {
    for (std::string const& r : entry.rows) {
      std::vector<std::string> const c = Columns(r);
      row(c[2], c[3], c[5], c[6], c[8], c[kX], c[16]);
    }
    // Three waters, one with its hydrogens, and a sulphate.
    row("O", "O", "HOH", "B", ".", "40.000", "1");
    row("O", "O", "HOH", "B", ".", "43.000", "2");
    row("H", "H1", "HOH", "B", ".", "43.500", "2");
    row("H", "H2", "HOH", "B", ".", "42.500", "2");
    row("O", "O", "HOH", "B", ".", "46.000", "3");
    for (char const* name : {"S", "O1", "O2", "O3", "O4"})
      row(name[0] == 'S' ? "S" : "O", name, "SO4", "C", ".", "50.000", "1");
  }
  return text + "#\n";
}

// mmdb2 reads no such row of a table without group_PDB, and lays those of a chain in one
// residue in a table with it.
TEST_F(CifReadingTest, WatersOfALabelOnlyTableAreRead) {
  for (bool group : {false, true})
    for (int models : {1, 2}) {
      SCOPED_TRACE(std::string(group ? "group_PDB, " : "no group_PDB, ") + std::to_string(models) + " models");
      ExpectReadAsTwin(LabelOnly(false, group, models), LabelOnly(true, group, models));
      CMMUTManager mol;
      ASSERT_EQ(ReadCoordinateFile(mol, Store("labels.cif", LabelOnly(false, group, models))).status, 0);
      ASSERT_EQ(mol.GetNumberOfModels(), models);
      // Each model's waters numbered as the first model's.
      CChain* const waters = mol.GetChain(models, "B");
      ASSERT_NE(waters, nullptr);
      ASSERT_EQ(waters->GetNumberOfResidues(), 3);
      EXPECT_EQ(waters->GetResidue(1)->GetSeqNum(), 2);
      EXPECT_EQ(waters->GetResidue(1)->GetNumberOfAtoms(), 3);
      ASSERT_NE(mol.GetChain(models, "C"), nullptr);
      EXPECT_EQ(mol.GetChain(models, "C")->GetNumberOfResidues(), 1);
    }
}

// mmdb2 ends the atoms of a table without group_PDB at the first row whose auth_seq_id is absent
// and calls that a success: such a table is refused at that row.
TEST_F(CifReadingTest, ATableTheLibraryStopsInIsRefusedAtTheRowItLeft) {
  std::string const table = LabelOnly(true);
  int const rows = int(Entry().rows.size()) + 10;
  // The first water's row and the last row, their auth_seq_id last but three.
  struct Case {
    char const* at;
    int read;
    char const* kept;
  } const cases[] = {{" HOH B 1 . 40.000", rows - 10, " HOH B O"}, {" SO4 C 1 . 50.000 5.000 5.000 1.00 20.00 1 1 SO4 C O4", rows - 1, " SO4 C O4"}};
  for (auto const& c : cases)
    for (char const* absent : {".", "?"}) {
      SCOPED_TRACE(std::string(c.kept) + " " + absent);
      size_t const begin = table.rfind('\n', table.find(c.at)) + 1;
      std::string const row = table.substr(begin, table.find('\n', begin) - begin);
      int const line = 1 + int(std::count(table.begin(), table.begin() + std::ptrdiff_t(begin), '\n'));
      std::string const stopped =
          row.substr(0, row.size() - std::string(c.kept).size() - 2) + " " + absent + c.kept;
      std::string const text = table.substr(0, begin) + stopped + table.substr(begin + row.size());
      ExpectRefused(text, ": line " + std::to_string(line) + ": reading stopped at this _atom_site row, " +
                              std::to_string(c.read) + " of " + std::to_string(rows) + " rows read (" + stopped + ")");
    }
  // In a later model, every model's rows counted.
  Table two = Models({"1", "2"});
  std::vector<std::string> c = Columns(two.rows[300]);
  c[16] = ".";
  two.rows[300] = Joined(c);
  two.head.erase(two.head.find("_atom_site.group_PDB\n"), sizeof "_atom_site.group_PDB\n" - 1);
  for (std::string& r : two.rows) r = r.substr(r.find(' ') + 1);
  ExpectRefused(two.Text(), ": line " + std::to_string(int(std::count(two.head.begin(), two.head.end(), '\n')) + 301) +
                                ": reading stopped at this _atom_site row, 300 of " + std::to_string(two.rows.size()) +
                                " rows read (" + two.rows[300] + ")");
  // mmdb2 makes no atom of an atom written as single items: no row of a loop is left out, and the
  // text reads, without atoms, as before.
  std::string single = "data_ONE\n";
  std::vector<std::string> const tags = Columns(Entry().head.substr(Entry().head.find("_atom_site.")));
  std::vector<std::string> const values = Columns(Entry().rows.front());
  ASSERT_EQ(tags.size(), values.size());
  for (size_t i = 0; i < tags.size(); ++i) single += tags[i] + " " + values[i] + "\n";
  CMMUTManager mol;
  CoordinateReading const r = ReadCoordinateFile(mol, Store("single.cif", single));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(Atoms(mol), 0);
}

// mmdb2 reads a line into a buffer of 4,095 characters and passes over what is past it.
TEST_F(CifReadingTest, LongLinesAreBrokenBetweenTheirTokens) {
  Table entry = Entry();
  // A note of words in quotes, which no line break may split.
  std::string const words = "'" + std::string(120, 'w') + " and more words " + std::string(80, 'v') + "'";
  Table const noted = Noted(entry, words);
  // One line of exactly 4,096 characters: the first rows, the blanks between them widened.
  Table exact = entry;
  std::string line;
  size_t used = 0;
  while (line.size() + 1 + exact.rows[used].size() < 4096 - 40) line += (line.empty() ? "" : " ") + exact.rows[used++];
  line.replace(line.find(' '), 1, std::string(4096 - line.size() + 1, ' '));
  ASSERT_EQ(line.size(), 4096u);
  exact.rows.erase(exact.rows.begin(), exact.rows.begin() + std::ptrdiff_t(used));
  exact.rows.insert(exact.rows.begin(), line);
  auto rowsALine = [](Table t, size_t n) {
    Table joined{t.head, {}, t.tail};
    for (size_t i = 0; i < t.rows.size(); i += n) {
      std::string row;
      for (size_t k = i; k < i + n && k < t.rows.size(); ++k) row += (row.empty() ? "" : " ") + t.rows[k];
      joined.rows.push_back(row);
    }
    return joined.Text();
  };
  struct Case {
    char const* name;
    std::string text, twin;
  } const cases[] = {
      {"60 rows a line", rowsALine(entry, 60), entry.Text()},
      {"every row on one line", rowsALine(entry, entry.rows.size()), entry.Text()},
      {"a line of 4096", exact.Text(), entry.Text()},
      {"quoted words", rowsALine(noted, 30), noted.Text()},
      // What mmdb2 reads past its buffer is no comment.
      {"a comment after",
       [&] {
         std::string t = rowsALine(entry, 30);
         return t.insert(t.find('\n', entry.head.size()), " # " + std::string(2000, 'c'));
       }(),
       entry.Text()},
      {"CR LF", Crlf(rowsALine(entry, 60)), entry.Text()},
      {"a text field after", rowsALine(entry, 60) + "_pdbx_note.text\n;\n" + std::string(5000, 'n') + "\n;\n",
       entry.Text() + "_pdbx_note.text\n;\n" + std::string(5000, 'n') + "\n;\n"},
      {"label-only",
       [] {
         std::string const t = LabelOnly(false);
         std::string out;
         for (char c : t.substr(t.find("\n1 "))) out += c == '\n' ? ' ' : c;
         return t.substr(0, t.find("\n1 ")) + "\n" + out + "\n";
       }(),
       LabelOnly(false)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectReadAsTwin(c.text, c.twin);
  }
  // A refusal names the file's line, past lines broken before it.
  {
    Table t = entry;
    size_t const row = 130;
    std::vector<std::string> c = Columns(t.rows[row]);
    c[kX] = "?";
    t.rows[row] = Joined(c);
    std::string const path = Store("unread.cif", rowsALine(t, 60));
    CMMUTManager mol;
    CoordinateReading const r = ReadCoordinateFile(mol, path);
    int const line = 1 + int(std::count(t.head.begin(), t.head.end(), '\n')) + int(row / 60);
    std::string const start = "cannot read " + path + ": line " + std::to_string(line) +
                              ": Numerical information in ATOM record is not recognized. (";
    EXPECT_EQ(r.message.substr(0, start.size()), start);
    EXPECT_NE(r.message.find(t.rows[row]), std::string::npos) << r.message;
  }
  // A value no line holds alone is refused at its line, by its own length.
  Table single = Noted(entry, "n");
  std::vector<std::string> c = Columns(single.rows[3]);
  c[kModel] = "'" + std::string(5005, 'x') + "'";
  single.rows[3] = Joined(c);
  int const row = 1 + int(std::count(single.head.begin(), single.head.end(), '\n')) + 3;
  ExpectRefused(single.Text(),
                ": line " + std::to_string(row) + ": a value of 5005 characters, more than a line of 4095 holds");
  c[kModel] = std::string(4096, 'x');
  single.rows[3] = Joined(c);
  ExpectRefused(single.Text(),
                ": line " + std::to_string(row) + ": a value of 4096 characters, more than a line of 4095 holds");
  // One of 4,095 characters has a line of its own.
  c[kModel] = "'" + std::string(4093, 'x') + "'";
  single.rows[3] = Joined(c);
  CMMUTManager mol;
  CoordinateReading const r = ReadCoordinateFile(mol, Store("fits.cif", single.Text()));
  EXPECT_EQ(r.status, 0) << r.message;
  EXPECT_EQ(Atoms(mol), int(single.rows.size()));
}

// mmdb2 reports a value it cannot read as a number in a fixed array; a value of an item it does
// not read is no such value.
TEST_F(CifReadingTest, LongValuesOfItemsTheLibraryDoesNotReadAreRead) {
  Table const entry = Entry();
  for (size_t length : {155, 300, 4000}) {
    SCOPED_TRACE(length);
    ExpectReadAsTwin(Noted(entry, std::string(length, 'z')).Text(), Noted(entry, "z").Text());
  }
  // Those it reads as numbers stay bounded.
  for (char const* item : {"Cartn_x_esd", "Cartn_y_esd", "Cartn_z_esd", "occupancy_esd", "B_iso_or_equiv_esd"}) {
    SCOPED_TRACE(item);
    Table t = entry;
    t.head.insert(t.head.find("_atom_site.pdbx_PDB_model_num"), std::string("_atom_site.") + item + "\n");
    for (std::string& r : t.rows) r.insert(r.rfind(' '), " 0.1");
    std::vector<std::string> c = Columns(t.rows[0]);
    c[kModel] = std::string(155, 'n');
    t.rows[0] = Joined(c);
    int const line = 1 + int(std::count(t.head.begin(), t.head.end(), '\n'));
    ExpectRefused(t.Text(),
                  ": line " + std::to_string(line) + ": _atom_site." + item + " is 155 characters long, more than " +
                      std::to_string(200 - 1 - 5 - 5 - 11 - 6 - (sizeof "_atom_site." - 1) - std::string(item).size()));
  }
}

// CIF's reserved words are the same in any case.
TEST_F(CifReadingTest, ReservedWordsReadInAnyCase) {
  std::string const text = Entry().Text();
  auto replaced = [&](std::string t, std::string const& word, std::string const& with) {
    for (size_t at = t.find(word); at != std::string::npos; at = t.find(word, at + with.size()))
      t.replace(at, word.size(), with);
    return t;
  };
  // A text field and a quoted value that hold the words stay as they are.
  std::string const field = "_struct_keywords.text\n;LOOP_ and\nDATA_X\n;\n_pdbx_note.text 'LOOP_'\n";
  struct Case {
    char const* name;
    std::string text, twin;
  } const cases[] = {
      {"LOOP_", replaced(text, "loop_", "LOOP_"), text},
      {"DATA_", replaced(text, "data_", "DATA_"), text},
      {"mixed case", replaced(replaced(text, "loop_", "Loop_"), "data_", "Data_"), text},
      {"DATA_ after a comment", "# written by hand\n" + replaced(text, "data_", "DATA_"), "# written by hand\n" + text},
      {"DATA_ not on the first line", "some words\n" + replaced(text, "data_", "DATA_"), "some words\n" + text},
      {"in fields and quotes", replaced(text, "loop_", "LOOP_") + field, text + field},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectReadAsTwin(c.text, c.twin);
  }
  // The keywords keep their words as written.
  CMMUTManager mol;
  ASSERT_EQ(ReadCoordinateFile(mol, Store("keywords.cif", replaced(text, "loop_", "LOOP_") + field)).status, 0);
  std::string const written = Written(mol, "keywords");
  EXPECT_NE(written.find("KEYWDS    LOOP_ and DATA_X"), std::string::npos) << written.substr(0, 400);
  // GLOBAL_ is global_, which mmdb2 refuses in a data block.
  std::string const global = replaced(text, "#\nloop_\n_struct_sheet", "global_\nloop_\n_struct_sheet");
  CMMUTManager upper, lower;
  std::string const upperPath = Store("upper.cif", replaced(global, "global_", "GLOBAL_"));
  std::string const lowerPath = Store("lower.cif", global);
  CoordinateReading const u = ReadCoordinateFile(upper, upperPath), l = ReadCoordinateFile(lower, lowerPath);
  EXPECT_NE(l.status, 0);
  EXPECT_EQ(u.status, l.status);
  EXPECT_EQ(u.message.substr(u.message.find(".cif:")), l.message.substr(l.message.find(".cif:")));
}

// mmdb2 names a value it cannot read by its tag and its row counted from 0; the reading names
// the file's line and quotes it, as it does for a line mmdb2 stopped at.
TEST_F(CifReadingTest, AValueTheLibraryCannotReadIsRefusedAtItsLine) {
  Table const entry = Entry();
  int const first = 1 + int(std::count(entry.head.begin(), entry.head.end(), '\n'));
  struct Case {
    char const* name;
    size_t row, column;
    char const* value;
    char const* reason;
  } const cases[] = {
      {"? for x", 5, kX, "?", "Numerical information in ATOM record is not recognized."},
      {"word for z", 0, kX + 2, "x1.0", "Numerical information in ATOM record is not recognized."},
      {". for y", 40, kX + 1, ".", "Numerical information in ATOM record is not recognized."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Table t = entry;
    std::vector<std::string> columns = Columns(t.rows[c.row]);
    columns[c.column] = c.value;
    t.rows[c.row] = Joined(columns);
    // mmdb2's own code.
    mmdb::Manager library;
    std::string const path = Store("library.cif", t.Text());
    int const status = library.ReadCoorFile(path.c_str());
    ASSERT_GT(status, 0);
    ExpectRefused(t.Text(),
                  ": line " + std::to_string(first + int(c.row)) + ": " + c.reason + " (" + t.rows[c.row] + ")",
                  status);
  }
}

// `lines` lines of free text.
std::string FreeText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + " of a free text about the model\n";
  return text;
}

// mmdb2's parse of a text field grows as the square of its lines: a long field, of a category
// mmdb2 reads or not and with either line end, is parsed short and its value put in the parse as
// mmdb2's own parse makes it.
TEST_F(CifReadingTest, LongTextFieldsOfEveryCategoryReadAsTheLibraryReadsThem) {
  std::string const text = Entry().Text();
  auto crlf = Crlf;
  struct Case {
    char const* tag;
    bool returns;
  } const cases[] = {
      {"_pdbx_struct_details.text", false}, {"_pdbx_struct_details.text", true}, {"_struct.pdbx_descriptor", false},
      {"_struct.pdbx_descriptor", true},    {"_exptl.details", false},           {"_exptl.details", true},
      {"_struct_keywords.text", false},     {"_struct_keywords.text", true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.returns ? " CR LF" : " LF"));
    // Blanks at the lines' ends and lines of blanks are the value's too.
    std::string const field =
        c.tag + std::string("\n;first line  \n") + FreeText(1500) + "  \n\n" + FreeText(1500) + ";\n";
    std::string const with = c.returns ? crlf(text + field) : text + field;
    std::string const path = Store("field.cif", with);
    CMMUTManager mol;
    mmdb::Manager library;
    CoordinateReading const r = ReadCoordinateFile(mol, path);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.message, "");
    ASSERT_EQ(library.ReadCoorFile(path.c_str()), 0);
    EXPECT_EQ(Written(mol, "read"), Written(library, "library"));
    // Of a line longer than mmdb2 reads whole it keeps the first part only: such a field reads as
    // the text read whole does (a comment holding the markers' first byte keeps any field from
    // being made short).
    std::string const wide = c.tag + std::string("\n;\n") + FreeText(1500) + std::string(5000, 'w') + "\n" +
                             FreeText(1500) + ";\n";
    CMMUTManager wideMol, whole;
    ASSERT_EQ(ReadCoordinateFile(wideMol, Store("wide.cif", c.returns ? crlf(text + wide) : text + wide)).status, 0);
    ASSERT_EQ(ReadCoordinateFile(whole, Store("whole.cif", text + "#\x01\n" + wide)).status, 0);
    EXPECT_EQ(Written(wideMol, "wide"), Written(whole, "whole"));
    // In a loop as well.
    std::string const loop = std::string("loop_\n") + c.tag + "\n" + c.tag + "_extra\n;\n" + FreeText(2000) + ";\nx\n";
    std::string const looped = Store("loop.cif", c.returns ? crlf(text + loop) : text + loop);
    CMMUTManager inLoop;
    mmdb::Manager libraryLoop;
    ASSERT_EQ(ReadCoordinateFile(inLoop, looped).status, 0);
    ASSERT_EQ(libraryLoop.ReadCoorFile(looped.c_str()), 0);
    EXPECT_EQ(Written(inLoop, "read-loop"), Written(libraryLoop, "library-loop"));
  }
  // A field of 200,000 lines: the model as without it, the value kept whole.
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.returns ? " CR LF" : " LF"));
    std::string const field = c.tag + std::string("\n;\n") + FreeText(200000) + ";\n";
    CMMUTManager mol, plain;
    CoordinateReading const r =
        ReadCoordinateFile(mol, Store("long.cif", c.returns ? crlf(text + field) : text + field));
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(ReadCoordinateFile(plain, Store("plain.cif", text)).status, 0);
    EXPECT_EQ(Atoms(mol), Atoms(plain));
    mol.WritePDBASCII(dir_.file("long.pdb").c_str());
    plain.WritePDBASCII(dir_.file("plain.pdb").c_str());
    auto atoms = [](std::string const& pdb) {
      std::string out;
      std::istringstream in(pdb);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("ATOM", 0) == 0 || line.rfind("HELIX", 0) == 0 || line.rfind("SHEET", 0) == 0)
          out += line + "\n";
      return out;
    };
    EXPECT_EQ(atoms(qeltest::ReadFile(dir_.file("long.pdb"))), atoms(qeltest::ReadFile(dir_.file("plain.pdb"))));
    // mmdb2 keeps the keywords, their lines run together.
    if (std::string(c.tag) == "_struct_keywords.text") {
      mol.WriteCIFASCII(dir_.file("long.cif").c_str());
      std::string const written = qeltest::ReadFile(dir_.file("long.cif"));
      EXPECT_NE(written.find("\nline 0 of a free text about the model line 1 of"), std::string::npos);
      EXPECT_NE(written.find("line 199998 of a free text about the model line 199999 of a free text about the model"),
                std::string::npos);
    }
  }
}

}  // namespace
