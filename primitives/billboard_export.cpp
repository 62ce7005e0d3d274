// PostScript and POV-Ray writers of the image billboards.

#include "primitives/billboard.h"

// The billboard's own writers are not here yet: until they are, these write nothing.
void BillBoard::DrawPovray(QEL_POVRAY_ARGS) {}
void BillBoard::DrawPostScript(QEL_POSTSCRIPT_ARGS) {}
