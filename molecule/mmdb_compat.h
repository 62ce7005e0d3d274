#ifndef QEL_MOLECULE_MMDB_COMPAT_H
#define QEL_MOLECULE_MMDB_COMPAT_H

// The mmdb 1.x spellings that public signatures keep, on mmdb2.
#include <mmdb2/mmdb_manager.h>
#include <mmdb2/mmdb_mmcif_.h>

using CAtom = mmdb::Atom;
using CChain = mmdb::Chain;
using CMMCIFData = mmdb::mmcif::Data;
using CMMCIFFile = mmdb::mmcif::File;
using CMMCIFLoop = mmdb::mmcif::Loop;
using CMMDBManager = mmdb::Manager;
using CModel = mmdb::Model;
using CResidue = mmdb::Residue;
using PCAtom = mmdb::PAtom;
using PCChain = mmdb::PChain;
using PCMMCIFData = mmdb::mmcif::PData;
using PCMMCIFFile = mmdb::mmcif::PFile;
using PCMMCIFLoop = mmdb::mmcif::PLoop;
using PCMMDBManager = mmdb::PManager;
using PCModel = mmdb::PModel;
using PCResidue = mmdb::PResidue;
using PPCAtom = mmdb::PPAtom;
using PPCResidue = mmdb::PPResidue;

#endif
