// zsortps on generated pages: a header, n depth-tagged lines in random depth order (about 70
// bytes each, 7 MB for 100,000) and a few labels and the trailer; with and without depth cueing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "export/inkpage/psheader.h"
#include "export/inkpage/zsortps.h"
#include "tests/harness/capture.h"

namespace {

// The seed is fixed, so each call with the same line count yields the same page, and the runs with
// and without cueing get identical input.
std::string Page(int lines) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> coordinate(0.0, 595.0), depth(-50.0, 50.0),
      colour(0.0, 1.0);
  std::string page = "%!PS-Adobe-2.0\n$F2psBegin\n";
  char line[256];
  for (int i = 0; i < lines; ++i) {
    std::snprintf(line, sizeof line,
                  "1 slw n %.1f %.1f m %.1f %.1f l  cp %.3g %.3g %.3g srgb s %%ZVALUE: %.6g\n",
                  coordinate(random), coordinate(random), coordinate(random), coordinate(random),
                  colour(random), colour(random), colour(random), depth(random));
    page += line;
    // The remainder is zero at i = 0 too, so 100,000 lines carry 100 labels, each tagged %TEXT
    // where a line has its depth.
    if (i % 1000 == 0) page += "/Helvetica ff 12 scf sf 10 10 m (label) sh %TEXT\n";
  }
  page += "$F2psEnd\nrs\nshowpage\n";
  return page;
}

void BM_ZSortPs(benchmark::State& state) {
  int const lines = static_cast<int>(state.range(0));
  int const cue = static_cast<int>(state.range(1));
  std::string const page = Page(lines);
  qeltest::TempDir dir;
  std::string const path = dir.file("page.ps");
  for (auto _ : state) {
    state.PauseTiming();
    // zsortps is given just the path and the cue, so the page is written anew before each pass
    // with the clock stopped. No pass then starts from what the one before left in the file.
    qeltest::WriteFile(path, page);
    state.ResumeTiming();
    if (!zsortps(path, cue)) state.SkipWithError("zsortps failed");
  }
  // The throughput counts the bytes of the generated page once per pass, whatever size the file
  // has afterwards.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(page.size()));
  state.counters["MB"] = static_cast<double>(page.size()) / 1e6;
}

BENCHMARK(BM_ZSortPs)
    ->ArgNames({"lines", "cue"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
