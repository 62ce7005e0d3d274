#ifndef QEL_MOLECULE_QELSBASE_RECORDS_H
#define QEL_MOLECULE_QELSBASE_RECORDS_H

#include <string>

#include "molecule/mmdb_compat.h"
#include "qel_export.h"

// The small records of the chemistry dictionary, each read from one row of an mmCIF loop.
// Readers report failure by their result only; a failed read keeps the fields read so far.

class CQelSBase;

// One energy type of the energy library.
class QEL_EXPORT CLibAtom {
 public:
  char type[9];  // energy-type name, at most 8 characters
  int hbType;    // hydrogen-bond class, table hbCharCode / hbCode
  double vdwRadius;
  double vdwhRadius;
  double ionRadius;
  char element[10];  // one letter right-justified (" C"), longer names as they are
  double surfacePotentialCharge;

  static constexpr int nHbCodes = 6;
  static const char* const hbCharCode[nHbCodes];
  static const int hbCode[nHbCodes];

  CLibAtom();
  // Reads one "_lib_atom" row; 0, or -1 without a loop, row or type.
  int GetCif(CMMCIFLoop* loop, int row);
  // Code of a hydrogen-bond letter; 0 for none or a letter not in the table.
  static int encodeHbType(const char* letter);
  // Letter of hbType; "U" for a code not in the table.
  std::string getHBType() const;
};

// One chemical element with its default energy type and bonding radius.
class QEL_EXPORT CLibElement {
 public:
  char name[10];     // right-justified: " C", "CL"
  char altName[10];  // left-justified: "C ", "CL"
  int libAtomType;   // index into the dictionary's energy types
  double bondRadius;

  CLibElement();
  CLibElement(const char* elementName, int energyType);

  // A one-character source becomes a space and the character, anything else is copied; the
  // result is cut to size - 1 characters and terminated.
  static void Justify(const char* source, char* dest, int size = 10);
  // Reads one "_lib_element" row; the energy types of dict must be loaded. 0 on success; a row
  // without a name, an energy type or a bond radius fails.
  int GetCif(CMMCIFLoop* loop, int row, CQelSBase* dict);
  // libAtomType := the first energy type of dict with this element; unchanged when none.
  void SetDefaultLibAtom(CQelSBase* dict);

 private:
  void SetNames(const char* elementName);
};

// One bond type between two energy types.
class QEL_EXPORT CLibBond {
 public:
  char atomType1[9];
  char atomType2[9];
  int type;  // table bondCharCode / bondCode
  double length;

  static constexpr int nBondCodes = 6;
  static const char* const bondCharCode[nBondCodes];
  static const int bondCode[nBondCodes];

  CLibBond();
  int GetCif(CMMCIFLoop* loop, int row);
  // Code of a bond word; 0 for none or a word not in the table.
  static int encodeBondType(const char* word);
};

// The group of a compound and the compatibility of groups.
class QEL_EXPORT CCompoundGroup {
 public:
  int group;  // table code; -1 any group, 13 a name not in the table

  static constexpr int nGroupNames = 12;
  static const char* const cifGroupNames[nGroupNames];
  static const int groupCode[nGroupNames];
  // Row: the code doing the matching; column: the code compared with. 1 = compatible.
  static const unsigned char groupMatch[13][13];

  CCompoundGroup();
  void Set(int code);
  void Set(const char* groupName);
  // -1 for no name or "*", the table code of an exactly equal name, else 13.
  static int GetCifGroupCode(const char* groupName);
  // Table entry at row group, column code. A side of -1 matches everything; other codes
  // outside the table match nothing.
  int Match(int code) const;
};

// One end of an inter-residue link: the compound, group and atom a residue and atom must fit.
class QEL_EXPORT QelCLinkGroup {
 public:
  char compId[11];  // empty: any compound
  char modId[13];   // kept and printed, never matched
  int group;        // -1: any group
  char atomId[20];  // empty: any atom

  QelCLinkGroup();
  // Copies each text given (cut to its field), sets group from groupName and returns it.
  int Set(const char* comp, const char* mod, const char* groupName, const char* atom);
  bool Match(int residueGroup, const char* residueName, const char* atomName) const;
  void Print() const;
};

// One link of the monomer library's link list.
class QEL_EXPORT QelCLink {
 public:
  char id[12];
  QelCLinkGroup first;
  QelCLinkGroup second;

  QelCLink();
  // Reads one "_chem_link" row; 0, or -1 without a loop, row or id.
  int GetCif(CMMCIFLoop* loop, int row);
  // Bonded atoms from row 0 of the block's "_chem_link_bond" loop; -1 without that loop.
  int GetCifBond(CMMCIFData* data);
  void Print() const;
};

// One allowed covalent distance range between two elements, both ends included.
class QEL_EXPORT CQelCovalentDistance {
 public:
  std::string element1;
  std::string element2;
  double minDistance = 0.0;
  double maxDistance = 0.0;

  CQelCovalentDistance() = default;
  CQelCovalentDistance(std::string e1, std::string e2, double minD, double maxD)
      : element1(std::move(e1)), element2(std::move(e2)), minDistance(minD), maxDistance(maxD) {}
};

#endif
