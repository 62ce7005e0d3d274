/* MTZ files: the data model and hierarchy, and the writer. */

#include "xtalfiles/cmtzlib.h"

#include <float.h>
#include <limits.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "xtalfiles/library_err.h"
#include "xtalfiles/library_utils.h"
#include "xtalfiles/zerv_array.h"
#include "xtalfiles/zerv_parser.h"
#include "xtalfiles/zerv_unitcell.h"
#include "xtalfiles/zerv_private.h"

/* Keeps a reflection file as crystals owning datasets owning columns, with batches, history and
   symmetry beside them, and moves that structure to and from disk. Reading passes over the header
   three times, to size the hierarchy, fill the datasets and add the columns, then takes the tail
   and either loads the table or leaves the file open at its first record. Writing puts out
   reflections, then the header, and last the header's position in word 2. A column's source is its
   place in the input record; its active flag decides whether it is written. */
#define MTZ_ERR(index) ZERV_ERRCODE(ZERV_ERRSYS_MTZ, ZERV_ERRLEVEL_ERROR, index)
#define E_NULLFILE 2
#define E_CANTOPEN 4
#define E_WRITEFAIL 7
#define E_BADCELL 9
#define E_NOMEMORY 12

/* Size of a lookup pattern including its terminator, so 199 characters at most. A longer name is
   refused by lookup_pattern, not cut. */
#define PATH_ROOM 200
/* Pi / 180: cell angles are held in degrees, while cos and sin take radians. */
#define DEGREE 0.017453292519943295

/* Copies at most room characters of a fixed-width or terminated text and terminates. */
static void copy_name(char *out, const char *in, size_t room) {
  /* The scan stops at a terminator or at room, so the source may be a full fixed-width field
     without a terminator. The destination needs room + 1 bytes, and a null source gives an empty
     text. */
  size_t n = 0;
  if (in)
    while (n < room && in[n]) n++;
  memcpy(out, in ? in : "", n);
  out[n] = '\0';
}

static int verbose(void) { return zerv_liberr_verbosity(-1) != 0; }

/* Closes a file; one whose stream failed to close is released by the second call. */
static int close_file(Zerv_File *file) {
  if (zerv_file_close(file) == 0) return 0;
  zerv_file_close(file);
  /* The failure is still reported after the second call has released the file, because buffered
     data may not have reached the disk. */
  return -1;
}

/* ---- creation and release ---- */

MTZ *MtzMalloc(int nxtal, int nset[]) {
  /* Builds the root with nxtal placeholder crystals, crystal i holding nset[i] placeholder
     datasets. MtzGet uses this as a skeleton and then overwrites the names and ids. */
  int now[3];
  char xname[32];
  zerv_utils_itime(now);
  /* The prefix has 10 characters and the three time fields 2 each, 16 together; the terminator set
     at index 16 cuts whatever a wider field would add. */
  snprintf(xname, sizeof xname, "NULL_xname%2.2d%2.2d%2.2d", now[0], now[1], now[2]);
  xname[16] = '\0';

  MTZ *mtz = (MTZ *)zerv_utils_malloc(sizeof *mtz);
  if (!mtz) {
    zerv_signal(MTZ_ERR(E_NOMEMORY), "MtzMalloc", NULL);
    return NULL;
  }
  memset(mtz, 0, sizeof *mtz);
  mtz->reflections_in_memory = 1;
  /* The output range starts inverted, maximum 0 and minimum 999, so that widen_resolution takes
     both limits from the reflections it is given. */
  mtz->out_resmax = 0.0f;
  mtz->out_resmin = 999.0f;
  strcpy(mtz->missing_number_flag.text, "NAN");

  /* Capacity and count are separate: five pointer slots exist while nxtal is still 0. MtzAddXtal
     raises the count and enlarges the array when the count passes its size. */
  zervarray_new_size_(&mtz->xtal, 5, sizeof(MTZXTAL *));
  memset(mtz->xtal, 0, 5 * sizeof(MTZXTAL *));
  const float nocell[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < nxtal; i++) {
    MTZXTAL *xtal = MtzAddXtal(mtz, xname, "NULL_pname", nocell);
    if (!xtal) return NULL;
    for (int j = 0; j < nset[i]; j++)
      if (!MtzAddDataset(mtz, xtal, "NULL_dname", 0.0f)) return NULL;
  }
  return mtz;
}

/* The batch is zeroed, so its next pointer is null and it can end a list as it stands. */
MTZBATCH *MtzMallocBatch(void) { return (MTZBATCH *)zerv_utils_calloc(1, sizeof(MTZBATCH)); }

/* Releases the whole list from this batch onwards, not one batch. The next pointer is read before
   the batch that holds it is freed, and a null list does nothing. */
int MtzFreeBatch(MTZBATCH *batch) {
  while (batch) {
    MTZBATCH *next = batch->next;
    free(batch);
    batch = next;
  }
  return 1;
}

/* The text flag decides first: when it begins with NAN the missing number is a NaN and the numeric
   value is not looked at. zerv_ismnf makes the same choice, and the two must stay in step. */
static float missing_value(const MTZ *mtz) {
  if (strncmp(mtz->missing_number_flag.text, "NAN", 3) == 0) return zerv_nan().f;
  return mtz->missing_number_flag.value;
}

MTZCOL *MtzMallocCol(MTZ *mtz, int nref) {
  MTZCOL *col = (MTZCOL *)zerv_utils_calloc(1, sizeof *col);
  if (!col) {
    zerv_signal(MTZ_ERR(E_NOMEMORY), "MtzMallocCol", NULL);
    return NULL;
  }
  /* In file mode the values pointer stays null and the column only describes a place in the
     record. Code that touches values must therefore test the pointer or the mode first. */
  if (mtz->reflections_in_memory) zervarray_new_size_(&col->values, nref, sizeof(float));
  return col;
}

/* Frees the column without unlinking it, so a dataset that still points to it must drop the
   pointer or be freed as well, as MtzFree does. */
int MtzFreeCol(MTZCOL *col) {
  if (col->values) zervarray_free_(&col->values);
  free(col);
  return 1;
}

/* One zero-filled block in which line i starts at i * MTZ_RECORD_LENGTH. A line that fills its
   record has no terminator, so readers must bound the length themselves. A negative count is taken
   as 0. */
char *MtzCallocHist(int nlines) {
  return (char *)zerv_utils_calloc((size_t)(nlines > 0 ? nlines : 0), MTZ_RECORD_LENGTH);
}

int MtzFreeHist(char *history) {
  free(history);
  return 1;
}

/* Closes files that are still open, then frees from the leaves upwards, since the arrays of a
   crystal or dataset are needed to reach its children. Column pointers handed out earlier, such as
   those in an array from zerv_lrassn, are invalid afterwards; the array itself still belongs to
   its caller. */
int MtzFree(MTZ *mtz) {
  if (mtz->input_file) close_file(mtz->input_file);
  if (mtz->output_file) close_file(mtz->output_file);
  mtz->input_file = mtz->output_file = NULL;
  for (int x = 0; x < mtz->nxtal; x++) {
    MTZXTAL *xtal = mtz->xtal[x];
    for (int s = 0; s < xtal->nset; s++) {
      MTZSET *set = xtal->set[s];
      for (int c = 0; c < set->ncol; c++) MtzFreeCol(set->col[c]);
      zervarray_free_(&set->col);
      free(set);
    }
    zervarray_free_(&xtal->set);
    free(xtal);
  }
  zervarray_free_(&mtz->xtal);
  MtzFreeBatch(mtz->batch);
  MtzFreeHist(mtz->history);
  free(mtz);
  return 1;
}

/* ---- building the hierarchy ---- */

MTZXTAL *MtzAddXtal(MTZ *mtz, const char *xname, const char *pname, const float cell[6]) {
  MTZXTAL *xtal = (MTZXTAL *)zerv_utils_calloc(1, sizeof *xtal);
  if (!xtal) {
    zerv_signal(MTZ_ERR(E_NOMEMORY), "MtzAddXtal", NULL);
    return NULL;
  }
  copy_name(xtal->xname, xname, MTZ_NAME_LENGTH);
  copy_name(xtal->pname, pname, MTZ_NAME_LENGTH);
  /* These two values also mean "not set": fill_columns replaces a minimum of exactly 100 or a
     maximum of exactly 0 by the limits of the RESO record. Change them here and there together. */
  xtal->resmin = 100.0f;
  xtal->resmax = 0.0f;
  for (int i = 0; i < 6; i++) xtal->cell[i] = cell[i];
  /* The new id is one above the largest in use, so gaps are not filled: ids 0, 2 and 5 give 6, and
     the first crystal gets 1. */
  int id = 0;
  for (int x = 0; x < mtz->nxtal; x++)
    if (mtz->xtal[x]->xtalid > id) id = mtz->xtal[x]->xtalid;
  xtal->xtalid = id + 1;
  xtal->nset = 0;
  zervarray_new_size_(&xtal->set, 10, sizeof(MTZSET *));
  mtz->nxtal++;
  /* The array grows with two slots to spare: a sixth crystal in five slots makes it 8 long. The
     array may move, so a pointer from MtzXtals must be fetched again after adding. */
  if (zervarray_size_(&mtz->xtal) < mtz->nxtal)
    zervarray_resize_(&mtz->xtal, mtz->nxtal + 2, sizeof(MTZXTAL *));
  mtz->xtal[mtz->nxtal - 1] = xtal;
  return xtal;
}

/* Appends a dataset to a crystal. The name HKL_base fixes its id at 0; otherwise the id is one
   above the largest in the whole hierarchy, not just in this crystal, because columns in the
   header and batches refer to a dataset by its id alone. */
MTZSET *MtzAddDataset(MTZ *mtz, MTZXTAL *xtal, const char *dname, float wavelength) {
  MTZSET *set = (MTZSET *)zerv_utils_calloc(1, sizeof *set);
  if (!set) {
    zerv_signal(MTZ_ERR(E_NOMEMORY), "MtzAddDataset", NULL);
    return NULL;
  }
  copy_name(set->dname, dname, MTZ_NAME_LENGTH);
  set->wavelength = wavelength;
  if (dname && strcmp(dname, "HKL_base") == 0) {
    set->setid = 0;
  } else {
    int id = 0;
    for (int x = 0; x < mtz->nxtal; x++)
      for (int s = 0; s < mtz->xtal[x]->nset; s++)
        if (mtz->xtal[x]->set[s]->setid > id) id = mtz->xtal[x]->set[s]->setid;
    set->setid = id + 1;
  }
  set->ncol = 0;
  zervarray_new_size_(&set->col, 20, sizeof(MTZCOL *));
  xtal->nset++;
  if (zervarray_size_(&xtal->set) < xtal->nset)
    zervarray_resize_(&xtal->set, xtal->nset + 4, sizeof(MTZSET *));
  xtal->set[xtal->nset - 1] = set;
  return set;
}

/* Sets values [from, to) of a column to the missing number. */
static void fill_missing(const MTZ *mtz, MTZCOL *col, int from, int to) {
  float missing = missing_value(mtz);
  for (int i = from; i < to; i++) col->values[i] = missing;
}

/* Appends an active column whose source is 0, meaning that it comes from no input file;
   fill_columns sets the source for columns it reads. In memory mode the values start as missing,
   with room for nref reflections, or for MTZ_DEFAULT_REFLECTIONS while nref is 0. A full dataset
   gives null. */
MTZCOL *MtzAddColumn(MTZ *mtz, MTZSET *set, const char *label, const char *type) {
  if (set->ncol == MTZ_MAX_COLUMNS_PER_SET) {
    puts("MtzAddColumn: No more columns! ");
    return NULL;
  }
  int nvalues = 0;
  if (mtz->reflections_in_memory) nvalues = mtz->nref ? mtz->nref : MTZ_DEFAULT_REFLECTIONS;
  MTZCOL *col = MtzMallocCol(mtz, nvalues);
  if (!col) {
    zerv_signal(MTZ_ERR(E_NOMEMORY), "MtzAddColumn", NULL);
    return NULL;
  }
  copy_name(col->label, label, MTZ_LABEL_LENGTH);
  copy_name(col->type, type, MTZ_TYPE_LENGTH);
  col->active = 1;
  col->source = 0;
  /* The range starts with its minimum above its maximum, so ordinary values replace both.
     zerv_lwrefl starts it afresh at reflection 1. */
  col->min = 1000000.0f;
  col->max = -1000000.0f;
  set->ncol++;
  if (zervarray_size_(&set->col) < set->ncol)
    zervarray_resize_(&set->col, set->ncol + 9, sizeof(MTZCOL *));
  set->col[set->ncol - 1] = col;
  if (col->values) fill_missing(mtz, col, 0, nvalues);
  return col;
}

int MtzToggleColumn(MTZCOL *col) {
  col->active = col->active ? 0 : 1;
  return col->active;
}

/* Keeps the column pointers themselves, and a null entry means no key at that level. zerv_lrsort
   turns them into column numbers when the header is written or listed. */
int MtzSetSortOrder(MTZ *mtz, MTZCOL *order[5]) {
  for (int i = 0; i < 5; i++) mtz->sort_order[i] = order[i];
  return 1;
}

/* ---- counts and indexing ---- */

int MtzNxtal(const MTZ *mtz) { return mtz->nxtal; }
/* The array accessors here return the live array, not a copy, and it may move when a child is
   added. The indexed ones use i without a check, so the caller keeps it from 0 to the count minus
   1. */
MTZXTAL **MtzXtals(MTZ *mtz) { return mtz->xtal; }
MTZXTAL *MtzIxtal(const MTZ *mtz, int i) { return mtz->xtal[i]; }
int MtzNsetsInXtal(const MTZXTAL *xtal) { return xtal->nset; }
MTZSET **MtzSetsInXtal(MTZXTAL *xtal) { return xtal->set; }
MTZSET *MtzIsetInXtal(const MTZXTAL *xtal, int i) { return xtal->set[i]; }
int MtzNcolsInSet(const MTZSET *set) { return set->ncol; }
MTZCOL **MtzColsInSet(MTZSET *set) { return set->col; }
MTZCOL *MtzIcolInSet(const MTZSET *set, int i) { return set->col[i]; }
char *MtzColType(MTZCOL *col) { return col->type; }
int MtzNref(const MTZ *mtz) { return mtz->nref; }
int MtzSpacegroupNumber(const MTZ *mtz) { return mtz ? mtz->symmetry.spacegroup_num : 0; }

/* Adds up the flags themselves, which gives a count only while active is 0 or 1, as MtzAddColumn
   and MtzToggleColumn leave it. */
int MtzNumActiveColsInSet(const MTZSET *set) {
  int n = 0;
  for (int c = 0; c < set->ncol; c++) n += set->col[c]->active;
  return n;
}

/* A nonzero source marks a column that came from the input file, so columns added by the program
   are left out. */
int MtzNumSourceColsInSet(const MTZSET *set) {
  int n = 0;
  for (int c = 0; c < set->ncol; c++) n += set->col[c]->source != 0;
  return n;
}

int MtzNbat(const MTZ *mtz) {
  int n = 0;
  for (const MTZBATCH *b = mtz->batch; b; b = b->next) n++;
  return n;
}

/* The first batch counted by the dataset counts: past the file batches when batches were
 * added after them. */
static const MTZBATCH *counted_batches(const MTZ *mtz) {
  /* With 3 file batches and 5 in the list, counting starts at the fourth. With only the 3 it
     starts at the first, so a file that was merely read still counts its own batches. */
  const MTZBATCH *b = mtz->batch;
  if (mtz->nbat_file > 0 && MtzNbat(mtz) > mtz->nbat_file)
    for (int i = 0; i < mtz->nbat_file; i++) b = b->next;
  return b;
}

int MtzNbatchesInSet(const MTZ *mtz, const MTZSET *set) {
  int n = 0;
  for (const MTZBATCH *b = counted_batches(mtz); b; b = b->next) n += b->dataset_id == set->setid;
  return n;
}

/* A dataset without active columns still counts when a counted batch belongs to it. Its names and
   cell then reach the header, where the batch's dataset id needs them. */
static int set_is_active(const MTZ *mtz, const MTZSET *set) {
  return MtzNumActiveColsInSet(set) > 0 || MtzNbatchesInSet(mtz, set) > 0;
}

int MtzNumActiveSetsInXtal(const MTZ *mtz, const MTZXTAL *xtal) {
  int n = 0;
  for (int s = 0; s < xtal->nset; s++) n += set_is_active(mtz, xtal->set[s]);
  return n;
}

int MtzNumActiveXtal(const MTZ *mtz) {
  int n = 0;
  /* The comparison gives 0 or 1, so a crystal counts once however many active datasets it has. */
  for (int x = 0; x < mtz->nxtal; x++) n += MtzNumActiveSetsInXtal(mtz, mtz->xtal[x]) > 0;
  return n;
}

int MtzNset(const MTZ *mtz) {
  int n = 0;
  for (int x = 0; x < mtz->nxtal; x++) n += mtz->xtal[x]->nset;
  return n;
}

int MtzNumActiveSet(const MTZ *mtz) {
  int n = 0;
  for (int x = 0; x < mtz->nxtal; x++) n += MtzNumActiveSetsInXtal(mtz, mtz->xtal[x]);
  return n;
}

int MtzNcol(const MTZ *mtz) {
  int n = 0;
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++) n += mtz->xtal[x]->set[s]->ncol;
  return n;
}

/* This count is also the width of an output record: zerv_lwrefl and MtzPut write this many reals
   per reflection, and NCOL announces it. */
int MtzNumActiveCol(const MTZ *mtz) {
  int n = 0;
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++) n += MtzNumActiveColsInSet(mtz->xtal[x]->set[s]);
  return n;
}

int MtzNumSourceCol(const MTZ *mtz) {
  int n = 0;
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++) n += MtzNumSourceColsInSet(mtz->xtal[x]->set[s]);
  return n;
}

/* ---- parents, paths and lookups ---- */

MTZSET *MtzColSet(const MTZ *mtz, const MTZCOL *col) {
  /* Parents are found by walking down from the root and comparing pointers, so a column that was
     removed from its dataset is not found. The result is then null, with a printed note. */
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++) {
      MTZSET *set = mtz->xtal[x]->set[s];
      for (int c = 0; c < set->ncol; c++)
        if (set->col[c] == col) return set;
    }
  puts("MtzColSet: no such column. ");
  return NULL;
}

MTZXTAL *MtzSetXtal(const MTZ *mtz, const MTZSET *set) {
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++)
      if (mtz->xtal[x]->set[s] == set) return mtz->xtal[x];
  puts("MtzSetXtal: no such dataset. ");
  return NULL;
}

/* The path is a new heap string that the caller frees, as MtzSetPath and path_matches do. */
char *MtzXtalPath(const MTZXTAL *xtal) { return zerv_utils_joinfilenames("", xtal->xname); }

char *MtzSetPath(const MTZ *mtz, const MTZSET *set) {
  MTZXTAL *xtal = MtzSetXtal(mtz, set);
  if (!xtal) return NULL;
  char *parent = MtzXtalPath(xtal);
  char *path = zerv_utils_joinfilenames(parent, set->dname);
  free(parent);
  return path;
}

