// The main job's density and charges on crystals as they are deposited: cells with oblique axes,
// maps cut out around a model, refinement MTZ columns, a model of another crystal, and the
// C-terminal and metal charges under the names deposited files give them.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "examples/ribbon_snapshot/snapshot.h"
#include "geometry/plane.h"
#include "maps/CXMapIsoSurface.h"
#include "maps/QelXMap.h"
#include "maps/clip_map_points.h"
#include "surface/CXXChargeTable.h"
#include "tests/examples/density_fixture.h"
#include "tests/examples/staged.h"
#include "tests/harness/capture.h"
#include "tests/xtalfiles/mtz_symmetry.h"
#include "xtalfiles/bridge/xtalbridge.h"
#include "xtalfiles/cmaplib.h"
#include "xtalfiles/cmtzlib.h"

namespace {

using qeltest::kDefaultEntry;
using qeltest::Trimmed;

// The default entry's atom records, turned by `turn` degrees about z round its centre and then
// moved so that the centre lies at `to`; `header` before them.
std::string Placed(double turn, clipper::Coord_orth const& to, std::string const& header = "") {
  std::string const entry = qeltest::ReadFile(kDefaultEntry);
  qeltest::ModelDensity const m = qeltest::AtomsOf(entry);
  double const centre[3] = {0.5 * (m.lo[0] + m.hi[0]), 0.5 * (m.lo[1] + m.hi[1]), 0.5 * (m.lo[2] + m.hi[2])};
  double const c = std::cos(turn * M_PI / 180.0), s = std::sin(turn * M_PI / 180.0);
  return header + qeltest::AtomRecordsMoved(entry, [&](double p[3]) {
           double const x = p[0] - centre[0], y = p[1] - centre[1], z = p[2] - centre[2];
           p[0] = c * x - s * y + to.x(), p[1] = s * x + c * y + to.y(), p[2] = z + to.z();
         });
}

std::string Cryst1(double a, double b, double c, double alpha, double beta, double gamma) {
  char line[96];
  std::snprintf(line, sizeof line, "CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f P 1           1\n", a, b, c, alpha, beta,
                gamma);
  return line;
}

using qeltest::DensityIn;
using qeltest::kP1;
using qeltest::kP21;
using qeltest::kP3121;
using qeltest::MtzColumn;
using qeltest::MtzSymmetry;
using qeltest::WriteMtz;

// Every stage of the main job in process, with the surface or a map when asked.
struct Staged {
  qeltest::TempDir dir;
  Snapshot snapshot;
  Snapshot::SurfaceSummary surface;
  Snapshot::MapSummary map;
  Snapshot::MapOutcome outcome = Snapshot::MapOutcome::kDrawn;
  std::string error, printed;
  bool ok = false;
};
std::unique_ptr<Staged> Stage(std::string const& pdb_text, std::string const& map, std::string const& columns = "",
                              bool with_surface = false) {
  auto s = std::make_unique<Staged>();
  qeltest::WriteFile(s->dir.file("in.pdb"), pdb_text);
  s->printed = qeltest::Capture([&] {
                 if (!qeltest::ReadAndBuild(s->snapshot, s->dir.file("in.pdb"))) return;
                 if (with_surface && !s->snapshot.BuildSurface(s->surface, s->error)) return;
                 if (!map.empty() &&
                     (s->outcome = s->snapshot.LoadMap(map, columns, s->map, s->error)) != Snapshot::MapOutcome::kDrawn)
                   return;
                 s->ok = true;
               }).out;
  return s;
}

using qeltest::ExitCode;
using qeltest::RunProgram;

// The nearest wire joint to each atom the text holds but waters, at the atoms' own place.
std::vector<double> WireDistances(std::vector<double> const& segments, std::string const& pdb_text) {
  std::vector<double> nearest;
  for (clipper::Coord_orth const& a : qeltest::AtomsOf(pdb_text).atoms) {
    double best = 1e300;
    for (std::size_t i = 0; i + 2 < segments.size(); i += 3)
      best = std::min(best, (clipper::Coord_orth(segments[i], segments[i + 1], segments[i + 2]) - a).lengthsq());
    nearest.push_back(std::sqrt(best));
  }
  return nearest;
}

// In a trigonal cell (gamma 120 degrees), a monoclinic one or a triclinic one a corner of the
// model's box lies further along an axis than half its extent; with acute angles the farthest
// corners are not those of the box's diagonal. The wire must still wrap every atom, from the map
// file and from the MTZ file of the space group, the model turned off the cell's axes and read
// away from its origin; and, in those cells as in a rectangular one, close round the outermost.
TEST(RibbonSnapshotCrystal, TheWireWrapsEveryAtomInAnObliqueCell) {
  struct Crystal {
    clipper::Cell_descr cell;
    MtzSymmetry const& symmetry;
    clipper::Coord_frac at;
  };
  Crystal const crystals[] = {{{64.0, 64.0, 48.0, 90.0, 90.0, 120.0}, kP3121, {0.55, 0.2, 0.3}},
                              {{70.0, 40.0, 60.0, 90.0, 117.0, 90.0}, kP21, {0.25, 0.2, 0.25}},
                              {{50.0, 56.0, 60.0, 72.0, 78.0, 64.0}, kP1, {0.4, 0.6, 0.5}},
                              {{50.0, 56.0, 60.0, 90.0, 90.0, 90.0}, kP1, {0.4, 0.6, 0.5}}};
  qeltest::TempDir dir;
  for (Crystal const& crystal : crystals) {
    clipper::Cell const cell(crystal.cell);
    clipper::Spacegroup const group(clipper::Spgr_descr(crystal.symmetry.number));
    ASSERT_EQ(group.symbol_hm(), crystal.symmetry.name);
    for (double turn : {0.0, 45.0}) {
      SCOPED_TRACE(group.symbol_hm() + " turned " + std::to_string(turn));
      std::string const text = Placed(turn, crystal.at.coord_orth(cell));
      clipper::Xmap<float> const density = qeltest::DensityIn(group, cell, qeltest::AtomsOf(text).atoms);
      std::string const map = dir.file("oblique.map"), mtz = dir.file("oblique.mtz");
      qeltest::WriteMapFile(density, map);
      ASSERT_TRUE(WriteMtz(density, crystal.symmetry, {{"FC", "F"}, {"PHIC", "P"}}, mtz));
      for (std::string const& file : {map, mtz}) {
        SCOPED_TRACE(file);
        auto const drawn = Stage(text, file);
        ASSERT_TRUE(drawn->ok) << drawn->printed << drawn->error;
        EXPECT_NEAR(drawn->map.cell[4], cell.beta_deg(), 1e-4);
        EXPECT_NEAR(drawn->map.cell[5], cell.gamma_deg(), 1e-4);
        std::vector<double> const nearest = WireDistances(drawn->snapshot.WireSegments(), text);
        ASSERT_FALSE(nearest.empty());
        int bare = 0;
        for (double d : nearest) bare += d >= 2.5;
        EXPECT_EQ(bare, 0) << "of " << nearest.size() << " atoms, farthest "
                           << *std::max_element(nearest.begin(), nearest.end()) << " A from the wire";
        // The wire closes round the outermost atoms too: it runs past the atoms' box on every side.
        std::vector<double> const& wire = drawn->snapshot.WireSegments();
        qeltest::ModelDensity const model = qeltest::AtomsOf(text);
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (std::size_t i = 0; i + 2 < wire.size(); i += 3)
          for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], wire[i + k]), hi[k] = std::max(hi[k], wire[i + k]);
        for (int k = 0; k < 3; ++k) {
          EXPECT_GT(model.lo[k] - lo[k], 1.0) << "axis " << k;
          EXPECT_GT(hi[k] - model.hi[k], 1.0) << "axis " << k;
        }
      }
    }
  }
}

