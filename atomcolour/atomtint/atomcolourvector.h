#ifndef QEL_ATOMCOLOUR_ATOMTINT_ATOMCOLOURVECTOR_H
#define QEL_ATOMCOLOUR_ATOMTINT_ATOMCOLOURVECTOR_H

// One RGBA colour per atom of a selection (atom i is the i-th atom of the selection's list), from
// a colour number of the named-colour table or from a position on a colour ramp.

#include <vector>

#include "atomcolour/atomtint/mmdb_spellings.h"
#include "qel_export.h"

// Hue direction of a ramp interval in HSV blending.
enum { COLOUR_WHEEL_CLOCK = 0, COLOUR_WHEEL_ANTICLOCK = 1 };

enum {
  ACV_COLOUR_MODE_UNSET = 0,
  ACV_COLOUR_MODE_ICOLOUR = 1,
  ACV_COLOUR_MODE_PROPERTY = 2,
  ACV_COLOUR_MODE_BOTH = 3
};

// Ramp of c colours: definition 0 colours negative positions; definitions 1 to c - 2 lie on the
// positions 0 to c - 3; definition c - 1 is the colour above the top for the mixing blend types.
// Every colour handed out is a new double[4] (R, G, B, A) that the caller frees with delete[].
class QEL_EXPORT AtomColourVector {
 public:
  std::vector<int> atom_colours;       // one colour number per atom
  std::vector<double> atom_positions;  // one ramp position per atom
  std::vector<int> residue_atoms;      // representative atom of each residue
  std::vector<int> ramp_colours;
  std::vector<int> wheel_directions;  // entry k governs the interval from ramp colour k
  // One (R, G, B, 1) or, for blend type 2, (H, S, V, 1) per ramp colour; built on first need
  // and kept until UpdateColours.
  std::vector<std::vector<double> > ramp_definitions;
  int blend_type;  // 0 steps, 1 mixing in RGB, 2 mixing in HSV
  int colour_mode;
  int number_of_colours;
  double top_position;  // number of ramp colours - 3

  AtomColourVector();

  // Appends the colour numbers; steps, colour-number mode (both modes after positions).
  int SetAtomColours(int n, const int* colours);
  // Replaces positions, ramp and directions. A direction list shorter than the ramp reads as its
  // last entry repeated; an empty one as COLOUR_WHEEL_CLOCK throughout.
  int SetAtomColours(int blendType, int n, const double* positions,
                     std::vector<int> const& rampColours, std::vector<int> const& directions);
  int SetAtomColours(int blendType, int n, const double* positions,
                     std::vector<int> const& rampColours, int direction);

  void UpdateColours();
  double* GetRGB(int i);
  // One colour per atom: per colour number in colour-number mode, per position otherwise.
  std::vector<double*> GetRGBVector();

  // Fills the residue list from the selection's atoms: for each run of atoms of one residue, its
  // last CA carbon, else its first atom. Returns the number of atoms, -1 for an empty selection
  // and -2 when the per-atom colours do not match it; a failure keeps the previous list.
  int SetupResidueColourVector(CMMDBManager* manager, int selHnd);
  void UnSetResidueColourVector();
  // White outside the residue list.
  double* GetResRGB(int r);

  int GetNumberOfColours();

 private:
  int Direction(int k) const;
};

#endif
