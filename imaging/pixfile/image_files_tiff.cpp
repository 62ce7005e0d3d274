// TIFF reading and writing through libtiff.

#include <unistd.h>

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

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct TiffFree {
  void operator()(void* p) const { _TIFFfree(p); }
};
using TiffBuffer = std::unique_ptr<unsigned char, TiffFree>;

[[noreturn]] void tif_failure() {
  std::printf("Error reading tif image\n");
  throw ImageInfoReadTIFExc();
}

TiffBuffer tiff_buffer(std::uint64_t bytes) {
  if (bytes == 0 || bytes > kMaxReadBytes) return TiffBuffer();
  return TiffBuffer(static_cast<unsigned char*>(_TIFFmalloc(tmsize_t(bytes))));
}

// Grey and alpha, 8 bits each, from tiles or strips, contiguous or in two planes.
void read_grey_alpha(TIFF* tif, std::uint32_t w, std::uint32_t h, unsigned char* out) {
  std::uint16_t bits = 1, planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  if (bits != 8) tif_failure();
  bool const separate = planar == PLANARCONFIG_SEPARATE;
  std::size_t const row = std::size_t(w) * 2;

  if (TIFFIsTiled(tif)) {
    std::uint32_t tw = 0, tl = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl) ||
        tw == 0 || tl == 0)
      tif_failure();
    std::uint64_t const needed = std::uint64_t(tw) * tl * (separate ? 1 : 2);
    tmsize_t const size = TIFFTileSize(tif);
    if (size <= 0 || std::uint64_t(size) < needed) tif_failure();
    TiffBuffer tile = tiff_buffer(std::uint64_t(size));
    if (!tile) tif_failure();
    for (std::uint16_t s = 0; s < (separate ? 2 : 1); ++s) {
      for (std::uint32_t y = 0; y < h; y += tl) {
        for (std::uint32_t x = 0; x < w; x += tw) {
          if (TIFFReadTile(tif, tile.get(), x, y, 0, s) < 0) tif_failure();
          std::uint32_t const rows = std::min(tl, h - y), cols = std::min(tw, w - x);
          for (std::uint32_t i = 0; i < rows; ++i) {
            unsigned char* dst = out + std::size_t(y + i) * row + std::size_t(x) * 2;
            if (separate) {
              unsigned char const* src = tile.get() + std::size_t(i) * tw;
              for (std::uint32_t j = 0; j < cols; ++j) dst[2 * j + s] = src[j];
            } else {
              std::memcpy(dst, tile.get() + std::size_t(i) * tw * 2, std::size_t(cols) * 2);
            }
          }
        }
      }
    }
    return;
  }

  std::uint64_t* counts = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts) tif_failure();
  tmsize_t const size = TIFFScanlineSize(tif);
  if (size <= 0 || std::uint64_t(size) < (separate ? w : row)) tif_failure();
  TiffBuffer line = tiff_buffer(std::uint64_t(size));
  if (!line) tif_failure();
  for (std::uint16_t s = 0; s < (separate ? 2 : 1); ++s) {
    for (std::uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(tif, line.get(), y, s) < 0) tif_failure();
      unsigned char* dst = out + std::size_t(y) * row;
      if (separate)
        for (std::uint32_t j = 0; j < w; ++j) dst[2 * j + s] = line.get()[j];
      else
        std::memcpy(dst, line.get(), row);
    }
  }
}

