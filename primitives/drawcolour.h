#ifndef QEL_PRIMITIVES_DRAWCOLOUR_H
#define QEL_PRIMITIVES_DRAWCOLOUR_H

// The two colour rules as set_draw_colour applies them, shared by the classes' overrides (inside
// glyphcore).

#include "primitives/cprimitive.h"

namespace qelcolour {

// Solids: (override or own colour, alpha).
inline void Poly(Primitive& p, float const* c) {
  if (c)
    p.set_draw_colour_poly_override(c);
  else
    p.set_draw_colour_poly();
}

// Lines and points: (override, alpha) or (own colour, 1).
inline void Line(Primitive& p, float const* c) {
  if (c)
    p.set_draw_colour_line_override(c);
  else
    p.set_draw_colour_line();
}

}  // namespace qelcolour

#endif
