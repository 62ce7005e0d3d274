/*
 * Hands calculations the atoms or residues of a slot, building selections when they are first
 * asked for and remembering their handles. A handle has meaning only in the molecule that made it,
 * so derived selections are released before a slot's molecule changes. Setting a working selection
 * or the exclusions drops the derived ones, and the next read rebuilds them. Lists returned to
 * callers point into these selections and last no longer than they do. Molecules must outlive the
 * object, whose destructor still deletes selections on them.
 */
#include "molecule/mman_base.h"

#include <cstring>

namespace {

constexpr int kAltLocSize = 20;

bool SlotOk(int slot) { return slot >= 0 && slot < CMMANBase::nSlots; }

// Every atom (residue) of every model: the long form with each criterion open.
void SelectEverything(CMMUTManager* mol, int sel, mmdb::SELECTION_TYPE type) {
  mol->Select(sel, type, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "*", "*", "*",
              mmdb::SKEY_OR);
}

// A new selection of the atoms (residues) of `sel` that lie in the model.
int ModelSelection(CMMUTManager* mol, int sel, int model, mmdb::SELECTION_TYPE type) {
  // OR into the empty selection copies sel, then AND keeps the chosen model. The caller must
  // delete the handle.
  int const handle = mol->NewSelection();
  mol->Select(handle, type, sel, mmdb::SKEY_OR);
  mol->Select(handle, type, model, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "*", "*",
              "*", mmdb::SKEY_AND);
  return handle;
}

}  // namespace

CMMANBase::CMMANBase(CMMUTManager* mol0, int sel0, CMMUTManager* mol1, int sel1)
    : excludeSolvent(0), excludeHydrogens(0), excludeAltLocs(0), ownsSelections(false) {
  for (int i = 0; i < nSlots; ++i) {
    slotMode[i] = 0;
    molHnd[i] = nullptr;
    selHnd[i] = resSelHnd[i] = modelSelHnd[i] = modelResSelHnd[i] = -1;
  }
  molHnd[0] = mol0;
  selHnd[0] = sel0;
  if (mol1) molHnd[1] = mol1;
  selHnd[1] = sel1;
}

CMMANBase::~CMMANBase() { ClearSelection(-1, 1); }

void CMMANBase::Release(int slot, int& handle) {
  // Deletes on the slot's present molecule, so it must run before molHnd changes. Resetting the
  // handle makes a repeated release do nothing.
  if (handle > 0 && molHnd[slot]) molHnd[slot]->DeleteSelection(handle);
  handle = -1;
}

void CMMANBase::ReleaseDerived(int slot) {
  Release(slot, resSelHnd[slot]);
  Release(slot, modelSelHnd[slot]);
  Release(slot, modelResSelHnd[slot]);
}

int CMMANBase::SetMolHnd(int slot, CMMUTManager* mol) {
  if (!SlotOk(slot)) return 1;
  if (mol != molHnd[slot]) {
    // Handles are numbers in one molecule's table: what was made on the old molecule must
    // not be released on the new one.
    ReleaseDerived(slot);
    if (ownsSelections) Release(slot, selHnd[slot]);
  }
  molHnd[slot] = mol;
  return 0;
}

CMMUTManager* CMMANBase::GetMolHnd(int slot) { return SlotOk(slot) ? molHnd[slot] : nullptr; }

void CMMANBase::ClearSelection(int slot, int all) {
  for (int i = 0; i < nSlots; ++i) {
    if (slot >= 0 && i != slot) continue;
    ReleaseDerived(i);
    if (ownsSelections && all) Release(i, selHnd[i]);
  }
}

int CMMANBase::SetSelHandle(int sel) { return SetSelHandle(0, sel, nullptr); }

int CMMANBase::SetSelHandle(int slot, int sel, CMMUTManager* mol) {
  if (!SlotOk(slot)) return 1;
  ReleaseDerived(slot);
  // An owned working selection goes only after its filtered successor is made: the caller may
  // hand it back in.
  int old = ownsSelections ? selHnd[slot] : -1;
  // Kept because old is a number in this molecule's table, while the slot may be given another
  // molecule below.
  CMMUTManager* oldMol = molHnd[slot];
  selHnd[slot] = -1;
  if (mol) {
    molHnd[slot] = mol;
  } else if (!molHnd[slot]) {
    // Walks down and stops at the first molecule found: with slots 0 and 1 filled, slot 3 takes
    // that of slot 1. Slot 0 has nothing below it and ends with status 2.
    for (int j = slot - 1; j >= 0 && !molHnd[slot]; --j) molHnd[slot] = molHnd[j];
  }
  int result = 0;
  if (!molHnd[slot])
    result = 2;
  else if (!ownsSelections)
    selHnd[slot] = sel;
  else
    selHnd[slot] = Filtered(molHnd[slot], sel);
  if (old > 0 && oldMol) oldMol->DeleteSelection(old);
  return result;
}

