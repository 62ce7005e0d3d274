#ifndef QEL_XTALFILES_ZERV_UNITCELL_H
#define QEL_XTALFILES_ZERV_UNITCELL_H

/* Unit-cell geometry: orthogonalisation in six axis conventions, coordinate and displacement
 * transforms, volume, reciprocal cell, cell comparison and shape tests. A cell is a, b, c in
 * Angstrom and alpha, beta, gamma in degrees. */

#include "qel_export.h"

#ifdef __cplusplus
extern "C" {
#endif

QEL_EXPORT double zervuc_frac_orth_mat(const double cell[6], int ncode, double ro[3][3],
                                       double rf[3][3]);
QEL_EXPORT double zervuc_calc_rcell(const double cell[6], double rcell[6]);
QEL_EXPORT void zervuc_orth_to_frac(const double rf[3][3], const double xo[3], double xf[3]);
QEL_EXPORT void zervuc_frac_to_orth(const double ro[3][3], const double xf[3], double xo[3]);
QEL_EXPORT void zervuc_orthu_to_fracu(const double rf[3][3], const double uo[6], double uf[6]);
QEL_EXPORT void zervuc_fracu_to_orthu(const double ro[3][3], const double uf[6], double uo[6]);
QEL_EXPORT double zervuc_calc_cell_volume(const double cell[6]);
QEL_EXPORT int zervuc_cells_differ(const double cell1[6], const double cell2[6], double tolerance);
QEL_EXPORT int zervuc_is_rhombohedral(const float cell[6], float tolerance);
QEL_EXPORT int zervuc_is_hexagonal(const float cell[6], float tolerance);

#ifdef __cplusplus
}
#endif

#endif
