/*
 * Holds one compound in memory, with texts in fixed fields and records in lists that the structure
 * frees on destruction. Records come in through the adding methods, which set each count to the
 * length of its list. Lookup by name then gives the 1-based positions that bonds, angles and
 * torsions store.
 */
#include "molecule/structbase/sbstructure.h"

#include <cfloat>
#include <cstring>

#include "molecule/structbase/sbcif.h"

CSBAtom::CSBAtom()
    : name{}, altName{}, element{}, energyType{}, charge(0.0), chirality('N'), x(-DBL_MAX),
      y(-DBL_MAX), z(-DBL_MAX) {}

void CSBAtom::SetName(const char* text) { QelCopyCut(name, NameSize, text); }
void CSBAtom::SetAltName(const char* text) { QelCopyCut(altName, NameSize, text); }
void CSBAtom::SetEnergyType(const char* text) { QelCopyCut(energyType, EnergyTypeSize, text); }

void CSBAtom::SetElement(const char* text) {
  // "C" becomes " C", while "CL" and null go to the copy as they are.
  if (text && strlen(text) == 1) {
    const char justified[3] = {' ', text[0], '\0'};
    QelCopyCut(element, ElementSize, justified);
  } else {
    QelCopyCut(element, ElementSize, text);
  }
}

std::string CSBAtom::GetPDBName() const {
  std::string n(name);
  if (n.size() > 3) return n;
  n.insert(n.begin(), ' ');
  n.resize(4, ' ');
  return n;
}

std::string CSBAtom::GetOldPDBName() const { return altName; }

CSBStructure::CSBStructure() : compoundID{}, xyz_source('N') {}

CSBStructure::~CSBStructure() {
  for (CSBAtom* a : Atom) delete a;
  for (CSBBond* b : Bond) delete b;
  for (CSBAngle* a : Angle) delete a;
  for (CSBTorsion* t : Torsion) delete t;
}

void CSBStructure::SetCompoundID(const char* id) { QelCopyCut(compoundID, CompoundIDSize, id); }

namespace {

template <typename T>
void Append(std::vector<T*>& list, int& count, T* item) {
  if (!item) return;
  list.push_back(item);
  // Code that pushes into a list directly leaves this count behind.
  count = int(list.size());
}

}  // namespace

void CSBStructure::AddAtom(CSBAtom* atom) { Append(Atom, nAtoms, atom); }
void CSBStructure::AddBond(CSBBond* bond) { Append(Bond, nBonds, bond); }
void CSBStructure::AddAngle(CSBAngle* angle) { Append(Angle, nAngles, angle); }
void CSBStructure::AddTorsion(CSBTorsion* torsion) { Append(Torsion, nTorsions, torsion); }

int CSBStructure::GetAtomNo(const char* atomName) const {
  if (!atomName) return 0;
  // The comparison is exact, so the padded " CA " does not find "CA". Going backwards lets the
  // last of equal names win.
  for (int i = int(Atom.size()) - 1; i >= 0; --i)
    if (strcmp(Atom[i]->name, atomName) == 0) return i + 1;
  return 0;
}
