#include "examples/ribbon_snapshot/snapshot.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <new>
#include <set>
#include <sstream>
#include <tuple>
#include <typeinfo>
#include <string>
#include <vector>

#include <clipper/clipper.h>
#include <mmdb2/mmdb_tables.h>

#include "appservices/hueworks/colourscheme.h"
#include "appservices/hueworks/molcolour.h"
#include "atomcolour/atomtint/atomcolourvector.h"
#include "examples/ribbon_snapshot/input_checks.h"
#include "examples/ribbon_snapshot/recorded_structure.h"
#include "examples/ribbon_snapshot/whole_file.h"
#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "geometry/quat.h"
#include "imaging/glstage/offscreen.h"
#include "maps/CXMapIsoSurface.h"
#include "maps/QelXMap.h"
#include "maps/clip_map_points.h"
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
#include "xtalfiles/bridge/xtalbridge.h"
#include "xtalfiles/cmtzlib.h"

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

// The map display object with its wire readable, for the summary line. Its wire is that of the
// box of its radius clipped to the atoms, traced from the box held round the atoms alone: the
// lines that keep clear of that box are clipped away in any case.
class WireMap : public QelXMap {
 public:
  using QelXMap::QelXMap;
  std::size_t Segments() const { return line_vertices.size() / 6; }
  std::vector<double> const& Wire() const { return line_vertices; }
  void SetHeldBox(clipper::Grid_range const& held) { held_ = held; }
  void update_map_triangles() override {
    // Nothing to clip to: the whole box's wire.
    if (clip_positions.empty()) return QelXMap::update_map_triangles();
    CXMapIsoSurface<float> engine;
    engine.GenerateChickenWire_from_Xmap(xmap, contour_level, radius, centre, held_, clip_positions, clip_radius);
    line_vertices = engine.TakeChickenVertices();
    line_vertices = ClipMapPoints(line_vertices, clip_positions, clip_radius);
    FillPrimitives();
  }

 private:
  clipper::Grid_range held_;
};

