// The main job on generated protein-like structures (chains of 500 residues); argument: the number
// of residues. Pipeline: from reading the coordinate file to the written picture and POV-Ray
// scene, each iteration also releasing what it built. Scene: the POV-Ray write alone, of a scene
// built once, with the file's size.
// The surface and the map on a compact structure of real residues instead (a generated chain is
// hundreds of A long, and the box cut from its map more than the contouring takes): copies of
// mustang-testdata's entries 22 A apart on a cubic lattice; argument: the number of copies (32:
// 928 residues, 7,746 atoms). PipelineLayered: the whole job with the surface and the density of
// a map file written from the structure. Surface and Map: those stages alone (the surface with its
// potential; the map read and contoured), each on a freshly built scene; MapFromMtz: the map stage
// on the structure factors of that density instead, the map computed by FFT. MapOblique: the map
// stage in a trigonal cell (below). Stages: the whole job on 1 to 64 copies of an entry of about
// 1,500 atoms, each stage's milliseconds a counter (below), and on 32 of them in mmCIF
// (StagesCif); ReadStage: the read stage alone on those 32 copies, in PDB and in mmCIF.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "examples/ribbon_snapshot/snapshot.h"
#include "molecule/mman_manager.h"
#include "tests/examples/density_fixture.h"
#include "tests/examples/entry_copies.h"
#include "tests/examples/staged.h"
#include "tests/harness/capture.h"
#include "tests/molecule/generated_protein.h"

