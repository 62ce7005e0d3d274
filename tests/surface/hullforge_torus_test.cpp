#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <mmdb2/mmdb_atom.h>

#include "surface/CXXCircle.h"
#include "surface/CXXNewHood.h"
#include "surface/CXXSurface.h"
#include "surface/CXXTorusElement.h"
#include "surface/CXXTorusNode.h"
#include "tests/surface/hullforge_geometry.h"

namespace {

using hullforgetest::ExpectCoord;
using hullforgetest::ReadCoord;

const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;
const double kRoot5 = std::sqrt(5.0);
const double kProbe = 1.4;
// Pi / 6, the widest step allowed in omega and theta. Step counts double until the step fits: a
// whole circle in 8 steps gives 0.785, still too wide, and 16 gives 0.393.
const double kDelta = 0.5235987755982988;

bool Finite(const CXXCoord& c) {
  return std::isfinite(c.x()) && std::isfinite(c.y()) && std::isfinite(c.z());
}

// Atom I at the origin and its neighbours on the positive axes, probe 1.4, segments found.
struct Pair {
  // Held by pointer so that the addresses handed to the hood stay valid while the vector grows.
  // Declared before the hood, so the atoms are destroyed after it.
  std::vector<std::unique_ptr<mmdb::Atom>> atoms;
  std::unique_ptr<CXXNewHood> hood;

