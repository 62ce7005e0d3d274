#ifndef QEL_MAPS_CISOSURFACE_H
#define QEL_MAPS_CISOSURFACE_H

// The contouring engine: marching-cubes surfaces of a regular grid of values at one level.
//
// Grids hold (cellsX+1)*(cellsY+1)*(cellsZ+1) values, x fastest; grid point (x, y, z) lies at
// (x*lengthX, y*lengthY, z*lengthZ) from the grid origin. A value is below the level only when
// strictly less than it, so values equal to the level, and NaN, are not below.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/plane.h"
#include "maps/Vectors.h"
#include "maps/bulk_array.h"
#include "qel_export.h"
#include "support/flowgrid/field.h"

template <class T>
class QEL_EXPORT CIsoSurface {
 public:
  CIsoSurface();
  ~CIsoSurface();
  CIsoSurface(CIsoSurface const&) = delete;
  CIsoSurface& operator=(CIsoSurface const&) = delete;

  // Builds the surface at the level; afterwards the surface is valid, even when empty. A grid
  // whose ids would not fit 32 bits is refused with one line on standard output and gives a
  // valid empty surface without a value read.
  void GenerateSurface(T const* grid, T level, unsigned int cellsX, unsigned int cellsY,
                       unsigned int cellsZ, float lengthX, float lengthY, float lengthZ);
  // Releases the surface arrays; the clipped count and the line and mask lists stay.
  void DeleteSurface();

  bool IsSurfaceValid() const { return m_surfaceValid; }
  unsigned int GetNumberOfVertices() const { return m_nVertices; }
  unsigned int GetNumberOfTriangles() const { return m_nTriangles; }
  unsigned int nTriangles() const { return m_nTriangles; }
  // Indices written by the last clipping query: three per kept triangle.
  unsigned int GetNumberOfClippedTriangles() const { return m_nClippedIndices; }
  // -1 (outputs untouched) when no surface is valid, else the box extents and 1.
  int GetVolumeLengths(float& lengthX, float& lengthY, float& lengthZ);

  // The hand-outs below are new arrays that belong to the caller (delete[]).
  // 3 * vertices doubles: each vertex plus the origin.
  double* returnVertices(double originX, double originY, double originZ) const;
  // 3 * vertices doubles, oriented to agree with returnIndices' winding.
  double* returnNormals_new();
  // 3 * triangles indices, counter-clockwise about the handed-out normals.
  unsigned int* returnIndices() const;
  // The triangles whose three corners (plus the origin) lie within radius of some position,
  // as (first, third, second); GetNumberOfClippedTriangles tells how many entries count.
  unsigned int* returnClippedIndices(std::vector<Cartesian> const& positions, double radius,
                                     double originX, double originY, double originZ);
  // Per triangle (A, B, C): (A, B), (A, C), (C, B), positions relative to the grid origin.
  std::vector<std::pair<Cartesian, Cartesian> > returnTriangles() const;
  // The same pairs of the corners' normals.
  std::vector<std::pair<Cartesian, Cartesian> > returnNormals() const;

  std::vector<double> GetChickenVertices() { return qelmaps::BulkCopy(m_lineVertices); }
  std::vector<std::vector<double> > GetMaskVertices() { return m_maskVertices; }

  // Chicken wire: the lines in which the level cuts the grid planes of constant z, y and x
  // (those three passes in that order), as segments of six doubles in m_lineVertices, which
  // each call replaces; the origin is added at the end. The second level and the integer are
  // not read.
  void GenerateChickenWire(T const* grid, T level, T level2, int n, unsigned int cellsX,
                           unsigned int cellsY, unsigned int cellsZ, float lengthX,
                           float lengthY, float lengthZ, double originX, double originY,
                           double originZ);
  // The chicken wire GenerateChickenWire gives on the whole grid, of only some of its lines:
  // the same segments, in the same order. Only a held box of the grid is at hand: grid points
  // held[0] to held[1] along x, held[2] to held[3] along y and held[4] to held[5] along z,
  // inclusive, their values in grid (x fastest, the box's own extent). Kept are the lines with
  // an edge from a wanted point of the held box (wanted: one byte per held point, laid out as
  // grid, non-zero for wanted; null wants every point), whether they stay inside the held box,
  // off its outermost points, or reach further; outside gives the values
  // beyond the held box such lines reach, by grid point. Lines wholly outside the held box are
  // never found. No pass counts the segments first, and no grid is kept afterwards.
  void GenerateChickenWireHeld(T const* grid, unsigned int const held[6],
                               unsigned char const* wanted,
                               std::function<T(unsigned int, unsigned int, unsigned int)> const& outside,
                               T level, unsigned int cellsX, unsigned int cellsY,
                               unsigned int cellsZ, float lengthX, float lengthY, float lengthZ,
                               double originX, double originY, double originZ);
  // The line tracers of one plane, for the marks a pass has set up (without them they do
  // nothing). Direction 1 starts on the column-step edge of (column, row), any other value on
  // its row-step edge; they append the segments of the connected line and clear its marks.
  void ScanAdjacencies(unsigned int column, unsigned int row, unsigned int plane, int direction);
  void ScanAdjacenciesXZ(unsigned int x, unsigned int planeY, unsigned int z, int direction);
  void ScanAdjacenciesYZ(unsigned int planeX, unsigned int y, unsigned int z, int direction);

