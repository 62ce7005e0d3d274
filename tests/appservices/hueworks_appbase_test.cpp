#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appservices/hueworks/qelappbase.h"
#include "tests/appservices/hueworks_fixture.h"

namespace {

using huetest::Molecule;

std::vector<CAtom*> Atoms(CQelAppBase& base) {
  PPCAtom atoms = nullptr;
  int n = -1;
  EXPECT_EQ(base.GetSelection(atoms, n), 0);
  return std::vector<CAtom*>(atoms, atoms + n);
}

std::vector<CResidue*> Residues(CQelAppBase& base) {
  PPCResidue residues = nullptr;
  int n = -1;
  EXPECT_EQ(base.GetSelection(residues, n), 0);
  return std::vector<CResidue*>(residues, residues + n);
}

TEST(AppBase, AllAtomsAsASelectAllListsThem) {
  for (const char* file : {"ter.pdb", "ter_models.pdb"}) {
    SCOPED_TRACE(file);
    auto mol = huetest::ReadFixture(file);
    int const models = mol->GetNumberOfModels();
    int const found = mol->Live();
    {
      CQelAppBase base(mol.get());
      EXPECT_EQ(base.selHnd, -1);
      EXPECT_EQ(base.resSelHnd, -1);
      std::vector<CAtom*> const atoms = Atoms(base);
      ASSERT_EQ(atoms.size(), 11u * models);
      EXPECT_EQ(atoms, huetest::SelectAllAtoms(*mol));
      for (CAtom* a : atoms) {
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->Ter);
      }
      // The seventh entry is the first atom of chain B, not the pseudo-atom closing chain A.
      EXPECT_STREQ(atoms[6]->GetChainID(), "B");
      EXPECT_EQ(atoms.back()->GetModelNum(), models);
      // Asking again hands out the same list.
      EXPECT_EQ(Atoms(base), atoms);

      std::vector<CResidue*> const residues = Residues(base);
      ASSERT_EQ(residues.size(), 4u * models);
      EXPECT_EQ(residues.back()->GetModelNum(), models);
      EXPECT_STREQ(residues[2]->GetResName(), "SER");
    }
    EXPECT_EQ(mol->Live(), found);
  }
}

TEST(AppBase, ResiduesAreDerivedOnceAndKept) {
  auto mol = huetest::ReadFixture("ter_models.pdb");
  int const sel = moltest::SelectCid(*mol, "/1/A/*/*");
  int const found = mol->Live();
  {
    CQelAppBase base(mol.get(), sel);
    EXPECT_EQ(base.selHnd, sel);
    std::vector<CAtom*> const atoms = Atoms(base);
    EXPECT_EQ(atoms.size(), 6u);
    EXPECT_EQ(mol->Live(), found);  // the caller's own selection is read directly

    std::vector<CResidue*> const first = Residues(base);
    ASSERT_EQ(first.size(), 2u);
    int const made = base.resSelHnd;
    EXPECT_GE(made, 0);
    EXPECT_EQ(Residues(base), first);
    EXPECT_EQ(base.resSelHnd, made);
    EXPECT_EQ(mol->Live(), found + 1);

    // The atom selection grows under the same handle: the residues stay as derived.
    mol->Select(sel, mmdb::STYPE_ATOM, "/1/B/*/*", mmdb::SKEY_OR);
    EXPECT_EQ(Atoms(base).size(), 11u);
    EXPECT_EQ(Residues(base).size(), 2u);
    base.ClearSelection();
    EXPECT_EQ(base.resSelHnd, -1);
    EXPECT_EQ(mol->Live(), found);
    EXPECT_EQ(Residues(base).size(), 4u);

    // The held handle again: derived anew.
    mol->Select(sel, mmdb::STYPE_ATOM, "/2/A/1/*", mmdb::SKEY_OR);
    EXPECT_EQ(Residues(base).size(), 4u);
    base.SetSelHandle(sel);
    EXPECT_EQ(base.resSelHnd, -1);
    EXPECT_EQ(mol->Live(), found);
    EXPECT_EQ(Residues(base).size(), 5u);

    // A handle of no selection gives nothing.
    base.SetSelHandle(999);
    EXPECT_TRUE(Atoms(base).empty());
    EXPECT_TRUE(Residues(base).empty());
    // Back to every atom.
    base.SetSelHandle(-1);
    EXPECT_EQ(Atoms(base).size(), 22u);
    EXPECT_EQ(Residues(base).size(), 8u);
  }
  EXPECT_EQ(mol->Live(), found);
  mol->DeleteSelection(sel);

  // An object that never listed residues deletes nothing.
  int const s2 = moltest::SelectCid(*mol, "/1/A/*/*");
  int const before = mol->Live();
  { CQelAppBase unused(mol.get(), s2); }
  EXPECT_EQ(mol->Live(), before);
}

}  // namespace
