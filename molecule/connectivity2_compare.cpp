// Pair lists found by comparing structures: residue ranges, residues of the same number,
// residues close in space, two selections in order, and contacts kept by bond relation.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "molecule/connectivity2.h"
#include "molecule/mman_manager.h"
#include "support/tinyutil/tinyutil.h"

namespace {

using AtomPairs = std::vector<std::pair<CAtom*, CAtom*>>;

// R's atoms with their partners in P: without names, each atom of R with P's atom of its name,
// element and (sameAltLoc) location, else any location; with names, the named atoms of both
// (any element, no location), both present.
AtomPairs MatchAtoms(CResidue* r, CResidue* p, const std::vector<std::string>& names,
                     bool sameAltLoc) {
  // Both modes skip what has no counterpart, so the result may be shorter than either residue, or
  // empty. The pairs follow r's atom order without names and the order of the name list with them.
  AtomPairs out;
  if (names.empty()) {
    for (int i = 0; i < r->GetNumberOfAtoms(); ++i) {
      CAtom* a = r->GetAtom(i);
      // A residue's atom table can hold empty slots and TER records, which are not real atoms to
      // pair.
      if (!a || a->Ter) continue;
      if (CAtom* b = p->GetAtom(a->name, a->element, sameAltLoc ? a->altLoc : "*"))
        out.push_back({a, b});
    }
    return out;
  }
  for (const std::string& name : names) {
    // The empty alternate location matches only atoms without one, unlike "*", so a named atom
    // that exists only as conformers A and B gives no pair.
    CAtom* a = r->GetAtom(name.c_str(), "*", "");
    CAtom* b = p->GetAtom(name.c_str(), "*", "");
    if (a && b) out.push_back({a, b});
  }
  return out;
}

// Label text with one decimal: offsets of 3, 4 and 0 give "5.0".
std::string Distance(CAtom* a, CAtom* b) {
  double const dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  return FloatToString(float(std::sqrt(dx * dx + dy * dy + dz * dz)), "%.1f");
}

// The partner atom of `key` among `candidates` within the radius: a single contact as it is; of
// several, the lowest distance minus orientation score below both the radius and radius - 1.5
// (the first of equal scores). Null when there is none. With `report`, several contacts are
// announced on standard output.
CAtom* Partner(CMMANManager* scorer, CMMUTManager* searcher, CAtom* key, PPCAtom candidates,
               int n, double radius, bool report) {
  if (n <= 0 || !candidates) return nullptr;
  mmdb::PContact contacts = nullptr;
  int found = 0;
  // The contact array starts null, so mmdb allocates it and it has to be freed here. The id2 of a
  // contact is an index into candidates.
  searcher->SeekContacts(key, candidates, n, 0.0, radius, 0, contacts, found);
  std::vector<std::pair<CAtom*, double>> near;
  for (int i = 0; i < found && contacts; ++i) {
    CAtom* c = candidates[contacts[i].id2];
    // The key atom can be among its own candidates when a molecule is searched against itself, and
    // at distance zero it would otherwise count as a neighbour.
    if (c != key) near.push_back({c, contacts[i].dist});
  }
  delete[] contacts;
  if (near.empty()) return nullptr;
  // A lone contact skips the score limit, so it is accepted anywhere within the radius.
  if (near.size() == 1) return near[0].first;
  if (report) std::printf("%dncontacts %d\n", key->GetSeqNum(), int(near.size()));
  CAtom* best = nullptr;
  double bestScore = 0.0;
  // With radius 5 the limit is 3.5. A contact at 3.0 with orientation score 0.4 gets 2.6 and
  // qualifies, while one at 2.8 with score -0.9 gets 3.7 and is rejected, although it is nearer.
  double const limit = std::min(radius, radius - 1.5);
  for (const auto& c : near) {
    double const score =
        c.second - scorer->DeltaResidueOrientation(c.first->GetResidue(), key->GetResidue());
    if (score < limit && (!best || score < bestScore)) {
      best = c.first;
      bestScore = score;
    }
  }
  return best;
}

// The atoms (or residues) of a selection, empty for a handle the manager does not hold.
std::vector<CAtom*> SelectedAtoms(CMMUTManager* mol, int sel) {
  // GetSelIndex hands out the selection's own array, so the atoms are copied into a vector that
  // stays usable after the selection is deleted.
  PPCAtom atoms = nullptr;
  int n = 0;
  if (mol && sel > 0) mol->GetSelIndex(sel, atoms, n);
  return atoms ? std::vector<CAtom*>(atoms, atoms + n) : std::vector<CAtom*>();
}

std::vector<CResidue*> SelectedResidues(CMMUTManager* mol, int sel) {
  std::vector<CResidue*> out;
  if (!mol || sel <= 0) return out;
  // An atom selection stands for the residues it touches.
  int const tmp = mol->NewSelection();
  mol->Select(tmp, mmdb::STYPE_RESIDUE, sel, mmdb::SKEY_NEW);
  PPCResidue residues = nullptr;
  int n = 0;
  mol->GetSelIndex(tmp, residues, n);
  if (residues) out.assign(residues, residues + n);
  // The residue pointers are already copied into out, so the temporary selection can go; the
  // residues themselves belong to the molecule.
  mol->DeleteSelection(tmp);
  return out;
}

}  // namespace

