#ifndef QEL_TESTS_CHAINSMITH_MODEL_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_MODEL_FIXTURE_H

// Crystals and coordinates for the model transforms and the molecule's texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/molecule/chainsmith_mman_fixture.h"

namespace modeltest {

using Molecule = mmantest::Molecule;

// A CRYST1 record of a 10 x 20 x 30 A cell with right angles in the given group.
inline std::string Cryst1(const char* group) {
  char line[96];
  std::snprintf(line, sizeof line, "CRYST1   10.000   20.000   30.000  90.00  90.00  90.00 %-11s 1\n",
                group);
  return line;
}

// Reads the PDB text (a header, then the atoms) into a new molecule.
inline std::unique_ptr<Molecule> ReadText(std::string const& text) {
  qeltest::TempDir dir;
  std::string const path = dir.file("in.pdb");
  qeltest::WriteFile(path, text);
  auto mol = std::make_unique<Molecule>();
  EXPECT_EQ(mol->ReadCoorFile(path.c_str()), 0) << text;
  return mol;
}

inline std::unique_ptr<Molecule> Read(std::string const& header, moltest::Pdb const& pdb) {
  return ReadText(header + pdb.Text());
}

// The number of the symmetry operation whose text is given (blanks and case ignored); -1 when
// the crystal has none such.
inline int OpNumber(CMMANManager& mol, std::string text) {
  auto norm = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  text = norm(text);
  for (int i = 0; i < mol.GetNumberOfSymOps(); ++i)
    if (mol.GetSymOp(i) && norm(mol.GetSymOp(i)) == text) return i;
  return -1;
}

// The positions of the atoms of one model (every model when model is 0), in table order.
struct Xyz {
  double x, y, z;
};
inline std::vector<Xyz> Positions(CMMANManager& mol, int model = 0) {
  std::vector<Xyz> out;
  for (CResidue* res : mmantest::AllResidues(mol)) {
    if (model > 0 && res->GetModelNum() != model) continue;
    for (int i = 0; i < res->GetNumberOfAtoms(); ++i)
      if (CAtom* a = res->GetAtom(i)) out.push_back({a->x, a->y, a->z});
  }
  return out;
}

inline void ExpectNear(std::vector<Xyz> const& got, std::vector<Xyz> const& want, double tol,
                       const char* what = "") {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, tol) << what << " atom " << i;
    EXPECT_NEAR(got[i].y, want[i].y, tol) << what << " atom " << i;
    EXPECT_NEAR(got[i].z, want[i].z, tol) << what << " atom " << i;
  }
}

// The selection's atoms.
inline std::vector<CAtom*> Atoms(CMMDBManager& mgr, int selHnd) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mgr.GetSelIndex(selHnd, atoms, n);
  return std::vector<CAtom*>(atoms, atoms + n);
}

}  // namespace modeltest

#endif
