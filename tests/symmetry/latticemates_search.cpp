// Choosing the operations: around the view centre, in the unit cell, over a block of cells.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "tests/symmetry/latticemates_fixture.h"

namespace {

using lmtest::FreeAtoms;
using lmtest::Rows;
using Table = std::vector<std::vector<int>>;

std::vector<symm_trans_t> AroundCentre(mmdb::Manager* m, FreeAtoms& atoms, Cartesian centre) {
  molecule_extents_t box(atoms.data(), atoms.size());
  Cartesian const none;
  return box.which_box(centre, m, atoms.data(), atoms.size(), none, none, none, none);
}

std::vector<symm_trans_t> UnitCell(mmdb::Manager* m, FreeAtoms& atoms, int na, int nb, int nc) {
  molecule_extents_t box(atoms.data(), atoms.size());
  return box.GetUnitCellOps(m, na, nb, nc);
}

TEST(WhichBox, EveryNeighbourOfASmallCellHoldsTheCentreAndNoneOfALargeOne) {
  sgtest::NoSymmetryEnv env;
  FreeAtoms atom({{0, 0, 0}});
  Table all;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      for (int k = -1; k <= 1; ++k)
        if (i || j || k) all.push_back({0, i, j, k});
  auto small = lmtest::Crystal("P 1", 4, 4, 4, 90, 90, 90, {{0, 0, 0}});
  EXPECT_EQ(Rows(AroundCentre(small.get(), atom, Cartesian())), all);
  auto large = lmtest::Crystal("P 1", 20, 20, 20, 90, 90, 90, {{0, 0, 0}});
  EXPECT_TRUE(AroundCentre(large.get(), atom, Cartesian()).empty());
}

TEST(WhichBox, HalfwayCentreSearchesTheCellsAroundTheOneAbove) {
  sgtest::NoSymmetryEnv env;
  auto crystal = lmtest::Crystal("P 1", 8, 8, 8, 90, 90, 90, {{0, 0, 0}});
  double fx, fy, fz;
  crystal->GetCrystData()->Orth2Frac(12, 0, 0, fx, fy, fz);
  ASSERT_EQ(fx, 1.5);
  // A box from x = -29 to 5: moved 1 to 5 cells along a it holds x = 12.
  FreeAtoms rod({{-24, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(Rows(AroundCentre(crystal.get(), rod, Cartesian(12, 0, 0, 1))),
            (Table{{0, 1, 0, 0}, {0, 2, 0, 0}, {0, 3, 0, 0}}));
}

TEST(WhichBox, ShiftsAreWholeCellsFromTheOrigin) {
  sgtest::NoSymmetryEnv env;
  auto crystal = lmtest::Crystal("P 1", 20, 20, 20, 90, 90, 90, {{0, 0, 0}});
  FreeAtoms atom({{0, 0, 0}});
  // Two cells along a from the molecule: found among the cells around the centre's, 1 to 3.
  EXPECT_EQ(Rows(AroundCentre(crystal.get(), atom, Cartesian(40, 0, 0, 1))), (Table{{0, 2, 0, 0}}));
}

TEST(UnitCellOps, BlockOfCellsListsEveryOperationOverTheShifts) {
  sgtest::NoSymmetryEnv env;
  auto crystal = lmtest::Crystal("P 21 21 21", 40, 50, 60, 90, 90, 90, {{10, 12.5, 15}});
  FreeAtoms atom({{10, 12.5, 15}});
  Table along_a;
  for (int op = 0; op < 4; ++op)
    for (int i = -1; i <= 1; ++i) along_a.push_back({op, i, 0, 0});
  EXPECT_EQ(Rows(UnitCell(crystal.get(), atom, 1, 0, 0)), along_a);

  std::vector<symm_trans_t> const along_c = UnitCell(crystal.get(), atom, 0, 0, 2);
  ASSERT_EQ(along_c.size(), 20u);
  EXPECT_EQ(Rows({along_c.front(), along_c[4], along_c.back()}),
            (Table{{0, 0, 0, -2}, {0, 0, 0, 2}, {3, 0, 0, 2}}));
  EXPECT_TRUE(UnitCell(crystal.get(), atom, 1, -1, 0).empty());  // a negative count: no cells
}

TEST(UnitCellOps, AtomAtAQuarterFillsTheCellOnceByEveryOperator) {
  sgtest::NoSymmetryEnv env;
  auto crystal = lmtest::Crystal("P 21 21 21", 40, 50, 60, 90, 90, 90, {{10, 12.5, 15}});
  FreeAtoms atom({{10, 12.5, 15}});  // fractional (1/4, 1/4, 1/4)
  struct Image {
    char const* op;
    int a, b, c;  // the shift that brings its image of the atom into the cell
  } const images[] = {{"x,y,z", 0, 0, 0},
                      {"x+1/2,-y+1/2,-z", 0, 0, 1},
                      {"-x,y+1/2,-z+1/2", 1, 0, 0},
                      {"-x+1/2,-y,z+1/2", 0, 1, 0}};
  Table expected;
  for (Image const& im : images)
    expected.push_back({sgtest::OpNumber(crystal.get(), im.op), im.a, im.b, im.c});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Rows(UnitCell(crystal.get(), atom, 0, 0, 0)), expected);
}

TEST(UnitCellOps, BoxReachingInOnlyAlongAnEdgeCountsByItsMidpoint) {
  sgtest::NoSymmetryEnv env;
  auto crystal = lmtest::Crystal("P 1", 10, 10, 10, 90, 90, 90, {{0, 0, 0}});
  // Box -35..45 x 9..35 x -35..9: no corner, face point or centre lies in the cell, but the
  // edge at y = 9, z = 9 crosses it, its midpoint (5, 9, 9) inside.
  FreeAtoms slab({{-30, 14, -30}, {40, 30, 4}});
  std::vector<std::vector<int>> const rows = Rows(UnitCell(crystal.get(), slab, 0, 0, 0));
  EXPECT_NE(std::find(rows.begin(), rows.end(), std::vector<int>{0, 0, 0, 0}), rows.end());
}

TEST(Searches, CrystalWithoutOperatorsOrWithoutUsableCellGivesNothing) {
  sgtest::NoSymmetryEnv env;
  FreeAtoms atom({{1, 2, 3}});
  auto bare = sgtest::Read(sgtest::AtomLine(1, "CA", "ALA", 1, 1, 2, 3) + "END\n", true);
  // Operators from the name but no usable cell: mmdb2 refuses every matrix, and a copy left
  // where the molecule lies is no symmetry mate.
  auto no_cell = sgtest::Read(sgtest::CifText("P 21 21 21", 0, 0, 0, 0, 0, 0), true, "cif");
  auto no_angles = lmtest::Crystal("P 21 21 21", 40, 50, 60, 0, 0, 0, {{1, 2, 3}});
  for (mmdb::Manager* m : {bare.get(), no_cell.get(), no_angles.get()}) {
    EXPECT_TRUE(AroundCentre(m, atom, Cartesian(1, 2, 3, 1)).empty());
    EXPECT_TRUE(UnitCell(m, atom, 0, 0, 0).empty());
  }
  EXPECT_TRUE(UnitCell(bare.get(), atom, 1, 0, 0).empty());
  for (mmdb::Manager* m : {no_cell.get(), no_angles.get()}) {
    ASSERT_EQ(m->GetNumberOfSymOps(), 4);
    EXPECT_EQ(UnitCell(m, atom, 1, 0, 0).size(), 12u);  // the block is not tested
  }
}

TEST(Searches, HandedManagerReadWithoutTheTableIsSearched) {
  sgtest::NoSymmetryEnv env;
  auto crystal = lmtest::Crystal("P 21 21 21", 40, 50, 60, 90, 90, 90, {{10, 12.5, 15}}, false);
  ASSERT_EQ(crystal->GetNumberOfSymOps(), 0);
  FreeAtoms atom({{10, 12.5, 15}});
  EXPECT_EQ(UnitCell(crystal.get(), atom, 0, 0, 0).size(), 4u);
}

}  // namespace
