// Hydrogen bonds: a contact search between donors and acceptors, then the hydrogen test where the
// donor's hydrogens are selected and the heavy-atom test where none is.

#include "molecule/hbond.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "molecule/mman_manager.h"
#include "molecule/pairs_internal.h"
#include "support/tinyutil/tinyutil.h"

using pairs_detail::ApartInEnsemble;
using pairs_detail::Padded;

namespace {

constexpr double kRightAngle = 1.5707963267948966;

// A new selection of the user selection's atoms (every atom for a handle below 1).
int SelectUser(CMMUTManager* mol, int user) {
  int const sel = mol->NewSelection();
  if (user < 1)
    mol->SelectAtoms(sel, 0, 0, mmdb::SKEY_NEW);
  else
    mol->Select(sel, mmdb::STYPE_ATOM, user, mmdb::SKEY_NEW);
  return sel;
}

// Per-atom counterpart of SelectUser, with the same meaning for a handle below 1.
bool InUser(CAtom* atom, int user) { return user < 1 || atom->isInSelection(user); }

// The user selection's atoms (every atom for a handle below 1) in model m (all models when m
// is 0 or past the count) whose code lies in lo..hi.
int SelectCoded(CMMUTManager* mol, int user, int model, int handle, int lo, int hi) {
  int const sel = mol->NewSelection();
  // The code first: it keeps far fewer atoms than a whole-molecule selection would.
  mol->SelectUDD(sel, mmdb::STYPE_ATOM, handle, lo, hi, mmdb::SKEY_NEW);
  // Both narrowing steps use SKEY_AND, so they can only remove atoms from the coded set.
  if (user >= 1) SelectFromSelection(mol, sel, mmdb::STYPE_ATOM, user, mmdb::SKEY_AND);
  if (model > 0 && model <= mol->GetNumberOfModels())
    mol->SelectAtoms(sel, model, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "*", "*", "*",
                     mmdb::SKEY_AND);
  return sel;
}

// The first entry of the bond list that holds an atom, or null when there is none; callers then
// leave out the angle that needs this neighbour.
CAtom* FirstBonded(CAtom* atom) {
  mmdb::PAtomBond bonds = nullptr;
  int n = 0;
  atom->GetBonds(bonds, n);
  for (int i = 0; i < n && bonds; ++i)
    if (bonds[i].atom) return bonds[i].atom;
  return nullptr;
}

// An atom without a stored code reads as 0, which lies outside the hydrogen, donor and acceptor
// codes.
int Code(CAtom* atom, int handle) {
  int code = 0;
  atom->GetUDData(handle, code);
  return code;
}

// One partner of the search. The selection and the code handle belong to this molecule, so they
// must travel with it when the roles swap.
struct Side {
  CMMUTManager* mol;
  int user;
  int handle;
};

}  // namespace

CHBond::CHBond(CMMUTManager* mol) : CHBond(mol, -1) {}

CHBond::CHBond(CMMUTManager* mol, int selHnd) : CMMANBase(mol, selHnd), connections(3, 0, 0) {
  InitParams();
}

CHBond::CHBond(CMMUTManager* mol1, int selHnd1, CMMUTManager* mol2, int selHnd2)
    : CMMANBase(mol1, selHnd1, mol2, selHnd2), connections(3, 0, 0) {
  InitParams();
}

CHBond::~CHBond() = default;

// Distances are in the units of the atom coordinates, angles in radians.
void CHBond::InitParams() {
  minDADistance = 2.0;
  maxDADistance = 3.9;
  maxHADistance = 2.5;
  angle1 = angle2 = angle3 = angle4 = kRightAngle;
}

// The count is not looked at, so values must hold seven entries: three distances, then four angles
// in degrees, which are stored in radians (90 becomes about 1.571).
void CHBond::SetParams(int, double* values) {
  minDADistance = values[0];
  maxDADistance = values[1];
  maxHADistance = values[2];
  double const toRadians = M_PI / 180.0;
  angle1 = values[3] * toRadians;
  angle2 = values[4] * toRadians;
  angle3 = values[5] * toRadians;
  angle4 = values[6] * toRadians;
}

// Stores each atom's bonding code under "hbtype" and returns the handle. The codes are written
// again on each call, even when the handle exists, so they follow the present atoms. A result
// below 1 makes Calculate0 give up with status 2.
int CHBond::LoadUDDHBType(CMMUTManager* mol) {
  auto* mman = dynamic_cast<CMMANManager*>(mol);
  if (!mman) return 0;
  int handle = mol->GetUDDHandle(mmdb::UDR_ATOM, "hbtype");
  if (handle <= 0) handle = mol->RegisterUDInteger(mmdb::UDR_ATOM, "hbtype");
  if (handle <= 0) return handle;
  PPCAtom table = nullptr;
  int nAtoms = 0;
  mol->GetAtomTable(table, nAtoms);
  for (int i = 0; i < nAtoms && table; ++i)
    if (CAtom* atom = table[i]) atom->PutUDData(handle, mman->GetAtomHBondType1(atom));
  return handle;
}

