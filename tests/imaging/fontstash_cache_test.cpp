// The font cache and bitmap fonts, on hand-built fonts: nothing here rasterises.

#include <gtest/gtest.h>

#include <memory>

#include "tests/harness/capture.h"
#include "tests/imaging/fontstash_fixture.h"

namespace {

using fontstash_test::FontTables;
using fontstash_test::HandFont;

using FontInfoTest = FontTables;
using FontCacheTest = FontTables;

TEST_F(FontInfoTest, DefaultFontIsEmptyAndInvalid) {
  QelFontInfo f;
  EXPECT_FALSE(f.isValid());
  // The range is 32 to 256 although the tables are empty, so a range check alone would let 'A'
  // (65) through to them.
  EXPECT_EQ(f.first, 32);
  EXPECT_EQ(f.last, 256);
  EXPECT_EQ(f.bitmap_kind, -1);
  EXPECT_TRUE(f.Family().empty());
  EXPECT_EQ(f.Width('A'), 0u);  // no entry at all: no read outside the tables
  EXPECT_EQ(f.BitMap('A'), nullptr);
}

TEST_F(FontInfoTest, ConstructorKeepsCompleteDataAndDropsIncompleteData) {
  std::vector<unsigned char*> bitmaps = {fontstash_test::KeptGlyph(4)};
  std::vector<unsigned int> u = {2};
  std::vector<float> f = {1.0f};
  const std::vector<std::string> six = {"fo", "Fam", "bold", "i", "17", "enc"};
  // Each row after the first spoils one input. filled tells whether the constructor keeps the data
  // at all, valid whether isValid() accepts the result; they differ in the last two rows, where
  // the data is stored but the font still cannot be used.
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool no_bitmaps, no_widths, no_descents, no_advy;
    bool filled, valid;
  } cases[] = {
      {"complete", six, false, false, false, false, true, true},
      {"no descents", six, false, false, true, false, false, false},
      {"no widths", six, false, true, false, false, false, false},
      {"no y advances", six, false, false, false, true, false, false},
      {"one name part", {"fo"}, false, false, false, false, false, false},
      {"empty family", {"fo", "", "bold", "i", "17", "enc"}, false, false, false, false, false,
       false},
      // The bitmap sequence is not part of the completeness test, but of validity.
      {"no bitmaps", six, true, false, false, false, true, false},
      {"empty weight", {"fo", "Fam", "", "i", "17", "enc"}, false, false, false, false, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each sequence has one entry while the range 40 to 41 spans two codes. The complete row still
    // expects a valid font, so completeness does not mean one entry per code.
    QelFontInfo font(c.names, c.no_bitmaps ? std::vector<unsigned char*>() : bitmaps,
                     c.no_widths ? std::vector<unsigned int>() : u, u, f,
                     c.no_descents ? std::vector<float>() : f, f,
                     c.no_advy ? std::vector<float>() : f, 40, 41, 2);
    EXPECT_EQ(font.isValid(), c.valid);
    if (c.filled) {
      EXPECT_EQ(font.foundry, "fo");
      EXPECT_EQ(font.Family(), "Fam");
      EXPECT_EQ(font.slant, "i");
      EXPECT_EQ(font.size, 17);
      EXPECT_EQ(font.encoding, "enc");
      EXPECT_EQ(font.first, 40);
      EXPECT_EQ(font.last, 41);
      EXPECT_EQ(font.bitmap_kind, 2);
    } else {
      // Dropping is all or nothing: even the name parts that were given must not survive when
      // another input is missing.
      EXPECT_TRUE(font.foundry.empty());
      EXPECT_TRUE(font.family.empty());
      EXPECT_TRUE(font.widths.empty());
      EXPECT_TRUE(font.descents.empty());
    }
  }
}

// Pointers are compared, not pixels, so a deep copy would fail here. Copy construction, assignment
// and the trip through the cache are checked separately. As the buffer is shared, freeing it
// through one copy would leave the others dangling.
TEST_F(FontInfoTest, CopiesShareGlyphBuffers) {
  QelFontInfo a = HandFont("Fam");
  QelFontInfo b(a);
  QelFontInfo c;
  c = a;
  EXPECT_EQ(b.BitMap('A'), a.BitMap('A'));
  EXPECT_EQ(c.BitMap('A'), a.BitMap('A'));
  FontCache::AddFont(a);
  EXPECT_EQ(FontCache::GetFont(0).BitMap('A'), a.BitMap('A'));
}

TEST_F(FontInfoTest, CodesOutsideTheRangeAnswerAsQuestionMark) {
  // Glyph i is i + 1 pixels wide, so every code has its own width.
  QelFontInfo f = HandFont("Fam");
  // Code 63 is '?', at index 63 - 32 = 31 and so 32 pixels wide. Its width is pinned to a number
  // first, since the rows below use q as their expected value.
  const unsigned q = f.Width(63);
  EXPECT_EQ(q, 63u - 32u + 1u);
  struct Case {
    wchar_t code;
    unsigned width;
  } cases[] = {{32, 1}, {65, 34}, {254, 223}, {255, q}, {300, q}, {31, q}, {9, q}, {0, q}};
  // The rows probe both edges of 32 to 254: 254 has index 222 and width 223, while 255 and 31 are
  // the first codes outside and get q.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(f.Width(c.code), c.width);
    EXPECT_EQ(f.AdvanceX(c.code), static_cast<float>(c.width));
    EXPECT_EQ(f.FullBitMapWidth(c.code), c.width);
    // Works out the expected glyph independently of the font: code 65 gives bitmaps[33], while
    // code 300 is replaced by 63 and gives bitmaps[31].
    const wchar_t stored = c.code >= 32 && c.code <= 254 ? c.code : 63;
    EXPECT_EQ(f.BitMap(c.code), f.bitmaps[static_cast<std::size_t>(stored - 32)]);
  }
}

