#ifndef QEL_TESTS_CAPTURE_H
#define QEL_TESTS_CAPTURE_H

#include <functional>
#include <string>

namespace qeltest {

// What a call wrote to each standard stream, through both C stdio and iostreams.
struct Captured {
  std::string out;
  std::string err;
};

// Runs f with file descriptors 1 and 2 redirected to temporary files and returns what was written.
// std::cout, std::cerr, printf and direct writes all land in the capture.
Captured Capture(const std::function<void()>& f);

// Path of a fresh, empty temporary directory, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Switches the process's C locale (the one printf, strtod and Qt's start-up setlocale change)
// for a scope and restores the previous one. A name not installed leaves the locale alone and
// reports !active(); scripts/setup generates de_DE.UTF-8, the comma-decimal locale the tests use.
class ScopedCLocale {
 public:
  explicit ScopedCLocale(const char* name = "de_DE.UTF-8");
  ~ScopedCLocale();
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;
  bool active() const { return active_; }
  // Puts the saved locale back now, before the scope ends.
  void Restore();

 private:
  std::string saved_;
  bool active_ = false;
};

// Runs a command through the shell: its exit status as pclose gives it (-1 when it could not be
// started) and what it wrote to standard output.
struct CommandRun {
  int status;
  std::string out;
};
CommandRun RunCommand(const std::string& command);

// Whole contents of a file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes bytes to a file, replacing it.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace qeltest

#endif
