#ifndef QEL_DESKTOP_EDIDPROBE_EDIDPROBE_H
#define QEL_DESKTOP_EDIDPROBE_EDIDPROBE_H

// The monitors' EDID blocks as texts of hex digits, read from the display device keys of the
// registry (platform/registry): every "Device Parameters" key beside a "Control" key is a hit.

#include <string>
#include <vector>

#include "qel_export.h"

// The display class key below the local-machine root.
QEL_EXPORT extern char const* REGROOT;
// Non-zero: trace lines on standard output.
QEL_EXPORT extern int debug;

// The names of a key's direct sub-keys in enumeration order; empty when it cannot be opened or
// counted. An enumeration error other than the end ends the listing.
QEL_EXPORT std::vector<std::string> subNames(std::string const& key);
// Appends every hit below the key, depth-first; a hit is not searched further.
QEL_EXPORT void devName(std::string const& key, std::vector<std::string>& hits);
// The first 128 bytes of the hit's value "EDID" as 256 lower-case hex digits (zero bytes past a
// shorter value); "" (and "No edid" on standard error) when it cannot be read.
QEL_EXPORT std::string getHexEDID(std::string const& key);
// One text per hit below REGROOT, in the order the search found them.
QEL_EXPORT std::vector<std::string> getMonitorHexEDIDFromRegistry();

#endif
