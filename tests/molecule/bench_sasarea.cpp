// Time of the slice method at its defaults on protein-like globules: heavy atoms on a jittered
// lattice at protein density (one per 17 cubic angstrom), C, N, O and S in protein proportions.
// The per-atom time (complexity N) stays flat as the molecule grows: neighbours come from
// bricks, not from all pairs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"
#include "molecule/sasarea.h"

namespace {

namespace fs = std::filesystem;

// Times CSASArea on globules generated as files. MakeGlobule writes this small energy library and
// a PDB file into a temporary directory, loads both and assigns the energy types; LeeAndRichards
// then registers the result keys and repeats the calculation on that one molecule. The library has
// one atom type for each of the four elements that the generator writes, so a new element needs a
// row in both loops.
const char* const kEnergyLibrary = R"(data_energy
loop_
_lib_atom.type
_lib_atom.hb_type
_lib_atom.vdw_radius
_lib_atom.vdwh_radius
_lib_atom.ion_radius
_lib_atom.element
C  N 1.75 1.75 1.75 C
N  D 1.55 1.55 1.55 N
O  A 1.52 1.52 1.52 O
S  N 1.90 1.90 1.90 S
loop_
_lib_element.name
_lib_element.lib_atom_type
_lib_element.bond_radius
C C 0.77
N N 0.70
O O 0.66
S S 1.04
)";

// Owns the directory and the objects loaded from it. The molecule holds a raw pointer to the
// dictionary and so goes first. The explicit resets also destroy both before the files are
// removed, whereas members left alone would outlive the destructor body.
struct Globule {
  fs::path dir;
  std::unique_ptr<CQelSBase> dict;
  std::unique_ptr<CMMANManager> mol;
  ~Globule() {
    mol.reset();
    dict.reset();
    fs::remove_all(dir);
  }
};

// n atoms, the lattice points nearest the centre, jittered by up to 0.4 A; fixed seed.
std::unique_ptr<Globule> MakeGlobule(int n) {
  auto g = std::make_unique<Globule>();
  // The size and the process id keep globules of different sizes, and of runs at the same time,
  // apart.
  g->dir = fs::temp_directory_path() / ("qel_sas_bench_" + std::to_string(n) + "_" +
                                        std::to_string(::getpid()));
  fs::create_directories(g->dir);
  std::string const ener = (g->dir / "ener.cif").string();
  // The temporary stream closes at the end of this statement, so the library is complete on disk
  // before CQelSBase is given its path.
  std::ofstream(ener) << kEnergyLibrary;

  double const spacing = std::cbrt(17.0);
  // Half width of the lattice cube, with a margin so that it encloses the sphere of n points. For
  // n = 1000 the radius is 15.95 A and the spacing 2.57 A, giving 6 + 2 = 8 and 17^3 = 4913 points
  // to choose from.
  int const half = int(std::cbrt(3.0 * n * 17.0 / (4.0 * M_PI)) / spacing) + 2;
  std::vector<std::array<double, 3>> points;
  for (int i = -half; i <= half; ++i)
    for (int j = -half; j <= half; ++j)
      for (int k = -half; k <= half; ++k) points.push_back({i * spacing, j * spacing, k * spacing});
  std::sort(points.begin(), points.end(), [](auto const& a, auto const& b) {
    return a[0] * a[0] + a[1] * a[1] + a[2] * a[2] < b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
  });
  points.resize(size_t(n));
  std::mt19937 rng(20261217u);
  std::uniform_real_distribution<double> jitter(-0.4, 0.4), pick(0.0, 1.0);
  std::string const pdb = (g->dir / "globule.pdb").string();
  {
    // The enclosing block closes the stream, so that the whole file is written before ReadCoorFile
    // opens it.
    std::ofstream out(pdb);
    char line[96];
    for (int a = 0; a < n; ++a) {
      double const p = pick(rng);
      // Cumulative limits: 63 % C, 17 % N, 19 % O and 1 % S. The leading space right-aligns the
      // element column, and el + 1 skips it for the atom name.
      const char* el = p < 0.63 ? " C" : p < 0.80 ? " N" : p < 0.99 ? " O" : " S";
      std::snprintf(line, sizeof line,
                    "ATOM  %5d  %-3s UNK A%4d    %8.3f%8.3f%8.3f  1.00 20.00          %2s\n",
                    a % 99999 + 1, el + 1, a / 8 + 1, points[size_t(a)][0] + jitter(rng),
                    points[size_t(a)][1] + jitter(rng), points[size_t(a)][2] + jitter(rng), el);
      out << line;
    }
    out << "END\n";
  }
  g->dict = std::make_unique<CQelSBase>("", "", "", ener, "", ener);
  g->mol = std::make_unique<CMMANManager>(g->dict.get(), nullptr);
  g->mol->ReadCoorFile(pdb.c_str());
  // Needs both the atoms just read and the dictionary handed to the constructor.
  g->mol->SetupAtomEnergyTypes();
  return g;
}

void LeeAndRichards(benchmark::State& state) {
  int const n = int(state.range(0));
  auto g = MakeGlobule(n);
  CSASArea sas(g->mol.get());
  int const atomKey = g->mol->RegisterUDReal(mmdb::UDR_ATOM, "atom_sas");
  int const residueKey = g->mol->RegisterUDReal(mmdb::UDR_RESIDUE, "residue_sas");
  // Links the calculation to the per-atom and per-residue values registered on the same molecule,
  // once, before the timed loop.
  sas.SetUDD(atomKey, residueKey);
  for (auto _ : state) {
    int const rc = sas.Calculate(0, false);
    benchmark::DoNotOptimize(rc);
  }
  // The area left by the last pass; a change at the same size shows that the result moved, not
  // just the speed.
  state.counters["area"] = sas.totalArea;
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(LeeAndRichards)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(5000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
