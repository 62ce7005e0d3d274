// Marching-cubes surfaces of small grids made here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "tests/harness/capture.h"
#include "tests/maps/gridlite_support.h"

namespace {

using gridlitetest::Engine;
using gridlitetest::Grid;
using Vec = std::array<double, 3>;

// Vertices and normals run in parallel: a triangle's three numbers index both lists.
struct Handed {
  std::vector<Vec> vertices;
  std::vector<Vec> normals;
  std::vector<std::array<unsigned int, 3>> triangles;
};

// Copies the engine's raw arrays into vectors; the unique_ptrs own those arrays and release them
// with delete[]. The offsets only reach returnVertices, so they shift vertices and leave normals
// and indices alone. With no vertices or triangles the loops read nothing from the arrays.
Handed HandOut(CIsoSurface<float>& iso, double ox = 0, double oy = 0, double oz = 0) {
  Handed h;
  std::unique_ptr<double[]> v(iso.returnVertices(ox, oy, oz));
  std::unique_ptr<double[]> n(iso.returnNormals_new());
  std::unique_ptr<unsigned int[]> t(iso.returnIndices());
  h.vertices = gridlitetest::Triples(v.get(), 3 * std::size_t(iso.GetNumberOfVertices()));
  h.normals = gridlitetest::Triples(n.get(), 3 * std::size_t(iso.GetNumberOfVertices()));
  for (unsigned int i = 0; i < iso.GetNumberOfTriangles(); ++i)
    h.triangles.push_back({t[3 * i], t[3 * i + 1], t[3 * i + 2]});
  return h;
}

Vec Sub(Vec a, Vec b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(Vec a, Vec b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(Vec a, Vec b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Every handed-out triangle turns counter-clockwise about the normals of its corners.
void ExpectWindingAgreesWithNormals(Handed const& h) {
  // The cross product of the two sides leaving the first corner points to the side from which the
  // triangle turns counter-clockwise, so a positive dot product with a corner normal means both
  // agree. A triangle with no area gives 0 and fails, so callers pass surfaces without collapsed
  // triangles.
  for (auto const& t : h.triangles) {
    Vec const face = Cross(Sub(h.vertices[t[1]], h.vertices[t[0]]), Sub(h.vertices[t[2]], h.vertices[t[0]]));
    for (unsigned int c : t) {
      // An infinite component could still give a positive dot product, so finiteness is checked
      // separately. The assertion leaves only this helper; the calling test goes on.
      for (double n : h.normals[c]) ASSERT_TRUE(std::isfinite(n));
      EXPECT_GT(Dot(face, h.normals[c]), 0.0);
    }
  }
}

// 3 x 3 x 3 points at `outside`, the centre at 0.
Grid OneCentre(float outside) {
  // Three points make two cells per axis, so the centre is a corner of all eight cells and each
  // gives one triangle. The surface crosses just the six grid edges that leave the centre.
  Grid g(3, 3, 3, outside);
  g.at(1, 1, 1) = 0.0f;
  return g;
}

TEST(GridliteSurface, OneColdCentreSharesSixVerticesInEdgeIdOrder) {
  Grid g = OneCentre(1.0f);
  Engine iso;
  // The level lies midway between 0 and 1, so each crossing falls at half a cell: the edge from
  // (1,1,0) to (1,1,1) gives (1, 1, 0.5), and the offsets 10, 20, 30 make it (11, 21, 30.5).
  iso.GenerateSurface(g.data(), 0.5f, 2, 2, 2, 1.0f, 1.0f, 1.0f);
  ASSERT_TRUE(iso.IsSurfaceValid());
  // Eight triangles have 24 corners; with four triangles meeting at each crossing, sharing brings
  // them down to six vertices.
  ASSERT_EQ(iso.GetNumberOfVertices(), 6u);
  ASSERT_EQ(iso.GetNumberOfTriangles(), 8u);
  Handed h = HandOut(iso, 10.0, 20.0, 30.0);
  // Edge ids 14 (z from (1,1,0)), 31 (y from (1,0,1)), 36 (x from (0,1,1)), then the three from
  // the centre: 39 (x), 40 (y), 41 (z).
  std::vector<Vec> const expected = {{11, 21, 30.5}, {11, 20.5, 31}, {10.5, 21, 31},
                                     {11.5, 21, 31}, {11, 21.5, 31}, {11, 21, 31.5}};
  // Exact comparison holds because halves and small whole numbers have exact binary forms.
  EXPECT_EQ(h.vertices, expected);
  // At a positive level the normals point towards the lower values: into the centre.
  std::vector<Vec> const inward = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  for (std::size_t i = 0; i < 6; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(h.normals[i][k], inward[i][k], 1e-6) << i;
  // Cell (0,0,0) sees only its corner 6 below: case 64, edges 10, 6, 5 -> vertices 0, 1, 2,
  // handed out with the second and third swapped.
  auto pairs = iso.returnTriangles();
  // Each triangle (A, B, C) is stored as three pairs of points, one per side, hence 8 * 3. The
  // first pair runs from A to B and the second ends at C; these points carry no offset, so z is
  // 0.5 here and not 30.5.
  ASSERT_EQ(pairs.size(), 24u);
  EXPECT_EQ(pairs[0].first.z, 0.5);
  EXPECT_EQ(pairs[0].second.y, 0.5);
  EXPECT_EQ(pairs[1].second.x, 0.5);
  EXPECT_EQ(h.triangles[0], (std::array<unsigned int, 3>{0, 2, 1}));
  ExpectWindingAgreesWithNormals(h);
}

TEST(GridliteSurface, NegatedTwinKeepsStoredOrderAndTurnsItsNormals) {
  Grid g = OneCentre(-1.0f);
  Engine iso;
  // Negating both values and level turns "below" around: -1 < -0.5 puts the 26 outer points below
  // and leaves the centre out. The crossings stay at the same halfway points.
  iso.GenerateSurface(g.data(), -0.5f, 2, 2, 2, 1.0f, 1.0f, 1.0f);
  ASSERT_EQ(iso.GetNumberOfVertices(), 6u);
  ASSERT_EQ(iso.GetNumberOfTriangles(), 8u);
  Handed h = HandOut(iso);
  std::vector<Vec> const expected = {{1, 1, 0.5}, {1, 0.5, 1}, {0.5, 1, 1},
                                     {1.5, 1, 1}, {1, 1.5, 1}, {1, 1, 1.5}};
  EXPECT_EQ(h.vertices, expected);
  // Values above the level lie at the centre now; at a negative level the normals point from
  // the values below towards the higher ones: again into the centre.
  std::vector<Vec> const inward = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  for (std::size_t i = 0; i < 6; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(h.normals[i][k], inward[i][k], 1e-6) << i;
  // Indices as stored: case 191 (all but corner 6 below) lists edges 10, 5, 6.
  EXPECT_EQ(h.triangles[0], (std::array<unsigned int, 3>{0, 2, 1}));
  auto pairs = iso.returnTriangles();
  EXPECT_EQ(pairs[0].first.z, 0.5);   // A = vertex 0
  EXPECT_EQ(pairs[0].second.x, 0.5);  // B = vertex 2
  ExpectWindingAgreesWithNormals(h);
}

TEST(GridliteSurface, LevelZeroGivesFiniteNormalsThatAgreeWithTheWinding) {
  // Both signs are run so that the middle is once below and once above the level. The
  // half-strength neighbour moves some crossings off the midpoint: between 1 and -0.5, zero lies
  // two thirds of the way along.
  for (float centre : {-1.0f, 1.0f}) {
    Grid g(4, 3, 3, -centre);
    g.at(1, 1, 1) = centre;
    g.at(2, 1, 1) = centre * 0.5f;
    Engine iso;
    iso.GenerateSurface(g.data(), 0.0f, 3, 2, 2, 1.0f, 1.0f, 1.0f);
    ASSERT_GT(iso.GetNumberOfTriangles(), 0u);
    Handed h = HandOut(iso);
    ExpectWindingAgreesWithNormals(h);
  }
}

// An empty result is still a valid surface: validity says that a generation ran, not that it found
// triangles.
TEST(GridliteSurface, EmptyGridsAreValidWithEmptyHandOuts) {
  struct Case {
    char const* what;
    float fill;
    unsigned int cells[3];
  };
  // With a level of 0.5, a fill of 0 puts all corners below and a fill of 1 none. A fill of
  // exactly 0.5 counts as none below, because the comparison is strict.
  Case const cases[] = {{"all below", 0.0f, {2, 2, 2}},
                        {"all above", 1.0f, {2, 2, 2}},
                        {"all at the level", 0.5f, {2, 2, 2}},
                        {"zero cells along x", 0.0f, {0, 2, 2}},
                        {"zero cells along z", 0.0f, {2, 2, 0}}};
  for (Case const& c : cases) {
    // An axis with zero cells still has one layer of points, so the grid is never empty and at(0,
    // 0, 0) exists.
    Grid g(c.cells[0] + 1, c.cells[1] + 1, c.cells[2] + 1, c.fill);
    if (c.cells[0] == 0 || c.cells[2] == 0) g.at(0, 0, 0) = 1.0f;  // a corner would cross
    Engine iso;
    iso.GenerateSurface(g.data(), 0.5f, c.cells[0], c.cells[1], c.cells[2], 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(iso.IsSurfaceValid()) << c.what;
    EXPECT_EQ(iso.GetNumberOfVertices(), 0u) << c.what;
    EXPECT_EQ(iso.GetNumberOfTriangles(), 0u) << c.what;
    Handed h = HandOut(iso);
    EXPECT_TRUE(h.vertices.empty() && h.normals.empty() && h.triangles.empty()) << c.what;
    EXPECT_TRUE(iso.returnTriangles().empty()) << c.what;
    EXPECT_TRUE(iso.returnNormals().empty()) << c.what;
  }
}

TEST(GridliteSurface, ACornerAtTheLevelOrNaNIsNotBelow) {
  Grid equal(2, 2, 2, 1.0f);
  equal.at(1, 0, 1) = 0.5f;
  Engine iso;
  // The test for below is value < level, and 0.5 < 0.5 is false, so the cell looks the same as one
  // with all corners above.
  iso.GenerateSurface(equal.data(), 0.5f, 1, 1, 1, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(iso.GetNumberOfTriangles(), 0u);

  Grid nanAbove(2, 2, 2, 1.0f);
  nanAbove.at(0, 0, 0) = std::numeric_limits<float>::quiet_NaN();
  // Any ordered comparison with NaN is false, so the NaN corner joins the values above and nothing
  // is crossed.
  iso.GenerateSurface(nanAbove.data(), 0.5f, 1, 1, 1, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(iso.GetNumberOfTriangles(), 0u);

  // Among values below, a NaN corner 0 stands alone as case 254: one triangle on edges 0, 3, 8.
  Grid nanBelow(2, 2, 2, 0.0f);
  nanBelow.at(0, 0, 0) = std::numeric_limits<float>::quiet_NaN();
  // The seven zeros are below and the NaN corner is not, which clears bit 0 of 255. Only counts
  // are compared, since arithmetic with a NaN value gives NaN and not a usable position.
  iso.GenerateSurface(nanBelow.data(), 0.5f, 1, 1, 1, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(iso.GetNumberOfVertices(), 3u);
  EXPECT_EQ(iso.GetNumberOfTriangles(), 1u);
}

TEST(GridliteSurface, CaseOneFacesCornerZero) {
  Grid g(2, 2, 2, 1.0f);
  g.at(0, 0, 0) = 0.0f;
  Engine iso;
  // Unequal cell lengths show whether an axis is scaled by the wrong one: a quarter of 2, 3 and 4
  // gives 0.5, 0.75 and 1. The vertices come in x, y, z order because all three edges start at
  // point 0 and their ids differ only by axis.
  iso.GenerateSurface(g.data(), 0.25f, 1, 1, 1, 2.0f, 3.0f, 4.0f);
  ASSERT_EQ(iso.GetNumberOfTriangles(), 1u);
  Handed h = HandOut(iso);
  // Vertices on edges 3 (x), 0 (y) and 8 (z), a quarter of the way from corner 0.
  std::vector<Vec> const expected = {{0.5, 0, 0}, {0, 0.75, 0}, {0, 0, 1}};
  EXPECT_EQ(h.vertices, expected);
  // The level is positive, so the normals point towards the low value at the origin, which makes
  // all three components negative.
  for (Vec const& n : h.normals) {
    EXPECT_LT(n[0], 0);
    EXPECT_LT(n[1], 0);
    EXPECT_LT(n[2], 0);
  }
  ExpectWindingAgreesWithNormals(h);
}

TEST(GridliteSurface, DegenerateTrianglesKeepAZeroNormal) {
  // Corner 0 at the level among corners below: all three crossings of case 254 lie on it.
  Grid g(2, 2, 2, 0.0f);
  g.at(0, 0, 0) = 0.5f;
  Engine iso;
  iso.GenerateSurface(g.data(), 0.5f, 1, 1, 1, 1.0f, 1.0f, 1.0f);
  ASSERT_EQ(iso.GetNumberOfTriangles(), 1u);
  Handed h = HandOut(iso);
  // Three equal points span no area, so there is no direction to scale to unit length, and the
  // normal stays at zero instead of becoming NaN. The winding check is left out because its dot
  // product would be 0.
  for (Vec const& n : h.normals) EXPECT_EQ(n, (Vec{0, 0, 0}));
}

TEST(GridliteSurface, ASecondGenerationReplacesTheFirst) {
  Grid g = OneCentre(1.0f);
  // 0.75 is above the level of 0.5, so this point changes a value without adding a crossing.
  g.at(2, 2, 2) = 0.75f;
  Engine iso;
  iso.GenerateSurface(g.data(), 0.5f, 2, 2, 2, 1.0f, 1.0f, 1.0f);
  ASSERT_EQ(iso.GetNumberOfVertices(), 6u);
  Grid big(4, 4, 4, 0.0f);
  big.at(1, 1, 1) = 1.0f;
  big.at(2, 1, 1) = 1.0f;
  iso.GenerateSurface(big.data(), 0.5f, 3, 3, 3, 2.0f, 2.0f, 2.0f);
  // The engine holds the caller's pointer, not a copy of the values, so the grid must outlive any
  // use the engine makes of it.
  EXPECT_EQ(iso.m_pGrid, big.data());
  EXPECT_EQ(iso.m_cellsX, 3u);
  EXPECT_EQ(iso.m_cellLengthZ, 2.0f);
  // An engine with no earlier surface sets the standard: vertices, normals or indices left over
  // from the first grid would make the lists differ.
  Engine fresh;
  fresh.GenerateSurface(big.data(), 0.5f, 3, 3, 3, 2.0f, 2.0f, 2.0f);
  Handed a = HandOut(iso), b = HandOut(fresh);
  EXPECT_EQ(a.vertices, b.vertices);
  EXPECT_EQ(a.normals, b.normals);
  EXPECT_EQ(a.triangles, b.triangles);
  float lx = -1, ly = -1, lz = -1;
  // Returns 1 for a valid surface and fills in cells times cell length, here 3 * 2.
  EXPECT_EQ(iso.GetVolumeLengths(lx, ly, lz), 1);
  EXPECT_EQ(lx, 6.0f);
  EXPECT_EQ(ly, 6.0f);
  EXPECT_EQ(lz, 6.0f);
}

TEST(GridliteSurface, DeleteSurfaceKeepsTheClippedCountAndTheLists) {
  Grid g = OneCentre(1.0f);
  Engine iso;
  iso.GenerateSurface(g.data(), 0.5f, 2, 2, 2, 1.0f, 1.0f, 1.0f);
  std::vector<Cartesian> const near = {Cartesian(1, 1, 1, 1)};
  // Called for the clipped count it leaves in the engine; the returned array belongs to the caller
  // and is freed at once. All vertices lie half a unit from the point (1, 1, 1), well within the
  // distance of 5.
  delete[] iso.returnClippedIndices(near, 5.0, 0, 0, 0);
  iso.m_lineVertices = {1, 2, 3, 4, 5, 6};
  iso.m_maskVertices = {{7.0}};
  iso.DeleteSurface();
  EXPECT_FALSE(iso.IsSurfaceValid());
  EXPECT_EQ(iso.GetNumberOfVertices(), 0u);
  EXPECT_EQ(iso.GetNumberOfTriangles(), 0u);
  EXPECT_EQ(iso.m_cellsX + iso.m_cellsY + iso.m_cellsZ, 0u);
  EXPECT_EQ(iso.m_level, 0.0f);
  EXPECT_EQ(iso.m_pGrid, nullptr);
  // The count is in indices: eight triangles with three each.
  EXPECT_EQ(iso.GetNumberOfClippedTriangles(), 24u);
  EXPECT_EQ(iso.GetChickenVertices().size(), 6u);
  EXPECT_EQ(iso.GetMaskVertices().size(), 1u);
  // Three different starting values show that a failed call, which returns -1, leaves each output
  // as it was.
  float lx = -1, ly = -2, lz = -3;
  EXPECT_EQ(iso.GetVolumeLengths(lx, ly, lz), -1);
  EXPECT_EQ(lx, -1);
  EXPECT_EQ(ly, -2);
  EXPECT_EQ(lz, -3);
}

// Each point owns three edge ids, and these must fit in 32 bits. 1431655765 points need 4294967295
// ids, which fit; one point more does not. The null grid would fault if a refused call read it.
TEST(GridliteSurface, TooLargeGridsAreRefusedWithoutReadingThem) {
  struct Case {
    unsigned int cells[3];
    char const* count;
  };
  // The message gives the number of points, not cells: 2001 * 2001 * 2001 is 8012006001. The last
  // case is 2 to the power 96, too large even for a 64-bit count.
  Case const cases[] = {
      {{2000, 2000, 2000}, "8012006001"},
      {{1431655765, 0, 0}, "1431655766"},
      // Counted in 32 bits, cellsX + 1 would wrap to 0.
      {{0xffffffffu, 0, 0}, "4294967296"},
      {{0xffffffffu, 0xffffffffu, 0xffffffffu}, "79228162514264337593543950336"},
  };
  for (Case const& c : cases) {
    Engine iso;
    qeltest::Captured out = qeltest::Capture([&] {
      iso.GenerateSurface(nullptr, 0.5f, c.cells[0], c.cells[1], c.cells[2], 1.0f, 1.0f, 1.0f);
    });
    EXPECT_EQ(out.out, std::string("Grid too large for contouring: ") + c.count + "\n");
    // A refused grid ends up like an empty one: valid, with no vertices or triangles.
    EXPECT_TRUE(iso.IsSurfaceValid());
    EXPECT_EQ(iso.GetNumberOfVertices(), 0u);
    EXPECT_EQ(iso.GetNumberOfTriangles(), 0u);
    Handed h = HandOut(iso);
    EXPECT_TRUE(h.vertices.empty() && h.triangles.empty());
  }
  // The largest count whose ids fit: accepted (and, with no cells in y and z, nothing read).
  Engine iso;
  qeltest::Captured out = qeltest::Capture(
      [&] { iso.GenerateSurface(nullptr, 0.5f, 1431655764, 0, 0, 1.0f, 1.0f, 1.0f); });
  EXPECT_EQ(out.out, "");
  EXPECT_TRUE(iso.IsSurfaceValid());
}

// Algorithm of the ordered edge map written out plainly: cells z, y, x; per cell the crossings
// of its own edges 3, 0, 8 and of the upper-face edges it owns, first insert wins; vertices in
// ascending edge id.
struct Reference {
  // Triangles index these vertices in stored order, before the swap that returnIndices makes above
  // level 0.
  std::vector<Vec> vertices;
  std::vector<std::array<unsigned int, 3>> triangles;
};

Reference Plain(Grid const& g, float level, float lx, float ly, float lz) {
  // Corner k sets bit k of the cube number, so this order must match the one behind m_edgeTable
  // and m_triTable. The edge table below names corners by the same numbers.
  static int const corner[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                   {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
  static int const edge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  // The direction each edge runs in: 0 for x, 1 for y, 2 for z.
  static int const axis[12] = {1, 0, 1, 0, 1, 0, 1, 0, 2, 2, 2, 2};
  unsigned int const cx = g.cx(), cy = g.cy(), cz = g.cz();
  auto value = [&](unsigned x, unsigned y, unsigned z) { return g.v[x + (cx + 1) * (y + (cy + 1) * z)]; };
  // Cells that share an edge must arrive at the same id, so it is built from the edge's lower end
  // and its axis. On 2 * 2 * 2 cells, edge 6 of cell (0,0,0) joins (1,1,1) and (1,0,1); the lower
  // end is point 1 + 3 * (0 + 3 * 1) = 10, and axis 1 gives 3 * 10 + 1 = 31.
  auto id = [&](unsigned x, unsigned y, unsigned z, int e) {
    unsigned px = x, py = y, pz = z;  // the edge's end with the smaller coordinates
    int const* a = corner[edge[e][0]];
    int const* b = corner[edge[e][1]];
    px += std::min(a[0], b[0]);
    py += std::min(a[1], b[1]);
    pz += std::min(a[2], b[2]);
    return 3u * (px + (cx + 1) * (py + (cy + 1) * pz)) + unsigned(axis[e]);
  };
  std::map<unsigned, Vec> points;
  std::vector<std::array<unsigned, 3>> tris;
  for (unsigned z = 0; z < cz; ++z)
    for (unsigned y = 0; y < cy; ++y)
      for (unsigned x = 0; x < cx; ++x) {
        // Strict comparison keeps a corner at the level, or a NaN, out of the set of corners
        // below.
        int cube = 0;
        for (int k = 0; k < 8; ++k)
          if (value(x + corner[k][0], y + corner[k][1], z + corner[k][2]) < level) cube |= 1 << k;
        int const mask = CIsoSurface<float>::m_edgeTable[cube];
        if (!mask) continue;
        // Edges 3, 0 and 8 meet at corner 0. The other nine belong to a neighbour unless the cell
        // lies on an upper face, where no neighbour exists. This way each grid edge comes up in
        // exactly one cell; a 1 * 1 * 1 grid takes all twelve from its only cell.
        std::vector<int> own = {3, 0, 8};
        if (x == cx - 1) own.insert(own.end(), {2, 11});
        if (y == cy - 1) own.insert(own.end(), {1, 9});
        if (z == cz - 1) own.insert(own.end(), {4, 7});
        if (x == cx - 1 && y == cy - 1) own.push_back(10);
        if (x == cx - 1 && z == cz - 1) own.push_back(6);
        if (y == cy - 1 && z == cz - 1) own.push_back(5);
        for (int e : own) {
          if (!(mask & (1 << e))) continue;
          // The direction of interpolation follows the edge table: edge 0 runs up y, edge 2 down
          // it. Taking a shared edge from another cell could round the last bit differently and
          // break the exact comparison.
          int const* a = corner[edge[e][0]];
          int const* b = corner[edge[e][1]];
          float const v1 = value(x + a[0], y + a[1], z + a[2]);
          float const v2 = value(x + b[0], y + b[1], z + b[2]);
          // One end is below the level and the other is not, so the two values differ and the
          // divisor is not zero. For finite values the result lies between 0 and 1.
          float const mu = (level - v1) / (v2 - v1);
          float p1[3] = {(x + a[0]) * lx, (y + a[1]) * ly, (z + a[2]) * lz};
          float p2[3] = {(x + b[0]) * lx, (y + b[1]) * ly, (z + b[2]) * lz};
          Vec p;
          // Rounded to float before widening to double, because the test compares positions for
          // equality.
          for (int k = 0; k < 3; ++k) p[k] = float(p1[k] + mu * (p2[k] - p1[k]));
          points.emplace(id(x, y, z, e), p);
        }
        // A row lists edge numbers in threes and ends at -1.
        int const* row = CIsoSurface<float>::m_triTable[cube];
        for (int i = 0; row[i] != -1; i += 3)
          tris.push_back({id(x, y, z, row[i]), id(x, y, z, row[i + 1]), id(x, y, z, row[i + 2])});
      }
  Reference r;
  std::map<unsigned, unsigned> number;
  // The map runs through its ids in ascending order, so ids 14, 31, 36, 39, 40, 41 become vertices
  // 0 to 5.
  for (auto const& p : points) {
    number[p.first] = unsigned(r.vertices.size());
    r.vertices.push_back(p.second);
  }
  // at() throws if a triangle names an edge without a crossing, so a mismatch between the two
  // tables cannot pass unseen.
  for (auto const& t : tris) r.triangles.push_back({number.at(t[0]), number.at(t[1]), number.at(t[2])});
  return r;
}

TEST(GridliteSurface, MatchesTheOrderedEdgeMapOnRandomGrids) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  // Axes with a single cell matter here: such a cell lies on the lower and the upper face at once
  // and owns edges on both.
  unsigned int const shapes[][3] = {{1, 1, 1}, {3, 2, 4}, {5, 4, 1}, {2, 6, 3}, {6, 6, 6}};
  for (auto const& s : shapes) {
    Grid g(s[0] + 1, s[1] + 1, s[2] + 1, 0.0f);
    for (float& v : g.v) {
      v = uniform(rng);
      // Random values would hardly ever hit 0.5 exactly; this puts about one in twenty there,
      // which exercises the strict comparison and crossings that fall on a grid point.
      if (v < 0.05f) v = 0.5f;  // some values at the level
    }
    Engine iso;
    iso.GenerateSurface(g.data(), 0.5f, s[0], s[1], s[2], 0.7f, 1.3f, 0.9f);
    Reference r = Plain(g, 0.5f, 0.7f, 1.3f, 0.9f);
    // Without triangles in the reference the loops below would compare nothing.
    ASSERT_GT(r.triangles.size(), 0u);
    std::unique_ptr<double[]> v(iso.returnVertices(0, 0, 0));
    EXPECT_EQ(gridlitetest::Triples(v.get(), 3 * std::size_t(iso.GetNumberOfVertices())), r.vertices);
    auto pairs = iso.returnTriangles();
    ASSERT_EQ(pairs.size(), 3 * r.triangles.size());
    for (std::size_t t = 0; t < r.triangles.size(); ++t) {
      auto const& A = pairs[3 * t].first;
      auto const& B = pairs[3 * t].second;
      auto const& C = pairs[3 * t + 1].second;
      EXPECT_EQ((Vec{A.x, A.y, A.z}), r.vertices[r.triangles[t][0]]);
      EXPECT_EQ((Vec{B.x, B.y, B.z}), r.vertices[r.triangles[t][1]]);
      EXPECT_EQ((Vec{C.x, C.y, C.z}), r.vertices[r.triangles[t][2]]);
      // The third pair runs from C to B, which closes the triangle.
      EXPECT_EQ(pairs[3 * t + 2].first.x, C.x);
      EXPECT_EQ(pairs[3 * t + 2].second.x, B.x);
    }
    // Stored corners (A, B, C) go out as (A, C, B) above level 0.
    std::unique_ptr<unsigned int[]> idx(iso.returnIndices());
    for (std::size_t t = 0; t < r.triangles.size(); ++t) {
      EXPECT_EQ(idx[3 * t], r.triangles[t][0]);
      EXPECT_EQ(idx[3 * t + 1], r.triangles[t][2]);
      EXPECT_EQ(idx[3 * t + 2], r.triangles[t][1]);
    }
  }
}

// A smooth blob inside the grid gives a closed surface: every edge of the mesh is shared by
// two triangles running it in opposite directions, and the normals agree with the winding.
TEST(GridliteSurface, ABlobGivesAClosedConsistentMesh) {
  Grid g(14, 12, 13, 0.0f);
  for (unsigned z = 0; z < 13; ++z)
    for (unsigned y = 0; y < 12; ++y)
      for (unsigned x = 0; x < 14; ++x) {
        double const dx = x - 6.3, dy = y - 5.6, dz = z - 6.1;
        // At level 0.4 the blob reaches about 3.3, 2.8 and 3.7 from its centre along x, y and z.
        // It stays clear of the grid's faces, which would otherwise cut the surface open.
        g.at(x, y, z) = float(std::exp(-(dx * dx + 1.4 * dy * dy + 0.8 * dz * dz) / 12.0));
      }
  Engine iso;
  iso.GenerateSurface(g.data(), 0.4f, 13, 11, 12, 1.0f, 1.0f, 1.0f);
  ASSERT_GT(iso.GetNumberOfTriangles(), 100u);
  Handed h = HandOut(iso);
  // Counts each side of each triangle under its start and end vertex, so the two directions of one
  // edge have separate keys.
  std::map<std::pair<unsigned, unsigned>, int> directed;
  for (auto const& t : h.triangles)
    for (int i = 0; i < 3; ++i) ++directed[{t[i], t[(i + 1) % 3]}];
  // A direction seen twice means two neighbours wind opposite ways or more than two triangles
  // share the edge; a missing reverse means a hole.
  for (auto const& d : directed) {
    EXPECT_EQ(d.second, 1);
    EXPECT_EQ(directed.count({d.first.second, d.first.first}), 1u);
  }
  ExpectWindingAgreesWithNormals(h);
  // Normals are unit length.
  for (Vec const& n : h.normals) EXPECT_NEAR(std::sqrt(Dot(n, n)), 1.0, 1e-6);
}

}  // namespace
