#ifndef QEL_PRIMITIVES_PSESCAPE_H
#define QEL_PRIMITIVES_PSESCAPE_H

// Text made safe for a PostScript page, where every drawing command is one line.

#include <string>

#include "qel_export.h"

// The body of a PostScript string literal: backslash and parentheses preceded by a backslash,
// control bytes (below 0x20, and 0x7F) as three-digit octal escapes, other bytes unchanged.
QEL_EXPORT std::string PostScriptString(std::string const& text);

// A PostScript name token: white space, control bytes and the delimiters ( ) < > [ ] { } / %
// are dropped.
QEL_EXPORT std::string PostScriptName(std::string const& name);

#endif
