#ifndef QEL_PRIMITIVES_LIPIDDRAW_H
#define QEL_PRIMITIVES_LIPIDDRAW_H

// Lipids as head blobs and tail tubes: each head a sphere or an ellipsoid on its principal axes,
// each tail a Bezier tube through its carbons, one bond longer towards the nearest head.

#include <vector>

#include "molecule/lipids.h"
#include "qel_export.h"

class AtomColourVector;
class CMMANManager;
class CParamsManager;
class Displayobject;

// Adds one collection of every record's heads and then tails, coloured by position in the
// record's selection, and prints the processor time taken. "worm_width" is read from params,
// "solid_quality" from global. Records whose selection holds no atoms are passed over; an empty
// list adds and prints nothing.
QEL_EXPORT void DrawLipids(Displayobject& obj, std::vector<MMUTLipid> const& lipids,
                           CMMANManager* molecule, AtomColourVector* colours,
                           CParamsManager const& params, CParamsManager const& global);

#endif
