/*
 * Captures what code writes to the standard streams, and gives tests temporary directories, a
 * switched C locale, shell commands and whole-file reads and writes. Capture() flushes, redirects
 * descriptors 1 and 2, runs the callable, flushes again and only then restores them, so buffered
 * text lands on the right side. Descriptors and locale belong to the whole process, so other
 * threads feel the change too.
 */
#include "tests/harness/capture.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include <filesystem>

namespace qeltest {
namespace {

class Redirect {
 public:
  explicit Redirect(int fd) : fd_(fd) {
    char name[] = "/tmp/qelcaptureXXXXXX";
    tmp_ = mkstemp(name);
    if (tmp_ < 0) throw std::runtime_error("mkstemp failed");
    // The open descriptor keeps the file alive without a name; closing it in Finish() frees the
    // storage.
    unlink(name);
    saved_ = dup(fd_);
    dup2(tmp_, fd_);
  }
  std::string Finish() {
    dup2(saved_, fd_);
    close(saved_);
    std::string text;
    // The duplicated descriptors share one offset, which stands after the captured text, so rewind
    // before reading.
    lseek(tmp_, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(tmp_, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(tmp_);
    return text;
  }

 private:
  int fd_, tmp_ = -1, saved_ = -1;
};

void FlushAll() {
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace

Captured Capture(const std::function<void()>& f) {
  FlushAll();
  Redirect out(1), err(2);
  try {
    f();
  } catch (...) {
    // Both descriptors are restored before the exception travels on, or later output would vanish
    // into the unlinked files.
    FlushAll();
    out.Finish();
    err.Finish();
    throw;
  }
  FlushAll();
  Captured c;
  c.out = out.Finish();
  c.err = err.Finish();
  return c;
}

TempDir::TempDir() {
  char name[] = "/tmp/qeltestXXXXXX";
  if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedCLocale::ScopedCLocale(const char* name) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  saved_ = old ? old : "C";
  active_ = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedCLocale::~ScopedCLocale() { Restore(); }

void ScopedCLocale::Restore() {
  if (!active_) return;
  std::setlocale(LC_ALL, saved_.c_str());
  active_ = false;
}

CommandRun RunCommand(const std::string& command) {
  CommandRun run{-1, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) run.out += chunk;
  run.status = ::pclose(pipe);
  return run;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // Sized at once: exports of many megabytes would otherwise be copied as the text grows.
  std::streamoff const size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size >= 0 && in.seekg(0)) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(&bytes[0], size);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }
  // A failed size query or seek leaves the fail bit set, which would stop the stream copy below.
  in.clear();
  in.seekg(0);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qeltest
