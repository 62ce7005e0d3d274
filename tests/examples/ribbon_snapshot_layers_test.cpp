// The main job's molecular surface and density map: what the stages put into the scene, in
// process, and the program's pictures, scenes and messages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "examples/ribbon_snapshot/snapshot.h"
#include "imaging/pixfile/image_info.h"
#include "surface/CXXCreator.h"
#include "surface/CXXException.h"
#include "surface/surface.h"
#include "tests/examples/density_fixture.h"
#include "tests/examples/staged.h"
#include "tests/harness/capture.h"

namespace {

using qeltest::kDefaultEntry;
using qeltest::Trimmed;

// The default entry moved by (dx, dy, dz), with a water 8 A beyond its side along y, its thinnest
// axis, and so inside the map's box (a cube on its longest): neither the surface nor the map's
// clipping may take the water in.
std::string WithAFarWater(double dx = 0.0, double dy = 0.0, double dz = 0.0) {
  std::string const entry = qeltest::ReadFile(kDefaultEntry);
  qeltest::ModelDensity const m = qeltest::AtomsOf(entry);
  std::string const text = qeltest::AtomRecordsMoved(entry, [&](double p[3]) { p[0] += dx, p[1] += dy, p[2] += dz; });
  char line[96];
  std::snprintf(line, sizeof line, "HETATM 9001  O   HOH W 901    %8.3f%8.3f%8.3f  1.00 20.00           O\n",
                0.5 * (m.lo[0] + m.hi[0]) + dx, m.hi[1] + 8.0 + dy, 0.5 * (m.lo[2] + m.hi[2]) + dz);
  return text + line + "END\n";
}

// The density of the default entry and its far water as a map file and an MTZ file, written once.
struct Fixtures {
  Fixtures() : density(qeltest::DensityOf(qeltest::AtomsOf(WithAFarWater(), true))) {
    qeltest::WriteMapFile(density, map);
    ok = qeltest::WriteMtzFile(density, mtz);
    side = density.cell().a();
  }
  clipper::Xmap<float> density;  // what the map file holds
  qeltest::TempDir dir;
  std::string map = dir.file("density.map"), mtz = dir.file("density.mtz");
  bool ok = false;
  double side = 0.0;  // of the cubic cell
};
Fixtures const& Density() {
  static Fixtures const fixtures;
  return fixtures;
}

// The centres and radii of the POV-Ray spheres, with the first end of every cylinder.
struct Pov {
  std::vector<std::array<double, 4>> spheres;
  std::vector<std::array<double, 3>> cylinders;
};
Pov ParsePov(std::string const& text) {
  Pov pov;
  std::regex const sphere(R"(sphere \{\n\s*< ([-0-9.e+]+), ([-0-9.e+]+), ([-0-9.e+]+)>,\n\s*([-0-9.e+]+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), sphere); it != std::sregex_iterator(); ++it)
    pov.spheres.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  std::regex const cylinder(R"(cylinder \{\n\s*< ([-0-9.e+]+), ([-0-9.e+]+), ([-0-9.e+]+)>,)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), cylinder); it != std::sregex_iterator(); ++it)
    pov.cylinders.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
  return pov;
}

// Every stage of the main job in process on a file, with the surface and a map when asked.
class Layered {
 public:
  Layered(std::string const& pdb_text, bool with_surface, std::string const& map = "", std::string const& columns = "") {
    qeltest::WriteFile(dir_.file("in.pdb"), pdb_text);
    printed_ = qeltest::Capture([&] {
                 if (!qeltest::ReadAndBuild(snapshot_, dir_.file("in.pdb"))) return;
                 if (with_surface && !snapshot_.BuildSurface(surface_, error_)) return;
                 if (!map.empty() && (outcome_ = snapshot_.LoadMap(map, columns, map_, error_)) !=
                                         Snapshot::MapOutcome::kDrawn)
                   return;
                 ok_ = snapshot_.WritePicture(dir_.file("out.png")) && snapshot_.WritePovray(dir_.file("out.pov"));
               }).out;
    pov_ = qeltest::ReadFile(dir_.file("out.pov"));
  }
  bool ok() const { return ok_; }
  Snapshot& snapshot() { return snapshot_; }
  std::string const& pov() const { return pov_; }
  std::string const& printed() const { return printed_; }
  std::string const& error() const { return error_; }
  Snapshot::SurfaceSummary const& surface() const { return surface_; }
  Snapshot::MapSummary const& map() const { return map_; }
  Snapshot::MapOutcome outcome() const { return outcome_; }

  // A point written to the scene (where z runs away from the viewer), back in the frame the
  // molecule is drawn in.
  Cartesian Drawn(double x, double y, double z) const {
    return snapshot_.Framing().FromView(Cartesian(x, y, -z, 1.0));
  }
  // The model's atoms as drawn, waters apart.
  std::vector<CAtom*> Atoms(bool waters) {
    std::vector<CAtom*> out;
    mmdb::PPAtom table = nullptr;
    int n = 0;
    snapshot_.Molecule().GetAtomTable(table, n);
    for (int i = 0; i < n; ++i) {
      if (!table[i]) continue;
      bool const water = std::string(table[i]->GetResName()) == "HOH";
      if (water == waters) out.push_back(table[i]);
    }
    return out;
  }

 private:
  qeltest::TempDir dir_;
  Snapshot snapshot_;
  Snapshot::SurfaceSummary surface_;
  Snapshot::MapSummary map_;
  Snapshot::MapOutcome outcome_ = Snapshot::MapOutcome::kDrawn;
  bool ok_ = false;
  std::string printed_, pov_, error_;
};

double Nearest(Cartesian const& p, std::vector<CAtom*> const& atoms) {
  double best = 1e300;
  for (CAtom const* a : atoms) best = std::min(best, (p - Cartesian(a->x, a->y, a->z, 1.0)).length());
  return best;
}

// Without a dictionary the charges are the table's: Lys NZ +1, Arg NH1 and NH2 +1/2 each,
// carboxylate oxygens -1/2 each, every other atom none, whatever the file said.
TEST(RibbonSnapshotLayers, TheSurfaceTakesTheChargeTableAndLeavesWatersOut) {
  std::string text = WithAFarWater();
  // A charge column on a backbone N, which the table does not charge.
  std::size_t const n = text.find("  N   ");
  ASSERT_NE(n, std::string::npos);
  std::size_t const start = text.rfind('\n', n) + 1, eol = text.find('\n', n);
  std::string line = text.substr(start, eol - start);
  line.resize(78, ' ');
  text.replace(start, eol - start, line + "1+");
  Layered drawn(text, true);
  ASSERT_TRUE(drawn.ok()) << drawn.printed() << drawn.error();

  struct Charged {
    char const* residue;
    char const* atom;
    double charge;
  };
  Charged const table[] = {{"LYS", "NZ", 1.0},   {"ARG", "NH1", 0.5}, {"ARG", "NH2", 0.5}, {"GLU", "OE1", -0.5},
                           {"GLU", "OE2", -0.5}, {"ASP", "OD1", -0.5}, {"ASP", "OD2", -0.5}};
  int charged = 0;
  double total = 0.0;
  for (CAtom* a : drawn.Atoms(false)) {
    double expected = 0.0;
    for (Charged const& c : table)
      if (std::string(a->GetResName()) == c.residue && Trimmed(a->name) == c.atom) expected = c.charge;
    EXPECT_DOUBLE_EQ(a->charge, expected) << a->GetResName() << " " << a->GetSeqNum() << " " << a->name;
    charged += expected != 0.0;
    total += a->charge;
  }
  EXPECT_GT(charged, 6);
  EXPECT_GT(total, 0.0);  // more Lys and Arg than Glu

  ASSERT_GT(drawn.surface().triangles, 1000);
  EXPECT_LT(drawn.surface().low, 0.0);
  EXPECT_GT(drawn.surface().high, 0.0);
  EXPECT_GT(drawn.surface().high, -drawn.surface().low);

  std::vector<Primitive*> const& surfaces = drawn.snapshot().Scene().GetSurfacePrimitives();
  ASSERT_EQ(surfaces.size(), 1u);
  auto const* s = dynamic_cast<surface const*>(surfaces[0]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetNumberOfSimplePrimitives(), drawn.surface().triangles);
  // The construction's own surface of the same atoms: probe 1.4, its default step of 30 degrees.
  {
    CMMANManager& mol = drawn.snapshot().Molecule();
    int const selection = mol.NewSelection();
    for (CAtom* a : drawn.Atoms(false)) mol.SelectAtom(selection, a, mmdb::SKEY_OR, false);
    mol.MakeSelIndex(selection);
    int triangles = 0;
    qeltest::Capture([&] {
      surface reference(&mol, selection, 1.4, 0.5235987755982988, false);
      triangles = reference.GetNumberOfSimplePrimitives();
    });
    EXPECT_EQ(drawn.surface().triangles, triangles);
  }
  EXPECT_DOUBLE_EQ(s->GetAlpha(), 0.5);
  EXPECT_EQ(s->get_transparent(), 1);

  // The scene's mesh: half transmitting vertex colours, no vertex at the water.
  std::size_t const mesh = drawn.pov().find("mesh2 {");
  ASSERT_NE(mesh, std::string::npos);
  EXPECT_NE(drawn.pov().find("texture{pigment{rgbt< ", mesh), std::string::npos);
  EXPECT_EQ(drawn.pov().find("texture{pigment{rgb< ", mesh), std::string::npos);
  std::size_t const end = drawn.pov().find("normal_vectors", mesh);
  std::regex const vertex(R"(< ([-0-9.e+]+), ([-0-9.e+]+), ([-0-9.e+]+)>)");
  std::string const vertices = drawn.pov().substr(mesh, end - mesh);
  std::vector<CAtom*> const water = drawn.Atoms(true);
  ASSERT_EQ(water.size(), 1u);
  int written = 0;
  double nearest_water = 1e300, farthest_atom = 0.0;
  std::vector<CAtom*> const atoms = drawn.Atoms(false);
  for (auto it = std::sregex_iterator(vertices.begin(), vertices.end(), vertex); it != std::sregex_iterator(); ++it) {
    Cartesian const p = drawn.Drawn(std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]));
    nearest_water = std::min(nearest_water, Nearest(p, water));
    if (++written % 50 == 0) farthest_atom = std::max(farthest_atom, Nearest(p, atoms));
  }
  EXPECT_GT(written, 1000);
  EXPECT_GT(nearest_water, 4.0);
  // Every vertex lies on the probe's reach of the atoms.
  EXPECT_LT(farthest_atom, 2.0 + 1.4);
}

// The colours ("r, g, b, t") of the mesh textures in a piece of a scene, one a vertex.
std::vector<std::string> TextureColours(std::string const& text) {
  std::regex const texture(R"(texture\{pigment\{rgbt< ([^>]*)>)");
  std::vector<std::string> colours;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), texture); it != std::sregex_iterator(); ++it)
    colours.push_back((*it)[1]);
  return colours;
}

