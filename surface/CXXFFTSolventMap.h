#ifndef QEL_SURFACE_CXXFFTSOLVENTMAP_H
#define QEL_SURFACE_CXXFFTSOLVENTMAP_H

#include <srfftw.h>

#include "qel_export.h"
#include "surface/CXXException.h"

// FFTW 2 comes in two precisions under the same names; this code needs the single one.
static_assert(sizeof(fftw_real) == sizeof(float), "the solvent map needs single-precision FFTW");

// A single-precision grid over a box around a molecule. Atoms are stamped as spheres of
// (radius + probe radius); a Fourier convolution with a probe ball then counts, for every point,
// the possible probe centres within reach: the solvent envelope. Point (i, j, k) is stored at
// k + nz * (j + ny * i) and lies at floatOrigin + gridSpacing * (i, j, k). Errors are raised as
// CXXException.
class QEL_EXPORT SolventMap {
 public:
  // Grid spacing, probe radius, then the box: xMin, xMax, yMin, yMax, zMin, zMax.
  SolventMap(float spacing, float probe, float xMin, float xMax, float yMin, float yMax,
             float zMin, float zMax);
  // No grids at all.
  SolventMap();
  ~SolventMap();
  SolventMap(const SolventMap&) = delete;
  SolventMap& operator=(const SolventMap&) = delete;

  float getSpacing() const { return gridSpacing; }
  float getProbeRadius() const { return probeRadius; }
  int getFloatOrigin(float* out) const;
  int getIntOrigin(int* out) const;
  int getExtent(int* out) const;

  // The indices are checked as one linear index only: an axis index past its end reaches the
  // next row or plane while the point stays inside the grid.
  float getSolidAt3i(int i, int j, int k) const;
  float getSolidAt3iv(int* ijk) const;
  float getDistanceAt3i(int i, int j, int k) const;
  float getDistanceAt3iv(int* ijk) const;

  void setGrid3i(int i, int j, int k, float value);
  void setGrid3iv(int* ijk, float value);
  void setSolidGrid3i(int i, int j, int k, float value);
  void setSolidGrid3iv(int* ijk, float value);
  void setDistanceGrid3i(int i, int j, int k, float value);
  void setDistanceGrid3iv(int* ijk, float value);

  // Stamps one atom of the given radius; return 0.
  int atomAt3d(float x, float y, float z, float radius);
  int atomAt3f(float x, float y, float z, float radius);
  int atomAt3dv(float* centre, float radius);
  int atomAt3fv(float* centre, float radius);

  // The envelope for probe radius r into solidGrid. mode 0 plans and transforms afresh and keeps
  // nothing; mode 1 keeps the plans and the molecule's transform from one call to the next,
  // between prepareForRapidFFT and cleanUpForRapidFFT. smooth non-zero adds a smoothing of
  // radius c. Returns 0.
  int convoluteSolidProbe(float r, int mode, int smooth, float c);
  // 1.0 where a probe of the map's own radius reaches, 0.0 inside the molecular surface.
  int makeDualContactMap();
  // distanceGrid from 2n + 1 probe radii spanning probeRadius -/+ gridSpacing.
  void makeDistMap(int n);
  void prepareForRapidFFT();
  void cleanUpForRapidFFT();

  // The placement steps of the constructor, from the stored box; they touch no grid.
  void positionGrid();
  void optimizeGridDim();

  // Appends x-slice number slice (1 .. nx) to the file "dumpfile": type 1 atomGrid, 2
  // distanceGrid. Returns 0, or 1 for a slice out of range.
  int dumpXSlice(int type, int slice, int width);

 protected:
  int extent[3] = {0, 0, 0};
  float* atomGrid = nullptr;
  float* distanceGrid = nullptr;
  float* solidGrid = nullptr;
  fftw_complex* proteinTransform = nullptr;
  float probeRadius = 0.0f;
  float gridSpacing = 0.0f;
  float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f, zMin = 0.0f, zMax = 0.0f;
  float floatOrigin[3] = {0.0f, 0.0f, 0.0f};
  int intOrigin[3] = {0, 0, 0};
  rfftwnd_plan forwardPlan = nullptr;
  rfftwnd_plan backwardPlan = nullptr;
  int transformReady = 0;
  // distanceGrid holds stamped values that the next convolution turns into depths.
  bool distanceStamped = false;
  // Points the three float grids were allocated with; every access is checked against it.
  long long gridPoints = 0;

  // Linear index of (i, j, k), or -1 when it lies outside the grid.
  long long linearIndex(int i, int j, int k) const;
  // Destroys the plans and frees the transform, whichever are live.
  void releaseTransforms();
};

// The map for callers that cannot use the class: each takes the map first and forwards to the
// member of the same name.
extern "C" {
QEL_EXPORT SolventMap* cSolventMap(float spacing, float probe, float xMin, float xMax, float yMin,
                                   float yMax, float zMin, float zMax);
QEL_EXPORT float cGetProbeRadius(SolventMap* map);
QEL_EXPORT float cGetSpacing(SolventMap* map);
QEL_EXPORT int cGetFloatOrigin(SolventMap* map, float* out);
QEL_EXPORT int cGetIntOrigin(SolventMap* map, int* out);
QEL_EXPORT int cGetExtent(SolventMap* map, int* out);
QEL_EXPORT float cGetSolidAt3i(SolventMap* map, int i, int j, int k);
QEL_EXPORT float cGetSolidAt3iv(SolventMap* map, int* ijk);
QEL_EXPORT float cGetDistanceAt3i(SolventMap* map, int i, int j, int k);
QEL_EXPORT float cGetDistanceAt3iv(SolventMap* map, int* ijk);
QEL_EXPORT int cConvoluteSolidProbe(SolventMap* map, float r, int mode, int smooth, float c);
QEL_EXPORT void cMakeDistMap(SolventMap* map, int n);
QEL_EXPORT int cAtomAt3d(SolventMap* map, float x, float y, float z, float radius);
QEL_EXPORT int cAtomAt3dv(SolventMap* map, float* centre, float radius);
QEL_EXPORT int cAtomAt3f(SolventMap* map, float x, float y, float z, float radius);
QEL_EXPORT int cAtomAt3fv(SolventMap* map, float* centre, float radius);
}

#endif
