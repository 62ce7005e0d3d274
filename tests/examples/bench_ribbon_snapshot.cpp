// The main job from reading the coordinate file to the written picture, on generated
// protein-like structures (chains of 500 residues); argument: the number of residues. Each
// iteration also releases what it built.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "examples/ribbon_snapshot/snapshot.h"
#include "molecule/mman_manager.h"
#include "tests/molecule/generated_protein.h"

namespace {

void Pipeline(benchmark::State& state) {
  int const residues = static_cast<int>(state.range(0));
  std::string const stem = "/tmp/ribbon_snapshot_bench_" + std::to_string(getpid());
  std::string const pdb = stem + ".pdb", png = stem + ".png";
  {
    CMMANManager generated;
    qeltest::GenerateProtein(generated, residues, 500);
    generated.WritePDBASCII(pdb.c_str());
  }
  for (auto _ : state) {
    Snapshot snapshot;
    if (!snapshot.Read(pdb)) {
      state.SkipWithError("the generated structure cannot be read");
      break;
    }
    benchmark::DoNotOptimize(snapshot.FindBonds());
    benchmark::DoNotOptimize(snapshot.FindSecondaryStructure());
    benchmark::DoNotOptimize(snapshot.Build());
    if (!snapshot.WritePicture(png)) {
      state.SkipWithError("the picture cannot be written");
      break;
    }
  }
  std::remove(pdb.c_str());
  std::remove(png.c_str());
  state.SetItemsProcessed(state.iterations() * residues);
}
BENCHMARK(Pipeline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
