// The EDID probe on in-memory registry trees and DRM class folders made for each test.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "desktop/_edidprobe/edidprobe.h"
#include "platform/registry/registry.h"

namespace {

using qelregistry::MemoryKey;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Tests build their trees below this path. Keys of the map are full paths joined by backslashes.
std::string const kRoot = "system\\currentcontrolset\\enum\\display";

// Makes a value of n bytes: a fixed prefix of eight, then bytes equal to their own index modulo
// 256, so byte 8 is 0x08. A shorter value is therefore always the start of a longer one.
std::string Edid(size_t n) {
  // The length is passed because the literal starts with a zero byte, at which a plain C string
  // would end.
  std::string bytes("\x00\xff\xff\xff\xff\xff\xff\x00", 8);
  for (size_t i = 8; i < n; ++i) bytes += static_cast<char>(i & 0xff);
  // Matters only for n below 8, where the loop does not run and the prefix has to be cut.
  bytes.resize(n);
  return bytes;
}

// Gives the text expected from the probe: two lower-case digits for each of n bytes, with zeros
// for bytes past the end. The default of 128 bytes makes 256 characters whatever the length of the
// value.
std::string Hex(std::string const& bytes, size_t n = 128) {
  static char const digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    // Without the cast, a byte such as 0xff could be negative as a char and the shift would index
    // before the digits.
    unsigned char const b = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    text += digits[b >> 4];
    text += digits[b & 0xf];
  }
  return text;
}

// Runs the probe on a map that the registry layer uses by address. Tests may therefore change
// tree_ between calls, and TearDown has to detach it before the member is destroyed. TearDown also
// resets the global debug flag, which would otherwise add trace lines to later tests.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override { qelregistry::SetMemoryTree(&tree_); }
  void TearDown() override {
    qelregistry::SetMemoryTree(nullptr);
    debug = 0;
  }
  // A device instance below the display key with the given sub-keys.
  void Device(std::string const& path, std::vector<std::string> subkeys) {
    // Sets only the list of names; a value already stored at the path stays. A name listed here
    // need not have a key of its own, which is how a key that cannot be opened is made.
    tree_[path].subkeys = std::move(subkeys);
  }
  // Both streams are always captured and released, even when the caller passes null for them,
  // because a capture left open would break the next one.
  std::vector<std::string> Probe(std::string* out = nullptr, std::string* err = nullptr) {
    CaptureStdout();
    CaptureStderr();
    auto texts = getMonitorHexEDIDFromRegistry();
    std::string const o = GetCapturedStdout(), e = GetCapturedStderr();
    if (out) *out = o;
    if (err) *err = e;
    return texts;
  }
  std::map<std::string, MemoryKey> tree_;
};

// A hit needs both names, spelled exactly, in the same key. Four devices give three texts: MON3
// fails on the spelling, and MON4 shows that the order of the two names does not matter.
TEST_F(Tree, HitsAreDeviceParametersBesideControl) {
  Device(kRoot, {"MON1", "MON2", "MON3", "MON4"});
  Device(kRoot + "\\MON1", {"inst"});
  Device(kRoot + "\\MON1\\inst", {"Control", "Device Parameters"});
  tree_[kRoot + "\\MON1\\inst\\Device Parameters"].values["EDID"] = Edid(128);
  // The hit itself holds the same pair of names. A search that went on below a hit would report a
  // fourth path.
  tree_[kRoot + "\\MON1\\inst\\Device Parameters"].subkeys = {"Control", "Device Parameters"};
  Device(kRoot + "\\MON2", {"Device Parameters"});  // no Control: searched, not a hit
  Device(kRoot + "\\MON2\\Device Parameters", {"Control", "Device Parameters"});
  tree_[kRoot + "\\MON2\\Device Parameters\\Device Parameters"].values["EDID"] = Edid(256);
  Device(kRoot + "\\MON3", {"Control", "device parameters"});  // case matters
  Device(kRoot + "\\MON4", {"Device Parameters", "Control"});
  tree_[kRoot + "\\MON4\\Device Parameters"].values["EDID"] = Edid(100);
  std::string out, err;
  auto const texts = Probe(&out, &err);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], Hex(Edid(128)));
  EXPECT_EQ(texts[0].substr(0, 16), "00ffffffffffff00");
  EXPECT_EQ(texts[0].size(), 256u);
  EXPECT_EQ(texts[1], Hex(Edid(256)));  // the first 128 bytes only
  EXPECT_EQ(texts[2], Hex(Edid(100)));  // zero-filled
  // The 100 bytes fill 200 characters, which leaves 28 zero bytes, or 56 characters.
  EXPECT_EQ(texts[2].substr(200), std::string(56, '0'));
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  std::vector<std::string> hits;
  devName(kRoot, hits);
  EXPECT_EQ(hits, (std::vector<std::string>{kRoot + "\\MON1\\inst\\Device Parameters",
                                            kRoot + "\\MON2\\Device Parameters\\Device Parameters",
                                            kRoot + "\\MON4\\Device Parameters"}));
}