  // Plane contours. The grid is resampled on the section of its box by the plane (world
  // coordinates), then contoured at the n levels min, min + step, ... (step = (max - min) / n;
  // max itself is never a level) into m_lineVertices, or, with n = -999999, its cells whose
  // first value v has min < v <= max appended as quads (twelve doubles) to the last list of
  // m_maskVertices (one is added when there is none). Everything ends in world coordinates.
  // Afterwards the engine's grid, counts and lengths describe the plane grid, which the engine
  // keeps until its next plane contours or its end.
  void GenerateContours(T const* grid, T min, T max, int n, unsigned int cellsX,
                        unsigned int cellsY, unsigned int cellsZ, float lengthX, float lengthY,
                        float lengthZ, double originX, double originY, double originZ,
                        Plane const& plane);
  // The same on a field, with n = (max - min) / step truncated (no level when that is not a
  // finite int).
  void GenerateContours(Field const& field, T min, T max, double step, Plane const& plane);

  // For the triangle whose first index is at position pos of the index array.
  bool isSmallTriangle(unsigned int pos);
  void adjustVertices(unsigned int pos);

  // Debug output.
  void writeTriangles(std::string fileName);
  void check_max_min_vertices();
  void check_max_min_vertex_index_from_triangles();

  static int const m_edgeTable[256];
  static int const m_triTable[256][16];

 protected:
  // The crossing on edge e of cell (x, y, z), interpolated from the edge's first corner to its
  // second, relative to the grid origin.
  POINT3DID CalculateIntersection(unsigned int x, unsigned int y, unsigned int z,
                                  unsigned int edge);
  // p1 + mu (p2 - p1), mu = (level - val1) / (val2 - val1); vertexIndex is left unset.
  POINT3DID Interpolate(float x1, float y1, float z1, float x2, float y2, float z2, T val1,
                        T val2);
  void CalculateNormals();

  std::vector<double> m_lineVertices;
  std::vector<std::vector<double> > m_maskVertices;
  // Scratch of the line tracers, per row of cells of the current plane family one int per
  // column: 1 while the edge from (column, row) to (column, row + 1) (row step) or to
  // (column + 1, row) (column step) crosses the level and is not yet traced. They exist only
  // while a line generator runs.
  std::vector<int> m_rowStepMarks;
  std::vector<int> m_columnStepMarks;

  unsigned int m_nVertices;
  POINT3DXYZ* m_vertexArray;
  unsigned int m_nTriangles;
  unsigned int m_nClippedIndices;
  unsigned int* m_indexArray;
  unsigned int m_nNormals;
  POINT3DXYZ* m_normalArray;

  unsigned int m_cellsX;
  unsigned int m_cellsY;
  unsigned int m_cellsZ;
  float m_cellLengthX;
  float m_cellLengthY;
  float m_cellLengthZ;
  T const* m_pGrid;
  T m_level;
  bool m_surfaceValid;

 private:
  enum class Family { XY, XZ, YZ };
  // One edge a trace can go on to: its first point (column, row) and its kind.
  struct TraceEdge {
    unsigned int column;
    unsigned int row;
    bool rowStep;
  };
  // A tracer call in progress: its start crossing and the neighbouring edges still to visit,
  // in visiting order.
  struct TraceFrame {
    float startColumn;
    float startRow;
    unsigned char count;
    unsigned char next;
    TraceEdge edges[6];
  };
  std::vector<TraceFrame> m_traceStack;
  // The plane grid of the last plane contours.
  std::vector<T> m_planeGrid;
  // The columns of the mark arrays' rows during the current pass.
  std::size_t m_markColumns = 0;
  // Where the chicken-wire passes gather their segments; the plane contours trace straight
  // into m_lineVertices.
  qelmaps::BlockList* m_wireBlocks = nullptr;

  // Points the generators at a grid of cellsX x cellsY x cellsZ cells of the given lengths.
  void SetGrid(T const* grid, unsigned int cellsX, unsigned int cellsY, unsigned int cellsZ,
               float lengthX, float lengthY, float lengthZ);
  void ChickenWirePass(Family family);
  void Trace(Family family, unsigned int column, unsigned int row, unsigned int plane,
             int direction);
  // The frame of a trace call on the edge from (column, row): the neighbouring edges that
  // marked(column, row, rowStep) holds, and the edge's own crossing from crossing(column, row,
  // rowStep, qc, qr).
  template <class Marked, class Crossing>
  static TraceFrame MakeFrame(unsigned int column, unsigned int row, bool rowStep,
                              Marked const& marked, Crossing const& crossing);
  // Follows a line on the stack from its first frame: each neighbour of the top frame emits its
  // segment from the frame's start crossing, and is traced on (a new frame) when goOn clears
  // its mark and says so.
  template <class Frame, class Crossing, class Emit, class GoOn>
  static void FollowLine(std::vector<TraceFrame>& stack, TraceFrame const& first,
                         Frame const& frame, Crossing const& crossing, Emit const& emit,
                         GoOn const& goOn);
  // Interpolates the crossed edges of one layer of grid points (their x, y and z edges) in
  // ascending edge id into the vertex array from next on, and keeps their numbers in ids,
  // three per point.
  void NumberLayer(unsigned int z, std::uint32_t* ids, std::uint32_t& next);
};

extern template class CIsoSurface<float>;

#endif
