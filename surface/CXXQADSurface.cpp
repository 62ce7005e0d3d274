#include "surface/CXXQADSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <locale>
#include <sstream>
#include <unordered_map>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <mmdb2/mmdb_manager.h>
#include <mmdb2/mmdb_tables.h>

#include "surface/CXXCircle.h"
#include "surface/CXXCoord.h"
#include "surface/CXXNewHood.h"
#include "surface/surface_contacts.h"
#include "surface/surface_input.h"

namespace {

const double kTwoPi = 6.283185307179586;
// Two maps of this many points take about 1.6 GB.
const std::int64_t kMostPoints = std::int64_t(1) << 27;

void Say(const std::string& text) { std::cout << text << std::flush; }

std::ostringstream Text() {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  return s;
}

double Sq(double v) { return v * v; }

// The number of set bits, without the instruction the baseline target lacks.
inline unsigned Bits(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56);
}

// How far from a segment end an estimated angle must lie to be trusted: five times the
// estimate's error.
const double kAngleSlack = 1e-4;

// atan2(y, x) for y >= 0 from a degree-9 odd polynomial on [0, 1], within 2e-5.
double EstimateAtan2(double y, double x) {
  double const ax = std::fabs(x);
  bool const steep = y > ax;
  double const t = steep ? ax / y : y / ax;
  double const t2 = t * t;
  double a = t * (0.9998660 +
                  t2 * (-0.3302995 + t2 * (0.1801410 + t2 * (-0.0851330 + t2 * 0.0208351))));
  if (steep) a = 1.5707963267948966 - a;
  if (x < 0.0) a = 3.141592653589793 - a;
  return a;
}

// normal.angleBetween(a, b) with the estimate above: the same sign and wrap. nearZero when the
// angle is too close to 0 (where it wraps to 2 pi) for the estimate to say on which side it
// lies; a NaN estimate never passes the slack tests.
double EstimateAngle(const CXXCoord& normal, const CXXCoord& a, const CXXCoord& b,
                     bool& nearZero) {
  CXXCoord const c = a ^ b;
  double angle = EstimateAtan2(c.get3DLength(), a * b);
  nearZero = !(std::fabs(angle) > kAngleSlack);
  if (c * normal < 0.0) angle = -angle;
  if (angle < 0.0) angle += kTwoPi;
  return angle;
}

// Whether the direction's angle about the normal, from e, lies in one of the arcs (start, stop
// angles), tried in order; an arc that stops at exactly 2 pi is the whole circle. An estimate
// settles every arc whose ends it is not within kAngleSlack of; only the rest need the exact
// angle, found once.
bool InArcs(const std::vector<std::pair<double, double>>& arcs, const CXXCoord& normal,
            const CXXCoord& direction, const CXXCoord& e) {
  double theta = 0.0, estimate = 0.0;
  bool haveTheta = false, haveEstimate = false, nearZero = false;
  for (const auto& arc : arcs) {
    double const start = arc.first, stop = arc.second;
    if (stop == kTwoPi) return true;
    if (!haveEstimate) {
      estimate = EstimateAngle(normal, direction, e, nearZero);
      haveEstimate = true;
    }
    if (!nearZero && std::fabs(estimate - start) > kAngleSlack &&
        std::fabs(estimate - stop) > kAngleSlack) {
      if (start < estimate && estimate < stop) return true;
    } else {
      if (!haveTheta) {
        theta = normal.angleBetween(direction, e);
        haveTheta = true;
      }
      if (start <= theta && theta <= stop) return true;
    }
  }
  return false;
}

// Per axis, the grid indices that cover [lo, hi] at the spacing.
void Bounds(double lo, double hi, double spacing, int& low, int& high) {
  double const a = lo / spacing, b = hi / spacing;
  low = a > 0.0 ? static_cast<int>(a) : static_cast<int>(a - 1.0);
  high = b >= 0.0 ? static_cast<int>(b + 1.0) : static_cast<int>(b);
}

// The smallest box about the atoms' centres.
void AtomBox(CAtom* const* atoms, int n, double (&lo)[3], double (&hi)[3]) {
  for (int k = 0; k < 3; ++k) {
    lo[k] = 1e30;
    hi[k] = -1e30;
  }
  for (int i = 0; i < n; ++i) {
    double const x[3] = {atoms[i]->x, atoms[i]->y, atoms[i]->z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], x[k]);
      hi[k] = std::max(hi[k], x[k]);
    }
  }
}

}  // namespace

CXXQADSurface::CXXQADSurface(CMMDBManager* manager, int selHnd, double probeRadius,
                             double spacing)
    : theSpacing(spacing), theProbeRadius(probeRadius), theAtoms(nullptr), theNAtoms(0),
      theSpacegroup(clipper::Spacegroup::P1), theSelHnd(selHnd), theManager(manager),
      theLargestRadius(0.0), theRefusal(false), theGridsMade(false), theClock(std::clock()) {
  std::clock_t const start = theClock;
  mmdb::PPAtom atoms = nullptr;
  manager->GetSelIndex(selHnd, atoms, theNAtoms);
  theAtoms = atoms;
  if (!checkInput()) {
    theRefusal = true;
    theNAtoms = 0;
    return;
  }

  Say("Off to precalculate contacts...");
  theNeighbours.assign(theNAtoms, std::vector<int>());
  int nContacts = 0;
  if (theNAtoms > 0) {
    theNeighbours = hullforge::neighbourLists(manager, theAtoms, theNAtoms, theAtoms, theNAtoms,
                                              2.0 * theLargestRadius + 2.0 * theProbeRadius,
                                              nContacts);
  }
  {
    std::ostringstream s = Text();
    s << "...Done " << static_cast<double>((std::clock() - start) / CLOCKS_PER_SEC) << " "
      << nContacts << " found\n";
    Say(s.str());
    theClock = std::clock();
  }

  Say("Off to prepare grids...");
  prepareGrids();
  closeStep("\n");
  Say("Off to make a distance map...");
  makeDistanceSqMap();
  closeStep("\n");
  Say("Off to modify a distance map...");
  setInaccessibleDistanceSq();
  closeStep("\n");
  Say("Off to deal with vdW surface...");
  addProbesFromVdwSurface();
  {
    std::ostringstream s = Text();
    s << " " << theProbes.size() << " probe positions now\n";
    closeStep(s.str().c_str());
  }
  Say("Off to deal with tori...");
  toruses();
  {
    std::ostringstream s = Text();
    s << " " << theProbes.size() << " probe positions now\n";
    closeStep(s.str().c_str());
  }
  Say("Off to allow probes to eat into the molecular volume...");
  allowProbesToEat();
  closeStep("\n");
  Say("Converting distSq to dist...");
  sqrtDistanceSq();
  closeStep("\n");
  Say("Contour the map...");
  contourMap(theProbeRadius - 0.000001);
  closeStep("\n");
  Say("Off to calculate averaged normals...");
  calculateAveragedNormals();
  closeStep("\n");
}

CXXQADSurface::~CXXQADSurface() = default;

bool CXXQADSurface::checkInput() {
  if (hullforge::refuse(!(std::isfinite(theSpacing) && theSpacing > 0.0), "grid spacing",
                        theSpacing, "is not finite and above 0") ||
      hullforge::refuseProbeRadius(theProbeRadius)) {
    return false;
  }
  theRadii.resize(theNAtoms);
  for (int i = 0; i < theNAtoms; ++i) {
    double const r = getAtomRadius(theAtoms[i]);
    if (hullforge::refuse(!(std::isfinite(r) && r > 0.0), "atom radius", r,
                          "is not finite and above 0")) {
      return false;
    }
    theRadii[i] = r;
    theLargestRadius = std::max(theLargestRadius, r);
  }
  if (theNAtoms == 0) return true;
  // The grid's size, counted in 64 bits before anything is allocated; its indices must stay
  // well inside clipper's ints.
  double lo[3], hi[3];
  AtomBox(theAtoms, theNAtoms, lo, hi);
  double const pad = 2.0 * theSpacing + 2.0 * theProbeRadius + theLargestRadius;
  std::int64_t points = 1;
  bool fits = true;
  for (int k = 0; k < 3 && fits; ++k) {
    double const a = (lo[k] - pad) / theSpacing, b = (hi[k] + pad) / theSpacing;
    fits = std::fabs(a) < 1e9 && std::fabs(b) < 1e9;
    if (!fits) break;
    int low, high;
    Bounds(lo[k] - pad, hi[k] + pad, theSpacing, low, high);
    points *= static_cast<std::int64_t>(high) - low + 2;
    fits = points <= kMostPoints;
  }
  return !hullforge::refuse(!fits, "grid spacing", theSpacing,
                            "makes a grid larger than 134217728 points");
}

