#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/harness/capture.h"
#include "tests/tools/refmakerdata_fixture.h"

namespace {

using rmfix::PutInt;

void SetInt(std::string& s, std::size_t at, std::int32_t v) {
  std::string b;
  PutInt(b, v);
  s.replace(at, 4, b);
}

// The reference of "  K" (offset 0) and "ALA" (offset 49) written
// by the library, then altered byte by byte.
class RefMalformed : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rmfix::Init());
    CRefmakerIndex index;
    int cap = 0;
    rmfix::Add(index, cap, rmfix::K());
    rmfix::Add(index, cap, rmfix::Ala());
    index.SortIndex();
    ASSERT_EQ(index.writeReference(dir.path().c_str()), 0);
    idx = qeltest::ReadFile(dir.file("refmaker.idx"));
    rdt = qeltest::ReadFile(dir.file("refmaker.rdt"));
    ASSERT_EQ(idx.size(), 36u);
    ASSERT_EQ(rdt.size(), 127u);
  }
  void Store() {
    qeltest::WriteFile(dir.file("refmaker.idx"), idx);
    qeltest::WriteFile(dir.file("refmaker.rdt"), rdt);
  }
  qeltest::TempDir dir;
  std::string idx, rdt;
};

TEST_F(RefMalformed, BadIndexRefusedWithMinusThreeAndNoIndex) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
  } const cases[] = {
      {"N -1", [](std::string& s) { SetInt(s, 0, -1); }},
      {"N 10^9", [](std::string& s) { SetInt(s, 0, 1000000000); }},
      {"N one more than the file holds", [](std::string& s) { SetInt(s, 0, 3); }},
      {"cut short in the last entry", [](std::string& s) { s.resize(s.size() - 5); }},
      {"cut short in the count", [](std::string& s) { s.resize(2); }},
      {"empty", [](std::string& s) { s.clear(); }},
  };
  for (const Case& c : cases) {
    std::string bad = idx;
    c.change(bad);
    qeltest::WriteFile(dir.file("refmaker.idx"), bad);
    CRefmakerIndex reader;
    reader.assign(dir.path().c_str());
    int rc = 0;
    std::string out = qeltest::Capture([&] { rc = reader.loadIndex(); }).out;
    EXPECT_EQ(rc, -3) << c.what;
    EXPECT_EQ(out, "") << c.what;
    EXPECT_EQ(reader.state, 0) << c.what;
    EXPECT_EQ(reader.nEntries, 0) << c.what;
    EXPECT_EQ(reader.entries, nullptr) << c.what;
    EXPECT_EQ(reader.getRefmakerEntry("K"), nullptr) << c.what;
  }
}

TEST_F(RefMalformed, BadRecordGivesNullEveryTime) {
  // Entry 0 is "  K" at offset 0 (1 atom, 49 bytes), entry 1 "ALA" at 49 (2 atoms).
  struct Case {
    const char* what;
    std::function<void(std::string&, std::string&)> change;
    const char* code;
  } const cases[] = {
      {"offset past the end", [](std::string& i, std::string&) { SetInt(i, 32, 1000); }, "ALA"},
      {"offset leaving no room for the record head",
       [](std::string& i, std::string&) { SetInt(i, 32, 127 - 19); }, "ALA"},
      {"offset at 2^32 - 1", [](std::string& i, std::string&) { SetInt(i, 32, -1); }, "ALA"},
      {"nAtoms 10^9", [](std::string&, std::string& r) { SetInt(r, 16, 1000000000); }, "K"},
      {"nAtoms -1", [](std::string&, std::string& r) { SetInt(r, 16, -1); }, "K"},
      {"nAtoms one more than the file holds", [](std::string&, std::string& r) { SetInt(r, 49 + 16, 3); },
       "ALA"},
      {"data cut short", [](std::string&, std::string& r) { r.resize(r.size() - 1); }, "ALA"},
  };
  for (const Case& c : cases) {
    std::string i = idx, r = rdt;
    c.change(i, r);
    qeltest::WriteFile(dir.file("refmaker.idx"), i);
    qeltest::WriteFile(dir.file("refmaker.rdt"), r);
    CRefmakerIndex reader;
    reader.assign(dir.path().c_str());
    ASSERT_EQ(reader.loadIndex(), 0) << c.what;
    ASSERT_EQ(reader.openData(), 0) << c.what;
    std::string out = qeltest::Capture([&] {
                        EXPECT_EQ(reader.getRefmakerData(c.code), nullptr) << c.what;
                        EXPECT_EQ(reader.getRefmakerData(c.code), nullptr) << c.what;
                      }).out;
    EXPECT_EQ(out, "") << c.what;
    EXPECT_EQ(reader.getRefmakerEntry(c.code)->data, nullptr) << c.what;
  }
}

TEST_F(RefMalformed, FailedRecordIsReadAfreshOnceMended) {
  std::string r = rdt;
  SetInt(r, 16, 1000000000);
  qeltest::WriteFile(dir.file("refmaker.idx"), idx);
  qeltest::WriteFile(dir.file("refmaker.rdt"), r);
  CRefmakerIndex reader;
  reader.assign(dir.path().c_str());
  ASSERT_EQ(reader.loadIndex(), 0);
  ASSERT_EQ(reader.openData(), 0);
  EXPECT_EQ(reader.getRefmakerData("K"), nullptr);
  // The mended file opened again under the same index.
  reader.closeData();
  qeltest::WriteFile(dir.file("refmaker.rdt"), rdt);
  ASSERT_EQ(reader.openData(), 0);
  CRefmakerData* k = reader.getRefmakerData("K");
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->nAtoms, 1);
  EXPECT_STREQ(k->atoms[0].name, " K  ");
}

TEST_F(RefMalformed, CodesAndNamesWithoutTheirZeroAreCut) {
  std::string i = idx, r = rdt;
  i.replace(4, 4, "  KX");   // entry code
  r.replace(0, 4, "  KY");   // record code
  r.replace(20, 5, "ABCDE");  // atom name
  r.replace(25, 5, "FGHIJ");  // old name
  qeltest::WriteFile(dir.file("refmaker.idx"), i);
  qeltest::WriteFile(dir.file("refmaker.rdt"), r);
  CRefmakerIndex reader;
  reader.assign(dir.path().c_str());
  ASSERT_EQ(reader.loadIndex(), 0);
  EXPECT_STREQ(reader.entries[0].code, "  K");
  ASSERT_EQ(reader.openData(), 0);
  CRefmakerData* k = reader.getRefmakerData("K");
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k->code, "  K");
  ASSERT_EQ(k->nAtoms, 1);
  EXPECT_STREQ(k->atoms[0].name, "ABCD");
  EXPECT_STREQ(k->atoms[0].oldName, "FGHI");
  EXPECT_EQ(k->getAtmRefData("ABCD"), &k->atoms[0]);
}

}  // namespace
