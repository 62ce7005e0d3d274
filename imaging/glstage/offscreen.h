#ifndef QEL_GLSTAGE_OFFSCREEN_H
#define QEL_GLSTAGE_OFFSCREEN_H

// Rendering targets (an off-screen buffer of any size and a handle on the on-screen context),
// the stereo probe, read-back of the current viewport into images, and small converters.

#include "imaging/pixfile/image_info.h"
#include "platform/gl/glcontext.h"
#include "qel_export.h"

// An off-screen OpenGL target: a pbuffer with 8-bit RGBA colour, a 32-bit depth buffer (or the
// deepest the driver offers) and its own context, which shares display lists and textures with
// every other context of the process.
// Construction does not make it current. When no buffer or context can be made, the reason goes
// to standard error and the process ends with exit status 1.
class QEL_EXPORT OffScreenBuffer {
 public:
  OffScreenBuffer(unsigned int width, unsigned int height);
  // Releases the context (leaving none current if it was) and the pbuffer.
  ~OffScreenBuffer();
  OffScreenBuffer(OffScreenBuffer const&) = delete;
  OffScreenBuffer& operator=(OffScreenBuffer const&) = delete;

  // 1 on success, 0 otherwise.
  int MakeCurrent();
  // The current context's viewport, as the free get_pixdata.
  image_info get_pixdata(int rgb);
  // The current viewport written as an image file, as write_pixdata; 1 on success, 0 when the
  // file could not be written.
  int Write(char const* filename, int width, int height, int rgb);

  unsigned int get_width() const { return width; }
  unsigned int get_height() const { return height; }

 private:
  // The pixel format: a configuration for the buffer and its context; reports and goes on.
  void setupPixelFormat();
  // The bitmap: a pbuffer of the buffer's size; ends the process when it cannot be made.
  void setupDIB();

  unsigned int width;
  unsigned int height;
  qelgl::PbufferContext target;
};

// The context current on the calling thread at construction, so that drawing can switch back to
// it after off-screen work.
class QEL_EXPORT OnScreenBuffer {
 public:
  OnScreenBuffer();
  // 1 on success, 0 otherwise.
  int MakeCurrent();

 private:
  qelgl::CurrentContext context;
};

// Set only by SetStereoAvailable; nothing in the library reads it.
QEL_EXPORT extern int stereo_available;

// 1 when the display offers a double-buffered stereo RGBA format, else 0 (0 without a display).
QEL_EXPORT int CheckIfStereoAvailable();
QEL_EXPORT void SetStereoAvailable(int available);
QEL_EXPORT int CheckIfAlphaAvailable();

// The current viewport's size read from window position (0, 0) as an RGB (rgb nonzero) or RGBA
// image, bottom row first.
QEL_EXPORT image_info get_pixdata(int rgb);
// The same read-back, top row first, split into YUV planes subsampled 2 x 2.
QEL_EXPORT yuv_data get_yuvdata(int rgb);
// The current viewport written top row first to a file whose format follows the name's suffix,
// scaled to width x height when both are positive. 1 on success, 0 when writing failed.
QEL_EXPORT int write_pixdata(char const* filename, int width, int height, int rgb);

// New arrays of count values converted to double or to float; the caller releases them with
// delete[]. A negative count gives an empty array.
QEL_EXPORT double* GLf2f(float const* values, int count);
QEL_EXPORT float* f2GLf(double* values, int count);

// Prints "Error: <code> <text>" for the thread's last system error (errno) to standard output
// and returns the number of characters printed.
QEL_EXPORT int Win32Error();

#endif
