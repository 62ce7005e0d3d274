#ifndef QEL_MAPS_BULK_ARRAY_H
#define QEL_MAPS_BULK_ARRAY_H

// Large arrays of the contouring results. A map's arrays run to many megabytes and are written
// once, front to back, right after allocation; asking for huge pages first spares a page fault
// every 4 KB, which costs more than the writing on some virtual machines.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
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

// Gives v room for n values, moving its values into a fresh block when it has less.
template <class T>
void GrowBulk(std::vector<T>& v, std::size_t n) {
  if (v.capacity() >= n) return;
  std::vector<T> grown;
  ReserveBulk(grown, n);
  grown.assign(v.begin(), v.end());
  v.swap(grown);
}

// A copy of v in a fresh block.
template <class T>
std::vector<T> BulkCopy(std::vector<T> const& v) {
  std::vector<T> copy;
  ReserveBulk(copy, v.size());
  copy.assign(v.begin(), v.end());
  return copy;
}


// Values gathered in blocks of pages of their own, then moved into one list block by block,
// each released once copied: the list's pages are first written as a block is copied, so the
// values are never held twice over, however many there turn out to be.
class BlockList {
 public:
  BlockList() = default;
  BlockList(BlockList const&) = delete;
  BlockList& operator=(BlockList const&) = delete;
  ~BlockList() {
    for (double* b : blocks_) munmap(b, kBlockBytes);
  }
  void append(double const* values, std::size_t n) {
    while (n > 0) {
      if (blocks_.empty() || used_ == kBlockValues) {
        void* p = mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        blocks_.push_back(static_cast<double*>(p));
        used_ = 0;
      }
      std::size_t const k = n < kBlockValues - used_ ? n : kBlockValues - used_;
      std::memcpy(blocks_.back() + used_, values, k * sizeof(double));
      used_ += k;
      values += k;
      n -= k;
    }
  }
  std::size_t size() const { return blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlockValues + used_; }
  // Appends everything to out and empties the list.
  void MoveTo(std::vector<double>& out) {
    GrowBulk(out, out.size() + size());
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      std::size_t const n = i + 1 < blocks_.size() ? kBlockValues : used_;
      out.insert(out.end(), blocks_[i], blocks_[i] + n);
      munmap(blocks_[i], kBlockBytes);
    }
    blocks_.clear();
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t(1) << 21;
  static constexpr std::size_t kBlockValues = kBlockBytes / sizeof(double);
  std::vector<double*> blocks_;
  std::size_t used_ = 0;
};

}  // namespace qelmaps

#endif
