#ifndef QEL_PIXFILE_IMAGE_FILES_INTERNAL_H
#define QEL_PIXFILE_IMAGE_FILES_INTERNAL_H

// Helpers shared by the image readers and writers; not part of the library's interface.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "imaging/pixfile/image_files.h"
#include "imaging/pixfile/image_size.h"

namespace pixfile_io {

using pixfile_detail::kMaxReadBytes;

// Bytes of a w x h image with bpp bytes per pixel, or 0 when a side is not positive or the
// buffer would exceed kMaxReadBytes, or `limit` when limit is not 0.
inline std::size_t image_bytes(std::int64_t w, std::int64_t h, int bpp, std::uint64_t limit = 0) {
  if (w <= 0 || h <= 0 || bpp <= 0) return 0;
  std::uint64_t const most = limit != 0 && limit < kMaxReadBytes ? limit : kMaxReadBytes;
  std::size_t bytes = 0;
  return pixfile_detail::image_bytes(w, h, bpp, bytes, most) ? bytes : 0;
}

// Size in bytes of a file by name or of an open stream; -1 when it cannot be told.
std::int64_t file_size(char const* name);
std::int64_t stream_size(FILE* fp);
// Bytes left between the stream's position and its end; -1 when unknown.
std::int64_t stream_remaining(FILE* fp);

// Replaces the image's pixels by buf (which the image then owns), releasing the old buffer.
void install_pixels(image_info& image, int w, int h, int bpp, int type, unsigned char* buf);

// Pixel buffer owned until handed to install_pixels.
using Pixels = std::unique_ptr<unsigned char[]>;

// Closes a stdio stream on every way out of a writer's stream form. finish() closes it at
// the end of a successful write and reports whether everything reached the file.
class StreamGuard {
 public:
  explicit StreamGuard(FILE* fp) : fp_(fp) {}
  ~StreamGuard() {
    if (fp_) std::fclose(fp_);
  }
  StreamGuard(StreamGuard const&) = delete;
  StreamGuard& operator=(StreamGuard const&) = delete;
  // Hands the stream on to another writer, which then closes it.
  FILE* release() {
    FILE* fp = fp_;
    fp_ = nullptr;
    return fp;
  }
  bool finish() {
    FILE* fp = fp_;
    fp_ = nullptr;
    // An earlier flush may have failed and dropped its bytes: the error flag remembers it.
    bool const clean = std::fflush(fp) == 0 && !std::ferror(fp);
    return (std::fclose(fp) == 0) && clean;
  }

 private:
  FILE* fp_;
};

struct FileCloser {
  void operator()(FILE* fp) const { std::fclose(fp); }
};
using InFile = std::unique_ptr<FILE, FileCloser>;

// Opens a file for one of the readers; a file that will not open fails like a broken one.
template <class E>
InFile open_for_reading(char const* name, char const* reader) {
  FILE* fp = name ? std::fopen(name, "rb") : nullptr;
  if (!fp) {
    std::fprintf(stderr, "can't open %s in %s\n", name ? name : "(null)", reader);
    throw E();
  }
  return InFile(fp);
}

// my_read and my_write, with a short transfer thrown as the format's own class E.
template <class E>
void read_or_throw(void* buffer, std::size_t size, std::size_t count, FILE* fp) {
  if (std::fread(buffer, size, count, fp) != count) {
    std::printf("fread error\n");
    throw E();
  }
}
template <class E>
void write_or_throw(void const* buffer, std::size_t size, std::size_t count, FILE* fp) {
  if (std::fwrite(buffer, size, count, fp) != count) {
    std::printf("fwrite error\n");
    throw E();
  }
}

// The stream of a descriptor form: prints the format's failure line (with the descriptor) and
// throws E when the descriptor cannot be opened; the descriptor is closed then too.
FILE* open_descriptor(int fd, char const* failure_format);
template <class E>
FILE* descriptor_stream(int fd, char const* failure_format) {
  FILE* fp = open_descriptor(fd, failure_format);
  if (!fp) throw E();
  return fp;
}
// The stream of a name form: prints the format's open failure (with the name) and throws E.
template <class E>
FILE* name_stream(char const* name, char const* failure_format) {
  FILE* fp = name ? std::fopen(name, "wb") : nullptr;
  if (!fp) {
    std::fprintf(stderr, failure_format, name ? name : "(null)");
    throw E();
  }
  return fp;
}
// The file a name form opened. When the write fails it is removed again, so that no partial or
// empty picture stays behind; only a regular file that the name still denotes is removed.
class NamedOutput {
 public:
  NamedOutput(char const* name, int fd);
  void discard() const;

 private:
  std::string name_;
  bool regular_ = false;
  std::uint64_t device_ = 0, inode_ = 0;
};

// Runs a writer on the file a name form opened (descriptor fd) and removes the file when the
// writer throws.
template <class F>
void write_or_discard(char const* name, int fd, F&& write) {
  NamedOutput const output(name, fd);
  try {
    write();
  } catch (...) {
    output.discard();
    throw;
  }
}

// Opens a file for writing by name with the usual mode (0666 less the umask); -1 on failure.
int create_for_writing(char const* name);

// A name form over a library that writes to a descriptor: creates the file, opens the library's
// handle on it (open_handle(fd), null on failure), prints the format's open failure (with the
// name) and throws E when either fails, and hands the handle to write; the file is removed
// again when the open or the write fails.
template <class E, class Open, class Write>
void write_created(char const* name, char const* failure_format, Open&& open_handle, Write&& write) {
  int const fd = create_for_writing(name);
  write_or_discard(name, fd, [&] {
    auto* handle = fd >= 0 ? open_handle(fd) : nullptr;
    if (!handle) {
      if (fd >= 0) close(fd);
      std::fprintf(stderr, failure_format, name ? name : "(null)");
      throw E();
    }
    write(handle);
  });
}

// Ends a stream form: closes the stream and throws E when the data did not all reach the file.
template <class E>
void finish_stream(StreamGuard& guard) {
  if (!guard.finish()) {
    std::printf("fwrite error\n");
    throw E();
  }
}

// Little-endian fields of the binary headers.
inline void put_le16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put_le32(unsigned char* p, std::uint32_t v) {
  put_le16(p, v);
  put_le16(p + 2, v >> 16);
}
inline std::uint32_t get_le16(unsigned char const* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
inline std::uint32_t get_le32(unsigned char const* p) {
  return get_le16(p) | get_le16(p + 2) << 16;
}

}  // namespace pixfile_io

#endif
