/*
 * Holds the grids of a finite-difference electrostatics calculation and fills the dielectric ones.
 * Spheres and charges are entered first; introduceMedium then turns the solid grid into one
 * dielectric constant per point, averages these into midpoint values and sums the midpoints into
 * the diagonal terms. The boundary value has to be set before that step, and so do ionic strength
 * and temperature, because the setters only store their numbers and recompute nothing. Point
 * access shares one index calculation, and index errors travel as CXXException.
 */
#include "surface/CXXSpace.h"

#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <locale>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "surface/CXXException.h"

namespace {

// Off the grid's faces the midpoint dielectrics count as water.
const double kOutsideDielectric = 78.0;

// The classic locale keeps the decimal point and leaves out digit grouping, whatever global locale
// the host program has set.
std::ostringstream Text() {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  return s;
}

void Say(const std::string& text) { std::cout << text << std::flush; }

// Marked noreturn so that callers can use the index directly after the check, with no return value
// needed on the failing path.
[[noreturn]] void IndexError(const char* what) {
  throw CXXException(std::string("ERROR in: CXXSpace::") + what + " - index error");
}

}  // namespace

// The base class takes the spacing first and the probe second, the reverse of this constructor, so
// the two are swapped in the call.
CXXSpace::CXXSpace(float probe, float spacing, float xMin_, float xMax_, float yMin_, float yMax_,
                   float zMin_, float zMax_)
    : SolventMap(spacing, probe, xMin_, xMax_, yMin_, yMax_, zMin_, zMax_) {
  try {
    boundaryValue = -1.0;
    temperature = 300.0;
    ionicStrength = 0.0;
    // The nothrow form yields null instead of std::bad_alloc, so one test after the five requests
    // covers them all and the failure leaves as a CXXException. The trailing parentheses set every
    // element to zero.
    const size_t n = static_cast<size_t>(gridPoints);
    // Every grid starts at zero; the diagonal terms come from introduceMedium.
    chargeGrid = new (std::nothrow) double[n]();
    solvationGrid = new (std::nothrow) double[n]();
    potentialGrid = new (std::nothrow) double[n]();
    dielectricGrid = new (std::nothrow) double[4 * n]();
    epsilonKappaSqGrid = new (std::nothrow) double[n]();
    if (!chargeGrid || !solvationGrid || !potentialGrid || !dielectricGrid ||
        !epsilonKappaSqGrid) {
      throw CXXException(" ERROR: (CXXSpace::CXXSpace()) :Could not reserve suffiecent memory !\n");
    }
    std::ostringstream s = Text();
    s << "Generated Space:\t\nReal origin\t\tx: " << floatOrigin[0] << " y: " << floatOrigin[1]
      << " z: " << floatOrigin[2] << "\t\t\t\t\t\nGrid dimensions   i: " << extent[0]
      << " j: " << extent[1] << " k: " << extent[2] << "\t\t\t\t\t\nGrid spacing: " << spacing
      << " \nProbeRadius: " << probe << "\n";
    Say(s.str());
  } catch (CXXException& e) {
    // A constructor that throws never gets its destructor run, so whatever was allocated before
    // the failure has to be released here.
    releaseGrids();
    e.Report();
    throw CXXException(e);
  }
}

CXXSpace::CXXSpace() = default;

CXXSpace::~CXXSpace() { releaseGrids(); }

// delete[] accepts null, so a partly built or default-constructed object can pass through. The
// pointers are nulled because spaceIndex reads a null chargeGrid as the sign that there are no
// grids.
void CXXSpace::releaseGrids() {
  delete[] chargeGrid;
  delete[] solvationGrid;
  delete[] potentialGrid;
  delete[] dielectricGrid;
  delete[] epsilonKappaSqGrid;
  chargeGrid = solvationGrid = potentialGrid = dielectricGrid = epsilonKappaSqGrid = nullptr;
}

// A value of -1.0 means unset: getBoundaryMap then refuses points inside the grid, and
// introduceMedium fails at its first point.
int CXXSpace::defineBoundaryConditions(double value) {
  boundaryValue = value;
  return 0;
}

