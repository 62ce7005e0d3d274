#ifndef QEL_PLATFORM_PROCESS_H
#define QEL_PLATFORM_PROCESS_H

// The process calls a launcher needs: its own program path, a change of the current directory,
// starting a program with its own argument vector and environment, and waiting for it. Failures
// come back as errno values, never as text. The calls are virtual so a caller can be run
// against a stand-in layer.

#include <sys/types.h>

#include <string>
#include <vector>

#include "qel_export.h"

namespace qelprocess {

class QEL_EXPORT Process {
 public:
  virtual ~Process();
  // The running program's path as the kernel resolved it (symbolic links followed): 0 and the
  // path, or an errno value.
  virtual int OwnPath(std::string& path);
  // 0, or an errno value.
  virtual int ChangeDirectory(const std::string& dir);
  // Starts program (a path, never looked up on PATH, no shell) with argv as its whole argument
  // vector and env as its whole environment: 0 and the child's id, or an errno value (ENOENT
  // when the program does not exist).
  virtual int Spawn(const std::string& program, const std::vector<std::string>& argv,
                    const std::vector<std::string>& env, pid_t& child);
  // Waits, without a time limit and through interruptions, until the child ends: 0 and its
  // wait status, or an errno value.
  virtual int Wait(pid_t child, int& status);
};

// The exit status a shell would report for a wait status: the exit code, or 128 plus the
// signal that ended the process.
QEL_EXPORT int ExitStatusOf(int waitStatus);

}  // namespace qelprocess

#endif
