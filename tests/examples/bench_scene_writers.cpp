// The POV-Ray writers by primitive kind, in MB of scene text per second, on what the main job
// builds from real entries: the ribbons and the sticks (cylinders and spheres) of 32 copies of
// the default entry, the potential-coloured surface of 1zaa1, and the chicken wire of the
// default entry's density in a trigonal cell (gamma 120 degrees). The sticks and the surface are
// clipped by a box round the model (six planes, as the view's are); the wire is written in the
// picture's own view, whose clip volume the map reads from GL. Text goes to /dev/null: the cost
// is the writers', not the disk's. SceneCopies: the main job's whole scene stage on the copies.
#include <benchmark/benchmark.h>

#include <clipper/clipper.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "examples/ribbon_snapshot/snapshot.h"
#include "geometry/matrix.h"
#include "geometry/volume.h"
#include "maps/QelMap.h"
#include "primitives/cdisplayobject.h"
#include "primitives/cprimitive.h"
#include "primitives/ribbons.h"
#include "tests/examples/density_fixture.h"
#include "tests/examples/entry_copies.h"
#include "tests/examples/staged.h"
#include "tests/harness/capture.h"

namespace {

std::string const kPdbs = "/usr/share/doc/mustang-testdata/examples/pdbs/";

// A main job's scene built once: read, bonded, drawn, with the surface or a map when asked.
struct Built {
  Built(std::string const& pdb_text, bool with_surface, std::string const& map_path = "") {
    std::string const stem = "/tmp/bench_scene_writers_" + std::to_string(getpid());
    pdb = stem + ".pdb";
    png = stem + ".png";
    pov = stem + ".pov";
    qeltest::WriteFile(pdb, pdb_text);
    qeltest::Capture([&] {
      if (!qeltest::ReadAndBuild(snapshot, pdb)) return;
      Snapshot::SurfaceSummary surface;
      std::string error;
      if (with_surface && !snapshot.BuildSurface(surface, error)) return;
      Snapshot::MapSummary summary;
      if (!map_path.empty() && snapshot.LoadMap(map_path, "", summary, error) != Snapshot::MapOutcome::kDrawn) return;
      ok = snapshot.WritePicture(png);
    });
  }
  ~Built() {
    for (std::string const* f : {&pdb, &png, &pov}) std::remove(f->c_str());
  }
  Snapshot snapshot;
  std::string pdb, png, pov;
  bool ok = false;
};

Built& Ribboned() {
  static Built built(qeltest::EntryCopies(qeltest::kDefaultEntry, 32, 4), false);
  return built;
}

Built& Surfaced() {
  static Built built(qeltest::ReadFile(kPdbs + "1zaa1.pdb"), true);
  return built;
}

Built& Mapped() {
  static std::string const map = "/tmp/bench_scene_writers_" + std::to_string(getpid()) + ".map";
  static std::unique_ptr<Built> const built = [] {
    std::string const text = qeltest::ReadFile(qeltest::kDefaultEntry);
    clipper::Cell const cell(clipper::Cell_descr(64.0, 64.0, 48.0, 90.0, 90.0, 120.0));
    qeltest::WriteMapFile(qeltest::DensityIn(clipper::Spacegroup(clipper::Spgr_descr(152)), cell,
                                             qeltest::AtomsOf(text).atoms),
                          map);
    auto made = std::make_unique<Built>(text, false, map);
    std::remove(map.c_str());  // read into the scene: no longer needed
    return made;
  }();
  return *built;
}

// Six planes, normals inwards, round the points' box widened by 5 A.
Volume BoxAround(std::vector<Primitive*> const& primitives) {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (Primitive const* p : primitives)
    for (Cartesian const& v : p->GetVertices()) {
      double const c[3] = {v.x, v.y, v.z};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k] - 5.0), hi[k] = std::max(hi[k], c[k] + 5.0);
    }
  Volume box;
  for (int k = 0; k < 3; ++k) {
    double n[3] = {0, 0, 0};
    n[k] = 1.0;
    box.AddPlane(Plane(n[0], n[1], n[2], -lo[k]));
    box.AddPlane(Plane(-n[0], -n[1], -n[2], hi[k]));
  }
  return box;
}

