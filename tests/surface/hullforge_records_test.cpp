/*
 * Checks how CXXFortranFile reads and writes records made of a length word, data, zero padding and
 * the length again, with big-endian numbers. Expected bytes are built separately by Record and
 * BigEndian, then compared with a written file or given to the reader. The last argument of a
 * transfer tells what the data are: 0 text, 1 raw bytes, 3 integers, 4 floats. Numbers are
 * converted inside the caller's buffer, so that buffer changes in both directions. After a call,
 * bad() gives 0 for success, 3 for a record shorter than asked for, and 1 for a hard failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "surface/CXXFortranFile.h"
#include "tests/harness/capture.h"
#include "tests/surface/hullforge_records.h"

namespace {

using hullforgetest::BigEndian;
using hullforgetest::Record;

// Printed once for each CXXFortranFile object, so tests that compare the whole captured output
// have to begin with it.
const char kByteOrderLine[] =
    "This processors native number representations are Linux-like (hence will be modified)\n";

// The bytes of one record written by putFortranData.
std::string Written(char* buffer, int itemSize, int count, int type) {
  qeltest::TempDir dir;
  std::string const path = dir.file("r.bin");
  qeltest::Capture([&] {
    // The file object ends with this lambda, which closes the file before its bytes are read back.
    CXXFortranFile f(path, "w");
    EXPECT_EQ(f.bad(), 0);
    EXPECT_EQ(f.putFortranData(buffer, itemSize, count, type), 0);
    EXPECT_EQ(f.bad(), 0);
  });
  return qeltest::ReadFile(path);
}

// The length is at least 80 and is then rounded up to a multiple of 4: 81 becomes (81 + 3) / 4 * 4
// = 84, and 84 stays 84. An empty record still carries 80 zero bytes.
TEST(FortranRecords, WrittenLengthsArePaddedToEightyAndFour) {
  struct Case {
    int bytes;
    std::uint32_t length;
  } const cases[] = {{0, 80}, {64, 80}, {80, 80}, {81, 84}, {83, 84}, {84, 84}, {400, 400}};
  for (const Case& c : cases) {
    // The extra byte gives the buffer a valid first element even when the case has no data; substr
    // leaves it out of the expected record.
    std::string data(c.bytes + 1, '\0');
    for (int i = 0; i < c.bytes; ++i) data[i] = static_cast<char>('a' + i % 26);
    std::string const expected = Record(data.substr(0, c.bytes), c.length);
    EXPECT_EQ(Written(&data[0], 1, c.bytes, 1), expected) << c.bytes << " bytes";
  }
}

TEST(FortranRecords, NumbersAreWrittenBigEndianInTheCallersBuffer) {
  std::int32_t ints[3] = {1, 2, 3};
  std::string const expected =
      Record(BigEndian(1) + BigEndian(2) + BigEndian(3), 80);
  EXPECT_EQ(Written(reinterpret_cast<char*>(ints), 4, 3, 3), expected);
  // On a little-endian host the integer 1 reads as 0x01000000 once its bytes are reversed, so a
  // caller cannot go on using the numbers after writing them.
  EXPECT_EQ(ints[0], 0x01000000);  // left in file order
  EXPECT_EQ(ints[2], 0x03000000);

  float floats[2] = {1.0f, -2.0f};
  EXPECT_EQ(Written(reinterpret_cast<char*>(floats), 4, 2, 4),
            Record(BigEndian(0x3F800000u) + BigEndian(0xC0000000u), 80));

  // Text: the byte after the data is cleared first and is not part of the record.
  char text[6] = {'h', 'e', 'l', 'l', 'o', 'X'};
  EXPECT_EQ(Written(text, 1, 5, 0), Record("hello", 80));
  EXPECT_EQ(text[5], '\0');

  // Raw bytes are left as they are.
  char raw[4] = {1, 2, 3, 4};
  // The item size is 4 here, yet nothing is swapped: the type argument decides on conversion, not
  // the size.
  EXPECT_EQ(Written(raw, 4, 1, 1), Record(std::string(raw, 4), 80));
  EXPECT_EQ(raw[0], 1);
}

class FortranRead : public ::testing::Test {
 protected:
  void SetUp() override { path = dir.file("in.bin"); }
  qeltest::TempDir dir;
  std::string path;
};

// After 64 of 80 bytes the reader must also pass the other 16 and the closing length word, or the
// second call would take data for a length. The printed pairs are the record's length and the
// bytes asked for.
TEST_F(FortranRead, LongerRecordsAreSkippedToTheirEnd) {
  qeltest::WriteFile(path, Record(std::string(80, 'x'), 80) + Record(BigEndian(7), 80));
  char buffer[65] = {};
  std::int32_t value = 0;
  qeltest::Captured const out = qeltest::Capture([&] {
    CXXFortranFile f(path, "r");
    EXPECT_EQ(f.getFortranData(buffer, 1, 64, 1), 64);
    EXPECT_EQ(f.bad(), 0);
    EXPECT_EQ(f.getFortranData(reinterpret_cast<char*>(&value), 4, 1, 3), 4);
    EXPECT_EQ(f.bad(), 0);
  });
  EXPECT_EQ(out.out, std::string(kByteOrderLine) + "80 64\n80 4\n");
  EXPECT_EQ(std::string(buffer), std::string(64, 'x'));
  EXPECT_EQ(value, 7);
}

// The terminator goes to index 64, the size asked for, not to the end of the 40 bytes received.
// Bytes 40 to 63 keep their old content, so a caller has to rely on the returned count.
TEST_F(FortranRead, ShortRecordsGiveWhatTheyHaveAndStatusThree) {
  qeltest::WriteFile(path, Record(std::string(40, 'y'), 40) + Record("next", 80));
  std::vector<char> buffer(70, '#');
  qeltest::Capture([&] {
    CXXFortranFile f(path, "r");
    EXPECT_EQ(f.getFortranData(buffer.data(), 1, 64, 0), 40);
    EXPECT_EQ(f.bad(), 3);
    EXPECT_EQ(std::string(buffer.data(), 40), std::string(40, 'y'));
    EXPECT_EQ(buffer[40], '#');  // nothing read past the record
    EXPECT_EQ(buffer[64], '\0');  // the text end at the size asked for
    EXPECT_EQ(buffer[65], '#');
    EXPECT_EQ(f.getFortranData(buffer.data(), 1, 4, 1), 4);
    EXPECT_EQ(f.bad(), 0);  // only until the next call
    EXPECT_EQ(std::string(buffer.data(), 4), "next");
  });
}

TEST_F(FortranRead, BrokenLengthWordsAreHardErrors) {
  // The half word is built with an explicit size of 2, because the literal alone would end at its
  // first zero byte. 0xFFFFFFF0 is -16 as a signed integer.
  struct Case {
    const char* what;
    std::string file;
  } const cases[] = {
      {"end of file", ""},
      {"half a length word", std::string("\0\0", 2)},
      {"negative length", BigEndian(0xFFFFFFF0u) + std::string(80, 'z')},
  };
  for (const Case& c : cases) {
    qeltest::WriteFile(path, c.file);
    std::vector<char> buffer(64, '#');
    qeltest::Captured const out = qeltest::Capture([&] {
      CXXFortranFile f(path, "r");
      EXPECT_EQ(f.getFortranData(buffer.data(), 1, 16, 1), 0) << c.what;
      EXPECT_EQ(f.bad(), 1) << c.what;
    });
    EXPECT_EQ(out.out, kByteOrderLine) << c.what;
    EXPECT_EQ(buffer, std::vector<char>(64, '#')) << c.what;
  }

  // A record cut short by the end of the file gives its bytes; the next read finds nothing.
  qeltest::WriteFile(path, BigEndian(80) + "abc");
  std::vector<char> buffer(64, '#');
  qeltest::Capture([&] {
    CXXFortranFile f(path, "r");
    // The length word promises 80 bytes but three follow, so this counts as a short record; the
    // hard failure comes with the next call.
    EXPECT_EQ(f.getFortranData(buffer.data(), 1, 16, 1), 3);
    EXPECT_EQ(f.bad(), 3);
    EXPECT_EQ(f.getFortranData(buffer.data(), 1, 16, 1), 0);
    EXPECT_EQ(f.bad(), 1);
  });
  EXPECT_EQ(std::string(buffer.data(), 4), "abc#");
}

TEST_F(FortranRead, NumbersAreConvertedInTheBuffer) {
  qeltest::WriteFile(path, Record(BigEndian(0x3F800000u) + BigEndian(0xFFFFFFFEu), 80));
  float values[2] = {};
  qeltest::Capture([&] {
    CXXFortranFile f(path, "r");
    f.getFortranData(reinterpret_cast<char*>(values), 4, 2, 4);
  });
  EXPECT_EQ(values[0], 1.0f);
  // Seen as a float the second word is a NaN, which compares unequal to everything, so its bits
  // are copied into an integer and checked as -2.
  std::int32_t second = 0;
  std::memcpy(&second, &values[1], 4);
  EXPECT_EQ(second, -2);
}

TEST(FortranFile, OpeningAndModes) {
  qeltest::TempDir dir;
  qeltest::Captured const out = qeltest::Capture([&] {
    CXXFortranFile none;
    EXPECT_EQ(none.bad(), 1);  // nothing open
    CXXFortranFile missing(dir.file("no/such/file"), "r");
    EXPECT_EQ(missing.bad(), 1);
    CXXFortranFile unwritable(dir.file("no/such/file"), "w");
    EXPECT_EQ(unwritable.bad(), 1);
    CXXFortranFile other(dir.file("x"), "a");
    EXPECT_EQ(other.bad(), 1);
    std::string const longMode(100, 'r');  // cut to its field, opens nothing
    CXXFortranFile cut(dir.file("x"), longMode.c_str());
    EXPECT_EQ(cut.bad(), 1);
  });
  // One byte-order line for every object.
  std::string expected;
  // Five objects were made above: none, missing, unwritable, other and cut. A failed opening
  // prints the line as well.
  for (int i = 0; i < 5; ++i) expected += kByteOrderLine;
  EXPECT_EQ(out.out, expected);

  // Writing to a file opened for reading fails hard.
  qeltest::WriteFile(dir.file("in"), Record("abc", 80));
  qeltest::Capture([&] {
    CXXFortranFile reader(dir.file("in"), "r");
    EXPECT_EQ(reader.bad(), 0);
    char data[4] = "abc";
    EXPECT_EQ(reader.putFortranData(data, 1, 3, 1), 0);
    EXPECT_EQ(reader.bad(), 1);
  });
  // The refused write must leave the file's bytes as they were.
  EXPECT_EQ(qeltest::ReadFile(dir.file("in")), Record("abc", 80));
}

TEST(FortranFile, SwapsOnLittleEndianHosts) {
  qeltest::Captured const out = qeltest::Capture([] {
    CXXFortranFile f;
    unsigned char const intBytes[4] = {1, 2, 3, 4};
    int i = 0;
    std::memcpy(&i, intBytes, 4);
    f.prepareSGIInt(i);
    unsigned char got[4];
    std::memcpy(got, &i, 4);
    EXPECT_EQ(got[0], 4);
    EXPECT_EQ(got[3], 1);
    unsigned char const shortBytes[2] = {0x12, 0x34};
    short s = 0;
    std::memcpy(&s, shortBytes, 2);
    f.prepareSGIShort(s);
    // Only the first two bytes of got are replaced here; the others still hold the integer's.
    std::memcpy(got, &s, 2);
    EXPECT_EQ(got[0], 0x34);
    EXPECT_EQ(got[1], 0x12);
    float v = 1.0f;
    f.prepareSGIFloat(v);
    std::memcpy(got, &v, 4);
    EXPECT_EQ(got[0], 0x3F);
    EXPECT_EQ(got[1], 0x80);
  });
  EXPECT_EQ(out.out, kByteOrderLine);
}

}  // namespace
