// Labelled pair lists: finding, deleting, tag selection, mmdb selections, superposition and
// the text report.

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "molecule/connectivity2.h"
#include "molecule/mman_manager.h"

namespace {

// The manager of the given type holding the atom, or null.
template <class Manager>
Manager* ManagerOf(CAtom* atom) {
  // A void pointer cannot be cast dynamically, so it becomes a Root first. The dynamic cast then
  // gives null when the atom's manager is of another type.
  void* root = atom ? atom->GetCoordHierarchy() : nullptr;
  return root ? dynamic_cast<Manager*>(static_cast<mmdb::Root*>(root)) : nullptr;
}

}  // namespace

std::vector<unsigned int> Connectivity2::FindConnections(CAtom* atom, int end) {
  std::vector<unsigned int> found;
  if (nAtomEnds == 0) return found;
  for (size_t i = 0; i < atoms1.size(); i++) {
    bool match;
    // Lists with one atom end leave atoms2 empty, so they must take this branch whatever end is
    // asked for; indexing atoms2 would run past its end.
    if (end == 1 || nAtomEnds == 1)
      match = atoms1[i] == atom;
    else if (end == 2)
      match = atoms2[i] == atom;
    else
      match = atoms1[i] == atom || atoms2[i] == atom;
    if (match) found.push_back(static_cast<unsigned int>(i));
  }
  return found;
}

std::vector<unsigned int> Connectivity2::FindConnections(CAtom* first, CAtom* second, bool eitherOrder) {
  std::vector<unsigned int> found;
  if (nAtomEnds != 2) return found;
  for (size_t i = 0; i < atoms1.size(); i++)
    if (atoms1[i] == first && atoms2[i] == second) found.push_back(static_cast<unsigned int>(i));
  // The reversed matches follow in a second pass, so the result need not be in increasing order,
  // and a connection from an atom to itself is reported twice. DeleteConnections copes with both.
  if (eitherOrder)
    for (size_t i = 0; i < atoms1.size(); i++)
      if (atoms1[i] == second && atoms2[i] == first) found.push_back(static_cast<unsigned int>(i));
  return found;
}

int Connectivity2::FindNofConnections(CAtom* atom, int end) {
  return static_cast<int>(FindConnections(atom, end).size());
}

void Connectivity2::RemoveConnection(CAtom* atom, int end) { DeleteConnections(FindConnections(atom, end), false); }

void Connectivity2::RemoveConnection(CAtom* first, CAtom* second) {
  DeleteConnections(FindConnections(first, second, true), false);
}

void Connectivity2::DeleteConnection(int position) {
  if (position < 0) return;
  DeleteConnections(std::vector<unsigned int>{static_cast<unsigned int>(position)}, false);
}

// A tag selection in force survives this, with no flags left, so connections added later go in
// unselected. Clear also drops the selection.
void Connectivity2::DeleteConnections() { DeleteConnections(std::vector<unsigned int>(), true); }

void Connectivity2::DeleteConnections(std::vector<unsigned int> positions, bool all) {
  std::vector<bool> keep(drawables.size(), !all);
  if (!all) {
    // The binary search below needs sorted positions. Duplicates do no harm, and a position past
    // the end is never looked up.
    std::sort(positions.begin(), positions.end());
    for (size_t i = 0; i < keep.size(); i++)
      keep[i] = !std::binary_search(positions.begin(), positions.end(), static_cast<unsigned int>(i));
  }
  Keep(keep);
}

// One set of flags is applied to every list in use, which keeps element i of each describing the
// same connection. A new per-connection list has to be filtered here as well.
void Connectivity2::Keep(const std::vector<bool>& keep) {
  auto filter = [&](auto& list) {
    // Kept elements slide down over the dropped ones: flags true, false, true on p, q, r write p
    // to 0 and r to 1, and the list is cut to 2.
    size_t out = 0;
    for (size_t i = 0; i < list.size() && i < keep.size(); i++)
      if (keep[i]) list[out++] = list[i];
    list.resize(out);
  };
  if (nAtomEnds >= 1) filter(atoms1);
  if (nAtomEnds == 2) filter(atoms2);
  if (keepsPoints) filter(points);
  filter(drawables);
  if (tagSwitch > 0) filter(tags);
  if (selectionInForce) filter(selection);
}

