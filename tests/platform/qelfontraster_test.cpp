// The font rasterising layer on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "platform/fonts/fontraster.h"

namespace {

using namespace qelraster;

// A memory context with a font selected; everything is released at the end.
class Drawing : public ::testing::Test {
 protected:
  // A failed ASSERT_NE returns from this helper only, so the calling test goes on with no new font
  // selected.
  void Use(const LogicalFont& request) {
    font_ = CreateFont(request);
    ASSERT_NE(font_, nullptr);
    SelectFont(memory_, font_);
  }
  // Runs even after a test stopped at an ASSERT, so font_ may still be null here. The font is
  // deselected before it is deleted, and both contexts go last.
  void TearDown() override {
    SelectFont(memory_, nullptr);
    SelectBitmap(memory_, nullptr);
    if (font_) {
      EXPECT_TRUE(DeleteFont(font_));
    }
    DeleteContext(memory_);
    ReleaseScreenContext(screen_);
  }
  static LogicalFont Request(int height, const char* face = "DejaVu Sans", int weight = 400) {
    LogicalFont r;
    r.height = height;
    r.weight = weight;
    r.face_name = face;
    return r;
  }
  // Members are initialised in the order they are declared, so screen_ has to stay above memory_,
  // which is made from it.
  Context* screen_ = GetScreenContext();
  Context* memory_ = CreateCompatibleContext(screen_);
  Font* font_ = nullptr;
};

// Codes 0x80 to 0x9F are where code page 1252 departs from Latin-1. The five it leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) must come back as themselves.
TEST(Cp1252, HighCodesMapToTheirCharacters) {
  struct Case {
    unsigned char code;
    unsigned int unicode;
  } cases[] = {{0x41, 0x41},     {0x7F, 0x7F},     {0x80, 0x20AC}, {0x81, 0x81},
               {0x85, 0x2026},   {0x8A, 0x0160},   {0x8D, 0x8D},   {0x8F, 0x8F},
               {0x90, 0x90},     {0x91, 0x2018},   {0x96, 0x2013}, {0x99, 0x2122},
               {0x9D, 0x9D},     {0x9F, 0x0178},   {0xA0, 0xA0},   {0xE9, 0xE9},
               {0xFF, 0xFF}};
  for (const Case& c : cases) EXPECT_EQ(Cp1252ToUnicode(c.code), c.unicode) << int(c.code);
}

TEST_F(Drawing, HeightsAskForTheEmOrTheCell) {
  Use(Request(-20));
  TextMetrics em;
  ASSERT_TRUE(GetTextMetrics(memory_, &em));
  EXPECT_EQ(em.height, em.ascent + em.descent);
  // Asking for an em of 20 gives a taller cell, because ascent plus descent exceeds the em in this
  // face.
  EXPECT_GT(em.height, 20);
  EXPECT_EQ(GetLogicalFont(font_).height, -20);

  // A positive height is the cell height of the font just made.
  Font* cell = CreateFont(Request(em.height));
  ASSERT_NE(cell, nullptr);
  SelectFont(memory_, cell);
  TextMetrics m;
  ASSERT_TRUE(GetTextMetrics(memory_, &m));
  // One pixel of slack, since fitting a cell height to a font size need not land on the same
  // whole-pixel metrics.
  EXPECT_NEAR(m.height, em.height, 1);
  SelectFont(memory_, font_);
  EXPECT_TRUE(DeleteFont(cell));

  EXPECT_EQ(CreateFont(Request(-70000)), nullptr);
  // The lowest int, written as a subtraction because 2147483648 does not fit an int. Its sign
  // cannot be flipped without overflow, so it has to be refused like the other oversized height.
  EXPECT_EQ(CreateFont(Request(-2147483647 - 1)), nullptr);
}

TEST_F(Drawing, AdvanceIsTheSumOfTheAbcWidths) {
  Use(Request(-24));
  std::vector<ABCWidths> abc(256);
  // Both ends of the range count: 0 to 255 fills the 256 entries, while a last code of 256 is
  // refused.
  ASSERT_TRUE(GetCharABCWidths(memory_, 0, 255, abc.data()));
  EXPECT_FALSE(GetCharABCWidths(memory_, 0, 256, abc.data()));
  // Space has no ink; M is wider than i; in a proportional face every letter has ink.
  EXPECT_EQ(abc[' '].b, 0u);
  EXPECT_GT(abc[' '].c, 0);
  // The cast keeps the whole sum signed, since b is unsigned and a side bearing may be negative.
  EXPECT_GT(abc['M'].a + int(abc['M'].b) + abc['M'].c, abc['i'].a + int(abc['i'].b) + abc['i'].c);
  for (int c = 'a'; c <= 'z'; ++c) EXPECT_GT(abc[c].b, 0u) << char(c);

  // Drawn at pen 0, the ink of "M" starts at column a and is b wide.
  Bitmap* bitmap = CreateCompatibleBitmap(screen_, 40, 40);
  SelectBitmap(memory_, bitmap);
  ASSERT_TRUE(TextOut(memory_, 0, 0, "M", 1));
  // The bitmap has to be deselected before GetBitmapBits will read it.
  SelectBitmap(memory_, nullptr);
  std::vector<unsigned char> bits(40 * 40);
  BitmapInfo info;
  ASSERT_EQ(GetBitmapBits(memory_, bitmap, 0, 40, bits.data(), &info), 40);
  EXPECT_EQ(info.bits_per_pixel, 8);
  // Ink is summed per column, so the order in which rows are stored does not matter. The index r *
  // 40 + j relies on one byte per pixel and rows of exactly 40 bytes.
  std::vector<long> columns(40, 0);
  for (int r = 0; r < 40; ++r)
    for (int j = 0; j < 40; ++j) columns[j] += bits[r * 40 + j];
  // On a blank bitmap the scans stop at their bounds, first at 40 and last at -1, and the
  // comparisons below fail without reading outside the vector.
  int first = 0, last = 39;
  while (first < 40 && columns[first] == 0) ++first;
  while (last >= 0 && columns[last] == 0) --last;
  EXPECT_EQ(first, abc['M'].a);
  EXPECT_EQ(last - first + 1, int(abc['M'].b));
  EXPECT_TRUE(DeleteBitmap(bitmap));
}

TEST_F(Drawing, OverlappingInkSaturatesAndSelectedBitmapsAreNotRead) {
  Use(Request(-30));
  Bitmap* bitmap = CreateCompatibleBitmap(screen_, 64, 40);
  SelectBitmap(memory_, bitmap);
  BitmapInfo info;
  EXPECT_EQ(GetBitmapBits(memory_, bitmap, 0, 40, nullptr, &info), 0);  // still selected
  EXPECT_FALSE(DeleteBitmap(bitmap));
  // The same letter twice over itself: coverage adds up to full ink and no further.
  std::vector<unsigned char> once(64 * 40), twice(64 * 40);
  TextOut(memory_, 0, 0, "O", 1);
  SelectBitmap(memory_, nullptr);
  ASSERT_EQ(GetBitmapBits(memory_, bitmap, 0, 40, once.data(), &info), 40);
  SelectBitmap(memory_, bitmap);
  TextOut(memory_, 0, 0, "O", 1);
  SelectBitmap(memory_, nullptr);
  ASSERT_EQ(GetBitmapBits(memory_, bitmap, 0, 40, twice.data(), &info), 40);
  EXPECT_EQ(info.image_size, 64u * 40u);
  // At least one pixel must already be full, or the comparison below would never reach the limit.
  ASSERT_EQ(*std::max_element(once.begin(), once.end()), 255);
  for (std::size_t i = 0; i < once.size(); ++i)
    ASSERT_EQ(twice[i], std::min(255, 2 * once[i])) << i;

  SelectBitmap(memory_, bitmap);
  ASSERT_TRUE(FillBackground(memory_, 0, 0, 64, 40));
  SelectBitmap(memory_, nullptr);
  ASSERT_EQ(GetBitmapBits(memory_, bitmap, 0, 40, twice.data(), &info), 40);
  EXPECT_EQ(std::accumulate(twice.begin(), twice.end(), 0L), 0);
  // Rows 30 to 40 would need 41 rows where the bitmap has 40, so nothing is copied. In the next
  // call, start plus count exceeds the int range and must be refused as well.
  EXPECT_EQ(GetBitmapBits(memory_, bitmap, 30, 11, twice.data(), &info), 0);
  EXPECT_EQ(GetBitmapBits(memory_, bitmap, 1, std::numeric_limits<int>::max(), twice.data(), &info),
            0);
  EXPECT_TRUE(DeleteBitmap(bitmap));
}

TEST_F(Drawing, FillBackgroundClearsOnlyWhatLiesInsideTheBitmap) {
  Use(Request(-30));
  const int w = 64, h = 40;
  Bitmap* bitmap = CreateCompatibleBitmap(screen_, w, h);
  // Right and bottom edges are exclusive: the second case clears columns 10 to 29 and rows 5 to
  // 19.
  struct Case {
    int left, top, right, bottom;
    int clear_left, clear_top, clear_right, clear_bottom;  // clipped to the bitmap
  } cases[] = {
      {0, 0, w, h, 0, 0, w, h},
      {10, 5, 30, 20, 10, 5, 30, 20},
      {-50, -7, 1000, 1000, 0, 0, w, h},
      {50, 0, 10, h, 0, 0, 0, 0},     // right of its right edge: empty
      {0, 30, w, 10, 0, 0, 0, 0},     // below its bottom edge: empty
      {20, 0, 20, h, 0, 0, 0, 0},
      {100, 0, 200, h, 0, 0, 0, 0},   // wholly outside
      {-90, 0, -10, h, 0, 0, 0, 0},
  };
  BitmapInfo info;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + "," +
                 std::to_string(c.right) + "," + std::to_string(c.bottom));
    SelectBitmap(memory_, bitmap);
    // Text adds to the ink already there, so each case starts from a cleared bitmap.
    ASSERT_TRUE(FillBackground(memory_, 0, 0, w, h));
    ASSERT_TRUE(TextOut(memory_, 0, 0, "MMM", 3));
    SelectBitmap(memory_, nullptr);
    std::vector<unsigned char> before(w * h), after(w * h);
    ASSERT_EQ(GetBitmapBits(memory_, bitmap, 0, h, before.data(), &info), h);
    // Without ink beforehand, a fill that did nothing would pass unnoticed.
    ASSERT_GT(std::accumulate(before.begin(), before.end(), 0L), 0);
    SelectBitmap(memory_, bitmap);
    // An empty or wholly outside rectangle still counts as success; it just changes no pixel.
    EXPECT_TRUE(FillBackground(memory_, c.left, c.top, c.right, c.bottom));
    SelectBitmap(memory_, nullptr);
    ASSERT_EQ(GetBitmapBits(memory_, bitmap, 0, h, after.data(), &info), h);
    for (int stored = 0; stored < h; ++stored) {
      // Rows are stored bottom up: stored row 0 is row 39 of the drawing.
      const int row = h - 1 - stored;  // the rectangle counts rows from the top
      for (int col = 0; col < w; ++col) {
        const bool cleared = row >= c.clear_top && row < c.clear_bottom && col >= c.clear_left &&
                             col < c.clear_right;
        ASSERT_EQ(after[stored * w + col], cleared ? 0 : before[stored * w + col])
            << row << "," << col;
      }
    }
  }
  EXPECT_TRUE(DeleteBitmap(bitmap));
}

