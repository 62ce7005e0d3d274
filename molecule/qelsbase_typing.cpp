// Atom typing: residues to dictionary compounds, atoms to compound atoms and energy types.

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <mmdb2/mmdb_math_graph.h>
#include <mmdb2/mmdb_tables.h>

#include "molecule/mmut_manager.h"
#include "molecule/qelsbase.h"

namespace {

const char* const kBaseLetters[] = {"A", "G", "C", "T", "U"};
const char* const kBaseNames[] = {"ADE", "GUA", "CYT", "THY", "URA"};
constexpr int kNBases = 5;
constexpr int kGraphResultSize = 2000;

std::string Stripped(const char* text) {
  std::string s = text ? text : "";
  size_t const b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// An atom of the residue with its index in the residue's atom array.
struct Entry {
  CAtom* atom;
  int index;
};

// TER markers and empty slots are left out, so list positions may differ from residue indices;
// anything indexed by residue atom must use Entry's index.
std::vector<Entry> Entries(CResidue* residue) {
  std::vector<Entry> out;
  int const n = residue->GetNumberOfAtoms(true);
  for (int i = 0; i < n; ++i) {
    CAtom* a = residue->GetAtom(i);
    if (a && !a->isTer()) out.push_back({a, i});
  }
  return out;
}

std::string ResidueId(CResidue* residue) {
  char id[200];
  residue->GetResidueID(id);
  return id;
}

// Gives the fallback for a key below 1 as well as for an atom that carries no value under the key.
int IntValue(CAtom* atom, int key, int fallback) {
  int v = fallback;
  if (key < 1 || atom->GetUDData(key, v) != mmdb::UDDATA_Ok) return fallback;
  return v;
}

// The base letter a nucleotide residue name stands for; empty when none.
std::string BaseLetter(const std::string& name) {
  if (name.size() == 1) {
    for (const char* b : kBaseLetters)
      if (name == b) return name;
  } else if (name.size() == 2) {
    // A two-character name counts only with a plus sign in front or a lower-case r or d in it: +U
    // gives U and Ad gives A, while DA gives nothing. With no break in the loop, the later table
    // letter wins if two occur.
    if (name[0] == '+' || name.find('r') != std::string::npos || name.find('d') != std::string::npos) {
      std::string letter;
      for (const char* b : kBaseLetters)
        if (name.find(b[0]) != std::string::npos) letter = b;
      return letter;
    }
  } else if (name.size() == 3) {
    for (int i = 0; i < kNBases; ++i)
      if (name == kBaseNames[i]) return kBaseLetters[i];
  }
  return "";
}

bool OnlyOxygenAndHydrogen(const std::vector<Entry>& atoms) {
  for (const Entry& e : atoms) {
    std::string const el = Stripped(e.atom->element);
    if (el != "O" && el != "H") return false;
  }
  return true;
}

}  // namespace

// Finds a compound by trying, in order, the user's synonym, the residue's own name, the library
// synonyms, then the base letter or else the water test, each only if those before found nothing.
// Atoms are then matched by name and, in small residues, by bond graph; what stays unmatched is
// typed from its element alone. Returns the messages gathered on the way.
std::string CQelSBase::AssignAtomType(CResidue* residue,
                                      const std::map<std::string, CSBStructure*>& userMonomers,
                                      std::map<std::string, std::string>& customResSynonyms,
                                      int compoundIdKey, int ordinalKey, int energyTypeKey,
                                      bool oneLetterNucleotides) {
  std::string log;
  if (!residue) return log;
  std::vector<Entry> const atoms = Entries(residue);
  int const nAtoms = int(atoms.size());
  residue->PutUDData(compoundIdKey, "");
  std::string const resName = residue->GetResName();
  std::string const rid = ResidueId(residue);
  CSBStructure* s = nullptr;

  auto custom = customResSynonyms.find(resName);
  if (custom != customResSynonyms.end()) {
    s = GetStructure(custom->second, userMonomers, oneLetterNucleotides);
    if (s)
      log += rid + "using user specified synonymous monomer from database: " + custom->second + "\n";
    else
      log += rid + "attempting to use synonymous monomer from database: " + custom->second +
             ", but monomer not found in database\n";
  }
  if (!s) {
    // A one-letter base skips the lookup under its bare name, so that the sugar check below can
    // choose between the ribose and deoxyribose compound. A library synonym for the letter still
    // comes first.
    bool const oneLetterBase = oneLetterNucleotides && resName.size() == 1 && !BaseLetter(resName).empty();
    if (!oneLetterBase) s = GetStructure(resName, userMonomers, oneLetterNucleotides);
  }
  if (!s) {
    auto syn = synonyms.find(resName);
    if (syn != synonyms.end()) {
      s = GetStructure(syn->second, userMonomers, oneLetterNucleotides);
      if (s) log += rid + "using synonymous monomer from database: " + syn->second + "\n";
    }
  }
  if (!s) {
    std::string const letter = BaseLetter(resName);
    if (!letter.empty()) {
      // An O2 prime atom marks ribose: GUA with it looks up GR, without it GD. Both spellings of
      // the atom name are accepted.
      bool ribose = false;
      for (const Entry& e : atoms)
        if (std::strcmp(e.atom->name, " O2*") == 0 || std::strcmp(e.atom->name, " O2'") == 0)
          ribose = true;
      s = GetStructure(letter + (ribose ? "R" : "D"), userMonomers, oneLetterNucleotides);
    } else if ((nAtoms == 1 || nAtoms == 3) && OnlyOxygenAndHydrogen(atoms)) {
      // A lone oxygen, or an oxygen with its two hydrogens, under a name nobody knows.
      s = GetStructure("HOH", userMonomers, oneLetterNucleotides);
    }
    if (!s) log += rid + " No monomer in database: " + resName + "\n";
  }

  bool typed = false;
  if (s) {
    residue->PutUDData(compoundIdKey, s->compoundID);
    bool swapped = false;
    bool secondaryFirst = false;
    int matched = 0;
    // The first pass compares with the compound's main names and counts hits on its alternative
    // names as it goes. If 1 atom fits a main name and 4 fit alternative ones, 4 > 1 brings a
    // second pass with the two swapped; a tie keeps the first pass.
    for (int pass = 0; pass < 2; ++pass) {
      matched = 0;
      int secondaryHits = 0;
      for (const Entry& e : atoms) {
        std::string const name = Stripped(e.atom->name);
        for (int j = 0; j < s->nAtoms; ++j) {
          std::string const first = Stripped(secondaryFirst ? s->Atom[j]->altName : s->Atom[j]->name);
          std::string const second = Stripped(secondaryFirst ? s->Atom[j]->name : s->Atom[j]->altName);
          if (name == first) {
            e.atom->PutUDData(ordinalKey, j);
            // A blank element is filled in before the energy type is looked up, since that lookup
            // reads it.
            if (std::strcmp(e.atom->element, "  ") == 0) e.atom->SetElementName(s->Atom[j]->element);
            e.atom->PutUDData(energyTypeKey, LibAtom(s->Atom[j]->energyType, e.atom->element));
            ++matched;
            if (name == second) ++secondaryHits;
            break;
          }
          if (name == second) ++secondaryHits;
        }
      }
      if (secondaryHits <= matched || swapped) break;
      swapped = true;
      // The swap needs a filled alternative name on the compound's first atom; otherwise the
      // second pass repeats the first.
      secondaryFirst = s->nAtoms > 0 && std::strncmp(s->Atom[0]->altName, "   ", 3) != 0;
    }
    if (matched == nAtoms) {
      typed = true;
    } else {
      log += rid + "   " + std::to_string(matched) + " of " + std::to_string(nAtoms) +
             " atom names match database " + resName + " Unmatched atoms: ";
      for (const Entry& e : atoms)
        if (IntValue(e.atom, ordinalKey, -1) < 0) log += std::string(e.atom->name) + "  ";
      log += "\n";
    }
  }

  if (s && !typed && nAtoms >= 2 && nAtoms <= 9) {
    // Fewer than r atoms may stay unmatched, and r is at least 2. With 9 atoms and a fraction of
    // 0.5, ceil(4.5) is 5 and r is 4, so the test below needs more than 5 found atoms.
    int r = nAtoms - int(std::ceil(nAtoms * graphMatchFraction));
    if (r < 2) r = 2;
    // Per atom (by its index in the residue) the compound atom of the first call that found it.
    std::vector<int> found(size_t(residue->GetNumberOfAtoms(true)) + 1, -1);
    std::vector<int> result(kGraphResultSize, -1);
    bool hydrogens = false;
    std::set<std::string> codes;
    for (const Entry& e : atoms) {
      if (std::strcmp(e.atom->element, " H") == 0) hydrogens = true;
      if (e.atom->altLoc[0]) codes.insert(e.atom->altLoc);
    }
    // When the residue has no hydrogens they are dropped from both graphs, or the compound's would
    // have no partners.
    int const mode = hydrogens ? 0 : 1;
    std::vector<std::string> calls;
    // One call covers a residue with no or a single alternate location code. With more, each
    // conformer is matched alone, in sorted order, and an atom shared by them keeps its first
    // match.
    if (codes.size() < 2)
      calls.push_back("");
    else
      calls.assign(codes.begin(), codes.end());
    for (const std::string& code : calls) {
      int n = 0;
      std::fill(result.begin(), result.end(), -1);
      if (MatchGraphs(residue, mode, 0, code.c_str(), s, n, result.data(), r) != 0) continue;
      for (size_t k = 0; k < found.size() && k < result.size(); ++k)
        if (found[k] < 0 && result[k] >= 0) found[k] = result[k];
    }
    int nFound = 0;
    for (const Entry& e : atoms)
      if (found[size_t(e.index)] >= 0) ++nFound;
    if (nFound > nAtoms - r) {
      log += "...graph matching matched " + std::to_string(nFound) + " atoms in  residue \n";
      residue->PutUDData(compoundIdKey, s->compoundID);
      for (const Entry& e : atoms) {
        int const m = found[size_t(e.index)];
        if (m < 0) {
          e.atom->PutUDData(energyTypeKey, LibAtom("", e.atom->element));
        } else {
          e.atom->PutUDData(ordinalKey, m);
          e.atom->PutUDData(energyTypeKey, LibAtom(s->Atom[m]->energyType, e.atom->element));
        }
      }
      typed = true;
    } else {
      log += "...............graph matching failed to match residue\n";
    }
  }

  if (!typed) {
    // Types set by a partial name match stay; only atoms without a positive type fall back to
    // their element.
    for (const Entry& e : atoms)
      if (IntValue(e.atom, energyTypeKey, 0) <= 0)
        e.atom->PutUDData(energyTypeKey, LibAtom("", e.atom->element));
  }
  HandleTerminii(residue, energyTypeKey);
  return log;
}

// Matches the residue's bond graph with the compound's and writes, per residue atom index, the
// compound atom or -1. The result array must hold one more than the residue's atom count. Returns
// -7 when an argument is null or the residue gives no usable graph; 0 also covers finding no
// match, with nMatched left at 0.
int CQelSBase::MatchGraphs(CResidue* residue, int hydrogenMode, mmdb::byte, const char* altLoc,
                           CSBStructure* structure, int& nMatched, int* result, int reduction) {
  nMatched = 0;
  int const nResidueAtoms = residue ? residue->GetNumberOfAtoms(true) : 0;
  for (int k = 0; k <= nResidueAtoms; ++k) result[k] = -1;
  if (!residue || !structure) return -7;
  int const hydrogen = mmdb::getElementNo("H");

  mmdb::math::Graph rg;
  if (rg.MakeGraph(residue, altLoc) < 0) return -7;
  if (hydrogenMode == 1) rg.ExcludeType(hydrogen);
  if (hydrogenMode == 2) rg.HideType(hydrogen);
  rg.Build(false);
  int const nv = rg.GetNofVertices();
  if (nv <= 0) return -7;

  mmdb::math::Graph dg;
  // Graph vertices count from 1 and skipped hydrogens leave gaps in the compound's numbering, so
  // two maps are kept: one from compound atom to vertex for the bonds, one back for the result.
  // atomOf starts with a dummy at 0.
  std::vector<int> vertexOf(size_t(structure->nAtoms), 0);  // 1-based vertex, 0 for none
  std::vector<int> atomOf(1, -1);                           // compound atom of each vertex
  for (int k = 0; k < structure->nAtoms; ++k) {
    const CSBAtom* a = structure->Atom[k];
    if (hydrogenMode > 0 && std::strcmp(a->element, " H") == 0) continue;
    dg.AddVertex(new mmdb::math::Vertex(mmdb::getElementNo(a->element), a->name));
    atomOf.push_back(k);
    vertexOf[size_t(k)] = int(atomOf.size()) - 1;
  }
  for (int b = 0; b < structure->nBonds; ++b) {
    int const a1 = structure->Bond[b]->atom1 - 1, a2 = structure->Bond[b]->atom2 - 1;
    if (a1 < 0 || a2 < 0 || a1 >= structure->nAtoms || a2 >= structure->nAtoms) continue;
    if (vertexOf[size_t(a1)] && vertexOf[size_t(a2)])
      dg.AddEdge(new mmdb::math::Edge(vertexOf[size_t(a1)], vertexOf[size_t(a2)], 1));
  }
  dg.Build(false);

  mmdb::math::GraphMatch match;
  // Up to 10 vertices the whole residue graph must match; above that, reduction vertices may be
  // missing, so 12 with a reduction of 3 ask for at least 9.
  match.MatchGraphs(&rg, &dg, nv <= 10 ? nv : nv - reduction, true);
  int best = -1, bestSize = 0;
  for (int m = 0; m < match.GetNofMatches(); ++m) {
    mmdb::ivector f1 = nullptr, f2 = nullptr;
    int size = 0;
    mmdb::realtype p1 = 0, p2 = 0;
    match.GetMatch(m, f1, f2, size, p1, p2);
    // Strictly larger, so the first of equally large matches is kept.
    if (size > bestSize) best = m, bestSize = size;
  }
  if (best < 0) return 0;
  mmdb::ivector f1 = nullptr, f2 = nullptr;
  int size = 0;
  mmdb::realtype p1 = 0, p2 = 0;
  match.GetMatch(best, f1, f2, size, p1, p2);
  for (int j = 1; j <= size; ++j) {
    mmdb::math::Vertex* v = rg.GetVertex(f1[j]);
    int const dictVertex = f2[j];
    if (!v || dictVertex < 1 || dictVertex >= int(atomOf.size())) continue;
    // The user id set by MakeGraph is the atom's index in the residue, which is how result is
    // addressed.
    int const atom = v->GetUserID();
    if (atom < 0 || atom > nResidueAtoms) continue;
    result[atom] = atomOf[size_t(dictVertex)];
  }
  nMatched = size;
  return 0;
}

std::string CQelSBase::ListAtomType(CMMUTManager* molecule, CResidue* residue, int compoundIdKey,
                                    int ordinalKey, int energyTypeKey) {
  if (!molecule || !residue) return "";
  std::string id;
  mmdb::pstr text = nullptr;
  if (compoundIdKey >= 1 && residue->GetUDData(compoundIdKey, text) == mmdb::UDDATA_Ok && text)
    id = text;
  // GetUDData hands over its own copy of the string, to be freed here; if none came, deleting null
  // does nothing.
  delete[] text;
  std::string out = molecule->AtomLabel_residue1(residue) + "    " + id + "\n";
  for (const Entry& e : Entries(residue)) {
    CAtom* a = e.atom;
    out += std::string("    ") + a->name + (a->altLoc[0] ? std::string(",") + a->altLoc : "   ") +
           " " + a->element + "  " + std::to_string(IntValue(a, ordinalKey, -1)) + " " +
           std::to_string(IntValue(a, energyTypeKey, -1)) + "\n";
  }
  return out;
}
