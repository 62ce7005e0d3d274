#ifndef QEL_MOLECULE_STRUCTBASE_SBASE_H
#define QEL_MOLECULE_STRUCTBASE_SBASE_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "molecule/structbase/sbstructure.h"
#include "qel_export.h"

// An open structure file of a database: where its compounds lie and which they are. Made by
// CSBase::GetStructFile; the caller deletes it.
class QEL_EXPORT CSBStructFile {
 public:
  CSBStructFile(std::string dir, std::vector<std::string> ids);
  const std::string& dir() const { return dir_; }
  const std::vector<std::string>& ids() const { return ids_; }

 private:
  std::string dir_;
  std::vector<std::string> ids_;
};

// The structure database: a folder holding one compound file per compound, in the
// monomer-library layout, as <dir>/<first letter of the id, lower case>/<id>.cif.
class QEL_EXPORT CSBase {
 public:
  CSBase();
  ~CSBase();
  CSBase(const CSBase&) = delete;
  CSBase& operator=(const CSBase&) = delete;

  // Replaces the index by the compound files of dir, sorted by id, and drops the compounds
  // read before. Only files whose id passes SBIsSafeCompoundID and that lie in their letter's
  // folder count. Non-zero when the folder cannot be read or holds none.
  int LoadIndex(const std::string& dir);
  // LoadIndex of the folder the environment variable envName names; non-zero when it is unset.
  int LoadIndex1(const std::string& envName);

  int GetNofStructures() const { return int(ids_.size()); }
  // Id at place n of the index; empty out of range.
  std::string GetCompoundID(int n) const;

  // A new handle on the indexed compounds; null without an index.
  CSBStructFile* GetStructFile() const;

  // Reads an indexed compound once and keeps it; null when the id is not indexed or its file
  // does not give a structure.
  CSBStructure* LoadStructure(const std::string& id);
  // Reads compound n of the handle anew; the caller owns the result. Null out of range.
  CSBStructure* GetStructure(int n, CSBStructFile* structFile) const;

 private:
  std::string dir_;
  std::vector<std::string> ids_;
  std::map<std::string, std::unique_ptr<CSBStructure>> loaded_;
};

#endif