namespace {

constexpr unsigned int kWidth = 1600;
constexpr unsigned int kHeight = 1200;
constexpr double kPi = 3.141592653589793;
constexpr double kFieldOfView = 30.0;  // vertical, degrees
// The wire is kept within this of the atoms.
constexpr float kClipRadius = 2.5f;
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

bool IsWater(CResidue* residue) {
  char const* name = residue ? residue->GetResName() : "";
  for (char const* water : {"HOH", "WAT", "DOD", "H2O"})
    if (std::strcmp(name, water) == 0) return true;
  return false;
}

bool IsHydrogen(CAtom* atom) {
  std::string e = atom->element;
  e.erase(0, e.find_first_not_of(' '));
  e.erase(e.find_last_not_of(' ') + 1);
  return e == "H" || e == "D";
}

std::string Name(CAtom* atom) {
  std::string n = atom->name;
  n.erase(0, n.find_first_not_of(' '));
  n.erase(n.find_last_not_of(' ') + 1);
  return n;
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
  if (n == 0) return Name(atom) == "H" || Name(atom) == "HN";
  for (int i = 0; i < n; ++i) {
    std::string const partner = bonds[i].atom ? Name(bonds[i].atom) : "";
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

// Standard output, and standard error when asked, sent to a file (/dev/null unless given) for
// the guard's life: the engine's progress texts stay out of the stage lines.
class Redirected {
 public:
  explicit Redirected(bool errors_too, int into = -1) {
    Flush();
    int const target = into >= 0 ? into : open("/dev/null", O_WRONLY);
    for (int fd : {1, 2}) {
      if (fd == 2 && !errors_too) break;
      saved_[fd - 1] = dup(fd);
      if (target >= 0) dup2(target, fd);
    }
    if (into < 0 && target >= 0) close(target);
  }
  ~Redirected() {
    Flush();
    for (int fd : {1, 2}) {
      if (saved_[fd - 1] < 0) continue;
      dup2(saved_[fd - 1], fd);
      close(saved_[fd - 1]);
    }
  }
  Redirected(Redirected const&) = delete;
  Redirected& operator=(Redirected const&) = delete;

 private:
  static void Flush() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
  }
  int saved_[2] = {-1, -1};
};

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

// The picture written into its fresh file and put in place. The image library's own lines about a
// failure stay off the terminal (the caller's one line names the file); what it says when the
// picture is written is passed on.
bool WritePictureWhole(OffScreenBuffer& buffer, WholeFile& file, std::string const& png) {
  std::FILE* said = std::tmpfile();
  bool written = false;
  {
    Redirected quiet(true, said ? fileno(said) : -1);
    errno = 0;
    if (DescriptorWriter const write = WriterByDescriptor(png)) {
      // As the buffer writes it by name: read back top row first, at its own size.
      image_info image = buffer.get_pixdata(1);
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
      written = buffer.Write(file.path().c_str(), 0, 0, 1) != 0;
    }
    if (!written) file.Failed(errno);
  }
  if (said) {
    std::rewind(said);
    char chunk[512];
    for (std::size_t n; written && (n = std::fread(chunk, 1, sizeof chunk, said)) > 0;) std::fwrite(chunk, 1, n, stderr);
    std::fclose(said);
  }
  return written && file.Commit();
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

bool BondedTo(CAtom* atom, CAtom* other) {
  mmdb::PAtomBond bonds = nullptr;
  int n = 0;
  atom->GetBonds(bonds, n);
  for (int i = 0; i < n; ++i)
    if (bonds[i].atom == other) return true;
  return false;
}

// Whether the atom is bonded to an atom of this name in another residue.
bool BondedOut(CAtom* atom, char const* name) {
  mmdb::PAtomBond bonds = nullptr;
  int n = 0;
  atom->GetBonds(bonds, n);
  for (int i = 0; i < n; ++i)
    if (bonds[i].atom && bonds[i].atom->GetResidue() != atom->GetResidue() && Name(bonds[i].atom) == name) return true;
  return false;
}

// The CA-CA distance of consecutive residues, cis (about 2.9 A) to trans (about 3.8 A).
constexpr double kCaCaShortest = 2.6, kCaCaLongest = 4.2;

// The carbon named CA of the residue; none for a calcium.
CAtom* AlphaCarbon(CResidue* residue) {
  CAtom* ca = residue ? residue->GetAtom("CA", nullptr, "*") : nullptr;
  return ca && std::strcmp(ca->element, " C") == 0 ? ca : nullptr;
}

// Whether the residue holds a carbon CA and neither N nor C, as a CA trace's do.
bool TraceResidue(CResidue* residue) {
  return AlphaCarbon(residue) && !residue->GetAtom("N", nullptr, "*") && !residue->GetAtom("C", nullptr, "*");
}

// Whether a residue of a CA trace stands in its chain as an amino acid does: a neighbour is an
// amino acid of the trace, and every neighbour's CA lies at a CA-CA distance from its own. Beside
// a chain that keeps its backbone, a ligand's carbon named CA is no such residue.
bool TracedInChain(CChain* chain, int r) {
  CResidue* residue = chain->GetResidue(r);
  if (!TraceResidue(residue)) return false;
  CAtom* ca = AlphaCarbon(residue);
  bool amino = false;
  for (int k : {r - 1, r + 1}) {
    CResidue* neighbour = k >= 0 && k < chain->GetNumberOfResidues() ? chain->GetResidue(k) : nullptr;
    CAtom* other = AlphaCarbon(neighbour);
    if (!other) continue;
    double const dx = ca->x - other->x, dy = ca->y - other->y, dz = ca->z - other->z;
    double const d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < kCaCaShortest || d > kCaCaLongest) return false;
    amino = amino || (neighbour->isAminoacid() && TraceResidue(neighbour));
  }
  return amino;
}

// The names a chain's MODRES records give a standard amino acid as parent.
std::set<std::string> ModifiedNames(CChain* chain) {
  std::set<std::string> names;
  for (int m = 0; m < chain->GetNofModResidues(); ++m)
    if (mmdb::PModRes modified = chain->GetModResidue(m); modified && mmdb::isAminoacid(modified->stdRes))
      names.insert(modified->resName);
  return names;
}

// Residues that mmdb2's table does not count as amino acids (selenomethionine, a phosphoserine)
// but that stand in the chain as one: their N, CA and C bonded into the chain, N to CA to C and N
// or C to a neighbour's C or N; named by a MODRES record with a standard parent; or, with a CA
// alone, at CA-CA distances from the amino acids of a CA trace. Without a dictionary their names count
// as amino acids for the guide curve and the secondary structure, as their chains read. Whether
// any were found.
bool TakeModifiedResidues(CMMANManager& mol, CModel* model) {
  std::set<std::string> names;
  for (int c = 0; c < model->GetNumberOfChains(); ++c) {
    CChain* chain = model->GetChain(c);
    if (!chain) continue;
    std::set<std::string> const recorded = ModifiedNames(chain);
    for (int r = 0; r < chain->GetNumberOfResidues(); ++r) {
      CResidue* residue = chain->GetResidue(r);
      if (!residue || residue->isAminoacid() || IsWater(residue) || names.count(residue->GetResName())) continue;
      CAtom* n = residue->GetAtom("N", nullptr, "*");
      CAtom* ca = residue->GetAtom("CA", nullptr, "*");
      CAtom* carbon = residue->GetAtom("C", nullptr, "*");
      if ((n && ca && carbon && BondedTo(n, ca) && BondedTo(ca, carbon) &&
           (BondedOut(n, "C") || BondedOut(carbon, "N"))) ||
          (AlphaCarbon(residue) && recorded.count(residue->GetResName())) || TracedInChain(chain, r))
        names.insert(residue->GetResName());
    }
  }
  for (std::string const& name : names) mol.SetCustomRestype(name, 0, false);
  return !names.empty();
}

// A chain that ends in a strand stops a step short of its last CA (the strand's curve leaves out
// its last point), and the last residue's side chain, which ends where its CA is, hangs in space
// beyond the arrow's tip: the curve is taken on to that CA, as it is taken back to the first.
void ReachLastCA(SplineInfo& guides, CAtom** atoms, int n, int chain_mark, int position_mark) {
  std::vector<CAtom*> last(guides.protein_points.size(), nullptr);
  std::vector<int> at(last.size(), -1);
  for (int i = 0; i < n; ++i) {
    int chain = -1, position = -1;
    if (Name(atoms[i]) != "CA" || atoms[i]->GetUDData(chain_mark, chain) != mmdb::UDDATA_Ok ||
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
    if (TakeModifiedResidues(*mol_, model)) {
      // The secondary structure of every residue the guide curve takes, the modified ones with
      // the rest, in chain order.
      int const amino = mol_->NewSelection();
      for (int c = 0; c < model->GetNumberOfChains(); ++c)
        for (int r = 0; model->GetChain(c) && r < model->GetChain(c)->GetNumberOfResidues(); ++r)
          if (CResidue* residue = model->GetChain(c)->GetResidue(r); residue && mol_->isAminoacid(residue))
            mol_->SelectResidue(amino, residue, mmdb::STYPE_RESIDUE, mmdb::SKEY_OR, false);
      mol_->MakeSelIndex(amino);
      model->CalcSecStructure(true, amino);
      mol_->DeleteSelection(amino);
    } else {
      model->CalcSecStructure(true);
    }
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
    if (Name(atom) != "CA" || atom->GetUDData(chain_mark, chain) != mmdb::UDDATA_Ok ||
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
    if (ribbon && (IsBackbone(Name(atom)) || IsBackboneHydrogen(atom)))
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
    if (residue->GetAtom(i) && Name(residue->GetAtom(i)) == "OXT") return true;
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
    std::string const name = Name(atom);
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

// "/crystal/dataset/label type" of a column listing: its path, label and type.
struct Column {
  std::string prefix, label, type;
};
Column Split(std::string const& listed) {
  Column c;
  std::size_t const blank = listed.rfind(' ');
  std::string const path = blank == std::string::npos ? listed : listed.substr(0, blank);
  if (blank != std::string::npos) c.type = listed.substr(blank + 1);
  std::size_t const slash = path.rfind('/');
  c.prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  c.label = slash == std::string::npos ? path : path.substr(slash + 1);
  return c;
}

// A difference map's columns (mFo-DFc as refmac, buster and phenix label them): never drawn
// unless named.
bool IsDifference(Column const& c) {
  for (char const* label : {"DELFWT", "PHDELWT", "PHDELFWT", "FOFCWT", "PHFOFCWT"})
    if (c.label == label) return true;
  return false;
}

std::vector<Column> ColumnsOf(std::string const& mtz) {
  xtalbridge::ReflectionFile file;
  file.open_read(mtz);
  std::vector<Column> columns;
  for (clipper::String const& listed : file.column_labels()) columns.push_back(Split(listed));
  file.close_read();
  return columns;
}

// The amplitude and phase columns the map is computed from when none are named, as the labels
// the map is computed from: full paths when both are of one dataset, else plain labels. In
// order: a refinement program's 2mFo-DFc map, FWT with PHWT (refmac) or 2FOFCWT with PH2FOFCWT
// (phenix); an amplitude followed directly by a phase of its dataset; the first amplitude and the
// first phase. A difference map's columns are passed over. Empty when the file has none.
std::pair<std::string, std::string> DefaultAmplitudeAndPhase(std::vector<Column> const& columns,
                                                             std::string& names) {
  Column const* f = nullptr;
  Column const* phi = nullptr;
  using Pair = std::pair<char const*, char const*>;
  for (auto const& [f_label, phi_label] : {Pair{"FWT", "PHWT"}, Pair{"2FOFCWT", "PH2FOFCWT"}}) {
    f = phi = nullptr;
    // Both of one dataset where a dataset holds both (a file of two refinements), else the first
    // of each.
    for (Column const& a : columns)
      for (Column const& b : columns)
        if (!f && a.label == f_label && a.type == "F" && b.label == phi_label && b.type == "P" && a.prefix == b.prefix)
          f = &a, phi = &b;
    for (Column const& c : columns) {
      if (!f && c.label == f_label && c.type == "F") f = &c;
      if (!phi && c.label == phi_label && c.type == "P") phi = &c;
    }
    if (f && phi) break;
  }
  if (!f || !phi) {
    f = phi = nullptr;
    for (std::size_t k = 0; k + 1 < columns.size() && !f; ++k)
      if (columns[k].type == "F" && columns[k + 1].type == "P" && columns[k].prefix == columns[k + 1].prefix &&
          !IsDifference(columns[k]) && !IsDifference(columns[k + 1]))
        f = &columns[k], phi = &columns[k + 1];
  }
  for (Column const& c : columns) {
    if (!f && c.type == "F" && !IsDifference(c)) f = &c;
    if (!phi && c.type == "P" && !IsDifference(c)) phi = &c;
  }
  if (!f || !phi) return {};
  names = f->label + "," + phi->label;
  if (f->prefix == phi->prefix) return {f->prefix + f->label, phi->prefix + phi->label};
  return {f->label, phi->label};
}

// The columns --columns takes, by type: "its amplitude columns (type F): FP, FWT; (type G): F(+),
// F(-); (type D): DANO; its phase columns (type P): PHWT", for a message about columns that could
// not be taken.
std::string ColumnsListed(std::vector<Column> const& columns) {
  auto of_type = [&](char const* type) {
    std::string listed;
    for (Column const& c : columns)
      if (c.type == type) listed += (listed.empty() ? "" : ", ") + c.label;
    return listed;
  };
  std::string amplitudes;
  for (char const* type : {"F", "G", "D"}) {
    std::string const listed = of_type(type);
    if (!listed.empty()) amplitudes += (amplitudes.empty() ? "" : "; ") + std::string("(type ") + type + "): " + listed;
  }
  std::string const phases = of_type("P");
  return "its amplitude columns " + (amplitudes.empty() ? std::string("(types F, G, D): none") : amplitudes) +
         "; its phase columns (type P): " + (phases.empty() ? "none" : phases);
}

// Why an MTZ file's columns give no default amplitude and phase.
std::string NoDefaultColumns(std::vector<Column> const& listing) {
  return std::any_of(listing.begin(), listing.end(), IsDifference)
             ? "no columns of types F and P but a difference map's: name them with --columns"
             : "no column of type F and one of type P";
}

// Why a map computed from an MTZ file came out flat, when the file says why: it holds no
// reflection, or no reflection with both columns ("F,PHI", labels or paths) measured. Empty
// otherwise. The reflections are read again, but only for a map that has nothing to contour.
std::string ReflectionShortfall(std::string const& mtz_file, std::string const& columns) {
  std::size_t const comma = columns.find(',');
  if (comma == std::string::npos) return "";
  std::string const labels[2] = {columns.substr(0, comma), columns.substr(comma + 1)};
  // An absolute name: the file library takes a bare one for an environment variable first.
  std::error_code error;
  std::filesystem::path const absolute = std::filesystem::absolute(mtz_file, error);
  MTZ* mtz = error ? nullptr : MtzGet(absolute.c_str(), 1);
  if (!mtz) return "";
  std::string reason;
  MTZCOL* found[2] = {nullptr, nullptr};
  // A path names the column of its dataset, which may share its label with another's.
  for (int k = 0; k < 2; ++k) found[k] = MtzColLookup(mtz, labels[k].c_str());
  if (mtz->nref <= 0) {
    reason = "the file holds no reflections";
  } else if (found[0] && found[1] && found[0]->values && found[1]->values) {
    bool measured = false;
    for (int r = 0; r < mtz->nref && !measured; ++r)
      measured = !zerv_ismnf(mtz, found[0]->values[r]) && !zerv_ismnf(mtz, found[1]->values[r]);
    if (!measured) reason = "no measured values in columns " + columns;
  }
  MtzFree(mtz);
  return reason;
}

// The radius of the box the map display cuts round the centre, radius / a, radius / b and
// radius / c to each side in fractional terms, that holds the atoms' bounding box widened by
// 3 A; and the grid points the wire of the box held round the atoms makes in it: the held points
// within the box, or one plane of the box, which the tracing keeps over the box's whole extent,
// whichever is more. In a cell with oblique axes a corner of the bounding box lies further along
// an axis than half the box's extent: the corners' fractional coordinates size it.
double ContouringBox(clipper::Xmap<float> const& xmap, Cartesian const& centre, std::vector<Cartesian> const& atoms,
                     clipper::Grid_range const& held, float& radius) {
  double constexpr kMargin = 3.0;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (Cartesian const& a : atoms) {
    double const p[3] = {a.x, a.y, a.z};
    if (!(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))) continue;
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  for (int k = 0; k < 3; ++k)
    if (!(lo[k] <= hi[k])) lo[k] = hi[k] = (k == 0 ? centre.x : k == 1 ? centre.y : centre.z);
  clipper::Cell const& cell = xmap.cell();
  clipper::Mat33<> const frac = cell.matrix_frac();
  clipper::Vec3<> const middle = frac * clipper::Vec3<>(centre.x, centre.y, centre.z);
  double const edges[3] = {cell.a(), cell.b(), cell.c()};
  double reach = 0.0;  // in A along the cell's edges
  for (int corner = 0; corner < 8; ++corner) {
    clipper::Vec3<> const at(corner & 1 ? hi[0] + kMargin : lo[0] - kMargin, corner & 2 ? hi[1] + kMargin : lo[1] - kMargin,
                             corner & 4 ? hi[2] + kMargin : lo[2] - kMargin);
    clipper::Vec3<> const f = frac * at;
    for (int k = 0; k < 3; ++k) reach = std::max(reach, std::fabs(f[k] - middle[k]) * edges[k]);
  }
  radius = static_cast<float>(reach);
  // Rounded to float as handed over, the box may not shrink.
  if (static_cast<double>(radius) < reach) radius = std::nextafter(radius, HUGE_VALF);
  clipper::Grid_sampling const& g = xmap.grid_sampling();
  double const half[3] = {radius / edges[0], radius / edges[1], radius / edges[2]};
  int const n[3] = {g.nu(), g.nv(), g.nw()};
  double first[3], last[3], whole = 1.0;
  for (int k = 0; k < 3; ++k) {
    first[k] = std::nearbyint((middle[k] - half[k]) * n[k]);
    last[k] = std::nearbyint((middle[k] + half[k]) * n[k]);
    whole *= last[k] - first[k] + 1.0;
  }
  // Nothing to clip to: the whole box is contoured.
  if (atoms.empty()) return whole;
  return CXMapIsoSurface<float>::HeldPoints(first, last, held);
}

// The grid box of the atoms' own fractional bounding box, widened on each axis by the reach of
// 3 A in any direction (3 |a*| along a, and so on), or of the clip radius and a grid edge where
// that is more, and by a grid point beyond: every grid edge from a point within the clip radius
// and an edge's length of an atom lies inside it, and so every segment the clip keeps.
clipper::Grid_range HeldBox(clipper::Xmap<float> const& xmap, Cartesian const& centre,
                            std::vector<Cartesian> const& atoms, double clip_radius) {
  clipper::Cell const& cell = xmap.cell();
  clipper::Grid_sampling const& g = xmap.grid_sampling();
  double const edge = std::max({cell.a() / g.nu(), cell.b() / g.nv(), cell.c() / g.nw()});
  double const margin = std::max(3.0, clip_radius + edge + 0.01);
  clipper::Mat33<> const frac = xmap.cell().matrix_frac();
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  auto take = [&](Cartesian const& a) {
    clipper::Vec3<> const f = frac * clipper::Vec3<>(a.x, a.y, a.z);
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], f[k]), hi[k] = std::max(hi[k], f[k]);
  };
  for (Cartesian const& a : atoms)
    if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) take(a);
  if (!(lo[0] <= hi[0])) take(centre);
  int const n[3] = {g.nu(), g.nv(), g.nw()};
  int low[3], high[3];
  for (int k = 0; k < 3; ++k) {
    double const reach = margin * std::sqrt(frac(k, 0) * frac(k, 0) + frac(k, 1) * frac(k, 1) + frac(k, 2) * frac(k, 2));
    // Kept within int; the contouring cuts the box to its own in any case.
    double const from = std::floor((lo[k] - reach) * n[k]) - 1.0, to = std::ceil((hi[k] + reach) * n[k]) + 1.0;
    low[k] = static_cast<int>(std::max(from, -1e9));
    high[k] = static_cast<int>(std::min(to, 1e9));
  }
  return clipper::Grid_range(clipper::Coord_grid(low[0], low[1], low[2]), clipper::Coord_grid(high[0], high[1], high[2]));
}

// The count, mean and deviation of the finite values walk(take) hands to take, in two passes
// over them in its order.
template <class Walk>
void Moments(Walk&& walk, Snapshot::MapSummary& summary) {
  double sum = 0.0;
  std::size_t n = 0;
  walk([&](double x) {
    if (std::isfinite(x)) sum += x, ++n;
  });
  double const mean = n > 0 ? sum / static_cast<double>(n) : 0.0;
  double squares = 0.0;
  walk([&](double x) {
    if (std::isfinite(x)) squares += (x - mean) * (x - mean);
  });
  summary.points = n;
  summary.mean = mean;
  summary.sigma = n > 0 ? std::sqrt(squares / static_cast<double>(n)) : 0.0;
}

// The mean and deviation of the values a map file holds, values that are not numbers left out,
// and how many: a file may hold only a box of its cell, whose other points the map holds as
// zeros.
void FileStatistics(std::string const& file, Snapshot::MapSummary& summary) {
  clipper::NXmap<double> box;
  {
    xtalbridge::DensityMapFile in;
    in.open_read(file);
    in.import_nxmap(box);
    in.close_read();
  }
  Moments(
      [&](auto&& take) {
        for (clipper::NXmap<double>::Map_reference_index ix = box.first(); !ix.last(); ix.next()) take(box[ix]);
      },
      summary);
}

// The same figures from the map read from the file, walked over the file's own box in the
// order FileStatistics takes the points: the map holds every point of the file at the file's
// value unless mates in the file disagree.
void BoxStatistics(clipper::Xmap<float> const& xmap, clipper::Grid_range const& box, Snapshot::MapSummary& summary) {
  clipper::Xmap<float>::Map_reference_coord ref(xmap);
  auto walk = [&](auto&& take) {
    for (int u = box.min().u(); u <= box.max().u(); ++u)
      for (int v = box.min().v(); v <= box.max().v(); ++v) {
        ref.set_coord(clipper::Coord_grid(u, v, box.min().w()));
        for (int w = box.min().w();; ref.next_w()) {
          take(static_cast<double>(xmap[ref]));
          if (++w > box.max().w()) break;
        }
      }
  };
  Moments(walk, summary);
}

// clipper's caches of space groups and map layouts keep their locks when memory runs out while an
// entry is made; a map assigned or let go of after that would wait on them for ever. The program
// runs clipper on one thread, so a lock found held is one such.
struct CacheLock : clipper::Mutex {
  static void Free(clipper::Mutex& lock) {
    pthread_mutex_t* const held = &(lock.*(&CacheLock::mutex));
    int const tried = pthread_mutex_trylock(held);  // free: now ours; busy: left held
    if (tried == 0 || tried == EBUSY) pthread_mutex_unlock(held);
  }
};

void FreeCacheLocks() {
  CacheLock::Free(clipper::Xmap_cacheobj::mutex);
  CacheLock::Free(clipper::Spgr_cacheobj::mutex);
}

// A map file read once: its map, and the statistics of the values the file holds. Only a file
// whose mates disagree, or whose map cannot be made, is read again for them.
std::unique_ptr<XMap> ReadMapFile(std::string const& file, Snapshot::MapSummary& summary) {
  // Let go of, on a failure, only once clipper's locks are free.
  auto xmap = std::make_unique<clipper::Xmap<float>>();
  bool held = false;
  clipper::Grid_range box;
  try {
    xtalbridge::DensityMapFile in;
    in.open_read(file);
    box = in.box();
    in.import_xmap(*xmap, held);
    in.close_read();
  } catch (...) {
    // A file of no finite value is refused for that, whatever else keeps it from being a map,
    // the memory for its cell's map included.
    FreeCacheLocks();
    xmap.reset();
    FileStatistics(file, summary);
    if (summary.points == 0) return nullptr;
    throw;
  }
  if (held)
    BoxStatistics(*xmap, box, summary);
  else
    FileStatistics(file, summary);
  if (summary.points == 0) return nullptr;
  return std::make_unique<XMap>(std::move(*xmap));
}

// Why the map may be of another crystal than the model: the model's own cell (CRYST1 or _cell;
// the unit cube that files of no crystal carry does not count) differs from the map's by more
// than 1 % in an edge or 1 degree in an angle. Empty when it does not.
std::string OtherCrystal(CMMANManager& mol, double const map[6], std::string const& file) {
  if (!mol.isCellInfo()) return "";
  double model[6], volume = 0.0;
  int orthogonalisation = 0;
  mol.GetCell(model[0], model[1], model[2], model[3], model[4], model[5], volume, orthogonalisation);
  bool usable = true;
  for (double v : model) usable = usable && std::isfinite(v) && v > 0.0;
  if (!usable || (model[0] == 1.0 && model[1] == 1.0 && model[2] == 1.0)) return "";
  bool differs = false;
  for (int k = 0; k < 6; ++k)
    differs = differs || !(std::fabs(model[k] - map[k]) <= (k < 3 ? 0.01 * map[k] : 1.0));
  if (!differs) return "";
  char text[256];
  std::snprintf(text, sizeof text,
                "the cell of map %%s, %.2f %.2f %.2f %.2f %.2f %.2f, differs from the model's, %.2f %.2f %.2f %.2f "
                "%.2f %.2f: the map may be of another crystal",
                map[0], map[1], map[2], map[3], map[4], map[5], model[0], model[1], model[2], model[3], model[4],
                model[5]);
  std::string warning = text;
  warning.replace(warning.find("%s"), 2, file);
  return warning;
}

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
};

// clipper's message stream sent nowhere while it lives, and then given back.
class QuietMessages {
 public:
  QuietMessages() : messages_(clipper::Message::stream()) { clipper::Message::set_stream(null_stream_); }
  ~QuietMessages() { clipper::Message::set_stream(messages_); }
  QuietMessages(QuietMessages const&) = delete;
  QuietMessages& operator=(QuietMessages const&) = delete;

 private:
  NullBuffer nothing_;
  std::ostream null_stream_{&nothing_};
  std::ostream& messages_;
};

}  // namespace

bool Snapshot::IsMtz(std::string const& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".mtz";
}

std::string Snapshot::ColumnsTrouble(std::string const& file, std::string const& columns) {
  if (!IsMtz(file) || !columns.empty()) return "";
  std::string trouble;
  try {
    QuietMessages quiet_messages;
    Redirected quiet(false);
    std::vector<Column> const listing = ColumnsOf(file);
    std::string names;
    if (DefaultAmplitudeAndPhase(listing, names).first.empty())
      trouble = NoDefaultColumns(listing) + "; " + ColumnsListed(listing);
  } catch (...) {
    // A header that cannot be read is the map stage's to refuse, in its words.
  }
  return trouble;
}

Snapshot::MapOutcome Snapshot::LoadMap(std::string const& file, std::string const& columns,
                                       MapSummary& summary, std::string& error) {
  if (!(error = MapFileTrouble(file, IsMtz(file))).empty()) return MapOutcome::kUnreadable;
  std::unique_ptr<XMap> map;
  std::vector<Column> listing;  // an MTZ file's columns, once its header is read
  try {
    // clipper's message stream and the file library print what they throw; the message is ours.
    QuietMessages quiet_messages;
    // The file library's chatter goes to standard output; standard error stays the terminal's,
    // where a fault found while reading must be seen.
    Redirected quiet(false);
    if (IsMtz(file)) {
      std::string f, phi;
      listing = ColumnsOf(file);
      if (columns.empty()) {
        std::tie(f, phi) = DefaultAmplitudeAndPhase(listing, summary.columns);
        if (f.empty()) error = NoDefaultColumns(listing);
      } else {
        std::size_t const comma = columns.find(',');
        f = columns.substr(0, comma);
        phi = columns.substr(comma + 1);
        summary.columns = columns;
      }
      if (error.empty()) map = std::make_unique<XMap>(file.c_str(), f.c_str(), phi.c_str());
    } else {
      map = ReadMapFile(file, summary);
      // Nothing to contour: every level would be a number made of none.
      if (summary.points == 0) error = "it holds no finite value";
    }
  } catch (clipper::Message_fatal const& fatal) {
    error = fatal.text();
  } catch (std::bad_alloc const&) {
    error = "out of memory";
  } catch (std::exception const& e) {
    error = e.what();
  }
  if (!map) {
    if (error.empty()) error = "unreadable";
    // Columns that could not be taken, named or not: which the file has.
    if (!listing.empty()) error += "; " + ColumnsListed(listing);
    return MapOutcome::kUnreadable;
  }

  double* cell = map->GetCell();
  for (int k = 0; k < 6; ++k) summary.cell[k] = k < 3 ? cell[k] : cell[k] * 180.0 / kPi;
  delete[] cell;
  if (IsMtz(file)) {
    summary.mean = map->GetMean();
    summary.sigma = map->GetStdDev();
    if (!(summary.sigma > 0.0) && !(error = ReflectionShortfall(file, summary.columns)).empty())
      return MapOutcome::kUnreadable;
  }
  summary.level = summary.mean + 1.0 * summary.sigma;
  summary.warning = OtherCrystal(*mol_, summary.cell, file);

  // The map lies where the molecule was read; its clip positions are the atoms there.
  std::vector<Cartesian> atoms;
  for (int i = 0; i < n_atoms_; ++i) {
    CAtom const* atom = atoms_[i];
    if (IsWater(atoms_[i]->GetResidue())) continue;
    atoms.push_back(Cartesian(atom->x + shift_.x, atom->y + shift_.y, atom->z + shift_.z, 1.0));
  }
  // The box cut out of the map spans the molecule, as the contouring cuts it; one beyond what
  // the contouring takes would silently give no wire.
  float radius = 0.0f;
  clipper::Grid_range const held = HeldBox(map->xmap, shift_, atoms, kClipRadius);
  double const points = ContouringBox(map->xmap, shift_, atoms, held, radius);
  if (!(points <= kMaxBoxPoints)) {
    char text[160];
    std::snprintf(text, sizeof text, "the box around the model, %.0f grid points, is too large to contour", points);
    error = text;
    return MapOutcome::kTooLarge;
  }
  auto wire = std::make_unique<WireMap>(std::move(*map), 0.6f, 0.6f, radius, kClipRadius, shift_, QelMap::CHICKENWIRE);
  wire->SetHeldBox(held);
  map.reset();
  wire->SetContourLevel(static_cast<float>(summary.level));
  wire->SetClipPositions(atoms);
  wire->SetColour(0.3, 0.5, 1.0);
  try {
    Redirected quiet(false);
    wire->update_map_triangles();
  } catch (std::bad_alloc const&) {
    error = "out of memory contouring it";
    return MapOutcome::kTooLarge;
  }
  summary.segments = wire->Segments();
  // Contoured once: the map would only be held through the drawing.
  wire->xmap = clipper::Xmap<float>();
  map_ = std::move(wire);
  return MapOutcome::kDrawn;
}

std::vector<double> const& Snapshot::WireSegments() const {
  static std::vector<double> const none;
  return map_ ? map_->Wire() : none;
}

bool Snapshot::WritesPictureByName(std::string const& png) { return WriterByDescriptor(png) == nullptr; }

bool Snapshot::WritePicture(std::string const& png) {
  WholeFile file(png, WritesPictureByName(png));
  return WritePicture(png, file);
}

bool Snapshot::WritePicture(std::string const& png, WholeFile& file) {
  if (!file.ok()) {
    std::fprintf(stderr, "ribbon_snapshot: %s\n", file.CouldNotWrite(png).c_str());
    return false;
  }
  view_ = FitView(drawn_);
  buffer_ = std::make_unique<OffScreenBuffer>(kWidth, kHeight);
  if (!buffer_->MakeCurrent()) {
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
  if (!WritePictureWhole(*buffer_, file, png)) {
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
  return WritePovray(file);
}

bool Snapshot::WritePovray(WholeFile& file) const {
  View const& v = view_;
  Displayobject const& obj = obj_;
  if (buffer_) buffer_->MakeCurrent();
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
  if (map_ && buffer_) {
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
  return file.Commit();
}
