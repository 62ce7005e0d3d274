#ifndef QEL_TESTS_EXAMPLES_STAGED_H
#define QEL_TESTS_EXAMPLES_STAGED_H

// The main job's stages in process up to the built scene, as the tests' fixtures run them, and
// the program itself run headless.

#include <sys/wait.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>

#include "examples/ribbon_snapshot/snapshot.h"
#include "tests/harness/capture.h"

namespace qeltest {

// What the stages gave: the helices and strands the ribbon draws, the ribbon and worm pieces
// and the stick collections.
struct Built {
  std::pair<int, int> elements;
  std::pair<std::size_t, std::size_t> primitives;
};

// Reads the coordinate file and finds its bonds and secondary structure, then builds the
// ribbons and sticks; false, with nothing built, when the file is not read.
inline bool ReadAndBuild(Snapshot& snapshot, std::string const& input, Built* built = nullptr) {
  if (!snapshot.Read(input)) return false;
  snapshot.FindBonds();
  Built made;
  made.elements = snapshot.FindSecondaryStructure();
  made.primitives = snapshot.Build();
  if (built) *built = made;
  return true;
}

#ifdef RIBBON_SNAPSHOT
// Runs the program headless; standard error into err_file.
inline CommandRun RunProgram(std::string const& arguments, std::string const& err_file) {
  return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY '" RIBBON_SNAPSHOT "' " + arguments + " 2>'" + err_file + "'");
}
#endif

// The sanitizer options of a run with a probe preloaded, which comes before the sanitizer
// runtime in a sanitizer build.
inline std::string ProbedAsanOptions() {
  char const* options = std::getenv("ASAN_OPTIONS");
  return std::string(options && *options ? std::string(options) + ":" : "") + "verify_asan_link_order=0";
}

// A finished command's exit code; -1 when a signal ended it.
inline int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace qeltest

#endif
