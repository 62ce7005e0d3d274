#ifndef QEL_PIXFILE_IMAGE_FILES_H
#define QEL_PIXFILE_IMAGE_FILES_H

#include <cstddef>
#include <cstdio>

#include "imaging/pixfile/image_errors.h"
#include "imaging/pixfile/image_info.h"
#include "qel_export.h"

struct tiff;

// The text after the last "." that is not the final character of the name, as a new array that
// the caller releases with delete[]; an empty string when there is no such ".".
QEL_EXPORT char* get_suffix(char const* name);

// Always 1: the files are written little-endian on this platform.
QEL_EXPORT int CheckIfLittleEndian();
// Reverses the n bytes at p in place when n is 2, 4 or 8; other counts leave them.
QEL_EXPORT void make_little_endian(void* p, unsigned int n);

// Reads (writes) count items of size bytes and returns count; a short transfer prints
// "fread error" ("fwrite error") on standard output and throws ImageInfoFReadExc (FWriteExc).
QEL_EXPORT std::size_t my_read(void* buffer, unsigned int size, unsigned int count, FILE* fp);
QEL_EXPORT std::size_t my_write(void const* buffer, unsigned int size, unsigned int count,
                                FILE* fp);

// Writes an RGBA image (or a CMYK one when quality is below 100) to an open TIFF handle and
// closes the handle. Throws ImageInfoWriteTIFExc when the library fails.
QEL_EXPORT void _writetif(tiff* tif, int quality, image_info const& image);

#endif
