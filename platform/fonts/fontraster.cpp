/*
 * Draws Windows-1252 text into bitmaps of one coverage byte per pixel, through contexts, fonts and
 * bitmaps in the style of a Windows drawing interface. Fontconfig picks the font file, FreeType
 * opens and sizes it, and a memory context joins the font with a bitmap for measuring and drawing.
 * Selection counts guard the lifetimes: a font or bitmap cannot be deleted while a context holds
 * it, and a bitmap has to be selected out before its bits can be read.
 */
#include "platform/fonts/fontraster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace qelraster {

namespace {

// One FreeType library shared by every context and font; it lives while any of them does.
class Library {
 public:
  Library() {
    // A failed start leaves the handle null, which GetScreenContext and CreateFont test before
    // going on.
    if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
  }
  ~Library() {
    if (lib_) FT_Done_FreeType(lib_);
  }
  // A copy would close the same FreeType handle twice.
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  FT_Library get() const { return lib_; }

 private:
  FT_Library lib_ = nullptr;
};

std::shared_ptr<Library> SharedLibrary() {
  // A weak pointer does not keep the library open. Once the last context and font are gone it
  // closes, and the next call starts a new one.
  static std::weak_ptr<Library> current;
  std::shared_ptr<Library> lib = current.lock();
  if (!lib) {
    lib = std::make_shared<Library>();
    current = lib;
  }
  return lib;
}

// The em height used when a request leaves the size open.
constexpr int kDefaultEmHeight = 16;
constexpr int kMaxEmHeight = 0xFFFF;

}  // namespace

// The memory flag separates two kinds: a memory context accepts selections and ends in
// DeleteContext, a screen context ends in ReleaseScreenContext. The font and bitmap are borrowed,
// not owned.
struct Context {
  bool memory = false;
  std::shared_ptr<Library> lib;
  Font* font = nullptr;
  Bitmap* bitmap = nullptr;
};

// Holding lib keeps FreeType open for as long as the face exists. Ascent and descent are in pixels
// and fixed at creation; selections counts the contexts that hold the font.
struct Font {
  std::shared_ptr<Library> lib;
  FT_Face face = nullptr;
  LogicalFont request;
  std::string chosen_face;
  bool embolden = false;
  int ascent = 0;
  int descent = 0;
  int selections = 0;
};

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> coverage;  // top row first
  int selections = 0;
};

unsigned int Cp1252ToUnicode(unsigned char code) {
  // 0x80 to 0x9F; the five unassigned codes keep their own value.
  static const unsigned short high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Codes outside this range already equal their Unicode values. Code 0x85 reads entry 5 and gives
  // 0x2026.
  if (code >= 0x80 && code <= 0x9F) return high[code - 0x80];
  return code;
}

Context* GetScreenContext() {
  auto* c = new Context;
  c->lib = SharedLibrary();
  if (!c->lib->get()) {
    delete c;
    return nullptr;
  }
  return c;
}

void ReleaseScreenContext(Context* screen) {
  if (screen && !screen->memory) delete screen;
}

Context* CreateCompatibleContext(Context* screen) {
  if (!screen) return nullptr;
  auto* c = new Context;
  c->memory = true;
  // Shares the library itself, so the memory context stays usable after the screen context is
  // released.
  c->lib = screen->lib;
  return c;
}

bool DeleteContext(Context* memory) {
  if (!memory || !memory->memory) return false;
  // Without lowering the counts, DeleteFont and DeleteBitmap would refuse these objects for good.
  // The objects themselves stay with their owner.
  if (memory->font) --memory->font->selections;
  if (memory->bitmap) --memory->bitmap->selections;
  delete memory;
  return true;
}

