#ifndef QEL_ATOMCOLOUR_ATOMTINT_MMDB_SPELLINGS_H
#define QEL_ATOMCOLOUR_ATOMTINT_MMDB_SPELLINGS_H

// The mmdb 1.x class names kept by this library's signatures, as aliases of mmdb2's classes.

#include <mmdb2/mmdb_manager.h>

using CAtom = mmdb::Atom;
using CMMDBManager = mmdb::Manager;

#endif
