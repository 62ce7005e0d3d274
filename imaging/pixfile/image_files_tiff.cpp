// TIFF reading and writing through libtiff.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <tiffio.h>

#include "imaging/pixfile/image_files.h"
#include "imaging/pixfile/image_files_internal.h"

using namespace pixfile_io;

namespace {

// Closing also closes the descriptor beneath the handle, so whoever holds a TiffHandle must not
// close that separately.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Memory from _TIFFmalloc has to go back through _TIFFfree, not delete[].
struct TiffFree {
  void operator()(void* p) const { _TIFFfree(p); }
};
using TiffBuffer = std::unique_ptr<unsigned char, TiffFree>;

// Failure here is a C++ exception, so the handles and buffers of the frames it passes through
// release themselves.
[[noreturn]] void tif_failure() {
  std::printf("Error reading tif image\n");
  throw ImageInfoReadTIFExc();
}

// Returns an empty pointer for zero bytes, for more than kMaxReadBytes and when the allocation
// fails, so callers need just one test. A size that image_bytes refuses with 0 ends up here as an
// empty buffer too.
TiffBuffer tiff_buffer(std::uint64_t bytes) {
  if (bytes == 0 || bytes > kMaxReadBytes) return TiffBuffer();
  return TiffBuffer(static_cast<unsigned char*>(_TIFFmalloc(tmsize_t(bytes))));
}

// How the samples of a file are laid out.
struct SampleLayout {
  std::uint16_t samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
};

// A tag missing from the file yields the default that the TIFF standard gives it, so these calls
// need no result check.
SampleLayout sample_layout(TIFF* tif) {
  SampleLayout l;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
  return l;
}

// Sample k of a row of samples `bits` wide; rows start on a byte, libtiff has put 16-bit
// samples in the machine's order.
std::uint32_t sample_at(unsigned char const* row, std::size_t k, int bits) {
  if (bits == 8) return row[k];
  if (bits == 16) {
    // The bytes are copied because a row pointer need not be aligned for 16-bit access.
    std::uint16_t v;
    std::memcpy(&v, row + 2 * k, 2);
    return v;
  }
  // Samples are packed from the high bit down. For bits = 4 and k = 3, bit is 12, so byte 1 is
  // shifted by 8 - 4 - 4 = 0 and masked with 15, giving its low half.
  std::size_t const bit = k * std::size_t(bits);
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Which way the stored rows and columns run, as the library's RGBA reader takes the Orientation
// tag: mirrored but never transposed (the four transposed orientations count as their
// untransposed twins).
struct Mirror {
  bool columns = false, rows = false;
};

Mirror file_mirror(TIFF* tif) {
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  // Orientations 5 to 8 become 1 to 4: 6 (right-top), for example, counts as 2 (top-right) and
  // mirrors the columns only.
  int const kind = orientation >= ORIENTATION_LEFTTOP ? orientation - 4 : orientation;
  Mirror m;
  m.columns = kind == ORIENTATION_TOPRIGHT || kind == ORIENTATION_BOTRIGHT;
  m.rows = kind == ORIENTATION_BOTRIGHT || kind == ORIENTATION_BOTLEFT;
  return m;
}

// Every sample of every pixel as stored, interleaved: from strips or tiles, contiguous or in
// planes, 1 to 8 or 16 bits wide, top row first after `mirror`. Nothing is converted, so
// straight alpha stays straight.
std::unique_ptr<std::uint16_t[]> read_samples(TIFF* tif, std::uint32_t w, std::uint32_t h,
                                              SampleLayout const& l, Mirror mirror = Mirror()) {
  // The size check uses two bytes per sample because each one is widened to 16 bits in the result,
  // whatever its width in the file.
  int const bits = l.bits;
  if (!((bits >= 1 && bits <= 8) || bits == 16) || l.samples == 0 ||
      image_bytes(w, h, 2 * l.samples) == 0)
    tif_failure();
  // With a single sample per pixel both planar settings store the same bytes, so such a file is
  // read as contiguous.
  bool const separate = l.planar == PLANARCONFIG_SEPARATE && l.samples > 1;
  std::uint16_t const planes = separate ? l.samples : 1;
  std::uint16_t const per_unit = separate ? 1 : l.samples;  // samples of a pixel in one plane
  std::size_t const spp = l.samples;
  std::unique_ptr<std::uint16_t[]> out(new std::uint16_t[std::size_t(w) * h * spp]);
  // Copies `cols` pixels of one row of a strip or tile to image row y from column x.
  auto store = [&](unsigned char const* row, std::uint32_t y, std::uint32_t x, std::uint32_t cols,
                   std::uint16_t plane) {
    // With mirrored rows and h = 10, stored row 0 goes to image row 9. Mirrored columns work the
    // same way below.
    std::uint16_t* dst = out.get() + std::size_t(mirror.rows ? h - 1 - y : y) * w * spp;
    for (std::uint32_t j = 0; j < cols; ++j) {
      std::uint32_t const column = mirror.columns ? w - 1 - (x + j) : x + j;
      // A contiguous row fills all the slots of a pixel; a plane fills one. With spp = 4, plane 2
      // of column 5 goes to index 5 * 4 + 2 = 22.
      for (std::uint16_t s = 0; s < per_unit; ++s)
        dst[std::size_t(column) * spp + (separate ? plane : s)] =
            std::uint16_t(sample_at(row, std::size_t(j) * per_unit + s, bits));
    }
  };
  // Rounds up to whole bytes: three 4-bit samples are 12 bits and take (12 + 7) / 8 = 2 bytes.
  auto row_bytes = [&](std::uint64_t pixels) { return (pixels * per_unit * bits + 7) / 8; };

  if (TIFFIsTiled(tif)) {
    std::uint32_t tw = 0, tl = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl) ||
        tw == 0 || tl == 0)
      tif_failure();
    tmsize_t const size = TIFFTileSize(tif), stride = TIFFTileRowSize(tif);
    // store reads row_bytes(tw) bytes from each row and the rows lie stride apart, so the sizes
    // libtiff reports have to cover that before the buffer is used.
    if (size <= 0 || stride <= 0 || std::uint64_t(stride) < row_bytes(tw) ||
        std::uint64_t(size) < std::uint64_t(stride) * tl)
      tif_failure();
    TiffBuffer tile = tiff_buffer(std::uint64_t(size));
    if (!tile) tif_failure();
    for (std::uint16_t p = 0; p < planes; ++p)
      for (std::uint32_t y = 0; y < h; y += tl)
        for (std::uint32_t x = 0; x < w; x += tw) {
          // The tile is addressed by the image coordinates of its first pixel; p matters only when
          // the samples are in separate planes.
          if (TIFFReadTile(tif, tile.get(), x, y, 0, p) < 0) tif_failure();
          // Tile parts beyond the right or bottom edge are dropped.
          std::uint32_t const rows = std::min(tl, h - y), cols = std::min(tw, w - x);
          // For w = 300 and tiles 256 wide, the second tile stores only 44 columns, yet its rows
          // are still a full stride apart in the buffer.
          for (std::uint32_t i = 0; i < rows; ++i)
            store(tile.get() + std::size_t(i) * std::size_t(stride), y + i, x, cols, p);
        }
    return out;
  }

