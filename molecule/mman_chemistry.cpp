// Residue classes, radii, hydrogen-bond classes, bond relations, charges and run ends of the
// molecule, read from the typing that the dictionary left in the user data.

#include <cmath>
#include <cstring>

#include <mmdb2/mmdb_tables.h>

#include "molecule/mman_internal.h"
#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"

using namespace mman_detail;

namespace {

bool IsPeptideGroup(const std::string& group) {
  return group == "L-peptide" || group == "D-peptide" || group == "peptide";
}

int GroupClass(const std::string& group) {
  // Class 0 lies in the 0 to 2 range that isAminoacid accepts for custom codes. Unlisted group
  // names fall through to 11.
  if (IsPeptideGroup(group)) return 0;
  if (group == "DNA" || group == "RNA" || group == "DNA/RNA") return 3;
  if (group == "solvent") return 9;
  if (group == "saccharide" || group == "pyranose" || group == "D-saccharid" ||
      group == "L-saccharid")
    return 6;
  return 11;
}

bool Has(CResidue* residue, const char* name) { return residue->GetAtom(name, "*", "*") != nullptr; }

// The residue's "CA" when it is a carbon.
CAtom* CarbonCA(CResidue* residue) {
  CAtom* ca = residue->GetAtom("CA", "*", "*");
  if (!ca) return nullptr;
  std::string element = ca->element;
  // Strips the padding, so " C" compares equal to "C" while calcium, "CA", is refused. An
  // all-blank element becomes empty and is refused as well.
  element.erase(0, element.find_first_not_of(' '));
  element.erase(element.find_last_not_of(' ') + 1);
  return element == "C" ? ca : nullptr;
}

std::vector<CAtom*> Bonded(CAtom* atom) {
  // The array belongs to the atom and is only read. An atom without recorded bonds gives an empty
  // list, so bonds must be made before TestBonding can find any.
  mmdb::PAtomBond bonds = nullptr;
  int n = 0;
  atom->GetBonds(bonds, n);
  std::vector<CAtom*> out;
  for (int i = 0; i < n && bonds; ++i)
    if (bonds[i].atom) out.push_back(bonds[i].atom);
  return out;
}

bool SharesSerial(const std::vector<CAtom*>& a, const std::vector<CAtom*>& b) {
  // Compares serial numbers, so both lists must come from one molecule with distinct serials.
  for (CAtom* x : a)
    for (CAtom* y : b)
      if (x->serNum == y->serNum) return true;
  return false;
}

// A donor side (hydrogen, donor or both) with an acceptor side (both or acceptor).
bool PossibleHBond(int e, int f) {
  // Codes below 2 take no part, and 4 counts on both sides. 3 with 5 passes, as does 4 with 4; 2
  // with 3 fails for want of an acceptor, and 5 with 5 for want of a donor.
  return e >= 2 && f >= 2 && ((e <= 4 && f >= 4) || (f <= 4 && e >= 4));
}

}  // namespace

const CLibAtom* CMMANManager::LibRecord(CAtom* atom) {
  if (!sbase) return nullptr;
  int const type = GetAtomEnergyType(atom);
  // The energy type is an index into libAtoms, so values outside the table are turned away.
  // Callers must handle the null result, which also stands for an absent dictionary.
  if (type < 0 || type >= sbase->GetNofLibAtoms()) return nullptr;
  return &sbase->libAtoms[type];
}

std::vector<CAtom*> CMMANManager::AtomsOf(int selHnd) {
  if (selHnd <= 0) return AllAtoms(*this);
  PPCAtom atoms = nullptr;
  int n = 0;
  GetSelIndex(selHnd, atoms, n);
  std::vector<CAtom*> out;
  for (int i = 0; i < n && atoms; ++i) out.push_back(atoms[i]);
  return out;
}