int Connectivity2::AddRangeConnections(CResidue* a1, CResidue* a2, CResidue* b1, CResidue*,
                                       const std::vector<std::string>& names, int tag) {
  if (!a1 || !a2 || !b1) return -1;
  CChain* chainA = a1->GetChain();
  CChain* chainB = b1->GetChain();
  if (!chainA || chainA != a2->GetChain() || !chainB) return -1;
  int const start = a1->GetResidueNo();
  // The sign of d gives the walking direction on both chains. From index 10 to 7, d is -3 and k
  // runs 0, -1, -2, -3; with b1 at index 20 its partners are 20, 19, 18 and 17. Equal ends give d
  // = 0 and a single pass.
  int const d = a2->GetResidueNo() - start;
  int const step = d < 0 ? -1 : 1;
  int count = 0;
  for (int k = 0;; k += step) {
    // A position beyond the end of either chain gives a null residue. That step adds nothing, but
    // the walk goes on so that later steps stay aligned.
    CResidue* r = chainA->GetResidue(start + k);
    CResidue* p = chainB->GetResidue(b1->GetResidueNo() + k);
    if (r && p)
      for (const auto& pair : MatchAtoms(r, p, names, true)) {
        AddConnection(pair.first, pair.second, "", tag);
        ++count;
      }
    // Testing after the body makes the last residue inclusive.
    if (k == d) break;
  }
  return count;
}

int Connectivity2::AddRangeWithSameIdConnections(CMMANManager* molA, int selA, CMMANManager* molB,
                                                 int selB, const std::vector<std::string>& names,
                                                 int tag) {
  std::vector<CResidue*> const residuesB = SelectedResidues(molB, selB);
  int count = 0;
  for (CResidue* r : SelectedResidues(molA, selA)) {
    CResidue* p = nullptr;
    // Chains are not compared. When selection B spans several chains with the same numbering, the
    // first match in selection order wins, and several residues of A may share one partner.
    for (CResidue* b : residuesB)
      if (b->GetSeqNum() == r->GetSeqNum() && std::string(b->GetInsCode()) == r->GetInsCode()) {
        p = b;
        break;
      }
    if (!p) continue;
    for (const auto& pair : MatchAtoms(r, p, names, true)) {
      AddConnection(pair.first, pair.second, "", tag);
      ++count;
    }
  }
  return count;
}

