// Dense matrices, storage, access and arithmetic.
#include "geometry/matrix.h"

#include <cmath>
#include <iostream>

#include "geometry/streamnum.h"

matrix::matrix() {}

matrix::matrix(unsigned int rows, unsigned int columns)
    : rows_(rows, std::vector<double>(columns, 0.0)) {}

// Element (i, j) comes from values[i * columns + j], so in a 2 x 3 matrix (1, 2) is values[5]. The
// array must hold rows * columns elements; it is only read, and the caller keeps it.
matrix::matrix(unsigned int rows, unsigned int columns, double* values)
    : rows_(rows, std::vector<double>(columns, 0.0)) {
  for (unsigned int i = 0; i < rows; ++i)
    for (unsigned int j = 0; j < columns; ++j) rows_[i][j] = values[i * columns + j];
}

matrix::matrix(unsigned int rows, unsigned int columns, std::vector<double> const& values)
    : rows_(rows, std::vector<double>(columns, 0.0)) {
  for (unsigned int i = 0; i < rows; ++i)
    for (unsigned int j = 0; j < columns; ++j) rows_[i][j] = values[i * columns + j];
}

// Passing kdelta as f builds the n x n identity.
matrix::matrix(unsigned int n, double (*f)(int, int, int))
    : rows_(n, std::vector<double>(n, 0.0)) {
  for (unsigned int i = 0; i < n; ++i)
    for (unsigned int j = 0; j < n; ++j)
      rows_[i][j] = f(static_cast<int>(i), static_cast<int>(j), static_cast<int>(n));
}

matrix::matrix(matrix const& other) : rows_(other.rows_) {}

matrix& matrix::operator=(matrix const& other) {
  if (this != &other) rows_ = other.rows_;
  return *this;
}

matrix::~matrix() {}

unsigned int matrix::get_rows() const { return static_cast<unsigned int>(rows_.size()); }

// Row 0 stands for all rows, so every row must keep the same length. With no rows the requested
// column count is lost: matrix(0, 5) reports 0 columns.
unsigned int matrix::get_columns() const {
  return rows_.empty() ? 0u : static_cast<unsigned int>(rows_[0].size());
}

matrix matrix::GetRow(int i) const {
  const unsigned int c = get_columns();
  matrix r(1, c);
  for (unsigned int k = 0; k < c; ++k) r.rows_[0][k] = rows_[i][k];
  return r;
}

matrix matrix::GetColumn(int j) const {
  const unsigned int n = get_rows();
  matrix c(n, 1);
  for (unsigned int k = 0; k < n; ++k) c.rows_[k][0] = rows_[k][j];
  return c;
}

// Indexing is unchecked: i must be a valid row and r must have at least as many columns as this
// matrix. Further columns of r are ignored.
void matrix::SetRow(int i, matrix const& r) {
  const unsigned int c = get_columns();
  for (unsigned int k = 0; k < c; ++k) rows_[i][k] = r.rows_[0][k];
}

void matrix::SetColumn(int j, matrix const& c) {
  const unsigned int n = get_rows();
  for (unsigned int k = 0; k < n; ++k) rows_[k][j] = c.rows_[k][0];
}

// Exchanges the row buffers without copying elements, so a pointer to an element follows its value
// to the other row.
void matrix::SwitchRows(unsigned int const& p, unsigned int const& q) { rows_[p].swap(rows_[q]); }

void matrix::Zero() {
  for (auto& row : rows_)
    for (double& v : row) v = 0.0;
}

// The limit applies to the whole sum, not to each element: one element of 6e-6 gives 3.6e-11 and
// counts as null, four of them give 1.44e-10 and do not. An empty matrix is null.
bool matrix::isNull() const {
  const unsigned int c = get_columns();
  double sum = 0.0;
  for (unsigned int i = 0; i < get_rows(); ++i)
    for (unsigned int j = 0; j < c; ++j) sum += rows_[i][j] * rows_[i][j];
  return sum < 1e-10;
}

double matrix::Trace() const {
  const unsigned int c = get_columns();
  if (c != get_rows()) {
    std::cerr << "Cannot compute trace of non-square matrix\n";
    return 0.0;
  }
  double t = 0.0;
  for (unsigned int i = 0; i < c; ++i) t += rows_[i][i];
  return t;
}