char *MtzColPath(const MTZ *mtz, const MTZCOL *col) {
  MTZSET *set = MtzColSet(mtz, col);
  if (!set) return NULL;
  char *parent = MtzSetPath(mtz, set);
  char *path = zerv_utils_joinfilenames(parent, col->label);
  free(parent);
  return path;
}

static int count_slashes(const char *text) {
  int n = 0;
  for (; *text; text++) n += *text == '/';
  return n;
}

/* Length of the right-justified path without its terminator. */
static size_t rjust_length(const char *partial, int ncomponents) {
  int n = count_slashes(partial);
  size_t length = strlen(partial) + (n < ncomponents ? 1 : 0);
  if (ncomponents - n - 1 > 0) length += 2 * (size_t)(ncomponents - n - 1);
  return length;
}

int MtzRJustPath(char *path, const char *partial, int ncomponents) {
  int n = count_slashes(partial);
  path[0] = '\0';
  if (n < ncomponents) strcat(path, "/");
  for (int i = 0; i < ncomponents - n - 1; i++) strcat(path, "*/");
  strcat(path, partial);
  return 1;
}

int MtzPathMatch(const char *path_a, const char *path_b) {
  size_t i = 0, j = 0;
  while (path_a[i] && path_b[j]) {
    if (path_a[i] == path_b[j]) {
      i++;
      j++;
      continue;
    }
    if (path_a[i] != '*' && path_b[j] != '*') return 0;
    while (path_a[i] && path_a[i] != '/') i++;
    while (path_b[j] && path_b[j] != '/') j++;
  }
  return path_a[i] == path_b[j];
}

/* The pattern for a lookup, or 0 when the name does not fit the lookup's room. */
static int lookup_pattern(char pattern[PATH_ROOM], const char *name, int ncomponents) {
  /* The length is worked out before the pattern is built, because MtzRJustPath appends without
     knowing the size of its buffer. */
  if (!name || rjust_length(name, ncomponents) + 1 > PATH_ROOM) return 0;
  MtzRJustPath(pattern, name, ncomponents);
  return 1;
}

static int path_matches(char *candidate, const char *pattern) {
  /* Takes ownership of the candidate and frees it, which lets the lookups pass a freshly built
     path directly. A null candidate is no match. */
  int match = candidate && MtzPathMatch(candidate, pattern);
  free(candidate);
  return match;
}

MTZXTAL *MtzXtalLookup(const MTZ *mtz, const char *name) {
  char pattern[PATH_ROOM];
  /* The pattern has one component here, two for datasets and three for columns. The name may hold
     stars, and the first match in hierarchy order wins. */
  if (mtz->nxtal == 0 || !lookup_pattern(pattern, name, 1)) return NULL;
  for (int x = 0; x < mtz->nxtal; x++)
    if (path_matches(MtzXtalPath(mtz->xtal[x]), pattern)) return mtz->xtal[x];
  return NULL;
}

MTZSET *MtzSetLookup(const MTZ *mtz, const char *name) {
  char pattern[PATH_ROOM];
  if (mtz->nxtal == 0 || !lookup_pattern(pattern, name, 2)) return NULL;
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++)
      if (path_matches(MtzSetPath(mtz, mtz->xtal[x]->set[s]), pattern)) return mtz->xtal[x]->set[s];
  return NULL;
}

MTZCOL *MtzColLookup(const MTZ *mtz, const char *label) {
  char pattern[PATH_ROOM];
  if (mtz->nxtal == 0 || !lookup_pattern(pattern, label, 3)) return NULL;
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++) {
      MTZSET *set = mtz->xtal[x]->set[s];
      /* A new path is built for each candidate, and MtzColPath finds the parents by searching from
         the root, so the cost grows faster than the number of columns. Look up once and keep the
         pointer when working through reflections. */
      for (int c = 0; c < set->ncol; c++)
        if (path_matches(MtzColPath(mtz, set->col[c]), pattern)) return set->col[c];
    }
  return NULL;
}

/* ---- shared numeric helpers ---- */

int MtzHklcoeffs(const float cell[6], double coefficients[6]) {
  /* Cleared before the cell is checked, so a caller that goes on after a refused cell gets
     resolution 0 from MtzInd2reso and not leftovers. */
  for (int i = 0; i < 6; i++) coefficients[i] = 0.0;
  /* Edges and angles are both held to this limit, since a zero edge or angle would lead to a
     division by zero below. */
  for (int i = 0; i < 6; i++)
    if (cell[i] < 0.001f) {
      zerv_signal(MTZ_ERR(E_BADCELL), "MtzHklcoeffs", NULL);
      return 0;
    }
  double a = cell[0], b = cell[1], c = cell[2];
  double alpha = cell[3] * DEGREE, beta = cell[4] * DEGREE, gamma = cell[5] * DEGREE;
  /* Places a along x, b in the xy plane and c in the remaining direction. The vectors as, bs and
     cs below are the rows of the inverse of that upper triangular matrix, which are the reciprocal
     axes. */
  double ax = a, bx = b * cos(gamma), by = b * sin(gamma), cx = c * cos(beta);
  double cy = (b * c * cos(alpha) - cx * bx) / by;
  double cz = sqrt(c * c - cx * cx - cy * cy);
  double as[3] = {1.0 / ax, -bx / (ax * by), (bx * cy - cx * by) / (ax * by * cz)};
  double bs[3] = {0.0, 1.0 / by, -cy / (by * cz)};
  double cs[3] = {0.0, 0.0, 1.0 / cz};
#define DOT(u, v) ((u)[0] * (v)[0] + (u)[1] * (v)[1] + (u)[2] * (v)[2])
  /* Expands |h a* + k b* + l c*|^2 / 4: a mixed product occurs twice in the square, hence the
     division by 2 and not 4. For a cubic cell with edge 10, a* is 0.1 and the first coefficient
     0.01 / 4 = 0.0025. */
  coefficients[0] = DOT(as, as) / 4.0;
  coefficients[1] = DOT(as, bs) / 2.0;
  coefficients[2] = DOT(as, cs) / 2.0;
  coefficients[3] = DOT(bs, bs) / 4.0;
  coefficients[4] = DOT(bs, cs) / 2.0;
  coefficients[5] = DOT(cs, cs) / 4.0;
#undef DOT
  return 1;
}

double MtzInd2reso(const int hkl[3], const double coefficients[6]) {
  long double h = hkl[0], k = hkl[1], l = hkl[2];
  /* The factor 4 undoes the quarter in the coefficients, so the result is 1/d^2. Index 1 0 0 in a
     cubic cell with edge 10 gives 4 x 0.0025 = 0.01. */
  long double s = 4.0L * (h * h * coefficients[0] + h * k * coefficients[1] + h * l * coefficients[2] +
                          k * k * coefficients[3] + k * l * coefficients[4] + l * l * coefficients[5]);
  /* Rounded to float so that the result compares consistently with the limits, which are stored as
     floats. */
  return (double)(float)s;
}

/* Finds the index columns by type H and the first letter of the label; a later match replaces an
   earlier one. The crystal and dataset come from the H column alone, and the positions of K and L
   are then used within that dataset. Without a match the defaults 0, 0 and 0, 1, 2 remain, so
   callers check them against the real counts before use. */
int MtzFindInd(const MTZ *mtz, int *crystal_index, int *dataset_index, int column_index[3]) {
  *crystal_index = 0;
  *dataset_index = 0;
  column_index[0] = 0;
  column_index[1] = 1;
  column_index[2] = 2;
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++) {
      const MTZSET *set = mtz->xtal[x]->set[s];
      for (int c = 0; c < set->ncol; c++) {
        const MTZCOL *col = set->col[c];
        if (col->type[0] != 'H') continue;
        if (col->label[0] == 'H') {
          *crystal_index = x;
          *dataset_index = s;
          column_index[0] = c;
        } else if (col->label[0] == 'K') {
          column_index[1] = c;
        } else if (col->label[0] == 'L') {
          column_index[2] = c;
        }
      }
    }
  return 1;
}

/* A NaN never compares equal, even to itself, so that flag needs its own test. A numeric flag is
   matched exactly, without a tolerance. */
int zerv_ismnf(const MTZ *mtz, float value) {
  if (strncmp(mtz->missing_number_flag.text, "NAN", 3) == 0) {
    NumberWord w;
    w.f = value;
    return zerv_utils_isnan(&w);
  }
  return value == mtz->missing_number_flag.value;
}

/* Turns the sort column pointers into numbers counted from 1 over the hierarchy, active or not.
   With 3 columns in the first dataset, the second column of the next one is 5. A key of 0 means no
   sort column at that level, or one no longer in the hierarchy. */
int zerv_lrsort(const MTZ *mtz, int keys[5]) {
  for (int k = 0; k < 5; k++) {
    keys[k] = 0;
    if (!mtz->sort_order[k]) continue;
    int number = 0;
    for (int x = 0; x < mtz->nxtal && !keys[k]; x++)
      for (int s = 0; s < mtz->xtal[x]->nset && !keys[k]; s++) {
        const MTZSET *set = mtz->xtal[x]->set[s];
        for (int c = 0; c < set->ncol; c++) {
          number++;
          if (set->col[c] == mtz->sort_order[k]) {
            keys[k] = number;
            break;
          }
        }
      }
  }
  return 1;
}

/* ---- writing ---- */

/* The file name itself, or the value of the environment variable of that name. */
static char *resolve_name(const char *name) {
  /* An environment variable of that name takes precedence over the name itself. The result is a
     heap copy either way, so the caller can free it without knowing which was used. */
  const char *value = getenv(name);
  const char *use = value ? value : name;
  size_t length = strlen(use);
  char *copy = (char *)zerv_utils_malloc(length + 1);
  memcpy(copy, use, length + 1);
  return copy;
}

/* Creates the file with its preamble: the identifier in word 1, a provisional header position in
   word 2 and the machine stamp. It returns with the file in real mode at the first reflection,
   which is where zerv_lwrefl and MtzPut start writing. A null name gives null without an error
   signal. */
Zerv_File *MtzOpenForWrite(const char *name) {
  if (!name) return NULL;
  char *filename = resolve_name(name);
  Zerv_File *file = zerv_file_open(filename, ZERV_FILE_READWRITE | ZERV_FILE_TRUNCATE);
  if (!file) {
    zerv_signal(MTZ_ERR(E_CANTOPEN), "MtzOpenForWrite", NULL);
    free(filename);
    return NULL;
  }
  zerv_file_setmode(file, ZERV_BYTE);
  zerv_file_writechar(file, (const uint8_t *)"MTZ ", 4);
  /* The header position is an integer word, written in the file's integer format. */
  const int32_t placeholder = 21;
  zerv_file_setmode(file, ZERV_INT32);
  zerv_file_writeint(file, (const uint8_t *)&placeholder, 1);
  zerv_file_setmode(file, ZERV_FLOAT32);
  zerv_file_setstamp(file, 2);
  zerv_file_warch(file);
  /* In real mode the offset counts 4-byte words, so this is byte 80, the start of word 21. The
     placeholder 21 above is that same word counted from 1, the header position of a file without
     reflections. */
  zerv_file_seek(file, 20, SEEK_SET);
  free(filename);
  return file;
}

/* Writes one full record whatever the text: it stops at length or the terminator and fills the
   rest with blanks. The reader takes the header in steps of this size, so one short record would
   shift those after it. */
int MtzWhdrLine(Zerv_File *file, int length, const char *text) {
  char record[MTZ_RECORD_LENGTH];
  int n = 0;
  if (length > MTZ_RECORD_LENGTH) length = MTZ_RECORD_LENGTH;
  for (; n < length && text[n]; n++) record[n] = text[n];
  for (; n < MTZ_RECORD_LENGTH; n++) record[n] = ' ';
  return zerv_file_writechar(file, (const uint8_t *)record, MTZ_RECORD_LENGTH);
}

int MtzWrefl(Zerv_File *file, int ncol, const float values[]) {
  if (!file) {
    zerv_signal(MTZ_ERR(E_NULLFILE), "MtzWrefl", NULL);
    return 0;
  }
  /* Counts items in the file's current mode, so the file must be in real mode, as MtzOpenForWrite
     leaves it. The result is the number of items written, for the caller to compare with ncol. */
  return zerv_file_write(file, (const uint8_t *)values, ncol);
}

/* Miller indices are held as reals; anything that is not a whole number in range counts as 0. */
static int index_of(float value) { return fabsf(value) < 2.0e9f ? (int)value : 0; }

static void widen_resolution(MTZ *mtz, MTZXTAL *xtal, double reso) {
  /* Drops zero and, by the negated test, NaN. Index 0 0 0 and a crystal without a usable cell both
     give 0, which would otherwise become the minimum. */
  if (!(reso > 0.0)) return;
  float r = (float)reso;
  if (r < xtal->resmin) xtal->resmin = r;
  if (r > xtal->resmax) xtal->resmax = r;
  if (r < mtz->out_resmin) mtz->out_resmin = r;
  if (r > mtz->out_resmax) mtz->out_resmax = r;
}

/* Every column of the hierarchy holds at least n values; new ones are missing. */
static void ensure_values(MTZ *mtz, int n) {
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++) {
      MTZSET *set = mtz->xtal[x]->set[s];
      for (int c = 0; c < set->ncol; c++) {
        MTZCOL *col = set->col[c];
        /* A column made while reflections were kept in the file has no array yet. */
        if (!col->values) zervarray_new_(&col->values);
        int size = zervarray_size_(&col->values);
        if (size >= n) continue;
        zervarray_resize_(&col->values, n, sizeof(float));
        /* Only the part from the old size on is filled, so values already stored survive the
           growth. */
        fill_missing(mtz, col, size, n);
      }
    }
}

/* Widest record, in reals, that is held on the stack; a wider one goes to the heap for the length
   of the call. */
#define RECORD_ROOM 256

/* Room for one record: on the stack for ordinary widths. */
typedef struct {
  float local[RECORD_ROOM];
  float *values;
} RecordRoom;

static float *record_room(RecordRoom *room, int ncol) {
  /* release_room recognises heap room by comparing values with local, and values may point into
     the structure itself. A RecordRoom must therefore not be copied once this has run. */
  room->values = ncol <= RECORD_ROOM ? room->local : (float *)zerv_utils_malloc((size_t)ncol * sizeof(float));
  return room->values;
}

static void release_room(RecordRoom *room) {
  if (room->values != room->local) free(room->values);
}

/* Takes one reflection, refno counting from 1. In memory mode the values go to index refno - 1 of
   their columns. In file mode a whole record is written at the current position, so refno does not
   place it and reflections must come in order. Null entries in columns are passed over. It returns
   0 for a refno below 1 or a failed write. */
int zerv_lwrefl(MTZ *mtz, const float values[], MTZCOL *columns[], int ncol, int refno) {
  if (refno < 1) return 0;
  /* Columns the caller did not pass grow too, so that row refno exists across the hierarchy and
     reads as missing there. */
  if (mtz->reflections_in_memory && refno > mtz->nref) ensure_values(mtz, refno);
  for (int i = 0; i < ncol; i++) {
    MTZCOL *col = columns[i];
    if (!col) continue;
    if (mtz->reflections_in_memory) col->values[refno - 1] = values[i];
    /* Reflection 1 restarts the column's range with values that the first number replaces. If only
       missing numbers follow, they remain, and write_columns turns them into 0. */
    if (refno == 1) {
      col->min = FLT_MAX;
      col->max = -FLT_MAX;
    }
    if (!zerv_ismnf(mtz, values[i])) {
      if (values[i] < col->min) col->min = values[i];
      if (values[i] > col->max) col->max = values[i];
    }
  }
  if (!mtz->reflections_in_memory) {
    int nactive = MtzNumActiveCol(mtz);
    RecordRoom room;
    float *record = record_room(&room, nactive > 0 ? nactive : 1);
    float missing = missing_value(mtz);
    int place = 0;
    /* The record follows the hierarchy order, the same walk that write_columns and MtzPut make.
       The COLUMN records name columns by their order, so a different walk here would put values
       under the wrong labels. */
    for (int x = 0; x < mtz->nxtal; x++)
      for (int s = 0; s < mtz->xtal[x]->nset; s++) {
        const MTZSET *set = mtz->xtal[x]->set[s];
        for (int c = 0; c < set->ncol; c++) {
          const MTZCOL *col = set->col[c];
          if (!col->active) continue;
          float value = missing; /* a column the caller did not give */
          /* Values are matched to columns by pointer, so the caller may pass them in another order
             than the record has. */
          for (int k = 0; k < ncol; k++)
            if (columns[k] == col) {
              value = values[k];
              break;
            }
          record[place++] = value;
        }
      }
    int written = MtzWrefl(mtz->output_file, nactive, record);
    release_room(&room);
    /* Leaves before nref is raised, so the failed reflection is not counted in the header. */
    if (written != nactive) return 0;

    int hkl[3] = {0, 0, 0};
    /* Three leading columns of type H are taken as h, k, l in that order, whatever their labels.
       Otherwise the index columns are looked up in the hierarchy and their values picked out of
       those passed; an index that was not passed stays 0. */
    if (ncol >= 3 && columns[0] && columns[1] && columns[2] && columns[0]->type[0] == 'H' &&
        columns[1]->type[0] == 'H' && columns[2]->type[0] == 'H') {
      for (int j = 0; j < 3; j++) hkl[j] = index_of(values[j]);
    } else {
      int ix, is, ic[3];
      MtzFindInd(mtz, &ix, &is, ic);
      if (ix < mtz->nxtal && is < mtz->xtal[ix]->nset) {
        const MTZSET *set = mtz->xtal[ix]->set[is];
        for (int j = 0; j < 3; j++) {
          if (ic[j] >= set->ncol) continue;
          for (int k = 0; k < ncol; k++)
            if (columns[k] && columns[k] == set->col[ic[j]]) {
              hkl[j] = index_of(values[k]);
              break;
            }
        }
      }
    }
    /* In file mode the values are gone once written, so the limits must be widened now. In memory
       mode MtzPut works them out from the columns instead. */
    for (int x = 0; x < mtz->nxtal; x++) {
      MTZXTAL *xtal = mtz->xtal[x];
      if (!(xtal->cell[0] > 0.001f)) continue;
      double coefficients[6];
      MtzHklcoeffs(xtal->cell, coefficients);
      widen_resolution(mtz, xtal, MtzInd2reso(hkl, coefficients));
    }
  }
  if (refno > mtz->nref) mtz->nref = refno;
  return 1;
}

/* Where each field of a batch structure lives in the integer and real words of a batch record. */
typedef struct {
  /* Ties a run of count consecutive ints or floats in MTZBATCH to the words starting at slot. The
     slot counts within the integer words or within the real words, not over the whole record. */
  size_t offset;
  int slot, count;
} BatchField;

/* Integer words 0 to 2 are left out because they hold the sizes of the record, which
   write_batch_record and zerv_lrbat fill in. */
