/*
 * Finds which points of a regular grid around a set of atoms a spherical solvent probe can reach,
 * using FFT convolution. The constructor places and sizes the grid and marks it open; the atomAt
 * calls then close the points within atom radius plus probe radius of a centre. A convolution
 * counts the open points within a given radius of each point and leaves the outcome in solidGrid,
 * so atoms must be stamped before it runs. FFTW plans and the atoms' transform can be kept between
 * calls, which makeDistMap uses to try many radii. The C functions forward to the same methods.
 */
#include "surface/CXXFFTSolventMap.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <locale>
#include <memory>
#include <new>
#include <sstream>
#include <string>

namespace {

const char* const kBadParameters =
    "ERROR: SolventMap, negative probeRadius or gridSpacing - check parameter list?\n";
const char* const kBadDimension =
    "ERROR in: SolventMap::SolventMap(...) - zero or negative map dimension";
const char* const kNoGridMemory =
    " ERROR: in: SolventMap::SolventMap(...) - Could not reserve suffiecent memory for grid";
const char* const kNoWorkMemory =
    " ERROR (SolventMap::convoluteSphere() ): could not reserve suffiecent memory !";

// Beyond this a grid would take over 3 GB once the solver's grids are added.
const long long kMaxGridPoints = 1LL << 25;
// Placement values are truncated to int; anything beyond this could not become a grid anyway.
const float kMaxPlacement = 1.0e9f;

// FFTW_ESTIMATE chooses a plan without timing trial transforms, so planning stays cheap even for a
// plan used once.
const int kPlanFlags = FFTW_ESTIMATE | FFTW_USE_WISDOM;

void Say(const std::string& text) { std::cout << text << std::flush; }

// The classic locale keeps a decimal point and no digit grouping in the numbers, whatever global
// locale the host program has set.
std::ostringstream Text() {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  return s;
}

// Truncation towards zero that saturates instead of overflowing; NaN gives 0.
int TruncSaturated(float v) {
  if (!(v == v)) return 0;
  if (v > kMaxPlacement) return static_cast<int>(kMaxPlacement);
  if (v < -kMaxPlacement) return -static_cast<int>(kMaxPlacement);
  return static_cast<int>(v);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Truncation of one placement step; a value an int cannot hold means a grid too large.
int TruncPlacement(float v) {
  // Written as a negation so that NaN, which fails both comparisons, is refused as well.
  if (!(v > -kMaxPlacement && v < kMaxPlacement)) throw CXXException(kNoGridMemory);
  return static_cast<int>(v);
}

void CheckParameters(float spacing, float probe, const float* box) {
  // A zero probe is accepted; a zero spacing is not, because placement divides by it.
  bool good = std::isfinite(spacing) && spacing > 0.0f && std::isfinite(probe) && probe >= 0.0f;
  for (int n = 0; n < 6; ++n) good = good && std::isfinite(box[n]);
  if (!good) throw CXXException(kBadParameters);
}

// Gives null instead of throwing when memory runs out, so the caller must test the pointer. The
// elements are uninitialised.
template <typename T>
std::unique_ptr<T[]> Allocate(long long n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(n)]);
}

