#ifndef QEL_SURFACE_CXXQADSURFACE_H
#define QEL_SURFACE_CXXQADSURFACE_H

#include <cstdint>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include <clipper/core/clipper_types.h>
#include <clipper/core/coords.h>
#include <clipper/core/xmap.h>

#include "qel_export.h"
#include "surface/mmdb_names.h"
#include "surface/surface_storage.h"


// The solvent-excluded surface on a grid: points that no probe centre reaches (inside an atom
// inflated by the probe) hold the distance to the nearest accessible probe centre (touching one
// atom, rolling along a pair's circle, or touching three), and the map is contoured at the
// probe radius by marching cubes. Grid point (u, v, w) lies at (u, v, w) times the spacing, in
// an orthogonal P1 cell one plane wider than the atoms' box on every axis. The constructor does
// all the work.
class QEL_EXPORT CXXQADSurface {
 public:
  // Marching-cubes cases, corners numbered 0 (u, v, w), 1 (u+1, v, w), 2 (u+1, v+1, w),
  // 3 (u, v+1, w), 4 to 7 the same at w+1; edges 0-3 round the lower face, 4-7 the upper, 8-11
  // upwards from corners 0-3. Bit k of a case is set when corner k lies below the level.
  static const int edgeTable[256];
  // Up to five triangles per case as edge triples, -1 after; their normals point to the side
  // below the level.
  static const int triTable[256][16];
  // triTable with each edge replaced by its rank among the row's distinct edges.
  static const int triTablePrime[256][16];
  static const int nTriangles[256];

  // Builds the surface of the selection with the probe radius and the grid spacing. Unusable
  // input (see refused) is reported in one line and builds nothing.
  CXXQADSurface(CMMDBManager* manager, int selHnd, double probeRadius, double spacing);
  ~CXXQADSurface();

  // True when the spacing, the probe radius or an atom radius was unusable, or the grid would
  // pass 2^27 points; nothing was built then.
  bool refused() const { return theRefusal; }

  // The construction steps, in order; each returns 0.
  int prepareGrids();
  int makeDistanceSqMap();
  int setInaccessibleDistanceSq();
  int addProbesFromVdwSurface();
  int toruses();
  int allowProbesToEat();
  int sqrtDistanceSq();
  int contourMap(double level);
  int calculateAveragedNormals();

  // Lowers the squared distance of inaccessible points within the probe's reach, inside the
  // limiting range, where the probe is strictly nearer. Returns 0.
  int allowProbeToEatWithinGridRange(clipper::Coord_orth probe, clipper::Grid_range limit);
  // 1 when a neighbour of atom i (itself excluded) buries the probe centre strictly, else 0.
  int coordIsBuriedByNeighbours(clipper::Coord_orth& probe, int i);
  clipper::Grid_range& gdIntersection(clipper::Grid_range& a, clipper::Grid_range& b,
                                      clipper::Grid_range& out);
  int addProbe(clipper::Coord_orth probe);
  // Every map value set to its point's flag. Returns 0.
  int copyFlagToDouble();
  double getAtomRadius(CAtom* atom);

  // One cube: its triangles as positions in its vertex list (the cut edges' points in edge
  // order). Returns the number of triangles.
  int contourPixel(clipper::Xmap_base::Map_reference_coord corner, double level,
                   clipper::Coord_orth* edgeVertices, std::vector<clipper::Coord_orth>& cubeVertices,
                   int (*triangles)[3]);
  clipper::Coord_orth coordOrthInterp(double level, clipper::Coord_orth p1, clipper::Coord_orth p2,
                                      double f1, double f2);
  // 1 when x, y and z are exactly equal.
  int compareVertices(clipper::Coord_orth& a, clipper::Coord_orth& b);
  // triTablePrime as initialiser text on standard output. Returns 0.
  static int transformTriTable();

  const clipper::Xmap<double>& getDoubleMap() const {
    syncMap();
    return theDistanceMap;
  }
  const clipper::Cell& getCell() const { return theCell; }
  const std::vector<clipper::Coord_orth>& getVertices() const {
    syncLists();
    return theVertices;
  }
  const std::vector<clipper::Coord_orth>& getNormals() const {
    syncLists();
    return theNormals;
  }
  const std::vector<int>& getTriangles() const {
    syncLists();
    return theTriangles;
  }

  void dump(clipper::Grid_range range);
  void dump(clipper::Coord_grid coord);
  void dump(clipper::Grid_sampling sampling);

 private:
  // The surface's grid entry point takes the mesh lists over.
  friend class CXXSurface;

