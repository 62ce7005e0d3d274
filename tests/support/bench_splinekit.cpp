// Curve cost per sample: each spline sample blends only the points of its knot span, and each
// long Bezier sample sums only the Bernstein terms that matter, so the time per item stays flat
// as the number of control points grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "support/splinekit/splines.h"

namespace {

// n CA-like points: 3.8 A steps along a gentle spiral.
std::vector<Cartesian> Chain(int n) {
  std::vector<Cartesian> out;
  for (int k = 0; k < n; ++k)
    out.push_back(Cartesian(3.3 * k, 1.9 * (k % 2) + 5.0 * std::sin(0.05 * k), 5.0 * std::cos(0.05 * k), 1));
  return out;
}

// Argument: number of points; 8 samples per step less 8, as a ribbon of accuracy 8 asks.
void Spline(benchmark::State& state) {
  std::vector<Cartesian> const points = Chain(static_cast<int>(state.range(0)));
  int const samples = 8 * (static_cast<int>(points.size()) - 1);
  for (auto _ : state) benchmark::DoNotOptimize(SplineCurve(points, samples, 3, 1));
  state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(Spline)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Argument: number of control points; accuracy 8.
void Bezier(benchmark::State& state) {
  std::vector<Cartesian> const points = Chain(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(BezierCurve(points, 8));
  state.SetItemsProcessed(state.iterations() * 8 * (state.range(0) - 1));
}
BENCHMARK(Bezier)->Arg(20)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
