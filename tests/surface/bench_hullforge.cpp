// Surface cost on generated protein-like globules and on real protein atoms: the analytic surface
// with its defaults (probe 1.4, delta pi/6, no blend) and the grid surface with probe 1.4 at
// 0.5 A spacing. The time per atom should stay flat as the atom count grows. The real atoms are
// copies of mustang-testdata's zinc fingers, packed side by side until the count is reached.
// "peak_MiB" is the process's peak resident size after the benchmark: run one benchmark alone
// (a filter naming one size) to read a surface's peak memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <sys/resource.h>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

std::vector<hullforgetest::AtomLine> EntryAtoms(std::string const& path) {
  std::vector<hullforgetest::AtomLine> atoms;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) != 0 || line.size() < 54) continue;
    std::string const name = line.substr(12, 4);
    std::string element = name.substr(0, 2);
    if (element[0] != ' ' && !std::isdigit(static_cast<unsigned char>(element[0]))) element = " " + name.substr(0, 1);
    if (std::isdigit(static_cast<unsigned char>(element[0]))) element = " " + name.substr(1, 1);
    atoms.push_back({name, line.substr(17, 3), element, std::stod(line.substr(30, 8)),
                     std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))});
  }
  return atoms;
}

// Copies of the entries on a square lattice 28 A apart, in file-name order, cut at n atoms.
std::vector<hullforgetest::AtomLine> RealAtoms(int n) {
  std::string const folder = "/usr/share/doc/mustang-testdata/examples/pdbs/";
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string const name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".pdb") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<hullforgetest::AtomLine> out;
  for (int copy = 0; !names.empty() && static_cast<int>(out.size()) < n; ++copy) {
    std::vector<hullforgetest::AtomLine> entry = EntryAtoms(folder + names[copy % names.size()]);
    double const dx = 28.0 * (copy % 8), dy = 28.0 * ((copy / 8) % 8), dz = 28.0 * (copy / 64);
    for (hullforgetest::AtomLine a : entry) {
      if (static_cast<int>(out.size()) == n) break;
      a.x += dx;
      a.y += dy;
      a.z += dz;
      out.push_back(a);
    }
  }
  return out;
}

Globule& RealOf(int atoms) {
  static std::map<int, Globule> made;
  Globule& g = made[atoms];
  if (!g.model) {
    g.model = std::make_unique<hullforgetest::Model>(RealAtoms(atoms));
    g.selHnd = g.model->SelectAll();
  }
  return g;
}

// Times one surface calculation per iteration, counted per atom.
template <class Calculate>
void TimeSurface(benchmark::State& state, Calculate calculate, bool real = false) {
  int const atoms = static_cast<int>(state.range(0));
  Globule& g = real ? RealOf(atoms) : GlobuleOf(atoms);
  // The progress lines are not what is measured.
  std::streambuf* const out = std::cout.rdbuf(nullptr);
  int triangles = 0;
  for (auto _ : state) {
    CXXSurface surface;
    calculate(surface, g);
    triangles = surface.numberOfTriangles();
    benchmark::DoNotOptimize(triangles);
  }
  std::cout.rdbuf(out);
  state.counters["triangles"] = triangles;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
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

void RealAnalyticSurface(benchmark::State& state) {
  TimeSurface(
      state,
      [](CXXSurface& surface, Globule& g) {
        surface.calculateFromAtoms(g.model->manager(), g.selHnd, 1.4, 0.5235987755982988, false);
      },
      true);
}
BENCHMARK(RealAnalyticSurface)->Arg(5500)->Arg(22000)->Unit(benchmark::kMillisecond)->Iterations(2);

void RealGridSurface(benchmark::State& state) {
  TimeSurface(
      state,
      [](CXXSurface& surface, Globule& g) {
        surface.calculateQADFromAtoms(g.model->manager(), g.selHnd, 1.4, 0.5);
      },
      true);
}
BENCHMARK(RealGridSurface)->Arg(5500)->Arg(22000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
