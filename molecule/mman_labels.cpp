// The molecule's texts: atom labels under the 20-switch mask, bond and secondary-structure
// listings, charges, the recorded transform and symmetry operator names. Numbers are written in
// the classic locale whatever the process's.

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <mmdb2/mmdb_symop.h>

#include "molecule/mman_internal.h"
#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"
#include "support/sgtable/sgtable.h"

using namespace mman_detail;

namespace {

// Secondary-structure names by mmdb's residue code; codes the tables do not hold read as 0.
const char* const kLabelNames[7] = {" ",      "beta strand", "beta bulge", "3-turn",
                                    "4-turn", "5-turn",      "alpha helix"};
// Indexed by the same codes, with two more entries than kLabelNames. Each name is padded to eleven
// characters so that table rows keep their width.
const char* const kTableNames[9] = {"           ", "beta strand", "beta bulge ",
                                    "3-turn     ", "4-turn     ", "5-turn     ",
                                    "alpha helix", "H-bond turn", "bend       "};
// One letter for each code from 0 to 6: L for code 0, S for a strand, H for an alpha helix. The
// eighth element is the string's terminator.
const char kRunLetters[8] = "LSU345H";

// The limit is the length of the array about to be indexed, so the result is a usable index even
// for a null residue. Code 8 stays 8 under limit 9 but becomes 0 under limit 7.
int Code(CResidue* res, int limit) {
  int const code = res ? int(res->SSE) : 0;
  return code >= 0 && code < limit ? code : 0;
}

// Drops every space, inner ones included, so a padded name such as " CA " becomes "CA"; null gives
// an empty string.
std::string Trim(const char* text) {
  std::string out;
  for (const char* c = text ? text : ""; *c; ++c)
    if (*c != ' ') out += *c;
  return out;
}

std::ostringstream TextStream() {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  return out;
}

// The hierarchy part of a label under mask entries 1-8.
std::string Hierarchy(CAtom* atom, const int* m) {
  CResidue* res = atom->GetResidue();
  const char* chain = atom->GetChainID();
  const char* ins = atom->GetInsCode();
  std::ostringstream s = TextStream();
  // With entries 2 to 7 on, atom CA of ALA 27 in chain A reads "A/27(ALA)/CA", and alternate
  // location B adds ":B". Switching model 1 on as well gives "/1/A/27(ALA)/CA".
  if (m[1] > 0) s << "/" << atom->GetModelNum();
  if (m[2] > 0) {
    // A blank chain still gets its slash, so without a model, residue 27 starts as "//27" and the
    // empty chain field stays visible.
    if (m[1] != 0 || !chain || !chain[0]) s << "/";
    s << (chain ? chain : "");
  }
  if (m[1] + m[2] != 0) s << "/";
  if (m[3] > 0) s << atom->GetSeqNum();
  if (m[4] != 0 && ins && ins[0]) s << "." << ins;
  if (m[5] > 0) s << "(" << (res ? res->GetResName() : "") << ")";
  if (m[6] > 0) {
    if (m[1] + m[2] + m[3] + m[4] + m[5] != 0) s << "/";
    s << Trim(atom->name);
    if (m[7] > 0 && atom->altLoc[0]) s << ":" << atom->altLoc;
  }
  if (m[8] > 0) s << "[" << Trim(atom->element) << "]";
  return s.str();
}

}  // namespace

// Each field after the hierarchy part brings its own leading space. The mask is read up to index
// 18, so a caller's array needs at least 19 entries.
std::string CMMANManager::AtomLabel(CAtom* atom, int* m) {
  if (!atom || !m) return "";
  std::ostringstream s = TextStream();
  bool hierarchy = false;
  for (int i = 0; i <= 9; ++i) hierarchy = hierarchy || m[i] != 0;
  if (hierarchy) s << Hierarchy(atom, m);
  if (m[10] > 0) {
    const CLibAtom* rec = LibRecord(atom);
    if (rec) s << " " << rec->type;
  }
  if (m[11] > 0) s << " " << atom->x << " " << atom->y << " " << atom->z;
  if (m[13] > 0) s << " " << atom->tempFactor;
  if (m[15] > 0) {
    // The stream's default format would print a full occupancy as "1", so values within 0.001 of
    // one are written as fixed text; 0.5 goes through as "0.5".
    if (atom->occupancy >= 0.999 && atom->occupancy <= 1.001) s << " 1.0";
    else s << " " << atom->occupancy;
  }
  if (m[17] > 0) {
    // Fixed text again, which also keeps a tiny charge such as 0.00001 from appearing in exponent
    // form.
    if (atom->charge >= -0.001 && atom->charge <= 0.001) s << " 0.0";
    else s << " " << atom->charge;
  }
  if (m[18] > 0) s << " " << kLabelNames[Code(atom->GetResidue(), 7)];
  return s.str();
}

std::string CMMANManager::AtomLabel(CAtom* atom) { return AtomLabel(atom, labelMask); }

void CMMANManager::SetLabelMask(int entry, int value) {
  if (entry >= 0 && entry < labelMaskSize) labelMask[entry] = value;
}