// The ball (or cone kernel) around grid point (0, 0, 0), wrapped periodically: value(d) at every
// offset closer than radius, written at its eight mirror images.
template <typename Value>
void PeriodicBall(float* grid, const int* n, float spacing, float radius, Value value) {
  const float s2 = spacing * spacing;
  // A radius of 0 writes nothing, since no squared distance is below 0; value is then not called
  // and the cone kernel does not divide by its radius.
  const float r2 = radius * radius;
  for (int i = 0; i < n[0]; ++i) {
    // Distances only grow along each loop, so the first offset outside ends it.
    if (!(s2 * static_cast<float>(1LL * i * i) < r2)) break;
    for (int j = 0; j < n[1]; ++j) {
      if (!(s2 * static_cast<float>(1LL * i * i + 1LL * j * j) < r2)) break;
      for (int k = 0; k < n[2]; ++k) {
        const float d2 = s2 * static_cast<float>(1LL * i * i + 1LL * j * j + 1LL * k * k);
        if (!(d2 < r2)) break;
        const float v = value(d2);
        // (n - i) % n is where offset -i lands on the periodic grid, and the remainder sends 0
        // back to 0. With n = 8, offset 3 is written at 3 and 5.
        const int is[2] = {i, (n[0] - i) % n[0]};
        const int js[2] = {j, (n[1] - j) % n[1]};
        const int ks[2] = {k, (n[2] - k) % n[2]};
        for (int a : is) {
          for (int b : js) {
            for (int c : ks) {
              grid[c + static_cast<long long>(n[2]) * (b + static_cast<long long>(n[1]) * a)] = v;
            }
          }
        }
      }
    }
  }
}

// product = product x factor / n, both parts from the factors as they were before.
void MultiplyInto(fftw_complex* product, const fftw_complex* factor, long long m, float n) {
  for (long long p = 0; p < m; ++p) {
    // A forward and a backward FFTW transform together multiply by the number of points; the
    // division by n cancels that.
    const float re = product[p].re, im = product[p].im;
    product[p].re = (re * factor[p].re - im * factor[p].im) / n;
    product[p].im = (re * factor[p].im + im * factor[p].re) / n;
  }
}

}  // namespace

SolventMap::SolventMap(float spacing, float probe, float xMin_, float xMax_, float yMin_,
                       float yMax_, float zMin_, float zMax_)
    : probeRadius(probe),
      gridSpacing(spacing),
      xMin(xMin_),
      xMax(xMax_),
      yMin(yMin_),
      yMax(yMax_),
      zMin(zMin_),
      zMax(zMax_),
      transformReady(1) {
  const float box[6] = {xMin, xMax, yMin, yMax, zMin, zMax};
  CheckParameters(gridSpacing, probeRadius, box);
  positionGrid();
  for (int axis = 0; axis < 3; ++axis) {
    if (extent[axis] <= 0) throw CXXException(kBadDimension);
  }
  // Counted before the sizing, which could otherwise run long on an absurd axis, and after it.
  auto points = [this] {
    long long n = 1;
    for (int axis = 0; axis < 3; ++axis) {
      // n is at most 2^25 before each multiplication and an extent fits an int, so the long long
      // product cannot overflow.
      n *= extent[axis];
      if (n > kMaxGridPoints) throw CXXException(kNoGridMemory);
    }
    return n;
  };
  points();
  optimizeGridDim();
  const long long n = points();

  // Local owners hold the grids until all three exist: a constructor that throws does not run the
  // destructor, so raw members would leak.
  std::unique_ptr<float[]> atoms = Allocate<float>(n);
  std::unique_ptr<float[]> distances = Allocate<float>(n);
  std::unique_ptr<float[]> solid = Allocate<float>(n);
  if (!atoms || !distances || !solid) throw CXXException(kNoGridMemory);
  atomGrid = atoms.release();
  distanceGrid = distances.release();
  solidGrid = solid.release();
  // Must be set before the loops below, because linearIndex compares with it and the setters throw
  // on an index outside it.
  gridPoints = n;
  for (int i = 0; i < extent[0]; ++i) {
    for (int j = 0; j < extent[1]; ++j) {
      for (int k = 0; k < extent[2]; ++k) {
        // 1 means open, a place where the probe's centre may lie; atomAt3d sets 0. In
        // distanceGrid, 0 means that no atom has touched the point.
        setGrid3i(i, j, k, 1.0f);
        setDistanceGrid3i(i, j, k, 0.0f);
        setSolidGrid3i(i, j, k, 0.0f);
      }
    }
  }
}

SolventMap::SolventMap() = default;

