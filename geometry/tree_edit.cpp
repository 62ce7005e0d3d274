// Torsion edits, z-matrix text, diagnostic dumps, vertex addition and long branches.
#include <algorithm>
#include <iomanip>
#include <iostream>
#include <string>

#include "geometry/geomutil.h"
#include "geometry/streamnum.h"
#include "geometry/tree.h"

namespace {

const double kPi = 3.141592653589793;
const double kDegreesPerRadian = 57.29577951308232;

double Degrees(double radians) { return radians * 180.0 / kPi; }

// Integers in the C form whatever locale the stream carries (no digit grouping).
void WriteInt(std::ostream& os, int v) { os << std::to_string(v); }

// Only the notation flags are reset; the precision of 6 set by the printing functions stays on the
// stream.
void ClearNotation(std::ostream& os) { os.unsetf(std::ios::fixed | std::ios::scientific); }

// The child end of the bond a-b (stored indices), null when neither is the other's parent.
TreeVertex* ChildEnd(std::vector<TreeVertex*> const& vertices, int a, int b) {
  // The order of a and b does not matter to the callers, because the parent links decide which end
  // moves.
  if (vertices[b]->parentId == a) return vertices[b];
  if (vertices[a]->parentId == b) return vertices[a];
  return nullptr;
}

void ReportNotRelated() { std::cout << "These are not related\n"; }

}  // namespace

// Turns everything beyond the child end by adding the same angle, in radians, to the torsion of
// each of its children. Deeper atoms follow because their own torsions are relative to these.
// Stored coordinates are not touched, and a child end without children leaves nothing to turn.
void Tree::RotateAboutBond(int a, int b, double angle, bool raw) {
  TreeVertex* child = ChildEnd(vertices, StoredIndex(a, raw), StoredIndex(b, raw));
  if (!child) {
    ReportNotRelated();
    return;
  }
  for (TreeVertex* c : child->children) c->torsion += angle;
}

void Tree::SetDihedralAngle(int a, int b, double target, bool raw, int c, int d) {
  std::cout << "SetDihedralAngle 2\n\n";
  // A negative c or d means that reference is not given.
  TreeVertex* q = c >= 0 ? vertices[StoredIndex(c, raw)] : nullptr;
  TreeVertex* r = d >= 0 ? vertices[StoredIndex(d, raw)] : nullptr;
  TreeVertex* child = ChildEnd(vertices, StoredIndex(a, raw), StoredIndex(b, raw));
  if (!child) {
    ReportNotRelated();
    return;
  }
  // Without atoms beyond the bond or a first reference there is no dihedral to set, so the tree is
  // left as it is.
  if (child->children.empty() || !q) return;
  // With q alone, the target is compared with its stored torsion, which refers to the tree's own
  // reference atom. With r given, the dihedral q-child-parent-r is measured instead.
  double current = q->torsion;
  if (r) {
    // Measured on the regenerated positions: the stored ones never follow the edits.
    current = DihedralAngle(GetCartesian(q), GetCartesian(child), GetCartesian(child->parent),
                            GetCartesian(r));
  }
  // The whole group turns by the difference, so siblings keep their spacing: from 45 to 60
  // degrees, each gains 15. The difference is not wrapped, so going from -170 to 170 adds 340,
  // which is the same position as -20. The indices go on as received, because RotateAboutBond
  // converts them itself.
  RotateAboutBond(a, b, target - current, raw);
}

void Tree::SetDihedralAngle(int a, int b, int c, int d, double target) {
  std::cout << "SetDihedralAngle 1\n\n";
  // The first reference atom must sit on the child end of b-c: with c the child end, d goes
  // first, and d-c-b-a is the same dihedral as a-b-c-d.
  const int sb = StoredIndex(b, false);
  const int sc = StoredIndex(c, false);
  // If b and c are not parent and child, the other branch is taken and the call below reports it.
  if (vertices[sc]->parentId == sb) {
    SetDihedralAngle(b, c, target, false, d, a);
  } else {
    SetDihedralAngle(b, c, target, false, a, d);
  }
}

std::ostream& Tree::PrintZMatrix(std::ostream& out, std::vector<std::string> const& names,
                                 std::string const& sep) {
  out.precision(6);
  out.setf(std::ios::fixed, std::ios::floatfield);
  for (size_t i = 0; i < vertices.size(); ++i) {
    TreeVertex const* v = vertices[StoredIndex(static_cast<int>(i), false)];
    // Each root starts a block of its own, with its two dummy atoms written ahead of it because
    // the root's line refers to both. The other atoms are reached through their root.
    if (v->parentId != -1) continue;
    out << "X2\n";
    out << "X1" << sep << "X2" << sep;
    WriteDoubleC(out, LineLength(v->dummyX2, v->dummyX1));
    out << "\n";
    RecurseZMatrix(out, v, names, sep);
  }
  ClearNotation(out);
  return out;
}

std::ostream& Tree::PrintZMatrix(std::vector<std::string> const& names, std::string const& sep) {
  return PrintZMatrix(std::cout, names, sep);
}

