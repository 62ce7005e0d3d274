#ifndef QEL_EXPORT_RIBBRIDGE_RIBWRITE_H
#define QEL_EXPORT_RIBBRIDGE_RIBWRITE_H

// Pieces of RIB text the element writers share: block openings and closings, the mirrored
// matrix statement, and the dash piece count and walk of arcs, tori and helices.

#include <functional>
#include <ostream>

#include "geometry/cartesian.h"
#include "geometry/matrix.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

// "\t\t\tConcatTransform [ " and the sixteen elements of S M S (S = diag(1, 1, -1, 1)), each
// followed by a blank, then "  ]\n". Nothing for a matrix that is not 4 x 4.
QEL_EXPORT void WriteRIBMatrix(std::ostream& os, matrix const& m);
// AttributeBegin, the primitive's Color and Opacity, Translate to the centre (z mirrored), and
// the element matrix when one is given.
QEL_EXPORT void WriteRIBOpening(std::ostream& os, Primitive const& p, Cartesian const& centre,
                                matrix const* element);
// "\n\t\tAttributeEnd\n\n".
QEL_EXPORT void WriteRIBClosing(std::ostream& os);

// Dash pieces per turn on a centre circle of the radius: the dashes that fit, at least 1 and at
// most 360, raised to the next divisor of 360; a count that is not finite gives 360.
QEL_EXPORT int RIBPieceCount(double radius, double dashLength);
// Walks the range of the sweep from its low end in pieces of 360 / n degrees, the last one cut
// at the range's end, below the limit; visit(a0, a1, drawn) with drawn for every piece when not
// dashed, else for the odd pieces.
QEL_EXPORT void RIBPieceWalk(double start, double sweep, int n, double limit, bool dashed,
                             std::function<void(double, double, bool)> const& visit);

#endif
