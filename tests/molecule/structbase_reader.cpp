/*
 * Feeds CIF text to SBReadMonomer and checks the structure, or the refusal and the message, that
 * comes back. Most tests go through Read, which parses the text, reads one compound from it and
 * captures what is printed. Reading consumes the compound's block in the parsed file, so Read
 * parses anew on every call, and the one test that shares a parsed file depends on the order of
 * its reads. Numbers of atoms in bonds, angles and torsions count from 1, those in chirals from 0.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "molecule/structbase/sbmonomer.h"
#include "tests/harness/capture.h"
#include "tests/molecule/dictfixtures.h"

namespace {

using Structure = std::unique_ptr<CSBStructure>;

// Returns null both when the text does not parse, which is also recorded as a test failure, and
// when the reader refuses the compound. Callers therefore check the result before using it. The
// captured output reaches `out` only if the text was parsed.
Structure Read(const std::string& id, const std::string& text, bool hydrogenNames = true,
               qeltest::Captured* out = nullptr) {
  auto file = dictfix::ReadCif(text);
  EXPECT_TRUE(file);
  if (!file) return nullptr;
  Structure s;
  qeltest::Captured c = qeltest::Capture([&] { s.reset(SBReadMonomer(id, file.get(), hydrogenNames)); });
  if (out) *out = c;
  return s;
}

// Joins the names in stored order with single blanks, so one string comparison checks names, order
// and count together.
std::string AtomNames(const CSBStructure& s) {
  std::string names;
  for (const CSBAtom* a : s.Atom) names += std::string(names.empty() ? "" : " ") + a->name;
  return names;
}

// The name must exist: GetAtomNo gives 0 for an unknown one, and the index would then be -1.
const CSBAtom& AtomNamed(const CSBStructure& s, const char* name) {
  return *s.Atom[s.GetAtomNo(name) - 1];
}

// A compound block with the given atom rows (atom_id alt_atom_id type_symbol) and extra loops.
std::string Compound(const std::string& id, const std::string& group, const std::string& atoms,
                     const std::string& more = "") {
  // The id and the group go in unquoted, so each must be a single CIF word. `atoms` has to end
  // with a newline, because `more` follows it directly and usually begins with a new loop.
  return "data_comp_list\nloop_\n_chem_comp.id\n_chem_comp.group\n" + id + " " + group +
         "\ndata_comp_" + id +
         "\nloop_\n_chem_comp_atom.atom_id\n_chem_comp_atom.alt_atom_id\n"
         "_chem_comp_atom.type_symbol\n" +
         atoms + more;
}

TEST(SBReader, PeptideGainsTerminalOxygen) {
  Structure s = Read("ALA", dictfix::kAla);
  ASSERT_TRUE(s);
  EXPECT_STREQ(s->compoundID, "ALA");
  EXPECT_EQ(s->Formula, "L-peptide");
  // OXT comes last, as atom 11, so the numbers of the atoms before it stay as they were: CA is 3,
  // C is 9 and O is 10.
  EXPECT_EQ(AtomNames(*s), "N H CA HA CB HB1 HB2 HB3 C O OXT");
  const CSBAtom& n = AtomNamed(*s, "N");
  EXPECT_STREQ(n.element, " N");
  EXPECT_STREQ(n.energyType, "NH1");
  EXPECT_DOUBLE_EQ(n.charge, -0.204);
  const CSBAtom& oxt = AtomNamed(*s, "OXT");
  EXPECT_STREQ(oxt.element, " O");
  EXPECT_STREQ(oxt.energyType, "O");
  EXPECT_STREQ(oxt.altName, " O  ");  // O's name, rewritten like every other

  ASSERT_EQ(s->nBonds, 10);
  EXPECT_EQ(s->Bond[1]->atom1, 1);
  EXPECT_EQ(s->Bond[1]->atom2, 3);
  EXPECT_DOUBLE_EQ(s->Bond[1]->length, 1.458);
  EXPECT_EQ(s->Bond[1]->order, 1);  // the order is never read
  // The last bond is the added one, from C (9) to OXT (11).
  EXPECT_EQ(s->Bond[9]->atom1, 9);
  EXPECT_EQ(s->Bond[9]->atom2, 11);
  EXPECT_DOUBLE_EQ(s->Bond[9]->length, 1.231);

  ASSERT_EQ(s->nAngles, 4);
  EXPECT_DOUBLE_EQ(s->Angle[0]->angle, 110.5);
  // The last two angles belong to the added oxygen: one runs from CA (3) to OXT (11), the other
  // from OXT (11) to O (10).
  EXPECT_EQ(s->Angle[2]->atom1, 3);
  EXPECT_EQ(s->Angle[2]->atom3, 11);
  EXPECT_DOUBLE_EQ(s->Angle[2]->angle, 120.8);
  EXPECT_EQ(s->Angle[3]->atom1, 11);
  EXPECT_EQ(s->Angle[3]->atom3, 10);
  EXPECT_DOUBLE_EQ(s->Angle[3]->angle, 118.4);
  ASSERT_EQ(s->nTorsions, 2);
  EXPECT_DOUBLE_EQ(s->Torsion[0]->torsion, 160.0);
  EXPECT_EQ(s->Torsion[1]->atom4, 11);
  EXPECT_DOUBLE_EQ(s->Torsion[1]->torsion, 180.0);
  // Centre, three neighbours and sign, with atoms counted from 0: CA is 2, N is 0, C is 8 and CB
  // is 4, and -1 is the negative sign. The same CA is atom 3 in the bonds above.
  EXPECT_EQ(s->chirals, (std::vector<std::vector<int>>{{2, 0, 8, 4, -1}}));
}

// The group "peptide" without the "L-" is not enough for the terminal oxygen, so atoms, bonds and
// angles stay as the file gives them.
TEST(SBReader, NonPeptideGetsNoAdditions) {
  Structure s = Read("GLY", dictfix::kGly);  // group "peptide"
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Formula, "peptide");
  EXPECT_EQ(AtomNames(*s), "N CA C O");
  EXPECT_EQ(s->nBonds, 3);
  EXPECT_EQ(s->nAngles, 0);
}

TEST(SBReader, GroupComesFromTheCompoundsOwnRow) {
  // CCC has "." for its group, which counts as no value. DDD, which has no row, therefore falls
  // back to the group of BBB and not to that of the last row.
  const std::string list =
      "data_comp_list\nloop_\n_chem_comp.id\n_chem_comp.group\n"
      "AAA L-peptide\nBBB non-polymer\nCCC .\n";
  // One atom per block, because a compound with more atoms would also need a bond loop.
  const std::string blocks =
      "data_comp_AAA\nloop_\n_chem_comp_atom.atom_id\nO\n"
      "data_comp_BBB\nloop_\n_chem_comp_atom.atom_id\nO\n"
      "data_comp_DDD\nloop_\n_chem_comp_atom.atom_id\nO\n";
  auto file = dictfix::ReadCif(list + blocks);
  ASSERT_TRUE(file);
  const struct {
    const char* id;
    const char* group;
    int atoms;
  } cases[] = {{"AAA", "L-peptide", 2},    // O and the added OXT
               {"BBB", "non-polymer", 1},  // the last row no longer decides
               {"DDD", "non-polymer", 1},  // no row of its own: the last row with a group
               {"AAA", "L-peptide", 2}};   // the rows are not consumed
  for (const auto& c : cases) {
    Structure s;
    qeltest::Capture([&] { s.reset(SBReadMonomer(c.id, file.get(), true)); });
    // Comparing addresses tells the second AAA case from the first; it works because c is a
    // reference into the array and not a copy.
    if (std::string(c.id) == "AAA" && &c != &cases[0]) {
      EXPECT_FALSE(s);  // its block was consumed by the first read
      continue;
    }
    ASSERT_TRUE(s) << c.id;
    EXPECT_EQ(s->Formula, c.group) << c.id;
    EXPECT_EQ(s->nAtoms, c.atoms) << c.id;
  }
}

// A missing comp_list block and a block without the _chem_comp loop give different messages, but
// neither stops the compound from being read. Only the group stays empty.
TEST(SBReader, MissingListIsReportedAndLoadingGoesOn) {
  qeltest::Captured out;
  Structure s = Read("W", "data_comp_W\nloop_\n_chem_comp_atom.atom_id\nO\n", true, &out);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Formula, "");
  EXPECT_EQ(out.err, "ERROR reading data block comp_list for W\n");
  s = Read("W", "data_comp_list\n_x.y 1\ndata_comp_W\nloop_\n_chem_comp_atom.atom_id\nO\n", true,
           &out);
  ASSERT_TRUE(s);
  EXPECT_EQ(out.err, "ERROR reading CIF loop _chem_comp for W\n");
}

// Every case asks for Y. The first text defines only X, so the block is not found. The last two
// cases are refused without any message, which is why their expected error is empty. A bond row
// without its first atom rejects the whole compound, unlike such a row in the angle, torsion or
// chirality loop, which is merely skipped.
TEST(SBReader, BrokenCompounds) {
  const struct {
    const char* what;
    std::string text;
    std::string err;
  } cases[] = {
      {"no block", Compound("X", "solvent", "O O O\n"), "ERROR reading block data comp_Y for  Y\n"},
      {"no atom loop", "data_comp_list\nloop_\n_chem_comp.id\n_chem_comp.group\nY solvent\n"
                       "data_comp_Y\n_chem_comp_bond.atom_id_1 O\n",
       "ERROR reading CIF loop _chem_comp_atom for Y\n"},
      {"two atoms without bonds", Compound("Y", "solvent", "O O O\nH1 H1 H\n"),
       "ERROR reading CIF loop _chem_comp_bond for Y\n"},
      {"atom without name", Compound("Y", "solvent", "O O O\n. H1 H\n"), ""},
      {"bond without first atom",
       Compound("Y", "solvent", "O O O\nH1 H1 H\n",
                "loop_\n_chem_comp_bond.atom_id_1\n_chem_comp_bond.atom_id_2\n. H1\n"),
       ""},
  };
  for (const auto& c : cases) {
    qeltest::Captured out;
    Structure s = Read("Y", c.text, true, &out);
    EXPECT_FALSE(s) << c.what;
    EXPECT_EQ(out.err, c.err) << c.what;
  }
  // A single atom needs no bond loop, so the same kind of text that failed with two atoms is
  // accepted with one.
  Structure single = Read("Y", Compound("Y", "solvent", "O O O\n"));
  ASSERT_TRUE(single);
  EXPECT_EQ(single->nAtoms, 1);
}

// Rows that lack their first atom are skipped; the rest of the compound is still read and its
// names rewritten.
TEST(SBReader, RowsWithoutFirstAtomAreSkipped) {
  // Of three bond rows the last names Q, which is no atom here. The angle, torsion and chirality
  // loops each hold one row whose first atom is "." or "?", followed by a good row that must still
  // be read.
  const std::string more =
      "loop_\n_chem_comp_bond.atom_id_1\n_chem_comp_bond.atom_id_2\n_chem_comp_bond.value_dist\n"
      "N CA 1.5\nCA C 1.5\nC Q 1.0\n"
      "loop_\n_chem_comp_angle.atom_id_1\n_chem_comp_angle.atom_id_2\n"
      "_chem_comp_angle.atom_id_3\n_chem_comp_angle.value_angle\n"
      "N CA C 111.0\n. CA C 99.0\nCA C N 112.0\n"
      "loop_\n_chem_comp_tor.atom_id_1\n_chem_comp_tor.atom_id_2\n_chem_comp_tor.atom_id_3\n"
      "_chem_comp_tor.atom_id_4\n_chem_comp_tor.value_angle\n"
      "? N CA C 60.0\nN CA C N 70.0\n"
      "loop_\n_chem_comp_chir.atom_id_centre\n_chem_comp_chir.atom_id_1\n"
      "_chem_comp_chir.atom_id_2\n_chem_comp_chir.atom_id_3\n_chem_comp_chir.volume_sign\n"
      ". N C CB positive\nCA N C CB both\n";
  Structure s = Read("Y", Compound("Y", "non-polymer", "N N N\nCA CA C\nC C C\nCB CB C\n", more));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->nBonds, 2);  // the bond to an unknown atom is dropped
  ASSERT_EQ(s->nAngles, 2);
  // The 99.0 row leaves no gap: the third row of the loop becomes the second angle.
  EXPECT_DOUBLE_EQ(s->Angle[1]->angle, 112.0);
  ASSERT_EQ(s->nTorsions, 1);
  EXPECT_DOUBLE_EQ(s->Torsion[0]->torsion, 70.0);
  // CA is 1, N is 0, C is 2 and CB is 3, counted from 0; the final 0 stands for "both".
  EXPECT_EQ(s->chirals, (std::vector<std::vector<int>>{{1, 0, 2, 3, 0}}));
  EXPECT_STREQ(s->Atom[1]->altName, " CA ");
}

TEST(SBReader, ChiralSigns) {
  // "positiv" and "negativ" are long enough to count, while "posit" is too short and gives 0, the
  // same as "both". The quoted value with a blank inside also gives 0.
  const struct {
    const char* sign;
    int volume;
  } cases[] = {{"positive", 1}, {"positiv", 1}, {"negativ", -1}, {"negative", -1},
               {"both", 0},     {"posit", 0},   {"'pos itive'", 0}};
  for (const auto& c : cases) {
    std::string more = std::string("loop_\n_chem_comp_chir.atom_id_centre\n_chem_comp_chir.atom_id_1\n"
                                   "_chem_comp_chir.atom_id_2\n_chem_comp_chir.atom_id_3\n"
                                   "_chem_comp_chir.volume_sign\nC A B D ") + c.sign + "\n";
    // The bond loop with a single column is there because four atoms without any bond loop would
    // be refused.
    Structure s = Read("Y", Compound("Y", ".", "A A C\nB B C\nC C C\nD D C\n",
                                     "loop_\n_chem_comp_bond.atom_id_1\nA\n" + more));
    ASSERT_TRUE(s) << c.sign;
    EXPECT_EQ(s->chirals, (std::vector<std::vector<int>>{{2, 0, 1, 3, c.volume}})) << c.sign;
  }
  // Without a volume_sign column the centre is kept with sign 0, and the message goes to standard
  // output, not to the error stream as the others do.
  qeltest::Captured out;
  Structure s = Read("Y", Compound("Y", ".", "A A C\nB B C\nC C C\nD D C\n",
                                   "loop_\n_chem_comp_bond.atom_id_1\nA\n"
                                   "loop_\n_chem_comp_chir.atom_id_centre\n_chem_comp_chir.atom_id_1\n"
                                   "_chem_comp_chir.atom_id_2\n_chem_comp_chir.atom_id_3\nC A B D\n"),
                     true, &out);
  ASSERT_TRUE(s);
  EXPECT_EQ(out.out, "error geting chirality sign\n");
  EXPECT_EQ(s->chirals, (std::vector<std::vector<int>>{{2, 0, 1, 3, 0}}));
}

TEST(SBReader, AlternativeNamesBecomePdbNames) {
  // atom_id alt_atom_id: the rewrite works on the alternative names.
  const std::string atoms =
      "N N N\nH H H\nCB CB C\nHB2 HB2 H\nHB3 HB3 H\nOG1 OG1 O\nHG1 HG1 H\nHG12 HG12 H\n"
      "HXYZW HXYZW H\nCDEF CDEF C\nX1 CA C\nX2 . C\n";
  const std::string more = "loop_\n_chem_comp_bond.atom_id_1\nN\n";
  // With hydrogen names on, the last character can move to the front: HB2 becomes "2HB ", HG12
  // becomes "2HG1", and HXYZW becomes WHXYZ, cut to "WHXY". HG1 keeps its digit at the end. With
  // them off, names of up to three characters get a leading blank and are filled to four, and
  // longer ones stay whole. X1 takes its alternative name CA, and X2, which has none, becomes four
  // blanks instead of falling back to its own name.
  const struct {
    bool hydrogenNames;
    std::vector<std::string> names;
  } cases[] = {
      {true,
       {" N  ", " H  ", " CB ", "2HB ", "3HB ", " OG1", " HG1", "2HG1", "WHXY", "CDEF", " CA ",
        "    "}},
      {false,
       {" N  ", " H  ", " CB ", " HB2", " HB3", " OG1", " HG1", "HG12", "HXYZW", "CDEF", " CA ",
        "    "}},
  };
  for (const auto& c : cases) {
    Structure s = Read("Y", Compound("Y", ".", atoms, more), c.hydrogenNames);
    ASSERT_TRUE(s);
    // Must stop the test on a mismatch, since the loop below indexes the expected names by atom.
    ASSERT_EQ(s->nAtoms, int(c.names.size()));
    for (int i = 0; i < s->nAtoms; ++i)
      EXPECT_EQ(s->Atom[i]->altName, c.names[i]) << s->Atom[i]->name << " " << c.hydrogenNames;
  }
}

TEST(SBReader, LongValuesAreCut) {
  // The same 40 characters go into all four columns, so the differing lengths below come from the
  // fields: 20 for both names, 9 for the element and 8 for the energy type. The group is cut to
  // 99.
  std::string longName(40, 'Q');
  std::string text = "data_comp_list\nloop_\n_chem_comp.id\n_chem_comp.group\nY " +
                     std::string(150, 'g') +
                     "\ndata_comp_Y\nloop_\n_chem_comp_atom.atom_id\n_chem_comp_atom.alt_atom_id\n"
                     "_chem_comp_atom.type_symbol\n_chem_comp_atom.type_energy\n" +
                     longName + " " + longName + " " + longName + " " + longName + "\n";
  Structure s = Read("Y", text);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Formula, std::string(99, 'g'));
  EXPECT_EQ(std::string(s->Atom[0]->name), std::string(20, 'Q'));
  EXPECT_EQ(std::string(s->Atom[0]->altName), std::string(20, 'Q'));
  EXPECT_EQ(std::string(s->Atom[0]->element), std::string(9, 'Q'));
  EXPECT_EQ(std::string(s->Atom[0]->energyType), std::string(8, 'Q'));
}

}  // namespace
