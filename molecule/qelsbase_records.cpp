/*
 * Fills the dictionary's small records from mmCIF rows and matches links against residues. A
 * loader hands a record one row; the record copies texts into its fixed fields and turns words
 * into codes through paired tables. A non-zero result from GetCif tells the loader to stop, so the
 * row check in HasRow is what ends its loop. Link matching runs from QelCLinkGroup::Match through
 * CCompoundGroup::Match to the table groupMatch.
 */
#include "molecule/qelsbase_records.h"

#include <cstdio>
#include <cstring>

#include "molecule/qelsbase.h"
#include "molecule/structbase/sbcif.h"

namespace {

bool HasRow(CMMCIFLoop* loop, int row) { return loop && row >= 0 && row < loop->GetLoopLength(); }

}  // namespace

// ---- CLibAtom

const char* const CLibAtom::hbCharCode[CLibAtom::nHbCodes] = {"U", "N", "H", "D", "B", "A"};
// Paired with hbCharCode by position, so a new entry goes into both tables and raises nHbCodes:
// "D" at position 3 gives 3.
const int CLibAtom::hbCode[CLibAtom::nHbCodes] = {0, 1, 2, 3, 4, 5};

CLibAtom::CLibAtom()
    : type{}, hbType(0), vdwRadius(0.0), vdwhRadius(0.0), ionRadius(0.0), element{},
      surfacePotentialCharge(0.0) {}

int CLibAtom::encodeHbType(const char* letter) {
  if (!letter) return 0;
  // The comparison is case-sensitive, so "d" gives 0, the same code as "U".
  for (int i = 0; i < nHbCodes; ++i)
    if (strcmp(letter, hbCharCode[i]) == 0) return hbCode[i];
  return 0;
}

std::string CLibAtom::getHBType() const {
  for (int i = 0; i < nHbCodes; ++i)
    if (hbCode[i] == hbType) return hbCharCode[i];
  return "U";
}

int CLibAtom::GetCif(CMMCIFLoop* loop, int row) {
  if (!HasRow(loop, row)) return -1;
  // The type is the key by which elements and bonds refer to this record, so a row without it
  // fails; the results of the later reads are not checked.
  if (QelCIFGetString(type, loop, "type", row, sizeof(type), "")) return -1;
  char hb[10];
  QelCIFGetString(hb, loop, "hb_type", row, sizeof(hb), "");
  hbType = encodeHbType(hb);
  QelCIFGetReal(vdwRadius, loop, "vdw_radius", row);
  QelCIFGetReal(vdwhRadius, loop, "vdwh_radius", row);
  QelCIFGetReal(ionRadius, loop, "ion_radius", row);
  char el[10];
  QelCIFGetString(el, loop, "element", row, sizeof(el), "");
  // Stored in the same form as CLibElement::name, since SetDefaultLibAtom and CreateLibElements
  // compare the two with strcmp.
  CLibElement::Justify(el, element, sizeof(element));
  QelCIFGetReal(surfacePotentialCharge, loop, "surface_potential_charge", row);
  return 0;
}

// ---- CLibElement

CLibElement::CLibElement() : name{}, altName{}, libAtomType(0), bondRadius(0.0) {}

CLibElement::CLibElement(const char* elementName, int energyType)
    : name{}, altName{}, libAtomType(energyType), bondRadius(0.0) {
  SetNames(elementName);
}

void CLibElement::Justify(const char* source, char* dest, int size) {
  if (source && strlen(source) == 1) {
    const char justified[3] = {' ', source[0], '\0'};
    QelCopyCut(dest, size, justified);
  } else {
    QelCopyCut(dest, size, source);
  }
}

// "C" gives name " C" and altName "C ", so lookups accept either alignment; "CL" gives the same
// text for both.
void CLibElement::SetNames(const char* elementName) {
  Justify(elementName, name, sizeof(name));
  if (elementName && strlen(elementName) == 1) {
    const char left[3] = {elementName[0], ' ', '\0'};
    QelCopyCut(altName, sizeof(altName), left);
  } else {
    QelCopyCut(altName, sizeof(altName), name);
  }
}

