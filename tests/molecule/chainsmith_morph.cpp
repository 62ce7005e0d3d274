// Morphs between internal-coordinate trees: lengths, angles and torsions move linearly, torsions
// the short way across the seam, the first frame is the start and the last the end.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/geomutil.h"
#include "molecule/mmut_morph.h"
#include "tests/harness/capture.h"

namespace {

const double kPi = 3.141592653589793;
// Angles are written in degrees in the tests and stored in radians in the tree, so this factor is
// applied on the way in and divided out on the way back.
const double kDeg = kPi / 180.0;

// A chain 0-1-2-3 placed from internal coordinates: last bond `bond`, dihedral 3-2-1-0
// `torsion` degrees; `extra` adds a fifth atom on atom 3.
std::vector<Cartesian> Chain(double bond, double torsion, bool extra = false) {
  const Cartesian p0(0, 0, 0, 1), p1(1.5, 0, 0, 1);
  // Placing a point takes three earlier ones, and just two exist yet, so a fixed helper point at
  // (0, 1, 0) stands in for the third.
  const Cartesian p2 = GetCartFrom3Carts(p1, 1.5, p0, 110 * kDeg, Cartesian(0, 1, 0, 1), 0, 0);
  const Cartesian p3 = GetCartFrom3Carts(p2, bond, p1, 112 * kDeg, p0, torsion * kDeg, 0);
  std::vector<Cartesian> c = {p0, p1, p2, p3};
  // The optional atom has its own bond, angle and torsion, so its values can be told apart from
  // those of atom 3.
  if (extra) c.push_back(GetCartFrom3Carts(p3, 1.3, p2, 105 * kDeg, p1, 60 * kDeg, 0));
  return c;
}

// Builds the tree with atom 0 as its root from a neighbour list for each atom. A bond is listed
// from both of its ends, which is why the fifth atom needs an entry of its own as well as one in
// atom 3's list.
Tree TreeOf(std::vector<Cartesian> const& coords) {
  std::vector<std::vector<int> > bonds = {{1}, {0, 2}, {1, 3}, {2}};
  if (coords.size() > 4) {
    bonds[3].push_back(4);
    bonds.push_back({3});
  }
  Tree t;
  t.SetCoords(coords, 0, bonds);
  return t;
}

// Runs the morph with its printed output swallowed. A positive step count S yields S + 1 frames,
// because both ends are included.
std::vector<Tree> Morph(Tree const& a, Tree const& b, int steps) {
  CMMUTMorph morph;
  std::vector<Tree> frames;
  qeltest::Capture([&] { frames = morph.MorphTrees(a, b, steps); });
  return frames;
}

// Recomputes the positions from the tree instead of reading the stored ones, so a wrong length,
// angle or torsion in a frame shows up as a displaced atom.
void ExpectRegenerates(Tree const& t, std::vector<Cartesian> const& coords) {
  std::vector<Cartesian> all;
  qeltest::Capture([&] { all = t.GetAllCartesians(false); });
  ASSERT_EQ(all.size(), coords.size());
  for (size_t i = 0; i < coords.size(); ++i) {
    EXPECT_NEAR(LineLength(all[i], coords[i]), 0.0, 1e-9) << i;
  }
}

TEST(Morph, BondLengthsStepLinearly) {
  const std::vector<Cartesian> c1 = Chain(1.5, 60), c2 = Chain(1.7, 60);
  const Tree a = TreeOf(c1), b = TreeOf(c2);
  const std::vector<Tree> frames = Morph(a, b, 4);
  ASSERT_EQ(frames.size(), 5u);
  const double expected[] = {1.5, 1.55, 1.6, 1.65, 1.7};
  // Vertex 3 stores the bond to its parent, atom 2. The step is (1.7 - 1.5) / 4 = 0.05.
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(frames[k].vertices[3]->length, expected[k], 1e-12);
  ExpectRegenerates(frames.front(), c1);
  ExpectRegenerates(frames.back(), c2);
}

TEST(Morph, TorsionsTakeTheShortWayAcrossTheSeam) {
  struct Case {
    double from, to, step;  // degrees
  };
  // From 170 to -170 the plain difference is -340; adding 360 gives 20, or 5 for each of the four
  // steps. From 30 to 80 nothing is wrapped, and 50 / 4 = 12.5.
  const Case cases[] = {{170, -170, 5}, {-170, 170, -5}, {30, 80, 12.5}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.from);
    const std::vector<Cartesian> c1 = Chain(1.5, c.from), c2 = Chain(1.5, c.to);
    const std::vector<Tree> frames = Morph(TreeOf(c1), TreeOf(c2), 4);
    ASSERT_EQ(frames.size(), 5u);
    for (int k = 0; k < 5; ++k) {
      // Never wrapped: +170 to -170 ends at 190.
      EXPECT_NEAR(frames[k].vertices[3]->torsion / kDeg, c.from + k * c.step, 1e-9) << k;
    }
    // An end torsion of 190 degrees places the atom exactly where -170 does, so the last frame
    // still reproduces the target positions.
    ExpectRegenerates(frames.front(), c1);
    ExpectRegenerates(frames.back(), c2);
  }
}

