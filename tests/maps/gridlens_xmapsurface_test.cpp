#include <gtest/gtest.h>

#include <clipper/clipper.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/plane.h"
#include "maps/CXMapIsoSurface.h"
#include "maps/clip_map_points.h"
#include "tests/harness/capture.h"

namespace {

const double kPi = 3.14159265358979323846;
using Engine = CXMapIsoSurface<float>;

// A map of the space group, cell and sampling whose value at a point is f of its fractional
// coordinates (f must honour the symmetry).
clipper::Xmap<float> MakeMap(const char* group, const clipper::Cell_descr& cell, int nu, int nv, int nw,
                             const std::function<double(const clipper::Coord_frac&)>& f) {
  clipper::Xmap<float> map(clipper::Spacegroup(clipper::Spgr_descr(group)), clipper::Cell(cell),
                           clipper::Grid_sampling(nu, nv, nw));
  for (clipper::Xmap<float>::Map_reference_index ix = map.first(); !ix.last(); ix.next())
    map[ix] = static_cast<float>(f(ix.coord().coord_frac(map.grid_sampling())));
  return map;
}

// The orthogonal distance from fractional point p to the nearest lattice copy of c.
double Distance(const clipper::Cell& cell, const clipper::Coord_frac& p, const clipper::Coord_frac& c) {
  clipper::Coord_frac d = p - c;
  d = clipper::Coord_frac(d.u() - std::rint(d.u()), d.v() - std::rint(d.v()), d.w() - std::rint(d.w()));
  return std::sqrt(d.lengthsq(cell));
}

struct Point {
  double x, y, z;
};
std::vector<Point> Points(const double* xyz, std::size_t n) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < n; i++) out.push_back({xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]});
  return out;
}
std::vector<Point> Points(const std::vector<double>& xyz) { return Points(xyz.data(), xyz.size() / 3); }
double Length(const Point& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }
Point Minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A ball of density d^2 about the cell's middle, contoured at r^2: a sphere of radius r.
struct Ball {
  clipper::Cell cell;
  clipper::Xmap<float> map;
  Point centre;
  Ball(const clipper::Cell_descr& descr, int n[3], double sign = 1.0) : cell(descr) {
    const clipper::Coord_frac middle(0.5, 0.5, 0.5);
    map = MakeMap("P 1", descr, n[0], n[1], n[2], [&](const clipper::Coord_frac& f) {
      const double d = Distance(cell, f, middle);
      return sign * d * d;
    });
    const clipper::Coord_orth c = middle.coord_orth(cell);
    centre = {c.x(), c.y(), c.z()};
  }
  Cartesian Centre() const { return Cartesian(centre.x, centre.y, centre.z, 1.0); }
};

TEST(XMapContouring, SphereNormalsAreUnitAndRadialInOrthogonalSpace) {
  struct Case {
    clipper::Cell_descr cell;
    int n[3];
  } cases[] = {
      // Steps of 1, 1.33 and 1.67 A from the cell; then a monoclinic cell.
      {clipper::Cell_descr(30, 40, 50), {30, 30, 30}},
      {clipper::Cell_descr(30, 40, 50, 90, 110, 90), {30, 30, 30}},
      // Steps of 1.33, 1 and 0.8 A from the sampling alone.
      {clipper::Cell_descr(40, 40, 40), {30, 40, 50}},
  };
  for (Case& c : cases) {
    const clipper::Cell_descr& descr = c.cell;
    SCOPED_TRACE(descr.format());
    Ball ball(descr, c.n);
    Engine engine;
    Plane plane(1, 0, 0, 0);
    const double r = 8.0;
    engine.GenerateSurface_from_Xmap(ball.map, float(r * r), 11.0f, ball.Centre(), 0, plane, 0.8);
    ASSERT_GT(engine.GetNumberOfTriangles(), 100u);
    double* vertices = engine.returnVertices();
    double* normals = engine.returnNormals_new();
    const std::vector<Point> v = Points(vertices, engine.GetNumberOfVertices());
    const std::vector<Point> nn = Points(normals, engine.GetNumberOfVertices());
    double worst = 1.0;
    for (std::size_t i = 0; i < v.size(); i++) {
      const Point radial = Minus(v[i], ball.centre);
      const double d = Length(radial);
      EXPECT_NEAR(d, r, 0.15) << i;
      EXPECT_NEAR(Length(nn[i]), 1.0, 1e-9) << i;
      // Density grows outwards, so at a positive level the normals point inwards, down the
      // gradient's opposite, as the base engine turns them.
      const double dot = -(nn[i].x * radial.x + nn[i].y * radial.y + nn[i].z * radial.z) / d;
      worst = std::min(worst, dot);
    }
    EXPECT_GT(worst, 0.985);
    delete[] vertices;
    delete[] normals;
  }
}

