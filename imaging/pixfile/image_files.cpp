// File side of image_info: the choice of format by suffix, the shared helpers of the codecs,
// the descriptor and name forms of the writers, and the refusing XPM stubs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "imaging/pixfile/image_files.h"
#include "imaging/pixfile/image_files_internal.h"

namespace pixfile_io {

// Follows symbolic links and, unlike stream_size, does not ask what kind of file it is. A null
// name or a failed stat gives -1.
std::int64_t file_size(char const* name) {
  struct stat st;
  if (!name || stat(name, &st) != 0) return -1;
  return st.st_size;
}

// Only a regular file has a size worth trusting for a check, so a pipe or device gives -1, meaning
// unknown.
std::int64_t stream_size(FILE* fp) {
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

// A 100-byte file read up to byte 54 has 46 left. A position beyond the end, which fseek allows,
// gives 0, while -1 means unknown and makes the readers skip their size check rather than fail.
std::int64_t stream_remaining(FILE* fp) {
  std::int64_t const size = stream_size(fp);
  long const pos = std::ftell(fp);
  if (size < 0 || pos < 0) return -1;
  return size > pos ? size - pos : 0;
}

// Takes over buf, which must come from new[] because the next call releases it with delete[]. The
// old pointer is fetched before it is replaced, and it is kept alive when it is the very buffer
// being installed.
void install_pixels(image_info& image, int w, int h, int bpp, int type, unsigned char* buf) {
  unsigned char* old = image.get_pixels();
  image.set_pixels(buf);
  if (old != buf) delete[] old;
  image.set_width(w);
  image.set_height(h);
  image.set_colourspace_type(type);
  image.set_colourspace(bpp);
}

// Notes the device and inode of the file behind the open descriptor, so that discard can later
// tell whether the name still leads to that same file. Anything but a regular file is not recorded
// and so is not removed.
NamedOutput::NamedOutput(char const* name, int fd) : name_(name ? name : "") {
  struct stat st;
  if (name && fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    regular_ = true;
    device_ = std::uint64_t(st.st_dev);
    inode_ = std::uint64_t(st.st_ino);
  }
}

void NamedOutput::discard() const {
  struct stat st;
  // A link, device or file put in its place since the open stays as it is.
  if (regular_ && lstat(name_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      std::uint64_t(st.st_dev) == device_ && std::uint64_t(st.st_ino) == inode_)
    unlink(name_.c_str());
}

// An existing file is emptied at once, so a write that fails later cannot bring its old content
// back. The mode 0666 is narrowed by the process's umask.
int create_for_writing(char const* name) {
  return name ? open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666) : -1;
}

// Takes over the descriptor: on success it closes with the stream, and on failure it is closed
// here, so the caller must not close it in either case. The format must contain exactly one %d.
FILE* open_descriptor(int fd, char const* failure_format) {
  FILE* fp = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!fp) {
    std::fprintf(stderr, failure_format, fd);
    if (fd >= 0) close(fd);
  }
  return fp;
}

}  // namespace pixfile_io

using namespace pixfile_io;

char* get_suffix(char const* name) {
  std::size_t const n = name ? std::strlen(name) : 0;
  std::size_t start = n;  // empty suffix
  // A "." in last position is passed over; the search goes on leftwards.
  for (std::size_t i = n; i-- > 0;) {
    // "a.tar.gz" gives "gz", and "photo.png." gives "png.", which matches no format. A slash does
    // not stop the search, so "dir.d/file" gives "d/file".
    if (name[i] == '.' && i + 1 < n) {
      start = i + 1;
      break;
    }
  }
  char* out = new char[n - start + 1];
  std::memcpy(out, name + start, n - start);
  out[n - start] = '\0';
  return out;
}

int CheckIfLittleEndian() { return 1; }

// The swap does not depend on the machine's byte order, so a second call restores the bytes.
void make_little_endian(void* p, unsigned int n) {
  if (n != 2 && n != 4 && n != 8) return;
  unsigned char* b = static_cast<unsigned char*>(p);
  for (unsigned int i = 0; i < n / 2; ++i) std::swap(b[i], b[n - 1 - i]);
}

