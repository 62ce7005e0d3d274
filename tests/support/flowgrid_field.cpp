/*
 * Tests Field and the list helpers on small grids in memory. Grid points a Field at a test's
 * vector without copying it, while random_field makes an array that the test must delete. The
 * maximum and minimum are stored values that start at -1e7 and 1e7 and stay there until
 * GenerateStats scans the grid, so some checks read them without that call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

#include "support/flowgrid/field.h"
#include "tests/harness/capture.h"

namespace {

// A grid over values the test owns.
Field Grid(unsigned nx, unsigned ny, unsigned nz, std::vector<float>& values) {
  Field f;
  f.nx = nx;
  f.ny = ny;
  f.nz = nz;
  // The vector must outlive the field and hold at least nx * ny * nz values.
  f.values = values.data();
  return f;
}

TEST(Field, StartsEmpty) {
  Field f;
  EXPECT_EQ(f.Max(), -1e7f);
  EXPECT_EQ(f.Min(), 1e7f);
  EXPECT_EQ(f.values, nullptr);
  EXPECT_EQ(f.nx + f.ny + f.nz, 0u);
  EXPECT_EQ(f.dx + f.dy + f.dz, 0.0f);
  EXPECT_EQ(f.origin.x, 0.0);
  EXPECT_EQ(f.origin.a, 1.0);
  EXPECT_EQ(f.GetValueAtPoint(Cartesian(1, 2, 3, 1)), 0.0f);
  NonUniformField u;
  EXPECT_EQ(u.max, -1e7f);
  EXPECT_EQ(u.min, 1e7f);
  EXPECT_EQ(u.values, nullptr);
  EXPECT_EQ(u.GetValueAtPoint(Cartesian()), 0.0f);
}

// The starting values must not take part in the scan: for values from 2e7 to 5e7, a minimum that
// began at 1e7 would never become 2e7. A NaN in first place must not stick either.
TEST(Field, StatisticsComeFromTheValues) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> values;
    float max;
    float min;
  } const cases[] = {
      {{3, -1, 2, 0.5f}, 3, -1},
      {{2e7f, 3e7f, 5e7f, 4e7f}, 5e7f, 2e7f},       // all above the starting minimum
      {{-3e7f, -2e7f, -5e7f, -4e7f}, -2e7f, -5e7f},  // all below the starting maximum
      {{nan, 1, nan, -2}, 1, -2},
  };
  // Each case is copied because Grid needs a vector that is not const.
  for (auto c : cases) {
    Field f = Grid(2, 2, 1, c.values);
    f.GenerateStats();
    EXPECT_EQ(f.Max(), c.max);
    EXPECT_EQ(f.Min(), c.min);
  }

  // Changed values give new statistics, narrower ones included.
  std::vector<float> values{10, -10};
  Field f = Grid(2, 1, 1, values);
  f.GenerateStats();
  values = {1, 2};
  // Assigning to the vector may move its storage, so the pointer is set again.
  f.values = values.data();
  f.GenerateStats();
  EXPECT_EQ(f.Max(), 2);
  EXPECT_EQ(f.Min(), 1);

  Field empty;
  empty.GenerateStats();
  EXPECT_EQ(empty.Max(), -1e7f);
  EXPECT_EQ(empty.Min(), 1e7f);
  std::vector<float> unused{5};
  Field zero = Grid(0, 3, 3, unused);  // no points, so nothing to read
  zero.GenerateStats();
  EXPECT_EQ(zero.Max(), -1e7f);
}

// A space follows each value, a line end each row along x, and two more line ends each layer of z.
TEST(Field, PrintWritesRowsAndLayers) {
  std::vector<float> row{1, 2};
  Field line = Grid(2, 1, 1, row);
  EXPECT_EQ(qeltest::Capture([&] { line.Print(); }).out, "1 2 \n\n\n");

  std::vector<float> cube{0.5f, 1, 2, 3, -4, 1e-7f, 123456789.0f, 0.1f};
  Field f = Grid(2, 2, 2, cube);
  std::cout << std::fixed;  // left behind by other writers; the grid prints in default form
  std::string const out = qeltest::Capture([&] { f.Print(); }).out;
  std::cout.unsetf(std::ios::floatfield);
  EXPECT_EQ(out, "0.5 1 \n2 3 \n\n\n-4 1e-07 \n1.23457e+08 0.1 \n\n\n");

  Field empty;
  EXPECT_EQ(qeltest::Capture([&] { empty.Print(); }).out, "");
}

TEST(Field, RandomFieldStaysInRange) {
  Field f;
  f.origin = Cartesian(1, 2, 3, 1);
  f.random_field(2, 2, 2, 1, 1, 1);
  ASSERT_NE(f.values, nullptr);
  EXPECT_EQ(f.nx * f.ny * f.nz, 8u);
  EXPECT_EQ(f.dx, 1.0f);
  for (int i = 0; i < 8; ++i) {
    EXPECT_GE(f.values[i], 0.1f);
    EXPECT_LE(f.values[i], 1.1f);
  }
  EXPECT_EQ(f.Max(), -1e7f);
  EXPECT_EQ(f.origin.y, 2.0);
  delete[] f.values;

  // The whole range is used, whatever the C library's RAND_MAX.
  Field big;
  // With 8000 values spread over 0.1 to 1.1, missing the lowest or the highest tenth is next to
  // impossible.
  big.random_field(20, 20, 20, 0.5f, 0.25f, 2);
  EXPECT_EQ(big.dy, 0.25f);
  big.GenerateStats();
  EXPECT_GE(big.Min(), 0.1f);
  EXPECT_LT(big.Min(), 0.2f);
  EXPECT_LE(big.Max(), 1.1f);
  EXPECT_GT(big.Max(), 1.0f);
  delete[] big.values;
}

TEST(Field, ListAccess) {
  std::vector<Field> fields(2);
  fields[1].nx = 7;
  EXPECT_EQ(GetNumFields(fields), 2);
  EXPECT_EQ(GetNumFields({}), 0);
  EXPECT_EQ(GetField(fields, 1).nx, 7u);
  // A number out of range gives a default Field, not an error; 2 is one past the end.
  for (int bad : {-1, 2, 100}) {
    Field const f = GetField(fields, bad);
    EXPECT_EQ(f.nx, 0u);
    EXPECT_EQ(f.values, nullptr);
  }
}

}  // namespace
