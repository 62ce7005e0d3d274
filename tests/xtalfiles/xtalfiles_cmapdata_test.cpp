// Map files: sections, section headers, rows, runs of items and symmetry records.

#include <fcntl.h>
#include <unistd.h>

#include "tests/xtalfiles/cmap_support.h"

namespace {

using namespace cmaptest;

// The three sizes are small, so offsets can be worked out by hand: a section is 4 * 3 * 4 = 48
// bytes and a row is 4 * 4 = 16.
constexpr int kNc = 4, kNr = 3, kNs = 3;
constexpr int64_t kSectionBytes = kNc * kNr * 4, kRowBytes = kNc * 4;

// The value encodes its own place, so a misplaced read shows up: section 1, row 2, column 3 gives
// 123. Such small whole numbers are exact in a float, which is why the tests compare with == and
// not with a tolerance.
float Value(int section, int row, int column) { return 100.0f * section + 10.0f * row + column; }

// The 16 here must match the nonzero section header size in the layouts and the 16-byte buffers
// that the tests read into.
std::string SectionHeader(int section) { return Padded("head " + std::to_string(section), 16); }

// Describes where things lie in a grid file, so that expected positions are computed apart from
// the library. With a 16-byte header and two records, data begin at 1024 + 160 = 1184 and sections
// start 48 + 16 = 64 bytes apart.
struct Layout {
  int header;   // section header bytes
  int symops;   // symmetry records
  int64_t offset() const { return 1024 + 80 * symops; }
  int64_t block() const { return kSectionBytes + header; }
};

// The four pairings of section headers and symmetry records, since each shifts positions in its
// own way: records move the start of the data, headers widen the step between sections.
const Layout kLayouts[] = {{0, 0}, {16, 0}, {0, 2}, {16, 2}};

// A 4 x 3 x 3 map of reals, Value(s, j, i), written section by section.
void WriteGrid(const std::string& path, const Layout& layout) {
  // Dimensions, section header size and records are all set before the first section goes out,
  // because a record is refused once data are written. The ASSERT macros return from this function
  // only, so callers must still check the map they open afterwards.
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  const int dim[3] = {kNc, kNr, kNs};
  zerv_cmap_set_dim(map, dim);
  zerv_cmap_set_local_header(map, layout.header);
  for (int k = 0; k < layout.symops; k++)
    ASSERT_EQ(zerv_cmap_set_symop(map, ("operator " + std::to_string(k)).c_str()), 1);
  for (int s = 0; s < kNs; s++) {
    float values[kNr][kNc];
    for (int j = 0; j < kNr; j++) {
      for (int i = 0; i < kNc; i++) values[j][i] = Value(s, j, i);
    }
    ASSERT_EQ(zerv_cmap_write_section(map, values), 1);
    // The call is made in layouts without section headers too, where it must report 0.
    ASSERT_EQ(zerv_cmap_write_section_header(map, SectionHeader(s).c_str()), layout.header ? 1 : 0);
  }
  zerv_cmap_close(map);
}

class MapDataTest : public MapTest {
 protected:
  // Rewrites the same grid.map on each call and reopens it for reading, so a test closes its
  // previous map before asking for another. The caller closes the returned map.
  MapFile* OpenGrid(const Layout& layout) {
    std::string path = Path("grid.map");
    WriteGrid(path, layout);
    return zerv_cmap_open(path.c_str(), 0);
  }
  int64_t Tell(MapFile* map) { return zerv_file_tell(map->stream); }
  // Moves the underlying stream directly, going round the map's own seeks, so a test can put the
  // position at an arbitrary byte, including halfway through a section or inside the main header.
  void MoveTo(MapFile* map, int64_t position) {
    ASSERT_EQ(zerv_file_raw_seek(map->stream, position, SEEK_SET), position);
  }
  // Reads a section and tells which one it was, -1 when it holds no section's values.
  int ReadWhichSection(MapFile* map) {
    // The first value alone could mislead. A read starting 24 bytes into section 1 would begin
    // with 112, which also divides down to 1, but then fails the comparison with the expected 100.
    float values[kNr * kNc];
    if (zerv_cmap_read_section(map, values) != 1) return -1;
    int s = static_cast<int>(values[0] / 100);
    for (int k = 0; k < kNr * kNc; k++)
      if (values[k] != Value(s, k / kNc, k % kNc)) {
        return -1;
      }
    return s;
  }
  // Reads a row and gives (section, row) from its first value, or (-1, -1).
  std::pair<int, int> ReadWhichRow(MapFile* map) {
    float values[kNc];
    if (zerv_cmap_read_row(map, values) != 1) return {-1, -1};
    // For a first value of 120, s is 1 and j is 20 / 10 = 2. The remaining values are then checked
    // against that guess.
    int s = static_cast<int>(values[0] / 100), j = static_cast<int>(values[0] - 100 * s) / 10;
    for (int i = 0; i < kNc; i++)
      if (values[i] != Value(s, j, i)) {
        return {-1, -1};
      }
    return {s, j};
  }
};

TEST_F(MapDataTest, SectionSeeksInEveryLayout) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(testing::Message() << "header " << layout.header << ", records " << layout.symops);
    MapFile* map = OpenGrid(layout);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(zerv_cmap_get_local_header(map), layout.header);
    EXPECT_EQ(number_sections(map), kNs);

