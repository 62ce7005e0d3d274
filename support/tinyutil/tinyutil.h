#ifndef QEL_SUPPORT_TINYUTIL_H
#define QEL_SUPPORT_TINYUTIL_H

#include <string>

#include "qel_export.h"

// The value formatted with a printf format, always in the "C" locale. Output of any length is
// returned whole.
QEL_EXPORT std::string IntToString(int value, char const* format);
// The float is widened to double before formatting.
QEL_EXPORT std::string FloatToString(float value, char const* format);
// A copy with every byte passed through the C library's toupper.
QEL_EXPORT std::string ToUpper(std::string const& text);

#endif
