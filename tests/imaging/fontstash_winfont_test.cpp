// The rasteriser on the installed DejaVu and Liberation fonts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tests/harness/capture.h"
#include "tests/imaging/fontstash_fixture.h"

namespace {

using fontstash_test::FontTables;
using fontstash_test::HandFont;

using RasteriserTest = FontTables;

// Adds up the coverage bytes of the whole cell, one byte per pixel with no gap between rows. The
// 0L start value makes the sum a long.
long Ink(const QelFontInfo& f, wchar_t code) {
  const unsigned char* g = f.BitMap(code);
  return std::accumulate(g, g + f.Width(code) * f.Height(code), 0L);
}

// Ink per stored row of a glyph (row 0 is the bottom row).
std::vector<long> RowInk(const QelFontInfo& f, wchar_t code) {
  std::vector<long> rows(f.Height(code), 0);
  const unsigned char* g = f.BitMap(code);
  for (unsigned r = 0; r < f.Height(code); ++r)
    for (unsigned j = 0; j < f.Width(code); ++j) rows[r] += g[r * f.Width(code) + j];
  return rows;
}

// Mean ink column of the stored rows [from, to).
double InkColumn(const QelFontInfo& f, wchar_t code, unsigned from, unsigned to) {
  // Each column index is weighted by its coverage: 100 in column 2 and 300 in column 4 give (200 +
  // 1200) / 400 = 3.5. Two calls over different row ranges therefore show which way a stem leans.
  const unsigned char* g = f.BitMap(code);
  double sum = 0, weighted = 0;
  for (unsigned r = from; r < to; ++r)
    for (unsigned j = 0; j < f.Width(code); ++j) {
      sum += g[r * f.Width(code) + j];
      weighted += double(j) * g[r * f.Width(code) + j];
    }
  // Rows without ink would divide by zero; -1 marks them and cannot be a real mean, as columns
  // start at 0.
  return sum > 0 ? weighted / sum : -1;
}

TEST_F(RasteriserTest, DejaVuSansHasEveryCodeInCellsOfWholeBytes) {
  for (int size : {9, 12, 22, 40}) {
    SCOPED_TRACE(size);
    QelFontInfo f = LoadWinFont("any", "DejaVu Sans", "medium", "r", "iso8859", size);
    ASSERT_TRUE(f.isValid());
    EXPECT_EQ(f.foundry, "default-foundry");
    EXPECT_EQ(f.Family(), "DejaVu Sans");
    EXPECT_EQ(f.weight, "medium");
    EXPECT_EQ(f.slant, "r");
    EXPECT_EQ(f.encoding, "iso8859");
    EXPECT_EQ(f.size, size);
    EXPECT_EQ(f.first, 32);
    EXPECT_EQ(f.last, 254);
    EXPECT_EQ(f.bitmap_kind, 2);
    // Codes 32 to 254 inclusive are 254 - 32 + 1 = 223 entries. The size is asserted because the
    // loop below looks up each of those codes.
    ASSERT_EQ(f.bitmaps.size(), 223u);
    for (auto n : {f.widths.size(), f.heights.size(), f.lbearings.size(), f.descents.size(),
                   f.advance_x.size(), f.advance_y.size()})
      EXPECT_EQ(n, 223u);

    // 'A' supplies the reference height, which the loop then requires of every code. The bounds
    // use integer division: size 9 allows 9 to 27 / 2 + 2 = 15 rows, size 22 allows 22 to 35.
    const unsigned cell = f.Height('A');
    EXPECT_GE(cell, static_cast<unsigned>(size));
    EXPECT_LE(cell, static_cast<unsigned>(size * 3 / 2 + 2));
    for (wchar_t c = 32; c <= 254; ++c) {
      SCOPED_TRACE(static_cast<int>(c));
      EXPECT_EQ(f.Height(c), cell);
      EXPECT_EQ(f.Width(c) % 8, 0u);
      // The cell holds the advance: a + b + c = x advance - left bearing.
      EXPECT_GE(static_cast<float>(f.Width(c)), f.AdvanceX(c) - f.LBearing(c));
      // Together with the multiple of 8 this pins the width to the smallest one that holds the
      // advance: a need of 13 gives 16, and a need of 16 stays 16 rather than 24.
      EXPECT_LT(static_cast<float>(f.Width(c)), f.AdvanceX(c) - f.LBearing(c) + 8);
      EXPECT_EQ(f.Descent(c), 0.0f);
      EXPECT_EQ(f.AdvanceY(c), 0.0f);
      ASSERT_NE(f.BitMap(c), nullptr);
    }
    EXPECT_EQ(Ink(f, ' '), 0);
    EXPECT_GT(Ink(f, 'A'), 0);
  }
}

TEST_F(RasteriserTest, RowsAreStoredBottomFirst) {
  QelFontInfo f = LoadWinFont("", "DejaVu Sans", "medium", "r", "", 22);
  ASSERT_TRUE(f.isValid());
  const unsigned half = f.Height('T') / 2;
  std::vector<long> t = RowInk(f, 'T'), u = RowInk(f, '_');
  // The bar of T is at the top of the cell, the underscore below the baseline.
  long t_top = std::accumulate(t.begin() + half, t.end(), 0L);
  long t_bottom = std::accumulate(t.begin(), t.begin() + half, 0L);
  EXPECT_GT(t_top, t_bottom);
  EXPECT_GT(std::accumulate(u.begin(), u.begin() + half, 0L), 0);
  // The underscore must leave the upper half quite blank. Rows stored top first would put its ink
  // there and fail this check and the one before it.
  EXPECT_EQ(std::accumulate(u.begin() + half, u.end(), 0L), 0);
  // Coverage runs the whole byte range: full ink in the stems, soft edges in the bowls.
  const unsigned char* o = f.BitMap('O');
  unsigned char most = *std::max_element(o, o + f.Width('O') * f.Height('O'));
  EXPECT_EQ(most, 255);
  EXPECT_TRUE(std::any_of(o, o + f.Width('O') * f.Height('O'),
                          [](unsigned char v) { return v > 0 && v < 255; }));
}

// ISO 8859-1 has control codes from 0x80 to 0x9F, so the euro (0x80), the dashes (0x96, 0x97) and
// the trade mark sign (0x99) tell Windows-1252 from it. 0xE9 and 0xF6 are the same letters in
// both.
TEST_F(RasteriserTest, HighCodesAreWindows1252) {
  QelFontInfo f = LoadWinFont("", "DejaVu Sans", "medium", "r", "", 22);
  ASSERT_TRUE(f.isValid());
  // Euro sign, e acute, o umlaut, em dash: each its own ink, and not the glyph of "?".
  for (wchar_t c : {0x80, 0xE9, 0xF6, 0x97, 0x99}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_GT(Ink(f, c), 0);
    EXPECT_NE(Ink(f, c), Ink(f, '?'));
  }
  // An em dash is wider than an en dash; e acute is wider in ink than e.
  EXPECT_GT(f.AdvanceX(0x97), f.AdvanceX(0x96));
  EXPECT_GT(Ink(f, 0xE9), Ink(f, 'e'));
}

TEST_F(RasteriserTest, WeightsAndSlantsPickTheirFaces) {
  struct Request {
    const char *weight, *slant;
    int gdi_weight;
    bool italic;
  } requests[] = {{"bold", "r", 700, false},   {"medium", "r", 400, false},
                  {"regular", "i", 400, true}, {"Bold", "o", 400, true},
                  {"bold", "i", 700, true},    {"", "x", 400, false}};
  // Of the weights listed, only the exact lower-case "bold" gives 700; "Bold" and an empty weight
  // end at 400. Both "i" and "o" ask for italic, and an unknown slant such as "x" is upright.
  for (const Request& r : requests) {
    SCOPED_TRACE(std::string(r.weight) + "/" + r.slant);
    qelraster::Font* font = GetHFONT("DejaVu Sans", r.weight, r.slant, 20);
    ASSERT_NE(font, nullptr);
    qelraster::LogicalFont asked = qelraster::GetLogicalFont(font);
    // The size is passed on negated. In GDI's convention a negative height asks for the character
    // height, without the internal leading that a positive cell height includes.
    EXPECT_EQ(asked.height, -20);
    EXPECT_EQ(asked.weight, r.gdi_weight);
    EXPECT_EQ(asked.italic, r.italic);
    EXPECT_EQ(asked.face_name, "DejaVu Sans");
    EXPECT_TRUE(qelraster::DeleteFont(font));
  }

  QelFontInfo medium = LoadWinFont("", "DejaVu Sans", "medium", "r", "", 30);
  QelFontInfo bold = LoadWinFont("", "DejaVu Sans", "bold", "r", "", 30);
  QelFontInfo capital = LoadWinFont("", "DejaVu Sans", "Bold", "r", "", 30);
  EXPECT_GT(Ink(bold, 'H'), Ink(medium, 'H') * 5 / 4);
  EXPECT_EQ(Ink(capital, 'H'), Ink(medium, 'H'));

  QelFontInfo italic = LoadWinFont("", "DejaVu Sans", "medium", "i", "", 30);
  QelFontInfo oblique = LoadWinFont("", "DejaVu Sans", "medium", "o", "", 30);
  EXPECT_EQ(italic.slant, "i");
  EXPECT_EQ(oblique.slant, "o");
  EXPECT_EQ(Ink(italic, 'l'), Ink(oblique, 'l'));
  // The stem of an upright l stands straight; a slanted one leans right towards the top.
  const unsigned h = medium.Height('l');
  // Row 0 is at the bottom, so the range from h / 2 to h is the upper half. The upright halves may
  // differ by half a pixel column; the slanted one must shift right by more than 1.5.
  EXPECT_NEAR(InkColumn(medium, 'l', h / 2, h), InkColumn(medium, 'l', 0, h / 2), 0.5);
  EXPECT_GT(InkColumn(italic, 'l', h / 2, h), InkColumn(italic, 'l', 0, h / 2) + 1.5);
}

TEST_F(RasteriserTest, MissingFamiliesAreSubstituted) {
  qelraster::Context* screen = qelraster::GetScreenContext();
  // GetTextFace reports on a context's selected font, so a memory context is needed to learn which
  // face a request was resolved to.
  qelraster::Context* memory = qelraster::CreateCompatibleContext(screen);
  // Helvetica has two metric-compatible stand-ins on Debian: Nimbus Sans comes with Ghostscript's
  // fonts and then wins over Liberation Sans.
  struct Case {
    const char* asked;
    std::vector<std::string> chosen;
  } cases[] = {{"Arial", {"Liberation Sans"}},
               {"Helvetica", {"Liberation Sans", "Nimbus Sans"}},
               {"Times New Roman", {"Liberation Serif"}},
               {"Courier New", {"Liberation Mono"}},
               {"DejaVu Sans Mono", {"DejaVu Sans Mono"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    qelraster::Font* font = GetHFONT(c.asked, "medium", "r", 16);
    ASSERT_NE(font, nullptr);
    qelraster::SelectFont(memory, font);
    EXPECT_THAT(c.chosen, ::testing::Contains(std::string(qelraster::GetTextFace(memory))));
    // A font cannot be deleted while a context holds it. Selecting null releases it, after which
    // the same call succeeds; without that step every round would leave a font behind.
    EXPECT_FALSE(qelraster::DeleteFont(font));  // still selected
    qelraster::SelectFont(memory, nullptr);
    EXPECT_TRUE(qelraster::DeleteFont(font));
  }
  qelraster::DeleteContext(memory);
  qelraster::ReleaseScreenContext(screen);

  // The font keeps the family that was asked for; Arial has Liberation Sans' glyphs.
  QelFontInfo arial = LoadWinFont("", "Arial", "medium", "r", "", 22);
  QelFontInfo liberation = LoadWinFont("", "Liberation Sans", "medium", "r", "", 22);
  EXPECT_EQ(arial.Family(), "Arial");
  EXPECT_EQ(arial.widths, liberation.widths);
  EXPECT_EQ(Ink(arial, 'g'), Ink(liberation, 'g'));
}

TEST_F(RasteriserTest, GetPixelDataReadsTheSelectedBitmapBottomFirst) {
  qelraster::Context* screen = qelraster::GetScreenContext();
  qelraster::Context* memory = qelraster::CreateCompatibleContext(screen);
  qelraster::Font* font = GetHFONT("DejaVu Sans", "medium", "r", 20);
  qelraster::SelectFont(memory, font);
  qelraster::Bitmap* bitmap = qelraster::CreateCompatibleBitmap(screen, 16, 24);
  qelraster::SelectBitmap(memory, bitmap);
  qelraster::TextOut(memory, 0, 0, "_", 1);

  unsigned char* bits = GetPixelData(bitmap, memory, 24);
  ASSERT_NE(bits, nullptr);
  // One byte per pixel and 16 per row: the first 16 * 8 = 128 bytes are the lowest eight rows,
  // bytes 256 to 383 the highest eight.
  long bottom = std::accumulate(bits, bits + 16 * 8, 0L);
  long top = std::accumulate(bits + 16 * 16, bits + 16 * 24, 0L);
  EXPECT_GT(bottom, 0);
  EXPECT_EQ(top, 0);
  delete[] bits;

  // The scratch bitmap stands in for the glyph: the glyph can be deleted, the scratch not yet.
  qelraster::Bitmap* scratch = qelraster::SelectBitmap(memory, nullptr);
  // SelectBitmap returns what was selected before. GetPixelData has swapped in a bitmap of its
  // own, and whoever takes that out of the context has to delete it.
  EXPECT_NE(scratch, bitmap);
  EXPECT_TRUE(qelraster::DeleteBitmap(scratch));

  // More rows than the bitmap has, or none.
  qelraster::SelectBitmap(memory, bitmap);
  // One row beyond the 24 available makes the call fail with null and one line on standard output,
  // which the capture collects for the next check.
  qeltest::Captured out = qeltest::Capture([&] { EXPECT_EQ(GetPixelData(bitmap, memory, 25), nullptr); });
  EXPECT_EQ(out.out, "getdibits 2\n");
  EXPECT_EQ(GetPixelData(bitmap, memory, 0), nullptr);

  // The calls above have again left a scratch selected, so it is the scratch that is deleted here;
  // `bitmap` remains for the next line to delete.
  qelraster::DeleteBitmap(qelraster::SelectBitmap(memory, nullptr));
  EXPECT_TRUE(qelraster::DeleteBitmap(bitmap));
  qelraster::SelectFont(memory, nullptr);
  EXPECT_TRUE(qelraster::DeleteFont(font));
  qelraster::DeleteContext(memory);
  qelraster::ReleaseScreenContext(screen);
}

TEST_F(RasteriserTest, X11NamesLoadTheirFaceUnderAnyLocale) {
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  QelFontInfo f = LoadWinFont("-misc-DejaVu Serif-bold-i-normal--150-150-75-75-p-90-iso8859-1");
  QelFontInfo g = LoadWinFont("-misc-DejaVu Serif-bold-i-normal--15-150-75-75-p-90-iso8859-1");
  comma.Restore();
  // The size comes from the seventh field, the pixel size. The second name keeps 150 in the next
  // field, the point size, and still gives 15, which tells the two apart.
  EXPECT_EQ(f.size, 150);
  EXPECT_GT(f.Height('A'), 150u);
  EXPECT_EQ(g.size, 15);
  EXPECT_EQ(g.weight, "bold");
  EXPECT_EQ(g.slant, "i");
  EXPECT_EQ(g.encoding, "iso8859-1");
  EXPECT_FALSE(LoadWinFont("DejaVu Serif").isValid());
}

TEST_F(RasteriserTest, AllFamiliesLoadOnceForEveryCall) {
  EXPECT_EQ(FontCache::LoadAllFonts(), 0);
  // A copy, because the second load at the end appends to font_families and the first run's names
  // are still needed for comparison.
  const std::vector<std::string> families = font_families;
  for (const char* name : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Liberation Sans",
                           "Liberation Serif", "Liberation Mono"})
    EXPECT_NE(std::find(families.begin(), families.end(), name), families.end()) << name;
  ASSERT_EQ(FontCache::NumberOfFonts(), static_cast<int>(families.size()));
  for (std::size_t i = 0; i < families.size(); ++i) {
    // Fonts and family names are appended in step, so one index serves both; that is why the
    // counts are asserted equal first.
    const QelFontInfo& f = FontCache::finfos[i];
    EXPECT_EQ(f.Family(), families[i]);
    EXPECT_EQ(f.size, 22);
    EXPECT_EQ(f.weight, "medium");
    EXPECT_EQ(f.slant, "r");
    EXPECT_TRUE(f.isValid());
  }
  std::vector<std::string> listed = FontCache::GetFamilyList();
  std::vector<std::string> sorted = families;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(listed, sorted);

  // A direct second load does not look for duplicates: 40 families would become 80 entries, the
  // second 40 repeating the first in the same order.
  EXPECT_EQ(LoadAllWinFonts(), 0);
  ASSERT_EQ(font_families.size(), 2 * families.size());
  EXPECT_TRUE(std::equal(families.begin(), families.end(), font_families.begin() + families.size()));
  EXPECT_EQ(FontCache::NumberOfFonts(), static_cast<int>(2 * families.size()));
}

TEST_F(RasteriserTest, NextFontSize) {
  QelFontInfo f = HandFont("Fam", "medium", "r", 12);
  struct Case {
    int step, next;
  } cases[] = {{2, 12}, {-2, 12}, {-11, 12}, {-12, 0}, {-20, -8}};
  // At size 12 a step that leaves the sum above zero returns 12 unchanged, up or down: 12 - 11 = 1
  // gives 12. From zero downwards the sum itself is returned: 12 - 20 = -8.
  for (const Case& c : cases) EXPECT_EQ(FindNextWinFontSize(f, c.step), c.next) << c.step;
  EXPECT_EQ(FindNextWinFontSize(QelFontInfo(), 2), 0);

  FontCache::AddFont(f);
  // The lookup ignores the case of the family name: "fam" finds "Fam".
  EXPECT_EQ(FontCache::FindNextFontSize("fam", "medium", "r", 12, -20), -8);
  // Not cached: loaded first.
  EXPECT_EQ(FontCache::FindNextFontSize("DejaVu Sans", "medium", "r", 14, 2), 14);
  EXPECT_EQ(FontCache::NumberOfFonts(), 2);
}

TEST_F(RasteriserTest, GetFontLoadsAndCachesMissingFaces) {
  QelFontInfo f = FontCache::GetFont("", "DejaVu Sans", "bold", "o", "", 18, 1);
  ASSERT_TRUE(f.isValid());
  ASSERT_EQ(FontCache::NumberOfFonts(), 1);
  const QelFontInfo& stored = FontCache::finfos[0];
  EXPECT_EQ(stored.foundry, "default-foundry");
  EXPECT_EQ(stored.Family(), "DejaVu Sans");
  EXPECT_EQ(stored.weight, "bold");
  EXPECT_EQ(stored.slant, "o");
  EXPECT_EQ(stored.size, 18);
  EXPECT_EQ(stored.encoding, "iso8859");
  // Compares addresses, not pixels: the returned copy and the cached entry share one block of
  // glyph data. The same comparison below shows that the second request was served from the cache
  // and not rasterised again.
  EXPECT_EQ(stored.BitMap('A'), f.BitMap('A'));

  // Found again, also as the italic of the same face.
  QelFontInfo again = FontCache::GetFont("", "dejavu sans", "bold", "i", "", 18, 1);
  EXPECT_EQ(again.BitMap('A'), f.BitMap('A'));
  EXPECT_EQ(FontCache::NumberOfFonts(), 1);
}

TEST_F(RasteriserTest, LoadFontFallsBackOnATableIndex) {
  // Family list: Alpha, Fam, Zeta; the table holds Fam at index 2.
  FontCache::AddFont(HandFont("Zeta"));
  FontCache::AddFont(HandFont("Alpha"));
  FontCache::AddFont(HandFont("Fam", "medium", "r", 12));
  const int huge = 100000;  // no face can be made at this size
  qeltest::Captured out = qeltest::Capture([&] {
    // The result is an index into the font table, not a position in the sorted family list, where
    // Fam is 1. With a last argument of 0, the medium entry of size 12 serves for the bold one
    // that cannot be made.
    EXPECT_EQ(FontCache::LoadFont("", "FAM", "bold", "r", "", huge, 1, 0), 2);
    // Italic: the same face at another size comes first.
    FontCache::AddFont(HandFont("Fam", "bold", "i", 30));
    EXPECT_EQ(FontCache::LoadFont("", "Fam", "bold", "i", "", huge, 1, 0), 3);
    EXPECT_EQ(FontCache::LoadFont("", "Fam", "bold", "i", "", huge, 1, 1), 3);
    // A last argument of 1 rules out that substitute: no cached Fam is both bold and upright, so
    // the answer is -1, while the bold italic was found by the call above.
    EXPECT_EQ(FontCache::LoadFont("", "Fam", "bold", "r", "", huge, 1, 1), -1);
    EXPECT_FALSE(FontCache::GetFont("", "Fam", "bold", "r", "", huge, 1).isValid());
  });
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(FontCache::NumberOfFonts(), 4);

  // Any loadable size: the first weight and slant candidate is taken and appended.
  EXPECT_EQ(FontCache::LoadFont("", "Fam", "bold", "r", "", 16, 1, 0), 4);
  EXPECT_EQ(FontCache::finfos[4].weight, "bold");
  EXPECT_EQ(FontCache::finfos[4].slant, "r");
}

}  // namespace
