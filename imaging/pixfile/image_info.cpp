/*
 * Manages the buffers of an in-memory image and converts its pixels between layouts. The copying
 * constructors and assignment go through copy, which sets buffers, size, type and bytes per pixel
 * together. RGB is the hub of the conversions: a layout without a direct route is first taken
 * there by convert_rgb and then on to the target. Each conversion updates colourspace_type and
 * colourspace along with the pixels, because later code uses these two to step through the buffer.
 */
#include "imaging/pixfile/image_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "imaging/pixfile/image_size.h"

using pixfile_detail::image_bytes;

namespace {

// Bytes per pixel of a layout code; -1 for codes without a layout of their own (5 and unknown).
int type_bytes(int type) {
  switch (type) {
    case IMAGEINFO_NONE: return 0;
    case IMAGEINFO_GREYSCALE: return 1;
    case IMAGEINFO_GREYSCALEA: return 2;
    case IMAGEINFO_RGB: return 3;
    case IMAGEINFO_RGBA: return 4;
    case IMAGEINFO_YUV: return 3;
    case IMAGEINFO_CMYK: return 4;
    case IMAGEINFO_ARGB: return 4;
    default: return -1;
  }
}

// floor(0.299 r + 0.587 g + 0.114 b) with the double weights. The products and their sum are
// formed in extended precision and rounded to double once, so that a grey (v, v, v) gives v for
// every byte; plain double arithmetic loses one level on a quarter of them.
unsigned char luminance(unsigned r, unsigned g, unsigned b) {
  const long double s = static_cast<long double>(0.299) * r + static_cast<long double>(0.587) * g +
                        static_cast<long double>(0.114) * b;
  return static_cast<unsigned char>(std::floor(static_cast<double>(s)));
}

// Rounds to the nearest byte within 0 to 255. The negated test also sends a NaN to 0. Values from
// 255 up have returned before 0.5 is added, so the cast stays in range: 254.6 becomes floor(255.1)
// = 255.
unsigned char clamp_byte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<unsigned char>(std::floor(v + 0.5));
}

// Inverse of the YUV matrix used by convert_yuv. The stored values are floors, so the centre of
// each unit interval is transformed back.
void yuv_to_rgb(const unsigned char* in, unsigned char* out) {
  // The 128 undoes the offset that convert_yuv adds to u and v. White is stored there as (255,
  // 127, 127), so y is 255.5 and u and v are -0.5 here; red comes to about 254.9 and rounds back
  // to 255.
  const double y = in[0] + 0.5, u = in[1] + 0.5 - 128.0, v = in[2] + 0.5 - 128.0;
  out[0] = clamp_byte(1.0004203247138335 * y - 0.00018147803951695915 * u + 1.4016873062437705 * v);
  out[1] = clamp_byte(0.9994418661930814 * y - 0.3439567242813685 * u - 0.7139236087905652 * v);
  out[2] = clamp_byte(1.0017714689054817 * y + 1.7715513954998143 * u - 0.0002749667265407938 * v);
}

// Inverse of convert_cmyk: 1 - c' = (1 - C)(1 - K) with the channels scaled by 256. The stored
// inks are truncated, so the centre of each step is used; 0 and full ink are exact.
void cmyk_to_rgb(const unsigned char* in, unsigned char* out) {
  // k is the light left by the black ink. Stored (0, 127, 255, 127) gives k = 1 - 127.5 / 255 =
  // 0.5, then 256 * 1 * 0.5 = 128 and 256 * 0.5 * 0.5 = 64. Full ink goes slightly below zero and
  // is clamped, so the result is (128, 64, 0).
  const double k = in[3] == 255 ? 0.0 : 1.0 - (in[3] + 0.5) / 255.0;
  for (int i = 0; i < 3; ++i) {
    const double ink = in[i] == 0 ? 0.0 : (in[i] + 0.5) / 255.0;
    out[i] = clamp_byte(256.0 * (1.0 - ink) * k);
  }
}

}  // namespace

