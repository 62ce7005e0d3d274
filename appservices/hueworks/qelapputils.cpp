/*
 * Labels go into the caller's display object and are remembered here with their IDs, so that
 * deletion can tell this object's labels from those of other code.
 */
#include "appservices/hueworks/qelapputils.h"

#include <vector>

#include "primitives/text.h"

CQelAppUtils::CQelAppUtils(CMMANManager* mol, int sel) : molHnd(mol), selHnd(sel) {}

void CQelAppUtils::CreateAtomLabels(int sel, Displayobject& target, int* mask, int step,
                                    std::string prefix, float r, float g, float b) {
  selHnd = sel;
  if (!molHnd || !mask) return;
  if (step == 0) step = 1;
  PPCAtom atoms = nullptr;
  int n = 0;
  molHnd->GetSelIndex(sel, atoms, n);
  bool const given = r > -1e-6f && g > -1e-6f && b > -1e-6f;
  for (int i = 0; i < n && atoms; ++i) {
    CAtom* atom = atoms[i];
    // With a step of 5, residues -5, 0, 5 and 10 are labelled.
    if (!atom || atom->GetSeqNum() % step != 0) continue;
    Cartesian const at(atom->x, atom->y, atom->z, 1.0);
    auto* label = new Text(at, prefix + molHnd->AtomLabel(atom, mask), at, 1.0, "times", 14, "", "");
    if (given)
      label->SetColour(r, g, b, 1.0f);
    else
      label->SetDefaultColour();
    target.add_text_primitive(label);
    made_[label] = label->GetID();
  }
}

void CQelAppUtils::DeleteAtomLabels(Displayobject& target) {
  std::vector<SimpleText*> const listed = target.GetTextPrimitives();
  // The target lets go of the labels before any is deleted.
  target.clear_labels();
  target.rebuild(1);
  for (SimpleText* label : listed) {
    auto const it = made_.find(label);
    // The ID check rejects a different label that now sits at a freed label's address.
    if (it == made_.end() || it->second != label->GetID()) continue;
    made_.erase(it);
    delete label;
  }
}
