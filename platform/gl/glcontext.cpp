#include "platform/gl/glcontext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glx.h>

#include <cstddef>
#include <vector>

namespace qelgl {
namespace {

// One display for the process, initialised on first use and never terminated: terminating it
// would destroy every context, and display lists and textures live as long as the process.
EGLDisplay SharedDisplay() {
  static EGLDisplay display = [] {
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) return EGL_NO_DISPLAY;
    return d;
  }();
  return display;
}

EGLint const kCompatibilityProfile[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};

// Every context joins the group of a hidden root context that is never destroyed, so the
// group's display lists and textures outlive any one buffer.
EGLContext ShareRoot(EGLConfig config) {
  static EGLContext root = EGL_NO_CONTEXT;
  if (root == EGL_NO_CONTEXT) {
    root = eglCreateContext(SharedDisplay(), config, EGL_NO_CONTEXT, kCompatibilityProfile);
  }
  return root;
}

// GLVND refuses to make a context of one API current while the thread holds one of the other.
void ReleaseGLX() {
  if (glXGetCurrentContext() != nullptr) glXMakeCurrent(glXGetCurrentDisplay(), None, nullptr);
}

void ReleaseEGL() {
  eglBindAPI(EGL_OPENGL_API);
  EGLDisplay d = eglGetCurrentDisplay();
  if (eglGetCurrentContext() != EGL_NO_CONTEXT && d != EGL_NO_DISPLAY) {
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
}

// Makes an EGL context current, letting go of the thread's GLX context first.
bool MakeEGLCurrent(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context) {
  ReleaseGLX();
  eglBindAPI(EGL_OPENGL_API);
  return eglMakeCurrent(display, draw, read, context) == EGL_TRUE;
}

}  // namespace

PbufferContext::~PbufferContext() {
  EGLDisplay d = SharedDisplay();
  if (context_ != nullptr) {
    eglBindAPI(EGL_OPENGL_API);
    // A current context would only be marked for deletion and stay usable by accident.
    if (eglGetCurrentContext() == context_) {
      eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(d, static_cast<EGLContext>(context_));
  }
  if (surface_ != nullptr) eglDestroySurface(d, static_cast<EGLSurface>(surface_));
}

bool PbufferContext::ChooseConfig(int depth_bits) {
  EGLDisplay d = SharedDisplay();
  if (d == EGL_NO_DISPLAY) return false;
  auto attributes = [](int depth) {
    return std::vector<EGLint>{EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                               EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                               EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, depth,
                               EGL_NONE};
  };
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (eglChooseConfig(d, attributes(depth_bits).data(), &config, 1, &count) && count > 0) {
    config_ = config;
    return true;
  }
  // Many drivers stop at 24 bits of depth. As a desktop pixel-format choice would, settle for
  // the deepest depth buffer there is rather than none at all.
  std::vector<EGLint> const any_depth = attributes(1);
  if (!eglChooseConfig(d, any_depth.data(), nullptr, 0, &count) || count < 1) return false;
  std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
  if (!eglChooseConfig(d, any_depth.data(), configs.data(), count, &count)) return false;
  EGLint deepest = 0;
  for (EGLint k = 0; k < count; ++k) {
    EGLint depth = 0;
    if (eglGetConfigAttrib(d, configs[k], EGL_DEPTH_SIZE, &depth) && depth > deepest) {
      deepest = depth;
      config_ = configs[k];
    }
  }
  return config_ != nullptr;
}

bool PbufferContext::BindOpenGL() { return eglBindAPI(EGL_OPENGL_API) == EGL_TRUE; }

bool PbufferContext::CreateSurface(unsigned int width, unsigned int height) {
  if (config_ == nullptr) return false;
  EGLint const attributes[] = {EGL_WIDTH, static_cast<EGLint>(width),
                               EGL_HEIGHT, static_cast<EGLint>(height), EGL_NONE};
  EGLSurface s = eglCreatePbufferSurface(SharedDisplay(), static_cast<EGLConfig>(config_), attributes);
  if (s == EGL_NO_SURFACE) return false;
  surface_ = s;
  return true;
}

bool PbufferContext::CreateContext() {
  if (config_ == nullptr || !BindOpenGL()) return false;
  EGLConfig config = static_cast<EGLConfig>(config_);
  EGLContext root = ShareRoot(config);
  if (root == EGL_NO_CONTEXT) return false;
  EGLContext c = eglCreateContext(SharedDisplay(), config, root, kCompatibilityProfile);
  if (c == EGL_NO_CONTEXT) return false;
  context_ = c;
  return true;
}

bool PbufferContext::MakeCurrent() const {
  if (context_ == nullptr) return false;
  EGLSurface s = static_cast<EGLSurface>(surface_);
  return MakeEGLCurrent(SharedDisplay(), s, s, static_cast<EGLContext>(context_));
}

CurrentContext CurrentContext::Record() {
  CurrentContext r;
  eglBindAPI(EGL_OPENGL_API);
  if (EGLContext c = eglGetCurrentContext(); c != EGL_NO_CONTEXT) {
    r.kind_ = kEGL;
    r.context_ = c;
    r.display_ = eglGetCurrentDisplay();
    r.draw_ = eglGetCurrentSurface(EGL_DRAW);
    r.read_ = eglGetCurrentSurface(EGL_READ);
  } else if (GLXContext g = glXGetCurrentContext(); g != nullptr) {
    r.kind_ = kGLX;
    r.context_ = g;
    r.display_ = glXGetCurrentDisplay();
    r.draw_ = reinterpret_cast<void*>(glXGetCurrentDrawable());
    r.read_ = reinterpret_cast<void*>(glXGetCurrentReadDrawable());
  }
  return r;
}

bool CurrentContext::MakeCurrent() const {
  switch (kind_) {
    case kEGL:
      return MakeEGLCurrent(static_cast<EGLDisplay>(display_), static_cast<EGLSurface>(draw_),
                            static_cast<EGLSurface>(read_), static_cast<EGLContext>(context_));
    case kGLX:
      ReleaseEGL();
      return glXMakeContextCurrent(static_cast<Display*>(display_),
                                   reinterpret_cast<GLXDrawable>(draw_),
                                   reinterpret_cast<GLXDrawable>(read_),
                                   static_cast<GLXContext>(context_)) == True;
    case kNone:
      break;
  }
  ReleaseGLX();
  ReleaseEGL();
  return true;
}

ProcAddress GetProcAddress(char const* name) {
  if (name == nullptr) return nullptr;
  if (glXGetCurrentContext() != nullptr) {
    return glXGetProcAddressARB(reinterpret_cast<GLubyte const*>(name));
  }
  return eglGetProcAddress(name);
}

}  // namespace qelgl