  // The counts themselves are not used; a file without them is refused before any scanline is
  // read.
  std::uint64_t* counts = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts) tif_failure();
  tmsize_t const size = TIFFScanlineSize(tif);
  if (size <= 0 || std::uint64_t(size) < row_bytes(w)) tif_failure();
  TiffBuffer line = tiff_buffer(std::uint64_t(size));
  if (!line) tif_failure();
  // Rows are read in increasing order, one plane after the other, because libtiff cannot jump
  // about freely within a compressed strip.
  for (std::uint16_t p = 0; p < planes; ++p)
    for (std::uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(tif, line.get(), y, p) < 0) tif_failure();
      store(line.get(), y, 0, w, p);
    }
  return out;
}

// True when the first extra sample is straight (unassociated) alpha.
bool straight_alpha(TIFF* tif) {
  // The array that extra is pointed at stays the library's and must not be freed.
  std::uint16_t nextra = 0;
  std::uint16_t* extra = nullptr;
  return TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &nextra, &extra) && nextra >= 1 && extra &&
         extra[0] == EXTRASAMPLE_UNASSALPHA;
}

// RGB with straight alpha, read from the samples themselves: the library's RGBA reader would
// multiply the alpha into the colours. 16-bit samples keep their high byte.
bool read_straight_rgba(TIFF* tif, std::uint32_t w, std::uint32_t h, image_info& image) {
  // Returns false when the file is of another kind, so that readtif can go on to the library's
  // RGBA reader. Once the kind matches, a failure throws instead.
  SampleLayout const l = sample_layout(tif);
  std::uint16_t photometric = 0;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_RGB ||
      l.samples != 4 || !(l.bits == 8 || l.bits == 16) || l.format != SAMPLEFORMAT_UINT ||
      !straight_alpha(tif))
    return false;
  std::size_t const bytes = image_bytes(w, h, 4);
  if (bytes == 0) tif_failure();
  std::unique_ptr<std::uint16_t[]> const samples = read_samples(tif, w, h, l, file_mirror(tif));
  // Four samples per pixel make bytes also the number of samples, so one index serves both arrays.
  Pixels buf(new unsigned char[bytes]);
  int const shift = l.bits == 16 ? 8 : 0;
  for (std::size_t i = 0; i < bytes; ++i) buf[i] = static_cast<unsigned char>(samples[i] >> shift);
  install_pixels(image, int(w), int(h), 4, IMAGEINFO_RGBA, buf.release());
  return true;
}