SolventMap::~SolventMap() {
  releaseTransforms();
  delete[] atomGrid;
  delete[] solidGrid;
  delete[] distanceGrid;
}

// Grid point i on an axis lies at the float origin plus i spacings; the integer origin is the same
// corner counted in spacings. The array needs room for three values.
int SolventMap::getFloatOrigin(float* out) const {
  for (int axis = 0; axis < 3; ++axis) out[axis] = floatOrigin[axis];
  return 0;
}

int SolventMap::getIntOrigin(int* out) const {
  for (int axis = 0; axis < 3; ++axis) out[axis] = intOrigin[axis];
  return 0;
}

int SolventMap::getExtent(int* out) const {
  for (int axis = 0; axis < 3; ++axis) out[axis] = extent[axis];
  return 0;
}

// k varies fastest, the row-major order rfftw3d_create_plan(nx, ny, nz) expects, so the grids go
// to the transforms without reordering. With extents 4, 4, 4, point (1, 2, 3) is 3 + 4 * (2 + 4 *
// 1) = 27. An offset outside the grid gives -1.
long long SolventMap::linearIndex(int i, int j, int k) const {
  const long long index =
      k + static_cast<long long>(extent[2]) * (j + static_cast<long long>(extent[1]) * i);
  return index >= 0 && index < gridPoints ? index : -1;
}

// After a plain convolution this is a count of open points, where 0 means solid; after a smoothed
// one the sense is reversed and the value grows into the solid.
float SolventMap::getSolidAt3i(int i, int j, int k) const {
  const long long index = linearIndex(i, j, k);
  if (index < 0) throw CXXException("ERROR in: SolventMap::getSolidAt3i(...) - index error");
  return solidGrid[index];
}

float SolventMap::getSolidAt3iv(int* ijk) const { return getSolidAt3i(ijk[0], ijk[1], ijk[2]); }

// The meaning depends on the last step: raw stamps after atomAt3d, depths after a convolution,
// probe distances after makeDistMap.
float SolventMap::getDistanceAt3i(int i, int j, int k) const {
  const long long index = linearIndex(i, j, k);
  if (index < 0) throw CXXException("ERROR in: SolventMap::getDistanceAtd3i(...) - index error");
  return distanceGrid[index];
}

float SolventMap::getDistanceAt3iv(int* ijk) const {
  return getDistanceAt3i(ijk[0], ijk[1], ijk[2]);
}

void SolventMap::setGrid3i(int i, int j, int k, float value) {
  const long long index = linearIndex(i, j, k);
  if (index < 0) throw CXXException("ERROR in: SolventMap::setGrid3i(...) - index error");
  atomGrid[index] = value;
}

void SolventMap::setGrid3iv(int* ijk, float value) { setGrid3i(ijk[0], ijk[1], ijk[2], value); }

void SolventMap::setSolidGrid3i(int i, int j, int k, float value) {
  const long long index = linearIndex(i, j, k);
  if (index < 0) throw CXXException("ERROR in: SolventMap::setGridSolid3i(...) - index error");
  solidGrid[index] = value;
}

void SolventMap::setSolidGrid3iv(int* ijk, float value) {
  setSolidGrid3i(ijk[0], ijk[1], ijk[2], value);
}

void SolventMap::setDistanceGrid3i(int i, int j, int k, float value) {
  const long long index = linearIndex(i, j, k);
  if (index < 0) throw CXXException("ERROR in: SolventMap::setDistanceGrid3i(...) - index error");
  distanceGrid[index] = value;
}

void SolventMap::setDistanceGrid3iv(int* ijk, float value) {
  setDistanceGrid3i(ijk[0], ijk[1], ijk[2], value);
}

