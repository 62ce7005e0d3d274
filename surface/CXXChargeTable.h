#ifndef QEL_SURFACE_CXXCHARGETABLE_H
#define QEL_SURFACE_CXXCHARGETABLE_H

#include <map>
#include <string>

#include "qel_export.h"

// Formal charges of the charged atoms of the standard residues, by residue name and the atom's
// four-column PDB name (" OD1", " NZ "), plus the C-terminal oxygens every residue may carry and
// two metal ions under "HET". A plain value: copied and assigned freely.
class QEL_EXPORT CXXChargeTable {
 public:
  CXXChargeTable();

  // The charge of that atom of that residue; 0.0 for anything not in the table. Names match
  // exactly, blanks and case included.
  double getCharge(std::string residue, std::string atom);
  // Insert-only: an atom or residue already present keeps what it had. Both return 0.
  int addChargeToResidueMap(std::map<std::string, double>& residueMap, std::string atom,
                            double charge);
  int addResidueMap(std::string residue, std::map<std::string, double> residueMap);

  // Residue name to its atoms' charges.
  std::map<std::string, std::map<std::string, double>> residueCharges;
};

#endif
