#ifndef QEL_TESTS_EXAMPLES_ENTRY_COPIES_H
#define QEL_TESTS_EXAMPLES_ENTRY_COPIES_H

// Copies of a real entry side by side, as one model for the main job.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/harness/capture.h"

namespace qeltest {

// The entry's ATOM records `copies` times, a chain per copy, on a lattice 40 A apart with
// `across` copies along each edge, x first, then y, then z: with across at least copies, each
// copy 40 A along x from the last.
inline std::string EntryCopies(std::string const& entry, int copies, int across) {
  std::string const text = ReadFile(entry);
  std::string out;
  char xyz[32];
  for (int k = 0; k < copies; ++k) {
    std::istringstream in(text);
    double const at[3] = {40.0 * (k % across), 40.0 * (k / across % across), 40.0 * (k / across / across)};
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("ATOM", 0) != 0 || line.size() < 54) continue;
      std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f%8.3f", std::atof(line.substr(30, 8).c_str()) + at[0],
                    std::atof(line.substr(38, 8).c_str()) + at[1], std::atof(line.substr(46, 8).c_str()) + at[2]);
      line.replace(30, 24, xyz);
      line[21] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[k % 36];
      out += line + "\n";
    }
    out += "TER\n";
  }
  return out + "END\n";
}

}  // namespace qeltest

#endif
