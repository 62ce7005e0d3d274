#ifndef QEL_XTALFILES_CVECMAT_H
#define QEL_XTALFILES_CVECMAT_H

/* Fixed-size vector and matrix arithmetic: 3 x 3 in double, 4 x 4 in float, row-major. */

#include "qel_export.h"

#ifdef __cplusplus
extern "C" {
#endif

QEL_EXPORT void zerv_dcross(const double a[3], const double b[3], double c[3]);
QEL_EXPORT void zerv_3matmul(double c[3][3], const double a[3][3], const double b[3][3]);
QEL_EXPORT void zerv_4matmul(float c[4][4], const float a[4][4], const float b[4][4]);
/* The determinant, or 0 for a singular matrix (ai then left unchanged). */
QEL_EXPORT double invert3matrix(const double a[3][3], double ai[3][3]);
/* The determinant, or 0 for a singular matrix (ai then all zeros). */
QEL_EXPORT float invert4matrix(const float a[4][4], float ai[4][4]);
QEL_EXPORT float zerv_pow_ii(float base, int power);

#ifdef __cplusplus
}
#endif

#endif
