#ifndef QEL_SURFACE_CXXUTILS_H
#define QEL_SURFACE_CXXUTILS_H

#include <string>

#include "qel_export.h"
#include "surface/mmdb_names.h"

// United-atom radii: heavy atoms with their hydrogens folded in, explicit hydrogens, waters,
// nucleic-acid bases, haem and generic atom types. Radii are handed to the surfaces through the
// per-atom real datum "PerAtomRadius".
class QEL_EXPORT CXXUtils {
 public:
  struct AtomRadius {
    std::string atomName;     // PDB layout with its spaces: " CA ", "HG  ", " #HD2"
    std::string residueName;  // three characters; "*  " matches any residue
    float radius;             // angstrom
  };
  static const AtomRadius unitedAtomRadii[630];
  static const int nAtomRadii;

  // Stores on every atom of the selection the radius of the first row that matches its atom
  // name and residue, or 1.8 with a "Not able to match atom :" line. A failed registration of
  // the datum ends the process. Returns 0.
  static int assignUnitedAtomRadius(CMMDBManager* manager, int selHnd);
  // The table as initialiser text on standard output, one row a line.
  static void reformatAtomRadii();
};

#endif
