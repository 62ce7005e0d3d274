// Map files: header layout, opening, closing, labels, statistics and skew.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "tests/xtalfiles/cmap_support.h"
#include "xtalfiles/cmap_private.h"

namespace {

using namespace cmaptest;

// These numbers are exact as floats, so what comes back from a file can be compared without a
// tolerance. The three values of each array below differ, which makes swapped axes visible.
const float kCell[6] = {40.5f, 50.25f, 60.0f, 90.0f, 95.5f, 120.0f};
const int kGrid[3] = {30, 40, 50};
const int kOrigin[3] = {-3, 2, 5};
const int kOrder[3] = {2, 1, 3};
const int kDim[3] = {3, 4, 2};
// Caller's order: rotation[3i + j] is row i, column j.
const float kRotation[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const float kTranslation[3] = {0.5f, -1.5f, 2.0f};

// A 3 x 4 x 2 map of the reals 1 ... 24 with every header field set and two symmetry records.
void WriteFullMap(const std::string& path) {
  // Mode 1 opens for writing, 0 for reading. The sizes, the data mode and the symmetry records
  // have to be given before the first section: afterwards new sizes and modes are ignored and a
  // record is refused.
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  zerv_cmap_set_cell(map, kCell);
  zerv_cmap_set_grid(map, kGrid);
  zerv_cmap_set_origin(map, kOrigin);
  zerv_cmap_set_order(map, kOrder);
  zerv_cmap_set_dim(map, kDim);
  zerv_cmap_set_spacegroup(map, 19);
  zerv_cmap_set_datamode(map, 2);
  // Label calls return the slot they used, the title being slot 0.
  EXPECT_EQ(zerv_cmap_set_title(map, "first title"), 0);
  EXPECT_EQ(zerv_cmap_set_label(map, "second label", 1), 1);
  EXPECT_EQ(zerv_cmap_set_mask(map, kRotation, kTranslation), 1);
  EXPECT_EQ(zerv_cmap_set_symop(map, "X, Y, Z"), 1);
  EXPECT_EQ(zerv_cmap_set_symop(map, "-X, Y+1/2, -Z"), 1);
  float values[24];
  for (int i = 0; i < 24; i++) values[i] = static_cast<float>(i + 1);
  // A section is one 3 x 4 plane, so the second one starts 12 values on.
  EXPECT_EQ(zerv_cmap_write_section(map, values), 1);
  EXPECT_EQ(zerv_cmap_write_section(map, values + 12), 1);
  // The header reaches the file in its final form only here; until then a placeholder stands in
  // its place.
  zerv_cmap_close(map);
}

TEST_F(MapTest, WrittenMapHasTheHeaderWordByWord) {
  std::string path = Path("full.map");
  WriteFullMap(path);
  std::string b = qeltest::ReadFile(path);
  // Header, two records of 80 bytes, and 24 reals of 4 bytes, with no padding between them.
  ASSERT_EQ(b.size(), 1024u + 160u + 96u);

  const int ints[] = {3, 4, 2, 2, -3, 2, 5, 30, 40, 50};
  // Words are counted from 1, so word w starts at byte 4 * (w - 1). The identifier at byte 208 is
  // word 53 and the labels start at byte 224, after word 56. The first ten words are the sizes,
  // the mode, the origin and the grid.
  for (int w = 1; w <= 10; w++) EXPECT_EQ(IntWord(b, w), ints[w - 1]) << "word " << w;
  for (int w = 11; w <= 16; w++) EXPECT_EQ(RealWord(b, w), kCell[w - 11]) << "word " << w;
  EXPECT_EQ(IntWord(b, 17), 2);
  EXPECT_EQ(IntWord(b, 18), 1);
  EXPECT_EQ(IntWord(b, 19), 3);
  EXPECT_EQ(RealWord(b, 20), 1.0f);  // from the first value, not from zero
  EXPECT_EQ(RealWord(b, 21), 24.0f);
  EXPECT_EQ(RealWord(b, 22), 12.5f);
  EXPECT_EQ(IntWord(b, 23), 19);
  EXPECT_EQ(IntWord(b, 24), 160);
  EXPECT_EQ(IntWord(b, 25), 1);
  // The rotation is stored transposed: words 26-34 run down the caller's columns.
  const float stored[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  for (int w = 26; w <= 34; w++) EXPECT_EQ(RealWord(b, w), stored[w - 26]) << "word " << w;
  for (int w = 35; w <= 37; w++) EXPECT_EQ(Word(b, w), 0u) << "word " << w;
  for (int w = 38; w <= 40; w++) EXPECT_EQ(RealWord(b, w), kTranslation[w - 38]) << "word " << w;
  // Among these is word 52, the length of the section headers, zero because none was set.
  for (int w = 41; w <= 52; w++) EXPECT_EQ(Word(b, w), 0u) << "word " << w;
  EXPECT_EQ(b.substr(208, 4), "MAP ");
  // The stamp of a little-endian writer: the expected bytes hold on such a host.
  EXPECT_EQ(b.substr(212, 4), std::string("\x44\x41\x00\x00", 4));
  // The variance of 1 ... n is (n^2 - 1) / 12, which for 24 values is 575 / 12 = 47.916667. The
  // file stores its root.
  EXPECT_NEAR(RealWord(b, 55), std::sqrt(47.916667), 1e-5);
  EXPECT_EQ(IntWord(b, 56), 2);
  EXPECT_EQ(b.substr(224, 80), Padded("first title"));
  EXPECT_EQ(b.substr(304, 80), Padded("second label"));
  // The eight label slots not in use are filled with blanks, not zeros.
  EXPECT_EQ(b.substr(384, 640), std::string(640, ' '));
  EXPECT_EQ(b.substr(1024, 80), Padded("X, Y, Z"));
  EXPECT_EQ(b.substr(1104, 80), Padded("-X, Y+1/2, -Z"));
  // The data begin after 1024 + 160 bytes, which is 296 words.
  for (int i = 0; i < 24; i++) EXPECT_EQ(RealWord(b, 296 + 1 + i), i + 1.0f);
}

// What a reader must find in the map WriteFullMap writes (or its big-endian copy).
void ExpectFullMap(MapFile* map) {
  // Expects a map just opened for reading, since the sections are taken from the start without a
  // seek. Used for both byte orders, so it compares host values only and no bytes.
  float cell[6];
  int grid[3], origin[3], order[3], dim[3];
  zerv_cmap_get_cell(map, cell);
  zerv_cmap_get_grid(map, grid);
  zerv_cmap_get_origin(map, origin);
  zerv_cmap_get_order(map, order);
  zerv_cmap_get_dim(map, dim);
  for (int i = 0; i < 6; i++) EXPECT_EQ(cell[i], kCell[i]);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(grid[i], kGrid[i]);
    EXPECT_EQ(origin[i], kOrigin[i]);
    EXPECT_EQ(order[i], kOrder[i]);
    EXPECT_EQ(dim[i], kDim[i]);
  }
  EXPECT_EQ(zerv_cmap_get_spacegroup(map), 19);
  EXPECT_EQ(zerv_cmap_get_datamode(map), 2);
  EXPECT_EQ(zerv_cmap_get_local_header(map), 0);
  float min, max;
  double mean, rms;
  zerv_cmap_get_mapstats(map, &min, &max, &mean, &rms);
  EXPECT_EQ(min, 1.0f);
  EXPECT_EQ(max, 24.0f);
  EXPECT_EQ(mean, 12.5);
  EXPECT_NEAR(rms, std::sqrt(47.916667), 1e-5);
  ASSERT_EQ(zerv_cmap_number_label(map), 2);
  EXPECT_STREQ(zerv_cmap_get_title(map), "first title");
  EXPECT_STREQ(zerv_cmap_get_label(map, 1), "second label");
  EXPECT_EQ(zerv_cmap_get_label(map, 2), nullptr);
  // The caller gets the matrix in its own row order again: the transposition made for the file is
  // undone on reading.
  float rotation[9], translation[3];
  EXPECT_EQ(zerv_cmap_get_mask(map, rotation, translation), 1);
  for (int i = 0; i < 9; i++) EXPECT_EQ(rotation[i], kRotation[i]);
  for (int i = 0; i < 3; i++) EXPECT_EQ(translation[i], kTranslation[i]);
  ASSERT_EQ(zerv_cmap_num_symop(map), 2);
  // Eighty characters and the terminator. Records come back with their trailing blanks, unlike
  // labels, which are compared bare above.
  char record[81];
  ASSERT_EQ(zerv_cmap_seek_symop(map, 0, SEEK_SET), 0);
  ASSERT_EQ(zerv_cmap_get_symop(map, record), 1);
  EXPECT_EQ(std::string(record), Padded("X, Y, Z"));
  ASSERT_EQ(zerv_cmap_get_symop(map, record), 1);
  EXPECT_EQ(std::string(record), Padded("-X, Y+1/2, -Z"));
  // The records were read just before and no section was sought: reading them must not disturb
  // where the sections are read from.
  float section[12];
  for (int s = 0; s < 2; s++) {
    ASSERT_EQ(zerv_cmap_read_section(map, section), 1);
    for (int i = 0; i < 12; i++) EXPECT_EQ(section[i], 12 * s + i + 1.0f);
  }
}

TEST_F(MapTest, WrittenMapReadsBackEqual) {
  std::string path = Path("full.map");
  WriteFullMap(path);
  MapFile* map = zerv_cmap_open(path.c_str(), 0);
  ASSERT_NE(map, nullptr);
  ExpectFullMap(map);
  zerv_cmap_close(map);
  EXPECT_EQ(zerv_errno, 0);
}

// The same map as WriteFullMap, assembled in big-endian order with the stamp 0x11 0x11.
TEST_F(MapTest, BigEndianMapReadsBackEqual) {
  // Sizes, mode and byte order go in with the header. The records and then the data are appended
  // behind it, so the order of the Append calls below is the layout of the file.
  Image image = Header(3, 4, 2, 2, true);
  for (int i = 0; i < 3; i++) {
    image.Int(5 + i, kOrigin[i]);
    image.Int(8 + i, kGrid[i]);
    image.Int(17 + i, kOrder[i]);
  }
  for (int i = 0; i < 6; i++) image.Real(11 + i, kCell[i]);
  image.Real(20, 1.0f);
  image.Real(21, 24.0f);
  image.Real(22, 12.5f);
  image.Int(23, 19);
  image.Int(24, 160);
  image.Int(25, 1);
  // Given in the transposed order of the file, so that the reader should return kRotation.
  const float stored[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  for (int i = 0; i < 9; i++) image.Real(26 + i, stored[i]);
  for (int i = 0; i < 3; i++) image.Real(38 + i, kTranslation[i]);
  image.Real(55, static_cast<float>(std::sqrt(47.916667)));
  image.Int(56, 2);
  image.Label(0, "first title");
  image.Label(1, "second label");
  image.AppendBytes(Padded("X, Y, Z") + Padded("-X, Y+1/2, -Z"));
  for (int i = 0; i < 24; i++) image.Append(2, i + 1);
  MapFile* map = OpenImage(image);
  ASSERT_NE(map, nullptr);
  ExpectFullMap(map);
  zerv_cmap_close(map);
}

// Every data mode, in both byte orders: written natively and assembled big-endian, each read
// back to the host's values.
TEST_F(MapTest, EveryDataModeReadsInBothByteOrders) {
  // All fit the signed byte of mode 0, and the negative ones show whether the sign survives.
  const double values[8] = {1, -2, 3, 100, -5, 6, 7, 8};
  for (int mode : {0, 1, 2, 3, 4, 6}) {
    SCOPED_TRACE(mode);
    std::string written = Path("mode.map");
    MapFile* out = zerv_cmap_open(written.c_str(), 1);
    ASSERT_NE(out, nullptr);
    const int dim[3] = {2, 2, 2};
    zerv_cmap_set_dim(out, dim);
    zerv_cmap_set_datamode(out, mode);
    Image host(false);
    for (double v : values) host.Append(mode, v);
    // What follows the 1024 header bytes of an image is the items as the host holds them.
    // Comparing these bytes spares the test a buffer type for each mode, whatever the width of an
    // item.
    std::string items = host.bytes.substr(1024);
    ASSERT_EQ(zerv_cmap_write_section(out, items.data()), 1);
    ASSERT_EQ(zerv_cmap_write_section(out, items.data() + items.size() / 2), 1);
    zerv_cmap_close(out);

    Image big = Header(2, 2, 2, mode, true);
    for (double v : values) big.Append(mode, v);
    // One native file and one big-endian file must give the same host bytes.
    for (const std::string& path : {written, Store(big)}) {
      MapFile* map = zerv_cmap_open(path.c_str(), 0);
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(zerv_cmap_get_datamode(map), mode);
      std::string got(items.size(), '\0');
      ASSERT_EQ(zerv_cmap_read_section(map, &got[0]), 1);
      ASSERT_EQ(zerv_cmap_read_section(map, &got[items.size() / 2]), 1);
      EXPECT_EQ(got, items);
      zerv_cmap_close(map);
    }
  }
}

// Close mode 0 stores statistics computed from the values, 1 keeps those the caller set, and 2
// computes them but leaves the offset out of the mean. For -2e10, 0, 0, 0 the mean is -5e9;
// measured from the offset -2e10 it is 1.5e10. The deviation is the same either way. The
// all-negative case would show a maximum that started from zero.
TEST_F(MapTest, ClosingComputesOrKeepsTheStatistics) {
  struct Case {
    const char* name;
    unsigned close_mode;
    std::vector<float> values;
    // The statistics set by hand deliberately disagree with the values, so that a recomputation
    // would be noticed.
    bool set_stats;
    float min, max;
    double mean, rms;
  } const cases[] = {
      {"computed", 0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
       false, 1, 24, 12.5, std::sqrt(47.916667)},
      {"all negative", 0, {-5, -3, -4, -4}, false, -5, -3, -4, std::sqrt(0.5)},
      {"kept as set", 1, {1, 2, 30}, true, -1, 5, 2.5, 0.75},
      // A first value below -1e10 becomes the offset the sums are taken from.
      {"with offset", 0, {-2e10f, 0, 0, 0}, false, -2e10f, 0, -5e9, std::sqrt(0.75e20)},
      {"offset cleared", 2, {-2e10f, 0, 0, 0}, false, -2e10f, 0, 1.5e10, std::sqrt(0.75e20)},
      {"no values", 0, {}, false, 0, 0, 0, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path("stats.map");
    MapFile* map = zerv_cmap_open(path.c_str(), 1);
    ASSERT_NE(map, nullptr);
    // The case without values declares zero columns and writes no section; closing must still
    // store a header, with zero statistics.
    const int dim[3] = {static_cast<int>(c.values.size()), 1, 1};
    zerv_cmap_set_dim(map, dim);
    zerv_cmap_closemode(map, c.close_mode);
    if (c.set_stats) zerv_cmap_set_mapstats(map, c.min, c.max, c.mean, c.rms);
    if (!c.values.empty()) {
      ASSERT_EQ(zerv_cmap_write_section(map, c.values.data()), 1);
    }
    if (c.close_mode == 0) {  // reported while writing as they will be stored
      float min, max;
      double mean, rms;
      zerv_cmap_get_mapstats(map, &min, &max, &mean, &rms);
      EXPECT_EQ(min, c.min);
      EXPECT_EQ(max, c.max);
      // One part of the tolerance grows with the value, because floats near 1.5e10 are 1024 apart;
      // the fixed part serves a mean of zero.
      EXPECT_NEAR(mean, c.mean, std::fabs(c.mean) * 1e-6 + 1e-6);
      EXPECT_NEAR(rms, c.rms, c.rms * 1e-6 + 1e-6);
    }
    zerv_cmap_close(map);
    std::string b = qeltest::ReadFile(path);
    EXPECT_EQ(RealWord(b, 20), c.min);
    EXPECT_EQ(RealWord(b, 21), c.max);
    EXPECT_NEAR(RealWord(b, 22), c.mean, std::fabs(c.mean) * 1e-6 + 1e-6);
    EXPECT_NEAR(RealWord(b, 55), c.rms, c.rms * 1e-6 + 1e-6);
  }
}

TEST_F(MapTest, LabelsAreSetMovedAndRemoved) {
  std::string path = Path("labels.map");
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(zerv_cmap_set_title(map, "A"), 0);
  EXPECT_EQ(zerv_cmap_set_label(map, "B", 7), 1);   // past the count: the next free slot
  EXPECT_EQ(zerv_cmap_set_label(map, "C", 2), 2);
  EXPECT_EQ(zerv_cmap_set_label(map, "a", -4), 0);  // negative: the first slot, replaced
  ASSERT_EQ(zerv_cmap_number_label(map), 3);
  EXPECT_STREQ(zerv_cmap_get_title(map), "a");
  // Removing a label closes the gap.
  EXPECT_EQ(zerv_cmap_set_label(map, nullptr, 0), 0);
  ASSERT_EQ(zerv_cmap_number_label(map), 2);
  EXPECT_STREQ(zerv_cmap_get_label(map, 0), "B");
  EXPECT_STREQ(zerv_cmap_get_label(map, 1), "C");
  EXPECT_EQ(zerv_cmap_get_label(map, 2), nullptr);
  EXPECT_EQ(zerv_cmap_get_label(map, -1), nullptr);

  // Two labels are left, so slots 2 to 9 are filled one after another, each by asking for 10,
  // which is past the count.
  for (int i = 2; i < 10; i++) ASSERT_EQ(zerv_cmap_set_label(map, "x", 10), i);
  ASSERT_EQ(zerv_cmap_number_label(map), 10);
  // Ten in use: there is no eleventh slot.
  EXPECT_EQ(zerv_cmap_set_label(map, "eleventh", 10), -1);
  EXPECT_EQ(zerv_errno, MapCode(3, 8));
  EXPECT_EQ(zerv_cmap_number_label(map), 10);
  std::string longer(100, 'L');
  EXPECT_EQ(zerv_cmap_set_label(map, longer.c_str(), 8), 8);
  EXPECT_EQ(zerv_cmap_set_label(map, "   ", 9), 9);
  // One section is written because a file that ends with its header is refused, and the labels are
  // to be read back below.
  const int dim[3] = {1, 1, 1};
  const float value = 0.0f;
  zerv_cmap_set_dim(map, dim);
  ASSERT_EQ(zerv_cmap_write_section(map, &value), 1);
  zerv_cmap_close(map);

  std::string b = qeltest::ReadFile(path);
  EXPECT_EQ(IntWord(b, 56), 10);
  // Slot 8 starts at byte 224 + 8 * 80 = 864. The next label is intact, so the 100 characters did
  // not run over into it.
  EXPECT_EQ(b.substr(224 + 8 * 80, 80), std::string(80, 'L'));  // cut to 80
  map = zerv_cmap_open(path.c_str(), 0);
  ASSERT_NE(map, nullptr);
  EXPECT_STREQ(zerv_cmap_get_label(map, 0), "B");
  EXPECT_EQ(std::string(zerv_cmap_get_label(map, 8)), std::string(80, 'L'));
  EXPECT_STREQ(zerv_cmap_get_label(map, 9), " ");  // all blanks keep one
  // A map open for reading keeps its labels.
  EXPECT_EQ(zerv_cmap_set_title(map, "new"), -1);
  EXPECT_EQ(zerv_errno, MapCode(3, 7));
  EXPECT_STREQ(zerv_cmap_get_title(map), "B");
  zerv_cmap_close(map);

  // A null map is reported through the error code and the return value: null for a label asked
  // for, -1 for one set.
  EXPECT_EQ(zerv_cmap_get_label(nullptr, 0), nullptr);
  EXPECT_EQ(zerv_errno, MapCode(3, 1));
  EXPECT_EQ(zerv_cmap_set_label(nullptr, "x", 0), -1);
}

TEST_F(MapTest, TitleAloneIsOneLabel) {
  std::string path = Path("title.map");
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  zerv_cmap_set_title(map, "only a title   ");
  // No size was given and no section written, yet closing still stores the label. Its trailing
  // blanks are not kept apart from the padding of the slot.
  zerv_cmap_close(map);
  std::string b = qeltest::ReadFile(path);
  EXPECT_EQ(IntWord(b, 56), 1);
  EXPECT_EQ(b.substr(224, 80), Padded("only a title"));
}

TEST_F(MapTest, LabelCountOutsideTheTenSlotsIsClamped) {
  for (int count : {11, 1000, -3}) {
    SCOPED_TRACE(count);
    Image image = Header(2, 1, 1, 2);
    image.Int(56, count);
    // All ten slots hold text, so only the count decides how many are seen: 11 and 1000 give ten,
    // -3 gives none. The values read further on show that a bad count does not move the data.
    for (int i = 0; i < 10; i++) image.Label(i, "label " + std::to_string(i));
    image.Append(2, 1.5);
    image.Append(2, 2.5);
    MapFile* map = OpenImage(image);
    ASSERT_NE(map, nullptr);
    int expected = count < 0 ? 0 : 10;
    ASSERT_EQ(zerv_cmap_number_label(map), expected);
    if (expected) {
      EXPECT_STREQ(zerv_cmap_get_label(map, 9), "label 9");
    }
    float values[2];
    ASSERT_EQ(zerv_cmap_read_section(map, values), 1);
    EXPECT_EQ(values[0], 1.5f);
    EXPECT_EQ(values[1], 2.5f);
    zerv_cmap_close(map);
  }
}

TEST_F(MapTest, MalformedHeadersAreRefused) {
  struct Case {
    const char* name;
    int nc, nr, ns, mode, nsymbt;
    int sections_present;  // sections of data actually in the file
    // Code 5 goes with a value the header may not hold, code 6 with sizes that are allowed but do
    // not fit the file.
    int code;
  } const cases[] = {
      {"zero columns", 0, 2, 2, 2, 0, 2, MapCode(3, 5)},
      {"negative rows", 2, -1, 2, 2, 0, 2, MapCode(3, 5)},
      {"zero sections", 2, 2, 0, 2, 0, 2, MapCode(3, 5)},
      {"mode 5", 2, 2, 2, 5, 0, 2, MapCode(3, 5)},
      {"mode 7", 2, 2, 2, 7, 0, 2, MapCode(3, 5)},
      {"negative mode", 2, 2, 2, -1, 0, 2, MapCode(3, 5)},
      {"negative NSYMBT", 2, 2, 2, 2, -80, 2, MapCode(3, 5)},
      {"data past the end", 2, 2, 3, 2, 0, 2, MapCode(3, 6)},
      {"records past the end", 2, 2, 2, 2, 8000, 2, MapCode(3, 6)},
      {"sizes beyond 64 bits", 2147483647, 2147483647, 2147483647, 4, 0, 0, MapCode(3, 6)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = Header(c.nc, c.nr, c.ns, c.mode);
    image.Int(24, c.nsymbt);
    // A length of 8000 gives a remainder of 0, so the file lacks the records its header promises.
    // A negative length adds nothing either.
    image.AppendBytes(std::string(std::max(c.nsymbt, 0) % 8000, ' '));
    // The extra byte keeps the file longer than its header, since one that ends there is refused
    // with the other code. Three sections would need 48 bytes where 33 are present. The largest
    // sizes come to about 8 x 10^28 bytes, past what 64 bits can count.
    image.AppendBytes(std::string(c.sections_present * 2 * 2 * 4 + 1, '\0'));
    // Cleared first, so that the code checked below was set by this very call.
    zerv_errno = 0;
    EXPECT_EQ(OpenImage(image), nullptr);
    EXPECT_EQ(zerv_errno, c.code);
  }
}

TEST_F(MapTest, SkewedMapsTakeTheirRecordsWhateverWord27Holds) {
  // With the skew flag in word 25 set, word 27 is an element of the matrix and not the type of the
  // extended header. Zero or not, the 160 bytes must count as 160 / 80 = 2 records.
  for (float s12 : {0.0f, 0.25f}) {
    SCOPED_TRACE(s12);
    Image image = Header(2, 1, 2, 2);
    image.Int(24, 160);
    image.Int(25, 1);
    image.Real(26, 1.0f);
    image.Real(27, s12);
    image.AppendBytes(Padded("X, Y, Z") + Padded("-X, Y+1/2, -Z"));
    for (int v = 1; v <= 4; v++) image.Append(2, v + 0.5);
    MapFile* map = OpenImage(image);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(zerv_cmap_num_symop(map), 2);
    zerv_cmap_close(map);
  }
}

// Extended headers of any length that fits are read past; they hold symmetry records only when
// their type word is the symmetry-record type word or blank and they are whole records long.
TEST_F(MapTest, ExtendedHeadersOfOtherWritersAreSkipped) {
  struct Case {
    const char* name;
    int length;
    std::string type;  // bytes 104-107
    // Length / 80 when both conditions hold, else 0. The 240 bytes of MRCO are whole records of
    // another type; the 81 blank-typed bytes are the right type but no whole number of records.
    int records;
  } const cases[] = {
      {"100 bytes, MRCO", 100, "MRCO", 0},
      {"800 bytes, FEI1", 800, "FEI1", 0},
      {"800 bytes, symmetry-record type word", 800, CMAP_SYMREC_TYPE, 10},
      {"160 bytes, blank", 160, "    ", 2},
      {"160 bytes, zero", 160, std::string(4, '\0'), 2},
      {"100 bytes, symmetry-record type word", 100, CMAP_SYMREC_TYPE, 0},
      // The word as stored files hold it, and the same with its last byte off by one.
      {"800 bytes, the stored type word", 800, std::string{0x43, 0x43, 0x50, 0x34}, 10},
      {"800 bytes, last byte off", 800, std::string{0x43, 0x43, 0x50, 0x35}, 0},
      {"81 bytes, blank", 81, "    ", 0},
      {"240 bytes, MRCO", 240, "MRCO", 0},
  };
  for (bool big : {false, true}) {
    for (auto const& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (big ? ", big-endian" : ""));
      Image image = Header(2, 1, 2, 2, big);
      image.Int(24, c.length);
      image.Chars(104, c.type);
      image.Int(56, 1);
      image.Label(0, "title");
      // Each whole 80-byte stretch gets the same record, so a count can be checked for any length.
      // Where no records are expected, a run of varied bytes takes their place, which must be
      // skipped without being read as text.
      std::string extended(c.length, '\x7f');
      for (int r = 0; r * 80 + 80 <= c.length; r++) extended.replace(r * 80, 80, Padded("X, Y, Z"));
      if (c.records == 0)
        for (int k = 0; k < c.length; k++) extended[k] = static_cast<char>((k * 37 + 11) & 0xff);
      image.AppendBytes(extended);
      for (int v = 1; v <= 4; v++) image.Append(2, v + 0.5);
      MapFile* map = OpenImage(image);
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(zerv_cmap_num_symop(map), c.records);
      EXPECT_STREQ(zerv_cmap_get_label(map, 0), "title");
      float values[2];
      // The data start at 1024 plus the exact length, even an odd one such as 81. The second
      // section holds 3.5 and 4.5, so rounding the length to whole records would give other
      // values.
      ASSERT_EQ(zerv_cmap_seek_section(map, 1, SEEK_SET), 1);
      ASSERT_EQ(zerv_cmap_read_section(map, values), 1);
      EXPECT_EQ(values[0], 3.5f);
      EXPECT_EQ(values[1], 4.5f);
      char record[81];
      if (c.records > 0) {
        ASSERT_EQ(zerv_cmap_seek_symop(map, 0, SEEK_SET), 0);
        ASSERT_EQ(zerv_cmap_get_symop(map, record), 1);
        EXPECT_EQ(std::string(record), Padded("X, Y, Z"));
      } else {
        EXPECT_EQ(zerv_cmap_get_symop(map, record), 0);
      }
      zerv_cmap_close(map);
    }
  }
}

TEST_F(MapTest, RefusalsNameTheirRoutine) {
  // Zero columns make the header unacceptable; the message must name the routine that found it,
  // not the one called.
  Image image = Header(0, 1, 1, 2);
  image.Append(2, 1);
  std::string path = Store(image);
  // Turns on the printing of library signals, which the two captures below compare in full.
  zerv_liberr_verbosity(1);
  qeltest::Captured got =
      qeltest::Capture([&] { EXPECT_EQ(zerv_cmap_open(path.c_str(), 0), nullptr); });
  EXPECT_EQ(got.out,
            ">>>>>> Zerv library signal zerv_map:No associated header (Error)\n"
            "\t raised in parse_header <<<<<<\n");
  MapFile* map = zerv_cmap_open(Path("w.map").c_str(), 1);
  ASSERT_NE(map, nullptr);
  const int dim[3] = {1, 1, 1};
  const float value = 1.0f;
  zerv_cmap_set_dim(map, dim);
  zerv_cmap_write_section(map, &value);
  // The records lie between header and data, so once a section is written there is no room for
  // another. The refusal is only a warning, and the map can still be closed.
  got = qeltest::Capture([&] { EXPECT_EQ(zerv_cmap_set_symop(map, "X, Y, Z"), 0); });
  EXPECT_EQ(got.out,
            ">>>>>> Zerv library signal zerv_map:Symmetry (Warning)\n"
            "\t raised in cmap_set_symop <<<<<<\n");
  zerv_cmap_close(map);
}

TEST_F(MapTest, FilesWithoutAMapHeaderAreRefused) {
  // A good map, from which each case below takes away one thing.
  Image whole = Header(2, 2, 1, 2);
  for (int i = 0; i < 4; i++) whole.Append(2, i);
  Image no_magic = whole;
  no_magic.Chars(208, "PAM ");
  Image zero_stamp = whole;  // integers cannot be read without the formats
  zero_stamp.Chars(212, std::string(4, '\0'));
  struct Case {
    const char* name;
    std::string bytes;
    int code;
  } const cases[] = {
      {"empty", "", MapCode(3, 5)},
      {"shorter than a header", whole.bytes.substr(0, 300), MapCode(3, 5)},
      {"header only", whole.bytes.substr(0, 1024), MapCode(3, 5)},
      {"no identifier", no_magic.bytes, MapCode(3, 5)},
      {"zero stamp", zero_stamp.bytes, MapCode(3, 6)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path("bad.map");
    qeltest::WriteFile(path, c.bytes);
    zerv_errno = 0;
    EXPECT_EQ(zerv_cmap_open(path.c_str(), 0), nullptr);
    EXPECT_EQ(zerv_errno, c.code);
  }
  EXPECT_EQ(zerv_cmap_open(Path("missing.map").c_str(), 0), nullptr);
  EXPECT_EQ(zerv_errno, MapCode(3, 4));
  // Read-write is neither a map to read nor one to write.
  std::string path = Store(whole);
  // Refusing this mode must also leave the file as it was, which the byte comparison below makes
  // sure of.
  EXPECT_EQ(zerv_cmap_open(path.c_str(), ZERV_FILE_READWRITE), nullptr);
  EXPECT_EQ(zerv_errno, MapCode(3, 4));
  EXPECT_EQ(qeltest::ReadFile(path), whole.bytes);
}

TEST_F(MapTest, UserBytesAreCarriedUnconverted) {
  Image image = Header(1, 1, 1, 2, true);
  const std::string user = "abcdefghijklmnopqrstuvwx";
  // Bytes 180 to 203 are words 46 to 51. The map is big-endian, so converting them as words would
  // turn "abcd" into "dcba".
  image.Chars(180, user);
  image.Append(2, 7);
  MapFile* map = OpenImage(image);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(std::string(map->user_access, 24), user);
  zerv_cmap_close(map);
}

TEST_F(MapTest, SkewIsReadOnlyWithItsFlag) {
  Image image = Header(1, 1, 1, 2);
  // Matrix and shift are in the file in both rounds; only the flag in word 25 changes. Without it
  // they must come back as zeros, not as what the file holds.
  for (int w = 26; w <= 34; w++) image.Real(w, 3.0f);
  image.Real(38, 1.0f);
  image.Append(2, 0);
  float rotation[9], translation[3];
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    image.Int(25, flag);
    MapFile* map = OpenImage(image);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(zerv_cmap_get_mask(map, rotation, translation), flag);
    // The middle element is the same in either order of rows and columns, so this does not depend
    // on the transposition.
    EXPECT_EQ(rotation[4], flag ? 3.0f : 0.0f);
    EXPECT_EQ(translation[0], flag ? 1.0f : 0.0f);
    zerv_cmap_close(map);
  }

  std::string path = Path("noskew.map");
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  // Two null pointers clear the skew and give 0, and either one alone sets it and gives 1. Reading
  // is stricter: a null array is an error.
  EXPECT_EQ(zerv_cmap_set_mask(map, nullptr, nullptr), 0);
  EXPECT_EQ(zerv_cmap_get_mask(map, nullptr, translation), -1);
  EXPECT_EQ(zerv_errno, MapCode(3, 1));
  const float only_shift[3] = {0, 0, std::numeric_limits<float>::quiet_NaN()};
  EXPECT_EQ(zerv_cmap_set_mask(map, nullptr, only_shift), 1);
  EXPECT_EQ(zerv_cmap_get_mask(map, rotation, translation), 1);  // a NaN counts as set
  EXPECT_EQ(zerv_cmap_set_mask(map, kRotation, nullptr), 1);
  // Clears what the calls before it set, so the closed file must show words 25 to 45 all zero.
  EXPECT_EQ(zerv_cmap_set_mask(map, nullptr, nullptr), 0);
  EXPECT_EQ(zerv_cmap_set_mask(nullptr, kRotation, nullptr), -1);
  zerv_cmap_close(map);
  std::string b = qeltest::ReadFile(path);
  for (int w = 25; w <= 45; w++) EXPECT_EQ(Word(b, w), 0u) << "word " << w;
}

// The first section written settles the sizes, the data mode and the length of the section
// headers; later calls are ignored without an error. In a map opened for reading the setters have
// no effect from the start.
TEST_F(MapTest, SettersActOnlyWhileTheLayoutIsOpen) {
  std::string path = Path("setters.map");
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  const int dim[3] = {2, 2, 1};
  zerv_cmap_set_dim(map, dim);
  // A mode that is not accepted leaves the one in force, here the default 2.
  zerv_cmap_set_datamode(map, 5);  // not a mode
  EXPECT_EQ(zerv_cmap_get_datamode(map), 2);
  zerv_cmap_set_datamode(map, 1);
  zerv_cmap_set_local_header(map, 4);
  const int16_t values[4] = {1, 2, 3, 4};
  ASSERT_EQ(zerv_cmap_write_section(map, values), 1);
  const int later[3] = {9, 9, 9};
  zerv_cmap_set_dim(map, later);
  zerv_cmap_set_datamode(map, 2);
  zerv_cmap_set_local_header(map, 40);
  int got[3];
  zerv_cmap_get_dim(map, got);
  EXPECT_EQ(got[0], 2);
  EXPECT_EQ(zerv_cmap_get_datamode(map), 1);
  EXPECT_EQ(zerv_cmap_get_local_header(map), 4);
  // A section header follows the data of its section: four 16-bit values fill bytes 1024 to 1031,
  // and the 4 bytes of HEAD come next.
  EXPECT_EQ(zerv_cmap_write_section_header(map, "HEAD"), 1);
  zerv_cmap_close(map);
  std::string b = qeltest::ReadFile(path);
  ASSERT_EQ(b.size(), 1024u + 8u + 4u);
  EXPECT_EQ(IntWord(b, 4), 1);
  EXPECT_EQ(IntWord(b, 52), 4);
  EXPECT_EQ(RealWord(b, 21), 0.0f);  // no statistics for integers
  EXPECT_EQ(b.substr(1032), "HEAD");

  map = zerv_cmap_open(path.c_str(), 0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(zerv_cmap_get_local_header(map), 4);
  const float cell[6] = {1, 1, 1, 90, 90, 90};
  zerv_cmap_set_cell(map, cell);
  zerv_cmap_set_spacegroup(map, 4);
  zerv_cmap_set_mapstats(map, -1, 1, 0, 1);
  float now[6];
  zerv_cmap_get_cell(map, now);
  // The cell was never set while writing, so the zero from the file must still be there.
  EXPECT_EQ(now[0], 0.0f);
  EXPECT_EQ(zerv_cmap_get_spacegroup(map), 0);
  zerv_cmap_close(map);
  EXPECT_EQ(qeltest::ReadFile(path), b);  // closing a read map writes nothing
}

TEST_F(MapTest, UnclosedWrittenMapHoldsOnlyThePlaceholder) {
  std::string path = Path("open.map");
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  zerv_cmap_set_title(map, "not yet");
  // Pushes out what the stream holds, so that the file can be inspected while the map is still
  // open.
  zerv_file_flush(map->stream);
  std::string b = qeltest::ReadFile(path);
  ASSERT_EQ(b.size(), 1024u);
  EXPECT_EQ(IntWord(b, 4), 2);
  // The zero stamp marks the map as unfinished: a file with such a stamp is refused on opening.
  // The title set above is not in the file either, as labels are written at closing.
  EXPECT_EQ(b.substr(208, 8), std::string("MAP \0\0\0\0", 8));
  EXPECT_EQ(IntWord(b, 56), 0);
  EXPECT_EQ(b.substr(224), std::string(800, ' '));
  zerv_cmap_close(map);
  // Closing a null map is allowed and does nothing.
  zerv_cmap_close(nullptr);
}

}  // namespace
