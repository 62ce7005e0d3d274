/*
 * Draws disks and sectors through OpenGL and checks the polygons that come back, not the code that
 * made them. Polygons() runs a shape's draw under capture and keeps the polygon items, and
 * Vertices() flattens these into points, which the geometry tests measure by radius, angle,
 * winding and mean position. Other tests read GL state after a draw or the text printed by the
 * exporters. The tests that draw use the CircleGL fixture; the export test uses plain TEST.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "primitives/circles.h"
#include "tests/harness/capture.h"
#include "tests/primitives/glyphcore_support.h"

namespace {

using glyphtest::Capture;
using glyphtest::FbItem;
using glyphtest::OfToken;

class CircleGL : public glyphtest::GLTest {};

double const kColour[3] = {0.2, 0.4, 0.6};
double const kPi = 3.14159265358979323846;

// Corners shared by neighbouring polygons appear once per polygon, so the result is a weighted
// point cloud and not a set of distinct vertices.
std::vector<Cartesian> Vertices(std::vector<FbItem> const& polygons) {
  std::vector<Cartesian> out;
  for (FbItem const& item : polygons)
    for (auto const& v : item.v) out.push_back(v.point());
  return out;
}

std::vector<FbItem> Polygons(Primitive& p) {
  return OfToken(Capture([&] { p.draw(nullptr, 0); }), GL_POLYGON_TOKEN);
}

// Twice the signed area of a polygon's projection on the x-y plane.
double SignedArea(FbItem const& polygon) {
  double a = 0.0;
  for (std::size_t i = 0; i < polygon.v.size(); ++i) {
    auto const& p = polygon.v[i];
    auto const& q = polygon.v[(i + 1) % polygon.v.size()];
    // Each term is the cross product of two successive corners, the last pairing with the first.
    // The sum is positive for a counter-clockwise polygon, so the sign gives the facing and half
    // the value gives the area.
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

TEST_F(CircleGL, DiskLiesInItsPlaneFacingUpWithSixteenSlicesAndLoops) {
  Circle circle(Cartesian(1, 2, 3, 1), kColour, Cartesian(), 2.0, 1.0, 0);
  auto polygons = Polygons(circle);
  ASSERT_FALSE(polygons.empty());
  std::set<long> rings, rim_angles;
  for (Cartesian const& v : Vertices(polygons)) {
    EXPECT_NEAR(v.z, 3.0, 1e-4);
    double r = std::hypot(v.x - 1.0, v.y - 2.0);
    EXPECT_LE(r, 2.0 + 1e-4);
    // Rounding to a whole ring number absorbs float noise before the set counts distinct rings: a
    // radius of 0.125 gives 1 and the rim at 2.0 gives 16.
    rings.insert(std::lround(r * 8.0));  // rings every 2/16
    if (std::fabs(r - 2.0) < 1e-3)
      rim_angles.insert(std::lround(std::atan2(v.y - 2.0, v.x - 1.0) * 180.0 / kPi * 10.0));
  }
  EXPECT_EQ(rings.size(), 17u);  // the centre and sixteen rings
  std::set<long> rim;
  // Angles are in tenths of a degree. The rim point opposite the start can come out of atan2 as
  // -180 or 180, depending on the sign of a tiny y, so both are folded into 1800 to count once.
  for (long a : rim_angles) rim.insert(a == -1800 ? 1800 : a);
  EXPECT_EQ(rim.size(), 16u);
  for (FbItem const& p : polygons) EXPECT_GT(SignedArea(p), 0.0);  // counter-clockwise from +z
}

struct SectorCase {
  double start, sweep;
  double lo, hi;  // the sector's angular range in degrees, within (-180, 180]
};

TEST_F(CircleGL, SectorRunsCounterClockwiseFromTheStartAngle) {
  // The second number is an extent, not an end angle: start -45 with sweep 45 ends at 0.
  SectorCase const cases[] = {{0, 90, 0, 90}, {90, 180, 90, 270}, {-45, 45, -45, 0}};
  for (SectorCase const& c : cases) {
    PartialCircle sector(Cartesian(0, 0, 0, 1), kColour, Cartesian(), 1.0, 1.0, 0, c.start,
                         c.sweep);
    double lo = 1e9, hi = -1e9;
    for (Cartesian const& v : Vertices(Polygons(sector))) {
      // The centre has no angle. atan2 would report 0 for it, which the 90 to 270 case would lift
      // to 360 and take as its upper end.
      if (std::hypot(v.x, v.y) < 1e-6) continue;
      double a = std::atan2(v.y, v.x) * 180.0 / kPi;
      // atan2 stops at 180, so a point at 225 degrees reads as -135 and is lifted back by a full
      // turn. The small margin keeps a vertex on the start edge from being lifted by rounding
      // noise.
      if (a < c.lo - 1e-3) a += 360.0;
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
    EXPECT_NEAR(lo, c.lo, 1e-3) << c.start << " " << c.sweep;
    EXPECT_NEAR(hi, c.hi, 1e-3) << c.start << " " << c.sweep;
  }
}

// A 4 x 4 matrix whose transpose translates by (5, 0, 0): applied as it stands it would only
// change the homogeneous coordinate.
matrix TransposeShifts() {
  matrix m(4, kdelta);
  m(3, 0) = 5.0;
  return m;
}

double MeanX(std::vector<Cartesian> const& points) {
  double x = 0.0;
  for (Cartesian const& p : points) x += p.x;
  // The disks measured here are symmetric about their centre, so repeated corners do not shift the
  // mean. With no points this is 0/0, a NaN, which fails EXPECT_NEAR.
  return x / points.size();
}

TEST_F(CircleGL, OrientationIsAppliedAsItsTransposeAndOtherShapesAreIgnored) {
  CircleElement disk(Cartesian(1, 0, 0, 1), kColour, Cartesian(), 1.0, 1.0, 0);
  disk.setMatrix(TransposeShifts());
  // The centre at x = 1 plus the shift of 5 gives 6; a matrix applied untransposed would miss
  // this.
  EXPECT_NEAR(MeanX(Vertices(Polygons(disk))), 6.0, 1e-3);
  // A 4 x 3 matrix is still stored, as the column count below shows, but drawing falls back to the
  // unrotated disk at x = 1.
  disk.setMatrix(matrix(4, 3));
  EXPECT_NEAR(MeanX(Vertices(Polygons(disk))), 1.0, 1e-3);
  EXPECT_EQ(disk.getMatrix().get_columns(), 3u);

  // A quarter turn about x for column vectors; its transpose takes +y to -z.
  PartialCircleElement quarter(Cartesian(0, 0, 0, 1), kColour, Cartesian(), 1.0, 1.0, 0, 0, 90);
  quarter.setMatrix(Quat(1.0, 0.0, 0.0, 1, 90.0).getMatrix());
  double lowest = 0.0;
  for (Cartesian const& v : Vertices(Polygons(quarter))) {
    EXPECT_NEAR(v.y, 0.0, 1e-4);
    EXPECT_LE(v.z, 1e-4);
    // Without this minimum, a sector collapsed onto the x axis would also satisfy the two checks
    // above.
    lowest = std::min(lowest, v.z);
  }
  EXPECT_NEAR(lowest, -1.0, 1e-4);

  // The sector reads its own matrix, not the one it inherits.
  PartialCircle own(Cartesian(0, 0, 0, 1), kColour, Cartesian(), 1.0, 1.0, 0, 0, 360);
  // The cast selects the base class's setter and so fills the inherited matrix, which must leave
  // the drawing centred on 0.
  static_cast<CircleElement&>(own).setMatrix(TransposeShifts());
  EXPECT_NEAR(MeanX(Vertices(Polygons(own))), 0.0, 1e-3);
  own.setMatrix(TransposeShifts());
  EXPECT_NEAR(MeanX(Vertices(Polygons(own))), 5.0, 1e-3);
  EXPECT_EQ(static_cast<CircleElement&>(own).getMatrix().get_rows(), 4u);
}

TEST_F(CircleGL, StandAloneCirclesSwitchLightingOnAndElementsLeaveIt) {
  std::unique_ptr<Primitive> const shapes[] = {
      std::make_unique<CircleElement>(Cartesian(), kColour, Cartesian(), 1.0, 1.0, 0),
      std::make_unique<PartialCircleElement>(Cartesian(), kColour, Cartesian(), 1.0, 1.0, 0, 0,
                                             90),
      std::make_unique<Circle>(Cartesian(), kColour, Cartesian(), 1.0, 1.0, 0),
      std::make_unique<PartialCircle>(Cartesian(), kColour, Cartesian(), 1.0, 1.0, 0, 0, 90)};
  // Same order as the shapes above: two elements, then two stand-alone circles.
  bool const lights[] = {false, false, true, true};
  for (int i = 0; i < 4; ++i) {
    // Reset on every pass, so that lighting left on by one shape cannot pass for the work of the
    // next.
    glDisable(GL_LIGHTING);
    shapes[i]->draw(nullptr, 0);
    EXPECT_EQ(glyphtest::Enabled(GL_LIGHTING), lights[i]) << i;
    EXPECT_FALSE(shapes[i]->isLine());
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // A depth of 1 is the bare stack, so draw has to pop whatever it pushes.
    EXPECT_EQ(depth, 1);
  }
  // The polygon colour rule: alpha from the circle, also under an override.
  Circle circle(Cartesian(), kColour, Cartesian(), 1.0, 0.3, 0);
  circle.set_draw_colour(nullptr);
  auto own = glyphtest::CurrentColour();
  EXPECT_NEAR(own[1], 0.4, 1e-6);
  EXPECT_NEAR(own[3], 0.3, 1e-6);
  // The override's alpha of 0.9 differs from the circle's 0.3, which shows which of the two was
  // used.
  float const red[4] = {1.0f, 0.0f, 0.0f, 0.9f};
  circle.set_draw_colour(red);
  auto over = glyphtest::CurrentColour();
  EXPECT_NEAR(over[0], 1.0, 1e-6);
  EXPECT_NEAR(over[3], 0.3, 1e-6);
}

TEST(CircleTest, ExportsPrintTheirStubLineOncePerCallAndWriteNothing) {
  std::unique_ptr<Primitive> const shapes[] = {
      std::make_unique<CircleElement>(), std::make_unique<PartialCircleElement>(),
      std::make_unique<Circle>(), std::make_unique<PartialCircle>()};
  for (auto const& shape : shapes) {
    std::string text = "unset";
    // This Capture collects printed text, unlike the glyphtest one used for drawing. The stub line
    // goes to the output while the returned export text stays empty.
    auto out = qeltest::Capture([&] { text = glyphtest::PostScriptText(*shape); });
    EXPECT_EQ(out.out, "Circle::DrawPostscript not yet implemented\n");
    EXPECT_EQ(text, "");
    out = qeltest::Capture([&] { text = glyphtest::PovrayText(*shape); });
    EXPECT_EQ(out.out, "Circle::DrawPovray not yet implemented\n");
    EXPECT_EQ(text, "");
    EXPECT_TRUE(shape->GetSimplePrimitives(Volume(), matrix(4, kdelta), Cartesian()).empty());
  }
}

TEST_F(CircleGL, DefaultCirclesAreFullUnitDisksAtTheOrigin) {
  PartialCircle sector;
  EXPECT_EQ(sector.getStartAngle(), 0.0);
  EXPECT_EQ(sector.getSweepAngle(), 360.0);
  EXPECT_EQ(sector.getMatrix().get_rows(), 0u);
  Circle circle;
  ASSERT_EQ(circle.GetVertices().size(), 1u);
  EXPECT_EQ(circle.GetVertices()[0].a, 1.0);
  for (Primitive* p : {static_cast<Primitive*>(&sector), static_cast<Primitive*>(&circle)}) {
    auto points = Vertices(Polygons(*p));
    double widest = 0.0, area = 0.0;
    for (Cartesian const& v : points) widest = std::max(widest, std::hypot(v.x, v.y));
    // Signed areas are summed, so a polygon with reversed winding would lower the total. The
    // expected value is about 3.061, below pi because the rim has sixteen straight edges.
    for (FbItem const& polygon : Polygons(*p)) area += SignedArea(polygon) / 2.0;
    EXPECT_NEAR(widest, 1.0, 1e-4);
    EXPECT_NEAR(area, 16 * std::sin(2 * kPi / 16) / 2, 1e-3);  // the inscribed 16-gon
  }
}

}  // namespace
