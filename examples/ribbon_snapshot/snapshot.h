#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_SNAPSHOT_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_SNAPSHOT_H

// The main job's stages on one structure: read it, find its bonds and secondary structure, build
// ribbons coloured by secondary structure and sticks coloured by element, draw them off screen
// into a picture, and write the same scene for POV-Ray. Only the first model is drawn.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appservices/hueworks/colourscheme.h"
#include "appservices/hueworks/molcolour.h"
#include "atomcolour/atomtint/atomcolourvector.h"
#include "geometry/cartesian.h"
#include "imaging/glstage/offscreen.h"
#include "molecule/mman_manager.h"
#include "molecule/molbonds.h"
#include "molecule/qelsbase.h"
#include "molecule/splineinfo.h"
#include "primitives/cdisplayobject.h"
#include "support/settingsbag/paramsmanager.h"

class Snapshot {
 public:
  Snapshot();
  ~Snapshot();  // deletes the primitives built
  Snapshot(Snapshot const&) = delete;
  Snapshot& operator=(Snapshot const&) = delete;

  // false, with a one-line message on standard error, for a file that cannot be read or holds
  // no atoms (or none with coordinates to draw).
  bool Read(std::string const& input);
  // The drawn (first) model's atoms, residues and chains that hold residues.
  int Atoms() const { return n_atoms_; }
  int Residues() const;
  int Chains() const;
  // The number of bonds found.
  long FindBonds();
  // The secondary structure of the first model and its ribbon; the helices and strands the
  // ribbon draws.
  std::pair<int, int> FindSecondaryStructure();
  // The sticks; ribbon and worm pieces, stick collections.
  std::pair<std::size_t, std::size_t> Build();
  // Whether the ribbon or the sticks hold anything (waters alone are not drawn).
  bool Drawable() const { return ribbon_pieces_ > 0 || n_sticks_ > 0; }
  // The picture, 1600 x 1200, the view centred on what is drawn and fitted to it; false with a
  // message. The view's context stays current for the scene.
  bool WritePicture(std::string const& png);
  // The scene with the picture's camera and light, written in the picture's view; false when the
  // file cannot be written.
  bool WritePovray(std::string const& path) const;

  Displayobject const& Scene() const { return obj_; }
  // The molecule as drawn: moved to the origin by FindSecondaryStructure.
  CMMANManager& Molecule() const { return *mol_; }

  struct View {
    Cartesian centre;
    double distance = 1.0;  // from the eye to the centre
    double depth = 1.0;     // half the molecule's depth along the line of sight
  };

 private:
  std::unique_ptr<CQelSBase> dictionary_;
  CMolBondParams bond_params_;
  std::unique_ptr<CMMANManager> mol_;
  int all_ = 0;
  CAtom** atoms_ = nullptr;
  int n_atoms_ = 0;
  int ribbon_ = 0;  // model 1's atoms, the ribbon's selection
  SplineInfo guides_;
  AtomColourVector structure_colours_;
  std::unique_ptr<CColourSchemes> schemes_;
  CParamsManager params_, global_;  // the representation's and the global drawing parameters
  std::unique_ptr<CMolColour> element_colours_;
  std::size_t ribbon_pieces_ = 0;
  int n_sticks_ = 0;
  std::vector<Cartesian> drawn_;  // what the view is fitted to
  Displayobject obj_;
  View view_;
  std::unique_ptr<OffScreenBuffer> buffer_;
};

#endif
