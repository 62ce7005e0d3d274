#ifndef QEL_PRIMITIVES_WINDOWQUAD_H
#define QEL_PRIMITIVES_WINDOWQUAD_H

// The drawing steps the image billboards share: a textured quad fixed in the window, its
// lower-left corner at window fractions, laid over the scene with the matrices of the moment.
// Each billboard keeps its own texture making and blending between the steps.

#include "qel_export.h"

namespace qelwindowquad {

// Clip planes 0 and 1 off for the draw. In GL_LINE polygon mode nothing is drawn: the planes
// are on again and the result is false.
QEL_EXPORT bool Begin();
// Clip planes 0 and 1 on again.
QEL_EXPORT void End();

// Texturing and blending on, lighting off, fog off with its attributes saved.
QEL_EXPORT void EnterTexturing();
// The model-view matrix back, depth testing and lighting on, blending and texturing off, the
// blend function back to source alpha, the fog attributes restored.
QEL_EXPORT void LeaveTexturing();

// A quad in eye coordinates, in front of the near plane.
struct Corners {
  double x0, y0, x1, y1, z;
};
// Saves the model-view matrix and loads the identity. The quad has its lower-left corner at the
// window fractions (x, y) and spans the fractions `width` and `height` of the view, magnified as
// the current projection magnifies the captured one.
QEL_EXPORT Corners EnterWindow(double x, double y, double width, double height);
// The quad with texture coordinates (0, 0) to (1, 1), counter-clockwise from (x0, y0).
QEL_EXPORT void Quad(Corners const& c);

}  // namespace qelwindowquad

#endif
