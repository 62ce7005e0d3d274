/*
 * Keeps a picture at a fixed place and pixel size in the window by drawing it as a textured quad.
 * The BillBoard constructor loads and flips the image; the first draw that gets past its checks
 * calls Upload, which pads the image, writes two side files through WriteSideFile and makes the
 * texture, and later draws normally just place the quad. A successful qelwindowquad::Begin must be
 * matched by End, with the texturing calls nested between them. SimpleBillBoard holds one static
 * set of matrices, filled by SetMatrices and compared with the current view in GetMagnification.
 */
#include "primitives/billboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>

#include "imaging/glstage/textures.h"
#include "primitives/glheaders.h"
#include "primitives/windowquad.h"

namespace {

// The width of the view volume of a column-major projection.
double ViewWidth(double const* m) { return (m[12] + 1.0) / m[0] - (m[12] - 1.0) / m[0]; }

// Writes the image as PNG to a fresh file beside `name` (created exclusively, never through a
// link) and renames it over `name`. A name that is there and is not a regular file is left
// alone. Failures are reported and do not stop the caller.
void WriteSideFile(image_info const& image, char const* name) {
  // lstat looks at a link itself and not at its target, so a link under this name counts as not
  // regular. When nothing has the name the call fails and the file is created below.
  struct stat st;
  if (lstat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
    std::cout << name << " is not a regular file: not written\n";
    return;
  }
  static std::mt19937 generator(std::random_device{}());
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    // Gives a name such as .image.png.1234.567. `name` must be a bare file name, since the dot
    // goes before the whole of it. Staying in the same directory lets rename replace the old file
    // in one step.
    temp = std::string(".") + name + "." + std::to_string(getpid()) + "." +
           std::to_string(generator());
    // O_EXCL makes the open fail when the name is taken, and the loop then tries another number,
    // 16 times at most.
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  }
  if (fd < 0) {
    std::cout << "Could not create a file for " << name << ": " << std::strerror(errno) << "\n";
    return;
  }
  bool written = true;
  try {
    image.writepng(fd);  // closes fd
  } catch (...) {
    written = false;
  }
  if (!written) {
    std::cout << "Error writing PNG file " << name << "\n";
    unlink(temp.c_str());
    return;
  }
  if (rename(temp.c_str(), name) != 0) {
    std::cout << "Could not write " << name << ": " << std::strerror(errno) << "\n";
    unlink(temp.c_str());
  }
}

}  // namespace

// SimpleBillBoard

double SimpleBillBoard::projMatrix[16] = {};
double SimpleBillBoard::modelMatrix[16] = {};
int SimpleBillBoard::viewport[4] = {};

SimpleBillBoard::SimpleBillBoard() = default;
SimpleBillBoard::~SimpleBillBoard() = default;

// Needs a current OpenGL context. The arrays are shared by the whole process, so the latest call
// wins.
void SimpleBillBoard::SetMatrices() {
  glGetDoublev(GL_PROJECTION_MATRIX, projMatrix);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelMatrix);
  glGetIntegerv(GL_VIEWPORT, viewport);
}

double* SimpleBillBoard::GetProjectionMatrix() { return projMatrix; }
double* SimpleBillBoard::GetModelviewMatrix() { return modelMatrix; }
int* SimpleBillBoard::GetViewport() { return viewport; }

int SimpleBillBoard::GetMagnification() {
  double current[16];
  glGetDoublev(GL_PROJECTION_MATRIX, current);
  // A captured width of 40 against a current 16 gives 2.5 and returns 2; against 80 it gives 0.5
  // and returns 0. A value outside the range of int must not reach the cast.
  double ratio = ViewWidth(projMatrix) / ViewWidth(current);
  // Nothing captured yet (or a degenerate projection): no magnification.
  if (!std::isfinite(ratio) || std::fabs(ratio) >= std::numeric_limits<int>::max()) return 1;
  return static_cast<int>(ratio);
}

// BillBoard