// The main job's contouring radius: the farthest reach along the cell's edges, from the middle of
// the model's box, of the corners of that box widened by 3 A, rounded up to a float.
float ContouringRadius(clipper::Cell const& cell, qeltest::ModelDensity const& m) {
  clipper::Mat33<> const frac = cell.matrix_frac();
  double const middle[3] = {0.5 * (m.lo[0] + m.hi[0]), 0.5 * (m.lo[1] + m.hi[1]), 0.5 * (m.lo[2] + m.hi[2])};
  clipper::Vec3<> const f0 = frac * clipper::Vec3<>(middle[0], middle[1], middle[2]);
  double const edges[3] = {cell.a(), cell.b(), cell.c()};
  double reach = 0.0;
  for (int corner = 0; corner < 8; ++corner) {
    clipper::Vec3<> const f = frac * clipper::Vec3<>(corner & 1 ? m.hi[0] + 3 : m.lo[0] - 3, corner & 2 ? m.hi[1] + 3 : m.lo[1] - 3,
                                                     corner & 4 ? m.hi[2] + 3 : m.lo[2] - 3);
    for (int k = 0; k < 3; ++k) reach = std::max(reach, std::fabs(f[k] - f0[k]) * edges[k]);
  }
  float radius = static_cast<float>(reach);
  if (static_cast<double>(radius) < reach) radius = std::nextafter(radius, HUGE_VALF);
  return radius;
}

// The main job traces only the lines of the box the atoms hold; within 2.5 A of the atoms its
// wire is still the radius box's, segment for segment, in trigonal, monoclinic and triclinic
// cells with the model across a cell's corner or edge, over a map of noise as well as the atoms'
// density.
TEST(RibbonSnapshotCrystal, TheWireNearTheAtomsIsTheRadiusBoxsWire) {
  struct Crystal {
    clipper::Cell_descr cell;
    MtzSymmetry const& symmetry;
    clipper::Coord_frac at;
    double turn;
  };
  Crystal const crystals[] = {{{64.0, 64.0, 48.0, 90.0, 90.0, 120.0}, kP3121, {0.01, 0.99, 0.99}, 45.0},
                              {{70.0, 40.0, 60.0, 90.0, 117.0, 90.0}, kP21, {0.98, 0.5, 0.02}, 30.0},
                              {{50.0, 56.0, 60.0, 72.0, 78.0, 64.0}, kP1, {0.02, 0.6, 0.97}, 0.0}};
  qeltest::TempDir dir;
  for (Crystal const& crystal : crystals) {
    clipper::Cell const cell(crystal.cell);
    clipper::Spacegroup const group(clipper::Spgr_descr(crystal.symmetry.number));
    SCOPED_TRACE(group.symbol_hm());
    std::string const text = Placed(crystal.turn, crystal.at.coord_orth(cell));
    qeltest::ModelDensity const model = qeltest::AtomsOf(text);
    clipper::Xmap<float> density = DensityIn(group, cell, model.atoms);
    // And noise on every point: small loops of the wire all over, many just past the atoms.
    std::mt19937 rng(118);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (clipper::Xmap<float>::Map_reference_index ix = density.first(); !ix.last(); ix.next())
      density[ix] += static_cast<float>(3.0 * uniform(rng));
    std::string const map = dir.file("everywhere.map");
    qeltest::WriteMapFile(density, map);
    auto const drawn = Stage(text, map);
    ASSERT_TRUE(drawn->ok) << drawn->printed << drawn->error;
    std::vector<Cartesian> atoms;
    for (clipper::Coord_orth const& a : model.atoms) atoms.push_back(Cartesian(a.x(), a.y(), a.z(), 1.0));
    Cartesian const centre(0.5 * (model.lo[0] + model.hi[0]), 0.5 * (model.lo[1] + model.hi[1]),
                           0.5 * (model.lo[2] + model.hi[2]), 1.0);
    CXMapIsoSurface<float> engine;
    Plane plane(1, 0, 0, 0);
    engine.GenerateSurface_from_Xmap(density, static_cast<float>(drawn->map.level), ContouringRadius(cell, model), centre,
                                     1, plane, 0.8);
    std::vector<double> all = engine.GetChickenVertices();
    std::vector<double> const expected = ClipMapPoints(all, atoms, 2.5);
    ASSERT_GT(expected.size(), 6u * 10000);
    EXPECT_EQ(drawn->snapshot.WireSegments().size(), expected.size());
    EXPECT_TRUE(drawn->snapshot.WireSegments() == expected);
  }
}