    // Each entry starts from a known position. Index 3, one past the last section, is accepted
    // from SEEK_SET and SEEK_END, yet from inside section 1 a SEEK_CUR of 2, which also comes to
    // 3, is refused. A relative seek counts from the section holding the position and lands on a
    // section's start, dropping the 20 odd bytes.
    struct Seek {
      int64_t from;  // position before the seek, relative to the data
      int section, whence, result;
      int64_t lands;  // relative to the data
    } const seeks[] = {
        {0, 2, SEEK_SET, 2, 2 * layout.block()},
        {0, 3, SEEK_SET, 3, 3 * layout.block()},  // one past the last
        {0, 4, SEEK_SET, -1, 0},
        {0, -1, SEEK_SET, -1, 0},
        {0, 0, SEEK_END, 3, 3 * layout.block()},
        {0, -1, SEEK_END, 2, 2 * layout.block()},
        {0, 1, SEEK_END, -1, 0},
        {0, -4, SEEK_END, -1, 0},
        {layout.block() + 20, 1, SEEK_CUR, 2, 2 * layout.block()},
        {layout.block() + 20, -1, SEEK_CUR, 0, 0},
        {layout.block() + 20, 0, SEEK_CUR, 1, layout.block()},
        {layout.block() + 20, -2, SEEK_CUR, -1, layout.block() + 20},
        {layout.block() + 20, 2, SEEK_CUR, -1, layout.block() + 20},
        {0, 0, 7, -1, 0},
    };
    for (auto const& k : seeks) {
      SCOPED_TRACE(testing::Message() << k.section << " from " << k.from << " whence " << k.whence);
      MoveTo(map, layout.offset() + k.from);
      // Cleared so that a code left by an earlier entry can't satisfy the check below.
      zerv_errno = 0;
      EXPECT_EQ(zerv_cmap_seek_section(map, k.section, k.whence), k.result);
      // A refused seek must leave the position alone, so its entry repeats the starting offset as
      // the landing place.
      EXPECT_EQ(Tell(map), layout.offset() + k.lands);
      // The error code is checked for sections out of range but not for the unknown whence value,
      // where just the -1 and the unmoved position are required.
      if (k.result == -1 && k.whence != 7) {
        EXPECT_EQ(zerv_errno, MapCode(2, 8));
      }
    }
    ASSERT_EQ(zerv_cmap_seek_section(map, 2, SEEK_SET), 2);
    EXPECT_EQ(ReadWhichSection(map), 2);
    // Past the last section nothing is read.
    EXPECT_EQ(ReadWhichSection(map), -1);
    EXPECT_EQ(zerv_errno, MapCode(3, 6));
    // A read that failed at the end must not leave the map stuck: seeking back makes reading work
    // again.
    ASSERT_EQ(zerv_cmap_seek_section(map, 0, SEEK_SET), 0);
    EXPECT_EQ(ReadWhichSection(map), 0);
    zerv_cmap_close(map);
  }
}

