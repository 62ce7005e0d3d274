// Reading a full MTZ file into clipper lists: P 21 21 21, 100 x 120 x 150 A to 1.358 A, columns
// H K L F SIGF PHI W, written once by the library's writer.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <clipper/clipper.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "xtalfiles/bridge/xtalbridge.h"
#include "xtalfiles/cmtzlib.h"
#include "xtalfiles/zerv_parser.h"

namespace {

// Times two uses of ReflectionFile on one MTZ file: filling an F/SIGF list and a PHI/W list, and
// building the reflection list from the header. The file is written under /tmp at the first
// request for its path, with the process id in its name, and a function-local static shares that
// path between both benchmarks and main. Main runs the benchmarks first and deletes the file after
// them.
const std::string& BenchFile() {
  static const std::string path = [] {
    std::string p = "/tmp/xtalbridge_bench_" + std::to_string(getpid()) + ".mtz";
    const clipper::Spacegroup sg(clipper::Spgr_descr(19));
    const clipper::Cell cell(clipper::Cell_descr(100, 120, 150, 90, 90, 90));
    clipper::HKL_info info(sg, cell, clipper::Resolution(1.358), true);

    MTZ* mtz = MtzMalloc(0, nullptr);
    mtz->reflections_in_memory = 0;
    const float nocell[6] = {0, 0, 0, 0, 0, 0}, c[6] = {100, 120, 150, 90, 90, 90};
    MTZSET* base = MtzAddDataset(mtz, MtzAddXtal(mtz, "HKL_base", "HKL_base", nocell), "HKL_base", 0.0f);
    MTZSET* set = MtzAddDataset(mtz, MtzAddXtal(mtz, "xtal", "proj", c), "native", 1.0f);
    MTZCOL* cols[7] = {MtzAddColumn(mtz, base, "H", "H"),  MtzAddColumn(mtz, base, "K", "H"),
                       MtzAddColumn(mtz, base, "L", "H"),  MtzAddColumn(mtz, set, "F", "F"),
                       MtzAddColumn(mtz, set, "SIGF", "Q"), MtzAddColumn(mtz, set, "PHI", "P"),
                       MtzAddColumn(mtz, set, "W", "W")};
    MTZSYMM& sym = mtz->symmetry;
    sym.spacegroup_num = 19;
    std::strcpy(sym.spacegroup_name, "P 21 21 21");
    std::strcpy(sym.pointgroup_name, "PG222");
    sym.lattice_type = 'P';
    const char* ops = "X,Y,Z, -X+1/2,-Y,Z+1/2, -X,Y+1/2,-Z+1/2, X+1/2,-Y+1/2,-Z";
    // Four operators, matching the count of 4 set below. ReflectionFile builds the group from
    // these and turns to the number 19 only in a file without operators.
    symop_to_mat4(ops, ops + std::strlen(ops), &sym.symop[0][0][0]);
    sym.nsym = sym.nsym_primitive = 4;
    mtz->output_file = MtzOpenForWrite(p.c_str());
    int n = 0;
    for (clipper::HKL_info::HKL_reference_index ih = info.first(); !ih.last(); ih.next()) {
      const clipper::HKL h = ih.hkl();
      // The row takes n before the write call raises it: the first reflection gets F 100 and PHI 0
      // and is written as number 1. F then cycles through 100 to 149 and PHI through 0 to 359.
      const float row[7] = {float(h.h()), float(h.k()), float(h.l()), float(100 + n % 50), 1.5f,
                            float(n % 360), 0.8f};
      zerv_lwrefl(mtz, row, cols, 7, ++n);
    }
    MtzPut(mtz, p.c_str());
    MtzFree(mtz);
    std::printf("benchmark file: %d reflections\n", n);
    return p;
  }();
  return path;
}

void BM_ReadFSigFAndPhiFom(benchmark::State& state) {
  const std::string& path = BenchFile();
  clipper::HKL_info info;
  {
    // The reflection list is built outside the timed loop, since the data lists below are made on
    // it.
    xtalbridge::ReflectionFile f;
    f.open_read(path);
    f.import_hkl_info(info);
    f.close_read();
  }
  for (auto _ : state) {
    xtalbridge::ReflectionFile f;
    f.open_read(path);
    clipper::HKL_data<clipper::data32::F_sigF> fsig(info);
    clipper::HKL_data<clipper::data32::Phi_fom> phifom(info);
    f.import_hkl_data(fsig, "/*/*/[F,SIGF]");
    f.import_hkl_data(phifom, "/*/*/[PHI,W]");
    // The two imports only register their columns; the pass over the file happens here, so it must
    // be timed and must come before fsig is looked at.
    f.close_read();
    benchmark::DoNotOptimize(fsig[0].f());
  }
  state.counters["reflections"] = info.num_reflections();
}
BENCHMARK(BM_ReadFSigFAndPhiFom)->Unit(benchmark::kMillisecond);

// clipper's own list generation, apart from the read.
void BM_GenerateReflectionList(benchmark::State& state) {
  const std::string& path = BenchFile();
  for (auto _ : state) {
    xtalbridge::ReflectionFile f;
    f.open_read(path);
    // A new list in each pass, so that each one is generated from nothing.
    clipper::HKL_info info;
    f.import_hkl_info(info);
    f.close_read();
    benchmark::DoNotOptimize(info.num_reflections());
  }
}
BENCHMARK(BM_GenerateReflectionList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::remove(BenchFile().c_str());
  return 0;
}
