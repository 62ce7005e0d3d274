/*
 * Computes the electrostatic potential around a set of mmdb atoms on a regular grid. createSpace
 * lays a box around the atoms, introduceMatter enters their spheres, smoothed charges and the
 * medium, and evolve relaxes the potential until it settles; calculate runs these three with fixed
 * settings, and coerceToClipperMap copies the result into a clipper map. They share the one grid
 * held in space, which createSpace replaces, and the steps after it throw while there is none.
 */
#include "surface/CXXCreator.h"

#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>

#include <clipper/core/coords.h>
#include <mmdb2/mmdb_manager.h>
#include <mmdb2/mmdb_tables.h>

#include "surface/CXXException.h"

namespace {

const char* const kNoSpace = "ERROR in: CXXCreator - no space created";
const char* const kNotConverged =
    "WARNING: max number of iterations reached - convergence to specified level not reached !\n";
const char* const kOriginNotSmallest =
    " ERROR: (CXXCreator::distributeAtomCharge) :GridOrigin is not the samlleset point ...!\n";
const char* const kBoxBeyondGrid =
    " ERROR: (CXXCreator::distributeAtomCharge) : AtomBox extends to or beyond grid boundary "
    "...!\n";
// Counter value at which the relaxation gives up: at most 199 half-sweeps.
const int kCounterLimit = 200;

std::ostringstream Text() {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  return s;
}

void Say(const std::string& text) { std::cout << text << std::flush; }

}  // namespace

CXXCreator::CXXCreator(CMMDBManager* manager_) : manager(manager_) { selectEveryAtom(); }

CXXCreator::CXXCreator(CMMDBManager* manager_, int selHnd, int contextSelHnd)
    : manager(manager_) {
  if (!manager) return;
  // mmdb keeps the index array with its selection and atoms merely points at it, so the selection
  // in use must not be deleted during this object's life.
  manager->GetSelIndex(selHnd, atoms, nAtoms);
  // With a context, the atoms become those of the context selection within 35 of the first
  // selection: SKEY_OR fills the new selection with the neighbours, and SKEY_AND cuts it down to
  // the context.
  if (contextSelHnd > 0) {
    const int near = manager->NewSelection();
    manager->SelectNeighbours(near, mmdb::STYPE_ATOM, atoms, nAtoms, 0.0, 35.0, mmdb::SKEY_OR);
    manager->Select(near, mmdb::STYPE_ATOM, contextSelHnd, mmdb::SKEY_AND);
    manager->GetSelIndex(near, atoms, nAtoms);
  }
}

CXXCreator::CXXCreator(const char* coordinateFile) {
  mmdb::InitMatType();
  manager = new mmdb::Manager();
  ownsManager = true;
  manager->SetFlag(mmdb::MMDBF_PrintCIFWarnings);
  // No decompression: mmdb would hand a compressed file's name to a shell.
  if (!coordinateFile || manager->ReadCoorFile(coordinateFile, mmdb::io::GZM_NONE) != 0) {
    // The destructor does not run for an object whose constructor throws, so the manager is freed
    // here. A null file name also ends here, without a read.
    delete manager;
    manager = nullptr;
    throw CXXException("ERROR in: CXXCreator::CXXCreator( pstr thePdb) - could not read pdb file");
  }
  selectEveryAtom();
}

// A manager that was passed in remains the caller's, and must outlive the use of atoms, which
// points into it.
CXXCreator::~CXXCreator() {
  delete space;
  if (ownsManager) delete manager;
}

void CXXCreator::selectEveryAtom() {
  if (!manager) return;
  const int all = selectAllAtoms();
  manager->GetSelIndex(all, atoms, nAtoms);
}

int CXXCreator::selectAllAtoms() {
  const int all = manager->NewSelection();
  manager->SelectAtoms(all, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "*", "*", "*",
                       mmdb::SKEY_OR);
  return all;
}

