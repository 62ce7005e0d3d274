// Printed reports of the coordinate manager and the array printers.

#include <functional>
#include <iomanip>
#include <iostream>
#include <locale>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/molecule/chainsmith_mmut_fixture.h"

namespace {

using moltest::Pdb;
using moltest::Read;
using moltest::SelectAll;
using moltest::SelectCid;
using qeltest::Capture;

// The headings are compared byte for byte. This one ends right after its rule, while the three
// below also include a blank line, so the spacing belongs to the expected text.
const char kSequenceHead[] = "\n        Amino Acid Sequence\n        -------------------\n";
const char kResidueHead[] = "\n          Residue Composition\n          -------------------\n\n";
const char kAtomHead[] = "\n          Atomic Composition\n          ------------------\n\n";
const char kBValueHead[] = "\nAverage B-Value per Residue\n-----------------------------\n\n";

// Two waters and one atom of a ligand that the residue table does not know, which gives three
// residues but just one line in the residue report.
Pdb WatersAndAtp() {
  return Pdb()
      .Atom(" O  ", "HOH", 'W', "1", 0.0, 0.0, 0.0, " O")
      .Atom(" O  ", "HOH", 'W', "2", 3.0, 0.0, 0.0, " O")
      .Atom(" PG ", "ATP", 'L', "1", 6.0, 0.0, 0.0, " P");
}

TEST(MmutReports, CompositionAndSequence) {
  auto pep = Read(Pdb().Dipeptide());
  auto wat = Read(WatersAndAtp());
  // A selection handle is valid for the manager that made it, so `waters` goes with `wat` and the
  // other two with `pep`.
  int const all = SelectAll(*pep), none = SelectCid(*pep, "/1/Z/*/*"), waters = SelectAll(*wat);
  struct Case {
    const char* what;
    std::function<void()> report;
    std::string text;
  } const cases[] = {
      {"sequence", [&] { pep->PrintSequence(all); }, std::string(kSequenceHead) + "AG\n"},
      {"empty sequence", [&] { pep->PrintSequence(none); }, std::string(kSequenceHead) + "\n"},
      {"waters sequence", [&] { wat->PrintSequence(waters); }, std::string(kSequenceHead) + "OO?\n"},
      {"residues", [&] { pep->PrintResidueComposition(all); },
       std::string(kResidueHead) + "ALA: 1\nGLY: 1\n"},
      {"waters under WAT", [&] { wat->PrintResidueComposition(waters); },
       std::string(kResidueHead) + "WAT: 2\n"},
      {"no residues", [&] { pep->PrintResidueComposition(none); }, kResidueHead},
      {"elements", [&] { pep->PrintAtomicComposition(all); },
       std::string(kAtomHead) + " C: 5\n N: 2\n O: 2\n"},
      {"water elements", [&] { wat->PrintAtomicComposition(waters); },
       std::string(kAtomHead) + " O: 2\n P: 1\n"},
      {"no B-values without crystal data", [&] { pep->PrintBValues(all); },
       "Cannot calculate B-values without crystallographic data\n"},
  };
  // Zero counts print no line, so an empty selection leaves the bare heading; the sequence report
  // still ends its empty line. The missing-crystal message is expected on standard output, not on
  // the error stream.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Capture(c.report).out, c.text);
  }
}

// The library reports crystal data only once it resolves CRYST1's space group from the table.
TEST(MmutReports, BValuesWithCrystalData) {
  auto mgr = Read(Pdb().Cryst1().Dipeptide());
  // Without crystal data PrintBValues prints its refusal instead of a table, so the comparison
  // below would say little about the means.
  ASSERT_TRUE(mgr->isCrystInfo());
  // Residues are numbered from 0 in selection order, not by their number in the file: residue 1 of
  // the chain prints as 0.
  EXPECT_EQ(Capture([&] { mgr->PrintBValues(SelectAll(*mgr)); }).out,
            std::string(kBValueHead) +
                "nrestot: 2\n"
                "Residue Number: 0 Average B-Value: 20\n"
                "Residue Number: 1 Average B-Value: 50\n");
  // No residue line for an empty selection, though it counts as one residue.
  EXPECT_EQ(Capture([&] { mgr->PrintBValues(SelectCid(*mgr, "/1/Z/*/*")); }).out,
            std::string(kBValueHead) + "nrestot: 1\n");
}

