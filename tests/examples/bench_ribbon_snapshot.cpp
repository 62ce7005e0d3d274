// The main job on generated protein-like structures (chains of 500 residues); argument: the number
// of residues. Pipeline: from reading the coordinate file to the written picture and POV-Ray
// scene, each iteration also releasing what it built. Scene: the POV-Ray write alone, of a scene
// built once, with the file's size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "examples/ribbon_snapshot/snapshot.h"
#include "molecule/mman_manager.h"
#include "tests/molecule/generated_protein.h"

namespace {

struct Files {
  explicit Files(int residues) {
    std::string const stem = "/tmp/ribbon_snapshot_bench_" + std::to_string(getpid());
    pdb = stem + ".pdb";
    png = stem + ".png";
    pov = stem + ".pov";
    CMMANManager generated;
    qeltest::GenerateProtein(generated, residues, 500);
    generated.WritePDBASCII(pdb.c_str());
  }
  ~Files() {
    for (std::string const* f : {&pdb, &png, &pov}) std::remove(f->c_str());
  }
  std::string pdb, png, pov;
};

bool Prepare(Snapshot& snapshot, Files const& files, benchmark::State& state) {
  if (!snapshot.Read(files.pdb)) {
    state.SkipWithError("the generated structure cannot be read");
    return false;
  }
  benchmark::DoNotOptimize(snapshot.FindBonds());
  benchmark::DoNotOptimize(snapshot.FindSecondaryStructure());
  benchmark::DoNotOptimize(snapshot.Build());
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

}  // namespace
