#ifndef QEL_PLATFORM_GL_GLCONTEXT_H
#define QEL_PLATFORM_GL_GLCONTEXT_H

// OpenGL contexts without a window system: an EGL display on Mesa's surfaceless platform,
// pbuffers and compatibility-profile contexts that all share one group of display lists and
// textures. Handles are kept opaque so that callers need no EGL or GLX headers.

#include "qel_export.h"

namespace qelgl {

// An off-screen drawing target: a pbuffer and the context that draws into it. Built in steps so
// that a caller can report each failure in its own words; the destructor releases whatever was
// made.
class QEL_EXPORT PbufferContext {
 public:
  PbufferContext() = default;
  ~PbufferContext();
  PbufferContext(PbufferContext const&) = delete;
  PbufferContext& operator=(PbufferContext const&) = delete;

  // Finds a pbuffer configuration with 8-bit red, green, blue and alpha channels and at least
  // depth_bits of depth buffer (else the deepest depth buffer offered), renderable by desktop
  // OpenGL. False when there is no EGL display or no such configuration.
  bool ChooseConfig(int depth_bits);
  // Selects desktop OpenGL (not OpenGL ES) for the contexts of this thread.
  bool BindOpenGL();
  // The pbuffer of width x height pixels; needs a configuration.
  bool CreateSurface(unsigned int width, unsigned int height);
  // A compatibility-profile context in the process-wide share group; needs a configuration.
  bool CreateContext();
  // Makes the context current on its pbuffer (releasing any GLX context of the thread first).
  bool MakeCurrent() const;

  bool has_config() const { return config_ != nullptr; }
  bool has_surface() const { return surface_ != nullptr; }
  bool has_context() const { return context_ != nullptr; }

 private:
  void* config_ = nullptr;
  void* surface_ = nullptr;
  void* context_ = nullptr;
};

// The context current on the calling thread when Record() ran, EGL or GLX, with its display and
// drawables, so that it can be made current again after drawing elsewhere.
class QEL_EXPORT CurrentContext {
 public:
  enum Kind { kNone, kEGL, kGLX };

  static CurrentContext Record();
  // Makes the recorded context current again. When nothing was current at Record(), releases
  // whatever context the thread holds now. True on success.
  bool MakeCurrent() const;

  Kind kind() const { return kind_; }
  void* context() const { return context_; }

 private:
  Kind kind_ = kNone;
  void* display_ = nullptr;
  void* draw_ = nullptr;
  void* read_ = nullptr;
  void* context_ = nullptr;
};

// An OpenGL entry point by name: GLX's lookup while a GLX context is current on the thread,
// else EGL's. Mesa answers every name, so a caller checks the extension string first.
using ProcAddress = void (*)();
QEL_EXPORT ProcAddress GetProcAddress(char const* name);

}  // namespace qelgl

#endif