// Palette indices with an alpha sample: the colours come from the colour map.
void read_palette_alpha(TIFF* tif, std::uint32_t w, std::uint32_t h, image_info& image) {
  // Relies on readtif calling it only for two samples per pixel: samples[2 * i] is the index and
  // samples[2 * i + 1] the alpha.
  SampleLayout const l = sample_layout(tif);
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (l.bits > 8 || l.format != SAMPLEFORMAT_UINT ||
      !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
    tif_failure();
  // An index of l.bits bits is always below this count, so the lookups further down stay inside
  // the maps without a check of their own.
  std::size_t const entries = std::size_t(1) << l.bits;
  // Maps of 8-bit values (some writers store them so) are taken as they are.
  bool wide = false;
  // One value above 255 in any of the maps makes all of them count as 16-bit, and then the high
  // byte is taken: 65280 gives 255.
  for (std::size_t i = 0; i < entries; ++i) wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
  int const shift = wide ? 8 : 0;
  int const top = (1 << l.bits) - 1;
  std::size_t const bytes = image_bytes(w, h, 4);
  if (bytes == 0) tif_failure();
  std::unique_ptr<std::uint16_t[]> const samples = read_samples(tif, w, h, l, file_mirror(tif));
  Pixels buf(new unsigned char[bytes]);
  for (std::size_t i = 0, n = std::size_t(w) * h; i < n; ++i) {
    std::uint16_t const index = samples[2 * i];
    buf[4 * i] = static_cast<unsigned char>(red[index] >> shift);
    buf[4 * i + 1] = static_cast<unsigned char>(green[index] >> shift);
    buf[4 * i + 2] = static_cast<unsigned char>(blue[index] >> shift);
    // Alpha is stretched from the file's depth to 0-255: at 4 bits top is 15, so 15 gives 255 and
    // 5 gives 85.
    buf[4 * i + 3] = static_cast<unsigned char>(samples[2 * i + 1] * 255 / top);
  }
  install_pixels(image, int(w), int(h), 4, IMAGEINFO_RGBA, buf.release());
}

}  // namespace

