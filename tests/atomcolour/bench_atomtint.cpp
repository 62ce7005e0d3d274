// Per-atom colour cost: after the ramp cache is built, one colour costs the same whatever the
// number of atoms (time per item stays flat as the atom count grows).
#include <benchmark/benchmark.h>

#include <vector>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "support/huemath/rgbreps.h"

namespace {

void LoadTable() {
  if (RGBReps::GetNumberOfColours() > 0) return;
  RGBReps::AddColour("black", 0, 0, 0, 1);
  RGBReps::AddColour("magenta", 1, 0, 1, 1);
  RGBReps::AddColour("yellow", 1, 1, 0, 1);
  RGBReps::AddColour("red", 1, 0, 0, 1);
  RGBReps::AddColour("white", 1, 1, 1, 1);
}

// One colour per atom and iteration, freed as a caller would.
void TimeColours(benchmark::State& state, AtomColourVector& v, int atoms) {
  for (auto _ : state) {
    for (int i = 0; i < atoms; ++i) {
      double* c = v.GetRGB(i);
      benchmark::DoNotOptimize(c[0]);
      delete[] c;
    }
  }
  state.SetItemsProcessed(state.iterations() * atoms);
}

// Arguments: blend type, number of atoms.
void RampColours(benchmark::State& state) {
  LoadTable();
  const int blend = static_cast<int>(state.range(0));
  const int atoms = static_cast<int>(state.range(1));
  std::vector<double> positions(atoms);
  for (int i = 0; i < atoms; ++i) positions[i] = -0.5 + 3.0 * i / atoms;
  AtomColourVector v;
  v.SetAtomColours(blend, atoms, positions.data(), {0, 1, 2, 3, 4}, COLOUR_WHEEL_CLOCK);
  v.UpdateColours();
  TimeColours(state, v, atoms);
}

void NumberedColours(benchmark::State& state) {
  LoadTable();
  const int atoms = static_cast<int>(state.range(0));
  std::vector<int> numbers(atoms);
  for (int i = 0; i < atoms; ++i) numbers[i] = i % 5;
  AtomColourVector v;
  v.SetAtomColours(atoms, numbers.data());
  TimeColours(state, v, atoms);
}

BENCHMARK(RampColours)->ArgsProduct({{0, 1, 2}, {1000, 100000}});
BENCHMARK(NumberedColours)->Arg(1000)->Arg(100000);

}  // namespace
