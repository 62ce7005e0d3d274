/*
 * Checks the ellipsoids that DrawAnisoU makes from an atom's anisotropic tensor or, where that is
 * no use, from its isotropic B. A six-atom PDB text is written to a temporary file and read into a
 * molecule; the fixture's Draw then runs the drawing and copies matrix, flags, colour and centre
 * out of the resulting spheroids. ExpectShape compares the matrices with diagonal ones. Some tests
 * change the atoms first, which stays within the test because the fixture is built anew for each
 * one. Indices 0 to 5 in atoms are C1 to C6.
 */
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "primitives/anisou.h"
#include "primitives/spheroid.h"
#include "tests/molecule/chainsmith_mman_fixture.h"
#include "tests/primitives/glyphcore_bonddraw_fixture.h"

namespace {

constexpr double kB1 = 78.95683520871486;  // 8 pi^2: an rms displacement of 1 A

// The field widths place the values in the fixed columns of a PDB record. The atoms lie on the x
// axis with occupancy 1, and B keeps two decimals only.
std::string AtomLine(int serial, const char* name, double x, double b) {
  char line[96];
  std::snprintf(line, sizeof line,
                "ATOM  %5d %-4s LIG A   1    %8.3f%8.3f%8.3f%6.2f%6.2f           C\n", serial,
                name, x, 0.0, 0.0, 1.0, b);
  return line;
}

// U in units of 1e-4 A^2, as the records hold it.
std::string AnisouLine(int serial, const char* name, std::vector<int> const& u) {
  // The six values come in the order of the record: 11, 22, 33, 12, 13, 23.
  char line[96];
  std::snprintf(line, sizeof line, "ANISOU%5d %-4s LIG A   1  %7d%7d%7d%7d%7d%7d       C\n",
                serial, name, u[0], u[1], u[2], u[3], u[4], u[5]);
  return line;
}

// aniso.pdb: U = diag(4, 9, 16); isotropic B = 8 pi^2 and twice that; a tensor that is not
// positive definite on an atom of B = 4 x 8 pi^2; an all-zero record; B = -5.
std::string AnisoPdb() {
  // For C1 the stored 40000 means 4 A^2, an axis of 2 A. For C4 the diagonal is 1 and the 12 term
  // 2, so the leading 2 x 2 determinant is 1 - 4 = -3 and no real factor exists.
  return AtomLine(1, " C1", 0, 20) + AnisouLine(1, " C1", {40000, 90000, 160000, 0, 0, 0}) +
         AtomLine(2, " C2", 3, 78.96) + AtomLine(3, " C3", 6, 157.91) +
         AtomLine(4, " C4", 9, 315.83) + AnisouLine(4, " C4", {10000, 10000, 10000, 20000, 0, 0}) +
         AtomLine(5, " C5", 12, 0) + AnisouLine(5, " C5", {0, 0, 0, 0, 0, 0}) +
         AtomLine(6, " C6", 15, -5) + "END\n";
}

// Plain copies of what a Spheroid holds, because Draw deletes the drawn objects before it returns.
struct Ellipsoid {
  matrix shape;
  int axes, solid;
  std::vector<double> colour;
  Cartesian centre;
};

class Ellipsoids : public ::testing::Test {
 protected:
  Ellipsoids() {
    qeltest::TempDir dir;
    std::string const path = dir.file("aniso.pdb");
    qeltest::WriteFile(path, AnisoPdb());
    EXPECT_EQ(mol.ReadCoorFile(path.c_str()), 0);
    PPCAtom table = nullptr;
    int n = 0;
    mol.GetAtomTable(table, n);
    atoms.assign(table, table + n);
    // The file could hold B to two decimals only (78.96 for 78.9568...), too coarse for the
    // tolerance of 1e-12 in ExpectShape. The exact values are put in here. C1 keeps its 20 from
    // the file.
    atoms[1]->tempFactor = kB1;
    atoms[2]->tempFactor = 2 * kB1;
    atoms[3]->tempFactor = 4 * kB1;
    int numbers[6] = {0, 1, 2, 3, 0, 1};
    colours.SetAtomColours(6, numbers);
  }

