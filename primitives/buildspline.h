#ifndef QEL_PRIMITIVES_BUILDSPLINE_H
#define QEL_PRIMITIVES_BUILDSPLINE_H

// The ribbon and worm picture of a molecule from its guide data: nucleic backbones as tubes or
// bands, then every protein guide chain cut at its secondary-structure segments into worms,
// helix ribbons or tubes and strand arrows, sized and styled from two parameter stores (the
// representation's, then the global one, which gives only "solid_quality").

#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "qel_export.h"

class AtomColourVector;
class CMMANManager;
class CParamsManager;
class Displayobject;
class SplineInfo;

// The guide data must have been computed with accuracy 4 * "solid_quality" + 4, the quality read
// as the nearest of 0 to 5. Modes 4 (ribbons), 5 (plain ribbons) and 6 (helix tubes) have their
// own forms; every other mode draws worms. A texture image name (modes other than 0, 7 and 8)
// sphere-maps the image onto this call's pieces only; the first text argument is not read.
QEL_EXPORT void build_spline(SplineInfo const& splineinfo, Displayobject& obj, int mode,
                             CParamsManager const& params, CParamsManager const& global_params,
                             std::string const& unused, std::string const& texture);

// Lists the strand and coil runs on standard output and draws nothing.
QEL_EXPORT void build_beta_surface(CMMANManager* molHnd, int selHnd, Displayobject& obj,
                                   CParamsManager const& params, AtomColourVector* colours);

// Replaces points 1 to n - 3 by samples of a quadratic spline through the list (4n - 4
// samples); lists of fewer than 4 points stay as they are.
QEL_EXPORT void FitToPolynomial(std::vector<Cartesian>& points, int interpolate);

#endif
