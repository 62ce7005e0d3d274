#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_INPUT_CHECKS_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_INPUT_CHECKS_H

// What the main job finds out about an input path before a reader opens it, with the
// non-throwing forms of the file system calls: a path that cannot be looked at (a loop of
// symbolic links, a name longer than the system allows) is a message, not an abort.

#include <filesystem>
#include <string>

// Why the path cannot be looked at ("Too many levels of symbolic links"), or empty; `type` is
// the type of what it names (not_found for nothing).
std::string PathTrouble(std::string const& path, std::filesystem::file_type& type);

// Why a map or MTZ path is not one for the map library to open: it cannot be looked at, it is a
// folder ("it is a folder"), not a regular file (a FIFO would block the reading), compressed
// ("it is compressed"), or, given as a map file, holds no map file's header ("it is not a map
// file"). Empty when the library may try it, and for a path that names nothing, whose refusal
// is the library's.
std::string MapFileTrouble(std::string const& path, bool mtz);

#endif
