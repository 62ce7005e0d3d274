/*
 * QelAlign drives the main path: it builds a secondary structure graph for each molecule, matches
 * the two, superposes the candidates, and has TakeMatch copy the chosen result into the inherited
 * arrays. Only then is the moving molecule transformed and LoadConnectivity2 called, so pair
 * distances are those after the move. Graphs and C-alpha arrays are released at the end, while the
 * matrix and match text stay for Print. SuperposeCloseAtoms takes a separate route, pairing atoms
 * by proximity and name.
 */
#include "appservices/hueworks/qelalign.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <locale>
#include <mutex>
#include <sstream>
#include <vector>

#include <ssm/ssm_vxedge.h>

#include "molecule/mmut_manager.h"
#include "support/tinyutil/tinyutil.h"

namespace {

// Messages and reports never follow the process locale.
struct ClassicStream : std::ostringstream {
  ClassicStream() { imbue(std::locale::classic()); }
};

void WriteLine(const std::string& text) { std::cout << text << std::endl; }

ssm::PRECISION Precision(int level) {
  switch (level) {
    case 1: return ssm::PREC_Highest;
    case 2: return ssm::PREC_High;
    case 3: return ssm::PREC_Normal;
    case 4: return ssm::PREC_Low;
    case 5: return ssm::PREC_Lowest;
    default: return ssm::PREC_Normal;
  }
}

ssm::CONNECTIVITY Connectivity(int option) {
  switch (option) {
    case 0: return ssm::CONNECT_None;
    case 2: return ssm::CONNECT_Strict;
    default: return ssm::CONNECT_Flexible;
  }
}

void InitGraphsOnce() {
  static std::once_flag once;
  std::call_once(once, [] { ssm::InitGraph(); });
}

double Distance(CMMDBManager* mol, CAtom* a, CAtom* b) {
  if (auto* mmut = dynamic_cast<CMMUTManager*>(mol)) return mmut->BondLength(a, b);
  double const dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::vector<CAtom*> SelectedAtoms(CMMDBManager* mol, int sel) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mol->GetSelIndex(sel, atoms, n);
  // A null table becomes an empty list. Copying the pointers keeps the list usable while
  // selections are changed or rebuilt; the atoms still belong to the molecule.
  if (!atoms) return {};
  return std::vector<CAtom*>(atoms, atoms + n);
}

// The serial number of the first model, in order, that holds the chain and residue; ssm's
// ranges carry no model.
int ModelOf(CMMDBManager* mol, const char* chain, int seqNum, const char* insCode) {
  if (!mol) return 1;
  for (long long i = 1; i <= mol->GetNumberOfModels(); ++i) {
    CModel* model = mol->GetModel(i);
    if (model && model->GetResidue(chain, seqNum, insCode)) return model->GetSerNum();
  }
  return 1;
}

// Only the first residue decides the model. Chain A, residues 10 to 25 with insertion code B on
// the last, in model 1, gives /1/A/10-25.B.
void WriteRange(std::ostream& out, CMMDBManager* mol, ssm::Graph* graph, int vertex) {
  mmdb::ChainID chain = "";
  mmdb::InsCode ins1 = "", ins2 = "";
  int first = 0, last = 0;
  graph->GetVertexRange(vertex, chain, first, ins1, last, ins2);
  out << "/" << ModelOf(mol, chain, first, ins1) << "/" << chain << "/" << first;
  if (ins1[0]) out << "." << ins1;
  out << "-" << last;
  if (ins2[0]) out << "." << ins2;
}

}  // namespace

CQelAlign::CQelAlign() : matchCount(0), matchIndex(0), nSelectedAtoms(0) {
  InitGraphsOnce();
  InitAlign();
}

CQelAlign::~CQelAlign() { FreeMemory(); }

// Clearing the pointers lets FreeMemory or a second call here run later without deleting the same
// graph twice.
void CQelAlign::DeleteGraphs() {
  delete G1;
  delete G2;
  G1 = nullptr;
  G2 = nullptr;
}

