#ifndef QEL_MOLECULE_CATRACE_H
#define QEL_MOLECULE_CATRACE_H

#include "molecule/mmdb_compat.h"
#include "qel_export.h"

class CMMANManager;

// A new selection (the molecule's; the caller deletes it) of the atoms of selHnd that trace the
// backbone: one CA per amino acid and the C5' and C3' of nucleotides, one alternate location per
// residue, overlapping CA atoms removed.
QEL_EXPORT int GetCAFromSelection(CMMANManager* molecule, int selHnd);

#endif
