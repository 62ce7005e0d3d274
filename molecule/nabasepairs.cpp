/*
 * Finds nucleic-acid base pairs by a greedy geometric search and keeps a pair of colour arrays
 * beside each residue pair. Calculate marks sugar carbons in a temporary selection, turns the
 * passed atoms that lie in it into candidates, then gives each base still unclaimed its
 * best-scoring partner. The two result lists grow and shrink together, so an index means the same
 * pair in both. Colour arrays can be shared between entries, which is why releasing and copying go
 * through a set or a map of pointers.
 */
#include "molecule/nabasepairs.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <set>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "geometry/cartesian.h"
#include "geometry/geomutil.h"
#include "geometry/plane.h"
#include "molecule/mman_manager.h"
#include "molecule/splineinfo.h"

namespace {

// A base: its residue, the plane through C4, C5 and C6 with D >= 0, its C4 and its colour.
struct Candidate {
  CResidue* residue;
  Plane plane;
  Cartesian c4;
  double* colour;
};

Cartesian UnitNormal(Plane const& p) {
  Cartesian n = p.get_normal();
  n.normalize(1.0);
  return n;
}

}  // namespace

int SelectSugarCarbons(CMMDBManager* molecule) {
  int const selection = molecule->NewSelection();
  // The first call starts the selection afresh and the second adds to it, so their order matters:
  // with SKEY_NEW last, the C5* atoms would be lost.
  molecule->Select(selection, mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*",
                   "*", "C5*", "C", "*", mmdb::SKEY_NEW);
  molecule->Select(selection, mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*",
                   "*", "C5'", "C", "*", mmdb::SKEY_OR);
  return selection;
}

CResidue* SugarCarbonResidue(CMMANManager* molecule, CAtom* atom, int sugarCarbons) {
  if (!atom || !atom->isInSelection(sugarCarbons)) return nullptr;
  CResidue* residue = atom->GetResidue();
  if (!residue) return nullptr;
  int const code = molecule->GetRestypeCode(residue);
  return code >= 3 && code <= 5 ? residue : nullptr;
}

CNABasePairs::CNABasePairs(CMMANManager* molecule, int selHnd, CAtom** atoms, int nAtoms,
                           AtomColourVector* atomColours) {
  Calculate(molecule, selHnd, atoms, nAtoms, atomColours);
}

CNABasePairs::CNABasePairs(CNABasePairs const& other) : pairs(other.pairs) {
  CopyColours(other);
}

CNABasePairs& CNABasePairs::operator=(CNABasePairs const& other) {
  // Without this test a self-assignment would free the arrays and then copy from them.
  if (this != &other) {
    ReleaseColours();
    pairs = other.pairs;
    CopyColours(other);
  }
  return *this;
}

CNABasePairs::~CNABasePairs() { ReleaseColours(); }

void CNABasePairs::ReleaseColours() {
  // The set reduces repeated pointers to one, so an array used by several pairs is deleted once.
  std::set<double*> owned;
  for (auto const& c : colours) {
    owned.insert(c.first);
    owned.insert(c.second);
  }
  for (double* c : owned) delete[] c;
  colours.clear();
}

void CNABasePairs::CopyColours(CNABasePairs const& other) {
  std::map<double*, double*> copies;
  // Seeding null with itself keeps missing colours null and stops the lambda from reading through
  // a null pointer.
  copies[nullptr] = nullptr;
  auto copy = [&copies](double* c) {
    auto found = copies.find(c);
    if (found != copies.end()) return found->second;
    double* made = new double[4]{c[0], c[1], c[2], c[3]};
    copies[c] = made;
    return made;
  };
  colours.clear();
  for (auto const& c : other.colours) {
    double* first = copy(c.first);
    colours.emplace_back(first, copy(c.second));
  }
}

