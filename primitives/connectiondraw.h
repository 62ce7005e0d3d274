#ifndef QEL_PRIMITIVES_CONNECTIONDRAW_H
#define QEL_PRIMITIVES_CONNECTIONDRAW_H

// Labelled point pairs (distances, contacts, hydrogen bonds, vectors) drawn in one style and
// one colour, each optionally labelled at its midpoint or at either end.

#include <string>
#include <vector>

#include "geometry/simpleconnection.h"
#include "qel_export.h"

class Displayobject;

// Styles: 1 lines, 2 dashed lines, 3 line arrows, 4 dashed line arrows (head at the second
// end), 5 cylinders (radius width x 0.02), 6 cylinders with a cone head over the last 30
// percent, 8 dashed cylinders; others draw nothing. Label modes: 0 none, 1 midpoint, 3 second
// end, others first end. The colour is r, g, b, alpha; missing values read as 1.
// Elements go into one line and one poly collection, added only when they received something;
// labels are size 18 unless a font size is given, and "", "default" and "complement" give the
// default colour against the background.
QEL_EXPORT void DrawSimpleConnection(Displayobject& obj, std::vector<SimpleConnection> const& lines,
                                     std::vector<double> const& colour, int style, int width,
                                     int labelMode, std::string const& labelColour,
                                     std::string const& family, std::string const& weight,
                                     std::string const& slant, std::string const& size);
// The pairs whose ID is in the filter (every pair for an empty filter), as stand-alone
// primitives; every font property is set, an empty size as 0.
QEL_EXPORT void DrawSimpleConnection(Displayobject& obj, std::vector<SimpleConnection> const& lines,
                                     std::vector<double> const& colour, int style, int width,
                                     int labelMode, std::string const& labelColour,
                                     std::string const& family, std::string const& weight,
                                     std::string const& slant, std::string const& size,
                                     std::vector<int> const& ids, std::vector<int> const& filter);

#endif
