#include "molecule/molbonds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "molecule/cells_internal.h"
#include "molecule/mman_internal.h"
#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"

using namespace mman_detail;

namespace {

bool Superposed(const CAtom* a, const CAtom* b) {
  return std::fabs(a->x - b->x) < 0.0001 && std::fabs(a->y - b->y) < 0.0001 &&
         std::fabs(a->z - b->z) < 0.0001;
}

bool Lists(CAtom* atom, CAtom* partner) {
  mmdb::PAtomBond bonds = nullptr;
  int n = 0;
  atom->GetBonds(bonds, n);
  for (int i = 0; i < n && bonds; ++i)
    if (bonds[i].atom == partner) return true;
  return false;
}

// mmdb cannot drop one bond: the list is rebuilt from the bonds kept.
void Unlist(CAtom* atom, CAtom* partner) {
  mmdb::PAtomBond bonds = nullptr;
  int n = 0;
  atom->GetBonds(bonds, n);
  std::vector<std::pair<CAtom*, int>> kept;
  for (int i = 0; i < n && bonds; ++i)
    if (bonds[i].atom != partner) kept.emplace_back(bonds[i].atom, int(bonds[i].order));
  if (int(kept.size()) == n) return;
  atom->FreeBonds();
  for (const auto& b : kept) atom->AddBond(b.first, b.second, int(kept.size()));
}

std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  size_t const b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool IsHydrogen(const CAtom* atom) { return Trimmed(atom->element) == "H"; }

std::string CompoundIdOf(CResidue* residue, int key) {
  mmdb::pstr text = nullptr;
  std::string id;
  if (key >= 1 && residue->GetUDData(key, text) == mmdb::UDDATA_Ok && text) id = text;
  delete[] text;
  return id;
}

std::vector<CAtom*> ModelAtoms(CMMDBManager& mol, int model, bool withHydrogens) {
  std::vector<CAtom*> out;
  for (CResidue* res : Residues(mol, model))
    for (CAtom* atom : ResidueAtoms(res))
      if (withHydrogens || !IsHydrogen(atom)) out.push_back(atom);
  return out;
}

// Every pair of the atoms from 0 to the cutoff, once, the lower position first, in order of
// the first position and then the second. seqDist 1 leaves out pairs within one residue. The
// atoms are sorted into cubic cells of the cutoff's edge and only occupied cells are kept, so
// time and memory follow the atom count whatever the molecule's extent (a brick grid over the
// extent takes the machine for one stray atom far away); atoms with no finite position are left
// out. Pairs are handed on atom by atom, never all held at once: atoms piled on one point make
// the pairs grow as the square of their count.
template <class F>
void ForEachPair(std::vector<CAtom*>& atoms, double cutoff, int seqDist, F&& f) {
  int const n = int(atoms.size());
  if (n < 2 || !(cutoff >= 0.0)) return;
  double const edge = std::max(cutoff, 1e-3);
  using cells_detail::Cell;
  // Cell numbers stay far inside long long; farther atoms cannot be placed and are left out.
  constexpr double kFarthest = 1e15;
  std::vector<Cell> cells;
  cells.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    CAtom const* a = atoms[size_t(i)];
    double const p[3] = {a->x / edge, a->y / edge, a->z / edge};
    if (!(std::fabs(p[0]) < kFarthest && std::fabs(p[1]) < kFarthest && std::fabs(p[2]) < kFarthest))
      continue;
    cells.push_back({(long long)std::floor(p[0]), (long long)std::floor(p[1]),
                     (long long)std::floor(p[2]), i});
  }
  std::vector<Cell> byAtom = cells;  // in atom order, as the pairs are handed on
  std::sort(cells.begin(), cells.end());
  struct Found {
    int j;
    double d;
  };
  std::vector<Found> found;
  double const limit = cutoff * cutoff;
  for (const Cell& c : byAtom) {
    CAtom* a = atoms[size_t(c.atom)];
    found.clear();
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy)
        for (long long dz = -1; dz <= 1; ++dz) {
          // Atoms of a cell stand in atom order: those up to this one are skipped at once.
          Cell const key{c.x + dx, c.y + dy, c.z + dz, c.atom + 1};
          for (auto it = std::lower_bound(cells.begin(), cells.end(), key);
               it != cells.end() && it->x == key.x && it->y == key.y && it->z == key.z; ++it) {
            CAtom* b = atoms[size_t(it->atom)];
            if (seqDist == 1 && a->GetResidue() == b->GetResidue()) continue;
            double const ex = a->x - b->x, ey = a->y - b->y, ez = a->z - b->z;
            double const d2 = ex * ex + ey * ey + ez * ez;
            if (d2 <= limit) found.push_back({it->atom, std::sqrt(d2)});
          }
        }
    std::sort(found.begin(), found.end(), [](const Found& u, const Found& v) { return u.j < v.j; });
    for (const Found& p : found) f(c.atom, p.j, p.d);
  }
}

