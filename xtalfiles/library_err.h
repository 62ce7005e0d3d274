#ifndef QEL_XTALFILES_LIBRARY_ERR_H
#define QEL_XTALFILES_LIBRARY_ERR_H

/* Error codes and signalling of the crystallographic file library.
 * A code is system << 24 | level << 16 | index; zerv_signal records it as the last error,
 * prints one line on standard output and ends the program for the fatal level. */

#include "qel_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Builds a code from its three fields. */
#define ZERV_ERRCODE(system, level, index) \
  ((int)(((unsigned)(system) << 24) | ((unsigned)(level) << 16) | (unsigned)(index)))

#define ZERV_ERRSYS_SYSTEM 0
#define ZERV_ERRSYS_FILE 1
#define ZERV_ERRSYS_MMDB 2
#define ZERV_ERRSYS_MTZ 3
#define ZERV_ERRSYS_MAP 4
#define ZERV_ERRSYS_UTILS 5
#define ZERV_ERRSYS_PARSER 6
#define ZERV_ERRSYS_SYM 7
#define ZERV_ERRSYS_GENERAL 8

#define ZERV_ERRLEVEL_SUCCESS 0
#define ZERV_ERRLEVEL_INFO 1
#define ZERV_ERRLEVEL_WARNING 2
#define ZERV_ERRLEVEL_ERROR 3
#define ZERV_ERRLEVEL_FATAL 4

/* The last error code raised; never cleared by a successful call. */
QEL_EXPORT extern int zerv_errno;

QEL_EXPORT void zerv_signal(int code, const char *location, void (*callback)(void));
/* level >= 0 sets the verbosity (0 silences every signal); returns the verbosity in force. */
QEL_EXPORT int zerv_liberr_verbosity(int level);
QEL_EXPORT const char *zerv_strerror(int code);
QEL_EXPORT void zerv_error(const char *message);
QEL_EXPORT void zerv_fatal(const char *message)
#ifdef __GNUC__
    __attribute__((noreturn))
#endif
    ;
QEL_EXPORT int CFile_Perror(const char *message);

#ifdef __cplusplus
}
#endif

#endif
