/*
 * Turns one compound of a monomer library into a CSBStructure of atoms and the restraints between
 * them. The group is looked up first, because a peptide group makes the later steps add an OXT
 * atom with its own bond, angles and torsion. Atoms must be read before the restraints, whose rows
 * name their atoms and are resolved against the list built so far. A failure in atoms or bonds
 * discards the whole structure, while incomplete angle, torsion and chirality rows are dropped one
 * by one.
 */
#include "molecule/structbase/sbmonomer.h"

#include <cstring>
#include <iostream>
#include <vector>

#include "molecule/structbase/sbcif.h"

namespace {

// A loop value read without removing it; "." and "?" count as missing. Cut to width - 1.
bool PeekString(mmdb::mmcif::Loop* loop, const char* tag, int row, int width, std::string& out) {
  const char* value = QelCIFPeek(loop, tag, row);
  if (!value) return false;
  out.assign(value, strnlen(value, size_t(width - 1)));
  return true;
}

// The group of the compound: from the "comp_list" row naming it, else from the last row that
// has both an id and a group.
std::string CompoundGroup(const std::string& id, mmdb::mmcif::File* file) {
  mmdb::mmcif::Data* list = file->GetCIFData("comp_list");
  if (!list) {
    std::cerr << "ERROR reading data block comp_list for " << id << std::endl;
    return "";
  }
  mmdb::mmcif::Loop* loop = list->GetLoop("_chem_comp");
  if (!loop) {
    std::cerr << "ERROR reading CIF loop " << "_chem_comp" << " for " << id << std::endl;
    return "";
  }
  std::string last, own;
  bool haveOwn = false;
  for (int row = 0; row < loop->GetLoopLength(); ++row) {
    std::string rowId, group;
    if (!PeekString(loop, "id", row, 100, rowId) || !PeekString(loop, "group", row, 100, group))
      continue;
    last = group;
    if (rowId == id) {
      // A later row with the same id replaces the group of an earlier one.
      own = group;
      haveOwn = true;
    }
  }
  // With the rows ALA L-peptide and HOH solvent, id ALA gives L-peptide and an unlisted id gives
  // solvent.
  return haveOwn ? own : last;
}

// Reads an atom name of a restraint row (width 20) and gives its 1-based position, 0 when the
// name is missing or names no atom read so far.
int RowAtom(const CSBStructure& s, mmdb::mmcif::Loop* loop, const char* tag, int row,
            bool* present = nullptr) {
  char name[20];
  int rc = QelCIFGetString(name, loop, tag, row, 20, "");
  // Lets the caller tell a missing name from a name that matches no atom, since both return 0.
  if (present) *present = rc == 0;
  return rc == 0 ? s.GetAtomNo(name) : 0;
}

void AddBond(CSBStructure& s, int a1, int a2, double length) {
  // Position 0 marks an unresolved atom, so a bond with an unknown end is left out instead of
  // being stored with a useless position. Angles and torsions follow the same rule.
  if (!a1 || !a2) return;
  CSBBond* b = new CSBBond;
  b->atom1 = a1;
  b->atom2 = a2;
  b->length = length;
  s.AddBond(b);
}

void AddAngle(CSBStructure& s, int a1, int a2, int a3, double value) {
  if (!a1 || !a2 || !a3) return;
  CSBAngle* a = new CSBAngle;
  a->atom1 = a1;
  a->atom2 = a2;
  a->atom3 = a3;
  a->angle = value;
  s.AddAngle(a);
}

void AddTorsion(CSBStructure& s, int a1, int a2, int a3, int a4, double value) {
  if (!a1 || !a2 || !a3 || !a4) return;
  CSBTorsion* t = new CSBTorsion;
  t->atom1 = a1;
  t->atom2 = a2;
  t->atom3 = a3;
  t->atom4 = a4;
  t->torsion = value;
  s.AddTorsion(t);
}

// Returns false when the structure cannot be built (an atom without a name).
bool ReadAtoms(CSBStructure& s, mmdb::mmcif::Loop* loop, bool peptide) {
  for (int row = 0; row < loop->GetLoopLength(); ++row) {
    CSBAtom* atom = new CSBAtom;
    if (QelCIFGetString(atom->name, loop, "atom_id", row, CSBAtom::NameSize, "")) {
      // The structure does not own the atom yet, so it has to be freed here; the structure itself
      // is deleted by SBReadMonomer.
      delete atom;
      return false;
    }
    QelCIFGetString(atom->altName, loop, "alt_atom_id", row, CSBAtom::NameSize, "");
    QelCIFGetString(atom->energyType, loop, "type_energy", row, CSBAtom::EnergyTypeSize, "");
    // Read into a buffer first, because SetElement has to right-justify a one-letter symbol.
    char element[CSBAtom::ElementSize];
    QelCIFGetString(element, loop, "type_symbol", row, CSBAtom::ElementSize, "");
    atom->SetElement(element);
    // In a file without this column the charge keeps the constructor's 0.0.
    QelCIFGetReal(atom->charge, loop, "partial_charge", row);
    s.AddAtom(atom);
    if (peptide && strcmp(atom->name, "O") == 0) {
      // The copy takes over the element, energy type, charge and alternative name of O; just the
      // name changes.
      CSBAtom* oxt = new CSBAtom(*atom);
      oxt->SetName("OXT");
      s.AddAtom(oxt);
    }
  }
  return true;
}

// Returns false when a bond row has no first atom.
bool ReadBonds(CSBStructure& s, mmdb::mmcif::Loop* loop, bool peptide) {
  for (int row = 0; row < loop->GetLoopLength(); ++row) {
    bool present = false;
    int a1 = RowAtom(s, loop, "atom_id_1", row, &present);
    // A row without a first name gives up the whole compound, whereas a name that matches no atom
    // merely loses its bond in AddBond.
    if (!present) return false;
    int a2 = RowAtom(s, loop, "atom_id_2", row);
    double length = 0.0;
    QelCIFGetReal(length, loop, "value_dist", row);
    AddBond(s, a1, a2, length);
  }
  // If C or OXT is not among the atoms, GetAtomNo gives 0 and AddBond adds nothing.
  if (peptide) AddBond(s, s.GetAtomNo("C"), s.GetAtomNo("OXT"), 1.231);
  return true;
}

// Rows without a first atom are skipped.
void ReadAngles(CSBStructure& s, mmdb::mmcif::Loop* loop, bool peptide) {
  for (int row = 0; row < loop->GetLoopLength(); ++row) {
    bool present = false;
    int a1 = RowAtom(s, loop, "atom_id_1", row, &present);
    if (!present) continue;
    int a2 = RowAtom(s, loop, "atom_id_2", row);
    int a3 = RowAtom(s, loop, "atom_id_3", row);
    double value = 0.0;
    QelCIFGetReal(value, loop, "value_angle", row);
    AddAngle(s, a1, a2, a3, value);
  }
  if (peptide) {
    int ca = s.GetAtomNo("CA"), c = s.GetAtomNo("C"), o = s.GetAtomNo("O"),
        oxt = s.GetAtomNo("OXT");
    // C is the middle atom of both angles. Together with a CA-C-O angle of 120.8 they sum to 360,
    // which is what a flat group around C needs.
    AddAngle(s, ca, c, oxt, 120.8);
    AddAngle(s, oxt, c, o, 118.4);
  }
}

void ReadTorsions(CSBStructure& s, mmdb::mmcif::Loop* loop, bool peptide) {
  for (int row = 0; row < loop->GetLoopLength(); ++row) {
    bool present = false;
    int a1 = RowAtom(s, loop, "atom_id_1", row, &present);
    if (!present) continue;
    int a2 = RowAtom(s, loop, "atom_id_2", row);
    int a3 = RowAtom(s, loop, "atom_id_3", row);
    int a4 = RowAtom(s, loop, "atom_id_4", row);
    double value = 0.0;
    QelCIFGetReal(value, loop, "value_angle", row);
    AddTorsion(s, a1, a2, a3, a4, value);
  }
  // A torsion of 180 degrees keeps CA, C, O and OXT in one plane.
  if (peptide)
    AddTorsion(s, s.GetAtomNo("CA"), s.GetAtomNo("C"), s.GetAtomNo("O"), s.GetAtomNo("OXT"),
               180.0);
}

void ReadChirals(CSBStructure& s, mmdb::mmcif::Loop* loop) {
  for (int row = 0; row < loop->GetLoopLength(); ++row) {
    bool present = false;
    int centre = RowAtom(s, loop, "atom_id_centre", row, &present);
    if (!present) continue;
    int a1 = RowAtom(s, loop, "atom_id_1", row);
    int a2 = RowAtom(s, loop, "atom_id_2", row);
    int a3 = RowAtom(s, loop, "atom_id_3", row);
    char sign[8];
    // A missing sign is only reported; the centre is still stored when its four atoms resolve.
    if (QelCIFGetString(sign, loop, "volume_sign", row, 8, "")) {
      std::cout << "error geting chirality sign\n";
      std::cout.flush();
    }
    if (!centre || !a1 || !a2 || !a3) continue;
    // The buffer holds seven characters, so "positive" arrives as "positiv" and is compared at
    // that length. Other words, such as "both", give 0.
    int volume = strncmp(sign, "positiv", 7) == 0 ? 1 : strncmp(sign, "negativ", 7) == 0 ? -1 : 0;
    // GetAtomNo counts from 1 and chirals from 0: centre 2 with neighbours 1, 3 and 5 and a
    // positive sign is stored as {1, 0, 2, 4, 1}.
    s.chirals.push_back({centre - 1, a1 - 1, a2 - 1, a3 - 1, volume});
  }
}

// Turns every alternative name into a four-character PDB name, judging each against the
// names as read.
void RewriteAltNames(CSBStructure& s, bool hydrogenNames) {
  std::vector<std::string> names;
  for (const CSBAtom* a : s.Atom) names.emplace_back(a->altName);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    bool rotate = hydrogenNames && !n.empty() && n[0] == 'H';
    if (rotate) {
      for (const std::string& p : names) {
        // A partner has the same length and the same text after its first letter. "HG1" beside
        // "OG1" therefore stays unrotated and becomes " HG1". A lone "H" beside "N" has an equally
        // empty rest, so it becomes " H  ".
        if (!p.empty() && p[0] != 'H' && p.size() == n.size() &&
            p.compare(1, std::string::npos, n, 1, std::string::npos) == 0) {
          rotate = false;
          break;
        }
      }
    }
    std::string out;
    if (rotate) {
      out = n.back() + n.substr(0, n.size() - 1);
      // Pads a short name and cuts a long one: "HD11" becomes "1HD1" at full length, and of a
      // rotated five-character name the last character is lost.
      out.resize(4, ' ');
    } else if (n.size() > 3) {
      out = n;
    } else {
      out = " " + n;
      out.resize(4, ' ');
    }
    // names was filled in the order of Atom, so index i means the same atom in both.
    s.Atom[i]->SetAltName(out.c_str());
  }
}

}  // namespace

