// Surface cost on generated protein-like globules: the analytic surface with its defaults
// (probe 1.4, delta pi/6, no blend) and the grid surface with probe 1.4 at 0.5 A spacing. The
// time per atom should stay flat as the atom count grows.
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <memory>

#include "surface/CXXSurface.h"
#include "tests/surface/hullforge_globule.h"

namespace {

struct Globule {
  std::unique_ptr<hullforgetest::Model> model;
  int selHnd = 0;
};

// One globule per size, built once.
Globule& GlobuleOf(int atoms) {
  static std::map<int, Globule> made;
  Globule& g = made[atoms];
  if (!g.model) {
    g.model = std::make_unique<hullforgetest::Model>(hullforgetest::Globule(atoms));
    g.selHnd = g.model->SelectAll();
    hullforgetest::SetRadii(g.model->manager(), g.selHnd, hullforgetest::GlobuleRadii());
  }
  return g;
}

// Times one surface calculation per iteration, counted per atom.
template <class Calculate>
void TimeSurface(benchmark::State& state, Calculate calculate) {
  int const atoms = static_cast<int>(state.range(0));
  Globule& g = GlobuleOf(atoms);
  // The progress lines are not what is measured.
  std::streambuf* const out = std::cout.rdbuf(nullptr);
  for (auto _ : state) {
    CXXSurface surface;
    calculate(surface, g);
    benchmark::DoNotOptimize(surface.numberOfTriangles());
  }
  std::cout.rdbuf(out);
  state.SetItemsProcessed(state.iterations() * atoms);
  state.counters["per_atom"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * atoms,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void AnalyticSurface(benchmark::State& state) {
  TimeSurface(state, [](CXXSurface& surface, Globule& g) {
    surface.calculateFromAtoms(g.model->manager(), g.selHnd, 1.4, 0.5235987755982988, false);
  });
}
BENCHMARK(AnalyticSurface)->Arg(1000)->Arg(5000)->Arg(16000)->Unit(benchmark::kMillisecond);

void GridSurface(benchmark::State& state) {
  TimeSurface(state, [](CXXSurface& surface, Globule& g) {
    surface.calculateQADFromAtoms(g.model->manager(), g.selHnd, 1.4, 0.5);
  });
}
BENCHMARK(GridSurface)->Arg(1000)->Arg(5000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
