// The Poisson-Boltzmann solver on a charged protein-like globule whose grid comes to about 65
// points an axis: the relaxation alone (tolerance 0.01, from a zero potential) and the whole
// calculation (grid, atoms, charges, solvent envelope, medium, relaxation). The counter
// "half_sweeps" is the relaxation's own count of half-sweeps.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <mmdb2/mmdb_manager.h>

#include "surface/CXXCreator.h"
#include "tests/surface/hullforge_globule.h"

namespace {

const int kAtoms = 4200;

// Nitrogens +0.5, oxygens -0.5: about a third of the atoms charged.
hullforgetest::Model& ChargedGlobule() {
  static std::unique_ptr<hullforgetest::Model> model;
  if (!model) {
    model = std::make_unique<hullforgetest::Model>(hullforgetest::Globule(kAtoms));
    for (mmdb::Atom* a : model->Atoms(model->SelectAll())) {
      const std::string element = a->element;
      a->charge = element == " N" ? 0.5 : element == " O" ? -0.5 : 0.0;
    }
  }
  return *model;
}

// Half-sweeps done: the counter printed at the end, less one.
int HalfSweeps(const std::string& said) {
  std::smatch m;
  if (!std::regex_search(said, m, std::regex("after ([0-9]+) iterations")) ) return -1;
  return std::stoi(m[1]) - 1;
}

void Relaxation(benchmark::State& state) {
  hullforgetest::Model& model = ChargedGlobule();
  std::ostringstream said;
  std::streambuf* const out = std::cout.rdbuf(said.rdbuf());
  int sweeps = 0, points = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CXXCreator creator(model.manager());
    creator.setParameters(0.15, 300.0, 1.2);
    creator.createSpace();
    creator.introduceMatter(78.0, 4.0);
    said.str("");
    state.ResumeTiming();
    creator.evolve(0, 0.01);
    state.PauseTiming();
    sweeps = HalfSweeps(said.str());
    clipper::Cell cell;
    points = static_cast<int>(creator.coerceToClipperMap(cell).grid().size());
    state.ResumeTiming();
  }
  std::cout.rdbuf(out);
  state.counters["half_sweeps"] = sweeps;
  state.counters["grid_points"] = points;
}
BENCHMARK(Relaxation)->Unit(benchmark::kMillisecond)->Iterations(3);

void WholeCalculation(benchmark::State& state) {
  hullforgetest::Model& model = ChargedGlobule();
  std::ostringstream said;
  std::streambuf* const out = std::cout.rdbuf(said.rdbuf());
  int sweeps = 0;
  for (auto _ : state) {
    said.str("");
    CXXCreator creator(model.manager());
    creator.calculate();
    sweeps = HalfSweeps(said.str());
  }
  std::cout.rdbuf(out);
  state.counters["half_sweeps"] = sweeps;
}
BENCHMARK(WholeCalculation)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