TEST_F(FontInfoTest, ShortTablesNeverReadPastTheirEnd) {
  // 40 glyphs for the range 32 .. 254: codes past the stored glyphs answer as "?".
  QelFontInfo f = HandFont("Fam", "medium", "r", 12, 40);
  // Code 71 has index 39, the last of the 40 glyphs, and is 40 pixels wide. Code 72 is the first
  // past the end, although it is still inside the declared range.
  EXPECT_EQ(f.Width(71), 40u);
  EXPECT_EQ(f.Width(72), f.Width(63));
  EXPECT_EQ(f.BitMap(200), f.BitMap(63));
  EXPECT_EQ(f.Height(200), 4u);

  // Without a "?" either, there is nothing to answer with.
  QelFontInfo g = HandFont("Fam", "medium", "r", 12, 10, 65, 74);
  // The range 65 to 74 holds ten glyphs, so code 66 is index 1 and 2 pixels wide. The fallback
  // code 63 lies below 65, so code 200 finds no glyph either way and must give zero metrics and
  // null pointers.
  EXPECT_EQ(g.Width(66), 2u);
  EXPECT_EQ(g.Width(200), 0u);
  EXPECT_EQ(g.LBearing(200), 0.0f);
  EXPECT_EQ(g.BitMap(200), nullptr);
  EXPECT_EQ(g.FullBitMap(200), nullptr);
}

TEST_F(FontInfoTest, SequencesOfUnequalLengthStillDescribeOneGlyph) {
  // Callers draw FullBitMap with the row length of FullBitMapWidth and the rows of Height:
  // when one sequence is shorter, a code past it must answer as "?" in all of them.
  enum Short { kBitmaps, kWidths, kHeights, kAdvanceY };
  for (Short which : {kBitmaps, kWidths, kHeights, kAdvanceY}) {
    SCOPED_TRACE(which);
    QelFontInfo f = HandFont("Fam");
    // Only the chosen sequence is cut to 40 entries; the other ones keep their full length, so
    // each accessor must take the shortest sequence into account and not just its own.
    switch (which) {
      case kBitmaps: f.bitmaps.resize(40); break;
      case kWidths: f.widths.resize(40); break;
      case kHeights: f.heights.resize(40); break;
      case kAdvanceY: f.advance_y.resize(40); break;
    }
    // Code 100 has index 68, past the cut sequence but inside the others. Code 71, checked below,
    // has index 39, the last entry that every sequence still holds.
    const wchar_t past = 100;
    EXPECT_EQ(f.BitMap(past), f.BitMap(63));
    EXPECT_EQ(f.FullBitMap(past), f.FullBitMap(63));
    EXPECT_EQ(f.Width(past), f.Width(63));
    EXPECT_EQ(f.FullBitMapWidth(past), f.FullBitMapWidth(63));
    EXPECT_EQ(f.Height(past), f.Height(63));
    EXPECT_EQ(f.AdvanceX(past), f.AdvanceX(63));
    // Codes within every sequence keep their own glyph.
    EXPECT_EQ(f.Width(71), 40u);
    EXPECT_EQ(f.BitMap(71), f.bitmaps[39]);
  }
}

