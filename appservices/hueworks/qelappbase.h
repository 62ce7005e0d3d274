#ifndef QEL_APPSERVICES_HUEWORKS_QELAPPBASE_H
#define QEL_APPSERVICES_HUEWORKS_QELAPPBASE_H

// One molecule and one atom selection of it, as the application services see them: the
// selected atoms, and the residues that hold them, made once and kept.

#include "molecule/mman_manager.h"
#include "molecule/mmdb_compat.h"
#include "qel_export.h"

// The atom selection is the caller's (negative: every atom); the residue selection and the
// every-atom selection belong to this object. Arrays handed out belong to mmdb.
class QEL_EXPORT CQelAppBase {
 public:
  CMMANManager* molHnd;
  int selHnd;
  int resSelHnd;  // -1: none made

  explicit CQelAppBase(CMMANManager* mol);
  CQelAppBase(CMMANManager* mol, int sel);
  ~CQelAppBase();
  CQelAppBase(const CQelAppBase&) = delete;
  CQelAppBase& operator=(const CQelAppBase&) = delete;

  // Drops the residue selection, also when the handle is the one held.
  void SetSelHandle(int sel);
  // With a negative handle, exactly what a select-all lists: every model, the manager's order,
  // no TER atom and no empty slot. The array stays valid until the next atom request, a change
  // of handle or the object's end.
  int GetSelection(PPCAtom& atoms, int& n);
  // The residues of the atom selection as first derived; a later change of the atom
  // selection's contents is not followed until ClearSelection or SetSelHandle.
  int GetSelection(PPCResidue& residues, int& n);
  void ClearSelection();

 private:
  void DropAllAtoms();
  int allSelHnd_ = -1;
};

#endif
