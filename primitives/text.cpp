/*
 * Places text labels in an OpenGL window, draws glyphs and writes labels as PostScript text.
 * SimpleText keeps the string, font and anchor; setting a font calls renderStringToPixmap, and
 * initialize uploads label_image as textures. The two derived classes differ in how they read the
 * anchor: Text takes model coordinates, BillBoardText fractions of the window. A raster position
 * must be set before the glyph calls, because BitMapFont and its blank and backspace companions
 * work from the current one and move it along. DrawPostScript of both classes ends in DrawPSmain.
 */
#include "primitives/text.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#include "primitives/drawcolour.h"
#include "primitives/exportframe.h"
#include "primitives/glheaders.h"
#include "primitives/psescape.h"

// Shared counter: a label built from a font or from textures takes the next number as label_id,
// while a default-built one has -1.
int SimpleText::text_id = 0;

namespace {

// An empty glBitmap shifts the raster position by window pixels and, unlike glRasterPos, leaves it
// valid when the new place is outside the viewport. An invalid position stays invalid.
void MoveRaster(double dx, double dy) {
  glBitmap(0, 0, 0.0f, 0.0f, static_cast<float>(dx), static_cast<float>(dy), nullptr);
}

}  // namespace

// SimpleText

SimpleText::SimpleText()
    : raster_shift(0.0),
      point_size(0),
      descent(0),
      line_offset(0.0),
      label_id(-1),
      dark_texture(0),
      light_texture(0),
      has_given_textures(false),
      underlined(false),
      pixel_height(0),
      pixel_width(0),
      centred(false) {}

SimpleText::SimpleText(Cartesian const& anchor, std::string const& text, Cartesian const& origin_,
                       double alpha_, std::string const& family_, int point_size_,
                       std::string const& weight_, std::string const& slant_)
    : raster_shift(0.0),
      label_text(text),
      family(family_),
      weight(weight_),
      slant(slant_),
      point_size(point_size_),
      descent(0),
      line_offset(0.0),
      label_id(text_id++),
      dark_texture(0),
      light_texture(0),
      has_given_textures(false),
      underlined(false),
      pixel_height(0),
      pixel_width(0),
      centred(false) {
  vertices.push_back(anchor);
  origin = origin_;
  alpha = alpha_;
  colour[0] = colour[1] = colour[2] = 0.0;
  renderStringToPixmap();
  dark_texture = 0;
}

// Takes ready textures: nothing is rendered, and label_image receives the size alone. The two
// names are not entered in uploaded_, the list from which initialize deletes.
SimpleText::SimpleText(Cartesian const& anchor, unsigned int dark, unsigned int light, int width,
                       int height, Cartesian const& origin_, std::string const& text,
                       int point_size_, double)
    : raster_shift(0.0),
      label_text(text),
      weight("normal"),
      point_size(point_size_),
      descent(0),
      line_offset(0.0),
      label_id(text_id++),
      dark_texture(dark),
      light_texture(light),
      has_given_textures(true),
      underlined(false),
      pixel_height(0),
      pixel_width(0),
      centred(false) {
  vertices.push_back(anchor);
  origin = origin_;
  label_image.set_width(width);
  label_image.set_height(height);
}

SimpleText::~SimpleText() = default;

void SimpleText::set_draw_colour(float const* c) { qelcolour::Line(*this, c); }

bool SimpleText::isLine() const { return true; }

std::vector<Primitive*> SimpleText::GetSimplePrimitives(Volume const&, matrix const&,
                                                        Cartesian const&, int, int) const {
  return {};
}

std::string SimpleText::StripTags() const { return label_text; }
int SimpleText::LoadFont() { return 0; }
void SimpleText::draw_main() {}

void SimpleText::SetFontName(std::string const& family_, unsigned int point_size_,
                             std::string const& weight_, std::string const& slant_) {
  family = family_;
  point_size = static_cast<int>(point_size_);
  weight = weight_;
  slant = slant_;
  renderStringToPixmap();
  dark_texture = 0;
}

