/*
 * Exercises the in-memory MTZ tree of crystals, datasets, columns and batches through the library
 * calls that build, count, search and free it, plus its cell and missing-value arithmetic, with no
 * MTZ file read or written. MtzModel holds the structure under test in mtz_ and frees it after the
 * test; Hierarchy grows that into a fixed tree, which the counting, path, lookup and sort tests
 * query by pointer. Library verbosity is process-wide state, so the fixture sets it to 0 for a
 * test and to 1 afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tests/harness/capture.h"
#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/library_err.h"

namespace {

// Takes over a heap string from the library: copies it, frees the original and returns the copy.
// Null becomes "<null>", because building a std::string from a null pointer is undefined.
std::string Take(char* text) {
  if (!text) return "<null>";
  std::string s(text);
  std::free(text);
  return s;
}

// A NaN compares unequal even to itself, so missing values are checked by their bit pattern;
// memcpy gets the bits without breaking the aliasing rules.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

const float kCube[6] = {10, 10, 10, 90, 90, 90};

// A test that frees mtz_ itself must set it back to nullptr, or TearDown frees it a second time.
class MtzModel : public ::testing::Test {
 protected:
  void SetUp() override { zerv_liberr_verbosity(0); }
  void TearDown() override {
    if (mtz_) MtzFree(mtz_);
    zerv_liberr_verbosity(1);
  }
  MTZ* mtz_ = nullptr;
};

TEST_F(MtzModel, EmptyStructureDefaults) {
  mtz_ = MtzMalloc(0, nullptr);
  ASSERT_NE(mtz_, nullptr);
  EXPECT_EQ(MtzNxtal(mtz_), 0);
  // Reflections count as in memory from the start, which is why MtzAddColumn allocates values even
  // while nref is 0.
  EXPECT_EQ(mtz_->reflections_in_memory, 1);
  EXPECT_STREQ(mtz_->missing_number_flag.text, "NAN");
  // The minimum starts above the maximum, so the pair marks an empty range.
  EXPECT_EQ(mtz_->out_resmin, 999.0f);
  EXPECT_EQ(mtz_->out_resmax, 0.0f);
  EXPECT_EQ(mtz_->nref, 0);
  EXPECT_EQ(mtz_->symmetry.nsym, 0);
  EXPECT_EQ(mtz_->symmetry.lattice_type, '\0');
  EXPECT_EQ(mtz_->batch, nullptr);
  EXPECT_EQ(mtz_->title[0], '\0');
  for (auto* c : mtz_->sort_order) EXPECT_EQ(c, nullptr);
  EXPECT_EQ(MtzXtalLookup(mtz_, "x"), nullptr);
  EXPECT_EQ(MtzColLookup(mtz_, "FP"), nullptr);
  EXPECT_EQ(MtzSpacegroupNumber(nullptr), 0);
}

TEST_F(MtzModel, MallocMakesNamedCrystalsAndNumberedDatasets) {
  // One dataset count per crystal. Ids run on across crystals: the first crystal holds dataset 1,
  // the second holds 2 and 3.
  int nset[2] = {1, 2};
  mtz_ = MtzMalloc(2, nset);
  ASSERT_EQ(MtzNxtal(mtz_), 2);
  for (int x = 0; x < 2; x++) {
    MTZXTAL* xtal = MtzIxtal(mtz_, x);
    EXPECT_EQ(std::string(xtal->xname).substr(0, 10), "NULL_xname");
    EXPECT_EQ(std::strlen(xtal->xname), 16u);
    EXPECT_STREQ(xtal->pname, "NULL_pname");
    EXPECT_EQ(xtal->xtalid, x + 1);
    EXPECT_EQ(xtal->resmin, 100.0f);
    EXPECT_EQ(xtal->cell[0], 0.0f);
  }
  // The six characters after the "NULL_xname" prefix do not tell the crystals apart, so use the
  // index or xtalid to address one of them.
  EXPECT_STREQ(MtzIxtal(mtz_, 0)->xname, MtzIxtal(mtz_, 1)->xname);
  EXPECT_EQ(MtzNsetsInXtal(MtzIxtal(mtz_, 1)), 2);
  EXPECT_EQ(MtzIsetInXtal(MtzIxtal(mtz_, 0), 0)->setid, 1);
  EXPECT_EQ(MtzIsetInXtal(MtzIxtal(mtz_, 1), 0)->setid, 2);
  EXPECT_EQ(MtzIsetInXtal(MtzIxtal(mtz_, 1), 1)->setid, 3);
  EXPECT_STREQ(MtzIsetInXtal(MtzIxtal(mtz_, 1), 1)->dname, "NULL_dname");
  EXPECT_EQ(MtzNset(mtz_), 3);
  // Negative counts make nothing.
  MTZ* none = MtzMalloc(-3, nullptr);
  EXPECT_EQ(MtzNxtal(none), 0);
  MtzFree(none);
}

TEST_F(MtzModel, AddingCrystalsDatasetsAndColumns) {
  mtz_ = MtzMalloc(0, nullptr);
  MTZXTAL* x1 = MtzAddXtal(mtz_, "x1", "proj", kCube);
  MTZSET* s1 = MtzAddDataset(mtz_, x1, "native", 1.5f);
  // The base dataset takes id 0 out of turn and leaves the run of the others intact: the dataset
  // added after ids 1 and 0 gets 2.
  MTZSET* base = MtzAddDataset(mtz_, x1, "HKL_base", 0.0f);
  MTZSET* s2 = MtzAddDataset(mtz_, x1, "peak", 0.98f);
  EXPECT_EQ(s1->setid, 1);
  EXPECT_EQ(base->setid, 0);  // always 0, whatever exists
  EXPECT_EQ(s2->setid, 2);
  // Over-long names are cut, not refused: 100 characters become 64.
  std::string long_name(100, 'n');
  MTZXTAL* x2 = MtzAddXtal(mtz_, long_name.c_str(), long_name.c_str(), kCube);
  EXPECT_EQ(std::strlen(x2->xname), 64u);
  EXPECT_EQ(x2->xtalid, 2);
  EXPECT_EQ(x2->cell[3], 90.0f);

  // The 34-character label is cut to 30 and the type "FQX" to its first two characters.
  MTZCOL* fp = MtzAddColumn(mtz_, s1, "FP_with_a_label_longer_than_thirty", "FQX");
  EXPECT_EQ(std::strlen(fp->label), 30u);
  EXPECT_STREQ(fp->type, "FQ");
  EXPECT_EQ(fp->active, 1);
  // Source 0 marks a column made in memory; columns read from a file carry their position there,
  // counted from 1.
  EXPECT_EQ(fp->source, 0);
  EXPECT_EQ(fp->min, 1000000.0f);
  EXPECT_EQ(fp->max, -1000000.0f);
  // An empty in-memory structure gives each new column 2000 missing values.
  ASSERT_NE(fp->values, nullptr);
  // The element count sits in front of the data, two 4-byte words before values[0]. The values
  // pointer is therefore not the start of its allocation and must not be passed to free().
  EXPECT_EQ(reinterpret_cast<int32_t*>(fp->values)[-2], 2000);
  for (int i = 0; i < 2000; i++) ASSERT_EQ(Bits(fp->values[i]), 0xFFFA5A5Au);
  // The fill value is taken from the flag when a column is added, so the flag has to be set before
  // MtzAddColumn.
  mtz_->missing_number_flag.value = -999.0f;
  MTZCOL* sig = MtzAddColumn(mtz_, s1, "SIGFP", "Q");
  EXPECT_EQ(sig->values[1999], -999.0f);
  // The toggle returns the new state, and a column starts active: first 0, then 1.
  EXPECT_EQ(MtzToggleColumn(sig), 0);
  EXPECT_EQ(MtzToggleColumn(sig), 1);
  EXPECT_STREQ(MtzColType(sig), "Q");
  EXPECT_EQ(MtzIcolInSet(s1, 1), sig);
  EXPECT_EQ(MtzColsInSet(s1)[0], fp);
}

TEST_F(MtzModel, ColumnLimitPerDataset) {
  mtz_ = MtzMalloc(0, nullptr);
  mtz_->reflections_in_memory = 0;  // no values: the limit test stays small
  MTZSET* set = MtzAddDataset(mtz_, MtzAddXtal(mtz_, "x", "p", kCube), "d", 1.0f);
  for (int i = 0; i < MTZ_MAX_COLUMNS_PER_SET; i++) ASSERT_NE(MtzAddColumn(mtz_, set, "C", "R"), nullptr);
  EXPECT_EQ(set->col[0]->values, nullptr);
  // Starts as a non-null dummy, so the nullptr seen below must have come from the refused call.
  MTZCOL* refused = reinterpret_cast<MTZCOL*>(1);
  auto got = qeltest::Capture([&] { refused = MtzAddColumn(mtz_, set, "C", "R"); });
  EXPECT_EQ(refused, nullptr);
  // This message is printed even though the fixture has set the verbosity to 0.
  EXPECT_EQ(got.out, "MtzAddColumn: No more columns! \n");
  EXPECT_EQ(MtzNcolsInSet(set), MTZ_MAX_COLUMNS_PER_SET);
}

// Two crystals: x1 with datasets native (FP, SIGFP) and peak (FP, inactive I); x2 with one
// dataset (FP) and a dataset with nothing.
class Hierarchy : public MtzModel {
 protected:
  // The flag is cleared before the first column is added, so the five columns get no value arrays.
  // The base SetUp has to be called by hand, since this override replaces it.
  void SetUp() override {
    MtzModel::SetUp();
    mtz_ = MtzMalloc(0, nullptr);
    mtz_->reflections_in_memory = 0;
    x1_ = MtzAddXtal(mtz_, "x1", "p", kCube);
    native_ = MtzAddDataset(mtz_, x1_, "native", 1.0f);
    peak_ = MtzAddDataset(mtz_, x1_, "peak", 0.9f);
    x2_ = MtzAddXtal(mtz_, "x2", "p", kCube);
    other_ = MtzAddDataset(mtz_, x2_, "other", 1.1f);
    empty_ = MtzAddDataset(mtz_, x2_, "empty", 1.2f);
    fp1_ = MtzAddColumn(mtz_, native_, "FP", "F");
    sig1_ = MtzAddColumn(mtz_, native_, "SIGFP", "Q");
    fp2_ = MtzAddColumn(mtz_, peak_, "FP", "F");
    i2_ = MtzAddColumn(mtz_, peak_, "I", "J");
    MtzToggleColumn(i2_);
    fp3_ = MtzAddColumn(mtz_, other_, "FP", "F");
    // A nonzero source makes FP of x2 the one column that MtzNumSourceCol counts.
    fp3_->source = 2;
  }
  // Borrowed pointers into mtz_, which owns the objects; they die with it in TearDown.
  MTZXTAL *x1_, *x2_;
  MTZSET *native_, *peak_, *other_, *empty_;
  MTZCOL *fp1_, *sig1_, *fp2_, *i2_, *fp3_;
};

TEST_F(Hierarchy, CountsAndActiveRules) {
  EXPECT_EQ(MtzNset(mtz_), 4);
  EXPECT_EQ(MtzNcol(mtz_), 5);
  EXPECT_EQ(MtzNumActiveCol(mtz_), 4);
  EXPECT_EQ(MtzNumSourceCol(mtz_), 1);
  EXPECT_EQ(MtzNumSourceColsInSet(other_), 1);
  EXPECT_EQ(MtzNumActiveColsInSet(peak_), 1);
  EXPECT_EQ(MtzNumActiveSetsInXtal(mtz_, x2_), 1);  // "empty" has no column and no batch
  EXPECT_EQ(MtzNumActiveSet(mtz_), 3);
  EXPECT_EQ(MtzNumActiveXtal(mtz_), 2);
  // With its one column switched off, x2 has neither an active column nor a batch, so x1 alone
  // stays active.
  MtzToggleColumn(fp3_);
  EXPECT_EQ(MtzNumActiveXtal(mtz_), 1);
  // A batch of a dataset makes it active.
  MTZBATCH* b = MtzMallocBatch();
  // A batch names its dataset by id, not by pointer, and hangs on the list of the whole structure
  // rather than on the dataset.
  b->dataset_id = empty_->setid;
  mtz_->batch = b;
  EXPECT_EQ(MtzNbat(mtz_), 1);
  EXPECT_EQ(MtzNbatchesInSet(mtz_, empty_), 1);
  EXPECT_EQ(MtzNumActiveXtal(mtz_), 2);
  EXPECT_EQ(MtzXtals(mtz_)[1], x2_);
  EXPECT_EQ(MtzSetsInXtal(x2_)[1], empty_);
}

TEST_F(Hierarchy, BatchCountsSkipTheFileBatchesOnlyWhenMoreWereAdded) {
  // Pointing at the link to fill next appends at the tail, so the batches stand in the order 1 to
  // 10. That order matters, because the first nbat_file entries are the ones taken as the file's.
  MTZBATCH** link = &mtz_->batch;
  for (int i = 0; i < 10; i++) {
    *link = MtzMallocBatch();
    (*link)->number = i + 1;
    (*link)->dataset_id = native_->setid;
    link = &(*link)->next;
  }
  // With 10 batches in the list and 6 from the file, the count starts after the sixth and gives 4.
  // With nbat_file 10 nothing was added, so nothing is skipped and the count is 10.
  mtz_->nbat_file = 6;
  EXPECT_EQ(MtzNbatchesInSet(mtz_, native_), 4);
  mtz_->nbat_file = 10;
  EXPECT_EQ(MtzNbatchesInSet(mtz_, native_), 10);
  mtz_->nbat_file = 0;
  EXPECT_EQ(MtzNbatchesInSet(mtz_, native_), 10);
  EXPECT_EQ(MtzNbatchesInSet(mtz_, peak_), 0);
}

TEST_F(Hierarchy, ParentsAndPaths) {
  EXPECT_EQ(MtzColSet(mtz_, fp2_), peak_);
  EXPECT_EQ(MtzSetXtal(mtz_, other_), x2_);
  EXPECT_EQ(Take(MtzXtalPath(x1_)), "/x1");
  EXPECT_EQ(Take(MtzSetPath(mtz_, peak_)), "/x1/peak");
  EXPECT_EQ(Take(MtzColPath(mtz_, sig1_)), "/x1/native/SIGFP");

  // Zeroed objects that are not linked into mtz_, so the search for their parent fails.
  MTZCOL stranger{};
  MTZSET lost{};
  auto got = qeltest::Capture([&] {
    EXPECT_EQ(MtzColSet(mtz_, &stranger), nullptr);
    EXPECT_EQ(MtzSetXtal(mtz_, &lost), nullptr);
    EXPECT_EQ(MtzColPath(mtz_, &stranger), nullptr);
    EXPECT_EQ(MtzSetPath(mtz_, &lost), nullptr);
  });
  // The path calls find the parent through MtzColSet and MtzSetXtal, so a failed path prints the
  // parent call's message and each text appears twice.
  EXPECT_EQ(got.out,
            "MtzColSet: no such column. \nMtzSetXtal: no such dataset. \n"
            "MtzColSet: no such column. \nMtzSetXtal: no such dataset. \n");
}

// MtzRJustPath fills a partial path from the left with "*" until it has n levels: 3 for a column,
// 2 for a dataset, 1 for a crystal. MtzPathMatch then compares level by level; "*" on either side
// stands for one whole name, case counts, and paths of different depth do not match.
TEST(MtzPaths, RightJustifyAndMatch) {
  struct Just {
    const char* partial;
    int n;
    const char* path;
  } const justs[] = {
      {"FP", 3, "/*/*/FP"},
      {"native/FP", 3, "/*/native/FP"},
      {"x1/native/FP", 3, "/x1/native/FP"},
      {"/x1/native/FP", 3, "/x1/native/FP"},
      {"native", 2, "/*/native"},
      {"x1/native", 2, "/x1/native"},
      {"x1", 1, "/x1"},
      {"/x1", 1, "/x1"},
  };
  for (auto const& j : justs) {
    char path[200];
    EXPECT_EQ(MtzRJustPath(path, j.partial, j.n), 1);
    EXPECT_STREQ(path, j.path) << j.partial;
  }
  struct Match {
    const char *a, *b;
    int match;
  } const matches[] = {
      {"/*/*/FP", "/x1/native/FP", 1},   {"/*/*/F", "/x1/native/FP", 0},
      {"/x1/*/FP", "/x2/native/FP", 0},  {"/x1/native/FP", "/*/*/FP", 1},
      {"/x1/native/FP", "/x1/native/fp", 0}, {"/x1/native/FP", "/x1/native/FP", 1},
      {"/*/*/*", "/a/b/c", 1},           {"/*/*/FP", "/x1/FP", 0},
      {"/x1", "/x1/native", 0},
  };
  for (auto const& m : matches) EXPECT_EQ(MtzPathMatch(m.a, m.b), m.match) << m.a << " " << m.b;
}

