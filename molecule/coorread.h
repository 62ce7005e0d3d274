#ifndef QEL_MOLECULE_COORREAD_H
#define QEL_MOLECULE_COORREAD_H

// The one way the engine reads a coordinate file (PDB or mmCIF) into a manager. The text is
// checked and mended before mmdb2 sees it, since mmdb2 crashes or takes the machine on some
// inputs and refuses some valid ones:
// - an ANISOU, SIGATM or SIGUIJ record before the first atom is refused (mmdb2 dereferences a
//   missing atom);
// - a model number above kMaxModelNumber in a MODEL record or in _atom_site.pdbx_PDB_model_num
//   is refused (mmdb2 allocates every model up to it);
// - an mmCIF tag whose item name, or an _atom_site value (residue, chain, atom and element names,
//   alternate location, insertion code, segment), is longer than mmdb2's fixed arrays take is
//   refused (mmdb2 overruns them), and so is a value of an item mmdb2 reads a number from that
//   is too long for its error report; the values are taken as mmdb2's own mmCIF reading gives
//   them;
// - mmCIF model numbers below 1, which mmdb2 takes for 1, are numbered from 1 in the order the
//   models stand in;
// - an mmCIF date too short for YYYY-MM-DD is read as absent (mmdb2 reads past its end);
// - more than kMaxChains chains in one model of an mmCIF file are refused (mmdb2 looks every
//   atom's chain up one by one: 10^5 chains take it minutes);
// - a MODEL record without a serial takes the number after the previous model's, and an
//   _atom_site.id that is not an integer takes the atom's row number;
// - duplicate residue numbers, blank lines and faults in records that hold no coordinates are
//   read past, as the field's tools read them;
// - records among a PDB text's atoms, where mmdb2 would end the atoms, move before them (header
//   records mmdb2 reads) or after them (the others), and an ATOM or HETATM record whose serial
//   has run into its name is read as that record; records of its header at which mmdb2 ends its
//   reading of the header (USER, CONECT, MASTER, NUMMDL, DBREF1 and DBREF2, SSBOND, SITE, lines
//   of no record) move after the atoms when a record it would lose follows them, the cell's
//   records stand together, CRYST1 first, after the others, and an END before the first atom
//   reads as a blank line; a text in order is read as it stands;
// - ATOM and HETATM records with tabs or in lower case in columns 1-6 are read as such, and tabs
//   in the name columns of TER, END and MODEL records read as blanks; an atom record whose name
//   so edited cannot be mended counts among the atom records below;
// - a PDB text whose first line names no kind to mmdb2 (free text, an indented record) is read
//   as PDB when it holds ATOM or HETATM records in their columns and no mmCIF atom_site items;
// - a PDB text of which mmdb2 still reads fewer atoms than it holds ATOM and HETATM records (up
//   to END) is refused at the first atom record not read, and an mmCIF text of which it reads
//   fewer atoms than its _atom_site loop has rows at the first row not read; the waters and
//   other groups of a label-only table, which it would not read or would lay in one residue,
//   are given residue numbers;
// - mmCIF lines longer than mmdb2 reads whole are broken between their tokens (a token longer
//   is refused), reserved words are read in any case, and CR LF line ends as line feeds.
// An mmCIF text is parsed once, by mmdb2: the checks read that parse, and mmdb2 makes the model
// from it. A long text field is parsed as one line (mmdb2's parse of a text field grows as the
// square of its lines), where mmdb2 is seen to read it in its place; the value of one mmdb2 reads
// is then put in the parse as mmdb2's parse of it would give it.
// A UTF-8 byte-order mark before the first record is passed over; an mmCIF text without an
// _atom_site item that mmdb2 refuses, or from which it reads no atom, is refused as holding no
// _atom_site table.
// A model with more than kMaxPiledAtoms (or the caller's bound) atoms each within kPileDistance
// of more than kPileNeighbours others (alternate locations apart) is refused: bonding and drawing
// such a pile grow as the square of its count. Superposed copies of a structure are read.
// Atoms whose coordinates are not numbers or lie beyond kMaxCoordinate are taken out of the
// model, so that no bond, surface or drawing meets them, and counted.

#include <functional>
#include <string>
#include <string_view>

#include "molecule/mmdb_compat.h"
#include "qel_export.h"

constexpr int kMaxModelNumber = 100000;
constexpr int kMaxChains = 100000;
constexpr double kMaxCoordinate = 1.0e6;
constexpr int kMaxPiledAtoms = 5000;
constexpr double kPileDistance = 0.5;
constexpr int kPileNeighbours = 32;

struct CoordinateReading {
  // 0 when read; mmdb2's error code, or -1 for a file refused by the checks around mmdb2.
  int status = 0;
  // Why the file was refused, or a warning about what was read past or left out: one line
  // naming the file, empty when there is nothing to say.
  std::string message;
  // Atoms taken out for their coordinates.
  int unplaced = 0;
};

// Reads the file into the manager, whose previous contents mmdb2 replaces. Numbers are read in
// the "C" conventions whatever the process locale.
QEL_EXPORT CoordinateReading ReadCoordinateFile(CMMDBManager& mol, std::string const& path,
                                                int maxPiled = kMaxPiledAtoms);

// Each line of a PDB text as mmdb2 reads them, up to the END record that ends the text for it
// (one before the first coordinate record is passed over). A line ends at a line feed or at a
// carriage return that no line feed follows; a carriage return before a line feed stays on it.
QEL_EXPORT void ForEachPdbLine(std::string const& text, std::function<void(std::string_view)> const& visit);

#endif
