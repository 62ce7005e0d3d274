#include "appservices/hueworks/qelappbase.h"

CQelAppBase::CQelAppBase(CMMANManager* mol) : CQelAppBase(mol, -1) {}

CQelAppBase::CQelAppBase(CMMANManager* mol, int sel) : molHnd(mol), selHnd(sel), resSelHnd(-1) {}

CQelAppBase::~CQelAppBase() {
  ClearSelection();
  DropAllAtoms();
}

void CQelAppBase::SetSelHandle(int sel) {
  selHnd = sel;
  ClearSelection();
  DropAllAtoms();
}

void CQelAppBase::ClearSelection() {
  if (resSelHnd >= 0 && molHnd) molHnd->DeleteSelection(resSelHnd);
  resSelHnd = -1;
}

void CQelAppBase::DropAllAtoms() {
  if (allSelHnd_ >= 0 && molHnd) molHnd->DeleteSelection(allSelHnd_);
  allSelHnd_ = -1;
}

int CQelAppBase::GetSelection(PPCAtom& atoms, int& n) {
  atoms = nullptr;
  n = 0;
  if (!molHnd) return 0;
  if (selHnd >= 0) {
    molHnd->GetSelIndex(selHnd, atoms, n);
    return 0;
  }
  // The manager's atom table holds TER pseudo-atoms and empty slots, which the readers of
  // colour vectors never see: list what their own select-all lists, made afresh so that it
  // follows edits of the molecule.
  DropAllAtoms();
  allSelHnd_ = molHnd->NewSelection();
  molHnd->SelectAtoms(allSelHnd_, 0, 0, mmdb::SKEY_NEW);
  molHnd->GetSelIndex(allSelHnd_, atoms, n);
  return 0;
}

int CQelAppBase::GetSelection(PPCResidue& residues, int& n) {
  residues = nullptr;
  n = 0;
  if (!molHnd) return 0;
  if (resSelHnd < 0) {
    resSelHnd = molHnd->NewSelection();
    if (selHnd < 0)
      molHnd->Select(resSelHnd, mmdb::STYPE_RESIDUE, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES,
                     "*", "*", "*", "*", "*", mmdb::SKEY_NEW);
    else
      molHnd->Select(resSelHnd, mmdb::STYPE_RESIDUE, selHnd, mmdb::SKEY_NEW);
  }
  molHnd->GetSelIndex(resSelHnd, residues, n);
  return 0;
}