// sampleStep is a fraction of a cell and has to stay 1 / samplesPerAxis: 5 samples 0.2 apart fill
// one cell. Ionic strength and temperature are left as they are.
int CXXCreator::init() {
  gridSpacing = 1.2;
  probeRadius = 1.6;
  boxMargin = 6.0;
  samplesPerAxis = 5;
  sampleStep = 0.2;
  solventDielectric = 78.0;
  proteinDielectric = 4.0;
  chargeTable = CXXChargeTable();
  return 0;
}

// createSpace hands these values to the grid, so they have to be set before it. evolve and
// coerceToClipperMap read gridSpacing again, and a change made in between would no longer match
// the grid they work on.
int CXXCreator::setParameters(double ionicStrength_, double temperature_, double spacing) {
  ionicStrength = ionicStrength_;
  temperature = temperature_;
  gridSpacing = spacing;
  return 0;
}

// Checks the index for the getters, each of which brings its own message. A null entry within
// range is no error: the getters answer it with 0, the origin or an empty string.
CAtom* CXXCreator::atomAt(int atom, const char* outOfRange) {
  if (atom < 0 || atom >= nAtoms) throw CXXException(outOfRange);
  return atoms ? atoms[atom] : nullptr;
}

double CXXCreator::getAtomRadius(int atom) {
  CAtom* a = atomAt(atom, "ERROR in: CXXCoord::getAtomRadius(atomNr) - atomNr out of range");
  return a ? mmdb::getVdWaalsRadius(a->element) : 0.0;
}

CXXCoord CXXCreator::getAtomCoord(int atom) {
  CAtom* a = atomAt(atom, "ERROR in: CXXCoord::getAtomCoord(atomNr) - atomNr out of range");
  return a ? CXXCoord(a->x, a->y, a->z, 0.0) : CXXCoord();
}

std::string CXXCreator::getAtomName(int atom) {
  CAtom* a = atomAt(atom, "ERROR in: CXXCoord::getAtomName(atomNr) - atomNr out of range");
  return a ? a->name : "";
}

std::string CXXCreator::getAtomResidueName(int atom) {
  CAtom* a = atomAt(atom, "ERROR in: CXXCoord::getAtomResidue(atomNr) - atomNr out of range");
  const char* name = a ? a->GetResName() : nullptr;
  return name ? name : "";
}

std::string CXXCreator::getAtomElement(int atom) {
  CAtom* a = atomAt(atom, "ERROR in: CXXCoord::getAtomElement(atomNr) - atomNr out of range");
  return a ? a->element : "";
}

// Unlike the getters, this answers an index out of range with 0 instead of an exception. The
// charge is the one stored on the mmdb atom.
double CXXCreator::lookUpCharge(int atom) {
  CAtom* a = atoms && atom >= 0 && atom < nAtoms ? atoms[atom] : nullptr;
  return a ? a->charge : 0.0;
}

CXXSpace& CXXCreator::grid() {
  if (!space) throw CXXException(kNoSpace);
  return *space;
}

// Overwrites the spacing, temperature and ionic strength given to setParameters; to keep other
// values, call the three steps one by one.
int CXXCreator::calculate() {
  gridSpacing = 1.2;
  temperature = 300.0;
  ionicStrength = 0.15;
  if (createSpace() != 0) {
    throw CXXException("ERROR in: CXXCreator::calculate - no space could be created");
  }
  introduceMatter(78.0, 4.0);
  evolve(0, 0.01);
  return 0;
}

