/*
 * Declares a C interface to binary files whose whole state sits in one Zerv_File handle, made from
 * a path, an open stream or a descriptor and given up through zerv_file_close. Typed reads and
 * writes take a byte buffer and an int count, while the raw ones take a size_t length and return
 * 64-bit results. The handle carries the item mode, conversion codes, position and two transfer
 * pointers, so a setting made through one call is state shared with later calls on that handle.
 */
#ifndef QEL_XTALFILES_LIBRARY_FILE_H
#define QEL_XTALFILES_LIBRARY_FILE_H

/* The portable binary file layer: a C stream or a descriptor wrapped with the file's number
 * formats, typed transfers converting between the file's formats and the host's, and the
 * 4-byte machine stamp. Every file word is 32 bits; offsets and lengths are 64-bit. */

#include <stdint.h>
#include <stdio.h>

#include "qel_export.h"
#include "xtalfiles/library_utils.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Open flags. */
#define ZERV_FILE_READONLY 0x0000
/* Read-only is zero, so no mask can detect it: it shows as the absence of the write-only and
   read-write bits. The other flags are separate bits joined with OR; read-write plus truncate
   gives 0x0202. */
#define ZERV_FILE_WRITEONLY 0x0001
#define ZERV_FILE_READWRITE 0x0002
#define ZERV_FILE_APPEND 0x0008
#define ZERV_FILE_SCRATCH 0x0010
#define ZERV_FILE_TRUNCATE 0x0200

/* Item modes. */
#define ZERV_BYTE 0
#define ZERV_INT16 1
#define ZERV_FLOAT32 2
/* The complex modes hold pairs: zerv_utils_translate_mode_float reads two 16-bit values (4 bytes)
   per item for mode 3 and two floats (8 bytes) for mode 4. */
#define ZERV_COMP32 3
#define ZERV_COMP64 4
/* The codes skip 5, so a plain 0 to 6 range check would admit a number that has no mode here. */
#define ZERV_INT32 6

/* Length of a file that is not a regular file. */
#define ZERV_FILE_UNKNOWN_LENGTH 2147483647

typedef struct Zerv_File_ Zerv_File;
/* One signature serves both directions, so the buffer is not const even for writing, although the
   public write calls take const buffers. */
typedef int (*Zerv_File_Transfer)(Zerv_File *, uint8_t *, int);

struct Zerv_File_ {
  char *name;
  FILE *stream;
  int fd;
  /* The flags are unsigned because a signed one-bit field could hold -1 instead of 1, and
     comparisons with 1 would then fail. */
  unsigned int read : 1;
  unsigned int write : 1;
  unsigned int append : 1;
  unsigned int binary : 1;
  unsigned int scratch : 1;
  unsigned int buffered : 1;
  unsigned int direct : 1; /* seekable */
  unsigned int open : 1;
  unsigned int own : 1;
  /* Three states need two bits. C requires a flush or a reposition before an update stream turns
     from writing to reading, so the last direction has to be known. */
  unsigned int last_op : 2; /* 0 none, 1 read, 2 write */
  int iostat;
  uint8_t mode;
  uint8_t itemsize;
  uint8_t iconvert;
  uint8_t fconvert;
  int64_t length;
  int64_t loc;
  int64_t stamp_loc;
  Zerv_File_Transfer _read;
  Zerv_File_Transfer _write;
};

QEL_EXPORT Zerv_File *zerv_file_open(const char *path, int flags);
QEL_EXPORT Zerv_File *zerv_file_open_file(FILE *stream, int flags);
QEL_EXPORT Zerv_File *zerv_file_open_fd(int fd, int flags);
QEL_EXPORT int zerv_file_close(Zerv_File *file);

QEL_EXPORT int zerv_file_setmode(Zerv_File *file, int mode);
QEL_EXPORT int zerv_file_mode(const Zerv_File *file);
QEL_EXPORT int zerv_file_itemsize(const Zerv_File *file);
QEL_EXPORT int zerv_file_setbyte(Zerv_File *file, int code);
QEL_EXPORT int zerv_file_byte(const Zerv_File *file);
QEL_EXPORT int zerv_file_setstamp(Zerv_File *file, int items);
QEL_EXPORT int zerv_file_raw_setstamp(Zerv_File *file, int64_t bytes);
QEL_EXPORT int zerv_file_rarch(Zerv_File *file);
QEL_EXPORT int zerv_file_warch(Zerv_File *file);

QEL_EXPORT int zerv_file_readchar(Zerv_File *file, uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_readshort(Zerv_File *file, uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_readint(Zerv_File *file, uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_readfloat(Zerv_File *file, uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_readshortcomp(Zerv_File *file, uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_readcomp(Zerv_File *file, uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_writechar(Zerv_File *file, const uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_writeshort(Zerv_File *file, const uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_writeint(Zerv_File *file, const uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_writefloat(Zerv_File *file, const uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_writeshortcomp(Zerv_File *file, const uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_writecomp(Zerv_File *file, const uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_read(Zerv_File *file, uint8_t *buffer, int count);
QEL_EXPORT int zerv_file_write(Zerv_File *file, const uint8_t *buffer, int count);

/* Untyped transfers: bytes transferred; a raw read gives -1 at end of file and 0 on failure. */
QEL_EXPORT int64_t zerv_file_raw_read(Zerv_File *file, char *buffer, size_t n);
QEL_EXPORT int64_t zerv_file_raw_write(Zerv_File *file, const char *buffer, size_t n);
QEL_EXPORT int64_t zerv_file_raw_seek(Zerv_File *file, int64_t offset, int whence);

/* Distances here are in items, not bytes: with 8-byte ZERV_COMP64 items, 10 items span 80 bytes. */
QEL_EXPORT int zerv_file_seek(Zerv_File *file, int64_t items, int whence);
QEL_EXPORT void zerv_file_rewind(Zerv_File *file);
QEL_EXPORT int64_t zerv_file_tell(Zerv_File *file);
QEL_EXPORT int64_t zerv_file_length(Zerv_File *file);
QEL_EXPORT int zerv_file_feof(Zerv_File *file);
QEL_EXPORT void zerv_file_clearerr(Zerv_File *file);
QEL_EXPORT void zerv_file_flush(Zerv_File *file);
QEL_EXPORT int zerv_file_status(const Zerv_File *file);
QEL_EXPORT int zerv_file_is_read(const Zerv_File *file);
QEL_EXPORT int zerv_file_is_write(const Zerv_File *file);
QEL_EXPORT int zerv_file_is_append(const Zerv_File *file);
QEL_EXPORT int zerv_file_is_scratch(const Zerv_File *file);
QEL_EXPORT int zerv_file_is_buffered(const Zerv_File *file);
QEL_EXPORT char *zerv_file_name(const Zerv_File *file);

QEL_EXPORT char *zerv_file_print(const Zerv_File *file, char *buffer, char *end);
QEL_EXPORT int zerv_file_error(const Zerv_File *file);
QEL_EXPORT void zerv_file_fatal(const Zerv_File *file, const char *message);

#ifdef __cplusplus
}
#endif

#endif
