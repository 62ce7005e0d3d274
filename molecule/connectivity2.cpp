// Labelled pair lists: adding, inserting, coordinate updates, tags and getters.

#include "molecule/connectivity2.h"

#include <cmath>

#include "support/tinyutil/tinyutil.h"

namespace {

Cartesian PositionOf(const CAtom* atom) { return Cartesian(atom->x, atom->y, atom->z, 1.0); }

}  // namespace

// The kind fixes what a connection is made from: 0 two points, 1 atom to point, 2 point to atom, 3
// two atoms, 4 an atom and a displacement, 5 a point and a displacement. nAtomEnds and keepsPoints
// follow from it and decide which side lists are filled, so kind 4 fills atoms1 and points but
// leaves atoms2 empty.
Connectivity2::Connectivity2(int kind_, int secondParameter_, int tagSwitch_)
    : kind(kind_),
      secondParameter(secondParameter_),
      tagSwitch(tagSwitch_),
      selectionInForce(false),
      nAtomEnds(kind_ == 3 ? 2 : (kind_ == 1 || kind_ == 2 || kind_ == 4) ? 1 : 0),
      keepsPoints(kind_ == 4 || kind_ == 5 ? 1 : 0) {}

Connectivity2::~Connectivity2() = default;

// Serves the kinds with exactly one atom; false means nothing was built and the caller must store
// nothing.
bool Connectivity2::MakeAtomPoint(CAtom* atom, double* point, const std::string& label, Ends& ends) const {
  if ((kind != 1 && kind != 2 && kind != 4) || !atom || !point) return false;
  const Cartesian at = PositionOf(atom);
  const Cartesian p(point);
  ends.first = atom;
  if (kind == 1) ends.drawable = SimpleConnection(at, p, label);
  if (kind == 2) ends.drawable = SimpleConnection(p, at, label);
  if (kind == 4) {
    // Here p is a displacement: an atom at (1, 0, 0) with p (0, 2, 0) is drawn to (1, 2, 0). It is
    // kept so that the far end can be rebuilt when the atom moves.
    ends.hasPoint = true;
    ends.point = p;
    ends.drawable = SimpleConnection(at, at + p, label);
  }
  return true;
}

bool Connectivity2::MakePoints(double* a, double* b, const std::string& label, Ends& ends) const {
  if ((kind != 0 && kind != 5) || !a || !b) return false;
  const Cartesian pa(a), pb(b);
  if (kind == 0) {
    ends.drawable = SimpleConnection(pa, pb, label);
  } else {
    ends.hasPoint = true;
    ends.point = pb;
    ends.drawable = SimpleConnection(pa, pa + pb, label);
  }
  return true;
}

bool Connectivity2::MakeAtoms(CAtom* first, CAtom* second, const std::string& label, Ends& ends) const {
  if (kind != 3 || !first || !second) return false;
  ends.first = first;
  ends.second = second;
  ends.drawable = SimpleConnection(PositionOf(first), PositionOf(second), label);
  return true;
}

// The lists run parallel: item i of each list in use belongs to drawables[i]. A list added here
// needs the same condition in Insert, or the two get out of step.
void Connectivity2::Append(const Ends& ends, int tag, bool selected) {
  if (nAtomEnds >= 1) atoms1.push_back(ends.first);
  if (nAtomEnds == 2) atoms2.push_back(ends.second);
  if (keepsPoints) points.push_back(ends.point);
  drawables.push_back(ends.drawable);
  if (tagSwitch > 0) tags.push_back(tag);
  if (selectionInForce) selection.push_back(selected);
}

void Connectivity2::Insert(bool replace, unsigned int position, const Ends& ends, int tag) {
  // A position equal to the size is refused too, so this cannot append, and an empty list takes
  // nothing.
  if (position >= drawables.size()) return;
  // Replacing overwrites in place; otherwise the new connection goes before the one there.
  auto put = [&](auto& list, const auto& value) {
    if (position >= list.size()) return;
    if (replace)
      list[position] = value;
    else
      list.insert(list.begin() + position, value);
  };
  if (nAtomEnds >= 1) put(atoms1, ends.first);
  if (nAtomEnds == 2) put(atoms2, ends.second);
  if (keepsPoints) put(points, ends.point);
  put(drawables, ends.drawable);
  if (tagSwitch > 0) put(tags, tag);
  if (selectionInForce && position < selection.size()) {
    // An inserted connection takes the flag of the one it pushes back: flags 0, 1, 0 with an
    // insertion at 1 become 0, 1, 1, 0. A replacement keeps the flag already there.
    const bool flag = selection[position];
    put(selection, flag);
  }
}

void Connectivity2::AddConnection(CAtom* atom, double* point, const std::string& label, int tag) {
  Ends ends;
  if (MakeAtomPoint(atom, point, label, ends)) Append(ends, tag, false);
}

void Connectivity2::AddConnection(double* a, double* b, const std::string& label, int tag) {
  Ends ends;
  if (MakePoints(a, b, label, ends)) Append(ends, tag, false);
}

void Connectivity2::AddConnection(CAtom* first, CAtom* second, const std::string& label, int tag) {
  Ends ends;
  if (MakeAtoms(first, second, label, ends)) Append(ends, tag, false);
}

void Connectivity2::AddUniqueConnection(CAtom* first, CAtom* second, const std::string& label, int tag) {
  // A pair the search already reports keeps its present label and tag.
  if (kind != 3 || !FindConnections(first, second, true).empty()) return;
  AddConnection(first, second, label, tag);
}

