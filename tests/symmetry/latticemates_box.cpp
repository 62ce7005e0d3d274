// The padded box around a molecule, its atoms and the membership test; operation labels.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/symmetry/latticemates_fixture.h"

namespace {

using lmtest::ExpectPoint;
using lmtest::FreeAtoms;
using lmtest::Point;

struct BoxCase {
  char const* what;
  std::vector<Point> atoms;
  double xmin, xmax, ymin, ymax, zmin, zmax;  // the padded box
};

// Each limit is the smallest or largest atom coordinate on that axis, widened by 5: in the first
// case x spans 1 to 3, giving -4 to 8. With no atoms the box is the one a single atom at the
// origin would have.
BoxCase const kBoxes[] = {
    {"spanning atoms", {{1, 3, 0}, {3, 0, -2}, {2, 10, 2}}, -4, 8, -5, 15, -7, 7},
    {"one atom", {{1.5, -2.25, 3}}, -3.5, 6.5, -7.25, 2.75, -2, 8},
    {"no atoms", {}, -5, 5, -5, 5, -5, 5},
};

TEST(MoleculeExtents, FacePointsLieOnThePaddedBoxFaces) {
  for (BoxCase const& k : kBoxes) {
    SCOPED_TRACE(k.what);
    // In the empty case data() is null and the size 0, so the constructor has no array to read.
    FreeAtoms atoms(k.atoms);
    molecule_extents_t box(atoms.data(), atoms.size());
    // A face point is the middle of its face: one coordinate at the limit, the other two halfway,
    // such as (-4, 5, 0) for left in the first case.
    double const xm = (k.xmin + k.xmax) / 2, ym = (k.ymin + k.ymax) / 2, zm = (k.zmin + k.zmax) / 2;
    ExpectPoint(box.get_left(), k.xmin, ym, zm);
    ExpectPoint(box.get_right(), k.xmax, ym, zm);
    ExpectPoint(box.get_bottom(), xm, k.ymin, zm);
    ExpectPoint(box.get_top(), xm, k.ymax, zm);
    ExpectPoint(box.get_front(), xm, ym, k.zmin);
    ExpectPoint(box.get_back(), xm, ym, k.zmax);
    ExpectPoint(box.get_centre(), xm, ym, zm, 1e-6);
    EXPECT_EQ(box.get_centre().a, 1.0);
  }
}

TEST(MoleculeExtents, ExtremesAreTakenInSinglePrecision) {
  FreeAtoms atoms({{0.1, 0, 0}, {1, 0, 0}});
  molecule_extents_t box(atoms.data(), atoms.size());
  // Arithmetic wholly in double would give -4.9, which the exact comparison tells apart. 1 is
  // exact in float, so the right face is exactly 6.
  EXPECT_EQ(box.get_left().x, -4.899999998509884);  // 0.1f widened, less 5
  EXPECT_EQ(box.get_right().x, 6.0);
}

// A P 1 crystal with a 10 Å cubic cell, for moving boxes by whole cells.
std::unique_ptr<mmdb::Manager> CubicP1(double edge = 10) {
  return lmtest::Crystal("P 1", edge, edge, edge, 90, 90, 90, {{0, 0, 0}});
}

TEST(MoleculeExtents, MovedBoxAtomsSitOnTheFacesInTheirOrder) {
  sgtest::NoSymmetryEnv env;
  auto crystal = CubicP1();
  FreeAtoms atoms({{1, 3, 0}, {3, 0, -2}, {2, 10, 2}});
  molecule_extents_t box(atoms.data(), atoms.size());
  for (int shift : {0, 1}) {
    // trans_sel returns a new array of six new atoms, ordered front, back, left, right, bottom,
    // top. The caller owns them and deletes each atom before the array.
    CAtom** six = box.trans_sel(crystal->GetCrystData(), symm_trans_t(0, shift, 0, 0));
    Cartesian const faces[6] = {box.get_front(), box.get_back(), box.get_left(),
                                box.get_right(), box.get_bottom(), box.get_top()};
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      ExpectPoint(lmtest::At(six[i]), faces[i].x + 10 * shift, faces[i].y, faces[i].z, 1e-9);
      EXPECT_EQ(six[i]->occupancy, 1.0);
      EXPECT_EQ(six[i]->tempFactor, 99.9);
      delete six[i];
    }
    delete[] six;
  }
}

