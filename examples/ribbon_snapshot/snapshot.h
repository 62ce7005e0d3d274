#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_SNAPSHOT_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_SNAPSHOT_H

// The main job's stages on one structure: read it, find its bonds and secondary structure, build
// ribbons coloured by secondary structure and sticks coloured by element, draw them off screen
// into a picture, and write the same scene for POV-Ray.

#include <memory>
#include <string>
#include <utility>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "geometry/cartesian.h"
#include "molecule/mman_manager.h"
#include "molecule/molbonds.h"
#include "molecule/qelsbase.h"
#include "primitives/cdisplayobject.h"

class Snapshot {
 public:
  Snapshot();
  ~Snapshot();  // deletes the primitives built
  Snapshot(Snapshot const&) = delete;
  Snapshot& operator=(Snapshot const&) = delete;

  // false, with a one-line message on standard error, for a file that cannot be read or holds
  // no atoms.
  bool Read(std::string const& input);
  int Atoms() const { return n_atoms_; }
  int Residues() const;
  int Chains() const;
  // The number of bonds found.
  long FindBonds();
  // Helices and strands of the first model.
  std::pair<int, int> FindSecondaryStructure();
  // Ribbon and worm pieces, stick collections.
  std::pair<std::size_t, std::size_t> Build();
  // The picture, 1600 x 1200, the view centred on the molecule and fitted to it; false with a
  // message.
  bool WritePicture(std::string const& png);
  // The scene with the picture's camera and light; false when the file cannot be written.
  bool WritePovray(std::string const& path) const;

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
  AtomColourVector structure_colours_, element_colours_;
  Displayobject obj_;
  View view_;
};

#endif
