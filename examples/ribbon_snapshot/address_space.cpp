/*
 * Works out how much address space is left under the process limit and how much one more thread
 * would take.
 */
#include "examples/ribbon_snapshot/address_space.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace address_space {

long long Left() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (!statm) return -1;
  unsigned long long pages = 0;
  bool const read = std::fscanf(statm, "%llu", &pages) == 1;
  std::fclose(statm);
  long const page = sysconf(_SC_PAGESIZE);
  if (!read || page <= 0) return -1;
  unsigned long long const mapped = pages * static_cast<unsigned long long>(page);
  // Compared before subtracting, because the unsigned difference would wrap. A limit of 4 GiB with
  // 1 GiB mapped leaves 3 GiB.
  return mapped >= limit.rlim_cur ? 0 : static_cast<long long>(limit.rlim_cur - mapped);
}

long long PerThread() {
  constexpr long long kArena = 64 * kMiB;
  // Stays in force when the default cannot be read, which makes the result 8 + 64 = 72 MiB.
  std::size_t stack = 8 * kMiB;
  pthread_attr_t defaults;
  if (pthread_getattr_default_np(&defaults) == 0) {
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&defaults, &size) == 0 && size > 0) stack = size;
    pthread_attr_destroy(&defaults);
  }
  return static_cast<long long>(stack) + kArena;
}

}  // namespace address_space
