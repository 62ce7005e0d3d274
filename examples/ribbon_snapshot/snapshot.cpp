#include "examples/ribbon_snapshot/snapshot.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <string>
#include <vector>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "geometry/cartesian.h"
#include "geometry/quat.h"
#include "imaging/glstage/offscreen.h"
#include "molecule/connectivity.h"
#include "molecule/mman_manager.h"
#include "molecule/molbonds.h"
#include "molecule/qelsbase.h"
#include "molecule/splineinfo.h"
#include "primitives/bonddraw.h"
#include "primitives/buildspline.h"
#include "primitives/cdisplayobject.h"
#include "support/huemath/rgbreps.h"
#include "support/settingsbag/paramsmanager.h"

namespace {

constexpr unsigned int kWidth = 1600;
constexpr unsigned int kHeight = 1200;
constexpr double kPi = 3.141592653589793;
constexpr double kFieldOfView = 30.0;  // vertical, degrees
float const kBackground[3] = {0.06f, 0.07f, 0.12f};

// Colour numbers of the table the program loads.
enum Colour { kCoil, kStrand, kHelix, kCarbon, kNitrogen, kOxygen, kSulphur, kOther };

void LoadColours() {
  struct Named { char const* name; double r, g, b; };
  Named const table[] = {{"coil", 0.85, 0.85, 0.85},   {"strand", 1.0, 0.78, 0.1},
                         {"helix", 0.9, 0.15, 0.2},    {"carbon", 0.55, 0.75, 0.45},
                         {"nitrogen", 0.2, 0.35, 1.0}, {"oxygen", 1.0, 0.1, 0.1},
                         {"sulphur", 1.0, 0.9, 0.2},   {"other", 0.9, 0.4, 0.9}};
  for (Named const& c : table) RGBReps::AddColour(c.name, c.r, c.g, c.b, 1.0);
}

int ElementColour(CAtom* atom) {
  std::string e = atom->element;
  e.erase(0, e.find_first_not_of(' '));
  if (e == "C") return kCarbon;
  if (e == "N") return kNitrogen;
  if (e == "O") return kOxygen;
  if (e == "S") return kSulphur;
  return kOther;
}

using View = Snapshot::View;

// Centred on the atoms' bounding box, near enough for the box's front face to fill the picture
// along its tighter direction, with a margin.
View FitView(CAtom** atoms, int n) {
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (int i = 0; i < n; ++i) {
    double const p[3] = {atoms[i]->x, atoms[i]->y, atoms[i]->z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  View v;
  v.centre = Cartesian(0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2]), 1.0);
  double const pad = 2.5;  // the ribbons' and sticks' own thickness
  double half[3];
  for (int k = 0; k < 3; ++k) half[k] = 0.5 * (hi[k] - lo[k]) + pad;
  double const tan_y = std::tan(0.5 * kFieldOfView * kPi / 180.0);
  double const tan_x = tan_y * kWidth / kHeight;
  v.depth = half[2];
  v.distance = half[2] + 1.1 * std::max(half[0] / tan_x, half[1] / tan_y);
  return v;
}

void SetUpView(View const& v) {
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(kBackground[0], kBackground[1], kBackground[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kFieldOfView, static_cast<double>(kWidth) / kHeight,
                 std::max(0.1, v.distance - 2.0 * v.depth), v.distance + 2.0 * v.depth);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(v.centre.x, v.centre.y, v.centre.z + v.distance, v.centre.x, v.centre.y, v.centre.z, 0.0,
            1.0, 0.0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  GLfloat const direction[4] = {0.3f, 0.5f, 1.0f, 0.0f};
  GLfloat const white[4] = {0.9f, 0.9f, 0.9f, 1.0f};
  GLfloat const ambient[4] = {0.35f, 0.35f, 0.35f, 1.0f};
  // The light is fixed to the eye; the model-view above already holds the camera.
  glPushMatrix();
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glPopMatrix();
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  GLfloat const shine[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, shine);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 40.0f);
}

// Runs of residues with the code (helix 6, strand 1 or 2) in each chain.
int Runs(CMMANManager& mol, bool helix) {
  int runs = 0;
  CModel* model = mol.GetModel(1);
  for (int c = 0; model && c < model->GetNumberOfChains(); ++c) {
    CChain* chain = model->GetChain(c);
    bool in = false;
    for (int r = 0; r < chain->GetNumberOfResidues(); ++r) {
      int const code = chain->GetResidue(r)->SSE;
      bool const is = helix ? code == 6 : (code == 1 || code == 2);
      if (is && !in) ++runs;
      in = is;
    }
  }
  return runs;
}

// A dictionary without compounds: bond finding falls back on the element and covalent rules.
std::unique_ptr<CQelSBase> EmptyDictionary() {
  // Its reader's complaints about the files it was not given stay out of the stage lines.
  std::fflush(stdout);
  int const saved_stdout = dup(1);
  int const null_out = open("/dev/null", O_WRONLY);
  if (null_out >= 0) dup2(null_out, 1);
  auto dictionary = std::make_unique<CQelSBase>("", "", "", "", "", "");
  std::fflush(stdout);
  if (saved_stdout >= 0) dup2(saved_stdout, 1);
  if (null_out >= 0) close(null_out);
  if (saved_stdout >= 0) close(saved_stdout);
  // The links a monomer library would give between residues: the peptide bond and disulphides.
  dictionary->AddLink(nullptr, "N", nullptr, "C");
  dictionary->AddLink(nullptr, "SG", nullptr, "SG");
  return dictionary;
}

}  // namespace

Snapshot::Snapshot() : dictionary_(EmptyDictionary()), bond_params_(dictionary_.get()) {
  // Without element radii one limit serves every pair: above the longest common covalent bond
  // (C-S 1.82 A; S-S takes its link), below the 1-3 distances of carboxylates, guanidinium
  // groups and rings.
  bond_params_.maxBondLength = 1.9;
  mol_ = std::make_unique<CMMANManager>(dictionary_.get(), &bond_params_);
}

Snapshot::~Snapshot() {
  for (Primitive* p : obj_.GetPrimitives()) delete p;
}

bool Snapshot::Read(std::string const& input) {
  std::error_code ignored;
  bool const empty = std::filesystem::is_regular_file(input) && std::filesystem::file_size(input, ignored) == 0;
  if (!empty && (!std::filesystem::is_regular_file(input) || mol_->ReadCoorFile(input.c_str()) != 0)) {
    std::fprintf(stderr, "ribbon_snapshot: cannot read %s\n", input.c_str());
    return false;
  }
  all_ = mol_->NewSelection();
  mol_->SelectAtoms(all_, 0, 0, mmdb::SKEY_NEW);
  if (!empty) mol_->GetSelIndex(all_, atoms_, n_atoms_);
  if (n_atoms_ == 0) {
    std::fprintf(stderr, "ribbon_snapshot: %s holds no atoms\n", input.c_str());
    return false;
  }
  return true;
}

int Snapshot::Residues() const {
  CModel* model = mol_->GetModel(1);
  return model ? model->GetNumberOfResidues() : 0;
}

int Snapshot::Chains() const {
  CModel* model = mol_->GetModel(1);
  return model ? model->GetNumberOfChains() : 0;
}

long Snapshot::FindBonds() {
  mol_->GetMolBonds("");
  long bonds = 0;
  for (int i = 0; i < n_atoms_; ++i) bonds += atoms_[i]->GetNBonds();
  return bonds / 2;
}

std::pair<int, int> Snapshot::FindSecondaryStructure() {
  if (CModel* model = mol_->GetModel(1)) model->CalcSecStructure(true);
  return {Runs(*mol_, true), Runs(*mol_, false)};
}

std::pair<std::size_t, std::size_t> Snapshot::Build() {
  LoadColours();
  // Ribbons by the secondary structure of each atom's residue.
  std::vector<int> by_structure(static_cast<std::size_t>(n_atoms_));
  for (int i = 0; i < n_atoms_; ++i) {
    int const code = atoms_[i]->GetResidue() ? atoms_[i]->GetResidue()->SSE : 0;
    by_structure[std::size_t(i)] = code == 6 ? kHelix : (code == 1 || code == 2) ? kStrand : kCoil;
  }
  structure_colours_.SetAtomColours(n_atoms_, by_structure.data());

  CParamsManager params, global;
  params.SetFloat("worm_width", 0.25f);
  params.SetFloat("ribbon_width", 1.5f);
  params.SetInt("ribbon_style", 2);
  params.SetInt("helix_style", 2);
  params.SetInt("two_colour_ribbon", 0);
  params.SetFloat("arrow_width", 2.2f);
  params.SetFloat("alpha_helix_width", 1.5f);
  params.SetFloat("helix_tube_diameter", 1.2f);
  params.SetFloat("cylinder_width", 0.2f);
  params.SetFloat("ballstick_stick", 0.15f);
  params.SetFloat("dashed_bond_length", 0.2f);
  params.SetFloat("pyramid_size", 0.2f);
  params.SetInt("bond_width", 2);
  params.SetInt("fat_bond_width", 4);
  params.SetInt("thin_bond_width", 1);
  params.SetInt("dashed_bonds", 0);
  global.SetInt("solid_quality", 2);

  Displayobject obj;
  SplineInfo const guides = GetSplineInfo(mol_.get(), all_, &structure_colours_, 12, 0, 0, 1, 1, 0);
  build_spline(guides, obj_, 4, params, global, "", "");
  std::size_t const ribbons = obj_.GetPrimitives().size();

  // Sticks: every atom but the main chain's N, C and O (CA stays, so that side chains reach the
  // ribbon) and water, coloured by element.
  int const sticks = mol_->NewSelection();
  mol_->Select(sticks, mmdb::STYPE_ATOM, "/*/*/*/*", mmdb::SKEY_NEW);
  mol_->Select(sticks, mmdb::STYPE_ATOM, "/*/*/*/N,C,O", mmdb::SKEY_CLR);
  mol_->Select(sticks, mmdb::STYPE_ATOM, "/*/*/(HOH,WAT,DOD)/*", mmdb::SKEY_CLR);
  CAtom** stick_atoms = nullptr;
  int n_sticks = 0;
  mol_->GetSelIndex(sticks, stick_atoms, n_sticks);
  std::vector<int> by_element(static_cast<std::size_t>(n_sticks));
  for (int i = 0; i < n_sticks; ++i) by_element[std::size_t(i)] = ElementColour(stick_atoms[i]);
  element_colours_.SetAtomColours(n_sticks, by_element.data());
  Connectivity connectivity;
  connectivity.AddBonds(mol_.get(), sticks, stick_atoms, n_sticks, 0);
  ConnectivityDraw stick_drawing(connectivity, mol_.get(), obj_, 1, params, global, 0, &element_colours_, {}, "",
                                 "", 0, 0, 0, 1);
  return {ribbons, obj_.GetPrimitives().size() - ribbons};

}

bool Snapshot::WritePicture(std::string const& png) {
  view_ = FitView(atoms_, n_atoms_);
  OffScreenBuffer buffer(kWidth, kHeight);
  if (!buffer.MakeCurrent()) {
    std::fprintf(stderr, "ribbon_snapshot: cannot draw into the off-screen buffer\n");
    return false;
  }
  SetUpView(view_);
  obj_.draw(nullptr, 0, 2);  // the opaque pass, no override colour
  glFinish();
  if (!buffer.Write(png.c_str(), 0, 0, 1)) {
    std::fprintf(stderr, "ribbon_snapshot: could not write %s\n", png.c_str());
    return false;
  }
  return true;
}

// The camera, light and background of the OpenGL view and the display object's own export,
// the molecule shifted to the origin. POV-Ray is left-handed and the writers negate z, so the
// eye at +distance becomes one at -distance.
bool Snapshot::WritePovray(std::string const& path) const {
  View const& v = view_;
  Displayobject const& obj = obj_;
  std::ofstream out(path);
  if (!out) return false;
  out.imbue(std::locale::classic());
  double const aspect = static_cast<double>(kWidth) / kHeight;
  double const across = 2.0 * std::atan(std::tan(0.5 * kFieldOfView * kPi / 180.0) * aspect) * 180.0 / kPi;
  out << "// A molecule as ribbons and sticks, written by ribbon_snapshot.\n"
         "#version 3.7;\n"
         "global_settings { assumed_gamma 2.2 ambient_light rgb <3.5, 3.5, 3.5> }\n"
         "background { color rgb <"
      << kBackground[0] << ", " << kBackground[1] << ", " << kBackground[2]
      << "> }\n"
         "camera {\n  location <0, 0, "
      << -v.distance << ">\n  look_at <0, 0, 0>\n  up y\n  right x*" << aspect << "\n  angle " << across
      << "\n}\n"
         "light_source { <300, 500, -1000> color rgb <0.9, 0.9, 0.9> parallel point_at <0, 0, 0> }\n";
  obj.DrawPovRay(out, Quat(0.0, 0.0, 0.0, -1, 0.0), 0.0, -v.centre.x, -v.centre.y, -v.centre.z);
  out.close();
  return static_cast<bool>(out);
}

