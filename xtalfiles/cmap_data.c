/* The values of a map: whole sections with their optional headers, rows and runs of items.
 * Positions come from the file each time, so a read realigns to the start of the section or
 * row that holds the current position. */

#include <stdlib.h>
#include <string.h>

#include "xtalfiles/cmap_private.h"
#include "xtalfiles/cmaplib.h"

/* Items per call of the file layer, whose counts are ints. */
#define CHUNK_ITEMS ((int64_t)1 << 26)

/* Moves map values between the caller's buffer and the stream, by section, by row or by plain run
   of items. On file each block is a section's rows followed by its optional header, and
   split_position turns the stream's byte position into a block index and a remainder. Section and
   row reads use that to realign first, while writes go wherever the stream stands, so the caller
   must write in file order. All item transfers pass through this loop, and full writes are then
   folded into the map's statistics. */
static int64_t transfer_items(MapFile *map, uint8_t *buffer, int64_t n, int writing) {
  int64_t item = zerv_file_itemsize(map->stream), done = 0;
  while (done < n) {
    /* With a chunk limit of 67108864, 150000000 items go as two full chunks and one of 15782272. */
    int chunk = (int)(n - done < CHUNK_ITEMS ? n - done : CHUNK_ITEMS);
    uint8_t *at = buffer + done * item;
    int moved = writing ? zerv_file_write(map->stream, at, chunk)
                        : zerv_file_read(map->stream, at, chunk);
    /* A negative result marks a failure and must not reduce the count of items already moved. */
    if (moved > 0) done += moved;
    if (moved != chunk) break;
  }
  return done;
}

int64_t cmap_read_items(MapFile *map, void *buffer, int64_t n) {
  return transfer_items(map, (uint8_t *)buffer, n, 0);
}

int64_t cmap_write_items(MapFile *map, const void *buffer, int64_t n) {
  /* The cast drops const just to share the loop; with writing set, the buffer is handed to
     zerv_file_write alone. */
  return transfer_items(map, (uint8_t *)buffer, n, 1);
}

/* A seek that succeeds also lifts a status a short read left on the file. */
static int64_t seek_bytes(MapFile *map, int64_t offset, int whence) {
  int64_t result = zerv_file_raw_seek(map->stream, offset, whence);
  if (result != -1) zerv_file_clearerr(map->stream);
  return result;
}

/* Section index q and byte remainder r of a position, truncated towards zero. */
static void split_position(const MapFile *map, int64_t position, int64_t *q, int64_t *r) {
  /* With data at 1024 and blocks of 400 bytes, position 1900 gives q 2 and r 76. Position 1000
     gives q 0 and r -24, so callers must test r as well as q to notice a place before the data. */
  int64_t from_data = position - map->data.offset;
  *q = from_data / map->data.block_size;
  *r = from_data % map->data.block_size;
}

static int64_t row_bytes(const MapFile *map) {
  return (int64_t)map->map_dim[0] * zerv_file_itemsize(map->stream);
}

/* Without dimensions there are no sections or rows to move through. */
static int layout_missing(const MapFile *map, const char *where) {
  /* The positive block and row sizes also keep the divisions in the seeks from dividing by zero. */
  if (map->data.block_size > 0 && row_bytes(map) > 0 && map->map_dim[1] > 0) return 0;
  cmap_warning(CMAP_E_PARAMERR, where);
  return 1;
}

/* Statistics kept as set are not disturbed by the values. */
static void fold_written(MapFile *map, const void *buffer, int64_t n) {
  /* The mode test comes first because the buffer is then read as floats. */
  if (map->data_mode == ZERV_FLOAT32 && map->close_mode != ZERV_MAP_STATS_KEEP)
    stats_update(&map->stats, (const float *)buffer, (const float *)buffer + n);
}

/* ---- sections ---- */

