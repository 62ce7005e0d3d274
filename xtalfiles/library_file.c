/* The portable binary file layer: typed transfers in the file's number formats, machine stamps. */

#include "xtalfiles/library_file.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "xtalfiles/library_err.h"
#include "xtalfiles/library_utils.h"

#define FILE_ERR(level, index) ZERV_ERRCODE(ZERV_ERRSYS_FILE, level, index)
#define SYS_ERR(level) ZERV_ERRCODE(ZERV_ERRSYS_SYSTEM, level, 0)

/* Positions in cfile_errlist of library_err.c. The gaps at 3, 10 and 11 are messages with no
   constant here, so the numbers must not be closed up. */
enum {
  E_BADMODE = 1,
  E_CANTOPEN = 2,
  E_READFAIL = 4,
  E_WRITEFAIL = 5,
  E_CLOSEFAIL = 6,
  E_SEEKFAIL = 7,
  E_NULLPTR = 8,
  E_EOF = 9,
  E_UNLINK = 12
};

/* Remembers the direction of the last transfer. C requires a seek or flush between reading and
   writing on one stream, and the typed transfers use this to insert one when the direction
   changes. */
enum { OP_NONE = 0, OP_READ = 1, OP_WRITE = 2 };

/* Bytes per item, indexed by mode. Entry 5 only fills the gap, as zerv_file_setmode refuses that
   mode. A complex item counts as one: two 16-bit integers make 4 bytes, two reals make 8. */
static const int item_sizes[] = {1, 2, 4, 4, 8, 4, 4};

/* Raised at error level, so control returns and the caller must still report failure itself. */
static void signal_file(int index, const char *where) {
  zerv_signal(FILE_ERR(ZERV_ERRLEVEL_ERROR, index), where, NULL);
}

/* The message is built from errno, so call it before anything that could overwrite the cause. */
static void signal_system(const char *where) { zerv_signal(SYS_ERR(ZERV_ERRLEVEL_ERROR), where, NULL); }

/* ---- real-number conversions, in place on 4-byte items ---- */

/* The F layout b0 b1 b2 b3 (Convex native; VAX with its 16-bit halves swapped) to big-endian
 * IEEE. */
static void f_layout_to_ieee(uint8_t *p) {
  unsigned b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
  /* The 8-bit exponent straddles two bytes: seven bits from b0 below the sign and the top bit of
     b1. */
  unsigned e = ((b0 & 0x7Fu) << 1) | (b1 >> 7);
  /* Exponent 0 with a clear sign is zero in this layout, whatever the fraction bits hold. */
  if (e == 0 && b0 == 0) {
    p[0] = p[1] = p[2] = p[3] = 0;
  } else if (e >= 3) {
    /* The F exponent is 2 higher than the IEEE one for the same value, and the lowest bit of b0
       weighs 2 in it, so taking 1 from b0 is enough. 1.0 goes from 40 80 00 00 to 3F 80 00 00 in
       hex. With e at least 3 there is no borrow from the sign bit. */
    p[0] = (uint8_t)((b0 - 1) & 0xFFu);
  } else if (e != 0) { /* becomes denormal */
    /* Exponents 1 and 2 lie below the normal IEEE range, so the fraction moves right by 2 or 1
       bits and the lowest bits are lost. The leading 1 that was implied must now be stored: 0x10
       << e puts it at 0x20 or 0x40. */
    unsigned s = 3 - e;
    p[0] = (uint8_t)(b0 & 0x80u);
    p[1] = (uint8_t)(((b1 & 0x7Fu) >> s) | (0x10u << e));
    p[2] = (uint8_t)(((b1 << (8 - s)) | (b2 >> s)) & 0xFFu);
    p[3] = (uint8_t)(((b2 << (8 - s)) | (b3 >> s)) & 0xFFu);
  } else { /* reserved operand */
    /* Sets all exponent bits, which IEEE reserves for NaN and infinity, so the item does not turn
       into an ordinary number. */
    p[0] = 0xFF;
    p[1] = (uint8_t)(b1 | 0x80u);
  }
}