namespace {

// The face's Windows metrics table, when it has one that holds them.
const TT_OS2* WindowsMetrics(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF.
  return os2 && os2->version != 0xFFFF ? os2 : nullptr;
}

// Cell ascent and descent as a drawing-context interface reports them: from the face's
// Windows metrics when it has them, rounded outwards so no ink is cut off.
void CellMetrics(FT_Face face, int em, int* ascent, int* descent) {
  const TT_OS2* os2 = WindowsMetrics(face);
  long up = face->units_per_EM;
  // Adding up - 1 before the division rounds up: an ascent of 1901 units at em 16 and 2048 units
  // per em is 14.85, reported as 15. The fallback below works in 1/64 pixel, where adding 63 does
  // the same.
  if (os2 && up > 0 && os2->usWinAscent + os2->usWinDescent > 0) {
    *ascent = static_cast<int>((static_cast<long>(os2->usWinAscent) * em + up - 1) / up);
    *descent = static_cast<int>((static_cast<long>(os2->usWinDescent) * em + up - 1) / up);
    return;
  }
  *ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  *descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
}

int EmHeight(FT_Face face, int height) {
  // A negative height is the em size itself, so -20 gives 20. Sizes over the limit become
  // kMaxEmHeight + 1, which CreateFont refuses; comparing before negating keeps the lowest int
  // from overflowing.
  if (height < 0) return height < -kMaxEmHeight ? kMaxEmHeight + 1 : -height;
  if (height == 0) return kDefaultEmHeight;
  // A positive height asks for the cell height.
  const TT_OS2* os2 = WindowsMetrics(face);
  double cell = 0;
  if (os2) cell = os2->usWinAscent + os2->usWinDescent;
  if (cell <= 0) cell = face->ascender - face->descender;
  if (cell <= 0 || face->units_per_EM == 0) return height;
  // With 2048 units per em and a cell of 2400 units, height 20 gives 20 * 2048 / 2400 = 17.07, so
  // 17.
  double em = std::round(double(height) * face->units_per_EM / cell);
  // Compared as a double, so a huge value never reaches the cast. The lower bound of 1 keeps a
  // tiny height from rounding to no size at all.
  return em > kMaxEmHeight ? kMaxEmHeight + 1 : std::max(1, static_cast<int>(em));
}

// Loads and renders the glyph of a Windows-1252 code into the face's glyph slot.
bool RenderGlyph(const Font* font, unsigned char code) {
  // The result stays in the face's one glyph slot, so callers must use it before they render the
  // next code.
  FT_Face face = font->face;
  // A character the face lacks gives index 0, and the face's missing-glyph shape is drawn.
  FT_UInt index = FT_Get_Char_Index(face, Cp1252ToUnicode(code));
  // Embedded bitmaps are left out so that the slot holds an outline, which emboldening and smooth
  // rendering work on.
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  if (font->embolden) FT_GlyphSlot_Embolden(face->glyph);
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  // TextOut reads one byte per pixel, so other pixel modes are refused. A glyph without pixels,
  // such as a space, passes in any mode.
  return face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || face->glyph->bitmap.rows == 0 ||
         face->glyph->bitmap.width == 0;
}

// The advance is in 1/64 pixel, and adding 32 rounds to the nearest: 600, or 9.375 pixels, gives
// 9.
int PixelAdvance(FT_GlyphSlot slot) { return static_cast<int>((slot->advance.x + 32) >> 6); }

}  // namespace

Font* CreateFont(const LogicalFont& request) {
  std::shared_ptr<Library> lib = SharedLibrary();
  if (!lib->get()) return nullptr;

  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  if (!request.face_name.empty())
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(request.face_name.c_str()));
  FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(request.weight));
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);  // outline fonts preferred
  // Just a negative height is an em size known at this point; a positive one needs the metrics of
  // the face, which is not chosen yet.
  if (request.height < 0) FcPatternAddDouble(pattern, FC_PIXEL_SIZE, -double(request.height));
  // FcFontMatch expects both substitutions beforehand: first the configuration's rules, then
  // defaults for what is still open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;

  FcChar8* file = nullptr;
  int index = 0;
  FcChar8* family = nullptr;
  FcBool embolden = FcFalse;
  FcMatrix* fc_matrix = nullptr;
  std::unique_ptr<Font> font;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FT_Face face = nullptr;
    if (FT_New_Face(lib->get(), reinterpret_cast<const char*>(file), index, &face) == 0) {
      font.reset(new Font);
      font->lib = lib;
      font->face = face;
      font->request = request;
      if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        font->chosen_face = reinterpret_cast<const char*>(family);
      // fontconfig asks for synthetic bold or slant when the family lacks the face.
      if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
        font->embolden = embolden == FcTrue;
      if (FcPatternGetMatrix(match, FC_MATRIX, 0, &fc_matrix) == FcResultMatch && fc_matrix) {
        // FreeType takes 16.16 fixed point, so a shear of 0.2 becomes 13107. The transform stays
        // with the face and applies to each glyph loaded later.
        FT_Matrix m;
        m.xx = static_cast<FT_Fixed>(fc_matrix->xx * 0x10000);
        m.xy = static_cast<FT_Fixed>(fc_matrix->xy * 0x10000);
        m.yx = static_cast<FT_Fixed>(fc_matrix->yx * 0x10000);
        m.yy = static_cast<FT_Fixed>(fc_matrix->yy * 0x10000);
        FT_Set_Transform(face, &m, nullptr);
      }
    }
  }
  // file, family and fc_matrix point into match, so it is released after their last use.
  FcPatternDestroy(match);
  if (!font) return nullptr;

  int em = EmHeight(font->face, request.height);
  // FreeType would quietly clamp larger sizes; such a request has no font.
  if (em > kMaxEmHeight || FT_Set_Pixel_Sizes(font->face, 0, static_cast<FT_UInt>(em)) != 0) {
    // The unique_ptr frees the Font but not its face, which has to be closed by hand while
    // font->lib still holds the library.
    FT_Done_Face(font->face);
    return nullptr;
  }
  // Must follow FT_Set_Pixel_Sizes, because the fallback reads the metrics of the size in force.
  CellMetrics(font->face, em, &font->ascent, &font->descent);
  return font.release();
}

