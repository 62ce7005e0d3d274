#ifndef QEL_PIXFILE_IMAGE_SIZE_H
#define QEL_PIXFILE_IMAGE_SIZE_H

#include <cstddef>
#include <cstdint>

namespace pixfile_detail {

// Largest buffer an image may ask for; keeps every byte offset within ptrdiff_t.
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 40;
// No reader allocates more than this for one image, whatever a header claims.
constexpr uint64_t kMaxReadBytes = uint64_t(1) << 29;

// width x height x bytes, refused (false) when a factor is negative or the product exceeds most.
inline bool image_bytes(long long width, long long height, long long bytes, size_t& out,
                        uint64_t most = kMaxImageBytes) {
  if (width < 0 || height < 0 || bytes < 0) return false;
  const uint64_t w = uint64_t(width), h = uint64_t(height), b = uint64_t(bytes);
  if (h != 0 && w > most / h) return false;
  const uint64_t wh = w * h;
  if (b != 0 && wh > most / b) return false;
  out = size_t(wh * b);
  return true;
}

}  // namespace pixfile_detail

#endif
