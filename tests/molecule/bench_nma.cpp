// Elastic network timings on Calpha-like points: a self-avoiding chain of 3.8 A steps packed at
// one point per 110 A^3 (about ten contacts per point at 7 A), from a fixed seed. The Jacobi
// solver dominates construction; the queries run on a built 1,000-point Gaussian network.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "molecule/nma.h"

namespace {

// Times the building and querying of elastic networks on reproducible random chains. CalphaChain
// grows a chain inside a sphere, and Points keeps one chain per size, so the benchmarks of a size
// share the same input and generate it outside their timed loops. GnmConstruction times the whole
// network, EigenAlone just the eigen solver on a contact matrix made here, and GnmQueries the
// calls on one network that Gnm1000 builds once.
std::vector<Cartesian> CalphaChain(int n) {
  // Radius of a sphere of volume 110 n, centred on the first point: about 29.7 A for 1,000 points.
  const double radius = std::cbrt(3.0 * 110.0 * n / (4.0 * M_PI));
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  // A 64-bit linear congruential generator that relies on unsigned wraparound. The shift keeps the
  // top 53 bits, and scaling by 2^-53 gives a value in [0, 1).
  auto uniform = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 11) * (1.0 / 9007199254740992.0);
  };
  std::vector<Cartesian> p(1, Cartesian(0, 0, 0, 1));
  // Tests the size instead of counting steps, because a failed round removes up to eight points.
  // The generator state is not rewound, so the next try takes other directions.
  while (static_cast<int>(p.size()) < n) {
    bool placed = false;
    for (int attempt = 0; attempt < 2000 && !placed; ++attempt) {
      // Drawing z and phi uniformly spreads the directions evenly over the unit sphere.
      const double z = 2.0 * uniform() - 1.0, phi = 2.0 * M_PI * uniform();
      const double r = std::sqrt(1.0 - z * z);
      const Cartesian c = p.back() + 3.8 * Cartesian(r * std::cos(phi), r * std::sin(phi), z, 1);
      if (c.length() > radius) continue;
      bool clash = false;
      // The last point is left out: the candidate lies 3.8 A from it by construction, and rounding
      // could make that look like a clash.
      for (size_t k = 0; k + 1 < p.size() && !clash; ++k) clash = (c - p[k]).length() < 3.8;
      if (!clash) {
        p.push_back(c);
        placed = true;
      }
    }
    // Boxed in: step back a few points and grow another way.
    for (int back = 0; !placed && back < 8 && p.size() > 1; ++back) p.pop_back();
  }
  return p;
}

// References stay valid as other sizes are added, since std::map does not move its elements.
std::vector<Cartesian> const& Points(int n) {
  static std::map<int, std::vector<Cartesian> > cache;
  auto& p = cache[n];
  if (p.empty()) p = CalphaChain(n);
  return p;
}

void GnmConstruction(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Cartesian> const& p = Points(n);
  double contacts = 0;
  for (auto _ : state) {
    NormalModeAnalysis nma(p, 1, -1.0);
    // Reset in each pass so that the counter describes one network, not the sum over passes.
    contacts = 0;
    for (int i = 0; i < n; ++i) contacts += nma.hessian(i, i);
    benchmark::DoNotOptimize(nma.eigen);
  }
  state.counters["contacts_per_point"] = contacts / n;
  // Nanoseconds per n^3: the elapsed time divided by this counter's value.
  state.counters["ns_per_n3"] = benchmark::Counter(
      double(n) * n * n / 1e9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(GnmConstruction)->Arg(300)->Arg(500)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

void EigenAlone(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Cartesian> const& p = Points(n);
  matrix K(n, n);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < i; ++k) {
      // Each contact puts -1 in both mirrored entries and adds 1 to both diagonals, so K stays
      // symmetric, every row sums to zero and K(i, i) counts the contacts of point i.
      if ((p[i] - p[k]).length() < 7.0) {
        K(i, k) = K(k, i) = -1.0;
        K(i, i) += 1.0;
        K(k, k) += 1.0;
      }
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(K.Eigen());
}
BENCHMARK(EigenAlone)->Arg(300)->Arg(500)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

NormalModeAnalysis& Gnm1000() {
  static std::unique_ptr<NormalModeAnalysis> nma;
  if (!nma) nma = std::make_unique<NormalModeAnalysis>(Points(1000), 1, -1.0);
  return *nma;
}

void GnmQueries(benchmark::State& state) {
  // Fetched before the loop, so the construction on first use is not timed.
  NormalModeAnalysis& nma = Gnm1000();
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0:
        benchmark::DoNotOptimize(nma.GetBValues());
        break;
      case 1:
        benchmark::DoNotOptimize(nma.GetDiagonalInverseHessian());
        break;
      case 2:
        benchmark::DoNotOptimize(nma.GetModeShapes(1.0));
        break;
      default:
        benchmark::DoNotOptimize(nma.GetInverseHessian());
        break;
    }
  }
  // The order must follow the case numbers above, and DenseRange must stay within this array.
  static const char* const names[] = {"GetBValues", "GetDiagonalInverseHessian",
                                      "GetModeShapes", "GetInverseHessian"};
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(GnmQueries)->DenseRange(0, 3)->Iterations(3)->Unit(benchmark::kMillisecond);

void AnmConstruction(benchmark::State& state) {
  std::vector<Cartesian> const& p = Points(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    NormalModeAnalysis nma(p, 0, -1.0);
    benchmark::DoNotOptimize(nma.eigen);
  }
}
BENCHMARK(AnmConstruction)->Arg(100)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