void CXXQADSurface::closeStep(const char* rest) {
  std::clock_t const now = std::clock();
  std::ostringstream s = Text();
  s << "...Done " << static_cast<double>(now - theClock) / CLOCKS_PER_SEC << rest;
  Say(s.str());
  theClock = now;
}

double CXXQADSurface::getAtomRadius(CAtom* atom) {
  int const h = theManager->GetUDDHandle(mmdb::UDR_ATOM, "PerAtomRadius");
  mmdb::realtype radius = 0.0;
  if (h > 0 && atom->GetUDData(h, radius) == mmdb::UDDATA_Ok) return radius;
  return mmdb::getVdWaalsRadius(atom->element);
}

clipper::Grid_range CXXQADSurface::rangeAbout(const clipper::Coord_orth& centre, double rho) const {
  clipper::Coord_grid g;
  if (!nearestGridPoint(centre, g)) return nowhere();
  // The offsets depend only on the radius, and a few radii recur for every probe and atom.
  const clipper::Grid_range* box = nullptr;
  for (const auto& kept : theBoxes) {
    if (kept.first == rho) box = &kept.second;
  }
  if (!box) {
    if (theBoxes.size() == 8) theBoxes.erase(theBoxes.begin());
    theBoxes.emplace_back(rho, clipper::Grid_range(theCell, theSampling, rho));
    box = &theBoxes.back().second;
  }
  return clipper::Grid_range(g + box->min(), g + box->max());
}

bool CXXQADSurface::nearestGridPoint(const clipper::Coord_orth& x, clipper::Coord_grid& g) const {
  // A point that is not a number, or lies so far off that its grid index would not fit an int
  // with room for the offsets added to it, has no grid point.
  clipper::Coord_frac const f = x.coord_frac(theCell);
  clipper::Coord_map const m = f.coord_map(theSampling);
  for (int k = 0; k < 3; ++k) {
    if (!(std::fabs(m[k]) < 1e9)) return false;
  }
  g = f.coord_grid(theSampling);
  return true;
}

clipper::Grid_range CXXQADSurface::nowhere() const {
  return clipper::Grid_range(theRange.max() + clipper::Coord_grid(1, 1, 1),
                             theRange.min() - clipper::Coord_grid(1, 1, 1));
}

int CXXQADSurface::prepareGrids() {
  if (theNAtoms == 0) return 0;
  double lo[3], hi[3];
  AtomBox(theAtoms, theNAtoms, lo, hi);
  double const pad = 2.0 * theSpacing + 2.0 * theProbeRadius + theLargestRadius;
  int low[3], high[3], n[3];
  for (int k = 0; k < 3; ++k) {
    Bounds(lo[k] - pad, hi[k] + pad, theSpacing, low[k], high[k]);
    n[k] = high[k] - low[k] + 1;
  }
  theCell = clipper::Cell(clipper::Cell_descr((n[0] + 1) * theSpacing, (n[1] + 1) * theSpacing,
                                              (n[2] + 1) * theSpacing, 90.0, 90.0, 90.0));
  theSampling = clipper::Grid_sampling(n[0] + 1, n[1] + 1, n[2] + 1);
  theRange = clipper::Grid_range(clipper::Coord_grid(low[0], low[1], low[2]),
                                 clipper::Coord_grid(high[0], high[1], high[2]));
  for (int k = 0; k < 3; ++k) {
    theLow[k] = low[k];
    theCells[k] = n[k] + 1;
  }
  size_t const points = static_cast<size_t>(theCells[0]) * theCells[1] * theCells[2];
  Large<double>().swap(theValues);
  theInaccessible.assign((points + 63) / 64, 0);
  theRank.assign(theInaccessible.size(), 0);
  bool const mapWasMade = theMapMade;
  theMapMade = false;
  theMapCurrent = false;
  theBoxes.clear();
  theGridsMade = true;
  if (mapWasMade) syncMap();
  return 0;
}


void CXXQADSurface::inaccessibleSpan(size_t a, int n, int& first, int& last) const {
  size_t const end = a + n;
  for (size_t k = a; k < end;) {
    size_t const bit = k & 63;
    size_t const room = std::min<size_t>(64 - bit, end - k);
    std::uint64_t const bits = (theInaccessible[k >> 6] >> bit) & (~std::uint64_t(0) >> (64 - room));
    if (bits != 0) {
      first = std::min(first, static_cast<int>(k - a) + __builtin_ctzll(bits));
      last = std::max(last, static_cast<int>(k - a) + 63 - __builtin_clzll(bits));
    }
    k += room;
  }
}

void CXXQADSurface::indexInaccessible() {
  std::uint32_t count = 0;
  for (size_t word = 0; word < theInaccessible.size(); ++word) {
    theRank[word] = count;
    count += static_cast<std::uint32_t>(Bits(theInaccessible[word]));
  }
  // The flags come from the atoms alone: once counted, a second count finds them unchanged.
  if (count != theValues.size()) theValues.assign(count, 0.0);
}

template <class F>
void CXXQADSurface::forInaccessibleRuns(size_t a, size_t b, F f) {
  size_t word = a >> 6;
  size_t const lastWord = b >> 6;
  std::uint64_t const below = (std::uint64_t(1) << (a & 63)) - 1;
  size_t index = theRank[word] + static_cast<size_t>(Bits(theInaccessible[word] & below));
  std::uint64_t bits = theInaccessible[word] & ~below;
  for (;;) {
    if (word == lastWord) bits &= ~std::uint64_t(0) >> (63 - (b & 63));
    while (bits != 0) {
      int const start = __builtin_ctzll(bits);
      std::uint64_t const rest = ~(bits >> start);
      int const length = rest == 0 ? 64 - start : __builtin_ctzll(rest);
      f(word * 64 + static_cast<size_t>(start), length, &theValues[index]);
      index += static_cast<size_t>(length);
      bits = length + start >= 64 ? 0 : bits & (~std::uint64_t(0) << (start + length));
    }
    if (word == lastWord) return;
    bits = theInaccessible[++word];
  }
}

template <class F>
void CXXQADSurface::forInaccessibleIn(size_t a, size_t b, F f) {
  forInaccessibleRuns(a, b, [&f](size_t first, int length, double* values) {
    for (int k = 0; k < length; ++k) f(first + static_cast<size_t>(k), values[k]);
  });
}

void CXXQADSurface::syncMap() const {
  if (!theGridsMade || theMapCurrent) return;
  if (!theMapMade) {
    theDistanceMap.init(theSpacegroup, theCell, theSampling);
    theMapMade = true;
  }
  clipper::Xmap_base::Map_reference_coord ix(theDistanceMap);
  // The points in offset order, so that the inaccessible ones meet their values in turn.
  size_t k = 0, next = 0;
  for (int i = 0; i < theCells[0]; ++i) {
    for (int j = 0; j < theCells[1]; ++j) {
      ix.set_coord(clipper::Coord_grid(theLow[0] + i, theLow[1] + j, theLow[2]));
      for (int w = 0; w < theCells[2]; ++w, ++k, ix.next_w()) {
        theDistanceMap[ix] = inaccessible(k) ? theValues[next++] : 0.0;
      }
    }
  }
  theMapCurrent = true;
}

void CXXQADSurface::valuesChanged() {
  theMapCurrent = false;
  if (theMapMade) syncMap();
}

bool CXXQADSurface::clip(const clipper::Grid_range& range, int lo[3], int hi[3]) const {
  int const a[3] = {range.min().u(), range.min().v(), range.min().w()};
  int const b[3] = {range.max().u(), range.max().v(), range.max().w()};
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::max(a[k], theLow[k]);
    hi[k] = std::min(b[k], theLow[k] + theCells[k] - 2);
    if (lo[k] > hi[k]) return false;
  }
  return true;
}