int CXXCreator::createSpace() {
  if (nAtoms <= 0) {
    // No box can be drawn around nothing.
    CXXException("ERROR in: CXXCreator::createSpace - no atoms").Report();
    return 1;
  }
  // The limits start inside out, so the first atom replaces both of them on each axis.
  double lo[3] = {1e10, 1e10, 1e10}, hi[3] = {-1e10, -1e10, -1e10};
  double largest = 0.0;
  for (int a = 0; a < nAtoms; ++a) {
    const CXXCoord c = getAtomCoord(a);
    const double r = getAtomRadius(a);
    for (int axis = 0; axis < 3; ++axis) {
      if (c[axis] < lo[axis]) lo[axis] = c[axis];
      if (c[axis] > hi[axis]) hi[axis] = c[axis];
    }
    if (r > largest) largest = r;
  }
  float box[6];
  for (int axis = 0; axis < 3; ++axis) {
    // Each side moves out by the largest radius plus the margin. Atoms with x from 0 to 10, a
    // largest radius of 1.8 and a margin of 6 give a box from -7.8 to 17.8.
    box[2 * axis] = static_cast<float>(lo[axis] - largest - boxMargin);
    box[2 * axis + 1] = static_cast<float>(hi[axis] + largest + boxMargin);
  }
  try {
    // The new grid is built before the old one is deleted, so a constructor that throws leaves the
    // old one in use. When defineBoundaryConditions throws, the new grid is already in place
    // although 1 is returned.
    CXXSpace* made = new CXXSpace(static_cast<float>(probeRadius), static_cast<float>(gridSpacing),
                                  box[0], box[1], box[2], box[3], box[4], box[5]);
    delete space;
    space = made;
    space->defineBoundaryConditions(solventDielectric);
  } catch (CXXException& e) {
    e.Report();
    return 1;
  }
  space->setSolventParameters(ionicStrength, temperature);
  return 0;
}

int CXXCreator::introduceMatter(double solventDielectric_, double proteinDielectric_) {
  CXXSpace& g = grid();
  solventDielectric = solventDielectric_;
  proteinDielectric = proteinDielectric_;
  Say("\nNow inserting matter into space\n");
  try {
    const CXXCoord u = g.getSpaceSpanningVectorX();
    const CXXCoord v = g.getSpaceSpanningVectorY();
    const CXXCoord w = g.getSpaceSpanningVectorZ();
    const CXXCoord origin = g.getOrigin();
    Say("Adding atoms\n");
    int charged = 0;
    for (int a = 0; a < nAtoms; ++a) {
      const CXXCoord p = getAtomCoord(a);
      const double r = getAtomRadius(a);
      const double q = lookUpCharge(a);
      g.atomAt3f(static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z()),
                 static_cast<float>(r));
      // Atoms without charge skip the smoothing, and with it the check that their box lies inside
      // the grid.
      if (q != 0.0) {
        distributeAtomCharge(origin, u, v, w, a);
        ++charged;
      }
    }
    std::ostringstream s = Text();
    s << nAtoms << " total atoms inserted into space.\n"
      << charged << " charged atoms inserted\nCharge smoothing: charge anti aliasing\n";
    Say(s.str());
    // Comes after the loop, so that every atom has been entered by the time the medium is
    // introduced.
    g.introduceMedium(solventDielectric, proteinDielectric, probeRadius);
  } catch (CXXException& e) {
    Say("Reporting exception terminating this run: \n");
    e.Report();
    throw CXXException(e);
  }
  return 0;
}

