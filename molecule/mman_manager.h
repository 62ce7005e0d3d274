#ifndef QEL_MOLECULE_MMAN_MANAGER_H
#define QEL_MOLECULE_MMAN_MANAGER_H

// The molecule of the engine: the coordinate manager with the shared chemistry dictionary, its
// own monomer library, the typing keys and the chemistry queries built on them.

#include <map>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "molecule/mmdb_compat.h"
#include "molecule/mmut_manager.h"
#include "qel_export.h"

class CLibAtom;
class CQelSBase;
class CSBStructure;
class CMolBondParams;
class CMolBonds;
class CSASArea;
class matrix;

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

  // Residue classes and atom chemistry.
  // Class code: 0 amino acid, 3 nucleic acid, 6 saccharide, 9 solvent, 11 other, or the
  // custom code of the residue name.
  int GetRestypeCode(CResidue* residue);
  bool isAminoacid(CResidue* residue);
  // Each returns the number of entries; `clear` empties the map first.
  int SetCustomRestype(std::string const& resName, int const& code, bool clear);
  int SetCustomResSynonym(std::string const& resName, std::string const& compoundId, bool clear);
  // Radii and hydrogen-bond data of the atom's energy type; an atom without one has the
  // element's van der Waals radius for every kind and hydrogen-bond class "U".
  double GetAtomVDWRadius(CAtom* atom);
  // scale x radius of kind 1 (vdw), 2 (vdwh), 3 (ionic) per atom of the selection (every atom
  // when selHnd <= 0); zeros for other kinds.
  std::vector<double> GetAtomRadii(int selHnd, int kind, double scale);
  // Arrays made and released with mmdb's vector functions (0-based).
  int GetAtomTypeData(int selHnd, int kind, double*& values, int& n);
  int GetAtomTypeData(int selHnd, int kind, int*& values, int& n);
  std::string GetAtomHBondType(CAtom* atom);
  int GetAtomHBondType1(CAtom* atom);
  // 2 bonded, 3 sharing a bonded atom, 4 one bond further, 5 a possible hydrogen bond, else 0;
  // depth limits how far it looks.
  int TestBonding(CAtom* a, CAtom* b, int depth = 5);
  // "partial_charge" from the dictionary, "surface_potential_charge" from the energy types
  // into atoms still uncharged; others and repeats change nothing. Always 0.
  int LoadCharge(std::string name);
  // New selections (the caller's) of the CA atoms ending secondary-structure runs and chains.
  int SelectSSETermini(int selHnd = -1);
  int SelectChainTermini();

  // Transforms of the whole molecule, recorded in transformMatrix (latest on the left) so that a
  // reset puts the molecule back in its file frame. Matrices act on column vectors.
  int SetTransform(double (&t)[4][4], bool reset);
  // 1 for a matrix smaller than 4 x 4.
  int SetTransform(matrix const& t, bool reset);
  // A 3 x 3 rotation row by row and a translation; 1 (or only the reset) for other sizes.
  int SetTransform(std::vector<float> const& rotation, std::vector<float> const& translation,
                   bool reset);
  // Degrees about the axis through the rotation centre; 1 for an axis of fewer than 3 values.
  int SetTransform(double angle, std::vector<float> const& axis, int selHnd);
  void UnSetTransform(bool undo);
  int ReApplyTransform(bool reset);
  // transformMatrix row by row.
  std::vector<float> GetTransform();
  int TransformToSuperposeAtoms(CAtom** moving, int n, CAtom** target);
  // Moves this molecule onto the other through residues matched by close CA atoms; the number
  // of atom pairs, or -1 (nothing selected), -2 (output counts differ), -3 (under 3 pairs),
  // -4 (no superposition).
  int TransformToSuperposeCloseAtoms(CMMANManager* other, int otherSel, double d1, double d2,
                                     int thisOut, int otherOut);
  // Single models and symmetry mates, nothing recorded. Model matrices are column-major.
  // Missing models and operations the crystal does not have change nothing.
  int ApplyTransformtoModel(int model, double* values, unsigned char inverse);
  int GetLibTMatrix(double (&t)[4][4], int op, int a, int b, int c);
  int ApplySymmetrytoModel(int model, int op, int a, int b, int c, unsigned char inverse);
  int IfSymmetryNeighbours(int selHnd, int model, int op, int a, int b, int c, double dist);
  int CopyModel(int model);
  int GenerateSymmetryModel(int model, int op, int a, int b, int c);
  int GenerateTransformedModel(int model, double* values);
  // Removes atoms near selected atoms of lower serial number in their model; the number removed.
  int ExcludeOverlappedAtoms(int selHnd, double dist, int model);
  // |T00| + |T11| + |T22| of the superposition on CA, N, C, CB; -10 when it fails.
  double DeltaResidueOrientation(CResidue* r1, CResidue* r2);
  double AtomicRMSDistance(CAtom** a, int n, CAtom** b);
  int MoveFragment(int n, CAtom** atoms, Cartesian shift);
  int CopyCoordinates(CMMDBManager* source, int model);
  int LoadSerial(CMMDBManager* source);
  int LoadSerialFromDifferentModel(CMMDBManager* source, int key);

  // Labels and listings. The mask has 20 switches (labelMask's layout).
  std::string AtomLabel(CAtom* atom, int* mask);
  std::string AtomLabel(CAtom* atom);
  void SetLabelMask(int entry, int value);
  // Prints each atom's bonded atoms that lie in the selection.
  void ListBonds(int selHnd, int n, CAtom** atoms);
  // Runs of the secondary-structure codes switched on (7 switches), of the atom's run alone
  // when an atom is given.
  std::string ListSecStructure(int* codes, CAtom* atom);
  std::string PrintSecStructure();
  std::string PrintCharges();
  std::string GetTransformString();
  std::string GetSymOpTitle(int op, int a, int b, int c);

  // Model preparation.
  // Types every atom from the dictionary (with the monomer library at path first, when given)
  // and finds the bonds; the joined log, or "" when a typing key cannot be registered.
  std::string GetMolBonds(std::string path);
  // The manager's area calculator, made on the first call on selHnd (later selections are
  // ignored); null when a result key cannot be registered.
  CSASArea* GetSASArea(int selHnd);
  // mode < 0 removes the bond a-b (the bond finder's result), else adds it: 0, 2 when it is
  // there already, 1 before any bonds were found.
  int EditBonds(int mode, CAtom* a, CAtom* b);

 private:
  void ResetTransform();
  void RecordTransform(double const (&t)[4][4]);
  void Init(CQelSBase* dictionary, CMolBondParams* params);
  // The residue's compound id, empty when it has none.
  std::string CompoundId(CResidue* residue);
  // The energy-library record of the atom's type, null when it has none.
  const CLibAtom* LibRecord(CAtom* atom);
  // The atoms of a selection (every atom when selHnd <= 0).
  std::vector<CAtom*> AtomsOf(int selHnd);
};

// The engine manager holding the atom; null for a free atom or one in a plain mmdb2 manager.
QEL_EXPORT CMMANManager* GetMMANManager(CAtom* atom);

#endif
