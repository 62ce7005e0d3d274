/* Closing map files: a written map gets its statistics, real header, labels and stamp. */

#include <stdlib.h>

#include "xtalfiles/cmap_private.h"
#include "xtalfiles/cmaplib.h"

void zerv_cmap_closemode(MapFile *map, unsigned int mode) {
  if (map) map->close_mode = mode;
}

void zerv_cmap_close(MapFile *map) {
  if (!map) return;
  if (cmap_writable(map)) {
    if (map->data_mode == ZERV_FLOAT32 && map->close_mode != ZERV_MAP_STATS_KEEP) {
      if (map->close_mode == ZERV_MAP_STATS_NO_OFFSET) map->stats.offset = 0.0f;
      double mean, rms;
      cmap_stats_result(&map->stats, &mean, &rms);
      map->stats.total = mean;
      map->stats.total_sq = rms;
    }
    write_mapheader(map);
    write_maplabels(map);
    zerv_file_warch(map->stream);
  }
  /* A failed close has already let the stream go and left the file object; a second close
   * releases the object. */
  if (zerv_file_close(map->stream) != 0) zerv_file_close(map->stream);
  for (int i = 0; i < ZERV_MAP_LABELS; i++) free(map->labels.labels[i]);
  free(map);
}
