#ifndef QEL_MOLECULE_MMUT_MANAGER_H
#define QEL_MOLECULE_MMUT_MANAGER_H

// The engine's coordinate manager: mmdb2's manager with the selection queries, geometry, atom-name
// tests, label texts and reports that every molecule of the engine answers.

#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "molecule/mmdb_compat.h"
#include "qel_export.h"

// Queries that take an int work on that selection handle's atoms, in selection order. A residue of
// a selection is a run of consecutive selected atoms of one residue object. Arrays returned as
// pointers are new and belong to the caller (delete[]).
class QEL_EXPORT CMMUTManager : public mmdb::Manager {
 public:
  CMMUTManager();
  ~CMMUTManager() override;

  // Reads a coordinate file through ReadCoordinateFile (molecule/coorread.h), in place of
  // mmdb's own reading by name: a refusal or a warning is printed on standard error; the result
  // is 0 when read, else mmdb's error code or -1.
  int ReadCoorFile(const char* fileName);

  // Composition and mass. An atom whose element the library does not know weighs 0 and is counted
  // in no element entry.
  double MolWeight(int selHnd);
  double Mass(int selHnd);
  // MolWeight plus NumberOfHydrogens hydrogens.
  double MolWeightWithH(int selHnd);
  // Sum of the residues' tabulated hydrogen counts; a name not in the table counts as ALA (5).
  int NumberOfHydrogens(int selHnd);
  // Index of the name in the library's residue table, 0 when it is not there.
  int ResNoLookup(const char* resName);
  int NumberOfAtoms(int selHnd);
  // 117 counts, one per entry of the library's element table.
  int* AtomicComposition(int selHnd);
  // 26 counts, one per entry of the library's residue table; HOH counts under WAT.
  int* ResidueComposition(int selHnd);
  // Number of residues; 1 for an empty selection.
  int TotalNumRes(int selHnd);
  // One-letter code per residue, NUL-terminated: 'O' for HOH, '?' for a name not in the table.
  char* GetSequence(int selHnd);
  // Mean temperature factor per residue; null without crystal data.
  double* GetBValues(int selHnd);

  // Positions and geometry. The centres of an empty (or weightless) selection are (0, 0, 0).
  double* CentreOfMass(int selHnd);
  double* CentreOfCoordinates(int selHnd);
  // Minimum x, y, z then maximum x, y, z; +-9999999.9 start values for an empty selection.
  double* Extent(int selHnd);
  double BondLength(CAtom* a1, CAtom* a2);
  // Angle at a2 in radians.
  double BondAngle(CAtom* a1, CAtom* a2, CAtom* a3);
  // Signed dihedral angle about a2-a3 in radians.
  double TorsionAngle(CAtom* a1, CAtom* a2, CAtom* a3, CAtom* a4);

  // Atom tests. The name tests compare the name's first word: one leading blank skipped, cut at
  // the next blank.
  int doAltLocMatch(CAtom* a1, CAtom* a2);
  // Index of the first candidate equal to the name's first word, -1 when none is.
  int NameComparison(const char* name, int nCandidates, const char* const* candidates);
  int isMainChain(CAtom* atom);
  int ChainIDisDigit(CChain* chain);

  // Copying, writing and stepping.
  // Hands the selected atoms to the target in selection order (index i + 1, serial from index).
  int PutSelectedAtoms(int selHnd, CMMDBManager* target);
  // Adds models, chains and residues holding copies of the selected atoms to the target.
  int CopySelection(int selHnd, CMMDBManager* target);
  // Writes the selected atoms as PDB when the format is exactly "PDB", else as mmCIF, with title
  // and crystal data; returns the library's writer code, 0 on success.
  int WriteSelection(int selHnd, const char* fileName, const char* format);
  // The residue step places further along the residue's chain, null past either end.
  CResidue* NextResidue(CResidue* res, int step);
  // A new selection of the atoms in pairs dist1..dist2 apart whose alternate locations match.
  int FindCloseAtomPairs(int selHnd, double dist1, double dist2);

  // Label texts, e.g. A/10(ALA)/CA. The mask is read at positions 1 to 8: model number, chain,
  // residue number (on when > 0), insertion code, residue name (on when > 0), atom name, alternate
  // location, element.
  std::string AtomLabel(CAtom* atom, int* mask);
  std::string AtomLabel_mask(CAtom* atom, int* mask);
  std::string AtomLabel_chain(CAtom* atom);
  std::string AtomLabel_residue(CAtom* atom);
  std::string AtomLabel_atom(CAtom* atom);
  std::string AtomLabel_atom1(CAtom* atom);
  // Shows the model also when the chain identifier is a digit.
  std::string AtomLabel_residue1(CResidue* res);
  // The text with every blank removed.
  std::string TrimString(const char* text);

  // Reports to standard output.
  void PrintSequence(int selHnd);
  void PrintBValues(int selHnd);
  void PrintResidueComposition(int selHnd);
  void PrintAtomicComposition(int selHnd);
  void ListAtomInfo(int selHnd);
};

// (x, y, z, 1) of each of the n atoms, in array order.
QEL_EXPORT std::vector<Cartesian> PPCAtomsToCartesians(int n, CAtom** atoms);

// mmdb's Select of one selection into another, except that a source that was never filled, was
// deleted or is no handle counts as empty: mmdb2 leaves the target as it was then, so SKEY_NEW and
// SKEY_AND would keep what it held before. Here they leave it empty, as any empty source does.
QEL_EXPORT void SelectFromSelection(mmdb::Manager* mol, int target, mmdb::SELECTION_TYPE type, int source,
                                    mmdb::SELECTION_KEY key);

// Number arrays to standard output, six values of width 10 a line, each block ended by an empty line.
QEL_EXPORT void printrealp(double* values, int n);
QEL_EXPORT void printintp(int* values, int n);
QEL_EXPORT void printrealpp(double** rows, int nRows, int nPerRow);
QEL_EXPORT void printintpp(int** rows, int nRows, int nPerRow);

#endif