int CXXSpace::setSolventParameters(double ionicStrength_, double temperature_) {
  ionicStrength = ionicStrength_;
  temperature = temperature_;
  return 0;
}

// The sphere goes to the solvent map in single precision. Add spheres before introduceMedium, as
// the midpoint dielectrics and diagonal terms are computed there and do not follow later
// additions.
int CXXSpace::addDielectricSphere(double x, double y, double z, double radius) {
  return atomAt3d(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                  static_cast<float>(radius));
}

CXXCoord CXXSpace::getOrigin() const {
  return CXXCoord(floatOrigin[0], floatOrigin[1], floatOrigin[2], 0.0);
}

CXXCoord CXXSpace::getSpaceSpanningVectorX() const { return CXXCoord(gridSpacing, 0.0, 0.0, 0.0); }
CXXCoord CXXSpace::getSpaceSpanningVectorY() const { return CXXCoord(0.0, gridSpacing, 0.0, 0.0); }
CXXCoord CXXSpace::getSpaceSpanningVectorZ() const { return CXXCoord(0.0, 0.0, gridSpacing, 0.0); }

// The arithmetic is done in long long so that large extents do not overflow an int. With extents
// 4, 5 and 6, point (1, 2, 3) gives 1 + 4 * (2 + 5 * 3) = 69.
long long CXXSpace::spaceIndex(int i, int j, int k) const {
  if (!chargeGrid) return -1;
  const long long index =
      i + static_cast<long long>(extent[0]) * (j + static_cast<long long>(extent[1]) * k);
  return index >= 0 && index < gridPoints ? index : -1;
}

long long CXXSpace::checkedIndex(int i, int j, int k, const char* caller) const {
  const long long index = spaceIndex(i, j, k);
  if (index < 0) IndexError(caller);
  return index;
}

// On the high side this matches the plane at the extent itself and nothing further out; indices
// beyond it go on to the linear index check. Stencils that reach one step over a face therefore
// need no special cases.
bool CXXSpace::justOutside(int i, int j, int k) const {
  return i < 0 || j < 0 || k < 0 || i == extent[0] || j == extent[1] || k == extent[2];
}

double CXXSpace::getGridCharge(int i, int j, int k) {
  if (justOutside(i, j, k)) return 0.0;
  const long long index = checkedIndex(i, j, k, "getGridCharge");
  return chargeGrid[index];
}

double CXXSpace::getGridSolvationParameter(int i, int j, int k) {
  if (justOutside(i, j, k)) return 0.0;
  const long long index = checkedIndex(i, j, k, "getGridSolvationParameter");
  return solvationGrid[index];
}

double CXXSpace::getPotential(int i, int j, int k) {
  if (justOutside(i, j, k)) return 0.0;
  const long long index = checkedIndex(i, j, k, "getPotential");
  return potentialGrid[index];
}

double CXXSpace::getEpsilonKappaSq(int i, int j, int k) {
  if (justOutside(i, j, k)) {
    // The fixed answer is itself an element of the grid, so the grid has to exist even for a read
    // outside it.
    if (!epsilonKappaSqGrid) IndexError("getEpsilonKappa");
    return epsilonKappaSqGrid[0];
  }
  const long long index = checkedIndex(i, j, k, "getEpsilonKappa");
  return epsilonKappaSqGrid[index];
}

// Only the low sides get the fixed answer, because a midpoint is stored at its lower point: the
// one across the low x face belongs to i = -1, while the one across the high face is stored at the
// last point.
double CXXSpace::getDielGrid(int i, int j, int k, int direction) {
  if (i < 0 || j < 0 || k < 0 || direction < 0 || direction > 2) return kOutsideDielectric;
  const long long index = checkedIndex(i, j, k, "getDielGrid");
  return dielectricGrid[4 * index + direction];
}

double CXXSpace::getBoundaryMap(int i, int j, int k) {
  if (justOutside(i, j, k)) return boundaryValue;
  if (spaceIndex(i, j, k) < 0) IndexError("getBoundaryMap");
  // This test comes after the one for outside points, so while the value is unset a read outside
  // the grid returns the -1.0 itself and only a read inside throws.
  if (boundaryValue == -1.0) {
    throw CXXException("ERROR in: CXXSpace::getBoundaryMap - no boundary conditions set");
  }
  // The solid grid runs k fastest, so the linear index checked above does not fit it and the base
  // class has to work out its own.
  return getSolidAt3i(i, j, k);
}

