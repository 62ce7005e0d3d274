#ifndef QEL_SURFACE_CXXSPACE_H
#define QEL_SURFACE_CXXSPACE_H

#include "qel_export.h"
#include "surface/CXXCoord.h"
#include "surface/CXXFFTSolventMap.h"

class CXXCreator;

// The finite-difference grid of the Poisson-Boltzmann solver, on the solvent map's placement.
// Its own grids hold point (i, j, k) at i + nx * (j + ny * k), i fastest (the solvent map's run
// k fastest); the dielectric grid holds four values a point, the midpoints towards i + 1, j + 1
// and k + 1 and an unused fourth. After introduceMedium the solvent map's solidGrid holds the
// dielectric constant of every point, read back as the boundary map.
class QEL_EXPORT CXXSpace : public SolventMap {
 public:
  // Probe radius first, spacing second, then the box as for the solvent map.
  CXXSpace(float probe, float spacing, float xMin, float xMax, float yMin, float yMax, float zMin,
           float zMax);
  CXXSpace();
  ~CXXSpace();

  int defineBoundaryConditions(double value);
  int setSolventParameters(double ionicStrength, double temperature);
  int addDielectricSphere(double x, double y, double z, double radius);

  int getDimI() const { return extent[0]; }
  int getDimJ() const { return extent[1]; }
  int getDimK() const { return extent[2]; }
  CXXCoord getOrigin() const;
  CXXCoord getSpaceSpanningVectorX() const;
  CXXCoord getSpaceSpanningVectorY() const;
  CXXCoord getSpaceSpanningVectorZ() const;

  // Reads one step outside a face answer fixed values (see each); otherwise the indices are
  // checked as one linear index only, and an index error is raised outside the grid.
  // 0.0 when an index is negative or equals its dimension.
  double getGridCharge(int i, int j, int k);
  double getGridSolvationParameter(int i, int j, int k);
  double getPotential(int i, int j, int k);
  // The value of point (0, 0, 0) when an index is negative or equals its dimension.
  double getEpsilonKappaSq(int i, int j, int k);
  // 78.0 when an index is negative, or for a direction other than 0, 1, 2.
  double getDielGrid(int i, int j, int k, int direction);
  // The boundary value when an index is negative or equals its dimension.
  double getBoundaryMap(int i, int j, int k);
  int setChargeGrid(int i, int j, int k, double value);
  int setSolvationGrid(int i, int j, int k, double value);
  int setPotential(int i, int j, int k, double value);
  int setEpsilonKappaSq(int i, int j, int k, double value);
  // A direction other than 0, 1, 2 writes nothing.
  int setDielGrid(int i, int j, int k, int direction, double value);
  int addGridCharge(int i, int j, int k, double charge);

  // The solvent envelope by the probe convolution, a dielectric constant for every point, the
  // midpoint dielectrics as harmonic means and the diagonal terms of the relaxation.
  int introduceMedium(double solventDielectric, double proteinDielectric, double probe);
  // Appends one slice to "dumpfile.txt".
  int dumpSpaceSlice(int dimension, int grid, int slice);

 private:
  // The solver walks the grids directly.
  friend class CXXCreator;

  double* chargeGrid = nullptr;
  double* solvationGrid = nullptr;
  double* potentialGrid = nullptr;
  double* dielectricGrid = nullptr;
  double* epsilonKappaSqGrid = nullptr;
  double boundaryValue = -1.0;
  double temperature = 300.0;
  double ionicStrength = 0.0;

  // Index of (i, j, k) in the space's own grids, or -1 outside them.
  long long spaceIndex(int i, int j, int k) const;
  // The same, throwing the index error named after the caller outside them.
  long long checkedIndex(int i, int j, int k, const char* caller) const;
  // An index negative or equal to its dimension: the reads answer their fixed values there.
  bool justOutside(int i, int j, int k) const;
  void releaseGrids();
};

#endif
