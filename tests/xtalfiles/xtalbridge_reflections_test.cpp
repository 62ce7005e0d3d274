/*
 * Writes small MTZ files and reads them back through xtalbridge::ReflectionFile into clipper
 * lists, comparing the outcome with one shared table of reflections. WriteFile turns that table
 * and a FileShape into a file, and each test opens one and imports from it. The reflection list
 * has to be imported before the data lists built on it. Data lists are looked at only once the
 * reader is closed or destroyed, because the table is read at that point and not at the import.
 * Failures arrive as clipper's Message_fatal with the text printed too, except from the
 * destructor, which only prints.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <clipper/clipper.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/capture.h"
#include "tests/xtalfiles/xtalfiles_fixture.h"
#include "tests/xtalfiles/xtalfiles_mtzfixture.h"
#include "xtalfiles/bridge/xtalbridge.h"
#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/zerv_parser.h"

namespace {

using xtaltest::kNan;
const double kPi = 3.14159265358979323846;

// P 21 21 21, 30 x 40 x 50 A: H K L in the base, F SIGF PHI W M/ISYM in dataset d1 and F SIGF in d2.
// Reflections in clipper's unique set, a symmetry mate, a Friedel mate, missing values and a
// reflection without its index.
struct Row {
  // Ten floats in the order of the columns in WriteFile. A row is handed over as an array that
  // begins at h, so a field added, moved or given another type needs the same change there.
  float h, k, l, f1, sigf1, phi, w, misym, f2, sigf2;
};
// The amplitudes differ between rows and between datasets (10 and 110, 20 and 120), so a value
// taken from the wrong row or dataset shows. The missing values fall in different rows for d1 and
// d2.
const Row kRows[] = {
    {1, 2, 3, 10, 1, 90, 0.5f, 1, 110, 11},
    {-1, 2, -5, 20, 2, 40, 0.6f, 2, 120, 12},    // (1, 2, 5) by -x, y+1/2, -z+1/2: phase + 180
    {-2, -1, -3, 30, 3, 50, 0.7f, 3, 130, 13},   // Friedel mate of (2, 1, 3): phase negated
    {3, 0, 1, kNan, kNan, 10, kNan, 4, 140, 14},  // missing amplitude and weight
    {kNan, 1, 1, 99, 9, 99, 0.9f, 5, 199, 19},    // no index: skipped
    {0, 0, 2, 40, 4, 180, 1.0f, 6, kNan, 16},
};
const int kNrows = sizeof kRows / sizeof kRows[0];

// The defaults give the good file; each failure case departs from them only in what it is about.
struct FileShape {
  bool cell = true, symmetry = true, hkl = true, reflections = true;
  bool shear = false;  // an operator of infinite order: no space group
  int more = 0;       // further reflections after the table above
  // Takes precedence over the cell flag when not empty, and must then hold six numbers, as its
  // data() is passed on as a whole cell.
  std::vector<float> cell_values;  // the crystal's cell in place of 30 40 50 90 90 90
  bool far_index = false;          // one more reflection (500000, 0, 0)
  std::string symm;                // the text of the second SYMM record, when set
};

// Builds the file in memory, writes it, and patches the bytes on disk when a SYMM text is asked
// for. A failed ASSERT leaves only this function: the calling test goes on.
void WriteFile(const std::string& path, const FileShape& shape = FileShape()) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  const float nocell[6] = {0, 0, 0, 0, 0, 0}, cell[6] = {30, 40, 50, 90, 90, 90};
  // The base crystal has an all-zero cell, so the cell the tests expect (b = 40) can only come
  // from the second crystal.
  MTZSET* base = MtzAddDataset(mtz, MtzAddXtal(mtz, "HKL_base", "HKL_base", nocell), "HKL_base", 0.0f);
  MTZXTAL* xtal = MtzAddXtal(mtz, "xtal", "proj", !shape.cell_values.empty() ? shape.cell_values.data() : shape.cell ? cell : nocell);
  MTZSET* d1 = MtzAddDataset(mtz, xtal, "d1", 1.0f);
  MTZSET* d2 = MtzAddDataset(mtz, xtal, "d2", 0.9f);
  // Without hkl the columns keep their labels H, K and L and lose only their type, and the reader
  // is still expected to find no index columns.
  const char* type = shape.hkl ? "H" : "R";
  // F and SIGF occur twice, so the label alone does not identify a column; the crystal and dataset
  // parts of a path decide.
  MTZCOL* cols[10] = {MtzAddColumn(mtz, base, "H", type),   MtzAddColumn(mtz, base, "K", type),
                      MtzAddColumn(mtz, base, "L", type),   MtzAddColumn(mtz, d1, "F", "F"),
                      MtzAddColumn(mtz, d1, "SIGF", "Q"),   MtzAddColumn(mtz, d1, "PHI", "P"),
                      MtzAddColumn(mtz, d1, "W", "W"),      MtzAddColumn(mtz, d1, "M_ISYM", "Y"),
                      MtzAddColumn(mtz, d2, "F", "F"),      MtzAddColumn(mtz, d2, "SIGF", "Q")};
  if (shape.symmetry) xtaltest::SetP212121(mtz->symmetry);
  // Comes after the operators are set, since it alters the second of them: its x then takes in a
  // whole y.
  if (shape.shear) mtz->symmetry.symop[1][0][1] = 1.0f;
  if (shape.reflections)
    for (int r = 0; r < kNrows; r++) zerv_lwrefl(mtz, &kRows[r].h, cols, 10, r + 1);
  // Record numbers start at 1 and go on from the table, 7 to 3006 for 3000 more. The indices
  // repeat after 5 x 7 x 3 = 105 rows, and l is at least 1, so (0, 0, 0) does not occur.
  for (int r = 0; r < shape.more; r++) {
    Row row = {float(r % 5), float(r % 7), float(1 + r % 3), 1, 1, 0, 1, 1, 1, 1};
    zerv_lwrefl(mtz, &row.h, cols, 10, kNrows + r + 1);
  }
  if (shape.far_index) {
    Row row = {500000, 0, 0, 1, 1, 0, 1, 1, 1, 1};
    zerv_lwrefl(mtz, &row.h, cols, 10, kNrows + shape.more + 1);
  }
  ASSERT_EQ(MtzPut(mtz, path.c_str()), 1);
  MtzFree(mtz);
  if (!shape.symm.empty()) {
    std::string bytes = qeltest::ReadFile(path);
    // With no SYMM record at all, first is npos, first + 1 wraps to 0 and the second search fails
    // too, so the one check below covers both.
    const size_t first = bytes.find("SYMM "), second = bytes.find("SYMM ", first + 1);
    ASSERT_NE(second, std::string::npos);
    // The record keeps its 80 bytes, 5 of keyword and 75 of text, so nothing behind it moves. "NOT
    // AN OPERATOR" has 15 characters and gets 60 blanks.
    bytes.replace(second + 5, 75, (shape.symm + std::string(75, ' ')).substr(0, 75));
    qeltest::WriteFile(path, bytes);
  }
}

class Reflections : public xtaltest::FileTest {
 protected:
  std::string Known() {
    std::string path = Path("known.mtz");
    WriteFile(path);
    return path;
  }
};

// Brings a phase into 0 to 2 pi, so that phases a full turn apart compare equal. fmod keeps the
// sign: -50 degrees stays -50 and becomes 310 with the turn added. Phases just either side of 0
// end up almost 2 pi apart, so this suits only expectations away from 0.
double Wrap(double phase) {
  double p = std::fmod(phase, 2 * kPi);
  return p < 0 ? p + 2 * kPi : p;
}

TEST_F(Reflections, ListsColumnsAndReflectionInfo) {
  xtalbridge::ReflectionFile file;
  file.open_read(Known());
  const std::vector<std::string> expected = {
      "/HKL_base/HKL_base/H H", "/HKL_base/HKL_base/K H", "/HKL_base/HKL_base/L H", "/xtal/d1/F F",
      "/xtal/d1/SIGF Q",       "/xtal/d1/PHI P",         "/xtal/d1/W W",          "/xtal/d1/M_ISYM Y",
      "/xtal/d2/F F",          "/xtal/d2/SIGF Q"};
  // Must stop the test on a mismatch, because the loop below indexes the reader's list by the
  // expected size.
  ASSERT_EQ(file.column_labels().size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    EXPECT_EQ(file.column_labels()[i], expected[i]);
    EXPECT_EQ(file.column_paths()[i], expected[i]);
  }
  clipper::HKL_info listed, bare;
  file.import_hkl_info(listed);
  file.import_hkl_info(bare, false);
  file.close_read();
  EXPECT_EQ(listed.spacegroup().spacegroup_number(), 19);
  EXPECT_EQ(listed.spacegroup().num_symops(), 4);
  EXPECT_NEAR(listed.cell().b(), 40.0, 1e-6);
  // The largest 1/d^2 is that of (1, 2, 5): 1/900 + 4/1600 + 25/2500.
  const double largest = 1.0 / 900 + 4.0 / 1600 + 25.0 / 2500;
  // The limit is set slightly finer than the outermost reflection, which therefore falls inside
  // it: d is 8.5714 A and the limit 8.5706 A.
  EXPECT_NEAR(listed.resolution().limit(), 0.9999 / std::sqrt(largest), 1e-5);
  // More than the file's six rows, because the list is generated for the cell, symmetry and limit
  // and not copied from the records. With false as the second argument it stays empty.
  EXPECT_GT(listed.num_reflections(), 10);
  EXPECT_EQ(bare.num_reflections(), 0);
  for (auto hkl : {clipper::HKL(1, 2, 3), clipper::HKL(1, 2, 5), clipper::HKL(0, 0, 2)})
    EXPECT_GE(listed.index_of(hkl), 0);
}

TEST_F(Reflections, ValuesPhasesAndMissingNumbers) {
  xtalbridge::ReflectionFile file;
  file.open_read(Known());
  clipper::HKL_info info;
  file.import_hkl_info(info);
  clipper::HKL_data<clipper::data32::F_sigF> fsig(info), fsig2(info), ff(info);
  clipper::HKL_data<clipper::data32::Phi_fom> phifom(info), phifom2(info);
  // The first path fits both datasets and is expected to give d1, the first match. Names in
  // brackets are split at blanks or commas, wildcards work in all three parts, and [F F] reads one
  // column into both halves of the pair.
  file.import_hkl_data(fsig, "/*/*/[F SIGF]");
  file.import_hkl_data(fsig2, "/xtal/d2/[F,SIGF]");
  file.import_hkl_data(ff, "/*/d*/[F F]");
  file.import_hkl_data(phifom, "/xtal/d1/[PHI,W]");
  file.import_hkl_data(phifom2, "/x*/*1/[P* W]");
  file.close_read();

  // Expected values are those of the unique reflection, with phases in degrees as in the file. For
  // the mate (-1, 2, -5) the half shifts along y and z give (k + l) / 2 turns; k + l is odd, which
  // adds 180 to 40. The Friedel mate turns 50 into -50.
  struct Expected {
    clipper::HKL hkl;
    float f, sigf, f2, phi_degrees, fom;
  } const rows[] = {
      {{1, 2, 3}, 10, 1, 110, 90, 0.5f},
      {{1, 2, 5}, 20, 2, 120, 40 + 180, 0.6f},
      {{2, 1, 3}, 30, 3, 130, -50, 0.7f},
      {{0, 0, 2}, 40, 4, kNan, 180, 1.0f},
  };
  for (auto const& e : rows) {
    SCOPED_TRACE(e.hkl.format());
    int index = info.index_of(e.hkl);
    ASSERT_GE(index, 0);
    EXPECT_FLOAT_EQ(fsig[index].f(), e.f);
    EXPECT_FLOAT_EQ(fsig[index].sigf(), e.sigf);
    EXPECT_FLOAT_EQ(ff[index].sigf(), e.f);
    // NaN compares unequal even to itself, so a missing amplitude has to be asked for with
    // missing().
    if (std::isnan(e.f2)) {
      EXPECT_TRUE(fsig2[index].missing());
    } else {
      EXPECT_FLOAT_EQ(fsig2[index].f(), e.f2);
    }
    EXPECT_NEAR(Wrap(phifom[index].phi()), Wrap(e.phi_degrees * kPi / 180), 1e-5);
    EXPECT_FLOAT_EQ(phifom[index].fom(), e.fom);
    EXPECT_EQ(phifom2[index].phi(), phifom[index].phi());
  }
  // Read back through symmetry, the mates give the values of the file.
  EXPECT_NEAR(Wrap(phifom[clipper::HKL(-1, 2, -5)].phi()), Wrap(40 * kPi / 180), 1e-5);
  EXPECT_NEAR(Wrap(phifom[clipper::HKL(-2, -1, -3)].phi()), Wrap(50 * kPi / 180), 1e-5);
  // Missing values stay missing; the reflection without an index went nowhere.
  int index = info.index_of(clipper::HKL(3, 0, 1));
  ASSERT_GE(index, 0);
  EXPECT_TRUE(fsig[index].missing());
  // The phase of this row is 10, but its weight is missing, and one missing half makes the pair
  // missing.
  EXPECT_TRUE(phifom[index].missing());
  EXPECT_FLOAT_EQ(fsig2[index].f(), 140);
  int present = 0;
  for (clipper::HKL_info::HKL_reference_index ih = info.first(); !ih.last(); ih.next())
    present += !fsig[ih].missing();
  // Of the six rows, one has no amplitude and one no index. The count also shows that no
  // reflection absent from the file was given a value.
  EXPECT_EQ(present, 4);
}

