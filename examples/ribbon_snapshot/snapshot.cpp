#include "examples/ribbon_snapshot/snapshot.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <new>
#include <set>
#include <sstream>
#include <typeinfo>
#include <string>
#include <vector>

#include "appservices/hueworks/colourscheme.h"
#include "appservices/hueworks/molcolour.h"
#include "atomcolour/atomtint/atomcolourvector.h"
#include "examples/ribbon_snapshot/address_space.h"
#include "examples/ribbon_snapshot/density_stage.h"
#include "examples/ribbon_snapshot/input_checks.h"
#include "examples/ribbon_snapshot/recorded_structure.h"
#include "examples/ribbon_snapshot/redirected.h"
#include "examples/ribbon_snapshot/residue_rules.h"
#include "examples/ribbon_snapshot/whole_file.h"
#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "imaging/glstage/offscreen.h"
#include "molecule/connectivity.h"
#include "molecule/coorread.h"
#include "molecule/mman_manager.h"
#include "molecule/molbonds.h"
#include "molecule/qelsbase.h"
#include "molecule/splineinfo.h"
#include "primitives/bonddraw.h"
#include "primitives/buildspline.h"
#include "primitives/cdisplayobject.h"
#include "primitives/collections.h"
#include "primitives/ribbons.h"
#include "primitives/sphere.h"
#include "support/huemath/rgbreps.h"
#include "support/settingsbag/paramsmanager.h"
#include "surface/CXXChargeTable.h"
#include "surface/CXXException.h"
#include "surface/CXXSurface.h"
#include "surface/surface.h"

// The surface primitive with its mesh readable, for the summary line and the view's fit.
class MolecularSurface : public surface {
 public:
  using surface::surface;
  CXXSurface const& Mesh() const { return *theSurface; }
  // Every vertex the one colour.
  void Paint(double const rgb[3]) {
    for (int v = 0; v < theSurface->numberOfVertices(); ++v)
      theSurface->setCoord("colour", v, CXXCoord(rgb[0], rgb[1], rgb[2], 0.0));
  }
};


namespace {

constexpr unsigned int kWidth = 1600;
constexpr unsigned int kHeight = 1200;
constexpr double kPi = 3.141592653589793;
constexpr double kFieldOfView = 30.0;  // vertical, degrees
float const kBackground[3] = {0.06f, 0.07f, 0.12f};
// The lowest solid quality: four guide points per residue and eight slices round a worm or a
// ribbon's edge. With smooth normals that looks as round as finer meshes at this size, and
// keeps the POV-Ray scene of a large protein to tens of megabytes.
constexpr int kSolidQuality = 0;
constexpr int kGuideAccuracy = 4 * kSolidQuality + 4;
// The surface's probe and the construction's own angular step (30 degrees): coarser steps show
// faceted outlines at this size.
constexpr double kProbe = 1.4;
constexpr double kSurfaceStep = kPi / 6.0;
// What the solver's exception says when the relaxation stops at its iteration limit, and the
// surface's colour then.
char const kNotConverged[] =
    "WARNING: max number of iterations reached - convergence to specified level not reached !";
double const kUncoloured[3] = {0.6, 0.6, 0.6};

struct Named {
  char const* name;
  double r, g, b;
};
// The ribbon's colours, and those the element scheme names (carbon a soft green).
Named const kColours[] = {
    {"coil", 0.85, 0.85, 0.85},  {"strand", 1.0, 0.78, 0.1},  {"helix", 0.9, 0.15, 0.2},
    {"grey", 0.6, 0.6, 0.6},     {"green", 0.55, 0.75, 0.45}, {"red", 1.0, 0.1, 0.1},
    {"blue", 0.2, 0.35, 1.0},    {"yellow", 1.0, 0.9, 0.2},   {"white", 0.95, 0.95, 0.95},
    {"orange", 1.0, 0.5, 0.0},   {"magenta", 0.9, 0.4, 0.9}};

void LoadColours() {
  for (Named const& c : kColours)
    if (RGBReps::GetColourNumber(c.name) < 0) RGBReps::AddColour(c.name, c.r, c.g, c.b, 1.0);
}


bool IsHydrogen(CAtom* atom) {
  std::string e = atom->element;
  e.erase(0, e.find_first_not_of(' '));
  e.erase(e.find_last_not_of(' ') + 1);
  return e == "H" || e == "D";
}


// The main chain the ribbon stands for.
bool IsBackbone(std::string const& name) {
  return name == "N" || name == "CA" || name == "C" || name == "O" || name == "OXT";
}

// A hydrogen of the main chain: bonded to nothing but its N, C, O or OXT.
bool IsBackboneHydrogen(CAtom* atom) {
  if (!IsHydrogen(atom)) return false;
  mmdb::PAtomBond bonds = nullptr;
  int n = 0;
  atom->GetBonds(bonds, n);
  if (n == 0) return AtomName(atom) == "H" || AtomName(atom) == "HN";
  for (int i = 0; i < n; ++i) {
    std::string const partner = bonds[i].atom ? AtomName(bonds[i].atom) : "";
    if (partner == "CA" || !IsBackbone(partner)) return false;
  }
  return true;
}

using View = Snapshot::View;

// The share of the picture's width that the drawn extent fills at the centre's depth, and the
// most of its height it may fill.
constexpr double kFillWidth = 0.8;
constexpr double kFillHeight = 0.9;
// The most of the picture's half width or height either side of the drawn extent may take.
constexpr double kEdge = 0.98;
// Half the least width a model without extent is seen across, A.
constexpr double kLeastHalfField = 5.0;

// The points' principal axes as the rows of a rotation: the largest first, the smallest last,
// each pointing along its largest component, the last the cross product of the first two so
// that the picture is not mirrored. Two points: the line through them first, then the file's
// axis most across it. The identity for a single point or a cloud without axes.
void PrincipalAxes(std::vector<Cartesian> const& points, double axes[3][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) axes[r][c] = r == c ? 1.0 : 0.0;
  if (points.size() < 2) return;
  Cartesian x, y;
  if (points.size() == 2) {
    x = points[1] - points[0];
    double const p[3] = {std::fabs(x.x), std::fabs(x.y), std::fabs(x.z)};
    int const k = p[0] <= p[1] && p[0] <= p[2] ? 0 : p[1] <= p[2] ? 1 : 2;
    y = Cartesian(k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0, 1.0);
  } else {
    std::vector<Cartesian> const pca = Cartesian::PrincipalComponentAnalysis(points);
    if (pca.size() < 3) return;
    x = pca[0], y = pca[1];
  }
  auto along_largest = [](Cartesian v) {
    double const p[3] = {v.x, v.y, v.z};
    int k = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(p[i]) > std::fabs(p[k])) k = i;
    return p[k] < 0.0 ? -v : v;
  };
  if (!(x.length() > 1e-9)) return;
  x.normalize(1.0);
  y = y - Cartesian::DotProduct(y, x) * x;
  if (!(y.length() > 1e-9)) return;
  y.normalize(1.0);
  x = along_largest(x);
  y = along_largest(y);
  Cartesian const z = Cartesian::CrossProduct(x, y);
  Cartesian const rows[3] = {x, y, z};
  for (Cartesian const& row : rows)
    if (!(std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.z))) return;
  for (int r = 0; r < 3; ++r) {
    axes[r][0] = rows[r].x;
    axes[r][1] = rows[r].y;
    axes[r][2] = rows[r].z;
  }
}

