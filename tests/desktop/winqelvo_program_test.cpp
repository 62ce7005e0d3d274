/*
 * Runs the built launcher as a separate process, with a shell script in the place of Python. A
 * test installs a copy of the launcher in a temporary folder, writes the wanted outcome to a
 * status file there, and starts the copy through a shell from another directory. The script finds
 * that folder through PYTHONHOME, writes down how it was called, and ends as the status file says.
 * The test then compares the record and the exit status, so the status file has to exist before a
 * run that reaches the script.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/capture.h"

namespace {

namespace fs = std::filesystem;

// Records its arguments (one per line, bracketed), its directory and PYTHONHOME, then exits with
// the status in the file "status" beside the record, or kills itself with the signal named there.
const char kFakeInterpreter[] = R"sh(#!/bin/sh
rec="$PYTHONHOME/../record"
: > "$rec"
printf '[%s]\n' "$0" >> "$rec"
for a in "$@"; do printf '[%s]\n' "$a" >> "$rec"; done
printf 'cwd=%s\n' "$(pwd)" >> "$rec"
printf 'home=%s\n' "$PYTHONHOME" >> "$rec"
s=$(cat "$PYTHONHOME/../status")
case "$s" in
  SIG*) kill -"${s#SIG}" $$ ;;
esac
exit "$s"
)sh";

// The launcher must have been built before these tests run, since Install copies it from here.
std::string Launcher() { return std::string(QELVO_BINARY_DIR) + "/bin/winqelvo"; }

// Nothing is expanded inside single quotes, so only a single quote needs care: it closes the text,
// adds an escaped quote and opens it again. For example, it's becomes 'it'\''s'. An empty string
// becomes '' and so still counts as an argument.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class WinqelvoProgram : public ::testing::Test {
 protected:
  // The real launcher copied into folder, with a fake interpreter beside it unless told not to.
  std::string Install(const std::string& folder, bool interpreter = true) {
    fs::create_directories(folder);
    std::string exe = folder + "/winqelvo";
    // A copy is needed because the launcher looks for the interpreter beside its own file.
    fs::copy_file(Launcher(), exe, fs::copy_options::overwrite_existing);
    if (interpreter) {
      fs::create_directories(folder + "/pythondist/bin");
      qeltest::WriteFile(folder + "/pythondist/bin/python3", kFakeInterpreter);
      // The script is started as a program, so it needs the execute permission.
      chmod((folder + "/pythondist/bin/python3").c_str(), 0755);
    }
    return exe;
  }
  // Runs the launcher from another directory; returns the shell's exit status.
  qeltest::CommandRun Run(const std::string& exe, const std::vector<std::string>& args) {
    // The starting directory is never the install folder, so anything looked up relative to the
    // caller would miss the interpreter.
    std::string cmd = "cd " + Quote(elsewhere.path()) + " && " + Quote(exe);
    for (const std::string& a : args) cmd += " " + Quote(a);
    qeltest::CommandRun r = qeltest::RunCommand(cmd);
    // Turns the raw wait status into the plain exit code. It is -1 only if the shell itself did
    // not exit normally.
    r.status = WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
    return r;
  }
  qeltest::TempDir dir, elsewhere;
};

TEST_F(WinqelvoProgram, StartsTheInterpreterAndPassesItsStatusOn) {
  std::string folder = dir.path() + "/Qelvo Apps/qel vo";
  std::string exe = Install(folder);
  // The script's pwd prints the path with links resolved, so the expected text has to be resolved
  // too in case the temporary folder is reached through a link.
  std::string real = fs::canonical(folder).string();
  struct Case {
    const char* status;
    // SIGTERM is 15, so a script that kills itself with it is expected to give 143.
    int exit;
  } const cases[] = {{"0", 0}, {"3", 3}, {"SIGTERM", 128 + SIGTERM}};
  for (const Case& c : cases) {
    qeltest::WriteFile(folder + "/status", c.status);
    qeltest::CommandRun r = Run(exe, {"a", "b  c", "d\te", "", "-quit"});
    EXPECT_EQ(r.status, c.exit) << c.status;
    EXPECT_EQ(r.out, "") << c.status;
    EXPECT_EQ(qeltest::ReadFile(folder + "/record"),
              "[" + real + "/pythondist/bin/python3]\n[qtgui/qel2.py]\n[-redirect]\n[a]\n[b  c]\n[d\te]\n[]\n[-quit]\n"
              "cwd=" + real + "\nhome=" + real + "/pythondist\n")
        << c.status;
  }
}

// The folder holding the link has no interpreter, so the run succeeds only if the launcher follows
// the link to its real file. Without arguments the record ends its list at -redirect.
TEST_F(WinqelvoProgram, NoArgumentsAndALinkToTheLauncher) {
  std::string folder = dir.path() + "/app";
  std::string exe = Install(folder);
  qeltest::WriteFile(folder + "/status", "0");
  std::string link = elsewhere.file("qelvo");
  ASSERT_EQ(symlink(exe.c_str(), link.c_str()), 0);
  qeltest::CommandRun r = Run(link, {});
  EXPECT_EQ(r.status, 0);
  std::string real = fs::canonical(folder).string();
  EXPECT_EQ(qeltest::ReadFile(folder + "/record"),
            "[" + real + "/pythondist/bin/python3]\n[qtgui/qel2.py]\n[-redirect]\ncwd=" + real + "\nhome=" + real +
                "/pythondist\n");
}

TEST_F(WinqelvoProgram, MissingInterpreter) {
  std::string exe = Install(dir.path() + "/bare", false);
  // An interpreter in the caller's directory must not be the one started.
  fs::create_directories(elsewhere.path() + "/pythondist/bin");
  qeltest::WriteFile(elsewhere.path() + "/pythondist/bin/python3", "#!/bin/sh\necho planted\nexit 0\n");
  chmod((elsewhere.path() + "/pythondist/bin/python3").c_str(), 0755);
  qeltest::CommandRun r = Run(exe, {"x"});
  // The launcher ends with -1, and an exit status keeps only the low eight bits, which makes 255.
  // The planted script would have given 0 and its own output.
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "CreateProcess failed, error code: 2\n");
}

TEST_F(WinqelvoProgram, FolderPathLongerThanAFirstGuess) {
  std::string folder = dir.path();
  // Each level adds a slash and 120 letters, 726 characters for the six. Every single name stays
  // below the usual limit of 255, so only the length of the whole path is put to the test.
  for (int i = 0; i < 6; i++) folder += "/" + std::string(120, char('a' + i));
  std::string exe = Install(folder);
  qeltest::WriteFile(folder + "/status", "4");
  qeltest::CommandRun r = Run(exe, {});
  EXPECT_EQ(r.status, 4);
  std::string real = fs::canonical(folder).string();
  // A path cut short would name a different folder, so the complete directory line is looked for,
  // including its line end.
  EXPECT_NE(qeltest::ReadFile(folder + "/record").find("cwd=" + real + "\n"), std::string::npos);
}

}  // namespace
