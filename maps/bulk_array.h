#ifndef QEL_MAPS_BULK_ARRAY_H
#define QEL_MAPS_BULK_ARRAY_H

// Large arrays of the contouring results. A map's arrays run to many megabytes and are written
// once, front to back, right after allocation; asking for huge pages first spares a page fault
// every 4 KB, which costs more than the writing on some virtual machines.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelmaps {

// Advises huge pages for the whole 2 MB pages inside [p, p + bytes) of a block of 32 MB or
// more; smaller blocks mostly come from memory the allocator already holds.
inline void AdviseHugePages(void* p, std::size_t bytes) {
  std::uintptr_t const huge = std::uintptr_t(1) << 21;
  if (bytes < 16 * huge) return;
  std::uintptr_t const begin = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
  std::uintptr_t const end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(huge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// new T[n], to be released with delete[] as usual.
template <class T>
T* NewBulkArray(std::size_t n) {
  T* p = new T[n];
  AdviseHugePages(p, n * sizeof(T));
  return p;
}

// Empties v and gives it room for n values in a block not yet written.
template <class T>
void ReserveBulk(std::vector<T>& v, std::size_t n) {
  v.clear();
  if (v.capacity() >= n) return;
  std::vector<T> fresh;
  fresh.reserve(n);
  AdviseHugePages(fresh.data(), n * sizeof(T));
  v.swap(fresh);
}

// A copy of v in a fresh block.
template <class T>
std::vector<T> BulkCopy(std::vector<T> const& v) {
  std::vector<T> copy;
  ReserveBulk(copy, v.size());
  copy.assign(v.begin(), v.end());
  return copy;
}

}  // namespace qelmaps

#endif