// Turned to the points' principal axes and centred on their bounding box in those axes; far
// enough for their extent across, as the eye sees it projected onto the centre's plane, to fill
// kFillWidth of the picture's width, or less where their height would fill more than
// kFillHeight of its height. Points nearer the eye project larger, so the distance is found by
// a few rounds of projecting and refitting; and as the projection need not lie evenly about the
// centre, each side of it is kept within kEdge of the picture's half width and height. Points
// without extent (one atom) are seen across a field of at least twice kLeastHalfField.
View FitView(std::vector<Cartesian> const& points) {
  View v;
  if (points.empty()) return v;
  v.centre = Cartesian(0.0, 0.0, 0.0, 1.0);
  PrincipalAxes(points, v.axes);
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  std::vector<Cartesian> turned;
  turned.reserve(points.size());
  for (Cartesian const& c : points) {
    turned.push_back(v.ToView(c));
    double const p[3] = {turned.back().x, turned.back().y, turned.back().z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  double const mid[3] = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
  v.centre = v.FromView(Cartesian(mid[0], mid[1], mid[2], 1.0));
  double const pad = 0.5;  // about the sticks', spheres' and ribbons' own half width
  double half[3];
  for (int k = 0; k < 3; ++k) half[k] = 0.5 * (hi[k] - lo[k]) + pad;
  bool const point = !(hi[0] - lo[0] > 0.0 || hi[1] - lo[1] > 0.0 || hi[2] - lo[2] > 0.0);
  double const tan_y = std::tan(0.5 * kFieldOfView * kPi / 180.0);
  double const tan_x = tan_y * kWidth / kHeight;
  v.depth = half[2];
  double const nearest = 2.0 * half[2];  // the eye well clear of the front
  double distance = std::max({half[0] / (kFillWidth * tan_x), half[1] / (kFillHeight * tan_y), nearest});
  for (int round = 0; round < 8; ++round) {
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
    for (Cartesian const& q : turned) {
      double const scale = distance / (distance - (q.z - mid[2]));
      left = std::min(left, (q.x - mid[0] - pad) * scale), right = std::max(right, (q.x - mid[0] + pad) * scale);
      bottom = std::min(bottom, (q.y - mid[1] - pad) * scale), top = std::max(top, (q.y - mid[1] + pad) * scale);
    }
    double const across = 0.5 * (right - left), up = 0.5 * (top - bottom);
    double const sides = std::max(std::max(-left, right) / (kEdge * tan_x), std::max(-bottom, top) / (kEdge * tan_y));
    distance = std::max({across / (kFillWidth * tan_x), up / (kFillHeight * tan_y), nearest, sides});
  }
  if (point) distance = std::max(distance, kLeastHalfField / (kFillWidth * tan_x));
  v.distance = distance;
  return v;
}

// The view's rotation for column vectors, as OpenGL takes it (column-major) and as the writers
// take it (a quaternion of the 4 x 4 rotation).
void ViewMatrix(View const& v, double gl[16]) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) gl[c * 4 + r] = r < 3 && c < 3 ? v.axes[r][c] : (r == c ? 1.0 : 0.0);
}