// Closes grid points nearer than radius + probeRadius to the centre and stores 100 - depth below
// that sphere, so that 0 can still mean untouched. With radius 1.8 and probe 1.6, a point 3.0 from
// the centre has depth 0.4 and is stamped 99.6.
int SolventMap::atomAt3d(float x, float y, float z, float radius) {
  if (gridPoints == 0) return 0;
  const float centre[3] = {x, y, z};
  const float s = gridSpacing;
  const float R = radius + probeRadius;
  const float Rg = R / s;
  const float Rg2 = Rg * Rg;
  // Stamps below this lie within the atom's own radius, the others in the probe-wide layer around
  // it. For probe 1.6 the limit is 98.4.
  const float shell = 100.0f - probeRadius;
  float g[3];
  int lo[3], hi[3];
  for (int axis = 0; axis < 3; ++axis) {
    g[axis] = (centre[axis] - floatOrigin[axis]) / s;
    const int top = extent[axis] - 1;
    // The extra step on each side makes up for truncation: g = 10.3 and Rg = 2.8 give 6 up to but
    // not including 14. As the upper bound is exclusive, the last plane of each axis is not
    // stamped.
    lo[axis] = Clamp(TruncSaturated(g[axis] - Rg) - 1, 0, top);
    hi[axis] = Clamp(TruncSaturated(g[axis] + Rg) + 1, 0, top);
  }
  distanceStamped = true;
  for (int i = lo[0]; i < hi[0]; ++i) {
    const float di = static_cast<float>(i) - g[0];
    for (int j = lo[1]; j < hi[1]; ++j) {
      const float dj = static_cast<float>(j) - g[1];
      const long long row = static_cast<long long>(extent[2]) * (j + static_cast<long long>(extent[1]) * i);
      for (int k = lo[2]; k < hi[2]; ++k) {
        const float dk = static_cast<float>(k) - g[2];
        const float d2 = di * di + dj * dj + dk * dk;
        if (!(d2 < Rg2)) continue;
        const long long index = row + k;
        atomGrid[index] = 0.0f;
        const float depth = R - std::sqrt(d2) * s;
        const float f = 100.0f - depth;
        float& cur = distanceGrid[index];
        // A first touch takes the stamp, and inside an atom the smaller stamp, the greater depth,
        // wins. A point in the outer layers of two atoms becomes 200 unless an atom covers it:
        // with the limit at 98.4, 99.6 followed by 99.0 gives 200, and a later 97.6 replaces that.
        if (cur <= 0.1f) {
          cur = f;
        } else if (cur < shell) {
          if (f < cur) cur = f;
        } else {
          cur = f < shell ? f : 200.0f;
        }
      }
    }
  }
  return 0;
}

int SolventMap::atomAt3f(float x, float y, float z, float radius) {
  return atomAt3d(x, y, z, radius);
}

int SolventMap::atomAt3dv(float* centre, float radius) {
  return atomAt3d(centre[0], centre[1], centre[2], radius);
}

int SolventMap::atomAt3fv(float* centre, float radius) {
  return atomAt3d(centre[0], centre[1], centre[2], radius);
}

// Clearing the pointers lets this run again without freeing twice, and tells the next convolution
// that nothing is kept.
void SolventMap::releaseTransforms() {
  if (forwardPlan) rfftwnd_destroy_plan(forwardPlan);
  if (backwardPlan) rfftwnd_destroy_plan(backwardPlan);
  delete[] proteinTransform;
  forwardPlan = nullptr;
  backwardPlan = nullptr;
  proteinTransform = nullptr;
}

