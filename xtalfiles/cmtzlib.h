/*
 * Ties a tree of crystals, datasets and columns to a table of reflections: MTZ points to MTZXTAL,
 * that to MTZSET, that to MTZCOL, and each column holds one value per reflection. Children carry
 * no pointer to their parent, so calls that look upwards or build a full path below crystal level
 * also take the MTZ. The tree is built from the top, since MtzAddDataset and MtzAddColumn need the
 * parent made before them. Batch headers sit beside the tree in a linked list. Reflections are
 * either held in the columns or left in the open input file, as chosen at MtzGet.
 */
#ifndef QEL_XTALFILES_CMTZLIB_H
#define QEL_XTALFILES_CMTZLIB_H

/* MTZ reflection files in memory: the file structure with its crystals, datasets, columns,
 * batch headers, history and symmetry; building and walking the hierarchy, path lookups, and
 * writing the structure as an MTZ file. The MTZ routines return 1 for success and 0 or null
 * for failure. */

#include "qel_export.h"
#include "xtalfiles/library_file.h"

#ifdef __cplusplus
extern "C" {
#endif

// The text lengths count characters without the terminator, so the struct fields that use them add
// 1: a label of 30 characters fills char[31].
#define MTZ_LABEL_LENGTH 30
#define MTZ_TYPE_LENGTH 2
#define MTZ_NAME_LENGTH 64
#define MTZ_TITLE_LENGTH 70
// History lines and other 80-character records have no room for a terminator, so they must be
// copied by length and not with the string functions.
#define MTZ_RECORD_LENGTH 80
#define MTZ_MAX_COLUMNS_PER_SET 10000
// Fixes the size of the symop array inside MTZSYMM, and so inside each MTZ: 192 matrices of 16
// floats are 3072 floats, whatever the real number of operators.
#define MTZ_MAX_SYMOPS 192
#define MTZ_SPACEGROUP_NAME_LENGTH 20
#define MTZ_POINTGROUP_NAME_LENGTH 10
#define MTZ_AXIS_LABEL_LENGTH 8
// The sum of the next two constants, 29 integers and 156 reals. The three must change together,
// because the legacy calls pass both parts as one array of 185 words.
#define MTZ_BATCH_WORDS 185
#define MTZ_BATCH_INTS 29
#define MTZ_BATCH_REALS 156
#define MTZ_DEFAULT_REFLECTIONS 2000

// A column knows nothing of its dataset; MtzColSet finds that by way of the MTZ. The same struct
// serves both reflection modes, so values may only be indexed when reflections are kept in memory.
typedef struct {
  char label[MTZ_LABEL_LENGTH + 1];
  char type[MTZ_TYPE_LENGTH + 1];
  int active;
  int source;
  float min;
  float max;
  // Indexed by reflection number from 0, so the arrays of all columns must stay in step when a
  // reflection is added or deleted.
  float *values; /* growable array, one value per reflection, while they are kept in memory */
} MTZCOL;

// Number and name identify a dataset in different places: setid is the number that the header
// calls hand out, while dname is a component of paths.
typedef struct {
  int setid;
  char dname[MTZ_NAME_LENGTH + 1];
  float wavelength;
  // Number of entries in col that may be followed; MtzIcolInSet expects an index from 0 to ncol -
  // 1.
  int ncol;
  MTZCOL **col; /* growable array */
} MTZSET;

// Top level of the tree, which is why MtzXtalPath can build its text without being given the MTZ.
typedef struct {
  int xtalid;
  char xname[MTZ_NAME_LENGTH + 1];
  char pname[MTZ_NAME_LENGTH + 1];
  // Three cell edges and three cell angles, in the same six-value form that MtzHklcoeffs takes.
  float cell[6];
  // The limits are in 1/d^2, so a larger number means finer detail: 4 Angstrom gives 0.0625 and 2
  // Angstrom gives 0.25. The high resolution limit is therefore resmax, not resmin.
  float resmin; /* smallest 1/d^2 seen */
  float resmax; /* largest 1/d^2 seen */
  int nset;
  MTZSET **set; /* growable array */
} MTZXTAL;

// Declared ahead of the struct so that the next member can already use the short name.
typedef struct MTZBATCH_ MTZBATCH;
// Batch header in named fields. The fields hold 19 integers and 80 reals, fewer than the 29 and
// 156 of the flat arrays, so the two forms must be converted with MtzBatchToArray and
// MtzArrayToBatch and cannot be copied as raw memory.
struct MTZBATCH_ {
  int number;
  char title[MTZ_TITLE_LENGTH + 1];
  char axis_labels[3][MTZ_AXIS_LABEL_LENGTH + 1];
  int orientation_type;
  int cell_fix_flags[6];
  int misset_flag;
  int nearest_axis;
  int crystal_number;
  int mosaicity_flag;
  int data_type;
  int scan_axis;
  int nbscale;
  int naxes;
  int beam_flag;
  int ndetectors;
  // Link to a dataset by number, not by pointer.
  int dataset_id;
  float cell[6];
  // Column-major, so element (row, col) is at row + 3 * col: row 0 of column 1 is at index 3. The
  // matrices of cvecmat.h are row-major, so the indices must be exchanged when passing between
  // them.
  float orientation_matrix[9]; /* column after column */
  float misset_angles[2][3];
  float crystal_data[12];
  float datum_angles[3];
  float phi_start, phi_end;
  float scan_vector[3];
  float time_start, time_stop;
  float scale, bfactor, scale_sd, bfactor_sd;
  float phi_range;
  float axis_vectors[3][3];
  float beam_ideal[3];
  float beam_tilted[3];
  float wavelength, dispersion, dispersion2;
  float divergence[2];
  float detector_distance[2];
  float detector_swing[2];
  float pixel_limits[2][2][2];
  // Null ends the list. MtzNbat and sort_batches work with a count as well, which has to agree
  // with the length of this chain.
  MTZBATCH *next;
};

// Symmetry is kept by value in the MTZ, so it needs no allocation or release of its own.
typedef struct {
  int spacegroup_num;
  char spacegroup_name[MTZ_SPACEGROUP_NAME_LENGTH + 1];
  // Number of leading entries of symop in use; it must not exceed MTZ_MAX_SYMOPS, as the array
  // cannot grow.
  int nsym;
  float symop[MTZ_MAX_SYMOPS][4][4];
  int nsym_primitive;
  char lattice_type;
  char pointgroup_name[MTZ_POINTGROUP_NAME_LENGTH + 1];
} MTZSYMM;

/* Missing values are the library's NaN when the text is "NAN", else the real. */
typedef union {
  // Shares its four bytes with value. "NAN" and its terminator fill them exactly, so writing one
  // member overwrites the other.
  char text[4];
  float value;
} MTZMNF;

// Root of the structure. Members ending in _file describe what the input file holds and the plain
// counts describe the structure, so a loop over records in the file must run to nref_file and use
// ncol_file as the row length.
typedef struct {
  Zerv_File *input_file;
  Zerv_File *output_file;
  char title[MTZ_TITLE_LENGTH + 1];
  char *history; /* history_lines records of 80 characters, not terminated */
  int history_lines;
  int nxtal;
  int ncol_file;
  int nref;
  int nref_file;
  // Tells which of the two modes of MtzGet applies, and thus whether the values arrays of the
  // columns can be used.
  int reflections_in_memory;
  int nbat_file;
  float out_resmax;
  float out_resmin;
  MTZMNF missing_number_flag;
  MTZSYMM symmetry;
  MTZXTAL **xtal; /* growable array */
  // Head of the linked list of batch headers, unlike the crystals, which are in an array.
  MTZBATCH *batch;
  // Pointers into the column tree, not copies, so an entry must not outlive the column it points
  // to.
  MTZCOL *sort_order[5];
} MTZ;

/* Creation and release. */
QEL_EXPORT MTZ *MtzMalloc(int nxtal, int nset[]);
QEL_EXPORT int MtzFree(MTZ *mtz);
QEL_EXPORT MTZBATCH *MtzMallocBatch(void);
QEL_EXPORT int MtzFreeBatch(MTZBATCH *batch);
QEL_EXPORT MTZCOL *MtzMallocCol(MTZ *mtz, int nref);
QEL_EXPORT int MtzFreeCol(MTZCOL *col);
QEL_EXPORT char *MtzCallocHist(int nlines);
QEL_EXPORT int MtzFreeHist(char *history);

/* Building the hierarchy. */
QEL_EXPORT MTZXTAL *MtzAddXtal(MTZ *mtz, const char *xname, const char *pname, const float cell[6]);
// Needs the crystal from MtzAddXtal or a lookup; the new dataset becomes reachable through that
// crystal.
QEL_EXPORT MTZSET *MtzAddDataset(MTZ *mtz, MTZXTAL *xtal, const char *dname, float wavelength);
QEL_EXPORT MTZCOL *MtzAddColumn(MTZ *mtz, MTZSET *set, const char *label, const char *type);
QEL_EXPORT int MtzToggleColumn(MTZCOL *col);
QEL_EXPORT int MtzSetSortOrder(MTZ *mtz, MTZCOL *order[5]);

/* Counts and indexing; indices must lie within the counts. */
QEL_EXPORT int MtzNxtal(const MTZ *mtz);
QEL_EXPORT int MtzNumActiveXtal(const MTZ *mtz);
QEL_EXPORT MTZXTAL **MtzXtals(MTZ *mtz);
QEL_EXPORT MTZXTAL *MtzIxtal(const MTZ *mtz, int i);
QEL_EXPORT int MtzNsetsInXtal(const MTZXTAL *xtal);
QEL_EXPORT int MtzNumActiveSetsInXtal(const MTZ *mtz, const MTZXTAL *xtal);
QEL_EXPORT MTZSET **MtzSetsInXtal(MTZXTAL *xtal);
QEL_EXPORT MTZSET *MtzIsetInXtal(const MTZXTAL *xtal, int i);
QEL_EXPORT int MtzNcolsInSet(const MTZSET *set);
QEL_EXPORT int MtzNumActiveColsInSet(const MTZSET *set);
QEL_EXPORT int MtzNumSourceColsInSet(const MTZSET *set);
QEL_EXPORT int MtzNbatchesInSet(const MTZ *mtz, const MTZSET *set);
QEL_EXPORT MTZCOL **MtzColsInSet(MTZSET *set);
QEL_EXPORT MTZCOL *MtzIcolInSet(const MTZSET *set, int i);
QEL_EXPORT char *MtzColType(MTZCOL *col);
QEL_EXPORT int MtzNset(const MTZ *mtz);
QEL_EXPORT int MtzNumActiveSet(const MTZ *mtz);
QEL_EXPORT int MtzNcol(const MTZ *mtz);
QEL_EXPORT int MtzNumActiveCol(const MTZ *mtz);
QEL_EXPORT int MtzNumSourceCol(const MTZ *mtz);
QEL_EXPORT int MtzNref(const MTZ *mtz);
QEL_EXPORT int MtzNbat(const MTZ *mtz);
QEL_EXPORT int MtzSpacegroupNumber(const MTZ *mtz);

/* Parents, paths and lookups; path texts are the caller's to free. */
QEL_EXPORT MTZSET *MtzColSet(const MTZ *mtz, const MTZCOL *col);
QEL_EXPORT MTZXTAL *MtzSetXtal(const MTZ *mtz, const MTZSET *set);
QEL_EXPORT char *MtzXtalPath(const MTZXTAL *xtal);
QEL_EXPORT char *MtzSetPath(const MTZ *mtz, const MTZSET *set);
QEL_EXPORT char *MtzColPath(const MTZ *mtz, const MTZCOL *col);
QEL_EXPORT int MtzRJustPath(char *path, const char *partial, int ncomponents);
QEL_EXPORT int MtzPathMatch(const char *path_a, const char *path_b);
QEL_EXPORT MTZXTAL *MtzXtalLookup(const MTZ *mtz, const char *name);
QEL_EXPORT MTZSET *MtzSetLookup(const MTZ *mtz, const char *name);
QEL_EXPORT MTZCOL *MtzColLookup(const MTZ *mtz, const char *label);

/* Shared numeric helpers. */
QEL_EXPORT int MtzHklcoeffs(const float cell[6], double coefficients[6]);
QEL_EXPORT double MtzInd2reso(const int hkl[3], const double coefficients[6]);
QEL_EXPORT int MtzFindInd(const MTZ *mtz, int *crystal_index, int *dataset_index, int column_index[3]);
// Needs the MTZ because the mark for a missing value belongs to the file: the same real may be
// missing in one file and valid in another.
QEL_EXPORT int zerv_ismnf(const MTZ *mtz, float value);
QEL_EXPORT int zerv_lrsort(const MTZ *mtz, int keys[5]);

/* Writing. */
QEL_EXPORT Zerv_File *MtzOpenForWrite(const char *name);
QEL_EXPORT int MtzPut(MTZ *mtz, const char *name);
QEL_EXPORT int zerv_lwrefl(MTZ *mtz, const float values[], MTZCOL *columns[], int ncol, int refno);
QEL_EXPORT int MtzWhdrLine(Zerv_File *file, int length, const char *text);
QEL_EXPORT int MtzWrefl(Zerv_File *file, int ncol, const float values[]);
QEL_EXPORT int MtzBatchToArray(const MTZBATCH *batch, int integers[MTZ_BATCH_INTS],
                               float reals[MTZ_BATCH_REALS]);
// Go on with the returned pointer as the head of the list, since the batch passed in need not be
// the first after sorting.
QEL_EXPORT MTZBATCH *sort_batches(MTZBATCH *list, int n);
QEL_EXPORT int MtzAddHistory(MTZ *mtz, const char lines[][MTZ_RECORD_LENGTH], int nlines);
QEL_EXPORT int MtzDeleteRefl(MTZ *mtz, int index);

/* Reading. The file name may be the name of an environment variable holding it. With
 * read_reflections 0 the file stays open in input_file at the first reflection. */
QEL_EXPORT MTZ *MtzGet(const char *name, int read_reflections);
QEL_EXPORT MTZ *MtzGetUserCellTolerance(const char *name, int read_reflections, double tolerance);
QEL_EXPORT int MtzArrayToBatch(const int integers[MTZ_BATCH_INTS], const float reals[MTZ_BATCH_REALS],
                               MTZBATCH *batch);
// Reads the next record from the file's current position into buffer, which must have room for
// ncol reals. A result other than ncol means that no full record was read.
QEL_EXPORT int MtzRrefl(Zerv_File *file, int ncol, float buffer[]);

/* Legacy access: header items, reflections one at a time, fixed-width labels. */
QEL_EXPORT int zerv_lrtitl(const MTZ *mtz, char *text);
QEL_EXPORT int zerv_lrhist(const MTZ *mtz, char lines[][MTZ_RECORD_LENGTH], int nlines);
QEL_EXPORT int zerv_lrbats(const MTZ *mtz, int *file_batches, int numbers[]);
QEL_EXPORT int zerv_lrcell(const MTZXTAL *xtal, float cell[6]);
QEL_EXPORT int zerv_lrsymi(const MTZ *mtz, int *nsym_primitive, char *lattice, int *spacegroup_number,
                           char *spacegroup_name, char *pointgroup_name);
QEL_EXPORT int zerv_lrsymm(const MTZ *mtz, int *nsym, float matrices[MTZ_MAX_SYMOPS][4][4]);
QEL_EXPORT int zerv_lridx(const MTZ *mtz, const MTZSET *set, char *crystal_name, char *dataset_name,
                          char *project_name, int *setid, float cell[6], float *wavelength);
// The text length of 94 equals one title of 70 characters plus three axis labels of 8.
QEL_EXPORT int zerv_lrbat(const MTZBATCH *batch, float words[MTZ_BATCH_WORDS], char text[94], int print_level);
QEL_EXPORT int MtzResLimits(const MTZ *mtz, float *smallest, float *largest);
/* The next reflection: 0, or 1 past the last one. A failed read also gives 1, leaving the
 * error (3, 3, 6) and the input file's status set. */
QEL_EXPORT int zerv_lrrefl(MTZ *mtz, float *resolution, float values[], int missing[], int refno);
QEL_EXPORT int zerv_lrreff(MTZ *mtz, float *resolution, float values[], int missing[], MTZCOL *columns[],
                           int ncolumns, int refno);
QEL_EXPORT MTZCOL **zerv_lrassn(const MTZ *mtz, const char labels[][MTZ_LABEL_LENGTH + 1], int nlabels,
                                char types[][MTZ_TYPE_LENGTH + 1]);
QEL_EXPORT int zerv_lwtitl(MTZ *mtz, const char *text, int append);
QEL_EXPORT int zerv_lwidx(MTZ *mtz, const char *crystal_name, const char *dataset_name, const char *project_name,
                          const float cell[6], const float *wavelength);
QEL_EXPORT int zerv_lwsymm(MTZ *mtz, int nsym, int nsym_primitive, const float matrices[MTZ_MAX_SYMOPS][4][4],
                           const char *lattice, int spacegroup_number, const char *spacegroup_name,
                           const char *pointgroup_name);
QEL_EXPORT MTZCOL **zerv_lwassn(MTZ *mtz, const char labels[][MTZ_LABEL_LENGTH + 1], int nlabels,
                                const char types[][MTZ_TYPE_LENGTH + 1], int append);
QEL_EXPORT int zerv_lwbat(MTZ *mtz, MTZBATCH *batch, int number, const float words[MTZ_BATCH_WORDS],
                          const char *text);
QEL_EXPORT int zerv_lwbsetid(MTZ *mtz, MTZBATCH *batch, const char *crystal_name, const char *dataset_name);

/* Labels and columns. */
QEL_EXPORT int MtzParseLabin(char *line, const char program_labels[][MTZ_LABEL_LENGTH + 1], int nprogram,
                             char user_labels[][2][MTZ_LABEL_LENGTH + 1]);
QEL_EXPORT int MtzAssignColumn(MTZ *mtz, MTZCOL *col, const char *crystal_name, const char *dataset_name);
QEL_EXPORT int MtzAssignHKLtoBase(MTZ *mtz);

/* Header listings on standard output. */
QEL_EXPORT int zerv_lhprt(const MTZ *mtz, int level);
QEL_EXPORT int zerv_lhprt_adv(const MTZ *mtz);
QEL_EXPORT int MtzPrintBatchHeader(const MTZBATCH *batch);
QEL_EXPORT void MtzDebugHierarchy(const MTZ *mtz);
QEL_EXPORT int MtzListColumn(const MTZ *mtz, char labels[][MTZ_LABEL_LENGTH + 1], char types[][MTZ_TYPE_LENGTH + 1],
                             int setids[]);
QEL_EXPORT int MtzListInputColumn(const MTZ *mtz, char labels[][MTZ_LABEL_LENGTH + 1],
                                  char types[][MTZ_TYPE_LENGTH + 1], int setids[]);

#ifdef __cplusplus
}