int CMMANBase::Filtered(CMMUTManager* mol, int sel) {
  int s = mol->NewSelection();
  if (sel < 0)
    mol->SelectAtoms(s, 0, 0, mmdb::SKEY_NEW);
  else
    mol->Select(s, mmdb::STYPE_ATOM, sel, mmdb::SKEY_NEW);
  if (excludeSolvent > 0) mol->Select(s, mmdb::STYPE_ATOM, "(HOH,H2O,WAT,SOL)", mmdb::SKEY_CLR);
  if (excludeHydrogens > 0) mol->Select(s, mmdb::STYPE_ATOM, "/*/*/*/[H]", mmdb::SKEY_CLR);
  if (excludeAltLocs != 0) {
    int t = mol->NewSelection();
    // t holds the atoms whose codes are still to be examined. Blank codes are taken out at once,
    // so those atoms stay in s.
    mol->Select(t, mmdb::STYPE_ATOM, s, mmdb::SKEY_NEW);
    mol->Select(t, mmdb::STYPE_ATOM, "/*/*/*/*:", mmdb::SKEY_CLR);
    // Each pass deals with the code of the first atom left in t. With codes A, B and C and B to
    // keep, A and C are cleared from both selections and B from t alone, so s retains B and the
    // blanks.
    for (;;) {
      PPCAtom atoms = nullptr;
      int n = 0;
      mol->GetSelIndex(t, atoms, n);
      if (!atoms || n <= 0) break;
      char code[kAltLocSize + 1];
      std::strncpy(code, atoms[0]->altLoc, kAltLocSize);
      code[kAltLocSize] = '\0';
      // Saved now because atoms points into t's index, which the next Select on t may rebuild.
      CAtom* first = atoms[0];
      mol->Select(t, mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "*",
                  "*", code, mmdb::SKEY_CLR);
      if (keepAltLoc != code)
        mol->Select(s, mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "*",
                    "*", code, mmdb::SKEY_CLR);
      // A code the library cannot match by name (a comma, say) must still leave the loop.
      if (mol->GetSelLength(t) >= n) {
        // Dropping one atom makes t shorter on every pass, which guarantees the loop ends.
        mol->SelectAtom(t, first, mmdb::SKEY_CLR);
        if (keepAltLoc != code) mol->SelectAtom(s, first, mmdb::SKEY_CLR);
      }
    }
    mol->DeleteSelection(t);
  }
  return s;
}

void CMMANBase::SetExclusions(int solvent, int hydrogens, int altLocs, const char* keep) {
  excludeSolvent = solvent;
  excludeHydrogens = hydrogens;
  excludeAltLocs = altLocs;
  keepAltLoc = keep ? keep : "";
  // Read before the flag changes, since it decides below whether the old handles may be deleted.
  bool const wasOwned = ownsSelections;
  if (solvent <= 0 && hydrogens <= 0 && altLocs == 0) {
    ownsSelections = false;
    return;
  }
  ownsSelections = true;
  for (int i = 0; i < nSlots; ++i) {
    if (selHnd[i] <= 0 || !molHnd[i]) continue;
    ReleaseDerived(i);
    int const old = selHnd[i];
    // The switches must already be set, as Filtered reads them. The new copy starts from the
    // current working selection, and the old one is deleted only if this object made it, so a
    // caller's own selection survives.
    selHnd[i] = Filtered(molHnd[i], old);
    if (wasOwned) molHnd[i]->DeleteSelection(old);
  }
}

int CMMANBase::GetOneModel(int slot, int sel, PPCAtom& atoms, int& n, int model) {
  atoms = nullptr;
  n = 0;
  if (!SlotOk(slot) || !molHnd[slot]) return 0;
  CMMUTManager* mol = molHnd[slot];
  if (sel < 1) sel = selHnd[slot];
  if (sel < 1) return 0;
  if (model > 0 && model <= mol->GetNumberOfModels()) {
    // The slot keeps one model list at a time: asking for another model deletes the last, and the
    // atom array returned for it must no longer be used.
    Release(slot, modelSelHnd[slot]);
    sel = modelSelHnd[slot] = ModelSelection(mol, sel, model, mmdb::STYPE_ATOM);
  }
  mol->GetSelIndex(sel, atoms, n);
  if (!atoms) n = 0;
  return 0;
}

