#ifndef QEL_MOLECULE_NABASEPAIRS_H
#define QEL_MOLECULE_NABASEPAIRS_H

// Nucleic-acid base pairs found from geometry alone: each base is the plane through its C4, C5
// and C6 atoms, and a base pairs with the partner whose plane is nearly parallel, whose C4 lies
// within 7.9 A and whose C4-C4 direction lies most nearly within the planes (side by side rather
// than stacked).

#include <utility>
#include <vector>

#include "molecule/mmdb_compat.h"
#include "qel_export.h"

class AtomColourVector;
class CMMANManager;

class QEL_EXPORT CNABasePairs {
 public:
  // The residue whose search found the partner, then the partner. Not owned.
  std::vector<std::pair<CResidue*, CResidue*>> pairs;
  // Index-aligned with pairs: the colours (r, g, b, alpha) of the two residues, null without a
  // colour vector. An array may serve several pairs; all belong to this object.
  std::vector<std::pair<double*, double*>> colours;

  // Both lists empty, then Calculate.
  CNABasePairs(CMMANManager* molecule, int selHnd, CAtom** atoms, int nAtoms,
               AtomColourVector* atomColours);
  // Copies own copies of the colour arrays, shared as the original shares them.
  CNABasePairs(CNABasePairs const& other);
  CNABasePairs& operator=(CNABasePairs const& other);
  ~CNABasePairs();

  // Appends the pairs among the atoms' nucleotides: a candidate for every atom named C5* or C5'
  // (element C) of a residue of class 3 to 5 with C4, C5 and C6 (without an alternate location),
  // colour i of the vector for atom i. A residue is a candidate once per such sugar carbon and
  // never its own partner. The selection handle is not used; the working selection made on the
  // molecule is deleted again.
  void Calculate(CMMANManager* molecule, int selHnd, CAtom** atoms, int nAtoms,
                 AtomColourVector* atomColours);

  // Each returns its argument.
  CResidue* GetPairedResidue(CResidue* residue) const;
  int GetPairedResidueIndex(int index) const;

 private:
  void ReleaseColours();
  void CopyColours(CNABasePairs const& other);
};

// A new selection of the molecule's sugar carbons, named C5* or C5' with element C, in any
// model, chain, residue or alternate location; the caller deletes it.
QEL_EXPORT int SelectSugarCarbons(CMMDBManager* molecule);
// The residue of an atom in that selection when the residue's class is nucleic (3 to 5); null
// for any other atom.
QEL_EXPORT CResidue* SugarCarbonResidue(CMMANManager* molecule, CAtom* atom, int sugarCarbons);

#endif
