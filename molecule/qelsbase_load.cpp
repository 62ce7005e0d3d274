/*
 * Builds and tears down the chemistry dictionary from its CIF files. The link, energy-type and
 * element loaders find their loop before clearing the old table, so a missing loop keeps what was
 * there; LoadSynonyms adds to its map instead. Elements store indices into libAtoms, so
 * LoadEnerLib must run before LoadEleLib and be followed by it again after a reload. The structure
 * database SBase is shared between dictionaries and counted in sbaseHolders_, while cached
 * structures, links, elements and bonds belong to the single object.
 */
#include <cstdio>
#include <cstring>

#include "molecule/qelsbase.h"
#include "molecule/structbase/sbcif.h"

CSBase* CQelSBase::SBase = nullptr;
int CQelSBase::sbaseHolders_ = 0;

namespace {

// Compounds read into the cache (and the database) when a dictionary sets up its database.
const char* const kPreloaded[] = {"ALA", "GLY", "SER", "THR", "ASP", "GLU", "ASN",
                                  "GLN", "LEU", "ILE", "PHE", "TYR", "HIS", "CYS",
                                  "MET", "TRP", "ARG", "LYS", "PRO", "VAL", "HOH"};

void MissingLoop(const char* loop, const std::string& file) {
  printf("ERROR reading CIF loop %s from %s\n", loop, file.c_str());
}

}  // namespace

CQelSBase::CQelSBase(const std::string& monomerDirectory, const std::string& userMonomerDirectory,
                     const std::string& sbaseDirectory, const std::string& energyLibFile,
                     const std::string& monLibFile, const std::string& elementLibFile)
    : maxMonomerAtoms(2000),
      monomerDir(monomerDirectory),
      userMonomerDir(userMonomerDirectory),
      nLinks(0),
      nElements(0),
      nLibBonds(0),
      graphMatchFraction(0.9) {
  InitSBase(sbaseDirectory);
  // One parsed monLib serves both the links and the synonyms, which saves reading that file twice.
  CMMCIFFile monLib;
  monLib.ReadMMCIFFile(monLibFile.c_str());
  LoadMonLib(monLib, monLibFile);
  LoadEnerLib(energyLibFile);
  LoadEleLib(elementLibFile);
  LoadSynonyms(monLib, monLibFile);
}

CQelSBase::~CQelSBase() {
  for (auto& entry : structureCache) delete entry.second;
  structureCache.clear();
  // The holdsSBase_ test comes first so that an object which never took a share does not lower the
  // count. With two holders the first destructor takes it from 2 to 1 and the second from 1 to 0,
  // which deletes the database.
  if (holdsSBase_ && --sbaseHolders_ == 0) {
    delete SBase;
    SBase = nullptr;
  }
  ClearLinks();
  ClearElements();
  for (CLibBond* b : libBonds) delete b;
  libBonds.clear();
  nLibBonds = 0;
}

void CQelSBase::ClearLinks() {
  for (QelCLink* l : links) delete l;
  links.clear();
  nLinks = 0;
}

void CQelSBase::ClearElements() {
  for (CLibElement* e : elements) delete e;
  elements.clear();
  nElements = 0;
}

void CQelSBase::Preload() {
  for (const char* id : kPreloaded) GetStructure(id, {});
}

int CQelSBase::InitSBase(const std::string& sbaseDirectory) {
  if (SBase) {
    // A repeated call on the same object must not count twice, or the last destructor would never
    // reach 0.
    if (!holdsSBase_) {
      holdsSBase_ = true;
      ++sbaseHolders_;
    }
    return 0;
  }
  if (sbaseDirectory.empty()) {
    if (monomerDir.empty()) {
      printf(" *****Structure database files not found.\n");
      return 1;
    }
    Preload();
    return 0;
  }
  SBase = new CSBase;
  if (SBase->LoadIndex(sbaseDirectory) != 0) {
    printf(" *****Structure database files not found.\n");
    delete SBase;
    // Resetting the pointer lets a later dictionary try again; this one goes on with the monomer
    // files, so the result is still 0.
    SBase = nullptr;
    Preload();
    return 0;
  }
  holdsSBase_ = true;
  sbaseHolders_ = 1;
  for (const char* id : kPreloaded) SBase->LoadStructure(id);
  Preload();
  return 0;
}

int CQelSBase::LoadMonLib(const std::string& file) {
  CMMCIFFile cif;
  cif.ReadMMCIFFile(file.c_str());
  return LoadMonLib(cif, file);
}