void CQelAlign::TakeMatch(CMMANManager* moving, CMMANManager* fixed, int index, int n,
                          int* movingList, int* fixedList) {
  // The text is built while G1 and G2 still exist, so Print can show it after they are deleted.
  matchText = PrintSSEMatches(moving, fixed, G1, G2, n, movingList, fixedList);
  // The superposer hands out new vectors: the previous match's go first.
  mmdb::FreeVectorMemory(Ca1, 0);
  mmdb::FreeVectorMemory(Ca2, 0);
  mmdb::FreeVectorMemory(dist1, 0);
  Ca1 = nullptr;
  Ca2 = nullptr;
  dist1 = nullptr;
  superpose.GetSuperposition(Ca1, dist1, nsel1, Ca2, nsel2, TMatrix, rmsd, nalgn, ngaps,
                             seqIdentity, nmd, ncombs);
  matchIndex = index;
}

int CQelAlign::QelAlign(CMMANManager* moving, CMMANManager* fixed, int precision,
                        int connectivity, int movingSel, int fixedSel, int index,
                        Connectivity2* pairs) {
  FreeMemory();
  ssm::SetMatchPrecision(Precision(precision));
  ssm::SetConnectivityCheck(Connectivity(connectivity));
  cnCheck = connectivity;
  U.SetUniqueMatch(true);
  U.SetBestMatch(true);
  if (!moving || !fixed || !pairs) return 3;
  int const sel1 = std::max(movingSel, 0);
  int const sel2 = std::max(fixedSel, 0);

  int rc = 0;
  G1 = ssm::GetSSGraph(moving, sel1, rc);
  if (!G1) return rc;
  G2 = ssm::GetSSGraph(fixed, sel2, rc);
  // Adding 2 tells the molecules apart: a 3 or 4 from GetSSGraph for the fixed one is returned as
  // 5 or 6.
  if (!G2) return rc + 2;

  U.MatchGraphs(G1, G2, 1);
  ssm::PPMatch matches = nullptr;
  U.GetMatches(matches, matchCount);
  if (matchCount < 1) return 1;

  auto superposeMatch = [&](int i, mmdb::ivector& f1, mmdb::ivector& f2, int& n) {
    mmdb::realtype p1 = 0, p2 = 0;
    matches[i]->GetMatch(f1, f2, n, p1, p2);
    return superpose.SuperposeCalphas(G1, G2, f1, f2, n, moving, fixed, sel1, sel2);
  };
  if (index < 0) {
    // A failed superposition scores 0 and is never taken; a tie keeps the earlier match. Scores
    // 0.42, 0, 0.61, 0.61 make TakeMatch run for indices 0 and 2, and matchIndex ends at 2.
    double best = -0.5;
    for (int i = 0; i < matchCount; ++i) {
      mmdb::ivector f1 = nullptr, f2 = nullptr;
      int n = 0;
      double const q =
          superposeMatch(i, f1, f2, n) == ssm::SPOSE_Ok ? superpose.GetCalphaQ() : 0.0;
      if (q > 0 && q > best) {
        best = q;
        // The superposer holds only its latest result, so a new best is copied out before the next
        // match overwrites it.
        TakeMatch(moving, fixed, i, n, f1, f2);
      }
    }
    if (best <= 0) {
      DeleteGraphs();
      return 2;
    }
  } else {
    mmdb::ivector f1 = nullptr, f2 = nullptr;
    int n = 0;
    // The range test comes first so that matches is never read past its end: with 3 matches, index
    // 3 returns 2 without a superposition.
    if (index >= matchCount || superposeMatch(index, f1, f2, n) != ssm::SPOSE_Ok) {
      DeleteGraphs();
      return 2;
    }
    TakeMatch(moving, fixed, index, n, f1, f2);
  }

  moving->SetTransform(TMatrix, false);
  MakeSelections(moving, sel1, fixed, sel2);
  LoadConnectivity2(moving, fixed, -1, -1, pairs);

  // With Ca1 null, a later LoadConnectivity2 with negative handles returns 1 instead of using
  // selections that are gone.
  mmdb::FreeVectorMemory(Ca1, 0);
  mmdb::FreeVectorMemory(Ca2, 0);
  Ca1 = nullptr;
  Ca2 = nullptr;
  if (selHndCa1 > 0) moving->DeleteSelection(selHndCa1);
  if (selHndCa2 > 0) fixed->DeleteSelection(selHndCa2);
  selHndCa1 = 0;
  selHndCa2 = 0;
  DeleteGraphs();
  return 0;
}

