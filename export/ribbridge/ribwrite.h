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
#include "geometry/streamnum.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

// The indent, "ConcatTransform [ " and the sixteen elements of S M S (S = diag(1, 1, -1, 1)),
// each followed by a blank, then "  ]\n". Nothing for a matrix that is not 4 x 4.
QEL_EXPORT void WriteRIBMatrix(std::ostream& os, matrix const& m, char const* indent = "\t\t\t");
// AttributeBegin, the primitive's Color and Opacity, Translate to the centre (z mirrored), and
// the element matrix when one is given.
QEL_EXPORT void WriteRIBOpening(std::ostream& os, Primitive const& p, Cartesian const& centre,
                                matrix const* element);
// "\n\t\tAttributeEnd\n\n".
QEL_EXPORT void WriteRIBClosing(std::ostream& os);
// The three values joined by blanks, then "\n".
void WriteRIBThree(std::ostream& os, double a, double b, double c);

// Dash pieces per turn on a centre circle of the radius: the dashes that fit, at least 1 and at
// most 360, raised to the next divisor of 360; a count that is not finite gives 360.
QEL_EXPORT int RIBPieceCount(double radius, double dashLength);
// Walks the range of the sweep from its low end in pieces of 360 / n degrees, the last one cut
// at the range's end, below the limit; visit(a0, a1, drawn) with drawn for every piece when not
// dashed, else for the odd pieces.
QEL_EXPORT void RIBPieceWalk(double start, double sweep, int n, double limit, bool dashed,
                             std::function<void(double, double, bool)> const& visit);

// Text gathered on the stack and written to the stream in large pieces: the writers of shapes
// that come by the million (surface triangles) write through it. Numbers take the stream's
// default formatting; a stream set to another one gets every number through WriteDoubleC.
// Inline, so that the writers' many small appends cost no calls.
class RIBText {
 public:
  explicit RIBText(std::ostream& os) : os_(os), plain_(WritesDefaultDoubles(os)) {}
  // Writes what is left.
  ~RIBText() { Flush(); }
  RIBText(RIBText const&) = delete;
  RIBText& operator=(RIBText const&) = delete;

  // A literal, its length known at compile time.
  template <std::size_t N>
  RIBText& operator<<(char const (&literal)[N]) {
    return Append(literal, N - 1);
  }
  RIBText& Append(char const* text, std::size_t n) {
    if (n > kSize - used_) {
      Flush();
      if (n > kSize) {
        os_.write(text, static_cast<std::streamsize>(n));
        return *this;
      }
    }
    for (std::size_t i = 0; i < n; ++i) buffer_[used_ + i] = text[i];
    used_ += n;
    return *this;
  }
  RIBText& Number(double v) {
    if (!plain_) return Slow(v);
    if (kSize - used_ < kFormattedDoubleMax) Flush();
    used_ = static_cast<std::size_t>(FormatDoubleC(buffer_ + used_, v) - buffer_);
    return *this;
  }
  // "x y -z": a point or normal mirrored in z.
  RIBText& Mirrored(Cartesian const& p) {
    Number(p.x) << " ";
    Number(p.y) << " ";
    return Number(-p.z);
  }
  // "x y z" as they are (a per-vertex colour).
  RIBText& Plain(Cartesian const& p) {
    Number(p.x) << " ";
    Number(p.y) << " ";
    return Number(p.z);
  }
  void Flush() {
    if (used_ > 0) os_.write(buffer_, static_cast<std::streamsize>(used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t kSize = 2048;
  RIBText& Slow(double v);

  std::ostream& os_;
  bool plain_;
  std::size_t used_ = 0;
  char buffer_[kSize];
};

inline RIBText& RIBText::Slow(double v) {
  Flush();
  WriteDoubleC(os_, v);
  return *this;
}

#endif
