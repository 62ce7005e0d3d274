/*
 * Answers questions about selections of atoms, such as weight, composition, sequence, centre and
 * extent, and also measures geometry, compares names and writes selections to file. The selection
 * queries fetch their atoms through Selected, and the per-residue ones split them with
 * ResidueStarts, which relies on a residue's atoms standing next to each other. Element and
 * residue data come from the library's tables by index. Arrays returned by pointer are allocated
 * with new[] and belong to the caller.
 */
#include "molecule/mmut_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <mmdb2/mmdb_tables.h>

#include "molecule/coorread.h"
#include "molecule/mmut_internal.h"
#include "support/sgtable/sgtable.h"
#include "support/tinyutil/cnumeric.h"

namespace mmut_detail {

SelectedAtoms Selected(CMMDBManager& mgr, int selHnd) {
  SelectedAtoms sel;
  mgr.GetSelIndex(selHnd, sel.atoms, sel.n);
  // With no index the count is forced to 0, so callers can loop without testing the pointer.
  if (!sel.atoms) sel.n = 0;
  return sel;
}

std::vector<int> ResidueStarts(SelectedAtoms const& sel) {
  std::vector<int> starts;
  for (int i = 0; i < sel.n; ++i) {
    // Atoms of residues 5, 5 and 6 give the positions 0 and 2.
    if (i == 0 || sel.atoms[i]->GetResidue() != sel.atoms[i - 1]->GetResidue()) starts.push_back(i);
  }
  return starts;
}

int ElementIndex(CAtom* atom) {
  int const no = mmdb::getElementNo(atom->element);
  // The library numbers elements from 1 while its tables start at 0, so hydrogen becomes 0 and
  // carbon 5.
  return (no >= 1 && no <= mmdb::nElementNames) ? no - 1 : -1;
}

double AtomWeight(CAtom* atom) {
  int const e = ElementIndex(atom);
  return e >= 0 ? mmdb::MolecWeight[e] : 0.0;
}

}  // namespace mmut_detail

using namespace mmut_detail;

namespace {

// Hydrogens of each entry of the library's residue table, in its order.
const int kResidueHydrogens[mmdb::nResNames] = {5,  13, 6,  4, 5, 5, 8, 6, 3, 8, 11, 11, 13,
                                                9,  9,  7,  5, 7, 10, 9, 9, 17, 2, 0, 0, 2};
const int kWaterEntry = 22;

bool IsHOH(const char* name) { return std::strcmp(name, "HOH") == 0; }

// The entry of the library's residue table with this name, or -1.
int ResidueEntry(const char* name) {
  for (int i = 0; i < mmdb::nResNames; ++i) {
    if (std::strcmp(name, mmdb::ResidueName[i]) == 0) return i;
  }
  return -1;
}

}  // namespace

// Space-group names resolve from the engine's table, not from whatever file the working
// directory or the environment happens to offer.
CMMUTManager::CMMUTManager() { qelsgtable::Attach(this); }
CMMUTManager::~CMMUTManager() = default;

int CMMUTManager::ReadCoorFile(const char* fileName) {
  CoordinateReading const reading = ReadCoordinateFile(*this, fileName ? fileName : "");
  // The message goes to stderr; callers see only the status.
  if (!reading.message.empty()) std::fprintf(stderr, "%s\n", reading.message.c_str());
  return reading.status;
}

double CMMUTManager::MolWeight(int selHnd) {
  SelectedAtoms const sel = Selected(*this, selHnd);
  double sum = 0.0;
  for (int i = 0; i < sel.n; ++i) sum += AtomWeight(sel.atoms[i]);
  return sum;
}

double CMMUTManager::Mass(int selHnd) { return MolWeight(selHnd); }

double CMMUTManager::MolWeightWithH(int selHnd) {
  // Index 0 of the weight table is hydrogen.
  return MolWeight(selHnd) + NumberOfHydrogens(selHnd) * mmdb::MolecWeight[0];
}

