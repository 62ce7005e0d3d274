/* Header fields of a map. Getters copy out; setters act only on a map opened for writing,
 * and the layout-changing ones only before its data have begun. */

#include <string.h>

#include "xtalfiles/cmap_private.h"
#include "xtalfiles/cmaplib.h"

/* Copies header values between a MapFile and the caller's variables. Every setter first asks
   cmap_writable and returns without a report when the map is not open for writing. The setters of
   dimensions, data mode and section header size also stop once data_begun sees a nonzero count,
   because blocks already written were laid out with the old sizes. When they do act, they end in
   cmap_update_sizes so that the derived sizes follow. */
static int data_begun(const MapFile *map) { return map->data.number != 0; }

void zerv_cmap_get_cell(const MapFile *map, float cell[6]) {
  memcpy(cell, map->cell, sizeof map->cell);
}

void zerv_cmap_set_cell(MapFile *map, const float cell[6]) {
  if (cmap_writable(map)) memcpy(map->cell, cell, sizeof map->cell);
}

void zerv_cmap_get_grid(const MapFile *map, int grid[3]) {
  memcpy(grid, map->cell_grid, sizeof map->cell_grid);
}

void zerv_cmap_set_grid(MapFile *map, const int grid[3]) {
  if (cmap_writable(map)) memcpy(map->cell_grid, grid, sizeof map->cell_grid);
}

void zerv_cmap_get_origin(const MapFile *map, int origin[3]) {
  memcpy(origin, map->origin, sizeof map->origin);
}

void zerv_cmap_set_origin(MapFile *map, const int origin[3]) {
  if (cmap_writable(map)) memcpy(map->origin, origin, sizeof map->origin);
}

void zerv_cmap_get_order(const MapFile *map, int order[3]) {
  memcpy(order, map->axes_order, sizeof map->axes_order);
}

void zerv_cmap_set_order(MapFile *map, const int order[3]) {
  if (cmap_writable(map)) memcpy(map->axes_order, order, sizeof map->axes_order);
}

void zerv_cmap_get_dim(const MapFile *map, int dim[3]) {
  memcpy(dim, map->map_dim, sizeof map->map_dim);
}

void zerv_cmap_set_dim(MapFile *map, const int dim[3]) {
  if (!cmap_writable(map) || data_begun(map)) return;
  memcpy(map->map_dim, dim, sizeof map->map_dim);
  cmap_update_sizes(map);
}

int zerv_cmap_get_spacegroup(const MapFile *map) { return map->spacegroup; }

void zerv_cmap_set_spacegroup(MapFile *map, int spacegroup) {
  if (cmap_writable(map)) map->spacegroup = spacegroup;
}

int zerv_cmap_get_datamode(const MapFile *map) { return (int)map->data_mode; }

void zerv_cmap_set_datamode(MapFile *map, int mode) {
  if (!cmap_writable(map) || data_begun(map)) return;
  /* Mode 5 lies inside the accepted range but is refused; a refused mode leaves the old one in
     force. */
  if (mode < ZERV_BYTE || mode > ZERV_INT32 || mode == 5) return;
  map->data_mode = (unsigned)mode;
  /* The stream must learn the mode too, because cmap_data.c asks it for the bytes per item. */
  zerv_file_setmode(map->stream, mode);
  cmap_update_sizes(map);
}

int zerv_cmap_get_local_header(const MapFile *map) { return (int)map->data.header_size; }

void zerv_cmap_set_local_header(MapFile *map, int size) {
  if (!cmap_writable(map) || data_begun(map) || size < 0) return;
  map->data.header_size = size;
  cmap_update_sizes(map);
}

void zerv_cmap_get_mapstats(const MapFile *map, float *min, float *max, double *mean, double *rms) {
  *min = map->stats.min;
  *max = map->stats.max;
  /* In this state total and total_sq are still running sums, so they are converted into the
     caller's variables and the sums stay intact. */
  if (cmap_writable(map) && map->close_mode == ZERV_MAP_STATS_COMPUTE) {
    cmap_stats_result(&map->stats, mean, rms);
  } else {
    *mean = map->stats.total;
    *rms = map->stats.total_sq;
  }
}

void zerv_cmap_set_mapstats(MapFile *map, float min, float max, double mean, double rms) {
  if (!cmap_writable(map)) return;
  map->stats.min = min;
  map->stats.max = max;
  /* These fields double as the running sums: unless the close mode is ZERV_MAP_STATS_KEEP, values
     written to a ZERV_FLOAT32 map are added to them and closing replaces them. */
  map->stats.total = mean;
  map->stats.total_sq = rms;
}
