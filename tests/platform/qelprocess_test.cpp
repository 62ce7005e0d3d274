/*
 * Checks child processes, the program's own path and directory changes against real system
 * behaviour. RunShell carries most of the child tests: it spawns a shell with an exact
 * environment, waits, and turns the wait status into an exit status. The current directory and the
 * alarm timer belong to the whole process, so tests that change them put them back.
 */
#include <errno.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/process.h"
#include "tests/harness/capture.h"

namespace {

using qelprocess::ExitStatusOf;
using qelprocess::Process;

// Runs a shell line as a child with exactly the given environment and returns its exit status.
int RunShell(Process& p, const std::string& line, const std::vector<std::string>& env,
             const std::vector<std::string>& extra = {}) {
  // The last "sh" becomes $0 of the line, so the extra arguments start at $1 and "$@" holds just
  // those.
  std::vector<std::string> argv = {"sh", "-c", line, "sh"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  pid_t child = 0;
  EXPECT_EQ(p.Spawn("/bin/sh", argv, env, child), 0);
  int status = 0;
  EXPECT_EQ(p.Wait(child, status), 0);
  return ExitStatusOf(status);
}

TEST(QelProcess, OwnPathIsTheResolvedProgram) {
  Process p;
  std::string path;
  ASSERT_EQ(p.OwnPath(path), 0);
  EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(path.front(), '/');
}

TEST(QelProcess, ChangeDirectoryReportsErrno) {
  Process p;
  qeltest::TempDir dir;
  std::string before = std::filesystem::current_path().string();
  // Failure comes back as the errno value itself, and the directory stays as it was.
  EXPECT_EQ(p.ChangeDirectory(dir.file("none")), ENOENT);
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  ASSERT_EQ(p.ChangeDirectory(dir.path()), 0);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path()));
  ASSERT_EQ(p.ChangeDirectory(before), 0);
}

TEST(QelProcess, ArgumentsAndEnvironmentArriveUnchanged) {
  Process p;
  qeltest::TempDir dir;
  std::string out = dir.file("out");
  int rc = RunShell(p, "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$OUT\"; env | sort >> \"$OUT\"; exit 7",
                    {"OUT=" + out, "ONE=a  b"}, {"b  c", "", "d\te", "\"q r\"", "$HOME", "*"});
  EXPECT_EQ(rc, 7);
  std::string text = qeltest::ReadFile(out);
  // printf ends without a newline, so the first variable in sorted order, ONE before OUT, follows
  // the arguments on the same line.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1) + "", std::string("[b  c][][d\te][\"q r\"][$HOME][*]ONE=a  b\n"));
  EXPECT_EQ(text.find("PATH=/"), std::string::npos);  // nothing inherited beyond the list
}

TEST(QelProcess, SpawnFailuresAndNoPathSearch) {
  Process p;
  pid_t child = 0;
  EXPECT_EQ(p.Spawn("/nonexistent/python3", {"python3"}, {}, child), ENOENT);
  // A bare name is a path relative to the current directory, not a search of PATH.
  qeltest::TempDir dir;
  std::string before = std::filesystem::current_path().string();
  ASSERT_EQ(p.ChangeDirectory(dir.path()), 0);
  EXPECT_EQ(p.Spawn("sh", {"sh", "-c", "exit 0"}, {"PATH=/bin:/usr/bin"}, child), ENOENT);
  ASSERT_EQ(p.ChangeDirectory(before), 0);
}

TEST(QelProcess, ExitStatusOfSignals) {
  Process p;
  EXPECT_EQ(RunShell(p, "exit 0", {}), 0);
  EXPECT_EQ(RunShell(p, "exit 3", {}), 3);
  // $$ is the shell's own id, so the child dies by the signal: SIGTERM is 15, giving 143.
  EXPECT_EQ(RunShell(p, "kill -TERM $$", {}), 128 + SIGTERM);
  EXPECT_EQ(RunShell(p, "kill -KILL $$", {}), 128 + SIGKILL);
}

void OnAlarm(int) {}

TEST(QelProcess, WaitGoesOnAfterAnInterruption) {
  struct sigaction sa = {};
  sa.sa_handler = OnAlarm;  // no SA_RESTART: the wait is interrupted
  struct sigaction old;
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
  itimerval t = {};
  t.it_value.tv_usec = 50000;
  // Repeats every 50 ms, so the 0.4 second sleep sees several interruptions, not just one.
  t.it_interval.tv_usec = 50000;
  ASSERT_EQ(setitimer(ITIMER_REAL, &t, nullptr), 0);
  Process p;
  int rc = RunShell(p, "sleep 0.4; exit 5", {"PATH=/bin:/usr/bin"});
  itimerval off = {};
  // The timer stops before the old handler returns, since a late SIGALRM under the default action
  // would end the process.
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(rc, 5);
}

}  // namespace