int CLibElement::GetCif(CMMCIFLoop* loop, int row, CQelSBase* dict) {
  if (!HasRow(loop, row)) return -1;
  int rc = 0;
  const char* elementName = loop->GetString("name", row, rc);
  if (rc != mmdb::mmcif::CIFRC_Ok) return rc;
  if (!elementName) return mmdb::mmcif::CIFRC_NoField;
  SetNames(elementName);
  char energyType[9];
  if (QelCIFGetString(energyType, loop, "lib_atom_type", row, sizeof(energyType), "")) return 1;
  if (dict) {
    for (size_t i = 0; i < dict->libAtoms.size(); ++i) {
      // The type name is turned into its index in libAtoms. A name not found leaves libAtomType
      // alone, which is 0 in a new record.
      if (strcmp(dict->libAtoms[i].type, energyType) == 0) {
        libAtomType = int(i);
        break;
      }
    }
  }
  // The radius is read last and its result returned, so a row without one fails although the name
  // and type are already set.
  return QelCIFGetReal(bondRadius, loop, "bond_radius", row);
}

void CLibElement::SetDefaultLibAtom(CQelSBase* dict) {
  if (!dict) return;
  for (size_t i = 0; i < dict->libAtoms.size(); ++i) {
    if (strcmp(dict->libAtoms[i].element, name) == 0) {
      libAtomType = int(i);
      return;
    }
  }
}

// ---- CLibBond

const char* const CLibBond::bondCharCode[CLibBond::nBondCodes] = {"single",   "double", "triple",
                                                                  "aromatic", "deloc",  "metal"};
// Codes go by position in bondCharCode but are not the positions: "deloc" at 4 has code 6 and
// "metal" at 5 has code 5.
const int CLibBond::bondCode[CLibBond::nBondCodes] = {1, 2, 3, 4, 6, 5};

CLibBond::CLibBond() : atomType1{}, atomType2{}, type(0), length(0.0) {}

int CLibBond::encodeBondType(const char* word) {
  if (!word) return 0;
  for (int i = 0; i < nBondCodes; ++i)
    if (strcmp(word, bondCharCode[i]) == 0) return bondCode[i];
  return 0;
}

int CLibBond::GetCif(CMMCIFLoop* loop, int row) {
  if (!HasRow(loop, row)) return -1;
  if (QelCIFGetString(atomType1, loop, "atom_type_1", row, sizeof(atomType1), "")) return -1;
  QelCIFGetString(atomType2, loop, "atom_type_2", row, sizeof(atomType2), "");
  char word[10];
  QelCIFGetString(word, loop, "type", row, sizeof(word), "");
  type = encodeBondType(word);
  QelCIFGetReal(length, loop, "length", row);
  return 0;
}

// ---- CCompoundGroup

const char* const CCompoundGroup::cifGroupNames[CCompoundGroup::nGroupNames] = {
    "peptide",    "D-peptide", "L-peptide",   "DNA/RNA",     "DNA",     "RNA",
    "saccharide", "pyranose",  "D-saccharid", "L-saccharid", "solvent", "non-polymer"};
// "saccharide" and "pyranose" share code 6, so a code can differ from its position: "solvent" at
// 10 has code 9. No name has code 10 or 12.
const int CCompoundGroup::groupCode[CCompoundGroup::nGroupNames] = {0, 1, 2, 3, 4, 5,
                                                                    6, 6, 7, 8, 9, 11};

// Not symmetric: row 0, column 2 is 1, so a required peptide accepts L-peptide, but row 2, column
// 0 is 0, so a required L-peptide refuses plain peptide.
const unsigned char CCompoundGroup::groupMatch[13][13] = {
    {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1},
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1},
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1},
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};

