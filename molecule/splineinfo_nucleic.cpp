// Nucleic-acid guide curves: a spline through the backbone guide atoms with a first guide vector
// from the base planes, made perpendicular to the backbone.

#include <cstring>

#include "molecule/splineinfo_internal.h"
#include "support/splinekit/splines.h"

namespace spline_detail {
namespace {

CAtom* Named(CResidue* res, const char* name) { return res ? res->GetAtom(name, nullptr, "") : nullptr; }

Cartesian Unit(Cartesian v) {
  v.normalize(1.0);
  return v;
}

}  // namespace

bool NucleicBaseVector(CResidue* res, Cartesian const& d, Cartesian& out) {
  CAtom* ring[6];
  const char* const names[6] = {"N1", "C2", "N3", "C4", "C5", "C6"};
  if (!res) return false;
  for (int i = 0; i < 6; ++i)
    if (!(ring[i] = Named(res, names[i]))) return false;
  Cartesian const n1 = AtToCart(ring[0]);
  // Only N1, C2 and C4 span the plane; the other three atoms merely have to exist. The product is
  // not normalised: in a regular ring the two directions meet at 60 degrees, which gives a length
  // of about 0.87.
  Cartesian n = Cartesian::CrossProduct(Unit(n1 - AtToCart(ring[1])), Unit(n1 - AtToCart(ring[3])));
  const char* resName = res->GetResName();
  bool flip = Named(res, "N9") && std::strncmp(resName, "EDA", 3) != 0;
  if (std::strncmp(resName, "PSU", 3) == 0) {
    CAtom* c1 = Named(res, "C1'");
    if (!c1) c1 = Named(res, "C1*");
    CAtom* c2 = Named(res, "C2'");
    if (!c2) c2 = Named(res, "C2*");
    // Without both sugar atoms there is no side to tell.
    if (c1 && c2 && Cartesian::DotProduct(AtToCart(c1) - AtToCart(c2), n) > 0) flip = true;
  }
  if (flip) n = -n;
  // For d = (0, 0, 1) and n = (0.6, 0, 0.8) the inner product is (0, 0.6, 0) and the result (-0.6,
  // 0, 0): the part along d is gone.
  out = Cartesian::CrossProduct(d, Cartesian::CrossProduct(d, n));
  return true;
}

namespace {

GuideCurve Curve(std::vector<CAtom*> const& chain, std::vector<Cartesian>* colours, int a) {
  GuideCurve out;
  if (chain.size() <= 2) return out;
  std::vector<Cartesian> Q, B, keptColours;
  for (size_t k = 0; k < chain.size(); ++k) {
    Cartesian const p = AtToCart(chain[k]);
    Cartesian d;
    // The neighbours are those in the whole chain, even if they are themselves left off the curve;
    // each chain end has only one to use.
    if (k > 0 && k + 1 < chain.size()) d = Unit(AtToCart(chain[k + 1]) - AtToCart(chain[k - 1]));
    else if (k == 0) d = Unit(AtToCart(chain[k + 1]) - p);
    else d = Unit(p - AtToCart(chain[k - 1]));
    Cartesian base;
    if (!NucleicBaseVector(chain[k]->GetResidue(), d, base)) continue;
    Q.push_back(p);
    B.push_back(base);
    if (colours && k < colours->size()) keptColours.push_back((*colours)[k]);
  }
  // A residue left off the curve takes its colour with it.
  if (colours) *colours = keptColours;
  // Counts the kept residues, not the chain: 6 atoms with one skipped give (5 - 1) * 4 = 16 at
  // accuracy 4.
  int const samples = (int(Q.size()) - 1) * a;
  out.points = SplineCurve(Q, samples, 3, 1);
  out.guide1 = SplineCurve(B, samples, 3, 1);
  std::vector<Cartesian>& g2 = out.guide2;
  if (out.points.size() > 1 && out.guide1.size() > 1) {
    for (size_t i = 0; i + 1 < out.points.size() && i < out.guide1.size(); ++i) {
      Cartesian v = Cartesian::CrossProduct(out.points[i + 1] - out.points[i], out.guide1[i]);
      // A step of no length, or one parallel to the first guide, has no usable perpendicular, so a
      // fixed axis stands in.
      if (v.length() < 1e-6) v = Cartesian(1, 0, 0, 1);
      g2.push_back(Unit(v));
    }
    // The last point has no step after it and repeats the vector before.
    g2.push_back(g2.back());
  }
  if (g2.empty()) g2.assign(out.guide1.size(), Cartesian(0, 0, 1, 1));
  while (g2.size() < out.guide1.size()) g2.push_back(g2.back());
  return out;
}

}  // namespace

std::vector<GuideCurve> NucleicCurves(ModelGuides& guides, int accuracy) {
  std::vector<GuideCurve> out;
  for (size_t c = 0; c < guides.guideNA.size(); ++c) {
    std::vector<Cartesian>* colours =
        c < guides.nucleicColours.size() && !guides.nucleicColours[c].empty()
            ? &guides.nucleicColours[c]
            : nullptr;
    out.push_back(Curve(guides.guideNA[c], colours, accuracy));
  }
  // Empty curves before the last one stay, so that a curve's index remains its chain's index.
  if (!out.empty() && out.back().points.empty()) out.pop_back();
  return out;
}

}  // namespace spline_detail