int CXXQADSurface::makeDistanceSqMap() {
  double const d = theSpacing;
  for (int i = 0; i < theNAtoms; ++i) {
    double const R = theRadii[i] + theProbeRadius;
    double const cx = theAtoms[i]->x, cy = theAtoms[i]->y, cz = theAtoms[i]->z;
    int lo[3], hi[3];
    if (!clip(rangeAbout(clipper::Coord_orth(cx, cy, cz), R), lo, hi)) continue;
    for (int u = lo[0]; u <= hi[0]; ++u) {
      double const dx = u * d - cx;
      if (std::fabs(dx) >= R) continue;
      for (int v = lo[1]; v <= hi[1]; ++v) {
        double const dy = v * d - cy;
        if (std::fabs(dy) >= R) continue;
        // Only the chord of the column inside the sphere can pass the test; a millionth of a
        // step of slack on each side is far above the rounding of either.
        double const rest = R * R - dx * dx - dy * dy;
        if (rest <= 0.0) continue;
        double const half = std::sqrt(rest);
        int const w0 = std::max(lo[2], static_cast<int>(std::ceil((cz - half) / d - 1e-6)));
        int const w1 = std::min(hi[2], static_cast<int>(std::floor((cz + half) / d + 1e-6)));
        if (w0 > w1) continue;
        // The column's bits gathered word by word, each word written once.
        size_t const first = at(u, v, w0);
        size_t word = first >> 6;
        std::uint64_t bits = 0;
        for (int w = w0; w <= w1; ++w) {
          double const dz = w * d - cz;
          size_t const k = first + (w - w0);
          if ((k >> 6) != word) {
            theInaccessible[word] |= bits;
            word = k >> 6;
            bits = 0;
          }
          if (dx * dx + dy * dy + dz * dz < R * R) bits |= std::uint64_t(1) << (k & 63);
        }
        theInaccessible[word] |= bits;
      }
    }
  }
  if (theGridsMade) indexInaccessible();
  return 0;
}

int CXXQADSurface::setInaccessibleDistanceSq() {
  if (!theGridsMade) return 0;
  double const E2 = Sq(theSpacing + theProbeRadius);
  theMapCurrent = false;
  std::fill(theValues.begin(), theValues.end(), E2);
  valuesChanged();
  return 0;
}

clipper::Grid_range& CXXQADSurface::gdIntersection(clipper::Grid_range& a, clipper::Grid_range& b,
                                                   clipper::Grid_range& out) {
  clipper::Coord_grid const lo(std::max(a.min().u(), b.min().u()), std::max(a.min().v(), b.min().v()),
                               std::max(a.min().w(), b.min().w()));
  clipper::Coord_grid const hi(std::min(a.max().u(), b.max().u()), std::min(a.max().v(), b.max().v()),
                               std::min(a.max().w(), b.max().w()));
  out = clipper::Grid_range(lo, hi);
  return out;
}

namespace {

// Calls column(u, v, dxy, w0, w1) for every column of the box [lo, hi] that the ball of squared
// radius E2 about p crosses, dxy the squared distance across it, cut to w0 .. w1. Each plane
// of u is cut to the disc the ball leaves in it, both across (v) and along (w) the columns; a
// slack of 1e-6 of a step, far above the rounding of either side, keeps the strict tests of the
// callers the ones that decide.
template <class Column>
void EatAround(double px, double py, double pz, double E2, double d, const int lo[3],
               const int hi[3], Column column) {
  double const toGrid = 1.0 / d;
  auto const cut = [toGrid](double centre, double half, int low, int high, int& from, int& to) {
    from = std::max(low, static_cast<int>(std::ceil((centre - half) * toGrid - 1e-6)));
    to = std::min(high, static_cast<int>(std::floor((centre + half) * toGrid + 1e-6)));
    return from <= to;
  };
  for (int u = lo[0]; u <= hi[0]; ++u) {
    double const dx = u * d - px;
    double const dx2 = dx * dx;
    if (dx2 >= E2) continue;
    double const disc = std::sqrt(E2 - dx2);
    int v0, v1, w0, w1;
    if (!cut(py, disc, lo[1], hi[1], v0, v1) || !cut(pz, disc, lo[2], hi[2], w0, w1)) continue;
    for (int v = v0; v <= v1; ++v) {
      double const dy = v * d - py;
      double const dxy = dx2 + dy * dy;
      if (dxy < E2) column(u, v, dxy, w0, w1);
    }
  }
}

// Lowers value[t] for the points w = first + t, t below length, to their squared distance
// d2 = dxy + dz^2 from the probe where d2 < E2 and d2 < value[t], without a branch per point.
// Accessible points hold 0, which no squared distance is below.
inline void EatRun(double dxy, double pz, double E2, double d, int first, int length,
                   double* value) {
  for (int t = 0; t < length; ++t) {
    double const dz = (first + t) * d - pz;
    double const d2 = dxy + dz * dz;
    double const reached = d2 < E2 ? d2 : value[t];
    value[t] = reached < value[t] ? reached : value[t];
  }
}

}  // namespace

int CXXQADSurface::allowProbeToEatWithinGridRange(clipper::Coord_orth probe,
                                                  clipper::Grid_range limit) {
  double const E = theSpacing + theProbeRadius, E2 = E * E;
  clipper::Grid_range reach = rangeAbout(probe, E);
  clipper::Grid_range range;
  gdIntersection(reach, limit, range);
  double const d = theSpacing;
  int lo[3], hi[3];
  if (!clip(range, lo, hi)) return 0;
  theMapCurrent = false;
  double const pz = probe.z();
  // Only the runs of inaccessible points are looked at.
  EatAround(probe.x(), probe.y(), pz, E2, d, lo, hi,
            [&](int u, int v, double dxy, int w0, int w1) {
              size_t const column = at(u, v, theLow[2]);
              forInaccessibleRuns(column + (w0 - theLow[2]), column + (w1 - theLow[2]),
                                  [&](size_t k, int length, double* value) {
                                    int const first = static_cast<int>(k - column) + theLow[2];
                                    EatRun(dxy, pz, E2, d, first, length, value);
                                  });
            });
  valuesChanged();
  return 0;
}

void CXXQADSurface::eat(const clipper::Coord_orth& probe, const clipper::Grid_range& limit,
                        Patch& patch) {
  double const E = theSpacing + theProbeRadius, E2 = E * E;
  clipper::Grid_range reach = rangeAbout(probe, E);
  clipper::Grid_range within = limit;
  clipper::Grid_range range;
  gdIntersection(reach, within, range);
  int lo[3], hi[3];
  if (!clip(range, lo, hi)) return;
  double const pz = probe.z();
  EatAround(probe.x(), probe.y(), pz, E2, theSpacing, lo, hi,
            [&](int u, int v, double dxy, int w0, int w1) {
              EatRun(dxy, pz, E2, theSpacing, w0, w1 - w0 + 1,
                     patch.column(u, v) + (w0 - patch.lo[2]));
            });
}

bool CXXQADSurface::gather(const clipper::Grid_range& range, Patch& patch) {
  if (!clip(range, patch.lo, patch.hi)) return false;
  patch.nv = patch.hi[1] - patch.lo[1] + 1;
  patch.nw = patch.hi[2] - patch.lo[2] + 1;
  patch.values.assign(static_cast<size_t>(patch.hi[0] - patch.lo[0] + 1) * patch.nv * patch.nw, 0.0);
  for (int u = patch.lo[0]; u <= patch.hi[0]; ++u) {
    for (int v = patch.lo[1]; v <= patch.hi[1]; ++v) {
      size_t const column = at(u, v, theLow[2]);
      double* const out = patch.column(u, v);
      forInaccessibleRuns(column + (patch.lo[2] - theLow[2]), column + (patch.hi[2] - theLow[2]),
                          [&](size_t k, int length, double* value) {
                            double* const to = out + (static_cast<int>(k - column) + theLow[2] - patch.lo[2]);
                            for (int t = 0; t < length; ++t) to[t] = value[t];
                          });
    }
  }
  return true;
}