int CXXSpace::setChargeGrid(int i, int j, int k, double value) {
  const long long index = checkedIndex(i, j, k, "setChargeGrid");
  chargeGrid[index] = value;
  return 0;
}

int CXXSpace::setSolvationGrid(int i, int j, int k, double value) {
  const long long index = checkedIndex(i, j, k, "setSolvationGrid");
  solvationGrid[index] = value;
  return 0;
}

int CXXSpace::setPotential(int i, int j, int k, double value) {
  const long long index = checkedIndex(i, j, k, "setPotential");
  potentialGrid[index] = value;
  return 0;
}

int CXXSpace::setEpsilonKappaSq(int i, int j, int k, double value) {
  const long long index = checkedIndex(i, j, k, "setepsilonKappaSq");
  epsilonKappaSqGrid[index] = value;
  return 0;
}

// A bad direction returns before the index is looked at, so it raises no index error. With linear
// index 69, direction 2 lands at 4 * 69 + 2 = 278.
int CXXSpace::setDielGrid(int i, int j, int k, int direction, double value) {
  if (direction < 0 || direction > 2) return 0;
  const long long index = checkedIndex(i, j, k, "setDielGrid");
  dielectricGrid[4 * index + direction] = value;
  return 0;
}

int CXXSpace::addGridCharge(int i, int j, int k, double charge) {
  // Checked here first so that the error names this method and not the getter or setter it uses.
  if (spaceIndex(i, j, k) < 0) IndexError("addGridCharge");
  setChargeGrid(i, j, k, getGridCharge(i, j, k) + charge);
  return 0;
}

int CXXSpace::introduceMedium(double solventDielectric, double proteinDielectric, double probe) {
  try {
    Say("\nNow generating solvent envelope for protein\n");
    convoluteSolidProbe(static_cast<float>(probe), 0, 0, 0.0f);
    const float solvent = static_cast<float>(solventDielectric);
    const float protein = static_cast<float>(proteinDielectric);
    // The threshold overwrites the convolution result in place. It walks the linear array, so the
    // different axis orders of the grids play no part.
    for (long long p = 0; p < gridPoints; ++p) {
      solidGrid[p] = solidGrid[p] > 0.01f ? solvent : protein;
    }
    Say("Dielectric smoothing in progress\n");

    // Each midpoint: the harmonic mean of the ten boundary-map values around the face
    // between P and P + e.
    const int step[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < extent[0]; ++i) {
      for (int j = 0; j < extent[1]; ++j) {
        for (int k = 0; k < extent[2]; ++k) {
          for (int d = 0; d < 3; ++d) {
            // e points along the edge being averaged, a and b along the other two axes in cyclic
            // order: for d = 2 they are z, x and y.
            const int* e = step[d];
            const int* a = step[(d + 1) % 3];
            const int* b = step[(d + 2) % 3];
            const int offsets[10][3] = {
                {0, 0, 0},
                {e[0], e[1], e[2]},
                {a[0], a[1], a[2]},
                {a[0] + e[0], a[1] + e[1], a[2] + e[2]},
                {-a[0], -a[1], -a[2]},
                {-a[0] + e[0], -a[1] + e[1], -a[2] + e[2]},
                {b[0], b[1], b[2]},
                {b[0] + e[0], b[1] + e[1], b[2] + e[2]},
                {-b[0], -b[1], -b[2]},
                {-b[0] + e[0], -b[1] + e[1], -b[2] + e[2]},
            };
            // The harmonic mean leans to the low values. Five points at 80 and five at 4 give 10 /
            // (5/80 + 5/4) = 7.6, where the plain mean would be 42. The first offset is the point
            // itself, so an unset boundary value is caught before any outside value enters a sum.
            double reciprocals = 0.0;
            for (const int* o : offsets) {
              reciprocals += 1.0 / getBoundaryMap(i + o[0], j + o[1], k + o[2]);
            }
            setDielGrid(i, j, k, d, 10.0 / reciprocals);
          }
        }
      }
    }

    // The term is the square of kappa times the scaled spacing. The default ionic strength of 0
    // makes it vanish; the temperature must not be 0, as it divides.
    const double kappa = 5304.75324359 * std::sqrt(ionicStrength / temperature);
    const double h = gridSpacing * 1e-10;
    const double term = kappa * kappa * h * h;
    for (int i = 0; i < extent[0]; ++i) {
      for (int j = 0; j < extent[1]; ++j) {
        for (int k = 0; k < extent[2]; ++k) {
          // Each point stores the midpoints on its upper sides only, so the three lower ones are
          // read from the neighbours below. At i = 0 that read goes to -1 and yields 78.0. With
          // all six midpoints at 78 the sum is 468.
          double sum = getDielGrid(i - 1, j, k, 0) + getDielGrid(i, j, k, 0) +
                       getDielGrid(i, j - 1, k, 1) + getDielGrid(i, j, k, 1) +
                       getDielGrid(i, j, k - 1, 2) + getDielGrid(i, j, k, 2);
          if (getBoundaryMap(i, j, k) == 78.0) sum += term;
          setEpsilonKappaSq(i, j, k, sum);
        }
      }
    }
  } catch (CXXException& e) {
    // The error is reported here and a copy goes on to the caller. If a later loop failed, the
    // solid grid already holds dielectric constants by then.
    e.Report();
    throw CXXException(e);
  }
  std::ostringstream s = Text();
  s << "Solvent envelope generatd.\nDielectric inside protein: " << proteinDielectric
    << "\nDielectric in solvent:  " << solventDielectric << "\n";
  Say(s.str());
  return 0;
}