  mmdb::Atom* Atom(double x, double y, double z) {
    atoms.push_back(std::make_unique<mmdb::Atom>());
    atoms.back()->SetCoordinates(x, y, z, 1, 0);
    return atoms.back().get();
  }
  Pair(double radiusI, std::vector<std::array<double, 4>> neighbours, bool find = true) {
    hood = std::make_unique<CXXNewHood>(Atom(0, 0, 0), radiusI, kProbe);
    for (const auto& n : neighbours) hood->addAtom(Atom(n[0], n[1], n[2]), n[3]);
    if (find) hood->findSegments();
  }
  mmdb::Atom* atomI() { return atoms.front().get(); }
  // The circle shared with the first neighbour in the list.
  const CXXCircle& circle() { return *hood->getCircle(0); }
};

// Counts the triangles still drawn; split ones remain in theTriangles with their draw flag at 0.
int Visible(const CXXTorusElement& t) {
  int n = 0;
  for (const CXXTriangle& tr : t.theTriangles) n += tr.getDoDraw() ? 1 : 0;
  return n;
}

// Radii 1.6 plus probe 1.4 give two spheres of radius 3 whose centres are 4 apart. They meet in a
// circle at x = 2 with radius sqrt(9 - 4) = sqrt(5), and no other neighbour cuts it, so the
// segment is the full turn.
TEST(TorusElement, AlongAWholeCircle) {
  Pair pair(1.6, {{4, 0, 0, 1.6}});
  CXXTorusElement t(pair.circle(), 0, kDelta, kProbe);
  ExpectCoord(t.omegaAxis, 0, -1, 0);
  ExpectCoord(t.secondAxis, 0, 0, 1);
  ExpectCoord(t.axis, 1, 0, 0);
  ExpectCoord(t.centre, 2, 0, 0);
  EXPECT_DOUBLE_EQ(t.circleRadius, kRoot5);
  EXPECT_EQ(t.probeRadius, kProbe);
  EXPECT_EQ(t.theCircle, &pair.circle());
  // thetaJ is acos(2/3) and thetaI is pi minus that. The patch covers only atom I's half of the
  // span, 0.7297, which is wider than kDelta and so takes two steps of 0.3649.
  EXPECT_NEAR(t.thetaI, 2.300523983021863, 1e-15);
  EXPECT_NEAR(t.thetaJ, 0.8410686705679303, 1e-15);
  EXPECT_EQ(t.startOmega, 0.0);
  EXPECT_EQ(t.startAngle, 0.0);
  EXPECT_EQ(t.stopOmega, kTwoPi);
  EXPECT_EQ(t.omegaSteps, 16);
  EXPECT_DOUBLE_EQ(t.omegaStep, 0.39269908169872414);
  EXPECT_EQ(t.thetaSteps, 2);
  EXPECT_NEAR(t.thetaStep, 0.36486382811348317, 1e-15);
  // 17 rows of 3 nodes, since 16 omega steps need a closing row, and 16 * 2 cells of two
  // triangles.
  ASSERT_EQ(t.numberOfTorusNodes(), 51);
  ASSERT_EQ(t.theTriangles.size(), 64u);
  EXPECT_EQ(t.edgeTriangles.size(), 16u);
  // An omega interval holds 2 * thetaSteps = 4 triangles, and its first is the one with an edge on
  // the thetaI side.
  for (int e : t.edgeTriangles) EXPECT_EQ(e % 4, 0);

  // The row at omega 0 runs from atom I's van der Waals circle to half-way.
  ExpectCoord(t.getNode(0).coord(), 1.0666666666666667, -1.1925695879998879, 0);
  EXPECT_NEAR(t.getNode(0).getTheta(), t.thetaI, 0);
  ExpectCoord(t.getNode(2).coord(), 2, -0.8360679774997899, 0);
  EXPECT_DOUBLE_EQ(t.getNode(2).getTheta(), kPi / 2);
  ExpectCoord(t.probeAtOmega(kPi / 8), 2, -kRoot5 * std::cos(kPi / 8), kRoot5 * std::sin(kPi / 8));
  EXPECT_DOUBLE_EQ(t.getNode(3).getOmega(), t.omegaStep);

  const CXXTriangle& first = t.theTriangles[0];
  EXPECT_EQ(std::vector<int>({first.element(0), first.element(1), first.element(2)}),
            (std::vector<int>{3, 0, 1}));
  const CXXTriangle& second = t.theTriangles[1];
  EXPECT_EQ(std::vector<int>({second.element(0), second.element(1), second.element(2)}),
            (std::vector<int>{1, 4, 3}));
  for (size_t k = 0; k < t.theTriangles.size(); ++k) {
    EXPECT_EQ(t.theTriangles[k].getIndex(), static_cast<int>(k));
    EXPECT_EQ(t.theTriangles[k].getAtom(), nullptr);
  }
  for (int i = 0; i < t.numberOfTorusNodes(); ++i) {
    const CXXTorusNode& n = t.getNode(i);
    EXPECT_EQ(n.getAtom(), pair.atomI());
    EXPECT_EQ(n.index(), 0);
    // Whatever its theta, a node lies on the probe sphere centred at its own omega.
    EXPECT_NEAR((n.coord() - t.probeAtOmega(n.getOmega())).get3DLength(), kProbe, 1e-12);
  }
  // The last row closes the circle onto the first.
  ExpectCoord(t.getNode(48).coord(), 1.0666666666666667, -1.1925695879998879, 0, 1e-9);
}

// Inflated radii of 2.4 at distance 4.5 give a circle of radius sqrt(5.76 - 5.0625) = 0.835,
// smaller than the probe, so the probe sphere crosses the axis. The half span of 1.2154 is divided
// by 4 into steps of 0.3038, but the first would end at 2.4823, past the axis at pi - asin(0.835 /
// 1.4) = 2.5024. The row is cut there, leaving one theta step.
TEST(TorusElement, SelfIntersectingTorusStopsAtTheAxis) {
  Pair pair(1.0, {{4.5, 0, 0, 1.0}});
  CXXTorusElement t(pair.circle(), 0, kDelta, kProbe);
  EXPECT_NEAR(t.circleRadius, 0.8351646544245032, 1e-15);
  EXPECT_NEAR(t.thetaI, 2.7861714518995697, 1e-15);
  EXPECT_NEAR(t.thetaJ, 0.3554212016902235, 1e-15);
  EXPECT_NEAR(t.thetaStep, 0.3038437812761683, 1e-15);
  EXPECT_EQ(t.thetaSteps, 1);
  ASSERT_EQ(t.numberOfTorusNodes(), 17 * 2);
  for (int i = 0; i <= t.omegaSteps; ++i) {
    EXPECT_EQ(t.getNode(2 * i).getTheta(), t.thetaI);
    EXPECT_NEAR(t.getNode(2 * i + 1).getTheta(), 2.5024018639202383, 1e-15);
  }
}

TEST(TorusElement, RowsStayInTheHalfNextToAtomI) {
  struct Case {
    double radiusI, radiusJ;
  };
  // A small atom against a large one 1 A away, and the mirror case: the probe sphere reaches
  // the axis outside the half next to atom I, so rows end at the middle.
  for (const Case& k : {Case{1.0, 1.9}, Case{2.1, 1.2}}) {
    SCOPED_TRACE(k.radiusI);
    // For radii 1.0 and 1.9 the circle's plane is at x = (2.4² - 3.3² + 1) / 2 = -2.065, so both
    // atoms lie on the same side of it and both contact angles are below pi / 2.
    Pair pair(k.radiusI, {{1, 0, 0, k.radiusJ}});
    CXXTorusElement t(pair.circle(), 0, kDelta, kProbe);
    EXPECT_LE(t.circleRadius, kProbe);
    double const middle = (t.thetaI + t.thetaJ) * 0.5;
    EXPECT_EQ(t.numberOfTorusNodes(), 34);
    EXPECT_EQ(t.theTriangles.size(), 32u);
    for (int i = 0; i < t.numberOfTorusNodes(); ++i) {
      double const theta = t.getNode(i).getTheta();
      EXPECT_GE(theta, std::min(middle, t.thetaI) - 1e-15);
      EXPECT_LE(theta, std::max(middle, t.thetaI) + 1e-15);
      EXPECT_TRUE(Finite(t.getNode(i).coord()));
    }
    if (k.radiusI == 1.0) {
      EXPECT_NEAR(t.circleRadius, 1.2230188060696376, 1e-15);
      EXPECT_NEAR(t.thetaI, 0.5347095689352999, 1e-15);
      EXPECT_NEAR(middle, 0.4571885837208146, 1e-15);
    }
  }
}

// Start and stop nodes at the same point give a segment of length zero. It still gets one omega
// step, so there are two coinciding rows, and every triangle has two corners in the same place and
// no area.
TEST(TorusElement, CollapsedSegment) {
  Pair pair(1.6, {{4, 0, 0, 1.6}, {0, 4, 0, 1.6}}, false);
  CXXCircle& c = *pair.hood->getCircle(0);
  CXXCoord const p = c.theCentreOfCircle + CXXCoord(0, 0, -c.theRadiusOfCircle);
  // Tag 2 opens a segment and tag 1 closes it.
  c.addNode(CXXCircleNode(&c, pair.hood->getCircle(1), p, 2));
  c.addNode(CXXCircleNode(&c, pair.hood->getCircle(1), p, 1));
  c.sortNodes();
  c.newIdentifyArcs();
  ASSERT_EQ(c.nSegments(), 1);
  CXXTorusElement t(c, 0, kDelta, kProbe);
  EXPECT_EQ(t.stopOmega, 0.0);
  EXPECT_EQ(t.omegaSteps, 1);
  ASSERT_EQ(t.numberOfTorusNodes(), 2 * (t.thetaSteps + 1));
  for (const CXXTriangle& tr : t.theTriangles) {
    CXXCoord const a = t.getNode(tr.element(0)).coord();
    CXXCoord const b = t.getNode(tr.element(1)).coord();
    CXXCoord const d = t.getNode(tr.element(2)).coord();
    EXPECT_EQ(((b - a) ^ (d - a)).get3DLength(), 0.0);
  }
}

// A point of the circle at the given angle from its reference, made as the contact patch's
// boundary points are.
CXXCircleNode PointAt(const CXXTorusElement& t, const CXXCircle& c, double angle) {
  // The torus measures omega from startAngle and the circle measures from its reference, hence the
  // subtraction. Setting the reference afterwards gives the node its angle.
  CXXCircleNode n(&c, nullptr, t.probeAtOmega(angle - t.startAngle), 7);
  n.setReference(c.getReferenceUnitRadius());
  return n;
}

TEST(TorusElement, EdgeVertices) {
  // Crossed by a second neighbour, the circle's one segment ends at 5.355890089177974.
  Pair pair(1.6, {{4, 0, 0, 1.6}, {0, 4, 0, 1.6}});
  const CXXCircle& c = pair.circle();
  CXXTorusElement t(c, 0, kDelta, kProbe);
  // The second neighbour buries the part of the circle with y above 2, an arc of 2 * acos(2 /
  // sqrt(5)) = 0.9273, and 2 pi less that remains.
  ASSERT_NEAR(t.stopOmega, 5.355890089177974, 1e-12);
  int const nodes = t.numberOfTorusNodes();
  size_t const triangles = t.theTriangles.size();
  int const visible = Visible(t);

  for (double angle : {t.stopOmega, 6.0}) {
    CXXCircleNode past = PointAt(t, c, angle);
    // Overwrites the computed angle, so that the first case equals stopOmega exactly and tests the
    // boundary itself. A point at the end of the segment or past it adds nothing.
    past.angle = angle;
    t.addEdgeVertex(past);
    EXPECT_EQ(t.numberOfTorusNodes(), nodes);
    EXPECT_EQ(t.theTriangles.size(), triangles);
  }

  CXXCircleNode inside = PointAt(t, c, 1.0);
  ASSERT_NEAR(inside.angle, 1.0, 1e-12);
  t.addEdgeVertex(inside);
  ASSERT_EQ(t.numberOfTorusNodes(), nodes + 1);
  const CXXTorusNode& m = t.getNode(nodes);
  EXPECT_EQ(m.getTheta(), t.thetaI);
  EXPECT_NEAR(m.getOmega(), 1.0, 1e-12);
  EXPECT_EQ(m.getAtom(), pair.atomI());
  CXXCoord const expected = t.coordFromThetaOmega(t.thetaI, m.getOmega());
  ExpectCoord(m.coord(), expected.x(), expected.y(), expected.z());
  ASSERT_EQ(t.theTriangles.size(), triangles + 2);
  // One triangle is hidden and two are added, a net gain of one.
  EXPECT_EQ(Visible(t), visible + 1);
  // The split triangle is the edge triangle of the interval holding omega 1.0.
  int const interval = static_cast<int>(1.0 / t.omegaStep);
  // With a step of 0.3347, omega 1.0 falls in interval 2, which begins at triangle 2 * 2 * 2 = 8.
  int const split = interval * 2 * t.thetaSteps;
  EXPECT_EQ(t.theTriangles[split].getDoDraw(), 0);
  EXPECT_EQ(t.edgeTriangles.size(), 17u);
  EXPECT_EQ(t.edgeTriangles.back(), static_cast<int>(triangles) + 1);
  // Grid triangles carry their position as index, but halves carry 0, so the index does not locate
  // a triangle once an edge has been split.
  for (size_t k = triangles; k < triangles + 2; ++k) EXPECT_EQ(t.theTriangles[k].getIndex(), 0);

  // A second point in the same interval splits the new half that holds it.
  CXXCircleNode again = PointAt(t, c, 0.8);
  // Interval 2 starts at 0.669, so 0.8 lies in the half between there and 1.0, which is the last
  // one appended.
  t.addEdgeVertex(again);
  EXPECT_EQ(t.numberOfTorusNodes(), nodes + 2);
  EXPECT_EQ(t.theTriangles.size(), triangles + 4);
  EXPECT_EQ(Visible(t), visible + 2);
  EXPECT_EQ(t.theTriangles[triangles + 1].getDoDraw(), 0);
  EXPECT_EQ(t.theTriangles[triangles].getDoDraw(), 1);
}

TEST(TorusElement, UploadAppendsAfterExistingVertices) {
  Pair pair(1.6, {{4, 0, 0, 1.6}});
  CXXTorusElement t(pair.circle(), 0, kDelta, kProbe);
  CXXCircleNode inside = PointAt(t, pair.circle(), 0.2);
  // Omega 0.2 is inside the first interval, which ends at 0.393.
  t.addEdgeVertex(inside);  // hides triangle 0

  {
    CXXSurface fresh;
    EXPECT_EQ(t.upload(&fresh), 0);
    // Handles count up in order of registration, so these three lines also fix the order in which
    // upload creates the properties.
    EXPECT_EQ(fresh.getReadVectorHandle("vertices"), 1);
    EXPECT_EQ(fresh.getReadVectorHandle("accessibles"), 2);
    EXPECT_EQ(fresh.getReadVectorHandle("normals"), 3);
    void* atom = nullptr;
    EXPECT_EQ(fresh.getPointer("atom", 0, &atom), 0);
    EXPECT_EQ(atom, pair.atomI());
    ExpectCoord(ReadCoord(fresh, "vertices", 0), 1.0666666666666667, -1.1925695879998879, 0);
    ExpectCoord(ReadCoord(fresh, "accessibles", 0), 2, -kRoot5, 0);
    ExpectCoord(ReadCoord(fresh, "normals", 0), 2.0 / 3, -kRoot5 / 3, 0);
  }

  CXXSurface s;
  std::vector<double> zeros(300, 0.0);
  s.extendWithVectorData(100, "vertices", zeros.data());
  EXPECT_EQ(t.upload(&s), 0);
  // All nodes are uploaded, even if some of their triangles are hidden; only the triangles are
  // filtered.
  ASSERT_EQ(s.numberOfVertices(), 100 + t.numberOfTorusNodes());
  ASSERT_EQ(s.numberOfTriangles(), Visible(t));
  // Triangle 0 was hidden: the first uploaded is triangle 1, (1, 4, 3), shifted by 100.
  EXPECT_EQ(s.vertex(0, 0), 101);
  EXPECT_EQ(s.vertex(0, 1), 104);
  EXPECT_EQ(s.vertex(0, 2), 103);
  for (int k = 0; k < s.numberOfTriangles(); ++k) {
    for (int c = 0; c < 3; ++c) EXPECT_GE(s.vertex(k, c), 100);
  }
  // Starts at 100 because the vertices already there have coordinates but no probe centre or
  // normal.
  for (int v = 100; v < s.numberOfVertices(); ++v) {
    CXXCoord const x = ReadCoord(s, "vertices", v);
    CXXCoord const p = ReadCoord(s, "accessibles", v);
    CXXCoord const n = ReadCoord(s, "normals", v);
    ASSERT_TRUE(Finite(x) && Finite(p) && Finite(n));
    EXPECT_NEAR((p - x).get3DLength(), kProbe, 1e-12);  // the normal points at the probe centre
    CXXCoord const towards = (p - x) * (1.0 / kProbe);
    ExpectCoord(n, towards.x(), towards.y(), towards.z(), 1e-12);
  }
}

TEST(TorusElement, UploadFollowsEachNodesOwnAngles) {
  // Grid nodes, an edge node, and nodes whose angles were changed after they were made: each
  // uploads the probe centre and the inward normal of the angles it holds at upload time.
  Pair pair(1.6, {{4, 0, 0, 1.6}});
  CXXTorusElement t(pair.circle(), 0, kDelta, kProbe);
  CXXCircleNode inside = PointAt(t, pair.circle(), 0.2);
  t.addEdgeVertex(inside);
  int const edge = t.numberOfTorusNodes() - 1;
  // Nodes 4 and 7 are the middle nodes of rows 1 and 2, and edge - 1 is the last grid node. Nodes
  // 0, 3 and edge keep their angles for comparison.
  t.theNodes[4].setOmega(t.theNodes[4].getOmega() + 0.1);
  t.theNodes[7].setTheta(t.theNodes[7].getTheta() - 0.05);
  t.theNodes[edge - 1].setOmega(1.0);
  CXXSurface s;
  ASSERT_EQ(t.upload(&s), 0);
  for (int k : {0, 3, 4, 7, edge - 1, edge}) {
    CXXTorusNode const& node = t.getNode(k);
    CXXCoord probe = t.probeAtOmega(node.getOmega());
    CXXCoord const normal = t.normalToProbeAtTheta(probe, node.getTheta()) * -1.0;
    CXXCoord const p = ReadCoord(s, "accessibles", k);
    CXXCoord const n = ReadCoord(s, "normals", k);
    for (int c = 0; c < 3; ++c) {
      // Exact equality is meant: upload has to yield the same values as these two functions, not
      // merely close ones.
      EXPECT_EQ(p[c], probe[c]) << k;
      EXPECT_EQ(n[c], normal[c]) << k;
    }
  }
}

// acos of a value just beyond 1 is NaN, which would spread to all nodes, so the cosines must be
// limited first. The angles then come out as exactly 0 or pi.
TEST(TorusElement, ContactAnglesSurviveCosinesJustPastOne) {
  // A normal a bit longer than 1 along the line from the node to both centres: the cosines
  // come out just above 1 in magnitude.
  for (double sign : {1.0, -1.0}) {
    CXXCircle c;
    c.theNormal = CXXCoord(sign * 1.0000000000000002, 0, 0);
    c.theCentreOfCircle = CXXCoord(-1, 0, 0);
    c.setArbitraryReference();
    // A circle without nodes is turned into a single segment covering all of it.
    c.sortNodes();
    c.newIdentifyArcs();
    ASSERT_EQ(c.nSegments(), 1);
    CXXTorusElement t(c, 0, kDelta, kProbe);
    EXPECT_EQ(t.thetaI, sign > 0 ? 0.0 : kPi);
    EXPECT_EQ(t.thetaJ, sign > 0 ? 0.0 : kPi);
  }
}

TEST(TorusElement, DefaultsAndNodes) {
  CXXTorusElement t;
  EXPECT_EQ(t.theCircle, &CXXTorusElement::nullCircle);
  EXPECT_EQ(t.numberOfTorusNodes(), 0);
  EXPECT_EQ(t.omegaSteps, 0);
  EXPECT_EQ(t.thetaSteps, 0);
  EXPECT_EQ(t.thetaI, 0.0);
  EXPECT_EQ(t.probeRadius, 0.0);
  EXPECT_EQ(t.circleRadius, 0.0);
  EXPECT_GE(t.theNodes.capacity(), 1000u);

  Pair pair(1.6, {{4, 0, 0, 1.6}});
  CXXTorusElement u(pair.circle(), 0, kDelta, kProbe);
  CXXTorusNode n(1.0, 0.5);
  n.setCoord(CXXCoord(9, 9, 9));
  // addNode recomputes the position from theta 1.0 and omega 0.5, so the (9, 9, 9) set above is
  // discarded.
  int const i = u.addNode(n);
  EXPECT_EQ(i, 51);
  CXXCoord const x = u.coordFromThetaOmega(1.0, 0.5);
  ExpectCoord(u.getNode(i).coord(), x.x(), x.y(), x.z(), 0);

  CXXTorusNode z;
  EXPECT_EQ(z.getAtom(), nullptr);
  EXPECT_EQ(z.getTheta() + z.getOmega(), 0.0);
  EXPECT_EQ(z.setIndex(3), 0);
  EXPECT_EQ(z.setAtom(pair.atomI()), 0);
  z.init();
  EXPECT_EQ(z.index(), 0);
  EXPECT_EQ(z.getAtom(), nullptr);
}

// No positive step is at or below a delta of 0 or -1, so doubling would have no end, and NaN fails
// every ordered comparison. All three must give the same steps as 0.05, where the circle takes 128
// steps of 0.049.
TEST(TorusElement, UnusableDeltaEndsTheStepDoubling) {
  Pair pair(1.6, {{4, 0, 0, 1.6}});
  CXXTorusElement fine(pair.circle(), 0, 0.05, kProbe);
  for (double delta : {0.0, -1.0, std::nan("")}) {
    CXXTorusElement t(pair.circle(), 0, delta, kProbe);
    EXPECT_EQ(t.omegaSteps, fine.omegaSteps);
    EXPECT_EQ(t.thetaSteps, fine.thetaSteps);
    EXPECT_LE(t.omegaStep, 0.05);
  }
}

}  // namespace
