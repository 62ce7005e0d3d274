// The build of a reference: compounds read from mmCIF files, completed from the structure
// database, sorted, checked and written.

#include <sys/stat.h>

#include <mmdb2/mmdb_tables.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "molecule/structbase/sbase.h"
#include "support/tinyutil/cnumeric.h"
#include "tools/refmaker/refmakerdata.h"
#include "tools/refmaker/refmakerimport.h"

namespace {

void copyField(char* dest, const char* src, std::size_t n) {
  std::memset(dest, 0, n);
  if (src) std::strncpy(dest, src, n - 1);
}

// The element the PDB naming gives an atom name with a blank element: upper-cased; a name
// starting with anything but a letter gives a blank and its second character, one starting
// with a letter its first two characters.
void elementOf(const char* name, char element[3]) {
  char n[2] = {0, 0};
  for (int i = 0; i < 2 && name[i]; i++) {
    char c = name[i];
    n[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  if (n[0] >= 'A' && n[0] <= 'Z') {
    if (n[1]) {
      element[0] = n[0];
      element[1] = n[1];
    } else {
      element[0] = ' ';
      element[1] = n[0];
    }
  } else {
    element[0] = ' ';
    element[1] = n[0] ? n[1] : 0;
  }
  element[2] = 0;
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The entry takes its record's code, class and symmetry when the record was filled (rc 0).
int takeHead(SRefmakerEntry& entry, int rc) {
  if (rc == 0) {
    std::memcpy(entry.code, entry.data->code, sizeof(entry.code));
    entry.classId = entry.data->classId;
    entry.symmetryNumber = entry.data->symmetryNumber;
  }
  return rc;
}

}  // namespace

bool refmakerSeriesName(const std::string& pattern, std::string& prefix, std::string& format,
                        std::string& suffix) {
  prefix.clear();
  format.clear();
  suffix.clear();
  bool seen = false;
  for (std::size_t i = 0; i < pattern.size(); i++) {
    std::string& out = seen ? suffix : prefix;
    if (pattern[i] != '%') {
      out += pattern[i];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      i++;
      continue;
    }
    if (seen) return false;
    std::size_t j = i + 1;
    while (j < pattern.size() && std::strchr("-+ #0", pattern[j])) j++;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') j++;
    if (j >= pattern.size() || (pattern[j] != 'd' && pattern[j] != 'i')) return false;
    // A width too wide to print is no file name either.
    if (j - i > 8) return false;
    format = pattern.substr(i, j - i + 1);
    seen = true;
    i = j;
  }
  return seen;
}

std::string refmakerSeriesMember(const std::string& prefix, const std::string& format,
                                 const std::string& suffix, int n) {
  char number[64];
  qelsupport::CLocaleScope c;
  std::snprintf(number, sizeof number, format.c_str(), n);
  return prefix + number + suffix;
}

// ---------------------------------------------------------------- reading mmCIF

namespace {

// mmdb2 reads "nan", "inf" and numbers past the double range without complaint; the stored
// float form holds none of them, so they count as values that do not read.
bool finiteReal(mmdb::mmcif::PLoop loop, double& value, const char* item, int row) {
  return loop->GetReal(value, item, row) == mmdb::mmcif::CIFRC_Ok && std::isfinite(value);
}

}  // namespace

int SAtmRefData::readRefData(mmdb::mmcif::PLoop loop, int row) {
  int problem = 0;
  char* s = nullptr;
  std::memset(name, 0, sizeof(name));
  if (loop->GetString(s, "pdb_atom_name", row) != mmdb::mmcif::CIFRC_Ok || !s)
    problem = 1;
  else
    copyField(name, s, sizeof(name));
  if (loop->GetString(s, "pdb_atom_name_old", row) == mmdb::mmcif::CIFRC_Ok && s)
    copyField(oldName, s, sizeof(oldName));
  else
    std::memcpy(oldName, name, sizeof(oldName));
  delete[] s;
  if (!finiteReal(loop, radius, "radius", row)) problem = 2;
  if (!finiteReal(loop, refASA, "ref_asa", row)) problem = 3;
  if (!finiteReal(loop, asp, "asp", row)) problem = 4;
  if (loop->GetInteger(aspId, "asp_id", row) != mmdb::mmcif::CIFRC_Ok) problem = 5;
  return problem;
}

int CRefmakerData::readRefData(mmdb::mmcif::PData block) {
  FreeMemory();
  mmdb::mmcif::PLoop loop = block->GetLoop("_ref_data");
  if (!loop) return -1;
  const char* blockName = block->GetDataName();
  if (!blockName) blockName = "";
  std::memset(code, 0, sizeof(code));
  for (int i = 0; i < 3 && blockName[i]; i++) code[i] = blockName[i] == '_' ? ' ' : blockName[i];

  std::memset(refName, 0, sizeof(refName));
  classId = 0;
  symmetryNumber = 1;
  mmdb::mmcif::PStruct cls = block->GetStructure("_classification");
  if (cls) {
    char* s = nullptr;
    if (cls->GetString(s, "ref_name") == mmdb::mmcif::CIFRC_Ok && s) {
      std::size_t n = std::strlen(s);
      std::memcpy(refName, s, n < 4 ? n : 4);
    }
    delete[] s;
    if (cls->GetInteger(classId, "id") != mmdb::mmcif::CIFRC_Ok) classId = 0;
    if (cls->GetInteger(symmetryNumber, "sym_number") != mmdb::mmcif::CIFRC_Ok) symmetryNumber = 1;
  }

  int rows = loop->GetLoopLength();
  if (rows <= 0) return -1;
  atoms = new SAtmRefData[rows];
  nAtoms = rows;
  bool problems = false;
  for (int i = 0; i < rows; i++) {
    atoms[i].allocRefData("", "");
    if (atoms[i].readRefData(loop, i) != 0) {
      std::printf(" *** problems in atom #%i structure '%s'\n", i, blockName);
      problems = true;
    }
  }
  SortAtoms();
  return problems ? 1 : 0;
}

int SRefmakerEntry::readRefData(mmdb::mmcif::PData block) {
  if (!data) data = new CRefmakerData();
  return takeHead(*this, data->readRefData(block));
}

// ---------------------------------------------------------------- structure database

int CRefmakerData::allocRefData(CSBStructure* structure) {
  FreeMemory();
  alignName(structure->compoundID, code);
  std::memset(refName, 0, sizeof(refName));
  std::memcpy(refName, code, 3);
  classId = 5;
  int total = int(structure->Atom.size());
  std::vector<int> kept;
  for (int i = 0; i < total; i++) {
    std::string n = structure->Atom[i]->GetPDBName();
    if (n == " OXT") classId = 3;
    if (n.size() < 2 || n[1] != 'H') kept.push_back(i);
  }
  symmetryNumber = total >= 3 ? 1 : 4;
  if (kept.empty()) return -1;
  atoms = new SAtmRefData[kept.size()];
  nAtoms = int(kept.size());
  for (int k = 0; k < nAtoms; k++) {
    const CSBAtom* a = structure->Atom[kept[k]];
    std::string n = a->GetPDBName();
    std::string old = a->GetOldPDBName();
    if (blank(old)) old = n;
    atoms[k].allocRefData(n.c_str(), old.c_str());
  }
  return 0;
}

int SRefmakerEntry::allocRefData(CSBStructure* structure) {
  if (!data) data = new CRefmakerData();
  return takeHead(*this, data->allocRefData(structure));
}

int CRefmakerIndex::fillMRData(SRefmakerEntry& entry, CSBStructure* structure, int nInput) {
  int rc = entry.allocRefData(structure);
  if (rc != 0) return rc;
  CRefmakerData* d = entry.data;
  for (int k = 0; k < d->nAtoms; k++) {
    SAtmRefData& A = d->atoms[k];
    char E[3];
    elementOf(A.name, E);
    bool same = false;
    int n = 0, nExplicit = 0;
    double radiusSum = 0.0, aspSum = 0.0;
    int votes[17] = {0};
    for (int i = 0; i < nInput && !same; i++) {
      CRefmakerData* in = entries[i].data;
      if (!in) continue;
      for (int j = 0; j < in->nAtoms; j++) {
        const SAtmRefData& B = in->atoms[j];
        if (std::strcmp(B.name, A.name) == 0) {
          A.radius = B.radius;
          A.asp = B.asp;
          A.aspId = B.aspId;
          same = true;
          break;
        }
        char e[3];
        elementOf(B.name, e);
        if (std::strcmp(e, E) != 0) continue;
        radiusSum += B.radius;
        n++;
        if (B.aspId == -2) {
          votes[3]++;
        } else if (B.aspId >= 1 && B.aspId <= 16) {
          votes[B.aspId]++;
        } else if (B.aspId == 0) {
          aspSum += B.asp;
          nExplicit++;
        }
      }
    }
    if (same) continue;
    if (n > 0) {
      A.radius = radiusSum / n;
      int win = 0;
      for (int c = 1; c <= 16; c++)
        if (votes[c] > 0 && (win == 0 || votes[c] > votes[win])) win = c;
      if (win != 0 && votes[win] > nExplicit) {
        A.asp = 0.0;
        A.aspId = win;
      } else if (nExplicit > 0) {
        A.asp = aspSum / nExplicit;
        A.aspId = 0;
      } else {
        // Same-element atoms with neither a class nor a value give no ASP to average.
        A.asp = 0.0;
        A.aspId = 0;
      }
    } else {
      A.radius = mmdb::getVdWaalsRadius(E);
      A.asp = getDefaultASP(E);
      A.aspId = 0;
    }
  }
  d->SortAtoms();
  return 0;
}

int CRefmakerIndex::addSBaseEntries(const char* sbaseDir, int& capacity) {
  CSBase sbase;
  if (sbase.LoadIndex(sbaseDir) != 0) {
    std::printf(" ***** cannot open SBase at\n       '%s'\n", sbaseDir);
    return -1;
  }
  CSBStructFile* sf = sbase.GetStructFile();
  if (!sf) {
    std::printf(" ***** cannot open SBase structure file at\n       '%s'\n", sbaseDir);
    return -2;
  }
  int nStructures = sbase.GetNofStructures();
  std::printf(" ... total %i structures in SBase\n", nStructures);
  int m = nEntries;
  for (int n = 0; n < nStructures; n++) {
    CSBStructure* s = sbase.GetStructure(n, sf);
    if (!s) continue;
    char code[4];
    alignName(s->compoundID, code);
    bool present = false;
    for (int i = 0; i < nEntries && !present; i++) present = std::strcmp(entries[i].code, code) == 0;
    if (!present) {
      allocMREntries(capacity);
      int rc = fillMRData(entries[nEntries], s, m);
      if (rc != 0)
        std::printf("  entry '%s' not added (%i)\n", code, rc);
      else
        nEntries++;
    }
    delete s;
  }
  delete sf;
  return 0;
}

// ---------------------------------------------------------------- the build

namespace {

// What the input's data blocks gave, to say why a build that took no compound took none.
struct BlockTally {
  int blocks = 0;      // data blocks met
  int unreadable = 0;  // read with an error
  int noRows = 0;      // without "_ref_data" rows
  int problems = 0;    // with atom problems
};

// mmdb2 copies a tag's item name (the part after the first '.'), unbounded, into a 100-byte
// buffer on its stack while it reads a loop or an item (mmdb::mmcif::Data::GetLoop and
// GetDataItem; 100 is the size they give their own checked copies into that buffer, which the
// headers do not declare), so 99 characters is the longest item name it takes.
constexpr std::size_t kMaxItemName = 99;

// Whether every tag of the file has an item name mmdb2 can hold; when one has not, says which and
// where on one line. A tag is taken wherever a "_" stands in a word (mmdb2 reads one straight
// after "loop_"); mmdb2 ends a word at a blank, a tab or the end of the line, not at a carriage
// return.
bool tagsFit(const std::string& path) {
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return true;
  int line = 1;
  std::string word;
  bool fits = true;
  for (int c = std::fgetc(fp); fits; c = std::fgetc(fp)) {
    if (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != 0) {
      // Past the longest tag a word can hold, only its length still counts.
      if (word.size() < 4096) word += char(c);
      else word.back() = 'x';
      continue;
    }
    std::size_t const tag = word.find('_');
    std::size_t const dot = tag == std::string::npos ? tag : word.find('.', tag);
    if (dot != std::string::npos && word.size() - dot - 1 > kMaxItemName) {
      std::string shown;
      for (char k : word.substr(tag, 40)) shown += std::isprint(static_cast<unsigned char>(k)) ? k : '?';
      std::printf("\n *** error: %s: line %i: the item name of tag %s... is longer than %zu characters\n",
                  path.c_str(), line, shown.c_str(), kMaxItemName);
      fits = false;
    }
    word.clear();
    if (c == EOF) break;
    if (c == '\n') ++line;
  }
  std::fclose(fp);
  return fits;
}

// Where a reading of data blocks stands. mmdb2 returns a block without reading on when a line
// opens a second block after the first ("data_a data_b"), and would give it again for ever.
class ReadProgress {
 public:
  ReadProgress(mmdb::io::File& f, const char* window, int line)
      : position_(f.Position()), line_(line), window_(window) {}
  bool advanced(mmdb::io::File& f, const char* window, int line) const {
    return f.Position() != position_ || line != line_ || window_ != window;
  }

 private:
  long position_;
  int line_;
  std::string window_;
};

enum class FileRead { kRead, kCannotOpen, kRefused };

// Reads every data block of one file into the index.
FileRead readFile(CRefmakerIndex& index, const std::string& path, int& capacity, BlockTally& tally) {
  // A folder opens for reading but never reports its end.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return FileRead::kCannotOpen;
  // A device may never end and a FIFO blocks the open until something writes to it.
  if (!S_ISREG(st.st_mode)) {
    std::printf("\n *** error: %s: not a regular file\n", path.c_str());
    return FileRead::kRefused;
  }
  // A file mmdb2 cannot read safely is read as holding no compound.
  if (!tagsFit(path)) return FileRead::kRead;
  mmdb::io::File f;
  f.assign(path.c_str(), true, false);
  if (!f.reset(true)) return FileRead::kCannotOpen;
  std::vector<char> window(65536, 0);
  char* S = window.data();
  char message[1024];
  int lcount = 0;
  while (!f.FileEnd()) {
    mmdb::mmcif::Data data;
    ReadProgress const before(f, S, lcount);
    int rc = data.ReadMMCIFData(f, S, lcount);
    if (!before.advanced(f, S, lcount)) {
      std::printf("\n *** error: %s: line %i: the mmCIF reading makes no progress at this line\n",
                  path.c_str(), lcount);
      break;
    }
    // Only a clean read is taken: a block with warnings (a loop field missing, a tag twice)
    // may hold shifted or doubled values, so it is reported as a read error and left out.
    if (rc == mmdb::mmcif::CIFRC_Ok) {
      tally.blocks++;
      index.allocMREntries(capacity);
      const int taken = index.entries[index.nEntries].readRefData(&data);
      if (taken == 0)
        index.nEntries++;
      else if (taken < 0)
        tally.noRows++;
      else
        tally.problems++;
    } else if (rc != mmdb::mmcif::CIFRC_NoDataLine) {
      tally.blocks++;
      tally.unreadable++;
      std::printf(" \n *** mmCIF read error:\n   %s\n   offending line #%i:\n   %s\n",
                  mmdb::mmcif::GetCIFMessage(message, rc), lcount, S);
    }
  }
  f.shut();
  return FileRead::kRead;
}

void noCompoundRead(const std::string& input, const BlockTally& t) {
  std::printf("\n *** error: no compound read from\n     '%s'\n", input.c_str());
  if (t.blocks == 0)
    std::printf("     it holds no mmCIF data block\n");
  else
    std::printf("     of %i data blocks, %i could not be read, %i hold no \"_ref_data\" rows, %i have atom problems\n",
                t.blocks, t.unreadable, t.noRows, t.problems);
}

}  // namespace

int CRefmakerIndex::makeRefmakererence(const char* inputName, const char* outDir,
                                       const char* sbaseDir) {
  // mmdb2 reads numbers with the C library's locale-dependent conversions.
  qelsupport::CLocaleScope cLocale;
  closeData();
  FreeIndex();
  std::string input = inputName ? inputName : "";
  bool series = input.find('%') != std::string::npos;
  std::string prefix, format, suffix;
  if (series && !refmakerSeriesName(input, prefix, format, suffix)) {
    std::printf("\n *** error: bad file name pattern\n     '%s'\n", input.c_str());
    return -1;
  }
  int capacity = 0;
  BlockTally tally;
  for (int i = 0;; i++) {
    std::string path = series ? refmakerSeriesMember(prefix, format, suffix, i) : input;
    const FileRead read = readFile(*this, path, capacity, tally);
    if (read == FileRead::kRefused) {
      FreeIndex();
      return -1;
    }
    if (read == FileRead::kCannotOpen) {
      if (i == 0) {
        std::printf("\n *** error: cannot open file\n     '%s'\n", path.c_str());
        FreeIndex();
        return -1;
      }
      break;
    }
    if (!series) break;
  }
  std::printf(" --- total %i input entries in the reference\n", nEntries);
  // A reference of nothing read is no reference: the earlier one stays.
  if (nEntries == 0) {
    noCompoundRead(input, tally);
    FreeIndex();
    return -1;
  }
  // A complete reference that the database cannot complete would lose what the earlier one
  // holds: the build fails and the earlier one stays.
  if (sbaseDir && addSBaseEntries(sbaseDir, capacity) != 0) {
    FreeIndex();
    return -1;
  }
  SortIndex();
  CheckRepeats();
  CheckASPRange();
  std::printf(" --- total %i entries in the reference\n", nEntries);
  int rc = writeReference(outDir);
  for (int i = nEntries; i < allocated_; i++) entries[i].FreeMemory();
  return rc;
}
