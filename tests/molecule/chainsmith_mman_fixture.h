#ifndef QEL_TESTS_CHAINSMITH_MMAN_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_MMAN_FIXTURE_H

// Molecules for the selection base, the molecule manager and the accessible area: PDB texts
// read into managers that count their live selections, and a small dictionary.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "molecule/mman_manager.h"
#include "molecule/qelsbase.h"
#include "tests/harness/capture.h"
#include "tests/molecule/chainsmith_mmut_fixture.h"
#include "tests/molecule/dictfixtures.h"

namespace mmantest {

// A manager that tells how many selections of its table are alive.
template <class Base>
class Counting : public Base {
 public:
  using Base::Base;
  int Live() const {
    int live = 0;
    for (int i = 0; i < this->nSelections; ++i)
      if (this->mask[i]) ++live;
    return live;
  }
};

using Molecule = Counting<CMMANManager>;

// ALA 1 (N, CA, C, O, a hydrogen H and CB in conformations A and B), GLY 2 of chain A, and
// two waters in chain W: 14 atoms.
inline moltest::Pdb& Peptide(moltest::Pdb& pdb) {
  return pdb.Atom(" N  ", "ALA", 'A', "1", 0.0, 0.0, 0.0, " N")
      .Atom(" CA ", "ALA", 'A', "1", 1.458, 0.0, 0.0, " C")
      .Atom(" C  ", "ALA", 'A', "1", 2.009, 1.420, 0.0, " C")
      .Atom(" O  ", "ALA", 'A', "1", 1.251, 2.390, 0.0, " O")
      .Atom(" CB ", "ALA", 'A', "1", 1.988, -0.773, -1.199, " C", 20.0, 'A')
      .Atom(" CB ", "ALA", 'A', "1", 1.988, -0.773, 1.199, " C", 20.0, 'B')
      .Atom(" H  ", "ALA", 'A', "1", -0.5, -0.8, 0.0, " H")
      .Atom(" N  ", "GLY", 'A', "2", 3.332, 1.536, 0.0, " N")
      .Atom(" CA ", "GLY", 'A', "2", 3.970, 2.846, 0.0, " C")
      .Atom(" C  ", "GLY", 'A', "2", 5.486, 2.705, 0.0, " C")
      .Atom(" O  ", "GLY", 'A', "2", 6.009, 1.593, 0.0, " O")
      .Atom(" O  ", "HOH", 'W', "3", 10.0, 0.0, 0.0, " O")
      .Atom(" O  ", "HOH", 'W', "4", 0.0, 10.0, 0.0, " O");
}

inline moltest::Pdb PeptideText() {
  moltest::Pdb pdb;
  return Peptide(pdb);
}

// The same atoms in models 1 and 2.
inline moltest::Pdb TwoModelText() {
  moltest::Pdb pdb;
  pdb.Model(1);
  Peptide(pdb).EndModel().Model(2);
  return Peptide(pdb).EndModel();
}

// Reads the text into a new manager of type T made from args.
template <class T = Molecule, class... Args>
std::unique_ptr<T> ReadAs(moltest::Pdb const& pdb, Args&&... args) {
  qeltest::TempDir dir;
  std::string const path = dir.file("in.pdb");
  qeltest::WriteFile(path, pdb.Text());
  auto mgr = std::make_unique<T>(std::forward<Args>(args)...);
  EXPECT_EQ(mgr->ReadCoorFile(path.c_str()), 0) << pdb.Text();
  return mgr;
}

// "RES:NAME" or "RES:NAME:ALT" of each atom, sorted.
inline std::vector<std::string> Names(PPCAtom atoms, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string s = std::string(atoms[i]->GetResName()) + ":" + atoms[i]->name;
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    if (atoms[i]->altLoc[0]) s += std::string(":") + atoms[i]->altLoc;
    out.push_back(s);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A dictionary of the monomer folder (ALA, GLY, HOH) and the fixture energy library.
class Dictionary {
 public:
  Dictionary() {
    std::string mon = dir_.path() + "/mon/";
    dictfix::PutMonomerFolder(mon);
    std::string ener = dictfix::Put(dir_.path(), "ener.cif", dictfix::EnerLib());
    qeltest::Capture([&] { dict_ = std::make_unique<CQelSBase>(mon, "", "", ener, "", ener); });
  }
  CQelSBase* get() { return dict_.get(); }
  std::string const& dir() const { return dir_.path(); }

 private:
  qeltest::TempDir dir_;
  std::unique_ptr<CQelSBase> dict_;
};

}  // namespace mmantest

#endif