// The density of the default entry on a cube around it, written whole and as a box cut out round
// the model, and as an MTZ file of its structure factors.
struct CubeFixtures {
  CubeFixtures() : text(Placed(0.0, clipper::Coord_orth(0, 0, 0))) {
    density = qeltest::DensityOf(qeltest::AtomsOf(text));
    qeltest::WriteMapFile(density, whole);
    // The box: the model's grid points and 4 A round them.
    qeltest::ModelDensity const m = qeltest::AtomsOf(text);
    clipper::Cell const& cell = density.cell();
    clipper::Grid_sampling const& g = density.grid_sampling();
    clipper::Coord_grid const low = clipper::Coord_orth(m.lo[0] - 4, m.lo[1] - 4, m.lo[2] - 4).coord_frac(cell).coord_grid(g);
    clipper::Coord_grid const high = clipper::Coord_orth(m.hi[0] + 4, m.hi[1] + 4, m.hi[2] + 4).coord_frac(cell).coord_grid(g);
    clipper::Grid_range const range(low, high);
    clipper::NXmap<double> box(cell, g, range);
    double sum = 0.0, squares = 0.0;
    held = 0;
    for (int u = low.u(); u <= high.u(); ++u)
      for (int v = low.v(); v <= high.v(); ++v)
        for (int w = low.w(); w <= high.w(); ++w) {
          clipper::Coord_grid const c(u, v, w);
          double const value = density.get_data(c);
          box.set_data(c - low, value);
          sum += value;
          ++held;
        }
    mean = sum / held;
    for (int u = low.u(); u <= high.u(); ++u)
      for (int v = low.v(); v <= high.v(); ++v)
        for (int w = low.w(); w <= high.w(); ++w) squares += std::pow(density.get_data(clipper::Coord_grid(u, v, w)) - mean, 2);
    sigma = std::sqrt(squares / held);
    xtalbridge::DensityMapFile file;
    file.open_write(cut);
    file.set_cell(cell);
    file.export_nxmap(box);
    file.close_write();
    ok = WriteMtz(density, kP1, {{"FP", "F", 0.5}, {"SIGFP", "Q"}, {"PHIC", "P"}, {"FOM", "W"}, {"FWT", "F"}, {"PHWT", "P"}},
                  refined);
  }
  std::string text;
  clipper::Xmap<float> density;
  qeltest::TempDir dir;
  std::string whole = dir.file("whole.map"), cut = dir.file("cut.map"), refined = dir.file("refined.mtz");
  long held = 0;              // the cut-out file's points
  double mean = 0, sigma = 0;  // of those points
  bool ok = false;
};
CubeFixtures const& Cube() {
  static CubeFixtures const fixtures;
  return fixtures;
}

// A map file is contoured at mean + 1 sigma of the points it holds, not of a whole cell it may
// cover only in part; an MTZ file's map covers the cell and keeps the statistics of the cell.
TEST(RibbonSnapshotCrystal, AMapFileIsContouredAtItsOwnPointsStatistics) {
  ASSERT_TRUE(Cube().ok);
  clipper::Grid_sampling const& g = Cube().density.grid_sampling();
  ASSERT_LT(Cube().held, static_cast<long>(g.nu()) * g.nv() * g.nw() / 2) << "the box is a part of the cell";
  auto const cut = Stage(Cube().text, Cube().cut);
  ASSERT_TRUE(cut->ok) << cut->printed << cut->error;
  EXPECT_NEAR(cut->map.mean, Cube().mean, 1e-6 * Cube().sigma);
  EXPECT_NEAR(cut->map.sigma, Cube().sigma, 1e-6 * Cube().sigma);
  EXPECT_NEAR(cut->map.level, Cube().mean + Cube().sigma, 1e-6 * Cube().sigma);
  EXPECT_EQ(cut->map.points, static_cast<std::size_t>(Cube().held));
  EXPECT_GT(cut->map.segments, 1000u);

  // The whole cell as a map file: its own points are the cell's.
  auto const whole = Stage(Cube().text, Cube().whole);
  ASSERT_TRUE(whole->ok) << whole->printed << whole->error;
  clipper::Map_stats const cell(Cube().density);
  EXPECT_NEAR(whole->map.mean, cell.mean(), 1e-6 * cell.std_dev());
  EXPECT_NEAR(whole->map.sigma, cell.std_dev(), 1e-5 * cell.std_dev());
  EXPECT_EQ(whole->map.points, static_cast<std::size_t>(g.nu()) * g.nv() * g.nw());

  auto const mtz = Stage(Cube().text, Cube().refined);
  ASSERT_TRUE(mtz->ok) << mtz->printed << mtz->error;
  XMap const computed(Cube().refined.c_str(), "FWT", "PHWT");
  EXPECT_FLOAT_EQ(static_cast<float>(mtz->map.mean), computed.GetMean());
  EXPECT_FLOAT_EQ(static_cast<float>(mtz->map.sigma), computed.GetStdDev());
  EXPECT_EQ(mtz->map.points, 0u);

  // The stage line says which.
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt");
  qeltest::CommandRun run = RunProgram("--map '" + Cube().cut + "' '" + dir.file("cut.png") + "'", err);
  ASSERT_EQ(run.status, 0) << qeltest::ReadFile(err);
  EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\nMap [^\n]*cut\.map: cell [^\n]*, mean [-0-9.e]+, sigma [0-9.e]+ over )"
                                                    R"(the file's )" + std::to_string(Cube().held) +
                                                    R"( points, contoured at [-0-9.e]+: [0-9]+ segments)")))
      << run.out;
  EXPECT_EQ(qeltest::ReadFile(err), "");
}

