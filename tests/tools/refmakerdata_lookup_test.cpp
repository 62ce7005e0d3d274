/*
 * Checks the lookups on a compound reference: by compound code, by atom name within a record, and
 * from an mmdb2 atom to its radius. Tests that need files hand their records to WriteAndOpen,
 * which sorts, writes and reloads them, so the lookups run on data that has been to disk; the
 * others work on a record, an index or an entry in memory. Codes are right-justified to three
 * characters, and a name that is not found gives null or, for a radius, a fallback by element.
 * Warnings and listings are compared as exact text.
 */
#include <mmdb2/mmdb_atom.h>
#include <mmdb2/mmdb_tables.h>

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/harness/capture.h"
#include "tests/tools/refmakerdata_fixture.h"

namespace {

class RefLookup : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rmfix::Init()); }
  // Writes the records as a reference and opens it in reader.
  void WriteAndOpen(std::initializer_list<CRefmakerData*> records) {
    // This index goes out of scope when the helper returns, so reader can draw only on the files.
    // The helper returns void because the ASSERT macros require it.
    CRefmakerIndex index;
    int cap = 0;
    for (CRefmakerData* d : records) rmfix::Add(index, cap, d);
    index.SortIndex();
    ASSERT_EQ(index.writeReference(dir.path().c_str()), 0);
    reader.assign(dir.path().c_str());
    ASSERT_EQ(reader.loadIndex(), 0);
    ASSERT_EQ(reader.openData(), 0);
  }
  qeltest::TempDir dir;
  // Declared after dir, so it is destroyed before dir is.
  CRefmakerIndex reader;
};

TEST(RefAlignName, RightJustifiesTheLastThree) {
  struct {
    const char* in;
    const char* out;
  } const cases[] = {{"K", "  K"}, {"ZN", " ZN"}, {"ALA", "ALA"}, {"ABCD", "BCD"}, {"", "   "}, {nullptr, "   "}};
  for (auto const& c : cases) {
    // The buffer starts without blanks or a terminator, so a match proves that alignName writes
    // all four bytes. ABCD keeps only its last three characters, and null is treated like an empty
    // string.
    char a[4] = {'x', 'x', 'x', 'x'};
    alignName(c.in, a);
    EXPECT_STREQ(a, c.out) << (c.in ? c.in : "(null)");
  }
}

TEST(RefDefaultASP, TableByElement) {
  struct {
    const char* element;
    double asp;
  } const cases[] = {{" C", 0.016}, {"C", 0.016},  {" H", 0.001}, {" N", -0.02}, {" O", 0.02},
                     {" S", 0.04},  {"ZN", 0.5},   {"HG", 0.2},   {"FE", 0.1},   {"CA", 0.15},
                     {"CL", -0.001}, {" I", -0.001}, {" D", 0.001}, {"AN", 0.001}, {"NA", 0.05},
                     {"CU", 0.05},  {"XX", 0.0},   {"", 0.0}};
  // Carbon matches with or without the leading blank, and two-letter elements match whole: CA
  // gives 0.15, not the 0.016 of C. An unknown or empty element gives 0.0.
  for (auto const& c : cases) EXPECT_DOUBLE_EQ(getDefaultASP(c.element), c.asp) << c.element;
}

TEST_F(RefLookup, AtomByNameThenByOldName) {
  // The last name starts with byte 0xC3, which is negative as a signed char and would then sort
  // first; as unsigned 195 it sorts last. Its literal is split because a hex escape would
  // otherwise swallow the digit 1.
  std::unique_ptr<CRefmakerData> d(rmfix::Record(
      "ALA", "", 0, 1,
      {{" N  ", "N", 1.6, 1, 0, 0}, {" CB ", " CB ", 1.9, 1, 0, 0}, {" CA ", "CA", 1.8, 1, 0, 0},
       {" C  ", " C  ", 1.7, 1, 0, 0}, {"\xC3" "1  ", "X1", 2.0, 1, 0, 0}}));
  d->SortAtoms();
  const char* sorted[] = {" C  ", " CA ", " CB ", " N  ", "\xC3" "1  "};
  for (int i = 0; i < 5; i++) EXPECT_STREQ(d->atoms[i].name, sorted[i]) << i;
  for (const char* n : sorted) {
    ASSERT_NE(d->getAtmRefData(n), nullptr) << n;
    EXPECT_STREQ(d->getAtmRefData(n)->name, n);
  }
  // No atom is named CA without blanks, so this one is found by its oldName, and the atom returned
  // still carries its current name.
  ASSERT_NE(d->getAtmRefData("CA"), nullptr);
  EXPECT_STREQ(d->getAtmRefData("CA")->name, " CA ");
  ASSERT_NE(d->getAtmRefData("X1"), nullptr);
  EXPECT_STREQ(d->getAtmRefData("X1")->name, "\xC3" "1  ");
  EXPECT_EQ(d->getAtmRefData(" OXT"), nullptr);
  CRefmakerData empty;
  EXPECT_EQ(empty.getAtmRefData(" CA "), nullptr);
}

