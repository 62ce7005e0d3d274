#ifndef QEL_MOLECULE_STRUCTBASE_SBSTRUCTURE_H
#define QEL_MOLECULE_STRUCTBASE_SBSTRUCTURE_H

#include <string>
#include <vector>

#include "qel_export.h"

// Dictionary structures: one compound with its atoms, bonds, angles, torsions and chiral
// centres, as read from a monomer-library file. Texts are fixed fields, cut to their storage
// and always terminated.

// One atom of a compound. Coordinates stay at -DBL_MAX until the atom is given a position.
class QEL_EXPORT CSBAtom {
 public:
  enum { NameSize = 21, ElementSize = 10, EnergyTypeSize = 9 };

  char name[NameSize];        // up to 20 characters
  char altName[NameSize];     // alternative name
  char element[ElementSize];  // one letter right-justified (" C")
  char energyType[EnergyTypeSize];
  double charge;
  char chirality;  // 'N' for none
  double x, y, z;

  CSBAtom();

  void SetName(const char* text);
  void SetAltName(const char* text);
  void SetElement(const char* text);  // right-justifies a one-letter element
  void SetEnergyType(const char* text);

  // The name padded as a four-character PDB name: longer than 3 characters unchanged, otherwise
  // a space, the name and spaces up to 4 (" CA ").
  std::string GetPDBName() const;
  // The alternative name, which the compound reader has turned into a PDB name.
  std::string GetOldPDBName() const;
};

// A bond between two atoms given as 1-based positions in the compound's atom list.
class QEL_EXPORT CSBBond {
 public:
  int atom1 = 0, atom2 = 0;
  int order = 1;  // 1 single, 2 double, 3 aromatic, 4 triple
  double length = 0.0, length_esd = 0.0;
};

class QEL_EXPORT CSBAngle {
 public:
  int atom1 = 0, atom2 = 0, atom3 = 0;
  double angle = 0.0, angle_esd = 0.0;  // degrees
};

class QEL_EXPORT CSBTorsion {
 public:
  int atom1 = 0, atom2 = 0, atom3 = 0, atom4 = 0;
  double torsion = 0.0, torsion_esd = 0.0;  // degrees
};

// One compound. Owns its atoms, bonds, angles and torsions; the counts follow the lists.
class QEL_EXPORT CSBStructure {
 public:
  enum { CompoundIDSize = 21 };

  char compoundID[CompoundIDSize];
  // Descriptive texts, present when not empty. The dictionary keeps the compound's group in
  // Formula.
  std::string Formula, Name, Synonym, Charge;
  char xyz_source;  // 'N' none, 'A' ACD Labs, 'P' PDB, 'R' RCSB

  int nAtoms = 0;
  std::vector<CSBAtom*> Atom;
  int nBonds = 0;
  std::vector<CSBBond*> Bond;
  int nAngles = 0;
  std::vector<CSBAngle*> Angle;
  int nTorsions = 0;
  std::vector<CSBTorsion*> Torsion;

  // Chiral centres: centre and three neighbours as 0-based atom positions, then the volume
  // sign (+1, -1 or 0).
  std::vector<std::vector<int>> chirals;

  CSBStructure();
  ~CSBStructure();
  CSBStructure(const CSBStructure&) = delete;
  CSBStructure& operator=(const CSBStructure&) = delete;

  void SetCompoundID(const char* id);

  // Each takes ownership of the record; null is ignored.
  void AddAtom(CSBAtom* atom);
  void AddBond(CSBBond* bond);
  void AddAngle(CSBAngle* angle);
  void AddTorsion(CSBTorsion* torsion);

  // 1-based position of the atom with this name, the last of equal names winning; 0 for none.
  int GetAtomNo(const char* name) const;
};

#endif
