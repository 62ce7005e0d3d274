/*
 * Derives one code per residue from the pattern of N-to-O bonds among residues whose CA atoms lie
 * near each other. In CalculateSecondaryStructure contacts give the candidate pairs, Bonded tests
 * them and Record files each bond as an offset; the turn, helix and ladder passes then read the
 * offsets in that order. The getters calculate only when no result is held, whereas Print
 * recalculates for each model it prints. Pointers handed out lead into the object's own tables, so
 * they are invalid after the next calculation or ClearMemory.
 */
#include "molecule/secstr.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "molecule/pairs_internal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLabelWidth = 15;

// Indexed directly by the residue code, so the order must follow codes 0 to 6; the equal widths
// keep the bond column of Print aligned.
const char* const kCodeNames[] = {"           ", "beta strand", "beta bulge ", "3-turn     ",
                                  "4-turn     ", "5-turn     ", "alpha helix"};

// The backbone atoms of one residue, found once per calculation. An atom written only with an
// alternate-location code is not found by the empty code: such a backbone bonds with nothing.
struct Backbone {
  CAtom* n = nullptr;
  CAtom* o = nullptr;
  CAtom* c = nullptr;
};

Backbone BackboneOf(CResidue* res) {
  Backbone b;
  if (!res) return b;
  b.n = res->GetAtom("N", nullptr, "");
  b.o = res->GetAtom("O", nullptr, "");
  b.c = res->GetAtom("C", nullptr, "");
  return b;
}

}  // namespace

CSecStructure::CSecStructure(CMMUTManager* mol) : CMMANBase(mol, -1) { InitParams(); }

CSecStructure::CSecStructure(CMMUTManager* mol, int selHnd) : CMMANBase(mol, selHnd) {
  InitParams();
}

CSecStructure::~CSecStructure() = default;

// Bonded reads the limit and its square separately, so the two must change together, as they do
// here (3.5 and 12.25) and in SetParams.
void CSecStructure::InitParams() {
  maxHBondDist = 3.5f;
  maxHBondDist2 = 12.25f;
  minHBondAngle = static_cast<float>(kPi / 2.0);
  flagBulge = 1;
  ClearMemory();
}

void CSecStructure::SetParams(int, double* reals, int, int* ints) {
  maxHBondDist = static_cast<float>(reals[0]);
  maxHBondDist2 = static_cast<float>(reals[0] * reals[0]);
  minHBondAngle = static_cast<float>(reals[1] * kPi / 180.0);
  flagBulge = ints[0];
  ClearMemory();
}

int CSecStructure::SetFlagBulge(int flag) {
  if (flag != 0 && flag != 1) return 1;
  if (flag != flagBulge) {
    flagBulge = flag;
    // Only the count is reset: that alone makes Held() false, so the next getter recalculates with
    // the new flag.
    nRes = -1;
  }
  return 0;
}

int CSecStructure::ClearMemory() {
  tables_ = false;
  nRes = -1;
  codes_.clear();
  offsets_.clear();
  offsetRows_.clear();
  atoms_.clear();
  atomRows_.clear();
  return 0;
}

int CSecStructure::InitMemory(int n) {
  ClearMemory();
  if (n < 0) n = 0;
  codes_.assign(n, 0);
  offsets_.assign(3 * static_cast<size_t>(n), 0);
  atoms_.assign(6 * static_cast<size_t>(n), nullptr);
  offsetRows_.resize(n);
  atomRows_.resize(n);
  // The rows point into the flat vectors, which therefore must have their final size before this
  // loop and must not be resized afterwards.
  for (int i = 0; i < n; ++i) {
    offsetRows_[i] = &offsets_[3 * static_cast<size_t>(i)];
    atomRows_[i] = &atoms_[6 * static_cast<size_t>(i)];
  }
  nRes = n;
  tables_ = true;
  return 0;
}

bool CSecStructure::Bonded(CAtom* n, CAtom* o, CAtom* c) {
  CMMUTManager* mol = GetMolHnd(0);
  if (!n || !o || !c || !mol) return false;
  // The limits are single precision; the coordinates are compared against them widened.
  double const d = maxHBondDist;
  double const dx = n->x - o->x;
  double const dy = n->y - o->y;
  double const dz = n->z - o->z;
  // A cheap box test spares most pairs the angle calculation. Written as a negated "less than", it
  // also rejects coordinates that are NaN. The box alone is not enough: a difference of (3, 2, 0)
  // passes it, but its square 13 exceeds 12.25.
  if (!(std::fabs(dx) < d && std::fabs(dy) < d && std::fabs(dz) < d)) return false;
  if (dx * dx + dy * dy + dz * dz > static_cast<double>(maxHBondDist2)) return false;
  return mol->BondAngle(n, o, c) >= static_cast<double>(minHBondAngle);
}