TEST_F(RefLookup, CodesSortAndSearchAsUnsignedBytes) {
  // Compared as unsigned bytes, a space (0x20) comes before A (0x41), Z (0x5A) and 0xE9. Sorting
  // and searching must agree on this, or the last code could not be found.
  WriteAndOpen({rmfix::Record("\xE9" "AB", "", 0, 1, {}), rmfix::Record("ZZZ", "", 0, 1, {}),
                rmfix::Record("AAA", "", 0, 1, {}), rmfix::Record(" ZN", "", 0, 1, {})});
  const char* order[] = {" ZN", "AAA", "ZZZ", "\xE9" "AB"};
  ASSERT_EQ(reader.nEntries, 4);
  for (int i = 0; i < 4; i++) EXPECT_STREQ(reader.entries[i].code, order[i]) << i;
  // Records without atoms are just their 20-byte headers, here at offsets 0, 20, 40 and 60, and
  // must still come back as non-null.
  for (const char* c : order) ASSERT_NE(reader.getRefmakerData(c), nullptr) << c;
  EXPECT_STREQ(reader.getRefmakerData("ZN")->code, " ZN");
  // ZZ is justified to " ZZ", which is not ZZZ: a partial code finds nothing.
  EXPECT_EQ(reader.getRefmakerEntry("ZZ"), nullptr);
}

TEST_F(RefLookup, AtomRadiusFromTheReferenceElseVanDerWaals) {
  WriteAndOpen({rmfix::Ala(), rmfix::K()});
  mmdb::Residue res;
  res.SetResName("ALA");
  // The compound code comes from the residue's name, so each atom must belong to a residue before
  // it is looked up. The residue owns its atoms and deletes them.
  mmdb::PAtom ca = new mmdb::Atom();
  ca->SetAtomName(" CA ");
  ca->SetElementName(" C");
  mmdb::PAtom ob = new mmdb::Atom();
  ob->SetAtomName(" OB ");
  ob->SetElementName(" O");
  res.AddAtom(ca);
  res.AddAtom(ob);
  ASSERT_NE(reader.getAtmRefData(ca), nullptr);
  EXPECT_NEAR(reader.getAtomRadius(ca), 1.87, 1e-4);
  // ALA is in the reference but has no OB atom, so the radius falls back to mmdb2's value for the
  // element.
  EXPECT_EQ(reader.getAtmRefData(ob), nullptr);
  EXPECT_DOUBLE_EQ(reader.getAtomRadius(ob), mmdb::getVdWaalsRadius(" O"));
  mmdb::Residue other;
  other.SetResName("GLY");
  mmdb::PAtom gca = new mmdb::Atom();
  gca->SetAtomName(" CA ");
  gca->SetElementName(" C");
  other.AddAtom(gca);
  // ALA was the last compound used and has a CA of its own, so this shows that its 1.87 is not
  // reused for another residue.
  EXPECT_EQ(reader.getAtmRefData(gca), nullptr);
  EXPECT_DOUBLE_EQ(reader.getAtomRadius(gca), mmdb::getVdWaalsRadius(" C"));
}

// Of the ids used here 17 and -1 are reported, while -2, 0 and 16 pass. A repeat gives one line
// with its count, not one for each copy, and atoms are checked only against others in the same
// record.
TEST_F(RefLookup, RepeatsKeptAndWarnedWrongASPIdsWarned) {
  CRefmakerIndex index;
  int cap = 0;
  rmfix::Add(index, cap,
             rmfix::Record("ALA", "", 0, 1,
                           {{" CA ", " CA ", 1, 1, 0, 17}, {" CA ", " CA ", 1, 1, 0, -2}, {" N  ", " N  ", 1, 1, 0, 16}}));
  rmfix::Add(index, cap, rmfix::Record("GLY", "", 0, 1, {{" O  ", " O  ", 1, 1, 0, -1}}));
  rmfix::Add(index, cap, rmfix::Record("ALA", "", 2, 1, {{" C  ", " C  ", 1, 1, 0, 0}}));
  index.SortIndex();
  std::string out = qeltest::Capture([&] {
                      index.CheckRepeats();
                      index.CheckASPRange();
                    }).out;
  EXPECT_EQ(out,
            " *** compound ALA is entered more than once (2 times).\n"
            " *** atom  CA  in compound ALA is entered more than once (2 times).\n"
            " *** atom  CA  in compound ALA has wrong ASP Id 17\n"
            " *** atom  O   in compound GLY has wrong ASP Id -1\n");
  // The checks only warn: both ALA entries stay in the index and are written. Looking up the code
  // returns one of them, and which one is left open here.
  ASSERT_EQ(index.nEntries, 3);
  ASSERT_EQ(index.writeReference(dir.path().c_str()), 0);
  reader.assign(dir.path().c_str());
  ASSERT_EQ(reader.loadIndex(), 0);
  ASSERT_EQ(reader.openData(), 0);
  EXPECT_EQ(reader.nEntries, 3);
  CRefmakerData* ala = reader.getRefmakerData("ALA");
  ASSERT_NE(ala, nullptr);
  EXPECT_STREQ(ala->code, "ALA");
}

