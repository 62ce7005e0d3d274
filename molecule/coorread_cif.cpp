// The mmCIF text passes of the coordinate reading: the tokens, the atom_site ids, the dates, the
// auth twins, the long text fields read short, the bounds on mmdb2's one parse, and the hand-over
// of that parse to mmdb2's model.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "molecule/coorread.h"
#include "molecule/coorread_text.h"

namespace coorread_detail {

namespace {

// mmCIF text: the atom_site loop's ids made whole numbers where they are not, its model numbers
// bounded.
struct Token {
  size_t begin, end;  // the token's bytes, quotes included
  int line;
  bool quoted;
};

// The tokens of mmCIF text, one at a time.
class CifTokens {
 public:
  explicit CifTokens(std::string const& text) : text_(text) {}
  bool Next(Token& token) {
    char const* const p = text_.data();
    size_t const n = text_.size();
    while (i_ < n) {
      char const c = p[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
        lineStart_ = true;
        continue;
      }
      if (Blank(c)) {
        ++i_;
        continue;
      }
      if (c == '#') {
        void const* const end = std::memchr(p + i_, '\n', n - i_);
        i_ = end ? size_t(static_cast<char const*>(end) - p) : n;
        continue;
      }
      size_t const begin = i_;
      int const startLine = line_;
      if (c == ';' && lineStart_) {
        // A text field runs to the next line that starts with ';'.
        size_t const close = text_.find("\n;", i_ + 1);
        size_t const stop = close == std::string::npos ? n : close + 2;
        line_ += int(std::count(p + i_, p + stop, '\n'));
        i_ = stop;
        lineStart_ = false;
        token = {begin, stop, startLine, true};
        return true;
      }
      lineStart_ = false;
      if (c == '\'' || c == '"') {
        // A quote closes only before a blank or the end of the line.
        size_t k = i_ + 1;
        while (k < n && p[k] != '\n' && !(p[k] == c && (k + 1 == n || Blank(p[k + 1])))) ++k;
        i_ = k < n && p[k] == c ? k + 1 : k;
        token = {begin, i_, startLine, true};
        return true;
      }
      while (i_ < n && !Blank(p[i_])) ++i_;
      token = {begin, i_, startLine, false};
      return true;
    }
    return false;
  }