bool DeleteFont(Font* font) {
  if (!font || font->selections > 0) return false;
  // The face is closed first, since deleting the font may drop the last hold on the library.
  FT_Done_Face(font->face);
  delete font;
  return true;
}

LogicalFont GetLogicalFont(const Font* font) { return font ? font->request : LogicalFont(); }

Bitmap* CreateCompatibleBitmap(Context* context, int width, int height) {
  if (!context || width < 0 || height < 0) return nullptr;
  auto* b = new (std::nothrow) Bitmap;
  if (!b) return nullptr;
  try {
    // Widened before multiplying: 50000 by 50000 is 2500000000, too much for a 32-bit int.
    b->coverage.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    delete b;
    return nullptr;
  }
  b->width = width;
  b->height = height;
  return b;
}

bool DeleteBitmap(Bitmap* bitmap) {
  if (!bitmap || bitmap->selections > 0) return false;
  delete bitmap;
  return true;
}

namespace {

// Puts an object (or none) into a context's slot and returns the one it replaces.
template <typename T>
T* Select(Context* context, T* Context::*slot, T* object) {
  // Null is returned for a refused context as well as for a slot that was empty.
  if (!context || !context->memory) return nullptr;
  T* previous = context->*slot;
  // Selecting the object already held lowers and raises the same count. A font held by two
  // contexts counts 2 and cannot be deleted until both let it go.
  if (previous) --previous->selections;
  if (object) ++object->selections;
  context->*slot = object;
  return previous;
}

}  // namespace

Font* SelectFont(Context* context, Font* font) { return Select(context, &Context::font, font); }

Bitmap* SelectBitmap(Context* context, Bitmap* bitmap) {
  return Select(context, &Context::bitmap, bitmap);
}

bool GetCharABCWidths(Context* context, unsigned int first, unsigned int last,
                      ABCWidths* widths) {
  if (!context || !context->font || !widths || first > last || last > 255) return false;
  for (unsigned int code = first; code <= last; ++code) {
    // The caller provides last - first + 1 entries; with first = 32, code 65 goes to entry 33.
    ABCWidths& w = widths[code - first];
    if (!RenderGlyph(context->font, static_cast<unsigned char>(code))) {
      // A glyph that fails gets default widths, and the call still returns true.
      w = ABCWidths();
      continue;
    }
    FT_GlyphSlot slot = context->font->face->glyph;
    int advance = PixelAdvance(slot);
    w.b = slot->bitmap.width;
    w.a = w.b > 0 ? slot->bitmap_left : 0;
    // The three widths add up to the advance: left bearing 1, width 8 and advance 10 leave c = 1.
    // Ink beyond the advance makes c negative, hence the cast of the unsigned b. A blank glyph has
    // its whole advance in c.
    w.c = advance - w.a - static_cast<int>(w.b);
  }
  return true;
}

bool GetTextMetrics(Context* context, TextMetrics* metrics) {
  if (!context || !context->font || !metrics) return false;
  metrics->ascent = context->font->ascent;
  metrics->descent = context->font->descent;
  metrics->height = metrics->ascent + metrics->descent;
  return true;
}

std::string GetTextFace(Context* context) {
  return context && context->font ? context->font->chosen_face : std::string();
}

bool FillBackground(Context* context, int left, int top, int right, int bottom) {
  if (!context || !context->bitmap) return false;
  Bitmap& b = *context->bitmap;
  // Right and bottom are exclusive: 0 to 10 clears columns 0 to 9.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, b.width);
  bottom = std::min(bottom, b.height);
  // Columns need this test because std::fill would get a reversed range; an empty range of rows
  // just ends the loop.
  if (left >= right) return true;  // nothing inside the bitmap
  for (int row = top; row < bottom; ++row)
    std::fill(b.coverage.begin() + static_cast<long>(row) * b.width + left,
              b.coverage.begin() + static_cast<long>(row) * b.width + right, 0);
  return true;
}

