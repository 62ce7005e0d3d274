#ifndef QEL_PRIMITIVES_TEXT_H
#define QEL_PRIMITIVES_TEXT_H

// Text labels: a string rendered once with Qt into an RGBA image (power-of-two sides, bottom
// row first), uploaded lazily into two textures and drawn by the display object's text pass,
// anchored in the scene (Text) or fixed in the window (BillBoardText). On a PostScript page a
// label is one "%TEXT" line. The bitmap-font operations draw glyphs of a QelFontInfo at the
// raster position.

#include <fstream>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "imaging/fontstash/fontinfo.h"
#include "imaging/pixfile/image_info.h"
#include "primitives/billboard.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

class QEL_EXPORT SimpleText : public Primitive {
 public:
  // Empty strings and image; takes no identifier.
  SimpleText();
  // Takes the next identifier and renders the text at once, in black.
  SimpleText(Cartesian const& anchor, std::string const& text, Cartesian const& origin,
             double alpha, std::string const& family, int point_size, std::string const& weight,
             std::string const& slant);
  // A label drawn with the caller's textures: takes an identifier, renders nothing, and keeps
  // the Primitive colour and alpha (the alpha argument is not read).
  SimpleText(Cartesian const& anchor, unsigned int dark_texture, unsigned int light_texture,
             int width, int height, Cartesian const& origin, std::string const& text,
             int point_size, double alpha);
  ~SimpleText() override;

  void set_draw_colour(float const* c) override;
  bool isLine() const override;
  std::vector<Primitive*> GetSimplePrimitives(QEL_SIMPLE_ARGS) const override;
  virtual void SetRasterPosition(double x, double y, double z) const = 0;
  virtual bool IsBillBoard() const = 0;

  int GetID() const { return label_id; }
  std::string GetText() const { return label_text; }
  void SetText(std::string const& text) { label_text = text; }
  unsigned int GetFontSize() const { return static_cast<unsigned int>(point_size); }
  void SetFontSize(unsigned int size) { point_size = static_cast<int>(size); }
  std::string GetFontFamily() const { return family; }
  void SetFontFamily(std::string const& f) { family = f; }
  std::string GetFontWeight() const { return weight; }
  void SetFontWeight(std::string const& w) { weight = w; }
  std::string GetFontSlant() const { return slant; }
  void SetFontSlant(std::string const& s) { slant = s; }
  unsigned int GetFontDescent() const { return descent; }
  void SetFontDescent(unsigned int d) { descent = d; }
  bool GetFontUnderline() const { return underlined; }
  void SetFontUnderline(bool u) { underlined = u; }
  // What the text pass reads.
  unsigned int GetDarkTexture() const { return dark_texture; }
  unsigned int GetLightTexture() const { return light_texture; }
  image_info const& GetImage() const { return label_image; }
  bool HasGivenTextures() const { return has_given_textures; }
  int GetPixelWidth() const { return pixel_width; }
  int GetPixelHeight() const { return pixel_height; }
  bool IsCentred() const { return centred; }
  void SetCentred(bool c) { centred = c; }

  // The text as stored: no markup is interpreted.
  std::string StripTags() const;
  int LoadFont();
  void draw_main();

  // Stores the four and renders the text again.
  void SetFontName(std::string const& family, unsigned int point_size, std::string const& weight,
                   std::string const& slant);
  using Primitive::SetColour;
  // The colour of the next rendering; the fourth value is not kept.
  void SetColour(float r, float g, float b, float a);
  // Black on a light clear colour (luminance above 0.5), else white.
  void SetDefaultColour();
  // Renders the text into the image with Qt, one line, in the label colour; nothing without a
  // Qt GUI application or with "-quit" among its arguments. The next draw uploads it again.
  void renderStringToPixmap();
  // Uploads the image into two new textures, deleting the ones the label made before.
  void initialize();
  // The label's one "%TEXT" line: the text in black at its page position (window fractions
  // spread over the page when window-fixed), whether or not it lies in the clip volume.
  void DrawPSmain(std::ofstream& fp, Quat const& quat, double radius, double ox, double oy,
                  double oz, matrix const& objrotmatrix, Cartesian const& objorigin,
                  double xoff, double yoff, double xscale, double yscale, double xscaleps,
                  Volume const& v, bool window_fixed);

