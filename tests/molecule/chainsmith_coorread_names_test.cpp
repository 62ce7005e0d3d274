// The coordinate reading of files of every age: the pre-1996 PDB layout with an entry code and
// line number where the element and charge now stand, elements taken from atom names, and mmCIF
// atom_site loops that carry only the label items.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "molecule/coorread.h"
#include "molecule/mmut_manager.h"
#include "tests/harness/capture.h"

namespace {

char const kEntries[] = "/usr/share/doc/mustang-testdata/examples/pdbs/";

std::vector<std::string> AtomLines(std::string const& entry) {
  std::string const text = qeltest::ReadFile(kEntries + entry + ".pdb");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t const end = text.find('\n', at);
    std::string const line = text.substr(at, end - at);
    if (line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0) lines.push_back(line);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::string Padded(std::string line, std::size_t width) {
  line.resize(width, ' ');
  return line;
}

struct AtomRecord {
  std::string name, element, residue, chain, segment;
  int seq = 0;
  double charge = 0.0, x = 0.0;
  bool operator==(AtomRecord const& o) const {
    return name == o.name && element == o.element && residue == o.residue && chain == o.chain &&
           segment == o.segment && seq == o.seq && charge == o.charge && x == o.x;
  }
};

std::ostream& operator<<(std::ostream& out, AtomRecord const& a) {
  return out << "[" << a.name << "] [" << a.element << "] " << a.residue << " " << a.chain << a.seq
             << " seg [" << a.segment << "] charge " << a.charge;
}

class FilesOfEveryAge : public ::testing::Test {
 protected:
  // Reads the text; the atoms of model 1 in file order, and the residues of model 1.
  std::vector<AtomRecord> Read(std::string const& name, std::string const& text, int* residues = nullptr,
                               std::vector<int>* structure = nullptr) {
    std::string const path = dir_.file(name);
    qeltest::WriteFile(path, text);
    CMMUTManager mol;
    CoordinateReading const reading = ReadCoordinateFile(mol, path);
    EXPECT_EQ(reading.status, 0) << reading.message;
    std::vector<AtomRecord> atoms;
    CModel* model = mol.GetModel(1);
    if (!model) return atoms;
    if (residues) *residues = model->GetNumberOfResidues();
    if (structure) {
      model->CalcSecStructure(true);
      for (int c = 0; c < model->GetNumberOfChains(); ++c)
        for (int r = 0; r < model->GetNumberOfResidues(c); ++r) structure->push_back(model->GetResidue(c, r)->SSE);
    }
    mmdb::PPAtom table = nullptr;
    int n = 0;
    mol.GetAtomTable(table, n);
    for (int i = 0; i < n; ++i) {
      CAtom* a = table[i];
      if (!a || a->Ter || a->GetModelNum() != 1) continue;
      atoms.push_back({a->name, a->element, a->GetResName(), a->GetChainID(), a->segID, a->GetSeqNum(), a->charge,
                       a->x});
    }
    return atoms;
  }
  qeltest::TempDir dir_;
};

// An entry written in the old layout, its line numbers running past 100 and 1000 (where the
// digits fall into the element columns), reads atom for atom as the same lines with columns
// 73-80 blank: elements from the names, no charge, no segment.
TEST_F(FilesOfEveryAge, TheOldLayoutReadsAsItsBlankedTwin) {
  std::vector<std::string> const lines = AtomLines("1zaa1");
  ASSERT_GT(lines.size(), 200u) << "needs mustang-testdata";
  std::string old_layout, blanked;
  int number = 890;
  for (std::string const& line : lines) {
    char columns[16];
    std::snprintf(columns, sizeof columns, "1ZAA%4d", ++number);
    old_layout += Padded(line, 72) + columns + "\n";
    blanked += Padded(line, 80) + "\n";
  }
  int old_residues = 0, blank_residues = 0;
  std::vector<int> old_structure, blank_structure;
  std::vector<AtomRecord> const old_atoms = Read("old.pdb", old_layout + "END\n", &old_residues, &old_structure);
  std::vector<AtomRecord> const blank_atoms = Read("blank.pdb", blanked + "END\n", &blank_residues, &blank_structure);
  ASSERT_EQ(old_atoms.size(), lines.size());
  ASSERT_EQ(old_atoms.size(), blank_atoms.size());
  int carbon = 0;
  for (std::size_t i = 0; i < old_atoms.size(); ++i) {
    EXPECT_EQ(old_atoms[i], blank_atoms[i]) << "atom " << i + 1;
    carbon += old_atoms[i].element == " C";
  }
  EXPECT_GT(carbon, 100);
  EXPECT_EQ(old_residues, blank_residues);
  EXPECT_EQ(old_structure, blank_structure);
  int helix = 0;
  for (int code : old_structure) helix += code == 6;
  EXPECT_GT(helix, 5);
}

// An element field that names no element gives way to the atom name, read as the wwPDB rules
// place names in columns 13-16; a field that names one is kept, and so is the field when the
// name gives nothing.
TEST_F(FilesOfEveryAge, ElementsComeFromTheNameWhenTheFieldNamesNone) {
  struct Case {
    char const* name;
    char const* residue;
    char const* field;
    char const* element;
  } const cases[] = {
      {" CA ", "ALA", "X1", " C"},  // carbon alpha: a one-letter element stands in column 14
      {"CA  ", " CA", "X1", "CA"},  // calcium: a two-letter element fills columns 13-14
      {"1HB ", "ALA", "X1", " H"},  // a digit in column 13
      {"HG21", "THR", "X1", " H"},  // four characters from column 13: a hydrogen
      {"HG  ", " HG", "X1", "HG"},  // mercury
      {"ZN  ", " ZN", "X1", "ZN"},
      {"FE  ", "HEM", "??", "FE"},
      {" OXT", "ALA", "X1", " O"},
      {" SG ", "CYS", "  ", " S"},  // a blank field
      {"CA  ", " CA", " C", " C"},  // a field that names an element is kept
      {"?   ", "UNK", "X1", "X1"},  // no element in the name either
      // A blank field, where the reading library's own guess from the name differs.
      {"HG21", "THR", "  ", " H"},
      {"HO2'", "  A", "  ", " H"},
      {"CA  ", " CA", "  ", "CA"},
      {" CA ", "ALA", "  ", " C"},
      {"HG  ", " HG", "  ", "HG"},
      {" HG ", "SER", "  ", " H"},
      {" CD ", "GLU", "  ", " C"},
      {"CD  ", " CD", "  ", "CD"},
      {"SE  ", "MSE", "  ", "SE"},
      {" P  ", "  A", "  ", " P"},
      {"H5''", "  A", "  ", " H"},
  };
  std::string text;
  int serial = 0;
  for (Case const& c : cases) {
    ++serial;
    char line[96];
    std::snprintf(line, sizeof line, "HETATM%5d %4s %3s A%4d    %8.3f%8.3f%8.3f  1.00 20.00          %2s  \n",
                  serial, c.name, c.residue, serial, 3.0 * serial, 0.0, 0.0, c.field);
    text += line;
  }
  std::vector<AtomRecord> const atoms = Read("names.pdb", text + "END\n");
  ASSERT_EQ(atoms.size(), std::size(cases));
  for (std::size_t i = 0; i < atoms.size(); ++i)
    EXPECT_EQ(atoms[i].element, cases[i].element) << "[" << cases[i].name << "]";
}

// Records cut short before the element field (at the occupancy or after the temperature
// factor) take the element of their name, their other fields read as they stand.
TEST_F(FilesOfEveryAge, ShortRecordsTakeTheElementOfTheirName) {
  std::string const text =
      "ATOM      1 HG21 THR A   1      11.000   2.000   3.000  0.50 17.00\n"
      "ATOM      2  OG1 THR A   1      12.000   2.000   3.000\r\n"
      "HETATM    3 ZN    ZN A 101      13.000   2.000   3.000  1.00 30.00      \n"
      "END\n";
  std::string const path = dir_.file("short.pdb");
  qeltest::WriteFile(path, text);
  CMMUTManager mol;
  CoordinateReading const reading = ReadCoordinateFile(mol, path);
  ASSERT_EQ(reading.status, 0) << reading.message;
  mmdb::PPAtom table = nullptr;
  int n = 0;
  mol.GetAtomTable(table, n);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(table[0]->element, " H");
  EXPECT_STREQ(table[1]->element, " O");
  EXPECT_STREQ(table[2]->element, "ZN");
  EXPECT_EQ(table[0]->occupancy, 0.5);
  EXPECT_EQ(table[0]->tempFactor, 17.0);
  EXPECT_EQ(table[2]->tempFactor, 30.0);
  EXPECT_EQ(table[1]->x, 12.0);
  for (int i = 0; i < n; ++i) EXPECT_STREQ(table[i]->segID, "") << i;
}

// Today's layout is left as it is: a segment with digits in columns 73-76, an element and a
// charge in 77-80, a charge beside a blank element.
TEST_F(FilesOfEveryAge, TodaysLayoutKeepsSegmentElementAndCharge) {
  struct Case {
    char const* name;
    char const* residue;
    char const* columns;  // 73-80
    char const* segment;
    char const* element;
    double charge;
  } const cases[] = {
      {"ZN  ", " ZN", "S123ZN2+", "S123", "ZN", 2.0},
      {" OD1", "ASP", "1234 O1-", "1234", " O", -1.0},
      {" NZ ", "LYS", "     N1+", "", " N", 1.0},
      {" NZ ", "LYS", "P1    1+", "P1", " N", 1.0},
      {" CA ", "GLY", "A1   C  ", "A1", " C", 0.0},
  };
  std::string text;
  int serial = 0;
  for (Case const& c : cases) {
    ++serial;
    char line[96];
    std::snprintf(line, sizeof line, "HETATM%5d %4s %3s A%4d    %8.3f%8.3f%8.3f  1.00 20.00      %-8s\n", serial,
                  c.name, c.residue, serial, 3.0 * serial, 0.0, 0.0, c.columns);
    text += line;
  }
  std::vector<AtomRecord> const atoms = Read("today.pdb", text + "END\n");
  ASSERT_EQ(atoms.size(), std::size(cases));
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    EXPECT_EQ(atoms[i].segment, cases[i].segment) << cases[i].columns;
    EXPECT_EQ(atoms[i].element, cases[i].element) << cases[i].columns;
    EXPECT_EQ(atoms[i].charge, cases[i].charge) << cases[i].columns;
  }
}

// An atom_site loop of an entry with both the label and the auth items, and the same loop
// without the auth items, as alignment and conversion tools write it.
std::vector<std::string> const kAllAuth = {"seq_id", "comp_id", "asym_id", "atom_id"};

// `auth` names the auth items written (seq_id, comp_id, asym_id, atom_id), in their order.
std::string Cif(std::vector<std::string> const& lines, std::vector<std::string> const& auth) {
  std::string text = "data_test\n#\nloop_\n";
  for (char const* tag : {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
                          "label_asym_id", "label_entity_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x",
                          "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv"})
    text += std::string("_atom_site.") + tag + "\n";
  for (std::string const& item : auth) text += "_atom_site.auth_" + item + "\n";
  text += "_atom_site.pdbx_PDB_model_num\n";
  auto trimmed = [](std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  int id = 0;
  for (std::string const& line : lines) {
    std::string const name = trimmed(line.substr(12, 4)), residue = trimmed(line.substr(17, 3));
    std::string const chain = line.substr(21, 1), seq = trimmed(line.substr(22, 4));
    std::string const row = std::string(line.substr(0, 4) == "ATOM" ? "ATOM" : "HETATM") + " " +
                            std::to_string(++id) + " " + name.substr(0, 1) + " " + name + " . " + residue + " " +
                            chain + " 1 " + seq + " ? " + trimmed(line.substr(30, 8)) + " " +
                            trimmed(line.substr(38, 8)) + " " + trimmed(line.substr(46, 8)) + " 1.0 20.0";
    // Every fourth row runs over two lines.
    text += row + (id % 4 == 0 ? "\n" : " ");
    for (std::string const& item : auth)
      text += (item == "seq_id" ? seq : item == "comp_id" ? residue : item == "asym_id" ? chain : name) + " ";
    text += "1\n";
  }
  // A ligand whose atom name needs quotes.
  text += "HETATM 9001 O \"O1'\" . LIG B 2 901 ? 40.0 0.0 0.0 1.0 20.0 ";
  for (std::string const& item : auth)
    text += std::string(item == "seq_id" ? "901" : item == "comp_id" ? "LIG" : item == "asym_id" ? "B" : "\"O1'\"") + " ";
  text += "1\n";
  return text + "#\n";
}

TEST_F(FilesOfEveryAge, AnMmcifWithLabelItemsOnlyReadsAsItsTwinWithBoth) {
  std::vector<std::string> const lines = AtomLines("2drp1");
  ASSERT_GT(lines.size(), 200u) << "needs mustang-testdata";
  int label_residues = 0, both_residues = 0;
  std::vector<int> label_structure, both_structure;
  std::vector<AtomRecord> const label =
      Read("label.cif", Cif(lines, {}), &label_residues, &label_structure);
  std::vector<AtomRecord> const both = Read("both.cif", Cif(lines, kAllAuth), &both_residues, &both_structure);
  ASSERT_EQ(both.size(), lines.size() + 1);
  ASSERT_EQ(label.size(), both.size());
  for (std::size_t i = 0; i < label.size(); ++i) EXPECT_EQ(label[i], both[i]) << "atom " << i + 1;
  EXPECT_EQ(label.back().name, " O1'");
  EXPECT_EQ(label.back().seq, 901);
  EXPECT_EQ(label_residues, both_residues);
  EXPECT_GT(label_residues, 30);
  EXPECT_EQ(label_structure, both_structure);
}

// A loop that lacks only some auth items gets those, and keeps the ones it has.
TEST_F(FilesOfEveryAge, AnMmcifLackingSomeAuthItemsReadsAsItsTwinWithAll) {
  std::vector<std::string> const lines = AtomLines("2drp1");
  ASSERT_GT(lines.size(), 200u) << "needs mustang-testdata";
  int both_residues = 0;
  std::vector<AtomRecord> const both = Read("both.cif", Cif(lines, kAllAuth), &both_residues);
  for (std::vector<std::string> const& some :
       std::vector<std::vector<std::string>>{{"asym_id", "atom_id"}, {"seq_id"}, {"atom_id", "comp_id", "seq_id"}}) {
    int residues = 0;
    std::vector<AtomRecord> const partial = Read("some.cif", Cif(lines, some), &residues);
    ASSERT_EQ(partial.size(), both.size()) << some.size();
    for (std::size_t i = 0; i < partial.size(); ++i) EXPECT_EQ(partial[i], both[i]) << "atom " << i + 1;
    EXPECT_EQ(residues, both_residues);
  }
}

}  // namespace
