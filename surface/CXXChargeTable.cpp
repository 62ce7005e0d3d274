/*
 * Builds a table of atom charges keyed by residue name, then atom name, and answers lookups from
 * it. The constructor turns each row of a local list into an atom map and stores it under the
 * residue's name; after that getCharge only reads. Pairs not in the table count as uncharged.
 */
#include "surface/CXXChargeTable.h"

#include <initializer_list>
#include <utility>

CXXChargeTable::CXXChargeTable() {
  struct Entry {
    const char* atom;
    double charge;
  };
  struct Residue {
    const char* name;
    std::initializer_list<Entry> entries;
  };
  // Side-chain atoms first, then the two C-terminal oxygens; the metals follow them.
  const Entry ot1{" OT1", -0.5}, ot2{" OT2", -0.5};
  // A group's charge is split over its atoms: ASP gets -0.5 on OD1 and on OD2, -1 in total,
  // besides the terminal oxygens.
  const Residue residues[] = {
      {"HET", {ot1, ot2, {" CU ", 2.0}, {" ZN ", 2.0}}},
      {"ALA", {ot1, ot2}},
      {"CYS", {ot1, ot2}},
      {"ASP", {{" OD1", -0.5}, {" OD2", -0.5}, ot1, ot2}},
      {"GLU", {{" OE1", -0.5}, {" OE2", -0.5}, ot1, ot2}},
      {"PHE", {ot1, ot2}},
      {"GLY", {ot1, ot2}},
      {"HIS", {ot1, ot2}},
      {"ILE", {ot1, ot2}},
      {"LYS", {{" NZ ", 1.0}, ot1, ot2}},
      {"LEU", {ot1, ot2}},
      {"MET", {ot1, ot2}},
      {"ASN", {ot1, ot2}},
      {"PRO", {ot1, ot2}},
      {"GLN", {ot1, ot2}},
      {"ARG", {{" NH1", 0.5}, {" NH2", 0.5}, ot1, ot2}},
      {"SER", {ot1, ot2}},
      {"THR", {ot1, ot2}},
      {"VAL", {ot1, ot2}},
      {"TRP", {ot1, ot2}},
      {"TYR", {ot1, ot2}},
  };
  for (const Residue& residue : residues) {
    std::map<std::string, double> residueMap;
    for (const Entry& e : residue.entries) addChargeToResidueMap(residueMap, e.atom, e.charge);
    addResidueMap(residue.name, residueMap);
  }
}

// Names must match exactly, blanks included: "LYS" with " NZ " gives 1.0, but with "NZ" 0.0.
double CXXChargeTable::getCharge(std::string residue, std::string atom) {
  auto r = residueCharges.find(residue);
  if (r == residueCharges.end()) return 0.0;
  auto a = r->second.find(atom);
  return a == r->second.end() ? 0.0 : a->second;
}

int CXXChargeTable::addChargeToResidueMap(std::map<std::string, double>& residueMap,
                                          std::string atom, double charge) {
  // emplace keeps the first charge when an atom name comes twice; the result is 0 either way.
  residueMap.emplace(std::move(atom), charge);
  return 0;
}

int CXXChargeTable::addResidueMap(std::string residue, std::map<std::string, double> residueMap) {
  residueCharges.emplace(std::move(residue), std::move(residueMap));
  return 0;
}
