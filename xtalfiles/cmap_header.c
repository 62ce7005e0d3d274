/* The 1024-byte map header: reading, checking and writing its 56 words. */

#include <stdio.h>
#include <string.h>

#include "xtalfiles/cmap_private.h"
#include "xtalfiles/cmaplib.h"

#define HEADER_ITEMS 74

/* The header in file order, grouped by the type each group is transferred as. */
typedef struct {
  int32_t w1_10[10];   /* NC NR NS MODE, origin, grid */
  float cell[6];       /* 11-16 */
  int32_t order[3];    /* 17-19 */
  float stats[3];      /* 20-22: min, max, mean */
  int32_t w23_25[3];   /* space group, NSYMBT, skew flag */
  float w26_37[12];    /* skew rotation, then three unused */
  int32_t w38_45[8];   /* skew translation (byte order only), then five unused */
  char user[ZERV_MAP_USER_BYTES]; /* 46-51 */
  int32_t w52_54[3];   /* section header size, "MAP ", stamp */
  float rms;           /* 55 */
  int32_t nlabels;     /* 56 */
} HeaderWords;

static int item_size_of(int mode) {
  static const int sizes[] = {1, 2, 4, 4, 8, 0, 4};
  return mode >= 0 && mode <= ZERV_INT32 ? sizes[mode] : 0;
}

void cmap_update_sizes(MapFile *map) {
  int64_t item = item_size_of((int)map->data_mode);
  map->data.section_size = (int64_t)map->map_dim[0] * map->map_dim[1] * item;
  map->data.block_size = map->data.section_size + map->data.header_size;
}

static int read_words(Zerv_File *f, HeaderWords *h) {
  int n = 0;
  n += zerv_file_readint(f, (uint8_t *)h->w1_10, 10);
  n += zerv_file_readfloat(f, (uint8_t *)h->cell, 6);
  n += zerv_file_readint(f, (uint8_t *)h->order, 3);
  n += zerv_file_readfloat(f, (uint8_t *)h->stats, 3);
  n += zerv_file_readint(f, (uint8_t *)h->w23_25, 3);
  n += zerv_file_readfloat(f, (uint8_t *)h->w26_37, 12);
  n += zerv_file_readint(f, (uint8_t *)h->w38_45, 8);
  n += zerv_file_readchar(f, (uint8_t *)h->user, ZERV_MAP_USER_BYTES);
  n += zerv_file_readint(f, (uint8_t *)h->w52_54, 3);
  n += zerv_file_readfloat(f, (uint8_t *)&h->rms, 1);
  n += zerv_file_readint(f, (uint8_t *)&h->nlabels, 1);
  return n;
}

/* a * b + c without overflow, or -1. */
static int64_t mul_add(int64_t a, int64_t b, int64_t c) {
  int64_t product, sum;
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) return -1;
  return sum;
}

/* Checks the fields that drive every seek and transfer, and settles the section header size.
 * Returns 0 for a sound header, else the message index to refuse it with. */
static int check_layout(const HeaderWords *h, int64_t length, int64_t *header_size) {
  int nc = h->w1_10[0], nr = h->w1_10[1], ns = h->w1_10[2], mode = h->w1_10[3];
  int nsymbt = h->w23_25[1];
  if (nc <= 0 || nr <= 0 || ns <= 0) return CMAP_E_NOHEADER;
  if (item_size_of(mode) == 0) return CMAP_E_NOHEADER;
  if (nsymbt < 0) return CMAP_E_NOHEADER;
  int64_t offset = ZERV_MAP_HEADER_BYTES + (int64_t)nsymbt;
  int64_t section = mul_add((int64_t)nc * nr, item_size_of(mode), 0);
  int64_t end = section < 0 ? -1 : mul_add(ns, section, offset);
  if (end < 0 || end > length) return CMAP_E_READFAIL;
  /* Current writers keep an origin in word 52: it counts as a section header size only when
   * the file holds the data with it. */
  int64_t extra = h->w52_54[0];
  *header_size = 0;
  if (extra > 0) {
    int64_t with = mul_add(ns, section + extra, offset);
    if (with >= 0 && with <= length) *header_size = extra;
  }
  return 0;
}

/* The extended header holds symmetry records when its type word (27) is the symmetry-record
 * type word or blank and it is whole records long; other writers (electron microscopy's, say)
 * put blocks of their own there, which are skipped. In a skewed map words 26-34 are the skew
 * rotation, so word 27 is no type word there. */
static int holds_symmetry_records(Zerv_File *f, int64_t length, int skewed) {
  if (length % ZERV_MAP_SYMOP_LENGTH != 0) return 0;
  if (skewed) return 1;
  uint8_t type[4] = {0, 0, 0, 0};
  /* The labels are read from where the header words end. */
  const int64_t here = zerv_file_raw_seek(f, 0, SEEK_CUR);
  const int read = here >= 0 && zerv_file_raw_seek(f, 104, SEEK_SET) >= 0 && zerv_file_readchar(f, type, 4) == 4;
  if (here >= 0) zerv_file_raw_seek(f, here, SEEK_SET);
  if (!read) return 0;
  if (memcmp(type, CMAP_SYMREC_TYPE, 4) == 0) return 1;
  for (int i = 0; i < 4; i++)
    if (type[i] != ' ' && type[i] != '\0') return 0;
  return 1;
}