TEST_F(MapDataTest, ReadsRealignToTheSectionHoldingThePosition) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(testing::Message() << "header " << layout.header << ", records " << layout.symops);
    MapFile* map = OpenGrid(layout);
    ASSERT_NE(map, nullptr);
    // With a 16-byte header and two records, section 1 starts at 1184 + 64 = 1248. A read from
    // 1248 + 24 = 1272 steps back to 1248 and ends at 1296.
    struct Case {
      int64_t at;  // absolute
      int section;
    } cases[] = {
        {0, 0},                                             // in the header
        {1024, 0},                                          // at the records or the data
        {layout.offset() + layout.block(), 1},              // at a section's start
        {layout.offset() + layout.block() + 24, 1},         // halfway: read again from the start
        {layout.offset() + kSectionBytes - 4, 0},           // last value of a section
        {layout.offset() + 2 * layout.block() + 1, 2},
    };
    for (auto const& c : cases) {
      SCOPED_TRACE(c.at);
      MoveTo(map, c.at);
      EXPECT_EQ(ReadWhichSection(map), c.section);
      // The position stops right after the values and before the section header, which is what
      // lets a header read follow directly.
      EXPECT_EQ(Tell(map), layout.offset() + c.section * layout.block() + kSectionBytes);
    }
    if (layout.header) {
      // Inside section 0's header the next section is read; the header reader goes back.
      MoveTo(map, layout.offset() + kSectionBytes + 4);
      EXPECT_EQ(ReadWhichSection(map), 1);
      MoveTo(map, layout.offset() + kSectionBytes + 4);
      char header[16];
      ASSERT_EQ(zerv_cmap_read_section_header(map, header), 1);
      EXPECT_EQ(std::string(header, 16), SectionHeader(0));
    }
    zerv_cmap_close(map);
  }
}

TEST_F(MapDataTest, SectionHeadersFollowTheirSections) {
  MapFile* map = OpenGrid({16, 1});
  ASSERT_NE(map, nullptr);
  char header[16];
  // Values and headers are read alternately with no seek between them, so each call has to leave
  // the position where the other kind can carry on.
  for (int s = 0; s < kNs; s++) {
    EXPECT_EQ(ReadWhichSection(map), s);
    ASSERT_EQ(zerv_cmap_read_section_header(map, header), 1);
    EXPECT_EQ(std::string(header, 16), SectionHeader(s));
  }
  // From a section's start the reader moves on to that section's header.
  ASSERT_EQ(zerv_cmap_seek_section(map, 1, SEEK_SET), 1);
  ASSERT_EQ(zerv_cmap_read_section_header(map, header), 1);
  EXPECT_EQ(std::string(header, 16), SectionHeader(1));
  // Past the last section there is none.
  ASSERT_EQ(zerv_cmap_seek_section(map, 3, SEEK_SET), 3);
  // A missing header at the end is reported as 0, whereas a null buffer is an error and gives -1.
  EXPECT_EQ(zerv_cmap_read_section_header(map, header), 0);
  EXPECT_EQ(zerv_cmap_read_section_header(map, nullptr), -1);
  EXPECT_EQ(zerv_errno, MapCode(3, 1));
  zerv_cmap_close(map);

  map = OpenGrid({0, 0});
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(zerv_cmap_read_section_header(map, header), 0);
  zerv_cmap_close(map);

  // A map open for writing reads nothing; one open for reading writes nothing.
  map = zerv_cmap_open(Path("written.map").c_str(), 1);
  ASSERT_NE(map, nullptr);
  float values[12] = {};
  // The two readers refuse a write-only map differently: the header reader returns -1 and the
  // section reader 0, with different codes. Callers can't test both in the same way.
  EXPECT_EQ(zerv_cmap_read_section_header(map, header), -1);
  EXPECT_EQ(zerv_errno, MapCode(3, 6));
  EXPECT_EQ(zerv_cmap_read_section(map, values), 0);
  EXPECT_EQ(zerv_errno, MapCode(2, 6));
  EXPECT_EQ(zerv_cmap_write_section_header(map, "x"), 0);  // no section header size
  zerv_cmap_close(map);
  map = OpenGrid({16, 0});
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(zerv_cmap_write_section(map, values), 0);
  EXPECT_EQ(zerv_errno, MapCode(3, 7));
  EXPECT_EQ(zerv_cmap_write_section_header(map, nullptr), -1);
  EXPECT_EQ(zerv_cmap_read_section(nullptr, values), 0);
  EXPECT_EQ(zerv_errno, MapCode(2, 1));
  EXPECT_EQ(zerv_cmap_seek_section(nullptr, 0, SEEK_SET), -1);
  zerv_cmap_close(map);
}