int CQelSBase::LoadMonLib(CMMCIFFile& cif, const std::string& file) {
  CMMCIFData* list = cif.GetCIFData("link_list");
  CMMCIFLoop* loop = list ? list->GetLoop("_chem_link") : nullptr;
  if (!loop) {
    MissingLoop("_chem_link", file);
    return -1;
  }
  ClearLinks();
  // The list ends at the first row GetCif refuses, be it past the end or without an id; rows after
  // it are not read.
  for (int row = 0;; ++row) {
    QelCLink* link = new QelCLink;
    if (link->GetCif(loop, row) != 0) {
      delete link;
      break;
    }
    links.push_back(link);
  }
  nLinks = int(links.size());
  for (QelCLink* link : links) {
    // A link TRANS takes its bonded atoms from block link_TRANS; without that block its atom names
    // stay empty and match any atom.
    std::string blockName = std::string("link_") + link->id;
    if (CMMCIFData* block = cif.GetCIFData(blockName.c_str())) link->GetCifBond(block);
  }
  return 0;
}

// Appends a link with no id and, since the group names are null, any group on both ends; the
// second end comes first in the arguments. Returns its index, which holds until LoadMonLib clears
// the list.
int CQelSBase::AddLink(const char* comp2, const char* atom2, const char* comp1,
                       const char* atom1) {
  QelCLink* link = new QelCLink;
  link->second.Set(comp2, nullptr, nullptr, atom2);
  link->first.Set(comp1, nullptr, nullptr, atom1);
  links.push_back(link);
  nLinks = int(links.size());
  return nLinks - 1;
}

int CQelSBase::LoadEnerLib(const std::string& file) {
  CMMCIFData data;
  if (data.ReadMMCIFData(file.c_str()) != 0) {
    printf("Error reading %s\n", file.c_str());
    return -1;
  }
  CMMCIFLoop* loop = data.GetLoop("_lib_atom");
  if (!loop) return -1;
  libAtoms.clear();
  for (int row = 0;; ++row) {
    CLibAtom atom;
    if (atom.GetCif(loop, row) != 0) break;
    libAtoms.push_back(atom);
  }
  return 0;
}

int CQelSBase::LoadEleLib(const std::string& file) {
  CMMCIFData data;
  if (data.ReadMMCIFData(file.c_str()) != 0) {
    printf("Error reading %s\n", file.c_str());
    return -1;
  }
  CMMCIFLoop* loop = data.GetLoop("_lib_element");
  if (!loop) {
    printf("Error reading element info from ener_lib.cif\n");
    return -1;
  }
  ClearElements();
  // nElements is both the count and the next row number, so it must grow with each element stored.
  while (nElements < maxElements) {
    CLibElement* element = new CLibElement;
    if (element->GetCif(loop, nElements, this) != 0) {
      delete element;
      break;
    }
    elements.push_back(element);
    nElements = int(elements.size());
  }
  return 0;
}

void CQelSBase::CreateLibElements() {
  ClearElements();
  for (size_t i = 0; i < libAtoms.size(); ++i) {
    const CLibAtom& atom = libAtoms[i];
    bool known = false;
    for (const CLibElement* element : elements) known = known || strcmp(element->name, atom.element) == 0;
    if (known || nElements >= maxElements) continue;
    // i is the first energy type with this element, which becomes the element's default.
    elements.push_back(new CLibElement(atom.element, int(i)));
    nElements = int(elements.size());
    printf("new libElement  %s %s\n", atom.element, atom.type);
  }
  for (const CLibBond* bond : libBonds) {
    int type = -1;
    for (size_t i = 0; i < libAtoms.size() && type < 0; ++i)
      if (strcmp(libAtoms[i].type, bond->atomType1) == 0) type = int(i);
    if (type < 0) continue;
    for (CLibElement* element : elements) {
      if (strcmp(element->name, libAtoms[type].element) == 0) {
        // Keeps the longest bond whose first atom type has this element: lengths 1.33 and 1.53
        // leave 1.53.
        if (bond->length > element->bondRadius) element->bondRadius = bond->length;
        break;
      }
    }
  }
}

int CQelSBase::LoadSynonyms(const std::string& file) {
  CMMCIFFile cif;
  cif.ReadMMCIFFile(file.c_str());
  return LoadSynonyms(cif, file);
}

int CQelSBase::LoadSynonyms(CMMCIFFile& cif, const std::string& file) {
  CMMCIFData* list = cif.GetCIFData("comp_synonym_list");
  CMMCIFLoop* loop = list ? list->GetLoop("_chem_comp_synonym") : nullptr;
  if (!loop) {
    MissingLoop("_chem_comp_synonym", file);
    return -1;
  }
  for (int row = 0; row < loop->GetLoopLength(); ++row) {
    char compound[20], alternative[20];
    if (QelCIFGetString(compound, loop, "comp_id", row, 20, "") != 0) continue;
    if (QelCIFGetString(alternative, loop, "comp_alternative_id", row, 20, "") != 0) continue;
    // A repeated alternative name takes the compound of its last row.
    synonyms[alternative] = compound;
  }
  return 0;
}
