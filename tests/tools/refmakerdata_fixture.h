#ifndef QEL_TESTS_TOOLS_REFMAKERDATA_FIXTURE_H
#define QEL_TESTS_TOOLS_REFMAKERDATA_FIXTURE_H

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <mmdb2/mmdb_mattype.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/refmaker/refmakerdata.h"

namespace rmfix {

// mmdb2's number encoding must be set up before any binary file is touched.
inline bool Init() {
  static bool const done = mmdb::InitMatType();
  return done;
}

struct Atom {
  const char* name;
  const char* oldName;
  double radius, refASA, asp;
  int aspId;
};

// A new compound record with the given atoms in the given order.
inline CRefmakerData* Record(const char* code, const char* refName, int classId, int symmetry,
                             const std::vector<Atom>& atoms) {
  CRefmakerData* d = new CRefmakerData();
  std::memcpy(d->code, code, std::min<std::size_t>(std::strlen(code), 3));
  std::memcpy(d->refName, refName, std::min<std::size_t>(std::strlen(refName), 4));
  d->classId = classId;
  d->symmetryNumber = symmetry;
  d->nAtoms = int(atoms.size());
  d->atoms = atoms.empty() ? nullptr : new SAtmRefData[atoms.size()];
  for (std::size_t i = 0; i < atoms.size(); i++) {
    d->atoms[i].allocRefData(atoms[i].name, atoms[i].oldName);
    d->atoms[i].radius = atoms[i].radius;
    d->atoms[i].refASA = atoms[i].refASA;
    d->atoms[i].asp = atoms[i].asp;
    d->atoms[i].aspId = atoms[i].aspId;
  }
  return d;
}

// Appends a valid entry holding the record, as the builder does.
inline void Add(CRefmakerIndex& index, int& capacity, CRefmakerData* d) {
  index.allocMREntries(capacity);
  SRefmakerEntry& e = index.entries[index.nEntries++];
  e.data = d;
  std::memcpy(e.code, d->code, 4);
  e.classId = d->classId;
  e.symmetryNumber = d->symmetryNumber;
}

// Atoms in sorted order, as the builder leaves them.
inline CRefmakerData* Ala() {
  return Record("ALA", "ALA", 1, 1,
                {{" CA ", "CA", 1.87, 7.25, 0.0, 2}, {" N  ", " N  ", 1.65, 13.5, -0.02, 0}});
}
inline CRefmakerData* K() { return Record("  K", "K+", 0, 4, {{" K  ", " K  ", 2.75, 100.0, 0.5, 0}}); }

// Byte helpers for hand-made files.
inline void PutInt(std::string& s, std::int32_t v) {
  for (int i = 0; i < 4; i++) s += char((std::uint32_t(v) >> (8 * i)) & 0xFF);
}
inline std::int32_t GetInt(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= std::uint32_t(std::uint8_t(s[at + i])) << (8 * i);
  return std::int32_t(v);
}
inline void PutRaw(std::string& s, const char* bytes, std::size_t n) { s.append(bytes, n); }

// Makes a file immutable while it lives, so that renaming another file onto its name fails,
// for root too. active() is false where the filesystem or the privileges do not allow it.
class ScopedImmutable {
 public:
  explicit ScopedImmutable(const std::string& path) : path_(path) { active_ = Set(true); }
  ~ScopedImmutable() {
    if (active_) Set(false);
  }
  ScopedImmutable(const ScopedImmutable&) = delete;
  ScopedImmutable& operator=(const ScopedImmutable&) = delete;
  bool active() const { return active_; }

 private:
  bool Set(bool on) {
    int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
  }
  std::string path_;
  bool active_;
};

}  // namespace rmfix

#endif