bool TextOut(Context* context, int x, int y, const char* text, int count) {
  if (!context || !context->font || !context->bitmap || (!text && count > 0)) return false;
  Bitmap& b = *context->bitmap;
  // y is the top of the text cell. With y = 5 and ascent 15 the baseline is 20, and a glyph with
  // bitmap_top 12 starts in row 8.
  int baseline = y + context->font->ascent;
  int pen = x;
  bool ok = true;
  for (int k = 0; k < count; ++k) {
    if (!RenderGlyph(context->font, static_cast<unsigned char>(text[k]))) {
      // The pen does not move for a failed glyph; the rest of the text is still drawn and the
      // result is false.
      ok = false;
      continue;
    }
    FT_GlyphSlot slot = context->font->face->glyph;
    const FT_Bitmap& g = slot->bitmap;
    for (unsigned int r = 0; r < g.rows; ++r) {
      int row = baseline - slot->bitmap_top + static_cast<int>(r);
      if (row < 0 || row >= b.height) continue;
      // The pitch is the byte distance between rows, which may differ from the width.
      const unsigned char* src = g.buffer + static_cast<long>(r) * g.pitch;
      for (unsigned int col = 0; col < g.width; ++col) {
        int column = pen + slot->bitmap_left + static_cast<int>(col);
        if (column < 0 || column >= b.width) continue;
        unsigned char& dst = b.coverage[static_cast<size_t>(row) * b.width + column];
        // Adding keeps the ink of overlapping glyphs, and the limit stops 200 + 100 at 255 instead
        // of wrapping.
        dst = static_cast<unsigned char>(std::min(255, dst + src[col]));
      }
    }
    pen += PixelAdvance(slot);
  }
  return ok;
}

int GetBitmapBits(Context* context, const Bitmap* bitmap, int first_row, int rows,
                  unsigned char* bits, BitmapInfo* info) {
  if (!context || !bitmap || !info || bitmap->selections > 0) return 0;
  info->width = bitmap->width;
  info->height = bitmap->height;
  info->bits_per_pixel = 8;
  info->image_size = static_cast<unsigned long>(bitmap->width) * bitmap->height;
  // A call without a buffer fills in info, so the caller can allocate image_size bytes and call
  // again.
  if (!bits) return bitmap->height;
  // Subtracting first_row avoids the overflow that first_row + rows could cause.
  if (first_row < 0 || rows <= 0 || rows > bitmap->height - first_row) return 0;
  // Bottom row first.
  for (int k = 0; k < rows; ++k) {
    // In a bitmap of height 20, first_row 0 starts with stored row 19. Output rows are packed
    // without padding, so bits needs rows * width bytes.
    int row = bitmap->height - 1 - (first_row + k);
    std::copy_n(bitmap->coverage.begin() + static_cast<long>(row) * bitmap->width, bitmap->width,
                bits + static_cast<long>(k) * bitmap->width);
  }
  return rows;
}

int EnumFontFamilies(Context* context, FamilyCallback callback, void* data) {
  if (!context || !callback) return 0;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_OUTLINE, FC_SCALABLE, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  // Gives the same result as a list without families.
  if (!set) return 1;

  // A family counts as outline when any of its faces is a scalable outline.
  std::map<std::string, unsigned long> families;
  for (int i = 0; i < set->nfont; ++i) {
    FcBool outline = FcFalse, scalable = FcFalse;
    FcPatternGetBool(set->fonts[i], FC_OUTLINE, 0, &outline);
    FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable);
    unsigned long type = outline && scalable ? kOutlineFontType : scalable ? 0 : kRasterFontType;
    FcChar8* name = nullptr;
    // One face can carry several family names, and each gets an entry.
    for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n) {
      unsigned long& t = families[reinterpret_cast<const char*>(name)];
      // Once a family is marked as outline it stays so; otherwise the last face read decides.
      if (t != kOutlineFontType) t = type;
    }
  }
  // The map's keys are copies, so the names outlive the set.
  FcFontSetDestroy(set);

  int last = 1;
  for (const auto& [name, type] : families) {
    FamilyInfo info;
    info.face_name = name;
    last = callback(&info, type, data);
    // The callback ends the walk by returning 0; otherwise its last answer becomes the result.
    if (last == 0) break;
  }
  return last;
}

}  // namespace qelraster
