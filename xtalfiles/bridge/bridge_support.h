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

// A cell of finite positive edges, angles strictly between 0 and 180 degrees and a positive
// volume, or false.
bool make_cell(const float values[6], clipper::Cell& cell);

}  // namespace detail
}  // namespace xtalbridge

#endif