static void ieee_to_f_layout(uint8_t *p) {
  unsigned i0 = p[0], i1 = p[1], i2 = p[2], i3 = p[3];
  unsigned e = ((i0 & 0x7Fu) << 1) | (i1 >> 7);
  /* Too small for the F layout, which ends at 2^-128. Negative zero also lands here and loses its
     sign, because a sign with exponent 0 would be a reserved operand. */
  if (e == 0 && (i1 & 0x60u) == 0) {
    p[0] = p[1] = p[2] = p[3] = 0;
  } else if (e == 0) {
    /* A denormal that F can still hold as a normal number: shift left until its leading 1 leaves
       the fraction, by 1 if that bit is 0x40 and by 2 if it is 0x20. */
    unsigned s = (i1 & 0x40u) ? 1 : 2;
    p[0] = (uint8_t)((i0 & 0x80u) | (s == 1 ? 1u : 0u));
    unsigned b1 = ((i1 << s) | (i2 >> (8 - s))) & 0xFFu;
    /* After a shift by 1 the leading 1 is dropped, as the layout implies it. After a shift by 2 it
       is kept, because in that place it doubles as the lowest exponent bit and makes the exponent
       1. */
    p[1] = (uint8_t)(s == 1 ? (b1 & 0x7Fu) : b1);
    p[2] = (uint8_t)(((i2 << s) | (i3 >> (8 - s))) & 0xFFu);
    p[3] = (uint8_t)((i3 << s) & 0xFFu);
  } else if (e <= 253) {
    /* Raises the exponent by 2, the reverse of the step in f_layout_to_ieee. 253 becomes 255, the
       largest that fits. */
    p[0] = (uint8_t)((i0 + 1) & 0xFFu);
  } else if (e == 254) {
    /* Exponent 254 would need 256, so the value overflows and becomes a reserved operand. */
    p[0] = 0x80;
    p[1] = p[2] = p[3] = 0;
  } else {
    /* Infinity and NaN have no counterpart here and become a reserved operand; the fraction bits
       are kept but the sign is not. */
    p[0] = 0x80;
    p[1] = (uint8_t)(i1 & 0x7Fu);
  }
}

/* Turns bytes 1 2 3 4 into 2 1 4 3. Doing it twice restores the item, so both VAX directions use
   it. */
static void swap_halves(uint8_t *p) {
  uint8_t t = p[0];
  p[0] = p[1];
  p[1] = t;
  t = p[2];
  p[2] = p[3];
  p[3] = t;
}

/* Its own inverse too, so little-endian reals need no separate routine for each direction. */
static void reverse4(uint8_t *p) {
  uint8_t t = p[0];
  p[0] = p[3];
  p[3] = t;
  t = p[1];
  p[1] = p[2];
  p[2] = t;
}

static void vaxF2ieeeF(uint8_t *buffer, int count) {
  for (int i = 0; buffer && i < count; i++) {
    /* The halves must be put right first, since f_layout_to_ieee expects the sign and exponent in
       byte 0. ieeeF2vaxF does the two steps in the opposite order. */
    swap_halves(buffer + 4 * (size_t)i);
    f_layout_to_ieee(buffer + 4 * (size_t)i);
  }
}

static void ieeeF2vaxF(uint8_t *buffer, int count) {
  for (int i = 0; buffer && i < count; i++) {
    ieee_to_f_layout(buffer + 4 * (size_t)i);
    swap_halves(buffer + 4 * (size_t)i);
  }
}

static void convexF2ieeeF(uint8_t *buffer, int count) {
  for (int i = 0; buffer && i < count; i++) f_layout_to_ieee(buffer + 4 * (size_t)i);
}

static void ieeeF2convexF(uint8_t *buffer, int count) {
  for (int i = 0; buffer && i < count; i++) ieee_to_f_layout(buffer + 4 * (size_t)i);
}

/* Must be checked before converting: the switches below leave the bytes of an unknown format
   alone, which would pass them off as big-endian IEEE. */
static int real_format_known(int format) {
  return format == ZERV_DFNTF_BEIEEE || format == ZERV_DFNTF_VAX || format == ZERV_DFNTF_LEIEEE ||
         format == ZERV_DFNTF_CONVEXNATIVE;
}

/* One real from the given format to big-endian IEEE, or back. */
static void real_to_ieee(uint8_t *p, int format) {
  /* Big-endian IEEE is the meeting point of all conversions, so a new format needs one routine
     each way and not one for each pair. */
  switch (format) {
    case ZERV_DFNTF_VAX: vaxF2ieeeF(p, 1); break;
    case ZERV_DFNTF_LEIEEE: reverse4(p); break;
    case ZERV_DFNTF_CONVEXNATIVE: convexF2ieeeF(p, 1); break;
    default: break;
  }
}

static void real_from_ieee(uint8_t *p, int format) {
  switch (format) {
    case ZERV_DFNTF_VAX: ieeeF2vaxF(p, 1); break;
    case ZERV_DFNTF_LEIEEE: reverse4(p); break;
    case ZERV_DFNTF_CONVEXNATIVE: ieeeF2convexF(p, 1); break;
    default: break;
  }
}

/* With two byte orders the conversion is a plain reversal. Equal formats give 0 here, so callers
   test for the native order first. */
static int int_formats_convertible(int a, int b) {
  return (a == ZERV_DFNTI_MBO && b == ZERV_DFNTI_IBO) || (a == ZERV_DFNTI_IBO && b == ZERV_DFNTI_MBO);
}

/* The width is that of one number, not of one item: a complex pair of 16-bit integers is reversed
   as two groups of 2 bytes, so its parts stay in place. A tail shorter than width is left as it
   is. */
static void reverse_ints(uint8_t *p, size_t bytes, size_t width) {
  for (size_t k = 0; k + width <= bytes; k += width)
    for (size_t a = 0, b = width - 1; a < b; a++, b--) {
      uint8_t t = p[k + a];
      p[k + a] = p[k + b];
      p[k + b] = t;
    }
}

/* ---- creation and opening ---- */

