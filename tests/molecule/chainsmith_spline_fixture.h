#ifndef QEL_TESTS_CHAINSMITH_SPLINE_FIXTURE_H
#define QEL_TESTS_CHAINSMITH_SPLINE_FIXTURE_H

// Guide data harness: PDB text into a molecule, secondary-structure codes set on its residues,
// colour vectors whose colours tell the atom they were given for, and the per-model working lists.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "atomcolour/atomtint/atomcolourvector.h"
#include "molecule/splineinfo.h"
#include "molecule/splineinfo_internal.h"
#include "support/huemath/rgbreps.h"
#include "tests/molecule/chainsmith_mman_fixture.h"

namespace splinetest {

using Molecule = mmantest::Molecule;
using spline_detail::ModelGuides;

// The molecule read from the text.
inline std::unique_ptr<Molecule> Read(moltest::Pdb const& pdb) { return mmantest::ReadAs(pdb); }

// Sets the codes on the molecule's residues in residue order (models, chains, residues); residues
// past the list keep theirs.
inline void SetCodes(CMMANManager& mol, std::vector<int> const& codes) {
  std::vector<CResidue*> residues = mmantest::AllResidues(mol);
  for (size_t i = 0; i < residues.size() && i < codes.size(); ++i) residues[i]->SSE = codes[i];
}

// Colour number k is (k mod 1000, k div 1000, 0) / 1000, so a colour tells its number.
class Colours {
 public:
  explicit Colours(int n) {
    std::string text;
    char line[64];
    for (int k = 0; k < n; ++k) {
      std::snprintf(line, sizeof line, "c%d,%.3f,%.3f,0,1\n", k, (k % 1000) / 1000.0, (k / 1000) / 1000.0);
      text += line;
    }
    std::string const path = dir_.file("colours.txt");
    qeltest::WriteFile(path, text);
    EXPECT_TRUE(RGBReps::SetFile(path.c_str()));
    std::vector<int> numbers(static_cast<size_t>(n), 0);
    for (int k = 0; k < n; ++k) numbers[size_t(k)] = k;
    vector_.SetAtomColours(n, numbers.data());
  }
  AtomColourVector* get() { return &vector_; }

 private:
  qeltest::TempDir dir_;
  AtomColourVector vector_;
};

// The number of the colour (the atom's index in the selection).
inline int Id(Cartesian const& c) {
  return int(std::lround(c.x * 1000.0) + 1000 * std::lround(c.y * 1000.0));
}

inline std::vector<int> Ids(std::vector<Cartesian> const& colours) {
  std::vector<int> out;
  for (Cartesian const& c : colours) out.push_back(Id(c));
  return out;
}

// The working lists of every model of the calls made while it lives.
class Guides {
 public:
  Guides() {
    spline_detail::SetModelObserver([this](ModelGuides const& g) { models.push_back(g); });
  }
  ~Guides() { spline_detail::SetModelObserver(nullptr); }
  std::vector<ModelGuides> models;
};

// Residue numbers of a list of atoms.
inline std::vector<int> SeqNums(std::vector<CAtom*> const& atoms) {
  std::vector<int> out;
  for (CAtom* a : atoms) out.push_back(a->GetSeqNum());
  return out;
}

// A CA-only chain of ALA residues: residue first + k at the k-th position.
inline moltest::Pdb& CAChain(moltest::Pdb& pdb, char chain, int first,
                             std::vector<Cartesian> const& positions) {
  for (size_t k = 0; k < positions.size(); ++k)
    pdb.Atom(" CA ", "ALA", chain, std::to_string(first + int(k)).c_str(), positions[k].x,
             positions[k].y, positions[k].z, " C");
  return pdb;
}

// n positions along a zigzag of 3.8 A steps, as CA atoms of a strand lie.
inline std::vector<Cartesian> Zigzag(int n, Cartesian origin = Cartesian(0, 0, 0, 1)) {
  std::vector<Cartesian> out;
  for (int k = 0; k < n; ++k)
    out.push_back(Cartesian(origin.x + 3.3 * k, origin.y + (k % 2 ? 1.9 : 0.0), origin.z, 1));
  return out;
}

// n positions of an ideal alpha helix along z (1.5 A rise, 100 degrees a residue, radius 2.3 A).
inline std::vector<Cartesian> Helix(int n, Cartesian origin = Cartesian(0, 0, 0, 1)) {
  std::vector<Cartesian> out;
  for (int k = 0; k < n; ++k) {
    double const t = k * 100.0 * M_PI / 180.0;
    out.push_back(Cartesian(origin.x + 2.3 * std::cos(t), origin.y + 2.3 * std::sin(t),
                            origin.z + 1.5 * k, 1));
  }
  return out;
}

inline int SelectAllAtoms(CMMANManager& mol) { return moltest::SelectAll(mol); }

// The selection's atoms.
inline std::vector<CAtom*> Atoms(CMMDBManager& mgr, int selHnd) {
  PPCAtom atoms = nullptr;
  int n = 0;
  mgr.GetSelIndex(selHnd, atoms, n);
  return std::vector<CAtom*>(atoms, atoms + n);
}

}  // namespace splinetest

#endif
