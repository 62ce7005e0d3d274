#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <mmdb2/mmdb_atom.h>

#include "surface/CXXCircle.h"
#include "surface/CXXNewHood.h"
#include "surface/CXXSphereElement.h"
#include "surface/CXXTorusElement.h"
#include "tests/harness/capture.h"
#include "tests/surface/hullforge_geometry.h"
#include "tests/surface/hullforge_model.h"

namespace {

using hullforgetest::ExpectCoord;

const double kPi = 3.141592653589793;

// A circle made by hand: plane through the centre with the normal, radius in that plane.
CXXCircle Plane(CXXCoord centre, CXXCoord normal, double radius) {
  CXXCircle c;
  c.theNormal = normal;
  c.theCentreOfCircle = centre;
  c.theRadiusOfCircle = radius;
  return c;
}

std::vector<int> Corners(const CXXSphereFlatTriangle& t) {
  return {t.element(0), t.element(1), t.element(2)};
}

// An element holding the given vertices and one drawn facet (0, 1, 2) with the edge circles.
CXXSphereElement OneFacet(const std::vector<CXXCoord>& vertices,
                          std::vector<const CXXCircle*> circles = {nullptr, nullptr, nullptr},
                          CAtom* atom = nullptr) {
  CXXSphereElement e;
  for (const CXXCoord& v : vertices) {
    CXXSphereNode node(v);
    node.theAtom = atom;
    e.addVertex(node);
  }
  CXXSphereFlatTriangle t;
  t.setIjk(0, 1, 2);
  for (int k = 0; k < 3; ++k) t.theEdgeCircles[k] = circles[k];
  e.addFlatTriangle(t);
  e.theDrawnCount = 1;
  return e;
}

TEST(SphereTrim, UnitSphereCutAboveTheEquator) {
  CXXSphereElement e(CXXCoord(0, 0, 0, 0), 1.0, 1.0);
  ASSERT_EQ(e.nFlatTriangles(), 72);
  CXXCircle const c = Plane(CXXCoord(0, 0, 0.3), CXXCoord(0, 0, 1), std::sqrt(0.91));
  int below = 0, two = 0, one = 0, none = 0;
  for (int t = 0; t < 72; ++t) {
    int exposed = 0;
    for (int k = 0; k < 3; ++k) exposed += e.vertex(e.flatTriangle(t).element(k)).vertex().z() < 0.3;
    below += exposed == 3;
    two += exposed == 2;
    one += exposed == 1;
    none += exposed == 0;
  }
  EXPECT_EQ(std::vector<int>({below, two, one, none}), std::vector<int>({37, 11, 10, 14}));

  EXPECT_EQ(e.trimBy(c), 1);
  EXPECT_EQ(e.nFlatTriangles(), 104);
  EXPECT_EQ(e.theDrawnCount, 69);
  EXPECT_EQ(e.countDrawnTriangles(), 69);
  ASSERT_EQ(e.nVertices(), 73 + 42);
  for (int v = 73; v < e.nVertices(); ++v) {
    const CXXCoord& p = e.vertex(v).vertex();
    EXPECT_NEAR(p.z(), 0.3, 1e-12);
    EXPECT_NEAR(std::hypot(p.x(), p.y()), std::sqrt(0.91), 1e-12);
    EXPECT_EQ(e.vertex(v).getIntersector(), &c);
    EXPECT_EQ(e.vertex(v).doDraw(), 1);
  }
  // Every drawn facet now lies on or below the plane, and the new ones close along the circle.
  for (int t = 0; t < e.nFlatTriangles(); ++t) {
    if (!e.flatTriangle(t).getDoDraw()) continue;
    for (int v : Corners(e.flatTriangle(t))) {
      EXPECT_LE(e.vertex(v).vertex().z(), 0.3 + 1e-12);
      EXPECT_EQ(e.vertex(v).doDraw(), 1) << t;
    }
  }
}

TEST(SphereTrim, CircleLeavingAllOrNothing) {
  struct Case {
    double z;
    int result, drawn;
  };
  for (const Case& k : {Case{2.0, 0, 72}, Case{-2.0, 1, 0}}) {
    CXXSphereElement e(CXXCoord(0, 0, 0, 0), 1.0, 1.0);
    CXXCircle const c = Plane(CXXCoord(0, 0, k.z), CXXCoord(0, 0, 1), 0.1);
    EXPECT_EQ(e.trimBy(c), k.result) << k.z;
    EXPECT_EQ(e.nFlatTriangles(), 72);
    EXPECT_EQ(e.nVertices(), 73);
    EXPECT_EQ(e.theDrawnCount, k.drawn);
    EXPECT_EQ(e.countDrawnTriangles(), k.drawn);
    int drawnVertices = 0;
    for (int v = 0; v < e.nVertices(); ++v) drawnVertices += e.vertex(v).doDraw();
    EXPECT_EQ(drawnVertices, k.drawn ? 73 : 0);
  }
}

// One facet over the axis points of the unit sphere, with or without a fourth vertex in no
// facet. Only the vertices decide: a plane burying one corner, whichever it is (the last one is
// also the element's last vertex), cuts the facet; a plane that crosses the sphere beside an
// edge only (the cap over the edge's arc) and one that buries only the vertex of no facet change
// nothing.
TEST(SphereTrim, OnlyABuriedCornerCutsAFacet) {
  std::vector<CXXCoord> const corners = {CXXCoord(1, 0, 0), CXXCoord(0, 1, 0), CXXCoord(0, 0, 1)};
  CXXCoord const edge = CXXCoord(1, 1, 0) * std::sqrt(0.5);
  struct Case {
    const char* what;
    CXXCoord normal;
    double depth;  // of the plane's centre along the normal
    bool spare;    // a vertex (-1, 0, 0) in no facet
    int result, facets, vertices, drawn;
  };
  for (const Case& k :
       {Case{"corner 0", CXXCoord(1, 0, 0), 0.8, false, 1, 3, 5, 2},
        Case{"corner 1", CXXCoord(0, 1, 0), 0.8, false, 1, 3, 5, 2},
        Case{"corner 2", CXXCoord(0, 0, 1), 0.8, false, 1, 3, 5, 2},
        Case{"beside edge 0 only", edge, 0.72, false, 0, 1, 3, 1},
        Case{"the vertex of no facet only", CXXCoord(-1, 0, 0), 0.8, true, 0, 1, 4, 1}}) {
    CXXSphereElement e = OneFacet(corners);
    if (k.spare) e.addVertex(CXXSphereNode(CXXCoord(-1, 0, 0)));
    CXXCircle const c = Plane(k.normal * k.depth, k.normal, 0.6);
    EXPECT_EQ(e.trimBy(c), k.result) << k.what;
    EXPECT_EQ(e.nFlatTriangles(), k.facets) << k.what;
    EXPECT_EQ(e.nVertices(), k.vertices) << k.what;
    EXPECT_EQ(e.theDrawnCount, k.drawn) << k.what;
    EXPECT_EQ(e.flatTriangle(0).getDoDraw(), k.result ? 0 : 1) << k.what;
    for (int v = 0; v < e.nVertices(); ++v) {
      bool const buried = v < 3 && (corners[v] - c.theCentreOfCircle) * k.normal >= 0.0;
      EXPECT_EQ(e.vertex(v).doDraw(), buried ? 0 : 1) << k.what << " vertex " << v;
    }
  }
}

// The two triangle sphere of delta pi/2: facets (0, 2, 1) and (0, 1, 2) over the axis points.
TEST(SphereTrim, OneExposedVertexAndVerticesInThePlane) {
  CXXSphereElement e(CXXCoord(0, 0, 0, 0), 1.0, kPi / 2);
  ASSERT_EQ(Corners(e.flatTriangle(0)), std::vector<int>({0, 2, 1}));
  // Vertices 0 and 1 lie in the plane and are not exposed; vertex 2 lies behind it.
  CXXCircle const c = Plane(CXXCoord(0, 0, 0), CXXCoord(0, 0, -1), 1.0);
  EXPECT_EQ(e.trimBy(c), 1);
  ASSERT_EQ(e.nFlatTriangles(), 4);
  EXPECT_EQ(e.theDrawnCount, 2);
  EXPECT_EQ(e.vertex(0).doDraw(), 0);
  EXPECT_EQ(e.vertex(1).doDraw(), 0);
  EXPECT_EQ(e.vertex(2).doDraw(), 1);
  // (0, 2, 1): exposed slot 1, the new facet (2, cut of 2-1, cut of 2-0).
  const CXXSphereFlatTriangle& first = e.flatTriangle(2);
  ASSERT_EQ(first.element(0), 2);
  ExpectCoord(e.vertex(first.element(1)).vertex(), 0, 1, 0);
  ExpectCoord(e.vertex(first.element(2)).vertex(), 1, 0, 0);
  EXPECT_EQ(first.theEdgeCircles[0], nullptr);
  EXPECT_EQ(first.theEdgeCircles[1], &c);
  EXPECT_EQ(first.theEdgeCircles[2], nullptr);
  EXPECT_EQ(first.getIndex(), 0);
  EXPECT_EQ(e.flatTriangle(3).element(0), 2);
}

TEST(SphereTrim, FacetOrdersAndEdgeCirclesOfBothSplits) {
  CXXCircle d0, d1, d2;
  double const s = std::sqrt(0.75);
  std::vector<CXXCoord> const axes = {CXXCoord(1, 0, 0), CXXCoord(0, 0, 1), CXXCoord(0, 1, 0)};
  mmdb::Atom atom;
  {
    // Two exposed (z below 0.5), vertex 1 not: (a1, 2, 0) and (a2, a1, 0).
    CXXSphereElement e = OneFacet(axes, {&d0, &d1, &d2}, &atom);
    CXXCircle const c = Plane(CXXCoord(0, 0, 0.5), CXXCoord(0, 0, 1), s);
    EXPECT_EQ(e.trimBy(c), 1);
    ASSERT_EQ(e.nFlatTriangles(), 3);
    EXPECT_EQ(e.vertex(1).doDraw(), 0);
    const CXXSphereFlatTriangle& f = e.flatTriangle(1);
    const CXXSphereFlatTriangle& g = e.flatTriangle(2);
    EXPECT_EQ(Corners(f), std::vector<int>({3, 2, 0}));
    EXPECT_EQ(Corners(g), std::vector<int>({4, 3, 0}));
    ExpectCoord(e.vertex(3).vertex(), 0, s, 0.5);
    ExpectCoord(e.vertex(4).vertex(), s, 0, 0.5);
    EXPECT_EQ(e.vertex(3).theAtom, &atom);
    EXPECT_EQ(std::vector<const CXXCircle*>(f.theEdgeCircles, f.theEdgeCircles + 3),
              (std::vector<const CXXCircle*>{&d1, &d2, nullptr}));
    EXPECT_EQ(std::vector<const CXXCircle*>(g.theEdgeCircles, g.theEdgeCircles + 3),
              (std::vector<const CXXCircle*>{&c, nullptr, &d0}));
  }
  {
    // One exposed (vertex 1, z above -0.5 on the reversed normal): (1, a1, a2).
    CXXSphereElement e = OneFacet(axes, {&d0, &d1, &d2}, &atom);
    CXXCircle const c = Plane(CXXCoord(0, 0, 0.5), CXXCoord(0, 0, -1), s);
    EXPECT_EQ(e.trimBy(c), 1);
    ASSERT_EQ(e.nFlatTriangles(), 2);
    const CXXSphereFlatTriangle& f = e.flatTriangle(1);
    EXPECT_EQ(Corners(f), std::vector<int>({1, 3, 4}));
    ExpectCoord(e.vertex(3).vertex(), 0, s, 0.5);
    ExpectCoord(e.vertex(4).vertex(), s, 0, 0.5);
    EXPECT_EQ(std::vector<const CXXCircle*>(f.theEdgeCircles, f.theEdgeCircles + 3),
              (std::vector<const CXXCircle*>{&d1, &c, &d0}));
    EXPECT_EQ(e.theDrawnCount, 1);
  }
}

// Atom I at the origin (3.0 inflated) and two neighbours whose circles x = 2 and y = 2 cross at
// (2, 2, 1) and (2, 2, -1).
struct Crossing {
  mmdb::Atom i, j, k;
  std::unique_ptr<CXXNewHood> hood;
  Crossing() {
    i.SetCoordinates(0, 0, 0, 1, 0);
    j.SetCoordinates(4, 0, 0, 1, 0);
    k.SetCoordinates(0, 4, 0, 1, 0);
    hood = std::make_unique<CXXNewHood>(&i, 1.6, 1.4);
    hood->addAtom(&j, 1.6);
    hood->addAtom(&k, 1.6);
  }
};

TEST(SphereTrim, CutEdgeOnACrossingCircleTakesTheMeetingPoint) {
  Crossing x;
  const CXXCircle& c0 = *x.hood->getCircle(0);
  const CXXCircle& c1 = *x.hood->getCircle(1);
  std::vector<CXXCoord> meet(2);
  ASSERT_EQ(c0.meetsCircle(c1, meet), 0);
  // Edge 0 (vertex 0 exposed, vertex 1 beyond x = 2) lies on circle y = 2.
  std::vector<CXXCoord> const v = {CXXCoord(1, 2, 2), CXXCoord(2.2, 2, 0.4),
                                   CXXCoord(0, 1, std::sqrt(8.0))};
  CXXSphereElement e = OneFacet(v, {&c1, nullptr, nullptr});
  EXPECT_EQ(e.trimBy(c0), 1);
  ASSERT_EQ(e.nVertices(), 5);
  CXXCoord const plain = c0.accPlaneIntersect(v[0], v[1]);
  const CXXCoord& corner = e.vertex(4).vertex();
  int const nearer = (meet[0] - plain).get3DLengthSq() < (meet[1] - plain).get3DLengthSq() ? 0 : 1;
  EXPECT_EQ(corner.x(), meet[nearer].x());
  EXPECT_EQ(corner.y(), meet[nearer].y());
  EXPECT_EQ(corner.z(), meet[nearer].z());
  ExpectCoord(corner, 2, 2, 1, 1e-9);
  EXPECT_GT((plain - corner).get3DLength(), 1e-3);
  // The other cut edge lies on no circle: the plain crossing.
  CXXCoord const other = c0.accPlaneIntersect(v[2], v[1]);
  ExpectCoord(e.vertex(3).vertex(), other.x(), other.y(), other.z());
}

// A facet whose edge 0 runs along the circle x = 2 of radius sqrt(5) from angle 0 to 1 (turned
// clockwise about the normal from the reference (0, 1, 0)); its third vertex lies inside.
struct Arc {
  Crossing x;
  const CXXCircle& c;
  CXXCircle d1, d2;
  CXXSphereElement e;
  explicit Arc(double from = 0.0, double to = 1.0) : c(*x.hood->getCircle(0)) {
    e = OneFacet({At(from), At(to), CXXCoord(2.5, 0.3, 0.3)}, {&c, &d1, &d2}, &x.i);
  }
  CXXCoord At(double theta) const {
    CXXCoord const ref(0, 1, 0), perp = ref ^ c.getNormal();
    return c.theCentreOfCircle +
           (ref * std::cos(theta) + perp * std::sin(theta)) * c.theRadiusOfCircle;
  }
  // The angle of a point of the circle, as At lays them.
  static double AngleOf(const CXXCoord& p) { return std::atan2(-p.z(), p.y()); }
  CXXCircleNode Node(double theta) const { return CXXCircleNode(&c, nullptr, At(theta), 0); }
};

TEST(SphereSeams, FlaggingAndNoFlaggedEdge) {
  Arc arc;
  CXXCircle const elsewhere = Plane(CXXCoord(0, 0, 0), CXXCoord(0, 0, 1), 1.0);
  EXPECT_EQ(arc.e.flagCutTriangles(arc.c), 1);
  EXPECT_EQ(arc.e.flagCutTriangles(elsewhere), 0);
  EXPECT_TRUE(arc.e.getFlaggedEdges().empty());
  EXPECT_EQ(arc.e.addVertex(arc.Node(0.5)), 1);
  EXPECT_EQ(arc.e.nVertices(), 3);

  EXPECT_EQ(arc.e.flagCutTriangles(arc.c), 1);
  const CXXSphereFlatTriangle& t = arc.e.flatTriangle(0);
  ExpectCoord(t.theEdgeNodes[0].coord, arc.At(0).x(), arc.At(0).y(), arc.At(0).z());
  ExpectCoord(t.theEdgeNodes[1].coord, arc.At(1).x(), arc.At(1).y(), arc.At(1).z());
  EXPECT_EQ(t.theEdgeNodes[0].tag, 0);
  EXPECT_EQ(t.theEdgeNodes[0].circle, &arc.c);
  // An end node is not inside its edge; a node beyond the edge is not either.
  EXPECT_EQ(arc.e.addVertex(CXXCircleNode(&arc.c, nullptr, arc.e.vertex(1).vertex(), 0)), 1);
  EXPECT_EQ(arc.e.addVertex(arc.Node(1.5)), 1);
  EXPECT_EQ(arc.e.theDrawnCount, 1);
}

TEST(SphereSeams, TwoNodesOnOneEdgeInEitherOrder) {
  for (auto order : {std::make_pair(0.3, 0.7), std::make_pair(0.7, 0.3)}) {
    Arc arc;
    ASSERT_EQ(arc.e.flagCutTriangles(arc.c), 1);
    EXPECT_EQ(arc.e.addVertex(arc.Node(order.first)), 0);
    EXPECT_EQ(arc.e.addVertex(arc.Node(order.second)), 0);
    EXPECT_EQ(arc.e.nVertices(), 5);
    EXPECT_EQ(arc.e.flatTriangle(0).getDoDraw(), 0);
    EXPECT_EQ(arc.e.theDrawnCount, 3);
    EXPECT_EQ(arc.e.countDrawnTriangles(), 3);
    EXPECT_EQ(arc.e.vertex(3).theAtom, &arc.x.i);
    // The drawn facets' edges on the circle chain the edge's ends through both nodes by angle;
    // every other edge is an original side or an inner line to vertex 2 without a circle.
    std::vector<std::pair<double, double>> along;
    for (int t = 0; t < arc.e.nFlatTriangles(); ++t) {
      const CXXSphereFlatTriangle& f = arc.e.flatTriangle(t);
      if (!f.getDoDraw()) continue;
      EXPECT_EQ(f.getIndex(), 0);
      int onCircle = 0;
      for (int k = 0; k < 3; ++k) {
        double const a = arc.AngleOf(arc.e.vertex(f.element(k)).vertex());
        double const b = arc.AngleOf(arc.e.vertex(f.element((k + 1) % 3)).vertex());
        if (f.theEdgeCircles[k] == &arc.c) {
          ++onCircle;
          along.emplace_back(std::min(a, b), std::max(a, b));
        } else if (f.theEdgeCircles[k] == nullptr) {
          EXPECT_TRUE(f.element(k) == 2 || f.element((k + 1) % 3) == 2) << t << " " << k;
        }
      }
      EXPECT_EQ(onCircle, 1) << t;
    }
    std::sort(along.begin(), along.end());
    double const ends[4] = {0.0, 0.3, 0.7, 1.0};
    ASSERT_EQ(along.size(), 3u);
    for (int s = 0; s < 3; ++s) {
      EXPECT_NEAR(along[s].first, ends[s], 1e-12);
      EXPECT_NEAR(along[s].second, ends[s + 1], 1e-12);
    }
  }
}

TEST(SphereSeams, TorusVerticesFromStartToEnd) {
  Arc arc(-0.1, 1.0);
  // A torus along the arc's circle from angle 0 in four steps of 0.25, its probe positions laid
  // as the arc measures angles.
  CXXTorusElement torus;
  torus.theCircle = &arc.c;
  torus.centre = arc.c.theCentreOfCircle;
  torus.omegaAxis = CXXCoord(0, 1, 0);
  torus.secondAxis = torus.omegaAxis ^ arc.c.getNormal();
  torus.circleRadius = arc.c.theRadiusOfCircle;
  torus.startAngle = 0.0;
  torus.omegaStep = 0.25;
  torus.omegaSteps = 4;
  ASSERT_EQ(arc.e.flagCutTriangles(arc.c), 1);
  // The last probe position is the flagged edge's end node exactly and is not inserted.
  arc.e.addTorusVertices(torus);
  ASSERT_EQ(arc.e.nVertices(), 3 + 4);
  for (int i = 0; i < 4; ++i) {
    CXXCoord const p = torus.probeAtOmega(0.25 * i);
    ExpectCoord(arc.e.vertex(3 + i).vertex(), p.x(), p.y(), p.z());
  }
  EXPECT_EQ(arc.e.theDrawnCount, 5);
}

TEST(SphereSeams, CircleVerticesAlongASegment) {
  // A circle with one segment of exactly 1 radian.
  Arc arc;
  CXXCircle c = arc.c;
  CXXCircle other;
  c.addNode(CXXCircleNode(&c, &other, arc.At(0), 2));
  c.addNode(CXXCircleNode(&c, &other, arc.At(1), 1));
  c.sortNodes();
  c.newIdentifyArcs();
  ASSERT_EQ(c.nSegments(), 1);
  ASSERT_NEAR(c.getNode(c.stop(0))->angle, 1.0, 1e-12);
  struct Case {
    double from, to;
    const char* line;
    int inserted;
  };
  for (const Case& k : {Case{-0.1, 1.1, "Placed 5 of 5\n", 5}, Case{0.1, 1.1, "", 4},
                        Case{0.3, 0.8, "Placed 2 of 5\n", 2}}) {
    CXXSphereElement e =
        OneFacet({arc.At(k.from), arc.At(k.to), CXXCoord(2.5, 0.3, 0.3)}, {&c, nullptr, nullptr});
    ASSERT_EQ(e.flagCutTriangles(c), 1);
    std::string const out = qeltest::Capture([&] { e.addCircleVertices(c, 0, kPi / 6); }).out;
    EXPECT_EQ(out, k.line) << k.from;
    EXPECT_EQ(e.nVertices(), 3 + k.inserted);
    for (int v = 3; v < e.nVertices(); ++v) {
      double const theta = std::round(4.0 * Arc::AngleOf(e.vertex(v).vertex())) / 4.0;
      CXXCoord const p = arc.At(theta);
      ExpectCoord(e.vertex(v).vertex(), p.x(), p.y(), p.z());
    }
  }
  // A delta of 0 or below is taken as 0.05, so the halving ends.
  CXXSphereElement e = OneFacet({arc.At(0), arc.At(1), CXXCoord(2.5, 0.3, 0.3)}, {&c, nullptr, nullptr});
  e.flagCutTriangles(c);
  qeltest::Capture([&] { e.addCircleVertices(c, 0, 0.0); });
  EXPECT_GE(e.nVertices(), 3 + 63);
  EXPECT_LE(e.nVertices(), 3 + 65);
}

TEST(ProbePatch, ExchangedCornersBuildTheSame) {
  CXXCoord const A(1, 0, 0, 0), B(0, 1, 0, 0), C(0, 0, 1, 0);
  mmdb::Atom atom;
  std::vector<CXXCircle> first, second;
  first.reserve(3);
  second.reserve(3);
  CXXSphereElement e1(CXXCoord(1, 2, 3, 0), 1.4, 0.6), e2(CXXCoord(1, 2, 3, 0), 1.4, 0.6);
  int const f0 = e1.nFlatTriangles(), v0 = e1.nVertices(), g0 = e1.nEdges();
  EXPECT_EQ(e1.addTriangularPatch(A, B, C, &atom, first, 0), 0);
  EXPECT_EQ(e2.addTriangularPatch(B, A, C, &atom, second, 0), 0);
  ASSERT_EQ(e1.nVertices(), e2.nVertices());
  ASSERT_EQ(e1.nEdges(), e2.nEdges());
  ASSERT_EQ(e1.nFlatTriangles(), e2.nFlatTriangles());
  EXPECT_GT(e1.nFlatTriangles(), f0);
  for (int v = v0; v < e1.nVertices(); ++v) {
    const CXXCoord& p = e1.vertex(v).vertex();
    ExpectCoord(e2.vertex(v).vertex(), p.x(), p.y(), p.z());
    EXPECT_NEAR((p - CXXCoord(1, 2, 3, 0)).get3DLength(), 1.4, 1e-12);
    EXPECT_EQ(e1.vertex(v).theAtom, &atom);
  }
  for (int g = g0; g < e1.nEdges(); ++g) {
    EXPECT_EQ(e1.edge(g).vertex(0), e2.edge(g).vertex(0));
    EXPECT_EQ(e1.edge(g).vertex(1), e2.edge(g).vertex(1));
  }
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 3u);
  CXXCoord const normals[3] = {CXXCoord(0, 0, 1), CXXCoord(1, 0, 0), CXXCoord(0, 1, 0)};
  for (int k = 0; k < 3; ++k) {
    ExpectCoord(first[k].getNormal(), normals[k].x(), normals[k].y(), normals[k].z());
    ExpectCoord(second[k].getNormal(), normals[k].x(), normals[k].y(), normals[k].z());
    ExpectCoord(first[k].theCentreOfCircle, 1, 2, 3);
    EXPECT_EQ(first[k].theRadiusOfCircle, 1.4);
    EXPECT_EQ(first[k].getParent(), nullptr);
    EXPECT_EQ(first[k].getNodeJ(), nullptr);
  }
  // Facets record which of their edges lie on the patch's sides.
  int onSides = 0;
  for (int t = f0; t < e1.nFlatTriangles(); ++t) {
    EXPECT_EQ(e1.flatTriangle(t).getDoDraw(), 1);
    for (const CXXCircle* c : e1.flatTriangle(t).theEdgeCircles) {
      onSides += c != nullptr;
      if (c) {
        EXPECT_TRUE(c == &first[0] || c == &first[1] || c == &first[2]);
      }
    }
  }
  EXPECT_GT(onSides, 3);
  EXPECT_EQ(e1.theDrawnCount, e1.countDrawnTriangles());
}