// FP exists three times, and the plain name finds the one in the first dataset of the first
// crystal. Adding levels from the right narrows the search, as "peak/FP" does.
TEST_F(Hierarchy, LookupsTakeTheFirstMatchInHierarchyOrder) {
  EXPECT_EQ(MtzColLookup(mtz_, "FP"), fp1_);
  EXPECT_EQ(MtzColLookup(mtz_, "peak/FP"), fp2_);
  EXPECT_EQ(MtzColLookup(mtz_, "x2/other/FP"), fp3_);
  EXPECT_EQ(MtzColLookup(mtz_, "/x2/*/FP"), fp3_);
  EXPECT_EQ(MtzColLookup(mtz_, "I"), i2_);  // inactive columns are found too
  EXPECT_EQ(MtzColLookup(mtz_, "F"), nullptr);
  EXPECT_EQ(MtzSetLookup(mtz_, "other"), other_);
  EXPECT_EQ(MtzSetLookup(mtz_, "x1/peak"), peak_);
  EXPECT_EQ(MtzSetLookup(mtz_, "x2/peak"), nullptr);
  EXPECT_EQ(MtzXtalLookup(mtz_, "x2"), x2_);
  EXPECT_EQ(MtzXtalLookup(mtz_, "x3"), nullptr);
  // A name that does not fit the lookup's room is not found, and nothing overruns.
  std::string huge(400, 'F');
  EXPECT_EQ(MtzColLookup(mtz_, huge.c_str()), nullptr);
  EXPECT_EQ(MtzSetLookup(mtz_, huge.c_str()), nullptr);
  EXPECT_EQ(MtzXtalLookup(mtz_, huge.c_str()), nullptr);
  std::string edge(194, 'F');  // "/*/*/" and 194 characters fill the 200 exactly
  EXPECT_EQ(MtzColLookup(mtz_, edge.c_str()), nullptr);
}