void image_info::readtif(char const* filename) {
  // A null name leaves the handle empty and is reported just like a file that cannot be opened.
  TiffHandle tif(filename ? TIFFOpen(filename, "r") : nullptr);
  if (!tif) {
    std::fprintf(stderr, "can't open %s in readtif\n", filename ? filename : "(null)");
    throw ImageInfoReadTIFExc();
  }
  std::uint16_t samples = 1;
  std::uint32_t w = 0, h = 0;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) ||
      !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h))
    tif_failure();

  std::uint16_t photometric = 0;
  // This test has to come before the grey and alpha code at the end, which also takes files with
  // two samples and would treat the palette indices as grey levels.
  if (samples == 2 && TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric) &&
      photometric == PHOTOMETRIC_PALETTE) {
    read_palette_alpha(tif.get(), w, h, *this);
    return;
  }
  if (samples == 4 && read_straight_rgba(tif.get(), w, h, *this)) return;
  if (samples == 1 || samples == 3 || samples == 4) {
    // A refused size gives bytes = 0 and so an empty raster; the one test below covers that and a
    // failed allocation.
    std::size_t const bytes = image_bytes(w, h, 4);
    TiffBuffer raster = tiff_buffer(bytes);
    if (!raster) tif_failure();
    // A damaged strip fails the read rather than leaving a hole in the picture.
    if (!TIFFReadRGBAImage(tif.get(), w, h, reinterpret_cast<std::uint32_t*>(raster.get()), 1))
      tif_failure();
    Pixels buf(new unsigned char[bytes]);
    std::uint32_t const* src = reinterpret_cast<std::uint32_t const*>(raster.get());
    // The library's raster starts with the bottom row.
    for (std::uint32_t y = 0; y < h; ++y) {
      // For h = 3, output row 0 is taken from raster row 2 and output row 2 from raster row 0.
      std::uint32_t const* in = src + std::size_t(h - 1 - y) * w;
      unsigned char* out = buf.get() + std::size_t(y) * w * 4;
      for (std::uint32_t x = 0; x < w; ++x) {
        // Each raster element is a packed 32-bit number. The macros pick the channels by shifting,
        // so the result does not depend on the machine's byte order.
        out[4 * x] = static_cast<unsigned char>(TIFFGetR(in[x]));
        out[4 * x + 1] = static_cast<unsigned char>(TIFFGetG(in[x]));
        out[4 * x + 2] = static_cast<unsigned char>(TIFFGetB(in[x]));
        out[4 * x + 3] = static_cast<unsigned char>(TIFFGetA(in[x]));
      }
    }
    install_pixels(*this, int(w), int(h), 4, IMAGEINFO_RGBA, buf.release());
    return;
  }
  if (samples != 2) {
    std::printf("Unsupported samples per pixel in readtiff: %d\n", int(samples));
    throw ImageInfoReadTIFExc();
  }
  // Grey and alpha: 8-bit samples, copied as they are stored.
  SampleLayout const layout = sample_layout(tif.get());
  std::size_t const bytes = image_bytes(w, h, 2);
  if (bytes == 0 || layout.bits != 8) tif_failure();
  std::unique_ptr<std::uint16_t[]> const grey_alpha = read_samples(tif.get(), w, h, layout);
  Pixels buf(new unsigned char[bytes]);
  // The depth was checked to be 8 bits, so nothing is lost in narrowing the samples back to bytes.
  for (std::size_t i = 0; i < bytes; ++i) buf[i] = static_cast<unsigned char>(grey_alpha[i]);
  install_pixels(*this, int(w), int(h), 2, IMAGEINFO_GREYSCALEA, buf.release());
}

// Our RGBA images hold straight alpha, and their files say so.
std::uint16_t const kStraightAlpha = EXTRASAMPLE_UNASSALPHA;