void CXXQADSurface::scatter(Patch& patch) {
  theMapCurrent = false;
  for (int u = patch.lo[0]; u <= patch.hi[0]; ++u) {
    for (int v = patch.lo[1]; v <= patch.hi[1]; ++v) {
      size_t const column = at(u, v, theLow[2]);
      const double* const in = patch.column(u, v);
      forInaccessibleRuns(column + (patch.lo[2] - theLow[2]), column + (patch.hi[2] - theLow[2]),
                          [&](size_t k, int length, double* value) {
                            const double* const from =
                                in + (static_cast<int>(k - column) + theLow[2] - patch.lo[2]);
                            for (int t = 0; t < length; ++t) value[t] = from[t];
                          });
    }
  }
}

int CXXQADSurface::coordIsBuriedByNeighbours(clipper::Coord_orth& probe, int i) {
  for (int j : theNeighbours[i]) {
    if (j == i) continue;
    double const reach = theProbeRadius + theRadii[j];
    double const dx = probe.x() - theAtoms[j]->x;
    if (std::fabs(dx) >= reach) continue;
    double const dy = probe.y() - theAtoms[j]->y;
    if (std::fabs(dy) >= reach) continue;
    double const dz = probe.z() - theAtoms[j]->z;
    if (dx * dx + dy * dy + dz * dz < reach * reach) return 1;
  }
  return 0;
}

int CXXQADSurface::addProbe(clipper::Coord_orth probe) {
  theProbes.push_back(probe);
  return 0;
}

int CXXQADSurface::addProbesFromVdwSurface() {
  double const d = theSpacing;
  // The neighbours that can bury a probe touching atom i, nearest first (the likeliest to bury
  // one), in blocks of four tried whole: whether any buries a probe does not depend on the
  // order they are tried in, and the test on one axis the full test would repeat is left out.
  // The block that buried the last probe is tried first. Blocks are filled up with blockers
  // that bury nothing.
  std::vector<std::pair<double, int>> byDistance;
  std::vector<double> bx, by, bz, reach2;
  Patch patch;
  theMapCurrent = false;
  for (int i = 0; i < theNAtoms; ++i) {
    double const R = theRadii[i] + theProbeRadius;
    byDistance.clear();
    for (int j : theNeighbours[i]) {
      if (j == i) continue;
      double const distanceSq = Sq(theAtoms[j]->x - theAtoms[i]->x) +
                                Sq(theAtoms[j]->y - theAtoms[i]->y) +
                                Sq(theAtoms[j]->z - theAtoms[i]->z);
      // Beyond both reaches no probe on atom i's inflated sphere is buried by it.
      if (!(distanceSq < Sq(R + theProbeRadius + theRadii[j] + 1e-6))) continue;
      byDistance.emplace_back(distanceSq, j);
    }
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
                       return a.first < b.first;
                     });
    size_t const blocks = (byDistance.size() + 3) / 4;
    bx.assign(4 * blocks, 0.0);
    by.assign(4 * blocks, 0.0);
    bz.assign(4 * blocks, 0.0);
    reach2.assign(4 * blocks, -1.0);
    for (size_t k = 0; k < byDistance.size(); ++k) {
      int const j = byDistance[k].second;
      bx[k] = theAtoms[j]->x;
      by[k] = theAtoms[j]->y;
      bz[k] = theAtoms[j]->z;
      double const reach = theProbeRadius + theRadii[j];
      reach2[k] = reach * reach;
    }
    size_t last = 0;
    auto const buried = [&](const clipper::Coord_orth& q) {
      double const qx = q.x(), qy = q.y(), qz = q.z();
      auto const block = [&](size_t b) {
        bool any = false;
        for (size_t k = 4 * b; k < 4 * b + 4; ++k) {
          double const dx = qx - bx[k], dy = qy - by[k], dz = qz - bz[k];
          any |= dx * dx + dy * dy + dz * dz < reach2[k];
        }
        return any;
      };
      if (last < blocks && block(last)) return true;
      for (size_t b = 0; b < blocks; ++b) {
        if (block(b)) {
          last = b;
          return true;
        }
      }
      return false;
    };
    double const r = theRadii[i];
    double const c[3] = {theAtoms[i]->x, theAtoms[i]->y, theAtoms[i]->z};
    clipper::Coord_orth const centre(c[0], c[1], c[2]);
    clipper::Grid_range const S = rangeAbout(centre, r);
    clipper::Grid_range const P = rangeAbout(centre, r + theProbeRadius);
    double const k = (r + theProbeRadius) / r;
    int const lo[3] = {S.min().u(), S.min().v(), S.min().w()};
    int const hi[3] = {S.max().u(), S.max().v(), S.max().w()};
    // Columns along z, then x, then y: axes (a, b) scanned, t the column's axis.
    int const passes[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    int patched = 0;
    for (const auto& axes : passes) {
      int const a = axes[0], b = axes[1], t = axes[2];
      for (int ia = lo[a]; ia <= hi[a]; ++ia) {
        double const da = ia * d - c[a];
        if (std::fabs(da) > r) continue;
        for (int ib = lo[b]; ib <= hi[b]; ++ib) {
          double const db = ib * d - c[b];
          if (std::fabs(db) > r || da * da + db * db > r * r) continue;
          // A column that just touches the sphere meets it once, at s = 0, though rounding may
          // leave the difference a few units in the last place below 0.
          double const s = std::sqrt(std::max(0.0, r * r - da * da - db * db));
          for (double side : {s, -s}) {
            double point[3];
            point[a] = ia * d;
            point[b] = ib * d;
            point[t] = c[t] + side;
            clipper::Coord_orth q(c[0] + k * (point[0] - c[0]), c[1] + k * (point[1] - c[1]),
                                  c[2] + k * (point[2] - c[2]));
            if (buried(q)) continue;
            // The atom's probes eat within its range only: its values are taken out once.
            if (patched == 0) patched = gather(P, patch) ? 1 : -1;
            if (patched > 0) eat(q, P, patch);
          }
        }
      }
    }
    if (patched > 0) scatter(patch);
  }
  valuesChanged();
  return 0;
}

namespace {

// One piece, at most a quarter turn, of a circle's exposed arc [b0, b1]. With y a point's offset
// from the circle's centre, y . m0 >= 0 and y . m1 >= 0 exactly where the point's angle (as
// angleBetween measures it from the reference unit radius) lies between b0 and b1.
struct ArcPiece {
  double m0[3], m1[3];
  double perM0, perM1;  // 1 / m0[2] and 1 / m1[2]
};

// How far, in Å², a lower bound of a torus point's squared distance must lie above its value
// to pass the point over: far above the rounding of either.
const double kBoundSlack = 1e-9;

// How far, in Å, a point must lie from a piece's sides for the planar test to settle whether
// its angle lies in the piece: orders of magnitude above the rounding of the angles and planes.
const double kSideSlack = 1e-6;

// Narrows [lo, hi] (z along a column) to about where a + b (z - c) >= -kSideSlack, with
// perB = 1 / b; half bounds |z - c| over the column. False when nothing is left. The bounds
// need only be close: the columns are widened by a point on each side.
bool CutBySide(double a, double b, double perB, double c, double half, double& lo, double& hi) {
  if (b > 1e-12) {
    lo = std::max(lo, c + (-kSideSlack - a) * perB);
  } else if (b < -1e-12) {
    hi = std::min(hi, c + (-kSideSlack - a) * perB);
  } else if (a + std::fabs(b) * half < -kSideSlack) {
    return false;
  }
  return lo <= hi;
}

}  // namespace