int CMMUTManager::NumberOfHydrogens(int selHnd) {
  SelectedAtoms const sel = Selected(*this, selHnd);
  int total = 0;
  // A residue adds its full table count even if just one of its atoms is selected.
  for (int i : ResidueStarts(sel)) total += kResidueHydrogens[ResNoLookup(sel.atoms[i]->GetResName())];
  return total;
}

int CMMUTManager::ResNoLookup(const char* resName) { return std::max(0, ResidueEntry(resName)); }

int CMMUTManager::NumberOfAtoms(int selHnd) { return Selected(*this, selHnd).n; }

int* CMMUTManager::AtomicComposition(int selHnd) {
  SelectedAtoms const sel = Selected(*this, selHnd);
  // The empty parentheses zero the array, which has one slot per entry of the element table. Atoms
  // of unknown elements are left out.
  int* counts = new int[mmdb::nElementNames]();
  for (int i = 0; i < sel.n; ++i) {
    int const e = ElementIndex(sel.atoms[i]);
    if (e >= 0) ++counts[e];
  }
  return counts;
}

int* CMMUTManager::ResidueComposition(int selHnd) {
  SelectedAtoms const sel = Selected(*this, selHnd);
  int* counts = new int[mmdb::nResNames]();
  for (int i : ResidueStarts(sel)) {
    const char* name = sel.atoms[i]->GetResName();
    int const j = ResidueEntry(name);
    if (j >= 0) ++counts[j];
    // Water named HOH is counted under the table's own water entry.
    if (IsHOH(name)) ++counts[kWaterEntry];
  }
  return counts;
}

int CMMUTManager::TotalNumRes(int selHnd) {
  // An empty selection gives 1 rather than 0, so the result cannot be used to test for emptiness.
  return std::max<int>(1, static_cast<int>(ResidueStarts(Selected(*this, selHnd)).size()));
}

char* CMMUTManager::GetSequence(int selHnd) {
  SelectedAtoms const sel = Selected(*this, selHnd);
  std::vector<int> const starts = ResidueStarts(sel);
  char* seq = new char[starts.size() + 1];
  std::size_t k = 0;
  for (int i : starts) {
    const char* name = sel.atoms[i]->GetResName();
    int const j = ResidueEntry(name);
    // Names missing from the table become a question mark, except HOH, which becomes O. The string
    // thus keeps one character per residue.
    char code = j >= 0 ? mmdb::ResidueName1[j] : '?';
    if (IsHOH(name)) code = 'O';
    seq[k++] = code;
  }
  seq[k] = '\0';
  return seq;
}

// Gives the mean temperature factor of each residue's selected atoms, or null when the molecule
// has no crystal information.
double* CMMUTManager::GetBValues(int selHnd) {
  if (!isCrystInfo()) return nullptr;
  SelectedAtoms const sel = Selected(*this, selHnd);
  std::vector<int> starts = ResidueStarts(sel);
  double* values = new double[starts.size()];
  // The end of the selection closes the last residue: starts 0, 4 and 9 with 12 atoms give means
  // over 4, 5 and 3 atoms. It is added after the array is sized, so it does not count as a
  // residue.
  starts.push_back(sel.n);
  for (std::size_t r = 0; r + 1 < starts.size(); ++r) {
    double sum = 0.0;
    for (int i = starts[r]; i < starts[r + 1]; ++i) sum += sel.atoms[i]->tempFactor;
    values[r] = sum / (starts[r + 1] - starts[r]);
  }
  return values;
}

double* CMMUTManager::CentreOfMass(int selHnd) {
  SelectedAtoms const sel = Selected(*this, selHnd);
  double sx = 0.0, sy = 0.0, sz = 0.0, sw = 0.0;
  for (int i = 0; i < sel.n; ++i) {
    CAtom* a = sel.atoms[i];
    double const w = AtomWeight(a);
    sx += w * a->x;
    sy += w * a->y;
    sz += w * a->z;
    sw += w;
  }
  // Unknown elements weigh 0, so an empty selection or one of such atoms alone would divide by
  // zero; the origin is returned instead.
  if (sw == 0.0) return new double[3]{0.0, 0.0, 0.0};
  return new double[3]{sx / sw, sy / sw, sz / sw};
}

