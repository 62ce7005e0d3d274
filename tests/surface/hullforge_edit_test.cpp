/*
 * Exercises the editing side of a surface built by hand from vertices, triangles and named
 * per-vertex properties. The tests extend and append lists, weld close vertices with compress and
 * read back the result. Two triangle totals run through them: the length of the list, which
 * addTriangle grows, and a separate counter, which extendTriangles writes at and report prints.
 * Property names map to handles numbered from 1 in order of registration, and several checks
 * depend on that order.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "surface/CXXSurface.h"

namespace {

using Four = std::array<double, 4>;

// Reads all four components of one vertex's vector property. A failed lookup is reported without
// stopping the test, and the zeros set here are then returned.
Four Coord(const CXXSurface& s, const std::string& name, int v) {
  Four out{};
  EXPECT_EQ(s.getCoord(name, v, out.data()), 0);
  return out;
}

std::array<int, 3> Corners(const CXXSurface& s, int t) {
  return {s.vertex(t, 0), s.vertex(t, 1), s.vertex(t, 2)};
}

// A vertex at p with normal n, both with r = 0.
void AddVertex(CXXSurface& s, Four p, Four n) {
  // The count is taken once, before the first setCoord, because writing at index v makes the
  // surface grow to v + 1 vertices. Asking again for the normal would put it on a further vertex.
  int const v = s.numberOfVertices();
  s.setCoord("vertices", v, CXXCoord(p[0], p[1], p[2], p[3]));
  s.setCoord("normals", v, CXXCoord(n[0], n[1], n[2], n[3]));
}

// Follows the list length and the counter as they part and meet again: 5 and 5, 7 and 7, then 8
// and 7 after addTriangle, and 8 and 8 once the next extension has written over the added
// triangle.
TEST(SurfaceTriangles, ExtendWritesAtTheCounterAndAddLeavesIt) {
  CXXSurface s;
  std::vector<int> five(15, 0);
  for (int i = 0; i < 15; ++i) five[i] = i;
  // Fifteen corners make five triangles, and the return value is the counter after the call.
  EXPECT_EQ(s.extendTriangles(five.data(), 5), 5);

  int two[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(s.extendTriangles(two, 2), 7);
  ASSERT_EQ(s.numberOfTriangles(), 7);
  for (int t : {5, 6}) {
    EXPECT_EQ(s.getTriangle(t).getIndex(), t);
    EXPECT_EQ(s.getTriangle(t).getDoDraw(), 1);
    EXPECT_EQ(s.getTriangle(t).getAtom(), nullptr);
  }
  // Triangle 6 is the second of the pair just given, so it takes the last three of the six
  // corners.
  EXPECT_EQ(Corners(s, 6), (std::array<int, 3>{4, 5, 6}));

  // Index 42 and a draw flag of 0 differ from what extendTriangles sets, its own position and 1,
  // so the later checks can tell which call wrote triangle 7.
  CXXTriangle extra(9, 9, 9, 42);
  extra.setDoDraw(0);
  EXPECT_EQ(s.addTriangle(extra), 0);
  EXPECT_EQ(s.numberOfTriangles(), 8);
  EXPECT_EQ(s.getTriangle(7).getIndex(), 42);
  EXPECT_NE(s.report().find("and 7 triangles"), std::string::npos);  // the counter stays

  // The next extension starts at the counter, over the added triangle.
  int one[3] = {7, 8, 9};
  EXPECT_EQ(s.extendTriangles(one, 1), 8);
  ASSERT_EQ(s.numberOfTriangles(), 8);
  EXPECT_EQ(Corners(s, 7), (std::array<int, 3>{7, 8, 9}));
  EXPECT_EQ(s.getTriangle(7).getIndex(), 7);
  EXPECT_EQ(s.getTriangle(7).getDoDraw(), 1);

  // With a counter behind the list, extending cuts the surplus.
  s.addTriangle(extra);
  s.addTriangle(extra);
  // The list holds 8 + 2 = 10 triangles while the counter is still 8. Extending by none therefore
  // cuts the list back to 8.
  EXPECT_EQ(s.extendTriangles(one, 0), 8);
  EXPECT_EQ(s.numberOfTriangles(), 8);
}

// Appending shifts the corners of the incoming triangles by the number of vertices already
// present, and carries their index and draw flag over unchanged.
TEST(SurfaceAppend, ShiftsCornersAndKeepsTriangleData) {
  double ten[30] = {};
  CXXSurface s;
  s.extendWithVectorData(10, "vertices", ten);
  int first[3] = {0, 1, 2};
  s.extendTriangles(first, 1);

  double three[9] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
  CXXSurface piece;
  piece.extendWithVectorData(3, "vertices", three);
  CXXTriangle t(0, 1, 2, 17);
  t.setDoDraw(0);
  piece.addTriangle(t);  // the piece's own counter stays 0: appending takes the whole list

  EXPECT_EQ(s.numberOfVertices(), 10);
  s.appendSurface(piece);
  EXPECT_EQ(s.numberOfVertices(), 13);
  ASSERT_EQ(s.numberOfTriangles(), 2);
  // The ten vertices already there move the corners 0, 1, 2 to 10, 11, 12.
  EXPECT_EQ(Corners(s, 1), (std::array<int, 3>{10, 11, 12}));
  EXPECT_EQ(s.getTriangle(1).getIndex(), 17);
  EXPECT_EQ(s.getTriangle(1).getDoDraw(), 0);
  EXPECT_EQ(Corners(s, 0), (std::array<int, 3>{0, 1, 2}));
  EXPECT_EQ(Coord(s, "vertices", 12), (Four{3, 3, 3, 0}));
  EXPECT_NE(s.report().find("and 2 triangles"), std::string::npos);
  EXPECT_EQ(piece.numberOfVertices(), 3);  // the other is left alone

  // A surface appended to itself doubles.
  s.appendSurface(s);
  EXPECT_EQ(s.numberOfVertices(), 26);
  ASSERT_EQ(s.numberOfTriangles(), 4);
  // Triangle 3 is the copy of triangle 1, shifted by the 13 vertices present before the call: 10 +
  // 13 = 23. The vertex count must be taken before the lists grow for this to hold.
  EXPECT_EQ(Corners(s, 3), (std::array<int, 3>{23, 24, 25}));
}

// Handle maps are adopted kind by kind: vectors, scalars and pointers are judged separately. The
// getRead lookups return -1 for an unknown name, while the plain get calls register it.
TEST(SurfaceAppend, AdoptsOnlyTheMapsThatAreEmpty) {
  CXXSurface piece;
  piece.getVectorHandle("vertices");
  piece.getVectorHandle("normals");
  piece.getScalarHandle("potential");
  piece.getPointerHandle("atom");

  CXXSurface empty;
  empty.appendSurface(piece);
  EXPECT_EQ(empty.getReadVectorHandle("normals"), 2);
  EXPECT_EQ(empty.getReadScalarHandle("potential"), 1);
  EXPECT_EQ(empty.getPointerHandle("atom"), 1);
  // A name not yet known gets the next free number, here 2 after "atom".
  EXPECT_EQ(empty.getPointerHandle("other"), 2);

  CXXSurface vectorsOnly;
  vectorsOnly.getVectorHandle("colour");
  vectorsOnly.appendSurface(piece);
  EXPECT_EQ(vectorsOnly.getReadVectorHandle("colour"), 1);
  // The vector map already held "colour", so it was kept as it was and "normals" stays unknown,
  // although the scalar map of the same surface was adopted.
  EXPECT_EQ(vectorsOnly.getReadVectorHandle("normals"), -1);
  EXPECT_EQ(vectorsOnly.getReadScalarHandle("potential"), 1);
  EXPECT_EQ(vectorsOnly.getPointerHandle("atom"), 1);
}

TEST(SurfaceCompress, WeldsWithinTheTolerance) {
  // One pair of vertices: the first is fixed at the origin with normal (0, 0, 1), the second is p2
  // with normal n2, and vertices is the count expected after welding at 0.005.
  struct Case {
    const char* what;
    Four p2, n2;
    int vertices;
  } const cases[] = {
      {"0.004 apart", {0.004, 0, 0, 0}, {0, 0, 1, 0}, 1},
      {"0.006 apart", {0.006, 0, 0, 0}, {0, 0, 1, 0}, 2},
      {"exactly at the tolerance", {0, 0.005, 0, 0}, {0, 0, 1, 0}, 1},
      {"opposite normals", {0, 0, 0, 0}, {0, 0, -1, 0}, 2},
      {"normals 0.004 apart", {0, 0, 0, 0}, {0, 0.004, 1, 0}, 1},
      {"fourth component of the point", {0, 0, 0, 0.01}, {0, 0, 1, 0}, 2},
      {"fourth component of the normal", {0, 0, 0, 0}, {0, 0, 1, 0.01}, 2},
  };
  for (const Case& c : cases) {
    CXXSurface s;
    AddVertex(s, {0, 0, 0, 0}, {0, 0, 1, 0});
    AddVertex(s, c.p2, c.n2);
    // Colour is set on the second vertex alone, leaving zeros on the first. If the pair welds,
    // zeros at vertex 0 show that the kept vertex retains its own data and takes nothing from the
    // dropped one.
    s.setCoord("colour", 1, CXXCoord(1, 0, 0));
    s.compress(0.005);
    ASSERT_EQ(s.numberOfVertices(), c.vertices) << c.what;
    EXPECT_EQ(Coord(s, "vertices", 0), (Four{0, 0, 0, 0})) << c.what;  // the first one stays
    if (c.vertices == 1) {
      EXPECT_EQ(Coord(s, "colour", 0), (Four{0, 0, 0, 0})) << c.what;
    }
  }
}

TEST(SurfaceCompress, ComparesWithKeptVerticesOnly) {
  // 0 and 1 weld; 2 is within the tolerance of 1 only, which is gone: it stays.
  CXXSurface s;
  // Neighbours are 0.004 apart but the ends are 0.008 apart, so a weld that chained through vertex
  // 1 would leave one vertex instead of two.
  for (double x : {0.0, 0.004, 0.008}) AddVertex(s, {x, 0, 0, 0}, {1, 0, 0, 0});
  s.compress(0.005);
  ASSERT_EQ(s.numberOfVertices(), 2);
  EXPECT_EQ(Coord(s, "vertices", 1)[0], 0.008);

  // Vertices without properties compare as (0, 0, 0, 0) and weld together.
  CXXSurface bare;
  // Writing at index 2 creates vertices 0 to 2. Their colours differ, yet they weld, since
  // compress compares points and normals alone.
  bare.setCoord("colour", 2, CXXCoord(1, 1, 1));
  bare.compress(0.001);
  EXPECT_EQ(bare.numberOfVertices(), 1);
  EXPECT_EQ(bare.getReadVectorHandle("vertices"), 2);  // registered by the weld
  EXPECT_EQ(bare.getReadVectorHandle("normals"), 3);
}

// The weld renumbers 0, 1, 2, 3, 4 as 0, 1, 2, 2, 3. A triangle that then names one vertex twice
// is dropped, as (0, 2, 3) becomes (0, 2, 2).
TEST(SurfaceCompress, DropsTrianglesThatCollapse) {
  CXXSurface s;
  AddVertex(s, {0, 0, 0, 0}, {0, 0, 1, 0});   // 0
  AddVertex(s, {1, 0, 0, 0}, {0, 0, 1, 0});   // 1
  AddVertex(s, {0, 1, 0, 0}, {0, 0, 1, 0});   // 2
  AddVertex(s, {0, 1.001, 0, 0}, {0, 0, 1, 0});  // 3, welds into 2
  AddVertex(s, {5, 5, 5, 0}, {0, 0, 1, 0});   // 4, becomes 3
  int ijk[12] = {0, 2, 3,   // collapses
                 1, 3, 4,   // keeps, corners renumbered
                 2, 3, 1,   // collapses
                 0, 1, 2};
  s.extendTriangles(ijk, 4);
  s.compress(0.005);
  EXPECT_EQ(s.numberOfVertices(), 4);
  ASSERT_EQ(s.numberOfTriangles(), 2);
  EXPECT_EQ(Corners(s, 0), (std::array<int, 3>{1, 2, 3}));
  // Survivors close up in the list but keep the index they had before, so positions 0 and 1 carry
  // indices 1 and 3.
  EXPECT_EQ(s.getTriangle(0).getIndex(), 1);
  EXPECT_EQ(Corners(s, 1), (std::array<int, 3>{0, 1, 2}));
  EXPECT_EQ(s.getTriangle(1).getIndex(), 3);
  EXPECT_NE(s.report().find("and 2 triangles"), std::string::npos);
}

TEST(SurfaceReport, CountsAreasAndScalars) {
  CXXSurface s;
  // A right triangle with legs of 1, giving the area 0.5. The probe positions below have legs of 2
  // and 3, giving 3.
  double xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  s.extendWithVectorData(3, "vertices", xyz);
  int ijk[3] = {0, 1, 2};
  s.extendTriangles(ijk, 1);
  EXPECT_EQ(s.report(),
            "This surface has 3 vertices and 1 triangles\n"
            "The Molecular surface area is 0.5\n");

  double probes[9] = {0, 0, 0, 2, 0, 0, 0, 3, 0};
  s.addPerVertexVector("accessibles", probes);
  double potential[3] = {-1, 2, 5};
  double g1[3] = {0.25, 0.25, 0.5};
  s.addPerVertexScalar("potential", potential);
  s.addPerVertexScalar("gproperty1", g1);
  s.getScalarHandle("Zeta");  // registered, never set: zeros on every vertex
  // Each property line shows the handle, so potential is 1, gproperty1 is 2 and Zeta is 3. They
  // are printed as 3, 2, 1, which is also the byte order of the names. The means are (-1 + 2 + 5)
  // / 3 = 2 and 1 / 3.
  EXPECT_EQ(s.report(),
            "This surface has 3 vertices and 1 triangles\n"
            "The Molecular surface area is 0.5\n"
            "The Solvent Accessible surface area is 3\n"
            "Property Number 3 Range 0 to 0 mean 0\n"
            "Property Number 2 Range 0.25 to 0.5 mean 0.333333\n"
            "Property Number 1 Range -1 to 5 mean 2\n");
}

// Which lines appear depends on the names registered, not on there being vertices. With no values
// the range shows its starting bounds and the mean is 0 / 0, printed as nan.
TEST(SurfaceReport, EmptySurface) {
  CXXSurface s;
  EXPECT_EQ(s.report(), "This surface has 0 vertices and 0 triangles\n");
  s.getVectorHandle("vertices");
  s.getVectorHandle("accessibles");
  s.getScalarHandle("potential");
  EXPECT_EQ(s.report(),
            "This surface has 0 vertices and 0 triangles\n"
            "The Molecular surface area is 0\n"
            "The Solvent Accessible surface area is 0\n"
            "Property Number 1 Range 1e+30 to -1e+30 mean nan\n");
}

}  // namespace