// Treats the charge as spread evenly through the atom's sphere: each grid point receives the
// density times the part of its cell that the sphere covers. The covered parts are sampled while
// the volume is exact, so the shares add up to about q rather than exactly q.
int CXXCreator::distributeAtomCharge(CXXCoord origin, CXXCoord u, CXXCoord v, CXXCoord w,
                                     int atom) {
  CXXSpace& g = grid();
  const double h = u.get3DLength();
  const double r = getAtomRadius(atom);
  const double q = lookUpCharge(atom);
  const double volume = getGridVolumeOfAtom(origin, u, v, w, atom);
  const double density = q / volume;
  const CXXCoord d = getAtomCoord(atom) - origin;
  // NaN fails these tests too, so no undefined position reaches the truncations below.
  if (!(d.x() >= 0.0) || !(d.y() >= 0.0) || !(d.z() >= 0.0)) throw CXXException(kOriginNotSmallest);
  const int dims[3] = {g.getDimI(), g.getDimJ(), g.getDimK()};
  // The box of n points per axis begins at least one point below the sphere and ends beyond it.
  // With r = 1.5, h = 1 and d = 10, n is 3 + 4 = 7 and first is 8.5, so start is 7 and points 7 to
  // 13 enclose the sphere's 8.5 to 11.5. The spacing h is taken from u and used for all three
  // axes.
  const int n = static_cast<int>(2.0 * r / h) + 4;
  int start[3];
  for (int axis = 0; axis < 3; ++axis) {
    const double first = (d[axis] - r) * (1.0 / h);
    // Beyond the grid already, whatever an int could make of it.
    if (!(first < dims[axis])) throw CXXException(kBoxBeyondGrid);
    start[axis] = static_cast<int>(first) - 1;
  }
  if (start[0] <= 0 || start[1] <= 0 || start[2] <= 0) throw CXXException(kBoxBeyondGrid);
  for (int axis = 0; axis < 3; ++axis) {
    // start + n is one past the last index, so together with the test above only points 1 to dims
    // - 2 can take charge; the outermost layers stay free.
    if (start[axis] + n >= dims[axis]) throw CXXException(kBoxBeyondGrid);
  }
  const double cellVolume = u.get3DLength() * v.get3DLength() * w.get3DLength();
  try {
    for (int i = start[0]; i < start[0] + n; ++i) {
      for (int j = start[1]; j < start[1] + n; ++j) {
        for (int k = start[2]; k < start[2] + n; ++k) {
          const CXXCoord p = origin + u * i + v * j + w * k;
          const double f = fractionOfGridPointCoveredByAtom(p, u, v, w, atom);
          g.addGridCharge(i, j, k, f * cellVolume * density);
        }
      }
    }
  } catch (CXXException& e) {
    e.Report();
    throw CXXException(e);
  }
  return 0;
}

double CXXCreator::fractionOfGridPointCoveredByAtom(CXXCoord point, CXXCoord u, CXXCoord v,
                                                    CXXCoord w, int atom) {
  const double r = getAtomRadius(atom);
  const double r2 = r * r;
  const CXXCoord centre = getAtomCoord(atom);
  // The cell is centred on the grid point, and samples sit in the middle of their subcells: 5 per
  // axis lie at -0.4, -0.2, 0, 0.2 and 0.4 of a cell from the point.
  const CXXCoord corner = point - u / 2.0 - v / 2.0 - w / 2.0;
  const CXXCoord du = u * sampleStep, dv = v * sampleStep, dw = w * sampleStep;
  const CXXCoord first = corner + du / 2.0 + dv / 2.0 + dw / 2.0;
  int count = 0;
  for (int a = 0; a < samplesPerAxis; ++a) {
    for (int b = 0; b < samplesPerAxis; ++b) {
      for (int e = 0; e < samplesPerAxis; ++e) {
        const CXXCoord s = first + du * a + dv * b + dw * e;
        // A sample exactly on the sphere counts as covered; 25 of the 125 samples inside would
        // give 0.2.
        if ((s - centre).get3DLengthSq() <= r2) ++count;
      }
    }
  }
  return static_cast<double>(count) /
         static_cast<double>(samplesPerAxis * samplesPerAxis * samplesPerAxis);
}

// Uses the formula 4 pi r^3 / 3, so the result does not depend on the grid vectors.
double CXXCreator::getGridVolumeOfAtom(CXXCoord, CXXCoord, CXXCoord, CXXCoord, int atom) {
  const double r = getAtomRadius(atom);
  return 12.566370614359172 * r * r * r / 3.0;
}

int CXXCreator::addAtomSolvationParameters() {
  for (int a = 0; a < nAtoms; ++a) {
    getAtomName(a);
    getAtomCoord(a);
    getAtomRadius(a);
  }
  return 0;
}

