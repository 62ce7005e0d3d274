// PNG reading and writing through libpng. libpng reports errors by longjmp: the frames it can
// jump across hold only plain data.

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <png.h>

#include "imaging/pixfile/image_files.h"
#include "imaging/pixfile/image_files_internal.h"

using namespace pixfile_io;

namespace {

// Deflate expands at most about 1032 times; a file cannot hold more image data than that.
constexpr std::uint64_t kMaxInflation = 1032;

// Filled only when decode_png succeeds. The pixels are then a new[] array of width * height * bpp
// bytes, which the receiver has to take over.
struct DecodedPng {
  unsigned char* pixels;
  int width, height, bpp, type;
};

// Expects the stream just past the 8-byte signature. A negative file_size means the size is
// unknown and skips the inflation check. On false, all that was allocated here has been freed and
// out is untouched.
bool decode_png(FILE* fp, std::int64_t file_size, DecodedPng* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    std::fprintf(stderr, "Cannot create png_ptr in readpng\n");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::fprintf(stderr, "Cannot create png_info in readpng\n");
    return false;
  }
  png_infop end_info = png_create_info_struct(png);
  if (!end_info) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fprintf(stderr, "Cannot create end_info in readpng\n");
    return false;
  }
  // These three change after setjmp and are read after the jump back; without volatile their
  // values would then be indeterminate.
  unsigned char* volatile samples = nullptr;
  png_bytep* volatile rows = nullptr;
  unsigned char* volatile pixels = nullptr;
  // Errors from libpng and the png_error calls below both land here. Freeing a null pointer does
  // nothing, so the block works whichever allocations have been made.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, &end_info);
    delete[] samples;
    std::free(rows);
    delete[] pixels;
    std::fprintf(stderr, "setjmp error in readpng\n");
    return false;
  }
  png_init_io(png, fp);
  // readpng has already consumed the signature, so libpng must not look for it again.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour_type = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colour_type, &interlace, nullptr, nullptr);
  int const channels = png_get_channels(png, info);

  int bpp = 0, type = IMAGEINFO_NONE;
  bool const palette = channels == 1 && colour_type == PNG_COLOR_TYPE_PALETTE;
  // A transparent colour (tRNS on a grey or RGB image) becomes an alpha channel: 0 where a
  // pixel equals it, 255 elsewhere.
  bool const colour_key = !palette && png_get_valid(png, info, PNG_INFO_tRNS) &&
                          (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_RGB);
  switch (channels) {
    case 1:
      if (colour_type == PNG_COLOR_TYPE_GRAY) {
        bpp = colour_key ? 2 : 1;
        type = colour_key ? IMAGEINFO_GREYSCALEA : IMAGEINFO_GREYSCALE;
      } else if (palette) {
        // Palette images become RGBA even without a tRNS chunk; their alpha is then 255
        // throughout.
        bpp = 4;
        type = IMAGEINFO_RGBA;
      }
      break;
    case 2: bpp = 2; type = IMAGEINFO_GREYSCALEA; break;
    case 3:
      bpp = colour_key ? 4 : 3;
      type = colour_key ? IMAGEINFO_RGBA : IMAGEINFO_RGB;
      break;
    case 4: bpp = 4; type = IMAGEINFO_RGBA; break;
    default: break;
  }
  bool fail = bpp == 0;
  if (fail) std::fprintf(stderr, "Unsupported number of channels in readpng\n");
  // Palette pixels are first read as one index byte each and looked up afterwards; the other kinds
  // are decoded straight into their final layout.
  int const out_channels = palette ? 1 : bpp;

  std::size_t const out_bytes = image_bytes(w, h, bpp > 0 ? bpp : 1);
  std::size_t const sample_bytes = image_bytes(w, h, out_channels > 0 ? out_channels : 1);
  // The compressed data have to be able to hold the raster the header claims.
  std::uint64_t const raw_bytes =
      std::uint64_t(h) * (1 + (std::uint64_t(w) * channels * depth + 7) / 8);
  // A 1000 x 1000 8-bit RGB header claims 1000 * (1 + 3000) = 3001000 raw bytes. A 100-byte file
  // is allowed 103200 + 8000 + 65536 = 176736, so it is refused before anything is allocated for
  // the raster.
  if (!fail && (out_bytes == 0 || sample_bytes == 0 ||
                (file_size >= 0 && raw_bytes > kMaxInflation * std::uint64_t(file_size) +
                                                   8 * std::uint64_t(h) + 65536)))
    fail = true;
  if (fail) {
    png_destroy_read_struct(&png, &info, &end_info);
    return false;
  }

  // The key is compared at the file's own depth, before the samples are cut to 8 bits.
  if (colour_key) png_set_tRNS_to_alpha(png);
  // Only the high byte is kept: 0x1234 becomes 0x12.
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) {
    // Grey samples of fewer bits are scaled to 0-255; palette indices are only unpacked.
    if (palette)
      png_set_packing(png);
    else
      png_set_expand_gray_1_2_4_to_8(png);
  }
  png_set_interlace_handling(png);
  // The transformations have to be requested before this call, which works out the row size they
  // lead to.
  png_read_update_info(png, info);
  std::size_t const stride = std::size_t(w) * out_channels;
  // The row pointers are set stride bytes apart in one block, so a longer row from libpng would
  // run past the end of it.
  if (png_get_rowbytes(png, info) != stride) {
    png_destroy_read_struct(&png, &info, &end_info);
    return false;
  }
  samples = new (std::nothrow) unsigned char[sample_bytes];
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  // png_error does not return; the setjmp block frees whichever of the two was allocated.
  if (!samples || !rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = samples + std::size_t(y) * stride;
  png_read_image(png, rows);
  // Reading on to the end chunk makes a file that is cut off after its image data fail as well.
  png_read_end(png, end_info);

  if (palette) {
    png_colorp entries = nullptr;
    int nentries = 0;
    // The palette and transparency arrays belong to info, so the lookup has to finish before the
    // read structures are destroyed.
    if (!png_get_PLTE(png, info, &entries, &nentries)) png_error(png, "no palette");
    png_bytep trans = nullptr;
    int ntrans = 0;
    if (!png_get_tRNS(png, info, &trans, &ntrans, nullptr)) ntrans = 0;
    pixels = new (std::nothrow) unsigned char[out_bytes];
    if (!pixels) png_error(png, "out of memory");
    std::size_t const n = std::size_t(w) * h;
    for (std::size_t i = 0; i < n; ++i) {
      int const index = samples[i];
      // An index can be larger than the palette: 4-bit pixels reach 15 even when only 10 entries
      // are stored.
      if (index >= nentries) png_error(png, "palette index out of range");
      pixels[4 * i] = entries[index].red;
      pixels[4 * i + 1] = entries[index].green;
      pixels[4 * i + 2] = entries[index].blue;
      // tRNS may cover just the first entries: with ntrans = 2, indices 0 and 1 take their stored
      // alpha and index 2 onwards is opaque.
      pixels[4 * i + 3] = index < ntrans ? trans[index] : 255;
    }
    delete[] samples;
    samples = nullptr;
  } else {
    // The buffer changes hands, so that only one of the two pointers the error block frees ever
    // refers to it.
    pixels = samples;
    samples = nullptr;
  }
  std::free(rows);
  png_destroy_read_struct(&png, &info, &end_info);
  out->pixels = pixels;
  out->width = int(w);
  out->height = int(h);
  out->bpp = bpp;
  out->type = type;
  return true;
}

