// PostScript and POV-Ray writers of the arrows.

#include "primitives/arrows.h"

// The arrow writers of their own are not here yet: until they are, these write nothing. The
// stand-alone arrows forward to their element's.
void ArrowElement::DrawPovray(QEL_POVRAY_ARGS) {}
void ArrowElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}
void DashArrowElement::DrawPovray(QEL_POVRAY_ARGS) {}
void DashArrowElement::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}

void Arrow::DrawPovray(QEL_POVRAY_ARGS) {
  ArrowElement::DrawPovray(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, v);
}

void Arrow::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  ArrowElement::DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff, yoff,
                               xscale, yscale, xscaleps, v);
}

void DashArrow::DrawPovray(QEL_POVRAY_ARGS) {
  DashArrowElement::DrawPovray(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, v);
}

void DashArrow::DrawPostScript(QEL_POSTSCRIPT_ARGS) {
  DashArrowElement::DrawPostScript(fp, quat, radius, ox, oy, oz, objrotmatrix, objorigin, xoff,
                                   yoff, xscale, yscale, xscaleps, v);
}
