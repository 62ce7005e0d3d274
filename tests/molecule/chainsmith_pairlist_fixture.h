#ifndef QEL_TESTS_CHAINSMITH_PAIRLIST_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_PAIRLIST_FIXTURE_H

// Five atoms (one in alternate location A, two in a residue with an insertion code) and a copy of
// them moved by a known rotation and translation, for the labelled pair lists.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "molecule/connectivity2.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace pairtest {

using Molecule = mmantest::Molecule;

struct Site {
  const char* name;
  const char* res;
  const char* seq;
  double x, y, z;
  const char* element;
  char alt;
};

const Site kSites[] = {
    {" N  ", "ALA", "1", 0.0, 0.0, 0.0, " N", ' '},
    {" CA ", "ALA", "1", 1.458, 0.0, 0.0, " C", ' '},
    {" CB ", "ALA", "1", 1.988, -0.773, -1.199, " C", 'A'},
    {" N  ", "GLY", "2A", 3.332, 1.536, 0.0, " N", ' '},
    {" CA ", "GLY", "2A", 3.970, 2.846, 0.512, " C", ' '},
};
constexpr int kNSites = 5;

// A rotation of 40 degrees about (1, 2, 2) / 3 and the shift (5, -3, 2): row i is output i.
struct Motion {
  double r[3][3];
  double t[3] = {5.0, -3.0, 2.0};
  Motion() {
    const double c = std::cos(40.0 * M_PI / 180.0), s = std::sin(40.0 * M_PI / 180.0);
    const double u[3] = {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0};
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) r[i][j] = (i == j ? c : 0.0) + (1.0 - c) * u[i] * u[j];
    r[0][1] -= s * u[2];
    r[0][2] += s * u[1];
    r[1][0] += s * u[2];
    r[1][2] -= s * u[0];
    r[2][0] -= s * u[1];
    r[2][1] += s * u[0];
  }
};

// The manager's atoms in file order.
inline std::vector<CAtom*> AtomsOf(mmdb::Manager& mol) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mol.GetAtomTable(atoms, n);
  return std::vector<CAtom*>(atoms, atoms + n);
}

// The sites as PDB text, with a chain terminator when asked.
inline std::string SitesText(bool ter = false) {
  moltest::Pdb pdb;
  for (const Site& s : kSites) pdb.Atom(s.name, s.res, 'A', s.seq, s.x, s.y, s.z, s.element, 20.0, s.alt);
  std::string text = pdb.Text();
  // A TER record (before END) becomes a pseudo-atom at the end of its residue.
  if (ter) text.insert(text.rfind("END"), "TER       6      GLY A   2A\n");
  return text;
}

// The sites read into a manager of type T, moved exactly (not through the file's three
// decimals) when asked.
template <class T = Molecule>
std::unique_ptr<T> ReadSites(bool moved, bool ter = false) {
  qeltest::TempDir dir;
  const std::string path = dir.file("sites.pdb");
  qeltest::WriteFile(path, SitesText(ter));
  auto mol = std::make_unique<T>();
  EXPECT_EQ(mol->ReadCoorFile(path.c_str()), 0);
  const Motion m;
  if (moved)
    for (CAtom* atom : AtomsOf(*mol)) {
      if (atom->Ter) continue;
      const double q[3] = {atom->x, atom->y, atom->z};
      double p[3];
      for (int k = 0; k < 3; k++) p[k] = m.r[k][0] * q[0] + m.r[k][1] * q[1] + m.r[k][2] * q[2] + m.t[k];
      atom->x = p[0];
      atom->y = p[1];
      atom->z = p[2];
    }
  return mol;
}

inline void ExpectPoint(const Cartesian& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
  EXPECT_EQ(p.a, 1.0);
}

}  // namespace pairtest

#endif