int CSecStructure::IsHBond(CResidue* donor, CResidue* acceptor) {
  Backbone const d = BackboneOf(donor);
  Backbone const a = BackboneOf(acceptor);
  return Bonded(d.n, a.o, a.c) ? 1 : 0;
}

void CSecStructure::Record(int row, int offset, CAtom* n, CAtom* o) {
  int* slots = offsetRows_[row];
  // Slots fill from the front, so a zero ends the row for its readers; once all three are taken, a
  // further bond replaces the third.
  int k = slots[0] == 0 ? 0 : (slots[1] == 0 ? 1 : 2);
  slots[k] = offset;
  atomRows_[row][k] = n;
  atomRows_[row][k + 3] = o;
}

int CSecStructure::CalculateSecondaryStructure(int model) {
  CMMUTManager* mol = GetMolHnd(0);
  if (!mol || !mol->GetModel(model)) return 1;
  PPCResidue res = nullptr;
  int n = 0;
  GetSelection(res, n, model);
  if (!res || n <= 0) return 1;

  std::vector<CAtom*> ca(n, nullptr);
  int amino = 0;
  for (int i = 0; i < n; ++i) {
    if (!res[i] || !res[i]->isAminoacid()) continue;
    ++amino;
    // The element keeps a calcium atom, also named CA, from matching. Residues that are not amino
    // acids stay null, so an index in this array is still a position in the residue list.
    ca[i] = res[i]->GetAtom("CA", " C", "*");
  }
  if (amino <= 3) return 1;

  // The search wants two distinct arrays; their order decides which bonds fill the slots.
  std::vector<CAtom*> caCopy(ca);
  mmdb::PContact contacts = nullptr;
  int nContacts = 0;
  mol->SeekContacts(ca.data(), n, caCopy.data(), n, 2.0, 10.0, 2, contacts, nContacts, 0,
                    nullptr, 0, 0, true);
  if (nContacts <= 0 || !contacts) {
    delete[] contacts;
    return 1;
  }

  std::vector<Backbone> bb(n);
  for (int i = 0; i < n; ++i)
    if (ca[i]) bb[i] = BackboneOf(res[i]);

  // Comes after every failure return, so a failed calculation leaves the earlier tables untouched.
  InitMemory(n);
  for (int k = 0; k < nContacts; ++k) {
    int const i = contacts[k].id1;
    int const j = contacts[k].id2;
    // Keeps pairs with j at least 3 beyond i, so a pair reported in both orders is tested once,
    // and the shortest turn, offset -3, still gets through. Both bond directions are tried below:
    // with i = 4 and j = 8, N of 8 on O of 4 is stored in row 8 as -4.
    if (i < 0 || j >= n || j - i <= 2) continue;
    int const d = j - i;
    if (Bonded(bb[j].n, bb[i].o, bb[i].c)) Record(j, -d, bb[j].n, bb[i].o);
    if (Bonded(bb[i].n, bb[j].o, bb[j].c)) Record(i, d, bb[i].n, bb[j].o);
  }
  delete[] contacts;

  int* const code = codes_.data();
  auto offsetsOf = [this](int row, auto&& each) {
    for (int s = 0; s < 3 && offsetRows_[row][s] != 0; ++s) each(offsetRows_[row][s]);
  };

  // Turns: 5- and 3-turns first, then 4-turns over them; runs of 4-turns become helix.
  for (int k = 0; k < n; ++k)
    offsetsOf(k, [&](int d) {
      // Marks the residues strictly between the bonded ends: a bond from 10 back to 5 marks 6 to
      // 9.
      if (d == -5)
        for (int m = 1; m <= 4; ++m) code[k - m] = 5;
      if (d == -3)
        for (int m = 1; m <= 2; ++m) code[k - m] = 3;
    });
  // A separate pass, so that 4-turns win over the 3- and 5-turns wherever they overlap.
  for (int k = 0; k < n; ++k)
    offsetsOf(k, [&](int d) {
      if (d == -4)
        for (int m = 1; m <= 3; ++m) code[k - m] = 4;
    });
  auto helical = [&](int p) { return code[p] == 4 || code[p] == 6; };
  // Two successive 4-turns suffice: bonds from 5 and 6 mark 2 to 5, a run of four. Accepting code
  // 6 as well lets a longer run grow by one residue per step. Position 0 can't hold a 4, since the
  // earliest such bond starts at row 4.
  for (int i = 1; i <= n - 4; ++i)
    if (helical(i) && helical(i + 1) && helical(i + 2) && helical(i + 3))
      for (int m = 0; m < 4; ++m) code[i + m] = 6;

  // Ladders: strand marks overwrite, bulge marks only fill what is still unassigned.
  int const bulge = flagBulge ? 2 : 1;
  auto strand = [&](int p) {
    if (p >= 0) code[p] = 1;
  };
  // Filling only empty positions leaves turns and helices in place, and a strand mark made later
  // still replaces a bulge. With the flag off the same positions are coded as strand.
  auto bulgeMark = [&](int p) {
    if (p >= 0 && code[p] == 0) code[p] = bulge;
  };
  for (int i = 0; i < n; ++i)
    offsetsOf(i, [&](int d) {
      int const j = i + d;
      // Each test names the acceptor position the partner row's N bonds to.
      offsetsOf(j, [&](int e) {
        int const to = j + e;
        // N and O of both residues bond to each other: an antiparallel pair.
        if (to == i) {
          strand(i);
          strand(j);
        }
        // Residue j bonds to both neighbours of i - 1, the parallel pattern: i = 10, j = 30 and a
        // bond from 30 to 8 pair 9 with 30.
        if (to == i - 2) {
          strand(i - 1);
          strand(j);
        }
        if (to == i - 3) {
          bulgeMark(i - 1);
          bulgeMark(i - 2);
          bulgeMark(j);
        }
      });
      if (j + 2 < n)
        offsetsOf(j + 2, [&](int e) {
          int const to = j + 2 + e;
          // The antiparallel pair enclosed by two bonds: i = 10, j = 30 and a bond from 32 to 8
          // pair 9 with 31.
          if (to == i - 2) {
            strand(i - 1);
            strand(j + 1);
          }
          // The parallel pattern seen from the other strand: i bonds to both neighbours of j + 1.
          if (to == i) {
            strand(i);
            strand(j + 1);
          }
        });
      // This and the j + 3 case are ladder patterns shifted by one residue, so one side has an
      // extra residue and all three are marked.
      if (j >= 1)
        offsetsOf(j - 1, [&](int e) {
          if (j - 1 + e == i) {
            bulgeMark(i);
            bulgeMark(j);
            bulgeMark(j - 1);
          }
        });
      if (j + 3 < n)
        offsetsOf(j + 3, [&](int e) {
          int const to = j + 3 + e;
          if (to == i - 2) {
            bulgeMark(i - 1);
            bulgeMark(j + 2);
            bulgeMark(j + 1);
          } else if (to == i) {
            bulgeMark(i);
            bulgeMark(j + 2);
            bulgeMark(j + 1);
          }
        });
    });
  return 0;
}

