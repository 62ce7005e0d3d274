#ifndef QEL_IMAGING_FONTSTASH_WINFONT_H
#define QEL_IMAGING_FONTSTASH_WINFONT_H

// The font rasteriser: system fonts drawn one character at a time into QelFontInfo glyphs of
// one coverage byte per pixel, rows bottom first, widths the advance rounded up to 8.

#include <string>
#include <vector>

#include "imaging/fontstash/fontinfo.h"
#include "platform/fonts/fontraster.h"
#include "qel_export.h"

// Outline families found by LoadAllWinFonts, in enumeration order; every call appends.
QEL_EXPORT extern std::vector<std::string> font_families;

// Rasterises codes 32 to 254 of the face closest to family, weight ("bold" or not) and slant
// ("i" and "o" italic) at size pixels per em. An empty font when no face can be made.
QEL_EXPORT QelFontInfo LoadWinFont(std::string const& foundry, std::string const& family,
                                   std::string const& weight, std::string const& slant,
                                   std::string const& encoding, int size,
                                   qelraster::Context* screen, qelraster::Context* memory);
QEL_EXPORT QelFontInfo LoadWinFont(std::string const& foundry, std::string const& family,
                                   std::string const& weight, std::string const& slant,
                                   std::string const& encoding, int size);
QEL_EXPORT QelFontInfo LoadWinFont(char const* x11_name);

// Loads every outline family at 22 pixels into the font cache. Returns 0.
QEL_EXPORT int LoadAllWinFonts();
// Enumeration callback of LoadAllWinFonts; data points to three counters (raster, outline,
// other).
QEL_EXPORT int EnumFamCallBack(qelraster::FamilyInfo const* family, unsigned long type,
                               void* data);

// The font handle of the request LoadWinFont makes; the caller deletes it with
// qelraster::DeleteFont.
QEL_EXPORT qelraster::Font* GetHFONT(std::string const& family, std::string const& weight,
                                     std::string const& slant, int size);

// Coverage bytes of a bitmap selected into the memory context, bottom row first, in a new
// buffer (delete[]); null on failure. Leaves a scratch bitmap selected in its place.
QEL_EXPORT unsigned char* GetPixelData(qelraster::Bitmap* bitmap, qelraster::Context* memory,
                                       int rows);

QEL_EXPORT int FindNextWinFontSize(QelFontInfo const& font, int step);

#endif
