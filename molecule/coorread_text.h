#ifndef QEL_MOLECULE_COORREAD_TEXT_H
#define QEL_MOLECULE_COORREAD_TEXT_H

// The text passes the coordinate reading runs before and around mmdb2, one unit per text kind
// (coorread_pdb.cpp, coorread_cif.cpp), and the small helpers they share. Not exported.

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "molecule/coorread.h"
#include "molecule/mmdb_compat.h"

namespace coorread_detail {

inline bool Blank(char c) { return c <= ' ' && (c == ' ' || c == '\t' || c == '\r' || c == '\n'); }

inline std::string Trimmed(std::string const& s) {
  size_t b = 0, e = s.size();
  while (b < e && Blank(s[b])) ++b;
  while (e > b && Blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A whole decimal integer with an optional sign. Values past 18 digits read as huge.
inline bool WholeNumber(std::string_view s, long long& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  long long v = 0;
  int digits = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    if (digits < 18) v = v * 10 + (s[i] - '0');
    if (v != 0 || s[i] != '0') ++digits;
  }
  if (digits > 18) v = 1000000000000000000LL;
  value = negative ? -v : v;
  return true;
}

inline bool SameWord(std::string_view a, char const* b) {
  size_t const n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

inline bool StartsWithWord(std::string_view a, char const* b) {
  size_t const n = std::strlen(b);
  return a.size() >= n && SameWord(a.substr(0, n), b);
}

inline std::string ModelRefusal(std::string const& path, int line, std::string const& number) {
  return path + ": line " + std::to_string(line) + ": model number " + number + " is above " +
         std::to_string(kMaxModelNumber);
}

// Whether mmdb2's own format tests take the text for PDB or for mmCIF. Its reading picks by
// them, not by the first line, so a text either test accepts gets that format's checks.
inline bool MmdbTakes(std::string const& text, int (*test)(mmdb::io::File&)) {
  mmdb::io::File file;
  file.assign(static_cast<mmdb::word>(text.size()), 0, const_cast<char*>(text.data()));
  bool const taken = file.reset(true) && test(file) == 0;
  file.shut();
  return taken;
}

// What mmdb2's own mmCIF reading sets in its manager around the parse it hands to ReadFromCIF
// (mmdb::Root::ReadCIFASCII, mmdb_root.h): the flags, the kind of the last file read, the read
// buffer, which GetInputBuffer copies out whole, and its line count.
struct RootAccess : mmdb::Root {
  static constexpr size_t kSize = sizeof(S);
  using mmdb::Root::Flags;
  using mmdb::Root::FType;
  using mmdb::Root::lcount;
  using mmdb::Root::ResetManager;
  using mmdb::Root::S;
};

// PDB text (coorread_pdb.cpp).

bool MmdbTakesPdb(std::string const& text);
// The text mended for mmdb2, or false with the refusal; `lineNumbers` maps moved lines back.
bool MendPdb(std::string const& path, std::string& text, std::string& refusal, std::vector<int>& lineNumbers);
int AtomRecords(std::string const& text, int read, int& unreadLine, std::string& unread);
// Whether the text holds ATOM or HETATM records in their columns, and is no mmCIF text.
bool HoldsPdbAtoms(std::string const& text);
// The line of the text mmdb2's PDB reading names by its count, which passes over blank lines
// and those opening with '#'.
int TextLineOfCount(std::string const& text, int counted);
std::string ElementOfName(std::string name);

// mmCIF text (coorread_cif.cpp).

bool IsCif(std::string const& text);
bool MmdbTakesCif(std::string const& text);
bool TagsFit(std::string const& path, std::string const& text, std::string& refusal);
bool MendCif(std::string const& path, std::string& text, std::string& refusal, std::string& before,
             std::vector<char const*>& twins, bool& longFields, std::vector<int>& lineNumbers);
int ParseCif(std::string const& text, mmdb::mmcif::Data& data, std::vector<char>& window, int& lines,
             bool printWarnings = false);
int ParseCifShort(std::string const& text, bool longFields, mmdb::mmcif::Data& data, std::vector<char>& window,
                  int& lines, bool printWarnings);
bool BoundCif(std::string const& path, std::string const& text, mmdb::mmcif::Data& data, int rc,
              std::vector<int> const& lineNumbers, std::string& refusal);
bool TwinsRead(mmdb::mmcif::Data& data, std::vector<char const*> const& twins);
// The rows of the _atom_site loop of mmdb2's parse (0 for none, or for single items) and its first
// tag.
int CifAtomRows(mmdb::mmcif::Data& data, std::string& firstTag);
// The line of the text on which row `row` of tag `tag` stands (row 0 of a single item), and
// that line in `line`; 0 when the text's values do not reach it.
int CifValueLine(std::string const& text, std::string const& tag, int row, std::string& line);
// CifValueLine of a value mmdb2 reports it could not read, by the place it names
// (mmdb::CIFErrorLocation: "loop <tag> row <row> data <value>", rows from 0, or "structure <tag>
// data <value>"); 0 for any other text.
int CifReportedLine(std::string const& text, std::string const& location, std::string& line);
bool HoldsAtomSite(std::string const& text);
bool MmdbReadsCif(CMMDBManager& mol, std::string const& text);
int MmdbReadCif(CMMDBManager& mol, mmdb::mmcif::Data& data, int rc, std::vector<char> const& window, int lines);

}  // namespace coorread_detail

#endif
