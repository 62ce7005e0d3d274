/*
 * Tests the triangulation of a sphere by CXXSphereElement. Construction starts from two triangles
 * on three shared corners and halves the longest edge of a triangle until no arc exceeds delta,
 * leaving flat facets that refer to vertices by index. Whole spheres are checked through counts
 * and closed-surface rules, while single edges and single splits are checked on small elements
 * built by hand. In those, vertices have to be added first, because an edge looks up its end
 * points in the element it points back to. The later tests cover that back pointer under copying,
 * then scaling, translation and the default state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <mmdb2/mmdb_atom.h>
#include <mmdb2/mmdb_tables.h>

#include "surface/CXXCircle.h"
#include "surface/CXXSphereElement.h"
#include "tests/surface/hullforge_geometry.h"

namespace {

using hullforgetest::ExpectCoord;

const double kPi = 3.141592653589793;
// Sine and cosine of an eighth of a turn, about 0.7071: the coordinates of the midpoint of a
// quarter-turn arc on the unit sphere.
const double kHalf = std::sqrt(0.5);

using Key = std::tuple<long, long, long>;
Key KeyOf(const CXXCoord& c) {
  return {std::lround(c.x() * 1e8), std::lround(c.y() * 1e8), std::lround(c.z() * 1e8)};
}

// Neighbouring triangles each store their own copy of a shared midpoint, so this is smaller than
// nVertices() once anything has been split.
int Distinct(const CXXSphereElement& e) {
  std::set<Key> positions;
  for (int i = 0; i < e.nVertices(); ++i) positions.insert(KeyOf(e.vertex(i).vertex()));
  return static_cast<int>(positions.size());
}

// A facet holds indices into the element's vertex list, not positions, so k (0 to 2) is first
// turned into a vertex index.
const CXXCoord& Corner(const CXXSphereElement& e, int t, int k) {
  return e.vertex(e.flatTriangle(t).element(k)).vertex();
}

TEST(SphereElement, WholeSphereCounts) {
  struct Case {
    double delta;
    int facets, vertices, distinct, edges;
  };
  // The start is 3 vertices, 2 triangles and 6 edges, and each split adds 1, 1 and 4. For delta
  // 1.0, 70 splits give 73, 72 and 6 + 280 = 286. Every midpoint is stored twice, once from each
  // side of its arc, so the distinct positions are 3 + 70 / 2 = 38. For 0.6, 190 splits give 193,
  // 192, 766 and 98.
  for (const Case& k : {Case{1.0, 72, 73, 38, 286}, Case{0.6, 192, 193, 98, 766}}) {
    CXXSphereElement e(CXXCoord(0, 0, 0, 0), 1.0, k.delta);
    EXPECT_EQ(e.nFlatTriangles(), k.facets) << k.delta;
    EXPECT_EQ(e.nVertices(), k.vertices);
    EXPECT_EQ(Distinct(e), k.distinct);
    EXPECT_EQ(e.nEdges(), k.edges);
    // The work triangles are gone after construction; only the flat facets made from them remain.
    EXPECT_EQ(e.nTriangles(), 0);
    EXPECT_EQ(e.theDrawnCount, k.facets);
    EXPECT_EQ(e.countDrawnTriangles(), k.facets);
    EXPECT_EQ(e.delta(), k.delta);
    EXPECT_EQ(e.getAtom(), nullptr);
    for (int t = 0; t < e.nFlatTriangles(); ++t) {
      EXPECT_EQ(e.flatTriangle(t).getIndex(), t);
      for (const CXXCircle* c : e.flatTriangle(t).theEdgeCircles) EXPECT_EQ(c, nullptr);
    }
  }
}

TEST(SphereElement, NothingBisectedFromAQuarterTurnUp) {
  // The starting arcs are quarter turns and only an arc longer than delta is split, so kPi / 2
  // itself already leaves them whole.
  for (double delta : {kPi / 2, 2.0, 10.0}) {
    CXXSphereElement e(CXXCoord(0, 0, 0, 0), 1.0, delta);
    ASSERT_EQ(e.nVertices(), 3);
    EXPECT_EQ(e.nEdges(), 6);
    ASSERT_EQ(e.nFlatTriangles(), 2);
    int ijk[3];
    e.flatTriangle(0).getIjk(ijk);
    // Both facets use the same three corners in opposite order, which is how two triangles can
    // close the whole sphere.
    EXPECT_EQ(std::vector<int>(ijk, ijk + 3), (std::vector<int>{0, 2, 1}));
    e.flatTriangle(1).getIjk(ijk);
    EXPECT_EQ(std::vector<int>(ijk, ijk + 3), (std::vector<int>{0, 1, 2}));
    ExpectCoord(e.vertex(0).vertex(), 1, 0, 0);
    ExpectCoord(e.vertex(1).vertex(), 0, 1, 0);
    ExpectCoord(e.vertex(2).vertex(), 0, 0, 1);
  }
}

TEST(SphereElement, TriangulationInvariants) {
  struct Case {
    double delta;
    CXXCoord centre;
    double radius;
  };
  std::vector<Case> const cases = {{1.0, CXXCoord(0, 0, 0, 0), 1.0},
                                   {kPi / 6, CXXCoord(0, 0, 0, 0), 1.0},
                                   {kPi / 6, CXXCoord(1, -2, 3, 0), 2.5},
                                   {0.3, CXXCoord(0, 0, 0, 0), 1.7},
                                   {0.2, CXXCoord(0, 0, 0, 0), 1.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.delta);
    CXXSphereElement e(k.centre, k.radius, k.delta);
    int const F = e.nFlatTriangles();
    // Holds for any number of splits, since each adds one vertex, one facet and four edges to the
    // starting 3, 2 and 6.
    EXPECT_EQ(e.nVertices(), F + 1);
    EXPECT_EQ(e.nEdges(), 4 * F - 2);
    // Exact comparison works here because the table stores the result of the same expression.
    if (k.delta == kPi / 6) {
      EXPECT_GT(F, 200);
      EXPECT_LT(F, 300);
    }
    for (int i = 0; i < e.nVertices(); ++i) {
      EXPECT_NEAR((e.vertex(i).vertex() - k.centre).get3DLength(), k.radius, 1e-12);
    }
    // Arcs between positions, each direction counted once per facet that runs along it.
    std::map<std::pair<Key, Key>, int> arcs;
    for (int t = 0; t < F; ++t) {
      CXXCoord const& a = Corner(e, t, 0);
      CXXCoord const& b = Corner(e, t, 1);
      CXXCoord const& c = Corner(e, t, 2);
      CXXCoord const normal = (b - a) ^ (c - a);
      // Corners run clockwise seen from outside, so the normal points to the centre. For example
      // (1, 0, 0), (0, 0, 1), (0, 1, 0) has the normal (-1, -1, -1), and its product with the
      // centroid is -1.
      EXPECT_LT(normal * ((a + b + c) * (1.0 / 3.0) - k.centre), 0.0) << t;
      for (int s = 0; s < 3; ++s) {
        CXXCoord u = Corner(e, t, s) - k.centre;
        CXXCoord v = Corner(e, t, (s + 1) % 3) - k.centre;
        u.normalise();
        v.normalise();
        // Angles are compared instead of chord lengths, so the limit is the same for every radius.
        // The clamp keeps a product rounded to just above 1 from making acos return NaN, which
        // would fail the comparison.
        EXPECT_LE(std::acos(std::min(1.0, u * v)), k.delta + 1e-12);
        Key p = KeyOf(Corner(e, t, s)), q = KeyOf(Corner(e, t, (s + 1) % 3));
        // Ordering the two keys puts both directions of an arc in one entry.
        ++arcs[std::minmax(p, q)];
      }
    }
    // Two facets on every arc means the surface is closed. If only one neighbour had split a
    // shared arc, the whole arc and its two halves would each be counted once.
    for (const auto& arc : arcs) EXPECT_EQ(arc.second, 2);
  }
}

TEST(SphereElement, SecondCalculateAppendsEdges) {
  CXXSphereElement e(CXXCoord(0, 0, 0, 0), 1.0, 1.0);
  // Hiding a facet first lowers the drawn count to 71, so the 72 below shows that recalculating
  // starts the facets afresh and does not keep the hidden state.
  e.hideFlatTriangle(0);
  EXPECT_EQ(e.calculate(), 0);
  EXPECT_EQ(e.nFlatTriangles(), 72);
  EXPECT_EQ(e.nVertices(), 73);
  // Facets and vertices are replaced by the second run, but its 286 edges are added behind the
  // earlier ones, so edge indices from 286 up belong to the new run.
  EXPECT_EQ(e.nEdges(), 2 * 286);
  EXPECT_EQ(e.theDrawnCount, 72);
}

TEST(SphereElement, UnusableDeltasBuildAFiniteSphere) {
  CXXSphereElement const finest(CXXCoord(0, 0, 0, 0), 1.0, 0.05);
  // Halving can never bring an arc down to a zero or negative limit, so these values are replaced
  // by 0.05. Infinity is replaced too, unlike the large finite 10.0 above, which is kept and
  // splits nothing.
  for (double delta : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e-9,
                       std::numeric_limits<double>::infinity()}) {
    CXXSphereElement e(CXXCoord(0, 0, 0, 0), 1.0, delta);
    EXPECT_EQ(e.delta(), 0.05) << delta;
    EXPECT_EQ(e.nFlatTriangles(), finest.nFlatTriangles());
    EXPECT_EQ(e.nEdges(), 4 * e.nFlatTriangles() - 2);
  }
  EXPECT_LT(finest.nFlatTriangles(), 40000);
}

TEST(SphereElement, FromAnAtomTakesItsVanDerWaalsRadius) {
  mmdb::Atom atom;
  atom.SetCoordinates(1, 2, 3, 1, 0);
  atom.SetElementName("S");
  CXXSphereElement e(&atom, 1.0);
  EXPECT_EQ(e.getAtom(), &atom);
  // Looks the radius up by the element name as the atom stores it after SetElementName, not by the
  // literal passed in.
  double const r = mmdb::getVdWaalsRadius(atom.element);
  EXPECT_GT(r, 1.0);
  EXPECT_EQ(e.radius(), r);
  ExpectCoord(e.centre(), 1, 2, 3);
  // The atom's occupancy of 1 is not carried into the fourth component of the centre.
  EXPECT_EQ(e.centre().r(), 0.0);
  // The same count as for the unit sphere with this delta, because splitting depends on angles and
  // not on the radius.
  EXPECT_EQ(e.nFlatTriangles(), 72);
  for (int i = 0; i < e.nVertices(); ++i) {
    EXPECT_NEAR((e.vertex(i).vertex() - e.centre()).get3DLength(), r, 1e-12);
  }
}

TEST(SphereElement, DrawnCountBookkeeping) {
  CXXSphereElement e(CXXCoord(0, 0, 0, 0), 1.0, 1.0);
  e.hideFlatTriangle(5);
  e.hideFlatTriangle(5);  // already hidden: counted once
  // theDrawnCount is a stored counter, while countDrawnTriangles() looks at the facets themselves.
  // Hiding keeps the two in step only because a facet that is already hidden is not subtracted
  // again.
  EXPECT_EQ(e.theDrawnCount, 71);
  EXPECT_EQ(e.countDrawnTriangles(), 71);
  EXPECT_EQ(e.flatTriangle(5).getDoDraw(), 0);

  EXPECT_EQ(e.addFlatTriangle(CXXSphereFlatTriangle()), 0);
  // Adding a facet does not touch the stored counter, so the two now differ: 71 stored against 72
  // found. Code that adds facets has to set the counter itself.
  EXPECT_EQ(e.theDrawnCount, 71);
  EXPECT_EQ(e.countDrawnTriangles(), 72);
  // init() resets the counter but keeps the facets: 73 remain, of which one is still hidden.
  e.init();
  EXPECT_EQ(e.theDrawnCount, 0);
  EXPECT_EQ(e.nFlatTriangles(), 73);
  EXPECT_EQ(e.countDrawnTriangles(), 72);

  CXXSphereFlatTriangle const d;
  EXPECT_EQ(d.getDoDraw(), 1);
  EXPECT_EQ(d.getIndex(), 0);
  EXPECT_EQ(d.getAtom(), nullptr);
  EXPECT_EQ(d.element(0), 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(d.theEdgeCircles[k], nullptr);
    EXPECT_EQ(d.theEdgeNodes[k].tag, -1);
  }
}

// An empty element holding the given positions as vertices 0, 1, ...
CXXSphereElement WithVertices(const std::vector<CXXCoord>& positions) {
  // Holds vertices only, so nothing points back to this local when it is returned. Edges have to
  // be built against the caller's element.
  CXXSphereElement e;
  for (const CXXCoord& p : positions) e.addVertex(CXXSphereNode(p));
  return e;
}

TEST(SphereTriangleEdge, LengthsAndMidpoints) {
  CXXSphereElement e = WithVertices(
      {CXXCoord(1, 0, 0, 0), CXXCoord(0, 1, 0, 0), CXXCoord(-1, 0, 0, 0), CXXCoord(1, 0, 0, 0)});
  struct Case {
    int to;
    double nz;
    double length;
    CXXCoord mid;
  };
  // The length is the angle from vertex 0 to the other end, turning anticlockwise about the
  // normal, and the midpoint lies half of it along. From (1, 0, 0) to (0, 1, 0) that is 90 degrees
  // about +z but 270 about -z, which puts the midpoint at -135 degrees. For opposite points the
  // normal alone picks the side, and coinciding points give zero, not a full turn.
  std::vector<Case> const cases = {{1, 1, kPi / 2, CXXCoord(kHalf, kHalf, 0)},
                                   {1, -1, 3 * kPi / 2, CXXCoord(-kHalf, -kHalf, 0)},
                                   {2, 1, kPi, CXXCoord(0, 1, 0)},
                                   {2, -1, kPi, CXXCoord(0, -1, 0)},
                                   {3, 1, 0.0, CXXCoord(1, 0, 0)}};
  CXXCoord const o(0, 0, 0, 0);
  for (const Case& k : cases) {
    CXXSphereTriangleEdge edge(CXXCoord(0, 0, k.nz, 0), 0, k.to, o, o, 1.0, &e);
    EXPECT_NEAR(edge.theLength, k.length, 1e-15) << k.to << " " << k.nz;
    EXPECT_EQ(edge.calculateLength(), edge.theLength);
    ExpectCoord(edge.midpoint(), k.mid.x(), k.mid.y(), k.mid.z());
    EXPECT_EQ(edge.theCircle, nullptr);
    EXPECT_EQ(edge.sphereElement(), &e);
  }
  // Off the origin the midpoint sits at the edge's radius from its centre.
  CXXSphereElement far = WithVertices({CXXCoord(3, 2, 2, 0), CXXCoord(2, 3, 2, 0)});
  CXXSphereTriangleEdge edge(CXXCoord(0, 0, 1, 0), 0, 1, CXXCoord(2, 2, 2, 0),
                             CXXCoord(2, 2, 2, 0), 1.0, &far);
  ExpectCoord(edge.midpoint(), 2 + kHalf, 2 + kHalf, 2);

  CXXSphereTriangleEdge const d;
  EXPECT_EQ(d.theLength, 0.0);
  EXPECT_EQ(d.vertex(1), 0);
  EXPECT_EQ(d.sphereElement(), nullptr);
}

// The positive octant as the element's one work triangle, its first vertex carrying an atom.
struct Octant {
  // Declared before the element so that it is destroyed after it, as the first vertex keeps a
  // pointer to it.
  mmdb::Atom atom;
  CXXSphereElement e;
  Octant() {
    CXXCoord const o(0, 0, 0, 0);
    CXXSphereNode first(CXXCoord(1, 0, 0, 0));
    first.theAtom = &atom;
    // Braced initialisers run left to right, so the indices are 0, 1 and 2, which the edges below
    // use as literals.
    int v[3] = {e.addVertex(first), e.addVertex(CXXSphereNode(CXXCoord(0, 1, 0, 0))),
                e.addVertex(CXXSphereNode(CXXCoord(0, 0, 1, 0)))};
    // Each normal is the cross product of the edge's end points, as in x ^ y = z, which makes the
    // arc a quarter turn. The opposite normal would give the three-quarter way round.
    int edges[3] = {e.addEdge(CXXSphereTriangleEdge(CXXCoord(0, 0, 1, 0), 0, 1, o, o, 1.0, &e)),
                    e.addEdge(CXXSphereTriangleEdge(CXXCoord(1, 0, 0, 0), 1, 2, o, o, 1.0, &e)),
                    e.addEdge(CXXSphereTriangleEdge(CXXCoord(0, 1, 0, 0), 2, 0, o, o, 1.0, &e))};
    e.addTriangle(CXXSphereTriangle(&e, v, edges, 1.0, o));
  }
  // The element hands out triangles as const, but bisect() changes the triangle and its element.
  // The cast is valid because e itself is not const. Ask again after a split, as another triangle
  // is then last.
  CXXSphereTriangle& last() { return const_cast<CXXSphereTriangle&>(e.triangle(e.nTriangles() - 1)); }
};

TEST(SphereTriangle, BisectTheOctant) {
  Octant oct;
  // All three edges are a quarter turn: exactly delta splits nothing.
  EXPECT_EQ(oct.last().bisect(oct.e.edge(0).theLength), 0);
  EXPECT_EQ(oct.e.nVertices(), 3);
  EXPECT_EQ(oct.e.nEdges(), 3);
  EXPECT_EQ(oct.e.nTriangles(), 1);

  EXPECT_EQ(oct.last().bisect(1.0), 1);
  ASSERT_EQ(oct.e.nVertices(), 4);
  // The split adds two halves and two inner edges to the three there were. Edge 0, the one that
  // was split, stays in the list although neither new triangle uses it.
  ASSERT_EQ(oct.e.nEdges(), 7);
  ASSERT_EQ(oct.e.nTriangles(), 2);
  // The tie went to slot 0: the new vertex halves the arc from (1, 0, 0) to (0, 1, 0).
  const CXXSphereNode& m = oct.e.vertex(3);
  ExpectCoord(m.vertex(), kHalf, kHalf, 0);
  // The midpoint takes over the atom of vertex 0, although vertex 1 at the other end of the split
  // edge has none.
  EXPECT_EQ(m.theAtom, &oct.atom);
  EXPECT_EQ(m.getIntersector(), nullptr);
  EXPECT_EQ(m.doDraw(), 1);

  // The first half takes the parent's place at index 0 and the second is appended, so the parent
  // can no longer be read after the split.
  const CXXSphereTriangle& first = oct.e.triangle(0);
  const CXXSphereTriangle& second = oct.e.triangle(1);
  EXPECT_EQ(std::vector<int>({first.vertex(0), first.vertex(1), first.vertex(2)}),
            (std::vector<int>{0, 3, 2}));
  EXPECT_EQ(std::vector<int>({second.vertex(0), second.vertex(1), second.vertex(2)}),
            (std::vector<int>{3, 1, 2}));
  // Halves keep the parent's normal and half its length; inner edges run m -> o and back.
  for (int k : {3, 4}) {
    ExpectCoord(oct.e.edge(k).normal(), 0, 0, 1);
    EXPECT_EQ(oct.e.edge(k).theLength, kPi / 4);
  }
  const CXXSphereTriangleEdge& inner = oct.e.edge(5);
  // This is the midpoint crossed with the opposite corner: (h, h, 0) ^ (0, 0, 1) = (h, -h, 0),
  // with h = kHalf. The return edge has the negated normal, so it too measures a quarter turn.
  ExpectCoord(inner.normal(), kHalf, -kHalf, 0);
  EXPECT_NEAR(inner.theLength, kPi / 2, 1e-15);
  EXPECT_EQ(inner.vertex(0), 3);
  EXPECT_EQ(inner.vertex(1), 2);
  ExpectCoord(oct.e.edge(6).normal(), -kHalf, kHalf, 0);
  EXPECT_EQ(oct.e.edge(6).vertex(0), 2);
  EXPECT_EQ(oct.e.edge(6).vertex(1), 3);
  // Every edge slot runs from its vertex to the next one.
  for (const CXXSphereTriangle* t : {&first, &second}) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(oct.e.edge(t->edge(k)).vertex(0), t->vertex(k));
      EXPECT_EQ(oct.e.edge(t->edge(k)).vertex(1), t->vertex((k + 1) % 3));
    }
  }
  EXPECT_EQ(std::vector<int>({first.edge(0), first.edge(1), first.edge(2)}),
            (std::vector<int>{3, 5, 2}));
  EXPECT_EQ(std::vector<int>({second.edge(0), second.edge(1), second.edge(2)}),
            (std::vector<int>{4, 1, 6}));
}

TEST(SphereTriangle, LongestEdgeGoesFirstTiesToTheLowestSlot) {
  // Vertices (1, 0, 0), (0, 1, 0), (-1, 0, 0) under the normal (0, 0, 1): edges pi/2, pi/2, pi.
  for (int rotate = 0; rotate < 3; ++rotate) {
    CXXSphereElement e = WithVertices(
        {CXXCoord(1, 0, 0, 0), CXXCoord(0, 1, 0, 0), CXXCoord(-1, 0, 0, 0)});
    CXXCoord const o(0, 0, 0, 0);
    int v[3], edges[3];
    // Rotating the corners moves the long edge, from vertex 2 to vertex 0, through slots 2, 1 and
    // 0.
    for (int k = 0; k < 3; ++k) v[k] = (k + rotate) % 3;
    for (int k = 0; k < 3; ++k) {
      edges[k] = e.addEdge(CXXSphereTriangleEdge(CXXCoord(0, 0, 1, 0), v[k], v[(k + 1) % 3], o,
                                                 o, 1.0, &e));
    }
    e.addTriangle(CXXSphereTriangle(&e, v, edges, 1.0, o));
    // All three edges exceed 1.0, so choosing the first one over the limit would fail for the
    // rotations where the long edge is not in slot 0.
    ASSERT_EQ(const_cast<CXXSphereTriangle&>(e.triangle(0)).bisect(1.0), 1);
    // The long arc from (-1, 0, 0) back to (1, 0, 0) is halved at (0, -1, 0), whatever its slot.
    ExpectCoord(e.vertex(3).vertex(), 0, -1, 0);
  }
}

TEST(SphereElement, CopiesAreIndependentAndRepointed) {
  Octant oct;
  oct.last().bisect(1.0);
  CXXCircle circle;
  CXXSphereFlatTriangle flat;
  flat.theEdgeCircles[1] = &circle;
  oct.e.addFlatTriangle(flat);
  // Set by hand because addFlatTriangle() leaves the counter alone.
  oct.e.theDrawnCount = 1;

  CXXSphereElement copy(oct.e);
  CXXSphereElement assigned;
  assigned = oct.e;
  for (CXXSphereElement* c : {&copy, &assigned}) {
    ASSERT_EQ(c->nTriangles(), 2);
    ASSERT_EQ(c->nEdges(), 7);
    // Triangles and edges find their vertices through this pointer, so each copy has to aim it at
    // itself; left unchanged it would still lead to the source.
    for (int t = 0; t < c->nTriangles(); ++t) EXPECT_EQ(c->triangle(t).sphereElement(), c);
    for (int k = 0; k < c->nEdges(); ++k) EXPECT_EQ(c->edge(k).sphereElement(), c);
    // Circles are not duplicated: the copied facet refers to the same circle as the source.
    EXPECT_EQ(c->flatTriangle(0).theEdgeCircles[1], &circle);
    EXPECT_EQ(c->theDrawnCount, 1);
    EXPECT_EQ(c->nVertices(), 4);
    // Moving each copy is what lets the checks after the loop show that the source kept its own
    // vertices and centre.
    c->translateBy(CXXCoord(3, 1, 1, 0));
  }
  ExpectCoord(oct.e.vertex(0).vertex(), 1, 0, 0);
  ExpectCoord(oct.e.centre(), 0, 0, 0);
  ExpectCoord(copy.vertex(0).vertex(), 4, 1, 1);
  // A copy's edges measure themselves on its own vertices: the copy's moved first vertex
  // against the source's unmoved second would not give a quarter turn.
  CXXSphereTriangleEdge e = copy.edge(0);
  EXPECT_NEAR(e.calculateLength(), kPi / 2, 1e-12);

  // A copy of a whole sphere scales without touching its source.
  CXXSphereElement const unit(CXXCoord(0, 0, 0, 0), 1.0, 1.0);
  CXXSphereElement big(unit);
  big.scaleBy(3.0);
  EXPECT_EQ(unit.radius(), 1.0);
  ExpectCoord(unit.vertex(0).vertex(), 1, 0, 0);
  ExpectCoord(big.vertex(0).vertex(), 3, 0, 0);
}

TEST(SphereElement, ScaleAndTranslate) {
  CXXSphereElement e(CXXCoord(0, 0, 0, 0), 1.0, 1.0);
  std::vector<double> lengths;
  for (int k = 0; k < e.nEdges(); ++k) lengths.push_back(e.edge(k).theLength);
  EXPECT_EQ(e.scaleBy(2.0), 0);
  EXPECT_EQ(e.radius(), 2.0);
  for (int i = 0; i < e.nVertices(); ++i) {
    EXPECT_NEAR(e.vertex(i).vertex().get3DLength(), 2.0, 1e-12);
  }
  for (int k = 0; k < e.nEdges(); ++k) {
    // Scaling changes the element's radius and its vertices but not the radius held by an edge.
    // The lengths are angles, so they stay as they were.
    EXPECT_EQ(e.edge(k).radius(), 1.0);
    EXPECT_EQ(e.edge(k).theLength, lengths[k]);
  }

  // A finished sphere has no work triangles left, so the loop over triangle centres needs an
  // element built by hand.
  Octant oct;
  oct.last().bisect(1.0);
  CXXCoord const t(1, -2, 3, 0);
  std::vector<CXXCoord> before;
  for (int i = 0; i < oct.e.nVertices(); ++i) before.push_back(oct.e.vertex(i).vertex());
  EXPECT_EQ(oct.e.translateBy(t), 0);
  ExpectCoord(oct.e.centre(), 1, -2, 3);
  for (int i = 0; i < oct.e.nVertices(); ++i) {
    CXXCoord const moved = before[i] + t;
    ExpectCoord(oct.e.vertex(i).vertex(), moved.x(), moved.y(), moved.z());
  }
  for (int k = 0; k < oct.e.nTriangles(); ++k) ExpectCoord(oct.e.triangle(k).centre(), 1, -2, 3);
  for (int k = 0; k < oct.e.nEdges(); ++k) {
    ExpectCoord(oct.e.edge(k).edgeCentre(), 1, -2, 3);
    ExpectCoord(oct.e.edge(k).sphereCentre(), 1, -2, 3);
  }
}

TEST(SphereElement, VoronoiPoint) {
  struct Case {
    CXXCoord p1, p2, p3, expected;
  };
  std::vector<Case> const cases = {
      // Collinear, and a plane parallel to z: the centroid.
      {CXXCoord(0, 0, 0), CXXCoord(1, 1, 1), CXXCoord(2, 2, 2), CXXCoord(1, 1, 1)},
      {CXXCoord(0, 0, 0), CXXCoord(1, 0, 0), CXXCoord(0, 0, 1), CXXCoord(1.0 / 3, 0, 1.0 / 3)},
      {CXXCoord(0, 0, 0), CXXCoord(0.2, 0, 0), CXXCoord(0, 0.2, 0), CXXCoord(0.1, 0.1, 0)},
      // The same shape larger: the unnormalised dot products reject the circumcentre.
      {CXXCoord(0, 0, 0), CXXCoord(2, 0, 0), CXXCoord(0, 2, 0), CXXCoord(2.0 / 3, 2.0 / 3, 0)},
  };
  // An element without vertices is enough, since the result depends on the three points passed in.
  CXXSphereElement const e;
  for (const Case& k : cases) {
    CXXCoord const q = e.voronoiPoint(k.p1, k.p2, k.p3);
    ExpectCoord(q, k.expected.x(), k.expected.y(), k.expected.z(), 1e-15);
  }
}

TEST(SphereElement, DefaultsAndMutators) {
  CXXSphereElement e;
  EXPECT_EQ(e.getAtom(), nullptr);
  EXPECT_EQ(e.radius(), 0.0);
  EXPECT_EQ(e.delta(), 0.0);
  EXPECT_EQ(e.nVertices() + e.nEdges() + e.nTriangles() + e.nFlatTriangles(), 0);
  EXPECT_EQ(e.theDrawnCount, 0);
  mmdb::Atom atom;
  const mmdb::Atom* constant = &atom;
  EXPECT_EQ(e.setAtom(constant), 0);
  EXPECT_EQ(e.getAtom(), &atom);
  // addVertex() returns the index of the new vertex, unlike the setters here, whose 0 is a status.
  EXPECT_EQ(e.addVertex(CXXSphereNode()), 0);
  EXPECT_EQ(e.addVertex(CXXSphereNode()), 1);
  EXPECT_EQ(e.moveVertex(1, CXXCoord(1, 2, 3, 4)), 0);
  // moveVertex() replaces all four components, including the fourth, which r() reads.
  EXPECT_EQ(e.vertex(1).vertex().r(), 4.0);

  CXXSphereNode n;
  EXPECT_EQ(n.doDraw(), 1);
  EXPECT_EQ(n.getIntersector(), nullptr);
  EXPECT_EQ(n.theAtom, nullptr);
  CXXCoord p(1, 2, 3, 0);
  CXXSphereNode fromMutable(p);
  ExpectCoord(fromMutable.vertex(), 1, 2, 3);
}

}  // namespace