TEST_F(FontInfoTest, OneBitGlyphsExpandToOneBytePerPixel) {
  // A 10-pixel-wide, 2-row glyph: 2 bytes per row, leftmost pixel in the top bit.
  unsigned char bits[4] = {0xA0, 0x40, 0x01, 0x80};
  QelFontInfo f({"f", "Bits", "medium", "r", "10", "e"}, {bits}, {10}, {2}, {0.0f}, {0.0f},
                {10.0f}, {0.0f}, 'A', 'A', 0);
  ASSERT_TRUE(f.isValid());
  // The row length is the padded one: 10 pixels need 2 bytes, which expand to 16 pixels. Row 1
  // therefore starts at full[16], not at full[10].
  EXPECT_EQ(f.FullBitMapWidth('A'), 16u);
  // Expansion yields a new array that the caller must release with delete[]. A font with one byte
  // per pixel returns its stored buffer instead, so the result of the last check in this test is
  // not wrapped this way.
  std::unique_ptr<unsigned char[]> full(f.FullBitMap('A'));
  ASSERT_NE(full.get(), bits);
  std::string row0, row1;
  for (int j = 0; j < 16; ++j) {
    // A '?' marks any value other than 0 or 255, so a pixel expanded to 1, say, shows up in the
    // failed comparison.
    row0 += full[j] == 255 ? '#' : full[j] == 0 ? '.' : '?';
    row1 += full[16 + j] == 255 ? '#' : full[16 + j] == 0 ? '.' : '?';
  }
  EXPECT_EQ(row0, "#.#......#......");
  EXPECT_EQ(row1, ".......##.......");

  // One byte per pixel: the stored buffer itself.
  QelFontInfo g = HandFont("Fam");
  EXPECT_EQ(g.FullBitMap('A'), g.BitMap('A'));
}

TEST_F(FontInfoTest, FontWideMetricsFollowTheSize) {
  // The expected values use whole-number division: underline is size / 10 but at least 1, strike
  // is size / 2 and skip is the size itself. Size 29 gives 2, 14 and 29; size 9 gives 1, 4 and 9.
  // Sizes 19, 20, 29 and 30 sit on either side of a step in the underline.
  struct Case {
    int size;
    float underline, strike, skip;
  } cases[] = {{0, 1, 0, 0},    {9, 1, 4, 9},    {11, 1, 5, 11},  {19, 1, 9, 19},
               {20, 2, 10, 20}, {22, 2, 11, 22}, {29, 2, 14, 29}, {30, 3, 15, 30},
               {39, 3, 19, 39}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // A single glyph is enough, as these metrics depend on the size and not on the tables.
    QelFontInfo f = HandFont("Fam", "medium", "r", c.size, 1);
    EXPECT_EQ(f.UnderLineWidth(), c.underline);
    EXPECT_EQ(f.UnderLinePosition(), c.underline);
    EXPECT_EQ(f.StrikeThroughPosition(), c.strike);
    EXPECT_EQ(f.BaseLineSkip(), c.skip);
    EXPECT_FALSE(f.HaveKerning());
  }
}

TEST_F(FontInfoTest, GlutFacesHaveFixedAnswers) {
  // The two lists run in parallel: the id at a position belongs to the name at that position.
  // isGlutFont() answers with that id, or 0 when no name matches exactly, case included.
  FontCache::glut_fonts = {"glut9by15"};
  FontCache::glut_font_ids = {3};
  EXPECT_EQ(FontCache::isGlutFont("glut9by15"), 3);
  EXPECT_EQ(FontCache::isGlutFont("GLUT9BY15"), 0);

  // No metric sequences: a GLUT face is complete and valid all the same.
  QelFontInfo f({"f", "glut9by15", "medium", "r", "15", "e"}, {}, {}, {}, {}, {}, {}, {}, 32,
                254, 2);
  // The family name is what makes the difference: with an ordinary family, missing widths or
  // descents would have left the font empty. The name has to be in glut_fonts before the font is
  // built and queried.
  EXPECT_TRUE(f.isValid());
  EXPECT_EQ(f.FullBitMap('A'), nullptr);
  EXPECT_EQ(f.FullBitMapWidth('A'), 9u);
  EXPECT_EQ(f.StrikeThroughPosition(), 7.0f);
  EXPECT_EQ(f.UnderLineWidth(), 2.0f);
  EXPECT_EQ(f.UnderLinePosition(), 12.0f);
  EXPECT_EQ(f.BaseLineSkip(), 15.0f);
  EXPECT_FALSE(f.HaveKerning());
}

