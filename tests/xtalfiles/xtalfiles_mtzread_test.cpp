/*
 * Reads MTZ files through MtzGet and checks the resulting structure, the error code of a refusal
 * and the text printed on the way. Most tests take the small known file as an MtzAssembly, change
 * its header records, table or tail, turn it into bytes in the fixture's directory and read it
 * back; one test reads files made by the library's own writer. The structure that MtzGet returns
 * belongs to the test, which ends it with MtzFree. The error number and the verbosity are global
 * to the library, so tests clear or set them before the call they check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/harness/capture.h"
#include "tests/xtalfiles/xtalfiles_fixture.h"
#include "tests/xtalfiles/xtalfiles_mtzfixture.h"
#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/library_err.h"

namespace {

using xtaltest::kRefl;
using xtaltest::MtzAssembly;
using xtaltest::Pad80;
using xtaltest::SmallFile;

// Write returns the path and replaces an earlier file of the same name, so a test that needs two
// files at once has to name them.
class MtzReader : public xtaltest::FileTest {
 protected:
  std::string Write(const MtzAssembly& a, const char* name = "a.mtz") {
    std::string path = Path(name);
    qeltest::WriteFile(path, a.Bytes());
    return path;
  }
  // The path string is a temporary that lives until MtzGet has returned. With in_memory 0 the
  // column values stay null and the file stays open in input_file.
  MTZ* Read(const MtzAssembly& a, int in_memory = 1) { return MtzGet(Write(a).c_str(), in_memory); }
};

uint32_t BitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Accepts a bare label as well as a full path; a bare label gives the first match in the tree.
MTZCOL* Col(MTZ* mtz, const char* path) { return MtzColLookup(mtz, path); }

// The known structure of the writer, read back in either mode.
void ExpectKnown(MTZ* mtz, bool in_memory) {
  // A failed ASSERT leaves this helper and not the test that called it, so the caller checks for
  // null again before it uses the structure.
  ASSERT_NE(mtz, nullptr);
  EXPECT_STREQ(mtz->title, "Known structure for the writer");
  EXPECT_EQ(mtz->nref, 3);
  EXPECT_EQ(mtz->nref_file, 3);
  EXPECT_EQ(mtz->ncol_file, 7);
  EXPECT_EQ(mtz->nbat_file, 2);
  EXPECT_EQ(mtz->reflections_in_memory, in_memory ? 1 : 0);
  EXPECT_EQ(std::string(mtz->missing_number_flag.text, 3), "NAN");

  ASSERT_EQ(mtz->nxtal, 2);
  MTZXTAL* base = mtz->xtal[0];
  EXPECT_STREQ(base->xname, "HKL_base");
  EXPECT_STREQ(base->pname, "HKL_base");
  EXPECT_EQ(base->xtalid, 0);
  EXPECT_EQ(base->cell[0], 50.0f);  // from its DCELL record
  ASSERT_EQ(base->nset, 1);
  EXPECT_STREQ(base->set[0]->dname, "HKL_base");
  EXPECT_EQ(base->set[0]->setid, 0);
  MTZXTAL* x1 = mtz->xtal[1];
  EXPECT_STREQ(x1->xname, "crystal1");
  EXPECT_STREQ(x1->pname, "proj1");
  EXPECT_EQ(x1->xtalid, 2);
  const float cell[6] = {50, 60, 70, 90, 90, 90};
  for (int i = 0; i < 6; i++) EXPECT_EQ(x1->cell[i], cell[i]);
  ASSERT_EQ(x1->nset, 2);
  EXPECT_STREQ(x1->set[0]->dname, "native");
  EXPECT_EQ(x1->set[0]->setid, 1);
  EXPECT_FLOAT_EQ(x1->set[0]->wavelength, 1.5418f);
  EXPECT_STREQ(x1->set[1]->dname, "peak");
  EXPECT_EQ(x1->set[1]->setid, 2);
  EXPECT_FLOAT_EQ(x1->set[1]->wavelength, 0.97925f);

  // The source is the column's position in the file, counted from 1, and so also gives its place
  // in a kRefl row.
  struct ColumnRow {
    const char *path, *type;
    int source;
    float min, max;
  } const columns[] = {
      {"/HKL_base/HKL_base/H", "H", 1, -1, 1},   {"/HKL_base/HKL_base/K", "H", 2, 0, 2},
      {"/HKL_base/HKL_base/L", "H", 3, 0, 3},    {"/crystal1/native/FP", "F", 4, 50, 100.5f},
      {"/crystal1/native/SIGFP", "Q", 5, 1.5f, 3}, {"/crystal1/peak/DANO", "D", 6, -0.75f, 1.125f},
      {"/crystal1/peak/M_ISYM", "Y", 7, 1, 3},
  };
  for (auto const& c : columns) {
    MTZCOL* col = Col(mtz, c.path);
    ASSERT_NE(col, nullptr) << c.path;
    EXPECT_STREQ(col->type, c.type) << c.path;
    EXPECT_EQ(col->source, c.source) << c.path;
    EXPECT_EQ(col->min, c.min) << c.path;
    EXPECT_EQ(col->max, c.max) << c.path;
    EXPECT_EQ(col->active, 1);
    // In file mode the header alone is loaded: ranges come from the COLUMN records and there are
    // no values to compare.
    if (!in_memory) {
      EXPECT_EQ(col->values, nullptr);
      continue;
    }
    for (int r = 0; r < 3; r++) {
      float want = kRefl[r][c.source - 1];
      // A missing value has to be compared by bits, since an equality test on a NaN fails even
      // when the read was right.
      if (std::isnan(want))
        EXPECT_EQ(BitsOf(col->values[r]), 0xFFFA5A5Au);
      else
        EXPECT_EQ(col->values[r], want) << c.path << " " << r;
    }
  }
  EXPECT_EQ(mtz->sort_order[0], Col(mtz, "H"));
  EXPECT_EQ(mtz->sort_order[2], Col(mtz, "L"));
  EXPECT_EQ(mtz->sort_order[3], nullptr);

  const MTZSYMM& sym = mtz->symmetry;
  EXPECT_EQ(sym.nsym, 4);
  EXPECT_EQ(sym.nsym_primitive, 4);
  EXPECT_EQ(sym.spacegroup_num, 19);
  EXPECT_STREQ(sym.spacegroup_name, "P 21 21 21");
  EXPECT_STREQ(sym.pointgroup_name, "PG222");
  EXPECT_EQ(sym.lattice_type, 'P');
  // The operator -X+1/2, -Y, Z+1/2 as a 4 x 4 matrix: one row per coordinate, the translation in
  // the fourth column and a last row of 0 0 0 1.
  const float second[4][4] = {{-1, 0, 0, 0.5f}, {0, -1, 0, 0}, {0, 0, 1, 0.5f}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) EXPECT_EQ(sym.symop[1][r][c], second[r][c]) << r << c;

  ASSERT_EQ(mtz->history_lines, 2);
  // History is one block of 80-character lines set end to end, with no terminator between them;
  // the second line starts at offset 80.
  EXPECT_EQ(std::string(mtz->history, 80), Pad80("From the writer test"));
  EXPECT_EQ(std::string(mtz->history + 80, 80), Pad80("second line"));

  ASSERT_EQ(MtzNbat(mtz), 2);
  // Batches form a linked list in file order, here 7 and then 12, and point to their dataset by
  // id.
  const MTZBATCH* seven = mtz->batch;
  EXPECT_EQ(seven->number, 7);
  EXPECT_EQ(std::string(seven->title).substr(0, 11), "batch seven");
  EXPECT_STREQ(seven->axis_labels[0], "PHI");
  EXPECT_STREQ(seven->axis_labels[1], "KAPPA");
  EXPECT_STREQ(seven->axis_labels[2], "OMEGA");
  EXPECT_EQ(seven->data_type, 2);
  EXPECT_EQ(seven->naxes, 3);
  EXPECT_EQ(seven->ndetectors, 1);
  EXPECT_EQ(seven->dataset_id, 2);
  EXPECT_EQ(seven->cell[1], 60.0f);
  EXPECT_EQ(seven->phi_end, 11.0f);
  EXPECT_FLOAT_EQ(seven->wavelength, 0.97925f);
  EXPECT_EQ(seven->detector_distance[0], 150.0f);
  EXPECT_EQ(seven->detector_distance[1], 0.0f);  // the writer wrote the one detector present
  const MTZBATCH* twelve = seven->next;
  ASSERT_NE(twelve, nullptr);
  EXPECT_EQ(twelve->number, 12);
  EXPECT_STREQ(twelve->axis_labels[0], "");  // its BHCH record holds no labels
  EXPECT_EQ(twelve->next, nullptr);
}

TEST_F(MtzReader, WritersFilesReadBackInBothModes) {
  for (bool file_mode : {false, true}) {
    std::string path = Path(file_mode ? "file.mtz" : "memory.mtz");
    if (file_mode)
      xtaltest::WriteKnownInFileMode(path);
    else
      xtaltest::WriteKnownInMemory(path);
    // Both ways of writing are crossed with both ways of reading, four combinations in total, and
    // the same expectations hold for each.
    for (int in_memory : {1, 0}) {
      SCOPED_TRACE(std::string(file_mode ? "written in file mode" : "written in memory") +
                   (in_memory ? ", read into memory" : ", left on disk"));
      MTZ* mtz = MtzGet(path.c_str(), in_memory);
      ExpectKnown(mtz, in_memory);
      // ExpectKnown has already reported the null; this goes on with the next mode instead of
      // dereferencing it.
      if (!mtz) continue;
      if (in_memory) {
        // Once the reflections are loaded, the structure no longer holds the file.
        EXPECT_EQ(mtz->input_file, nullptr);
        // Limits from the reflections: 1/d^2 of (-1,1,1) and of (1,0,0) in 50 x 60 x 70.
        EXPECT_FLOAT_EQ(mtz->xtal[1]->resmin, 1.0f / 2500);
        // The sum is k^2/b^2 + l^2/c^2 with k = 2 and l = 3: 0.00111 + 0.00184 = 0.00295.
        EXPECT_FLOAT_EQ(mtz->xtal[1]->resmax, 4.0f / 3600 + 9.0f / 4900);
      } else {
        ASSERT_NE(mtz->input_file, nullptr);
        // The reader goes back from the header to the data, so the next MtzRrefl gets the first
        // reflection without a seek.
        EXPECT_EQ(zerv_file_tell(mtz->input_file), 80);  // at the first reflection
        // Limits from the RESO record.
        EXPECT_FLOAT_EQ(mtz->xtal[1]->resmin, 0.0004f);
      }
      MtzFree(mtz);
    }
  }
}

TEST_F(MtzReader, BigEndianFileReadsToTheSameValues) {
  MtzAssembly a = SmallFile();
  // Two reflections of three columns, stored row by row: (1, 0, 0) and (-2.5, 2, 3). H of the
  // second row is therefore -2.5, a value that would show swapped bytes.
  a.table = {1, 0, 0, -2.5f, 2, 3};
  a.tail = {Pad80("MTZBATS"), Pad80("BH        5     185      29     156"), Pad80("TITLE be batch")};
  // The integers open with the record's own counts: 185 words, of which 29 are integers and 156
  // are reals. Index 17 holds the number of axes, and index 86 of the reals the wavelength.
  int ints[29] = {185, 29, 156};
  ints[17] = 2;
  float reals[156] = {10, 20, 30};
  reals[86] = 1.25f;
  // The last number announces one batch and has to agree with the tail.
  a.header[2] = "NCOL        3            2        1";
  // Copied before the batch words are added, because those are binary and must be built in the
  // byte order of their own file; the text records are the same in both.
  MtzAssembly be = a;
  be.big_endian = true;
  a.tail.push_back(MtzAssembly::BatchWords(ints, reals, false));
  be.tail.push_back(MtzAssembly::BatchWords(ints, reals, true));
  for (MtzAssembly* f : {&a, &be}) f->tail.push_back(Pad80("BHCH     PHI"));
  MTZ* le_mtz = MtzGet(Write(a, "le.mtz").c_str(), 1);
  MTZ* be_mtz = MtzGet(Write(be, "be.mtz").c_str(), 1);
  ASSERT_NE(le_mtz, nullptr);
  ASSERT_NE(be_mtz, nullptr);
  for (const char* label : {"H", "K", "L"})
    for (int r = 0; r < 2; r++) EXPECT_EQ(Col(be_mtz, label)->values[r], Col(le_mtz, label)->values[r]);
  EXPECT_EQ(Col(be_mtz, "H")->values[1], -2.5f);
  ASSERT_NE(be_mtz->batch, nullptr);
  EXPECT_EQ(be_mtz->batch->number, 5);
  EXPECT_EQ(be_mtz->batch->naxes, 2);
  EXPECT_EQ(be_mtz->batch->cell[2], 30.0f);
  EXPECT_EQ(be_mtz->batch->wavelength, 1.25f);
  EXPECT_STREQ(be_mtz->batch->axis_labels[0], "");  // BHCH with one label: none kept
  MtzFree(le_mtz);
  MtzFree(be_mtz);
}

// Every way a file is refused, each from a small variant of the small file.
TEST_F(MtzReader, BrokenFilesAreRefusedWithTheirCause) {
  // Swaps whatever header records begin with the prefix. "SYMM" does not touch SYMINF, as the two
  // differ in the fourth letter.
  auto replace = [](MtzAssembly& a, const std::string& prefix, const std::string& with) {
    for (auto& r : a.header)
      if (r.compare(0, prefix.size(), prefix) == 0) r = with;
  };
  // One more than the 192 operators that fit.
  std::vector<std::string> many_symm(193, "SYMM X,Y,Z");
  // Each case starts from a fresh small file, changes it and names the level and index of the
  // error code it must give.
  struct Case {
    const char* name;
    std::function<void(MtzAssembly&)> change;
    int level, index;
  } const cases[] = {
      {"not an MTZ file", [](MtzAssembly&) {}, 3, 15},
      {"header position inside the preamble", [](MtzAssembly& a) { a.header_position = 20; }, 3, 6},
      {"header position past the end", [](MtzAssembly& a) { a.header_position = 100000; }, 3, 6},
      {"negative header position", [](MtzAssembly& a) { a.header_position = 0x80000000u; }, 3, 6},
      {"table larger than the header position allows",
       [&](MtzAssembly& a) { replace(a, "NCOL", "NCOL 3 1000000000 0"); }, 3, 6},
      {"columns times reflections past 32 bits",
       [&](MtzAssembly& a) { replace(a, "NCOL", "NCOL 65536 65537 0"); }, 3, 6},
      {"negative reflection count", [&](MtzAssembly& a) { replace(a, "NCOL", "NCOL 3 -2 0"); }, 3, 6},
      {"negative batch count", [&](MtzAssembly& a) { replace(a, "NCOL", "NCOL 3 2 -5"); }, 3, 6},
      {"no END record", [](MtzAssembly& a) { a.end = false; a.closing = false; }, 3, 6},
      {"no closing record", [](MtzAssembly& a) { a.closing = false; }, 3, 6},
      {"major version 2", [&](MtzAssembly& a) { replace(a, "VERS", "VERS MTZ:V2.1"); }, 3, 19},
      {"SYMINF with six tokens", [&](MtzAssembly& a) { replace(a, "SYMINF", "SYMINF 1 1 P 1 'P 1'"); }, 3, 20},
      {"SYMINF with 193 operators",
       [&](MtzAssembly& a) { replace(a, "SYMINF", "SYMINF 193 1 P 1 'P 1' PG1"); }, 3, 11},
      {"193 SYMM operators",
       [&](MtzAssembly& a) { a.header.insert(a.header.begin() + 6, many_symm.begin(), many_symm.end()); }, 3, 11},
      {"193 operators in fewer records",
       [&](MtzAssembly& a) {
         // 64 records of three operators make 192, which fills the room, and the next operator
         // goes past it. The limit thus counts operators, not records.
         std::vector<std::string> records(64, "SYMM X,Y,Z, -X,-Y,Z, X,-Y,-Z");
         records.push_back("SYMM X,Y,Z");
         a.header.insert(a.header.begin() + 6, records.begin(), records.end());
       },
       3, 11},
      {"SYMM record that is no operator", [&](MtzAssembly& a) { replace(a, "SYMM", "SYMM NOT AN OPERATOR"); }, 3, 11},
      {"SYMM record of two rows", [&](MtzAssembly& a) { replace(a, "SYMM", "SYMM X, Y"); }, 3, 11},
      {"SYMM record with an empty row", [&](MtzAssembly& a) { replace(a, "SYMM", "SYMM X,,Z"); }, 3, 11},
      {"COLUMN with four tokens", [&](MtzAssembly& a) { a.header.back() = "COLUMN L H 0"; }, 3, 21},
      {"fewer COLUMN records than NCOL", [](MtzAssembly& a) { a.header.pop_back(); }, 3, 21},
      {"more COLUMN records than NCOL", [](MtzAssembly& a) { a.header.push_back("COLUMN X R 0 1 0"); }, 3, 21},
      {"BH record missing",
       [&](MtzAssembly& a) {
         // NCOL has to announce a batch, or there would be no reason to look for a BH record.
         replace(a, "NCOL", "NCOL 3 2 1");
         a.tail = {Pad80("MTZBATS"), Pad80("TITLE no BH")};
       },
       3, 22},
      {"BH record with 30 integers",
       [&](MtzAssembly& a) {
         replace(a, "NCOL", "NCOL 3 2 1");
         // The lengths agree with each other, 30 + 156 = 186 words and 186 x 4 = 744 bytes, so the
         // refusal comes from the 30 integers, one more than the 29 that fit.
         a.tail = {Pad80("MTZBATS"), Pad80("BH 1 186 30 156"), Pad80("TITLE"), std::string(744, '\0'),
                   Pad80("BHCH")};
       },
       3, 22},
      {"BH record with 157 reals",
       [&](MtzAssembly& a) {
         replace(a, "NCOL", "NCOL 3 2 1");
         // The same total, split as 29 + 157: now the reals are one past their 156.
         a.tail = {Pad80("MTZBATS"), Pad80("BH 1 186 29 157"), Pad80("TITLE"), std::string(744, '\0'),
                   Pad80("BHCH")};
       },
       3, 22},
      {"batch record cut short",
       [&](MtzAssembly& a) {
         replace(a, "NCOL", "NCOL 3 2 1");
         // The BH record promises 185 words, or 740 bytes, and 100 follow.
         a.tail = {Pad80("MTZBATS"), Pad80("BH 1 185 29 156"), Pad80("TITLE"), std::string(100, '\0')};
         a.closing = false;
       },
       3, 6},
      {"negative history count", [](MtzAssembly& a) { a.tail = {Pad80("MTZHIST -1")}; }, 3, 6},
      {"history longer than the file",
       [](MtzAssembly& a) { a.tail = {Pad80("MTZHIST 999"), Pad80("one line")}; }, 3, 6},
      {"dataset slot missing",
       [](MtzAssembly& a) {
         // Dataset 3 has a DATASET record but no PROJECT record, unlike 1 and 2, and the whole
         // file is refused.
         a.header.insert(a.header.end(), {"PROJECT 1 p", "CRYSTAL 1 c", "DATASET 1 d1",
                                          "DCELL 1 10 20 30 90 90 90", "PROJECT 2 p", "DATASET 2 d2",
                                          "DATASET 3 d3", "DCELL 2 40 50 60 90 90 90"});
       },
       3, 18},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    MtzAssembly a = SmallFile();
    c.change(a);
    std::string bytes = a.Bytes();
    // Done on the finished bytes, since the stamp at the front is not among the header records
    // that a case changes.
    if (std::string(c.name) == "not an MTZ file") bytes.replace(0, 4, "XTZ ");
    std::string path = Path("broken.mtz");
    qeltest::WriteFile(path, bytes);
    // Cleared so that a code left over from the previous case cannot satisfy the check.
    zerv_errno = 0;
    for (int in_memory : {1, 0}) {
      MTZ* mtz = MtzGet(path.c_str(), in_memory);
      EXPECT_EQ(mtz, nullptr);
      EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, c.level, c.index));
      // Reached if a broken file is read after all; the structure is then freed so that a failing
      // test does not leak as well.
      if (mtz) MtzFree(mtz);
    }
  }
}

// An unreadable SYMM record is named on standard output while the library speaks, and the
// operator parser's own error block keeps silent with it.
TEST_F(MtzReader, AnUnreadableSymmRecordIsNamed) {
  MtzAssembly a = SmallFile();
  // Goes in right behind the file's own SYMM record, which makes it the second one and explains
  // the number in the message. The fraction 1/0 makes it unreadable.
  a.header.insert(a.header.begin() + 7, "SYMM 1/0+X, Y, Z");
  std::string path = Path("symm.mtz");
  qeltest::WriteFile(path, a.Bytes());
  for (int verbosity : {1, 0}) {
    SCOPED_TRACE(verbosity);
    zerv_liberr_verbosity(verbosity);
    MTZ* mtz = nullptr;
    auto got = qeltest::Capture([&] { mtz = MtzGet(path.c_str(), 0); });
    EXPECT_EQ(mtz, nullptr);
    if (mtz) MtzFree(mtz);
    // The verbosity changes what is printed, not the outcome: the refusal and its code are the
    // same in both rounds.
    EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 3, 11));
    const bool named = got.out.find("MtzGet: cannot read SYMM record 2: \"1/0+X, Y, Z\"\n") != std::string::npos;
    EXPECT_EQ(named, verbosity != 0) << got.out;
    EXPECT_EQ(got.out.find("SYMMETRY OPERATOR ERROR") != std::string::npos, verbosity != 0) << got.out;
    if (verbosity == 0) {
      // With the verbosity at 0 neither stream may carry a word.
      EXPECT_EQ(got.out + got.err, "");
    }
  }
}

TEST_F(MtzReader, UnreadableFiles) {
  zerv_errno = 0;
  EXPECT_EQ(MtzGet(nullptr, 0), nullptr);
  EXPECT_EQ(MtzGet(Path("none.mtz").c_str(), 0), nullptr);
  // A file that cannot be opened has its own index, 4, apart from the 6 of a file that opens but
  // is too short.
  EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 3, 4));
  // Twelve zero bytes do not begin like an MTZ file either, yet the code is that of a short file
  // and not the 15 of a wrong stamp: the length decides first.
  for (std::string bytes : {std::string(), std::string("MT"), std::string(12, '\0')}) {
    std::string path = Path("short.mtz");
    qeltest::WriteFile(path, bytes);
    EXPECT_EQ(MtzGet(path.c_str(), 1), nullptr);
    EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 3, 6)) << bytes.size();
  }
  // A directory opens but reads nothing.
  EXPECT_EQ(MtzGet(dir_.path().c_str(), 1), nullptr);
}

TEST_F(MtzReader, LimitsOfTheHierarchy) {
  struct Case {
    const char* name;
    std::function<void(MtzAssembly&)> change;
    const char* message;
  } const cases[] = {
      {"1000 datasets",
       [](MtzAssembly& a) {
         // The projects share one name and so fall into one crystal; otherwise the limit on
         // crystals would be met first.
         for (int i = 1; i <= 1000; i++) a.header.push_back("PROJECT " + std::to_string(i) + " p");
       },
       "MtzGet: Maximum number of datasets exceeded! \n"},
      {"101 crystals",
       [](MtzAssembly& a) {
         // A hundred projects with different names make a hundred crystals, and the base crystal
         // is number 101.
         for (int i = 1; i <= 100; i++) a.header.push_back("PROJECT " + std::to_string(i) + " p" + std::to_string(i));
       },
       "MtzGet: Maximum number of crystals exceeded! \n"},
      {"10001 columns",
       [](MtzAssembly& a) {
         a.header[2] = "NCOL 10001 0 0";
         // NCOL now states no reflections, so the table has to be empty to agree with it. Three
         // COLUMN records are in the header already, hence 10001 - 3 new ones.
         a.table.clear();
         for (int i = 0; i < 10001 - 3; i++) a.header.push_back("COLUMN C" + std::to_string(i) + " R 0 0 0");
       },
       "MtzGet: Maximum number of columns exceeded! \n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    MtzAssembly a = SmallFile();
    c.change(a);
    std::string path = Write(a);
    zerv_liberr_verbosity(1);
    MTZ* mtz = nullptr;
    auto got = qeltest::Capture([&] { mtz = MtzGet(path.c_str(), 0); });
    zerv_liberr_verbosity(0);
    EXPECT_EQ(mtz, nullptr);
    // The whole output is compared, so the message must be the one thing printed.
    EXPECT_EQ(got.out, c.message);
  }
  // At the limits themselves the files read.
  MtzAssembly ok = SmallFile();
  // 99 projects and the base give 100 crystals, the most that are accepted, with one dataset in
  // each.
  for (int i = 1; i <= 99; i++) {
    ok.header.push_back("PROJECT " + std::to_string(i) + " p" + std::to_string(i));
    ok.header.push_back("DATASET " + std::to_string(i) + " d");
  }
  MTZ* mtz = Read(ok);
  ASSERT_NE(mtz, nullptr);
  EXPECT_EQ(mtz->nxtal, 100);
  EXPECT_EQ(MtzNset(mtz), 100);
  MtzFree(mtz);
}

TEST_F(MtzReader, VersionsAndDatasetIdWarnings) {
  MtzAssembly a = SmallFile();
  // Major version 1 is read with a notice, whereas major version 2 is refused outright.
  a.header[0] = "VERS MTZ:V1.2";
  a.header[9] = "COLUMN H H 0 1";  // the three columns without dataset ids
  a.header[10] = "COLUMN K H 0 2";
  a.header[11] = "COLUMN L H 0 3";
  std::string path = Write(a);
  zerv_liberr_verbosity(1);
  MTZ* mtz = nullptr;
  auto got = qeltest::Capture([&] { mtz = MtzGet(path.c_str(), 1); });
  zerv_liberr_verbosity(0);
  ASSERT_NE(mtz, nullptr);
  EXPECT_EQ(got.out.find("Input MTZ file has major version 1 and minor version 2 \n"), 0u);
  const std::string warning =
      "\nWARNING: Dataset id missing from COLUMN records in MTZ header. \n"
      "WARNING: Making default dataset assignments. \n";
  size_t at = got.out.find(warning);
  EXPECT_NE(at, std::string::npos);
  // Three columns lack the id, but the warning is given for the file and not for each column.
  EXPECT_EQ(got.out.find(warning, at + 1), std::string::npos);  // once
  // Level 2 is a warning: the code is set and the structure is still returned. Level 3 in the
  // other tests goes with a refusal.
  EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 2, 16));
  // Columns without a dataset id end up in the base dataset.
  EXPECT_EQ(mtz->xtal[0]->set[0]->ncol, 3);
  MtzFree(mtz);
}

TEST_F(MtzReader, CrystalsDatasetsAndTheBase) {
  MtzAssembly a = SmallFile();
  a.header.insert(a.header.end(), {
      // Before any PROJECT record: the base crystal and dataset.
      "DCELL 0 11 12 13 90 90 90", "DWAVEL 0 1.1", "DRES 0 1 0 0 0 0 0",
      "PROJECT 0 HKL_base", "CRYSTAL 0 HKL_base", "DATASET 0 HKL_base", "DWAVEL 0 1.25",
      "PROJECT 1 proj", "CRYSTAL 1 xtal", "DATASET 1 first", "DCELL 1 40 50 60 90 90 90", "DWAVEL 1 0.9",
      "DRES 1 4 0 0 1 0 0",
      // The same crystal with a cell far beyond the tolerance: split off and named xtal3.
      "PROJECT 2 proj", "CRYSTAL 2 xtal", "DATASET 2 second", "DCELL 2 80 50 60 90 90 90",
      // Within the tolerance: joins the crystal.
      "PROJECT 3 proj", "CRYSTAL 3 xtal", "DATASET 3 third", "DCELL 3 40.01 50 60 90 90 90",
      "PROJECT 4 other", "DATASET 4", "UNKNOWN record"});
  a.header[9] = "COLUMN H H 0 1 3";  // H in dataset 3
  // The reflections stay on disk, so the limits below come from the DRES and RESO records; a read
  // into memory would take them from the table.
  MTZ* mtz = Read(a, 0);
  ASSERT_NE(mtz, nullptr);
  ASSERT_EQ(mtz->nxtal, 4);
  EXPECT_EQ(mtz->xtal[0]->cell[0], 11.0f);  // DCELL before PROJECT; CELL then fills none
  EXPECT_EQ(mtz->xtal[0]->nset, 1);
  // The later DWAVEL record for dataset 0 replaces the 1.1 read before it.
  EXPECT_FLOAT_EQ(mtz->xtal[0]->set[0]->wavelength, 1.25f);
  // DRES gives two index triples, first the one for the upper limit: (1 0 0) with a = 11 is 1/121,
  // and (0 0 0) is 0.
  EXPECT_FLOAT_EQ(mtz->xtal[0]->resmax, 1.0f / 121);  // DRES beats RESO
  EXPECT_FLOAT_EQ(mtz->xtal[0]->resmin, 0.0f);

  MTZXTAL* xtal = mtz->xtal[1];
  EXPECT_STREQ(xtal->xname, "xtal");
  ASSERT_EQ(xtal->nset, 2);
  EXPECT_STREQ(xtal->set[0]->dname, "first");
  EXPECT_STREQ(xtal->set[1]->dname, "third");
  EXPECT_EQ(xtal->set[1]->setid, 3);
  // The crystal has one cell for both datasets, and the one read last, from dataset 3, is kept.
  EXPECT_FLOAT_EQ(xtal->cell[0], 40.01f);
  // Worked out with a = 40, the cell in force when DRES 1 was read: (4 0 0) gives 16/1600 and (1 0
  // 0) gives 1/1600. The later change to 40.01 does not alter them.
  EXPECT_FLOAT_EQ(xtal->resmax, 16.0f / 1600);
  EXPECT_FLOAT_EQ(xtal->resmin, 1.0f / 1600);
  EXPECT_FLOAT_EQ(xtal->set[0]->wavelength, 0.9f);

  MTZXTAL* split = mtz->xtal[2];
  EXPECT_STREQ(split->xname, "xtal3");
  EXPECT_STREQ(split->pname, "proj");
  ASSERT_EQ(split->nset, 1);
  EXPECT_STREQ(split->set[0]->dname, "second");
  EXPECT_EQ(split->cell[0], 80.0f);
  EXPECT_FLOAT_EQ(split->resmax, 0.0125f);  // no DRES: RESO
  EXPECT_FLOAT_EQ(split->resmin, 0.01f);

  MTZXTAL* other = mtz->xtal[3];
  // Without a CRYSTAL record the crystal takes the name of its project, and a DATASET record with
  // no name yields "dummy". The unknown record at the end is passed over.
  EXPECT_STREQ(other->xname, "other");
  ASSERT_EQ(other->nset, 1);
  EXPECT_STREQ(other->set[0]->dname, "dummy");
  EXPECT_EQ(other->cell[0], 10.0f);  // from the CELL record
  // The fifth field of a COLUMN record is the dataset id, here 3; it decides the parent even
  // though that dataset was merged into an earlier crystal.
  EXPECT_EQ(MtzColSet(mtz, Col(mtz, "H")), xtal->set[1]);
  EXPECT_EQ(MtzColSet(mtz, Col(mtz, "K")), mtz->xtal[0]->set[0]);
  MtzFree(mtz);
}

// Text that is too long is shortened and the file still read: titles to 70 characters, space group
// names to 20, point group names to 10, crystal and dataset names to 64, labels to 30.
TEST_F(MtzReader, HeaderFieldsAreCutToTheirRoom) {
  MtzAssembly a = SmallFile();
  std::string long_name(70, 'n');
  a.header[1] = "TITLE " + std::string(74, 't');
  a.header[5] = "SYMINF 1 1 P 1 'P 1 with a name far too long' POINTGROUPNAME";
  a.header[6] = "SYMM X,Y,Z";
  a.header[9] = "COLUMN " + std::string(40, 'h') + " H 0 1 1";
  // Of the five numbers, 1 names the first of three columns, while 4 is already one too many.
  a.header[4] = "SORT 1 4 -1 0 99";
  a.header.insert(a.header.end(), {"PROJECT 1 " + long_name, "CRYSTAL 1 " + long_name, "DATASET 1 " + long_name,
                                   "VALM -999.0"});
  // A batch heading with no batch after it is accepted, as NCOL announces none.
  a.tail = {Pad80("MTZBATS")};
  MTZ* mtz = Read(a);
  ASSERT_NE(mtz, nullptr);
  EXPECT_EQ(std::string(mtz->title), std::string(70, 't'));
  EXPECT_STREQ(mtz->symmetry.spacegroup_name, "P 1 with a name far ");
  EXPECT_STREQ(mtz->symmetry.pointgroup_name, "POINTGROUP");
  EXPECT_STREQ(mtz->xtal[1]->xname, std::string(64, 'n').c_str());
  EXPECT_STREQ(mtz->xtal[1]->set[0]->dname, std::string(64, 'n').c_str());
  MTZCOL* h = mtz->xtal[1]->set[0]->col[0];
  EXPECT_STREQ(h->label, std::string(30, 'h').c_str());
  // SORT numbers beyond the columns, or not positive, name no column.
  EXPECT_EQ(mtz->sort_order[0], h);
  for (int k = 1; k < 5; k++) EXPECT_EQ(mtz->sort_order[k], nullptr) << k;
  EXPECT_EQ(mtz->missing_number_flag.value, -999.0f);
  // VALM sets the missing-value flag of the structure, so a column added after the read is filled
  // with that number.
  MTZCOL* added = MtzAddColumn(mtz, mtz->xtal[0]->set[0], "new", "R");
  EXPECT_EQ(added->values[0], -999.0f);
  MtzFree(mtz);
}

TEST_F(MtzReader, OperatorCountsNeverPassTheOperatorsRead) {
  MtzAssembly a = SmallFile();
  // SYMINF claims four operators, but the two SYMM records hold 2 + 1. The count is lowered to
  // what was read, so that a loop up to nsym does not run into entries that no record filled.
  a.header[5] = "SYMINF 4 2 C 5 'C 2' PG2";
  a.header[6] = "SYMM X,Y,Z, -X,Y,-Z";
  a.header.insert(a.header.begin() + 7, "SYMM X+1/2,Y+1/2,Z");
  MTZ* mtz = Read(a);
  ASSERT_NE(mtz, nullptr);
  EXPECT_EQ(mtz->symmetry.nsym, 3);  // SYMINF said 4
  EXPECT_EQ(mtz->symmetry.symop[1][0][0], -1.0f);
  // Operators are stored in the order read across records, so the one from the second record is at
  // index 2, with its 1/2 in the translation column.
  EXPECT_EQ(mtz->symmetry.symop[2][0][3], 0.5f);
  EXPECT_EQ(mtz->symmetry.lattice_type, 'C');
  MtzFree(mtz);
  // 192 operators fit.
  MtzAssembly full = SmallFile();
  full.header[5] = "SYMINF 192 1 P 1 'P 1' PG1";
  // The file's own SYMM record goes first, so that 64 records of three make 192 exactly.
  full.header.erase(full.header.begin() + 6);
  for (int i = 0; i < 64; i++) full.header.insert(full.header.begin() + 6, "SYMM X,Y,Z, -X,-Y,Z, X,-Y,-Z");
  mtz = Read(full);
  ASSERT_NE(mtz, nullptr);
  EXPECT_EQ(mtz->symmetry.nsym, 192);
  // The last operator is the third in its record, X,-Y,-Z, hence -1 for Y.
  EXPECT_EQ(mtz->symmetry.symop[191][1][1], -1.0f);
  MtzFree(mtz);
}

TEST_F(MtzReader, BatchHeadersKeepOddCountsAsRead) {
  MtzAssembly a = SmallFile();
  // The header announces both batches that the tail brings.
  a.header[2] = "NCOL        3            2        2";
  // Seven axes and five detectors are kept as read, although a batch has room for three axis
  // labels. Code that loops up to naxes or ndetectors has to bound the count itself.
  int ints[29] = {185, 29, 156};
  ints[17] = 7;  // axes
  ints[19] = 5;  // detectors
  float reals[156] = {};
  reals[117] = 222.0f;  // second detector distance
  a.tail = {Pad80("MTZHIST   1"), Pad80("a history line"), Pad80("MTZBATS"),
            Pad80("BH        3     185      29     156"), Pad80("TITLE first"),
            MtzAssembly::BatchWords(ints, reals, false), Pad80("BHCH    OMEGA   KAPPA     PHI"),
            // A short batch record: the counts of its BH record are read.
            Pad80("BH        4      30      10      20"), Pad80("TITLE second"),
            std::string(120, '\x01'), Pad80("BHCH A B")};
  MTZ* mtz = Read(a);
  ASSERT_NE(mtz, nullptr);
  ASSERT_EQ(MtzNbat(mtz), 2);
  EXPECT_EQ(mtz->batch->naxes, 7);
  EXPECT_EQ(mtz->batch->ndetectors, 5);
  EXPECT_EQ(mtz->batch->detector_distance[1], 222.0f);
  // A BHCH record with three labels fills them in the order given.
  EXPECT_STREQ(mtz->batch->axis_labels[2], "PHI");
  EXPECT_EQ(mtz->batch->next->number, 4);
  EXPECT_EQ(mtz->batch->next->naxes, 0);  // words past the ten integers are zero
  // The record has two labels; as with a single one, none is kept.
  EXPECT_STREQ(mtz->batch->next->axis_labels[0], "");
  EXPECT_EQ(std::string(mtz->history, 14), "a history line");
  MtzFree(mtz);
}

// MtzGet first looks for an environment variable with the given name and opens the file that its
// value names.
TEST_F(MtzReader, FileNameMayBeALogicalName) {
  std::string path = Write(SmallFile(), "logical.mtz");
  setenv("XTALFILES_TEST_HKLIN", path.c_str(), 1);
  MTZ* mtz = MtzGet("XTALFILES_TEST_HKLIN", 1);
  // Removed before the checks, because an ASSERT that fails would leave the test with the variable
  // still set for the whole process.
  unsetenv("XTALFILES_TEST_HKLIN");
  ASSERT_NE(mtz, nullptr);
  EXPECT_EQ(mtz->nref, 2);
  EXPECT_EQ(Col(mtz, "L")->values[1], 3.0f);
  MtzFree(mtz);
  // With the variable gone, the same text is taken as a plain file name, and no such file exists.
  EXPECT_EQ(MtzGet("XTALFILES_TEST_HKLIN", 1), nullptr);
}

TEST_F(MtzReader, ReadsARecordWithMtzRrefl) {
  // The file has to be left open: after a read into memory input_file would be null.
  MTZ* mtz = Read(SmallFile(), 0);
  ASSERT_NE(mtz, nullptr);
  float row[3];
  // Returns the number of values read and moves on by one reflection, so the second call gives the
  // second row. A null file gives -1.
  ASSERT_EQ(MtzRrefl(mtz->input_file, 3, row), 3);
  EXPECT_EQ(row[0], 1.0f);
  ASSERT_EQ(MtzRrefl(mtz->input_file, 3, row), 3);
  EXPECT_EQ(row[2], 3.0f);
  EXPECT_EQ(MtzRrefl(nullptr, 3, row), -1);
  MtzFree(mtz);
}

}  // namespace
