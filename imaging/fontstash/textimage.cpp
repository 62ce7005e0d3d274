/*
 * Lays out one line of text glyph by glyph, sums the glyphs into a one-channel coverage buffer and
 * only then colours that buffer into RGBA pixels. MakeStringImage does this work and the other
 * entry points build on it. Its rows run bottom to top, so writing to disk and overlaying both
 * flip the result first. Failure shows only as an empty image, which is why code that touches the
 * pixels checks the pointer beforehand.
 */
#include "imaging/fontstash/textimage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Starts as black; a transparent image leaves its background colour at this default and does not
// read it.
struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Gives 0 to 15, or -1 for other characters, which ParseColour takes as the sign of a malformed
// colour.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The components at positions 1-2, 3-4 and 5-6 of a #RRGGBB text; the first character is not
// looked at. False, with a message, when the text has no such form.
bool ParseColour(const std::string& text, Rgb* colour) {
  int digits[6];
  bool ok = text.size() >= 7;
  // Stops at the first bad digit, so digits is complete only when ok is still true. Characters
  // after the seventh are ignored.
  for (int i = 0; ok && i < 6; ++i) ok = (digits[i] = HexDigit(text[1 + i])) >= 0;
  if (!ok) {
    std::printf("Colour \"%s\" is not of the form #RRGGBB\n", text.c_str());
    return false;
  }
  // The first digit of each pair is the high one: "80" gives 8 * 16 + 0 = 128.
  colour->r = digits[0] * 16 + digits[1];
  colour->g = digits[2] * 16 + digits[3];
  colour->b = digits[4] * 16 + digits[5];
  return true;
}

int Ceil(float value) { return static_cast<int>(std::ceil(value)); }

// Goes through unsigned char so that bytes above 127 stay positive where char is signed: byte 0xE9
// becomes code 233, not -23.
wchar_t Code(char c) { return static_cast<wchar_t>(static_cast<unsigned char>(c)); }

}  // namespace

