/*
 * Keeps per-compound atom data in two binary files: an index of codes with offsets, and a data
 * file with one record per entry. Reading goes through assign, loadIndex and openData, in that
 * order; getRefmakerData then finds the entry, reads its record on first use and keeps it there.
 * The state field follows this: 0 nothing loaded, 1 index loaded, 2 data file open, 3 data file
 * closed. Lookups are binary searches and rely on the strcmp order that SortIndex and SortAtoms
 * set up. writeReference writes both files under temporary names and renames them at the end.
 */
#include "tools/refmaker/refmakerdata.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mmdb2/mmdb_tables.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kIndexFile[] = "refmaker.idx";
const char kDataFile[] = "refmaker.rdt";

// Copies at most n-1 characters and zero-fills the rest of the n-byte field.
void copyField(char* dest, const char* src, std::size_t n) {
  // The zero fill supplies the terminator that strncpy omits for a long source, and a null src
  // leaves an empty string.
  std::memset(dest, 0, n);
  if (src) std::strncpy(dest, src, n - 1);
}

// The file's writers take pointers to mutable values; these take the values.
void writeInt(mmdb::io::File& f, int v) { f.WriteInt(&v); }
void writeFloat(mmdb::io::File& f, double v) { f.WriteFloat(&v); }

bool readRaw(mmdb::io::File& f, void* buf, int n) {
  return int(f.ReadFile(buf, mmdb::word(n))) == n;
}

