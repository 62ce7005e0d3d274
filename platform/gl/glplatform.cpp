/*
 * Checks whether the X display can give a stereo visual, prints error lines to standard error and
 * turns errno codes into text. The stereo probe reports a display without GLX through the same
 * printing call.
 */
#include "platform/gl/glplatform.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qelgl {

int StereoVisualAvailable() {
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  int result = 0;
  int error_base = 0;
  int event_base = 0;
  if (!glXQueryExtension(display, &error_base, &event_base)) {
    ShowErrorMessage("Failed to set pixel format.", "OpenGL application error");
  } else {
    // The boolean attributes stand alone here without values, and None ends the list.
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_STEREO, None};
    if (XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes)) {
      result = 1;
      XFree(visual);
    }
  }
  XCloseDisplay(display);
  return result;
}

void ShowErrorMessage(char const* text, char const* title) {
  std::fprintf(stderr, "%s: %s\n", title, text);
  std::fflush(stderr);
}

// Call this before another library call can overwrite errno.
int LastSystemError() { return errno; }

std::string SystemErrorText(int code) {
  char buffer[256];
  // GNU strerror_r: returns the text, which need not be in the buffer.
  return strerror_r(code, buffer, sizeof buffer);
}

}  // namespace qelgl