int Connectivity2::AddCloseRangeConnections(int direction, CResidue* r1, CResidue* r2,
                                            CMMANManager* mol, double radius, double maxDistance,
                                            const std::vector<std::string>& names,
                                            std::string keyAtom, int tag) {
  if (!r1 || !r2 || !mol) return -1;
  CChain* chain = r1->GetChain();
  if (!chain || chain != r2->GetChain()) return -1;
  // Key atoms are collected once for the whole molecule, model 0 standing for all models. The
  // chain being walked may be part of that molecule, so its own key atoms are candidates too.
  int const keys = mol->NewSelection();
  mol->Select(keys, mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*",
              keyAtom.c_str(), "*", "*", mmdb::SKEY_NEW);
  PPCAtom keyAtoms = nullptr;
  int nKeys = 0;
  mol->GetSelIndex(keys, keyAtoms, nKeys);
  // The ends may come in either order. The walk goes upwards regardless, which affects only the
  // order in which connections are added.
  int const lo = std::min(r1->GetResidueNo(), r2->GetResidueNo());
  int const hi = std::max(r1->GetResidueNo(), r2->GetResidueNo());
  int count = 0;
  for (int pos = lo; pos <= hi; ++pos) {
    CResidue* r = chain->GetResidue(pos);
    CAtom* key = r ? r->GetAtom(keyAtom.c_str(), "*", "*") : nullptr;
    if (!key) continue;
    CAtom* partner = Partner(mol, mol, key, keyAtoms, nKeys, radius, true);
    if (!partner) continue;
    for (const auto& pair : MatchAtoms(r, partner->GetResidue(), names, false)) {
      // The radius limits only the key atoms, so each matched pair is checked against maxDistance
      // separately.
      if (mol->BondLength(pair.first, pair.second) > maxDistance) continue;
      if (direction == 1)
        AddConnection(pair.first, pair.second, "", tag);
      else
        AddConnection(pair.second, pair.first, "", tag);
      ++count;
    }
  }
  // keyAtoms points into this selection, so it is deleted only after the last search.
  mol->DeleteSelection(keys);
  return count;
}

int Connectivity2::AddCloseAtoms(CMMANManager* molA, int selA, CMMANManager* molB, int selB,
                                 double radius, double maxDistance, char*, int tag) {
  if (!molA || !molB) return -1;
  // Working on a fresh handle leaves the caller's selection alone and gives one handle to test
  // atoms against, whether selA was given or all atoms are taken.
  int const copy = molA->NewSelection();
  if (selA > 0)
    molA->Select(copy, mmdb::STYPE_ATOM, selA, mmdb::SKEY_NEW);
  else
    molA->SelectAtoms(copy, 0, 0, mmdb::SKEY_NEW);
  std::vector<CResidue*> const residues =
      SelectedAtoms(molA, copy).empty() ? std::vector<CResidue*>() : SelectedResidues(molA, copy);
  if (residues.empty()) {
    molA->DeleteSelection(copy);
    return -1;
  }
  // Asking for element C keeps out calcium ions, whose atom name also reads CA.
  int const cas = molB->NewSelection();
  molB->Select(cas, mmdb::STYPE_ATOM, 0, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*", "CA",
               "C", "*", mmdb::SKEY_NEW);
  // The AND narrows the CA atoms to those in selection B; for a handle below 1 every CA of the
  // molecule stays a candidate.
  if (selB > 0) SelectFromSelection(molB, cas, mmdb::STYPE_ATOM, selB, mmdb::SKEY_AND);
  PPCAtom caAtoms = nullptr;
  int nCa = 0;
  molB->GetSelIndex(cas, caAtoms, nCa);
  int count = 0;
  for (CResidue* r : residues) {
    CAtom* ca = r->GetAtom("CA", "*", "*");
    if (!ca) continue;
    // The search runs in molB, which holds the candidates, while molA scores the orientations.
    CAtom* partner = Partner(molA, molB, ca, caAtoms, nCa, radius, false);
    if (!partner) continue;
    CResidue* p = partner->GetResidue();
    for (int i = 0; i < r->GetNumberOfAtoms(); ++i) {
      CAtom* a = r->GetAtom(i);
      // The residue was taken because at least one of its atoms is selected, so the others are
      // filtered out here. On the B side only the CA had to be selected: the partner atoms may lie
      // outside selection B.
      if (!a || !a->isInSelection(copy)) continue;
      CAtom* b = p->GetAtom(a->name, a->element, "*");
      if (!b || molA->BondLength(a, b) > maxDistance) continue;
      AddConnection(a, b, Distance(a, b), tag);
      ++count;
    }
  }
  molB->DeleteSelection(cas);
  molA->DeleteSelection(copy);
  return count;
}