TEST(XMapContouring, BoxAcrossTheCellCornerTakesValuesThroughSymmetry) {
  // P 21 in a 20 A cube: Gaussian blobs at (1, 0, 1) A and at its screw mate (-1, 10, -1) A.
  const clipper::Cell cell(clipper::Cell_descr(20, 20, 20));
  const clipper::Coord_frac blob(0.05, 0.0, 0.05), mate(-0.05, 0.5, -0.05);
  const double sigma = 1.5;
  clipper::Xmap<float> map = MakeMap("P 1 21 1", cell, 20, 20, 20, [&](const clipper::Coord_frac& f) {
    double sum = 0;
    for (const clipper::Coord_frac& c : {blob, mate}) {
      const double d = Distance(cell, f, c);
      sum += std::exp(-d * d / (2 * sigma * sigma));
    }
    return sum;
  });
  Engine engine;
  Plane plane(0, 0, 1, 0);
  engine.GenerateSurface_from_Xmap(map, 0.5f, 4.0f, Cartesian(0, 0, 0, 1), 0, plane, 0.8);
  EXPECT_EQ(engine.box.min().format(), clipper::Coord_grid(-4, -4, -4).format());
  EXPECT_EQ(engine.box.max().format(), clipper::Coord_grid(4, 4, 4).format());
  ASSERT_GT(engine.GetNumberOfVertices(), 20u);
  double* vertices = engine.returnVertices();
  const double expected = sigma * std::sqrt(2 * std::log(2.0));
  int below = 0;
  for (const Point& p : Points(vertices, engine.GetNumberOfVertices())) {
    EXPECT_NEAR(Length(Minus(p, {1, 0, 1})), expected, 0.1);
    below += p.x < 0 && p.y < 0 && p.z < 0;
  }
  EXPECT_GT(below, 0);
  delete[] vertices;

  // The wire of the same ball, in orthogonal A too.
  engine.GenerateSurface_from_Xmap(map, 0.5f, 4.0f, Cartesian(0, 0, 0, 1), 1, plane, 0.8);
  const std::vector<double> wire = engine.GetChickenVertices();
  ASSERT_GT(wire.size(), 60u);
  for (const Point& p : Points(wire)) EXPECT_NEAR(Length(Minus(p, {1, 0, 1})), expected, 0.1);
}

TEST(XMapContouring, BoxCornersRoundHalvesToEven) {
  clipper::Xmap<float> map = MakeMap("P 1", clipper::Cell_descr(8, 8, 8), 8, 8, 8,
                                     [](const clipper::Coord_frac&) { return 0.0; });
  Engine engine;
  Plane plane(1, 0, 0, 0);
  // Along w, (4.5 - 2) grid units round to 2 and 6.5 to 6; (5.5 - 2) to 4 and 7.5 to 8.
  struct Case {
    double z;
    int first, last;
  } const cases[] = {{4.5, 2, 6}, {5.5, 4, 8}};
  for (const Case& c : cases) {
    engine.GenerateSurface_from_Xmap(map, 0.5f, 2.0f, Cartesian(0, 0, c.z, 1), 0, plane, 0.8);
    EXPECT_EQ(engine.box.min().format(), clipper::Coord_grid(-2, -2, c.first).format());
    EXPECT_EQ(engine.box.max().format(), clipper::Coord_grid(2, 2, c.last).format());
  }
  EXPECT_EQ(engine.box.nw(), 5);
}

// 2 cos(2 pi x / a) in a 20 A cube sampled 40 times, contoured on planes z = const.
struct Wave {
  clipper::Xmap<float> map = MakeMap("P 1", clipper::Cell_descr(20, 20, 20), 40, 40, 40,
                                     [](const clipper::Coord_frac& f) { return 2 * std::cos(2 * kPi * f.u()); });
  static double At(const Point& p) { return 2 * std::cos(2 * kPi * p.x / 20); }
  Plane plane{0, 0, 1, 123};  // D is not used
  Cartesian centre{10, 10, 10, 1};
};

TEST(XMapContouring, PlaneContoursFromZeroToTheLevel) {
  Wave wave;
  struct Case {
    float level;
    std::vector<double> levels;
  } const cases[] = {{1.2f, {0.0}}, {-1.2f, {-1.2}}, {0.5f, {}}, {1.7f, {0.0, 0.85}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Engine engine;
    engine.GenerateSurface_from_Xmap(wave.map, c.level, 8.0f, wave.centre, 2, wave.plane, 0.8);
    const std::vector<Point> points = Points(engine.GetChickenVertices());
    if (c.levels.empty()) {
      EXPECT_TRUE(points.empty());
      continue;
    }
    ASSERT_FALSE(points.empty());
    std::vector<int> seen(c.levels.size(), 0);
    for (const Point& p : points) {
      // Box grid 4 .. 36 along z: the plane passes through point 33 / 2 of it, z = 10.25 A.
      EXPECT_NEAR(p.z, 10.25, 1e-5);
      bool on = false;
      for (std::size_t k = 0; k < c.levels.size(); k++)
        if (std::fabs(Wave::At(p) - c.levels[k]) < 0.02) on = true, seen[k]++;
      EXPECT_TRUE(on) << p.x << " " << p.y << " " << Wave::At(p);
    }
    for (int s : seen) EXPECT_GT(s, 0);
  }
}

TEST(XMapContouring, SectionPlanePassesThroughHalfTheBoxPointCounts) {
  // sin 2 pi u + sin 2 pi v + sin 2 pi w in a 20 x 30 x 25 A cell sampled 40 times; the box of
  // radius 8 A about the middle runs over grid points 4..36, 9..31 and 7..33 (33, 23, 27
  // points), so its half counts lie at grid 20.5 on every axis.
  const clipper::Cell_descr descr(20, 30, 25);
  clipper::Xmap<float> map = MakeMap("P 1", descr, 40, 40, 40, [](const clipper::Coord_frac& f) {
    return std::sin(2 * kPi * f.u()) + std::sin(2 * kPi * f.v()) + std::sin(2 * kPi * f.w());
  });
  struct Case {
    Plane plane;
    int axis;
    double at;  // A along the axis
  } cases[] = {
      {Plane(1, 0, 0, 5), 0, 20.5 / 40 * 20},
      {Plane(0, 1, 0, 5), 1, 20.5 / 40 * 30},
      {Plane(0, 0, 3, -7), 2, 20.5 / 40 * 25},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.axis);
    for (int type : {2, 3}) {
      Engine engine;
      engine.GenerateSurface_from_Xmap(map, 1.2f, 8.0f, Cartesian(10, 15, 12.5, 1), type, c.plane, 0.8);
      EXPECT_EQ(engine.box.min().format(), clipper::Coord_grid(4, 9, 7).format());
      EXPECT_EQ(engine.box.max().format(), clipper::Coord_grid(36, 31, 33).format());
      std::vector<Point> points = Points(engine.GetChickenVertices());
      for (const std::vector<double>& band : engine.GetMaskVertices()) {
        const std::vector<Point> corners = Points(band);
        points.insert(points.end(), corners.begin(), corners.end());
      }
      ASSERT_GT(points.size(), 20u) << type;
      for (const Point& p : points) {
        const double along[3] = {p.x, p.y, p.z};
        EXPECT_NEAR(along[c.axis], c.at, 1e-5) << type;
      }
    }
  }
}