int Connectivity2::DeleteTaggedConnections(int lowest, int highest) {
  if (tagSwitch <= 0) return 0;
  std::vector<unsigned int> positions;
  // With lowest 3 and highest 5, tags 3, 4 and 5 go; with highest -1, every tag from 3 up goes.
  for (size_t i = 0; i < tags.size(); i++)
    if (lowest <= tags[i] && (highest < 0 || tags[i] <= highest)) positions.push_back(static_cast<unsigned int>(i));
  DeleteConnections(positions, false);
  return static_cast<int>(positions.size());
}

int Connectivity2::SelectVectors(int n, int* tagList) {
  if (tagSwitch <= 0) return 1;
  selection.clear();
  // A negative n ends the selection, whereas n = 0 leaves one in force with nothing selected.
  if (n < 0) {
    selectionInForce = false;
    return 0;
  }
  for (size_t i = 0; i < drawables.size(); i++) {
    // A connection without a stored tag counts as -1, so a -1 in tagList selects it too.
    const int tag = i < tags.size() ? tags[i] : -1;
    selection.push_back(tagList && std::find(tagList, tagList + n, tag) != tagList + n);
  }
  selectionInForce = true;
  return 0;
}

int Connectivity2::GetSelection(int end) {
  if (atoms1.empty() || (end != 1 && end != 2)) return -1;
  const std::vector<CAtom*>& list = end == 1 ? atoms1 : atoms2;
  if (list.empty()) return -1;
  CMMDBManager* manager = ManagerOf<CMMDBManager>(list[0]);
  if (!manager) return -1;
  const int handle = manager->NewSelection();
  for (CAtom* atom : list) {
    // Atoms are selected by their identifiers, not by pointer, in the manager of the first atom.
    // OR adds each to the selection, so an atom listed in several connections is selected once.
    manager->Select(handle, mmdb::STYPE_ATOM, atom->GetModelNum(), atom->GetChainID(), atom->GetSeqNum(),
                    atom->GetInsCode(), atom->GetSeqNum(), atom->GetInsCode(), "*", atom->name, "*", atom->altLoc,
                    mmdb::SKEY_OR);
  }
  return handle;
}

int Connectivity2::Superpose(int which) {
  if (nAtomEnds != 2 || atoms1.size() < 3) return -1;
  // The vectors copy pointers, not atoms, so the fit moves the real structure. The drawables keep
  // their old positions until UpdateCoordinates is called.
  std::vector<CAtom*> a(atoms1), b(atoms2);
  std::vector<CAtom*>& moving = which == 1 ? b : a;
  std::vector<CAtom*>& fixed = which == 1 ? a : b;
  CMMANManager* manager = ManagerOf<CMMANManager>(moving[0]);
  if (!manager) return -1;
  return manager->TransformToSuperposeAtoms(moving.data(), static_cast<int>(moving.size()), fixed.data());
}

std::string Connectivity2::Print(const std::string& firstHeading, const std::string& secondHeading) {
  if (nAtomEnds == 0 || drawables.empty()) return "";
  // The managers of the first connection's atoms format the labels of all rows; without them the
  // report is empty.
  CMMUTManager* first = ManagerOf<CMMUTManager>(atoms1[0]);
  CMMUTManager* second = nAtomEnds == 2 ? ManagerOf<CMMUTManager>(atoms2[0]) : nullptr;
  if (!first || (nAtomEnds == 2 && !second)) return "";
  std::ostringstream out;
  for (size_t i = 0; i < drawables.size(); i++) {
    // The first heading alone chooses the layout. A width applies only to the next item written,
    // so it is set again for each column, and longer labels are not cut.
    if (firstHeading.empty()) {
      out << std::setw(20) << first->AtomLabel_atom(atoms1[i]) << " ";
      if (nAtomEnds == 2) out << std::setw(20) << second->AtomLabel_atom(atoms2[i]) << " ";
      out << std::setw(10) << drawables[i].label;
    } else {
      out << firstHeading << ": " << first->AtomLabel_atom(atoms1[i]) << " ";
      if (nAtomEnds == 2) out << secondHeading << ": " << second->AtomLabel_atom(atoms2[i]) << " ";
      out << drawables[i].label;
    }
    out << "\n";
  }
  return out.str();
}
