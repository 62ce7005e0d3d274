#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "imaging/glstage/ribbons.h"
#include "tests/harness/capture.h"
#include "tests/imaging/glstage_support.h"

namespace {

using glstagetest::Feedback;
using glstagetest::FeedbackPolygon;
using glstagetest::FeedbackVertex;

constexpr double kPi = 3.141592653589793;

using Drawer = void (*)(std::vector<Cartesian> const&, std::vector<Cartesian> const&,
                        std::vector<Cartesian> const&, int, int, int,
                        std::vector<Cartesian> const&, bool);

// A guide along z with constant width and thickness vectors (A along y, B along x). Bent guides
// curve towards +x; `b_sign` turns B towards (+1) or away from (-1) that bend.
struct Guide {
  std::vector<Cartesian> P, A, B, colours;
  double bend = 0.0;

  Guide(int n, double half_width, double half_thickness, double bend_ = 0.0, double b_sign = 1.0)
      : bend(bend_) {
    for (int i = 0; i < n; ++i) {
      double z = n > 1 ? -2.0 + 4.0 * i / (n - 1) : 0.0;
      P.push_back(Cartesian(bend * z * z, 0.0, z, 1.0));
      A.push_back(Cartesian(0.0, half_width, 0.0, 1.0));
      B.push_back(Cartesian(b_sign * half_thickness, 0.0, 0.0, 1.0));
      colours.push_back(Cartesian(1.0, 0.0, 0.0, 1.0));
    }
  }
  void Draw(Drawer drawer, int accuracy, int texture, int use_colours, bool two_tone) const {
    drawer(P, A, B, accuracy, texture, use_colours, colours, two_tone);
  }
  // Index of the guide point whose cross-section plane holds the vertex.
  int PointOf(FeedbackVertex const& v) const {
    for (std::size_t i = 0; i < P.size(); ++i)
      if (std::fabs(P[i].z - v.z) < 1e-3) return static_cast<int>(i);
    ADD_FAILURE() << "vertex off every cross-section, z = " << v.z;
    return 0;
  }
  // Coordinates of the vertex along the unit B and unit A directions of its cross-section.
  std::pair<double, double> Local(FeedbackVertex const& v) const {
    int i = PointOf(v);
    double bx = B[i].x / std::fabs(B[i].x);
    return {(v.x - P[i].x) * bx, v.y - P[i].y};
  }
  // Angle round the ellipse of the elliptical styles, in degrees in [0, 360).
  double Angle(FeedbackVertex const& v) const {
    auto [b, a] = Local(v);
    int i = PointOf(v);
    double deg = std::atan2(a / A[i].length(), b / B[i].length()) * 180.0 / kPi;
    return deg < -1e-6 ? deg + 360.0 : std::fabs(deg);
  }
};

bool SameZ(FeedbackPolygon const& p) {
  for (auto const& v : p)
    if (std::fabs(v.z - p[0].z) > 1e-4) return false;
  return true;
}

double Round(double deg) {
  double r = std::round(deg * 100.0) / 100.0;
  return r >= 360.0 ? r - 360.0 : r;
}

double Wrap(double deg) { return Round(std::fmod(std::fmod(deg, 360.0) + 360.0, 360.0)); }

// The two angles a band triangle spans, as a sorted pair.
std::pair<double, double> BandAngles(Guide const& g, FeedbackPolygon const& p) {
  std::set<double> angles;
  for (auto const& v : p) angles.insert(Round(g.Angle(v)));
  EXPECT_EQ(angles.size(), 2u);
  return {*angles.begin(), *angles.rbegin()};
}

std::pair<double, double> Sorted(double x, double y) {
  return x < y ? std::make_pair(x, y) : std::make_pair(y, x);
}

bool ColourIs(FeedbackVertex const& v, float r, float g, float b) {
  return std::fabs(v.rgba[0] - r) < 1e-3 && std::fabs(v.rgba[1] - g) < 1e-3 &&
         std::fabs(v.rgba[2] - b) < 1e-3;
}
bool Grey(FeedbackVertex const& v) { return ColourIs(v, 0.6f, 0.6f, 0.6f); }
bool Red(FeedbackVertex const& v) { return ColourIs(v, 1.0f, 0.0f, 0.0f); }
bool Blue(FeedbackVertex const& v) { return ColourIs(v, 0.0f, 0.0f, 1.0f); }

class RibbonTest : public glstagetest::GLTest {};

bool Beaded(Drawer d) { return d == draw_fancy_ribbon || d == draw_flat_rounded_ribbon; }

TEST_F(RibbonTest, EllipticalBandsAndCapRingFollowTheAccuracy) {
  struct Case {
    int accuracy;
    int bands;
    int ring_points;
  };
  // Step 360 / accuracy in whole degrees; bands a = 0, s, ... up to 359, each spanning exactly
  // 360 / accuracy below a; the cap ring runs from 0 to 360 or just past it.
  Case const cases[] = {{8, 8, 9}, {7, 8, 9}, {5, 5, 6}, {12, 12, 13}, {100, 120, 121}};
  for (Case const& c : cases) {
    SCOPED_TRACE("accuracy " + std::to_string(c.accuracy));
    Guide g(2, 1.0, 0.5);
    auto polygons = Feedback([&] { g.Draw(draw_elliptical_ribbon, c.accuracy, 0, 0, false); });
    int step = 360 / c.accuracy;
    std::set<std::pair<double, double>> expected;
    for (int a = 0; a <= 359; a += step) expected.insert(Sorted(Wrap(a), Wrap(a - 360.0 / c.accuracy)));
    std::set<std::pair<double, double>> bands;
    std::set<double> ring;
    int band_triangles = 0;
    int cap_triangles = 0;
    for (auto const& p : polygons) {
      ASSERT_EQ(p.size(), 3u);
      if (SameZ(p)) {
        ++cap_triangles;
        EXPECT_NEAR(p[0].z, -2.0, 1e-4);  // start cap only: two points
        for (auto const& v : p)
          if (std::hypot(v.x, v.y) > 1e-3) ring.insert(Round(g.Angle(v)));
      } else {
        ++band_triangles;
        bands.insert(BandAngles(g, p));
      }
    }
    EXPECT_EQ(band_triangles, 2 * c.bands);
    EXPECT_EQ(bands, expected);
    EXPECT_EQ(cap_triangles, c.ring_points - 1);
    std::set<double> expected_ring;
    for (int m = 0; m < 360 + step; m += step) expected_ring.insert(Wrap(m));
    EXPECT_EQ(ring, expected_ring);
  }
}

TEST_F(RibbonTest, EllipticalCapsDependOnGuideLength) {
  struct Case {
    int points;
    bool start_cap;
    bool end_cap;
  };
  Case const cases[] = {{0, false, false}, {1, false, false}, {2, true, false},
                        {3, true, false},  {4, true, true},   {6, true, true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + " guide points");
    Guide g(c.points, 1.0, 0.5);
    auto polygons = Feedback([&] { g.Draw(draw_elliptical_ribbon, 8, 0, 0, false); });
    int start = 0;
    int end = 0;
    int bands = 0;
    for (auto const& p : polygons) {
      if (!SameZ(p)) {
        ++bands;
      } else if (std::fabs(p[0].z - g.P.front().z) < 1e-4) {
        ++start;
      } else {
        ++end;
        EXPECT_NEAR(p[0].z, g.P.back().z, 1e-4);
      }
    }
    EXPECT_EQ(start, c.start_cap ? 8 : 0);
    EXPECT_EQ(end, c.end_cap ? 8 : 0);
    int segments = c.points > 0 ? c.points - 1 : 0;
    EXPECT_EQ(bands, 8 * 2 * segments);
  }
  EXPECT_TRUE(GetFaceOne({}, {}));
}

TEST_F(RibbonTest, EndCapRingRunsTheOtherWayRound) {
  Guide g(4, 1.0, 0.5);
  auto polygons = Feedback([&] { g.Draw(draw_elliptical_ribbon, 7, 0, 0, false); });
  // Fans list the centre then the ring in order: triangle k holds ring points k and k + 1.
  std::vector<double> start_ring;
  std::vector<double> end_ring;
  for (auto const& p : polygons) {
    if (!SameZ(p)) continue;
    auto& ring = std::fabs(p[0].z - g.P.front().z) < 1e-4 ? start_ring : end_ring;
    ASSERT_LT(std::hypot(p[0].x - g.P[g.PointOf(p[0])].x, p[0].y), 1e-4);  // centre first
    if (ring.empty()) ring.push_back(Round(g.Angle(p[1])));
    ring.push_back(Round(g.Angle(p[2])));
  }
  std::vector<double> expected_start;
  std::vector<double> expected_end;
  for (int m = 0; m < 360 + 51; m += 51) {
    expected_start.push_back(Wrap(m));
    expected_end.push_back(Wrap(-m));
  }
  EXPECT_EQ(start_ring, expected_start);
  EXPECT_EQ(end_ring, expected_end);
}

struct TwoToneCase {
  char const* name;
  Drawer drawer;
  double b_sign;  // +1: B points into the bend (GetFaceOne true)
};

class RibbonTwoToneTest : public RibbonTest, public ::testing::WithParamInterface<TwoToneCase> {};

// Two-tone: the half of the cross-section on the outer side of the bend takes the per-point
// colours (here red), the inner half is grey; sides, beads and caps keep the per-point colours.
TEST_P(RibbonTwoToneTest, OuterHalfTakesThePointColours) {
  TwoToneCase const& c = GetParam();
  Guide g(5, 1.5, 0.5, 0.1, c.b_sign);
  ASSERT_EQ(GetFaceOne(g.P, g.B), c.b_sign > 0);
  bool face_one = c.b_sign > 0;
  glColor3f(0.0f, 0.0f, 1.0f);
  auto polygons = Feedback([&] { g.Draw(c.drawer, 4, 0, 1, true); });
  ASSERT_FALSE(polygons.empty());
  int grey = 0;
  for (auto const& p : polygons) {
    bool expect_grey = false;
    if (c.drawer == draw_elliptical_ribbon && !SameZ(p)) {
      // Bands of accuracy 4: a = 180 and 270 (lower edges 90 and 180) cover the -B half.
      auto angles = BandAngles(g, p);
      bool minus_b_half = angles == Sorted(90, 180) || angles == Sorted(180, 270);
      expect_grey = face_one ? !minus_b_half : minus_b_half;
    } else if (c.drawer != draw_elliptical_ribbon) {
      // Broad faces: every vertex at the same offset along B.
      std::set<double> offsets;
      for (auto const& v : p) offsets.insert(std::round(g.Local(v).first * 1e4) / 1e4);
      bool plus_face = offsets.size() == 1 && *offsets.begin() > 0.3;
      bool minus_face = offsets.size() == 1 && *offsets.begin() < -0.2;
      expect_grey = face_one ? plus_face : minus_face;
    }
    for (auto const& v : p) {
      if (expect_grey) {
        EXPECT_TRUE(Grey(v));
      } else {
        EXPECT_TRUE(Red(v)) << v.rgba[0] << " " << v.rgba[1] << " " << v.rgba[2];
      }
    }
    grey += expect_grey;
  }
  EXPECT_GT(grey, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, RibbonTwoToneTest,
    ::testing::Values(TwoToneCase{"EllipticalIntoBend", draw_elliptical_ribbon, 1.0},
                      TwoToneCase{"EllipticalAwayFromBend", draw_elliptical_ribbon, -1.0},
                      TwoToneCase{"FlatIntoBend", draw_flat_ribbon, 1.0},
                      TwoToneCase{"FlatAwayFromBend", draw_flat_ribbon, -1.0},
                      TwoToneCase{"FancyIntoBend", draw_fancy_ribbon, 1.0},
                      TwoToneCase{"RoundedAwayFromBend", draw_flat_rounded_ribbon, -1.0}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(RibbonTest, ColourFlagsChooseBetweenPointColoursGreyAndTheCurrentColour) {
  struct Case {
    int use_colours;
    bool two_tone;
    bool (*every_vertex)(FeedbackVertex const&);
  };
  Case const cases[] = {{1, false, Red}, {0, false, Blue}};
  Drawer const drawers[] = {draw_elliptical_ribbon, draw_flat_ribbon, draw_fancy_ribbon,
                            draw_flat_rounded_ribbon, draw_elliptical_ribbon_vertex_arrays};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  for (Case const& c : cases) {
    for (Drawer d : drawers) {
      Guide g(5, 1.5, 0.5, 0.1);
      glColor3f(0.0f, 0.0f, 1.0f);
      auto polygons = Feedback([&] { g.Draw(d, 8, 0, c.use_colours, c.two_tone); });
      ASSERT_FALSE(polygons.empty());
      for (auto const& p : polygons)
        for (auto const& v : p) ASSERT_TRUE(c.every_vertex(v));
    }
  }
  // Two-tone without the colour flag: the grey face is grey and everything drawn after it (the
  // other face, the sides or beads) keeps the current colour, which is left as it was.
  for (Drawer d : {draw_flat_ribbon, draw_fancy_ribbon, draw_flat_rounded_ribbon}) {
    for (double b_sign : {1.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << (Beaded(d) ? "beaded" : "flat") << " B " << b_sign);
      Guide g(5, 1.5, 0.5, 0.1, b_sign);
      glColor3f(0.0f, 0.0f, 1.0f);
      auto polygons = Feedback([&] { g.Draw(d, 8, 0, 0, true); });
      int grey = 0, blue = 0;
      for (auto const& p : polygons)
        for (auto const& v : p) {
          grey += Grey(v);
          blue += Blue(v);
        }
      // One face strip of 2 (n - 1) triangles.
      EXPECT_EQ(grey, 3 * 2 * 4);
      EXPECT_GT(blue, grey);
      EXPECT_EQ(grey + blue, static_cast<int>(3 * polygons.size()));
      GLfloat now[4];
      glGetFloatv(GL_CURRENT_COLOR, now);
      EXPECT_EQ(now[0], 0.0f);
      EXPECT_EQ(now[2], 1.0f);
    }
  }
}

TEST_F(RibbonTest, FlatBoxHasTwoCapsTwoFacesAndTwoSides) {
  Guide g(4, 1.5, 0.5);
  auto polygons = Feedback([&] { g.Draw(draw_flat_ribbon, 8, 0, 0, false); });
  std::map<std::string, int> triangles;
  for (auto const& p : polygons) {
    ASSERT_EQ(p.size(), 3u);
    if (SameZ(p)) {
      bool start = std::fabs(p[0].z - g.P.front().z) < 1e-4;
      for (auto const& v : p) {
        auto [b, a] = g.Local(v);
        EXPECT_NEAR(std::fabs(b), 0.5, 1e-4);  // cap corners P +- A +- B
        EXPECT_NEAR(std::fabs(a), 1.5, 1e-4);
      }
      ++triangles[start ? "start cap" : "end cap"];
      continue;
    }
    std::set<double> bs;
    std::set<double> as;
    for (auto const& v : p) {
      bs.insert(std::round(g.Local(v).first * 1e4) / 1e4);
      as.insert(std::round(g.Local(v).second * 1e4) / 1e4);
    }
    if (bs == std::set<double>{0.5}) ++triangles["+B face"];
    else if (bs == std::set<double>{-0.5}) ++triangles["-B face"];
    else if (as == std::set<double>{1.5}) ++triangles["+A side"];
    else if (as == std::set<double>{-1.5}) ++triangles["-A side"];
    else ADD_FAILURE() << "triangle off the box";
  }
  std::map<std::string, int> const expected = {{"start cap", 2}, {"end cap", 2}, {"+B face", 6},
                                               {"-B face", 6},   {"+A side", 6}, {"-A side", 6}};
  EXPECT_EQ(triangles, expected);
}

TEST_F(RibbonTest, PointColoursFollowTheGuideAndCapsTakeTheEndColours) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  Drawer const drawers[] = {draw_elliptical_ribbon, draw_flat_ribbon, draw_fancy_ribbon,
                            draw_flat_rounded_ribbon, draw_elliptical_ribbon_vertex_arrays};
  for (Drawer d : drawers) {
    Guide g(5, 1.5, 0.5);
    for (std::size_t i = 0; i < g.colours.size(); ++i)
      g.colours[i] = Cartesian(0.25 * i, 1.0 - 0.25 * i, 0.5, 1.0);
    auto polygons = Feedback([&] { g.Draw(d, 8, 0, 1, false); });
    ASSERT_FALSE(polygons.empty());
    for (auto const& p : polygons) {
      bool cap = SameZ(p);
      for (auto const& v : p) {
        int i = g.PointOf(v);
        Cartesian const& c = cap ? (i == 0 ? g.colours.front() : g.colours.back()) : g.colours[i];
        ASSERT_TRUE(ColourIs(v, float(c.x), float(c.y), float(c.z))) << "point " << i;
      }
    }
  }
}

TEST_F(RibbonTest, FancyAndRoundedSlabsSitAtTheirOffsetsWithBeads) {
  struct Case {
    Drawer drawer;
    double plus_face;
    double minus_face;
  };
  // Thickness 0.5 is also the bead radius; width 1.5 puts the bead centres at +-1.
  Case const cases[] = {{draw_fancy_ribbon, 0.35, -0.25}, {draw_flat_rounded_ribbon, 0.5, -0.5}};
  for (Case const& c : cases) {
    Guide g(3, 1.5, 0.5);
    auto polygons = Feedback([&] { g.Draw(c.drawer, 8, 0, 0, false); });
    std::set<double> face_offsets;
    int face_triangles = 0;
    int bead_triangles = 0;
    for (auto const& p : polygons) {
      EXPECT_FALSE(SameZ(p)) << "the slab has no caps";
      std::set<double> offsets;
      for (auto const& v : p) offsets.insert(std::round(g.Local(v).first * 1e4) / 1e4);
      if (offsets.size() == 1) {
        ++face_triangles;
        face_offsets.insert(*offsets.begin());
        for (auto const& v : p) EXPECT_NEAR(std::fabs(g.Local(v).second), 1.0, 1e-4);
      } else {
        ++bead_triangles;
        for (auto const& v : p) {
          auto [b, a] = g.Local(v);
          EXPECT_NEAR(std::min(std::hypot(b, a - 1.0), std::hypot(b, a + 1.0)), 0.5, 1e-4);
        }
      }
    }
    EXPECT_EQ(face_offsets, (std::set<double>{c.minus_face, c.plus_face}));
    EXPECT_EQ(face_triangles, 2 * 4);
    EXPECT_EQ(bead_triangles, 2 * 8 * 4);
  }
}

TEST_F(RibbonTest, BeadBandsUseTheWholeDegreeStep) {
  // Accuracy 7: the tube's bands span 360/7 degrees, the beads' 51.
  Guide g(2, 1.5, 0.5);
  auto polygons = Feedback([&] { g.Draw(draw_flat_rounded_ribbon, 7, 0, 0, false); });
  std::set<double> spans;
  for (auto const& p : polygons) {
    std::set<double> offsets;
    for (auto const& v : p) offsets.insert(std::round(g.Local(v).first * 1e4) / 1e4);
    if (offsets.size() == 1) continue;  // a broad face
    std::set<double> angles;
    for (auto const& v : p) {
      auto [b, a] = g.Local(v);
      double centre = a > 0 ? 1.0 : -1.0;
      angles.insert(Round(std::atan2(a - centre, b) * 180.0 / kPi));
    }
    ASSERT_EQ(angles.size(), 2u);
    double span = *angles.rbegin() - *angles.begin();
    spans.insert(Round(span > 180 ? 360 - span : span));
  }
  EXPECT_EQ(spans, std::set<double>{51.0});
}

TEST_F(RibbonTest, TextureCoordinatesRunAlongTheGuideAndRoundTheSection) {
  Guide g(2, 1.0, 0.5);
  auto tube = Feedback([&] { g.Draw(draw_elliptical_ribbon, 8, 1, 0, false); });
  bool negative_t = false;
  for (auto const& p : tube) {
    if (SameZ(p)) continue;
    for (auto const& v : p) {
      EXPECT_FLOAT_EQ(v.st[0], g.PointOf(v) / 2.0f);
      double turns = v.st[1];
      EXPECT_NEAR(Wrap(turns * 360.0), Round(g.Angle(v)), 0.02);
      negative_t = negative_t || turns < -0.1;
    }
  }
  EXPECT_TRUE(negative_t) << "the first band lies between -45 and 0 degrees";

  auto box = Feedback([&] { g.Draw(draw_flat_ribbon, 8, 1, 0, false); });
  int checked = 0;
  for (auto const& p : box) {
    if (SameZ(p)) continue;
    for (auto const& v : p) {
      auto [b, a] = g.Local(v);
      EXPECT_FLOAT_EQ(v.st[0], g.PointOf(v) / 2.0f);
      // +B face: P + A + B first (t 0), P - A + B second (t 1).
      if (std::fabs(b - 0.5) < 1e-4 && std::fabs(std::fabs(a) - 1.0) < 1e-4) {
        std::set<double> bs;
        for (auto const& w : p) bs.insert(std::round(g.Local(w).first * 1e4));
        if (bs.size() != 1) continue;
        EXPECT_FLOAT_EQ(v.st[1], a > 0 ? 0.0f : 1.0f);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_F(RibbonTest, VertexArrayTubeMatchesImmediateMode) {
  struct Case {
    int accuracy;
    int use_colours;
    bool two_tone;
  };
  Case const cases[] = {{8, 1, false}, {7, 1, true}, {12, 0, true}, {5, 0, false}};
  glEnable(GL_COLOR_MATERIAL);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  for (Case const& c : cases) {
    SCOPED_TRACE("accuracy " + std::to_string(c.accuracy));
    Guide g(6, 1.5, 0.5, 0.1, -1.0);
    for (std::size_t i = 0; i < g.colours.size(); ++i)
      g.colours[i] = Cartesian(0.1 * i, 1.0 - 0.1 * i, 0.5, 1.0);
    glColor3f(0.0f, 0.0f, 1.0f);
    auto immediate = Feedback([&] { g.Draw(draw_elliptical_ribbon, c.accuracy, 0, c.use_colours, c.two_tone); },
                              8.0, true);
    glColor3f(0.0f, 0.0f, 1.0f);
    auto arrays = Feedback(
        [&] { g.Draw(draw_elliptical_ribbon_vertex_arrays, c.accuracy, 0, c.use_colours, c.two_tone); },
        8.0, true);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    ASSERT_EQ(immediate.size(), arrays.size());
    for (std::size_t k = 0; k < immediate.size(); ++k) {
      ASSERT_EQ(immediate[k].size(), arrays[k].size());
      for (std::size_t v = 0; v < immediate[k].size(); ++v) {
        FeedbackVertex const& p = immediate[k][v];
        FeedbackVertex const& q = arrays[k][v];
        ASSERT_NEAR(p.x, q.x, 1e-5);
        ASSERT_NEAR(p.y, q.y, 1e-5);
        ASSERT_NEAR(p.z, q.z, 1e-5);
        for (int ch = 0; ch < 4; ++ch) ASSERT_NEAR(p.rgba[ch], q.rgba[ch], 1e-5) << "polygon " << k;
      }
    }
  }
}

// Feedback under an identity view whose window transform is exact in x (scale 1, offset 0):
// each vertex's x is the single-precision x the drawer sent. y and z come back close, not exact.
std::vector<FeedbackPolygon> ExactFeedback(std::function<void()> const& draw) {
  glViewport(-1, -1, 2, 2);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  return glstagetest::CaptureFeedback(draw, GL_3D, 3, [](GLfloat const* f) {
    FeedbackVertex fv{};
    fv.x = f[0];
    fv.y = f[1];
    fv.z = 2.0 * f[2] - 1.0;
    return fv;
  });
}

// Every angle in whole degrees is turned into radians as degrees / 360 in single precision
// times 2 pi in double; the tube's lower band edge a - 360 / accuracy stays in double. Checked
// to the last bit of each vertex's x, and with the first triangle of every strip in the order
// the drawer sends its vertices: point 0 at the band's upper edge, point 0 at its lower edge,
// point 1 at its upper edge.
TEST_F(RibbonTest, AnglesAndStripOrderToTheLastBit) {
  constexpr double kTwoPi = 6.283185307179586;
  std::vector<Cartesian> const P = {Cartesian(0.0, 0.0, -0.5, 1.0), Cartesian(0.0, 0.0, 0.5, 1.0)};
  std::vector<Cartesian> const A(2, Cartesian(0.2, 0.5, 0.0, 1.0));
  std::vector<Cartesian> const B(2, Cartesian(0.35, 0.0, 0.05, 1.0));
  std::vector<Cartesian> const colours(2, Cartesian(1.0, 0.0, 0.0, 1.0));
  auto whole = [](int degrees) { return static_cast<double>(degrees / 360.0f) * kTwoPi; };
  auto ellipse = [](Cartesian const& centre, Cartesian const& a, Cartesian const& b, double t) {
    return centre + std::cos(t) * a + std::sin(t) * b;
  };
  struct Case {
    char const* name;
    Drawer drawer;
    int accuracy;
  };
  Case const cases[] = {{"tube 7", draw_elliptical_ribbon, 7},
                        {"tube 360", draw_elliptical_ribbon, 360},
                        {"tube arrays 7", draw_elliptical_ribbon_vertex_arrays, 7},
                        {"rounded 360", draw_flat_rounded_ribbon, 360}};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    bool beads = Beaded(c.drawer);
    int step = 360 / c.accuracy;
    double r = B[0].length();
    // The band strips in drawing order with their vertices per point at the band's upper and
    // lower edges; the caps' and faces' vertices, drawn before them, as loose ones.
    struct Strip {
      std::vector<Cartesian> first, second;  // per point: upper edge, lower edge
    };
    std::vector<Strip> strips;
    std::vector<Cartesian> loose;
    std::size_t leading = 0;  // polygons before the first band strip
    if (!beads) {
      for (int m = 0; m < 360 + step; m += step)
        loose.push_back(ellipse(P[0], B[0], A[0], whole(m)));
      loose.push_back(P[0]);
      leading = loose.size() - 2;  // fan triangles of the start cap (no end cap on two points)
      for (int a = 0; a <= 359; a += step) {
        Strip s;
        double lower = (a - 360.0 / c.accuracy) / 360.0 * kTwoPi;
        for (std::size_t i = 0; i < 2; ++i) {
          s.first.push_back(ellipse(P[i], B[i], A[i], whole(a)));
          s.second.push_back(ellipse(P[i], B[i], A[i], lower));
        }
        strips.push_back(s);
      }
    } else {
      std::vector<Cartesian> u(2), axis_b(2), axis_a(2);
      for (std::size_t i = 0; i < 2; ++i) {
        u[i] = A[i];
        u[i].normalize(A[i].length() - r);
        axis_b[i] = B[i];
        axis_b[i].normalize(r);
        axis_a[i] = A[i];
        axis_a[i].normalize(r);
        for (Cartesian const& v : {P[i] + u[i] + B[i], P[i] - u[i] + B[i], P[i] - u[i] - B[i],
                                   P[i] + u[i] - B[i]})
          loose.push_back(v);
      }
      leading = 4;  // two broad faces of two triangles
      for (int a = 0; a <= 359; a += step) {
        for (double side : {-1.0, 1.0}) {
          Strip s;
          for (std::size_t i = 0; i < 2; ++i) {
            Cartesian centre = side < 0 ? P[i] - u[i] : P[i] + u[i];
            s.first.push_back(ellipse(centre, axis_b[i], axis_a[i], whole(a)));
            s.second.push_back(ellipse(centre, axis_b[i], axis_a[i], whole(a - step)));
          }
          strips.push_back(s);
        }
      }
    }
    auto close = [](FeedbackVertex const& v, Cartesian const& e) {
      return std::fabs(v.x - e.x) < 1e-4 && std::fabs(v.y - e.y) < 1e-4 &&
             std::fabs(v.z - e.z) < 1e-4;
    };

    auto polygons = ExactFeedback([&] { c.drawer(P, A, B, c.accuracy, 0, 0, colours, false); });
    ASSERT_EQ(polygons.size(), leading + 2 * strips.size());
    // Each vertex against the nearest expected one of its own strip (neighbouring strips share
    // edges to within a rounding), or of the caps and faces before the strips.
    int inexact = 0;
    for (std::size_t k = 0; k < polygons.size(); ++k) {
      std::vector<Cartesian> own = loose;
      if (k >= leading) {
        Strip const& s = strips[(k - leading) / 2];
        own = {s.first[0], s.first[1], s.second[0], s.second[1]};
      }
      for (auto const& v : polygons[k]) {
        auto distance = [&v](Cartesian const& e) {
          return std::hypot(v.x - e.x, v.y - e.y, v.z - e.z);
        };
        auto nearest = std::min_element(own.begin(), own.end(), [&](auto const& e, auto const& f) {
          return distance(e) < distance(f);
        });
        ASSERT_TRUE(close(v, *nearest)) << "polygon " << k << ": " << v.x << " " << v.y;
        inexact += static_cast<float>(v.x) != static_cast<float>(nearest->x);
      }
    }
    EXPECT_EQ(inexact, 0);
    for (std::size_t k = 0; k < strips.size(); ++k) {
      FeedbackPolygon const& first = polygons[leading + 2 * k];
      SCOPED_TRACE("strip " + std::to_string(k));
      EXPECT_TRUE(close(first[0], strips[k].first[0]));
      EXPECT_TRUE(close(first[1], strips[k].second[0]));
      EXPECT_TRUE(close(first[2], strips[k].first[1]));
    }
  }
}

TEST_F(RibbonTest, FlatBoxDrawsCapsThenFacesAndSidesInOrder) {
  std::vector<Cartesian> const P = {Cartesian(0.0, 0.0, -0.5, 1.0), Cartesian(0.1, 0.0, 0.5, 1.0)};
  std::vector<Cartesian> const A(2, Cartesian(0.0, 0.5, 0.0, 1.0));
  std::vector<Cartesian> const B(2, Cartesian(0.25, 0.0, 0.0, 1.0));
  auto polygons = ExactFeedback([&] { draw_flat_ribbon(P, A, B, 0, 0, 0, A, false); });
  ASSERT_EQ(polygons.size(), 2u * 2 + 4 * 2);
  auto close = [](FeedbackVertex const& v, Cartesian const& e) {
    return std::fabs(v.x - e.x) < 1e-4 && std::fabs(v.y - e.y) < 1e-4 &&
           std::fabs(v.z - e.z) < 1e-4;
  };
  // Winding seen from +z, which a quad's triangles keep however they split it.
  auto winding = [](double x0, double y0, double x1, double y1, double x2, double y2) {
    return (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0) > 0;
  };
  Cartesian const &p0 = P[0], &p1 = P[1], &a = A[0], &b = B[0];
  std::vector<Cartesian> const caps[2] = {{p0 + a + b, p0 + a - b, p0 - a - b, p0 - a + b},
                                          {p1 + a + b, p1 - a + b, p1 - a - b, p1 + a - b}};
  for (int cap = 0; cap < 2; ++cap) {
    SCOPED_TRACE(cap == 0 ? "start cap" : "end cap");
    std::vector<Cartesian> const& q = caps[cap];
    bool quad_winding = winding(q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y);
    for (int t = 0; t < 2; ++t) {
      FeedbackPolygon const& tri = polygons[2 * cap + t];
      for (auto const& v : tri) {
        EXPECT_TRUE(std::any_of(q.begin(), q.end(), [&](auto const& e) { return close(v, e); }));
      }
      EXPECT_EQ(winding(tri[0].x, tri[0].y, tri[1].x, tri[1].y, tri[2].x, tri[2].y), quad_winding);
    }
  }
  // Each strip's first triangle: first vertex of point 0, second vertex of point 0, first of 1,
  // the vertices given as P + signs of A and B.
  struct Strip {
    char const* name;
    double first_a, first_b, second_a, second_b;
  };
  Strip const strips[] = {{"+B face", 1, 1, -1, 1},
                          {"-B face", -1, -1, 1, -1},
                          {"+A side", 1, -1, 1, 1},
                          {"-A side", -1, 1, -1, -1}};
  auto corner = [&](Cartesian const& p, double sa, double sb) { return p + sa * a + sb * b; };
  for (std::size_t k = 0; k < 4; ++k) {
    Strip const& st = strips[k];
    SCOPED_TRACE(st.name);
    FeedbackPolygon const& tri = polygons[4 + 2 * k];
    EXPECT_TRUE(close(tri[0], corner(p0, st.first_a, st.first_b)));
    EXPECT_TRUE(close(tri[1], corner(p0, st.second_a, st.second_b)));
    EXPECT_TRUE(close(tri[2], corner(p1, st.first_a, st.first_b)));
  }
}

// Normals read back through lighting: half-intensity lights of pure red, green and blue along
// +x, +y and +z (then along -x, -y, -z) on a white, purely diffuse material give each vertex's
// normal as twice the difference of its two lit colours. Normals are not rescaled, so lengths
// up to 2 show too.
std::vector<Cartesian> LitNormals(std::function<void()> const& draw,
                                  std::vector<FeedbackPolygon>* polygons) {
  std::vector<std::vector<FeedbackPolygon>> passes;
  for (float sign : {1.0f, -1.0f}) {
    passes.push_back(Feedback(
        [&] {
          GLfloat const none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
          GLfloat const white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
          glDisable(GL_COLOR_MATERIAL);
          glDisable(GL_NORMALIZE);
          glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
          glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
          glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
          glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
          glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
          for (int k = 0; k < 3; ++k) {
            GLfloat colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            GLfloat direction[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            colour[k] = 0.5f;
            direction[k] = sign;
            GLenum light = GL_LIGHT0 + k;
            glEnable(light);
            glLightfv(light, GL_AMBIENT, none);
            glLightfv(light, GL_SPECULAR, none);
            glLightfv(light, GL_DIFFUSE, colour);
            glLightfv(light, GL_POSITION, direction);
          }
          draw();
        },
        8.0, true));
  }
  EXPECT_EQ(passes[0].size(), passes[1].size());
  std::vector<Cartesian> normals;
  for (std::size_t k = 0; k < passes[0].size() && k < passes[1].size(); ++k) {
    for (std::size_t v = 0; v < passes[0][k].size(); ++v) {
      float const* plus = passes[0][k][v].rgba;
      float const* minus = passes[1][k][v].rgba;
      normals.push_back(Cartesian(2.0 * (plus[0] - minus[0]), 2.0 * (plus[1] - minus[1]),
                                  2.0 * (plus[2] - minus[2]), 1.0));
    }
  }
  *polygons = passes[0];
  return normals;
}

TEST_F(RibbonTest, NormalsOfEveryStyle) {
  // Straight guide along z with spacing 0.8: the caps' normals P_0 - P_1 and P_(n-1) - P_(n-2)
  // are 0.8 long. |B| = 0.8 and |A| = 1.5 tell unit face normals from the vectors themselves,
  // and the ellipse normals (cos / |B|, sin / |A|) and the bead normals (1 / r) from unit ones.
  struct Case {
    char const* name;
    Drawer drawer;
  };
  Case const cases[] = {{"tube", draw_elliptical_ribbon},
                        {"tube arrays", draw_elliptical_ribbon_vertex_arrays},
                        {"flat", draw_flat_ribbon},
                        {"fancy", draw_fancy_ribbon},
                        {"rounded", draw_flat_rounded_ribbon}};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Guide g(6, 1.5, 0.8);
    std::vector<FeedbackPolygon> polygons;
    std::vector<Cartesian> normals =
        LitNormals([&] { g.Draw(c.drawer, 8, 0, 0, false); }, &polygons);
    ASSERT_FALSE(polygons.empty());
    bool elliptical = c.drawer == draw_elliptical_ribbon ||
                      c.drawer == draw_elliptical_ribbon_vertex_arrays;
    double bead_centre = 1.5 - 0.8;
    std::size_t n = 0;
    for (auto const& p : polygons) {
      std::set<double> bs;
      std::set<double> as;
      for (auto const& v : p) {
        bs.insert(std::round(g.Local(v).first * 1e4) / 1e4);
        as.insert(std::round(g.Local(v).second * 1e4) / 1e4);
      }
      for (auto const& v : p) {
        Cartesian const& got = normals[n++];
        auto [b, a] = g.Local(v);
        Cartesian want;
        if (SameZ(p)) {
          want = Cartesian(0.0, 0.0, g.PointOf(v) == 0 ? -0.8 : 0.8, 1.0);
        } else if (elliptical) {
          want = Cartesian(b / (0.8 * 0.8), a / (1.5 * 1.5), 0.0, 1.0);
        } else if (bs.size() == 1) {
          want = Cartesian(*bs.begin() > 0 ? 1.0 : -1.0, 0.0, 0.0, 1.0);  // a broad face
        } else if (!Beaded(c.drawer)) {
          want = Cartesian(0.0, *as.begin() > 0 ? 1.0 : -1.0, 0.0, 1.0);  // a side of the box
        } else {
          // The beads overlap here: the vertex's bead is the one it lies on.
          auto off = [&](double centre) { return std::fabs(std::hypot(b, a - centre) - 0.8); };
          double centre = off(bead_centre) < off(-bead_centre) ? bead_centre : -bead_centre;
          want = Cartesian(b / (0.8 * 0.8), (a - centre) / (0.8 * 0.8), 0.0, 1.0);
        }
        ASSERT_NEAR(got.x, want.x, 1e-4) << b << " " << a;
        ASSERT_NEAR(got.y, want.y, 1e-4) << b << " " << a;
        ASSERT_NEAR(got.z, want.z, 1e-4) << b << " " << a;
      }
    }
  }
}

TEST_F(RibbonTest, UnusableInputDrawsNothing) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  Drawer const banded[] = {draw_elliptical_ribbon, draw_elliptical_ribbon_vertex_arrays,
                           draw_fancy_ribbon, draw_flat_rounded_ribbon};
  for (int accuracy : {0, -1, -196616, 361, 1000}) {
    for (Drawer d : banded) {
      Guide g(4, 1.5, 0.5);
      EXPECT_TRUE(Feedback([&] { g.Draw(d, accuracy, 0, 1, true); }).empty()) << accuracy;
    }
  }
  // The flat drawer takes the raw style code as accuracy and does not use it.
  Guide g(4, 1.5, 0.5);
  EXPECT_FALSE(Feedback([&] { g.Draw(draw_flat_ribbon, -196616, 0, 1, true); }).empty());

  Drawer const all[] = {draw_elliptical_ribbon, draw_elliptical_ribbon_vertex_arrays,
                        draw_fancy_ribbon, draw_flat_rounded_ribbon, draw_flat_ribbon};
  for (Drawer d : all) {
    Guide short_lists(4, 1.5, 0.5);
    short_lists.A.pop_back();
    EXPECT_TRUE(Feedback([&] { short_lists.Draw(d, 8, 0, 0, false); }).empty());
    Guide few_colours(4, 1.5, 0.5);
    few_colours.colours.resize(2);
    EXPECT_TRUE(Feedback([&] { few_colours.Draw(d, 8, 0, 1, false); }).empty());
    // Without the colour flag the colours are not needed.
    EXPECT_FALSE(Feedback([&] { few_colours.Draw(d, 8, 0, 0, false); }).empty());
  }
  Guide one(1, 1.5, 0.5);
  EXPECT_TRUE(Feedback([&] { one.Draw(draw_flat_ribbon, 8, 0, 0, false); }).empty());
  Guide none(0, 1.5, 0.5);
  EXPECT_TRUE(Feedback([&] { none.Draw(draw_fancy_ribbon, 8, 0, 0, false); }).empty());
}

// A zero width or thickness vector (a guide through coincident points) is drawn as a flat or
// pointed section without a word: a message per point would flood the terminal.
TEST_F(RibbonTest, ZeroGuideVectorsDrawWithoutMessages) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  Drawer const all[] = {draw_elliptical_ribbon, draw_elliptical_ribbon_vertex_arrays,
                        draw_fancy_ribbon, draw_flat_rounded_ribbon, draw_flat_ribbon};
  for (Drawer d : all) {
    Guide g(6, 1.5, 0.5);
    for (int i = 2; i < 4; ++i) g.A[i] = g.B[i] = Cartesian(0.0, 0.0, 0.0, 1.0);
    bool drawn = false;
    qeltest::Captured const out =
        qeltest::Capture([&] { drawn = !Feedback([&] { g.Draw(d, 8, 0, 1, false); }).empty(); });
    EXPECT_TRUE(drawn);
    EXPECT_EQ(out.out.find("zero length vector"), std::string::npos) << out.out.substr(0, 200);
  }
}

TEST(RibbonGeometry, EllipsePointVertexAndNormal) {
  struct Case {
    double angle;
    float vertex[3];
    float normal[3];
  };
  Cartesian a(2.0, 0.0, 0.0, 1.0);
  Cartesian b(0.0, 3.0, 0.0, 1.0);
  Cartesian centre(1.0, 1.0, 1.0, 1.0);
  Case const cases[] = {{0.0, {3.0f, 1.0f, 1.0f}, {0.5f, 0.0f, 0.0f}},
                        {kPi / 2, {1.0f, 4.0f, 1.0f}, {0.0f, 1.0f / 3.0f, 0.0f}},
                        {kPi, {-1.0f, 1.0f, 1.0f}, {-0.5f, 0.0f, 0.0f}}};
  for (Case const& c : cases) {
    float vertex[3];
    float normal[3];
    set_ellipse_point(c.angle, a, b, centre, vertex, normal);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(vertex[k], c.vertex[k], 1e-6);
      EXPECT_NEAR(normal[k], c.normal[k], 1e-6);
    }
  }
}

TEST(RibbonGeometry, FaceOneTellsWhetherTheVectorPointsIntoTheBend) {
  auto line = [](std::vector<double> xs) {
    std::vector<Cartesian> points;
    for (std::size_t i = 0; i < xs.size(); ++i) points.push_back(Cartesian(xs[i], 0.0, double(i), 1.0));
    return points;
  };
  struct Case {
    std::vector<double> xs;
    double vector_x;
    bool expected;
  };
  Case const cases[] = {
      {{0, 1, 0}, -1.0, true},            // three points or fewer
      {{0, 0, 0, 0, 0}, -1.0, true},      // straight at the middle
      {{0, 0.5, 1, 0.5, 0}, -1.0, true},  // bend towards -x at the middle point
      {{0, 0.5, 1, 0.5, 0}, 1.0, false},
      {{4, 1, 0, 1, 4}, 1.0, true},
      {{4, 1, 0, 1, 4, 9}, 1.0, true},  // middle point 3 of 6
  };
  for (Case const& c : cases) {
    auto points = line(c.xs);
    std::vector<Cartesian> vectors(points.size(), Cartesian(c.vector_x, 0.0, 0.0, 1.0));
    EXPECT_EQ(GetFaceOne(points, vectors), c.expected);
  }
}

TEST(RibbonGeometry, FramePerpendicularToTheSegment) {
  Cartesian a(1.0, 2.0, 3.0, 1.0);
  Cartesian b(-1.0, 0.5, 2.0, 1.0);
  Cartesian c(0.3, -0.7, 0.2, 1.0);
  auto frame = get_v_and_vpr(a, b, c);
  ASSERT_EQ(frame.size(), 2u);
  Cartesian t = a - b;
  t.normalize(1.0);
  for (auto const& v : frame) {
    EXPECT_NEAR(v.length(), 1.0, 1e-12);
    EXPECT_NEAR(Cartesian::DotProduct(v, t), 0.0, 1e-12);
  }
  EXPECT_NEAR(Cartesian::DotProduct(frame[1], c), 0.0, 1e-12);
  EXPECT_NEAR(Cartesian::DotProduct(frame[0], frame[1]), 0.0, 1e-12);
}

}  // namespace
