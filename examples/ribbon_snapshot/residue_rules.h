#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_RESIDUE_RULES_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_RESIDUE_RULES_H

// Which residues the main job's stages take for what: waters, and the residues that stand in a
// chain as amino acids though mmdb2's table does not name them so.

#include <string>

#include "molecule/mman_manager.h"

bool IsWater(CResidue* residue);

// The atom's name without its padding.
std::string AtomName(CAtom* atom);

// Residues that mmdb2's table does not count as amino acids (selenomethionine, a phosphoserine)
// but that stand in the chain as one: their N, CA and C bonded into the chain, N to CA to C and N
// or C to a neighbour's C or N; named by a MODRES record with a standard parent; or, with a CA
// alone, at CA-CA distances from the amino acids of a CA trace. Without a dictionary their names count
// as amino acids for the guide curve and the secondary structure, as their chains read. Whether
// any were found.
bool TakeModifiedResidues(CMMANManager& mol, CModel* model);

// mmdb2's secondary structure, from the hydrogen bonds of the main chain, of the model's amino
// acids in chain order, the modified ones (as TakeModifiedResidues takes them) with the rest.
// mmdb2's code: SSERC_Ok, or why it found none (no residues, no amino acids, no structure), and
// every residue is then coil.
int HydrogenBondedStructure(CMMANManager& mol, CModel* model);

#endif