int CQelAlign::LoadConnectivity2(CMMDBManager* moving, CMMDBManager* fixed, int movingSel,
                                 int fixedSel, Connectivity2* pairs) {
  if (!pairs) return 1;
  pairs->Clear();
  nSelectedAtoms = 0;
  double sum = 0.0;
  auto add = [&](CAtom* a, CAtom* b, bool counted) {
    double const d = Distance(moving, a, b);
    pairs->AddConnection(a, b, FloatToString(float(d), "%.1f"), -1);
    if (!counted) return;
    ++nSelectedAtoms;
    sum += d * d;
  };
  if (movingSel < 0 || fixedSel < 0) {
    if (nsel1 < 1 || nsel2 < 1 || !Ca1 || !moving || !fixed) return 1;
    std::vector<CAtom*> const a = SelectedAtoms(moving, selHndCa1);
    std::vector<CAtom*> const b = SelectedAtoms(fixed, selHndCa2);
    int const na = std::min(int(a.size()), nsel1);
    for (int i = 0; i < na; ++i) {
      // Ca1[i] is the fixed partner of moving C-alpha i, negative for none: {-1, 0, 1} skips a[0]
      // and joins a[1] to b[0] and a[2] to b[1].
      int const j = Ca1[i];
      if (j >= 0 && j < int(b.size())) add(a[i], b[j], true);
    }
  } else {
    if (!moving || !fixed) return 1;
    std::vector<CAtom*> const a = SelectedAtoms(moving, movingSel);
    std::vector<CAtom*> const b = SelectedAtoms(fixed, fixedSel);
    size_t const n = std::min(a.size(), b.size());
    // Atom names are padded to four characters, so this accepts an alpha carbon but not calcium,
    // which is "CA  ". Surplus atoms of the longer selection get no pair.
    for (size_t i = 0; i < n; ++i) add(a[i], b[i], std::string(a[i]->name) == " CA ");
  }
  // Replaces the superposer's RMSD. Distances 1 and 2 give sqrt(5 / 2), about 1.58; -1 means no
  // pair was counted.
  rmsd = nSelectedAtoms > 0 ? std::sqrt(sum / nSelectedAtoms) : -1.0;
  ClassicStream line;
  line << "Matching " << pairs->drawables.size() << " atoms with " << nSelectedAtoms
       << " selected atoms with RMSD " << rmsd;
  WriteLine(line.str());
  return 0;
}

std::string CQelAlign::PrintSSEMatches(CMMDBManager* moving, CMMDBManager* fixed,
                                       ssm::Graph* movingGraph, ssm::Graph* fixedGraph, int n,
                                       int* movingList, int* fixedList) {
  ClassicStream out;
  if (!movingGraph || !fixedGraph || !movingList || !fixedList) return "";
  for (int i = 1; i <= n; ++i) {
    // The type is read from the moving graph alone, and both words fill seven characters so that
    // the ranges line up.
    out << (movingGraph->GetVertexType(movingList[i]) == ssm::V_HELIX ? "Helix  " : "Strand ");
    WriteRange(out, moving, movingGraph, movingList[i]);
    out << "     ";
    WriteRange(out, fixed, fixedGraph, fixedList[i]);
    out << "\n";
  }
  return out.str();
}

std::string CQelAlign::Print(const std::string&, const std::string&) {
  ClassicStream out;
  out << "\nTransformation matrix:\n\n" << std::fixed << std::setprecision(3);
  for (auto const& row : TMatrix) {
    for (double v : row) out << v << " ";
    out << "\n";
  }
  out << "\nEquivalent secondary structure elements:\n\n" << matchText << "\n";
  return out.str();
}