// Solves for the potential by successive over-relaxation in half-sweeps over the odd and the even
// points in turn, updating the grid in place. The first argument is ignored; tolerance bounds the
// largest change of a half-sweep relative to the largest potential met.
int CXXCreator::evolve(int, double tolerance) {
  CXXSpace& g = grid();
  const int I = g.getDimI(), J = g.getDimJ(), K = g.getDimK();
  const double pi = 3.141592653589793;
  // rho estimates the spectral radius from the grid's dimensions, and omega is refined from it
  // after each half-sweep. With 3 points per axis rho is 0.5, so omega starts at 1 / (1 - 0.125) =
  // 1.143, becomes 1.077 next and tends to 1.072.
  const double rho = (std::cos(pi / I) + std::cos(pi / J) + std::cos(pi / K)) / 3.0;
  double omega = 1.0 / (1.0 - rho * rho / 2.0);
  {
    std::ostringstream s = Text();
    s << "\nSpecctral radius of problem approximated as: " << rho << "\n"
      << "=> approximate optimal first step over relaxation parameter: " << omega << "\n";
    Say(s.str());
  }
  // Has to use the spacing the grid was built with, in angstroms, which 1e-10 turns into metres.
  // At 1.2 the factor is about 150.9.
  const double chargeScale = 1.6022e-19 / (gridSpacing * 1e-10 * 8.85e-12);
  double ratio = 1.0;
  int level = 0;
  int counter = 1;
  double maxPotential = 0.0;
  Say("\nStarting SOR iteration \n\n");

  // The grids are walked directly: neighbours off a face hold potential 0, so their terms are
  // left out by the loop bounds (subtracting 78.0 * 0 would change nothing). Within a half-sweep
  // a point reads only points of the other parity, so the walk order leaves every value as the
  // point-by-point order would.
  double* const phi = g.potentialGrid;
  const double* const diel = g.dielectricGrid;
  const double* const diagonal = g.epsilonKappaSqGrid;
  const double* const charge = g.chargeGrid;
  const long long strideJ = I, strideK = static_cast<long long>(I) * J;
  // ratio is still 1 here, so a tolerance of 1 or more returns without a single sweep.
  bool converged = !(ratio > tolerance);
  while (!converged) {
    try {
      double maxChange = 0.0;
      const int parity = counter % 2;
      for (int k = 0; k < K; ++k) {
        for (int j = 0; j < J; ++j) {
          const long long row = j * strideJ + k * strideK;
          const bool hasJm = j > 0, hasJp = j + 1 < J, hasKm = k > 0, hasKp = k + 1 < K;
          // Picks the first i for which i + j + k has the wanted parity. The remainder of a
          // negative number can be -1 in C++, hence the + 2: parity 1 with j = k = 1 gives -1,
          // then 1, and the sum 3 is odd.
          for (int i = ((parity - j - k) % 2 + 2) % 2; i < I; i += 2) {
            const long long p = row + i;
            const double f = phi[p], D = diagonal[p];
            // R is what the point's equation is off by: diagonal times potential, less the charge
            // term and the neighbours' weighted potentials. Subtracting R / D would solve the
            // equation for this point alone; omega stretches that step.
            double R = D * f - charge[p] * chargeScale;
            // Each point stores the coefficients of its links to the next point in x, y and z at
            // offsets 0, 1 and 2. The link to a lower neighbour is therefore read from that
            // neighbour's entry.
            if (i > 0) R -= diel[4 * (p - 1)] * phi[p - 1];
            if (i + 1 < I) R -= diel[4 * p] * phi[p + 1];
            if (hasJm) R -= diel[4 * (p - strideJ) + 1] * phi[p - strideJ];
            if (hasJp) R -= diel[4 * p + 1] * phi[p + strideJ];
            if (hasKm) R -= diel[4 * (p - strideK) + 2] * phi[p - strideK];
            if (hasKp) R -= diel[4 * p + 2] * phi[p + strideK];
            const double updated = f - omega * R / D;
            phi[p] = updated;
            // The maximum runs over all half-sweeps so far and takes the value before the update.
            if (std::fabs(f) > maxPotential) maxPotential = std::fabs(f);
            if (std::fabs(updated - f) > maxChange) maxChange = std::fabs(updated - f);
          }
        }
      }
      ratio = maxChange / maxPotential;
      static const struct {
        double below;
        const char* text;
      } kLevels[] = {{0.25, "25% convergence level reached \n"},
                     {0.1, "10% convergence level reached \n"},
                     {0.05, "5% convergence level reached \n"},
                     {0.01, "1% convergence level reached \n"},
                     {0.005, "0.5% convergence level reached \n"},
                     {0.001, "0.1% convergence level reached \n"}};
      for (int l = 0; l < 6; ++l) {
        // level remembers the last message printed, so each appears at most once. A first drop to
        // 0.04 prints the 25%, 10% and 5% lines together.
        if (ratio < kLevels[l].below && level < l + 1) {
          Say(kLevels[l].text);
          level = l + 1;
        }
      }
    } catch (CXXException& e) {
      e.Report();
      return 1;
    }
    ++counter;
    omega = 1.0 / (1.0 - rho * rho * omega / 4.0);
    // While the potential is still 0 everywhere, a nonzero change divided by 0 gives infinity and
    // the sweeps go on. A grid without charge or potential gives 0 / 0, and that NaN counts as
    // converged.
    if (std::fabs(ratio) <= tolerance || std::isnan(ratio)) {
      converged = true;
    } else if (counter >= kCounterLimit) {
      break;
    }
  }
  std::ostringstream s = Text();
  if (converged) {
    s << "\n" << ratio * 100 << "% convergence reached after " << counter << " iterations. \n";
    Say(s.str());
    return 0;
  }
  s << kNotConverged << ratio * 100 << " % convergence reached after " << counter
    << " iterations. \n";
  Say(s.str());
  // The potentials reached so far stay in the grid when this is thrown.
  throw CXXException(kNotConverged);
}

