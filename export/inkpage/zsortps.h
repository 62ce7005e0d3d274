#ifndef QEL_EXPORT_INKPAGE_ZSORTPS_H
#define QEL_EXPORT_INKPAGE_ZSORTPS_H

#include <string>

#include "qel_export.h"

// Rewrites a finished page in painter's order: the lines tagged "ZVALUE" by ascending depth
// (farthest first) between the header and the rest, labels and images ("TEXT") after them. With
// depth_cue nonzero each item's colour is faded towards white with its distance. The sorted page
// replaces the file only once it is written whole; on any failure the file stays as it was.
// True when sorted, or when there is nothing to sort (the file is then not touched); false when
// the file cannot be read or the sorted page could not be put in its place.
QEL_EXPORT bool zsortps(std::string const& file_name, int depth_cue);

#endif
