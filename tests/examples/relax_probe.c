/* Preloaded into the main job by its tests: the relaxation of the surface's potential runs to a
 * tolerance of 0, which it never reaches, so that it stops at its iteration limit as it does on
 * the largest entries. */
#define _GNU_SOURCE
#include <dlfcn.h>

typedef int (*Evolve)(void *, int, double);

/* CXXCreator::evolve(int unused, double tolerance) */
int _ZN10CXXCreator6evolveEid(void *creator, int unused, double tolerance) {
  (void)tolerance;
  Evolve const next = (Evolve)dlsym(RTLD_NEXT, "_ZN10CXXCreator6evolveEid");
  return next(creator, unused, 0.0);
}
