/*
 * Contours a regular grid of values at one level into an indexed triangle mesh by marching cubes,
 * then hands out copies of it. GenerateSurface classifies the cells and counts, allocates the
 * arrays once, has NumberLayer place the vertices, writes the triangle indices and ends with
 * CalculateNormals. Vertices, normals and indices are stored relative to the grid origin and in
 * the triangle table's own order; the return methods add the origin or turn the orientation on the
 * way out. Normal i belongs to vertex i, so one index array serves both. The queries read the
 * stored arrays, so a surface has to be generated first for them to give anything.
 */
#include "maps/CIsoSurface.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <locale>
#include <memory>
#include <sstream>

#include "maps/bulk_array.h"
#include "maps/clip_map_points.h"

namespace {

// Cube corner k of a cell at this offset from the cell's first grid point.
int const kCornerOffset[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                 {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
// Edge e runs from its first corner to its second; crossings are interpolated that way.
int const kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Marks an edge slot without a vertex. Under kMaxPoints there are at most 0xffffffff vertices
// numbered from 0, so a real number stops at 0xfffffffe and cannot equal it.
std::uint32_t const kNoVertex = 0xffffffffu;

// Edge ids are 3 * point index + axis in 32 bits.
unsigned long long const kMaxPoints = 0xffffffffull / 3;

// Peels digits off the low end and puts them in front: 305 yields 5, then 05, then 305. The loop
// tests after its body, so 0 gives "0" and not an empty string.
std::string Decimal(unsigned __int128 n) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  return digits;
}

// Text in the classic locale and default notation, whatever std::cout has been set to.
std::ostringstream ClassicStream() {
  std::ostringstream os;
  // A new stream starts with the global locale, which may group digits or use a decimal comma.
  os.imbue(std::locale::classic());
  return os;
}

}  // namespace

#include "maps/CIsoSurface_tables.inc"

namespace {

// Triangles of each case of the triangle table.
int TriangleCount(int cube) {
  // Rows of the triangle table list edges in threes and stop at -1, so six entries before the -1
  // mean two triangles. The counts are worked out on the first call and kept, and the bound of 16
  // holds the scan inside a row that is full.
  static unsigned char const* const counts = [] {
    static unsigned char table[256];
    for (int c = 0; c < 256; ++c) {
      int n = 0;
      while (n < 16 && CIsoSurface<float>::m_triTable[c][n] != -1) ++n;
      table[c] = static_cast<unsigned char>(n / 3);
    }
    return table;
  }();
  return counts[cube];
}

}  // namespace

// Null array pointers let DeleteSurface run on an object that never built a surface.
template <class T>
CIsoSurface<T>::CIsoSurface()
    : m_nVertices(0),
      m_vertexArray(nullptr),
      m_nTriangles(0),
      m_nClippedIndices(0),
      m_indexArray(nullptr),
      m_nNormals(0),
      m_normalArray(nullptr),
      m_cellsX(0),
      m_cellsY(0),
      m_cellsZ(0),
      m_cellLengthX(0.0f),
      m_cellLengthY(0.0f),
      m_cellLengthZ(0.0f),
      m_pGrid(nullptr),
      m_level(0),
      m_surfaceValid(false) {}

// Frees the object's own arrays; those handed out by the return methods belong to their callers,
// and the grid is not deleted.
template <class T>
CIsoSurface<T>::~CIsoSurface() {
  DeleteSurface();
}

// Stores the pointer without copying the values, so the grid must stay alive while NumberLayer and
// CalculateIntersection read it. Sizes are in cells; there is one more point than cells along each
// axis.
template <class T>
void CIsoSurface<T>::SetGrid(T const* grid, unsigned int cellsX, unsigned int cellsY,
                             unsigned int cellsZ, float lengthX, float lengthY, float lengthZ) {
  m_pGrid = grid;
  m_cellsX = cellsX;
  m_cellsY = cellsY;
  m_cellsZ = cellsZ;
  m_cellLengthX = lengthX;
  m_cellLengthY = lengthY;
  m_cellLengthZ = lengthZ;
}

// Works in two passes over the cells, the first to classify and count, the second to emit indices.
// Both passes and NumberLayer must agree on the strict "less than level" test and on which cell
// owns an edge, because the arrays are allocated at exactly the counted size.
template <class T>
void CIsoSurface<T>::GenerateSurface(T const* grid, T level, unsigned int cellsX,
                                     unsigned int cellsY, unsigned int cellsZ, float lengthX,
                                     float lengthY, float lengthZ) {
  // This has to come before the assignments below, since DeleteSurface also clears the level, the
  // cell counts and the grid pointer.
  if (m_surfaceValid) DeleteSurface();
  m_level = level;
  SetGrid(grid, cellsX, cellsY, cellsZ, lengthX, lengthY, lengthZ);

  // Each factor can reach 2^32, so the product can reach 2^96 and would wrap in 64 bits.
  unsigned __int128 const points = (static_cast<unsigned __int128>(cellsX) + 1) *
                                   (static_cast<unsigned __int128>(cellsY) + 1) *
                                   (static_cast<unsigned __int128>(cellsZ) + 1);
  // With three ids per point the largest is 3 * points - 1. A cube of 1126 cells a side has 1127^3
  // = 1431435383 points and passes the limit of 1431655765; 1127 cells a side is refused.
  if (points > kMaxPoints) {
    std::string const line = "Grid too large for contouring: " + Decimal(points) + "\n";
    std::cout << line;
    m_surfaceValid = true;
    return;
  }

  // A grid without cells in some direction has nothing to contour. Skipping it also keeps the
  // "m_cells - 1" terms in NumberLayer from wrapping.
  if (cellsX > 0 && cellsY > 0 && cellsZ > 0) {
    std::size_t const nx = std::size_t(cellsX) + 1;
    std::size_t const layer = nx * (std::size_t(cellsY) + 1);
    // First the case of every cell, which also counts the vertices (the crossed edges each
    // cell owns) and the triangles, so that both arrays are allocated once at their size.
    std::unique_ptr<unsigned char[]> cases(
        qelmaps::NewBulkArray<unsigned char>(std::size_t(cellsX) * cellsY * cellsZ));
    std::uint64_t vertices = 0, triangles = 0;
    std::size_t cell = 0;
    for (unsigned int z = 0; z < cellsZ; ++z) {
      T const* slab = grid + layer * z;
      // In the last layer of cells the top-face edges 4 and 7 have no cell above to own them as
      // its edges 0 and 3, so this cell takes them.
      int const zOwn = z + 1 == cellsZ ? (1 << 4) | (1 << 7) : 0;
      for (unsigned int y = 0; y < cellsY; ++y) {
        // The last row likewise takes edges 1 and 9 on its far y side, and edge 5 when it is in
        // the last layer too.
        int const yOwn = y + 1 == cellsY ? (1 << 1) | (1 << 9) | (zOwn ? 1 << 5 : 0) : 0;
        for (unsigned int x = 0; x < cellsX; ++x, ++cell) {
          T const* g = slab + x + nx * y;
          // Bit k stands for corner k of kCornerOffset being below the level: with just g[0] and
          // g[1] below, the case is 1 + 8 = 9. The order of these tests must match the corner
          // numbering the tables use.
          int cube = 0;
          if (g[0] < level) cube |= 1;
          if (g[nx] < level) cube |= 2;
          if (g[nx + 1] < level) cube |= 4;
          if (g[1] < level) cube |= 8;
          if (g[layer] < level) cube |= 16;
          if (g[layer + nx] < level) cube |= 32;
          if (g[layer + nx + 1] < level) cube |= 64;
          if (g[layer + 1] < level) cube |= 128;
          cases[cell] = static_cast<unsigned char>(cube);
          // One bit per crossed edge; zero means the level does not pass through this cell.
          int const cut = m_edgeTable[cube];
          if (cut == 0) continue;
          int own = 0x109 | zOwn | yOwn;  // edges 0, 3 and 8 start at the cell's first corner
          // The last column adds edges 2 and 11, edge 6 in the last layer and edge 10 in the last
          // row. A grid of a single cell thus owns all twelve edges, and in larger grids an edge
          // shared by several cells is still counted once.
          if (x + 1 == cellsX)
            own |= (1 << 2) | (1 << 11) | (zOwn ? 1 << 6 : 0) | (yOwn ? 1 << 10 : 0);
          vertices += __builtin_popcount(static_cast<unsigned int>(cut & own));
          triangles += TriangleCount(cube);
        }
      }
    }
    m_nVertices = static_cast<unsigned int>(vertices);
    m_nTriangles = static_cast<unsigned int>(triangles);
    if (m_nVertices > 0) m_vertexArray = qelmaps::NewBulkArray<POINT3DXYZ>(m_nVertices);
    if (m_nTriangles > 0)
      m_indexArray = qelmaps::NewBulkArray<unsigned int>(std::size_t(3) * m_nTriangles);

    // Then the vertices in ascending edge id, numbered layer by layer of points one layer
    // ahead of the cells, which read the numbers of the two layers they lie between.
    std::vector<std::uint32_t> lower(3 * layer), upper(3 * layer);
    std::uint32_t next = 0;
    // Cells need the numbers of the point layers below and above them, so layer 0 is numbered
    // before the loop and layer z + 1 at the start of each turn.
    NumberLayer(0, lower.data(), next);
    unsigned int* out = m_indexArray;
    cell = 0;
    for (unsigned int z = 0; z < cellsZ; ++z) {
      NumberLayer(z + 1, upper.data(), next);
      std::uint32_t const* a = lower.data();
      std::uint32_t const* b = upper.data();
      for (unsigned int y = 0; y < cellsY; ++y) {
        for (unsigned int x = 0; x < cellsX; ++x, ++cell) {
          int const cube = cases[cell];
          if (m_edgeTable[cube] == 0) continue;
          std::size_t const p = x + nx * y;
          // v[e] is the vertex number on cell edge e. Slots are 3 * point + axis (0 for x, 1 for
          // y, 2 for z), a for the cell's lower point layer and b for its upper. With nx = 5, cell
          // (1, 1) has p = 6, so its edge 2, the y edge from point 7, is a[22].
          std::uint32_t const v[12] = {
              a[3 * p + 1],        a[3 * (p + nx)],         a[3 * (p + 1) + 1],  a[3 * p],
              b[3 * p + 1],        b[3 * (p + nx)],         b[3 * (p + 1) + 1],  b[3 * p],
              a[3 * p + 2],        a[3 * (p + nx) + 2],     a[3 * (p + nx + 1) + 2],
              a[3 * (p + 1) + 2]};
          int const* row = m_triTable[cube];
          for (int i = 0; row[i] != -1; ++i) *out++ = v[row[i]];
        }
      }
      // The upper layer becomes the next cells' lower one. The old numbers left in upper do no
      // harm, as NumberLayer resets the slots of every point before filling them.
      lower.swap(upper);
    }
  }

  // Needs the finished vertex and index arrays.
  CalculateNormals();
  m_surfaceValid = true;
}

// Every crossed grid edge is interpolated once, by the one cell that owns it: the edges 3, 0
// and 8 from each cell's first corner, and on the grid's upper faces the edges that no later
// cell starts. The owner fixes the edge number and so the direction of interpolation.
template <class T>
void CIsoSurface<T>::NumberLayer(unsigned int z, std::uint32_t* ids, std::uint32_t& next) {
  std::size_t const nx = std::size_t(m_cellsX) + 1;
  std::size_t const layer = nx * (std::size_t(m_cellsY) + 1);
  T const* plane = m_pGrid + layer * z;
  T const level = m_level;
  // Points on the grid's last planes start no cell, so the last cell is used and the edge number
  // makes up the difference. With 10 cells along z, point layer 10 gives cz = 9, and its x edges
  // become edge 7 of that cell, whose corners lie at z offset 1.
  unsigned int const cz = z < m_cellsZ ? z : m_cellsZ - 1;
  for (unsigned int y = 0; y <= m_cellsY; ++y) {
    unsigned int const cy = y < m_cellsY ? y : m_cellsY - 1;
    for (unsigned int x = 0; x <= m_cellsX; ++x) {
      unsigned int const cx = x < m_cellsX ? x : m_cellsX - 1;
      std::size_t const p = x + nx * y;
      std::uint32_t* id = ids + 3 * p;
      id[0] = id[1] = id[2] = kNoVertex;
      bool const below = plane[p] < level;
      // Numbers are given in the order of the calls: ascending points, and x, y, z within a point.
      // That order fixes where a vertex sits in the array.
      auto add = [&](int axis, unsigned int edge) {
        POINT3DID const point = CalculateIntersection(cx, cy, cz, edge);
        id[axis] = next;
        m_vertexArray[next++] = POINT3DXYZ{point.x, point.y, point.z};
      };
      // The bounds test comes first because plane[p + 1] at the end of a row is the next row's
      // first point. The tests for y and z likewise prevent reads in the wrong layer or past the
      // end of the grid.
      if (x < m_cellsX && below != (plane[p + 1] < level))
        add(0, y < m_cellsY ? (z < m_cellsZ ? 3 : 7) : (z < m_cellsZ ? 1 : 5));
      if (y < m_cellsY && below != (plane[p + nx] < level))
        add(1, x < m_cellsX ? (z < m_cellsZ ? 0 : 4) : (z < m_cellsZ ? 2 : 6));
      if (z < m_cellsZ && below != (plane[p + layer] < level))
        add(2, x < m_cellsX ? (y < m_cellsY ? 8 : 9) : (y < m_cellsY ? 11 : 10));
    }
  }
}

// Looks up the two corners of the edge, reads their values and scales their grid indices by the
// cell lengths. Edge 9, for example, runs from (x, y + 1, z) to (x, y + 1, z + 1). The cell must
// lie inside the grid, which NumberLayer ensures by clamping.
template <class T>
POINT3DID CIsoSurface<T>::CalculateIntersection(unsigned int x, unsigned int y, unsigned int z,
                                                unsigned int edge) {
  std::size_t const nx = std::size_t(m_cellsX) + 1;
  std::size_t const ny = std::size_t(m_cellsY) + 1;
  int const* first = kCornerOffset[kEdgeCorners[edge][0]];
  int const* second = kCornerOffset[kEdgeCorners[edge][1]];
  unsigned int const x1 = x + first[0], y1 = y + first[1], z1 = z + first[2];
  unsigned int const x2 = x + second[0], y2 = y + second[1], z2 = z + second[2];
  T const val1 = m_pGrid[x1 + nx * (y1 + ny * z1)];
  T const val2 = m_pGrid[x2 + nx * (y2 + ny * z2)];
  return Interpolate(x1 * m_cellLengthX, y1 * m_cellLengthY, z1 * m_cellLengthZ,
                     x2 * m_cellLengthX, y2 * m_cellLengthY, z2 * m_cellLengthZ, val1, val2);
}

// The two values must differ, which holds for a crossed edge because exactly one of them is below
// the level. With level 1, values 0.5 and 2.5 and x from 4 to 5, mu is 0.25 and the crossing lies
// at 4.25. A value equal to the level puts the vertex on that grid point.
template <class T>
POINT3DID CIsoSurface<T>::Interpolate(float x1, float y1, float z1, float x2, float y2, float z2,
                                      T val1, T val2) {
  POINT3DID point;
  float const mu = float((m_level - val1) / (val2 - val1));
  point.x = x1 + mu * (x2 - x1);
  point.y = y1 + mu * (y2 - y1);
  point.z = z1 + mu * (z2 - z1);
  return point;
}

// Adds each triangle's cross product to its three corners and scales the sums to unit length,
// which gives smooth shading across shared vertices.
template <class T>
void CIsoSurface<T>::CalculateNormals() {
  m_nNormals = m_nVertices;
  if (m_nNormals == 0) return;
  m_normalArray = qelmaps::NewBulkArray<POINT3DXYZ>(m_nNormals);
  // The loop below accumulates with +=, so the sums must start from zero.
  for (unsigned int i = 0; i < m_nNormals; ++i) m_normalArray[i] = POINT3DXYZ{0.0f, 0.0f, 0.0f};
  for (std::size_t t = 0; t < m_nTriangles; ++t) {
    unsigned int const* id = m_indexArray + 3 * t;
    POINT3DXYZ const& p0 = m_vertexArray[id[0]];
    // Taking the third corner before the second makes n point to the side from which the stored
    // order looks clockwise. Corners (0,0,0), (1,0,0), (0,1,0) give n = (0,0,-1).
    // returnNormals_new and returnIndices build on this direction.
    POINT3DXYZ const a = m_vertexArray[id[2]] - p0;
    POINT3DXYZ const b = m_vertexArray[id[1]] - p0;
    // Unnormalised, so that larger triangles weigh more.
    POINT3DXYZ const n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    m_normalArray[id[0]] += n;
    m_normalArray[id[1]] += n;
    m_normalArray[id[2]] += n;
  }
  for (unsigned int i = 0; i < m_nNormals; ++i) {
    POINT3DXYZ& n = m_normalArray[i];
    float const length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Degenerate triangles or corners on the level can sum to nothing: keep (0, 0, 0).
    if (length != 0.0f) n /= length;
  }
}

// Nulling the pointers and zeroing the counts makes a repeated call harmless and leaves the query
// loops with nothing to visit.
template <class T>
void CIsoSurface<T>::DeleteSurface() {
  delete[] m_vertexArray;
  delete[] m_indexArray;
  delete[] m_normalArray;
  m_vertexArray = nullptr;
  m_indexArray = nullptr;
  m_normalArray = nullptr;
  m_nVertices = 0;
  m_nTriangles = 0;
  m_nNormals = 0;
  m_cellsX = m_cellsY = m_cellsZ = 0;
  m_cellLengthX = m_cellLengthY = m_cellLengthZ = 0.0f;
  m_level = 0;
  m_pGrid = nullptr;
  m_surfaceValid = false;
}

template <class T>
int CIsoSurface<T>::GetVolumeLengths(float& lengthX, float& lengthY, float& lengthZ) {
  if (!m_surfaceValid) return -1;
  lengthX = m_cellsX * m_cellLengthX;
  lengthY = m_cellsY * m_cellLengthY;
  lengthZ = m_cellsZ * m_cellLengthZ;
  return 1;
}

// The origin is added in double while the stored floats stay relative to the grid, so different
// origins can be asked for without regenerating.
template <class T>
double* CIsoSurface<T>::returnVertices(double originX, double originY, double originZ) const {
  double* out = qelmaps::NewBulkArray<double>(std::size_t(3) * m_nVertices);
  for (std::size_t i = 0; i < m_nVertices; ++i) {
    out[3 * i] = m_vertexArray[i].x + originX;
    out[3 * i + 1] = m_vertexArray[i].y + originY;
    out[3 * i + 2] = m_vertexArray[i].z + originZ;
  }
  return out;
}

template <class T>
double* CIsoSurface<T>::returnNormals_new() {
  // At level 0 the triangles come as stored, as at negative levels, so the normals turn as
  // there (|0|/0 has no sign).
  double const sign = m_level == 0 ? -1.0 : std::fabs(double(m_level)) / double(m_level);
  double* out = qelmaps::NewBulkArray<double>(std::size_t(3) * m_nVertices);
  for (std::size_t i = 0; i < m_nVertices; ++i) {
    out[3 * i] = m_normalArray[i].x * sign;
    out[3 * i + 1] = m_normalArray[i].y * sign;
    out[3 * i + 2] = m_normalArray[i].z * sign;
  }
  return out;
}

template <class T>
unsigned int* CIsoSurface<T>::returnIndices() const {
  std::size_t const n = std::size_t(3) * m_nTriangles;
  unsigned int* out = qelmaps::NewBulkArray<unsigned int>(n);
  // Above zero the second and third corners trade places, so a stored (4, 7, 9) goes out as (4, 9,
  // 7); at zero and below it goes out unchanged.
  bool const swap = m_level > 0;
  for (std::size_t i = 0; i < n; i += 3) {
    out[i] = m_indexArray[i];
    out[i + 1] = m_indexArray[swap ? i + 2 : i + 1];
    out[i + 2] = m_indexArray[swap ? i + 1 : i + 2];
  }
  return out;
}

template <class T>
unsigned int* CIsoSurface<T>::returnClippedIndices(std::vector<Cartesian> const& positions,
                                                   double radius, double originX,
                                                   double originY, double originZ) {
  // Without positions, or with five vertices or fewer, nothing is clipped and the full index list
  // is returned.
  if (positions.empty() || m_nVertices <= 5) return returnIndices();
  double* vertices = returnVertices(originX, originY, originZ);
  // Sized for the case that all triangles are kept, since the number kept is known only at the
  // end; entries beyond the written ones are left unset.
  unsigned int* out = new unsigned int[std::size_t(3) * m_nTriangles];
  std::size_t written = 0;
  ClipRegion region(positions, radius);
  // A vertex is shared by several triangles: each is tested once, when first asked for.
  std::vector<unsigned char> known(m_nVertices, 0);
  // The states are 0 for not yet tested, 1 for inside and 2 for outside. Vertices are tested with
  // the origin added, in the same coordinates as the positions.
  auto passes = [&](unsigned int v) {
    if (!known[v]) {
      double const* p = vertices + 3 * std::size_t(v);
      known[v] = region.Passes(p[0], p[1], p[2]) ? 1 : 2;
    }
    return known[v] == 1;
  };
  for (std::size_t t = 0; t < m_nTriangles; ++t) {
    unsigned int const* id = m_indexArray + 3 * t;
    if (passes(id[0]) && passes(id[1]) && passes(id[2])) {
      out[written++] = id[0];
      out[written++] = id[2];
      out[written++] = id[1];
    }
  }
  delete[] vertices;
  // Counts indices, not triangles: two kept triangles give 6.
  m_nClippedIndices = static_cast<unsigned int>(written);
  return out;
}

namespace {

// The three edges (A, B), (A, C), (C, B) of every triangle, read from one per-vertex array.
std::vector<std::pair<Cartesian, Cartesian> > TriangleEdges(POINT3DXYZ const* points,
                                                            unsigned int const* indices,
                                                            std::size_t triangles) {
  std::vector<std::pair<Cartesian, Cartesian> > pairs;
  pairs.reserve(std::size_t(3) * triangles);
  for (std::size_t t = 0; t < triangles; ++t) {
    POINT3DXYZ const& a = points[indices[3 * t]];
    POINT3DXYZ const& b = points[indices[3 * t + 1]];
    POINT3DXYZ const& c = points[indices[3 * t + 2]];
    Cartesian const A(a.x, a.y, a.z, 1.0), B(b.x, b.y, b.z, 1.0), C(c.x, c.y, c.z, 1.0);
    pairs.emplace_back(A, B);
    pairs.emplace_back(A, C);
    pairs.emplace_back(C, B);
  }
  return pairs;
}

}  // namespace

template <class T>
std::vector<std::pair<Cartesian, Cartesian> > CIsoSurface<T>::returnTriangles() const {
  return TriangleEdges(m_vertexArray, m_indexArray, m_nTriangles);
}

// The vertex indices fit the normals as well because there is one normal per vertex. These are the
// stored normals, without the sign that returnNormals_new applies.
template <class T>
std::vector<std::pair<Cartesian, Cartesian> > CIsoSurface<T>::returnNormals() const {
  return TriangleEdges(m_normalArray, m_indexArray, m_nTriangles);
}

// The position counts indices, so triangle 2 starts at 6. Small means that the second and third
// corners each lie less than 0.1 from the first along every axis; the distance between those two
// is not tested.
template <class T>
bool CIsoSurface<T>::isSmallTriangle(unsigned int pos) {
  // Widened before adding so that a position near the 32-bit limit cannot wrap. With two
  // triangles, position 3 passes (5 < 6) and position 4 is refused; an empty surface refuses every
  // position.
  if (std::size_t(pos) + 2 >= std::size_t(3) * m_nTriangles) return false;
  POINT3DXYZ const& a = m_vertexArray[m_indexArray[pos]];
  POINT3DXYZ const& b = m_vertexArray[m_indexArray[pos + 1]];
  POINT3DXYZ const& c = m_vertexArray[m_indexArray[pos + 2]];
  float const limit = 0.1f;
  return std::fabs(b.x - a.x) < limit && std::fabs(b.y - a.y) < limit &&
         std::fabs(b.z - a.z) < limit && std::fabs(c.x - a.x) < limit &&
         std::fabs(c.y - a.y) < limit && std::fabs(c.z - a.z) < limit;
}

// Collapses the triangle onto its centre. The corners are shared, so neighbouring triangles are
// pulled along; indices, counts and normals stay as they were.
template <class T>
void CIsoSurface<T>::adjustVertices(unsigned int pos) {
  if (std::size_t(pos) + 2 >= std::size_t(3) * m_nTriangles) return;
  POINT3DXYZ& a = m_vertexArray[m_indexArray[pos]];
  POINT3DXYZ& b = m_vertexArray[m_indexArray[pos + 1]];
  POINT3DXYZ& c = m_vertexArray[m_indexArray[pos + 2]];
  // Held as a value because a, b and c refer into the vertex array, and writing the first would
  // otherwise change the mean used for the others.
  POINT3DXYZ const centre = (a + b + c) / 3.0f;
  a = centre;
  b = centre;
  c = centre;
}

// Prints the bounding box of the stored vertices, without any origin. An empty surface shows the
// starting values, 999 as minimum and -999 as maximum.
template <class T>
void CIsoSurface<T>::check_max_min_vertices() {
  float minX = 999, minY = 999, minZ = 999;
  float maxX = -999, maxY = -999, maxZ = -999;
  for (unsigned int i = 0; i < m_nVertices; ++i) {
    POINT3DXYZ const& v = m_vertexArray[i];
    if (v.x < minX) minX = v.x;
    if (v.y < minY) minY = v.y;
    if (v.z < minZ) minZ = v.z;
    if (v.x > maxX) maxX = v.x;
    if (v.y > maxY) maxY = v.y;
    if (v.z > maxZ) maxZ = v.z;
  }
  std::ostringstream os = ClassicStream();
  os << "checking m_nVertices=" << m_nVertices << " vertices\n"
     << "Debug: check_max_min_vertices (min and max x, y and z): \n"
     << minX << " " << maxX << "\n"
     << minY << " " << maxY << "\n"
     << minZ << " " << maxZ << "\n";
  std::cout << os.str();
}

// Vertices are numbered from 0, so the largest index printed should be below the vertex count
// beside it. An empty surface also prints 0.
template <class T>
void CIsoSurface<T>::check_max_min_vertex_index_from_triangles() {
  unsigned int largest = 0;
  for (std::size_t i = 0; i < std::size_t(3) * m_nTriangles; ++i)
    if (m_indexArray[i] > largest) largest = m_indexArray[i];
  std::ostringstream os = ClassicStream();
  os << "checking m_nTriangles=" << m_nTriangles << " triangles\n"
     << "         m_nVertices =" << m_nVertices << " vertices\n"
     << "max vertex from triangle usage is: " << largest << "\n";
  std::cout << os.str() << std::flush;
}

// Writes four lines per triangle: the position of its first index, as isSmallTriangle takes it,
// then its three corners. The vertex range goes to standard output first, even if the file then
// fails to open.
template <class T>
void CIsoSurface<T>::writeTriangles(std::string fileName) {
  check_max_min_vertices();
  std::ofstream file(fileName, std::ios::out | std::ios::trunc);
  if (!file) {
    std::cout << "Could not open " << fileName << " for some reason\n";
    return;
  }
  file.imbue(std::locale::classic());
  for (std::size_t t = 0; t < m_nTriangles; ++t) {
    file << 3 * t << "\n";
    // The setting stays on the stream, so once is enough; it does not affect the integer position
    // lines.
    if (t == 0) file << std::scientific;
    for (int k = 0; k < 3; ++k) {
      POINT3DXYZ const& v = m_vertexArray[m_indexArray[3 * t + k]];
      file << double(v.x) << " " << double(v.y) << " " << double(v.z) << "\n";
    }
  }
}

// The member bodies are in this source file and the header declares this instantiation extern, so
// another value type would need its own line here and in the header.
template class CIsoSurface<float>;