namespace {

// The mustang-testdata entries' paths in name order.
std::vector<std::string> Entries() {
  std::vector<std::string> entries;
  std::error_code missing;
  for (auto const& e : std::filesystem::directory_iterator("/usr/share/doc/mustang-testdata/examples/pdbs", missing))
    if (e.path().extension() == ".pdb") entries.push_back(e.path().string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// An entry's ATOM records with their coordinates, moved so that their centre stands at `at`.
struct AtomLine {
  std::string line;
  double p[3];
};
std::vector<AtomLine> CentredAt(std::string const& entry, double const at[3]) {
  std::vector<std::string> lines;
  std::istringstream in(qeltest::ReadFile(entry));
  double centre[3] = {0, 0, 0};
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ATOM", 0) == 0 && line.size() >= 54) {
      lines.push_back(line);
      for (int a = 0; a < 3; ++a) centre[a] += std::atof(line.substr(30 + 8 * a, 8).c_str());
    }
  std::vector<AtomLine> atoms;
  for (std::string const& line : lines) {
    AtomLine atom{line, {}};
    for (int a = 0; a < 3; ++a) atom.p[a] = std::atof(line.substr(30 + 8 * a, 8).c_str()) - centre[a] / lines.size() + at[a];
    atoms.push_back(atom);
  }
  return atoms;
}

// The side of the least cubic lattice that holds that many copies.
int LatticeSide(int copies) {
  int side = 1;
  while (side * side * side < copies) ++side;
  return side;
}

// The ATOM records of the entries, each copy centred on its lattice point with a chain of its own.
std::string Copies(int copies) {
  std::vector<std::string> const entries = Entries();
  if (entries.empty()) return "";
  int const side = LatticeSide(copies);
  char const chains[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text;
  int serial = 0;
  for (int k = 0; k < copies && k < 62; ++k) {
    double const at[3] = {22.0 * (k % side), 22.0 * (k / side % side), 22.0 * (k / (side * side))};
    for (AtomLine const& atom : CentredAt(entries[std::size_t(k) % entries.size()], at)) {
      std::string const& line = atom.line;
      double const* p = atom.p;
      char head[40];
      std::snprintf(head, sizeof head, "ATOM  %5d ", ++serial % 100000);
      char xyz[32];
      std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f%8.3f", p[0], p[1], p[2]);
      text += head + line.substr(12, 9) + chains[k] + line.substr(22, 8) + xyz + line.substr(54) + "\n";
    }
    text += "TER\n";
  }
  return text + "END\n";
}

struct Files {
  // A generated protein of that many residues, or that many copies of the real entries.
  explicit Files(int size, bool copies = false) {
    std::string const stem = "/tmp/ribbon_snapshot_bench_" + std::to_string(getpid());
    pdb = stem + ".pdb";
    png = stem + ".png";
    pov = stem + ".pov";
    if (copies) {
      qeltest::WriteFile(pdb, Copies(size));
      return;
    }
    CMMANManager generated;
    qeltest::GenerateProtein(generated, size, 500);
    generated.WritePDBASCII(pdb.c_str());
  }
  ~Files() {
    for (std::string const* f : {&pdb, &png, &pov, &map, &mtz}) std::remove(f->c_str());
  }
  // The structure factors of that density to 2 A as an MTZ file, written once: the stage
  // computes its map by FFT.
  std::string const& Mtz() {
    if (mtz.empty()) {
      mtz = pdb + ".mtz";
      if (!qeltest::WriteMtzFile(qeltest::DensityOf(qeltest::AtomsOf(qeltest::ReadFile(pdb))), mtz)) mtz.clear();
    }
    return mtz;
  }
  // The structure's density as a map file, written once.
  std::string const& Map() {
    if (map.empty()) {
      map = pdb + ".map";
      qeltest::WriteMapFile(qeltest::DensityOf(qeltest::AtomsOf(qeltest::ReadFile(pdb))), map);
    }
    return map;
  }
  std::string pdb, png, pov, map, mtz;
};

bool Built(Snapshot& snapshot, std::string const& pdb, benchmark::State& state,
           char const* unread = "the generated structure cannot be read") {
  if (qeltest::ReadAndBuild(snapshot, pdb)) return true;
  state.SkipWithError(unread);
  return false;
}

bool Layered(Snapshot& snapshot, Files& files, benchmark::State& state) {
  Snapshot::SurfaceSummary surface;
  Snapshot::MapSummary map;
  std::string error;
  if (!snapshot.BuildSurface(surface, error)) {
    state.SkipWithError(("the surface cannot be coloured: " + error).c_str());
    return false;
  }
  if (snapshot.LoadMap(files.Map(), "", map, error) != Snapshot::MapOutcome::kDrawn) {
    state.SkipWithError(("the map cannot be drawn: " + error).c_str());
    return false;
  }
  return true;
}

bool Prepare(Snapshot& snapshot, Files const& files, benchmark::State& state) {
  if (!Built(snapshot, files.pdb, state)) return false;
  if (!snapshot.WritePicture(files.png)) {
    state.SkipWithError("the picture cannot be written");
    return false;
  }
  return true;
}

void Pipeline(benchmark::State& state) {
  int const residues = static_cast<int>(state.range(0));
  Files const files(residues);
  for (auto _ : state) {
    Snapshot snapshot;
    if (!Prepare(snapshot, files, state)) break;
    if (!snapshot.WritePovray(files.pov)) {
      state.SkipWithError("the scene cannot be written");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * residues);
}
BENCHMARK(Pipeline)->Arg(927)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void Scene(benchmark::State& state) {
  int const residues = static_cast<int>(state.range(0));
  Files const files(residues);
  Snapshot snapshot;
  if (!Prepare(snapshot, files, state)) return;
  for (auto _ : state) {
    if (!snapshot.WritePovray(files.pov)) {
      state.SkipWithError("the scene cannot be written");
      break;
    }
  }
  double const bytes = static_cast<double>(std::filesystem::file_size(files.pov));
  state.counters["scene_MB"] = bytes / 1e6;
  state.SetBytesProcessed(static_cast<long>(state.iterations() * bytes));
}
BENCHMARK(Scene)->Arg(927)->Unit(benchmark::kMillisecond)->Iterations(3);

void PipelineLayered(benchmark::State& state) {
  Files files(static_cast<int>(state.range(0)), true);
  files.Map();
  for (auto _ : state) {
    Snapshot snapshot;
    if (!Built(snapshot, files.pdb, state) || !Layered(snapshot, files, state)) break;
    if (!snapshot.WritePicture(files.png) || !snapshot.WritePovray(files.pov)) {
      state.SkipWithError("the layered scene cannot be written");
      break;
    }
  }
  std::error_code missing;
  state.counters["scene_MB"] = static_cast<double>(std::filesystem::file_size(files.pov, missing)) / 1e6;
}
BENCHMARK(PipelineLayered)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);

// The surface stage on a scene built outside the timing.
void Surface(benchmark::State& state) {
  Files files(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    state.PauseTiming();
    auto snapshot = std::make_unique<Snapshot>();
    bool ok = Built(*snapshot, files.pdb, state);
    state.ResumeTiming();
    if (!ok) break;
    std::string error;
    Snapshot::SurfaceSummary surface;
    ok = snapshot->BuildSurface(surface, error);
    state.counters["triangles"] = surface.triangles;
    if (!ok) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    snapshot.reset();
    state.ResumeTiming();
  }
}

// The process's high-water mark of resident memory (VmHWM), in MB; -1 where it cannot be read.
double PeakMegabytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1.0;
  char line[256];
  double kb = -1.0;
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
  std::fclose(status);
  return kb < 0.0 ? -1.0 : kb / 1024.0;
}

// Lowers the high-water mark to what the process holds now, so that the next reading is the
// peak of what follows.
void ResetPeak() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

// The map stage on a map or MTZ file, the model's scene built afresh outside the timing; with
// the process's peak of resident memory over the stage (peak_MB, the scene's share included).
void MapStage(benchmark::State& state, std::string const& pdb, std::string const& map_file,
              char const* unread = "the generated structure cannot be read") {
  for (auto _ : state) {
    state.PauseTiming();
    auto snapshot = std::make_unique<Snapshot>();
    bool const ok = Built(*snapshot, pdb, state, unread);
    ResetPeak();
    state.ResumeTiming();
    if (!ok) break;
    std::string error;
    Snapshot::MapSummary map;
    if (snapshot->LoadMap(map_file, "", map, error) != Snapshot::MapOutcome::kDrawn) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["segments"] = static_cast<double>(map.segments);
    snapshot.reset();
    state.ResumeTiming();
  }
}

void Map(benchmark::State& state) {
  Files files(static_cast<int>(state.range(0)), true);
  MapStage(state, files.pdb, files.Map());
}
BENCHMARK(Surface)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Map)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);

