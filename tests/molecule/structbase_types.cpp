/*
 * Checks the records a compound structure is made of, and the two functions that take a text or a
 * number out of a CIF loop. The record tests cover starting values, cutting of long texts, atom
 * names, lookup by name and ownership of added records. The CIF tests share one small table, and a
 * successful read consumes its cell, so the order of the calls within each test matters.
 */
#include <cfloat>
#include <cstring>

#include <gtest/gtest.h>

#include "molecule/structbase/sbcif.h"
#include "molecule/structbase/sbstructure.h"
#include "tests/harness/capture.h"
#include "tests/molecule/dictfixtures.h"

namespace {

TEST(SBTypes, Defaults) {
  CSBAtom a;
  EXPECT_STREQ(a.name, "");
  EXPECT_STREQ(a.altName, "");
  EXPECT_STREQ(a.element, "");
  EXPECT_STREQ(a.energyType, "");
  EXPECT_EQ(a.charge, 0.0);
  EXPECT_EQ(a.chirality, 'N');
  // Coordinates start at the lowest finite double and not at 0, so an atom without a position
  // differs from one at the origin.
  EXPECT_EQ(a.x, -DBL_MAX);
  EXPECT_EQ(a.y, -DBL_MAX);
  EXPECT_EQ(a.z, -DBL_MAX);

  CSBBond b;
  EXPECT_EQ(b.atom1, 0);
  EXPECT_EQ(b.atom2, 0);
  // A bond is single until told otherwise; the other numbers of a bond start at 0.
  EXPECT_EQ(b.order, 1);
  EXPECT_EQ(b.length, 0.0);
  EXPECT_EQ(b.length_esd, 0.0);
  CSBAngle g;
  EXPECT_EQ(g.atom3, 0);
  EXPECT_EQ(g.angle_esd, 0.0);
  CSBTorsion t;
  EXPECT_EQ(t.atom4, 0);
  EXPECT_EQ(t.torsion_esd, 0.0);

  CSBStructure s;
  EXPECT_STREQ(s.compoundID, "");
  EXPECT_TRUE(s.Formula.empty() && s.Name.empty() && s.Synonym.empty() && s.Charge.empty());
  EXPECT_EQ(s.xyz_source, 'N');
  EXPECT_EQ(s.nAtoms + s.nBonds + s.nAngles + s.nTorsions, 0);
  EXPECT_TRUE(s.chirals.empty());
}

TEST(SBTypes, TextsCutToTheirFieldAndTerminated) {
  CSBAtom a;
  // Terminators must come from the setters.
  std::memset(a.name, 'x', sizeof a.name);
  std::memset(a.altName, 'x', sizeof a.altName);
  std::memset(a.energyType, 'x', sizeof a.energyType);
  std::memset(a.element, 'x', sizeof a.element);
  // 26 letters are cut to 20, the energy type to 8 and the element to 9, each followed by a
  // terminator that overwrites one of the x characters.
  a.SetName("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  a.SetAltName("abcdefghijklmnopqrstuvwxyz");
  a.SetEnergyType("TYPE123456");
  a.SetElement("ABCDEFGHIJKL");
  EXPECT_STREQ(a.name, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_STREQ(a.altName, "abcdefghijklmnopqrst");
  EXPECT_STREQ(a.energyType, "TYPE1234");
  EXPECT_STREQ(a.element, "ABCDEFGHI");
  // A one-letter element is set to the right in two columns, and nothing of the longer text before
  // it may remain.
  a.SetElement("C");
  EXPECT_STREQ(a.element, " C");
  a.SetElement("CL");
  EXPECT_STREQ(a.element, "CL");

  CSBStructure s;
  s.SetCompoundID("A_VERY_LONG_COMPOUND_IDENTIFIER");
  EXPECT_STREQ(s.compoundID, "A_VERY_LONG_COMPOUND");
}

TEST(SBTypes, AtomIsCopyable) {
  CSBAtom a;
  a.SetName("CA");
  a.x = 1.5;
  CSBAtom b(a);
  // Changing the original after the copy shows that the copy holds its own text and does not point
  // into the original.
  a.SetName("CB");
  EXPECT_STREQ(b.name, "CA");
  EXPECT_EQ(b.x, 1.5);
}

TEST(SBTypes, PdbNames) {
  // GetPDBName works from the name: up to three characters get a leading blank and are filled to
  // four, and HG12 uses all four columns. GetOldPDBName returns the alternative name instead,
  // whatever the name is.
  const struct {
    const char* name;
    const char* pdb;
  } cases[] = {{"CA", " CA "}, {"N", " N  "}, {"OXT", " OXT"}, {"HG12", "HG12"}, {"", "    "}};
  for (const auto& c : cases) {
    CSBAtom a;
    a.SetName(c.name);
    a.SetAltName("2HB ");
    EXPECT_EQ(a.GetPDBName(), c.pdb) << c.name;
    EXPECT_EQ(a.GetOldPDBName(), "2HB ");
  }
}

TEST(SBTypes, AtomLookupIsOneBasedAndLastWins) {
  CSBStructure s;
  for (const char* n : {"N", "CA", "C", "CA"}) {
    CSBAtom* a = new CSBAtom;
    a->SetName(n);
    s.AddAtom(a);
  }
  EXPECT_EQ(s.nAtoms, 4);
  EXPECT_EQ(s.GetAtomNo("N"), 1);
  EXPECT_EQ(s.GetAtomNo("C"), 3);
  // CA was added as atoms 2 and 4, and the later one is found. Because numbering starts at 1, 0 is
  // free to mean "not found", also for an empty or null name.
  EXPECT_EQ(s.GetAtomNo("CA"), 4);
  EXPECT_EQ(s.GetAtomNo("CB"), 0);
  EXPECT_EQ(s.GetAtomNo(""), 0);
  EXPECT_EQ(s.GetAtomNo(nullptr), 0);
}

// The structure owns what is added (a leak or double free shows under the sanitizers).
TEST(SBTypes, AddedRecordsAreOwnedInOrder) {
  auto* s = new CSBStructure;
  CSBBond* b1 = new CSBBond;
  CSBBond* b2 = new CSBBond;
  s->AddBond(b1);
  // A null record is ignored: it takes no place, so b2 follows b1 directly and the count stays at
  // 2.
  s->AddBond(nullptr);
  s->AddBond(b2);
  s->AddAngle(new CSBAngle);
  s->AddTorsion(new CSBTorsion);
  s->AddAtom(new CSBAtom);
  EXPECT_EQ(s->nBonds, 2);
  EXPECT_EQ(s->Bond[0], b1);
  EXPECT_EQ(s->Bond[1], b2);
  EXPECT_EQ(s->nAngles, 1);
  EXPECT_EQ(s->nTorsions, 1);
  EXPECT_EQ(s->nAtoms, 1);
  // Frees the added records too, so the test must not delete b1 or b2 itself.
  delete s;
}

// Rows count from 0. Row 1 has a text too long for the buffers below; row 2 is quoted, so that its
// leading blanks are part of the value.
constexpr const char* kValues = R"(data_v
loop_
_v.text
_v.real
row0 1.75
abcdefghijkl .
'  +2.5e1' ?
x abc
y 1.5x
)";

TEST(SBCif, StringIsCutTerminatedAndConsumed) {
  auto data = dictfix::ReadCifData(kValues);
  ASSERT_TRUE(data);
  mmdb::mmcif::Loop* loop = data->GetLoop("_v");
  ASSERT_TRUE(loop);
  char buf[6];
  std::memset(buf, '#', sizeof buf);
  // The size includes the terminator, so 5 leaves room for "abcd". Cutting the value still counts
  // as success, and the cell is consumed all the same.
  EXPECT_EQ(QelCIFGetString(buf, loop, "text", 1, 5, "dflt"), 0);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_NE(QelCIFGetString(buf, loop, "text", 1, 5, "dflt"), 0);  // consumed
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(QelCIFGetString(buf, loop, "text", 0, 6, ""), 0);
  EXPECT_STREQ(buf, "row0");
  // Missing tag, row, loop, and the "no value" marks, all give the default.
  EXPECT_NE(QelCIFGetString(buf, loop, "none", 0, 6, "d"), 0);
  EXPECT_STREQ(buf, "d");
  EXPECT_NE(QelCIFGetString(buf, loop, "text", 9, 6, nullptr), 0);
  EXPECT_STREQ(buf, "");
  // The default obeys the size as well: eight letters are cut to five.
  EXPECT_NE(QelCIFGetString(buf, nullptr, "text", 0, 6, "abcdefgh"), 0);
  EXPECT_STREQ(buf, "abcde");
  EXPECT_NE(QelCIFGetString(buf, loop, "real", 1, 6, "d"), 0);
  EXPECT_NE(QelCIFGetString(buf, loop, "real", 2, 6, "d"), 0);
}

TEST(SBCif, RealsIgnoreTheLocale) {
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  auto data = dictfix::ReadCifData(kValues);
  ASSERT_TRUE(data);
  mmdb::mmcif::Loop* loop = data->GetLoop("_v");
  // All cases read from the same loop in this order, so the second read of row 0 finds its cell
  // already consumed and gives 0.
  const struct {
    int row;
    const char* tag;
    bool ok;
    double value;
  } cases[] = {
      {0, "real", true, 1.75},    // strtod would stop at the point here
      {1, "real", false, 0.0},    // "." reads as 0
      {2, "real", false, 0.0},    // "?"
      {3, "real", false, 0.0},    // not a number
      {4, "real", true, 1.5},     // trailing characters ignored
      {2, "text", true, 25.0},    // blanks and a plus sign before the number
      {0, "real", false, 0.0},    // consumed by the first read
      {9, "real", false, -7.0},   // row out of range leaves the value
      {0, "none", false, -7.0},   // so does a missing column
  };
  for (const auto& c : cases) {
    // Starting at -7 tells a value that was set to 0, as for "." or "abc", from one that was not
    // touched, as for a missing row. The expected numbers are exact in binary, so plain equality
    // is enough.
    double v = -7.0;
    int rc = QelCIFGetReal(v, loop, c.tag, c.row);
    EXPECT_EQ(rc == 0, c.ok) << c.row << " " << c.tag;
    EXPECT_EQ(v, c.value) << c.row << " " << c.tag;
  }
  double v = -7.0;
  EXPECT_NE(QelCIFGetReal(v, nullptr, "real", 0), 0);
  EXPECT_EQ(v, -7.0);
}

}  // namespace
