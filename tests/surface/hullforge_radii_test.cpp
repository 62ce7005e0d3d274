/*
 * Checks a table of atom radii and the function that stores a radius from it on the atoms of a
 * selection. The tests build a small Model from AtomLine values, pass its manager and a selection
 * handle to CXXUtils::assignUnitedAtomRadius, and read the result back by way of StoredRadius. The
 * value travels under the registered name "PerAtomRadius", so registration has to come before
 * reading. Printed text is taken with qeltest::Capture, because an atom without a matching row is
 * reported there and not through an error. Table radii are floats while stored ones are doubles,
 * so expected values are widened floats.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include <mmdb2/mmdb_manager.h>

#include "surface/CXXUtils.h"
#include "tests/harness/capture.h"
#include "tests/surface/hullforge_model.h"

namespace {

using hullforgetest::AtomLine;
using hullforgetest::Model;

// Looks the handle up by name on every call, so the radius must already be registered with this
// manager. The start value of -1 is no radius any test expects, so a read that stores nothing
// cannot pass for a good one.
double StoredRadius(mmdb::Manager* m, mmdb::Atom* atom) {
  int const h = m->GetUDDHandle(mmdb::UDR_ATOM, "PerAtomRadius");
  double r = -1;
  EXPECT_EQ(atom->GetUDData(h, r), 0);
  return r;
}

TEST(UnitedAtomRadii, TableRowsAndNameLayout) {
  // The count is asserted first because the rows below are indexed directly, up to 629, the last
  // of 630.
  ASSERT_EQ(CXXUtils::nAtomRadii, 630);
  const CXXUtils::AtomRadius* t = CXXUtils::unitedAtomRadii;
  struct Row {
    int index;
    const char* atom;
    const char* residue;
    float radius;
  } const rows[] = {
      {0, " CA ", "GLY", 2.04f},   {1, " CA ", "*  ", 1.99f},  {98, " OH2", "WAT", 1.85f},
      {99, "HG  ", "ASP", 1.6f},   {114, " #HD2", "ASN", 1.2f}, {629, " P* ", "*  ", 2.14f},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(t[r.index].atomName, r.atom) << r.index;
    EXPECT_EQ(t[r.index].residueName, r.residue) << r.index;
    EXPECT_EQ(t[r.index].radius, r.radius) << r.index;
  }
  // Names starting with H or D are left-justified in four characters, Ti too; all others
  // carry one leading space, so four-letter ones take five.
  for (int i = 0; i < CXXUtils::nAtomRadii; ++i) {
    const std::string& a = t[i].atomName;
    // A short name ends the test here, before its first two characters are examined.
    ASSERT_GE(a.size(), 4u) << i;
    EXPECT_EQ(t[i].residueName.size(), 3u) << i;
    if (a[0] == 'H' || a[0] == 'D' || a == "Ti  ") {
      EXPECT_EQ(a.size(), 4u) << i;
    } else {
      EXPECT_EQ(a[0], ' ') << i;
      EXPECT_NE(a[1], ' ') << i;
      // The last non-blank position plus one is the length without trailing blanks. " #HD2" gives
      // 5 and must be five characters long, while " CA " gives 3 and must be padded to four.
      EXPECT_EQ(a.size(), a.find_last_not_of(' ') + 1 == 5 ? 5u : 4u) << a;
    }
  }
}

// Row order decides the radius: " CA " in GLY meets its own row 0 and gets 2.04, whereas in ALA it
// passes on to the wildcard row 1 and gets 1.99. Moving a wildcard ahead of a specific row, or the
// reverse, changes results here.
TEST(UnitedAtomRadii, AssignedFromTheFirstMatchingRow) {
  struct Case {
    AtomLine atom;
    float radius;  // the row's float, stored widened
  } const cases[] = {
      {{" CA ", "GLY", "C", 0, 0, 0}, 2.04f},  // a row for this residue
      {{" CA ", "ALA", "C", 1, 0, 0}, 1.99f},  // wildcard
      {{" CB ", "ALA", "C", 2, 0, 0}, 2.09f},
      {{" CB ", "SER", "C", 3, 0, 0}, 2.04f},
      {{" CA ", "CBX", "C", 4, 0, 0}, 1.99f},  // the later CBX row is hidden by the wildcard
      {{" CB ", "UNK", "C", 5, 0, 0}, 2.04f},
      {{" O  ", "HOH", "O", 6, 0, 0}, 1.75f},  // water rows come after the wildcard O
      {{" O  ", "WAT", "O", 7, 0, 0}, 1.75f},
      {{" OH2", "WAT", "O", 8, 0, 0}, 1.85f},
      {{"HG  ", "CYS", "H", 9, 0, 0}, 1.6f},   // the earlier of two CYS rows
      {{"HG  ", "SER", "H", 10, 0, 0}, 1.6f},
      {{"HH  ", "TYR", "H", 11, 0, 0}, 1.6f},
      {{"HG1 ", "THR", "H", 12, 0, 0}, 1.6f},
      {{"HA  ", "ALA", "H", 13, 0, 0}, 1.6f},  // hydrogen, wildcard
      {{"H   ", "GLY", "H", 14, 0, 0}, 1.2f},
      {{" N1 ", "A", "N", 15, 0, 0}, 1.84f},   // nucleic-acid bases, one-letter residues
      {{" C5M", "T", "C", 16, 0, 0}, 2.09f},
      {{" O6 ", "G", "O", 17, 0, 0}, 1.75f},
      {{" C8 ", "NT", "C", 18, 0, 0}, 2.09f},
      {{" FE ", "HEM", "FE", 19, 0, 0}, 2.27f},
      {{" C_3", "LIG", "C", 20, 0, 0}, 1.94f},  // generic types
      {{" P  ", "A", "P", 21, 0, 0}, 2.14f},
      {{" Zn ", "ZN", "ZN", 22, 0, 0}, 2.27f},
  };
  std::vector<AtomLine> atoms;
  for (const Case& c : cases) atoms.push_back(c.atom);
  Model model(atoms);
  int const all = model.SelectAll();
  std::vector<mmdb::Atom*> const selected = model.Atoms(all);
  // Atoms and cases are paired by index from here on, so a lost atom must stop the test.
  ASSERT_EQ(selected.size(), atoms.size());
  qeltest::Captured const out =
      qeltest::Capture([&] { EXPECT_EQ(CXXUtils::assignUnitedAtomRadius(model.manager(), all), 0); });
  // Silence shows that each case found a row; an atom given the default would have printed a
  // message.
  EXPECT_EQ(out.out, "");
  for (size_t i = 0; i < selected.size(); ++i) {
    EXPECT_EQ(StoredRadius(model.manager(), selected[i]), static_cast<double>(cases[i].radius))
        << "[" << cases[i].atom.name << "] in " << cases[i].atom.residue;
  }
  // This is 1.99f written out as a double, which pins that the table's float is widened and not
  // rounded to 1.99.
  EXPECT_EQ(StoredRadius(model.manager(), selected[1]), 1.9900000095367432);
}

// Blanks count in the match: "CA  " does not find the " CA " row of GLY. The default is compared
// with the double 1.8, which differs from a widened 1.8f.
TEST(UnitedAtomRadii, UnmatchedAtomsGetTheDefaultAndAMessage) {
  Model model({{" XX ", "ALA", "C", 0, 0, 0}, {"CA  ", "GLY", "C", 1, 0, 0},
               {" CA ", "GLY", "C", 2, 0, 0}});
  std::vector<mmdb::Atom*> const atoms = model.Atoms(model.SelectAll());
  qeltest::Captured const out = qeltest::Capture(
      [&] { CXXUtils::assignUnitedAtomRadius(model.manager(), model.SelectAll()); });
  EXPECT_EQ(out.out,
            "Not able to match atom : XX :ALA:\n"
            "Not able to match atom :CA  :GLY:\n");
  EXPECT_EQ(StoredRadius(model.manager(), atoms[0]), 1.8);
  EXPECT_EQ(StoredRadius(model.manager(), atoms[1]), 1.8);
  EXPECT_EQ(StoredRadius(model.manager(), atoms[2]), static_cast<double>(2.04f));
}

TEST(UnitedAtomRadii, RegistrationIsRepeatedAndValuesOverwritten) {
  Model model({{" CA ", "GLY", "C", 0, 0, 0}});
  mmdb::Manager* m = model.manager();
  int const h = m->RegisterUDReal(mmdb::UDR_ATOM, "PerAtomRadius");
  EXPECT_EQ(m->RegisterUDReal(mmdb::UDR_ATOM, "PerAtomRadius"), h);
  mmdb::Atom* const atom = model.Atoms(model.SelectAll())[0];
  // A value that no row yields is stored first, so the final check proves it was replaced.
  atom->PutUDData(h, 5.0);
  CXXUtils::assignUnitedAtomRadius(m, model.SelectAll());
  CXXUtils::assignUnitedAtomRadius(m, model.SelectAll());
  EXPECT_EQ(m->GetUDDHandle(mmdb::UDR_ATOM, "PerAtomRadius"), h);
  EXPECT_EQ(StoredRadius(m, atom), static_cast<double>(2.04f));
}

TEST(UnitedAtomRadii, EmptySelectionRegistersOnly) {
  Model model({{" CA ", "GLY", "C", 0, 0, 0}});
  mmdb::Manager* m = model.manager();
  qeltest::Captured const out =
      qeltest::Capture([&] { CXXUtils::assignUnitedAtomRadius(m, model.Select("/*/B/*/*")); });
  EXPECT_EQ(out.out, "");
  int const h = m->GetUDDHandle(mmdb::UDR_ATOM, "PerAtomRadius");
  // A positive handle shows that the name was registered although no atom was visited; the atom
  // itself then reports that it holds no data.
  EXPECT_GT(h, 0);
  double r = 0;
  EXPECT_EQ(model.Atoms(model.SelectAll())[0]->GetUDData(h, r), mmdb::UDDATA_NoData);
}

TEST(UnitedAtomRadii, ReformattedAsInitialiserText) {
  qeltest::Captured const out = qeltest::Capture([] { CXXUtils::reformatAtomRadii(); });
  std::istringstream lines(out.out);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 630u);
  // Names with a leading space gain a second one in the printed text, so " CA " becomes "  CA ",
  // while left-justified names such as "HG  " stay as they are.
  EXPECT_EQ(all[0], "{ \"  CA \", \"GLY\", 2.04},");
  EXPECT_EQ(all[98], "{ \"  OH2\", \"WAT\", 1.85},");
  EXPECT_EQ(all[99], "{ \"HG  \", \"ASP\", 1.6},");
  EXPECT_EQ(all[114], "{ \"  #HD2\", \"ASN\", 1.2},");
  for (const std::string& line : all) {
    if (line.find("Ti") != std::string::npos) {
      EXPECT_EQ(line, "{ \"Ti  \", \"*  \", 2.27},");
    }
    if (line.find("C*") != std::string::npos) {
      // The radius 2 appears without decimals, as a stream prints a float by default.
      EXPECT_EQ(line, "{ \"  C* \", \"*  \", 2},");
    }
  }
}

}  // namespace