int zerv_cmap_seek_section(MapFile *map, int section, int whence) {
  static const char where[] = "zerv_cmap_seek_section";
  if (!map) {
    cmap_error(CMAP_E_UNASSIGNED, where);
    return -1;
  }
  if (layout_missing(map, where)) return -1;
  /* Bounds are enforced for reading; a map being written may seek past the sections counted so
     far. */
  int checked = cmap_readable(map);
  int64_t sections = map->data.number, block = map->data.block_size, result;
  switch (whence) {
    case SEEK_SET:
      /* A section equal to the count is allowed here and means the end of the data, whereas
         SEEK_CUR refuses it. */
      if (checked && (section < 0 || section > sections)) {
        cmap_warning(CMAP_E_PARAMERR, where);
        return -1;
      }
      result = seek_bytes(map, map->data.offset + (int64_t)section * block, SEEK_SET);
      break;
    case SEEK_END:
      if (checked && (section > 0 || -(int64_t)section > sections)) {
        cmap_warning(CMAP_E_PARAMERR, where);
        return -1;
      }
      result = seek_bytes(map, (int64_t)section * block, SEEK_END);
      break;
    case SEEK_CUR: {
      int64_t q, r;
      split_position(map, zerv_file_tell(map->stream), &q, &r);
      if (checked && (q + section < 0 || q + section >= sections)) {
        cmap_warning(CMAP_E_PARAMERR, where);
        return -1;
      }
      /* Taking off r lands on a section start: from q 2, r 76 with blocks of 400, one section on
         is 324 bytes ahead, the start of section 3. */
      result = seek_bytes(map, (int64_t)section * block - r, SEEK_CUR);
      break;
    }
    default:
      return -1;
  }
  if (result == -1) return -1;
  /* Callers get the index of the section reached, not a byte offset. */
  return (int)((result - map->data.offset) / block);
}

int zerv_cmap_read_section(MapFile *map, void *buffer) {
  static const char where[] = "zerv_cmap_read_section";
  if (!map || !buffer) {
    cmap_warning(CMAP_E_UNASSIGNED, where);
    return 0;
  }
  if (!cmap_readable(map)) {
    cmap_warning(CMAP_E_READFAIL, where);
    return 0;
  }
  int64_t q, r, section = map->data.section_size;
  split_position(map, zerv_file_tell(map->stream), &q, &r);
  /* Anywhere before the data counts as the start of the first section. */
  if (q < 0 || r < 0) {
    seek_bytes(map, map->data.offset, SEEK_SET);
    q = 0;
  } else if (r > 0 && r < section) {
    seek_bytes(map, -r, SEEK_CUR);
  } else if (r >= section && r > 0) {
    /* The position is in the header behind a section's values, which is where reading that section
       leaves it, so the next section is meant. */
    seek_bytes(map, map->data.block_size - r, SEEK_CUR);
    q++;
  }
  int64_t want = (int64_t)map->map_dim[0] * map->map_dim[1], got = 0;
  /* Past the last section nothing is read, got stays 0 and the call ends as a failed read. */
  if (q < map->data.number) got = cmap_read_items(map, buffer, want);
  if (got < want) cmap_error(CMAP_E_READFAIL, where);
  return got == want;
}

/* Writes a section or a row at the current position and counts it as written: 1 written,
 * 0 short, -1 refused. */
static int write_block(MapFile *map, const void *buffer, int whole_section, const char *where) {
  if (!map || !buffer) {
    cmap_warning(CMAP_E_UNASSIGNED, where);
    return -1;
  }
  if (!cmap_writable(map)) {
    cmap_error(CMAP_E_WRITEFAIL, where);
    return -1;
  }
  int64_t want = (int64_t)map->map_dim[0] * (whole_section ? map->map_dim[1] : 1);
  int64_t put = cmap_write_items(map, buffer, want);
  /* Short writes count too, since bytes may have gone out; from here on the layout setters refuse
     changes. */
  map->data.number++;
  if (put != want) {
    cmap_error(CMAP_E_WRITEFAIL, where);
    return 0;
  }
  /* Reached after a complete write, so a short block adds nothing to the statistics. */
  fold_written(map, buffer, want);
  return 1;
}

