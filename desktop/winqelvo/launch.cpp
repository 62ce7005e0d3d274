/*
 * Starts the bundled interpreter on the main script and waits for it to end. RunLauncher asks the
 * process layer for its own path, cuts it to the folder with GetDirectory, changes into that
 * folder and spawns what MakeLaunchPlan worked out. The order matters: the script's path is
 * relative and resolves against the folder entered before the spawn.
 */
#include "desktop/winqelvo/launch.h"

#include <errno.h>

#include <cstdio>
#include <cstring>

namespace {

const char kInterpreter[] = "pythondist/bin/python3";
const char kMainScript[] = "qtgui/qel2.py";
const char kSwitch[] = "-redirect";
const char kHome[] = "pythondist";
const char kHomeVariable[] = "PYTHONHOME";

}  // namespace

char* GetDirectory(const char* path) {
  std::size_t n = path ? std::strlen(path) : 0;
  // Searched backwards from the last character; nothing is read before the start.
  while (n > 0 && path[n - 1] != '/') n--;
  char* dir = new char[n + 1];
  if (n) std::memcpy(dir, path, n);
  dir[n] = 0;
  return dir;
}

LaunchPlan MakeLaunchPlan(const std::string& folder, const std::vector<std::string>& args,
                          const char* const* environ) {
  LaunchPlan plan;
  plan.folder = folder;
  plan.program = folder + kInterpreter;
  // The first entry is the program itself, as argv expects; the launcher's own arguments come
  // after the switch.
  plan.argv = {plan.program, kMainScript, kSwitch};
  plan.argv.insert(plan.argv.end(), args.begin(), args.end());
  // The "=" belongs to the prefix, so a longer name such as PYTHONHOMEX is kept. Old PYTHONHOME
  // entries are dropped before the new one is added, which leaves exactly one.
  std::string prefix = std::string(kHomeVariable) + "=";
  for (const char* const* e = environ; e && *e; e++)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) plan.env.push_back(*e);
  plan.env.push_back(prefix + folder + kHome);
  plan.directory = folder;
  return plan;
}

int RunLauncher(qelprocess::Process& process, const std::vector<std::string>& args,
                const char* const* environ) {
  std::string own;
  int err = process.OwnPath(own);
  std::string folder;
  if (err == 0) {
    char* dir = GetDirectory(own.c_str());
    folder = dir;
    delete[] dir;
    // A path without "/" names no folder, so it is reported like a missing file.
    if (folder.empty()) err = ENOENT;
  }
  // Only from its own folder may the launcher go on: a relative interpreter path would run
  // whatever lies in the caller's directory.
  if (err == 0) err = process.ChangeDirectory(folder);
  if (err != 0) {
    std::printf("Launcher folder not usable, error code: %d\n", err);
    std::fflush(stdout);
    return -1;
  }
  LaunchPlan plan = MakeLaunchPlan(folder, args, environ);
  pid_t child = 0;
  err = process.Spawn(plan.program, plan.argv, plan.env, child);
  if (err != 0) {
    std::printf("CreateProcess failed, error code: %d\n", err);
    std::fflush(stdout);
    return -1;
  }
  int status = 0;
  if (process.Wait(child, status) != 0) return -1;
  return qelprocess::ExitStatusOf(status);
}