double* CMMUTManager::CentreOfCoordinates(int selHnd) {
  SelectedAtoms const sel = Selected(*this, selHnd);
  if (sel.n == 0) return new double[3]{0.0, 0.0, 0.0};
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (int i = 0; i < sel.n; ++i) {
    sx += sel.atoms[i]->x;
    sy += sel.atoms[i]->y;
    sz += sel.atoms[i]->z;
  }
  return new double[3]{sx / sel.n, sy / sel.n, sz / sel.n};
}

double* CMMUTManager::Extent(int selHnd) {
  SelectedAtoms const sel = Selected(*this, selHnd);
  // Minima are in slots 0 to 2 and maxima in 3 to 5. An empty selection returns these starting
  // values, with each minimum above its maximum.
  double* e = new double[6]{9999999.9, 9999999.9, 9999999.9, -9999999.9, -9999999.9, -9999999.9};
  for (int i = 0; i < sel.n; ++i) {
    double const xyz[3] = {sel.atoms[i]->x, sel.atoms[i]->y, sel.atoms[i]->z};
    for (int k = 0; k < 3; ++k) {
      // Two separate tests, since the first atom has to set both the minimum and the maximum.
      if (xyz[k] < e[k]) e[k] = xyz[k];
      if (xyz[k] > e[k + 3]) e[k + 3] = xyz[k];
    }
  }
  return e;
}

double CMMUTManager::BondLength(CAtom* a1, CAtom* a2) {
  double const dx = a2->x - a1->x;
  double const dy = a2->y - a1->y;
  double const dz = a2->z - a1->z;
  return std::sqrt(dz * dz + dx * dx + dy * dy);
}

// Angle at a2 in radians, from the three distances by the law of cosines: sides 3 and 4 with 5
// across give a cosine of 0 and an angle of pi/2. a2 must not coincide with a1 or a3, as the
// distances to them are divisors.
double CMMUTManager::BondAngle(CAtom* a1, CAtom* a2, CAtom* a3) {
  double const d12 = BondLength(a1, a2);
  double const d23 = BondLength(a2, a3);
  double const d13 = BondLength(a1, a3);
  double c = (d12 * d12 + d23 * d23 - d13 * d13) / (2.0 * d12 * d23);
  // Collinear triples round just past +-1.
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return std::acos(c);
}

// Signed torsion about the a2-a3 bond in radians, from -pi to pi. The normals of the two planes
// give its size and the direction of their cross product along the bond gives the sign. Points
// (1,0,0), (0,0,0), (0,0,1) and (0,1,1) give +pi/2; moving the last to (0,-1,1) gives -pi/2.
double CMMUTManager::TorsionAngle(CAtom* a1, CAtom* a2, CAtom* a3, CAtom* a4) {
  Cartesian const p1(a1->x, a1->y, a1->z, 1.0);
  Cartesian const p2(a2->x, a2->y, a2->z, 1.0);
  Cartesian const p3(a3->x, a3->y, a3->z, 1.0);
  Cartesian const p4(a4->x, a4->y, a4->z, 1.0);
  Cartesian const e1 = p2 - p1;
  Cartesian const e2 = p3 - p2;
  Cartesian const e3 = p4 - p3;
  Cartesian const m1 = Cartesian::CrossProduct(e1, e2);
  Cartesian const m2 = Cartesian::CrossProduct(e2, e3);
  Cartesian const m = Cartesian::CrossProduct(m1, m2);
  double const angle = std::atan2(m.length(), Cartesian::DotProduct(m1, m2));
  return Cartesian::DotProduct(e2, m) < 0.0 ? -angle : angle;
}