void Connectivity2::InsertConnection(bool replace, unsigned int position, CAtom* atom, double* point,
                                     const std::string& label, int tag) {
  Ends ends;
  if (MakeAtomPoint(atom, point, label, ends)) Insert(replace, position, ends, tag);
}

void Connectivity2::InsertConnection(bool replace, unsigned int position, double* a, double* b,
                                     const std::string& label, int tag) {
  Ends ends;
  if (MakePoints(a, b, label, ends)) Insert(replace, position, ends, tag);
}

void Connectivity2::InsertConnection(bool replace, unsigned int position, CAtom* first, CAtom* second,
                                     const std::string& label, int tag) {
  Ends ends;
  if (MakeAtoms(first, second, label, ends)) Insert(replace, position, ends, tag);
}

// Drawn ends are copies of atom positions, so they follow a move of the atoms only through this
// call, which needs the stored atom pointers still valid. Kinds 0 and 5 hold no atoms and stay as
// they are.
void Connectivity2::UpdateCoordinates(bool relabel) {
  if (kind < 1 || kind > 4) return;
  std::vector<SimpleConnection> updated;
  updated.reserve(drawables.size());
  for (size_t i = 0; i < drawables.size(); i++) {
    const SimpleConnection& old = drawables[i];
    switch (kind) {
      case 1:
        updated.emplace_back(PositionOf(atoms1[i]), old.second, old.label);
        break;
      case 2:
        updated.emplace_back(old.first, PositionOf(atoms1[i]), old.label);
        break;
      case 3: {
        const Cartesian a = PositionOf(atoms1[i]), b = PositionOf(atoms2[i]);
        // relabel matters for this kind alone: a length of 2.84 becomes the label 2.8.
        updated.emplace_back(a, b, relabel ? FloatToString(static_cast<float>((a - b).length()), "%.1f") : old.label);
        break;
      }
      case 4: {
        const Cartesian a = PositionOf(atoms1[i]);
        updated.emplace_back(a, a + points[i], old.label);
        break;
      }
    }
  }
  drawables.swap(updated);
}

void Connectivity2::Clear() {
  drawables.clear();
  atoms1.clear();
  atoms2.clear();
  points.clear();
  tags.clear();
  selection.clear();
  selectionInForce = false;
}

CAtom* Connectivity2::GetAtom(int index, int end) {
  // Kind 2 has its atom at the second end yet keeps it in atoms1, so it answers from there
  // whatever end is asked. For kinds 1 and 4, end 2 finds atoms2 empty and gives null.
  const std::vector<CAtom*>* list = end == 1 || kind == 2 ? &atoms1 : end == 2 ? &atoms2 : nullptr;
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return nullptr;
  return (*list)[index];
}

std::string Connectivity2::GetAtomID(int index, int end) {
  CAtom* atom = GetAtom(index, end);
  if (!atom) return "";
  // mmdb writes the identifier without checking the buffer's size.
  char id[256] = {0};
  atom->GetAtomID(id);
  return id;
}

Cartesian Connectivity2::GetCoordinate(int index, int which) {
  if (index < 0 || static_cast<size_t>(index) >= drawables.size()) return Cartesian();
  if (which == 1) return drawables[index].first;
  if (which == 2) return drawables[index].second;
  // For kinds 4 and 5 this is the stored displacement, not a drawn end.
  if (which == 3 && static_cast<size_t>(index) < points.size()) return points[index];
  return Cartesian();
}

int Connectivity2::SetTag(int index, int value) {
  // tags stays empty while tagSwitch is not positive, and then every index fails with 1.
  if (index < 0 || static_cast<size_t>(index) >= tags.size()) return 1;
  tags[index] = value;
  return 0;
}

int Connectivity2::GetTag(int index) {
  if (index < 0 || static_cast<size_t>(index) >= tags.size()) return -1;
  return tags[index];
}

// Returns the smallest x, y, z and then the largest in an array the caller must delete[]. One line
// from (1, 5, 0) to (3, 2, 0) gives 1, 2, 0, 3, 5, 0; an empty list gives the inverted starting
// box.
double* Connectivity2::Extent() {
  double* e = new double[6]{9999999.9, 9999999.9, 9999999.9, -9999999.9, -9999999.9, -9999999.9};
  for (const SimpleConnection& d : drawables)
    for (const Cartesian* p : {&d.first, &d.second}) {
      const double v[3] = {p->x, p->y, p->z};
      for (int k = 0; k < 3; k++) {
        // Both tests run because the first value has to replace both starting limits.
        if (v[k] < e[k]) e[k] = v[k];
        if (v[k] > e[k + 3]) e[k + 3] = v[k];
      }
    }
  return e;
}

// Reads the paired atoms themselves, not the drawn ends, so it reflects a move even before
// UpdateCoordinates. Distances of 3 and 4 give the root of 25 / 2, about 3.54.
double Connectivity2::GetRMSD() {
  // An empty list has no mean: -1 rather than 0 / 0.
  if (nAtomEnds != 2 || atoms1.empty()) return -1.0;
  double sum = 0.0;
  for (size_t i = 0; i < atoms1.size(); i++) {
    const double d = (PositionOf(atoms1[i]) - PositionOf(atoms2[i])).length();
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(atoms1.size()));
}
