#ifndef QEL_MTZHEADERS_COLUMN_ENTRY_H
#define QEL_MTZHEADERS_COLUMN_ENTRY_H

// The parts of a column entry "/crystal/dataset/label type".

#include <string>

namespace hdrpeek {

// The text after the last blank; the whole entry when there is none.
inline std::string column_type(const std::string& entry) {
  const size_t blank = entry.rfind(' ');
  return blank == std::string::npos ? entry : entry.substr(blank + 1);
}

// From after the last "/" (or the start) up to the last blank (or the end).
inline std::string column_label(const std::string& entry) {
  const size_t slash = entry.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t end = entry.rfind(' ');
  // A blank before the label's start ends none of it.
  if (end == std::string::npos || end < start) end = entry.size();
  return entry.substr(start, end - start);
}

}  // namespace hdrpeek

#endif
