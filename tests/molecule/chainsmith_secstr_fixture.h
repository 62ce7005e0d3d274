#ifndef QEL_TESTS_CHAINSMITH_SECSTR_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_SECSTR_FIXTURE_H

// Backbones for the secondary-structure tests and benchmark: schematic residues placed to make
// exactly the hydrogen bonds a case names, an ideal alpha helix and a two-strand hairpin built
// from internal coordinates, written as PDB text.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/cartesian.h"
#include "geometry/geomutil.h"
#include "tests/molecule/chainsmith_mmut_fixture.h"

namespace sstest {

struct Res {
  std::string name = "ALA";
  char chain = 'A';
  int seq = 1;
  char alt = ' ';
  // Water: one O atom only.
  bool water = false;
  Cartesian n, ca, c, o;
};

inline void Put(moltest::Pdb& pdb, std::vector<Res> const& residues) {
  for (Res const& r : residues) {
    std::string const seq = std::to_string(r.seq);
    if (r.water) {
      pdb.Atom(" O  ", "HOH", r.chain, seq.c_str(), r.o.get_x(), r.o.get_y(), r.o.get_z(), " O");
      continue;
    }
    pdb.Atom(" N  ", r.name.c_str(), r.chain, seq.c_str(), r.n.get_x(), r.n.get_y(), r.n.get_z(),
             " N", 20.0, r.alt)
        .Atom(" CA ", r.name.c_str(), r.chain, seq.c_str(), r.ca.get_x(), r.ca.get_y(),
              r.ca.get_z(), " C", 20.0, r.alt)
        .Atom(" C  ", r.name.c_str(), r.chain, seq.c_str(), r.c.get_x(), r.c.get_y(), r.c.get_z(),
              " C", 20.0, r.alt)
        .Atom(" O  ", r.name.c_str(), r.chain, seq.c_str(), r.o.get_x(), r.o.get_y(), r.o.get_z(),
              " O", 20.0, r.alt);
  }
}

inline moltest::Pdb Text(std::vector<Res> const& residues) {
  moltest::Pdb pdb;
  Put(pdb, residues);
  return pdb;
}

// n residues of chain A numbered from 1 whose only N-O bonds are the (donor, acceptor) pairs
// given. The CA atoms sit in one cluster (every pair 2.1 to 8.7 Å apart, so every pair is a
// candidate); each N sits alone 20 Å from the next, and an acceptor's O lies 3 Å from its
// donor's N with its C straight behind it. An O accepts from one donor at most; an N donates
// to six at most.
inline std::vector<Res> Schematic(int n, std::vector<std::pair<int, int>> const& bonds) {
  assert(n <= 36);
  static const double dirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                    {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  std::vector<Res> out(n);
  std::vector<int> donated(n, 0);
  std::vector<bool> accepted(n, false);
  for (int i = 0; i < n; ++i) {
    Res& r = out[i];
    r.seq = i + 1;
    r.ca = Cartesian(2.1 * (i % 3), 2.1 * ((i / 3) % 3), 2.1 * (i / 9), 1.0);
    r.n = Cartesian(20.0 * i, 0.0, 200.0, 1.0);
    r.o = Cartesian(20.0 * i + 10.0, 100.0, 200.0, 1.0);
    r.c = r.o + Cartesian(0.0, 1.23, 0.0, 1.0);
  }
  for (auto const& b : bonds) {
    int const donor = b.first;
    int const acceptor = b.second;
    assert(!accepted[acceptor] && donated[donor] < 6);
    accepted[acceptor] = true;
    double const* d = dirs[donated[donor]++];
    Cartesian const dir(d[0], d[1], d[2], 1.0);
    out[acceptor].o = out[donor].n + 3.0 * dir;
    out[acceptor].c = out[donor].n + 4.23 * dir;
  }
  return out;
}

// A chain built residue by residue from (phi, psi) in degrees, trans peptides and standard
// bond lengths and angles, starting at the origin.
inline std::vector<Res> FromTorsions(std::vector<std::pair<double, double>> const& phiPsi,
                                     char chain = 'A', int firstSeq = 1) {
  constexpr double kDeg = 3.14159265358979323846 / 180.0;
  std::vector<Res> out(phiPsi.size());
  for (size_t i = 0; i < phiPsi.size(); ++i) {
    Res& r = out[i];
    r.chain = chain;
    r.seq = firstSeq + static_cast<int>(i);
    if (i == 0) {
      r.n = Cartesian(0.0, 0.0, 0.0, 1.0);
      r.ca = Cartesian(1.458, 0.0, 0.0, 1.0);
      r.c = GetCartFrom3Carts(r.ca, 1.525, r.n, 111.2 * kDeg, Cartesian(0.0, 1.0, 0.0, 1.0),
                              0.0, 0);
      continue;
    }
    Res const& p = out[i - 1];
    r.n = GetCartFrom3Carts(p.c, 1.329, p.ca, 116.2 * kDeg, p.n, phiPsi[i - 1].second * kDeg, 0);
    r.ca = GetCartFrom3Carts(r.n, 1.458, p.c, 121.7 * kDeg, p.ca, 180.0 * kDeg, 0);
    r.c = GetCartFrom3Carts(r.ca, 1.525, r.n, 111.2 * kDeg, p.c, phiPsi[i].first * kDeg, 0);
  }
  for (size_t i = 0; i < out.size(); ++i) {
    Res& r = out[i];
    // The carbonyl lies in the peptide plane, opposite the next N.
    r.o = GetCartFrom3Carts(r.c, 1.231, r.ca, 120.8 * kDeg, r.n,
                            (phiPsi[i].second + 180.0) * kDeg, 0);
  }
  return out;
}

inline std::vector<Res> Helix(int n, char chain = 'A', int firstSeq = 1) {
  return FromTorsions(std::vector<std::pair<double, double>>(n, {-57.0, -47.0}), chain, firstSeq);
}

// Two antiparallel strands of `strand` residues joined by a two-residue type I' turn.
inline std::vector<Res> Hairpin(int strand, char chain = 'A', int firstSeq = 1) {
  std::vector<std::pair<double, double>> t(strand, {-120.0, 135.0});
  t.push_back({60.0, 45.0});
  t.push_back({90.0, 0.0});
  t.insert(t.end(), strand, {-120.0, 135.0});
  return FromTorsions(t, chain, firstSeq);
}

inline void Move(std::vector<Res>& residues, Cartesian const& by) {
  for (Res& r : residues) {
    r.n += by;
    r.ca += by;
    r.c += by;
    r.o += by;
  }
}

// Helices and hairpins alternating over a grid of equal cells, shrunk or stretched evenly so
// that the whole holds one residue per 135 Å³ (protein density), in chains of 2,000 residues.
inline std::vector<Res> Packed(int residues) {
  constexpr double kVolumePerResidue = 135.0;
  constexpr int kResiduesPerChain = 2000;
  struct Box {
    Cartesian lo, hi;
  };
  auto extent = [](std::vector<Res> const& unit) {
    Box b{unit[0].ca, unit[0].ca};
    for (auto const& r : unit)
      for (Cartesian const* p : {&r.n, &r.ca, &r.c, &r.o}) {
        b.lo = Cartesian(std::min(b.lo.get_x(), p->get_x()), std::min(b.lo.get_y(), p->get_y()),
                         std::min(b.lo.get_z(), p->get_z()), 1.0);
        b.hi = Cartesian(std::max(b.hi.get_x(), p->get_x()), std::max(b.hi.get_y(), p->get_y()),
                         std::max(b.hi.get_z(), p->get_z()), 1.0);
      }
    return b;
  };
  std::vector<std::vector<Res>> units = {Helix(14), Hairpin(6)};
  double cell[3] = {0, 0, 0};
  for (auto& u : units) {
    Box const b = extent(u);
    Move(u, Cartesian(-b.lo.get_x(), -b.lo.get_y(), -b.lo.get_z(), 1.0));
    Box const moved = extent(u);
    cell[0] = std::max(cell[0], moved.hi.get_x());
    cell[1] = std::max(cell[1], moved.hi.get_y());
    cell[2] = std::max(cell[2], moved.hi.get_z());
  }
  double const perUnit = 0.5 * (units[0].size() + units[1].size());
  double const scale = std::cbrt(perUnit * kVolumePerResidue / (cell[0] * cell[1] * cell[2]));
  for (double& c : cell) c *= scale;
  int const nUnits = static_cast<int>(std::ceil(residues / perUnit));
  int const side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(nUnits))));
  std::vector<Res> out;
  for (int k = 0; k < nUnits && int(out.size()) < residues; ++k) {
    std::vector<Res> u = units[k % 2];
    Move(u, Cartesian(cell[0] * (k % side), cell[1] * ((k / side) % side),
                      cell[2] * (k / (side * side)), 1.0));
    for (auto& r : u) {
      if (int(out.size()) == residues) break;
      int const placed = int(out.size());
      r.chain = static_cast<char>('A' + placed / kResiduesPerChain);
      r.seq = placed % kResiduesPerChain + 1;
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace sstest

#endif
