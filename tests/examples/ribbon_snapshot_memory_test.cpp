// The main job when a stage runs out of memory: one line naming the stage and its file, status 1,
// and none of the files being written left behind (the picture, written whole, waits for the
// scene). The failure is made by limiting the program's address space to what it holds once the
// stage line before is printed, or once the scene's fresh file is opened (a probe preloaded into
// it); AddressSanitizer's shadow memory takes far more address space, so there nothing is tried.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "tests/examples/density_fixture.h"
#include "tests/examples/entry_copies.h"
#include "tests/examples/staged.h"
#include "tests/harness/capture.h"

namespace {

using qeltest::ExitCode;

// The files a folder holds, hidden ones too.
std::set<std::string> Listed(std::string const& folder) {
  std::set<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(RibbonSnapshotMemory, EachStageOutOfMemoryEndsWithALineNamingItAndLeavesNoFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
#endif
  qeltest::TempDir dir;
  // Copies of the default entry, each stage asking for more than the heap holds spare: 27 for the
  // early stages, which ask for little, 8 for those after the surface or the map.
  std::string const many = qeltest::EntryCopies(qeltest::kDefaultEntry, 27, 3);
  std::string const some = qeltest::EntryCopies(qeltest::kDefaultEntry, 8, 2);
  std::string const in = dir.file("in.pdb"), map = dir.file("density.map");
  std::string const png = dir.file("out.png"), pov = dir.file("out.pov");
  qeltest::WriteMapFile(qeltest::DensityOf(qeltest::AtomsOf(some)), map);
  std::set<std::string> const inputs = {"in.pdb", "density.map"};
  // The scene's fresh file as it is opened: by its descriptor's name where the folder takes
  // unnamed files, else by its hidden name.
  int const unnamed = open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (unnamed >= 0) close(unnamed);
  std::string const scene_opened = unnamed >= 0 ? "/proc/self/fd/" : dir.file(".out.pov.");
  struct Case {
    // The stage line after which the address space is held; empty: from the start;
    // eglMakeCurrent: once the picture's context is made, before the model's stages.
    std::string after;
    std::string const& model;
    std::string options, line;
    std::string opened = "";  // in place of `after`: the file whose opening holds the address space
    // Run under a limit it fits in from the start: only then is the picture's context made first.
    bool limited = false;
  } const cases[] = {
      // The context is made first, and none is asked of the renderer where it would not fit.
      {"", many, "", "out of memory in the picture stage of " + png},
      {"eglMakeCurrent", many, "", "out of memory in the read stage of " + in, "", true},
      {"Read ", many, "", "out of memory in the bonds stage of " + in},
      {"Bonds: ", many, "", "out of memory in the secondary structure stage of " + in},
      {"Secondary structure: ", many, "", "out of memory in the primitives stage of " + in},
      {"Primitives: ", some, "--surface", "cannot colour the surface of " + in + ": out of memory"},
      {"Primitives: ", some, "--map '" + map + "'", "cannot read map " + map + ": out of memory"},
      {"Surface: ", some, "--surface", "out of memory in the picture stage of " + png},
      {"Map ", some, "--map '" + map + "'", "out of memory in the picture stage of " + png},
      {"", many, "--surface", "out of memory in the scene stage of " + pov, scene_opened},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.after + c.opened + " " + c.options);
    qeltest::WriteFile(in, c.model);
    std::string const err = dir.file("err.txt");
    std::string const limit = c.limited ? "ulimit -v 16000000 && " : "";
    qeltest::CommandRun const run =
        qeltest::RunCommand(limit + "env -u DISPLAY -u WAYLAND_DISPLAY " +
                            (c.opened.empty() ? "LIMIT_PROBE_AFTER='" + c.after : "LIMIT_PROBE_OPENED='" + c.opened) +
                            "' LD_PRELOAD='" LIMIT_PROBE "' '" RIBBON_SNAPSHOT "' " + c.options + " '" + png + "' '" + in +
                            "' 2>'" + err + "'");
    EXPECT_EQ(ExitCode(run.status), 1) << run.out;
    EXPECT_EQ(qeltest::ReadFile(err), "ribbon_snapshot: " + c.line + "\n");
    std::filesystem::remove(err);
    EXPECT_EQ(Listed(dir.path()), inputs);
    std::filesystem::remove(png);
  }
}

// Under an address-space limit, as batch clusters set one with `ulimit -v`, a run draws or ends
// with one line naming its stage and status 1, in bounded time, leaving no fresh file: Mesa's
// software renderer is not left to crash, abort or wait for ever for a thread it could not make
// inside the drawing. Where the limit leaves room enough for the model and the renderer alike the
// run draws (with fewer of the renderer's threads). The timeout only catches a wait without end.
TEST(RibbonSnapshotMemory, UnderAnAddressSpaceLimitARunDrawsOrEndsWithOneLineInBoundedTime) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
#endif
  qeltest::TempDir dir;
  std::string const entry = qeltest::ReadFile(qeltest::kDefaultEntry);
  std::string const copies = qeltest::EntryCopies(qeltest::kDefaultEntry, 32, 4);
  std::string const mapped = qeltest::EntryCopies(qeltest::kDefaultEntry, 8, 2);
  std::string const in = dir.file("in.pdb"), map = dir.file("density.map");
  std::string const png = dir.file("out.png"), pov = dir.file("out.pov");
  qeltest::WriteMapFile(qeltest::DensityOf(qeltest::AtomsOf(mapped)), map);
  // The lines a stage ends a run with for want of memory, each naming its file; the surface's
  // reason is its solver's own.
  std::set<std::string> lines = {"cannot read map " + map + ": out of memory",
                                 "cannot contour map " + map + ": out of memory contouring it"};
  using Named = std::pair<char const*, std::string const&>;
  for (auto const& [stage, file] : {Named{"read", in}, Named{"bonds", in}, Named{"secondary structure", in},
                                    Named{"primitives", in}, Named{"surface", in}, Named{"map", map},
                                    Named{"picture", png}, Named{"scene", pov}})
    lines.insert(std::string("out of memory in the ") + stage + " stage of " + file);
  std::string const surface = "cannot colour the surface of " + in + ": ";
  struct Case {
    char const* job;
    std::string const& model;
    std::string options;
    int megabytes;
    bool drawn;  // the limit leaves room to draw; otherwise either outcome
    int threads = -1;  // the renderer's thread count the caller sets; -1: none set
  } const cases[] = {
      {"2drp1", entry, "", 300, false},
      {"2drp1", entry, "", 400, false},
      {"2drp1", entry, "", 500, false},
      {"2drp1", entry, "", 1000, true},
      {"map", mapped, "--map '" + map + "'", 400, false},
      {"map", mapped, "--map '" + map + "'", 500, false},
      {"map", mapped, "--map '" + map + "'", 600, false},
      {"map", mapped, "--map '" + map + "'", 800, false},
      {"map", mapped, "--map '" + map + "'", 1000, true},
      {"32 copies", copies, "", 500, false},
      {"32 copies", copies, "", 1000, true},
      {"32 copies", copies, "--surface", 500, false},
      {"32 copies", copies, "--surface", 600, false},
      {"32 copies", copies, "--surface", 1500, true},
      // A count the caller sets is kept where it fits, and refused in time where it does not.
      {"2drp1", entry, "", 1000, false, 8},
      {"2drp1", entry, "", 1400, false, 8},
      {"2drp1", entry, "", 4000, true, 8},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.job) + " " + c.options + " within " + std::to_string(c.megabytes) + " MB, threads " +
                 std::to_string(c.threads));
    std::string const threads = c.threads < 0 ? "-u LP_NUM_THREADS" : "LP_NUM_THREADS=" + std::to_string(c.threads);
    qeltest::WriteFile(in, c.model);
    std::string const err = dir.file("err.txt");
    qeltest::CommandRun const run = qeltest::RunCommand(
        "ulimit -v " + std::to_string(c.megabytes * 1024) +
        " && timeout -s KILL 300 env -u DISPLAY -u WAYLAND_DISPLAY " + threads + " '" RIBBON_SNAPSHOT "' " + c.options +
        " '" + png + "' '" + in + "' 2>'" + err + "'");
    int const status = ExitCode(run.status);
    std::string const said = qeltest::ReadFile(err);
    std::filesystem::remove(err);
    std::set<std::string> expected = {"in.pdb", "density.map"};
    if (c.drawn || status == 0) {
      EXPECT_EQ(status, 0) << said;
      EXPECT_EQ(said, "");
      expected.insert({"out.png", "out.pov"});
    } else {
      EXPECT_EQ(status, 1) << said;
      std::string const prefix = "ribbon_snapshot: ";
      std::size_t const end = said.find('\n');
      std::string const line = said.rfind(prefix, 0) == 0 && end == said.size() - 1
                                   ? said.substr(prefix.size(), end - prefix.size())
                                   : "";
      EXPECT_TRUE(lines.count(line) == 1 || (line.rfind(surface, 0) == 0 && line.size() > surface.size())) << said;
    }
    EXPECT_EQ(Listed(dir.path()), expected);
    std::filesystem::remove(png);
    std::filesystem::remove(pov);
  }
}