std::size_t my_read(void* buffer, unsigned int size, unsigned int count, FILE* fp) {
  read_or_throw<ImageInfoFReadExc>(buffer, size, count, fp);
  return count;
}

std::size_t my_write(void const* buffer, unsigned int size, unsigned int count, FILE* fp) {
  write_or_throw<ImageInfoFWriteExc>(buffer, size, count, fp);
  return count;
}

namespace {

// Lower case lets "JPG" and "Jpg" match the tables. The cast to unsigned char is needed because
// tolower is undefined for negative values other than EOF.
std::string lower_suffix(char const* name) {
  std::unique_ptr<char[]> suffix(get_suffix(name));
  std::string s(suffix.get());
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A format's suffixes: up to three, unused places null.
using Suffixes = char const* [3];

// Places left out of an initialiser are null and must be skipped before the comparison.
bool one_of(std::string const& s, Suffixes const& names) {
  for (char const* n : names)
    if (n && s == n) return true;
  return false;
}

// The bitmap name of an XBM file: its base name without the suffix, every character that
// cannot appear in a C identifier made an underscore.
std::string xbm_identifier(char const* filename) {
  // "/tmp/my-icon.v2.xbm" becomes "my_icon_v2" and "3d.xbm" becomes "_3d". A dot in first place is
  // not taken as the start of a suffix, so ".xbm" becomes "_xbm"; a null name gives "_".
  std::string base(filename ? filename : "");
  std::size_t const slash = base.find_last_of('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  std::size_t const dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  for (char& c : base)
    if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127)
      c = '_';
  if (base.empty() || std::isdigit(static_cast<unsigned char>(base[0]))) base.insert(0, "_");
  return base;
}

// The stream form of writepng leaves its stream open: the other forms close it and check it.
void writepng_and_close(image_info const& image, FILE* fp) {
  // The guard covers a throw from writepng; finish_stream comes last so that an error showing up
  // only on closing is reported too.
  StreamGuard guard(fp);
  image.writepng(fp);
  finish_stream<ImageInfoWritePNGExc>(guard);
}

// A name form: opens the file, hands the stream to the stream form (which closes it) and
// removes the file again when the stream form fails.
template <class E, class F>
void write_named(char const* name, char const* failure_format, F&& write_stream) {
  FILE* fp = name_stream<E>(name, failure_format);
  // The descriptor number is taken while the stream is still open, since write_stream closes it.
  write_or_discard(name, fileno(fp), [&] { write_stream(fp); });
}

void print_no_xpm(char const* fourth_line) {
  std::printf("No xpm support compiled into this program\n");
  std::printf("Please install libxpm (if not already done) and\n");
  std::printf("rebuild adding -DUSE_LIBXPM to C_DEFINES\n");
  std::printf("%s\n", fourth_line);
  std::printf("supported format.\n");
}

}  // namespace

// Opens the file once only to report a missing one, then closes it; the chosen reader opens it
// again by name. The suffix alone decides the format, and the content is not consulted. Whatever a
// reader throws, a failed allocation included, ends as a message and a result of 0.
int image_info::read(char const* filename) {
  FILE* fp = filename ? std::fopen(filename, "rb") : nullptr;
  if (!fp) {
    std::fprintf(stderr, "can't open %s in image_info::read(char *filename)\n",
                 filename ? filename : "(null)");
    return 0;
  }
  std::fclose(fp);

  struct Reader {
    Suffixes suffixes;
    // A pointer to member lets one loop call any of the readers on this object.
    void (image_info::*read)(char const*);
    char const* kind;
  };
  static Reader const readers[] = {
      {{"png"}, &image_info::readpng, "PNG"},
      {{"jpg", "jpeg"}, &image_info::readjpg, "JPG"},
      {{"rgba"}, &image_info::readrgba, "RGB"},
      {{"bmp"}, &image_info::readbmp, "BMP"},
      {{"gif"}, &image_info::readgif, "GIF"},
      {{"tif", "tiff"}, &image_info::readtif, "TIF"},
      {{"ppm", "pgm", "pbm"}, &image_info::readppm, "PPM"},
      {{"xbm"}, &image_info::readxbm, "X11 bitmap"},
      {{"xpm"}, &image_info::readxpm, "XPM"},
  };
  std::string const suffix = lower_suffix(filename);
  for (Reader const& r : readers) {
    if (!one_of(suffix, r.suffixes)) continue;
    try {
      (this->*r.read)(filename);
    } catch (...) {
      std::printf("Error reading %s file\n", r.kind);
      return 0;
    }
    if (r.read == &image_info::readrgba) {
      set_colourspace(4);
      set_colourspace_type(IMAGEINFO_RGBA);
    }
    return 1;
  }
  std::printf("Can only read in pbm/pgm/ppm (raw or ascii),\n");
  std::printf("Windows BMP, raw RGBA, png, gif, tiff, xpm, xbm, \n");
  std::printf("and jpeg at the moment.\n");
  return 0;
}

// The check for pixels comes before the choice of format, so an empty image is refused before any
// output file is opened or truncated. As in read, exceptions end as a message and 0.
int image_info::write(char const* filename, int quality) const {
  std::string const suffix = lower_suffix(filename);
  if (!get_pixels()) {
    std::printf("No pixel data in image_info object, will not write %s\n",
                filename ? filename : "(null)");
    return 0;
  }
  using Write = void (*)(image_info const&, char const*, int);
  struct Writer {
    Suffixes suffixes;
    Write write;
    char const* kind;
  };
  // The lambdas capture nothing and so convert to plain function pointers; they give the writers
  // one signature, and only JPEG and TIFF use the quality. Of the PPM family only "ppm" can be
  // written, though "pgm" and "pbm" can be read.
  static Writer const writers[] = {
      {{"jpg", "jpeg"}, [](image_info const& i, char const* n, int q) { i.writejpg(n, q); }, "JPG"},
      {{"png"}, [](image_info const& i, char const* n, int) { i.writepng(n); }, "PNG"},
      {{"ppm"}, [](image_info const& i, char const* n, int) { i.writeppm(n); }, "PPM"},
      {{"yuv"}, [](image_info const& i, char const* n, int) { i.writeyuv(n); }, "YUV"},
      {{"gif"}, [](image_info const& i, char const* n, int) { i.writegif(n); }, "GIF"},
      {{"wbmp"}, [](image_info const& i, char const* n, int) { i.writewbmp(n); }, "WBMP"},
      {{"tif", "tiff"}, [](image_info const& i, char const* n, int q) { i.writetif(n, q); }, "TIF"},
      {{"xbm"}, [](image_info const& i, char const* n, int) { i.writexbm(n); }, "X11 bitmap"},
      {{"xpm"}, [](image_info const& i, char const* n, int) { i.writexpm(n); }, "XPM"},
      {{"bmp"}, [](image_info const& i, char const* n, int) { i.writebmp(n); }, "BMP"},
  };
  for (Writer const& w : writers) {
    if (!one_of(suffix, w.suffixes)) continue;
    try {
      w.write(*this, filename, quality);
    } catch (...) {
      std::printf("Error writing %s file\n", w.kind);
      return 0;
    }
    return 1;
  }
  std::printf("Cannot write %s\n", filename ? filename : "(null)");
  std::printf("Can only write in png, ppm (raw), yuv, tiff, bmp, wbmp,\n");
  std::printf("xpm*, xbm, gif* and jpeg at the moment.\n");
  std::printf("* = 256 colours max\n");
  return 0;
}

// Both cases are listed for callers that compare suffixes exactly; read itself lowers the suffix
// and also takes mixed case.
std::vector<std::string> image_info::GetSupportedReadFormats() {
  return {"ppm", "pgm", "pbm", "bmp", "rgba", "PPM", "PGM", "PBM", "BMP",
          "RGBA", "xbm", "XBM", "xpm", "XPM", "jpg", "jpeg", "JPG", "JPEG",
          "png", "PNG", "gif", "GIF", "tif", "tiff", "TIF", "TIFF"};
}

std::vector<std::string> image_info::GetSupportedWriteFormats() {
  return {"ppm", "PPM", "xbm", "XBM", "bmp", "BMP", "wbmp", "WBMP", "xpm", "XPM", "jpg",
          "jpeg", "JPG", "JPEG", "png", "PNG", "gif", "GIF", "tif", "tiff", "TIF", "TIFF"};
}

// Descriptor and name forms of the writers: each opens a stream and hands it to the stream form.

void image_info::writeppm(int fd) const {
  // The descriptor passes to the stream and is closed with it, so the caller must not use it after
  // any of these calls, whether they return or throw.
  writeppm(descriptor_stream<ImageInfoWritePPMExc>(fd, "can't use file descripter %d in writeppm\n"));
}
void image_info::writeyuv(int fd) const {
  writeyuv(descriptor_stream<ImageInfoWriteYUVExc>(fd, "can't use file descripter %d in writeyuv\n"));
}
void image_info::writebmp(int fd) const {
  writebmp(descriptor_stream<ImageInfoWriteBMPExc>(fd, "can't use file descripter %d in writebmp\n"));
}
void image_info::writejpg(int fd, int quality) const {
  writejpg(descriptor_stream<ImageInfoWriteJPGExc>(fd, "can't use file descripter %d in writejpg\n"),
           quality);
}
void image_info::writewbmp(int fd) const {
  writewbmp(
      descriptor_stream<ImageInfoWriteWBMPExc>(fd, "can't use file descripter %d in writewbmp\n"));
}
void image_info::writexbm(int fd, char const* name) const {
  writexbm(descriptor_stream<ImageInfoWriteXBMExc>(fd, "can't use file descriptor %d in writexbm\n"),
           name);
}
void image_info::writepng(int fd) const {
  // Unlike the other stream forms, writepng(FILE*) does not close its stream, so the call goes
  // through the helper that does.
  writepng_and_close(*this, descriptor_stream<ImageInfoWritePNGExc>(
                               fd, "can't use file descripter %d in writepng\n"));
}

void image_info::writeppm(char const* filename) const {
  write_named<ImageInfoWritePPMExc>(filename, "can't open %s in writeppm\n",
                                    [this](FILE* fp) { writeppm(fp); });
}
void image_info::writeyuv(char const* filename) const {
  write_named<ImageInfoWriteYUVExc>(filename, "can't open %s in writeyuv\n",
                                    [this](FILE* fp) { writeyuv(fp); });
}
void image_info::writebmp(char const* filename) const {
  write_named<ImageInfoWriteBMPExc>(filename, "can't open %s in writebmp\n",
                                    [this](FILE* fp) { writebmp(fp); });
}
void image_info::writejpg(char const* filename, int quality) const {
  write_named<ImageInfoWriteJPGExc>(filename, "can't open %s in write_jpeg\n",
                                    [this, quality](FILE* fp) { writejpg(fp, quality); });
}
// Opens the file itself instead of using write_named, because its message goes to standard output
// and does not name the file. The removal after a failure is the same.
void image_info::writewbmp(char const* filename) const {
  FILE* fp = filename ? std::fopen(filename, "wb") : nullptr;
  if (!fp) {
    std::printf("Error opening output file in image_info::writewbmp\n");
    throw ImageInfoWriteWBMPExc();
  }
  write_or_discard(filename, fileno(fp), [this, fp] { writewbmp(fp); });
}
void image_info::writexbm(char const* filename) const {
  // Kept in a local variable because the lambda uses its characters by reference while the file is
  // being written.
  std::string const identifier = xbm_identifier(filename);
  write_named<ImageInfoWriteXBMExc>(filename, "can't open %s in writexbm\n",
                                    [&](FILE* fp) { writexbm(fp, identifier.c_str()); });
}
void image_info::writepng(char const* filename) const {
  write_named<ImageInfoWritePNGExc>(filename, "can't open %s in writepng\n",
                                    [this](FILE* fp) { writepng_and_close(*this, fp); });
}

// Always throws. Called through read, this becomes the message "Error reading XPM file" and a
// result of 0.
void image_info::readxpm(char const*) {
  print_no_xpm("and CXX_DEFINES. Or convert input file to a");
  throw ImageInfoReadXPMExc();
}

void image_info::writexpm(char const*) const {
  print_no_xpm("and CXX_DEFINES. Or write output to a");
  throw ImageInfoWriteXPMExc();
}
