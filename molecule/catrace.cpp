#include "molecule/catrace.h"

#include <vector>

#include "molecule/mman_manager.h"

namespace {

// A new atom selection of the names (one Select each, joined) with this alternate location,
// over all models, cut to selHnd.
int SelectNamed(CMMANManager& mol, int selHnd, std::vector<const char*> const& names,
                const char* altLoc) {
  int const sel = mol.NewSelection();
  bool firstName = true;
  for (const char* name : names) {
    mol.Select(sel, mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", name,
               "C", altLoc, "*", "*", -1.0, -1.0, 0.0, 0.0, 0.0, 0.0,
               firstName ? mmdb::SKEY_NEW : mmdb::SKEY_OR);
    firstName = false;
  }
  // mmdb leaves a selection alone when asked to intersect it with one that holds nothing.
  if (mol.GetSelLength(selHnd) > 0)
    mol.Select(sel, mmdb::STYPE_ATOM, selHnd, mmdb::SKEY_AND);
  else
    mol.SelectAtoms(sel, 0, 0, mmdb::SKEY_CLR);
  return sel;
}

std::vector<CAtom*> AtomsOf(CMMANManager& mol, int sel) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetSelIndex(sel, atoms, n);
  return std::vector<CAtom*>(atoms, atoms + (atoms ? n : 0));
}

// Of two atoms of one residue both still in `kept`, the one of the second list goes.
void DropSecond(CMMANManager& mol, int kept, int first, int second) {
  std::vector<CAtom*> const xs = AtomsOf(mol, first);
  std::vector<CAtom*> const ys = AtomsOf(mol, second);
  for (CAtom* x : xs)
    for (CAtom* y : ys)
      if (x->GetResidue() == y->GetResidue() && x->isInSelection(kept) && y->isInSelection(kept))
        mol.SelectAtom(kept, y, mmdb::SKEY_XOR, false);
}

// One alternate location per residue: A over B, A over C, C over B.
int OnePerResidue(CMMANManager& mol, int selHnd, std::vector<const char*> const& names) {
  int const all = SelectNamed(mol, selHnd, names, "*");
  int const a = SelectNamed(mol, selHnd, names, "A");
  int const b = SelectNamed(mol, selHnd, names, "B");
  int const c = SelectNamed(mol, selHnd, names, "C");
  DropSecond(mol, all, a, b);
  DropSecond(mol, all, a, c);
  DropSecond(mol, all, c, b);
  mol.MakeSelIndex(all);
  for (int sel : {a, b, c}) mol.DeleteSelection(sel);
  return all;
}

}  // namespace

int GetCAFromSelection(CMMANManager* molecule, int selHnd) {
  if (!molecule) return -1;
  CMMANManager& mol = *molecule;
  int const trace = OnePerResidue(mol, selHnd, {"CA"});
  mol.ExcludeOverlappedAtoms(trace, 0.8, 0);
  // Old files name the nucleic backbone atoms with a star.
  int const nucleic = OnePerResidue(mol, selHnd, {"C5*", "C5'", "C3*", "C3'"});
  mol.Select(trace, mmdb::STYPE_ATOM, nucleic, mmdb::SKEY_OR);
  mol.DeleteSelection(nucleic);
  mol.MakeSelIndex(trace);
  return trace;
}
