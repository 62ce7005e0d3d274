#ifndef QEL_TESTS_TEXTMATCH_H
#define QEL_TESTS_TEXTMATCH_H

// Regular expressions (ECMAScript, as std::regex reads them) for checking what a call wrote.
// They are compiled once, in the harness: <regex> costs seconds in every file that uses it.

#include <string>
#include <vector>

namespace qeltest {

// Whether the pattern matches the whole text.
bool RegexMatch(const std::string& text, const std::string& pattern);
// Whether the pattern matches somewhere in the text; the first match and its groups go to
// (*groups)[0], [1], ... when groups is given.
bool RegexSearch(const std::string& text, const std::string& pattern,
                 std::vector<std::string>* groups = nullptr);
// The text with every match replaced (std::regex_replace's format).
std::string RegexReplace(const std::string& text, const std::string& pattern, const std::string& with);

}  // namespace qeltest

#endif