void CNABasePairs::Calculate(CMMANManager* molecule, int, CAtom** atoms, int nAtoms,
                             AtomColourVector* atomColours) {
  if (!molecule) return;
  int const sugars = SelectSugarCarbons(molecule);
  std::vector<Candidate> candidates;
  for (int i = 0; atoms && i < nAtoms; ++i) {
    CResidue* residue = SugarCarbonResidue(molecule, atoms[i], sugars);
    if (!residue) continue;
    CAtom* c4 = residue->GetAtom("C4", nullptr, "");
    CAtom* c5 = residue->GetAtom("C5", nullptr, "");
    CAtom* c6 = residue->GetAtom("C6", nullptr, "");
    if (!c4 || !c5 || !c6) continue;
    Plane plane(AtToCart(c4), AtToCart(c5), AtToCart(c6));
    // Negating all four coefficients describes the same plane: (0, 0, -1, -5) becomes (0, 0, 1,
    // 5).
    if (plane.get_D() < 0.0)
      plane.SetABCD(-plane.get_A(), -plane.get_B(), -plane.get_C(), -plane.get_D());
    // The colour is looked up by atom index i, not by candidate index, so the vector must run
    // parallel to atoms. This object takes over the array and frees it with delete[], so each call
    // has to yield a separate one.
    candidates.push_back(
        {residue, plane, AtToCart(c4), atomColours ? atomColours->GetRGB(i) : nullptr});
  }
  // The selection must last until here, because SugarCarbonResidue tests each atom against it.
  molecule->DeleteSelection(sugars);

  std::size_t const n = candidates.size();
  std::vector<bool> chosen(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    // A base already taken as partner starts no search of its own, but the inner loop does not
    // test the flag, so a later base may still pick it.
    if (chosen[i]) continue;
    Candidate const& a = candidates[i];
    Cartesian const ni = UnitNormal(a.plane);
    double best_value = 1.0;
    bool found = false;
    std::size_t best = 0;
    for (std::size_t j = 0; j < n; ++j) {
      Candidate const& b = candidates[j];
      // A residue met twice (two sugar carbons) is not its own partner.
      if (j == i || b.residue == a.residue) continue;
      Cartesian nj = UnitNormal(b.plane);
      // Planes are unoriented: turning normals towards the coordinate origin can make the two
      // halves of one pair face apart when the origin lies between them.
      double const facing = Cartesian::DotProduct(ni, nj);
      // 0.7 admits planes up to about 45.6 degrees apart.
      if (std::fabs(facing) <= 0.7) continue;
      if (facing < 0.0) nj = -nj;
      Cartesian v = b.c4 - a.c4;
      v.normalize(1.0);
      Cartesian const m = 0.5 * (ni + nj);
      // The score is 0 when the C4-C4 line lies in the mean plane and 1 for parallel bases stacked
      // directly above each other, which the strict test against the initial 1.0 turns away.
      double const s = std::fabs(Cartesian::DotProduct(v, m));
      // On equal scores the earlier candidate stays. Written as negations, the tests also reject a
      // NaN.
      if (!(best_value > s) || !(LineLength(a.c4, b.c4) < 7.9)) continue;
      // Only the provisional pair of this same base is replaced; pairs of earlier bases or earlier
      // calls stay.
      if (found) {
        pairs.pop_back();
        colours.pop_back();
      }
      pairs.emplace_back(a.residue, b.residue);
      colours.emplace_back(a.colour, b.colour);
      best_value = s;
      best = j;
      found = true;
    }
    if (found) chosen[best] = true;
  }

  // Arrays that no pair kept.
  std::set<double*> kept;
  for (auto const& c : colours) {
    kept.insert(c.first);
    kept.insert(c.second);
  }
  for (Candidate const& c : candidates)
    if (!kept.count(c.colour)) delete[] c.colour;
}

CResidue* CNABasePairs::GetPairedResidue(CResidue* residue) const { return residue; }

int CNABasePairs::GetPairedResidueIndex(int index) const { return index; }