TEST(ProbePatch, DirectionsOnOneGreatCircleSpanNothing) {
  // A probe centre in the plane of its three atoms: the sub-triangle has no area and ends at
  // once rather than bisecting arcs measured about a normal of rounding noise.
  mmdb::Atom atom;
  std::vector<CXXCircle> circles;
  CXXSphereElement e(CXXCoord(0, 0, 0, 0), 1.4, kPi / 2);
  int const facets = e.nFlatTriangles();
  CXXCoord const a(1, 0, 0, 0), b(std::sqrt(0.5), std::sqrt(0.5), 0, 0), c(0, 1, 0, 0);
  EXPECT_EQ(e.addTriangularPatch(a, b, c, &atom, circles, 0), 0);
  EXPECT_EQ(e.nFlatTriangles(), facets);
  EXPECT_EQ(circles.size(), 3u);
  EXPECT_EQ(e.theDrawnCount, facets);
}

// Three atoms on a triangle of side 3.5, radius 1.6 and probe 1.4: atom I's neighbourhood has
// two crossing circles, whose crossing nodes are the probe positions above and below.
struct Triple {
  hullforgetest::Model model{{{" C  ", "GLY", "C", 0, 0, 0},
                              {" N  ", "GLY", "N", 3.5, 0, 0},
                              {" O  ", "GLY", "O", 1.75, 3.5 * std::sqrt(0.75), 0}}};
  std::vector<mmdb::Atom*> atoms = model.Atoms(model.SelectAll());
  std::unique_ptr<CXXNewHood> hood;
  const CXXCircleNode* node = nullptr;
  Triple() {
    hood = std::make_unique<CXXNewHood>(atoms[0], 1.6, 1.4);
    hood->addAtom(atoms[1], 1.6);
    hood->addAtom(atoms[2], 1.6);
    hood->findSegments();
    const CXXCircle& c = *hood->getCircle(0);
    for (int i = 0; i < c.getNNodes() && !node; ++i) {
      if (c.getNode(i)->otherCircle) node = c.getNode(i);
    }
  }
};

