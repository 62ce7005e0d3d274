#ifndef QEL_MOLECULE_SPLINEINFO_H
#define QEL_MOLECULE_SPLINEINFO_H

// Ribbon guide data: for every unbroken piece of protein or nucleic-acid chain, a dense curve
// through its guide atoms, two guide vectors at every point, its secondary-structure segments and
// one colour per residue; and the curve splicing functions its computation uses.

#include <vector>

#include "geometry/cartesian.h"
#include "molecule/mmdb_compat.h"
#include "qel_export.h"

class AtomColourVector;
class CMMANManager;

// Nine lists, each with one entry per guide chain: members 1-5 for the protein set, 6-9 for the
// nucleic set (member 9 may hold extra empty entries at a model's end). Residue k of a guide chain
// lies at or next to point k * accuracy.
class QEL_EXPORT SplineInfo {
 public:
  std::vector<std::vector<Cartesian>> protein_points;
  std::vector<std::vector<Cartesian>> protein_guide1;
  std::vector<std::vector<Cartesian>> protein_guide2;
  // {first residue's running number, code} per segment; codes 0 coil, 1 strand, 3-5 turns,
  // 6 helix.
  std::vector<std::vector<std::vector<int>>> protein_segments;
  std::vector<std::vector<Cartesian>> protein_colours;
  std::vector<std::vector<Cartesian>> nucleic_points;
  std::vector<std::vector<Cartesian>> nucleic_guide1;
  std::vector<std::vector<Cartesian>> nucleic_guide2;
  std::vector<std::vector<Cartesian>> nucleic_colours;

  SplineInfo();
  ~SplineInfo();
};

// The guide data of the selection. colours belongs to the same selection (null: no colours);
// with positionMark > 0 every guide CA gets its guide chain's index in protein_points (chainMark)
// and its place in that chain (positionMark), or -1 there when its chain has no curve; with
// positionMark < 0 the curves of partly selected chains are shaped by their unselected
// neighbours. An accuracy below 1 reads as 1.
QEL_EXPORT SplineInfo GetSplineInfo(CMMANManager* molecule, int selHnd, AtomColourVector* colours,
                                    int accuracy, int chainMark, int positionMark,
                                    int flattenStrands, int smoothCoils, int smoothHelices);

// Entries [from, to) of curve replaced by the first to - from entries of piece (all of it when it
// is shorter); the range is clamped to the curve.
QEL_EXPORT void Replace(std::vector<Cartesian>& curve, std::vector<Cartesian> const& piece,
                        int from, int to);
// Entries [from, to) of curve blended towards the piece over 11 entries at each end, in place;
// ranges of 20 entries or fewer are left alone, and every phase stops at the end of either list.
QEL_EXPORT void ReplaceSmoothly(std::vector<Cartesian>& curve, std::vector<Cartesian> const& piece,
                                int from, int to);
QEL_EXPORT Cartesian AtToCart(CAtom* atom);
// 1 for any arguments.
QEL_EXPORT int IsInBetaIndex(int const& index, std::vector<std::vector<int>> const& segments);

#endif