TEST_F(Tree, UnreadableValuesGiveEmptyTexts) {
  Device(kRoot, {"A", "B"});
  Device(kRoot + "\\A", {"Control", "Device Parameters"});
  // Indexing the map creates an empty key, so it opens but has no value. That gives an empty text
  // and a line on stderr, and the entry keeps its place before B.
  tree_[kRoot + "\\A\\Device Parameters"];  // no EDID value
  Device(kRoot + "\\B", {"Control", "Device Parameters"});
  tree_[kRoot + "\\B\\Device Parameters"].values["EDID"] = Edid(384);
  std::string out, err;
  auto const texts = Probe(&out, &err);
  EXPECT_EQ(texts, (std::vector<std::string>{"", Hex(Edid(384))}));
  EXPECT_EQ(err, "No edid\n");
  EXPECT_EQ(out, "");
  // A hit whose key cannot be opened: an empty text, nothing printed.
  tree_.erase(kRoot + "\\A\\Device Parameters");
  // The parent still lists the erased key, so it remains a hit and keeps its empty entry, but the
  // message for a missing value is not printed.
  EXPECT_EQ(Probe(&out, &err), (std::vector<std::string>{"", Hex(Edid(384))}));
  EXPECT_EQ(err, "");
}

// The tree is empty, so not even the first key opens, and this must count as no monitors rather
// than as an error.
TEST_F(Tree, NoDisplayKeyIsSilent) {
  std::string out, err;
  debug = 0;
  EXPECT_TRUE(Probe(&out, &err).empty());
  EXPECT_EQ(out + err, "");
  EXPECT_TRUE(subNames(kRoot).empty());
}

TEST_F(Tree, ListingEndsAtAnEnumerationError) {
  Device(kRoot, {"A", "B", "C"});
  tree_[kRoot].enum_error = 5;
  // The names are numbered from 0: A is read, B fails with error 5, and C is not listed although
  // it could be read.
  tree_[kRoot].enum_error_index = 1;
  EXPECT_EQ(subNames(kRoot), std::vector<std::string>{"A"});
  // Now the query made before the listing fails. The key has opened, hence the first trace line,
  // and the second gives the error code.
  tree_[kRoot].info_error = 5;
  debug = 1;
  CaptureStdout();
  EXPECT_TRUE(subNames(kRoot).empty());
  EXPECT_EQ(GetCapturedStdout(), "Huzzah!\nHmm! 5\n");
}

// The numbers are derived from the tree. "1 1" is one sub-key whose longest name has one
// character, and "2 17" is two with "Device Parameters" as the longest. 130 is the size of the
// stored value and 256 the length of the text made from its first 128 bytes.
TEST_F(Tree, TraceLines) {
  Device(kRoot, {"M"});
  Device(kRoot + "\\M", {"Control", "Device Parameters"});
  tree_[kRoot + "\\M\\Device Parameters"].values["EDID"] = Edid(130);
  debug = 1;
  std::string out, err;
  auto const texts = Probe(&out, &err);
  ASSERT_EQ(texts.size(), 1u);
  std::string const expected =
      "Huzzah!\n1 1\nAnother key: M 1\n"
      "No match\n"
      "Huzzah!\n2 17\nAnother key: Control 1\nAnother key: Device Parameters 2\n"
      "No match\n"
      "Check: Device Parameters\n"
      "Reading " + kRoot + "\\M\\Device Parameters\nHuzzah!\n130\n" + texts[0] + "\n256\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(err, "");
}

// The DRM view end to end.
class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    // This has to be a writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/edidprobeXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    qelregistry::SetDrmFolder(folder_);
  }
  // The folder setting is shared by the whole process, so the usual path is put back before the
  // temporary one is removed.
  void TearDown() override {
    qelregistry::SetDrmFolder("/sys/class/drm");
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  // A null edid leaves the file out, whereas an empty string creates an empty file, and the two
  // are different inputs to the probe.
  void Connector(std::string const& name, char const* status, std::string const* edid) {
    std::string const dir = folder_ + "/" + name;
    mkdir(dir.c_str(), 0755);
    std::ofstream(dir + "/status") << status << "\n";
    if (edid) std::ofstream(dir + "/edid", std::ios::binary) << *edid;
  }
  std::string folder_;
};

// With no memory tree set, the same call reads the connector folder. A disconnected connector is
// left out altogether, even with a full edid file, while a connected one with an empty file keeps
// its place as an empty text and prints the message.
TEST_F(Folder, ConnectedConnectorsInOrder) {
  std::string const first = Edid(128), second = Edid(256), empty;
  Connector("card0-HDMI-A-1", "connected", &second);
  Connector("card0-DP-1", "connected", &first);
  Connector("card0-DP-2", "disconnected", &first);
  Connector("card1-VGA-1", "connected", &empty);
  CaptureStderr();
  auto const texts = getMonitorHexEDIDFromRegistry();
  EXPECT_EQ(GetCapturedStderr(), "No edid\n");
  EXPECT_EQ(texts, (std::vector<std::string>{Hex(first), Hex(second), ""}));
}

TEST_F(Folder, NoConnectors) {
  CaptureStdout();
  CaptureStderr();
  EXPECT_TRUE(getMonitorHexEDIDFromRegistry().empty());
  EXPECT_EQ(GetCapturedStdout() + GetCapturedStderr(), "");
}

}  // namespace
