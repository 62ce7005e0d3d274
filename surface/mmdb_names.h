#ifndef QEL_SURFACE_MMDB_NAMES_H
#define QEL_SURFACE_MMDB_NAMES_H

// The surface interfaces keep the coordinate library's older class names; they are mmdb2's.
namespace mmdb {
class Manager;
class Atom;
}  // namespace mmdb

using CMMDBManager = mmdb::Manager;
using CAtom = mmdb::Atom;

#endif
