// Chicken wire: contour segments on the grid planes of constant z, y and x.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/maps/gridlite_support.h"

namespace {

using gridlitetest::Engine;
using gridlitetest::Grid;
using Segment = std::array<double, 6>;

std::vector<Segment> Segments(std::vector<double> const& v) {
  std::vector<Segment> out;
  for (std::size_t i = 0; i + 5 < v.size(); i += 6)
    out.push_back({v[i], v[i + 1], v[i + 2], v[i + 3], v[i + 4], v[i + 5]});
  return out;
}

std::vector<Segment> Wire(Grid const& g, float level, double ox = 0, double oy = 0, double oz = 0,
                          float lx = 1, float ly = 1, float lz = 1) {
  Engine iso;
  iso.GenerateChickenWire(g.data(), level, 99.0f, 1, g.cx(), g.cy(), g.cz(), lx, ly, lz, ox, oy, oz);
  EXPECT_EQ(iso.GetChickenVertices().size() % 6, 0u);
  return Segments(iso.GetChickenVertices());
}

Grid OneHot(unsigned x, unsigned y, unsigned z) {
  Grid g(5, 5, 5, 0.0f);
  g.at(x, y, z) = 1.0f;
  return g;
}

TEST(GridliteChickenWire, CentreGivesThreeDiamondsXYFirst) {
  std::vector<Segment> s = Wire(OneHot(2, 2, 2), 0.5f);
  ASSERT_EQ(s.size(), 12u);
  std::vector<Segment> const xy = {{2, 1.5, 2, 1.5, 2, 2},
                                   {1.5, 2, 2, 2, 2.5, 2},
                                   {2, 2.5, 2, 2.5, 2, 2},
                                   {2, 1.5, 2, 2.5, 2, 2}};
  EXPECT_EQ(std::vector<Segment>(s.begin(), s.begin() + 4), xy);
  // Then the diamond in y = 2, then the one in x = 2, each closed round the centre.
  for (int family = 1; family < 3; ++family) {
    int const fixedAxis = family == 1 ? 1 : 0;
    std::multiset<std::array<double, 3>> ends;
    for (int i = 0; i < 4; ++i) {
      Segment const& seg = s[4 * family + i];
      EXPECT_EQ(seg[fixedAxis], 2.0);
      EXPECT_EQ(seg[3 + fixedAxis], 2.0);
      ends.insert({seg[0], seg[1], seg[2]});
      ends.insert({seg[3], seg[4], seg[5]});
      double const d0 = std::fabs(seg[0] - 2) + std::fabs(seg[1] - 2) + std::fabs(seg[2] - 2);
      EXPECT_EQ(d0, 0.5);
    }
    for (auto const& p : ends) EXPECT_EQ(ends.count(p), 2u);  // a closed loop of four
    std::set<std::array<double, 3>> const distinct(ends.begin(), ends.end());
    EXPECT_EQ(distinct.size(), 4u);
  }
}

TEST(GridliteChickenWire, OriginShiftsEveryPoint) {
  std::vector<Segment> const plain = Wire(OneHot(2, 2, 2), 0.5f);
  std::vector<Segment> const moved = Wire(OneHot(2, 2, 2), 0.5f, 10, 20, 30);
  ASSERT_EQ(moved.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(moved[i][k], plain[i][k] + (k % 3 == 0 ? 10 : k % 3 == 1 ? 20 : 30));
}

TEST(GridliteChickenWire, FacesOfTheGrid) {
  // The far face z = 4 is not scanned in its own family, and its crossings in the others lie
  // on unmarked edges or at the rim; the near face gives only its XY diamond.
  EXPECT_EQ(Wire(OneHot(2, 2, 4), 0.5f).size(), 0u);
  std::vector<Segment> near = Wire(OneHot(2, 2, 0), 0.5f);
  ASSERT_EQ(near.size(), 4u);
  for (Segment const& s : near) {
    EXPECT_EQ(s[2], 0.0);
    EXPECT_EQ(s[5], 0.0);
  }
  EXPECT_EQ(Wire(OneHot(2, 2, 3), 0.5f).size(), 8u);
}

// One XY plane of cells (two layers of points, the upper one all 0): the XZ and YZ passes have
// a single row of cells, where no trace can start.
Grid Plane(unsigned nx, unsigned ny) { return Grid(nx, ny, 2, 0.0f); }

TEST(GridliteChickenWire, CrossingsAtTheRimStartNoSegment) {
  Grid g = Plane(5, 5);
  g.at(1, 1, 0) = 1.0f;
  std::vector<Segment> const s = Wire(g, 0.5f);
  EXPECT_EQ(s, (std::vector<Segment>{{1.5, 1, 0, 1, 1.5, 0}}));
}

TEST(GridliteChickenWire, SaddleCellJoinsEveryPairOfItsCrossings) {
  Grid g = Plane(6, 6);
  g.at(2, 2, 0) = 1.0f;
  g.at(3, 3, 0) = 1.0f;
  std::vector<Segment> const s = Wire(g, 0.5f);
  using P2 = std::array<double, 2>;
  std::set<std::set<P2>> joined;
  for (Segment const& seg : s) joined.insert(std::set<P2>{P2{seg[0], seg[1]}, P2{seg[3], seg[4]}});
  std::array<double, 2> const cell[4] = {{2.5, 2}, {2.5, 3}, {2, 2.5}, {3, 2.5}};
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b)
      EXPECT_EQ(joined.count(std::set<P2>{cell[a], cell[b]}), 1u) << a << " " << b;
}

TEST(GridliteChickenWire, AValueAtTheLevelMarksOnlyTheEdgesIntoIt) {
  // Edges from the point at the level are never marked; the two edges into it are, and both
  // cross on the point itself.
  Grid g = Plane(5, 5);
  g.at(2, 2, 0) = 0.5f;
  EXPECT_EQ(Wire(g, 0.5f), (std::vector<Segment>{{2, 2, 0, 2, 2, 0}}));
}

TEST(GridliteChickenWire, GridsAllOnOneSideGiveNothing) {
  EXPECT_TRUE(Wire(Grid(5, 5, 5, 0.0f), 0.5f).empty());
  EXPECT_TRUE(Wire(Grid(5, 5, 5, 1.0f), 0.5f).empty());
  Grid withNaN(5, 5, 5, 0.0f);
  withNaN.at(2, 2, 2) = std::nanf("");
  EXPECT_TRUE(Wire(withNaN, 0.5f).empty());
}

TEST(GridliteChickenWire, ASecondCallReplacesTheLinesAndLeavesTheSurface) {
  Grid blob(3, 3, 3, 1.0f);
  blob.at(1, 1, 1) = 0.0f;
  Engine iso;
  iso.GenerateSurface(blob.data(), 0.5f, 2, 2, 2, 1.0f, 1.0f, 1.0f);
  iso.m_maskVertices = {{1.0, 2.0}};
  Grid first = OneHot(2, 2, 2);
  iso.GenerateChickenWire(first.data(), 0.5f, 0.5f, 1, 4, 4, 4, 1, 1, 1, 0, 0, 0);
  ASSERT_EQ(iso.GetChickenVertices().size(), 72u);
  Grid second = OneHot(2, 2, 0);
  iso.GenerateChickenWire(second.data(), 0.25f, 0.5f, 1, 4, 4, 4, 2, 3, 4, 0, 0, 0);
  std::vector<Segment> const s = Segments(iso.GetChickenVertices());
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0][2], 0.0);
  // The surface stays; counts, lengths, grid and level are the last call's.
  EXPECT_TRUE(iso.IsSurfaceValid());
  EXPECT_EQ(iso.GetNumberOfVertices(), 6u);
  EXPECT_EQ(iso.GetNumberOfTriangles(), 8u);
  std::unique_ptr<double[]> v(iso.returnVertices(0, 0, 0));
  EXPECT_EQ(v[2], 0.5);
  EXPECT_EQ(iso.GetMaskVertices(), (std::vector<std::vector<double>>{{1.0, 2.0}}));
  EXPECT_EQ(iso.m_pGrid, second.data());
  EXPECT_EQ(iso.m_level, 0.25f);
  EXPECT_EQ(iso.m_cellsZ, 4u);
  EXPECT_EQ(iso.m_cellLengthY, 3.0f);
}

