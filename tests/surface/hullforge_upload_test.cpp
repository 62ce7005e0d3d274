/*
 * Checks how upLoadSphere copies a sphere element's drawn vertices and triangles into a CXXSurface
 * under different modes. Mode 2 moves a vertex inward by the probe radius and reverses facets;
 * modes 1, 0, 3 and -1 leave the vertex in place, point its normal back to the centre and keep
 * facet order. Patch supplies elements with chosen vertices hidden, and WithVertices a surface
 * that already holds some, so that renumbering shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <mmdb2/mmdb_atom.h>

#include "surface/CXXSphereElement.h"
#include "surface/CXXSurface.h"
#include "tests/surface/hullforge_geometry.h"

namespace {

using hullforgetest::ExpectCoord;
using hullforgetest::ReadCoord;

const double kPi = 3.141592653589793;
const double kProbe = 1.4;

// Sphere elements with hand-made vertices: drawn unless listed, atoms where given.
struct Patch {
  CXXSphereElement e;
  // Vertices are appended in loop order, so vertex i keeps index i, which is what Facet expects
  // for its corners.
  explicit Patch(int n, const std::vector<int>& hidden = {}) {
    for (int i = 0; i < n; ++i) {
      CXXSphereNode v(CXXCoord(i, 0, 0, 0));
      for (int h : hidden) {
        if (h == i) v.setDoDraw(0);
      }
      e.addVertex(v);
    }
  }
  void Facet(int i, int j, int k, int draw = 1) {
    CXXSphereFlatTriangle t;
    t.setIjk(i, j, k);
    t.setDoDraw(draw);
    e.addFlatTriangle(t);
  }
};

// Only the vertex count matters to the callers, so the coordinates are all zero, three doubles per
// vertex.
CXXSurface WithVertices(int n) {
  CXXSurface s;
  std::vector<double> zeros(3 * n, 0.0);
  if (n) s.extendWithVectorData(n, "vertices", zeros.data());
  return s;
}

TEST(UpLoadSphere, ContactPatchMovesOntoTheAtom) {
  mmdb::Atom atom;
  CXXSphereElement e(CXXCoord(0, 0, 0, 0), 3.0, kPi / 2);
  e.setAtom(&atom);
  CXXSurface s;
  EXPECT_EQ(s.upLoadSphere(e, kProbe, 2), 0);
  EXPECT_EQ(s.getReadVectorHandle("vertices"), 1);
  EXPECT_EQ(s.getReadVectorHandle("accessibles"), 2);
  EXPECT_EQ(s.getReadVectorHandle("normals"), 3);
  ASSERT_EQ(s.numberOfVertices(), 3);
  ExpectCoord(ReadCoord(s, "accessibles", 0), 3, 0, 0);
  ExpectCoord(ReadCoord(s, "normals", 0), 1, 0, 0);
  // Radius 3 less probe 1.4 gives 1.6; the tolerance covers last-place rounding in that
  // subtraction.
  ExpectCoord(ReadCoord(s, "vertices", 0), 1.6, 0, 0, 1e-15);
  void* a = nullptr;
  s.getPointer("atom", 2, &a);
  EXPECT_EQ(a, &atom);
  // Facets (0, 2, 1) and (0, 1, 2), reversed.
  ASSERT_EQ(s.numberOfTriangles(), 2);
  EXPECT_EQ(std::vector<int>({s.vertex(0, 0), s.vertex(0, 1), s.vertex(0, 2)}),
            (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(std::vector<int>({s.vertex(1, 0), s.vertex(1, 1), s.vertex(1, 2)}),
            (std::vector<int>{2, 1, 0}));
}

TEST(UpLoadSphere, ReentrantPatchInEveryOtherMode) {
  for (int mode : {1, 0, 3, -1}) {
    SCOPED_TRACE(mode);
    CXXSphereElement e;
    e.addVertex(CXXSphereNode(CXXCoord(0, 0, -1.4, 0)));
    CXXSurface s;
    s.upLoadSphere(e, kProbe, mode);
    EXPECT_EQ(s.getReadVectorHandle("vertices"), 1);
    EXPECT_EQ(s.getReadVectorHandle("accessibles"), 2);
    EXPECT_EQ(s.getReadVectorHandle("normals"), 3);
    ExpectCoord(ReadCoord(s, "vertices", 0), 0, 0, -1.4);
    // The vertex lies one probe radius below the origin, so vertex plus 1.4 times this normal
    // lands on the accessible point (0, 0, 0).
    ExpectCoord(ReadCoord(s, "normals", 0), 0, 0, 1);
    ExpectCoord(ReadCoord(s, "accessibles", 0), 0, 0, 0);
  }
}

TEST(UpLoadSphere, RenumbersDrawnVerticesAfterExistingOnes) {
  struct Case {
    int mode;
    std::vector<int> corners;
  };
  for (const Case& k : {Case{2, {102, 101, 100}}, Case{1, {100, 101, 102}},
                        Case{0, {100, 101, 102}}, Case{3, {100, 101, 102}},
                        Case{-1, {100, 101, 102}}}) {
    SCOPED_TRACE(k.mode);
    mmdb::Atom own, element;
    // Vertices 4, 7 and 9 stay drawn and become 100, 101 and 102; hidden ones use up no number.
    Patch p(10, {0, 1, 2, 3, 5, 6, 8});
    p.e.setAtom(&element);
    p.Facet(4, 7, 9);
    p.Facet(9, 7, 4, 0);  // hidden
    p.Facet(4, 7, 8);     // names an undrawn vertex: left out
    CXXSphereNode withAtom(CXXCoord(5, 5, 5, 0));
    withAtom.theAtom = &own;
    p.e.addVertex(withAtom);  // vertex 10, new number 3
    CXXSurface s = WithVertices(100);
    EXPECT_EQ(s.upLoadSphere(p.e, kProbe, k.mode), 0);
    ASSERT_EQ(s.numberOfVertices(), 104);
    ASSERT_EQ(s.numberOfTriangles(), 1);
    EXPECT_EQ(std::vector<int>({s.vertex(0, 0), s.vertex(0, 1), s.vertex(0, 2)}), k.corners);
    void* a = nullptr;
    s.getPointer("atom", 100, &a);
    // Vertex 4 has no atom of its own and falls back to the element's, while vertex 10 keeps the
    // one set on it.
    EXPECT_EQ(a, &element);
    s.getPointer("atom", 103, &a);
    EXPECT_EQ(a, &own);
    // Vertex 99 was there before the upload and has no atom: the lookup returns 0 and clears a,
    // which still held &own.
    EXPECT_EQ(s.getPointer("atom", 99, &a), 0);
    EXPECT_EQ(a, nullptr);
  }
}

TEST(UpLoadSphere, NothingDrawnAddsNothing) {
  Patch p(3, {0, 1, 2});
  p.Facet(0, 1, 2, 0);
  CXXSurface s = WithVertices(5);
  // An upload that adds vertices returns 0 too, so the unchanged counts are the real check.
  EXPECT_EQ(s.upLoadSphere(p.e, kProbe, 2), 0);
  EXPECT_EQ(s.numberOfVertices(), 5);
  EXPECT_EQ(s.numberOfTriangles(), 0);
  CXXSphereElement empty;
  EXPECT_EQ(s.upLoadSphere(empty, kProbe, 1), 0);
  EXPECT_EQ(s.numberOfVertices(), 5);
  EXPECT_EQ(s.numberOfTriangles(), 0);
}

}  // namespace
