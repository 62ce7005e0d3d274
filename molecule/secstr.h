#ifndef QEL_MOLECULE_SECSTR_H
#define QEL_MOLECULE_SECSTR_H

// Secondary structure of one model's residues from backbone hydrogen bonds judged by geometry
// (N-O distance and the N...O=C angle at O), assigned in the manner of Kabsch and Sander.

#include <string>
#include <vector>

#include "molecule/mman_base.h"
#include "molecule/mmdb_compat.h"
#include "qel_export.h"

// Codes per residue position of the selection's residue list: 0 none, 1 beta strand, 2 beta
// bulge, 3 3-turn, 4 4-turn, 5 5-turn, 6 alpha helix. Offset d in a residue's row: its N is
// bonded to the O of the residue d positions further on (0 = empty slot). The object owns the
// tables; the atoms in them belong to the molecule.
class QEL_EXPORT CSecStructure : public CMMANBase {
 public:
  // Residue count -1: no result held, or the held one is stale.
  float maxHBondDist;
  float maxHBondDist2;
  float minHBondAngle;  // radians
  int flagBulge;
  int nRes;

  explicit CSecStructure(CMMUTManager* mol);
  CSecStructure(CMMUTManager* mol, int selHnd);
  ~CSecStructure();
  CSecStructure(const CSecStructure&) = delete;
  CSecStructure& operator=(const CSecStructure&) = delete;

  void InitParams();
  // reals[0] the distance limit in Å, reals[1] the minimum angle in degrees, ints[0] the bulge
  // flag; the counts are not read. Discards the held result.
  void SetParams(int nReals, double* reals, int nInts, int* ints);
  // 1 for a value other than 0 and 1; a change makes the held result stale.
  int SetFlagBulge(int flag);
  int ClearMemory();
  // Zero-filled tables for n residues, held as the result.
  int InitMemory(int n);

  // 1 when the donor's N is hydrogen-bonded to the acceptor's O (with its C) by the test.
  int IsHBond(CResidue* donor, CResidue* acceptor);
  // 0, or 1 when no result can be made (the held one then stays).
  int CalculateSecondaryStructure(int model);

  // The held tables, computed for the model first when none is held; null when there is still
  // no result.
  int* GetSecStr(int model);
  int** GetHBonds(int model);
  // Per position: slots 0-2 the residue's N of offset slots 0-2, slots 3-5 the partners' O.
  PPCAtom* GetHBondAtoms(int model);
  // 0 when a held result is used, else the calculation's status.
  int GetSecondaryStructure(int& n, int*& codes, int**& offsets, int model);

  // The assignment as a table; model 0 prints every model. Leaves the last printed model's
  // result held.
  std::string Print(int model);

 private:
  bool Held() const { return nRes >= 0 && tables_; }
  bool Ensure(int model);
  void Record(int row, int offset, CAtom* n, CAtom* o);
  bool Bonded(CAtom* n, CAtom* o, CAtom* c);

  bool tables_ = false;
  std::vector<int> codes_;
  std::vector<int> offsets_;  // 3 per position
  std::vector<int*> offsetRows_;
  std::vector<CAtom*> atoms_;  // 6 per position
  std::vector<PPCAtom> atomRows_;
};

#endif
