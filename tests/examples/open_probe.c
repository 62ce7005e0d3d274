/* Preloaded into the main job by its tests: a line on standard error whenever a map file is
 * opened, as a sanitizer would print its report in the middle of reading one. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void announce(const char *path) {
  size_t const n = path ? strlen(path) : 0;
  if (n < 4 || strcmp(path + n - 4, ".map") != 0) return;
  char line[4200];
  int const size = snprintf(line, sizeof line, "open probe: %s\n", path);
  if (size > 0 && (size_t)size < sizeof line && write(2, line, (size_t)size) < 0) {
    /* nowhere else to say it */
  }
}

typedef FILE *(*Open)(const char *, const char *);

FILE *fopen(const char *path, const char *mode) {
  Open const next = (Open)dlsym(RTLD_NEXT, "fopen");
  announce(path);
  return next(path, mode);
}

FILE *fopen64(const char *path, const char *mode) {
  Open const next = (Open)dlsym(RTLD_NEXT, "fopen64");
  announce(path);
  return next(path, mode);
}