 private:
  std::string const& text_;
  size_t i_ = 0;
  int line_ = 1;
  bool lineStart_ = true;
};

// Whether a token is one of the words that end a loop's values: a tag, loop_, stop_, global_, or
// a data block or save frame heading.
bool Reserved(std::string const& text, Token const& t) {
  if (t.quoted) return false;
  std::string_view const w(text.data() + t.begin, t.end - t.begin);
  if (w[0] == '_') return true;
  // Most values are none of these by their first letter.
  if (w.size() < 5 || !std::memchr("lLsSgGdD", w[0], 8)) return false;
  return SameWord(w, "loop_") || SameWord(w, "stop_") || SameWord(w, "global_") ||
         StartsWithWord(w, "data_") || StartsWithWord(w, "save_");
}

std::string_view Word(std::string const& text, Token const& t) { return {text.data() + t.begin, t.end - t.begin}; }

bool IsTag(std::string const& text, Token const& t) { return !t.quoted && text[t.begin] == '_'; }

bool IsLoop(std::string const& text, Token const& t) { return !t.quoted && SameWord(Word(text, t), "loop_"); }

// mmdb2 reads a line of mmCIF text into a buffer that holds kCifLine characters; of a longer
// line of text in memory, as the reading hands it over, it passes over what stands past them (an
// atom_site loop written many rows to a line is then refused as inconsistent, at the loop's end,
// and a value cut short or an item lost may go unnoticed).
constexpr size_t kCifLine = 4095;

// Whether a reserved word may stand in the text in other than lower case: a word of letters
// ending in '_' that is one of them in some case but not in lower case. Most texts hold none,
// and are then spared a walk over their tokens.
bool UpperReservedWord(std::string const& text) {
  char const* const p = text.data();
  size_t const n = text.size();
  for (char const* at = static_cast<char const*>(std::memchr(p, '_', n)); at;
       at = static_cast<char const*>(std::memchr(at + 1, '_', size_t(p + n - at - 1)))) {
    size_t const end = size_t(at - p) + 1;
    for (char const* word : {"loop_", "data_", "save_", "stop_", "global_"}) {
      size_t const length = std::strlen(word);
      if (end < length || (end > length && !Blank(p[end - length - 1]))) continue;
      std::string_view const w(p + end - length, length);
      if (SameWord(w, word) && w != word) return true;
    }
  }
  return false;
}

// CIF's reserved words are the same in any case, but mmdb2 knows them only in lower case (it
// refuses LOOP_ and takes no DATA_ line for a data block): each is written in lower case where it
// stands outside quotes and text fields, a heading's block or frame name as it was. False when
// none stood otherwise.
bool LowerReservedWords(std::string& text) {
  if (!UpperReservedWord(text)) return false;
  bool changed = false;
  CifTokens tokens(text);
  Token t{};
  while (tokens.Next(t)) {
    if (t.quoted || text[t.begin] == '_' || !Reserved(text, t)) continue;
    std::string_view const w = Word(text, t);
    size_t const n = StartsWithWord(w, "data_") || StartsWithWord(w, "save_") ? 5 : w.size();
    for (size_t i = t.begin; i < t.begin + n; ++i) {
      char const lower = char(std::tolower(static_cast<unsigned char>(text[i])));
      changed = changed || lower != text[i];
      text[i] = lower;
    }
  }
  return changed;
}

// mmdb2 ends a line at a line feed, at a carriage return and line feed together, and at a lone
// carriage return. A text whose every carriage return stands before a line feed is its lines
// with line feeds alone, values and all, and is made so: the passes here then see its lines as
// mmdb2 does.
void DropReturnsBeforeFeeds(std::string& text) {
  size_t const first = text.find('\r');
  if (first == std::string::npos) return;
  for (size_t at = first; at != std::string::npos; at = text.find('\r', at + 1))
    if (at + 1 == text.size() || text[at + 1] != '\n') return;
  text.erase(std::remove(text.begin() + std::ptrdiff_t(first), text.end(), '\r'), text.end());
}

// mmdb2 copies a tag's item name (the part after the first '.'), unbounded, into a 100-byte
// buffer on its stack while it reads a loop or an item (mmdb::mmcif::Data::GetLoop and
// GetDataItem; 100 is the size they give their own checked copies into that buffer, which the
// headers do not declare), so 99 characters is the longest item name it takes.
constexpr size_t kMaxCifItemName = 99;

// The _atom_site items mmdb2 copies into fixed arrays of its atoms and residues, and the longest
// value it takes for each. The arrays are those of mmdb_defs.h: ResName char[20], ChainID and
// InsCode char[10], AtomName, AltLoc and SegID char[20], Element char[10]. mmdb2 passes names
// through copies one character short of the array that it does not always end (a residue name
// of 19 characters or a chain id of 9 aborts it at times), so each bound is the array's size
// less two.
struct CifField {
  char const* tag;
  size_t longest;
};
constexpr CifField kCifFields[] = {
    {"_atom_site.label_comp_id", 18}, {"_atom_site.auth_comp_id", 18},   {"_atom_site.label_asym_id", 8},
    {"_atom_site.auth_asym_id", 8},   {"_atom_site.pdbx_PDB_ins_code", 8}, {"_atom_site.label_atom_id", 18},
    {"_atom_site.auth_atom_id", 18},  {"_atom_site.label_alt_id", 18},  {"_atom_site.segment_id", 18},
    {"_atom_site.type_symbol", 8},
};

// A value mmdb2 fails to read as a number it reports in CIFErrorLocation (char[200],
// mmdb_utils.h) as "loop <tag> row <row> data <value>" or "structure <tag> data <value>", with no
// bound: the tag, a row number of up to 11 characters and the value must fit the array.
constexpr size_t kMaxReported = 200 - 1 - (sizeof "loop " - 1) - (sizeof " row " - 1) - 11 - (sizeof " data " - 1);

// The categories mmdb2 reads numbers from (their names are in the library).
constexpr char const* kMmdbCategories[] = {
    "_atom_site",          "_atom_site_anisotrop",  "_atom_sites",          "_audit_author",
      "_cell",               "_chem_comp",            "_citation",            "_database_pdb_caveat",
      "_database_pdb_matrix", "_database_pdb_rev",    "_database_pdb_tvect",  "_entity",
      "_exptl",              "_ndb_database_pdb_obs_spr", "_ndb_database_remark", "_ndb_nonstandard_list",
      "_ndb_poly_seq_scheme", "_pdbx_poly_seq_scheme", "_refine",             "_struct_asym",
      "_struct_conf",        "_struct_conn",          "_struct_linkr",        "_struct_ncs_oper",
      "_struct_ref",         "_struct_ref_seq",       "_struct_ref_seq_dif",  "_struct_sheet",
      "_struct_sheet_hbond", "_struct_sheet_order",   "_struct_sheet_range",  "_symmetry",
  };
// The _atom_site items mmdb2 reads as numbers: of that category, only a value of these is
// reported (the others it reads as names, or not at all).
constexpr char const* kAtomSiteNumbers[] = {
    "id",          "label_entity_id", "label_seq_id",   "auth_seq_id",        "Cartn_x",
    "Cartn_y",     "Cartn_z",         "Cartn_x_esd",    "Cartn_y_esd",        "Cartn_z_esd",
    "occupancy",   "occupancy_esd",   "B_iso_or_equiv", "B_iso_or_equiv_esd", "pdbx_formal_charge",
    "pdbx_PDB_model_num",
};
// The categories it reads text only from.
constexpr char const* kMmdbTextCategories[] = {"_database", "_struct", "_struct_keywords"};

// The longest value of a tag of those categories; free-text items mmdb2 reads as text only, and
// other categories not at all.
size_t ReportedLongest(std::string const& tag) {
  static char const* const texts[] = {"text",     "details",     "title",   "name",       "description",
                                      "abbrev",   "keywords",    "formula", "one_letter", "synonyms"};
  size_t const dot = tag.find('.');
  if (dot == std::string::npos) return std::string::npos;
  std::string const category = tag.substr(0, dot);
  std::string item = tag.substr(dot + 1);
  for (char& c : item) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (char const* t : texts)
    if (item.find(t) != std::string::npos) return std::string::npos;
  if (SameWord(category, "_atom_site") &&
      std::none_of(std::begin(kAtomSiteNumbers), std::end(kAtomSiteNumbers),
                   [&](char const* number) { return SameWord(item, number); }))
    return std::string::npos;
  for (char const* c : kMmdbCategories)
    if (SameWord(category, c)) return tag.size() < kMaxReported ? kMaxReported - tag.size() : 0;
  return std::string::npos;
}

// A tag as a message shows it: printable, and cut short when long.
std::string Shown(std::string const& tag) {
  std::string shown;
  for (char c : tag.substr(0, 40)) shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
  return tag.size() > 40 ? shown + "..." : shown;
}

}  // namespace

// mmCIF text: every tag with an item name mmdb2 holds. A tag is taken wherever a "_" stands in a
// word (mmdb2 reads one straight after "loop_", and it and the tokens here need not agree on where
// a text field or a quoted value ends); mmdb2 ends a word at a blank, a tab or the end of the
// line, not at a carriage return.
bool TagsFit(std::string const& path, std::string const& text, std::string& refusal) {
  auto ends = [](char c) { return c <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\0'); };
  char const* const p = text.data();
  size_t const n = text.size();
  for (size_t i = 0; i < n;) {
    if (ends(p[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && !ends(p[end])) ++end;
    // Only a word longer than the longest item name can hold one past it.
    if (end - i > kMaxCifItemName + 1) {
      size_t const tag = size_t(std::find(p + i, p + end, '_') - p);
      size_t const dot = size_t(std::find(p + tag, p + end, '.') - p);
      if (dot < end && end - dot - 1 > kMaxCifItemName) {
        int const line = 1 + int(std::count(p, p + i, '\n'));
        refusal = path + ": line " + std::to_string(line) + ": the item name of tag " +
                  Shown(text.substr(tag, end - tag)) + " is " + std::to_string(end - dot - 1) +
                  " characters long, more than " + std::to_string(kMaxCifItemName);
        return false;
      }
    }
    i = end;
  }
  return true;
}

namespace {

// The line of mmCIF text on which a value of the category first stands after the category's
// name, for messages about values mmdb2's own reading of the text found.
int LineOf(std::string const& text, std::string const& category, std::string const& value) {
  size_t from = text.find(category);
  size_t at = text.find(value, from == std::string::npos ? 0 : from);
  if (at == std::string::npos) at = from == std::string::npos ? 0 : from;
  return 1 + int(std::count(text.begin(), text.begin() + std::min(at, text.size()), '\n'));
}

template <typename Loop, typename Visit>
void ForEachCifValue(std::string const& text, Loop loop, Visit visit);

// The line of mmCIF text on which row `row` of the loop with tag `tag` starts, or 0 when the
// text's values do not reach it.
int LineOfRow(std::string const& text, std::string const& tag, int row) {
  int line = 0, seen = 0;
  ForEachCifValue(text, [](std::vector<std::string_view> const&) {}, [&](std::string_view t, Token const& token, size_t, size_t) {
    if (line == 0 && SameWord(t, tag.c_str()) && seen++ == row) line = token.line;
  });
  return line;
}

// The line of the file a line of the text stood on, by the file's line of each line of the text
// (none when they are the same); 0 stays 0.
struct FileLines {
  std::vector<int> const& lines;
  int operator()(int line) const { return line > 0 && size_t(line) <= lines.size() ? lines[size_t(line) - 1] : line; }
};

// mmdb2 keeps a compound per chem_comp row by its id and crashes on a second row whose id it
// already holds (a repeated id, or two rows with none: ".", "?" or no id column); such a loop is
// refused. Ids differing only in case are two compounds to it.
bool CompoundsDistinct(std::string const& path, std::string const& text, mmdb::mmcif::PLoop loop,
                       FileLines const& fileLine, std::string& refusal) {
  int id = -1;
  for (int c = 0; c < loop->GetNofTags(); ++c)
    if (loop->GetTag(c) && SameWord(loop->GetTag(c), "id")) id = c;
  std::unordered_set<std::string> seen;
  for (int r = 0; r < loop->GetLoopLength(); ++r) {
    char const* field = id >= 0 ? loop->GetField(r, id) : nullptr;
    std::string value = field ? field : "";
    if (value == mmdb::mmcif::CIF_NODATA_DOT_FIELD || value == mmdb::mmcif::CIF_NODATA_QUESTION_FIELD) value.clear();
    if (seen.insert(value).second) continue;
    // The line of the repeated row, by its id or its first value.
    char const* const tag = loop->GetTag(id >= 0 ? id : 0);
    int const line = fileLine(LineOfRow(text, std::string("_chem_comp.") + (tag ? tag : ""), r));
    refusal = path + ": line " + std::to_string(line) + ": " +
              (value.empty() ? std::string("more than one _chem_comp row without an id")
                             : "_chem_comp.id " + Shown(value) + " stands in more than one row");
    return false;
  }
  return true;
}

}  // namespace

// mmdb2's reading of the first data block of mmCIF text into `data`, as its own mmCIF reading
// makes it (mmdb::Root::ReadCIFASCII): mmdb2's return code, the line it read last in `window`
// and its count in `lines`.
int ParseCif(std::string const& text, mmdb::mmcif::Data& data, std::vector<char>& window, int& lines,
             bool printWarnings) {
  mmdb::io::File file;
  // mmdb2 reads a memory file without writing to it; the text ends in a NUL as its pool must.
  file.assign(static_cast<mmdb::word>(text.size()), 0, const_cast<char*>(text.data()));
  if (!file.reset(true)) return mmdb::mmcif::CIFRC_CantOpenFile;
  data.SetStopOnWarning(true);
  data.SetPrintWarnings(printWarnings);
  // mmdb2 reads lines into the caller's window without being told its size; its own is
  // Root::S, far smaller than this.
  window.assign(65536, '\0');
  lines = 0;
  int const rc = data.ReadMMCIFData(file, window.data(), lines);
  file.shut();
  return rc;
}

// mmCIF text: values past what mmdb2 holds, too many chains and dates it cannot read refused. The
// values are those of mmdb2's own reading of the first data block (`data`, read with return code
// `rc`), with the settings of its coordinate reading, so that they are the ones it then puts in
// its atoms, whatever it makes of quotes, tabs and text fields. Lines are those of `text`, or the
// file's each stands for in `lineNumbers`.
bool BoundCif(std::string const& path, std::string const& text, mmdb::mmcif::Data& data, int rc,
              std::vector<int> const& lineNumbers, std::string& refusal) {
  FileLines const fileLine{lineNumbers};
  // mmdb2 makes no model from a block it did not read cleanly.
  if (rc != mmdb::mmcif::CIFRC_Ok) return true;

  auto where = [&](std::string const& category, std::string const& value) {
    return path + ": line " + std::to_string(fileLine(LineOf(text, category, value))) + ": ";
  };
  // What a column may hold: whether it is a date, and its longest value.
  struct Bound {
    std::string tag;
    bool date;
    size_t longest;
  };
  auto bound = [&](std::string const& category, std::string const& item) {
    Bound b{category + "." + item, SameWord(item, "date") || SameWord(item, "date_original"), std::string::npos};
    b.longest = ReportedLongest(b.tag);
    for (CifField const& f : kCifFields)
      if (SameWord(b.tag, f.tag)) b.longest = std::min(b.longest, f.longest);
    return b;
  };
  // Most values are plainly within their bound: those are passed at once.
  auto within = [](Bound const& b, char const* field) {
    return !field || (!b.date && (b.longest == std::string::npos || strnlen(field, b.longest + 1) <= b.longest));
  };
  auto fits = [&](std::string const& category, Bound const& b, char const* field) {
    if (within(b, field)) return true;
    std::string const v = field;
    if (v == mmdb::mmcif::CIF_NODATA_DOT_FIELD || v == mmdb::mmcif::CIF_NODATA_QUESTION_FIELD) return true;
    if (b.date && v.size() < 10) {
      refusal = where(category, v) + b.tag + " " + Shown(v) + " is not a date (YYYY-MM-DD)";
      return false;
    }
    if (b.longest == std::string::npos || v.size() <= b.longest) return true;
    refusal = where(category, v) + b.tag + " is " + std::to_string(v.size()) + " characters long, more than " +
              std::to_string(b.longest);
    return false;
  };

  for (int i = 0; i < data.GetNumberOfCategories(); ++i) {
    mmdb::mmcif::PCategory const category = data.GetCategory(i);
    if (!category || !category->GetCategoryName()) continue;
    std::string const name = category->GetCategoryName();
    int const tags = category->GetNofTags();
    auto item = [&](int c) { return std::string(category->GetTag(c) ? category->GetTag(c) : ""); };
    std::vector<Bound> bounds;
    for (int c = 0; c < tags; ++c) bounds.push_back(bound(name, item(c)));
    if (category->GetCategoryID() == mmdb::mmcif::MMCIF_Struct) {
      auto* structure = static_cast<mmdb::mmcif::PStruct>(category);
      for (int c = 0; c < tags; ++c)
        if (!fits(name, bounds[size_t(c)], structure->GetField(c))) return false;
      continue;
    }
    if (category->GetCategoryID() != mmdb::mmcif::MMCIF_Loop) continue;
    auto* loop = static_cast<mmdb::mmcif::PLoop>(category);
    int const rows = loop->GetLoopLength();
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < tags; ++c) {
        char const* const field = loop->GetField(r, c);
        if (!within(bounds[size_t(c)], field) && !fits(name, bounds[size_t(c)], field)) return false;
      }
    if (SameWord(name, "_chem_comp") && !CompoundsDistinct(path, text, loop, fileLine, refusal)) return false;
    if (!SameWord(name, "_atom_site")) continue;
    // The chains of each model, as mmdb2 names them: by the author's id where there is one.
    int authChain = -1, labelChain = -1, modelColumn = -1;
    for (int c = 0; c < tags; ++c) {
      if (SameWord(item(c), "auth_asym_id")) authChain = c;
      if (SameWord(item(c), "label_asym_id")) labelChain = c;
      if (SameWord(item(c), "pdbx_PDB_model_num")) modelColumn = c;
    }
    auto field = [&](int r, int c) {
      char const* f = c >= 0 ? loop->GetField(r, c) : nullptr;
      return std::string(f ? f : "");
    };
    std::map<std::string, std::unordered_set<std::string>> chains;
    auto same = [&](int r, int c) {
      char const* a = c >= 0 ? loop->GetField(r, c) : nullptr;
      char const* b = c >= 0 ? loop->GetField(r - 1, c) : nullptr;
      return a == b || (a && b && std::strcmp(a, b) == 0);
    };
    for (int r = 0; r < rows; ++r) {
      // Rows mostly continue the chain of the row before, which is counted already.
      if (r > 0 && same(r, authChain) && same(r, labelChain) && same(r, modelColumn)) continue;
      std::string chain = field(r, authChain);
      if (chain.empty() || chain == mmdb::mmcif::CIF_NODATA_DOT_FIELD || chain == mmdb::mmcif::CIF_NODATA_QUESTION_FIELD)
        chain = field(r, labelChain);
      std::string const model = modelColumn >= 0 ? field(r, modelColumn) : "1";
      auto& seen = chains[model];
      if (seen.insert(chain).second && seen.size() > size_t(kMaxChains)) {
        // A chain id is short and may stand as another value before: the line is the row's.
        int const line = fileLine(LineOfRow(text, name + "." + item(0), r));
        refusal = (line > 0 ? path + ": line " + std::to_string(line) + ": " : where(name, chain)) + "more than " + std::to_string(kMaxChains) + " chains in model " + Shown(model);
        return false;
      }
    }
  }
  return true;
}

namespace {

// Every value of mmCIF text with its tag, in a loop or as a single item: `visit` takes the tag,
// the value, and its column and row in a loop (kItem and 0 for a single item); `loop` takes each
// loop's tags first.
constexpr size_t kItem = size_t(-1);
template <typename Loop, typename Visit>
void ForEachCifValue(std::string const& text, Loop loop, Visit visit) {
  CifTokens tokens(text);
  Token t{};
  bool pending = tokens.Next(t);
  std::vector<std::string_view> tags;
  while (pending) {
    if (IsTag(text, t)) {
      std::string_view const tag = Word(text, t);
      if ((pending = tokens.Next(t)) && !Reserved(text, t)) {
        visit(tag, t, kItem, 0);
        pending = tokens.Next(t);
      }
      continue;
    }
    if (!IsLoop(text, t)) {
      pending = tokens.Next(t);
      continue;
    }
    tags.clear();
    while ((pending = tokens.Next(t)) && IsTag(text, t)) tags.push_back(Word(text, t));
    if (tags.empty()) continue;
    loop(tags);
    for (size_t row = 0, column = 0; pending && !Reserved(text, t); pending = tokens.Next(t)) {
      visit(tags[column], t, column, row);
      if (++column == tags.size()) column = 0, ++row;
    }
  }
}

// mmdb2 builds a text field's value a line at a time, appending each line to all the lines before
// it (mmdb::mmcif::Data::GetField), so a field costs it the square of its lines. A field longer
// than this, of a category that neither mmdb2's model nor the bounds read, is handed to mmdb2 with
// one line of its own in place of its lines.
constexpr int kLongFieldLines = 256;

bool LongTextField(std::string const& text, Token const& t) {
  if (!t.quoted || text[t.begin] != ';') return false;
  int lines = 0;
  char const* const end = text.data() + t.end;
  for (char const* p = text.data() + t.begin; lines <= kLongFieldLines; ++p, ++lines) {
    p = static_cast<char const*>(std::memchr(p, '\n', size_t(end - p)));
    if (!p) break;
  }
  return lines > kLongFieldLines;
}

// Whether the tag's item is one mmdb2 reads as a date.
bool IsDate(std::string_view tag) {
  size_t const dot = tag.find('.');
  std::string_view const item = dot == tag.npos ? "" : tag.substr(dot + 1);
  return SameWord(item, "date") || SameWord(item, "date_original");
}

// Whether a text field's lines are all mmdb2 reads of them: no NUL byte, no carriage return, no
// line past kCifLine.
bool PlainField(std::string const& text, Token const& t) {
  char const* const p = text.data();
  for (size_t at = t.begin; at < t.end;) {
    void const* const feed = std::memchr(p + at, '\n', t.end - at);
    size_t const end = feed ? size_t(static_cast<char const*>(feed) - p) : t.end;
    if (end - at > kCifLine || std::memchr(p + at, '\0', end - at) || std::memchr(p + at, '\r', end - at)) return false;
    at = end + 1;
  }
  return true;
}

// Whether mmdb2's model or the bounds read a value of the tag: a category mmdb2 reads, or a date.
bool ValueRead(std::string_view tag) {
  size_t const dot = tag.find('.');
  if (IsDate(tag)) return true;
  std::string_view const category = tag.substr(0, dot);
  for (char const* c : kMmdbCategories)
    if (SameWord(category, c)) return true;
  for (char const* c : kMmdbTextCategories)
    if (SameWord(category, c)) return true;
  return false;
}

// mmCIF text with its long unread text fields each made one line, the marker, for mmdb2's parse.
struct ShortText {
  struct Field {
    std::string category, item;
    size_t column, row;  // column kItem for a single item
    bool closed;         // whether the field ends before the text does
    std::string marker;
    // Of a category mmdb2 reads: the field's value as mmdb2's parse of it gives it, put in the
    // parse in the marker's place.
    bool read = false;
    std::string value;
  };
  std::string text;
  std::vector<Field> fields;
  // The lines taken out, each after a line of the short text: its number and how many.
  std::vector<std::pair<int, int>> taken;
  // Whether the tokens before the last field made short leave no doubt where mmdb2's fields are:
  // no value opens with ';' off a line's start (which opens a text field for mmdb2), no quoted
  // value holds one, no line is longer than mmdb2 reads of it.
  bool plain = true;

  // The line of the text a line of the short text stands for.
  int FileLine(int line) const {
    int file = line;
    for (auto const& [after, count] : taken)
      if (after < line) file += count;
    return file;
  }
};

// The short text, or false when there is no field to make short. mmdb2 reads the first data
// block only, and ends a line at a carriage return as well: only fields within the first block
// and before any carriage return are made short, where its lines are the text's. A text that
// holds the markers' first byte itself is read whole, so no marker can be taken for its own text.
// A field of a category mmdb2 reads is made short where its value is plainly its lines: it is
// closed, and holds no NUL byte and no line longer than mmdb2 reads whole; mmdb2's parse of
// such a field is the text between its opening ';' and the line feed before its closing one.
bool ShortenTextFields(std::string const& text, ShortText& out) {
  char const* const p = text.data();
  size_t const n = text.size();
  if (std::memchr(p, '\x01', n)) return false;
  size_t const returned = std::min(text.find('\r'), n);
  // The lines mmdb2 starts its block at and stops at. Before its block it passes over lines up to
  // one opening with data_, inside a text field or not: a field made short starts past that line.
  size_t firstBlock = n, secondBlock = n;
  int blocks = 0;
  if (StartsWithWord(text, "data_")) firstBlock = 0, blocks = 1;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    if (StartsWithWord(std::string_view(p + at + 1, std::min<size_t>(5, n - at - 1)), "data_")) {
      if (++blocks == 1) firstBlock = at;
      if (blocks == 2) {
        secondBlock = at;
        break;
      }
    }
  size_t from = 0, lastEnd = 0;
  int removed = 0;
  bool doubtful = false;
  auto loop = [](std::vector<std::string_view> const&) {};
  auto visit = [&](std::string_view tag, Token const& t, size_t column, size_t row) {
    if (t.begin <= firstBlock || t.begin >= secondBlock || t.end > returned) return;
    if (!t.quoted && text[t.begin] == ';') doubtful = true;
    if (t.quoted && text[t.begin] != ';' && std::memchr(p + t.begin, ';', t.end - t.begin)) doubtful = true;
    if (!LongTextField(text, t)) return;
    size_t const eol = size_t(static_cast<char const*>(std::memchr(p + t.begin, '\n', t.end - t.begin)) - p);
    bool const closed = t.end >= 2 && p[t.end - 1] == ';' && p[t.end - 2] == '\n';
    bool const read = ValueRead(tag);
    if (read && (!closed || IsDate(tag) || !PlainField(text, t))) return;
    // A field runs to its closing line, or to the text's last line, which is kept as mmdb2's last.
    size_t const last = closed ? t.end - 2 : text.rfind('\n', n - 2);
    if (last == std::string::npos || last <= eol) return;
    int const inner = int(std::count(p + eol, p + last, '\n'));  // lines between them
    if (inner < 2) return;
    ShortText::Field field;
    size_t const dot = tag.find('.');
    field.category = std::string(tag.substr(0, dot));
    field.item = dot == tag.npos ? "" : std::string(tag.substr(dot + 1));
    field.column = column;
    field.row = row;
    field.closed = closed;
    field.marker = "\x01" + std::to_string(out.fields.size());
    field.read = read;
    if (read) field.value.assign(text, t.begin + 1, t.end - 2 - (t.begin + 1));
    out.text.append(text, from, eol - from);
    out.text += "\n" + field.marker;
    from = last;
    int const markerLine = t.line + 1 - removed;
    out.taken.push_back({markerLine, inner - 1});
    removed += inner - 1;
    out.fields.push_back(field);
    out.plain = out.plain && !doubtful;
    lastEnd = t.end;
  };
  ForEachCifValue(text, loop, visit);
  if (out.fields.empty()) return false;
  out.text.append(text, from, std::string::npos);
  for (size_t at = 0; at < lastEnd && out.plain;) {
    size_t const eol = std::min(text.find('\n', at), n);
    out.plain = eol - at < 4096;
    at = eol + 1;
  }
  return true;
}

// Whether mmdb2's parse of the short text holds each marker where the text holds its field, as
// the one line of a field opened on the field's own first line.
bool ShortFieldsRead(mmdb::mmcif::Data& data, ShortText const& shortText) {
  for (ShortText::Field const& f : shortText.fields) {
    char const* value = nullptr;
    if (f.column == kItem) {
      mmdb::mmcif::PStruct const item = data.GetStructure(f.category.c_str());
      int const tag = item ? item->GetTagNo(f.item.c_str()) : -1;
      value = tag >= 0 ? item->GetField(tag) : nullptr;
    } else {
      mmdb::mmcif::PLoop const loop = data.GetLoop(f.category.c_str());
      int const tag = loop ? loop->GetTagNo(f.item.c_str()) : -1;
      value = tag >= 0 ? loop->GetField(int(f.row), tag) : nullptr;
    }
    std::string_view const v = value ? value : "";
    std::string const line = "\n" + f.marker;
    bool const held = f.closed ? v.size() >= line.size() && v.substr(v.size() - line.size()) == line
                               : v.find(line + "\n") != std::string_view::npos;
    if (!held) return false;
  }
  return true;
}

}  // namespace

// The values of the fields made short of categories mmdb2 reads put in its parse of the short
// text, where it holds their markers (ShortFieldsRead).
void PutReadFields(mmdb::mmcif::Data& data, ShortText const& shortText) {
  for (ShortText::Field const& f : shortText.fields) {
    if (!f.read) continue;
    if (f.column == kItem) {
      if (mmdb::mmcif::PStruct const item = data.GetStructure(f.category.c_str()))
        item->PutString(f.value.c_str(), f.item.c_str());
    } else if (mmdb::mmcif::PLoop const loop = data.GetLoop(f.category.c_str())) {
      loop->PutString(f.value.c_str(), f.item.c_str(), int(f.row));
    }
  }
}

// ParseCif of the text, its long unread text fields read short (`longFields`: it may hold some).
// The parse is the text's own where mmdb2 is seen to have read each short field where the text
// holds it, or where it stopped on a fault in a text whose tokens leave no doubt; otherwise the
// text is parsed as it stands.
int ParseCifShort(std::string const& text, bool longFields, mmdb::mmcif::Data& data, std::vector<char>& window,
                  int& lines, bool printWarnings) {
  ShortText shortText;
  if (longFields && ShortenTextFields(text, shortText)) {
    int const rc = ParseCif(shortText.text, data, window, lines, printWarnings);
    if (rc == mmdb::mmcif::CIFRC_Ok ? ShortFieldsRead(data, shortText) : shortText.plain) {
      lines = shortText.FileLine(lines);
      if (rc == mmdb::mmcif::CIFRC_Ok) PutReadFields(data, shortText);
      return rc;
    }
    data.FreeMemory(0);
  }
  return ParseCif(text, data, window, lines, printWarnings);
}

namespace {

// The label items of the atom_site loop and their auth twins, which mmdb2 builds residues and
// chains from.
constexpr char const* kAuthTwins[][2] = {{"_atom_site.label_seq_id", "_atom_site.auth_seq_id"},
                                         {"_atom_site.label_comp_id", "_atom_site.auth_comp_id"},
                                         {"_atom_site.label_atom_id", "_atom_site.auth_atom_id"},
                                         {"_atom_site.label_asym_id", "_atom_site.auth_asym_id"}};

int ColumnOf(std::vector<std::string_view> const& tags, char const* tag) {
  for (size_t c = 0; c < tags.size(); ++c)
    if (SameWord(tags[c], tag)) return int(c);
  return -1;
}

// A value of mmCIF text to be written anew: its token, what it becomes, and whether it is a date.
struct CifMend {
  Token token;
  std::string with;
  bool date;
};

// mmdb2 takes a model number below 1 for 1, laying such a model on model 1: where one stands,
// the atom_site loop's models are numbered from 1 in the order each first stands in (a number
// that is not whole is 1 to mmdb2). The mends join `mends`, in the order of the text.
void NumberModels(std::string const& text, std::vector<CifMend>& mends) {
  int modelColumn = -1;
  std::map<long long, long long> numbers;
  auto loop = [&](std::vector<std::string_view> const& tags) {
    modelColumn = StartsWithWord(tags[0], "_atom_site.") ? ColumnOf(tags, "_atom_site.pdbx_PDB_model_num") : -1;
  };
  auto visit = [&](std::string_view, Token const& t, size_t column, size_t) {
    if (column == kItem || int(column) != modelColumn) return;
    size_t const length = t.quoted && t.end - t.begin >= 2 ? t.end - t.begin - 2 : t.end - t.begin;
    std::string_view const v(text.data() + t.begin + (length < t.end - t.begin ? 1 : 0), length);
    long long number = 1;
    if (!WholeNumber(v, number)) number = 1;
    std::string const with = std::to_string(numbers.emplace(number, (long long)numbers.size() + 1).first->second);
    if (Word(text, t) != with) mends.push_back({t, with, false});
  };
  ForEachCifValue(text, loop, visit);
  std::stable_sort(mends.begin(), mends.end(),
                   [](CifMend const& a, CifMend const& b) { return a.token.begin < b.token.begin; });
}

// The mends of mmCIF values, found in one walk over them:
// - with `ids`, the atom_site loop's ids made whole numbers where they are not (the atom's row
//   number), and its model numbers bounded: one above kMaxModelNumber is refused, and models
//   numbered anew where one is below 1 (NumberModels);
// - with `dates`, dates mmdb2 cannot read made absent: mmdb2 converts an item named "date" or
//   "date_original" by reading characters at fixed places of a YYYY-MM-DD date
//   (mmdb::DateCIFto11), past the end of a shorter value.
// `twins` is set when an atom_site loop lacks an auth item whose label twin it holds.
bool FindCifMends(std::string const& path, std::string const& text, bool ids, bool dates, std::vector<CifMend>& mends,
                  bool& twins, bool& longFields, std::string& refusal) {
  int idColumn = -1, modelColumn = -1;
  std::vector<bool> dateColumns;  // of the loop being walked
  bool refused = false, belowOne = false;
  auto loop = [&](std::vector<std::string_view> const& tags) {
    idColumn = modelColumn = -1;
    dateColumns.assign(tags.size(), false);
    for (size_t c = 0; dates && c < tags.size(); ++c) dateColumns[c] = IsDate(tags[c]);
    if (!StartsWithWord(tags[0], "_atom_site.")) return;
    if (ids) {
      idColumn = ColumnOf(tags, "_atom_site.id");
      modelColumn = ColumnOf(tags, "_atom_site.pdbx_PDB_model_num");
    }
    for (auto const& twin : kAuthTwins) twins = twins || (ColumnOf(tags, twin[1]) < 0 && ColumnOf(tags, twin[0]) >= 0);
  };
  auto visit = [&](std::string_view tag, Token const& t, size_t column, size_t row) {
    if (refused) return;
    longFields = longFields || LongTextField(text, t);
    size_t const length = t.quoted && t.end - t.begin >= 2 ? t.end - t.begin - 2 : t.end - t.begin;
    if (column != kItem && (int(column) == idColumn || int(column) == modelColumn)) {
      std::string_view const v(text.data() + t.begin + (length < t.end - t.begin ? 1 : 0), length);
      long long number = 0;
      if (int(column) == idColumn && v != "?" && v != "." && !WholeNumber(v, number))
        mends.push_back({t, std::to_string(row + 1), false});
      if (int(column) == modelColumn && WholeNumber(v, number) && number > kMaxModelNumber) {
        refusal = ModelRefusal(path, t.line, std::string(v));
        refused = true;
      }
      belowOne = belowOne || (int(column) == modelColumn && WholeNumber(v, number) && number < 1);
      return;
    }
    if (!dates || !(column == kItem ? IsDate(tag) : dateColumns[column])) return;
    bool const absent = !t.quoted && length == 1 && (text[t.begin] == '?' || text[t.begin] == '.');
    if (!absent && length < 10) mends.push_back({t, "?", true});
  };
  ForEachCifValue(text, loop, visit);
  if (refused) return false;
  if (belowOne) NumberModels(text, mends);
  return true;
}

// The mends written into the text in one pass (a replace each would move the rest of the text
// each time); with `dates` false, the dates among them are left.
void WriteCifMends(std::string& text, std::vector<CifMend> const& mends, bool dates) {
  if (mends.empty()) return;
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (CifMend const& m : mends) {
    if (m.date && !dates) continue;
    out.append(text, at, m.token.begin - at);
    out += m.with;
    at = m.token.end;
  }
  out.append(text, at, std::string::npos);
  text.swap(out);
}

void AddAuthTwins(std::string& text, std::string& before, std::vector<char const*>& twins);

bool LongLines(std::string const& text) {
  char const* const p = text.data();
  size_t const n = text.size();
  for (size_t at = 0; at < n;) {
    void const* const feed = std::memchr(p + at, '\n', n - at);
    size_t const end = feed ? size_t(static_cast<char const*>(feed) - p) : n;
    if (end - at > kCifLine) return true;
    at = end + 1;
  }
  return false;
}

bool TextField(std::string const& text, Token const& t) { return t.quoted && text[t.begin] == ';'; }

// A token outside text fields that no line holds alone is refused.
bool TokensFitLines(std::string const& path, std::string const& text, std::string& refusal) {
  if (!LongLines(text)) return true;
  CifTokens tokens(text);
  Token t{};
  while (tokens.Next(t)) {
    if (TextField(text, t) || t.end - t.begin <= kCifLine) continue;
    size_t const length = t.quoted && t.end - t.begin >= 2 ? t.end - t.begin - 2 : t.end - t.begin;
    refusal = path + ": line " + std::to_string(t.line) + ": a value of " + std::to_string(length) +
              " characters, more than a line of " + std::to_string(kCifLine) + " holds";
    return false;
  }
  return true;
}

// Each line longer than kCifLine outside text fields broken at blanks between its tokens, each
// line as full as it goes; never before a token that opens with ';', which opens a text field at
// a line's start. What stands after a line's last token (blanks, a comment) goes to a line of
// its own. `lineNumbers` takes the line each line of the text stood on before, when one was
// broken. The tokens fit their lines (TokensFitLines).
void BreakLongLines(std::string& text, std::vector<int>& lineNumbers) {
  if (!LongLines(text)) return;
  std::vector<size_t> breaks;  // the blanks made line ends, in order
  size_t lineStart = 0;        // where the line being walked starts, as broken
  // The blank after the line's last token and that after the one before it, where it may break.
  size_t gap = std::string::npos, before = std::string::npos;
  int line = 0;  // the line being walked, 0 for none
  auto breakAt = [&](size_t at) {
    breaks.push_back(at);
    lineStart = at + 1;
  };
  auto endLine = [&] {
    if (line == 0 || gap == std::string::npos || gap >= text.size() || text[gap] == '\n') return;
    size_t end = text.find('\n', gap);
    if (end == std::string::npos) end = text.size();
    if (end - lineStart > kCifLine) breakAt(gap);
  };
  CifTokens tokens(text);
  Token t{};
  while (tokens.Next(t)) {
    if (t.line != line) {
      endLine();
      size_t const feed = text.rfind('\n', t.begin);
      lineStart = feed == std::string::npos ? 0 : feed + 1;
      gap = before = std::string::npos;
      line = t.line;
    }
    if (TextField(text, t)) {
      line = 0;  // the line it closes on is walked anew
      continue;
    }
    if (t.end - lineStart > kCifLine) {
      size_t const at = text[t.begin] == ';' ? before : gap;
      if (at != std::string::npos && at >= lineStart) breakAt(at);
    }
    before = gap;
    gap = t.end;
  }
  endLine();
  if (breaks.empty()) return;
  for (size_t at : breaks) text[at] = '\n';
  // Line k of the text as broken stood on line k less the breaks before it.
  lineNumbers.clear();
  int file = 1;
  lineNumbers.push_back(file);
  size_t next = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    if (next < breaks.size() && breaks[next] == at) ++next;
    else ++file;
    lineNumbers.push_back(file);
  }
}

}  // namespace

// mmCIF text: the atom_site loop's ids and model numbers, its dates and the auth twins of a
// label-only atom_site loop mended, each as it stands in the text the mend before it leaves.
// When no text field is among the values written anew, the tokens of the text stay as they were
// and one walk finds the ids and dates alike; a text field written anew may join the token after
// it, and then each mend walks the text the one before it left. `before` and `twins` are those
// of AddAuthTwins. Before them, carriage returns before line feeds are dropped and reserved words
// written in lower case, as mmdb2 takes them; after them, long lines are broken (`lineNumbers`,
// as BreakLongLines gives them).
bool MendCif(std::string const& path, std::string& text, std::string& refusal, std::string& before,
             std::vector<char const*>& twins, bool& longFields, std::vector<int>& lineNumbers) {
  DropReturnsBeforeFeeds(text);
  LowerReservedWords(text);
  if (!TokensFitLines(path, text, refusal)) return false;
  std::vector<CifMend> mends;
  bool labelOnly = false;
  if (!FindCifMends(path, text, true, true, mends, labelOnly, longFields, refusal)) return false;
  bool const joins = std::any_of(mends.begin(), mends.end(), [&](CifMend const& m) {
    return m.token.quoted && text[m.token.begin] == ';';
  });
  if (!joins) {
    WriteCifMends(text, mends, true);
    if (labelOnly) AddAuthTwins(text, before, twins);
  } else {
    WriteCifMends(text, mends, false);
    mends.clear();
    FindCifMends(path, text, false, true, mends, labelOnly, longFields, refusal);
    WriteCifMends(text, mends, true);
    AddAuthTwins(text, before, twins);
  }
  BreakLongLines(text, lineNumbers);
  return true;
}

namespace {

// mmCIF writers that keep only the label items give mmdb2, which builds residues and chains from
// the auth items, no residue numbers: every residue of a kind and chain would become one. Each
// missing auth item of the atom_site loop is added with its label twin's values; the text as it
// stood goes to `before`, and the label and auth tags of each twin added to `twins`.
void AddAuthTwins(std::string& text, std::string& before, std::vector<char const*>& twins) {
  // The text with the items added, written as the scan goes: up to `from` it is in `out`.
  std::string out;
  size_t from = 0;
  auto insert = [&](size_t at) {
    if (out.empty()) out.reserve(text.size() + text.size() / 4);
    out.append(text, from, at - from);
    from = at;
  };
  CifTokens tokens(text);
  Token t{};
  bool pending = tokens.Next(t);
  std::vector<std::string_view> tags;
  while (pending) {
    if (!IsLoop(text, t)) {
      pending = tokens.Next(t);
      continue;
    }
    tags.clear();
    size_t tagsEnd = 0;
    while ((pending = tokens.Next(t)) && IsTag(text, t)) {
      tags.push_back(Word(text, t));
      tagsEnd = t.end;
    }
    if (tags.empty() || !StartsWithWord(tags[0], "_atom_site.")) continue;
    auto column = [&](char const* tag) { return ColumnOf(tags, tag); };
    std::vector<int> copied;  // the label columns whose values are repeated at each row's end
    std::vector<char const*> added;
    for (auto const& twin : kAuthTwins)
      if (column(twin[1]) < 0 && column(twin[0]) >= 0) {
        copied.push_back(column(twin[0]));
        added.push_back(twin[1]);
        twins.insert(twins.end(), {twin[0] + sizeof "_atom_site." - 1, twin[1] + sizeof "_atom_site." - 1});
      }
    if (copied.empty()) continue;
    insert(tagsEnd);
    for (char const* tag : added) out.append("\n").append(tag);
    size_t const columns = tags.size();
    std::vector<Token> row(columns);
    // mmdb2 ends the atoms of a table without group_PDB at the first row whose auth_seq_id is
    // absent, and lays all such rows of a chain in one residue in a table with it: in a
    // label-only table, the waters and other groups outside the polymers, whose label_seq_id is
    // ".". Each such group is given the number after the last of its chain in its model, in the
    // order they stand; a group ends where the model, the chain or the compound changes, or at an
    // atom name it holds already.
    int const seqColumn = column("_atom_site.label_seq_id");
    bool const numbered = column("_atom_site.auth_seq_id") < 0;
    int const modelColumn = column("_atom_site.pdbx_PDB_model_num"), chainColumn = column("_atom_site.label_asym_id"),
              compoundColumn = column("_atom_site.label_comp_id"), nameColumn = column("_atom_site.label_atom_id"),
              altColumn = column("_atom_site.label_alt_id");
    auto value = [&](int c) { return c >= 0 ? Word(text, row[size_t(c)]) : std::string_view(); };
    std::map<std::string, long long> last;  // by model and chain, the last residue number
    std::string group;                      // the model, chain and compound of the group being numbered
    std::unordered_set<std::string> names;  // its atoms' names and alternate locations
    long long groupNumber = 0;
    auto seqOf = [&]() -> std::string {
      Token const& v = row[size_t(seqColumn)];
      std::string_view const seq = Word(text, v);
      std::string chain = std::string(value(modelColumn)) + ' ' + std::string(value(chainColumn));
      long long number = 0;
      if (v.quoted || seq != ".") {
        group.clear();
        if (WholeNumber(seq, number) && number > last[chain]) last[chain] = number;
        return std::string(seq);
      }
      std::string const key = chain + ' ' + std::string(value(compoundColumn));
      std::string const name = std::string(value(nameColumn)) + ' ' + std::string(value(altColumn));
      if (key != group || !names.insert(name).second) {
        group = key;
        names = {name};
        groupNumber = ++last[chain];
      }
      return std::to_string(groupNumber);
    };
    for (size_t index = 0; pending && !Reserved(text, t); ++index, pending = tokens.Next(t)) {
      row[index % columns] = t;
      if (index % columns != columns - 1) continue;
      insert(t.end);
      for (int c : copied) {
        Token const& v = row[size_t(c)];
        // A text field must start a line of its own.
        out += v.quoted && text[v.begin] == ';' ? '\n' : ' ';
        if (numbered && c == seqColumn) out += seqOf();
        else out.append(text, v.begin, v.end - v.begin);
      }
    }
  }
  if (from == 0) return;
  out.append(text, from, std::string::npos);
  text.swap(out);
  before.swap(out);
}

}  // namespace

// Whether each twin added to the atom_site loop holds, in every row mmdb2 read, the value of its
// label item, or a residue number where the label item is ".".
bool TwinsRead(mmdb::mmcif::Data& data, std::vector<char const*> const& twins) {
  mmdb::mmcif::PLoop const loop = data.GetLoop("_atom_site");
  if (!loop) return false;
  auto columnOf = [&](char const* item) {
    for (int c = 0; c < loop->GetNofTags(); ++c)
      if (loop->GetTag(c) && SameWord(loop->GetTag(c), item)) return c;
    return -1;
  };
  for (size_t i = 0; i + 1 < twins.size(); i += 2) {
    int const label = columnOf(twins[i]), auth = columnOf(twins[i + 1]);
    if (label < 0 || auth < 0) return false;
    for (int r = 0; r < loop->GetLoopLength(); ++r) {
      char const* a = loop->GetField(r, label);
      char const* b = loop->GetField(r, auth);
      long long number = 0;
      if (a && b && std::strcmp(a, mmdb::mmcif::CIF_NODATA_DOT_FIELD) == 0 && SameWord(twins[i], "label_seq_id") &&
          WholeNumber(b, number))
        continue;
      if ((a == nullptr) != (b == nullptr) || (a && std::strcmp(a, b) != 0)) return false;
    }
  }
  return true;
}

int CifAtomRows(mmdb::mmcif::Data& data, std::string& firstTag) {
  firstTag.clear();
  for (int i = 0; i < data.GetNumberOfCategories(); ++i) {
    mmdb::mmcif::PCategory const category = data.GetCategory(i);
    if (!category || !category->GetCategoryName() || !SameWord(category->GetCategoryName(), "_atom_site") ||
        category->GetNofTags() == 0 || !category->GetTag(0))
      continue;
    // mmdb2 makes atoms of a loop only: a table of single items holds none to it.
    if (category->GetCategoryID() != mmdb::mmcif::MMCIF_Loop) return 0;
    firstTag = std::string("_atom_site.") + category->GetTag(0);
    return static_cast<mmdb::mmcif::PLoop>(category)->GetLoopLength();
  }
  return 0;
}

namespace {

// Line `lineNo` of the text, without its line end.
std::string LineText(std::string const& text, int lineNo) {
  size_t at = 0;
  for (int line = 1; line < lineNo && at != std::string::npos; ++line) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos || at > text.size()) return "";
  return text.substr(at, std::min(text.find('\n', at), text.size()) - at);
}

}  // namespace

int CifValueLine(std::string const& text, std::string const& tag, int row, std::string& line) {
  int const lineNo = tag.empty() ? 0 : LineOfRow(text, tag, row);
  line = lineNo > 0 ? LineText(text, lineNo) : "";
  return lineNo;
}

int CifReportedLine(std::string const& text, std::string const& location, std::string& line) {
  // "loop <tag> row <row> data <value>" or "structure <tag> data <value>".
  std::string tag;
  long long row = 0;
  size_t const data = location.find(" data ");
  if (data == std::string::npos) return 0;
  if (location.compare(0, 5, "loop ") == 0) {
    size_t const rowAt = location.find(" row ", 5);
    if (rowAt == std::string::npos || rowAt > data ||
        !WholeNumber(std::string_view(location).substr(rowAt + 5, data - rowAt - 5), row))
      return 0;
    tag = location.substr(5, rowAt - 5);
  } else if (location.compare(0, 10, "structure ") == 0) {
    tag = location.substr(10, data - 10);
  } else {
    return 0;
  }
  if (row < 0 || row > 2147483647LL) return 0;
  return CifValueLine(text, tag, int(row), line);
}

// Whether mmCIF text holds an item of the _atom_site category, in a loop or not.
bool HoldsAtomSite(std::string const& text) {
  CifTokens tokens(text);
  Token t{};
  while (tokens.Next(t))
    if (!t.quoted && t.end - t.begin > 11 && StartsWithWord(Word(text, t), "_atom_site.")) return true;
  return false;
}

bool IsCif(std::string const& text) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string const line = Trimmed(text.substr(at, end - at));
    if (!line.empty() && line[0] != '#') return StartsWithWord(line, "data_");
    at = end + 1;
  }
  return false;
}

