#ifndef QEL_APPSERVICES_HUEWORKS_MOLCOLOUR_H
#define QEL_APPSERVICES_HUEWORKS_MOLCOLOUR_H

// The colours of one selection of one molecule by one of eighteen modes, as an AtomColourVector
// whose entry i belongs to atom i of the selection base's atom list. The vector is built again
// only when something it depends on has changed.

#include <functional>
#include <vector>

#include "appservices/hueworks/colourscheme.h"
#include "appservices/hueworks/qelappbase.h"
#include "atomcolour/atomtint/atomcolourvector.h"
#include "molecule/mman_manager.h"
#include "qel_export.h"

// Modes: 0 one colour, 1 element, 2 residue type, 3 chain, 4 secondary structure, 5-8 residue
// or atom values on the area and contact ramps, 9 B value, 10 occupancy, 11 none, 12 charge,
// 13 main or side chain, 14 user selections, 15 position along each chain, 16 model,
// 17 blend along user stretches, 18 none. Results: 0 built, 1 nothing to colour by, -1 no
// "atom_charge" datum, below 1 from mode 17 when its residue datum cannot be registered.
class QEL_EXPORT CMolColour {
 public:
  CQelAppBase appBase;
  CColourSchemes* schemes;  // not owned
  int redo;                 // the vector must be built again before use
  int property;             // the mode colours along a ramp
  int mode;
  int element_overlay;  // exactly 1: table modes recolour non-carbons by element afterwards
  int one_colour;
  int nColourList;
  std::vector<int> colourList;  // the colours modes 3 and 16 cycle through, copied
  int user_default_colour;
  int nUser;
  int user_blend_style;  // 0 residue by residue, 1 by secondary-structure elements
  int residue_value_handle;
  int atom_value_handle;
  int* user_colours;   // nUser entries, mmdb vectors counted from 0
  int* user_selHnds;
  AtomColourVector* atomColourVector;  // owned
  std::vector<int> colour_wheel_directions;

  CMolColour(CMMANManager* mol, int selHnd, CColourSchemes* schemes);
  ~CMolColour();
  CMolColour(const CMolColour&) = delete;
  CMolColour& operator=(const CMolColour&) = delete;

  // A negative one colour or a null list leaves those as they are; a list is copied.
  int SetMode(int redoRequest, int newMode, int overlay, int oneColour, int nColours,
              int* colourNumbers);
  int SetOneColour(int colour);
  void SetSelHandle(int selHnd);
  // The user entries of modes 14 and 17: entry k pairs selection k with colour k.
  int SetScheme(int n, int defaultColour, int* selHnds, int* colours, int blendStyle);
  void SetColourWheelDirection(std::vector<int> directions);
  int EditColour(int, int);
  // The handles of the residue and atom real data that modes 5 to 8 read.
  void SetValueHandles(int residueHandle, int atomHandle);

  // Replaces the vector (a pointer to the old one is no longer valid) and fills it by the mode.
  int ReColour();
  // Null when building fails; a failure is retried on every later call.
  AtomColourVector* GetAtomColourVector();
  std::vector<int> GetSchemeCodes();
  // "Print nat <atoms>" and one line per atom: index, residue and atom names, serial number.
  int Print();

  int OneColour();
  int ByAtomType();
  int ByResidueType();
  int ByChain();
  int BySecondaryStructure();
  int BySASArea(int residue, int contact);
  int ByBValue();
  int ByOccupancy();
  int ByCharge();
  int ByMainSide();
  int UserScheme();
  int ByThruChain(int startChain, int, int*);
  int ByModel();
  int BlendThruChain();
  // Element colours over the atomtype scheme: in full mode carbons too, else carbons keep what
  // they hold.
  int ByAtomType(int full, int* colours, int nAtoms, CAtom** atoms);

 private:
  void FreeUser();
  int Table(std::vector<int>& colours, PPCAtom atoms, int n, bool overlay);
  int Ramp(CColourScheme* scheme, std::vector<double> const& positions);
  // Each atom's value on the scheme's ramp (-1 where it has none); an empty selection stores
  // nothing.
  int AtomRamp(CColourScheme* scheme, std::function<bool(CAtom*, double&)> const& value);
};

#endif
