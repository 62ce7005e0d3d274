#ifndef QEL_GEOMETRY_MATRIX_H
#define QEL_GEOMETRY_MATRIX_H

// The dense matrix of doubles.
//
// Where each group of members is implemented:
//   matrix.cpp        storage, access, arithmetic, generators, printing
//   matrix_elim.cpp   elimination, determinants, triangular solves, Cholesky
//   matrix_qr.cpp     QR, Hessenberg, orthonormalisation
//   matrix_eigen.cpp  eigenvalues and eigenvectors
//   matrix_svd.cpp    bidiagonalisation, SVD, inverse, LU
//   matrix_func.cpp   division, functions and norms
//   quat.cpp          matrix(Quat const&), GetRotationAxis

#include <iosfwd>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "qel_export.h"

class Quat;

class QEL_EXPORT matrix {
 public:
  // ---- construction, copy and destruction ----
  matrix();  // the empty 0 x 0 matrix
  matrix(unsigned int rows, unsigned int columns);  // all zeros; 0 rows gives the empty matrix
  matrix(unsigned int rows, unsigned int columns, double* values);  // row by row
  matrix(unsigned int rows, unsigned int columns, std::vector<double> const& values);
  matrix(unsigned int n, double (*f)(int, int, int));  // element (i, j) = f(i, j, n)
  matrix(matrix const& other);
  matrix& operator=(matrix const& other);
  ~matrix();

  // ---- through quaternions (quat.cpp) ----
  matrix(Quat const& q);  // the 4 x 4 rotation of q, as Quat::getMatrix
  Cartesian GetRotationAxis() const;

  // ---- shape and element access ----
  unsigned int get_rows() const;
  unsigned int get_columns() const;  // length of row 0, 0 without rows
  double& operator()(int i, int j) { return rows_[i][j]; }
  double const& operator()(int i, int j) const { return rows_[i][j]; }
  matrix GetRow(int i) const;     // 1 x columns
  matrix GetColumn(int j) const;  // rows x 1
  void SetRow(int i, matrix const& r);
  void SetColumn(int j, matrix const& c);
  void SwitchRows(unsigned int const& p, unsigned int const& q);
  void Zero();
  bool isNull() const;   // sum of squares < 1e-10
  double Trace() const;  // "Cannot compute trace of non-square matrix\n" on stderr, 0.0
  matrix Transpose() const;
  double* to_dp() const;  // new[] rows*columns doubles, row-major; caller delete[]s
  std::vector<double> matrixVector() const;  // column-major elements (square matrices)

  // ---- structural builders ----
  static matrix DirSum(matrix const& A, matrix const& B);
  matrix BlockMatrix(std::vector<std::vector<matrix> > const& blocks) const;
  static matrix MinorMatrix(matrix const& A, unsigned int const& i, unsigned int const& j);

  // ---- arithmetic (size errors print to stderr and give the empty matrix) ----
  matrix operator*(matrix const& B) const;
  matrix& operator*=(double s);
  matrix& operator/=(double s);
  matrix& operator*=(matrix const& B);
  matrix operator-() const;
  matrix operator+(matrix const& B) const;
  matrix operator-(matrix const& B) const;
  matrix& operator+=(matrix const& B);
  matrix& operator-=(matrix const& B);

  // ---- elimination, determinants, linear systems (matrix_elim.cpp) ----
  matrix GaussianElimination(bool normalise) const;
  matrix GaussJordanElimination() const;
  double Determinant() const;
  static double Minor(matrix const& A, unsigned int const& i, unsigned int const& j);
  static std::vector<matrix> TriangularSolveBack(matrix const& U, matrix const& b, unsigned int K);
  static std::vector<matrix> TriangularSolveForward(matrix const& L, matrix const& b,
                                                    unsigned int K);
  static matrix SolveLinearEquations(matrix const& A, matrix const& b);
  matrix Cholesky() const;

  // ---- QR, Hessenberg, orthonormalisation (matrix_qr.cpp) ----
  std::vector<matrix> QRDecomposition() const;  // {Q, R}
  matrix Hessenberg() const;
  matrix Orthonormalize() const;

  // ---- eigenvalues and eigenvectors (matrix_eigen.cpp) ----
  // {eigenvectors as columns, eigenvalue column, final matrix}; empty on failure.
  std::vector<matrix> Eigen() const;
  matrix QREigen() const;  // diagonal holds the eigenvalues; 1 x 1 zero on failure
  static std::vector<matrix> SortEigenvalues(std::vector<matrix> const& eigen, bool descending);

  // ---- bidiagonalisation, SVD, inverse, LU (matrix_svd.cpp) ----
  std::vector<matrix> SVD() const;               // {U, S, Vt}
  matrix Inverse() const;                        // inverse or pseudo-inverse
  std::vector<matrix> LUDecomposition() const;   // {L, U, P}
  std::vector<matrix> Bidiagonalize() const;     // {U, B, V}

  // ---- division, functions and norms (matrix_func.cpp) ----
  matrix operator/(matrix const& B) const;  // this * B.Inverse()
  void operator/=(matrix const& B);
  double FrobeniusNorm() const;
  matrix fun(matrix const& M, double (*f)(double)) const;
  matrix fun(matrix const& M, std::string const& name) const;

 private:
  std::vector<std::vector<double> > rows_;
};

// ---- generators, scalar products, point products, printing, scalar helpers ----
QEL_EXPORT double kdelta(int i, int j, int n);
QEL_EXPORT double imag2(int i, int j, int n);
QEL_EXPORT matrix operator*(double s, matrix const& A);
QEL_EXPORT matrix operator*(matrix const& A, double s);
QEL_EXPORT matrix operator/(matrix const& A, double s);
// M (3 x 3 or 4 x 4) times (x, y, z, a); result (c0, c1, c2, 1).
QEL_EXPORT Cartesian operator*(matrix const& M, Cartesian const& p);
// The same for a 4 x 4 row-major array of 16 doubles.
QEL_EXPORT Cartesian RotMxV(double* m, Cartesian const& p);
// Sets the stream to exactly fixed|right, precision 6 (left so); each element in width 10
// followed by " ", "\n" after each row; numbers in the C locale form.
QEL_EXPORT std::ostream& operator<<(std::ostream& os, matrix m);
QEL_EXPORT int imax(int a, int b);
QEL_EXPORT double dsign(double a, double b);
QEL_EXPORT double sgn(double x);

// ---- QR, Hessenberg, orthonormalisation (matrix_qr.cpp): reflection builders (misspelt names kept) ----
QEL_EXPORT double GetAlpahQRFromX(matrix const& x);
QEL_EXPORT double GetNorm(matrix const& x);
QEL_EXPORT matrix GetXQR(matrix const& A, int j);
QEL_EXPORT matrix GetUQR(matrix const& x, double alpha, int k);
QEL_EXPORT matrix GetP(matrix const& u, unsigned int n, unsigned int m);
QEL_EXPORT std::vector<double> GetAlpahRHess(matrix const& A, int k);
QEL_EXPORT matrix GetV(matrix const& A, unsigned int k, double alpha, double r);

// ---- eigenvalues and eigenvectors (matrix_eigen.cpp) ----
QEL_EXPORT std::vector<matrix> GetTheBlocks(matrix const& M);
QEL_EXPORT std::vector<double> SearchForDegenerateEigenValues(matrix const& B);

// ---- division, functions and norms (matrix_func.cpp) ----
QEL_EXPORT matrix operator/(double s, matrix const& B);
QEL_EXPORT matrix pow(matrix const& M, double p);

#endif
