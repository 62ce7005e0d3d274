#include "molecule/coorread.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <mmdb2/mmdb_tables.h>

#include "molecule/cells_internal.h"
#include "molecule/coorread_text.h"
#include "support/tinyutil/cnumeric.h"

using namespace coorread_detail;

namespace {

bool Slurp(std::string const& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // In blocks: a character at a time costs a good part of reading a large model.
  char block[1 << 16];
  text.clear();
  while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, size_t(in.gcount()));
  return !in.bad();
}

// Atoms whose element field names no element take the element of their name.
void NameElements(PPCAtom atoms, int n) {
  for (int i = 0; i < n; ++i) {
    if (!atoms[i] || mmdb::getElementNo(atoms[i]->element) > 0) continue;
    std::string const element = ElementOfName(atoms[i]->name);
    if (!element.empty()) atoms[i]->SetElementName(element.c_str());
  }
}

bool Placeable(CAtom const* atom) {
  for (double v : {atom->x, atom->y, atom->z})
    if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return false;
  return true;
}

// The atoms of one model that lie within kPileDistance of more than kPileNeighbours others of it
// whose alternate location may stand with theirs (either code empty, or both the same). Atoms
// piled on one point make bond finding and drawing grow as the square of their count; alternate
// locations of one atom, and superposed copies of a structure (a few, or an ensemble's models
// laid into one), stand close by nature but each near only a few. Cells of the distance's edge,
// kept only where occupied. 0 for a model of no more atoms than `bound`.
int PiledAtoms(CModel* model, int bound) {
  std::vector<CAtom*> atoms;
  for (int c = 0; c < model->GetNumberOfChains(); ++c) {
    CChain* chain = model->GetChain(c);
    for (int r = 0; chain && r < chain->GetNumberOfResidues(); ++r) {
      CResidue* res = chain->GetResidue(r);
      for (int a = 0; res && a < res->GetNumberOfAtoms(); ++a)
        if (CAtom* atom = res->GetAtom(a); atom && !atom->Ter) atoms.push_back(atom);
    }
  }
  if (atoms.size() <= size_t(std::max(bound, 0))) return 0;  // cannot pass the bound
  // A piled atom and its neighbours, more than kPileNeighbours + 1, lie in the cube of twice the
  // distance's edge around it, which meets at most eight cells of that edge: one of them holds
  // more than an eighth of them. Without such a cell (a model without a pile) nothing is piled.
  {
    std::vector<long long> coarse;
    coarse.reserve(atoms.size());
    for (CAtom const* a : atoms) {
      auto cell = [](double v) { return (long long)std::floor(v / (2 * kPileDistance)) + (1LL << 20); };
      coarse.push_back((cell(a->x) << 42) | (cell(a->y) << 21) | cell(a->z));
    }
    std::sort(coarse.begin(), coarse.end());
    size_t const least = size_t(kPileNeighbours + 2 + 7) / 8;
    bool crowded = false;
    for (size_t i = 0; !crowded && i + least <= coarse.size(); ++i) crowded = coarse[i] == coarse[i + least - 1];
    if (!crowded) return 0;
  }
  using cells_detail::Cell;
  std::vector<Cell> cells;
  cells.reserve(atoms.size());
  for (size_t i = 0; i < atoms.size(); ++i) {
    CAtom const* a = atoms[i];
    cells.push_back({(long long)std::floor(a->x / kPileDistance), (long long)std::floor(a->y / kPileDistance),
                     (long long)std::floor(a->z / kPileDistance), int(i)});
  }
  std::sort(cells.begin(), cells.end());
  auto together = [](CAtom const* a, CAtom const* b) {
    return !a->altLoc[0] || !b->altLoc[0] || std::strcmp(a->altLoc, b->altLoc) == 0;
  };
  int piled = 0;
  for (Cell const& c : cells) {
    CAtom const* a = atoms[size_t(c.atom)];
    int near = 0;
    // The three cells along z of each of the nine columns around stand together in the order.
    for (long long dx = -1; dx <= 1 && near <= kPileNeighbours; ++dx)
      for (long long dy = -1; dy <= 1 && near <= kPileNeighbours; ++dy) {
        Cell const key{c.x + dx, c.y + dy, c.z - 1, -1};
        for (auto it = std::lower_bound(cells.begin(), cells.end(), key); near <= kPileNeighbours &&
                                                                         it != cells.end() && it->x == key.x &&
                                                                         it->y == key.y && it->z <= c.z + 1;
             ++it) {
          CAtom const* b = atoms[size_t(it->atom)];
          double const ex = a->x - b->x, ey = a->y - b->y, ez = a->z - b->z;
          if (it->atom != c.atom && ex * ex + ey * ey + ez * ez <= kPileDistance * kPileDistance && together(a, b))
            ++near;
        }
      }
    if (near > kPileNeighbours) ++piled;
  }
  return piled;
}