  // The range of radius rho about a point: its nearest grid point plus the offsets.
  // Empty when the centre has no grid point.
  clipper::Grid_range rangeAbout(const clipper::Coord_orth& centre, double rho) const;
  // The grid point nearest x; false when x is not finite or lies too far off for an int index.
  bool nearestGridPoint(const clipper::Coord_orth& x, clipper::Coord_grid& g) const;
  // A range holding no grid point.
  clipper::Grid_range nowhere() const;
  // Writes "...Done ", the step's time and the rest of its line.
  void closeStep(const char* rest);
  // A cube's cut edges and triangles from its case, corner values and positions.
  int cubeTriangles(int index, double level, const double* value,
                    const clipper::Coord_orth* position, clipper::Coord_orth* edgeVertices,
                    std::vector<clipper::Coord_orth>& cubeVertices, int (*triangles)[3]);
  bool checkInput();
  // The part of a range inside the grid range; false when nothing is left.
  bool clip(const clipper::Grid_range& range, int lo[3], int hi[3]) const;
  // Offset of grid point (u, v, w) of the grid range, or of the plane beyond it, in the values
  // and the flag bits.
  size_t at(int u, int v, int w) const {
    return (static_cast<size_t>(u - theLow[0]) * theCells[1] + (v - theLow[1])) * theCells[2] +
           (w - theLow[2]);
  }
  bool inaccessible(size_t k) const { return (theInaccessible[k >> 6] >> (k & 63)) & 1; }
  // Lowers first and raises last to the first and last inaccessible point among the n points
  // from offset a, counted from a; leaves them where there is none.
  void inaccessibleSpan(size_t a, int n, int& first, int& last) const;
  // Counts the flag bits anew and gives the values one entry, 0, per inaccessible point.
  void indexInaccessible();
  // Calls f(k, value) for every inaccessible point k from offset a to offset b, inclusive, in
  // offset order, value its entry in the values.
  template <class F>
  void forInaccessibleIn(size_t a, size_t b, F f);
  // The same by runs of consecutive inaccessible points: f(k, length, values) with k the
  // run's first offset and values its first entry.
  template <class F>
  void forInaccessibleRuns(size_t a, size_t b, F f);
  // A box of the grid with every point's value, 0 at the accessible ones, w fastest: for the
  // work about one atom, which goes over the same points many times.
  struct Patch {
    int lo[3] = {0, 0, 0}, hi[3] = {-1, -1, -1};
    int nv = 0, nw = 0;
    std::vector<double> values;
    // The values of column (u, v) from w = lo[2].
    double* column(int u, int v) {
      return values.data() + (static_cast<size_t>(u - lo[0]) * nv + (v - lo[1])) * nw;
    }
  };
  // The patch over the part of the range inside the grid range; false when nothing is left.
  bool gather(const clipper::Grid_range& range, Patch& patch);
  // Back into the values, at the inaccessible points.
  void scatter(Patch& patch);
  // allowProbeToEatWithinGridRange on a patch holding the limiting range.
  void eat(const clipper::Coord_orth& probe, const clipper::Grid_range& limit, Patch& patch);
  // Brings the clipper map up to date with the values, making it the first time.
  void syncMap() const;
  // Brings the three mesh lists up to date with the mesh as built.
  void syncLists() const;
  // Once the lists have been handed out they follow every change of the mesh at once, as the
  // map follows the values.
  void meshChanged();
  // Once the map has been handed out it follows every change at once: a reference to it taken
  // before a step shows the step's values.
  void valuesChanged();

  double theSpacing;
  double theProbeRadius;
  CAtom** theAtoms;  // the library's selection index, not owned
  int theNAtoms;
  // Made and filled from the values only when asked for: the construction itself never needs
  // clipper's map, whose making costs more than the rest of a large grid's work.
  mutable clipper::Xmap<double> theDistanceMap;
  mutable bool theMapMade = false;
  mutable bool theMapCurrent = false;
  clipper::Spacegroup theSpacegroup;
  clipper::Cell theCell;
  clipper::Grid_sampling theSampling;
  clipper::Grid_range theRange;
  int theSelHnd;
  CMMDBManager* theManager;  // not owned
  template <typename T>
  using Large = std::vector<T, hullforge::LargeArrayAllocator<T>>;
  // The mesh as built: x, y and z of each vertex and of its normal, three vertex indices per
  // triangle. The surface's entry point loads them as they are; the lists handed out are
  // copies, made only when asked for.
  Large<double> theMeshVertices;
  Large<int> theMeshTriangles;
  Large<double> theMeshNormals;
  mutable std::vector<clipper::Coord_orth> theVertices;
  mutable std::vector<int> theTriangles;
  mutable std::vector<clipper::Coord_orth> theNormals;
  mutable bool theListsCurrent = true;
  mutable bool theListsShown = false;
  std::vector<clipper::Coord_orth> theProbes;
  std::vector<std::vector<int>> theNeighbours;
  std::vector<double> theRadii;
  double theLargestRadius;
  bool theRefusal;
  bool theGridsMade;
  std::clock_t theClock;
  // The flag map over the cell from the range's lower corner: the range and the plane beyond it
  // on each axis, w fastest. A point's flag is 2 (inaccessible) where its bit is set and 0
  // elsewhere, the only two values, so one bit holds it.
  int theLow[3] = {0, 0, 0};
  int theCells[3] = {0, 0, 0};
  Large<std::uint64_t> theInaccessible;
  // The distance map's values of the inaccessible points only, in offset order: every other
  // point holds 0, which no step changes. theRank[k] counts the set bits before word k.
  Large<double> theValues;
  Large<std::uint32_t> theRank;
  // The offsets of clipper's grid range for the radii met lately.
  mutable std::vector<std::pair<double, clipper::Grid_range>> theBoxes;
};

#endif
