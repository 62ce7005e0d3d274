#ifndef QEL_SURFACE_SURFACE_STORAGE_H
#define QEL_SURFACE_SURFACE_STORAGE_H

#include <cstddef>

#include "qel_export.h"

namespace hullforge {

// Storage for large lists, each large block taken from the system on its own and given back
// whole when released, so that a list's memory is gone with it. A surface fills hundreds of
// megabytes once, front to back, and on a virtual machine taking that memory a small page at a
// time costs more than computing what goes in it, so large blocks ask for huge pages where the
// system gives them on request. Smaller blocks come from the heap.
QEL_EXPORT void* takeStorage(size_t bytes);
QEL_EXPORT void giveStorage(void* p, size_t bytes);
// Hands the bytes from..to of a block of the given size back to the system while the block
// stays in use, as far as they fill whole pages; a read of them afterwards finds zeros. Blocks
// from the heap keep everything.
QEL_EXPORT void dropStorage(void* p, size_t bytes, size_t from, size_t to);

template <typename T>
class LargeArrayAllocator {
 public:
  using value_type = T;

  LargeArrayAllocator() = default;
  template <typename U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) {}

  T* allocate(size_t n) { return static_cast<T*>(takeStorage(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { giveStorage(p, n * sizeof(T)); }

  template <typename U>
  bool operator==(const LargeArrayAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const LargeArrayAllocator<U>&) const { return false; }
};

}  // namespace hullforge

#endif
