// Bond lists and bond drawing on generated protein-like structures of 1,000 and 10,000
// residues (complexity N: atoms). What a drawing pass made is deleted outside the timed region.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "molecule/connectivity.h"
#include "molecule/mman_manager.h"
#include "primitives/bonddraw.h"
#include "primitives/cdisplayobject.h"
#include "support/huemath/rgbreps.h"
#include "support/settingsbag/paramsmanager.h"
#include "tests/molecule/generated_protein.h"

namespace {

// A generated molecule with selection handles for the whole, the backbone and the rest, and the
// atom tables of two of them. The atom pointers belong to mol and are valid as long as it lives.
struct Scene {
  std::unique_ptr<CMMANManager> mol;
  int all = 0, backbone = 0, sideChains = 0;
  std::vector<CAtom*> atoms;
  std::vector<CAtom*> sideAtoms;
};

// Copies the selection's table of pointers, not the atoms, so that the callers have a vector whose
// data() they can pass on.
std::vector<CAtom*> Selected(CMMDBManager& mol, int sel) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetSelIndex(sel, atoms, n);
  return std::vector<CAtom*>(atoms, atoms + n);
}

// Builds the scene for a size at the first request and shares it among the benchmarks after that.
// References stay valid when other sizes are added, since a std::map does not move its elements.
Scene& SceneOf(int residues) {
  static std::map<int, Scene> scenes;
  Scene& s = scenes[residues];
  // The lookup above makes an empty Scene for a new size; a set mol marks one that is already
  // built.
  if (s.mol) return s;
  s.mol = std::make_unique<CMMANManager>();
  qeltest::GenerateProtein(*s.mol, residues, 200);
  s.all = s.mol->NewSelection();
  s.mol->SelectAtoms(s.all, 0, 0, mmdb::SKEY_NEW);
  s.backbone = s.mol->NewSelection();
  s.mol->Select(s.backbone, mmdb::STYPE_ATOM, "/*/*/*/N,CA,C,O", mmdb::SKEY_NEW);
  s.sideChains = s.mol->NewSelection();
  // Side chains are found by subtraction: SKEY_NEW takes over the whole selection, then SKEY_CLR
  // removes the backbone. Whatever is not named N, CA, C or O therefore counts as side chain.
  s.mol->Select(s.sideChains, mmdb::STYPE_ATOM, s.all, mmdb::SKEY_NEW);
  s.mol->Select(s.sideChains, mmdb::STYPE_ATOM, s.backbone, mmdb::SKEY_CLR);
  s.atoms = Selected(*s.mol, s.all);
  s.sideAtoms = Selected(*s.mol, s.sideChains);
  return s;
}

// Gives RGBReps four colours through a short-lived file, once per process. The process id in the
// name keeps benchmarks running at the same time apart.
void LoadColours() {
  static bool loaded = false;
  if (loaded) return;
  std::filesystem::path const path =
      std::filesystem::temp_directory_path() / ("qel_bench_colours_" + std::to_string(::getpid()));
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // SetFile gets its path.
  std::ofstream(path) << "red,1,0,0,1\ngreen,0,1,0,1\nblue,0,0,1,1\nyellow,1,1,0,1\n";
  RGBReps::SetFile(path.string().c_str());
  std::filesystem::remove(path);
  loaded = true;
}

void BM_AddBonds(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  for (auto _ : state) {
    // A new Connectivity per pass keeps bonds from piling up; making and destroying it is part of
    // the measured time.
    Connectivity c;
    c.AddBonds(s.mol.get(), s.all, s.atoms.data(), int(s.atoms.size()), 0);
    benchmark::DoNotOptimize(c);
  }
  state.SetComplexityN(int64_t(s.atoms.size()));
}

// Style, radius of every atom, and whether the side chains are drawn on a ribbon backbone.
void Draw(benchmark::State& state, int style, bool ribbon) {
  LoadColours();
  Scene& s = SceneOf(int(state.range(0)));
  std::vector<CAtom*>& drawn = ribbon ? s.sideAtoms : s.atoms;
  Connectivity c;
  c.AddBonds(s.mol.get(), ribbon ? s.sideChains : s.all, drawn.data(), int(drawn.size()),
             ribbon ? s.all : 0);
  // Colours and radii are sized by the atom count that the connectivity reports, not by the list
  // passed in.
  int const n = c.GetNumberOfAtoms();
  std::vector<int> numbers(static_cast<size_t>(n), 0);
  // Cycles through the four loaded colours: atom 5 gets number 1.
  for (int i = 0; i < n; ++i) numbers[size_t(i)] = i % 4;
  AtomColourVector colours;
  colours.SetAtomColours(n, numbers.data());
  std::vector<double> const radii(size_t(n), 0.3);
  CParamsManager params;
  params.SetInt("bond_width", 2);
  params.SetInt("fat_bond_width", 4);
  params.SetInt("thin_bond_width", 1);
  params.SetFloat("cylinder_width", 0.2f);
  params.SetFloat("ballstick_stick", 0.3f);
  params.SetInt("dashed_bonds", 0);
  params.SetFloat("dashed_bond_length", 0.2f);
  params.SetFloat("pyramid_size", 0.1f);
  CParamsManager global;
  global.SetInt("solid_quality", 1);
  for (auto _ : state) {
    Displayobject obj;
    ConnectivityDraw draw(c, s.mol.get(), obj, style, params, global, 0, &colours, radii, "", "",
                          0, ribbon ? s.backbone : 0, -1, 0);
    state.PauseTiming();
    for (Primitive* p : obj.GetPrimitives()) delete p;
    // Drops the pointers just deleted, before obj itself is destroyed.
    obj.clear_prims();
    state.ResumeTiming();
  }
  // N is the atom count of the whole structure on a ribbon as well, although fewer atoms are drawn
  // there.
  state.SetComplexityN(int64_t(s.atoms.size()));
}

void BM_Style0(benchmark::State& state) { Draw(state, 0, false); }
void BM_Style1(benchmark::State& state) { Draw(state, 1, false); }
void BM_Style3(benchmark::State& state) { Draw(state, 3, false); }
// Style 1 again, but with the side-chain atoms as the drawn list and the backbone selection handed
// to the drawing.
void BM_SideChainsOnRibbon(benchmark::State& state) { Draw(state, 1, true); }

}  // namespace

BENCHMARK(BM_AddBonds)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Style0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Style1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Style3)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SideChainsOnRibbon)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
