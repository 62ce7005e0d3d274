/*
 * Checks how reference compounds are read from mmCIF, how a database compound gets its atom values
 * from them, and how the resulting pair of files is written. Some tests put input compounds into
 * the fixture's index by hand and fill a database compound against them; others write mmCIF into a
 * temporary folder, run makeRefmakererence on it and compare the printed text, return code,
 * entries and files. GoogleTest builds a new fixture for each test, so the index starts empty
 * unless one test loads it repeatedly. Entries filled outside the index must be released with
 * FreeMemory.
 */
#include <mmdb2/mmdb_mattype.h>
#include <mmdb2/mmdb_tables.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "molecule/structbase/sbstructure.h"
#include "tests/harness/capture.h"
#include "tests/tools/refmaker_fixture.h"
#include "tools/refmaker/refmakerdata.h"
#include "tools/refmaker/refmakerimport.h"

namespace {

// One input atom. Its asp counts as an explicit value only when aspId is 0; otherwise aspId is a
// vote for a class and asp is ignored in the averaging.
struct InAtom {
  const char* name;
  double radius;
  double asp;
  int aspId;
};

// Input must be called before Fill, because Fill counts every entry present at that moment as an
// input compound.
class RefImport : public ::testing::Test {
 protected:
  // mmdb2 wants its numeric constants set up before use. A failed assertion here keeps the test
  // body from running.
  void SetUp() override { ASSERT_TRUE(mmdb::InitMatType()); }

  // One input compound holding the atoms, as the mmCIF reading leaves it.
  void Input(const char* code, const std::vector<InAtom>& atoms) {
    // Room is made before the reference below is taken, since growing the array may move the
    // entries.
    index.allocMREntries(capacity);
    SRefmakerEntry& e = index.entries[index.nEntries++];
    e.data = new CRefmakerData();
    std::memcpy(e.data->code, code, 3);
    // Four bytes take the terminator along, so a code given here must have exactly three letters.
    std::memcpy(e.code, code, 4);
    e.data->nAtoms = int(atoms.size());
    e.data->atoms = new SAtmRefData[atoms.size()];
    for (std::size_t i = 0; i < atoms.size(); i++) {
      // The old name is set equal to the name, as for an input that has no renamed atoms.
      e.data->atoms[i].allocRefData(atoms[i].name, atoms[i].name);
      e.data->atoms[i].radius = atoms[i].radius;
      e.data->atoms[i].asp = atoms[i].asp;
      e.data->atoms[i].aspId = atoms[i].aspId;
    }
    // Sorted by name, the order in which ReadingABlock finds the atoms after a real import.
    e.data->SortAtoms();
  }

  // A database compound with the given atom names (and old names, "" for none).
  static std::unique_ptr<CSBStructure> Compound(const char* id,
                                                const std::vector<std::pair<const char*, const char*>>& atoms) {
    std::unique_ptr<CSBStructure> s(new CSBStructure());
    s->SetCompoundID(id);
    for (auto const& a : atoms) {
      CSBAtom* atom = new CSBAtom();
      atom->SetName(a.first);
      // The alternative name as the compound reader leaves it: a four-character PDB name.
      std::string alt = a.second;
      // Short names are set one column in and padded: "O2" becomes " O2 " and an empty name four
      // blanks. "CL22" already fills the four characters and stays as it is.
      if (alt.size() <= 3) {
        alt = " " + alt;
        alt.resize(4, ' ');
      }
      atom->SetAltName(alt.c_str());
      // The structure takes the atom over; nothing here deletes it.
      s->AddAtom(atom);
    }
    return s;
  }

  // The database atom name filled against the input compounds.
  SAtmRefData Fill(const char* name) {
    auto s = Compound("XYZ", {{name, name}, {"N9", "N9"}, {"O9", "O9"}});
    SRefmakerEntry e;
    e.Init();
    // The last argument says how many leading entries of the index are input compounds; here it is
    // all of them.
    EXPECT_EQ(index.fillMRData(e, s.get(), index.nEntries), 0);
    // Zeroed, so that a name that is not found gives defined values to the caller's checks after
    // the failure is recorded.
    SAtmRefData a{};
    std::string pdb = std::string(" ") + name;
    // "CB" becomes " CB ", the four-character form under which atoms are stored.
    pdb.resize(4, ' ');
    SAtmRefData* found = e.data ? e.data->getAtmRefData(pdb.c_str()) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    // Copied out before FreeMemory releases the atom that found points to.
    if (found) a = *found;
    e.FreeMemory();
    return a;
  }