static const BatchField kBatchInts[] = {
    {offsetof(MTZBATCH, orientation_type), 3, 1}, {offsetof(MTZBATCH, cell_fix_flags), 4, 6},
    {offsetof(MTZBATCH, misset_flag), 10, 1},     {offsetof(MTZBATCH, nearest_axis), 11, 1},
    {offsetof(MTZBATCH, crystal_number), 12, 1},  {offsetof(MTZBATCH, mosaicity_flag), 13, 1},
    {offsetof(MTZBATCH, data_type), 14, 1},       {offsetof(MTZBATCH, scan_axis), 15, 1},
    {offsetof(MTZBATCH, nbscale), 16, 1},         {offsetof(MTZBATCH, naxes), 17, 1},
    {offsetof(MTZBATCH, beam_flag), 18, 1},       {offsetof(MTZBATCH, ndetectors), 19, 1},
    {offsetof(MTZBATCH, dataset_id), 20, 1},
};

/* Words 48-58, 68-79 and 91-110 have no field; they go out as zero and are ignored on reading. A
   new entry must not overlap an existing run or the detector words from 111 on. */
static const BatchField kBatchReals[] = {
    {offsetof(MTZBATCH, cell), 0, 6},          {offsetof(MTZBATCH, orientation_matrix), 6, 9},
    {offsetof(MTZBATCH, misset_angles), 15, 6}, {offsetof(MTZBATCH, crystal_data), 21, 12},
    {offsetof(MTZBATCH, datum_angles), 33, 3}, {offsetof(MTZBATCH, phi_start), 36, 1},
    {offsetof(MTZBATCH, phi_end), 37, 1},      {offsetof(MTZBATCH, scan_vector), 38, 3},
    {offsetof(MTZBATCH, time_start), 41, 1},   {offsetof(MTZBATCH, time_stop), 42, 1},
    {offsetof(MTZBATCH, scale), 43, 1},        {offsetof(MTZBATCH, bfactor), 44, 1},
    {offsetof(MTZBATCH, scale_sd), 45, 1},     {offsetof(MTZBATCH, bfactor_sd), 46, 1},
    {offsetof(MTZBATCH, phi_range), 47, 1},    {offsetof(MTZBATCH, axis_vectors), 59, 9},
    {offsetof(MTZBATCH, beam_ideal), 80, 3},   {offsetof(MTZBATCH, beam_tilted), 83, 3},
    {offsetof(MTZBATCH, wavelength), 86, 1},   {offsetof(MTZBATCH, dispersion), 87, 1},
    {offsetof(MTZBATCH, dispersion2), 88, 1},  {offsetof(MTZBATCH, divergence), 89, 2},
};

/* Copies the batch fields into the record words (to_array) or out of them; each detector has six
   reals from word 111 on: distance, swing and the four pixel limits. */
static void map_batch(MTZBATCH *batch, int *integers, float *reals, int to_array, int detectors) {
  /* One table serves both directions, so a field added there is read and written alike. Only the
     source side is read and only the other side written, which is what lets callers cast away
     const on the side they pass as source. */
  for (size_t f = 0; f < sizeof kBatchInts / sizeof kBatchInts[0]; f++) {
    int *field = (int *)((char *)batch + kBatchInts[f].offset);
    int *word = integers + kBatchInts[f].slot;
    for (int k = 0; k < kBatchInts[f].count; k++) {
      if (to_array)
        word[k] = field[k];
      else
        field[k] = word[k];
    }
  }
  for (size_t f = 0; f < sizeof kBatchReals / sizeof kBatchReals[0]; f++) {
    float *field = (float *)((char *)batch + kBatchReals[f].offset);
    float *word = reals + kBatchReals[f].slot;
    for (int k = 0; k < kBatchReals[f].count; k++) {
      if (to_array)
        word[k] = field[k];
      else
        field[k] = word[k];
    }
  }
  for (int d = 0; d < detectors; d++) {
    /* Detector 0 takes words 111-116 and detector 1 words 117-122. The four pixel limits run
       through the second index first. */
    float *fields[6] = {&batch->detector_distance[d], &batch->detector_swing[d],
                        &batch->pixel_limits[d][0][0], &batch->pixel_limits[d][0][1],
                        &batch->pixel_limits[d][1][0], &batch->pixel_limits[d][1][1]};
    for (int k = 0; k < 6; k++) {
      if (to_array)
        reals[111 + 6 * d + k] = *fields[k];
      else
        *fields[k] = reals[111 + 6 * d + k];
    }
  }
}

/* Both arrays are cleared first, so words without a field and those of absent detectors go out as
   0. At most two detectors are copied, as a batch holds no more, and a negative count copies none.
   A null batch gives 0 and leaves the arrays alone. */
int MtzBatchToArray(const MTZBATCH *batch, int integers[MTZ_BATCH_INTS], float reals[MTZ_BATCH_REALS]) {
  if (!batch) return 0;
  memset(integers, 0, MTZ_BATCH_INTS * sizeof(int));
  memset(reals, 0, MTZ_BATCH_REALS * sizeof(float));
  map_batch((MTZBATCH *)batch, integers, reals, 1, batch->ndetectors < 2 ? batch->ndetectors : 2);
  return 1;
}

/* Merges two sorted runs; on equal numbers the first run's batch comes first. */
static MTZBATCH *merge_runs(MTZBATCH *a, MTZBATCH *b) {
  /* The local head gives the tail something to link to, so the first batch needs no special case;
     only its next pointer is used. */
  MTZBATCH head, *tail = &head;
  while (a && b) {
    if (b->number < a->number) {
      tail->next = b;
      b = b->next;
    } else {
      tail->next = a;
      a = a->next;
    }
    tail = tail->next;
  }
  /* One run is used up, and the rest of the other is already in order and linked, so it is
     attached whole. */
  tail->next = a ? a : b;
  return head.next;
}

/* Sorts by batch number by relinking the list, so the batches stay where they are in memory but
   the head may change; the caller must use the returned head. Batches with equal numbers keep
   their order. The count n only limits the check for an already sorted list, which comes back
   untouched. */
MTZBATCH *sort_batches(MTZBATCH *list, int n) {
  const MTZBATCH *b = list;
  int sorted = 1;
  for (int i = 0; i < n && b && b->next; i++, b = b->next)
    if (b->next->number < b->number) {
      sorted = 0;
      break;
    }
  if (sorted) return list;
  if (verbose()) puts("\n Note: Sorting batch headers prior to writing to file... \n");
  /* Bottom-up merge sort: runs of 1, 2, 4, ... merged pairwise until one merge is left. */
  for (size_t width = 1;; width *= 2) {
    MTZBATCH *rest = list, *merged = NULL, *merged_tail = NULL;
    int merges = 0;
    while (rest) {
      MTZBATCH *a = rest, *cut = rest;
      /* Cuts off up to width batches as the first run, and then up to width more as the second,
         which is empty when the list runs out. Both ends are set to null, since merge_runs works
         until a null pointer. */
      for (size_t i = 1; i < width && cut->next; i++) cut = cut->next;
      MTZBATCH *bhead = cut->next;
      cut->next = NULL;
      MTZBATCH *bcut = bhead;
      for (size_t i = 1; bcut && i < width && bcut->next; i++) bcut = bcut->next;
      rest = bcut ? bcut->next : NULL;
      if (bcut) bcut->next = NULL;
      MTZBATCH *run = merge_runs(a, bhead);
      merges++;
      if (merged_tail)
        merged_tail->next = run;
      else
        merged = run;
      /* Walks to the end of the merged run, so that the next one is attached behind it and not in
         its middle. */
      for (merged_tail = run; merged_tail->next; merged_tail = merged_tail->next) {
      }
    }
    list = merged;
    /* A pass with a single merge has joined the whole list. For 3, 1, 2, width 1 gives the runs 1
       3 and 2 in two merges, and width 2 gives 1 2 3 in one. */
    if (merges <= 1) return list;
  }
}

/* Puts the new lines before the old ones, without their leading blanks, and drops blank lines. It
   returns the total number of lines kept. */
int MtzAddHistory(MTZ *mtz, const char lines[][MTZ_RECORD_LENGTH], int nlines) {
  if (nlines < 0) nlines = 0;
  /* Sized as if no new line were blank; kept then tells how much of the room is used. */
  char *block = MtzCallocHist(nlines + mtz->history_lines);
  int kept = 0;
  for (int i = 0; i < nlines; i++) {
    int start = 0;
    while (start < MTZ_RECORD_LENGTH && lines[i][start] == ' ') start++;
    if (start == MTZ_RECORD_LENGTH) continue;
    /* A line moved left leaves zeros at its end, as the block starts zeroed. write_tail stops at
       the first zero, and MtzWhdrLine pads with blanks from there. */
    memcpy(block + (size_t)kept * MTZ_RECORD_LENGTH, lines[i] + start, (size_t)(MTZ_RECORD_LENGTH - start));
    kept++;
  }
  if (mtz->history_lines > 0)
    memcpy(block + (size_t)kept * MTZ_RECORD_LENGTH, mtz->history,
           (size_t)mtz->history_lines * MTZ_RECORD_LENGTH);
  MtzFreeHist(mtz->history);
  mtz->history = block;
  mtz->history_lines += kept;
  return mtz->history_lines;
}

/* Removes one row, index counting from 0 whereas refno counts from 1. The same index goes from the
   value array of each column that reaches it, and the later values move up in order, which keeps
   the rows aligned. In file mode, or with an index out of range, nothing happens and the result is
   still 1. */
int MtzDeleteRefl(MTZ *mtz, int index) {
  if (!mtz->reflections_in_memory || index < 0 || index >= mtz->nref) return 1;
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++) {
      MTZSET *set = mtz->xtal[x]->set[s];
      for (int c = 0; c < set->ncol; c++)
        if (set->col[c]->values && index < zervarray_size_(&set->col[c]->values))
          zervarray_delete_ordered_(&set->col[c]->values, index, sizeof(float));
    }
  mtz->nref--;
  return 1;
}

/* ---- the header ---- */

typedef struct {
  /* The buffer is larger than a record so that a wide number cannot overrun it while formatting;
     the record itself is cut to length afterwards. */
  Zerv_File *file;
  char text[256];
} HeaderWriter;

/* The result of the write is not passed on here. MtzPut asks file_failed once after the whole
   header, so a failed record is still noticed. */
static void record(HeaderWriter *w, int length) { MtzWhdrLine(w->file, length, w->text); }

/* Formats into the writer's buffer and writes the first length characters as one blank-padded
   record. The length is the width of the format, so a change to a format needs a matching length
   or its end is cut off. */
#define RECORD(w, length, ...)                                   \
  do {                                                           \
    zerv_c_snprintf((w)->text, sizeof (w)->text, __VA_ARGS__);   \
    record((w), (length));                                       \
  } while (0)

/* The cell of the CELL record: the first crystal other than the base with an active dataset
 * and a cell, copied into the base; else the base crystal's; null without a base. */
static const float *header_cell(MTZ *mtz) {
  MTZXTAL *base = MtzXtalLookup(mtz, "HKL_base");
  for (int x = 0; x < mtz->nxtal; x++) {
    MTZXTAL *xtal = mtz->xtal[x];
    if (strcmp(xtal->xname, "HKL_base") == 0 || MtzNumActiveSetsInXtal(mtz, xtal) == 0 ||
        !(xtal->cell[0] > 0.001f))
      continue;
    /* This changes the hierarchy while it is being written: the base takes over the cell, so that
       its DCELL record agrees with the CELL record. header_cell must therefore run before
       write_datasets. */
    if (base) memcpy(base->cell, xtal->cell, sizeof base->cell);
    return xtal->cell;
  }
  return base ? base->cell : NULL;
}

/* Works out the crystals' limits again from the stored indices, so that rows changed or deleted
   since reading are accounted for. It reads the value arrays and is called only in memory mode. A
   crystal whose cell is refused keeps the empty limits set here. */
static void recompute_resolution(MTZ *mtz) {
  int ix, is, ic[3];
  MtzFindInd(mtz, &ix, &is, ic);
  /* MtzFindInd returns its defaults when there are no index columns, so the crystal, dataset and
     column positions are checked before they are used. */
  const MTZSET *hset = ix < mtz->nxtal && is < mtz->xtal[ix]->nset ? mtz->xtal[ix]->set[is] : NULL;
  int have_indices = hset && ic[0] < hset->ncol && ic[1] < hset->ncol && ic[2] < hset->ncol;
  for (int x = 0; x < mtz->nxtal; x++) {
    MTZXTAL *xtal = mtz->xtal[x];
    xtal->resmax = 0.0f;
    xtal->resmin = 100.0f;
    double coefficients[6];
    if (!MtzHklcoeffs(xtal->cell, coefficients) || !have_indices) continue;
    for (int r = 0; r < mtz->nref; r++) {
      int hkl[3];
      for (int j = 0; j < 3; j++) hkl[j] = index_of(hset->col[ic[j]]->values[r]);
      widen_resolution(mtz, xtal, MtzInd2reso(hkl, coefficients));
    }
  }
}

static void write_symmetry(HeaderWriter *w, const MTZ *mtz) {
  const MTZSYMM *sym = &mtz->symmetry;
  /* A structure whose symmetry was never set has no lattice letter: no SYMINF record. */
  if (sym->lattice_type != '\0') {
    char name[MTZ_SPACEGROUP_NAME_LENGTH + 3];
    int length = (int)strnlen(sym->spacegroup_name, MTZ_SPACEGROUP_NAME_LENGTH);
    while (length > 0 && sym->spacegroup_name[length - 1] == ' ') length--;
    /* The quotes keep a name with inner blanks together as one token for the reader, which counts
       the tokens of this record. They and the terminator are the 3 extra characters of name. */
    snprintf(name, sizeof name, "'%.*s'", length, sym->spacegroup_name);
    /* A blank point-group name would leave the record a token short, which no reader takes: it
     * is written as an empty quoted name, read back as empty. */
    const char *pointgroup = sym->pointgroup_name;
    int blank = 1;
    for (int i = 0; i < MTZ_POINTGROUP_NAME_LENGTH && pointgroup[i]; i++)
      if (pointgroup[i] != ' ') blank = 0;
    RECORD(w, 50, "SYMINF %3d %2d %c %5d %22s %5s", sym->nsym, sym->nsym_primitive, sym->lattice_type,
           sym->spacegroup_num, name, blank ? "''" : pointgroup);
  }
  /* The count may come from a caller, but the operators are an array of MTZ_MAX_SYMOPS. */
  int nsym = sym->nsym < MTZ_MAX_SYMOPS ? sym->nsym : MTZ_MAX_SYMOPS;
  for (int i = 0; i < nsym; i++) {
    char op[75];
    /* The text gets 74 characters and the last byte is kept for the terminator. With "SYMM " in
       front that makes the 79 characters of the record. */
    mat4_to_symop(op, op + 74, (const float(*)[4])sym->symop[i]);
    op[74] = '\0';
    RECORD(w, 79, "SYMM %74s", op);
  }
}

/* Writes one COLUMN record per active column, in the same walk as the reflection records, because
   the reader gives the n-th record the n-th value of a row. */
static void write_columns(HeaderWriter *w, MTZ *mtz) {
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++) {
      MTZSET *set = mtz->xtal[x]->set[s];
      for (int c = 0; c < set->ncol; c++) {
        MTZCOL *col = set->col[c];
        if (!col->active) continue;
        if (col->type[0] == '\0') {
          if (verbose()) printf("From MtzPut: column type for %s is not set, assume type R\n", col->label);
          /* A reader needs a type token, so an unset type becomes R, in the hierarchy as well as
             in the file. */
          strcpy(col->type, "R");
        }
        /* Limits that still have their starting values mean that no number was seen; the range is
           then written as 0 to 0. */
        if (col->min == FLT_MAX) col->min = 0.0f;
        if (col->max == -FLT_MAX) col->max = 0.0f;
        /* In memory the label has no slash, because lookups split paths at slashes. The file gets
           the slash back, and fill_columns reverses this on reading. */
        const char *label = col->type[0] == 'Y' && strcmp(col->label, "M_ISYM") == 0 ? "M/ISYM" : col->label;
        int at = zerv_c_snprintf(w->text, sizeof w->text, "COLUMN %-30s ", label);
        /* The label part takes 38 characters and the rest 42, which fills the 80-character record.
           The limit of 200 leaves the second part 56 bytes of the buffer whatever the first one
           returned. */
        if (at < 0 || at > 200) at = 200;
        zerv_c_snprintf(w->text + at, sizeof w->text - (size_t)at, "%c %17.4f %17.4f %4d", col->type[0],
                        col->min, col->max, set->setid);
        record(w, 80);
      }
    }
}

/* The count and the loop use the same test of activity, so NDIF agrees with the groups that
   follow. PROJECT must come first in a group: it is the record at which the reader moves on to the
   next dataset, and CRYSTAL, DATASET, DCELL and DWAVEL then apply to it. */
static void write_datasets(HeaderWriter *w, const MTZ *mtz) {
  RECORD(w, 13, "NDIF %8d", MtzNumActiveSet(mtz));
  for (int x = 0; x < mtz->nxtal; x++) {
    const MTZXTAL *xtal = mtz->xtal[x];
    for (int s = 0; s < xtal->nset; s++) {
      const MTZSET *set = xtal->set[s];
      if (!set_is_active(mtz, set)) continue;
      RECORD(w, 80, "PROJECT %7d %-64s", set->setid, xtal->pname);
      RECORD(w, 80, "CRYSTAL %7d %-64s", set->setid, xtal->xname);
      RECORD(w, 80, "DATASET %7d %-64s", set->setid, set->dname);
      RECORD(w, 76, "DCELL   %7d %10.4f%10.4f%10.4f%10.4f%10.4f%10.4f", set->setid, xtal->cell[0],
             xtal->cell[1], xtal->cell[2], xtal->cell[3], xtal->cell[4], xtal->cell[5]);
      RECORD(w, 26, "DWAVEL  %7d %10.5f", set->setid, set->wavelength);
    }
  }
}

/* The batches the file gets: those added after the file batches (sorted and relinked in
 * place), or all of them when none was added. */
static MTZBATCH *batches_to_write(MTZ *mtz, int *count) {
  int total = MtzNbat(mtz);
  *count = 0;
  if (total == 0) return NULL;
  /* With 3 batches from the file and 5 in the list, the last 2 are written. They are cut off
     behind the third, sorted and linked back, since sorting may give the run a new head. */
  if (total > mtz->nbat_file) {
    MTZBATCH *last_file = NULL;
    MTZBATCH *rest = mtz->batch;
    for (int i = 0; i < mtz->nbat_file; i++) {
      last_file = rest;
      rest = rest->next;
    }
    *count = total - mtz->nbat_file;
    rest = sort_batches(rest, *count);
    if (last_file)
      last_file->next = rest;
    else
      mtz->batch = rest;
    return rest;
  }
  *count = total;
  return mtz->batch;
}