// Values of a map file that are not numbers take no part in its statistics; a file that holds
// none is contoured at 0 and says it held no point, not that its statistics are the cell's.
TEST(RibbonSnapshotCrystal, AMapFilesStatisticsLeaveOutWhatIsNotANumber) {
  ASSERT_TRUE(Cube().ok);
  qeltest::ModelDensity const m = qeltest::AtomsOf(Cube().text);
  clipper::Cell const& cell = Cube().density.cell();
  clipper::Grid_sampling const& g = Cube().density.grid_sampling();
  // A box round the model, shifted off the cell's origin, with every third point not a number.
  clipper::Coord_grid const low = clipper::Coord_orth(m.lo[0] - 3, m.lo[1] - 2, m.lo[2] - 4).coord_frac(cell).coord_grid(g);
  clipper::Coord_grid const high = clipper::Coord_orth(m.hi[0] + 4, m.hi[1] + 3, m.hi[2] + 2).coord_frac(cell).coord_grid(g);
  qeltest::TempDir dir;
  std::string const holed = dir.file("holed.map"), blank = dir.file("blank.map");
  double sum = 0.0;
  std::vector<double> held;
  for (bool none : {false, true}) {
    clipper::NXmap<double> box(cell, g, clipper::Grid_range(low, high));
    long i = 0;
    for (int u = low.u(); u <= high.u(); ++u)
      for (int v = low.v(); v <= high.v(); ++v)
        for (int w = low.w(); w <= high.w(); ++w, ++i) {
          clipper::Coord_grid const c(u, v, w);
          double const value = none || i % 3 == 1 ? std::nan("") : Cube().density.get_data(c);
          box.set_data(c - low, value);
          if (!none && std::isfinite(value)) sum += value, held.push_back(value);
        }
    xtalbridge::DensityMapFile file;
    file.open_write(none ? blank : holed);
    file.set_cell(cell);
    file.export_nxmap(box);
    file.close_write();
  }
  double const mean = sum / held.size();
  double squares = 0.0;
  for (double v : held) squares += (v - mean) * (v - mean);
  double const sigma = std::sqrt(squares / held.size());
  ASSERT_GT(sigma, 0.0);

  auto const drawn = Stage(Cube().text, holed);
  ASSERT_TRUE(drawn->ok) << drawn->printed << drawn->error;
  EXPECT_EQ(drawn->map.points, held.size());
  EXPECT_NEAR(drawn->map.mean, mean, 1e-6 * sigma);
  EXPECT_NEAR(drawn->map.sigma, sigma, 1e-6 * sigma);
  EXPECT_NEAR(drawn->map.level, mean + sigma, 1e-6 * sigma);

  // A file holding no number has nothing to contour: it is refused, not drawn as no wire.
  auto const empty = Stage(Cube().text, blank);
  EXPECT_FALSE(empty->ok);
  EXPECT_EQ(empty->outcome, Snapshot::MapOutcome::kUnreadable);
  EXPECT_EQ(empty->error, "it holds no finite value");
  EXPECT_EQ(empty->map.points, 0u);
  EXPECT_EQ(empty->map.segments, 0u);
  std::string const err = dir.file("err.txt");
  qeltest::CommandRun run = RunProgram("--map '" + blank + "' '" + dir.file("blank.png") + "'", err);
  EXPECT_EQ(run.status, 1 << 8) << run.out;
  EXPECT_EQ(qeltest::ReadFile(err), "ribbon_snapshot: cannot read map " + blank + ": it holds no finite value\n");
  EXPECT_EQ(run.out.find("Wrote"), std::string::npos) << run.out;
}

// The figures of a map file's own points as the main job took them from a read of its own: the
// file's box as a box of doubles, x slowest and z fastest, finite values only, the deviation
// summed about the mean.
struct OwnFigures {
  std::size_t points = 0;
  double mean = 0.0, sigma = 0.0;
};
OwnFigures OwnPoints(std::string const& path) {
  clipper::NXmap<double> box;
  xtalbridge::DensityMapFile in;
  in.open_read(path);
  in.import_nxmap(box);
  in.close_read();
  OwnFigures f;
  double sum = 0.0, squares = 0.0;
  for (clipper::NXmap<double>::Map_reference_index ix = box.first(); !ix.last(); ix.next())
    if (std::isfinite(box[ix])) sum += box[ix], ++f.points;
  f.mean = f.points ? sum / static_cast<double>(f.points) : 0.0;
  for (clipper::NXmap<double>::Map_reference_index ix = box.first(); !ix.last(); ix.next())
    if (std::isfinite(box[ix])) squares += (box[ix] - f.mean) * (box[ix] - f.mean);
  f.sigma = f.points ? std::sqrt(squares / static_cast<double>(f.points)) : 0.0;
  return f;
}

// A box of a map file through the file library, x along columns: the space group by its number
// alone, the value of each point (x, y, z) given.
template <class Value>
void WriteMapBox(std::string const& path, float const cell[6], int const sampling[3], int const start[3],
                 int const dim[3], int spacegroup, Value value) {
  MapFile* map = zerv_cmap_open(path.c_str(), 1);
  ASSERT_NE(map, nullptr);
  int const order[3] = {1, 2, 3};
  zerv_cmap_set_cell(map, cell);
  zerv_cmap_set_grid(map, sampling);
  zerv_cmap_set_origin(map, start);
  zerv_cmap_set_order(map, order);
  zerv_cmap_set_dim(map, dim);
  zerv_cmap_set_spacegroup(map, spacegroup);
  zerv_cmap_set_datamode(map, ZERV_FLOAT32);
  std::vector<float> section(static_cast<std::size_t>(dim[0]) * dim[1]);
  for (int z = 0; z < dim[2]; ++z) {
    std::size_t i = 0;
    for (int y = 0; y < dim[1]; ++y)
      for (int x = 0; x < dim[0]; ++x) section[i++] = value(start[0] + x, start[1] + y, start[2] + z);
    ASSERT_EQ(zerv_cmap_write_section(map, section.data()), 1);
  }
  zerv_cmap_close(map);
}