// The file is opened before the arguments are checked, so a rejected call can still create it.
// Precision counts significant digits, since no fixed format is set.
int CXXSpace::dumpSpaceSlice(int dimension, int grid, int slice) {
  std::ofstream out("dumpfile.txt", std::ios::app);
  out.imbue(std::locale::classic());
  out << std::setprecision(2);
  if (dimension < 0 || dimension > 2) {
    throw CXXException("ERROR CXXSpace::dumpSpaceSlice() - dimension can only be 0,1 or 2!");
  }
  // A slice equal to the extent passes: the charge and boundary map reads have fixed answers on
  // that plane.
  if (slice > extent[dimension]) {
    throw CXXException("ERROR CXXSpace::dumpSpaceSlice() " + std::to_string(dimension) +
                       " - outside of grid boundary ");
  }
  static const char* const kAxis[3] = {"x", "y", "z"};
  static const char* const kPlane[3] = {"(z/y)", "(x/z)", "(x/y)"};
  out << "\nAtomGrid: Slicing through 3D grid at " << kAxis[dimension] << "= " << slice
      << ". Directions: (horizontal/vetical)  <-> " << kPlane[dimension] << ": \n\n";
  // Rows and columns of the slice: dimension 0 runs k rows of j, 1 k rows of i, 2 j rows of i.
  const int rows = dimension == 2 ? extent[1] : extent[2];
  const int columns = dimension == 0 ? extent[1] : extent[0];
  if (dimension != 0 && grid == 3) return 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      int i, j, k;
      if (dimension == 0) {
        i = slice, j = column, k = row;
      } else if (dimension == 1) {
        i = column, j = slice, k = row;
      } else {
        i = column, j = row, k = slice;
      }
      double value;
      if (dimension == 0 && grid == 1) {
        out << std::setprecision(2);
        value = getGridCharge(i, j, k);
      } else if (dimension == 0 && grid == 2) {
        out << std::setprecision(4);
        value = getDielGrid(i, j, k, 1);
      } else if (dimension == 0 && grid == 3) {
        out << std::setprecision(4);
        value = getPotential(i, j, k);
      } else if (grid == 1) {
        out << std::setprecision(3);
        value = getGridCharge(i, j, k);
      } else if (grid == 2) {
        out << std::setprecision(3);
        value = getBoundaryMap(i, j, k);
      } else {
        throw CXXException("ERROR CXXSpace::dumpSpaceSlice() - No such grid !");
      }
      out << value << " ";
    }
    out << "\n\n";
  }
  return 0;
}