void SimpleText::SetColour(float r, float g, float b, float) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
}

void SimpleText::SetDefaultColour() {
  GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  double const luminance = 0.299 * clear[0] + 0.587 * clear[1] + 0.114 * clear[2];
  if (luminance > 0.5)
    SetColour(0.0f, 0.0f, 0.0f, 1.0f);
  else
    SetColour(1.0f, 1.0f, 1.0f, 1.0f);
}

void SimpleText::initialize() {
  // Every re-rendering uploads anew: the names of the previous upload go first.
  for (unsigned int& name : uploaded_.names) {
    if (name != 0 && glIsTexture(name)) glDeleteTextures(1, &name);
    name = 0;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Runs once for each handle, giving two separate textures with the same pixels. label_image must
  // hold four bytes per pixel to match GL_RGBA.
  auto upload = [this](unsigned int& name) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, label_image.get_width(), label_image.get_height(), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, label_image.get_pixels());
  };
  upload(dark_texture);
  upload(light_texture);
  uploaded_.names[0] = dark_texture;
  uploaded_.names[1] = light_texture;
}

void SimpleText::DrawPSmain(std::ofstream& fp, Quat const& quat, double, double ox, double oy,
                            double oz, matrix const& objrotmatrix, Cartesian const& objorigin,
                            double xoff, double yoff, double xscale, double yscale,
                            double xscaleps, Volume const&, bool window_fixed) {
  // Writes a single line with font, position and text. Short names such as ff, scf and gs are not
  // PostScript built-ins, so the output must define them ahead of this line. The colour is written
  // as 0 0 0 whatever the label's own.
  Cartesian const anchor = vertices.empty() ? Cartesian() : vertices[0];
  double x, y;
  if (window_fixed) {
    // The anchor counts as a fraction of a page 2 * xoff wide: with xoff 300, 0.25 lands at 150
    // and 0.5 at 300, the middle.
    x = 2.0 * xoff * anchor.x;
    y = 2.0 * yoff * anchor.y;
  } else {
    ExportFrame frame(quat, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
                      xscaleps);
    Cartesian page = frame.PagePoint(frame.ViewPoint(anchor));
    x = page.x;
    y = page.y;
  }
  // The text and the font name go through the escaping, so no text can break the one-line
  // record or the name token.
  fp << "/" << PostScriptName(X112PSFontName(family, weight, slant)) << " ff " << point_size
     << " scf sf ";
  WriteNumber(fp, x);
  fp << " ";
  WriteNumber(fp, y);
  fp << " m gs 1 1 sc (" << PostScriptString(label_text) << ") 0 0 0 srgb sh gr %TEXT \n";
}

// Pixels by which a glyph is lowered; line_offset counts in lines, raster_shift in pixels. A
// one-bit font with point_size 12, line_offset 0.5 and raster_shift 2 gives 12 * 0.5 + 2 = 8.
double SimpleText::GlyphOffset(QelFontInfo const& font) const {
  double const skip = font.bitmap_kind == 0 ? point_size : font.BaseLineSkip();
  return skip * line_offset + raster_shift;
}