bool CSecStructure::Ensure(int model) {
  // The model counts only when nothing is held; a held result is returned whichever model it came
  // from. Call CalculateSecondaryStructure to switch models.
  if (!Held()) CalculateSecondaryStructure(model);
  return Held();
}

int* CSecStructure::GetSecStr(int model) { return Ensure(model) ? codes_.data() : nullptr; }

int** CSecStructure::GetHBonds(int model) { return Ensure(model) ? offsetRows_.data() : nullptr; }

PPCAtom* CSecStructure::GetHBondAtoms(int model) {
  return Ensure(model) ? atomRows_.data() : nullptr;
}

int CSecStructure::GetSecondaryStructure(int& n, int*& codes, int**& offsets, int model) {
  int result = 0;
  if (!Held()) result = CalculateSecondaryStructure(model);
  if (Held()) {
    n = nRes;
    codes = codes_.data();
    offsets = offsetRows_.data();
  } else {
    n = 0;
    codes = nullptr;
    offsets = nullptr;
  }
  return result;
}

std::string CSecStructure::Print(int model) {
  std::ostringstream out;
  // Keeps a global locale from putting digit grouping into the model numbers.
  out.imbue(std::locale::classic());
  out << "Secondary Structure Assignment based on Kabsch & Sanders\n";
  out << "Residue        " << "SecStruct   " << "Hydrogen bonded to..\n";
  CMMUTManager* mol = GetMolHnd(0);
  if (!mol) return out.str();
  int first = 1;
  int last = 1;
  int const models = mol->GetNumberOfModels();
  if (model == 0 && models > 1) {
    last = models;
  } else if (model > 0) {
    first = last = model;
  }
  for (int m = first; m <= last; ++m) {
    if (!mol->GetModel(m)) continue;
    if (m != 1) out << "\nFor model number " << m << "\n";
    if (CalculateSecondaryStructure(m) == 0) {
      PPCResidue res = nullptr;
      int n = 0;
      GetSelection(res, n, m);
      for (int i = 0; i < n && i < nRes; ++i) {
        if (!res[i]->isAminoacid()) continue;
        out << "\n";
        out << pairs_detail::Padded(mol->AtomLabel_residue1(res[i]), kLabelWidth, 1);
        out << kCodeNames[codes_[i]] << " ";
        for (int s = 0; s < 3 && offsetRows_[i][s] != 0; ++s)
          out << pairs_detail::Padded(mol->AtomLabel_residue1(res[i + offsetRows_[i][s]]),
                                      kLabelWidth, 1);
      }
    }
    out << "\n";
  }
  return out.str();
}
