// The rasteriser and the cache when the drawing layer refuses a font or a read-back.
//
// Real fonts never fail there, so this program interposes three functions of the drawing
// layer: definitions in the executable take precedence over the shared library's for every
// caller, fontstash included. Unarmed, each forwards to the library's own.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tests/harness/capture.h"
#include "tests/imaging/fontstash_fixture.h"

namespace {

// Arming state: a code whose read-back fails, and a refusal rule for font requests.
int failing_code = -1;
// Code of the latest single-character TextOut, or -1 after a null or longer string. GetBitmapBits
// receives no character code, so this is its only link to the glyph being read back.
int last_drawn = -1;
// An empty function means unarmed: CreateFont then neither refuses nor records anything.
std::function<bool(const qelraster::LogicalFont&)> refuse;
// Requests in call order, refused ones included, kept only while a rule is set.
std::vector<qelraster::LogicalFont> requests;

// RTLD_NEXT starts the search after the object that holds this code, so it finds the library's
// definition. An ordinary lookup could return the interposer itself and recurse without end. dlsym
// knows symbols only by their mangled names, hence the strings at the call sites.
template <typename F>
F* Real(const char* mangled) {
  static_assert(std::is_function<F>::value, "a function type");
  void* f = dlsym(RTLD_NEXT, mangled);
  if (!f) std::abort();  // the layer's signature changed: mend the name here
  return reinterpret_cast<F*>(f);
}

}  // namespace

namespace qelraster {

bool TextOut(Context* context, int x, int y, const char* text, int count) {
  static auto* real = Real<bool(Context*, int, int, const char*, int)>(
      "_ZN9qelraster7TextOutEPNS_7ContextEiiPKci");
  // The cast keeps codes above 127 positive: with a signed char, 254 would be recorded as -2 and
  // would not match failing_code.
  last_drawn = count == 1 && text ? static_cast<unsigned char>(text[0]) : -1;
  return real(context, x, y, text, count);
}

int GetBitmapBits(Context* context, const Bitmap* bitmap, int first_row, int rows,
                  unsigned char* bits, BitmapInfo* info) {
  static auto* real = Real<int(Context*, const Bitmap*, int, int, unsigned char*, BitmapInfo*)>(
      "_ZN9qelraster13GetBitmapBitsEPNS_7ContextEPKNS_6BitmapEiiPhPNS_10BitmapInfoE");
  // Without the first test, the two -1 values would match and an unarmed program would fail its
  // read-backs. With failing_code 66, drawing "B" makes the next read-back return 0, while one
  // that follows "A" is forwarded.
  if (failing_code >= 0 && last_drawn == failing_code) return 0;
  return real(context, bitmap, first_row, rows, bits, info);
}

Font* CreateFont(const LogicalFont& request) {
  static auto* real = Real<Font*(const LogicalFont&)>("_ZN9qelraster10CreateFontERKNS_11LogicalFontE");
  if (refuse) {
    // Recorded before the rule is asked, so that refused attempts show up in the order a test
    // compares.
    requests.push_back(request);
    if (refuse(request)) return nullptr;
  }
  return real(request);
}

}  // namespace qelraster

namespace {

using fontstash_test::FontTables;

// The arming state is process-wide, so it is reset here; TearDown also runs when an ASSERT has
// left the test body early.
class FailingLayerTest : public FontTables {
 protected:
  void TearDown() override {
    failing_code = -1;
    last_drawn = -1;
    refuse = nullptr;
    requests.clear();
    FontTables::TearDown();
  }
};

// The && chain reaches memcmp only when both dimensions agree, so a byte count taken from one font
// is valid for the other. The count assumes one byte per pixel.
bool SameGlyph(const QelFontInfo& a, const QelFontInfo& b, wchar_t code) {
  const std::size_t bytes = std::size_t(a.Width(code)) * a.Height(code);
  return a.Width(code) == b.Width(code) && a.Height(code) == b.Height(code) &&
         a.LBearing(code) == b.LBearing(code) && a.AdvanceX(code) == b.AdvanceX(code) &&
         std::memcmp(a.BitMap(code), b.BitMap(code), bytes) == 0;
}

TEST_F(FailingLayerTest, AGlyphThatCannotBeReadBackIsStoredBlank) {
  // Loaded while nothing is armed, so it holds the true glyphs. Codes 32 to 254 make 223 entries.
  const QelFontInfo reference = LoadWinFont("", "DejaVu Sans", "medium", "r", "", 22);
  ASSERT_EQ(reference.bitmaps.size(), 223u);
  // One code inside the table and both of its ends, where a dropped entry or a shifted index would
  // show differently.
  for (int code : {int('B'), 32, 254}) {
    SCOPED_TRACE(code);
    failing_code = code;
    QelFontInfo font;
    qeltest::Captured out =
        qeltest::Capture([&] { font = LoadWinFont("any", "DejaVu Sans", "medium", "r", "", 22); });
    failing_code = -1;
    // An exact match, so one failed glyph must be reported once and the remaining glyphs must
    // print nothing.
    EXPECT_EQ(out.out, "getdibits 1\nError reading font any DejaVu Sans\n");
    EXPECT_EQ(out.err, "");

    // Every entry stays at its own code: the tables keep all 223 and the others are untouched.
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.bitmaps.size(), 223u);
    EXPECT_EQ(font.widths.size(), 223u);
    EXPECT_EQ(font.advance_x.size(), 223u);
    for (wchar_t c = 32; c <= 254; ++c) {
      if (c == code) continue;
      ASSERT_TRUE(SameGlyph(font, reference, c)) << static_cast<int>(c);
    }

    // The failed code keeps its cell and metrics, with no ink.
    const wchar_t c = static_cast<wchar_t>(code);
    EXPECT_EQ(font.Width(c), reference.Width(c));
    EXPECT_EQ(font.Height(c), reference.Height(c));
    EXPECT_EQ(font.LBearing(c), reference.LBearing(c));
    EXPECT_EQ(font.AdvanceX(c), reference.AdvanceX(c));
    const unsigned char* g = font.BitMap(c);
    ASSERT_NE(g, nullptr);
    // The blank must have a buffer of its own and not reuse the glyph from the reference load.
    ASSERT_NE(g, reference.BitMap(c));
    const std::size_t bytes = std::size_t(font.Width(c)) * font.Height(c);
    EXPECT_TRUE(std::all_of(g, g + bytes, [](unsigned char v) { return v == 0; }));
  }
}