// A relaxation that stops at its iteration limit (run to a tolerance of 0, which none reaches)
// is no failure: the surface is drawn in one grey, the summary says why, and the picture and the
// scene are written. Any other error of the solver still refuses the surface.
TEST(RibbonSnapshotLayers, ASurfaceWhosePotentialDoesNotConvergeIsDrawnGrey) {
  struct Case {
    char const* what;
    Snapshot::Relaxation relaxation;
    std::string unconverged, error;  // error: refused with it
  } const cases[] = {
      {"not converged",
       [](CMMANManager& mol, int selection) {
         CXXCreator creator(&mol, selection, 0);
         creator.setParameters(0.15, 300.0, 1.2);
         ASSERT_EQ(creator.createSpace(), 0);
         creator.introduceMatter(78.0, 4.0);
         creator.evolve(0, 0.0);
       },
       "max number of iterations reached - convergence to specified level not reached !", ""},
      {"another error", [](CMMANManager&, int) { throw CXXException("ERROR in: CXXCreator - no space created"); }, "",
       "ERROR in: CXXCreator - no space created"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    qeltest::TempDir dir;
    qeltest::WriteFile(dir.file("in.pdb"), qeltest::ReadFile(kDefaultEntry));
    Snapshot snapshot;
    Snapshot::SurfaceSummary summary;
    std::string error;
    bool built = false, written = false;
    qeltest::Capture([&] {
      if (!qeltest::ReadAndBuild(snapshot, dir.file("in.pdb"))) return;
      snapshot.SetRelaxation(c.relaxation);
      built = snapshot.BuildSurface(summary, error);
      written = snapshot.WritePicture(dir.file("out.png")) && snapshot.WritePovray(dir.file("out.pov"));
    });
    EXPECT_TRUE(written);
    std::string const pov = qeltest::ReadFile(dir.file("out.pov"));
    std::size_t const mesh = pov.find("mesh2 {");
    if (!c.error.empty()) {
      EXPECT_FALSE(built);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(mesh, std::string::npos);
      continue;
    }
    ASSERT_TRUE(built) << error;
    EXPECT_EQ(summary.unconverged, c.unconverged);
    EXPECT_GT(summary.triangles, 1000);
    EXPECT_EQ(summary.low, 0.0);
    EXPECT_EQ(summary.high, 0.0);
    // The scene's mesh: every vertex the one grey, half transmitting.
    ASSERT_NE(mesh, std::string::npos);
    std::size_t const from = pov.find("texture_list {", mesh), to = pov.find("face_indices", mesh);
    ASSERT_LT(from, to);
    std::vector<std::string> const colours = TextureColours(pov.substr(from, to - from));
    EXPECT_GT(colours.size(), 500u);
    EXPECT_EQ(std::set<std::string>(colours.begin(), colours.end()), std::set<std::string>{"0.6, 0.6, 0.6, 0.5"});
  }
}

// The program itself, its relaxation kept from converging (a probe preloaded into it): the stage
// line says why the surface is grey, and the picture and the scene, the surface grey in it, are
// written.
TEST(RibbonSnapshotLayers, TheProgramSaysWhyTheSurfaceIsGrey) {
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt"), png = dir.file("out.png"), pov = dir.file("out.pov");
  std::string const asan = qeltest::ProbedAsanOptions();
  qeltest::CommandRun const run = qeltest::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD='" RELAX_PROBE
                                                      "' ASAN_OPTIONS='" + asan + "' '" RIBBON_SNAPSHOT "' --surface '" +
                                                      png + "' '" + kDefaultEntry + "' 2>'" + err + "'");
  ASSERT_EQ(qeltest::ExitCode(run.status), 0) << qeltest::ReadFile(err);
  EXPECT_EQ(qeltest::ReadFile(err), "");
  EXPECT_TRUE(std::regex_search(run.out, std::regex("\nSurface: [0-9]+ triangles, drawn grey: the potential did not converge "
                                                    "\\(max number of iterations reached - convergence to specified level "
                                                    "not reached !\\) \\([0-9.]+ ms\\)\nWrote ")))
      << run.out;
  EXPECT_TRUE(std::filesystem::is_regular_file(png));
  std::string const scene = qeltest::ReadFile(pov);
  std::size_t const mesh = scene.find("mesh2 {");
  ASSERT_NE(mesh, std::string::npos);
  std::vector<std::string> const colours = TextureColours(scene.substr(mesh, scene.find("face_indices", mesh) - mesh));
  EXPECT_EQ(std::set<std::string>(colours.begin(), colours.end()), std::set<std::string>{"0.6, 0.6, 0.6, 0.5"});
}

