#ifndef QEL_SURFACE_CXXCREATOR_H
#define QEL_SURFACE_CXXCREATOR_H

#include <string>

#include <clipper/core/cell.h>
#include <clipper/core/nxmap.h>

#include "qel_export.h"
#include "surface/CXXChargeTable.h"
#include "surface/CXXCoord.h"
#include "surface/CXXSpace.h"
#include "surface/mmdb_names.h"

// The electrostatic potential of a set of atoms: the linearised Poisson-Boltzmann equation on
// a CXXSpace grid, solved by red-black over-relaxation, handed out as a clipper map in volts.
// Lengths in angstrom, charges in elementary charges (each atom's own charge), temperature in
// kelvin. Errors are CXXException.
class QEL_EXPORT CXXCreator {
 public:
  // Every atom of every model.
  explicit CXXCreator(CMMDBManager* manager);
  // The selection's atoms; with a context handle above 0, the context's atoms within 35 A of
  // them instead.
  CXXCreator(CMMDBManager* manager, int selHnd, int contextSelHnd);
  // Every atom of a coordinate file read here (uncompressed only); the creator owns the model.
  explicit CXXCreator(const char* coordinateFile);
  ~CXXCreator();
  CXXCreator(const CXXCreator&) = delete;
  CXXCreator& operator=(const CXXCreator&) = delete;

  // The defaults and a fresh charge table; temperature and ionic strength stay.
  int init();
  int setParameters(double ionicStrength, double temperature, double spacing);
  double getGridSpacing() const { return gridSpacing; }
  // A new selection of every atom of the model; the working atoms stay.
  int selectAllAtoms();

  // createSpace, introduceMatter(78, 4) and evolve to 0.01 at spacing 1.2, 300 K, ionic
  // strength 0.15. Returns 0.
  int calculate();
  // The grid around the working atoms; 1 when it cannot be made.
  int createSpace();
  int introduceMatter(double solventDielectric, double proteinDielectric);
  // The relaxation to the tolerance (the integer has no effect). 0 converged, 1 interrupted;
  // throws when the iteration limit is reached.
  int evolve(int unused, double tolerance);
  // The potential on the grid's points; the map's cell goes into the argument.
  clipper::NXmap<double> coerceToClipperMap(clipper::Cell& cell);

  double getAtomRadius(int atom);
  CXXCoord getAtomCoord(int atom);
  std::string getAtomName(int atom);
  std::string getAtomResidueName(int atom);
  std::string getAtomElement(int atom);
  double lookUpCharge(int atom);

  // u, v, w: the grid's step vectors.
  int distributeAtomCharge(CXXCoord origin, CXXCoord u, CXXCoord v, CXXCoord w, int atom);
  double fractionOfGridPointCoveredByAtom(CXXCoord point, CXXCoord u, CXXCoord v, CXXCoord w,
                                          int atom);
  double getGridVolumeOfAtom(CXXCoord point, CXXCoord u, CXXCoord v, CXXCoord w, int atom);
  int addAtomSolvationParameters();

 private:
  double gridSpacing = 1.2;
  double probeRadius = 1.6;
  double boxMargin = 6.0;
  // Until setParameters or calculate sets them, the grid's own defaults.
  double temperature = 300.0;
  double ionicStrength = 0.0;
  int samplesPerAxis = 5;
  double sampleStep = 0.2;
  double solventDielectric = 78.0;
  double proteinDielectric = 4.0;
  CXXChargeTable chargeTable;
  CMMDBManager* manager = nullptr;
  int nAtoms = 0;
  CAtom** atoms = nullptr;
  CXXSpace* space = nullptr;
  bool ownsManager = false;

  void selectEveryAtom();
  // The atom of that number, null when the table lacks it; throws the text out of range.
  CAtom* atomAt(int atom, const char* outOfRange);
  CXXSpace& grid();
};

#endif
