#include "examples/ribbon_snapshot/whole_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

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

// The signals whose default action ends the program, for which fresh files are removed.
constexpr int kRemovingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM};

// A fresh file's hidden name beside the target: short enough to stay a valid name whatever the
// target's length, `unique` before the extension.
std::string HiddenName(std::string const& folder, std::string const& name, std::string const& extension,
                       char const* unique) {
  return folder + "." + name.substr(0, 200) + "." + unique + extension;
}

// The path's folder with its "/" (empty for a bare name) and the name in it.
std::pair<std::string, std::string> FolderAndName(std::string const& path) {
  std::size_t const slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = path.substr(folder.size());
  return {std::move(folder), std::move(name)};
}

// Whether a part of the path is longer than the file system of its folder takes a name to be, or
// the whole longer than a path may be.
bool NameTooLong(std::string const& path, std::string const& folder) {
  if (path.size() + 1 > PATH_MAX) return true;
  long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (static_cast<long>(end - at) > limit) return true;
    at = end + 1;
  }
  return false;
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

std::string LowerExtension(std::string const& name) {
  std::size_t const dot = ExtensionAt(name);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

WholeFile::SignalsHeld::SignalsHeld() {
  // Not only the handled ones: any signal that ends the program (an alarm, a CPU limit's) would
  // part the names as well. A fault of the program's own cannot be held.
  sigset_t held;
  sigfillset(&held);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&held, fault);
  sigprocmask(SIG_BLOCK, &held, &before_);
}

WholeFile::SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

void WholeFile::RemoveOnExit() { std::atexit(RemoveHeldAtExit); }

void WholeFile::RemoveOnSignals() {
  for (int signal : kRemovingSignals) {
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

WholeFile::WholeFile(std::string const& target, bool named) : target_(target) {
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
  auto const [folder, name] = FolderAndName(target_);
  // Only a regular file is ours to replace: a folder could never be, and a FIFO or a device node
  // would be turned into a picture. Found out before anything is written.
  struct stat there {};
  if (stat(target_.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
    reason_ = S_ISDIR(there.st_mode) ? std::strerror(EISDIR) : "it is not a regular file";
    return;
  }
  // The fresh file's name is never tried before the end: a name the system would refuse then is
  // refused now.
  if (NameTooLong(target_, folder)) {
    reason_ = std::strerror(ENAMETOOLONG);
    return;
  }
  if (!named) {
    int const fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Its name in /proc is how writers open it and how it is linked in place: without /proc the
    // named file serves.
    std::string const by_descriptor = "/proc/self/fd/" + std::to_string(fd);
    struct stat opened {}, seen {};
    if (fd >= 0 && fstat(fd, &opened) == 0 && stat(by_descriptor.c_str(), &seen) == 0 && opened.st_ino == seen.st_ino &&
        opened.st_dev == seen.st_dev) {
      unnamed_ = fd;
      temporary_ = by_descriptor;
      return;
    }
    if (fd >= 0) close(fd);
  }
  std::string temporary = HiddenName(folder, name, extension, "XXXXXX");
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
  if (unnamed_ >= 0) {
    close(unnamed_);
    return;
  }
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
  bool const replacing = stat(target_.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode);
  if (replacing) {
    mode = earlier.st_mode & 07777;
    int const given = unnamed_ >= 0 ? fchown(unnamed_, earlier.st_uid, earlier.st_gid)
                                    : chown(temporary_.c_str(), earlier.st_uid, earlier.st_gid);
    if (given != 0) {
      // Not ours to give away: the file is the writer's, as a new one would be.
    }
  } else {
    mode_t const mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool placed;
  if (unnamed_ >= 0) {
    placed = Place(mode);
    close(unnamed_);
    unnamed_ = -1;
  } else {
    placed = chmod(temporary_.c_str(), mode) == 0 && std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!placed) {
      reason_ = std::strerror(errno);
      unlink(temporary_.c_str());
    }
    Release(temporary_.c_str());
  }
  temporary_.clear();
  return placed;
}

bool WholeFile::Place(mode_t mode) {
  if (fchmod(unnamed_, mode) != 0) {
    reason_ = std::strerror(errno);
    return false;
  }
  auto link_at = [this](std::string const& name) {
    return linkat(AT_FDCWD, temporary_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  };
  // No name of the target's folder stands: the file takes it at once, and nothing else is ever
  // named.
  struct stat there {};
  int error = lstat(target_.c_str(), &there) == 0 ? EEXIST : link_at(target_);
  if (error == 0) return true;
  if (error != EEXIST) {
    reason_ = std::strerror(error);
    return false;
  }
  // Replacing needs a name to rename from: a hidden one, for as short a time as the two calls
  // take; a signal that would remove fresh files waits until the file has its name.
  SignalsHeld const holding;
  auto const [folder, name] = FolderAndName(target_);
  std::size_t const dot = ExtensionAt(name);
  std::string const extension = dot == std::string::npos ? "" : name.substr(dot);
  std::string hidden;
  unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761ul ^ static_cast<unsigned long>(clock());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char letters[7] = {};
    for (int k = 0; k < 6; ++k) {
      seed = seed * 6364136223846793005ul + 1442695040888963407ul;
      letters[k] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[(seed >> 33) % 62];
    }
    hidden = HiddenName(folder, name, extension, letters);
    if ((error = link_at(hidden)) != EEXIST) break;
  }
  bool placed = error == 0;
  if (placed && std::rename(hidden.c_str(), target_.c_str()) != 0) {
    error = errno;
    unlink(hidden.c_str());
    placed = false;
  }
  if (!placed) reason_ = std::strerror(error);
  return placed;
}
