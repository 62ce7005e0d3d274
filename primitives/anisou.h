#ifndef QEL_PRIMITIVES_ANISOU_H
#define QEL_PRIMITIVES_ANISOU_H

#include <vector>

#include "molecule/mmdb_compat.h"
#include "qel_export.h"

class AtomColourVector;
class CParamsManager;
class Displayobject;

// One displacement ellipsoid per atom into one new poly collection: axes from the Cholesky
// factor of the anisotropic tensor, or a sphere of radius sqrt(B / 8 pi^2) for an isotropic atom
// and for one whose tensor is not positive definite, each scaled by factor x its scale (1 past
// the end of the list). Mode 0 axes, 1 solid, 2 both, others neither.
QEL_EXPORT void DrawAnisoU(Displayobject& obj, int unused, CAtom** atoms, int nAtoms,
                           AtomColourVector* colours, std::vector<double> const& scales,
                           int mode, double factor, CParamsManager const& params);

#endif
