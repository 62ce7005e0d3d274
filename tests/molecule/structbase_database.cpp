/*
 * Builds small monomer folders in temporary directories and checks how CSBase indexes them and
 * reads compounds from them. A load by path or by environment variable fills the index, and both
 * lookup by id and reading by number work from it. LoadStructure hands out a structure that the
 * database keeps, while GetStructFile and GetStructure give objects that the caller must free,
 * hence the unique_ptr around them.
 */
#include <memory>

#include <gtest/gtest.h>

#include "molecule/structbase/sbase.h"
#include "molecule/structbase/sbmonomer.h"
#include "tests/harness/capture.h"
#include "tests/molecule/dictfixtures.h"

namespace {

using dictfix::ScopedEnv;

// Keeps the order of the index and does not sort, so comparing the result also checks the
// database's own order.
std::vector<std::string> Ids(const CSBase& db) {
  std::vector<std::string> ids;
  for (int i = 0; i < db.GetNofStructures(); ++i) ids.push_back(db.GetCompoundID(i));
  return ids;
}

TEST(SBCompoundID, SafeIds) {
  for (const char* id : {"ALA", "A", "1PE", "NAG_b", "SO4-", "X+", "ABCDEFGHIJKLMNOP", "hoh"})
    EXPECT_TRUE(SBIsSafeCompoundID(id)) << id;
  // The limit is 16 characters: A to P passes above, and A to Q, one longer, fails here.
  for (const char* id : {"", "../x", "../../x", "a/b", "a\\b", ".", "A.B", "AB C", "ABCDEFGHIJKLMNOPQ",
                         "A\n", "~"})
    EXPECT_FALSE(SBIsSafeCompoundID(id)) << id;
}

TEST(SBase, IndexesCompoundFilesSortedAndIgnoresStrays) {
  qeltest::TempDir dir;
  // Written in the order H, G, A, so the sorted ids below cannot simply follow the order of
  // creation.
  dictfix::Put(dir.path(), "h/HOH.cif", dictfix::kHoh);
  dictfix::Put(dir.path(), "g/GLY.cif", dictfix::kGly);
  dictfix::Put(dir.path(), "a/ALA.cif", dictfix::kAla);
  // Not compounds of the database: wrong folder, no suffix, other suffix, unsafe or overlong
  // names, upper-case folder, a file at the top, a folder with the suffix, a two-letter folder.
  dictfix::Put(dir.path(), "a/GLY.cif", dictfix::kGly);
  dictfix::Put(dir.path(), "a/ALA", "");
  dictfix::Put(dir.path(), "a/ALA.cif.bak", "");
  dictfix::Put(dir.path(), "a/A.B.cif", "");
  dictfix::Put(dir.path(), "a/ABCDEFGHIJKLMNOPQ.cif", "");
  dictfix::Put(dir.path(), "A/AXX.cif", dictfix::kAla);
  dictfix::Put(dir.path(), "TOP.cif", "");
  dictfix::Put(dir.path(), "ab/ABC.cif", "");
  std::filesystem::create_directories(dir.path() + "/b/BBB.cif");

  CSBase db;
  EXPECT_EQ(db.LoadIndex(dir.path()), 0);
  EXPECT_EQ(Ids(db), (std::vector<std::string>{"ALA", "GLY", "HOH"}));
  EXPECT_EQ(db.GetCompoundID(-1), "");
  EXPECT_EQ(db.GetCompoundID(3), "");
}

TEST(SBase, EmptyAndMissingFoldersFail) {
  qeltest::TempDir dir;
  CSBase db;
  EXPECT_NE(db.LoadIndex(dir.path()), 0);
  EXPECT_EQ(db.GetNofStructures(), 0);
  EXPECT_EQ(db.GetStructFile(), nullptr);

  dictfix::PutMonomerFolder(dir.path());
  ASSERT_EQ(db.LoadIndex(dir.path()), 0);
  // The load before this one succeeded, so the zero count and the null ALA below show that a
  // failed load also drops the old entries.
  EXPECT_NE(db.LoadIndex(dir.path() + "/missing"), 0);  // replaces the index
  EXPECT_EQ(db.GetNofStructures(), 0);
  EXPECT_EQ(db.GetStructFile(), nullptr);
  EXPECT_EQ(db.LoadStructure("ALA"), nullptr);
  EXPECT_NE(db.LoadIndex(""), 0);
}

TEST(SBase, IndexFromEnvironment) {
  qeltest::TempDir dir;
  dictfix::PutMonomerFolder(dir.path());
  CSBase db;
  {
    ScopedEnv set("QEL_TEST_SBASE", dir.path().c_str());
    EXPECT_EQ(db.LoadIndex1("QEL_TEST_SBASE"), 0);
    EXPECT_EQ(db.GetNofStructures(), 3);
  }
  ScopedEnv unset("QEL_TEST_SBASE", nullptr);
  EXPECT_NE(db.LoadIndex1("QEL_TEST_SBASE"), 0);
  EXPECT_EQ(db.GetNofStructures(), 0);
}

TEST(SBase, ReadsItsCompounds) {
  qeltest::TempDir dir;
  dictfix::PutMonomerFolder(dir.path());
  dictfix::Put(dir.path(), "b/BAD.cif", "data_comp_list\n");  // no compound block
  CSBase db;
  ASSERT_EQ(db.LoadIndex(dir.path()), 0);
  // Three compounds of the fixture plus BAD: a file is indexed by its name, and its broken content
  // shows only when it is read.
  ASSERT_EQ(db.GetNofStructures(), 4);

  CSBStructure* ala = db.LoadStructure("ALA");
  ASSERT_NE(ala, nullptr);
  EXPECT_STREQ(ala->compoundID, "ALA");
  EXPECT_EQ(ala->nAtoms, 11);
  // GetAtomNo counts from 1 and Atom from 0, hence the minus one.
  EXPECT_STREQ(ala->Atom[ala->GetAtomNo("HB2") - 1]->altName, "2HB ");  // hydrogen names set
  EXPECT_EQ(db.LoadStructure("ALA"), ala);  // kept
  EXPECT_EQ(db.LoadStructure("SER"), nullptr);
  EXPECT_EQ(db.LoadStructure("../a/ALA"), nullptr);
  qeltest::Captured out = qeltest::Capture([&] { EXPECT_EQ(db.LoadStructure("BAD"), nullptr); });
  EXPECT_NE(out.err.find("ERROR reading block data comp_BAD for  BAD"), std::string::npos);

  std::unique_ptr<CSBStructFile> file(db.GetStructFile());
  ASSERT_TRUE(file);
  const char* const expected[] = {"ALA", "BAD", "GLY", "HOH"};
  for (int n = 0; n < 4; ++n) {
    std::unique_ptr<CSBStructure> s;
    // Captured because number 1, BAD, prints its error again here; the other three must give a
    // structure.
    qeltest::Capture([&] { s.reset(db.GetStructure(n, file.get())); });
    if (n == 1) {
      EXPECT_FALSE(s);
      continue;
    }
    ASSERT_TRUE(s) << n;
    EXPECT_STREQ(s->compoundID, expected[n]);
    EXPECT_NE(s.get(), ala);  // a new structure, the caller's
  }
  // With four entries the valid numbers are 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(db.GetStructure(4, file.get()), nullptr);
  EXPECT_EQ(db.GetStructure(-1, file.get()), nullptr);
  EXPECT_EQ(db.GetStructure(0, nullptr), nullptr);
}

}  // namespace
