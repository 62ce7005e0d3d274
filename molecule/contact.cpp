// Contacts: one contact search, then the fraction or distance test and the bond-graph relation.

#include "molecule/contact.h"

#include <iomanip>
#include <locale>
#include <set>
#include <sstream>
#include <utility>

#include <mmdb2/mmdb_tables.h>

#include "molecule/mman_manager.h"
#include "molecule/pairs_internal.h"
#include "support/tinyutil/tinyutil.h"

using pairs_detail::ApartInEnsemble;
using pairs_detail::Padded;

namespace {

// A manager that is a CMMANManager supplies its own radius for the atom; with a plain one the
// radius comes from mmdb2's element table.
double Radius(CMMUTManager* mol, CAtom* atom) {
  if (auto* mman = dynamic_cast<CMMANManager*>(mol)) return mman->GetAtomVDWRadius(atom);
  return mmdb::getVdWaalsRadius(atom->element);
}

// A manager that is not a CMMANManager yields 0 for every pair, so the relation tests in
// Calculate0 then reject nothing.
int Relation(CMMUTManager* mol, CAtom* a, CAtom* b) {
  auto* mman = dynamic_cast<CMMANManager*>(mol);
  return mman ? mman->TestBonding(a, b, 5) : 0;
}

using Pair = std::pair<CAtom*, CAtom*>;

// Ordering by address gives (a, b) and (b, a) the same key, so the set in Calculate0 finds a pair
// in either direction.
Pair Unordered(CAtom* a, CAtom* b) { return a < b ? Pair(a, b) : Pair(b, a); }

}  // namespace

CContact::CContact(CMMUTManager* mol) : CContact(mol, -1) {}

CContact::CContact(CMMUTManager* mol, int selHnd) : CMMANBase(mol, selHnd), connections(3, 0, 0) {
  InitParams();
}

CContact::CContact(CMMUTManager* mol1, int selHnd1, CMMUTManager* mol2, int selHnd2)
    : CMMANBase(mol1, selHnd1, mol2, selHnd2), connections(3, 0, 0) {
  InitParams();
}

CContact::~CContact() = default;

void CContact::InitParams() {
  mode = 1;
  labelFraction = 0;
  excludeHBondPairs = 0;
  maxDistance = 4.0;
  minDistance = 0.0;
  minFraction = 0.0;
  maxFraction = 0.9;
}

// The arrays are read without a check: reals must hold at least four values and ints at least
// three.
void CContact::SetParams(int, double* reals, int, int* ints) {
  minDistance = reals[0];
  maxDistance = reals[1];
  minFraction = reals[2];
  maxFraction = reals[3];
  mode = ints[0];
  labelFraction = ints[1];
  excludeHBondPairs = ints[2];
}