  // Bitmap-font glyphs at the raster position, with optional underline and strike-through
  // bars; nothing for an invalid font.
  void BitMapFont(wchar_t code, int unused, QelFontInfo const& font, bool underline,
                  bool strike_through);
  void BlankBitMapFont(wchar_t code, int unused, QelFontInfo const& font);
  void BackspaceBitMapFont(wchar_t code, int unused, QelFontInfo const& font);

 protected:
  double raster_shift;
  std::string label_text;
  std::string family;
  std::string weight;
  std::string slant;
  int point_size;
  unsigned int descent;
  double line_offset;
  int label_id;
  unsigned int dark_texture;
  unsigned int light_texture;
  image_info label_image;
  bool has_given_textures;
  bool underlined;
  int pixel_height;
  int pixel_width;
  bool centred;

  static int text_id;

 private:
  // Hands out pointers to the stored text.
  friend class Displayobject;
  // Vertical glyph offset of the bitmap-font operations.
  double GlyphOffset(QelFontInfo const& font) const;
  // The names this label made at its last upload. A copy made none: it never deletes them.
  struct Uploaded {
    Uploaded() = default;
    Uploaded(Uploaded const&) {}
    Uploaded& operator=(Uploaded const&) { return *this; }
    unsigned int names[2] = {0, 0};
  } uploaded_;
};

// A label anchored at a point of the scene.
class QEL_EXPORT Text : public SimpleText {
 public:
  Text();
  Text(Cartesian const& anchor, std::string const& text, Cartesian const& origin, double alpha,
       std::string const& family, int point_size, std::string const& weight,
       std::string const& slant);
  Text(Cartesian const& anchor, unsigned int dark_texture, unsigned int light_texture, int width,
       int height, Cartesian const& origin, std::string const& text, int point_size,
       double alpha);
  ~Text() override;
  // The four textured corners of a quad the caller has begun: (0, 0), (2, 0), (2, 2), (0, 2).
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  bool isLine() const override;
  // A valid raster position also for a point outside the viewport (inside the depth range).
  void SetRasterPosition(double x, double y, double z) const override;
  bool IsBillBoard() const override;
};

// A label fixed in the window, its anchor x and y window fractions.
class QEL_EXPORT BillBoardText : public SimpleText, public SimpleBillBoard {
 public:
  BillBoardText();
  BillBoardText(Cartesian const& anchor, std::string const& text, Cartesian const& origin,
                double alpha, std::string const& family, int point_size,
                std::string const& weight, std::string const& slant);
  BillBoardText(Cartesian const& anchor, unsigned int dark_texture, unsigned int light_texture,
                int width, int height, Cartesian const& origin, std::string const& text,
                int point_size, double alpha);
  ~BillBoardText() override;
  // Sets the raster position at the anchor; draws nothing.
  void draw(double const* override_colour, int selective_override) override;
  void DrawPovray(QEL_POVRAY_ARGS) override;
  void DrawPostScript(QEL_POSTSCRIPT_ARGS) override;
  bool isLine() const override;
  // The raster position at the window fractions x, y in front of the captured view; z is not
  // read. Loads the identity into the current matrix.
  void SetRasterPosition(double x, double y, double z) const override;
  bool IsBillBoard() const override;
};

// "times new roman", "bold", "i" -> "TimesNewRomanBoldItalic"; case-sensitive.
QEL_EXPORT std::string X112PSFontName(std::string const& family, std::string const& weight,
                                      std::string const& slant);
// The hexadecimal number at the start of the text, as "%x" reads it; 0 without one.
QEL_EXPORT int hex2dec(std::string const& text);
QEL_EXPORT char PSBlank(char c);
QEL_EXPORT char PSBackspace(char c);
// The width of a text in the bitmap font, in pixels; 0 for an invalid font.
QEL_EXPORT int CalculateStringSize(QelFontInfo const& font, std::string const& text);
// One luminance texture per character of the font (sides 64, 128 or 256), stored in the font.
QEL_EXPORT void BuildTextTextures(QelFontInfo& font);

#endif
