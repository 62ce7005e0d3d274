/*
 * Checks header_info, which lists the columns of an MTZ file by type, and the two functions that
 * split a label entry such as "/xtal/set/FP F" into type and label. The file tests write a small
 * MTZ file, build a header_info from its path and compare counts, labels and pairs with the order
 * in which the columns were written. Labels come back as arrays allocated with new[], which the
 * two Take functions copy and free. Files that cannot be read must end in clipper's fatal
 * exception.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clipper/clipper.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mtzheaders/column_entry.h"
#include "mtzheaders/header_info.h"
#include "tests/harness/capture.h"
#include "tests/xtalfiles/xtalfiles_fixture.h"
#include "tests/xtalfiles/xtalfiles_mtzfixture.h"
#include "xtalfiles/bridge/xtalbridge.h"
#include "xtalfiles/cmtzlib.h"

namespace {

using Strings = std::vector<std::string>;

struct Column {
  const char* label;
  const char* type;
};

// H, K, L in the base crystal, then the given columns in crystal xtal, dataset set; P 21 21 21,
// a few reflections.
void WriteMtz(const std::string& path, const std::vector<Column>& columns) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  // The base crystal gets a cell of zeros, and the real cell goes to the crystal that holds the
  // data columns.
  const float nocell[6] = {0, 0, 0, 0, 0, 0}, cell[6] = {30, 40, 50, 90, 90, 90};
  MTZSET* base = MtzAddDataset(mtz, MtzAddXtal(mtz, "HKL_base", "HKL_base", nocell), "HKL_base", 0.0f);
  MTZSET* set = MtzAddDataset(mtz, MtzAddXtal(mtz, "xtal", "proj", cell), "set", 1.0f);
  // H, K and L come first, both in the file and in this list, so they are elements 0 to 2 of each
  // row below and the given columns start at 3.
  std::vector<MTZCOL*> cols = {MtzAddColumn(mtz, base, "H", "H"), MtzAddColumn(mtz, base, "K", "H"),
                               MtzAddColumn(mtz, base, "L", "H")};
  for (const Column& c : columns) cols.push_back(MtzAddColumn(mtz, set, c.label, c.type));
  xtaltest::SetP212121(mtz->symmetry);
  for (int r = 0; r < 4; r++) {
    std::vector<float> row(cols.size(), 1.0f + r);
    // Only h changes, giving (1,2,3) to (4,2,3), so no two reflections share their indices. The
    // other columns hold the row's number as a plain filler.
    row[0] = 1.0f + r, row[1] = 2.0f, row[2] = 3.0f;
    // The reflection number counts from 1, hence r + 1.
    zerv_lwrefl(mtz, row.data(), cols.data(), static_cast<int>(cols.size()), r + 1);
  }
  ASSERT_EQ(MtzPut(mtz, path.c_str()), 1);
  MtzFree(mtz);
}

// The labels an array holds, every string and the array freed.
Strings Take(char** labels, int count) {
  // The array carries no length of its own, so count must be the number of columns of the type
  // that was asked for.
  Strings out;
  for (int i = 0; i < count; i++) {
    out.push_back(labels[i]);
    delete[] labels[i];
  }
  delete[] labels;
  return out;
}

// One label, freed; "<null>" for a null pointer.
std::string Take(char* label) {
  if (!label) return "<null>";
  std::string out = label;
  delete[] label;
  return out;
}

// Reads the same file by another route, as a reference for header_info. The labels are copied
// before the file is closed, so the result does not depend on what closing does to the list.
Strings AdapterLabels(const std::string& path) {
  xtalbridge::ReflectionFile file;
  file.open_read(path);
  Strings labels(file.column_labels().begin(), file.column_labels().end());
  file.close_read();
  return labels;
}

class HeaderInfo : public xtaltest::FileTest {};

TEST_F(HeaderInfo, CountsTypesAndPairsInFileOrder) {
  const std::string path = Path("hhhfqw.mtz");
  WriteMtz(path, {{"FP", "F"}, {"SIGFP", "Q"}, {"FOM", "W"}});
  const header_info info(path.c_str());
  EXPECT_EQ(info.GetNumberFCols(), 1);
  EXPECT_EQ(info.GetNumberWCols(), 1);
  EXPECT_EQ(info.GetNumberPhiCols(), 0);
  EXPECT_EQ(info.GetNumberCols("H"), 3);
  EXPECT_EQ(info.GetNumberCols("Q"), 1);
  // Types match as a whole and by case: "f" is not F, and "FQ" is not taken as F or Q.
  EXPECT_EQ(info.GetNumberCols("f"), 0);
  EXPECT_EQ(info.GetNumberCols(""), 0);
  EXPECT_EQ(info.GetNumberCols("FQ"), 0);
  EXPECT_EQ(info.GetColTypes(), (Strings{"H", "H", "H", "F", "Q", "W"}));
  const std::vector<Strings> pairs = info.GetUnsortedHeadersAndTypes();
  // Each pair is the type and then the bare label, without crystal and dataset.
  const std::vector<Strings> expected = {{"H", "H"}, {"H", "K"},     {"H", "L"},
                                         {"F", "FP"}, {"Q", "SIGFP"}, {"W", "FOM"}};
  EXPECT_EQ(pairs, expected);
  // The whole entry of the label list, for the shorthands as for a named type.
  EXPECT_EQ(Take(info.GetFColLabel(0)), "/xtal/set/FP F");
  EXPECT_EQ(Take(info.GetWColLabel(0)), "/xtal/set/FOM W");
  // The index counts within the type from 0, so 2 is the third H column, L.
  EXPECT_EQ(Take(info.GetColLabel("H", 2)), "/HKL_base/HKL_base/L H");
  // Queries repeat.
  EXPECT_EQ(info.GetColTypes(), (Strings{"H", "H", "H", "F", "Q", "W"}));
  EXPECT_EQ(info.GetUnsortedHeadersAndTypes(), expected);
}

TEST_F(HeaderInfo, LabelsOfATypeComeInFileOrder) {
  const std::string path = Path("twof.mtz");
  WriteMtz(path, {{"FP", "F"}, {"SIGFP", "Q"}, {"FC", "F"}, {"PHIC", "P"}, {"PHIB", "P"}, {"M/ISYM", "Y"}});
  const Strings all = AdapterLabels(path);
  // Three index columns and six given ones: FP is entry 3, FC is 5 and M/ISYM is 8. The entries
  // are indexed below, so a wrong count has to stop the test.
  ASSERT_EQ(all.size(), 9u);
  const header_info info(path.c_str());
  // Asked for before index 0, to show that a query does not depend on an earlier one. SIGFP at
  // entry 4 lies between the two F columns and must be skipped.
  EXPECT_EQ(Take(info.GetFColLabel(1)), all[5]);
  EXPECT_EQ(Take(info.GetFColLabel(0)), all[3]);
  EXPECT_EQ(Take(info.GetFColLabels(), info.GetNumberFCols()), (Strings{all[3], all[5]}));
  // Phases are the columns of type "P".
  EXPECT_EQ(info.GetNumberPhiCols(), 2);
  EXPECT_EQ(Take(info.GetPhiColLabel(1)), "/xtal/set/PHIB P");
  EXPECT_EQ(Take(info.GetPhiColLabels(), 2), (Strings{"/xtal/set/PHIC P", "/xtal/set/PHIB P"}));
  EXPECT_EQ(Take(info.GetColLabels("H"), 3), (Strings{all[0], all[1], all[2]}));
  // The symmetry column keeps the last "/" before its label.
  EXPECT_EQ(all[8], "/xtal/set/M_ISYM Y");
  // The slash in M/ISYM has become an underscore in the entry; otherwise a cut at the last slash
  // would leave only ISYM.
  EXPECT_EQ(info.GetUnsortedHeadersAndTypes()[8], (Strings{"Y", "M_ISYM"}));
  EXPECT_EQ(Take(info.GetColLabel("Y", 0)), "/xtal/set/M_ISYM Y");
}

TEST_F(HeaderInfo, NoColumnAtTheIndexIsANullPointer) {
  const std::string path = Path("f.mtz");
  WriteMtz(path, {{"FP", "F"}, {"SIGFP", "Q"}, {"FC", "F"}});
  const header_info info(path.c_str());
  // The file has two F columns and one Q, so F 2 and Q 1 are the first indices past the end. The
  // extremes are 1 << 30 and the smallest int, which is written as a subtraction because
  // 2147483648 does not fit an int.
  struct Case {
    const char* type;
    int index;
  } const cases[] = {{"F", -1}, {"F", 2}, {"F", 1 << 30}, {"F", -2147483647 - 1}, {"W", 0},
                     {"W", -1}, {"f", 0}, {"", 0},      {"Q", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.index));
    EXPECT_EQ(info.GetColLabel(c.type, c.index), nullptr);
  }
  EXPECT_EQ(info.GetFColLabel(2), nullptr);
  EXPECT_EQ(info.GetPhiColLabel(0), nullptr);
  EXPECT_EQ(info.GetWColLabel(-1), nullptr);
  // A type without columns: a count of 0 and an allocated, empty array.
  for (char** empty : {info.GetColLabels("W"), info.GetWColLabels(), info.GetPhiColLabels(), info.GetColLabels("f")}) {
    EXPECT_NE(empty, nullptr);
    // Even an empty array belongs to the caller and has to be freed.
    delete[] empty;
  }
}

TEST(ColumnEntry, TypeAfterTheLastBlankLabelAfterTheLastSlash) {
  // The type starts after the last blank, wherever that is: in "/x y/set/FP" it lies in the
  // crystal name, so the type becomes "y/set/FP". The label starts after the last slash and stops
  // at the last blank only if that blank comes later, so it is still FP here. A trailing blank
  // gives an empty type, and without a slash the label starts at the beginning.
  struct Case {
    const char* entry;
    const char* type;
    const char* label;
  } const cases[] = {
      {"/xtal/set/FP F", "F", "FP"},
      {"/my xtal/set/FP F", "F", "FP"},
      {"/xtal/set/M_ISYM Y", "Y", "M_ISYM"},
      {"/xtal/set/FP", "/xtal/set/FP", "FP"},  // no blank: its own type, the label to the end
      {"PLAIN", "PLAIN", "PLAIN"},
      {"FP F", "F", "FP"},
      {"/xtal/set/FP ", "", "FP"},
      {"/x y/set/FP", "y/set/FP", "FP"},  // the only blank before the label
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(hdrpeek::column_type(c.entry), c.type);
    EXPECT_EQ(hdrpeek::column_label(c.entry), c.label);
  }
}

TEST_F(HeaderInfo, AFileThatCannotBeReadIsClippersFatalMessage) {
  const std::string good = Path("good.mtz");
  WriteMtz(good, {{"FP", "F"}});
  const std::string bytes = qeltest::ReadFile(good);
  ASSERT_GT(bytes.size(), 200u);

  const std::string noise = Path("noise.mtz");
  {
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    std::ofstream out(noise, std::ios::binary);
    for (int i = 0; i < 4096; i++) out.put(static_cast<char>(random() & 0xff));
  }
  const std::string cut = Path("cut.mtz");
  {
    std::ofstream out(cut, std::ios::binary);
    // In an MTZ file the header records follow the reflections, so the first half lacks at least
    // the end of the header.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  }
  const std::string empty = Path("empty.mtz");
  std::ofstream(empty).close();
  const std::string directory = Path("folder.mtz");
  // The path exists and has the right suffix, but it is a folder, so a check for existence alone
  // would not catch it.
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);

  for (const std::string& path : {Path("absent.mtz"), noise, cut, empty, directory}) {
    SCOPED_TRACE(path);
    std::string text;
    std::unique_ptr<header_info> made;
    auto got = qeltest::Capture([&] {
      // Caught inside the captured function, so that the exception does not pass through Capture
      // and the printed text can still be compared. When the constructor throws, reset is never
      // reached and made stays null.
      try {
        made.reset(new header_info(path.c_str()));
      } catch (const clipper::Message_fatal& fatal) {
        text = fatal.text();
      }
    });
    EXPECT_EQ(made, nullptr);
    // An empty text fails here, which matters because the search below would find an empty text in
    // any output.
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE((got.out + got.err).find(text), std::string::npos);  // printed as well
  }
  // The library is left able to read the next file.
  const header_info after(good.c_str());
  // Five failed opens have gone before, so this shows that none of them left state behind that
  // spoils a later read.
  EXPECT_EQ(after.GetNumberFCols(), 1);
}

}  // namespace
