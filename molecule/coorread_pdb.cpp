// The PDB text passes of the coordinate reading: the line walk, the column mends, the record
// mover and the atom-record count the reading checks mmdb2 by.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <mmdb2/mmdb_tables.h>

#include "molecule/coorread.h"
#include "molecule/coorread_text.h"

namespace coorread_detail {

namespace {

// Where a PDB line that starts at `at` ends: at a line feed, or at a carriage return that no
// line feed follows, which mmdb2's PDB reading takes for a line end too.
size_t PdbLineEnd(std::string const& text, size_t at) {
  // A plain scan: find_first_of searches its set once per character of the text.
  for (size_t end = at, n = text.size(); end < n; ++end) {
    char const c = text[end];
    if (c == '\n' || (c == '\r' && (end + 1 == n || text[end + 1] != '\n'))) return end;
  }
  return std::string::npos;
}

// The records whose text mmdb2 overruns its buffers with when a line runs past the PDB layout's
// 80 columns: HETNAM and FORMUL text it appends to a buffer of 100 characters on its stack
// (mmdb::HetCompounds::ConvertHETNAM and ConvertFORMUL; 100 is the size their checked appends
// give), and it aborts on long HETSYN and SEQRES lines. What stands past column 80 is cut.
void CutPastLayout(std::string const& record, std::string& line) {
  constexpr size_t kColumns = 80;
  if (line.size() > kColumns && (record == "HETNAM" || record == "HETSYN" || record == "FORMUL" || record == "SEQRES"))
    line.resize(kColumns);
}

// A SEQRES record must give its residue count (columns 14-17) as a number: mmdb2 makes an array
// of that many residue names, and a count it cannot read makes the size negative (it throws
// std::bad_array_new_length, and the process ends).
bool SequenceCounted(std::string const& path, int lineNo, std::string const& record, std::string const& line,
                     std::string& refusal) {
  if (record != "SEQRES") return true;
  std::string const count = line.size() > 13 ? line.substr(13, 4) : "";
  size_t const first = count.find_first_not_of(' ');
  if (first != std::string::npos && count[first] >= '0' && count[first] <= '9') return true;
  refusal = path + ": line " + std::to_string(lineNo) + ": SEQRES record without a residue count in columns 14-17";
  return false;
}

// A serial too long for columns 7-11 in hybrid-36, which mmdb2 reads there: 100000 is "A0000".
std::string Hybrid36(long long serial) {
  static char const digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  long long v = serial - 100000 + 10LL * 36 * 36 * 36 * 36;
  std::string out(5, '0');
  for (int i = 4; i >= 0; --i, v /= 36) out[size_t(i)] = digits[v % 36];
  return out;
}

// Programs writing past 99,999 atoms let the serial run into the record name ("ATOM 100000",
// "ATOM1000000", "HETAT100000"); mmdb2 takes such a line for an unknown record and ends the
// atoms there. The record is given its name back and its serial in hybrid-36.
void NameOverflowedSerial(std::string& line) {
  bool const atom = line.compare(0, 4, "ATOM") == 0;
  bool const hetatm = line.compare(0, 5, "HETAT") == 0;
  size_t const from = atom ? 4 : 5;
  if ((!atom && !hetatm) || line.size() < 11 || (line[from] == ' ' && (atom ? line[5] == ' ' : true))) return;
  std::string const serial = Trimmed(line.substr(from, 11 - from));
  long long number = 0;
  if (serial.empty() || serial[0] < '0' || serial[0] > '9' || !WholeNumber(serial, number) || number < 100000 ||
      number >= 100000 + 26LL * 36 * 36 * 36 * 36)
    return;
  line.replace(0, 11, std::string(atom ? "ATOM  " : "HETATM") + Hybrid36(number));
}

// Record names as hand editing leaves them. mmdb2 takes an ATOM or HETATM record in lower case
// or with a tab in columns 1-6 for no record, and ends the atoms there: such a record is given
// its name. It ends the atoms at a TER record with a tab in its name columns too, and reads no
// END so written: those tabs read as blanks. (An ENDMDL with a tab after its name it reads.)
void NameRecord(std::string& line) {
  size_t const n = std::min<size_t>(6, line.size());
  auto const name = line.begin(), nameEnd = line.begin() + std::ptrdiff_t(n);
  bool const tabs = std::find(name, nameEnd, '\t') != nameEnd;
  if (!tabs && std::none_of(name, nameEnd, [](char c) { return c >= 'a' && c <= 'z'; })) return;
  std::string read(name, nameEnd);
  for (char& c : read) c = c == '\t' ? ' ' : char(std::toupper(static_cast<unsigned char>(c)));
  read.resize(6, ' ');
  if (read == "ATOM  " || read == "HETATM") {
    line.replace(0, n, read);
    return;
  }
  std::string blanked(name, nameEnd);
  std::replace(blanked.begin(), blanked.end(), '\t', ' ');
  std::string const word = blanked.substr(0, blanked.find(' '));
  if (tabs && (word == "TER" || word == "END")) line.replace(0, n, blanked);
}

// An ATOM or HETATM record whose name columns hold a tab or lower case that NameRecord could not
// make the name (a tab standing for more than one blank moves the fields), or that is indented:
// the name, then its serial. mmdb2 cannot read it, and it is counted with the atom records, so
// that a text holding one is refused at it.
bool HandEditedAtom(std::string_view line) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t from = 0;
  while (from < line.size() && from < 8 && blank(line[from])) ++from;
  size_t to = from;
  std::string word;
  while (to < line.size() && word.size() < 7 && !blank(line[to]))
    word += char(std::toupper(static_cast<unsigned char>(line[to++])));
  if (word != "ATOM" && word != "HETATM") return false;
  bool edited = from > 0;
  for (size_t i = 0; i < std::min<size_t>(6, line.size()); ++i)
    edited = edited || line[i] == '\t' || (line[i] >= 'a' && line[i] <= 'z');
  while (to < line.size() && blank(line[to])) ++to;
  return edited && to < line.size() && line[to] >= '0' && line[to] <= '9';
}

// The records of a PDB text's coordinate section, which mmdb2 reads up to the first other record.
bool CoordinateRecord(std::string const& record) {
  return record == "ATOM  " || record == "HETATM" || record == "ANISOU" || record == "SIGATM" ||
         record == "SIGUIJ" || record.compare(0, 3, "TER") == 0 || record.compare(0, 5, "MODEL") == 0 ||
         record == "ENDMDL";
}

bool EndRecord(std::string const& record) { return record.compare(0, 3, "END") == 0 && Trimmed(record) == "END"; }

// The section of the PDB format a header record mmdb2 reads belongs to, in the format's order
// (title, primary structure, heterogens, secondary structure, connectivity, sites, cell); -1 for
// any other record. mmdb2 reads the records of the sections before the cell only before it.
constexpr int kCellSection = 6;
int HeaderSection(std::string const& record) {
  static struct {
    char const* name;
    int section;
  } const kHeaders[] = {
      {"HEADER", 0}, {"OBSLTE", 0}, {"TITLE ", 0}, {"CAVEAT", 0}, {"COMPND", 0}, {"SOURCE", 0}, {"KEYWDS", 0},
      {"EXPDTA", 0}, {"NUMMDL", 0}, {"MDLTYP", 0}, {"AUTHOR", 0}, {"REVDAT", 0}, {"SPRSDE", 0}, {"JRNL  ", 0},
      {"DBREF ", 1}, {"DBREF1", 1}, {"DBREF2", 1}, {"SEQADV", 1}, {"SEQRES", 1}, {"MODRES", 1}, {"HET   ", 2},
      {"HETNAM", 2}, {"HETSYN", 2}, {"FORMUL", 2}, {"HELIX ", 3}, {"SHEET ", 3}, {"TURN  ", 3}, {"SSBOND", 4},
      {"LINK  ", 4}, {"LINKR ", 4}, {"CISPEP", 4}, {"SITE  ", 5}, {"CRYST1", 6}, {"ORIGX1", 6}, {"ORIGX2", 6},
      {"ORIGX3", 6}, {"SCALE1", 6}, {"SCALE2", 6}, {"SCALE3", 6}, {"MTRIX1", 6}, {"MTRIX2", 6}, {"MTRIX3", 6},
      {"TVECT ", 6},
  };
  std::string padded = record;
  padded.resize(6, ' ');
  for (auto const& h : kHeaders)
    if (padded == h.name) return h.section;
  return -1;
}

// A line of spaces and tabs, which mmdb2 takes for a blank line only without the tabs.
bool BlankLine(std::string const& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

// The records mmdb2 reads in the header before the cell. Its reading of most of them ends at the
// first other record (a USER, CONECT, MASTER, NUMMDL, DBREF1 or DBREF2, SSBOND or SITE record, a
// name it does not know or in lower case, a line of free text): those after it are lost, while
// LINK, LINKR and CISPEP records, the cell and the atoms are still read. Blank lines and lines
// opening with '#' it passes over. 1 for a record so lost, 2 for one read past such a record,
// 0 for any other.
int HeaderRecordRead(std::string const& record) {
  static char const* const kRead[] = {
      "HEADER", "OBSLTE", "TITLE ", "SPLIT ", "CAVEAT", "COMPND", "SOURCE", "KEYWDS", "EXPDTA", "MDLTYP",
      "AUTHOR", "REVDAT", "SPRSDE", "JRNL  ", "REMARK", "FTNOTE", "DBREF ", "SEQADV", "SEQRES", "MODRES",
      "HET   ", "HETNAM", "HETSYN", "FORMUL", "HELIX ", "SHEET ", "TURN  ",
  };
  static char const* const kReadPast[] = {"LINK  ", "LINKR ", "CISPEP"};
  std::string padded = record;
  padded.resize(6, ' ');
  for (char const* name : kRead)
    if (padded == name) return 1;
  for (char const* name : kReadPast)
    if (padded == name) return 2;
  return 0;
}

// Where one line of PDB text stands in it: its bytes, its line end, and its number in the file.
struct PdbLine {
  size_t begin, end, next;
  int number;
};

// Where a PDB text ends for mmdb2, given its records in order: at the first END after a
// coordinate record (one before them it passes over).
class TextEnd {
 public:
  bool At(std::string const& record) {
    if (begun_ && EndRecord(record)) return true;
    begun_ = begun_ || CoordinateRecord(record);
    return false;
  }

 private:
  bool begun_ = false;
};

// Header records among or after the atoms, and those of the sections before the cell that stand
// after it, move, in their order, to where mmdb2 reads them: into the header before its first
// record of a later section, or last in it. Other records among the atoms move after the last
// coordinate record, so that mmdb2 reads every atom. Lines past the text's END stay where they
// are; a text in order is left as it is, and false returned.
bool OrderPdbRecords(std::string& text, std::vector<PdbLine>& lines) {
  // A line's record name, a carriage return before its line feed read as a blank.
  auto recordOf = [&](PdbLine const& l) {
    std::string record = text.substr(l.begin, std::min<size_t>(6, l.end - l.begin));
    std::replace(record.begin(), record.end(), '\r', ' ');
    return record;
  };
  auto lineOf = [&](PdbLine const& l) { return text.substr(l.begin, l.end - l.begin); };
  TextEnd ends;
  size_t stop = 0, first = lines.size(), last = 0;
  for (; stop < lines.size(); ++stop) {
    std::string const record = recordOf(lines[stop]);
    if (ends.At(record)) break;
    if (!CoordinateRecord(record)) continue;
    first = std::min(first, stop);
    last = stop;
  }
  if (first >= stop) return false;
  // The header as it stands and its lines' sections; the lines that move into it, by section in
  // their order; those that stay among the atoms, those that move after them and those after.
  std::vector<std::pair<PdbLine, int>> header;
  std::vector<std::vector<PdbLine>> moving(kCellSection + 1);
  std::vector<PdbLine> among, after, tail;
  bool cell = false, moved = false;
  for (size_t i = 0; i < first; ++i) {
    int const section = HeaderSection(recordOf(lines[i]));
    bool const out = cell && section >= 0 && section < kCellSection;
    if (out) moving[size_t(section)].push_back(lines[i]);
    else header.push_back({lines[i], section});
    moved = moved || out;
    cell = cell || section == kCellSection;
  }
  for (size_t i = first; i < stop; ++i) {
    std::string const record = recordOf(lines[i]);
    if (CoordinateRecord(record)) {
      among.push_back(lines[i]);
      continue;
    }
    int const section = HeaderSection(record);
    if (section >= 0) moving[size_t(section)].push_back(lines[i]);
    else if (i > last) tail.push_back(lines[i]);
    else if (BlankLine(lineOf(lines[i]))) among.push_back(lines[i]);
    else after.push_back(lines[i]);
    moved = moved || section >= 0;
  }
  bool const leading =
      std::all_of(header.begin(), header.end(), [&](auto const& h) { return BlankLine(lineOf(h.first)); });
  std::vector<PdbLine> head;
  std::vector<bool> fresh;  // whether each line of the new header was moved there
  size_t next = 0;  // the first section whose moved lines are still to go
  auto place = [&](size_t below) {
    for (; next < below && next < moving.size(); ++next)
      for (PdbLine const& l : moving[next]) head.push_back(l), fresh.push_back(true);
  };
  for (auto const& [line, section] : header) {
    if (section >= 0) place(size_t(section));
    head.push_back(line), fresh.push_back(false);
  }
  place(moving.size());
  // Records mmdb2 does not read in the header, standing before one it reads there, move after the
  // atoms (after the last atom when they came from past it).
  auto passed = [&](PdbLine const& l) {
    std::string const line = lineOf(l);
    return BlankLine(line) || line[0] == '#';
  };
  auto stops = [&](PdbLine const& l) {
    std::string const record = recordOf(l);
    return !passed(l) && HeaderRecordRead(record) == 0 && HeaderSection(record) != kCellSection;
  };
  size_t lastRead = 0;  // the last record such a one would lose
  for (size_t k = 0; k < head.size(); ++k)
    if (HeaderRecordRead(recordOf(head[k])) == 1) lastRead = k;
  bool settled = false;
  {
    std::vector<PdbLine> kept;
    std::vector<bool> keptFresh;
    for (size_t k = 0; k < head.size(); ++k) {
      if (k < lastRead && stops(head[k])) {
        (head[k].number > lines[last].number ? tail : after).push_back(head[k]);
        settled = true;
        continue;
      }
      kept.push_back(head[k]), keptFresh.push_back(fresh[k]);
    }
    head.swap(kept);
    fresh.swap(keptFresh);
  }
  // mmdb2 reads the cell's records only together, CRYST1 first: another record among them, or one
  // of them before CRYST1, loses the cell. They go last in the header when they stand otherwise.
  {
    bool together = true, cryst = false;
    std::string firstCell;
    int run = 0;  // 0 before the cell's records, 1 among them, 2 past them
    for (PdbLine const& l : head) {
      if (passed(l)) continue;
      std::string const record = recordOf(l);
      bool const isCell = HeaderSection(record) == kCellSection;
      if (isCell && run == 2) together = false;
      if (isCell && run == 0) firstCell = record;
      cryst = cryst || (isCell && record == "CRYST1");
      run = isCell ? std::max(run, 1) : run == 1 ? 2 : run;
    }
    bool const crystFirst = !cryst || firstCell == "CRYST1";
    if (!together || !crystFirst) {
      std::vector<PdbLine> others, crysts, cells;
      std::vector<bool> othersFresh, crystsFresh, cellsFresh;
      for (size_t k = 0; k < head.size(); ++k) {
        std::string const record = recordOf(head[k]);
        bool const isCell = !passed(head[k]) && HeaderSection(record) == kCellSection;
        auto& to = !isCell ? others : record == "CRYST1" ? crysts : cells;
        auto& toFresh = !isCell ? othersFresh : record == "CRYST1" ? crystsFresh : cellsFresh;
        to.push_back(head[k]), toFresh.push_back(fresh[k]);
      }
      head = others, fresh = othersFresh;
      head.insert(head.end(), crysts.begin(), crysts.end());
      fresh.insert(fresh.end(), crystsFresh.begin(), crystsFresh.end());
      head.insert(head.end(), cells.begin(), cells.end());
      fresh.insert(fresh.end(), cellsFresh.begin(), cellsFresh.end());
      settled = true;
    }
  }
  if (!moved && !settled && after.empty()) return false;
  if (settled) {
    auto const byNumber = [](PdbLine const& a, PdbLine const& b) { return a.number < b.number; };
    std::sort(after.begin(), after.end(), byNumber);
    std::sort(tail.begin(), tail.end(), byNumber);
  }
  // mmdb2 tells a PDB text by its first record, and takes some header records it reads (LINKR,
  // MDLTYP, DBREF1) for no PDB text there. When a moved record now leads, one it takes leads;
  // when the header was blank and it takes none of them, they go back where they stood.
  size_t const lead = size_t(
      std::find_if(head.begin(), head.end(), [&](PdbLine const& l) { return !BlankLine(lineOf(l)); }) - head.begin());
  if (lead < head.size() && fresh[lead] && !MmdbTakesPdb(lineOf(head[lead]) + "\n")) {
    size_t taken = lead + 1;
    while (taken < head.size() &&
           !(fresh[taken] ? MmdbTakesPdb(lineOf(head[taken]) + "\n") : !BlankLine(lineOf(head[taken]))))
      ++taken;
    if (taken < head.size()) {
      std::rotate(head.begin() + std::ptrdiff_t(lead), head.begin() + std::ptrdiff_t(taken),
                  head.begin() + std::ptrdiff_t(taken + 1));
    } else if (leading) {
      for (size_t k = 0; k < head.size(); ++k)
        if (fresh[k]) (head[k].number > lines[last].number ? tail : after).push_back(head[k]);
      head.clear();
      for (auto const& h : header) head.push_back(h.first);
      auto const byNumber = [](PdbLine const& a, PdbLine const& b) { return a.number < b.number; };
      std::sort(after.begin(), after.end(), byNumber);
      std::sort(tail.begin(), tail.end(), byNumber);
    }
  }
  std::vector<PdbLine> ordered;
  ordered.reserve(lines.size());
  for (auto* part : {&head, &among, &after, &tail}) ordered.insert(ordered.end(), part->begin(), part->end());
  ordered.insert(ordered.end(), lines.begin() + std::ptrdiff_t(stop), lines.end());
  if (ordered.size() == lines.size() &&
      std::equal(ordered.begin(), ordered.end(), lines.begin(),
                 [](PdbLine const& a, PdbLine const& b) { return a.number == b.number; }))
    return false;
  std::string out;
  out.reserve(text.size() + 1);
  for (size_t i = 0; i < ordered.size(); ++i) {
    PdbLine const& l = ordered[i];
    out.append(text, l.begin, l.next - l.begin);
    // The file's last line, without its own end, may now come before others.
    if (l.next == l.end && i + 1 < ordered.size()) out += '\n';
  }
  text.swap(out);
  lines.swap(ordered);
  return true;
}

void MendAtomColumns(std::string& line);

}  // namespace

// PDB text: orphan records refused, huge model numbers refused, blank MODEL serials numbered,
// overflowed serials and hand-edited record names named, lines of blanks and tabs and END records
// in the header made blank, records moved where mmdb2 reads them. `lineNumbers` gives the file's
// number of each line of the text mmdb2 will read, when lines were moved.
bool MendPdb(std::string const& path, std::string& text, std::string& refusal, std::vector<int>& lineNumbers) {
  std::string out;
  out.reserve(text.size());
  std::vector<PdbLine> lines;
  bool seenAtom = false, coordinates = false;
  std::vector<size_t> headerEnds;  // the END records before the first coordinate record
  long long lastModel = 0;
  int lineNo = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = PdbLineEnd(text, at);
    size_t const next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    ++lineNo;
    NameRecord(line);
    NameOverflowedSerial(line);
    if (BlankLine(line)) std::replace(line.begin(), line.end(), '\t', ' ');
    std::string const record = line.substr(0, 6);
    if (!coordinates && EndRecord(record)) headerEnds.push_back(lines.size());
    coordinates = coordinates || CoordinateRecord(record);
    CutPastLayout(record, line);
    if (!SequenceCounted(path, lineNo, record, line, refusal)) return false;
    MendAtomColumns(line);
    if (record == "ATOM  " || record == "HETATM") {
      seenAtom = true;
    } else if ((record == "ANISOU" || record == "SIGATM" || record == "SIGUIJ") && !seenAtom) {
      refusal = path + ": line " + std::to_string(lineNo) + ": " + record + " record without a preceding atom";
      return false;
    } else if (line.compare(0, 5, "MODEL") == 0 && (line.size() == 5 || Blank(line[5]))) {
      std::string const serial = Trimmed(line.substr(5));
      long long number = 0;
      bool const whole = WholeNumber(serial, number);
      if (whole && number > kMaxModelNumber) {
        refusal = ModelRefusal(path, lineNo, serial);
        return false;
      }
      // A serial after a tab mmdb2 does not find in columns 11-14: it is written there.
      if (serial.empty() || (whole && line.find('\t') != std::string::npos)) {
        if (serial.empty()) number = lastModel + 1;
        std::string const digits = std::to_string(number);
        line = "MODEL     " + std::string(digits.size() < 4 ? 4 - digits.size() : 0, ' ') + digits;
        if (!text.empty() && end > at && text[end - 1] == '\r') line += '\r';
      }
      if (!serial.empty() && !WholeNumber(serial, number)) number = lastModel + 1;
      lastModel = number;
    }
    size_t const begin = out.size();
    out += line;
    if (next > end) out += text[end];
    lines.push_back({begin, begin + line.size(), out.size(), lineNo});
    at = next;
  }
  // mmdb2 passes over an END before the atoms for their end, but ends its reading of the header
  // there: such an END reads as a blank line, as long as the line.
  for (size_t i = coordinates ? 0 : headerEnds.size(); i < headerEnds.size(); ++i) {
    PdbLine const& l = lines[headerEnds[i]];
    for (size_t k = l.begin; k < l.end; ++k)
      if (out[k] != '\r') out[k] = ' ';
  }
  text.swap(out);
  lineNumbers.clear();
  if (OrderPdbRecords(text, lines))
    for (PdbLine const& l : lines) lineNumbers.push_back(l.number);
  return true;
}

