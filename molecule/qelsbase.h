#ifndef QEL_MOLECULE_QELSBASE_H
#define QEL_MOLECULE_QELSBASE_H

#include <map>
#include <string>
#include <vector>

#include "geometry/tree.h"
#include "molecule/mmdb_compat.h"
#include "molecule/qelsbase_records.h"
#include "molecule/structbase/sbase.h"
#include "molecule/structbase/sbstructure.h"
#include "qel_export.h"

// The chemistry dictionary: monomer library, links and synonyms, energy and element libraries,
// the process-wide structure database and covalent distance ranges. Built once and shared by
// every molecule; it owns its cache, records and tables.
class CMMUTManager;

class QEL_EXPORT CQelSBase {
 public:
  static constexpr int maxElements = 200;
  static constexpr int maxLibBonds = 800;

  // Chiral centres of the compound read last from a file: centre and three neighbours as
  // 0-based atom positions, then the volume sign.
  std::vector<std::vector<int>> monomerChirals;
  std::vector<CQelCovalentDistance> covalentDistances;
  int maxMonomerAtoms;
  std::string monomerDir;      // given with its trailing separator; compounds in letter folders
  std::string userMonomerDir;  // searched first
  std::map<std::string, CSBStructure*> structureCache;  // owned
  std::map<std::string, std::string> synonyms;          // alternative id -> compound id
  int nLinks;
  std::vector<QelCLink*> links;  // owned; grows as needed
  int nElements;
  std::vector<CLibElement*> elements;  // owned; at most maxElements
  std::vector<CLibAtom> libAtoms;      // an energy type is an index into this list
  int nLibBonds;
  std::vector<CLibBond*> libBonds;  // owned; nothing fills it
  double graphMatchFraction;

  // The structure database of the process, shared by the dictionaries that hold it; the last
  // of them to go deletes it.
  static CSBase* SBase;

  // Reads everything it can; the results of the readers are not checked.
  CQelSBase(const std::string& monomerDirectory, const std::string& userMonomerDirectory,
            const std::string& sbaseDirectory, const std::string& energyLibFile,
            const std::string& monLibFile, const std::string& elementLibFile);
  ~CQelSBase();
  CQelSBase(const CQelSBase&) = delete;
  CQelSBase& operator=(const CQelSBase&) = delete;

  // Sets up the structure database and preloads the common compounds; 0, or 1 when neither a
  // database nor a monomer directory is given. 0 at once while a database exists.
  int InitSBase(const std::string& sbaseDirectory);
  // Replaces the links by those of the file's "link_list"; 0, or -1 without that list.
  int LoadMonLib(const std::string& file);
  // Appends a link between two compounds and atoms (each may be null: any); returns its index.
  int AddLink(const char* comp2, const char* atom2, const char* comp1, const char* atom1);
  int LoadEnerLib(const std::string& file);
  int LoadEleLib(const std::string& file);
  // Replaces the element table by one element per distinct element of the energy types.
  void CreateLibElements();
  int LoadSynonyms(const std::string& file);

  // The compound's structure: from the per-model map, the cache, or the monomer directories
  // (then cached). Null when none gives it. The flag has no effect.
  CSBStructure* GetStructure(const std::string& id,
                             const std::map<std::string, CSBStructure*>& userMonomers,
                             bool flag = false);
  // Builds a compound from a read file (new, the caller's) and takes its chiral centres into
  // monomerChirals; null when the compound cannot be built.
  CSBStructure* LoadCifMonomer(const std::string& id, CMMCIFFile* file, bool hydrogenNames);
  // Loads every compound of a user library into the map under its three-letter code, replacing
  // (and deleting) an entry there; returns how many were loaded.
  int LoadMonomerLibrary(const std::string& file,
                         std::map<std::string, CSBStructure*>& userMonomers);

  // The compound's ideal geometry from the monomer library as a tree built from its restraints
  // and its own chiral centres; empty while a structure database exists or when the compound is
  // not found.
  Tree GetMonomerLibraryTree(const std::string& id);
  // New atoms (and a new array, both the caller's) at the positions of that tree, in the
  // compound's atom order; the array is as long as the compound's atom list. Null while a
  // structure database exists or when the compound is not found.
  PPCAtom GetMonomerLibraryStructure(const std::string& id);

  // The compound as fixed-layout text; empty when it is not found.
  std::string ListMonomer(const std::string& id, bool flag = false);

  // Energy type by name, else by element (" N" or "N ", as stored), else the carbon entry's;
  // -1 when none.
  int LibAtom(const std::string& name, const std::string& element);
  int LibAtom(const std::string& name);
  // Energy type of atom pos (0-based) of the compound; -1 when there is none.
  int LibAtom(const std::string& compoundId, int pos);
  CLibElement* LibElement(const std::string& name);
  CLibBond* LibBond(const std::string& type1, const std::string& type2);
  int GetNofLibAtoms() const { return int(libAtoms.size()); }
  // Stores the chain-end energy types of an amino acid's atoms under the user-data key.
  int HandleTerminii(CResidue* residue, int energyTypeKey);

  // Ties the residue to a compound ("sbaseCompoundID"), its atoms to ordinals in it
  // ("sbaseAtomOrdinal") and energy types ("atomEnergyType"): by names, synonyms and nucleotide
  // names, by graph matching for 2 to 9 atoms, last by element. The caller sets every ordinal
  // to -1 and every energy type to 0 first. Returns the log.
  std::string AssignAtomType(CResidue* residue,
                             const std::map<std::string, CSBStructure*>& userMonomers,
                             std::map<std::string, std::string>& customResSynonyms,
                             int compoundIdKey, int ordinalKey, int energyTypeKey,
                             bool oneLetterNucleotides);
  // Matches the residue's bond graph (one alternate location; hydrogens kept in mode 0,
  // excluded in 1, hidden in 2) against the compound's. result[k] is the 0-based compound atom
  // matched to the residue's atom k (its index in the residue) or -1; it needs one entry more
  // than the residue has atoms. 0, or -7 when the residue gives no vertices.
  int MatchGraphs(CResidue* residue, int hydrogenMode, mmdb::byte unused, const char* altLoc,
                  CSBStructure* structure, int& nMatched, int* result, int reduction);
  // The residue's compound and each atom's element, ordinal and energy type as text.
  std::string ListAtomType(CMMUTManager* molecule, CResidue* residue, int compoundIdKey,
                           int ordinalKey, int energyTypeKey);

  int LoadCovalentDistances(const std::string& file);
  void AddCovalentDistance(const std::string& element1, const std::string& element2,
                           double minDistance, double maxDistance);
  // Whether some range for the two elements (spaces ignored, either order) holds d.
  bool CheckCovalentDistance(const std::string& element1, const std::string& element2,
                             double d) const;

 private:
  void ClearLinks();
  void ClearElements();
  void Preload();
  // The two readers of the monomer library, on a file parsed once; file names it in messages.
  int LoadMonLib(CMMCIFFile& cif, const std::string& file);
  int LoadSynonyms(CMMCIFFile& cif, const std::string& file);

  bool holdsSBase_ = false;
  static int sbaseHolders_;
};

#endif
