/*
 * Builds an off-screen GL target in fixed steps (configuration, surface, context), records the
 * on-screen context for switching back, and reads the current viewport back as pixels. The YUV and
 * file-writing paths both go through the free get_pixdata and then flip its bottom-up rows.
 * Read-back works on whichever context is current, so MakeCurrent on the wanted target has to come
 * first.
 */
#include "imaging/glstage/offscreen.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gl/glplatform.h"

namespace {

char const kErrorTitle[] = "OpenGL application error";

[[noreturn]] void FailAndExit(char const* text) {
  qelgl::ShowErrorMessage(text, kErrorTitle);
  std::exit(1);
}

}  // namespace

// The pbuffer needs its configuration, so the pixel format comes before the bitmap here.
OffScreenBuffer::OffScreenBuffer(unsigned int w, unsigned int h) : width(w), height(h) {
  setupPixelFormat();
  setupDIB();
  if (!target.CreateContext()) FailAndExit("Failed to create OpenGL context.");
}

OffScreenBuffer::~OffScreenBuffer() = default;

void OffScreenBuffer::setupPixelFormat() {
  if (!target.ChooseConfig(32)) {
    qelgl::ShowErrorMessage("Failed to find acceptable pixel format.", kErrorTitle);
    return;
  }
  if (!target.BindOpenGL()) {
    qelgl::ShowErrorMessage("Failed to set pixel format.", kErrorTitle);
  }
}

void OffScreenBuffer::setupDIB() {
  // Without a configuration there is nothing to make; the context step reports and ends.
  if (!target.has_config()) return;
  if (!target.CreateSurface(width, height)) FailAndExit("Failed to create DIBSection.");
}

int OffScreenBuffer::MakeCurrent() { return target.MakeCurrent() ? 1 : 0; }

// The leading :: picks the free function; without it the member would call itself without end.
image_info OffScreenBuffer::get_pixdata(int rgb) { return ::get_pixdata(rgb); }

int OffScreenBuffer::Write(char const* filename, int w, int h, int rgb) {
  return write_pixdata(filename, w, h, rgb);
}

OnScreenBuffer::OnScreenBuffer() : context(qelgl::CurrentContext::Record()) {}

int OnScreenBuffer::MakeCurrent() { return context.MakeCurrent() ? 1 : 0; }

int stereo_available = 0;

int CheckIfStereoAvailable() { return qelgl::StereoVisualAvailable(); }

void SetStereoAvailable(int available) { stereo_available = available; }

int CheckIfAlphaAvailable() { return 1; }

image_info get_pixdata(int rgb) {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  int w = viewport[2] > 0 ? viewport[2] : 0;
  int h = viewport[3] > 0 ? viewport[3] : 0;
  glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows must be packed to match the buffer: 5 RGB pixels take 15 bytes, but an alignment of 4
  // would pad rows to 16 and overrun the buffer on a taller image. The setting stays in force
  // after the call.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  int bytes = rgb ? 3 : 4;
  std::vector<unsigned char> buffer(std::size_t(w) * std::size_t(h) * bytes);
  glReadPixels(0, 0, w, h, rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
  return image_info(w, h, buffer.data(), rgb ? IMAGEINFO_RGB : IMAGEINFO_RGBA);
}

yuv_data get_yuvdata(int rgb) {
  image_info image = get_pixdata(rgb);
  image.invert();
  return image.getyuv(true);
}

int write_pixdata(char const* filename, int w, int h, int rgb) {
  image_info image = get_pixdata(rgb);
  image.invert();
  // Scaling needs both sizes positive; when either is 0 or less, the image keeps the viewport's
  // size.
  if (w > 0 && h > 0) image.ScaleImage(w, h);
  return image.write(filename, 100);
}

double* GLf2f(float const* values, int count) {
  if (count < 0) count = 0;
  double* out = new double[count];
  for (int i = 0; i < count; ++i) out[i] = values[i];
  return out;
}

float* f2GLf(double* values, int count) {
  if (count < 0) count = 0;
  float* out = new float[count];
  for (int i = 0; i < count; ++i) out[i] = static_cast<float>(values[i]);
  return out;
}

int Win32Error() {
  // Read before anything else, since building the text or printing may itself change errno.
  int code = qelgl::LastSystemError();
  std::string text = qelgl::SystemErrorText(code);
  int printed = std::printf("Error: %ld %s\n", static_cast<long>(code), text.c_str());
  std::fflush(stdout);
  return printed;
}
