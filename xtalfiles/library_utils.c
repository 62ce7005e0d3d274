/* Helpers of the crystallographic file library. */

#include "xtalfiles/library_utils.h"

#include <errno.h>
#include <float.h>
#include <locale.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include "xtalfiles/library_err.h"
#include "xtalfiles/zerv_private.h"

void *zerv_utils_malloc(size_t size) {
  void *block = malloc(size);
  /* malloc(0) may return NULL legitimately, so only a failed request for a nonzero size aborts.
     Callers need no check of their own for nonzero sizes. */
  if (!block && size) {
    perror("Failure in zerv_utils_malloc");
    abort();
  }
  return block;
}

void *zerv_utils_realloc(void *block, size_t size) {
  void *moved = realloc(block, size);
  /* With size 0 a NULL result is passed back and not treated as exhaustion. */
  if (!moved && size) {
    perror("Failure in zerv_utils_realloc");
    abort();
  }
  return moved;
}

void *zerv_utils_calloc(size_t count, size_t size) {
  void *block = calloc(count, size);
  if (!block && size) {
    perror("Failure in zerv_utils_calloc");
    abort();
  }
  return block;
}

NumberWord zerv_nan(void) {
  NumberWord value;
  /* The marker is stored through the integer member so that its exact bit pattern is kept;
     zerv_utils_bml and zerv_utils_wrg compare against those bits. */
  value.i = ZERV_NAN_BITS;
  return value;
}

int zerv_utils_isnan(const NumberWord *value) {
  switch (ZERV_NATIVE_FT) {
    case ZERV_DFNTF_BEIEEE:
    case ZERV_DFNTF_LEIEEE:
      /* An exponent of all ones matches infinities as well as NaNs, of either sign. */
      return (value->i & 0x7F800000u) == 0x7F800000u;
    case ZERV_DFNTF_VAX:
      /* On these two formats the test is for a set sign bit with a zero exponent, a pattern that
         is no ordinary number there. */
      return (value->i & 0xFF80u) == 0x8000u;
    case ZERV_DFNTF_CONVEXNATIVE:
      return (value->i & 0xFF800000u) == 0x80000000u;
    default:
      zerv_fatal("ZERV_UTILS_ISNAN: bad nativeFT");
  }
}

#define BAD_VALUE -1.0e10f

/* Values at or below the threshold become 0, but the missing-number marker stays as it is. Its
   bits are tested first, before any floating comparison. */
void zerv_utils_bml(int n, NumberWord values[]) {
  for (int i = 0; i < n; i++)
    if (values[i].i != ZERV_NAN_BITS && values[i].f <= BAD_VALUE) values[i].f = 0.0f;
}

void zerv_utils_wrg(int n, NumberWord values[], float ranges[][2]) {
  for (int i = 0; i < n; i++) {
    /* The negated comparison also skips NaNs with other bit patterns, since every ordered
       comparison with a NaN is false. */
    if (values[i].i == ZERV_NAN_BITS || !(values[i].f > BAD_VALUE)) continue;
    if (values[i].f < ranges[i][0]) ranges[i][0] = values[i].f;
    /* Not an else branch: when a range starts inverted, the first value must set both ends. The
       caller supplies the starting ranges; {0, 5} with the value 7 becomes {0, 7}. */
    if (values[i].f > ranges[i][1]) ranges[i][1] = values[i].f;
  }
}

void zerv_utils_hgetlimits(int *largest_int, float *largest_float) {
  *largest_int = 2147483647;
  *largest_float = FLT_MAX;
}

/* Returns count on success, or 0 for a mode without a case, leaving out untouched. Items are
   copied with memcpy because the buffer may not be aligned for their type. */