int CMMANManager::GetRestypeCode(CResidue* residue) {
  // Sources are tried from most to least specific: custom codes, the dictionary under the compound
  // id, its synonyms, mmdb's residue tables, and last the atom names.
  auto custom = customResTypes.find(residue->GetResName());
  if (custom != customResTypes.end()) return custom->second;
  if (sbase && sbase->monomerDir.size() >= 2) {
    std::string const id = CompoundId(residue);
    if (id.size() >= 2) {
      CSBStructure* s = sbase->GetStructure(id, userMonomers);
      if (!s) {
        auto syn = sbase->synonyms.find(residue->GetResName());
        if (syn != sbase->synonyms.end()) s = sbase->GetStructure(syn->second, userMonomers);
      }
      // Formula is read as the group name. Once an entry is found its class is final, even 11, and
      // the tables below are not consulted.
      if (s) return GroupClass(s->Formula);
    }
  }
  if (residue->isAminoacid()) return 0;
  if (residue->isNucleotide()) return 3;
  if (residue->isSolvent()) return 9;
  if (residue->isSugar()) return 6;
  // An unknown residue with CA, N and C is classed with the peptides. Both the primed and the
  // starred spelling of the sugar atoms are accepted for class 3.
  if (Has(residue, "CA") && Has(residue, "N") && Has(residue, "C")) return 0;
  if ((Has(residue, "C3'") || Has(residue, "C3*")) && (Has(residue, "C5'") || Has(residue, "C5*")) &&
      Has(residue, "P"))
    return 3;
  return 11;
}

bool CMMANManager::isAminoacid(CResidue* residue) {
  auto custom = customResTypes.find(residue->GetResName());
  // A custom code settles the answer either way: 1 gives true, 6 gives false, whatever the
  // dictionary says.
  if (custom != customResTypes.end()) return custom->second >= 0 && custom->second <= 2;
  if (!sbase || sbase->monomerDir.empty()) return residue->isAminoacid();
  CResidue* typed = residue;
  if (residue->GetModelNum() > 1) {
    // Later models are typed through model 1.
    CModel* first = GetModel(1);
    CChain* chain = first ? first->GetChain(residue->GetChainID()) : nullptr;
    // The counterpart is found by chain, sequence number and insertion code; without one, mmdb's
    // own table answers.
    typed = chain ? chain->GetResidue(residue->GetSeqNum(), residue->GetInsCode()) : nullptr;
    if (!typed) return residue->isAminoacid();
  }
  std::string const id = CompoundId(typed);
  if (id.empty()) return false;
  CSBStructure* s = sbase->GetStructure(id, userMonomers);
  // With a dictionary loaded, a compound missing from it is not an amino acid; mmdb's table is not
  // tried as a second opinion.
  return s && IsPeptideGroup(s->Formula);
}

int CMMANManager::SetCustomRestype(std::string const& resName, int const& code, bool clear) {
  // Clearing comes first so that the new entry survives it, and the returned size is then 1. An
  // existing name has its code replaced.
  if (clear) customResTypes.clear();
  customResTypes[resName] = code;
  return int(customResTypes.size());
}

int CMMANManager::SetCustomResSynonym(std::string const& resName, std::string const& compoundId,
                                      bool clear) {
  if (clear) customResSynonyms.clear();
  customResSynonyms[resName] = compoundId;
  return int(customResSynonyms.size());
}

double CMMANManager::GetAtomVDWRadius(CAtom* atom) {
  const CLibAtom* rec = LibRecord(atom);
  return rec ? rec->vdwRadius : mmdb::getVdWaalsRadius(atom->element);
}

namespace {

// Radius of kind 1 (vdw), 2 (vdwh) or 3 (ionic); 0 for other kinds.
double Radius(const CLibAtom* rec, CAtom* atom, int kind) {
  if (kind < 1 || kind > 3) return 0.0;
  // Without a dictionary record kinds 1 to 3 all return the element's van der Waals radius, the
  // ionic kind included.
  if (!rec) return mmdb::getVdWaalsRadius(atom->element);
  return kind == 1 ? rec->vdwRadius : kind == 2 ? rec->vdwhRadius : rec->ionRadius;
}

}  // namespace

std::vector<double> CMMANManager::GetAtomRadii(int selHnd, int kind, double scale) {
  std::vector<double> out;
  for (CAtom* atom : AtomsOf(selHnd)) out.push_back(scale * Radius(LibRecord(atom), atom, kind));
  return out;
}

