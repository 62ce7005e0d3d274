#ifndef QEL_PLATFORM_FONTRASTER_H
#define QEL_PLATFORM_FONTRASTER_H

// Font rasterising with the vocabulary of a drawing-context interface: fonts and coverage
// bitmaps are objects created, selected into a context, used and deleted. Fonts are chosen by
// fontconfig (with its substitutions for missing families) and drawn by FreeType.
//
// Character codes given to the drawing calls are 8-bit Windows-1252 codes; they are mapped to
// Unicode before the glyph lookup.

#include <string>

#include "qel_export.h"

namespace qelraster {

// Opaque objects. Fonts and bitmaps belong to whoever made them and are released with
// DeleteFont / DeleteBitmap; a selected object cannot be deleted.
struct Context;
struct Font;
struct Bitmap;

// What a font was asked for.
struct LogicalFont {
  int height = 0;       // negative: em height in pixels; positive: cell height; 0: default size
  int weight = 400;     // 100 to 900; 700 and above is bold
  bool italic = false;  // an italic or oblique face
  std::string face_name;
};

// Horizontal metrics of one character in pixels: a is the offset of the ink from the pen,
// b the ink width, c the rest of the advance, so a + b + c is the advance.
struct ABCWidths {
  int a = 0;
  unsigned int b = 0;
  int c = 0;
};

struct TextMetrics {
  int height = 0;  // ascent + descent: the cell height
  int ascent = 0;  // rows above the baseline
  int descent = 0; // rows below the baseline
};

// Layout of a bitmap's bits as GetBitmapBits delivers them: one coverage byte per pixel
// (0 background, 255 full ink), rows bottom row first, no padding.
struct BitmapInfo {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
  unsigned long image_size = 0;  // bytes
};

// Family types reported by EnumFontFamilies.
constexpr unsigned long kRasterFontType = 1;   // a bitmap font
constexpr unsigned long kOutlineFontType = 4;  // a scalable outline font ("TrueType")

struct FamilyInfo {
  std::string face_name;
};

// Returns 0 to stop the enumeration.
using FamilyCallback = int (*)(const FamilyInfo* family, unsigned long type, void* data);

// The screen context: the source of fonts and compatible objects.
QEL_EXPORT Context* GetScreenContext();
QEL_EXPORT void ReleaseScreenContext(Context* screen);
// A memory context that fonts and bitmaps are selected into for drawing.
QEL_EXPORT Context* CreateCompatibleContext(Context* screen);
// Deletes a memory context; the objects selected into it become unselected.
QEL_EXPORT bool DeleteContext(Context* memory);

// The closest installed face to the request (a substitute when the family is missing), or null
// when no font can be made.
QEL_EXPORT Font* CreateFont(const LogicalFont& request);
QEL_EXPORT bool DeleteFont(Font* font);
// The request the font was made from.
QEL_EXPORT LogicalFont GetLogicalFont(const Font* font);

// An all-background bitmap of width x height pixels, or null when it cannot be allocated.
QEL_EXPORT Bitmap* CreateCompatibleBitmap(Context* context, int width, int height);
QEL_EXPORT bool DeleteBitmap(Bitmap* bitmap);

// Select an object (or none: null) into a memory context and return the one it replaces.
QEL_EXPORT Font* SelectFont(Context* context, Font* font);
QEL_EXPORT Bitmap* SelectBitmap(Context* context, Bitmap* bitmap);

// Metrics of the selected font. GetCharABCWidths fills widths[0 .. last - first] for the codes
// first to last (at most 255).
QEL_EXPORT bool GetCharABCWidths(Context* context, unsigned int first, unsigned int last,
                                 ABCWidths* widths);
QEL_EXPORT bool GetTextMetrics(Context* context, TextMetrics* metrics);
// Family and style of the face that was chosen for the selected font, e.g. "Liberation Sans".
QEL_EXPORT std::string GetTextFace(Context* context);

// Sets the rectangle [left, right) x [top, bottom) of the selected bitmap to background.
QEL_EXPORT bool FillBackground(Context* context, int left, int top, int right, int bottom);
// Draws the text with the selected font into the selected bitmap, the top of the cell at row y
// and the pen starting at column x. Overlapping ink saturates at full coverage.
QEL_EXPORT bool TextOut(Context* context, int x, int y, const char* text, int count);

// Reads a bitmap that is not selected into any context. With bits null only the layout is
// filled in; otherwise rows first_row .. first_row + rows - 1 (counted from the bottom) are
// copied into bits, which must hold rows x width bytes. Returns the number of rows copied
// (with bits null: the bitmap's height), 0 on failure.
QEL_EXPORT int GetBitmapBits(Context* context, const Bitmap* bitmap, int first_row, int rows,
                             unsigned char* bits, BitmapInfo* info);

// Calls back once per installed family, in name order, until the callback returns 0.
// Returns the last callback result (1 when there are no families).
QEL_EXPORT int EnumFontFamilies(Context* context, FamilyCallback callback, void* data);

// The Unicode character of a Windows-1252 code. Codes without a character map to themselves.
QEL_EXPORT unsigned int Cp1252ToUnicode(unsigned char code);

}  // namespace qelraster

#endif
