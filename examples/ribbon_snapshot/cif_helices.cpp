#include "examples/ribbon_snapshot/cif_helices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text's values and tags in order, each given to `take` with whether it is a tag or a keyword
// (not quoted, beginning with "_", or loop_, data_ and the like) rather than a value: quoted
// values without their quotes, a text field (from a line that begins with ";" to the next such
// line) as one value, comments left out. None is kept, so a large file costs no more memory.
template <class Take>
void Tokens(std::string const& text, Take take) {
  std::size_t i = 0;
  while (i < text.size()) {
    char const c = text[i];
    if (Blank(c)) {
      ++i;
      continue;
    }
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == ';' && (i == 0 || text[i - 1] == '\n')) {
      std::size_t end = text.find("\n;", i);
      if (end == std::string::npos) end = text.size();
      take(text.substr(i + 1, end - i - 1), false);
      i = end + 2;
      continue;
    }
    if (c == '\'' || c == '"') {
      // A quote closes only where a blank or the end follows it.
      std::size_t end = i + 1;
      while (end < text.size() && !(text[end] == c && (end + 1 == text.size() || Blank(text[end + 1])))) ++end;
      take(text.substr(i + 1, end - i - 1), false);
      i = end + 1;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !Blank(text[end])) ++end;
    std::string word = text.substr(i, end - i);
    std::string lower = word;
    for (char& l : lower) l = static_cast<char>(std::tolower(static_cast<unsigned char>(l)));
    // A value may begin as a keyword does ("globally"): only the keywords themselves are tags.
    bool const tag = word[0] == '_' || lower == "loop_" || lower.rfind("data_", 0) == 0 ||
                     lower.rfind("save_", 0) == 0 || lower == "stop_" || lower == "global_";
    take(std::move(word), tag);
    i = end;
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool Absent(std::string const& value) { return value.empty() || value == "?" || value == "."; }

// One struct_conf row, its items by name (lower case, after "_struct_conf.").
void Take(std::map<std::string, std::string> const& row, std::vector<CifHelix>& helices) {
  auto item = [&](char const* name) {
    auto const found = row.find(name);
    return found == row.end() ? std::string() : found->second;
  };
  if (Lower(item("conf_type_id")).rfind("helx", 0) != 0) return;
  auto either = [&](char const* author, char const* label) {
    std::string const value = item(author);
    return Absent(value) ? item(label) : value;
  };
  CifHelix h;
  h.first_chain = either("beg_auth_asym_id", "beg_label_asym_id");
  h.last_chain = either("end_auth_asym_id", "end_label_asym_id");
  std::string const first = either("beg_auth_seq_id", "beg_label_seq_id");
  std::string const last = either("end_auth_seq_id", "end_label_seq_id");
  if (Absent(h.first_chain) || Absent(h.last_chain) || Absent(first) || Absent(last)) return;
  char* end = nullptr;
  h.first = static_cast<int>(std::strtol(first.c_str(), &end, 10));
  if (*end != '\0') return;
  h.last = static_cast<int>(std::strtol(last.c_str(), &end, 10));
  if (*end != '\0') return;
  h.first_code = item("pdbx_beg_pdb_ins_code");
  h.last_code = item("pdbx_end_pdb_ins_code");
  if (Absent(h.first_code)) h.first_code.clear();
  if (Absent(h.last_code)) h.last_code.clear();
  helices.push_back(h);
}

}  // namespace

std::vector<CifHelix> CifHelices(std::string const& text) {
  std::vector<CifHelix> helices;
  std::string const prefix = "_struct_conf.";
  // Tags are read in any case: the text is searched so, without a lowered copy of it.
  auto const same = [](char c, char lower) { return std::tolower(static_cast<unsigned char>(c)) == lower; };
  if (std::search(text.begin(), text.end(), prefix.begin(), prefix.end(), same) == text.end()) return helices;
  auto item_of = [&](std::string const& t) {
    std::string const lower = Lower(t);
    return lower.rfind(prefix, 0) == 0 ? lower.substr(prefix.size()) : std::string();
  };
  // Outside a loop; a loop's tags; its values; after a struct_conf tag outside a loop, its value.
  enum { kOutside, kNames, kValues, kSingle } state = kOutside;
  std::vector<std::string> names, row;  // the loop's items (empty: another category's) and a row
  bool ours = false;
  std::string pending;  // the struct_conf item whose value comes next
  std::map<std::string, std::string> single;  // the tags given one value each, outside a loop
  Tokens(text, [&](std::string token, bool tag) {
    if (state == kNames) {
      if (tag && token[0] == '_') {
        names.push_back(item_of(token));
        return;
      }
      ours = !names.empty() && !names[0].empty();
      state = kValues;
    }
    if (state == kValues) {
      if (!tag) {
        if (!ours) return;
        row.push_back(std::move(token));
        if (row.size() < names.size()) return;
        std::map<std::string, std::string> items;
        for (std::size_t n = 0; n < names.size(); ++n) items[names[n]] = std::move(row[n]);
        Take(items, helices);
        row.clear();
        return;
      }
      row.clear();  // a row cut short is passed over
      state = kOutside;
    }
    if (state == kSingle) {
      state = kOutside;
      if (!tag) {
        single[pending] = std::move(token);
        return;
      }
    }
    if (tag && Lower(token) == "loop_") {
      names.clear();
      state = kNames;
    } else if (tag && !(pending = item_of(token)).empty()) {
      state = kSingle;
    }
  });
  if (!single.empty()) Take(single, helices);
  return helices;
}
