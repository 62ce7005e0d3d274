#ifndef QEL_APPSERVICES_HUEWORKS_QELALIGN_H
#define QEL_APPSERVICES_HUEWORKS_QELALIGN_H

// Superposition of one molecule on another: ssm matches their helices and strands, one match
// (the best by Q-score or a named one) gives a C-alpha superposition that moves the moving
// molecule, and a pair list joins each aligned C-alpha to its partner. A second entry refines a
// superposition of two molecules already close.

#include <string>

#include <ssm/ssm_align.h>

#include "molecule/connectivity2.h"
#include "molecule/mman_manager.h"
#include "molecule/mmdb_compat.h"
#include "qel_export.h"

class QEL_EXPORT CQelAlign : public ssm::Align {
 public:
  int matchCount;      // matches found by the last alignment that reached the matching
  int matchIndex;      // the match whose superposition was used
  std::string matchText;
  int nSelectedAtoms;  // pairs in the last RMSD of LoadConnectivity2

  CQelAlign();
  ~CQelAlign();
  CQelAlign(const CQelAlign&) = delete;
  CQelAlign& operator=(const CQelAlign&) = delete;

  // Precision 1 (highest) to 5 (lowest), other values normal; connectivity 0 none, 1
  // flexible, 2 strict, other values flexible. Handles <= 0 take the whole molecule; a
  // negative match index takes the best. The pair list must be of two atoms (kind 3).
  // 0 moved; 1 no match; 2 no usable match; 3 and 4 no graph or no element for the moving
  // molecule, 5 and 6 for the fixed one. Nothing moves and the list is kept on failure.
  int QelAlign(CMMANManager* moving, CMMANManager* fixed, int precision, int connectivity,
               int movingSel, int fixedSel, int index, Connectivity2* pairs);
  // Negative handles: the aligned C-alphas of the last match (1 when none are held);
  // otherwise the two selections paired by position, only " CA " atoms in the RMSD.
  int LoadConnectivity2(CMMDBManager* moving, CMMDBManager* fixed, int movingSel, int fixedSel,
                        Connectivity2* pairs);
  // One line per matched element pair; ssm's vertex lists count from 1.
  std::string PrintSSEMatches(CMMDBManager* moving, CMMDBManager* fixed, ssm::Graph* movingGraph,
                              ssm::Graph* fixedGraph, int n, int* movingList, int* fixedList);
  std::string Print(const std::string& movingName, const std::string& fixedName);
  // Pairs the atoms of fixed residues whose CA has exactly one moving CA within caRadius with
  // the same atoms of that residue up to distLimit apart, adds them to the output selections
  // and moves the moving molecule onto them. The pair count, or -1 (no fixed atom or residue),
  // -2 (output selections of different sizes), -3 (under 3 pairs), -4 (no fit).
  int SuperposeCloseAtoms(CMMANManager* fixed, int fixedSel, CMMANManager* moving,
                          double caRadius, double distLimit, int movingOut, int fixedOut);

 private:
  // Copies the superposer's result for match `index` into the aligner.
  void TakeMatch(CMMANManager* moving, CMMANManager* fixed, int index, int n, int* movingList,
                 int* fixedList);
  void DeleteGraphs();
};

#endif