// Draws one glyph at the raster position and moves that position on by the glyph's advance, so
// successive calls set a line of text. An invalid font draws and moves nothing.
void SimpleText::BitMapFont(wchar_t code, int, QelFontInfo const& font, bool underline,
                            bool strike_through) {
  if (!font.isValid()) return;
  double const v = GlyphOffset(font);
  if (underline || strike_through) {
    int const rows = static_cast<int>(std::ceil(std::fabs(font.UnderLineWidth())));
    int const columns = static_cast<int>(std::ceil(font.AdvanceX(code) - font.LBearing(code)));
    if (rows > 0 && columns > 0) {
      std::vector<unsigned char> bar(static_cast<std::size_t>(rows) * columns, 255);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // glDrawPixels does not move the raster position, so the shift down is undone by hand and
      // the glyph starts where it would without a bar.
      auto draw_bar = [&](double below) {
        MoveRaster(0.0, -below);
        glDrawPixels(columns, rows, GL_LUMINANCE, GL_UNSIGNED_BYTE, bar.data());
        MoveRaster(0.0, below);
      };
      if (underline) draw_bar(font.UnderLinePosition());
      if (strike_through) draw_bar(font.StrikeThroughPosition());
    }
  }
  unsigned char const* bits = font.BitMap(code);
  float const lbearing = font.LBearing(code), glyph_descent = font.Descent(code);
  // glBitmap draws and advances in one call. It subtracts its origin from the raster position, so
  // -lbearing moves the glyph right and a positive v lowers it.
  if (font.bitmap_kind == 0) {
    glDisable(GL_BLEND);
    glBitmap(static_cast<GLsizei>(font.Width(code)), static_cast<GLsizei>(font.Height(code)),
             -lbearing, static_cast<float>(glyph_descent - 1.0 + v), font.AdvanceX(code),
             font.AdvanceY(code), bits);
  } else {
    glEnable(GL_BLEND);
    // glDrawPixels takes no origin or advance, so the moves are made separately and add up to the
    // advance: with bearing 2 and advance 10, first 2, then 8. They run without bits too, which
    // keeps the spacing of an empty glyph.
    MoveRaster(lbearing, -glyph_descent - v);
    if (bits)
      glDrawPixels(static_cast<GLsizei>(font.Width(code)), static_cast<GLsizei>(font.Height(code)),
                   GL_LUMINANCE, GL_UNSIGNED_BYTE, bits);
    MoveRaster(0.0, glyph_descent + v);
    MoveRaster(font.AdvanceX(code) - lbearing, font.AdvanceY(code));
  }
}

// Leaves a gap as wide as the glyph; BackspaceBitMapFont with the same code goes back over it.
void SimpleText::BlankBitMapFont(wchar_t code, int, QelFontInfo const& font) {
  if (!font.isValid()) return;
  MoveRaster(font.AdvanceX(code), font.AdvanceY(code));
}

void SimpleText::BackspaceBitMapFont(wchar_t code, int, QelFontInfo const& font) {
  if (!font.isValid()) return;
  MoveRaster(-font.AdvanceX(code), -font.AdvanceY(code));
}

// Text

Text::Text() = default;

Text::Text(Cartesian const& anchor, std::string const& text, Cartesian const& origin_,
           double alpha_, std::string const& family_, int point_size_, std::string const& weight_,
           std::string const& slant_)
    : SimpleText(anchor, text, origin_, alpha_, family_, point_size_, weight_, slant_) {}

Text::Text(Cartesian const& anchor, unsigned int dark, unsigned int light, int width, int height,
           Cartesian const& origin_, std::string const& text, int point_size_, double alpha_)
    : SimpleText(anchor, dark, light, width, height, origin_, text, point_size_, alpha_) {}

Text::~Text() = default;

