// Contouring cost on a density-like grid: 200 x 200 x 200 points at 0.5 A holding Gaussian
// atoms about 2.2 A apart (a jittered lattice, fixed seed), contoured at mean + 1 sigma.
// Then what the display does with a protein-sized wire: 7,000 atom positions and the chicken
// wire of their density, 750,000 segments, clipped to the atoms at 2.5 A and turned into
// primitives.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "maps/CIsoSurface.h"
#include "maps/QelMap.h"
#include "maps/clip_map_points.h"
#include "primitives/collections.h"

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

// 7,000 positions on a jittered 2.2 A lattice (a 42 A block, like a 900-residue protein's
// atoms), and 750,000 segments of the chicken wire of their density at mean + 1 sigma on a
// 0.5 A grid 4 A beyond them, in the engine's order.
struct Protein {
  std::vector<Cartesian> atoms;
  std::vector<double> wire;
};

constexpr std::size_t kAtoms = 7000, kSegments = 750000;

Protein const& ProteinModel() {
  static std::unique_ptr<Protein> made;
  if (made) return *made;
  made = std::make_unique<Protein>();
  Protein& p = *made;
  std::mt19937 rng(927);
  std::uniform_real_distribution<double> jitter(-0.5, 0.5);
  for (int z = 0; z < 20 && p.atoms.size() < kAtoms; ++z)
    for (int y = 0; y < 19 && p.atoms.size() < kAtoms; ++y)
      for (int x = 0; x < 19 && p.atoms.size() < kAtoms; ++x)
        p.atoms.push_back(Cartesian(2.2 * x + jitter(rng), 2.2 * y + jitter(rng), 2.2 * z + jitter(rng), 1.0));
  double const spacing = 0.5, margin = 4.0, sigma = 0.8;
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (Cartesian const& a : p.atoms) {
    double const c[3] = {a.x, a.y, a.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k] - margin), hi[k] = std::max(hi[k], c[k] + margin);
  }
  unsigned int n[3];
  for (int k = 0; k < 3; ++k) n[k] = unsigned(std::ceil((hi[k] - lo[k]) / spacing)) + 1;
  std::vector<float> values(std::size_t(n[0]) * n[1] * n[2], 0.0f);
  int const reach = int(std::ceil(3 * sigma / spacing));
  for (Cartesian const& a : p.atoms) {
    int const g[3] = {int((a.x - lo[0]) / spacing), int((a.y - lo[1]) / spacing), int((a.z - lo[2]) / spacing)};
    for (int z = std::max(0, g[2] - reach); z <= std::min(int(n[2]) - 1, g[2] + reach); ++z)
      for (int y = std::max(0, g[1] - reach); y <= std::min(int(n[1]) - 1, g[1] + reach); ++y)
        for (int x = std::max(0, g[0] - reach); x <= std::min(int(n[0]) - 1, g[0] + reach); ++x) {
          double const dx = lo[0] + x * spacing - a.x, dy = lo[1] + y * spacing - a.y, dz = lo[2] + z * spacing - a.z;
          values[x + std::size_t(n[0]) * (y + std::size_t(n[1]) * z)] +=
              float(std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * sigma * sigma)));
        }
  }
  double sum = 0, sum2 = 0;
  for (float v : values) sum += v, sum2 += double(v) * v;
  double const mean = sum / values.size();
  float const level = float(mean + std::sqrt(sum2 / values.size() - mean * mean));
  CIsoSurface<float> iso;
  iso.GenerateChickenWire(values.data(), level, level, 1, n[0] - 1, n[1] - 1, n[2] - 1, float(spacing),
                          float(spacing), float(spacing), float(lo[0]), float(lo[1]), float(lo[2]));
  p.wire = iso.GetChickenVertices();
  // As many segments as the target, repeating the wire shifted by a grid step when short.
  std::size_t const have = p.wire.size();
  for (std::size_t i = 0; p.wire.size() < 6 * kSegments && have > 0; i = (i + 6) % have)
    for (int k = 0; k < 6; ++k) p.wire.push_back(p.wire[i + k] + spacing * 0.5);
  p.wire.resize(6 * kSegments);
  return p;
}

// The wire's segments that start within the radius of an atom, in tenths of an angstrom: 2.5 A
// keeps the whole wire of the atoms' density; 1 A drops a third of it, each dropped segment having
// looked at every atom of the cells about it.
void BM_ClipSegments(benchmark::State& state) {
  Protein const& p = ProteinModel();
  std::vector<double> wire = p.wire;
  double const radius = 0.1 * double(state.range(0));
  std::size_t kept = 0;
  for (auto _ : state) {
    std::vector<double> const clipped = ClipMapPoints(wire, p.atoms, radius);
    benchmark::DoNotOptimize(clipped.data());
    kept = clipped.size() / 6;
  }
  state.counters["segments"] = double(wire.size() / 6);
  state.counters["positions"] = double(p.atoms.size());
  state.counters["kept"] = double(kept);
  state.SetItemsProcessed(state.iterations() * int64_t(wire.size() / 6));
}
BENCHMARK(BM_ClipSegments)->Arg(25)->Arg(10)->Unit(benchmark::kMillisecond);

// The map object with its wire set by hand.
class WireMap : public QelMap {
 public:
  explicit WireMap(std::vector<double> const& wire, int style) : QelMap() {
    line_vertices = wire;
    SetLineStyle(style);
    SetColour(0.3, 0.5, 1.0);
  }
};

// FillPrimitivesChickenWire on the 750,000 segments as lines (argument 0) or cylinders (3): the
// time of one build with the deletion of the previous one left out, and the memory that the
// built primitives hold per segment, allocator headers included.
void BM_ChickenWirePrimitives(benchmark::State& state) {
  Protein const& p = ProteinModel();
  WireMap map(p.wire, int(state.range(0)));
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    map.FillPrimitivesMask();  // drops the last build's primitives outside the timing
    malloc_trim(0);
    std::size_t const before = mallinfo2().uordblks + mallinfo2().hblkhd;
    state.ResumeTiming();
    map.FillPrimitivesChickenWire();
    state.PauseTiming();
    bytes = double(mallinfo2().uordblks + mallinfo2().hblkhd - before);
    state.ResumeTiming();
  }
  state.counters["segments"] = double(p.wire.size() / 6);
  state.counters["bytes_per_segment"] = bytes / double(p.wire.size() / 6);
  state.SetItemsProcessed(state.iterations() * int64_t(p.wire.size() / 6));
}
BENCHMARK(BM_ChickenWirePrimitives)->Arg(QelMap::WIREFRAME)->Arg(QelMap::SOLID)->Unit(benchmark::kMillisecond);

}  // namespace