TEST_F(FontInfoTest, TextureIdsAreReplaced) {
  QelFontInfo f = HandFont("Fam");
  f.SetTextureID({1, 2, 3});
  // The second call passes fewer ids than the first, so leftovers from an append or a partial
  // overwrite would be seen.
  f.SetTextureID({7});
  EXPECT_EQ(f.texture_ids, std::vector<unsigned int>({7}));
  EXPECT_TRUE(f.isValid());
}

TEST_F(FontCacheTest, IndexedAccessAndItsBounds) {
  // The cache is static and other tests fill it, so this count holds only if every test starts
  // with an empty one.
  EXPECT_EQ(FontCache::NumberOfFonts(), 0);
  EXPECT_FALSE(FontCache::GetFont(0).isValid());
  EXPECT_EQ(FontCache::AddFont(HandFont("a")), 0);
  EXPECT_EQ(FontCache::AddFont(HandFont("b")), 1);
  EXPECT_EQ(FontCache::AddFont(HandFont("c")), 2);
  EXPECT_EQ(FontCache::GetFont(2).Family(), "c");
  // With fonts in the table, an index off either end answers with entry 0. On the empty table
  // above there is no such entry, and the answer is an invalid font.
  EXPECT_EQ(FontCache::GetFont(7).Family(), "a");
  EXPECT_EQ(FontCache::GetFont(-1).Family(), "a");

  // An index out of range stores nothing and answers 2, the last index of the three fonts. Callers
  // can therefore tell that nothing was replaced only by comparing the answer with the index they
  // passed.
  EXPECT_EQ(FontCache::SetFont(HandFont("x"), 5), 2);
  EXPECT_EQ(FontCache::SetFont(HandFont("x"), -1), 2);
  EXPECT_EQ(FontCache::GetFont(2).Family(), "c");
  EXPECT_EQ(FontCache::SetFont(HandFont("x"), 1), 1);
  EXPECT_EQ(FontCache::GetFont(1).Family(), "x");
  EXPECT_EQ(FontCache::NumberOfFonts(), 3);
}

TEST_F(FontCacheTest, FacesFoundBeyondTheFirstElevenMoveToTheFront) {
  // Twelve fonts put exactly one, f11 at index 11, beyond the first eleven.
  for (int i = 0; i < 12; ++i) FontCache::AddFont(HandFont("f" + std::to_string(i)));

  // Index 10 is the eleventh entry, the last one that a lookup leaves in place.
  EXPECT_EQ(FontCache::isCached("", "f10", "medium", "r", "", 12), 10);
  EXPECT_EQ(FontCache::finfos[10].Family(), "f10");
  EXPECT_EQ(FontCache::finfos[0].Family(), "f0");

  // The found font changes places with entry 0, and the answer is its new index. This is a swap,
  // not a rotation: f0 goes to 11 while f1 to f10 stay. An index kept from before a lookup may
  // thus name another font afterwards.
  EXPECT_EQ(FontCache::isCached("", "f11", "medium", "r", "", 12), 0);
  EXPECT_EQ(FontCache::finfos[0].Family(), "f11");
  EXPECT_EQ(FontCache::finfos[11].Family(), "f0");
  for (int i = 1; i < 11; ++i) EXPECT_EQ(FontCache::finfos[i].Family(), "f" + std::to_string(i));

  // A repeated lookup finds the font at 0 and must not swap it back.
  EXPECT_EQ(FontCache::isCached("", "f11", "medium", "r", "", 12), 0);
  EXPECT_EQ(FontCache::finfos[11].Family(), "f0");
  // The font that moved back is found where it now is, and moves to the front again.
  EXPECT_EQ(FontCache::isCached("", "f0", "medium", "r", "", 12), 0);
  EXPECT_EQ(FontCache::finfos[11].Family(), "f11");
}