// The line mmdb2 stopped at, and its number.
std::string InputLine(CMMDBManager& mol, int& lineNo) {
  std::vector<char> line(RootAccess::kSize + 1, '\0');
  mol.GetInputBuffer(line.data(), lineNo);
  line.back() = '\0';
  return line.data();
}

}  // namespace

CoordinateReading ReadCoordinateFile(CMMDBManager& mol, std::string const& path, int maxPiled) {
  CoordinateReading result;
  std::string text;
  errno = 0;
  if (!Slurp(path, text)) {
    result.status = -1;
    result.message = "cannot read " + path + ": " + std::strerror(errno ? errno : EIO);
    return result;
  }
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0x1f && static_cast<unsigned char>(text[1]) == 0x8b) {
    result.status = -1;
    result.message = "cannot read " + path + ": the file is compressed";
    return result;
  }
  // A UTF-8 byte-order mark, which some editors put first, is no part of the first record.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::string refusal;
  bool const cifByFirstLine = IsCif(text);
  // mmdb2 reads a text as PDB whenever its PDB test takes it, and as mmCIF only otherwise; the
  // mmCIF mends would spoil a text read as PDB.
  bool const cif = !MmdbTakesPdb(text) && (cifByFirstLine || MmdbTakesCif(text));
  bool const pdb = !cif;
  std::vector<int> lineNumbers;  // the file's line of each line mmdb2 reads, when lines moved or broke
  auto fileLine = [&](int line) {
    return line > 0 && size_t(line) <= lineNumbers.size() ? lineNumbers[size_t(line) - 1] : line;
  };
  // The text before the auth twins were added to it, when they were, and the twins' tags.
  std::string untwinned;
  std::vector<char const*> twins;
  bool longFields = false;  // whether the text holds a text field long enough to be read short
  bool fit = pdb ? MendPdb(path, text, refusal, lineNumbers)
                 : TagsFit(path, text, refusal) &&
                       MendCif(path, text, refusal, untwinned, twins, longFields, lineNumbers);
  if (!fit) {
    result.status = -1;
    result.message = "cannot read " + refusal;
    return result;
  }

  qelsupport::CLocaleScope const cNumbers;
  mol.SetFlag(mmdb::MMDBF_IgnoreDuplSeqNum | mmdb::MMDBF_IgnoreBlankLines | mmdb::MMDBF_IgnoreNonCoorPDBErrors |
              mmdb::MMDBF_IgnoreUnmatch | mmdb::MMDBF_IgnoreHash);
  // mmdb2 reads mmCIF text as its own reading does: a parse, then a model made from it. The
  // bounds are checked on that one parse, which is then handed to mmdb2.
  bool const readsCif = cif && MmdbReadsCif(mol, text);
  mmdb::mmcif::Data data;
  std::vector<char> window;
  int lines = 0, rc = mmdb::mmcif::CIFRC_Ok;
  if (cif) {
    bool const printWarnings = readsCif && (mol.*(&RootAccess::Flags) & mmdb::MMDBF_PrintCIFWarnings) != 0;
    rc = ParseCifShort(text, longFields, data, window, lines, printWarnings);
    if (untwinned.empty()) {
      fit = BoundCif(path, text, data, rc, lineNumbers, refusal);
    } else if (rc == mmdb::mmcif::CIFRC_Ok && TwinsRead(data, twins)) {
      // The twins mmdb2 read are their label items' values: the bounds of the text as it stood
      // hold for what is read, at the lines of the file.
      fit = BoundCif(path, untwinned, data, rc, {}, refusal);
    } else {
      // mmdb2 split a hostile text's rows where the twins' copy did not (at a NUL byte): the text
      // as it stood is bounded, and then as it is read, its line numbers counting the twins' tags.
      mmdb::mmcif::Data before;
      std::vector<char> beforeWindow;
      int beforeLines = 0;
      int const beforeRc = ParseCif(untwinned, before, beforeWindow, beforeLines);
      fit = BoundCif(path, untwinned, before, beforeRc, {}, refusal) &&
            BoundCif(path, text, data, rc, lineNumbers, refusal);
    }
  }
  if (!fit) {
    result.status = -1;
    result.message = "cannot read " + refusal;
    return result;
  }
  int status = 0;
  int atomRows = 0;  // the rows of the _atom_site table mmdb2 makes atoms of
  std::string atomTag;
  if (readsCif) {
    if (rc == mmdb::mmcif::CIFRC_Ok) atomRows = CifAtomRows(data, atomTag);
    status = MmdbReadCif(mol, data, rc, window, lines);
  } else {
    // mmdb2 reads from memory, without writing to the text.
    mmdb::io::File file;
    file.assign(static_cast<mmdb::word>(text.size()), 0, const_cast<char*>(text.data()));
    if (!file.reset(true)) {
      result.status = -1;
      result.message = "cannot read " + path;
      return result;
    }
    status = mol.ReadCoorFile(file);
    // mmdb2 tells a text's kind by its first record: a text opening with a line of free text, or
    // with an indented record, it takes for none. One that holds atom records is read as PDB.
    if (status == mmdb::Error_ForeignFile && pdb && HoldsPdbAtoms(text) && file.reset(true))
      status = mol.ReadPDBASCII(file);
    file.shut();
  }
  // A small-molecule CIF, a dictionary or a structure-factor file: what mmdb2 stumbled on, or
  // that it read no atoms, says less than what is missing.
  std::string const noAtomSite = "cannot read " + path + ": the file holds no _atom_site table";
  if (status != mmdb::Error_NoError && cif && !HoldsAtomSite(text)) {
    result.status = status;
    result.message = noAtomSite;
    return result;
  }
  // The lines of the file: a line of the text before the auth twins were added is the file's; one
  // of the text read, the file's by lineNumbers.
  std::string const& stood = untwinned.empty() ? text : untwinned;
  auto stoodLine = [&](int line) { return untwinned.empty() ? fileLine(line) : line; };
  if (status != mmdb::Error_NoError) {
    int lineNo = 0;
    std::string where = Trimmed(InputLine(mol, lineNo));
    if (pdb && lineNo > 0) lineNo = TextLineOfCount(text, lineNo);
    int shown = lineNo > 0 ? fileLine(lineNo) : 0;
    // mmdb2 names a value of its parse that it could not read by its tag and row: its line is
    // named, and shown, as for any other.
    std::string line;
    if (cif && lineNo <= 0)
      if (int const at = CifReportedLine(stood, where, line); at > 0) {
        shown = stoodLine(at);
        where = Trimmed(line);
      }
    result.status = status;
    result.message = "cannot read " + path + ": " + (shown > 0 ? "line " + std::to_string(shown) + ": " : "") +
                     mmdb::GetErrorDescription(static_cast<mmdb::ERROR_CODE>(status)) +
                     (where.empty() ? "" : " (" + where + ")");
    return result;
  }

  int const all = mol.NewSelection();
  mol.SelectAtoms(all, 0, 0, mmdb::SKEY_NEW);
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetSelIndex(all, atoms, n);
  if (n == 0 && cif && !HoldsAtomSite(text)) {
    mol.DeleteSelection(all);
    mol.FreeFileMemory();
    result.status = -1;
    result.message = noAtomSite;
    return result;
  }
  // mmdb2 ends the atoms at a record it does not expect there and calls the read a success; a
  // text whose atoms it did not all read is refused.
  int unreadLine = 0;
  std::string unread;
  int const records = pdb ? AtomRecords(text, n, unreadLine, unread) : 0;
  if (n < records) {
    mol.DeleteSelection(all);
    mol.FreeFileMemory();
    result.status = -1;
    result.message = "cannot read " + path + ": line " + std::to_string(fileLine(unreadLine)) +
                     ": reading stopped at this atom record, " + std::to_string(n) + " of " + std::to_string(records) +
                     " atom records read (" + Trimmed(unread) + ")";
    return result;
  }
  // mmdb2 ends an mmCIF table's atoms at the first row it cannot place (a row without group_PDB
  // whose auth_seq_id is absent) and calls that a success as well.
  if (n < atomRows) {
    std::string line;
    int const at = CifValueLine(stood, atomTag, n, line);
    mol.DeleteSelection(all);
    mol.FreeFileMemory();
    result.status = -1;
    result.message = "cannot read " + path + ": line " + std::to_string(stoodLine(at)) +
                     ": reading stopped at this _atom_site row, " + std::to_string(n) + " of " +
                     std::to_string(atomRows) + " rows read (" + Trimmed(line) + ")";
    return result;
  }
  NameElements(atoms, n);
  int const out = mol.NewSelection();
  for (int i = 0; i < n; ++i)
    if (atoms[i] && !Placeable(atoms[i])) {
      mol.SelectAtom(out, atoms[i], mmdb::SKEY_OR);
      ++result.unplaced;
    }
  mol.DeleteSelection(all);
  if (result.unplaced > 0) {
    mol.DeleteSelObjects(out);
    mol.FinishStructEdit();
    result.message = path + ": " + std::to_string(result.unplaced) + (result.unplaced == 1 ? " atom" : " atoms") +
                     " with coordinates that are not numbers or lie beyond 1000000 A left out";
  }
  mol.DeleteSelection(out);
  for (int m = 1; m <= mol.GetNumberOfModels(); ++m) {
    CModel* model = mol.GetModel(m);
    int const piled = model ? PiledAtoms(model, maxPiled) : 0;
    if (piled <= maxPiled) continue;
    mol.FreeFileMemory();
    result.status = -1;
    result.unplaced = 0;
    result.message = "cannot read " + path + ": model " + std::to_string(m) + " has " + std::to_string(piled) +
                     " atoms within 0.5 A of more than " + std::to_string(kPileNeighbours) + " others, more than " +
                     std::to_string(maxPiled);
    return result;
  }
  return result;
}
