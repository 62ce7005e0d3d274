/*
 * Checks view volumes and picking against OpenGL's matrix state. The clipping tests set the
 * projection, the modelview matrix and the clip planes, then expect planes read from that state,
 * whose inner side is where ax + by + cz + d is positive. The picking tests instead pass corners,
 * candidates, shift and rotation as arguments and expect the index of a candidate, or -1. Matrix
 * calls multiply onto what is there, so the fixture loads identity matrices before each of its
 * tests. The last part checks the sixteen-float rotation arrays.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/matrix.h"
#include "imaging/glstage/frustum.h"
#include "tests/harness/capture.h"
#include "tests/imaging/glstage_support.h"

namespace {

class FrustumTest : public glstagetest::GLTest {
 protected:
  // The base class goes first, because the matrix calls need a current context. GL_MODELVIEW is
  // left as the matrix mode, and the tests return to it after each projection call.
  void SetUp() override {
    GLTest::SetUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
};

struct PlaneValues {
  double a, b, c, d;
};

// OpenGL keeps its matrices in single precision: planes from a general projection are exact
// to about 1e-7 relative.
void ExpectPlanes(Volume const& v, std::vector<PlaneValues> const& expected,
                  double tolerance = 1e-12) {
  ASSERT_EQ(v.GetNumberOfPlanes(), static_cast<int>(expected.size()));
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE("plane " + std::to_string(k));
    Plane p = v.GetPlane(static_cast<int>(k));
    EXPECT_NEAR(p.get_A(), expected[k].a, tolerance);
    EXPECT_NEAR(p.get_B(), expected[k].b, tolerance);
    EXPECT_NEAR(p.get_C(), expected[k].c, tolerance);
    EXPECT_NEAR(p.get_D(), expected[k].d, tolerance);
  }
}

// About 0.7071, the size of the components of a unit normal at 45 degrees, as the sides of the
// perspective case below have.
double const kHalf = std::sqrt(0.5);

TEST_F(FrustumTest, SixPlanesInOrderFacingInwards) {
  struct Case {
    char const* name;
    void (*set_up)();
    std::vector<PlaneValues> planes;  // right, left, bottom, top, far, near
    double tolerance;
  };
  Case const cases[] = {
      {"identity", [] {},
       {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}},
       1e-12},
      {"perspective",
       [] {
         glMatrixMode(GL_PROJECTION);
         glFrustum(-1, 1, -1, 1, 1, 10);
         glMatrixMode(GL_MODELVIEW);
       },
       {{-kHalf, 0, -kHalf, 0},
        {kHalf, 0, -kHalf, 0},
        {0, kHalf, -kHalf, 0},
        {0, -kHalf, -kHalf, 0},
        {0, 0, 1, 10},
        {0, 0, -1, -1}},
       2e-6},
      {"orthographic, moved",
       [] {
         glMatrixMode(GL_PROJECTION);
         glOrtho(-2, 2, -1, 1, 1, 5);
         glMatrixMode(GL_MODELVIEW);
         // Substituting the eye coordinates gives the expected planes: x + 1 <= 2 becomes -x + 1
         // >= 0, x + 1 >= -2 becomes x + 3 >= 0, and for the far plane z - 3 >= -5 becomes z + 2
         // >= 0.
         glTranslated(1.0, 0.0, -3.0);  // the eye sees (x + 1, y, z - 3)
       },
       {{-1, 0, 0, 1}, {1, 0, 0, 3}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 2}, {0, 0, -1, 2}},
       1e-6},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // glFrustum, glOrtho and glTranslated multiply onto the current matrix, so without this reset
    // each case would carry the one before.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    c.set_up();
    ExpectPlanes(GetClippingPlanes(), c.planes, c.tolerance);
    // The pair comes far first, then near, like the last two of the six.
    ExpectPlanes(GetFrontAndBackClippingPlanes(), {c.planes[4], c.planes[5]}, c.tolerance);
  }
}

TEST_F(FrustumTest, PointsInsideTheViewVolume) {
  glMatrixMode(GL_PROJECTION);
  glFrustum(-1, 1, -1, 1, 1, 10);
  glMatrixMode(GL_MODELVIEW);
  Volume v = GetClippingPlanes();
  struct Case {
    Cartesian p;
    int inside;
  };
  Case const cases[] = {{Cartesian(0, 0, -5, 1), 1},   {Cartesian(4.9, 0, -5, 1), 1},
                        {Cartesian(5.1, 0, -5, 1), 0}, {Cartesian(0, 0, -0.5, 1), 0},
                        {Cartesian(0, 0, -11, 1), 0},  {Cartesian(0, -4.9, -5, 1), 1}};
  // At z = -5 this frustum reaches 5 to each side, so x = 4.9 is inside and 5.1 outside; z = -0.5
  // lies before the near plane and -11 beyond the far one.
  for (Case const& c : cases) EXPECT_EQ(isPointInClippingVolume(c.p, v), c.inside) << c.p.y;
}

TEST_F(FrustumTest, ClipPlaneSlabOnlyWithBothPlanesEnabled) {
  glMatrixMode(GL_PROJECTION);
  glOrtho(-1, 1, -1, 1, 1, 3);  // near: z <= -1 (D -1); far: z >= -3 (D 3)
  glMatrixMode(GL_MODELVIEW);
  double const front[4] = {0.0, 0.0, 1.0, 0.5};
  double const back[4] = {0.0, 0.0, -1.0, 0.25};
  // OpenGL transforms a clip plane by the inverse of the modelview matrix when it is set, so with
  // the identity here the four numbers are stored as given.
  glClipPlane(GL_CLIP_PLANE0, front);
  glClipPlane(GL_CLIP_PLANE1, back);
  std::vector<PlaneValues> const untouched = {{0, 0, 1, 3}, {0, 0, -1, -1}};

  for (GLenum only : {GL_CLIP_PLANE0, GL_CLIP_PLANE1}) {
    glEnable(only);
    Volume v = GetClippingPlanes();
    ExpectPlanes(v, {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, untouched[0],
                     untouched[1]});
    glDisable(only);
  }

  glEnable(GL_CLIP_PLANE0);
  glEnable(GL_CLIP_PLANE1);
  // s = 0.75, r = s / (near.D + far.D) = 0.375, h = (near.D - far.D) / 2 = -2.
  Volume slab = GetClippingPlanes();
  // The slab runs from z = -3.125 to z = -2.375, so its thickness is 0.75, the sum of the two clip
  // planes' D values.
  ExpectPlanes(slab, {{-1, 0, 0, 1},
                      {1, 0, 0, 1},
                      {0, 1, 0, 1},
                      {0, -1, 0, 1},
                      {0, 0, 1, 3 * 0.375 + 2},
                      {0, 0, -1, -1 * 0.375 - 2}});
  // This query leaves the enabled clip planes out of account and gives the projection's own far
  // and near.
  ExpectPlanes(GetFrontAndBackClippingPlanes(), untouched);
}

TEST_F(FrustumTest, UnprojectionFromTheTopLeftCorner) {
  glViewport(0, 0, 100, 50);
  struct Case {
    double x, y;
    double ndc_x, ndc_y;
  };
  // OpenGL window y = 49 - int(y); with identity matrices object = normalised coordinates.
  Case const cases[] = {{0, 0, -1.0, 2.0 * 49 / 50 - 1},
                        {25, 10.7, -0.5, 2.0 * 39 / 50 - 1},
                        {50, 10, 0.0, 2.0 * 39 / 50 - 1},
                        {99.5, 49.9, 0.99, -1.0}};
  // Only y is cut to a whole pixel: 10 and 10.7 both give 49 - 10 = 39 and 2 * 39 / 50 - 1 = 0.56.
  // x keeps its fraction: 99.5 gives 2 * 99.5 / 100 - 1 = 0.99.
  for (Case const& c : cases) {
    std::vector<Cartesian> ends = getxyzc(c.x, c.y);
    ASSERT_EQ(ends.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(ends[k].x, c.ndc_x, 1e-12);
      EXPECT_NEAR(ends[k].y, c.ndc_y, 1e-12);
      EXPECT_EQ(ends[k].a, 1.0);
    }
    EXPECT_NEAR(ends[0].z, -1.0, 1e-12);  // near
    EXPECT_NEAR(ends[1].z, 1.0, 1e-12);   // far
  }
}

// With no drawing context current (as in a script) the queries fill nothing: the unprojection
// reads no unset viewport or matrix, and gives the origin at both ends.
TEST(UnprojectionWithoutContext, GivesTheOriginAtBothEnds) {
  for (double x : {0.0, 37.0}) {
    std::vector<Cartesian> const ends = getxyzc(x, 12.0);
    ASSERT_EQ(ends.size(), 2u);
    for (Cartesian const& end : ends) {
      EXPECT_EQ(end.x, 0.0);
      EXPECT_EQ(end.y, 0.0);
      EXPECT_EQ(end.z, 0.0);
      EXPECT_EQ(end.a, 1.0);
    }
  }
}

matrix Identity4() {
  double v[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return matrix(4, 4, v);
}

// A pick rectangle |x| <= hx, |y| <= hy through the identity view (z from -1 to 1), corners
// wound so that the side planes face inwards.
std::vector<Cartesian> PickCorners(double hx = 0.5, double hy = 0.5) {
  double const xy[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  std::vector<Cartesian> corners;
  for (auto const& c : xy) {
    // Near and far points alternate, so corner k is at 2k and 2k + 1. The order round the
    // rectangle is counter-clockwise seen from positive z.
    corners.push_back(Cartesian(c[0], c[1], -1.0, 1.0));
    corners.push_back(Cartesian(c[0], c[1], 1.0, 1.0));
  }
  return corners;
}

TEST_F(FrustumTest, PickChoosesTheCandidateNearestThePickLine) {
  Cartesian none(0, 0, 0, 1);
  struct Case {
    char const* name;
    std::vector<Cartesian> points;
    Cartesian shift;
    // An index into points, not a rank among those inside. In the last case the shift moves x from
    // 0.1 to 0.9, beyond 0.5, and from -0.9 to -0.1, so index 1 wins.
    int expected;
  };
  Case const cases[] = {
      {"no candidates", {}, none, -1},
      {"all outside", {Cartesian(0.6, 0, 0, 1), Cartesian(0, -0.7, 0.2, 1)}, none, -1},
      {"nearest", {Cartesian(0.3, 0.3, 0, 1), Cartesian(0.1, 0, 0.5, 1), Cartesian(2, 0, 0, 1)}, none, 1},
      {"tie keeps the first", {Cartesian(0.4, 0.4, 0, 1), Cartesian(0.1, 0, 0, 1), Cartesian(-0.1, 0, 0.3, 1)}, none, 1},
      // Behind the near plane before the shift, inside the pick volume after it.
      {"behind the near plane", {Cartesian(0.1, 0, -1.5, 1), Cartesian(0.2, 0, -0.9, 1)}, Cartesian(0, 0, 1.5, 1), 1},
      {"beyond the far plane", {Cartesian(0, 0, 1.2, 1), Cartesian(0.3, 0, 0.9, 1)}, none, 1},
      {"shifted out", {Cartesian(0.1, 0, 0, 1), Cartesian(-0.9, 0, 0, 1)}, Cartesian(0.8, 0, 0, 1), 1},
  };
  std::vector<Cartesian> corners = PickCorners();
  // The same corners as four arrays of six doubles: near point, then far point.
  double arrays[4][6];
  for (int k = 0; k < 4; ++k) {
    Cartesian const& n = corners[2 * k];
    Cartesian const& f = corners[2 * k + 1];
    double values[6] = {n.x, n.y, n.z, f.x, f.y, f.z};
    std::copy(values, values + 6, arrays[k]);
  }
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findprimc(corners, c.points, c.shift, Identity4()), c.expected);
    EXPECT_EQ(findprimc(arrays[0], arrays[1], arrays[2], arrays[3], c.points, c.shift,
                        Identity4()),
              c.expected);
  }
  // With seven corners the volume is incomplete, and the result is -1 although the candidate at
  // the origin would lie inside the full one.
  EXPECT_EQ(findprimc(std::vector<Cartesian>(corners.begin(), corners.begin() + 7),
                      {Cartesian(0, 0, 0, 1)}, none, Identity4()),
            -1);
}

TEST_F(FrustumTest, PickRotatesCandidatesAndPickLine) {
  // A quarter turn about z, (x, y) to (-y, x), on a wide pick rectangle: (0.4, 0.1) lies inside
  // only before the turn, (0.1, 0.4) only after it.
  double q[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  matrix turn(4, 4, q);
  std::vector<Cartesian> points = {Cartesian(0.4, 0.1, 0.0, 1), Cartesian(0.1, 0.4, 0, 1)};
  // The turn takes (0.4, 0.1) to (-0.1, 0.4), above the y limit of 0.2, and (0.1, 0.4) to (-0.4,
  // 0.1), which is inside.
  EXPECT_EQ(findprimc(PickCorners(0.5, 0.2), points, Cartesian(0, 0, 0, 1), turn), 1);
  EXPECT_EQ(findprimc(PickCorners(0.5, 0.2), points, Cartesian(0, 0, 0, 1), Identity4()), 0);
}

TEST_F(FrustumTest, CandidateOnACornerIsNotRejectedBySidePlanes) {
  // At the first corner the vector to its side plane's point is zero: the side test passes.
  std::vector<Cartesian> corners = PickCorners();
  // -2 is neither an index nor the -1 for no hit, so it would show that the call never ran.
  int picked = -2;
  auto captured = qeltest::Capture([&] {
    picked = findprimc(corners, {corners[0]}, Cartesian(0, 0, 0, 1), Identity4());
  });
  EXPECT_EQ(picked, 0);
  EXPECT_NE(captured.out, "") << "the zero vector's normalisation message";
}

TEST(RotationArrays, SixteenFloatsInOrder) {
  float* m = buildrotmatrix(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(m[k], static_cast<float>(k));
  delete[] m;

  double values[16];
  for (int k = 0; k < 16; ++k) values[k] = 0.1 * k;
  float* from = buildrotmatrix_from_c(matrix(4, 4, values));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(from[4 * r + c], static_cast<float>(0.1 * (4 * r + c)));
  delete[] from;

  float* small = buildrotmatrix_from_c(matrix(3, 3, values));
  // Rows keep a stride of four even for a 3 x 3 matrix: element (2, 2), taken from values[8],
  // lands at index 10. Indices 3 and 15, which the source does not have, are zero, so no 1 is put
  // in the corner.
  EXPECT_EQ(small[4 * 2 + 2], static_cast<float>(0.1 * 8));
  EXPECT_EQ(small[3], 0.0f);
  EXPECT_EQ(small[15], 0.0f);
  delete[] small;
}

}  // namespace