int zerv_cmap_write_section(MapFile *map, const void *buffer) {
  /* Refused and short writes both become 0 here, while zerv_cmap_write_row passes on all three
     results. */
  return write_block(map, buffer, 1, "zerv_cmap_write_section") == 1;
}

int zerv_cmap_read_section_header(MapFile *map, char *buffer) {
  static const char where[] = "zerv_cmap_read_section_header";
  if (!map || !buffer) {
    cmap_error(CMAP_E_UNASSIGNED, where);
    return -1;
  }
  if (!cmap_readable(map)) {
    cmap_error(CMAP_E_READFAIL, where);
    return -1;
  }
  if (map->data.header_size == 0) return 0;
  int64_t q, r;
  split_position(map, zerv_file_tell(map->stream), &q, &r);
  if (q < 0 || q >= map->data.number) return 0;
  /* The header follows the section's values, so the move may go either way: with 400 bytes of
     values, r 0 steps 400 forward and r 450 steps 50 back. */
  if (r != map->data.section_size) seek_bytes(map, map->data.section_size - r, SEEK_CUR);
  int want = (int)map->data.header_size;
  int got = zerv_file_readchar(map->stream, (uint8_t *)buffer, want);
  if (got != want) zerv_signal(zerv_errno, where, NULL);
  return got == want;
}

int zerv_cmap_write_section_header(MapFile *map, const char *header) {
  static const char where[] = "zerv_cmap_write_section_header";
  if (!map || !cmap_writable(map)) {
    cmap_error(CMAP_E_UNASSIGNED, where);
    return -1;
  }
  /* Without section headers there is nothing to write, and 0 is returned just as for a short
     write. */
  if (map->data.header_size == 0) return 0;
  int want = (int)map->data.header_size;
  char *blanks = NULL;
  if (!header) {
    blanks = (char *)zerv_utils_malloc((size_t)want);
    memset(blanks, ' ', (size_t)want);
  }
  /* Goes out at the current position without a seek, so call this straight after writing the
     section's values. A given header must hold at least header_size bytes; NULL writes blanks. */
  int put = zerv_file_writechar(map->stream, (const uint8_t *)(header ? header : blanks), want);
  free(blanks);
  if (put != want) zerv_signal(zerv_errno, where, NULL);
  return put == want;
}

/* Counts whole blocks from the file's length and stores the result: a length of 1900 with data at
   1024 and blocks of 400 gives 2, the last 76 bytes being left out. */
int64_t number_sections(MapFile *map) {
  int64_t length = zerv_file_length(map->stream);
  int64_t sections = 0;
  if (map->data.block_size > 0 && length > map->data.offset)
    sections = (length - map->data.offset) / map->data.block_size;
  map->data.number = sections;
  return sections;
}

/* ---- rows ---- */

int64_t zerv_cmap_seek_row(MapFile *map, int row, int whence) {
  static const char where[] = "zerv_cmap_seek_row";
  if (!map) {
    cmap_warning(CMAP_E_UNASSIGNED, where);
    return -1;
  }
  if (layout_missing(map, where)) return -1;
  int64_t q, r, length = row_bytes(map), rows = map->map_dim[1];
  int64_t position = zerv_file_tell(map->stream);
  if (position < map->data.offset) {
    q = 0; /* before the data the current section is the first */
    r = 0;
  } else {
    split_position(map, position, &q, &r);
  }
  /* Rows are counted within the section that holds the current position; no choice of whence
     leaves it. */
  int64_t start = map->data.offset + q * map->data.block_size, target;
  switch (whence) {
    case SEEK_SET:
      if (row < 0 || row >= rows) {
        cmap_warning(CMAP_E_PARAMERR, where);
        return -1;
      }
      target = start + (int64_t)row * length;
      break;
    case SEEK_END:
      if (row >= 0 || -(int64_t)row > rows) {
        cmap_warning(CMAP_E_PARAMERR, where);
        return -1;
      }
      /* Counts back from the end of the values, not of the header: with ten rows of 40 bytes, row
         -1 starts 360 bytes into the section. */
      target = start + map->data.section_size + (int64_t)row * length;
      break;
    case SEEK_CUR: {
      /* Inside a section header this is at least the row count, so row 0 is refused there but a
         step back can reach the last row. */
      int64_t current = r / length;
      if (current + row < 0 || current + row >= rows) {
        cmap_warning(CMAP_E_PARAMERR, where);
        return -1;
      }
      target = start + (current + row) * length;
      break;
    }
    default:
      return -1;
  }
  /* Returns the byte offset in the file, unlike zerv_cmap_seek_section. */
  return seek_bytes(map, target, SEEK_SET);
}

