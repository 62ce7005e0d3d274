#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_REDIRECTED_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_REDIRECTED_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

// Standard output, and standard error when asked, sent to a file (/dev/null unless given) for
// the guard's life: the engine's progress texts stay out of the stage lines.
class Redirected {
 public:
  explicit Redirected(bool errors_too, int into = -1) {
    Flush();
    int const target = into >= 0 ? into : open("/dev/null", O_WRONLY);
    for (int fd : {1, 2}) {
      if (fd == 2 && !errors_too) break;
      saved_[fd - 1] = dup(fd);
      if (target >= 0) dup2(target, fd);
    }
    if (into < 0 && target >= 0) close(target);
  }
  ~Redirected() {
    Flush();
    for (int fd : {1, 2}) {
      if (saved_[fd - 1] < 0) continue;
      dup2(saved_[fd - 1], fd);
      close(saved_[fd - 1]);
    }
  }
  Redirected(Redirected const&) = delete;
  Redirected& operator=(Redirected const&) = delete;

 private:
  static void Flush() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
  }
  int saved_[2] = {-1, -1};
};

#endif