// Covalent radii (A) of the elements met in macromolecular files (Cordero et al., Dalton Trans.
// 2008; carbon sp3, metals of two spin states at the high-spin value), for bonding without an
// element library.
struct CovalentRadius {
  const char* element;
  double radius;
};
constexpr CovalentRadius kCovalentRadii[] = {
    {"H", 0.31},  {"D", 0.31},  {"HE", 0.28}, {"LI", 1.28}, {"BE", 0.96}, {"B", 0.84},
    {"C", 0.76},  {"N", 0.71},  {"O", 0.66},  {"F", 0.57},  {"NE", 0.58}, {"NA", 1.66},
    {"MG", 1.41}, {"AL", 1.21}, {"SI", 1.11}, {"P", 1.07},  {"S", 1.05},  {"CL", 1.02},
    {"AR", 1.06}, {"K", 2.03},  {"CA", 1.76}, {"SC", 1.70}, {"TI", 1.60}, {"V", 1.53},
    {"CR", 1.39}, {"MN", 1.61}, {"FE", 1.52}, {"CO", 1.50}, {"NI", 1.24}, {"CU", 1.32},
    {"ZN", 1.22}, {"GA", 1.22}, {"GE", 1.20}, {"AS", 1.19}, {"SE", 1.20}, {"BR", 1.20},
    {"KR", 1.16}, {"RB", 2.20}, {"SR", 1.95}, {"Y", 1.90},  {"ZR", 1.75}, {"NB", 1.64},
    {"MO", 1.54}, {"TC", 1.47}, {"RU", 1.46}, {"RH", 1.42}, {"PD", 1.39}, {"AG", 1.45},
    {"CD", 1.44}, {"IN", 1.42}, {"SN", 1.39}, {"SB", 1.39}, {"TE", 1.38}, {"I", 1.39},
    {"XE", 1.40}, {"CS", 2.44}, {"BA", 2.15}, {"LA", 2.07}, {"CE", 2.04}, {"PR", 2.03},
    {"ND", 2.01}, {"SM", 1.98}, {"EU", 1.98}, {"GD", 1.96}, {"TB", 1.94}, {"DY", 1.92},
    {"HO", 1.92}, {"ER", 1.89}, {"TM", 1.90}, {"YB", 1.87}, {"LU", 1.87}, {"HF", 1.75},
    {"TA", 1.70}, {"W", 1.62},  {"RE", 1.51}, {"OS", 1.44}, {"IR", 1.41}, {"PT", 1.36},
    {"AU", 1.36}, {"HG", 1.32}, {"TL", 1.45}, {"PB", 1.46}, {"BI", 1.48}, {"U", 1.96},
};
// What the covalent radii's sum may be exceeded by.
constexpr double kCovalentTolerance = 0.4;

// The radius of the element as written in an atom record, or a negative value.
double CovalentRadiusOf(const char* element) {
  std::string e = Trimmed(element);
  for (char& ch : e) ch = char(std::toupper((unsigned char)ch));
  for (const CovalentRadius& r : kCovalentRadii)
    if (e == r.element) return r.radius;
  return -1.0;
}

bool IsHydrogenElement(const char* element) {
  std::string const e = Trimmed(element);
  return e == "H" || e == "D" || e == "h" || e == "d";
}

}  // namespace

CMolBondParams::CMolBondParams(CQelSBase* dictionary)
    : interResidueCutoff(2.4),
      intraResidueCutoff(2.4),
      maxBondLength(2.4),
      bondRadiusFactor(1.2),
      sbase(dictionary) {}

CMolBonds::CMolBonds(CMMUTManager* mol, CMolBondParams* bondParams)
    : CMMANBase(mol, -1), params(bondParams) {}

CMMANManager* CMolBonds::Molecule() { return dynamic_cast<CMMANManager*>(molHnd[0]); }

