#ifndef QEL_MOLECULE_MMAN_BASE_H
#define QEL_MOLECULE_MMAN_BASE_H

// The base of the calculations that work on one or two molecules at a time: five slots, each a
// molecule with a working atom selection, optionally filtered of solvent, hydrogens and other
// alternate locations, read whole or one model at a time.

#include <string>

#include "molecule/mmdb_compat.h"
#include "molecule/mmut_manager.h"
#include "qel_export.h"

// Selections are handles in a slot molecule's selection table; below 1 means none. The derived
// selections (residues, one-model lists) always belong to the object; the working selection
// belongs to it only while ownsSelections holds, else to its maker. Molecules are never owned.
class QEL_EXPORT CMMANBase {
 public:
  static constexpr int nSlots = 5;

  int excludeSolvent;    // > 0: solvent residues are removed
  int excludeHydrogens;  // > 0: hydrogens are removed
  int excludeAltLocs;    // != 0: atoms of other alternate locations are removed
  std::string keepAltLoc;
  bool ownsSelections;
  // Slots 1-4 with no selection of their own: 0 read the whole molecule, 1 share the previous
  // slot's selection, 2 copy it.
  int slotMode[nSlots];
  CMMUTManager* molHnd[nSlots];
  int selHnd[nSlots];
  int resSelHnd[nSlots];
  int modelSelHnd[nSlots];
  int modelResSelHnd[nSlots];

  // Slot 0 takes molecule 0 and its handle; slot 1 its handle always and the molecule when
  // given. Handles are taken as they are, unfiltered.
  CMMANBase(CMMUTManager* mol0 = nullptr, int sel0 = -1, CMMUTManager* mol1 = nullptr,
            int sel1 = -1);
  ~CMMANBase();
  CMMANBase(const CMMANBase&) = delete;
  CMMANBase& operator=(const CMMANBase&) = delete;

  // 1 outside slots 0-4, else 0. A new molecule drops what the object made on the old one.
  int SetMolHnd(int slot, CMMUTManager* mol);
  CMMUTManager* GetMolHnd(int slot);

  // Releases the derived selections of the slot (every slot when negative) and, with `all`,
  // the working selections the object owns.
  void ClearSelection(int slot = -1, int all = 1);

  // 0, 1 for a slot outside 0-4, 2 when neither the slot nor a lower one has a molecule (a
  // slot without one takes the nearest lower slot's). With exclusions on, the working
  // selection is a filtered copy of sel (the whole molecule when sel < 0).
  int SetSelHandle(int slot, int sel, CMMUTManager* mol = nullptr);
  int SetSelHandle(int sel);

  // Any switch on makes the object build and own filtered copies of every slot's selection;
  // all off leaves the working selections as they are, no longer owned.
  void SetExclusions(int solvent, int hydrogens, int altLocs, const char* keep = "");

  // The atoms (residues) of sel, or of the slot's selection when sel < 1, in one model when
  // 1 <= model <= the molecule's models, else all of them. Always 0.
  int GetOneModel(int slot, int sel, PPCAtom& atoms, int& n, int model = 0);
  int GetOneModel(int slot, int sel, PPCResidue& residues, int& n, int model = 0);

  // The slot's atoms (residues), made on demand when the slot has none. 1 when the slot is to
  // borrow the previous slot's selection and cannot, or has no molecule; else 0.
  int GetSelection(int slot, PPCAtom& atoms, int& n, int model = 0);
  int GetSelection(int slot, PPCResidue& residues, int& n, int model = 0);
  int GetSelection(PPCAtom& atoms, int& n, int model = 0);
  int GetSelection(PPCResidue& residues, int& n, int model = 0);

 private:
  void ReleaseDerived(int slot);
  void Release(int slot, int& handle);
  // A new selection on mol of sel's atoms (every atom when sel < 0) without what the
  // exclusions remove.
  int Filtered(CMMUTManager* mol, int sel);
};

#endif
