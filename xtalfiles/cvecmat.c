/* Fixed-size vector and matrix arithmetic. */

#include "xtalfiles/cvecmat.h"

#include <math.h>

/* The result must not share memory with an input: c[0] is stored before a[0] and b[0] are read for
   the other components. The x and y unit vectors give (0, 0, 1), so the order of the arguments
   sets the sign. */
void zerv_dcross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - b[1] * a[2];
  c[1] = a[2] * b[0] - b[2] * a[0];
  c[2] = a[0] * b[1] - b[0] * a[1];
}

/* Needs a separate c, because entries are stored while later sums still read a and b. */
void zerv_3matmul(double c[3][3], const double a[3][3], const double b[3][3]) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double sum = 0.0;
      for (int k = 0; k < 3; k++) sum += a[i][k] * b[k][j];
      c[i][j] = sum;
    }
}

void zerv_4matmul(float c[4][4], const float a[4][4], const float b[4][4]) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      c[i][j] = 0.0f;
      for (int k = 0; k < 4; k++) c[i][j] += a[i][k] * b[k][j];
    }
}

/* The cross products of the rows, divided by the determinant, are the columns of the inverse. For
   a diagonal of 2, 4, 5, c0 is (20, 0, 0), the determinant is 40 and ai[0][0] is 0.5. */
double invert3matrix(const double a[3][3], double ai[3][3]) {
  double c0[3], c1[3], c2[3];
  zerv_dcross(a[1], a[2], c0);
  zerv_dcross(a[2], a[0], c1);
  zerv_dcross(a[0], a[1], c2);
  double det = a[0][0] * c0[0] + a[0][1] * c0[1] + a[0][2] * c0[2];
  /* An absolute limit, so scale matters: 1e-11 times the unit matrix has determinant 1e-33 and
     counts as singular. */
  if (fabs(det) <= 1.0e-30) return 0.0;
  for (int i = 0; i < 3; i++) {
    ai[i][0] = c0[i] / det;
    ai[i][1] = c1[i] / det;
    ai[i][2] = c2[i] / det;
  }
  return det;
}

/* Multiplies power times, so a power of 0 or below gives 1. */
float zerv_pow_ii(float base, int power) {
  float result = 1.0f;
  for (int i = 0; i < power; i++) result *= base;
  return result;
}

float invert4matrix(const float a[4][4], float ai[4][4]) {
  double cofactor[4][4];
  /* Zeroed before a is read, so a and ai must be different arrays. */
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) ai[i][j] = 0.0f;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      double m[3][3];
      /* Copies the 3 x 3 matrix left without row i and column j; mr and mc advance only for kept
         rows and columns. */
      for (int r = 0, mr = 0; r < 4; r++) {
        if (r == i) continue;
        for (int c = 0, mc = 0; c < 4; c++) {
          if (c == j) continue;
          m[mr][mc++] = a[r][c];
        }
        mr++;
      }
      double minor = m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] +
                     m[0][2] * m[1][0] * m[2][1] - m[0][2] * m[1][1] * m[2][0] -
                     m[0][0] * m[1][2] * m[2][1] - m[0][1] * m[1][0] * m[2][2];
      /* Odd i + j turns the sign, as in the chessboard pattern of cofactors. */
      cofactor[i][j] = minor * zerv_pow_ii(-1.0f, i + j);
    }
  double det = 0.0;
  /* Expands along the first column, reusing cofactors already found. */
  for (int i = 0; i < 4; i++) det += a[i][0] * cofactor[i][0];
  if (fabs(det) <= 1.0e-30) return 0.0f;
  /* Indices are exchanged on purpose: the inverse is the transposed cofactor matrix over the
     determinant. */
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) ai[j][i] = (float)(cofactor[i][j] / det);
  return (float)det;
}
