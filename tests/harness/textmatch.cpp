/*
 * Wraps std::regex for the tests; each call compiles its pattern anew, and a malformed pattern
 * throws std::regex_error.
 */
#include "tests/harness/textmatch.h"

#include <regex>

namespace qeltest {

namespace {

std::vector<std::string> Groups(const std::smatch& m) {
  std::vector<std::string> groups;
  // The match holds iterators into the searched text, so groups are copied out; one that took no
  // part becomes an empty string.
  for (const auto& g : m) groups.push_back(g.str());
  return groups;
}

}  // namespace

bool RegexMatch(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

bool RegexSearch(const std::string& text, const std::string& pattern, std::vector<std::string>* groups) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return false;
  if (groups) *groups = Groups(m);
  return true;
}

std::string RegexReplace(const std::string& text, const std::string& pattern, const std::string& with) {
  return std::regex_replace(text, std::regex(pattern), with);
}

}  // namespace qeltest