int CMMANManager::GetAtomTypeData(int selHnd, int kind, double*& values, int& n) {
  std::vector<CAtom*> const atoms = AtomsOf(selHnd);
  n = int(atoms.size());
  // values must come in as null or as an array from mmdb's GetVectorMemory with offset 0, because
  // it is freed here. The caller frees the new one in the same way.
  if (values) mmdb::FreeVectorMemory(values, 0);
  values = nullptr;
  mmdb::GetVectorMemory(values, mmdb::word(n), 0);
  for (int i = 0; i < n && values; ++i) values[i] = Radius(LibRecord(atoms[i]), atoms[i], kind);
  return 0;
}

int CMMANManager::GetAtomTypeData(int selHnd, int kind, int*& values, int& n) {
  std::vector<CAtom*> const atoms = AtomsOf(selHnd);
  n = int(atoms.size());
  if (values) mmdb::FreeVectorMemory(values, 0);
  values = nullptr;
  mmdb::GetVectorMemory(values, mmdb::word(n), 0);
  // Only kind 0 yields hydrogen-bond codes; other kinds fill the array with zeros.
  for (int i = 0; i < n && values; ++i) values[i] = kind == 0 ? GetAtomHBondType1(atoms[i]) : 0;
  return 0;
}

std::string CMMANManager::GetAtomHBondType(CAtom* atom) {
  const CLibAtom* rec = LibRecord(atom);
  return rec ? rec->getHBType() : "U";
}

int CMMANManager::GetAtomHBondType1(CAtom* atom) {
  const CLibAtom* rec = LibRecord(atom);
  // 0 for an untyped atom lies below the codes PossibleHBond accepts, so such atoms never count as
  // a possible bond.
  return rec ? rec->hbType : 0;
}

int CMMANManager::TestBonding(CAtom* a, CAtom* b, int depth) {
  // Atoms of two molecules are never bonded, however alike their serial numbers; each one's
  // hydrogen-bond class comes from its own molecule's typing.
  CMMANManager* const ownA = GetMMANManager(a);
  CMMANManager* const ownB = GetMMANManager(b);
  if (ownA != ownB) {
    if (depth <= 4) return 0;
    return PossibleHBond(ownA ? ownA->GetAtomHBondType1(a) : 0,
                         ownB ? ownB->GetAtomHBondType1(b) : 0)
               ? 5
               : 0;
  }
  // Results 2, 3 and 4 are the number of atoms on the path from a to b, tried shortest first, and
  // depth caps the search. For the ends of a chain C1-C2-C3-C4, the neighbours of C2 include C3,
  // which is also a neighbour of C4, so the answer is 4.
  std::vector<CAtom*> const nearA = Bonded(a);
  for (CAtom* x : nearA)
    if (x->serNum == b->serNum) return 2;
  if (depth <= 2) return 0;
  std::vector<CAtom*> const nearB = Bonded(b);
  if (SharesSerial(nearA, nearB)) return 3;
  if (depth <= 3) return 0;
  for (CAtom* x : nearA)
    if (SharesSerial(Bonded(x), nearB)) return 4;
  if (depth <= 4) return 0;
  // Reached only when no path of up to four atoms exists, so bonded neighbours are never reported
  // as a possible hydrogen bond.
  return PossibleHBond(GetAtomHBondType1(a), GetAtomHBondType1(b)) ? 5 : 0;
}

int CMMANManager::LoadCharge(std::string name) {
  // chargeSet remembers the last set loaded, so asking for the same name again changes nothing,
  // even if the typing has changed since.
  if (name == "partial_charge" && chargeSet != name) {
    for (CAtom* atom : AllAtoms(*this)) {
      int const ordinal = GetSbaseAtomOrdinal(atom);
      CSBStructure* s = nullptr;
      if (sbase && ordinal >= 0) {
        std::string const id = CompoundId(atom->GetResidue());
        if (!id.empty()) s = sbase->GetStructure(id, userMonomers);
      }
      // The ordinal is checked against the compound's atom count before indexing. Atoms without a
      // dictionary entry get 0 and keep no earlier charge.
      atom->charge = s && ordinal < s->nAtoms ? s->Atom[ordinal]->charge : 0.0;
    }
    chargeSet = name;
  } else if (name == "surface_potential_charge" && chargeSet != name) {
    for (CAtom* atom : AllAtoms(*this)) {
      // Works on the charges already present, so what was loaded before matters: 0.0005 is
      // replaced from the dictionary, -0.5 is kept and 99 becomes 0.
      if (atom->charge >= -0.001 && atom->charge <= 0.001) {
        if (const CLibAtom* rec = LibRecord(atom)) atom->charge = rec->surfacePotentialCharge;
      } else if (atom->charge > 98.0) {
        atom->charge = 0.0;
      }
    }
    chargeSet = name;
  }
  return 0;
}

