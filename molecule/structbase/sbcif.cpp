/*
 * Takes single values out of mmCIF loops, as text or as numbers, and reports through its return
 * codes whether a value was there. The two removing readers receive a heap copy from mmdb and free
 * it on each path, while the peek hands out the loop's own pointer. Text reaches its fixed field
 * through one cutting copy.
 */
#include "molecule/structbase/sbcif.h"

#include <charconv>
#include <cstring>

namespace {

enum { kValueMissing = 1, kNoNumber = 2 };

}  // namespace

void QelCopyCut(char* dest, int size, const char* text) {
  if (size <= 0) return;
  if (!text) text = "";
  // A text of 25 characters in a field of 21 keeps 20, which leaves room for the terminator.
  size_t n = strnlen(text, size_t(size - 1));
  memcpy(dest, text, n);
  dest[n] = '\0';
}

const char* QelCIFPeek(mmdb::mmcif::Loop* loop, const char* tag, int row) {
  int rc = 0;
  const char* value = loop->GetString(tag, row, rc);
  return rc == mmdb::mmcif::CIFRC_Ok ? value : nullptr;
}

int QelCIFGetString(char* dest, mmdb::mmcif::Loop* loop, const char* tag, int row, int width,
                    const char* def) {
  mmdb::pstr value = nullptr;
  int rc = loop ? loop->GetString(value, tag, row, true) : mmdb::mmcif::CIFRC_NoTag;
  if (rc == mmdb::mmcif::CIFRC_Ok && value) {
    QelCopyCut(dest, width, value);
    delete[] value;
    return 0;
  }
  delete[] value;
  QelCopyCut(dest, width, def);
  return rc != mmdb::mmcif::CIFRC_Ok ? rc : kValueMissing;
}

int QelCIFGetReal(double& dest, mmdb::mmcif::Loop* loop, const char* tag, int row) {
  if (!loop) return mmdb::mmcif::CIFRC_NoTag;
  mmdb::pstr value = nullptr;
  int rc = loop->GetString(value, tag, row, true);
  if (rc == mmdb::mmcif::CIFRC_NoTag || rc == mmdb::mmcif::CIFRC_WrongIndex) {
    delete[] value;
    return rc;
  }
  if (rc != mmdb::mmcif::CIFRC_Ok || !value) {
    delete[] value;
    dest = 0.0;
    return kValueMissing;
  }
  const char* p = value;
  const char* end = value + strlen(value);
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  // from_chars accepts a leading minus but no plus.
  if (p < end && *p == '+') ++p;
  double v = 0.0;
  auto res = std::from_chars(p, end, v, std::chars_format::general);
  // Freed only now, because p and end point into it.
  delete[] value;
  if (res.ec != std::errc()) {
    dest = 0.0;
    return kNoNumber;
  }
  dest = v;
  return 0;
}
