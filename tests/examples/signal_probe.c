/* Preloaded into the main job by its tests: once a file takes the name SIGNAL_PROBE_AT (by a link
 * or a rename), the signal numbered SIGNAL_PROBE_SIGNAL is raised, as one sent from outside would
 * arrive between the picture's taking its name and the scene's. A link or a rename to the name
 * SIGNAL_PROBE_REFUSED fails instead, as one the file system refuses (EIO). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void named(const char *path) {
  const char *at = getenv("SIGNAL_PROBE_AT");
  const char *signal = getenv("SIGNAL_PROBE_SIGNAL");
  if (at && signal && path && strcmp(path, at) == 0) raise(atoi(signal));
}

static int refused(const char *path) {
  const char *at = getenv("SIGNAL_PROBE_REFUSED");
  if (!at || !path || strcmp(path, at) != 0) return 0;
  errno = EIO;
  return 1;
}

typedef int (*Link)(int, const char *, int, const char *, int);

int linkat(int from_folder, const char *from, int to_folder, const char *to, int flags) {
  if (refused(to)) return -1;
  Link const next = (Link)dlsym(RTLD_NEXT, "linkat");
  int const result = next(from_folder, from, to_folder, to, flags);
  if (result == 0) named(to);
  return result;
}

typedef int (*Rename)(const char *, const char *);

int rename(const char *from, const char *to) {
  if (refused(to)) return -1;
  Rename const next = (Rename)dlsym(RTLD_NEXT, "rename");
  int const result = next(from, to);
  if (result == 0) named(to);
  return result;
}
