// The Poisson-Boltzmann solver on a charged protein-like globule whose grid comes to about 65
// points an axis: the relaxation alone (tolerance 0.01, from a zero potential) and the whole
// calculation (grid, atoms, charges, solvent envelope, medium, relaxation). The counter
// "half_sweeps" is the relaxation's own count of half-sweeps. Then the colouring's sampling of
// such a map at the 100,000 vertices of a surface.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <random>

#include <clipper/core/cell.h>
#include <clipper/core/coords.h>
#include <mmdb2/mmdb_manager.h>

#include "surface/CXXCreator.h"
#include "surface/CXXSurface.h"
#include "surface/surface.h"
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

// A surface whose mesh the benchmark fills.
class FilledSurface : public surface {
 public:
  explicit FilledSurface(const std::vector<double>& xyz) {
    theSurface->extendWithVectorData(static_cast<int>(xyz.size() / 3), "vertices",
                                     const_cast<double*>(xyz.data()));
  }
  CXXSurface& mesh() { return *theSurface; }
};

void SampleMapAtVertices(benchmark::State& state) {
  // A solver-sized map: 66 points of 1.2 an axis from -39.6, a smooth field.
  const int n = 66;
  const double h = 1.2;
  const clipper::Cell cell(clipper::Cell_descr((n + 1) * h, (n + 1) * h, (n + 1) * h));
  clipper::NXmap<double> map(cell, clipper::Grid_sampling(n + 1, n + 1, n + 1),
                             clipper::Grid_range(clipper::Coord_grid(-33, -33, -33),
                                                 clipper::Coord_grid(32, 32, 32)));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) map.set_data(clipper::Coord_grid(i, j, k), std::sin(0.1 * i) * std::cos(0.07 * j) + 0.01 * k);
  // 100,000 vertices on a sphere of radius 25 about the centre.
  std::mt19937 random(7);
  std::normal_distribution<double> normal;
  std::vector<double> xyz;
  for (int v = 0; v < 100000; ++v) {
    double p[3] = {normal(random), normal(random), normal(random)};
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (double c : p) xyz.push_back(25.0 * c / r);
  }
  FilledSurface s(xyz);
  for (auto _ : state) {
    s.interpolateIntoMap("vertices", "potential", map);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(SampleMapAtVertices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
