#ifndef QEL_MOLECULE_STRUCTBASE_SBMONOMER_H
#define QEL_MOLECULE_STRUCTBASE_SBMONOMER_H

#include <string>

#include <mmdb2/mmdb_mmcif_.h>

#include "molecule/structbase/sbstructure.h"
#include "qel_export.h"

// Builds the structure of compound id from a read monomer-library file: the group from the
// "comp_list" block, then atoms, bonds, angles, torsions and chiral centres from the block
// "comp_<id>", and the alternative names rewritten into PDB names (with hydrogenNames set,
// a hydrogen without a heavy-atom partner of the same name gets its last character moved in
// front, "HB2" to "2HB "). Returns a new structure the caller owns, or null when the compound
// block, its atom loop, an atom name or a needed bond loop is missing. Reading consumes the
// compound block's values; the "comp_list" rows stay.
QEL_EXPORT CSBStructure* SBReadMonomer(const std::string& id, mmdb::mmcif::File* file,
                                       bool hydrogenNames);

// Whether id may name a compound file: 1 to 16 letters, digits, '_', '+' or '-'. Ids that fail
// never reach a path.
QEL_EXPORT bool SBIsSafeCompoundID(const std::string& id);

#endif