clipper::NXmap<double> CXXCreator::coerceToClipperMap(clipper::Cell& cell) {
  CXXSpace& g = grid();
  const double h = gridSpacing;
  const CXXCoord o = g.getOrigin();
  const int I = g.getDimI(), J = g.getDimJ(), K = g.getDimK();
  // Converts a coordinate to a grid index, moving away from zero only when the fraction reaches
  // about 0.6: -7.8 at spacing 1.2 is -6.5, which becomes -6.9 and truncates to -6.
  auto offset = [h](double at) {
    return at >= 0.0 ? static_cast<int>(at / h + 0.4) : static_cast<int>(at / h - 0.4);
  };
  const int gu = offset(o.x()), gv = offset(o.y()), gw = offset(o.z());
  // The cell is one step longer than the grid on each axis and is sampled in as many steps, which
  // keeps the map's spacing at h: 50 points at 1.2 give 61.2 / 51 = 1.2.
  const clipper::Cell_descr description(static_cast<float>((I + 1) * h),
                                        static_cast<float>((J + 1) * h),
                                        static_cast<float>((K + 1) * h), 90.0, 90.0, 90.0);
  cell = clipper::Cell(description);
  const clipper::Grid_sampling sampling(I + 1, J + 1, K + 1);
  // Both ends of a Grid_range are included, hence the - 1.
  const clipper::Grid_range range(clipper::Coord_grid(gu, gv, gw),
                                  clipper::Coord_grid(gu + I - 1, gv + J - 1, gw + K - 1));
  clipper::NXmap<double> map(cell, sampling, range);
  for (int i = 0; i < I; ++i) {
    for (int j = 0; j < J; ++j) {
      for (int k = 0; k < K; ++k) {
        // An NXmap counts its points from 0 whatever range it covers, so the indices go in without
        // the offsets gu, gv and gw.
        map.set_data(clipper::Coord_grid(i, j, k), g.getPotential(i, j, k));
      }
    }
  }
  return map;
}