static int zerv_file_writefloat_(Zerv_File *, uint8_t *, int);

static void formats_from_environment(Zerv_File *file) {
  file->iconvert = ZERV_NATIVE_IT;
  file->fconvert = ZERV_NATIVE_FT;
  /* NATIVEMTZ outranks CONVERT_FROM, and zerv_file_rarch tests the two in the same order. */
  if (getenv("NATIVEMTZ")) return;
  const char *from = getenv("CONVERT_FROM");
  if (!from) return;
  if (!strcmp(from, "BEIEEE")) {
    file->fconvert = ZERV_DFNTF_BEIEEE;
    file->iconvert = ZERV_DFNTI_MBO;
  } else if (!strcmp(from, "LEIEEE")) {
    file->fconvert = ZERV_DFNTF_LEIEEE;
    file->iconvert = ZERV_DFNTI_IBO;
  } else if (!strcmp(from, "VAX")) {
    file->fconvert = ZERV_DFNTF_VAX;
    file->iconvert = ZERV_DFNTI_IBO;
  } else if (!strcmp(from, "CONVEXNATIVE")) {
    file->fconvert = ZERV_DFNTF_CONVEXNATIVE;
    file->iconvert = ZERV_DFNTI_MBO;
  } else {
    file->fconvert = 0;
    file->iconvert = 0;
  }
}

/* Gives each handle the same start: 4-byte reals and the formats from the environment. The zeroed
   own flag matters, as only zerv_file_open sets it and the other two openers leave their handle to
   the caller. */
static Zerv_File *file_init(void) {
  Zerv_File *file = (Zerv_File *)calloc(1, sizeof *file);
  if (!file) return NULL;
  /* 0 is a valid descriptor, so -1 has to stand for none. */
  file->fd = -1;
  file->buffered = 1;
  file->binary = 1;
  file->last_op = OP_NONE;
  file->mode = ZERV_FLOAT32;
  file->itemsize = 4;
  file->_read = zerv_file_readfloat;
  file->_write = zerv_file_writefloat_;
  formats_from_environment(file);
  return file;
}

static void file_open_mode(Zerv_File *file, int flags) {
  /* Reading is the default when no writing flag is given. Append or write-only turns reading off
     unless the read-write flag is present as well. */
  int writes = flags & (ZERV_FILE_WRITEONLY | ZERV_FILE_READWRITE | ZERV_FILE_APPEND);
  file->write = writes ? 1 : 0;
  file->read = (!writes || (flags & ZERV_FILE_READWRITE)) ? 1 : 0;
  file->append = (flags & ZERV_FILE_APPEND) ? 1 : 0;
  file->scratch = (flags & ZERV_FILE_SCRATCH) ? 1 : 0;
}

static void file_free(Zerv_File *file) {
  free(file->name);
  free(file);
}

/* Closes a handle the layer owns, flushes one it was given. */
static int file_close(Zerv_File *file) {
  int result = 0;
  if (file->buffered && file->stream) {
    if (file->own) {
      result = fclose(file->stream);
      file->stream = NULL; /* gone even when closing failed */
    } else {
      /* The stream belongs to the caller, so it stays open but pending output is pushed out. */
      result = fflush(file->stream);
    }
  } else if (file->fd >= 0 && file->own) {
    result = close(file->fd);
    file->fd = -1;
  }
  return result;
}

static void set_size_from(Zerv_File *file, int descriptor, int allow_seek) {
  struct stat st;
  /* Only regular files count as seekable. Pipes and terminals get an unknown length and direct 0,
     which makes zerv_file_raw_seek refuse them. */
  if (allow_seek && fstat(descriptor, &st) == 0 && S_ISREG(st.st_mode)) {
    file->length = st.st_size;
    file->direct = 1;
  } else {
    file->length = ZERV_FILE_UNKNOWN_LENGTH;
    file->direct = 0;
  }
}

Zerv_File *zerv_file_open(const char *path, int flags) {
  Zerv_File *file = file_init();
  if (!file) {
    signal_system("zerv_file_open");
    return NULL;
  }
  file_open_mode(file, flags);
  /* Room for the longest mode, such as "w+b", and its terminator. */
  char mode[4] = {0};
  /* Append is tested first because it wins over truncation. "r+" needs an existing file, while
     "w+" and "w" empty one. */
  if (file->append)
    strcpy(mode, file->read ? "a+" : "a");
  else if (file->read && file->write)
    strcpy(mode, (flags & ZERV_FILE_TRUNCATE) ? "w+" : "r+");
  else if (file->write)
    strcpy(mode, "w");
  else
    strcpy(mode, "r");
  strcat(mode, "b");
  file->stream = fopen(path, mode);
  if (!file->stream) {
    signal_file(E_CANTOPEN, "zerv_file_open2");
    file_free(file);
    return NULL;
  }
  /* On POSIX systems an unlinked file lives on while it is open, so the scratch data vanishes when
     the stream closes, even after a crash. */
  if (file->scratch && unlink(path) != 0) {
    signal_file(E_UNLINK, "zerv_file_open(unlink)");
    fclose(file->stream);
    file_free(file);
    return NULL;
  }
  size_t length = strlen(path);
  file->name = (char *)zerv_utils_malloc(length + 1);
  memcpy(file->name, path, length + 1);
  file->open = 1;
  file->own = 1;
  set_size_from(file, fileno(file->stream), 1);
  /* Appending starts at the end, so the tracked position starts at the file's length. */
  file->loc = file->append ? file->length : 0;
  return file;
}