// Length of an open file, -1 when it cannot be told.
long long openFileBytes(mmdb::io::File& f) {
  FILE* h = f.GetHandle();
  struct stat st;
  // The size bounds every count and offset read later, and st_size tells the readable length only
  // for a regular file.
  if (!h || fstat(fileno(h), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

// Null and empty both become "/", so a directory set through assign is not empty; the empty()
// tests elsewhere catch an index that was given no folder.
std::string withSlash(const char* dir) {
  std::string d = dir ? dir : "";
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

}  // namespace

// ---------------------------------------------------------------- SAtmRefData

void SAtmRefData::allocRefData(const char* atomName, const char* oldAtomName) {
  copyField(name, atomName, sizeof(name));
  copyField(oldName, oldAtomName, sizeof(oldName));
  radius = 0.0;
  refASA = 0.0;
  asp = 0.0;
  aspId = 0;
}

// Field order and widths must stay in step with read and with AtomRecordSize, which the record
// reader uses to check the atom count against the file.
void SAtmRefData::write(mmdb::io::File& f) const {
  f.WriteFile(name, 5);
  f.WriteFile(oldName, 5);
  writeFloat(f, radius);
  writeFloat(f, refASA);
  writeFloat(f, asp);
  writeInt(f, aspId);
}

bool SAtmRefData::read(mmdb::io::File& f) {
  bool ok = readRaw(f, name, 5) && readRaw(f, oldName, 5) && f.ReadFloat(&radius) &&
            f.ReadFloat(&refASA) && f.ReadFloat(&asp) && f.ReadInt(&aspId);
  // The terminators are set even after a failed read, so the names can be handled as strings in
  // any case.
  name[4] = 0;
  oldName[4] = 0;
  return ok;
}

// ---------------------------------------------------------------- CRefmakerData

CRefmakerData::CRefmakerData() : atoms(nullptr) { InitRefmakerData(); }

CRefmakerData::~CRefmakerData() { FreeMemory(); }

// Overwrites the atoms pointer without freeing it; an object that owns atoms needs FreeMemory
// first.
void CRefmakerData::InitRefmakerData() {
  std::memset(code, 0, sizeof(code));
  std::memset(refName, 0, sizeof(refName));
  classId = 0;
  symmetryNumber = 1;
  nAtoms = 0;
  atoms = nullptr;
}

void CRefmakerData::FreeMemory() {
  delete[] atoms;
  atoms = nullptr;
  nAtoms = 0;
}

// Current names are searched first and win over old names. The halving needs atoms in strcmp
// order: with five atoms it probes index 2, then 3 if that name sorts before the wanted one. Among
// duplicates, which one is returned is not fixed.
SAtmRefData* CRefmakerData::getAtmRefData(const char* atomName) {
  if (!atomName || !atoms) return nullptr;
  int lo = 0, hi = nAtoms - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = std::strcmp(atoms[mid].name, atomName);
    if (c == 0) return &atoms[mid];
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // The atoms are ordered by name, not by oldName, so old names need a scan from the start; the
  // first match is returned.
  for (int i = 0; i < nAtoms; i++)
    if (std::strcmp(atoms[i].oldName, atomName) == 0) return &atoms[i];
  return nullptr;
}

// Equal names keep their input order.
void CRefmakerData::SortAtoms() {
  std::stable_sort(atoms, atoms + nAtoms, [](const SAtmRefData& a, const SAtmRefData& b) {
    return std::strcmp(a.name, b.name) < 0;
  });
}

// The head is two 4-byte texts and three integers, followed by the atoms. It must agree with read
// and with RecordHeadSize.
void CRefmakerData::write(mmdb::io::File& f) const {
  f.WriteFile(code, 4);
  f.WriteFile(refName, 4);
  writeInt(f, classId);
  writeInt(f, symmetryNumber);
  writeInt(f, nAtoms);
  for (int i = 0; i < nAtoms; i++) atoms[i].write(f);
}

// maxBytes is what the file holds from the start of this record. On false no atoms are kept, but
// the head fields may already be overwritten.
bool CRefmakerData::read(mmdb::io::File& f, long long maxBytes) {
  FreeMemory();
  int n = 0;
  bool ok = readRaw(f, code, 4) && readRaw(f, refName, 4) && f.ReadInt(&classId) &&
            f.ReadInt(&symmetryNumber) && f.ReadInt(&n);
  code[3] = 0;
  // The count comes from the file, so it is checked against the bytes left before anything is
  // allocated. The product is formed in long long because a large n would overflow int.
  if (!ok || n < 0 ||
      CRefmakerIndex::RecordHeadSize + static_cast<long long>(n) * CRefmakerIndex::AtomRecordSize >
          maxBytes)
    return false;
  if (n > 0) {
    atoms = new SAtmRefData[n];
    nAtoms = n;
    for (int i = 0; i < n; i++)
      if (!atoms[i].read(f)) {
        FreeMemory();
        return false;
      }
  }
  return true;
}

// ---------------------------------------------------------------- SRefmakerEntry

void SRefmakerEntry::Init() {
  std::memset(code, 0, sizeof(code));
  classId = 0;
  symmetryNumber = 1;
  offset = 0;
  data = nullptr;
}

void SRefmakerEntry::FreeMemory() {
  delete data;
  data = nullptr;
}

// Copies the pointer, not the record: afterwards two entries refer to the same data and only one
// of them may free it.
void SRefmakerEntry::Copy(const SRefmakerEntry& other) {
  std::memcpy(code, other.code, sizeof(code));
  classId = other.classId;
  symmetryNumber = other.symmetryNumber;
  offset = other.offset;
  data = other.data;
}

// The temporary ends up with a pointer that now belongs to other, so it is dropped without
// FreeMemory.
void SRefmakerEntry::swap(SRefmakerEntry& other) {
  SRefmakerEntry t;
  t.Copy(*this);
  Copy(other);
  other.Copy(t);
}

void SRefmakerEntry::write(mmdb::io::File& f) const {
  f.WriteFile(code, 4);
  writeInt(f, classId);
  writeInt(f, symmetryNumber);
  long o = offset;
  f.WriteLong(&o);
}

bool SRefmakerEntry::read(mmdb::io::File& f) {
  bool ok = readRaw(f, code, 4) && f.ReadInt(&classId) && f.ReadInt(&symmetryNumber) &&
            f.ReadLong(&offset);
  code[3] = 0;
  return ok;
}

// ---------------------------------------------------------------- CRefmakerIndex

CRefmakerIndex::CRefmakerIndex()
    : nEntries(0),
      entries(nullptr),
      file(4096),
      lastData(nullptr),
      state(0),
      dataBytes_(0),
      allocated_(0) {}

CRefmakerIndex::~CRefmakerIndex() {
  closeData();
  FreeIndex();
}

void CRefmakerIndex::FreeIndex() {
  // Runs over allocated_ and not nEntries, because a slot past the valid entries can still hold a
  // record.
  for (int i = 0; i < allocated_; i++) entries[i].FreeMemory();
  delete[] entries;
  entries = nullptr;
  nEntries = 0;
  allocated_ = 0;
  // It pointed at one of the records just freed.
  lastData = nullptr;
}

// Makes room for at least one more entry. Growth is to nEntries + 1000, so a full array of 1000
// becomes 2000, and capacity is updated for the caller. Pointers to entries are invalid
// afterwards, while the records they refer to stay where they are.
void CRefmakerIndex::allocMREntries(int& capacity) {
  // Both the caller's capacity and the real array size must exceed nEntries, or the next slot
  // would lie outside the array.
  if (nEntries < capacity && nEntries < allocated_) return;
  int grown = nEntries + 1000;
  SRefmakerEntry* e = new SRefmakerEntry[grown];
  for (int i = 0; i < nEntries; i++) e[i].Copy(entries[i]);
  for (int i = nEntries; i < grown; i++) e[i].Init();
  // Slots beyond the valid ones keep no record while the capacity is reached.
  for (int i = nEntries; i < allocated_; i++) entries[i].FreeMemory();
  delete[] entries;
  entries = e;
  allocated_ = grown;
  capacity = grown;
}

void CRefmakerIndex::assign(const char* dir) {
  closeData();
  FreeIndex();
  directory = withSlash(dir);
  state = 0;
}

bool CRefmakerIndex::read(mmdb::io::File& f, long long fileBytes) {
  FreeIndex();
  int n = 0;
  // A count that the file is too short to hold is refused before the allocation; the first 4 bytes
  // are the count itself.
  if (!f.ReadInt(&n) || n < 0 || 4 + static_cast<long long>(n) * EntrySize > fileBytes)
    return false;
  if (n == 0) return true;
  entries = new SRefmakerEntry[n];
  allocated_ = n;
  // Every slot needs a null data pointer before the first read, since a failure part-way makes
  // FreeIndex free them all.
  for (int i = 0; i < n; i++) entries[i].Init();
  for (int i = 0; i < n; i++)
    if (!entries[i].read(f)) {
      FreeIndex();
      return false;
    }
  nEntries = n;
  return true;
}

// Returns -1 without a folder, -2 when the file cannot be opened and -3 when its contents do not
// fit its length. On any failure no entries remain.
int CRefmakerIndex::loadIndex() {
  FreeIndex();
  state = 0;
  if (directory.empty()) return -1;
  mmdb::io::File f;
  // The two flags match those in openForWrite, so that reading and writing use the same binary
  // form.
  f.assign((directory + kIndexFile).c_str(), false, true);
  if (!f.reset(true)) return -2;
  long long bytes = openFileBytes(f);
  bool ok = bytes >= 0 && read(f, bytes);
  f.shut();
  if (!ok) {
    FreeIndex();
    return -3;
  }
  state = 1;
  return 0;
}

// A failure here also discards the loaded index and sets state to 0, so the caller has to start
// again from loadIndex.
int CRefmakerIndex::openData() {
  if (state == 2) closeData();
  int rc = 0;
  if (directory.empty()) {
    rc = -1;
  } else {
    file.assign((directory + kDataFile).c_str(), false, true);
    if (!file.reset(true)) {
      rc = -2;
    } else {
      dataBytes_ = openFileBytes(file);
      if (dataBytes_ < 0) {
        file.shut();
        rc = -2;
      }
    }
  }
  if (rc != 0) {
    FreeIndex();
    state = 0;
    return rc;
  }
  state = 2;
  lastData = nullptr;
  return 0;
}

// Records already read stay in their entries, but getRefmakerData returns null until the data file
// is opened again.
void CRefmakerIndex::closeData() {
  if (state == 2) {
    file.shut();
    state = 3;
  }
}

// The code is padded or cut to three characters first, so stored codes must have the same form and
// be in strcmp order. The pointer is valid until the index is freed, grown or re-sorted.
SRefmakerEntry* CRefmakerIndex::getRefmakerEntry(const char* code) {
  if (!entries || nEntries <= 0) return nullptr;
  char key[4];
  alignName(code, key);
  int lo = 0, hi = nEntries - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = std::strcmp(entries[mid].code, key);
    if (c == 0) return &entries[mid];
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

CRefmakerData* CRefmakerIndex::getRefmakerData(const char* code) {
  if (state != 2 || !code) return nullptr;
  // Saves the search when the same compound is asked for atom after atom. An unpadded code misses
  // this shortcut but reaches the same record through the index.
  if (lastData && std::strcmp(lastData->code, code) == 0) return lastData;
  SRefmakerEntry* e = getRefmakerEntry(code);
  if (!e) return nullptr;
  if (!e->data) {
    // offset is unsigned in the file; anything that leaves no room for a record is refused.
    long long off = static_cast<long long>(e->offset);
    // This ensures room for the record head only; the atoms are checked in read against the bytes
    // from this offset to the end.
    if (off < 0 || off + RecordHeadSize > dataBytes_ || !file.seek(e->offset)) return nullptr;
    e->data = new CRefmakerData();
    if (!e->data->read(file, dataBytes_ - off)) {
      // Not kept half-read: the next call reads afresh.
      e->FreeMemory();
      return nullptr;
    }
  }
  lastData = e->data;
  return lastData;
}

// The atom name is passed on with its padding, so it has to match the stored name character by
// character.
SAtmRefData* CRefmakerIndex::getAtmRefData(mmdb::PAtom atom) {
  if (!atom) return nullptr;
  CRefmakerData* d = getRefmakerData(atom->GetResName());
  if (!d) return nullptr;
  return d->getAtmRefData(atom->name);
}

// Without reference data the radius comes from mmdb's van der Waals table by element; a null atom
// is looked up as an empty element name.
double CRefmakerIndex::getAtomRadius(mmdb::PAtom atom) {
  SAtmRefData* a = getAtmRefData(atom);
  if (a) return a->radius;
  return mmdb::getVdWaalsRadius(atom ? atom->element : "");
}

// Needs the index file alone, which it loads afresh; records held from an earlier load are freed
// by that.
int CRefmakerIndex::listEntries() {
  if (directory.empty()) {
    std::printf(" *** reference not initialized\n");
    return -1;
  }
  int rc = loadIndex();
  if (rc != 0) {
    std::printf(" *** cannot read the reference index (%i)\n", rc);
    return rc;
  }
  std::printf("\n  Total %i entries in the reference.\n\n", nEntries);
  for (int i = 0; i < nEntries; i++)
    std::printf(" %5i. '%s'  %2i %5i\n", i + 1, entries[i].code, entries[i].classId,
                entries[i].symmetryNumber);
  return 0;
}

// Has to run after entries are added and before any lookup by code. Each record moves along with
// its entry.
void CRefmakerIndex::SortIndex() {
  std::stable_sort(entries, entries + nEntries, [](const SRefmakerEntry& a, const SRefmakerEntry& b) {
    return std::strcmp(a.code, b.code) < 0;
  });
}

namespace {

// Each name that the names hold more than once, once, in byte order, with how often it occurs.
template <class Report>
void reportRepeats(std::vector<const char*>& names, Report report) {
  // Sorting brings equal names together. Only the pointers in the vector move, so entries and
  // atoms keep their order.
  std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  for (std::size_t i = 0; i < names.size();) {
    // For A, B, B, B, C the run that starts at i = 1 ends at j = 4: B is reported three times and
    // the scan goes on at C.
    std::size_t j = i + 1;
    while (j < names.size() && std::strcmp(names[j], names[i]) == 0) j++;
    if (j - i > 1) report(names[i], int(j - i));
    i = j;
  }
}

}  // namespace

void CRefmakerIndex::CheckRepeats() {
  std::vector<const char*> names;
  for (int i = 0; i < nEntries; i++) names.push_back(entries[i].code);
  reportRepeats(names, [](const char* code, int times) {
    std::printf(" *** compound %s is entered more than once (%i times).\n", code, times);
  });
  for (int k = 0; k < nEntries; k++) {
    const CRefmakerData* d = entries[k].data;
    if (!d) continue;
    names.clear();
    for (int i = 0; i < d->nAtoms; i++) names.push_back(d->atoms[i].name);
    const char* code = entries[k].code;
    reportRepeats(names, [code](const char* name, int times) {
      std::printf(" *** atom %s in compound %s is entered more than once (%i times).\n", name, code, times);
    });
  }
}

// Ids from 0 to 16 and the single value -2 are accepted, so -1 and 17 are reported. Nothing is
// changed.
void CRefmakerIndex::CheckASPRange() {
  for (int k = 0; k < nEntries; k++) {
    CRefmakerData* d = entries[k].data;
    if (!d) continue;
    for (int i = 0; i < d->nAtoms; i++) {
      int id = d->atoms[i].aspId;
      if ((id < 0 || id > 16) && id != -2)
        std::printf(" *** atom %s in compound %s has wrong ASP Id %i\n", d->atoms[i].name,
                    entries[k].code, id);
    }
  }
}

// The offsets must already be set, which is why writeReference writes the data file first.
void CRefmakerIndex::write(mmdb::io::File& f) const {
  writeInt(f, nEntries);
  for (int i = 0; i < nEntries; i++) entries[i].write(f);
}

bool CRefmakerIndex::openForWrite(mmdb::io::File& f, const std::string& path) {
  f.assign(path.c_str(), false, true);
  return f.rewrite();
}

namespace {

// A fresh file name in dir beside base, created empty with the permissions a plain create
// would give, so the renamed file looks like one written in place.
std::string makeTempName(const std::string& dir, const char* base) {
  // The temporary file stands in the target folder because rename cannot cross file systems.
  std::string templ = dir + "." + base + ".XXXXXX";
  int fd = mkstemp(&templ[0]);
  if (fd < 0) return std::string();
  // The mask can be read only by setting it, hence the second call. mkstemp creates the file as
  // 0600; with a mask of 022 it becomes 0666 & ~022 = 0644.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  return templ;
}

// Flushes and closes; false when anything written did not reach the file.
bool finish(mmdb::io::File& f) {
  // The flush comes before the error check, so that a failure to write buffered data, such as on a
  // full disk, is seen while the handle is still open.
  f.flush();
  FILE* h = f.GetHandle();
  bool ok = f.Success() && h && !std::ferror(h);
  f.shut();
  return ok;
}

// A byte-for-byte copy of the regular file from under the new name to, with from's
// permissions; false, and no file to, when any of it fails. An existing to is never touched.
bool copyAside(const std::string& from, const std::string& to) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the
  // regular-file test then refuses.
  int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  int out = -1;
  bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode) &&
            (out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) >= 0;
  std::vector<char> buf(65536);
  while (ok) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // write may take fewer bytes than asked, so the rest is sent from where it stopped.
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = ::write(out, buf.data() + done, std::size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      if (ok) done += w;
    }
  }
  if (ok) ok = fchmod(out, st.st_mode & 07777) == 0;
  // Some file systems report a write error only at close, so its result counts too.
  if (out >= 0 && close(out) != 0) ok = false;
  close(in);
  // An open descriptor in out means this call created the file, so a file that was there before is
  // not removed.
  if (!ok && out >= 0) unlink(to.c_str());
  return ok;
}

}  // namespace

// Returns -2 when the data file cannot be written and -3 for a failure in any later step. The data
// goes first because writing it yields the offsets that the index stores. Until the renames at the
// end, the old pair stays in place.
int CRefmakerIndex::writeReference(const char* dir) {
  std::string d = withSlash(dir);
  std::string dataPath = d + kDataFile;
  std::string indexPath = d + kIndexFile;

  std::string dataTemp = makeTempName(d, kDataFile);
  mmdb::io::File df;
  bool ok = !dataTemp.empty() && openForWrite(df, dataTemp);
  if (ok) {
    for (int i = 0; i < nEntries; i++) {
      // The position before the record is written is where getRefmakerData will later seek.
      entries[i].offset = df.Position();
      if (entries[i].data) {
        entries[i].data->write(df);
      } else {
        // An entry without data still gets a record, a head with zero atoms, so its offset leads
        // to something readable.
        CRefmakerData empty;
        empty.write(df);
      }
    }
    ok = finish(df);
  }
  if (!ok) {
    if (!dataTemp.empty()) unlink(dataTemp.c_str());
    std::printf("\n *** cannot write file\n    '%s'\n", dataPath.c_str());
    return -2;
  }

  std::string indexTemp = makeTempName(d, kIndexFile);
  mmdb::io::File xf;
  ok = !indexTemp.empty() && openForWrite(xf, indexTemp);
  if (ok) {
    write(xf);
    ok = finish(xf);
  }
  // The two files take their names one after the other. The old data file is linked aside
  // first (copied where links are refused), so that when the index cannot take its name the
  // old data file is put back and the old index never points into the new data.
  std::string dataAside;
  bool aside = false;  // the old data file stands under dataAside as well
  if (ok) {
    dataAside = makeTempName(d, kDataFile);
    // makeTempName leaves an empty file behind, and both link and copyAside need a name that does
    // not exist.
    ok = !dataAside.empty() && unlink(dataAside.c_str()) == 0;
    if (ok) {
      aside = link(dataPath.c_str(), dataAside.c_str()) == 0;
      // errno is saved at once, since the calls that follow may change it, and it is tested twice.
      const int linkError = aside ? 0 : errno;
      // Without an old data file there is nothing to put back.
      if (!aside && linkError != ENOENT) aside = copyAside(dataPath, dataAside);
      ok = aside || linkError == ENOENT;
    }
  }
  if (ok) ok = std::rename(dataTemp.c_str(), dataPath.c_str()) == 0;
  bool keepAside = false;
  // The new data file already has its final name here, so a failure has to be undone: the old file
  // is renamed back over it, or the new one is removed if there was none.
  if (ok && std::rename(indexTemp.c_str(), indexPath.c_str()) != 0) {
    ok = false;
    if (!aside)
      unlink(dataPath.c_str());
    else if (std::rename(dataAside.c_str(), dataPath.c_str()) == 0)
      aside = false;  // back under its own name
    else
      keepAside = true;  // not lost: it stays under the aside name
  }
  if (aside && !keepAside) unlink(dataAside.c_str());
  if (!ok) {
    // If the data file was already renamed, its temporary name is gone and this unlink simply
    // fails.
    unlink(dataTemp.c_str());
    if (!indexTemp.empty()) unlink(indexTemp.c_str());
    std::printf("\n *** cannot write file\n    '%s'\n", indexPath.c_str());
    return -3;
  }
  return 0;
}

// ---------------------------------------------------------------- free functions

void alignName(const char* name, char aligned[4]) {
  // Right-aligns in three characters and keeps the end of longer names: "CA" becomes " CA",
  // "ABCDE" becomes "CDE", and null gives three blanks.
  std::size_t n = name ? std::strlen(name) : 0;
  const char* tail = n > 3 ? name + (n - 3) : name;
  std::size_t k = n > 3 ? 3 : n;
  std::memset(aligned, ' ', 3);
  if (k) std::memcpy(aligned + (3 - k), tail, k);
  aligned[3] = 0;
}

namespace {

// Holds a value per atomic number z at index z - 1: 0.05 unless listed, so carbon, z = 6, puts
// 0.016 in v[5]. The highest number listed is 117, which needs nElementNames to be at least that.
struct DefaultASPTable {
  double v[mmdb::nElementNames];
  DefaultASPTable() {
    for (double& x : v) x = 0.05;
    struct {
      int z;
      double asp;
    } const special[] = {{1, 0.001},   {2, 0.001},   {6, 0.016},   {7, -0.02},   {8, 0.02},
                         {9, -0.02},   {10, 0.001},  {12, 0.1},    {15, -0.02},  {16, 0.04},
                         {17, -0.001}, {18, 0.001},  {20, 0.15},   {25, 0.1},    {26, 0.1},
                         {30, 0.5},    {33, 0.04},   {34, 0.04},   {35, -0.001}, {36, 0.001},
                         {53, -0.001}, {54, 0.001},  {80, 0.2},    {116, 0.001}, {117, 0.001}};
    for (auto const& s : special) v[s.z - 1] = s.asp;
  }
};

}  // namespace

// The table is built once, on the first call. An element mmdb does not know falls outside the
// range and gives 0.0, not the 0.05 of unlisted elements.
double getDefaultASP(const char* element) {
  static DefaultASPTable const table;
  int z = mmdb::getElementNo(element ? element : "");
  if (z < 1 || z > mmdb::nElementNames) return 0.0;
  return table.v[z - 1];
}
