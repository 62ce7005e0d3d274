#ifndef QEL_XTALFILES_CMAP_PRIVATE_H
#define QEL_XTALFILES_CMAP_PRIVATE_H

/* Helpers shared by the map-file modules; not exported. */

#include <stdint.h>
#include <stdio.h>

#include "xtalfiles/cmaplib.h"
#include "xtalfiles/library_err.h"
#include "xtalfiles/library_file.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The symmetry-record type word: the four bytes at 104-107 (word 27) that mark an extended
 * header as symmetry records. */
#define CMAP_SYMREC_TYPE "\x43\x43\x50\x34"

/* Message indices of the map system. */
enum {
  CMAP_E_UNASSIGNED = 1,
  CMAP_E_CANTOPEN = 4,
  CMAP_E_NOHEADER = 5,
  CMAP_E_READFAIL = 6,
  CMAP_E_WRITEFAIL = 7,
  CMAP_E_PARAMERR = 8,
  CMAP_E_SYMERR = 11,
  CMAP_E_NOMEM = 12
};

static inline void cmap_signal(int level, int index, const char *where) {
  zerv_signal(ZERV_ERRCODE(ZERV_ERRSYS_MAP, level, index), where, NULL);
}
static inline void cmap_error(int index, const char *where) {
  cmap_signal(ZERV_ERRLEVEL_ERROR, index, where);
}
static inline void cmap_warning(int index, const char *where) {
  cmap_signal(ZERV_ERRLEVEL_WARNING, index, where);
}

static inline int cmap_readable(const MapFile *map) {
  return map->stream && zerv_file_is_read(map->stream) && !zerv_file_is_write(map->stream);
}
static inline int cmap_writable(const MapFile *map) {
  return map->stream && zerv_file_is_write(map->stream) && !zerv_file_is_read(map->stream);
}

/* Section size and block size from the dimensions, data mode and section header size. */
void cmap_update_sizes(MapFile *map);

/* Transfers n items of the data mode, in pieces the file layer's int counts can hold;
 * returns the items transferred. */
int64_t cmap_read_items(MapFile *map, void *buffer, int64_t n);
int64_t cmap_write_items(MapFile *map, const void *buffer, int64_t n);

/* Mean and rms from the running sums (0 for both without values). */
void cmap_stats_result(const ZERV_MAP_STATS *stats, double *mean, double *rms);

#ifdef __cplusplus
}
#endif

#endif