// The map and the statistics of the file's points come from one read: the stage's figures are
// those of the file's own points to the last bit, whether the map holds every point of the file
// (a part of the cell, the whole cell, a box past the cell whose repeats agree, points that are
// not numbers, a space group's mates) or not (repeats a cell apart that differ, mates that
// differ), and a file of no finite value is refused for that before anything else.
TEST(RibbonSnapshotCrystal, AMapFilesFiguresAreThoseOfItsOwnPointsFromOneRead) {
  ASSERT_TRUE(Cube().ok);
  clipper::Xmap<float> const& density = Cube().density;
  clipper::Grid_sampling const& g = density.grid_sampling();
  clipper::Cell const& c = density.cell();
  float const cube[6] = {float(c.a()), float(c.b()), float(c.c()), 90, 90, 90};
  int const sampling[3] = {g.nu(), g.nv(), g.nw()};
  auto periodic = [&](int x, int y, int z) { return density.get_data(clipper::Coord_grid(x, y, z)); };
  qeltest::TempDir dir;
  std::string const past = dir.file("past.map"), holed = dir.file("holed.map"), differing = dir.file("differing.map");
  int const start[3] = {-3, 2, -5}, dim[3] = {g.nu() + 6, g.nv() / 2, g.nw() + 9};
  WriteMapBox(past, cube, sampling, start, dim, 1, periodic);
  WriteMapBox(holed, cube, sampling, start, dim, 1, [&](int x, int y, int z) {
    return (x + y + z) % 5 == 0 ? std::nanf("") : periodic(x, y, z);
  });
  // The repeats a cell over along x hold more than the first.
  WriteMapBox(differing, cube, sampling, start, dim, 1,
              [&](int x, int y, int z) { return periodic(x, y, z) + (x >= g.nu() - 3 ? 0.125f : 0.0f); });

  // P 31 2 1: a cell's map of the space group, then with one mate changed.
  clipper::Spacegroup const trigonal(clipper::Spgr_descr(152));
  float const hexagonal[6] = {40, 40, 55, 90, 90, 120};
  clipper::Xmap<float> mates(trigonal, clipper::Cell(clipper::Cell_descr(40, 40, 55, 90, 90, 120)),
                             clipper::Grid_sampling(24, 24, 30));
  int k = 0;
  for (clipper::Xmap<float>::Map_reference_index ix = mates.first(); !ix.last(); ix.next())
    mates[ix] = std::sin(0.37f * static_cast<float>(k++));
  int const trigonal_sampling[3] = {24, 24, 30}, trigonal_start[3] = {0, 0, 0}, trigonal_dim[3] = {24, 24, 30};
  std::string const agreeing = dir.file("agreeing.map"), spoilt = dir.file("spoilt.map");
  auto of_mates = [&](int x, int y, int z) { return mates.get_data(clipper::Coord_grid(x, y, z)); };
  WriteMapBox(agreeing, hexagonal, trigonal_sampling, trigonal_start, trigonal_dim, 152, of_mates);
  WriteMapBox(spoilt, hexagonal, trigonal_sampling, trigonal_start, trigonal_dim, 152,
              [&](int x, int y, int z) { return of_mates(x, y, z) + (x == 5 && y == 7 ? 1.0f : 0.0f); });

  for (std::string const& file : {Cube().cut, Cube().whole, past, holed, differing, agreeing, spoilt}) {
    SCOPED_TRACE(file);
    OwnFigures const own = OwnPoints(file);
    ASSERT_GT(own.sigma, 0.0);
    auto const drawn = Stage(Cube().text, file);
    EXPECT_EQ(drawn->outcome, Snapshot::MapOutcome::kDrawn) << drawn->printed << drawn->error;
    EXPECT_EQ(drawn->map.points, own.points);
    EXPECT_EQ(drawn->map.mean, own.mean);
    EXPECT_EQ(drawn->map.sigma, own.sigma);
    EXPECT_EQ(drawn->map.level, own.mean + own.sigma);
  }

  // No finite value, in a sampling that does not suit the space group: refused as holding none.
  std::string const unsuited = dir.file("unsuited.map"), unsuited_blank = dir.file("unsuited_blank.map");
  int const odd[3] = {24, 24, 31};
  WriteMapBox(unsuited, hexagonal, odd, trigonal_start, odd, 152, [](int x, int, int) { return float(x % 7); });
  WriteMapBox(unsuited_blank, hexagonal, odd, trigonal_start, odd, 152, [](int, int, int) { return std::nanf(""); });
  auto const blank = Stage(Cube().text, unsuited_blank);
  EXPECT_EQ(blank->outcome, Snapshot::MapOutcome::kUnreadable);
  EXPECT_EQ(blank->error, "it holds no finite value");
  auto const numbers = Stage(Cube().text, unsuited);
  EXPECT_EQ(numbers->outcome, Snapshot::MapOutcome::kUnreadable);
  EXPECT_NE(numbers->error.find("does not suit space group"), std::string::npos) << numbers->error;

  // No finite value in a few points of a cell whose map would not fit in the memory at hand
  // (500^3 points, within 600 MB of address space, of which the picture's context takes more
  // than 300 before the map is read): refused as holding none, not for the memory.
  // AddressSanitizer reserves far more for its shadow memory: there the run is not limited.
  std::string const vast = dir.file("vast_blank.map");
  float const cube_cell[6] = {500, 500, 500, 90, 90, 90};
  int const vast_sampling[3] = {500, 500, 500}, corner[3] = {0, 0, 0}, few[3] = {4, 4, 4};
  WriteMapBox(vast, cube_cell, vast_sampling, corner, few, 1, [](int, int, int) { return std::nanf(""); });
#ifdef __SANITIZE_ADDRESS__
  std::string const limit = "";
#else
  std::string const limit = "ulimit -v 600000; ";
#endif
  std::string const err = dir.file("err.txt");
  qeltest::CommandRun const run =
      qeltest::RunCommand(limit + "env -u DISPLAY -u WAYLAND_DISPLAY '" RIBBON_SNAPSHOT "' --map '" + vast + "' '" +
                          dir.file("vast.png") + "' 2>'" + err + "'");
  EXPECT_EQ(run.status, 1 << 8) << run.out;
  EXPECT_EQ(qeltest::ReadFile(err), "ribbon_snapshot: cannot read map " + vast + ": it holds no finite value\n");
}

