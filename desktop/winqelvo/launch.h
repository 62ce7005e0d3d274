#ifndef QEL_DESKTOP_WINQELVO_LAUNCH_H
#define QEL_DESKTOP_WINQELVO_LAUNCH_H

// The launcher: starts the scripting interpreter shipped beside it on the application's main
// script, passes its own arguments on, waits for the interpreter and ends with its status.

#include <string>
#include <vector>

#include "platform/process/process.h"

// The characters of path up to and including its last "/", in a new array the caller frees
// with delete[]; the whole path when it ends in "/", the empty text when it holds no "/".
char* GetDirectory(const char* path);

// What the launcher starts, all worked out from its own folder, its arguments and its
// environment.
struct LaunchPlan {
  std::string folder;               // the launcher's folder, ending in "/"
  std::string program;              // absolute path of the interpreter
  std::vector<std::string> argv;    // the interpreter's whole argument vector
  std::vector<std::string> env;     // the launcher's environment with PYTHONHOME set
  std::string directory;            // current directory of the interpreter
};

// folder ends in "/"; args are the launcher's arguments after its own name, each passed on as
// given; environ is a null-terminated "NAME=value" list (may be null).
LaunchPlan MakeLaunchPlan(const std::string& folder, const std::vector<std::string>& args,
                          const char* const* environ);

// The whole start-up on the given process layer. Returns the exit status: the interpreter's,
// 128 plus the signal that ended it, or -1 when the folder is not usable or the interpreter
// could not be started (each with its line on standard output).
int RunLauncher(qelprocess::Process& process, const std::vector<std::string>& args,
                const char* const* environ);

#endif
