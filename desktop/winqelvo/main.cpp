// winqelvo: the application's launcher.

#include <unistd.h>

#include <string>
#include <vector>

#include "desktop/winqelvo/launch.h"

// Leaves out argv[0], the launcher's own name; RunLauncher's result becomes the exit status.
int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; i++) args.push_back(argv[i]);
  qelprocess::Process process;
  return RunLauncher(process, args, environ);
}