// Takes tightly packed rows of 8-bit samples, w * bpp bytes each. The stream is neither flushed
// nor closed here; that is left to the caller.
bool encode_png(FILE* fp, unsigned char const* pixels, int w, int h, int bpp, int colour_type) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    std::fprintf(stderr, "Error creating png_structp in writepng\n");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fprintf(stderr, "Error creating png_infop in writepng\n");
    return false;
  }
  png_bytep* volatile rows = nullptr;
  // Tells the error block whether the header had been set up: only failures before that print the
  // setjmp message.
  volatile bool writing = false;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::free(rows);
    if (!writing) std::fprintf(stderr, "Error calling setjmp in writepng\n");
    return false;
  }
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_init_io(png, fp);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  writing = true;
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * std::size_t(h)));
  if (!rows) png_error(png, "out of memory");
  std::size_t const stride = std::size_t(w) * bpp;
  // libpng wants writable row pointers, but the identity transform leaves the pixels unchanged.
  for (int y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(pixels + std::size_t(y) * stride);
  png_set_rows(png, info, rows);
  // png_write_png ends the file itself: no second end chunk.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  std::free(rows);
  return true;
}

}  // namespace

void image_info::readpng(char const* filename) {
  InFile file = open_for_reading<ImageInfoReadPNGExc>(filename, "readpng");
  FILE* fp = file.get();
  unsigned char signature[8];
  read_or_throw<ImageInfoReadPNGExc>(signature, 1, 8, fp);
  if (png_sig_cmp(signature, 0, 8) != 0) {
    std::fprintf(stderr, "%s is not a PNG in readpng\n", filename);
    throw ImageInfoReadPNGExc();
  }
  DecodedPng d{};
  if (!decode_png(fp, stream_size(fp), &d)) throw ImageInfoReadPNGExc();
  // The raw array is handed over here, so it must not be deleted afterwards.
  install_pixels(*this, d.width, d.height, d.bpp, d.type, d.pixels);
}

// The stream stays open whether the write succeeds or throws; closing it is up to the caller.
void image_info::writepng(FILE* fp) const {
  int const type = get_colourspace_type();
  // Layouts PNG has no colour type for are written from a copy: ARGB as RGBA, CMYK and YUV
  // as RGB.
  if (type == IMAGEINFO_ARGB || type == IMAGEINFO_CMYK || type == IMAGEINFO_YUV) {
    image_info copy(*this);
    if (type == IMAGEINFO_ARGB)
      copy.convert_rgba();
    else
      copy.convert_rgb();
    // The copy now has a layout the switch below accepts, so this recurses only once. A null fp is
    // caught by the checks in that nested call.
    copy.writepng(fp);
    return;
  }
  int colour_type, bpp;
  switch (type) {
    case IMAGEINFO_GREYSCALE: colour_type = PNG_COLOR_TYPE_GRAY; bpp = 1; break;
    case IMAGEINFO_GREYSCALEA: colour_type = PNG_COLOR_TYPE_GRAY_ALPHA; bpp = 2; break;
    case IMAGEINFO_RGB: colour_type = PNG_COLOR_TYPE_RGB; bpp = 3; break;
    case IMAGEINFO_RGBA: colour_type = PNG_COLOR_TYPE_RGB_ALPHA; bpp = 4; break;
    default: throw ImageInfoWritePNGExc();
  }
  // encode_png steps through the pixels by bpp, so an image whose real channel count differs would
  // be read at the wrong places.
  if (!fp || !get_pixels() || get_colourspace() != bpp ||
      image_bytes(get_width(), get_height(), bpp) == 0)
    throw ImageInfoWritePNGExc();
  if (!encode_png(fp, get_pixels(), get_width(), get_height(), bpp, colour_type))
    throw ImageInfoWritePNGExc();
  // Buffered bytes may fail to reach the disk only now, for instance when it is full, and the open
  // stream would otherwise hide that.
  if (std::fflush(fp) != 0 || std::ferror(fp)) throw ImageInfoWritePNGExc();
}