  // Draws the listed atoms and returns one entry per spheroid, in drawing order. The list is taken
  // by value because DrawAnisoU gets a non-const pointer to it. Printed text is captured and
  // handed out if out is given.
  std::vector<Ellipsoid> Draw(std::vector<CAtom*> list, std::vector<double> const& scales,
                              int mode, double factor, std::string* out = nullptr) {
    Displayobject obj;
    CParamsManager const params = bonddrawtest::GlobalParams(2);
    std::string const printed = qeltest::Capture([&] {
      DrawAnisoU(obj, 0, list.data(), int(list.size()), &colours, scales, mode, factor, params);
    }).out;
    if (out) *out = printed;
    std::vector<Ellipsoid> result;
    // One collection is expected whatever the number of atoms, even for none.
    EXPECT_EQ(obj.GetPrimitives().size(), 1u);
    for (Primitive* p : bonddrawtest::Children<PolyCollection>(obj.GetPrimitives().at(0))) {
      auto* s = dynamic_cast<Spheroid*>(p);
      EXPECT_NE(s, nullptr);
      // A child of another type fails the test above and is skipped, so that the null pointer is
      // not used.
      if (!s) continue;
      double const* c = s->GetColour();
      result.push_back({s->GetMatrix(), s->GetDrawAxes(), s->GetDrawSolid(),
                        {c[0], c[1], c[2]}, s->GetVertices().at(0)});
    }
    for (Primitive* p : obj.GetPrimitives()) delete p;
    obj.clear_prims();
    return result;
  }

  // Declared first, so it is set up before the constructor body assigns colour numbers and is
  // destroyed after the other members. The tests expect numbers 0, 1 and 2 to be red, green and
  // blue.
  bonddrawtest::ColourTable table;
  CMMUTManager mol;
  std::vector<CAtom*> atoms;
  AtomColourVector colours;
};

void ExpectShape(matrix const& m, double d0, double d1, double d2, const char* what) {
  // The size is checked first, and a failure leaves the function, so the loop does not read
  // outside the matrix.
  ASSERT_EQ(m.get_rows(), 4u) << what;
  ASSERT_EQ(m.get_columns(), 4u) << what;
  double const diag[4] = {d0, d1, d2, 1.0};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_TRUE(std::isfinite(m(i, j))) << what;
      EXPECT_NEAR(m(i, j), i == j ? diag[i] : 0.0, 1e-12) << what << " " << i << "," << j;
    }
}

TEST_F(Ellipsoids, AxesFromTensorOrB) {
  // Factor and scale are multiplied: 1 x 1 and 2 x 0.5 both give 1, so the same shapes are
  // expected in both rounds.
  for (auto fs : {std::pair<double, double>{1, 1}, {2, 0.5}}) {
    std::vector<double> const scales(6, fs.second);
    std::vector<Ellipsoid> const e = Draw(atoms, scales, 1, fs.first);
    ASSERT_EQ(e.size(), 6u);
    ExpectShape(e[0].shape, 2, 3, 4, "anisotropic");
    ExpectShape(e[1].shape, 1, 1, 1, "B = 8 pi^2");
    ExpectShape(e[2].shape, std::sqrt(2.0), std::sqrt(2.0), std::sqrt(2.0), "doubled B");
    // The unusable tensor is dropped and B = 4 x 8 pi^2 gives the square root of 4 on each axis.
    ExpectShape(e[3].shape, 2, 2, 2, "not positive definite");
    ExpectShape(e[4].shape, 0, 0, 0, "all-zero record, B 0");
    ExpectShape(e[5].shape, 0, 0, 0, "negative B");
  }
}