TEST(XMapContouring, MaskBandsAcrossPlusMinusTheLevel) {
  Wave wave;
  struct Case {
    float level;
    std::vector<double> edges;  // band k holds values in (edges[k], edges[k + 1]]
  } const cases[] = {{1.2f, {-1.2, -0.4, 0.4, 1.2}}, {0.5f, {-0.5, 0.5}}, {-0.5f, {-0.5, 0.5}}, {0.0f, {0.0, 0.0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Engine engine;
    engine.GenerateSurface_from_Xmap(wave.map, c.level, 8.0f, wave.centre, 3, wave.plane, 0.8);
    const std::vector<std::vector<double> > bands = engine.GetMaskVertices();
    ASSERT_EQ(bands.size(), c.edges.size() - 1);
    for (std::size_t k = 0; k < bands.size(); k++) {
      const bool empty = c.edges[k] == c.edges[k + 1];
      EXPECT_EQ(bands[k].empty(), empty) << k;
      ASSERT_EQ(bands[k].size() % 12, 0u);
      for (std::size_t q = 0; q < bands[k].size(); q += 12) {
        const Point first{bands[k][q], bands[k][q + 1], bands[k][q + 2]};
        EXPECT_NEAR(first.z, 10.25, 1e-5);
        EXPECT_GT(Wave::At(first), c.edges[k] - 0.02) << k;
        EXPECT_LE(Wave::At(first), c.edges[k + 1] + 0.02) << k;
      }
    }
  }
}

TEST(XMapContouring, RadiusZeroAndBadRadiiGiveOnePointAndNothing) {
  Wave wave;
  for (float radius : {0.0f, -3.0f, NAN, INFINITY}) {
    SCOPED_TRACE(radius);
    for (int type : {0, 1, 2, 3}) {
      Engine engine;
      // Counted as 0, not refused.
      const qeltest::Captured got = qeltest::Capture([&] {
        engine.GenerateSurface_from_Xmap(wave.map, 1.2f, radius, wave.centre, type, wave.plane, 0.8);
      });
      EXPECT_EQ(got.out.find("Contouring box"), std::string::npos) << got.out;
      EXPECT_EQ(engine.box.nu() * engine.box.nv() * engine.box.nw(), 1);
      EXPECT_EQ(engine.box.min().format(), clipper::Coord_grid(20, 20, 20).format());
      EXPECT_EQ(engine.GetNumberOfTriangles(), 0u);
      EXPECT_TRUE(engine.GetChickenVertices().empty());
      for (const std::vector<double>& band : engine.GetMaskVertices()) EXPECT_TRUE(band.empty());
    }
  }
}

TEST(XMapContouring, RefusedBoxesAndStepsContourNothing) {
  Wave wave;
  struct Case {
    float level, radius;
    int type;
    double step;
    std::string line;
  } const cases[] = {
      {1.2f, 1e6f, 0, 0.8, "Contouring box too large: "},
      {1.2f, 110.0f, 1, 0.8, "Contouring box too large: 85766121\n"},  // 441^3 points
      {1.2f, 8.0f, 2, 0.0, "Contour level step not above 0: 0\n"},
      {1.2f, 8.0f, 3, -0.8, "Contour level step not above 0: -0.8\n"},
      {1.2f, 8.0f, 3, NAN, "Contour level step not above 0: nan\n"},
      {1.2f, 8.0f, 2, 1e-5, "Too many contour levels: 120000\n"},
      {1.2f, 8.0f, 3, 1e-5, "Too many contour levels: 120000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Results of an earlier call of each kind go.
    for (int earlier : {0, 1, 3}) {
      SCOPED_TRACE(earlier);
      Engine engine;
      engine.GenerateSurface_from_Xmap(wave.map, 1.2f, 8.0f, wave.centre, earlier, wave.plane, 0.8);
      std::size_t masked = 0;
      for (const std::vector<double>& band : engine.GetMaskVertices()) masked += band.size();
      ASSERT_GT(engine.GetNumberOfTriangles() + engine.GetChickenVertices().size() + masked, 0u);
      const qeltest::Captured got = qeltest::Capture([&] {
        engine.GenerateSurface_from_Xmap(wave.map, c.level, c.radius, wave.centre, c.type, wave.plane, c.step);
      });
      EXPECT_EQ(got.out.rfind(c.line, 0), 0u) << got.out;
      EXPECT_EQ(got.out.find('\n'), got.out.size() - 1);
      EXPECT_EQ(engine.GetNumberOfTriangles(), 0u);
      EXPECT_EQ(engine.GetNumberOfVertices(), 0u);
      EXPECT_TRUE(engine.GetChickenVertices().empty());
      EXPECT_TRUE(engine.GetMaskVertices().empty());
    }
  }
  // 10,000 levels are still made.
  Engine engine;
  const qeltest::Captured got = qeltest::Capture([&] {
    engine.GenerateSurface_from_Xmap(wave.map, 1.220703125f, 2.0f, wave.centre, 3, wave.plane, 1.220703125e-4);
  });
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(engine.GetMaskVertices().size(), 20001u);
  // A centre beyond the grid's coordinates.
  const qeltest::Captured off = qeltest::Capture([&] {
    engine.GenerateSurface_from_Xmap(wave.map, 1.0f, 2.0f, Cartesian(1e20, 0, 0, 1), 0, wave.plane, 0.8);
  });
  EXPECT_EQ(off.out.rfind("Contouring box outside the grid: ", 0), 0u) << off.out;
}

// The held-box wire counts the points it makes against the cap, not the radius box's: a radius
// box of 441^3 points is drawn around a small held box, and refused when the held box is the
// whole radius box; a radius box whose planes alone pass the cap is refused whatever is held.
TEST(XMapContouring, TheHeldBoxWireCapsThePointsItMakes) {
  Wave wave;
  // Atoms by the wave's level plane x = 2.95 A (grid point 5.9).
  const std::vector<Cartesian> atoms = {{3, 10, 10, 1}, {2, 10.5, 9.5, 1}, {4, 9, 11, 1}};
  const clipper::Grid_range small(clipper::Coord_grid(-4, 10, 10), clipper::Coord_grid(16, 30, 30));
  const clipper::Grid_range whole(clipper::Coord_grid(-200, -200, -200), clipper::Coord_grid(240, 240, 240));
  struct Case {
    const char* what;
    float radius;
    const clipper::Grid_range& held;
    std::string line;  // empty: drawn
  } const cases[] = {
      {"a held box inside a radius box past the cap", 110.0f, small, ""},
      {"the held box the whole radius box", 110.0f, whole, "Contouring box too large: 85766121\n"},
      {"the radius box's planes past the cap", 4200.0f, small, "Contouring box too large: 282273601\n"},  // 16801^2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    const qeltest::Captured got = qeltest::Capture([&] {
      engine.GenerateChickenWire_from_Xmap(wave.map, 1.2f, c.radius, wave.centre, c.held, atoms, 2.5);
    });
    EXPECT_EQ(got.out, c.line);
    std::vector<double> made = engine.GetChickenVertices();
    const std::vector<double> wire = ClipMapPoints(made, atoms, 2.5);
    if (!c.line.empty()) {
      EXPECT_TRUE(engine.GetChickenVertices().empty());
      continue;
    }
    // The wire near the atoms is the one a radius box within the cap gives there.
    Engine within;
    within.GenerateChickenWire_from_Xmap(wave.map, 1.2f, 8.0f, wave.centre, c.held, atoms, 2.5);
    std::vector<double> near = within.GetChickenVertices();
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.size(), ClipMapPoints(near, atoms, 2.5).size());
    // The radius form of the same box still refuses it.
    Engine radius_form;
    Plane plane(1, 0, 0, 0);
    const qeltest::Captured refused = qeltest::Capture([&] {
      radius_form.GenerateSurface_from_Xmap(wave.map, 1.2f, c.radius, wave.centre, 1, plane, 0.8);
    });
    EXPECT_EQ(refused.out, "Contouring box too large: 85766121\n");
  }
}

