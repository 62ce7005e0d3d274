// Chicken wire: contour lines of the level on the three families of grid planes.
#include "maps/CIsoSurface.h"

#include <algorithm>
#include <cstring>

namespace {

// Appends [begin, end) to v, growing it by doubling into fresh blocks.
inline void AppendBulk(std::vector<double>& v, double const* begin, double const* end) {
  std::size_t const n = std::size_t(end - begin);
  if (v.size() + n > v.capacity()) qelmaps::GrowBulk(v, std::max(2 * v.capacity(), v.size() + n));
  v.insert(v.end(), begin, end);
}

// Moves every point (x, y, z) of the list by the origin.
inline void Shift(std::vector<double>& points, double x, double y, double z) {
  std::size_t const n = points.size();
  double* v = points.data();
  for (std::size_t i = 0; i + 2 < n; i += 3) {
    v[i] += x;
    v[i + 1] += y;
    v[i + 2] += z;
  }
}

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

// Where the edge from point (c, r) one step along the rows (rowStep) or the columns crosses the
// level, value(c, r) giving the values; the plane counts the point c0 + c, r0 + r.
template <class T, class Value>
inline void EdgeCrossing(Value const& value, T level, unsigned int c, unsigned int r, bool rowStep,
                         unsigned int c0, unsigned int r0, float columnLength, float rowLength,
                         float& qc, float& qr) {
  unsigned int const c2 = rowStep ? c : c + 1;
  unsigned int const r2 = rowStep ? r + 1 : r;
  T const u = value(c, r);
  T const w = value(c2, r2);
  float const c1f = (c + c0) * columnLength, r1f = (r + r0) * rowLength;
  float const c2f = (c2 + c0) * columnLength, r2f = (r2 + r0) * rowLength;
  float const mu = float((level - u) / (w - u));
  qc = c1f + mu * (c2f - c1f);
  qr = r1f + mu * (r2f - r1f);
}

// The other edges of the two cells on either side of the edge from point (c, r), in the
// tracers' order, as visit(column, row, rowStep); those of an edge on the border may lie off
// the plane.
template <class Visit>
inline void Neighbours(unsigned int c, unsigned int r, bool rowStep, Visit&& visit) {
  if (!rowStep) {
    // The column-step edge between the cells of rows r and r - 1.
    visit(c, r + 1, false), visit(c, r - 1, false);
    visit(c, r, true), visit(c, r - 1, true), visit(c + 1, r, true), visit(c + 1, r - 1, true);
  } else {
    // The row-step edge between the cells of columns c and c - 1.
    visit(c + 1, r, true), visit(c - 1, r, true);
    visit(c, r, false), visit(c, r + 1, false), visit(c - 1, r, false), visit(c - 1, r + 1, false);
  }
}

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