// The ATOM and HETATM records of a PDB text (hand-edited ones too), in all models, up to the END
// that ends it; and the line number and text of the one after the first `read` of them, or of
// the first hand-edited one, which mmdb2 reads as none.
int AtomRecords(std::string const& text, int read, int& unreadLine, std::string& unread) {
  int count = 0, lineNo = 0;
  bool edited = false;
  ForEachPdbLine(text, [&](std::string_view line) {
    ++lineNo;
    std::string_view const record = line.substr(0, 6);
    bool const handEdited = record != "ATOM  " && record != "HETATM" && HandEditedAtom(line);
    if (!handEdited && record != "ATOM  " && record != "HETATM") return;
    if ((count++ == read && !edited) || (handEdited && !edited)) {
      unreadLine = lineNo;
      unread = std::string(line);
    }
    edited = edited || handEdited;
  });
  return count;
}

// mmdb2 takes the rows of an mmCIF atom_site loop, which open with ATOM and HETATM too, and
// lines of free text on atoms for such records when read as PDB: those name no PDB text.
bool HoldsPdbAtoms(std::string const& text) {
  bool atoms = false;
  ForEachPdbLine(text, [&](std::string_view line) {
    std::string_view const record = line.substr(0, 6);
    atoms = atoms || record == "ATOM  " || record == "HETATM";
  });
  return atoms && !HoldsAtomSite(text);
}

