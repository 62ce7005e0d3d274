#ifndef QEL_TESTS_CHAINSMITH_NUCLEIC_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_NUCLEIC_FIXTURE_H

// Small nucleic-acid molecules for the base-pair analysis and its drawing: guanine and cytosine
// in the standard base frame (bases in the plane z = 0, glycosidic C1' towards +y), a ribose ring
// built as a regular pentagon on C1' with C5' off C4', and a Watson-Crick G.C pair made by
// turning the cytosine half a turn about x. Residues are placed by moves and turns of atom lists
// and written as PDB text.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/cartesian.h"
#include "molecule/mman_manager.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace nucleictest {

struct NamedAtom {
  std::string name;  // as written in PDB columns 13-16, e.g. " C1'"
  Cartesian p;
  std::string element;  // " C", " N", " O"
  char alt = ' ';
};
using Residue = std::vector<NamedAtom>;

inline Cartesian P(double x, double y, double z) { return Cartesian(x, y, z, 1.0); }

// The ribose ring C1', C2', C3', C4', O4' (a pentagon of 1.5 A sides leaning away from the base
// and out of its plane) and C5' 1.5 A out from C4', for a base bonded to C1' through `glycosidic`.
inline Residue Sugar(Cartesian const& c1, Cartesian const& glycosidic) {
  Cartesian d = c1 - glycosidic;
  d.normalize(1.0);
  Cartesian const up = P(0, 0, 1);
  Cartesian lean = d + up;
  lean.normalize(1.0);
  Cartesian across = d - up;
  across.normalize(1.0);
  double const radius = 1.5 / (2.0 * std::sin(M_PI / 5.0));
  Cartesian const centre = c1 + radius * lean;
  char const* names[5] = {" C1'", " C2'", " C3'", " C4'", " O4'"};
  char const* elements[5] = {" C", " C", " C", " C", " O"};
  Residue ring;
  for (int k = 0; k < 5; ++k) {
    double const a = 2.0 * M_PI * k / 5.0;
    ring.push_back({names[k],
                    centre + radius * (std::cos(a) * (-1.0 * lean) + std::sin(a) * across),
                    elements[k]});
  }
  Cartesian out = ring[3].p - centre;
  out.normalize(1.0);
  ring.push_back({" C5'", ring[3].p + 1.5 * out, " C"});
  return ring;
}

// Guanine with its sugar, standard frame.
inline Residue Guanine() {
  Residue r = {{" N9 ", P(-1.289, 4.551, 0), " N"}, {" C8 ", P(0.023, 4.962, 0), " C"},
               {" N7 ", P(0.870, 3.969, 0), " N"},  {" C5 ", P(0.071, 2.833, 0), " C"},
               {" C6 ", P(0.424, 1.460, 0), " C"},  {" O6 ", P(1.554, 0.955, 0), " O"},
               {" N1 ", P(-0.700, 0.641, 0), " N"}, {" C2 ", P(-1.999, 1.087, 0), " C"},
               {" N2 ", P(-2.949, 0.139, 0), " N"}, {" N3 ", P(-2.342, 2.364, 0), " N"},
               {" C4 ", P(-1.265, 3.177, 0), " C"}};
  Residue const sugar = Sugar(P(-2.477, 5.399, 0), r[0].p);
  r.insert(r.begin(), sugar.begin(), sugar.end());
  return r;
}

// Cytosine with its sugar, standard frame.
inline Residue Cytosine() {
  Residue r = {{" N1 ", P(-1.285, 4.542, 0), " N"}, {" C2 ", P(-1.472, 3.158, 0), " C"},
               {" O2 ", P(-2.628, 2.709, 0), " O"}, {" N3 ", P(-0.391, 2.344, 0), " N"},
               {" C4 ", P(0.837, 2.868, 0), " C"},  {" N4 ", P(1.875, 2.027, 0), " N"},
               {" C5 ", P(1.056, 4.275, 0), " C"},  {" C6 ", P(-0.023, 5.068, 0), " C"}};
  Residue const sugar = Sugar(P(-2.477, 5.402, 0), r[0].p);
  r.insert(r.begin(), sugar.begin(), sugar.end());
  return r;
}

