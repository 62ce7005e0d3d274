/*
 * Tests the surface that is contoured from a distance map on a grid around a set of atoms.
 * Building it flags the points inside the atoms enlarged by the probe radius, gives them the
 * largest distance, lets probes lower the values around them, takes square roots, contours just
 * under the probe radius and averages normals. The tests check the contouring tables, single
 * steps, the closed mesh, loading into a CXXSurface and refused input. For the map and the
 * contouring they also compute the result a plain way and compare. Steps may be run again on a
 * built surface, and references to its map and lists must show the change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <mmdb2/mmdb_atom.h>
#include <mmdb2/mmdb_manager.h>
#include <mmdb2/mmdb_tables.h>

#include "surface/CXXCircle.h"
#include "surface/CXXNewHood.h"
#include "surface/CXXQADSurface.h"
#include "surface/CXXSurface.h"
#include "tests/harness/capture.h"
#include "tests/harness/textmatch.h"
#include "tests/surface/hullforge_geometry.h"
#include "tests/surface/hullforge_model.h"

namespace {

using hullforgetest::AtomLine;
using hullforgetest::Model;
using hullforgetest::ReadCoord;

// Besides being the probe radius, this sets the contour level: the tests contour at kProbe less a
// millionth.
const double kProbe = 1.4;
// A structure file from an installed package, not part of the tests' own data; the tests that read
// it fail with a note when it is absent.
const char* const kZincFinger = "/usr/share/doc/mustang-testdata/examples/pdbs/1ard.pdb";
// The two corners that each cube edge joins. Bit e of an edgeTable entry and the number e in a
// triTable row both refer to row e here.
const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                           {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Corners 0 to 3 go round the lower face and 4 to 7 lie above them in the same order. Bit k of a
// cube's index stands for corner k.
const double kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                              {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// Takes the entries of a table row up to its -1 terminator, or all 16 if there is none.
std::vector<int> Row(const int* row) {
  std::vector<int> r;
  for (int k = 0; k < 16 && row[k] != -1; ++k) r.push_back(row[k]);
  return r;
}

// Checks the tables against the cube itself, not against a second copy. An index of 1 means that
// corner 0 alone is below the level, which cuts edges 0, 3 and 8: bits 1 + 8 + 256 = 0x109.
TEST(GridSurfaceTables, LeadingValuesAndEveryRowCutsItsEdges) {
  EXPECT_EQ(std::vector<int>(CXXQADSurface::edgeTable, CXXQADSurface::edgeTable + 5),
            (std::vector<int>{0x0, 0x109, 0x203, 0x30a, 0x406}));
  EXPECT_EQ(CXXQADSurface::edgeTable[255], 0);
  EXPECT_TRUE(Row(CXXQADSurface::triTable[0]).empty());
  EXPECT_EQ(Row(CXXQADSurface::triTable[1]), (std::vector<int>{0, 8, 3}));
  EXPECT_EQ(Row(CXXQADSurface::triTable[3]), (std::vector<int>{1, 8, 3, 9, 8, 1}));
  EXPECT_EQ(Row(CXXQADSurface::triTable[5]), (std::vector<int>{0, 8, 3, 1, 2, 10}));
  EXPECT_EQ(Row(CXXQADSurface::triTablePrime[1]), (std::vector<int>{0, 2, 1}));
  // The derived table replaces each edge by its rank among the edges of the row. The row 0, 8, 3,
  // 1, 2, 10 uses edges 0, 1, 2, 3, 8, 10, so 8 becomes 4, 3 stays 3 and 10 becomes 5.
  EXPECT_EQ(Row(CXXQADSurface::triTablePrime[5]), (std::vector<int>{0, 4, 3, 1, 2, 5}));
  for (int i = 0; i < 256; ++i) {
    // An edge is cut when its corners lie on opposite sides of the level.
    int cut = 0;
    for (int e = 0; e < 12; ++e) {
      if (((i >> kEdges[e][0]) & 1) != ((i >> kEdges[e][1]) & 1)) cut |= 1 << e;
    }
    EXPECT_EQ(CXXQADSurface::edgeTable[i], cut) << i;
    std::vector<int> const row = Row(CXXQADSurface::triTable[i]);
    std::set<int> const used(row.begin(), row.end());
    int bits = 0;
    for (int e : used) bits |= 1 << e;
    // Both directions at once: the triangles use each cut edge and no edge that is not cut.
    EXPECT_EQ(bits, cut) << i;
    EXPECT_EQ(row.size() % 3, 0u);
    EXPECT_EQ(CXXQADSurface::nTriangles[i], static_cast<int>(row.size() / 3)) << i;
    // Each edge once in every triangle, and ranks among the row's edges in the derived table.
    std::vector<int> const ranks = Row(CXXQADSurface::triTablePrime[i]);
    // Fatal, because the loop below indexes both rows with the same k.
    ASSERT_EQ(ranks.size(), row.size());
    for (size_t k = 0; k < row.size(); ++k) {
      EXPECT_EQ(ranks[k], std::distance(used.begin(), used.find(row[k]))) << i;
    }
    // Every cut edge borders exactly two triangle sides within a closed loop of the cube's
    // faces, or lies where two triangles of the row meet: never more than twice.
    for (int t = 0; t < static_cast<int>(row.size()); t += 3) {
      EXPECT_NE(row[t], row[t + 1]);
      EXPECT_NE(row[t + 1], row[t + 2]);
      EXPECT_NE(row[t], row[t + 2]);
    }
  }
}

TEST(GridSurfaceTables, OneCornerBelowFacesIt) {
  // With one corner below the level the triangle's normal points at it; with all but one, it
  // points away from the one above.
  for (int corner = 0; corner < 8; ++corner) {
    for (int index : {1 << corner, 255 ^ (1 << corner)}) {
      std::vector<int> const row = Row(CXXQADSurface::triTable[index]);
      // One corner cut off from the other seven leaves a single triangle, whichever side of the
      // level it is on.
      ASSERT_EQ(row.size(), 3u) << index;
      double p[3][3];
      for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c) {
          // Uses the midpoints of the cut edges as corners. The winding does not depend on where
          // along its edge each vertex lies.
          p[k][c] = 0.5 * (kCorner[kEdges[row[k]][0]][c] + kCorner[kEdges[row[k]][1]][c]);
        }
      }
      CXXCoord const a(p[0][0], p[0][1], p[0][2]), b(p[1][0], p[1][1], p[1][2]),
          c(p[2][0], p[2][1], p[2][2]);
      // For corner 0 the row 0, 8, 3 gives the points (0.5, 0, 0), (0, 0, 0.5) and (0, 0.5, 0).
      // The cross product is (-0.25, -0.25, -0.25), and its product with the direction (-0.5, 0,
      // 0) to the corner is 0.125, so it points at the corner.
      CXXCoord const n = (b - a) ^ (c - a);
      CXXCoord const towards =
          CXXCoord(kCorner[corner][0], kCorner[corner][1], kCorner[corner][2]) - a;
      double const side = n * towards;
      EXPECT_GT(index == (1 << corner) ? side : -side, 0.0) << index;
    }
  }
}

// The text is laid out as a C array: an extra brace opens it before the first row, each of the 256
// rows ends with a newline, and the closing brace comes last without one.
TEST(GridSurfaceTables, TransformTriTableText) {
  std::string const out = qeltest::Capture([] { EXPECT_EQ(CXXQADSurface::transformTriTable(), 0); }).out;
  std::string row1 = "{  0, 2, 1,";
  for (int k = 3; k < 16; ++k) row1 += " -1,";
  row1 += "}\n";
  std::string row0 = "{ { ";
  for (int k = 0; k < 16; ++k) row0 += " -1,";
  row0 += "}\n";
  EXPECT_EQ(out.substr(0, row0.size()), row0);
  EXPECT_EQ(out.substr(row0.size(), row1.size()), row1);
  EXPECT_EQ(out.back(), '}');
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 256);
}

// A grid surface of the atoms (radius 1.6 as "PerAtomRadius", unless given).
struct Grid {
  // Declared before all, which is initialised by a selection on this model; members are set up in
  // the order of their declaration.
  Model model;
  int all;
  // Stores the radius on each atom before a surface is built, as the calculation reads it from
  // there. Zero or NaN may be passed to see them refused.
  explicit Grid(const std::vector<std::vector<double>>& at, double radius = 1.6)
      : model(Lines(at)), all(model.SelectAll()) {
    int const h = model.manager()->RegisterUDReal(mmdb::UDR_ATOM, "PerAtomRadius");
    for (mmdb::Atom* a : model.Atoms(all)) a->PutUDData(h, radius);
  }
  static std::vector<AtomLine> Lines(const std::vector<std::vector<double>>& at) {
    std::vector<AtomLine> lines;
    for (const auto& p : at) lines.push_back({" CA ", "GLY", "C", p[0], p[1], p[2]});
    return lines;
  }
  mmdb::Manager* manager() { return model.manager(); }
  // Builds a fresh surface at the given spacing with its progress lines captured. They are handed
  // over when out is given and dropped otherwise.
  std::unique_ptr<CXXQADSurface> Build(double spacing, std::string* out = nullptr) {
    std::unique_ptr<CXXQADSurface> made;
    std::string const text = qeltest::Capture([&] {
      made = std::make_unique<CXXQADSurface>(model.manager(), all, kProbe, spacing);
    }).out;
    if (out) *out = text;
    return made;
  }
};

TEST(GridSurface, InterpolationCases) {
  Grid one({{0, 0, 0}});
  auto g = one.Build(0.5);
  clipper::Coord_orth const a(0, 0, 0), b(1, 2, 4);
  // The level, the values at the two ends and x, the fraction of the way from a to b at which the
  // vertex is expected.
  struct Case {
    double level, f1, f2, x;
  };
  // A value within 1e-8 of the level puts the vertex on that end, and two nearly equal values put
  // it on the first end, which avoids dividing by their tiny difference. Otherwise it is linear:
  // (1 - 0) / (4 - 0) = 0.25.
  for (const Case& k : {Case{1.0, 1.0 + 5e-9, 3.0, 0.0}, Case{1.0, 0.0, 1.0 - 5e-9, 1.0},
                        Case{1.0, 2.0, 2.0 + 5e-9, 0.0}, Case{1.0, 0.0, 4.0, 0.25}}) {
    clipper::Coord_orth const p = g->coordOrthInterp(k.level, a, b, k.f1, k.f2);
    EXPECT_EQ(p.x(), k.x * 1);
    EXPECT_EQ(p.y(), k.x * 2);
    EXPECT_EQ(p.z(), k.x * 4);
  }
  clipper::Coord_orth c1(1, 2, 3), c2(1, 2, 3), c3(1, 2, 3.0000001);
  EXPECT_EQ(g->compareVertices(c1, c2), 1);
  // The comparison is exact: a difference of 1e-7 in z is enough to make two points distinct.
  EXPECT_EQ(g->compareVertices(c1, c3), 0);
}

// Every edge of the mesh, as built, belongs to two triangles that run along it in opposite
// directions, or to four (two pairs) where the contour has a saddle; triangles with a repeated
// corner enclose nothing and are passed over.
void ExpectClosed(CXXQADSurface const& g) {
  const std::vector<int>& triangles = g.getTriangles();
  // Counts each side under its corners in the order the triangle runs through them. Two neighbours
  // with the same winding run along their shared side in opposite directions and so add to two
  // different keys.
  std::map<std::pair<int, int>, int> directed;
  int used = 0;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    int const c[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
    ++used;
    for (int k = 0; k < 3; ++k) ++directed[{c[k], c[(k + 1) % 3]}];
  }
  ASSERT_GT(used, 0);
  int open = 0, saddles = 0;
  for (const auto& e : directed) {
    // Each edge is judged once, from the key with the lower corner first, together with the count
    // of its reverse.
    if (e.first.first > e.first.second) continue;
    auto const back = directed.find({e.first.second, e.first.first});
    int const reverse = back == directed.end() ? 0 : back->second;
    if (e.second == 2 && reverse == 2) ++saddles;
    else if (!(e.second == 1 && reverse == 1)) ++open;
  }
  // Catches the edges the loop above cannot see: those that occur with the higher corner first and
  // have no reverse entry.
  for (const auto& e : directed)
    if (e.first.first > e.first.second && directed.find({e.first.second, e.first.first}) == directed.end())
      ++open;
  EXPECT_EQ(open, 0) << "of " << directed.size() / 2 << " edges, " << saddles << " at saddles";
}

// The mesh of a single atom should approximate its sphere of radius 1.6. Vertices may be off by
// one grid spacing, and normals must have unit length and point away from the centre.
TEST(GridSurface, OneAtomOnItsSphere) {
  Grid one({{1, 2, 3}});
  double const spacing = 0.4;
  std::string out;
  auto g = one.Build(spacing, &out);
  const auto& vertices = g->getVertices();
  const auto& normals = g->getNormals();
  ASSERT_GT(vertices.size(), 100u);
  ASSERT_EQ(normals.size(), vertices.size());
  for (size_t v = 0; v < vertices.size(); ++v) {
    clipper::Coord_orth const d = vertices[v] - clipper::Coord_orth(1, 2, 3);
    double const r = std::sqrt(d.lengthsq());
    EXPECT_NEAR(r, 1.6, spacing) << v;
    EXPECT_NEAR(std::sqrt(normals[v].lengthsq()), 1.0, 1e-9);
    EXPECT_GT(clipper::Coord_orth::dot(normals[v], d), 0.0) << v;
  }
  // Shared vertices were merged: no position twice, and vertex 0 serves several triangles.
  std::set<std::tuple<double, double, double>> positions;
  // An exact comparison of positions: as many distinct triples as vertices means that no position
  // is stored twice.
  for (const auto& p : vertices) positions.insert({p.x(), p.y(), p.z()});
  EXPECT_EQ(positions.size(), vertices.size());
  const auto& triangles = g->getTriangles();
  EXPECT_GT(std::count(triangles.begin(), triangles.end(), 0), 1);
  for (int t : triangles) ASSERT_LT(t, static_cast<int>(vertices.size()));
  // Closed as built, every edge in two triangles of opposite winding.
  ExpectClosed(*g);
  // That text is printed for a vertex left without a normal, so it must be absent here.
  EXPECT_EQ(out.find("On dear"), std::string::npos);

  // Far outside every value is 0, below the level; at the centre every value is above it.
  const clipper::Xmap<double>& map = g->getDoubleMap();
  clipper::Coord_orth edgeVertices[12];
  std::vector<clipper::Coord_orth> cube;
  int tri[5][3];
  // At spacing 0.4 this corner lies at (-4, -3.2, -2), about 8.8 from the atom and well beyond 1.6
  // + 1.4 = 3. All eight corners are then below the level, which gives no triangle, just as when
  // none is.
  clipper::Xmap_base::Map_reference_coord outside(map, clipper::Coord_grid(-10, -8, -5));
  EXPECT_EQ(g->contourPixel(outside, kProbe - 0.000001, edgeVertices, cube, tri), 0);
  clipper::Xmap_base::Map_reference_coord centre(map, clipper::Coord_grid(2, 5, 7));
  EXPECT_EQ(g->contourPixel(centre, kProbe - 0.000001, edgeVertices, cube, tri), 0);
  EXPECT_TRUE(cube.empty());
}

// Radius just below 1.85 at spacing 0.37: the columns at (3, 4) and (4, 3) steps from the centre just touch
// the sphere, and rounding leaves r^2 - da^2 - db^2 a few units in the last place below 0. They
// meet it at one point. Probe centres that are not numbers or lie far off the grid reach nothing.
TEST(GridSurface, TouchingColumnsAndProbesOffTheGrid) {
  // The largest double below 1.85. In steps of 0.37 the columns are at distance 0.37 * 5 = 1.85,
  // as 3, 4 and 5 form a right triangle.
  double const r = std::nextafter(1.85, 0.0), spacing = 0.37;
  double const da = 3 * spacing, db = 4 * spacing;
  // Confirms that the rounding case really arises: written as a comparison the column still meets
  // the sphere, yet the difference under the square root is negative.
  ASSERT_FALSE(da * da + db * db > r * r);
  ASSERT_LT(r * r - da * da - db * db, 0.0);
  Grid one({{0, 0, 0}}, r);
  auto g = one.Build(spacing);
  const clipper::Xmap<double>& map = g->getDoubleMap();
  std::vector<double> before;
  for (auto ix = map.first(); !ix.last(); ix.next()) {
    double const value = map[ix];
    // A square root of that negative difference would be NaN, which fails both comparisons. The
    // upper bound is the starting distance, spacing plus probe radius.
    ASSERT_TRUE(value >= 0.0 && value <= spacing + kProbe + 1e-12) << value;
    before.push_back(value);
  }
  ASSERT_GT(g->getTriangles().size(), 300u);
  for (const auto& p : g->getVertices()) EXPECT_NEAR(std::sqrt(p.lengthsq()), r, spacing);
  ExpectClosed(*g);

  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  // Far larger than the grid, so the limiting range is not what keeps these probes away from the
  // points.
  clipper::Grid_range const everywhere(clipper::Coord_grid(-1000, -1000, -1000),
                                       clipper::Coord_grid(1000, 1000, 1000));
  // Covers NaN, infinity and sizes around the limit of int: 7.9e8 / 0.37 is about 2.135e9, which
  // still fits in 32 bits, while 3e9 / 0.37 and 1e12 / 0.37 do not.
  for (const clipper::Coord_orth& probe :
       {clipper::Coord_orth(nan, 0, 0), clipper::Coord_orth(0, nan, 0),
        clipper::Coord_orth(0, 0, -inf), clipper::Coord_orth(1e12, 0, 0),
        clipper::Coord_orth(0, -3e9, 0), clipper::Coord_orth(0, 0, 7.9e8)}) {
    EXPECT_EQ(g->allowProbeToEatWithinGridRange(probe, everywhere), 0);
  }
  size_t k = 0;
  // Compared exactly with the values saved before, so a probe that reached nothing must not have
  // altered a single point.
  for (auto ix = map.first(); !ix.last(); ix.next(), ++k) ASSERT_EQ(map[ix], before[k]);
}

// The map as asked for follows the steps run after it was first asked for: the flags copied in
// are 2 exactly where a point lies strictly inside the inflated sphere, over the whole cell
// including the plane beyond the range and points at negative grid coordinates.
TEST(GridSurface, MapFollowsLaterSteps) {
  double const spacing = 0.45, R = 1.6 + kProbe;
  clipper::Coord_orth const centre(-0.3, 0.7, -1.1);
  Grid one({{centre.x(), centre.y(), centre.z()}});
  auto g = one.Build(spacing);
  // Repeats the flag's rule from the grid coordinates: strictly inside the sphere of radius 1.6 +
  // 1.4 about the atom.
  auto const reach = [&](const clipper::Coord_grid& c) {
    clipper::Coord_orth const x(c.u() * spacing, c.v() * spacing, c.w() * spacing);
    return (x - centre).lengthsq() < R * R;
  };
  // A grid coordinate of each cell point, in the range about the atom.
  auto const nearest = [&](clipper::Coord_grid c, const clipper::Xmap<double>& map) {
    clipper::Grid_sampling const& n = map.grid_sampling();
    int const at[3] = {c.u(), c.v(), c.w()}, size[3] = {n.nu(), n.nv(), n.nw()};
    // The atom's position in grid steps, rounded: -0.3, 0.7 and -1.1 divided by 0.45 are -0.67,
    // 1.56 and -2.44. With a size of 30, a reported 29 is 30 steps from -1 and becomes -1.
    int const middle[3] = {-1, 2, -2};
    int out[3];
    for (int k = 0; k < 3; ++k) {
      out[k] = at[k];
      while (out[k] - middle[k] > size[k] / 2) out[k] -= size[k];
      while (middle[k] - out[k] > size[k] / 2) out[k] += size[k];
    }
    return clipper::Coord_grid(out[0], out[1], out[2]);
  };
  int inside = 0;
  {
    const clipper::Xmap<double>& map = g->getDoubleMap();
    for (auto ix = map.first(); !ix.last(); ix.next()) {
      bool const in = reach(nearest(ix.coord(), map));
      inside += in;
      if (in) ASSERT_GT(map[ix], 0.0);
      else ASSERT_EQ(map[ix], 0.0);
    }
  }
  // Makes sure the sphere covers enough points for the comparison to mean something.
  ASSERT_GT(inside, 1000);
  // Replaces the distances by the flags after the map has already been asked for. The map read
  // next must show the flags, not the distances.
  EXPECT_EQ(g->copyFlagToDouble(), 0);
  const clipper::Xmap<double>& map = g->getDoubleMap();
  int twos = 0;
  for (auto ix = map.first(); !ix.last(); ix.next()) {
    bool const in = reach(nearest(ix.coord(), map));
    ASSERT_EQ(map[ix], in ? 2.0 : 0.0) << ix.coord().format();
    twos += in;
  }
  EXPECT_EQ(twos, inside);
  // Takes the root of whatever the map holds: flagged points go from 2 to its square root, and the
  // others stay at exactly 0.
  EXPECT_EQ(g->sqrtDistanceSq(), 0);
  for (auto ix = g->getDoubleMap().first(); !ix.last(); ix.next())
    ASSERT_EQ(g->getDoubleMap()[ix], reach(nearest(ix.coord(), map)) ? std::sqrt(2.0) : 0.0);
}

TEST(GridSurface, CornerAtTheLevelIsNotBelowIt) {
  Grid one({{0, 0, 0}});
  double const spacing = 0.5;
  auto g = one.Build(spacing);
  const clipper::Xmap<double>& map = g->getDoubleMap();
  // A cube on the x axis where the surface crosses it, corner 0 inside the molecule.
  int u = 0;
  while (map.get_data(clipper::Coord_grid(u + 1, 0, 0)) >= kProbe) ++u;
  // The loop has walked along x until the next point falls below the probe radius, so this corner
  // is the last one at or above it.
  clipper::Coord_grid const lower(u, 0, 0);
  double const at = map.get_data(lower);
  ASSERT_GT(at, 0.0);
  clipper::Coord_orth edgeVertices[12];
  int tri[5][3];
  int const steps[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Contours at exactly the value of corner 0, and then at the next double above it, the smallest
  // step that can move the corner below the level.
  for (double level : {at, std::nextafter(at, 10.0)}) {
    int index = 0;
    for (int k = 0; k < 8; ++k) {
      clipper::Coord_grid const c(u + steps[k][0], steps[k][1], steps[k][2]);
      // Strictly less: a corner equal to the level does not set its bit. contourPixel must choose
      // the same table row, which the triangle count confirms.
      if (map.get_data(c) < level) index |= 1 << k;
    }
    EXPECT_EQ(index & 1, level == at ? 0 : 1);
    std::vector<clipper::Coord_orth> cube;
    clipper::Xmap_base::Map_reference_coord ix(map, lower);
    int const n = g->contourPixel(ix, level, edgeVertices, cube, tri);
    EXPECT_EQ(n, CXXQADSurface::nTriangles[index]);
    int cut = 0;
    for (int e = 0; e < 12; ++e) cut += (CXXQADSurface::edgeTable[index] >> e) & 1;
    // One vertex is added for each cut edge, however many triangles share it.
    EXPECT_EQ(static_cast<int>(cube.size()), cut);
    // Within 1e-8 of the level the vertex sits on the corner itself.
    if (CXXQADSurface::edgeTable[index] & 1) {
      // Edge 0 runs from corner 0 to corner 1. As corner 0 is at the level or one rounding step
      // from it, the vertex must equal the corner exactly.
      EXPECT_EQ(edgeVertices[0].x(), u * spacing);
      EXPECT_EQ(edgeVertices[0].y(), 0.0);
    }
  }
}

TEST(GridSurface, DegenerateTrianglesLeaveZeroNormals) {
  // Contoured just above 0, every cut edge puts its vertex on its accessible corner: grid
  // points only, merged, so that many triangles collapse; they add nothing to any normal, and
  // no normal becomes NaN.
  Grid one({{0, 0, 0}});
  auto g = one.Build(0.5);
  size_t const before = g->getVertices().size();
  // Contouring again adds to the mesh that the constructor made, so the vertex count has to rise.
  // The level is within 1e-8 of the value 0 outside, which is what pulls the vertices onto those
  // corners.
  g->contourMap(5e-9);
  ASSERT_GT(g->getVertices().size(), before);
  const auto& triangles = g->getTriangles();
  int collapsed = 0;
  for (size_t t = 0; t < triangles.size(); t += 3) {
    collapsed += triangles[t] == triangles[t + 1] || triangles[t + 1] == triangles[t + 2] ||
                 triangles[t] == triangles[t + 2];
  }
  EXPECT_GT(collapsed, 0);
  std::string const out = qeltest::Capture([&] { g->calculateAveragedNormals(); }).out;
  int zero = 0;
  for (const auto& n : g->getNormals()) {
    double const l = std::sqrt(n.lengthsq());
    // A length of 0 divided by itself would be NaN, so this shows that vertices without any usable
    // triangle are not normalised.
    ASSERT_TRUE(std::isfinite(l));
    if (l == 0.0) {
      ++zero;
    } else {
      EXPECT_NEAR(l, 1.0, 1e-9);
    }
  }
  // One line for each vertex without a normal, which keeps (0, 0, 0).
  EXPECT_EQ(static_cast<size_t>(zero) * std::string("On dear \n").size(), out.size());
}

// A range is printed axis by axis, lowest and highest together: -1 4 for u, -2 5 for v, -3 6 for
// w.
TEST(GridSurface, DumpTexts) {
  Grid one({{0, 0, 0}});
  auto g = one.Build(0.5);
  std::string const out = qeltest::Capture([&] {
    g->dump(clipper::Grid_range(clipper::Coord_grid(-1, -2, -3), clipper::Coord_grid(4, 5, 6)));
    g->dump(clipper::Coord_grid(7, -8, 9));
    g->dump(clipper::Grid_sampling(10, 11, 12));
  }).out;
  EXPECT_EQ(out, "Grid limits :\n-1 4 -2 5 -3 6\nCoord grid :\n7 -8 9\nGrid sampling :\n10 11 12\n");
}

TEST(GridSurface, StepLines) {
  Grid one({{0, 0, 0}});
  std::string out;
  one.Build(0.5, &out);
  // The elapsed times vary from run to run, so each is replaced by T. The counts after them stay:
  // a lone atom has no contacts, no torus segments and no probe positions.
  std::string const masked =
      qeltest::RegexReplace(out, "\\.\\.\\.Done [-+0-9.e]+", "...Done T");
  EXPECT_EQ(masked,
            "Off to precalculate contacts......Done T 0 found\n"
            "Off to prepare grids......Done T\n"
            "Off to make a distance map......Done T\n"
            "Off to modify a distance map......Done T\n"
            "Off to deal with vdW surface......Done T 0 probe positions now\n"
            "Off to deal with tori...Number of Torus segments was 0 ...Done T 0 probe positions now\n"
            "Off to allow probes to eat into the molecular volume......Done T\n"
            "Converting distSq to dist......Done T\n"
            "Contour the map......Done T\n"
            "Off to calculate averaged normals......Done T\n");
  // Step 1 is whole seconds.
  EXPECT_NE(out.find("Off to precalculate contacts......Done 0 0 found\n"), std::string::npos);
}

// A cluster so dense that every atom touches nearly every other: the contact count reported
// is every ordered pair within twice the radius and the probe, however many there are.
TEST(GridSurface, DenseClusterReportsEveryContact) {
  // 125 atoms on a lattice of spacing 1. The limit is 3.2 + 2.8 = 6, and the opposite corners are
  // about 6.93 apart, so a few pairs do not touch.
  std::vector<std::vector<double>> at;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 5; ++k) at.push_back({1.0 * i, 1.0 * j, 1.0 * k});
  double const reach = 2 * 1.6 + 2 * kProbe;
  int pairs = 0;
  for (size_t a = 0; a < at.size(); ++a) {
    for (size_t b = 0; b < at.size(); ++b) {
      double const d2 = std::pow(at[a][0] - at[b][0], 2) + std::pow(at[a][1] - at[b][1], 2) +
                        std::pow(at[a][2] - at[b][2], 2);
      // Counts a with b and b with a separately. The limit itself is included, which matters here:
      // the offset (4, 4, 2) has the squared length 36, exactly 6 * 6.
      pairs += a != b && d2 <= reach * reach;
    }
  }
  // Of 125 * 124 = 15500 ordered pairs more than 12000 must touch, so that the case stays a dense
  // one.
  ASSERT_GT(pairs, 120 * 100);
  Grid cluster(at);
  std::string out;
  cluster.Build(0.5, &out);
  std::vector<std::string> found;
  ASSERT_TRUE(qeltest::RegexSearch(out, "contacts\\.\\.\\.\\.\\.\\.Done \\d+ (\\d+) found", &found));
  EXPECT_EQ(std::stoi(found[1]), pairs);
}

// The distance map as the construction defines it, computed the plain way: every point of each
// range tried, every probe, the exact angle of every torus point, no point or column skipped.
class ReferenceMap {
 public:
  // Builds the complete map in the order the steps depend on: bounds, flags, starting values,
  // probes rolling on single atoms, probes touching two or three atoms, square roots. The probe
  // steps only lower values, so their order among themselves does not matter. The cell and
  // sampling are those of the surface under test, which makes the ranges about each centre agree.
  ReferenceMap(mmdb::Manager* manager, int selHnd, double probe, double spacing,
               const clipper::Cell& cell, const clipper::Grid_sampling& sampling)
      : p_(probe), d_(spacing), E_(spacing + probe), cell_(cell), sampling_(sampling) {
    mmdb::PPAtom atoms = nullptr;
    // The array belongs to the manager and is valid while the selection stands, so it is kept as a
    // plain pointer and not freed here.
    manager->GetSelIndex(selHnd, atoms, n_);
    atoms_ = atoms;
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30}, largest = 0;
    for (int i = 0; i < n_; ++i) {
      // Radii come from the MMDB element table, because the test that uses this class stores no
      // radius on its atoms.
      radii_.push_back(mmdb::getVdWaalsRadius(atoms_[i]->element));
      largest = std::max(largest, radii_.back());
      double const x[3] = {atoms_[i]->x, atoms_[i]->y, atoms_[i]->z};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], x[k]), hi[k] = std::max(hi[k], x[k]);
    }
    double const pad = 2 * d_ + 2 * p_ + largest;
    for (int k = 0; k < 3; ++k) {
      double const a = (lo[k] - pad) / d_, b = (hi[k] + pad) / d_;
      // A cast to int cuts towards zero, so negative lower bounds are moved down by 1 first and
      // positive upper bounds up by 1: -10.5 gives -11 and 10.2 gives 11. The range therefore
      // encloses the padded box.
      low_[k] = a > 0 ? static_cast<int>(a) : static_cast<int>(a - 1);
      high_[k] = b >= 0 ? static_cast<int>(b + 1) : static_cast<int>(b);
      // The points from low to high number high - low + 1; one more makes room for the plane
      // beyond the range, which cubes at the upper end need.
      size_[k] = high_[k] - low_[k] + 2;
    }
    flag_.assign(size_[0] * size_[1] * size_[2], false);
    value_.assign(flag_.size(), 0.0);
    for (int i = 0; i < n_; ++i) {
      double const R = radii_[i] + p_;
      Box(Centre(i), R, [&](int u, int v, int w, size_t k) {
        // A point is flagged when its squared distance is strictly below R * R for at least one
        // atom. Unflagged points stay at 0 for good.
        if (Sq(u * d_ - atoms_[i]->x) + Sq(v * d_ - atoms_[i]->y) + Sq(w * d_ - atoms_[i]->z) < R * R) flag_[k] = true;
      });
    }
    // Flagged points start at the square of the probe's full reach, and until the last step values
    // are squared distances.
    for (size_t k = 0; k < flag_.size(); ++k) value_[k] = flag_[k] ? E_ * E_ : 0.0;
    VanDerWaals();
    int nContacts = 0;
    mmdb::PContact contacts = nullptr;
    // Searches the atoms against themselves out to the contact distance of the two largest, so
    // each pair is listed from both sides and an atom's neighbours can be gathered by id1 alone.
    // Pairs of smaller atoms that do not touch may be included.
    manager->SeekContacts(atoms_, n_, atoms_, n_, 0.0, 2 * largest + 2 * p_, 0, contacts, nContacts);
    std::vector<std::vector<int>> neighbours(n_);
    for (int c = 0; c < nContacts; ++c) neighbours[contacts[c].id1].push_back(contacts[c].id2);
    // SeekContacts allocated the array, and freeing it is left to the caller.
    delete[] contacts;
    Tori(neighbours);
    for (double& v : value_) v = v != 0.0 ? std::sqrt(v) : 0.0;
  }

  // The value at grid point (u, v, w) of the range or the plane beyond.
  double at(int u, int v, int w) const { return value_[Index(u, v, w)]; }
  int low(int k) const { return low_[k]; }
  int size(int k) const { return size_[k]; }

 private:
  static double Sq(double x) { return x * x; }
  clipper::Coord_orth Centre(int i) const {
    return clipper::Coord_orth(atoms_[i]->x, atoms_[i]->y, atoms_[i]->z);
  }
  size_t Index(int u, int v, int w) const {
    // The w coordinate runs fastest, so a step in v moves by size_[2] and a step in u by size_[1]
    // * size_[2]. The offsets from low_ keep negative coordinates from giving negative indices.
    return (static_cast<size_t>(u - low_[0]) * size_[1] + (v - low_[1])) * size_[2] + (w - low_[2]);
  }
  // The box of grid points about x that encloses a sphere of radius rho, centred on the grid point
  // nearest to x.
  clipper::Grid_range Range(const clipper::Coord_orth& x, double rho) const {
    clipper::Coord_grid const g = x.coord_frac(cell_).coord_grid(sampling_);
    clipper::Grid_range const offsets(cell_, sampling_, rho);
    return clipper::Grid_range(g + offsets.min(), g + offsets.max());
  }
  // Every point of the range within the grid range.
  template <class F>
  void Each(const clipper::Grid_range& r, F f) const {
    // Cut to low_ and high_, which leaves out the plane beyond the range; its points keep the 0
    // they were created with.
    for (int u = std::max(r.min().u(), low_[0]); u <= std::min(r.max().u(), high_[0]); ++u)
      for (int v = std::max(r.min().v(), low_[1]); v <= std::min(r.max().v(), high_[1]); ++v)
        for (int w = std::max(r.min().w(), low_[2]); w <= std::min(r.max().w(), high_[2]); ++w)
          f(u, v, w, Index(u, v, w));
  }
  template <class F>
  void Box(const clipper::Coord_orth& x, double rho, F f) const { Each(Range(x, rho), f); }
  static clipper::Grid_range Meet(const clipper::Grid_range& a, const clipper::Grid_range& b) {
    // The overlap of two ranges. Where they do not meet, a minimum exceeds its maximum and the
    // loops in Each do not run.
    return clipper::Grid_range(
        clipper::Coord_grid(std::max(a.min().u(), b.min().u()), std::max(a.min().v(), b.min().v()),
                            std::max(a.min().w(), b.min().w())),
        clipper::Coord_grid(std::min(a.max().u(), b.max().u()), std::min(a.max().v(), b.max().v()),
                            std::min(a.max().w(), b.max().w())));
  }
  void Eat(const clipper::Coord_orth& q, const clipper::Grid_range& limit) {
    // Lowers a flagged point to its squared distance from the probe at q when that is smaller.
    // With a reach of 1.9, a point at distance 1 falls from 3.61 to 1. Repeating a probe changes
    // nothing.
    Each(Meet(Range(q, E_), limit), [&](int u, int v, int w, size_t k) {
      double const d2 = Sq(u * d_ - q.x()) + Sq(v * d_ - q.y()) + Sq(w * d_ - q.z());
      if (flag_[k] && d2 < E_ * E_ && d2 < value_[k]) value_[k] = d2;
    });
  }
  void VanDerWaals() {
    for (int i = 0; i < n_; ++i) {
      double const r = radii_[i];
      double const c[3] = {atoms_[i]->x, atoms_[i]->y, atoms_[i]->z};
      // S covers the atom's own sphere and selects the columns to try; P covers the sphere
      // enlarged by the probe radius and limits what those probes may eat.
      clipper::Grid_range const S = Range(Centre(i), r), P = Range(Centre(i), r + p_);
      int const lo[3] = {S.min().u(), S.min().v(), S.min().w()};
      int const hi[3] = {S.max().u(), S.max().v(), S.max().w()};
      // Columns of grid points run along t and are placed by a and b. Trying all three directions
      // samples the parts of the sphere that are steep for one of them.
      for (const auto& axes : {std::vector<int>{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}) {
        int const a = axes[0], b = axes[1], t = axes[2];
        for (int ia = lo[a]; ia <= hi[a]; ++ia) {
          for (int ib = lo[b]; ib <= hi[b]; ++ib) {
            double const da = ia * d_ - c[a], db = ib * d_ - c[b];
            if (std::fabs(da) > r || std::fabs(db) > r || da * da + db * db > r * r) continue;
            // For a column that just touches the sphere, rounding can make the difference slightly
            // negative. It is then taken as 0 and the column meets the sphere at one point.
            double const s = std::sqrt(std::max(0.0, r * r - da * da - db * db));
            for (double side : {s, -s}) {
              double point[3];
              point[a] = ia * d_, point[b] = ib * d_, point[t] = c[t] + side;
              // Moves the point on the atom's sphere outward along its radius to the centre of a
              // probe resting there. With r = 1.6 and p = 1.4 the factor is 1.875, and 1.6 becomes
              // 3.
              double const k = (r + p_) / r;
              clipper::Coord_orth const q(c[0] + k * (point[0] - c[0]), c[1] + k * (point[1] - c[1]),
                                          c[2] + k * (point[2] - c[2]));
              bool buried = false;
              for (int j = 0; j < n_ && !buried; ++j) {
                // A probe is ruled out when its centre lies strictly inside the enlarged sphere of
                // another atom. One exactly on that sphere, touching both atoms, is kept.
                buried = j != i && Sq(q.x() - atoms_[j]->x) + Sq(q.y() - atoms_[j]->y) +
                                           Sq(q.z() - atoms_[j]->z) < Sq(p_ + radii_[j]);
              }
              if (!buried) Eat(q, P);
            }
          }
        }
      }
    }
  }
  void Tori(const std::vector<std::vector<int>>& neighbours) {
    std::map<const mmdb::Atom*, int> position;
    // Position in the selection, used below to put the atoms of a circle or node in order. It does
    // not rely on serial numbers, which may repeat.
    for (int i = 0; i < n_; ++i) position[atoms_[i]] = i;
    for (int i = 0; i < n_; ++i) {
      clipper::Grid_range const A = Range(Centre(i), p_ + radii_[i]);
      CXXNewHood hood(atoms_[i], radii_[i], p_);
      for (int j : neighbours[i]) hood.addAtom(atoms_[j], radii_[j]);
      // Called after the last neighbour has been added, since each further atom can cut into the
      // arcs found here.
      hood.findSegments();
      for (int c = 0; c < hood.nCircles(); ++c) {
        const CXXCircle& circle = *hood.getCircle(c);
        // A circle of probe centres touching atoms i and j turns up in the neighbourhoods of both.
        // It is handled from the atom that comes first, and passed over when no arc is left open.
        if (position[circle.getAtomJ()] <= i || circle.nSegments() < 1) continue;
        const CXXCoord C = circle.theCentreOfCircle, n = circle.getNormal();
        const CXXCoord e = circle.getReferenceUnitRadius();
        double const rho = circle.theRadiusOfCircle;
        double lo[3], hi[3];
        for (int t = 0; t < 3; ++t) {
          // A circle reaches rho * sqrt(1 - n[t] * n[t]) from its centre along axis t. With the
          // normal along x that is 0 in x and rho in y and z; the probe radius is added to it.
          double const ext = rho * std::sqrt(std::max(0.0, 1 - n[t] * n[t])) + p_;
          lo[t] = C[t] - ext, hi[t] = C[t] + ext;
          if (lo[t] < 0) lo[t] -= d_;
          if (hi[t] > 0) hi[t] += d_;
        }
        clipper::Grid_range const box(
            clipper::Coord_orth(lo[0], lo[1], lo[2]).coord_frac(cell_).coord_grid(sampling_),
            clipper::Coord_orth(hi[0], hi[1], hi[2]).coord_frac(cell_).coord_grid(sampling_));
        Each(Meet(box, A), [&](int u, int v, int w, size_t k) {
          if (!flag_[k]) return;
          CXXCoord const x(u * d_, v * d_, w * d_, 0.0);
          // Splits the offset from the circle's centre into h along its axis and the part within
          // its plane, which gives the distance to the circle from two lengths.
          double const h = n * (x - C);
          // Written as a negation so that a NaN is turned away too, as in the conditions below.
          if (!(std::fabs(h) < E_)) return;
          CXXCoord const along = (x - n * h) - C;
          double const L2 = along.get3DLengthSq();
          if (!(Sq(rho - p_) < L2 && L2 < Sq(rho + p_))) return;
          // Half the width, at height h, of a tube of radius E_ about the circle. With E_ = 1.9
          // and h = 1.5 it is about 1.17, narrower than the probe radius 1.4 tested above; with h
          // = 1 it is about 1.62 and the earlier test decides.
          double const s = std::sqrt(E_ * E_ - h * h);
          if (!(Sq(rho - s) < L2 && L2 < Sq(rho + s))) return;
          // The point of the circle nearest to x. L2 is above 0 here, because it passed a strict
          // comparison with a square, so the division is defined.
          CXXCoord const Q = C + along * (rho / std::sqrt(L2));
          double const D2 = (x - Q).get3DLengthSq();
          if (!(D2 < value_[k])) return;
          for (int g = 0; g < circle.nSegments(); ++g) {
            double const stop = circle.getNode(circle.stop(g))->angle;
            double const start = circle.getNode(circle.start(g))->angle;
            double const theta = n.angleBetween(Q - C, e);
            // The nearest point counts if it lies on an open arc, its angle being measured about
            // the normal from the reference direction. A segment that stops at a full turn takes
            // any angle.
            if (stop == 6.283185307179586 || (start <= theta && theta <= stop)) {
              value_[k] = D2;
              return;
            }
          }
        });
      }
      for (int c = 0; c < hood.nCircles(); ++c) {
        const CXXCircle& circle = *hood.getCircle(c);
        if (circle.getEaten()) continue;
        for (int k = 0; k < circle.getNNodes(); ++k) {
          const CXXCircleNode& node = *circle.getNode(k);
          // Leaves out nodes that were removed and those with no third atom, which merely mark the
          // ends on a circle that no other one crosses.
          if (node.deleted != 0 || !node.getAtomK()) continue;
          // Three touching atoms give the same probe position from several circles and
          // neighbourhoods. Requiring ascending positions keeps one of those orders.
          if (position[node.getAtomI()] < position[node.getAtomJ()] &&
              position[node.getAtomJ()] < position[node.getAtomK()]) {
            Eat(clipper::Coord_orth(node.coord.x(), node.coord.y(), node.coord.z()), A);
          }
        }
      }
    }
  }

  // The probe radius, the grid spacing and their sum, the distance up to which a probe lowers
  // values.
  double p_, d_, E_;
  clipper::Cell cell_;
  clipper::Grid_sampling sampling_;
  mmdb::PPAtom atoms_ = nullptr;
  int n_ = 0;
  std::vector<double> radii_;
  int low_[3], high_[3], size_[3];
  std::vector<bool> flag_;
  // Squared distances during construction, plain distances once the constructor has finished.
  std::vector<double> value_;
};

// A piece of a zinc finger at several spacings and probe radii: every map value as the plain
// computation gives it, to within rounding.
TEST(GridSurface, MapMatchesThePlainComputation) {
  // Fills the MMDB tables that reading coordinate files uses, so it comes before the manager.
  mmdb::InitMatType();
  mmdb::Manager manager;
  ASSERT_EQ(manager.ReadCoorFile(kZincFinger), 0) << "needs mustang-testdata";
  int const sel = manager.NewSelection();
  // Six residues keep the reference computation affordable, since it tests each probe against each
  // atom.
  manager.Select(sel, mmdb::STYPE_ATOM, "/*/*/104-109/*", mmdb::SKEY_NEW);
  ASSERT_GT(manager.GetSelLength(sel), 30);
  struct Case {
    double probe, spacing;
  };
  for (const Case& k : {Case{1.4, 0.5}, Case{1.4, 0.37}, Case{1.2, 0.6}, Case{1.8, 0.45}}) {
    SCOPED_TRACE(testing::Message() << "probe " << k.probe << ", spacing " << k.spacing);
    std::unique_ptr<CXXQADSurface> g;
    qeltest::Capture([&] { g = std::make_unique<CXXQADSurface>(&manager, sel, k.probe, k.spacing); });
    const clipper::Xmap<double>& map = g->getDoubleMap();
    // Takes its cell and sampling from the surface just built, so that both put their points at
    // the same places and differ in the values alone.
    ReferenceMap const want(&manager, sel, k.probe, k.spacing, g->getCell(), map.grid_sampling());
    int eaten = 0, differ = 0;
    for (int u = want.low(0); u < want.low(0) + want.size(0); ++u) {
      for (int v = want.low(1); v < want.low(1) + want.size(1); ++v) {
        for (int w = want.low(2); w < want.low(2) + want.size(2); ++w) {
          double const expected = want.at(u, v, w);
          // The map folds coordinates outside its first cell back into it, so the negative ones of
          // the range can be asked for directly.
          double const got = map.get_data(clipper::Coord_grid(u, v, w));
          // Counts the points that some probe has lowered, neither outside nor at the starting
          // value. A comparison without enough of them would test little.
          eaten += expected > 0 && expected < k.spacing + k.probe;
          // The negated comparison makes a NaN count as a difference. differ counts on without
          // limit, but after five failures no more are printed.
          if (!(std::fabs(got - expected) <= 1e-12 * std::max(1.0, expected)) && differ++ < 5) {
            ADD_FAILURE() << u << " " << v << " " << w << ": " << got << " instead of " << expected;
          }
        }
      }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(eaten, 1000);
  }
}

// The vertices of a surface as exact triples.
std::vector<std::tuple<double, double, double>> Positions(const CXXQADSurface& g) {
  // The triples are compared exactly by the caller, so two surfaces agree only if their vertices
  // come in the same order as well.
  std::vector<std::tuple<double, double, double>> p;
  for (const auto& v : g.getVertices()) p.emplace_back(v.x(), v.y(), v.z());
  return p;
}

TEST(GridSurface, PairsAndSerialNumbers) {
  // A lone overlapping pair: its circle crosses no other, its nodes are reference points.
  Grid two({{0, 0, 0}, {2.5, 0, 0}});
  std::string out;
  auto distinct = two.Build(0.4, &out);
  // The atoms are 2.5 apart, less than the 6 at which two enlarged spheres of radius 3 part, so
  // one circle of probe centres remains. At 7 apart, further down, there is none.
  EXPECT_NE(out.find("Number of Torus segments was 1 "), std::string::npos);
  ASSERT_GT(distinct->getVertices().size(), 0u);
  // The torus fills the crease: no vertex lies in the waist where the probe cannot reach.
  for (const auto& v : distinct->getVertices()) {
    double const waist = std::hypot(v.y(), v.z());
    if (std::fabs(v.x() - 1.25) < 0.2) {
      // Halfway between the atoms the probe centres lie at sqrt(9 - 1.5625) = 2.73 from the axis,
      // so the probe comes down to about 1.33. Less one spacing of 0.4, that leaves 0.93.
      EXPECT_GT(waist, 0.9) << v.x();
    }
  }
  std::vector<mmdb::Atom*> atoms = two.model.Atoms(two.all);
  // Gives both atoms the same serial number. The surface must come out identical, so atoms have to
  // be told apart by something else.
  atoms[1]->serNum = atoms[0]->serNum;
  auto same = two.Build(0.4);
  EXPECT_EQ(Positions(*same), Positions(*distinct));
  EXPECT_EQ(same->getTriangles(), distinct->getTriangles());

  // Apart, the pair has no circle.
  Grid apart({{0, 0, 0}, {7, 0, 0}});
  apart.Build(0.5, &out);
  EXPECT_NE(out.find("Number of Torus segments was 0 "), std::string::npos);
}

TEST(GridSurface, ThreeAtomsWithNodeProbes) {
  double const s = 3.5;
  Grid three({{0, 0, 0}, {s, 0, 0}, {s / 2, s * std::sqrt(0.75), 0}});
  auto g = three.Build(0.3);
  // The probe positions touching all three atoms: above and below the triangle's centre.
  double const cx = s / 2, cy = s / (2 * std::sqrt(3.0));
  // The probe centre is 1.6 + 1.4 = 3 from each atom. The triangle's centre is about 2.02 from
  // each, which leaves a height of about 2.22 above and below the plane.
  double const h = std::sqrt(9.0 - (cx * cx + cy * cy));
  ASSERT_GT(g->getVertices().size(), 0u);
  for (const auto& v : g->getVertices()) {
    for (double z : {h, -h}) {
      double const d = std::sqrt((v - clipper::Coord_orth(cx, cy, z)).lengthsq());
      // No vertex may lie inside a probe resting in either hollow, apart from an error of one grid
      // spacing.
      EXPECT_GT(d, kProbe - 0.3) << v.x() << " " << v.y() << " " << v.z();
    }
    ASSERT_TRUE(std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()));
  }
}

TEST(GridSurface, SurfaceLoadingContextAndAppending) {
  Grid two({{0, 0, 0}, {2.5, 0, 0}, {30, 0, 0}});
  int const pair = two.model.Select("/*/A/1-2/*");
  // Far from the pair, so that as context it should make no difference. The first surface is given
  // it alone and the second all three atoms, and the vertices must agree exactly.
  int const far = two.model.Select("/*/A/3/*");
  CXXSurface first, second;
  qeltest::Capture([&] {
    EXPECT_EQ(first.calculateQADFromAtoms(two.manager(), pair, far, kProbe, 0.5), 0);
    EXPECT_EQ(second.calculateQADFromAtoms(two.manager(), pair, two.all, kProbe, 0.5), 0);
  });
  ASSERT_EQ(first.numberOfVertices(), second.numberOfVertices());
  ASSERT_GT(first.numberOfVertices(), 0);
  for (int v = 0; v < first.numberOfVertices(); ++v) {
    CXXCoord const a = ReadCoord(first, "vertices", v), b = ReadCoord(second, "vertices", v);
    ASSERT_EQ(a.x(), b.x());
    ASSERT_EQ(a.y(), b.y());
    ASSERT_EQ(a.z(), b.z());
  }
  EXPECT_EQ(first.getMMDBManager(), two.manager());

  // Onto a surface of N vertices: vertices N onward, corners shifted by N.
  int const n = first.numberOfVertices(), m = first.numberOfTriangles();
  // A second calculation adds to the surface instead of replacing it. This call selects the pair
  // by a string and passes no context.
  qeltest::Capture([&] { first.calculateQADFromAtoms(two.manager(), "/*/A/1-2/*", kProbe, 0.5); });
  ASSERT_EQ(first.numberOfVertices(), 2 * n);
  ASSERT_EQ(first.numberOfTriangles(), 2 * m);
  for (int t = 0; t < m; ++t) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(first.vertex(m + t, k), first.vertex(t, k) + n);
    EXPECT_EQ(first.getTriangle(m + t).getAtom(), nullptr);
    EXPECT_EQ(first.getTriangle(m + t).getDoDraw(), 1);
  }
  // A sample of the vertices is enough here; the triangles above are compared one by one.
  for (int v = 0; v < n; v += 13) {
    CXXCoord const a = ReadCoord(first, "vertices", v), b = ReadCoord(first, "vertices", v + n);
    EXPECT_EQ(a.x(), b.x());
    CXXCoord const u = ReadCoord(first, "normals", v);
    EXPECT_NEAR(u.get3DLength(), 1.0, 1e-9);
    // Starts as null, so a set pointer must have come from the surface.
    void* owner = nullptr;
    first.getPointer("atom", v, &owner);
    EXPECT_NE(owner, nullptr);
  }
}

TEST(GridSurface, RefusesUnusableInput) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // One unusable number in each case, and the exact line that names it. NaN is listed beside zero
  // and negative values because it fails ordinary comparisons in its own way.
  struct Case {
    double probe, spacing, radius;
    const char* line;
  };
  for (const Case& k :
       {Case{1.4, 0.0, 1.6, "Surface not calculated: grid spacing 0 is not finite and above 0\n"},
        Case{1.4, -0.5, 1.6, "Surface not calculated: grid spacing -0.5 is not finite and above 0\n"},
        Case{1.4, nan, 1.6, "Surface not calculated: grid spacing nan is not finite and above 0\n"},
        Case{-1.0, 0.5, 1.6, "Surface not calculated: probe radius -1 is not finite and at least 0\n"},
        Case{nan, 0.5, 1.6, "Surface not calculated: probe radius nan is not finite and at least 0\n"},
        Case{1.4, 0.5, 0.0, "Surface not calculated: atom radius 0 is not finite and above 0\n"},
        Case{1.4, 0.5, nan, "Surface not calculated: atom radius nan is not finite and above 0\n"},
        Case{1.4, 0.002, 1.6,
             "Surface not calculated: grid spacing 0.002 makes a grid larger than 134217728 "
             "points\n"}}) {
    Grid one({{0, 0, 0}}, k.radius);
    CXXSurface s;
    // Starts at 0, the value for success, so that the 1 expected below must come from the call.
    int result = 0;
    std::string const out = qeltest::Capture([&] {
      result = s.calculateQADFromAtoms(one.model.manager(), one.all, k.probe, k.spacing);
    }).out;
    EXPECT_EQ(result, 1);
    // The refusal is the entire output: no step line may come first. For the spacing 0.002 the
    // padded box of about 8.8 would take some 4400 points along each axis, around 8.5e10 in all.
    EXPECT_EQ(out, k.line);
    EXPECT_EQ(s.numberOfVertices(), 0);
    EXPECT_EQ(s.numberOfTriangles(), 0);
  }
}

// Having no atoms is not an error: the steps run through and print their lines, the call returns 0
// and the surface stays empty.
TEST(GridSurface, EmptySelection) {
  Grid one({{0, 0, 0}});
  int const none = one.model.Select("/*/B/*/*");
  CXXSurface s;
  int result = 1;
  std::string const out = qeltest::Capture([&] {
    result = s.calculateQADFromAtoms(one.model.manager(), none, kProbe, 0.5);
  }).out;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(s.numberOfVertices(), 0);
  EXPECT_EQ(s.numberOfTriangles(), 0);
  EXPECT_NE(out.find("...Done 0 0 found\n"), std::string::npos);
  EXPECT_NE(out.find("Number of Torus segments was 0 "), std::string::npos);
  EXPECT_NE(out.find("Off to calculate averaged normals......Done "), std::string::npos);
}

// A real fragment: where neighbouring cubes reach a shared edge's vertex from opposite ends it is
// one vertex, so the mesh has no seam.
TEST(GridSurface, ZincFingerIsClosedAsBuilt) {
  mmdb::InitMatType();
  mmdb::Manager manager;
  ASSERT_EQ(manager.ReadCoorFile("/usr/share/doc/mustang-testdata/examples/pdbs/2drp1.pdb"), 0)
      << "needs mustang-testdata";
  int const all = manager.NewSelection();
  manager.Select(all, mmdb::STYPE_ATOM, "/*/*/*/*", mmdb::SKEY_NEW);
  // Two spacings place the cubes differently on the same atoms, so that a seam that one of them
  // happens to miss may show with the other.
  for (double spacing : {0.5, 0.37}) {
    std::unique_ptr<CXXQADSurface> g;
    qeltest::Capture([&] { g = std::make_unique<CXXQADSurface>(&manager, all, kProbe, spacing); });
    ASSERT_GT(g->getTriangles().size(), 3000u);
    ExpectClosed(*g);
    // No two vertices at one position, nor within a hundred-millionth of an angstrom.
    std::set<std::tuple<long, long, long>> near;
    // Rounds to whole multiples of 1e-8, so two vertices that differ by mere rounding usually fall
    // on the same triple and make the set smaller than the list.
    for (const auto& p : g->getVertices())
      near.insert({std::lround(p.x() * 1e8), std::lround(p.y() * 1e8), std::lround(p.z() * 1e8)});
    EXPECT_EQ(near.size(), g->getVertices().size()) << spacing;
  }
}

TEST(GridSurface, ZincFingerIsFinite) {
  mmdb::InitMatType();
  mmdb::Manager manager;
  ASSERT_EQ(manager.ReadCoorFile(kZincFinger), 0) << "needs mustang-testdata";
  CXXSurface s;
  qeltest::Capture([&] {
    EXPECT_EQ(s.calculateQADFromAtoms(&manager, std::string("/*/*/*/*"), kProbe, 0.5), 0);
  });
  ASSERT_GT(s.numberOfTriangles(), 1000);
  // Goes through the whole fragment, as a single NaN from one awkward group of atoms would
  // otherwise be easy to overlook.
  for (int v = 0; v < s.numberOfVertices(); ++v) {
    CXXCoord const p = ReadCoord(s, "vertices", v), n = ReadCoord(s, "normals", v);
    for (int c = 0; c < 3; ++c) ASSERT_TRUE(std::isfinite(p[c]) && std::isfinite(n[c])) << v;
  }
  for (int t = 0; t < s.numberOfTriangles(); ++t) {
    for (int k = 0; k < 3; ++k) ASSERT_LT(s.vertex(t, k), s.numberOfVertices());
  }
}


// The lower corner of the grid range: the atoms' box padded by 2 spacings, 2 probe radii and
// the largest radius, each bound taken to the grid point below it.
clipper::Coord_grid RangeLow(const std::vector<std::vector<double>>& at, double radius,
                             double spacing) {
  // Cast to int as in the reference map above. With a lowest y of -0.21 and a spacing of 0.5, a is
  // -5.61 / 0.5 = -11.22 and the bound is -12.
  int low[3];
  for (int k = 0; k < 3; ++k) {
    double lo = 1e30;
    for (const auto& p : at) lo = std::min(lo, p[k]);
    double const a = (lo - (2 * spacing + 2 * kProbe + radius)) / spacing;
    low[k] = a > 0.0 ? static_cast<int>(a) : static_cast<int>(a - 1.0);
  }
  return clipper::Coord_grid(low[0], low[1], low[2]);
}

// The contouring gives exactly the triangles that contouring every cube of the range one by one
// gives, in the same order, whatever the map holds and wherever the level lies: none is passed
// over for lying away from the molecule. The spacings put the lines of points at many offsets
// within the words of the flag bits.
TEST(GridSurface, ContouringTakesEveryCubeThatCrosses) {
  std::vector<std::vector<double>> const at = {
      {0.13, -0.21, 0.37}, {2.1, 0.4, -0.3}, {0.9, 1.8, 0.6}};
  Grid three(at);
  struct Case {
    double spacing;
    bool flags;  // the flags copied into the map first
    double level;
    bool crosses;  // some values lie on each side of the level
  };
  std::vector<Case> cases;
  // Each spacing is contoured twice: at the usual level on the distances, and at 1 on the flags,
  // where values are 0 or 2 and each vertex falls midway between two points.
  for (double spacing : {0.3, 0.37, 0.45, 0.5, 0.61, 0.71, 0.83, 1.0}) {
    cases.push_back({spacing, false, kProbe - 0.000001, true});
    cases.push_back({spacing, true, 1.0, true});
  }
  // At 2 the flagged corners are not below the level and the vertices lie on them; above 2
  // every value is below it, at 0 and below none is.
  for (double level : {2.0, 2.0 - 5e-9}) cases.push_back({0.5, true, level, true});
  for (double level : {2.0 + 5e-9, 0.0, -1.0}) cases.push_back({0.5, true, level, false});
  cases.push_back({0.5, false, 0.7, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spacing << " " << c.flags << " " << c.level);
    auto g = three.Build(c.spacing);
    if (c.flags) g->copyFlagToDouble();
    // The constructor has already contoured once. These sizes mark where the triangles of the call
    // under test begin, and its corners may not refer to earlier vertices.
    size_t const firstTriangle = g->getTriangles().size();
    size_t const firstVertex = g->getVertices().size();
    qeltest::Capture([&] { EXPECT_EQ(g->contourMap(c.level), 0); });
    std::vector<clipper::Coord_orth> made;
    const auto& triangles = g->getTriangles();
    const auto& vertices = g->getVertices();
    for (size_t t = firstTriangle; t < triangles.size(); ++t) {
      ASSERT_GE(triangles[t], static_cast<int>(firstVertex));
      ASSERT_LT(triangles[t], static_cast<int>(vertices.size()));
      // Replaces each corner by its position, so that the shared vertices of the mesh can be
      // compared with the separate ones of each cube.
      made.push_back(vertices[triangles[t]]);
    }

    const clipper::Xmap<double>& map = g->getDoubleMap();
    clipper::Grid_sampling const& n = map.grid_sampling();
    clipper::Coord_grid const low = RangeLow(at, 1.6, c.spacing);
    std::vector<clipper::Coord_orth> every;
    clipper::Coord_orth edgeVertices[12];
    std::vector<clipper::Coord_orth> cube;
    int tri[5][3];
    // The sampling counts the plane beyond the range, so there is one cube fewer than points along
    // each axis. The order of the loops, w innermost, is part of what is compared.
    for (int u = low.u(); u < low.u() + n.nu() - 1; ++u) {
      for (int v = low.v(); v < low.v() + n.nv() - 1; ++v) {
        for (int w = low.w(); w < low.w() + n.nw() - 1; ++w) {
          // The numbers in tri count from the start of cube, so it has to be empty before each
          // call.
          cube.clear();
          clipper::Xmap_base::Map_reference_coord corner(map, clipper::Coord_grid(u, v, w));
          int const m = g->contourPixel(corner, c.level, edgeVertices, cube, tri);
          for (int t = 0; t < m; ++t)
            for (int k = 0; k < 3; ++k) every.push_back(cube[tri[t][k]]);
        }
      }
    }
    // Fatal, since the comparison below pairs the two lists by position.
    ASSERT_EQ(made.size(), every.size());
    // A shared vertex is the first cube's: the others' reach it within rounding.
    for (size_t k = 0; k < made.size(); ++k)
      ASSERT_LT(std::sqrt((made[k] - every[k]).lengthsq()), 1e-9) << k;
    // Guards the cases themselves: a level meant to cross must produce triangles, and one beyond
    // the values must produce none.
    EXPECT_EQ(made.empty(), !c.crosses);
  }
}

// Every step that changes the values leaves the map handed out before it, read through the
// reference taken then or asked for again, the same as a map first asked for after the step.
TEST(GridSurface, MapAskedForBeforeAStepShowsIt) {
  std::vector<std::vector<double>> const at = {{0.1, 0.2, -0.1}, {2.4, 0.3, 0.2}};
  Grid two(at);
  double const spacing = 0.5;
  clipper::Grid_range const everywhere(clipper::Coord_grid(-1000, -1000, -1000),
                                       clipper::Coord_grid(1000, 1000, 1000));
  clipper::Coord_orth const probe(1.2, 2.9, 0.4);
  // One change to a built surface, run in the same way on two copies.
  struct Step {
    const char* name;
    std::function<void(CXXQADSurface&)> run;
  };
  std::vector<Step> const steps = {
      {"setInaccessibleDistanceSq", [](CXXQADSurface& g) { g.setInaccessibleDistanceSq(); }},
      {"allowProbeToEatWithinGridRange",
       [&](CXXQADSurface& g) { g.allowProbeToEatWithinGridRange(probe, everywhere); }},
      {"allowProbesToEat",
       [&](CXXQADSurface& g) {
         // A probe put in the queue has no effect on the map until the queue is worked off, so the
         // step needs both calls.
         g.addProbe(probe);
         g.allowProbesToEat();
       }},
      {"toruses", [](CXXQADSurface& g) { g.toruses(); }},
      {"addProbesFromVdwSurface", [](CXXQADSurface& g) { g.addProbesFromVdwSurface(); }},
      {"sqrtDistanceSq", [](CXXQADSurface& g) { g.sqrtDistanceSq(); }},
      {"copyFlagToDouble", [](CXXQADSurface& g) { g.copyFlagToDouble(); }},
      {"prepareGrids", [](CXXQADSurface& g) { g.prepareGrids(); }},
      {"prepareGrids and on",
       [](CXXQADSurface& g) {
         g.prepareGrids();
         g.makeDistanceSqMap();
         g.setInaccessibleDistanceSq();
       }},
  };
  auto const values = [](const clipper::Xmap<double>& map) {
    std::vector<double> all;
    for (auto ix = map.first(); !ix.last(); ix.next()) all.push_back(map[ix]);
    return all;
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    auto asked = two.Build(spacing);
    // The reference is taken before the step and read after it, as a caller that keeps the map
    // would do.
    const clipper::Xmap<double>& held = asked->getDoubleMap();
    std::vector<double> const before = values(held);
    // Its map is first asked for after the step, so nothing handed out earlier can influence it.
    // It serves as the expected result.
    auto fresh = two.Build(spacing);
    qeltest::Capture([&] {
      step.run(*asked);
      step.run(*fresh);
    });
    std::vector<double> const after = values(fresh->getDoubleMap());
    // A step that changed nothing could not reveal a stale map.
    ASSERT_NE(after, before);
    EXPECT_EQ(values(held), after);
    EXPECT_EQ(values(asked->getDoubleMap()), after);
  }
}

// The vertex, normal and triangle lists handed out before a step that adds to them follow it,
// read through the references taken then or asked for again, as the map does.
TEST(GridSurface, MeshListsAskedForBeforeAStepShowIt) {
  std::vector<std::vector<double>> const at = {{0.1, 0.2, -0.1}, {2.4, 0.3, 0.2}};
  Grid two(at);
  double const spacing = 0.5, level = kProbe - 0.000001;
  struct Step {
    const char* name;
    std::function<void(CXXQADSurface&)> run;
  };
  std::vector<Step> const steps = {
      {"contourMap", [&](CXXQADSurface& g) { g.contourMap(level); }},
      {"contourMap at a higher level", [&](CXXQADSurface& g) { g.contourMap(level + 0.3); }},
      {"calculateAveragedNormals after contourMap",
       [&](CXXQADSurface& g) {
         g.contourMap(level);
         g.calculateAveragedNormals();
       }},
  };
  using Lists = std::tuple<std::vector<double>, std::vector<double>, std::vector<int>>;
  // Turns points into plain numbers, so that whole lists can be compared with ==.
  auto const flat = [](const std::vector<clipper::Coord_orth>& points) {
    std::vector<double> xyz;
    for (const clipper::Coord_orth& p : points) xyz.insert(xyz.end(), {p.x(), p.y(), p.z()});
    return xyz;
  };
  auto const lists = [&](const std::vector<clipper::Coord_orth>& v,
                         const std::vector<clipper::Coord_orth>& n, const std::vector<int>& t) {
    return Lists(flat(v), flat(n), t);
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    auto asked = two.Build(spacing);
    // Taken before the step. They refer to the surface's own lists, which may grow and move their
    // contents, so the vectors are read through them afresh and no element is held.
    const std::vector<clipper::Coord_orth>& vertices = asked->getVertices();
    const std::vector<clipper::Coord_orth>& normals = asked->getNormals();
    const std::vector<int>& triangles = asked->getTriangles();
    Lists const before = lists(vertices, normals, triangles);
    auto fresh = two.Build(spacing);
    qeltest::Capture([&] {
      step.run(*asked);
      step.run(*fresh);
    });
    Lists const after = lists(fresh->getVertices(), fresh->getNormals(), fresh->getTriangles());
    ASSERT_NE(after, before);
    // Sizes are compared first, one list at a time, to say which one is behind. The contents go
    // through EXPECT_TRUE, so a difference does not print thousands of numbers.
    auto const expectAfter = [&](const Lists& got, const char* how) {
      EXPECT_EQ(std::get<0>(got).size(), std::get<0>(after).size()) << how << ": vertices";
      EXPECT_EQ(std::get<1>(got).size(), std::get<1>(after).size()) << how << ": normals";
      EXPECT_EQ(std::get<2>(got).size(), std::get<2>(after).size()) << how << ": triangles";
      EXPECT_TRUE(got == after) << how;
    };
    expectAfter(lists(vertices, normals, triangles), "held");
    expectAfter(lists(asked->getVertices(), asked->getNormals(), asked->getTriangles()), "asked again");
  }
}

// A probe eats a point whose squared distance from it is below (δ + p)², strictly, when it eats
// within a limiting range, and up to and including it from the probe queue. With δ = 0.25 and
// p = 1 the reach is 1.25 Å, exactly five grid steps along an axis and the diagonal (3, 4, 0);
// after copyFlagToDouble every inaccessible point holds 2, above the reach squared.
TEST(GridSurface, ProbeReachIsStrictWithinARangeAndInclusiveFromTheQueue) {
  Grid one({{0.05, -0.1, 0.02}});
  // Spacing, probe radius and reach are exact in binary, and so are the squares: (3, 4, 0) steps
  // give 0.5625 + 1 = 1.5625, equal to the reach squared. Strict and inclusive comparisons
  // therefore differ without any rounding in play.
  double const spacing = 0.25, probe = 1.0, reach2 = 1.25 * 1.25;
  std::unique_ptr<CXXQADSurface> g;
  qeltest::Capture([&] { g = std::make_unique<CXXQADSurface>(one.manager(), one.all, probe, spacing); });
  clipper::Grid_range const everywhere(clipper::Coord_grid(-1000, -1000, -1000),
                                       clipper::Coord_grid(1000, 1000, 1000));
  // On a grid point, so that distances to other points are exact multiples of the spacing; the
  // atom is placed a little off it.
  clipper::Coord_orth const q(0.0, 0.0, 0.0);
  // How the probe eats, the grid point looked at and the value expected there: 2 if untouched,
  // otherwise its squared distance.
  struct Case {
    const char* name;
    std::function<void(CXXQADSurface&)> eat;
    int u, v, w;
    double value;
  };
  auto const ranged = [&](CXXQADSurface& s) { s.allowProbeToEatWithinGridRange(q, everywhere); };
  auto const queued = [&](CXXQADSurface& s) {
    s.addProbe(q);
    s.allowProbesToEat();
  };
  std::vector<Case> const cases = {
      {"ranged, at the reach on u", ranged, 5, 0, 0, 2.0},
      {"ranged, at the reach on -w", ranged, 0, 0, -5, 2.0},
      {"ranged, at the reach across", ranged, 3, 4, 0, 2.0},
      {"ranged, at the reach across -v", ranged, 0, -4, 3, 2.0},
      {"ranged, inside", ranged, 4, 0, 0, 1.0},
      {"ranged, at the probe", ranged, 0, 0, 0, 0.0},
      {"queued, at the reach on u", queued, 5, 0, 0, reach2},
      {"queued, at the reach across", queued, 3, 4, 0, reach2},
      {"queued, at the reach across -v", queued, 0, -4, 3, reach2},
      {"queued, inside", queued, 0, 4, 0, 1.0},
      {"queued, beyond", queued, 4, 4, 0, 2.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Sets the values back to the flags, which lets one surface serve each case without traces of
    // the probe before.
    g->copyFlagToDouble();
    k.eat(*g);
    const clipper::Xmap<double>& map = g->getDoubleMap();
    EXPECT_EQ(map.get_data(clipper::Coord_grid(k.u, k.v, k.w)), k.value);
    // Every point the probe left holds its flag.
    EXPECT_EQ(map.get_data(clipper::Coord_grid(6, 0, 0)), 2.0);
  }
}

}  // namespace
