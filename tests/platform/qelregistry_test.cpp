// The registry layer on a DRM class folder made for each test.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace {

using namespace qelregistry;

std::string const kRoot = "system\\currentcontrolset\\enum\\display";

// Every test gets its own temporary folder, which SetDrmFolder makes the root of the registry
// view. Connector fills the folder and Names reads it back through the registry calls.
class DrmFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/qelregistryXXXXXX";
    // mkdtemp writes the final name over the X's, so name has to be a writable array and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    SetDrmFolder(folder_);
  }
  void TearDown() override {
    // The folder setting outlives the fixture, so it is put back before the temporary folder is
    // deleted.
    SetDrmFolder("/sys/class/drm");
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  // A null status or edid leaves that file out altogether, while an empty edid string still makes
  // a file of no bytes. The tests treat the two cases differently.
  void Connector(std::string const& name, char const* status, std::string const* edid) {
    std::string const dir = folder_ + "/" + name;
    mkdir(dir.c_str(), 0755);
    if (status) std::ofstream(dir + "/status") << status << "\n";
    if (edid) std::ofstream(dir + "/edid", std::ios::binary) << *edid;
  }
  // Lists the sub-keys of a path and, on the way, checks QueryInfoKey against what EnumKey really
  // returns. A key that does not open gives the one entry "<no key>", so it cannot be taken for a
  // key without sub-keys.
  std::vector<std::string> Names(std::string const& path) {
    Key key = nullptr;
    std::vector<std::string> names;
    if (OpenKey(path.c_str(), kRead, &key) != kSuccess) return {"<no key>"};
    unsigned long count = 0, longest = 0;
    EXPECT_EQ(QueryInfoKey(key, &count, &longest), kSuccess);
    char name[1024];
    unsigned long index = 0;
    for (; EnumKey(key, index, name, sizeof name) == kSuccess; ++index) names.push_back(name);
    // The loop ends on whatever is not kSuccess. Asking for the same index again shows that it
    // ended at the end of the list and not on another error.
    EXPECT_EQ(EnumKey(key, index, name, sizeof name), kNoMoreItems);
    EXPECT_EQ(count, names.size());
    // The longest length leaves out the terminating null: "card1-HDMI-A-1" counts as 14.
    unsigned long expected_longest = 0;
    for (auto const& n : names) expected_longest = std::max<unsigned long>(expected_longest, n.size());
    EXPECT_EQ(longest, expected_longest);
    EXPECT_EQ(CloseKey(key), kSuccess);
    return names;
  }
  std::string folder_;
};

// The edid file brings the "Device Parameters" sub-key and the status "connected" brings
// "Control", independently of each other. The connectors are made out of order but are expected
// back sorted.
TEST_F(DrmFolder, ConnectorsAreTheDisplayKeysSubKeys) {
  std::string const edid(128, '\x11');
  Connector("card1-HDMI-A-1", "connected", &edid);
  Connector("card0-DP-2", "disconnected", &edid);
  Connector("card0", nullptr, nullptr);
  Connector("renderD128", nullptr, nullptr);
  Connector("card0-eDP-1", "connected", nullptr);
  std::ofstream(folder_ + "/version") << "drm 1.1.0\n";
  EXPECT_EQ(Names(kRoot), (std::vector<std::string>{"card0-DP-2", "card0-eDP-1", "card1-HDMI-A-1"}));
  EXPECT_EQ(Names("SYSTEM\\CurrentControlSet\\Enum\\Display"), Names(kRoot));
  EXPECT_EQ(Names(kRoot + "\\card1-HDMI-A-1"),
            (std::vector<std::string>{"Control", "Device Parameters"}));
  EXPECT_EQ(Names(kRoot + "\\card0-DP-2"), (std::vector<std::string>{"Device Parameters"}));
  EXPECT_EQ(Names(kRoot + "\\card0-eDP-1"), (std::vector<std::string>{"Control"}));
  EXPECT_EQ(Names(kRoot + "\\card1-HDMI-A-1\\Control"), std::vector<std::string>{});
  // None of these is a key: folder entries that are no connectors, sub-keys whose file or status
  // is lacking, a parent of the display key, and a name below Control.
  for (std::string const& path : {kRoot + "\\card0", kRoot + "\\renderD128", kRoot + "\\version",
                                 kRoot + "\\card0-eDP-1\\Device Parameters",
                                 kRoot + "\\card0-DP-2\\Control", std::string("system"),
                                 kRoot + "\\card1-HDMI-A-1\\Control\\x"}) {
    // Starts as a non-null value to show that a failed OpenKey writes null.
    Key key = reinterpret_cast<Key>(1);
    EXPECT_EQ(OpenKey(path.c_str(), kRead, &key), kFileNotFound) << path;
    EXPECT_EQ(key, nullptr);
  }
}

