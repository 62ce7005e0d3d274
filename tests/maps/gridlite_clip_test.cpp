// Keeping geometry near positions: the point test, segment lists and clipped triangle indices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "maps/clip_map_points.h"
#include "tests/maps/gridlite_support.h"

namespace {

using gridlitetest::Engine;
using gridlitetest::Grid;

// The answer every clipping must give for a point: some position strictly within the radius,
// by a scan of them all.
bool Scan(double x, double y, double z, std::vector<Cartesian> const& positions, double radius) {
  for (Cartesian const& q : positions) {
    double const dx = x - q.x, dy = y - q.y, dz = z - q.z;
    if (dx * dx + dy * dy + dz * dz < radius * radius) return true;
  }
  return false;
}

double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();

// Positions and test points of one clipping case.
struct ClipCase {
  std::string what;
  std::vector<Cartesian> positions;
  double radius;
  std::vector<Cartesian> points;
};

// Points about each position: at the radius exactly along the axes and the diagonal
// (1.5, 2, 0) of a radius 2.5, a rounding within and beyond, and at random.
void Around(ClipCase& c, std::mt19937& rng, int random, double spread) {
  std::uniform_real_distribution<double> offset(-spread, spread);
  double const r = std::fabs(c.radius);
  for (Cartesian const& q : c.positions) {
    for (double s : {1.0, -1.0}) {
      c.points.push_back(Cartesian(q.x + s * r, q.y, q.z, 1));
      c.points.push_back(Cartesian(q.x, q.y + s * r, q.z, 1));
      c.points.push_back(Cartesian(q.x, q.y, q.z + s * r, 1));
      c.points.push_back(Cartesian(q.x + s * 0.6 * r, q.y + 0.8 * r, q.z, 1));
      c.points.push_back(Cartesian(std::nextafter(q.x + s * r, q.x), q.y, q.z, 1));
      c.points.push_back(Cartesian(std::nextafter(q.x + s * r, s * kInf), q.y, q.z, 1));
    }
    c.points.push_back(q);
  }
  for (int i = 0; i < random && !c.positions.empty(); ++i) {
    Cartesian const& q = c.positions[std::size_t(i) % c.positions.size()];
    c.points.push_back(Cartesian(q.x + offset(rng), q.y + offset(rng), q.z + offset(rng), 1));
  }
}

std::vector<ClipCase> ClipCases() {
  std::mt19937 rng(1087);
  std::uniform_real_distribution<double> box(-20.0, 20.0);
  std::vector<ClipCase> cases;
  auto random = [&](int n, double scale, double shift) {
    std::vector<Cartesian> p;
    for (int i = 0; i < n; ++i)
      p.push_back(Cartesian(shift + scale * box(rng), shift + scale * box(rng), shift + scale * box(rng), 1));
    return p;
  };
  cases.push_back({"random positions in a box", random(2000, 1.0, 0.0), 2.5, {}});
  cases.push_back({"negative radius", random(300, 1.0, 0.0), -2.5, {}});
  cases.push_back({"radius 0", random(300, 1.0, 0.0), 0.0, {}});
  cases.push_back({"positions far apart", {}, 2.5, {}});
  for (int i = 0; i < 40; ++i)
    cases.back().positions.push_back(Cartesian((i % 2 ? 1 : -1) * 1e4 * i, 37.0 * i, (i % 3) * 5e3, 1));
  cases.push_back({"every position in one cell", {}, 2.5, {}});
  for (int i = 0; i < 200; ++i)
    cases.back().positions.push_back(Cartesian(3 + 0.001 * (i % 7), 3 - 0.002 * (i % 5), 3, 1));
  cases.push_back({"one position repeated", std::vector<Cartesian>(50, Cartesian(-7.5, 2.5, 0, 1)), 2.5, {}});
  cases.push_back({"positions on the cell boundaries", {}, 2.5, {}});
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) cases.back().positions.push_back(Cartesian(2.5 * i, 2.5 * j, 0.0, 1));
  cases.push_back({"no positions", {}, 2.5, random(500, 1.0, 0.0)});
  cases.push_back({"positions that are not finite", random(200, 1.0, 0.0), 2.5, {}});
  for (Cartesian& q : cases.back().positions)
    if (&q - cases.back().positions.data() < 100) q.y = (&q - cases.back().positions.data()) % 2 ? kNaN : kInf;
  cases.push_back({"coordinates far beyond the radius", random(200, 1e9, 1e12), 1.0, {}});
  cases.push_back({"a radius whose square overflows", random(20, 1.0, 0.0), 1e200, random(50, 1e190, 0.0)});
  cases.push_back({"a radius whose square is subnormal", random(20, 1e-158, 0.0), 1e-155, {}});
  cases.push_back({"a NaN radius", random(50, 1.0, 0.0), kNaN, {}});
  cases.push_back({"an infinite radius", random(50, 1.0, 0.0), kInf, {}});
  for (ClipCase& c : cases) {
    double const spread = c.what == "a radius whose square is subnormal" ? 1e-154 : 3.0 * std::fmin(std::fabs(c.radius), 10.0);
    Around(c, rng, 3000, std::isfinite(spread) && spread > 0 ? spread : 3.0);
  }
  // Points that are not finite, and points far away.
  for (ClipCase& c : cases)
    for (double bad : {kNaN, kInf, -kInf, 1e300, -1e300}) {
      c.points.push_back(Cartesian(bad, 0, 0, 1));
      c.points.push_back(Cartesian(0, bad, 0, 1));
      c.points.push_back(Cartesian(0, 0, bad, 1));
    }
  return cases;
}

