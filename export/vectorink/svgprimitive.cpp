#include "export/vectorink/svgprimitive.h"

#include <QtCore/QFile>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cmath>
#include <vector>

#include "imaging/glstage/textures.h"
#include "imaging/pixfile/image_info.h"
#include "primitives/glheaders.h"
#include "primitives/windowquad.h"

namespace {

// A scaled side in whole pixels, truncated towards zero; 0 for anything below one pixel.
int WholePixels(double size) {
  if (!(size >= 1.0)) return 0;
  if (size >= 1073741824.0) return 1073741824;
  return static_cast<int>(size);
}

// 2 to the power ceil(ln(size) / ln 2); a side below one pixel has no power of two and gets 1.
int PowerOfTwo(int size) {
  if (size < 1) return 1;
  return static_cast<int>(std::pow(2.0, std::ceil(std::log(static_cast<double>(size)) /
                                                  std::log(2.0))));
}

}  // namespace

svgPrimitive::svgPrimitive() = default;

svgPrimitive::svgPrimitive(std::vector<Cartesian> const& vertices_, Cartesian const& origin_,
                           char const* file_name_, int mode) {
  origin = origin_;
  vertices = vertices_;
  billboard_mode = mode;
  scale_w = 1.0;
  scale_h = 1.0;
  // A copy: the caller's string may be a temporary of the scripting layer.
  if (file_name_ != nullptr) file_name = file_name_;
  texture = 0;
}

svgPrimitive::~svgPrimitive() = default;

void svgPrimitive::DrawPovray(QEL_POVRAY_ARGS) {}
void svgPrimitive::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}
void svgPrimitive::set_draw_colour(float const*) {}

void svgPrimitive::SetScale(double w, double h) {
  scale_w = w;
  scale_h = h;
  texture = 0;
}

// The picture at its scaled size in the lower-left corner of a transparent power-of-two image,
// uploaded mipmapped. Straight alpha throughout, so soft edges are blended once, by the draw.
void svgPrimitive::Render() {
  QSvgRenderer renderer;
  renderer.load(QFile::decodeName(file_name.c_str()));  // an unreadable file draws nothing
  QSize const size = renderer.defaultSize();
  double const dw = size.width() * scale_w;
  double const dh = size.height() * scale_h;
  int w = PowerOfTwo(WholePixels(dw));
  int h = PowerOfTwo(WholePixels(dh));
  QImage image(w, h, QImage::Format_ARGB32);
  if (image.isNull()) {  // more than Qt will hold
    w = h = 1;
    image = QImage(1, 1, QImage::Format_ARGB32);
  }
  image.fill(QColor(0, 0, 0, 0));
  {
    QPainter painter;
    painter.begin(&image);
    renderer.render(&painter, QRectF(QPointF(0.0, h - dh), QPointF(dw, h)));
    painter.end();
  }

  std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 4);
  unsigned char* out = bytes.data();
  for (int y = 0; y < h; ++y) {
    QRgb const* row = reinterpret_cast<QRgb const*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      *out++ = static_cast<unsigned char>(qRed(row[x]));
      *out++ = static_cast<unsigned char>(qGreen(row[x]));
      *out++ = static_cast<unsigned char>(qBlue(row[x]));
      *out++ = static_cast<unsigned char>(qAlpha(row[x]));
    }
  }
  picture = image_info(w, h, bytes.data(), IMAGEINFO_RGBA);
  picture.invert();
  texture = load_texture(picture, 2);
}

void svgPrimitive::draw(double const*, int) {
  if (file_name.empty()) return;
  if (!qelwindowquad::Begin()) return;
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);

  bool const forced = force_load_textures;
  image_info kept;
  if (forced) {
    saved_texture = texture;  // 0 when there was none yet
    if (texture != 0) kept = picture;
  }
  if (texture == 0 || forced) Render();

  qelwindowquad::EnterTexturing();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

  // The viewport's own size: one that does not start at 0 (a stereo half) is as wide as it says.
  double const vw = vp[2], vh = vp[3];
  double const vx = vertices.empty() ? 0.0 : vertices[0].x;
  double const vy = vertices.empty() ? 0.0 : vertices[0].y;
  qelwindowquad::Corners const quad =
      qelwindowquad::EnterWindow(vx, vy, picture.get_width() / vw, picture.get_height() / vh);
  glBindTexture(GL_TEXTURE_2D, texture);
  qelwindowquad::Quad(quad);
  qelwindowquad::LeaveTexturing();

  if (forced) {
    // The forced texture served this draw only, in this context: nothing else will use it.
    GLuint const fresh = texture;
    texture = saved_texture;
    glDeleteTextures(1, &fresh);
    if (texture != 0) picture = kept;  // the size the stored texture was made at
  }
  qelwindowquad::End();
}

void addSimpleBillBoard(BillBoard* billboard, Displayobject& object) {
  object.add_image_primitive(billboard);
}