/* Wraps a stream the caller keeps: zerv_file_close will flush it and not close it. No name is
   stored. */
Zerv_File *zerv_file_open_file(FILE *stream, int flags) {
  if (!stream) {
    signal_file(E_NULLPTR, "zerv_file_open_file");
    return NULL;
  }
  Zerv_File *file = file_init();
  if (!file) {
    signal_system("zerv_file_open_file");
    return NULL;
  }
  file_open_mode(file, flags);
  file->stream = stream;
  file->buffered = 1;
  file->open = 1;
  /* Standard input is treated as not seekable even when it is redirected from a regular file. */
  set_size_from(file, fileno(stream), stream != stdin);
  off_t where = ftello(stream);
  /* A stream may already be part read; if it cannot tell its position, counting starts at 0. */
  file->loc = where < 0 ? 0 : where;
  return file;
}

/* Works without a stream, so transfers go straight to read and write. The descriptor stays the
   caller's to close. */
Zerv_File *zerv_file_open_fd(int fd, int flags) {
  Zerv_File *file = file_init();
  if (!file) {
    signal_system("zerv_file_open_fd");
    return NULL;
  }
  file_open_mode(file, flags);
  file->fd = fd;
  file->open = 1;
  file->buffered = 0;
  set_size_from(file, fd, fd != 0);
  if (file->direct) {
    off_t where = lseek(fd, 0, SEEK_CUR);
    file->loc = where < 0 ? 0 : where;
  }
  return file;
}

int zerv_file_close(Zerv_File *file) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_close");
    return -1;
  }
  /* When closing fails the handle is not freed, so its status can still be read; after success the
     pointer must not be used again. */
  if (file_close(file) != 0) {
    file->iostat = E_CLOSEFAIL;
    signal_system("zerv_file_close");
    return -1;
  }
  file->stream = NULL;
  file_free(file);
  return 0;
}

/* ---- formats, modes and stamps ---- */

/* The write calls take a const buffer; these give them the transfer type. */
static int zerv_file_writechar_(Zerv_File *f, uint8_t *b, int n) { return zerv_file_writechar(f, b, n); }
static int zerv_file_writeshort_(Zerv_File *f, uint8_t *b, int n) { return zerv_file_writeshort(f, b, n); }
static int zerv_file_writefloat_(Zerv_File *f, uint8_t *b, int n) { return zerv_file_writefloat(f, b, n); }
static int zerv_file_writeshortcomp_(Zerv_File *f, uint8_t *b, int n) { return zerv_file_writeshortcomp(f, b, n); }
static int zerv_file_writecomp_(Zerv_File *f, uint8_t *b, int n) { return zerv_file_writecomp(f, b, n); }
static int zerv_file_writeint_(Zerv_File *f, uint8_t *b, int n) { return zerv_file_writeint(f, b, n); }

/* Both tables are indexed by mode in the order of item_sizes, and all three must change together.
   The null entry at 5 is never installed, because zerv_file_setmode rejects that mode. */
static const Zerv_File_Transfer read_mode[] = {zerv_file_readchar,      zerv_file_readshort,
                                               zerv_file_readfloat,     zerv_file_readshortcomp,
                                               zerv_file_readcomp,      NULL,
                                               zerv_file_readint};
static const Zerv_File_Transfer write_mode[] = {zerv_file_writechar_,       zerv_file_writeshort_,
                                                zerv_file_writefloat_,      zerv_file_writeshortcomp_,
                                                zerv_file_writecomp_,       NULL,
                                                zerv_file_writeint_};

int zerv_file_setmode(Zerv_File *file, int mode) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_setmode");
    return -1;
  }
  if (mode < 0 || mode > ZERV_INT32 || mode == 5) {
    signal_file(E_BADMODE, "zerv_file_setmode");
    return -1;
  }
  /* The four fields change as a set, since the generic read and write go through the pointers
     while seeking relies on itemsize. */
  file->mode = (uint8_t)mode;
  file->itemsize = (uint8_t)item_sizes[mode];
  file->_read = read_mode[mode];
  file->_write = write_mode[mode];
  return 0;
}

int zerv_file_mode(const Zerv_File *file) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_mode");
    return -1;
  }
  return file->mode;
}

int zerv_file_itemsize(const Zerv_File *file) {
  if (!file) {
    signal_file(E_BADMODE, "zerv_file_itemsize");
    return -1;
  }
  return file->itemsize;
}

/* Packs the integer format above the low 8 bits and the real format into them: formats 1 and 4
   give 0x0104. */
int zerv_file_byte(const Zerv_File *file) { return file->iconvert << 8 | file->fconvert; }

