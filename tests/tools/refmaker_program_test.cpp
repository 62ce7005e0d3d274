/*
 * Runs the refmaker command with many argument lists and checks its exit status, the text it
 * prints and the bytes of the two files it writes, refmaker.rdt and refmaker.idx. Where a failing
 * build must leave an earlier reference alone, the test first makes a good one, keeps both files
 * as strings, runs the build that must fail and compares. What the printed text cannot show, such
 * as the atom values a compound took over, is read back through CRefmakerIndex. Much of the output
 * is compared character for character, so a change of wording or spacing in a message has to be
 * made here too.
 */
#include <sys/stat.h>

#include <mmdb2/mmdb_mattype.h>
#include <mmdb2/mmdb_tables.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/capture.h"
#include "tests/tools/refmaker_fixture.h"
#include "tests/tools/refmakerdata_fixture.h"
#include "tools/refmaker/refmakerdata.h"

namespace {

using refix::Refmaker;

// An entry printed by "-r" has its atom table framed by this line: once above the column heads and
// once more after the last atom row.
const char kRule[] = " ==========================================================\n";
const char kHead[] =
    "  ## | name | old name | Radius| refASA | aID |     ASP    \n"
    " ----+------+----------+-------+--------+-----+------------\n";

// The command name p goes before each of the five command forms. ExitStatus compares the result
// with the whole output, so nothing else may be printed along with the usage text.
std::string Usage(const std::string& p) {
  return "\n   Usage:\n  ~~~~~~~~\n\n = Make reference from a single file:\n\n   " + p +
         " -make ciffile outdir\n\n = Make reference from a series of files:\n\n   " + p +
         " -make abc%idef outdir\n\n   with files named as abc0def, abc1def, abc2def ...\n\n"
         " = Make complete reference:\n\n   " +
         p + " -makeall abc%idef outdir sbasedir\n\n   where sbasedir gives path to SBase files\n\n"
             " = List entries:\n\n   " +
         p + " -list outdir\n\n = Retrieve entry:\n\n   " + p + " -r entrycode [refdir]\n\n";
}

// GoogleTest builds a new fixture object for each test, so both folders start afresh and no
// reference carries over from one test to the next.
class RefProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mmdb::InitMatType());
    // Three blocks go in but only two compounds come out: the last one has an atom problem. That
    // is why builds from ref.cif report 'GLY' and then count 2 input entries, yet still succeed.
    qeltest::WriteFile(in.file("ref.cif"), std::string(refix::kAlaBlock) + refix::kKBlock + refix::kBadBlock);
  }
  // Input files go to the first folder and the reference to the second, so a check on the contents
  // of the reference folder is not disturbed by the inputs.
  qeltest::TempDir in, out;
};

