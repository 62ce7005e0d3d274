#ifndef QEL_MOLECULE_SPLINEINFO_INTERNAL_H
#define QEL_MOLECULE_SPLINEINFO_INTERNAL_H

// The stages of the guide data computation (exported for the library's tests only).

#include <functional>
#include <vector>

#include "molecule/splineinfo.h"
#include "qel_export.h"

namespace spline_detail {

// One model's working lists: the guide atoms of each guide chain, the context CA atoms added
// before and after each protein guide chain, and the model's own entries of members 4, 5 and 9.
struct ModelGuides {
  int model = 0;
  std::vector<std::vector<CAtom*>> guideCA;
  std::vector<int> extendBefore;
  std::vector<int> extendAfter;
  std::vector<std::vector<CAtom*>> guideNA;
  std::vector<std::vector<std::vector<int>>> segments;
  std::vector<std::vector<Cartesian>> colours;
  std::vector<std::vector<Cartesian>> nucleicColours;
};

struct CurveFlags {
  int accuracy = 1;
  int flattenStrands = 0;
  int smoothCoils = 0;
  int smoothHelices = 0;
};

// A curve and its two guide vectors.
struct GuideCurve {
  std::vector<Cartesian> points;
  std::vector<Cartesian> guide1;
  std::vector<Cartesian> guide2;
};

// One unit guide vector per CA position: the normals of the planes of three consecutive CA
// atoms, made sign-consistent except between two helix residues (codes by CA); empty for fewer
// than 3 positions.
QEL_EXPORT std::vector<Cartesian> CAGuideVectors(std::vector<Cartesian> const& positions,
                                                 std::vector<int> const& codes);

// The curve of one protein guide chain (CA atoms, before and after of them context).
QEL_EXPORT GuideCurve ProteinCurve(std::vector<CAtom*> const& chain, int before, int after,
                                   CurveFlags const& flags);

// The base vector of a nucleotide for the backbone direction d: minus the part of its base
// plane's normal perpendicular to d, the normal signed by the kind of base; false without a
// complete six-membered ring.
QEL_EXPORT bool NucleicBaseVector(CResidue* residue, Cartesian const& d, Cartesian& out);

// The curves of the model's nucleic guide chains, one per chain, the last dropped when it is
// empty; residues left off a curve lose their colour in guides.nucleicColours.
QEL_EXPORT std::vector<GuideCurve> NucleicCurves(ModelGuides& guides, int accuracy);

// Called with each model's working lists once they are complete, before the curves; empty to stop.
QEL_EXPORT void SetModelObserver(std::function<void(ModelGuides const&)> observer);

}  // namespace spline_detail

#endif