TEST(MoleculeExtents, PointsOnTheFacesAreInsideAndJustBeyondOutside) {
  sgtest::NoSymmetryEnv env;
  auto crystal = CubicP1();
  FreeAtoms atoms({{1, 3, 0}, {3, 0, -2}, {2, 10, 2}});  // box -4..8, -5..15, -7..7
  molecule_extents_t box(atoms.data(), atoms.size());
  CAtom** six = box.trans_sel(crystal->GetCrystData(), symm_trans_t(0, 0, 0, 0));
  // The step is far above double rounding at these sizes but below float spacing near 8, so the
  // test passes only if the limits are compared in double.
  double const e = 1e-9;
  struct Case {
    double x, y, z;
    bool inside;
  } const cases[] = {
      {2, 5, 0, true},    {-4, 5, 0, true},     {8, 5, 0, true},     {2, -5, 0, true},
      {2, 15, 0, true},   {2, 5, -7, true},     {2, 5, 7, true},     {-4, -5, -7, true},
      {8, 15, 7, true},   {-4 - e, 5, 0, false}, {8 + e, 5, 0, false}, {2, -5 - e, 0, false},
      {2, 15 + e, 0, false}, {2, 5, -7 - e, false}, {2, 5, 7 + e, false},
  };
  for (Case const& c : cases)
    EXPECT_EQ(box.point_is_in_box(Cartesian(c.x, c.y, c.z, 1), six), c.inside)
        << c.x << " " << c.y << " " << c.z;
  for (int i = 0; i < 6; ++i) delete six[i];
  delete[] six;
}

// The operation negates y, so limits -5 and 15 map to 30 and 10 and the bottom face ends up above
// the top one; z swaps its ends likewise. Membership therefore cannot rely on the first face of a
// pair having the smaller coordinate.
TEST(MoleculeExtents, MembershipFollowsARotatedBox) {
  sgtest::NoSymmetryEnv env;
  auto crystal = lmtest::Crystal("P 21 21 21", 40, 50, 60, 90, 90, 90, {{0, 0, 0}});
  int const op = sgtest::OpNumber(crystal.get(), "x+1/2,-y+1/2,-z");
  // Ends the test before a negative operation number can reach symm_trans_t.
  ASSERT_GE(op, 0);
  FreeAtoms atoms({{1, 3, 0}, {3, 0, -2}, {2, 10, 2}});
  molecule_extents_t box(atoms.data(), atoms.size());
  CAtom** six = box.trans_sel(crystal->GetCrystData(), symm_trans_t(op, 0, 0, 0));
  // The operation takes (x, y, z) to (x + 20, 25 - y, -z).
  EXPECT_TRUE(box.point_is_in_box(Cartesian(22, 20, 0, 1), six));
  EXPECT_TRUE(box.point_is_in_box(Cartesian(16, 30, -7, 1), six));  // image of a corner
  EXPECT_FALSE(box.point_is_in_box(Cartesian(2, 5, 0, 1), six));    // the unmoved centre
  // Only y fails here: 22 is within the moved x range 16 to 28, but 5 is below 10.
  EXPECT_FALSE(box.point_is_in_box(Cartesian(22, 5, 0, 1), six));
  for (int i = 0; i < 6; ++i) delete six[i];
  delete[] six;
}

// Identity requires operation 0 and three zero shifts. Rows such as 0:1:0:0 and 3:0:0:0 change a
// single number, so a check that skipped the shifts or the operation would fail. The label begins
// with a space.
TEST(SymmTrans, LabelAndIdentity) {
  struct Case {
    int op, a, b, c;
    char const* label;
    bool identity;
  } const cases[] = {
      {0, 0, 0, 0, " #s 0:0:0:0", true},
      {2, 0, -1, 1, " #s 2:0:-1:1", false},
      {0, 1, 0, 0, " #s 0:1:0:0", false},
      {0, 0, 0, -1, " #s 0:0:0:-1", false},
      {3, 0, 0, 0, " #s 3:0:0:0", false},
  };
  for (Case const& c : cases) {
    symm_trans_t const s(c.op, c.a, c.b, c.c);
    EXPECT_EQ(s.str(), c.label);
    EXPECT_EQ(s.is_identity(), c.identity) << c.label;
  }
}

}  // namespace
