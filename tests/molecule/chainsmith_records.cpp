/*
 * Checks the record types of a molecule dictionary: atom energy types, bonds, elements, compound
 * groups and links. The first tests pin down the static code tables and what a lookup returns for
 * unknown text, because later results are stated in those codes. The readers are then fed rows of
 * CIF loops, one record per row, and report failure by a nonzero result. Reading takes values out
 * of the loop, so the order of reads matters. Elements look up their energy type in a dictionary,
 * so its atom list has to be filled first.
 */
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "molecule/qelsbase.h"
#include "tests/harness/capture.h"
#include "tests/molecule/dictfixtures.h"

namespace {

// A dictionary with no files: only its tables, filled by the test.
std::unique_ptr<CQelSBase> EmptyDictionary() {
  // Declared outside the lambda, which fills it by reference, so that it outlives the capture of
  // whatever the constructor prints.
  std::unique_ptr<CQelSBase> dict;
  qeltest::Capture([&] { dict = std::make_unique<CQelSBase>("", "", "", "", "", ""); });
  return dict;
}

TEST(DictTables, HydrogenBondClasses) {
  const char* const letters[] = {"U", "N", "H", "D", "B", "A"};
  ASSERT_EQ(CLibAtom::nHbCodes, 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(CLibAtom::hbCharCode[i], letters[i]);
    EXPECT_EQ(CLibAtom::hbCode[i], i);
    EXPECT_EQ(CLibAtom::encodeHbType(letters[i]), i);
    CLibAtom a;
    a.hbType = i;
    EXPECT_EQ(a.getHBType(), letters[i]);
  }
  // Lookup wants the whole text in the right case: "a" is not "A", and "DA" gains nothing from its
  // leading D. Failure gives 0, the code of "U".
  for (const char* other : {"", "X", "a", "DA"}) EXPECT_EQ(CLibAtom::encodeHbType(other), 0) << other;
  EXPECT_EQ(CLibAtom::encodeHbType(nullptr), 0);
  CLibAtom a;
  // Six is the first position past the table and so tests the bound itself; such codes read back
  // as "U".
  for (int code : {7, -1, 6}) {
    a.hbType = code;
    EXPECT_EQ(a.getHBType(), "U") << code;
  }
}

TEST(DictTables, BondTypes) {
  const struct {
    const char* word;
    int code;
  } table[] = {{"single", 1}, {"double", 2}, {"triple", 3}, {"aromatic", 4}, {"deloc", 6}, {"metal", 5}};
  ASSERT_EQ(CLibBond::nBondCodes, 6);
  // Position and code differ at the end of this table: "deloc" sits at 4 with code 6, "metal" at 5
  // with code 5. A code must not be used as an index.
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(CLibBond::bondCharCode[i], table[i].word);
    EXPECT_EQ(CLibBond::bondCode[i], table[i].code);
    EXPECT_EQ(CLibBond::encodeBondType(table[i].word), table[i].code);
  }
  for (const char* other : {"", "Single", "sing", "quadruple"}) EXPECT_EQ(CLibBond::encodeBondType(other), 0);
  EXPECT_EQ(CLibBond::encodeBondType(nullptr), 0);
}

