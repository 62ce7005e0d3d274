#ifndef QEL_SURFACE_CXXSURFACEVERTEX_H
#define QEL_SURFACE_CXXSURFACEVERTEX_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "qel_export.h"
#include "surface/CXXCoord.h"

namespace hullforge {

// An array length byte that says the values have left the record for a heap block.
constexpr unsigned char kOnHeap = 0xff;

// Room for N plain values inside the record itself, or, once more are stored, a heap block
// holding the length, the capacity and the values. A surface holds millions of vertex records,
// each with a few values of each kind, so the length is not kept here but in one byte of the
// owner's (N or below: that many values in the room; kOnHeap: in the block), and a record's
// arrays share one small header. Every operation takes that byte. Lengthening appends
// value-initialised (unset) entries; it never shrinks.
template <typename T, unsigned N>
class InlineRoom {
  static_assert(std::is_trivially_copyable<T>::value, "entries are copied bytewise");
  static_assert(N >= 1 && N < kOnHeap, "the room's length fits below the heap mark");
  static_assert(alignof(T) <= alignof(std::max_align_t), "heap values follow the block header");

 public:
  unsigned size(unsigned char length) const { return length == kOnHeap ? heap_->size : length; }
  const T* data(unsigned char length) const {
    return length == kOnHeap ? heap_->values() : reinterpret_cast<const T*>(room_);
  }
  T* data(unsigned char length) {
    return length == kOnHeap ? heap_->values() : reinterpret_cast<T*>(room_);
  }

  // Lengthens to n entries when shorter.
  void growTo(unsigned char& length, unsigned n) {
    unsigned const old = size(length);
    if (n <= old) return;
    if (length != kOnHeap && n <= N) {
      T* d = reinterpret_cast<T*>(room_);
      for (unsigned i = old; i < n; ++i) new (&d[i]) T();
      length = static_cast<unsigned char>(n);
      return;
    }
    if (length != kOnHeap) {
      Block* fresh = Block::make(n < 2 * N ? 2 * N : n);
      std::memcpy(static_cast<void*>(fresh->values()), room_, sizeof(T) * old);
      heap_ = fresh;
      length = kOnHeap;
    } else if (n > heap_->capacity) {
      unsigned wanted = heap_->capacity * 2;
      if (wanted < n) wanted = n;
      Block* fresh = Block::make(wanted);
      std::memcpy(static_cast<void*>(fresh->values()), heap_->values(), sizeof(T) * old);
      std::free(heap_);
      heap_ = fresh;
    }
    T* d = heap_->values();
    for (unsigned i = old; i < n; ++i) new (&d[i]) T();
    heap_->size = n;
  }
  // Needs this array released (length 0).
  void copyFrom(unsigned char& length, const InlineRoom& other, unsigned char otherLength) {
    unsigned const n = other.size(otherLength);
    if (n <= N) {
      if (n > 0) std::memcpy(room_, other.data(otherLength), sizeof(T) * n);
      length = static_cast<unsigned char>(n);
      return;
    }
    heap_ = Block::make(n);
    std::memcpy(static_cast<void*>(heap_->values()), other.data(otherLength), sizeof(T) * n);
    heap_->size = n;
    length = kOnHeap;
  }
  // Needs this array released (length 0); leaves the other one empty.
  void takeFrom(unsigned char& length, InlineRoom& other, unsigned char& otherLength) {
    if (otherLength == kOnHeap) {
      heap_ = other.heap_;
    } else if (otherLength > 0) {
      std::memcpy(room_, other.room_, sizeof(T) * otherLength);
    }
    length = otherLength;
    otherLength = 0;
  }
  void release(unsigned char& length) {
    if (length == kOnHeap) std::free(heap_);
    length = 0;
  }

