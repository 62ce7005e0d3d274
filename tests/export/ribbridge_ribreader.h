#ifndef QEL_TESTS_EXPORT_RIBBRIDGE_RIBREADER_H
#define QEL_TESTS_EXPORT_RIBBRIDGE_RIBREADER_H

// A small reader of RIB text for the export's tests, standing in for a renderer: statements by
// name, their numbers, quoted strings and bracketed arrays, with the checks a renderer would
// refuse a file for.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace ribtest {

// One argument: a number, a quoted string (its escapes decoded), or a bracketed array of
// numbers or strings.
struct RibValue {
  enum Kind { kNumber, kString, kArray };
  Kind kind = kNumber;
  double number = 0.0;
  std::string text;
  std::vector<RibValue> items;

  // Moved, not copied, when a file's statements grow.
  RibValue() = default;
  RibValue(RibValue const&) = default;
  RibValue(RibValue&&) noexcept = default;
  RibValue& operator=(RibValue const&) = default;
  RibValue& operator=(RibValue&&) noexcept = default;

  bool IsNumber() const { return kind == kNumber; }
  bool IsString(std::string const& s) const { return kind == kString && text == s; }
  std::size_t size() const { return items.size(); }
};

struct RibStatement {
  std::string name;
  std::vector<RibValue> args;
  int line = 0;

  // The numbers among the arguments, in order.
  std::vector<double> Numbers() const;
  // The array that follows the quoted parameter name (such as "P"); null when there is none.
  RibValue const* Parameter(std::string const& name) const;
};

struct RibFile {
  std::vector<RibStatement> statements;
  // Empty when the text reads cleanly; else the first problem with its line.
  std::string error;

  bool ok() const { return error.empty(); }
  std::vector<RibStatement> Named(std::string const& name) const;
  std::size_t Count(std::string const& name) const;
};

// Reads RIB text. Problems reported: a value before any statement, a lower-case or unknown word,
// a number that does not parse or is not finite, an unterminated string or array, a nested
// array, an AttributeEnd (or WorldEnd, FrameEnd, TransformEnd) without its Begin, a Begin left
// open at the end, a request with other than its number of numeric arguments (Color, Opacity and
// Translate 3, Rotate 4, Cone and Disk 3, Cylinder 4, Sphere 4), and for Points and Polygon a
// "P" array whose length is not a positive multiple of 3 or a "Cs" or "N" array of another
// length than "P".
RibFile ReadRib(std::string const& text);

// The statements of a file counted by name, for files too long to hold as statements.
struct RibTally {
  std::map<std::string, std::size_t> counts;
  // As RibFile's: empty when the text reads cleanly.
  std::string error;

  bool ok() const { return error.empty(); }
  std::size_t Count(std::string const& name) const;
};

// Reads RIB text with every check of ReadRib, keeping only the counts.
RibTally TallyRib(std::string const& text);

}  // namespace ribtest

#endif
