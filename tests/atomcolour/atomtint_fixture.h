#ifndef QEL_TESTS_ATOMTINT_FIXTURE_H
#define QEL_TESTS_ATOMTINT_FIXTURE_H

// The colour table, colour comparisons and small coordinate files shared by the atom colour
// tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "support/huemath/rgbreps.h"
#include "tests/harness/capture.h"

namespace tinttest {

// Colour numbers of the test table.
enum { kBlack, kMagenta, kYellow, kWhite, kRed, kGreen, kBlue, kGlass, kDefault };

using Colour = std::vector<double>;

// Takes a colour the library handed out and frees it.
inline Colour Take(double* p) {
  std::unique_ptr<double[]> owned(p);
  return Colour(p, p + 4);
}

inline void ExpectColour(Colour const& actual, Colour const& expected, double tol = 1e-12) {
  ASSERT_EQ(actual.size(), 4u);
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual[j], expected[j], tol) << "component " << j;
}

// Every test starts with the same process-wide colour table and leaves it empty.
class ColourTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string const path = dir_.file("colours.txt");
    qeltest::WriteFile(path,
                       "black,0,0,0,1\nmagenta,1,0,1,1\nyellow,1,1,0,1\nwhite,1,1,1,1\n"
                       "red,1,0,0,1\ngreen,0,1,0,1\nblue,0,0,1,1\nglass,0.2,0.4,0.6,0.5\n");
    ASSERT_TRUE(RGBReps::SetFile(path.c_str()));
  }
  void TearDown() override {
    RGBReps::colours.clear();
    RGBReps::hsv.clear();
    RGBReps::string_colours.clear();
    RGBReps::colours_name_map.clear();
  }

  qeltest::TempDir dir_;
};

// One ATOM record; name in its four PDB columns (" CA "), element right-justified.
inline std::string AtomLine(int serial, const char* name, char altLoc, const char* resName,
                            int resSeq, double x, double y, double z, const char* element) {
  char line[96];
  std::snprintf(line, sizeof line,
                "%-6s%5d %-4s%c%3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n", "ATOM",
                serial, name, altLoc, resName, 'A', resSeq, x, y, z, 1.0, 20.0, element);
  return line;
}

// A coordinate manager read from PDB text, with access to its live selections.
class TestManager : public mmdb::Manager {
 public:
  int SelectionCount() const {
    int live = 0;
    for (int i = 0; i < nSelections; ++i) live += mask[i] != nullptr;
    return live;
  }
};

inline std::unique_ptr<TestManager> ReadPdb(qeltest::TempDir const& dir, std::string const& text) {
  mmdb::InitMatType();
  std::string const path = dir.file("model.pdb");
  qeltest::WriteFile(path, text + "END\n");
  auto manager = std::make_unique<TestManager>();
  EXPECT_EQ(manager->ReadCoorFile(path.c_str()), mmdb::Error_NoError);
  return manager;
}

// A selection of every atom of the model.
inline int SelectAll(mmdb::Manager* m) {
  const int h = m->NewSelection();
  m->Select(h, mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "*", "*",
            "*", mmdb::SKEY_NEW);
  return h;
}

}  // namespace tinttest

#endif