TEST(ProbePatch, InitWithAtomsAndCircleModes) {
  Triple x;
  ASSERT_NE(x.node, nullptr);
  ASSERT_EQ(x.node->getAtomI(), x.atoms[0]);
  struct Case {
    bool all;
    size_t circles;
    CAtom* last;
  };
  for (const Case& k : {Case{false, 6, x.atoms[0]}, Case{true, 18, x.atoms[2]}}) {
    std::vector<CXXCircle> circles;
    CXXSphereElement e;
    e.initWith(*x.node, 0.3, 1.4, k.all, circles, 0);
    EXPECT_EQ(circles.size(), k.circles);
    EXPECT_EQ(e.getAtom(), k.last);
    ExpectCoord(e.centre(), x.node->coord.x(), x.node->coord.y(), x.node->coord.z());
    EXPECT_EQ(e.radius(), 1.4);
    EXPECT_EQ(e.delta(), 0.3);
    EXPECT_EQ(e.nTriangles(), 0);
    EXPECT_GT(e.nFlatTriangles(), 0);
    EXPECT_EQ(e.theDrawnCount, e.nFlatTriangles());
    std::set<CAtom*> owners;
    for (int v = 0; v < e.nVertices(); ++v) {
      EXPECT_NEAR((e.vertex(v).vertex() - e.centre()).get3DLength(), 1.4, 1e-12);
      owners.insert(e.vertex(v).theAtom);
    }
    EXPECT_EQ(owners.size(), k.all ? 3u : 1u);
    EXPECT_EQ(owners.count(x.atoms[0]), 1u);
    for (const CXXCircle& c : circles) {
      EXPECT_EQ(c.getParent(), nullptr);
      EXPECT_EQ(c.getNodeJ(), nullptr);
    }
    // Mode 1 on the same list keeps its length and gives its last three circles the normals of
    // the last sub-triangle, here atom I's second: the circles 3 to 5 of the first build.
    std::vector<CXXCircle> reused = circles;
    CXXSphereElement again;
    again.initWith(*x.node, 0.3, 1.4, false, reused, 1);
    ASSERT_EQ(reused.size(), k.circles);
    for (int s = 0; s < 3; ++s) {
      const CXXCoord& want = circles[3 + s].getNormal();
      ExpectCoord(reused[k.circles - 3 + s].getNormal(), want.x(), want.y(), want.z());
    }
    EXPECT_GT(again.nFlatTriangles(), 0);
  }
}

