#ifndef QEL_PRIMITIVES_BASEPAIRS_H
#define QEL_PRIMITIVES_BASEPAIRS_H

// Base pairs drawn as sticks: from one sugar ring's centre to the other's, split at the middle
// into two cylinders, each in its own residue's colour. Ends farther apart than 9 A move onto the
// nucleic-acid guide curve so that the sticks meet the backbone tube.

#include <vector>

#include "geometry/cartesian.h"
#include "molecule/mmdb_compat.h"
#include "molecule/nabasepairs.h"
#include "molecule/splineinfo.h"
#include "primitives/cdisplayobject.h"
#include "qel_export.h"
#include "support/settingsbag/paramsmanager.h"

// One collection of two cylinders per pair whose ends are found, of radius "nucleic_stick_width"
// (0.1 below 0.02), with 8 slices, taking the object's alpha; a half without a colour is white.
// The collection is added also when it stays empty.
QEL_EXPORT void DrawBasePairs(Displayobject& obj, CNABasePairs const& pairs,
                              SplineInfo const& splines, CParamsManager const& params);

// The centres of the two residues' sugar rings (C1', C2', C3', C4', O4', each else under its
// starred name). More than 9 A apart, each end becomes the guide point nearest the foot of the
// residue's C5' (or C5*) on the line through the centres; when there is no guide point to move to
// the centres stay. Empty when a ring atom, or for ends that move a C5', is missing.
QEL_EXPORT std::vector<Cartesian> GetBasePairEnds(CResidue* first, CResidue* second,
                                                  SplineInfo const& splines);

// From the nitrogen and oxygen contacts between the two residues (O of the first with N of the
// second, then N with N and N with O, each counted when 2.6 A < distance < 3.2 A): the mean of
// their unit vectors from the second residue's atom to the first's, and the mean of their
// midpoints. Empty with fewer than two contacts.
QEL_EXPORT std::vector<Cartesian> GetLineThroughBasePairs(CResidue* first, CResidue* second);

#endif