Quat ViewTurn(View const& v) {
  matrix m(4, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m(r, c) = r < 3 && c < 3 ? v.axes[r][c] : (r == c ? 1.0 : 0.0);
  return Quat(m);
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
  gluLookAt(0.0, 0.0, v.distance, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  double turn[16];
  ViewMatrix(v, turn);
  glMultMatrixd(turn);
  glTranslated(-v.centre.x, -v.centre.y, -v.centre.z);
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

// An atom bonded to nothing (a metal ion, a lone ligand atom) would be a dot at the sticks'
// radius: it is drawn as a sphere of this radius in its element colour.
constexpr double kLoneAtomRadius = 0.6;
constexpr int kLoneAtomQuality = 2;

// The spheres of the atoms among `atoms` that have no bond, waters left out, in one collection
// of the scene; false when there is none.
bool AddLoneAtoms(Displayobject& obj, CAtom** atoms, int n, AtomColourVector* colours) {
  auto* spheres = new PolyCollection();
  for (int i = 0; i < n; ++i) {
    CAtom* atom = atoms[i];
    if (atom->GetNBonds() > 0 || IsWater(atom->GetResidue())) continue;
    Cartesian const at(atom->x, atom->y, atom->z, 1.0);
    std::unique_ptr<double[]> const rgba(colours ? colours->GetRGB(i) : nullptr);
    double const grey[4] = {0.6, 0.6, 0.6, 1.0};
    spheres->add_primitive(
        new SphereElement(at, rgba ? rgba.get() : grey, at, kLoneAtomRadius, 1.0, kLoneAtomQuality, 0));
  }
  if (spheres->GetPrimitives().empty()) {
    delete spheres;
    return false;
  }
  obj.add_primitive(spheres);
  return true;
}

// The helices and strands among the ribbon pieces: protein helices are plain ribbons, as are the
// nucleic backbones (one piece per curve of three points or more), strands are arrows.
std::pair<int, int> DrawnElements(std::vector<Primitive*> const& pieces, SplineInfo const& guides) {
  int ribbons = 0, strands = 0;
  for (Primitive* p : pieces) {
    if (typeid(*p) == typeid(Ribbon)) ++ribbons;
    if (typeid(*p) == typeid(ArrowHeadRibbon)) ++strands;
  }
  for (auto const& curve : guides.nucleic_points) ribbons -= curve.size() >= 3 ? 1 : 0;
  return {std::max(ribbons, 0), strands};
}


// The image library's writer that takes a descriptor for the picture's type (by the suffix of its
// name, in any case), as its writer by name would write it; null for gif, which it writes by name
// only, and xbm, whose bitmap is named after the file.
using DescriptorWriter = void (*)(image_info const&, int);
DescriptorWriter WriterByDescriptor(std::string const& png) {
  std::string const type = LowerExtension(png);
  if (type == "png") return [](image_info const& image, int fd) { image.writepng(fd); };
  if (type == "jpg" || type == "jpeg") return [](image_info const& image, int fd) { image.writejpg(fd, 100); };
  if (type == "tif" || type == "tiff") return [](image_info const& image, int fd) { image.writetif(fd, "", 100); };
  if (type == "ppm") return [](image_info const& image, int fd) { image.writeppm(fd); };
  if (type == "yuv") return [](image_info const& image, int fd) { image.writeyuv(fd); };
  if (type == "bmp") return [](image_info const& image, int fd) { image.writebmp(fd); };
  return nullptr;
}

// The picture written into its fresh file. The image library's own lines about a failure stay
// off the terminal (the caller's one line names the file); what it says when the picture is
// written is passed on.
bool WritePictureWhole(WholeFile& file, std::string const& png) {
  std::FILE* said = std::tmpfile();
  bool written = false;
  int error = 0;
  {
    Redirected quiet(true, said ? fileno(said) : -1);
    errno = 0;
    if (DescriptorWriter const write = WriterByDescriptor(png)) {
      // As the buffer writes it by name: read back top row first, at its own size.
      image_info image = get_pixdata(1);
      image.invert();
      int const fd = image.get_pixels() ? open(file.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
      try {
        if (fd >= 0) {
          write(image, fd);  // closes the descriptor
          written = true;
        }
      } catch (...) {
      }
    } else {
      written = write_pixdata(file.path().c_str(), 0, 0, 1) != 0;
    }
    if (!written) file.Failed(error = errno);
  }
  if (said) {
    std::rewind(said);
    char chunk[512];
    for (std::size_t n; written && (n = std::fread(chunk, 1, sizeof chunk, said)) > 0;) std::fwrite(chunk, 1, n, stderr);
    std::fclose(said);
  }
  if (error == ENOMEM) throw std::bad_alloc();  // the stage's own line says it
  return written;
}

// What the solver's exception says (it can only print itself), without its newline.
std::string ReportText(CXXException& e) {
  std::FILE* file = std::tmpfile();
  if (!file) return "the potential could not be computed";
  {
    Redirected into(false, fileno(file));
    e.Report();
  }
  std::rewind(file);
  std::string text;
  char chunk[512];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  std::fclose(file);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A dictionary without compounds: bond finding falls back on the element and covalent rules.
std::unique_ptr<CQelSBase> EmptyDictionary() {
  // Its reader's complaints about the files it was not given stay out of the stage lines.
  std::unique_ptr<CQelSBase> dictionary;
  {
    Redirected quiet(false);
    dictionary = std::make_unique<CQelSBase>("", "", "", "", "", "");
  }
  // The links a monomer library would give between residues: the peptide bond and disulphides.
  dictionary->AddLink(nullptr, "N", nullptr, "C");
  dictionary->AddLink(nullptr, "SG", nullptr, "SG");
  return dictionary;
}

void Parameters(CParamsManager& params, CParamsManager& global);

int AtomMark(CMMANManager& mol, char const* name) {
  int handle = mol.GetUDDHandle(mmdb::UDR_ATOM, name);
  if (handle < 1) handle = mol.RegisterUDInteger(mmdb::UDR_ATOM, name);
  return handle;
}


// A chain that ends in a strand stops a step short of its last CA (the strand's curve leaves out
// its last point), and the last residue's side chain, which ends where its CA is, hangs in space
// beyond the arrow's tip: the curve is taken on to that CA, as it is taken back to the first.
void ReachLastCA(SplineInfo& guides, CAtom** atoms, int n, int chain_mark, int position_mark) {
  std::vector<CAtom*> last(guides.protein_points.size(), nullptr);
  std::vector<int> at(last.size(), -1);
  for (int i = 0; i < n; ++i) {
    int chain = -1, position = -1;
    if (AtomName(atoms[i]) != "CA" || atoms[i]->GetUDData(chain_mark, chain) != mmdb::UDDATA_Ok ||
        atoms[i]->GetUDData(position_mark, position) != mmdb::UDDATA_Ok || chain < 0 ||
        std::size_t(chain) >= last.size() || position <= at[std::size_t(chain)])
      continue;
    last[std::size_t(chain)] = atoms[i];
    at[std::size_t(chain)] = position;
  }
  for (std::size_t c = 0; c < last.size(); ++c) {
    std::vector<Cartesian>& points = guides.protein_points[c];
    if (!last[c] || points.size() < 3 || guides.protein_guide1[c].size() != points.size() ||
        guides.protein_guide2[c].size() != points.size())
      continue;
    Cartesian const ca(last[c]->x, last[c]->y, last[c]->z, 1.0);
    if (!((points.back() - ca).length() > 0.001)) continue;
    points.push_back(ca);
    guides.protein_guide1[c].push_back(guides.protein_guide1[c].back());
    guides.protein_guide2[c].push_back(guides.protein_guide2[c].back());
  }
}

// The number of the model that is drawn, the first that is there, and the model.
int FirstModelNumber(CMMANManager& mol) {
  int first = 1;
  while (first < mol.GetNumberOfModels() && !mol.GetModel(first)) ++first;
  return first;
}

CModel* FirstModel(CMMANManager& mol) { return mol.GetModel(FirstModelNumber(mol)); }

}  // namespace

Cartesian Snapshot::View::ToView(Cartesian const& p) const {
  double const d[3] = {p.x - centre.x, p.y - centre.y, p.z - centre.z};
  double q[3];
  for (int r = 0; r < 3; ++r) q[r] = axes[r][0] * d[0] + axes[r][1] * d[1] + axes[r][2] * d[2];
  return Cartesian(q[0], q[1], q[2], 1.0);
}

Cartesian Snapshot::View::FromView(Cartesian const& q) const {
  double const d[3] = {q.x, q.y, q.z};
  double p[3];
  for (int c = 0; c < 3; ++c) p[c] = axes[0][c] * d[0] + axes[1][c] * d[1] + axes[2][c] * d[2];
  return Cartesian(p[0] + centre.x, p[1] + centre.y, p[2] + centre.z, 1.0);
}

Snapshot::Snapshot() : dictionary_(EmptyDictionary()), bond_params_(dictionary_.get()) {
  // Elements without a covalent radius (none of a macromolecule's) take one limit, above the
  // longest common covalent bond.
  bond_params_.maxBondLength = 1.9;
  mol_ = std::make_unique<CMMANManager>(dictionary_.get(), &bond_params_);
}

Snapshot::~Snapshot() {
  for (Primitive* p : obj_.GetPrimitives()) delete p;
  obj_.clear_prims();
}

// Piled atoms the picture takes: each would be drawn filling the frame, and a few hundred take
// seconds. The reader's own bound is higher, for the area calculation's tests of dense clusters.
constexpr int kMaxPiledAtomsDrawn = 100;

bool Snapshot::Read(std::string const& input) {
  input_ = input;
  std::string const trouble = CoordinateFileTrouble(input);
  if (!trouble.empty()) {
    std::fprintf(stderr, "ribbon_snapshot: cannot read %s: %s\n", input.c_str(), trouble.c_str());
    return false;
  }
  std::error_code ignored;
  bool const empty = std::filesystem::file_size(input, ignored) == 0;
  CoordinateReading reading;
  if (!empty) reading = ReadCoordinateFile(*mol_, input, kMaxPiledAtomsDrawn);
  // A file mmdb2 takes for no coordinate text at all is named for what it is, where that shows.
  std::string const foreign = reading.status == mmdb::Error_ForeignFile ? ForeignFileTrouble(input) : "";
  if (!foreign.empty()) reading.message = "cannot read " + input + ": " + foreign;
  if (!reading.message.empty()) std::fprintf(stderr, "ribbon_snapshot: %s\n", reading.message.c_str());
  if (reading.status != 0) return false;
  KeepFirstModel();
  // The first model alone: an ensemble's later models would be drawn over it.
  all_ = mol_->NewSelection();
  mol_->SelectAtoms(all_, FirstModelNumber(*mol_), "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "*", "*", "*",
                    mmdb::SKEY_NEW);
  ribbon_ = all_;
  if (!empty) mol_->GetSelIndex(all_, atoms_, n_atoms_);
  if (n_atoms_ == 0) {
    std::fprintf(stderr, "ribbon_snapshot: %s holds %s\n", input.c_str(),
                 reading.unplaced > 0 ? "nothing drawable" : "no atoms");
    return false;
  }
  return true;
}

// Later models are neither drawn nor analysed: bond finding and every later stage would still
// walk them all (seconds for an ensemble of many small models).
void Snapshot::KeepFirstModel() {
  int const n = mol_->GetNumberOfModels();
  models_ = 0;
  for (int m = 1; m <= n; ++m) models_ += mol_->GetModel(m) ? 1 : 0;
  CModel* first = FirstModel(*mol_);
  drawn_model_ = first ? first->GetSerNum() : 0;
  if (!first || models_ < 2) return;
  for (int m = n; m >= 1; --m)
    if (mol_->GetModel(m) && mol_->GetModel(m) != first) mol_->DeleteModel(m);
  mol_->FinishStructEdit();
}

// The stage line counts the drawn model's chains that hold residues, and its residues.
int Snapshot::Residues() const {
  CModel* model = FirstModel(*mol_);
  return model ? model->GetNumberOfResidues() : 0;
}

int Snapshot::Chains() const {
  CModel* model = FirstModel(*mol_);
  int chains = 0;
  for (int c = 0; model && c < model->GetNumberOfChains(); ++c)
    if (model->GetChain(c) && model->GetChain(c)->GetNumberOfResidues() > 0) ++chains;
  return chains;
}

long Snapshot::FindBonds() {
  mol_->GetMolBonds("");
  long bonds = 0;
  for (int i = 0; i < n_atoms_; ++i) bonds += atoms_[i]->GetNBonds();
  return bonds / 2;
}

std::pair<int, int> Snapshot::FindSecondaryStructure() {
  // The molecule is moved to the origin in double before anything reaches GL, which works in
  // float: a structure far from the origin would lose its shape there.
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int i = 0; i < n_atoms_; ++i) {
    CAtom* atom = atoms_[i];
    if (IsWater(atoms_[i]->GetResidue())) continue;
    double const p[3] = {atom->x, atom->y, atom->z};
    if (!(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))) continue;
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  if (lo[0] <= hi[0]) {
    double const centre[3] = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
    shift_ = Cartesian(centre[0], centre[1], centre[2], 1.0);
    extent_ = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    mmdb::PPAtom table = nullptr;
    int n = 0;
    mol_->GetAtomTable(table, n);
    for (int i = 0; i < n; ++i) {
      if (!table[i]) continue;
      table[i]->x -= centre[0];
      table[i]->y -= centre[1];
      table[i]->z -= centre[2];
    }
  }

  if (CModel* model = FirstModel(*mol_)) {
    HydrogenBondedStructure(*mol_, model);
    recorded_chains_ = RecordedStructure(*mol_, model, input_);
  }

  LoadColours();
  int const coil = RGBReps::GetColourNumber("coil"), strand = RGBReps::GetColourNumber("strand"),
            helix = RGBReps::GetColourNumber("helix");
  std::vector<int> by_structure(static_cast<std::size_t>(n_atoms_));
  for (int i = 0; i < n_atoms_; ++i) {
    int const code = atoms_[i]->GetResidue() ? atoms_[i]->GetResidue()->SSE : 0;
    by_structure[std::size_t(i)] = code == 6 ? helix : (code == 1 || code == 2) ? strand : coil;
  }
  structure_colours_.SetAtomColours(n_atoms_, by_structure.data());
  // Coils run through their CA atoms (not smoothed away from them); strands are flattened.
  guides_ = GetSplineInfo(mol_.get(), ribbon_, &structure_colours_, kGuideAccuracy,
                          AtomMark(*mol_, "tmp_atom_int"), AtomMark(*mol_, "tmp_atom_int1"), 1, 0, 0);
  ReachLastCA(guides_, atoms_, n_atoms_, AtomMark(*mol_, "tmp_atom_int"), AtomMark(*mol_, "tmp_atom_int1"));
  // The ribbon is built here, so that the elements counted are those it draws.
  Parameters(params_, global_);
  build_spline(guides_, obj_, 4, params_, global_, "", "");
  ribbon_pieces_ = obj_.GetPrimitives().size();
  return DrawnElements(obj_.GetPrimitives(), guides_);
}

namespace {

void Parameters(CParamsManager& params, CParamsManager& global) {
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
  global.SetInt("solid_quality", kSolidQuality);
}

}  // namespace

std::pair<std::size_t, std::size_t> Snapshot::Build() {
  CParamsManager const& params = params_;
  CParamsManager const& global = global_;
  drawn_.clear();
  for (auto const* curves : {&guides_.protein_points, &guides_.nucleic_points})
    for (auto const& curve : *curves)
      if (curve.size() >= 3) drawn_.insert(drawn_.end(), curve.begin(), curve.end());

  // The residues on the ribbon: their CA is a point of a drawn guide curve.
  int const chain_mark = AtomMark(*mol_, "tmp_atom_int"), position_mark = AtomMark(*mol_, "tmp_atom_int1");
  std::set<CResidue*> on_ribbon;
  for (int i = 0; i < n_atoms_; ++i) {
    CAtom* atom = atoms_[i];
    int chain = -1, position = -1;
    if (AtomName(atom) != "CA" || atom->GetUDData(chain_mark, chain) != mmdb::UDDATA_Ok ||
        atom->GetUDData(position_mark, position) != mmdb::UDDATA_Ok)
      continue;
    if (position >= 0 && chain >= 0 && std::size_t(chain) < guides_.protein_points.size() &&
        guides_.protein_points[std::size_t(chain)].size() >= 3)
      on_ribbon.insert(atom->GetResidue());
  }

  // Sticks: every atom of the model but water and the main chain of the residues on the ribbon;
  // their side chains end on the ribbon where their CA is drawn.
  int const sticks = mol_->NewSelection(), main_chain = mol_->NewSelection();
  for (int i = 0; i < n_atoms_; ++i) {
    CAtom* atom = atoms_[i];
    CResidue* residue = atom->GetResidue();
    if (IsWater(residue)) continue;
    bool const ribbon = on_ribbon.count(residue) > 0;
    if (ribbon && (IsBackbone(AtomName(atom)) || IsBackboneHydrogen(atom)))
      mol_->SelectAtom(main_chain, atom, mmdb::SKEY_OR, false);
    else
      mol_->SelectAtom(sticks, atom, mmdb::SKEY_OR, false);
  }
  mol_->MakeSelIndex(sticks);
  mol_->MakeSelIndex(main_chain);
  CAtom** stick_atoms = nullptr;
  n_sticks_ = 0;
  mol_->GetSelIndex(sticks, stick_atoms, n_sticks_);
  for (int i = 0; i < n_sticks_; ++i)
    drawn_.push_back(Cartesian(stick_atoms[i]->x, stick_atoms[i]->y, stick_atoms[i]->z, 1.0));

  // Coloured by the engine's element scheme: hydrogen white and phosphorus orange as the field
  // shows them, other elements the scheme knows as it has them, the rest its "*" grey.
  schemes_ = std::make_unique<CColourSchemes>();
  schemes_->atomtype->SetSchemeString({"*", " C", " O", " N", " S", " H", " P"},
                                      {"grey", "green", "red", "blue", "yellow", "white", "orange"});
  schemes_->atomtype->default_colour = RGBReps::GetColourNumber("grey");
  element_colours_ = std::make_unique<CMolColour>(mol_.get(), sticks, schemes_.get());
  element_colours_->SetMode(1, 1, 0, -1, 0, nullptr);
  AtomColourVector* colours = element_colours_->GetAtomColourVector();
  Connectivity connectivity;
  connectivity.AddBonds(mol_.get(), sticks, stick_atoms, n_sticks_, main_chain);
  ConnectivityDraw stick_drawing(connectivity, mol_.get(), obj_, 1, params, global, 0, colours, {}, "",
                                 "", 0, ribbon_, 0, 0);
  AddLoneAtoms(obj_, stick_atoms, n_sticks_, colours);
  return {ribbon_pieces_, obj_.GetPrimitives().size() - ribbon_pieces_};
}

namespace {

bool HoldsOxt(CResidue* residue) {
  for (int i = 0; residue && i < residue->GetNumberOfAtoms(); ++i)
    if (residue->GetAtom(i) && AtomName(residue->GetAtom(i)) == "OXT") return true;
  return false;
}

bool LoneAtom(CResidue* residue) {
  int atoms = 0;
  for (int i = 0; residue && i < residue->GetNumberOfAtoms(); ++i) atoms += residue->GetAtom(i) != nullptr;
  return atoms == 1;
}

// The table's charges under the names deposited files give the atoms. The table names the
// C-terminal oxygens OT1 and OT2 and keeps its metal ions under the residue "HET"; files name
// them O and OXT and put an ion in a residue of its own (ZN, CU, CU1). The atoms charged.
int SetCharges(CAtom** atoms, int n) {
  CXXChargeTable table;
  int charged = 0;
  for (int i = 0; i < n; ++i) {
    CAtom* atom = atoms[i];
    CResidue* residue = atom->GetResidue();
    std::string const name = AtomName(atom);
    double charge = table.getCharge(atom->GetResName(), atom->name);
    if ((name == "O" || name == "OXT") && HoldsOxt(residue)) {
      charge = table.getCharge(atom->GetResName(), name == "O" ? " OT1" : " OT2");
    } else if (charge == 0.0 && LoneAtom(residue)) {
      std::string element = atom->element;
      element.erase(0, element.find_first_not_of(' '));
      element.erase(element.find_last_not_of(' ') + 1);
      if (element.empty()) element = name;
      for (char& c : element) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (element.size() <= 3) charge = table.getCharge("HET", (" " + element + "   ").substr(0, 4));
    }
    atom->charge = charge;
    charged += charge != 0.0;
  }
  return charged;
}

}  // namespace

bool Snapshot::BuildSurface(SurfaceSummary& summary, std::string& error) {
  // The surface wraps the molecule, not its waters.
  int const selection = mol_->NewSelection();
  for (int i = 0; i < n_atoms_; ++i)
    if (!IsWater(atoms_[i]->GetResidue())) mol_->SelectAtom(selection, atoms_[i], mmdb::SKEY_OR, false);
  mol_->MakeSelIndex(selection);
  CAtom** atoms = nullptr;
  int n = 0;
  mol_->GetSelIndex(selection, atoms, n);
  // Without a dictionary only the charged groups of the standard residues carry a charge.
  summary.charged = SetCharges(atoms, n);

  std::unique_ptr<MolecularSurface> made;
  try {
    Redirected quiet(false);  // the construction's and the solver's progress texts
    made = std::make_unique<MolecularSurface>(mol_.get(), selection, kProbe, kSurfaceStep, false);
    try {
      if (relaxation_) {
        relaxation_(*mol_, selection);
      } else if (made->evaluatePhiAndColourWithDefaultScheme(mol_.get(), selection, 0, 0) != 0) {
        error = "the surface has no vertices to colour";
        return false;
      }
    } catch (CXXException& e) {
      // A relaxation stopped at its limit leaves a potential that is not the answer: the surface
      // is still drawn, in the grey that stands for no potential.
      std::string const reason = ReportText(e);
      if (reason != kNotConverged) throw;
      summary.unconverged = reason.substr(reason.find(' ') + 1);
      made->Paint(kUncoloured);
    }
  } catch (CXXException& e) {
    error = ReportText(e);
    return false;
  } catch (std::bad_alloc const&) {
    error = "out of memory";
    return false;
  }
  CXXSurface const& mesh = made->Mesh();
  summary.triangles = mesh.numberOfTriangles();
  int const potential = mesh.getReadScalarHandle("potential");
  int const positions = mesh.getReadVectorHandle("vertices");
  bool first = true;
  for (int v = 0; v < mesh.numberOfVertices(); ++v) {
    double value = 0.0;
    if (potential >= 0 && mesh.getScalar(potential, v, value) == 0 && std::isfinite(value)) {
      summary.low = first ? value : std::min(summary.low, value);
      summary.high = first ? value : std::max(summary.high, value);
      first = false;
    }
    double p[4] = {0, 0, 0, 0};
    if (positions >= 0 && mesh.getCoord(positions, v, p) == 0) drawn_.push_back(Cartesian(p[0], p[1], p[2], 1.0));
  }
  made->SetAlpha(0.5);
  made->set_transparent(1);
  surface_ = std::move(made);
  add_surface(surface_.get(), obj_);
  return true;
}

namespace {

// What making the context and drawing a first picture into its buffer takes of the address space
// with no threads of the renderer's own: Mesa's software renderer and LLVM mapped, its one helper
// thread, the buffer, the first shaders compiled.
constexpr long long kContextRoom = 320 * address_space::kMiB;

// The threads llvmpipe makes: the count set, else one for each processor where there are
// several.
long long RendererThreads() {
  if (char const* set = std::getenv("LP_NUM_THREADS")) return std::max(0L, std::strtol(set, nullptr, 10));
  long const processors = sysconf(_SC_NPROCESSORS_ONLN);
  return processors > 1 ? processors : 0;
}

// Under a limit, llvmpipe's threads (two for each of its count: a rasterizer and one of its
// compute pool) held to those that fit in a quarter of what the context leaves, none when one
// pair does not: the rest is the model's stages' and the drawing's. A count the caller set is
// kept.
void HoldRendererThreads(long long left) {
  if (left < 0 || std::getenv("LP_NUM_THREADS") != nullptr) return;
  long long const spare = (left - kContextRoom) / 4;
  long long const fit = spare > 0 ? spare / (2 * address_space::PerThread()) : 0;
  setenv("LP_NUM_THREADS", std::to_string(std::min(RendererThreads(), fit)).c_str(), 1);
}

// Whether the current context's buffer is whole: a context made where the buffer's memory could
// not be had draws into nothing, and its viewport is empty.
bool BufferWhole() {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  return viewport[2] == GLint(kWidth) && viewport[3] == GLint(kHeight);
}

// What drawing the scene and writing its picture take of the address space beyond the context,
// with room to spare over what was measured: the shaders of each kind of primitive and the picture
// read back, copied and encoded; what the renderer copies of the atoms' shapes, the surface's
// triangles and the wire's segments. The renderer's threads have their arenas by then, or do
// without one.
long long DrawingRoom(long long atoms, long long triangles, long long segments) {
  return 48 * address_space::kMiB + 1024 * atoms + 64 * triangles + 128 * segments;
}

}  // namespace

bool Snapshot::MakeDrawingContext() {
  long long const left = address_space::Left();
  HoldRendererThreads(left);
  // Each of the renderer's threads is made with the context, and a thread it cannot make is
  // one it later waits for without end.
  if (left >= 0 && left < kContextRoom + 2 * RendererThreads() * address_space::PerThread()) throw std::bad_alloc();
  // What the renderer says is passed on only when all is made.
  std::FILE* said = std::tmpfile();
  auto context = std::make_unique<qelgl::PbufferContext>();
  bool made;
  {
    Redirected quiet(true, said ? fileno(said) : -1);
    made = context->ChooseConfig(32) && context->BindOpenGL() && context->CreateSurface(kWidth, kHeight) &&
           context->CreateContext() && context->MakeCurrent() && BufferWhole();
  }
  if (said) {
    std::rewind(said);
    char chunk[512];
    for (std::size_t n; made && (n = std::fread(chunk, 1, sizeof chunk, said)) > 0;) std::fwrite(chunk, 1, n, stderr);
    std::fclose(said);
  }
  if (!made && left >= 0) throw std::bad_alloc();
  if (!made) {
    std::fprintf(stderr, "ribbon_snapshot: cannot draw into the off-screen buffer\n");
    return false;
  }
  context_ = std::move(context);
  return true;
}

bool Snapshot::WritesPictureByName(std::string const& png) { return WriterByDescriptor(png) == nullptr; }

bool Snapshot::WritePicture(std::string const& png) {
  WholeFile file(png, WritesPictureByName(png));
  if (!WritePicture(png, file)) return false;
  if (file.Commit()) return true;
  std::fprintf(stderr, "ribbon_snapshot: %s\n", file.CouldNotWrite(png).c_str());
  return false;
}

bool Snapshot::WritePicture(std::string const& png, WholeFile& file) {
  if (!file.ok()) {
    std::fprintf(stderr, "ribbon_snapshot: %s\n", file.CouldNotWrite(png).c_str());
    return false;
  }
  view_ = FitView(drawn_);
  if (!context_ && !MakeDrawingContext()) return false;
  // Refused before the renderer is asked for what a limit would not let it have.
  long long const left = address_space::Left();
  if (left >= 0 && left < DrawingRoom(n_atoms_, surface_ ? surface_->Mesh().numberOfTriangles() : 0,
                                      map_ ? static_cast<long long>(map_->Segments()) : 0))
    throw std::bad_alloc();
  if (!context_->MakeCurrent()) {
    std::fprintf(stderr, "ribbon_snapshot: cannot draw into the off-screen buffer\n");
    return false;
  }
  SetUpView(view_);
  {
    Redirected quiet(false);  // the surface's extension probe
    obj_.draw(nullptr, 0, 2);  // the opaque pass, no override colour
    if (map_) {
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glTranslated(-shift_.x, -shift_.y, -shift_.z);  // the map lies where the molecule was read
      map_->draw(nullptr, 0, 0);
      glPopMatrix();
    }
    if (surface_) {
      // Half transparent over what is drawn: the surface's nearest layer only, blended.
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      obj_.draw_surf_prims(nullptr, 1, 2);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glDepthFunc(GL_LEQUAL);
      glEnable(GL_BLEND);
      obj_.draw_surf_prims(nullptr, 1, 2);
      glDisable(GL_BLEND);
      glDepthFunc(GL_LESS);
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_NORMAL_ARRAY);
      glDisableClientState(GL_COLOR_ARRAY);
    }
  }
  glFinish();
  if (!WritePictureWhole(file, png)) {
    std::fprintf(stderr, "ribbon_snapshot: %s\n", file.CouldNotWrite(png).c_str());
    return false;
  }
  return true;
}

// The camera, light and background of the OpenGL view and the display object's own export,
// clipped by the picture's view, the molecule shifted to the origin. POV-Ray is left-handed and
// the writers negate z, so the eye at +distance becomes one at -distance.
bool Snapshot::WritePovray(std::string const& path) const {
  WholeFile file(path);
  return WritePovray(file) && file.Commit();
}

bool Snapshot::WritePovray(WholeFile& file) const {
  View const& v = view_;
  Displayobject const& obj = obj_;
  if (context_) context_->MakeCurrent();
  if (!file.ok()) return false;
  errno = 0;
  std::ofstream out(file.path());
  if (!out) {
    file.Failed(errno);
    return false;
  }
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
  Quat const view = ViewTurn(v);
  obj.DrawPovRay(out, view, 0.0, -v.centre.x, -v.centre.y, -v.centre.z);
  if (map_ && context_) {
    // The wire is clipped by the view's volume, here in the frame the map lies in.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(-shift_.x, -shift_.y, -shift_.z);
    map_->DrawPovRay(out, view, 0.0, -v.centre.x - shift_.x, -v.centre.y - shift_.y, -v.centre.z - shift_.z);
    glPopMatrix();
  }
  out.close();
  if (!out) {
    file.Failed(errno);
    return false;
  }
  return true;
}
