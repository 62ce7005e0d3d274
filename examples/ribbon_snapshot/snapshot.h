#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_SNAPSHOT_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_SNAPSHOT_H

// The main job's stages on one structure: read it, find its bonds and secondary structure, build
// ribbons coloured by secondary structure and sticks coloured by element, optionally its
// molecular surface coloured by electrostatic potential and the density of a map around it,
// draw them off screen into a picture, and write the same scene for POV-Ray. Only the first
// model is drawn.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appservices/hueworks/colourscheme.h"
#include "appservices/hueworks/molcolour.h"
#include "atomcolour/atomtint/atomcolourvector.h"
#include "geometry/cartesian.h"
#include "molecule/mman_manager.h"
#include "molecule/molbonds.h"
#include "molecule/qelsbase.h"
#include "molecule/splineinfo.h"
#include "platform/gl/glcontext.h"
#include "primitives/cdisplayobject.h"
#include "support/settingsbag/paramsmanager.h"

class MolecularSurface;
class WholeFile;
class WireMap;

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
  // The models the file holds and the number of the one drawn, the first: the others are
  // dropped as soon as the file is read.
  int Models() const { return models_; }
  int DrawnModel() const { return drawn_model_; }
  // The number of bonds found.
  long FindBonds();
  // The secondary structure of the first model and its ribbon; the helices and strands the
  // ribbon draws.
  std::pair<int, int> FindSecondaryStructure();
  // The chains whose secondary structure was taken from the file's helix and sheet records, as
  // they hold no backbone N or O (CA-only models), by their ids.
  std::vector<std::string> const& RecordedChains() const { return recorded_chains_; }
  // The guide curves the ribbon is built from; a chain's curve runs from its first CA to its last.
  SplineInfo const& Guides() const { return guides_; }
  // The sticks; ribbon and worm pieces, stick collections.
  std::pair<std::size_t, std::size_t> Build();
  // Whether the ribbon or the sticks hold anything (waters alone are not drawn).
  bool Drawable() const { return ribbon_pieces_ > 0 || n_sticks_ > 0; }

  struct SurfaceSummary {
    int triangles = 0;
    double low = 0.0, high = 0.0;  // the potential at the vertices, V
    int charged = 0;               // the atoms carrying a charge
    // Why the potential did not converge (the solver's reason); the surface is then drawn in one
    // neutral grey and low and high stay 0. Empty when it converged.
    std::string unconverged;
  };
  // The drawn model's solvent-excluded surface (probe 1.4 A, waters left out), coloured by the
  // Poisson-Boltzmann potential of the charges from the engine's table (the charged residues, the
  // C-terminal O and OXT, lone metal ions). Drawn half transparent over the rest and written to
  // the scene. false, with `error` set, when the potential cannot be computed; nothing is then
  // added. A relaxation that stops at its iteration limit is no failure: the surface is drawn
  // grey, and the summary says why.
  bool BuildSurface(SurfaceSummary& summary, std::string& error);
  // Runs in place of the potential's computation and colouring on the surface's atoms (their
  // selection), for tests that need a relaxation that does not converge; none by default.
  using Relaxation = std::function<void(CMMANManager& molecule, int selection)>;
  void SetRelaxation(Relaxation relaxation) { relaxation_ = std::move(relaxation); }

  struct MapSummary {
    std::string columns;  // "F,PHI" of an MTZ file, empty for a map file
    double cell[6] = {0, 0, 0, 0, 0, 0};  // A and degrees
    double mean = 0.0, sigma = 0.0, level = 0.0;
    // The points of a map file that mean and sigma are of (0 when it holds no number); 0 for an
    // MTZ file's map, whose are the cell's.
    std::size_t points = 0;
    // Why the map may be of another crystal than the model: empty, or the two cells named.
    std::string warning;
    std::size_t segments = 0;
  };
  // The density of a map file, or of an MTZ file's amplitude and phase columns ("F,PHI", or
  // empty for a refinement program's 2mFo-DFc map, FWT and PHWT or 2FOFCWT and PH2FOFCWT, else an
  // F column followed directly by a P column of its dataset, else the first columns of types F
  // and P; a difference map's columns only when named), contoured as blue chicken wire at mean
  // + 1 sigma (of the points a map file holds, of the cell for an MTZ file's map) in a box around
  // the model that holds its bounding box and 3 A round it, within 2.5 A of its atoms.
  // kUnreadable or kTooLarge (a wire that would make more than kMaxBoxPoints grid points: of the
  // box held round the atoms, or of one plane of the whole box), with `error` set to the reason
  // (for columns that cannot be taken, with the file's F and P columns), adds nothing.
  enum class MapOutcome { kDrawn, kUnreadable, kTooLarge };
  // Whether a map file is read as reflections (by its .mtz extension, in any case).
  static bool IsMtz(std::string const& file);
  // Why an MTZ file given without columns has none to draw by default, or why the columns named
  // ("F,PHI") are not all there ("no column FX", by label), with the columns it has (as LoadMap
  // refuses it), read from its header alone; empty otherwise, and for a header that cannot be
  // read.
  static std::string ColumnsTrouble(std::string const& file, std::string const& columns);
  static constexpr double kMaxBoxPoints = 64.0 * 1024 * 1024;  // what the contouring takes
  MapOutcome LoadMap(std::string const& file, std::string const& columns, MapSummary& summary,
                     std::string& error);
  // The wire's segments, six values each, where the map lies: the frame the model was read in.
  std::vector<double> const& WireSegments() const;
  // The picture's off-screen buffer and its context, current from then on. Under a limit on the
  // address space the main job makes them before the model's stages, so that the renderer's
  // libraries, threads and buffer are in place while the space is at its emptiest; WritePicture
  // makes them when they are not yet made. Under such a limit the renderer's threads are held to
  // what fits (unless LP_NUM_THREADS says how many), and std::bad_alloc is thrown, before the
  // renderer is asked for anything, when what is left cannot hold them, or when they cannot be
  // made; the renderer's own lines about a failure stay off the terminal. Without a limit, false
  // with a message when they cannot be made.
  bool MakeDrawingContext();
  // The picture, 1600 x 1200, the view turned to the principal axes of what is drawn (the
  // largest across, the smallest towards the viewer; two points: the line through them across),
  // centred on it and fitted to 80 % of the width, each side of it within the picture (a model
  // without extent seen across 10 A); false with a message. The view's context stays current for the scene.
  // std::bad_alloc, under a limit on the address space, before anything is drawn when what is
  // left cannot hold the drawing of the scene built; and when the picture runs out of memory as it
  // is written.
  bool WritePicture(std::string const& png);
  // Whether the picture's type is one the image library writes only by a name that ends in its
  // suffix (gif, xbm): its file made beforehand must then be a named one.
  static bool WritesPictureByName(std::string const& png);
  // The same into a file made before the structure was read, so that an output that cannot be
  // written is refused before the work; the message gives the file's reason. The file is left
  // for the caller to put in place, with the scene's.
  bool WritePicture(std::string const& png, WholeFile& file);
  // The scene with the picture's camera and light, written in the picture's view; false when the
  // file cannot be written (a file made beforehand then holds the reason, and is left for the
  // caller to put in place).
  bool WritePovray(std::string const& path) const;
  bool WritePovray(WholeFile& file) const;

  Displayobject const& Scene() const { return obj_; }
  // The molecule as drawn: moved to the origin by FindSecondaryStructure.
  CMMANManager& Molecule() const { return *mol_; }

  struct View {
    Cartesian centre;
    double distance = 1.0;  // from the eye to the centre
    double depth = 1.0;     // half the molecule's depth along the line of sight
    // The picture's x, y and z (towards the viewer) in the molecule's frame, as rows.
    double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // A point of the molecule in the view's frame, centred, and back.
    Cartesian ToView(Cartesian const& p) const;
    Cartesian FromView(Cartesian const& q) const;
  };
  // The picture's view, once it is written.
  View const& Framing() const { return view_; }

 private:
  std::unique_ptr<CQelSBase> dictionary_;
  CMolBondParams bond_params_;
  std::unique_ptr<CMMANManager> mol_;
  int all_ = 0;
  int models_ = 0, drawn_model_ = 0;
  void KeepFirstModel();
  CAtom** atoms_ = nullptr;
  int n_atoms_ = 0;
  int ribbon_ = 0;  // model 1's atoms, the ribbon's selection
  SplineInfo guides_;
  std::vector<std::string> recorded_chains_;
  std::string input_;  // the coordinate file read
  AtomColourVector structure_colours_;
  std::unique_ptr<CColourSchemes> schemes_;
  CParamsManager params_, global_;  // the representation's and the global drawing parameters
  std::unique_ptr<CMolColour> element_colours_;
  std::size_t ribbon_pieces_ = 0;
  int n_sticks_ = 0;
  std::vector<Cartesian> drawn_;  // what the view is fitted to
  Displayobject obj_;
  // Where the molecule's centre was before it was moved to the origin, and its largest extent.
  Cartesian shift_;
  double extent_ = 0.0;
  std::unique_ptr<MolecularSurface> surface_;
  Relaxation relaxation_;
  std::unique_ptr<WireMap> map_;
  View view_;
  std::unique_ptr<qelgl::PbufferContext> context_;
};

#endif
