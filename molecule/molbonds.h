#ifndef QEL_MOLECULE_MOLBONDS_H
#define QEL_MOLECULE_MOLBONDS_H

// Covalent bonds of a whole molecule, stored in the atoms' bond lists: a residue's dictionary
// compound laid onto its typed atoms, element radii for the rest, and between residues links,
// covalent distances or radii by the residues' classes.

#include <string>
#include <vector>

#include "molecule/mman_base.h"
#include "molecule/mmdb_compat.h"
#include "qel_export.h"

class CQelSBase;
class CMMANManager;

// Parameters of bond finding, shared by every molecule of the process.
class QEL_EXPORT CMolBondParams {
 public:
  double interResidueCutoff;
  double intraResidueCutoff;
  double maxBondLength;     // the limit for elements known neither to the library nor by radius
  double bondRadiusFactor;  // times the sum of the two bonding radii
  CQelSBase* sbase;         // not owned

  explicit CMolBondParams(CQelSBase* dictionary);
};

// Slot 0 holds the molecule, which must be a CMMANManager; the parameters are not owned.
class QEL_EXPORT CMolBonds : public CMMANBase {
 public:
  static constexpr int maxAtomsPerOrdinal = 5;

  CMolBondParams* params;

  CMolBonds(CMMUTManager* mol, CMolBondParams* bondParams);

  // Adds the bonds of every model to what the atoms hold; the log. The energy-type key is
  // not read.
  std::string FindBonds(int compoundIdKey, int ordinalKey, int energyTypeKey);

  // Both directions, order 1; superposed atoms are never bonded, and only this form says so.
  void AddConnection(CAtom* a, CAtom* b);
  void AddConnection(int i, int j, CAtom** table, int offset);
  void AddConnection(int i, int j, CAtom** tableA, CAtom** tableB, int offsetA, int offsetB);
  // Removes the bond both ways, keeping the others in order; 1 when b had no bond to a.
  int DeleteConnection(CAtom* a, CAtom* b);

  // The element rule: closer than the bonding radii's sum times the factor; when either
  // element has no library entry, never for two hydrogens, else closer than the covalent radii's
  // sum plus 0.4, or than maxBondLength for an element without a covalent radius.
  bool ltBondDistance(CAtom* a, CAtom* b, double d);
  // Distance bonding of one residue, copied by position into the models first + 1 to last
  // whose table (indexed by model number, null for none) has as many atoms. Always 0.
  int IntraResContacts(CResidue* residue, int altLocCheck, CAtom*** modelTables,
                       int* modelCounts, int first, int last);
  // Whether a link of the dictionary fits the pair, in either direction.
  bool isInterResBond(CAtom* a, CAtom* b);

 private:
  struct Pair {
    int i, j;
  };
  CMMANManager* Molecule();
  // Connects unless superposed, without a word.
  void Connect(CAtom* a, CAtom* b);
  // The pairs between residues of one model's non-hydrogen atoms that the class rules bond.
  std::vector<Pair> InterResiduePairs(const std::vector<CAtom*>& atoms, bool altLocCheck);
};

#endif