// A row seek returns the absolute file position, not the row index as a section seek returns its
// section. It also has no place one past the last: row 3 of 3 is refused.
TEST_F(MapDataTest, RowSeeksStayInTheCurrentSection) {
  Layout layout{16, 2};
  MapFile* map = OpenGrid(layout);
  ASSERT_NE(map, nullptr);
  // 1184 + 64 = 1248 here, so the last row of section 1 starts at 1248 + 32 = 1280.
  int64_t section1 = layout.offset() + layout.block();
  struct Seek {
    int64_t from;  // absolute
    int row, whence;
    int64_t lands;  // absolute, or -1 for a refusal that leaves the position
  } const seeks[] = {
      {section1, 1, SEEK_SET, section1 + kRowBytes},
      {section1 + 30, 0, SEEK_SET, section1},
      {section1, 3, SEEK_SET, -1},
      {section1, -1, SEEK_SET, -1},
      {section1, -1, SEEK_END, section1 + 2 * kRowBytes},  // the last row
      {section1, -3, SEEK_END, section1},
      {section1, 0, SEEK_END, -1},
      {section1, -4, SEEK_END, -1},
      {section1 + kRowBytes + 5, 1, SEEK_CUR, section1 + 2 * kRowBytes},
      {section1 + kRowBytes + 5, -1, SEEK_CUR, section1},
      {section1 + kRowBytes + 5, 0, SEEK_CUR, section1 + kRowBytes},
      {section1 + kRowBytes + 5, -2, SEEK_CUR, -1},
      {section1 + kRowBytes + 5, 2, SEEK_CUR, -1},
      {0, 1, SEEK_SET, layout.offset() + kRowBytes},  // before the data: the first section
      {section1, 0, 9, -1},
  };
  for (auto const& k : seeks) {
    SCOPED_TRACE(testing::Message() << k.row << " from " << k.from << " whence " << k.whence);
    MoveTo(map, k.from);
    zerv_errno = 0;
    EXPECT_EQ(zerv_cmap_seek_row(map, k.row, k.whence), k.lands);
    // After a refusal the position must still be the one set by MoveTo.
    EXPECT_EQ(Tell(map), k.lands == -1 ? k.from : k.lands);
    if (k.lands == -1 && k.whence != 9) {
      EXPECT_EQ(zerv_errno, MapCode(2, 8));
    }
  }

  // An offset of 32 + 6 lies in row 2, so that row is read whole from offset 32. An offset of 48 +
  // 3 is past the section's values, so reading goes on with row 0 of section 2.
  struct Read {
    int64_t at;
    std::pair<int, int> row;
  } const reads[] = {
      {section1 + 2 * kRowBytes, {1, 2}},      // at a row's start
      {section1 + 2 * kRowBytes + 6, {1, 2}},  // inside it: read again from the start
      {section1 + kSectionBytes + 3, {2, 0}},  // in the section header: the next section
      {0, {0, 0}},                             // before the data
  };
  for (auto const& r : reads) {
    SCOPED_TRACE(r.at);
    MoveTo(map, r.at);
    EXPECT_EQ(ReadWhichRow(map), r.row);
  }
  // A row read at the end fails, and a later seek lets reading go on.
  ASSERT_EQ(zerv_cmap_seek_section(map, 0, SEEK_END), 3);
  EXPECT_EQ(ReadWhichRow(map), std::make_pair(-1, -1));
  ASSERT_EQ(zerv_cmap_seek_section(map, 1, SEEK_SET), 1);
  EXPECT_EQ(ReadWhichRow(map), std::make_pair(1, 0));
  EXPECT_EQ(zerv_cmap_read_row(map, nullptr), -1);
  EXPECT_EQ(zerv_errno, MapCode(2, 6));
  EXPECT_EQ(zerv_cmap_seek_row(nullptr, 0, SEEK_SET), -1);
  EXPECT_EQ(zerv_errno, MapCode(2, 1));
  zerv_cmap_close(map);
}