/* Writes the binary part of a batch: the integer words, then the real words. The first three
   integers tell the sizes of the record. The file is left in byte mode, which the character
   records after it and the final seek in MtzPut rely on. */
static int write_batch_record(Zerv_File *file, const MTZBATCH *batch) {
  int32_t integers[MTZ_BATCH_INTS];
  float reals[MTZ_BATCH_REALS];
  int ints[MTZ_BATCH_INTS];
  MtzBatchToArray(batch, ints, reals);
  ints[0] = MTZ_BATCH_WORDS;
  ints[1] = MTZ_BATCH_INTS;
  ints[2] = MTZ_BATCH_REALS;
  for (int i = 0; i < MTZ_BATCH_INTS; i++) integers[i] = ints[i];
  /* Integers as integers and reals as reals, so a foreign file format converts each right. */
  zerv_file_setmode(file, ZERV_INT32);
  int ok = zerv_file_writeint(file, (const uint8_t *)integers, MTZ_BATCH_INTS) == MTZ_BATCH_INTS;
  zerv_file_setmode(file, ZERV_FLOAT32);
  ok = ok && zerv_file_writefloat(file, (const uint8_t *)reals, MTZ_BATCH_REALS) == MTZ_BATCH_REALS;
  zerv_file_setmode(file, ZERV_BYTE);
  return ok;
}

/* Writes what follows the END record. The order for a batch, its BH record, title, numbers and
   axis labels, is the one read_batch takes them in, with no keyword check between the parts. */
static void write_tail(HeaderWriter *w, MTZ *mtz, MTZBATCH *batches, int nbatches) {
  if (mtz->history_lines > 0) {
    /* The count field holds three digits: a longer history keeps its first 999 lines. */
    int lines = mtz->history_lines < 999 ? mtz->history_lines : 999;
    /* The reader takes exactly this many records as history, so the count and the loop below must
       agree. */
    RECORD(w, 11, "MTZHIST %3d", lines);
    for (int i = 0; i < lines; i++) {
      const char *line = mtz->history + (size_t)i * MTZ_RECORD_LENGTH;
      MtzWhdrLine(w->file, (int)strnlen(line, MTZ_RECORD_LENGTH), line);
    }
  }
  if (!batches) return;
  RECORD(w, 7, "MTZBATS");
  const MTZBATCH *b = batches;
  for (int i = 0; i < nbatches && b; i++, b = b->next) {
    /* read_batch uses the last two sizes to know how many integers and reals to read, and the
       batch number comes from this record alone, as the binary part does not hold it. */
    RECORD(w, 35, "BH %8d%8d%8d%8d", b->number, MTZ_BATCH_WORDS, MTZ_BATCH_INTS, MTZ_BATCH_REALS);
    RECORD(w, 76, "TITLE %.70s", b->title);
    write_batch_record(w->file, b);
    RECORD(w, 29, "BHCH %8.8s%8.8s%8.8s", b->axis_labels[0], b->axis_labels[1], b->axis_labels[2]);
  }
}

static int file_failed(Zerv_File *file) {
  /* Flushing first brings out write errors that would otherwise stay hidden in the buffer. Both
     the file layer's status and the stream's own error flag are then looked at. */
  zerv_file_flush(file);
  return zerv_file_status(file) != 0 || (file->stream && ferror(file->stream));
}

/* Writes the whole file and returns 1 only if the data reached it. An output file that is already
   open is used and left open, as in file mode, where zerv_lwrefl has already written the rows;
   otherwise the named file is opened and closed here. Reflections come first, then the header, and
   its position last, when the size of the table is known. */
int MtzPut(MTZ *mtz, const char *name) {
  Zerv_File *file = mtz->output_file;
  int opened = 0;
  if (!file) {
    file = MtzOpenForWrite(name);
    if (!file) return 0;
    opened = 1;
  }
  int ok = 1;
  int nactive = MtzNumActiveCol(mtz);

  if (mtz->reflections_in_memory && nactive > 0) {
    float *row = (float *)zerv_utils_malloc((size_t)nactive * sizeof(float));
    /* Stops at the first short row. A column without an array, or with one too short for row r,
       contributes the missing number, so the rows keep their full width. */
    for (int r = 0; r < mtz->nref && ok; r++) {
      int place = 0;
      for (int x = 0; x < mtz->nxtal; x++)
        for (int s = 0; s < mtz->xtal[x]->nset; s++) {
          const MTZSET *set = mtz->xtal[x]->set[s];
          for (int c = 0; c < set->ncol; c++)
            if (set->col[c]->active)
              row[place++] = set->col[c]->values && r < zervarray_size_(&set->col[c]->values)
                                 ? set->col[c]->values[r]
                                 : missing_value(mtz);
        }
      ok = MtzWrefl(file, nactive, row) == nactive;
    }
    free(row);
  }

  if (ok) {
    HeaderWriter w;
    w.file = file;
    /* The header is text, and byte mode also makes the later seek to word 2 count in bytes. */
    zerv_file_setmode(file, ZERV_BYTE);
    /* The digits must stay at characters 10 and 12, counted from 0, because fill_columns reads
       them there. */
    RECORD(&w, 13, "VERS MTZ:V%d.%d", 1, 1);
    RECORD(&w, 76, "TITLE %.70s", mtz->title);
    int total = MtzNbat(mtz);
    /* The batches added after the file batches, or all of them; never a negative count when
     * the list is shorter than the file said. */
    int announced = total <= mtz->nbat_file ? total : total - mtz->nbat_file;
    RECORD(&w, 35, "NCOL %8d %12d %8d", nactive, mtz->nref, announced);
    const float *cell = header_cell(mtz);
    if (cell)
      RECORD(&w, 65, "CELL  %9.4f %9.4f %9.4f %9.4f %9.4f %9.4f", cell[0], cell[1], cell[2], cell[3], cell[4],
             cell[5]);
    int keys[5];
    /* The keys are written as column numbers. On reading they index the COLUMN records and become
       pointers again. */
    zerv_lrsort(mtz, keys);
    RECORD(&w, 25, "SORT  %3d %3d %3d %3d %3d", keys[0], keys[1], keys[2], keys[3], keys[4]);
    write_symmetry(&w, mtz);
    /* In file mode the rows are not in memory, and the limits were already widened as they were
       written. */
    if (mtz->reflections_in_memory) recompute_resolution(mtz);
    RECORD(&w, 46, "RESO %-20.16f %-20.16f", mtz->out_resmin, mtz->out_resmax);
    if (strncmp(mtz->missing_number_flag.text, "NAN", 3) == 0)
      RECORD(&w, 8, "VALM NAN");
    else
      RECORD(&w, 25, "VALM %-20f", mtz->missing_number_flag.value);
    write_columns(&w, mtz);
    write_datasets(&w, mtz);
    int nbatches;
    MTZBATCH *batches = batches_to_write(mtz, &nbatches);
    const MTZBATCH *b = batches;
    /* Packs up to 12 numbers of 6 characters into a record: 6 + 12 x 6 = 78 characters, so a 13th
       would not fit in 80. */
    for (int i = 0; i < nbatches;) {
      int length = zerv_c_snprintf(w.text, sizeof w.text, "BATCH ");
      int in_record = 0;
      for (; in_record < 12 && i < nbatches && b; in_record++, i++, b = b->next)
        length += zerv_c_snprintf(w.text + length, sizeof w.text - (size_t)length, "%6d", b->number);
      record(&w, 6 + 6 * in_record);
      if (!b) break;
    }
    /* The three header passes of the reader stop at this record; history and batches are read
       after it in a step of their own. */
    RECORD(&w, 4, "END ");
    write_tail(&w, mtz, batches, nbatches);
    RECORD(&w, 16, "MTZENDOFHEADERS ");

    /* The seek to word 2 clears the file's status: a failed reflection or header record must
     * be seen before it. */
    if (file_failed(file)) ok = 0;
    /* The header position goes into word 2, as an integer in the file's integer format. */
    int64_t position = 21 + (int64_t)nactive * mtz->nref;
    /* The position counts words from 1: 10 columns and 1000 reflections give 21 + 10000 = 10021.
       It has to fit a 32-bit word, so a larger table is a failed write and not a file with a wrong
       position. */
    if (!ok || position > INT32_MAX) {
      ok = 0;
    } else {
      const int32_t word = (int32_t)position;
      /* The file is still in byte mode here, so 4 is the byte at which word 2 starts. The mode
         changes to integer only after the seek, and goes back to real at the end. */
      ok = zerv_file_seek(file, 4, SEEK_SET) == 0;
      zerv_file_setmode(file, ZERV_INT32);
      ok = ok && zerv_file_writeint(file, (const uint8_t *)&word, 1) == 1;
      zerv_file_setmode(file, ZERV_FLOAT32);
    }
    if (file_failed(file)) ok = 0;
    if (!ok) zerv_signal(MTZ_ERR(E_WRITEFAIL), "MtzPut", NULL);
  }
  /* A file opened here is closed even after a failure. A failing close also makes the whole write
     fail, since the last data may be flushed only then. */
  if (opened && close_file(file) != 0) ok = 0;
  return ok;
}

/* ---- reading ---- */

#define E_NOHEADER 5
#define E_READFAIL 6
#define E_SYMMETRY 11
#define E_PARSERINIT 14
#define E_NOTMTZ 15
#define E_NODATASET 16
#define E_NOARCH 17
#define E_NOSLOT 18
#define E_MAJOR 19
#define E_SYMINF 20
#define E_COLUMN 21
#define E_BATCH 22
#define E_MINOR 23
#define MTZ_WARN(index) ZERV_ERRCODE(ZERV_ERRSYS_MTZ, ZERV_ERRLEVEL_WARNING, index)

/* These bound what a header can ask for. HeaderPlan has arrays of the first two sizes, so
   plan_hierarchy checks before it counts one more. */
#define MAX_XTALS 100
#define MAX_SETS 999
#define MAX_FILE_COLUMNS 10000
#define HEADER_TOKENS 20

/* Numbers from a header record as ints: cut towards zero, held to the int range. */
static int whole(double value) {
  /* Only NaN differs from itself; it gives 0. The limits come before the cast because casting a
     double outside the int range is undefined in C: 2.9 gives 2 and 1e12 gives INT_MAX. */
  if (!(value == value)) return 0;
  if (value >= (double)INT_MAX) return INT_MAX;
  if (value <= (double)INT_MIN) return INT_MIN;
  return (int)value;
}

/* A missing token reads as 0, and in token_text as an empty string, so short records need no
   special handling unless the caller checks the token count. */
static double token_value(const ParserArray *p, int i) { return i < p->ntokens ? p->token[i].value : 0.0; }

static const char *token_text(const ParserArray *p, int i) {
  return i < p->ntokens && p->token[i].fullstring ? p->token[i].fullstring : "";
}

/* One 80-character header record, terminated; 0 when it cannot be read whole. */
static int read_record(Zerv_File *file, char record[MTZ_RECORD_LENGTH + 1]) {
  int got = zerv_file_readchar(file, (uint8_t *)record, MTZ_RECORD_LENGTH);
  /* A short read is terminated where it ended, so the buffer is a proper string even when 0 is
     returned. */
  record[got > 0 ? (got < MTZ_RECORD_LENGTH ? got : MTZ_RECORD_LENGTH) : 0] = '\0';
  return got == MTZ_RECORD_LENGTH;
}

static int parse_record(ParserArray *parser, const char *record) {
  /* The parser is shared by the whole read, so texts taken from one record must be copied before
     the next one is parsed. */
  zerv_parse_reset(parser);
  return zerv_parse(record, parser);
}

static int keyword_is(const ParserArray *p, const char *key) {
  return p->ntokens > 0 && zerv_keymatch(token_text(p, 0), key);
}

/* Keyword match on a record's first word, so that records nobody reads are never parsed. */
static int record_is(const char *record, const char *key) {
  char word[MTZ_RECORD_LENGTH + 1];
  size_t n = 0;
  while (record[n] == ' ' || record[n] == '\t') record++;
  /* The word ends at a blank, tab, comma or equals sign. It cannot outgrow its buffer, as a record
     has at most 80 characters. */
  while (record[n] && !strchr(" \t,=", record[n])) {
    word[n] = record[n];
    n++;
  }
  word[n] = '\0';
  return zerv_keymatch(word, key);
}

static void trim_trailing_blanks(char *text) {
  size_t n = strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

/* The hierarchy as the first header pass sizes it. */
typedef struct {
  int nxtal;
  int nset[MAX_XTALS];
  char pname[MAX_XTALS][MTZ_NAME_LENGTH + 1];
  char xname[MAX_XTALS][MTZ_NAME_LENGTH + 1];
  double cell[MAX_XTALS][6];
  int set_xtal[MAX_SETS + 1]; /* crystal of each dataset; dataset 0 is the base */
  /* Number of PROJECT records so far, which is also the number of the dataset being described.
     fill_datasets counts the same records to arrive at the same numbers. */
  int ntotset;
  int slots; /* dataset slots counted beyond the base */
  int ncol, nref, nbat;
} HeaderPlan;

/* Returns the index of the new crystal, or -1 when the arrays are full. The cell starts as zeros
   until a DCELL record gives one. */
static int new_plan_xtal(HeaderPlan *plan, const char *pname, const char *xname) {
  if (plan->nxtal >= MAX_XTALS) {
    if (verbose()) puts("MtzGet: Maximum number of crystals exceeded! ");
    return -1;
  }
  int x = plan->nxtal++;
  copy_name(plan->pname[x], pname, MTZ_NAME_LENGTH);
  copy_name(plan->xname[x], xname, MTZ_NAME_LENGTH);
  plan->nset[x] = 0;
  for (int i = 0; i < 6; i++) plan->cell[x][i] = 0.0;
  return x;
}

/* First pass: crystals and dataset counts. 1, or 0 after a failure has been reported. */
static int plan_hierarchy(Zerv_File *file, ParserArray *parser, double tolerance, HeaderPlan *plan) {
  char record[MTZ_RECORD_LENGTH + 1];
  char project[MTZ_NAME_LENGTH + 1] = "dummy", crystal[MTZ_NAME_LENGTH + 1] = "dummy";
  /* True while the crystal of the current dataset was created for it. A CRYSTAL record then
     renames that crystal instead of looking for another, and a DCELL record sets its cell without
     comparing. */
  int made_new = 0;
  memset(plan, 0, sizeof *plan);
  /* Crystal 0 with one dataset is there whatever the file says. It takes the columns whose dataset
     id is not found and the records that come before a PROJECT. */
  new_plan_xtal(plan, "HKL_base", "HKL_base");
  plan->nset[0] = 1;
  for (;;) {
    if (!read_record(file, record)) {
      zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
      return 0;
    }
    int cur = plan->ntotset;
    if (record_is(record, "END")) return 1;
    static const char *const wanted[] = {"NCOL", "PROJ", "CRYS", "DATA", "DCEL"};
    int known = 0;
    /* A cheap test of the first word, so that the many records of no interest to this pass, such
       as COLUMN, skip the parser. */
    for (size_t k = 0; k < sizeof wanted / sizeof wanted[0]; k++) known |= record_is(record, wanted[k]);
    if (!known) continue;
    parse_record(parser, record);
    if (keyword_is(parser, "NCOL")) {
      plan->ncol = whole(token_value(parser, 1));
      plan->nref = whole(token_value(parser, 2));
      plan->nbat = whole(token_value(parser, 3));
    } else if (keyword_is(parser, "PROJ")) {
      if (plan->ntotset + 1 > MAX_SETS) {
        if (verbose()) puts("MtzGet: Maximum number of datasets exceeded! ");
        return 0;
      }
      /* Each PROJECT record starts a new dataset. It is put in the last crystal of that project,
         or in a new one that is named after the project until a CRYSTAL record follows. */
      cur = ++plan->ntotset;
      copy_name(project, parser->ntokens < 3 ? "dummy" : token_text(parser, 2), MTZ_NAME_LENGTH);
      strcpy(crystal, project);
      int found = -1;
      for (int x = 0; x < plan->nxtal; x++)
        if (strcmp(plan->pname[x], project) == 0) found = x;
      made_new = found < 0;
      if (made_new && (found = new_plan_xtal(plan, project, crystal)) < 0) return 0;
      plan->set_xtal[cur] = found;
    } else if (keyword_is(parser, "CRYS")) {
      if (parser->ntokens < 3 || cur == 0) continue;
      copy_name(crystal, token_text(parser, 2), MTZ_NAME_LENGTH);
      /* Two datasets of project P in crystals A and B show the cases. The first PROJECT makes a
         crystal and CRYSTAL A renames it. The second PROJECT finds that crystal again, but no
         crystal is called B, so CRYSTAL B adds one. */
      if (made_new) {
        strcpy(plan->xname[plan->set_xtal[cur]], crystal);
        continue;
      }
      int found = -1;
      for (int x = 0; x < plan->nxtal; x++)
        if (strcmp(plan->xname[x], crystal) == 0) found = x;
      if (found < 0) {
        if ((found = new_plan_xtal(plan, project, crystal)) < 0) return 0;
        made_new = 1;
      }
      plan->set_xtal[cur] = found;
    } else if (keyword_is(parser, "DATA")) {
      /* Before any PROJECT record the dataset is the base, already counted. */
      if (cur == 0 || strcmp(token_text(parser, 2), "HKL_base") == 0) continue;
      if (plan->slots + 1 > MAX_SETS) {
        if (verbose()) puts("MtzGet: Maximum number of datasets exceeded! ");
        return 0;
      }
      plan->slots++;
      /* Counts the dataset for its crystal. These counts become the sizes that MtzMalloc builds,
         and fill_datasets must find a slot for each dataset. */
      plan->nset[plan->set_xtal[cur]]++;
    } else if (keyword_is(parser, "DCEL")) {
      double cell[6];
      for (int i = 0; i < 6; i++) cell[i] = token_value(parser, 2 + i);
      int x = plan->set_xtal[cur];
      /* One crystal has one cell, so a dataset whose cell differs by more than the tolerance is
         split off into a crystal of its own. With 3 crystals planned, a split from A is named A4. */
      if (cur > 0 && !made_new && x != 0 && zervuc_cells_differ(plan->cell[x], cell, tolerance)) {
        char name[MTZ_NAME_LENGTH + 16];
        snprintf(name, sizeof name, "%s%d", crystal, plan->nxtal + 1);
        int split = new_plan_xtal(plan, project, name);
        if (split < 0) return 0;
        /* The DATASET record was counted for the old crystal before this cell was seen, so the
           count moves along with the dataset. */
        if (plan->nset[x] > 0) {
          plan->nset[x]--;
          plan->nset[split]++;
        }
        plan->set_xtal[cur] = x = split;
        made_new = 1;
      }
      for (int i = 0; i < 6; i++) plan->cell[x][i] = cell[i];
    }
  }
}

/* Second pass: dataset identities, names, cells, wavelengths and DRES limits. */
static int fill_datasets(Zerv_File *file, ParserArray *parser, MTZ *mtz, const HeaderPlan *plan) {
  char record[MTZ_RECORD_LENGTH + 1];
  int counter[MAX_XTALS];
  /* The counter holds the last slot used in a crystal. The others start at -1, so that their first
     DATASET record takes slot 0; the base starts at 0 because its only dataset is already there. */
  for (int x = 0; x < plan->nxtal; x++) counter[x] = x == 0 ? 0 : -1;
  int cur = 0;
  MTZSET *set = mtz->xtal[0]->set[0];
  for (;;) {
    if (!read_record(file, record)) {
      zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
      return 0;
    }
    if (strncmp(record, "END", 3) == 0) return 1;
    MTZXTAL *xtal = mtz->xtal[plan->set_xtal[cur]];
    if (strncmp(record, "PROJ", 4) == 0) {
      /* Counts the PROJECT records as the first pass did, which makes set_xtal give the same
         crystal, splits included. The current dataset is cleared so that a wavelength cannot go to
         the previous one. */
      if (cur < plan->ntotset) cur++;
      set = NULL;
    } else if (strncmp(record, "DATA", 4) == 0) {
      parse_record(parser, record);
      if (parser->ntokens > 2 && strcmp(token_text(parser, 2), "HKL_base") == 0) {
        set = mtz->xtal[0]->set[0];
        continue;
      }
      if (cur == 0) continue;
      int x = plan->set_xtal[cur];
      /* More DATASET records than were planned for this crystal would run past its datasets, so
         the file is refused. */
      if (++counter[x] >= xtal->nset) {
        zerv_signal(MTZ_ERR(E_NOSLOT), "MtzGet", NULL);
        return 0;
      }
      set = xtal->set[counter[x]];
      set->setid = whole(token_value(parser, 1));
      copy_name(set->dname, parser->ntokens < 3 ? "dummy" : token_text(parser, 2), MTZ_NAME_LENGTH);
    } else if (strncmp(record, "DCEL", 4) == 0) {
      parse_record(parser, record);
      for (int i = 0; i < 6; i++) xtal->cell[i] = (float)token_value(parser, 2 + i);
    } else if (strncmp(record, "DRES", 4) == 0) {
      parse_record(parser, record);
      /* The record holds h, k, l of the high-resolution limit in tokens 2-4 and of the low one in
         5-7. They become 1/d^2 with the crystal's cell, which an earlier DCELL record must have
         set. */
      int high[3], low[3];
      for (int i = 0; i < 3; i++) {
        high[i] = whole(token_value(parser, 2 + i));
        low[i] = whole(token_value(parser, 5 + i));
      }
      double coefficients[6];
      MtzHklcoeffs(xtal->cell, coefficients);
      xtal->resmax = (float)MtzInd2reso(high, coefficients);
      xtal->resmin = (float)MtzInd2reso(low, coefficients);
    } else if (strncmp(record, "DWAV", 4) == 0) {
      parse_record(parser, record);
      /* Without a dataset since the last PROJECT record there is nothing to hold the wavelength. */
      if (set) set->wavelength = (float)token_value(parser, 2);
    }
  }
}

/* The dataset of a COLUMN record's id: the last crystal holding one wins; else the base. */
static MTZSET *dataset_with_id(MTZ *mtz, int setid) {
  MTZSET *found = NULL;
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++)
      if (mtz->xtal[x]->set[s]->setid == setid) {
        found = mtz->xtal[x]->set[s];
        break;
      }
  return found ? found : mtz->xtal[0]->set[0];
}

