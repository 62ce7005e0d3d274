#include "examples/ribbon_snapshot/recorded_structure.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "molecule/coorread.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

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
    std::string const lower = Lower(word);
    // A value may begin as a keyword does ("globally"): only the keywords themselves are tags.
    bool const tag = word[0] == '_' || lower == "loop_" || lower.rfind("data_", 0) == 0 ||
                     lower.rfind("save_", 0) == 0 || lower == "stop_" || lower == "global_";
    take(std::move(word), tag);
    i = end;
  }
}

bool Absent(std::string const& value) { return value.empty() || value == "?" || value == "."; }

// A whole number that is all of `digits`.
bool Whole(std::string const& digits, int& value) {
  char* end = nullptr;
  long const v = std::strtol(digits.c_str(), &end, 10);
  if (*end != '\0') return false;
  value = static_cast<int>(v);
  return true;
}

// One struct_conf or struct_sheet_range row, its items by name (lower case, after the category's
// prefix); of struct_conf, only a helix's. Its ends are read by the author's ids when the row gives
// both ends' chains and numbers so, by the label ids else.
void Take(std::map<std::string, std::string> const& row, bool conf, std::vector<RecordedSpan>& helices) {
  auto item = [&](char const* name) {
    auto const found = row.find(name);
    return found == row.end() ? std::string() : found->second;
  };
  if (conf && Lower(item("conf_type_id")).rfind("helx", 0) != 0) return;
  RecordedSpan h;
  std::string first, last;
  auto ends = [&](char const* kind) {
    std::string const k = kind;
    h.first_chain = item(("beg_" + k + "_asym_id").c_str());
    h.last_chain = item(("end_" + k + "_asym_id").c_str());
    first = item(("beg_" + k + "_seq_id").c_str());
    last = item(("end_" + k + "_seq_id").c_str());
    return !(Absent(h.first_chain) || Absent(h.last_chain) || Absent(first) || Absent(last));
  };
  if (!ends("auth")) {
    if (!ends("label")) return;
    h.labels = true;
  }
  if (!Whole(first, h.first) || !Whole(last, h.last)) return;
  if (!h.labels) {
    h.first_code = item("pdbx_beg_pdb_ins_code");
    h.last_code = item("pdbx_end_pdb_ins_code");
    if (Absent(h.first_code)) h.first_code.clear();
    if (Absent(h.last_code)) h.last_code.clear();
  }
  helices.push_back(h);
}

// The spans of a category's rows (a loop or a single row of tags), in file order.
std::vector<RecordedSpan> CifSpans(std::string const& text, std::string const& prefix) {
  bool const conf = prefix == "_struct_conf.";
  std::vector<RecordedSpan> helices;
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
        Take(items, conf, helices);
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
  if (!single.empty()) Take(single, conf, helices);
  return helices;
}

}  // namespace

std::vector<RecordedSpan> CifHelices(std::string const& text) { return CifSpans(text, "_struct_conf."); }

std::vector<RecordedSpan> CifStrands(std::string const& text) { return CifSpans(text, "_struct_sheet_range."); }