TEST_F(RefLookup, ListEntries) {
  CRefmakerIndex none;
  EXPECT_EQ(qeltest::Capture([&] { none.listEntries(); }).out, " *** reference not initialized\n");
  CRefmakerIndex missing;
  missing.assign(dir.file("nowhere").c_str());
  EXPECT_EQ(qeltest::Capture([&] { missing.listEntries(); }).out,
            " *** cannot read the reference index (-2)\n");
  WriteAndOpen({rmfix::Ala(), rmfix::K()});
  // This index is only assigned, so listEntries loads the index itself and needs no data file
  // opened. The columns are position, code, classId and symmetryNumber.
  CRefmakerIndex lister;
  lister.assign(dir.path().c_str());
  EXPECT_EQ(qeltest::Capture([&] { lister.listEntries(); }).out,
            "\n  Total 2 entries in the reference.\n\n"
            "     1. '  K'   0     4\n"
            "     2. 'ALA'   1     1\n");
}

TEST_F(RefLookup, EntriesGrowByAThousandKeepingTheValidOnes) {
  CRefmakerIndex index;
  int cap = 0;
  for (int i = 0; i < 1001; i++) {
    char code[12];
    // The last code, "1000", is cut to "100" by Record and repeats an earlier one. That does no
    // harm, since the checks below go by classId.
    std::snprintf(code, sizeof code, "%03d", i);
    rmfix::Add(index, cap, rmfix::Record(code, "", i, 1, {}));
    // Exactly 1000 entries fit in the first block; the 1001st makes it grow to 2000.
    if (i == 999) {
      EXPECT_EQ(cap, 1000);
    }
  }
  EXPECT_EQ(cap, 2000);
  ASSERT_EQ(index.nEntries, 1001);
  // The steps are 0, 250, 500, 750 and 1000, so both entries moved by the growth and the one added
  // after it are checked.
  for (int i = 0; i < 1001; i += 250) {
    EXPECT_EQ(index.entries[i].classId, i);
    ASSERT_NE(index.entries[i].data, nullptr);
    EXPECT_EQ(index.entries[i].data->classId, i);
  }
  // Slots beyond nEntries are already initialized up to the last one, with null data and a
  // symmetryNumber of 1.
  EXPECT_EQ(index.entries[1001].data, nullptr);
  EXPECT_EQ(index.entries[1999].symmetryNumber, 1);
}

TEST(RefEntry, CopySharesAndSwapExchanges) {
  SRefmakerEntry a, b;
  a.Init();
  b.Init();
  EXPECT_EQ(a.symmetryNumber, 1);
  a.data = rmfix::Ala();
  std::memcpy(a.code, "ALA", 4);
  a.classId = 7;
  a.offset = 49;
  // Copy takes over the pointer and not the record, so a and b now refer to the same ALA data.
  b.Copy(a);
  EXPECT_EQ(b.data, a.data);
  EXPECT_STREQ(b.code, "ALA");
  EXPECT_EQ(b.offset, 49);
  SRefmakerEntry c;
  c.Init();
  std::memcpy(c.code, "  K", 4);
  c.symmetryNumber = 4;
  c.data = rmfix::K();
  CRefmakerData* kd = c.data;
  a.swap(c);
  EXPECT_STREQ(a.code, "  K");
  EXPECT_EQ(a.symmetryNumber, 4);
  EXPECT_EQ(a.data, kd);
  EXPECT_EQ(a.offset, 0);
  EXPECT_STREQ(c.code, "ALA");
  EXPECT_EQ(c.classId, 7);
  EXPECT_EQ(c.offset, 49);
  EXPECT_EQ(c.data, b.data);
  // After the swap a holds K and c holds ALA, which b still shares. Only a and c are released;
  // calling FreeMemory on b as well would release the ALA record twice.
  a.FreeMemory();
  c.FreeMemory();
  EXPECT_EQ(c.data, nullptr);
}

}  // namespace