TEST(Morph, TorsionDifferenceOfPiOrFromZero) {
  struct Case {
    double t1, t2, increment;  // radians, per step of S = 2
  };
  const Case cases[] = {
      {0.0, kPi, kPi / 2},                       // exactly pi: the plain difference
      {kPi, 0.0, -kPi / 2},
      {-3.5, 0.0, (0.0 - 6.283185307179586 + 3.5) / 2},  // t2 = 0 counts as non-negative
      {3.5, -0.5, (-0.5 + 6.283185307179586 - 3.5) / 2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.t1);
    Tree a = TreeOf(Chain(1.5, 60)), b = TreeOf(Chain(1.5, 60));
    // The torsions are written straight into the vertices because values such as -3.5 lie outside
    // the range of -pi to pi, and the tests need them unchanged.
    a.vertices[3]->torsion = c.t1;
    b.vertices[3]->torsion = c.t2;
    const std::vector<Tree> frames = Morph(a, b, 2);
    ASSERT_EQ(frames.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      // For -3.5 to 0 the increment is about -1.3916, so the last frame holds -6.2832, a full turn
      // from 0. For 3.5 to -0.5 it is about 1.1416 and ends at 5.7832, which is -0.5 plus a full
      // turn.
      EXPECT_DOUBLE_EQ(frames[k].vertices[3]->torsion, c.t1 + k * c.increment) << k;
    }
  }
}

TEST(Morph, FirstPositionsAndReferencePointsMoveLinearly) {
  // The end conformation is the start moved by a whole shift: only the first three positions
  // and the root's two reference points differ, and every frame is the start moved by k/S of it.
  const Cartesian shift(2, -1, 3, 0);
  const std::vector<Cartesian> c1 = Chain(1.5, 60);
  std::vector<Cartesian> c2 = c1;
  for (Cartesian& p : c2) p = p + shift;
  const Tree a = TreeOf(c1), b = TreeOf(c2);
  const std::vector<Tree> frames = Morph(a, b, 4);
  ASSERT_EQ(frames.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    // At k = 1 the frame has moved by (0.5, -0.25, 0.75), a quarter of the shift.
    const Cartesian moved = shift * (k / 4.0);
    TreeVertex const* const* v = frames[k].vertices.data();
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(LineLength(v[j]->coord, c1[j] + moved), 0.0, 1e-12);
    // From vertex 3 onwards the stored position stays that of the start tree. The frame's real
    // position follows from its internal coordinates, so callers should use GetAllCartesians
    // instead of reading coord.
    EXPECT_EQ(LineLength(v[3]->coord, a.vertices[3]->coord), 0.0);  // not interpolated
    EXPECT_NEAR(LineLength(v[0]->dummyX1, a.vertices[0]->dummyX1 + moved), 0.0, 1e-12);
    EXPECT_NEAR(LineLength(v[0]->dummyX2, a.vertices[0]->dummyX2 + moved), 0.0, 1e-12);
    std::vector<Cartesian> expected = c1;
    for (Cartesian& p : expected) p = p + moved;
    ExpectRegenerates(frames[k], expected);
  }
}

// The frames take their vertex count from the first tree. Its fifth vertex has no partner in the
// second and keeps its values; a fifth vertex in the second tree is ignored.
TEST(Morph, OnlyTheSharedVerticesMove) {
  for (bool firstLonger : {true, false}) {
    SCOPED_TRACE(firstLonger);
    const Tree a = TreeOf(Chain(1.5, 60, firstLonger));
    const Tree b = TreeOf(Chain(1.7, -60, !firstLonger));
    const std::vector<Tree> frames = Morph(a, b, 3);
    ASSERT_EQ(frames.size(), 4u);
    for (Tree const& f : frames) {
      ASSERT_EQ(f.vertices.size(), a.vertices.size());
      if (firstLonger) {
        EXPECT_EQ(f.vertices[4]->length, a.vertices[4]->length);
        EXPECT_EQ(f.vertices[4]->torsion, a.vertices[4]->torsion);
      }
    }
    EXPECT_NEAR(frames.back().vertices[3]->length, 1.7, 1e-12);
  }
}

TEST(Morph, StepCounts) {
  const Tree a = TreeOf(Chain(1.5, 60)), b = TreeOf(Chain(1.7, -60));
  const std::vector<Tree> one = Morph(a, b, 1);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].vertices[3]->length, a.vertices[3]->length);
  EXPECT_NEAR(one[1].vertices[3]->length, 1.7, 1e-12);
  // Zero or fewer steps yield one frame, an unchanged copy of the start, so the step size is never
  // taken from a division by 0.
  for (int steps : {0, -3}) {
    SCOPED_TRACE(steps);
    const std::vector<Tree> frames = Morph(a, b, steps);
    ASSERT_EQ(frames.size(), 1u);
    for (size_t i = 0; i < a.vertices.size(); ++i) {
      EXPECT_EQ(frames[0].vertices[i]->length, a.vertices[i]->length);
      EXPECT_EQ(frames[0].vertices[i]->torsion, a.vertices[i]->torsion);
    }
  }
}

TEST(Morph, FramesAreDeepCopies) {
  const Tree a = TreeOf(Chain(1.5, 60)), b = TreeOf(Chain(1.7, -60));
  std::vector<Tree> frames = Morph(a, b, 2);
  const double start = a.vertices[3]->length;
  // A tree holds pointers to its vertices, so a shallow copy would let this write reach the start
  // tree or the other frames.
  frames[0].vertices[3]->length = 9.0;
  EXPECT_EQ(a.vertices[3]->length, start);
  EXPECT_NE(frames[1].vertices[3], frames[2].vertices[3]);
  // The middle frame must still hold its own interpolated value, 1.5 + 0.2 / 2 = 1.6.
  EXPECT_NEAR(frames[1].vertices[3]->length, 1.6, 1e-12);
}

TEST(Morph, CartesiansGiveNoFrames) {
  CMMUTMorph morph;
  EXPECT_TRUE(morph.MorphCartesians(Chain(1.5, 60), Chain(1.7, 60), 4).empty());
  EXPECT_TRUE(morph.MorphCartesians({}, {}, 0).empty());
}

}  // namespace
