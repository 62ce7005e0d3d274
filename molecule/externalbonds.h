#ifndef QEL_MOLECULE_EXTERNALBONDS_H
#define QEL_MOLECULE_EXTERNALBONDS_H

#include <vector>

#include "geometry/cartesian.h"
#include "molecule/mmdb_compat.h"
#include "qel_export.h"

// Where bonds that leave the drawn atoms end, for lists of atom table positions: a guide CA of
// the ribbon drawn from selHnd on its guide curve, a proline N half-way back along it, every
// other atom at its own position. With selHnd empty the curve of fallbackSelHnd places only
// proline N atoms; with neither, every atom keeps its own position. The molecule keeps the
// atom integers "tmp_atom_int" and "tmp_atom_int1" the guide data marks its CA atoms with.
QEL_EXPORT std::vector<std::vector<Cartesian>> GetExternalCartesians(
    CMMDBManager* molecule, std::vector<std::vector<int>> const& lists, int selHnd,
    int fallbackSelHnd);

#endif