int CContact::Calculate0(int model) {
  CMMUTManager* mol0 = molHnd[0];
  if (!mol0) return 1;
  CMMUTManager* mol1 = molHnd[1] ? molHnd[1] : mol0;
  // A missing model returns 0 so that it adds nothing to the sum in Calculate.
  if (model > 0 && !mol1->GetModel(model)) return 0;
  PPCAtom atoms1 = nullptr, atoms2 = nullptr;
  int n1 = 0, n2 = 0;
  GetSelection(0, atoms1, n1, model);
  // Asking slot 0 again would remake its one-model selection under the first list.
  if (molHnd[1]) {
    GetSelection(1, atoms2, n2, model);
  } else {
    atoms2 = atoms1;
    n2 = n1;
  }
  if (n1 <= 0 || n2 <= 0 || !atoms1 || !atoms2) return 1;

  bool const byFraction = mode == 1 || labelFraction;
  // The search needs distances before any pair's radii are known, so fractions are scaled by a
  // radius sum of 5: the default 0.9 searches up to 4.5, and the loop then tests each pair against
  // its own sum.
  double const lo = mode == 1 ? minFraction * 5.0 : minDistance;
  double const hi = mode == 1 ? maxFraction * 5.0 : maxDistance;
  mmdb::PContact contacts = nullptr;
  int nContacts = 0;
  mol0->SeekContacts(atoms1, n1, atoms2, n2, lo, hi, 0, contacts, nContacts, 0, nullptr, 0, 0,
                     true);
  if (nContacts <= 0 || !contacts) {
    delete[] contacts;
    return 2;
  }

  // What AddUniqueConnection would find, without scanning the list for every pair.
  std::set<Pair> listed;
  // Pairs from earlier calls are entered first, so repeated calculations and the model-by-model
  // calls add no duplicates.
  for (size_t i = 0; i < connections.atoms1.size(); ++i)
    listed.insert(Unordered(connections.atoms1[i], connections.atoms2[i]));
  for (int i = 0; i < nContacts; ++i) {
    CAtom* a = atoms1[contacts[i].id1];
    CAtom* b = atoms2[contacts[i].id2];
    double const r = contacts[i].dist;
    if (ApartInEnsemble(a, b)) continue;
    std::string label;
    if (byFraction) {
      // With radii of 1.7 each, a distance of 3.0 gives 3.0 / 3.4 = 0.88, which passes the default
      // limit of 0.9; 3.1 gives 0.91 and is dropped.
      double const f = r / (Radius(mol0, a) + Radius(mol1, b));
      // Mode 0 arrives here only through labelFraction; its limits were already applied by the
      // search, and the fraction serves just for the label.
      if (mode != 0 && (f <= minFraction || f >= maxFraction || !mol0->doAltLocMatch(a, b)))
        continue;
      // Any relation rules the pair out here, 5 included, so excludeHBondPairs has no effect on
      // this path.
      if (Relation(mol0, a, b) != 0) continue;
      label = labelFraction ? FloatToString(float(f), "%.2f") : FloatToString(float(r), "%.1f");
    } else {
      int const t = Relation(mol0, a, b);
      if (!(t == 0 || (t == 5 && !excludeHBondPairs)) || !mol0->doAltLocMatch(a, b)) continue;
      label = FloatToString(float(r), "%.1f");
    }
    if (listed.insert(Unordered(a, b)).second) connections.AddConnection(a, b, label, -1);
  }
  delete[] contacts;
  return 0;
}

// Contacts of all models gather in the same connections. The sum is 0 only if each call returned
// 0; three models with nothing in range give 6.
int CContact::Calculate(bool byModel) {
  if (!byModel || !molHnd[0] || molHnd[0]->GetNumberOfModels() <= 1) return Calculate0(0);
  int sum = 0;
  for (long long m = 1; m <= molHnd[0]->GetNumberOfModels(); ++m) sum += Calculate0(m);
  return sum;
}

std::string CContact::Print(bool) {
  std::ostringstream out;
  out.imbue(std::locale::classic());  // the listing never follows the process locale
  out.setf(std::ios::fixed | std::ios::showpoint | std::ios::left);
  out.precision(2);
  out << "Atom in set 2        " << "Atom in set 1        " << "Distance        "
      << "Sum of VDWs     " << "Fraction of VDWs" << "\n";
  CMMUTManager* mol0 = molHnd[0];
  if (!mol0) return out.str();
  CMMUTManager* mol1 = molHnd[1] ? molHnd[1] : mol0;
  for (size_t i = 0; i < connections.atoms1.size(); ++i) {
    CAtom* a = connections.atoms1[i];
    CAtom* b = connections.atoms2[i];
    // Distance and radii are worked out afresh, so the listing does not depend on which number the
    // stored label shows.
    double const d = mol0->BondLength(a, b);
    double const sum = Radius(mol0, a) + Radius(mol1, b);
    out << Padded(mol0->AtomLabel_atom(a), 21, 2) << Padded(mol0->AtomLabel_atom(b), 21, 1)
        << std::setw(15) << d << " " << std::setw(15) << sum << " " << std::setw(15) << d / sum
        << "\n";
  }
  return out.str();
}