TEST_F(RefProgram, BuildListAndRetrieve) {
  refix::Run make = Refmaker({"-make", in.file("ref.cif"), out.path()});
  EXPECT_EQ(make.status, 0);
  EXPECT_EQ(make.out,
            " --- making molecular reference ...\n"
            " *** problems in atom #1 structure 'GLY'\n"
            " --- total 2 input entries in the reference\n"
            " --- total 2 entries in the reference\n"
            " --- done rc=0\n");
  // Each compound takes 20 bytes and each atom 29. ALA has 5 atoms and K has 1, so the file holds
  // 2 * 20 + 6 * 29 = 214 bytes.
  EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.rdt")).size(), 2u * 20u + 29u * 6u);
  // A 4-byte start and 16 bytes per entry give 36 bytes for two entries.
  EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.idx")).size(), 4u + 16u * 2u);

  // K comes first although ALA stood first in the input: the code is padded on the left to '  K',
  // and a space sorts before a letter. The two numbers are the classification id and the symmetry
  // number, as the "-r" output below shows.
  std::string list =
      "\n  Total 2 entries in the reference.\n\n"
      "     1. '  K'   4     2\n"
      "     2. 'ALA'   0     1\n";
  refix::Run l = Refmaker({"-list", out.path()});
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(l.out, list);
  // Options are matched without regard to case, and the capital form must give the very same list.
  refix::Run upper = Refmaker({"-LIST", out.path()});
  EXPECT_EQ(upper.status, 0);
  EXPECT_EQ(upper.out, list);

  // Atoms come back sorted by name. The values are sums of powers of two, such as 1.625 and
  // -0.0625, so binary floating point holds them exactly and the printed digits involve no
  // rounding luck. Only the oxygen has an old name that differs from its name.
  refix::Run r = Refmaker({"-r", "ALA", out.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("\n\n  Entry  ALA\n\n  Reference name     ''\n  Classification Id  0\n"
                               "  Symmetry Number    1\n\n  Atom reference data:\n") +
                       kRule + kHead +
                       "   1 |  C   |    C     | 1.750 |  1.250 |  -2 |     0.0000\n"
                       "   2 |  CA  |    CA    | 1.875 |  7.250 |   2 |     0.0000\n"
                       "   3 |  CB  |    CB    | 1.875 | 30.500 |   5 |     0.0000\n"
                       "   4 |  N   |    N     | 1.625 | 13.500 |   0 |    -0.0625\n"
                       "   5 |  O   |    O1    | 1.500 | 20.000 |   0 |     0.2500\n" +
                       kRule);

  // "-r" without a folder reads the reference of the current directory.
  refix::Run k = Refmaker({"-R", "K"}, out.path());
  // The code is given as a bare K and still finds the entry stored as '  K'. The heading prints
  // the padded form, hence the four spaces after "Entry".
  EXPECT_EQ(k.status, 0);
  EXPECT_EQ(k.out, std::string("\n\n  Entry    K\n\n  Reference name     'LYS+'\n  Classification Id  4\n"
                               "  Symmetry Number    2\n\n  Atom reference data:\n") +
                       kRule + kHead + "   1 |  K   |    K     | 2.750 | 100.000 |   0 |     0.5000\n" + kRule);
}

TEST_F(RefProgram, Series) {
  // The pattern's number counts up from 0 and the series ends at the first number that has no
  // file. With abc2def absent, abc3def is not reached and ZZZ must not turn up in the list.
  qeltest::WriteFile(in.file("abc0def"), refix::kAlaBlock);
  qeltest::WriteFile(in.file("abc1def"), refix::kKBlock);
  qeltest::WriteFile(in.file("abc3def"), refix::Block("ZZZ", " C  ", 1.5, 0));  // after the gap
  refix::Run make = Refmaker({"-make", in.file("abc%idef"), out.path()});
  EXPECT_EQ(make.status, 0);
  EXPECT_NE(make.out.find(" --- total 2 input entries in the reference\n"), std::string::npos) << make.out;
  // Running out of files after at least one was read is the normal end of a series, so it must not
  // be reported. A series whose number 0 is missing is an error, as the next test shows.
  EXPECT_EQ(make.out.find("cannot open"), std::string::npos) << make.out;
  EXPECT_EQ(Refmaker({"-list", out.path()}).out,
            "\n  Total 2 entries in the reference.\n\n     1. '  K'   4     2\n     2. 'ALA'   0     1\n");

  // With a zero-padded width.
  qeltest::WriteFile(in.file("x000y"), refix::Block("AAA", " C  ", 1.5, 0));
  qeltest::WriteFile(in.file("x001y"), refix::Block("BBB", " C  ", 1.5, 0));
  // The width gives x000y and x001y. This build goes into the folder that already holds ALA and K,
  // and the list after it shows that a build replaces the earlier reference and does not add to
  // it.
  EXPECT_EQ(Refmaker({"-make", in.file("x%03dy"), out.path()}).status, 0);
  EXPECT_EQ(Refmaker({"-list", out.path()}).out,
            "\n  Total 2 entries in the reference.\n\n     1. 'AAA'   0     1\n     2. 'BBB'   0     1\n");
}

TEST_F(RefProgram, InputThatCannotBeReadLeavesTheReferenceAlone) {
  // The good reference made here is what each failing build below must leave byte for byte.
  ASSERT_EQ(Refmaker({"-make", in.file("ref.cif"), out.path()}).status, 0);
  std::string rdt = qeltest::ReadFile(out.file("refmaker.rdt"));
  std::string idx = qeltest::ReadFile(out.file("refmaker.idx"));
  // A missing file, a folder and a series without its first file are all reported as files that
  // cannot be opened; for the series the message names the expanded abc0def. A pattern is accepted
  // only with a single integer conversion, so %s, %n, a literal %% and two conversions are refused
  // before a file is looked for, and the message repeats the pattern as given.
  struct Case {
    std::string input;
    std::string message;
  } const cases[] = {
      {in.file("missing.cif"), "\n *** error: cannot open file\n     '" + in.file("missing.cif") + "'\n"},
      {in.path(), "\n *** error: cannot open file\n     '" + in.path() + "'\n"},
      {in.file("abc%idef"), "\n *** error: cannot open file\n     '" + in.file("abc0def") + "'\n"},
      {in.file("abc%sdef"), "\n *** error: bad file name pattern\n     '" + in.file("abc%sdef") + "'\n"},
      {in.file("abc%n"), "\n *** error: bad file name pattern\n     '" + in.file("abc%n") + "'\n"},
      {in.file("abc%%def"), "\n *** error: bad file name pattern\n     '" + in.file("abc%%def") + "'\n"},
      {in.file("a%d%d"), "\n *** error: bad file name pattern\n     '" + in.file("a%d%d") + "'\n"},
  };
  // Even a file the bad patterns might name as text exists.
  qeltest::WriteFile(in.file("abc%sdef"), refix::kKBlock);
  // If %% were reduced to %, abc%%def would name this file. Since it exists and holds a good
  // compound, the refusal must come from the pattern and not from an absent file.
  qeltest::WriteFile(in.file("abc%def"), refix::kKBlock);
  for (const Case& c : cases) {
    refix::Run make = Refmaker({"-make", c.input, out.path()});
    // A negative rc on the last printed line goes with exit status 2; status 1 is kept for wrong
    // arguments.
    EXPECT_EQ(make.status, 2) << c.input;
    EXPECT_EQ(make.out, " --- making molecular reference ...\n" + c.message + " --- done rc=-1\n") << c.input;
    EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.rdt")), rdt) << c.input;
    EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.idx")), idx) << c.input;
  }
}

// A device may never end and a FIFO blocks its reader: anything but a regular file is refused,
// wherever it stands in a series, and the earlier reference stays.
TEST_F(RefProgram, InputThatIsNotARegularFileIsRefused) {
  ASSERT_EQ(Refmaker({"-make", in.file("ref.cif"), out.path()}).status, 0);
  const std::string rdt = qeltest::ReadFile(out.file("refmaker.rdt"));
  const std::string idx = qeltest::ReadFile(out.file("refmaker.idx"));
  ASSERT_EQ(mkfifo(in.file("fifo").c_str(), 0600), 0);
  qeltest::WriteFile(in.file("abc0def"), refix::kAlaBlock);
  // Here number 1 exists but is a FIFO, between two good files. Unlike a gap, it must not pass for
  // the end of the series, or the build would succeed with ALA alone.
  ASSERT_EQ(mkfifo(in.file("abc1def").c_str(), 0600), 0);
  qeltest::WriteFile(in.file("abc2def"), refix::kKBlock);
  // The link itself has an ordinary name, so the file type has to be judged after following it.
  // The message still names the link and not its target.
  std::filesystem::create_symlink("/dev/zero", in.file("zero.cif"));
  struct Case {
    std::string input;
    std::string refused;  // the file the refusal names
  } const cases[] = {
      {"/dev/zero", "/dev/zero"},
      {in.file("zero.cif"), in.file("zero.cif")},
      {in.file("fifo"), in.file("fifo")},
      {in.file("abc%idef"), in.file("abc1def")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    refix::Run make = Refmaker({"-make", c.input, out.path()}, "", 10);
    EXPECT_EQ(make.status, 2);
    EXPECT_EQ(make.out, " --- making molecular reference ...\n\n *** error: " + c.refused +
                            ": not a regular file\n --- done rc=-1\n");
    EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.rdt")), rdt);
    EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.idx")), idx);
  }
}

// Input that gives no compound fails the build, says why and leaves the earlier reference.
TEST_F(RefProgram, InputWithoutACompoundFailsAndLeavesTheReferenceAlone) {
  ASSERT_EQ(Refmaker({"-make", in.file("ref.cif"), out.path()}).status, 0);
  const std::string rdt = qeltest::ReadFile(out.file("refmaker.rdt"));
  const std::string idx = qeltest::ReadFile(out.file("refmaker.idx"));
  // The loop declares six items, so a row needs six values. The row of short.cif has only three,
  // and norows.cif stops after the item names; both count as blocks that could not be read.
  const std::string header =
      "loop_\n_ref_data.pdb_atom_name\n_ref_data.pdb_atom_name_old\n_ref_data.radius\n"
      "_ref_data.ref_asa\n_ref_data.asp\n_ref_data.asp_id\n";
  std::string binary;
  // 37 is odd, so each run of 256 steps goes through every byte value once, starting 11, 48, 85,
  // 122. The 4096 bytes hold 16 such rounds, zero and control bytes included, and are the same on
  // every run.
  for (int i = 0; i < 4096; i++) binary += char((i * 37 + 11) % 256);
  // The reason is either that no data block was found or a tally by cause. The causes add up to
  // the number of blocks: noloop.cif has two blocks and gives 0 + 2 + 0.
  struct Case {
    const char* name;
    std::string text;
    std::string why;
  } const cases[] = {
      {"empty.cif", "", "it holds no mmCIF data block"},
      {"blank.cif", "\n   \n# a comment\n", "it holds no mmCIF data block"},
      {"binary.cif", binary, "it holds no mmCIF data block"},
      {"noloop.cif", "data_ALA\n_classification.id 4\ndata_GLY\n_other.item 1\n",
       "of 2 data blocks, 0 could not be read, 2 hold no \"_ref_data\" rows, 0 have atom problems"},
      {"norows.cif", "data_ALA\n" + header, "of 1 data blocks, 1 could not be read"},
      {"problems.cif", refix::kBadBlock, "of 1 data blocks, 0 could not be read, 0 hold no \"_ref_data\" rows, 1 have atom problems"},
      // A row short of its loop's items: a read error.
      {"short.cif", "data_ALA\n" + header + "' N  ' ' N  ' 1.625\n", "of 1 data blocks, 1 could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qeltest::WriteFile(in.file(c.name), c.text);
    refix::Run make = Refmaker({"-make", in.file(c.name), out.path()});
    EXPECT_EQ(make.status, 2);
    const std::string failed = " --- total 0 input entries in the reference\n\n *** error: no compound read from\n     '" +
                               in.file(c.name) + "'\n     ";
    // The failure text is searched for and not expected at the start, because lines about single
    // blocks or atoms may come before it.
    const std::size_t at = make.out.find(failed);
    ASSERT_NE(at, std::string::npos) << make.out;
    const std::string done = "\n --- done rc=-1\n";
    // The min keeps the start position from wrapping round when the output is shorter than the
    // expected ending. The comparison then fails with the output shown, where substr would have
    // thrown.
    EXPECT_EQ(make.out.substr(make.out.size() - std::min(make.out.size(), done.size())), done) << make.out;
    EXPECT_NE(make.out.find("     " + c.why), std::string::npos) << make.out;
    // The input total followed directly by the final total would mean that the build went on to
    // write a reference of nothing.
    EXPECT_EQ(make.out.find("entries in the reference\n --- total"), std::string::npos) << make.out;
    EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.rdt")), rdt);
    EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.idx")), idx);
  }
  // A database does not make up for an input that gave nothing.
  qeltest::TempDir db;
  // SER could be taken from this database, as the tests below do, so its absence can only be due
  // to the empty input. The empty.cif used here was written by the first case of the loop above.
  refix::PutCompound(db.path(), "SER", "L-peptide", {{"N", "N", "N"}, {"CA", "CA", "C"}, {"C", "C", "C"}});
  refix::Run all = Refmaker({"-makeall", in.file("empty.cif"), out.path(), db.path()});
  EXPECT_EQ(all.status, 2);
  // The build has to stop before it turns to the database, so no line about SBase may appear.
  EXPECT_EQ(all.out.find("SBase"), std::string::npos) << all.out;
  EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.idx")), idx);
}

// Repeated codes and atom names are each reported once with a count, however many there are.
TEST_F(RefProgram, RepeatsAreReportedOncePerName) {
  std::string big = "data_AAA\nloop_\n_ref_data.pdb_atom_name\n_ref_data.pdb_atom_name_old\n_ref_data.radius\n"
                    "_ref_data.ref_asa\n_ref_data.asp\n_ref_data.asp_id\n";
  // The names cycle through C1, C2 and C3, so 3000 rows give each of them 1000 times. The single N
  // added afterwards must draw no message.
  for (int i = 0; i < 3000; i++) big += std::string("' C") + char('1' + i % 3) + " ' . 1.5 1.0 0.0 0\n";
  big += "' N  ' . 1.5 1.0 0.0 0\n";
  // Two compounds BBB before a smaller code, told apart by their classification ids.
  qeltest::WriteFile(in.file("repeats.cif"), big + refix::Block("BBB", " O  ", 1.5, 0) + "_classification.id 7\n" +
                                                 refix::Block("BBB", " O  ", 1.5, 0) + "_classification.id 9\n" +
                                                 refix::Block("AAA", " S  ", 1.5, 0));
  refix::Run make = Refmaker({"-make", in.file("repeats.cif"), out.path()});
  EXPECT_EQ(make.status, 0);
  // Repeats are warnings only: the status stays 0 and all four compounds are kept. Codes are
  // reported in sorted order, and atoms only for the first AAA, as the second has a single atom.
  EXPECT_EQ(make.out,
            " --- making molecular reference ...\n"
            " --- total 4 input entries in the reference\n"
            " *** compound AAA is entered more than once (2 times).\n"
            " *** compound BBB is entered more than once (2 times).\n"
            " *** atom  C1  in compound AAA is entered more than once (1000 times).\n"
            " *** atom  C2  in compound AAA is entered more than once (1000 times).\n"
            " *** atom  C3  in compound AAA is entered more than once (1000 times).\n"
            " --- total 4 entries in the reference\n"
            " --- done rc=0\n");
  // The compounds of one code stay in input order.
  EXPECT_EQ(Refmaker({"-list", out.path()}).out,
            "\n  Total 4 entries in the reference.\n\n     1. 'AAA'   0     1\n     2. 'AAA'   0     1\n"
            "     3. 'BBB'   7     1\n     4. 'BBB'   9     1\n");
}

TEST_F(RefProgram, CompleteReferenceFromTheStructureDatabase) {
  qeltest::TempDir db;
  // The atom QQ sets this ALA apart from the one in ref.cif, which has 5 atoms. The input compound
  // must win, and the skipped database copy gets no message.
  refix::PutCompound(db.path(), "ALA", "L-peptide", {{"N", "N", "N"}, {"CA", "CA", "C"}, {"QQ", "QQ", "C"}});
  // Hydrogens are left out of the reference, so this compound has no atoms to offer. It is
  // reported as not added, and the build still succeeds.
  refix::PutCompound(db.path(), "HHH", "non-polymer", {{"H1", "H1", "H"}, {"H2", "H2", "H"}, {"H3", "H3", "H"}});
  // Eight atoms go in and eight come out, but not the same ones: HG is dropped as a hydrogen and
  // OXT is added.
  refix::PutCompound(db.path(), "SER", "L-peptide",
                     {{"N", "N", "N"}, {"CA", "CA", "C"}, {"C", "C", "C"}, {"O", "O", "O"}, {"CB", "CB", "C"},
                      {"OG", ".", "O"}, {"HG", "HG", "H"}, {"SD", "SD", "S"}});
  refix::Run make = Refmaker({"-makeall", in.file("ref.cif"), out.path(), db.path()});
  EXPECT_EQ(make.status, 0);
  // The final 3 is made of the two input compounds and SER. The 3 structures in SBase are ALA, HHH
  // and SER, of which only the last is taken.
  EXPECT_EQ(make.out,
            " --- making complete molecular reference ...\n"
            " *** problems in atom #1 structure 'GLY'\n"
            " --- total 2 input entries in the reference\n"
            " ... total 3 structures in SBase\n"
            "  entry 'HHH' not added (-1)\n"
            " --- total 3 entries in the reference\n"
            " --- done rc=0\n");
  EXPECT_EQ(Refmaker({"-list", out.path()}).out,
            "\n  Total 3 entries in the reference.\n\n"
            "     1. '  K'   4     2\n"
            "     2. 'ALA'   0     1\n"
            "     3. 'SER'   3     1\n");

  // The reader needs its steps in this order: the folder, then the index, then the data file, and
  // only then a lookup by code.
  CRefmakerIndex reader;
  reader.assign(out.path().c_str());
  ASSERT_EQ(reader.loadIndex(), 0);
  ASSERT_EQ(reader.openData(), 0);
  CRefmakerData* ala = reader.getRefmakerData("ALA");
  ASSERT_NE(ala, nullptr);
  EXPECT_EQ(ala->nAtoms, 5);  // the input compound, not the database's
  CRefmakerData* ser = reader.getRefmakerData("SER");
  ASSERT_NE(ser, nullptr);
  // The explicit length of 4 brings the closing zero byte into the comparison; without it the
  // literal would end at SER.
  EXPECT_EQ(std::string(ser->refName, 4), std::string("SER\0", 4));
  // The atoms are sorted by their padded names and not kept in database order, where N came first.
  // OG stands before OXT because G sorts before X.
  const char* names[] = {" C  ", " CA ", " CB ", " N  ", " O  ", " OG ", " OXT", " SD "};
  ASSERT_EQ(ser->nAtoms, 8);
  for (int i = 0; i < 8; i++) EXPECT_STREQ(ser->atoms[i].name, names[i]) << i;
  // Same names take the input values; OG and OXT the one input oxygen's; SD nothing.
  SAtmRefData* n = ser->getAtmRefData(" N  ");
  // The N of the input ALA has radius 1.625 and asp -0.0625, and the database N takes both over
  // because the names match.
  EXPECT_NEAR(n->radius, 1.625, 1e-9);
  EXPECT_NEAR(n->asp, -0.0625, 1e-9);
  SAtmRefData* c = ser->getAtmRefData(" C  ");
  EXPECT_EQ(c->aspId, -2);
  SAtmRefData* og = ser->getAtmRefData(" OG ");
  EXPECT_STREQ(og->oldName, " OG ");  // no old name in the database: the name again
  EXPECT_NEAR(og->radius, 1.5, 1e-9);
  EXPECT_NEAR(og->asp, 0.25, 1e-9);
  EXPECT_EQ(og->aspId, 0);
  SAtmRefData* sd = ser->getAtmRefData(" SD ");
  // No input compound has a sulphur, so the radius falls back to the MMDB table for the element.
  // The tolerances are wider here because 0.04, unlike the input values, has no exact binary form.
  EXPECT_NEAR(sd->radius, mmdb::getVdWaalsRadius(" S"), 1e-4);
  EXPECT_NEAR(sd->asp, 0.04, 1e-6);
}

// A complete reference the database cannot complete fails the build and writes nothing.
TEST_F(RefProgram, DatabaseThatCannotBeOpenedFailsAndLeavesTheReferenceAlone) {
  qeltest::TempDir db, empty;
  refix::PutCompound(db.path(), "SER", "L-peptide", {{"N", "N", "N"}, {"CA", "CA", "C"}, {"C", "C", "C"}});
  // SER comes from the database alone. It is in the reference now, so a rebuild that wrote just
  // the input compounds would be noticed by its loss.
  ASSERT_EQ(Refmaker({"-makeall", in.file("ref.cif"), out.path(), db.path()}).status, 0);
  const std::string rdt = qeltest::ReadFile(out.file("refmaker.rdt"));
  const std::string idx = qeltest::ReadFile(out.file("refmaker.idx"));
  const std::string ala = Refmaker({"-r", "ALA", out.path()}).out;
  const std::string ser = Refmaker({"-r", "SER", out.path()}).out;
  // Makes sure that the kept text is a real entry. Two equal "not found" messages would otherwise
  // satisfy the comparison in the loop.
  ASSERT_NE(ser.find("Entry  SER"), std::string::npos) << ser;
  const std::string none = db.file("nowhere");
  // Three ways for a database to be unusable: a path that does not exist, a folder with nothing in
  // it and a regular file in place of a folder.
  for (const std::string& dir : {none, empty.path(), in.file("ref.cif")}) {
    SCOPED_TRACE(dir);
    refix::Run make = Refmaker({"-makeall", in.file("ref.cif"), out.path(), dir});
    EXPECT_EQ(make.status, 2);
    // The input is read and counted before the database is opened, so its lines come first even
    // though the build then fails.
    EXPECT_EQ(make.out,
              " --- making complete molecular reference ...\n"
              " *** problems in atom #1 structure 'GLY'\n"
              " --- total 2 input entries in the reference\n"
              " ***** cannot open SBase at\n       '" + dir + "'\n"
              " --- done rc=-1\n");
    EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.rdt")), rdt);
    EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.idx")), idx);
    EXPECT_EQ(Refmaker({"-r", "ALA", out.path()}).out, ala);
    EXPECT_EQ(Refmaker({"-r", "SER", out.path()}).out, ser);
  }
  // Nor is a first reference written.
  qeltest::TempDir fresh;
  EXPECT_EQ(Refmaker({"-makeall", in.file("ref.cif"), fresh.path(), none}).status, 2);
  EXPECT_TRUE(std::filesystem::is_empty(fresh.path()));
}

// A rebuild whose index cannot take its name (the old one immutable) leaves the reference that
// "-r" and "-list" read as it was.
TEST_F(RefProgram, RebuildWhoseIndexCannotTakeItsNameLeavesTheReferenceAlone) {
  ASSERT_EQ(Refmaker({"-make", in.file("ref.cif"), out.path()}).status, 0);
  const std::string rdt = qeltest::ReadFile(out.file("refmaker.rdt"));
  const std::string idx = qeltest::ReadFile(out.file("refmaker.idx"));
  // CYS is in the new input but not in the old reference. Its "not found" answer would change if
  // either file of the new pair came into use.
  const std::vector<std::vector<std::string>> reads = {
      {"-r", "ALA", out.path()}, {"-r", "K", out.path()}, {"-r", "CYS", out.path()}, {"-list", out.path()}};
  std::vector<refix::Run> before;
  for (const auto& args : reads) before.push_back(Refmaker(args));
  // An immutable file cannot be replaced by a rename, not even by root, so exactly the step that
  // gives the index its name fails. Setting the flag needs privileges, hence the skip where it did
  // not take.
  rmfix::ScopedImmutable frozen(out.file("refmaker.idx"));
  if (!frozen.active()) GTEST_SKIP() << "files cannot be made immutable here";
  // CYS sorts first, so the new data file holds another record at the old offsets.
  qeltest::WriteFile(in.file("new.cif"), refix::Block("CYS", " SG ", 1.75, 0) + refix::kAlaBlock);
  refix::Run make = Refmaker({"-make", in.file("new.cif"), out.path()});
  // A reference that cannot be written ends with rc=-3, where bad input gives rc=-1; both lead to
  // exit status 2.
  EXPECT_EQ(make.status, 2);
  const std::string tail = "\n *** cannot write file\n    '" + out.path() + "/refmaker.idx'\n --- done rc=-3\n";
  // The subtraction in the next line would wrap round on a shorter output, so the length is
  // settled first.
  ASSERT_GE(make.out.size(), tail.size());
  EXPECT_EQ(make.out.substr(make.out.size() - tail.size()), tail) << make.out;
  EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.rdt")), rdt);
  EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.idx")), idx);
  // The same commands are run again and must answer as before. An old index beside a new data file
  // would show here as a wrong or unreadable entry.
  for (std::size_t i = 0; i < reads.size(); i++) {
    refix::Run after = Refmaker(reads[i]);
    EXPECT_EQ(after.status, before[i].status) << reads[i][0] << " " << reads[i][1];
    EXPECT_EQ(after.out, before[i].out) << reads[i][0] << " " << reads[i][1];
  }
  // Only the pair itself may remain. The iterator also returns names that start with a dot, so a
  // leftover hidden working file would be counted.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), std::filesystem::directory_iterator()), 2);
}

TEST_F(RefProgram, ExitStatus) {
  ASSERT_EQ(Refmaker({"-make", in.file("ref.cif"), out.path()}).status, 0);
  qeltest::TempDir empty;
  // This folder gets an index without its data file, so "-r" loads the index and then fails to
  // open the data. The cases run in order, and the failing "-make" into this folder must leave it
  // that way for the "-r" case that follows.
  qeltest::WriteFile(empty.file("refmaker.idx"), qeltest::ReadFile(out.file("refmaker.idx")));
  // Status 1 means an unknown option or too few arguments, status 2 a well-formed command that
  // failed. For example, "-makeall" with two arguments lacks the database folder and gives 1,
  // while "-r" with an unknown code gives 2.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // empty: not compared
  } const cases[] = {
      {{}, 1, "usage"},
      {{"-bogus"}, 1, "usage"},
      {{"-make"}, 1, "usage"},
      {{"-make", in.file("ref.cif")}, 1, "usage"},
      {{"-makeall", in.file("ref.cif"), out.path()}, 1, "usage"},
      {{"-list"}, 1, "usage"},
      {{"-r"}, 1, "usage"},
      {{"-list", out.path()}, 0, ""},
      {{"-r", "ALA", out.path()}, 0, ""},
      {{"-make", in.file("missing.cif"), empty.path()}, 2, ""},
      {{"-list", in.file("nowhere")}, 2, " *** cannot read the reference index (-2)\n"},
      {{"-r", "ALA", in.file("nowhere")}, 2, " *** cannot read the reference index (-2)\n"},
      {{"-r", "ALA", empty.path()}, 2, " *** cannot open reference data (-2)\n"},
      {{"-r", "xyz", out.path()}, 2, " *** entry 'xyz' not found\n"},
  };
  for (const Case& c : cases) {
    refix::Run run = Refmaker(c.args);
    // The label joins the option and the number of arguments, for example "-make x2", to tell
    // apart cases that share an option.
    std::string what = c.args.empty() ? "(none)" : c.args[0] + " x" + std::to_string(c.args.size());
    EXPECT_EQ(run.status, c.status) << what;
    // The word "usage" in the table stands for the whole usage text, which is built here with the
    // name the program was started by.
    if (c.out == "usage") {
      EXPECT_EQ(run.out, Usage(refix::Program())) << what;
    } else if (!c.out.empty()) {
      EXPECT_EQ(run.out, c.out) << what;
    }
  }
}

}  // namespace
