#ifndef QEL_TOOLS_REFMAKER_REFMAKERIMPORT_H
#define QEL_TOOLS_REFMAKER_REFMAKERIMPORT_H

// Names of a numbered series of input files. The build's own members (makeRefmakererence,
// addSBaseEntries, fillMRData and the readRefData and allocRefData of the records) are declared
// with their classes in refmakerdata.h and defined beside these.

#include <string>

// Splits a series pattern into the text before and after its one integer conversion ("%d" or
// "%i", with flags and a width such as "%03d"); "%%" stands for a percent sign on either side.
// False for any other use of "%".
bool refmakerSeriesName(const std::string& pattern, std::string& prefix, std::string& format,
                        std::string& suffix);
// Member n of the series.
std::string refmakerSeriesMember(const std::string& prefix, const std::string& format,
                                 const std::string& suffix, int n);

#endif
