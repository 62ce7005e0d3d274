#ifndef QEL_MOLECULE_STRUCTBASE_SBCIF_H
#define QEL_MOLECULE_STRUCTBASE_SBCIF_H

#include <mmdb2/mmdb_mmcif_.h>

#include "qel_export.h"

// Readers of single mmCIF loop values, used in place of mmdb's CIFGetString and CIFGetReal1:
// mmdb's string copy leaves a cut value unterminated, and its real conversion follows the
// process locale.

// Copies at most width - 1 characters of the value at (tag, row) into dest, always terminated,
// and removes the value from the loop. A missing loop, tag, row or value ("." and "?" included)
// copies the default (cut likewise; null reads as empty) and returns non-zero.
QEL_EXPORT int QelCIFGetString(char* dest, mmdb::mmcif::Loop* loop, const char* tag, int row,
                               int width, const char* def);

// Reads the real at (tag, row), independent of the locale, and removes it from the loop; 0 on
// success. A value missing from an existing column ("." and "?" included) or not starting with
// a number reads as 0; a loop without the tag, or a row out of range, leaves dest unchanged.
// Characters after the number are ignored.
QEL_EXPORT int QelCIFGetReal(double& dest, mmdb::mmcif::Loop* loop, const char* tag, int row);

// The value at (tag, row), left in the loop and owned by it; null when the tag, row or value
// is missing ("." and "?" included).
QEL_EXPORT const char* QelCIFPeek(mmdb::mmcif::Loop* loop, const char* tag, int row);

// Copies text into a field of the given storage size, cutting and terminating; null copies "".
QEL_EXPORT void QelCopyCut(char* dest, int size, const char* text);

#endif
