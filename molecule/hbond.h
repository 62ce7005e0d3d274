#ifndef QEL_MOLECULE_HBOND_H
#define QEL_MOLECULE_HBOND_H

// Hydrogen bonds between donors and acceptors typed from the dictionary, within one selection or
// between two (of one molecule or two). A donor whose hydrogens are selected is judged on them;
// otherwise on the heavy atoms and the directions of their bonds.

#include <string>

#include "molecule/connectivity2.h"
#include "molecule/mman_base.h"
#include "qel_export.h"

// Slot 0 holds the first set, slot 1 the second. A selection handle below 1 stands for the whole
// molecule; a second handle without a second molecule selects in the first molecule.
// Connections: donor side (donor or hydrogen) first, acceptor second; in two-set mode the first
// end always comes from the first set. The list is only ever appended to.
class QEL_EXPORT CHBond : public CMMANBase {
 public:
  Connectivity2 connections;
  double minDADistance;  // contact search between donor and acceptor, Å
  double maxDADistance;
  double maxHADistance;  // strict
  double angle1;  // X-D...A for every heavy neighbour X of D: >=   (radians)
  double angle2;  // D...A-AA at the acceptor: >
  double angle3;  // H...A-AA at the acceptor: >
  double angle4;  // D-H...A at the hydrogen: >

  explicit CHBond(CMMUTManager* mol);
  CHBond(CMMUTManager* mol, int selHnd);
  CHBond(CMMUTManager* mol1, int selHnd1, CMMUTManager* mol2, int selHnd2);
  ~CHBond();
  CHBond(const CHBond&) = delete;
  CHBond& operator=(const CHBond&) = delete;

  void InitParams();
  // Minimum and maximum D-A, maximum H-A (Å), then angles 1 to 4 in degrees; n is not read.
  void SetParams(int n, double* values);
  // Puts every atom's hydrogen-bond code in the atom integer "hbtype"; the key's handle, or a
  // value below 1 when it cannot be registered or the molecule has no dictionary.
  int LoadUDDHBType(CMMUTManager* mol);
  // Appends the bonds of model m (0: all models, each bond within one model): 0, or 2 when a
  // molecule cannot be typed (nothing is added then).
  int Calculate0(int model);
  // Model by model (byModel) or all at once; the first non-zero status, else 0.
  int Calculate(bool byModel);
  std::string Print(bool full);
};

#endif