int CXXQADSurface::toruses() {
  double const d = theSpacing, p = theProbeRadius, E = d + p;
  // Atoms by position in the selection, for nodes whose circles are not the neighbourhood's
  // own: neighbourhoods compare atoms by identity, and serial numbers may repeat.
  std::unordered_map<const CAtom*, int> position;
  auto indexOf = [&](const CAtom* atom) {
    if (position.empty()) {
      for (int i = 0; i < theNAtoms; ++i) position.emplace(theAtoms[i], i);
    }
    auto const found = position.find(atom);
    return found == position.end() ? -1 : found->second;
  };
  int tori = 0;
  theMapCurrent = false;
  // Kept from circle to circle and atom to atom.
  std::vector<int> circleAtom;
  std::vector<std::pair<double, double>> arcs;
  std::vector<ArcPiece> pieces;
  std::vector<double> sideA0, sideA1;
  struct Span {
    int w0, w1;
  };
  std::vector<Span> spans;
  for (int i = 0; i < theNAtoms; ++i) {
    clipper::Coord_orth const centre(theAtoms[i]->x, theAtoms[i]->y, theAtoms[i]->z);
    clipper::Grid_range A = rangeAbout(centre, p + theRadii[i]);
    CXXNewHood hood(theAtoms[i], theRadii[i], p);
    // Circle c is the one the atom circleAtom[c] cut.
    circleAtom.clear();
    for (int j : theNeighbours[i]) {
      if (hood.addAtom(theAtoms[j], theRadii[j])) circleAtom.push_back(j);
    }
    hood.findSegments();
    int const nCircles = hood.nCircles();
    const CXXCircle* const firstCircle = nCircles > 0 ? hood.getCircle(0) : nullptr;
    // Only a circle of this neighbourhood lies in its list: any other is looked up by its atom.
    auto const partnerOf = [&](const CXXCircle* circle) {
      if (circle && circle->getParent() == &hood) return circleAtom[circle - firstCircle];
      return circle ? indexOf(circle->getAtomJ()) : -1;
    };
    for (int c = 0; c < nCircles; ++c) {
      const CXXCircle& circle = *hood.getCircle(c);
      if (partnerOf(&circle) <= i || circle.nSegments() < 1) continue;
      ++tori;
      const CXXCoord& C = circle.theCentreOfCircle;
      const CXXCoord& n = circle.getNormal();
      double const rho = circle.theRadiusOfCircle;
      const CXXCoord& e = circle.getReferenceUnitRadius();
      double const n0 = n[0], n1 = n[1], n2 = n[2], n3 = n[3];
      double const C0 = C[0], C1 = C[1], C2 = C[2], C3 = C[3];
      // A stop at exactly 2 pi makes its segment the whole circle: every point passes.
      arcs.clear();
      bool whole = false;
      for (int sgm = 0; sgm < circle.nSegments(); ++sgm) {
        double const start = circle.getNode(circle.start(sgm))->angle;
        double const stop = circle.getNode(circle.stop(sgm))->angle;
        whole = whole || stop == kTwoPi;
        arcs.emplace_back(start, stop);
      }
      double lo[3], hi[3];
      for (int t = 0; t < 3; ++t) {
        double const ext = rho * std::sqrt(std::max(0.0, 1.0 - n[t] * n[t])) + p;
        lo[t] = C[t] - ext;
        if (lo[t] < 0.0) lo[t] -= d;
        hi[t] = C[t] + ext;
        if (hi[t] > 0.0) hi[t] += d;
      }
      clipper::Coord_grid boxLow, boxHigh;
      if (!nearestGridPoint(clipper::Coord_orth(lo[0], lo[1], lo[2]), boxLow) ||
          !nearestGridPoint(clipper::Coord_orth(hi[0], hi[1], hi[2]), boxHigh)) {
        continue;
      }
      clipper::Grid_range box(boxLow, boxHigh);
      clipper::Grid_range T;
      gdIntersection(box, A, T);
      int lo3[3], hi3[3];
      if (!clip(T, lo3, hi3)) continue;
      // A point passes only within E of its nearest point of the circle, and that point must
      // lie on an exposed arc. In the circle's plane (the fourth components all 0) each arc is
      // cut into pieces of at most a quarter turn, each a wedge between two planes through the
      // axis: the scan is kept to the box about the pieces and, along each column, to where it
      // crosses a wedge; most points are then settled by the planes, not by their angle.
      bool const planar = !whole && n3 == 0.0 && C3 == 0.0 && e[3] == 0.0;
      pieces.clear();
      if (planar) {
        double const k[3] = {e[1] * n2 - e[2] * n1, e[2] * n0 - e[0] * n2, e[0] * n1 - e[1] * n0};
        double arcLo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, arcHi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        auto const reach = [&](double angle, double scale) {
          double const cs = std::cos(angle), sn = std::sin(angle);
          for (int t = 0; t < 3; ++t) {
            double const x = C[t] + scale * (cs * e[t] + sn * k[t]);
            arcLo[t] = std::min(arcLo[t], x);
            arcHi[t] = std::max(arcHi[t], x);
          }
        };
        for (const auto& arc : arcs) {
          double const a0 = arc.first, a1 = arc.second;
          // No angle lies in an arc that ends before it starts.
          if (!(a0 <= a1)) continue;
          int const count = std::max(1, static_cast<int>(std::ceil((a1 - a0) / 1.5707963267948966)));
          for (int q = 0; q < count; ++q) {
            double const b0 = q == 0 ? a0 : a0 + (a1 - a0) * q / count;
            double const b1 = q + 1 == count ? a1 : a0 + (a1 - a0) * (q + 1) / count;
            double const c0 = std::cos(b0), s0 = std::sin(b0), c1 = std::cos(b1), s1 = std::sin(b1);
            ArcPiece piece;
            for (int t = 0; t < 3; ++t) {
              piece.m0[t] = c0 * k[t] - s0 * e[t];
              piece.m1[t] = s1 * e[t] - c1 * k[t];
            }
            piece.perM0 = 1.0 / piece.m0[2];
            piece.perM1 = 1.0 / piece.m1[2];
            pieces.push_back(piece);
            // The piece lies in the triangle of its ends and the meeting point of their tangents.
            reach(b0, rho);
            reach(b1, rho);
            reach(0.5 * (b0 + b1), rho / std::cos(0.5 * (b1 - b0)));
          }
        }
        if (pieces.empty()) continue;
        for (int t = 0; t < 3; ++t) {
          lo3[t] = std::max(lo3[t], static_cast<int>(std::floor((arcLo[t] - E - d) / d)) - 1);
          hi3[t] = std::min(hi3[t], static_cast<int>(std::ceil((arcHi[t] + E + d) / d)) + 1);
          if (lo3[t] > hi3[t]) break;
        }
        if (lo3[0] > hi3[0] || lo3[1] > hi3[1] || lo3[2] > hi3[2]) continue;
      }
      int const nPieces = static_cast<int>(pieces.size());
      sideA0.resize(nPieces);
      sideA1.resize(nPieces);
      double const rhoMinusP2 = Sq(rho - p), rhoPlusP2 = Sq(rho + p), E2 = E * E;
      double const rho2 = rho * rho, radialBound = 1.0 / Sq(2.0 * rho + p);
      double const n3r = n3 * (0.0 - C3);
      // A point the tests below accept lies within E of the circle: inside the ball of radius
      // rho + E about its centre and in the slab |h| < E. Each column is cut to both. With the
      // fourth components 0 the tests are the three-dimensional ones, and a millionth of an
      // angstrom and of a step, far above the rounding, keeps every point they would take;
      // otherwise a grid step and a point on each side.
      bool const exact = n3 == 0.0 && C3 == 0.0;
      double const ball = Sq(rho + E + (exact ? 1e-6 : d));
      double const slab = E + (exact ? 1e-6 : d);
      double const toGrid = 1.0 / d, perN2 = 1.0 / n2;
      auto const first = [exact](double x) {
        return exact ? static_cast<int>(std::ceil(x - 1e-6)) : static_cast<int>(std::floor(x)) - 1;
      };
      auto const last = [exact](double x) {
        return exact ? static_cast<int>(std::floor(x + 1e-6)) : static_cast<int>(std::ceil(x)) + 1;
      };
      for (int u = lo3[0]; u <= hi3[0]; ++u) {
        double const x0 = u * d;
        double const du = x0 - C0;
        double const across = ball - du * du;
        if (across <= 0.0) continue;
        // The columns of the plane that meet the ball.
        double const disc = std::sqrt(across);
        int const v0 = std::max(lo3[1], first((C1 - disc) * toGrid));
        int const v1 = std::min(hi3[1], last((C1 + disc) * toGrid));
        for (int v = v0; v <= v1; ++v) {
          double const x1 = v * d;
          double const dv = x1 - C1;
          double const rest = ball - du * du - dv * dv;
          if (rest <= 0.0) continue;
          double const half = std::sqrt(rest);
          double zLow = C2 - half, zHigh = C2 + half;
          // h at z = C2; it changes by n2 per unit of z.
          double const hc = n0 * du + n1 * dv - n3 * C3;
          if (std::fabs(n2) > 1e-3) {
            double const za = C2 + (-slab - hc) * perN2, zb = C2 + (slab - hc) * perN2;
            zLow = std::max(zLow, std::min(za, zb));
            zHigh = std::min(zHigh, std::max(za, zb));
          } else if (std::fabs(hc) - std::fabs(n2) * half > slab) {
            continue;
          }
          if (zLow > zHigh) continue;
          auto const wSpan = [&](double z0, double z1) {
            return Span{std::max(lo3[2], first(z0 * toGrid)), std::min(hi3[2], last(z1 * toGrid))};
          };
          spans.clear();
          if (planar) {
            for (int j = 0; j < nPieces; ++j) {
              const ArcPiece& piece = pieces[j];
              sideA0[j] = piece.m0[0] * du + piece.m0[1] * dv;
              sideA1[j] = piece.m1[0] * du + piece.m1[1] * dv;
              double z0 = zLow, z1 = zHigh;
              if (!CutBySide(sideA0[j], piece.m0[2], piece.perM0, C2, half, z0, z1) ||
                  !CutBySide(sideA1[j], piece.m1[2], piece.perM1, C2, half, z0, z1)) {
                continue;
              }
              Span const s = wSpan(z0, z1);
              if (s.w0 > s.w1) continue;
              // Ascending starts, overlapping or touching spans joined.
              size_t at = spans.size();
              while (at > 0 && spans[at - 1].w0 > s.w0) --at;
              spans.insert(spans.begin() + at, s);
            }
            size_t kept = 0;
            for (size_t s = 0; s < spans.size(); ++s) {
              if (kept > 0 && spans[s].w0 <= spans[kept - 1].w1 + 1) {
                spans[kept - 1].w1 = std::max(spans[kept - 1].w1, spans[s].w1);
              } else {
                spans[kept++] = spans[s];
              }
            }
            spans.resize(kept);
          } else {
            Span const s = wSpan(zLow, zHigh);
            if (s.w0 <= s.w1) spans.push_back(s);
          }
          double const hab = n0 * du + n1 * dv;
          size_t const column = at(u, v, theLow[2]);
          auto const point = [&](size_t k, double& value) {
            // Accessible points hold 0, which no squared distance is below.
            if (!(value > 0.0)) return;
            // CXXCoord's arithmetic written out on doubles, term for term.
            double const x2 = (static_cast<int>(k - column) + theLow[2]) * d;
            double const dz = x2 - C2;
            double const h = (hab + n2 * dz) + n3r;
            if (!(std::fabs(h) < E)) return;
            // The point's squared distance from the circle, what D2 comes to, is at least h^2
            // and at least h^2 + (L^2 - rho^2)^2 / (2 rho + p)^2 once L < rho + p: a point these
            // bounds put clearly above its value is passed over before any root is taken.
            if (h * h > value + kBoundSlack) return;
            double const ip[4] = {(x0 - n0 * h) - C0, (x1 - n1 * h) - C1, (x2 - n2 * h) - C2,
                                  (0.0 - n3 * h) - C3};
            double const L2 = ip[0] * ip[0] + ip[1] * ip[1] + ip[2] * ip[2];
            if (!(rhoMinusP2 < L2 && L2 < rhoPlusP2)) return;
            if (h * h + Sq(L2 - rho2) * radialBound > value + kBoundSlack) return;
            double const s = std::sqrt(E2 - h * h);
            if (!(Sq(rho - s) < L2 && L2 < Sq(rho + s))) return;
            double const f = rho / std::sqrt(L2);
            CXXCoord const Q(C0 + ip[0] * f, C1 + ip[1] * f, C2 + ip[2] * f, C3 + ip[3] * f);
            double const D2 = Sq(x0 - Q.x()) + Sq(x1 - Q.y()) + Sq(x2 - Q.z());
            if (!(D2 < value)) return;
            // The segment test: settled by the pieces' planes where the point lies well inside
            // one piece or well outside all; by its angle otherwise.
            int settled = whole ? 1 : 0;
            if (planar) {
              settled = -1;
              for (int j = 0; j < nPieces; ++j) {
                double const f0 = sideA0[j] + pieces[j].m0[2] * dz;
                double const f1 = sideA1[j] + pieces[j].m1[2] * dz;
                if (f0 > kSideSlack && f1 > kSideSlack) {
                  settled = 1;
                  break;
                }
                if (!(f0 < -kSideSlack || f1 < -kSideSlack)) settled = 0;
              }
              if (settled < 0) return;
            }
            if (settled == 1 || InArcs(arcs, n, Q - C, e)) value = D2;
          };
          for (const Span& span : spans) {
            forInaccessibleIn(column + (span.w0 - theLow[2]), column + (span.w1 - theLow[2]), point);
          }
        }
      }
    }
    // Each triple's probe once, from its first atom; a node no other circle makes is no probe.
    // A node of this neighbourhood's circle c has atom i first and c's atom second, so only the
    // circles of later atoms have nodes to try.
    for (int c = 0; c < nCircles; ++c) {
      const CXXCircle& circle = *hood.getCircle(c);
      if (circle.getEaten() || partnerOf(&circle) <= i) continue;
      for (int k = 0; k < circle.getNNodes(); ++k) {
        const CXXCircleNode& node = *circle.getNode(k);
        if (node.deleted != 0 || !node.otherCircle || !node.otherCircle->getAtomJ()) continue;
        bool const own = node.circle == &circle && circle.getParent() == &hood;
        int const iI = own ? i : indexOf(node.getAtomI());
        int const iJ = own ? partnerOf(&circle) : partnerOf(node.circle);
        int const iK = partnerOf(node.otherCircle);
        if (iI < iJ && iJ < iK) {
          allowProbeToEatWithinGridRange(
              clipper::Coord_orth(node.coord.x(), node.coord.y(), node.coord.z()), A);
        }
      }
    }
  }
  valuesChanged();
  std::ostringstream s = Text();
  s << "Number of Torus segments was " << tori << " ";
  Say(s.str());
  return 0;
}

