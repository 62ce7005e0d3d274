/* Unit-cell geometry. */

#include "xtalfiles/zerv_unitcell.h"

#include <math.h>
#include <stdio.h>

#include "xtalfiles/cvecmat.h"
#include "xtalfiles/library_err.h"
#include "xtalfiles/zerv_private.h"

/* The volume and the reciprocal cell keep their historical 3.14159 / 180. */
#define TRUE_DEGREE 0.017453292519943295
/* A right angle read with this constant has a cosine of about 1.3e-6 instead of zero, so volumes
   here differ slightly from the determinant of a matrix built with TRUE_DEGREE. */
#define OLD_DEGREE (3.14159 / 180.0)

/* Fills ro so that its columns are the a, b and c axes in the orthogonal frame, then has
   invert3matrix put the inverse in rf and passes on its return value. ncode picks which axes line
   up with x, y and z; outside 1 to 6, ro stays all zero. */
double zervuc_frac_orth_mat(const double cell[6], int ncode, double ro[3][3], double rf[3][3]) {
  double a = cell[0], b = cell[1], c = cell[2];
  double ca = cos(cell[3] * TRUE_DEGREE), sa = sin(cell[3] * TRUE_DEGREE);
  double cb = cos(cell[4] * TRUE_DEGREE), sb = sin(cell[4] * TRUE_DEGREE);
  double cg = cos(cell[5] * TRUE_DEGREE), sg = sin(cell[5] * TRUE_DEGREE);
  /* Cosines and sines of the reciprocal angles. The positive root suits angles between 0 and 180
     degrees, and a cell angle of exactly 0 would divide by zero. With 90, 90, 120, cgs is 0.5, a
     reciprocal gamma of 60. */
  double cas = (cb * cg - ca) / (sb * sg), sas = sqrt(1.0 - cas * cas);
  double cbs = (ca * cg - cb) / (sa * sg), sbs = sqrt(1.0 - cbs * cbs);
  double cgs = (ca * cb - cg) / (sa * sb), sgs = sqrt(1.0 - cgs * cgs);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) ro[i][j] = 0.0;
  switch (ncode) {
    /* a lies along x and b in the xy plane, which leaves reciprocal c along z. */
    case 1:
      ro[0][0] = a;  ro[0][1] = b * cg;  ro[0][2] = c * cb;
      ro[1][1] = b * sg;  ro[1][2] = -c * sb * cas;
      ro[2][2] = c * sb * sas;
      break;
    /* b lies along x and c in the xy plane, with reciprocal a along z. */
    case 2:
      ro[0][0] = a * cg;  ro[0][1] = b;  ro[0][2] = c * ca;
      ro[1][0] = -a * sg * cbs;  ro[1][2] = c * sa;
      ro[2][0] = a * sg * sbs;
      break;
    /* c lies along x and a in the xy plane, with reciprocal b along z. */
    case 3:
      ro[0][0] = a * cb;  ro[0][1] = b * ca;  ro[0][2] = c;
      ro[1][0] = a * sb;  ro[1][1] = -b * sa * cgs;
      ro[2][1] = b * sa * sgs;
      break;
    /* Hexagonal setting with a + b along x. It takes b equal to a and reads neither b, alpha nor
       beta; the columns have length a and lie 120 degrees apart only when gamma is 120. */
    case 4:
      ro[0][0] = a / 2.0;  ro[0][1] = a / 2.0;
      ro[1][0] = -a * sg;  ro[1][1] = a * sg;
      ro[2][2] = c;
      break;
    /* c lies along z and b in the yz plane, with reciprocal a along x. */
    case 5:
      ro[0][0] = a * sb * sgs;
      ro[1][0] = -a * sb * cgs;  ro[1][1] = b * sa;
      ro[2][0] = a * cb;  ro[2][1] = b * ca;  ro[2][2] = c;
      break;
    /* a lies along x and c in the xz plane, with reciprocal b along y. */
    case 6:
      ro[0][0] = a;  ro[0][1] = b * cg;  ro[0][2] = c * cb;
      ro[1][1] = b * sg * sas;
      ro[2][1] = -b * sg * cas;  ro[2][2] = c * sb;
      break;
    default:
      break;
  }
  return invert3matrix((const double(*)[3])ro, rf);
}

/* Uses the half-sum of the angles: for three right angles the product is 0.25, its root 0.5, and
   the result a * b * c. Angles that cannot close a cell make the product negative and the result
   NaN. */
double zervuc_calc_cell_volume(const double cell[6]) {
  double alpha = cell[3] * OLD_DEGREE, beta = cell[4] * OLD_DEGREE, gamma = cell[5] * OLD_DEGREE;
  double s = (alpha + beta + gamma) / 2.0;
  double v = sin(s) * sin(s - alpha) * sin(s - beta) * sin(s - gamma);
  return 2.0 * cell[0] * cell[1] * cell[2] * sqrt(v);
}

/* Returns the reciprocal volume; lengths carry no factor of 2 pi. rcell must not overlap cell,
   because cell[0] is still read after rcell[0] is written. */
