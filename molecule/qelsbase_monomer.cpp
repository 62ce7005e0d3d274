/*
 * Finds and reads monomer structures. GetStructure looks in the caller's map, then the cache, then
 * the user and library directories, and caches what it reads; LoadMonomerLibrary reads a whole
 * file into the caller's map instead. Both go through LoadCifMonomer, which also sets
 * monomerChirals. Cached structures are deleted with the dictionary, those in the map are not.
 */
#include <cctype>
#include <iostream>

#include "molecule/qelsbase.h"
#include "molecule/structbase/sbcif.h"
#include "molecule/structbase/sbmonomer.h"

namespace {

// A directory ending in a backslash is extended with backslashes, any other with slashes.
const char* Separator(const std::string& dir) {
  return !dir.empty() && dir.back() == '\\' ? "\\" : "/";
}

}  // namespace

CSBStructure* CQelSBase::GetStructure(const std::string& id,
                                      const std::map<std::string, CSBStructure*>& userMonomers,
                                      bool flag) {
  if (!userMonomers.empty()) {
    auto user = userMonomers.find(id);
    if (user != userMonomers.end()) return user->second;
  }
  auto cached = structureCache.find(id);
  if (cached != structureCache.end()) return cached->second;
  // The id becomes part of a file name, so it is checked before a path is built from it.
  if (!SBIsSafeCompoundID(id)) return nullptr;

  std::vector<std::string> paths;
  if (userMonomerDir.size() >= 2)
    paths.push_back(userMonomerDir + Separator(userMonomerDir) + id + ".cif");
  if (monomerDir.size() >= 2) {
    const char* sep = Separator(monomerDir);
    char letter = char(std::tolower(static_cast<unsigned char>(id[0])));
    paths.push_back(monomerDir + sep + id + ".cif");
    // The letter joins monomerDir directly, so that directory needs its own trailing separator:
    // lib/ and ALA give lib/a/ALA.cif.
    paths.push_back(monomerDir + letter + sep + id + ".cif");
  }
  for (const std::string& path : paths) {
    CMMCIFFile file;
    if (file.ReadMMCIFFile(path.c_str()) != 0) continue;
    // The first readable file decides: if its monomer cannot be built, the later paths are not
    // tried and nothing is cached.
    CSBStructure* s = LoadCifMonomer(id, &file, true);
    if (s) structureCache[id] = s;
    return s;
  }
  return nullptr;
}

CSBStructure* CQelSBase::LoadCifMonomer(const std::string& id, CMMCIFFile* file,
                                        bool hydrogenNames) {
  CSBStructure* s = SBReadMonomer(id, file, hydrogenNames);
  // monomerChirals describes the monomer read last; a cache hit leaves it alone.
  if (s) monomerChirals = s->chirals;
  return s;
}

int CQelSBase::LoadMonomerLibrary(const std::string& file,
                                  std::map<std::string, CSBStructure*>& userMonomers) {
  CMMCIFFile listing;
  if (listing.ReadMMCIFFile(file.c_str()) != 0) return 0;
  std::map<std::string, std::string> codes;  // id -> three-letter code, sorted by id
  CMMCIFData* list = listing.GetCIFData("comp_list");
  CMMCIFLoop* loop = list ? list->GetLoop("_chem_comp") : nullptr;
  if (!loop) {
    std::cerr << "ERROR reading CIF loop " << "_chem_comp" << " from " << file << std::endl;
  } else {
    for (int row = 0; row < loop->GetLoopLength(); ++row) {
      char id[500], code[500];
      if (QelCIFGetString(id, loop, "id", row, 500, "") != 0) continue;
      QelCIFGetString(code, loop, "three_letter_code", row, 500, "");
      codes[id] = code[0] ? code : id;
    }
  }

  CMMCIFFile compounds;
  compounds.ReadMMCIFFile(file.c_str());
  int count = 0;
  for (const auto& entry : codes) {
    CSBStructure* s = LoadCifMonomer(entry.first, &compounds, true);
    if (!s) continue;
    CSBStructure*& slot = userMonomers[entry.second];
    // A second id with the same code replaces the structure already in the map, which is deleted.
    // A new key starts as null, which delete accepts.
    if (slot != s) delete slot;
    slot = s;
    ++count;
  }
  return count;
}
