// Contouring cost on a density-like grid: 200 x 200 x 200 points at 0.5 A holding Gaussian
// atoms about 2.2 A apart (a jittered lattice, fixed seed), contoured at mean + 1 sigma.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "maps/CIsoSurface.h"

namespace {

struct DensityGrid {
  unsigned int n;
  float spacing;
  std::vector<float> values;
  float level;
};

DensityGrid const& Density(unsigned int n) {
  static std::unique_ptr<DensityGrid> made;
  if (made && made->n == n) return *made;
  made = std::make_unique<DensityGrid>();
  DensityGrid& d = *made;
  d.n = n;
  d.spacing = 0.5f;
  d.values.assign(std::size_t(n) * n * n, 0.0f);
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<double> jitter(-0.5, 0.5);
  double const box = (n - 1) * d.spacing, step = 2.2, sigma = 0.8;
  int const reach = int(std::ceil(3 * sigma / d.spacing));
  for (double az = 1.0; az < box - 1.0; az += step)
    for (double ay = 1.0; ay < box - 1.0; ay += step)
      for (double ax = 1.0; ax < box - 1.0; ax += step) {
        double const px = ax + jitter(rng), py = ay + jitter(rng), pz = az + jitter(rng);
        int const gx = int(px / d.spacing), gy = int(py / d.spacing), gz = int(pz / d.spacing);
        for (int z = std::max(0, gz - reach); z <= std::min(int(n) - 1, gz + reach); ++z)
          for (int y = std::max(0, gy - reach); y <= std::min(int(n) - 1, gy + reach); ++y)
            for (int x = std::max(0, gx - reach); x <= std::min(int(n) - 1, gx + reach); ++x) {
              double const dx = x * d.spacing - px, dy = y * d.spacing - py, dz = z * d.spacing - pz;
              d.values[x + std::size_t(n) * (y + std::size_t(n) * z)] +=
                  float(std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * sigma * sigma)));
            }
      }
  double sum = 0, sum2 = 0;
  for (float v : d.values) {
    sum += v;
    sum2 += double(v) * v;
  }
  double const mean = sum / d.values.size();
  d.level = float(mean + std::sqrt(sum2 / d.values.size() - mean * mean));
  return d;
}

// GenerateSurface and the three hand-outs a map display takes.
void BM_Surface(benchmark::State& state) {
  DensityGrid const& d = Density(unsigned(state.range(0)));
  unsigned int const cells = d.n - 1;
  std::size_t vertices = 0, triangles = 0;
  for (auto _ : state) {
    CIsoSurface<float> iso;
    iso.GenerateSurface(d.values.data(), d.level, cells, cells, cells, d.spacing, d.spacing, d.spacing);
    double* v = iso.returnVertices(0, 0, 0);
    double* n = iso.returnNormals_new();
    unsigned int* t = iso.returnIndices();
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(t);
    delete[] v;
    delete[] n;
    delete[] t;
    vertices = iso.GetNumberOfVertices();
    triangles = iso.GetNumberOfTriangles();
  }
  state.counters["vertices"] = double(vertices);
  state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_Surface)->Arg(200)->Unit(benchmark::kMillisecond);

// Chicken wire over the whole grid, and over a box of n^3 points cut from its middle as the
// crystallographic display cuts one round the view centre (unit cell lengths, zero origin).
void BM_ChickenWire(benchmark::State& state) {
  DensityGrid const& d = Density(200);
  unsigned int const n = unsigned(state.range(0));
  std::vector<float> box;
  float const* values = d.values.data();
  float length = d.spacing;
  if (n < d.n) {
    unsigned int const start = (d.n - n) / 2;
    box.resize(std::size_t(n) * n * n);
    for (unsigned int z = 0; z < n; ++z)
      for (unsigned int y = 0; y < n; ++y)
        for (unsigned int x = 0; x < n; ++x)
          box[x + std::size_t(n) * (y + std::size_t(n) * z)] =
              d.values[(start + x) + std::size_t(d.n) * ((start + y) + std::size_t(d.n) * (start + z))];
    values = box.data();
    length = 1.0f;
  }
  std::size_t segments = 0;
  for (auto _ : state) {
    CIsoSurface<float> iso;
    iso.GenerateChickenWire(values, d.level, d.level, 1, n - 1, n - 1, n - 1, length, length,
                            length, 0, 0, 0);
    std::vector<double> lines = iso.GetChickenVertices();
    benchmark::DoNotOptimize(lines.data());
    segments = lines.size() / 6;
  }
  state.counters["segments"] = double(segments);
}
BENCHMARK(BM_ChickenWire)->Arg(200)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
