// The main job when a stage runs out of memory: one line naming the stage and its file, status 1,
// and none of the files being written left behind (the picture, written whole, waits for the
// scene). The failure is made by limiting the program's address space to what it holds once the
// stage line before is printed, or once the scene's fresh file is opened (a probe preloaded into
// it); AddressSanitizer's shadow memory takes far more address space, so there nothing is tried.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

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
    std::string after;  // the stage line after which the address space is held; empty: from the start
    std::string const& model;
    std::string options, line;  // line: empty where a library ends the program with its own lines
    std::string opened = "";  // in place of `after`: the file whose opening holds the address space
  } const cases[] = {
      {"", many, "", "out of memory in the read stage of " + in},
      {"Read ", many, "", "out of memory in the bonds stage of " + in},
      {"Bonds: ", many, "", "out of memory in the secondary structure stage of " + in},
      {"Secondary structure: ", many, "", "out of memory in the primitives stage of " + in},
      {"Primitives: ", some, "--surface", "cannot colour the surface of " + in + ": out of memory"},
      {"Primitives: ", some, "--map '" + map + "'", "cannot read map " + map + ": out of memory"},
      {"Surface: ", some, "--surface", "out of memory in the picture stage of " + png},
      // The off-screen context may be what cannot be made: its library says so and ends the run.
      {"Map ", some, "--map '" + map + "'", ""},
      {"", many, "--surface", "out of memory in the scene stage of " + pov, scene_opened},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.after + c.opened + " " + c.options);
    qeltest::WriteFile(in, c.model);
    std::string const err = dir.file("err.txt");
    qeltest::CommandRun const run =
        qeltest::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " +
                            (c.opened.empty() ? "LIMIT_PROBE_AFTER='" + c.after : "LIMIT_PROBE_OPENED='" + c.opened) +
                            "' LD_PRELOAD='" LIMIT_PROBE "' '" RIBBON_SNAPSHOT "' " + c.options + " '" + png + "' '" + in +
                            "' 2>'" + err + "'");
    EXPECT_EQ(ExitCode(run.status), 1) << run.out;
    std::string const said = qeltest::ReadFile(err);
    if (c.line.empty())
      EXPECT_FALSE(said.empty());
    else
      EXPECT_EQ(said, "ribbon_snapshot: " + c.line + "\n");
    std::filesystem::remove(err);
    EXPECT_EQ(Listed(dir.path()), inputs);
    std::filesystem::remove(png);
  }
}

}  // namespace