TEST(ProbePatch, SelectionChoosesTheAtoms) {
  Triple x;
  struct Case {
    const char* text;
    int owners;
  };
  for (const Case& k : {Case{"/*/*/*/XX", 0}, Case{"/*/*/*/N", 1}, Case{"/*/*/*/*", 3}}) {
    int const selHnd = x.model.Select(k.text);
    std::vector<CXXCircle> circles;
    CXXSphereElement e;
    e.initWith(*x.node, 0.5, 1.4, selHnd, circles, 0);
    EXPECT_EQ(circles.size(), 6u * k.owners) << k.text;
    ExpectCoord(e.centre(), x.node->coord.x(), x.node->coord.y(), x.node->coord.z());
    EXPECT_EQ(e.radius(), 1.4);
    EXPECT_EQ(e.delta(), 0.5);
    if (k.owners == 0) {
      EXPECT_EQ(e.nVertices(), 0);
      EXPECT_EQ(e.nFlatTriangles(), 0);
      EXPECT_EQ(e.getAtom(), nullptr);
    }
    if (k.owners == 1) {
      EXPECT_EQ(e.getAtom(), x.atoms[1]);
    }
  }
}

TEST(ProbePatch, TrimmingAfterInitWithIntoAListWithoutSpareRoom) {
  Triple x;
  std::vector<CXXCircle> circles;
  circles.shrink_to_fit();
  CXXSphereElement e;
  // A delta of 0 ends at the floor of 0.05.
  e.initWith(*x.node, 0.0, 1.4, true, circles, 0);
  EXPECT_EQ(e.delta(), 0.05);
  ASSERT_EQ(circles.size(), 18u);
  for (int t = 0; t < e.nFlatTriangles(); ++t) {
    for (const CXXCircle* c : e.flatTriangle(t).theEdgeCircles) {
      if (c) {
        EXPECT_TRUE(c >= circles.data() && c < circles.data() + circles.size());
      }
    }
  }
  // A plane through the probe centre halves the patch; the sides' circles are read again.
  CXXCoord normal = x.atoms[0]->x > x.node->coord.x() ? CXXCoord(1, 0, 0) : CXXCoord(-1, 0, 0);
  CXXCircle const cut = Plane(x.node->coord, normal, 1.4);
  int const before = e.theDrawnCount;
  EXPECT_EQ(e.trimBy(cut), 1);
  EXPECT_LT(e.theDrawnCount, before);
  EXPECT_GT(e.theDrawnCount, 0);
  EXPECT_EQ(e.theDrawnCount, e.countDrawnTriangles());
}