// The wire lies around the model's atoms wherever they were read: within the clip radius of the
// atoms but the water, all round them, in the picture's frame. The model is read a cell edge
// away along x and -z, where the periodic map holds the same density, so its box crosses into
// the next cells and the frame it is drawn in lies far from the map's.
TEST(RibbonSnapshotLayers, TheWireWrapsTheAtomsWithinTheClipRadius) {
  ASSERT_TRUE(Density().ok);
  std::string const text = WithAFarWater(Density().side, 0.0, -Density().side);
  for (std::string const& map : {Density().map, Density().mtz}) {
    SCOPED_TRACE(map);
    Layered drawn(text, false, map);
    ASSERT_TRUE(drawn.ok()) << drawn.printed() << drawn.error();
    EXPECT_GT(drawn.map().segments, 1000u);
    EXPECT_NEAR(drawn.map().cell[3], 90.0, 1e-9);
    EXPECT_NEAR(drawn.map().level, drawn.map().mean + drawn.map().sigma, 1e-12);
    EXPECT_EQ(drawn.map().columns, map == Density().mtz ? "FC,PHIC" : "");

    Pov const pov = ParsePov(drawn.pov());
    std::vector<Cartesian> joints;
    for (auto const& s : pov.spheres)
      if (s[3] == 0.03) joints.push_back(drawn.Drawn(s[0], s[1], s[2]));
    ASSERT_GT(joints.size(), 1000u);
    EXPECT_GE(pov.cylinders.size(), joints.size());
    std::vector<CAtom*> const atoms = drawn.Atoms(false);
    std::vector<CAtom*> const water = drawn.Atoms(true);
    double farthest = 0.0, nearest_water = 1e300;
    for (Cartesian const& j : joints) {
      farthest = std::max(farthest, Nearest(j, atoms));
      nearest_water = std::min(nearest_water, Nearest(j, water));
    }
    EXPECT_LT(farthest, 2.5 + 1e-3);
    EXPECT_GT(nearest_water, 4.0);
    int wrapped = 0;
    for (CAtom* a : atoms) {
      Cartesian const at(a->x, a->y, a->z, 1.0);
      wrapped += std::any_of(joints.begin(), joints.end(), [&](Cartesian const& j) { return (j - at).length() < 2.5; });
    }
    EXPECT_GT(wrapped, 0.95 * atoms.size());

    // The box reaches 3 A beyond the model's longest extent: the wire closes round the atoms at
    // both of its ends (a blob's level lies about 1.5 A out from a lone atom).
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (CAtom const* a : atoms) {
      double const p[3] = {a->x, a->y, a->z};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    int longest = 0;
    for (int k = 1; k < 3; ++k)
      if (hi[k] - lo[k] > hi[longest] - lo[longest]) longest = k;
    double reach_lo = 1e300, reach_hi = -1e300;
    for (Cartesian const& j : joints) {
      double const p[3] = {j.x, j.y, j.z};
      reach_lo = std::min(reach_lo, p[longest]), reach_hi = std::max(reach_hi, p[longest]);
    }
    EXPECT_LT(reach_lo, lo[longest] - 1.2);
    EXPECT_GT(reach_hi, hi[longest] + 1.2);

    // The joints of the map file's wire lie on its density at mean + 1 sigma, where the map
    // holds it: the picture's frame moved back by the model's centre as read.
    if (map != Density().map) continue;
    qeltest::ModelDensity const read = qeltest::AtomsOf(text);
    Cartesian const centre(0.5 * (read.lo[0] + read.hi[0]), 0.5 * (read.lo[1] + read.hi[1]),
                           0.5 * (read.lo[2] + read.hi[2]), 1.0);
    clipper::Xmap<float> const& density = Density().density;
    double off = 0.0;
    for (Cartesian const& j : joints) {
      clipper::Coord_orth const at(j.x + centre.x, j.y + centre.y, j.z + centre.z);
      double const value = density.interp<clipper::Interp_linear>(at.coord_frac(density.cell()));
      off = std::max(off, std::abs(value - drawn.map().level));
    }
    EXPECT_LT(off, 0.01 * drawn.map().sigma);
  }
}

using qeltest::ExitCode;
using qeltest::RunProgram;

// Pixels unlike the background, those in the surface's potential blue and red (blended over the
// dark background), those of the gold strands seen through the white of a half-transparent
// surface, those in the wire's unlit blue (0.3, 0.5, 1.0), and the bounding box and centre of the
// covered pixels.
struct Look {
  int covered = 0, blue = 0, red = 0, yellowish = 0, wire = 0;
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  double wire_x = 0.0, wire_y = 0.0;
};

Look LookAt(std::string const& png) {
  image_info image(png.c_str());
  Look look;
  int const w = image.get_width(), h = image.get_height();
  image.convert_rgb();
  unsigned char const* p = image.get_pixels();
  int const back[3] = {p[0], p[1], p[2]};
  for (int i = 0; i < w * h; ++i) {
    int const r = p[3 * i], g = p[3 * i + 1], b = p[3 * i + 2];
    if (std::abs(r - back[0]) + std::abs(g - back[1]) + std::abs(b - back[2]) < 12) continue;
    ++look.covered;
    int const x = i % w, y = i / w;
    look.left = std::min(look.left, x), look.right = std::max(look.right, x);
    look.top = std::min(look.top, y), look.bottom = std::max(look.bottom, y);
    look.blue += b > 90 && b > r + 50 && b > g + 30;
    look.red += r > 90 && r > b + 50 && r > g + 50;
    look.yellowish += r > 150 && g > 120 && b < 0.75 * g && r - g < 60;
    if (b > 200 && std::abs(g - b / 2) < 8 && std::abs(r - 3 * b / 10) < 8) {
      ++look.wire;
      look.wire_x += x;
      look.wire_y += y;
    }
  }
  if (look.wire > 0) look.wire_x /= look.wire, look.wire_y /= look.wire;
  return look;
}

TEST(RibbonSnapshotLayers, TheProgramDrawsTheSurfaceAndTheDensityIntoPictureAndScene) {
  ASSERT_TRUE(Density().ok);
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt");
  qeltest::CommandRun plain = RunProgram("'" + dir.file("plain.png") + "'", err);
  ASSERT_EQ(plain.status, 0) << qeltest::ReadFile(err);
  Look const bare = LookAt(dir.file("plain.png"));

  // The surface: its line after the primitives, more pixels covered, most of them blue.
  qeltest::CommandRun surfaced = RunProgram("--surface '" + dir.file("surface.png") + "'", err);
  ASSERT_EQ(surfaced.status, 0) << qeltest::ReadFile(err);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(surfaced.out, m,
                                std::regex(R"(\nPrimitives: [^\n]*\nSurface: ([0-9]+) triangles, potential (-[0-9.]+) to )"
                                           R"(([0-9.]+) V \([0-9.]+ ms\)\nWrote [^\n]*surface\.png[^\n]*\nWrote [^\n]*surface\.pov)")))
      << surfaced.out;
  EXPECT_GT(std::stoi(m[1]), 1000);
  Look const shell = LookAt(dir.file("surface.png"));
  EXPECT_GT(shell.covered, bare.covered * 3 / 2);
  EXPECT_GT(shell.blue, bare.blue + 1600 * 1200 / 100);
  EXPECT_GT(shell.blue - bare.blue, 2 * (shell.red - bare.red));
  EXPECT_GT(shell.yellowish, 1000) << "the strands show through the surface";

  // The density of the map file and of the MTZ file, its first amplitude and phase columns or
  // those named: the wire's blue next to the model; the same view as without it. The model is
  // read a cell edge away, where the periodic map holds the same density and the picture is
  // the same as the default entry's.
  std::string const moved = dir.file("moved.pdb");
  qeltest::WriteFile(moved, WithAFarWater(Density().side, 0.0, -Density().side));
  std::string const wire_png = "'" + dir.file("wire.png") + "' '" + moved + "'";
  struct Case {
    std::string arguments, named;
  };
  char cell[96];
  std::snprintf(cell, sizeof cell, ": cell %.2f %.2f %.2f 90.00 90.00 90.00, mean ", Density().side, Density().side,
                Density().side);
  for (Case const& c : {Case{"--map '" + Density().map + "'", "Map " + Density().map + cell},
                        Case{"--map '" + Density().mtz + "'", "Map " + Density().mtz + " (columns FC,PHIC)" + cell},
                        Case{"'" + dir.file("wire.png") + "' --columns FC,PHIC '" + moved + "' --map '" + Density().mtz + "'",
                             "Map " + Density().mtz + " (columns FC,PHIC)" + cell}}) {
    SCOPED_TRACE(c.arguments);
    bool const output_first = c.arguments[0] == '\'';
    qeltest::CommandRun run = RunProgram(output_first ? c.arguments : c.arguments + " " + wire_png, err);
    ASSERT_EQ(run.status, 0) << qeltest::ReadFile(err);
    EXPECT_NE(run.out.find("\n" + c.named), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(, mean [-0-9.e]+, sigma [0-9.e]+ over (the cell|the file's [0-9]+ points), contoured at [-0-9.e]+: )"
                                                      R"([0-9]{4,} segments \([0-9.]+ ms\)\nWrote )")))
        << run.out;
    Look const wired = LookAt(dir.file("wire.png"));
    EXPECT_GT(wired.wire, 2000);
    EXPECT_LT(bare.wire, wired.wire / 20);
    EXPECT_NEAR(wired.wire_x, 0.5 * (bare.left + bare.right), 0.1 * (bare.right - bare.left));
    EXPECT_NEAR(wired.wire_y, 0.5 * (bare.top + bare.bottom), 0.1 * (bare.bottom - bare.top));
    EXPECT_GT(wired.left, bare.left - 100);
    EXPECT_LT(wired.right, bare.right + 100);
  }

  // Both together, and the scene rendered by POV-Ray.
  qeltest::CommandRun both = RunProgram("--map '" + Density().map + "' '" + dir.file("both.png") + "' --surface", err);
  ASSERT_EQ(both.status, 0) << qeltest::ReadFile(err);
  EXPECT_TRUE(std::regex_search(both.out, std::regex("\nPrimitives: [^\n]*\nSurface: [^\n]*\nMap [^\n]*\nWrote [^\n]*\nWrote [^\n]*\n$")))
      << both.out;
  std::string const scene = qeltest::ReadFile(dir.file("both.pov"));
  EXPECT_NE(scene.find("mesh2 {"), std::string::npos);
  Pov const pov = ParsePov(scene);
  EXPECT_GT(std::count_if(pov.spheres.begin(), pov.spheres.end(), [](auto const& s) { return s[3] == 0.03; }), 1000);
  qeltest::CommandRun povray = qeltest::RunCommand("cd '" + dir.path() + "' && '" QEL_POVRAY
                                                   "' +Iboth.pov +Orendered.png +FN +W320 +H240 -D -V 2>&1");
  ASSERT_EQ(povray.status, 0) << povray.out;
  image_info rendered(dir.file("rendered.png").c_str());
  ASSERT_EQ(rendered.get_width(), 320) << povray.out;
  EXPECT_GT(LookAt(dir.file("rendered.png")).covered, 320 * 240 / 20);
}

