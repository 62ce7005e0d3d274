/*
 * Checks how a compound reference is stored as a pair of files, refmaker.rdt with the records and
 * refmaker.idx with their offsets, and how it is read back. The first tests compare a single
 * record or index byte by byte. Later ones build an index in memory, call writeReference and open
 * the result in a second index through assign, loadIndex, openData and the lookups, in that order.
 * The last group makes opening, writing or renaming fail and checks the return code, the message
 * and that a previous pair survives unchanged with nothing left beside it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/harness/capture.h"
#include "tests/tools/refmakerdata_fixture.h"

namespace {

using rmfix::GetInt;

// GoogleTest builds a new fixture object for every test, so no test sees the files of another.
// Init comes first because floats cannot be encoded or decoded before it has run.
class RefFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rmfix::Init()); }
  qeltest::TempDir dir;
};

// Writes one record or index through mmdb2's binary file class and returns the bytes.
template <class T>
std::string Bytes(const qeltest::TempDir& dir, const T& thing) {
  // The third argument of assign asks for mmdb2's machine-independent binary format, on which the
  // byte-level expectations below depend.
  mmdb::io::File f;
  std::string path = dir.file("one.bin");
  f.assign(path.c_str(), false, true);
  EXPECT_TRUE(f.rewrite());
  thing.write(f);
  // Closing flushes the buffer; reading the path before this could give a short or empty string.
  f.shut();
  return qeltest::ReadFile(path);
}

// The header takes 20 bytes (code, refName, classId, symmetryNumber and atom count, 4 each), and
// each atom takes 29 (name 5, oldName 5, three floats of 5, aspId 4). Two atoms make 20 + 58 = 78
// bytes; the second starts at 20 + 29 = 49 and its aspId lies 25 bytes further, at 74.
TEST_F(RefFiles, RecordLayoutIsLittleEndianWithFiveByteFloats) {
  std::unique_ptr<CRefmakerData> d(rmfix::Record(
      "ALA", "ABCD", 258, -3, {{" N  ", "N", 1.65, 13.5, -0.02, 0}, {" CA ", " CA ", 1.87, 7.25, 0.0, 16}}));
  std::string b = Bytes(dir, *d);
  ASSERT_EQ(b.size(), 20u + 29u * 2u);
  EXPECT_EQ(b.substr(0, 4), std::string("ALA\0", 4));
  EXPECT_EQ(b.substr(4, 4), "ABCD");  // a four-character name fills all four
  // 258 is 0x0102, so the low byte 02 comes first. The explicit length keeps the zero bytes, at
  // which a plain literal would stop.
  EXPECT_EQ(b.substr(8, 4), std::string("\x02\x01\x00\x00", 4));
  EXPECT_EQ(GetInt(b, 12), -3);
  EXPECT_EQ(GetInt(b, 16), 2);
  EXPECT_EQ(b.substr(20, 5), std::string(" N  \0", 5));
  // A short name is padded with zeros to all five bytes, so equal names give equal bytes in the
  // file.
  EXPECT_EQ(b.substr(25, 5), std::string("N\0\0\0\0", 5));
  EXPECT_EQ(GetInt(b, 20 + 25), 0);
  EXPECT_EQ(b.substr(49, 5), std::string(" CA \0", 5));
  EXPECT_EQ(GetInt(b, 49 + 25), 16);

  // Read back: the floats within their stored precision.
  mmdb::io::File f;
  // Bytes left the record in one.bin, and it has to be opened with the same binary flags it was
  // written with.
  f.assign(dir.file("one.bin").c_str(), false, true);
  ASSERT_TRUE(f.reset(true));
  CRefmakerData r;
  ASSERT_TRUE(r.read(f, static_cast<long long>(b.size())));
  f.shut();
  EXPECT_STREQ(r.code, "ALA");
  // A four-character refName leaves no room for a terminator in its four bytes, so it is compared
  // by length and not as a C string.
  EXPECT_EQ(std::string(r.refName, 4), "ABCD");
  EXPECT_EQ(r.classId, 258);
  EXPECT_EQ(r.symmetryNumber, -3);
  ASSERT_EQ(r.nAtoms, 2);
  EXPECT_STREQ(r.atoms[0].name, " N  ");
  EXPECT_STREQ(r.atoms[0].oldName, "N");
  // Five bytes hold fewer digits than a double, so the tolerances follow the size of the values.
  // Zero is the exception and comes back exactly, as the asp of the second atom shows.
  EXPECT_NEAR(r.atoms[0].radius, 1.65, 1e-4);
  EXPECT_NEAR(r.atoms[0].refASA, 13.5, 1e-3);
  EXPECT_NEAR(r.atoms[0].asp, -0.02, 1e-6);
  EXPECT_NEAR(r.atoms[1].radius, 1.87, 1e-4);
  EXPECT_NEAR(r.atoms[1].refASA, 7.25, 1e-3);
  EXPECT_EQ(r.atoms[1].asp, 0.0);
  EXPECT_EQ(r.atoms[1].aspId, 16);
}

// Entry i starts at 4 + 16 * i and holds code, classId, symmetryNumber and offset, 4 bytes each.
// For the second entry that puts the code at 20, symmetryNumber at 28 and the offset at 32, and
// the file ends at 36.
TEST_F(RefFiles, IndexLayoutCountThenSixteenBytesAnEntry) {
  CRefmakerIndex index;
  int cap = 0;
  rmfix::Add(index, cap, rmfix::Ala());
  rmfix::Add(index, cap, rmfix::K());
  // The offsets are set by hand because the index is written alone here, without writeReference to
  // work them out. Four different bytes in 0x01020304 expose any wrong byte order.
  index.entries[0].offset = 0x01020304;
  index.entries[1].offset = 78;
  std::string b = Bytes(dir, index);
  ASSERT_EQ(b.size(), 4u + 16u * 2u);
  EXPECT_EQ(GetInt(b, 0), 2);
  EXPECT_EQ(b.substr(4, 4), std::string("ALA\0", 4));
  EXPECT_EQ(GetInt(b, 8), 1);
  EXPECT_EQ(GetInt(b, 12), 1);
  EXPECT_EQ(b.substr(16, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(b.substr(20, 4), std::string("  K\0", 4));
  EXPECT_EQ(GetInt(b, 28), 4);
  EXPECT_EQ(GetInt(b, 32), 78);
}

// K with one atom takes 20 + 29 = 49 bytes and ALA with two takes 78, so the data file has 127
// bytes and ALA starts at 49. A space sorts before a letter, which puts "  K" first although it
// was added second.
TEST_F(RefFiles, SortedReferenceWrittenAndReadBack) {
  {
    CRefmakerIndex index;
    int cap = 0;
    rmfix::Add(index, cap, rmfix::Ala());
    rmfix::Add(index, cap, rmfix::K());
    EXPECT_EQ(cap, 1000);
    // Records are written in the order of the entries, so sorting first settles both the order of
    // the index and the offsets.
    index.SortIndex();
    ASSERT_EQ(index.writeReference(dir.path().c_str()), 0);
    EXPECT_STREQ(index.entries[0].code, "  K");
    EXPECT_EQ(index.entries[0].offset, 0);
    EXPECT_STREQ(index.entries[1].code, "ALA");
    EXPECT_EQ(index.entries[1].offset, 49);
  }
  std::string rdt = qeltest::ReadFile(dir.file("refmaker.rdt"));
  std::string idx = qeltest::ReadFile(dir.file("refmaker.idx"));
  EXPECT_EQ(rdt.size(), 127u);
  EXPECT_EQ(idx.size(), 36u);
  EXPECT_EQ(rdt.substr(0, 4), std::string("  K\0", 4));
  EXPECT_EQ(rdt.substr(49, 4), std::string("ALA\0", 4));
  // The offset is the last field of an entry, so the two lie at 4 + 12 = 16 and 20 + 12 = 32.
  EXPECT_EQ(GetInt(idx, 16), 0);
  EXPECT_EQ(GetInt(idx, 32), 49);
  // No temporary file is left beside the pair, and the pair has ordinary permissions.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    files++;
  }
  EXPECT_EQ(files, 2);
  struct stat st;
  ASSERT_EQ(stat(dir.file("refmaker.rdt").c_str(), &st), 0);
  // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the expected mode is 0644; a data file readable by its owner alone would fail here.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  // A separate index starts with nothing in memory, so what it returns must come from the files.
  // Its state is 1 once the index is loaded and 3 after closeData.
  CRefmakerIndex reader;
  reader.assign(dir.path().c_str());
  ASSERT_EQ(reader.loadIndex(), 0);
  EXPECT_EQ(reader.state, 1);
  ASSERT_EQ(reader.openData(), 0);
  EXPECT_TRUE(reader.isDataOpen());
  CRefmakerData* ala = reader.getRefmakerData("ALA");
  ASSERT_NE(ala, nullptr);
  ASSERT_EQ(ala->nAtoms, 2);
  EXPECT_STREQ(ala->atoms[0].name, " CA ");
  EXPECT_EQ(ala->atoms[0].aspId, 2);
  EXPECT_STREQ(ala->atoms[1].name, " N  ");
  EXPECT_EQ(std::string(ala->refName, 4), std::string("ALA\0", 4));
  // The short code K must find the entry stored as "  K", so callers need not pad codes
  // themselves.
  CRefmakerData* k = reader.getRefmakerData("K");
  ASSERT_NE(k, nullptr);
  EXPECT_NEAR(k->atoms[0].radius, 2.75, 1e-4);
  EXPECT_EQ(k->symmetryNumber, 4);
  EXPECT_EQ(reader.getRefmakerData("GLY"), nullptr);
  reader.closeData();
  EXPECT_EQ(reader.state, 3);
  EXPECT_EQ(reader.getRefmakerData("ALA"), nullptr);  // the data file is closed
}

// Without entries the index is just its count and the data file exists but is empty. Such a pair
// still loads and opens with success codes, and lookups in it return null.
TEST_F(RefFiles, EmptyIndexIsOneZeroIntAndLoadsEmpty) {
  CRefmakerIndex index;
  ASSERT_EQ(index.writeReference(dir.path().c_str()), 0);
  EXPECT_EQ(qeltest::ReadFile(dir.file("refmaker.idx")), std::string(4, '\0'));
  EXPECT_EQ(qeltest::ReadFile(dir.file("refmaker.rdt")), "");
  CRefmakerIndex reader;
  reader.assign(dir.path().c_str());
  ASSERT_EQ(reader.loadIndex(), 0);
  EXPECT_EQ(reader.nEntries, 0);
  ASSERT_EQ(reader.openData(), 0);
  EXPECT_EQ(reader.getRefmakerEntry("ALA"), nullptr);
  EXPECT_EQ(reader.getRefmakerData("ALA"), nullptr);
}

// The slash is added only when it is missing, so both spellings give the same directory and the
// same file paths, for writing as well as for reading.
TEST_F(RefFiles, DirectoryWithOrWithoutSlash) {
  CRefmakerIndex index;
  int cap = 0;
  rmfix::Add(index, cap, rmfix::K());
  ASSERT_EQ(index.writeReference((dir.path() + "/").c_str()), 0);
  for (std::string d : {dir.path(), dir.path() + "/"}) {
    CRefmakerIndex reader;
    reader.assign(d.c_str());
    EXPECT_EQ(reader.directory, dir.path() + "/");
    ASSERT_EQ(reader.loadIndex(), 0) << d;
    ASSERT_EQ(reader.openData(), 0) << d;
    EXPECT_NE(reader.getRefmakerData("K"), nullptr) << d;
  }
}

// A record is read on its first lookup and then kept in its entry's data pointer, while lastData
// remembers the latest one. The returned pointer stays good while the index is loaded, even across
// closeData and openData, as k does here.
TEST_F(RefFiles, RecordReadOncePerLoadedIndex) {
  CRefmakerIndex index;
  int cap = 0;
  rmfix::Add(index, cap, rmfix::Ala());
  rmfix::Add(index, cap, rmfix::K());
  index.SortIndex();
  ASSERT_EQ(index.writeReference(dir.path().c_str()), 0);

  CRefmakerIndex reader;
  reader.assign(dir.path().c_str());
  ASSERT_EQ(reader.loadIndex(), 0);
  ASSERT_EQ(reader.openData(), 0);
  SRefmakerEntry* e = reader.getRefmakerEntry("K");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->code, "  K");
  // Finding the entry does not load the record; that happens in getRefmakerData below.
  EXPECT_EQ(e->data, nullptr);
  CRefmakerData* k = reader.getRefmakerData("K");
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k->code, "  K");
  EXPECT_EQ(e->data, k);
  EXPECT_EQ(reader.lastData, k);
  EXPECT_EQ(reader.getRefmakerData("K"), k);
  EXPECT_EQ(reader.getRefmakerData("  K"), k);
  // A new data file under the same index: the record held is not read again, the others are.
  CRefmakerIndex changed;
  int cap2 = 0;
  rmfix::Add(changed, cap2, rmfix::Ala());
  // K again has one atom and ALA two, so the new records have the old lengths and the loaded
  // offsets 0 and 49 still fit. The radius, 9.5 against 2.75, tells which file a K record came
  // from.
  rmfix::Add(changed, cap2, rmfix::Record("  K", "", 0, 4, {{" K  ", " K  ", 9.5, 1, 0, 0}}));
  changed.SortIndex();
  reader.closeData();
  ASSERT_EQ(changed.writeReference(dir.path().c_str()), 0);
  ASSERT_EQ(reader.openData(), 0);
  // With lastData cleared, the next lookup has to find k through its entry.
  EXPECT_EQ(reader.lastData, nullptr);
  EXPECT_EQ(reader.getRefmakerData("K"), k);
  EXPECT_NEAR(k->atoms[0].radius, 2.75, 1e-4);
  ASSERT_NE(reader.getRefmakerData("ALA"), nullptr);
  // ALA was looked up in between, so this checks that K still comes from its entry and not just
  // from the latest record.
  EXPECT_EQ(reader.getRefmakerData("K"), k);
}

// Here -1 means that no directory was assigned and -2 that the file could not be opened. The data
// file is removed after loadIndex, so only openData fails; it then drops the loaded index as well,
// and lookups return null instead of relying on offsets into a file that is gone.
TEST_F(RefFiles, OpenDataFailuresLeaveNoIndex) {
  CRefmakerIndex index;
  int cap = 0;
  rmfix::Add(index, cap, rmfix::K());
  ASSERT_EQ(index.writeReference(dir.path().c_str()), 0);

  CRefmakerIndex none;
  EXPECT_EQ(none.loadIndex(), -1);
  EXPECT_EQ(none.openData(), -1);
  EXPECT_EQ(none.state, 0);

  CRefmakerIndex reader;
  reader.assign(dir.path().c_str());
  ASSERT_EQ(reader.loadIndex(), 0);
  ASSERT_EQ(reader.nEntries, 1);
  ASSERT_EQ(std::remove(dir.file("refmaker.rdt").c_str()), 0);
  EXPECT_EQ(reader.openData(), -2);
  EXPECT_EQ(reader.state, 0);
  EXPECT_EQ(reader.nEntries, 0);
  EXPECT_EQ(reader.entries, nullptr);
  EXPECT_EQ(reader.getRefmakerEntry("K"), nullptr);

  CRefmakerIndex missing;
  missing.assign(dir.file("nowhere").c_str());
  EXPECT_EQ(missing.loadIndex(), -2);
  EXPECT_EQ(missing.state, 0);
}

// A failing open in place of a full disk or a folder we may not write (tests may run as root).
class FailingIndex : public CRefmakerIndex {
 public:
  explicit FailingIndex(const char* fail) : fail_(fail) {}

 protected:
  bool openForWrite(mmdb::io::File& f, const std::string& path) override {
    // A substring match also catches a temporary name that contains the file name. The other file
    // of the pair is opened normally by the base class.
    if (path.find(fail_) != std::string::npos) return false;
    return CRefmakerIndex::openForWrite(f, path);
  }

 private:
  std::string fail_;
};

// The old pair holds only K and each attempt writes ALA and K, so a file replaced by mistake
// differs from the saved bytes. The return code tells the files apart: -2 for the data file, -3
// for the index.
TEST_F(RefFiles, FailedWriteLeavesTheOldPair) {
  {
    CRefmakerIndex index;
    int cap = 0;
    rmfix::Add(index, cap, rmfix::K());
    ASSERT_EQ(index.writeReference(dir.path().c_str()), 0);
  }
  std::string oldRdt = qeltest::ReadFile(dir.file("refmaker.rdt"));
  std::string oldIdx = qeltest::ReadFile(dir.file("refmaker.idx"));
  struct Case {
    const char* fail;
    int rc;
    const char* file;
  } const cases[] = {{"refmaker.rdt", -2, "refmaker.rdt"}, {"refmaker.idx", -3, "refmaker.idx"}};
  for (const Case& c : cases) {
    FailingIndex index(c.fail);
    int cap = 0;
    rmfix::Add(index, cap, rmfix::Ala());
    rmfix::Add(index, cap, rmfix::K());
    int rc = 0;
    qeltest::Captured out = qeltest::Capture([&] { rc = index.writeReference(dir.path().c_str()); });
    EXPECT_EQ(rc, c.rc) << c.fail;
    // The message gives the final path, never a temporary name.
    EXPECT_EQ(out.out, "\n *** cannot write file\n    '" + dir.path() + "/" + c.file + "'\n");
    EXPECT_EQ(qeltest::ReadFile(dir.file("refmaker.rdt")), oldRdt) << c.fail;
    EXPECT_EQ(qeltest::ReadFile(dir.file("refmaker.idx")), oldIdx) << c.fail;
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
      (void)e;
      files++;
    }
    // Two files mean that the attempt cleaned up after itself, including any new data file
    // finished before the index failed.
    EXPECT_EQ(files, 2) << c.fail;
  }
  // A folder that does not exist cannot take the data file.
  CRefmakerIndex index;
  int rc = 0;
  std::string out = qeltest::Capture([&] { rc = index.writeReference(dir.file("none").c_str()); }).out;
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(out, "\n *** cannot write file\n    '" + dir.path() + "/none/refmaker.rdt'\n");
}

// Counts direct entries only: a folder counts as one, whatever it contains.
int FilesIn(const std::string& dir) {
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    files++;
  }
  return files;
}

// The data file takes its name first; when either file then cannot take its name (a condition
// root cannot override: an old file immutable, or the index's name held by a folder that is not
// empty) the old data file is back and the old index points into it as before.
TEST_F(RefFiles, FileThatCannotTakeItsNameLeavesTheOldPair) {
  enum Blocker { kImmutableIndex, kImmutableData, kFolder };
  struct Case {
    const char* what;
    Blocker blocker;
    bool oldData;  // an old data file stands beside the index
  } const cases[] = {
      {"immutable old index", kImmutableIndex, true},
      {"immutable old data", kImmutableData, true},
      {"folder in the index's name", kFolder, true},
      {"folder in the index's name, no old data", kFolder, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qeltest::TempDir d;
    {
      CRefmakerIndex index;
      int cap = 0;
      rmfix::Add(index, cap, rmfix::K());
      ASSERT_EQ(index.writeReference(d.path().c_str()), 0);
    }
    if (!c.oldData) {
      ASSERT_EQ(unlink(d.file("refmaker.rdt").c_str()), 0);
    }
    if (c.blocker == kFolder) {
      ASSERT_EQ(unlink(d.file("refmaker.idx").c_str()), 0);
      std::filesystem::create_directory(d.file("refmaker.idx"));
      // The file inside keeps the folder from being removed as an empty one, and reading it later
      // shows that the folder was left alone.
      qeltest::WriteFile(d.file("refmaker.idx/kept"), "x");
    }
    const std::string oldRdt = c.oldData ? qeltest::ReadFile(d.file("refmaker.rdt")) : "";
    const std::string oldIdx = c.blocker != kFolder ? qeltest::ReadFile(d.file("refmaker.idx")) : "";
    // Declared after d, so it is destroyed first and the flag is cleared before d goes out of
    // scope. The old bytes are read above, before the file is frozen.
    std::unique_ptr<rmfix::ScopedImmutable> frozen;
    if (c.blocker != kFolder) {
      frozen.reset(new rmfix::ScopedImmutable(d.file(c.blocker == kImmutableIndex ? "refmaker.idx" : "refmaker.rdt")));
      if (!frozen->active()) {
        std::printf("no immutable files here: %s skipped\n", c.what);
        continue;
      }
    }
    CRefmakerIndex index;
    int cap = 0;
    // ALA is added first and nothing is sorted, so a new data file in this order has ALA at offset
    // 0, where the old index expects K. Leaving it in place would make the K lookup below return
    // the wrong record.
    rmfix::Add(index, cap, rmfix::Ala());
    rmfix::Add(index, cap, rmfix::K());
    int rc = 0;
    std::string out = qeltest::Capture([&] { rc = index.writeReference(d.path().c_str()); }).out;
    // A failed rename is reported as -3 with the index's path in every case, even when the data
    // file is the one that is blocked.
    EXPECT_EQ(rc, -3);
    EXPECT_EQ(out, "\n *** cannot write file\n    '" + d.path() + "/refmaker.idx'\n");
    EXPECT_EQ(std::filesystem::exists(d.file("refmaker.rdt")), c.oldData);
    if (c.oldData) {
      EXPECT_EQ(qeltest::ReadFile(d.file("refmaker.rdt")), oldRdt);
    }
    // With old data there are two entries: the pair, or the data file and the folder. Without it
    // only the folder may remain, so the new data file must be gone from its final name too.
    EXPECT_EQ(FilesIn(d.path()), c.oldData ? 2 : 1);
    if (c.blocker == kFolder) {
      EXPECT_EQ(qeltest::ReadFile(d.file("refmaker.idx/kept")), "x");
      continue;
    }
    EXPECT_EQ(qeltest::ReadFile(d.file("refmaker.idx")), oldIdx);
    // The old index still finds its record, and nothing of the new build.
    CRefmakerIndex reader;
    reader.assign(d.path().c_str());
    ASSERT_EQ(reader.loadIndex(), 0);
    ASSERT_EQ(reader.openData(), 0);
    EXPECT_EQ(reader.nEntries, 1);
    CRefmakerData* k = reader.getRefmakerData("K");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(std::string(k->refName, 2), "K+");
    ASSERT_EQ(k->nAtoms, 1);
    EXPECT_STREQ(k->atoms[0].name, " K  ");
    EXPECT_EQ(reader.getRefmakerData("ALA"), nullptr);
  }
}

// Writes that fail only when the buffer reaches the file: the file opens, the disk is full.
class FullDiskIndex : public CRefmakerIndex {
 public:
  explicit FullDiskIndex(const char* full) : full_(full) {}

 protected:
  bool openForWrite(mmdb::io::File& f, const std::string& path) override {
    if (path.find(full_) == std::string::npos) return CRefmakerIndex::openForWrite(f, path);
    // This device accepts the open and then fails writes for lack of space. Because rewrite
    // succeeds, the error shows only when buffered bytes are flushed, so writeReference has to
    // check for errors up to the close. The path is not used, so nothing is created under it.
    f.assign("/dev/full", false, true);
    return f.rewrite();
  }

 private:
  std::string full_;
};

TEST_F(RefFiles, WritesCutShortByAFullDiskLeaveTheOldPair) {
  // The device is specific to some systems; without it the failure cannot be staged, and the test
  // reports a skip instead of a pass.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  {
    CRefmakerIndex index;
    int cap = 0;
    rmfix::Add(index, cap, rmfix::K());
    ASSERT_EQ(index.writeReference(dir.path().c_str()), 0);
  }
  std::string oldRdt = qeltest::ReadFile(dir.file("refmaker.rdt"));
  std::string oldIdx = qeltest::ReadFile(dir.file("refmaker.idx"));
  struct Case {
    const char* full;
    int rc;
  } const cases[] = {{"refmaker.rdt", -2}, {"refmaker.idx", -3}};
  for (const Case& c : cases) {
    FullDiskIndex index(c.full);
    int cap = 0;
    rmfix::Add(index, cap, rmfix::Ala());
    rmfix::Add(index, cap, rmfix::K());
    int rc = 0;
    std::string out = qeltest::Capture([&] { rc = index.writeReference(dir.path().c_str()); }).out;
    // These are the codes of a failed open too, so a caller learns which file failed but not at
    // which step.
    EXPECT_EQ(rc, c.rc) << c.full;
    EXPECT_EQ(out, "\n *** cannot write file\n    '" + dir.path() + "/" + c.full + "'\n");
    EXPECT_EQ(qeltest::ReadFile(dir.file("refmaker.rdt")), oldRdt) << c.full;
    EXPECT_EQ(qeltest::ReadFile(dir.file("refmaker.idx")), oldIdx) << c.full;
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
      (void)e;
      files++;
    }
    EXPECT_EQ(files, 2) << c.full;
  }
}

}  // namespace
