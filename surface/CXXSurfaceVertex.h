#ifndef QEL_SURFACE_CXXSURFACEVERTEX_H
#define QEL_SURFACE_CXXSURFACEVERTEX_H

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "qel_export.h"
#include "surface/CXXCoord.h"

namespace hullforge {

// A growable array of plain values with room for N of them inside the record itself: a surface
// holds millions of vertex records, each with a few values of each kind, and only an array
// longer than its room goes to the heap. Lengthening appends value-initialised (unset) entries;
// it never shrinks.
template <typename T, unsigned N>
class InlineArray {
  static_assert(std::is_trivially_copyable<T>::value, "entries are copied bytewise");

 public:
  InlineArray() = default;
  InlineArray(const InlineArray& other) { copyFrom(other); }
  InlineArray(InlineArray&& other) noexcept { takeFrom(other); }
  InlineArray& operator=(const InlineArray& other) {
    if (this != &other) {
      size_ = 0;
      copyFrom(other);
    }
    return *this;
  }
  InlineArray& operator=(InlineArray&& other) noexcept {
    if (this != &other) {
      release();
      takeFrom(other);
    }
    return *this;
  }
  ~InlineArray() { release(); }

  unsigned size() const { return size_; }
  const T& operator[](unsigned i) const { return data()[i]; }
  T& operator[](unsigned i) { return data()[i]; }

  // Lengthens to n entries when shorter.
  void growTo(unsigned n) {
    if (n <= size_) return;
    if (n > capacity_) {
      unsigned wanted = capacity_ * 2;
      if (wanted < n) wanted = n;
      reallocate(wanted);
    }
    T* d = data();
    for (unsigned i = size_; i < n; ++i) new (&d[i]) T();
    size_ = n;
  }

 private:
  bool onHeap() const { return capacity_ > N; }
  T* data() { return onHeap() ? heap_ : reinterpret_cast<T*>(room_); }
  const T* data() const { return onHeap() ? heap_ : reinterpret_cast<const T*>(room_); }

  void reallocate(unsigned capacity) {
    T* fresh = static_cast<T*>(std::malloc(sizeof(T) * capacity));
    if (!fresh) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(static_cast<void*>(fresh), data(), sizeof(T) * size_);
    release();
    heap_ = fresh;
    capacity_ = capacity;
  }
  // Needs this array's entries gone (size 0), its storage kept.
  void copyFrom(const InlineArray& other) {
    if (other.size_ > capacity_) reallocate(other.size_);
    if (other.size_ > 0) {
      std::memcpy(static_cast<void*>(data()), other.data(), sizeof(T) * other.size_);
    }
    size_ = other.size_;
  }
  // Needs this array's storage released.
  void takeFrom(InlineArray& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.onHeap()) {
      heap_ = other.heap_;
    } else if (size_ > 0) {
      std::memcpy(room_, other.room_, sizeof(T) * size_);
    }
    other.size_ = 0;
    other.capacity_ = N;
  }
  void release() {
    if (onHeap()) std::free(heap_);
    capacity_ = N;
  }

  union {
    alignas(T) unsigned char room_[sizeof(T) * N];
    T* heap_;
  };
  unsigned size_ = 0;
  unsigned capacity_ = N;
};

}  // namespace hullforge

// One vertex's property values, by 1-based handle: the value of handle h sits at position h - 1
// of the array of its kind. Storing under h lengthens a shorter array to exactly h entries, the
// new ones unset; reading handle 0 or one past the array gives the unset value (a null pointer,
// (0, 0, 0, 0), 0.0). Copies are deep; the vertex owns nothing the pointers point to. The usual
// room (1 pointer, 4 vectors, 2 scalars) lies inside the record.
class QEL_EXPORT CXXSurfaceVertex {
 public:
  CXXSurfaceVertex();

  // The usual room is always there; values stay. Returns 0.
  int init();

  int nVectors() const { return static_cast<int>(vectors.size()); }
  int nScalars() const { return static_cast<int>(scalars.size()); }
  int nPointers() const { return static_cast<int>(pointers.size()); }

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
  double scalar(unsigned int h) const { return has(h, scalars.size()) ? scalars[h - 1] : 0.0; }
  void* pointer(unsigned int h) const { return has(h, pointers.size()) ? pointers[h - 1] : nullptr; }
  // The stored vector, or null when this vertex has none under h.
  const CXXCoord* coordPntr(unsigned int h) const {
    return has(h, vectors.size()) ? &vectors[h - 1] : nullptr;
  }
  // The stored vector's four doubles, writable, or null when this vertex has none under h.
  double* xyzPntr(unsigned int h) { return has(h, vectors.size()) ? &vectors[h - 1][0] : nullptr; }
  // The stored vector; a vertex without one under h gives one shared (0, 0, 0, 0).
  const CXXCoord& coordRef(unsigned int h) const {
    return has(h, vectors.size()) ? vectors[h - 1] : unsetCoord;
  }

 private:
  static bool has(unsigned int h, unsigned n) { return h >= 1 && h <= n; }
  static const CXXCoord unsetCoord;

  hullforge::InlineArray<void*, 1> pointers;
  hullforge::InlineArray<CXXCoord, 4> vectors;
  hullforge::InlineArray<double, 2> scalars;
};

#endif
