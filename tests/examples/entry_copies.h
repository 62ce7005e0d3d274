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

// The ATOM and HETATM records of a PDB text as an mmCIF atom_site loop laid out as the archive
// writes it (label and author items, one model): the same atoms for the mmCIF reading.
inline std::string CifTwin(std::string const& pdb) {
  std::string out = "data_COPIES\n#\nloop_\n";
  for (char const* tag : {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
                          "label_asym_id", "label_entity_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x",
                          "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv", "pdbx_formal_charge", "auth_seq_id",
                          "auth_comp_id", "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num"})
    out += std::string("_atom_site.") + tag + "\n";
  std::istringstream in(pdb);
  auto field = [](std::string const& line, size_t at, size_t n, char const* blank) {
    size_t const b = line.find_first_not_of(' ', at), e = line.find_last_not_of(' ', at + n - 1);
    return b < at + n && b <= e ? line.substr(b, e - b + 1) : std::string(blank);
  };
  char row[256];
  for (std::string line; std::getline(in, line);) {
    bool const het = line.rfind("HETATM", 0) == 0;
    if ((!het && line.rfind("ATOM", 0) != 0) || line.size() < 54) continue;
    line.resize(80, ' ');
    std::string name = field(line, 12, 4, "?");
    if (name.find('\'') != std::string::npos) name = '"' + name + '"';
    std::string const element = field(line, 76, 2, name.substr(0, 1).c_str());
    std::string const residue = field(line, 17, 3, "?"), chain = field(line, 21, 1, ".");
    std::string const seq = field(line, 22, 4, "?");
    std::snprintf(row, sizeof row, "%s %s %s %s %s %s %s 1 %s %s %s %s %s %s %s ? %s %s %s %s 1\n",
                  het ? "HETATM" : "ATOM", field(line, 6, 5, "?").c_str(), element.c_str(), name.c_str(),
                  field(line, 16, 1, ".").c_str(), residue.c_str(), chain.c_str(), seq.c_str(),
                  field(line, 26, 1, "?").c_str(), field(line, 30, 8, "?").c_str(), field(line, 38, 8, "?").c_str(),
                  field(line, 46, 8, "?").c_str(), field(line, 54, 6, "1.00").c_str(), field(line, 60, 6, "0.00").c_str(),
                  seq.c_str(), residue.c_str(), chain.c_str(), name.c_str());
    out += row;
  }
  return out + "#\n";
}

}  // namespace qeltest

#endif