int CXXQADSurface::allowProbesToEat() {
  double const E = theSpacing + theProbeRadius, d = theSpacing;
  theMapCurrent = false;
  for (const clipper::Coord_orth& q : theProbes) {
    int lo[3], hi[3];
    if (!clip(rangeAbout(q, E), lo, hi)) continue;
    for (int u = lo[0]; u <= hi[0]; ++u) {
      for (int v = lo[1]; v <= hi[1]; ++v) {
        size_t const column = at(u, v, theLow[2]);
        forInaccessibleIn(column + (lo[2] - theLow[2]), column + (hi[2] - theLow[2]),
                          [&](size_t k, double& value) {
                            int const w = static_cast<int>(k - column) + theLow[2];
                            double const d2 =
                                Sq(u * d - q.x()) + Sq(v * d - q.y()) + Sq(w * d - q.z());
                            if (d2 <= E * E && d2 <= value) value = d2;
                          });
      }
    }
  }
  valuesChanged();
  return 0;
}

int CXXQADSurface::sqrtDistanceSq() {
  if (!theGridsMade) return 0;
  // Only inaccessible points hold anything but 0.
  theMapCurrent = false;
  for (double& value : theValues) {
    if (value != 0.0) value = std::sqrt(value);
  }
  valuesChanged();
  return 0;
}

int CXXQADSurface::copyFlagToDouble() {
  if (!theGridsMade) return 0;
  theMapCurrent = false;
  std::fill(theValues.begin(), theValues.end(), 2.0);
  valuesChanged();
  return 0;
}

clipper::Coord_orth CXXQADSurface::coordOrthInterp(double level, clipper::Coord_orth p1,
                                                   clipper::Coord_orth p2, double f1, double f2) {
  if (std::fabs(level - f1) < 0.00000001) return p1;
  if (std::fabs(level - f2) < 0.00000001) return p2;
  if (std::fabs(f1 - f2) < 0.00000001) return p1;
  double const mu = (level - f1) / (f2 - f1);
  return clipper::Coord_orth(p1.x() + mu * (p2.x() - p1.x()), p1.y() + mu * (p2.y() - p1.y()),
                             p1.z() + mu * (p2.z() - p1.z()));
}

int CXXQADSurface::compareVertices(clipper::Coord_orth& a, clipper::Coord_orth& b) {
  return (a.x() == b.x() && a.y() == b.y() && a.z() == b.z()) ? 1 : 0;
}