// Without --columns a refinement file's 2mFo-DFc map, FWT with PHWT (refmac) or 2FOFCWT with
// PH2FOFCWT (phenix), is taken when both are there; else an amplitude followed directly by a
// phase of its dataset; else the first amplitude and the first phase; a difference map's never.
// Named columns are taken as named.
TEST(RibbonSnapshotCrystal, ARefinementFilesMapColumnsComeFirst) {
  ASSERT_TRUE(Cube().ok);
  qeltest::TempDir dir;
  struct Case {
    std::vector<MtzColumn> columns;
    std::string named, expected;
    std::string paths = "";  // the columns' paths where their labels are not the file's only ones
  };
  Case const cases[] = {
      {{{"FP", "F", 0.5}, {"SIGFP", "Q"}, {"PHIC", "P"}, {"FOM", "W"}, {"FWT", "F"}, {"PHWT", "P"}}, "", "FWT,PHWT"},
      {{{"PHWT", "P"}, {"FP", "F", 0.5}, {"PHIC", "P"}, {"FWT", "F"}}, "", "FWT,PHWT"},
      {{{"FP", "F", 0.5}, {"SIGFP", "Q"}, {"PHIC", "P"}, {"FOM", "W"}, {"FWT", "F"}}, "", "FP,PHIC"},
      {{{"FP", "F", 0.5}, {"PHIC", "P"}, {"PHWT", "P"}}, "", "FP,PHIC"},
      // Columns of those names but not of those types are no map's.
      {{{"FP", "F", 0.5}, {"PHIC", "P"}, {"FWT", "W"}, {"PHWT", "P"}}, "", "FP,PHIC"},
      {{{"FP", "F", 0.5}, {"PHIC", "P"}, {"FWT", "F"}, {"PHWT", "W"}}, "", "FP,PHIC"},
      {{{"FP", "F", 0.5}, {"SIGFP", "Q"}, {"PHIC", "P"}, {"FOM", "W"}, {"FWT", "F"}, {"PHWT", "P"}}, "FP,PHIC", "FP,PHIC"},
      // As phenix writes them: observed amplitudes, then the 2mFo-DFc and mFo-DFc maps.
      {{{"FOBS", "F", 0.5}, {"SIGFOBS", "Q"}, {"2FOFCWT", "F"}, {"PH2FOFCWT", "P"}, {"FOFCWT", "F", 0.25},
        {"PHFOFCWT", "P"}},
       "",
       "2FOFCWT,PH2FOFCWT"},
      {{{"FP", "F", 0.5}, {"SIGFP", "Q"}, {"FC", "F"}, {"PHIC", "P"}}, "", "FC,PHIC"},
      {{{"FP", "F", 0.5}, {"FC", "F"}, {"PHIC", "P"}}, "", "FC,PHIC"},
      // A difference map's pair directly after the observations is passed over, as refmac and
      // buster label it.
      {{{"FP", "F", 0.5}, {"DELFWT", "F", 0.25}, {"PHDELWT", "P"}, {"PHIC", "P"}}, "", "FP,PHIC"},
      {{{"FOBS", "F", 0.5}, {"FOFCWT", "F", 0.25}, {"PHFOFCWT", "P"}, {"FC", "F"}, {"PHIC", "P"}}, "", "FC,PHIC"},
      {{{"FP", "F", 0.5}, {"DELFWT", "F", 0.25}, {"PHDELWT", "P"}}, "DELFWT,PHDELWT", "DELFWT,PHDELWT"},
      // An amplitude and a phase of two datasets, one beside the other, are no pair.
      {{{"FP", "F", 0.5, "observed"}, {"FC", "F", 0.25, "observed"}, {"PHIB", "P", 1.0, "phased"},
        {"FB", "F", 1.0, "phased"}, {"PHB", "P", 1.0, "phased"}},
       "",
       "FB,PHB"},
      // Two refinements' maps: FWT and PHWT of one dataset, not the first FWT and the first PHWT.
      {{{"FWT", "F", 0.5, "first"}, {"FWT", "F", 1.0, "second"}, {"PHWT", "P", 1.0, "second"}},
       "",
       "FWT,PHWT",
       "/model/second/FWT,/model/second/PHWT"},
  };
  int n = 0;
  for (Case const& c : cases) {
    std::string const mtz = dir.file("case" + std::to_string(++n) + ".mtz");
    SCOPED_TRACE(mtz);
    ASSERT_TRUE(WriteMtz(Cube().density, kP1, c.columns, mtz));
    auto const drawn = Stage(Cube().text, mtz, c.named);
    ASSERT_TRUE(drawn->ok) << drawn->printed << drawn->error;
    EXPECT_EQ(drawn->map.columns, c.expected);
    // The map drawn is that of the columns named: FP holds half the amplitudes.
    std::string const from = c.paths.empty() ? c.expected : c.paths;
    std::size_t const comma = from.find(',');
    XMap const computed(mtz.c_str(), from.substr(0, comma).c_str(), from.substr(comma + 1).c_str());
    EXPECT_FLOAT_EQ(static_cast<float>(drawn->map.sigma), computed.GetStdDev());
  }
}