int TextLineOfCount(std::string const& text, int counted) {
  int line = 0, count = 0;
  for (size_t at = 0; at < text.size() && count < counted;) {
    size_t end = PdbLineEnd(text, at);
    if (end == std::string::npos) end = text.size();
    std::string_view const l(text.data() + at, end - at);
    ++line;
    if (l.find_first_not_of(" \r") != std::string_view::npos && l[0] != '#') ++count;
    at = end + 1;
  }
  return line + (counted - count);
}

bool MmdbTakesPdb(std::string const& text) {
  return MmdbTakes(text, [](mmdb::io::File& f) { return mmdb::isPDB(f, true); });
}

// The element an atom name stands for by the wwPDB rules for columns 13-16: a two-letter
// element fills columns 13-14 and a one-letter one stands in column 14, so a name whose column 13
// is blank or a digit (1HB) has its element in column 14; a four-character name starting with H
// (HG21, HD11) is a hydrogen, not mercury or holmium. Empty when the name gives no element.
std::string ElementOfName(std::string name) {
  name.resize(4, ' ');
  auto upper = [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); };
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  std::string element;
  if (name[0] == ' ' || std::isdigit(static_cast<unsigned char>(name[0]))) {
    if (letter(name[1])) element = std::string(" ") + upper(name[1]);
  } else if (letter(name[0])) {
    std::string const two = {upper(name[0]), upper(name[1])};
    bool const hydrogen = upper(name[0]) == 'H' && name[3] != ' ';
    if (!hydrogen && letter(name[1]) && mmdb::getElementNo(two.c_str()) > 0) element = two;
    else element = std::string(" ") + upper(name[0]);
  }
  return !element.empty() && mmdb::getElementNo(element.c_str()) > 0 ? element : std::string();
}

