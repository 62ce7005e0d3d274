// Monomer-library compounds as internal-coordinate trees and as placed atoms.
#include <cstring>

#include "molecule/qelsbase.h"

namespace {

// Copies text into a fixed field of the coordinate library, cut to fit with its end.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  // strncpy writes no end mark when the text fills the room it is given, hence the separate zero
  // in the last slot.
  std::strncpy(field, text, N - 1);
  field[N - 1] = '\0';
}

}  // namespace

// Returns an empty tree when SBase is set or the id finds no compound, so a caller must cope with
// a tree of no atoms.
Tree CQelSBase::GetMonomerLibraryTree(const std::string& id) {
  Tree tree;
  if (SBase) return tree;
  CSBStructure* s = GetStructure(id, std::map<std::string, CSBStructure*>());
  if (!s) return tree;

  std::vector<std::vector<int>> bonds, angles, torsions;
  std::vector<double> bondLengths, angleValues, torsionValues;
  // Library atom numbers start at 1 and the tree counts from 0: a bond between atoms 1 and 2 goes
  // in as {0, 1}. Angles and torsions shift the same way.
  for (const CSBBond* b : s->Bond) {
    bonds.push_back({b->atom1 - 1, b->atom2 - 1});
    bondLengths.push_back(b->length);
  }
  for (const CSBAngle* a : s->Angle) {
    angles.push_back({a->atom1 - 1, a->atom2 - 1, a->atom3 - 1});
    angleValues.push_back(a->angle);
  }
  for (const CSBTorsion* t : s->Torsion) {
    torsions.push_back({t->atom1 - 1, t->atom2 - 1, t->atom3 - 1, t->atom4 - 1});
    torsionValues.push_back(t->torsion);
  }
  // The compound's own centres: the dictionary's list follows whichever compound was read last.
  const int nAtoms = int(s->Atom.size());
  tree.SetBondsAnglesTorsions(nAtoms, bonds, bondLengths, angles, angleValues, torsions,
                              torsionValues, s->chirals);
  return tree;
}

// The caller takes over the array and the atoms in it, both made with new. The array has one slot
// per compound atom.
PPCAtom CQelSBase::GetMonomerLibraryStructure(const std::string& id) {
  if (SBase) return nullptr;
  CSBStructure* s = GetStructure(id, std::map<std::string, CSBStructure*>());
  if (!s) return nullptr;
  Tree tree = GetMonomerLibraryTree(id);
  const std::vector<Cartesian> positions = tree.GetAllCartesians(false);
  PPCAtom atoms = new PCAtom[s->Atom.size()];
  // Slots start null because the tree may give fewer positions than the compound has atoms; those
  // left over stay null.
  for (size_t i = 0; i < s->Atom.size(); ++i) atoms[i] = nullptr;
  for (size_t i = 0; i < positions.size() && i < s->Atom.size(); ++i) {
    mmdb::AtomName name;
    mmdb::Element element;
    CopyField(name, s->Atom[i]->name);
    CopyField(element, s->Atom[i]->element);
    atoms[i] = new CAtom();
    atoms[i]->SetAtomName(int(i), int(i) + 1, name, "", "", element);
    atoms[i]->SetCoordinates(positions[i].x, positions[i].y, positions[i].z, 1.0, 0.0);
  }
  return atoms;
}