matrix matrix::Transpose() const {
  const unsigned int n = get_rows(), c = get_columns();
  matrix t(c, n);
  for (unsigned int i = 0; i < n; ++i)
    for (unsigned int j = 0; j < c; ++j) t.rows_[j][i] = rows_[i][j];
  return t;
}

// The cast makes the product a size_t, so it does not wrap at the range of unsigned int where
// size_t is wider. An empty matrix also returns an array to delete[].
double* matrix::to_dp() const {
  const unsigned int n = get_rows(), c = get_columns();
  double* out = new double[static_cast<size_t>(n) * c];
  for (unsigned int i = 0; i < n; ++i)
    for (unsigned int j = 0; j < c; ++j) out[static_cast<size_t>(i) * c + j] = rows_[i][j];
  return out;
}

// The constructors read row by row, so feeding this vector back to one transposes a square matrix:
// rows (1, 2) and (3, 4) come out as 1, 3, 2, 4.
std::vector<double> matrix::matrixVector() const {
  const unsigned int n = get_rows(), c = get_columns();
  std::vector<double> v;
  v.reserve(static_cast<size_t>(n) * c);
  for (unsigned int j = 0; j < c; ++j)
    for (unsigned int i = 0; i < n; ++i) v.push_back(rows_[i][j]);
  return v;
}

// A goes top left and B bottom right; the other two corners keep the constructor's zeros. For a 2
// x 2 A, B(0, 0) lands at (2, 2).
matrix matrix::DirSum(matrix const& A, matrix const& B) {
  const unsigned int ra = A.get_rows(), ca = A.get_columns();
  const unsigned int rb = B.get_rows(), cb = B.get_columns();
  matrix s(ra + rb, ca + cb);
  for (unsigned int i = 0; i < ra; ++i)
    for (unsigned int j = 0; j < ca; ++j) s.rows_[i][j] = A.rows_[i][j];
  for (unsigned int i = 0; i < rb; ++i)
    for (unsigned int j = 0; j < cb; ++j) s.rows_[ra + i][ca + j] = B.rows_[i][j];
  return s;
}

// The elements of this object are not used. The first block of each block row sets its height and
// the first block row sets the widths, so the other blocks must agree with them and each block row
// needs at least as many blocks as the first. Heights 2 and 1 with widths 2 and 3 give a 3 x 5
// result, whose last block starts at (2, 2).
matrix matrix::BlockMatrix(std::vector<std::vector<matrix> > const& blocks) const {
  if (blocks.empty() || blocks[0].empty()) return matrix();
  const size_t nb = blocks[0].size();
  unsigned int total_rows = 0, total_cols = 0;
  for (const auto& brow : blocks) total_rows += brow[0].get_rows();
  for (const matrix& b : blocks[0]) total_cols += b.get_columns();
  matrix r(total_rows, total_cols);
  unsigned int R = 0;
  for (const auto& brow : blocks) {
    unsigned int C = 0;
    for (size_t m = 0; m < nb; ++m) {
      const matrix& b = brow[m];
      const unsigned int br = b.get_rows(), bc = b.get_columns();
      for (unsigned int i = 0; i < br; ++i)
        for (unsigned int j = 0; j < bc; ++j) r.rows_[R + i][C + j] = b.rows_[i][j];
      C += bc;
    }
    R += brow[0].get_rows();
  }
  return r;
}

// Drops row i and column j by skipping one index from there on: with i = 1 in a 3 x 3 matrix, rows
// 0 and 1 of the result are rows 0 and 2 of A. An index out of range gives a 1 x 1 zero, while a 1
// x 1 matrix gives the empty one.
matrix matrix::MinorMatrix(matrix const& A, unsigned int const& i, unsigned int const& j) {
  const unsigned int n = A.get_rows(), c = A.get_columns();
  if (n == 0 || c == 0 || i >= n || j >= c) return matrix(1, 1);
  matrix m(n - 1, c - 1);
  for (unsigned int r = 0; r + 1 < n; ++r)
    for (unsigned int k = 0; k + 1 < c; ++k)
      m.rows_[r][k] = A.rows_[r + (r >= i ? 1 : 0)][k + (k >= j ? 1 : 0)];
  return m;
}

matrix matrix::operator*(matrix const& B) const {
  const unsigned int n = get_rows(), m = get_columns(), p = B.get_columns();
  if (m != B.get_rows()) {
    std::cerr << "Matrices cannot be multiplied\n";
    return matrix();
  }
  matrix r(n, p);
  for (unsigned int i = 0; i < n; ++i)
    for (unsigned int k = 0; k < p; ++k) {
      double& e = r.rows_[i][k];
      for (unsigned int l = 0; l < m; ++l) e = e + rows_[i][l] * B.rows_[l][k];
    }
  return r;
}