// The procedure as it is written, recursively, for all three families: the tracer with its
// interior test, neighbour lists and order; passes XY, XZ, YZ.
std::vector<double> RecursiveWire(Grid const& g, float L, float lx, float ly, float lz) {
  std::vector<double> out;
  unsigned const cells[3] = {g.cx(), g.cy(), g.cz()};
  float const len[3] = {lx, ly, lz};
  auto crosses = [&](float u, float w) { return (u > L && w <= L) || (u < L && w >= L); };
  // family: column axis, row axis, fixed axis
  int const axes[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
  for (auto const& ax : axes) {
    unsigned const cols = cells[ax[0]], rows = cells[ax[1]], planes = cells[ax[2]];
    std::vector<std::vector<int>> rowM(rows, std::vector<int>(cols)), colM(rows, std::vector<int>(cols));
    for (unsigned p = 0; p < planes; ++p) {
      auto value = [&](unsigned c, unsigned r) {
        unsigned pt[3];
        pt[ax[0]] = c;
        pt[ax[1]] = r;
        pt[ax[2]] = p;
        return g.v[pt[0] + g.nx * (pt[1] + std::size_t(g.ny) * pt[2])];
      };
      auto cross = [&](unsigned c, unsigned r, bool rowStep) {
        unsigned c2 = rowStep ? c : c + 1, r2 = rowStep ? r + 1 : r;
        float u = value(c, r), w = value(c2, r2);
        float mu = (L - u) / (w - u);
        float a = c * len[ax[0]], b = r * len[ax[1]], a2 = c2 * len[ax[0]], b2 = r2 * len[ax[1]];
        return std::array<float, 2>{a + mu * (a2 - a), b + mu * (b2 - b)};
      };
      float const fixed = p * len[ax[2]];
      auto emit = [&](std::array<float, 2> s) {
        double pt[3];
        pt[ax[0]] = s[0];
        pt[ax[1]] = s[1];
        pt[ax[2]] = fixed;
        out.insert(out.end(), {pt[0], pt[1], pt[2]});
      };
      std::function<void(unsigned, unsigned, int)> trace = [&](unsigned c, unsigned r, int d) {
        if (!(c >= 1 && r >= 1 && c + 1 < cols && r + 1 < rows)) return;
        std::vector<std::array<unsigned, 2>> R, C;
        auto addR = [&](unsigned rr, unsigned cc) { if (rowM[rr][cc] == 1) R.push_back({rr, cc}); };
        auto addC = [&](unsigned rr, unsigned cc) { if (colM[rr][cc] == 1) C.push_back({rr, cc}); };
        if (d == 1) {
          addC(r + 1, c); addC(r - 1, c);
          addR(r, c); addR(r - 1, c); addR(r, c + 1); addR(r - 1, c + 1);
        } else {
          addR(r, c + 1); addR(r, c - 1);
          addC(r, c); addC(r + 1, c); addC(r, c - 1); addC(r + 1, c - 1);
        }
        auto S = cross(c, r, d != 1);
        for (auto it = R.rbegin(); it != R.rend(); ++it) {
          emit(S);
          emit(cross((*it)[1], (*it)[0], true));
          if (rowM[(*it)[0]][(*it)[1]] == 1) { rowM[(*it)[0]][(*it)[1]] = 0; trace((*it)[1], (*it)[0], 0); }
        }
        for (auto it = C.rbegin(); it != C.rend(); ++it) {
          emit(S);
          emit(cross((*it)[1], (*it)[0], false));
          if (colM[(*it)[0]][(*it)[1]] == 1) { colM[(*it)[0]][(*it)[1]] = 0; trace((*it)[1], (*it)[0], 1); }
        }
      };
      for (unsigned r = 0; r < rows; ++r)
        for (unsigned c = 0; c < cols; ++c) {
          rowM[r][c] = crosses(value(c, r), value(c, r + 1));
          colM[r][c] = crosses(value(c, r), value(c + 1, r));
        }
      for (unsigned r = 0; r < rows; ++r)
        for (unsigned c = 0; c < cols; ++c) {
          if (colM[r][c] == 1) { colM[r][c] = 0; trace(c, r, 1); }
          if (rowM[r][c] == 1) { rowM[r][c] = 0; trace(c, r, 0); }
        }
    }
  }
  return out;
}

TEST(GridliteChickenWire, SameSegmentsInTheSameOrderAsTheRecursiveProcedure) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  unsigned const shapes[][3] = {{7, 6, 5}, {9, 4, 8}, {5, 10, 6}, {12, 12, 3}};
  for (auto const& s : shapes) {
    Grid g(s[0], s[1], s[2], 0.0f);
    for (float& v : g.v) {
      v = uniform(rng);
      if (v < 0.06f) v = 0.5f;
    }
    Engine iso;
    iso.GenerateChickenWire(g.data(), 0.5f, 0.5f, 1, g.cx(), g.cy(), g.cz(), 0.7f, 1.1f, 1.3f, 0, 0, 0);
    std::vector<double> const expected = RecursiveWire(g, 0.5f, 0.7f, 1.1f, 1.3f);
    ASSERT_GT(expected.size(), 600u);
    EXPECT_EQ(iso.GetChickenVertices(), expected);
  }
}

