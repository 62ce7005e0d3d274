#ifndef QEL_MOLECULE_MMDB_COMPAT_H
#define QEL_MOLECULE_MMDB_COMPAT_H

// The mmdb 1.x class names that the engine's public signatures keep, as aliases of mmdb2's.

#include <mmdb2/mmdb_manager.h>

using CAtom = mmdb::Atom;
using CChain = mmdb::Chain;
using CMMDBManager = mmdb::Manager;
using CModel = mmdb::Model;
using CResidue = mmdb::Residue;
using PPCAtom = mmdb::PPAtom;

#endif
