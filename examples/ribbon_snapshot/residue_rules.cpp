#include "examples/ribbon_snapshot/residue_rules.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <mmdb2/mmdb_tables.h>

bool IsWater(CResidue* residue) {
  char const* name = residue ? residue->GetResName() : "";
  for (char const* water : {"HOH", "WAT", "DOD", "H2O"})
    if (std::strcmp(name, water) == 0) return true;
  return false;
}

std::string AtomName(CAtom* atom) {
  std::string n = atom->name;
  n.erase(0, n.find_first_not_of(' '));
  n.erase(n.find_last_not_of(' ') + 1);
  return n;
}

namespace {

bool BondedTo(CAtom* atom, CAtom* other) {
  mmdb::PAtomBond bonds = nullptr;
  int n = 0;
  atom->GetBonds(bonds, n);
  for (int i = 0; i < n; ++i)
    if (bonds[i].atom == other) return true;
  return false;
}

// Whether the atom is bonded to an atom of this name in another residue.
bool BondedOut(CAtom* atom, char const* name) {
  mmdb::PAtomBond bonds = nullptr;
  int n = 0;
  atom->GetBonds(bonds, n);
  for (int i = 0; i < n; ++i)
    if (bonds[i].atom && bonds[i].atom->GetResidue() != atom->GetResidue() && AtomName(bonds[i].atom) == name) return true;
  return false;
}

// The CA-CA distance of consecutive residues, cis (about 2.9 A) to trans (about 3.8 A).
constexpr double kCaCaShortest = 2.6, kCaCaLongest = 4.2;

// The carbon named CA of the residue; none for a calcium.
CAtom* AlphaCarbon(CResidue* residue) {
  CAtom* ca = residue ? residue->GetAtom("CA", nullptr, "*") : nullptr;
  return ca && std::strcmp(ca->element, " C") == 0 ? ca : nullptr;
}

// Whether the residue holds a carbon CA and neither N nor C, as a CA trace's do.
bool TraceResidue(CResidue* residue) {
  return AlphaCarbon(residue) && !residue->GetAtom("N", nullptr, "*") && !residue->GetAtom("C", nullptr, "*");
}

// Whether a residue of a CA trace stands in its chain as an amino acid does: a neighbour is an
// amino acid of the trace, and every neighbour's CA lies at a CA-CA distance from its own. Beside
// a chain that keeps its backbone, a ligand's carbon named CA is no such residue.
bool TracedInChain(CChain* chain, int r) {
  CResidue* residue = chain->GetResidue(r);
  if (!TraceResidue(residue)) return false;
  CAtom* ca = AlphaCarbon(residue);
  bool amino = false;
  for (int k : {r - 1, r + 1}) {
    CResidue* neighbour = k >= 0 && k < chain->GetNumberOfResidues() ? chain->GetResidue(k) : nullptr;
    CAtom* other = AlphaCarbon(neighbour);
    if (!other) continue;
    double const dx = ca->x - other->x, dy = ca->y - other->y, dz = ca->z - other->z;
    double const d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < kCaCaShortest || d > kCaCaLongest) return false;
    amino = amino || (neighbour->isAminoacid() && TraceResidue(neighbour));
  }
  return amino;
}

// The names a chain's MODRES records give a standard amino acid as parent.
std::set<std::string> ModifiedNames(CChain* chain) {
  std::set<std::string> names;
  for (int m = 0; m < chain->GetNofModResidues(); ++m)
    if (mmdb::PModRes modified = chain->GetModResidue(m); modified && mmdb::isAminoacid(modified->stdRes))
      names.insert(modified->resName);
  return names;
}

}  // namespace

bool TakeModifiedResidues(CMMANManager& mol, CModel* model) {
  std::set<std::string> names;
  for (int c = 0; c < model->GetNumberOfChains(); ++c) {
    CChain* chain = model->GetChain(c);
    if (!chain) continue;
    std::set<std::string> const recorded = ModifiedNames(chain);
    for (int r = 0; r < chain->GetNumberOfResidues(); ++r) {
      CResidue* residue = chain->GetResidue(r);
      if (!residue || residue->isAminoacid() || IsWater(residue) || names.count(residue->GetResName())) continue;
      CAtom* n = residue->GetAtom("N", nullptr, "*");
      CAtom* ca = residue->GetAtom("CA", nullptr, "*");
      CAtom* carbon = residue->GetAtom("C", nullptr, "*");
      if ((n && ca && carbon && BondedTo(n, ca) && BondedTo(ca, carbon) &&
           (BondedOut(n, "C") || BondedOut(carbon, "N"))) ||
          (AlphaCarbon(residue) && recorded.count(residue->GetResName())) || TracedInChain(chain, r))
        names.insert(residue->GetResName());
    }
  }
  for (std::string const& name : names) mol.SetCustomRestype(name, 0, false);
  return !names.empty();
}

namespace {

// The residues mmdb2's table does not name amino acids but the molecule takes as such, named as
// a standard one while the guard lives, and then given back their names.
class NamedStandard {
 public:
  NamedStandard(CMMANManager& mol, CModel* model) {
    for (int c = 0; c < model->GetNumberOfChains(); ++c)
      for (int r = 0; model->GetChain(c) && r < model->GetChain(c)->GetNumberOfResidues(); ++r)
        if (CResidue* residue = model->GetChain(c)->GetResidue(r);
            residue && !residue->isAminoacid() && mol.isAminoacid(residue)) {
          renamed_.emplace_back(residue, residue->GetResName());
          residue->SetResName("ALA");
        }
  }
  ~NamedStandard() {
    for (auto const& [residue, name] : renamed_) residue->SetResName(name.c_str());
  }
  NamedStandard(NamedStandard const&) = delete;
  NamedStandard& operator=(NamedStandard const&) = delete;

 private:
  std::vector<std::pair<CResidue*, std::string>> renamed_;
};

}  // namespace

int HydrogenBondedStructure(CMMANManager& mol, CModel* model) {
  TakeModifiedResidues(mol, model);
  int found = mmdb::SSERC_noResidues;
  {
    // mmdb2 takes the residues its own table names, or those of a selection; but where it finds
    // no structure in a selection's residues it frees the selection's index, which deleting the
    // selection then frees again. So it is handed none, and the modified residues bear a standard
    // name while it works.
    NamedStandard const standard(mol, model);
    found = model->CalcSecStructure(true);
  }
  // No residues, no amino acids, or no structure among them: every residue is coil.
  if (found != mmdb::SSERC_Ok)
    for (int c = 0; c < model->GetNumberOfChains(); ++c)
      for (int r = 0; model->GetChain(c) && r < model->GetChain(c)->GetNumberOfResidues(); ++r)
        if (CResidue* residue = model->GetChain(c)->GetResidue(r)) residue->SSE = mmdb::SSE_None;
  return found;
}