double zervuc_calc_rcell(const double cell[6], double rcell[6]) {
  double volume = zervuc_calc_cell_volume(cell);
  double ca = cos(cell[3] * OLD_DEGREE), sa = sin(cell[3] * OLD_DEGREE);
  double cb = cos(cell[4] * OLD_DEGREE), sb = sin(cell[4] * OLD_DEGREE);
  double cg = cos(cell[5] * OLD_DEGREE), sg = sin(cell[5] * OLD_DEGREE);
  double cas = (cb * cg - ca) / (sb * sg), sas = sqrt(1.0 - cas * cas);
  double cbs = (ca * cg - cb) / (sa * sg), sbs = sqrt(1.0 - cbs * cbs);
  double cgs = (ca * cb - cg) / (sa * sb), sgs = sqrt(1.0 - cgs * cgs);
  rcell[0] = cell[1] * cell[2] * sa / volume;
  rcell[1] = cell[0] * cell[2] * sb / volume;
  rcell[2] = cell[0] * cell[1] * sg / volume;
  /* atan2 with a non-negative sine keeps obtuse angles obtuse. */
  rcell[3] = atan2(sas, cas) / OLD_DEGREE;
  rcell[4] = atan2(sbs, cbs) / OLD_DEGREE;
  rcell[5] = atan2(sgs, cgs) / OLD_DEGREE;
  return 1.0 / volume;
}

/* The input is copied first, so in and out may be the same array. */
static void apply3(const double m[3][3], const double in[3], double out[3]) {
  double x = in[0], y = in[1], z = in[2];
  for (int i = 0; i < 3; i++) out[i] = m[i][0] * x + m[i][1] * y + m[i][2] * z;
}

void zervuc_orth_to_frac(const double rf[3][3], const double xo[3], double xf[3]) { apply3(rf, xo, xf); }

void zervuc_frac_to_orth(const double ro[3][3], const double xf[3], double xo[3]) { apply3(ro, xf, xo); }

/* out = m . U . m^T for the symmetric U of the six components U11 U22 U33 U12 U13 U23. */
static void transform_u(const double m[3][3], const double in[6], double out[6]) {
  /* Expanding into a local matrix also lets in and out be the same array. */
  double u[3][3] = {{in[0], in[3], in[4]}, {in[3], in[1], in[5]}, {in[4], in[5], in[2]}};
  double mt[3][3], tmp[3][3], r[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) mt[i][j] = m[j][i];
  zerv_3matmul(tmp, m, (const double(*)[3])u);
  zerv_3matmul(r, (const double(*)[3])tmp, (const double(*)[3])mt);
  out[0] = r[0][0];
  out[1] = r[1][1];
  out[2] = r[2][2];
  out[3] = r[0][1];
  out[4] = r[0][2];
  out[5] = r[1][2];
}

/* Applies rf on both sides, as for coordinates, so the result is in squared cell fractions: with a
   = 10 in a right-angled cell, U11 of 0.05 becomes 0.0005. */
void zervuc_orthu_to_fracu(const double rf[3][3], const double uo[6], double uf[6]) {
  transform_u(rf, uo, uf);
}

void zervuc_fracu_to_orthu(const double ro[3][3], const double uf[6], double uo[6]) {
  transform_u(ro, uf, uo);
}

/* Returns 1 when the cells differ and 0 otherwise, testing volumes before parameters. The
   verbosity setting affects only the printing. */
int zervuc_cells_differ(const double cell1[6], const double cell2[6], double tolerance) {
  int verbose = zerv_liberr_verbosity(-1) != 0;
  double v1 = zervuc_calc_cell_volume(cell1), v2 = zervuc_calc_cell_volume(cell2);
  /* Half the difference over the sum is about a quarter of the relative change: 100 against 104
     gives 0.0098. */
  if (fabs((v2 - v1) * 0.5) / (v1 + v2) > tolerance) {
    if (verbose) {
      puts("Difference in cell volumes detected.");
      zerv_c_printf("  vol1 = %lf  vol2 = %lf \n", v1, v2);
    }
    return 1;
  }
  double sum = 0.0;
  /* The six ratios are added, so small shifts in several parameters can together exceed the
     tolerance. */
  for (int i = 0; i < 6; i++) sum += fabs((cell2[i] - cell1[i]) * 0.5) / (cell2[i] + cell1[i]);
  const char *message;
  /* Both bands return 1; the factor of 3 only chooses the message. */
  if (sum > 3.0 * tolerance)
    message = "Large difference in cell parameters detected.";
  else if (sum > tolerance)
    message = "Small difference in cell parameters detected.";
  else
    return 0;
  if (verbose) {
    puts(message);
    zerv_c_printf("  cell1 = %lf %lf %lf %lf %lf %lf \n", cell1[0], cell1[1], cell1[2], cell1[3],
                  cell1[4], cell1[5]);
    zerv_c_printf("  cell2 = %lf %lf %lf %lf %lf %lf \n", cell2[0], cell2[1], cell2[2], cell2[3],
                  cell2[4], cell2[5]);
  }
  return 1;
}

/* Adds all pairwise differences, so one odd edge counts twice: 0.1 off gives 0.2. Lengths and
   degrees share one absolute tolerance, and a cubic cell passes too. */
int zervuc_is_rhombohedral(const float cell[6], float tolerance) {
  float d = fabsf(cell[0] - cell[1]) + fabsf(cell[1] - cell[2]) + fabsf(cell[0] - cell[2]) +
            fabsf(cell[3] - cell[4]) + fabsf(cell[3] - cell[5]) + fabsf(cell[4] - cell[5]);
  return d <= tolerance;
}

/* The c edge is not tested, since this shape leaves it free. */
int zervuc_is_hexagonal(const float cell[6], float tolerance) {
  float d = fabsf(cell[0] - cell[1]) + fabsf(cell[3] - 90.0f) + fabsf(cell[4] - 90.0f) +
            fabsf(cell[5] - 120.0f);
  return d <= tolerance;
}
