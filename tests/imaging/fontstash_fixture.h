#ifndef QEL_TESTS_FONTSTASH_FIXTURE_H
#define QEL_TESTS_FONTSTASH_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "imaging/fontstash/fontinfo.h"
#include "imaging/fontstash/winfont.h"

namespace fontstash_test {

// A zeroed glyph buffer of n bytes for a font built by a test. Fonts never free their glyph
// buffers, and the cache may hold them until the program ends: they are released then.
inline unsigned char* KeptGlyph(std::size_t n) {
  static std::vector<std::unique_ptr<unsigned char[]>> kept;
  kept.emplace_back(new unsigned char[n > 0 ? n : 1]());
  return kept.back().get();
}

// A hand-built font of one-byte-per-pixel glyphs for codes first .. first + count - 1. Glyph i
// is `width` pixels wide (i + 1 when width is 0) and `height` rows high, filled with `ink`.
inline QelFontInfo HandFont(const std::string& family, const std::string& weight = "medium",
                            const std::string& slant = "r", int size = 12, int count = 223,
                            wchar_t first = 32, wchar_t last = 254, unsigned width = 0,
                            unsigned height = 4, unsigned char ink = 255) {
  std::vector<unsigned char*> bitmaps;
  std::vector<unsigned int> widths, heights;
  std::vector<float> lbearings, descents, advx, advy;
  for (int i = 0; i < count; ++i) {
    unsigned w = width ? width : static_cast<unsigned>(i + 1);
    unsigned char* glyph = KeptGlyph(w * height);
    std::fill(glyph, glyph + w * height, ink);
    bitmaps.push_back(glyph);
    widths.push_back(w);
    heights.push_back(height);
    lbearings.push_back(0.0f);
    descents.push_back(0.0f);
    advx.push_back(static_cast<float>(w));
    advy.push_back(0.0f);
  }
  return QelFontInfo({"default-foundry", family, weight, slant, std::to_string(size), "iso8859"},
                     bitmaps, widths, heights, lbearings, descents, advx, advy, first, last, 2);
}

// Every test starts and ends with empty process-wide tables.
class FontTables : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    FontCache::finfos.clear();
    FontCache::glut_fonts.clear();
    FontCache::glut_font_ids.clear();
    font_families.clear();
  }
};

}  // namespace fontstash_test

#endif