int parse_mapheader(MapFile *map) {
  Zerv_File *f = map->stream;
  HeaderWords h;
  memset(&h, 0, sizeof h);
  zerv_file_rewind(f);
  if (read_words(f, &h) != HEADER_ITEMS) {
    cmap_error(CMAP_E_READFAIL, "parse_header");
    return -1;
  }
  int64_t header_size = 0;
  int refused = check_layout(&h, zerv_file_length(f), &header_size);
  if (refused) {
    cmap_error(refused, "parse_header");
    return -1;
  }
  for (int i = 0; i < 3; i++) {
    map->map_dim[i] = h.w1_10[i];
    map->origin[i] = h.w1_10[4 + i];
    map->cell_grid[i] = h.w1_10[7 + i];
    map->axes_order[i] = h.order[i];
  }
  map->data_mode = (unsigned)h.w1_10[3];
  memcpy(map->cell, h.cell, sizeof map->cell);
  map->stats.min = h.stats[0];
  map->stats.max = h.stats[1];
  map->stats.total = h.stats[2];
  map->spacegroup = h.w23_25[0];
  const int64_t extended = h.w23_25[1];
  map->symop.size = holds_symmetry_records(f, extended, h.w23_25[2] != 0) ? extended : 0;
  memcpy(map->user_access, h.user, ZERV_MAP_USER_BYTES);
  map->data.header_size = header_size;
  map->stats.total_sq = h.rms;
  /* A count outside 0-10 would overrun the ten labels; the data are sound, so keep the map. */
  map->labels.number = h.nlabels < 0                 ? 0
                       : h.nlabels > ZERV_MAP_LABELS ? ZERV_MAP_LABELS
                                                     : (unsigned)h.nlabels;
  if (h.w23_25[2] != 0) {
    memcpy(map->skew.rotation, h.w26_37, sizeof map->skew.rotation);
    memcpy(map->skew.translation, h.w38_45, sizeof map->skew.translation);
  }
  zerv_file_setmode(f, (int)map->data_mode);
  map->symop.offset = ZERV_MAP_HEADER_BYTES;
  map->data.offset = ZERV_MAP_HEADER_BYTES + extended;
  cmap_update_sizes(map);
  map->data.number = map->map_dim[2];
  map->symop.number = (int)(map->symop.size / ZERV_MAP_SYMOP_LENGTH);
  return 1;
}

int write_mapheader(MapFile *map) {
  Zerv_File *f = map->stream;
  HeaderWords h;
  memset(&h, 0, sizeof h);
  for (int i = 0; i < 3; i++) {
    h.w1_10[i] = map->map_dim[i];
    h.w1_10[4 + i] = map->origin[i];
    h.w1_10[7 + i] = map->cell_grid[i];
    h.order[i] = map->axes_order[i];
  }
  h.w1_10[3] = (int32_t)map->data_mode;
  memcpy(h.cell, map->cell, sizeof h.cell);
  h.stats[0] = map->stats.min;
  h.stats[1] = map->stats.max;
  h.stats[2] = (float)map->stats.total;
  h.w23_25[0] = map->spacegroup;
  h.w23_25[1] = (int32_t)map->symop.size;
  if (skew_set(&map->skew)) {
    h.w23_25[2] = 1;
    memcpy(h.w26_37, map->skew.rotation, sizeof map->skew.rotation);
    memcpy(h.w38_45, map->skew.translation, sizeof map->skew.translation);
  }
  memcpy(h.user, map->user_access, ZERV_MAP_USER_BYTES);
  h.w52_54[0] = (int32_t)map->data.header_size;
  h.rms = (float)map->stats.total_sq;
  h.nlabels = (int32_t)map->labels.number;

  int n = 0;
  if (zerv_file_seek(f, 0, SEEK_SET) == 0) {
    n += zerv_file_writeint(f, (uint8_t *)h.w1_10, 10);
    n += zerv_file_writefloat(f, (uint8_t *)h.cell, 6);
    n += zerv_file_writeint(f, (uint8_t *)h.order, 3);
    n += zerv_file_writefloat(f, (uint8_t *)h.stats, 3);
    n += zerv_file_writeint(f, (uint8_t *)h.w23_25, 3);
    n += zerv_file_writefloat(f, (uint8_t *)h.w26_37, 12);
    n += zerv_file_writeint(f, (uint8_t *)h.w38_45, 8);
    n += zerv_file_writechar(f, (uint8_t *)h.user, ZERV_MAP_USER_BYTES);
    n += zerv_file_writeint(f, (uint8_t *)&h.w52_54[0], 1);
    /* The identifier as characters, so it reads "MAP " in every integer byte order. */
    n += zerv_file_writechar(f, (const uint8_t *)"MAP ", 4) == 4 ? 1 : 0;
    n += zerv_file_writeint(f, (uint8_t *)&h.w52_54[2], 1);
    n += zerv_file_writefloat(f, (uint8_t *)&h.rms, 1);
    n += zerv_file_writeint(f, (uint8_t *)&h.nlabels, 1);
  }
  if (n != HEADER_ITEMS) {
    cmap_error(CMAP_E_WRITEFAIL, "write_header");
    return -1;
  }
  return 1;
}