void CMMANManager::ListBonds(int selHnd, int n, CAtom** atoms) {
  // A fixed mask keeps this listing the same whatever labelMask holds. The selection filters the
  // bonded partners only; the atoms passed in are listed even when they lie outside it.
  int mask[labelMaskSize] = {0, 0, 1, 1, 1, 1, 1, 1};
  std::string text;
  for (int i = 0; i < n && atoms; ++i) {
    if (!atoms[i]) continue;
    text += AtomLabel(atoms[i], mask) + " bonded to \n";
    mmdb::PAtomBond bonds = nullptr;
    int nBonds = 0;
    atoms[i]->GetBonds(bonds, nBonds);
    for (int k = 0; k < nBonds && bonds; ++k)
      if (bonds[k].atom && bonds[k].atom->isInSelection(selHnd))
        text += "           " + AtomLabel(bonds[k].atom, mask) + "\n";
  }
  std::cout << text << std::flush;
}

std::string CMMANManager::ListSecStructure(int* codes, CAtom* atom) {
  // Gives the code a residue is listed under, or -1 when its code is switched off. With strands on
  // and bulges off, a bulge counts as strand, so strand-bulge-strand forms one S run; with both
  // on, the bulge is a U run of its own.
  auto mapped = [codes](CResidue* res) {
    int const j = Code(res, 7);
    if (codes[j] > 0) return j;
    if (j == 2 && codes[1] > 0) return 1;
    return -1;
  };
  // The chain is written at the first end only: a helix from residue 5 to 12 of chain A gives "H
  // A/5-12". An end whose residue has no first atom stays empty.
  auto line = [this](int d, CResidue* first, CResidue* last) {
    int from[labelMaskSize] = {0, 0, 1, 1, 1};
    int to[labelMaskSize] = {0, 0, 0, 1, 1};
    CAtom* a = first->GetAtom(0);
    CAtom* b = last->GetAtom(0);
    return std::string(1, kRunLetters[d]) + " " + (a ? AtomLabel(a, from) : "") + "-" +
           (b ? AtomLabel(b, to) : "") + "\n";
  };
  // The lambdas above only capture codes, so this test still comes before its first read.
  if (!codes) return "";

  if (atom) {
    CResidue* res = atom->GetResidue();
    CChain* chain = res ? res->GetChain() : nullptr;
    if (!res || !chain || !isAminoacid(res)) return "";
    int const d = mapped(res);
    if (d < 0) return "";
    // The run grows by position in the chain's residue table, not by sequence number, so a gap in
    // the numbering does not end it.
    int const at = res->GetResidueNo();
    int first = at, last = at;
    while (first > 0 && chain->GetResidue(first - 1) && mapped(chain->GetResidue(first - 1)) == d)
      --first;
    int const n = chain->GetNumberOfResidues();
    while (last + 1 < n && chain->GetResidue(last + 1) && mapped(chain->GetResidue(last + 1)) == d)
      ++last;
    return line(d, chain->GetResidue(first), chain->GetResidue(last));
  }

  // Runs end with their chain: a chain's last helix does not run on into the next chain.
  std::string text;
  std::vector<CResidue*> const residues = Residues(*this);
  size_t i = 0;
  while (i < residues.size()) {
    // Switched-off residues are grouped into runs too, under -1, and passed over when the line is
    // written. Since i then jumps past j, each residue belongs to exactly one run.
    int const d = mapped(residues[i]);
    size_t j = i;
    while (j + 1 < residues.size() && residues[j + 1]->GetChain() == residues[i]->GetChain() &&
           mapped(residues[j + 1]) == d)
      ++j;
    if (d >= 0) text += line(d, residues[i], residues[j]);
    i = j + 1;
  }
  return text;
}

std::string CMMANManager::PrintSecStructure() {
  std::string text =
      "Secondary Structure Assignment based on Kabsch & Sanders\nResidue        SecStruct   \n";
  for (CResidue* res : Residues(*this)) {
    if (!res->isAminoacid()) continue;
    std::string label = AtomLabel_residue1(res);
    // Pads the label to 15 characters, so one of 9 gets 6 spaces; a label of 15 or more still gets
    // one space to part it from the name.
    label += std::string(label.size() < 15 ? 15 - label.size() : 1, ' ');
    text += "\n" + label + kTableNames[Code(res, 9)] + " ";
  }
  return text + "\n";
}

std::string CMMANManager::PrintCharges() {
  std::ostringstream s = TextStream();
  s << "Loaded charge for " << chargeSet << "\n";
  // Charges from -0.01 to 0.01 count as none and are left out, so a molecule without charges gives
  // just the heading and a blank line.
  for (CAtom* atom : AllAtoms(*this))
    if (atom->charge < -0.01 || atom->charge > 0.01) s << AtomLabel(atom) << " " << atom->charge << "\n";
  s << "\n";
  return s.str();
}

std::string CMMANManager::GetTransformString() {
  std::ostringstream s = TextStream();
  s << std::fixed << std::setprecision(3) << std::left;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) s << std::setw(17) << transformMatrix[r][c];
    s << "\n";
  }
  s << "\n";
  return s.str();
}

std::string CMMANManager::GetSymOpTitle(int op, int, int, int) {
  const char* group = GetSpaceGroup();
  if (!group || !group[0]) return "";
  mmdb::SymOps ops;
  std::string const table = qelsgtable::SymmetryFile();
  // An empty path goes in as null, not as an empty file name. The local string has to outlive this
  // call, because c_str() points into it.
  if (ops.SetGroup(group, table.empty() ? nullptr : table.c_str()) != mmdb::SYMOP_Ok) return "";
  // Operators count from 0, so a group with four of them accepts 0 to 3.
  if (op < 0 || op >= ops.GetNofSymOps()) return "";
  const char* text = ops.GetSymOp(op);
  return text ? text : "";
}