// Sends the corners of a 2 by 2 textured square and nothing else: the caller must open the
// primitive, bind the texture and set the matrix, as the anchor is not used here.
void Text::draw(double const*, int) {
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(0.0f, 0.0f, 0.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(2.0f, 0.0f, 0.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(2.0f, 2.0f, 0.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(0.0f, 2.0f, 0.0f);
}

void Text::DrawPovray(QEL_POVRAY_ARGS) {}

void Text::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  DrawPSmain(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
             xscaleps, v, IsBillBoard());
}

bool Text::isLine() const { return true; }
bool Text::IsBillBoard() const { return false; }

namespace {

// Moves a raster position that glRasterPos could not place: from the point under the viewport
// centre by an empty bitmap to where the window point lies.
void RasterFromCentre(double wx, double wy, GLdouble const* model, GLdouble const* projection,
                      GLint const* vp) {
  int const cx = (vp[0] + vp[2]) / 2, cy = (vp[1] + vp[3]) / 2;
  GLdouble c[3];
  // Window depth 0.5 is midway through the depth range, so neither the near nor the far plane
  // clips the point. Text placed this way takes that depth instead of the anchor's own.
  gluUnProject(cx, cy, 0.5, model, projection, vp, &c[0], &c[1], &c[2]);
  glRasterPos3d(c[0], c[1], c[2]);
  MoveRaster(wx - cx, wy - cy);
}

bool RasterValid() {
  GLboolean valid = GL_FALSE;
  glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  return valid == GL_TRUE;
}

}  // namespace

// glRasterPos invalidates the position when the point is off the window, which would hide the
// whole label even if part of it reaches into view. Such points are placed again from the centre.
void Text::SetRasterPosition(double x, double y, double z) const {
  glRasterPos3d(x, y, z);
  if (RasterValid()) return;
  GLdouble model[16], projection[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, vp);
  GLdouble wx, wy, wz;
  gluProject(x, y, z, model, projection, vp, &wx, &wy, &wz);
  // Points before the near plane or beyond the far plane stay invalid, so raster drawing after
  // them shows nothing. The negated test also stops on a depth that is not a number.
  if (!(wz > 0.0 && wz < 1.0)) return;
  // A point inside the window yet invalid was clipped by something else, such as a user clip
  // plane, and stays hidden.
  if (vp[0] < wx && wx < vp[2] && vp[1] < wy && wy < vp[3]) return;
  RasterFromCentre(wx, wy, model, projection, vp);
}

// BillBoardText

BillBoardText::BillBoardText() = default;

BillBoardText::BillBoardText(Cartesian const& anchor, std::string const& text,
                             Cartesian const& origin_, double alpha_, std::string const& family_,
                             int point_size_, std::string const& weight_,
                             std::string const& slant_)
    : SimpleText(anchor, text, origin_, alpha_, family_, point_size_, weight_, slant_) {}

BillBoardText::BillBoardText(Cartesian const& anchor, unsigned int dark, unsigned int light,
                             int width, int height, Cartesian const& origin_,
                             std::string const& text, int point_size_, double alpha_)
    : SimpleText(anchor, dark, light, width, height, origin_, text, point_size_, alpha_) {}

BillBoardText::~BillBoardText() = default;

void BillBoardText::draw(double const*, int) {
  // SetRasterPosition loads the identity into the current matrix, so that matrix is saved round
  // the drawing.
  glPushMatrix();
  Cartesian const anchor = vertices.empty() ? Cartesian() : vertices[0];
  SetRasterPosition(anchor.x, anchor.y, anchor.z);
  draw_main();
  glPopMatrix();
}

void BillBoardText::DrawPovray(QEL_POVRAY_ARGS) {}

void BillBoardText::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  DrawPSmain(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff, xscale, yscale,
             xscaleps, v, IsBillBoard());
}

bool BillBoardText::isLine() const { return true; }
bool BillBoardText::IsBillBoard() const { return true; }

void BillBoardText::SetRasterPosition(double x, double y, double) const {
  glLoadIdentity();
  double const* p = SimpleBillBoard::GetProjectionMatrix();
  double const left = (p[12] - 1.0) / p[0], right = (p[12] + 1.0) / p[0];
  double const bottom = (p[13] - 1.0) / p[5], top = (p[13] + 1.0) / p[5];
  double near = 1.0;
  // For an orthographic matrix this quotient is the near plane distance; a distance of 1 puts the
  // text at -4, three units behind the plane. A p[10] close to zero keeps the preset instead of
  // dividing by it.
  if (std::fabs(p[10]) > 1e-7) near = (p[14] + 1.0) / p[10];
  double const ex = (x - 0.5) * (right - left), ey = (y - 0.5) * (top - bottom);
  double const ez = -3.0 - near;
  glRasterPos3d(ex, ey, ez);
  if (RasterValid()) return;
  GLdouble model[16], projection[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, vp);
  GLdouble wx, wy, wz;
  gluProject(ex, ey, ez, model, projection, vp, &wx, &wy, &wz);
  // Unlike Text::SetRasterPosition, this makes no depth or window test first.
  RasterFromCentre(wx, wy, model, projection, vp);
}

// Free functions

std::string X112PSFontName(std::string const& family, std::string const& weight,
                           std::string const& slant) {
  std::string name;
  bool upper = true;
  // Raises the first letter and the one after a space, and drops that space: "new century" with
  // bold and i becomes NewCenturyBoldItalic. Weights and slants other than those tested below add
  // nothing.
  for (char c : family) {
    if (upper) {
      name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    } else if (c == ' ') {
      upper = true;
    } else {
      name += c;
    }
  }
  if (weight == "bold") name += "Bold";
  if (slant == "i") name += "Italic";
  if (slant == "o") name += "Oblique";
  return name;
}

int hex2dec(std::string const& text) {
  // The scan accepts a leading 0x and stops at the first character that is not a hex digit: ff
  // gives 255, 1g gives 1. Text without a number gives 0, the same as a real zero.
  unsigned int value = 0;
  if (std::sscanf(text.c_str(), "%x", &value) != 1) return 0;
  return static_cast<int>(value);
}

char PSBlank(char c) { return c; }
char PSBackspace(char c) { return c; }

int CalculateStringSize(QelFontInfo const& font, std::string const& text) {
  if (!font.isValid() || text.empty()) return 0;
  // Each advance is rounded up before adding, and the first left bearing is taken off: bearing 1
  // with advances 7.2 and 6.5 gives -1 + 8 + 7 = 14. The unsigned casts keep bytes above 127 from
  // becoming negative codes.
  double width = -std::ceil(font.LBearing(static_cast<unsigned char>(text[0])));
  for (char c : text) width += std::ceil(font.AdvanceX(static_cast<unsigned char>(c)));
  return static_cast<int>(width);
}

namespace {

// Rounds up to 64, 128 or 256, so 65 becomes 128; a side above 256 is shrunk to it.
int GlyphTextureSide(unsigned int side) {
  if (side <= 64) return 64;
  if (side <= 128) return 128;
  return 256;
}

}  // namespace

// Makes one texture per code from first to last and hands the names over in that order, so entry
// code - first belongs to code. GL_TEXTURE_2D stays enabled and the last texture bound.
void BuildTextTextures(QelFontInfo& font) {
  std::cout << "Building Textures for " << font.Family() << "\n";
  glEnable(GL_TEXTURE_2D);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  std::vector<unsigned int> names;
  for (unsigned int code = font.first; code <= font.last; ++code) {
    wchar_t const c = static_cast<wchar_t>(code);
    unsigned int const height = font.Height(c);
    // One byte per pixel, also for one-bit fonts (whose stored rows are packed).
    unsigned char* bits = font.BitMap(c) ? font.FullBitMap(c) : nullptr;
    if (!bits) std::cout << "Bitmap error!\n";
    int const width = bits ? static_cast<int>(font.FullBitMapWidth(c)) : 0;
    image_info glyph;
    if (bits && width > 0 && height > 0) {
      glyph = image_info(width, static_cast<int>(height), bits, IMAGEINFO_GREYSCALE);
      glyph.ScaleImage(GlyphTextureSide(width), GlyphTextureSide(height));
    }
    // For one-bit fonts the expanded bitmap is this function's to free; the pointers of other
    // kinds are left alone.
    if (bits && font.bitmap_kind == 0) delete[] bits;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // No mipmaps are built, so the glyph textures filter linearly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // A glyph without pixels gets no image but still has a name in the list, so later codes keep
    // their places.
    if (glyph.get_pixels())
      glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, glyph.get_width(), glyph.get_height(), 0,
                   GL_LUMINANCE, GL_UNSIGNED_BYTE, glyph.get_pixels());
    names.push_back(name);
  }
  font.SetTextureID(names);
}