std::ostream& Tree::RecurseZMatrix(std::ostream& out, const TreeVertex* v,
                                   std::vector<std::string> const& names, std::string const& sep) {
  static int depth = 0;
  // The counter is shared by all calls, so k keeps this call's own level, 1 for a root, while the
  // children raise the counter further. The decrement at the end brings it back to zero for the
  // next tree, and prints must therefore run one at a time.
  const int k = ++depth;
  // Names are looked up by vertex id, which is the stored index.
  auto name = [&](TreeVertex const* x) -> std::string const& { return names[x->id]; };
  auto number = [&](double value) { WriteDoubleC(out, value); };
  TreeVertex const* p = v->parent;
  out << name(v) << sep;
  // A root has only a distance to X1 and an angle to X2, and that angle is written with its sign
  // reversed.
  if (k == 1) {
    out << "X1" << sep;
    number(v->length);
    out << sep << "X2" << sep;
    number(-Degrees(v->angle));
  } else {
    out << name(p) << sep;
    number(v->length);
    // Near the root, dummy atoms take the place of missing ancestors, matching the references used
    // in SetDummy: level 2 uses X1 and X2, level 3 uses its grandparent and X1. The conditions
    // also keep the parent links from being followed past the root.
    out << sep << (k == 2 ? std::string("X1") : name(p->parent)) << sep;
    number(Degrees(v->angle));
    out << sep << (k == 2 ? "X2" : k == 3 ? std::string("X1") : name(p->parent->parent)) << sep;
    number(Degrees(v->torsion));
  }
  out << "\n";
  // The children come after their parent's line, so a line refers only to atoms already written.
  for (TreeVertex const* c : v->children) RecurseZMatrix(out, c, names, sep);
  --depth;
  return out;
}

std::ostream& operator<<(std::ostream& os, TreeVertex v) {
  os.precision(6);
  os.setf(std::ios::fixed, std::ios::floatfield);
  for (TreeVertex const* c : v.children) os << static_cast<void const*>(c);
  os << "\n" << std::string(v.FindDepth(), ' ');
  os << std::setw(3) << std::to_string(v.id) << ": [Parent ";
  WriteInt(os, v.parentId);
  os << "] Length:";
  WriteDoubleC(os, v.length);
  os << " Angle:";
  WriteDoubleC(os, v.angle * kDegreesPerRadian);
  os << " Torsion:";
  WriteDoubleC(os, v.torsion * kDegreesPerRadian);
  os << "\n";
  // The children are printed last because each nested call ends by clearing the fixed notation,
  // which this vertex's own numbers are written under.
  for (TreeVertex const* c : v.children) os << *c;
  ClearNotation(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, Tree t) {
  os.precision(6);
  os.setf(std::ios::fixed, std::ios::floatfield);
  for (size_t i = 0; i < t.vertices.size(); ++i) {
    TreeVertex const* v = t.vertices[i];
    os << "Atom[" << std::to_string(i) << "]: " << v->coord;
    if (v->parentId < 0) {
      os << " has no parent\n";
    } else {
      os << " has parent atom[";
      WriteInt(os, v->parent->id);
      os << "]: " << v->parent->coord << "\n";
    }
  }
  os << "\nTrees ....\n";
  // Only roots are started here; the vertex operator recurses through the rest and sets the
  // notation again for each vertex.
  for (TreeVertex const* v : t.vertices) {
    if (v->parentId < 0) os << *v;
  }
  ClearNotation(os);
  return os;
}

// Appends an atom under parentIndex, which is a stored index used without conversion. Lengths are
// taken as given, while angles arrive in degrees and are stored in radians.
void Tree::AddVertex(int parentIndex, double bondLength, int angleAtom, double angleDegrees,
                     int torsionAtom, double torsionDegrees, int chirality) {
  TreeVertex* parent = vertices[parentIndex];
  TreeVertex* v = new TreeVertex();
  v->parentId = parentIndex;
  v->parent = parent;
  vertices.push_back(v);
  parent->children.push_back(v);
  v->length = bondLength;
  // Taken after the push, so the id equals the position in vertices: the sixth vertex gets id 5.
  v->id = static_cast<int>(vertices.size()) - 1;

  Cartesian g;
  Cartesian h;
  ChildReferences(parent, g, h);
  // An angleAtom of -1 means the values already refer to the parent's usual references g and h, so
  // they are stored directly and the position follows from them.
  if (angleAtom == -1) {
    v->angle = angleDegrees / kDegreesPerRadian;
    v->torsion = torsionDegrees / kDegreesPerRadian;
    v->coord = GetCartFrom3Carts(parent->coord, bondLength, g, v->angle, h, v->torsion, 0);
  } else if (chirality != 0) {
    v->coord = GetCartFrom3Carts(parent->coord, bondLength, vertices[angleAtom]->coord,
                                 angleDegrees / kDegreesPerRadian, vertices[torsionAtom]->coord,
                                 torsionDegrees / kDegreesPerRadian, chirality);
    // The position was built from other atoms, so the angle and torsion are measured back against
    // g and h, the references this vertex has in the tree.
    v->angle = Angle(v->coord, parent->coord, g);
    v->torsion = DihedralAngle(v->coord, parent->coord, g, h);
  }
}

// Returns one path of ids per leaf at minDepth or deeper, from the root to the leaf. Leaves that
// share ancestors repeat them: a fork below 1 gives 0, 1, 2 and 0, 1, 3.
std::vector<std::vector<int> > Tree::FindLongBranches(int minDepth) {
  std::vector<std::vector<int> > branches;
  for (TreeVertex const* v : vertices) {
    if (!v->children.empty() || v->FindDepth() < minDepth) continue;
    std::vector<int> path;
    // The walk climbs from the leaf until the null parent of the root, hence the reversal
    // afterwards.
    for (TreeVertex const* w = v; w; w = w->parent) path.push_back(w->id);
    std::reverse(path.begin(), path.end());
    branches.push_back(path);
  }
  return branches;
}