/* A real format brings its usual integer order with it. Returns the formats in force before,
   packed as in zerv_file_byte, or 0 on failure with nothing changed. */
int zerv_file_setbyte(Zerv_File *file, int code) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_setbyte");
    return 0;
  }
  int previous = zerv_file_byte(file);
  switch (code) {
    case ZERV_DFNTF_BEIEEE: file->fconvert = ZERV_DFNTF_BEIEEE; file->iconvert = ZERV_DFNTI_MBO; break;
    case ZERV_DFNTF_VAX: file->fconvert = ZERV_DFNTF_VAX; file->iconvert = ZERV_DFNTI_IBO; break;
    case ZERV_DFNTF_LEIEEE: file->fconvert = ZERV_DFNTF_LEIEEE; file->iconvert = ZERV_DFNTI_IBO; break;
    case ZERV_DFNTF_CONVEXNATIVE:
      file->fconvert = ZERV_DFNTF_CONVEXNATIVE;
      file->iconvert = ZERV_DFNTI_MBO;
      break;
    default:
      signal_file(E_BADMODE, "zerv_file_setbyte");
      return 0;
  }
  return previous;
}

int zerv_file_setstamp(Zerv_File *file, int items) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_setstamp");
    return -1;
  }
  /* Counts in items of the current mode, so set the mode first: item 2 is byte 8 for reals but
     byte 2 for bytes. */
  file->stamp_loc = (int64_t)items * file->itemsize;
  return 0;
}

int zerv_file_raw_setstamp(Zerv_File *file, int64_t bytes) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_raw_setstamp");
    return -1;
  }
  file->stamp_loc = bytes;
  return 0;
}

int zerv_file_rarch(Zerv_File *file) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_rarch");
    return -1;
  }
  /* The environment overrides the stamp, in which case the file is neither read nor moved. */
  if (getenv("NATIVEMTZ")) return ZERV_NATIVE_IT << 8 | ZERV_NATIVE_FT;
  if (getenv("CONVERT_FROM")) return zerv_file_byte(file);
  uint8_t stamp[4];
  /* Leaves the file just behind the stamp, so callers have to seek before reading on. */
  if (zerv_file_raw_seek(file, file->stamp_loc, SEEK_SET) == -1 ||
      zerv_file_raw_read(file, (char *)stamp, 4) != 4) {
    signal_system("zerv_file_rarch");
    return -1;
  }
  /* The upper half of each byte holds the format: 0x41 gives 4. The lower halves and the last two
     bytes are not looked at. */
  file->fconvert = stamp[0] >> 4;
  file->iconvert = stamp[1] >> 4;
  return zerv_file_byte(file);
}

int zerv_file_warch(Zerv_File *file) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_warch");
    return -1;
  }
  /* Stores the formats in the upper halves, where zerv_file_rarch looks for them. They are the
     formats in force now, so set them before both the stamp and the data are written. */
  uint8_t stamp[4] = {(uint8_t)(file->fconvert << 4 | file->fconvert),
                      (uint8_t)(file->iconvert << 4 | 1), 0, 0};
  if (zerv_file_raw_seek(file, file->stamp_loc, SEEK_SET) == -1 ||
      zerv_file_raw_write(file, (const char *)stamp, 4) != 4) {
    signal_system("zerv_file_warch");
    return -1;
  }
  return 0;
}

/* ---- raw transfers ---- */

int64_t zerv_file_raw_read(Zerv_File *file, char *buffer, size_t n) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_raw_read");
    return -1;
  }
  file->last_op = OP_READ;
  if (file->buffered && file->stream) {
    size_t got = fread(buffer, 1, n, file->stream);
    file->loc += (int64_t)got;
    if (got < n) {
      /* A short read at the end gives -1 even if some bytes arrived, though loc has already moved
         past them. A read error gives 0, so the two can be told apart. */
      if (feof(file->stream)) {
        signal_file(E_EOF, "zerv_file_raw_read");
        file->iostat = E_EOF;
        return -1;
      }
      if (ferror(file->stream)) {
        signal_system("zerv_file_raw_read");
        file->iostat = E_READFAIL;
        return 0;
      }
    }
    return (int64_t)got;
  }
  ssize_t got = read(file->fd, buffer, n);
  /* Without a stream the end of the file cannot be told from an error here, so both count as a
     failed read. A short but non-empty read is passed on as it is. */
  if (n > 0 && got <= 0) {
    signal_file(E_READFAIL, "zerv_file_raw_read");
    file->iostat = E_READFAIL;
    return 0;
  }
  if (got > 0) file->loc += got;
  return got < 0 ? 0 : (int64_t)got;
}

