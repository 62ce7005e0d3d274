#ifndef QEL_XTALFILES_BRIDGE_BRIDGE_SUPPORT_H
#define QEL_XTALFILES_BRIDGE_BRIDGE_SUPPORT_H

// What the reflection and map adapters share; not exported.

#include <clipper/clipper.h>

#include <string>
#include <vector>

namespace xtalbridge {
namespace detail {

// clipper's fatal message: printed on clipper's message stream, then thrown.
[[noreturn]] void fatal(const std::string& text);

// The text of the library's last error, or "unreadable".
std::string library_error();

// The path as given when absolute, else from the working directory: the file library would
// take a bare name that is also an environment variable for that variable's value.
std::string literal_path(const std::string& path, const char* who);

// True when the operators' rotations are integer matrices of entries -1, 0 and 1 and
// determinant +-1 that generate a point group (at most 48 rotations), with finite
// translations: anything else is no crystal symmetry, and would send clipper's group expansion
// without end.
bool crystallographic(const std::vector<clipper::RTop<>>& operators);

// The space group of operators that passed crystallographic().
clipper::Spacegroup spacegroup_of(const std::vector<clipper::RTop<>>& operators);

// Longest and shortest cell edge taken (A): beyond them the reflection list or the grid would be
// sized from nonsense.
constexpr double kLongestEdge = 1.0e5;
constexpr double kShortestEdge = 1.0e-2;
// Smallest volume taken, as a fraction of a*b*c: below it the cell is flat (angles such as
// 120, 120, 120), and its reciprocal cell without bound.
constexpr double kFlattest = 1.0e-3;

// A cell of finite edges between kShortestEdge and kLongestEdge, angles strictly between 0 and
// 180 degrees and a volume of at least kFlattest of a*b*c; else false, with why it is no cell
// ("(a b c alpha beta gamma): ...") in `why`.
bool make_cell(const float values[6], clipper::Cell& cell, std::string& why);

// True when each size lies in 1 .. INT_MAX and so does their product; the product is formed
// only as far as it stays in range.
bool grid_fits(const long long sizes[3]);

// A number as a message shows it: six significant digits, never the locale's form.
std::string number_text(double value);

}  // namespace detail
}  // namespace xtalbridge

#endif
