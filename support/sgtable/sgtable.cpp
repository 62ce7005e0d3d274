#include "support/sgtable/sgtable.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include <mmdb2/mmdb_manager.h>

namespace qelsgtable {

namespace {

// mmdb2 fixes a space-group name against the cell only while reading a file; a handed manager
// needs the same fix, which mmdb2 keeps protected.
struct CrystFix : mmdb::Cryst {
  static void Apply(mmdb::Cryst* cryst) { (cryst->*(&CrystFix::FixSpaceGroup))(); }
};

bool Readable(std::string const& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

std::string FindTable() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&FindTable), &info) == 0 || info.dli_fname == nullptr)
    return "";
  std::string dir = info.dli_fname;
  std::string::size_type slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  std::string const candidate = dir + "/" QEL_SGTABLE_RELPATH;
  char resolved[PATH_MAX];
  if (realpath(candidate.c_str(), resolved) == nullptr || !Readable(resolved)) return "";
  return resolved;
}

}  // namespace

std::string TablePath() {
  static std::string const path = FindTable();
  return path;
}

std::string SymmetryFile() {
  char const* user = std::getenv("SYMINFO");
  if (user != nullptr && Readable(user)) return user;
  return TablePath();
}

void Attach(mmdb::Manager* manager) {
  if (manager == nullptr) return;
  manager->SetSyminfoLib(SymmetryFile().c_str());
  manager->SetFlag(mmdb::MMDBF_FixSpaceGroup);
}

int Resolve(mmdb::Manager* manager) {
  if (manager == nullptr) return 0;
  Attach(manager);
  mmdb::Cryst* cryst = manager->GetCrystData();
  if (cryst == nullptr || cryst->spaceGroup[0] == '\0') return 0;
  mmdb::SymGroup name;
  std::strcpy(name, cryst->spaceGroup);
  CrystFix::Apply(cryst);  // spaceGroupFix from the name and the cell
  mmdb::SymGroup fixed;
  std::strcpy(fixed, cryst->spaceGroupFix);
  int const rc = cryst->SetSpaceGroup(fixed);  // also overwrites the name
  std::strcpy(cryst->spaceGroup, name);
  return rc;
}

}  // namespace qelsgtable