int zerv_utils_translate_mode_float(float *out, const void *buffer, int count, int mode) {
  const unsigned char *bytes = (const unsigned char *)buffer;
  switch (mode) {
    case 0:
      for (int i = 0; i < count; i++) out[i] = (float)bytes[i];
      break;
    case 1:
      for (int i = 0; i < count; i++) {
        uint16_t v;
        memcpy(&v, bytes + 2 * (size_t)i, 2);
        out[i] = (float)v;
      }
      break;
    case 3:
      for (int i = 0; i < count; i++) {
        uint16_t v[2];
        memcpy(v, bytes + 4 * (size_t)i, 4);
        /* Complex items are reduced to their amplitude, so the pair 3 and 4 gives 5. */
        long double a = v[0], b = v[1];
        out[i] = (float)sqrtl(a * a + b * b);
      }
      break;
    case 4:
      for (int i = 0; i < count; i++) {
        float v[2];
        memcpy(v, bytes + 8 * (size_t)i, 8);
        /* Squaring in the wider type keeps large floats from overflowing: 1e30 squared does not
           fit a float. */
        long double a = v[0], b = v[1];
        out[i] = (float)sqrtl(a * a + b * b);
      }
      break;
    default:
      return 0;
  }
  return count;
}

double zerv_erfc(double x) {
  /* The fit is evaluated for |x| only, and negative arguments use erfc(-x) = 2 - erfc(x). At x =
     0, t is 1 and the exponent nearly cancels, giving about 1. */
  double z = fabs(x);
  double t = 1.0 / (1.0 + 0.5 * z);
  double ans =
      t * exp(-z * z - 1.26551223 +
              t * (1.00002368 +
                   t * (0.37409196 +
                        t * (0.09678418 +
                             t * (-0.18628806 +
                                  t * (0.27886807 +
                                       t * (-1.13520398 +
                                            t * (1.48851587 + t * (-0.82215223 + t * 0.17087277)))))))));
  return x >= 0.0 ? ans : 2.0 - ans;
}

/* Length without trailing blanks, for fixed-width text that need not be terminated: "ab  " with
   length 4 gives 2, and all blanks give 0. */
int zerv_utils_flength(const char *text, int length) {
  while (length > 0 && text[length - 1] == ' ') length--;
  return length;
}

int zerv_utils_print(const char *text) { return printf("%s\n", text); }

/* The source needs no terminator, which lets the path helpers copy a slice. The caller owns the
   result and frees it. */
char *zerv_copy_text(const char *begin, size_t length) {
  char *out = (char *)zerv_utils_malloc(length + 1);
  memcpy(out, begin, length);
  out[length] = '\0';
  return out;
}

char *zerv_utils_basename(const char *path) {
  const char *slash = strrchr(path, '/');
  const char *name = slash ? slash + 1 : path;
  /* Searching after the last slash keeps dots in directory names out of it. Only the final suffix
     goes: "/a/b.tar.gz" gives "b.tar". */
  const char *dot = strrchr(name, '.');
  return zerv_copy_text(name, dot ? (size_t)(dot - name) : strlen(name));
}

char *zerv_utils_pathname(const char *path) {
  const char *slash = strrchr(path, '/');
  /* The slash stays in the result; a path without one gives an empty string, not NULL. */
  return zerv_copy_text(path, slash ? (size_t)(slash - path + 1) : 0);
}

char *zerv_utils_extension(const char *path) {
  const char *dot = strrchr(path, '.');
  /* A slash after the last dot means the dot belongs to a directory, so "a.b/c" has an empty
     extension. */
  if (!dot || strchr(dot, '/')) return zerv_copy_text(path, 0);
  return zerv_copy_text(dot + 1, strlen(dot + 1));
}

char *zerv_utils_joinfilenames(const char *dir, const char *file) {
  size_t ld = strlen(dir), lf = strlen(file);
  /* Two extra bytes hold the slash and the terminator. The slash is added even if dir already ends
     in one. */
  char *out = (char *)zerv_utils_malloc(ld + lf + 2);
  memcpy(out, dir, ld);
  out[ld] = '/';
  memcpy(out + ld + 1, file, lf + 1);
  return out;
}