// mmdb2's test, of the text with its reserved words in lower case as the reading gives it.
bool MmdbTakesCif(std::string const& text) {
  auto test = [](mmdb::io::File& f) { return mmdb::mmcif::isCIF(f); };
  if (MmdbTakes(text, test)) return true;
  std::string lowered = text;
  return LowerReservedWords(lowered) && MmdbTakes(lowered, test);
}

// Whether mmdb2's reading of a coordinate text (mmdb::Root::ReadCoorFile) reads it as mmCIF: it
// tries its binary format, then PDB, then mmCIF.
bool MmdbReadsCif(CMMDBManager& mol, std::string const& text) {
  mmdb::io::File file;
  file.assign(static_cast<mmdb::word>(text.size()), 0, const_cast<char*>(text.data()));
  if (!file.reset(true)) return false;
  int const binary = mmdb::isMMDBBIN(file);
  file.reset(true);
  bool cif = false;
  if (binary > 0 && binary != mmdb::Error_EmptyFile) {
    bool const pdb = mmdb::isPDB(file, (mol.*(&RootAccess::Flags) & mmdb::MMDBF_IgnoreBlankLines) != 0) == 0;
    file.reset(true);
    cif = !pdb && mmdb::mmcif::isCIF(file) == 0;
  }
  file.shut();
  return cif;
}