void CMolBonds::Connect(CAtom* a, CAtom* b) {
  if (!a || !b || a == b || Superposed(a, b)) return;
  a->AddBond(b, 1);
  b->AddBond(a, 1);
}

void CMolBonds::AddConnection(CAtom* a, CAtom* b) {
  if (!a || !b) return;
  if (Superposed(a, b)) {
    std::string const l1 = molHnd[0] ? molHnd[0]->AtomLabel_atom(a) : "";
    std::string const l2 = molHnd[0] ? molHnd[0]->AtomLabel_atom(b) : "";
    std::printf("Bonded atoms superposed %s %s\n", l1.c_str(), l2.c_str());
    std::fflush(stdout);
    return;
  }
  Connect(a, b);
}

void CMolBonds::AddConnection(int i, int j, CAtom** table, int offset) {
  Connect(table[i + offset], table[j + offset]);
}

void CMolBonds::AddConnection(int i, int j, CAtom** tableA, CAtom** tableB, int offsetA,
                              int offsetB) {
  Connect(tableA[i + offsetA], tableB[j + offsetB]);
}

int CMolBonds::DeleteConnection(CAtom* a, CAtom* b) {
  if (!a || !b) return 1;
  bool const bonded = Lists(b, a);
  Unlist(a, b);
  Unlist(b, a);
  return bonded ? 0 : 1;
}

bool CMolBonds::ltBondDistance(CAtom* a, CAtom* b, double d) {
  CLibElement* ea = params->sbase ? params->sbase->LibElement(a->element) : nullptr;
  CLibElement* eb = params->sbase ? params->sbase->LibElement(b->element) : nullptr;
  if (ea && eb) return d < (ea->bondRadius + eb->bondRadius) * params->bondRadiusFactor;
  // Without library radii: two hydrogens are never bonded, other pairs by their covalent radii,
  // and only elements unknown here by the one limit.
  if (IsHydrogenElement(a->element) && IsHydrogenElement(b->element)) return false;
  double const ra = CovalentRadiusOf(a->element), rb = CovalentRadiusOf(b->element);
  if (ra > 0.0 && rb > 0.0) return d < ra + rb + kCovalentTolerance;
  return d < params->maxBondLength;
}

int CMolBonds::IntraResContacts(CResidue* residue, int altLocCheck, CAtom*** modelTables,
                                int* modelCounts, int first, int last) {
  if (!residue || !molHnd[0]) return 0;
  std::vector<CAtom*> atoms = ResidueAtoms(residue);
  int const n = int(atoms.size());
  ForEachPair(atoms, params->intraResidueCutoff, 0, [&](int i, int j, double d) {
    if (altLocCheck && !molHnd[0]->doAltLocMatch(atoms[i], atoms[j])) return;
    if (!ltBondDistance(atoms[i], atoms[j], d)) return;
    Connect(atoms[i], atoms[j]);
    if (last <= 0 || !modelTables || !modelCounts) return;
    for (int m = first + 1; m <= last; ++m)
      if (modelTables[m] && modelCounts[m] == n) Connect(modelTables[m][i], modelTables[m][j]);
  });
  return 0;
}

namespace {

// Whether a link of the dictionary's list fits the pair, given their residues' classes.
bool LinkFits(const CQelSBase& sbase, CAtom* a, int ca, CAtom* b, int cb) {
  CResidue* ra = a->GetResidue();
  CResidue* rb = b->GetResidue();
  if (!ra || !rb) return false;
  std::string const na = Trimmed(a->name), nb = Trimmed(b->name);
  const char* resA = ra->GetResName();
  const char* resB = rb->GetResName();
  for (const QelCLink* link : sbase.links) {
    if (!link || std::strcmp(link->id, "symmetry") == 0 || std::strcmp(link->id, "gap") == 0)
      continue;
    if ((link->first.Match(ca, resA, na.c_str()) && link->second.Match(cb, resB, nb.c_str())) ||
        (link->second.Match(ca, resA, na.c_str()) && link->first.Match(cb, resB, nb.c_str())))
      return true;
  }
  return false;
}

}  // namespace

bool CMolBonds::isInterResBond(CAtom* a, CAtom* b) {
  CMMANManager* mol = Molecule();
  if (!mol || !params->sbase) return false;
  CResidue* ra = a->GetResidue();
  CResidue* rb = b->GetResidue();
  if (!ra || !rb) return false;
  return LinkFits(*params->sbase, a, mol->GetRestypeCode(ra), b, mol->GetRestypeCode(rb));
}

