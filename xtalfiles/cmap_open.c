/* Opening map files for reading or writing. */

#include <stdlib.h>
#include <string.h>

#include "xtalfiles/cmap_private.h"
#include "xtalfiles/cmaplib.h"

int is_cmap(Zerv_File *file) {
  char word[4];
  if (!file) return 0;
  if (zerv_file_raw_seek(file, 208, SEEK_SET) == -1) return 0;
  if (zerv_file_readchar(file, (uint8_t *)word, 4) != 4) return 0;
  zerv_file_rewind(file);
  return memcmp(word, "MAP ", 4) == 0;
}

MapFile *init_cmap_read(void) {
  /* Not the aborting allocator: a map that cannot be allocated is an open failure. */
  return (MapFile *)calloc(1, sizeof(MapFile));
}

MapFile *init_cmap_write(void) {
  MapFile *map = (MapFile *)calloc(1, sizeof(MapFile));
  if (!map) return NULL;
  map->data_mode = ZERV_FLOAT32;
  map->symop.offset = ZERV_MAP_HEADER_BYTES;
  map->data.offset = ZERV_MAP_HEADER_BYTES;
  return map;
}

/* Gives the map its file, or closes the file when there is no map. */
static MapFile *attach(MapFile *map, Zerv_File *file) {
  if (!map) {
    cmap_error(CMAP_E_NOMEM, "zerv_cmap_open");
    zerv_file_close(file);
    return NULL;
  }
  map->stream = file;
  map->file_name = file->name;
  return map;
}

static MapFile *open_for_reading(Zerv_File *file) {
  if (!is_cmap(file) || zerv_file_length(file) <= ZERV_MAP_HEADER_BYTES) {
    cmap_error(CMAP_E_NOHEADER, "zerv_cmap_open");
    zerv_file_close(file);
    return NULL;
  }
  zerv_file_rarch(file);
  MapFile *map = attach(init_cmap_read(), file);
  if (!map) return NULL;
  /* A header that cannot be read or does not describe the file is refused: its fields would
   * drive every later seek and read. */
  if (parse_mapheader(map) != 1) {
    zerv_file_close(file);
    free(map);
    return NULL;
  }
  parse_maplabels(map);
  return map;
}

static MapFile *open_for_writing(Zerv_File *file) {
  MapFile *map = attach(init_cmap_write(), file);
  if (!map) return NULL;
  /* A placeholder until close; leaves the file at byte 1024 for the symmetry records. */
  write_mapheader(map);
  write_maplabels(map);
  return map;
}

MapFile *zerv_cmap_open(const char *path, int flags) {
  Zerv_File *file = zerv_file_open(path, flags);
  if (!file) {
    cmap_error(CMAP_E_CANTOPEN, "zerv_cmap_open");
    return NULL;
  }
  zerv_file_raw_setstamp(file, ZERV_MAP_STAMP_BYTE);
  int reads = zerv_file_is_read(file), writes = zerv_file_is_write(file);
  if (reads && !writes) return open_for_reading(file);
  if (writes && !reads) return open_for_writing(file);
  cmap_error(CMAP_E_CANTOPEN, "zerv_cmap_open");
  zerv_file_close(file);
  return NULL;
}
