#ifndef QEL_IMAGING_FONTSTASH_FONTINFO_H
#define QEL_IMAGING_FONTSTASH_FONTINFO_H

// Bitmap fonts and the process-wide font cache.

#include <cstdint>
#include <string>
#include <vector>

#include "qel_export.h"

// One rasterised face at one size: a glyph bitmap and six metrics for every character of the
// contiguous code range starting at `first`, and the name parts that identify the face.
//
// Copies share glyph buffers and no font frees them: a glyph buffer lives until the process
// ends.
class QEL_EXPORT QelFontInfo {
 public:
  QelFontInfo();
  // Name parts: foundry, family, weight, slant, size as decimal text, encoding. Fonts missing
  // the family or any metric sequence stay empty (unless the family is a GLUT face).
  QelFontInfo(std::vector<std::string> const& names, std::vector<unsigned char*> const& bitmaps,
              std::vector<unsigned int> const& widths, std::vector<unsigned int> const& heights,
              std::vector<float> const& lbearings, std::vector<float> const& descents,
              std::vector<float> const& advance_x, std::vector<float> const& advance_y,
              wchar_t first, wchar_t last, int bitmap_kind);
  QelFontInfo(QelFontInfo const&) = default;
  QelFontInfo& operator=(QelFontInfo const&) = default;

  // Metrics of a code; codes outside first..last (or without a stored entry) answer as "?".
  unsigned int Width(wchar_t code) const;
  unsigned int Height(wchar_t code) const;
  float LBearing(wchar_t code) const;
  float Descent(wchar_t code) const;
  float AdvanceX(wchar_t code) const;
  float AdvanceY(wchar_t code) const;

  // The stored glyph buffer; null when neither the code nor "?" has one.
  unsigned char* BitMap(wchar_t code) const;
  // The glyph as one byte per pixel. For 1-bit fonts this is a new buffer the caller owns
  // (release with delete[]); otherwise it is the stored buffer.
  unsigned char* FullBitMap(wchar_t code) const;
  // Row length of FullBitMap in pixels.
  unsigned int FullBitMapWidth(wchar_t code) const;

  bool HaveKerning() const;
  float StrikeThroughPosition() const;
  float UnderLineWidth() const;
  float UnderLinePosition() const;
  float BaseLineSkip() const;

  bool isValid() const;
  std::string Family() const;
  void SetTextureID(std::vector<unsigned int> const& ids);

  std::vector<unsigned char*> bitmaps;  // glyph i is code first + i
  std::string foundry;
  std::string family;
  std::string weight;
  std::string slant;  // "r" roman, "i" italic, "o" oblique
  std::string encoding;
  std::vector<unsigned int> widths;   // bitmap width in pixels
  std::vector<unsigned int> heights;  // bitmap height in rows
  std::vector<float> lbearings;       // offset of the bitmap from the pen
  std::vector<float> descents;        // rows below the baseline
  std::vector<float> advance_x;
  std::vector<float> advance_y;
  int size = 0;  // pixels
  std::uint16_t first = 32;
  std::uint16_t last = 256;
  // 0: rows of (width + 7) / 8 bytes, leftmost pixel in the top bit; otherwise one coverage
  // byte per pixel.
  int bitmap_kind = -1;
  std::vector<unsigned int> texture_ids;

 private:
  bool IsGlut() const;
  // Glyphs held by all seven per-glyph sequences: every accessor stays within these, so the
  // bitmap, width and height of a code always describe the same glyph.
  std::size_t StoredGlyphs() const;
  // Entry of a code among the stored glyphs, with the "?" fallback; -1 when there is none.
  long Entry(wchar_t code) const;
};

// The font table of the process. Indexes are valid only until the next lookup, which may
// move the face it finds to the front.
class QEL_EXPORT FontCache {
 public:
  static std::vector<QelFontInfo> finfos;
  static std::vector<std::string> glut_fonts;
  static std::vector<int> glut_font_ids;

  static int isGlutFont(std::string const& name);
  static int NumberOfFonts();
  static int AddFont(QelFontInfo const& font);
  static int SetFont(QelFontInfo const& font, int index);
  static QelFontInfo GetFont(int index);

  static int isFaceCached(std::string const& foundry, std::string const& family,
                          std::string const& weight, std::string const& slant,
                          std::string const& encoding);
  static int isCached(std::string const& foundry, std::string const& family,
                      std::string const& weight, std::string const& slant,
                      std::string const& encoding, int size);

  static std::vector<std::string> GetFamilyList();
  // Position in GetFamilyList(), not a table index.
  static int isFamilyCached(std::string const& family);
  static std::vector<std::string> GetSortedFamilyList();

  static QelFontInfo GetFont(std::string const& foundry, std::string const& family,
                             std::string const& weight, std::string const& slant,
                             std::string const& encoding, int size, int unused);
  // A table index, or -1.
  static int LoadFont(std::string const& foundry, std::string const& family,
                      std::string const& weight, std::string const& slant,
                      std::string const& encoding, int size, int unused, int any_family);
  static QelFontInfo GetFont(std::string const& x11_name);
  static int LoadFont(std::string const& x11_name, int unused);

  static int FindNextFontSize(std::string const& family, std::string const& weight,
                              std::string const& slant, int size, int step);
  static int LoadAllFonts();
  static int LoadAllGlutFonts();
};

// Foundry, family, weight, slant, pixel size and registry-encoding of an X11 font name such as
// -adobe-helvetica-medium-r-normal--12-120-75-75-p-67-iso8859-1; empty without a dash.
QEL_EXPORT std::vector<std::string> ParseX11Name(std::string const& name);
QEL_EXPORT std::vector<std::string> ParseX11Name(char const* name);

#endif