int CQelAlign::SuperposeCloseAtoms(CMMANManager* fixed, int fixedSel, CMMANManager* moving,
                                   double caRadius, double distLimit, int movingOut,
                                   int fixedOut) {
  if (!fixed || !moving) return -1;
  std::vector<CAtom*> const fixedAtoms = SelectedAtoms(fixed, fixedSel);
  if (fixedAtoms.empty()) return -1;

  int const resSel = fixed->NewSelection();
  fixed->Select(resSel, mmdb::STYPE_RESIDUE, fixedSel, mmdb::SKEY_NEW);
  PPCResidue residueTable = nullptr;
  int nResidues = 0;
  fixed->GetSelIndex(resSel, residueTable, nResidues);
  std::vector<CResidue*> const residues(residueTable, residueTable + (residueTable ? nResidues : 0));
  {
    ClassicStream line;
    line << "fxNAtoms,fxNRes " << fixedAtoms.size() << " " << residues.size();
    WriteLine(line.str());
  }
  if (residues.empty()) {
    fixed->DeleteSelection(resSel);
    return -1;
  }

  // Element C keeps calcium atoms, also named CA, out of the candidates.
  int const caSel = moving->NewSelection();
  moving->Select(caSel, mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*",
                 "CA", "C", "*", mmdb::SKEY_NEW);
  std::vector<CAtom*> cas = SelectedAtoms(moving, caSel);
  {
    ClassicStream line;
    line << "centralNAtoms " << cas.size();
    WriteLine(line.str());
  }

  // Pairs in the order found; the output selections only record them.
  std::vector<CAtom*> mine, theirs;
  for (CResidue* r : residues) {
    CAtom* ca = r ? r->GetAtom("CA", "*", "*") : nullptr;
    if (!ca) continue;
    mmdb::PContact contacts = nullptr;
    int nc = 0;
    moving->SeekContacts(ca, cas.data(), int(cas.size()), 0.0, caRadius, 0, contacts, nc, 0, 0);
    // No contact means no counterpart and several mean an ambiguous one, so either way the residue
    // gives no pairs. The contact array is this function's to free on both paths.
    if (nc != 1) {
      ClassicStream line;
      line << r->GetSeqNum() << "ncontacts " << nc;
      WriteLine(line.str());
      delete[] contacts;
      continue;
    }
    CResidue* partner = cas[contacts[0].id2]->GetResidue();
    delete[] contacts;
    for (int k = 0; k < r->GetNumberOfAtoms(); ++k) {
      CAtom* a = r->GetAtom(k);
      // A residue is selected when some of its atoms are, so each atom is checked against fixedSel
      // again.
      if (!a || !a->isInSelection(fixedSel)) continue;
      CAtom* b = partner->GetAtom(a->name, a->element, "*");
      if (!b || Distance(moving, a, b) > distLimit) continue;
      // SKEY_OR keeps what the caller's selection already held, and false puts off indexing until
      // MakeSelIndex below, which must run before the selections are read.
      moving->SelectAtom(movingOut, b, mmdb::SKEY_OR, false);
      fixed->SelectAtom(fixedOut, a, mmdb::SKEY_OR, false);
      mine.push_back(b);
      theirs.push_back(a);
    }
  }
  moving->MakeSelIndex(movingOut);
  fixed->MakeSelIndex(fixedOut);
  fixed->DeleteSelection(resSel);
  moving->DeleteSelection(caSel);

  size_t const nMoving = SelectedAtoms(moving, movingOut).size();
  size_t const nFixed = SelectedAtoms(fixed, fixedOut).size();
  {
    ClassicStream line;
    line << "mvNSuperpose,fxNSuperpose " << nMoving << " " << nFixed;
    WriteLine(line.str());
  }
  // Two fixed residues can find the same moving partner. With five atom pairs each, the moving
  // selection gains 5 atoms and the fixed one 10, and the fit is refused.
  if (nMoving != nFixed) return -2;
  int const n = int(mine.size());
  if (n < 3) return -3;
  // The fit goes by list position, mine[i] onto theirs[i]; the selections could not serve, as they
  // list atoms in their own order.
  if (moving->TransformToSuperposeAtoms(mine.data(), n, theirs.data()) != 0) return -4;
  return n;
}