// The map stage on the MTZ file of the same density: read, FFT, statistics, contouring and
// clipping to the atoms, on a freshly built scene.
void MapFromMtz(benchmark::State& state) {
  Files files(static_cast<int>(state.range(0)), true);
  if (files.Mtz().empty()) {
    state.SkipWithError("the MTZ file cannot be written");
    return;
  }
  MapStage(state, files.pdb, files.Mtz());
}
BENCHMARK(MapFromMtz)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);

// The map stage in a trigonal cell (P 31 2 1, 112 x 112 x 124 A, gamma 120 degrees) sampled for
// 2 A at 1.5 (168 x 168 x 192, 5.4 million points), on 24 copies of the entries (5,838 atoms)
// about a point a third of the way along b: the box of the contouring radius holds most of the
// cell, the atoms' own box a good part less. Argument 0: the whole cell as a map file; 1: the
// MTZ file of its structure factors in the space group, the map computed by FFT.
struct ObliqueFiles {
  ObliqueFiles() {
    std::string const stem = "/tmp/ribbon_snapshot_bench_oblique_" + std::to_string(getpid());
    pdb = stem + ".pdb", map = stem + ".map", mtz = stem + ".mtz";
    clipper::Cell const cell(clipper::Cell_descr(112, 112, 124, 90, 90, 120));
    clipper::Coord_orth const to = clipper::Coord_frac(0.5, 0.3, 0.4).coord_orth(cell);
    std::istringstream in(Copies(24));
    std::string text = "CRYST1  112.000  112.000  124.000  90.00  90.00 120.00 P 31 2 1     6\n";
    char xyz[32];
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("ATOM", 0) == 0) {
        std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f%8.3f", std::stod(line.substr(30, 8)) + to.x(),
                      std::stod(line.substr(38, 8)) + to.y(), std::stod(line.substr(46, 8)) + to.z());
        line.replace(30, 24, xyz);
      }
      text += line + "\n";
    }
    qeltest::WriteFile(pdb, text);
    clipper::Xmap<float> const density =
        qeltest::DensityIn(clipper::Spacegroup(clipper::Spgr_descr(152)), cell, qeltest::AtomsOf(text).atoms);
    qeltest::WriteMapFile(density, map);
    ok = qeltest::WriteMtz(density, qeltest::kP3121, {{"FC", "F"}, {"PHIC", "P"}}, mtz);
  }
  ~ObliqueFiles() {
    for (std::string const* f : {&pdb, &map, &mtz}) std::remove(f->c_str());
  }
  std::string pdb, map, mtz;
  bool ok = false;
};

