#ifndef QEL_MOLECULE_LIPIDS_H
#define QEL_MOLECULE_LIPIDS_H

// Lipids found from bond graphs alone: the carbons of model 1 outside standard residues form
// carbon trees, every long root-to-leaf path is a tail, and what hangs off a tail's ends in the
// whole molecule is its head. Tails sharing a head are one record.

#include <vector>

#include "geometry/cartesian.h"
#include "molecule/mmdb_compat.h"
#include "qel_export.h"

class CMMANManager;

// One lipid: positions and serial numbers, no atom pointers. tails, tail_serials and
// tail_hydrogen_serials are parallel; heads and head_serials hold one list or none.
class QEL_EXPORT MMUTLipid {
 public:
  int selection_handle = -1;  // the selection the analysis was given
  // Per tail: its carbons from the leaf end back to the root end, then extra end carbons.
  std::vector<std::vector<Cartesian>> tails;
  std::vector<std::vector<Cartesian>> heads;
  std::vector<std::vector<int>> head_serials;
  std::vector<std::vector<int>> tail_serials;
  // Per tail: the hydrogens found at its ends.
  std::vector<std::vector<int>> tail_hydrogen_serials;

  MMUTLipid();
  MMUTLipid(MMUTLipid const& other);
  MMUTLipid& operator=(MMUTLipid const& other);
  ~MMUTLipid();
};

// 1 when the carbons of the selection's first atom's chain in model 1 hold a root-to-leaf path of
// at least minLength bonds (below 1 read as 1), else 0.
QEL_EXPORT int MMUTLipidAnalyse(CMMANManager* molecule, int selHnd, int minLength);

// The lipids of the selection's carbons in model 1, all chains: records with a head first, in the
// order of their heads, then one head-less record per tail that found none. Root-side groups of
// one to three atoms are listed on standard output, atom name and vertex id, while examined.
QEL_EXPORT std::vector<MMUTLipid> MMUTLipidCalculate(CMMANManager* molecule, int selHnd,
                                                     int minLength);

#endif