static struct tm local_now(void) {
  time_t now = time(NULL);
  struct tm parts;
  localtime_r(&now, &parts);
  return parts;
}

void zerv_utils_idate(int date[3]) {
  struct tm t = local_now();
  date[0] = t.tm_mday;
  /* tm_mon counts from 0 and tm_year from 1900, hence the offsets. */
  date[1] = t.tm_mon + 1;
  date[2] = t.tm_year + 1900;
}

char *zerv_utils_date(char *buffer) {
  int date[3];
  char text[64];
  zerv_utils_idate(date);
  snprintf(text, sizeof text, "%2d/%2d/%4d", date[0], date[1], date[2]);
  /* The buffer needs 11 bytes. Day and month are padded with blanks, as in " 5/ 3/2024", so a
     four-digit year fills exactly 10 characters. */
  memcpy(buffer, text, 10);
  buffer[10] = '\0';
  return buffer;
}

void zerv_utils_itime(int time[3]) {
  /* The parameter hides time() in this function; the clock is read inside local_now. */
  struct tm t = local_now();
  time[0] = t.tm_hour;
  time[1] = t.tm_min;
  time[2] = t.tm_sec;
}

char *zerv_utils_time(char *buffer) {
  int now[3];
  char text[64];
  zerv_utils_itime(now);
  snprintf(text, sizeof text, "%2.2d:%2.2d:%2.2d", now[0], now[1], now[2]);
  /* The buffer needs 9 bytes; the fields are zero-padded, as in "09:05:03". */
  memcpy(buffer, text, 8);
  buffer[8] = '\0';
  return buffer;
}

int zerv_utils_setenv(const char *assignment) {
  /* putenv keeps the text itself, so the copy lives as long as the process. */
  size_t length = strlen(assignment);
  char *copy = (char *)zerv_utils_malloc(length + 1);
  memcpy(copy, assignment, length + 1);
  return putenv(copy);
}

int zerv_utils_mkdir(const char *path) {
  if (mkdir(path, 0777) == 0) return 0;
  /* An existing entry of that name gives 1, whether or not it is a directory. Parent directories
     are not created, so a missing one gives -1. */
  return errno == EEXIST ? 1 : -1;
}

int zerv_utils_chmod(const char *path) {
  /* Read, write and execute for all as far as the umask allows; never set-user-ID,
   * set-group-ID or sticky. */
  mode_t mask = umask(0);
  /* The mask can be read only by setting it, so the old one is put back at once. A mask of 022
     then gives mode 0755. */
  umask(mask);
  return chmod(path, 0777 & ~mask);
}

/* setvbuf has to come before any other operation on the stream; with _IONBF the size is ignored. */
int zerv_utils_outbuf(void) { return setvbuf(stdout, NULL, _IONBF, 80); }

int zerv_utils_noinpbuf(void) { return setvbuf(stdin, NULL, _IONBF, 0); }

/* ---- formatting in the "C" locale ---- */


static locale_t c_locale(void) {
  /* Created on first use and kept for later calls. If creation fails, the zero handle makes
     uselocale a mere query, and output follows the current locale. */
  static locale_t c = (locale_t)0;
  if (!c) c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return c;
}

int zerv_c_printf(const char *format, ...) {
  /* uselocale affects the calling thread alone. The decimal point stays "." whatever the user's
     locale, and the previous locale must be restored before returning. */
  locale_t old = uselocale(c_locale());
  va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  uselocale(old);
  return n;
}

int zerv_c_snprintf(char *buffer, size_t size, const char *format, ...) {
  locale_t old = uselocale(c_locale());
  va_list args;
  va_start(args, format);
  /* The result is the length the full text needs, so a value of size or more means the output was
     cut. */
  int n = vsnprintf(buffer, size, format, args);
  va_end(args);
  uselocale(old);
  return n;
}