// Counts the open points within r of each point by multiplying transforms instead of looping over
// the ball. Mode 0 builds the plans and the atoms' transform and drops them at the end; another
// mode keeps them for later calls. Atoms stamped in between are then not seen until
// prepareForRapidFFT or a mode 0 call forces a rebuild.
int SolventMap::convoluteSolidProbe(float r, int mode, int smooth, float c) {
  if (gridPoints == 0) return 0;
  const int nx = extent[0], ny = extent[1], nz = extent[2];
  const long long N = gridPoints;
  // The spectrum of real data is symmetric, so FFTW stores only nz / 2 + 1 values along the last
  // axis.
  const long long M = static_cast<long long>(nx) * ny * (nz / 2 + 1);
  const float fN = static_cast<float>(N);
  // Plans and transform left from an earlier series count only while all three are there and
  // no prepareForRapidFFT asked for them anew.
  const bool live = forwardPlan && backwardPlan && proteinTransform;
  const bool fresh = mode == 0 || transformReady == 0 || !live;

  std::unique_ptr<float[]> probeMap = Allocate<float>(N);
  std::unique_ptr<fftw_complex[]> probeTransform = Allocate<fftw_complex>(M);
  std::unique_ptr<fftw_complex[]> product = Allocate<fftw_complex>(M);
  if (fresh) {
    releaseTransforms();
    proteinTransform = new (std::nothrow) fftw_complex[static_cast<size_t>(M)];
    Say("Making new FFTGrid \n");
  }
  if (!probeMap || !probeTransform || !product || !proteinTransform) {
    throw CXXException(kNoWorkMemory);
  }
  if (fresh) {
    backwardPlan = rfftw3d_create_plan(nx, ny, nz, FFTW_COMPLEX_TO_REAL, kPlanFlags);
    forwardPlan = rfftw3d_create_plan(nx, ny, nz, FFTW_REAL_TO_COMPLEX, kPlanFlags);
    if (!backwardPlan || !forwardPlan) {
      releaseTransforms();
      throw CXXException(kNoWorkMemory);
    }
  }
  {
    std::ostringstream s = Text();
    s << "FFTW plans created " << static_cast<const void*>(forwardPlan) << "\n";
    Say(s.str());
  }

  std::fill(probeMap.get(), probeMap.get() + N, 0.0f);
  PeriodicBall(probeMap.get(), extent, gridSpacing, r, [](float) { return 1.0f; });
  Say("FFTW Probe map generated\n");

  const fftw_complex zero = {0.0f, 0.0f};
  if (fresh) std::fill(proteinTransform, proteinTransform + M, zero);
  std::fill(probeTransform.get(), probeTransform.get() + M, zero);
  std::fill(product.get(), product.get() + M, zero);
  Say("FFTW intermediate and target arrays emptied\n");

  rfftwnd_one_real_to_complex(forwardPlan, probeMap.get(), probeTransform.get());
  Say("FFTW Probe fourier transformed\n");
  if (fresh) {
    rfftwnd_one_real_to_complex(forwardPlan, atomGrid, proteinTransform);
    transformReady = 1;
  }
  Say("FFTW Protein fourier transformed\n");

  // A product of spectra is a convolution of the grids, wrapped at the edges. The ball is
  // symmetric, so each point collects the open points around it.
  for (long long p = 0; p < M; ++p) {
    const fftw_complex a = probeTransform[p], b = proteinTransform[p];
    product[p].re = (a.re * b.re - a.im * b.im) / fN;
    product[p].im = (a.re * b.im + a.im * b.re) / fN;
  }
  Say("FFTW Convolution effected\n");

  // Freed before smoothing or the result asks for more, which lowers the peak memory.
  probeMap.reset();
  probeTransform.reset();
  Say("Probe space freed\n");

  if (smooth) {
    std::unique_ptr<fftw_complex[]> kernelTransform = Allocate<fftw_complex>(M);
    std::unique_ptr<float[]> kernel = Allocate<float>(N);
    if (!kernelTransform || !kernel) throw CXXException(kNoWorkMemory);
    // The complex-to-real transform overwrites its input: only the product is ever fed to it.
    std::fill(solidGrid, solidGrid + N, 0.0f);
    rfftwnd_one_complex_to_real(backwardPlan, product.get(), solidGrid);
    // Turns the sense round: a point with no open point within r becomes 1, the solid, and the
    // rest 0. The tolerance allows for rounding noise around a count of 0.
    for (long long p = 0; p < N; ++p) solidGrid[p] = solidGrid[p] < 0.001f ? 1.0f : 0.0f;
    std::fill(kernelTransform.get(), kernelTransform.get() + M, zero);
    std::fill(product.get(), product.get() + M, zero);
    rfftwnd_one_real_to_complex(forwardPlan, solidGrid, product.get());
    {
      std::ostringstream s = Text();
      s << "Smoothing by " << c << " " << c * c << "\n";
      Say(s.str());
    }
    std::fill(kernel.get(), kernel.get() + N, 0.0f);
    // The cone weighs a neighbour 1 at distance 0, falling to 0 at c, so points near the surface
    // get intermediate sums. With c = 2, a neighbour at distance 0.5 counts 0.75.
    PeriodicBall(kernel.get(), extent, gridSpacing, c,
                 [c](float d2) { return 1.0f - std::sqrt(d2) / c; });
    rfftwnd_one_real_to_complex(forwardPlan, kernel.get(), kernelTransform.get());
    MultiplyInto(product.get(), kernelTransform.get(), M, fN);
  }

  // The backward plan must stay, as the last transform below still needs it.
  if (mode == 0) {
    delete[] proteinTransform;
    proteinTransform = nullptr;
    rfftwnd_destroy_plan(forwardPlan);
    forwardPlan = nullptr;
  }
  std::unique_ptr<float[]> result = Allocate<float>(N);
  if (!result) {
    if (mode == 0) releaseTransforms();
    throw CXXException(kNoWorkMemory);
  }
  std::fill(result.get(), result.get() + N, 0.0f);
  rfftwnd_one_complex_to_real(backwardPlan, product.get(), result.get());
  if (mode == 0) {
    rfftwnd_destroy_plan(backwardPlan);
    backwardPlan = nullptr;
  }
  product.reset();

  // Stamped values become depths once; a later convolution leaves the depths alone.
  if (distanceStamped) {
    for (long long p = 0; p < N; ++p) {
      const float v = distanceGrid[p];
      // 99.6 becomes depth 0.4 and 200 becomes -100, the mark of overlapping outer layers. Doing
      // it twice would turn 0.4 back into 99.6, hence the flag.
      distanceGrid[p] = v < 0.1f ? 0.0f : 100.0f - v;
    }
    distanceStamped = false;
  }

  for (long long p = 0; p < N; ++p) {
    // An unsmoothed count is a whole number, so rounding removes the transform's noise and makes 0
    // exact, which the comparison in makeDistMap needs. Smoothed sums are fractional and are only
    // scaled.
    solidGrid[p] = smooth ? static_cast<float>(probeRadius / 2.87 * result[p])
                          : static_cast<float>(std::floor(result[p] + 0.5));
  }
  return 0;
}