int64_t zerv_file_raw_write(Zerv_File *file, const char *buffer, size_t n) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_raw_write");
    return -1;
  }
  size_t put;
  if (file->buffered && file->stream) {
    put = fwrite(buffer, 1, n, file->stream);
  } else {
    ssize_t w = write(file->fd, buffer, n);
    put = w < 0 ? 0 : (size_t)w;
  }
  file->last_op = OP_WRITE;
  if (put == n) {
    file->loc += (int64_t)n;
  } else {
    signal_file(E_WRITEFAIL, "zerv_file_raw_write");
    file->iostat = E_WRITEFAIL;
    /* After a partial write the position is uncertain, so it is asked from the system. */
    zerv_file_tell(file);
  }
  /* Keeps the known length in step while the file grows, without a call to fstat. */
  if (file->loc > file->length) file->length = file->loc;
  return (int64_t)put;
}

int64_t zerv_file_raw_seek(Zerv_File *file, int64_t offset, int whence) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_raw_seek");
    return -1;
  }
  if (!file->direct) {
    signal_file(E_BADMODE, "zerv_file_raw_seek");
    return -1;
  }
  int64_t result;
  if (file->buffered && file->stream) {
    result = fseeko(file->stream, (off_t)offset, whence);
    /* fseeko returns 0 and not the position, so ftello supplies it; lseek gives it directly. */
    if (result == 0) result = ftello(file->stream);
  } else {
    result = lseek(file->fd, (off_t)offset, whence);
  }
  /* A seek allows either direction next, so the record of the last transfer is cleared. */
  file->last_op = OP_NONE;
  if (result == -1) {
    signal_file(E_SEEKFAIL, "zerv_file_raw_seek");
    file->iostat = E_SEEKFAIL;
  } else {
    file->loc = result;
  }
  return result;
}

/* ---- typed transfers ---- */

enum { KIND_CHAR, KIND_INT, KIND_REAL };

/* Shared by all readers: mode gives the bytes per item, kind the sort of conversion, and width the
   size of one integer for byte reversal. Conversion happens in the caller's buffer after the read. */
static int typed_read(Zerv_File *file, uint8_t *buffer, int count, int mode, int kind,
                      size_t width, const char *where) {
  if (!file) {
    signal_file(E_NULLPTR, where);
    return -1;
  }
  /* An earlier error blocks the handle until zerv_file_clearerr or a successful zerv_file_seek
     resets the status. */
  if (!file->read || file->iostat) {
    signal_file(E_BADMODE, where);
    return -1;
  }
  /* Moving by 0 bytes changes nothing but satisfies the C rule for turning from writing to
     reading. On a file that cannot seek this fails. */
  if (file->last_op == OP_WRITE && zerv_file_raw_seek(file, 0, SEEK_CUR) == -1) {
    signal_system(where);
    return -1;
  }
  if (count < 0) count = 0;
  size_t size = (size_t)item_sizes[mode];
  size_t want = (size_t)count * size;
  int64_t got = zerv_file_raw_read(file, (char *)buffer, want);
  if (got != (int64_t)want) {
    signal_system(where);
    /* At the end of the file the code goes on with got at -1, and -1 / 4 is 0 in integer division,
       so the caller sees 0 items. Characters return the -1 itself. */
    if (file->stream && !feof(file->stream)) return -1;
  }
  if (kind == KIND_CHAR) return (int)got;
  int items = (int)(got / (int64_t)size);
  size_t bytes = (size_t)items * size;
  if (kind == KIND_REAL) {
    if (file->fconvert == ZERV_NATIVE_FT) return items;
    if (!real_format_known(file->fconvert)) {
      signal_file(E_BADMODE, where);
      return -1;
    }
    /* Steps by one real and not by one item, so an 8-byte complex item is converted as two reals. */
    for (size_t k = 0; k < bytes; k += 4) {
      real_to_ieee(buffer + k, file->fconvert);
      real_from_ieee(buffer + k, ZERV_NATIVE_FT);
    }
    return items;
  }
  if (file->iconvert == ZERV_NATIVE_IT) return items;
  if (!int_formats_convertible(file->iconvert, ZERV_NATIVE_IT)) {
    signal_file(E_BADMODE, where);
    return -1;
  }
  reverse_ints(buffer, bytes, width);
  return items;
}

