/*
 * Draws each character of a system font into a bitmap of its own, reads the coverage bytes back
 * and collects them, with their metrics, into a QelFontInfo. The LoadWinFont overload that takes
 * contexts does the rasterising; the others parse a name or supply the contexts. LoadAllWinFonts
 * first lets EnumFamCallBack gather names in font_families, then rasterises them and adds the
 * valid ones to FontCache. Selection order matters throughout: the old font and bitmap go back
 * into the memory context before their replacements are deleted.
 */
#include "imaging/fontstash/winfont.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "support/tinyutil/tinyutil.h"

std::vector<std::string> font_families;

namespace {

// Both ends are included, so a font holds 254 - 32 + 1 = 223 glyphs and code c is entry c - 32.
constexpr unsigned int kFirstCode = 32;
constexpr unsigned int kLastCode = 254;
constexpr int kAllFontsSize = 22;

// Only the exact text "bold" asks for weight 700; other weight names fall back to 400. Italic and
// oblique make the same request.
qelraster::LogicalFont FontRequest(std::string const& family, std::string const& weight,
                                   std::string const& slant, int size) {
  qelraster::LogicalFont request;
  request.height = -size;  // negative: the em height, not the cell height
  request.weight = weight == "bold" ? 700 : 400;
  request.italic = slant == "i" || slant == "o";
  request.face_name = family;
  return request;
}

// Read-back failures are reported on standard output at once.
void Report(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}

// Glyph buffers of the rasterised fonts: shared by every copy of a font, which may be anywhere,
// so none is freed while the process runs. They are kept here and released when it ends.
void KeepGlyphs(std::vector<unsigned char*> const& bitmaps) {
  static std::vector<std::unique_ptr<unsigned char[]>> kept;
  // Takes ownership, so a buffer must be handed over once only and must come from new[]. Null
  // entries, left by a failed allocation, are skipped.
  for (unsigned char* b : bitmaps)
    if (b) kept.emplace_back(b);
}

// Travels through the untyped data pointer of EnumFamCallBack, which casts it back, so whoever
// starts the enumeration must pass exactly this type.
struct FamilyCounters {
  int raster = 0;
  int outline = 0;
  int other = 0;
};

}  // namespace

qelraster::Font* GetHFONT(std::string const& family, std::string const& weight,
                          std::string const& slant, int size) {
  return qelraster::CreateFont(FontRequest(family, weight, slant, size));
}

unsigned char* GetPixelData(qelraster::Bitmap* bitmap, qelraster::Context* memory, int rows) {
  // Returns before the scratch bitmap is selected, so in this case the glyph bitmap is still in
  // the context afterwards.
  if (rows <= 0) return nullptr;
  // The bitmap cannot be read while it is selected: put a scratch bitmap in its place.
  qelraster::Bitmap* scratch = qelraster::CreateCompatibleBitmap(memory, (rows + 7) / 8, rows);
  if (scratch) qelraster::SelectBitmap(memory, scratch);

  qelraster::BitmapInfo info;
  // The first call passes no buffer and only fills info, whose image_size then sets the allocation
  // for the second call.
  if (qelraster::GetBitmapBits(memory, bitmap, 0, rows, nullptr, &info) == 0) {
    Report("getdibits 1");
    return nullptr;
  }
  auto* bits = new (std::nothrow) unsigned char[info.image_size > 0 ? info.image_size : 1];
  if (!bits) {
    Report("lpvBits alloc");
    return nullptr;
  }
  // A bitmap with fewer rows than asked for is refused before the second read takes place.
  if (rows > info.height ||
      qelraster::GetBitmapBits(memory, bitmap, 0, rows, bits, &info) == 0) {
    Report("getdibits 2");
    delete[] bits;
    return nullptr;
  }
  // The layer already delivers one coverage byte per pixel (ink 255), bottom row first.
  return bits;
}

