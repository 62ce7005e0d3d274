/*
 * Builds text labels for atoms and residues from a mask of switches. Each public method fills a
 * mask for its level of detail, the identifiers are gathered into LabelPieces, and Assemble joins
 * the parts that are switched on. The model number appears when there is more than one model, and
 * residue labels also show it when the chain ID is a digit.
 */
#include <string>

#include "molecule/mmut_manager.h"

namespace {

// What a label can show of an atom or, without one, of a residue.
struct LabelPieces {
  // The pointers borrow from the atom or residue, so the pieces must not outlive it.
  int model = 0;
  const char* chain = "";
  int seqNum = 0;
  const char* insCode = "";
  const char* resName = "";
  const char* atomName = "";
  const char* altLoc = "";
  const char* element = "";
};

const char* OrEmpty(const char* s) { return s ? s : ""; }

LabelPieces PiecesOf(CAtom* atom) {
  LabelPieces p;
  p.model = atom->GetModelNum();
  p.chain = OrEmpty(atom->GetChainID());
  p.seqNum = atom->GetSeqNum();
  p.insCode = OrEmpty(atom->GetInsCode());
  p.resName = OrEmpty(atom->GetResName());
  p.atomName = atom->name;
  p.altLoc = atom->altLoc;
  p.element = atom->element;
  return p;
}

LabelPieces PiecesOf(CResidue* res) {
  LabelPieces p;
  p.model = res->GetModelNum();
  p.chain = OrEmpty(res->GetChainID());
  p.seqNum = res->GetSeqNum();
  p.insCode = OrEmpty(res->GetInsCode());
  p.resName = OrEmpty(res->GetResName());
  return p;
}

std::string Trimmed(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    // Drops inner blanks as well as those at the ends.
    if (*c != ' ') out += *c;
  }
  return out;
}

// Mask positions 1 to 8; 3 and 5 count as on only above 0, and the slash rules add the raw values.
std::string Assemble(LabelPieces const& p, const int* mask) {
  bool const model = mask[1] != 0;
  bool const chain = mask[2] != 0;
  bool const seqNum = mask[3] > 0;
  bool const insCode = mask[4] != 0;
  bool const resName = mask[5] > 0;
  bool const atomName = mask[6] != 0;
  bool const altLoc = mask[7] != 0;
  bool const element = mask[8] != 0;

  std::string s;
  // Chain A, residue 27 GLY, atom CA and alternate location B give A/27(GLY)/CA:B, and with model
  // 1 switched on /1/A/27(GLY)/CA:B.
  if (model) s += "/" + std::to_string(p.model);
  if (chain) {
    // A blank chain ID still gets its slash, so the label starts //27 and the chain's place stays
    // visible.
    if (model || p.chain[0] == '\0') s += "/";
    s += p.chain;
  }
  if (mask[1] + mask[2] != 0) s += "/";
  if (seqNum) s += std::to_string(p.seqNum);
  if (insCode && p.insCode[0] != '\0') s += std::string(".") + p.insCode;
  if (resName) s += std::string("(") + p.resName + ")";
  if (atomName) {
    if (mask[1] + mask[2] + mask[3] + mask[5] != 0) s += "/";
    s += Trimmed(p.atomName);
    // The alternate location is shown only along with the atom name.
    if (altLoc && p.altLoc[0] != '\0') s += std::string(":") + p.altLoc;
  }
  if (element) s += std::string("[") + p.element + "]";
  return s;
}

}  // namespace

std::string CMMUTManager::AtomLabel(CAtom* atom, int* mask) { return Assemble(PiecesOf(atom), mask); }

std::string CMMUTManager::AtomLabel_mask(CAtom* atom, int* mask) { return AtomLabel(atom, mask); }

std::string CMMUTManager::AtomLabel_chain(CAtom* atom) {
  // The slash after the chain is written even though nothing follows, giving A/ or, with several
  // models, /1/A/.
  int mask[9] = {0, GetNumberOfModels() > 1, 1, 0, 0, 0, 0, 0, 0};
  return AtomLabel(atom, mask);
}

std::string CMMUTManager::AtomLabel_residue(CAtom* atom) {
  int mask[9] = {0, GetNumberOfModels() > 1, 1, 1, 1, 1, 0, 0, 0};
  return AtomLabel(atom, mask);
}

std::string CMMUTManager::AtomLabel_atom(CAtom* atom) {
  int mask[9] = {0, GetNumberOfModels() > 1, 1, 1, 1, 1, 1, 1, 0};
  return AtomLabel(atom, mask);
}

std::string CMMUTManager::AtomLabel_atom1(CAtom* atom) { return AtomLabel_atom(atom); }

std::string CMMUTManager::AtomLabel_residue1(CResidue* res) {
  // In a single-model file, residue 27 GLY of chain 2 becomes /1/2/27(GLY), so the digit cannot be
  // taken for a model number.
  int const model = GetNumberOfModels() >= 2 || ChainIDisDigit(res->GetChain());
  int mask[9] = {0, model, 1, 1, 1, 1, 0, 0, 0};
  CAtom* first = res->GetNumberOfAtoms() > 0 ? res->GetAtom(0) : nullptr;
  // A residue without atoms is labelled from its own identifiers.
  return first ? Assemble(PiecesOf(first), mask) : Assemble(PiecesOf(res), mask);
}

std::string CMMUTManager::TrimString(const char* text) { return Trimmed(text); }