// The buffers must start as null because the constructors that delegate here go on to copy, which
// releases the old pointers.
image_info::image_info()
    : width(0),
      height(0),
      colourspace(0),
      colourspace_type(IMAGEINFO_NONE),
      pixels(nullptr),
      cmapped_pixels(nullptr),
      cmap(nullptr),
      ncolours(0) {}

image_info::image_info(char const* filename) : image_info() { read(filename); }

image_info::image_info(int w, int h, unsigned char* p, int type) : image_info() {
  copy(w, h, p, type, nullptr, nullptr, 0);
}

image_info::image_info(image_info const& other) : image_info() {
  copy(other.get_width(), other.get_height(), other.get_pixels(), other.get_colourspace_type(),
       other.get_cmapped_pixels(), other.get_cmap(), other.get_ncolours());
}

// Without the self test the buffers would be gone before copy reads them. Setting the pointers to
// null keeps copy from releasing them a second time.
image_info& image_info::operator=(image_info const& other) {
  if (this == &other) return *this;
  delete[] pixels;
  delete[] cmapped_pixels;
  delete[] cmap;
  pixels = cmapped_pixels = cmap = nullptr;
  ncolours = 0;
  copy(other.get_width(), other.get_height(), other.get_pixels(), other.get_colourspace_type(),
       other.get_cmapped_pixels(), other.get_cmap(), other.get_ncolours());
  return *this;
}

// The buffers are released with delete[], so a pointer handed over through set_pixels must come
// from new unsigned char[].
image_info::~image_info() {
  delete[] pixels;
  delete[] cmapped_pixels;
  delete[] cmap;
}

// Replaces all fields by a deep copy of the arguments. A null p is allowed and gives an image with
// size and type but no pixels. On an unknown type or a size that does not fit, the old content is
// released and the image becomes empty.
void image_info::copy(int w, int h, unsigned char* p, int type, unsigned char* cmapped,
                      unsigned char* map, int n) {
  const int bytes = type_bytes(type);
  size_t nbytes = 0, npix = 0;
  const bool known = bytes >= 0;
  const bool fits = known && image_bytes(w, h, bytes, nbytes) && image_bytes(w, h, 1, npix);
  const bool with_map = cmapped && map && n > 0;

  // The new buffers are filled before the old ones go, so a copy from the image's own buffers
  // is safe.
  unsigned char* new_pixels = nullptr;
  unsigned char* new_cmapped = nullptr;
  unsigned char* new_map = nullptr;
  if (fits) {
    if (p) {
      new_pixels = new unsigned char[nbytes];
      std::memcpy(new_pixels, p, nbytes);
    }
    if (with_map) {
      new_cmapped = new unsigned char[npix];
      std::memcpy(new_cmapped, cmapped, npix);
      new_map = new unsigned char[size_t(n) * 3];
      std::memcpy(new_map, map, size_t(n) * 3);
    }
  }
  delete[] pixels;
  delete[] cmapped_pixels;
  delete[] cmap;
  pixels = new_pixels;
  cmapped_pixels = new_cmapped;
  cmap = new_map;
  ncolours = with_map && fits ? n : 0;

  if (!fits) {
    if (!known)
      std::printf("Unknown colourspace type %d in image_info::copy\n", type);
    else
      std::printf("Image of %d x %d pixels is too large in image_info::copy\n", w, h);
    width = height = colourspace = 0;
    colourspace_type = IMAGEINFO_NONE;
    return;
  }
  width = w;
  height = h;
  colourspace_type = type;
  colourspace = bytes;
}

void image_info::set_bitmap_data(int w, int h, unsigned char* bits) {
  if (w < 0 || h < 0) return;
  // Rounds up to whole bytes: 10 pixels need (10 + 7) / 8 = 2 bytes, so the image becomes 16 wide.
  // The wide type keeps w + 7 from overflowing.
  const long long row_bytes = (static_cast<long long>(w) + 7) / 8;
  size_t nbytes = 0;
  if (!image_bytes(row_bytes * 8, h, 3, nbytes)) {
    std::printf("Bitmap of %d x %d pixels is too large in image_info::set_bitmap_data\n", w, h);
    return;
  }
  unsigned char* out = new unsigned char[nbytes];
  unsigned char* o = out;
  for (long long y = 0; y < h; ++y) {
    const unsigned char* row = bits + y * row_bytes;
    for (long long x = 0; x < row_bytes * 8; ++x) {
      // The highest bit is the leftmost pixel: for x = 10 the byte is row[1] and the mask 0x80 >>
      // 2 = 0x20.
      const unsigned char v = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
      *o++ = v;
      *o++ = v;
      *o++ = v;
    }
  }
  // Released only after the bits have been read, so they may lie in the old pixels.
  delete[] pixels;
  pixels = out;
  width = static_cast<int>(row_bytes * 8);
  height = h;
  colourspace_type = IMAGEINFO_RGB;
  colourspace = 3;
}

