/*
 * Gives surface tests a grid to contour, an engine whose stored state they can read and set, and a
 * way to group flat coordinate arrays into comparable triples. A grid counts points, while the
 * engine is told cells, one fewer along each axis.
 */
#ifndef QEL_TESTS_MAPS_GRIDLITE_SUPPORT_H
#define QEL_TESTS_MAPS_GRIDLITE_SUPPORT_H

#include <array>
#include <cstddef>
#include <vector>

#include "maps/CIsoSurface.h"

namespace gridlitetest {

// The engine with its stored state in view.
class Engine : public CIsoSurface<float> {
 public:
  using CIsoSurface<float>::m_cellsX;
  using CIsoSurface<float>::m_cellsY;
  using CIsoSurface<float>::m_cellsZ;
  using CIsoSurface<float>::m_cellLengthX;
  using CIsoSurface<float>::m_cellLengthY;
  using CIsoSurface<float>::m_cellLengthZ;
  using CIsoSurface<float>::m_level;
  using CIsoSurface<float>::m_pGrid;
  using CIsoSurface<float>::m_lineVertices;
  using CIsoSurface<float>::m_maskVertices;
  using CIsoSurface<float>::m_nClippedIndices;
};

// A grid of nx * ny * nz points, x fastest, all at one value.
struct Grid {
  unsigned int nx, ny, nz;
  std::vector<float> v;
  Grid(unsigned int nx_, unsigned int ny_, unsigned int nz_, float fill)
      : nx(nx_), ny(ny_), nz(nz_), v(std::size_t(nx_) * ny_ * nz_, fill) {}
  float& at(unsigned int x, unsigned int y, unsigned int z) {
    // On 4 * 3 * 3 points, (2, 1, 1) is element 2 + 4 * (1 + 3 * 1) = 18.
    return v[x + std::size_t(nx) * (y + std::size_t(ny) * z)];
  }
  float const* data() const { return v.data(); }
  unsigned int cx() const { return nx - 1; }
  unsigned int cy() const { return ny - 1; }
  unsigned int cz() const { return nz - 1; }
};

inline std::vector<std::array<double, 3>> Triples(double const* values, std::size_t count) {
  std::vector<std::array<double, 3>> out;
  // A count of 0 reads nothing, and one or two leftover values are dropped.
  for (std::size_t i = 0; i + 2 < count; i += 3)
    out.push_back({values[i], values[i + 1], values[i + 2]});
  return out;
}

}  // namespace gridlitetest

#endif
