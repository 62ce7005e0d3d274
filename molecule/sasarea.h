#ifndef QEL_MOLECULE_SASAREA_H
#define QEL_MOLECULE_SASAREA_H

// Solvent-accessible areas of the atoms of a selection, by slices (Lee and Richards), by the
// pairwise estimate (Wodak and Janin) or by counting exposed surface points, written into the
// molecule's user data; also the area a selection loses on contact with a second one.

#include <string>

#include "molecule/mman_base.h"
#include "qel_export.h"

// Slot 0 holds the molecule and selection whose areas are computed, slot 1 the second selection
// of a contact calculation. Values are in square angstrom; -1 means no value.
class QEL_EXPORT CSASArea : public CMMANBase {
 public:
  static constexpr int maxNeighbours = 1500;
  static constexpr int maxArcs = 2000;
  static constexpr int maxPoints = 1500;

  int method;  // 0 surface points, 1 Wodak and Janin, 2 Lee and Richards
  double probeRadius;
  double brickMargin;
  double pointDensity;  // points per square angstrom
  int integerParam;
  char altLocCode[21];
  int atomHandle;     // atom real user datum receiving the areas
  int residueHandle;  // residue real user datum receiving the sums
  double totalArea;

  // Every exclusion on (solvent, hydrogens, alternate locations other than none), then slot 0
  // set with sel (the whole molecule when -1), and slot 1 with sel2 in the two-molecule form.
  explicit CSASArea(CMMUTManager* mol);
  CSASArea(CMMUTManager* mol, int sel);
  CSASArea(CMMUTManager* mol1, int sel1, CMMUTManager* mol2, int sel2);
  ~CSASArea() = default;

  CSASArea* InitParams();
  // probe radius, point density, brick margin from values; integerParam from ints.
  void SetParams(int nValues, double* values, int nInts, int* ints);
  void SetUDD(int atomUDD, int residueUDD);
  // 1 and no change outside 0-2.
  int SetMethod(int m);

  // One model (1 <= model <= models; any model of a one-model molecule), every model in turn
  // when model <= 0 and `separately`, else the whole selection. 0, or 1 on failure or
  // interruption.
  int Calculate(int model = 0, bool separately = false);
  int Calculate0(int model);
  // The area slot 0's selection loses on contact with slot 1's; totalArea is its sum.
  int Calculate_Contact();

  // radii[k]: the expanded radius of the k-th atom of the list the method reads.
  int LeeAndRichards(double* radii, int model, int mode, int filterSel);
  int WodakAndJanin(double* radii, int model);
  int SurfacePoints(double* radii, int model);
  int ResSASArea(int model);

  // Arc steps of the slice method on arrays whose last index is `last`: sorting by start, and
  // merging overlaps (which lowers `last`).
  void SortAB(double* starts, double* ends, int& last);
  void ArcLap(double* starts, double* ends, int& last);

  std::string Print(int model, const std::string& name1, int sel1, const std::string& name2,
                    int sel2);

 private:
  void Defaults();
  // Every atom and residue value of the model (every model when model <= 0) to -1.
  void ResetValues(CMMUTManager& mol, int model);
  // Expanded radii of the atoms, reporting suspect ones.
  void Radii(CMMUTManager* mol, PPCAtom atoms, int n, double* radii);
};

#endif
