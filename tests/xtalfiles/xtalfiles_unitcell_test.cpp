/*
 * Checks the unit cell functions and the small matrix routines, mostly by geometry: edges and
 * angles are measured on the columns of the orthogonalisation matrix, volumes are compared with a
 * separate formula, and inverses are multiplied out. A cell is six numbers, three lengths and then
 * three angles in degrees. The volume and reciprocal functions use a coarser degree factor than
 * the matrix function, which is why tolerances differ. Comparison messages are captured, and the
 * fixture for them restores the shared verbosity setting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/harness/capture.h"
#include "xtalfiles/cvecmat.h"
#include "xtalfiles/library_err.h"
#include "xtalfiles/zerv_unitcell.h"

namespace {

// Has full precision, so that the effect of the library's 3.14159 / 180 can be seen against it.
const double kDegree = 3.14159265358979323846 / 180.0;

double Norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double AngleDeg(const double u[3], const double v[3]) {
  double d = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  return std::acos(d / (Norm(u) * Norm(v))) / kDegree;
}

void Column(const double m[3][3], int j, double out[3]) {
  for (int i = 0; i < 3; i++) out[i] = m[i][j];
}

// The general triclinic formula. With three right angles the root is 1 and the volume is the
// product of the edges.
double TrueVolume(const double c[6]) {
  double ca = std::cos(c[3] * kDegree), cb = std::cos(c[4] * kDegree), cg = std::cos(c[5] * kDegree);
  return c[0] * c[1] * c[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
}

void ExpectIdentity(const double a[3][3], const double b[3][3], double tol) {
  double p[3][3];
  zerv_3matmul(p, a, b);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_NEAR(p[i][j], i == j ? 1.0 : 0.0, tol) << i << j;
}

TEST(UnitCell, CubeVolumeReciprocalAndMatrices) {
  const double cube[6] = {10, 10, 10, 90, 90, 90};
  // At right angles the coarse factor hardly matters: the angle is off by 1.3e-6 radians, which
  // enters the volume squared, about 3e-9 in 1000.
  EXPECT_NEAR(zervuc_calc_cell_volume(cube), 1000.0, 1e-6);
  double rcell[6];
  EXPECT_NEAR(zervuc_calc_rcell(cube, rcell), 0.001, 1e-12);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(rcell[i], 0.1, 1e-9);
  // 3.14159 / 180 moves the angles by 1.5e-4 degrees.
  for (int i = 3; i < 6; i++) EXPECT_NEAR(rcell[i], 90.0, 2e-4);
  double ro[3][3], rf[3][3];
  EXPECT_NEAR(zervuc_frac_orth_mat(cube, 1, ro, rf), 1000.0, 1e-9);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      EXPECT_NEAR(ro[i][j], i == j ? 10.0 : 0.0, 1e-12);
      EXPECT_NEAR(rf[i][j], i == j ? 0.1 : 0.0, 1e-12);
    }
}

TEST(UnitCell, VolumeKeepsItsOldDegreeFactor) {
  // 3.14159 / 180 in place of pi / 180 shows on an oblique cell.
  const double cell[6] = {30, 40, 50, 70, 80, 100};
  const double f = 3.14159 / 180.0;
  double s = (cell[3] + cell[4] + cell[5]) / 2 * f;
  double expected = 2 * 30 * 40 * 50 *
                    std::sqrt(std::sin(s) * std::sin(s - 70 * f) * std::sin(s - 80 * f) * std::sin(s - 100 * f));
  EXPECT_DOUBLE_EQ(zervuc_calc_cell_volume(cell), expected);
  EXPECT_NEAR(zervuc_calc_cell_volume(cell), TrueVolume(cell), 1e-4 * TrueVolume(cell));
  // The line above allows a small error; this one insists that the error is there, so an exact
  // factor would fail.
  EXPECT_NE(zervuc_calc_cell_volume(cell), TrueVolume(cell));
}

TEST(UnitCell, OrthogonalisationConventionsHaveTheCellsEdges) {
  const double tri[6] = {30, 40, 50, 70, 80, 100};
  // Convention 4 is left to the hexagonal cell below. The others must all keep the edges, angles
  // and volume; the sign of the determinant is not checked here.
  for (int ncode : {1, 2, 3, 5, 6}) {
    SCOPED_TRACE(ncode);
    double ro[3][3], rf[3][3];
    double det = zervuc_frac_orth_mat(tri, ncode, ro, rf);
    EXPECT_NEAR(std::fabs(det), TrueVolume(tri), 1e-6 * TrueVolume(tri));
    double a[3], b[3], c[3];
    Column(ro, 0, a);
    Column(ro, 1, b);
    Column(ro, 2, c);
    EXPECT_NEAR(Norm(a), 30, 1e-9);
    EXPECT_NEAR(Norm(b), 40, 1e-9);
    EXPECT_NEAR(Norm(c), 50, 1e-9);
    // With 3.14159 / 180 the 70 degrees would be off by 6e-5, so this bound demands a finer factor
    // in the matrix function.
    EXPECT_NEAR(AngleDeg(b, c), 70, 1e-9);
    EXPECT_NEAR(AngleDeg(a, c), 80, 1e-9);
    EXPECT_NEAR(AngleDeg(a, b), 100, 1e-9);
    ExpectIdentity(ro, rf, 1e-12);
  }
  const double hex[6] = {5, 5, 7, 90, 90, 120};
  double ro[3][3], rf[3][3];
  EXPECT_NEAR(zervuc_frac_orth_mat(hex, 4, ro, rf), TrueVolume(hex), 1e-9);
  double a[3], b[3], c[3];
  Column(ro, 0, a);
  Column(ro, 1, b);
  Column(ro, 2, c);
  EXPECT_NEAR(Norm(a), 5, 1e-12);
  EXPECT_NEAR(Norm(b), 5, 1e-12);
  EXPECT_NEAR(Norm(c), 7, 1e-12);
  EXPECT_NEAR(AngleDeg(a, b), 120, 1e-9);
  EXPECT_NEAR(AngleDeg(a, c), 90, 1e-9);
  ExpectIdentity(rf, ro, 1e-12);
}

TEST(UnitCell, UnknownConventionIsSingular) {
  const double cube[6] = {10, 10, 10, 90, 90, 90};
  double ro[3][3], rf[3][3];
  // A marker that shows rf is left as it was when the determinant is 0, whereas ro is cleared.
  for (auto& row : rf)
    for (double& x : row) x = 42;
  EXPECT_EQ(zervuc_frac_orth_mat(cube, 7, ro, rf), 0.0);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      EXPECT_EQ(ro[i][j], 0.0);
      EXPECT_EQ(rf[i][j], 42.0);
    }
}

TEST(UnitCell, CoordinatesAndDisplacementsBothWays) {
  const double tri[6] = {30, 40, 50, 70, 80, 100};
  double ro[3][3], rf[3][3];
  zervuc_frac_orth_mat(tri, 1, ro, rf);
  const double xf[3] = {0.25, -0.5, 0.125};
  double xo[3], back[3];
  zervuc_frac_to_orth(ro, xf, xo);
  EXPECT_NEAR(xo[0], ro[0][0] * 0.25 + ro[0][1] * -0.5 + ro[0][2] * 0.125, 1e-12);
  zervuc_orth_to_frac(rf, xo, back);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(back[i], xf[i], 1e-12);

  // Three diagonal terms, then three off-diagonal ones. A tensor is multiplied by the matrix on
  // both sides, so on the cube below 0.5 * 0.1 * 0.1 gives 0.005.
  const double uo[6] = {0.3, 0.2, 0.4, 0.01, -0.02, 0.03};
  double uf[6], uback[6];
  zervuc_orthu_to_fracu(rf, uo, uf);
  zervuc_fracu_to_orthu(ro, uf, uback);
  for (int i = 0; i < 6; i++) EXPECT_NEAR(uback[i], uo[i], 1e-12) << i;
  // On a cube an isotropic U scales by 1 / a^2.
  const double cube[6] = {10, 10, 10, 90, 90, 90};
  zervuc_frac_orth_mat(cube, 1, ro, rf);
  const double iso[6] = {0.5, 0.5, 0.5, 0, 0, 0};
  zervuc_orthu_to_fracu(rf, iso, uf);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(uf[i], 0.005, 1e-15);
  for (int i = 3; i < 6; i++) EXPECT_NEAR(uf[i], 0.0, 1e-15);
}

TEST(UnitCell, ReciprocalOfATriclinicCell) {
  const double tri[6] = {30, 40, 50, 70, 80, 100};
  double rcell[6];
  double inverse_volume = zervuc_calc_rcell(tri, rcell);
  EXPECT_DOUBLE_EQ(inverse_volume, 1.0 / zervuc_calc_cell_volume(tri));
  // The reciprocal of the reciprocal is the cell again.
  double again[6];
  // The coarse degree factor cancels, because angles pass through it on the way in and on the way
  // out; hence the tight bound.
  zervuc_calc_rcell(rcell, again);
  for (int i = 0; i < 6; i++) EXPECT_NEAR(again[i], tri[i], 1e-9 * tri[i]) << i;
}

class CellsDiffer : public ::testing::Test {
 protected:
  void TearDown() override { zerv_liberr_verbosity(1); }
};

TEST_F(CellsDiffer, ReportsVolumesAndParameters) {
  const double c10[6] = {10, 10, 10, 90, 90, 90};
  // The volumes 1000 and 1010 differ by about 1 percent, too much for a tolerance of 0.002 but
  // accepted at 0.01.
  const double c101[6] = {10.1, 10, 10, 90, 90, 90};
  // Both swapped cells have volume 6000, so just the comparison of parameters can tell them apart.
  const double swapped[6] = {10, 20, 30, 90, 90, 90};
  const double swapped2[6] = {20, 10, 30, 90, 90, 90};
  // Half a degree changes the volume by about 4e-5 of itself, well under 0.001, so this difference
  // too is found from the parameters.
  const double bent[6] = {10, 10, 10, 90.5, 90, 90};
  int result = -1;
  auto same = qeltest::Capture([&] { result = zervuc_cells_differ(c10, c10, 0.002); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(same.out, "");

  auto volume = qeltest::Capture([&] { result = zervuc_cells_differ(c10, c101, 0.002); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(volume.out.substr(0, 46), "Difference in cell volumes detected.\n  vol1 = ");
  EXPECT_NE(volume.out.find("  vol2 = 1010.0"), std::string::npos);
  EXPECT_EQ(zervuc_cells_differ(c10, c101, 0.01), 0);

  auto large = qeltest::Capture([&] { result = zervuc_cells_differ(swapped, swapped2, 0.01); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(large.out,
            "Large difference in cell parameters detected.\n"
            "  cell1 = 10.000000 20.000000 30.000000 90.000000 90.000000 90.000000 \n"
            "  cell2 = 20.000000 10.000000 30.000000 90.000000 90.000000 90.000000 \n");
  auto small = qeltest::Capture([&] { result = zervuc_cells_differ(c10, bent, 0.001); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(small.out.substr(0, 46), "Small difference in cell parameters detected.\n");

  zerv_liberr_verbosity(0);
  auto quiet = qeltest::Capture([&] { result = zervuc_cells_differ(swapped, swapped2, 0.01); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(quiet.out, "");
}

TEST_F(CellsDiffer, MessagesIgnoreTheProcessLocale) {
  // 10.5 would print as 10,500000 if the locale decided the decimal sign.
  const double a[6] = {10.5, 20, 30, 90, 90, 90};
  const double b[6] = {20, 10.5, 30, 90, 90, 90};
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  auto got = qeltest::Capture([&] { zervuc_cells_differ(a, b, 0.01); });
  comma.Restore();
  EXPECT_NE(got.out.find("cell1 = 10.500000 20.000000"), std::string::npos) << got.out;
}

// Differences are added up before they meet the tolerance: 80, 80, 80.5 differs in two pairs, and
// 0.5 + 0.5 is over 0.5. A cube counts as rhombohedral, even at tolerance 0.
TEST(UnitCell, ShapeTests) {
  struct Case {
    float cell[6];
    float tolerance;
    int rhombohedral, hexagonal;
  } const cases[] = {
      {{5, 5, 7, 90, 90, 120}, 0.01f, 0, 1},
      {{5, 5, 5, 80, 80, 80}, 0.01f, 1, 0},
      {{5, 5.005f, 7, 90, 90, 120}, 0.01f, 0, 1},
      {{5, 5.02f, 7, 90, 90, 120}, 0.01f, 0, 0},
      {{5, 5, 5, 90, 90, 90}, 0.0f, 1, 0},
      {{5, 5, 5, 80, 80, 80.5f}, 0.5f, 0, 0},  // two angle differences count
  };
  for (auto const& c : cases) {
    EXPECT_EQ(zervuc_is_rhombohedral(c.cell, c.tolerance), c.rhombohedral) << c.cell[1];
    EXPECT_EQ(zervuc_is_hexagonal(c.cell, c.tolerance), c.hexagonal) << c.cell[1];
  }
}

TEST(SmallMatrices, CrossAndProducts) {
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  double z[3];
  zerv_dcross(x, y, z);
  EXPECT_EQ(z[0], 0.0);
  EXPECT_EQ(z[1], 0.0);
  EXPECT_EQ(z[2], 1.0);
  const double a[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
  // Swaps the first two columns of a and doubles the third, so the order of the factors shows: a
  // times b has 2 at the top left, b times a would have 4.
  const double b[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 2}};
  double c[3][3];
  zerv_3matmul(c, a, b);
  EXPECT_EQ(c[0][0], 2.0);
  EXPECT_EQ(c[0][1], 1.0);
  EXPECT_EQ(c[2][2], 20.0);
  const float f[4][4] = {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 3}, {0, 0, 0, 1}};
  float g[4][4];
  zerv_4matmul(g, f, f);
  EXPECT_EQ(g[0][1], 4.0f);
  EXPECT_EQ(g[2][3], 6.0f);
  EXPECT_EQ(g[3][3], 1.0f);
}

TEST(SmallMatrices, InversesAndSingularInputs) {
  const double a[3][3] = {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
  double ai[3][3];
  EXPECT_NEAR(invert3matrix(a, ai), 18.0, 1e-12);
  ExpectIdentity(a, ai, 1e-12);
  const double singular[3][3] = {{1, 2, 3}, {1, 2, 3}, {0, 1, 4}};
  double untouched[3][3];
  for (auto& row : untouched)
    for (double& v : row) v = 7;
  // A singular matrix returns 0 and leaves the 3x3 output alone; the 4x4 routine below fills its
  // output with zeros instead.
  EXPECT_EQ(invert3matrix(singular, untouched), 0.0);
  EXPECT_EQ(untouched[1][2], 7.0);

  const float m[4][4] = {{0, -1, 0, 0.5f}, {1, 0, 0, 0}, {0, 0, 1, 0.25f}, {0, 0, 0, 1}};
  float mi[4][4], p[4][4];
  EXPECT_FLOAT_EQ(invert4matrix(m, mi), 1.0f);
  zerv_4matmul(p, m, mi);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(p[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
  // The inverse turns the shift as well: x' = 0.5 - y gives y = 0.5 - x', so the 0.5 moves to the
  // second row.
  EXPECT_FLOAT_EQ(mi[0][3], 0.0f);
  EXPECT_FLOAT_EQ(mi[1][3], 0.5f);
  // The last row is not 0, 0, 0, 1, so a shortcut for rotation and translation would not do here.
  const float general[4][4] = {{2, 1, 0, 0}, {1, 3, 1, 0}, {0, 1, 4, 1}, {1, 0, 0, 2}};
  EXPECT_NEAR(invert4matrix(general, mi), 35.0f, 1e-4f);
  zerv_4matmul(p, general, mi);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(p[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
  const float flat[4][4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {0, 1, 0, 0}, {0, 0, 0, 1}};
  for (auto& row : mi)
    for (float& v : row) v = 7;
  EXPECT_EQ(invert4matrix(flat, mi), 0.0f);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(mi[i][j], 0.0f);
}

// A power of -2 gives 1, the same as power 0, not 0.25. The results are exact in binary, so
// EXPECT_EQ can compare them.
TEST(SmallMatrices, PowIi) {
  struct Case {
    float base;
    int power;
    float result;
  } const cases[] = {{2, 0, 1}, {-1, 3, -1}, {2, -2, 1}, {3, 4, 81}, {-1, 2, 1}, {0.5f, 3, 0.125f}};
  for (auto const& c : cases) EXPECT_EQ(zerv_pow_ii(c.base, c.power), c.result) << c.base << "^" << c.power;
}

}  // namespace
