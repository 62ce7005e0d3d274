#ifndef QEL_SYMMETRY_MMDB_NAMES_H
#define QEL_SYMMETRY_MMDB_NAMES_H

// The symmetry interfaces keep the coordinate library's older class names; they are mmdb2's.
// Molecule managers are taken as their mmdb2 base, which every manager of the engine converts to.
namespace mmdb {
class Atom;
class Cryst;
class Manager;
}  // namespace mmdb

using CAtom = mmdb::Atom;
using CMMDBCryst = mmdb::Cryst;
using CMMANManager = mmdb::Manager;

#endif
