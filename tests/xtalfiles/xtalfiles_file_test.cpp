/*
 * Drives the file layer against real files, pipes and devices, comparing the raw bytes on disk
 * with what the typed calls write and read back. Two settings of an open file steer the tests: the
 * mode, which fixes how many bytes an item has for seeks and generic reads, and the number
 * formats, which come from the host, a stamp in the file, an explicit call or the environment.
 * Failures show up in the return value, in the status kept on the file and in zerv_errno, and the
 * tests pin down which of them changes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/capture.h"
#include "tests/xtalfiles/xtalfiles_fixture.h"
#include "xtalfiles/library_err.h"
#include "xtalfiles/library_file.h"

namespace {

// Gives two digits per byte in file order. The loop variable is unsigned because a byte such as
// 0xfe, held in a signed char, would shift to a negative index into digits.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The transfer calls take byte pointers whatever the item type, while their counts stay in items:
// two reals are passed as U8(v), 2 and not as 8.
template <typename T>
const uint8_t* U8(const T* p) {
  return reinterpret_cast<const uint8_t*>(p);
}
// A pointer to const matches the overload above more closely, so this one is chosen only for
// writable buffers; its cast could not remove const.
template <typename T>
uint8_t* U8(T* p) {
  return reinterpret_cast<uint8_t*>(p);
}

int Code(int system, int level, int index) { return ZERV_ERRCODE(system, level, index); }

using FileLayer = xtaltest::FileTest;

TEST_F(FileLayer, HostStampIsLittleEndianIeee) {
  std::string path = Path("stamp.bin");
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READWRITE | ZERV_FILE_TRUNCATE);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(zerv_file_setmode(f, ZERV_BYTE), 0);
  ASSERT_EQ(zerv_file_writechar(f, U8("MTZ "), 4), 4);
  ASSERT_EQ(zerv_file_setmode(f, ZERV_INT32), 0);
  ASSERT_EQ(zerv_file_setstamp(f, 2), 0);  // items of the current mode: byte 8
  ASSERT_EQ(zerv_file_warch(f), 0);
  ASSERT_EQ(zerv_file_close(f), 0);
  std::string bytes = qeltest::ReadFile(path);
  // The four characters fill bytes 0 to 3 and the stamp bytes 8 to 11, so the size is 12 with a
  // gap of four bytes between them.
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(Hex(bytes.substr(8)), "44410000");

  f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
  ASSERT_NE(f, nullptr);
  // The raw form counts in bytes whatever the mode is, so 8 here is the same place as item 2 of
  // four bytes above.
  zerv_file_raw_setstamp(f, 8);
  EXPECT_EQ(zerv_file_rarch(f), 0x0404);
  EXPECT_EQ(zerv_file_tell(f), 12);  // left just after the stamp
  zerv_file_close(f);
}

// One file of every item mode, written in each format: stamp, then "Ab", two 16-bit integers,
// two 32-bit integers, two reals, a complex of two 16-bit integers and a complex of two reals.
struct FormatCase {
  // Passed to zerv_file_setbyte, which derives the formats of both integers and reals from it.
  int code;
  // The whole expected file in hex, split into one piece for the stamp and one for each typed
  // write, in the order of the writes.
  const char* bytes;
};

// The bytes of the first value differ from each other, so a wrong byte order shows; -2 checks the
// sign, as fffe or feff.
const int16_t kShorts[2] = {0x0102, -2};
const int32_t kInts[2] = {0x01020304, -2};
const float kReals[2] = {1.0f, -2.5f};
const int16_t kShortComp[2] = {0x0304, 0x0506};
const float kComp[2] = {-2.5f, 1.0f};

// Codes 1 and 5 store integers with the high byte first, 2 and 4 with the low byte first. The
// reals differ in all four: 1.0 is 3f800000 under code 1 and 40800000 under code 5, and code 2
// swaps the bytes in each half of the latter, giving 80400000. In the stamp the real format fills
// the first byte and the integer format the high digit of the second, as in 2241.
const FormatCase kFormats[] = {
    {1, "11110000" "4162" "0102fffe" "01020304fffffffe" "3f800000c0200000" "03040506" "c02000003f800000"},
    {2, "22410000" "4162" "0201feff" "04030201feffffff" "8040000020c10000" "04030605" "20c1000080400000"},
    {4, "44410000" "4162" "0201feff" "04030201feffffff" "0000803f000020c0" "04030605" "000020c00000803f"},
    {5, "55110000" "4162" "0102fffe" "01020304fffffffe" "40800000c1200000" "03040506" "c120000040800000"},
};

TEST_F(FileLayer, TypedTransfersInEveryFormat) {
  for (auto const& c : kFormats) {
    SCOPED_TRACE(c.code);
    std::string path = Path("formats.bin");
    Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READWRITE | ZERV_FILE_TRUNCATE);
    ASSERT_NE(f, nullptr);
    // The return value is the previous setting, here that of the host. The call has to come before
    // the stamp and the data, because both are written in the formats in force at that moment.
    EXPECT_EQ(zerv_file_setbyte(f, c.code), 0x0404);
    ASSERT_EQ(zerv_file_warch(f), 0);
    EXPECT_EQ(zerv_file_writechar(f, U8("Ab"), 2), 2);
    EXPECT_EQ(zerv_file_writeshort(f, U8(kShorts), 2), 2);
    EXPECT_EQ(zerv_file_writeint(f, U8(kInts), 2), 2);
    EXPECT_EQ(zerv_file_writefloat(f, U8(kReals), 2), 2);
    EXPECT_EQ(zerv_file_writeshortcomp(f, U8(kShortComp), 1), 1);
    EXPECT_EQ(zerv_file_writecomp(f, U8(kComp), 1), 1);
    EXPECT_EQ(kReals[0], 1.0f);  // the caller's data is never converted in place
    ASSERT_EQ(zerv_file_close(f), 0);
    EXPECT_EQ(Hex(qeltest::ReadFile(path)), c.bytes);

    f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
    ASSERT_NE(f, nullptr);
    // The integer format goes into the high byte and the real format into the low one. Code 5
    // stores integers as format 1, so it gives 0x0105, while code 2 gives 0x0402.
    int expected_arch = (c.code == 1 || c.code == 5 ? 1 : 4) << 8 | c.code;
    // This sets the formats from the stamp and leaves the position just after it. The reads below
    // rely on both, as nothing else tells this file which formats it holds.
    EXPECT_EQ(zerv_file_rarch(f), expected_arch);
    char text[2];
    int16_t shorts[2], shortcomp[2];
    int32_t ints[2];
    float reals[2], comp[2];
    EXPECT_EQ(zerv_file_readchar(f, U8(text), 2), 2);
    EXPECT_EQ(zerv_file_readshort(f, U8(shorts), 2), 2);
    EXPECT_EQ(zerv_file_readint(f, U8(ints), 2), 2);
    EXPECT_EQ(zerv_file_readfloat(f, U8(reals), 2), 2);
    EXPECT_EQ(zerv_file_readshortcomp(f, U8(shortcomp), 1), 1);
    EXPECT_EQ(zerv_file_readcomp(f, U8(comp), 1), 1);
    EXPECT_EQ(std::string(text, 2), "Ab");
    EXPECT_EQ(shorts[0], kShorts[0]);
    EXPECT_EQ(shorts[1], kShorts[1]);
    EXPECT_EQ(ints[0], kInts[0]);
    EXPECT_EQ(ints[1], kInts[1]);
    EXPECT_EQ(reals[0], kReals[0]);
    EXPECT_EQ(reals[1], kReals[1]);
    EXPECT_EQ(shortcomp[0], kShortComp[0]);
    EXPECT_EQ(shortcomp[1], kShortComp[1]);
    EXPECT_EQ(comp[0], kComp[0]);
    EXPECT_EQ(comp[1], kComp[1]);
    zerv_file_close(f);
  }
}

// On a little-endian host, storing the result puts the high byte of v first: 0x40800000 becomes
// 0x00008040, which lies in memory as 40 80 00 00.
uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

// For normal numbers the stored exponent is two higher: 127 for 1.0 becomes 129, so 0x3F800000
// turns into 0x40800000. Exponent 254 would need 256, which does not fit in eight bits and becomes
// the reserved operand. At the low end the two spare exponents hold denormals: 0x00400000 gets
// exponent 2 and 0x00200000 gets 1, so 0x00100000 has none left and becomes zero.
TEST_F(FileLayer, VaxAndConvexRealsFollowTheConversionTables) {
  // IEEE bits written; the Convex bytes (big-endian); the IEEE bits read back.
  struct Case {
    uint32_t ieee;
    uint32_t convex;
    uint32_t back;
  } const cases[] = {
      {0x3F800000, 0x40800000, 0x3F800000},  // 1.0
      {0xC0200000, 0xC1200000, 0xC0200000},  // -2.5
      {0x00000000, 0x00000000, 0x00000000},
      {0x80000000, 0x00000000, 0x00000000},  // the sign of zero is dropped
      {0x00800000, 0x01800000, 0x00800000},  // smallest normal
      {0x00400000, 0x01000000, 0x00400000},  // denormals of one and two leading zeros
      {0x80200000, 0x80800000, 0x80200000},
      {0x00100000, 0x00000000, 0x00000000},  // smaller denormals become zero
      {0x7F7FFFFF, 0x80000000, 0xFF800000},  // exponent 254: reserved operand
      {0x7F800000, 0x80000000, 0xFF800000},  // infinity: reserved operand, reads as -infinity
      {0x7FC00001, 0x80400001, 0xFFC00001},  // NaN keeps its fraction
  };
  for (int format : {ZERV_DFNTF_CONVEXNATIVE, ZERV_DFNTF_VAX}) {
    std::string path = Path("reals.bin");
    Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READWRITE | ZERV_FILE_TRUNCATE);
    ASSERT_NE(f, nullptr);
    zerv_file_setbyte(f, format);
    for (auto const& c : cases) ASSERT_EQ(zerv_file_writefloat(f, U8(&c.ieee), 1), 1);
    // Has to come before the file is read by its name, since the reals may still be waiting in the
    // stream's buffer. It also puts f back at the first real for the reads in the loop.
    zerv_file_rewind(f);
    std::string bytes = qeltest::ReadFile(path);
    for (size_t i = 0; i < std::size(cases); i++) {
      uint32_t be = Swap32(cases[i].convex);  // big-endian bytes in memory order
      uint8_t expect[4];
      std::memcpy(expect, &be, 4);
      // The VAX bytes are the Convex ones with each pair exchanged: 80 40 00 01 becomes 40 80 01
      // 00.
      if (format == ZERV_DFNTF_VAX) {
        std::swap(expect[0], expect[1]);
        std::swap(expect[2], expect[3]);
      }
      EXPECT_EQ(Hex(bytes.substr(4 * i, 4)), Hex(std::string(reinterpret_cast<char*>(expect), 4)))
          << format << " " << std::hex << cases[i].ieee;
      uint32_t got = 0;
      ASSERT_EQ(zerv_file_readfloat(f, U8(&got), 1), 1);
      // Compared as bit patterns, because a NaN is unequal even to itself as a float and the sign
      // of zero would go unnoticed.
      EXPECT_EQ(got, cases[i].back) << format << " " << std::hex << cases[i].ieee;
    }
    zerv_file_close(f);
  }
}

// A set sign with a zero exponent marks the reserved operand. Its fraction 0x123456 is kept under
// an exponent of all ones and a set sign: 0xFF800000 with 0x123456 added is 0xFF923456.
TEST_F(FileLayer, ReservedOperandsReadAsNegativeIeeeWithTheirFraction) {
  std::string path = Path("reserved.bin");
  qeltest::WriteFile(path, std::string("\x80\x12\x34\x56", 4));
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
  zerv_file_setbyte(f, ZERV_DFNTF_CONVEXNATIVE);
  uint32_t got = 0;
  ASSERT_EQ(zerv_file_readfloat(f, U8(&got), 1), 1);
  EXPECT_EQ(got, 0xFF923456u);
  zerv_file_close(f);
}

// NATIVEMTZ wins over CONVERT_FROM, as the two VAX rows show, and the names are matched by case,
// so vax leaves both formats unknown.
TEST_F(FileLayer, EnvironmentOverridesTheStamp) {
  std::string path = Path("env.bin");
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  // The stamp names the host formats, so a row with another result shows that the stamp was passed
  // over.
  qeltest::WriteFile(path, std::string("\x44\x41\0\0\x3f\x80\0\0", 8));
  struct Case {
    const char* convert_from;
    bool native;
    int arch;
  } const cases[] = {
      {"VAX", false, 0x0402},         {"VAX", true, 0x0404},          {"BEIEEE", false, 0x0101},
      {"LEIEEE", false, 0x0404},      {"CONVEXNATIVE", false, 0x0105}, {"vax", false, 0x0000},
      {nullptr, true, 0x0404},
  };
  for (auto const& c : cases) {
    // Both variables are set or removed for every row, so nothing carries over from the row
    // before.
    if (c.convert_from)
      setenv("CONVERT_FROM", c.convert_from, 1);
    else
      unsetenv("CONVERT_FROM");
    if (c.native)
      setenv("NATIVEMTZ", "1", 1);
    else
      unsetenv("NATIVEMTZ");
    Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zerv_file_rarch(f), c.arch) << (c.convert_from ? c.convert_from : "-") << c.native;
    EXPECT_EQ(zerv_file_tell(f), 0);  // the stamp was not read
    zerv_file_close(f);
  }
  // BEIEEE applies to the data: the big-endian 1.0 at byte 4 reads as 1.0.
  setenv("CONVERT_FROM", "BEIEEE", 1);
  unsetenv("NATIVEMTZ");
  // The variables must be in place before this call: the read below converts correctly although
  // zerv_file_rarch is never called on this file.
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
  zerv_file_raw_seek(f, 4, SEEK_SET);
  float one = 0;
  EXPECT_EQ(zerv_file_readfloat(f, U8(&one), 1), 1);
  EXPECT_EQ(one, 1.0f);
  zerv_file_close(f);
  // An unknown name leaves the formats unknown: reals are refused, characters pass.
  setenv("CONVERT_FROM", "PDP11", 1);
  f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
  EXPECT_EQ(zerv_file_byte(f), 0);
  EXPECT_EQ(zerv_file_readfloat(f, U8(&one), 1), -1);
  EXPECT_EQ(zerv_errno, Code(1, 3, 1));
  zerv_file_close(f);
}

// A stamp of zeros leaves both formats at 0. Reals and integers are then refused because they
// could not be converted, while characters need no conversion and still pass.
TEST_F(FileLayer, AllZeroStampRefusesTypedTransfers) {
  std::string path = Path("zero.bin");
  qeltest::WriteFile(path, std::string(8, '\0'));
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
  EXPECT_EQ(zerv_file_rarch(f), 0);
  float x;
  int32_t i;
  EXPECT_EQ(zerv_file_readfloat(f, U8(&x), 1), -1);
  EXPECT_EQ(zerv_errno, Code(1, 3, 1));
  EXPECT_EQ(zerv_file_readint(f, U8(&i), 1), -1);
  char c[2];
  zerv_file_seek(f, 0, SEEK_SET);
  EXPECT_EQ(zerv_file_readchar(f, U8(c), 2), 2);
  zerv_file_close(f);
}

// The file holds nine reals. A request for ten reports 0 items, although 36 bytes were consumed,
// and sets status 9. Until a seek clears that status, further reads return -1 with a different
// code in zerv_errno.
TEST_F(FileLayer, EndOfFileStaysUntilASeek) {
  std::string path = Path("nine.bin");
  qeltest::WriteFile(path, std::string(36, '\0'));
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
  float values[10];
  EXPECT_EQ(zerv_file_readfloat(f, U8(values), 10), 0);
  EXPECT_EQ(zerv_file_status(f), 9);
  EXPECT_NE(zerv_file_feof(f), 0);
  EXPECT_EQ(f->loc, 36);  // advanced by what was read
  EXPECT_EQ(zerv_file_readfloat(f, U8(values), 1), -1);
  EXPECT_EQ(zerv_errno, Code(1, 3, 1));
  EXPECT_EQ(zerv_file_seek(f, 0, SEEK_SET), 0);
  EXPECT_EQ(zerv_file_status(f), 0);
  EXPECT_EQ(zerv_file_readfloat(f, U8(values), 9), 9);
  zerv_file_rewind(f);
  EXPECT_EQ(zerv_file_readchar(f, U8(values), 40), -1);  // characters give the raw result
  zerv_file_close(f);
}

// Six bytes are one and a half reals. The item count is 0, yet loc has to follow the bytes the
// stream consumed, or later relative positions would be off.
TEST_F(FileLayer, ShortReadKeepsThePositionWithTheStream) {
  std::string path = Path("six.bin");
  qeltest::WriteFile(path, "abcdef");
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
  float two[2];
  EXPECT_EQ(zerv_file_readfloat(f, U8(two), 2), 0);  // end of file: no items
  EXPECT_EQ(f->loc, 6);
  EXPECT_EQ(zerv_file_tell(f), 6);
  zerv_file_close(f);
}

// Going from reading to writing starts with a seek by zero, which a pipe cannot do, so the write
// is given up at that point. The four bytes are put in beforehand because a read from an empty
// pipe would block.
TEST_F(FileLayer, WriteAfterReadOnAPipeFails) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "abcd", 4), 4);
  Zerv_File* f = zerv_file_open_fd(fds[0], ZERV_FILE_READWRITE);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->length, ZERV_FILE_UNKNOWN_LENGTH);
  char c[2];
  EXPECT_EQ(zerv_file_readchar(f, U8(c), 2), 2);
  EXPECT_EQ(zerv_file_writechar(f, U8("x"), 1), -1);
  EXPECT_EQ(zerv_errno, Code(0, 3, 0));  // the zero seek was refused ("Bad mode")
  EXPECT_EQ(zerv_file_seek(f, 0, SEEK_SET), -1);
  EXPECT_EQ(zerv_file_close(f), 0);  // a foreign descriptor is left open
  // A result of 0 proves that the library had not closed the descriptor; a second close would
  // fail.
  EXPECT_EQ(close(fds[0]), 0);
  close(fds[1]);
}

// The name is removed while the stream is open. The system keeps the data until the last
// descriptor is closed, so writing, rewinding and reading go on working without a path.
TEST_F(FileLayer, ScratchFileLosesItsNameAtOnce) {
  std::string path = Path("scratch.bin");
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READWRITE | ZERV_FILE_TRUNCATE | ZERV_FILE_SCRATCH);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(zerv_file_is_scratch(f));
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  const float v[3] = {1, 2, 3};
  float back[3];
  EXPECT_EQ(zerv_file_writefloat(f, U8(v), 3), 3);
  zerv_file_rewind(f);
  EXPECT_EQ(zerv_file_readfloat(f, U8(back), 3), 3);
  EXPECT_EQ(back[2], 3.0f);
  EXPECT_EQ(zerv_file_close(f), 0);
}

TEST_F(FileLayer, ScratchFileThatCannotBeUnlinkedIsClosed) {
  // /proc refuses the unlink even to root; the stream and object are released (ASan checks).
  EXPECT_EQ(zerv_file_open("/proc/self/stat", ZERV_FILE_READONLY | ZERV_FILE_SCRATCH), nullptr);
  // Index 12 is the text for a failed unlink, so the open itself had succeeded.
  EXPECT_EQ(zerv_errno, Code(1, 3, 12));
}

TEST_F(FileLayer, SparseFileBeyondFourGigabytes) {
  std::string path = Path("sparse.bin");
  // This is 5368709132, which fits neither a signed nor an unsigned 32-bit offset; cut to 32 bits
  // it would be 1073741836. It is a multiple of 4, so the item seek below can reach it exactly.
  const int64_t at = (int64_t{5} << 30) + 12;
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READWRITE | ZERV_FILE_TRUNCATE);
  ASSERT_NE(f, nullptr);
  // The raw seek returns the new byte offset, unlike the item seek, which returns 0. Only the
  // eight bytes of the two reals are written; the rest of the length is a hole.
  ASSERT_EQ(zerv_file_raw_seek(f, at, SEEK_SET), at);
  const float v[2] = {3.5f, -1.0f};
  ASSERT_EQ(zerv_file_writefloat(f, U8(v), 2), 2);
  EXPECT_EQ(f->length, at + 8);
  ASSERT_EQ(zerv_file_close(f), 0);

  f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(zerv_file_length(f), at + 8);
  // The item number 1342177283 fits in 32 bits, but its product with the item size does not, so
  // the multiplication has to be done in 64 bits.
  ASSERT_EQ(zerv_file_seek(f, at / 4, SEEK_SET), 0);  // items of 4 bytes
  EXPECT_EQ(zerv_file_tell(f), at);
  float back[2];
  EXPECT_EQ(zerv_file_readfloat(f, U8(back), 2), 2);
  EXPECT_EQ(back[0], 3.5f);
  EXPECT_EQ(back[1], -1.0f);
  EXPECT_EQ(zerv_file_tell(f), at + 8);
  zerv_file_close(f);
}

TEST_F(FileLayer, ModesAndItemSeeks) {
  std::string path = Path("modes.bin");
  qeltest::WriteFile(path, std::string(64, 'x'));
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
  EXPECT_EQ(zerv_file_mode(f), ZERV_FLOAT32);
  EXPECT_EQ(zerv_file_itemsize(f), 4);
  const struct {
    int mode, result, size;
  } modes[] = {{0, 0, 1}, {1, 0, 2}, {3, 0, 4}, {4, 0, 8}, {6, 0, 4}, {5, -1, 4}, {7, -1, 4}, {-1, -1, 4}};
  for (auto const& m : modes) {
    // Back to reals before each row, so that a refused mode must show the size 4 it found and not
    // one left by the previous row.
    zerv_file_setmode(f, ZERV_FLOAT32);
    EXPECT_EQ(zerv_file_setmode(f, m.mode), m.result) << m.mode;
    EXPECT_EQ(zerv_file_itemsize(f), m.size) << m.mode;
  }
  zerv_file_setmode(f, ZERV_COMP64);
  // Items of this mode have 8 bytes: item 3 starts at byte 24, and reading two of them ends at 40.
  EXPECT_EQ(zerv_file_seek(f, 3, SEEK_SET), 0);
  EXPECT_EQ(zerv_file_tell(f), 24);
  char two[16];
  EXPECT_EQ(zerv_file_read(f, U8(two), 2), 2);  // the current mode's reader
  EXPECT_EQ(zerv_file_tell(f), 40);
  EXPECT_EQ(zerv_file_setmode(nullptr, 2), -1);
  EXPECT_EQ(zerv_errno, Code(1, 3, 8));
  EXPECT_EQ(zerv_file_itemsize(nullptr), -1);
  EXPECT_EQ(zerv_errno, Code(1, 3, 1));
  // An unknown format is refused with 0 instead of the previous setting, and the formats stay as
  // they were.
  EXPECT_EQ(zerv_file_setbyte(f, 3), 0);
  EXPECT_EQ(zerv_file_byte(f), 0x0404);
  zerv_file_close(f);
}

TEST_F(FileLayer, AccessFlagsAndRefusedDirections) {
  std::string path = Path("access.bin");
  qeltest::WriteFile(path, "abcd");
  Zerv_File* r = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
  EXPECT_TRUE(zerv_file_is_read(r));
  EXPECT_FALSE(zerv_file_is_write(r));
  EXPECT_TRUE(zerv_file_is_buffered(r));
  EXPECT_EQ(zerv_file_writechar(r, U8("x"), 1), -1);
  EXPECT_EQ(zerv_errno, Code(1, 3, 1));
  zerv_file_close(r);

  Zerv_File* a = zerv_file_open(path.c_str(), ZERV_FILE_APPEND);
  EXPECT_TRUE(zerv_file_is_append(a));
  EXPECT_TRUE(zerv_file_is_write(a));
  EXPECT_FALSE(zerv_file_is_read(a));
  // Appending starts at the end of the four existing bytes, so the two written next land after
  // abcd.
  EXPECT_EQ(a->loc, 4);
  EXPECT_EQ(zerv_file_writechar(a, U8("ef"), 2), 2);
  char buffer[2];
  EXPECT_EQ(zerv_file_readchar(a, U8(buffer), 1), -1);
  zerv_file_close(a);
  EXPECT_EQ(qeltest::ReadFile(path), "abcdef");

  // Read-write without truncation keeps the contents; with it the file starts empty.
  Zerv_File* rw = zerv_file_open(path.c_str(), ZERV_FILE_READWRITE);
  EXPECT_EQ(rw->length, 6);
  zerv_file_close(rw);
  rw = zerv_file_open(path.c_str(), ZERV_FILE_READWRITE | ZERV_FILE_TRUNCATE);
  EXPECT_EQ(rw->length, 0);
  zerv_file_close(rw);

  EXPECT_EQ(zerv_file_open(Path("missing/none.bin").c_str(), ZERV_FILE_READONLY), nullptr);
  EXPECT_EQ(zerv_errno, Code(1, 3, 2));
  EXPECT_EQ(zerv_file_open_file(nullptr, ZERV_FILE_READONLY), nullptr);
  EXPECT_EQ(zerv_errno, Code(1, 3, 8));
  EXPECT_EQ(zerv_file_close(nullptr), -1);
}

// A stream or descriptor handed in is taken up at its current position, while the length is that
// of the whole file. Closing gives up only the library's object, so the caller goes on where the
// library stopped and must close its own handle.
TEST_F(FileLayer, StreamsAndDescriptorsOfTheCaller) {
  std::string path = Path("theirs.bin");
  qeltest::WriteFile(path, "0123456789");
  FILE* stream = std::fopen(path.c_str(), "rb");
  std::fseek(stream, 3, SEEK_SET);
  Zerv_File* f = zerv_file_open_file(stream, ZERV_FILE_READONLY);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->length, 10);
  EXPECT_EQ(f->loc, 3);
  char c[2];
  EXPECT_EQ(zerv_file_readchar(f, U8(c), 2), 2);
  EXPECT_EQ(std::string(c, 2), "34");
  EXPECT_EQ(zerv_file_close(f), 0);
  EXPECT_EQ(std::fgetc(stream), '5');  // still open
  std::fclose(stream);

  int fd = open(path.c_str(), O_RDONLY);
  lseek(fd, 7, SEEK_SET);
  f = zerv_file_open_fd(fd, ZERV_FILE_READONLY);
  EXPECT_FALSE(zerv_file_is_buffered(f));
  EXPECT_EQ(f->loc, 7);
  EXPECT_EQ(zerv_file_readchar(f, U8(c), 2), 2);
  EXPECT_EQ(std::string(c, 2), "78");
  // Only the 9 is left, so one of two characters comes back. The next read returns 0 and sets
  // status 4, whereas a buffered file at its end returns -1 for characters.
  EXPECT_EQ(zerv_file_readchar(f, U8(c), 2), 1);
  EXPECT_EQ(zerv_file_readchar(f, U8(c), 2), 0);
  EXPECT_EQ(zerv_file_status(f), 4);
  EXPECT_EQ(zerv_file_close(f), 0);
  EXPECT_EQ(close(fd), 0);
}

// Every write to /dev/full fails for lack of space. A descriptor is not buffered, so the failure
// shows in the write itself, as 0 items and status 5.
TEST_F(FileLayer, FailedWritesAndClosesAreReported) {
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  Zerv_File* f = zerv_file_open_fd(fd, ZERV_FILE_WRITEONLY);
  const float v[2] = {1, 2};
  EXPECT_EQ(zerv_file_writefloat(f, U8(v), 2), 0);
  EXPECT_EQ(zerv_file_status(f), 5);
  EXPECT_EQ(zerv_file_writefloat(f, U8(v), 2), -1);  // sticky
  zerv_file_close(f);
  close(fd);

  // Buffered data reach /dev/full only when the stream is closed.
  f = zerv_file_open("/dev/full", ZERV_FILE_WRITEONLY);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(zerv_file_writefloat(f, U8(v), 2), 2);
  EXPECT_EQ(zerv_file_close(f), -1);
  // Reading f here is valid only because the close failed; a close that returns 0 ends its life.
  EXPECT_EQ(zerv_file_status(f), 6);
  EXPECT_EQ(zerv_file_close(f), 0);  // the object is kept until a close succeeds
}

TEST_F(FileLayer, PrintNameAndErrorReports) {
  std::string path = Path("a.map");
  qeltest::WriteFile(path, "");
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READWRITE);
  char buffer[256];
  char* end = zerv_file_print(f, buffer, buffer + sizeof buffer);
  EXPECT_EQ(std::string(buffer), path + " opened, read-write mode");
  EXPECT_EQ(end, buffer + std::strlen(buffer));
  // Pieces that do not fit with their terminator are left out; later ones may still fit.
  char small[8];
  // The piece " opened" takes seven characters and its terminator the eighth, so it just fits,
  // while the path before it and the mode after it are dropped.
  end = zerv_file_print(f, small, small + sizeof small);
  EXPECT_EQ(std::string(small), " opened");
  EXPECT_EQ(end, small + 7);
  char* name = zerv_file_name(f);
  EXPECT_EQ(std::string(name), path);
  // The name is a copy that belongs to the caller, who has to free it.
  std::free(name);
  EXPECT_EQ(zerv_file_print(nullptr, buffer, buffer + 1), buffer);
  EXPECT_EQ(zerv_file_name(nullptr), nullptr);

  int status = -1;
  auto quiet = qeltest::Capture([&] { status = zerv_file_error(f); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(quiet.err, "");
  float x;
  // The file is empty, so this read fails and gives zerv_file_error something to report; before
  // it, the status was 0 and nothing was printed.
  zerv_file_readfloat(f, U8(&x), 1);
  auto loud = qeltest::Capture([&] { status = zerv_file_error(f); });
  EXPECT_EQ(status, 9);
  EXPECT_EQ(loud.err, path + " End of File \n");
  zerv_file_close(f);
}

TEST_F(FileLayer, SignalsNameTheRaisingRoutine) {
  // Set here because this test is not about the verbosity: at 0 the line would not be printed at
  // all.
  zerv_liberr_verbosity(1);
  std::string path = Path("loc.bin");
  qeltest::WriteFile(path, "");
  Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
  auto got = qeltest::Capture([&] { zerv_file_writeshort(f, U8("ab"), 1); });
  EXPECT_EQ(got.out,
            ">>>>>> Zerv library signal library_file:Bad mode (Error)\n\t raised in "
            "zerv_file_writeshort <<<<<<\n");
  zerv_file_close(f);
}

TEST(FileLayerDeathTest, FatalReportJoinsMessageAndName) {
  qeltest::TempDir dir;
  std::string path = dir.file("f.map");
  qeltest::WriteFile(path, "");
  // The file is opened inside the statement, so only the child process holds it when it exits. The
  // last argument is a pattern searched for in standard error.
  EXPECT_EXIT(
      {
        Zerv_File* f = zerv_file_open(path.c_str(), ZERV_FILE_READONLY);
        zerv_file_fatal(f, "Cannot use ");
      },
      ::testing::ExitedWithCode(1), "Cannot use " + path);
  EXPECT_EXIT(zerv_file_fatal(nullptr, "x"), ::testing::ExitedWithCode(1), "");
}

}  // namespace
