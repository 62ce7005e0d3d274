#ifndef QEL_TESTS_MOLECULE_GENERATED_PROTEIN_H
#define QEL_TESTS_MOLECULE_GENERATED_PROTEIN_H

// Protein-like structures of any size for the benchmarks: backbones of standard bond lengths and
// angles wound by helix, strand and coil torsions (about 35 % helix in runs of 8 to 20, 25 %
// strand in runs of 4 to 10, loops of 2 to 12 between them), side chains of 1 to 6 heavy atoms
// (about 7.8 atoms per residue), secondary-structure codes and bonds set here, so that nothing
// needs the dictionary. The same seed gives the same structure.

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "molecule/mmdb_compat.h"

namespace qeltest {

namespace generated_detail {

struct V {
  double x, y, z;
  V operator-(V const& o) const { return {x - o.x, y - o.y, z - o.z}; }
  V operator+(V const& o) const { return {x + o.x, y + o.y, z + o.z}; }
  V operator*(double s) const { return {x * s, y * s, z * s}; }
};
inline V Cross(V const& a, V const& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline V Unit(V const& a) { return a * (1.0 / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z)); }

// The point d bonded to c at `length`, angle b-c-d and torsion a-b-c-d in degrees.
inline V Place(V const& a, V const& b, V const& c, double length, double angle, double torsion) {
  double const r = M_PI / 180.0;
  V const bc = Unit(c - b);
  V const n = Unit(Cross(b - a, bc));
  V const m = Cross(n, bc);
  double const t = angle * r, p = torsion * r;
  V const d{-length * std::cos(t), length * std::sin(t) * std::cos(p), length * std::sin(t) * std::sin(p)};
  return c + bc * d.x + m * d.y + n * d.z;
}

}  // namespace generated_detail

// Adds one model of `residues` residues in chains of `chain_length` (the last may be shorter) to
// an empty manager.
inline void GenerateProtein(CMMDBManager& mol, int residues, int chain_length, unsigned seed = 20261217) {
  using generated_detail::Place;
  using generated_detail::V;
  std::mt19937 rng(seed);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };

  // Codes per residue: loops between elements, a helix after a loop 7 times in 16.
  std::vector<int> codes;
  while (static_cast<int>(codes.size()) < residues) {
    codes.insert(codes.end(), uniform(2, 12), 0);
    if (uniform(0, 15) < 7)
      codes.insert(codes.end(), uniform(8, 20), 6);
    else
      codes.insert(codes.end(), uniform(4, 10), 1);
  }
  codes.resize(residues);

  static char const* const names[7] = {"", "ALA", "SER", "VAL", "THR", "LYS", "ARG"};
  static char const* const side[6] = {" CB ", " CG ", " CD ", " CE ", " CZ ", " CH "};
  auto* model = new mmdb::Model();
  mol.AddModel(model);
  mmdb::Chain* chain = nullptr;
  CAtom* previous_c = nullptr;
  V n{0, 0, 0}, ca{1.458, 0, 0}, c{0, 0, 0};
  double psi = 0.0;
  int chain_index = 0;
  for (int i = 0; i < residues; ++i) {
    int const in_chain = i % chain_length;
    if (in_chain == 0) {
      chain = new mmdb::Chain();
      char id[3] = {static_cast<char>('A' + chain_index % 26), 0, 0};
      if (chain_index >= 26) id[1] = static_cast<char>('A' + (chain_index / 26 - 1) % 26);
      chain->SetChainID(id);
      model->AddChain(chain);
      // Each chain starts in a place of its own, 60 A apart on a grid.
      V const start{60.0 * (chain_index % 5), 60.0 * ((chain_index / 5) % 5), 60.0 * (chain_index / 25)};
      n = start;
      ca = start + V{1.458, 0, 0};
      c = Place(V{start.x, start.y + 1.0, start.z}, n, ca, 1.525, 111.2, -60.0);
      previous_c = nullptr;
      ++chain_index;
    } else {
      double const omega = 180.0;
      double phi;
      V const next_n = Place(n, ca, c, 1.329, 116.2, psi);
      V const next_ca = Place(ca, c, next_n, 1.458, 121.7, omega);
      int const code = codes[i];
      if (code == 6) {
        phi = -57.0;
        psi = -47.0;
      } else if (code == 1) {
        phi = -120.0;
        psi = 130.0;
      } else {
        phi = real(-160.0, -60.0);
        psi = real(-60.0, 160.0);
      }
      V const next_c = Place(c, next_n, next_ca, 1.525, 111.2, phi);
      n = next_n;
      ca = next_ca;
      c = next_c;
    }
    if (in_chain == 0) psi = codes[i] == 6 ? -47.0 : codes[i] == 1 ? 130.0 : 120.0;
    V const o = Place(n, ca, c, 1.231, 120.5, psi + 180.0);
    int const heavy = uniform(1, 6);
    auto* residue = new mmdb::Residue();
    residue->SetResID(names[heavy], in_chain + 1, "");
    chain->AddResidue(residue);
    residue->SSE = codes[i];
    auto add = [&](char const* name, char const* element, V const& p) {
      auto* atom = new mmdb::Atom();
      atom->SetAtomName(name);
      atom->SetElementName(element);
      atom->SetCoordinates(p.x, p.y, p.z, 1.0, 20.0);
      residue->AddAtom(atom);
      return atom;
    };
    CAtom* an = add(" N  ", " N", n);
    CAtom* aca = add(" CA ", " C", ca);
    CAtom* ac = add(" C  ", " C", c);
    CAtom* ao = add(" O  ", " O", o);
    auto bond = [](CAtom* a, CAtom* b) {
      a->AddBond(b, 1);
      b->AddBond(a, 1);
    };
    bond(an, aca);
    bond(aca, ac);
    bond(ac, ao);
    if (previous_c) bond(previous_c, an);
    previous_c = ac;
    V p2 = c, p1 = n, p0 = ca;
    CAtom* last = aca;
    for (int k = 0; k < heavy; ++k) {
      V const p = Place(p2, p1, p0, 1.53, 110.5, k == 0 ? -122.5 : (uniform(0, 2) - 1) * 120.0 + 180.0);
      CAtom* atom = add(side[k], " C", p);
      bond(last, atom);
      last = atom;
      p2 = p1;
      p1 = p0;
      p0 = p;
    }
  }
  mol.FinishStructEdit();
}

}  // namespace qeltest

#endif
