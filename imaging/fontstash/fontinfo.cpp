/*
 * Keeps the program's list of loaded bitmap fonts, answers glyph measures from their tables, and
 * finds or loads a font by face and size. A request, given as separate fields or as an X11 name
 * that is split into them, first searches the shared list. On a miss, LoadFont tries a series of
 * weights and slants through LoadWinFont and appends the first one that yields anything. Families
 * in the GLUT table take their own path: they match by face whatever the size, and several of
 * their measures are fixed numbers. An index into the list is not a lasting handle, because a
 * cache hit may swap two entries.
 */
#include "imaging/fontstash/fontinfo.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "imaging/fontstash/winfont.h"

std::vector<QelFontInfo> FontCache::finfos;
// The two GLUT tables run in parallel: the id at position i belongs to the name at position i.
std::vector<std::string> FontCache::glut_fonts;
std::vector<int> FontCache::glut_font_ids;

namespace {

constexpr wchar_t kQuestionMark = 63;

// Folds A to Z only, without regard to the locale, so "Fixed" equals "FIXED" while bytes outside
// ASCII must match exactly.
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Compares exactly, case included, unlike the family comparison in SameFace.
bool InGlutTable(const std::string& name) {
  return std::find(FontCache::glut_fonts.begin(), FontCache::glut_fonts.end(), name) !=
         FontCache::glut_fonts.end();
}

// Width of the underline and its rows below the baseline: one per ten pixels, at least one.
float UnderLineRows(int size) { return float(std::max(1, size / 10)); }

// The same face, whatever the size: family without regard to ASCII case.
bool SameFace(const QelFontInfo& f, const std::string& family, const std::string& weight,
              const std::string& slant) {
  // Weight and slant must match to the letter: "Bold" is not "bold".
  return SameIgnoringAsciiCase(f.family, family) && f.weight == weight && f.slant == slant;
}

// A negative index, as Entry returns for a missing glyph, gives zero or a null pointer. There is
// no upper test here, because Entry keeps the index below the length of the shortest table.
template <typename T>
T EntryOf(const std::vector<T>& values, long index) {
  return index < 0 ? T() : values[static_cast<std::size_t>(index)];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// QelFontInfo

QelFontInfo::QelFontInfo() = default;

// The names come in the order foundry, family, weight, slant, size, encoding, and missing ones
// count as empty.
QelFontInfo::QelFontInfo(std::vector<std::string> const& names,
                         std::vector<unsigned char*> const& bitmaps_,
                         std::vector<unsigned int> const& widths_,
                         std::vector<unsigned int> const& heights_,
                         std::vector<float> const& lbearings_,
                         std::vector<float> const& descents_,
                         std::vector<float> const& advance_x_,
                         std::vector<float> const& advance_y_, wchar_t first_, wchar_t last_,
                         int bitmap_kind_) {
  bool glut = names.size() >= 2 && InGlutTable(names[1]);
  // Without a family or any one of the measure tables the object stays as default-constructed,
  // which LoadFont recognises as nothing found. GLUT families are exempt, as they can do without
  // tables.
  if (!glut && (names.size() < 2 || names[1].empty() || widths_.empty() || heights_.empty() ||
                lbearings_.empty() || descents_.empty() || advance_x_.empty() ||
                advance_y_.empty()))
    return;
  auto part = [&names](std::size_t i) { return i < names.size() ? names[i] : std::string(); };
  foundry = part(0);
  family = part(1);
  weight = part(2);
  slant = part(3);
  size = std::atoi(part(4).c_str());
  encoding = part(5);
  // Copies the pointers, not the glyph bytes, so the bitmaps are shared with the caller's vector.
  bitmaps = bitmaps_;
  widths = widths_;
  heights = heights_;
  lbearings = lbearings_;
  descents = descents_;
  advance_x = advance_x_;
  advance_y = advance_y_;
  first = static_cast<std::uint16_t>(first_);
  last = static_cast<std::uint16_t>(last_);
  bitmap_kind = bitmap_kind_;
}

bool QelFontInfo::IsGlut() const { return InGlutTable(family); }

std::size_t QelFontInfo::StoredGlyphs() const {
  // The shortest table sets the limit: with 224 widths but 200 heights, only the first 200 glyphs
  // can be looked up.
  return std::min({bitmaps.size(), widths.size(), heights.size(), lbearings.size(),
                   descents.size(), advance_x.size(), advance_y.size()});
}

long QelFontInfo::Entry(wchar_t code) const {
  // Entries past the end of a short table answer as "?" too, so no lookup leaves the table.
  const std::size_t n = StoredGlyphs();
  // Tries the code itself, then "?". With first 32, last 126 and 95 stored glyphs, code 65 gives
  // entry 33, while code 200 is out of range and gives 31, the entry of "?". If that is missing
  // too, the result is -1.
  for (wchar_t c : {code, kQuestionMark}) {
    if (c >= first && c <= last && static_cast<std::size_t>(c - first) < n) return c - first;
  }
  return -1;
}

// This and the other measures go through Entry, so an unknown code is measured as "?", and as 0
// when the font lacks that as well.
unsigned int QelFontInfo::Width(wchar_t code) const {
  return EntryOf(widths, Entry(code));
}
unsigned int QelFontInfo::Height(wchar_t code) const {
  return EntryOf(heights, Entry(code));
}
float QelFontInfo::LBearing(wchar_t code) const {
  return EntryOf(lbearings, Entry(code));
}
float QelFontInfo::Descent(wchar_t code) const {
  return EntryOf(descents, Entry(code));
}
float QelFontInfo::AdvanceX(wchar_t code) const {
  return EntryOf(advance_x, Entry(code));
}
float QelFontInfo::AdvanceY(wchar_t code) const {
  return EntryOf(advance_y, Entry(code));
}

unsigned char* QelFontInfo::BitMap(wchar_t code) const {
  return EntryOf(bitmaps, Entry(code));
}

// Ownership depends on bitmap_kind. For kind 0 the result is a new array that the caller must
// release with delete[]; for other kinds it is the stored bitmap itself, which must not be
// released as if it were a copy. GLUT fonts and missing glyphs give null.
unsigned char* QelFontInfo::FullBitMap(wchar_t code) const {
  if (IsGlut()) return nullptr;
  const long entry = Entry(code);
  unsigned char* stored = EntryOf(bitmaps, entry);
  if (bitmap_kind != 0 || !stored) return stored;
  // Rows are padded to whole bytes: a width of 10 takes 2 bytes, so each expanded row is 16
  // entries long, the figure FullBitMapWidth reports.
  unsigned int bytes_per_row = (EntryOf(widths, entry) + 7) / 8;
  unsigned int rows = EntryOf(heights, entry);
  auto* full = new unsigned char[static_cast<std::size_t>(rows) * bytes_per_row * 8];
  // The highest bit is the leftmost pixel: the byte 0xA0 becomes 255, 0, 255 and five zeros.
  for (std::size_t i = 0; i < static_cast<std::size_t>(rows) * bytes_per_row; ++i)
    for (int bit = 0; bit < 8; ++bit) full[i * 8 + bit] = (stored[i] & (0x80 >> bit)) ? 255 : 0;
  return full;
}

unsigned int QelFontInfo::FullBitMapWidth(wchar_t code) const {
  if (IsGlut()) return 9;
  unsigned int w = Width(code);
  // Must agree with the row length FullBitMap writes. Kind 0 rounds up to a multiple of 8, so 10
  // gives 16 and 8 stays 8.
  return bitmap_kind != 0 ? w : (w + 7) / 8 * 8;
}

bool QelFontInfo::HaveKerning() const { return false; }

// The halving is done in integers, so size 13 gives 6.
float QelFontInfo::StrikeThroughPosition() const { return IsGlut() ? 7.0f : float(size / 2); }

float QelFontInfo::UnderLineWidth() const { return IsGlut() ? 2.0f : UnderLineRows(size); }

float QelFontInfo::UnderLinePosition() const { return IsGlut() ? 12.0f : UnderLineRows(size); }

float QelFontInfo::BaseLineSkip() const { return IsGlut() ? 15.0f : float(size); }

// Asks for more than the constructor does: weight, slant and bitmaps must be present too, so a
// font can hold measures and still not be valid.
bool QelFontInfo::isValid() const {
  if (IsGlut()) return true;
  return !family.empty() && !weight.empty() && !slant.empty() && !bitmaps.empty() &&
         !widths.empty() && !heights.empty() && !lbearings.empty() && !descents.empty() &&
         !advance_x.empty() && !advance_y.empty();
}

std::string QelFontInfo::Family() const { return family; }

void QelFontInfo::SetTextureID(std::vector<unsigned int> const& ids) { texture_ids = ids; }

// ---------------------------------------------------------------------------------------------
// FontCache

int FontCache::isGlutFont(std::string const& name) {
  for (std::size_t i = 0; i < glut_fonts.size() && i < glut_font_ids.size(); ++i)
    if (glut_fonts[i] == name) return glut_font_ids[i];
  // Zero means "not in the table", so callers can use the result as a yes or no. A listed font
  // with id 0 would read as a no.
  return 0;
}

int FontCache::NumberOfFonts() { return static_cast<int>(finfos.size()); }

// Appends without looking for duplicates, and the indices already handed out keep their meaning.
int FontCache::AddFont(QelFontInfo const& font) {
  finfos.push_back(font);
  return NumberOfFonts() - 1;
}

int FontCache::SetFont(QelFontInfo const& font, int index) {
  // An index outside the list changes nothing and returns the last index, which is -1 for an empty
  // list.
  if (index < 0 || index >= NumberOfFonts()) return NumberOfFonts() - 1;
  finfos[static_cast<std::size_t>(index)] = font;
  return index;
}

QelFontInfo FontCache::GetFont(int index) {
  if (finfos.empty()) return QelFontInfo();
  // A bad index falls back on the first font; only an empty list gives a blank one. The result is
  // a copy, so changes to it do not reach the list.
  if (index < 0 || index >= NumberOfFonts()) return finfos[0];
  return finfos[static_cast<std::size_t>(index)];
}

// Foundry, encoding and size play no part, so the first entry of the face is returned in whatever
// size it was loaded.
int FontCache::isFaceCached(std::string const&, std::string const& family,
                            std::string const& weight, std::string const& slant,
                            std::string const&) {
  for (std::size_t i = 0; i < finfos.size(); ++i)
    if (SameFace(finfos[i], family, weight, slant)) return static_cast<int>(i);
  return -1;
}

int FontCache::isCached(std::string const&, std::string const& family,
                        std::string const& weight, std::string const& slant,
                        std::string const&, int size) {
  // Faces found beyond the first eleven entries move to the front of the linear search.
  constexpr std::size_t kKeepInPlace = 10;
  for (std::size_t i = 0; i < finfos.size(); ++i) {
    if (finfos[i].size == size && SameFace(finfos[i], family, weight, slant)) {
      if (i <= kKeepInPlace) return static_cast<int>(i);
      // A hit at 14 trades places with entry 0 and returns 0. From then on index 14 names the
      // former front entry, so an index kept across this call may mean another font.
      std::swap(finfos[0], finfos[i]);
      return 0;
    }
  }
  return -1;
}

std::vector<std::string> FontCache::GetFamilyList() {
  std::set<std::string> names;
  // The set sorts the names and drops exact repeats. Spellings that differ in case stay as
  // separate families.
  for (const QelFontInfo& f : finfos) names.insert(f.family);
  return std::vector<std::string>(names.begin(), names.end());
}

// The result is a position in the sorted family list, which can shift when a new family is loaded.
int FontCache::isFamilyCached(std::string const& family) {
  std::vector<std::string> names = GetFamilyList();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameIgnoringAsciiCase(names[i], family)) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> FontCache::GetSortedFamilyList() {
  std::vector<std::string> glut, other;
  // Both groups keep the sorted order of GetFamilyList, with the GLUT families put first.
  for (const std::string& name : GetFamilyList()) (isGlutFont(name) ? glut : other).push_back(name);
  glut.insert(glut.end(), other.begin(), other.end());
  return glut;
}

QelFontInfo FontCache::GetFont(std::string const& foundry_in, std::string const& family,
                               std::string const& weight, std::string const& slant,
                               std::string const& encoding_in, int size, int unused) {
  const std::string foundry = foundry_in.empty() ? "default-foundry" : foundry_in;
  const std::string encoding = encoding_in.empty() ? "iso8859" : encoding_in;
  if (isGlutFont(family)) {
    // For a GLUT family the requested weight, slant and size are ignored, and the medium upright
    // entry serves them all.
    int hit = isFaceCached(foundry, family, "medium", "r", encoding);
    if (hit >= 0) return finfos[static_cast<std::size_t>(hit)];
  }
  int hit = isCached(foundry, family, weight, slant, encoding, size);
  // Italic and oblique stand in for each other: a cached font with the other slant is preferred to
  // loading a new one.
  if (hit < 0 && (slant == "o" || slant == "i"))
    hit = isCached(foundry, family, weight, slant == "o" ? "i" : "o", encoding, size);
  if (hit >= 0) return finfos[static_cast<std::size_t>(hit)];
  int loaded = LoadFont(foundry, family, weight, slant, encoding, size, unused, 1);
  return loaded < 0 ? QelFontInfo() : finfos[static_cast<std::size_t>(loaded)];
}

// Returns an index into the list, or -1 when nothing was loaded and there is nothing to fall back
// on. Faces already cached are returned without loading.
int FontCache::LoadFont(std::string const& foundry_in, std::string const& family,
                        std::string const& weight, std::string const& slant,
                        std::string const& encoding_in, int size, int, int any_family) {
  if (isGlutFont(family)) {
    int hit = isFaceCached(foundry_in, family, "medium", "r", encoding_in);
    if (hit >= 0) return hit;
  }
  int fallback = isCached(foundry_in, family, weight, slant, encoding_in, size);
  if (fallback >= 0) return fallback;
  // For a slanted request, the same face in another size is remembered, to be used only if every
  // load below fails.
  if (slant == "i" || slant == "o")
    fallback = isFaceCached(foundry_in, family, weight, slant, encoding_in);
  if (!any_family) {
    // Without any_family, a family that is not in the list is not loaded at all; the first font
    // answers for it.
    if (isFamilyCached(family) < 0) return finfos.empty() ? -1 : 0;
    // Fall back on a table entry of the family (the family list position is no table index).
    if (fallback < 0) {
      for (std::size_t i = 0; i < finfos.size() && fallback < 0; ++i)
        if (SameIgnoringAsciiCase(finfos[i].family, family)) fallback = static_cast<int>(i);
    }
  }

  // The requested weight is tried first, then the common ones; an empty weight starts at "medium".
  std::vector<std::string> weights;
  if (!weight.empty()) weights.push_back(weight);
  for (const char* w : {"medium", "bold", "regular"}) weights.push_back(w);

  std::vector<std::string> slants;
  if (slant.empty() || slant == "r")
    slants = {"r", "i", "o"};
  else if (slant == "o")
    slants = {"o", "i", "r"};
  else if (slant == "i")
    slants = {"i", "o", "r"};
  else
    slants = {slant};

  const std::string foundry = foundry_in.empty() ? "*" : foundry_in;
  const std::string encoding = encoding_in.empty() ? "iso8859" : encoding_in;
  // The slant gives way before the weight. A request for bold "i" tries bold with "i", "o" and "r"
  // before it turns to medium.
  for (const std::string& w : weights) {
    for (const std::string& s : slants) {
      QelFontInfo font = LoadWinFont(foundry, family, w, s, encoding, size);
      // A failed load shows as a font with no names and no measures. A single filled field is
      // enough for the font to be accepted and added.
      bool empty = font.foundry.empty() && font.family.empty() && font.widths.empty() &&
                   font.heights.empty() && font.lbearings.empty() && font.descents.empty() &&
                   font.advance_x.empty() && font.advance_y.empty();
      if (!empty) return AddFont(font);
    }
  }
  return fallback;
}

QelFontInfo FontCache::GetFont(std::string const& x11_name) {
  std::vector<std::string> f = ParseX11Name(x11_name);
  // ParseX11Name returns either six parts or none, so this catches names without any dash.
  if (f.size() < 6) return QelFontInfo();
  return GetFont(f[0], f[1], f[2], f[3], f[5], std::atoi(f[4].c_str()), 1);
}

int FontCache::LoadFont(std::string const& x11_name, int unused) {
  std::vector<std::string> f = ParseX11Name(x11_name);
  // A malformed name falls back on the first font, when there is one.
  if (f.size() < 6) return finfos.empty() ? -1 : 0;
  return LoadFont(f[0], f[1], f[2], f[3], f[5], std::atoi(f[4].c_str()), unused, 1);
}

int FontCache::FindNextFontSize(std::string const& family, std::string const& weight,
                                std::string const& slant, int size, int step) {
  // Goes through the normal lookup, so asking for the next size may itself load a font and add it
  // to the list. Without a valid font the answer is 0.
  QelFontInfo font = GetFont("", family, weight, slant, "", size, 1);
  return font.isValid() ? FindNextWinFontSize(font, step) : 0;
}

int FontCache::LoadAllFonts() { return LoadAllWinFonts(); }

int FontCache::LoadAllGlutFonts() { return 0; }

// ---------------------------------------------------------------------------------------------
// X11 names

std::vector<std::string> ParseX11Name(std::string const& name) {
  if (name.find('-') == std::string::npos) return {};
  // Drops the first character, which is the leading dash in a full X11 name. The name has at least
  // one character here, since a dash was found.
  const std::string rest = name.substr(1);
  std::size_t pos = 0;
  // A field without its closing dash is the whole remaining text, and so is every later one.
  auto next = [&rest, &pos]() {
    std::size_t dash = rest.find('-', pos);
    if (dash == std::string::npos) return rest.substr(pos);
    std::string field = rest.substr(pos, dash - pos);
    // Steps past the dash, so pos is at most the length of the text and the later substr calls
    // stay in range.
    pos = dash + 1;
    return field;
  };
  // "-misc-fixed-bold-r-normal--13-120-75-75-c-80-iso8859-1" gives misc, fixed, bold, r, 13 and
  // iso8859-1. The empty field between the double dash counts as the additional style.
  std::vector<std::string> parts;
  for (int i = 0; i < 4; ++i) parts.push_back(next());  // foundry, family, weight, slant
  next();                                               // set width
  next();                                               // additional style
  parts.push_back(next());                              // pixel size
  for (int i = 0; i < 5; ++i) next();  // point size, resolutions, spacing, average width
  // Takes all the remaining text, because registry and encoding are themselves joined by a dash.
  parts.push_back(rest.substr(pos));   // registry-encoding
  return parts;
}

std::vector<std::string> ParseX11Name(char const* name) {
  // A null pointer is read as an empty name, which has no dash and so gives an empty list.
  return ParseX11Name(std::string(name ? name : ""));
}
