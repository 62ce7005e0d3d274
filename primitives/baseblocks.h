#ifndef QEL_PRIMITIVES_BASEBLOCKS_H
#define QEL_PRIMITIVES_BASEBLOCKS_H

// Nucleotide bases drawn as solid slabs beside the ribbon: the six-membered ring, and for purines
// the five-membered one, as fans offset to both sides of the ring plane, closed by quads along
// the rim.

#include "atomcolour/atomtint/atomcolourvector.h"
#include "molecule/mman_manager.h"
#include "molecule/mmdb_compat.h"
#include "primitives/cdisplayobject.h"
#include "primitives/collections.h"
#include "qel_export.h"
#include "support/settingsbag/paramsmanager.h"

// One collection, taking the object's alpha and added also when empty, with the slab of the
// residue of every atom of the table named C5* or C5' (element C) whose residue is of class 3 to
// 5, in that atom's colour (white without a colour vector): a residue with two such atoms is drawn
// twice. The int is not used; the working selection is deleted again.
QEL_EXPORT void DrawBaseBlocks(Displayobject& obj, CMMANManager* molecule, int unused,
                               CAtom** atoms, int nAtoms, AtomColourVector* colours,
                               CParamsManager const& params);

// Appends the slab of one base in the colour's red, green and blue (white for null): half
// thickness "base_block_thickness" - 0.02, in single precision, or 0.1 when that is below 0.02.
// Nothing without all of N1, C2, N3, C4, C5 and C6 (looked up without an alternate location); a
// pyrimidine without N9, C8 and N7. Upper fan, lower fan, then the side quads, for each ring.
QEL_EXPORT void DrawBaseBlock(PolyCollection* collection, CResidue* residue, double* colour,
                              CParamsManager const& params);

#endif