void SelectFromSelection(mmdb::Manager* mol, int target, mmdb::SELECTION_TYPE type, int source,
                         mmdb::SELECTION_KEY key) {
  if (!mol) return;
  int const sourceType = mol->GetSelType(source);
  if (sourceType == mmdb::STYPE_UNDEFINED || sourceType == mmdb::STYPE_INVALID) {
    // A source without a usable type counts as empty. NEW and AND with nothing must leave the
    // target empty, so everything is cleared from it; the other keys leave it as it was.
    if (key == mmdb::SKEY_NEW || key == mmdb::SKEY_AND)
      mol->Select(target, type, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "*", "*", "*",
                  mmdb::SKEY_CLR);
    return;
  }
  mol->Select(target, type, source, key);
}

std::vector<Cartesian> PPCAtomsToCartesians(int n, CAtom** atoms) {
  std::vector<Cartesian> points;
  // A negative n would turn into a huge unsigned size here.
  points.reserve(n > 0 ? n : 0);
  for (int i = 0; i < n; ++i) points.emplace_back(atoms[i]->x, atoms[i]->y, atoms[i]->z, 1.0);
  return points;
}

int CMMUTManager::doAltLocMatch(CAtom* a1, CAtom* a2) {
  // A blank location belongs to every conformer, so blank matches A and blank matches B, although
  // A and B do not match each other.
  if (a1->altLoc[0] == '\0' || a2->altLoc[0] == '\0') return 1;
  return std::strcmp(a1->altLoc, a2->altLoc) == 0 ? 1 : 0;
}

// Compares one word of a padded name with the candidates and returns the index of the first exact
// match, or -1. One leading blank is skipped and the word ends at the next blank, so both " CA "
// and "CA  " yield CA. Lengths must agree too, so C does not match CA.
int CMMUTManager::NameComparison(const char* name, int nCandidates, const char* const* candidates) {
  std::size_t const len = std::strlen(name);
  std::size_t const start = (len > 0 && name[0] == ' ') ? 1 : 0;
  std::size_t end = len;
  for (std::size_t i = std::max<std::size_t>(start, 1); i < len; ++i) {
    if (name[i] == ' ') {
      end = i;
      break;
    }
  }
  std::size_t const wordLen = end - start;
  for (int k = 0; k < nCandidates; ++k) {
    if (std::strlen(candidates[k]) == wordLen &&
        std::strncmp(candidates[k], name + start, wordLen) == 0)
      return k;
  }
  return -1;
}

int CMMUTManager::isMainChain(CAtom* atom) {
  static const char* const kMainChain[] = {"CA", "N", "C", "O", "HA"};
  return NameComparison(atom->name, 5, kMainChain) >= 0 ? 1 : 0;
}

int CMMUTManager::ChainIDisDigit(CChain* chain) {
  static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  if (!chain) return 0;
  // Only one-character IDs can match, so chain 12 is not a digit.
  return NameComparison(chain->GetChainID(), 10, kDigits) >= 0 ? 1 : 0;
}

int CMMUTManager::PutSelectedAtoms(int selHnd, CMMDBManager* target) {
  SelectedAtoms const sel = Selected(*this, selHnd);
  // Positions in the target count from 1.
  for (int i = 0; i < sel.n; ++i) target->PutAtom(i + 1, sel.atoms[i], 0);
  return 0;
}

