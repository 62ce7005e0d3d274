// The scripts that build and run the main job, started through a symbolic link to the checkout:
// they build in the checkout's own tree, named by its physical path, so that a second way of
// reaching it finds the same build. Run on a copy of the scripts with the tools they call stood in
// for by stubs that note where they were started.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/harness/capture.h"

namespace {

void WriteScript(std::string const& path, std::string const& text) {
  qeltest::WriteFile(path, "#!/bin/sh\n" + text);
  chmod(path.c_str(), 0755);
}

TEST(RibbonSnapshotScripts, ACheckoutReachedThroughALinkBuildsInItsOwnTree) {
  qeltest::TempDir dir;
  std::string const real = dir.file("real"), link = dir.file("link"), log = dir.file("log.txt");
  std::filesystem::create_directories(real + "/scripts");
  std::filesystem::create_directories(real + "/build/main/bin");
  std::filesystem::create_directories(dir.file("tools"));
  std::filesystem::create_symlink(real, link);
  for (char const* script : {"run-example", "test"})
    std::filesystem::copy_file(std::string(QELVO_SOURCE_DIR) + "/scripts/" + script, real + "/scripts/" + script);
  WriteScript(real + "/scripts/setup", "exit 0\n");
  for (char const* tool : {"cmake", "ctest"})
    WriteScript(dir.file("tools/") + tool, std::string("echo \"") + tool + " in $PWD\" >>'" + log + "'\n");
  WriteScript(real + "/build/main/bin/ribbon_snapshot", "echo \"program $0\" >>'" + log + "'\n");

  std::string const path = "PATH='" + dir.file("tools") + "':\"$PATH\" QELVO_JOBS=1 ";
  for (char const* script : {"run-example", "test"}) {
    SCOPED_TRACE(script);
    std::filesystem::remove(log);
    qeltest::CommandRun run =
        qeltest::RunCommand("cd '" + dir.path() + "' && " + path + "'" + link + "/scripts/" + script + "' 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    std::string const noted = qeltest::ReadFile(log);
    EXPECT_NE(noted.find("cmake in " + real + "\n"), std::string::npos) << noted;
    EXPECT_EQ(noted.find(link), std::string::npos) << noted;
    if (std::string(script) == "run-example")
      EXPECT_NE(noted.find("program " + real + "/build/main/bin/ribbon_snapshot\n"), std::string::npos) << noted;
    else
      EXPECT_NE(noted.find("ctest in " + real + "/build/main\n"), std::string::npos) << noted;
  }
}

}  // namespace
