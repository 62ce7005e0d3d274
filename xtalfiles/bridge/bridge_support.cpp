// What the reflection and map adapters share.

#include "xtalfiles/bridge/bridge_support.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>

#include "xtalfiles/library_err.h"

namespace xtalbridge {
namespace detail {

// Screens what a file header claims before clipper builds anything from it, and turns failures
// into clipper's exception. Operators must pass crystallographic before spacegroup_of sees them;
// make_cell and grid_fits do the same duty for cells and grid sizes. The checks only answer false,
// so that the caller can word the message and release its file before it ends in fatal.
void fatal(const std::string& text) {
  clipper::Message::message(clipper::Message_fatal(text));
  throw clipper::Message_fatal(text);  // should the message level ever not throw
}

std::string library_error() {
  // Both a zero code and a code without a text end as "unreadable".
  const char* text = zerv_errno ? zerv_strerror(zerv_errno) : nullptr;
  return text ? text : "unreadable";
}

std::string literal_path(const std::string& path, const char* who) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> cwd(4096);
  // Any failure of getcwd is retried with twice the room, from 4096 bytes up; the attempt with 2
  // MiB is the last.
  while (!getcwd(cwd.data(), cwd.size())) {
    if (cwd.size() > (1u << 20)) fatal(std::string(who) + ": cannot find the working directory for " + path);
    cwd.resize(cwd.size() * 2);
  }
  return std::string(cwd.data()) + "/" + path;
}

namespace {

using Rotation = std::array<int, 9>;

Rotation multiply(const Rotation& a, const Rotation& b) {
  Rotation c{};
  for (int r = 0; r < 3; r++)
    for (int k = 0; k < 3; k++)
      for (int j = 0; j < 3; j++) c[3 * r + k] += a[3 * r + j] * b[3 * j + k];
  return c;
}

int determinant(const Rotation& m) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

}  // namespace

bool crystallographic(const std::vector<clipper::RTop<>>& operators) {
  std::vector<Rotation> group;
  for (const clipper::RTop<>& op : operators) {
    Rotation r;
    for (int j = 0; j < 9; j++) {
      const double e = op.rot()(j / 3, j % 3);
      // Compared exactly, which also turns away a NaN, so the cast below is exact.
      if (e != -1.0 && e != 0.0 && e != 1.0) return false;
      r[j] = static_cast<int>(e);
    }
    if (std::abs(determinant(r)) != 1) return false;
    for (int j = 0; j < 3; j++)
      if (!std::isfinite(op.trn()[j])) return false;
    if (std::find(group.begin(), group.end(), r) == group.end()) group.push_back(r);
  }
  // The list grows while the loops run and their bounds are read afresh, so products of products
  // are tried too. A lone fourfold rotation r adds r2, r3 and the identity, and ends at four.
  for (size_t a = 0; a < group.size(); a++)
    for (size_t b = 0; b < group.size(); b++) {
      const Rotation c = multiply(group[a], group[b]);
      if (std::find(group.begin(), group.end(), c) != group.end()) continue;
      // One more new product would be the 49th rotation.
      if (group.size() == 48) return false;
      group.push_back(c);
    }
  return true;
}

clipper::Spacegroup spacegroup_of(const std::vector<clipper::RTop<>>& operators) {
  clipper::Spgr_descr::Symop_codes codes;
  for (const clipper::RTop<>& op : operators) codes.push_back(clipper::Symop_code(clipper::Symop(op)));
  return clipper::Spacegroup(clipper::Spgr_descr(codes));
}

std::string number_text(double value) {
  char buffer[64];
  // Trailing zeros are dropped: 100000 shows as "100000", 0.01 as "0.01" and a million as "1e+06".
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, end.ptr);
}

bool make_cell(const float values[6], clipper::Cell& cell, std::string& why) {
  std::string shown = "(";
  for (int i = 0; i < 6; i++) shown += (i ? " " : "") + number_text(values[i]);
  shown += "): ";
  // The range tests here and below are negated so that a NaN fails them.
  for (int i = 0; i < 3; i++)
    if (!(values[i] >= kShortestEdge && values[i] <= kLongestEdge)) {
      why = shown + "its edges are not all between " + number_text(kShortestEdge) + " and " +
            number_text(kLongestEdge) + " A";
      return false;
    }
  for (int i = 3; i < 6; i++)
    if (!(values[i] > 0.0f && values[i] < 180.0f)) {
      why = shown + "its angles are not all between 0 and 180 degrees";
      return false;
    }
  // The volume over a*b*c, from the angles alone.
  double c[3];
  for (int i = 0; i < 3; i++) c[i] = std::cos(values[3 + i] * clipper::Util::pi() / 180.0);
  // This is the squared fraction, so no root of a negative number is taken: 90, 90, 90 gives 1,
  // 120, 120, 120 gives 0, and 150, 150, 150, which cannot close, falls below 0.
  const double square = 1.0 - c[0] * c[0] - c[1] * c[1] - c[2] * c[2] + 2.0 * c[0] * c[1] * c[2];
  if (!(square >= kFlattest * kFlattest)) {
    why = shown + "it encloses almost no volume";
    return false;
  }
  // Assigned only after the tests above, so their refusals leave the caller's cell as it was.
  cell = clipper::Cell(clipper::Cell_descr(values[0], values[1], values[2], values[3], values[4], values[5]));
  if (!(std::isfinite(cell.volume()) && cell.volume() > 0.0)) {
    why = shown + "it encloses almost no volume";
    return false;
  }
  return true;
}

bool grid_fits(const long long sizes[3]) {
  long long product = 1;
  for (int i = 0; i < 3; i++) {
    if (sizes[i] < 1 || sizes[i] > INT_MAX) return false;
    // Dividing first avoids the overflow: for 50000 x 50000, 50000 exceeds INT_MAX / 50000 = 42949
    // and the product is never formed. The test above keeps zero out of the divisor.
    if (product > INT_MAX / sizes[i]) return false;
    product *= sizes[i];
  }
  return true;
}

}  // namespace detail
}  // namespace xtalbridge
