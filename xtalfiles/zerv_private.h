#ifndef QEL_XTALFILES_ZERV_PRIVATE_H
#define QEL_XTALFILES_ZERV_PRIVATE_H

/* Helpers shared by the library's modules; not exported. */

#include <math.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Rounds half away from zero (the run time's rint rounds half to even). */
static inline double zerv_round_half_away(double x) { return x >= 0.0 ? floor(x + 0.5) : ceil(x - 0.5); }

/* A fresh terminated copy of the first length characters of text, from zerv_utils_malloc. */
char *zerv_copy_text(const char *text, size_t length);

/* printf and snprintf in the "C" locale, whatever the process locale: numbers in files and
 * messages never take a comma for the decimal point. */
int zerv_c_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int zerv_c_snprintf(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif

#endif
