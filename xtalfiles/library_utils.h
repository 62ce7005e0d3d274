#ifndef QEL_XTALFILES_LIBRARY_UTILS_H
#define QEL_XTALFILES_LIBRARY_UTILS_H

/* Helpers of the crystallographic file library: aborting allocators, the library's NaN and
 * missing-value handling, file names, dates and a few portability shims. */

#include <stddef.h>
#include <stdint.h>

#include "qel_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A 32-bit value that may be missing, seen as a real, as bits or as bytes. */
typedef union {
  float f;
  uint32_t i;
  unsigned char c[4];
} NumberWord;

/* Number-format codes of reals and integers in files (and of this host). */
#define ZERV_DFNTF_BEIEEE 1
#define ZERV_DFNTF_VAX 2
#define ZERV_DFNTF_LEIEEE 4
#define ZERV_DFNTF_CONVEXNATIVE 5
#define ZERV_DFNTI_MBO 1
#define ZERV_DFNTI_IBO 4

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the crystallographic file library supports little-endian IEEE hosts only"
#endif
#define ZERV_NATIVE_FT ZERV_DFNTF_LEIEEE
#define ZERV_NATIVE_IT ZERV_DFNTI_IBO

/* The library's NaN bit pattern. */
#define ZERV_NAN_BITS 0xFFFA5A5Au

QEL_EXPORT void *zerv_utils_malloc(size_t size);
QEL_EXPORT void *zerv_utils_realloc(void *block, size_t size);
QEL_EXPORT void *zerv_utils_calloc(size_t count, size_t size);

QEL_EXPORT NumberWord zerv_nan(void);
QEL_EXPORT int zerv_utils_isnan(const NumberWord *value);
QEL_EXPORT void zerv_utils_bml(int n, NumberWord values[]);
QEL_EXPORT void zerv_utils_wrg(int n, NumberWord values[], float ranges[][2]);
QEL_EXPORT void zerv_utils_hgetlimits(int *largest_int, float *largest_float);
QEL_EXPORT int zerv_utils_translate_mode_float(float *out, const void *buffer, int count, int mode);
QEL_EXPORT double zerv_erfc(double x);

QEL_EXPORT int zerv_utils_flength(const char *text, int length);
QEL_EXPORT int zerv_utils_print(const char *text);
QEL_EXPORT char *zerv_utils_basename(const char *path);
QEL_EXPORT char *zerv_utils_pathname(const char *path);
QEL_EXPORT char *zerv_utils_extension(const char *path);
QEL_EXPORT char *zerv_utils_joinfilenames(const char *dir, const char *file);

QEL_EXPORT void zerv_utils_idate(int date[3]);
QEL_EXPORT char *zerv_utils_date(char *buffer);
QEL_EXPORT void zerv_utils_itime(int time[3]);
QEL_EXPORT char *zerv_utils_time(char *buffer);

QEL_EXPORT int zerv_utils_setenv(const char *assignment);
QEL_EXPORT int zerv_utils_mkdir(const char *path);
QEL_EXPORT int zerv_utils_chmod(const char *path);
QEL_EXPORT int zerv_utils_outbuf(void);
QEL_EXPORT int zerv_utils_noinpbuf(void);

#ifdef __cplusplus
}
#endif

#endif