// Reduces the counts to 1 where a probe at a permitted position covers the point and 0 where none
// does. Points that atomAt3d closed in an atom's outer layer thus become open again where a probe
// fits.
int SolventMap::makeDualContactMap() {
  convoluteSolidProbe(probeRadius, 0, 0, 0.0f);
  for (long long p = 0; p < gridPoints; ++p) {
    if (solidGrid[p] > 0.0f) solidGrid[p] = 1.0f;
  }
  return 0;
}

// Sets distanceGrid to the smallest tested radius that reaches an open point, an approximate
// distance to the nearest permitted probe centre. The 2n + 1 radii run from p - s to p + s: n = 2,
// p = 1.6 and s = 1 test 0.6, 1.1, 1.6, 2.1 and 2.6.
void SolventMap::makeDistMap(int n) {
  if (n < 1) return;
  const float s = gridSpacing, p = probeRadius;
  const long long N = gridPoints;
  // Makes the first convolution transform the current atoms; the rest of the series reuses that
  // transform.
  transformReady = 0;
  // Only two neighbouring envelopes are ever compared, so the series keeps the previous one
  // and the radii found so far rather than every envelope.
  std::unique_ptr<float[]> previous = Allocate<float>(N);
  std::unique_ptr<float[]> found = Allocate<float>(N);
  if (N > 0 && (!previous || !found)) throw CXXException(kNoWorkMemory);
  std::fill(previous.get(), previous.get() + N, 0.0f);
  std::fill(found.get(), found.get() + N, 0.0f);
  const float step = s / static_cast<float>(n);
  for (int m = 0; m <= 2 * n; ++m) {
    const float r = p - s + static_cast<float>(m) * step;
    {
      std::ostringstream text = Text();
      text << m + 1 << " FFT: Now testing: rProbe = " << r << "\n";
      Say(text.str());
    }
    convoluteSolidProbe(r, 1, 0, 0.0f);
    for (long long q = 0; q < N; ++q) {
      // As the ball grows, a point once reached stays reached, so the change from 0 marks the
      // smallest radius that does it.
      if (solidGrid[q] > 0.0f && previous[q] == 0.0f) found[q] = r;
      previous[q] = solidGrid[q];
    }
  }
  // Points that no tested radius reached get one value beyond the largest radius: 4.6 for p = 1.6
  // and s = 1.
  const float deepest = 3.0f * s + p;
  for (long long q = 0; q < N; ++q) distanceGrid[q] = found[q] == 0.0f ? deepest : found[q];
  // Mode 1 kept the plans and the transform, so they are freed here. solidGrid still holds the
  // counts for the last radius, p + s.
  cleanUpForRapidFFT();
}

