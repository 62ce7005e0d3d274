// Chicken wire: contour lines of the level on the three families of grid planes.
#include "maps/CIsoSurface.h"

namespace {

// The edge from a value u to a value w crosses level L when u > L >= w or u < L <= w; a first
// value at the level never crosses, nor does a NaN.
template <class T>
inline bool Crosses(T u, T w, T level) {
  return (u > level && w <= level) || (u < level && w >= level);
}

// One plane of a family as the tracers see it: value (column, row) at
// values[column * columnStride + row * rowStride], point (column * columnLength,
// row * rowLength) in the plane, and the plane's own coordinate `fixed`.
template <class T>
struct PlaneView {
  T const* values = nullptr;
  std::size_t columnStride = 0;
  std::size_t rowStride = 0;
  unsigned int columns = 0;  // cells along the column axis
  unsigned int rows = 0;     // cells along the row axis
  unsigned int planes = 0;   // cells along the fixed axis
  float columnLength = 0;
  float rowLength = 0;
  float fixed = 0;

  T value(unsigned int column, unsigned int row) const {
    return values[column * columnStride + row * rowStride];
  }
};

}  // namespace

template <class T>
void CIsoSurface<T>::GenerateChickenWire(T const* grid, T level, T /*level2*/, int /*n*/,
                                         unsigned int cellsX, unsigned int cellsY,
                                         unsigned int cellsZ, float lengthX, float lengthY,
                                         float lengthZ, double originX, double originY,
                                         double originZ) {
  m_lineVertices.clear();
  SetGrid(grid, cellsX, cellsY, cellsZ, lengthX, lengthY, lengthZ);
  m_level = level;

  // A first run only counts the segments, so that the list is allocated once at its size:
  // maps give millions, and a growing list would move them again and again.
  m_countedSegments = 0;
  Family const families[] = {Family::XY, Family::XZ, Family::YZ};
  m_countingSegments = true;
  for (Family f : families) ChickenWirePass(f);
  m_countingSegments = false;
  qelmaps::ReserveBulk(m_lineVertices, 6 * m_countedSegments);
  for (Family f : families) ChickenWirePass(f);
  std::size_t const n = m_lineVertices.size();
  double* v = m_lineVertices.data();
  for (std::size_t i = 0; i + 2 < n; i += 3) {
    v[i] += originX;
    v[i + 1] += originY;
    v[i + 2] += originZ;
  }
}

namespace {

template <class T>
PlaneView<T> View(T const* grid, int family, unsigned int plane, unsigned int cx, unsigned int cy,
                  unsigned int cz, float lx, float ly, float lz) {
  std::size_t const nx = std::size_t(cx) + 1;
  std::size_t const layer = nx * (std::size_t(cy) + 1);
  PlaneView<T> v;
  switch (family) {
    case 0:  // XY: columns x, rows y, planes z
      v.values = grid + layer * plane;
      v.columnStride = 1;
      v.rowStride = nx;
      v.columns = cx;
      v.rows = cy;
      v.planes = cz;
      v.columnLength = lx;
      v.rowLength = ly;
      v.fixed = plane * lz;
      break;
    case 1:  // XZ: columns x, rows z, planes y
      v.values = grid + nx * plane;
      v.columnStride = 1;
      v.rowStride = layer;
      v.columns = cx;
      v.rows = cz;
      v.planes = cy;
      v.columnLength = lx;
      v.rowLength = lz;
      v.fixed = plane * ly;
      break;
    default:  // YZ: columns y, rows z, planes x
      v.values = grid + plane;
      v.columnStride = nx;
      v.rowStride = layer;
      v.columns = cy;
      v.rows = cz;
      v.planes = cx;
      v.columnLength = ly;
      v.rowLength = lz;
      v.fixed = plane * lx;
      break;
  }
  return v;
}

}  // namespace

