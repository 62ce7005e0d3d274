// Keeping geometry near positions: the point test, segment lists and clipped triangle indices.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "maps/clip_map_points.h"
#include "tests/maps/gridlite_support.h"

namespace {

using gridlitetest::Engine;
using gridlitetest::Grid;

TEST(GridliteClip, PointTestIsStrictAndUsesOnlyXYZ) {
  std::vector<Cartesian> const positions = {Cartesian(10, 0, 0, 1), Cartesian(0, 0, 0, 7)};
  double const r = 2.0;
  EXPECT_EQ(test_clip_pos(Cartesian(0, 2, 0, 1), positions, r), 0);  // exactly r away
  EXPECT_EQ(test_clip_pos(Cartesian(0, std::nextafter(2.0, 0.0), 0, 1), positions, r), 1);
  EXPECT_EQ(test_clip_pos(Cartesian(11, 1, 1, 99), positions, r), 1);  // the fourth value plays no part
  EXPECT_EQ(test_clip_pos(Cartesian(5, 0, 0, 1), positions, r), 0);
  EXPECT_EQ(test_clip_pos(Cartesian(0, 0, 0, 1), {}, r), 0);
}

TEST(GridliteClip, SegmentsAreKeptByTheirFirstEnd) {
  std::vector<Cartesian> const near = {Cartesian(0, 0, 0, 1)};
  struct Case {
    char const* what;
    std::vector<double> in;
    std::vector<Cartesian> positions;
    std::vector<double> out;
  };
  Case const cases[] = {
      {"one segment starting near", {0.5, 0, 0, 9, 9, 9}, near, {0.5, 0, 0, 9, 9, 9}},
      {"five values", {0.5, 0, 0, 9, 9}, near, {}},
      {"two segments starting near",
       {0.5, 0, 0, 9, 9, 9, 0, 0.5, 0, 8, 8, 8},
       near,
       {0.5, 0, 0, 9, 9, 9, 0, 0.5, 0, 8, 8, 8}},
      {"no positions", {0.5, 0, 0, 9, 9, 9}, {}, {}},
      {"near only at the second end", {9, 9, 9, 0.5, 0, 0, 0, 0, 0.5, 1, 1, 1}, near, {0, 0, 0.5, 1, 1, 1}},
      {"trailing values dropped", {0, 0, 0.5, 1, 1, 1, 0, 0}, near, {0, 0, 0.5, 1, 1, 1}},
  };
  for (Case const& c : cases) {
    std::vector<double> in = c.in;
    EXPECT_EQ(ClipMapPoints(in, c.positions, 1.0), c.out) << c.what;
    EXPECT_EQ(in, c.in) << c.what;
  }
}

// The one-cold octahedron: vertex 0 at (1, 1, 0.5) below the four equator vertices, vertex 5
// at (1, 1, 1.5) above them.
struct Octahedron {
  Grid g{3, 3, 3, 1.0f};
  Engine iso;
  Octahedron(float sign) {
    for (float& v : g.v) v *= sign;
    g.at(1, 1, 1) = 0.0f;
    iso.GenerateSurface(g.data(), 0.5f * sign, 2, 2, 2, 1.0f, 1.0f, 1.0f);
  }
};

TEST(GridliteClip, ClippedIndicesKeepTrianglesWithAllCornersNear) {
  for (float sign : {1.0f, -1.0f}) {
    Octahedron o(sign);
    ASSERT_EQ(o.iso.GetNumberOfTriangles(), 8u);
    std::unique_ptr<unsigned int[]> all(o.iso.returnIndices());
    // Near (11, 1, 0) with the origin at (10, 0, 0): vertex 0 at 0.5, the equator at 1.118,
    // vertex 5 at 1.5; radius 1.2 keeps the four triangles round vertex 0.
    std::vector<Cartesian> const positions = {Cartesian(50, 50, 50, 1), Cartesian(11, 1, 0, 1)};
    std::unique_ptr<unsigned int[]> kept(o.iso.returnClippedIndices(positions, 1.2, 10, 0, 0));
    ASSERT_EQ(o.iso.GetNumberOfClippedTriangles(), 12u);
    auto pairs = o.iso.returnTriangles();
    std::size_t k = 0;
    for (unsigned int t = 0; t < 8; ++t) {
      // Stored order from the pairs (A, B), (A, C), (C, B): A is vertex 0 or 5 by its z.
      double const az = pairs[3 * t].first.z, bz = pairs[3 * t].second.z, cz = pairs[3 * t + 1].second.z;
      bool const touches0 = az == 0.5 || bz == 0.5 || cz == 0.5;
      if (!touches0) continue;
      ASSERT_LT(k, 12u);
      // Written as (first, third, second) of the stored corners, whatever the level.
      unsigned int const stored[3] = {all[3 * t], sign > 0 ? all[3 * t + 2] : all[3 * t + 1],
                                      sign > 0 ? all[3 * t + 1] : all[3 * t + 2]};
      EXPECT_EQ(kept[k], stored[0]);
      EXPECT_EQ(kept[k + 1], stored[2]);
      EXPECT_EQ(kept[k + 2], stored[1]);
      k += 3;
    }
    EXPECT_EQ(k, 12u);
  }
}

TEST(GridliteClip, ClippedIndicesFallBackToAllIndices) {
  Octahedron o(1.0f);
  std::unique_ptr<unsigned int[]> all(o.iso.returnIndices());
  std::vector<Cartesian> const far = {Cartesian(100, 100, 100, 1)};
  std::unique_ptr<unsigned int[]> none(o.iso.returnClippedIndices(far, 1.0, 0, 0, 0));
  EXPECT_EQ(o.iso.GetNumberOfClippedTriangles(), 0u);
  // No positions: every index, count untouched.
  std::unique_ptr<unsigned int[]> noPositions(o.iso.returnClippedIndices({}, 1.0, 0, 0, 0));
  EXPECT_EQ(o.iso.GetNumberOfClippedTriangles(), 0u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(noPositions[i], all[i]) << i;

  // Five vertices or fewer: the same. Case 1 of one cell has three.
  Grid g(2, 2, 2, 1.0f);
  g.at(0, 0, 0) = 0.0f;
  Engine small;
  small.GenerateSurface(g.data(), 0.5f, 1, 1, 1, 1.0f, 1.0f, 1.0f);
  small.m_nClippedIndices = 77;
  std::unique_ptr<unsigned int[]> few(small.returnClippedIndices(far, 1.0, 0, 0, 0));
  std::unique_ptr<unsigned int[]> fewAll(small.returnIndices());
  EXPECT_EQ(small.GetNumberOfClippedTriangles(), 77u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(few[i], fewAll[i]);
}

}  // namespace