// Whichever two axes the plane past the cap spans, the held-box wire is refused: in a cell sampled
// 4 times along the third axis the radius box is 8401 x 8401 x 841 points round a small held box.
TEST(XMapContouring, TheHeldBoxWireCapsEachPlaneOfTheRadiusBox) {
  const std::vector<Cartesian> atoms = {{10, 10, 10, 1}};
  const clipper::Grid_range small(clipper::Coord_grid(-4, -4, -4), clipper::Coord_grid(16, 16, 16));
  const int samplings[3][3] = {{4, 40, 40}, {40, 4, 40}, {40, 40, 4}};
  for (const auto& n : samplings) {
    SCOPED_TRACE(std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(n[2]));
    clipper::Xmap<float> map = MakeMap("P 1", clipper::Cell_descr(20, 20, 20), n[0], n[1], n[2],
                                       [](const clipper::Coord_frac& f) { return 2 * std::cos(2 * kPi * f.u()); });
    Engine engine;
    const qeltest::Captured got = qeltest::Capture([&] {
      engine.GenerateChickenWire_from_Xmap(map, 1.2f, 2100.0f, Cartesian(10, 10, 10, 1), small, atoms, 2.5);
    });
    EXPECT_EQ(got.out, "Contouring box too large: 70576801\n");  // 8401^2
    EXPECT_TRUE(engine.GetChickenVertices().empty());
  }
}

