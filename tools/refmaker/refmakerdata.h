#ifndef QEL_TOOLS_REFMAKER_REFMAKERDATA_H
#define QEL_TOOLS_REFMAKER_REFMAKERDATA_H

// Per-compound atomic reference data (radius, reference accessible area, solvation parameter and
// its class) and its two files, refmaker.rdt (the records) and refmaker.idx (one entry per
// compound pointing into the records). Both are written in mmdb2's machine-independent binary
// form: ints and offsets 4 bytes least significant first, floats mmdb2's 5-byte form.
//
// Call mmdb::InitMatType() once before any of these files is read or written.

#include <mmdb2/mmdb_atom.h>
#include <mmdb2/mmdb_io_file.h>
#include <mmdb2/mmdb_mmcif_.h>

#include <string>

#include "qel_export.h"

class CSBStructure;

// One atom of a compound.
struct QEL_EXPORT SAtmRefData {
  char name[5];     // PDB atom name, up to 4 characters, zero-terminated
  char oldName[5];  // old PDB name; equals name when none is given
  double radius;
  double refASA;
  double asp;
  int aspId;  // 0: asp holds an explicit value; 1 to 16 a class; -2 also accepted

  // Both names copied up to 5 characters with the fifth forced to zero, all values 0, aspId 0.
  void allocRefData(const char* atomName, const char* oldAtomName);
  void write(mmdb::io::File& f) const;
  // False when the file ends before the record does; the names are always terminated.
  bool read(mmdb::io::File& f);

  // One row of the "_ref_data" loop; 0, or the problem code of the last failing item.
  int readRefData(mmdb::mmcif::PLoop loop, int row);
};

// One compound: its code, reference name, classification and atoms sorted by name.
class QEL_EXPORT CRefmakerData {
 public:
  char code[4];     // 3 characters, zero-terminated
  char refName[4];  // zero-padded; a four-character name fills all four (no terminator)
  int classId;
  int symmetryNumber;
  int nAtoms;
  SAtmRefData* atoms;  // owned

  CRefmakerData();
  ~CRefmakerData();
  CRefmakerData(const CRefmakerData&) = delete;
  CRefmakerData& operator=(const CRefmakerData&) = delete;

  // Empty code and name, class 0, symmetry 1, no atoms (does not free: see FreeMemory).
  void InitRefmakerData();
  void FreeMemory();

  // The atom by name (binary search on the sorted names), else the first with that old name.
  SAtmRefData* getAtmRefData(const char* atomName);
  // Sorts the atoms by name in byte order; atoms of one name keep their order.
  void SortAtoms();

  void write(mmdb::io::File& f) const;
  // Frees what the record held and reads one. maxBytes bounds the whole record: an atom count
  // that is negative or does not fit, or a file that ends early, gives false and an empty record.
  bool read(mmdb::io::File& f, long long maxBytes);

  // One compound from an mmCIF data block: 0, 1 when some atom row had a problem, -1 when the
  // block has no "_ref_data" loop or the loop no rows.
  int readRefData(mmdb::mmcif::PData block);
  // The skeleton of a structure-database compound: 0, or -1 when no atom is kept.
  int allocRefData(CSBStructure* structure);
};

// One index entry. A plain record: copies share the compound record, FreeMemory deletes it.
struct QEL_EXPORT SRefmakerEntry {
  char code[4];
  int classId;
  int symmetryNumber;
  long offset;  // byte position of the record in refmaker.rdt; stored in 4 bytes
  CRefmakerData* data;

  void Init();
  void FreeMemory();
  void Copy(const SRefmakerEntry& other);
  void swap(SRefmakerEntry& other);

  void write(mmdb::io::File& f) const;
  // False when the file ends early; the code is always terminated.
  bool read(mmdb::io::File& f);

  // Create the record when needed, read it and on success take its code, class and symmetry.
  int readRefData(mmdb::mmcif::PData block);
  int allocRefData(CSBStructure* structure);
};