  CRefmakerIndex index;
  // The room allocated in index, kept between calls of Input and set back to zero whenever the
  // index is freed.
  int capacity = 0;
};

// A class must have more votes than there are explicit values. Classes 2 and 5 have two votes each
// against two values, so the values win with their mean, (0.01 + 0.03) / 2 = 0.02. The radius is
// the mean over all six carbons, 21 / 6 = 3.5; the nitrogen takes no part.
TEST_F(RefImport, TiedClassesDoNotBeatAsManyExplicitValues) {
  Input("AAA", {{" C1 ", 1.0, 0.0, 2}, {" C2 ", 2.0, 0.0, 2}, {" C3 ", 3.0, 0.0, 5}});
  Input("BBB", {{" C4 ", 4.0, 0.0, 5}, {" C5 ", 5.0, 0.01, 0}, {" C6 ", 6.0, 0.03, 0}, {" N1 ", 9.0, 0.5, 0}});
  SAtmRefData a = Fill("CB");
  EXPECT_DOUBLE_EQ(a.radius, 3.5);
  EXPECT_DOUBLE_EQ(a.asp, 0.02);
  EXPECT_EQ(a.aspId, 0);
}

// Class 5 has three votes against two explicit values and wins, so the class is stored and asp is
// left at 0. The votes of different classes are not added together; class 2 with its single vote
// plays no part.
TEST_F(RefImport, ClassOutnumberingTheExplicitValuesWins) {
  Input("AAA", {{" C1 ", 1.0, 0.0, 5}, {" C2 ", 1.0, 0.0, 5}, {" C3 ", 1.0, 0.0, 5}, {" C4 ", 1.0, 0.0, 2},
                {" C5 ", 1.0, 0.01, 0}, {" C6 ", 1.0, 0.03, 0}});
  SAtmRefData a = Fill("CB");
  EXPECT_EQ(a.asp, 0.0);
  EXPECT_EQ(a.aspId, 5);
}

// Each case is one compound of carbons only, so all its rows bear on the CB asked for. In the
// first, classes 4 and 2 have two votes each against one explicit value and the lower number is
// taken. Classes 1 to 16 can be voted for, and -2 counts as 3; 17 and -1 are passed over together
// with their asp values, which leaves 0.2 alone in the fifth case.
TEST_F(RefImport, VoteTable) {
  struct Case {
    const char* what;
    std::vector<InAtom> atoms;
    double asp;
    int aspId;
  } const cases[] = {
      {"lowest class wins a tie", {{" C1 ", 1, 0, 4}, {" C2 ", 1, 0, 4}, {" C3 ", 1, 0, 2}, {" C4 ", 1, 0, 2}, {" C5 ", 1, 0.3, 0}}, 0.0, 2},
      {"-2 votes for class 3", {{" C1 ", 1, 0, -2}, {" C2 ", 1, 0, -2}, {" C3 ", 1, 0.3, 0}}, 0.0, 3},
      {"one vote against none", {{" C1 ", 1, 0, 16}}, 0.0, 16},
      {"explicit only", {{" C1 ", 1, 0.1, 0}, {" C2 ", 1, 0.3, 0}}, 0.2, 0},
      {"ids out of range neither vote nor count", {{" C1 ", 1, 0.7, 17}, {" C2 ", 1, 0.2, 0}}, 0.2, 0},
      {"no vote and no value", {{" C1 ", 1, 0.7, 17}, {" C2 ", 1, 0.9, -1}}, 0.0, 0},
  };
  for (const Case& c : cases) {
    index.FreeIndex();
    // The capacity has to go back with the freed array, as it describes the room that array had.
    capacity = 0;
    Input("AAA", c.atoms);
    SAtmRefData a = Fill("CB");
    EXPECT_NEAR(a.asp, c.asp, 1e-12) << c.what;
    EXPECT_EQ(a.aspId, c.aspId) << c.what;
    // Each radius is 1, so the mean is 1 whichever rows vote.
    EXPECT_DOUBLE_EQ(a.radius, 1.0) << c.what;
  }
}

// An atom of the same name is taken whole, radius, asp and class together, in place of what was
// gathered so far. The entries are walked in order, so the carbon of AAA is dropped and CCC is
// never reached; averaging all four carbons would give a radius of 5.375.
TEST_F(RefImport, SameNameTakenAndTheWalkStops) {
  Input("AAA", {{" C1 ", 1.0, 0.1, 0}});
  Input("BBB", {{" CB ", 2.5, 0.7, 7}});
  Input("CCC", {{" CB ", 9.0, 0.9, 9}, {" C2 ", 9.0, 0.0, 1}});
  SAtmRefData a = Fill("CB");
  EXPECT_DOUBLE_EQ(a.radius, 2.5);
  EXPECT_DOUBLE_EQ(a.asp, 0.7);
  EXPECT_EQ(a.aspId, 7);
}

// Entries past the given count must not feed the averages. Were BBB counted, its carbon would give
// radius 3.0 and asp 0.3 in place of the defaults.
TEST_F(RefImport, OnlyTheFirstInputCompoundsCount) {
  Input("AAA", {{" N1 ", 1.0, 0.1, 0}});
  Input("BBB", {{" C1 ", 3.0, 0.3, 0}});
  auto s = Compound("XYZ", {{"CB", "CB"}, {"N9", "N9"}, {"O9", "O9"}});
  SRefmakerEntry e;
  e.Init();
  ASSERT_EQ(index.fillMRData(e, s.get(), 1), 0);  // BBB lies beyond the input compounds
  SAtmRefData* cb = e.data->getAtmRefData(" CB ");
  ASSERT_NE(cb, nullptr);
  // mmdb2 takes the element symbol right-justified in two characters, hence the blank before the
  // C.
  EXPECT_DOUBLE_EQ(cb->radius, mmdb::getVdWaalsRadius(" C"));
  EXPECT_DOUBLE_EQ(cb->asp, 0.016);
  e.FreeMemory();
}

// The input holds only nitrogen, so nothing can be averaged for these names. The radius then comes
// from mmdb2 and asp from a table by element; an element the table lacks, such as Q, gets 0.
TEST_F(RefImport, NoInputElementGivesVanDerWaalsAndTheTable) {
  Input("AAA", {{" N1 ", 1.0, 0.1, 0}});
  struct Case {
    const char* name;
    const char* element;
    double asp;
  } const cases[] = {{"CB", " C", 0.016}, {"SG", " S", 0.04}, {"QQ", " Q", 0.0}};
  for (const Case& c : cases) {
    SAtmRefData a = Fill(c.name);
    EXPECT_DOUBLE_EQ(a.radius, mmdb::getVdWaalsRadius(c.element)) << c.name;
    EXPECT_DOUBLE_EQ(a.asp, c.asp) << c.name;
    EXPECT_EQ(a.aspId, 0) << c.name;
  }
}

TEST_F(RefImport, ElementOfANameStartingWithALetterIsItsFirstTwo) {
  // "CL1 " has the element CL, not C; " CL1" would be C.
  Input("AAA", {{"CL1 ", 1.75, -0.001, 0}, {" C1 ", 1.0, 0.5, 0}});
  auto s = Compound("XYZ", {{"CL22", ""}, {"C9", ""}, {"N9", ""}});
  SRefmakerEntry e;
  e.Init();
  ASSERT_EQ(index.fillMRData(e, s.get(), 1), 0);
  SAtmRefData* cl = e.data->getAtmRefData("CL22");
  ASSERT_NE(cl, nullptr);
  // Taking both input atoms for carbon would give the mean 1.375 for each of the two atoms instead
  // of 1.75 and 1.0.
  EXPECT_DOUBLE_EQ(cl->radius, 1.75);
  SAtmRefData* c = e.data->getAtmRefData(" C9 ");
  ASSERT_NE(c, nullptr);
  EXPECT_DOUBLE_EQ(c->radius, 1.0);
  e.FreeMemory();
}

// Hydrogens are left out, a two-letter code is right-justified to three, and a blank old name is
// replaced by the name. A single remaining heavy atom gives symmetry number 4, also in NA2, where
// a hydrogen stood beside it. With only hydrogens nothing remains and the result is -1.
TEST_F(RefImport, SkeletonOfADatabaseCompound) {
  struct Case {
    const char* id;
    std::vector<std::pair<const char*, const char*>> atoms;
    int rc;
    const char* code;
    int classId;
    int symmetry;
    std::vector<std::pair<const char*, const char*>> kept;  // name, old name, sorted
  } const cases[] = {
      {"SER", {{"N", "N"}, {"H", "H"}, {"CA", "CA"}, {"OXT", "O2"}, {"HB2", "HB2"}}, 0, "SER", 3, 1,
       {{" CA ", " CA "}, {" N  ", " N  "}, {" OXT", " O2 "}}},
      {"ZN", {{"ZN", ""}}, 0, " ZN", 5, 4, {{" ZN ", " ZN "}}},
      {"NA2", {{"NA", "NA"}, {"HNA", ""}}, 0, "NA2", 5, 4, {{" NA ", " NA "}}},
      {"HHH", {{"H1", "H1"}, {"H2", "H2"}, {"H3", "H3"}}, -1, "HHH", 5, 1, {}},
  };
  for (const Case& c : cases) {
    auto s = Compound(c.id, c.atoms);
    SRefmakerEntry e;
    e.Init();
    EXPECT_EQ(e.allocRefData(s.get()), c.rc) << c.id;
    ASSERT_NE(e.data, nullptr);
    EXPECT_STREQ(e.data->code, c.code) << c.id;
    // refName is a field of four characters that a name may fill without a terminator, so all four
    // bytes are compared: the three-letter code and a zero.
    EXPECT_EQ(std::string(e.data->refName, 4), std::string(c.code) + '\0') << c.id;
    EXPECT_EQ(e.data->classId, c.classId) << c.id;
    EXPECT_EQ(e.data->symmetryNumber, c.symmetry) << c.id;
    if (c.rc == 0) {
      EXPECT_STREQ(e.code, c.code);
      EXPECT_EQ(e.classId, c.classId);
      EXPECT_EQ(e.symmetryNumber, c.symmetry);
      // The kept list is in name order, so the atoms are sorted before they are compared by
      // position.
      e.data->SortAtoms();
      ASSERT_EQ(e.data->nAtoms, int(c.kept.size())) << c.id;
      for (std::size_t i = 0; i < c.kept.size(); i++) {
        EXPECT_STREQ(e.data->atoms[i].name, c.kept[i].first) << c.id;
        EXPECT_STREQ(e.data->atoms[i].oldName, c.kept[i].second) << c.id;
        EXPECT_EQ(e.data->atoms[i].aspId, 0);
        EXPECT_EQ(e.data->atoms[i].radius, 0.0);
      }
    } else {
      // The entry's own code is set only on success, although its data object already exists and
      // carries the code.
      EXPECT_STREQ(e.code, "");
    }
    // Needed after a failure too, since data was allocated in either case.
    e.FreeMemory();
  }
}

// A series name must hold exactly one %d or %i, with at most flags and a modest width, and %%
// stands for a plain percent sign. The pattern is split into the text before, the number format
// and the text after, from which each member is put together. A format such as %s or %n given an
// int would be undefined in printf, and two conversions would need two numbers.
TEST(RefSeriesName, PatternTable) {
  struct Case {
    const char* pattern;
    bool ok;
    const char* member0;
    const char* member12;
  } const cases[] = {
      {"abc%idef", true, "abc0def", "abc12def"},
      {"abc%ddef", true, "abc0def", "abc12def"},
      {"abc%03ddef", true, "abc000def", "abc012def"},
      {"%-3d|", true, "0  |", "12 |"},
      {"a%%b%dc%%", true, "a%b0c%", "a%b12c%"},
      {"abc%sdef", false, "", ""},
      {"abc%n", false, "", ""},
      {"abc%%def", false, "", ""},
      {"a%d%d", false, "", ""},
      {"abc%", false, "", ""},
      {"abc%5.2d", false, "", ""},
      {"abc%ld", false, "", ""},
      {"abc%'d", false, "", ""},
      {"abc%x", false, "", ""},
      {"abc%999999999d", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string p, s, q;
    EXPECT_EQ(refmakerSeriesName(c.pattern, p, s, q), c.ok) << c.pattern;
    // For a refused pattern the three parts are not looked at, and no member may be made from
    // them.
    if (!c.ok) continue;
    EXPECT_EQ(refmakerSeriesMember(p, s, q, 0), c.member0) << c.pattern;
    EXPECT_EQ(refmakerSeriesMember(p, s, q, 12), c.member12) << c.pattern;
  }
  // Long names are no longer cut at a fixed buffer.
  std::string longName(3000, 'x');
  std::string p, s, q;
  ASSERT_TRUE(refmakerSeriesName(longName + "%d", p, s, q));
  EXPECT_EQ(refmakerSeriesMember(p, s, q, 7), longName + "7");
}

// A failing open in place of a full disk or a folder we may not write (tests may run as root).
class FailingIndex : public CRefmakerIndex {
 public:
  // fail is matched anywhere in the path, so a file name is enough and the folder need not be
  // known.
  explicit FailingIndex(const char* fail) : fail_(fail) {}

 protected:
  bool openForWrite(mmdb::io::File& f, const std::string& path) override {
    // Returns before the real open, so the file is neither created nor truncated, just as when the
    // system refuses it.
    if (path.find(fail_) != std::string::npos) return false;
    return CRefmakerIndex::openForWrite(f, path);
  }

 private:
  std::string fail_;
};

// The two files belong together, so a build that fails on either must leave both as they were. The
// second input has one more compound than the first; a file replaced by mistake would therefore
// differ from the saved bytes.
TEST_F(RefImport, FailedWriteOfTheBuildLeavesTheOldPair) {
  qeltest::TempDir in, out;
  qeltest::WriteFile(in.file("k.cif"), refix::kKBlock);
  qeltest::WriteFile(in.file("all.cif"), std::string(refix::kAlaBlock) + refix::kKBlock);
  {
    CRefmakerIndex first;
    ASSERT_EQ(qeltest::Capture([&] { first.makeRefmakererence(in.file("k.cif").c_str(), out.path().c_str(), nullptr); }).out.empty(), false);
  }
  std::string rdt = qeltest::ReadFile(out.file("refmaker.rdt"));
  std::string idx = qeltest::ReadFile(out.file("refmaker.idx"));
  // One compound makes an index of 20 bytes. Checking it first keeps the later comparisons from
  // passing on two empty strings.
  ASSERT_EQ(idx.size(), 20u);
  struct Case {
    const char* fail;
    int rc;
  } const cases[] = {{"refmaker.rdt", -2}, {"refmaker.idx", -3}};
  for (const Case& c : cases) {
    FailingIndex index(c.fail);
    int rc = 0;
    std::string text = qeltest::Capture([&] {
                         rc = index.makeRefmakererence(in.file("all.cif").c_str(), out.path().c_str(), nullptr);
                       }).out;
    EXPECT_EQ(rc, c.rc) << c.fail;
    EXPECT_NE(text.find("\n *** cannot write file\n    '" + out.path() + "/" + c.fail + "'\n"), std::string::npos)
        << text;
    // This matters most when the index fails: however far the new data file got, it must not have
    // taken the old one's place.
    EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.rdt")), rdt) << c.fail;
    EXPECT_EQ(qeltest::ReadFile(out.file("refmaker.idx")), idx) << c.fail;
  }
}

// German writes the decimal sign as a comma. Read under that locale, 2.75 would stop at the point
// and give 2, and 0.5 would give 0.
TEST_F(RefImport, NumbersReadInTheCLocaleWhateverTheProcessLocale) {
  qeltest::TempDir in, out;
  qeltest::WriteFile(in.file("k.cif"), refix::kKBlock);
  qeltest::ScopedCLocale german;
  if (!german.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  CRefmakerIndex index;
  int rc = 0;
  qeltest::Capture([&] { rc = index.makeRefmakererence(in.file("k.cif").c_str(), out.path().c_str(), nullptr); });
  // The locale is put back before the checks, so that a failing one does not print under it.
  german.Restore();
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(index.nEntries, 1);
  ASSERT_NE(index.entries[0].data, nullptr);
  EXPECT_NEAR(index.entries[0].data->atoms[0].radius, 2.75, 1e-4);
  EXPECT_NEAR(index.entries[0].data->atoms[0].asp, 0.5, 1e-5);
}

// Entries end up sorted by code, and a blank sorts before letters: "  K" comes ahead of ALA
// although ALA stands first in the input. GLY lacks one radius and is left out as a whole; atoms
// are counted from 0 in the message, so #1 is its second row.
TEST_F(RefImport, ReadingABlock) {
  qeltest::TempDir in, out;
  qeltest::WriteFile(in.file("all.cif"), std::string(refix::kAlaBlock) + refix::kKBlock + refix::kBadBlock);
  CRefmakerIndex index;
  int rc = 0;
  std::string text = qeltest::Capture([&] {
                       rc = index.makeRefmakererence(in.file("all.cif").c_str(), out.path().c_str(), nullptr);
                     }).out;
  ASSERT_EQ(rc, 0);
  // With null as the third argument nothing is added to the input compounds, so both totals are
  // equal.
  EXPECT_EQ(text,
            " *** problems in atom #1 structure 'GLY'\n"
            " --- total 2 input entries in the reference\n"
            " --- total 2 entries in the reference\n");
  ASSERT_EQ(index.nEntries, 2);
  CRefmakerData* k = index.entries[0].data;
  CRefmakerData* ala = index.entries[1].data;
  ASSERT_TRUE(k && ala);
  // The underscores of data___K stand for blanks, as a block name cannot contain any.
  EXPECT_STREQ(k->code, "  K");
  EXPECT_EQ(std::string(k->refName, 4), "LYS+");
  EXPECT_EQ(k->classId, 4);
  EXPECT_EQ(k->symmetryNumber, 2);
  EXPECT_STREQ(ala->code, "ALA");
  // ALA has no classification items, so it keeps the defaults: an empty refName, class 0 and
  // symmetry number 1.
  EXPECT_EQ(std::string(ala->refName, 4), std::string(4, '\0'));
  EXPECT_EQ(ala->classId, 0);
  EXPECT_EQ(ala->symmetryNumber, 1);
  ASSERT_EQ(ala->nAtoms, 5);
  const char* names[] = {" C  ", " CA ", " CB ", " N  ", " O  "};
  // CB has a dot for its old name and gets its name instead; only O was really renamed.
  const char* olds[] = {" C  ", " CA ", " CB ", " N  ", " O1 "};
  for (int i = 0; i < 5; i++) {
    EXPECT_STREQ(ala->atoms[i].name, names[i]);
    EXPECT_STREQ(ala->atoms[i].oldName, olds[i]);
  }
  EXPECT_DOUBLE_EQ(ala->atoms[3].radius, 1.625);
  EXPECT_DOUBLE_EQ(ala->atoms[3].refASA, 13.5);
  EXPECT_DOUBLE_EQ(ala->atoms[3].asp, -0.0625);
  // Reading keeps -2 as written; it is counted as class 3 only when votes are gathered.
  EXPECT_EQ(ala->atoms[0].aspId, -2);
}

// Blocks mmdb2 reads only with warnings are reported with the offending line and left out; the
// blocks around them are still taken.
TEST_F(RefImport, BlocksReadWithWarningsAreReportedAndLeftOut) {
  qeltest::TempDir in, out;
  const char* const duplicateTag = "data_DUP\n_classification.id 1\n_classification.id 2\n"
                                   "loop_\n_ref_data.pdb_atom_name\n_ref_data.pdb_atom_name_old\n"
                                   "_ref_data.radius\n_ref_data.ref_asa\n_ref_data.asp\n_ref_data.asp_id\n"
                                   "' N  ' ' N  ' 1.625 13.5 -0.0625 0\n";
  // The row has five values for six tags, so the reader meets data___K where it expects the sixth.
  const char* const fieldMissing = "data_MIS\nloop_\n_ref_data.pdb_atom_name\n_ref_data.pdb_atom_name_old\n"
                                   "_ref_data.radius\n_ref_data.ref_asa\n_ref_data.asp\n_ref_data.asp_id\n"
                                   "' N  ' ' N  ' 1.625 13.5 -0.0625\n";
  qeltest::WriteFile(in.file("all.cif"), std::string(refix::kAlaBlock) + duplicateTag + fieldMissing + refix::kKBlock);
  CRefmakerIndex index;
  int rc = 0;
  std::string text = qeltest::Capture([&] {
                       rc = index.makeRefmakererence(in.file("all.cif").c_str(), out.path().c_str(), nullptr);
                     }).out;
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(text,
            " \n *** mmCIF read error:\n   duplicate tag was found on line 16\n_classification.id 2\n"
            "   offending line #25:\n   data_MIS\n"
            " \n *** mmCIF read error:\n   expected data field in a loop not found; line 34 reads\ndata___K\n"
            "   offending line #34:\n   data___K\n"
            " --- total 2 input entries in the reference\n"
            " --- total 2 entries in the reference\n");
  ASSERT_EQ(index.nEntries, 2);
  EXPECT_STREQ(index.entries[0].code, "  K");
  EXPECT_STREQ(index.entries[1].code, "ALA");
}

// The items are checked in the order name, radius, refASA, asp, aspId with codes 1 to 5, and a
// later failure overwrites an earlier one. Row 3 lacks radius and refASA and gives 3; row 5 lacks
// radius and aspId and gives 5.
TEST_F(RefImport, AtomProblemCodeIsTheLastFailingItem) {
  qeltest::TempDir in;
  std::string text = R"(data_XYZ
loop_
_ref_data.pdb_atom_name
_ref_data.radius
_ref_data.ref_asa
_ref_data.asp
_ref_data.asp_id
' N  ' 1.0 1.0 0.1 0
?      1.0 1.0 0.1 0
' O  ' ?   1.0 0.1 0
' C  ' ?   ?   0.1 0
' S  ' 1.0 1.0 ?   0
' P  ' ?   1.0 1.0 ?
)";
  qeltest::WriteFile(in.file("x.cif"), text);
  mmdb::mmcif::Data data;
  ASSERT_EQ(data.ReadMMCIFData(in.file("x.cif").c_str()), 0);
  mmdb::mmcif::PLoop loop = data.GetLoop("_ref_data");
  ASSERT_NE(loop, nullptr);
  int const expected[] = {0, 1, 2, 3, 4, 5};
  for (int row = 0; row < 6; row++) {
    SAtmRefData a;
    // Both names start empty, so what is found in them afterwards was put there by readRefData.
    a.allocRefData("", "");
    EXPECT_EQ(a.readRefData(loop, row), expected[row]) << row;
    if (row == 0) {
      EXPECT_STREQ(a.name, " N  ");
      EXPECT_STREQ(a.oldName, " N  ");  // no old-name item: the name again
    }
  }
}

// A value that does not read as a finite number is a problem of its row, as a missing one is;
// finite values, however large, are taken as they read.
TEST_F(RefImport, ValuesThatAreNotFiniteNumbersAreProblems) {
  // 1e999 and -1e400 are well-formed but beyond the range of a double, about 1.8e308, so they read
  // as infinite; 1e300 still fits. The row with both nan and inf gives 3, the later of its two
  // problems.
  struct Case {
    const char* radius;
    const char* refASA;
    const char* asp;
    int problem;
  } const cases[] = {
      {"nan", "1.0", "0.1", 2},  {"NaN", "1.0", "0.1", 2},      {"inf", "1.0", "0.1", 2},
      {"-inf", "1.0", "0.1", 2}, {"Infinity", "1.0", "0.1", 2}, {"1e999", "1.0", "0.1", 2},
      {"1.0", "nan", "0.1", 3},  {"1.0", "-INF", "0.1", 3},     {"1.0", "1.0", "nan", 4},
      {"1.0", "1.0", "inf", 4},  {"1.0", "1.0", "-1e400", 4},   {"nan", "inf", "0.1", 3},
      {"1e300", "-1e300", "1e-300", 0},
  };
  std::string text = "data_XYZ\nloop_\n_ref_data.pdb_atom_name\n_ref_data.radius\n_ref_data.ref_asa\n"
                     "_ref_data.asp\n_ref_data.asp_id\n";
  // One row for each case in the same order, which lets the loop below use the row number as the
  // case number.
  for (const Case& c : cases) text += std::string("' N  ' ") + c.radius + " " + c.refASA + " " + c.asp + " 0\n";
  qeltest::TempDir in;
  qeltest::WriteFile(in.file("x.cif"), text);
  mmdb::mmcif::Data data;
  ASSERT_EQ(data.ReadMMCIFData(in.file("x.cif").c_str()), 0);
  mmdb::mmcif::PLoop loop = data.GetLoop("_ref_data");
  ASSERT_NE(loop, nullptr);
  for (int row = 0; row < int(sizeof cases / sizeof cases[0]); row++) {
    const Case& c = cases[row];
    SCOPED_TRACE(std::string(c.radius) + " " + c.refASA + " " + c.asp);
    SAtmRefData a;
    a.allocRefData("", "");
    EXPECT_EQ(a.readRefData(loop, row), c.problem);
    if (c.problem == 0) {
      EXPECT_DOUBLE_EQ(a.radius, 1e300);
      EXPECT_DOUBLE_EQ(a.refASA, -1e300);
      EXPECT_DOUBLE_EQ(a.asp, 1e-300);
    }
  }

  // A compound with such a row is reported and left out; the others are taken.
  const std::string head = "loop_\n_ref_data.pdb_atom_name\n_ref_data.radius\n_ref_data.ref_asa\n"
                           "_ref_data.asp\n_ref_data.asp_id\n";
  // NAN has a good row before the bad one and is still dropped whole: a compound is never taken
  // with only part of its atoms.
  qeltest::WriteFile(in.file("all.cif"), "data_NAN\n" + head + "' C  ' 1.5 1.0 0.0 0\n' N  ' nan 1.0 0.0 0\n" +
                                             "data_INF\n" + head + "' C  ' inf 1.0 0.0 0\n" + refix::kKBlock);
  qeltest::TempDir out;
  CRefmakerIndex index;
  int rc = 0;
  std::string printed = qeltest::Capture([&] {
                          rc = index.makeRefmakererence(in.file("all.cif").c_str(), out.path().c_str(), nullptr);
                        }).out;
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(printed,
            " *** problems in atom #1 structure 'NAN'\n"
            " *** problems in atom #0 structure 'INF'\n"
            " --- total 1 input entries in the reference\n"
            " --- total 1 entries in the reference\n");
  ASSERT_EQ(index.nEntries, 1);
  EXPECT_STREQ(index.entries[0].code, "  K");
}

// Input mmdb2 cannot read safely or past ends the reading of its file with one line saying where;
// blocks read before it are kept.
TEST_F(RefImport, InputTheLibraryCannotReadEndsItsFileWithOneLine) {
  // One character more than fits, since the buffer of 100 must also hold the terminator.
  std::string const item100(100, 'x');
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // after "\n *** error: <file>: "
    int entries;
  } const cases[] = {
      // mmdb2 copies a tag's item name into a buffer of 100 characters.
      {"tag.cif", std::string(refix::kAlaBlock) + "data_LNG\nloop_\n_ref_data." + item100 + "\n1\n",
       "line 16: the item name of tag _ref_data.xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... is longer than 99 characters", 0},
      {"loop.cif", "data_LNG\nloop__ref_data." + item100 + "\n1\n",
       "line 2: the item name of tag __ref_data.xxxxxxxxxxxxxxxxxxxxxxxxxxxxx... is longer than 99 characters", 0},
      // mmdb2 gives the block opening second on a line for ever.
      {"twice.cif", std::string(refix::kAlaBlock) + "data_ONE data_TWO\n" + refix::kKBlock,
       "line 14: the mmCIF reading makes no progress at this line", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New folders for each case, so no output of an earlier build is there.
    qeltest::TempDir in, out;
    qeltest::WriteFile(in.file(c.name), c.text);
    CRefmakerIndex index;
    std::string const text = qeltest::Capture([&] {
                               index.makeRefmakererence(in.file(c.name).c_str(), out.path().c_str(), nullptr);
                             }).out;
    std::string const line = "\n *** error: " + in.file(c.name) + ": " + c.message + "\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The first and the last occurrence are the same, so the line was printed just once.
    EXPECT_EQ(text.find(line), text.rfind(line)) << text;
    // An item name that is too long costs the whole file, including the ALA block before it. The
    // line that makes no progress only ends the reading: ALA is kept, and the K block after it is
    // not reached.
    EXPECT_EQ(index.nEntries, c.entries);
  }
  // An item name of 99 characters is read.
  qeltest::TempDir in, out;
  // With its terminator the name fills the buffer of 100 exactly. The tag is not one the import
  // uses, and the compound is taken all the same.
  qeltest::WriteFile(in.file("fits.cif"), std::string(refix::kKBlock) + "_classification." + std::string(99, 'x') + " 1\n");
  CRefmakerIndex index;
  qeltest::Capture([&] { index.makeRefmakererence(in.file("fits.cif").c_str(), out.path().c_str(), nullptr); });
  EXPECT_EQ(index.nEntries, 1);
}

}  // namespace
