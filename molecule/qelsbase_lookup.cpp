/*
 * Answers questions about energy types, elements, bonds and covalent distances by scanning the
 * loaded tables in order. Energy types are returned as indices into libAtoms, with -1 for none.
 * HandleTerminii uses these lookups to write terminal energy types onto residue atoms. The
 * covalent distance list is separate: it is filled from a file or by single additions and then
 * queried by element pair.
 */
#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>

#include "molecule/qelsbase.h"

// Falls back in steps: exact energy type, element name, alternative element name, then carbon. An
// unknown type with element " N" thus gives nitrogen's default type, and a dictionary without
// carbon can end at -1.
int CQelSBase::LibAtom(const std::string& name, const std::string& element) {
  if (!name.empty()) {
    for (size_t i = 0; i < libAtoms.size(); ++i)
      if (name == libAtoms[i].type) return int(i);
  }
  if (!element.empty()) {
    for (const CLibElement* e : elements)
      if (element == e->name) return e->libAtomType;
    for (const CLibElement* e : elements)
      if (element == e->altName) return e->libAtomType;
  }
  for (const CLibElement* e : elements)
    if (strcmp(e->name, " C") == 0) return e->libAtomType;
  return -1;
}

int CQelSBase::LibAtom(const std::string& name) { return LibAtom(name, std::string()); }

// Unlike the name lookup this has no carbon fallback; pos counts from 0, and an empty or unknown
// type gives -1.
int CQelSBase::LibAtom(const std::string& compoundId, int pos) {
  CSBStructure* s = GetStructure(compoundId, {});
  if (!s || pos < 0 || pos >= s->nAtoms) return -1;
  const char* type = s->Atom[pos]->energyType;
  if (!type[0]) return -1;
  for (size_t i = 0; i < libAtoms.size(); ++i)
    if (strcmp(libAtoms[i].type, type) == 0) return int(i);
  return -1;
}

CLibElement* CQelSBase::LibElement(const std::string& name) {
  if (name.empty()) return nullptr;
  for (CLibElement* e : elements)
    if (name == e->name) return e;
  for (CLibElement* e : elements)
    if (name == e->altName) return e;
  return nullptr;
}

CLibBond* CQelSBase::LibBond(const std::string& type1, const std::string& type2) {
  if (type1.empty() || type2.empty()) return nullptr;
  for (CLibBond* b : libBonds)
    if (type1 == b->atomType1 && type2 == b->atomType2) return b;
  return nullptr;
}

int CQelSBase::HandleTerminii(CResidue* residue, int energyTypeKey) {
  if (!residue || !residue->isAminoacid()) return 0;
  // The position is sought in the chain: mmdb leaves the residue's index unset in chains
  // built in memory. A residue without a chain counts as a chain of its own.
  CChain* chain = residue->GetChain();
  int count = chain ? chain->GetNumberOfResidues() : 1;
  int position = 0;
  while (chain && position < count && chain->GetResidue(position) != residue) ++position;
  // The first residue returns from this branch, so one that is also the last gets the N-terminal
  // types alone.
  if (position == 0) {
    int type = LibAtom("NC2", " N");
    for (const char* name : {"N", "NT"})
      if (CAtom* atom = residue->GetAtom(name, "*", "*")) atom->PutUDData(energyTypeKey, type);
    return 0;
  }
  CResidue* next = chain && position + 1 < count ? chain->GetResidue(position + 1) : nullptr;
  // A following water or ligand also makes this residue the C-terminus.
  if (!next || !next->isAminoacid()) {
    int type = LibAtom("OC", " O");
    for (const char* name : {"O", "OXT", "OE"})
      if (CAtom* atom = residue->GetAtom(name, "*", "*")) atom->PutUDData(energyTypeKey, type);
  }
  return 0;
}

namespace {

// Splits a line at blanks and tabs (and a carriage return).
std::vector<std::string> Items(const std::string& line) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::strchr(" \t\r\n\v\f", line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !std::strchr(" \t\r\n\v\f", line[i])) ++i;
    if (i > start) items.push_back(line.substr(start, i - start));
  }
  return items;
}

bool WholeNumber(const std::string& item, double& value) {
  const char* begin = item.data();
  const char* end = begin + item.size();
  // from_chars takes no leading plus sign, so it is skipped here. The end test below rejects
  // trailing text: 1.5 passes, 1.5A does not.
  if (begin < end && *begin == '+') ++begin;
  auto res = std::from_chars(begin, end, value);
  return res.ec == std::errc() && res.ptr == end;
}

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

}  // namespace

int CQelSBase::LoadCovalentDistances(const std::string& file) {
  covalentDistances.clear();
  std::ifstream in(file);
  if (!in) return 0;
  std::string line;
  // A line over 1023 characters ends the reading, while one with too few items or without numbers
  // is skipped.
  while (std::getline(in, line) && line.size() <= 1023) {
    std::vector<std::string> items = Items(line);
    double minD = 0.0, maxD = 0.0;
    if (items.size() < 4 || !WholeNumber(items[2], minD) || !WholeNumber(items[3], maxD)) continue;
    covalentDistances.emplace_back(items[0], items[1], minD, maxD);
  }
  return 0;
}

// Names must come without spaces, since CheckCovalentDistance strips the names it is asked about
// but not the stored ones.
void CQelSBase::AddCovalentDistance(const std::string& element1, const std::string& element2,
                                    double minDistance, double maxDistance) {
  covalentDistances.emplace_back(element1, element2, minDistance, maxDistance);
}

bool CQelSBase::CheckCovalentDistance(const std::string& element1, const std::string& element2,
                                      double d) const {
  std::string e1 = WithoutSpaces(element1), e2 = WithoutSpaces(element2);
  for (const CQelCovalentDistance& c : covalentDistances) {
    bool names = (c.element1 == e1 && c.element2 == e2) || (c.element1 == e2 && c.element2 == e1);
    // Several ranges for one pair add up. With C N 1.2 1.6 stored, " N" and " C" at 1.6 fit and at
    // 1.61 do not.
    if (names && c.minDistance <= d && d <= c.maxDistance) return true;
  }
  return false;
}
