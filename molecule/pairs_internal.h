#ifndef QEL_MOLECULE_PAIRS_INTERNAL_H
#define QEL_MOLECULE_PAIRS_INTERNAL_H

// Shared by the hydrogen-bond, contact and secondary-structure analyses.

#include <algorithm>
#include <string>

#include "molecule/mmdb_compat.h"

namespace pairs_detail {

// The text followed by blanks to the width, at least `least` of them.
inline std::string Padded(const std::string& text, int width, int least) {
  int const n = std::max(width - int(text.size()), least);
  return text + std::string(size_t(n), ' ');
}

// Two atoms of one molecule in different models never coexist: an ensemble's conformers are
// alternatives, not neighbours.
inline bool ApartInEnsemble(CAtom* a, CAtom* b) {
  return a->GetCoordHierarchy() == b->GetCoordHierarchy() && a->GetModelNum() != b->GetModelNum();
}

}  // namespace pairs_detail

#endif
