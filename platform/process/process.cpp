/*
 * Wraps the system calls that find the running executable, change directory, and start and await a
 * child; these methods return 0 or an errno code. The status that Wait fills in is raw, and
 * ExitStatusOf turns it into an exit code.
 */
#include "platform/process/process.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qelprocess {

Process::~Process() = default;

int Process::OwnPath(std::string& path) {
  // The link's length is not known in advance: grow until the result fits with room to spare.
  for (std::size_t size = 256; size <= (std::size_t(1) << 20); size *= 2) {
    std::string buf(size, '\0');
    ssize_t n = readlink("/proc/self/exe", &buf[0], size);
    if (n < 0) return errno;
    // readlink truncates silently, so a result that fills the buffer may be incomplete: 256 bytes
    // read into 256 means another try with 512.
    if (std::size_t(n) < size) {
      buf.resize(std::size_t(n));
      path = buf;
      return 0;
    }
  }
  return ENAMETOOLONG;
}

int Process::ChangeDirectory(const std::string& dir) { return chdir(dir.c_str()) == 0 ? 0 : errno; }

namespace {

// The pointers borrow from texts, which must stay alive and unchanged while they are used; the
// final null ends the array for posix_spawn.
std::vector<char*> pointers(const std::vector<std::string>& texts) {
  std::vector<char*> p;
  p.reserve(texts.size() + 1);
  for (const std::string& t : texts) p.push_back(const_cast<char*>(t.c_str()));
  p.push_back(nullptr);
  return p;
}

}  // namespace

int Process::Spawn(const std::string& program, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env, pid_t& child) {
  std::vector<char*> a = pointers(argv);
  std::vector<char*> e = pointers(env);
  // posix_spawn returns its error code directly instead of setting errno, and does not search PATH
  // for the program.
  return posix_spawn(&child, program.c_str(), nullptr, nullptr, a.data(), e.data());
}

int Process::Wait(pid_t child, int& status) {
  for (;;) {
    if (waitpid(child, &status, 0) == child) return 0;
    if (errno != EINTR) return errno;
  }
}

int ExitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // Follows the shell convention: a child killed by signal 9 gives 137.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 255;
}

}  // namespace qelprocess