// A facet hidden by hand between two trims stays hidden: the second trim, or flagging, treats
// the element as a copy made after the hiding does, for every facet that could be hidden, the
// sphere's own and those the first trim made.
TEST(SphereTrim, AFacetHiddenBetweenTrimsStaysHidden) {
  CXXCircle const first = Plane(CXXCoord(0, 0, 0.5), CXXCoord(0, 0, 1), std::sqrt(0.75));
  CXXCoord const normal = CXXCoord(1, 0.5, 0.2) * (1.0 / std::sqrt(1.29));
  CXXCoord const through(0.3, 0.2, 0);
  double const along = through * normal;
  CXXCircle const second = Plane(normal * along, normal, std::sqrt(1.0 - along * along));
  struct Step {
    const char* name;
    std::function<int(CXXSphereElement&)> run;
  };
  std::vector<Step> const steps = {
      {"trimBy", [&](CXXSphereElement& e) { return e.trimBy(second); }},
      {"flagCutTriangles", [&](CXXSphereElement& e) { return e.flagCutTriangles(first); }},
      {"trimBy then flagCutTriangles",
       [&](CXXSphereElement& e) { return 2 * e.trimBy(second) + e.flagCutTriangles(second); }},
  };
  CXXSphereElement trimmed(CXXCoord(0, 0, 0, 0), 1.0, 0.6);
  ASSERT_EQ(trimmed.trimBy(first), 1);
  int const nFacets = trimmed.nFlatTriangles();
  ASSERT_GT(nFacets, trimmed.theDrawnCount);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    int hidden = 0;
    for (int f = 0; f < nFacets; ++f) {
      if (trimmed.flatTriangle(f).getDoDraw() == 0) continue;
      SCOPED_TRACE(f);
      ++hidden;
      CXXSphereElement e(CXXCoord(0, 0, 0, 0), 1.0, 0.6);
      e.trimBy(first);
      e.hideFlatTriangle(f);
      CXXSphereElement copy(e);
      ASSERT_EQ(step.run(e), step.run(copy));
      EXPECT_EQ(e.flatTriangle(f).getDoDraw(), 0);
      EXPECT_EQ(e.theDrawnCount, e.countDrawnTriangles());
      EXPECT_EQ(e.theDrawnCount, copy.theDrawnCount);
      ASSERT_EQ(e.nVertices(), copy.nVertices());
      ASSERT_EQ(e.nFlatTriangles(), copy.nFlatTriangles());
      int differ = 0;
      for (int t = 0; t < e.nFlatTriangles(); ++t) {
        differ += Corners(e.flatTriangle(t)) != Corners(copy.flatTriangle(t));
        differ += e.flatTriangle(t).getDoDraw() != copy.flatTriangle(t).getDoDraw();
      }
      EXPECT_EQ(differ, 0);
    }
    EXPECT_GT(hidden, 20);
  }
}

}  // namespace
