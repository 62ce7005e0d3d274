#ifndef QEL_MOLECULE_COORREAD_H
#define QEL_MOLECULE_COORREAD_H

// The one way the engine reads a coordinate file (PDB or mmCIF) into a manager. The text is
// checked and mended before mmdb2 sees it, since mmdb2 crashes or takes the machine on some
// inputs and refuses some valid ones:
// - an ANISOU, SIGATM or SIGUIJ record before the first atom is refused (mmdb2 dereferences a
//   missing atom);
// - a model number above kMaxModelNumber in a MODEL record or in _atom_site.pdbx_PDB_model_num
//   is refused (mmdb2 allocates every model up to it);
// - a MODEL record without a serial takes the number after the previous model's, and an
//   _atom_site.id that is not an integer takes the atom's row number;
// - duplicate residue numbers, blank lines and faults in records that hold no coordinates are
//   read past, as the field's tools read them.
// Atoms whose coordinates are not numbers or lie beyond kMaxCoordinate are taken out of the
// model, so that no bond, surface or drawing meets them, and counted.

#include <string>

#include "molecule/mmdb_compat.h"
#include "qel_export.h"

constexpr int kMaxModelNumber = 100000;
constexpr double kMaxCoordinate = 1.0e6;

struct CoordinateReading {
  // 0 when read; mmdb2's error code, or -1 for a file refused before mmdb2 read it.
  int status = 0;
  // Why the file was refused, or a warning about what was read past or left out: one line
  // naming the file, empty when there is nothing to say.
  std::string message;
  // Atoms taken out for their coordinates.
  int unplaced = 0;
};

// Reads the file into the manager, whose previous contents mmdb2 replaces. Numbers are read in
// the "C" conventions whatever the process locale.
QEL_EXPORT CoordinateReading ReadCoordinateFile(CMMDBManager& mol, std::string const& path);

#endif