int CMMANBase::GetOneModel(int slot, int sel, PPCResidue& residues, int& n, int model) {
  residues = nullptr;
  n = 0;
  if (!SlotOk(slot) || !molHnd[slot]) return 0;
  CMMUTManager* mol = molHnd[slot];
  if (sel < 1) sel = selHnd[slot];
  if (sel < 1) return 0;
  if (model > 0 && model <= mol->GetNumberOfModels()) {
    Release(slot, modelResSelHnd[slot]);
    sel = modelResSelHnd[slot] = ModelSelection(mol, sel, model, mmdb::STYPE_RESIDUE);
  }
  mol->GetSelIndex(sel, residues, n);
  if (!residues) n = 0;
  return 0;
}

int CMMANBase::GetSelection(int slot, PPCAtom& atoms, int& n, int model) {
  atoms = nullptr;
  n = 0;
  if (!SlotOk(slot) || !molHnd[slot]) return 1;
  CMMUTManager* mol = molHnd[slot];
  // A selection of the slot's own comes first, then borrowing by slotMode, then the whole
  // molecule.
  if (selHnd[slot] >= 1) return GetOneModel(slot, selHnd[slot], atoms, n, model);
  if (slot != 0 && slotMode[slot] != 0) {
    // The previous slot must already have a selection, as none is made for it here, and must use
    // the same molecule for its handle to mean anything.
    if (selHnd[slot - 1] < 1 || mol != molHnd[slot - 1]) return 1;
    // Nothing is stored in selHnd, so a sharing slot follows later changes of the previous slot.
    if (slotMode[slot] == 1) return GetOneModel(slot, selHnd[slot - 1], atoms, n, model);
    if (slotMode[slot] != 2) return 0;
    selHnd[slot] = mol->NewSelection();
    // XOR into an empty selection gives a plain copy, which is kept and no longer follows the
    // previous slot.
    mol->Select(selHnd[slot], mmdb::STYPE_ATOM, selHnd[slot - 1], mmdb::SKEY_XOR);
    return GetOneModel(slot, selHnd[slot], atoms, n, model);
  }
  selHnd[slot] = mol->NewSelection();
  SelectEverything(mol, selHnd[slot], mmdb::STYPE_ATOM);
  return GetOneModel(slot, selHnd[slot], atoms, n, model);
}

int CMMANBase::GetSelection(int slot, PPCResidue& residues, int& n, int model) {
  residues = nullptr;
  n = 0;
  if (!SlotOk(slot) || !molHnd[slot]) return 1;
  CMMUTManager* mol = molHnd[slot];
  if (resSelHnd[slot] >= 1) return GetOneModel(slot, resSelHnd[slot], residues, n, model);
  if (selHnd[slot] >= 1) {
    // Cached until the derived selections are released. Code that changes the atoms of the working
    // selection directly must call ClearSelection with all = 0 to have the residues rebuilt.
    resSelHnd[slot] = mol->NewSelection();
    mol->Select(resSelHnd[slot], mmdb::STYPE_RESIDUE, selHnd[slot], mmdb::SKEY_OR);
    return GetOneModel(slot, resSelHnd[slot], residues, n, model);
  }
  if (slot != 0 && slotMode[slot] != 0) {
    if (selHnd[slot - 1] < 1 || mol != molHnd[slot - 1]) return 1;
    if (resSelHnd[slot - 1] < 1) {
      // Stored with the previous slot, which then reuses and releases it.
      resSelHnd[slot - 1] = mol->NewSelection();
      mol->Select(resSelHnd[slot - 1], mmdb::STYPE_RESIDUE, selHnd[slot - 1], mmdb::SKEY_NEW);
    }
    if (slotMode[slot] == 1) return GetOneModel(slot, resSelHnd[slot - 1], residues, n, model);
    if (slotMode[slot] != 2) return 0;
    resSelHnd[slot] = mol->NewSelection();
    mol->Select(resSelHnd[slot], mmdb::STYPE_RESIDUE, resSelHnd[slot - 1], mmdb::SKEY_XOR);
    return GetOneModel(slot, resSelHnd[slot], residues, n, model);
  }
  resSelHnd[slot] = mol->NewSelection();
  SelectEverything(mol, resSelHnd[slot], mmdb::STYPE_RESIDUE);
  return GetOneModel(slot, resSelHnd[slot], residues, n, model);
}

int CMMANBase::GetSelection(PPCAtom& atoms, int& n, int model) {
  return GetSelection(0, atoms, n, model);
}

int CMMANBase::GetSelection(PPCResidue& residues, int& n, int model) {
  return GetSelection(0, residues, n, model);
}