TEST_F(FontCacheTest, LookupsIgnoreFamilyCaseOnly) {
  FontCache::AddFont(HandFont("DejaVu Sans", "medium", "r", 12));
  FontCache::AddFont(HandFont("DejaVu Sans", "bold", "i", 14));
  // cached is the index when the size matches too, face the index whatever the size; -1 means no
  // match. The third row separates them: bold italic exists at 14, so asking for 12 finds the face
  // but not the font.
  struct Case {
    const char *family, *weight, *slant;
    int size, cached, face;
  } cases[] = {
      {"DEJAVU SANS", "medium", "r", 12, 0, 0},
      {"dejavu sans", "bold", "i", 14, 1, 1},
      {"dejavu sans", "bold", "i", 12, -1, 1},  // the face at another size
      {"DejaVu Sans", "Medium", "r", 12, -1, -1},
      {"DejaVu Sans", "medium", "R", 12, -1, -1},
      {"DejaVu", "medium", "r", 12, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.weight + "/" + c.slant);
    // Foundry and encoding are passed as "any" here and as empty strings in other tests, and
    // neither keeps a font from being found.
    EXPECT_EQ(FontCache::isCached("any", c.family, c.weight, c.slant, "any", c.size), c.cached);
    EXPECT_EQ(FontCache::isFaceCached("any", c.family, c.weight, c.slant, "any"), c.face);
  }
}

TEST_F(FontCacheTest, FamilyListsAreDistinctAndSortedByByteValue) {
  for (const char* fam : {"b", "a", "b", "A"}) FontCache::AddFont(HandFont(fam));
  EXPECT_EQ(FontCache::GetFamilyList(), std::vector<std::string>({"A", "a", "b"}));
  // A position in the family list, found without regard to case.
  EXPECT_EQ(FontCache::isFamilyCached("B"), 2);
  // Ignoring case, "a" already matches "A" at position 0, so the exact entry at position 1 is
  // never reached.
  EXPECT_EQ(FontCache::isFamilyCached("a"), 0);
  EXPECT_EQ(FontCache::isFamilyCached("c"), -1);

  // Registered and added with B before A, so the expected order can come only from sorting. GLUT
  // families form a sorted block of their own ahead of the others; by byte value alone they would
  // come last.
  FontCache::glut_fonts = {"glutB", "glutA"};
  FontCache::glut_font_ids = {5, 6};
  FontCache::AddFont(HandFont("glutB"));
  FontCache::AddFont(HandFont("glutA"));
  EXPECT_EQ(FontCache::GetSortedFamilyList(),
            std::vector<std::string>({"glutA", "glutB", "A", "a", "b"}));
}

TEST_F(FontCacheTest, GetFontTakesTheOtherSlantBeforeLoading) {
  FontCache::AddFont(HandFont("Fam", "medium", "i", 14));
  FontCache::AddFont(HandFont("Fam", "bold", "o", 14));
  // Slants "i" and "o" stand in for each other when family, weight and size agree. Each weight has
  // just one of the two, so the slant of the answer shows which font was taken, and the count of 2
  // shows that nothing was loaded.
  QelFontInfo oblique = FontCache::GetFont("", "fam", "medium", "o", "", 14, 1);
  EXPECT_EQ(oblique.slant, "i");
  QelFontInfo italic = FontCache::GetFont("", "FAM", "bold", "i", "", 14, 1);
  EXPECT_EQ(italic.slant, "o");
  EXPECT_EQ(FontCache::NumberOfFonts(), 2);
}

TEST_F(FontCacheTest, GlutFacesAreFoundAtAnySize) {
  FontCache::glut_fonts = {"glut8"};
  FontCache::glut_font_ids = {2};
  // Another font takes index 0, so that the answer 1 below cannot be mistaken for a fallback to
  // the first entry.
  FontCache::AddFont(HandFont("other"));
  FontCache::AddFont(HandFont("glut8", "medium", "r", 13));
  // Weight, slant and size all differ from the cached face, and it is still returned at its own
  // size 13 instead of 40.
  EXPECT_EQ(FontCache::GetFont("", "glut8", "bold", "i", "", 40, 1).size, 13);
  EXPECT_EQ(FontCache::LoadFont("", "glut8", "bold", "i", "", 40, 1, 1), 1);
  EXPECT_EQ(FontCache::NumberOfFonts(), 2);
}

