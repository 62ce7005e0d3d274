/*
 * Checks how the launcher gets from its own path to an exit code, without starting a real process.
 * The path is cut to its folder, the folder and arguments become a plan of program, arguments,
 * directory and environment, and RunLauncher carries the plan out through a process layer. The
 * fake layer returns chosen error numbers and records every call, so a test can see both the
 * result and the step at which a failed run stopped. The steps have a fixed order: own path,
 * directory change, start, wait.
 */
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/winqelvo/launch.h"
#include "tests/harness/capture.h"

namespace {

using Texts = std::vector<std::string>;

// The result keeps everything up to and including the last slash, so a folder path comes back
// unchanged and a name without a slash gives an empty string. Null also gives an empty string, not
// null. The caller owns the array in every case, hence the delete[] below.
TEST(GetDirectory, Table) {
  struct {
    const char* path;
    const char* dir;
  } const cases[] = {{"/a/b/c", "/a/b/"}, {"/a/b/", "/a/b/"}, {"abc", ""}, {"", ""},
                     {"/", "/"},          {"/x", "/"},        {nullptr, ""}};
  for (auto const& c : cases) {
    char* d = GetDirectory(c.path);
    EXPECT_STREQ(d, c.dir) << (c.path ? c.path : "(null)");
    delete[] d;
  }
}

// An inherited PYTHONHOME is dropped, not kept beside the new one, and the new entry goes at the
// end. The other variables keep their order.
TEST(LaunchPlan, NoArguments) {
  const char* env[] = {"HOME=/root", "PYTHONHOME=/elsewhere", "LANG=C", nullptr};
  LaunchPlan p = MakeLaunchPlan("/opt/qelvo/", {}, env);
  EXPECT_EQ(p.program, "/opt/qelvo/pythondist/bin/python3");
  EXPECT_EQ(p.argv, (Texts{"/opt/qelvo/pythondist/bin/python3", "qtgui/qel2.py", "-redirect"}));
  EXPECT_EQ(p.directory, "/opt/qelvo/");
  EXPECT_EQ(p.env, (Texts{"HOME=/root", "LANG=C", "PYTHONHOME=/opt/qelvo/pythondist"}));
}

// Each argument stays one element of the list, so blanks, tabs and quotes need no escaping and an
// empty argument is not lost. A null environment counts as an empty one.
TEST(LaunchPlan, ArgumentsPassedOnEachAsGiven) {
  Texts args = {"a", "b  c", "d\te", "", "\"q r\"", "  lead", "-quit"};
  LaunchPlan p = MakeLaunchPlan("/opt/qelvo/", args, nullptr);
  Texts want = {"/opt/qelvo/pythondist/bin/python3", "qtgui/qel2.py", "-redirect"};
  want.insert(want.end(), args.begin(), args.end());
  EXPECT_EQ(p.argv, want);
  EXPECT_EQ(p.env, (Texts{"PYTHONHOME=/opt/qelvo/pythondist"}));
}

TEST(LaunchPlan, FolderWithBlanks) {
  // This name only begins like the replaced variable. It must survive, so the comparison has to
  // include the equals sign.
  const char* env[] = {"PYTHONHOMEX=keep", nullptr};
  LaunchPlan p = MakeLaunchPlan("/home/me/My Apps/qel vo/", {"x"}, env);
  EXPECT_EQ(p.argv, (Texts{"/home/me/My Apps/qel vo/pythondist/bin/python3", "qtgui/qel2.py", "-redirect", "x"}));
  EXPECT_EQ(p.env, (Texts{"PYTHONHOMEX=keep", "PYTHONHOME=/home/me/My Apps/qel vo/pythondist"}));
  EXPECT_EQ(p.directory, "/home/me/My Apps/qel vo/");
}

// A stand-in process layer: each call can fail with a chosen errno, and every call is recorded.
class FakeProcess : public qelprocess::Process {
 public:
  // Zero means success for each of these, as in the layer's return values.
  int ownErr = 0, chdirErr = 0, spawnErr = 0, waitErr = 0;
  int childStatus = 0;
  std::string own = "/opt/qelvo/winqelvo";
  Texts calls;
  LaunchPlan spawned;

