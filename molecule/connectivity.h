#ifndef QEL_MOLECULE_CONNECTIVITY_H
#define QEL_MOLECULE_CONNECTIVITY_H

// Per-atom lists of the atoms each atom is drawn joined to: chemical bonds inside the drawn
// selection, a distance-limited trace, contacts, and apart from those the bonds that leave the
// selection. Atom numbers are positions in the manager's whole atom table, counted from 0.

#include <vector>

#include "molecule/mmdb_compat.h"
#include "qel_export.h"

class CMMANManager;

class QEL_EXPORT Connection {
 public:
  bool used = false;
  std::vector<int> external;  // bonded atoms outside the drawn selection, inside the external one
  std::vector<int> bonded;    // duplicates kept, in the order added

  void AddConnection(int position) { bonded.push_back(position); }
  void AddExternalConnection(int position) { external.push_back(position); }
};

// Copies duplicate the entries and share the manager's atom table, which is not owned. Atoms
// the manager's table does not hold at their position, and contact indices outside the given
// array, are passed over.
class QEL_EXPORT Connectivity {
 public:
  Connectivity() = default;

  // Marks the atoms used and lists their bonds to atoms of selHnd; bonds leaving selHnd are
  // counted and, when they end in extSelHnd (> 0), listed apart.
  void AddBonds(CMMANManager* molecule, int selHnd, CAtom** atoms, int nAtoms, int extSelHnd);
  // Joins successive atoms closer than maxDist (and not within 0.01 A) both ways.
  void AddTrace(CMMANManager* molecule, CAtom** atoms, int nAtoms, double maxDist);
  // One way, from each contact's first atom of the array to its second.
  void AddContacts(CMMANManager* molecule, int unused, CAtom** atoms, int nAtoms,
                   mmdb::Contact* contacts, int nContacts);

  // One entry per used atom, in table order. Bonded partners are renumbered among the used
  // atoms (-1 for one not used); external partners stay table positions.
  std::vector<std::vector<int>> GetConnectivityLists() const;
  std::vector<std::vector<int>> GetExternalConnectivityLists() const;
  // 1 for an element of exactly " C", else 0.
  std::vector<int> GetCAtomIndex();
  int GetNumberOfAtoms() const;
  // A new array (the caller's, delete[]) of the used atoms.
  CAtom** GetAtoms() const;
  void Clear();

 private:
  friend struct ConnectivityTestAccess;
  // Fetches the table; entries restart only when its count changes.
  void Start(CMMANManager* molecule);
  // The atom's table position, -1 when the table does not hold it there.
  int Position(CAtom* atom) const;

  std::vector<Connection> entries_;
  int nAtoms_ = 0;
  int nExternalBonds_ = -1;
  CAtom** atomTable_ = nullptr;
};

#endif
