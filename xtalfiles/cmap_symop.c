/* The 80-character symmetry-operator records between the header and the data. */

#include <string.h>

#include "xtalfiles/cmap_private.h"
#include "xtalfiles/cmaplib.h"

/* Positions, reads and appends the symmetry records that follow the 1024-byte header. Reading
   needs a map opened only for reading, and a seek leaves the stream where the next read takes its
   record. Writing appends at the current position and moves the data offset along, so the records
   must be written before the first section or row. */
int zerv_cmap_num_symop(const MapFile *map) { return map ? map->symop.number : 0; }

int zerv_cmap_seek_symop(MapFile *map, int record, int whence) {
  static const char where[] = "zerv_cmap_seek_symop";
  const int64_t length = ZERV_MAP_SYMOP_LENGTH;
  if (!map || !cmap_readable(map)) return -1;
  int64_t records = map->symop.number, result;
  switch (whence) {
    case SEEK_SET:
      /* The position just past the last record is allowed here and with SEEK_END, but not with
         SEEK_CUR. */
      if (record < 0 || record > records) {
        cmap_warning(CMAP_E_PARAMERR, where);
        return -1;
      }
      result = zerv_file_raw_seek(map->stream, ZERV_MAP_HEADER_BYTES + record * length, SEEK_SET);
      break;
    case SEEK_END: {
      if (record > 0 || -(int64_t)record > records) {
        cmap_warning(CMAP_E_PARAMERR, where);
        return -1;
      }
      int64_t end = ZERV_MAP_HEADER_BYTES + map->symop.size;
      result = zerv_file_raw_seek(map->stream, end + record * length, SEEK_SET);
      break;
    }
    case SEEK_CUR: {
      int64_t from = zerv_file_tell(map->stream) - ZERV_MAP_HEADER_BYTES;
      /* Moves from the start of the current record, not from inside it. With from = 200 and record
         = 1, current is 2 and remainder 40, so the seek is 80 - 40 = 40, to the start of record 3. */
      int64_t current = from / length, remainder = from % length, target = current + record;
      if (current < 0 || current >= records || target < 0 || target >= records) {
        cmap_warning(CMAP_E_PARAMERR, where);
        return -1;
      }
      result = zerv_file_raw_seek(map->stream, record * length - remainder, SEEK_CUR);
      break;
    }
    default:
      return -1;
  }
  if (result == -1) return -1;
  zerv_file_clearerr(map->stream);
  return (int)((result - ZERV_MAP_HEADER_BYTES) / length);
}

int zerv_cmap_get_symop(MapFile *map, char *buffer) {
  static const char where[] = "cmap_get_symop";
  if (!map || !buffer) {
    cmap_error(CMAP_E_UNASSIGNED, where);
    return -1;
  }
  if (map->symop.size == 0) {
    cmap_warning(CMAP_E_SYMERR, where);
    return 0;
  }
  int64_t position = zerv_file_tell(map->stream);
  if (position < ZERV_MAP_HEADER_BYTES || position >= ZERV_MAP_HEADER_BYTES + map->symop.size) {
    cmap_warning(CMAP_E_SYMERR, where);
    return -1;
  }
  int got = zerv_file_readchar(map->stream, (uint8_t *)buffer, ZERV_MAP_SYMOP_LENGTH);
  if (got != ZERV_MAP_SYMOP_LENGTH) {
    cmap_error(CMAP_E_READFAIL, where);
    return -1;
  }
  /* The caller's buffer therefore needs 81 bytes. */
  buffer[ZERV_MAP_SYMOP_LENGTH] = '\0';
  return 1;
}

int zerv_cmap_set_symop(MapFile *map, const char *text) {
  static const char where[] = "cmap_set_symop";
  char record[ZERV_MAP_SYMOP_LENGTH];
  memset(record, ' ', sizeof record);
  if (text) {
    size_t length = strlen(text);
    memcpy(record, text, length < sizeof record ? length : sizeof record);
  }
  /* Records lie between the header and the data: none once the data have begun. */
  if (!map || !cmap_writable(map) || map->data.number != 0) {
    cmap_warning(CMAP_E_SYMERR, where);
    return 0;
  }
  if (zerv_file_writechar(map->stream, (const uint8_t *)record, ZERV_MAP_SYMOP_LENGTH) !=
      ZERV_MAP_SYMOP_LENGTH) {
    cmap_error(CMAP_E_WRITEFAIL, where);
    return -1;
  }
  map->symop.number++;
  map->symop.size += ZERV_MAP_SYMOP_LENGTH;
  /* The data begin after the last record: three records put them at 1024 + 240 = 1264. */
  map->data.offset = ZERV_MAP_HEADER_BYTES + map->symop.size;
  return 1;
}