/* Reads the operators of the number-th SYMM record; refuses a record that cannot be read, or
   that would pass the room. */
static int read_symm(MTZ *mtz, const char *record, int number, int *nops) {
  /* One record may hold several operators. They are parsed into a cleared scratch array and copied
     only when they fit behind those already read, so nops always counts whole operators. */
  static const int room = MTZ_MAX_SYMOPS;
  float scratch[MTZ_MAX_SYMOPS][4][4];
  memset(scratch, 0, sizeof scratch);
  const char *begin = record + 4, *end = record + strlen(record);
  if (begin > end) begin = end;
  if (!zerv_symop_to_mat4_max(begin, end, &scratch[0][0][0], room)) {
    /* Taken without its operators, the file would stand for another space group. */
    while (begin < end && *begin == ' ') begin++;
    while (end > begin && end[-1] == ' ') end--;
    if (verbose()) printf("MtzGet: cannot read SYMM record %d: \"%.*s\"\n", number, (int)(end - begin), begin);
    zerv_signal(MTZ_ERR(E_SYMMETRY), "MtzGet", NULL);
    return 0;
  }
  int n = 0;
  while (n < room && scratch[n][3][3] == 1.0f) n++;
  /* Checked before the copy: with room for n operators and k already held, a record may add at
     most n - k. */
  if (*nops + n > room) {
    zerv_signal(MTZ_ERR(E_SYMMETRY), "MtzGet", NULL);
    return 0;
  }
  memcpy(mtz->symmetry.symop[*nops], scratch, (size_t)n * sizeof scratch[0]);
  *nops += n;
  return 1;
}

/* Third pass: version, title, cell, symmetry, columns, missing number and limits. */
static int fill_columns(Zerv_File *file, ParserArray *parser, MTZ *mtz, MTZCOL ***columns, int *ncolumns,
                        int sort[5]) {
  char record[MTZ_RECORD_LENGTH + 1];
  int warned = 0, nops = 0, syminf = 0, symm_records = 0;
  for (int k = 0; k < 5; k++) sort[k] = 0;
  for (;;) {
    if (!read_record(file, record)) {
      zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
      return 0;
    }
    if (strncmp(record, "END", 3) == 0) break;
    if (strncmp(record, "VERS", 4) == 0) {
      /* Major and minor stand at fixed characters, 10 and 12, of "VERS MTZ:V1.1". Another major
         version is refused, while another minor one only gives a warning. */
      int major = (int)strtol(record + 10, NULL, 10), minor = (int)strtol(record + 12, NULL, 10);
      if (major != 1 || minor != 1) {
        if (verbose()) printf("Input MTZ file has major version %d and minor version %d \n", major, minor);
        if (major != 1) {
          zerv_signal(MTZ_ERR(E_MAJOR), "MtzGet", NULL);
          return 0;
        }
        zerv_signal(MTZ_WARN(E_MINOR), "MtzGet", NULL);
      }
    } else if (strncmp(record, "TITL", 4) == 0) {
      copy_name(mtz->title, record + 6, MTZ_TITLE_LENGTH);
      trim_trailing_blanks(mtz->title);
    } else if (strncmp(record, "CELL", 4) == 0) {
      /* The general cell goes only to crystals that did not get one from a DCELL record, which the
         second pass has already read. This is usually where the base gets its cell. */
      parse_record(parser, record);
      for (int x = 0; x < mtz->nxtal; x++)
        if (mtz->xtal[x]->cell[0] < 0.01f)
          for (int i = 0; i < 6; i++) mtz->xtal[x]->cell[i] = (float)token_value(parser, 1 + i);
    } else if (strncmp(record, "SORT", 4) == 0) {
      parse_record(parser, record);
      /* Kept as numbers for now: the columns they refer to may not have been read yet. */
      for (int k = 0; k < 5; k++) sort[k] = whole(token_value(parser, 1 + k));
    } else if (strncmp(record, "SYMI", 4) == 0) {
      parse_record(parser, record);
      if (parser->ntokens < 7) {
        zerv_signal(MTZ_ERR(E_SYMINF), "MtzGet", NULL);
        return 0;
      }
      MTZSYMM *sym = &mtz->symmetry;
      /* The announced number of operators is held back, because the SYMM records decide how many
         there really are; the two are reconciled after the loop. */
      syminf = whole(token_value(parser, 1));
      if (syminf > MTZ_MAX_SYMOPS) {
        zerv_signal(MTZ_ERR(E_SYMMETRY), "MtzGet", NULL);
        return 0;
      }
      sym->nsym_primitive = whole(token_value(parser, 2));
      sym->lattice_type = token_text(parser, 3)[0];
      sym->spacegroup_num = whole(token_value(parser, 4));
      copy_name(sym->spacegroup_name, token_text(parser, 5), MTZ_SPACEGROUP_NAME_LENGTH);
      copy_name(sym->pointgroup_name, token_text(parser, 6), MTZ_POINTGROUP_NAME_LENGTH);
    } else if (strncmp(record, "SYMM", 4) == 0) {
      if (!read_symm(mtz, record, ++symm_records, &nops)) return 0;
    } else if (strncmp(record, "COLU", 4) == 0) {
      parse_record(parser, record);
      if (parser->ntokens < 5) {
        zerv_signal(MTZ_ERR(E_COLUMN), "MtzGet", NULL);
        return 0;
      }
      if (*ncolumns + 1 > MAX_FILE_COLUMNS) {
        if (verbose()) puts("MtzGet: Maximum number of columns exceeded! ");
        return 0;
      }
      /* More columns than NCOL announced cannot be the reflection table's. */
      if (*ncolumns + 1 > mtz->ncol_file) {
        zerv_signal(MTZ_ERR(E_COLUMN), "MtzGet", NULL);
        return 0;
      }
      /* Files without dataset ids put their columns in dataset 0, the base. The warning is given
         once, not for each column. */
      int setid = 0;
      if (parser->ntokens >= 6) {
        setid = whole(token_value(parser, 5));
      } else if (!warned) {
        warned = 1;
        if (verbose()) {
          puts("\nWARNING: Dataset id missing from COLUMN records in MTZ header. ");
          puts("WARNING: Making default dataset assignments. ");
        }
        zerv_signal(MTZ_WARN(E_NODATASET), "MtzGet", NULL);
      }
      const char *label = token_text(parser, 1), *type = token_text(parser, 2);
      /* The slash would be taken as a path separator by the lookups, so the label is held with an
         underscore. zerv_lrassn and the listings translate it for the user. */
      if (type[0] == 'Y' && strncmp(label, "M/ISYM", 6) == 0) label = "M_ISYM";
      MTZCOL *col = MtzAddColumn(mtz, dataset_with_id(mtz, setid), label, type);
      if (!col) return 0;
      /* Collects the columns in file order, which read_table and the sort keys need, as the
         hierarchy groups them by dataset instead. The array belongs to the caller and the columns
         to their datasets. */
      zervarray_append_(columns, &col, sizeof col);
      /* The source counts from 1, so that 0 can mean a column that is not in the file. */
      col->source = ++*ncolumns;
      col->min = (float)token_value(parser, 3);
      col->max = (float)token_value(parser, 4);
    } else if (strncmp(record, "VALM", 4) == 0) {
      parse_record(parser, record);
      if (strncmp(token_text(parser, 1), "NAN", 3) == 0)
        strcpy(mtz->missing_number_flag.text, "NAN");
      else
        mtz->missing_number_flag.value = (float)token_value(parser, 1);
    } else if (strncmp(record, "RESO", 4) == 0) {
      parse_record(parser, record);
      /* The overall limits fill in only for crystals that got none from a DRES record, recognised
         by the starting values 0 and 100 of MtzAddXtal. */
      for (int x = 0; x < mtz->nxtal; x++) {
        if (mtz->xtal[x]->resmax == 0.0f) mtz->xtal[x]->resmax = (float)token_value(parser, 2);
        if (mtz->xtal[x]->resmin == 100.0f) mtz->xtal[x]->resmin = (float)token_value(parser, 1);
      }
    }
  }
  /* The number of columns is also the width of a row. If it disagreed with NCOL, rows would be
     read with the wrong length and the values would shift between columns. */
  if (*ncolumns != mtz->ncol_file) {
    zerv_signal(MTZ_ERR(E_COLUMN), "MtzGet", NULL);
    return 0;
  }
  MTZSYMM *sym = &mtz->symmetry;
  /* Takes the smaller of the announced and the read number, so nsym never covers operators that
     were not read. 8 announced and 4 read give 4; a negative count gives 0. */
  sym->nsym = syminf < 0 ? 0 : (syminf < nops ? syminf : nops);
  return 1;
}

/* Records left in the file from the current position. */
static int64_t records_left(Zerv_File *file) {
  int64_t length = zerv_file_length(file), at = zerv_file_tell(file);
  /* A length or position that cannot be determined counts as nothing left, so a history count
     above 0 is then refused. */
  return length < 0 || at < 0 || at > length ? 0 : (length - at) / MTZ_RECORD_LENGTH;
}

static int read_batch(Zerv_File *file, ParserArray *parser, MTZBATCH *batch) {
  char record[MTZ_RECORD_LENGTH + 1];
  /* The parser still holds the BH record parsed by read_tail, so its numbers are taken before the
     parser is used again for the axis labels. */
  batch->number = whole(token_value(parser, 1));
  int nints = whole(token_value(parser, 3)), nreals = whole(token_value(parser, 4));
  /* The sizes come from the file and the arrays are fixed, so larger ones are refused. Smaller
     ones are accepted, and the words not read stay 0. */
  if (nints < 0 || nints > MTZ_BATCH_INTS || nreals < 0 || nreals > MTZ_BATCH_REALS) {
    zerv_signal(MTZ_ERR(E_BATCH), "MtzGet", NULL);
    return 0;
  }
  if (!read_record(file, record)) {
    zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
    return 0;
  }
  copy_name(batch->title, record + 6, MTZ_TITLE_LENGTH);
  int32_t integers[MTZ_BATCH_INTS];
  float reals[MTZ_BATCH_REALS];
  memset(integers, 0, sizeof integers);
  memset(reals, 0, sizeof reals);
  if (zerv_file_readint(file, (uint8_t *)integers, nints) != nints ||
      zerv_file_readfloat(file, (uint8_t *)reals, nreals) != nreals || !read_record(file, record)) {
    zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
    return 0;
  }
  int ints[MTZ_BATCH_INTS];
  for (int i = 0; i < MTZ_BATCH_INTS; i++) ints[i] = integers[i];
  MtzArrayToBatch(ints, reals, batch);
  parse_record(parser, record);
  /* The labels are taken only when the record has the keyword and exactly three of them; otherwise
     one could not tell which axis is missing, and the three are left empty. */
  for (int a = 0; a < 3; a++)
    copy_name(batch->axis_labels[a], parser->ntokens == 4 ? token_text(parser, 1 + a) : "",
              MTZ_AXIS_LABEL_LENGTH);
  return 1;
}

/* The tail: history and batch headers, up to the closing record. */
static int read_tail(Zerv_File *file, ParserArray *parser, MTZ *mtz, int nbat) {
  char record[MTZ_RECORD_LENGTH + 1];
  /* Points at the pointer to be filled next, first the list head and then the last batch's next,
     so batches keep their file order without a search for the end. */
  MTZBATCH **link = &mtz->batch;
  for (;;) {
    if (!read_record(file, record)) {
      zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
      return 0;
    }
    if (record_is(record, "MTZE")) return 1;
    if (record_is(record, "MTZH")) {
      parse_record(parser, record);
      double n = token_value(parser, 1);
      /* The announced lines must fit in the rest of the file, which keeps a wrong count from
         asking for a huge block. */
      if (n < 0.0 || n > (double)records_left(file)) {
        zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
        return 0;
      }
      int lines = (int)n;
      /* A second history record replaces the first, so the earlier block is released. */
      MtzFreeHist(mtz->history);
      mtz->history = MtzCallocHist(lines);
      mtz->history_lines = lines;
      for (int i = 0; i < lines; i++) {
        if (zerv_file_readchar(file, (uint8_t *)mtz->history + (size_t)i * MTZ_RECORD_LENGTH,
                               MTZ_RECORD_LENGTH) != MTZ_RECORD_LENGTH) {
          zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
          return 0;
        }
      }
    } else if (record_is(record, "MTZB")) {
      /* The number of batches comes from the NCOL record, since the MTZBATS record does not give
         one. */
      for (int i = 0; i < nbat; i++) {
        if (!read_record(file, record)) {
          zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
          return 0;
        }
        parse_record(parser, record);
        if (!keyword_is(parser, "BH")) {
          zerv_signal(MTZ_ERR(E_BATCH), "MtzGet", NULL);
          return 0;
        }
        /* The batch joins the list before its contents are read, so that after a failure MtzFree
           releases it with the rest. */
        MTZBATCH *batch = MtzMallocBatch();
        *link = batch;
        link = &batch->next;
        if (!read_batch(file, parser, batch)) return 0;
      }
    }
  }
}

int MtzRrefl(Zerv_File *file, int ncol, float buffer[]) {
  if (!file) return -1;
  /* Set for each call, because other code may have left the file in another mode and the count is
     in items of the mode. The result is the number of reals read, or -1 without a file. */
  zerv_file_setmode(file, ZERV_FLOAT32);
  return zerv_file_read(file, (uint8_t *)buffer, ncol);
}

/* Reads the whole reflection table into the columns and widens each crystal's limits. */
static int read_table(MTZ *mtz, MTZCOL **columns) {
  int ncol = mtz->ncol_file;
  if (ncol <= 0) return 1;
  float *row = (float *)zerv_utils_malloc((size_t)ncol * sizeof(float));
  for (int r = 0; r < mtz->nref_file; r++) {
    if (MtzRrefl(mtz->input_file, ncol, row) != ncol) {
      free(row);
      zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
      return 0;
    }
    /* Row value j belongs to the j-th COLUMN record. The arrays are long enough because
       MtzGetUserCellTolerance sets nref from the header before the columns are added. */
    for (int j = 0; j < ncol; j++) columns[j]->values[r] = row[j];
  }
  free(row);
  int ix, is, ic[3];
  MtzFindInd(mtz, &ix, &is, ic);
  const MTZSET *hset = ix < mtz->nxtal && is < mtz->xtal[ix]->nset ? mtz->xtal[ix]->set[is] : NULL;
  /* Without index columns there is nothing to compute from, and the limits from the header stay as
     they are. The table itself has been read, so this is a success. */
  if (!hset || ic[0] >= hset->ncol || ic[1] >= hset->ncol || ic[2] >= hset->ncol) return 1;
  for (int x = 0; x < mtz->nxtal; x++) {
    MTZXTAL *xtal = mtz->xtal[x];
    double coefficients[6];
    MtzHklcoeffs(xtal->cell, coefficients);
    for (int r = 0; r < mtz->nref_file; r++) {
      int hkl[3];
      for (int j = 0; j < 3; j++) hkl[j] = index_of(hset->col[ic[j]]->values[r]);
      float reso = (float)MtzInd2reso(hkl, coefficients);
      if (reso < xtal->resmin) xtal->resmin = reso;
      if (reso > xtal->resmax) xtal->resmax = reso;
    }
  }
  return 1;
}

/* Allows the cells of datasets in one crystal to differ by 0.002 before plan_hierarchy splits
   them. */
MTZ *MtzGet(const char *name, int read_reflections) {
  return MtzGetUserCellTolerance(name, read_reflections, 0.002);
}

/* Reads the preamble, plans the hierarchy, builds it, goes back to the header start to fill
   datasets and again for columns, and then reads the tail. With read_reflections the table is
   loaded and the file closed; otherwise the file stays open for zerv_lrrefl. Failures leave
   through one exit, so file, parser, plan, columns and mtz must each be valid or null at a goto. */
