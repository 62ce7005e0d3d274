#include "examples/ribbon_snapshot/cif_helices.h"

#include <cctype>
#include <cstdlib>
#include <map>

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text's values and tags in order: quoted values without their quotes, a text field (from a
// line that begins with ";" to the next such line) as one value, comments left out. `tag` says
// whether each is a tag or a keyword (not quoted, beginning with "_", or loop_, data_ and the
// like) rather than a value.
void Tokens(std::string const& text, std::vector<std::string>& tokens, std::vector<bool>& tag) {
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
      tokens.push_back(text.substr(i + 1, end - i - 1));
      tag.push_back(false);
      i = end + 2;
      continue;
    }
    if (c == '\'' || c == '"') {
      // A quote closes only where a blank or the end follows it.
      std::size_t end = i + 1;
      while (end < text.size() && !(text[end] == c && (end + 1 == text.size() || Blank(text[end + 1])))) ++end;
      tokens.push_back(text.substr(i + 1, end - i - 1));
      tag.push_back(false);
      i = end + 1;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !Blank(text[end])) ++end;
    std::string word = text.substr(i, end - i);
    std::string lower = word;
    for (char& l : lower) l = static_cast<char>(std::tolower(static_cast<unsigned char>(l)));
    // A value may begin as a keyword does ("globally"): only the keywords themselves are tags.
    tag.push_back(word[0] == '_' || lower == "loop_" || lower.rfind("data_", 0) == 0 || lower.rfind("save_", 0) == 0 ||
                  lower == "stop_" || lower == "global_");
    tokens.push_back(std::move(word));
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
  if (text.find("_struct_conf.") == std::string::npos && Lower(text).find("_struct_conf.") == std::string::npos)
    return helices;
  std::vector<std::string> tokens;
  std::vector<bool> tag;
  Tokens(text, tokens, tag);
  std::string const prefix = "_struct_conf.";
  auto item_of = [&](std::string const& t) {
    return Lower(t).rfind(prefix, 0) == 0 ? Lower(t.substr(prefix.size())) : std::string();
  };
  std::map<std::string, std::string> single;  // the tags given one value each, outside a loop
  for (std::size_t i = 0; i < tokens.size();) {
    if (tag[i] && Lower(tokens[i]) == "loop_") {
      std::vector<std::string> names;
      std::size_t k = i + 1;
      for (; k < tokens.size() && tag[k] && tokens[k][0] == '_'; ++k) names.push_back(item_of(tokens[k]));
      std::size_t values = k;
      while (values < tokens.size() && !tag[values]) ++values;
      bool const ours = !names.empty() && !names[0].empty();
      for (std::size_t row = k; ours && row + names.size() <= values; row += names.size()) {
        std::map<std::string, std::string> items;
        for (std::size_t n = 0; n < names.size(); ++n) items[names[n]] = tokens[row + n];
        Take(items, helices);
      }
      i = values;
    } else if (tag[i] && !item_of(tokens[i]).empty() && i + 1 < tokens.size() && !tag[i + 1]) {
      single[item_of(tokens[i])] = tokens[i + 1];
      i += 2;
    } else {
      ++i;
    }
  }
  if (!single.empty()) Take(single, helices);
  return helices;
}
