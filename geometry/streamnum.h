#ifndef QEL_GEOMETRY_STREAMNUM_H
#define QEL_GEOMETRY_STREAMNUM_H

// Locale-independent number output for the geometry writers.

#include <iosfwd>

#include "qel_export.h"

// The room FormatDoubleC takes at out; its longest text ("-1.79769e+308") is shorter.
inline constexpr int kFormattedDoubleMax = 24;

// Whether os writes doubles in the default form, printf's "%.6g": no flags forcing a form, a
// sign, a point or capitals, precision 6 and no width. FormatDoubleC writes that form.
QEL_EXPORT bool WritesDefaultDoubles(std::ostream const& os);

// Writes v at out as printf's "%.6g" in the C locale (what `os << v` writes with a stream's
// default flags), without a terminator, and returns the end of the text. It may use all of
// kFormattedDoubleMax bytes at out.
QEL_EXPORT char* FormatDoubleC(char* out, double v);

// Writes v to os exactly as `os << v` would with os's current flags, width, precision and fill,
// but always in the C locale form (decimal point '.', no digit grouping), whatever locale the
// stream is imbued with. Resets the width to 0 as formatted output does.
QEL_EXPORT void WriteDoubleC(std::ostream& os, double v);

// The n values of v in that form joined by single blanks; a width set on os applies to the
// first value only.
QEL_EXPORT void WriteDoublesC(std::ostream& os, double const* v, int n);

#endif