TEST(GridliteClip, SegmentClippingGivesThePlainScansAnswer) {
  for (ClipCase const& c : ClipCases()) {
    SCOPED_TRACE(c.what);
    std::vector<double> segments, expected;
    std::size_t passing = 0;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      Cartesian const& p = c.points[i];
      double const segment[6] = {p.x, p.y, p.z, double(i), -1.0, 0.5};
      segments.insert(segments.end(), segment, segment + 6);
      bool const in = Scan(p.x, p.y, p.z, c.positions, c.radius);
      EXPECT_EQ(test_clip_pos(p, c.positions, c.radius), in ? 1 : 0) << i;
      if (in) expected.insert(expected.end(), segment, segment + 6), ++passing;
    }
    std::vector<double> const input = segments;
    std::vector<double> const kept = ClipMapPoints(segments, c.positions, c.radius);
    // Read, not changed (bit for bit: the list holds NaNs).
    ASSERT_EQ(segments.size(), input.size());
    EXPECT_EQ(std::memcmp(segments.data(), input.data(), input.size() * sizeof(double)), 0);
    ASSERT_EQ(kept.size(), expected.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
      ASSERT_TRUE(kept[i] == expected[i] || (std::isnan(kept[i]) && std::isnan(expected[i]))) << i;
    // The cases that can keep anything keep some points and drop others.
    bool const empty = c.positions.empty() || !(c.radius * c.radius > 0);
    if (empty) {
      EXPECT_EQ(passing, 0u);
    } else {
      EXPECT_GT(passing, 0u);
    }
    if (!empty && std::isfinite(c.radius * c.radius)) {
      EXPECT_LT(passing, c.points.size());
    }
  }
}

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

// Blobs on a 24^3 grid, contoured into a few thousand triangles.
struct Blobs {
  Grid g{24, 24, 24, 0.0f};
  Engine iso;
  Blobs() {
    std::mt19937 rng(108);
    std::uniform_real_distribution<double> at(2.0, 21.0);
    for (int b = 0; b < 30; ++b) {
      double const c[3] = {at(rng), at(rng), at(rng)};
      for (unsigned z = 0; z < 24; ++z)
        for (unsigned y = 0; y < 24; ++y)
          for (unsigned x = 0; x < 24; ++x) {
            double const d2 = (x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) + (z - c[2]) * (z - c[2]);
            g.at(x, y, z) += float(std::exp(-d2 / 4.0));
          }
    }
    iso.GenerateSurface(g.data(), 0.4f, 23, 23, 23, 0.7f, 0.7f, 0.7f);
  }
};