namespace {

// Pixel count of an image whose fields keep the invariant; 0 when they cannot describe a buffer.
size_t pixel_count(int w, int h) {
  size_t n = 0;
  return image_bytes(w, h, 1, n) ? n : 0;
}

// A new buffer of n pixels of the given size; null when the source has no buffer.
unsigned char* new_buffer(const unsigned char* src, size_t n, int bytes) {
  if (!src) return nullptr;
  size_t nbytes = 0;
  if (!image_bytes(static_cast<long long>(n), 1, bytes, nbytes)) return nullptr;
  // The zero fill is what makes an unhandled layout black in convert_rgb.
  return new unsigned char[nbytes]();
}

}  // namespace

// Alpha is dropped, not blended in: RGBA (10, 20, 30, 0) becomes (10, 20, 30). When no new buffer
// can be made the image ends with null pixels but still takes the new type.
void image_info::convert_rgb() {
  if (colourspace_type == IMAGEINFO_RGB) return;
  const size_t n = pixel_count(width, height);
  unsigned char* out = new_buffer(pixels, n, 3);
  if (out) {
    const unsigned char* in = pixels;
    switch (colourspace_type) {
      case IMAGEINFO_GREYSCALE:
      case IMAGEINFO_GREYSCALEA: {
        const int step = colourspace_type == IMAGEINFO_GREYSCALE ? 1 : 2;
        for (size_t i = 0; i < n; ++i) out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = in[step * i];
        break;
      }
      case IMAGEINFO_RGBA:
      case IMAGEINFO_ARGB: {
        const int first = colourspace_type == IMAGEINFO_RGBA ? 0 : 1;
        for (size_t i = 0; i < n; ++i)
          for (int c = 0; c < 3; ++c) out[3 * i + c] = in[4 * i + first + c];
        break;
      }
      case IMAGEINFO_YUV:
        for (size_t i = 0; i < n; ++i) yuv_to_rgb(in + 3 * i, out + 3 * i);
        break;
      case IMAGEINFO_CMYK:
        for (size_t i = 0; i < n; ++i) cmyk_to_rgb(in + 4 * i, out + 3 * i);
        break;
      default:
        // Layouts without a known meaning give black rather than stale memory.
        break;
    }
  }
  delete[] pixels;
  pixels = out;
  colourspace_type = IMAGEINFO_RGB;
  colourspace = 3;
}

void image_info::convert_rgba() {
  if (colourspace_type == IMAGEINFO_RGBA) return;
  const int t = colourspace_type;
  if (t != IMAGEINFO_GREYSCALE && t != IMAGEINFO_GREYSCALEA && t != IMAGEINFO_RGB &&
      t != IMAGEINFO_ARGB) {
    // YUV, CMYK and codes without a direct route become RGB first. The second call then takes the
    // RGB branch, so the recursion is one level deep and alpha is 255.
    convert_rgb();
    convert_rgba();
    return;
  }
  const size_t n = pixel_count(width, height);
  unsigned char* out = new_buffer(pixels, n, 4);
  if (out) {
    const unsigned char* in = pixels;
    for (size_t i = 0; i < n; ++i) {
      unsigned char* o = out + 4 * i;
      switch (t) {
        case IMAGEINFO_GREYSCALE: o[0] = o[1] = o[2] = in[i]; o[3] = 255; break;
        case IMAGEINFO_GREYSCALEA: o[0] = o[1] = o[2] = in[2 * i]; o[3] = in[2 * i + 1]; break;
        case IMAGEINFO_RGB: std::memcpy(o, in + 3 * i, 3); o[3] = 255; break;
        default: std::memcpy(o, in + 4 * i + 1, 3); o[3] = in[4 * i]; break;  // ARGB
      }
    }
  }
  delete[] pixels;
  pixels = out;
  colourspace_type = IMAGEINFO_RGBA;
  colourspace = 4;
}