// Section 0 is written by rows and section 1 by runs of items; both must yield the same file
// contents and feed the same statistics.
TEST_F(MapDataTest, RowsAndRunsWriteAndReadTheSameValues) {
  std::string path = Path("rows.map");
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  const int dim[3] = {kNc, kNr, 2};
  zerv_cmap_set_dim(map, dim);
  for (int s = 0; s < 2; s++) {
    for (int j = 0; j < kNr; j++) {
      float row[kNc];
      for (int i = 0; i < kNc; i++) row[i] = Value(s, j, i);
      if (s == 0) {
        ASSERT_EQ(zerv_cmap_write_row(map, row), 1);
      } else {
        ASSERT_EQ(zerv_cmap_write_data(map, row, kNc), kNc);
      }
    }
  }
  // Rows end the set-up: no more records.
  EXPECT_EQ(zerv_cmap_set_symop(map, "X, Y, Z"), 0);
  float row[kNc] = {};
  EXPECT_EQ(zerv_cmap_read_row(map, row), -1);
  EXPECT_EQ(zerv_cmap_read_data(map, row, 1), 0);
  EXPECT_EQ(zerv_cmap_write_row(map, nullptr), -1);
  EXPECT_EQ(zerv_errno, MapCode(2, 1));
  EXPECT_EQ(zerv_cmap_write_data(nullptr, row, 1), -1);
  float min, max;
  double mean, rms;
  zerv_cmap_get_mapstats(map, &min, &max, &mean, &rms);
  // The extremes come from different halves: 0 is written as part of a row and 123 as part of a
  // run. The mean is the sum of the average parts, 50 + 10 + 1.5 = 61.5, so a value missed or
  // counted twice would show.
  EXPECT_EQ(min, 0.0f);
  EXPECT_EQ(max, 123.0f);
  EXPECT_DOUBLE_EQ(mean, 61.5);
  zerv_cmap_close(map);

  map = zerv_cmap_open(path.c_str(), 0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(zerv_cmap_num_symop(map), 0);
  // Runs count from the start of the file, in items of the data mode.
  ASSERT_EQ(zerv_cmap_seek_data(map, 0, SEEK_SET), 0);
  EXPECT_EQ(Tell(map), 0);
  // The 1024-byte header counts as 256 four-byte items and section 0 as 12 more, so item 269 is
  // byte 1076, the second value of section 1.
  ASSERT_EQ(zerv_cmap_seek_data(map, 256 + kNc * kNr + 1, SEEK_SET), 0);
  float run[6];
  ASSERT_EQ(zerv_cmap_read_data(map, run, 6), 6);
  // The run crosses a row boundary: it gives 101, 102, 103 and then 110, 111, 112.
  for (int k = 0; k < 6; k++) EXPECT_EQ(run[k], Value(1, (k + 1) / kNc, (k + 1) % kNc)) << k;
  EXPECT_EQ(zerv_cmap_write_data(map, run, 1), 0);
  EXPECT_EQ(zerv_cmap_write_row(map, run), -1);
  EXPECT_EQ(zerv_errno, MapCode(3, 7));
  EXPECT_EQ(zerv_cmap_read_data(map, nullptr, 1), -1);
  EXPECT_EQ(zerv_cmap_seek_data(map, -1, SEEK_SET), -1);
  EXPECT_EQ(zerv_cmap_seek_data(nullptr, 0, SEEK_SET), -1);
  EXPECT_EQ(zerv_errno, MapCode(2, 1));
  zerv_cmap_close(map);
}

TEST_F(MapDataTest, SymmetryRecordsSeekAndRead) {
  MapFile* map = OpenGrid({0, 3});
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(zerv_cmap_num_symop(map), 3);
  // Records are 80 bytes each from byte 1024, so 1024 + 85 lies in record 1. Record 3, one past
  // the last, can be reached from SEEK_SET or SEEK_END but not by a relative seek, and a relative
  // seek is also refused when the position is before or after the records.
  struct Seek {
    int64_t from;  // absolute
    int record, whence, result;
  } const seeks[] = {
      {0, 0, SEEK_SET, 0},       {0, 3, SEEK_SET, 3},        {0, 4, SEEK_SET, -1},
      {0, -1, SEEK_SET, -1},     {0, 0, SEEK_END, 3},        {0, -1, SEEK_END, 2},
      {0, 1, SEEK_END, -1},      {0, -4, SEEK_END, -1},      {1024 + 85, 1, SEEK_CUR, 2},
      {1024 + 85, -1, SEEK_CUR, 0}, {1024 + 85, 2, SEEK_CUR, -1}, {0, 0, SEEK_CUR, -1},
      {1024 + 240, 0, SEEK_CUR, -1}, {0, 0, 4, -1},
  };
  for (auto const& k : seeks) {
    SCOPED_TRACE(testing::Message() << k.record << " from " << k.from << " whence " << k.whence);
    MoveTo(map, k.from);
    EXPECT_EQ(zerv_cmap_seek_symop(map, k.record, k.whence), k.result);
    EXPECT_EQ(Tell(map), k.result == -1 ? k.from : 1024 + 80 * k.result);
  }
  // One byte more than a record's 80, for the terminator that the std::string built from it relies
  // on.
  char record[81];
  ASSERT_EQ(zerv_cmap_seek_symop(map, 0, SEEK_SET), 0);
  // One seek serves all three reads, since each read leaves the position at the next record.
  for (int k = 0; k < 3; k++) {
    ASSERT_EQ(zerv_cmap_get_symop(map, record), 1);
    EXPECT_EQ(std::string(record), Padded("operator " + std::to_string(k)));
  }
  // One more than there are.
  zerv_errno = 0;
  EXPECT_EQ(zerv_cmap_get_symop(map, record), -1);
  EXPECT_EQ(zerv_errno, MapCode(2, 11));
  // Reading a record doesn't find its own way to the records: from the start of the file it fails.
  MoveTo(map, 0);
  EXPECT_EQ(zerv_cmap_get_symop(map, record), -1);
  zerv_cmap_close(map);

  map = OpenGrid({0, 0});
  ASSERT_NE(map, nullptr);
  zerv_errno = 0;
  // A map without records gives 0, while reading outside existing records gave -1, though both set
  // the same code.
  EXPECT_EQ(zerv_cmap_get_symop(map, record), 0);
  EXPECT_EQ(zerv_errno, MapCode(2, 11));
  EXPECT_EQ(zerv_cmap_set_symop(map, "X, Y, Z"), 0);  // open for reading
  zerv_cmap_close(map);
  EXPECT_EQ(zerv_cmap_num_symop(nullptr), 0);
}

TEST_F(MapDataTest, SymmetryRecordsAreRefusedOnceDataAreWritten) {
  std::string path = Path("records.map");
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  const int dim[3] = {1, 1, 1};
  zerv_cmap_set_dim(map, dim);
  EXPECT_EQ(zerv_cmap_seek_symop(map, 0, SEEK_SET), -1);  // not readable
  // The text is 7 + 73 + 20 = 100 characters, so the 80-character cut falls exactly before the
  // last word group, and none of it may reach the file.
  std::string longer = "X, Y, Z" + std::string(73, ' ') + "overflowing twenty c";
  ASSERT_EQ(longer.size(), 100u);
  EXPECT_EQ(zerv_cmap_set_symop(map, longer.c_str()), 1);
  const float value = 3.5f;
  ASSERT_EQ(zerv_cmap_write_section(map, &value), 1);
  zerv_errno = 0;
  EXPECT_EQ(zerv_cmap_set_symop(map, "-X, -Y, -Z"), 0);
  EXPECT_EQ(zerv_errno, MapCode(2, 11));
  zerv_cmap_close(map);
  std::string b = qeltest::ReadFile(path);
  // The size leaves room for one record and one value, so neither the cut-off tail nor the refused
  // second record was written.
  ASSERT_EQ(b.size(), 1024u + 80u + 4u);
  EXPECT_EQ(IntWord(b, 24), 80);
  EXPECT_EQ(b.substr(1024, 80), longer.substr(0, 80));
  // Words count from 1. The header fills words 1 to 256 and the record takes 20 more, so the
  // single value is word 277.
  EXPECT_EQ(RealWord(b, 257 + 20), 3.5f);
}

// Other programs keep an origin in words 50-52; word 52 is a section header size only when the
// file holds the data with it.
TEST_F(MapDataTest, WordFiftyTwoCountsOnlyWhenTheFileHoldsIt) {
  // Read as an integer, the bits of 12.5 are 1095237632, far more than the file could hold, and
  // those of -3.0 are negative. A plain 8 needs 3 * (16 + 8) = 72 data bytes: the third case has
  // them, the fourth has 48 and so gets no section header.
  struct Case {
    const char* name;
    uint32_t word52;
    int extra;  // bytes after each section in the file
    int header;
  } const cases[] = {
      {"origin 12.5", Bits(12.5f), 0, 0},
      {"origin -3.0", Bits(-3.0f), 0, 0},
      {"section headers", 8, 8, 8},
      {"too large for the file", 8, 0, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = Header(2, 2, 3, 2);
    image.Real(50, 1.25f);
    image.Real(51, -7.5f);
    image.Int(52, static_cast<int32_t>(c.word52));
    for (int s = 0; s < 3; s++) {
      for (int k = 0; k < 4; k++) image.Append(2, 10 * s + k);
      // Each section gets its own letter, so a header taken from the wrong section would be
      // noticed. With extra at 0 this appends nothing.
      image.AppendBytes(std::string(c.extra, static_cast<char>('a' + s)));
    }
    MapFile* map = OpenImage(image);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(zerv_cmap_get_local_header(map), c.header);
    // Word 50 starts at byte 49 * 4 = 196, so these eight bytes are words 50 and 51, which must
    // stay available unchanged however word 52 is taken.
    EXPECT_EQ(std::string(map->user_access + 16, 8), image.bytes.substr(196, 8));
    for (int s = 0; s < 3; s++) {
      float values[4];
      ASSERT_EQ(zerv_cmap_read_section(map, values), 1);
      for (int k = 0; k < 4; k++) EXPECT_EQ(values[k], 10.0f * s + k);
      char header[8];
      ASSERT_EQ(zerv_cmap_read_section_header(map, header), c.header ? 1 : 0);
      if (c.header) {
        EXPECT_EQ(std::string(header, 8), std::string(8, static_cast<char>('a' + s)));
      }
    }
    zerv_cmap_close(map);
  }
}

// A sparse 2.4 GiB map: sections past 2 GiB seek and read.
TEST_F(MapDataTest, SectionsBeyondTwoGibibytesSeekAndRead) {
  constexpr int nc = 1024, nr = 1024, ns = 600;
  // The int64_t operand keeps the product, and the offsets built from it, in 64 bits. The last
  // section starts at byte 2512389120, above the 2147483647 that a signed 32-bit offset can hold.
  constexpr int64_t section = int64_t{nc} * nr * 4;
  Image image = Header(nc, nr, ns, 2);
  std::string path = Store(image, "large.map");
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const int64_t length = 1024 + ns * section;
  // Extending the file leaves a hole that reads as zeros, so only the few values written below
  // need to be stored as data.
  ASSERT_EQ(ftruncate(fd, length), 0);
  const float first[2] = {5.5f, 6.5f}, last = -9.0f;
  // Marks both ends of the last section, so a read that starts wrongly or stops short is caught.
  ASSERT_EQ(pwrite(fd, first, sizeof first, 1024 + (ns - 1) * section), 8);
  ASSERT_EQ(pwrite(fd, &last, 4, length - 4), 4);
  close(fd);

  MapFile* map = zerv_cmap_open(path.c_str(), 0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(number_sections(map), ns);
  ASSERT_EQ(zerv_cmap_seek_section(map, ns - 1, SEEK_SET), ns - 1);
  EXPECT_EQ(Tell(map), 1024 + (ns - 1) * section);
  std::vector<float> values(size_t{nc} * nr);
  ASSERT_EQ(zerv_cmap_read_section(map, values.data()), 1);
  EXPECT_EQ(values[0], 5.5f);
  EXPECT_EQ(values[1], 6.5f);
  EXPECT_EQ(values.back(), -9.0f);
  // The read ended at the end of the file, which counts as section 600, so one back is the last
  // section again.
  ASSERT_EQ(zerv_cmap_seek_section(map, -1, SEEK_CUR), ns - 1);
  ASSERT_EQ(zerv_cmap_seek_row(map, -1, SEEK_END), length - nc * 4);
  ASSERT_EQ(zerv_cmap_read_row(map, values.data()), 1);
  // The buffer is reused, but this element held a zero from the hole after the section read, so -9
  // can come only from the row read.
  EXPECT_EQ(values[nc - 1], -9.0f);
  zerv_cmap_close(map);
}

}  // namespace