// A band of 1s one point wide winding over a 500 x 500 plane: its contour is one closed line of
// some 120,000 edges, traced from a single start.
Grid Serpentine() {
  unsigned const n = 500;
  Grid g(n, n, 2, 0.0f);
  bool rightward = true;
  for (unsigned y = 2; y + 2 < n; y += 4) {
    for (unsigned x = 2; x + 2 < n; ++x) g.at(x, y, 0) = 1.0f;
    if (y + 6 < n) {
      unsigned const x = rightward ? n - 3 : 2;
      for (unsigned k = 1; k < 4; ++k) g.at(x, y + k, 0) = 1.0f;
    }
    rightward = !rightward;
  }
  return g;
}

TEST(GridliteChickenWire, ALongLineIsTracedOnASmallStack) {
  Grid const g = Serpentine();
  struct Job {
    Grid const* grid;
    std::vector<double> lines;
  } job{&g, {}};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    Job* j = static_cast<Job*>(p);
    Engine iso;
    iso.GenerateChickenWire(j->grid->data(), 0.5f, 0.5f, 1, j->grid->cx(), j->grid->cy(),
                            j->grid->cz(), 1, 1, 1, 0, 0, 0);
    j->lines = iso.GetChickenVertices();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  EXPECT_GT(job.lines.size() / 6, 100000u);
  Engine here;
  here.GenerateChickenWire(g.data(), 0.5f, 0.5f, 1, g.cx(), g.cy(), g.cz(), 1, 1, 1, 0, 0, 0);
  EXPECT_EQ(job.lines, here.GetChickenVertices());
  // One closed line: every crossing point is an end of segments, and its first segment starts
  // at the first crossing of the plane (edge (2,1)-(2,2)).
  ASSERT_FALSE(job.lines.empty());
  EXPECT_EQ(job.lines[0], 2.0);
  EXPECT_EQ(job.lines[1], 1.5);
}