int CMMANManager::SelectSSETermini(int selHnd) {
  int const result = NewSelection();
  std::vector<CResidue*> residues;
  if (selHnd < 0) {
    residues = Residues(*this);
  } else {
    int const tmp = NewSelection();
    Select(tmp, mmdb::STYPE_RESIDUE, selHnd, mmdb::SKEY_NEW);
    PPCResidue list = nullptr;
    int n = 0;
    GetSelIndex(tmp, list, n);
    // Copied out before tmp is deleted, since list belongs to that selection.
    for (int i = 0; i < n && list; ++i) residues.push_back(list[i]);
    DeleteSelection(tmp);
  }
  auto runEnd = [&](CResidue* r) -> CAtom* {
    CAtom* ca = CarbonCA(r);
    return ca && (selHnd < 0 || ca->isInSelection(selHnd)) ? ca : nullptr;
  };
  int const count = int(residues.size());
  int i = 0;
  while (i < count) {
    CResidue* r = residues[i];
    int const code = r->SSE;
    // A run starts at the first residue with a usable CA; one that fails is stepped over and the
    // next is tried as the start.
    CAtom* ca = (code == 6 || code == 2 || code == 1) && isAminoacid(r) ? runEnd(r) : nullptr;
    if (!ca) {
      ++i;
      continue;
    }
    SelectAtom(result, ca, mmdb::SKEY_OR, false);
    // Codes 1 and 2 form one run, while 6 runs only with itself. The codes 1, 1, 2, 0, 6, 6 give
    // two runs, with ends at positions 0 and 2, then 4 and 5.
    int const target = code == 6 ? 6 : 1;
    int j = i + 1;
    while (j < count && (residues[j]->SSE == target || (target == 1 && residues[j]->SSE == 2))) ++j;
    // Only the very last residue is tried, so a run whose last CA is missing or unselected
    // contributes its start alone. In a run of one, both ends are the same atom.
    if (CAtom* last = runEnd(residues[j - 1])) SelectAtom(result, last, mmdb::SKEY_OR, false);
    i = j;
  }
  // The atoms were added without rebuilding the index, so it must be built once here before the
  // selection is read. The caller deletes the handle.
  MakeSelIndex(result);
  return result;
}

int CMMANManager::SelectChainTermini() {
  int const result = NewSelection();
  auto end = [&](CResidue* r) -> CAtom* { return r && isAminoacid(r) ? CarbonCA(r) : nullptr; };
  for (long long m = 1; m <= GetNumberOfModels(); ++m) {
    CModel* model = GetModel(m);
    if (!model) continue;
    for (int c = 0; c < model->GetNumberOfChains(); ++c) {
      CChain* chain = model->GetChain(c);
      if (!chain) continue;
      int const n = chain->GetNumberOfResidues();
      // Residues that are not amino acids or lack a carbon CA are passed over. In a chain of
      // sugar, alanine, glycine and water, this loop takes the alanine and the next one the
      // glycine.
      for (int r = 0; r < n; ++r) {
        if (CAtom* ca = end(chain->GetResidue(r))) {
          SelectAtom(result, ca, mmdb::SKEY_OR, false);
          break;
        }
      }
      // Stops at 1 because residue 0 was already tried by the forward scan. If just one residue
      // qualifies, both loops can pick the same atom, which OR adds once.
      for (int r = n - 1; r >= 1; --r) {
        if (CAtom* ca = end(chain->GetResidue(r))) {
          SelectAtom(result, ca, mmdb::SKEY_OR, false);
          break;
        }
      }
    }
  }
  MakeSelIndex(result);
  return result;
}