matrix operator*(double s, matrix const& A) {
  matrix r(A);
  for (unsigned int i = 0; i < r.get_rows(); ++i)
    for (unsigned int j = 0; j < r.get_columns(); ++j) r(i, j) = s * A(i, j);
  return r;
}

matrix operator*(matrix const& A, double s) { return s * A; }

// Multiplies by the reciprocal, so the last digit can differ from that of an element-by-element
// division.
matrix operator/(matrix const& A, double s) { return (1.0 / s) * A; }

matrix& matrix::operator*=(double s) {
  *this = s * *this;
  return *this;
}

matrix& matrix::operator/=(double s) {
  *this = (1.0 / s) * *this;
  return *this;
}

// The product is complete before the assignment, so B may be this matrix itself. A size mismatch
// leaves this matrix empty.
matrix& matrix::operator*=(matrix const& B) {
  *this = *this * B;
  return *this;
}

matrix matrix::operator-() const { return -1.0 * *this; }

matrix matrix::operator+(matrix const& B) const {
  const unsigned int n = get_rows(), c = get_columns();
  if (n != B.get_rows() || c != B.get_columns()) {
    std::cerr << "Matrices are not same size in addition!\n";
    return matrix();
  }
  matrix r(n, c);
  for (unsigned int i = 0; i < n; ++i)
    for (unsigned int j = 0; j < c; ++j) r.rows_[i][j] = B.rows_[i][j] + rows_[i][j];
  return r;
}

// Subtraction runs through operator+, so a size mismatch prints the message for addition.
matrix matrix::operator-(matrix const& B) const { return *this + (-B); }

matrix& matrix::operator+=(matrix const& B) {
  *this = *this + B;
  return *this;
}

matrix& matrix::operator-=(matrix const& B) {
  *this = *this - B;
  return *this;
}

// The row count also bounds the columns, so M must be square. A 3 x 3 matrix ignores p.a; in a 4 x
// 4 one p.a scales the translation column, so a = 0 leaves the translation out. The computed
// fourth component is replaced by 1 and nothing is divided by it.
Cartesian operator*(matrix const& M, Cartesian const& p) {
  const unsigned int n = M.get_rows();
  const double c[4] = {p.x, p.y, p.z, p.a};
  double r[4] = {0.0, 0.0, 0.0, 0.0};
  for (unsigned int i = 0; i < n && i < 4; ++i)
    for (unsigned int k = 0; k < n && k < 4; ++k) r[i] += M(i, k) * c[k];
  return Cartesian(r[0], r[1], r[2], 1.0);
}

// Reads only the first 12 elements; the last row of the array has no effect.
Cartesian RotMxV(double* m, Cartesian const& p) {
  const double c[4] = {p.x, p.y, p.z, p.a};
  double r[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) r[i] += m[4 * i + k] * c[k];
  return Cartesian(r[0], r[1], r[2], 1.0);
}

std::ostream& operator<<(std::ostream& os, matrix m) {
  os.flags(std::ios::fixed | std::ios::right);
  os.precision(6);
  const unsigned int n = m.get_rows(), c = m.get_columns();
  for (unsigned int i = 0; i < n; ++i) {
    for (unsigned int j = 0; j < c; ++j) {
      // A field width lasts for one formatted output, so it is set again for each element.
      os.width(10);
      WriteDoubleC(os, m(i, j));
      os << " ";
    }
    os << "\n";
  }
  return os;
}

double kdelta(int i, int j, int) { return i == j ? 1.0 : 0.0; }

// As a generator with n = 2 this gives rows (0, 1) and (-1, 0), a matrix whose square is minus the
// identity.
double imag2(int i, int j, int) {
  if (i == 0 && j == 1) return 1.0;
  if (i == 1 && j == 0) return -1.0;
  return 0.0;
}

int imax(int a, int b) { return a > b ? a : b; }

// Multiplies a by the sign of b and keeps the sign of a: dsign(-3, -2) is 3. b must not be 0,
// since 0 / 0 is NaN.
double dsign(double a, double b) { return a * (std::fabs(b) / b); }

// x must be nonzero and finite, because 0 / 0 and infinity / infinity are NaN.
double sgn(double x) { return std::fabs(x) / x; }