MTZ *MtzGetUserCellTolerance(const char *name, int read_reflections, double tolerance) {
  if (!name) return NULL;
  char *filename = resolve_name(name);
  Zerv_File *file = zerv_file_open(filename, ZERV_FILE_READONLY);
  free(filename);
  if (!file) {
    zerv_signal(MTZ_ERR(E_CANTOPEN), "MtzGet", NULL);
    return NULL;
  }
  /* Mode and stamp position are set before the stamp is read, and the stamp before the first
     number, since it settles how numbers are converted. A file without a usable stamp is still
     read, with a warning. */
  zerv_file_setmode(file, ZERV_FLOAT32);
  zerv_file_setstamp(file, 2);
  if (zerv_file_rarch(file) < 0) zerv_signal(MTZ_WARN(E_NOARCH), "MtzGet", NULL);

  MTZ *mtz = NULL;
  MTZCOL **columns = NULL;
  HeaderPlan *plan = NULL;
  ParserArray *parser = zerv_parse_start(HEADER_TOKENS);
  if (!parser) {
    zerv_signal(MTZ_ERR(E_PARSERINIT), "MtzGet", NULL);
    goto fail;
  }

  char magic[5] = {0};
  if (zerv_file_seek(file, 0, SEEK_SET) != 0 || zerv_file_readchar(file, (uint8_t *)magic, 4) != 4 ||
      magic[0] == '\0') {
    zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
    goto fail;
  }
  parse_record(parser, magic);
  if (!keyword_is(parser, "MTZ")) {
    zerv_signal(MTZ_ERR(E_NOTMTZ), "MtzGet", NULL);
    goto fail;
  }
  int32_t hdrst = 0;
  if (zerv_file_readint(file, (uint8_t *)&hdrst, 1) != 1) {
    zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
    goto fail;
  }
  /* The header starts after the preamble and inside the file. */
  int64_t length = zerv_file_length(file);
  /* The header position counts words from 1: 10021 means byte 10020 x 4 = 40080. It cannot lie
     below 21, as the first 20 words are the preamble, nor at or beyond the end of the file. */
  if (hdrst < 21 || ((int64_t)hdrst - 1) * 4 >= length || zerv_file_seek(file, hdrst - 1, SEEK_SET) != 0) {
    zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
    goto fail;
  }

  plan = (HeaderPlan *)zerv_utils_malloc(sizeof *plan);
  if (!plan_hierarchy(file, parser, tolerance, plan)) goto fail;
  /* The announced table must lie between the preamble and the header; a negative batch count
   * would be written back as more batches than the file holds. */
  if (plan->ncol < 0 || plan->nref < 0 || plan->nbat < 0 ||
      (int64_t)plan->ncol * plan->nref > (int64_t)hdrst - 21) {
    zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
    goto fail;
  }

  mtz = MtzMalloc(plan->nxtal, plan->nset);
  if (!mtz) goto fail;
  /* These must be set before fill_columns adds the columns: the size of the value arrays comes
     from nref, whether there are arrays at all from the mode, and the limit on COLUMN records from
     ncol_file. */
  mtz->nref = mtz->nref_file = plan->nref;
  mtz->ncol_file = plan->ncol;
  mtz->nbat_file = plan->nbat;
  mtz->reflections_in_memory = read_reflections != 0;
  for (int x = 0; x < plan->nxtal; x++) {
    MTZXTAL *xtal = mtz->xtal[x];
    strcpy(xtal->pname, plan->pname[x]);
    strcpy(xtal->xname, plan->xname[x]);
    /* The base gets 0 and the others start at 2, so id 1 is not used here. */
    xtal->xtalid = x == 0 ? 0 : x + 1;
  }
  /* An edge below 0.01 marks the base as having no cell, which lets the CELL record fill it in the
     third pass. */
  mtz->xtal[0]->cell[0] = 0.0f;
  strcpy(mtz->xtal[0]->set[0]->dname, "HKL_base");
  mtz->xtal[0]->set[0]->setid = 0;
  mtz->xtal[0]->set[0]->wavelength = 0.0f;

  zerv_file_setmode(file, ZERV_FLOAT32);
  /* Each pass reads the header from its start, in real mode, where the offset counts words. The
     datasets come before the columns because COLUMN records refer to dataset ids. */
  if (zerv_file_seek(file, hdrst - 1, SEEK_SET) != 0 || !fill_datasets(file, parser, mtz, plan)) goto fail;
  int ncolumns = 0, sort[5];
  zervarray_new_(&columns);
  zerv_file_setmode(file, ZERV_FLOAT32);
  if (zerv_file_seek(file, hdrst - 1, SEEK_SET) != 0 ||
      !fill_columns(file, parser, mtz, &columns, &ncolumns, sort))
    goto fail;
  /* Turns file column numbers into pointers, now that the columns exist. A number outside 1 to
     ncolumns, 0 among them, means no key. */
  for (int k = 0; k < 5; k++)
    mtz->sort_order[k] = sort[k] > 0 && sort[k] <= ncolumns ? columns[sort[k] - 1] : NULL;
  if (!read_tail(file, parser, mtz, plan->nbat)) goto fail;

  zerv_parse_end(parser);
  /* Cleared after release, as the plan is, because a later failure still runs the common exit. */
  parser = NULL;
  free(plan);
  plan = NULL;
  mtz->input_file = file;
  zerv_file_setmode(file, ZERV_FLOAT32);
  /* Skips the 20 words of the preamble, so the next read is the first reflection. For a caller
     that reads by record, the file has to stay here. */
  if (zerv_file_seek(file, 20, SEEK_SET) != 0) {
    zerv_signal(MTZ_ERR(E_READFAIL), "MtzGet", NULL);
    goto fail;
  }
  if (read_reflections) {
    int ok = read_table(mtz, columns);
    close_file(file);
    mtz->input_file = NULL;
    if (!ok) {
      /* The file is already closed, so the common exit must not close it again. */
      file = NULL;
      goto fail;
    }
  }
  /* Frees only the array of pointers; the columns belong to their datasets. */
  zervarray_free_(&columns);
  return mtz;

fail:
  if (parser) zerv_parse_end(parser);
  free(plan);
  if (columns) zervarray_free_(&columns);
  if (mtz) {
    /* The file is still held in the local variable and closed below. Left in the structure, it
       would be closed a second time by MtzFree. */
    mtz->input_file = NULL;
    MtzFree(mtz);
  }
  if (file) close_file(file);
  return NULL;
}

/* Fills the fields that the record words hold, including both detectors whatever the detector
   count says. The number, the title and the axis labels are not among those words and keep their
   values. */
int MtzArrayToBatch(const int integers[MTZ_BATCH_INTS], const float reals[MTZ_BATCH_REALS], MTZBATCH *batch) {
  map_batch(batch, (int *)integers, (float *)reals, 0, 2);
  return 1;
}

/* ---- reflection and column access ---- */

#define E_TYPEMISMATCH 24
#define FILE_READFAIL 4 /* the file layer's status for a failed read */
#define E_BADARGUMENT 8

static int is_mnf_text(const MTZ *mtz) { return strncmp(mtz->missing_number_flag.text, "NAN", 3) == 0; }

/* The text needs MTZ_TITLE_LENGTH + 1 bytes. The result is the length without trailing blanks, but
   the blanks themselves stay in the text. */
int zerv_lrtitl(const MTZ *mtz, char *text) {
  copy_name(text, mtz->title, MTZ_TITLE_LENGTH);
  int n = (int)strlen(text);
  while (n > 0 && text[n - 1] == ' ') n--;
  return n;
}

/* Copies the first nlines or fewer as raw fixed-width records. They have no terminator added, and
   the result tells how many were filled. */
int zerv_lrhist(const MTZ *mtz, char lines[][MTZ_RECORD_LENGTH], int nlines) {
  int n = nlines < mtz->history_lines ? nlines : mtz->history_lines;
  if (n < 0) n = 0;
  for (int i = 0; i < n; i++) memcpy(lines[i], mtz->history + (size_t)i * MTZ_RECORD_LENGTH, MTZ_RECORD_LENGTH);
  return n;
}

/* Lists the numbers of the whole list, including batches added since reading. The array must
   therefore have room for MtzNbat entries, which can be more than file_batches. */
int zerv_lrbats(const MTZ *mtz, int *file_batches, int numbers[]) {
  *file_batches = mtz->nbat_file;
  int n = 0;
  for (const MTZBATCH *b = mtz->batch; b; b = b->next) numbers[n++] = b->number;
  return n;
}

int zerv_lrcell(const MTZXTAL *xtal, float cell[6]) {
  for (int i = 0; i < 6; i++) cell[i] = xtal->cell[i];
  return 1;
}

int zerv_lrsymi(const MTZ *mtz, int *nsym_primitive, char *lattice, int *spacegroup_number,
                char *spacegroup_name, char *pointgroup_name) {
  const MTZSYMM *sym = &mtz->symmetry;
  *nsym_primitive = sym->nsym_primitive;
  lattice[0] = sym->lattice_type;
  lattice[1] = '\0';
  *spacegroup_number = sym->spacegroup_num;
  copy_name(spacegroup_name, sym->spacegroup_name, MTZ_SPACEGROUP_NAME_LENGTH);
  copy_name(pointgroup_name, sym->pointgroup_name, MTZ_POINTGROUP_NAME_LENGTH);
  return sym->spacegroup_num;
}

/* Holds a count to the size of the operator array. It guards the copies and the listing against a
   count that is negative or too large. */
static int held_symops(int nsym) { return nsym < 0 ? 0 : (nsym < MTZ_MAX_SYMOPS ? nsym : MTZ_MAX_SYMOPS); }

/* Only the first n matrices are written; the rest of the caller's array keeps its contents. */
int zerv_lrsymm(const MTZ *mtz, int *nsym, float matrices[MTZ_MAX_SYMOPS][4][4]) {
  int n = held_symops(mtz->symmetry.nsym);
  memcpy(matrices, mtz->symmetry.symop, (size_t)n * sizeof mtz->symmetry.symop[0]);
  *nsym = n;
  return n;
}

int zerv_lridx(const MTZ *mtz, const MTZSET *set, char *crystal_name, char *dataset_name, char *project_name,
               int *setid, float cell[6], float *wavelength) {
  const MTZXTAL *xtal = MtzSetXtal(mtz, set);
  if (!xtal) return 0;
  /* One character less than the stored names can have, so that caller arrays of MTZ_NAME_LENGTH
     bytes hold the text and its terminator. */
  copy_name(crystal_name, xtal->xname, MTZ_NAME_LENGTH - 1);
  copy_name(dataset_name, set->dname, MTZ_NAME_LENGTH - 1);
  copy_name(project_name, xtal->pname, MTZ_NAME_LENGTH - 1);
  *setid = set->setid;
  for (int i = 0; i < 6; i++) cell[i] = xtal->cell[i];
  *wavelength = set->wavelength;
  return 1;
}

/* A fixed-width field of the character block: the text blank-padded to its width. */
static void pad_field(char *out, const char *text, int width) {
  /* The field gets no terminator: the caller's block is a row of fields at fixed positions. */
  int n = 0;
  for (; n < width && text[n]; n++) out[n] = text[n];
  for (; n < width; n++) out[n] = ' ';
}

/* Packs a batch into the two blocks that batch_from_blocks takes apart. The integers come first,
   as bits copied into float words, so they must be copied back into ints and not converted. In the
   text block the title starts at 0 and the axis labels at 70, 78 and 86, which ends at 94. */
int zerv_lrbat(const MTZBATCH *batch, float words[MTZ_BATCH_WORDS], char text[94], int print_level) {
  if (!batch) return 0;
  int ints[MTZ_BATCH_INTS];
  float reals[MTZ_BATCH_REALS];
  MtzBatchToArray(batch, ints, reals);
  ints[0] = MTZ_BATCH_WORDS;
  ints[1] = MTZ_BATCH_INTS;
  ints[2] = MTZ_BATCH_REALS;
  memcpy(words, ints, sizeof ints); /* integer words keep their bits */
  memcpy(words + MTZ_BATCH_INTS, reals, sizeof reals);
  pad_field(text, batch->title, MTZ_TITLE_LENGTH);
  for (int a = 0; a < 3; a++) pad_field(text + 70 + 8 * a, batch->axis_labels[a], MTZ_AXIS_LABEL_LENGTH);
  if (print_level == 1) printf(" Batch number: \n %6d    %s\n", batch->number, batch->title);
  if (print_level > 1) MtzPrintBatchHeader(batch);
  return 1;
}

/* Combines the crystals' ranges into one, in 1/d^2. Without crystals the result stays inverted,
   smallest 100 and largest 0, which a caller can recognise as not set. */
int MtzResLimits(const MTZ *mtz, float *smallest, float *largest) {
  *largest = 0.0f;
  *smallest = 100.0f;
  for (int x = 0; x < mtz->nxtal; x++) {
    if (mtz->xtal[x]->resmax > *largest) *largest = mtz->xtal[x]->resmax;
    if (mtz->xtal[x]->resmin < *smallest) *smallest = mtz->xtal[x]->resmin;
  }
  return 1;
}

/* The resolution of a reflection, on the first crystal with a cell and within its range. */
static float reflection_resolution(const MTZ *mtz, const int hkl[3]) {
  for (int x = 0; x < mtz->nxtal; x++) {
    const MTZXTAL *xtal = mtz->xtal[x];
    /* Crystals without a cell are passed over, and the first one with a cell decides; without one
       the result is 0. */
    if (!(xtal->cell[0] > 0.001f)) continue;
    double coefficients[6];
    MtzHklcoeffs(xtal->cell, coefficients);
    float reso = (float)MtzInd2reso(hkl, coefficients);
    if (reso > xtal->resmax) reso = xtal->resmax;
    if (reso < xtal->resmin) reso = xtal->resmin;
    return reso;
  }
  return 0.0f;
}

/* The next record of the reflection table, in file mode. 1 when read; a failed read leaves the
 * file's status set and the library's error (3, 3, 6). */
static int next_record(MTZ *mtz, float *record, const char *where) {
  /* A table without columns has empty records, so there is nothing to read and that is a success. */
  if (mtz->ncol_file <= 0) return 1;
  if (!mtz->input_file || MtzRrefl(mtz->input_file, mtz->ncol_file, record) != mtz->ncol_file) {
    /* A status the file layer has already set is kept; the general read failure is filled in only
       when there is none, so that callers looking at the status always find one. */
    if (mtz->input_file && zerv_file_status(mtz->input_file) == 0) mtz->input_file->iostat = FILE_READFAIL;
    zerv_signal(MTZ_ERR(E_READFAIL), where, NULL);
    return 0;
  }
  return 1;
}

/* Value refno of a column kept in memory; the missing number past its values. */
static float memory_value(const MTZ *mtz, const MTZCOL *col, int refno) {
  if (!col->values || refno < 1 || refno > zervarray_size_((void *)&col->values)) return missing_value(mtz);
  return col->values[refno - 1];
}

/* Delivers one reflection for the input columns, each at index source - 1, so values and missing
   need ncol_file entries. The result is 0 when a reflection was delivered and 1 at the end or on
   failure. In file mode refno is only compared with the number of reflections; the record read is
   the next one in the file. */
int zerv_lrrefl(MTZ *mtz, float *resolution, float values[], int missing[], int refno) {
  if (refno > mtz->nref_file || (mtz->reflections_in_memory && refno < 1)) return 1;
  RecordRoom room;
  float *record = NULL;
  if (!mtz->reflections_in_memory) {
    record = record_room(&room, mtz->ncol_file);
    if (!next_record(mtz, record, "zerv_lrrefl")) {
      release_room(&room);
      return 1;
    }
  }
  int hkl[3] = {0, 0, 0};
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++) {
      const MTZSET *set = mtz->xtal[x]->set[s];
      for (int c = 0; c < set->ncol; c++) {
        const MTZCOL *col = set->col[c];
        int source = col->source;
        if (source <= 0 || source > mtz->ncol_file) continue;
        float v = record ? record[source - 1] : memory_value(mtz, col, refno);
        values[source - 1] = v;
        missing[source - 1] = zerv_ismnf(mtz, v);
        /* The label must be exactly the one letter, so a type H column with a longer label is not
           mistaken for an index. */
        if (col->type[0] == 'H' && col->label[1] == '\0') {
          if (col->label[0] == 'H') hkl[0] = index_of(v);
          if (col->label[0] == 'K') hkl[1] = index_of(v);
          if (col->label[0] == 'L') hkl[2] = index_of(v);
        }
      }
    }
  *resolution = reflection_resolution(mtz, hkl);
  if (record) release_room(&room);
  return 0;
}

/* Like zerv_lrrefl, but for the columns the caller passes and in that order. A null column is
   marked missing and its value is left untouched. In file mode a column that is not from the file
   yields the missing number, also marked missing. */
int zerv_lrreff(MTZ *mtz, float *resolution, float values[], int missing[], MTZCOL *columns[], int ncolumns,
                int refno) {
  /* The end test gives 1 before a record is consumed. In memory mode a refno below 1 is refused
     too, as it would index before the first value. */
  if (refno > mtz->nref_file || (mtz->reflections_in_memory && refno < 1)) return 1;
  RecordRoom room;
  float *record = NULL;
  if (!mtz->reflections_in_memory) {
    record = record_room(&room, mtz->ncol_file);
    if (!next_record(mtz, record, "zerv_lrreff")) {
      release_room(&room);
      return 1;
    }
  }
  float m = missing_value(mtz);
  for (int i = 0; i < ncolumns; i++) {
    const MTZCOL *col = columns[i];
    missing[i] = 1;
    if (!col) continue;
    if (!record) {
      values[i] = memory_value(mtz, col, refno);
      missing[i] = zerv_ismnf(mtz, values[i]);
    } else if (col->source > 0 && col->source <= mtz->ncol_file) {
      values[i] = record[col->source - 1];
      missing[i] = zerv_ismnf(mtz, values[i]);
    } else {
      values[i] = m;
    }
  }
  int hkl[3] = {0, 0, 0};
  /* The same rule as in zerv_lwrefl: three leading type H columns are the indices in order, and
     otherwise they are looked for among the columns passed. Indices not passed count as 0. */
  if (ncolumns >= 3 && columns[0] && columns[1] && columns[2] && columns[0]->type[0] == 'H' &&
      columns[1]->type[0] == 'H' && columns[2]->type[0] == 'H') {
    for (int j = 0; j < 3; j++) hkl[j] = index_of(values[j]);
  } else {
    int ix, is, ic[3];
    MtzFindInd(mtz, &ix, &is, ic);
    const MTZSET *set = ix < mtz->nxtal && is < mtz->xtal[ix]->nset ? mtz->xtal[ix]->set[is] : NULL;
    for (int j = 0; set && j < 3; j++) {
      if (ic[j] >= set->ncol) continue;
      for (int k = 0; k < ncolumns; k++)
        if (columns[k] && columns[k] == set->col[ic[j]]) {
          hkl[j] = index_of(values[k]);
          break;
        }
    }
  }
  *resolution = reflection_resolution(mtz, hkl);
  if (record) release_room(&room);
  return 0;
}