template <class T>
void CIsoSurface<T>::ChickenWirePass(Family family) {
  PlaneView<T> const shape = View<T>(m_pGrid, int(family), 0, m_cellsX, m_cellsY, m_cellsZ,
                                     m_cellLengthX, m_cellLengthY, m_cellLengthZ);
  std::size_t const columns = shape.columns, rows = shape.rows;
  m_rowStepMarks.assign(rows * columns, 0);
  m_columnStepMarks.assign(rows * columns, 0);
  m_markColumns = columns;
  T const level = m_level;
  for (unsigned int plane = 0; plane < shape.planes; ++plane) {
    PlaneView<T> const v = View<T>(m_pGrid, int(family), plane, m_cellsX, m_cellsY, m_cellsZ,
                                   m_cellLengthX, m_cellLengthY, m_cellLengthZ);
    // The whole plane is marked before any tracing starts.
    for (std::size_t r = 0; r < rows; ++r) {
      T const* row = v.values + r * v.rowStride;
      int* rowMarks = m_rowStepMarks.data() + r * columns;
      int* columnMarks = m_columnStepMarks.data() + r * columns;
      for (std::size_t c = 0; c < columns; ++c) {
        T const u = row[c * v.columnStride];
        rowMarks[c] = Crosses(u, row[c * v.columnStride + v.rowStride], level) ? 1 : 0;
        columnMarks[c] = Crosses(u, row[(c + 1) * v.columnStride], level) ? 1 : 0;
      }
    }
    for (unsigned int r = 0; r < rows; ++r)
      for (unsigned int c = 0; c < columns; ++c) {
        std::size_t const at = r * columns + c;
        if (m_columnStepMarks[at] == 1) {
          m_columnStepMarks[at] = 0;
          Trace(family, c, r, plane, 1);
        }
        if (m_rowStepMarks[at] == 1) {
          m_rowStepMarks[at] = 0;
          Trace(family, c, r, plane, 0);
        }
      }
  }
  std::vector<int>().swap(m_rowStepMarks);
  std::vector<int>().swap(m_columnStepMarks);
  std::vector<TraceFrame>().swap(m_traceStack);
  m_markColumns = 0;
}

template <class T>
void CIsoSurface<T>::ScanAdjacencies(unsigned int column, unsigned int row, unsigned int plane,
                                     int direction) {
  Trace(Family::XY, column, row, plane, direction);
}

template <class T>
void CIsoSurface<T>::ScanAdjacenciesXZ(unsigned int x, unsigned int planeY, unsigned int z,
                                       int direction) {
  Trace(Family::XZ, x, z, planeY, direction);
}

template <class T>
void CIsoSurface<T>::ScanAdjacenciesYZ(unsigned int planeX, unsigned int y, unsigned int z,
                                       int direction) {
  Trace(Family::YZ, y, z, planeX, direction);
}