// A wave along x in a cubic cell of P 1 (4 A by default) sampled n times along each edge.
clipper::Xmap<float> FineWave(int n, double edge = 4.0) {
  clipper::Xmap<float> fine(clipper::Spacegroup(clipper::Spgr_descr(1)),
                            clipper::Cell(clipper::Cell_descr(edge, edge, edge, 90.0, 90.0, 90.0)),
                            clipper::Grid_sampling(n, n, n));
  for (clipper::Xmap<float>::Map_reference_index i = fine.first(); !i.last(); i.next())
    fine[i] = static_cast<float>(std::cos(2.0 * 3.141592653589793 * i.coord().u() / n));
  return fine;
}

// The cap counts the points the wire is made from, those of the box held round the atoms: at 0.1 A
// the cube round the default entry (419^3 points) is past it, the box held round its atoms
// (about 28 M points) is not, and the wire is drawn.
TEST(RibbonSnapshotLayers, AMapIsDrawnWhenTheBoxHeldRoundTheAtomsIsWithinTheCap) {
  qeltest::TempDir dir;
  qeltest::WriteFile(dir.file("in.pdb"), qeltest::ReadFile(kDefaultEntry));
  qeltest::WriteMapFile(FineWave(40), dir.file("fine.map"));
  Snapshot snapshot;
  Snapshot::MapSummary map;
  std::string error;
  Snapshot::MapOutcome outcome = Snapshot::MapOutcome::kUnreadable;
  qeltest::Capture([&] {
    if (qeltest::ReadAndBuild(snapshot, dir.file("in.pdb")))
      outcome = snapshot.LoadMap(dir.file("fine.map"), "", map, error);
  });
  ASSERT_EQ(outcome, Snapshot::MapOutcome::kDrawn) << error;
  EXPECT_GT(map.segments, 1000u);
  std::vector<double> const& wire = snapshot.WireSegments();
  ASSERT_EQ(wire.size(), 6 * map.segments);
}