/* The label under which a program's label is held: M/ISYM of type Y as M_ISYM. */
static const char *held_label(const char *label, const char *type) {
  return type && type[0] == 'Y' && strcmp(label, "M/ISYM") == 0 ? "M_ISYM" : label;
}

/* The label a file and a user see: M_ISYM of type Y as M/ISYM. */
static const char *shown_label(const MTZCOL *col) {
  return col->type[0] == 'Y' && strcmp(col->label, "M_ISYM") == 0 ? "M/ISYM" : col->label;
}

/* Finds the columns for a list of labels; entry i of the result belongs to label i and is null
   when the label is empty or not found. An empty type is filled in from the column. A different
   type is reported but the column is still returned. The caller frees the array, not the columns. */
MTZCOL **zerv_lrassn(const MTZ *mtz, const char labels[][MTZ_LABEL_LENGTH + 1], int nlabels,
                     char types[][MTZ_TYPE_LENGTH + 1]) {
  MTZCOL **found = (MTZCOL **)zerv_utils_calloc((size_t)(nlabels > 0 ? nlabels : 1), sizeof(MTZCOL *));
  for (int i = 0; i < nlabels; i++) {
    char label[MTZ_LABEL_LENGTH + 1];
    copy_name(label, labels[i], MTZ_LABEL_LENGTH);
    if (label[0] == '\0') continue;
    MTZCOL *col = MtzColLookup(mtz, held_label(label, types[i]));
    found[i] = col;
    if (!col) continue;
    if (types[i][0] == '\0') {
      copy_name(types[i], col->type[0] ? col->type : "R", MTZ_TYPE_LENGTH);
    } else if (types[i][0] != col->type[0]) {
      zerv_signal(MTZ_ERR(E_TYPEMISMATCH), "zerv_lrassn", NULL);
      printf("   From zerv_lrassn: expected type %s does not match file type %s for column %s\n", types[i], col->type,
             label);
      if (strcmp(types[i], "R") == 0 || strcmp(types[i], "I") == 0) puts("   (This may be intended for generic types R/I.) ");
    }
  }
  return found;
}

/* Sets the title, or adds to it after its last nonblank character. For "native" that is index 5: a
   blank goes to 6 and the text starts at 7, with MTZ_TITLE_LENGTH - 7 characters of room.
   Appending to a blank title replaces it, and a full title is left as it is. */
int zerv_lwtitl(MTZ *mtz, const char *text, int append) {
  int last = -1;
  if (append)
    for (int i = 0; i < MTZ_TITLE_LENGTH && mtz->title[i]; i++)
      if (mtz->title[i] != ' ') last = i;
  if (!append || last < 0) {
    copy_name(mtz->title, text, MTZ_TITLE_LENGTH);
  } else if (last < MTZ_TITLE_LENGTH - 1) {
    mtz->title[last + 1] = ' ';
    copy_name(mtz->title + last + 2, text, (size_t)(MTZ_TITLE_LENGTH - last - 2));
  }
  mtz->title[MTZ_TITLE_LENGTH] = '\0';
  return 1;
}

/* "/crystal/dataset" for the lookups. */
static void dataset_path(char *path, size_t room, const char *crystal_name, const char *dataset_name) {
  snprintf(path, room, "/%s/%s", crystal_name, dataset_name);
}

/* Adds or updates a crystal and dataset. For an existing crystal only what is given replaces the
   stored value: a project name that is not empty, a cell with a positive first edge and a positive
   wavelength. A dataset not found in that crystal is added to it. */
int zerv_lwidx(MTZ *mtz, const char *crystal_name, const char *dataset_name, const char *project_name,
               const float cell[6], const float *wavelength) {
  MTZXTAL *xtal = MtzXtalLookup(mtz, crystal_name);
  if (!xtal) {
    xtal = MtzAddXtal(mtz, crystal_name, project_name, cell);
    if (xtal) MtzAddDataset(mtz, xtal, dataset_name, *wavelength);
    return 1;
  }
  if (project_name && project_name[0]) copy_name(xtal->pname, project_name, MTZ_NAME_LENGTH);
  if (cell[0] > 0.0f)
    for (int i = 0; i < 6; i++) xtal->cell[i] = cell[i];
  char path[2 * MTZ_NAME_LENGTH + 8];
  dataset_path(path, sizeof path, crystal_name, dataset_name);
  MTZSET *set = MtzSetLookup(mtz, path);
  if (set) {
    if (*wavelength > 0.0f) set->wavelength = *wavelength;
  } else {
    MtzAddDataset(mtz, xtal, dataset_name, *wavelength);
  }
  return 1;
}

/* Updates the symmetry piece by piece. An argument with its empty value, 0 for the numbers and
   null or empty for the texts, keeps what is stored, and the primitive count changes only together
   with the operators. Operators beyond MTZ_MAX_SYMOPS are not kept. */
int zerv_lwsymm(MTZ *mtz, int nsym, int nsym_primitive, const float matrices[MTZ_MAX_SYMOPS][4][4],
                const char *lattice, int spacegroup_number, const char *spacegroup_name,
                const char *pointgroup_name) {
  MTZSYMM *sym = &mtz->symmetry;
  if (nsym > 0) {
    int n = held_symops(nsym);
    sym->nsym = n;
    sym->nsym_primitive = nsym_primitive;
    memcpy(sym->symop, matrices, (size_t)n * sizeof sym->symop[0]);
  }
  if (lattice && lattice[0] != ' ' && lattice[0] != '\0') sym->lattice_type = lattice[0];
  if (spacegroup_number != 0) sym->spacegroup_num = spacegroup_number;
  if (spacegroup_name && spacegroup_name[0])
    copy_name(sym->spacegroup_name, spacegroup_name, MTZ_SPACEGROUP_NAME_LENGTH);
  if (pointgroup_name && pointgroup_name[0])
    copy_name(sym->pointgroup_name, pointgroup_name, MTZ_POINTGROUP_NAME_LENGTH);
  return 1;
}

/* Chooses the output columns. Without append the existing columns are switched off first, so only
   the listed ones are written. A label that is found is switched on; an unknown one becomes a new
   column in the base dataset, or in the first dataset when there is no base. The caller frees the
   returned array. */
MTZCOL **zerv_lwassn(MTZ *mtz, const char labels[][MTZ_LABEL_LENGTH + 1], int nlabels,
                     const char types[][MTZ_TYPE_LENGTH + 1], int append) {
  if (!append)
    for (int x = 0; x < mtz->nxtal; x++)
      for (int s = 0; s < mtz->xtal[x]->nset; s++)
        for (int c = 0; c < mtz->xtal[x]->set[s]->ncol; c++) mtz->xtal[x]->set[s]->col[c]->active = 0;
  MTZSET *fallback = MtzSetLookup(mtz, "HKL_base/HKL_base");
  if (!fallback && mtz->nxtal > 0 && mtz->xtal[0]->nset > 0) fallback = mtz->xtal[0]->set[0];
  MTZCOL **out = (MTZCOL **)zerv_utils_calloc((size_t)(nlabels > 0 ? nlabels : 1), sizeof(MTZCOL *));
  for (int i = 0; i < nlabels; i++) {
    char label[MTZ_LABEL_LENGTH + 1], type[MTZ_TYPE_LENGTH + 1];
    copy_name(label, labels[i], MTZ_LABEL_LENGTH);
    copy_name(type, types[i], MTZ_TYPE_LENGTH);
    const char *held = held_label(label, type);
    MTZCOL *col = MtzColLookup(mtz, held);
    if (col)
      col->active = 1;
    else if (fallback)
      col = MtzAddColumn(mtz, fallback, held, type);
    out[i] = col;
  }
  return out;
}

/* Fills a batch from the binary and character blocks of the legacy calls. */
static void batch_from_blocks(MTZBATCH *batch, const float words[MTZ_BATCH_WORDS], const char *text) {
  /* The integers sit in the float array as bits, so they are copied, not converted. */
  int ints[MTZ_BATCH_INTS];
  memcpy(ints, words, sizeof ints);
  MtzArrayToBatch(ints, words + MTZ_BATCH_INTS, batch);
  char block[95];
  copy_name(block, text && text[0] ? text : " ", 94);
  size_t length = strlen(block);
  copy_name(batch->title, block, MTZ_TITLE_LENGTH);
  for (int a = 0; a < 3; a++) {
    size_t from = 70 + 8 * (size_t)a;
    /* A text shorter than a label's position gives an empty label instead of reading beyond its
       terminator. With 80 characters the first label comes from 70, the second from 78 and the
       third is empty. */
    copy_name(batch->axis_labels[a], from < length ? block + from : "", MTZ_AXIS_LABEL_LENGTH);
  }
}

/* Adds a batch when none is given, or changes the given one, and then fills it from the two
   blocks. A number that is already taken is refused with 0, before anything is changed. For a new
   batch only those added after the file batches are compared, so it may repeat the number of a
   batch from the input. */
int zerv_lwbat(MTZ *mtz, MTZBATCH *batch, int number, const float words[MTZ_BATCH_WORDS], const char *text) {
  if (!batch) {
    if (!mtz->batch) {
      batch = mtz->batch = MtzMallocBatch();
    } else {
      MTZBATCH *b = mtz->batch, *last = b;
      /* With 3 file batches, two steps lead to the third and the extra step below to the first
         added one, or to null when there is none. */
      for (int i = 1; i < mtz->nbat_file && b; i++) b = b->next;
      if (b && mtz->nbat_file > 0) b = b->next; /* the batch at the start is a file batch */
      for (; b; b = b->next)
        if (b->number == number) {
          printf("From zerv_lwbat: warning: attempt to add new batch with existing batch number %d!\n", number);
          return 0;
        }
      while (last->next) last = last->next;
      batch = last->next = MtzMallocBatch();
    }
    batch->number = number;
  } else if (batch->number != number) {
    for (const MTZBATCH *b = mtz->batch; b; b = b->next)
      if (b != batch && b->number == number) {
        printf("From zerv_lwbat: warning: attempt to change batch number to existing batch number %d!\n", number);
        return 0;
      }
    batch->number = number;
  }
  batch_from_blocks(batch, words, text);
  return 1;
}

/* Ties a batch to a dataset through the dataset's id, which is what the batch record stores. The
   dataset must exist already; if it does not, the batch keeps its old id and the result is 0. */
int zerv_lwbsetid(MTZ *mtz, MTZBATCH *batch, const char *crystal_name, const char *dataset_name) {
  char path[2 * MTZ_NAME_LENGTH + 8];
  MTZSET *set = NULL;
  if (crystal_name && dataset_name && MtzXtalLookup(mtz, crystal_name)) {
    dataset_path(path, sizeof path, crystal_name, dataset_name);
    set = MtzSetLookup(mtz, path);
  }
  if (!set) {
    puts("From zerv_lwbsetid: warning: dataset id not found!");
    return 0;
  }
  batch->dataset_id = set->setid;
  return 1;
}

/* Reads label assignments as pairs of tokens and records, for each program label, the user's
   label. The result is the number of pairs matched, or -1 after an error, though pairs matched
   before it are still filled in. */
int MtzParseLabin(char *line, const char program_labels[][MTZ_LABEL_LENGTH + 1], int nprogram,
                  char user_labels[][2][MTZ_LABEL_LENGTH + 1]) {
  /* A line cannot hold more tokens than characters, so its length is enough room. */
  ParserArray *parser = zerv_parse_start((int)strlen(line));
  if (!parser) {
    zerv_signal(MTZ_ERR(E_PARSERINIT), "MtzParseLabin", NULL);
    return -1;
  }
  zerv_parse(line, parser);
  if (!keyword_is(parser, "LABI") && !keyword_is(parser, "LABO") && !keyword_is(parser, "COMP"))
    puts("Warning in MtzParseLabin: Input is not LABIN or LABOUT line !!");
  for (int i = 0; i < nprogram; i++) user_labels[i][0][0] = user_labels[i][1][0] = '\0';
  int pairs = 0, errors = 0;
  /* Token 0 is the keyword and pairs follow: the tokens LABIN, FP, F, SIGFP, SIGF give FP with F
     and SIGFP with SIGF. */
  for (int t = 1; t < parser->ntokens; t += 2) {
    const char *first = token_text(parser, t);
    /* Checked before the copies below, which have room for MTZ_LABEL_LENGTH characters. An
       overlong label or a missing partner ends the scan. */
    if (strlen(first) > MTZ_LABEL_LENGTH) {
      printf("MtzParseLabin: labels cannot be longer than 30 characters: \"%s\"\n", first);
      errors++;
      break;
    }
    if (t + 1 >= parser->ntokens) {
      printf("MtzParseLabin: run out of labels trying to match \"%s\"\n", first);
      errors++;
      break;
    }
    const char *second = token_text(parser, t + 1);
    if (strlen(second) > MTZ_LABEL_LENGTH) {
      printf("MtzParseLabin: labels cannot be longer than 30 characters: \"%s\"\n", second);
      errors++;
      break;
    }
    int matched = 0;
    /* The program label may be on either side of a pair. The first token is tried before the
       second, so it wins when both are program labels. */
    for (int i = 0; i < nprogram && !matched; i++)
      if (strcmp(first, program_labels[i]) == 0) {
        strcpy(user_labels[i][0], first);
        strcpy(user_labels[i][1], second);
        matched = 1;
      }
    for (int j = 0; j < nprogram && !matched; j++)
      if (strcmp(second, program_labels[j]) == 0) {
        strcpy(user_labels[j][0], second);
        strcpy(user_labels[j][1], first);
        matched = 1;
      }
    if (matched) {
      pairs++;
    } else {
      printf("MtzParseLabin: neither label recognised: %s %s \n", first, second);
      errors++;
    }
  }
  zerv_parse_end(parser);
  return errors ? -1 : pairs;
}

/* Moves a column to another dataset by moving its pointer, so its values, source and activity
   stay, while its place in the written record follows the new dataset. A missing crystal or
   dataset is created. It returns 0 for missing names or a column outside the hierarchy. */
int MtzAssignColumn(MTZ *mtz, MTZCOL *col, const char *crystal_name, const char *dataset_name) {
  if (!mtz || !col || !crystal_name || !crystal_name[0] || !dataset_name || !dataset_name[0]) {
    zerv_signal(MTZ_ERR(E_BADARGUMENT), "MtzAssignColumn", NULL);
    return 0;
  }
  MTZSET *from = MtzColSet(mtz, col);
  if (!from) return 0;
  char target[2 * MTZ_NAME_LENGTH + 8];
  char xname[MTZ_NAME_LENGTH + 1], dname[MTZ_NAME_LENGTH + 1];
  copy_name(xname, crystal_name, MTZ_NAME_LENGTH);
  copy_name(dname, dataset_name, MTZ_NAME_LENGTH);
  dataset_path(target, sizeof target, xname, dname);
  char *current = MtzSetPath(mtz, from);
  int same = current && MtzPathMatch(current, target);
  free(current);
  if (same) return 1;
  /* The search needs no bound, because MtzColSet has just found the column in this dataset. */
  int at = 0;
  while (from->col[at] != col) at++;
  for (int c = at; c < from->ncol - 1; c++) from->col[c] = from->col[c + 1];
  from->col[--from->ncol] = NULL;
  MTZSET *to = MtzSetLookup(mtz, target);
  if (!to) {
    const float nocell[6] = {0, 0, 0, 0, 0, 0};
    MTZXTAL *xtal = MtzXtalLookup(mtz, xname);
    /* A new crystal takes its own name as project name and has no cell, so it does not contribute
       to resolution limits until a cell is set. */
    if (!xtal) xtal = MtzAddXtal(mtz, xname, xname, nocell);
    to = MtzAddDataset(mtz, xtal, dname, 0.0f);
  }
  to->ncol++;
  if (zervarray_size_(&to->col) < to->ncol) zervarray_resize_(&to->col, to->ncol + 9, sizeof(MTZCOL *));
  to->col[to->ncol - 1] = col;
  return 1;
}

/* Moves the first three columns of type H to the base dataset. When there is no base nothing is
   moved, which counts as success. */
int MtzAssignHKLtoBase(MTZ *mtz) {
  if (!MtzSetLookup(mtz, "HKL_base/HKL_base")) return 1;
  MTZCOL *hkl[3];
  int n = 0;
  for (int x = 0; x < mtz->nxtal && n < 3; x++)
    for (int s = 0; s < mtz->xtal[x]->nset && n < 3; s++)
      for (int c = 0; c < mtz->xtal[x]->set[s]->ncol && n < 3; c++)
        if (strcmp(mtz->xtal[x]->set[s]->col[c]->type, "H") == 0) hkl[n++] = mtz->xtal[x]->set[s]->col[c];
  /* The columns are collected first and moved afterwards, since a move shortens the arrays that
     the loops above walk through. */
  for (int i = 0; i < n; i++) MtzAssignColumn(mtz, hkl[i], "HKL_base", "HKL_base");
  return 1;
}

/* ---- header listings ---- */

static const char plus_rule[] =
    "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++";

/* The batches a listing counts: those added after the file's, or the file's. */
static int listed_batches(const MTZ *mtz) {
  int total = MtzNbat(mtz);
  /* With 3 batches from the file and 5 in the list this gives 2; with no additions it gives the
     file's own count. */
  return total > mtz->nbat_file ? total - mtz->nbat_file : mtz->nbat_file;
}

static void list_resolution(const MTZ *mtz) {
  float smallest = 100.0f, largest = 0.0f;
  /* Uses the range of the output when reflections have set one, and the crystals' ranges
     otherwise. The limits are 1/d^2, so 0.01 is shown as 1 / sqrt(0.01) = 10 A. A smallest value
     of 0 has no finite spacing and is printed as inf. */
  if (mtz->out_resmax > 0.0001f) {
    smallest = mtz->out_resmin;
    largest = mtz->out_resmax;
  } else {
    MtzResLimits(mtz, &smallest, &largest);
  }
  puts(" *  Resolution Range :\n");
  if (smallest > 0.0f && largest > 0.0f)
    zerv_c_printf(" %10.5f %10.5f     ( %10.3f - %10.3f A )\n\n", smallest, largest, 1.0 / sqrt(smallest),
                  1.0 / sqrt(largest));
  else if (largest > 0.0f)
    zerv_c_printf(" %10.5f %10.5f     ( inf  - %10.3f A )\n\n", smallest, largest, 1.0 / sqrt(largest));
  else
    puts("   Not set - no crystals or reflections? \n");
}