int Connectivity2::AddContactFromSelHandle(CMMANManager* molA, int selA, CMMANManager* molB,
                                           int selB, int tag) {
  std::vector<CAtom*> const a = SelectedAtoms(molA, selA);
  std::vector<CAtom*> const b = SelectedAtoms(molB, selB);
  // Pairing is purely by position in the two selections, with no check of names. Selections of 5
  // and 3 atoms give 3 pairs, and the last 2 atoms are left out.
  size_t const n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) AddConnection(a[i], b[i], Distance(a[i], b[i]), tag);
  return int(n);
}

int Connectivity2::AddContacts(CMMANManager* molA, int selA, CMMANManager* molB, int selB,
                               double minDistance, double maxDistance, int seqSeparation,
                               int modelSwitch, int lowestRelation, int) {
  std::vector<CAtom*> atomsA = SelectedAtoms(molA, selA);
  if (atomsA.empty() || !molB) return 0;
  // Stays 0 when the caller's own selection is used, so that the clean-up at the end deletes only
  // a selection made here.
  int tmp = 0;
  std::vector<CAtom*> atomsB;
  if (selB > 0) {
    atomsB = SelectedAtoms(molB, selB);
  } else {
    // Model number 0 selects atoms from every model; otherwise only the model of A's first atom is
    // searched, even if A spans several.
    int const model = modelSwitch > 0 ? 0 : atomsA[0]->GetModel()->GetSerNum();
    tmp = molB->NewSelection();
    molB->Select(tmp, mmdb::STYPE_ATOM, model, "*", mmdb::ANY_RES, "*", mmdb::ANY_RES, "*", "*",
                 "*", "*", "*", mmdb::SKEY_NEW);
    atomsB = SelectedAtoms(molB, tmp);
  }
  int count = 0;
  if (!atomsB.empty()) {
    mmdb::PContact contacts = nullptr;
    int found = 0;
    molA->SeekContacts(atomsA.data(), int(atomsA.size()), atomsB.data(), int(atomsB.size()),
                       minDistance, maxDistance, seqSeparation, contacts, found, 0, nullptr, 0, 0,
                       true);
    // id1 and id2 index the arrays passed to the search, so atomsA and atomsB must not change
    // before this loop ends.
    for (int i = 0; i < found && contacts; ++i) {
      CAtom* a = atomsA[contacts[i].id1];
      CAtom* b = atomsB[contacts[i].id2];
      // Relation 0 always passes this test. With lowestRelation 4, a pair of relation 2 is
      // dropped, while 4 and 5 are kept.
      int const r = molA->TestBonding(a, b, 5);
      if ((r != 0 && r < lowestRelation) || !molA->doAltLocMatch(a, b)) continue;
      // When the two sets overlap, a pair can turn up as a-b and again as b-a. Only the first is
      // listed, but count rises for both, so it can exceed the number of connections added.
      AddUniqueConnection(a, b, FloatToString(float(contacts[i].dist), "%.1f"), -1);
      ++count;
    }
    delete[] contacts;
  }
  if (tmp) molB->DeleteSelection(tmp);
  return count;
}