std::vector<CMolBonds::Pair> CMolBonds::InterResiduePairs(const std::vector<CAtom*>& selected,
                                                          bool altLocCheck) {
  CMMANManager* mol = Molecule();
  std::vector<CAtom*> atoms = selected;
  const CQelSBase& sbase = *params->sbase;
  // The residue classes are taken once per residue, not once per pair (a class may scan the
  // residue's atom names).
  std::unordered_map<CResidue*, int> classes;
  auto classOf = [&](CAtom* atom) {
    CResidue* res = atom->GetResidue();
    auto it = classes.find(res);
    if (it == classes.end()) it = classes.emplace(res, mol->GetRestypeCode(res)).first;
    return it->second;
  };
  std::vector<Pair> bonded;
  ForEachPair(atoms, params->interResidueCutoff, 1, [&](int i, int j, double d) {
    CAtom* a = atoms[i];
    CAtom* b = atoms[j];
    if (altLocCheck && !mol->doAltLocMatch(a, b)) return;
    int const ca = classOf(a), cb = classOf(b);
    auto in = [](int c, int lo, int hi) { return c >= lo && c <= hi; };
    bool ok;
    if (ca == 0 && cb == 0)
      ok = LinkFits(sbase, a, ca, b, cb);
    else if (in(ca, 3, 5) && in(cb, 3, 5))
      ok = LinkFits(sbase, a, ca, b, cb);
    else if (in(ca, 6, 8) && in(cb, 6, 8))
      ok = LinkFits(sbase, a, ca, b, cb);
    else if (in(ca, 9, 11) || in(cb, 9, 11))
      ok = LinkFits(sbase, a, ca, b, cb) || sbase.CheckCovalentDistance(a->element, b->element, d);
    else
      ok = ltBondDistance(a, b, d);
    if (ok) bonded.push_back({i, j});
  });
  return bonded;
}

