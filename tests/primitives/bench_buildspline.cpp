// The ribbon picture of generated proteins, timed in its two steps: the guide data
// (GetSplineInfo, accuracy 12, colours per atom) and the pieces built from it (build_spline,
// mode 4, "solid_quality" 2). Arguments: residues, residues per chain; the complexity is the
// number of residues.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "molecule/mman_manager.h"
#include "molecule/splineinfo.h"
#include "primitives/buildspline.h"
#include "primitives/cdisplayobject.h"
#include "support/huemath/rgbreps.h"
#include "support/settingsbag/paramsmanager.h"
#include "tests/molecule/generated_protein.h"

namespace {

// The input of one benchmark run: a molecule, a selection of its atoms and a colour number for
// each selected atom. It is built anew for each run, before the timed loop.
struct Structure {
  std::unique_ptr<CMMANManager> mol = std::make_unique<CMMANManager>();
  int selection = 0;
  AtomColourVector colours;

  Structure(int residues, int chain_length) {
    // The colour table is shared by the whole process while this constructor runs many times, so
    // colours are added only if there are fewer than eight. Colour 2, for example, is (0.25, 0.5,
    // 0.75).
    if (RGBReps::GetNumberOfColours() < 8)
      for (int k = 0; k < 8; ++k) RGBReps::AddColour("bench" + std::to_string(k), k / 8.0, 0.5, 1.0 - k / 8.0, 1.0);
    qeltest::GenerateProtein(*mol, residues, chain_length);
    selection = mol->NewSelection();
    mol->SelectAtoms(selection, 0, 0, mmdb::SKEY_NEW);
    CAtom** atoms = nullptr;
    int n = 0;
    mol->GetSelIndex(selection, atoms, n);
    std::vector<int> numbers(static_cast<std::size_t>(n));
    // Colour numbers repeat after eight atoms: atom 10 gets number 2.
    for (int i = 0; i < n; ++i) numbers[std::size_t(i)] = i % 8;
    colours.SetAtomColours(n, numbers.data());
  }
};

// Third argument: 0 for flags (1, 0, 0), 1 for (1, 1, 1).
void GuideData(benchmark::State& state) {
  int const residues = static_cast<int>(state.range(0));
  Structure s(residues, static_cast<int>(state.range(1)));
  int const smooth = static_cast<int>(state.range(2));
  for (auto _ : state) {
    // The result lives inside the loop, so freeing it is timed together with making it.
    SplineInfo info = GetSplineInfo(s.mol.get(), s.selection, &s.colours, 12, 0, 0, 1, smooth, smooth);
    benchmark::DoNotOptimize(info.protein_points.data());
  }
  state.SetComplexityN(residues);
  // Reports residues per second: 5 passes over 1000 residues count as 5000 items.
  state.SetItemsProcessed(state.iterations() * residues);
}
// The sizes give 2 chains, 20 chains and one single chain. The last two have the same number of
// residues, so a difference between them comes from the chain length.
BENCHMARK(GuideData)
    ->Args({1000, 500, 0})
    ->Args({10000, 500, 0})
    ->Args({10000, 10000, 0})
    ->Args({1000, 500, 1})
    ->Args({10000, 500, 1})
    ->Args({10000, 10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void Pieces(benchmark::State& state) {
  int const residues = static_cast<int>(state.range(0));
  Structure s(residues, static_cast<int>(state.range(1)));
  // Made once, outside the loop, so that the time below is that of build_spline and not of the
  // guide data.
  SplineInfo const info = GetSplineInfo(s.mol.get(), s.selection, &s.colours, 12, 0, 0, 1, 0, 0);
  CParamsManager params, global;
  params.SetFloat("worm_width", 0.2f);
  params.SetFloat("ribbon_width", 1.5f);
  params.SetInt("ribbon_style", 2);
  params.SetInt("helix_style", 3);
  params.SetInt("two_colour_ribbon", 0);
  params.SetFloat("arrow_width", 1.8f);
  params.SetFloat("alpha_helix_width", 1.2f);
  params.SetFloat("helix_tube_diameter", 0.9f);
  global.SetInt("solid_quality", 2);
  std::size_t pieces = 0;
  for (auto _ : state) {
    Displayobject obj;
    build_spline(info, obj, 4, params, global, "", "");
    state.PauseTiming();
    // The count is the same kind of result in each pass, so the value of the last one is kept for
    // the counter. The pieces are deleted by hand while the clock stands; obj itself goes out of
    // scope after it runs again.
    pieces = obj.GetPrimitives().size();
    for (Primitive* p : obj.GetPrimitives()) delete p;
    state.ResumeTiming();
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.SetComplexityN(residues);
  state.SetItemsProcessed(state.iterations() * residues);
}
BENCHMARK(Pieces)
    ->Args({1000, 500})
    ->Args({10000, 500})
    ->Args({10000, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