// The line through the start edge, followed edge by edge as a recursive tracer would: a frame
// per call in progress, holding the neighbouring edges that were still marked when the call
// began. Each neighbour gets its segment from the frame's start crossing, and is traced on
// (a new frame) only when still marked then. The stack lives on the heap, so a line of any
// length needs no deep call stack.
template <class T>
void CIsoSurface<T>::Trace(Family family, unsigned int column, unsigned int row,
                           unsigned int plane, int direction) {
  PlaneView<T> const v = View<T>(m_pGrid, int(family), plane, m_cellsX, m_cellsY, m_cellsZ,
                                 m_cellLengthX, m_cellLengthY, m_cellLengthZ);
  std::size_t const columns = v.columns;
  if (m_pGrid == nullptr || plane > v.planes || m_markColumns != columns ||
      m_rowStepMarks.size() < std::size_t(v.rows) * columns ||
      m_columnStepMarks.size() < std::size_t(v.rows) * columns)
    return;
  auto interior = [&](unsigned int c, unsigned int r) {
    return c >= 1 && r >= 1 && std::uint64_t(c) + 1 < v.columns && std::uint64_t(r) + 1 < v.rows;
  };
  if (!interior(column, row)) return;

  T const level = m_level;
  int* const rowMarks = m_rowStepMarks.data();
  int* const columnMarks = m_columnStepMarks.data();
  auto crossing = [&](unsigned int c, unsigned int r, bool rowStep, float& qc, float& qr) {
    unsigned int const c2 = rowStep ? c : c + 1;
    unsigned int const r2 = rowStep ? r + 1 : r;
    T const u = v.value(c, r);
    T const w = v.value(c2, r2);
    float const c1f = c * v.columnLength, r1f = r * v.rowLength;
    float const c2f = c2 * v.columnLength, r2f = r2 * v.rowLength;
    float const mu = float((level - u) / (w - u));
    qc = c1f + mu * (c2f - c1f);
    qr = r1f + mu * (r2f - r1f);
  };
  auto frame = [&](unsigned int c, unsigned int r, int d) {
    TraceFrame f;
    f.count = 0;
    f.next = 0;
    TraceEdge rowList[4], columnList[4];
    int nr = 0, nc = 0;
    auto rowStep = [&](unsigned int rr, unsigned int cc) {
      if (rowMarks[rr * columns + cc] == 1) rowList[nr++] = TraceEdge{cc, rr, true};
    };
    auto columnStep = [&](unsigned int rr, unsigned int cc) {
      if (columnMarks[rr * columns + cc] == 1) columnList[nc++] = TraceEdge{cc, rr, false};
    };
    if (d == 1) {
      // Start on the column-step edge between the cells of rows r and r - 1.
      columnStep(r + 1, c);
      columnStep(r - 1, c);
      rowStep(r, c);
      rowStep(r - 1, c);
      rowStep(r, c + 1);
      rowStep(r - 1, c + 1);
    } else {
      // Start on the row-step edge between the cells of columns c and c - 1.
      rowStep(r, c + 1);
      rowStep(r, c - 1);
      columnStep(r, c);
      columnStep(r + 1, c);
      columnStep(r, c - 1);
      columnStep(r + 1, c - 1);
    }
    // Taken from the last appended to the first, the row steps before the column steps.
    while (nr > 0) f.edges[f.count++] = rowList[--nr];
    while (nc > 0) f.edges[f.count++] = columnList[--nc];
    if (!m_countingSegments) crossing(c, r, d != 1, f.startColumn, f.startRow);
    return f;
  };

  double const fixed = v.fixed;
  auto emit = [&](float sc, float sr, float qc, float qr) {
    double s[3], q[3];
    switch (family) {
      case Family::XY:
        s[0] = sc, s[1] = sr, s[2] = fixed;
        q[0] = qc, q[1] = qr, q[2] = fixed;
        break;
      case Family::XZ:
        s[0] = sc, s[1] = fixed, s[2] = sr;
        q[0] = qc, q[1] = fixed, q[2] = qr;
        break;
      default:
        s[0] = fixed, s[1] = sc, s[2] = sr;
        q[0] = fixed, q[1] = qc, q[2] = qr;
        break;
    }
    m_lineVertices.insert(m_lineVertices.end(), {s[0], s[1], s[2], q[0], q[1], q[2]});
  };

  m_traceStack.clear();
  m_traceStack.push_back(frame(column, row, direction));
  while (!m_traceStack.empty()) {
    TraceFrame& top = m_traceStack.back();
    if (top.next == top.count) {
      m_traceStack.pop_back();
      continue;
    }
    TraceEdge const e = top.edges[top.next++];
    if (m_countingSegments) {
      ++m_countedSegments;
    } else {
      float qc, qr;
      crossing(e.column, e.row, e.rowStep, qc, qr);
      emit(top.startColumn, top.startRow, qc, qr);
    }
    int& mark = (e.rowStep ? rowMarks : columnMarks)[e.row * columns + e.column];
    if (mark == 1) {
      mark = 0;
      if (interior(e.column, e.row)) m_traceStack.push_back(frame(e.column, e.row, e.rowStep ? 0 : 1));
    }
  }
}

template void CIsoSurface<float>::GenerateChickenWire(float const*, float, float, int, unsigned int,
                                                      unsigned int, unsigned int, float, float,
                                                      float, double, double, double);
template void CIsoSurface<float>::ScanAdjacencies(unsigned int, unsigned int, unsigned int, int);
template void CIsoSurface<float>::ScanAdjacenciesXZ(unsigned int, unsigned int, unsigned int, int);
template void CIsoSurface<float>::ScanAdjacenciesYZ(unsigned int, unsigned int, unsigned int, int);
template void CIsoSurface<float>::ChickenWirePass(Family);
template void CIsoSurface<float>::Trace(Family, unsigned int, unsigned int, unsigned int, int);
