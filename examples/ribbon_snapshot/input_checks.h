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

// Why an input path is not a file for a reader to open: it names nothing (the system's reason,
// "No such file or directory"), cannot be looked at, is a folder ("it is a folder") or not a
// regular file ("it is not a regular file": a FIFO would block the reading, a device never end).
// Empty for a regular file.
std::string InputFileTrouble(std::string const& path);

// The same for a coordinate file, which is also refused when it holds an MTZ file's header (it
// is to be given with --map).
std::string CoordinateFileTrouble(std::string const& path);

// What a file mmdb2 takes for neither PDB nor mmCIF text is, where its first bytes show it: "it
// is a map file, to be given with --map", a picture or another common binary kind by its
// signature ("it is a PNG picture, no PDB or mmCIF text"), else "it is binary, no PDB or mmCIF
// text" for bytes no text holds. Empty for text, whose refusal stays mmdb2's.
std::string ForeignFileTrouble(std::string const& path);

// Why a map or MTZ path is not one for the map library to open: as InputFileTrouble, or it cannot
// be opened (the system's reason, "Permission denied"), is compressed ("it is compressed"), or,
// given as a map file, holds no map file's header ("it is not a map file"). Empty when the
// library may try it.
std::string MapFileTrouble(std::string const& path, bool mtz);

// Whether the two paths name one file: after links, the same file where both exist, else the
// same name once resolved (a dangling link and the name it points at).
bool SameFile(std::string const& a, std::string const& b);

#endif