image_info MakeStringImage(QelFontInfo const& font, std::string const& text,
                           std::string const& text_colour, std::string const& background_colour,
                           bool const& opaque) {
  if (!font.isValid()) {
    std::printf("Font not valid when attempting to MakeStringImage\n");
    return image_info();
  }
  if (text.empty()) return image_info();
  Rgb fg, bg;
  if (!ParseColour(text_colour, &fg)) return image_info();
  // The background is parsed only for opaque images, so a transparent call accepts any text there.
  if (opaque && !ParseColour(background_colour, &bg)) return image_info();

  const std::size_t n = text.size();
  // Metrics are rounded up to whole pixels once, here, so the size calculation and the drawing
  // loop work with the same numbers.
  auto adv = [&font](char c) { return Ceil(font.AdvanceX(Code(c))); };
  auto lb = [&font](char c) { return Ceil(font.LBearing(Code(c))); };
  auto desc = [&font](char c) { return Ceil(font.Descent(Code(c))); };
  auto wid = [&font](char c) { return static_cast<int>(font.Width(Code(c))); };

  // Width: the advances, the first and last glyph's full extent, both bearings and the room of
  // two W's, rounded up to a multiple of 8.
  long d = std::max(wid(text[0]), adv(text[0]));
  // Inner characters count with their advance alone. A one-character text skips this loop and the
  // next line, so its extent is counted once.
  for (std::size_t k = 1; k + 1 < n; ++k) d += adv(text[k]);
  if (n > 1) d += std::max(wid(text[n - 1]), adv(text[n - 1]));
  long t = lb(text[n - 1]) + lb(text[0]) + d;
  long width = std::max(0L, t + 2L * font.Width(87));
  // Adding 7 and clearing the low three bits rounds up: 61 becomes 64, and 64 stays 64.
  width = (width + 7) & ~7L;

  int below = 0;  // rows below the baseline
  for (char c : text) below = std::max(below, desc(c));
  long height = 0;
  // Baselines are aligned at row below, so a glyph without descent starts that many rows up;
  // adding below to each height leaves room for it.
  for (char c : text) height = std::max(height, static_cast<long>(font.Height(Code(c))) + below);

  // Coverage per pixel, bottom row first: the ink value and, transparent, the alpha.
  const long pixels = width * height;
  std::vector<unsigned char> coverage(static_cast<std::size_t>(pixels), 0);
  // Cancels the first glyph's own bearing, which puts its left edge in column 0.
  long x = -lb(text[0]);
  for (char c : text) {
    const wchar_t code = Code(c);
    const long v = lb(c), q = desc(c);
    unsigned char* glyph = font.FullBitMap(code);
    const long glyph_width = font.FullBitMapWidth(code);
    const long glyph_height = font.Height(code);
    // A null glyph draws nothing, but the pen still advances past it.
    for (long r = 0; glyph && r < glyph_height; ++r) {
      for (long j = 0; j < glyph_width; ++j) {
        // Row 0 is the bottom, and a glyph starts q rows under the baseline. With width 64, below
        // 3, q 1, r 0 and column 5, pos is (0 + 3 - 1) * 64 + 5 = 133.
        long pos = (r + below - q) * width + x + v + j;
        if (pos < 0 || pos >= pixels) {
          // Offsets as bytes of value and alpha pairs.
          std::printf("Programming error in MakeStringImage %ld is bigger than %ld\n", 2 * pos,
                      2 * pixels);
          continue;
        }
        unsigned char& px = coverage[static_cast<std::size_t>(pos)];
        // Overlapping glyphs saturate: full ink stays full ink.
        px = static_cast<unsigned char>(std::min(255, px + glyph[r * glyph_width + j]));
      }
    }
    if (glyph != font.BitMap(code)) delete[] glyph;  // a 1-bit font's expanded copy
    x += adv(c);
  }

  std::vector<unsigned char> rgba(static_cast<std::size_t>(pixels) * 4);
  for (long i = 0; i < pixels; ++i) {
    const int value = coverage[static_cast<std::size_t>(i)];
    unsigned char* out = &rgba[static_cast<std::size_t>(i) * 4];
    if (opaque) {
      // Divided by 256: full ink of component 255 gives 254.
      auto blend = [value](int f, int b) {
        return static_cast<unsigned char>((double(f) * value + double(b) * (255 - value)) / 256.0);
      };
      out[0] = blend(fg.r, bg.r);
      out[1] = blend(fg.g, bg.g);
      out[2] = blend(fg.b, bg.b);
      out[3] = 255;
    } else {
      // Premultiplied by coverage: value 128 with component 200 stores 128 * 200 / 255 = 100.
      out[0] = static_cast<unsigned char>(value * fg.r / 255);
      out[1] = static_cast<unsigned char>(value * fg.g / 255);
      out[2] = static_cast<unsigned char>(value * fg.b / 255);
      out[3] = static_cast<unsigned char>(value);
    }
  }
  return image_info(static_cast<int>(width), static_cast<int>(height), rgba.data(),
                    IMAGEINFO_RGBA);
}

image_info MakeExampleStringImage(QelFontInfo const& font, std::string const& text_colour,
                                  std::string const& background_colour, bool const& opaque) {
  return MakeStringImage(font, font.Family(), text_colour, background_colour, opaque);
}

int WriteStringImage(QelFontInfo const& font, std::string const& text,
                     std::string const& filename, std::string const& text_colour,
                     std::string const& background_colour, bool const& opaque) {
  image_info image = MakeStringImage(font, text, text_colour, background_colour, opaque);
  if (image.get_pixels()) image.invert();
  return image.write(filename.c_str(), 100);
}

image_info OverlayTextOnImage(image_info const& image, QelFontInfo const& font, int x, int y,
                              std::string const& text, std::string const& text_colour,
                              std::string const& background_colour, bool const&) {
  image_info result(image);
  if (!font.isValid()) {
    std::printf("Font not valid when attempting to overlay text on image\n");
    return result;
  }
  // Drawn transparent whatever the caller passes, so the background colour has no effect on the
  // overlay.
  image_info overlay = MakeStringImage(font, text, text_colour, background_colour, false);
  unsigned char* p = overlay.get_pixels();
  if (!p) return result;
  // Overlay blends by alpha itself: take the premultiplication back out.
  const long pixels = static_cast<long>(overlay.get_width()) * overlay.get_height();
  for (long i = 0; i < pixels; ++i) {
    unsigned char* px = p + i * 4;
    // Avoids dividing by zero; the colour of such a pixel is already 0.
    if (px[3] == 0) continue;
    // Stays within 0 to 255 because a premultiplied component never exceeds its alpha. Integer
    // division can lose a level: 200 stored as 100 at alpha 128 comes back as 199.
    for (int c = 0; c < 3; ++c) px[c] = static_cast<unsigned char>(255 * px[c] / px[3]);
  }
  overlay.invert();
  result.Overlay(overlay, x, y);
  return result;
}