int zerv_cmap_read_row(MapFile *map, void *buffer) {
  static const char where[] = "zerv_cmap_read_row";
  if (!map) {
    cmap_warning(CMAP_E_UNASSIGNED, where);
    return -1;
  }
  if (!cmap_readable(map) || !buffer) {
    cmap_warning(CMAP_E_READFAIL, where);
    return -1;
  }
  int64_t position = zerv_file_tell(map->stream);
  if (position < map->data.offset) {
    seek_bytes(map, map->data.offset, SEEK_SET);
  } else {
    int64_t q, r;
    split_position(map, position, &q, &r);
    /* Bytes already passed within the row: with rows of 40 bytes, r 90 leaves 10, and the read
       starts again at 80. From within a section header it moves on to the next section's first row
       instead. */
    int64_t remainder = r % row_bytes(map);
    if (r >= map->data.section_size)
      seek_bytes(map, map->data.block_size - r, SEEK_CUR);
    else if (remainder != 0)
      seek_bytes(map, -remainder, SEEK_CUR);
  }
  int want = map->map_dim[0];
  int64_t got = cmap_read_items(map, buffer, want);
  if (got != want) cmap_error(CMAP_E_READFAIL, where);
  return got == want;
}

int zerv_cmap_write_row(MapFile *map, const void *buffer) {
  return write_block(map, buffer, 0, "zerv_cmap_write_row");
}

/* ---- runs of items ---- */

int zerv_cmap_seek_data(MapFile *map, int64_t items, int whence) {
  if (!map) {
    cmap_warning(CMAP_E_UNASSIGNED, "zerv_cmap_seekdata");
    return -1;
  }
  /* The offset is in items, with no alignment to rows or sections, and success returns 0 rather
     than a position. */
  if (zerv_file_seek(map->stream, items, whence) != 0) {
    zerv_signal(zerv_errno, "zerv_cmap_seek_data", NULL);
    return -1;
  }
  return 0;
}

int zerv_cmap_read_data(MapFile *map, void *buffer, int n) {
  if (!map || !buffer) {
    cmap_warning(CMAP_E_UNASSIGNED, "zerv_cmap_read_data");
    return -1;
  }
  if (!cmap_readable(map)) return 0;
  /* Reads on from the current position without realigning, so a run that crosses a section's end
     takes in any header bytes as items. A short count is returned without a warning from here. */
  return (int)cmap_read_items(map, buffer, n);
}

int zerv_cmap_write_data(MapFile *map, const void *buffer, int n) {
  if (!map || !buffer) {
    cmap_warning(CMAP_E_UNASSIGNED, "zerv_cmap_write_data");
    return -1;
  }
  if (!cmap_writable(map)) return 0;
  int64_t put = cmap_write_items(map, buffer, n);
  /* A short run is reported and left out of the statistics, and the caller still gets the number
     of items that went out. */
  if (put != n) {
    cmap_error(CMAP_E_WRITEFAIL, "zerv_cmap_write_data");
  } else {
    fold_written(map, buffer, n);
  }
  return (int)put;
}