// The library's RGBA reader multiplies the colours of straight (unassociated) alpha into
// them; such 8-bit RGBA strips are read as they are. False when the file is of another kind.
bool read_straight_rgba(TIFF* tif, std::uint32_t w, std::uint32_t h, image_info& image) {
  std::uint16_t bits = 1, planar = PLANARCONFIG_CONTIG, photometric = 0, orientation = 0;
  std::uint16_t nextra = 0;
  std::uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &nextra, &extra);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_RGB ||
      bits != 8 || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT ||
      nextra != 1 || !extra || extra[0] != EXTRASAMPLE_UNASSALPHA || TIFFIsTiled(tif))
    return false;
  std::size_t const bytes = image_bytes(w, h, 4);
  if (bytes == 0 || TIFFScanlineSize(tif) != tmsize_t(w) * 4) tif_failure();
  Pixels buf(new unsigned char[bytes]);
  for (std::uint32_t y = 0; y < h; ++y)
    if (TIFFReadScanline(tif, buf.get() + std::size_t(y) * w * 4, y, 0) < 0) tif_failure();
  install_pixels(image, int(w), int(h), 4, IMAGEINFO_RGBA, buf.release());
  return true;
}

}  // namespace

void image_info::readtif(char const* filename) {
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

  if (samples == 4 && read_straight_rgba(tif.get(), w, h, *this)) return;
  if (samples == 1 || samples == 3 || samples == 4) {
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
      std::uint32_t const* in = src + std::size_t(h - 1 - y) * w;
      unsigned char* out = buf.get() + std::size_t(y) * w * 4;
      for (std::uint32_t x = 0; x < w; ++x) {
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
  std::size_t const bytes = image_bytes(w, h, 2);
  if (bytes == 0) tif_failure();
  Pixels buf(new unsigned char[bytes]);
  read_grey_alpha(tif.get(), w, h, buf.get());
  install_pixels(*this, int(w), int(h), 2, IMAGEINFO_GREYSCALEA, buf.release());
}

void _writetif(tiff* handle, int quality, image_info const& image) {
  TiffHandle tif(handle);
  if (!tif) throw ImageInfoWriteTIFExc();
  int const w = image.get_width(), h = image.get_height();
  std::size_t const bytes = image_bytes(w, h, 4);
  if (!image.get_pixels() || image.get_colourspace() != 4 || bytes == 0)
    throw ImageInfoWriteTIFExc();
  TIFF* t = tif.get();
  float const resolution = float(std::floor(w / 7.0));
  bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(w)) &&
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(h)) &&
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) &&
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
  if (quality <= 99)
    ok = ok && TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED) &&
         TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
  else
    ok = ok && TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  ok = ok && TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
       TIFFSetField(t, TIFFTAG_XRESOLUTION, resolution) &&
       TIFFSetField(t, TIFFTAG_YRESOLUTION, resolution);
  if (!ok) throw ImageInfoWriteTIFExc();
  TiffBuffer buffer = tiff_buffer(bytes);
  if (!buffer) throw ImageInfoWriteTIFExc();
  std::memcpy(buffer.get(), image.get_pixels(), bytes);
  for (int y = 0; y < h; ++y)
    if (TIFFWriteScanline(t, buffer.get() + std::size_t(y) * w * 4, std::uint32_t(y), 0) < 0)
      throw ImageInfoWriteTIFExc();
  if (!TIFFFlush(t)) throw ImageInfoWriteTIFExc();
}

namespace {

image_info tiff_copy(image_info const& image, int quality) {
  if (!image.get_pixels()) throw ImageInfoWriteTIFExc();
  image_info copy(image);
  copy.convert_rgba();
  if (quality < 100) copy.convert_cmyk();
  return copy;
}

}  // namespace

void image_info::writetif(char const* filename, int quality) const {
  image_info const copy = tiff_copy(*this, quality);
  int const fd = create_for_writing(filename);
  write_or_discard(filename, fd, [&] {
    TIFF* tif = fd >= 0 ? TIFFFdOpen(fd, filename, "w") : nullptr;
    if (!tif) {
      if (fd >= 0) close(fd);
      std::fprintf(stderr, "can't open %s in writetif\n", filename ? filename : "(null)");
      throw ImageInfoWriteTIFExc();
    }
    _writetif(tif, quality, copy);
  });
}

void image_info::writetif(int fd, char const* name, int quality) const {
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
    if (!tif && fd >= 0) close(fd);
    throw;
  }
}