// The bracket after Atom holds model, chain, residue name and residue number. An element the
// library does not know prints atomic number -1 and weight 0, so adding the second atom leaves the
// total at 1.0079.
TEST(MmutReports, ListAtomInfo) {
  auto mgr = Read(Pdb()
                      .Atom(" H  ", "ALA", 'A', "1", 1.5, -2.25, 3.0, " H")
                      .Atom(" X  ", "UNK", 'B', "7", 0.125, 10.0, -0.5, "XX"));
  std::string const h =
      "Atom(1,A,ALA,1):  (Name  H  ) (Symbol  H) (Charge 0) (Atomic Number 1) (Atomic Weight "
      "1.0079) (Co-ords 1.5, -2.25, 3)\n";
  std::string const x =
      "Atom(1,B,UNK,7):  (Name  X  ) (Symbol XX) (Charge 0) (Atomic Number -1) (Atomic Weight 0) "
      "(Co-ords 0.125, 10, -0.5)\n";
  EXPECT_EQ(Capture([&] { mgr->ListAtomInfo(SelectCid(*mgr, "/1/A/*/*")); }).out,
            h + "Total Molecular Weight 1.0079\n");
  EXPECT_EQ(Capture([&] { mgr->ListAtomInfo(SelectAll(*mgr)); }).out,
            h + x + "Total Molecular Weight 1.0079\n");
  EXPECT_EQ(Capture([&] { mgr->ListAtomInfo(SelectCid(*mgr, "/1/Z/*/*")); }).out,
            "Total Molecular Weight 0\n");
}

// The reports keep their number format whatever state and locale other code left on std::cout.
TEST(MmutReports, IndependentOfTheStateOfStandardOutput) {
  auto mgr = Read(Pdb().Atom(" H  ", "ALA", 'A', "1", 1.5, -2.25, 3.0, " H"));
  int const sel = SelectAll(*mgr);
  // Reference text, taken before the stream is altered; the altered run must equal it exactly.
  std::string const plain = Capture([&] { mgr->ListAtomInfo(sel); }).out;
  // A stream without a buffer serves as a holder for the format flags and precision, which copyfmt
  // moves in and out.
  std::ios saved(nullptr);
  saved.copyfmt(std::cout);
  std::locale const before = std::cout.getloc();
  std::string changed;
  // std::locale throws runtime_error when the system lacks the named locale. Catching it lets the
  // restoring lines below run either way.
  try {
    std::cout.imbue(std::locale("de_DE.UTF-8"));
    // If the report used this state, 1.5 would come out as +1,50.
    std::cout << std::fixed << std::setprecision(2) << std::showpos;
    changed = Capture([&] { mgr->ListAtomInfo(sel); }).out;
  } catch (std::runtime_error const&) {
    ADD_FAILURE() << "de_DE.UTF-8 is not installed";
  }
  // Restoring comes before the comparison so that later tests find the stream as it was. imbue is
  // needed after copyfmt because it also resets the locale of the stream's buffer, which copyfmt
  // leaves alone.
  std::cout.copyfmt(saved);
  std::cout.imbue(before);
  EXPECT_EQ(changed, plain);
}

// Fields are ten wide, six to a line, and a blank line closes the array. Thirteen values from -20
// to 100 make two full lines and one with a single value. Exactly six must not produce an
// additional empty line, and none leaves just the closing newline.
TEST(MmutArrays, OneDimensional) {
  int ints[13];
  for (int i = 0; i < 13; ++i) ints[i] = i * 10 - 20;
  std::string const row6 = "       -20       -10         0        10        20        30\n";
  std::string const row12 = "        40        50        60        70        80        90\n";
  EXPECT_EQ(Capture([&] { printintp(ints, 13); }).out, row6 + row12 + "       100\n\n");
  EXPECT_EQ(Capture([&] { printintp(ints, 6); }).out, row6 + "\n");
  EXPECT_EQ(Capture([&] { printintp(ints, 0); }).out, "\n");

  // Six significant digits; a value wider than its field runs into the next.
  double reals[] = {1.5, -2.25, 1e-7, 123456789.0, 3.0, 0.1, 2.0 / 3.0};
  EXPECT_EQ(Capture([&] { printrealp(reals, 7); }).out,
            "       1.5     -2.25     1e-071.23457e+08         3       0.1\n"
            "  0.666667\n\n");
}

TEST(MmutArrays, Rows) {
  // Seven columns force a wrap inside a row. Each row prints its own title and closing blank line,
  // and one more newline ends the whole table.
  int r0[] = {1, 2, 3, 4, 5, 6, 7}, r1[] = {8, 9, 10, 11, 12, 13, 14};
  int* ints[] = {r0, r1};
  EXPECT_EQ(Capture([&] { printintpp(ints, 2, 7); }).out,
            "Row: 0\n"
            "         1         2         3         4         5         6\n"
            "         7\n"
            "\n"
            "Row: 1\n"
            "         8         9        10        11        12        13\n"
            "        14\n"
            "\n"
            "\n");
  double d0[] = {0.5}, d1[] = {-1.25};
  double* reals[] = {d0, d1};
  // With a column count of 0 the titles and blank lines remain but no value is read.
  EXPECT_EQ(Capture([&] { printrealpp(reals, 2, 0); }).out, "Row: 0\n\nRow: 1\n\n\n");
  EXPECT_EQ(Capture([&] { printrealpp(reals, 2, 1); }).out,
            "Row: 0\n       0.5\n\nRow: 1\n     -1.25\n\n\n");
  // With no rows just the final newline is left, although the pointer array still has two entries.
  EXPECT_EQ(Capture([&] { printrealpp(reals, 0, 1); }).out, "\n");
}

}  // namespace