namespace {

// The columns past the name of a coordinate record, the line without its line end:
// - the pre-1996 layout kept the entry code and a line number in columns 73-80 of every record,
//   where the segment, element and charge now stand: mmdb2 would read the line number's digits
//   as an element and a charge. Columns 77-80 holding a bare number mark that layout (a charge
//   ends in its sign, an element is letters), and the record's columns 73-80 are blanked;
// - ATOM and HETATM records whose element field (columns 77-78) is blank or names no element
//   then get the element of their name written there. mmdb2 would otherwise guess from the name
//   itself and make HG21 of a threonine mercury and HO2' of a ribose holmium.
void MendAtomColumns(std::string& line) {
  // A carriage return before the line end stays last.
  bool const returned = !line.empty() && line.back() == '\r';
  if (returned) line.pop_back();
  std::string const record = line.substr(0, 6);
  bool const atom = record == "ATOM  " || record == "HETATM";
  if ((atom || record == "ANISOU" || record == "SIGATM" || record == "SIGUIJ") && line.size() >= 80) {
    std::string const number = Trimmed(line.substr(76, 4));
    bool digits = !number.empty() && line[79] != ' ';
    for (char c : number) digits = digits && c >= '0' && c <= '9';
    if (digits) line.replace(72, 8, 8, ' ');
  }
  if (atom && line.size() >= 16) {
    std::string field = line.size() > 76 ? line.substr(76, 2) : std::string();
    field.resize(2, ' ');
    if (Trimmed(field).empty() || mmdb::getElementNo(field.c_str()) <= 0) {
      std::string const element = ElementOfName(line.substr(12, 4));
      if (!element.empty()) {
        if (line.size() < 78) line.resize(78, ' ');
        line.replace(76, 2, element);
      }
    }
  }
  if (returned) line += '\r';
}

}  // namespace

}  // namespace coorread_detail

using namespace coorread_detail;

void ForEachPdbLine(std::string const& text, std::function<void(std::string_view)> const& visit) {
  TextEnd ends;
  for (size_t at = 0; at < text.size();) {
    size_t end = PdbLineEnd(text, at);
    if (end == std::string::npos) end = text.size();
    std::string_view const line(text.data() + at, end - at);
    if (ends.At(std::string(line.substr(0, 6)))) return;
    visit(line);
    at = end + 1;
  }
}