namespace {

// The text of the file at `path`; empty when it cannot be read.
std::string FileText(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A record's one-character chain id or insertion code as mmdb2 keeps it: empty for a blank.
std::string ChainId(std::string const& line, std::size_t column) {
  std::string id = line.size() > column ? line.substr(column, 1) : std::string();
  return id == " " ? std::string() : id;
}

// A whole number in the record's columns [from, from + width), blanks around it.
bool Number(std::string const& line, std::size_t from, std::size_t width, int& value) {
  if (line.size() < from + width) return false;
  std::string const field = line.substr(from, width);
  std::size_t const b = field.find_first_not_of(' '), e = field.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  return Whole(field.substr(b, e - b + 1), value);
}

// The HELIX and SHEET records of a PDB text, as mmdb2 reads its lines.
void PdbSpans(std::string const& text, std::vector<RecordedSpan>& helices, std::vector<RecordedSpan>& strands) {
  ForEachPdbLine(text, [&](std::string_view read) {
    std::string line(read);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string const record = (line + "      ").substr(0, 6);
    bool const helix = record == "HELIX ", sheet = record == "SHEET ";
    if (!helix && !sheet) return;
    // The columns of the ends' chain, number and insertion code.
    struct Columns {
      std::size_t chain1, number1, code1, chain2, number2, code2;
    } const c = helix ? Columns{19, 21, 25, 31, 33, 37} : Columns{21, 22, 26, 32, 33, 37};
    RecordedSpan s;
    if (!Number(line, c.number1, 4, s.first) || !Number(line, c.number2, 4, s.last)) return;
    s.first_chain = ChainId(line, c.chain1);
    s.last_chain = ChainId(line, c.chain2);
    s.first_code = ChainId(line, c.code1);
    s.last_code = ChainId(line, c.code2);
    (helix ? helices : strands).push_back(s);
  });
}

// Whether the chain's amino acids hold CA atoms but no backbone N, or none an O: no hydrogen bond
// can be found in it.
bool WithoutBackbone(CMMANManager& mol, CChain* chain) {
  bool ca = false, n = false, o = false;
  for (int r = 0; r < chain->GetNumberOfResidues(); ++r) {
    CResidue* residue = chain->GetResidue(r);
    if (!residue || !mol.isAminoacid(residue) || !residue->GetAtom("CA", nullptr, "*")) continue;
    ca = true;
    n = n || residue->GetAtom("N", nullptr, "*");
    o = o || residue->GetAtom("O", nullptr, "*");
  }
  return ca && !(n && o);
}

// The residues of the chains, found by a record's end once each: by the author's chain, number
// and insertion code, and by the label ids. mmdb2 reads a PDB file's records with the residues'
// own numbers, an mmCIF file's with the label ids. Each span marked is kept, and given to its
// residues at the end, a later span over an earlier one, each residue once.
class SpanMarks {
 public:
  explicit SpanMarks(std::vector<CChain*> const& chains) : chains_(chains) {
    for (std::size_t c = 0; c < chains.size(); ++c)
      for (int r = 0; r < chains[c]->GetNumberOfResidues(); ++r)
        if (CResidue* residue = chains[c]->GetResidue(r)) {
          Note(Key(false, chains[c]->GetChainID(), residue->GetSeqNum(), residue->GetInsCode()), c, r);
          Note(Key(true, residue->label_asym_id, residue->label_seq_id, ""), c, r);
        }
  }

  // The chain's residues from the span's first to its last, given the code. An end the model
  // lacks (a residue not seen) is passed over in chain order: the span runs from the first residue
  // of its chain past its first end, or to the last short of its last end; it takes none when no
  // residue lies between.
  void Mark(RecordedSpan const& span, int code) {
    auto const begins = at_.find(Key(span.labels, span.first_chain, span.first, span.first_code));
    auto const ends = at_.find(Key(span.labels, span.last_chain, span.last, span.last_code));
    if (begins != at_.end() && ends != at_.end()) {
      for (Found const& b : begins->second)
        for (Found const& e : ends->second)
          if (e.chain == b.chain && e.last >= b.first) marks_.push_back({b.chain, b.first, e.last, code});
      return;
    }
    if (span.first_chain != span.last_chain) return;
    for (std::size_t c = 0; c < chains_.size(); ++c) {
      CChain* chain = chains_[c];
      if (!span.labels && span.first_chain != chain->GetChainID()) continue;
      int const n = chain->GetNumberOfResidues();
      auto ours = [&](int r) {
        CResidue* residue = chain->GetResidue(r);
        return residue && (!span.labels || span.first_chain == residue->label_asym_id);
      };
      // Whether the residue lies past the end of that number and insertion code.
      auto past = [&](int r, int number, std::string const& code) {
        CResidue* residue = chain->GetResidue(r);
        int const at = span.labels ? residue->label_seq_id : residue->GetSeqNum();
        return at != number ? at > number : !span.labels && code.compare(residue->GetInsCode()) < 0;
      };
      std::vector<int> from;
      if (begins != at_.end()) {
        for (Found const& b : begins->second)
          if (b.chain == c) from.push_back(b.first);
      } else {
        for (int r = 0; r < n && from.empty(); ++r)
          if (ours(r) && past(r, span.first, span.first_code)) from.push_back(r);
      }
      for (int const first : from) {
        int last = -1;
        if (ends != at_.end()) {
          for (Found const& e : ends->second)
            if (e.chain == c && e.last >= first && last < 0) last = e.last;
        } else {
          for (int r = first; r < n && !(ours(r) && past(r, span.last, span.last_code)); ++r)
            if (ours(r)) last = r;
        }
        if (last >= first) marks_.push_back({c, first, last, code});
      }
    }
  }

  // Gives the marked residues their codes; the chains marked, by their ids.
  std::vector<std::string> Apply() {
    std::vector<std::vector<int>> next(chains_.size());  // the next residue not yet given a code
    for (std::size_t c = 0; c < chains_.size(); ++c) {
      next[c].resize(std::size_t(chains_[c]->GetNumberOfResidues()) + 1);
      std::iota(next[c].begin(), next[c].end(), 0);
    }
    auto find = [](std::vector<int>& up, int r) {
      int root = r;
      while (up[std::size_t(root)] != root) root = up[std::size_t(root)];
      while (up[std::size_t(r)] != root) r = std::exchange(up[std::size_t(r)], root);
      return root;
    };
    std::vector<bool> marked(chains_.size(), false);
    for (auto m = marks_.rbegin(); m != marks_.rend(); ++m) {
      marked[m->chain] = true;
      std::vector<int>& up = next[m->chain];
      for (int r = find(up, m->from); r <= m->to; r = find(up, r + 1)) {
        if (CResidue* residue = chains_[m->chain]->GetResidue(r)) residue->SSE = m->code;
        up[std::size_t(r)] = r + 1;
      }
    }
    std::vector<std::string> taken;
    for (std::size_t c = 0; c < chains_.size(); ++c)
      if (marked[c]) taken.push_back(chains_[c]->GetChainID());
    return taken;
  }

 private:
  struct Found {
    std::size_t chain;
    int first, last;  // the first and the last residue of the chain with the key
  };
  struct Span {
    std::size_t chain;
    int from, to, code;
  };
  // Label ids have no insertion code: the one mmdb2 reads with them (ndb_*_ins_code_pdb, as it
  // writes mmCIF) is the author's, which label_seq_id already tells apart.
  static std::string Key(bool labels, std::string const& chain, int number, std::string const& code) {
    return std::string(labels ? "L" : "A") + chain + '\0' + std::to_string(number) + '\0' + (labels ? "" : code);
  }
  void Note(std::string const& key, std::size_t chain, int r) {
    std::vector<Found>& found = at_[key];
    if (!found.empty() && found.back().chain == chain) found.back().last = r;
    else found.push_back({chain, r, r});
  }
  std::vector<CChain*> const& chains_;
  std::unordered_map<std::string, std::vector<Found>> at_;
  std::vector<Span> marks_;
};

}  // namespace

std::vector<std::string> RecordedStructure(CMMANManager& mol, CModel* model, std::string const& path) {
  std::vector<CChain*> without;
  for (int c = 0; c < model->GetNumberOfChains(); ++c)
    if (CChain* chain = model->GetChain(c); chain && WithoutBackbone(mol, chain)) without.push_back(chain);
  if (without.empty()) return {};
  bool const cif = mol.GetFileType() == mmdb::MMDB_FILE_CIF;
  std::vector<RecordedSpan> helices, strands, held_helices, held_strands;
  std::string const text = FileText(path);
  if (cif) {
    helices = CifHelices(text);
    strands = CifStrands(text);
  } else {
    PdbSpans(text, helices, strands);
  }
  for (int h = 1; h <= model->GetNumberOfHelices(); ++h)
    if (mmdb::PHelix helix = model->GetHelix(h))
      held_helices.push_back({helix->initChainID, helix->endChainID, helix->initSeqNum, helix->endSeqNum,
                              helix->initICode, helix->endICode, cif});
  for (int sh = 1; sh <= model->GetNumberOfSheets(); ++sh) {
    mmdb::PSheet sheet = model->GetSheet(sh);
    for (int k = 0; sheet && k < sheet->nStrands; ++k)
      if (mmdb::PStrand strand = sheet->strand[k])
        held_strands.push_back({strand->initChainID, strand->endChainID, strand->initSeqNum, strand->endSeqNum,
                                strand->initICode, strand->endICode, cif});
  }
  if (held_helices.size() >= helices.size()) helices = std::move(held_helices);
  if (held_strands.size() > strands.size() || (!cif && held_strands.size() == strands.size()))
    strands = std::move(held_strands);
  SpanMarks marks(without);
  for (RecordedSpan const& h : helices) marks.Mark(h, mmdb::SSE_Helix);
  for (RecordedSpan const& s : strands) marks.Mark(s, mmdb::SSE_Strand);
  return marks.Apply();
}