namespace {

const int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

}  // namespace

int CXXQADSurface::contourPixel(clipper::Xmap_base::Map_reference_coord corner, double level,
                                clipper::Coord_orth* edgeVertices,
                                std::vector<clipper::Coord_orth>& cubeVertices,
                                int (*triangles)[3]) {
  // Corners 0 to 7 from the lower one: next u, next v, back u, then the same at next w.
  static const int kStep[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  syncMap();
  clipper::Coord_grid const g = corner.coord();
  double value[8];
  clipper::Coord_orth position[8];
  int index = 0;
  for (int k = 0; k < 8; ++k) {
    clipper::Coord_grid const at(g.u() + kStep[k][0], g.v() + kStep[k][1], g.w() + kStep[k][2]);
    corner.set_coord(at);
    value[k] = theDistanceMap[corner];
    position[k] = clipper::Coord_orth(at.u() * theSpacing, at.v() * theSpacing, at.w() * theSpacing);
    if (value[k] < level) index |= 1 << k;
  }
  if (index == 0 || index == 255) return 0;
  return cubeTriangles(index, level, value, position, edgeVertices, cubeVertices, triangles);
}

int CXXQADSurface::cubeTriangles(int index, double level, const double* value,
                                 const clipper::Coord_orth* position,
                                 clipper::Coord_orth* edgeVertices,
                                 std::vector<clipper::Coord_orth>& cubeVertices,
                                 int (*triangles)[3]) {
  for (int e = 0; e < 12; ++e) {
    if (!(edgeTable[index] & (1 << e))) continue;
    int const a = kEdgeCorners[e][0], b = kEdgeCorners[e][1];
    edgeVertices[e] = coordOrthInterp(level, position[a], position[b], value[a], value[b]);
    cubeVertices.push_back(edgeVertices[e]);
  }
  int n = 0;
  for (; n < 5 && triTable[index][3 * n] != -1; ++n) {
    for (int c = 0; c < 3; ++c) triangles[n][c] = triTablePrime[index][3 * n + c];
  }
  return n;
}

// A contour vertex is named by where it lies on the grid: on a grid point (the interpolation
// put it on a corner) or inside a grid edge, the edge named by its lower end and its axis.
// Neighbouring cubes name a shared vertex alike, though they interpolate the edge from opposite
// ends and may reach positions a few units in the last place apart: one vertex is made for it,
// so the mesh has no seams. A place on u-plane k is reached only from the cubes of planes k - 1
// and k, so the vertices made are kept for two planes: four slots per grid point (the edges
// along u, v and w from it, and the point itself).
int CXXQADSurface::contourMap(double level) {
  if (!theGridsMade) return 0;
  // A surface of proteins at the usual spacings has about one vertex for every four or five
  // inaccessible points and two triangles for each vertex. Room a little beyond that is never
  // touched, so costs no memory, and spares the lists the copies of their growth.
  size_t const expected = theValues.size() / 3 + 1024;
  theListsCurrent = false;
  theMeshVertices.reserve(theMeshVertices.size() + 3 * expected);
  theMeshTriangles.reserve(theMeshTriangles.size() + 6 * expected);
  // The values on planes u and u + 1, spread out from the inaccessible points' values, and the
  // vertices made on each (-1 where none is yet).
  int const v0 = theRange.min().v(), w0 = theRange.min().w();
  int const nv = theRange.max().v() - v0 + 2, nw = theRange.max().w() - w0 + 2;
  size_t const planePoints = static_cast<size_t>(nv) * nw;
  Large<int> lowerMade(4 * planePoints, -1), upperMade(4 * planePoints, -1);
  std::vector<size_t> lowerFilled, upperFilled;
  Large<double> lowerPlane(planePoints, 0.0), upperPlane(planePoints, 0.0);
  auto const spread = [&](Large<double>& plane, int u, bool clear) {
    size_t const base = at(u, v0, w0);
    forInaccessibleIn(base, base + planePoints - 1, [&](size_t k, double& value) {
      plane[k - base] = clear ? 0.0 : value;
    });
  };
  spread(upperPlane, theRange.min().u(), false);
  static const int kStep[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (int u = theRange.min().u(); u <= theRange.max().u(); ++u) {
    // The lower plane, u - 1, is cleared and becomes the upper, u + 1.
    if (u > theRange.min().u()) spread(lowerPlane, u - 1, true);
    lowerPlane.swap(upperPlane);
    spread(upperPlane, u + 1, false);
    const double* const lower = lowerPlane.data();
    const double* const upper = upperPlane.data();
    // The upper plane's slots are the ones plane u - 1 filled: only those are emptied.
    lowerMade.swap(upperMade);
    lowerFilled.swap(upperFilled);
    for (size_t slot : upperFilled) upperMade[slot] = -1;
    upperFilled.clear();
    for (int j = 0; j + 1 < nv; ++j) {
      // The four corners a cube shares with its neighbour along w, as bits 0 .. 3 of its
      // index: each corner compared once, not once per cube it belongs to.
      auto const face = [&](int k) {
        return (lower[j * nw + k] < level ? 1 : 0) | (upper[j * nw + k] < level ? 2 : 0) |
               (upper[(j + 1) * nw + k] < level ? 4 : 0) |
               (lower[(j + 1) * nw + k] < level ? 8 : 0);
      };
      // Cubes without an inaccessible corner have eight values of 0, all on one side of the
      // level: only the run of cubes about the line pair's inaccessible points is looked at.
      int first = nw, last = -1;
      for (int row = 0; row < 4; ++row) {
        inaccessibleSpan(at(u + (row & 1), v0 + j + (row >> 1), w0), nw, first, last);
      }
      if (last < 0) continue;
      int const kFirst = std::max(0, first - 1), kLast = std::min(nw - 2, last);
      int next = face(kFirst);
      for (int k = kFirst; k <= kLast; ++k) {
        int const near = next;
        next = face(k + 1);
        int const index = near | (next << 4);
        if (index == 0 || index == 255) continue;
        int const v = v0 + j, w = w0 + k;
        double value[8];
        for (int c = 0; c < 8; ++c) {
          const double* const plane = kStep[c][0] ? upper : lower;
          value[c] = plane[(j + kStep[c][1]) * nw + k + kStep[c][2]];
        }
        // The slots of the cut edges' vertices, in the cube's list order (ascending edges), by
        // the rule coordOrthInterp places them with.
        int* slots[12];
        int edges[12];
        int cut = 0;
        auto const slotOf = [&](int corner, int kind) {
          Large<int>& made = kStep[corner][0] ? upperMade : lowerMade;
          return &made[4 * ((j + kStep[corner][1]) * static_cast<size_t>(nw) + k + kStep[corner][2]) + kind];
        };
        for (int e = 0; e < 12; ++e) {
          if (!(edgeTable[index] & (1 << e))) continue;
          int const a = kEdgeCorners[e][0], b = kEdgeCorners[e][1];
          int corner = -1;
          if (std::fabs(level - value[a]) < 0.00000001) corner = a;
          else if (std::fabs(level - value[b]) < 0.00000001) corner = b;
          else if (std::fabs(value[a] - value[b]) < 0.00000001) corner = a;
          edges[cut] = e;
          if (corner >= 0) {
            slots[cut++] = slotOf(corner, 3);
          } else {
            int const low = std::min(a, b, [](int x, int y) {
              return kStep[x][0] + kStep[x][1] + kStep[x][2] < kStep[y][0] + kStep[y][1] + kStep[y][2];
            });
            int const high = low == a ? b : a;
            int const axis = kStep[high][0] != kStep[low][0] ? 0 : kStep[high][1] != kStep[low][1] ? 1 : 2;
            slots[cut++] = slotOf(low, axis);
          }
        }
        // Triangle t's corners are positions in the list of cut edges; a vertex not yet made
        // is interpolated, as coordOrthInterp places it, by the first cube that needs it.
        auto const corner = [&](int c) {
          return clipper::Coord_orth((u + kStep[c][0]) * theSpacing, (v + kStep[c][1]) * theSpacing,
                                     (w + kStep[c][2]) * theSpacing);
        };
        for (int t = 0; t < 5 && triTable[index][3 * t] != -1; ++t) {
          for (int c = 0; c < 3; ++c) {
            int const slot = triTablePrime[index][3 * t + c];
            int& made = *slots[slot];
            if (made < 0) {
              bool const up = &made >= upperMade.data() && &made < upperMade.data() + upperMade.size();
              (up ? upperFilled : lowerFilled)
                  .push_back(static_cast<size_t>(&made - (up ? upperMade : lowerMade).data()));
              made = static_cast<int>(theMeshVertices.size() / 3);
              int const a = kEdgeCorners[edges[slot]][0], b = kEdgeCorners[edges[slot]][1];
              clipper::Coord_orth const p = coordOrthInterp(level, corner(a), corner(b), value[a], value[b]);
              theMeshVertices.push_back(p.x());
              theMeshVertices.push_back(p.y());
              theMeshVertices.push_back(p.z());
            }
            theMeshTriangles.push_back(made);
          }
        }
      }
    }
  }
  meshChanged();
  return 0;
}

int CXXQADSurface::calculateAveragedNormals() {
  theListsCurrent = false;
  // Coord_orth's arithmetic written out on the x, y, z triples, term for term.
  const double* const V = theMeshVertices.data();
  theMeshNormals.assign(theMeshVertices.size(), 0.0);
  double* const normals = theMeshNormals.data();
  for (size_t t = 0; t + 2 < theMeshTriangles.size(); t += 3) {
    int const a = theMeshTriangles[t], b = theMeshTriangles[t + 1], c = theMeshTriangles[t + 2];
    const double* const A = V + 3 * static_cast<size_t>(a);
    const double* const B = V + 3 * static_cast<size_t>(b);
    const double* const C = V + 3 * static_cast<size_t>(c);
    double const ab[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    double const ac[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
    double const N[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                         ab[0] * ac[1] - ab[1] * ac[0]};
    double const S = N[0] * N[0] + N[1] * N[1] + N[2] * N[2];
    if (!(S > 0.00000000000001)) continue;
    double const weighted[3] = {N[0] / S, N[1] / S, N[2] / S};
    for (int k : {a, b, c}) {
      double* const n = normals + 3 * static_cast<size_t>(k);
      for (int q = 0; q < 3; ++q) n[q] = n[q] + weighted[q];
    }
  }
  for (size_t k = 0; k < theMeshNormals.size(); k += 3) {
    double* const n = normals + k;
    double const l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (l < 0.000000000001) Say("On dear \n");
    // A sum of exactly nothing has no direction and stays (0, 0, 0).
    if (l == 0.0) continue;
    for (int q = 0; q < 3; ++q) n[q] = n[q] / l;
  }
  meshChanged();
  return 0;
}

void CXXQADSurface::meshChanged() {
  theListsCurrent = false;
  if (theListsShown) syncLists();
}

void CXXQADSurface::syncLists() const {
  theListsShown = true;
  if (theListsCurrent) return;
  auto const points = [](const Large<double>& xyz, std::vector<clipper::Coord_orth>& out) {
    out.clear();
    out.reserve(xyz.size() / 3);
    for (size_t k = 0; k + 2 < xyz.size(); k += 3) out.emplace_back(xyz[k], xyz[k + 1], xyz[k + 2]);
  };
  points(theMeshVertices, theVertices);
  points(theMeshNormals, theNormals);
  theTriangles.assign(theMeshTriangles.begin(), theMeshTriangles.end());
  theListsCurrent = true;
}

int CXXQADSurface::transformTriTable() {
  std::ostringstream s = Text();
  s << "{ ";
  for (int i = 0; i < 256; ++i) {
    s << "{ ";
    for (int j = 0; j < 16; ++j) {
      if (triTablePrime[i][j] == -1) {
        s << " -1,";
      } else {
        s << " " << triTablePrime[i][j] << ",";
      }
    }
    s << "}\n";
  }
  s << "}";
  Say(s.str());
  return 0;
}

void CXXQADSurface::dump(clipper::Grid_range range) {
  std::ostringstream s = Text();
  s << "Grid limits :\n"
    << range.min().u() << " " << range.max().u() << " " << range.min().v() << " "
    << range.max().v() << " " << range.min().w() << " " << range.max().w() << "\n";
  Say(s.str());
}

void CXXQADSurface::dump(clipper::Coord_grid coord) {
  std::ostringstream s = Text();
  s << "Coord grid :\n" << coord.u() << " " << coord.v() << " " << coord.w() << "\n";
  Say(s.str());
}

void CXXQADSurface::dump(clipper::Grid_sampling sampling) {
  std::ostringstream s = Text();
  s << "Grid sampling :\n" << sampling.nu() << " " << sampling.nv() << " " << sampling.nw() << "\n";
  Say(s.str());
}

// The surface's entry points.
#include "surface/CXXSurface.h"

int CXXSurface::calculateQADFromAtoms(CMMDBManager* manager, int selHnd, int contextSelHnd,
                                      double probeRadius, double spacing) {
  // The context takes no part: the grid surface is the selection's own.
  (void)contextSelHnd;
  // The mesh is taken over and the grid released before the surface is filled, so the grid's
  // values and the surface's vertex records are never held at once.
  CXXQADSurface::Large<double> vertices, normals;
  CXXQADSurface::Large<int> corners;
  {
    CXXQADSurface grid(manager, selHnd, probeRadius, spacing);
    if (grid.refused()) return 1;
    vertices.swap(grid.theMeshVertices);
    normals.swap(grid.theMeshNormals);
    corners.swap(grid.theMeshTriangles);
  }
#if defined(__GLIBC__)
  // The grid's smaller blocks came from the heap, which keeps what is freed for later use; the
  // vertex records come straight from the system instead, so the heap gives it back now.
  malloc_trim(0);
#endif
  mmdbManager = manager;
  int const n = static_cast<int>(vertices.size() / 3);
  int const base = numberOfVertices();
  // In blocks from the last, so that the records are made at their full number at once, each
  // block's part of the list going back to the system once loaded.
  auto const load = [&](CXXQADSurface::Large<double>& xyz, const char* name) {
    int const block = 1 << 17;
    size_t const bytes = xyz.capacity() * sizeof(double);
    for (int first = n > 0 ? (n - 1) / block * block : 0; first >= 0; first -= block) {
      int const count = std::min(block, n - first);
      updateWithVectorData(count, name, base + first, xyz.data() + 3 * static_cast<size_t>(first));
      hullforge::dropStorage(xyz.data(), bytes, 3 * static_cast<size_t>(first) * sizeof(double), bytes);
    }
    CXXQADSurface::Large<double>().swap(xyz);
  };
  load(vertices, "vertices");
  load(normals, "normals");
  assignAtom(manager, selHnd);
  triangleList.reserve(triangleList.size() + corners.size() / 3);
  // The corners already made into triangles go back to the system as the list fills.
  size_t const step = size_t(1) << 17;
  for (size_t t = 0; t + 2 < corners.size(); t += 3) {
    triangleList.emplace_back(corners[t] + base, corners[t + 1] + base, corners[t + 2] + base, 0);
    ++triangleCount;
    if ((t / 3 + 1) % step == 0) {
      hullforge::dropStorage(corners.data(), corners.capacity() * sizeof(int), 0, (t + 3) * sizeof(int));
    }
  }
  colorByAssignedAtom();
  return 0;
}

int CXXSurface::calculateQADFromAtoms(CMMDBManager* manager, int selHnd, double probeRadius,
                                      double spacing) {
  return calculateQADFromAtoms(manager, selHnd, selHnd, probeRadius, spacing);
}

int CXXSurface::calculateQADFromAtoms(CMMDBManager* manager, std::string selection,
                                      std::string context, double probeRadius, double spacing) {
  int const selHnd = selectionStringToSelHnd(manager, selection);
  int const contextSelHnd = selectionStringToSelHnd(manager, context);
  return calculateQADFromAtoms(manager, selHnd, contextSelHnd, probeRadius, spacing);
}

int CXXSurface::calculateQADFromAtoms(CMMDBManager* manager, std::string selection,
                                      double probeRadius, double spacing) {
  int const selHnd = selectionStringToSelHnd(manager, selection);
  return calculateQADFromAtoms(manager, selHnd, selHnd, probeRadius, spacing);
}