TEST(XMapContouring, ClippingKeepsTrianglesWithOneNearCorner) {
  int n[3] = {30, 30, 30};
  for (double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    Ball ball(clipper::Cell_descr(30, 30, 30), n, sign);
    Engine engine;
    Plane plane(1, 0, 0, 0);
    engine.GenerateSurface_from_Xmap(ball.map, float(sign * 25), 7.0f, ball.Centre(), 0, plane, 0.8);
    const unsigned int triangles = engine.GetNumberOfTriangles();
    ASSERT_GT(triangles, 50u);
    double* v = engine.returnVertices();
    unsigned int* all = engine.returnIndices();
    std::vector<Cartesian> positions = {Cartesian(ball.centre.x + 5, ball.centre.y, ball.centre.z, 1)};
    const double radius = 1.5;
    unsigned int* kept = engine.returnClippedIndices(positions, radius);
    auto near = [&](unsigned int i) {
      const Point d = Minus({v[3 * i], v[3 * i + 1], v[3 * i + 2]}, {positions[0].x, positions[0].y, positions[0].z});
      return d.x * d.x + d.y * d.y + d.z * d.z < radius * radius;
    };
    std::vector<std::vector<unsigned int> > expected;
    bool partial = false;
    for (unsigned int t = 0; t < triangles; t++) {
      // Stored order: returnIndices swaps the last two at a positive level only.
      const unsigned int a = all[3 * t], b = sign > 0 ? all[3 * t + 2] : all[3 * t + 1],
                         c = sign > 0 ? all[3 * t + 1] : all[3 * t + 2];
      const int count = near(a) + near(b) + near(c);
      if (count > 0) expected.push_back({a, c, b});
      partial = partial || (count > 0 && count < 3);
    }
    EXPECT_TRUE(partial);
    ASSERT_EQ(engine.GetNumberOfClippedTriangles(), expected.size());
    for (std::size_t t = 0; t < expected.size(); t++)
      EXPECT_EQ(std::vector<unsigned int>(kept + 3 * t, kept + 3 * t + 3), expected[t]) << t;
    // Without positions every triangle comes back, and the count is reset.
    std::vector<Cartesian> none;
    unsigned int* again = engine.returnClippedIndices(none, radius);
    EXPECT_EQ(engine.GetNumberOfClippedTriangles(), triangles);
    for (unsigned int i = 0; i < 3 * triangles; i++) EXPECT_EQ(again[i], all[i]);
    // Edges of the triangles in orthogonal A.
    const auto pairs = engine.returnTriangles();
    ASSERT_EQ(pairs.size(), 3u * triangles);
    EXPECT_DOUBLE_EQ(pairs[0].first.x, v[3 * all[0]]);
    EXPECT_NEAR(Length(Minus({pairs[2].second.x, pairs[2].second.y, pairs[2].second.z}, ball.centre)), 5.0, 0.15);
    delete[] v;
    delete[] all;
    delete[] kept;
    delete[] again;
  }
}

TEST(XMapContouring, ClippingAgainstManyPositionsGivesThePlainScansAnswer) {
  int n[3] = {40, 40, 40};
  Ball ball(clipper::Cell_descr(30, 30, 30), n);
  Engine engine;
  Plane plane(1, 0, 0, 0);
  engine.GenerateSurface_from_Xmap(ball.map, 64.0f, 10.0f, ball.Centre(), 0, plane, 0.8);
  const unsigned int triangles = engine.GetNumberOfTriangles();
  ASSERT_GT(triangles, 1000u);
  std::unique_ptr<double[]> v(engine.returnVertices());
  std::unique_ptr<unsigned int[]> all(engine.returnIndices());
  std::mt19937 rng(1088);
  std::uniform_real_distribution<double> offset(-9.0, 9.0);
  struct Case {
    const char* what;
    std::vector<Cartesian> positions;
    double radius;
  };
  std::vector<Case> cases = {{"random positions", {}, 1.2}, {"radius 0", {}, 0.0},
                             {"positions at vertices", {}, 0.9}, {"far away", {}, 2.0}};
  for (int i = 0; i < 300; i++) {
    const Cartesian p(ball.centre.x + offset(rng), ball.centre.y + offset(rng), ball.centre.z + offset(rng), 1);
    cases[0].positions.push_back(p);
    cases[1].positions.push_back(p);
  }
  for (unsigned int i = 0; i < engine.GetNumberOfVertices(); i += 11)
    cases[2].positions.push_back(Cartesian(v[3 * i], v[3 * i + 1], v[3 * i + 2], 1));
  cases[3].positions = {Cartesian(1e5, -1e5, 0, 1), Cartesian(-1e5, 0, 3e4, 1)};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto near = [&](unsigned int i) {
      for (const Cartesian& q : c.positions) {
        const double dx = v[3 * i] - q.x, dy = v[3 * i + 1] - q.y, dz = v[3 * i + 2] - q.z;
        if (dx * dx + dy * dy + dz * dz < c.radius * c.radius) return true;
      }
      return false;
    };
    std::vector<unsigned int> expected;
    for (unsigned int t = 0; t < triangles; t++) {
      // Stored order: returnIndices swaps the last two at a positive level.
      const unsigned int a = all[3 * t], b = all[3 * t + 2], cc = all[3 * t + 1];
      if (near(a) || near(b) || near(cc)) expected.insert(expected.end(), {a, cc, b});
    }
    std::unique_ptr<unsigned int[]> kept(engine.returnClippedIndices(c.positions, c.radius));
    ASSERT_EQ(3u * engine.GetNumberOfClippedTriangles(), expected.size());
    EXPECT_EQ(std::vector<unsigned int>(kept.get(), kept.get() + expected.size()), expected);
    if (c.radius > 0 && c.positions[0].x < 1e4) {
      EXPECT_GT(expected.size(), 0u);
    }
    EXPECT_LT(expected.size(), 3u * triangles);
  }
}