// A zero pivot is no ellipsoid either (a flat disc): the atom is drawn from its B.
TEST_F(Ellipsoids, ZeroPivotFallsBackToB) {
  // Leaves U = diag(4, 9, 0).
  atoms[0]->u33 = 0.0;
  std::vector<Ellipsoid> const e = Draw({atoms[0]}, {1.0}, 1, 1.0);
  ASSERT_EQ(e.size(), 1u);
  // B = 8 pi^2 U, so the B of 20 gives an axis of about 0.503.
  double const d = std::sqrt(20.0 / kB1);
  ExpectShape(e[0].shape, d, d, d, "semidefinite");
}

// An off-diagonal tensor keeps the lower triangle of its factor only.
TEST_F(Ellipsoids, LowerTriangleOfTheFactor) {
  atoms[0]->u12 = 2.0;  // U = ((4, 2, 0), (2, 9, 0), (0, 0, 16)): L = ((2), (1, sqrt 8), (0, 0, 4))
  std::vector<Ellipsoid> const e = Draw({atoms[0]}, {1.0}, 1, 1.0);
  ASSERT_EQ(e.size(), 1u);
  // The factor's terms are 2 / 2 = 1 and sqrt(9 - 1^2); the mirrored element (0, 1) must stay
  // exactly 0.
  EXPECT_NEAR(e[0].shape(1, 0), 1.0, 1e-12);
  EXPECT_NEAR(e[0].shape(1, 1), std::sqrt(8.0), 1e-12);
  EXPECT_EQ(e[0].shape(0, 1), 0.0);
  EXPECT_EQ(e[0].shape(3, 3), 1.0);
}

// Mode 0 draws axes, 1 the solid, 2 both. Other values switch both off, but the spheroid is still
// made.
TEST_F(Ellipsoids, Modes) {
  const struct {
    int mode, axes, solid;
  } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 1}, {3, 0, 0}, {-1, 0, 0}};
  for (const auto& c : cases) {
    std::vector<Ellipsoid> const e = Draw({atoms[1]}, {1.0}, c.mode, 1.0);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].axes, c.axes) << c.mode;
    EXPECT_EQ(e[0].solid, c.solid) << c.mode;
  }
}

// Colour and scale go by list position; past a short scale list the scale is 1.
TEST_F(Ellipsoids, ColourAndScaleByPosition) {
  // The third atom comes first and the second one twice, so colours or scales taken by atom index
  // would show up as wrong. The centre still comes from the atom: C3 lies at x = 6.
  std::vector<Ellipsoid> const e = Draw({atoms[2], atoms[1], atoms[1]}, {3.0, 2.0}, 1, 1.0);
  ASSERT_EQ(e.size(), 3u);
  ExpectShape(e[0].shape, 3 * std::sqrt(2.0), 3 * std::sqrt(2.0), 3 * std::sqrt(2.0), "first");
  ExpectShape(e[1].shape, 2, 2, 2, "second");
  ExpectShape(e[2].shape, 1, 1, 1, "past the list");
  EXPECT_EQ(e[0].colour, (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(e[1].colour, (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(e[2].colour, (std::vector<double>{0, 0, 1}));
  EXPECT_DOUBLE_EQ(e[0].centre.x, 6.0);
}

TEST_F(Ellipsoids, NoAtomsOneEmptyCollection) {
  EXPECT_TRUE(Draw({}, {}, 1, 1.0).empty());
  // Draws without the helper, to pass a null list and an empty parameter set. The message shows
  // that "solid_quality" is read once even when there is nothing to draw.
  Displayobject obj;
  std::string const out = qeltest::Capture([&] {
    DrawAnisoU(obj, 0, nullptr, 0, &colours, {}, 1, 1.0, CParamsManager());
  }).out;
  EXPECT_EQ(out, "GetInt no value solid_quality\n");
  ASSERT_EQ(obj.GetPrimitives().size(), 1u);
  delete obj.GetPrimitives()[0];
  obj.clear_prims();
}

}  // namespace
