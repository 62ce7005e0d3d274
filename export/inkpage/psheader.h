#ifndef QEL_EXPORT_INKPAGE_PSHEADER_H
#define QEL_EXPORT_INKPAGE_PSHEADER_H

// The page prologue and trailer of a PostScript export. The drawing is laid out for one A4 page
// (595 x 842 points); other paper names get a block that fits the A4 drawing onto that paper.

#include <ctime>
#include <fstream>
#include <string>

#include "qel_export.h"

// The prologue for A4 paper.
QEL_EXPORT void PSHeader(std::ofstream& out, std::string const& title);
// The prologue for the named paper ("" is A4); a paper beginning "BoundingBox:" is written as
// the page's bounding box instead. Dated now, for the current user.
QEL_EXPORT void PSHeader(std::ofstream& out, std::string const& title, std::string const& paper);
// The form the others call, with the creation time and user name given. Control bytes of title,
// paper and user are written as blanks, so each stays within its comment line.
QEL_EXPORT void PSHeader(std::ofstream& out, std::string const& title, std::string const& paper,
                         std::tm const& when, std::string const& user);

// Closes what the header opened and ends the page.
QEL_EXPORT std::ofstream& PSTail(std::ofstream& out);

#endif