std::string CMolBonds::FindBonds(int compoundIdKey, int ordinalKey, int /*energyTypeKey*/) {
  std::string log;
  CMMANManager* mol = Molecule();
  if (!mol || !params || !params->sbase) return log;
  CQelSBase& sbase = *params->sbase;
  int const nModels = mol->GetNumberOfModels();
  if (nModels < 1) return log;

  // 1. Models: equal ones are worked once and copied by position.
  int first = 1, last = 1;
  if (nModels >= 2) {
    first = 1;
    while (first <= nModels && !mol->GetModel(first)) ++first;
    last = nModels;
  }
  if (first > nModels || !mol->GetModel(first)) return log;
  size_t const firstCount = ModelAtoms(*mol, first, true).size();
  bool equal = true;
  for (int m = first + 1; m <= last; ++m) {
    if (mol->GetModel(m) && ModelAtoms(*mol, m, true).size() != firstCount) {
      log += "Models do not have the same number of atoms\n";
      equal = false;
    }
  }
  std::vector<int> processed;
  for (int m = first; m <= (equal ? first : last); ++m)
    if (mol->GetModel(m)) processed.push_back(m);
  int const copyLast = equal ? last : 0;

  // Work arrays at the dictionary's largest compound; ordinals at or above it are ignored.
  int const work = std::max(sbase.maxMonomerAtoms, 0);
  std::vector<int> carried(work, 0);
  std::vector<int> where(size_t(work) * maxAtomsPerOrdinal, 0);
  std::vector<int> touched;
  int duplicateTotal = 0;

  std::vector<std::vector<CAtom*>> later(size_t(last) + 1);
  std::vector<CAtom**> tables(size_t(last) + 1, nullptr);
  std::vector<int> counts(size_t(last) + 1, 0);
  // A later model with a residue unlike the first model's cannot take its pairs by position.
  std::vector<char> unlike(size_t(last) + 1, 0);

  // 2. Within residues.
  for (int p : processed) {
    CModel* model = mol->GetModel(p);
    for (int c = 0; c < model->GetNumberOfChains(); ++c) {
      CChain* chain = model->GetChain(c);
      if (!chain) continue;
      for (int r = 0; r < chain->GetNumberOfResidues(); ++r) {
        CResidue* res = chain->GetResidue(r);
        if (!res) continue;
        std::vector<CAtom*> atoms = ResidueAtoms(res);
        int const n = int(atoms.size());

        // The same residue of each later model; one that differs is reported and bonded by
        // distance on its own, once.
        for (int m = first + 1; m <= copyLast; ++m) {
          tables[m] = nullptr;
          counts[m] = 0;
          CModel* other = mol->GetModel(m);
          if (!other) continue;
          CChain* otherChain = other->GetChain(chain->GetChainID());
          CResidue* otherRes = otherChain ? otherChain->GetResidue(r) : nullptr;
          if (!otherRes) {
            unlike[m] = 1;
            log += "Model " + std::to_string(m) + " does not match the first model\n";
            continue;
          }
          later[m] = ResidueAtoms(otherRes);
          if (int(later[m].size()) != n) {
            unlike[m] = 1;
            log += "Residue " + mol->AtomLabel_residue1(otherRes) + " in model " +
                   std::to_string(m) + " does not match equivalent in the first model\n";
            IntraResContacts(otherRes, 0, nullptr, nullptr, 0, 0);
            continue;
          }
          tables[m] = later[m].data();
          counts[m] = n;
        }
        auto connect = [&](int i, int j) {
          Connect(atoms[i], atoms[j]);
          for (int m = first + 1; m <= copyLast; ++m)
            if (tables[m]) Connect(tables[m][i], tables[m][j]);
        };

        std::string const id = CompoundIdOf(res, compoundIdKey);
        CSBStructure* s =
            id.empty() ? nullptr : sbase.GetStructure(id, mol->userMonomers, mol->oneLetterNucleotides);
        bool byDistance = s == nullptr;
        if (s) {
          int const limit = std::min(s->nAtoms, work);
          for (int o : touched) carried[o] = 0;
          touched.clear();
          for (int k = 0; k < n; ++k) {
            int const o = IntData(atoms[k], ordinalKey, -1);
            if (o < 0) {
              byDistance = true;
              continue;
            }
            if (o >= limit) continue;
            if (carried[o] == 0) touched.push_back(o);
            if (carried[o] < maxAtomsPerOrdinal) where[size_t(o) * maxAtomsPerOrdinal + carried[o]] = k;
            ++carried[o];
          }
          int duplicates = 0;
          for (int o : touched)
            if (carried[o] >= 2) ++duplicates;
          duplicateTotal += duplicates;
          for (const CSBBond* bond : s->Bond) {
            if (!bond) continue;
            int const o1 = bond->atom1 - 1, o2 = bond->atom2 - 1;
            if (o1 < 0 || o2 < 0 || o1 >= limit || o2 >= limit) continue;
            int const n1 = std::min(carried[o1], int(maxAtomsPerOrdinal));
            int const n2 = std::min(carried[o2], int(maxAtomsPerOrdinal));
            if (n1 == 0 || n2 == 0) continue;
            if (duplicates == 0) {
              connect(where[size_t(o1) * maxAtomsPerOrdinal], where[size_t(o2) * maxAtomsPerOrdinal]);
              continue;
            }
            for (int u = 0; u < n1; ++u)
              for (int v = 0; v < n2; ++v) {
                int const i = where[size_t(o1) * maxAtomsPerOrdinal + u];
                int const j = where[size_t(o2) * maxAtomsPerOrdinal + v];
                if (mol->doAltLocMatch(atoms[i], atoms[j])) connect(i, j);
              }
          }
        }
        if (byDistance) IntraResContacts(res, 1, tables.data(), counts.data(), first, copyLast);
      }
    }
  }

  // 3. and 4. Between residues; later equal models take the first model's pairs by position.
  for (int p : processed) {
    std::vector<CAtom*> atoms = ModelAtoms(*mol, p, false);
    std::vector<Pair> const pairs = InterResiduePairs(atoms, duplicateTotal > 0);
    for (const Pair& pr : pairs) Connect(atoms[pr.i], atoms[pr.j]);
    for (int m = first + 1; m <= copyLast; ++m) {
      if (!mol->GetModel(m)) continue;
      std::vector<CAtom*> other = ModelAtoms(*mol, m, false);
      if (unlike[m]) {
        for (const Pair& pr : InterResiduePairs(other, duplicateTotal > 0))
          Connect(other[pr.i], other[pr.j]);
        continue;
      }
      for (const Pair& pr : pairs)
        if (pr.j < int(other.size())) Connect(other[pr.i], other[pr.j]);
    }
  }
  return log;
}
