#ifndef QEL_XTALFILES_CMAPLIB_H
#define QEL_XTALFILES_CMAPLIB_H

/* Map files: a 1024-byte header with ten 80-character labels, optional 80-character symmetry
 * records, then the values section by section (columns fastest, then rows), each section
 * optionally followed by a section header. Numbers are in the formats of the machine stamp at
 * byte 212. Positions and sizes are 64-bit, so maps beyond 2 GiB seek and read correctly. */

#include <stdint.h>

#include "qel_export.h"
#include "xtalfiles/library_file.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Close modes: compute the statistics at close, keep them as set, compute them without the
 * offset taken from a first value below -1e10. */
#define ZERV_MAP_STATS_COMPUTE 0
#define ZERV_MAP_STATS_KEEP 1
#define ZERV_MAP_STATS_NO_OFFSET 2

#define ZERV_MAP_HEADER_BYTES 1024
#define ZERV_MAP_LABELS 10
#define ZERV_MAP_LABEL_LENGTH 80
#define ZERV_MAP_SYMOP_LENGTH 80
#define ZERV_MAP_STAMP_BYTE 212
#define ZERV_MAP_USER_BYTES 24

typedef struct {
  float offset;
  float min;
  float max;
  double total;   /* sum of value - offset; the mean after close */
  double total_sq; /* sum of squares; the rms after close */
  int64_t count;
} ZERV_MAP_STATS;

typedef struct {
  float rotation[3][3]; /* stored transposed: the order of header words 26-34 */
  float translation[3];
} ZERV_MAP_SKEW;

typedef struct {
  int64_t offset; /* bytes from the start of the file */
  int64_t size;   /* bytes */
  int number;     /* records */
} ZERV_MAP_SYMOP_AREA;

typedef struct {
  int64_t offset;       /* bytes from the start of the file */
  int64_t section_size; /* NC x NR x item size */
  int64_t header_size;  /* bytes after each section */
  int64_t block_size;   /* section_size + header_size */
  int64_t number;       /* sections of a read map; sections and rows written so far */
} ZERV_MAP_DATA_AREA;

typedef struct {
  unsigned int number;
  char *labels[ZERV_MAP_LABELS];
} ZERV_MAP_LABELS_T;

typedef struct {
  Zerv_File *stream;
  char *file_name; /* the file object's name, not a copy */
  unsigned int data_mode;
  unsigned int close_mode;
  float cell[6];
  int spacegroup;
  int map_dim[3];
  int origin[3];
  int cell_grid[3];
  int axes_order[3];
  ZERV_MAP_SYMOP_AREA symop;
  ZERV_MAP_DATA_AREA data;
  ZERV_MAP_STATS stats;
  ZERV_MAP_LABELS_T labels;
  ZERV_MAP_SKEW skew;
  char user_access[ZERV_MAP_USER_BYTES];
} MapFile;

/* Opening and closing. flags: 0 read, 1 write (the open flags of the file layer). */
QEL_EXPORT MapFile *zerv_cmap_open(const char *path, int flags);
QEL_EXPORT void zerv_cmap_close(MapFile *map);
QEL_EXPORT void zerv_cmap_closemode(MapFile *map, unsigned int mode);

QEL_EXPORT int is_cmap(Zerv_File *file);
QEL_EXPORT MapFile *init_cmap_read(void);
QEL_EXPORT MapFile *init_cmap_write(void);
QEL_EXPORT int parse_mapheader(MapFile *map);
QEL_EXPORT int write_mapheader(MapFile *map);
QEL_EXPORT int parse_maplabels(MapFile *map);
QEL_EXPORT int write_maplabels(const MapFile *map);