// mmdb2's reading of mmCIF text parsed into `data` (return code `rc`, last line `window`, its
// count `lines`), as its own mmCIF reading does it after its parse: the manager emptied, the
// parse's faults given mmdb2's codes, the data block made a model.
int MmdbReadCif(CMMDBManager& mol, mmdb::mmcif::Data& data, int rc, std::vector<char> const& window, int lines) {
  (mol.*(&RootAccess::ResetManager))();
  mol.FreeFileMemory();
  mol.*(&RootAccess::FType) = mmdb::MMDB_FILE_CIF;
  mol.SetFlag(0);
  mmdb::CIFErrorLocation[0] = '\0';
  char* const buffer = mol.*(&RootAccess::S);
  std::memcpy(buffer, window.data(), std::min(window.size(), RootAccess::kSize));
  buffer[RootAccess::kSize - 1] = '\0';
  mol.*(&RootAccess::lcount) = lines;
  if (rc == mmdb::mmcif::CIFRC_NoDataLine) return mmdb::Error_NotACIFFile;
  if (rc != mmdb::mmcif::CIFRC_Ok) {
    if (rc & mmdb::mmcif::CIFW_UnrecognizedItems) return mmdb::Error_UnrecognCIFItems;
    if (rc & mmdb::mmcif::CIFW_MissingField) return mmdb::Error_MissingCIFField;
    if (rc & mmdb::mmcif::CIFW_EmptyLoop) return mmdb::Error_EmptyCIFLoop;
    if (rc & mmdb::mmcif::CIFW_UnexpectedEOF) return mmdb::Error_UnexpEndOfCIF;
    if (rc & mmdb::mmcif::CIFW_LoopFieldMissing) return mmdb::Error_MissgCIFLoopField;
    if (rc & mmdb::mmcif::CIFW_NotAStructure) return mmdb::Error_NotACIFStructure;
    if (rc & mmdb::mmcif::CIFW_NotALoop) return mmdb::Error_NotACIFLoop;
    return mmdb::Error_Unknown;
  }
  return mol.ReadFromCIF(&data);
}

}  // namespace coorread_detail
