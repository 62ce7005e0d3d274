// Writing a reference when the file system refuses a link, a read or a rename at one step.
//
// A local file system cannot be made to refuse one of them alone, so this program interposes
// link, read and rename: definitions in the executable take precedence over the C library's
// for every caller, the reference library included. Unarmed, each forwards to the library's own.

#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/capture.h"
#include "tests/tools/refmakerdata_fixture.h"

namespace {

int linkErrno = 0;               // link fails with this error when it is not 0
bool readsFail = false;          // every read fails
std::vector<bool> renameFails;   // the i-th rename from arming on fails when true
std::size_t renamesSeen = 0;

template <typename F>
F* Real(const char* name) {
  static_assert(std::is_function<F>::value, "a function type");
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) std::abort();
  return reinterpret_cast<F*>(f);
}

}  // namespace

extern "C" int link(const char* from, const char* to) noexcept {
  static auto* real = Real<int(const char*, const char*)>("link");
  if (linkErrno != 0 && access(from, F_OK) == 0) {  // a missing file is ENOENT as ever
    errno = linkErrno;
    return -1;
  }
  return real(from, to);
}

extern "C" ssize_t read(int fd, void* buf, size_t n) {
  static auto* real = Real<ssize_t(int, void*, size_t)>("read");
  if (readsFail) {
    errno = EIO;
    return -1;
  }
  return real(fd, buf, n);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static auto* real = Real<int(const char*, const char*)>("rename");
  std::size_t k = renamesSeen++;
  if (k < renameFails.size() && renameFails[k]) {
    errno = EACCES;
    return -1;
  }
  return real(from, to);
}

namespace {

class RefFailingSteps : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rmfix::Init()); }
  void TearDown() override { Arm(0, {}); }
  static void Arm(int linkError, std::vector<bool> renames, bool reads = false) {
    linkErrno = linkError;
    readsFail = reads;
    renameFails = std::move(renames);
    renamesSeen = 0;
  }
};

// The files of dir other than the pair, each with its bytes.
std::vector<std::string> OthersIn(const std::string& dir) {
  std::vector<std::string> others;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name != "refmaker.idx" && name != "refmaker.rdt") others.push_back(name);
  }
  return others;
}

// An old pair of K and a compound big enough that its data file is copied in several reads.
void WriteOldPair(const std::string& dir) {
  std::vector<rmfix::Atom> atoms;
  for (int i = 0; i < 3000; i++)
    atoms.push_back({" C  ", " C  ", 1.0 + i * 0.001, i * 0.5, -i * 0.0001, i % 17});
  CRefmakerIndex old;
  int cap = 0;
  rmfix::Add(old, cap, rmfix::K());
  rmfix::Add(old, cap, rmfix::Record("ZZZ", "ZZZ", 0, 1, atoms));
  ASSERT_EQ(old.writeReference(dir.c_str()), 0);
  ASSERT_GT(std::filesystem::file_size(dir + "/refmaker.rdt"), 3 * 29000u);
}

// Each step of taking the names failing in turn: a build that fails leaves the old pair byte
// for byte and no file of its own; one whose links are refused still succeeds.
TEST_F(RefFailingSteps, OldPairKeptWhicheverStepFails) {
  struct Case {
    const char* what;
    bool oldPair;
    int linkError;
    std::vector<bool> renames;  // data, index, putting the old data back
    int rc;
    bool readsFail;  // while the reference is written
  } const cases[] = {
      {"every step goes", true, 0, {}, 0, false},
      {"every step goes, no old pair", false, 0, {}, 0, false},
      {"links refused: the old data is copied aside", true, EPERM, {}, 0, false},
      {"links refused, no old pair", false, EPERM, {}, 0, false},
      {"links refused and the old data cannot be read for its copy", true, EPERM, {}, -3, true},
      {"the data file cannot take its name", true, 0, {true}, -3, false},
      {"the index cannot take its name", true, 0, {false, true}, -3, false},
      {"links refused and the index cannot take its name", true, EPERM, {false, true}, -3, false},
      {"links refused and the data file cannot take its name", true, EPERM, {true}, -3, false},
      {"the index cannot take its name, no old pair", false, 0, {false, true}, -3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qeltest::TempDir d;
    if (c.oldPair) WriteOldPair(d.path());
    const std::string oldRdt = c.oldPair ? qeltest::ReadFile(d.file("refmaker.rdt")) : "";
    const std::string oldIdx = c.oldPair ? qeltest::ReadFile(d.file("refmaker.idx")) : "";
    ASSERT_EQ(chmod(d.file("refmaker.rdt").c_str(), 0640), c.oldPair ? 0 : -1);

    CRefmakerIndex index;
    int cap = 0;
    rmfix::Add(index, cap, rmfix::K());  // in the order the lookup's search needs
    rmfix::Add(index, cap, rmfix::Ala());
    int rc = 0;
    std::string out = qeltest::Capture([&] {
                        Arm(c.linkError, c.renames, c.readsFail);
                        rc = index.writeReference(d.path().c_str());
                        Arm(0, {});
                      }).out;
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(OthersIn(d.path()), std::vector<std::string>());
    if (rc == 0) {
      EXPECT_EQ(out, "");
      CRefmakerIndex reader;
      reader.assign(d.path().c_str());
      ASSERT_EQ(reader.loadIndex(), 0);
      ASSERT_EQ(reader.openData(), 0);
      EXPECT_EQ(reader.nEntries, 2);
      EXPECT_NE(reader.getRefmakerData("ALA"), nullptr);
      EXPECT_NE(reader.getRefmakerData("K"), nullptr);
      continue;
    }
    EXPECT_EQ(out, "\n *** cannot write file\n    '" + d.path() + "/refmaker.idx'\n");
    EXPECT_EQ(std::filesystem::exists(d.file("refmaker.rdt")), c.oldPair);
    EXPECT_EQ(std::filesystem::exists(d.file("refmaker.idx")), c.oldPair);
    if (!c.oldPair) continue;
    EXPECT_EQ(qeltest::ReadFile(d.file("refmaker.rdt")), oldRdt);
    EXPECT_EQ(qeltest::ReadFile(d.file("refmaker.idx")), oldIdx);
    struct stat st;
    ASSERT_EQ(stat(d.file("refmaker.rdt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // the old file itself, or its copy with its permissions
  }
}

// When the old data file cannot be put back under its name it is not lost: it stays beside the
// pair under the name it was set aside with.
TEST_F(RefFailingSteps, OldDataThatCannotBePutBackStaysAside) {
  for (int linkError : {0, EPERM}) {
    SCOPED_TRACE(linkError);
    qeltest::TempDir d;
    WriteOldPair(d.path());
    const std::string oldRdt = qeltest::ReadFile(d.file("refmaker.rdt"));
    const std::string oldIdx = qeltest::ReadFile(d.file("refmaker.idx"));
    CRefmakerIndex index;
    int cap = 0;
    rmfix::Add(index, cap, rmfix::Ala());
    Arm(linkError, {false, true, true});
    int rc = 0;
    qeltest::Capture([&] { rc = index.writeReference(d.path().c_str()); });
    Arm(0, {});
    EXPECT_EQ(rc, -3);
    EXPECT_EQ(qeltest::ReadFile(d.file("refmaker.idx")), oldIdx);
    std::vector<std::string> others = OthersIn(d.path());
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].rfind(".refmaker.rdt.", 0), 0u) << others[0];
    EXPECT_EQ(qeltest::ReadFile(d.file(others[0])), oldRdt);
  }
}

}  // namespace
