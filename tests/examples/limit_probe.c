/* Preloaded into the main job by its tests: once a stage line that begins with LIMIT_PROBE_AFTER
 * is printed (or, with LIMIT_PROBE_AFTER empty, when the program sets up its standard output,
 * before anything else; with "eglMakeCurrent", once it first makes an EGL context current, its
 * picture's before the model's stages), or once a file whose name begins with LIMIT_PROBE_OPENED
 * is opened as a stream (the scene's, within a stage), the address space is limited to what the
 * process holds, so that the next request for more memory fails. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

static void limit(void) {
  static int done;
  if (done) return;
  done = 1;
  FILE *statm = fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (!statm) return;
  if (fscanf(statm, "%lu", &pages) != 1) pages = 0;
  fclose(statm);
  if (pages == 0) return;
  /* The hard limit as it was: raising it takes a privilege the run may not have. */
  struct rlimit held;
  if (getrlimit(RLIMIT_AS, &held) != 0) held.rlim_max = RLIM_INFINITY;
  held.rlim_cur = pages * (unsigned long)sysconf(_SC_PAGESIZE);
  setrlimit(RLIMIT_AS, &held);
}

static int after(const char *format) {
  const char *line = getenv("LIMIT_PROBE_AFTER");
  return line && *line && format && strncmp(format, line, strlen(line)) == 0;
}

int printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int const n = vprintf(format, args);
  va_end(args);
  if (after(format)) {
    fflush(stdout);
    limit();
  }
  return n;
}

typedef int (*SetBuffer)(FILE *, char *, int, size_t);

int setvbuf(FILE *stream, char *buffer, int mode, size_t size) {
  SetBuffer const next = (SetBuffer)dlsym(RTLD_NEXT, "setvbuf");
  int const result = next(stream, buffer, mode, size);
  const char *line = getenv("LIMIT_PROBE_AFTER");
  if (stream == stdout && line && !*line) limit();
  return result;
}

typedef FILE *(*Open)(const char *, const char *);

static void opened(const char *path) {
  const char *name = getenv("LIMIT_PROBE_OPENED");
  if (name && *name && path && strncmp(path, name, strlen(name)) == 0) limit();
}

FILE *fopen(const char *path, const char *mode) {
  FILE *const file = ((Open)dlsym(RTLD_NEXT, "fopen"))(path, mode);
  if (file) opened(path);
  return file;
}

FILE *fopen64(const char *path, const char *mode) {
  FILE *const file = ((Open)dlsym(RTLD_NEXT, "fopen64"))(path, mode);
  if (file) opened(path);
  return file;
}

typedef unsigned (*MakeCurrent)(void *, void *, void *, void *);

unsigned eglMakeCurrent(void *display, void *draw, void *read, void *context) {
  MakeCurrent const next = (MakeCurrent)dlsym(RTLD_NEXT, "eglMakeCurrent");
  unsigned const made = next(display, draw, read, context);
  const char *line = getenv("LIMIT_PROBE_AFTER");
  if (made && context && line && strcmp(line, "eglMakeCurrent") == 0) limit();
  return made;
}
