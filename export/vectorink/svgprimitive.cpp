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
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
  GLint polygon_mode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
  if (polygon_mode[0] == GL_LINE) {
    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_CLIP_PLANE1);
    return;
  }
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);

  bool const forced = force_load_textures;
  image_info kept;
  if (forced) {
    saved_texture = texture;  // 0 when there was none yet
    if (texture != 0) kept = picture;
  }
  if (texture == 0 || forced) Render();

  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glPushAttrib(GL_FOG_BIT);
  glDisable(GL_FOG);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

  glPushMatrix();
  glLoadIdentity();
  GLdouble P[16];
  glGetDoublev(GL_PROJECTION_MATRIX, P);
  double const sx = (P[12] + 1.0) / P[0] - (P[12] - 1.0) / P[0];
  double const sy = (P[13] + 1.0) / P[5] - (P[13] - 1.0) / P[5];
  double const m = GetMagnification();
  // The viewport's own size: one that does not start at 0 (a stereo half) is as wide as it says.
  double const vw = vp[2], vh = vp[3];
  double const vx = vertices.empty() ? 0.0 : vertices[0].x;
  double const vy = vertices.empty() ? 0.0 : vertices[0].y;
  double const W = picture.get_width(), H = picture.get_height();
  double const x0 = (vx - 0.5) * sx * m, y0 = (vy - 0.5) * sy * m;
  double const x1 = (W / vw + vx - 0.5) * sx * m, y1 = (H / vh + vy - 0.5) * sy * m;
  double near = 1.0;
  if (std::fabs(P[10]) > 1e-7) near = (P[14] + 1.0) / P[10];
  double const z = -near - 3.0;

  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3d(x0, y0, z);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3d(x1, y0, z);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3d(x1, y1, z);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3d(x0, y1, z);
  glEnd();

  glPopMatrix();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPopAttrib();

  if (forced) {
    // The forced texture served this draw only, in this context: nothing else will use it.
    GLuint const fresh = texture;
    texture = saved_texture;
    glDeleteTextures(1, &fresh);
    if (texture != 0) picture = kept;  // the size the stored texture was made at
  }
  glEnable(GL_CLIP_PLANE0);
  glEnable(GL_CLIP_PLANE1);
}

void addSimpleBillBoard(BillBoard* billboard, Displayobject& object) {
  object.add_image_primitive(billboard);
}