TEST(GridliteClip, ClippedIndicesGiveThePlainScansAnswer) {
  Blobs blobs;
  Engine& iso = blobs.iso;
  ASSERT_GT(iso.GetNumberOfTriangles(), 1000u);
  double const origin[3] = {-3.0, 1.5, 0.25};
  std::unique_ptr<double[]> v(iso.returnVertices(origin[0], origin[1], origin[2]));
  std::mt19937 rng(2026);
  std::uniform_real_distribution<double> box(-3.0, 16.0);
  struct Case {
    char const* what;
    std::vector<Cartesian> positions;
    double radius;
  };
  std::vector<Case> cases = {{"random positions", {}, 1.5}, {"radius 0", {}, 0.0},
                             {"positions at vertices", {}, 0.8}, {"one cell", {}, 30.0}};
  for (int i = 0; i < 400; ++i) {
    Cartesian const p(box(rng), box(rng), box(rng), 1);
    cases[0].positions.push_back(p);
    cases[1].positions.push_back(p);
  }
  // Every seventh vertex a position, so that others lie at the radius's order from them.
  for (unsigned i = 0; i < iso.GetNumberOfVertices(); i += 7)
    cases[2].positions.push_back(Cartesian(v[3 * i], v[3 * i + 1], v[3 * i + 2], 1));
  cases[3].positions = {Cartesian(4, 4, 4, 1), Cartesian(4.5, 4, 4, 1)};
  std::unique_ptr<unsigned int[]> stored(iso.returnIndices());
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    auto near = [&](unsigned int i) { return Scan(v[3 * i], v[3 * i + 1], v[3 * i + 2], c.positions, c.radius); };
    std::vector<unsigned int> expected;
    for (unsigned t = 0; t < iso.GetNumberOfTriangles(); ++t) {
      // Stored order: returnIndices swaps the last two at a positive level.
      unsigned const a = stored[3 * t], b = stored[3 * t + 2], cc = stored[3 * t + 1];
      if (near(a) && near(b) && near(cc)) expected.insert(expected.end(), {a, cc, b});
    }
    std::unique_ptr<unsigned int[]> kept(iso.returnClippedIndices(c.positions, c.radius, origin[0], origin[1], origin[2]));
    ASSERT_EQ(iso.GetNumberOfClippedTriangles(), expected.size());
    EXPECT_EQ(std::vector<unsigned int>(kept.get(), kept.get() + expected.size()), expected);
    if (c.radius > 0) {
      EXPECT_GT(expected.size(), 0u);
    }
    if (c.radius < 10) {
      EXPECT_LT(expected.size(), 3u * iso.GetNumberOfTriangles());
    }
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


// A position one rounding below a cell boundary (or one above it) and a point just within the
// radius on the far side: the cell arithmetic puts the point two cells from the position
// unless the cells are a little wider than the radius. The bins' origin is the first
// position's coordinate; the point differs from the second position along x alone.
TEST(GridliteClip, APositionOneRoundingFromACellBoundaryStillKeepsItsPoint) {
  struct Case {
    double radius, origin, position;
  };
  Case const cases[] = {
      // The position one rounding below the boundary, the point past the next one.
      {1.3, -3.7, 6.699999999999999},
      {3.3, -55.5, -15.900000000000002},
      {2.7, -55.5, -14.999999999999996},
      // The position one rounding above the boundary, the point below the one before.
      {0.7, 12.345, 31.244999999999997},
      {0.1, -3.7, 0.19999999999999954},
  };
  for (Case const& c : cases) {
    for (double sign : {1.0, -1.0}) {
      // The farthest point along x whose squared distance stays below the radius's.
      double x = c.position + sign * c.radius;
      while (!((x - c.position) * (x - c.position) < c.radius * c.radius)) x = std::nextafter(x, c.position);
      SCOPED_TRACE(std::to_string(c.radius) + " " + std::to_string(c.origin) + " " + std::to_string(sign));
      std::vector<Cartesian> const positions = {Cartesian(c.origin, 2.0, -1.0, 1), Cartesian(c.position, 2.0, -1.0, 1)};
      Cartesian const point(x, 2.0, -1.0, 1);
      ASSERT_EQ(test_clip_pos(point, positions, c.radius), 1);
      std::vector<double> segment = {x, 2.0, -1.0, 0.0, 0.0, 0.0};
      EXPECT_EQ(ClipMapPoints(segment, positions, c.radius), segment);
    }
  }
}

}  // namespace