TEST_F(Reflections, FailuresAreClippersFatalMessage) {
  std::string known = Known();
  auto variant = [&](const char* name, FileShape shape) {
    std::string path = Path(name);
    WriteFile(path, shape);
    return path;
  };
  FileShape no_cell, no_symmetry, no_hkl, no_reflections, sheared, vast, flat, unbounded, far, garbage;
  garbage.symm = "NOT AN OPERATOR";
  vast.cell_values = {1e30f, 1e30f, 1e30f, 90, 90, 90};
  // With three angles of 120 degrees the axes lie in one plane: 1 - 3 cos^2 + 2 cos^3 = 1 - 3/4 -
  // 1/4 = 0, so the volume vanishes although each number looks plausible.
  flat.cell_values = {30, 30, 30, 120, 120, 120};
  unbounded.cell_values = {30, -40, 50, 90, 90, 90};
  // Edges at the longest taken, and a reflection at 0.2 A: a box of 10^18 indices to walk.
  far.cell_values = {1e5f, 1e5f, 1e5f, 90, 90, 90};
  // Index 500000 on an edge of 1e5 A has d = 0.2 A. The limit 0.9999 x 0.2 = 0.19998 A admits
  // indices up to 500050, and -500050 to 500050 makes the 1000101 of the message.
  far.far_index = true;
  sheared.shear = true;
  no_cell.cell = false;
  no_symmetry.symmetry = false;
  no_hkl.hkl = false;
  no_reflections.reflections = false;
  // Longer than a stream buffer, so that the cut is seen when the table is read.
  FileShape longer;
  longer.more = 3000;
  // Two files of the same shape, because each of the two cases cuts its own for good.
  std::string cut = variant("cut.mtz", longer);
  std::string cut_inside = variant("cut-inside.mtz", longer);
  struct Case {
    std::string open;
    const char* path;  // a list imported from this path, when set
    long truncate;  // bytes the file keeps after opening, when above 0
    // A part of the fatal text, enough to tell the case from the others. Which call raises it is
    // left open: opening, importing and closing all run inside the same try.
    std::string message;
  } const cases[] = {
      {Path("absent.mtz"), nullptr, 0, "ReflectionFile: cannot read MTZ file " + Path("absent.mtz") + ": Cannot open file"},
      {variant("nocell.mtz", no_cell), nullptr, 0, "has no valid cell"},
      {variant("vast.mtz", vast), nullptr, 0,
       "ReflectionFile: MTZ file " + Path("vast.mtz") + " has no valid cell (1e+30 "},  // as the records hold it
      {variant("vast.mtz", vast), nullptr, 0, "): its edges are not all between 0.01 and 100000 A"},
      {variant("flat.mtz", flat), nullptr, 0, "has no valid cell (30 30 30 120 120 120): it encloses almost no volume"},
      {variant("unbounded.mtz", unbounded), nullptr, 0, "has no valid cell (30 -40 50 90 90 90): its edges"},
      {variant("garbage.mtz", garbage), nullptr, 0,
       "ReflectionFile: cannot read MTZ file " + Path("garbage.mtz") + ": cannot read its SYMM record 2 (NOT AN OPERATOR)"},
      {variant("far.mtz", far), nullptr, 0,
       "ReflectionFile: MTZ file " + Path("far.mtz") +
           " would list its reflections on a box of 1000101 x 1000101 x 1000101 indices, past 2147483647"},
      {variant("nosym.mtz", no_symmetry), nullptr, 0, "has neither symmetry operators nor a space-group number"},
      {variant("nohkl.mtz", no_hkl), nullptr, 0, "has no H, K and L columns"},
      {variant("shear.mtz", sheared), nullptr, 0, "has symmetry operators that form no space group"},
      {variant("empty.mtz", no_reflections), nullptr, 0, "has no resolution limit"},
      {known, "/*/[F SIGF]", 0, "ReflectionFile: bad column path /*/[F SIGF] for MTZ file " + known},
      {known, "/*/*/[F SIGF", 0, "bad column path /*/*/[F SIGF for"},
      {known, "*/*/[F SIGF]", 0, "bad column path"},
      {known, "/*/*/[F]", 0, "ReflectionFile: column path /*/*/[F] names 1 columns where the list holds 2"},
      {known, "/*/*/[F SIGF W]", 0, "names 3 columns"},
      {known, "/*/*/[F NOPE]", 0, "ReflectionFile: no column NOPE of path /*/*/[F NOPE] in MTZ file " + known},
      {known, "/other/*/[F SIGF]", 0, "no column F of path"},
      {cut, "/*/*/[F SIGF]", 100, "ReflectionFile: MTZ file " + cut + " is cut short: 0 of 3006 reflections read (End of File)"},
      // Inside the table: 1000 whole records of ten columns and half of the next one.
      {cut_inside, "/*/*/[F SIGF]", 80 + 1000 * 40 + 20, "ReflectionFile: MTZ file " + cut_inside + " is cut short: 0 of 3006 reflections read (End of File)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.message);
    xtalbridge::ReflectionFile file;
    std::string text;
    auto got = qeltest::Capture([&] {
      try {
        file.open_read(c.open);
        clipper::HKL_info info;
        file.import_hkl_info(info);
        clipper::HKL_data<clipper::data32::F_sigF> list(info);
        if (c.path) file.import_hkl_data(list, c.path);
        // Has to sit between the imports and close_read, so that the header is already taken in
        // and only the reading of the table meets the cut. The message counts 0 reflections even
        // where 1000 whole records remain.
        if (c.truncate > 0) ASSERT_EQ(truncate(c.open.c_str(), c.truncate), 0);
        file.close_read();
      } catch (const clipper::Message_fatal& fatal) {
        text = fatal.text();
      }
    });
    // When nothing is thrown, text stays empty and this check fails, so a case cannot pass by
    // succeeding.
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_NE((got.out + got.err).find(text + "\n"), std::string::npos);  // printed before the throw
    // Nothing stays open: the object takes the next file.
    file.open_read(known);
    file.close_read();
  }
  xtalbridge::ReflectionFile closed;
  clipper::HKL_info info;
  bool thrown = false;
  qeltest::Capture([&] {
    try {
      closed.import_hkl_info(info);
    } catch (const clipper::Message_fatal&) {
      thrown = true;
    }
  });
  EXPECT_TRUE(thrown);
}

TEST_F(Reflections, AReaderDestroyedOpenFillsItsLists) {
  // Declared outside the block so that they outlive the reader: its destructor fills them.
  clipper::HKL_info info;
  clipper::HKL_data<clipper::data32::F_sigF> fsig;
  {
    xtalbridge::ReflectionFile file;
    file.open_read(Known());
    file.import_hkl_info(info);
    fsig.init(info, info.cell());
    file.import_hkl_data(fsig, "/*/*/[F SIGF]");
  }
  const int index = info.index_of(clipper::HKL(1, 2, 3));
  ASSERT_GE(index, 0);
  EXPECT_FLOAT_EQ(fsig[index].f(), 10.0f);
  EXPECT_FLOAT_EQ(fsig[index].sigf(), 1.0f);

  // A file cut short after opening: the failure is printed on standard error, nothing thrown.
  FileShape longer;
  longer.more = 3000;
  const std::string cut = Path("cut.mtz");
  WriteFile(cut, longer);
  bool thrown = false;
  auto got = qeltest::Capture([&] {
    try {
      // The lists come before the reader on purpose. Locals are destroyed in reverse order, so the
      // reader goes first, while the lists it fills still exist.
      clipper::HKL_info cut_info;
      clipper::HKL_data<clipper::data32::F_sigF> cut_list;
      xtalbridge::ReflectionFile file;
      file.open_read(cut);
      file.import_hkl_info(cut_info);
      cut_list.init(cut_info, cut_info.cell());
      file.import_hkl_data(cut_list, "/*/*/[F SIGF]");
      ASSERT_EQ(truncate(cut.c_str(), 100), 0);
    } catch (...) {
      thrown = true;
    }
  });
  EXPECT_FALSE(thrown);
  EXPECT_NE(got.err.find("ReflectionFile: MTZ file " + cut + " is cut short"), std::string::npos) << got.err;
}

TEST_F(Reflections, OpensTheFileNamedAndNotAVariable) {
  // A file named like a set variable is that file, not the variable's value.
  ASSERT_NE(std::getenv("HOME"), nullptr);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // The name has to be bare, without a directory, to look like a variable, so the test moves to
  // where the file lies.
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  WriteFile(Path("HOME"));
  xtalbridge::ReflectionFile file;
  bool opened = true;
  qeltest::Capture([&] {
    try {
      file.open_read("HOME");
    } catch (const clipper::Message_fatal&) {
      opened = false;
    }
  });
  // Goes back before the result is checked: a failed ASSERT would otherwise leave the process in
  // the test's directory for the tests that follow. For the same reason the catch only notes the
  // failure.
  ASSERT_EQ(chdir(here), 0);
  ASSERT_TRUE(opened);
  EXPECT_EQ(file.column_labels().size(), 10u);
  file.close_read();
}

TEST_F(Reflections, UnchangedUnderACommaLocale) {
  std::string path = Known();
  auto read = [&] {
    xtalbridge::ReflectionFile file;
    file.open_read(path);
    clipper::HKL_info info;
    file.import_hkl_info(info);
    clipper::HKL_data<clipper::data32::Phi_fom> phifom(info);
    file.import_hkl_data(phifom, "/*/*/[PHI W]");
    file.close_read();
    return std::make_pair(info.resolution().limit(), phifom[info.index_of(clipper::HKL(1, 2, 5))].phi());
  };
  auto plain = read();
  qeltest::ScopedCLocale comma;
  // If no comma locale could be set, both readings would run under the same one and the comparison
  // would prove nothing.
  ASSERT_TRUE(comma.active());
  auto under_comma = read();
  comma.Restore();
  EXPECT_EQ(plain, under_comma);
}

}  // namespace