// Rebuilds the model, chain and residue levels around the selected atoms. Each new level is
// created when its first selected atom or filled child turns up and is attached once filled, so
// the target receives no empty residues, chains or models.
int CMMUTManager::CopySelection(int selHnd, CMMDBManager* target) {
  int const nModels = GetNumberOfModels();
  for (long long m = 1; m <= nModels; ++m) {
    CModel* model = GetModel(m);
    if (!model) continue;
    CModel* newModel = nullptr;
    for (int c = 0; c < model->GetNumberOfChains(); ++c) {
      CChain* chain = model->GetChain(c);
      if (!chain) continue;
      CChain* newChain = nullptr;
      for (int r = 0; r < chain->GetNumberOfResidues(); ++r) {
        CResidue* res = chain->GetResidue(r);
        if (!res) continue;
        CResidue* newRes = nullptr;
        for (int a = 0; a < res->GetNumberOfAtoms(); ++a) {
          CAtom* atom = res->GetAtom(a);
          if (!atom || !atom->isInSelection(selHnd)) continue;
          if (!newRes) {
            newRes = new CResidue();
            newRes->SetResID(res->GetResName(), res->GetSeqNum(), res->GetInsCode());
          }
          newRes->AddAtom(atom);
        }
        if (!newRes) continue;
        if (!newChain) {
          newChain = new CChain();
          newChain->SetChainID(chain->GetChainID());
        }
        newChain->AddResidue(newRes);
      }
      if (!newChain) continue;
      if (!newModel) newModel = new CModel();
      newModel->AddChain(newChain);
    }
    if (newModel) target->AddModel(newModel);
  }
  return 0;
}

int CMMUTManager::WriteSelection(int selHnd, const char* fileName, const char* format) {
  CMMUTManager out;
  // Title and crystal data come over first; the atoms are added separately so that only the
  // selection is written.
  out.Copy(this, mmdb::COPY_MASK(mmdb::MMDBFCM_Title | mmdb::MMDBFCM_Cryst));
  if (GetNumberOfModels() > 1) {
    CopySelection(selHnd, &out);
  } else {
    PutSelectedAtoms(selHnd, &out);
  }
  // Library writers format numbers through the C library.
  qelsupport::CLocaleScope const cNumbers;
  // Any other format, including null, is written as mmCIF.
  if (format && std::strcmp(format, "PDB") == 0) return static_cast<int>(out.WritePDBASCII(fileName));
  // The mmCIF writer reports success for a file it cannot create.
  std::FILE* probe = std::fopen(fileName, "a");
  if (!probe) return static_cast<int>(mmdb::Error_CantOpenFile);
  std::fclose(probe);
  return static_cast<int>(out.WriteCIFASCII(fileName));
}

CResidue* CMMUTManager::NextResidue(CResidue* res, int step) {
  CChain* chain = res->GetChain();
  if (!chain) return nullptr;
  // The step counts positions in the chain, not residue numbers, so gaps in the numbering do not
  // matter, and a negative step goes backwards.
  int const pos = chain->GetResidueNo(res->GetSeqNum(), res->GetInsCode());
  if (pos < chain->GetNumberOfResidues()) return chain->GetResidue(pos + step);
  return nullptr;
}

// Returns a new selection with every atom that takes part in a close pair; which atom pairs with
// which is not kept. The caller must delete the selection, which exists even when the input is
// empty.
int CMMUTManager::FindCloseAtomPairs(int selHnd, double dist1, double dist2) {
  SelectedAtoms const sel = Selected(*this, selHnd);
  int const pairs = NewSelection();
  if (sel.n == 0) return pairs;
  mmdb::PContact contacts = nullptr;
  int nContacts = 0;
  SeekContacts(sel.atoms, sel.n, sel.atoms, sel.n, dist1, dist2, 0, contacts, nContacts, 0,
               nullptr, 0, 0, true);
  for (int k = 0; k < nContacts; ++k) {
    CAtom* a1 = sel.atoms[contacts[k].id1];
    CAtom* a2 = sel.atoms[contacts[k].id2];
    // Atoms of different alternate conformers never occur together, so their closeness does not
    // count.
    if (!doAltLocMatch(a1, a2)) continue;
    // By the atoms themselves: the library's range selection goes by serial number, which need
    // not match an atom's position.
    SelectAtom(pairs, a1, mmdb::SKEY_OR, false);
    SelectAtom(pairs, a2, mmdb::SKEY_OR, false);
  }
  // SelectAtom was told not to refresh the index, so it is built once here after the last atom.
  MakeSelIndex(pairs);
  delete[] contacts;
  return pairs;
}