CCompoundGroup::CCompoundGroup() : group(-1) {}

void CCompoundGroup::Set(int code) { group = code; }

void CCompoundGroup::Set(const char* groupName) { group = GetCifGroupCode(groupName); }

int CCompoundGroup::GetCifGroupCode(const char* groupName) {
  if (!groupName || strcmp(groupName, "*") == 0) return -1;
  for (int i = 0; i < nGroupNames; ++i)
    if (strcmp(groupName, cifGroupNames[i]) == 0) return groupCode[i];
  return 13;
}

int CCompoundGroup::Match(int code) const {
  // The test for -1 must come first, as the range check would refuse it. Code 13, an unlisted
  // name, is then stopped before it could index past the table.
  if (group == -1 || code == -1) return 1;
  if (group < 0 || group > 12 || code < 0 || code > 12) return 0;
  return groupMatch[group][code];
}

// ---- QelCLinkGroup

QelCLinkGroup::QelCLinkGroup() : compId{}, modId{}, group(-1), atomId{} {}

// A null text leaves its field as it was, while an empty one clears it; the group is set either
// way, to -1 for a null name.
int QelCLinkGroup::Set(const char* comp, const char* mod, const char* groupName,
                       const char* atom) {
  if (comp) QelCopyCut(compId, sizeof(compId), comp);
  if (mod) QelCopyCut(modId, sizeof(modId), mod);
  if (atom) QelCopyCut(atomId, sizeof(atomId), atom);
  group = CCompoundGroup::GetCifGroupCode(groupName);
  return group;
}

bool QelCLinkGroup::Match(int residueGroup, const char* residueName, const char* atomName) const {
  CCompoundGroup required;
  required.Set(group);
  if (!required.Match(residueGroup)) return false;
  // Null names count as empty, so they fail against a link that names a compound or atom and pass
  // otherwise.
  if (compId[0] && strcmp(compId, residueName ? residueName : "") != 0) return false;
  return !atomId[0] || strcmp(atomId, atomName ? atomName : "") == 0;
}

void QelCLinkGroup::Print() const {}

// ---- QelCLink

QelCLink::QelCLink() : id{} {}

int QelCLink::GetCif(CMMCIFLoop* loop, int row) {
  if (!HasRow(loop, row)) return -1;
  if (QelCIFGetString(id, loop, "id", row, 11, "")) return -1;
  const char* comp1 = QelCIFPeek(loop, "comp_id_1", row);
  const char* mod1 = QelCIFPeek(loop, "mod_id_1", row);
  const char* group1 = QelCIFPeek(loop, "group_comp_1", row);
  const char* comp2 = QelCIFPeek(loop, "comp_id_2", row);
  const char* mod2 = QelCIFPeek(loop, "mod_id_2", row);
  const char* group2 = QelCIFPeek(loop, "group_comp_2", row);
  // Clearing the atom names here makes each end match any atom until GetCifBond fills them.
  first.Set(comp1, mod1, group1, "");
  second.Set(comp2, mod2, group2, "");
  return 0;
}

int QelCLink::GetCifBond(CMMCIFData* data) {
  CMMCIFLoop* loop = data ? data->GetLoop("_chem_link_bond") : nullptr;
  if (!loop) return -1;
  if (const char* a1 = QelCIFPeek(loop, "atom_id_1", 0))
    QelCopyCut(first.atomId, sizeof(first.atomId), a1);
  if (const char* a2 = QelCIFPeek(loop, "atom_id_2", 0))
    QelCopyCut(second.atomId, sizeof(second.atomId), a2);
  return 0;
}

void QelCLink::Print() const {
  printf("Link %s *%s* %s %s   *%s* %s %s \n", id, first.compId, first.modId, first.atomId,
         second.compId, second.modId, second.atomId);
  // Flushing puts the line out at once even when the output is buffered.
  fflush(stdout);
}