TEST(XMapContouring, FiveVerticesOrFewerAreNeverClipped) {
  // One point above the level, at the box's first corner: one triangle of three vertices.
  clipper::Xmap<float> map = MakeMap("P 1", clipper::Cell_descr(8, 8, 8), 8, 8, 8, [](const clipper::Coord_frac& f) {
    return std::fabs(f.u() - 0.5) < 1e-6 && std::fabs(f.v() - 0.5) < 1e-6 && std::fabs(f.w() - 0.5) < 1e-6 ? 1.0 : 0.0;
  });
  Engine engine;
  Plane plane(1, 0, 0, 0);
  engine.GenerateSurface_from_Xmap(map, 0.5f, 2.0f, Cartesian(6, 6, 6, 1), 0, plane, 0.8);
  ASSERT_EQ(engine.GetNumberOfVertices(), 3u);
  ASSERT_EQ(engine.GetNumberOfTriangles(), 1u);
  std::vector<Cartesian> far = {Cartesian(-100, -100, -100, 1)};
  unsigned int* kept = engine.returnClippedIndices(far, 1.0);
  EXPECT_EQ(engine.GetNumberOfClippedTriangles(), 1u);
  delete[] kept;
  double* v = engine.returnVertices();
  // Half way from (4, 4, 4) A along each axis.
  for (const Point& p : Points(v, 3)) EXPECT_NEAR(Length(Minus(p, {4, 4, 4})), 0.5, 1e-6);
  delete[] v;
}


// Atoms strung about a point of the cell given in fractional coordinates, each a blob of density
// with all its symmetry mates, over a background of blobs elsewhere that the atoms' lines run
// into.
struct Crystal {
  clipper::Xmap<float> map;
  std::vector<Cartesian> atoms;
  Crystal(const char* group, const clipper::Cell_descr& descr, int nu, int nv, int nw, const clipper::Coord_frac& at,
          unsigned seed) {
    map = clipper::Xmap<float>(clipper::Spacegroup(clipper::Spgr_descr(group)), clipper::Cell(descr),
                               clipper::Grid_sampling(nu, nv, nw));
    map = 0.0f;
    const clipper::Cell& cell = map.cell();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<clipper::Coord_orth> blobs;
    const clipper::Coord_orth centre = at.coord_orth(cell);
    clipper::Coord_orth walk = centre;
    for (int i = 0; i < 80; i++) {
      walk = walk + clipper::Coord_orth(uniform(rng) * 3 - 1.5, uniform(rng) * 3 - 1.5, uniform(rng) * 3 - 1.5);
      atoms.push_back(Cartesian(walk.x(), walk.y(), walk.z(), 1.0));
      blobs.push_back(walk);
    }
    for (int i = 0; i < 150; i++)
      blobs.push_back(clipper::Coord_frac(uniform(rng), uniform(rng), uniform(rng)).coord_orth(cell));
    const clipper::Grid_sampling& g = map.grid_sampling();
    const int span = 6;
    for (const clipper::Coord_orth& b : blobs) {
      const clipper::Coord_grid c = b.coord_frac(cell).coord_grid(g);
      for (int u = -span; u <= span; u++)
        for (int v = -span; v <= span; v++)
          for (int w = -span; w <= span; w++) {
            const clipper::Coord_grid p(c.u() + u, c.v() + v, c.w() + w);
            const double d2 = (p.coord_frac(g).coord_orth(cell) - b).lengthsq();
            map.set_data(p, map.get_data(p) + static_cast<float>(std::exp(-d2 / 2.0)));
          }
    }
  }
};

// The grid box of the atoms' fractional bounding box widened by the clip's reach and a grid edge
// (3 A at least) square to the cell's faces, and `beyond` points more (one as the main job holds
// it; none leaves the points within reach and an edge of an atom on the box's faces).
clipper::Grid_range HeldAround(const clipper::Xmap<float>& map, const std::vector<Cartesian>& atoms,
                               double reach_of_clip = 2.5, int beyond = 1) {
  const clipper::Cell& cell = map.cell();
  const clipper::Grid_sampling& g = map.grid_sampling();
  const double margin =
      std::max(3.0, reach_of_clip + std::max({cell.a() / g.nu(), cell.b() / g.nv(), cell.c() / g.nw()}) + 0.01);
  const clipper::Mat33<> frac = map.cell().matrix_frac();
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (const Cartesian& a : atoms) {
    const clipper::Vec3<> f = frac * clipper::Vec3<>(a.x, a.y, a.z);
    for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], f[k]), hi[k] = std::max(hi[k], f[k]);
  }
  const int n[3] = {map.grid_sampling().nu(), map.grid_sampling().nv(), map.grid_sampling().nw()};
  int low[3], high[3];
  for (int k = 0; k < 3; k++) {
    const double reach = margin * std::sqrt(frac(k, 0) * frac(k, 0) + frac(k, 1) * frac(k, 1) + frac(k, 2) * frac(k, 2));
    low[k] = static_cast<int>(std::floor((lo[k] - reach) * n[k])) - beyond;
    high[k] = static_cast<int>(std::ceil((hi[k] + reach) * n[k])) + beyond;
  }
  return clipper::Grid_range(clipper::Coord_grid(low[0], low[1], low[2]), clipper::Coord_grid(high[0], high[1], high[2]));
}