TEST(DictTables, GroupNames) {
  // Names must fit exactly: "D-saccharid" is 7, but the longer "D-saccharide" is unknown and gets
  // 13. "pyranose" shares 6 with "saccharide", so a code does not lead back to one name.
  const struct {
    const char* name;
    int code;
  } cases[] = {{"peptide", 0},     {"D-peptide", 1},   {"L-peptide", 2},    {"DNA/RNA", 3},
               {"DNA", 4},         {"RNA", 5},         {"saccharide", 6},   {"pyranose", 6},
               {"D-saccharid", 7}, {"L-saccharid", 8}, {"solvent", 9},      {"non-polymer", 11},
               {"*", -1},          {"Peptide", 13},    {"D-saccharide", 13}, {"", 13},
               {"**", 13}};
  for (const auto& c : cases) {
    EXPECT_EQ(CCompoundGroup::GetCifGroupCode(c.name), c.code) << c.name;
    CCompoundGroup g;
    g.Set(c.name);
    EXPECT_EQ(g.group, c.code) << c.name;
  }
  // Null and empty text differ: null counts as any group, -1, while "" above is an unknown name,
  // 13.
  EXPECT_EQ(CCompoundGroup::GetCifGroupCode(nullptr), -1);
  ASSERT_EQ(CCompoundGroup::nGroupNames, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(CCompoundGroup::GetCifGroupCode(CCompoundGroup::cifGroupNames[i]), CCompoundGroup::groupCode[i]);
  CCompoundGroup g;
  EXPECT_EQ(g.group, -1);
  g.Set(9);
  EXPECT_EQ(g.group, 9);
}

TEST(DictTables, GroupMatch) {
  // The row is the group's own code, the column the code it is asked about. The relation has a
  // direction: row 0 has a 1 in column 1, but row 1 has a 0 in column 0, so a peptide accepts a
  // D-peptide and not the reverse.
  const char* const rows[13] = {"1110000000001", "0100000000001", "0010000000001", "0001110000001",
                                "0000100000001", "0000010000001", "0000001110001", "0000000111101",
                                "0000000111101", "0000000111101", "0000000111101", "0000000000011",
                                "1111111111111"};
  for (int r = 0; r < 13; ++r) {
    CCompoundGroup g;
    g.Set(r);
    for (int c = 0; c < 13; ++c) {
      EXPECT_EQ(CCompoundGroup::groupMatch[r][c], rows[r][c] - '0') << r << "," << c;
      EXPECT_EQ(g.Match(c), rows[r][c] - '0') << r << "," << c;
    }
  }
  // Outside the table: any group matches everything, other codes nothing.
  const struct {
    // -1 means any on either side, even against 13, but -5 is as foreign as 13 is. Row 12, all
    // ones, still refuses 13 because the table has no such column.
    int row, column, match;
  } outside[] = {{-1, 0, 1}, {-1, 13, 1}, {0, -1, 1}, {13, 0, 0}, {13, 12, 0}, {13, 13, 0},
                 {12, 13, 0}, {0, 13, 0},  {2, 99, 0}, {-5, 0, 0}};
  for (const auto& c : outside) {
    CCompoundGroup g;
    g.Set(c.row);
    EXPECT_EQ(g.Match(c.column), c.match) << c.row << "," << c.column;
  }
}

TEST(DictElements, JustifyAndConstructors) {
  const struct {
    const char* element;
    const char* name;
    const char* altName;
  } cases[] = {{"C", " C", "C "}, {"CL", "CL", "CL"}, {"O", " O", "O "}, {"FE", "FE", "FE"}, {"", "", ""}};
  for (const auto& c : cases) {
    char out[10];
    CLibElement::Justify(c.element, out);
    EXPECT_STREQ(out, c.name);
    // A one-letter element stands in the second of two columns in name and in the first in
    // altName; two letters fill both, so the names agree. The 4 is stored as the energy type with
    // no dictionary at hand.
    CLibElement e(c.element, 4);
    EXPECT_STREQ(e.name, c.name);
    EXPECT_STREQ(e.altName, c.altName);
    EXPECT_EQ(e.libAtomType, 4);
    EXPECT_EQ(e.bondRadius, 0.0);
  }
  CLibElement e;
  EXPECT_STREQ(e.name, "");
  EXPECT_EQ(e.libAtomType, 0);
  EXPECT_EQ(e.bondRadius, 0.0);
  CLibElement longName("ABCDEFGHIJKLMNOP", 1);
  EXPECT_STREQ(longName.name, "ABCDEFGHI");
  // A pointer does not carry the array's length, so a smaller buffer has to pass its size: 4
  // leaves three letters and the end mark.
  char small[4];
  CLibElement::Justify("ABCDEFG", small, sizeof small);
  EXPECT_STREQ(small, "ABC");
}

TEST(DictRecords, ConstructorsStartEmpty) {
  CLibAtom a;
  EXPECT_STREQ(a.type, "");
  EXPECT_STREQ(a.element, "");
  EXPECT_EQ(a.hbType, 0);
  EXPECT_EQ(a.vdwRadius + a.vdwhRadius + a.ionRadius + a.surfacePotentialCharge, 0.0);
  CLibBond b;
  EXPECT_STREQ(b.atomType1, "");
  EXPECT_STREQ(b.atomType2, "");
  EXPECT_EQ(b.type, 0);
  EXPECT_EQ(b.length, 0.0);
  QelCLink l;
  EXPECT_STREQ(l.id, "");
  for (const QelCLinkGroup* g : {&l.first, &l.second}) {
    EXPECT_STREQ(g->compId, "");
    EXPECT_STREQ(g->modId, "");
    EXPECT_STREQ(g->atomId, "");
    EXPECT_EQ(g->group, -1);
  }
}

TEST(DictLinks, EndTest) {
  QelCLinkGroup any;
  for (int code : {-1, 0, 3, 11, 12, 13, 50})
    EXPECT_TRUE(any.Match(code, "ALA", "CA")) << code;

  QelCLinkGroup peptide;
  EXPECT_EQ(peptide.Set(nullptr, nullptr, "peptide", nullptr), 0);
  EXPECT_TRUE(peptide.Match(2, "ALA", "N"));
  EXPECT_FALSE(peptide.Match(3, "ALA", "N"));  // row 0, column 3
  EXPECT_TRUE(peptide.Match(12, "ALA", "N"));
  EXPECT_FALSE(peptide.Match(13, "ALA", "N"));
  EXPECT_FALSE(peptide.Match(-7, "ALA", "N"));

  QelCLinkGroup custom;
  // A misspelt group does not fall back to any: it becomes 13, so this end refuses even the right
  // residue and atom.
  EXPECT_EQ(custom.Set("CYS", "m", "Peptide", "SG"), 13);
  for (int code : {0, 12, 13}) EXPECT_FALSE(custom.Match(code, "CYS", "SG")) << code;

  QelCLinkGroup cys;
  cys.Set("CYS", "mod", nullptr, "SG");
  EXPECT_EQ(cys.group, -1);
  EXPECT_TRUE(cys.Match(0, "CYS", "SG"));
  EXPECT_FALSE(cys.Match(0, "ALA", "SG"));
  EXPECT_FALSE(cys.Match(0, "CYS", "CB"));
  EXPECT_FALSE(cys.Match(0, nullptr, "SG"));
  // A missing argument keeps the field; the group is always looked up again.
  cys.Set(nullptr, nullptr, "solvent", nullptr);
  EXPECT_STREQ(cys.compId, "CYS");
  EXPECT_STREQ(cys.modId, "mod");
  EXPECT_STREQ(cys.atomId, "SG");
  EXPECT_EQ(cys.group, 9);
  // Empty text, unlike null, clears the field, and a cleared name fits anything. The modification
  // is still "mod", yet the match succeeds: Match does not ask about it.
  cys.Set("", nullptr, "*", "");
  EXPECT_TRUE(cys.Match(5, "HOH", "O"));
}

TEST(DictLinks, SetCutsLongTexts) {
  QelCLinkGroup g;
  std::string longText(64, 'Z');
  // One 64-letter text in all four places shows that each name field has its own limit: 10, 12 and
  // 19 characters.
  g.Set(longText.c_str(), longText.c_str(), longText.c_str(), longText.c_str());
  EXPECT_EQ(std::string(g.compId), std::string(10, 'Z'));
  EXPECT_EQ(std::string(g.modId), std::string(12, 'Z'));
  EXPECT_EQ(std::string(g.atomId), std::string(19, 'Z'));
  EXPECT_EQ(g.group, 13);
}

TEST(DictLinks, PrintIsExactAndEndsAreSilent) {
  QelCLink l;
  std::strcpy(l.id, "TRANS");
  l.first.Set("ALA", "m1", "peptide", "C");
  l.second.Set(nullptr, nullptr, nullptr, "N");
  qeltest::Captured out = qeltest::Capture([&] {
    l.Print();
    l.first.Print();
  });
  // Each end prints as *residue* modification atom with a blank after each part, and two more
  // blanks divide the ends. Empty fields leave their blanks behind, hence "**  N ". The separate
  // call on the first end adds nothing.
  EXPECT_EQ(out.out, "Link TRANS *ALA* m1 C   **  N \n");
  EXPECT_EQ(out.err, "");
}

TEST(DictReaders, EnergyTypesAndElements) {
  auto data = dictfix::ReadCifData(dictfix::EnerLib());
  ASSERT_TRUE(data);
  CMMCIFLoop* atoms = data->GetLoop("_lib_atom");
  ASSERT_TRUE(atoms);
  auto dict = EmptyDictionary();
  // Rows are pushed in file order because an energy type is known by its position in libAtoms: FE
  // lands at 7, and 7 is what the FE element gets below.
  for (int row = 0; row < atoms->GetLoopLength(); ++row) {
    CLibAtom a;
    ASSERT_EQ(a.GetCif(atoms, row), 0) << row;
    dict->libAtoms.push_back(a);
  }
  CLibAtom past;
  EXPECT_EQ(past.GetCif(atoms, atoms->GetLoopLength()), -1);
  EXPECT_EQ(past.GetCif(nullptr, 0), -1);
  CLibAtom again;
  EXPECT_EQ(again.GetCif(atoms, 0), -1);  // its type was consumed

  ASSERT_EQ(dict->libAtoms.size(), 8u);
  const CLibAtom& c = dict->libAtoms[0];
  EXPECT_STREQ(c.type, "C");
  EXPECT_EQ(c.hbType, 1);
  EXPECT_EQ(c.vdwRadius, 1.75);
  EXPECT_EQ(c.vdwhRadius, 2.10);
  EXPECT_EQ(c.ionRadius, 1.60);
  EXPECT_STREQ(c.element, " C");
  const CLibAtom& fe = dict->libAtoms[7];
  EXPECT_STREQ(fe.element, "FE");
  EXPECT_EQ(fe.hbType, 0);
  EXPECT_EQ(fe.surfacePotentialCharge, 2.0);
  EXPECT_EQ(dict->libAtoms[2].surfacePotentialCharge, -0.5);

  CMMCIFLoop* elements = data->GetLoop("_lib_element");
  ASSERT_TRUE(elements);
  const struct {
    const char* name;
    const char* altName;
    int type;
    double radius;
  } expected[] = {{" C", "C ", 1, 0.77}, {" N", "N ", 2, 0.70}, {" O", "O ", 5, 0.66},
                  {"FE", "FE", 7, 1.34}, {"CL", "CL", 0, 0.99}};  // XX is no energy type
  // The type column holds a name that is turned into a number through libAtoms. CL names XX, which
  // is not found; it ends with 0 and the read still succeeds.
  for (int row = 0; row < 5; ++row) {
    CLibElement e;
    ASSERT_EQ(e.GetCif(elements, row, dict.get()), 0) << row;
    EXPECT_STREQ(e.name, expected[row].name);
    EXPECT_STREQ(e.altName, expected[row].altName);
    EXPECT_EQ(e.libAtomType, expected[row].type);
    EXPECT_EQ(e.bondRadius, expected[row].radius);
  }
  CLibElement e;
  EXPECT_NE(e.GetCif(elements, 0, dict.get()), 0);  // type and radius consumed
  EXPECT_NE(e.GetCif(elements, 5, dict.get()), 0);

  // O starts with 0 and gets 5, the number its row gave above, this time from the element alone. S
  // comes out with the 3 it was built with.
  CLibElement o("O", 0);
  o.SetDefaultLibAtom(dict.get());
  EXPECT_EQ(o.libAtomType, 5);
  CLibElement s("S", 3);
  s.SetDefaultLibAtom(dict.get());
  EXPECT_EQ(s.libAtomType, 3);
}

TEST(DictReaders, RadiiIgnoreTheLocale) {
  // The guard has to be alive while numbers are converted. Under a decimal comma, parsing that
  // follows the locale would stop at the point and read 1.85 as 1.
  qeltest::ScopedCLocale comma;
  // Without the locale the checks below would pass and prove nothing, so the test fails here
  // instead.
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  auto data = dictfix::ReadCifData(dictfix::EnerLib());
  ASSERT_TRUE(data);
  CLibAtom a;
  ASSERT_EQ(a.GetCif(data->GetLoop("_lib_atom"), 1), 0);
  EXPECT_EQ(a.vdwRadius, 1.85);
  EXPECT_EQ(a.vdwhRadius, 2.10);
  auto dict = EmptyDictionary();
  CLibElement e;
  ASSERT_EQ(e.GetCif(data->GetLoop("_lib_element"), 3, dict.get()), 0);
  EXPECT_EQ(e.bondRadius, 1.34);
}

TEST(DictReaders, MissingKeys) {
  // In CIF a bare "." stands for no value, so a row can lack a chosen key while its columns stay
  // in place. _lib_element2 goes further and has no radius column at all.
  auto data = dictfix::ReadCifData(R"(data_x
loop_
_lib_atom.type
_lib_atom.element
. C
CX .
loop_
_lib_element.name
_lib_element.lib_atom_type
_lib_element.bond_radius
.  CX  0.7
N  .   0.7
O  CX  .
S  CX  'not a number'
loop_
_lib_element2.name
_lib_element2.lib_atom_type
P CX
loop_
_lib_bond.atom_type_1
_lib_bond.atom_type_2
_lib_bond.type
_lib_bond.length
C  N  deloc 1.33
.  N  metal 2.0
C  O  .     .
)");
  ASSERT_TRUE(data);
  CLibAtom a;
  // The type is the atom's key, and its absence fails the read; an absent element just stays
  // empty.
  EXPECT_EQ(a.GetCif(data->GetLoop("_lib_atom"), 0), -1);
  ASSERT_EQ(a.GetCif(data->GetLoop("_lib_atom"), 1), 0);
  EXPECT_STREQ(a.type, "CX");
  EXPECT_STREQ(a.element, "");

  auto dict = EmptyDictionary();
  // With CX in the dictionary the type lookup can succeed, which leaves the name or the radius as
  // the reason why rows 0, 2 and 3 fail.
  dict->libAtoms.push_back(a);
  CMMCIFLoop* elements = data->GetLoop("_lib_element");
  const struct {
    int row;
    bool ok;
  } rows[] = {{0, false},   // "." as the name
              {1, false},   // no energy type
              {2, false},   // no bond radius, though name and type were read
              {3, false}};  // a radius that is no number
  for (const auto& r : rows) {
    CLibElement e;
    EXPECT_EQ(e.GetCif(elements, r.row, dict.get()) == 0, r.ok) << r.row;
  }
  CLibElement noRadius;
  EXPECT_NE(noRadius.GetCif(data->GetLoop("_lib_element2"), 0, dict.get()), 0);
  EXPECT_STREQ(noRadius.name, " P");  // fields read so far stay

  CMMCIFLoop* bonds = data->GetLoop("_lib_bond");
  CLibBond b;
  ASSERT_EQ(b.GetCif(bonds, 0), 0);
  EXPECT_STREQ(b.atomType1, "C");
  EXPECT_STREQ(b.atomType2, "N");
  EXPECT_EQ(b.type, 6);
  EXPECT_EQ(b.length, 1.33);
  // A bond without its first atom type is refused, while bond type and length are optional and
  // stay 0, as row 2 shows.
  EXPECT_EQ(CLibBond().GetCif(bonds, 1), -1);
  CLibBond plain;
  ASSERT_EQ(plain.GetCif(bonds, 2), 0);
  EXPECT_EQ(plain.type, 0);
  EXPECT_EQ(plain.length, 0.0);
  EXPECT_EQ(CLibBond().GetCif(bonds, 3), -1);
  EXPECT_EQ(CLibBond().GetCif(nullptr, 0), -1);
}

TEST(DictReaders, LongValuesAreCut) {
  const std::string z(40, 'Z');
  auto data = dictfix::ReadCifData("data_x\nloop_\n_lib_atom.type\n_lib_atom.hb_type\n_lib_atom.element\n" + z +
                                   " " + z + " " + z + "\nloop_\n_lib_element.name\n_lib_element.lib_atom_type\n"
                                   "_lib_element.bond_radius\n" + z + " " + z + " 1.0\n"
                                   "loop_\n_lib_bond.atom_type_1\n_lib_bond.atom_type_2\n_lib_bond.type\n" + z +
                                   " " + z + " " + z + "\n");
  ASSERT_TRUE(data);
  CLibAtom a;
  ASSERT_EQ(a.GetCif(data->GetLoop("_lib_atom"), 0), 0);
  EXPECT_EQ(std::string(a.type), std::string(8, 'Z'));
  EXPECT_EQ(std::string(a.element), std::string(9, 'Z'));
  auto dict = EmptyDictionary();
  CLibElement e;
  // The dictionary is empty, so the type cannot be found, and that alone does not fail the read.
  ASSERT_EQ(e.GetCif(data->GetLoop("_lib_element"), 0, dict.get()), 0);
  EXPECT_EQ(std::string(e.name), std::string(9, 'Z'));
  EXPECT_EQ(std::string(e.altName), std::string(9, 'Z'));
  CLibBond b;
  ASSERT_EQ(b.GetCif(data->GetLoop("_lib_bond"), 0), 0);
  EXPECT_EQ(std::string(b.atomType1), std::string(8, 'Z'));
  EXPECT_EQ(std::string(b.atomType2), std::string(8, 'Z'));
}

TEST(DictReaders, LinksAndTheirBonds) {
  auto file = dictfix::ReadCif(dictfix::kMonLib);
  ASSERT_TRUE(file);
  // The list block gives a link its id, residues and groups; the names of the bonded atoms come
  // later, from the link's own block, through GetCifBond.
  CMMCIFLoop* loop = file->GetCIFData("link_list")->GetLoop("_chem_link");
  ASSERT_TRUE(loop);
  QelCLink trans, ss, gap;
  ASSERT_EQ(trans.GetCif(loop, 0), 0);
  EXPECT_STREQ(trans.id, "TRANS");
  EXPECT_STREQ(trans.first.compId, "");
  EXPECT_EQ(trans.first.group, 0);
  EXPECT_EQ(trans.second.group, 0);
  ASSERT_EQ(gap.GetCif(loop, 2), 0);
  EXPECT_EQ(gap.first.group, -1);
  EXPECT_EQ(gap.second.group, -1);
  ASSERT_EQ(ss.GetCif(loop, 3), 0);
  EXPECT_STREQ(ss.first.compId, "CYS");
  EXPECT_STREQ(ss.first.modId, "mod_1");
  EXPECT_EQ(ss.first.group, 0);
  EXPECT_STREQ(ss.second.compId, "CYS");
  EXPECT_EQ(ss.second.group, -1);  // "." is no group: any
  EXPECT_EQ(QelCLink().GetCif(loop, 5), -1);
  EXPECT_EQ(QelCLink().GetCif(nullptr, 0), -1);
  QelCLink again;
  EXPECT_EQ(again.GetCif(loop, 3), -1);  // the id was consumed...
  ASSERT_EQ(again.GetCif(loop, 1), 0);   // ...the other columns stay for the next reader
  EXPECT_EQ(again.first.group, 3);

  // GetCifBond adds atom names to ends that are already filled. The caller picks the block, and
  // one with no bond loop, such as the list, gives -1 just as null does.
  ASSERT_EQ(trans.GetCifBond(file->GetCIFData("link_TRANS")), 0);
  EXPECT_STREQ(trans.first.atomId, "C");
  EXPECT_STREQ(trans.second.atomId, "N");
  EXPECT_EQ(trans.GetCifBond(file->GetCIFData("link_list")), -1);
  EXPECT_EQ(trans.GetCifBond(nullptr), -1);
  // No bond was read for ss, so its atom names are empty: four blanks follow mod_1 and three
  // follow the second *CYS*.
  qeltest::Captured out = qeltest::Capture([&] { ss.Print(); });
  EXPECT_EQ(out.out, "Link SS *CYS* mod_1    *CYS*   \n");
}

TEST(DictReaders, LongLinkValuesAreCut) {
  const std::string z(40, 'Z');
  auto file = dictfix::ReadCif("data_link_list\nloop_\n_chem_link.id\n_chem_link.comp_id_1\n_chem_link.mod_id_1\n"
                               "_chem_link.group_comp_1\n_chem_link.comp_id_2\n" + z + " " + z + " " + z + " " +
                               z + " " + z + "\ndata_link_x\nloop_\n_chem_link_bond.atom_id_1\n"
                               "_chem_link_bond.atom_id_2\n" + z + " " + z + "\n");
  ASSERT_TRUE(file);
  QelCLink l;
  ASSERT_EQ(l.GetCif(file->GetCIFData("link_list")->GetLoop("_chem_link"), 0), 0);
  EXPECT_EQ(std::string(l.id), std::string(10, 'Z'));
  EXPECT_EQ(std::string(l.first.compId), std::string(10, 'Z'));
  EXPECT_EQ(std::string(l.first.modId), std::string(12, 'Z'));
  EXPECT_EQ(l.first.group, 13);
  EXPECT_EQ(std::string(l.second.compId), std::string(10, 'Z'));
  // The block's name need not agree with the link's id: l takes the bond of link_x.
  ASSERT_EQ(l.GetCifBond(file->GetCIFData("link_x")), 0);
  EXPECT_EQ(std::string(l.first.atomId), std::string(19, 'Z'));
  EXPECT_EQ(std::string(l.second.atomId), std::string(19, 'Z'));
}

}  // namespace