void image_info::convert_greyscale() {
  if (colourspace_type == IMAGEINFO_GREYSCALE) return;
  // Other layouts reach luminance as RGB, so alpha is lost here, while a grey value comes back
  // unchanged.
  convert_rgb();
  const size_t n = pixel_count(width, height);
  unsigned char* out = new_buffer(pixels, n, 1);
  if (out)
    for (size_t i = 0; i < n; ++i) out[i] = luminance(pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]);
  delete[] pixels;
  pixels = out;
  colourspace_type = IMAGEINFO_GREYSCALE;
  colourspace = 1;
}

void image_info::convert_greyscalea() {
  if (colourspace_type == IMAGEINFO_GREYSCALEA) return;
  const int t = colourspace_type;
  if (t != IMAGEINFO_GREYSCALE && t != IMAGEINFO_RGB && t != IMAGEINFO_RGBA) {
    // Greyscale has no alpha, so layouts that take this detour, ARGB among them, come out fully
    // opaque.
    convert_greyscale();
    convert_greyscalea();
    return;
  }
  const size_t n = pixel_count(width, height);
  unsigned char* out = new_buffer(pixels, n, 2);
  if (out) {
    const unsigned char* in = pixels;
    for (size_t i = 0; i < n; ++i) {
      switch (t) {
        case IMAGEINFO_GREYSCALE: out[2 * i] = in[i]; out[2 * i + 1] = 255; break;
        case IMAGEINFO_RGB:
          out[2 * i] = luminance(in[3 * i], in[3 * i + 1], in[3 * i + 2]);
          out[2 * i + 1] = 255;
          break;
        default:
          out[2 * i] = luminance(in[4 * i], in[4 * i + 1], in[4 * i + 2]);
          out[2 * i + 1] = in[4 * i + 3];
          break;
      }
    }
  }
  delete[] pixels;
  pixels = out;
  colourspace_type = IMAGEINFO_GREYSCALEA;
  colourspace = 2;
}

void image_info::convert_yuv() {
  if (colourspace_type == IMAGEINFO_YUV) return;
  convert_rgb();
  const size_t n = pixel_count(width, height);
  if (pixels) {
    for (size_t i = 0; i < n; ++i) {
      unsigned char* p = pixels + 3 * i;
      const double r = p[0], g = p[1], b = p[2];
      // Both values are worked out before p is overwritten, since the conversion runs in place.
      // The weights and the offset of 128 keep the sums between 0.2 and 255.5, so the casts cannot
      // wrap. Pure red gives y = 76, u = floor(84.905) = 84 and v = floor(255.5) = 255.
      const double u = std::floor(-0.169 * r - 0.332 * g + 0.5 * b + 128);
      const double v = std::floor(0.5 * r - 0.419 * g - 0.0813 * b + 128);
      p[0] = luminance(p[0], p[1], p[2]);
      p[1] = static_cast<unsigned char>(u);
      p[2] = static_cast<unsigned char>(v);
    }
  }
  colourspace_type = IMAGEINFO_YUV;
  colourspace = 3;
}