BillBoard::BillBoard()
    : texture(0),
      mask_texture(0),
      saved_texture(0),
      saved_mask_texture(0),
      billboard_mode(0),
      width_ratio(1.0),
      height_ratio(1.0),
      scale_w(1.0),
      scale_h(1.0) {}

BillBoard::BillBoard(std::vector<Cartesian> const& corners, Cartesian const& origin_,
                     char const* file_name_, int mode)
    : texture(0),
      mask_texture(0),
      saved_texture(0),
      saved_mask_texture(0),
      billboard_mode(mode),
      width_ratio(1.0),
      height_ratio(1.0),
      scale_w(1.0),
      scale_h(1.0) {
  origin = origin_;
  vertices = corners;
  picture = image_info(file_name_);
  if (picture.get_width() > 0 && picture.get_height() > 0 && picture.get_pixels()) {
    // OpenGL takes the first row of a texture as its bottom row.
    picture.invert();
    file_name = file_name_;
  }
}

BillBoard::~BillBoard() = default;

void BillBoard::set_draw_colour(float const*) {}
bool BillBoard::isLine() const { return false; }

void BillBoard::SetScale(double w, double h) {
  scale_w = w;
  scale_h = h;
}

void BillBoard::Upload(int viewport_width, int viewport_height) {
  auto size = GetCompatibleTextureSize(picture.get_width(), picture.get_height());
  picture.convert_rgba();
  // From here on the picture has the padded size, and draw takes the size of the quad from it. A
  // 300 x 200 image padded to 512 x 256 gets a quad of 512 x 256 pixels, so at scale 1 the image's
  // own pixels stay one to one.
  picture = ResizeWithEmptySpace(picture, size.first, size.second);
  WriteSideFile(picture, "image.png");
  WriteSideFile(picture.GenerateMask(), "mask.png");
  texture = load_texture(picture, 2);
  width_ratio = static_cast<double>(size.first) / viewport_width;
  height_ratio = static_cast<double>(size.second) / viewport_height;
}

void BillBoard::draw(double const*, int) {
  if (picture.get_width() <= 0 || picture.get_height() <= 0 || !picture.get_pixels()) return;
  if (!qelwindowquad::Begin()) return;

  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  bool const forced = force_load_textures;
  bool uploaded = false;
  if (texture == 0 || forced) {
    // Sets the lasting texture aside for a forced draw. When the very first draw is forced there
    // is none: saved_texture stays 0, texture goes back to 0 at the end and the next draw uploads
    // again.
    if (texture != 0) {
      saved_texture = texture;
      saved_mask_texture = mask_texture;
    }
    Upload(vp[2], vp[3]);
    uploaded = true;
  }

  qelwindowquad::EnterTexturing();
  if (mask_texture != 0) {
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    // Multiplies the screen by the mask, so that white keeps it and black clears it; the picture
    // is then added on top.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
  } else {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Under lighting, white emission saturates the surface colour, so the scene's lights do not
    // darken the picture.
    GLfloat const white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, white);
  }

  Cartesian const anchor = vertices.empty() ? Cartesian() : vertices[0];
  // The viewport's own size: one that does not start at 0 (a stereo half) is as wide as it says.
  double const sw = vp[2], sh = vp[3];
  qelwindowquad::Corners const quad = qelwindowquad::EnterWindow(
      anchor.x, anchor.y, picture.get_width() * scale_w / sw, picture.get_height() * scale_h / sh);
  if (mask_texture != 0) {
    glBindTexture(GL_TEXTURE_2D, mask_texture);
    qelwindowquad::Quad(quad);
    glBlendFunc(GL_ONE, GL_ONE);
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  qelwindowquad::Quad(quad);
  qelwindowquad::LeaveTexturing();

  if (texture != 0 && forced) {
    // The fresh texture served this draw only.
    GLuint fresh = texture;
    texture = saved_texture;
    mask_texture = saved_mask_texture;
    // Without this each forced draw would leave one more texture behind.
    if (uploaded && fresh != texture) glDeleteTextures(1, &fresh);
  }
  qelwindowquad::End();
}