// The chicken wire of a set of segments, in one colour.
class Wire : public QelMap {
 public:
  explicit Wire(std::vector<double> const& segments) {
    line_vertices = segments;
    plot_type = CHICKENWIRE;
    number_of_contours = 1;
    colour[0] = 0.2, colour[1] = 0.4, colour[2] = 1.0;
  }
};

// Runs write into an ofstream as long as the state asks, counting the text one write makes.
void Measure(benchmark::State& state, std::function<void(std::ofstream&)> const& write) {
  std::string const probe = "/tmp/bench_scene_writers_" + std::to_string(getpid()) + ".probe";
  {
    std::ofstream out(probe);
    write(out);
  }
  double const bytes = static_cast<double>(std::filesystem::file_size(probe));
  std::remove(probe.c_str());
  if (bytes == 0) {
    state.SkipWithError("nothing written");
    return;
  }
  for (auto _ : state) {
    std::ofstream out("/dev/null");
    write(out);
  }
  state.counters["scene_MB"] = bytes / 1e6;
  state.SetBytesProcessed(static_cast<long>(state.iterations() * bytes));
}

Quat const& View() {
  static Quat const view(Cartesian(1.0, 2.0, 0.5, 1.0), 1, 35.0);
  return view;
}

// The scene's primitives that are (or are not) ribbons and worms.
std::vector<Primitive*> Kind(bool ribbons) {
  std::vector<Primitive*> kept;
  for (Primitive* p : Ribboned().snapshot.Scene().GetPrimitives())
    if ((dynamic_cast<Ribbon*>(p) != nullptr) == ribbons) kept.push_back(p);
  return kept;
}

void WritePrimitives(benchmark::State& state, std::vector<Primitive*> const& primitives, Volume const& clip) {
  matrix const object(4, kdelta);
  Cartesian const origin(-20.0, -10.0, 5.0, 1.0);
  Measure(state, [&](std::ofstream& out) {
    for (Primitive* p : primitives) p->DrawPovray(out, View(), 0.0, 1.5, -2.0, 3.0, object, origin, clip);
  });
}

void SceneRibbons(benchmark::State& state) {
  if (!Ribboned().ok) return state.SkipWithError("the copies cannot be drawn");
  WritePrimitives(state, Kind(true), Volume());
}
BENCHMARK(SceneRibbons)->Unit(benchmark::kMillisecond);

void SceneSticks(benchmark::State& state) {
  if (!Ribboned().ok) return state.SkipWithError("the copies cannot be drawn");
  std::vector<Primitive*> const sticks = Kind(false);
  WritePrimitives(state, sticks, BoxAround(sticks));
}
BENCHMARK(SceneSticks)->Unit(benchmark::kMillisecond);

void SceneSurface(benchmark::State& state) {
  if (!Surfaced().ok) return state.SkipWithError("the surface cannot be drawn");
  std::vector<Primitive*> const& surface = Surfaced().snapshot.Scene().GetSurfacePrimitives();
  WritePrimitives(state, surface, BoxAround(Kind(false)));
}
BENCHMARK(SceneSurface)->Unit(benchmark::kMillisecond);

void SceneWire(benchmark::State& state) {
  if (!Mapped().ok) return state.SkipWithError("the map cannot be drawn");
  Wire const wire(Mapped().snapshot.WireSegments());
  Measure(state, [&](std::ofstream& out) { wire.DrawPovRay(out, View(), 0.0, 1.5, -2.0, 3.0); });
}
BENCHMARK(SceneWire)->Unit(benchmark::kMillisecond);

// The main job's scene stage as it runs: the whole file, to disk.
void SceneCopies(benchmark::State& state) {
  Built& built = Ribboned();
  if (!built.ok) return state.SkipWithError("the copies cannot be drawn");
  for (auto _ : state)
    if (!built.snapshot.WritePovray(built.pov)) return state.SkipWithError("the scene cannot be written");
  double const bytes = static_cast<double>(std::filesystem::file_size(built.pov));
  state.counters["scene_MB"] = bytes / 1e6;
  state.SetBytesProcessed(static_cast<long>(state.iterations() * bytes));
}
BENCHMARK(SceneCopies)->Unit(benchmark::kMillisecond);

}  // namespace