void image_info::convert_cmyk() {
  if (colourspace_type == IMAGEINFO_CMYK) return;
  convert_rgb();
  const size_t n = pixel_count(width, height);
  unsigned char* out = new_buffer(pixels, n, 4);
  if (out) {
    for (size_t i = 0; i < n; ++i) {
      const unsigned char* p = pixels + 3 * i;
      const double r = p[0] / 256.0, g = p[1] / 256.0, b = p[2] / 256.0;
      const double k = std::min(std::min(1 - r, 1 - g), 1 - b);
      double c = 0, m = 0, y = 0;
      // Only pure black has k = 1, where the divisions would be by zero; the next darkest colours
      // have k = 255 / 256. Black is stored as (0, 0, 0, 255).
      if (std::fabs(k - 1) > 0.00001) {
        c = (1 - r - k) / (1 - k);
        m = (1 - g - k) / (1 - k);
        y = (1 - b - k) / (1 - k);
      }
      // For (128, 64, 0), k is 0.5 and c, m and y are 0, 0.5 and 1, truncated to (0, 127, 255,
      // 127).
      out[4 * i] = static_cast<unsigned char>(255 * c);
      out[4 * i + 1] = static_cast<unsigned char>(255 * m);
      out[4 * i + 2] = static_cast<unsigned char>(255 * y);
      out[4 * i + 3] = static_cast<unsigned char>(255 * k);
    }
  }
  delete[] pixels;
  pixels = out;
  colourspace_type = IMAGEINFO_CMYK;
  colourspace = 4;
}

// No conversion leads to ARGB: a request for it, or for a code not listed, leaves the image and
// its type as they are.
void image_info::convert_colourspace(int type) {
  switch (type) {
    case IMAGEINFO_GREYSCALE: convert_greyscale(); break;
    case IMAGEINFO_GREYSCALEA: convert_greyscalea(); break;
    case IMAGEINFO_RGB: convert_rgb(); break;
    case IMAGEINFO_RGBA: convert_rgba(); break;
    case IMAGEINFO_YUV: convert_yuv(); break;
    case IMAGEINFO_CMYK: convert_cmyk(); break;
    default: break;
  }
}

// Turns the image upside down by swapping rows from both ends towards the middle. With 5 rows it
// swaps 0 with 4 and 1 with 3, and row 2 stays.
void image_info::invert() {
  if (!pixels || height < 2 || width <= 0 || colourspace <= 0) return;
  const size_t row = size_t(width) * size_t(colourspace);
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(pixels + row * top, pixels + row * (top + 1), pixels + row * bottom);
}

// Replaces each colour value x by 255 - x, so a second call restores the image. Alpha bytes are
// kept, and YUV, CMYK and ARGB images are left alone.
void image_info::invert_colourmap() {
  if (!pixels || colourspace <= 0) return;
  const size_t n = pixel_count(width, height);
  switch (colourspace_type) {
    case IMAGEINFO_GREYSCALE:
    case IMAGEINFO_RGB:
    case 5:
      for (size_t i = 0; i < n * size_t(colourspace); ++i) pixels[i] = 255 - pixels[i];
      break;
    case IMAGEINFO_GREYSCALEA:
      for (size_t i = 0; i < n; ++i) pixels[2 * i] = 255 - pixels[2 * i];
      break;
    case IMAGEINFO_RGBA:
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) pixels[4 * i + c] = 255 - pixels[4 * i + c];
      break;
    default:
      break;
  }
}

image_info image_info::GenerateMask(unsigned char r, unsigned char g, unsigned char b) const {
  image_info mask(*this);
  // Matching is exact and done on the RGB form, so a greyscale 7 matches (7, 7, 7).
  mask.convert_rgb();
  unsigned char* p = mask.get_pixels();
  if (p) {
    const size_t n = pixel_count(mask.get_width(), mask.get_height());
    for (size_t i = 0; i < n; ++i, p += 3) {
      const unsigned char v = (p[0] == r && p[1] == g && p[2] == b) ? 255 : 0;
      p[0] = p[1] = p[2] = v;
    }
  }
  return mask;
}

image_info image_info::GenerateMask() const {
  image_info mask(*this);
  if (mask.get_colourspace_type() != IMAGEINFO_RGBA) return mask;
  unsigned char* p = mask.get_pixels();
  if (p) {
    const size_t n = pixel_count(mask.get_width(), mask.get_height());
    for (size_t i = 0; i < n; ++i, p += 4) {
      // Only an alpha of exactly 0 counts as transparent; an alpha of 1 already gives black.
      const unsigned char v = p[3] == 0 ? 255 : 0;
      p[0] = p[1] = p[2] = p[3] = v;
    }
  }
  mask.convert_rgb();
  return mask;
}
