#ifndef QEL_MOLECULE_MMAN_INTERNAL_H
#define QEL_MOLECULE_MMAN_INTERNAL_H

// Walking a manager's hierarchy and holding its selections, shared by the library's sources
// (not exported).

#include <vector>

#include "molecule/mmdb_compat.h"

namespace mman_detail {

// The residues of the given model (every model when model <= 0), chain by chain, in order.
std::vector<CResidue*> Residues(CMMDBManager& mgr, int model = 0);

// The residue's atoms that are neither missing nor chain terminators.
std::vector<CAtom*> ResidueAtoms(CResidue* residue);

// Every atom of the manager's table in table order, missing entries left out.
std::vector<CAtom*> AllAtoms(CMMDBManager& mgr);

// The selection's atoms in selection order, missing entries left out.
std::vector<CAtom*> SelectionAtoms(CMMDBManager& mgr, int selHnd);

// An integer or real user datum; the fallback when the key is unregistered or unset.
int IntData(CAtom* atom, int handle, int fallback);
bool RealData(CAtom* atom, int handle, double& value);
bool RealData(CResidue* residue, int handle, double& value);

// A selection of the manager's, released when the scope ends.
class TempSelection {
 public:
  explicit TempSelection(CMMDBManager& mgr) : mgr_(mgr), handle_(mgr.NewSelection()) {}
  ~TempSelection() { mgr_.DeleteSelection(handle_); }
  TempSelection(const TempSelection&) = delete;
  TempSelection& operator=(const TempSelection&) = delete;
  int get() const { return handle_; }

 private:
  CMMDBManager& mgr_;
  int handle_;
};

}  // namespace mman_detail

#endif
