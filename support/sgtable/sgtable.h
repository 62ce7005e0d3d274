#ifndef QEL_SUPPORT_SGTABLE_H
#define QEL_SUPPORT_SGTABLE_H

// The space-group table every coordinate manager of the engine resolves space-group names
// from. mmdb2 finds operators only through such a file; without one every crystal has no
// operators. The table is written at build time from clipper's list of settings and is found
// relative to this library, in the build tree and in an installed tree alike.
//
// Names: clipper's symbols, with " :1", " :2", " :H", " :R" for settings; a bare symbol names the
// origin choice clipper prefers, 'R 3' (and every bare R symbol) the rhombohedral setting and
// 'H 3' the hexagonal one; a short monoclinic symbol ('P 21', 'C 2', 'P 21/c') names the
// unique-axis-b setting.

#include <string>

#include "qel_export.h"

namespace mmdb {
class Manager;
}

namespace qelsgtable {

// Absolute path of the engine's table; empty when it is missing beside the library.
QEL_EXPORT std::string TablePath();

// The file managers resolve names from: a readable file named by SYMINFO when the user set one,
// else the engine's table. Neither the working directory nor CLIBD takes part.
QEL_EXPORT std::string SymmetryFile();

// Makes a manager that is about to read coordinates resolve its space group from
// SymmetryFile(), with mmdb2's space-group fixing on (so 'R 3' on a hexagonal cell gives the
// hexagonal setting). Call it before every read: a full Delete drops the settings.
QEL_EXPORT void Attach(mmdb::Manager* manager);

// For a manager handed over already read, whatever operators it was read with: Attach, then
// the operators are resolved again from its space-group name, fixed against its cell as a read
// would fix it; the name itself stays as read. Returns mmdb2's SymOps result (0 when resolved);
// a manager without a space-group name is left as it is and gives 0.
QEL_EXPORT int Resolve(mmdb::Manager* manager);

}  // namespace qelsgtable

#endif
