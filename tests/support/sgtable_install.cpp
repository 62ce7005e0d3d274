// The table is written the same on every run and is found beside an installed library.
#include <sys/wait.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/sgtable_fixture.h"

namespace {

// The build tree that holds the generator and the probe and that the install step copies from.
std::string const kBin = QELVO_BINARY_DIR;

// Runs a shell command and returns its standard output; fails the test on a non-zero status.
std::string Shell(std::string const& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  EXPECT_NE(p, nullptr) << command;
  if (!p) return out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // The pipe has been read to its end before pclose waits for the command. A command killed by a
  // signal fails WIFEXITED, and the caller still receives the output read so far.
  int const status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << out;
  return out;
}

// Keeps spaces and dollar signs literal for the shell; s must hold no single quote, which would
// end the quoting.
std::string Quoted(std::string const& s) { return "'" + s + "'"; }

TEST(SgtableBuild, GeneratorWritesTheSameTableEveryRun) {
  qeltest::TempDir dir;
  Shell(Quoted(kBin + "/bin/make_sgtable") + " " + Quoted(dir.file("a.lib")));
  Shell(Quoted(kBin + "/bin/make_sgtable") + " " + Quoted(dir.file("b.lib")));
  std::string const a = qeltest::ReadFile(dir.file("a.lib"));
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, qeltest::ReadFile(dir.file("b.lib")));
  // Ties the table in use to the present generator, so a stale one fails here.
  EXPECT_EQ(a, qeltest::ReadFile(qelsgtable::TablePath()));
}

TEST(SgtableBuild, InstalledLibraryFindsTheInstalledTable) {
  // The probe inherits this environment through popen.
  sgtest::NoSymmetryEnv env;
  qeltest::TempDir dir;
  // The probe's path is compared as text below, so symbolic links are resolved first.
  char real[PATH_MAX];
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  std::string const prefix = std::string(real) + "/prefix";
  Shell(Quoted(QEL_CMAKE_COMMAND) + " --install " + Quoted(kBin) +
      " --component sgtable --prefix " + Quoted(prefix) + " >/dev/null");
  std::string const pdb = dir.file("in.pdb");
  qeltest::WriteFile(pdb, sgtest::Cryst1("P 21 21 21", 50, 60, 70, 90, 90, 90) +
                              sgtest::AtomLine(1, "CA", "ALA", 1, 1, 2, 3) + "END\n");
  std::string const out = Shell("LD_LIBRARY_PATH=" + Quoted(prefix + "/lib") + " " +
                              Quoted(kBin + "/bin/sgtable_probe") + " " + Quoted(pdb));
  EXPECT_EQ(out, prefix + "/share/qelvo/spacegroups.lib\n4\n");
}

}  // namespace
