#ifndef QEL_SURFACE_SURFACE_STORAGE_H
#define QEL_SURFACE_SURFACE_STORAGE_H

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hullforge {

// Storage for a surface's vertex and triangle lists. A protein's surface fills hundreds of
// megabytes once, front to back, and on a virtual machine taking that memory a small page at a
// time costs more than computing what goes in it; lists that large ask for huge pages where the
// system offers them on request.
template <typename T>
class LargeArrayAllocator {
 public:
  using value_type = T;

  LargeArrayAllocator() = default;
  template <typename U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) {}

  T* allocate(size_t n) {
    size_t const bytes = n * sizeof(T);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kLarge) {
      size_t const rounded = (bytes + kHuge - 1) / kHuge * kHuge;
      void* p = std::aligned_alloc(kHuge, rounded);
      if (!p) throw std::bad_alloc();
      madvise(p, rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
      return static_cast<T*>(p);
    }
#endif
    return static_cast<T*>(::operator new(bytes));
  }

  void deallocate(T* p, size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (n * sizeof(T) >= kLarge) {
      std::free(p);
      return;
    }
#endif
    ::operator delete(p);
  }

  template <typename U>
  bool operator==(const LargeArrayAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const LargeArrayAllocator<U>&) const { return false; }

 private:
  static constexpr size_t kHuge = size_t(2) << 20;
  static constexpr size_t kLarge = size_t(4) << 20;
};

}  // namespace hullforge

#endif