// Without a limit on the address space the picture's context is asked for in the picture stage
// alone: where no context can be made (EGL finds no vendor, or Mesa no driver), the model's
// stages still run and say so first, a model that holds nothing to draw keeps its own refusal,
// and the run ends with one line of its own in place of the renderer's, leaving nothing behind.
TEST(RibbonSnapshotMemory, WithoutALimitThePicturesContextIsAskedForInThePictureStage) {
  qeltest::TempDir dir;
  std::string const in = dir.file("in.pdb"), png = dir.file("out.png"), err = dir.file("err.txt");
  std::string const waters = "HETATM    1  O   HOH A   1      10.000  10.000  10.000  1.00 20.00           O\nEND\n";
  std::string const entry = qeltest::ReadFile(qeltest::kDefaultEntry);
  std::string const no_vendor = "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json";
  struct Case {
    std::string const& model;
    std::string renderer;  // the environment that keeps it from being made
    std::string line;
  } const cases[] = {
      {entry, no_vendor, "cannot draw into the off-screen buffer"},
      {entry, "LIBGL_DRIVERS_PATH=/nonexistent", "cannot draw into the off-screen buffer"},
      {waters, no_vendor, in + " holds nothing to draw (no chain and no atom but water)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.renderer + ": " + c.line);
    qeltest::WriteFile(in, c.model);
    qeltest::CommandRun const run =
        qeltest::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + c.renderer + " '" RIBBON_SNAPSHOT "' '" + png + "' '" +
                            in + "' 2>'" + err + "'");
    EXPECT_EQ(ExitCode(run.status), 1);
    std::string stages;  // the first words of each stage line, in order
    for (std::size_t at = 0; at < run.out.size(); at = run.out.find('\n', at) + 1)
      stages += run.out.substr(at, run.out.find(' ', at) - at) + " ";
    EXPECT_EQ(stages, "Read Bonds: Secondary Primitives: ") << run.out;
    EXPECT_EQ(qeltest::ReadFile(err), "ribbon_snapshot: " + c.line + "\n");
    std::filesystem::remove(err);
    EXPECT_EQ(Listed(dir.path()), std::set<std::string>{"in.pdb"});
  }
}

// A picture whose writer runs out of memory says so in the picture stage's line, not as a file
// that could not be written, and the earlier picture stays as it was, with nothing beside it.
TEST(RibbonSnapshotMemory, APictureThatRunsOutOfMemoryAsItIsWrittenSaysSoInThePictureStagesLine) {
  qeltest::TempDir dir;
  std::string const png = dir.file("out.png"), err = dir.file("err.txt");
  qeltest::WriteFile(png, "earlier");
  std::string const asan = qeltest::ProbedAsanOptions();
  qeltest::CommandRun const run = qeltest::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD='" DEFLATE_PROBE
                                                      "' ASAN_OPTIONS='" + asan + "' '" RIBBON_SNAPSHOT "' '" + png +
                                                      "' 2>'" + err + "'");
  EXPECT_EQ(ExitCode(run.status), 1) << run.out;
  EXPECT_EQ(qeltest::ReadFile(err), "ribbon_snapshot: out of memory in the picture stage of " + png + "\n");
  std::filesystem::remove(err);
  EXPECT_EQ(qeltest::ReadFile(png), "earlier");
  EXPECT_EQ(Listed(dir.path()), std::set<std::string>{"out.png"});
}

}  // namespace