bool SBIsSafeCompoundID(const std::string& id) {
  if (id.empty() || id.size() > 16) return false;
  for (char c : id) {
    // Written as literal ranges, so the answer does not depend on the locale; dots, slashes and
    // blanks fail.
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '+' || c == '-';
    if (!ok) return false;
  }
  return true;
}

CSBStructure* SBReadMonomer(const std::string& id, mmdb::mmcif::File* file, bool hydrogenNames) {
  if (!file) return nullptr;
  // A missing "comp_list" is reported but does not end the reading, unlike a missing compound
  // block below.
  std::string group = CompoundGroup(id, file);
  bool peptide = group == "L-peptide" || group == "D-peptide";

  std::string blockName = "comp_" + id;
  mmdb::mmcif::Data* block = file->GetCIFData(blockName.c_str());
  if (!block) {
    std::cerr << "ERROR reading block data " << blockName << " for  " << id << std::endl;
    return nullptr;
  }

  CSBStructure* s = new CSBStructure;
  s->SetCompoundID(id.c_str());
  s->Formula = group;

  mmdb::mmcif::Loop* atoms = block->GetLoop("_chem_comp_atom");
  if (!atoms) {
    std::cerr << "ERROR reading CIF loop " << "_chem_comp_atom" << " for " << id << std::endl;
    delete s;
    return nullptr;
  }
  // Counts the rows of the file, so an added OXT does not matter here. A compound of a single
  // atom, such as a metal ion, may come without a bond loop.
  int atomRows = atoms->GetLoopLength();
  if (!ReadAtoms(*s, atoms, peptide)) {
    delete s;
    return nullptr;
  }

  if (mmdb::mmcif::Loop* bonds = block->GetLoop("_chem_comp_bond")) {
    if (!ReadBonds(*s, bonds, peptide)) {
      delete s;
      return nullptr;
    }
  } else if (atomRows > 1) {
    std::cerr << "ERROR reading CIF loop " << "_chem_comp_bond" << " for " << id << std::endl;
    delete s;
    return nullptr;
  }

  // Angles, torsions and chiral centres are optional; a compound without these loops is still
  // returned.
  if (mmdb::mmcif::Loop* angles = block->GetLoop("_chem_comp_angle"))
    ReadAngles(*s, angles, peptide);
  if (mmdb::mmcif::Loop* torsions = block->GetLoop("_chem_comp_tor"))
    ReadTorsions(*s, torsions, peptide);
  if (mmdb::mmcif::Loop* chirals = block->GetLoop("_chem_comp_chir")) ReadChirals(*s, chirals);
  RewriteAltNames(*s, hydrogenNames);
  return s;
}