static void list_symmetry(const MTZ *mtz) {
  const MTZSYMM *sym = &mtz->symmetry;
  printf(" * Number of Symmetry Operations = %d \n", sym->nsym);
  printf(" * Number of Primitive Operations = %d \n", sym->nsym_primitive);
  printf(" * Space Group = %d '%s' \n", sym->spacegroup_num, sym->spacegroup_name);
  printf(" * Lattice Type = %c \n", sym->lattice_type);
  printf(" * Point Group Name = %s \n", sym->pointgroup_name);
  puts("\n * Symmetry Operations : \n");
  for (int i = 0; i < held_symops(sym->nsym); i++) {
    char text[81];
    /* An operator that cannot be put into words is shown as a blank line, but its matrix still
       follows. */
    if (!mat4_to_symop(text, text + 80, (const float(*)[4])sym->symop[i])) memset(text, ' ', 80);
    /* Cuts the text to 60 characters for the listing. */
    text[60] = '\0';
    printf(" Symmetry %d %s\n", i + 1, text);
    for (int r = 0; r < 4; r++)
      zerv_c_printf(" %5.2f %5.2f %5.2f %5.2f \n", sym->symop[i][r][0], sym->symop[i][r][1], sym->symop[i][r][2],
                    sym->symop[i][r][3]);
  }
}

/* Prints the header as far as level asks. Below 1 it prints nothing and returns 2. Levels 2 and 3
   add the history, level 3 gives the columns as a table with ranges, and levels 3 and 4 list the
   symmetry operators instead of one line with the space group. */
int zerv_lhprt(const MTZ *mtz, int level) {
  if (level < 1) return 2;
  puts(" * Title:\n");
  printf(" %s\n\n", mtz->title);
  MTZSET *base = MtzSetLookup(mtz, "HKL_base/HKL_base");
  /* An active base is listed on its own and taken off the count of datasets, so the number printed
     matches the groups that follow it. */
  int base_listed = base && set_is_active(mtz, base);
  if (base_listed) {
    puts(" * Base dataset:\n");
    printf(" %8d %s\n", base->setid, "HKL_base");
    printf("          %s\n", "HKL_base");
    printf("          %s\n", "HKL_base");
  }
  printf("\n * Number of Datasets = %d\n\n", MtzNumActiveSet(mtz) - (base_listed ? 1 : 0));
  puts(" * Dataset ID, project/crystal/dataset names, cell dimensions, wavelength:\n");
  for (int x = 0; x < mtz->nxtal; x++) {
    const MTZXTAL *xtal = mtz->xtal[x];
    for (int s = 0; s < xtal->nset; s++) {
      const MTZSET *set = xtal->set[s];
      if (set == base || !set_is_active(mtz, set)) continue;
      printf(" %8d %s\n", set->setid, xtal->pname);
      printf("          %s\n", xtal->xname);
      printf("          %s\n", set->dname);
      zerv_c_printf("          %10.4f%10.4f%10.4f%10.4f%10.4f%10.4f\n", xtal->cell[0], xtal->cell[1],
                    xtal->cell[2], xtal->cell[3], xtal->cell[4], xtal->cell[5]);
      zerv_c_printf("          %10.5f\n", set->wavelength);
    }
  }
  printf("\n * Number of Columns = %d\n\n", MtzNumActiveCol(mtz));
  printf(" * Number of Reflections = %d\n\n", mtz->nref);
  if (is_mnf_text(mtz))
    puts(" * Missing value set to NaN in input mtz file\n");
  else
    zerv_c_printf(" * Missing value set to %f in input mtz file\n\n", mtz->missing_number_flag.value);
  if (listed_batches(mtz) > 0) printf(" * Number of Batches = %d\n\n", listed_batches(mtz));
  if (level == 2 || level == 3) {
    puts(" * HISTORY for current MTZ file :\n");
    for (int i = 0; i < mtz->history_lines; i++) {
      char line[MTZ_RECORD_LENGTH + 1];
      /* History lines are fixed-width and may lack a terminator, so each is copied into a
         terminated buffer for printing. */
      copy_name(line, mtz->history + (size_t)i * MTZ_RECORD_LENGTH, MTZ_RECORD_LENGTH);
      printf(" %s\n", line);
    }
    printf("\n");
  }
  if (level == 3) {
    puts(" * Column Labels, Types, Ranges [and Dataset IDs] :\n");
  } else {
    puts(" * Column Labels :\n");
  }
  /* Three walks in the short form (labels, types, dataset ids), one table otherwise. */
  for (int pass = 0; pass < (level == 3 ? 1 : 3); pass++) {
    if (pass == 1) puts("\n\n * Column Types :\n");
    if (pass == 2) puts("\n\n * Associated datasets :\n");
    for (int x = 0; x < mtz->nxtal; x++)
      for (int s = 0; s < mtz->xtal[x]->nset; s++) {
        const MTZSET *set = mtz->xtal[x]->set[s];
        for (int c = 0; c < set->ncol; c++) {
          const MTZCOL *col = set->col[c];
          if (!col->active) continue;
          if (level == 3)
            zerv_c_printf(" %-30s %2s %19.4f %19.4f %8d \n", shown_label(col), col->type, col->min, col->max,
                          set->setid);
          else if (pass == 0)
            printf(" %s", shown_label(col));
          else if (pass == 1)
            printf(" %s", col->type);
          else
            printf(" %d", set->setid);
        }
      }
  }
  puts("\n\n * Cell Dimensions : (obsolete - refer to dataset cell dimensions above)\n");
  for (int x = 0; x < mtz->nxtal; x++) {
    const float *cell = mtz->xtal[x]->cell;
    if (!(cell[0] > 0.001f)) continue;
    zerv_c_printf(" %9.4f %9.4f %9.4f %9.4f %9.4f %9.4f \n\n", cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
    /* One cell is enough for this older part of the listing: the first crystal that has one. */
    break;
  }
  list_resolution(mtz);
  int keys[5];
  zerv_lrsort(mtz, keys);
  printf(" * Sort Order :\n\n  %5d %5d %5d %5d %5d\n\n", keys[0], keys[1], keys[2], keys[3], keys[4]);
  if (level == 3 || level == 4)
    list_symmetry(mtz);
  else
    printf(" * Space group = '%s' (number     %d)\n\n", mtz->symmetry.spacegroup_name, mtz->symmetry.spacegroup_num);
  return 1;
}

/* Prints the header as tagged lines, one data name per value. Unlike zerv_lhprt it goes through
   datasets and columns whether active or not, and shows labels as they are held in memory. */
int zerv_lhprt_adv(const MTZ *mtz) {
  puts(" HEADER INFORMATION FROM MTZ FILE \n");
  puts(" * File information :\n");
  printf("%s       %s\n", "data::mtzfile::title", mtz->title);
  printf("%s       %d\n", "data::mtzfile::spacegroup_num", mtz->symmetry.spacegroup_num);
  printf("%s       %d\n", "data::mtzfile::num_reflections", mtz->nref);
  if (is_mnf_text(mtz))
    printf("%s       %s\n", "data::mtzfile::missing_number_flag", "NaN");
  else
    zerv_c_printf("%s       %f\n", "data::mtzfile::missing_number_flag", mtz->missing_number_flag.value);
  printf("%s       %s\n", "data::mtzfile::sort_order", "(not implemented)");
  puts("\n * Crystals, datasets :");
  for (int x = 0; x < mtz->nxtal; x++) {
    const MTZXTAL *xtal = mtz->xtal[x];
    printf("\n%s       %s\n", "data::crystal::crystal_name", xtal->xname);
    printf("%s       %s\n", "data::crystal::project_name", xtal->pname);
    zerv_c_printf("%s       %10.4f%10.4f%10.4f%10.4f%10.4f%10.4f\n", "data::crystal::cell", xtal->cell[0],
                  xtal->cell[1], xtal->cell[2], xtal->cell[3], xtal->cell[4], xtal->cell[5]);
    for (int s = 0; s < xtal->nset; s++) {
      const MTZSET *set = xtal->set[s];
      printf("\n    %s       %s\n", "data::crystal::dataset::dataset_name", set->dname);
      zerv_c_printf("    %s       %10.5f\n", "data::crystal::dataset::wavelength", set->wavelength);
      if (set->ncol > 0) {
        printf("\n        %s %s\n", "data::crystal_i::dataset_i::column_i::label",
               "data::crystal_i::dataset_i::column_i::type");
        for (int c = 0; c < set->ncol; c++)
          printf("                     %-31s %-3s\n", set->col[c]->label, set->col[c]->type);
      }
    }
  }
  puts("\n * HISTORY for current MTZ file :\n");
  for (int i = 0; i < mtz->history_lines; i++) {
    char line[MTZ_RECORD_LENGTH + 1];
    copy_name(line, mtz->history + (size_t)i * MTZ_RECORD_LENGTH, MTZ_RECORD_LENGTH);
    printf(" %s\n", line);
  }
  return 1;
}

/* Prints a batch header for people to read. Codes from the file are checked before they index a
   table of words, so an unknown value gives a general text, and optional lines appear only for the
   flag values tested here. */
int MtzPrintBatchHeader(const MTZBATCH *batch) {
  static const char *const data_types[] = {"oscillation data", "area detector data", "Laue data"};
  static const char *const axes[] = {"a*", "b*", "c*"};
  const char *data_type =
      batch->data_type >= 1 && batch->data_type <= 3 ? data_types[batch->data_type - 1] : "*** unknown data type ***";
  const char *nearest = batch->nearest_axis >= 1 && batch->nearest_axis <= 3 ? axes[batch->nearest_axis - 1] : "none";
  /* A batch holds three axes and two detectors, whatever counts a file gave. */
  int naxes = batch->naxes < 0 ? 0 : (batch->naxes < 3 ? batch->naxes : 3);

  puts(" Batch number: ");
  printf(" %6d    %s\n", batch->number, batch->title);
  zerv_c_printf("\n %s \n\n %s %7d     %s  \n\n %s %7d\n %s %7d\n %s %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f\n"
                " %s %7d %7d %7d %7d %7d %7d \n",
                plus_rule, "Orientation data for batch", batch->number, data_type,
                "  Crystal number ...................", batch->crystal_number,
                "  Associated dataset ID ............", batch->dataset_id,
                "  Cell dimensions ..................", batch->cell[0], batch->cell[1], batch->cell[2],
                batch->cell[3], batch->cell[4], batch->cell[5], "  Cell fix flags ...................",
                batch->cell_fix_flags[0], batch->cell_fix_flags[1], batch->cell_fix_flags[2],
                batch->cell_fix_flags[3], batch->cell_fix_flags[4], batch->cell_fix_flags[5]);
  const char *blank34 = "                                  ";
  const char *first = batch->misset_flag ? "Standard orientation matrix U ...." : "Orientation matrix U .............";
  const char *second = batch->misset_flag ? blank34 : "    (including setting angles)    ";
  const float *u = batch->orientation_matrix;
  /* The matrix is stored column by column, so the first printed row is elements 0, 3 and 6. */
  zerv_c_printf("   %s %9.4f %9.4f %9.4f \n   %s %9.4f %9.4f %9.4f \n   %s %9.4f %9.4f %9.4f \n", first, u[0], u[3],
                u[6], second, u[1], u[4], u[7], blank34, u[2], u[5], u[8]);
  const float(*m)[3] = batch->misset_angles;
  /* Flag 1 prints one set of three angles and a larger flag two sets. With 0 there is no such
     line, and the matrix above is labelled as including the setting angles. */
  if (batch->misset_flag == 1)
    zerv_c_printf("   %s %6.2f %6.2f %6.2f\n", "Missetting angles PhiX PhiY PhiZ..", m[0][0], m[0][1], m[0][2]);
  else if (batch->misset_flag > 1)
    zerv_c_printf("   %s %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f\n", "Missetting angles PhiX PhiY PhiZ..", m[0][0],
                  m[0][1], m[0][2], m[1][0], m[1][1], m[1][2]);
  printf("   %s%s%s   %s\n", "Reciprocal axis nearest ", batch->axis_labels[0], "..", nearest);
  if (batch->mosaicity_flag)
    zerv_c_printf("   %s %6.3f %6.3f \n", "Mosaicity (horizontal, vertical)..", batch->crystal_data[0],
                  batch->crystal_data[1]);
  else
    zerv_c_printf("   %s %6.3f \n", "Mosaicity ........................", batch->crystal_data[0]);
  printf("   Datum goniostat angles (degrees)..");
  for (int a = 0; a < naxes; a++) zerv_c_printf(" %8.3f", batch->datum_angles[a]);
  printf("\n");
  /* The scan axis counts from 1 and is checked against the limited number of axes, since it
     indexes the three labels. */
  if (batch->scan_axis > 0 && batch->scan_axis <= naxes)
    printf("   %s  %s \n", "Scan axis ........................", batch->axis_labels[batch->scan_axis - 1]);
  zerv_c_printf("   %s %8.3f %8.3f \n   %s %8.3f \n   %s %8.2f %8.2f \n", "Start & stop Phi angles (degrees).",
                batch->phi_start, batch->phi_end, "Range of Phi angles (degrees).....", batch->phi_range,
                "Start & stop time (minutes).......", batch->time_start, batch->time_stop);
  if (batch->nbscale == 4)
    zerv_c_printf("   %s %9.4f %9.4f \n   %s %9.4f %9.4f \n", "   Batch scale & SD .................", batch->scale,
                  batch->scale_sd, "   Batch B-factor & SD ..............", batch->bfactor, batch->bfactor_sd);
  const float(*v)[3] = batch->axis_vectors;
  zerv_c_printf("   %s  \n   %s %7d \n   %s %s %s %9.4f %9.4f %9.4f \n   %s %s %s %9.4f %9.4f %9.4f \n"
                "   %s %s %s %9.4f %9.4f %9.4f \n",
                " Crystal goniostat information :-", "   Number of goniostat axes..........", batch->naxes,
                "   Goniostat vectors.....", batch->axis_labels[0], "....", v[0][0], v[0][1], v[0][2],
                "                    .....", batch->axis_labels[1], "....", v[1][0], v[1][1], v[1][2],
                "                    .....", batch->axis_labels[2], "....", v[2][0], v[2][1], v[2][2]);
  zerv_c_printf("   %s \n   %s  %9.4f %9.4f %9.4f \n   %s %9.4f %9.4f %9.4f \n", " Beam information :-",
                "   Idealized X-ray beam vector.......", batch->beam_ideal[0], batch->beam_ideal[1],
                batch->beam_ideal[2], "   X-ray beam vector with tilts......", batch->beam_tilted[0],
                batch->beam_tilted[1], batch->beam_tilted[2]);
  /* Flag 0 has a wavelength and one dispersion; flag 1 adds a second dispersion and the
     divergence. Other values print no wavelength line. */
  if (batch->beam_flag == 0)
    zerv_c_printf("   %s %9.5f %9.5f \n", "   Wavelength and dispersion ........", batch->wavelength,
                  batch->dispersion);
  else if (batch->beam_flag == 1)
    zerv_c_printf("   %s %9.5f %9.5f %9.5f \n   %s %7.3f %7.3f \n", "   Wavelength and dispersion ........",
                  batch->wavelength, batch->dispersion, batch->dispersion2, "   Divergence .......................",
                  batch->divergence[0], batch->divergence[1]);
  printf(" Detector information :-\n   Number of detectors...............%7d \n", batch->ndetectors);
  /* Only the first detector is listed, even when the count printed above is 2. */
  const float(*p)[2] = batch->pixel_limits[0];
  zerv_c_printf("   %s%9.3f\n%s%9.3f\n%s%7.1f%7.1f%7.1f%7.1f\n", "   Crystal to Detector distance (mm).",
                batch->detector_distance[0], "   Detector swing angle..............", batch->detector_swing[0],
                "   Pixel limits on detector..........", p[0][0], p[0][1], p[1][0], p[1][1]);
  printf(" %s\n", plus_rule);
  puts("");
  return 1;
}

/* Prints the hierarchy with names, counts and cells. For a column, "in" is its place in the input
   record, 0 if it has none, and "out" tells whether it will be written. */
void MtzDebugHierarchy(const MTZ *mtz) {
  if (mtz->input_file) printf("MtzDebugHierarchy: input file = %s \n", mtz->input_file->name ? mtz->input_file->name : "");
  if (mtz->output_file)
    printf("MtzDebugHierarchy: output file = %s \n", mtz->output_file->name ? mtz->output_file->name : "");
  printf("MtzDebugHierarchy: nxtal = %d \n", mtz->nxtal);
  for (int x = 0; x < mtz->nxtal; x++) {
    const MTZXTAL *xtal = mtz->xtal[x];
    zerv_c_printf("MtzDebugHierarchy: xtal = %s, cell = %f %f %f %f %f %f \n", xtal->xname, xtal->cell[0],
                  xtal->cell[1], xtal->cell[2], xtal->cell[3], xtal->cell[4], xtal->cell[5]);
    printf("MtzDebugHierarchy: xtal = %s, nset = %d \n", xtal->xname, xtal->nset);
    for (int s = 0; s < xtal->nset; s++) {
      const MTZSET *set = xtal->set[s];
      printf("MtzDebugHierarchy: xtal = %s, set = %s, setid = %d, ncol = %d \n", xtal->xname, set->dname, set->setid,
             set->ncol);
      for (int c = 0; c < set->ncol; c++)
        printf("MtzDebugHierarchy: col = %s (in: %d) (out: %d) \n", set->col[c]->label, set->col[c]->source,
               set->col[c]->active);
    }
  }
}

static int list_columns(const MTZ *mtz, char labels[][MTZ_LABEL_LENGTH + 1], char types[][MTZ_TYPE_LENGTH + 1],
                        int setids[], int input_only) {
  int n = 0;
  for (int x = 0; x < mtz->nxtal; x++)
    for (int s = 0; s < mtz->xtal[x]->nset; s++) {
      const MTZSET *set = mtz->xtal[x]->set[s];
      for (int c = 0; c < set->ncol; c++) {
        const MTZCOL *col = set->col[c];
        /* Without input_only the columns are listed one after the other in hierarchy order. With
           it, a column goes to index source - 1, which gives the order of the input file. */
        int at = n;
        if (input_only) {
          if (col->source <= 0 || col->source > mtz->ncol_file) continue;
          at = col->source - 1;
        }
        /* Gives the label as the user knows it, with M/ISYM in place of the held M_ISYM. */
        copy_name(labels[at], shown_label(col), MTZ_LABEL_LENGTH);
        copy_name(types[at], col->type, MTZ_TYPE_LENGTH);
        setids[at] = set->setid;
        n++;
      }
    }
  return n;
}

/* Lists the columns whether active or not, so the arrays need room for MtzNcol entries. */
int MtzListColumn(const MTZ *mtz, char labels[][MTZ_LABEL_LENGTH + 1], char types[][MTZ_TYPE_LENGTH + 1],
                  int setids[]) {
  return list_columns(mtz, labels, types, setids, 0);
}

/* Skips columns that are not from the file. The arrays need ncol_file entries, because the place
   comes from the source number and not from the count; a place whose column is gone is left as it
   was. */
int MtzListInputColumn(const MTZ *mtz, char labels[][MTZ_LABEL_LENGTH + 1], char types[][MTZ_TYPE_LENGTH + 1],
                       int setids[]) {
  return list_columns(mtz, labels, types, setids, 1);
}