// Columns are numbered from 1 through the tree: FP 1, SIGFP 2, peak's FP 3, I 4 and x2's FP 5. Key
// 0 stands for an empty slot or a column outside the tree, and gaps keep their place.
TEST_F(Hierarchy, SortOrderNumbersEveryColumn) {
  MTZCOL* order[5] = {fp3_, nullptr, i2_, fp1_, nullptr};
  EXPECT_EQ(MtzSetSortOrder(mtz_, order), 1);
  int keys[5];
  EXPECT_EQ(zerv_lrsort(mtz_, keys), 1);
  EXPECT_EQ(keys[0], 5);
  EXPECT_EQ(keys[1], 0);
  EXPECT_EQ(keys[2], 4);  // inactive columns are numbered too
  EXPECT_EQ(keys[3], 1);
  EXPECT_EQ(keys[4], 0);
  MTZCOL stranger{};
  mtz_->sort_order[1] = &stranger;
  zerv_lrsort(mtz_, keys);
  EXPECT_EQ(keys[1], 0);
}

// MtzFindInd matches on the first letter of the label and of the type, so "Hx" of type "Hy" counts
// as H. Without a match the outputs are crystal 0, dataset 0 and columns 0, 1, 2.
TEST_F(Hierarchy, FindIndLaterMatchesWin) {
  int x, s, c[3];
  MtzFindInd(mtz_, &x, &s, c);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 1);
  EXPECT_EQ(c[2], 2);
  MtzAddColumn(mtz_, peak_, "H", "H");
  MtzAddColumn(mtz_, peak_, "K", "H");
  MtzAddColumn(mtz_, peak_, "L", "H");
  MtzAddColumn(mtz_, empty_, "Hx", "Hy");
  MtzAddColumn(mtz_, empty_, "Lx", "H");
  MtzAddColumn(mtz_, empty_, "H", "R");  // not of type H
  MtzFindInd(mtz_, &x, &s, c);
  // Each index is overwritten by a later match on its own. Peak gives H 2, K 3, L 4; the dataset
  // "empty" then replaces H by 0 and L by 1 and sets x and s to its own place.
  EXPECT_EQ(x, 1);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 3);  // K only in peak: its index stays
  EXPECT_EQ(c[2], 1);
}

