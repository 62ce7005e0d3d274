#ifndef QEL_XTALFILES_ZERV_PRIVATE_H
#define QEL_XTALFILES_ZERV_PRIVATE_H

/* Helpers shared by the library's modules; not exported. */

#include <math.h>

/* Rounds half away from zero (the run time's rint rounds half to even). */
static inline double zerv_round_half_away(double x) { return x >= 0.0 ? floor(x + 0.5) : ceil(x - 0.5); }

#endif
