#ifndef QEL_PLATFORM_REGISTRY_REGISTRY_H
#define QEL_PLATFORM_REGISTRY_REGISTRY_H

// The read-only registry calls of the EDID probe, with the codes and behaviour it relies on.
//
// On Linux the display class key "system\currentcontrolset\enum\display" (below the
// local-machine root, compared without regard to case like every key path) is the DRM class
// folder. Its sub-keys are the connector folders "card<N>-<name>" in sorted order. A connector
// has the sub-key "Control" when its status file reads "connected", and "Device Parameters" when
// it has an edid file, whose value "EDID" is that file's bytes (an empty file is no value).
// Any other path cannot be opened. Tests name another class folder, or an in-memory tree.

#include <map>
#include <string>
#include <vector>

#include "qel_export.h"

namespace qelregistry {

constexpr long kSuccess = 0;
constexpr long kFileNotFound = 2;
constexpr long kInvalidHandle = 6;
constexpr long kMoreData = 234;
constexpr long kNoMoreItems = 259;
constexpr unsigned long kRead = 0x20019;

struct KeyData;
using Key = KeyData*;

// Opens a key below the local-machine root.
QEL_EXPORT long OpenKey(char const* path, unsigned long access, Key* key);
// The number of sub-keys and the length of the longest sub-key name.
QEL_EXPORT long QueryInfoKey(Key key, unsigned long* subkeys, unsigned long* longest_name);
// The name of sub-key `index`, zero-terminated into the buffer of `size` characters;
// kNoMoreItems past the last one, kMoreData when the name does not fit.
QEL_EXPORT long EnumKey(Key key, unsigned long index, char* name, unsigned long size);
// A value's bytes: with null data only its size; kMoreData (and the size needed) when it is
// longer than *size; kFileNotFound when there is no such value. The type is 3 (binary).
QEL_EXPORT long QueryValue(Key key, char const* name, unsigned long* type, unsigned char* data,
                           unsigned long* size);
QEL_EXPORT long CloseKey(Key key);

// The DRM class folder standing for the display class key ("/sys/class/drm" by default).
QEL_EXPORT void SetDrmFolder(std::string const& folder);

// A key of an in-memory tree: its sub-key names in enumeration order and its values. An
// enumeration error other than the end can be planted at one index.
struct MemoryKey {
  std::vector<std::string> subkeys;
  std::map<std::string, std::string> values;
  long info_error = kSuccess;
  long enum_error = kSuccess;
  unsigned long enum_error_index = 0;
};
// Keys by full path below the local-machine root; while set, it replaces the DRM view. Null goes
// back to the DRM view. The tree must outlive its use.
QEL_EXPORT void SetMemoryTree(std::map<std::string, MemoryKey> const* tree);

}  // namespace qelregistry

#endif
