#ifndef QEL_PLATFORM_GL_GLPLATFORM_H
#define QEL_PLATFORM_GL_GLPLATFORM_H

// Small services the OpenGL helpers take from the desktop: the stereo probe, error messages for
// the user and the text of the last system error.

#include <string>

#include "qel_export.h"

namespace qelgl {

// Whether the X display offers a double-buffered stereo RGBA visual: 1 or 0. Without a display
// (none named, or it cannot be opened) the answer is 0. A display without GLX gets the line
// "Failed to set pixel format." (title "OpenGL application error") and 0.
QEL_EXPORT int StereoVisualAvailable();

// Stand-in for an error message box: one line "<title>: <text>" on standard error.
QEL_EXPORT void ShowErrorMessage(char const* text, char const* title);

// The calling thread's last system error code (errno) and its message text.
QEL_EXPORT int LastSystemError();
QEL_EXPORT std::string SystemErrorText(int code);

}  // namespace qelgl

#endif
