/*
 * Indexes a folder of compound files and reads single compounds from it on request. LoadIndex has
 * to succeed first: it builds the sorted id list that the lookups rely on, and a failed call
 * leaves the index empty. LoadStructure reads through a cache that the database owns, while
 * GetStructure works from a handle with its own copy of the folder and ids, so a later LoadIndex
 * does not change what that handle reads.
 */
#include "molecule/structbase/sbase.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <mmdb2/mmdb_mmcif_.h>

#include "molecule/structbase/sbmonomer.h"

namespace fs = std::filesystem;

namespace {

std::string CompoundPath(const std::string& dir, const std::string& id) {
  char letter = char(std::tolower(static_cast<unsigned char>(id[0])));
  return dir + "/" + letter + "/" + id + ".cif";
}

CSBStructure* ReadCompound(const std::string& dir, const std::string& id) {
  if (!SBIsSafeCompoundID(id)) return nullptr;
  mmdb::mmcif::File file;
  if (file.ReadMMCIFFile(CompoundPath(dir, id).c_str()) != 0) return nullptr;
  return SBReadMonomer(id, &file, true);
}

}  // namespace

CSBStructFile::CSBStructFile(std::string dir, std::vector<std::string> ids)
    : dir_(std::move(dir)), ids_(std::move(ids)) {}

CSBase::CSBase() = default;
CSBase::~CSBase() = default;

int CSBase::LoadIndex(const std::string& dir) {
  dir_.clear();
  ids_.clear();
  // Destroys the cached structures, so pointers returned earlier by LoadStructure become invalid,
  // even if this load then fails.
  loaded_.clear();
  std::error_code ec;
  fs::directory_iterator letters(dir, ec);
  if (ec || dir.empty()) return 2;
  std::vector<std::string> ids;
  for (const fs::directory_entry& sub : letters) {
    std::string letter = sub.path().filename().string();
    if (letter.size() != 1 || !sub.is_directory(ec)) continue;
    fs::directory_iterator files(sub.path(), ec);
    if (ec) continue;
    for (const fs::directory_entry& f : files) {
      std::string name = f.path().filename().string();
      if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".cif") != 0) continue;
      std::string id = name.substr(0, name.size() - 4);
      if (!SBIsSafeCompoundID(id) || !f.is_regular_file(ec)) continue;
      // The folder name is compared as it stands, matching the path CompoundPath builds: a/ALA.cif
      // counts, A/ALA.cif does not.
      if (std::tolower(static_cast<unsigned char>(id[0])) != letter[0]) continue;
      ids.push_back(id);
    }
  }
  if (ids.empty()) return 1;
  // LoadStructure finds ids by binary search, which needs this order.
  std::sort(ids.begin(), ids.end());
  dir_ = dir;
  ids_ = std::move(ids);
  return 0;
}

int CSBase::LoadIndex1(const std::string& envName) {
  const char* dir = std::getenv(envName.c_str());
  if (!dir) {
    dir_.clear();
    ids_.clear();
    loaded_.clear();
    return 3;
  }
  return LoadIndex(dir);
}

std::string CSBase::GetCompoundID(int n) const {
  return n >= 0 && n < int(ids_.size()) ? ids_[n] : std::string();
}

CSBStructFile* CSBase::GetStructFile() const {
  return ids_.empty() ? nullptr : new CSBStructFile(dir_, ids_);
}

CSBStructure* CSBase::LoadStructure(const std::string& id) {
  auto kept = loaded_.find(id);
  if (kept != loaded_.end()) return kept->second.get();
  if (!std::binary_search(ids_.begin(), ids_.end(), id)) return nullptr;
  CSBStructure* s = ReadCompound(dir_, id);
  // Only a successful read is kept, so an id whose file failed is read again on the next call.
  if (s) loaded_[id].reset(s);
  return s;
}

CSBStructure* CSBase::GetStructure(int n, CSBStructFile* structFile) const {
  if (!structFile || n < 0 || n >= int(structFile->ids().size())) return nullptr;
  return ReadCompound(structFile->dir(), structFile->ids()[n]);
}