// Frees nothing itself: the next convolution sees the flag, releases what is kept and rebuilds it
// from the current atomGrid.
void SolventMap::prepareForRapidFFT() { transformReady = 0; }

void SolventMap::cleanUpForRapidFFT() {
  transformReady = 0;
  releaseTransforms();
  std::cout << "FFTGrid obliterated, Plan gone -  SNAFU" << std::endl;
}

// Widens the box by two probe radii and about a spacing at each end. With probe 1.5, spacing 1 and
// a box from -10.2 to 10.2, the widened ends are -13.2 and 13.2, the points run from -15 to 15,
// and their 31 become 32.
void SolventMap::positionGrid() {
  const float box[6] = {xMin, xMax, yMin, yMax, zMin, zMax};
  CheckParameters(gridSpacing, probeRadius, box);
  const float s = gridSpacing, p = probeRadius;
  for (int axis = 0; axis < 3; ++axis) {
    const float lo = box[2 * axis] - 2.0f * p;
    const float hi = box[2 * axis + 1] + 2.0f * p;
    const float a = lo / s - 1.0f;
    // Truncation moves a negative value inwards, so a negative lower end gets one more step down;
    // the upper end mirrors this for values from 0 up.
    const int origin = lo < 0.0f ? TruncPlacement(a - 1.0f) : TruncPlacement(a);
    const float b = hi / s + 1.0f;
    const int top = hi < 0.0f ? TruncPlacement(b) : TruncPlacement(b + 1.0f);
    // Both ends lie within 1e9 of zero, so the count fits an int.
    long long n = static_cast<long long>(top) - origin + 1;
    if (n % 2 != 0) ++n;
    intOrigin[axis] = origin;
    extent[axis] = static_cast<int>(n);
    floatOrigin[axis] = static_cast<float>(origin) * s;
  }
}

// Grows each axis until its count has no prime factor but 2, 3, 5, 7 and 11, sizes FFTW handles
// fast. Adding two points and moving the origin back by one extends both ends equally: 26 = 2 * 13
// becomes 28 = 2 * 2 * 7.
void SolventMap::optimizeGridDim() {
  static const int kFactors[] = {11, 7, 5, 3, 2};
  for (int axis = 0; axis < 3; ++axis) {
    if (extent[axis] <= 0) continue;
    for (;;) {
      int rest = extent[axis];
      for (int f : kFactors) {
        while (rest % f == 0) rest /= f;
      }
      if (rest == 1) break;
      extent[axis] += 2;
      intOrigin[axis] -= 1;
      floatOrigin[axis] = static_cast<float>(intOrigin[axis]) * gridSpacing;
    }
  }
}