// The reference: the index of compounds, the data file it points into, and the build.
class QEL_EXPORT CRefmakerIndex {
 public:
  // Bytes of the fixed part of a record, of one atom record, and of one index entry.
  enum { RecordHeadSize = 20, AtomRecordSize = 29, EntrySize = 16 };

  int nEntries;
  SRefmakerEntry* entries;  // owned
  mmdb::io::File file;      // the data file, opened for reading by openData
  CRefmakerData* lastData;  // last record returned by getRefmakerData (not owned)
  std::string directory;    // always ends in "/"
  int state;                // 0 nothing loaded, 1 index loaded, 2 data open, 3 data closed

  CRefmakerIndex();
  virtual ~CRefmakerIndex();
  CRefmakerIndex(const CRefmakerIndex&) = delete;
  CRefmakerIndex& operator=(const CRefmakerIndex&) = delete;

  void assign(const char* dir);
  // 0 (state 1); -1 no directory, -2 the file cannot be opened, -3 the file is malformed
  // (each leaves state 0 and no index).
  int loadIndex();
  // 0 (state 2); on failure no index, state 0, and -1 (no directory) or -2 (cannot be opened).
  int openData();
  void closeData();
  bool isDataOpen() const { return state == 2; }

  // Lookups: the code is right-justified with alignName first. Null when absent.
  SRefmakerEntry* getRefmakerEntry(const char* code);
  // The record, read from the data file once per loaded index; null unless the data file is
  // open, or when the entry is absent or its record cannot be read.
  CRefmakerData* getRefmakerData(const char* code);
  SAtmRefData* getAtmRefData(mmdb::PAtom atom);
  // The reference radius of the atom, else the van der Waals radius of its element.
  double getAtomRadius(mmdb::PAtom atom);
  // Prints the index (it loads the index itself): 0, or -1 without a directory, or the
  // failing result of loadIndex.
  int listEntries();

  // Before writing: sort the entries by code (entries of one code keep their order), warn once
  // of each repeated code and of each repeated atom name in a compound, with how often it
  // occurs, and of ASP class ids out of range. The checks change nothing.
  void SortIndex();
  void CheckRepeats();
  void CheckASPRange();

  void write(mmdb::io::File& f) const;
  // Frees the index and reads one; fileBytes is the index file's length. False for a malformed
  // index, which leaves none.
  bool read(mmdb::io::File& f, long long fileBytes);

  // Writes refmaker.rdt and refmaker.idx into dir: each record with its offset taken before
  // it, then the index. Both are written under temporary names and renamed into place only
  // when both are complete; when the index cannot take its name the old data file is put back,
  // so a failure leaves the old pair. 0; -2 the data file cannot be written, -3 the index file
  // cannot be written or either file cannot take its name (each with its message).
  int writeReference(const char* dir);

  // Frees every entry and its record.
  void FreeIndex();
  // Grows the entries by 1000 when nEntries has reached capacity.
  void allocMREntries(int& capacity);

  // The build from mmCIF files (and the structure database when sbaseDir is not null):
  // 0, -1 bad input name, a single file or a series' first file that cannot be opened, an
  // input that is not a regular file, input that gave no compound, or a structure database
  // that cannot be opened (nothing is written then), -2, -3 as writeReference.
  int makeRefmakererence(const char* inputName, const char* outDir, const char* sbaseDir);
  int addSBaseEntries(const char* sbaseDir, int& capacity);
  int fillMRData(SRefmakerEntry& entry, CSBStructure* structure, int nInput);

 protected:
  // Opens a binary file for writing; writeReference goes through it for both files.
  virtual bool openForWrite(mmdb::io::File& f, const std::string& path);

 private:
  long long dataBytes_;  // length of the open data file
  int allocated_;        // slots in entries, valid or not
};

// The last three characters of name, padded on the left with blanks to three ("K" -> "  K").
QEL_EXPORT void alignName(const char* name, char aligned[4]);
// The default ASP of a two-character element name; 0 for a name the table lacks.
QEL_EXPORT double getDefaultASP(const char* element);

#endif
