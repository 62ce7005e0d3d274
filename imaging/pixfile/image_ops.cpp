/*
 * Changes an image's geometry, blends, dithers, smooths and summarises its colours, stitches
 * several images into one and splits one into YUV planes. Where another layout is needed the
 * convert methods supply it: Overlay may convert the image itself, while GetColourMap and getyuv
 * work on a copy. ScaleImage, Rotate and Kuwahara read the old pixels while filling a new buffer
 * and put it in place at the end. The stitching constructor has its whole pattern checked before
 * it allocates, so a bad pattern leaves an empty image.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging/pixfile/image_info.h"
#include "imaging/pixfile/image_size.h"

using pixfile_detail::image_bytes;

// Takes the source pixel at the rounded-down position, without smoothing. One negative size is
// worked out from the other to keep the aspect ratio; with two, nothing changes.
void image_info::ScaleImage(int w, int h) {
  if (w == get_width() && h == get_height()) return;
  if (w < 0 && h < 0) return;
  if (w < 0 || h < 0) {
    if (width <= 0 || height <= 0) return;  // no aspect ratio to keep
    const double ratio = double(width) / double(height);
    // For a 200 x 100 image the ratio is 2, so (-1, 50) gives a width of 100 and (50, -1) a height
    // of 25.
    const double derived = w < 0 ? ratio * h : w / ratio;
    // Checked before the cast, because converting a double beyond the range of int is undefined.
    if (derived >= 2147483648.0) {
      std::printf("Image of %d x %d pixels is too large in image_info::ScaleImage\n", w, h);
      return;
    }
    if (w < 0)
      w = static_cast<int>(derived);
    else
      h = static_cast<int>(derived);
  }
  size_t nbytes = 0;
  if (colourspace < 0 || !image_bytes(w, h, colourspace, nbytes)) {
    std::printf("Image of %d x %d pixels is too large in image_info::ScaleImage\n", w, h);
    return;
  }
  unsigned char* out = new unsigned char[nbytes]();
  // An image without pixels scales to black.
  if (pixels && width > 0 && height > 0) {
    const size_t bpp = size_t(colourspace);
    for (long long y = 0; y < h; ++y) {
      // Rounding down keeps sy below height. Doubling 3 rows reads 0, 0, 1, 1, 2, 2; halving 4
      // rows reads 0 and 2. The 64-bit product cannot overflow.
      const long long sy = y * height / h;
      for (long long x = 0; x < w; ++x) {
        const long long sx = x * width / w;
        std::memcpy(out + (size_t(y) * size_t(w) + size_t(x)) * bpp,
                    pixels + (size_t(sy) * size_t(width) + size_t(sx)) * bpp, bpp);
      }
    }
  }
  delete[] pixels;
  pixels = out;
  width = w;
  height = h;
}

// Turns the image a quarter clockwise: source row r, column c goes to row c, column H - 1 - r. In
// an image 2 wide and 3 high, the pixel at row 0, column 1 lands at row 1, column 2. The sizes are
// exchanged even when there are no pixels.
void image_info::Rotate() {
  const int W = width, H = height;
  if (pixels && W > 0 && H > 0 && colourspace > 0) {
    const size_t bpp = size_t(colourspace);
    unsigned char* out = new unsigned char[size_t(W) * size_t(H) * bpp];
    for (size_t r = 0; r < size_t(H); ++r)
      for (size_t c = 0; c < size_t(W); ++c)
        std::memcpy(out + (c * size_t(H) + (size_t(H) - 1 - r)) * bpp,
                    pixels + (r * size_t(W) + c) * bpp, bpp);
    delete[] pixels;
    pixels = out;
  }
  width = H;
  height = W;
}

int image_info::Overlay(image_info const& overlay, int x, int y) {
  // Conversions of the overlay act on this copy, so the caller's overlay stays as it is and may
  // even be this image.
  image_info ov(overlay);
  // Overlays of other layouts go through RGB to meet the target.
  if (ov.get_colourspace_type() < IMAGEINFO_GREYSCALE || ov.get_colourspace_type() > IMAGEINFO_RGBA)
    ov.convert_rgb();

  // The blocks run from the poorest layout to the richest, and an overlay raised by one block is
  // tested again by the next. The target may change layout too: a greyscale image under an RGB
  // overlay becomes RGB.
  if (ov.get_colourspace_type() == IMAGEINFO_GREYSCALE) {
    switch (get_colourspace_type()) {
      case IMAGEINFO_GREYSCALEA: ov.convert_greyscalea(); break;
      case IMAGEINFO_RGB: ov.convert_rgb(); break;
      case IMAGEINFO_RGBA: ov.convert_rgba(); break;
      case IMAGEINFO_GREYSCALE: break;
      default: convert_greyscale(); break;
    }
  }
  if (ov.get_colourspace_type() == IMAGEINFO_GREYSCALEA) {
    switch (get_colourspace_type()) {
      case IMAGEINFO_GREYSCALE: convert_greyscalea(); break;
      case IMAGEINFO_RGB: ov.convert_rgba(); convert_rgba(); break;
      case IMAGEINFO_RGBA: ov.convert_rgba(); break;
      case IMAGEINFO_GREYSCALEA: break;
      default: convert_greyscalea(); break;
    }
  }
  if (ov.get_colourspace_type() == IMAGEINFO_RGB) {
    switch (get_colourspace_type()) {
      case IMAGEINFO_GREYSCALE: convert_rgb(); break;
      case IMAGEINFO_GREYSCALEA: convert_rgba(); ov.convert_rgba(); break;
      case IMAGEINFO_RGBA: ov.convert_rgba(); break;
      case IMAGEINFO_RGB: break;
      default: convert_rgb(); break;
    }
  }
  if (ov.get_colourspace_type() == IMAGEINFO_RGBA) convert_rgba();

  const int type = get_colourspace_type();
  const int bpp = get_colourspace();
  // Both sides must now share one layout; anything else would read past the overlay's pixels.
  if (bpp != ov.get_colourspace() || !pixels || !ov.get_pixels()) return 0;
  if (type < IMAGEINFO_GREYSCALE || type > IMAGEINFO_RGBA) return 0;

  const unsigned char* src = ov.get_pixels();
  const int ow = ov.get_width(), oh = ov.get_height();
  for (int i = 0; i < oh; ++i) {
    // Computed in 64 bits because y + i can pass the range of int. Rows above the image are
    // skipped and the first one below ends the loop, so an overlay may hang over any edge.
    const long long ty = static_cast<long long>(y) + i;
    if (ty < 0) continue;
    if (ty >= height) break;
    for (int j = 0; j < ow; ++j) {
      const long long tx = static_cast<long long>(x) + j;
      if (tx < 0) continue;
      if (tx >= width) break;
      const unsigned char* o = src + (size_t(i) * size_t(ow) + size_t(j)) * size_t(bpp);
      unsigned char* t = pixels + (size_t(ty) * size_t(width) + size_t(tx)) * size_t(bpp);
      if (type == IMAGEINFO_GREYSCALE || type == IMAGEINFO_RGB) {
        std::memcpy(t, o, size_t(bpp));
        continue;
      }
      const int colours = type == IMAGEINFO_GREYSCALEA ? 1 : 3;
      // Alpha follows the colours, at byte 1 or 3. With alpha 128, overlay 200 and target 100 the
      // blend is 0.502 * 200 + 0.498 * 100 = 150.2, stored as 150. The target's own alpha is not
      // changed.
      const double a = o[colours] / 255.0;
      for (int c = 0; c < colours; ++c) {
        double v = a * o[c] + (1 - a) * t[c];
        if (v > 255) v = 255;
        t[c] = static_cast<unsigned char>(v);
      }
    }
  }
  return 0;
}

// Reduces pixels to 0 or 255 by Floyd-Steinberg error diffusion. It works on one byte per pixel,
// width * height in all, so the image should be greyscale when this is called.
void image_info::Dither(int) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t w = size_t(width), h = size_t(height);
  unsigned char* p = pixels;
  auto spread = [](unsigned char& target, double e, double weight) {
    const int share = static_cast<int>((e * weight) * 255);
    const int v = target + share;
    // A share that would leave 0 to 255 is dropped whole, not clamped: 250 plus 10 stays 250.
    if (v >= 0 && v <= 255) target = static_cast<unsigned char>(v);
  };
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      const double v = p[y * w + x] / 255.0;
      const double q = std::floor(v + 0.5);
      // A pixel of 100 rounds to black, leaving an error of 0.392; its right neighbour gets
      // int(43.75) = 43 more.
      const double e = v - q;
      if (x + 1 < w) spread(p[y * w + x + 1], e, 0.4375);
      if (y + 1 < h) {
        if (x > 0) spread(p[(y + 1) * w + x - 1], e, 0.1875);
        spread(p[(y + 1) * w + x], e, 0.3125);
        if (x + 1 < w) spread(p[(y + 1) * w + x + 1], e, 0.0625);
      }
    }
  }
  // Errors only move to pixels not yet visited, so each stored value still yields the choice made
  // in the loop: 128 / 255 rounds to 1 and 127 / 255 to 0.
  for (size_t i = 0; i < w * h; ++i) p[i] = p[i] >= 128 ? 255 : 0;
}

namespace {

// The four pinwheel regions of the 5 x 5 window, as (column, row) offsets from the centre.
struct Offset {
  int dx, dy;
};
// The regions do not overlap and together cover the 24 pixels around the centre, which belongs to
// none of them. Positive rows point down.
const Offset kRegions[4][6] = {
    {{-2, -2}, {-1, -2}, {0, -2}, {-2, -1}, {-1, -1}, {0, -1}},
    {{1, -2}, {2, -2}, {1, -1}, {2, -1}, {1, 0}, {2, 0}},
    {{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
    {{-2, 0}, {-1, 0}, {-2, 1}, {-1, 1}, {-2, 2}, {-1, 2}},
};

}  // namespace

// Smooths while keeping edges: each pixel takes the mean colour of whichever neighbouring region
// varies least. Alpha is copied unfiltered.
void image_info::Kuwahara() {
  const int type = colourspace_type;
  if (type < IMAGEINFO_GREYSCALE || type > IMAGEINFO_RGBA) return;
  if (!pixels || width <= 0 || height <= 0 || colourspace != type + 1) return;
  const int bpp = colourspace;
  const int filtered = bpp >= 3 ? 3 : 1;
  const size_t W = size_t(width), H = size_t(height);

  // Weighted value of every source pixel.
  std::vector<float> value(W * H);
  for (size_t i = 0; i < W * H; ++i) {
    const unsigned char* p = pixels + i * size_t(bpp);
    value[i] = filtered == 3 ? 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2] : float(p[0]);
  }

  unsigned char* out = new unsigned char[W * H * size_t(bpp)];
  for (long y = 0; y < long(H); ++y) {
    for (long x = 0; x < long(W); ++x) {
      // Positions outside the image take no part: each region competes on the pixels it covers
      // by its spread per pixel, a fuller region winning a tie, and a region that covers none
      // does not compete. Inside the image all regions cover six pixels and the spreads decide.
      int best = -1;
      float best_spread = 0;
      int best_count = 0;
      for (int r = 0; r < 4; ++r) {
        float sum = 0;
        int count = 0;
        float vals[6];
        for (const Offset& o : kRegions[r]) {
          const long px = x + o.dx, py = y + o.dy;
          if (px < 0 || py < 0 || px >= long(W) || py >= long(H)) continue;
          vals[count] = value[size_t(py) * W + size_t(px)];
          sum += vals[count++];
        }
        if (count == 0) continue;
        const float mean = sum / count;
        float spread = 0;
        for (int k = 0; k < count; ++k) spread += (vals[k] - mean) * (vals[k] - mean);
        // spread / count against best_spread / best_count, multiplied out exactly in double.
        const double mine = double(spread) * best_count, theirs = double(best_spread) * count;
        if (best < 0 || mine < theirs || (mine == theirs && count > best_count)) {
          best = r;
          best_spread = spread;
          best_count = count;
        }
      }
      unsigned char* o = out + (size_t(y) * W + size_t(x)) * size_t(bpp);
      const unsigned char* s = pixels + (size_t(y) * W + size_t(x)) * size_t(bpp);
      std::memcpy(o, s, size_t(bpp));
      if (best < 0) continue;  // a lone pixel keeps its value
      for (int c = 0; c < filtered; ++c) {
        long sum = 0;
        // Reads the old pixels, not out, so filtered neighbours do not feed back. The bounds test
        // repeats the one used for choosing, so exactly best_count pixels are added and the mean
        // fits a byte.
        for (const Offset& off : kRegions[best]) {
          const long px = x + off.dx, py = y + off.dy;
          if (px < 0 || py < 0 || px >= long(W) || py >= long(H)) continue;
          sum += pixels[(size_t(py) * W + size_t(px)) * size_t(bpp) + size_t(c)];
        }
        o[c] = static_cast<unsigned char>(sum / best_count);
      }
    }
  }
  delete[] pixels;
  pixels = out;
}

// Cuts the image into a grid of tiles and returns the mean colour of each, one column of tiles
// after another. The number of entries is a power of two, so it can exceed n or, for a small
// image, fall short of it.
std::vector<std::vector<unsigned char> > image_info::GetColourMap(int n) const {
  image_info rgb(*this);
  rgb.convert_rgb();
  const long long W = rgb.get_width(), H = rgb.get_height();
  int xdiv = 0, ydiv = 0;
  long long xlength = W, ylength = H, count = 1;
  if (n >= 2 && W / 2 > 0 && H / 2 > 0) {
    for (;;) {
      // Halves the longer tile side, the height on a tie. For 64 x 64 and n = 5 the count goes 2,
      // 4, 8, ending with 2 tiles across and 4 down.
      if (xlength > ylength) {
        ++xdiv;
        xlength = W >> xdiv;
      } else {
        ++ydiv;
        ylength = H >> ydiv;
      }
      count *= 2;
      if (count >= n || W / ((1LL << xdiv) + 1) == 0 || H / ((1LL << ydiv) + 1) == 0) break;
    }
  }
  std::printf("xdiv:%d, xlength:%d, ydiv:%d, ylength:%d\n", xdiv, int(xlength), ydiv, int(ylength));

  std::vector<std::vector<unsigned char> > colours;
  const unsigned char* p = rgb.get_pixels();
  const long long xtiles = 1LL << xdiv, ytiles = 1LL << ydiv;
  for (long long i = 0; i < xtiles; ++i) {
    // The last tile takes the remainder: a width of 10 in four tiles gives columns 0-1, 2-3, 4-5
    // and 6-9.
    const long long x0 = i * xlength, x1 = i == xtiles - 1 ? W - 1 : x0 + xlength - 1;
    for (long long j = 0; j < ytiles; ++j) {
      const long long y0 = j * ylength, y1 = j == ytiles - 1 ? H - 1 : y0 + ylength - 1;
      unsigned long long sum[3] = {0, 0, 0};
      unsigned long long npix = 0;
      for (long long yy = y0; p && yy <= y1; ++yy)
        for (long long xx = x0; xx <= x1; ++xx, ++npix)
          for (int c = 0; c < 3; ++c) sum[c] += p[(size_t(yy) * size_t(W) + size_t(xx)) * 3 + size_t(c)];
      std::vector<unsigned char> entry(3, 0);
      if (npix)
        for (int c = 0; c < 3; ++c) entry[size_t(c)] = static_cast<unsigned char>(sum[c] / npix);
      colours.push_back(entry);
    }
  }
  std::printf("Colourmap size %ld\n", static_cast<long>(colours.size()));
  return colours;
}

int MaxColourMapOverlap(unsigned char r, unsigned char g, unsigned char b,
                        std::vector<std::vector<unsigned char> > const& colours) {
  // 765 is 3 * 255, the largest distance. An empty list gives 0 as well, so a caller must rule
  // that out before using the result as an index. On a tie the first entry wins.
  int best = 765, result = 0;
  for (size_t i = 0; i < colours.size(); ++i) {
    const std::vector<unsigned char>& c = colours[i];
    if (c.size() < 3) continue;
    const int d = std::abs(r - c[0]) + std::abs(g - c[1]) + std::abs(b - c[2]);
    if (d == 0) return int(i);
    if (d < best) {
      best = d;
      result = int(i);
    }
  }
  return result;
}

namespace {

// Size of the stitched image (the first row's width, the rows' heights summed), or a message
// line naming why there is none.
bool check_layout(std::vector<image_info> const& images, std::vector<std::vector<int> > const& layout,
                  long long& row0_width, long long& total_height, const char*& why) {
  const long long n = static_cast<long long>(images.size());
  const int bpp = images[0].get_colourspace();
  row0_width = 0;
  total_height = 0;
  long long row_height = -1;
  for (size_t r = 0; r < layout.size(); ++r) {
    if (layout[r].empty()) {
      why = "Empty row in stitching pattern:\nQuitting\n";
      return false;
    }
    long long row_width = 0, h = -1;
    for (int index : layout[r]) {
      if (index < 0 || index >= n) {
        why = "Stitching pattern refers to a missing picture:\nQuitting\n";
        return false;
      }
      const image_info& im = images[size_t(index)];
      if (im.get_colourspace() != bpp) {
        why = "Input pictures differ in bytes per pixel:\nQuitting\n";
        return false;
      }
      if (im.get_width() < 0 || im.get_height() < 0 ||
          (!im.get_pixels() && im.get_width() > 0 && im.get_height() > 0)) {
        why = "Input picture without pixels:\nQuitting\n";
        return false;
      }
      if (h < 0) h = im.get_height();
      if (im.get_height() != h) {
        why = "Input pictures of one row differ in height:\nQuitting\n";
        return false;
      }
      row_width += im.get_width();
    }
    if (row_height < 0) row_height = h;
    if (h != row_height) {
      why = "Rows of the stitching pattern differ in height:\nQuitting\n";
      return false;
    }
    if (r == 0) row0_width = row_width;
    // Narrower rows are accepted; the area to their right stays zero.
    if (row_width > row0_width) {
      why = "Row of the stitching pattern wider than the first:\nQuitting\n";
      return false;
    }
    total_height += h;
  }
  size_t nbytes = 0;
  if (row0_width > 0x7fffffff || total_height > 0x7fffffff ||
      !image_bytes(row0_width, total_height, bpp, nbytes)) {
    why = "Stitched picture too large:\nQuitting\n";
    return false;
  }
  return true;
}

}  // namespace

image_info::image_info(std::vector<image_info> const& images,
                       std::vector<std::vector<int> > const& given_layout)
    : image_info() {
  if (images.empty()) {
    std::printf("No input pictures to stitch:\nQuitting\n");
    return;
  }
  std::vector<std::vector<int> > layout = given_layout;
  if (layout.empty()) {
    const long long n = static_cast<long long>(images.size());
    // The rounded root is corrected below to the largest k with k * k <= n. So 9 images give rows
    // 0 1 2, 3 4 5 and 6 7 8, while 7 give k = 2 and are refused.
    long long k = static_cast<long long>(std::sqrt(double(n)));
    while (k * k > n) --k;
    while ((k + 1) * (k + 1) <= n) ++k;
    if (k * k != n) {
      std::printf("No stitching pattern given and non-square number of input pictures:\nQuitting\n");
      return;
    }
    std::printf("Assuming square of size %lld\n", k);
    layout.assign(size_t(k), std::vector<int>());
    for (long long i = 0; i < k; ++i)
      for (long long j = 0; j < k; ++j) layout[size_t(i)].push_back(int(i * k + j));
  }
  const char* why = nullptr;
  long long W = 0, H = 0;
  if (!check_layout(images, layout, W, H, why)) {
    std::printf("%s", why);
    return;
  }

  const size_t bpp = size_t(images[0].get_colourspace());
  pixels = new unsigned char[size_t(W) * size_t(H) * bpp]();
  width = int(W);
  height = int(H);
  colourspace = int(bpp);
  colourspace_type = images[0].get_colourspace_type();

  const size_t out_row = size_t(W) * bpp;
  size_t y0 = 0;
  for (const std::vector<int>& row : layout) {
    // check_layout has made sure that the images of a row share this height and pixel size, so the
    // first one speaks for all.
    const size_t h = size_t(images[size_t(row[0])].get_height());
    size_t x0 = 0;
    for (int index : row) {
      const image_info& im = images[size_t(index)];
      const size_t in_row = size_t(im.get_width()) * bpp;
      const unsigned char* src = im.get_pixels();
      for (size_t r = 0; src && r < h; ++r)
        std::memcpy(pixels + (y0 + r) * out_row + x0 * bpp, src + r * in_row, in_row);
      x0 += size_t(im.get_width());
    }
    y0 += h;
  }
}

yuv_data image_info::getyuv(bool subsample) const {
  image_info yuv(width, height, pixels, colourspace_type);
  yuv.convert_yuv();
  // Rounds up to even, 5 to 6, so that each 2 x 2 block is complete; ScaleImage then repeats a
  // column or row to fill the gap.
  const int w = (yuv.get_width() + 1) / 2 * 2, h = (yuv.get_height() + 1) / 2 * 2;
  yuv.ScaleImage(w, h);

  yuv_data d{};
  d.width = yuv.get_width();
  d.height = yuv.get_height();
  d.reserved = 0;
  const size_t n = size_t(d.width) * size_t(d.height);
  const unsigned char* p = yuv.get_pixels();
  unsigned char* planes[3];
  for (int c = 0; c < 3; ++c) {
    planes[c] = new unsigned char[n]();
    for (size_t i = 0; p && i < n; ++i) planes[c][i] = p[3 * i + size_t(c)];
  }
  if (subsample) {
    const size_t hw = size_t(d.width) / 2, hh = size_t(d.height) / 2, W = size_t(d.width);
    for (int c = 1; c < 3; ++c) {
      unsigned char* half = new unsigned char[hw * hh];
      const unsigned char* full = planes[c];
      for (size_t y = 0; y < hh; ++y)
        for (size_t x = 0; x < hw; ++x) {
          // Truncated mean of the block: 10, 11, 12 and 12 add up to 45 and give 11.
          const int sum = full[2 * y * W + 2 * x] + full[2 * y * W + 2 * x + 1] +
                          full[(2 * y + 1) * W + 2 * x] + full[(2 * y + 1) * W + 2 * x + 1];
          half[y * hw + x] = static_cast<unsigned char>(sum * 0.25);
        }
      delete[] planes[c];
      planes[c] = half;
    }
  }
  // With subsampling u and v hold width / 2 by height / 2 bytes, while d.width and d.height still
  // describe y.
  d.y = planes[0];
  d.u = planes[1];
  d.v = planes[2];
  return d;
}