// Appends one plane to dumpfile in the working directory, y down and z across. slice counts from
// 1. Returns 1 when the file cannot be opened or the slice is out of range.
int SolventMap::dumpXSlice(int type, int slice, int width) {
  std::ofstream out("dumpfile", std::ios::app);
  if (!out) return 1;
  out.imbue(std::locale::classic());
  if (slice < 1 || slice > extent[0]) {
    out << "ERROR: Slice Nr outside of range\n";
    return 1;
  }
  out << "\nAtomGrid: Slicing through 3D grid at x= " << slice
      << ". Directions: (horizontal/vetical)  <-> (z/y): \n\n";
  // Two significant digits, not two decimals: a stamp of 97.6 prints as 98.
  out << std::setprecision(2);
  const float* grid = type == 1 ? atomGrid : (type == 2 ? distanceGrid : nullptr);
  for (int j = 0; j < extent[1]; ++j) {
    if (j > 0) out << "\n\n";
    if (!grid) continue;
    for (int k = 0; k < extent[2]; ++k) {
      const long long index = linearIndex(slice - 1, j, k);
      if (index < 0) continue;
      // setw holds for one output only, so it is repeated for each value.
      out << std::setw(width) << grid[index];
    }
  }
  out << "\n\n";
  return 0;
}

extern "C" {

// The map comes from new and belongs to the caller. The functions below dereference the pointer at
// once, so it must not be null.
SolventMap* cSolventMap(float spacing, float probe, float xMin, float xMax, float yMin, float yMax,
                        float zMin, float zMax) {
  return new SolventMap(spacing, probe, xMin, xMax, yMin, yMax, zMin, zMax);
}

float cGetProbeRadius(SolventMap* map) { return map->getProbeRadius(); }
float cGetSpacing(SolventMap* map) { return map->getSpacing(); }
int cGetFloatOrigin(SolventMap* map, float* out) { return map->getFloatOrigin(out); }
int cGetIntOrigin(SolventMap* map, int* out) { return map->getIntOrigin(out); }
int cGetExtent(SolventMap* map, int* out) { return map->getExtent(out); }
float cGetSolidAt3i(SolventMap* map, int i, int j, int k) { return map->getSolidAt3i(i, j, k); }
float cGetSolidAt3iv(SolventMap* map, int* ijk) { return map->getSolidAt3iv(ijk); }
float cGetDistanceAt3i(SolventMap* map, int i, int j, int k) {
  return map->getDistanceAt3i(i, j, k);
}
float cGetDistanceAt3iv(SolventMap* map, int* ijk) { return map->getDistanceAt3iv(ijk); }
int cConvoluteSolidProbe(SolventMap* map, float r, int mode, int smooth, float c) {
  return map->convoluteSolidProbe(r, mode, smooth, c);
}
void cMakeDistMap(SolventMap* map, int n) { map->makeDistMap(n); }
// Atoms must be added before the convolution or distance map that is to include them.
int cAtomAt3d(SolventMap* map, float x, float y, float z, float radius) {
  return map->atomAt3d(x, y, z, radius);
}
int cAtomAt3dv(SolventMap* map, float* centre, float radius) {
  return map->atomAt3dv(centre, radius);
}
int cAtomAt3f(SolventMap* map, float x, float y, float z, float radius) {
  return map->atomAt3f(x, y, z, radius);
}
int cAtomAt3fv(SolventMap* map, float* centre, float radius) {
  return map->atomAt3fv(centre, radius);
}
}
