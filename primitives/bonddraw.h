#ifndef QEL_PRIMITIVES_BONDDRAW_H
#define QEL_PRIMITIVES_BONDDRAW_H

// Bonds, sticks, spheres, balls and sticks and atom tetrahedra from per-atom bond lists. Every
// bond is two half-bonds meeting at the midpoint, each in its own atom's colour; bonds leaving the
// drawn atoms run towards their external points. Lines go into one new line collection, solids
// into one new poly collection, each element carrying its atom's carbon flag as colour override.

#include <string>
#include <vector>

#include "molecule/connectivity.h"
#include "qel_export.h"

class AtomColourVector;
class CMMANManager;
class CParamsManager;
class Displayobject;

class QEL_EXPORT ConnectivityDraw {
 public:
  ConnectivityDraw();
  // Takes the molecule and a copy of the bond lists, then draws (RedrawPrimitives).
  ConnectivityDraw(Connectivity const& connectivity, CMMANManager* molecule, Displayobject& obj,
                   int style, CParamsManager const& params, CParamsManager const& globalParams,
                   int unused, AtomColourVector* colours, std::vector<double> const& radii,
                   std::string const& unused1, std::string const& unused2, int stickColour,
                   int splineHnd, int fallbackSplineHnd, int which);
  void SetParametersAndCalculate(Connectivity const& connectivity, CMMANManager* molecule,
                                 Displayobject& obj, int style, CParamsManager const& params,
                                 CParamsManager const& globalParams, int unused,
                                 AtomColourVector* colours, std::vector<double> const& radii,
                                 std::string const& unused1, std::string const& unused2,
                                 int stickColour, int splineHnd, int fallbackSplineHnd, int which);
  // Adds one drawing of the stored bonds. Styles: 0, 7, 8 lines (bond, fat, thin widths), 1
  // sticks, 2 spheres of the given radii, 3 balls and sticks, 10 tetrahedra; others add two
  // empty collections. which 1 leaves out the external bonds, 2 draws only them. A positive stick
  // colour (a colour number) colours every stick of style 3; a positive spline handle makes
  // external bonds run the whole way to their external point.
  void RedrawPrimitives(Displayobject& obj, int style, CParamsManager const& params,
                        CParamsManager const& globalParams, int unused, AtomColourVector* colours,
                        std::vector<double> const& radii, std::string const& unused1,
                        std::string const& unused2, int stickColour, int splineHnd,
                        int fallbackSplineHnd, int which);

 private:
  CMMANManager* molecule_;
  Connectivity connectivity_;
};

#endif
