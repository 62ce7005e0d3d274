#ifndef QEL_MOLECULE_MMUT_MORPH_H
#define QEL_MOLECULE_MMUT_MORPH_H

#include <vector>

#include "geometry/cartesian.h"
#include "geometry/tree.h"
#include "qel_export.h"

// Intermediate conformations between two internal-coordinate trees over the same atoms in the
// same order, interpolating bond lengths, angles and torsions linearly (torsions the short way
// across the +-pi seam), so every frame keeps each length and angle between its end values.
class QEL_EXPORT CMMUTMorph {
 public:
  // steps + 1 deep copies of the first tree, the first holding its values and the last the
  // second tree's; only the vertices both trees have move. Fewer than one step gives the start
  // tree alone.
  std::vector<Tree> MorphTrees(const Tree& first, const Tree& second, int steps);
  // No interpolation of plain coordinates: always an empty list of frames.
  std::vector<std::vector<Cartesian> > MorphCartesians(const std::vector<Cartesian>& first,
                                                       const std::vector<Cartesian>& second,
                                                       int steps);
};

#endif