TEST_F(FailingLayerTest, LoadFontTriesWeightsThenSlantsInOrder) {
  using qelraster::LogicalFont;
  auto italic = [](const LogicalFont& r) { return r.italic; };
  auto bold = [](const LogicalFont& r) { return r.weight == 700; };
  auto normal = [](const LogicalFont& r) { return r.weight == 400; };
  // A request as (weight, italic): "bold" asks for 700, any other weight for 400.
  using Asked = std::vector<std::pair<int, bool>>;
  // With every request refused, the same six combinations are expected twice over before LoadFont
  // gives up. Equal neighbours such as the two (700, true) are separate attempts: a request
  // carries only an italic flag, so different slant names can look alike here.
  const Asked all_of_bold_r = {{700, false}, {700, true}, {700, true}, {400, false}, {400, true},
                               {400, true},  {700, false}, {700, true}, {700, true}, {400, false},
                               {400, true},  {400, true}};
  // `refused` returns true for a request to turn down. The stored names are those expected in the
  // cache entry, and they may differ from the ones asked for: "bold"/"o" with italics refused ends
  // as "bold"/"r".
  struct Case {
    const char *weight, *slant;
    std::function<bool(const LogicalFont&)> refused;
    int result;  // table index, or -1
    const char *stored_weight, *stored_slant;
    Asked asked;
  } cases[] = {
      {"bold", "o", italic, 0, "bold", "r", {{700, true}, {700, true}, {700, false}}},
      {"bold",
       "i",
       [&](const LogicalFont& r) { return bold(r) || italic(r); },
       0,
       "medium",
       "r",
       {{700, true}, {700, true}, {700, false}, {400, true}, {400, true}, {400, false}}},
      {"", "", [](const LogicalFont& r) { return !r.italic; }, 0, "medium", "i",
       {{400, false}, {400, true}}},
      {"light", "x", normal, 0, "bold", "x", {{400, false}, {400, false}, {700, false}}},
      {"bold", "r", [](const LogicalFont&) { return true; }, -1, "", "", all_of_bold_r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.weight) + "/" + c.slant);
    // Each case needs an empty table, since a successful load is expected at index 0 with one font
    // stored.
    FontTables::Clear();
    requests.clear();
    refuse = c.refused;
    const int index = FontCache::LoadFont("", "DejaVu Sans", c.weight, c.slant, "", 14, 1, 1);
    refuse = nullptr;
    Asked asked;
    for (const LogicalFont& r : requests) {
      // Size 14 must arrive as -14 in each attempt: the fallbacks may change weight and slant, but
      // not height or face.
      EXPECT_EQ(r.height, -14);
      EXPECT_EQ(r.face_name, "DejaVu Sans");
      asked.emplace_back(r.weight, r.italic);
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(index, c.result);
    if (index < 0) {
      EXPECT_EQ(FontCache::NumberOfFonts(), 0);
      // Nothing was stored, so finfos[0] below would be out of range.
      continue;
    }
    ASSERT_EQ(FontCache::NumberOfFonts(), 1);
    EXPECT_EQ(FontCache::finfos[0].weight, c.stored_weight);
    EXPECT_EQ(FontCache::finfos[0].slant, c.stored_slant);
    EXPECT_TRUE(FontCache::finfos[0].isValid());
  }
}

}  // namespace
