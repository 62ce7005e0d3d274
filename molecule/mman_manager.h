#ifndef QEL_MOLECULE_MMAN_MANAGER_H
#define QEL_MOLECULE_MMAN_MANAGER_H

// The molecule of the engine: the coordinate manager with the shared chemistry dictionary, its
// own monomer library, the typing keys and the chemistry queries built on them.

#include <map>
#include <string>
#include <vector>

#include "molecule/mmdb_compat.h"
#include "molecule/mmut_manager.h"
#include "qel_export.h"

class CQelSBase;
class CSBStructure;
class CMolBondParams;
class CMolBonds;
class CSASArea;

class QEL_EXPORT CMMANManager : public CMMUTManager {
 public:
  static constexpr int labelMaskSize = 20;

  // The model's own monomer library; the manager owns the structures.
  std::map<std::string, CSBStructure*> userMonomers;
  CSASArea* sasArea;  // owned; made on first use
  int atomSasHandle;
  int residueSasHandle;
  CQelSBase* sbase;            // shared, not owned
  CMolBondParams* bondParams;  // not owned
  CMolBonds* molBonds;         // owned; made on first use
  int compoundIdHandle;        // residue string "sbaseCompoundID"
  int atomOrdinalHandle;       // atom integer "sbaseAtomOrdinal"
  int energyTypeHandle;        // atom integer "atomEnergyType"
  std::string chargeSet;       // "None", "partial_charge" or "surface_potential_charge"
  int labelMask[labelMaskSize];
  std::map<std::string, int> customResTypes;
  std::map<std::string, std::string> customResSynonyms;
  bool transformed;
  bool centreDefined;
  double transformMatrix[4][4];
  double rotationCentre[3];
  bool oneLetterNucleotides;

  CMMANManager();
  CMMANManager(CQelSBase* dictionary, CMolBondParams* params);
  ~CMMANManager() override;
  CMMANManager(const CMMANManager&) = delete;
  CMMANManager& operator=(const CMMANManager&) = delete;

  CQelSBase* GetQelSBase() { return sbase; }

  // Energy types again from the stored compounds and ordinals; 0, or 1 without a dictionary
  // or when the key cannot be registered.
  int SetupAtomEnergyTypes();
  // -1 for an unregistered key or an atom without a value.
  int GetAtomEnergyType(CAtom* atom);
  int GetSbaseAtomOrdinal(CAtom* atom);
  // A new[] copy of the residue's compound id, null when it has none.
  char* GetSbaseCompoundID(CResidue* residue);
  char* GetSbaseCompoundID(CAtom* atom);
  // Exposes one property (B factor 0, occupancy 1, x 3, y 4, z 5, secondary structure 6,
  // serial number 11) through a key for user-data selection; 7-10 only look up the area and
  // contact keys. Returns the key's handle.
  int LoadUDDData(int property);
  // Coordinates (with `all`, also occupancies, B factors and the sigmas and anisotropic
  // factors the source has set) from a manager holding the same atoms; 1 when the atom
  // counts differ.
  int RestoreData(CMMDBManager* source, int all);

 private:
  void Init(CQelSBase* dictionary, CMolBondParams* params);
  // The residue's compound id, empty when it has none.
  std::string CompoundId(CResidue* residue);
};

// The engine manager holding the atom; null for a free atom or one in a plain mmdb2 manager.
QEL_EXPORT CMMANManager* GetMMANManager(CAtom* atom);

#endif