 private:
  struct Block {
    unsigned size;
    unsigned capacity;
    static Block* make(unsigned capacity) {
      void* p = std::malloc(sizeof(Block) + sizeof(T) * capacity);
      if (!p) throw std::bad_alloc();
      Block* b = static_cast<Block*>(p);
      b->size = 0;
      b->capacity = capacity;
      return b;
    }
    T* values() { return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(this) + kHeader); }
    const T* values() const {
      return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(this) + kHeader);
    }
  };
  static constexpr size_t kHeader = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);

  union {
    alignas(T) unsigned char room_[sizeof(T) * N];
    Block* heap_;
  };
};

}  // namespace hullforge

// One vertex's property values, by 1-based handle: the value of handle h sits at position h - 1
// of the array of its kind. Storing under h lengthens a shorter array to exactly h entries, the
// new ones unset; reading handle 0 or one past the array gives the unset value (a null pointer,
// (0, 0, 0, 0), 0.0). Copies are deep; the vertex owns nothing the pointers point to. The usual
// room (1 pointer, 4 vectors, 2 scalars) lies inside the record.
class QEL_EXPORT CXXSurfaceVertex {
 public:
  CXXSurfaceVertex() = default;
  CXXSurfaceVertex(const CXXSurfaceVertex& other);
  CXXSurfaceVertex(CXXSurfaceVertex&& other) noexcept;
  CXXSurfaceVertex& operator=(const CXXSurfaceVertex& other);
  CXXSurfaceVertex& operator=(CXXSurfaceVertex&& other) noexcept;
  ~CXXSurfaceVertex();

  // The usual room is always there; values stay. Returns 0.
  int init();

  int nVectors() const { return static_cast<int>(vectors.size(nVectors_)); }
  int nScalars() const { return static_cast<int>(scalars.size(nScalars_)); }
  int nPointers() const { return static_cast<int>(pointers.size(nPointers_)); }

  // Every setter returns 0.
  int setCoord(unsigned int h, const CXXCoord& c);
  int setXyzr(unsigned int h, const double* v);
  // (v[0], v[1], v[2], 0).
  int setXyz(unsigned int h, const double* v);
  int setScalar(unsigned int h, double value);
  int setPointer(unsigned int h, void* p);

  double x(unsigned int h) const { return coordRef(h).x(); }
  double y(unsigned int h) const { return coordRef(h).y(); }
  double z(unsigned int h) const { return coordRef(h).z(); }
  double r(unsigned int h) const { return coordRef(h).r(); }
  double scalar(unsigned int h) const {
    return has(h, scalars.size(nScalars_)) ? scalars.data(nScalars_)[h - 1] : 0.0;
  }
  void* pointer(unsigned int h) const {
    return has(h, pointers.size(nPointers_)) ? pointers.data(nPointers_)[h - 1] : nullptr;
  }
  // The stored vector, or null when this vertex has none under h.
  const CXXCoord* coordPntr(unsigned int h) const {
    return has(h, vectors.size(nVectors_)) ? &vectors.data(nVectors_)[h - 1] : nullptr;
  }
  // The stored vector's four doubles, writable, or null when this vertex has none under h.
  double* xyzPntr(unsigned int h) {
    return has(h, vectors.size(nVectors_)) ? &vectors.data(nVectors_)[h - 1][0] : nullptr;
  }
  // The stored vector; a vertex without one under h gives one shared (0, 0, 0, 0).
  const CXXCoord& coordRef(unsigned int h) const {
    return has(h, vectors.size(nVectors_)) ? vectors.data(nVectors_)[h - 1] : unsetCoord;
  }

 private:
  static bool has(unsigned int h, unsigned n) { return h >= 1 && h <= n; }
  static const CXXCoord unsetCoord;

  void release();

  hullforge::InlineRoom<void*, 1> pointers;
  hullforge::InlineRoom<CXXCoord, 4> vectors;
  hullforge::InlineRoom<double, 2> scalars;
  // The three arrays' length bytes.
  unsigned char nPointers_ = 0;
  unsigned char nVectors_ = 0;
  unsigned char nScalars_ = 0;
};

#endif