QelFontInfo LoadWinFont(std::string const& foundry, std::string const& family,
                        std::string const& weight, std::string const& slant,
                        std::string const& encoding, int size, qelraster::Context* screen,
                        qelraster::Context* memory) {
  qelraster::Font* font = GetHFONT(family, weight, slant, size);
  if (!font) return QelFontInfo();

  // Selected before measuring, since the widths, the metrics and the drawn text all come from the
  // font the context holds.
  qelraster::Font* old_font = qelraster::SelectFont(memory, font);
  // Metrics only of the codes stored: each one is a glyph rendered.
  qelraster::ABCWidths abc[kLastCode - kFirstCode + 1];
  qelraster::TextMetrics metrics;
  qelraster::GetCharABCWidths(memory, kFirstCode, kLastCode, abc);
  qelraster::GetTextMetrics(memory, &metrics);

  std::vector<unsigned char*> bitmaps;
  std::vector<unsigned int> widths, heights;
  std::vector<float> lbearings, descents, advance_x, advance_y;
  const int cell_height = metrics.height;
  for (unsigned int code = kFirstCode; code <= kLastCode; ++code) {
    const qelraster::ABCWidths& w = abc[code - kFirstCode];
    // The cast keeps the sum signed, so a negative a or c lowers the advance as it should.
    int advance = w.a + static_cast<int>(w.b) + w.c;
    // Rounds up to a multiple of 8: an advance of 13 gives a cell of 16, and one of 0 or less
    // gives 0.
    int cell_width = advance > 0 ? (advance + 7) / 8 * 8 : 0;

    unsigned char* data = nullptr;
    qelraster::Bitmap* glyph = qelraster::CreateCompatibleBitmap(screen, cell_width, cell_height);
    if (glyph) {
      qelraster::Bitmap* previous = qelraster::SelectBitmap(memory, glyph);
      // Cleared first, so pixels the character does not touch read back as background.
      qelraster::FillBackground(memory, 0, 0, cell_width, cell_height);
      const char text = static_cast<char>(code);
      qelraster::TextOut(memory, 0, 0, &text, 1);
      data = GetPixelData(glyph, memory, cell_height);
      // Whatever is selected now (the scratch bitmap, or still the glyph) goes.
      qelraster::Bitmap* current = qelraster::SelectBitmap(memory, previous);
      // Without a scratch bitmap current is the glyph itself; the test keeps it from being deleted
      // twice.
      if (current != glyph) qelraster::DeleteBitmap(current);
      qelraster::DeleteBitmap(glyph);
    }
    if (!data) {
      std::printf("Error reading font %s %s\n", foundry.c_str(), family.c_str());
      // A blank glyph keeps every later entry at its own code.
      std::size_t bytes = std::max<std::size_t>(static_cast<std::size_t>(cell_width) * cell_height, 1);
      data = new (std::nothrow) unsigned char[bytes]();
    }
    // All seven sequences grow by one entry per code, even when reading failed. Skipping one would
    // shift the later codes onto the wrong glyphs.
    bitmaps.push_back(data);
    widths.push_back(static_cast<unsigned int>(cell_width));
    heights.push_back(static_cast<unsigned int>(cell_height));
    // The part a is left out of the advance and moves the bitmap left instead. With a 2, b 9 and c
    // 2 the cell is 16 wide, the bearing -2 and the advance 11.
    lbearings.push_back(static_cast<float>(-w.a));
    // Each cell spans the full font height, so the glyphs already line up at their bottom rows and
    // need no shift of their own.
    descents.push_back(0.0f);
    advance_x.push_back(static_cast<float>(static_cast<int>(w.b) + w.c));
    advance_y.push_back(0.0f);
  }

  // The old font goes back first, so the context does not keep hold of a deleted one.
  qelraster::SelectFont(memory, old_font);
  qelraster::DeleteFont(font);

  KeepGlyphs(bitmaps);
  // The stored foundry is this fixed text; the caller's foundry appears only in the error message.
  std::vector<std::string> names = {"default-foundry", family,
                                    weight,            slant,
                                    IntToString(size, "%d"), encoding};
  // A nonzero kind marks the buffers as one byte per pixel, so FullBitMap hands them out without
  // expanding them.
  return QelFontInfo(names, bitmaps, widths, heights, lbearings, descents, advance_x, advance_y,
                     kFirstCode, kLastCode, 2);
}

QelFontInfo LoadWinFont(std::string const& foundry, std::string const& family,
                        std::string const& weight, std::string const& slant,
                        std::string const& encoding, int size) {
  qelraster::Context* screen = qelraster::GetScreenContext();
  if (!screen) return QelFontInfo();
  qelraster::Context* memory = qelraster::CreateCompatibleContext(screen);
  // The font outlives both contexts because its glyphs are plain memory held by KeepGlyphs.
  QelFontInfo font = LoadWinFont(foundry, family, weight, slant, encoding, size, screen, memory);
  qelraster::DeleteContext(memory);
  qelraster::ReleaseScreenContext(screen);
  return font;
}

QelFontInfo LoadWinFont(char const* x11_name) {
  std::vector<std::string> f = ParseX11Name(x11_name);
  if (f.size() < 6) return QelFontInfo();
  // The size is the fifth part and the encoding the sixth, hence f[5] before f[4]. A size that is
  // not a number becomes 0.
  return LoadWinFont(f[0], f[1], f[2], f[3], f[5], std::atoi(f[4].c_str()));
}

int EnumFamCallBack(qelraster::FamilyInfo const* family, unsigned long type, void* data) {
  auto* counters = static_cast<FamilyCounters*>(data);
  // Raster is tested first, so a family with both type bits counts as raster and its name is not
  // listed.
  if (type & qelraster::kRasterFontType) {
    ++counters->raster;
  } else if (type & qelraster::kOutlineFontType) {
    ++counters->outline;
    font_families.push_back(family->face_name);
  } else {
    ++counters->other;
  }
  return 1;
}

int LoadAllWinFonts() {
  qelraster::Context* screen = qelraster::GetScreenContext();
  if (!screen) return 0;
  qelraster::Context* memory = qelraster::CreateCompatibleContext(screen);
  FamilyCounters counters;
  // Remembers where this call's names begin: with 40 names already listed, loading starts at index
  // 40.
  std::size_t start = font_families.size();
  qelraster::EnumFontFamilies(screen, EnumFamCallBack, &counters);
  // Only the names this call found are loaded; earlier calls loaded theirs.
  for (std::size_t i = start; i < font_families.size(); ++i) {
    // One pair of contexts serves all the families, and each load puts back the font and bitmaps
    // it selected.
    QelFontInfo font =
        LoadWinFont("", font_families[i], "medium", "r", "", kAllFontsSize, screen, memory);
    if (font.isValid()) FontCache::AddFont(font);
  }
  qelraster::DeleteContext(memory);
  qelraster::ReleaseScreenContext(screen);
  return 0;
}

int FindNextWinFontSize(QelFontInfo const& font, int step) {
  if (!font.isValid()) return 0;
  int s = font.size + step;
  return s > 0 ? font.size : s;
}
