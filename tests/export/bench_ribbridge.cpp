// The RIB export of one display object holding a synthetic solid surface of n triangles (three
// vertices, normals and colours each), walked in writing mode into a file: the time per
// triangle, and how far the resident memory rises above what it was before the walk (the walk
// holds at most one chunk of 10000 pieces and their render copies at a time).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/ribbridge/renderinfo.h"
#include "primitives/cdisplayobject.h"
#include "surface/CXXSurface.h"
#include "surface/surface.h"
#include "tests/harness/capture.h"

namespace {

// Triangles of a strip across a plane, each with its own corners.
class SyntheticSurface : public surface {
 public:
  explicit SyntheticSurface(int n) {
    for (int t = 0; t < n; ++t) {
      double const x = 0.01 * (t / 1000), y = 0.01 * (t % 1000);
      for (int c = 0; c < 3; ++c) {
        int const v = 3 * t + c;
        theSurface->setCoord("vertices", v, CXXCoord(x + 0.01 * (c == 1), y + 0.01 * (c == 2), 0.125 * c, 0));
        theSurface->setCoord("normals", v, CXXCoord(0.267261, 0.534522, 0.801784, 0));
        theSurface->setCoord("colour", v, CXXCoord(0.25 * c, 0.5, 0.75, 0));
      }
    }
    std::vector<int> ijk(static_cast<std::size_t>(3 * n));
    for (int v = 0; v < 3 * n; ++v) ijk[static_cast<std::size_t>(v)] = v;
    theSurface->extendTriangles(ijk.data(), n);
  }
};

SyntheticSurface const& Surface(int n) {
  static std::map<int, std::unique_ptr<SyntheticSurface>> made;
  auto& s = made[n];
  if (!s) s = std::make_unique<SyntheticSurface>(n);
  return *s;
}

// Resident and peak resident memory of the process, in kB.
long Status(char const* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == key) {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

// Starts the peak resident memory afresh from the current one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_WriteSolidSurface(benchmark::State& state) {
  int const n = static_cast<int>(state.range(0));
  SyntheticSurface const& s = Surface(n);
  Displayobject object;
  object.add_surf_primitive(const_cast<SyntheticSurface*>(&s));
  qeltest::TempDir dir;
  std::string const path = dir.file("surface.rib");
  RenderInfo info(Displayobject(), 1.0);
  long rise = 0;
  std::streamoff bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(path.c_str());
    ResetPeak();
    long const before = Status("VmRSS:");
    state.ResumeTiming();
    {
      std::ofstream rib(path);
      info.CreateAndWriteRIBFileObjects(object, 1.0, false, false, rib);
      bytes = rib.tellp();
    }
    state.PauseTiming();
    rise = std::max(rise, Status("VmHWM:") - before);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
  state.counters["peak_rise_MB"] = static_cast<double>(rise) / 1024.0;
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_WriteSolidSurface)
    ->ArgName("triangles")
    ->Arg(250000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