  // On failure the path is left untouched, so a caller must look at the return value first.
  int OwnPath(std::string& path) override {
    calls.push_back("own");
    if (ownErr) return ownErr;
    path = own;
    return 0;
  }
  int ChangeDirectory(const std::string& dir) override {
    calls.push_back("chdir " + dir);
    return chdirErr;
  }
  // The plan is recorded even when the start is set to fail. The child number is also set then, so
  // a wrongly made wait would show up as "wait 42".
  int Spawn(const std::string& program, const Texts& argv, const Texts& env, pid_t& child) override {
    calls.push_back("spawn " + program);
    spawned.program = program;
    spawned.argv = argv;
    spawned.env = env;
    child = 42;
    return spawnErr;
  }
  // The status has the form waitpid gives: the exit code in the second byte, or the number of the
  // ending signal in the low bits.
  int Wait(pid_t child, int& status) override {
    calls.push_back("wait " + std::to_string(child));
    status = childStatus;
    return waitErr;
  }
};

TEST(RunLauncher, StepsInOrderAndTheChildsStatus) {
  FakeProcess p;
  p.childStatus = 3 << 8;  // exited with 3
  const char* env[] = {"A=1", nullptr};
  int rc = 0;
  std::string out = qeltest::Capture([&] { rc = RunLauncher(p, {"x y"}, env); }).out;
  EXPECT_EQ(out, "");
  EXPECT_EQ(rc, 3);
  // The directory change has to come before the start, because the script is passed as the
  // relative path qtgui/qel2.py.
  EXPECT_EQ(p.calls, (Texts{"own", "chdir /opt/qelvo/", "spawn /opt/qelvo/pythondist/bin/python3", "wait 42"}));
  EXPECT_EQ(p.spawned.argv, (Texts{"/opt/qelvo/pythondist/bin/python3", "qtgui/qel2.py", "-redirect", "x y"}));
  EXPECT_EQ(p.spawned.env, (Texts{"A=1", "PYTHONHOME=/opt/qelvo/pythondist"}));
}

// A failure before the start gives -1 and one printed line, and the recorded calls end at the
// failing step. The codes are Linux errno values: 13, 2 and 36. An own path without a slash has no
// folder, so it is reported as 2 without trying a directory change.
TEST(RunLauncher, UnusableFolderStartsNothing) {
  struct Case {
    const char* what;
    int ownErr, chdirErr;
    const char* own;
    Texts calls;
    const char* out;
  } const cases[] = {
      {"directory change refused", 0, EACCES, "/opt/qelvo/winqelvo", {"own", "chdir /opt/qelvo/"},
       "Launcher folder not usable, error code: 13\n"},
      {"folder gone", 0, ENOENT, "/opt/qelvo/winqelvo", {"own", "chdir /opt/qelvo/"},
       "Launcher folder not usable, error code: 2\n"},
      {"own path unreadable", ENAMETOOLONG, 0, "", {"own"}, "Launcher folder not usable, error code: 36\n"},
      {"own path without a folder", 0, 0, "winqelvo", {"own"}, "Launcher folder not usable, error code: 2\n"},
  };
  for (const Case& c : cases) {
    FakeProcess p;
    p.ownErr = c.ownErr;
    p.chdirErr = c.chdirErr;
    p.own = c.own;
    int rc = 0;
    std::string out = qeltest::Capture([&] { rc = RunLauncher(p, {}, nullptr); }).out;
    EXPECT_EQ(rc, -1) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_EQ(p.calls, c.calls) << c.what;
  }
}

TEST(RunLauncher, FailedStartIsReportedWithoutAWait) {
  FakeProcess p;
  p.spawnErr = ENOENT;
  int rc = 0;
  std::string out = qeltest::Capture([&] { rc = RunLauncher(p, {}, nullptr); }).out;
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(out, "CreateProcess failed, error code: 2\n");
  // The start is the last recorded call. Waiting after it would use a child that does not exist.
  EXPECT_EQ(p.calls.back(), "spawn /opt/qelvo/pythondist/bin/python3");
}

// The raw status is the signal number itself, not shifted. On Linux SIGSEGV is 11, so the result
// is 139, the value a shell would report.
TEST(RunLauncher, SignalGivesOneHundredTwentyEightPlusItsNumber) {
  FakeProcess p;
  p.childStatus = SIGSEGV;  // ended by the signal
  EXPECT_EQ(RunLauncher(p, {}, nullptr), 128 + SIGSEGV);
}

// The fake's status stays 0, which would decode as a clean exit. The wait error has to win, so
// that an unknown outcome is not passed on as success.
TEST(RunLauncher, FailedWaitIsNoSuccess) {
  FakeProcess p;
  p.waitErr = ECHILD;
  int rc = 0;
  std::string out = qeltest::Capture([&] { rc = RunLauncher(p, {}, nullptr); }).out;
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(p.calls.back(), "wait 42");
}

}  // namespace
