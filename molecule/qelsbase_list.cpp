/*
 * Formats one compound of the dictionary as a plain-text report: header texts, coordinate source,
 * then atom, bond and angle tables. GetStructure finds the structure, reading its CIF file if it
 * is not cached yet, and the report is built in a local stream and returned as a string. The
 * structure stays the property of the dictionary's cache, so it is read here and not deleted.
 */
#include <iomanip>
#include <locale>
#include <sstream>

#include "molecule/qelsbase.h"

namespace {

// These codes differ from CLibBond::bondCode: here 3 is aromatic and 4 triple, there 3 is triple
// and 4 aromatic, so the two numberings must not be mixed.
const char* OrderWord(int order) {
  switch (order) {
    case 1: return "sing";
    case 2: return "doub";
    case 3: return "arom";
    case 4: return "trip";
    default: return "unkn";
  }
}

const char* SourceLine(char code) {
  switch (code) {
    case 'A': return "ACD Labs\n";
    case 'P': return "PDB\n";
    case 'R': return "RCSB\n";
    default: return "unknown, report as a bug\n";
  }
}

}  // namespace

std::string CQelSBase::ListMonomer(const std::string& id, bool flag) {
  CSBStructure* s = GetStructure(id, {}, flag);
  if (!s) return "";
  std::ostringstream out;
  // The classic locale keeps a decimal point and no digit grouping whatever the global locale is,
  // so the columns stay aligned.
  out.imbue(std::locale::classic());
  out << std::fixed << std::setprecision(3) << std::showpoint << std::right;
  using std::setw;

  out << "\n Compound: " << s->compoundID << "\n ~~~~~~~~~~~~~\n\n";
  const std::pair<const char*, const std::string*> texts[] = {
      {" Formula: ", &s->Formula}, {" Name: ", &s->Name},
      {" Synonym: ", &s->Synonym}, {" Charge: ", &s->Charge}};
  for (const auto& text : texts)
    if (!text.second->empty()) out << text.first << *text.second << "\n";

  out << "\n\n";
  if (s->xyz_source == 'N')
    out << " XYZ coordinate data unavailable\n";
  else
    out << " XYZ coordinate data source: " << SourceLine(s->xyz_source);

  out << "\nAtom|PDB  |Chem| Energy |Chi|    X      |    Y      |     Z\n"
      << " No |Name |elem|  Type  |   |           |           |\n"
      << "=================================================================\n";
  for (int i = 0; i < s->nAtoms; ++i) {
    const CSBAtom* a = s->Atom[i];
    out << " " << setw(3) << i + 1 << "  " << setw(4) << a->name << "  " << setw(2) << a->element
        << "  " << setw(8) << a->energyType << "  " << setw(1) << a->chirality << "  ";
    // Only x is tested: a value at or below -1.7976e308, such as the lowest finite double, marks
    // an atom without coordinates and gets dashes.
    if (a->x > -1.7976e308)
      out << setw(10) << a->x << "  " << setw(10) << a->y << "  " << setw(10) << a->z << "\n";
    else
      out << "---------------------------------\n";
  }

  out << "\nBond| Atom|Atom|Bond |  Length  | Length ESD\n"
      << " No |  1  | 2  |order|          |\n"
      << "===============|=====|==========|=============\n";
  for (int i = 0; i < s->nBonds; ++i) {
    const CSBBond* b = s->Bond[i];
    out << setw(4) << i + 1 << "  " << setw(3) << b->atom1 << "  " << setw(3) << b->atom2 << "  "
        << setw(5) << OrderWord(b->order) << " " << setw(10) << b->length << " " << setw(10)
        << b->length_esd << "\n";
  }

  if (s->nAngles > 0) {
    out << "\nAngle|Atom|Atom|Atom|  Angle   |  Angle ESD\n"
        << "  No | 1  | 2  | 3  |          |\n"
        << "=====|==============|==========|=============\n";
    for (int i = 0; i < s->nAngles; ++i) {
      const CSBAngle* a = s->Angle[i];
      out << " " << setw(4) << i + 1 << "  " << setw(3) << a->atom1 << "  " << setw(3) << a->atom2
          << "  " << setw(3) << a->atom3 << " " << setw(10) << a->angle << " " << setw(10)
          << a->angle_esd << "\n";
    }
  }
  return out.str();
}