TEST_F(DrmFolder, EdidValueIsTheFilesBytes) {
  // The length is given because the literal starts with a null byte, at which a plain conversion
  // would stop. 8 + 376 bytes make 384, three blocks of 128.
  std::string edid("\x00\xff\xff\xff\xff\xff\xff\x00", 8);
  edid += std::string(376, '\x7f');  // with two extension blocks
  std::string const empty;
  Connector("card0-HDMI-A-1", "connected", &edid);
  Connector("card0-HDMI-A-2", "connected", &empty);
  Key key = nullptr;
  ASSERT_EQ(OpenKey((kRoot + "\\card0-HDMI-A-1\\Device Parameters").c_str(), kRead, &key),
            kSuccess);
  unsigned long type = 0, size = 0;
  // A null buffer asks for the type and size alone.
  EXPECT_EQ(QueryValue(key, "EDID", &type, nullptr, &size), kSuccess);
  EXPECT_EQ(size, 384u);
  std::vector<unsigned char> buffer(257);
  size = 257;
  // 257 bytes are too few for 384, so the call fails but stores the needed size, which the next
  // call passes back in with the enlarged buffer.
  EXPECT_EQ(QueryValue(key, "EDID", &type, buffer.data(), &size), kMoreData);
  EXPECT_EQ(size, 384u);
  buffer.resize(384);
  EXPECT_EQ(QueryValue(key, "EDID", &type, buffer.data(), &size), kSuccess);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), edid);
  EXPECT_EQ(QueryValue(key, "Other", &type, buffer.data(), &size), kFileNotFound);
  CloseKey(key);
  ASSERT_EQ(OpenKey((kRoot + "\\card0-HDMI-A-2\\Device Parameters").c_str(), kRead, &key),
            kSuccess);
  // An empty edid file still gives the "Device Parameters" key, but no EDID value in it.
  EXPECT_EQ(QueryValue(key, "EDID", &type, nullptr, &size), kFileNotFound);
  CloseKey(key);
}

TEST_F(DrmFolder, MissingFolderHasNoDisplayKey) {
  SetDrmFolder(folder_ + "/none");
  Key key = nullptr;
  EXPECT_EQ(OpenKey(kRoot.c_str(), kRead, &key), kFileNotFound);
  EXPECT_EQ(CloseKey(nullptr), kInvalidHandle);
}

// A map of keys takes the place of the folder. Its paths are stored in lower case and found as "A"
// too, and the error fields make a chosen call fail: here enumeration works at index 0 and returns
// 5 at index 1.
TEST(MemoryTree, ReplacesTheDrmView) {
  std::map<std::string, MemoryKey> tree;
  tree["a"].subkeys = {"b", "long name"};
  tree["a"].enum_error = 5;
  tree["a"].enum_error_index = 1;
  tree["a\\b"].values["EDID"] = "xy";
  tree["c"].info_error = 5;
  SetMemoryTree(&tree);
  Key key = nullptr;
  ASSERT_EQ(OpenKey("A", kRead, &key), kSuccess);
  unsigned long count = 0, longest = 0;
  EXPECT_EQ(QueryInfoKey(key, &count, &longest), kSuccess);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(longest, 9u);
  char name[4];
  EXPECT_EQ(EnumKey(key, 0, name, sizeof name), kSuccess);
  EXPECT_STREQ(name, "b");
  EXPECT_EQ(EnumKey(key, 1, name, sizeof name), 5);
  CloseKey(key);
  ASSERT_EQ(OpenKey("c", kRead, &key), kSuccess);
  EXPECT_EQ(QueryInfoKey(key, &count, &longest), 5);
  CloseKey(key);
  // The tree replaces the DRM view and is not added to it, so the display key is gone.
  EXPECT_EQ(OpenKey(kRoot.c_str(), kRead, &key), kFileNotFound);
  // Detaches the tree before this local map is destroyed.
  SetMemoryTree(nullptr);
}

}  // namespace