// Takes over the handle at once: it is closed on success and on every throw, so callers must not
// close it themselves. The pixels must already suit the quality, RGBA from 100 up and CMYK below,
// as tiff_copy prepares them; only the count of four channels is checked here.
void _writetif(tiff* handle, int quality, image_info const& image) {
  TiffHandle tif(handle);
  if (!tif) throw ImageInfoWriteTIFExc();
  int const w = image.get_width(), h = image.get_height();
  std::size_t const bytes = image_bytes(w, h, 4);
  if (!image.get_pixels() || image.get_colourspace() != 4 || bytes == 0)
    throw ImageInfoWriteTIFExc();
  TIFF* t = tif.get();
  // Makes the picture about seven resolution units wide: w = 1000 gives 142.
  float const resolution = float(std::floor(w / 7.0));
  bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(w)) &&
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(h)) &&
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) &&
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
  // This is the same limit as quality < 100 in tiff_copy. The two must change together, or the
  // tags would describe other samples than those written.
  if (quality <= 99)
    ok = ok && TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED) &&
         TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
  else
    ok = ok && TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
         TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kStraightAlpha);
  ok = ok && TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
       TIFFSetField(t, TIFFTAG_XRESOLUTION, resolution) &&
       TIFFSetField(t, TIFFTAG_YRESOLUTION, resolution);
  if (!ok) throw ImageInfoWriteTIFExc();
  // TIFFWriteScanline takes a writable buffer, so it is given a copy and the const image stays
  // untouched.
  TiffBuffer buffer = tiff_buffer(bytes);
  if (!buffer) throw ImageInfoWriteTIFExc();
  std::memcpy(buffer.get(), image.get_pixels(), bytes);
  for (int y = 0; y < h; ++y)
    if (TIFFWriteScanline(t, buffer.get() + std::size_t(y) * w * 4, std::uint32_t(y), 0) < 0)
      throw ImageInfoWriteTIFExc();
  // TIFFClose returns no result, so errors in the last writes can be noticed only by flushing
  // here.
  if (!TIFFFlush(t)) throw ImageInfoWriteTIFExc();
}

namespace {

// Works on a copy, so the caller's image keeps its layout. Both outcomes have four bytes per
// pixel, as _writetif demands.
image_info tiff_copy(image_info const& image, int quality) {
  if (!image.get_pixels()) throw ImageInfoWriteTIFExc();
  image_info copy(image);
  copy.convert_rgba();
  if (quality < 100) copy.convert_cmyk();
  return copy;
}

}  // namespace

void image_info::writetif(char const* filename, int quality) const {
  // The conversion comes first, so an image without pixels throws before write_created is called.
  image_info const copy = tiff_copy(*this, quality);
  write_created<ImageInfoWriteTIFExc>(
      filename, "can't open %s in writetif\n",
      [filename](int fd) { return TIFFFdOpen(fd, filename, "w"); },
      [&](TIFF* tif) { _writetif(tif, quality, copy); });
}

// The descriptor belongs to this call from the start and is closed on every path, including when
// the conversion throws.
void image_info::writetif(int fd, char const* name, int quality) const {
  // Declared outside the try block so that the handler can tell whether the descriptor has already
  // passed to libtiff.
  TIFF* tif = nullptr;
  try {
    image_info const copy = tiff_copy(*this, quality);
    tif = TIFFFdOpen(fd, name ? name : "", "w");
    if (!tif) {
      std::fprintf(stderr, "can't use file descripter %d in writetif\n", fd);
      throw ImageInfoWriteTIFExc();
    }
    _writetif(tif, quality, copy);
  } catch (...) {
    // Once tif is set, _writetif has closed the descriptor along with the handle. A second close
    // could hit an unrelated file that was given the same number in the meantime.
    if (!tif && fd >= 0) close(fd);
    throw;
  }
}
