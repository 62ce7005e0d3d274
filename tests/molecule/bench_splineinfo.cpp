// Ribbon guide data of long chains: time per residue stays flat as the chain grows, with and
// without coil smoothing (a chain without secondary structure is one long coil).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "molecule/mman_manager.h"
#include "molecule/splineinfo.h"

namespace {

// A CA-only chain of n residues 3.8 A apart, wound on a spiral of radius 50 A whose turns lie
// 8 A apart, so that every coordinate fits its PDB column.
std::unique_ptr<CMMANManager> Chain(int n) {
  std::string const path = "/tmp/chainsmith_bench_" + std::to_string(getpid()) + ".pdb";
  {
    std::ofstream out(path);
    char line[96];
    for (int k = 0; k < n; ++k) {
      double const t = k * 3.8 / 50.0;
      double const x = 50.0 * std::cos(t), y = 50.0 * std::sin(t),
                   z = 8.0 * t / (2.0 * M_PI) + (k % 2) * 0.8 - 500.0;
      std::snprintf(line, sizeof line,
                    "ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f  1.00 20.00           C\n",
                    (k + 1) % 100000, k % 10000, x, y, z);
      out << line;
    }
    out << "END\n";
  }
  auto mol = std::make_unique<CMMANManager>();
  mol->ReadCoorFile(path.c_str());
  std::remove(path.c_str());
  return mol;
}

// Arguments: number of residues, smoothCoils.
void GuideData(benchmark::State& state) {
  int const n = static_cast<int>(state.range(0));
  auto mol = Chain(n);
  int const sel = mol->NewSelection();
  mol->SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
  for (auto _ : state)
    benchmark::DoNotOptimize(GetSplineInfo(mol.get(), sel, nullptr, 8, 0, 0, 1, int(state.range(1)), 1));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(GuideData)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