/* The names under which the clipper MTZ classes reach the library. */
namespace CMtz {
using ::MTZ;
using ::MTZBATCH;
using ::MTZCOL;
using ::MTZMNF;
using ::MTZSET;
using ::MTZSYMM;
using ::MTZXTAL;
using ::MtzAddColumn;
using ::MtzAddDataset;
using ::MtzAddHistory;
using ::MtzAddXtal;
using ::MtzArrayToBatch;
using ::MtzBatchToArray;
using ::MtzCallocHist;
using ::MtzColLookup;
using ::MtzColPath;
using ::MtzColSet;
using ::MtzColType;
using ::MtzColsInSet;
using ::MtzDeleteRefl;
using ::MtzFindInd;
using ::MtzFree;
using ::MtzFreeBatch;
using ::MtzFreeCol;
using ::MtzFreeHist;
using ::MtzGet;
using ::MtzGetUserCellTolerance;
using ::MtzHklcoeffs;
using ::MtzIcolInSet;
using ::MtzInd2reso;
using ::MtzIsetInXtal;
using ::MtzIxtal;
using ::MtzMalloc;
using ::MtzMallocBatch;
using ::MtzMallocCol;
using ::MtzNbat;
using ::MtzNbatchesInSet;
using ::MtzNcol;
using ::MtzNcolsInSet;
using ::MtzNref;
using ::MtzNset;
using ::MtzNsetsInXtal;
using ::MtzNumActiveCol;
using ::MtzNumActiveColsInSet;
using ::MtzNumActiveSet;
using ::MtzNumActiveSetsInXtal;
using ::MtzNumActiveXtal;
using ::MtzNumSourceCol;
using ::MtzNumSourceColsInSet;
using ::MtzOpenForWrite;
using ::MtzPathMatch;
using ::MtzPut;
using ::MtzRJustPath;
using ::MtzRrefl;
using ::MtzSetLookup;
using ::MtzSetPath;
using ::MtzSetSortOrder;
using ::MtzSetXtal;
using ::MtzSetsInXtal;
using ::MtzSpacegroupNumber;
using ::MtzToggleColumn;
using ::MtzWhdrLine;
using ::MtzWrefl;
using ::MtzXtalLookup;
using ::MtzXtalPath;
using ::MtzXtals;
using ::MtzNxtal;
using ::sort_batches;
using ::zerv_ismnf;
using ::zerv_lrsort;
using ::zerv_lwrefl;
using ::zerv_lrtitl;
using ::zerv_lrhist;
using ::zerv_lrbats;
using ::zerv_lrcell;
using ::zerv_lrsymi;
using ::zerv_lrsymm;
using ::zerv_lridx;
using ::zerv_lrbat;
using ::MtzResLimits;
using ::zerv_lrrefl;
using ::zerv_lrreff;
using ::zerv_lrassn;
using ::zerv_lwtitl;
using ::zerv_lwidx;
using ::zerv_lwsymm;
using ::zerv_lwassn;
using ::zerv_lwbat;
using ::zerv_lwbsetid;
using ::MtzParseLabin;
using ::MtzAssignColumn;
using ::MtzAssignHKLtoBase;
using ::zerv_lhprt;
using ::zerv_lhprt_adv;
using ::MtzPrintBatchHeader;
using ::MtzDebugHierarchy;
using ::MtzListColumn;
using ::MtzListInputColumn;
}  // namespace CMtz
#endif

#endif
