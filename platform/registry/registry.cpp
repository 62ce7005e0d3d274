/*
 * Serves registry-style calls from a folder of display connectors, or from an in-memory tree when
 * one is set. OpenKey does all the lookup and file reading and stores the result in a
 * heap-allocated KeyData; the enumeration and query calls read only that snapshot, so a change on
 * disk shows up after a new open. A handle stays valid until it is passed to CloseKey, which must
 * happen once per successful open. The two setters change process-wide state that later opens
 * consult.
 */
#include "platform/registry/registry.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qelregistry {

// An open key holds its own copy of what it was opened on.
struct KeyData : MemoryKey {};

namespace {

// Must stay in lower case: DrmKey lowers the caller's parts but compares them with these as
// written.
char const kDisplayClass[] = "system\\currentcontrolset\\enum\\display";

std::string& DrmFolder() {
  static auto* folder = new std::string("/sys/class/drm");
  return *folder;
}

// Returned by reference so that SetMemoryTree can assign through it; a null pointer selects the
// DRM view in OpenKey.
std::map<std::string, MemoryKey> const*& Tree() {
  static std::map<std::string, MemoryKey> const* tree = nullptr;
  return tree;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// getline yields no empty piece after a final backslash, so "a\b\" and "a\b" both give two parts.
// A leading or doubled backslash does give an empty part, which then fails the comparison in
// DrmKey.
std::vector<std::string> Split(std::string const& path) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(path);
  while (std::getline(in, part, '\\')) parts.push_back(part);
  return parts;
}

bool IsDirectory(std::string const& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadFile(std::string const& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// "card<N>-<name>": a connector, not a card, render node or the version file.
bool IsConnector(std::string const& name) {
  if (name.compare(0, 4, "card") != 0) return false;
  size_t i = 4;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  // "card0-DP-1" stops at i = 5 on the dash and passes; "card0" has no dash, "card-x" no digit and
  // "card0-" no name, so all three fail.
  return i > 4 && i + 1 < name.size() && name[i] == '-';
}

std::vector<std::string> Connectors(std::string const& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string const name = entry->d_name;
    // stat follows symbolic links, which matters because the entries of a sysfs class folder are
    // links to device folders.
    if (IsConnector(name) && IsDirectory(folder + "/" + name)) names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order, and EnumKey indexes need a repeatable one. The sort is bytewise, so
  // "card10-X" comes before "card2-X".
  std::sort(names.begin(), names.end());
  return names;
}

bool Connected(std::string const& connector) {
  std::string status;
  if (!ReadFile(connector + "/status", &status)) return false;
  // The status text ends in a newline, which would defeat the exact comparison below.
  while (!status.empty() && std::isspace(static_cast<unsigned char>(status.back()))) {
    status.pop_back();
  }
  return status == "connected";
}

bool HasEdid(std::string const& connector) {
  struct stat st {};
  return stat((connector + "/edid").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The DRM view of a path: false when there is no such key.
bool DrmKey(std::string const& path, KeyData* key) {
  std::vector<std::string> const parts = Split(path);
  std::vector<std::string> const root = Split(kDisplayClass);
  // Also keeps parts[i] in range in the loop below.
  if (parts.size() < root.size()) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    if (Lower(parts[i]) != root[i]) return false;
  }
  std::string const folder = DrmFolder();
  if (!IsDirectory(folder)) return false;
  // Levels below the class key: "...\display\card0-DP-1\Control" has six parts against four in the
  // root, giving depth 2.
  size_t const depth = parts.size() - root.size();
  if (depth == 0) {
    key->subkeys = Connectors(folder);
    return true;
  }
  std::string const connector_name = parts[root.size()];
  auto const connectors = Connectors(folder);
  auto const found = std::find_if(connectors.begin(), connectors.end(), [&](std::string const& c) {
    return Lower(c) == Lower(connector_name);
  });
  if (found == connectors.end()) return false;
  // Uses the name as found on disk, because the caller's spelling may differ in case and file
  // names are case-sensitive.
  std::string const connector = folder + "/" + *found;
  bool const control = Connected(connector);
  bool const parameters = HasEdid(connector);
  if (depth == 1) {
    if (control) key->subkeys.push_back("Control");
    if (parameters) key->subkeys.push_back("Device Parameters");
    return true;
  }
  if (depth != 2) return false;
  std::string const sub = Lower(parts[root.size() + 1]);
  if (sub == "control") return control;
  if (sub != "device parameters" || !parameters) return false;
  std::string edid;
  // An unreadable or empty file still lets the key open; QueryValue then answers kFileNotFound for
  // "EDID".
  if (ReadFile(connector + "/edid", &edid) && !edid.empty()) key->values["EDID"] = edid;
  return true;
}

// Scans the whole tree because the map orders its keys case-sensitively. If two keys differ only
// in case, the first in map order wins.
bool MemoryKeyAt(std::string const& path, KeyData* key) {
  std::string const wanted = Lower(path);
  for (auto const& entry : *Tree()) {
    if (Lower(entry.first) != wanted) continue;
    static_cast<MemoryKey&>(*key) = entry.second;
    return true;
  }
  return false;
}

}  // namespace

// The access argument is not read. A failed lookup sets *key to null, while a null argument
// returns before anything is written.
long OpenKey(char const* path, unsigned long access, Key* key) {
  if (!path || !key) return kInvalidHandle;
  auto* data = new KeyData();
  bool const found = Tree() ? MemoryKeyAt(path, data) : DrmKey(path, data);
  if (!found) {
    delete data;
    *key = nullptr;
    return kFileNotFound;
  }
  *key = data;
  return kSuccess;
}

long QueryInfoKey(Key key, unsigned long* subkeys, unsigned long* longest_name) {
  if (!key) return kInvalidHandle;
  if (key->info_error != kSuccess) return key->info_error;
  unsigned long longest = 0;
  // The length leaves out the terminator: "Device Parameters" counts 17, but EnumKey needs a
  // buffer of 18.
  for (auto const& name : key->subkeys) longest = std::max<unsigned long>(longest, name.size());
  if (subkeys) *subkeys = key->subkeys.size();
  if (longest_name) *longest_name = longest;
  return kSuccess;
}

long EnumKey(Key key, unsigned long index, char* name, unsigned long size) {
  if (!key || !name) return kInvalidHandle;
  // Tested before the range check, so an error can also be planted at an index past the last
  // sub-key.
  if (key->enum_error != kSuccess && index == key->enum_error_index) return key->enum_error;
  if (index >= key->subkeys.size()) return kNoMoreItems;
  std::string const& sub = key->subkeys[index];
  if (sub.size() + 1 > size) return kMoreData;
  std::memcpy(name, sub.c_str(), sub.size() + 1);
  return kSuccess;
}

long QueryValue(Key key, char const* name, unsigned long* type, unsigned char* data,
                unsigned long* size) {
  if (!key || !name) return kInvalidHandle;
  // Value names are matched with regard to case, unlike key paths.
  auto const it = key->values.find(name);
  if (it == key->values.end()) return kFileNotFound;
  if (type) *type = 3;
  unsigned long const needed = it->second.size();
  // Without a size there is no capacity to check a buffer against; with no buffer either, the call
  // is just an existence test.
  if (!size) return data ? kInvalidHandle : kSuccess;
  if (!data) {
    *size = needed;
    return kSuccess;
  }
  // A 128-byte value offered 64 bytes copies nothing, sets *size to 128 and returns kMoreData, so
  // the caller can retry.
  if (*size < needed) {
    *size = needed;
    return kMoreData;
  }
  std::memcpy(data, it->second.data(), needed);
  *size = needed;
  return kSuccess;
}

long CloseKey(Key key) {
  if (!key) return kInvalidHandle;
  delete key;
  return kSuccess;
}

void SetDrmFolder(std::string const& folder) { DrmFolder() = folder; }

void SetMemoryTree(std::map<std::string, MemoryKey> const* tree) { Tree() = tree; }

}  // namespace qelregistry
