#include "examples/ribbon_snapshot/whole_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The fresh files made and neither put in place nor removed yet, for a signal that ends the
// program to remove: the main job holds its two for the whole run.
constexpr int kHeld = 8;
char const* volatile held[kHeld] = {};

void Hold(char const* path) {
  for (auto& slot : held)
    if (!slot) {
      slot = path;
      return;
    }
}

void Release(char const* path) {
  for (auto& slot : held)
    if (slot == path) slot = nullptr;
}

// Only async-signal-safe calls: the files go, then the signal ends the program as it would have.
void RemoveHeld(int signal) {
  for (auto& slot : held)
    if (char const* path = slot) unlink(path);
  raise(signal);  // delivered with the default action once this returns (SA_RESETHAND)
}

void RemoveHeldAtExit() {
  for (auto& slot : held)
    if (char const* path = slot) unlink(path);
}

}  // namespace

std::size_t ExtensionAt(std::string const& name) {
  std::size_t const dot = name.rfind('.');
  std::size_t const slash = name.rfind('/');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string::npos : dot;
}

void WholeFile::RemoveOnExit() { std::atexit(RemoveHeldAtExit); }

void WholeFile::RemoveOnSignals() {
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM}) {
    struct sigaction now {};
    // A signal ignored (nohup) or handled by someone else is left as it is.
    if (sigaction(signal, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveHeld;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}

WholeFile::WholeFile(std::string const& target) : target_(target) {
  // The format a writer chooses by suffix is the one of the name it was given, link or not.
  std::size_t const given_dot = ExtensionAt(target);
  std::string const extension = given_dot == std::string::npos ? "" : target.substr(given_dot);
  // Writing through a link replaces what it points at, as opening the link for writing would
  // (a dangling link included).
  std::error_code error;
  std::filesystem::path resolved(target_);
  for (int depth = 0; depth < 40 && std::filesystem::is_symlink(resolved, error); ++depth) {
    std::filesystem::path const next = std::filesystem::read_symlink(resolved, error);
    if (error) break;
    resolved = next.is_absolute() ? next : resolved.parent_path() / next;
  }
  target_ = resolved.string();
  std::size_t const slash = target_.rfind('/');
  std::string const folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  std::string const name = target_.substr(folder.size());
  // A folder of that name could never be replaced: found out before anything is written.
  struct stat there {};
  if (stat(target_.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) {
    reason_ = std::strerror(EISDIR);
    return;
  }
  // Hidden, and short enough to stay a valid name whatever the target's length.
  std::string temporary = folder + "." + name.substr(0, 200) + ".XXXXXX" + extension;
  int const fd = mkostemps(&temporary[0], static_cast<int>(extension.size()), O_CLOEXEC);
  if (fd < 0) {
    reason_ = std::strerror(errno);
    return;
  }
  close(fd);
  temporary_ = temporary;
  Hold(temporary_.c_str());
}

WholeFile::~WholeFile() {
  if (temporary_.empty()) return;
  unlink(temporary_.c_str());
  Release(temporary_.c_str());
}

void WholeFile::Failed(int error) {
  if (reason_.empty() && error != 0) reason_ = std::strerror(error);
}

std::string WholeFile::CouldNotWrite(std::string const& name) const {
  return "could not write " + name + (reason_.empty() ? "" : ": ") + reason_;
}

bool WholeFile::Commit() {
  if (temporary_.empty()) return false;
  struct stat earlier {};
  mode_t mode;
  if (stat(target_.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode)) {
    mode = earlier.st_mode & 07777;
    if (chown(temporary_.c_str(), earlier.st_uid, earlier.st_gid) != 0) {
      // Not ours to give away: the file is the writer's, as a new one would be.
    }
  } else {
    mode_t const mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool const placed = chmod(temporary_.c_str(), mode) == 0 && std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!placed) {
    reason_ = std::strerror(errno);
    unlink(temporary_.c_str());
  }
  Release(temporary_.c_str());
  temporary_.clear();
  return placed;
}
