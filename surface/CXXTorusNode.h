#ifndef QEL_SURFACE_CXXTORUSNODE_H
#define QEL_SURFACE_CXXTORUSNODE_H

#include "qel_export.h"
#include "surface/CXXCoord.h"
#include "surface/mmdb_names.h"

// One vertex of a toroidal patch: its angles theta (on the probe sphere) and omega (along the
// circle), its position and its atom.
class QEL_EXPORT CXXTorusNode {
 public:
  CXXTorusNode();
  CXXTorusNode(double theta, double omega);

  // Everything back to zero and null.
  void init();

  double getTheta() const { return theta; }
  double getOmega() const { return omega; }
  const CXXCoord& coord() const { return coordinate; }
  CAtom* getAtom() const { return atom; }
  int index() const { return theIndex; }
  // Setters return 0.
  int setTheta(double value);
  int setOmega(double value);
  int setCoord(const CXXCoord& value);
  int setAtom(CAtom* value);
  int setIndex(int value);

 private:
  CAtom* atom;  // not owned
  double theta;
  double omega;
  CXXCoord coordinate;
  int theIndex;
};

#endif