// Blobs of random sizes scattered over the grid: contour lines of every length, many running
// across any box cut from it.
Grid Blobs(unsigned nx, unsigned ny, unsigned nz, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  Grid g(nx, ny, nz, 0.0f);
  for (int b = 0; b < 400; ++b) {
    double const c[3] = {uniform(rng) * nx, uniform(rng) * ny, uniform(rng) * nz};
    double const width = 0.8 + 1.7 * uniform(rng);
    for (unsigned z = 0; z < nz; ++z)
      for (unsigned y = 0; y < ny; ++y)
        for (unsigned x = 0; x < nx; ++x) {
          double const d2 = (x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) + (z - c[2]) * (z - c[2]);
          g.at(x, y, z) += float(std::exp(-d2 / (2 * width * width)));
        }
  }
  return g;
}

// The lines of a held box are the whole grid's lines through it, segment for segment: the whole
// grid's segments that start deep enough inside (or at a wanted point) are all there, in the
// whole grid's order, and nothing is there that the whole grid does not give, in that order.
// The held values come from the box alone; only lines that leave it ask for values beyond.
TEST(GridliteChickenWire, AHeldBoxGivesTheWholeGridsLinesThroughIt) {
  Grid const g = Blobs(34, 30, 26, 118);
  float const lx = 0.7f, ly = 1.1f, lz = 1.3f;
  double const origin[3] = {5.0, -3.0, 2.0};
  Engine whole_engine;
  whole_engine.GenerateChickenWire(g.data(), 0.45f, 0.45f, 1, g.cx(), g.cy(), g.cz(), lx, ly, lz, origin[0],
                                   origin[1], origin[2]);
  std::vector<Segment> const whole = Segments(whole_engine.GetChickenVertices());
  ASSERT_GT(whole.size(), 3000u);
  struct Case {
    char const* what;
    unsigned held[6];
    double sphere;  // wanted: the points within this many cells of the held box's middle; 0: all; below 0: none
  };
  Case const cases[] = {{"the whole grid", {0, 33, 0, 29, 0, 25}, 0},
                        {"inside", {7, 24, 5, 21, 6, 19}, 0},
                        {"against the far faces", {15, 33, 12, 29, 10, 25}, 0},
                        {"against the near faces", {0, 12, 0, 14, 0, 9}, 0},
                        {"a ball inside", {4, 28, 3, 26, 2, 23}, 7.0},
                        {"a ball over the held border", {8, 22, 6, 20, 5, 18}, 9.0},
                        {"one plane thick", {5, 25, 5, 25, 12, 12}, 0},
                        {"one point", {10, 10, 10, 10, 10, 10}, 0},
                        // Lines inside as well as lines reaching out need an edge from a wanted point.
                        {"nothing wanted", {4, 28, 3, 26, 2, 23}, -1.0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned const* h = c.held;
    unsigned const hx = h[1] - h[0] + 1, hy = h[3] - h[2] + 1, hz = h[5] - h[4] + 1;
    std::vector<float> box;
    for (unsigned z = h[4]; z <= h[5]; ++z)
      for (unsigned y = h[2]; y <= h[3]; ++y)
        for (unsigned x = h[0]; x <= h[1]; ++x) box.push_back(g.v[x + g.nx * (y + std::size_t(g.ny) * z)]);
    double const middle[3] = {0.5 * (h[0] + h[1]), 0.5 * (h[2] + h[3]), 0.5 * (h[4] + h[5])};
    std::vector<unsigned char> wanted(box.size(), 1);
    auto inBall = [&](double x, double y, double z, double r) {
      return (x - middle[0]) * (x - middle[0]) + (y - middle[1]) * (y - middle[1]) + (z - middle[2]) * (z - middle[2]) <
             r * r;
    };
    if (c.sphere < 0) std::fill(wanted.begin(), wanted.end(), 0);
    if (c.sphere > 0)
      for (unsigned z = 0; z < hz; ++z)
        for (unsigned y = 0; y < hy; ++y)
          for (unsigned x = 0; x < hx; ++x)
            wanted[x + hx * (y + std::size_t(hy) * z)] = inBall(h[0] + x, h[2] + y, h[4] + z, c.sphere + 1.0);
    long asked_inside = 0, asked = 0;
    auto outside = [&](unsigned x, unsigned y, unsigned z) {
      ++asked;
      asked_inside += x >= h[0] && x <= h[1] && y >= h[2] && y <= h[3] && z >= h[4] && z <= h[5];
      return g.v[x + g.nx * (y + std::size_t(g.ny) * z)];
    };
    Engine iso;
    iso.GenerateChickenWireHeld(box.data(), h, c.sphere != 0 ? wanted.data() : nullptr, outside, 0.45f, g.cx(), g.cy(),
                                g.cz(), lx, ly, lz, origin[0], origin[1], origin[2]);
    std::vector<Segment> const held = Segments(iso.GetChickenVertices());
    EXPECT_EQ(asked_inside, 0);
    if (c.sphere < 0) {
      EXPECT_EQ(held.size(), 0u);
      continue;
    }
    if (std::string(c.what) == "the whole grid") {
      EXPECT_EQ(held, whole);
      EXPECT_EQ(asked, 0);
      continue;
    }
    // In the whole grid's order: held is a subsequence of whole.
    std::size_t at = 0;
    for (Segment const& s : held) {
      while (at < whole.size() && whole[at] != s) ++at;
      ASSERT_LT(at, whole.size()) << "a segment the whole grid does not give, or out of its order";
      ++at;
    }
    // The cells of the held box two cells in from its border (and in its ball): all of the
    // whole grid's segments that start there.
    auto deep = [&](Segment const& s) {
      double const p[3] = {(s[0] - origin[0]) / lx, (s[1] - origin[1]) / ly, (s[2] - origin[2]) / lz};
      for (int k = 0; k < 3; ++k)
        if (!(p[k] >= h[2 * k] + 2.0 && p[k] <= h[2 * k + 1] - 2.0)) return false;
      return c.sphere == 0 || inBall(p[0], p[1], p[2], c.sphere);
    };
    std::vector<Segment> expected, found;
    for (Segment const& s : whole)
      if (deep(s)) expected.push_back(s);
    for (Segment const& s : held)
      if (deep(s)) found.push_back(s);
    EXPECT_EQ(found, expected);
    if (h[0] + 4 < h[1] && h[4] + 4 < h[5]) {
      EXPECT_GT(expected.size(), 40u);
      EXPECT_LT(held.size(), whole.size());
      EXPECT_GT(asked, 0);
    }
  }
}

// Random grids, levels, held boxes (at the faces, one plane thick, the whole grid) and wanted
// points (all, balls over the held border, scattered points): the held box's wire holds every
// segment of the whole grid that starts on an edge from a wanted point of the box, the edges
// from its last points outwards too, and is the whole grid's wire with lines left out, in order.
TEST(GridliteChickenWire, RandomHeldBoxesKeepEveryLineFromAWantedPoint) {
  // Enough seeds to meet lines that touch the box's border and turn back inside.
  for (unsigned seed = 1; seed <= 1300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    auto pick = [&](unsigned n) { return unsigned(rng() % n); };
    unsigned const n[3] = {3 + pick(22), 3 + pick(22), 3 + pick(22)};
    Grid g(n[0], n[1], n[2], 0.0f);
    for (float& v : g.v) v = float(0.3 * uniform(rng));
    for (int b = pick(40); b > 0; --b) {
      double const c[3] = {uniform(rng) * n[0], uniform(rng) * n[1], uniform(rng) * n[2]};
      double const width = 0.6 + 2.0 * uniform(rng);
      for (unsigned z = 0; z < n[2]; ++z)
        for (unsigned y = 0; y < n[1]; ++y)
          for (unsigned x = 0; x < n[0]; ++x) {
            double const d2 = (x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) + (z - c[2]) * (z - c[2]);
            g.at(x, y, z) += float(std::exp(-d2 / (2 * width * width)));
          }
    }
    float const level = pick(3) ? g.v[pick(unsigned(g.v.size()))] : float(0.2 + 0.6 * uniform(rng));
    unsigned h[6];
    for (int k = 0; k < 3; ++k) {
      unsigned const a = pick(n[k]), b = pick(n[k]);
      h[2 * k] = std::min(a, b), h[2 * k + 1] = std::max(a, b);
      if (pick(5) == 0) h[2 * k] = 0;
      if (pick(5) == 0) h[2 * k + 1] = n[k] - 1;
    }
    unsigned const hx = h[1] - h[0] + 1, hy = h[3] - h[2] + 1, hz = h[5] - h[4] + 1;
    std::vector<float> box;
    for (unsigned z = h[4]; z <= h[5]; ++z)
      for (unsigned y = h[2]; y <= h[3]; ++y)
        for (unsigned x = h[0]; x <= h[1]; ++x) box.push_back(g.at(x, y, z));
    // Wanted: every point, a ball about a point of the box's border, or points here and there.
    unsigned const mode = pick(3);
    double const ball[3] = {double(h[pick(2)]), double(h[2 + pick(2)]), double(h[4 + pick(2)])};
    double const r = 1.0 + 5.0 * uniform(rng);
    std::vector<unsigned char> wanted(box.size());
    for (unsigned z = 0; z < hz; ++z)
      for (unsigned y = 0; y < hy; ++y)
        for (unsigned x = 0; x < hx; ++x) {
          double const d[3] = {h[0] + x - ball[0], h[2] + y - ball[1], h[4] + z - ball[2]};
          wanted[x + hx * (y + std::size_t(hy) * z)] =
              mode == 1 ? d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < r * r : pick(8) == 0;
        }
    auto isWanted = [&](unsigned x, unsigned y, unsigned z) {
      if (x < h[0] || x > h[1] || y < h[2] || y > h[3] || z < h[4] || z > h[5]) return false;
      return mode == 0 || wanted[(x - h[0]) + hx * ((y - h[2]) + std::size_t(hy) * (z - h[4]))] != 0;
    };
    long asked_inside = 0;
    auto outside = [&](unsigned x, unsigned y, unsigned z) {
      asked_inside += x >= h[0] && x <= h[1] && y >= h[2] && y <= h[3] && z >= h[4] && z <= h[5];
      return g.at(x, y, z);
    };
    SCOPED_TRACE("wanted " + std::to_string(mode) + ", held " + std::to_string(h[0]) + "-" + std::to_string(h[1]) + " " +
                 std::to_string(h[2]) + "-" + std::to_string(h[3]) + " " + std::to_string(h[4]) + "-" + std::to_string(h[5]));
    Engine iso;
    iso.GenerateChickenWireHeld(box.data(), h, mode == 0 ? nullptr : wanted.data(), outside, level, g.cx(), g.cy(),
                                g.cz(), 1.0f, 1.0f, 1.0f, 0.0, 0.0, 0.0);
    std::vector<Segment> const held = Segments(iso.GetChickenVertices());
    std::vector<Segment> const whole = Wire(g, level);
    EXPECT_EQ(asked_inside, 0);
    std::size_t at = 0;
    for (Segment const& s : held) {
      while (at < whole.size() && whole[at] != s) ++at;
      ASSERT_LT(at, whole.size()) << "a segment the whole grid does not give, or out of its order";
      ++at;
    }
    // A segment's first end lies on the edge it starts on, strictly past the edge's first point
    // along the edge (ends at a grid point, the level met exactly, are left aside).
    std::size_t expected = 0;
    for (Segment const& s : whole) {
      int fractional = -1;
      for (int k = 0; k < 3; ++k)
        if (s[k] != std::floor(s[k])) fractional = k;
      if (fractional < 0) continue;
      if (!isWanted(unsigned(std::floor(s[0])), unsigned(std::floor(s[1])), unsigned(std::floor(s[2])))) continue;
      ++expected;
      EXPECT_NE(std::find(held.begin(), held.end(), s), held.end())
          << "missing " << s[0] << " " << s[1] << " " << s[2] << " to " << s[3] << " " << s[4] << " " << s[5];
    }
    if (testing::Test::HasFailure()) break;
  }
}

}  // namespace