TEST_F(FontCacheTest, LoadFontWithoutAnyFamilyLoadsNothingForUnknownFamilies) {
  // With the last argument 0, an unknown family gives -1 on an empty cache but 0 once any font is
  // cached. An answer of 0 is therefore no proof that the family was found: below, entry 0 is
  // "Elsewhere".
  EXPECT_EQ(FontCache::LoadFont("", "Nowhere", "medium", "r", "", 12, 1, 0), -1);
  FontCache::AddFont(HandFont("Elsewhere"));
  FontCache::AddFont(HandFont("Fam", "medium", "r", 12));
  EXPECT_EQ(FontCache::LoadFont("", "Nowhere", "medium", "r", "", 12, 1, 0), 0);
  EXPECT_EQ(FontCache::NumberOfFonts(), 2);
  // A cached face is a hit whatever the flag.
  EXPECT_EQ(FontCache::LoadFont("", "FAM", "medium", "r", "", 12, 1, 0), 1);
  EXPECT_EQ(FontCache::NumberOfFonts(), 2);
}

TEST(ParseX11Name, SplitsFullShortAndMalformedNames) {
  using V = std::vector<std::string>;
  // After the leading dash, the parts are fields 1 to 4, field 7 and everything from field 13 on,
  // so "koi8-r-extra" keeps its dashes. Missing fields repeat the last one present: "-a-b-c-d-e-f"
  // has six, so both size and encoding become "f". Empty fields count, and a name without a
  // leading dash gives no parts.
  struct Case {
    const char* name;
    V parts;
  } cases[] = {
      {"-adobe-helvetica-medium-r-normal--12-120-75-75-p-67-iso8859-1",
       {"adobe", "helvetica", "medium", "r", "12", "iso8859-1"}},
      {"-misc-fixed-bold-o-semicondensed--13-120-75-75-c-70-koi8-r-extra",
       {"misc", "fixed", "bold", "o", "13", "koi8-r-extra"}},
      {"-a-b", {"a", "b", "b", "b", "b", "b"}},
      {"-a-b-c-d-e-f", {"a", "b", "c", "d", "f", "f"}},
      {"--fam---x-y-9-1-2-3-4-5-", {"", "fam", "", "", "9", ""}},
      {"-", {"", "", "", "", "", ""}},
      {"no dash here", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseX11Name(std::string(c.name)), c.parts);
    EXPECT_EQ(ParseX11Name(c.name), c.parts);
  }
  // A null pointer gives the same empty list as a name that does not start with a dash.
  EXPECT_EQ(ParseX11Name(static_cast<const char*>(nullptr)), V());
}

TEST_F(FontCacheTest, X11NamesLookUpTheirParts) {
  FontCache::AddFont(HandFont("Helvetica", "bold", "i", 18));
  // The size comes from the field 18, not from the 180 after it.
  QelFontInfo f = FontCache::GetFont("-adobe-helvetica-bold-i-normal--18-180-75-75-p-98-iso8859-1");
  EXPECT_TRUE(f.isValid());
  EXPECT_EQ(f.size, 18);
  EXPECT_EQ(FontCache::LoadFont("-adobe-HELVETICA-bold-i-normal--18-180-75-75-p-98-iso8859-1", 0),
            0);
  EXPECT_EQ(FontCache::NumberOfFonts(), 1);

  // Without a leading dash the name has no parts to look up. GetFont() then gives an invalid font,
  // while LoadFont() gives index 0 as long as the table has an entry, so the two report the same
  // bad name differently.
  EXPECT_FALSE(FontCache::GetFont("helvetica").isValid());
  EXPECT_EQ(FontCache::LoadFont("helvetica", 0), 0);
  FontCache::finfos.clear();
  // No table entry to fall back on.
  EXPECT_EQ(FontCache::LoadFont("helvetica", 0), -1);
}

TEST_F(FontCacheTest, NoOperationPrints) {
  // The first call meets an empty cache, and the later names match no cached font, so this mainly
  // covers the paths where a lookup fails and a message would be most likely.
  qeltest::Captured out = qeltest::Capture([] {
    FontCache::GetFont(3);
    FontCache::AddFont(HandFont("Fam"));
    FontCache::isCached("", "x", "y", "z", "", 1);
    FontCache::LoadFont("", "x", "medium", "r", "", 12, 1, 0);
    FontCache::GetFont("bad name");
    FontCache::LoadAllGlutFonts();
  });
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.err, "");
}

}  // namespace