TEST(MtzNumbers, ResolutionOfKnownCells) {
  double coef[6];
  ASSERT_EQ(MtzHklcoeffs(kCube, coef), 1);
  const int h100[3] = {1, 0, 0}, h111[3] = {1, 1, 1}, h000[3] = {0, 0, 0};
  // For the cube 1/d^2 is (h^2 + k^2 + l^2) / 100, thus 0.01 and 0.03. The result is rounded to a
  // float, so the expected value must be rounded the same way.
  EXPECT_DOUBLE_EQ(MtzInd2reso(h100, coef), static_cast<double>(0.01f));
  EXPECT_DOUBLE_EQ(MtzInd2reso(h111, coef), static_cast<double>(0.03f));
  EXPECT_EQ(MtzInd2reso(h000, coef), 0.0);
  // Hexagonal a = b = 50, c = 100: 1/d^2 of (1 0 0) is 4 / (3 a^2); of (0 0 2) is 4 / c^2.
  const float hex[6] = {50, 50, 100, 90, 90, 120};
  ASSERT_EQ(MtzHklcoeffs(hex, coef), 1);
  // For (1 1 0) the hexagonal sum h^2 + hk + k^2 is 3, which cancels the 3 in 4 / (3 a^2) and
  // leaves 4 / a^2.
  const int h002[3] = {0, 0, 2}, h110[3] = {1, 1, 0};
  EXPECT_NEAR(MtzInd2reso(h100, coef), 4.0 / (3 * 2500.0), 1e-9);
  EXPECT_NEAR(MtzInd2reso(h002, coef), 4.0 / 10000.0, 1e-9);
  EXPECT_NEAR(MtzInd2reso(h110, coef), 4.0 / 2500.0, 1e-9);
  double r = MtzInd2reso(h100, coef);
  EXPECT_EQ(r, static_cast<double>(static_cast<float>(r)));  // rounded to a float

  zerv_liberr_verbosity(0);
  // A cell edge of 0.0005 is refused. The coefficients are set to zero rather than left from the
  // hexagonal cell, so a later MtzInd2reso gives 0.
  const float bad[6] = {10, 10, 0.0005f, 90, 90, 90};
  EXPECT_EQ(MtzHklcoeffs(bad, coef), 0);
  EXPECT_EQ(zerv_errno, ZERV_ERRCODE(3, 3, 9));
  for (double v : coef) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(MtzInd2reso(h111, coef), 0.0);
  zerv_liberr_verbosity(1);
}

