#ifndef QEL_EXPORT_RIBBRIDGE_RIBWRITE_H
#define QEL_EXPORT_RIBBRIDGE_RIBWRITE_H

// Pieces of RIB text the element writers share: block openings and closings, the mirrored
// matrix statement, the dash piece count and walk of arcs, tori and helices, and the gathering
// of a statement's text for one write.

#include <cstddef>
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

// v as the stream's default formatting writes it, printf's "%.6g" in the C locale ("1e+08",
// "-0", "0.5"); out needs room for 32 characters. Returns the end of what was written.
QEL_EXPORT char* FormatRIBNumber(char* out, double v);

// Text gathered on the stack and written to the stream in large pieces: the writers of shapes
// that come by the million (surface triangles) write through it. Numbers take the stream's
// default formatting; a stream set to another one gets every number through WriteNumber.
class QEL_EXPORT RIBText {
 public:
  explicit RIBText(std::ostream& os);
  // Writes what is left.
  ~RIBText();
  RIBText(RIBText const&) = delete;
  RIBText& operator=(RIBText const&) = delete;

  RIBText& operator<<(char const* literal);
  RIBText& Number(double v);
  // "x y -z": a point or normal mirrored in z.
  RIBText& Mirrored(Cartesian const& p);
  // "x y z" as they are (a per-vertex colour).
  RIBText& Plain(Cartesian const& p);
  void Flush();

 private:
  std::ostream& os_;
  bool plain_;
  std::size_t used_ = 0;
  char buffer_[2048];
};

#endif
