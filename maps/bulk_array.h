#ifndef QEL_MAPS_BULK_ARRAY_H
#define QEL_MAPS_BULK_ARRAY_H

// Large arrays of the contouring results. A map's arrays run to many megabytes and are written
// once, front to back, right after allocation; asking for huge pages first spares a page fault
// every 4 KB, which costs more than the writing on some virtual machines.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace qelmaps {

// new T[n], to be released with delete[] as usual.
template <class T>
T* NewBulkArray(std::size_t n) {
  T* p = new T[n];
  std::size_t const bytes = n * sizeof(T);
  std::uintptr_t const huge = std::uintptr_t(1) << 21;
  if (bytes >= 4 * huge) {
    std::uintptr_t const begin = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
    std::uintptr_t const end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(huge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
  return p;
}

}  // namespace qelmaps

#endif