static int typed_write(Zerv_File *file, const uint8_t *buffer, int count, int mode, int kind,
                       size_t width, const char *where) {
  if (!file) {
    signal_file(E_NULLPTR, where);
    return -1;
  }
  if (!file->write || file->iostat) {
    signal_file(E_BADMODE, where);
    return -1;
  }
  /* The counterpart of the check in typed_read, for turning from reading to writing. */
  if (file->last_op == OP_READ && zerv_file_raw_seek(file, 0, SEEK_CUR) == -1) {
    signal_system(where);
    return -1;
  }
  if (count < 0) count = 0;
  size_t size = (size_t)item_sizes[mode];
  size_t total = (size_t)count * size;
  size_t put = 0;
  int native = kind == KIND_CHAR || (kind == KIND_INT && file->iconvert == ZERV_NATIVE_IT) ||
               (kind == KIND_REAL && file->fconvert == ZERV_NATIVE_FT);
  /* Data already in the file's format goes out in one call; the other branch pays for a call per
     item. */
  if (native) {
    int64_t w = zerv_file_raw_write(file, (const char *)buffer, total);
    put = w < 0 ? 0 : (size_t)w;
  } else {
    if ((kind == KIND_REAL && !real_format_known(file->fconvert)) ||
        (kind == KIND_INT && !int_formats_convertible(file->iconvert, ZERV_NATIVE_IT))) {
      signal_file(E_BADMODE, where);
      return -1;
    }
    /* Converts a copy, because the caller's buffer is const. Eight bytes hold the largest item, a
       complex pair of reals. */
    uint8_t item[8];
    for (size_t k = 0; k < total; k += size) {
      memcpy(item, buffer + k, size);
      if (kind == KIND_REAL) {
        for (size_t r = 0; r < size; r += 4) {
          real_to_ieee(item + r, ZERV_NATIVE_FT);
          real_from_ieee(item + r, file->fconvert);
        }
      } else {
        reverse_ints(item, size, width);
      }
      int64_t w = zerv_file_raw_write(file, (const char *)item, size);
      if (w > 0) put += (size_t)w;
      /* Stops at the first short item, so that later items do not land at shifted positions. */
      if (w != (int64_t)size) break;
    }
  }
  if (put != total) signal_system(where);
  /* Counts complete items only: 10 bytes written of 4-byte items give 2. */
  return (int)(put / size);
}

int zerv_file_readchar(Zerv_File *file, uint8_t *buffer, int count) {
  return typed_read(file, buffer, count, ZERV_BYTE, KIND_CHAR, 1, "zerv_file_readchar");
}
int zerv_file_readshort(Zerv_File *file, uint8_t *buffer, int count) {
  return typed_read(file, buffer, count, ZERV_INT16, KIND_INT, 2, "zerv_file_readshort");
}
int zerv_file_readint(Zerv_File *file, uint8_t *buffer, int count) {
  return typed_read(file, buffer, count, ZERV_INT32, KIND_INT, 4, "zerv_file_readint");
}
int zerv_file_readfloat(Zerv_File *file, uint8_t *buffer, int count) {
  return typed_read(file, buffer, count, ZERV_FLOAT32, KIND_REAL, 4, "zerv_file_readfloat");
}
/* Items of 4 bytes with a width of 2: each half is swapped on its own. */
int zerv_file_readshortcomp(Zerv_File *file, uint8_t *buffer, int count) {
  return typed_read(file, buffer, count, ZERV_COMP32, KIND_INT, 2, "zerv_file_readshortcomp");
}
int zerv_file_readcomp(Zerv_File *file, uint8_t *buffer, int count) {
  return typed_read(file, buffer, count, ZERV_COMP64, KIND_REAL, 4, "zerv_file_readcomp");
}
int zerv_file_writechar(Zerv_File *file, const uint8_t *buffer, int count) {
  return typed_write(file, buffer, count, ZERV_BYTE, KIND_CHAR, 1, "zerv_file_writechar");
}
int zerv_file_writeshort(Zerv_File *file, const uint8_t *buffer, int count) {
  return typed_write(file, buffer, count, ZERV_INT16, KIND_INT, 2, "zerv_file_writeshort");
}
int zerv_file_writeint(Zerv_File *file, const uint8_t *buffer, int count) {
  return typed_write(file, buffer, count, ZERV_INT32, KIND_INT, 4, "zerv_file_writeint");
}
int zerv_file_writefloat(Zerv_File *file, const uint8_t *buffer, int count) {
  return typed_write(file, buffer, count, ZERV_FLOAT32, KIND_REAL, 4, "zerv_file_writefloat");
}
int zerv_file_writeshortcomp(Zerv_File *file, const uint8_t *buffer, int count) {
  return typed_write(file, buffer, count, ZERV_COMP32, KIND_INT, 2, "zerv_file_writeshortcomp");
}
int zerv_file_writecomp(Zerv_File *file, const uint8_t *buffer, int count) {
  return typed_write(file, buffer, count, ZERV_COMP64, KIND_REAL, 4, "zerv_file_writecomp");
}

int zerv_file_read(Zerv_File *file, uint8_t *buffer, int count) {
  /* A null handle has no transfer to call, so it goes to the float reader, which signals the null
     pointer and returns -1. */
  int result = file ? file->_read(file, buffer, count) : zerv_file_readfloat(file, buffer, count);
  if (result != count) signal_system("zerv_file_read");
  return result;
}

int zerv_file_write(Zerv_File *file, const uint8_t *buffer, int count) {
  /* The cast only fits the shared function type; the wrappers in write_mode pass the buffer on as
     const. */
  int result = file ? file->_write(file, (uint8_t *)buffer, count)
                    : zerv_file_writefloat(file, buffer, count);
  if (result != count) signal_system("zerv_file_write");
  return result;
}

/* ---- position and state ---- */

void zerv_file_clearerr(Zerv_File *file) {
  if (!file || !file->stream) return;
  file->iostat = 0;
  clearerr(file->stream);
}

