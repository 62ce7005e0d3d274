#ifndef QEL_TESTS_CHAINSMITH_HBOND_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_HBOND_FIXTURE_H

// Molecules typed by hand for the hydrogen-bond and contact analyses: an energy library with one
// type of each hydrogen-bond class, energy types written straight into "atomEnergyType" and
// bonds made with Atom::AddBond, so that each case holds exactly the chemistry it names.

#include <memory>
#include <string>

#include "molecule/mman_manager.h"
#include "tests/molecule/chainsmith_mman_fixture.h"
#include "tests/molecule/dictfixtures.h"

namespace hbtest {

// Hydrogen-bond classes: C neither (N), NH1 donor (D), O acceptor (A), OH1 both (B), HNH1 and
// HOH1 hydrogens (H); BIG a large untyped-class atom of radius 2.6.
inline std::string EnergyLib() {
  return dictfix::EnergyLibrary(R"(C    12.011 N 1.75 2.10 1.60 C  4 2 0.0
NH1  15.015 D 1.55 1.75 1.45 N  3 2 -0.2
O    15.999 A 1.52 1.52 1.35 O  2 2 -0.5
OH1  17.007 B 1.52 1.52 1.35 O  2 3 -0.5
HNH1  1.008 H 1.00 1.00 1.00 H  1 0 0.0
HOH1  1.008 H 1.00 1.00 1.00 H  1 0 0.0
BIG  55.847 U 2.60 2.60 0.74 FE 6 . 0.0
)",
                                R"(C  12.011 C   0.77
N  14.007 NH1 0.70
O  15.999 O   0.66
H   1.008 HNH1 0.30
FE 55.847 BIG 1.34
)");
}

using Molecule = mmantest::Molecule;

class Typing {
 public:
  Typing() : dict_({}, nullptr, EnergyLib()) {}
  CQelSBase* dict() { return dict_.get(); }

  // The text read into an engine molecule whose atoms are all untyped.
  std::unique_ptr<Molecule> Read(moltest::Pdb const& pdb) {
    auto mol = mmantest::ReadAs(pdb, dict_.get(), nullptr);
    mol->energyTypeHandle = mol->RegisterUDInteger(mmdb::UDR_ATOM, "atomEnergyType");
    return mol;
  }
  void Type(CMMANManager& mol, CAtom* atom, const char* type) {
    atom->PutUDData(mol.energyTypeHandle, dict_.get()->LibAtom(type));
  }

 private:
  mmantest::Dictionary dict_;
};

inline void Bond(CAtom* a, CAtom* b) {
  a->AddBond(b, 1);
  b->AddBond(a, 1);
}

}  // namespace hbtest

#endif