TEST(Families, EnumerationListsOutlineFamiliesOnceInNameOrder) {
  Context* screen = GetScreenContext();
  struct Seen {
    std::vector<std::string> names;
    std::vector<unsigned long> types;
    // Zero means no limit, because record compares it after adding a name, when the count is at
    // least 1.
    std::size_t stop_after = 0;
  } all, two;
  two.stop_after = 2;
  // The lambda captures nothing so that it can be passed as a plain function pointer; its state
  // travels through data. Returning 0 ends the enumeration, and EnumFontFamilies hands back the
  // last value returned.
  auto record = [](const FamilyInfo* f, unsigned long type, void* data) -> int {
    auto* seen = static_cast<Seen*>(data);
    seen->names.push_back(f->face_name);
    seen->types.push_back(type);
    return seen->names.size() == seen->stop_after ? 0 : 1;
  };
  EXPECT_EQ(EnumFontFamilies(screen, record, &all), 1);
  EXPECT_TRUE(std::is_sorted(all.names.begin(), all.names.end()));
  // Comparing neighbours finds every duplicate only because the names were just shown to be
  // sorted.
  EXPECT_EQ(std::adjacent_find(all.names.begin(), all.names.end()), all.names.end());
  for (const char* name : {"DejaVu Sans", "DejaVu Serif", "Liberation Sans", "Liberation Mono"}) {
    auto it = std::find(all.names.begin(), all.names.end(), name);
    ASSERT_NE(it, all.names.end()) << name;
    EXPECT_EQ(all.types[it - all.names.begin()], kOutlineFontType) << name;
  }
  EXPECT_EQ(EnumFontFamilies(screen, record, &two), 0);
  EXPECT_EQ(two.names.size(), 2u);
  ReleaseScreenContext(screen);
}

}  // namespace
