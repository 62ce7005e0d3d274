/* The ten 80-character labels of a map header; label 0 is the title. */

#include <stdlib.h>
#include <string.h>

#include "xtalfiles/cmap_private.h"
#include "xtalfiles/cmaplib.h"
#include "xtalfiles/library_utils.h"
#include "xtalfiles/zerv_private.h"

/* Moves label text between the file's fixed-width records and the map's heap strings, and lets
   callers edit the slots. Both directions start at the current file position, so the header words
   must be transferred first. Reading leaves the stream just past the tenth record, where an
   extended header would begin; writing puts out ten records whatever the count. Edits keep the
   used slots contiguous, and the label count is the length of that leading run. */
int parse_maplabels(MapFile *map) {
  char record[ZERV_MAP_LABEL_LENGTH];
  unsigned int count = map->labels.number > ZERV_MAP_LABELS ? ZERV_MAP_LABELS : map->labels.number;
  for (unsigned int i = 0; i < count; i++) {
    if (zerv_file_readchar(map->stream, (uint8_t *)record, ZERV_MAP_LABEL_LENGTH) !=
        ZERV_MAP_LABEL_LENGTH)
      continue;
    /* Trailing blanks are padding, but one character is kept: a blank record becomes a single
       blank, not an empty text. */
    size_t length = ZERV_MAP_LABEL_LENGTH;
    while (length > 1 && record[length - 1] == ' ') length--;
    free(map->labels.labels[i]);
    map->labels.labels[i] = zerv_copy_text(record, length);
  }
  /* Skips the unused records: with 3 labels that is 7 x 80 = 560 bytes. */
  zerv_file_raw_seek(map->stream, (int64_t)(ZERV_MAP_LABELS - count) * ZERV_MAP_LABEL_LENGTH,
                     SEEK_CUR);
  return 1;
}

int write_maplabels(const MapFile *map) {
  char record[ZERV_MAP_LABEL_LENGTH];
  int written = 0;
  for (unsigned int i = 0; i < ZERV_MAP_LABELS; i++) {
    memset(record, ' ', sizeof record);
    const char *text = i < map->labels.number ? map->labels.labels[i] : NULL;
    if (text) {
      size_t length = strlen(text);
      memcpy(record, text, length < sizeof record ? length : sizeof record);
    }
    int put = zerv_file_writechar(map->stream, (const uint8_t *)record, ZERV_MAP_LABEL_LENGTH);
    if (put > 0) written += put;
  }
  return written == ZERV_MAP_LABELS * ZERV_MAP_LABEL_LENGTH;
}

int zerv_cmap_number_label(const MapFile *map) { return map ? (int)map->labels.number : 0; }

char *zerv_cmap_get_label(const MapFile *map, int index) {
  if (!map) {
    cmap_error(CMAP_E_UNASSIGNED, "zerv_cmap_get_label");
    return NULL;
  }
  if (index < 0 || index >= (int)map->labels.number) return NULL;
  return map->labels.labels[index];
}

int zerv_cmap_set_label(MapFile *map, const char *text, int position) {
  if (!map) {
    cmap_error(CMAP_E_UNASSIGNED, "zerv_cmap_set_label");
    return -1;
  }
  if (!cmap_writable(map)) {
    cmap_error(CMAP_E_WRITEFAIL, "zerv_cmap_label_set");
    return -1;
  }
  int count = (int)map->labels.number;
  if (position < 0) position = 0;
  /* A position past the end appends: with 3 labels, position 7 becomes 3. */
  if (position > count) position = count;
  /* With all ten in use the clamped position is one past the last slot. */
  if (position >= ZERV_MAP_LABELS) {
    cmap_error(CMAP_E_PARAMERR, "zerv_cmap_set_label");
    return -1;
  }
  char **slots = map->labels.labels;
  free(slots[position]);
  slots[position] = text ? zerv_copy_text(text, strlen(text)) : NULL;
  /* A null text deletes the label, and later labels move down: A, B, C without B becomes A, C. */
  if (!text) {
    for (int i = position; i < ZERV_MAP_LABELS; i++) {
      if (slots[i]) continue;
      int next = i + 1;
      while (next < ZERV_MAP_LABELS && !slots[next]) next++;
      if (next == ZERV_MAP_LABELS) break;
      slots[i] = slots[next];
      slots[next] = NULL;
    }
  }
  unsigned int leading = 0;
  while (leading < ZERV_MAP_LABELS && slots[leading]) leading++;
  map->labels.number = leading;
  return position;
}

char *zerv_cmap_get_title(const MapFile *map) { return zerv_cmap_get_label(map, 0); }

int zerv_cmap_set_title(MapFile *map, const char *text) {
  return zerv_cmap_set_label(map, text, 0);
}
