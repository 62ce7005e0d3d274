#include "surface/surface_storage.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hullforge {

namespace {

const size_t kHugePage = size_t(2) << 20;
// Below this a block comes from the heap.
const size_t kLargeBlock = size_t(1) << 20;

size_t HugePages(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* takeStorage(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kLargeBlock) {
    // One huge page more than needed, so that the block can start on a huge page boundary;
    // the ends beyond it go back at once.
    size_t const rounded = HugePages(bytes);
    void* const mapped = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    std::uintptr_t const start = reinterpret_cast<std::uintptr_t>(mapped);
    std::uintptr_t const aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(mapped, aligned - start);
    std::uintptr_t const end = start + rounded + kHugePage;
    if (end > aligned + rounded) munmap(reinterpret_cast<void*>(aligned + rounded), end - aligned - rounded);
    madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);  // advice only
    return reinterpret_cast<void*>(aligned);
  }
#endif
  return ::operator new(bytes);
}

void giveStorage(void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kLargeBlock) {
    munmap(p, HugePages(bytes));
    return;
  }
#endif
  ::operator delete(p);
}

void dropStorage(void* p, size_t bytes, size_t from, size_t to) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Large blocks start on a huge page boundary and end on one.
  if (bytes < kLargeBlock) return;
  size_t const start = (from + kHugePage - 1) / kHugePage * kHugePage;
  size_t const end = to >= bytes ? HugePages(bytes) : to / kHugePage * kHugePage;
  if (end > start) madvise(static_cast<char*>(p) + start, end - start, MADV_DONTNEED);
#else
  (void)p, (void)bytes, (void)from, (void)to;
#endif
}

}  // namespace hullforge
