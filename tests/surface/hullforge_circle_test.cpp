/*
 * Tests the geometry that cuts one sphere by its neighbours and finds which parts of the cut
 * circles stay exposed. Most tests build a neighbourhood round an atom at the origin with inflated
 * radius 3; a neighbour whose sphere crosses it adds one circle. findSegments then meets the
 * circles in pairs, turns crossings into nodes, drops nodes buried by other circles, sorts the
 * rest by angle and pairs them into arcs. In a finished arc the node tagged 2 opens it and the
 * node tagged 1 closes it. Circles and nodes refer to each other by pointer, so the tests take
 * circle pointers after the last neighbour is added and check that copies point at themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <mmdb2/mmdb_atom.h>

#include "surface/CXXCircle.h"
#include "surface/CXXCircleNode.h"
#include "surface/CXXNewHood.h"
#include "tests/harness/capture.h"
#include "tests/surface/hullforge_geometry.h"

namespace {

using hullforgetest::ExpectCoord;

const double kTwoPi = 6.283185307179586;
// Radius of the circle that a neighbour of equal radius at distance 4 cuts on the sphere of radius
// 3: the plane lies at distance 2, and sqrt(9 - 4) = sqrt 5.
const double kRoot5 = std::sqrt(5.0);
const double kProbe = 1.4;

// Free atoms owned by the test; serial numbers count from 1 unless given.
class Atoms {
 public:
  // The returned pointer stays good while this object lives: each atom has its own allocation, so
  // growth of the vector moves the owners and not the atoms. A serial of 0 means "number by
  // position", so 0 itself cannot be requested.
  mmdb::Atom* Add(double x, double y, double z, int serial = 0) {
    atoms_.push_back(std::make_unique<mmdb::Atom>());
    mmdb::Atom* a = atoms_.back().get();
    a->SetCoordinates(x, y, z, 1.0, 0.0);
    a->serNum = serial ? serial : static_cast<int>(atoms_.size());
    return a;
  }

 private:
  std::vector<std::unique_ptr<mmdb::Atom>> atoms_;
};

// isfinite rejects infinities as well as NaN, so a division by zero in the plane or radius
// computation shows up here even where a comparison with NaN would merely be false.
bool AllFinite(const CXXCircle& c) {
  for (const CXXCoord* p : {&c.theCentreOfCircle, &c.theCentreToCircle, &c.getNormal()}) {
    for (int i = 0; i < 4; ++i) {
      if (!std::isfinite((*p)[i])) return false;
    }
  }
  return std::isfinite(c.theRadiusOfCircle);
}

// The angle a point of the circle gets against the circle's reference.
double AngleOf(const CXXCircle& c, const CXXCoord& p) {
  // The node is a temporary that is not added to the circle, so asking for an angle leaves the
  // circle's node list alone.
  CXXCircleNode n(&c, nullptr, p, 0);
  n.setReference(c.getReferenceUnitRadius());
  return n.angle;
}

// An atom of radius 1.6 at the origin with probe 1.4: an inflated sphere of radius 3.
struct Hood {
  // Members are initialised in this order, and the order matters: the centre atom comes out of
  // atoms, and hood is built from the centre.
  Atoms atoms;
  mmdb::Atom* centre = atoms.Add(0, 0, 0);
  CXXNewHood hood{centre, 1.6, kProbe};

  // Expects the neighbour to make a circle and returns the newest one. The pointer is meant for
  // use before the next call; tests with several neighbours fetch their circles again by index.
  CXXCircle* Neighbour(double x, double y, double z, double radius = 1.6) {
    EXPECT_EQ(hood.addAtom(atoms.Add(x, y, z), radius), 1);
    return hood.getCircle(hood.nCircles() - 1);
  }
};

// The cutting plane lies at (16 + 9 - 9) / (2 * 4) = 2 from the centre. The van der Waals circle
// is the same circle scaled by 1.6 / 3: its centre at 2 * 1.6 / 3 = 1.0667 and its radius sqrt 5 *
// 1.6 / 3 = 1.1926.
TEST(Circle, GeometryAndVanDerWaalsCircle) {
  Hood h;
  const CXXCircle* c = h.Neighbour(4, 0, 0);
  ExpectCoord(c->getNormal(), 1, 0, 0);
  ExpectCoord(c->getCentreToCircle(), 2, 0, 0);
  ExpectCoord(c->theCentreOfCircle, 2, 0, 0);
  EXPECT_DOUBLE_EQ(c->theRadiusOfCircle, kRoot5);
  EXPECT_DOUBLE_EQ(c->getRadiusOfSphere(), 3.0);
  EXPECT_DOUBLE_EQ(c->getRadiusOfSecondSphere(), 3.0);
  EXPECT_EQ(c->getParent(), &h.hood);
  EXPECT_EQ(c->getNodeJ(), nullptr);
  EXPECT_DOUBLE_EQ(c->getRadiusOfVdWCircle(), 1.1925695879998879);
  CXXCoord const v = c->getCentreOfVdWCircle();
  EXPECT_DOUBLE_EQ(v.x(), 1.0666666666666667);
  EXPECT_EQ(v.y(), 0.0);
  EXPECT_EQ(v.z(), 0.0);

  // A circle without a hood must answer the radius questions with 0 instead of reading through its
  // null parent.
  CXXCircle d;
  EXPECT_EQ(d.getRadiusOfSphere(), 0.0);
  EXPECT_EQ(d.getRadiusOfSecondSphere(), 0.0);
  EXPECT_EQ(d.getParent(), nullptr);
  EXPECT_EQ(d.getNNodes(), 0);
  EXPECT_EQ(d.getEaten(), 0);
}

TEST(Circle, LoneCircleIsOneFullSegment) {
  Hood h;
  h.Neighbour(4, 0, 0);
  EXPECT_EQ(h.hood.findSegments(), 0);
  const CXXCircle* c = h.hood.getCircle(0);
  // The reference is normal x (0, 0, 1) = (1, 0, 0) x (0, 0, 1) = (0, -1, 0), so both nodes sit at
  // the centre (2, 0, 0) plus sqrt 5 times that.
  ExpectCoord(c->getReferenceUnitRadius(), 0, -1, 0);
  ASSERT_EQ(c->getNNodes(), 2);
  for (int i = 0; i < 2; ++i) {
    ExpectCoord(c->getNode(i)->coord, 2, -kRoot5, 0);
    EXPECT_EQ(c->getNode(i)->otherCircle, nullptr);
  }
  EXPECT_EQ(c->getNode(0)->tag, 2);
  EXPECT_EQ(c->getNode(1)->tag, 1);
  // The two nodes share one point, and only the angles 0 and 2 pi make the arc between them a full
  // turn instead of an empty one.
  EXPECT_EQ(c->getNode(0)->angle, 0.0);
  EXPECT_EQ(c->getNode(1)->angle, kTwoPi);
  ASSERT_EQ(c->nSegments(), 1);
  EXPECT_EQ(c->start(0), 0);
  EXPECT_EQ(c->stop(0), 1);
  EXPECT_FALSE(CXXNewHood::doesNotContainDrawable(h.hood));
}

TEST(Circle, CrossingCirclesMakeNodesAndTheExposedArc) {
  Hood h;
  h.Neighbour(4, 0, 0);
  h.Neighbour(0, 4, 0);
  CXXCircle* c0 = h.hood.getCircle(0);  // after the last addition: the list may have moved
  const CXXCircle* c1 = h.hood.getCircle(1);

  // meetsCircle writes its two crossing points into elements 0 and 1, so the vector is sized
  // beforehand.
  std::vector<CXXCoord> points(2);
  EXPECT_EQ(c0->meetsCircle(*c1, points), 0);
  // Both circles lie on the sphere of radius 3, one in the plane x = 2 and the other in y = 2,
  // which leaves z * z = 9 - 4 - 4 = 1.
  ExpectCoord(points[0], 2, 2, 1);
  ExpectCoord(points[1], 2, 2, -1);

  h.hood.findSegments();
  ASSERT_EQ(c0->getNNodes(), 2);
  const CXXCircleNode* start = c0->getNode(0);
  const CXXCircleNode* stop = c0->getNode(1);
  ExpectCoord(start->coord, 2, 2, -1);
  EXPECT_EQ(start->tag, 2);
  EXPECT_EQ(start->angle, 0.0);
  ExpectCoord(stop->coord, 2, 2, 1);
  EXPECT_EQ(stop->tag, 1);
  // The start node is the reference and has angle 0. The buried part spans 2 * atan(1/2) = 0.9273
  // round the side y > 2, so the exposed arc ends at 2 pi - 0.9273 = 5.3559.
  EXPECT_NEAR(stop->angle, 5.355890089177974, 1e-12);
  EXPECT_EQ(start->otherCircle, c1);
  EXPECT_EQ(start->circle, c0);
  EXPECT_EQ(start->getAtomI(), h.centre);
  EXPECT_EQ(start->getAtomJ(), c0->getAtomJ());
  EXPECT_EQ(start->getAtomK(), c1->getAtomJ());
  ASSERT_EQ(c0->nSegments(), 1);
  EXPECT_EQ(c0->start(0), 0);
  EXPECT_EQ(c0->stop(0), 1);

  // Clockwise from the start the arc passes (2, -sqrt 5, 0), away from the buried side.
  double const outside = AngleOf(*c0, CXXCoord(2, -kRoot5, 0));
  // This point is the middle of the buried part, half of 0.9273 past the stop: 5.3559 + 0.4636 =
  // 5.8195.
  double const buried = AngleOf(*c0, CXXCoord(2, kRoot5, 0));
  EXPECT_GT(outside, 0.0);
  EXPECT_LT(outside, stop->angle);
  EXPECT_GT(buried, stop->angle);

  // On the other circle the same points open and close the other way round.
  ASSERT_EQ(c1->getNNodes(), 2);
  ExpectCoord(c1->getNode(0)->coord, 2, 2, 1);
  EXPECT_EQ(c1->getNode(0)->tag, 2);
  EXPECT_FALSE(CXXNewHood::doesNotContainDrawable(h.hood));
}

// The result is 0 for a crossing, 1 when the argument's cap lies inside this circle's cap, 2 for
// the reverse and 3 when neither holds the other. In the first case the planes are x = 2 and x =
// (25 + 9 - 20.25) / 10 = 1.375, so the second cap holds the first: 2 forward and 1 backward.
TEST(Circle, ParallelPlanes) {
  struct Case {
    CXXCoord at1;
    double r1;
    CXXCoord at2;
    double r2;
    int forward, backward;
  };
  // Second-sphere radii 3 and 4.5 nest; circles either side of the centre do neither. On a
  // skew line the two normals agree only up to rounding, which must not make the nested
  // circles cross.
  for (const Case& k : {Case{CXXCoord(4, 0, 0), 1.6, CXXCoord(5, 0, 0), 3.1, 2, 1},
                        Case{CXXCoord(4, 0, 0), 1.6, CXXCoord(-4, 0, 0), 1.6, 3, 3},
                        Case{CXXCoord(-1, 0.5, -0.5), 1.6, CXXCoord(-3, 1.5, -1.5), 1.6, 1, 2}}) {
    Hood h;
    h.Neighbour(k.at1.x(), k.at1.y(), k.at1.z(), k.r1);
    h.Neighbour(k.at2.x(), k.at2.y(), k.at2.z(), k.r2);
    // The value (7, 7, 7) is a marker: circles that do not cross must leave the caller's points as
    // they were.
    std::vector<CXXCoord> points(2, CXXCoord(7, 7, 7));
    EXPECT_EQ(h.hood.getCircle(0)->meetsCircle(*h.hood.getCircle(1), points), k.forward);
    EXPECT_EQ(h.hood.getCircle(1)->meetsCircle(*h.hood.getCircle(0), points), k.backward);
    ExpectCoord(points[0], 7, 7, 7);
    ExpectCoord(points[1], 7, 7, 7);
  }
}

// The reference comes from a cross product with the z axis, which shrinks to nothing as the normal
// nears that axis, so the x axis takes over there. The cases place the change between |z| =
// 0.99985 and 0.99995, and -0.99995 shows that the sign of z plays no part.
TEST(Circle, ArbitraryReferenceAxis) {
  struct Case {
    double z;
    bool fromX;
  };
  for (const Case& k : {Case{1.0, true}, Case{0.99995, true}, Case{0.99985, false},
                        Case{-0.99995, true}, Case{0.3, false}}) {
    CXXCircle c;
    // The y component completes a unit vector for the given z, so no case depends on the normal
    // being rescaled.
    c.theNormal = CXXCoord(0, std::sqrt(1 - k.z * k.z), k.z);
    c.theCentreOfCircle = CXXCoord(1, 2, 3);
    c.theRadiusOfCircle = 2.0;
    c.setArbitraryReference();
    CXXCoord expected = c.theNormal ^ (k.fromX ? CXXCoord(1, 0, 0) : CXXCoord(0, 0, 1));
    expected.normalise();
    ExpectCoord(c.getReferenceUnitRadius(), expected.x(), expected.y(), expected.z());
    ASSERT_EQ(c.getNNodes(), 2);
    CXXCoord const p = c.theCentreOfCircle + expected * 2.0;
    for (int i = 0; i < 2; ++i) {
      ExpectCoord(c.getNode(i)->coord, p.x(), p.y(), p.z());
      EXPECT_EQ(c.getNode(i)->tag, -1);
    }
  }
}

TEST(Circle, NodesOnAnotherCirclesPlaneAreTrimmed) {
  Hood h;
  h.Neighbour(4, 0, 0);
  h.Neighbour(0, 4, 0);  // crosses the first at (2, 2, +-1)
  h.Neighbour(0, 0, 2);  // its plane z = 1 holds (2, 2, 1)
  CXXCircle* c0 = h.hood.getCircle(0);

  // trimNodesBy on a copy of the first two crossings: the node in the plane goes.
  CXXCircle probe = *c0;
  std::vector<CXXCoord> points(2);
  ASSERT_EQ(c0->meetsCircle(*h.hood.getCircle(1), points), 0);
  probe.addNode(CXXCircleNode(&probe, h.hood.getCircle(1), points[0], 1));
  probe.addNode(CXXCircleNode(&probe, h.hood.getCircle(1), points[1], 2));
  // This node stands at the same point as the first one but has no other circle. It survives the
  // trim, which is why two of the three nodes are still counted as drawn.
  probe.addNode(CXXCircleNode(&probe, nullptr, points[0], -1));
  EXPECT_EQ(probe.trimNodesBy(*h.hood.getCircle(2)), 1);
  EXPECT_EQ(probe.getNode(0)->deleted, 1);
  // Trimming only marks a node as deleted. The node stays in the list, so getNNodes still gives 3
  // while countDrawnNodes gives 2.
  EXPECT_EQ(probe.getNNodes(), 3);
  EXPECT_EQ(probe.countDrawnNodes(), 2);
  // A circle's own nodes are never tested against it.
  EXPECT_EQ(probe.trimNodesBy(*h.hood.getCircle(1)), 0);

  h.hood.findSegments();
  for (int i = 0; i < c0->getNNodes(); ++i) {
    CXXCoord const& p = c0->getNode(i)->coord;
    EXPECT_FALSE(std::fabs(p.y() - 2) < 1e-9 && std::fabs(p.z() - 1) < 1e-9);
    EXPECT_EQ(c0->getNode(i)->deleted, 0);
  }
  // The planes y = 2 and z = 1 cut this circle at (2, 2, 1), (2, 2, -1) and (2, -2, 1). The first
  // belongs to both planes and goes; the other two bound the one exposed arc.
  EXPECT_EQ(c0->getNNodes(), 2);
  EXPECT_EQ(c0->nSegments(), 1);
}

// A circle with hand-made crossing nodes of the given tags, spread round it.
struct Tagged {
  Hood h;
  CXXCircle* c;
  CXXCircle* other;
  // Node i stands at 0.5 + i radians, turning from y towards z in the plane x = 2. Node angles
  // grow the opposite way round, so a higher index does not mean a larger angle.
  explicit Tagged(const std::vector<int>& tags) {
    h.Neighbour(4, 0, 0);
    h.Neighbour(0, 4, 0);
    c = h.hood.getCircle(0);
    other = h.hood.getCircle(1);
    for (size_t i = 0; i < tags.size(); ++i) {
      double const a = 0.5 + static_cast<double>(i);
      CXXCoord const p(2, kRoot5 * std::cos(a), kRoot5 * std::sin(a));
      c->addNode(CXXCircleNode(c, other, p, tags[i]));
    }
  }
};

TEST(Circle, SortingMessages) {
  {
    // Three nodes cannot be paired. sortNodes reports that and keeps them, and newIdentifyArcs
    // then refuses to make arcs from one start and two stops.
    Tagged t({2, 1, 1});
    qeltest::Captured const out = qeltest::Capture([&] { EXPECT_EQ(t.c->sortNodes(), 0); });
    EXPECT_EQ(out.out, "Seem to have non-even number of nodes (after trimming)\n");
    EXPECT_EQ(t.c->getNNodes(), 3);
    qeltest::Captured const arcs =
        qeltest::Capture([&] { EXPECT_EQ(t.c->newIdentifyArcs(), 0); });
    EXPECT_EQ(arcs.out, "uneven count of starts and stops\n");
    EXPECT_EQ(t.c->nSegments(), 0);
  }
  {
    Tagged t({1, 2, 1});
    // Marking the only start as deleted leaves two stops. Deleted nodes are dropped before the
    // count is judged, so the message is about the missing start and not about an odd number, and
    // the list ends up empty.
    t.c->getNode(1)->deleted = 1;
    qeltest::Captured const out = qeltest::Capture([&] { EXPECT_EQ(t.c->sortNodes(), 0); });
    EXPECT_EQ(out.out, "2nodes but no startpoint\n");
    EXPECT_EQ(t.c->getNNodes(), 0);
    EXPECT_EQ(t.c->newIdentifyArcs(), 1);
    EXPECT_EQ(t.c->nSegments(), 0);
  }
  {
    // Having no nodes is not an error: the result is 1 and nothing is printed.
    CXXCircle empty;
    qeltest::Captured const out = qeltest::Capture([&] { EXPECT_EQ(empty.sortNodes(), 1); });
    EXPECT_EQ(out.out, "");
  }
}

// The last start in the list becomes the reference. Node 2 gets angle 0, node 1 gets 1, node 0
// gets 2 and node 3 gets 2 pi - 1 = 5.28, so the sorted tags are 2, 1, 2, 1 and the arcs run from
// node 2 to node 1 and from node 0 to node 3.
TEST(Circle, LaterStartNodeWinsAndNodesSortByAngle) {
  Tagged t({2, 1, 2, 1});
  CXXCoord const later = t.c->getNode(2)->coord;
  ASSERT_EQ(t.c->sortNodes(), 0);
  ExpectCoord(t.c->getNode(0)->coord, later.x(), later.y(), later.z());
  EXPECT_EQ(t.c->getNode(0)->angle, 0.0);
  for (int i = 1; i < 4; ++i) EXPECT_GT(t.c->getNode(i)->angle, t.c->getNode(i - 1)->angle);
  ASSERT_EQ(t.c->newIdentifyArcs(), 0);
  ASSERT_EQ(t.c->nSegments(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(t.c->getNode(t.c->start(i))->tag, 2);
    EXPECT_EQ(t.c->getNode(t.c->stop(i))->tag, 1);
  }
}

TEST(Circle, BracketTestsAtQuarterTurns) {
  CXXCircle c;
  c.theNormal = CXXCoord(0, 0, 1);
  c.theRadiusOfCircle = 1.0;
  // Makes a node on the unit circle at a fraction of a full turn, anticlockwise about the normal
  // (0, 0, 1).
  auto at = [&c](double turns) {
    double const a = turns * kTwoPi;
    return CXXCircleNode(&c, nullptr, CXXCoord(std::cos(a), std::sin(a), 0), 0);
  };
  CXXCircleNode const a = at(0), b = at(0.25);
  // The shorter arc, whichever way round.
  for (bool swap : {false, true}) {
    const CXXCircleNode& p = swap ? b : a;
    const CXXCircleNode& q = swap ? a : b;
    EXPECT_TRUE(c.smallabBracketsC(p, q, at(0.125)));
    for (double t : {0.375, 0.5, 0.75, 0.875}) EXPECT_FALSE(c.smallabBracketsC(p, q, at(t)));
    // The ends do not belong to the arc: a node equal to either end is not bracketed.
    EXPECT_FALSE(c.smallabBracketsC(p, q, a));
    EXPECT_FALSE(c.smallabBracketsC(p, q, b));
  }
  // The anticlockwise arc from the first node to the second.
  EXPECT_FALSE(c.abBracketsC(a, b, a));
  EXPECT_FALSE(c.abBracketsC(a, b, b));
  EXPECT_TRUE(c.abBracketsC(a, b, at(0.125)));
  EXPECT_FALSE(c.abBracketsC(a, b, at(0.75)));
  EXPECT_TRUE(c.abBracketsC(b, a, at(0.75)));
  EXPECT_FALSE(c.abBracketsC(b, a, at(0.125)));
}

TEST(Circle, PlaneIntersectionsAndPointTests) {
  Hood h;
  const CXXCircle* c = h.Neighbour(4, 0, 0);
  // The line meets the plane x = 2 at (2, 0.5, 0), and that point is then pushed out from the
  // circle's centre to its radius, giving (2, sqrt 5, 0).
  ExpectCoord(c->accPlaneIntersect(CXXCoord(0, 0, 0), CXXCoord(4, 1, 0)), 2, kRoot5, 0);
  ExpectCoord(c->accPlaneIntersect(CXXCoord(0, 0, 0), CXXCoord(4, 0, -8)), 2, 0, -kRoot5);
  // Unlike accPlaneIntersect, this returns the plain crossing with the plane: y stays 1 and is not
  // moved out to the circle's radius of 1.1926.
  CXXCoord const v = c->vdwPlaneIntersect(CXXCoord(0, 1, 0), CXXCoord(4, 1, 0));
  EXPECT_DOUBLE_EQ(v.x(), 1.0666666666666667);
  EXPECT_DOUBLE_EQ(v.y(), 1.0);
  EXPECT_TRUE(c->vdwIsBehind(CXXCoord(1, 5, 5)));
  EXPECT_FALSE(c->vdwIsBehind(CXXCoord(1.1, 0, 0)));
  // The fixed point is (2, 0, -sqrt 5); it lies on the parent sphere, not inside it.
  EXPECT_EQ(c->isSomewhereInsideSphere(CXXCoord(2, 0, -2), 0.5), 1);
  EXPECT_EQ(c->isSomewhereInsideSphere(CXXCoord(2, 0, 2), 0.5), 0);
  EXPECT_EQ(c->isSomewhereInsideSphere(CXXCoord(0, 0, 0), 3.0), 0);
}

TEST(Circle, DumpVdwWritesTwelveTriangles) {
  Hood h;
  const CXXCircle* c = h.Neighbour(4, 0, 0);
  std::string const out = qeltest::Capture([&] { c->dumpVdw(); }).out;
  std::istringstream lines(out);
  std::string line;
  double const rho = c->getRadiusOfVdWCircle();
  // The triangles are drawn 0.001 further along the normal than the van der Waals circle itself.
  double const mx = 1.0666666666666667 + 0.001;
  int n = 0;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.rfind("add triangle ", 0), 0u) << line;
    ASSERT_EQ(line.back(), ' ');
    // The prefix "add triangle " is 13 characters long, so the nine coordinates start at index 13.
    std::istringstream nums(line.substr(13));
    std::vector<double> v;
    double x;
    while (nums >> x) v.push_back(x);
    ASSERT_EQ(v.size(), 9u);
    // The fan turns from w1 = (0, 0, 1) towards w2 = n x w1 = (0, -1, 0).
    double const a0 = n * kTwoPi / 12, a1 = (n + 1) * kTwoPi / 12;
    // Each triangle lists the centre, then the corner at the larger angle, then the one at the
    // smaller. The tolerance below allows for digits lost in the printed text.
    std::vector<double> const expected = {mx, 0, 0, mx, -rho * std::sin(a1), rho * std::cos(a1),
                                          mx, -rho * std::sin(a0), rho * std::cos(a0)};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(v[i], expected[i], 1e-5) << n << " " << i;
    ++n;
  }
  EXPECT_EQ(n, 12);
}

TEST(NewHood, AddAtomDistancesAndIdentity) {
  struct Case {
    double x;
    int added;
  };
  // Radii 1.5 and probe 1.4: inflated radii 2.9 each.
  for (const Case& k : {Case{5.79, 1}, Case{5.8, 0}, Case{6.5, 0}, Case{3.0, 1}}) {
    Atoms atoms;
    mmdb::Atom* centre = atoms.Add(0, 0, 0, 7);
    CXXNewHood hood(centre, 1.5, kProbe);
    EXPECT_EQ(hood.addAtom(atoms.Add(k.x, 0, 0), 1.5), k.added) << k.x;
    EXPECT_EQ(hood.nCircles(), k.added);
  }
  Atoms atoms;
  mmdb::Atom* centre = atoms.Add(1, 2, 3, 7);
  CXXNewHood hood(centre, 1.5, kProbe);
  EXPECT_EQ(hood.getRadius(), 1.5 + kProbe);
  EXPECT_EQ(hood.getProbeRadius(), kProbe);
  EXPECT_EQ(hood.getAtomI(), centre);
  ExpectCoord(hood.getCentre(), 1, 2, 3);
  // The central atom itself must be refused, as must one at zero distance, since neither defines a
  // direction for the cutting plane.
  EXPECT_EQ(hood.addAtom(centre, 1.5), 0);
  EXPECT_EQ(hood.addAtom(atoms.Add(1, 2, 3), 1.5), 0);  // another atom at the very same place
  // A different atom that carries the central atom's serial number still cuts the sphere.
  mmdb::Atom* twin = atoms.Add(3, 2, 3, 7);
  EXPECT_EQ(hood.addAtom(twin, 1.5), 1);
  ASSERT_EQ(hood.nCircles(), 1);
  EXPECT_EQ(hood.getCircle(0)->getAtomJ(), twin);
  EXPECT_EQ(hood.findSegments(), 0);
  EXPECT_EQ(hood.getCircle(0)->nSegments(), 1);
}

// Here a node's position is the centre of a sphere whose radius is the probe radius, and the
// hood's own probe radius is 0. Two such spheres touch at 1.4 + 1.4 = 2.8, so offsets of 2.7 make
// a circle, along an axis or a diagonal, and 2.8 does not.
TEST(NewHood, AddNodeAsAtom) {
  CXXCircleNode centreNode(nullptr, nullptr, CXXCoord(1, 1, 1), -1);
  CXXNewHood hood(centreNode, kProbe);
  EXPECT_EQ(hood.getAtomI(), nullptr);
  EXPECT_EQ(hood.getCircleNode(), &centreNode);
  EXPECT_EQ(hood.getProbeRadius(), 0.0);
  EXPECT_EQ(hood.getRadius(), kProbe);
  struct Case {
    CXXCoord at;
    int added;
  };
  std::vector<Case> const cases = {{CXXCoord(3.7, 1, 1), 1},
                                   {CXXCoord(3.8, 1, 1), 0},
                                   {CXXCoord(1, 1, 1), 0},
                                   {CXXCoord(1 + 2.7 / std::sqrt(3.0), 1 + 2.7 / std::sqrt(3.0),
                                             1 + 2.7 / std::sqrt(3.0)), 1}};
  std::vector<CXXCircleNode> nodes;
  // All nodes are in place before the first is handed over, because the circle keeps the node's
  // address and a growing vector would move them.
  for (const Case& k : cases) nodes.emplace_back(nullptr, nullptr, k.at, -1);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(hood.addNodeAsAtom(nodes[i], static_cast<int>(i)), cases[i].added) << i;
  }
  ASSERT_EQ(hood.nCircles(), 2);
  const CXXCircle* c = hood.getCircle(0);
  EXPECT_EQ(c->getNodeJ(), &nodes[0]);
  EXPECT_EQ(c->getAtomJ(), nullptr);
  EXPECT_EQ(c->getRadiusOfSphere(), kProbe);
  EXPECT_EQ(c->getRadiusOfSecondSphere(), kProbe);
  ExpectCoord(c->theCentreOfCircle, 1 + 1.35, 1, 1);
  // With probe radius 0 the van der Waals circle is the circle itself.
  EXPECT_DOUBLE_EQ(c->getRadiusOfVdWCircle(), c->theRadiusOfCircle);
}

TEST(NewHood, EatenCirclesSkipTheArcSteps) {
  // (5, 0, 0) with radius 3.1 holds the cap of (4, 0, 0): meetsCircle gives 1, the second eaten.
  Hood one;
  one.Neighbour(5, 0, 0, 3.1);
  one.Neighbour(4, 0, 0);
  one.Neighbour(0, 4, 0);
  one.hood.findSegments();
  EXPECT_EQ(one.hood.getCircle(1)->getEaten(), 1);
  EXPECT_EQ(one.hood.getCircle(1)->getNNodes(), 0);
  EXPECT_EQ(one.hood.getCircle(1)->nSegments(), 0);
  // Eating the second circle does not stop the first, whose plane x = 1.375 still crosses y = 2 on
  // the sphere.
  EXPECT_GT(one.hood.getCircle(0)->getNNodes(), 0);  // it went on to meet the third
  EXPECT_EQ(one.hood.getCircle(0)->getNode(0)->otherCircle, one.hood.getCircle(2));

  // The other order gives 2: the first is eaten and meets nothing more.
  Hood two;
  two.Neighbour(4, 0, 0);
  two.Neighbour(5, 0, 0, 3.1);
  two.Neighbour(0, 4, 0);
  two.hood.findSegments();
  const CXXCircle* c0 = two.hood.getCircle(0);
  const CXXCircle* c2 = two.hood.getCircle(2);
  EXPECT_EQ(c0->getEaten(), 1);
  EXPECT_EQ(c0->getNNodes(), 0);
  EXPECT_EQ(c0->nSegments(), 0);
  ASSERT_GT(c2->getNNodes(), 0);
  for (int i = 0; i < c2->getNNodes(); ++i) {
    // Circle 0 stopped at the pair that ate it, so it left no nodes on circle 2, and all nodes
    // there come from circle 1.
    EXPECT_EQ(c2->getNode(i)->otherCircle, two.hood.getCircle(1));
  }
  EXPECT_FALSE(CXXNewHood::doesNotContainDrawable(two.hood));
}

TEST(NewHood, DoesNotContainDrawable) {
  Hood none;
  // A hood without circles counts as drawable, since nothing cuts its sphere.
  EXPECT_FALSE(CXXNewHood::doesNotContainDrawable(none.hood));
  // Surrounded on all six sides, each circle's arcs fall inside its neighbours.
  Hood closed;
  for (int axis = 0; axis < 3; ++axis) {
    // Planes at 1.25 on all sides leave a square of half-width 1.25 on each one. Its corners are
    // 1.77 from the middle, while the circles have radius sqrt(9 - 1.5625) = 2.73, so no part of a
    // circle is exposed.
    for (double s : {-2.5, 2.5}) {
      double xyz[3] = {0, 0, 0};
      xyz[axis] = s;
      closed.Neighbour(xyz[0], xyz[1], xyz[2]);
    }
  }
  closed.hood.findSegments();
  EXPECT_TRUE(CXXNewHood::doesNotContainDrawable(closed.hood));
  for (int i = 0; i < closed.hood.nCircles(); ++i) {
    EXPECT_EQ(closed.hood.getCircle(i)->nSegments(), 0);
  }
}

TEST(NewHood, SpheresThatDoNotCrossMakeNoNaN) {
  // A neighbour sphere inside the parent's cuts nothing: no circle, still drawable.
  {
    Hood h;
    // The inflated radius is 1.9, and 0.5 + 1.9 = 2.4 stays below the parent's 3.
    EXPECT_EQ(h.hood.addAtom(h.atoms.Add(0.5, 0, 0), 0.5), 0);
    EXPECT_EQ(h.hood.nCircles(), 0);
    h.hood.findSegments();
    EXPECT_FALSE(CXXNewHood::doesNotContainDrawable(h.hood));
  }
  // One that holds the parent buries it, whatever else cuts it.
  for (bool others : {false, true}) {
    Hood h;
    if (others) h.Neighbour(4, 0, 0);
    // The inflated radius is 4.4, more than 0.5 + 3. The burying neighbour adds no circle of its
    // own, yet circles added before and after it must both end up eaten.
    EXPECT_EQ(h.hood.addAtom(h.atoms.Add(0.5, 0, 0), 3.0), 0);
    if (others) h.Neighbour(0, 4, 0);
    h.hood.findSegments();
    EXPECT_TRUE(CXXNewHood::doesNotContainDrawable(h.hood));
    for (int i = 0; i < h.hood.nCircles(); ++i) {
      EXPECT_EQ(h.hood.getCircle(i)->getEaten(), 1);
      EXPECT_EQ(h.hood.getCircle(i)->nSegments(), 0);
      EXPECT_TRUE(AllFinite(*h.hood.getCircle(i)));
    }
  }
  // A small atom between two larger ones: the two caps cover the whole sphere.
  {
    Hood h;
    // The plane lies at (1 + 9 - 12.25) / 2 = -1.125, behind the centre, so this cap covers x >
    // -1.125 and its mirror image covers x < 1.125. Together they leave nothing.
    h.Neighbour(1, 0, 0, 2.1);
    h.Neighbour(-1, 0, 0, 2.1);
    EXPECT_EQ(h.hood.nCircles(), 2);
    h.hood.findSegments();
    EXPECT_TRUE(CXXNewHood::doesNotContainDrawable(h.hood));
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(AllFinite(*h.hood.getCircle(i)));
      EXPECT_EQ(h.hood.getCircle(i)->getEaten(), 1);
      EXPECT_EQ(h.hood.getCircle(i)->nSegments(), 0);
    }
  }
  // Identical circles keep the plain rule: the first is eaten, the second stays whole.
  {
    Hood h;
    h.Neighbour(4, 0, 0);
    h.Neighbour(4, 0, 0);
    h.hood.findSegments();
    EXPECT_EQ(h.hood.getCircle(0)->getEaten(), 1);
    EXPECT_EQ(h.hood.getCircle(1)->nSegments(), 1);
    EXPECT_FALSE(CXXNewHood::doesNotContainDrawable(h.hood));
  }
}

// findSegments as the rule states it: every pair met by meetsCircle, in order.
void FindSegmentsByEveryPair(CXXNewHood& hood) {
  int const n = hood.nCircles();
  std::vector<CXXCoord> points(2);
  for (int i = 0; i < n; ++i) {
    CXXCircle& ci = *hood.getCircle(i);
    for (int j = i + 1; j < n && !ci.getEaten(); ++j) {
      CXXCircle& cj = *hood.getCircle(j);
      // The points are reset for each pair because meetsCircle leaves them alone when the circles
      // do not cross.
      points.assign(2, CXXCoord());
      switch (ci.meetsCircle(cj, points)) {
        case 0:
          // One point closes the arc on one circle and opens it on the other, so the two circles
          // get opposite tags for it.
          ci.addNode(CXXCircleNode(&ci, &cj, points[0], 1));
          ci.addNode(CXXCircleNode(&ci, &cj, points[1], 2));
          cj.addNode(CXXCircleNode(&cj, &ci, points[0], 2));
          cj.addNode(CXXCircleNode(&cj, &ci, points[1], 1));
          break;
        case 1:
          cj.setEaten(1);
          break;
        case 2:
          // Each circle's centre lies on the covered side of the other's plane, so the two caps
          // cover the whole sphere and every circle is eaten. The strict comparisons keep
          // identical circles out: their centres differ by 0, and only the first is eaten.
          if (cj.getNormal() * (ci.theCentreOfCircle - cj.theCentreOfCircle) > 0.0 &&
              ci.getNormal() * (cj.theCentreOfCircle - ci.theCentreOfCircle) > 0.0) {
            for (int k = 0; k < n; ++k) hood.getCircle(k)->setEaten(1);
            return;
          }
          ci.setEaten(1);
          break;
        default:
          break;
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    CXXCircle& c = *hood.getCircle(i);
    if (c.getEaten()) continue;
    // Only a circle that met no other gets the artificial full turn. The test must come before
    // trimming, since a circle whose crossings are all trimmed away is buried and must not come
    // back whole.
    if (c.getNNodes() == 0) c.setArbitraryReference();
    // Trimming goes first so that buried nodes do not upset the pairing, and the arcs are read
    // last from the sorted order.
    c.trimOwnNodes();
    c.sortNodes();
    c.newIdentifyArcs();
  }
}

TEST(NewHood, PairsMeetAsMeetsCircleSays) {
  // Caps that just touch, just overlap, just miss, or lie just inside one another, both ways
  // round, besides random neighbourhoods: pairs that cannot cross may be told apart without
  // the crossing computation, and must come out as meetsCircle has them.
  struct Pair {
    double d1, r1, d2, r2, angle;
  };
  std::vector<Pair> pairs;
  // A neighbour at distance d of radius r gives a cap of angle acos(h / 3) about its direction.
  auto cap = [](double d, double r) {
    double const R = 3.0, R2 = r + kProbe;
    return std::acos((d * d + R * R - R2 * R2) / (2.0 * d) / R);
  };
  for (double off : {-1e-6, -1e-8, -1e-10, -1e-12, 0.0, 1e-12, 1e-10, 1e-8, 1e-6}) {
    // Two caps side by side touch when the angle between their directions is the sum of the cap
    // angles; here cap(4, 1.6) = acos(2 / 3) = 0.841, so 1.682. The third entry uses the
    // difference, where one cap touches the other from inside. The offsets step across both limits
    // down to rounding size.
    pairs.push_back({4.0, 1.6, 4.0, 1.6, 2.0 * cap(4.0, 1.6) + off});
    pairs.push_back({4.5, 1.2, 3.5, 1.8, cap(4.5, 1.2) + cap(3.5, 1.8) + off});
    pairs.push_back({3.0, 1.8, 5.0, 1.2, cap(3.0, 1.8) - cap(5.0, 1.2) + off});
  }
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), distance(1.5, 5.6), radius(1.0, 1.9);
  for (int trial = 0; trial < 160 + static_cast<int>(pairs.size()); ++trial) {
    Atoms atoms;
    mmdb::Atom* centre = atoms.Add(0, 0, 0);
    // Both hoods get the same atoms in the same order, so circle i of one corresponds to circle i
    // of the other.
    CXXNewHood fast(centre, 1.6, kProbe), rule(centre, 1.6, kProbe);
    auto add = [&](double x, double y, double z, double r) {
      mmdb::Atom* a = atoms.Add(x, y, z);
      fast.addAtom(a, r);
      rule.addAtom(a, r);
    };
    if (trial < static_cast<int>(pairs.size())) {
      const Pair& p = pairs[trial];
      add(p.d1, 0, 0, p.r1);
      add(p.d2 * std::cos(p.angle), p.d2 * std::sin(p.angle), 0, p.r2);
      add(0, 0.3, 4.2, 1.5);
    } else {
      for (int k = 0; k < 12; ++k) {
        CXXCoord u(unit(random), unit(random), unit(random));
        u.normalise();
        u = u * distance(random);
        add(u.x(), u.y(), u.z(), radius(random));
      }
    }
    fast.findSegments();
    FindSegmentsByEveryPair(rule);
    ASSERT_EQ(fast.nCircles(), rule.nCircles());
    for (int i = 0; i < fast.nCircles(); ++i) {
      const CXXCircle& a = *fast.getCircle(i);
      const CXXCircle& b = *rule.getCircle(i);
      ASSERT_EQ(a.getEaten(), b.getEaten()) << trial << " " << i;
      ASSERT_EQ(a.getNNodes(), b.getNNodes()) << trial << " " << i;
      ASSERT_EQ(a.nSegments(), b.nSegments()) << trial << " " << i;
      for (int k = 0; k < a.getNNodes(); ++k) {
        // The comparison is exact on purpose: a quicker way to reject pairs may skip work, but
        // must not change a single bit of the surviving nodes or their order.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(a.getNode(k)->coord[c], b.getNode(k)->coord[c]);
      }
    }
  }
}

TEST(Circle, CopiesAndAssignmentsRepointTheirNodes) {
  CXXCircle assigned;
  assigned.theRadiusOfCircle = 9;
  // The target starts with a node and a radius of its own, so the count of 2 below also shows that
  // assignment replaces the old nodes instead of adding to them.
  assigned.addNode(CXXCircleNode(&assigned, nullptr, CXXCoord(), -1));
  const CXXCircle* crossing = nullptr;
  {
    auto h = std::make_unique<Hood>();
    h->Neighbour(4, 0, 0);
    h->Neighbour(0, 4, 0);
    h->hood.findSegments();
    crossing = h->hood.getCircle(1);
    CXXCircle copy(*h->hood.getCircle(0));
    assigned = *h->hood.getCircle(0);
    for (const CXXCircle* c : {&copy, &assigned}) {
      ASSERT_EQ(c->getNNodes(), 2);
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c->getNode(i)->circle, c);
        // Only the link to the owning circle is redirected. The link to the crossing circle still
        // leads into the hood, so it is compared here, while the hood exists, and not followed
        // later.
        EXPECT_EQ(c->getNode(i)->otherCircle, crossing);
      }
    }
  }
  // The source is gone: the nodes read only the assigned circle itself.
  EXPECT_DOUBLE_EQ(assigned.getNode(0)->circle->theRadiusOfCircle, kRoot5);
  CXXCircle moved(std::move(assigned));
  CXXCircle moveAssigned;
  moveAssigned = std::move(moved);
  ASSERT_EQ(moveAssigned.getNNodes(), 2);
  EXPECT_EQ(moveAssigned.getNode(1)->circle, &moveAssigned);
  // Self-assignment must keep the nodes and their link to this circle.
  moveAssigned = moveAssigned;
  EXPECT_EQ(moveAssigned.getNode(0)->circle, &moveAssigned);
}

// The atoms are looked up through the node's circle and that circle's parent, so a missing link at
// either step must give null. The unit radius is the offset from the centre divided by the
// circle's radius: (0, 2, 0) / 2 = (0, 1, 0).
TEST(CircleNode, DefaultsAndAtoms) {
  CXXCircleNode n;
  EXPECT_EQ(n.circle, nullptr);
  EXPECT_EQ(n.otherCircle, nullptr);
  EXPECT_EQ(n.tag, -1);
  EXPECT_EQ(n.deleted, 0);
  EXPECT_EQ(n.angle, 0.0);
  EXPECT_EQ(n.getAtomI(), nullptr);
  EXPECT_EQ(n.getAtomJ(), nullptr);
  EXPECT_EQ(n.getAtomK(), nullptr);
  EXPECT_FALSE(CXXCircleNode::shouldDelete(n));
  n.deleted = 1;
  EXPECT_TRUE(CXXCircleNode::shouldDelete(n));
  CXXCircle free;
  free.theRadiusOfCircle = 2;
  CXXCircleNode onFree(&free, nullptr, CXXCoord(0, 2, 0), 0);
  ExpectCoord(onFree.unitRadius, 0, 1, 0);
  EXPECT_EQ(onFree.getAtomI(), nullptr);  // a circle without parent
}

}  // namespace
