/* Preloaded into the main job by its tests: once a stage line that begins with EXIT_PROBE_AFTER is
 * printed, the program is ended with exit(3), as a library that gives up ends it. */
#define _GNU_SOURCE
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int const n = vprintf(format, args);
  va_end(args);
  const char *line = getenv("EXIT_PROBE_AFTER");
  if (line && *line && format && strncmp(format, line, strlen(line)) == 0) exit(3);
  return n;
}