void MapOblique(benchmark::State& state) {
  static ObliqueFiles const files;
  if (!files.ok) {
    state.SkipWithError("the MTZ file cannot be written");
    return;
  }
  MapStage(state, files.pdb, state.range(0) == 0 ? files.map : files.mtz, "the oblique model cannot be read");
}
BENCHMARK(MapOblique)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// An entry of about 1,500 atoms: the first six mustang-testdata entries side by side, 25 A apart,
// renumbered into one chain; copies of it on a lattice 80 A apart, a chain each (past the 62
// chain ids, a chain's id comes round again with its residues numbered 1000 on).
std::string EntryCopies(int copies) {
  std::vector<std::string> entries = Entries();
  if (entries.size() > 6) entries.resize(6);
  struct Atom {
    AtomLine placed;
    int residue;
  };
  std::vector<Atom> entry;
  int residue = 0;
  for (std::size_t j = 0; j < entries.size(); ++j) {
    double const at[3] = {25.0 * (j % 3), 25.0 * (j / 3), 0};
    std::string key;
    for (AtomLine const& atom : CentredAt(entries[j], at)) {
      if (atom.line.substr(22, 5) != key) key = atom.line.substr(22, 5), ++residue;
      entry.push_back({atom, residue});
    }
  }
  int const side = LatticeSide(copies);
  char const chains[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text;
  int serial = 0;
  for (int k = 0; k < copies && k < 62 * 9; ++k) {
    double const at[3] = {80.0 * (k % side), 80.0 * (k / side % side), 80.0 * (k / (side * side))};
    for (Atom const& atom : entry) {
      char head[64];
      std::snprintf(head, sizeof head, "ATOM  %5d %s%c%4d    %8.3f%8.3f%8.3f", ++serial % 100000,
                    atom.placed.line.substr(12, 9).c_str(), chains[k % 62], atom.residue + 1000 * (k / 62),
                    atom.placed.p[0] + at[0],
                    atom.placed.p[1] + at[1], atom.placed.p[2] + at[2]);
      text += head + atom.placed.line.substr(54) + "\n";
    }
    text += "TER\n";
  }
  return text + "END\n";
}

// The main job's stages on copies of that entry, each stage's milliseconds a counter of its own
// (the iteration's time is their sum); with `cif`, the same atoms in mmCIF. From 1 to 64 copies
// each stage's time should grow no faster than n log n: a doubling of the copies at most doubles
// it and a little more.
void StagesOf(benchmark::State& state, bool cif) {
  int const copies = static_cast<int>(state.range(0));
  std::string const stem = "/tmp/ribbon_snapshot_stages_" + std::to_string(getpid());
  std::string const pdb = stem + (cif ? ".cif" : ".pdb"), png = stem + ".png", pov = stem + ".pov";
  qeltest::WriteFile(pdb, cif ? qeltest::CifTwin(EntryCopies(copies)) : EntryCopies(copies));
  double ms[6] = {0, 0, 0, 0, 0, 0};
  int atoms = 0;
  for (auto _ : state) {
    auto const t0 = std::chrono::steady_clock::now();
    Snapshot snapshot;
    bool ok = snapshot.Read(pdb);
    auto const t1 = std::chrono::steady_clock::now();
    if (ok) benchmark::DoNotOptimize(snapshot.FindBonds());
    auto const t2 = std::chrono::steady_clock::now();
    if (ok) benchmark::DoNotOptimize(snapshot.FindSecondaryStructure());
    auto const t3 = std::chrono::steady_clock::now();
    if (ok) benchmark::DoNotOptimize(snapshot.Build());
    auto const t4 = std::chrono::steady_clock::now();
    ok = ok && snapshot.WritePicture(png);
    auto const t5 = std::chrono::steady_clock::now();
    ok = ok && snapshot.WritePovray(pov);
    auto const t6 = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("the copies cannot be drawn");
      break;
    }
    atoms = snapshot.Atoms();
    auto const at = {t0, t1, t2, t3, t4, t5, t6};
    for (int s = 0; s < 6; ++s)
      ms[s] += std::chrono::duration<double, std::milli>(at.begin()[s + 1] - at.begin()[s]).count();
  }
  char const* const names[] = {"read_ms", "bonds_ms", "secstr_ms", "primitives_ms", "picture_ms", "scene_ms"};
  double const n = std::max<double>(1, static_cast<double>(state.iterations()));
  for (int s = 0; s < 6; ++s) state.counters[names[s]] = ms[s] / n;
  state.counters["atoms"] = atoms;
  std::error_code missing;
  state.counters["scene_MB"] = static_cast<double>(std::filesystem::file_size(pov, missing)) / 1e6;
  for (std::string const* f : {&pdb, &png, &pov}) std::remove(f->c_str());
}
void Stages(benchmark::State& state) { StagesOf(state, false); }
void StagesCif(benchmark::State& state) { StagesOf(state, true); }
BENCHMARK(Stages)->RangeMultiplier(2)->Range(1, 64)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StagesCif)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(5);

// The read stage alone on 32 copies of that entry (47,456 atoms): argument 0, the PDB text; 1,
// the same atoms in mmCIF as the archive lays them out. The mmCIF reading took about 5 times the
// PDB one when the text was parsed twice; mmdb2's own parse and model of it take about 2.2 times,
// the checks and mends around it should add little to that.
void ReadStage(benchmark::State& state) {
  std::string const stem = "/tmp/ribbon_snapshot_read_" + std::to_string(getpid());
  std::string const path = stem + (state.range(0) ? ".cif" : ".pdb");
  std::string const pdb = EntryCopies(32);
  qeltest::WriteFile(path, state.range(0) ? qeltest::CifTwin(pdb) : pdb);
  for (auto _ : state) {
    Snapshot snapshot;
    if (!snapshot.Read(path)) {
      state.SkipWithError("the copies cannot be read");
      break;
    }
    state.counters["atoms"] = snapshot.Atoms();
  }
  std::remove(path.c_str());
}
BENCHMARK(ReadStage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
