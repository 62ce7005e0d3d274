// Dense matrices, storage, access and arithmetic.
#include <cmath>
#include <cstdio>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/matrix.h"
#include "tests/geometry/geomcore_expect.h"
#include "tests/harness/capture.h"

namespace {

using geomtest::ExpectMatrix;
using geomtest::M;
using geomtest::Show;

// Pins down the behaviour of the matrix type that other code can lean on: elements are given and
// filled in row-major order, copies are independent, size mismatches in arithmetic write a message
// to standard error and yield an empty matrix, and text output has one fixed layout. Size errors
// are provoked inside a capture with the result preset to another shape, so an empty result can
// only come from the failed call.
TEST(MatrixConstruct, ShapesAndFills) {
  const matrix e;
  EXPECT_EQ(e.get_rows(), 0u);
  EXPECT_EQ(e.get_columns(), 0u);
  // With no rows there is nothing to hold, so the column count is dropped as well and the shape
  // becomes 0 x 0.
  const matrix z05(0, 5);
  EXPECT_EQ(z05.get_rows(), 0u);
  EXPECT_EQ(z05.get_columns(), 0u);
  ExpectMatrix(matrix(2, 3), 2, 3, {0, 0, 0, 0, 0, 0});
  double arr[6] = {1, 2, 3, 4, 5, 6};
  const matrix a(2, 3, arr);
  EXPECT_EQ(a(1, 0), 4);
  ExpectMatrix(a, 2, 3, {1, 2, 3, 4, 5, 6});
  ExpectMatrix(matrix(3, 2, std::vector<double>{1, 2, 3, 4, 5, 6, 7}), 3, 2, {1, 2, 3, 4, 5, 6});
  ExpectMatrix(matrix(3, kdelta), 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  ExpectMatrix(matrix(2, imag2), 2, 2, {0, 1, -1, 0});
  ExpectMatrix(matrix(3, imag2), 3, 3, {0, 1, 0, -1, 0, 0, 0, 0, 0});
}

TEST(MatrixConstruct, GeneratorGetsOrder) {
  // Static, because the lambda below has no captures and could not reach an ordinary local; it is
  // cleared first since it outlives one run of the test.
  static std::vector<std::vector<int>> calls;
  calls.clear();
  const matrix m(2, [](int i, int j, int n) -> double {
    calls.push_back({i, j, n});
    return 10.0 * i + j;
  });
  EXPECT_EQ(calls, (std::vector<std::vector<int>>{{0, 0, 2}, {0, 1, 2}, {1, 0, 2}, {1, 1, 2}}));
  ExpectMatrix(m, 2, 2, {0, 1, 10, 11});
}

TEST(MatrixConstruct, ValueSemantics) {
  matrix a = M(2, 2, {1, 2, 3, 4});
  matrix b(a);
  b(0, 0) = 9;
  EXPECT_EQ(a(0, 0), 1);
  matrix c(5, 1);
  c = a;
  ExpectMatrix(c, 2, 2, {1, 2, 3, 4});
  // Self-assignment must keep both the shape and the contents.
  c = c;
  ExpectMatrix(c, 2, 2, {1, 2, 3, 4});
}

TEST(MatrixAccess, RowsColumnsSwitch) {
  matrix a = M(2, 3, {1, 2, 3, 4, 5, 6});
  ExpectMatrix(a.GetRow(1), 1, 3, {4, 5, 6});
  ExpectMatrix(a.GetColumn(2), 2, 1, {3, 6});
  // The row offered has four values for three columns; the 10 is dropped, just as the -3 is in the
  // column below.
  a.SetRow(0, M(1, 4, {7, 8, 9, 10}));
  ExpectMatrix(a, 2, 3, {7, 8, 9, 4, 5, 6});
  a.SetColumn(1, M(3, 1, {-1, -2, -3}));
  ExpectMatrix(a, 2, 3, {7, -1, 9, 4, -2, 6});
  a.SwitchRows(0, 1);
  ExpectMatrix(a, 2, 3, {4, -2, 6, 7, -1, 9});
  a.SwitchRows(1, 1);
  ExpectMatrix(a, 2, 3, {4, -2, 6, 7, -1, 9});
  a.Zero();
  ExpectMatrix(a, 2, 3, {0, 0, 0, 0, 0, 0});
}

TEST(MatrixAccess, NullTraceTranspose) {
  EXPECT_TRUE(matrix().isNull());
  // isNull has a tolerance: entries of 1e-6 pass as zero while a single 2e-5 does not, so the
  // limit falls between these two.
  EXPECT_TRUE(M(2, 2, {1e-6, 1e-6, 1e-6, 1e-6}).isNull());
  EXPECT_FALSE(M(2, 2, {0, 2e-5, 0, 0}).isNull());
  const auto cap = qeltest::Capture([] { EXPECT_EQ(matrix().Trace(), 0.0); });
  EXPECT_EQ(cap.err, "");
  EXPECT_EQ(M(2, 2, {1, 2, 3, 4}).Trace(), 5.0);
  double t = -1;
  const auto cap2 = qeltest::Capture([&] { t = matrix(2, 3).Trace(); });
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(cap2.err, "Cannot compute trace of non-square matrix\n");
  EXPECT_EQ(cap2.out, "");
  ExpectMatrix(M(2, 3, {1, 2, 3, 4, 5, 6}).Transpose(), 3, 2, {1, 4, 2, 5, 3, 6});
}

TEST(MatrixAccess, FlatArrays) {
  double arr[6] = {1, 2, 3, 4, 5, 6};
  const matrix a(2, 3, arr);
  // to_dp hands out a row-major array that the caller must release with delete[]; matrixVector, in
  // contrast, lists the elements column by column.
  double* dp = a.to_dp();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dp[i], i + 1.0);
  delete[] dp;
  EXPECT_EQ(M(2, 2, {1, 2, 3, 4}).matrixVector(), (std::vector<double>{1, 3, 2, 4}));
}

TEST(MatrixBuilders, DirSum) {
  // The blocks meet corner to corner, 1 x 2 and 2 x 1 giving 3 x 3 with zeros elsewhere; an empty
  // matrix adds nothing.
  ExpectMatrix(matrix::DirSum(M(1, 2, {1, 2}), M(2, 1, {3, 4})), 3, 3,
               {1, 2, 0, 0, 0, 3, 0, 0, 4});
  ExpectMatrix(matrix::DirSum(matrix(), M(1, 1, {5})), 1, 1, {5});
}

TEST(MatrixBuilders, BlockMatrix) {
  const matrix A = M(1, 2, {1, 2}), B = M(1, 1, {3}), C = M(2, 2, {4, 5, 6, 7}),
               D = M(2, 1, {8, 9});
  // The matrix the member is called on does not enter the result. C and D have the same height, so
  // row 1 of the result joins 4 5 from C with 8 from D.
  const matrix r = matrix().BlockMatrix({{A, B}, {C, D}});
  ExpectMatrix(r, 3, 3, {1, 2, 3, 4, 5, 8, 6, 7, 9});
  EXPECT_EQ(matrix().BlockMatrix({}).get_rows(), 0u);
  EXPECT_EQ(matrix().BlockMatrix({{}}).get_rows(), 0u);
  // The number of blocks per block-row is that of the first block-row.
  ExpectMatrix(matrix().BlockMatrix({{B}, {B, B}}), 2, 1, {3, 3});
}

TEST(MatrixBuilders, MinorMatrix) {
  const matrix a = M(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  ExpectMatrix(matrix::MinorMatrix(a, 1, 1), 2, 2, {1, 3, 7, 9});
  ExpectMatrix(matrix::MinorMatrix(a, 0, 2), 2, 2, {4, 5, 7, 8});
  // An index outside the matrix gives a 1 x 1 zero, which differs from the proper minor of a 1 x 1
  // matrix: that one is empty.
  ExpectMatrix(matrix::MinorMatrix(a, 3, 0), 1, 1, {0});
  ExpectMatrix(matrix::MinorMatrix(a, 0, 3), 1, 1, {0});
  ExpectMatrix(matrix::MinorMatrix(matrix(), 0, 0), 1, 1, {0});
  const matrix m = matrix::MinorMatrix(M(1, 1, {4}), 0, 0);
  EXPECT_EQ(m.get_rows(), 0u);
  EXPECT_EQ(m.get_columns(), 0u);
}

TEST(MatrixPoints, ProductWithCartesian) {
  const matrix m4 = M(4, 4, {1, 0, 0, 10, 0, 2, 0, 20, 0, 0, 3, 30, 0, 0, 0, 2});
  const Cartesian r = m4 * Cartesian(1, 1, 1, 1);
  EXPECT_EQ(r.x, 11);
  EXPECT_EQ(r.y, 22);
  EXPECT_EQ(r.z, 33);
  EXPECT_EQ(r.a, 1.0);  // the fourth component is dropped, nothing divided
  const Cartesian r3 = M(3, 3, {0, 1, 0, 1, 0, 0, 0, 0, 1}) * Cartesian(1, 2, 3, 1e300);
  EXPECT_EQ(r3.x, 2);
  EXPECT_EQ(r3.y, 1);
  EXPECT_EQ(r3.z, 3);
  EXPECT_EQ(r3.a, 1.0);
  double arr[16] = {1, 0, 0, 10, 0, 2, 0, 20, 0, 0, 3, 30, 0, 0, 0, 2};
  // Here the point's fourth value 2 scales the last column: 1 * 1 + 10 * 2 = 21. In the 3 x 3
  // product above it is not used at all.
  const Cartesian rv = RotMxV(arr, Cartesian(1, 1, 1, 2));
  EXPECT_EQ(rv.x, 21);
  EXPECT_EQ(rv.y, 42);
  EXPECT_EQ(rv.z, 63);
  EXPECT_EQ(rv.a, 1.0);
}

TEST(MatrixArithmetic, ProductsAndSums) {
  const matrix a = M(2, 3, {1, 2, 3, 4, 5, 6}), b = M(3, 2, {7, 8, 9, 10, 11, 12});
  ExpectMatrix(a * b, 2, 2, {58, 64, 139, 154});
  ExpectMatrix(2.0 * a, 2, 3, {2, 4, 6, 8, 10, 12});
  ExpectMatrix(a * 2.0, 2, 3, {2, 4, 6, 8, 10, 12});
  ExpectMatrix(a / 4.0, 2, 3, {0.25, 0.5, 0.75, 1, 1.25, 1.5});
  ExpectMatrix(-a, 2, 3, {-1, -2, -3, -4, -5, -6});
  ExpectMatrix(a + a, 2, 3, {2, 4, 6, 8, 10, 12});
  ExpectMatrix(a - 2.0 * a, 2, 3, {-1, -2, -3, -4, -5, -6});
  matrix c = M(2, 2, {1, 1, 0, 1});
  c *= c;  // in place with itself
  ExpectMatrix(c, 2, 2, {1, 2, 0, 1});
  c += c;
  ExpectMatrix(c, 2, 2, {2, 4, 0, 2});
  c -= M(2, 2, {1, 1, 1, 1});
  ExpectMatrix(c, 2, 2, {1, 3, -1, 1});
  c *= 3.0;
  ExpectMatrix(c, 2, 2, {3, 9, -3, 3});
  c /= 3.0;
  ExpectMatrix(c, 2, 2, {1, 3, -1, 1});
}

TEST(MatrixArithmetic, DivisionUsesTheReciprocal) {
  // v * (1/3) differs from v / 3 in the last bit.
  const double s = 3.0, v = 3 * 0.1;
  // Makes sure the two ways of dividing can be told apart for this value; if they agreed, the
  // checks below would prove nothing.
  ASSERT_NE(v * (1.0 / s), v / s);
  EXPECT_EQ((M(1, 1, {v}) / s)(0, 0), v * (1.0 / s));
  matrix m = M(1, 1, {v});
  m /= s;
  EXPECT_EQ(m(0, 0), v * (1.0 / s));
  const matrix inf = M(1, 2, {1, 0}) / 0.0;
  EXPECT_TRUE(std::isinf(inf(0, 0)));
  EXPECT_TRUE(std::isnan(inf(0, 1)));
}

// Size errors: exact message on standard error, empty result.
struct SizeCase {
  const char* name;
  std::function<matrix()> op;
  const char* message;
};

TEST(MatrixArithmetic, SizeErrors) {
  const matrix a = M(2, 3, {1, 2, 3, 4, 5, 6}), b = M(3, 2, {1, 2, 3, 4, 5, 6});
  const char* mult = "Matrices cannot be multiplied\n";
  const char* add = "Matrices are not same size in addition!\n";
  // The lambdas hold a and b by reference and so have to run inside this test. The compound cases
  // return c, which shows that a failed operation empties its left side.
  const std::vector<SizeCase> cases = {
      {"a * a", [&] { return a * a; }, mult},
      {"a *= a", [&] { matrix c = a; c *= a; return c; }, mult},
      {"a + b", [&] { return a + b; }, add},
      {"a - b", [&] { return a - b; }, add},
      {"a += b", [&] { matrix c = a; c += b; return c; }, add},
      {"a -= b", [&] { matrix c = a; c -= b; return c; }, add},
      {"a + 3x3 zeros", [&] { return a + matrix(3, 3); }, add},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    matrix r(7, 7);
    const auto cap = qeltest::Capture([&] { r = c.op(); });
    EXPECT_EQ(cap.err, c.message);
    EXPECT_EQ(cap.out, "");
    EXPECT_EQ(r.get_rows(), 0u);
    EXPECT_EQ(r.get_columns(), 0u);
  }
}

TEST(MatrixStream, ExactTextAndStreamState) {
  std::ostringstream s;
  s.setf(std::ios::scientific | std::ios::uppercase | std::ios::oct | std::ios::left);
  s.precision(1);
  s << matrix(2, kdelta);
  const std::string row0 = "  1.000000   0.000000 \n";
  EXPECT_EQ(row0.size(), 23u);
  EXPECT_EQ(s.str(), row0 + "  0.000000   1.000000 \n");
  // The stream is left in the new state, and the comparison covers the whole flag word: dec and
  // skipws, set in a fresh stream, are gone too.
  EXPECT_EQ(s.flags(), std::ios::fixed | std::ios::right);
  EXPECT_EQ(s.precision(), 6);
  s << 0.5;
  // Each cell is 10 wide plus a space, so a row of two takes 22 and a newline; two rows end at 46,
  // where the 0.5 starts.
  EXPECT_EQ(s.str().substr(46), "0.500000");
  EXPECT_EQ(Show(M(1, 3, {-2.5, 123456.789, 1e-7})), " -2.500000 123456.789000   0.000000 \n");
}

TEST(MatrixStream, EmptyWritesNothingButSetsTheStream) {
  std::ostringstream s;
  s.setf(std::ios::scientific);
  s.precision(2);
  s << matrix(0, 5);
  EXPECT_EQ(s.str(), "");
  EXPECT_EQ(s.flags(), std::ios::fixed | std::ios::right);
  EXPECT_EQ(s.precision(), 6);
}

TEST(MatrixScalars, Helpers) {
  EXPECT_EQ(dsign(-3, 2), -3);
  // dsign multiplies the first argument by the sign of the second, so two negatives give 3; a zero
  // second argument has no sign and gives NaN.
  EXPECT_EQ(dsign(-3, -2), 3);
  EXPECT_EQ(dsign(3, -2), -3);
  EXPECT_TRUE(std::isnan(dsign(3, 0)));
  EXPECT_EQ(sgn(-0.5), -1);
  EXPECT_EQ(sgn(7), 1);
  EXPECT_TRUE(std::isnan(sgn(0)));
  EXPECT_EQ(imax(4, 4), 4);
  EXPECT_EQ(imax(-1, 3), 3);
  EXPECT_EQ(imax(5, 3), 5);
  EXPECT_EQ(kdelta(2, 2, 0), 1);
  EXPECT_EQ(kdelta(1, 2, 9), 0);
  EXPECT_EQ(imag2(0, 1, 0), 1);
  EXPECT_EQ(imag2(1, 0, 0), -1);
  EXPECT_EQ(imag2(2, 3, 0), 0);
}

// Comma-decimal locale: matrix text keeps dots.
TEST(MatrixLocale, CommaDecimalLocaleKeepsDots) {
  qeltest::ScopedCLocale comma;
  ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%10.6f", 1.5);
  EXPECT_STREQ(buf, "  1,500000");  // what printf-style formatting would write
  std::ostringstream s;
  // The stream gets the comma locale as well as the C library, so neither may reach the digits;
  // 2500.25 also shows that no thousands separator slips in.
  s.imbue(std::locale("de_DE.UTF-8"));
  s << M(1, 2, {1.5, 2500.25});
  comma.Restore();
  EXPECT_EQ(s.str(), "  1.500000 2500.250000 \n");
}

}  // namespace
