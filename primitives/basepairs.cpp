/*
 * Draws each base pair as two sticks that meet in the middle, and separately finds a mean line
 * through the polar contacts of two residues. DrawBasePairs asks GetBasePairEnds for the end
 * points and skips a pair that has none; the ends start as the sugar-ring centres and, for distant
 * rings, move to the guide curve held in the SplineInfo. GetLineThroughBasePairs takes no part in
 * that path and works on the atoms sorted out by NitrogensAndOxygens. In both functions that
 * return points, an empty vector means that no result was found.
 */
#include "primitives/basepairs.h"

#include <cstring>
#include <string>

#include "geometry/geomutil.h"
#include "primitives/collections.h"
#include "primitives/cylinders.h"
#include "primitives/picking.h"

namespace {

double const kWhite[4] = {1.0, 1.0, 1.0, 1.0};

// The atom by its primed name, else by the older starred one.
CAtom* Sugar(CResidue* residue, std::string const& primed) {
  if (CAtom* a = residue->GetAtom(primed.c_str(), nullptr, "")) return a;
  // Only the last character changes: C1' becomes C1*.
  std::string starred = primed;
  starred.back() = '*';
  return residue->GetAtom(starred.c_str(), nullptr, "");
}

// The mean of the five sugar-ring atoms; false when one is missing.
bool RingCentre(CResidue* residue, Cartesian& centre) {
  std::vector<Cartesian> ring;
  for (char const* name : {"C1'", "C2'", "C3'", "C4'", "O4'"}) {
    CAtom* a = Sugar(residue, name);
    if (!a) return false;
    ring.push_back(AtToCart(a));
  }
  centre = Cartesian::MidPoint(ring);
  return true;
}

bool HasGuidePoints(SplineInfo const& splines) {
  for (std::vector<Cartesian> const& chain : splines.nucleic_points)
    if (!chain.empty()) return true;
  return false;
}

// The residue's atoms whose element begins with " N" and with " O", in table order.
void NitrogensAndOxygens(CResidue* residue, std::vector<CAtom*>& nitrogens,
                         std::vector<CAtom*>& oxygens) {
  // The caller owns the table but not the atoms in it, so just the array is freed. Element symbols
  // are right-justified in two characters, so " N" cannot match a symbol such as "NA".
  CAtom** atoms = nullptr;
  int n = 0;
  residue->GetAtomTable1(atoms, n);
  for (int i = 0; i < n; ++i) {
    if (!atoms[i]) continue;
    if (std::strncmp(atoms[i]->element, " N", 2) == 0) nitrogens.push_back(atoms[i]);
    if (std::strncmp(atoms[i]->element, " O", 2) == 0) oxygens.push_back(atoms[i]);
  }
  delete[] atoms;
}

}  // namespace

std::vector<Cartesian> GetBasePairEnds(CResidue* first, CResidue* second,
                                       SplineInfo const& splines) {
  if (!first || !second) return {};
  Cartesian ends[2];
  CResidue* residues[2] = {first, second};
  for (int k = 0; k < 2; ++k)
    if (!RingCentre(residues[k], ends[k])) return {};
  if (LineLength(ends[0], ends[1]) > 9.0) {
    // Both atoms are required of a pair this far apart, with guide points or without.
    CAtom* c5[2] = {Sugar(first, "C5'"), Sugar(second, "C5'")};
    if (!c5[0] || !c5[1]) return {};
    if (HasGuidePoints(splines)) {
      Cartesian const centres[2] = {ends[0], ends[1]};
      Cartesian const M = Cartesian::MidPoint(centres[0], centres[1]);
      for (int k = 0; k < 2; ++k) {
        // With centres at x = 0 and 10, M is at 5. For the second end K is 5 long, and a C5' at x
        // = 12, y = 3 gives K.V = 35, so the foot lies 35 / 5 = 7 from M, at x = 12, y = 0. The
        // length is above 4.5 here, half of the 9 A, so the divisions never meet zero.
        Cartesian const K = centres[k] - M;
        Cartesian const V = AtToCart(c5[k]) - M;
        double const length = K.length();
        Cartesian const foot = M + (Cartesian::DotProduct(K, V) / length) * (K / length);
        ends[k] = GetClosestSplinePoint(foot, splines);
      }
    }
  }
  return {ends[0], ends[1]};
}

void DrawBasePairs(Displayobject& obj, CNABasePairs const& pairs, SplineInfo const& splines,
                   CParamsManager const& params) {
  float width = params.GetFloat("nucleic_stick_width");
  // In single precision: 0.02 itself is a width to draw.
  if (width < 0.02f) width = static_cast<float>(0.1);
  PolyCollection* sticks = new PolyCollection();
  for (std::size_t k = 0; k < pairs.pairs.size(); ++k) {
    std::vector<Cartesian> const ends =
        GetBasePairEnds(pairs.pairs[k].first, pairs.pairs[k].second, splines);
    if (ends.empty()) continue;
    double const* colour[2] = {nullptr, nullptr};
    // The colour list may be shorter than the list of pairs; the pairs beyond its end are drawn
    // white. These arrays are borrowed and not freed here.
    if (k < pairs.colours.size()) {
      colour[0] = pairs.colours[k].first;
      colour[1] = pairs.colours[k].second;
    }
    Cartesian const mid = Cartesian::MidPoint(ends[0], ends[1]);
    for (int h = 0; h < 2; ++h)
      sticks->add_primitive(new CylinderElement({mid, ends[h]}, colour[h] ? colour[h] : kWhite,
                                                ends[h], width, 1.0, 8, 0));
  }
  sticks->SetAlpha(obj.GetAlpha());
  obj.add_primitive(sticks);
}

std::vector<Cartesian> GetLineThroughBasePairs(CResidue* first, CResidue* second) {
  if (!first || !second) return {};
  std::vector<CAtom*> n1, o1, n2, o2;
  NitrogensAndOxygens(first, n1, o1);
  NitrogensAndOxygens(second, n2, o2);
  std::vector<Cartesian> directions;
  Cartesian centre(0.0, 0.0, 0.0, 1.0);
  // The atom a is always from the first residue, so the vectors share one sense and do not cancel
  // in the sum.
  auto consider = [&](CAtom* a, CAtom* b) {
    Cartesian const pa = AtToCart(a);
    Cartesian const pb = AtToCart(b);
    double const d = LineLength(pa, pb);
    if (d > 2.6 && d < 3.2) {
      directions.push_back(pa - pb);
      centre += Cartesian::MidPoint(pa, pb);
    }
  };
  for (CAtom* a : o1)
    for (CAtom* b : n2) consider(a, b);
  for (CAtom* a : n1) {
    for (CAtom* b : n2) consider(a, b);
    for (CAtom* b : o2) consider(a, b);
  }
  if (directions.size() < 2) return {};
  Cartesian direction(0.0, 0.0, 0.0, 1.0);
  for (Cartesian d : directions) {
    d.normalize(1.0);
    direction += d;
  }
  double const n = static_cast<double>(directions.size());
  // The mean direction is not brought back to length 1: two unit vectors 60 degrees apart give
  // about 0.87.
  return {direction / n, centre / n};
}
