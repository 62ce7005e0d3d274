/*
 * Checks the calls that read and edit an MTZ structure against a known structure and kRefl, the
 * reflection values it was written with. Tests of reading take that structure from a file written
 * and reopened, so they see labels, types and numbers as they come back from disk; tests of
 * building start from MtzMalloc(0, nullptr) and need no file. The fixture keeps signal lines
 * quiet, so errors are told by return values and zerv_errno, while printed warnings are caught
 * with Capture and compared as text. A structure ends with MtzFree, but arrays and path strings
 * handed out by the calls are freed on their own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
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

using Label = char[31];
using Type = char[3];

class MtzAccess : public xtaltest::FileTest {
 protected:
  // The writer's known structure as a file, read back in the given mode.
  MTZ* Known(int in_memory) {
    // Written anew on each call, so a loop over both modes starts from the same file. The column
    // BuildKnown toggles off is not in it, which leaves seven: H, K, L, FP, SIGFP, DANO and
    // M_ISYM.
    std::string path = Path("known.mtz");
    xtaltest::WriteKnownInMemory(path);
    return MtzGet(path.c_str(), in_memory);
  }
};

TEST_F(MtzAccess, ReflectionsByFileColumnInBothModes) {
  for (int in_memory : {1, 0}) {
    SCOPED_TRACE(in_memory ? "in memory" : "from the file");
    MTZ* mtz = Known(in_memory);
    ASSERT_NE(mtz, nullptr);
    // A column the program adds has no place in the file's record.
    MtzAddColumn(mtz, mtz->xtal[1]->set[0], "NEW", "R");
    // One slot more than the file has columns. Slot 7 is where a value for NEW would land, so 42
    // must still be there after each read.
    float values[8], resolution;
    int missing[8];
    values[7] = 42.0f;
    for (int r = 0; r < 3; r++) {
      ASSERT_EQ(zerv_lrrefl(mtz, &resolution, values, missing, r + 1), 0);
      for (int c = 0; c < 7; c++) {
        EXPECT_EQ(missing[c], std::isnan(kRefl[r][c]) ? 1 : 0) << r << " " << c;
        if (!std::isnan(kRefl[r][c])) {
          EXPECT_EQ(values[c], kRefl[r][c]) << r << " " << c;
        }
      }
      EXPECT_EQ(values[7], 42.0f);
    }
    // 1/d^2 of (-1, 1, 1) in 50 x 60 x 70.
    EXPECT_FLOAT_EQ(resolution, 1.0f / 2500 + 1.0f / 3600 + 1.0f / 4900);
    EXPECT_EQ(zerv_lrrefl(mtz, &resolution, values, missing, 4), 1);  // the end
    MtzFree(mtz);
  }
}

// Here values and missing follow cols and not the file: slot 0 is DANO, and slots 3 to 5 are L, K
// and H.
TEST_F(MtzAccess, ReflectionsByTheCallersColumns) {
  for (int in_memory : {1, 0}) {
    SCOPED_TRACE(in_memory ? "in memory" : "from the file");
    MTZ* mtz = Known(in_memory);
    ASSERT_NE(mtz, nullptr);
    MTZCOL* added = MtzAddColumn(mtz, mtz->xtal[1]->set[0], "NEW", "R");
    // Indices not first: they are found among the given columns.
    MTZCOL* cols[6] = {MtzColLookup(mtz, "DANO"), added, nullptr, MtzColLookup(mtz, "L"), MtzColLookup(mtz, "K"),
                       MtzColLookup(mtz, "H")};
    float values[6], resolution;
    int missing[6];
    values[2] = 7.0f;
    ASSERT_EQ(zerv_lrreff(mtz, &resolution, values, missing, cols, 6, 1), 0);
    EXPECT_EQ(missing[0], 1);  // DANO is missing in reflection 1
    EXPECT_EQ(missing[1], 1);
    EXPECT_TRUE(std::isnan(values[1]));
    EXPECT_EQ(values[2], 7.0f);  // a null entry is left alone, and counts as missing
    EXPECT_EQ(missing[2], 1);
    EXPECT_EQ(values[5], 1.0f);
    EXPECT_FLOAT_EQ(resolution, 1.0f / 2500);
    ASSERT_EQ(zerv_lrreff(mtz, &resolution, values, missing, cols, 6, 2), 0);
    EXPECT_EQ(values[0], -0.75f);
    EXPECT_EQ(missing[0], 0);
    // For (0, 2, 3) in 50 x 60 x 70 the sum is 2^2/60^2 + 3^2/70^2, about 0.00295.
    EXPECT_FLOAT_EQ(resolution, 4.0f / 3600 + 9.0f / 4900);
    ASSERT_EQ(zerv_lrreff(mtz, &resolution, values, missing, cols, 6, 3), 0);
    EXPECT_EQ(zerv_lrreff(mtz, &resolution, values, missing, cols, 6, 4), 1);
    MtzFree(mtz);
  }
}

TEST_F(MtzAccess, ResolutionIsHeldToTheCrystalsRange) {
  MTZ* mtz = Known(0);
  ASSERT_NE(mtz, nullptr);
  MTZXTAL* first = mtz->xtal[0];  // the base crystal has the cell from the CELL record
  // The range lies between the values of the first two reflections, so one is raised to the lower
  // limit, 0.0004 to 0.001, and the other brought down to the upper one, about 0.00295 to 0.002.
  first->resmin = 0.001f;
  first->resmax = 0.002f;
  float values[7], resolution;
  int missing[7];
  zerv_lrrefl(mtz, &resolution, values, missing, 1);  // 1/d^2 0.0004
  EXPECT_EQ(resolution, 0.001f);
  zerv_lrrefl(mtz, &resolution, values, missing, 2);  // 0.0029
  EXPECT_EQ(resolution, 0.002f);
  float smallest, largest;
  // The limits span both crystals: the base crystal's lower limit of 0.001 gives way to the
  // smaller 0.0004 of crystal1.
  EXPECT_EQ(MtzResLimits(mtz, &smallest, &largest), 1);
  EXPECT_EQ(smallest, 0.0004f);  // from crystal1's RESO limits
  EXPECT_EQ(largest, mtz->xtal[1]->resmax);
  // With no cell left there is nothing to compute 1/d^2 from. The result is a plain 0, below the
  // lower limit of 0.001, so the range is not applied to it.
  for (int x = 0; x < mtz->nxtal; x++) mtz->xtal[x]->cell[0] = 0.0f;
  zerv_lrrefl(mtz, &resolution, values, missing, 3);
  EXPECT_EQ(resolution, 0.0f);  // no crystal with a cell
  MtzFree(mtz);
}

// A complete table and a cut one both end the read loop with a non-zero return. The caller tells
// them apart afterwards, by zerv_errno and the status of the input file.
TEST_F(MtzAccess, ATruncatedTableIsToldApartFromItsEnd) {
  MtzAssembly a = SmallFile();
  // At 12 bytes a row the table takes 60000 bytes. Rows behind the cut must still be unread when
  // the file is shortened, or the loss would not show.
  const int n = 5000;
  a.table.clear();
  for (int r = 0; r < n; r++) a.table.insert(a.table.end(), {float(r % 7), float(r % 5), float(r % 3)});
  // The record with the row count has to follow the new table. The header position needs no care,
  // since Bytes works it out as 21 + 15000.
  a.header[2] = "NCOL        3         5000        0";
  std::string path = Path("big.mtz");
  qeltest::WriteFile(path, a.Bytes());
  // Gives the number of rows read, or -1 if the file does not open. The checks inside are EXPECT
  // because ASSERT returns without a value and cannot be used in a function that returns one.
  auto read_all = [&](bool cut) {
    MTZ* mtz = MtzGet(path.c_str(), 0);
    EXPECT_NE(mtz, nullptr);
    if (!mtz) return -1;
    if (cut) {
      // The cut comes after MtzGet because the header lies behind the table and would be lost with
      // it. The new length is 80 bytes of preamble plus 1000 rows of three 4-byte reals, so it
      // falls between two rows and the first 1000 stay whole.
      EXPECT_EQ(truncate(path.c_str(), 80 + 12 * 1000), 0);
    }
    zerv_errno = 0;
    float values[3], resolution;
    int missing[3], count = 0;
    while (zerv_lrrefl(mtz, &resolution, values, missing, count + 1) == 0) count++;
    if (cut) {
      EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 3, 6));
      EXPECT_NE(zerv_file_status(mtz->input_file), 0);
    } else {
      EXPECT_EQ(zerv_errno, 0);
      EXPECT_EQ(zerv_file_status(mtz->input_file), 0);
    }
    MtzFree(mtz);
    return count;
  };
  // The full read has to come first: the cut shortens the file on disk for good.
  EXPECT_EQ(read_all(false), n);
  EXPECT_EQ(read_all(true), 1000);
}

TEST_F(MtzAccess, HeaderItems) {
  MTZ* mtz = Known(1);
  ASSERT_NE(mtz, nullptr);
  char title[71];
  std::strcpy(mtz->title, "Known   ");
  // The result is the length without trailing blanks, 5, while the text is copied with them, 8
  // characters.
  EXPECT_EQ(zerv_lrtitl(mtz, title), 5);
  EXPECT_STREQ(title, "Known   ");
  char lines[5][80];
  // The last argument is the number of lines there is room for: one of the two history lines here,
  // both in the next call. Lines fill all 80 characters without a terminator, hence the explicit
  // length in the comparison.
  EXPECT_EQ(zerv_lrhist(mtz, lines, 1), 1);
  EXPECT_EQ(std::string(lines[0], 80), Pad80("From the writer test"));
  EXPECT_EQ(zerv_lrhist(mtz, lines, 5), 2);
  int file_batches, numbers[4];
  EXPECT_EQ(zerv_lrbats(mtz, &file_batches, numbers), 2);
  EXPECT_EQ(file_batches, 2);
  EXPECT_EQ(numbers[0], 7);
  EXPECT_EQ(numbers[1], 12);
  float cell[6];
  EXPECT_EQ(zerv_lrcell(mtz->xtal[1], cell), 1);
  EXPECT_EQ(cell[2], 70.0f);
  int nsym_primitive, number;
  char lattice[2], sgname[21], pgname[11];
  EXPECT_EQ(zerv_lrsymi(mtz, &nsym_primitive, lattice, &number, sgname, pgname), 19);
  EXPECT_EQ(nsym_primitive, 4);
  EXPECT_STREQ(lattice, "P");
  EXPECT_STREQ(sgname, "P 21 21 21");
  EXPECT_STREQ(pgname, "PG222");
  static float matrices[192][4][4];
  int nsym;
  EXPECT_EQ(zerv_lrsymm(mtz, &nsym, matrices), 4);
  EXPECT_EQ(nsym, 4);
  // The fourth operation is X+1/2,-Y+1/2,-Z. Row 1 is its y part and column 3 the translation, so
  // the entry is 1/2.
  EXPECT_EQ(matrices[3][1][3], 0.5f);
  mtz->symmetry.nsym = 500;  // never more than the room
  EXPECT_EQ(zerv_lrsymm(mtz, &nsym, matrices), 192);
  char xname[64], dname[64], pname[64];
  int setid;
  float wavelength;
  // One character more than fits: the caller's array of 64 gets 63 and the terminator.
  std::strcpy(mtz->xtal[1]->xname, std::string(64, 'x').c_str());
  EXPECT_EQ(zerv_lridx(mtz, mtz->xtal[1]->set[1], xname, dname, pname, &setid, cell, &wavelength), 1);
  EXPECT_EQ(std::string(xname), std::string(63, 'x'));
  EXPECT_STREQ(dname, "peak");
  EXPECT_STREQ(pname, "proj1");
  EXPECT_EQ(setid, 2);
  EXPECT_FLOAT_EQ(wavelength, 0.97925f);

  // A batch is passed as 185 words, 29 integers kept as raw bits and then 156 reals, so real 36 is
  // word 65. The text is 70 characters of title and three axis labels of 8, without a terminator.
  float words[185];
  char text[94];
  EXPECT_EQ(zerv_lrbat(nullptr, words, text, 0), 0);
  EXPECT_EQ(zerv_lrbat(mtz->batch, words, text, 0), 1);
  int ints[3];
  std::memcpy(ints, words, sizeof ints);
  EXPECT_EQ(ints[0], 185);
  EXPECT_EQ(ints[2], 156);
  EXPECT_EQ(words[29 + 36], 10.0f);  // phi_start
  EXPECT_EQ(std::string(text, 94), Pad80("batch seven").substr(0, 70) + "PHI     KAPPA   OMEGA   ");
  auto got = qeltest::Capture([&] { zerv_lrbat(mtz->batch, words, text, 1); });
  EXPECT_EQ(got.out, " Batch number: \n      7    " + Pad80("batch seven").substr(0, 70) + "\n");
  MtzFree(mtz);
}

// The returned array has an entry for each label, in their order. An empty label or one the file
// does not have leaves a null entry and does not shift the others. M/ISYM finds the column stored
// as M_ISYM.
TEST_F(MtzAccess, AssignedColumnsAndTheirTypes) {
  MTZ* mtz = Known(1);
  ASSERT_NE(mtz, nullptr);
  const Label labels[6] = {"FP", "SIGFP", "", "M/ISYM", "DANO", "nothing"};
  Type types[6] = {"F", "", "R", "Y", "I", "R"};
  // With signal lines on, other text may surround the message, so it is searched for in the
  // output. The second capture runs with them off and is compared whole.
  zerv_liberr_verbosity(1);
  MTZCOL** cols = nullptr;
  auto got = qeltest::Capture([&] { cols = zerv_lrassn(mtz, labels, 6, types); });
  zerv_liberr_verbosity(0);
  EXPECT_EQ(cols[0], MtzColLookup(mtz, "FP"));
  EXPECT_EQ(cols[1], MtzColLookup(mtz, "SIGFP"));
  EXPECT_STREQ(types[1], "Q");  // filled in from the file
  EXPECT_EQ(cols[2], nullptr);
  EXPECT_EQ(cols[3], MtzColLookup(mtz, "M_ISYM"));
  EXPECT_EQ(cols[4], MtzColLookup(mtz, "DANO"));  // returned despite the mismatch
  EXPECT_EQ(cols[5], nullptr);
  EXPECT_NE(got.out.find("   From zerv_lrassn: expected type I does not match file type D for column DANO\n"
                         "   (This may be intended for generic types R/I.) \n"),
            std::string::npos);
  EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 3, 24));
  free(cols);
  // A type other than R or I gets no hint.
  const Label one[1] = {"FP"};
  Type wrong[1] = {"J"};
  got = qeltest::Capture([&] { free(zerv_lrassn(mtz, one, 1, wrong)); });
  EXPECT_EQ(got.out, "   From zerv_lrassn: expected type J does not match file type F for column FP\n");
  MtzFree(mtz);
}

// The result is the number of pairs matched, or -1 after an error. A pair may be given either way
// round and is stored program label first. An unknown pair does not stop the parse, so PHIB behind
// Y=Z is still taken; a label over 30 characters does, so PHIB behind the one of 31 stays empty.
TEST_F(MtzAccess, LabinLines) {
  const Label program[3] = {"FP", "SIGFP", "PHIB"};
  struct Case {
    const char* line;
    int result;
    std::vector<std::pair<std::string, std::string>> pairs;  // per program label
    const char* output;
  } const cases[] = {
      {"LABIN FP=F_obs SIGFP=SIGF", 2, {{"FP", "F_obs"}, {"SIGFP", "SIGF"}, {"", ""}}, ""},
      {"labin F_obs=FP PHIB = PHI", 2, {{"FP", "F_obs"}, {"", ""}, {"PHIB", "PHI"}}, ""},
      {"LABOUT FP=F SIGFP", -1, {{"FP", "F"}, {"", ""}, {"", ""}},
       "MtzParseLabin: run out of labels trying to match \"SIGFP\"\n"},
      {"LABIN FP=X Y=Z PHIB=P", -1, {{"FP", "X"}, {"", ""}, {"PHIB", "P"}},
       "MtzParseLabin: neither label recognised: Y Z \n"},
      {"LABIN FP=ABCDEFGHIJKLMNOPQRSTUVWXYZ12345 PHIB=P", -1, {{"", ""}, {"", ""}, {"", ""}},
       "MtzParseLabin: labels cannot be longer than 30 characters: \"ABCDEFGHIJKLMNOPQRSTUVWXYZ12345\"\n"},
      {"COLUMNS FP=F", 1, {{"FP", "F"}, {"", ""}, {"", ""}},
       "Warning in MtzParseLabin: Input is not LABIN or LABOUT line !!\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.line);
    char user[3][2][31];
    // Filler that is not empty, so an unassigned pair passes only if the parser clears it.
    std::memset(user, 'q', sizeof user);
    std::string line = c.line;
    int result = 0;
    auto got = qeltest::Capture([&] { result = MtzParseLabin(&line[0], program, 3, user); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(got.out, c.output);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(user[i][0], c.pairs[i].first) << i;
      EXPECT_EQ(user[i][1], c.pairs[i].second) << i;
    }
  }
}

// A title holds at most 70 characters. Appending drops the old title's trailing blanks and joins
// with a single blank, or with none if only blanks were there; without append the old title is
// replaced.
TEST_F(MtzAccess, SettingTitleIndexAndSymmetry) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  const std::string long_text(80, 'a');
  struct Case {
    const char *before, *text;
    int append;
    std::string after;
  } const cases[] = {
      {"first", "second", 1, "first second"},
      {"", "second", 1, "second"},
      {"    ", "second", 1, "second"},
      {"first  ", "x", 1, "first x"},
      {"old", "new", 0, "new"},
      {"", long_text.c_str(), 0, std::string(70, 'a')},
  };
  for (auto const& c : cases) {
    std::strcpy(mtz->title, c.before);
    EXPECT_EQ(zerv_lwtitl(mtz, c.text, c.append), 1);
    EXPECT_EQ(std::string(mtz->title), c.after) << c.before << " + " << c.text;
  }
  // 65 characters and the joining blank leave room for 4 more, so the text is cut to "appe". A
  // title of 70 takes nothing, not even the blank.
  std::strcpy(mtz->title, std::string(65, 't').c_str());
  zerv_lwtitl(mtz, "appended", 1);
  EXPECT_EQ(std::string(mtz->title), std::string(65, 't') + " appe");
  std::strcpy(mtz->title, std::string(70, 't').c_str());
  zerv_lwtitl(mtz, "appended", 1);
  EXPECT_EQ(std::string(mtz->title), std::string(70, 't'));

  const float cell[6] = {10, 20, 30, 90, 90, 90}, nocell[6] = {0, 0, 0, 0, 0, 0};
  float wavelength = 1.5f, none = 0.0f;
  // Crystals and datasets are found by name. An empty project name, a cell of zeros or a
  // wavelength of 0 counts as not given: the third call changes the project to p2 and adds d2, but
  // keeps the cell from the first.
  zerv_lwidx(mtz, "x1", "d1", "p1", cell, &wavelength);
  zerv_lwidx(mtz, "x1", "d1", "", nocell, &none);  // changes nothing
  zerv_lwidx(mtz, "x1", "d2", "p2", nocell, &wavelength);
  ASSERT_EQ(mtz->nxtal, 1);
  EXPECT_STREQ(mtz->xtal[0]->pname, "p2");
  EXPECT_EQ(mtz->xtal[0]->cell[1], 20.0f);
  ASSERT_EQ(mtz->xtal[0]->nset, 2);
  EXPECT_EQ(mtz->xtal[0]->set[0]->wavelength, 1.5f);

  static float ops[192][4][4];
  for (int i = 0; i < 192; i++) ops[i][0][0] = static_cast<float>(i);
  // The count is cut to 192, which is also all that ops holds, and the names to 20 and 10
  // characters.
  zerv_lwsymm(mtz, 300, 7, ops, "C", 5, "C 1 2 1 and a name too long", "PG2 too long");
  EXPECT_EQ(mtz->symmetry.nsym, 192);
  EXPECT_EQ(mtz->symmetry.nsym_primitive, 7);
  EXPECT_EQ(mtz->symmetry.symop[191][0][0], 191.0f);
  EXPECT_EQ(mtz->symmetry.lattice_type, 'C');
  EXPECT_STREQ(mtz->symmetry.spacegroup_name, "C 1 2 1 and a name t");
  EXPECT_STREQ(mtz->symmetry.pointgroup_name, "PG2 too lo");
  zerv_lwsymm(mtz, 0, 1, ops, " ", 0, "", "");  // nothing given
  EXPECT_EQ(mtz->symmetry.nsym, 192);
  EXPECT_EQ(mtz->symmetry.lattice_type, 'C');
  EXPECT_EQ(mtz->symmetry.spacegroup_num, 5);
  MtzFree(mtz);
}

TEST_F(MtzAccess, OutputColumns) {
  MTZ* mtz = Known(1);
  ASSERT_NE(mtz, nullptr);
  const Label labels[3] = {"FP", "M/ISYM", "NEWCOL"};
  const Type types[3] = {"F", "Y", "R"};
  // With 0 as last argument the labels replace the output selection, so the other columns from the
  // file become inactive. With 1, as below, H is added to the selection and makes four.
  MTZCOL** cols = zerv_lwassn(mtz, labels, 3, types, 0);
  EXPECT_EQ(MtzNumActiveCol(mtz), 3);
  EXPECT_EQ(cols[1], MtzColLookup(mtz, "M_ISYM"));
  EXPECT_EQ(MtzColSet(mtz, cols[2]), MtzSetLookup(mtz, "HKL_base/HKL_base"));
  free(cols);
  const Label more[1] = {"H"};
  free(zerv_lwassn(mtz, more, 1, types, 1));
  EXPECT_EQ(MtzNumActiveCol(mtz), 4);
  MtzFree(mtz);
}

TEST_F(MtzAccess, BatchesAddedAndRenumbered) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  float words[185] = {};
  // Integer 14 is the data type; the wavelength below is real 86, word 115.
  const int ints[29] = {185, 29, 156, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  std::memcpy(words, ints, sizeof ints);
  words[29 + 86] = 1.5f;
  // The text may be shorter than 94 characters: the second label ends with the string and the
  // third comes out empty.
  std::string text = Pad80("title").substr(0, 70) + "PHI     OMEGA";
  EXPECT_EQ(zerv_lwbat(mtz, nullptr, 1, words, text.c_str()), 1);
  ASSERT_NE(mtz->batch, nullptr);
  EXPECT_EQ(mtz->batch->data_type, 2);
  EXPECT_EQ(mtz->batch->wavelength, 1.5f);
  EXPECT_EQ(std::string(mtz->batch->title), Pad80("title").substr(0, 70));
  EXPECT_STREQ(mtz->batch->axis_labels[0], "PHI     ");
  EXPECT_STREQ(mtz->batch->axis_labels[1], "OMEGA");
  EXPECT_STREQ(mtz->batch->axis_labels[2], "");
  // With no file batches every batch is checked.
  auto got = qeltest::Capture([&] { EXPECT_EQ(zerv_lwbat(mtz, nullptr, 1, words, ""), 0); });
  EXPECT_EQ(got.out, "From zerv_lwbat: warning: attempt to add new batch with existing batch number 1!\n");
  EXPECT_EQ(zerv_lwbat(mtz, nullptr, 2, words, ""), 1);
  EXPECT_STREQ(mtz->batch->next->title, " ");
  // Two file batches: their numbers may come again once; a second time is refused.
  mtz->nbat_file = 2;
  EXPECT_EQ(zerv_lwbat(mtz, nullptr, 1, words, "x"), 1);
  got = qeltest::Capture([&] { EXPECT_EQ(zerv_lwbat(mtz, nullptr, 1, words, "x"), 0); });
  EXPECT_NE(got.out.find("existing batch number 1!"), std::string::npos);
  EXPECT_EQ(MtzNbat(mtz), 3);
  // Renumbering onto another batch's number is refused; onto a free number done.
  MTZBATCH* first = mtz->batch;
  got = qeltest::Capture([&] { EXPECT_EQ(zerv_lwbat(mtz, first, 2, words, "t"), 0); });
  EXPECT_EQ(got.out, "From zerv_lwbat: warning: attempt to change batch number to existing batch number 2!\n");
  EXPECT_EQ(zerv_lwbat(mtz, first, 9, words, "t"), 1);
  EXPECT_EQ(first->number, 9);

  const float cell[6] = {10, 10, 10, 90, 90, 90};
  MTZSET* set = MtzAddDataset(mtz, MtzAddXtal(mtz, "x", "p", cell), "d", 1.0f);
  EXPECT_EQ(zerv_lwbsetid(mtz, first, "x", "d"), 1);
  EXPECT_EQ(first->dataset_id, set->setid);
  got = qeltest::Capture([&] { EXPECT_EQ(zerv_lwbsetid(mtz, first, "x", "other"), 0); });
  EXPECT_EQ(got.out, "From zerv_lwbsetid: warning: dataset id not found!\n");
  MtzFree(mtz);
}

TEST_F(MtzAccess, ColumnsMoveBetweenDatasets) {
  MTZ* mtz = Known(1);
  ASSERT_NE(mtz, nullptr);
  MTZCOL* fp = MtzColLookup(mtz, "FP");
  MTZSET* native = MtzColSet(mtz, fp);
  EXPECT_EQ(MtzAssignColumn(mtz, fp, "crystal1", "native"), 1);  // already there
  EXPECT_EQ(native->ncol, 2);
  EXPECT_EQ(native->col[0], fp);
  EXPECT_EQ(MtzAssignColumn(mtz, fp, "crystal1", "peak"), 1);
  // The dataset's list is closed up: one column is left and the slot behind it is null.
  EXPECT_EQ(native->ncol, 1);
  EXPECT_EQ(native->col[1], nullptr);
  EXPECT_EQ(MtzColSet(mtz, fp), MtzSetLookup(mtz, "crystal1/peak"));
  // Neither name exists yet, so crystal and dataset are both made, with the crystal's name as
  // project and a wavelength of 0.
  EXPECT_EQ(MtzAssignColumn(mtz, fp, "newx", "newd"), 1);
  MTZXTAL* made = MtzXtalLookup(mtz, "newx");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->pname, "newx");
  EXPECT_EQ(made->set[0]->wavelength, 0.0f);
  EXPECT_EQ(made->set[0]->col[0], fp);
  char* path = MtzColPath(mtz, fp);
  EXPECT_STREQ(path, "/newx/newd/FP");
  free(path);
  // Bad arguments are refused after the signal.
  zerv_errno = 0;
  for (auto [col, x, d] : {std::tuple<MTZCOL*, const char*, const char*>{nullptr, "x", "d"}, {fp, "", "d"},
                           {fp, "x", nullptr}}) {
    EXPECT_EQ(MtzAssignColumn(mtz, col, x, d), 0);
    EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 3, 8));
  }
  EXPECT_EQ(MtzAssignColumn(nullptr, fp, "x", "d"), 0);
  MtzFree(mtz);
}

TEST_F(MtzAccess, IndexColumnsMoveToTheBase) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  const float cell[6] = {10, 10, 10, 90, 90, 90};
  MTZSET* set = MtzAddDataset(mtz, MtzAddXtal(mtz, "x", "p", cell), "d", 1.0f);
  // All but F get type H, which makes four index-type columns. The first three move to the base,
  // passing over F, and M is left behind.
  for (const char* label : {"H", "F", "K", "L", "M"}) MtzAddColumn(mtz, set, label, label[0] == 'F' ? "F" : "H");
  EXPECT_EQ(MtzAssignHKLtoBase(mtz), 1);  // no base dataset: nothing moves
  EXPECT_EQ(set->ncol, 5);
  MTZSET* base = MtzAddDataset(mtz, MtzAddXtal(mtz, "HKL_base", "HKL_base", cell), "HKL_base", 0.0f);
  EXPECT_EQ(MtzAssignHKLtoBase(mtz), 1);
  ASSERT_EQ(base->ncol, 3);
  EXPECT_STREQ(base->col[0]->label, "H");
  EXPECT_STREQ(base->col[2]->label, "L");
  ASSERT_EQ(set->ncol, 2);
  EXPECT_STREQ(set->col[1]->label, "M");  // the fourth H column stays
  MtzFree(mtz);
}

}  // namespace
