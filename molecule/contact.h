#ifndef QEL_MOLECULE_CONTACT_H
#define QEL_MOLECULE_CONTACT_H

// Close contacts between atoms unrelated in the bond graph, within one selection or between two
// (of one molecule or two), judged by fraction of the van der Waals sum or by distance.

#include <string>

#include "molecule/connectivity2.h"
#include "molecule/mman_base.h"
#include "qel_export.h"

// Slot 0 holds the first set, slot 1 the second. Connections: first set's atom first. Each
// calculation appends pairs not yet listed in either order.
class QEL_EXPORT CContact : public CMMANBase {
 public:
  Connectivity2 connections;
  int mode;               // 1: by fraction of the radius sum; else by distance
  int labelFraction;      // non-zero: labels show the fraction (and the fraction path is taken)
  int excludeHBondPairs;  // distance path: leave out possible donor/acceptor pairs
  double maxDistance;     // Å, distance mode
  double minDistance;
  double minFraction;  // strict limits of distance / (r1 + r2)
  double maxFraction;

  explicit CContact(CMMUTManager* mol);
  CContact(CMMUTManager* mol, int selHnd);
  CContact(CMMUTManager* mol1, int selHnd1, CMMUTManager* mol2, int selHnd2);
  ~CContact();
  CContact(const CContact&) = delete;
  CContact& operator=(const CContact&) = delete;

  void InitParams();
  // reals: minimum and maximum distance, minimum and maximum fraction; ints: mode, fraction
  // labels, donor/acceptor exclusion. The counts are not read.
  void SetParams(int nReals, double* reals, int nInts, int* ints);
  // Appends the contacts of model m (0: all models, each contact within one model): 0 (also for
  // a model the molecule lacks), 1 for an empty selection, 2 when nothing lies in range.
  int Calculate0(int model);
  // Model by model (summing the statuses) when asked and there are several models.
  int Calculate(bool byModel);
  std::string Print(bool unused = false);
};

#endif
