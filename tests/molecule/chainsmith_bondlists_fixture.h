#ifndef QEL_TESTS_CHAINSMITH_BONDLISTS_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_BONDLISTS_FIXTURE_H

// A pentapeptide PRO-ALA-PRO-GLY-ALA with full backbone and CB atoms and a lone ligand atom,
// bonded by hand, for the per-atom bond lists and what draws them.

#include <cmath>
#include <memory>
#include <string>

#include "molecule/mman_manager.h"
#include "tests/molecule/chainsmith_bonding_fixture.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace bondlists {

inline const char* const kResidues[5] = {"PRO", "ALA", "PRO", "GLY", "ALA"};

// Residue k (1-based) of chain A, rising along a gentle helix so that CA atoms are 3.8 A apart;
// then the ligand atom FE of HEM 10 in chain L, 8 A off the chain.
inline moltest::Pdb& Pentapeptide(moltest::Pdb& pdb, double shift = 0.0) {
  for (int k = 0; k < 5; ++k) {
    double const t = 1.6 * k;
    double const cx = 2.3 * std::cos(t) + shift, cy = 2.3 * std::sin(t), cz = 1.5 * k;
    std::string const seq = std::to_string(k + 1);
    const char* res = kResidues[k];
    pdb.Atom(" N  ", res, 'A', seq.c_str(), cx - 0.8, cy - 0.9, cz - 0.6, " N")
        .Atom(" CA ", res, 'A', seq.c_str(), cx, cy, cz, " C")
        .Atom(" C  ", res, 'A', seq.c_str(), cx + 0.9, cy + 0.8, cz + 0.5, " C")
        .Atom(" O  ", res, 'A', seq.c_str(), cx + 2.0, cy + 0.6, cz + 0.9, " O");
    if (std::string(res) != "GLY")
      pdb.Atom(" CB ", res, 'A', seq.c_str(), cx * 1.6, cy * 1.6, cz, " C");
  }
  return pdb.Atom("FE  ", "HEM", 'L', "10", 8.0 + shift, 8.0, 0.0, "FE");
}

inline moltest::Pdb PentapeptideText() {
  moltest::Pdb pdb;
  return Pentapeptide(pdb);
}

inline moltest::Pdb TwoModelPentapeptide() {
  moltest::Pdb pdb;
  pdb.Model(1);
  Pentapeptide(pdb).EndModel().Model(2);
  return Pentapeptide(pdb, 30.0).EndModel();
}

// The pentapeptide read into a molecule and bonded.
inline std::unique_ptr<mmantest::Molecule> BondedPentapeptide(
    moltest::Pdb const& pdb = PentapeptideText()) {
  auto mol = mmantest::ReadAs(pdb);
  handbonds::BondPeptide(*mol);
  return mol;
}

}  // namespace bondlists

#endif