int zerv_file_seek(Zerv_File *file, int64_t items, int whence) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_seek");
    return -1;
  }
  /* Offsets count items of the current mode. Returns 0 for success and not the new position,
     unlike zerv_file_raw_seek. */
  if (zerv_file_raw_seek(file, items * file->itemsize, whence) == -1) return -1;
  /* Clears the end-of-file state, so a handle that ran off the end can be read again after seeking
     back. */
  zerv_file_clearerr(file);
  return 0;
}

void zerv_file_rewind(Zerv_File *file) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_rewind");
    return;
  }
  if (zerv_file_raw_seek(file, 0, SEEK_SET) != 0) {
    signal_system("zerv_file_rewind");
    return;
  }
  zerv_file_clearerr(file);
}

int64_t zerv_file_tell(Zerv_File *file) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_tell");
    return -1;
  }
  file->last_op = OP_NONE;
  int64_t result;
  if (file->buffered && file->stream) {
    /* Pushes out pending output before asking, which also permits a change of direction, so
       last_op is reset. */
    fflush(file->stream);
    result = ftello(file->stream);
  } else {
    result = lseek(file->fd, 0, SEEK_CUR);
  }
  file->loc = result;
  return result;
}

int64_t zerv_file_length(Zerv_File *file) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_length");
    return -1;
  }
  file->last_op = OP_NONE;
  /* Buffered bytes are not yet part of the file, so without the flush the length would come out
     short. */
  if (file->buffered && file->stream) fflush(file->stream);
  struct stat st;
  if (fstat(file->stream ? fileno(file->stream) : file->fd, &st) != 0) {
    signal_system("zerv_file_length");
    return -1;
  }
  file->length = st.st_size;
  return file->length;
}

int zerv_file_feof(Zerv_File *file) {
  if (!file) {
    signal_file(E_NULLPTR, "zerv_file_feof");
    return -1;
  }
  /* A stream reports the end only after a read has run into it, while a descriptor compares its
     position with the known length. */
  if (file->stream) return feof(file->stream) != 0;
  return file->loc >= file->length;
}

void zerv_file_flush(Zerv_File *file) {
  if (file && file->buffered && file->stream) fflush(file->stream);
}

int zerv_file_status(const Zerv_File *file) { return file->iostat; }
int zerv_file_is_read(const Zerv_File *file) { return file->read; }
int zerv_file_is_write(const Zerv_File *file) { return file->write; }
int zerv_file_is_append(const Zerv_File *file) { return file->append; }
int zerv_file_is_scratch(const Zerv_File *file) { return file->scratch; }
int zerv_file_is_buffered(const Zerv_File *file) { return file->buffered; }

char *zerv_file_name(const Zerv_File *file) {
  if (!file || !file->name) return NULL;
  size_t length = strlen(file->name);
  /* The caller owns the copy and must free it. Handles made from a stream or descriptor have no
     name and give null. */
  char *copy = (char *)zerv_utils_malloc(length + 1);
  memcpy(copy, file->name, length + 1);
  return copy;
}

/* ---- reporting ---- */

static char *append_piece(char *at, char *end, const char *piece) {
  size_t length = strlen(piece);
  /* A piece is added whole or not at all, and the 1 keeps room for the terminator, so the text is
     never cut inside a word. */
  if (end - at >= 0 && (size_t)(end - at) >= length + 1) {
    memcpy(at, piece, length + 1);
    at += length;
  }
  return at;
}

char *zerv_file_print(const Zerv_File *file, char *buffer, char *end) {
  if (!file) return buffer;
  /* The pointer end lies one past the last usable byte. The result points at the terminator, so
     further text can be appended there. */
  char *at = buffer;
  if (file->name) at = append_piece(at, end, file->name);
  at = append_piece(at, end, file->open ? " opened" : " closed");
  const char *mode = file->append ? ", append mode"
                     : (file->read && file->write) ? ", read-write mode"
                     : file->write ? ", write mode"
                                   : ", read mode";
  return append_piece(at, end, mode);
}

int zerv_file_error(const Zerv_File *file) {
  if (!file->iostat) return 0;
  /* Builds a code from the stored status, so the message belongs to this handle even if another
     one failed later. */
  fprintf(stderr, "%s %s \n", file->name ? file->name : "",
          zerv_strerror(FILE_ERR(ZERV_ERRLEVEL_ERROR, file->iostat)));
  return file->iostat;
}

void zerv_file_fatal(const Zerv_File *file, const char *message) {
  if (!file) {
    zerv_signal(FILE_ERR(ZERV_ERRLEVEL_FATAL, E_NULLPTR), "zerv_file_fatal", NULL);
    /* Reached only when verbosity is 0, since the fatal signal otherwise ends the program. */
    return;
  }
  const char *name = file->name ? file->name : "";
  size_t lm = strlen(message), ln = strlen(name);
  char *text = (char *)malloc(lm + ln + 1);
  if (!text) {
    zerv_signal(SYS_ERR(ZERV_ERRLEVEL_FATAL), "zerv_file_fatal", NULL);
    return;
  }
  memcpy(text, message, lm);
  memcpy(text + lm, name, ln + 1);
  /* Does not return, so the joined text is left for the system to reclaim. */
  zerv_fatal(text);
}