/* Header fields. Setters act only on a map opened for writing. */
QEL_EXPORT void zerv_cmap_get_cell(const MapFile *map, float cell[6]);
QEL_EXPORT void zerv_cmap_set_cell(MapFile *map, const float cell[6]);
QEL_EXPORT void zerv_cmap_get_grid(const MapFile *map, int grid[3]);
QEL_EXPORT void zerv_cmap_set_grid(MapFile *map, const int grid[3]);
QEL_EXPORT void zerv_cmap_get_origin(const MapFile *map, int origin[3]);
QEL_EXPORT void zerv_cmap_set_origin(MapFile *map, const int origin[3]);
QEL_EXPORT void zerv_cmap_get_order(const MapFile *map, int order[3]);
QEL_EXPORT void zerv_cmap_set_order(MapFile *map, const int order[3]);
QEL_EXPORT void zerv_cmap_get_dim(const MapFile *map, int dim[3]);
QEL_EXPORT void zerv_cmap_set_dim(MapFile *map, const int dim[3]);
QEL_EXPORT int zerv_cmap_get_spacegroup(const MapFile *map);
QEL_EXPORT void zerv_cmap_set_spacegroup(MapFile *map, int spacegroup);
QEL_EXPORT int zerv_cmap_get_datamode(const MapFile *map);
QEL_EXPORT void zerv_cmap_set_datamode(MapFile *map, int mode);
QEL_EXPORT int zerv_cmap_get_local_header(const MapFile *map);
QEL_EXPORT void zerv_cmap_set_local_header(MapFile *map, int size);
QEL_EXPORT void zerv_cmap_get_mapstats(const MapFile *map, float *min, float *max, double *mean,
                                       double *rms);
QEL_EXPORT void zerv_cmap_set_mapstats(MapFile *map, float min, float max, double mean, double rms);

/* Labels and title. */
QEL_EXPORT int zerv_cmap_number_label(const MapFile *map);
QEL_EXPORT char *zerv_cmap_get_label(const MapFile *map, int index);
QEL_EXPORT int zerv_cmap_set_label(MapFile *map, const char *text, int position);
QEL_EXPORT char *zerv_cmap_get_title(const MapFile *map);
QEL_EXPORT int zerv_cmap_set_title(MapFile *map, const char *text);

/* Skew transformation; rotation[3i + j] is row i, column j. */
QEL_EXPORT int zerv_cmap_set_mask(MapFile *map, const float rotation[9],
                                  const float translation[3]);
QEL_EXPORT int zerv_cmap_get_mask(const MapFile *map, float rotation[9], float translation[3]);
QEL_EXPORT int skew_set(const ZERV_MAP_SKEW *skew);

/* Folds the reals first .. last - 1 into the running statistics. */
QEL_EXPORT void stats_update(ZERV_MAP_STATS *stats, const float *first, const float *last);

/* Sections; whence 0 from the first section, 1 from the current one, 2 from the end. */
QEL_EXPORT int zerv_cmap_seek_section(MapFile *map, int section, int whence);
QEL_EXPORT int zerv_cmap_read_section(MapFile *map, void *buffer);
QEL_EXPORT int zerv_cmap_write_section(MapFile *map, const void *buffer);
QEL_EXPORT int zerv_cmap_read_section_header(MapFile *map, char *buffer);
QEL_EXPORT int zerv_cmap_write_section_header(MapFile *map, const char *header);
QEL_EXPORT int64_t number_sections(MapFile *map);

/* Rows of the current section. */
QEL_EXPORT int64_t zerv_cmap_seek_row(MapFile *map, int row, int whence);
QEL_EXPORT int zerv_cmap_read_row(MapFile *map, void *buffer);
QEL_EXPORT int zerv_cmap_write_row(MapFile *map, const void *buffer);

/* Runs of items in the data mode; seek_data counts from the start of the file. */
QEL_EXPORT int zerv_cmap_seek_data(MapFile *map, int64_t items, int whence);
QEL_EXPORT int zerv_cmap_read_data(MapFile *map, void *buffer, int n);
QEL_EXPORT int zerv_cmap_write_data(MapFile *map, const void *buffer, int n);

/* Symmetry records; a record read back holds 80 characters and a terminating zero. */
QEL_EXPORT int zerv_cmap_num_symop(const MapFile *map);
QEL_EXPORT int zerv_cmap_seek_symop(MapFile *map, int record, int whence);
QEL_EXPORT int zerv_cmap_get_symop(MapFile *map, char *buffer);
QEL_EXPORT int zerv_cmap_set_symop(MapFile *map, const char *text);

#ifdef __cplusplus
}
#endif

#endif
