/*
 * Writes MTZ reflection files through the library and compares the raw bytes, or the 80-character
 * header records, with expected values. A typical case builds a structure, writes it with MtzPut,
 * frees it, reads the file back as a string and looks at words by byte offset. ExpectRecords
 * carries the header checks: it follows the header position stored at byte 4 and walks record by
 * record to the end of the file. Reflections reach the disk by two routes, kept in memory until
 * MtzPut or written one by one to a file opened beforehand, and both must give the same result.
 * The expected bytes assume a little-endian IEEE host.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/capture.h"
#include "tests/xtalfiles/xtalfiles_fixture.h"
#include "tests/xtalfiles/xtalfiles_mtzfixture.h"
#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/library_err.h"
#include "xtalfiles/zerv_parser.h"

namespace {

using xtaltest::BuildKnown;
using xtaltest::Known;
using xtaltest::kNan;
using xtaltest::kRefl;
using xtaltest::Pad80;
using xtaltest::WriteKnownInFileMode;
using xtaltest::WriteKnownInMemory;
using xtaltest::WriteReflections;

// Uses memcpy because an offset into a string carries no alignment guarantee and a pointer cast
// would break the aliasing rules. The caller must keep offset + 4 within the string.
int32_t Word(const std::string& bytes, size_t offset) {
  int32_t w;
  std::memcpy(&w, bytes.data() + offset, 4);
  return w;
}

// Gives the raw pattern of a real. Missing values are NaN, which compares unequal even to itself,
// so they can be checked only through their bits.
uint32_t Bits(const std::string& bytes, size_t offset) {
  uint32_t w;
  std::memcpy(&w, bytes.data() + offset, 4);
  return w;
}

// Reads the same four bytes as a float, for values that must come back exactly.
float Real(const std::string& bytes, size_t offset) {
  float w;
  std::memcpy(&w, bytes.data() + offset, 4);
  return w;
}

using MtzWriter = xtaltest::FileTest;

// Recognised by its text in ExpectRecords, so no real record in a table may read the same.
const char kBinary[] = "<binary batch>";

// Every record of the known file in order; kBinary marks a 740-byte batch record.
const std::vector<std::string> kKnownRecords = {
    "VERS MTZ:V1.1",
    "TITLE Known structure for the writer",
    "NCOL        7            3        2",
    "CELL    50.0000   60.0000   70.0000   90.0000   90.0000   90.0000",
    "SORT    1   2   3   0   0",
    "SYMINF   4  4 P    19           'P 21 21 21' PG222",
    "SYMM X,  Y,  Z",
    "SYMM -X+1/2,  -Y,  Z+1/2",
    "SYMM -X,  Y+1/2,  -Z+1/2",
    "SYMM X+1/2,  -Y+1/2,  -Z",
    "RESO 0.0003999999898952   0.0029478457290679",
    "VALM NAN",
    "COLUMN H                              H           -1.0000            1.0000    0",
    "COLUMN K                              H            0.0000            2.0000    0",
    "COLUMN L                              H            0.0000            3.0000    0",
    "COLUMN FP                             F           50.0000          100.5000    1",
    "COLUMN SIGFP                          Q            1.5000            3.0000    1",
    "COLUMN DANO                           D           -0.7500            1.1250    2",
    "COLUMN M/ISYM                         Y            1.0000            3.0000    2",
    "NDIF        3",
    "PROJECT       0 HKL_base",
    "CRYSTAL       0 HKL_base",
    "DATASET       0 HKL_base",
    "DCELL         0    50.0000   60.0000   70.0000   90.0000   90.0000   90.0000",
    "DWAVEL        0    0.00000",
    "PROJECT       1 proj1",
    "CRYSTAL       1 crystal1",
    "DATASET       1 native",
    "DCELL         1    50.0000   60.0000   70.0000   90.0000   90.0000   90.0000",
    "DWAVEL        1    1.54180",
    "PROJECT       2 proj1",
    "CRYSTAL       2 crystal1",
    "DATASET       2 peak",
    "DCELL         2    50.0000   60.0000   70.0000   90.0000   90.0000   90.0000",
    "DWAVEL        2    0.97925",
    "BATCH      7    12",
    "END",
    "MTZHIST   2",
    "From the writer test",
    "second line",
    "MTZBATS",
    "BH        7     185      29     156",
    "TITLE batch seven",
    kBinary,
    "BHCH      PHI   KAPPA   OMEGA",
    "BH       12     185      29     156",
    "TITLE batch twelve",
    kBinary,
    "BHCH",
    "MTZENDOFHEADERS",
};

// The header of a structure without columns, reflections or batches.
std::vector<std::string> BareHeader(std::vector<std::string> symmetry, const char* valm,
                                    std::vector<std::string> tail = {}) {
  // The symmetry records go between SORT and RESO, the tail between END and MTZENDOFHEADERS,
  // matching the order in the file. An empty argument leaves its place out altogether.
  std::vector<std::string> r = {"VERS MTZ:V1.1", "TITLE", "NCOL        0            0        0",
                                "SORT    0   0   0   0   0"};
  r.insert(r.end(), symmetry.begin(), symmetry.end());
  r.insert(r.end(), {"RESO 999.0000000000000000 0.0000000000000000", valm, "NDIF        0", "END"});
  r.insert(r.end(), tail.begin(), tail.end());
  r.push_back("MTZENDOFHEADERS");
  return r;
}

// Checks the header records from the header position against the table; returns the offsets
// of the binary batch records.
std::vector<size_t> ExpectRecords(const std::string& bytes, const std::vector<std::string>& records) {
  std::vector<size_t> binaries;
  // The stored position counts 4-byte words from one. The known file holds 42, so its header
  // starts at byte (42 - 1) * 4 = 164, right after the 80-byte preamble and 21 reals.
  size_t at = static_cast<size_t>(Word(bytes, 4) - 1) * 4;
  for (auto const& r : records) {
    if (r == kBinary) {
      // The contents are left to the caller. The step of 740 bytes is 185 words of 4 bytes, made
      // up of 29 integers and 156 reals.
      binaries.push_back(at);
      at += 740;
      continue;
    }
    // The ASSERT macros need a function returning void, so a short file is reported here and left
    // by the return below. Without that return, substr would throw once the position passes the
    // end.
    EXPECT_LE(at + 80, bytes.size()) << r;
    if (at + 80 > bytes.size()) return binaries;
    EXPECT_EQ(bytes.substr(at, 80), Pad80(r));
    at += 80;
  }
  // The walk must stop exactly at the end of the file, so surplus bytes after the last record fail
  // as well.
  EXPECT_EQ(at, bytes.size());
  return binaries;
}

TEST_F(MtzWriter, KnownStructureByteForByte) {
  std::string bytes = WriteKnownInMemory(Path("memory.mtz"));
  ASSERT_GE(bytes.size(), 80u);
  EXPECT_EQ(bytes.substr(0, 4), "MTZ ");
  EXPECT_EQ(Word(bytes, 4), 42);  // 21 + 7 active columns x 3 reflections
  // The explicit length is needed because the literal holds zero bytes, where a plain conversion
  // to std::string would stop.
  EXPECT_EQ(bytes.substr(8, 4), std::string("\x44\x41\0\0", 4));
  EXPECT_EQ(bytes.substr(12, 68), std::string(68, '\0'));
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 7; c++) {
      // Values are stored reflection by reflection, seven reals each. The last one, r = 2 and c =
      // 6, lies at 80 + 4 * 20 = 160, just before the header at 164.
      size_t at = 80 + 4 * (7 * r + c);
      // A missing value must have this exact pattern; any other NaN counts as a failure.
      if (std::isnan(kRefl[r][c]))
        EXPECT_EQ(Bits(bytes, at), 0xFFFA5A5Au);
      else
        EXPECT_EQ(Real(bytes, at), kRefl[r][c]) << r << " " << c;
    }
  std::vector<size_t> batches = ExpectRecords(bytes, kKnownRecords);
  // Both offsets are indexed below, so the test has to stop here if a batch is absent.
  ASSERT_EQ(batches.size(), 2u);

  // Batch 7: integer words, then real words at 29 words further.
  size_t b = batches[0];
  // Lists the words that differ from zero. The loop expects 0 at every other index, so a value
  // written to the wrong place is noticed too.
  struct IntWord {
    int index, value;
  } const ints[] = {{0, 185}, {1, 29}, {2, 156}, {14, 2}, {17, 3}, {19, 1}, {20, 2}};
  for (int i = 0; i < 29; i++) {
    int expected = 0;
    for (auto const& w : ints)
      if (w.index == i) expected = w.value;
    EXPECT_EQ(Word(bytes, b + 4 * i), expected) << "integer word " << i;
  }
  // Sparse like the integer table. Index 86 is word 29 + 86 = 115 of the record, so it is read at
  // byte 460 from its start.
  struct RealWord {
    int index;
    float value;
  } const reals[] = {{0, 50}, {1, 60}, {2, 70}, {3, 90}, {4, 90}, {5, 90},
                     {36, 10}, {37, 11}, {86, 0.97925f}, {111, 150}};
  for (int i = 0; i < 156; i++) {
    float expected = 0;
    for (auto const& w : reals)
      if (w.index == i) expected = w.value;
    EXPECT_EQ(Real(bytes, b + 4 * (29 + i)), expected) << "real word " << i;
  }
  // For the second batch the first word is enough to show that the record starts where the walk
  // places it.
  EXPECT_EQ(Word(bytes, batches[1]), 185);
}

TEST_F(MtzWriter, FileModeWritesTheSameBytes) {
  std::string memory = WriteKnownInMemory(Path("memory.mtz"));
  std::string file = WriteKnownInFileMode(Path("file.mtz"));
  EXPECT_EQ(memory.size(), file.size());
  // Going through EXPECT_TRUE makes a failure report the expression instead of two long binary
  // strings.
  EXPECT_TRUE(memory == file);
}

TEST_F(MtzWriter, OutputIgnoresTheProcessLocale) {
  // The reference has to be written before the locale changes. Under de_DE the C library prints
  // 50.0000 as 50,0000, which would show up in records such as CELL and COLUMN.
  std::string plain = WriteKnownInMemory(Path("c.mtz"));
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  std::string under_comma = WriteKnownInMemory(Path("comma.mtz"));
  std::string file_mode = WriteKnownInFileMode(Path("comma_file.mtz"));
  comma.Restore();
  EXPECT_TRUE(plain == under_comma);
  EXPECT_TRUE(plain == file_mode);
}

TEST_F(MtzWriter, EmptyStructureIsPreambleAndHeader) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  std::string path = Path("empty.mtz");
  ASSERT_EQ(MtzPut(mtz, path.c_str()), 1);
  MtzFree(mtz);
  std::string bytes = qeltest::ReadFile(path);
  // Without reflections the header follows the 80-byte preamble directly: 80 / 4 = 20 words, so it
  // starts at word 21.
  EXPECT_EQ(Word(bytes, 4), 21);
  // No symmetry was set: no SYMINF record; no crystal: no CELL record.
  ExpectRecords(bytes, BareHeader({}, "VALM NAN"));
}

TEST_F(MtzWriter, HeaderPositionCountsActiveColumnsTimesReflections) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  const float cell[6] = {10, 10, 10, 90, 90, 90};
  MTZSET* set = MtzAddDataset(mtz, MtzAddXtal(mtz, "x", "p", cell), "d", 1.0f);
  MTZCOL* cols[10];
  for (int c = 0; c < 10; c++) cols[c] = MtzAddColumn(mtz, set, ("C" + std::to_string(c)).c_str(), "R");
  // An eleventh column that is switched off must take no room in the file. If it were counted, the
  // header position would be 11 * 1000 + 21 = 11021 instead of 10021.
  MtzToggleColumn(MtzAddColumn(mtz, set, "off", "R"));
  float values[10];
  for (int r = 1; r <= 1000; r++) {
    // Each value encodes its reflection and column, so a misplaced one can be told apart. All of
    // them are small integers, which a float holds exactly.
    for (int c = 0; c < 10; c++) values[c] = static_cast<float>(r * 10 + c);
    ASSERT_EQ(zerv_lwrefl(mtz, values, cols, 10, r), 1);
  }
  std::string path = Path("ten.mtz");
  ASSERT_EQ(MtzPut(mtz, path.c_str()), 1);
  MtzFree(mtz);
  std::string bytes = qeltest::ReadFile(path);
  EXPECT_EQ(Word(bytes, 4), 10021);
  // The last value of the last reflection is at byte 80 + 4 * 9999 = 40076, the word just before
  // the header at (10021 - 1) * 4 = 40080.
  EXPECT_EQ(Real(bytes, 80 + 4 * (10 * 999 + 9)), 10009.0f);
}

TEST_F(MtzWriter, SymmetryRecordFormats) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  // The number of symmetry operations is left at zero, so SYMINF shows 0 0 and no SYMM records
  // follow it.
  mtz->symmetry.lattice_type = 'I';
  mtz->symmetry.spacegroup_num = 139;
  std::strcpy(mtz->symmetry.spacegroup_name, "I 4/m m m");
  std::strcpy(mtz->symmetry.pointgroup_name, "PG4/mmm");  // longer than the 50-character record holds
  mtz->missing_number_flag.value = -999.0f;
  std::string path = Path("sym.mtz");
  ASSERT_EQ(MtzPut(mtz, path.c_str()), 1);
  MtzFree(mtz);
  std::string bytes = qeltest::ReadFile(path);
  // The quoted space-group name ends at character 44. A space and five characters of the point
  // group then fill the 50, so PG4/mmm loses its last two letters. A missing-value flag that is a
  // number is printed with six decimals in place of NAN.
  ExpectRecords(bytes, BareHeader({"SYMINF   0  0 I   139            'I 4/m m m' PG4/m"}, "VALM -999.000000"));
}

// A blank point-group name is written as an empty quoted name, so that the file reads back.
TEST_F(MtzWriter, EmptyPointGroupRoundTrips) {
  // A name of blanks must be treated like an empty one, both in the file and after reading it
  // back.
  for (const char* pointgroup : {"", "   "}) {
    SCOPED_TRACE(std::string("'") + pointgroup + "'");
    Known k = BuildKnown(true);
    std::strcpy(k.mtz->symmetry.pointgroup_name, pointgroup);
    WriteReflections(k);
    std::string path = Path("nopg.mtz");
    ASSERT_EQ(MtzPut(k.mtz, path.c_str()), 1);
    MtzFree(k.mtz);
    std::string bytes = qeltest::ReadFile(path);
    // The space-group name ends at character 44, and the two quotes are right-aligned to end at
    // 50. The spaces after them belong to the padding of the record.
    EXPECT_NE(bytes.find("'P 21 21 21'    ''   "), std::string::npos);
    MTZ* back = MtzGet(path.c_str(), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->symmetry.pointgroup_name, "");
    EXPECT_STREQ(back->symmetry.spacegroup_name, "P 21 21 21");
    EXPECT_EQ(back->symmetry.spacegroup_num, 19);
    EXPECT_EQ(back->symmetry.nsym, 4);
    EXPECT_EQ(MtzNref(back), 3);
    MtzFree(back);
  }
}

TEST_F(MtzWriter, ColumnsWithoutTypeOrValues) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  const float cell[6] = {10, 10, 10, 90, 90, 90};
  MTZSET* set = MtzAddDataset(mtz, MtzAddXtal(mtz, "x", "p", cell), "d", 1.0f);
  MTZCOL* cols[2] = {MtzAddColumn(mtz, set, "untyped", ""), MtzAddColumn(mtz, set, "empty", "F")};
  // The second column gets NaN in both reflections, so its range has nothing to work with, while
  // the first sees 4 and then -2 and must end with the range -2 to 4.
  const float first[2] = {4.0f, kNan};
  const float second[2] = {-2.0f, kNan};
  zerv_lwrefl(mtz, first, cols, 2, 1);
  zerv_lwrefl(mtz, second, cols, 2, 2);
  std::string path = Path("types.mtz");
  // Messages are switched on just for the captured call, since the notice about the missing type
  // is part of what is tested.
  zerv_liberr_verbosity(1);
  int result = 0;
  auto got = qeltest::Capture([&] { result = MtzPut(mtz, path.c_str()); });
  zerv_liberr_verbosity(0);
  EXPECT_EQ(result, 1);
  EXPECT_NE(got.out.find("From MtzPut: column type for untyped is not set, assume type R\n"), std::string::npos);
  // The assumed type is stored in the structure as well as written to the file.
  EXPECT_STREQ(cols[0]->type, "R");
  EXPECT_EQ(cols[1]->min, 0.0f);  // never received a value
  EXPECT_EQ(cols[1]->max, 0.0f);
  MtzFree(mtz);
  std::string bytes = qeltest::ReadFile(path);
  EXPECT_NE(bytes.find(Pad80("COLUMN untyped                        R           -2.0000            4.0000    1")),
            std::string::npos);
  EXPECT_NE(bytes.find(Pad80("COLUMN empty                          F            0.0000            0.0000    1")),
            std::string::npos);
}

TEST_F(MtzWriter, FirstReflectionResetsTheRanges) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  MTZSET* set = MtzAddDataset(mtz, MtzAddXtal(mtz, "x", "p", std::vector<float>(6, 0).data()), "d", 1.0f);
  MTZCOL* col = MtzAddColumn(mtz, set, "F", "F");
  // The preset limits enclose every value used below. They would survive if the first reflection
  // merely widened the range.
  col->min = -500.0f;
  col->max = 500.0f;
  const float v[1] = {3.0f};
  zerv_lwrefl(mtz, v, &col, 1, 1);
  EXPECT_EQ(col->min, 3.0f);
  EXPECT_EQ(col->max, 3.0f);
  const float w[1] = {5.0f};
  zerv_lwrefl(mtz, w, &col, 1, 1);  // again reflection 1: a new range
  // The earlier minimum of 3 is lower than 5, so it would still stand here if the range had been
  // continued instead of restarted.
  EXPECT_EQ(col->min, 5.0f);
  MtzFree(mtz);
}

TEST_F(MtzWriter, InMemoryGrowthFillsMissingAndSkipsNullColumns) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  MTZSET* set = MtzAddDataset(mtz, MtzAddXtal(mtz, "x", "p", std::vector<float>(6, 0).data()), "d", 1.0f);
  MTZCOL* a = MtzAddColumn(mtz, set, "A", "R");
  MTZCOL* b = MtzAddColumn(mtz, set, "B", "R");
  // Values are matched to columns by position. The null entry discards 99, and A and B still get 1
  // and 2.
  MTZCOL* cols[3] = {nullptr, a, b};
  const float values[3] = {99.0f, 1.0f, 2.0f};
  // Going straight to reflection 2500 forces the storage to grow in one call, with a long stretch
  // of reflections before it that nobody supplied.
  ASSERT_EQ(zerv_lwrefl(mtz, values, cols, 3, 2500), 1);
  EXPECT_EQ(mtz->nref, 2500);
  EXPECT_EQ(a->values[2499], 1.0f);
  EXPECT_EQ(b->values[2499], 2.0f);
  uint32_t bits;
  // Index 2200 lies in the skipped stretch, so it must hold the missing-value pattern and not
  // uninitialised memory.
  std::memcpy(&bits, &a->values[2200], 4);
  EXPECT_EQ(bits, 0xFFFA5A5Au);
  // A column added later holds nref values; a further reflection grows it too.
  MTZCOL* c = MtzAddColumn(mtz, set, "C", "R");
  MTZCOL* only_a[1] = {a};
  // The pointer is moved past the 99 so that the one-entry column list is paired with 1.0.
  // Reflection 2501 is stored at index 2500.
  ASSERT_EQ(zerv_lwrefl(mtz, values + 1, only_a, 1, 2501), 1);
  // C was not in the list, yet its array must have grown along with A's and been filled with the
  // missing value.
  std::memcpy(&bits, &c->values[2500], 4);
  EXPECT_EQ(bits, 0xFFFA5A5Au);
  EXPECT_EQ(MtzDeleteRefl(mtz, 2499), 1);
  EXPECT_EQ(mtz->nref, 2500);
  EXPECT_EQ(a->values[2499], 1.0f);  // reflection 2501 moved down
  MtzFree(mtz);
}

TEST_F(MtzWriter, FileModeFillsColumnsTheCallerLeftOut) {
  for (bool nan_flag : {true, false}) {
    Known k = BuildKnown(false);
    if (!nan_flag) k.mtz->missing_number_flag.value = -999.0f;
    std::string path = Path("partial.mtz");
    // Setting the output file before the first reflection selects file mode, where zerv_lwrefl
    // sends each reflection to the file instead of storing it.
    k.mtz->output_file = MtzOpenForWrite(path.c_str());
    MTZCOL* some[4] = {k.cols[0], k.cols[1], k.cols[2], k.cols[4]};  // H K L SIGFP
    const float values[4] = {1, 2, 3, 0.5f};
    ASSERT_EQ(zerv_lwrefl(k.mtz, values, some, 4, 1), 1);
    ASSERT_EQ(MtzPut(k.mtz, path.c_str()), 1);
    MtzFree(k.mtz);
    std::string bytes = qeltest::ReadFile(path);
    EXPECT_EQ(Real(bytes, 80), 1.0f);
    // SIGFP was passed fourth but is column 4 of the file counting from zero, hence byte 80 + 4 *
    // 4.
    EXPECT_EQ(Real(bytes, 80 + 16), 0.5f);  // SIGFP in its own place
    // These are FP, DANO and M/ISYM, which the caller did not supply. They take the flag of the
    // structure, either the NaN pattern or -999.
    for (int c : {3, 5, 6}) {
      if (nan_flag)
        EXPECT_EQ(Bits(bytes, 80 + 4 * c), 0xFFFA5A5Au) << c;
      else
        EXPECT_EQ(Real(bytes, 80 + 4 * c), -999.0f) << c;
    }
  }
}

TEST_F(MtzWriter, ForeignFormatsKeepIntegersIntegers) {
  // Native bytes for comparison, then the same structure as big-endian and as VAX files.
  std::string native = WriteKnownInMemory(Path("native.mtz"));
  // The offsets from the native file serve for the foreign ones too, because the format changes
  // the bytes of a word but not the length of any record.
  std::vector<size_t> batches = ExpectRecords(native, kKnownRecords);
  ASSERT_EQ(batches.size(), 2u);
  auto reversed = [](const std::string& bytes, size_t at) {
    return std::string{bytes[at + 3], bytes[at + 2], bytes[at + 1], bytes[at]};
  };
  // The library takes the output number format from this environment variable when it writes.
  setenv("CONVERT_FROM", "BEIEEE", 1);
  std::string be = WriteKnownInMemory(Path("be.mtz"));
  ASSERT_EQ(be.size(), native.size());
  EXPECT_EQ(be.substr(8, 4), std::string("\x11\x11\0\0", 4));
  EXPECT_EQ(be.substr(4, 4), std::string("\0\0\0\x2a", 4));
  // Covers the 21 reflection values, 84 bytes from byte 80 up to the header at 164.
  for (size_t at = 80; at < 80 + 84; at += 4) EXPECT_EQ(be.substr(at, 4), reversed(native, at)) << at;
  // Integers and reals alike must be reversed word by word throughout the batch record.
  for (size_t b : batches)
    for (size_t at = b; at < b + 740; at += 4) EXPECT_EQ(be.substr(at, 4), reversed(native, at)) << at;
  // The records from the header start to the first binary record are text, so byte order must not
  // touch them.
  EXPECT_EQ(be.substr(164, batches[0] - 164), native.substr(164, batches[0] - 164));

  setenv("CONVERT_FROM", "VAX", 1);
  std::string vax = WriteKnownInMemory(Path("vax.mtz"));
  EXPECT_EQ(vax.substr(8, 4), std::string("\x22\x41\0\0", 4));
  EXPECT_EQ(Word(vax, 4), 42);                                      // integers stay little-endian
  EXPECT_EQ(vax.substr(80, 4), std::string("\x80\x40\0\0", 4));     // H = 1.0 as a VAX real
  EXPECT_EQ(Word(vax, batches[0]), 185);
  // Integer word 20 holds 2, as in the native file. Treated as a real, it would have been
  // converted and come out different.
  EXPECT_EQ(Word(vax, batches[0] + 4 * 20), 2);
  // IEEE 50.0 is 0x42480000. The VAX form has an exponent larger by 2, giving 0x43480000, and
  // stores the high half first with its low byte in front: 48 43 00 00.
  EXPECT_EQ(vax.substr(batches[0] + 4 * 29, 4), std::string("\x48\x43\0\0", 4));  // 50.0 as VAX
}

TEST_F(MtzWriter, HistoryOfMoreThan999LinesKeepsTheFirst999) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  // One block of blanks without terminators, laid out as 1000 consecutive 80-character lines,
  // which is what the cast below relies on.
  std::vector<char> lines(1000 * 80, ' ');
  for (int i = 0; i < 1000; i++) {
    std::string text = "line " + std::to_string(i + 1);
    std::memcpy(&lines[80 * i], text.data(), text.size());
  }
  // The structure accepts all 1000 lines; the cut to 999 takes place when the file is written.
  ASSERT_EQ(MtzAddHistory(mtz, reinterpret_cast<const char(*)[80]>(lines.data()), 1000), 1000);
  std::string path = Path("history.mtz");
  ASSERT_EQ(MtzPut(mtz, path.c_str()), 1);
  MtzFree(mtz);
  std::vector<std::string> history = {"MTZHIST 999"};
  for (int i = 0; i < 999; i++) history.push_back("line " + std::to_string(i + 1));
  ExpectRecords(qeltest::ReadFile(path), BareHeader({}, "VALM NAN", history));
}

TEST_F(MtzWriter, AddHistoryPutsNonBlankLinesInFront) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  char x[1][80];
  std::memset(x, ' ', sizeof x);
  std::memcpy(x[0], "X", 1);
  MtzAddHistory(mtz, x, 1);
  char lines[3][80];
  std::memset(lines, ' ', sizeof lines);
  std::memcpy(lines[0], "A", 1);
  std::memcpy(lines[2], "   B", 4);
  // The blank middle line is dropped, so the total is A, B and the earlier X, which moves behind
  // the new lines.
  EXPECT_EQ(MtzAddHistory(mtz, lines, 3), 3);
  EXPECT_EQ(std::string(mtz->history, 1), "A");
  EXPECT_EQ(std::string(mtz->history + 80, 1), "B");
  EXPECT_EQ(mtz->history[81], ' ');  // the rest of the trimmed line
  // B moved from position 3 to 0. The blanks after it follow, and the last three positions, 77 to
  // 79, are filled with zeros.
  EXPECT_EQ(mtz->history[80 + 77], '\0');  // shifted left by three: zero filled
  EXPECT_EQ(std::string(mtz->history + 160, 1), "X");
  // A terminator counts as text: an empty line is kept.
  const char empty[1][80] = {""};
  // The initialiser sets all 80 characters to zero, which is not a blank, so the line is kept and
  // the count rises from 3 to 4.
  EXPECT_EQ(MtzAddHistory(mtz, empty, 1), 4);
  MtzFree(mtz);
}

TEST_F(MtzWriter, AFullDiskMakesPutFail) {
  // The stream is turned to /dev/full after opening: every flush of the header fails.
  Known k = BuildKnown(true);
  WriteReflections(k);
  std::string path = Path("full.mtz");
  k.mtz->output_file = MtzOpenForWrite(path.c_str());
  ASSERT_NE(k.mtz->output_file, nullptr);
  // Sends the buffered preamble to the real file first, so that what fails afterwards is the
  // writing done by MtzPut.
  zerv_file_flush(k.mtz->output_file);
  // On Linux this device can be opened for writing, but each write fails with ENOSPC. Putting it
  // under the stream's descriptor with dup2 leaves the stream object itself unaware, and the copy
  // stays valid after the close.
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ASSERT_GE(dup2(full, fileno(k.mtz->output_file->stream)), 0);
  close(full);
  // Cleared so that the code checked below must come from MtzPut.
  zerv_errno = 0;
  EXPECT_EQ(MtzPut(k.mtz, path.c_str()), 0);
  EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 3, 7));
  MtzFree(k.mtz);  // closing fails too; the file object is still released

  // Here the device is the named output, so even the preamble has no place to go.
  Known direct = BuildKnown(true);
  WriteReflections(direct);
  EXPECT_EQ(MtzPut(direct.mtz, "/dev/full"), 0);
  MtzFree(direct.mtz);
}

// Writes beyond the given size fail, as on a full disk, while writes inside it still succeed.
class FileSizeLimit {
 public:
  // The signal has to be ignored before the limit drops, since by default SIGXFSZ ends the
  // process. When it is ignored, the write fails with EFBIG instead. Lowering the soft limit alone
  // allows an unprivileged process to raise it again.
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit low = old_;
    low.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &low);
  }
  // The limit is lifted before the old signal handling returns, so a write cannot meet the low
  // limit with the default action in force.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  // Holds the soft and hard limits found on construction; the hard one is passed on unchanged.
  rlimit old_;
  void (*old_handler_)(int);
};

TEST_F(MtzWriter, AHeaderCutShortMakesPutFailThoughTheLastWordFits) {
  // The reflections fit under the limit, the header records do not; the header position at
  // byte 4 still can be written afterwards.
  for (bool in_memory : {true, false}) {
    SCOPED_TRACE(in_memory ? "in memory" : "file mode");
    std::string path = Path(in_memory ? "cut_memory.mtz" : "cut_file.mtz");
    Known k = BuildKnown(in_memory);
    int result;
    {
      // The limit applies to every regular file the process writes, including redirected test
      // output. The inner block therefore ends before any check is made.
      FileSizeLimit limit(1000);
      if (!in_memory) k.mtz->output_file = MtzOpenForWrite(path.c_str());
      WriteReflections(k);
      zerv_errno = 0;
      result = MtzPut(k.mtz, path.c_str());
      MtzFree(k.mtz);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 3, 7));
    // The part that fits is the preamble with 80 bytes, the reflections with 84, and 836 bytes of
    // header: ten whole records and 36 bytes of the next.
    EXPECT_EQ(qeltest::ReadFile(path).size(), 1000u);
  }
}

TEST_F(MtzWriter, BatchesAfterTheFileBatchesAreSortedAndAloneWritten) {
  auto build = [](MTZ* mtz, std::vector<int> numbers, int nbat_file) {
    // The link is the place where the next pointer belongs, so the first batch needs no special
    // case.
    MTZBATCH** link = &mtz->batch;
    for (int n : numbers) {
      *link = MtzMallocBatch();
      (*link)->number = n;
      link = &(*link)->next;
    }
    mtz->nbat_file = nbat_file;
  };
  // With more batches than nbat_file, the first nbat_file are skipped and the rest sorted: 1 to 6,
  // 9, 8 with nbat_file 6 leaves 8, 9. Otherwise all are written in the order given. The written
  // list names BH records that must appear in that order, and its last entry must be the last
  // batch of the file.
  struct Case {
    std::vector<int> numbers;
    int nbat_file;
    const char* ncol;
    const char* batch;
    std::vector<int> written;
  } const cases[] = {
      {{1, 2, 3, 4, 5, 6, 9, 8}, 6, "NCOL        0            0        2", "BATCH      8     9", {8, 9}},
      {{6, 5, 4, 3, 2, 1}, 6, "NCOL        0            0        6", "BATCH      6     5     4     3     2     1",
       {6, 5, 4, 3, 2, 1}},
      {{5, 3, 4}, 0, "NCOL        0            0        3", "BATCH      3     4     5", {3, 4, 5}},
      // Twelve numbers to a BATCH record.
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 0, "NCOL        0            0       14",
       "BATCH     13    14", {1, 14}},
      // Fewer batches than the file had: all are written and announced.
      {{2, 1}, 6, "NCOL        0            0        2", "BATCH      2     1", {2, 1}},
  };
  for (auto const& c : cases) {
    MTZ* mtz = MtzMalloc(0, nullptr);
    build(mtz, c.numbers, c.nbat_file);
    std::string path = Path("batches.mtz");
    ASSERT_EQ(MtzPut(mtz, path.c_str()), 1);
    MtzFree(mtz);
    std::string bytes = qeltest::ReadFile(path);
    EXPECT_NE(bytes.find(Pad80(c.ncol)), std::string::npos) << c.ncol;
    EXPECT_NE(bytes.find(Pad80(c.batch)), std::string::npos) << c.batch;
    size_t at = 0;
    for (int n : c.written) {
      char bh[40];
      std::snprintf(bh, sizeof bh, "BH %8d     185      29     156", n);
      // Starting from the previous match makes the search fail if the batches are out of order.
      size_t found = bytes.find(Pad80(bh), at);
      ASSERT_NE(found, std::string::npos) << bh;
      at = found;
    }
    // The trailing space keeps BHCH records from matching.
    EXPECT_EQ(bytes.find("BH ", at + 80), std::string::npos);  // no further batch
  }
}

TEST_F(MtzWriter, BatchSortIsStableAndAnnounced) {
  std::vector<MTZBATCH*> made;
  MTZBATCH* head = nullptr;
  MTZBATCH** link = &head;
  // The numbers 3 and 5 occur twice, so the order of equal entries can be observed.
  for (int n : {5, 3, 4, 3, 1, 5}) {
    *link = MtzMallocBatch();
    (*link)->number = n;
    made.push_back(*link);
    link = &(*link)->next;
  }
  zerv_liberr_verbosity(1);
  MTZBATCH* sorted = nullptr;
  auto got = qeltest::Capture([&] { sorted = sort_batches(head, 6); });
  EXPECT_EQ(got.out, "\n Note: Sorting batch headers prior to writing to file... \n\n");
  std::vector<MTZBATCH*> order;
  for (MTZBATCH* b = sorted; b; b = b->next) order.push_back(b);
  ASSERT_EQ(order.size(), 6u);
  // Comparing pointers shows that the original batches are relinked and not replaced: 1, both 3s
  // in their first order, 4, then both 5s in theirs.
  std::vector<MTZBATCH*> expected = {made[4], made[1], made[3], made[2], made[0], made[5]};
  EXPECT_EQ(order, expected);
  // A list already in order must come back with the same head and without the note. Messages are
  // still switched on, so the silence is the sort's own doing.
  auto quiet = qeltest::Capture([&] { EXPECT_EQ(sort_batches(sorted, 6), sorted); });
  EXPECT_EQ(quiet.out, "");
  MtzFreeBatch(sorted);
}

TEST_F(MtzWriter, BatchArrayCopiesOnlyTheDetectorsPresent) {
  int ints[29];
  float reals[156];
  EXPECT_EQ(MtzBatchToArray(nullptr, ints, reals), 0);
  // Everything starts at zero, so integer word 0, copied from the structure, is expected to be 0.
  MTZBATCH batch{};
  batch.ndetectors = 2;
  batch.detector_distance[1] = 300.0f;
  batch.pixel_limits[1][1][0] = 7.0f;
  batch.axis_vectors[2][1] = 1.0f;
  batch.divergence[1] = 0.5f;
  batch.orientation_type = 3;
  EXPECT_EQ(MtzBatchToArray(&batch, ints, reals), 1);
  EXPECT_EQ(ints[0], 0);
  EXPECT_EQ(ints[3], 3);
  EXPECT_EQ(reals[117], 300.0f);
  EXPECT_EQ(reals[121], 7.0f);
  EXPECT_EQ(reals[66], 1.0f);
  EXPECT_EQ(reals[90], 0.5f);
  // A count above two must be treated as two, or the copy would run past the 156 reals.
  batch.ndetectors = 5;  // the record holds two
  EXPECT_EQ(MtzBatchToArray(&batch, ints, reals), 1);
  EXPECT_EQ(reals[117], 300.0f);
  batch.ndetectors = 1;
  // The same arrays are used again, so the 300 left by the previous call must be cleared although
  // the second detector is no longer copied.
  MtzBatchToArray(&batch, ints, reals);
  EXPECT_EQ(reals[117], 0.0f);
}

TEST_F(MtzWriter, OpenForWriteResolvesLogicalNamesAndWritesThePreamble) {
  std::string path = Path("logical.mtz");
  setenv("XTALFILES_TEST_HKLOUT", path.c_str(), 1);
  // The name is looked up in the environment during the open, so the variable can be removed
  // straight afterwards.
  Zerv_File* f = MtzOpenForWrite("XTALFILES_TEST_HKLOUT");
  unsetenv("XTALFILES_TEST_HKLOUT");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(zerv_file_tell(f), 80);
  zerv_file_close(f);
  std::string bytes = qeltest::ReadFile(path);
  // The stream stands at byte 80, yet the file holds 12 bytes: moving the position past the end
  // does not extend a file until something is written there. The word 0x15 is 21, the header
  // position of a file without reflections.
  EXPECT_EQ(bytes, std::string("MTZ \x15\0\0\0\x44\x41\0\0", 12));
  EXPECT_EQ(MtzOpenForWrite(Path("no/such/dir.mtz").c_str()), nullptr);
  EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 3, 4));
  MTZ* mtz = MtzMalloc(0, nullptr);
  // MtzPut opens the file itself here and must pass the failure on as 0.
  EXPECT_EQ(MtzPut(mtz, Path("no/such/dir.mtz").c_str()), 0);
  MtzFree(mtz);
  const float v[1] = {1};
  EXPECT_EQ(MtzWrefl(nullptr, 1, v), 0);
  EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 3, 2));
}

TEST_F(MtzWriter, HeaderLineIsCutAndPadded) {
  std::string path = Path("line.bin");
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_WRITEONLY);
  // The result is the full record length even though five characters are used and the rest is
  // padding.
  EXPECT_EQ(MtzWhdrLine(f, 5, "ABCDEFGH"), 80);
  // The length exceeds the text, so copying has to stop at the terminator and blanks must fill the
  // remainder.
  EXPECT_EQ(MtzWhdrLine(f, 80, "AB"), 80);
  zerv_file_close(f);
  EXPECT_EQ(qeltest::ReadFile(path), Pad80("ABCDE") + Pad80("AB"));
}

}  // namespace