  // The segments are gathered in blocks and moved into the list at its size: a pass that only
  // counted them first would trace every line twice.
  Family const families[] = {Family::XY, Family::XZ, Family::YZ};
  qelmaps::BlockList blocks;
  m_wireBlocks = &blocks;
  try {
    for (Family f : families) ChickenWirePass(f);
  } catch (...) {
    m_wireBlocks = nullptr;
    throw;
  }
  m_wireBlocks = nullptr;
  blocks.MoveTo(m_lineVertices);
  Shift(m_lineVertices, originX, originY, originZ);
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

template <class T>
template <class Marked, class Crossing>
typename CIsoSurface<T>::TraceFrame CIsoSurface<T>::MakeFrame(unsigned int column, unsigned int row,
                                                              bool rowStep, Marked const& marked,
                                                              Crossing const& crossing) {
  TraceFrame f;
  f.count = 0;
  f.next = 0;
  TraceEdge rowList[4], columnList[4];
  int nr = 0, nc = 0;
  Neighbours(column, row, rowStep, [&](unsigned int c, unsigned int r, bool step) {
    if (!marked(c, r, step)) return;
    if (step)
      rowList[nr++] = TraceEdge{c, r, true};
    else
      columnList[nc++] = TraceEdge{c, r, false};
  });
  // Taken from the last appended to the first, the row steps before the column steps.
  while (nr > 0) f.edges[f.count++] = rowList[--nr];
  while (nc > 0) f.edges[f.count++] = columnList[--nc];
  crossing(column, row, rowStep, f.startColumn, f.startRow);
  return f;
}

template <class T>
template <class Frame, class Crossing, class Emit, class GoOn>
void CIsoSurface<T>::FollowLine(std::vector<TraceFrame>& stack, TraceFrame const& first,
                                Frame const& frame, Crossing const& crossing, Emit const& emit,
                                GoOn const& goOn) {
  stack.clear();
  stack.push_back(first);
  while (!stack.empty()) {
    TraceFrame& top = stack.back();
    if (top.next == top.count) {
      stack.pop_back();
      continue;
    }
    TraceEdge const e = top.edges[top.next++];
    float qc, qr;
    crossing(e.column, e.row, e.rowStep, qc, qr);
    emit(top.startColumn, top.startRow, qc, qr);
    if (goOn(e)) stack.push_back(frame(e.column, e.row, e.rowStep));
  }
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
  auto value = [&](unsigned int c, unsigned int r) { return v.value(c, r); };
  auto crossing = [&](unsigned int c, unsigned int r, bool rowStep, float& qc, float& qr) {
    EdgeCrossing(value, level, c, r, rowStep, 0, 0, v.columnLength, v.rowLength, qc, qr);
  };
  auto mark = [&](unsigned int c, unsigned int r, bool rowStep) -> int& {
    return (rowStep ? rowMarks : columnMarks)[r * columns + c];
  };
  auto marked = [&](unsigned int c, unsigned int r, bool rowStep) {
    return mark(c, r, rowStep) == 1;
  };
  auto frame = [&](unsigned int c, unsigned int r, bool rowStep) {
    return MakeFrame(c, r, rowStep, marked, crossing);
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
    double const segment[6] = {s[0], s[1], s[2], q[0], q[1], q[2]};
    if (m_wireBlocks)
      m_wireBlocks->append(segment, 6);
    else
      AppendBulk(m_lineVertices, segment, segment + 6);
  };

  // Direction 1 starts on the column-step edge between the cells of rows row and row - 1, 0 on
  // the row-step edge between the cells of columns column and column - 1.
  FollowLine(m_traceStack, frame(column, row, direction != 1), frame, crossing, emit,
             [&](TraceEdge const& e) {
               int& m = mark(e.column, e.row, e.rowStep);
               if (m != 1) return false;
               m = 0;
               return interior(e.column, e.row);
             });
}

// Each plane's held cells are marked and traced as the whole grid's pass does. A line traced
// there that never meets the border of the held cells is a whole line of the whole plane, with
// the same segments, kept when it has a wanted edge. One that meets the border, and has a
// wanted edge, is found again over the whole plane:
// its edges gathered outwards from the one met, then replayed as the whole grid's pass meets
// them, in raster order (rows, then columns, the column step before the row step), each still
// marked one cleared and traced. A line's segments depend on its own edges alone, so they come
// out as there; the runs of the plane's lines are put in the order of their start edges.
template <class T>
void CIsoSurface<T>::GenerateChickenWireHeld(
    T const* grid, unsigned int const held[6], unsigned char const* wanted,
    std::function<T(unsigned int, unsigned int, unsigned int)> const& outside, T level,
    unsigned int cellsX, unsigned int cellsY, unsigned int cellsZ, float lengthX, float lengthY,
    float lengthZ, double originX, double originY, double originZ) {
  m_lineVertices.clear();
  SetGrid(nullptr, cellsX, cellsY, cellsZ, lengthX, lengthY, lengthZ);
  m_level = level;
  unsigned int const cells[3] = {cellsX, cellsY, cellsZ};
  for (int k = 0; k < 3; ++k)
    if (grid == nullptr || held[2 * k] > held[2 * k + 1] || held[2 * k + 1] > cells[k]) return;
  std::size_t const hx = std::size_t(held[1]) - held[0] + 1, hy = std::size_t(held[3]) - held[2] + 1;

  struct Run {
    std::uint64_t key;
    std::size_t begin, end;
  };
  std::vector<Run> runs;
  std::vector<double> buffer;
  std::vector<std::uint64_t> members, queue;
  std::vector<unsigned char> state, known;  // per edge: 0 not met, 1 marked, 2 cleared
  std::vector<unsigned char> localRow, localColumn;  // the held cells' marks
  std::vector<T> cache;
  std::vector<TraceFrame> stack;
  qelmaps::BlockList blocks;

  for (int family = 0; family < 3; ++family) {
    // Column, row and fixed axes of the family.
    int const ca = family == 2 ? 1 : 0, ra = family == 0 ? 1 : 2, fa = family == 0 ? 2 : family == 1 ? 1 : 0;
    float const lengths[3] = {lengthX, lengthY, lengthZ};
    unsigned int const C = cells[ca], R = cells[ra], P = cells[fa];
    float const columnLength = lengths[ca], rowLength = lengths[ra];
    unsigned int const pc0 = held[2 * ca], pc1 = held[2 * ca + 1], pr0 = held[2 * ra], pr1 = held[2 * ra + 1];
    if (C == 0 || R == 0) continue;
    std::size_t const edges = 2 * std::size_t(C) * R, points = (std::size_t(C) + 1) * (std::size_t(R) + 1);
    state.assign(edges, 0);
    known.assign(points, 0);
    cache.resize(points);
    localRow.assign(std::size_t(pc1 - pc0) * (pr1 - pr0), 0);
    localColumn.assign(localRow.size(), 0);
    for (unsigned int plane = held[2 * fa]; plane <= held[2 * fa + 1] && plane < P; ++plane) {
      bool planeState = false;  // state and known cleared for this plane
      auto clearPlaneState = [&] {
        if (planeState) return;
        std::fill(state.begin(), state.end(), 0);
        std::fill(known.begin(), known.end(), 0);
        planeState = true;
      };
      runs.clear();
      buffer.clear();
      auto value = [&](unsigned int c, unsigned int r) -> T {
        unsigned int xyz[3];
        xyz[ca] = c, xyz[ra] = r, xyz[fa] = plane;
        if (c >= pc0 && c <= pc1 && r >= pr0 && r <= pr1)
          return grid[(xyz[0] - held[0]) + hx * ((xyz[1] - held[2]) + hy * std::size_t(xyz[2] - held[4]))];
        clearPlaneState();
        std::size_t const at = std::size_t(r) * (C + 1) + c;
        if (!known[at]) {
          cache[at] = outside(xyz[0], xyz[1], xyz[2]);
          known[at] = 1;
        }
        return cache[at];
      };
      auto key = [&](unsigned int c, unsigned int r, bool rowStep) {
        return (std::uint64_t(r) * C + c) * 2 + (rowStep ? 1 : 0);
      };
      auto crosses = [&](unsigned int c, unsigned int r, bool rowStep) {
        T const u = value(c, r);
        return Crosses(u, rowStep ? value(c, r + 1) : value(c + 1, r), level);
      };
      auto interior = [&](unsigned int c, unsigned int r) {
        return c >= 1 && r >= 1 && std::uint64_t(c) + 1 < C && std::uint64_t(r) + 1 < R;
      };
      // The other edges of the two cells on either side of an edge, in the tracer's order; a
      // step off the plane wraps to a column or row past its end.
      auto neighbours = [&](unsigned int c, unsigned int r, bool rowStep, auto&& visit) {
        Neighbours(c, r, rowStep, [&](unsigned int c2, unsigned int r2, bool step) {
          if (c2 < C && r2 < R) visit(c2, r2, step);
        });
      };
      float const fixedf = plane * lengths[fa];
      double const fixed = fixedf;
      auto crossing = [&](unsigned int c, unsigned int r, bool rowStep, float& qc, float& qr) {
        EdgeCrossing(value, level, c, r, rowStep, 0, 0, columnLength, rowLength, qc, qr);
      };
      // Traced edges are inside, so their neighbours are all on the plane.
      auto marked = [&](unsigned int c, unsigned int r, bool rowStep) { return state[key(c, r, rowStep)] == 1; };
      auto frame = [&](unsigned int c, unsigned int r, bool rowStep) {
        return MakeFrame(c, r, rowStep, marked, crossing);
      };
      auto emit = [&](float sc, float sr, float qc, float qr) {
        double s[3], q[3];
        s[ca] = sc, s[ra] = sr, s[fa] = fixed;
        q[ca] = qc, q[ra] = qr, q[fa] = fixed;
        buffer.insert(buffer.end(), {s[0], s[1], s[2], q[0], q[1], q[2]});
      };
      auto trace = [&](unsigned int c, unsigned int r, bool rowStep) {
        FollowLine(stack, frame(c, r, rowStep), frame, crossing, emit, [&](TraceEdge const& e) {
          unsigned char& mark = state[key(e.column, e.row, e.rowStep)];
          if (mark != 1) return false;
          mark = 2;
          return interior(e.column, e.row);
        });
      };
      // A line through one held edge: all the edges it reaches, marked, then replayed.
      auto line = [&](unsigned int c, unsigned int r, bool rowStep) {
        std::uint64_t const k = key(c, r, rowStep);
        if (state[k] != 0 || !crosses(c, r, rowStep)) return;
        members.clear();
        queue.clear();
        state[k] = 1;
        queue.push_back(k);
        while (!queue.empty()) {
          std::uint64_t const e = queue.back();
          queue.pop_back();
          members.push_back(e);
          unsigned int const ec = unsigned((e / 2) % C), er = unsigned((e / 2) / C);
          neighbours(ec, er, (e & 1) != 0, [&](unsigned int c2, unsigned int r2, bool step) {
            std::uint64_t const k2 = key(c2, r2, step);
            if (state[k2] == 0 && crosses(c2, r2, step)) {
              state[k2] = 1;
              queue.push_back(k2);
            }
          });
        }
        std::sort(members.begin(), members.end());
        for (std::uint64_t e : members) {
          if (state[e] != 1) continue;
          state[e] = 2;
          unsigned int const ec = unsigned((e / 2) % C), er = unsigned((e / 2) / C);
          if (!interior(ec, er)) continue;
          std::size_t const begin = buffer.size();
          trace(ec, er, (e & 1) != 0);
          runs.push_back(Run{e, begin, buffer.size()});
        }
      };
      // The held cells of the plane are marked and traced as the whole grid's pass does, in
      // their own marks. A trace that meets only edges inside them, away from their border, has
      // followed a whole line of the whole grid: the same segments. One that reaches the border
      // may go on beyond it, and is done again over the whole plane.
      unsigned int const Cl = pc1 - pc0, Rl = pr1 - pr0;
      std::size_t const strides[3] = {1, hx, hx * hy};
      std::size_t const sc = strides[ca], sr = strides[ra];
      T const* const hp = grid + std::size_t(plane - held[2 * fa]) * strides[fa];
      auto lvalue = [&](unsigned int c, unsigned int r) { return hp[c * sc + r * sr]; };
      for (unsigned int r = 0; r < Rl; ++r) {
        unsigned char* rowMarks = localRow.data() + std::size_t(r) * Cl;
        unsigned char* columnMarks = localColumn.data() + std::size_t(r) * Cl;
        T const* at = hp + r * sr;
        for (unsigned int c = 0; c < Cl; ++c, at += sc) {
          T const u = *at;
          rowMarks[c] = Crosses(u, at[sr], level) ? 1 : 0;
          columnMarks[c] = Crosses(u, at[sc], level) ? 1 : 0;
        }
      }
      auto linterior = [&](unsigned int c, unsigned int r) {
        return c >= 1 && r >= 1 && c + 1 < Cl && r + 1 < Rl;
      };
      auto lcrossing = [&](unsigned int c, unsigned int r, bool rowStep, float& qc, float& qr) {
        EdgeCrossing(lvalue, level, c, r, rowStep, pc0, pr0, columnLength, rowLength, qc, qr);
      };
      auto lmark = [&](unsigned int c, unsigned int r, bool rowStep) -> unsigned char& {
        return (rowStep ? localRow : localColumn)[std::size_t(r) * Cl + c];
      };
      auto lmarked = [&](unsigned int c, unsigned int r, bool rowStep) { return lmark(c, r, rowStep) != 0; };
      auto lframe = [&](unsigned int c, unsigned int r, bool rowStep) {
        return MakeFrame(c, r, rowStep, lmarked, lcrossing);
      };
      unsigned char const* const wp = wanted ? wanted + std::size_t(plane - held[2 * fa]) * strides[fa] : nullptr;
      auto lwanted = [&](unsigned int c, unsigned int r) { return !wp || wp[c * sc + r * sr] != 0; };
      // kClean: a whole line of the whole plane with an edge from a wanted point, its segments
      // in buffer; kAside: a whole line with none, whose segments the clip would all drop.
      // kBorder: the line meets the border, and no edge of it here starts at a wanted point;
      // kWanted: one does.
      enum { kClean, kAside, kBorder, kWanted };
      auto ltrace = [&](unsigned int c, unsigned int r, bool rowStep) {
        if (!linterior(c, r)) return lwanted(c, r) ? kWanted : kBorder;
        bool wanted_here = lwanted(c, r), clean = true;
        stack.clear();
        stack.push_back(lframe(c, r, rowStep));
        while (!stack.empty()) {
          TraceFrame& top = stack.back();
          if (top.next == top.count) {
            stack.pop_back();
            continue;
          }
          TraceEdge const e = top.edges[top.next++];
          if (clean) {
            float qc, qr;
            lcrossing(e.column, e.row, e.rowStep, qc, qr);
            emit(top.startColumn, top.startRow, qc, qr);
          }
          unsigned char& mark = lmark(e.column, e.row, e.rowStep);
          if (mark == 1) {
            wanted_here = wanted_here || lwanted(e.column, e.row);
            // An edge on the border stays marked: a part of the line that is joined to this one
            // only through it then meets the border too, and is not taken for a whole line.
            if (!linterior(e.column, e.row)) {
              clean = false;
              if (wanted_here) return kWanted;
              continue;
            }
            mark = 0;
            stack.push_back(lframe(e.column, e.row, e.rowStep));
          }
        }
        if (clean) return wanted_here ? kClean : kAside;
        return wanted_here ? kWanted : kBorder;
      };
      auto whole = [&](unsigned int c, unsigned int r, bool rowStep) {
        clearPlaneState();
        line(c, r, rowStep);
      };
      auto start = [&](unsigned int c, unsigned int r, bool rowStep) {
        // A line done over the whole plane already; its rest here was cut off by the trace that
        // found it reaching the border.
        if (planeState && state[key(c + pc0, r + pr0, rowStep)] != 0) return;
        std::size_t const begin = buffer.size();
        int const found = ltrace(c, r, rowStep);
        if (found == kClean) {
          runs.push_back(Run{key(c + pc0, r + pr0, rowStep), begin, buffer.size()});
          return;
        }
        buffer.resize(begin);
        if (found == kWanted) whole(c + pc0, r + pr0, rowStep);
      };
      for (unsigned int r = 0; r < Rl; ++r)
        for (unsigned int c = 0; c < Cl; ++c) {
          std::size_t const at = std::size_t(r) * Cl + c;
          // Edges on the border stay marked (see ltrace).
          bool const inside = linterior(c, r);
          if (localColumn[at] == 1) {
            if (inside) localColumn[at] = 0;
            start(c, r, false);
          }
          if (localRow[at] == 1) {
            if (inside) localRow[at] = 0;
            start(c, r, true);
          }
        }
      // The held edges along the last held row and column have no marks of their own, nor have
      // the edges from them outwards.
      auto border = [&](unsigned int c, unsigned int r, bool rowStep) {
        if (c >= C || r >= R || !lwanted(c - pc0, r - pr0) || !crosses(c, r, rowStep)) return;
        whole(c, r, rowStep);
      };
      for (unsigned int r = 0; r <= Rl; ++r) {
        if (r < Rl) border(pc1, r + pr0, true);
        border(pc1, r + pr0, false);
      }
      for (unsigned int c = 0; c <= Cl; ++c) {
        if (c < Cl) border(c + pc0, pr1, false);
        border(c + pc0, pr1, true);
      }
      std::sort(runs.begin(), runs.end(), [](Run const& a, Run const& b) { return a.key < b.key; });
      for (Run const& run : runs) blocks.append(buffer.data() + run.begin, run.end - run.begin);
    }
  }
  std::vector<TraceFrame>().swap(stack);
  blocks.MoveTo(m_lineVertices);
  Shift(m_lineVertices, originX, originY, originZ);
}

template void CIsoSurface<float>::GenerateChickenWire(float const*, float, float, int, unsigned int,
                                                      unsigned int, unsigned int, float, float,
                                                      float, double, double, double);
template void CIsoSurface<float>::ScanAdjacencies(unsigned int, unsigned int, unsigned int, int);
template void CIsoSurface<float>::ScanAdjacenciesXZ(unsigned int, unsigned int, unsigned int, int);
template void CIsoSurface<float>::ScanAdjacenciesYZ(unsigned int, unsigned int, unsigned int, int);
template void CIsoSurface<float>::ChickenWirePass(Family);
template void CIsoSurface<float>::Trace(Family, unsigned int, unsigned int, unsigned int, int);
template void CIsoSurface<float>::GenerateChickenWireHeld(
    float const*, unsigned int const[6], unsigned char const*,
    std::function<float(unsigned int, unsigned int, unsigned int)> const&, float, unsigned int,
    unsigned int, unsigned int, float, float, float, double, double, double);