inline Residue Map(Residue r, std::function<Cartesian(Cartesian const&)> const& f) {
  for (NamedAtom& a : r) a.p = f(a.p);
  return r;
}
inline Residue Moved(Residue const& r, Cartesian const& by) {
  return Map(r, [&](Cartesian const& p) { return p + by; });
}
// Turned about the line through `at` along the unit `axis` by `degrees`.
inline Residue Turned(Residue const& r, Cartesian const& at, Cartesian axis, double degrees) {
  axis.normalize(1.0);
  double const a = degrees * M_PI / 180.0;
  return Map(r, [&](Cartesian const& p) {
    Cartesian const v = p - at;
    Cartesian const turned = std::cos(a) * v + std::sin(a) * Cartesian::CrossProduct(axis, v) +
                             (1.0 - std::cos(a)) * Cartesian::DotProduct(axis, v) * axis;
    return at + turned;
  });
}
// The cytosine partner of the standard guanine: half a turn about x.
inline Residue PairedCytosine() { return Turned(Cytosine(), P(0, 0, 0), P(1, 0, 0), 180.0); }

inline NamedAtom const* Find(Residue const& r, std::string const& name) {
  for (NamedAtom const& a : r)
    if (a.name == name) return &a;
  return nullptr;
}
inline Cartesian At(Residue const& r, std::string const& name) {
  NamedAtom const* a = Find(r, name);
  EXPECT_NE(a, nullptr) << name;
  return a ? a->p : P(0, 0, 0);
}
inline Residue Without(Residue r, std::string const& name) {
  for (auto it = r.begin(); it != r.end(); ++it)
    if (it->name == name) {
      r.erase(it);
      break;
    }
  return r;
}
// The atom in conformation A.
inline Residue InConformationA(Residue r, std::string const& name) {
  for (NamedAtom& a : r)
    if (a.name == name) a.alt = 'A';
  return r;
}
// The residue with its C5' in conformations A and B, 0.3 A apart.
inline Residue TwoSugarCarbons(Residue r) {
  r = InConformationA(r, " C5'");
  NamedAtom b = *Find(r, " C5'");
  b.alt = 'B';
  b.p += P(0.3, 0, 0);
  r.push_back(b);
  return r;
}
// The older sugar names: every "'" written as "*".
inline Residue Starred(Residue r) {
  for (NamedAtom& a : r)
    for (char& c : a.name)
      if (c == '\'') c = '*';
  return r;
}
// The mean of the five sugar-ring atoms.
inline Cartesian SugarCentre(Residue const& r) {
  Cartesian sum(0, 0, 0, 1);
  for (char const* n : {" C1'", " C2'", " C3'", " C4'", " O4'"}) sum += At(r, n);
  return P(sum.x / 5, sum.y / 5, sum.z / 5);
}

// The residue's atoms as PDB records.
inline moltest::Pdb& Write(moltest::Pdb& pdb, Residue const& r, char const* name, char chain,
                           char const* seq) {
  for (NamedAtom const& a : r)
    pdb.Atom(a.name.c_str(), name, chain, seq, a.p.x, a.p.y, a.p.z, a.element.c_str(), 20.0,
             a.alt);
  return pdb;
}

// Where the fixtures put the pair: well away from the coordinate origin.
inline Cartesian Away() { return P(20, 30, 40); }

// A molecule with every atom in `all`, in file order (so atom i of the table is the i-th written).
struct Molecule {
  std::unique_ptr<mmantest::Molecule> mol;
  CAtom** atoms = nullptr;
  int n = 0;
  int all = 0;

  explicit Molecule(moltest::Pdb const& pdb) : mol(mmantest::ReadAs(pdb)) {
    all = moltest::SelectAll(*mol);
    mol->GetSelIndex(all, atoms, n);
  }
  CResidue* Res(char const* chain, int seq) const {
    return mol->GetResidue(1, chain, seq, "");
  }
};

}  // namespace nucleictest

#endif