TEST_F(MtzModel, MissingNumberTest) {
  mtz_ = MtzMalloc(0, nullptr);
  const float inf = std::numeric_limits<float>::infinity();
  NumberWord nan = zerv_nan();
  EXPECT_EQ(zerv_ismnf(mtz_, nan.f), 1);
  EXPECT_EQ(zerv_ismnf(mtz_, inf), 1);
  EXPECT_EQ(zerv_ismnf(mtz_, -inf), 1);
  EXPECT_EQ(zerv_ismnf(mtz_, 0.0f), 0);
  // A numeric flag changes the rule to equality with that number: 0 is now missing and a NaN is
  // not. Under the NaN flag above, infinities count as missing too.
  mtz_->missing_number_flag.value = 0.0f;
  EXPECT_EQ(zerv_ismnf(mtz_, 0.0f), 1);
  EXPECT_EQ(zerv_ismnf(mtz_, nan.f), 0);
  EXPECT_EQ(zerv_ismnf(mtz_, 1.0f), 0);
}

TEST_F(MtzModel, FreeReleasesEverything) {
  // Run under AddressSanitizer: a leak or a double free fails the suite.
  int nset[1] = {2};
  mtz_ = MtzMalloc(1, nset);
  // The 30 columns alternate between the two datasets, 15 in each, and share one label, which is
  // accepted.
  for (int i = 0; i < 30; i++) MtzAddColumn(mtz_, MtzIsetInXtal(MtzIxtal(mtz_, 0), i % 2), "C", "R");
  for (int i = 0; i < 3; i++) {
    MTZBATCH* b = MtzMallocBatch();
    b->next = mtz_->batch;
    mtz_->batch = b;
  }
  const char lines[2][80] = {"first", "second"};
  MtzAddHistory(mtz_, lines, 2);
  for (int i = 0; i < 12; i++) MtzAddXtal(mtz_, "more", "p", kCube);
  EXPECT_EQ(MtzFree(mtz_), 1);
  // Keeps TearDown from freeing the structure again.
  mtz_ = nullptr;
  EXPECT_EQ(MtzFreeBatch(nullptr), 1);
  MTZ* other = MtzMalloc(0, nullptr);
  // The column is allocated for the structure but not linked into it, so it needs its own
  // MtzFreeCol.
  MTZCOL* lone = MtzMallocCol(other, 5);
  EXPECT_EQ(reinterpret_cast<int32_t*>(lone->values)[-2], 5);
  EXPECT_EQ(MtzFreeCol(lone), 1);
  char* history = MtzCallocHist(3);
  // Three history lines of 80 characters make 240 bytes, so 239 is the last one.
  EXPECT_EQ(history[239], '\0');
  EXPECT_EQ(MtzFreeHist(history), 1);
  MtzFree(other);
}

}  // namespace
