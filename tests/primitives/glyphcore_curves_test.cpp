/*
 * Draws arcs, tori and helices in GL feedback mode and compares the recorded vertices with
 * positions computed from radius, angle and pitch. Arcs are read as line segments, with ReadHead
 * rebuilding an arrow head from its four lines. Tubes are read as polygons, which Split sorts into
 * side strips and end caps before ExpectCap checks a cap's place and direction. Shapes keep their
 * settings between draws, so where a test reuses one, each step builds on the setters called
 * before it. Other tests cover argument order, defaults, GL state left behind, extreme input and
 * the empty export text.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "primitives/arc.h"
#include "primitives/helix.h"
#include "primitives/torus.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::FbItem;
using glyphtest::Near;
using glyphtest::OfToken;
using glyphtest::Segments;

class CurveGL : public glyphtest::GLTest {};

double const kColour[3] = {0.2, 0.4, 0.6};
double const kPi = 3.14159265358979323846;
double const kDeg = kPi / 180.0;

// Angles run from +x towards +y in degrees, the convention used for every expected position here.
Cartesian OnCircle(double radius, double degrees, double z = 0.0) {
  return Cartesian(radius * std::cos(degrees * kDeg), radius * std::sin(degrees * kDeg), z, 1.0);
}

// Ends the test program when a draw does not come back in time.
class Deadline {
 public:
  // A process has a single alarm, so a second Deadline would replace the first one's time limit;
  // keep one alive at a time.
  explicit Deadline(unsigned seconds) {
    // The lambda captures nothing, which lets it convert to the plain function pointer that
    // signal() takes. The handler uses only write and _exit because both may be called from a
    // signal handler.
    signal(SIGALRM, [](int) {
      static char const message[] = "drawing did not end in time\n";
      ssize_t ignored = write(2, message, sizeof message - 1);
      (void)ignored;
      _exit(1);
    });
    alarm(seconds);
  }
  // Cancels the pending alarm, so tests that run afterwards aren't ended by it.
  ~Deadline() { alarm(0); }
};

// An ArcElement emits bare vertices and relies on its caller for glBegin and glEnd, unlike QelArc,
// which is drawn without them below.
std::vector<std::array<Cartesian, 2>> ArcLines(ArcElement& arc, double extent = 8.0) {
  return Segments(Capture(
      [&] {
        glBegin(GL_LINES);
        arc.draw(nullptr, 0);
        glEnd();
      },
      extent));
}

// Arc segments (no heads) and where the first and last run, in degrees.
struct SweepCase {
  char const* name;
  double start, sweep;
  bool dashed;
  std::vector<std::array<double, 2>> segments;  // the drawn ones, in order
};

// Builds the expected {from, to} angles of the segments numbered skip, skip + stride and so on
// below count. Steps(0, dash, 30, 2, 1) keeps 1, 3, ... 29, which makes 15 dashes.
std::vector<std::array<double, 2>> Steps(double from, double step, int count, int stride = 1,
                                         int skip = 0) {
  std::vector<std::array<double, 2>> out;
  for (int k = skip; k < count; k += stride) out.push_back({from + k * step, from + (k + 1) * step});
  return out;
}

TEST_F(CurveGL, ArcSweepsInSegmentsOfItsStep) {
  // A circumference of 2 pi at radius 1 holds 31.4 dashes of the default length 0.2, cut down to
  // 31 equal segments.
  double const dash = 360.0 / 31;
  auto partial = Steps(0, 10, 2);
  partial.push_back({20, 25});
  // A negative sweep is expected from its low end upwards, -90 to 0, and a sweep of 400 isn't cut
  // to one turn: it gives 40 segments of 10 degrees.
  SweepCase const cases[] = {
      {"full circle", 0, 360, false, Steps(0, 10, 36)},
      {"dashed: odd segments, the last a gap", 0, 360, true, Steps(0, dash, 30, 2, 1)},
      {"negative sweep", 0, -90, false, Steps(-90, 10, 9)},
      {"more than one turn", 30, 400, false, Steps(30, 10, 40)},
      {"last segment cut back", 0, 25, false, partial},
      {"no sweep", 0, 0, false, {}},
  };
  for (SweepCase const& c : cases) {
    ArcElement arc(Cartesian(1, 2, 3, 1), kColour, Cartesian(), 1.0, 2.0, 1.0, 0);
    arc.setStartAngle(c.start);
    arc.setSweepAngle(c.sweep);
    arc.setIsDashed(c.dashed);
    auto lines = ArcLines(arc);
    // Has to stop the test on a mismatch, since the loop indexes both lists together.
    ASSERT_EQ(lines.size(), c.segments.size()) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(Near(lines[i][0], Cartesian(1, 2, 3, 1) + OnCircle(1, c.segments[i][0])))
          << c.name << " segment " << i;
      EXPECT_TRUE(Near(lines[i][1], Cartesian(1, 2, 3, 1) + OnCircle(1, c.segments[i][1])))
          << c.name << " segment " << i;
    }
  }
}

struct HeadLines {
  Cartesian tip, base;
  double half_width;  // distance of the corners from the base
};

// The four lines of a head: corner -> tip; the corners sit symmetrically about the base.
HeadLines ReadHead(std::vector<std::array<Cartesian, 2>> const& lines, std::size_t first) {
  HeadLines h;
  h.tip = lines[first][1];
  Cartesian sum;
  sum = Cartesian(0, 0, 0, 1);
  for (std::size_t k = first; k < first + 4; ++k) {
    EXPECT_TRUE(Near(lines[k][1], h.tip));
    sum = sum + lines[k][0];
  }
  // The corners lie symmetrically about the base, so their offsets cancel and the mean is the base
  // itself.
  h.base = sum / 4.0;
  h.half_width = (lines[first][0] - h.base).length();
  return h;
}

TEST_F(CurveGL, ArcHeadsForEachSelection) {
  double const radius = 2.0;
  // Law of cosines for a chord as long as the head: 1 - 1.2566^2 / 8 is about 0.803, and its arc
  // cosine is 36.62 degrees. Tip and base therefore both lie on the circle, the head's length
  // apart in a straight line.
  double const span = std::acos(1.0 - std::pow(0.4 * kPi, 2) / (2 * radius * radius)) / kDeg;
  EXPECT_NEAR(span, 36.62, 0.01);
  struct Case {
    int selection;
    double sweep;
    std::vector<std::array<double, 2>> heads;  // tip and base angle, in drawing order
  };
  // Selection 1 puts a head at the end, 2 at the start and 3 at both, start first; 0 and 4 give
  // none. The base always lies inside the sweep, so a negative sweep reverses the sign of the
  // span.
  Case const cases[] = {
      {0, 90, {}},
      {1, 90, {{90, 90 - span}}},
      {2, 90, {{0, span}}},
      {3, 90, {{0, span}, {90, 90 - span}}},
      {3, -90, {{0, -span}, {-90, -90 + span}}},
      {4, 90, {}},
  };
  for (Case const& c : cases) {
    ArcElement arc(Cartesian(), kColour, Cartesian(), radius, 1.0, 1.0, 0);
    EXPECT_NEAR(arc.getArrowLength(), 0.4 * kPi, 1e-12);
    EXPECT_NEAR(arc.getArrowWidth(), 0.2 * kPi, 1e-12);
    arc.SetArrowHead(c.selection);
    arc.setSweepAngle(c.sweep);
    auto lines = ArcLines(arc);
    ASSERT_EQ(lines.size(), 9 + 4 * c.heads.size()) << c.selection;
    for (std::size_t h = 0; h < c.heads.size(); ++h) {
      HeadLines head = ReadHead(lines, 4 * h);
      EXPECT_TRUE(Near(head.tip, OnCircle(radius, c.heads[h][0]))) << c.selection << " " << h;
      EXPECT_TRUE(Near(head.base, OnCircle(radius, c.heads[h][1]))) << c.selection << " " << h;
      EXPECT_NEAR((head.tip - head.base).length(), 0.4 * kPi, 1e-4);
      EXPECT_NEAR(head.half_width, 0.2 * kPi, 1e-4);
    }
  }
}

TEST_F(CurveGL, ArcOrientationIsAppliedAsItsTransposeAndHeadsAreBuiltAfterwards) {
  // A quarter turn about x for column vectors; its transpose takes the arc's +y to -z.
  ArcElement arc(Cartesian(0, 0, 1, 1), kColour, Cartesian(), 1.0, 1.0, 1.0, 0);
  arc.setMatrix(Quat(1.0, 0.0, 0.0, 1, 90.0).getMatrix());
  arc.setSweepAngle(90);
  arc.SetArrowHead(1);
  auto lines = ArcLines(arc);
  ASSERT_EQ(lines.size(), 13u);
  HeadLines head = ReadHead(lines, 0);
  // The unturned arc would end one unit along +y from its centre (0,0,1). The transpose sends that
  // offset to -z, which puts the tip at the origin.
  EXPECT_TRUE(Near(head.tip, Cartesian(0, 0, 0, 1)));
  // The first perpendicular is u x z of the placed direction, so it has no z part.
  EXPECT_NEAR(lines[2][0].z, head.base.z, 1e-4);
  EXPECT_NEAR(lines[3][0].z, head.base.z, 1e-4);
  // Corner 0 lies along the other perpendicular, which does have a z part here.
  EXPECT_GT(std::fabs(lines[0][0].z - head.base.z), 0.1);
  // Skips the head's four lines; the arc itself now lies in the plane y = 0.
  for (std::size_t k = 4; k < lines.size(); ++k) EXPECT_NEAR(lines[k][0].y, 0.0, 1e-4);

  // The identity matrix undoes the turn, so the arc is back in the plane z = 1 through its centre.
  arc.setMatrix(matrix(3, kdelta));
  arc.SetArrowHead(0);
  for (auto const& line : ArcLines(arc)) EXPECT_NEAR(line[0].z, 1.0, 1e-4);
}

TEST_F(CurveGL, StandAloneArgumentMapping) {
  // Distinct numbers show where each argument ends up: 2 becomes the radius and 3 the line width,
  // while alpha stays 1.
  QelArc arc(Cartesian(), kColour, Cartesian(), 5, 6, 2, 3);
  EXPECT_EQ(arc.GetSize(), 2.0);
  EXPECT_EQ(arc.getWidth(), 3.0);
  EXPECT_EQ(arc.GetAlpha(), 1.0);
  EXPECT_NEAR(arc.getArrowLength(), 0.4 * kPi, 1e-12);
  EXPECT_TRUE(arc.isLine());
  EXPECT_FALSE(ArcElement().isLine());
  glEnable(GL_LIGHTING);
  auto lines = Segments(Capture([&] { arc.draw(nullptr, 0); }));
  EXPECT_EQ(lines.size(), 36u);
  EXPECT_TRUE(Near(lines[0][0], OnCircle(2, 0)));
  // The stand-alone arc switches lighting off and leaves it off after drawing, along with its line
  // width.
  EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
  EXPECT_FLOAT_EQ(glyphtest::CurrentLineWidth(), 3.0f);

  Torus torus(Cartesian(), kColour, Cartesian(), 5, 6, 2, 3);
  EXPECT_EQ(torus.getMajorRadius(), 2.0);
  EXPECT_EQ(torus.getMinorRadius(), 3.0);
  EXPECT_EQ(torus.GetAlpha(), 1.0);
  Helix helix(Cartesian(), kColour, Cartesian(), 5, 6, 2, 0.5, 3);
  EXPECT_EQ(helix.getMajorRadius(), 2.0);
  EXPECT_EQ(helix.getMinorRadius(), 0.5);
  EXPECT_EQ(helix.getPitch(), 3.0);
  EXPECT_EQ(helix.GetAlpha(), 1.0);

  // Unlike the stand-alone classes, the element classes take alpha as an argument, here 0.7.
  TorusElement element(Cartesian(), kColour, Cartesian(), 2, 0.5, 0.7, 1);
  EXPECT_EQ(element.getMajorRadius(), 2.0);
  EXPECT_EQ(element.getMinorRadius(), 0.5);
  EXPECT_EQ(element.GetAlpha(), 0.7);
  HelixElement helix_element(Cartesian(), kColour, Cartesian(), 2, 0.5, 4, 0.7, 1);
  EXPECT_EQ(helix_element.getPitch(), 4.0);
  EXPECT_EQ(helix_element.GetAlpha(), 0.7);
}

// A tube's feedback split into the strips' polygons and the caps' (a cap lies flat in the
// vertical plane through the centre at its angle).
struct Tube {
  std::vector<FbItem> strips;
  std::vector<FbItem> caps;
  // Quads in the strips (a polygon of v corners counts (v - 2) / 2).
  double quads() const {
    double q = 0;
    // A quad counts as 1 and a triangle as 0.5, so the total is the same whether GL reports quads
    // whole or split into triangles.
    for (FbItem const& p : strips) q += (p.v.size() - 2) / 2.0;
    return q;
  }
};

Tube Split(std::vector<FbItem> const& items, std::vector<double> const& cap_angles) {
  Tube tube;
  for (FbItem const& p : OfToken(items, GL_POLYGON_TOKEN)) {
    bool cap = false;
    // A polygon is a cap when all its corners lie in the vertical half-plane at one of the given
    // angles. The second condition rules out the opposite side of the axis. With no angles given,
    // everything counts as a strip.
    for (double a : cap_angles) {
      bool flat = true;
      for (auto const& v : p.v)
        flat = flat && std::fabs(-std::sin(a * kDeg) * v.x + std::cos(a * kDeg) * v.y) < 1e-4 &&
               std::cos(a * kDeg) * v.x + std::sin(a * kDeg) * v.y > 0.0;
      cap = cap || flat;
    }
    (cap ? tube.caps : tube.strips).push_back(p);
  }
  return tube;
}

Cartesian Normal(FbItem const& p) {
  return Cartesian::CrossProduct(p.v[1].point() - p.v[0].point(), p.v[2].point() - p.v[0].point());
}

// The caps at `angle` with their centre height and facing along the circle's tangent.
void ExpectCap(Tube const& tube, double R, double r, double angle, double z, double facing) {
  // Points towards increasing angle, so a start cap is expected with facing -1 and an end cap with
  // 1.
  Cartesian tangent(-std::sin(angle * kDeg), std::cos(angle * kDeg), 0, 1);
  Cartesian centre = OnCircle(R, angle, z);
  int found = 0;
  double widest = 0.0;
  for (FbItem const& p : tube.caps) {
    // Skips the caps at other places. The two ends of a helix of 720 degrees share one half-plane
    // and differ only in height, so the centre has to include z.
    if ((p.v[0].point() - centre).length() > r + 1e-4) continue;
    ++found;
    for (auto const& v : p.v) widest = std::max(widest, (v.point() - centre).length());
    Cartesian n = Normal(p);
    // A polygon without area has no direction to check.
    if (n.length() > 1e-9) {
      EXPECT_GT(facing * Cartesian::DotProduct(n, tangent), 0.0) << angle;
    }
  }
  EXPECT_EQ(found > 0, true) << "no cap at " << angle;
  EXPECT_NEAR(widest, r, 1e-4) << angle;
}

TEST_F(CurveGL, TorusStripsAndCaps) {
  TorusElement torus(Cartesian(), kColour, Cartesian(), 2.0, 0.5, 1.0, 0);
  Tube full = Split(Capture([&] { torus.draw(nullptr, 0); }), {0, 90});
  EXPECT_TRUE(full.caps.empty());
  // 36 steps along the ring times 36 round the tube.
  EXPECT_EQ(full.quads(), 36 * 36);
  for (FbItem const& p : full.strips)
    for (auto const& v : p.v) {
      // The nearest point of the ring's centre line lies at the vertex's own angle, so the
      // distance to it must be the minor radius.
      Cartesian core = OnCircle(2.0, std::atan2(v.y, v.x) / kDeg);
      EXPECT_NEAR((v.point() - core).length(), 0.5, 1e-3);
    }

  torus.setSweepAngle(90);
  Tube part = Split(Capture([&] { torus.draw(nullptr, 0); }), {0, 90});
  EXPECT_EQ(part.quads(), 9 * 36);
  ExpectCap(part, 2.0, 0.5, 0, 0, -1.0);
  ExpectCap(part, 2.0, 0.5, 90, 0, 1.0);
  // 36 slices round each cap.
  std::set<long> rim;
  // Collects the outline corners of the cap at angle 0 by whole degree, so corners shared by
  // neighbouring polygons count once.
  for (FbItem const& p : part.caps)
    for (auto const& v : p.v)
      if (std::fabs(v.y) < 1e-4 && std::fabs(std::hypot(v.x - 2.0, v.z) - 0.5) < 1e-4)
        rim.insert(std::lround(std::atan2(v.z, v.x - 2.0) / kDeg) % 360);
  EXPECT_GE(rim.size(), 35u);

  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  // A depth of 1 shows that each matrix pushed while drawing was popped again.
  EXPECT_EQ(depth, 1);
  glDisable(GL_LIGHTING);
  torus.draw(nullptr, 0);
  // The element leaves lighting as it finds it, while the stand-alone Torus and Helix switch it
  // on.
  EXPECT_FALSE(glyphtest::Enabled(GL_LIGHTING));
  Torus stand_alone(Cartesian(), kColour, Cartesian(), 0, 0, 2, 1);
  stand_alone.draw(nullptr, 0);
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
  glDisable(GL_LIGHTING);
  Helix helix(Cartesian(), kColour, Cartesian(), 0, 0, 2, 0.5, 1);
  helix.draw(nullptr, 0);
  EXPECT_TRUE(glyphtest::Enabled(GL_LIGHTING));
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
}

TEST_F(CurveGL, HelixRisesByItsPitchBetweenItsCaps) {
  HelixElement helix(Cartesian(), kColour, Cartesian(), 2.0, 0.25, 3.0, 1.0, 0);
  helix.setSweepAngle(720);
  Tube tube = Split(Capture([&] { helix.draw(nullptr, 0); }), {0});
  EXPECT_EQ(tube.quads(), 72 * 36);
  double top = -1e9, bottom = 1e9;
  for (FbItem const& p : tube.strips)
    for (auto const& v : p.v) {
      top = std::max(top, v.z);
      bottom = std::min(bottom, v.z);
    }
  EXPECT_NEAR(bottom, -0.25, 1e-3);
  // Two turns at pitch 3 lift the centre line by 6, and the tube's radius adds 0.25.
  EXPECT_NEAR(top, 6.25, 1e-3);
  ExpectCap(tube, 2.0, 0.25, 0, 0, -1.0);
  ExpectCap(tube, 2.0, 0.25, 720, 6, 1.0);

  // Any pitch closes a full turn; no pitch leaves it open.
  helix.setSweepAngle(360);
  helix.setPitch(0.0);
  EXPECT_TRUE(Split(Capture([&] { helix.draw(nullptr, 0); }), {0}).caps.empty());
  helix.setPitch(0.5);
  EXPECT_FALSE(Split(Capture([&] { helix.draw(nullptr, 0); }), {0}).caps.empty());
}

TEST_F(CurveGL, DashedHelixUsesADivisorOf360) {
  struct Case {
    double radius, sweep;
    int n;  // segments per turn
  };
  // 2 pi / 0.2 = 31.4 -> 36; 314 -> 360.
  for (Case c : {Case{1.0, 360, 36}, Case{10.0, 10, 360}}) {
    HelixElement helix(Cartesian(), kColour, Cartesian(), c.radius, 0.1, 0.0, 1.0, 0);
    helix.setIsDashed(1);
    helix.setSweepAngle(c.sweep);
    // Radius 10 reaches past the default extent of 8.
    Tube tube = Split(Capture([&] { helix.draw(nullptr, 0); }, 12.0), {0, c.sweep});
    int segments = static_cast<int>(std::lround(c.sweep * c.n / 360.0));
    // Every other segment is a gap, and n is also the number of steps round the tube. The first
    // case has 36 segments, 18 drawn, times 36; the second has 10 segments, 5 drawn, times 360.
    EXPECT_EQ(tube.quads(), (segments / 2) * c.n) << c.radius;
  }
}

TEST_F(CurveGL, HelixStopsAfter183Turns) {
  HelixElement helix(Cartesian(), kColour, Cartesian(), 2.0, 0.25, 36.0, 1.0, 0);
  helix.setStartAngle(65000);
  helix.setSweepAngle(5000);  // would end at 70000
  Tube tube = Split(Capture([&] { helix.draw(nullptr, 0); }, 1000.0), {65000, 70000});
  // 183 turns end at 65880 degrees, which leaves 880 of the 5000 asked for, or 88 steps of 10.
  EXPECT_EQ(tube.quads(), 88 * 36);
  double top = -1e9;
  for (FbItem const& p : tube.strips)
    for (auto const& v : p.v) top = std::max(top, v.z);
  // Height counts from the start angle, not from zero: 880 degrees at pitch 36 rise by 88.
  EXPECT_NEAR(top, 880 * 36.0 / 360 + 0.25, 1e-2);
}

TEST_F(CurveGL, GuardedShapesEndWithoutDrawingNonsense) {
  Deadline deadline(10);
  ArcElement arc(Cartesian(), kColour, Cartesian(), 1.0, 1.0, 1.0, 0);
  TorusElement torus(Cartesian(), kColour, Cartesian(), 1.0, 0.2, 1.0, 0);
  HelixElement helix(Cartesian(), kColour, Cartesian(), 1.0, 0.2, 1.0, 1.0, 0);
  // Each of these is refused and the earlier length of 0.2 stays. NaN belongs here because every
  // ordered comparison with it is false.
  for (double bad : {0.0, -1.0, std::nan("")}) {
    arc.SetDashLength(bad);
    torus.SetDashLength(bad);
    helix.SetDashLength(bad);
  }
  EXPECT_EQ(arc.GetDashLength(), 0.2);
  EXPECT_EQ(torus.GetDashLength(), 0.2);
  EXPECT_EQ(helix.GetDashLength(), 0.2);

  auto drawn = [](Primitive& p) {
    return Capture([&] {
             glBegin(GL_LINES);
             p.draw(nullptr, 0);
             glEnd();
           })
        .size();
  };
  // No radius, a negative one, and not a number: nothing, dashed or not.
  for (double radius : {0.0, -1.0, std::nan("")}) {
    for (int dashed : {0, 1}) {
      arc.SetSize(radius);
      arc.setIsDashed(dashed);
      // Heads are switched on to show that they vanish together with the arc.
      arc.SetArrowHead(3);
      EXPECT_EQ(drawn(arc), 0u) << radius;
      torus.setMajorRadius(radius);
      torus.setIsDashed(dashed);
      helix.setMajorRadius(radius);
      helix.setIsDashed(dashed);
      EXPECT_TRUE(Capture([&] { torus.draw(nullptr, 0); }).empty()) << radius;
      EXPECT_TRUE(Capture([&] { helix.draw(nullptr, 0); }).empty()) << radius;
    }
  }

  // Shorter round than one dash: one segment per turn, a gap first.
  arc.SetArrowHead(0);
  arc.SetSize(0.01);
  arc.setIsDashed(1);
  // A circumference of about 0.063 is shorter than a dash of 0.2, so the single segment of one
  // turn is the gap. Two turns have a second segment, and that one is drawn.
  EXPECT_EQ(drawn(arc), 0u);
  arc.setSweepAngle(720);
  EXPECT_EQ(ArcLines(arc).size(), 1u);
  torus.setMajorRadius(0.01);
  torus.setIsDashed(1);
  torus.setSweepAngle(720);
  // (its one cross-section step makes the drawn strip flat)
  EXPECT_LE(Split(Capture([&] { torus.draw(nullptr, 0); }), {0}).quads(), 1.0);

  // Sweeps where the single-precision angle no longer advances.
  arc.setIsDashed(0);
  arc.SetSize(1.0);
  // Neighbouring floats are 64 apart near 1e9, and 32 apart near the torus's 3e8. Adding a step of
  // 10 degrees changes neither, so a loop that waits for the angle to reach its end would not
  // finish.
  arc.setStartAngle(1e9);
  arc.setSweepAngle(1e12);
  EXPECT_LE(ArcLines(arc).size(), 2u);
  torus.setIsDashed(0);
  torus.setMajorRadius(1.0);
  torus.setStartAngle(3e8);
  torus.setSweepAngle(1e9);
  EXPECT_LE(Split(Capture([&] { torus.draw(nullptr, 0); }), {}).quads(), 2 * 36.0);

  // A head longer than the diameter spans half the circle.
  ArcElement headed(Cartesian(), kColour, Cartesian(), 1.0, 1.0, 1.0, 0);
  // With length 5 on radius 1 the law of cosines asks for the arc cosine of -11.5, which is not a
  // number. The span is held at 180 degrees instead, and the coordinates stay finite.
  headed.setArrowLength(5.0);
  headed.SetArrowHead(2);
  headed.setSweepAngle(90);
  auto lines = ArcLines(headed);
  for (auto const& line : lines)
    for (Cartesian const& p : line) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
  ASSERT_EQ(lines.size(), 13u);
  HeadLines head = ReadHead(lines, 0);
  EXPECT_TRUE(Near(head.base, OnCircle(1, 180)));
}

TEST_F(CurveGL, DefaultConstructedShapesDrawTheirDefaults) {
  ArcElement arc;
  EXPECT_EQ(arc.getStartAngle(), 0.0);
  EXPECT_EQ(arc.getSweepAngle(), 360.0);
  EXPECT_EQ(arc.GetDashLength(), 0.2);
  EXPECT_FALSE(arc.getIsDashed());
  EXPECT_EQ(arc.GetArrowHead(), 0);
  // A matrix without rows stands for no orientation at all, and the arc then draws in its own
  // plane.
  EXPECT_EQ(arc.getMatrix().get_rows(), 0u);
  auto lines = ArcLines(arc);
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_TRUE(Near(lines[0][0], OnCircle(1, 0)));
  EXPECT_TRUE(Near(lines[35][1], OnCircle(1, 360)));
  QelArc stand_alone;
  stand_alone.draw(nullptr, 0);
  EXPECT_FLOAT_EQ(glyphtest::CurrentLineWidth(), 1.0f);

  TorusElement torus;
  EXPECT_EQ(torus.getSweepAngle(), 360.0);
  EXPECT_FALSE(torus.getIsDashed());
  Tube ring = Split(Capture([&] { torus.draw(nullptr, 0); }), {0});
  EXPECT_TRUE(ring.caps.empty());
  EXPECT_EQ(ring.quads(), 36 * 36);

  Helix helix;
  EXPECT_EQ(helix.getPitch(), 0.0);
  EXPECT_EQ(helix.getStartAngle(), 0.0);
  Tube turn = Split(Capture([&] { helix.draw(nullptr, 0); }), {0});
  // With pitch 0 a full turn meets its own start, so the default helix is a closed ring without
  // caps.
  EXPECT_TRUE(turn.caps.empty());
  EXPECT_EQ(turn.quads(), 36 * 36);
}

TEST(CurveTest, NoPiecesAndNoExportText) {
  std::unique_ptr<Primitive> const shapes[] = {
      std::make_unique<ArcElement>(), std::make_unique<QelArc>(), std::make_unique<TorusElement>(),
      std::make_unique<Torus>(), std::make_unique<HelixElement>(), std::make_unique<Helix>()};
  for (auto const& shape : shapes) {
    std::string ps, pov;
    // Also catches anything the export functions print instead of return, so output by either way
    // fails the check.
    auto out = qeltest::Capture([&] {
      ps = glyphtest::PostScriptText(*shape);
      pov = glyphtest::PovrayText(*shape);
    });
    EXPECT_EQ(ps + pov + out.out, "");
    EXPECT_TRUE(shape->GetSimplePrimitives(Volume(), matrix(4, kdelta), Cartesian()).empty());
  }
}

}  // namespace
