/*
 * Keeps one entry per position of the molecule's atom table, saying whether that atom is drawn and
 * which positions it joins. Each adding call first refreshes the table pointer and count, then
 * appends, so bonds, trace and contacts pile up in the same entries until the atom count changes
 * or they are cleared. The getters that return lists walk the entries in table order, so item k of
 * each describes the same atom. Those that read atoms need the molecule's table still alive.
 */
#include "molecule/connectivity.h"

#include <cstring>

#include "molecule/mman_manager.h"

// A null molecule leaves a null table and a count of 0, which also drops the entries.
void Connectivity::Start(CMMANManager* molecule) {
  CAtom** table = nullptr;
  int n = 0;
  if (molecule) molecule->GetAtomTable(table, n);
  atomTable_ = table;
  nAtoms_ = n;
  if (int(entries_.size()) != n) entries_.assign(size_t(n), Connection());
}

int Connectivity::Position(CAtom* atom) const {
  if (!atom || !atomTable_) return -1;
  // GetIndex counts from 1. Comparing the table slot with the pointer turns away an atom of
  // another molecule or one whose index is stale.
  int const p = atom->GetIndex() - 1;
  if (p < 0 || p >= nAtoms_ || atomTable_[p] != atom) return -1;
  return p;
}

namespace {

// The selection's mask, through which an atom tells its membership without walking up to its
// manager as isInSelection does; null for no selection.
mmdb::PMask SelectionMask(CMMANManager* molecule, int selHnd) {
  // Naming GetSelMask through a derived struct gets past its access limit and yields a pointer to
  // the base class's member, which can then be called on a manager that is no Peek.
  struct Peek : mmdb::Manager {
    static mmdb::PMask (mmdb::SelManager::*Get())(int) { return &Peek::GetSelMask; }
  };
  return molecule && selHnd > 0 ? (molecule->*Peek::Get())(selHnd) : nullptr;
}

}  // namespace

void Connectivity::AddBonds(CMMANManager* molecule, int selHnd, CAtom** atoms, int nAtoms,
                            int extSelHnd) {
  Start(molecule);
  nExternalBonds_ = 0;
  mmdb::PMask const drawn = SelectionMask(molecule, selHnd);
  mmdb::PMask const outside = SelectionMask(molecule, extSelHnd);
  for (int i = 0; i < nAtoms && atoms; ++i) {
    int const p = Position(atoms[i]);
    if (p < 0) continue;
    Connection& entry = entries_[p];
    entry.used = true;
    mmdb::PAtomBond bonds = nullptr;
    int nBonds = 0;
    atoms[i]->GetBonds(bonds, nBonds);
    entry.bonded.reserve(entry.bonded.size() + size_t(nBonds));
    for (int k = 0; k < nBonds && bonds; ++k) {
      CAtom* partner = bonds[k].atom;
      if (!partner) continue;
      // Without a drawn mask every partner falls through and counts as external. A drawn partner
      // with no table position is skipped, not counted as leaving.
      if (drawn && partner->CheckMask(drawn)) {
        int const q = Position(partner);
        if (q >= 0) entry.AddConnection(q);
        continue;
      }
      ++nExternalBonds_;
      if (outside && partner->CheckMask(outside)) {
        int const q = Position(partner);
        if (q >= 0) entry.AddExternalConnection(q);
      }
    }
  }
}

void Connectivity::AddTrace(CMMANManager* molecule, CAtom** atoms, int nAtoms, double maxDist) {
  Start(molecule);
  double const limit = maxDist * maxDist;
  for (int i = 1; i < nAtoms && atoms; ++i) {
    int const p = Position(atoms[i - 1]);
    int const q = Position(atoms[i]);
    if (p < 0) continue;
    entries_[p].used = true;
    if (q < 0) continue;
    double const dx = atoms[i]->x - atoms[i - 1]->x;
    double const dy = atoms[i]->y - atoms[i - 1]->y;
    double const dz = atoms[i]->z - atoms[i - 1]->z;
    double const d2 = dx * dx + dy * dy + dz * dz;
    // Both bounds are squared: with maxDist 4 the limit is 16, so atoms 3.8 apart (14.44) are
    // joined, while coincident ones fail the lower bound.
    if (d2 > 0.0001 && d2 < limit) {
      entries_[p].AddConnection(q);
      entries_[q].used = true;
      entries_[q].AddConnection(p);
    }
  }
}

void Connectivity::AddContacts(CMMANManager* molecule, int, CAtom** atoms, int nAtoms,
                               mmdb::Contact* contacts, int nContacts) {
  Start(molecule);
  for (int k = 0; k < nContacts && contacts && atoms; ++k) {
    int const i = contacts[k].id1, j = contacts[k].id2;
    if (i < 0 || j < 0 || i >= nAtoms || j >= nAtoms) continue;
    int const p = Position(atoms[i]);
    int const q = Position(atoms[j]);
    if (p < 0 || q < 0) continue;
    // Only the first atom is marked used, so its partner shows as -1 in the lists unless another
    // call marks it.
    entries_[p].used = true;
    entries_[p].AddConnection(q);
  }
}

std::vector<std::vector<int>> Connectivity::GetConnectivityLists() const {
  // Used atoms at positions 2, 5 and 7 get the numbers 0, 1 and 2, so an entry bonded to 7 and 3
  // lists 2 and -1.
  std::vector<int> number(entries_.size(), -1);
  int next = 0;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].used) number[i] = next++;
  std::vector<std::vector<int>> out;
  out.reserve(size_t(next));
  for (const Connection& entry : entries_) {
    if (!entry.used) continue;
    std::vector<int> list;
    list.reserve(entry.bonded.size());
    for (int q : entry.bonded) list.push_back(number[size_t(q)]);
    out.push_back(std::move(list));
  }
  return out;
}

std::vector<std::vector<int>> Connectivity::GetExternalConnectivityLists() const {
  std::vector<std::vector<int>> out;
  for (const Connection& entry : entries_)
    if (entry.used) out.push_back(entry.external);
  return out;
}

std::vector<int> Connectivity::GetCAtomIndex() {
  std::vector<int> out;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].used) out.push_back(std::strcmp(atomTable_[i]->element, " C") == 0 ? 1 : 0);
  return out;
}

int Connectivity::GetNumberOfAtoms() const {
  int n = 0;
  for (const Connection& entry : entries_)
    if (entry.used) ++n;
  return n;
}

CAtom** Connectivity::GetAtoms() const {
  CAtom** out = new CAtom*[size_t(GetNumberOfAtoms())];
  int k = 0;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].used) out[k++] = atomTable_[i];
  return out;
}

void Connectivity::Clear() {
  entries_.clear();
  nAtoms_ = 0;
  nExternalBonds_ = -1;
  atomTable_ = nullptr;
}