// The wire of a box held round the atoms, clipped to them, is the radius box's clipped wire
// segment for segment, in a trigonal cell (gamma 120 degrees) with the atoms across a cell edge
// and a corner, in a triclinic one and in a rectangular one; while only a part of the radius
// box's wire is traced.
TEST(XMapContouring, TheHeldBoxsClippedWireIsTheRadiusBoxs) {
  struct Case {
    const char* what;
    const char* group;
    clipper::Cell_descr cell;
    int n[3];
    clipper::Coord_frac at;
    float level;
  };
  const Case cases[] = {
      {"P 31 2 1 across an edge", "P 31 2 1", {40, 40, 36, 90, 90, 120}, {48, 48, 42}, {0.98, 0.02, 0.5}, 0.5f},
      {"P 31 2 1 at a corner", "P 31 2 1", {40, 40, 36, 90, 90, 120}, {48, 48, 42}, {0.01, 0.99, 0.99}, 0.3f},
      {"P 1 triclinic", "P 1", {34, 38, 36, 72, 78, 64}, {40, 44, 42}, {0.5, 0.02, 0.6}, 0.5f},
      {"P 1 rectangular", "P 1", {34, 38, 36, 90, 90, 90}, {40, 44, 42}, {0.5, 0.5, 0.5}, 0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Crystal crystal(c.group, c.cell, c.n[0], c.n[1], c.n[2], c.at, 118);
    const Cartesian centre = crystal.atoms[crystal.atoms.size() / 2];
    Plane plane(1, 0, 0, 0);
    for (float radius : {14.0f, 19.5f}) {
      SCOPED_TRACE(radius);
      Engine whole;
      whole.GenerateSurface_from_Xmap(crystal.map, c.level, radius, centre, 1, plane, 0.8);
      std::vector<double> all = whole.GetChickenVertices();
      Engine held;
      held.GenerateChickenWire_from_Xmap(crystal.map, c.level, radius, centre, HeldAround(crystal.map, crystal.atoms),
                                         crystal.atoms, 2.5);
      EXPECT_EQ(held.box.min(), whole.box.min());
      EXPECT_EQ(held.box.max(), whole.box.max());
      std::vector<double> part = held.GetChickenVertices();
      const std::vector<double> expected = ClipMapPoints(all, crystal.atoms, 2.5);
      ASSERT_GT(expected.size(), 6000u);
      EXPECT_EQ(ClipMapPoints(part, crystal.atoms, 2.5), expected);
      EXPECT_LT(part.size(), all.size());
    }
  }
}

// Random crystals, maps, levels and models against the radius form: trigonal, monoclinic,
// triclinic and rectangular cells; maps of blobs and of noise, levels at grid values; models of
// one atom to many, strung across cell edges and corners, some atoms in other cells' copies, some
// beyond the radius box; radii from none to past the cell, clip radii from 0 to long; the held box
// as the main job holds it, with no point to spare or with more. The clipped wire is the same,
// segment for segment, every time.
int RandomCrystalsChecked(unsigned first_seed, unsigned seeds) {
  int compared = 0;
  for (unsigned seed = first_seed; seed < first_seed + seeds; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    auto between = [&](double a, double b) { return a + (b - a) * uniform(rng); };
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* group = "P 1";
    clipper::Cell_descr descr(30, 30, 30);
    switch (pick(4)) {
      case 0: {
        const double a = between(18, 34);
        group = "P 31 2 1";
        descr = clipper::Cell_descr(a, a, between(16, 34), 90, 90, 120);
        break;
      }
      case 1:
        group = "P 1 21 1";
        descr = clipper::Cell_descr(between(18, 34), between(16, 30), between(18, 34), 90, between(95, 125), 90);
        break;
      case 2: {
        // Angles whose cell exists: each less than the sum of the others, all less than 360.
        double al, be, ga;
        do {
          al = between(55, 125), be = between(55, 125), ga = between(55, 125);
        } while (!(al < be + ga && be < al + ga && ga < al + be && al + be + ga < 350));
        descr = clipper::Cell_descr(between(16, 32), between(16, 32), between(16, 32), al, be, ga);
        break;
      }
      default:
        descr = clipper::Cell_descr(between(16, 32), between(16, 32), between(16, 32), 90, 90, 90);
        break;
    }
    const clipper::Spacegroup spacegroup{clipper::Spgr_descr(group)};
    const clipper::Cell cell(descr);
    clipper::Xmap<float> map(spacegroup, cell, clipper::Grid_sampling(spacegroup, cell, clipper::Resolution(between(2.2, 3.8)), 1.5));
    const clipper::Grid_sampling& g = map.grid_sampling();
    // Noise on each point, and blobs, some at atoms.
    const double noise = pick(3) == 0 ? 0.0 : between(0.05, 1.0);
    for (clipper::Xmap<float>::Map_reference_index ix = map.first(); !ix.last(); ix.next())
      map[ix] = static_cast<float>(noise * uniform(rng));
    std::vector<Cartesian> atoms;
    const int count = 1 + pick(pick(2) ? 6 : 50);
    const clipper::Coord_frac start = pick(3) == 0 ? clipper::Coord_frac(0.01 * pick(3) - 0.01 + pick(2), 0.01 * pick(3) - 0.01,
                                                                         0.01 * pick(3) - 0.01 + pick(2))
                                                   : clipper::Coord_frac(uniform(rng), uniform(rng), uniform(rng));
    clipper::Coord_orth walk = start.coord_orth(cell);
    std::vector<clipper::Coord_orth> blobs;
    for (int i = 0; i < count; i++) {
      walk = walk + clipper::Coord_orth(between(-1.6, 1.6), between(-1.6, 1.6), between(-1.6, 1.6));
      clipper::Coord_orth at = walk;
      // Now and then a copy of the atom in another cell.
      if (pick(6) == 0)
        at = at + clipper::Coord_frac(pick(3) - 1, pick(3) - 1, pick(3) - 1).coord_orth(cell);
      atoms.push_back(Cartesian(at.x(), at.y(), at.z(), 1.0));
      blobs.push_back(at);
    }
    for (int i = pick(30); i > 0; i--)
      blobs.push_back(clipper::Coord_frac(uniform(rng), uniform(rng), uniform(rng)).coord_orth(cell));
    for (const clipper::Coord_orth& b : blobs) {
      const clipper::Coord_grid c = b.coord_frac(cell).coord_grid(g);
      const double width = between(0.6, 1.6);
      for (int u = -5; u <= 5; u++)
        for (int v = -5; v <= 5; v++)
          for (int w = -5; w <= 5; w++) {
            const clipper::Coord_grid p(c.u() + u, c.v() + v, c.w() + w);
            const double d2 = (p.coord_frac(g).coord_orth(cell) - b).lengthsq();
            map.set_data(p, map.get_data(p) + static_cast<float>(std::exp(-0.5 * d2 / (width * width))));
          }
    }
    // A level at a grid point's value, or between values.
    const Cartesian& near = atoms[pick(count)];
    const clipper::Coord_grid by = clipper::Coord_orth(near.x, near.y, near.z).coord_frac(cell).coord_grid(g);
    const clipper::Coord_grid probe = pick(2) ? clipper::Coord_grid(pick(g.nu()), pick(g.nv()), pick(g.nw()))
                                              : by + clipper::Coord_grid(pick(7) - 3, pick(7) - 3, pick(7) - 3);
    const float level = pick(3) ? map.get_data(probe) : static_cast<float>(between(0.1, 0.9));
    const double clip = std::vector<double>{0.0, 0.6, 1.5, 2.5, 2.5, 2.5, 2.5, 4.0, between(0.1, 9.0), between(0.1, 9.0)}[pick(10)];
    // The centre at the atoms' middle or off it, the radius reaching round them or not.
    double mid[3] = {0, 0, 0};
    for (const Cartesian& a : atoms) mid[0] += a.x / count, mid[1] += a.y / count, mid[2] += a.z / count;
    Cartesian centre(mid[0], mid[1], mid[2], 1.0);
    if (pick(3) == 0) centre = atoms[pick(count)];
    double spread = 0;
    for (const Cartesian& a : atoms)
      spread = std::max(spread, std::sqrt((a.x - centre.x) * (a.x - centre.x) + (a.y - centre.y) * (a.y - centre.y) +
                                          (a.z - centre.z) * (a.z - centre.z)));
    const float radius = static_cast<float>(pick(5) == 0 ? between(0, 30) : std::min(24.0, (spread + 4) * between(0.4, 1.4)));
    const int beyond = std::vector<int>{1, 1, 0, 3}[pick(4)];
    const clipper::Grid_range held = HeldAround(map, atoms, clip, beyond);
    SCOPED_TRACE(std::string(group) + " cell " + cell.format() + " grid " + g.format() + " atoms " +
                 std::to_string(count) + " level " + std::to_string(level) + " radius " + std::to_string(radius) +
                 " clip " + std::to_string(clip) + " beyond " + std::to_string(beyond));
    Plane plane(1, 0, 0, 0);
    Engine whole;
    whole.GenerateSurface_from_Xmap(map, level, radius, centre, 1, plane, 0.8);
    std::vector<double> all = whole.GetChickenVertices();
    Engine part;
    part.GenerateChickenWire_from_Xmap(map, level, radius, centre, held, atoms, clip);
    EXPECT_EQ(part.box.min(), whole.box.min());
    EXPECT_EQ(part.box.max(), whole.box.max());
    std::vector<double> some = part.GetChickenVertices();
    EXPECT_LE(some.size(), all.size());
    const std::vector<double> expected = ClipMapPoints(all, atoms, clip);
    EXPECT_EQ(ClipMapPoints(some, atoms, clip), expected);
    compared += !expected.empty();
    if (testing::Test::HasFailure()) break;
  }
  return compared;
}

TEST(XMapContouring, RandomCrystalsHeldBoxWireIsTheRadiusBoxs) {
  // Most seeds give a clipped wire to compare.
  EXPECT_GT(RandomCrystalsChecked(1, 60), 30);
}

}  // namespace
