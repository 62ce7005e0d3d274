/*
 * Finds monitor keys by walking the registry tree below REGROOT and turns the "EDID" value of each
 * hit into hex text. getMonitorHexEDIDFromRegistry runs the two stages in turn: devName recurses
 * through the names subNames lists and collects full key paths, then getHexEDID opens those paths
 * one by one. A key that cannot be opened yields an empty result instead of an error, so the walk
 * goes on past it.
 */
#include "desktop/_edidprobe/edidprobe.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/registry/registry.h"

char const* REGROOT = "system\\currentcontrolset\\enum\\display";
int debug = 0;

namespace {

constexpr unsigned long kNameBuffer = 1024;
constexpr size_t kEdidBytes = 128;

void Trace(char const* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(char const* format, ...) {
  // Tested on each call, so a change of debug takes effect at the next trace line.
  if (!debug) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

}  // namespace

std::vector<std::string> subNames(std::string const& key) {
  std::vector<std::string> names;
  qelregistry::Key handle = nullptr;
  if (qelregistry::OpenKey(key.c_str(), qelregistry::kRead, &handle) != qelregistry::kSuccess) {
    return names;
  }
  Trace("Huzzah!\n");
  unsigned long count = 0, longest = 0;
  long const info = qelregistry::QueryInfoKey(handle, &count, &longest);
  if (info != qelregistry::kSuccess) {
    Trace("Hmm! %ld\n", info);
    qelregistry::CloseKey(handle);
    return names;
  }
  Trace("%lu %lu\n", count, longest);
  char name[kNameBuffer];
  // The count was taken before the loop, so sub-keys added during the listing may be missed.
  for (unsigned long index = 0; index < count; ++index) {
    // The end, or any other failure, ends the listing.
    if (qelregistry::EnumKey(handle, index, name, kNameBuffer) != qelregistry::kSuccess) break;
    names.push_back(name);
    Trace("Another key: %s %lu\n", name, index + 1);
  }
  qelregistry::CloseKey(handle);
  return names;
}

// The names are complete and the handle closed before the recursion starts, so depth does not pile
// up open keys. A branch ends at a key without sub-keys, where the loop has nothing to visit.
void devName(std::string const& key, std::vector<std::string>& hits) {
  std::vector<std::string> const names = subNames(key);
  bool const control = std::find(names.begin(), names.end(), "Control") != names.end();
  for (auto const& name : names) {
    // Both names must be children of the same key. Without "Control" the "Device Parameters" key
    // is searched like an ordinary one; with it, the other children are still searched.
    if (name == "Device Parameters" && control) {
      hits.push_back(key + "\\" + name);
      Trace("Check: %s\n", name.c_str());
    } else {
      Trace("No match\n");
      devName(key + "\\" + name, hits);
    }
  }
}

std::string getHexEDID(std::string const& key) {
  Trace("Reading %s\n", key.c_str());
  qelregistry::Key handle = nullptr;
  if (qelregistry::OpenKey(key.c_str(), qelregistry::kRead, &handle) != qelregistry::kSuccess) {
    return "";
  }
  Trace("Huzzah!\n");
  // The value's size first, so that a block with extensions is read whole.
  unsigned long type = 0, size = 0;
  std::vector<unsigned char> bytes;
  long status = qelregistry::QueryValue(handle, "EDID", &type, nullptr, &size);
  if (status == qelregistry::kSuccess) {
    // At least 128 bytes even for a shorter value, so data() has storage behind it when the size
    // is 0; a 256-byte value gets 256.
    bytes.assign(std::max<size_t>(size, kEdidBytes), 0);
    status = qelregistry::QueryValue(handle, "EDID", &type, bytes.data(), &size);
  }
  if (status != qelregistry::kSuccess) {
    std::fputs("No edid\n", stderr);
    qelregistry::CloseKey(handle);
    return "";
  }
  Trace("%lu\n", size);
  static char const digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * kEdidBytes);
  for (size_t i = 0; i < kEdidBytes; ++i) {
    // The high half of the byte comes first: 0x4c gives "4", then "c".
    unsigned char const b = i < size ? bytes[i] : 0;
    text += digits[b >> 4];
    text += digits[b & 0xf];
  }
  Trace("%s\n%zu\n", text.c_str(), text.size());
  qelregistry::CloseKey(handle);
  return text;
}

std::vector<std::string> getMonitorHexEDIDFromRegistry() {
  std::vector<std::string> hits;
  devName(REGROOT, hits);
  std::vector<std::string> texts;
  // A hit that cannot be read leaves "" in its place, so texts and hits keep the same indices.
  for (auto const& hit : hits) texts.push_back(getHexEDID(hit));
  return texts;
}