// A phase column that is not of type P or an amplitude not of type F, G or D is refused by the
// map's reading, naming the column and its type, and a column the file does not hold naming it:
// one line, status 1, nothing written, that names the file's amplitude and phase columns.
TEST(RibbonSnapshotCrystal, ColumnsOfTheWrongTypeAreRefused) {
  ASSERT_TRUE(Cube().ok);
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt"), png = dir.file("out.png");
  struct Case {
    char const* columns;
    char const* column;
    char const* type;
  };
  for (Case const& c : {Case{"FP,FOM", "FOM", "W"}, Case{"SIGFP,PHIC", "SIGFP", "Q"}, Case{"FX,PHX", "FX", ""},
                        Case{"FP,PHX", "PHX", ""}}) {
    SCOPED_TRACE(c.columns);
    qeltest::CommandRun run =
        RunProgram("--map '" + Cube().refined + "' --columns " + c.columns + " '" + png + "' '" + kDefaultEntry + "'", err);
    std::string const said = qeltest::ReadFile(err);
    EXPECT_EQ(ExitCode(run.status), 1) << run.out << said;
    std::string const start = "ribbon_snapshot: cannot read map " + Cube().refined + ": ";
    EXPECT_EQ(said.rfind(start, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    std::string const text = said.substr(std::min(said.size(), start.size()));
    EXPECT_NE(text.find(c.column), std::string::npos) << said;
    if (*c.type) {
      EXPECT_TRUE(std::regex_search(text, std::regex(std::string("(^|[^A-Za-z])") + c.type + "([^A-Za-z]|$)"))) << said;
    }
    EXPECT_NE(text.find("its amplitude columns (type F): FP, FWT; its phase columns (type P): PHIC, PHWT\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(run.out.find("Wrote"), std::string::npos) << run.out;
  }
}

// An MTZ file whose amplitudes are an anomalous pair's (types G) and their difference (type D):
// without --columns refused before any stage line, naming the columns --columns takes, by type
// (one without any of those types says so); drawn from those named.
// The same file given as the model is refused as an MTZ file, before any stage line.
TEST(RibbonSnapshotCrystal, AnomalousAmplitudesAreListedAndDrawnWhenNamed) {
  ASSERT_TRUE(Cube().ok);
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt"), png = dir.file("out.png"), mtz = dir.file("anomalous.mtz");
  ASSERT_TRUE(WriteMtz(Cube().density, kP1,
                       {{"F(+)", "G"}, {"SIGF(+)", "L"}, {"F(-)", "G"}, {"SIGF(-)", "L"}, {"DANO", "D", 0.5}, {"PHIC", "P"}},
                       mtz));
  // A file without amplitudes of any of those types.
  std::string const phases = dir.file("phases.mtz");
  ASSERT_TRUE(WriteMtz(Cube().density, kP1, {{"FOM", "W"}, {"PHIC", "P"}}, phases));
  struct Case {
    std::string arguments, said;
    int status;
  };
  std::string const map = "--map '" + mtz + "' ";
  std::string const rest = " '" + png + "' '" + kDefaultEntry + "'";
  for (Case const& c :
       {Case{map + rest,
             "ribbon_snapshot: cannot read map " + mtz +
                 ": no column of type F and one of type P; its amplitude columns (type G): F(+), F(-); (type D): DANO; "
                 "its phase columns (type P): PHIC\n",
             1},
        Case{"--map '" + phases + "' " + rest,
             "ribbon_snapshot: cannot read map " + phases +
                 ": no column of type F and one of type P; its amplitude columns (types F, G, D): none; "
                 "its phase columns (type P): PHIC\n",
             1},
        Case{map + "--columns 'F(+),PHIC'" + rest, "", 0}, Case{map + "--columns 'DANO,PHIC'" + rest, "", 0},
        Case{"'" + png + "' '" + mtz + "'", "ribbon_snapshot: cannot read " + mtz + ": it is an MTZ file, to be given with --map\n",
             1}}) {
    SCOPED_TRACE(c.arguments);
    qeltest::CommandRun const run = RunProgram(c.arguments, err);
    EXPECT_EQ(ExitCode(run.status), c.status);
    EXPECT_EQ(qeltest::ReadFile(err), c.said);
    if (c.status == 0) {
      EXPECT_NE(run.out.find("Map " + mtz + " (columns "), std::string::npos) << run.out;
    } else {
      // Refused from the header, before the first stage line.
      EXPECT_EQ(run.out, "");
    }
  }
  // Read as a model it would be a file of unknown type: refused before the first stage line.
  qeltest::CommandRun const model = RunProgram("'" + png + "' '" + mtz + "'", err);
  EXPECT_EQ(model.out, "");
}

// Columns named with --columns that the MTZ file does not hold, by label, are refused from its
// header before the coordinates are read, in the words of the default columns' refusal and with
// its listing; a path, labels it holds and patterns ("FW*") that match one of them, as the file
// library matches them, pass on to the map's reading.
TEST(RibbonSnapshotCrystal, NamedColumnsTheFileLacksAreRefusedFromItsHeader) {
  ASSERT_TRUE(Cube().ok);
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt"), png = dir.file("out.png");
  std::string const listing = "its amplitude columns (type F): FP, FWT; its phase columns (type P): PHIC, PHWT\n";
  std::string const refused = "ribbon_snapshot: cannot read map " + Cube().refined + ": ";
  struct Case {
    char const* columns;
    std::string said;  // empty: drawn
  };
  for (Case const& c : {Case{"FX,PHWT", refused + "no column FX; " + listing},
                        Case{"FWT,PHX", refused + "no column PHX; " + listing},
                        Case{"FX,PHX", refused + "no columns FX and PHX; " + listing},
                        Case{"FX,FX", refused + "no column FX; " + listing},
                        Case{"fwt,phwt", refused + "no columns fwt and phwt; " + listing},
                        Case{"FX*,PHWT", refused + "no column FX*; " + listing},
                        Case{"FWT,PHWT", ""}, Case{"/model/refined/FWT,/model/refined/PHWT", ""},
                        Case{"FW*,PHW*", ""}, Case{"*WT,PHWT", ""}}) {
    SCOPED_TRACE(c.columns);
    qeltest::CommandRun const run = RunProgram(
        "--map '" + Cube().refined + "' --columns '" + c.columns + "' '" + png + "' '" + kDefaultEntry + "'", err);
    std::string const said = qeltest::ReadFile(err);
    if (c.said.empty()) {
      EXPECT_EQ(ExitCode(run.status), 0) << said;
      EXPECT_NE(run.out.find("Map " + Cube().refined + " (columns " + c.columns + ")"), std::string::npos) << run.out;
      continue;
    }
    EXPECT_EQ(ExitCode(run.status), 1);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(png));
  }
}

// A model whose own cell differs from the map's by more than 1 % in an edge or 1 degree in an
// angle is warned of, once, naming both cells; the picture is drawn all the same. A model without
// a cell, or with the unit cube that files without a crystal carry, is not.
TEST(RibbonSnapshotCrystal, AModelOfAnotherCrystalIsWarnedOf) {
  ASSERT_TRUE(Cube().ok);
  double const a = Cube().density.cell().a();
  struct Case {
    std::string header;
    bool warned;
  };
  Case const cases[] = {
      {"", false},
      {Cryst1(a, a, a, 90, 90, 90), false},
      {Cryst1(a * 1.009, a * 0.992, a, 90.9, 89.2, 90), false},
      {Cryst1(a, a, a * 1.02, 90, 90, 90), true},
      {Cryst1(a, a * 0.98, a, 90, 90, 90), true},
      {Cryst1(a, a, a, 90, 90, 91.5), true},
      {Cryst1(a, a, a, 88.5, 90, 90), true},
      {Cryst1(1, 1, 1, 90, 90, 90), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.header);
    std::string const text = c.header + Cube().text;
    for (std::string const& map : {Cube().whole, Cube().refined}) {
      auto const drawn = Stage(text, map);
      ASSERT_TRUE(drawn->ok) << drawn->printed << drawn->error;
      EXPECT_EQ(!drawn->map.warning.empty(), c.warned) << drawn->map.warning;
      EXPECT_GT(drawn->map.segments, 1000u);
    }
  }

  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt"), model = dir.file("other.pdb");
  qeltest::WriteFile(model, Cryst1(a, a, 1.05 * a, 90, 90, 120) + Cube().text);
  qeltest::CommandRun run = RunProgram("--map '" + Cube().refined + "' '" + dir.file("other.png") + "' '" + model + "'", err);
  ASSERT_EQ(run.status, 0) << qeltest::ReadFile(err);
  char cells[160];
  std::snprintf(cells, sizeof cells, "%.2f %.2f %.2f 90.00 90.00 90.00[^\n]*%.2f %.2f %.2f 90.00 90.00 120.00", a, a, a, a,
                a, 1.05 * a);
  std::string const said = qeltest::ReadFile(err);
  EXPECT_TRUE(std::regex_search(said, std::regex(std::string("^ribbon_snapshot: warning: [^\n]*") + cells + "[^\n]*\n$")))
      << said;
  EXPECT_NE(run.out.find("\nWrote "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" over the cell, contoured at "), std::string::npos) << run.out;
}

// A C-terminal residue named as deposited files name it (O and OXT) carries the table's
// C-terminal charges on those two atoms, and a metal in a residue of its own the table's charge of
// that metal, whatever its atom's name; a metal the table does not know, and metals that share a
// residue, none. A model in which nothing is charged says so.
TEST(RibbonSnapshotCrystal, ChargesFollowTheNamesOfDepositedFiles) {
  std::string text = Placed(0.0, clipper::Coord_orth(0, 0, 0));
  char line[96];
  auto const record = [&](char const* kind, int serial, char const* name, char const* residue, int seq, double x, double y,
                          double z, char const* element) {
    std::snprintf(line, sizeof line, "%-6s%5d %-4s %3s J%4d    %8.3f%8.3f%8.3f  1.00 20.00          %2s\n", kind, serial,
                  name, residue, seq, x, y, z, element);
    return std::string(line);
  };
  // OXT beside the last residue's C, the metals off the model's sides.
  qeltest::ModelDensity const m = qeltest::AtomsOf(text);
  std::size_t const c = text.find("  C   ARG J 136");
  ASSERT_NE(c, std::string::npos);
  double const cx = std::stod(text.substr(c + 18, 8)), cy = std::stod(text.substr(c + 26, 8)),
               cz = std::stod(text.substr(c + 34, 8));
  std::string const charged = text + record("ATOM", 291, " OXT", "ARG", 136, cx + 0.7, cy + 0.4, cz - 1.0, "O") +
                              record("HETATM", 292, "ZN", "ZN", 201, m.lo[0] - 2.5, 0.0, 0.0, "ZN") +
                              record("HETATM", 293, "CU", "CU1", 202, 0.0, m.hi[1] + 2.5, 0.0, "CU") +
                              record("HETATM", 294, "NA", "NA", 203, 0.0, 0.0, m.hi[2] + 2.5, "NA") +
                              record("HETATM", 295, "ZN1", "ZN", 204, 0.0, m.lo[1] - 2.5, 0.0, "ZN") +
                              record("HETATM", 296, "CU1", "CUA", 205, 0.0, 0.0, m.lo[2] - 2.5, "CU") +
                              record("HETATM", 297, "CU2", "CUA", 205, 0.0, 0.0, m.lo[2] - 5.0, "CU") + "END\n";
  auto const drawn = Stage(charged, "", "", true);
  ASSERT_TRUE(drawn->ok) << drawn->printed << drawn->error;

  CXXChargeTable table;
  auto const aligned = [](std::string const& name) { return (" " + name + "   ").substr(0, 4); };
  int charged_atoms = 0;
  mmdb::PPAtom atoms = nullptr;
  int n = 0;
  drawn->snapshot.Molecule().GetAtomTable(atoms, n);
  for (int i = 0; i < n; ++i) {
    if (!atoms[i]) continue;
    std::string const residue = atoms[i]->GetResName(), name = Trimmed(atoms[i]->name);
    int const seq = atoms[i]->GetSeqNum();
    double expected = table.getCharge(residue, aligned(name));
    if (seq == 136 && name == "O") expected = -0.5;
    if (seq == 136 && name == "OXT") expected = -0.5;
    if (seq >= 201) expected = residue == "NA" || residue == "CUA" ? 0.0 : 2.0;
    EXPECT_DOUBLE_EQ(atoms[i]->charge, expected) << residue << " " << seq << " " << name;
    charged_atoms += expected != 0.0;
  }
  EXPECT_EQ(drawn->surface.charged, charged_atoms);
  EXPECT_GT(drawn->surface.high, 0.0);

  // Without the charged residues and the C terminus nothing is charged: the stage line says so.
  std::string neutral;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t const end = text.find('\n', at);
    std::string const l = text.substr(at, end - at + 1);
    at = end == std::string::npos ? text.size() : end + 1;
    std::string const residue = l.size() > 20 ? l.substr(17, 3) : "";
    if (residue != "ASP" && residue != "GLU" && residue != "LYS" && residue != "ARG") neutral += l;
  }
  qeltest::TempDir dir;
  std::string const err = dir.file("err.txt");
  for (bool none : {false, true}) {
    SCOPED_TRACE(none);
    qeltest::WriteFile(dir.file("model.pdb"), none ? neutral : charged);
    qeltest::CommandRun run = RunProgram("--surface '" + dir.file("out.png") + "' '" + dir.file("model.pdb") + "'", err);
    ASSERT_EQ(run.status, 0) << qeltest::ReadFile(err);
    std::smatch surface;
    ASSERT_TRUE(std::regex_search(run.out, surface, std::regex("\nSurface: [^\n]*\n"))) << run.out;
    EXPECT_EQ(surface.str().find(", no atom carries a charge (") != std::string::npos, none) << surface.str();
  }
}

}  // namespace