// Refused before anything is contoured: a box held round the atoms a few rows past the cap (a
// 3.0066 A cell sampled 40 times), and a long thin model whose held box is well within it but one
// plane of whose whole box is past it (the wire's tracing keeps its arrays over the whole box).
TEST(RibbonSnapshotLayers, AMapIsRefusedWhenTheHeldBoxOrOnePlaneOfTheWholeBoxIsPastTheCap) {
  qeltest::TempDir dir;
  char thin[200];
  std::snprintf(thin, sizeof thin, "%s%s",
                "ATOM      1  CA  ALA A   1       0.000   0.000   0.000  1.00 20.00           C\n",
                "ATOM      2  CA  ALA A   2     830.000   0.000   0.000  1.00 20.00           C\n");
  struct Case {
    char const* what;
    std::string model;
    double edge;
    double most;  // the points refused at most, times the cap
  } const cases[] = {{"the held box just past the cap", qeltest::ReadFile(kDefaultEntry), 3.0066, 1.001},
                     {"a plane of the whole box past the cap", thin, 4.0, 1.1}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    qeltest::WriteFile(dir.file("in.pdb"), c.model);
    qeltest::WriteMapFile(FineWave(40, c.edge), dir.file("fine.map"));
    Snapshot snapshot;
    Snapshot::MapSummary map;
    std::string error;
    Snapshot::MapOutcome outcome = Snapshot::MapOutcome::kUnreadable;
    qeltest::Captured const said = qeltest::Capture([&] {
      if (qeltest::ReadAndBuild(snapshot, dir.file("in.pdb")))
        outcome = snapshot.LoadMap(dir.file("fine.map"), "", map, error);
    });
    EXPECT_EQ(outcome, Snapshot::MapOutcome::kTooLarge) << said.out;
    std::smatch points;
    ASSERT_TRUE(std::regex_match(error, points, std::regex("the box around the model, ([0-9]+) grid points, is too large to contour")))
        << error;
    EXPECT_GT(std::stod(points[1]), Snapshot::kMaxBoxPoints);
    EXPECT_LT(std::stod(points[1]), c.most * Snapshot::kMaxBoxPoints);
    EXPECT_TRUE(snapshot.WireSegments().empty());
  }
}