// Looks for bonds in one model, or in all for 0, and appends them to connections without clearing
// it. With two sets, pass 1 pairs donors of the first with acceptors of the second and pass 2
// swaps the roles; a single set needs one pass against itself. Returns 2 when a molecule or its
// codes are not available, otherwise 0.
int CHBond::Calculate0(int model) {
  CMMUTManager* mol0 = molHnd[0];
  if (!mol0) return 2;
  int const h1 = LoadUDDHBType(mol0);
  if (h1 < 1) return 2;
  int h2 = h1;
  if (molHnd[1]) {
    h2 = LoadUDDHBType(molHnd[1]);
    if (h2 < 1) return 2;
  }
  bool const twoSets = selHnd[1] >= 0 || molHnd[1];
  CMMUTManager* mol1 = molHnd[1] ? molHnd[1] : mol0;
  Side const first{mol0, selHnd[0], h1};
  Side const second{mol1, selHnd[1], h2};

  int overlap = 0;
  // Atoms belonging to both sets, which exist only when the sets share a molecule. Pass 2 uses
  // them to recognise pairs that pass 1 has met.
  if (twoSets && mol1 == mol0) {
    overlap = SelectUser(mol0, first.user);
    if (second.user >= 1)
      SelectFromSelection(mol0, overlap, mmdb::STYPE_ATOM, second.user, mmdb::SKEY_AND);
  }
  int nOverlap = 0;
  if (overlap) {
    PPCAtom atoms = nullptr;
    mol0->GetSelIndex(overlap, atoms, nOverlap);
  }

  int const passes = twoSets ? 2 : 1;
  for (int pass = 1; pass <= passes; ++pass) {
    Side const& donor = pass == 1 ? first : second;
    Side const& acceptor = twoSets && pass == 1 ? second : first;
    // Code 4 falls in both ranges, as it marks atoms that can donate and accept; 3 only donates
    // and 5 only accepts.
    int const donors = SelectCoded(donor.mol, donor.user, model, donor.handle, 3, 4);
    int const acceptors = SelectCoded(acceptor.mol, acceptor.user, model, acceptor.handle, 4, 5);
    PPCAtom dAtoms = nullptr, aAtoms = nullptr;
    int nD = 0, nA = 0;
    donor.mol->GetSelIndex(donors, dAtoms, nD);
    acceptor.mol->GetSelIndex(acceptors, aAtoms, nA);
    mmdb::PContact contacts = nullptr;
    int nContacts = 0;
    // The final true makes mmdb2 take square roots, so dist below is a distance and not its
    // square. The contact array is allocated by the call and released at the end of the pass.
    if (nD > 0 && nA > 0 && dAtoms && aAtoms)
      mol0->SeekContacts(dAtoms, nD, aAtoms, nA, minDADistance, maxDADistance, 0, contacts,
                         nContacts, 0, nullptr, 0, 0, true);
    // Swapping in pass 2 keeps the first set's atom first in each connection, which Print relies
    // on when it picks the molecule for a label. The label has one decimal: 2.87 becomes "2.9".
    auto add = [&](CAtom* d, CAtom* a, double value) {
      std::string const label = FloatToString(float(value), "%.1f");
      if (pass == 2)
        connections.AddConnection(a, d, label, -1);
      else
        connections.AddConnection(d, a, label, -1);
    };
    for (int i = 0; i < nContacts && contacts; ++i) {
      CAtom* d = dAtoms[contacts[i].id1];
      CAtom* a = aAtoms[contacts[i].id2];
      double const r = contacts[i].dist;
      if (ApartInEnsemble(d, a) || !mol0->doAltLocMatch(d, a)) continue;
      CAtom* aa = FirstBonded(a);
      mmdb::PAtomBond bonds = nullptr;
      int nBonds = 0;
      d->GetBonds(bonds, nBonds);
      int counted = 0;
      for (int b = 0; b < nBonds && bonds; ++b) {
        CAtom* h = bonds[b].atom;
        // The hydrogen set (the donor side's selection with code 2, in all models), tested on
        // the donor's own hydrogens rather than selected over the whole molecule.
        if (!h || Code(h, donor.handle) != 2 || !InUser(h, donor.user)) continue;
        // Counted before the geometry tests, so a donor whose selected hydrogens all fail is not
        // given a second chance by the heavy-atom test.
        ++counted;
        double const ha = mol0->BondLength(h, a);
        // With the default limits, a hydrogen 2.1 from the acceptor passes at a donor angle of 150
        // degrees and fails at 85. Each hydrogen that passes adds its own connection.
        if (ha >= maxHADistance || mol0->BondAngle(d, h, a) <= angle4) continue;
        if (aa && mol0->BondAngle(h, a, aa) <= angle3) continue;
        add(h, a, ha);
      }
      if (counted > 0) continue;
      // A pair of two donor-and-acceptor atoms is met from both sides and kept from the lower
      // serial number. Atoms of two molecules may share one: the first pass keeps that pair.
      bool const tie = a->serNum == d->serNum &&
                       (a->GetCoordHierarchy() == d->GetCoordHierarchy() || pass == 2);
      // The codes can be equal only when both are 4. For serial numbers 10 and 25, the pair with
      // 10 as donor stays and the one with 25 as donor is dropped.
      if ((a->serNum < d->serNum || tie) && Code(a, acceptor.handle) == Code(d, donor.handle))
        continue;
      // With both atoms in both sets, pass 1 has already tested this pair in the same roles.
      if (pass == 2 && nOverlap > 0 && a->isInSelection(overlap) && d->isInSelection(overlap))
        continue;
      if (aa && mol0->BondAngle(d, a, aa) <= angle2) continue;
      bool directed = true;
      for (int b = 0; b < nBonds && bonds && directed; ++b) {
        CAtom* x = bonds[b].atom;
        // One heavy neighbour at too sharp an angle rules the pair out. Element names are
        // right-justified in two characters, hence the space in " H".
        if (x && std::string(x->element) != " H" && mol0->BondAngle(x, d, a) < angle1)
          directed = false;
      }
      if (directed) add(d, a, r);
    }
    delete[] contacts;
    donor.mol->DeleteSelection(donors);
    acceptor.mol->DeleteSelection(acceptors);
  }
  if (overlap) mol0->DeleteSelection(overlap);
  return 0;
}

// Runs the search model by model, so atoms of different models are not paired within one molecule.
// The first molecule sets the count; a number past the second's count selects all its models
// there, so a one-model partner is met by each model. A failure does not stop the loop, and the
// first nonzero status is returned.
int CHBond::Calculate(bool byModel) {
  if (!byModel || !molHnd[0]) return Calculate0(0);
  int status = 0;
  for (long long m = 1; m <= molHnd[0]->GetNumberOfModels(); ++m) {
    int const s = Calculate0(m);
    if (status == 0) status = s;
  }
  return status;
}

// Lists the connections in stored order. The short form gives one line per bond with the second
// atom first; the full form adds each atom's first bonded neighbour, the two angles in degrees and
// the distance.
std::string CHBond::Print(bool full) {
  std::ostringstream out;
  out.imbue(std::locale::classic());  // the listing never follows the process locale
  out.setf(std::ios::fixed | std::ios::showpoint | std::ios::left);
  out.precision(2);
  out << "Neighb set1 (N1)    " << "Hbond atom set1(B1) " << "Hbond atom set2 (B2)"
      << "Neighb set2 (N2)    " << "\n"
      << "         " << "N1-B1-B2 angle      " << "B1-B2 distance      " << "B1-B2-N2 angle"
      << "\n\n";
  CMMUTManager* mol0 = molHnd[0];
  CMMUTManager* mol1 = molHnd[1] ? molHnd[1] : mol0;
  if (!mol0) return out.str();
  auto degrees = [&](CAtom* a, CAtom* b, CAtom* c) {
    return float(float(mol0->BondAngle(a, b, c)) * 180.0 / M_PI);
  };
  for (size_t i = 0; i < connections.atoms1.size(); ++i) {
    CAtom* b1 = connections.atoms1[i];
    CAtom* b2 = connections.atoms2[i];
    if (!full) {
      out << Padded(mol1->AtomLabel_atom(b2), 20, 2) << mol0->AtomLabel_atom(b1) << "\n";
      continue;
    }
    // An atom without a bonded neighbour gets an empty label and an angle of 0.00, which keeps the
    // columns in place.
    CAtom* n1 = FirstBonded(b1);
    CAtom* n2 = FirstBonded(b2);
    out << Padded(n1 ? mol0->AtomLabel_atom(n1) : "", 20, 1)
        << Padded(mol0->AtomLabel_atom(b1), 20, 2) << Padded(mol1->AtomLabel_atom(b2), 20, 1)
        << (n2 ? mol1->AtomLabel_atom(n2) : "") << "\n";
    out << "         " << std::setw(20) << (n1 ? degrees(n1, b1, b2) : 0.0f) << std::setw(20)
        << float(mol0->BondLength(b1, b2)) << std::setw(20) << (n2 ? degrees(b1, b2, n2) : 0.0f)
        << "\n";
  }
  return out.str();
}