TEST(RibbonSnapshotLayers, UnreadableMapsAndBadOptionsEndWithTheirMessages) {
  ASSERT_TRUE(Density().ok);
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt");
  std::string const png = dir.file("out.png");
  qeltest::WriteFile(dir.file("junk.map"), std::string(2048, 'x'));
  // A 4 A cell sampled every 1/15 A: even the box held round the model's atoms holds over 2^26
  // of its points, more than the contouring takes.
  qeltest::WriteMapFile(FineWave(60), dir.file("fine.map"));
  struct Failure {
    std::string arguments, message, naming = "";
  };
  for (Failure const& f :
       {Failure{"--map '" + dir.file("missing.map") + "'", "ribbon_snapshot: cannot read map " + dir.file("missing.map") + ": "},
        Failure{"--map '" + dir.file("junk.map") + "'", "ribbon_snapshot: cannot read map " + dir.file("junk.map") + ": "},
        Failure{"--map '" + dir.file("missing.mtz") + "'", "ribbon_snapshot: cannot read map " + dir.file("missing.mtz") + ": "},
        Failure{"--map '" + Density().mtz + "' --columns FC,NOPE",
                "ribbon_snapshot: cannot read map " + Density().mtz + ": ", "NOPE"},
        Failure{"--surface --map '" + dir.file("fine.map") + "'",
                "ribbon_snapshot: cannot contour map " + dir.file("fine.map") + ": the box around the model, ",
                " grid points, is too large to contour\n"},
        Failure{"--map '" + Density().map + "' --surface --map '" + Density().map + "'", ""}}) {
    SCOPED_TRACE(f.arguments);
    std::filesystem::remove(png);
    qeltest::CommandRun run = RunProgram(f.arguments + " '" + png + "'", err);
    std::string const said = qeltest::ReadFile(err);
    EXPECT_EQ(run.out.find("Wrote"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(png));
    if (f.message.empty()) {  // given twice: a bad option
      EXPECT_EQ(ExitCode(run.status), 2);
      continue;
    }
    EXPECT_EQ(ExitCode(run.status), 1);
    // One line: ours, with clipper's text after it.
    EXPECT_EQ(said.rfind(f.message, 0), 0u) << said;
    EXPECT_GT(said.size(), f.message.size() + 1) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(f.naming), std::string::npos) << said;
  }

  std::string const usage = "usage: ribbon_snapshot [--surface] [--map FILE [--columns F,PHI]] [output.png [coordinates]]\n";
  std::string const mtz = "--map '" + Density().mtz + "' --columns ";
  // A broken rule of --columns is named on a line of its own before the usage line.
  std::string const no_mtz = "ribbon_snapshot: --columns names the columns of an MTZ file given with --map\n";
  std::string const pair = "ribbon_snapshot: --columns takes two column names joined by a comma, amplitude first "
                           "(FWT,PHWT), not ";
  struct Bad {
    std::string arguments, reason = "";
  };
  for (Bad const& bad :
       {Bad{"--bogus", "ribbon_snapshot: unknown option --bogus\n"}, Bad{"-s", "ribbon_snapshot: unknown option -s\n"},
        Bad{"--map", "ribbon_snapshot: --map takes the map or MTZ file after it\n"},
        Bad{"out.png --map ''", "ribbon_snapshot: --map takes the map or MTZ file after it\n"},
        Bad{"--surface --columns", "ribbon_snapshot: --columns takes two column names joined by a comma, amplitude first "
                                   "(FWT,PHWT)\n"},
        Bad{"--columns FC,PHIC", no_mtz},
        Bad{"--map '" + Density().map + "' --columns FC,PHIC",
            "ribbon_snapshot: --columns names an MTZ file's columns; " + Density().map +
                " is read as a map file, not an MTZ file\n"},
        Bad{mtz + "FC", pair + "FC\n"}, Bad{mtz + ",PHIC", pair + ",PHIC\n"}, Bad{mtz + "FC,", pair + "FC,\n"},
        Bad{mtz + "FC,PHIC,W", pair + "FC,PHIC,W\n"},
        Bad{"a.png b.pdb c.pdb",
            "ribbon_snapshot: only the picture and the coordinate file are named without an option (not also c.pdb)\n"},
        Bad{"a.png --surface b.pdb c.pdb d.pdb", "ribbon_snapshot: only the picture and the coordinate file are named "
                                                 "without an option (not also c.pdb, d.pdb)\n"}}) {
    SCOPED_TRACE(bad.arguments);
    qeltest::CommandRun run = RunProgram(bad.arguments, err);
    EXPECT_EQ(ExitCode(run.status), 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(qeltest::ReadFile(err), bad.reason + usage);
  }
  qeltest::CommandRun help = RunProgram("--surface --help", err);
  EXPECT_EQ(ExitCode(help.status), 0);
  EXPECT_EQ(help.out, usage);
}

// Paths that are no map file get one line saying what they are before the map library opens
// them; a FIFO with no writer among them, which would block the reading for ever.
TEST(RibbonSnapshotLayers, PathsThatAreNoMapFileAreNamedForWhatTheyAre) {
  ASSERT_TRUE(Density().ok);
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt"), png = dir.file("out.png");
  auto gzip = [&](std::string const& from, std::string const& to) {
    return qeltest::RunCommand("gzip -c '" + from + "' > '" + to + "'").status == 0;
  };
  ASSERT_TRUE(gzip(Density().map, dir.file("density.map.gz")));
  ASSERT_TRUE(gzip(Density().mtz, dir.file("density.mtz.gz")));
  ASSERT_TRUE(gzip(Density().mtz, dir.file("packed.mtz")));
  ASSERT_EQ(mkfifo(dir.file("pipe.map").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.map"));
  std::filesystem::create_symlink("loop-b.map", dir.file("loop-a.map"));
  std::filesystem::create_symlink("loop-a.map", dir.file("loop-b.map"));
  // A map of the cell whose every point is not a number, or infinite.
  clipper::Xmap<float> hollow = Density().density;
  hollow = std::nanf("");
  qeltest::WriteMapFile(hollow, dir.file("nan.map"));
  hollow = HUGE_VALF;
  qeltest::WriteMapFile(hollow, dir.file("infinite.map"));
  struct Case {
    std::string map, reason;
  };
  for (Case const& c : {Case{dir.file("density.map.gz"), "it is compressed"},
                        Case{dir.file("density.mtz.gz"), "it is compressed"},
                        Case{dir.file("packed.mtz"), "it is compressed"},
                        Case{dir.file("pipe.map"), "it is not a regular file"},
                        Case{dir.file("folder.map"), "it is a folder"},
                        Case{dir.file("loop-a.map"), "Too many levels of symbolic links"},
                        Case{std::string(kDefaultEntry), "it is not a map file"},
                        Case{Density().mtz + ".map", "it is not a map file"},
                        Case{dir.file("nan.map"), "it holds no finite value"},
                        Case{dir.file("infinite.map"), "it holds no finite value"}}) {
    SCOPED_TRACE(c.map);
    if (c.map == Density().mtz + ".map") std::filesystem::copy_file(Density().mtz, c.map);
    // A reading that blocked would never come back: the job is ended after a minute.
    qeltest::CommandRun run = qeltest::RunCommand("timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY '" RIBBON_SNAPSHOT
                                                  "' --map '" + c.map + "' '" + png + "' 2>'" + err + "'");
    EXPECT_EQ(ExitCode(run.status), 1) << run.out;
    EXPECT_EQ(qeltest::ReadFile(err), "ribbon_snapshot: cannot read map " + c.map + ": " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(png));
    if (c.map == Density().mtz + ".map") std::filesystem::remove(c.map);
  }
}

// The fixture's cell and columns (H, K, L, FC, PHIC) with `rows` reflections, their FC measured
// only when asked and PHIC missing (the file's flag), or with none: the header keeps a
// resolution, as a tool that dropped every reflection leaves it. With `twin`, a dataset before
// it holds columns of the same labels, all measured.
bool WriteHollowMtz(std::string const& path, double side, int rows, bool amplitudes, bool twin = false) {
  MTZ* mtz = MtzMalloc(0, nullptr);
  float const nocell[6] = {0, 0, 0, 0, 0, 0};
  float const cell[6] = {static_cast<float>(side), static_cast<float>(side), static_cast<float>(side), 90, 90, 90};
  MTZSET* base = MtzAddDataset(mtz, MtzAddXtal(mtz, "HKL_base", "HKL_base", nocell), "HKL_base", 0.0f);
  MTZXTAL* xtal = MtzAddXtal(mtz, "model", "fixture", cell);
  MTZSET* measured = twin ? MtzAddDataset(mtz, xtal, "measured", 1.0f) : nullptr;
  MTZSET* set = MtzAddDataset(mtz, xtal, "calc", 1.0f);
  MTZCOL* cols[7] = {MtzAddColumn(mtz, base, "H", "H"), MtzAddColumn(mtz, base, "K", "H"),
                     MtzAddColumn(mtz, base, "L", "H"), nullptr, nullptr, nullptr, nullptr};
  if (twin) cols[5] = MtzAddColumn(mtz, measured, "FC", "F"), cols[6] = MtzAddColumn(mtz, measured, "PHIC", "P");
  cols[3] = MtzAddColumn(mtz, set, "FC", "F");
  cols[4] = MtzAddColumn(mtz, set, "PHIC", "P");
  xtaltest::SetP1(mtz->symmetry);
  bool ok = true;
  for (int row = 0; row < rows; ++row) {
    float const values[7] = {static_cast<float>(row % 7 + 1), static_cast<float>(row / 7), 0.0f,
                             amplitudes ? 10.0f : std::nanf(""), std::nanf(""), 10.0f, 30.0f};
    ok = ok && zerv_lwrefl(mtz, values, cols, twin ? 7 : 5, row + 1) == 1;
  }
  mtz->out_resmin = static_cast<float>(1.0 / (side * side));
  mtz->out_resmax = 0.25f;  // 2 A
  ok = ok && MtzPut(mtz, path.c_str()) == 1;
  MtzFree(mtz);
  return ok;
}

// An MTZ file with nothing to compute a map from ends the job with one line saying so.
TEST(RibbonSnapshotLayers, AnMtzFileWithoutMeasuredValuesIsRefused) {
  ASSERT_TRUE(Density().ok);
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt"), png = dir.file("out.png");
  struct Case {
    std::string name;
    int rows;
    bool amplitudes;
    std::string columns, reason;
    bool twin = false;
  };
  for (Case const& c : {Case{"empty.mtz", 0, false, "", "the file holds no reflections"},
                        Case{"missing.mtz", 40, false, "", "no measured values in columns FC,PHIC"},
                        Case{"nophase.mtz", 40, true, "--columns /model/calc/FC,PHIC ",
                             "no measured values in columns /model/calc/FC,PHIC"},
                        Case{"twin.mtz", 40, true, "--columns /model/calc/FC,/model/calc/PHIC ",
                             "no measured values in columns /model/calc/FC,/model/calc/PHIC", true}}) {
    SCOPED_TRACE(c.name);
    std::string const mtz = dir.file(c.name);
    ASSERT_TRUE(WriteHollowMtz(mtz, Density().side, c.rows, c.amplitudes, c.twin));
    qeltest::CommandRun run = RunProgram(c.columns + "--map '" + mtz + "' '" + png + "'", err);
    EXPECT_EQ(ExitCode(run.status), 1) << run.out;
    EXPECT_EQ(qeltest::ReadFile(err), "ribbon_snapshot: cannot read map " + mtz + ": " + c.reason + "\n");
    EXPECT_EQ(run.out.find("Wrote"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(png));
  }
}

// What is printed on standard error while a map loads, as a sanitizer prints its report, reaches
// the terminal; what the file library prints on standard output stays out of the stage lines.
TEST(RibbonSnapshotLayers, StandardErrorStaysTheTerminalsWhileAMapLoads) {
  ASSERT_TRUE(Density().ok);
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt");
  std::string const asan = qeltest::ProbedAsanOptions();
  qeltest::CommandRun run = qeltest::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD='" OPEN_PROBE "' ASAN_OPTIONS='" +
                                                asan + "' '" RIBBON_SNAPSHOT "' --map '" + Density().map + "' '" +
                                                dir.file("out.png") + "' 2>'" + err + "'");
  ASSERT_EQ(ExitCode(run.status), 0) << qeltest::ReadFile(err);
  EXPECT_NE(qeltest::ReadFile(err).find("open probe: " + Density().map + "\n"), std::string::npos)
      << qeltest::ReadFile(err);
  EXPECT_TRUE(std::regex_match(run.out, std::regex("((Read |Bonds: |Secondary structure: |Primitives: |Map |Wrote )[^\n]*\n)+")))
      << run.out;
}

}  // namespace
